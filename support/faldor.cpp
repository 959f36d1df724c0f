#include "support/faldor.h"

#include <algorithm>
#include <bit>

#include "shell/registry.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

// The table index shared by the solid family 100..163.
constexpr int kFamilyIndex = 71;
constexpr int kFamilyFirst = 100;
constexpr int kFamilyLast = 163;
// The node count of the family's row: computed from the type.
constexpr int kComputedNodes = -2;

// How the nodes on a side of a line or surface type are listed (n nodes, h = n / 2).
enum class Sides {
  kNone,           // no side list: status 1
  kEmpty,          // an empty list
  kAll,            // 1..n
  kCornersAndMid,  // corners first, then the nodes between them: 1, h+1, 2, h+2, ..., h, 2h
  kFirstEight,     // 1..8
  kHalves,         // side 1: 1..h, any other side: h+1..n
  kSeam,           // side 1: 1..8, any other side: 10..17
};

// One row of the type tables.
struct ElementRow {
  int type = 0;
  bool valid = false;
  int dimension = 0;  // 0 point, 1 line, 2 surface, 3 solid, -1 none
  int nodes = 0;      // kComputedNodes for the solid family
  int kind = 0;       // 0..14
  int faces = 0;      // solid face count
  Sides sides = Sides::kNone;
};

using enum Sides;

// The rows that hold anything; every other row of 1..70 is an invalid type.
constexpr ElementRow kRows[] = {
    {2, true, 1, 2, 0, 0, kNone},
    {3, true, 2, 3, 1, 1, kAll},
    {5, true, 2, 4, 0, 0, kNone},
    {6, true, 2, 6, 1, 1, kCornersAndMid},
    {8, true, 2, 8, 1, 1, kCornersAndMid},
    {9, true, 2, 4, 1, 1, kAll},
    {10, true, 1, 2, 8, 0, kNone},
    {11, true, 0, 1, 10, 0, kNone},
    {12, true, 1, 2, 10, 0, kNone},
    {13, true, 1, 2, 12, 0, kNone},
    {15, true, 1, 2, 9, 0, kNone},
    {16, true, 1, 2, 0, 0, kNone},
    {17, true, 1, 2, 0, 0, kNone},
    {18, true, 0, 1, 11, 0, kNone},
    {19, true, 0, 1, 12, 0, kNone},
    {20, true, 3, 20, 5, 6, kNone},
    {21, true, 3, 8, 5, 6, kNone},
    {22, true, 3, 0, 0, 0, kNone},
    {23, true, 1, 3, 9, 0, kNone},
    {24, true, 2, 4, 2, 3, kAll},
    {25, true, 2, 3, 2, 3, kAll},
    {26, true, 2, 6, 2, 3, kCornersAndMid},
    {27, true, 2, 6, 3, 3, kCornersAndMid},
    {28, true, 2, 8, 2, 3, kAll},
    {29, true, 2, 8, 3, 3, kAll},
    {30, true, 3, 15, 5, 5, kNone},
    {31, true, 3, 10, 5, 4, kNone},
    {32, true, 3, 6, 5, 5, kNone},
    {33, true, 3, 4, 5, 4, kNone},
    {34, true, 2, 6, 13, 3, kCornersAndMid},
    {35, true, 2, 8, 13, 3, kAll},
    {36, true, 3, 18, 4, 6, kNone},
    {37, true, 3, 15, 4, 6, kNone},
    {38, true, 3, 12, 4, 6, kNone},
    {40, true, 1, 2, 11, 0, kNone},
    {41, true, 2, 3, 7, 0, kAll},
    {42, true, 2, 4, 7, 0, kAll},
    {43, true, 2, 6, 7, 0, kCornersAndMid},
    {44, true, 2, 8, 7, 0, kCornersAndMid},
    {45, true, 1, 1, 0, 0, kNone},
    {46, true, 1, 2, 0, 0, kNone},
    {47, true, 1, 1, 0, 0, kNone},
    {48, false, 0, 0, 6, 0, kNone},  // carries a kind but is not a valid type
    {51, true, 1, 2, 0, 0, kNone},
    {52, true, 1, 4, 0, 0, kNone},
    {55, true, 1, 6, 6, 0, kNone},
    {56, true, 2, 8, 6, 2, kHalves},
    {57, true, 2, 16, 6, 2, kHalves},
    {58, true, 2, 18, 6, 2, kSeam},
    {59, true, 2, 3, 2, 3, kAll},
    {60, true, 2, 4, 2, 3, kAll},
    {61, true, 2, 9, 2, 3, kFirstEight},
    {70, true, -1, -1, 14, 0, kEmpty},
    {kFamilyIndex, true, 3, kComputedNodes, 5, 6, kNone},
};

// The rows by table index 0..71 (row 0 and the rows not listed: invalid).
constexpr std::array<ElementRow, kFamilyIndex + 1> kTable = [] {
  std::array<ElementRow, kFamilyIndex + 1> table{};
  for (const ElementRow& row : kRows) table[static_cast<std::size_t>(row.type)] = row;
  return table;
}();

// The face lists of a solid type: faces 1..6, each list ended by the first 0 (all 0: no such face).
struct SolidFaces {
  int type;
  std::array<SideNodes, 6> faces;
};

constexpr SolidFaces kSolidFaces[] = {
    {20,
     {{{7, 8, 1, 9, 13, 20, 19, 12},
       {5, 11, 17, 16, 15, 10, 3, 4},
       {1, 2, 3, 10, 15, 14, 13, 9},
       {7, 12, 19, 18, 17, 11, 5, 6},
       {7, 6, 5, 4, 3, 2, 1, 8},
       {19, 20, 13, 14, 15, 16, 17, 18}}}},
    {21, {{{5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}, {1, 4, 3, 2}}}},
    {30,
     {{{3, 4, 5, 9, 14, 13, 12, 8},
       {5, 6, 1, 7, 10, 15, 14, 9},
       {1, 2, 3, 8, 12, 11, 10, 7},
       {1, 6, 5, 4, 3, 2},
       {10, 11, 12, 13, 14, 15},
       {}}}},
    {31, {{{3, 4, 5, 9, 10, 8}, {5, 6, 1, 7, 10, 9}, {1, 2, 3, 8, 10, 7}, {1, 6, 5, 4, 3, 2}, {}, {}}}},
    {32, {{{2, 3, 6, 5}, {3, 1, 4, 6}, {1, 2, 5, 4}, {1, 3, 2}, {6, 4, 5}, {}}}},
    {33, {{{3, 2, 4}, {1, 3, 4}, {2, 1, 4}, {1, 2, 3}, {}, {}}}},
    {36,
     {{{1, 8, 12, 18, 17, 11, 6, 7},
       {4, 10, 15, 14, 9, 3},
       {1, 2, 9, 13, 12, 8},
       {4, 5, 6, 11, 17, 16, 15, 10},
       {1, 7, 6, 5, 4, 3, 9, 2},
       {9, 14, 15, 16, 17, 18, 12, 13}}}},
    {37,
     {{{1, 6, 11, 15, 14, 10, 4, 5},
       {11, 12, 7, 8, 9, 13, 14, 15},
       {1, 2, 7, 12, 11, 6},
       {4, 10, 14, 13, 9, 3},
       {4, 3, 9, 8, 7, 2, 1, 5},
       {}}}},
    {38,
     {{{1, 4, 10, 12, 9, 3},
       {5, 2, 1, 3, 9, 8, 7, 6},
       {1, 2, 5, 11, 10, 4},
       {10, 11, 5, 6, 7, 8, 9, 12},
       {},
       {}}}},
};

// The row of a type known to be valid.
const ElementRow& row_of(int index) {
  return kTable[static_cast<std::size_t>(index)];
}

// Lists first, first + 1, ..., last into nodes.
void list_range(int first, int last, int& count, SideNodes& nodes) {
  for (int node = first; node <= last; ++node) nodes[static_cast<std::size_t>(count++)] = node;
}

// The stop for a face or solid type that the tables do not have.
[[noreturn]] void inconsistent(int type) {
  MSGPUT("FALDOR INCONSISTENT - ELEMENT TYPE $$$$$$");
  MSGINT(type);
  SYSERR("ELBNSD");
}

}  // namespace

void ELMIDX(int type, int& index, int& status) {
  index = 0;
  status = -1;
  if (type >= 1 && type < kFamilyIndex && kTable[static_cast<std::size_t>(type)].valid) {
    index = type;
  } else if (type >= kFamilyFirst && type <= kFamilyLast) {
    index = kFamilyIndex;
  } else {
    return;
  }
  status = 0;
}

void ELMCHK(int type, int& status) {
  int index = 0;
  ELMIDX(type, index, status);
}

void ELMFAM(int type, int& family) {
  if (type < kFamilyIndex) {
    family = type;
  } else if (type >= kFamilyFirst && type <= kFamilyLast) {
    family = kFamilyFirst;
  }
}

void ELMDIM(int type, int& dimension, int& status) {
  int index = 0;
  ELMIDX(type, index, status);
  dimension = status == 0 ? row_of(index).dimension : 0;
}

void ELMNOD(int type, int& nodes, int& status) {
  int index = 0;
  ELMIDX(type, index, status);
  if (status != 0) {
    nodes = 0;
    return;
  }
  nodes = row_of(index).nodes;
  if (nodes == kComputedNodes) nodes = 21 + std::popcount(static_cast<unsigned>(type - kFamilyFirst));
}

void ELMKND(int type, int& kind, int& status) {
  int index = 0;
  ELMIDX(type, index, status);
  kind = status == 0 ? row_of(index).kind : 0;
}

void ELMFCS(int type, int& faces, int& status) {
  int index = 0;
  ELMIDX(type, index, status);
  faces = status == 0 ? row_of(index).faces : 0;
  if (status == 0 && faces <= 0) {
    faces = 0;
    status = -2;
  }
}

void ELMFAC(int type, int& faces) {
  int index = 0, status = 0;
  ELMIDX(type, index, status);
  faces = 0;
  if (status != 0) return;
  const ElementRow& row = row_of(index);
  if (row.dimension == 2) {
    faces = (type >= 56 && type <= 58) ? 2 : 1;
  } else if (row.dimension == 3) {
    // The higher-order solids of kind 4 are drawn with the faces their lists have.
    switch (type) {
      case 36:
        faces = 6;
        break;
      case 37:
        faces = 5;
        break;
      case 38:
        faces = 4;
        break;
      default:
        faces = std::max(row.faces, 0);
        break;
    }
  }
}

void ELBNSD(int type, int side, int& count, SideNodes& nodes, int& status) {
  count = 0;
  nodes.fill(0);
  int index = 0;
  ELMIDX(type, index, status);
  if (status != 0) return;
  const ElementRow& row = row_of(index);
  if (row.dimension == 3) {
    int lists = index == kFamilyIndex ? 20 : type;
    const SolidFaces* solid = std::find_if(std::begin(kSolidFaces), std::end(kSolidFaces),
                                           [lists](const SolidFaces& s) { return s.type == lists; });
    if (solid == std::end(kSolidFaces) || side < 1 || side > 6) inconsistent(type);
    const SideNodes& face = solid->faces[static_cast<std::size_t>(side - 1)];
    count = static_cast<int>(std::find(face.begin(), face.end(), 0) - face.begin());
    if (count == 0) inconsistent(type);
    nodes = face;
    return;
  }
  int n = row.nodes, h = n / 2;
  switch (row.sides) {
    case kNone:
      status = 1;
      break;
    case kEmpty:
      break;
    case kAll:
      list_range(1, n, count, nodes);
      break;
    case kCornersAndMid:
      for (int i = 1; i <= h; ++i) {
        nodes[static_cast<std::size_t>(count++)] = i;
        nodes[static_cast<std::size_t>(count++)] = h + i;
      }
      break;
    case kFirstEight:
      list_range(1, 8, count, nodes);
      break;
    case kHalves:
      side == 1 ? list_range(1, h, count, nodes) : list_range(h + 1, n, count, nodes);
      break;
    case kSeam:
      side == 1 ? list_range(1, 8, count, nodes) : list_range(10, 17, count, nodes);
      break;
  }
}

// The module's version routine.
void VRSELT(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "FALDOR", "TAVEX data definitions",
                    "5.5-04", "May 13 2014");
}

}  // namespace korval
