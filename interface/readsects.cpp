// The section and material record readers (record groups 2 and 3): the
// cross sections (pass 1), the composite-section data (pass 3), the
// materials (pass 1, MORSSOL in pass 2) and the names of sections and
// materials (pass 4), which GELREF1 then attaches to elements.
//
// A section holds 24 general reals (the beam properties that GBEAMG gives at
// 1-14) and, for the geometric kinds, the profile dimensions from real 25. A
// GBEAMG record and one geometric record for the same section number merge
// into one section of the geometric kind. A material holds its record's
// values from value 2 (the matrix materials from value 1, whose material
// number becomes 0); counts that a record carries are checked against the
// values it holds before any value is taken.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interface/interface.h"
#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "support/messages.h"

namespace korval {

namespace {

constexpr int kError = -1;  // the message module's error level

// Reader messages used here.
constexpr int kNotEnoughData = 14, kMissingItem = 33, kTwoSections = 37, kMaterialExists = 50;
// The writer's message on the hardening parameter of MTENONL.
constexpr int kHardeningParameter = 22;

// Put/get codes.
constexpr int kNameCode = 115, kLayerCode = 116, kTransformationCode = 3;
constexpr int kSectionType = 30, kMaterialType = 40;

// ---- Sections

constexpr int kBeamKind = 1, kThicknessKind = 8, kSectionKinds = 11;
// The first real of the profile dimensions, and room for the largest section.
constexpr int kDimensions = 25;
constexpr int kSectionRoom = 40;

// The last value used of the section record of kind 1 to 11.
constexpr std::array<int, kSectionKinds> kLastValue = {16, 6, 9, 11, 9, 8, 6, 2, 8, 8, 8};

// Whether a section kind is a profile whose dimensions start at real 25.
bool geometric(int kind) {
  return kind != kBeamKind && kind != kThicknessKind;
}

// The number of reals a section of kind holds.
int section_count(int kind) {
  if (kind == kBeamKind) return 14;
  if (kind == kThicknessKind) return 1;
  return kLastValue[static_cast<std::size_t>(kind - 1)] + kDimensions - 2;
}

// Puts the values of a section record of kind into the section's reals.
void place_section(std::span<const float> values, int count, int kind, std::span<float> reals) {
  auto at = [&](int position) -> float& { return reals[static_cast<std::size_t>(position - 1)]; };
  if (kind == kBeamKind) {
    for (int k = 3; k <= 16; ++k) at(k - 2) = record_value(values, count, k);
    return;
  }
  if (kind == kThicknessKind) {
    at(1) = record_value(values, count, 2);
    return;
  }
  const int last = kLastValue[static_cast<std::size_t>(kind - 1)];
  for (int k = 2; k <= last; ++k) at(kDimensions + k - 2) = record_value(values, count, k);
  if (kind == 7) {  // GBARM: values 3 and 4 exchanged
    at(26) = record_value(values, count, 4);
    at(27) = record_value(values, count, 3);
  } else if (kind == 11) {  // GDOBO: values 2, 3, 6, 5, 4, 7, 8
    at(27) = record_value(values, count, 6);
    at(29) = record_value(values, count, 4);
  }
}

// ---- Materials

// How a material record's values become the material: its kind code and real count are fixed, or
// follow from a sub-kind in value 2 and a count in a value of the record.
enum class Rule { Fixed, Matrix, Plastic, Nonlinear, Temperature, TwoNode, Layered, Oriented };

struct MaterialRecord {
  std::string_view name;
  Rule rule;
  int kind;   // the kind code of a fixed rule
  int reals;  // the reals of a fixed rule
};

constexpr std::array<MaterialRecord, 21> kMaterials = {{
    {"MISOSEL", Rule::Fixed, 1, 5},      {"MISOPL", Rule::Plastic, 0, 0},
    {"MISOHL", Rule::Fixed, 7, 5},       {"MISOHNL", Rule::Fixed, 8, 6},
    {"MISOEML", Rule::Fixed, 9, 1},      {"MISOAL", Rule::Fixed, 10, 7},
    {"MAXSPR", Rule::Fixed, 13, 1},      {"MAXDMP", Rule::Fixed, 14, 1},
    {"MGSPRNG", Rule::Matrix, 15, 23},   {"MGDAMP", Rule::Matrix, 16, 23},
    {"MGMASS", Rule::Matrix, 34, 23},    {"MISTEL", Rule::Fixed, 17, 9},
    {"MTENONL", Rule::Nonlinear, 0, 0},  {"MTEMP", Rule::Temperature, 23, 0},
    {"MORSMEL", Rule::Fixed, 24, 16},    {"MORSSEL", Rule::Layered, 26, 5},
    {"MORSSOL", Rule::Oriented, 27, 28}, {"MSHGLSP", Rule::TwoNode, 0, 81},
    {"MGLMASS", Rule::Fixed, 35, 81},    {"MGLDAMP", Rule::Fixed, 36, 81},
    {"MCNT", Rule::Fixed, 33, 4},
}};

// The reals of one MORSSEL layer, each a material of its own.
constexpr int kLayerReals = 21, kLayerKind = 28;
// The value of MORSSOL that names its transformation.
constexpr int kOrientation = 30;

// The entry of a material record name; nullptr for another name.
const MaterialRecord* material_record(std::string_view name) {
  std::string_view key = fixtext::trim(name);
  for (const MaterialRecord& m : kMaterials)
    if (m.name == key) return &m;
  return nullptr;
}

// A count that value k carries: false after message 18 with the field when it is negative or
// would take the record (need(count) is its last value) past the values it holds.
template <typename Need>
bool record_count(std::span<const float> values, int count, int k, std::string_view field, Need need, int& n,
                  bool& record_ok) {
  if (!record_integer(values, count, k, field, n, record_ok)) return false;
  if (n < 0 || need(static_cast<long long>(n)) > count) {
    illegal_value(field, n, kError, record_ok);
    return false;
  }
  return true;
}

// The kind code and real count of a material record whose rule derives them from its values;
// false after the record's message.
bool derived_kind(const MaterialRecord& m, std::span<const float> values, int count, int& kind, int& reals,
                  bool& record_ok) {
  kind = m.kind;
  reals = m.reals;
  int sub = 0;
  switch (m.rule) {
    case Rule::Plastic:  // sub-kinds 1-4 with 2 x value 9 + 8 reals; 5 and 6 fixed
      if (!record_integer(values, count, 2, "ITYPE", sub, record_ok)) return false;
      if (sub == 5 || sub == 6) {
        kind = sub == 5 ? 30 : 29;
        reals = sub == 5 ? 16 : 14;
        return true;
      }
      if (sub < 1 || sub > 4) break;
      kind = sub + 1;
      if (!record_count(
              values, count, 9, "NPOINT", [](long long n) { return 2 * n + 9; }, reals, record_ok))
        return false;
      reals = 2 * reals + 8;
      return true;
    case Rule::Nonlinear:  // sub-kinds 1-5, 2 x value 13 + 13 reals
      if (!record_integer(values, count, 2, "ITYPE", sub, record_ok)) return false;
      if (sub < 1 || sub > 5) break;
      kind = sub + 17;
      if (!record_count(
              values, count, 13, "NPOINT", [](long long n) { return 2 * n + 14; }, reals, record_ok))
        return false;
      reals = 2 * reals + 13;
      // Combined hardening needs its parameter between 0 and 1.
      if (kind == 21) {
        float beta = record_value(values, count, 10);
        if (!(beta >= 0.0F && beta <= 1.0F)) {
          WRIMSG(-kHardeningParameter);
          MSGUSE(kError);
          record_ok = false;
          return false;
        }
      }
      return true;
    case Rule::Temperature:  // 2 x value 2 + 1 reals
      if (!record_count(
              values, count, 2, "NTEMP", [](long long n) { return 2 * n + 2; }, reals, record_ok))
        return false;
      reals = 2 * reals + 1;
      return true;
    case Rule::TwoNode:  // sub-kinds 1 and 2
      if (!record_integer(values, count, 2, "ITYPE", sub, record_ok)) return false;
      if (sub != 1 && sub != 2) break;
      kind = sub + 30;
      return true;
    default:
      return true;
  }
  illegal_value("ITYPE", sub, kError, record_ok);
  return false;
}

// The values of a record from its value 1 across all its pieces (for MORSSEL, whose layers may run
// past the value buffer); false after message 2 or 51 (status set).
bool whole_record(std::span<float> values, int count, std::vector<float>& all, bool& record_ok, int& status) {
  all.assign(values.begin(), values.begin() + std::clamp(count, 0, static_cast<int>(values.size())));
  while (!reader_state().complete) {
    int n = 0;
    if (!read_record_piece(values, n, record_ok, status)) return false;
    all.insert(all.end(), values.begin(), values.begin() + std::clamp(n, 0, static_cast<int>(values.size())));
  }
  return true;
}

// Creates the layers of a MORSSEL material from the values after its own five, 21 to a layer (the
// zeros that pad the record to whole lines make no layer), each chained to the one before it.
void make_layers(int material, std::span<const float> layers, bool& record_ok, int& status) {
  int previous = material;
  for (std::size_t at = 0; at + kLayerReals <= layers.size(); at += kLayerReals) {
    int layer = IPNONE, created = 0;
    NEWMAT(0, kLayerKind, layers.subspan(at, kLayerReals), kLayerReals, layer, created);
    if (created != 0) {
      put_get_error(created, record_ok, status);
      return;
    }
    PMATIP(previous, kLayerCode, layer);
    previous = layer;
  }
}

// ---- Names

// Names the section or material of number (data type 30 or 40, found by find, with put storing the
// name's pointer in it) from a TD record: the name line first, then the description lines.
void name_item(std::span<const float> values, int count, std::span<const std::string> text, int data_type,
               void (*find)(int, int&), void (*put)(int, int, int), bool& record_ok, int& status) {
  const bool section = data_type == kSectionType;
  int number = 0;
  if (!record_integer(values, count, 2, section ? "GEONO" : "MATNO", number, record_ok)) return;
  int owner = IPNONE;
  find(number, owner);
  if (owner == IPNONE) {
    record_error(kMissingItem, section ? "SECTION" : "MATERIAL", number, 1, record_ok);
    return;
  }
  const int head = round_value(record_value(values, count, 3));
  const int length = text.empty() ? 0 : std::min(head % 100, static_cast<int>(text[0].size()));
  if (head / 100 < 1 || length < 1) {
    record_error(kNotEnoughData, 1, record_ok);
    return;
  }
  int name = IPNONE, created = 0;
  bool found = false;
  NEWNAM(text[0], length, name, found, created);
  if (created != 0 || name == IPNONE) {
    put_get_error(created, record_ok, status);
    return;
  }
  PNAMP(name, data_type, owner);
  put(owner, kNameCode, name);
  attach_descriptions(name, text.subspan(1), record_value(values, count, 4), record_ok, status);
}

}  // namespace

// Section records: creates the section of kind from the record, or merges the record into the
// section of its number when one of the two is GBEAMG and the other a geometric kind.
void RSECT(int, std::span<const float> values, int count, int kind, bool& record_ok, int& status) {
  int number = 0;
  if (!record_integer(values, count, 1, "GEONO", number, record_ok)) return;
  if (kind < 1 || kind > kSectionKinds) {
    record_error(kTwoSections, number, 2, record_ok);
    return;
  }
  std::array<float, kSectionRoom> reals{};
  int section = IPNONE;
  GIPSCT(number, section);
  int held_number = 0, held_kind = 0, data_word = 0, held = 0;
  if (section != IPNONE) GSCTP(section, held_number, held_kind, data_word, reals, held);
  place_section(values, count, kind, reals);
  int created = 0;
  if (section == IPNONE) {
    NEWSCT(number, kind, 0, reals, section_count(kind), section, created);
  } else if (held_kind == kBeamKind && geometric(kind)) {
    // The beam properties stay at 1-24; the section becomes the geometric kind.
    DELSCT(section);
    NEWSCT(number, kind, data_word, reals, section_count(kind), section, created);
  } else if (kind == kBeamKind && held_kind >= 1 && held_kind <= kSectionKinds && geometric(held_kind)) {
    PSCTP(section, number, held_kind, data_word, reals, held);
  } else {
    record_error(kTwoSections, number, 2, record_ok);
    return;
  }
  if (created != 0) put_get_error(created, record_ok, status);
}

// Composite-section records: layer (kind 2), plate (3), stiffener (4) and separation (5) data keyed
// by value 1; the plate and stiffener records name their material, eccentricities and sections.
void RGSW(int, std::span<const float> values, int count, int kind, bool& record_ok, int& status) {
  int key = 0;
  if (!record_integer(values, count, 1, "KEY", key, record_ok)) return;
  int existing = IPNONE;
  if (kind >= kCompositeLayer && kind <= kCompositeSeparation) GIPGSW(kind, key, existing);
  if (kind < kCompositeLayer || kind > kCompositeSeparation || existing != IPNONE) {
    record_error(kTwoSections, key, 2, record_ok);
    return;
  }
  // The record pointer of the item whose number value k holds; IPNONE after message 33.
  auto reference = [&](int k, std::string_view field, std::string_view item, void (*find)(int, int&)) {
    int number = 0;
    if (!record_integer(values, count, k, field, number, record_ok)) return IPNONE;
    int record = IPNONE;
    find(number, record);
    if (record == IPNONE) record_error(kMissingItem, item, number, 1, record_ok);
    return record;
  };
  // n references from value first on.
  auto references = [&](int first, int n, std::string_view field, std::string_view item,
                        void (*find)(int, int&), std::vector<int>& records) {
    records.assign(static_cast<std::size_t>(n), IPNONE);
    for (int i = 0; i < n; ++i) {
      records[static_cast<std::size_t>(i)] = reference(first + i, field, item, find);
      if (records[static_cast<std::size_t>(i)] == IPNONE) return false;
    }
    return true;
  };

  int n = 0, created = 0;
  if (kind == kCompositeLayer) {
    if (!record_count(
            values, count, 2, "NLAYER", [](long long c) { return c + 2; }, n, record_ok))
      return;
    std::vector<std::int32_t> layers(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i)
      if (!record_integer(values, count, 3 + i, "LAYER", layers[static_cast<std::size_t>(i)], record_ok))
        return;
    NGSGSW(kind, key, layers, n, created);
  } else if (kind == kCompositeSeparation) {
    int integer = 0;
    if (!record_integer(values, count, 2, "ISEP", integer, record_ok) ||
        !record_count(
            values, count, 3, "NDIST", [](long long c) { return c + 4; }, n, record_ok))
      return;
    std::vector<float> reals(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) reals[static_cast<std::size_t>(i)] = record_value(values, count, 4 + i);
    NSPGSW(kind, key, integer, reals, n, created);
  } else {
    // Plate and stiffener: material, a real, m eccentricities, k sections; the stiffener then an
    // integer and a second real.
    const int tail = kind == kCompositeStiffener ? 2 : 0;
    int m = 0, k = 0;
    if (!record_count(
            values, count, 4, "NECC", [&](long long c) { return c + 5 + tail; }, m, record_ok) ||
        !record_count(
            values, count, 5 + m, "NSECT", [&](long long c) { return m + c + 5 + tail; }, k, record_ok))
      return;
    int material = reference(2, "MATNO", "MATERIAL", GIPMAT);
    if (material == IPNONE) return;
    std::vector<int> eccentricities, sections;
    if (!references(5, m, "ECCNO", "ECCENTRICITY", GIPECC, eccentricities) ||
        !references(6 + m, k, "GEONO", "SECTION", GIPSCT, sections))
      return;
    const float real = record_value(values, count, 3);
    if (kind == kCompositePlate) {
      NPLGSW(kind, key, material, real, eccentricities, m, sections, k, created);
    } else {
      int integer = 0;
      if (!record_integer(values, count, 6 + m + k, "ISTIFF", integer, record_ok)) return;
      NSTGSW(kind, key, material, real, eccentricities, m, sections, k, integer,
             record_value(values, count, 7 + m + k), created);
    }
  }
  if (created != 0) put_get_error(created, record_ok, status);
}

// Material records: creates the material of the record's kind code with its values; MORSSOL also
// takes its transformation, MORSSEL its layers.
void RMAT(int, std::string_view record, std::span<float> values, int count, bool& record_ok, int& status) {
  const MaterialRecord* m = material_record(record);
  if (m == nullptr) return;  // a blank name or no material record: passed over
  int number = 0;
  if (!record_integer(values, count, 1, "MATNO", number, record_ok)) return;
  int existing = IPNONE;
  GIPMAT(number, existing);
  if (existing != IPNONE) {
    record_error(kMaterialExists, number, 1, record_ok);
    return;
  }
  int kind = 0, n = 0;
  if (!derived_kind(*m, values, count, kind, n, record_ok)) return;
  int transformation = IPNONE;
  if (m->rule == Rule::Oriented) {
    int named = 0;
    if (!record_integer(values, count, kOrientation, "TRANSNO", named, record_ok)) return;
    GIPTRN(named, transformation);
    if (transformation == IPNONE) {
      record_error(kMissingItem, "TRANSFORMATION", named, 1, record_ok);
      return;
    }
  }
  std::vector<float> all;
  if (m->rule == Rule::Layered && !whole_record(values, count, all, record_ok, status)) return;
  std::span<const float> held = all.empty() ? std::span<const float>(values) : std::span<const float>(all);
  const int held_count = all.empty() ? count : static_cast<int>(all.size());
  // The values handed to the model: from value 2, the matrix materials from value 1 with 0 for it.
  const int first = m->rule == Rule::Matrix ? 1 : 2;
  std::vector<float> reals(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) reals[static_cast<std::size_t>(i)] = record_value(held, held_count, first + i);
  if (first == 1 && n > 0) reals[0] = 0.0F;
  int material = IPNONE, created = 0;
  NEWMAT(number, kind, reals, n, material, created);
  if (created != 0) {
    put_get_error(created, record_ok, status);
    return;
  }
  if (transformation != IPNONE) PMATPT(material, kTransformationCode, transformation);
  // The layers follow the material number and the material's own values.
  const std::size_t own = static_cast<std::size_t>(n) + 1;
  if (m->rule == Rule::Layered && static_cast<std::size_t>(held_count) > own)
    make_layers(material, held.subspan(own, static_cast<std::size_t>(held_count) - own), record_ok, status);
}

// TDSECT: the name and description lines of a section.
void RTDSCT(int group, std::span<const float> values, int count, std::span<const std::string> text,
            bool& record_ok, int& status) {
  if (group != 2 && group != 3) return;
  name_item(values, count, text, kSectionType, GIPSCT, PSCTIP, record_ok, status);
}

// TDMATER: the name and description lines of a material.
void RTDMAT(int group, std::span<const float> values, int count, std::span<const std::string> text,
            bool& record_ok, int& status) {
  if (group != 2 && group != 3) return;
  name_item(values, count, text, kMaterialType, GIPMAT, PMATIP, record_ok, status);
}

// The description lines of a TD record: as many of text as value 4 announces, each cut to its width.
void attach_descriptions(int name, std::span<const std::string> text, float value4, bool& record_ok,
                         int& status) {
  const int head = std::max(round_value(value4), 0);
  const std::size_t lines = std::min(text.size(), static_cast<std::size_t>(head / 100));
  int made = 0;
  attach_descriptions(name, text.first(lines), std::min(head % 100, kCardTextWidth), made);
  if (made != 0) put_get_error(made, record_ok, status);
}

}  // namespace korval
