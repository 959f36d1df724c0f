// The section and material groups of the interface file and the TD name
// records: GBEAMG, GELTH and the profile records (GPIPE ... GDOBO) of the
// cross sections, TDSECT and TDMATER naming sections and materials, and the
// material records (MISOSEL ... MGMASS). TDSETNAM (the set group) uses the
// same TD name writer.
//
// A section holds 24 general reals (the beam properties, of which GBEAMG
// writes 1-14) and, for the profile kinds, the profile dimensions from real
// 25. A material record is its number followed by the material's reals from
// real 1, except the matrix materials (MGSPRNG, MGDAMP, MGMASS), whose real 1
// is a flag that the record's number takes the place of: they hold 23 reals,
// the flag, the number of degrees of freedom n and the triangle by rows of up
// to six degrees of freedom, and their record is the number, n and the
// triangle. MORSSOL holds 28 reals; its record ends with the number of the
// transformation it refers to. MTENONL holds 13 + 2 m reals, m its real 12
// (value 13 of its record); MISOPL of kinds 2 to 5 8 + 2 m, m its real 8.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interface/interface.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/numbra.h"
#include "support/stops.h"

namespace korval {

namespace {

// Put/get codes.
constexpr int kNameCode = 115, kLayerCode = 116, kTransformationCode = 3, kSectionCode = 8;
// Element data items: kind (2 basic) and node count.
constexpr int kKindItem = 203, kNodeCountItem = 209, kBasicElement = 2;

// Writer messages used here.
constexpr int kIllegalMaterialCount = 10, kHardening = 22, kGeneralSpringDofs = 26, kTwoNodeDofs = 36,
              kNonPositiveThickness = 40;

// Widths of the TD name records: a section's or material's name, a set's name, a description line.
constexpr int kShortName = 8, kLongName = 64, kDescriptionWidth = 64, kMostDescriptions = 4;

// The nearest integer, halves away from zero.
int rounded(float value) {
  return static_cast<int>(std::lround(value));
}

// ---- Sections

constexpr int kBeamKind = 1, kThicknessKind = 8, kSectionKinds = 11;
// The first real of the profile dimensions.
constexpr int kDimensions = 25;

struct SectionRecord {
  std::string_view name;
  int values;                   // values on file
  std::array<int, 10> reals{};  // profile kinds: the real written as values 2, 3, ...; 0 in order from 25
};

// Section kinds 1 to 11.
constexpr std::array<SectionRecord, kSectionKinds> kSections = {{
    {"GBEAMG", 16},
    {"GPIPE", 6},
    {"GIORH", 9},
    {"GUSYI", 11},
    {"GCHAN", 9},
    {"GBOX", 8},
    {"GBARM", 6, {25, 27, 26, 28, 29}},
    {"GELTH", 2},
    {"GTONP", 8},
    {"GLSEC", 8},
    {"GDOBO", 8, {25, 26, 29, 28, 27, 30, 31}},
}};

// The real of a section at position (from 1).
float real_at(std::span<const float> reals, int position) {
  return reals[static_cast<std::size_t>(position - 1)];
}

// Writes GBEAMG of a section from its reals 1 to 14.
bool write_beam(int number, std::span<const float> reals, int& status) {
  std::vector<float>& v = writer_state().values;
  v[0] = static_cast<float>(number);
  v[1] = 0.0F;
  for (int k = 1; k <= 14; ++k) v[static_cast<std::size_t>(k + 1)] = real_at(reals, k);
  return write_record(kSections[0].name, kSections[0].values, status);
}

// The sections that basic elements use, by pointer, sorted: an element's own section and those of
// its node positions (the search of an element ends at its second position when that position
// has none).
std::vector<int> sections_in_use() {
  std::vector<int> used;
  int count = 0;
  CNTEL(count);
  for (int i = 1; i <= count; ++i) {
    int element = IPNONE, kind = 0, nodes = 0, p = IPNONE;
    GSQEL(i, element);
    if (element == IPNONE) continue;
    GELIDT(element, kKindItem, kind);
    if (kind != kBasicElement) continue;
    GELIP(element, 0, kSectionCode, p);
    if (p != IPNONE) used.push_back(p);
    GELIDT(element, kNodeCountItem, nodes);
    for (int n = 1; n <= nodes; ++n) {
      GELIP(element, n, kSectionCode, p);
      if (p != IPNONE)
        used.push_back(p);
      else if (n == 2)
        break;
    }
  }
  std::ranges::sort(used);
  return used;
}

// ---- Materials

// Whether a kind is one of the matrix materials (general spring, damper, mass) and a two-node one.
bool matrix_kind(int kind) {
  return kind == 15 || kind == 16 || kind == 34;
}
bool two_node_kind(int kind) {
  return kind == 31 || kind == 32 || kind == 35 || kind == 36;
}

// The record of a material kind; empty for a kind outside the table.
std::string_view material_record(int kind) {
  switch (kind) {
    case 1:
      return "MISOSEL";
    case 2:
    case 3:
    case 4:
    case 5:
    case 29:
    case 30:
      return "MISOPL";
    case 7:
      return "MISOHL";
    case 8:
      return "MISOHNL";
    case 9:
      return "MISOEML";
    case 10:
      return "MISOAL";
    case 13:
      return "MAXSPR";
    case 14:
      return "MAXDMP";
    case 15:
      return "MGSPRNG";
    case 16:
      return "MGDAMP";
    case 17:
      return "MISTEL";
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
      return "MTENONL";
    case 23:
      return "MTEMP";
    case 24:
      return "MORSMEL";
    case 26:
      return "MORSSEL";
    case 27:
      return "MORSSOL";
    case 28:
      return "-";  // a layer of MORSSEL, written with it
    case 31:
    case 32:
      return "MSHGLSP";
    case 33:
      return "MCNT";
    case 34:
      return "MGMASS";
    case 35:
      return "MGLMASS";
    case 36:
      return "MGLDAMP";
    default:
      return {};
  }
}

// Reals a matrix material holds; a MORSSEL layer; MORSSOL; two-node materials.
constexpr int kMatrixReals = 23, kLayerReals = 21, kOrientedReals = 28, kTwoNodeReals = 81;
constexpr int kLayerKind = 28;

// The count of reals r that the record of kind takes from a material holding reals (count of them),
// -1 when it cannot be worked out from them.
int record_reals(int kind, std::span<const float> reals, int count) {
  auto m_at = [&](int position) { return position <= count ? rounded(real_at(reals, position)) : -1; };
  switch (kind) {
    case 1:
    case 7:
      return 5;
    case 2:
    case 3:
    case 4:
    case 5: {
      const int m = m_at(8);
      return m < 0 ? -1 : 8 + 2 * m;
    }
    case 8:
      return 6;
    case 9:
    case 13:
    case 14:
      return 1;
    case 10:
      return 7;
    case 17:
      return 9;
    case 18:
    case 19:
    case 20:
    case 21:
    case 22: {
      const int m = m_at(12);
      return m < 0 ? -1 : 13 + 2 * m;
    }
    case 23: {
      const int m = m_at(1);
      return m < 0 ? -1 : 1 + 2 * m;
    }
    case 24:
      return 16;
    case 26:
      return 5;
    case 27:
      return kOrientedReals;
    case 29:
      return 14;
    case 30:
      return 16;
    case 33:
      return 4;
    default:
      return -1;  // the matrix and two-node materials are sized by their degrees of freedom
  }
}

// Message -10 and the stop: a material whose reals do not fit its record.
[[noreturn]] void wrong_material_count() {
  WRIMSG(-kIllegalMaterialCount);
  SYSERR("WMAT");
}

// Inverts the n x n symmetric matrix held as its lower triangle by rows in triangle, in place.
void invert_triangle(std::span<float> triangle, int n) {
  std::vector<float> full(static_cast<std::size_t>(n * n)), inverse(full.size());
  std::vector<float> work(static_cast<std::size_t>(n * (n + 2)));
  std::vector<int> order(static_cast<std::size_t>(n));
  auto at = [n](std::vector<float>& a, int i, int j) -> float& {
    return a[static_cast<std::size_t>(i * n + j)];
  };
  int k = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j, ++k) at(full, i, j) = at(full, j, i) = triangle[static_cast<std::size_t>(k)];
  int status = 0;
  INVMAT(full, n, inverse, work, order, status);
  if (status != 0) SYSERR("WMAT");
  k = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j, ++k) triangle[static_cast<std::size_t>(k)] = at(inverse, i, j);
}

// Builds the record of one material into record (number first); false when the material writes no
// record (a layer, or a matrix or two-node material whose degrees of freedom are out of range,
// which is reported).
bool build_material(int material, int number, int kind, std::span<float> reals, int count,
                    std::vector<float>& record) {
  record.assign(1, static_cast<float>(number));
  if (kind == kLayerKind) return false;
  if (matrix_kind(kind)) {
    const int n = count >= 2 ? rounded(real_at(reals, 2)) : -1;
    if (kind == 15 && (n < 1 || n > 6)) {
      WRIMSG(-kGeneralSpringDofs);
      MSGINT(n);
      MSGUSE(2);
      return false;
    }
    if (count != kMatrixReals || n < 0 || n > 6) wrong_material_count();
    const int triangle = n * (n + 1) / 2;
    if (kind == 15 && real_at(reals, 1) > 0.0F)
      invert_triangle(reals.subspan(2, static_cast<std::size_t>(triangle)), n);
    record.insert(record.end(), reals.begin() + 1, reals.begin() + 2 + triangle);
    return true;
  }
  if (two_node_kind(kind)) {
    const int n = count >= 3 ? rounded(real_at(reals, 2)) + rounded(real_at(reals, 3)) : 0;
    if (n < 2 || n > 12) {
      WRIMSG(-kTwoNodeDofs);
      MSGTXT(kind == 36 ? "DAMPER" : kind == 35 ? "MASS" : "SPRING");
      MSGINT(n);
      MSGUSE(2);
      return false;
    }
    if (count != kTwoNodeReals) wrong_material_count();
    record.insert(record.end(), reals.begin(), reals.begin() + n * (n + 1) / 2 + 3);
    return true;
  }
  const int r = record_reals(kind, reals, count);
  const bool more_allowed = kind >= 2 && kind <= 5;
  if (r < 0 || (more_allowed ? count < r : count != r)) wrong_material_count();
  if (kind == 21 && (real_at(reals, 9) < 0.0F || real_at(reals, 9) > 1.0F)) {
    WRIMSG(-kHardening);
    SYSERR("WMAT");
  }
  record.insert(record.end(), reals.begin(), reals.begin() + r);
  if (kind >= 2 && kind <= 5) record[1] = static_cast<float>(kind - 1);
  if (kind >= 18 && kind <= 22) record[1] = static_cast<float>(kind - 17);
  if (kind == 27) {
    int transformation = IPNONE, transformation_number = 0;
    GMATIP(material, kTransformationCode, transformation);
    if (transformation != IPNONE) {
      std::array<float, 12> matrix{};
      GTRNP(transformation, transformation_number, matrix);
    }
    record.push_back(static_cast<float>(transformation_number));
  }
  if (kind == 26) {
    // The chain of layers: each of kind 28 with 21 reals, its reals continuing the record.
    int materials = 0;
    CNTMAT(materials);
    std::vector<float> layer(kTwoNodeReals);
    int next = IPNONE;
    GMATIP(material, kLayerCode, next);
    for (int steps = 0; next != IPNONE; ++steps) {
      if (steps >= materials) SYSERR("WMAT");  // a chain that comes back on itself
      int layer_number = 0, layer_kind = 0, layer_count = 0;
      GMATP(next, layer_number, layer_kind, layer, layer_count);
      if (layer_kind != kLayerKind) SYSERR("WMAT");
      if (layer_count != kLayerReals) wrong_material_count();
      record.insert(record.end(), layer.begin(), layer.begin() + kLayerReals);
      GMATIP(next, kLayerCode, next);
    }
  }
  return true;
}

// The whole name of a set into text (widened to hold it); its length, 0 when unnamed.
int whole_set_name(int set, std::string& text) {
  int length = 0;
  DMGNAM(set, text, length);
  if (length > static_cast<int>(text.size())) {
    text.assign(static_cast<std::size_t>(length), ' ');
    DMGNAM(set, text, length);
  }
  return length;
}

// The text lines of a TD name record of a name record: the name cut to width characters, then up
// to four description lines; none for IPNONE or an empty name. Returns the name's length.
int name_lines(int name, int width, std::vector<std::string>& lines) {
  lines.clear();
  if (name == IPNONE) return 0;
  std::string text(kLongName, ' ');
  int length = 0;
  GDANAM(name, text, length);
  length = std::min(length, width);
  if (length <= 0) return 0;
  lines.push_back(
      fixtext::pad(std::string_view(text).substr(0, static_cast<std::size_t>(length)), kCardTextWidth));
  int description = IPNONE;
  GFIDES(name, description);
  std::string line(kDescriptionWidth, ' ');
  while (description != IPNONE && static_cast<int>(lines.size()) <= kMostDescriptions) {
    int characters = 0, next = IPNONE;
    GDADES(description, line, characters, next);
    lines.push_back(fixtext::pad(line, kCardTextWidth));
    description = next;
  }
  return length;
}

// Writes a TD name record of its text lines (nothing without any).
void write_name_lines(std::string_view record, int number, int length, std::span<const std::string> lines,
                      int& status) {
  if (lines.empty()) return;
  InterfaceWriterState& s = writer_state();
  std::array<float, 4> values{
      4.0F, static_cast<float>(number), static_cast<float>(100 + length),
      lines.size() > 1 ? static_cast<float>(100 * (lines.size() - 1) + kDescriptionWidth) : 0.0F};
  WRCARD(s.unit, s.formatted, record, values, 4, lines, s.line_counter, status);
  if (status != 0) report_write_failure(status);
}

// Room for the reals of one material: more than any record of the table takes.
constexpr int kMaterialRoom = 4096;

}  // namespace

// ---- The section group

// Writes every section: GBEAMG, GELTH (warning once of a non-positive thickness in use), or the
// profile record followed by GBEAMG and TDSECT.
void WSECT(int& status) {
  status = 0;
  int count = 0;
  CNTSCT(count);
  std::vector<float> reals(static_cast<std::size_t>(kWriterValues - 1));
  std::vector<float>& v = writer_state().values;
  bool warned = false, searched = false;
  std::vector<int> used;
  for (int i = 1; i <= count; ++i) {
    int section = IPNONE, number = 0, kind = 0, data_word = 0, n = 0;
    GSQSCT(i, section);
    GSCTP(section, number, kind, data_word, reals, n);
    if (kind < 1 || kind > kSectionKinds) SYSERR("WSECT");
    const SectionRecord& r = kSections[static_cast<std::size_t>(kind - 1)];
    if (kind == kBeamKind) {
      if (n < 14) SYSERR("WSECT");
      if (!write_beam(number, reals, status)) return;
    } else if (kind == kThicknessKind) {
      if (n != 1) SYSERR("WSECT");
      v[0] = static_cast<float>(number);
      v[1] = reals[0];
      if (!write_record(r.name, r.values, status)) return;
      if (reals[0] <= 0.0F && !warned) {
        if (!searched) used = sections_in_use();
        searched = true;
        if (std::ranges::binary_search(used, section)) {
          WRIMSG(-kNonPositiveThickness);
          MSGUSE(1);
          warned = true;
        }
      }
    } else {
      if (n != 23 + r.values) SYSERR("WSECT");
      v[0] = static_cast<float>(number);
      for (int k = 2; k <= r.values; ++k) {
        const int from = r.reals[0] != 0 ? r.reals[static_cast<std::size_t>(k - 2)] : kDimensions + k - 2;
        v[static_cast<std::size_t>(k - 1)] = real_at(reals, from);
      }
      if (!write_record(r.name, r.values, status)) return;
      if (!write_beam(number, reals, status)) return;
      WTDNAM(kSectionName, section, number, status);
      if (status != 0) return;
    }
  }
}

// ---- The material group

// Writes every material: its TDMATER, then its record.
void WMAT(int& status) {
  status = 0;
  int count = 0;
  CNTMAT(count);
  std::vector<float> reals(kMaterialRoom);
  std::vector<float> record;
  for (int i = 1; i <= count; ++i) {
    int material = IPNONE, number = 0, kind = 0, n = 0;
    GSQMAT(i, material);
    GMATP(material, number, kind, reals, n);
    const std::string_view name = material_record(kind);
    if (name.empty()) SYSERR("WMAT");
    WTDNAM(kMaterialName, material, number, status);
    if (status != 0) return;
    if (!build_material(material, number, kind, reals, n, record)) continue;
    if (!write_record(name, record, static_cast<int>(record.size()), status)) return;
  }
}

// ---- TD name records

// Writes the TD name record of a section, material or set.
void WTDNAM(int kind, int owner, int number, int& status) {
  status = 0;
  std::string_view record;
  int width = kShortName;
  switch (kind) {
    case kSectionName:
      record = "TDSECT";
      break;
    case kMaterialName:
      record = "TDMATER";
      break;
    case kSetName:
      record = "TDSETNAM";
      width = kLongName;
      break;
    default:
      MSGPUT("UNKNOWN NAME TYPE : $$$$$$$$$");
      MSGINT(kind);
      MSGUSE(3);
      status = -1;
      return;
  }
  InterfaceWriterState& s = writer_state();
  const bool auxiliary_first = fixtext::trim(s.program) == "GANDOR";
  int sel_type = -1, sel_index = -1, sel_status = 0;
  if (auxiliary_first) WHCSEL(sel_type, sel_index, sel_status);

  // The name record of the owner in the current directory.
  auto name_of = [&](int owner_here) {
    int name = IPNONE;
    if (owner_here == IPNONE) return name;
    if (kind == kSectionName) {
      GSCTIP(owner_here, kNameCode, name);
    } else if (kind == kMaterialName) {
      GMATIP(owner_here, kNameCode, name);
    } else {
      std::string whole(kLongName, ' ');
      const int whole_length = whole_set_name(owner_here, whole);
      bool found = false;
      if (whole_length > 0) GPENAM(whole, whole_length, name, found);
    }
    return name;
  };
  int name = IPNONE;
  if (auxiliary_first) {
    // The same section or material (by number) or the same set name in auxiliary directory 1.
    std::string set_name(kLongName, ' ');
    const int set_length = kind == kSetName ? whole_set_name(owner, set_name) : 0;
    int aux_status = 0;
    CURAUX(1, aux_status);
    int here = IPNONE;
    if (kind == kSectionName) GIPSCT(number, here);
    if (kind == kMaterialName) GIPMAT(number, here);
    if (kind == kSetName) {
      bool found = false;
      if (set_length > 0) GPENAM(set_name, set_length, name, found);
    } else {
      name = name_of(here);
    }
    if (name == IPNONE) CURSEL(sel_type, sel_index, aux_status);
  }
  if (name == IPNONE) name = name_of(owner);

  std::vector<std::string> lines;
  const int length = name_lines(name, width, lines);
  if (auxiliary_first) {
    int back = 0;
    CURSEL(sel_type, sel_index, back);
  }
  write_name_lines(record, number, length, lines, status);
}

// Writes the TD name record of a name record of the current directory.
void write_name_record(std::string_view record, int name, int number, int width, int& status) {
  status = 0;
  std::vector<std::string> lines;
  const int length = name_lines(name, width, lines);
  write_name_lines(record, number, length, lines, status);
}

}  // namespace korval
