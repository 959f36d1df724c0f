// The element record readers: GELMNT1 creates the elements with their nodes,
// GELREF1 attaches what an element refers to (its transformation; for record
// groups 2 and 3 also its material, sections, fixations, eccentricities and
// unit vectors), GECCEN and GECC create eccentricities and GUNIVEC unit
// vectors, which serve only while the file is read.
//
// An element is named by its internal number, its sequence number in the
// superelement. GELREF1's values 9, 10 and 11 name one section, fixation or
// eccentricity for the whole element when above 0; below 0 a list of one
// number per node follows value 12, in the order sections, fixations,
// eccentricities, unit vectors (beam types 15 and 23 with value 12 = -1).
// Unit vectors are scalar descriptions of count item 0, numbered by their
// unit-vector number.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "interface/interface.h"
#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "support/faldor.h"
#include "support/messages.h"

namespace korval {

namespace {

constexpr int kError = -1;  // the message module's error level

// Reader messages used here.
constexpr int kNotEnoughData = 14, kElementExists = 29, kExternalExists = 30, kTooManyNodes = 31,
              kNoElement = 32, kMissingItem = 33, kSeveralTransformations = 34, kEccentricityExists = 39,
              kTypeNotImplemented = 44, kNoLocalSystem = 49;

// NEWELB's answer for an element number that exists.
constexpr int kNumberExists = -1001;
// Element data items and pointer codes.
constexpr int kTypeItem = 207, kNodeCountItem = 209, kDataItem = 211;
constexpr int kTransformationCode = 3, kMaterialCode = 7, kSectionCode = 8, kEccentricityCode = 9,
              kFixationCode = 10, kCompositeCode = 138;

// The element type whose records are not handled in record groups 2 and 3.
constexpr int kUnhandledType = 70;
// The most nodes of one element.
constexpr int kMostNodes = 999;
// Unit vectors are scalar descriptions with this count item.
constexpr int kUnitVectorItem = 0;

// Whether record group g reads the element details: groups 2 and 3.
bool details(int g) {
  return g == 2 || g == 3;
}

// The three reals of unit vector number; false when there is none.
bool unit_vector(int number, std::array<float, 3>& vector) {
  int record = IPNONE;
  GIPSCA(number, kUnitVectorItem, record);
  if (record == IPNONE) return false;
  int held = 0, owner = 0, item = 0, identifying = 0, n = 0;
  vector.fill(0.0F);
  GETSCA(record, held, owner, item, identifying, vector, n);
  return true;
}

// A new fixation of kind 2 with six data values 1.0 for a fixation list entry 0, numbered with the
// first free number above the number of fixations; IPNONE after the message when it fails.
int dummy_fixation(bool& record_ok, int& status) {
  InterfaceReaderState& state = reader_state();
  int count = 0;
  CNTHNG(count);
  int number = std::max(count + 1, state.free_fixation);
  for (int taken = IPNONE;; ++number) {
    GIPHNG(number, taken);
    if (taken == IPNONE) break;
  }
  const std::array<float, 6> ones{1.0F, 1.0F, 1.0F, 1.0F, 1.0F, 1.0F};
  int hinge = IPNONE, created = 0;
  NEWHNG(number, 1, 2, IPNONE, ones, hinge, created);
  if (created != 0) {
    MSGPUT("UNABLE TO CREATE DUMMY FIXATION");
    MSGUSE(2);
    put_get_error(created, record_ok, status);
    return IPNONE;
  }
  state.free_fixation = number + 1;
  return hinge;
}

// A new eccentricity of kind 1 with six zero values for an eccentricity list entry 0, numbered with
// the first free number from 1 upward; IPNONE when it fails.
int zero_eccentricity(bool& record_ok, int& status) {
  InterfaceReaderState& state = reader_state();
  int number = state.free_eccentricity;
  for (int taken = IPNONE;; ++number) {
    GIPECC(number, taken);
    if (taken == IPNONE) break;
  }
  const std::array<float, 6> zeros{};
  int eccentricity = IPNONE, created = 0;
  NEWECC(number, 1, IPNONE, IPNONE, zeros, eccentricity, created);
  if (created != 0) {
    put_get_error(created, record_ok, status);
    return IPNONE;
  }
  state.free_eccentricity = number + 1;
  return eccentricity;
}

// Creates an eccentricity of kind with six data values after the checks that GECCEN and GECC share:
// a new number and more than three values.
void new_eccentricity(std::span<const float> values, int count, int kind, const std::array<float, 6>& data,
                      bool& record_ok, int& status) {
  int number = 0;
  if (!record_integer(values, count, 1, "ECCNO", number, record_ok)) return;
  int existing = IPNONE;
  GIPECC(number, existing);
  if (existing != IPNONE) {
    record_error(kEccentricityExists, number, 2, record_ok);
    return;
  }
  if (count <= 3) {
    record_error(kNotEnoughData, 1, record_ok);
    return;
  }
  int eccentricity = IPNONE, created = 0;
  NEWECC(number, kind, IPNONE, IPNONE, data, eccentricity, created);
  if (created != 0) put_get_error(created, record_ok, status);
}

// An item that GELREF1 attaches to an element or to its nodes: the name message 33 gives it, its
// field name, pointer code and lookup by number, and for per-node items the maker of a new one for a
// list entry 0 (none for sections) and the severity of a missing list entry.
struct NodeItem {
  std::string_view name;
  std::string_view field;
  int code;
  void (*find)(int number, int& record);
  int (*make)(bool& record_ok, int& status);
  int list_severity;
};

constexpr NodeItem kMaterial{"MATERIAL", "MATNO", kMaterialCode, GIPMAT, nullptr, 1};
// The composite plate data of number (the geometry of element types 34 and 35).
void find_plate(int number, int& record) {
  GIPGSW(kCompositePlate, number, record);
}

constexpr NodeItem kPlate{"PLATE", "GEONO", kCompositeCode, find_plate, nullptr, 1};
constexpr NodeItem kSection{"SECTION", "GEONO", kSectionCode, GIPSCT, nullptr, 1};
constexpr NodeItem kFixations{"FIXATION", "FIXNO", kFixationCode, GIPHNG, dummy_fixation, 2};
constexpr NodeItem kEccentricities{"ECCENTRICITY", "ECCNO", kEccentricityCode, GIPECC, zero_eccentricity, 1};
constexpr NodeItem kTransformation{"TRANSFORMATION", "TRANSNO", kTransformationCode, GIPTRN, nullptr, 1};

// The item of number; IPNONE after message 33 at severity when there is none.
int find_item(const NodeItem& item, int number, int severity, bool& record_ok) {
  int record = IPNONE;
  item.find(number, record);
  if (record == IPNONE) record_error(kMissingItem, item.name, number, severity, record_ok);
  return record;
}

// Stores item number in the element itself; a missing one is reported.
void attach(int element, const NodeItem& item, int number, bool& record_ok) {
  int record = find_item(item, number, 1, record_ok);
  if (record != IPNONE) PELIP(element, 0, item.code, record);
}

}  // namespace

// GELMNT1: creates an element of a valid type with its nodes (the values after value 4 less the
// trailing zeros) and its data item 211. An invalid type stops the reading.
void RGELM1(int group, std::span<const float> values, int count, bool& record_ok, int& status) {
  const int type = round_value(record_value(values, count, 3));
  if (type == kUnhandledType && details(group)) {
    MSGPUT("Element type 70 not handled, ref.");
    MSGPUT("external element no. $$$$$$");
    MSGINT(round_value(record_value(values, count, 1)));
    MSGUSE(kError);
    status = -1;
    return;
  }
  int valid = 0;
  ELMCHK(type, valid);
  if (valid != 0) {
    record_error(kTypeNotImplemented, type, kError, record_ok);
    status = -1;
    return;
  }
  int internal = 0, external = 0, item = 0;
  if (!record_integer(values, count, 2, "IELNO", internal, record_ok) ||
      !record_integer(values, count, 1, "IELNX", external, record_ok) ||
      !record_integer(values, count, 4, "IELITM", item, record_ok))
    return;
  if (element_numbered(internal)) {
    record_error(kElementExists, internal, kError, record_ok);
    return;
  }
  // The model holds element numbers below its element-number limit only.
  if (external < 0 || external >= pg_layouts().element.largest_integer) {
    illegal_value("IELNX", external, kError, record_ok);
    return;
  }
  int n = std::max(count - 4, 0);
  while (n > 0 && round_value(record_value(values, count, 4 + n)) == 0) --n;
  std::array<int, kMostNodes> nodes;
  const std::span<int> given(nodes.data(), static_cast<std::size_t>(std::min(n, kMostNodes)));
  // A record whose nodes all exist goes to NEWELB at once, which answers for a number that exists;
  // any other is checked step by step, each fault with its own message in the order given.
  bool found = n <= kMostNodes;
  for (int i = 0; found && i < n; ++i) {
    int number = 0;
    found = value_to_int(record_value(values, count, 5 + i), number) &&
            (given[static_cast<std::size_t>(i)] = node_of_number(number)) != IPNONE;
  }
  if (!found) {
    int existing = IPNONE;
    GIPELB(external, existing);
    if (existing != IPNONE) {
      record_error(kExternalExists, external, kError, record_ok);
      return;
    }
    if (n > kMostNodes) {
      record_error(kTooManyNodes, kError, record_ok);
      return;
    }
    for (int i = 0; i < n; ++i) {
      given[static_cast<std::size_t>(i)] = record_node(values, count, 5 + i, kError, record_ok);
      if (given[static_cast<std::size_t>(i)] == IPNONE) return;
    }
  }
  int element = IPNONE, created = 0;
  NEWELB(type, external, true, given, n, element, created);
  remember_new_element(element, type, n, created);
  if (created == kNumberExists) {
    record_error(kExternalExists, external, kError, record_ok);
    return;
  }
  if (created != 0) {
    put_get_error(created, record_ok, status);
    return;
  }
  // A new element's further number word is 0 already.
  if (item != 0) PELIDT(element, kDataItem, item);
}

// GELREF1: attaches to an element its transformation or, for beams, its unit vectors; in record
// groups 2 and 3 first its material, sections, fixations and eccentricities. A missing item is
// reported and the reader goes on with the next. The per-node lists are read on into the next
// pieces of a record longer than the value buffer.
void RGELRF(int group, std::span<float> values, int count, bool& record_ok, int& status) {
  int internal = 0;
  if (!record_integer(values, count, 1, "IELNO", internal, record_ok)) return;
  const ElementMet met = element_of_number(internal);
  const int element = met.element;
  if (element == IPNONE) {
    record_error(kNoElement, internal, kError, record_ok);
    return;
  }
  int type = met.type, nodes = met.nodes;
  if (type < 0 || nodes < 0) {
    GELIDT(element, kTypeItem, type);
    GELIDT(element, kNodeCountItem, nodes);
  }
  int material = 0, geometry = 0, fixation = 0, eccentricity = 0, transformation = 0;
  if (!record_integer(values, count, 2, "MATNO", material, record_ok) ||
      !record_integer(values, count, 9, "GEONO", geometry, record_ok) ||
      !record_integer(values, count, 10, "FIXNO", fixation, record_ok) ||
      !record_integer(values, count, 11, "ECCNO", eccentricity, record_ok) ||
      !record_integer(values, count, 12, "TRANSNO", transformation, record_ok))
    return;
  const bool beam = type == 15 || type == 23;

  RecordValues record_values(values, count);
  int next = 13;  // the next list value
  // The per-node list of item, one entry per node position: above 0 the item of that number, 0 a
  // new one where item makes them, below 0 none. False when the record ends early or the reading
  // must stop.
  auto take_list = [&](const NodeItem& item) {
    for (int position = 1; position <= nodes; ++position) {
      int entry = 0;
      if (!record_values.get_integer(next++, item.field, entry, record_ok, status)) return false;
      if (entry < 0 || (entry == 0 && item.make == nullptr)) continue;
      int record =
          entry == 0 ? item.make(record_ok, status) : find_item(item, entry, item.list_severity, record_ok);
      if (status != 0) return false;
      if (record != IPNONE) PELIP(element, position, item.code, record);
    }
    return true;
  };
  // Item number for every node of the element; a missing one is reported.
  auto take_for_all = [&](const NodeItem& item, int number) {
    int record = find_item(item, number, 1, record_ok);
    for (int position = 1; record != IPNONE && position <= nodes; ++position)
      PELIP(element, position, item.code, record);
  };

  if (details(group)) {
    if (material != 0) attach(element, kMaterial, material, record_ok);
    if (geometry > 0)
      attach(element, type == 34 || type == 35 ? kPlate : kSection, geometry, record_ok);
    else if (geometry < 0 && !take_list(kSection))
      return;
    // One fixation or eccentricity for the whole element goes to each of its nodes, as a list would
    // give it.
    if (fixation > 0)
      take_for_all(kFixations, fixation);
    else if (fixation < 0 && !take_list(kFixations))
      return;
    if (eccentricity > 0)
      take_for_all(kEccentricities, eccentricity);
    else if (eccentricity < 0 && !take_list(kEccentricities))
      return;
  }

  if (type == 10 || type == 16 || type == 17) {
    if (transformation > 0 || transformation == -1) record_error(kNoLocalSystem, kError, record_ok);
    return;
  }
  if (beam) {
    if (!details(group) || (transformation <= 0 && transformation != -1)) return;
    // The beam's z-vectors: one unit vector for every node, or one per node from the list.
    std::array<float, 3> vector{};
    bool found = transformation <= 0 || unit_vector(transformation, vector);
    for (int position = 1; found && position <= nodes; ++position) {
      if (transformation == -1) {
        int entry = 0;
        if (!record_values.get_integer(next++, "UNIVNO", entry, record_ok, status)) return;
        found = unit_vector(entry, vector);
        if (!found) break;
      }
      PELZVC(element, position, vector);
    }
    if (!found) {
      // A warning only: the record is not refused.
      MSGPUT("Warning: GUNIVEC missing, IELNO = $$$$$$");
      MSGINT(internal);
      MSGUSE(1);
    }
    return;
  }
  if (transformation > 0)
    attach(element, kTransformation, transformation, record_ok);
  else if (transformation == -1 && details(group))
    record_error(kSeveralTransformations, kError, record_ok);
}

// GECCEN: creates an eccentricity of kind 1 with the vector of values 2-4.
void RGECCN(int, std::span<const float> values, int count, bool& record_ok, int& status) {
  std::array<float, 6> data{};
  for (int k = 2; k <= 4; ++k) data[static_cast<std::size_t>(k - 2)] = record_value(values, count, k);
  new_eccentricity(values, count, 1, data, record_ok, status);
}

// GECC: creates an eccentricity of kind 4: form 1 gives the single component of value 3 as the
// third, any other form the vector of values 3-5.
void RGECC(int, std::span<const float> values, int count, bool& record_ok, int& status) {
  std::array<float, 6> data{};
  if (round_value(record_value(values, count, 2)) == 1)
    data[2] = record_value(values, count, 3);
  else
    for (int k = 3; k <= 5; ++k) data[static_cast<std::size_t>(k - 3)] = record_value(values, count, k);
  new_eccentricity(values, count, 4, data, record_ok, status);
}

// GUNIVEC: creates a unit vector, a scalar description of count item 0 without owner. A failed
// creation stops the reading.
void RGUNIV(int, std::span<const float> values, int count, bool& record_ok, int& status) {
  int number = 0;
  if (!record_integer(values, count, 1, "IUNIV", number, record_ok)) return;
  const std::array<float, 3> vector{record_value(values, count, 2), record_value(values, count, 3),
                                    record_value(values, count, 4)};
  int record = IPNONE, created = 0;
  NEWSCA(number, IPNONE, kUnitVectorItem, vector, 3, record, created);
  if (created != 0) {
    MSGPUT("Error in RGUNIV");
    MSGPUT("Unable to create data instance");
    MSGUSE(2);
    status = created;
  }
}

// Deletes every scalar description of count item 0; nothing in a directory without the type.
void delete_unit_vectors() {
  int not_found = 1, keys = 0, zero = 0;
  bool length_word = false, pointer_word = false, links = false, flag4 = false;
  INFTYP(TYPSCA, not_found, length_word, pointer_word, links, flag4, keys, zero);
  if (not_found != 0) return;
  std::vector<int> doomed;
  for (int record = GPTNXT(TYPSCA, 1); record != IPNONE; record = GPTNXT(TYPSCA, record)) {
    int number = 0, owner = 0, item = 0, identifying = 0, n = 0;
    GETSCA(record, number, owner, item, identifying, {}, n);
    if (item == kUnitVectorItem) doomed.push_back(record);
  }
  for (int record : doomed) DELSCA(record);
}

}  // namespace korval
