// The concept record readers: SCONCEPT creates the concepts (pass 1) and
// gives them their type, parent and member lists (pass 3), the SPRO* records
// create the properties (pass 3), TDSCONC names a concept, SCONMESH gives it
// its mesh and SCONPLIS its property list (pass 4).
//
// Concepts are coordinate descriptions (type 700) and properties scalar
// descriptions (type 701) of the model; their member, mesh and property lists
// are virtual arrays of pointers. Only record group 2 reads them; for group 1
// every reader returns at once. A model whose directory declares neither type
// (this program's) cannot hold them: REASEL then reports the records as not
// interpreted instead of calling the readers (concepts_held).
//
// Record layouts (values from 1):
// - SCONCEPT: 1 number of values; 2 concept number; 3 type (1 to 6); 5 the
//   concept's integer; 6 the parent's concept number (0 none); 7 and 8 the
//   lengths of the two member lists for types 3 and 6 (their concept numbers
//   follow from value 9, the first list first), the two flags for the others.
// - SPRO*: 1 number of values; 2 property number; 3 the kind (code 1000) or
//   the number of (code, value) pairs; 4 the property code: 1000, or a code
//   whose hundreds give the kind, the pairs then starting at value 4. A
//   property is keyed by its number and kind.
// - TDSCONC: 2 concept number; 3 and 4 the TD counts; text line 1 the name.
// - SCONMESH: 2 concept number; 3 the internal node (types 1 and 4) or element
//   (types 2 and 5) number.
// - SCONPLIS: 2 concept number; 3 and 4 the number and kind of the property
//   list, a property whose values are (property number, kind) pairs.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interface/interface.h"
#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/messages.h"

namespace korval {

namespace {

constexpr int kWarning = 1;  // the severity of the concept readers' record errors

// Reader messages used here.
constexpr int kNotEnoughData = 14, kNoElement = 32, kMissingItem = 33;

// Pointers of a coordinate description, integers as GETSCO returns them.
constexpr int kPointers = 10;
constexpr int kIntegers = 4;
constexpr std::size_t kMeshPointer = 3, kPropertiesPointer = 5;
constexpr std::size_t kTypeInteger = 0;

// The property code that carries the kind in value 3; the node code of kind 9.
constexpr int kKindInValue3 = 1000;
constexpr int kNodeCode = 901;
constexpr int kNodeKind = 9;

// The most characters of a TD name.
constexpr int kNameWidth = 64;

// The concept of the number in value k; IPNONE after message 33 (or 18).
int record_concept(std::span<const float> values, int count, int k, bool& record_ok) {
  int number = 0;
  if (!record_integer(values, count, k, "ICONC", number, record_ok)) return IPNONE;
  int sco = IPNONE;
  GIPSCO(number, sco);
  if (sco == IPNONE) record_error(kMissingItem, "CONCEPT", number, kWarning, record_ok);
  return sco;
}

// The type of a concept (0 until pass 3 gives one).
int concept_type(int sco) {
  int number = 0;
  std::array<int, kPointers> pointers{};
  std::array<std::int32_t, kIntegers> integers{};
  GETSCO(sco, number, pointers, integers);
  return integers[kTypeInteger];
}

// Pointer field at of a concept.
int concept_pointer(int sco, std::size_t at) {
  int number = 0;
  std::array<int, kPointers> pointers{};
  std::array<std::int32_t, kIntegers> integers{};
  GETSCO(sco, number, pointers, integers);
  return pointers[at];
}

// Deletes the virtual array with root; nothing for none.
void delete_array(int root) {
  if (root == IPNONE) return;
  int slot = 0, status = 0;
  FIXARR(TYPARR, root, slot, status);
  DELARR(slot, status);
}

// A virtual array of the pointers given; its root (IPNONE for no pointers). A failed put deletes
// the array and refuses the record.
bool pointer_array(std::span<const int> pointers, int& root, bool& record_ok, int& status) {
  root = IPNONE;
  if (pointers.empty()) return true;
  int slot = 0, fixed = 0;
  FIXARR(TYPARR, IPNONE, slot, fixed);
  for (std::size_t i = 0; i < pointers.size(); ++i) {
    int put = 0;
    PUPARR(slot, static_cast<int>(i + 1), pointers[i], put);
    if (put != 0) {
      DELARR(slot, fixed);
      put_get_error(put, record_ok, status);
      return false;
    }
  }
  RELARR(root, slot, fixed);
  return true;
}

// The concepts of n concept numbers from value first on; false after message 14 when the record
// holds fewer values or message 33 for a number without a concept.
bool concept_list(std::span<const float> values, int count, int first, int n, std::vector<int>& concepts,
                  bool& record_ok) {
  concepts.clear();
  if (static_cast<long long>(first) + n - 1 > count) {
    record_error(kNotEnoughData, kWarning, record_ok);
    return false;
  }
  for (int k = first; k < first + n; ++k) {
    int sco = record_concept(values, count, k, record_ok);
    if (sco == IPNONE) return false;
    concepts.push_back(sco);
  }
  return true;
}

// The property kind of a property code other than 1000: 1 below 200, then one more for each
// hundred up to 9 for 900 and above.
int kind_of_code(int code) {
  return std::clamp(code / 100, 1, kNodeKind);
}

// A pointer kept in a real of a property's values: its 32 bits unchanged.
float pointer_as_real(int pointer) {
  return std::bit_cast<float>(static_cast<std::int32_t>(pointer));
}

}  // namespace

// Whether the current directory declares the coordinate and scalar descriptions that hold
// concepts and properties.
bool concepts_held() {
  for (int type : {TYPSCO, TYPSCA}) {
    int not_found = 1, keys = 0, zero = 0;
    bool length_word = false, pointer_word = false, links = false, flag4 = false;
    INFTYP(type, not_found, length_word, pointer_word, links, flag4, keys, zero);
    if (not_found != 0) return false;
  }
  return true;
}

// SCONCEPT, pass 1: creates the concept with its number, every pointer none. A number given twice
// is refused.
void RSCON1(int group, std::span<const float> values, int count, bool& record_ok, int& status) {
  if (group != 2) return;
  int number = 0;
  if (!record_integer(values, count, 2, "ICONC", number, record_ok)) return;
  int sco = IPNONE;
  GIPSCO(number, sco);
  if (sco != IPNONE) {
    illegal_value("ICONC", number, kWarning, record_ok);
    return;
  }
  const std::array<int, kPointers> none = [] {
    std::array<int, kPointers> p{};
    p.fill(IPNONE);
    return p;
  }();
  int created = 0;
  NEWSCO(number, none, sco, created);
  if (created != 0) put_get_error(created, record_ok, status);
}

// SCONCEPT, pass 3: the concept's type, integer and parent, and for types 3 and 6 its two member
// lists. A type outside 1 to 6 leaves the concept as it is.
void RSCON3(int group, std::span<const float> values, int count, bool& record_ok, int& status) {
  if (group != 2) return;
  int sco = record_concept(values, count, 2, record_ok);
  if (sco == IPNONE) return;
  int type = 0;
  if (!record_integer(values, count, 3, "ITYPE", type, record_ok)) return;
  if (type < 1 || type > 6) return;
  // Types 1 and 4 have no integer and no parent; parent number 0 is none.
  int integer = 0, parent = IPNONE;
  if (type != 1 && type != 4) {
    int parent_number = 0;
    if (!record_integer(values, count, 5, "INTEG", integer, record_ok)) return;
    if (!record_integer(values, count, 6, "IPARNT", parent_number, record_ok)) return;
    if (parent_number != 0) {
      parent = record_concept(values, count, 6, record_ok);
      if (parent == IPNONE) return;
    }
  }
  int first = 0, second = 0;
  if (!record_integer(values, count, 7, "NFIRST", first, record_ok)) return;
  if (!record_integer(values, count, 8, "NSECND", second, record_ok)) return;
  if (type != 3 && type != 6) {
    PDSCO2(sco, type, integer, parent, first, second);
    return;
  }
  for (auto [field, n] : {std::pair{"NFIRST", first}, std::pair{"NSECND", second}})
    if (n < 0) {
      illegal_value(field, n, kWarning, record_ok);
      return;
    }
  // Both lists are checked before anything is stored.
  std::vector<int> first_list, second_list;
  if (!concept_list(values, count, 9, first, first_list, record_ok)) return;
  if (!concept_list(values, count, 9 + first, second, second_list, record_ok)) return;
  int first_root = IPNONE, second_root = IPNONE;
  if (!pointer_array(first_list, first_root, record_ok, status)) return;
  if (!pointer_array(second_list, second_root, record_ok, status)) {
    delete_array(first_root);
    return;
  }
  int number = 0;
  std::array<int, kPointers> pointers{};
  std::array<std::int32_t, kIntegers> integers{};
  GETSCO(sco, number, pointers, integers);
  delete_array(pointers[0]);  // lists of an earlier record of the same concept
  delete_array(pointers[1]);
  PDSCO2(sco, type, integer, parent, first, second);
  PDSCO1(sco, first_root, second_root);
}

// SPRO*, pass 3: creates a property, a scalar description keyed by its number and kind, with its
// values; for kind 9 the value after a code 901 is an internal node number, kept as the node's
// pointer.
void RSPROP(int group, std::span<const float> values, int count, bool& record_ok, int& status) {
  if (group != 2) return;
  int number = 0, code = 0;
  if (!record_integer(values, count, 2, "IPROP", number, record_ok)) return;
  if (!record_integer(values, count, 4, "ICODE", code, record_ok)) return;
  int kind = 0, first = 0, n = 0, given = 0;  // given: the record's count of values or pairs
  if (code == kKindInValue3) {
    int& total = given;
    if (!record_integer(values, count, 3, "KIND", kind, record_ok)) return;
    if (!record_integer(values, count, 1, "NVALUE", total, record_ok)) return;
    first = 5;
    n = static_cast<int>(
        std::clamp(static_cast<long long>(total) - 4, -1LL, static_cast<long long>(count) + 1));
  } else {
    int& pairs = given;
    if (!record_integer(values, count, 3, "NPAIR", pairs, record_ok)) return;
    kind = kind_of_code(code);
    first = 4;
    n = static_cast<int>(std::clamp(2LL * pairs, -1LL, static_cast<long long>(count) + 1));
  }
  // Kind 0 is that of the unit vectors, which go at the end of the read.
  if (kind < 1) {
    illegal_value("KIND", kind, kWarning, record_ok);
    return;
  }
  if (n < 0) {
    illegal_value(code == kKindInValue3 ? "NVALUE" : "NPAIR", given, kWarning, record_ok);
    return;
  }
  if (first - 1 + n > count) {
    record_error(kNotEnoughData, kWarning, record_ok);
    return;
  }
  int existing = IPNONE;
  GIPSCA(number, kind, existing);
  if (existing != IPNONE) {
    illegal_value("IPROP", number, kWarning, record_ok);
    return;
  }
  std::vector<float> reals(values.begin() + first - 1, values.begin() + first - 1 + n);
  if (kind == kNodeKind)
    for (int i = 0; i + 1 < n; i += 2) {
      if (round_value(reals[static_cast<std::size_t>(i)]) != kNodeCode) continue;
      int node = record_node(values, count, first + i + 1, kWarning, record_ok);
      if (node == IPNONE) return;
      reals[static_cast<std::size_t>(i + 1)] = pointer_as_real(node);
    }
  int record = IPNONE, created = 0;
  NEWSCA(number, IPNONE, kind, reals, n, record, created);
  if (created != 0) put_get_error(created, record_ok, status);
}

// TDSCONC, pass 4: names a concept and attaches the description lines to the name.
void RTDSCO(int group, std::span<const float> values, int count, std::span<const std::string> text,
            bool& record_ok, int& status) {
  if (group != 2) return;
  int sco = record_concept(values, count, 2, record_ok);
  if (sco == IPNONE) return;
  int counts = 0;
  if (!record_integer(values, count, 3, "NCHAR", counts, record_ok)) return;
  const int width = std::min(counts % 100, kNameWidth);
  if (counts / 100 < 1 || width < 1 || text.empty()) {
    record_error(kNotEnoughData, kWarning, record_ok);
    return;
  }
  const std::string_view name = std::string_view(text[0]).substr(0, static_cast<std::size_t>(width));
  int record = IPNONE, created = 0;
  bool found = false;
  NEWNAM(name, width, record, found, created);
  if (created != 0) {
    put_get_error(created, record_ok, status);
    return;
  }
  // A name that names something else already is not taken from it.
  if (found) {
    MSGPUT("NAME ALREADY IN USE: " + std::string(name));
    MSGUSE(kWarning);
    record_ok = false;
    return;
  }
  PDSCO4(sco, record);
  PNAMP(record, TYPSCO, sco);
  attach_descriptions(record, text.subspan(1), record_value(values, count, 4), record_ok, status);
}

// SCONMESH, pass 4: gives a concept its mesh, a node for types 1 and 4 or an element for types 2
// and 5, as a virtual array of one pointer.
void RSCMSH(int group, std::span<const float> values, int count, bool& record_ok, int& status) {
  if (group != 2) return;
  int sco = record_concept(values, count, 2, record_ok);
  if (sco == IPNONE) return;
  const int type = concept_type(sco);
  int mesh = IPNONE;
  if (type == 1 || type == 4) {
    mesh = record_node(values, count, 3, kWarning, record_ok);
  } else if (type == 2 || type == 5) {
    int number = 0;
    if (!record_integer(values, count, 3, "IELNO", number, record_ok)) return;
    GSQEL(number, mesh);
    if (mesh == IPNONE) record_error(kNoElement, number, kWarning, record_ok);
  } else {
    illegal_value("ITYPE", type, kWarning, record_ok);
  }
  if (mesh == IPNONE) return;
  int root = IPNONE;
  const std::array<int, 1> one{mesh};
  if (!pointer_array(one, root, record_ok, status)) return;
  delete_array(concept_pointer(sco, kMeshPointer));
  PDSCO3(sco, root);
}

// SCONPLIS, pass 4: gives a concept its property list: one pointer for each (property number,
// kind) pair of the list property.
void RSCPLS(int group, std::span<const float> values, int count, bool& record_ok, int& status) {
  if (group != 2) return;
  int sco = record_concept(values, count, 2, record_ok);
  if (sco == IPNONE) return;
  int number = 0, kind = 0;
  if (!record_integer(values, count, 3, "IPLIST", number, record_ok)) return;
  if (!record_integer(values, count, 4, "KIND", kind, record_ok)) return;
  int list = IPNONE;
  GIPSCA(number, kind, list);
  if (list == IPNONE) {
    record_error(kMissingItem, "PROPERTY LIST", number, kWarning, record_ok);
    return;
  }
  int owner = 0, item = 0, identifying = 0, n = 0;
  GETSCA(list, number, owner, item, identifying, {}, n);
  std::vector<float> pairs(static_cast<std::size_t>(std::max(n, 0)));
  GETSCA(list, number, owner, item, identifying, pairs, n);
  std::vector<int> properties;
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    int property = 0, property_kind = 0;
    if (!record_integer(pairs, static_cast<int>(pairs.size()), static_cast<int>(i + 1), "IPROP", property,
                        record_ok) ||
        !record_integer(pairs, static_cast<int>(pairs.size()), static_cast<int>(i + 2), "KIND", property_kind,
                        record_ok))
      return;
    int found = IPNONE;
    GIPSCA(property, property_kind, found);
    if (found == IPNONE) {
      record_error(kMissingItem, "PROPERTY", property, kWarning, record_ok);
      return;
    }
    properties.push_back(found);
  }
  int root = IPNONE;
  if (!pointer_array(properties, root, record_ok, status)) return;
  delete_array(concept_pointer(sco, kPropertiesPointer));
  PDSCO5(sco, root);
}

}  // namespace korval
