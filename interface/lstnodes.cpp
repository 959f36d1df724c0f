// The node listings of PRINT: node coordinates (Cartesian, global or
// cylindrical), node boundary conditions with their local transformations,
// and the super-node coupling of the node-pointer entries.
//
// Each listing reads every node or node-pointer entry once, in node sequence
// or in key order, and writes its rows of 79 columns under a table heading
// whose first three lines name the current superelement and its level.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "interface/listing.h"
#include "interface/listings.h"
#include "interface/lstframe.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "support/stops.h"
#include "support/utility.h"

namespace korval {

using namespace lstframe;

namespace {

constexpr std::size_t kSubHeadingWidth = 25;

// Node pointer codes and data items; node-pointer entry pointer codes.
constexpr int kFirstEntry = 1, kBoundaryCode = 2, kTransformationCode = 3;
constexpr int kInternalNumber = 201;
constexpr int kEntryNext = 23;
constexpr int kCoupleTag = 5, kNotCoupled = 1;

// Codes from kRareSuper on print as SUPERL (texts) or as SUPER (numbers).
constexpr int kRareSuper = 100, kSuperL = 5, kSuper = 4;

// Coordinate kinds of PRINDC: cylindrical about X, Y, Z, and a forward transformation.
constexpr int kCylinderX = 1, kCylinderZ = 3, kTransformed = 4;

constexpr double kDegreesPerRadian = 57.29577951308232;

// Put/get messages: no boundary conditions, no node numbers. Listing message: no coordinates.
constexpr int kNoBoundaries = -203;
constexpr int kNoNodeNumbers = -204;
constexpr int kNoCoordinates = -510;

// A node's boundary-condition record, if any, and its codes.
struct Boundary {
  bool present = false;
  DofCodes codes{};
};

// Reads the boundary-condition record of node.
Boundary boundary_of(int node) {
  Boundary b;
  int record = IPNONE;
  GNODIP(node, 0, kBoundaryCode, record);
  if (record == IPNONE) return b;
  int number = 0, owner = IPNONE, head = IPNONE;
  GBNDP(record, number, b.codes, owner, head);
  b.present = true;
  return b;
}

// Whether some code marks a constrained or super degree of freedom (1 or more).
bool any_constrained(const DofCodes& codes) {
  for (std::int32_t c : codes)
    if (c >= 1) return true;
  return false;
}

// The boundary column of a coordinate row: the mark ("X" when a code is 1 or more) and the number
// of degrees of freedom the node has.
struct BoundaryMark {
  char mark = ' ';
  int count = 6;
};

// The boundary mark of node.
BoundaryMark boundary_mark(int node) {
  const Boundary b = boundary_of(node);
  BoundaryMark m;
  if (!b.present) return m;
  for (std::int32_t c : b.codes)
    if (c == -1) --m.count;
  if (any_constrained(b.codes)) m.mark = 'X';
  return m;
}

// The internal number of node.
int internal_number(int node) {
  int internal = 0;
  GNODID(node, kInternalNumber, internal);
  return internal;
}

// The key of a node-pointer entry.
NodeKey entry_key(int entry) {
  NodeKey key{};
  GNPTKY(entry, key);
  return key;
}

// Sets the sub heading (file mode: blank, title, a line of "=" as long as the title) and the table
// heading of six lines: blank, the superelement line, line3, then the three column lines.
void set_headings(bool screen, std::string_view title, std::string_view line3,
                  const std::array<std::string_view, 3>& columns) {
  set_sub_heading(screen, title, kSubHeadingWidth);
  int unchecked = 0;  // a level not found shows 0
  const std::array<std::string, 3> top = superelement_heading(MissingLevel::zero, unchecked);
  std::array<std::string, 6> lines = {top[0], top[1], top[2], blank_line(), blank_line(), blank_line()};
  place(lines[2], 1, line3);
  for (std::size_t k = 0; k < columns.size(); ++k) place(lines[3 + k], 1, columns[k]);
  set_table_heading(lines);
}

// The rows of one listing: a forced new page before the first, the paging prompt and the abort
// test before every line.
class Rows {
 public:
  explicit Rows(bool screen) : screen_(screen) {}

  // Prepares the next line (blanked); false when the listing ends here.
  bool next() {
    if (!listed_) {
      listed_ = true;
      new_page(screen_);
    }
    if (!go_on(screen_)) return false;
    fixtext::blank(line);
    return true;
  }

  // Writes the prepared line.
  void write() { write_line(screen_, line); }

  // Whether a row was begun.
  bool listed() const { return listed_; }

  std::string line = blank_line();

 private:
  bool screen_;
  bool listed_ = false;
};

// Calls each(key, first) for every triplet of node (its node-pointer entries, or its own key when it
// has none), first true for the first; false as soon as each returns false.
template <typename Each>
bool each_triplet(int node, Each each) {
  int entry = IPNONE;
  GNODIP(node, 0, kFirstEntry, entry);
  NodeKey key{};
  if (entry == IPNONE) GNODKY(node, key);
  bool first = true;
  do {
    if (entry != IPNONE) GNPTKY(entry, key);
    if (!each(key, first)) return false;
    first = false;
    if (entry != IPNONE) GNPTIP(entry, kEntryNext, entry);
  } while (entry != IPNONE);
  return true;
}

// Puts the three words of a triplet into the columns of fields.
void put_triplet(std::string& line, const NodeKey& key, const std::array<std::array<int, 2>, 3>& fields) {
  for (std::size_t k = 0; k < 3; ++k) INTFLD(line, fields[k][0], fields[k][1], key[k]);
}

// ---- Node coordinates

// A node's coordinates, transformed forward by matrix for coordinate kind 4.
std::array<float, 3> coordinates_of(int node, int kind, std::span<const float> matrix) {
  std::array<float, 3> xyz{};
  GNODCO(node, xyz);
  if (kind == kTransformed && matrix.size() >= 12) TRNPNT(xyz, matrix, false, false, xyz);
  return xyz;
}

// Radius, angle in degrees and axial value of a point about axis kind 1 (X), 2 (Y) or 3 (Z); angle
// 0 on the axis (radius within the coordinate tolerance). Worked in double precision, so that the
// printed figures are those of the stored coordinates.
void cylindrical(const std::array<float, 3>& p, int kind, float tolerance, double& radius, double& angle,
                 double& axial) {
  // kind 1: (y, z, x); kind 2: (z, x, y); kind 3: (x, y, z): the angle is measured from the first.
  const double a = p[static_cast<std::size_t>(kind % 3)], b = p[static_cast<std::size_t>((kind + 1) % 3)];
  radius = std::sqrt(a * a + b * b);
  axial = p[static_cast<std::size_t>(kind - 1)];
  angle = 0.0;
  if (radius <= tolerance) return;
  angle = std::acos(std::clamp(a / radius, -1.0, 1.0)) * kDegreesPerRadian;
  if (b < 0.0) angle = 360.0 - angle;
}

constexpr std::array<std::array<int, 2>, 3> kCoordinateTriplet = {{{1, 7}, {9, 15}, {17, 23}}};

// Puts the three coordinates xyz into the columns of fields.
void put_xyz(std::string& line, const std::array<std::array<int, 2>, 3>& fields,
             const std::array<float, 3>& xyz, char letter, int decimals) {
  for (std::size_t k = 0; k < 3; ++k) REAFLD(line, fields[k][0], fields[k][1], letter, decimals, xyz[k]);
}

// Mode 1: by node sequence, a line per triplet, coordinates on the first.
void coordinates_by_triplets(Rows& rows, char letter, int decimals, int tag_number, int tag_value, int kind,
                             std::span<const float> matrix) {
  each_chosen_node(tag_number, tag_value, [&](int i, int node) {
    const std::array<float, 3> xyz = coordinates_of(node, kind, matrix);
    const BoundaryMark m = boundary_mark(node);
    return each_triplet(node, [&](const NodeKey& key, bool first) {
      if (!rows.next()) return false;
      put_triplet(rows.line, key, kCoordinateTriplet);
      INTFLD(rows.line, 25, 31, i);
      if (first) {
        put_xyz(rows.line, {{{33, 46}, {48, 61}, {63, 76}}}, xyz, letter, decimals);
        rows.line[77] = m.mark;
        INTFLD(rows.line, 79, 79, m.count);
      }
      rows.write();
      return true;
    });
  });
}

// Mode 2: by node sequence with the external number, Cartesian or cylindrical.
void coordinates_by_node(Rows& rows, char letter, int decimals, int tag_number, int tag_value, int kind,
                         std::span<const float> matrix) {
  const bool cylinder = kind >= kCylinderX && kind <= kCylinderZ;
  const float tolerance = cylinder ? coordinate_tolerance() : 0.0F;
  each_chosen_node(tag_number, tag_value, [&](int, int node) {
    const std::array<float, 3> xyz = coordinates_of(node, kind, matrix);
    NodeKey key{};
    GNODKY(node, key);
    if (!rows.next()) return false;
    INTFLD(rows.line, 1, 7, key[2]);
    if (cylinder) {
      double radius = 0, angle = 0, axial = 0;
      cylindrical(xyz, kind, tolerance, radius, angle, axial);
      REAFLD(rows.line, 9, 22, letter, decimals, radius);
      REAFLD(rows.line, 24, 37, 'F', 3, angle);
      REAFLD(rows.line, 39, 49, letter, decimals, axial);
    } else {
      const BoundaryMark m = boundary_mark(node);
      put_xyz(rows.line, {{{9, 22}, {24, 37}, {39, 52}}}, xyz, letter, decimals);
      rows.line[54] = m.mark;
      INTFLD(rows.line, 58, 59, m.count);
    }
    rows.write();
    return true;
  });
}

// Mode 3: every node-pointer entry in key order with its node's internal number.
void coordinates_by_entry(Rows& rows, char letter, int decimals, int tag_number, int tag_value, int kind,
                          std::span<const float> matrix) {
  each_chosen_entry(tag_number, tag_value, [&](int entry, int node) {
    const NodeKey key = entry_key(entry);
    const int internal = internal_number(node);
    const std::array<float, 3> xyz = coordinates_of(node, kind, matrix);
    const BoundaryMark m = boundary_mark(node);
    if (!rows.next()) return false;
    INTFLD(rows.line, 1, 7, key[2]);
    INTFLD(rows.line, 9, 15, internal);
    put_xyz(rows.line, {{{18, 30}, {32, 45}, {47, 60}}}, xyz, letter, decimals);
    rows.line[62] = m.mark;
    INTFLD(rows.line, 66, 67, m.count);
    rows.write();
    return true;
  });
}

constexpr std::string_view kNodeDashes = "------- -------------- -------------- -------------- --- --";

// The table heading of PRINDC for mode and coordinate kind.
void coordinate_headings(bool screen, int mode, int kind) {
  constexpr std::string_view title = "NODE COORDINATES";
  if (mode == 1) {
    set_headings(screen, title, "",
                 {"SUP.EL  SUP.EL  EXT.    INT.                C O O R D I N A T E S           BOU",
                  "TYPE    INDEX   NO.     NO.            X              Y              Z      /ND",
                  "------- ------- ------- ------- -------------- -------------- -------------- --"});
  } else if (mode == 2 && kind >= kCylinderX && kind <= kCylinderZ) {
    static constexpr std::array<std::string_view, 3> by = {"              CYLINDER COORDINATES BY X-AXIS",
                                                           "              CYLINDER COORDINATES BY Y-AXIS",
                                                           "              CYLINDER COORDINATES BY Z-AXIS"};
    static constexpr std::array<std::string_view, 3> from = {
        "NO.         RADIUS       FROM Y-AXIS        Z        CON ND",
        "NO.         RADIUS       FROM Z-AXIS        Z        CON ND",
        "NO.         RADIUS       FROM X-AXIS        Z        CON ND"};
    const std::size_t k = static_cast<std::size_t>(kind - 1);
    set_headings(screen, title, by[k],
                 {"NODE                        ANGLE                    BOU", from[k], kNodeDashes});
  } else if (mode == 2) {
    set_headings(screen, title, "",
                 {kind == kTransformed ? "NODE  G L O B A L   C O O R D I N A T E S            BOU"
                                       : "NODE                C O O R D I N A T E S            BOU",
                  "NO.            X              Y              Z       CON ND", kNodeDashes});
  } else {
    set_headings(screen, title, "",
                 {"EXT.    INT.                C O O R D I N A T E S            BOU",
                  "NO.     NO.            X              Y              Z       CON ND",
                  "------- ------- -------------- -------------- -------------- --- --"});
  }
}

// ---- Boundary conditions

// Where the columns of a boundary-condition row lie, by mode pair.
struct BoundaryLayout {
  std::array<std::string_view, 3> columns;
  int external_first, external_last;  // external number (modes 3-6); the triplet in modes 1-2
  int internal_first, internal_last;  // 0: no internal number
  int transformation_first, transformation_last;
  int codes_first;  // the first code field; each next one 7 columns on
};

constexpr std::array<BoundaryLayout, 3> kBoundaryLayouts = {{
    {{"SUP.EL  SUP.EL EXT.    INT.   TRANSF             BOUNDARY CONDITIONS           ",
      "TYPE    INDEX  NO.     NO.    NO.       TX     TY     TZ     RX     RY     RZ  ",
      "------- ------ ------- ------ ------- ------ ------ ------ ------ ------ ------"},
     16,
     22,
     24,
     29,
     31,
     37,
     39},
    {{"NODE     TRANSF             BOUNDARY CONDITIONS",
      "NO.      NO.       TX     TY     TZ     RX     RY     RZ",
      "-------  ------- ------ ------ ------ ------ ------ ------"},
     1,
     7,
     0,
     0,
     10,
     16,
     18},
    {{"EXT.    INT.    TRANSF             BOUNDARY CONDITIONS",
      "NO.     NO.     NO.       TX     TY     TZ     RX     RY     RZ",
      "------- ------- ------- ------ ------ ------ ------ ------ ------"},
     1,
     7,
     9,
     15,
     17,
     23,
     25},
}};

constexpr std::array<std::array<int, 2>, 3> kBoundaryTriplet = {{{1, 7}, {9, 14}, {16, 22}}};

// The number of a node's local transformation; false when it has none.
bool transformation_of(int node, int& number) {
  int record = IPNONE;
  GNODIP(node, 0, kTransformationCode, record);
  if (record == IPNONE) return false;
  std::array<float, 12> matrix{};
  GTRNP(record, number, matrix);
  return true;
}

// Puts the transformation number and the six codes of a listed node into its first line.
void put_conditions(std::string& line, const BoundaryLayout& l, bool texts, const DofCodes& codes,
                    bool transformed, int transformation) {
  if (transformed) INTFLD(line, l.transformation_first, l.transformation_last, transformation);
  for (std::size_t k = 0; k < codes.size(); ++k) {
    const int first = l.codes_first + 7 * static_cast<int>(k);
    const int code = codes[k];
    if (texts)
      place(line, first, dof_status_text(code >= kRareSuper ? kSuperL : code));
    else
      INTFLD(line, first, first + 3, code >= kRareSuper ? kSuper : code);
  }
}

// Whether a node is listed: it has a boundary-condition record and either a constrained code or a
// local transformation.
bool boundary_listed(int node, Boundary& b, bool& transformed, int& transformation) {
  b = boundary_of(node);
  if (!b.present) return false;
  transformation = 0;
  transformed = transformation_of(node, transformation);
  return transformed || any_constrained(b.codes);
}

}  // namespace

// Lists the coordinates of the chosen nodes of the current superelement.
void PRINDC(int mode, bool screen, int, char letter, int decimals, int tag_number, int tag_value,
            int coordinate_kind, std::span<const float> matrix) {
  coordinate_headings(screen, mode, coordinate_kind);
  Rows rows(screen);
  if (mode == 1)
    coordinates_by_triplets(rows, letter, decimals, tag_number, tag_value, coordinate_kind, matrix);
  else if (mode == 2)
    coordinates_by_node(rows, letter, decimals, tag_number, tag_value, coordinate_kind, matrix);
  else
    coordinates_by_entry(rows, letter, decimals, tag_number, tag_value, coordinate_kind, matrix);
  if (!rows.listed()) report_empty(screen, PRIMSG, kNoCoordinates);
}

// Lists the boundary conditions and local transformations of the chosen nodes.
void PRINDB(int mode, bool screen, int, int tag_number, int tag_value) {
  if (mode < 1 || mode > 6) SYSERR("PRINDB");
  const BoundaryLayout& l = kBoundaryLayouts[static_cast<std::size_t>((mode - 1) / 2)];
  const bool texts = mode % 2 == 1;
  set_headings(screen, "NODE BOUNDARY CONDITIONS", "", l.columns);
  Rows rows(screen);
  Boundary b;
  bool transformed = false;
  int transformation = 0;
  if (mode >= 5) {
    each_chosen_entry(tag_number, tag_value, [&](int entry, int node) {
      if (!boundary_listed(node, b, transformed, transformation)) return true;
      const NodeKey key = entry_key(entry);
      const int internal = internal_number(node);
      if (!rows.next()) return false;
      INTFLD(rows.line, l.external_first, l.external_last, key[2]);
      INTFLD(rows.line, l.internal_first, l.internal_last, internal);
      put_conditions(rows.line, l, texts, b.codes, transformed, transformation);
      rows.write();
      return true;
    });
  } else {
    each_chosen_node(tag_number, tag_value, [&](int i, int node) {
      if (!boundary_listed(node, b, transformed, transformation)) return true;
      if (mode >= 3) {
        NodeKey key{};
        GNODKY(node, key);
        if (!rows.next()) return false;
        INTFLD(rows.line, l.external_first, l.external_last, key[2]);
        put_conditions(rows.line, l, texts, b.codes, transformed, transformation);
        rows.write();
        return true;
      }
      return each_triplet(node, [&](const NodeKey& key, bool first) {
        if (!rows.next()) return false;
        put_triplet(rows.line, key, kBoundaryTriplet);
        INTFLD(rows.line, l.internal_first, l.internal_last, i);
        if (first) put_conditions(rows.line, l, texts, b.codes, transformed, transformation);
        rows.write();
        return true;
      });
    });
  }
  if (!rows.listed()) report_empty(screen, SPGMSG, kNoBoundaries);
}

// Lists every node-pointer entry of the chosen nodes with its node's internal number.
void PRICPL(bool screen, int, int tag_number, int tag_value) {
  set_headings(screen, "NODE NUMBERS", "",
               {"SUP.EL  SUP.EL  EXT.    INT.    COUPL   ", "TYPE    INDEX   NO.     NO.             ",
                "------- ------- ------- ------- ---------"});
  Rows rows(screen);
  each_chosen_entry(tag_number, tag_value, [&](int entry, int node) {
    const NodeKey key = entry_key(entry);
    const int internal = internal_number(node);
    int couple = 0;
    GNODTG(node, kCoupleTag, couple);
    if (!rows.next()) return false;
    put_triplet(rows.line, key, kCoordinateTriplet);
    INTFLD(rows.line, 25, 31, internal);
    if (couple == kNotCoupled) place(rows.line, 33, "NOT-COUPLE");
    rows.write();
    return true;
  });
  if (!rows.listed()) report_empty(screen, SPGMSG, kNoNodeNumbers);
}

}  // namespace korval
