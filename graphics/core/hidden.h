// Hidden-line and hidden-surface removal (HLHS): while collection is on, every
// line the core draws and every polygon it fills is also stored here, in the
// module's resolution space; INSHID resolves them against each other and draws
// only what is visible, through LINE3, POLY3, COTIND and HTCDEF.
//
// Resolution space: normalised device coordinates times 1000, axis by axis
// r = s * w + o with s = 1000 * viewport extent / window extent and
// o = 1000 * viewport centre - window centre * s; the device surface is 0 to
// 1000 on x and y, and z grows towards the viewer. NITHID, HIDCTL(1), STOWIN
// and a picture begin that sent a window or viewport refresh s and o.
//
// Lines: each drawn segment is cut into the 8 x 8 cells of 125 units and kept
// as pieces on the cells' lists in collection order (at most 25000 pieces;
// beyond, error 962 and the rest of the segment is lost). A piece left of or
// below the space lies in column or row 1.
//
// Polygons: at most 25000 with 275000 vertex entries, 100 vertices each
// (errors 912, 922, 932 in that order; these and 962 are reported only for
// the first overflow in a picture, through the no-picture reported flag that
// errors 82 and 13 share). Repeated points are dropped and the outline closed;
// fewer than 3 points, an edge-on polygon (|C| < 0.001) and, while back faces
// are removed, a back face are dropped silently. The plane A x + B y + C z +
// D = 0 (Newell) has C > 0; a back face kept after BFACEV(1) is reversed.
// Each edge gets a direction code (1 +x, 2 +x+y, 3 +y, 4 -x+y, 5 -x, 6 -x-y,
// 7 -y, 8 +x-y; negative: not drawn); an edge within 1/50000 of an axis is
// made exactly axis-parallel by moving its end. Kind and colour words decide
// how the visible pieces are drawn: 1 solid (F the colour, E the edge colour),
// 0 outline only (E the colour), 2 pattern (F = 4 * fill type + sub-style),
// a hatch angle code (tenths of a degree + 3, negated for sub-style 0), -(4 *
// fill type + sub-style) for device hatches above type 10, and -1 for a hatch
// whose angle is still to come.
//
// INSHID(options, count): option 1 the mode: 0 polygons front first, then
// lines; 1 (and every other value below 98 but 2 and 10-12) back first, then
// lines; 2 painter's order, nothing cut; 10, 11, 12 as 0, 1, 2 without lines;
// 98 lines against the polygons only, then the line table is emptied; 99 and
// up as 98 keeping the lines; count 0 is mode 0. Option 2 (count >= 2): 1 the
// lines where polygons cut through each other are not outlined, 2 every edge
// of every piece is. Option 3 (count >= 3): the colour mode 1-3. The sorts,
// the hidden marks and the exclusion chains are rebuilt only after new
// polygons. Everything INSHID switches (clipping, collection, edge colour,
// colour, fill mode and sub-style, hatch spacing, hatch angle of type 3) is
// put back, and its own calls leave the call state's routine and call count
// as they were.
//
// Cutting reports: more than 40 crossings of two outlines, or of a line with
// an outline, is error 944 at severity 2 once per INSHID, and that occluder
// does not hide that piece. A plane split with odd or unpaired crossings, a
// trace that does not close, and a cut that would run past the working
// tables are error 952 (severity 2, once per INSHID): the piece is drawn as
// far as it was cut.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace korval {

// Routine numbers.
inline constexpr int kNithidRoutine = 260;
inline constexpr int kHidctlRoutine = 261;
inline constexpr int kInshidRoutine = 262;
inline constexpr int kBfacevRoutine = 263;

// The limits of the collection.
inline constexpr int kHlhsLineLimit = 25000;
inline constexpr int kHlhsPolygonLimit = 25000;
inline constexpr int kHlhsVertexLimit = 275000;
inline constexpr int kHlhsPolygonVertices = 100;

// The grid of the line cells: 8 x 8 cells of 125 units.
inline constexpr int kHlhsCells = 8;
inline constexpr float kHlhsCellSize = 125.0F;

// The pairs of the exclusion chains.
inline constexpr int kHlhsPairs = 25022;

// The working area behind the collected polygons: three slots (the working
// piece, the second slot, the plane-split slot) of kHlhsSlotVertices vertex
// entries each, then the piece stack of at most kHlhsStackPieces pieces
// sharing kHlhsStackVertices vertex entries.
inline constexpr int kHlhsSlotVertices = 512;
inline constexpr int kHlhsStackPieces = 4096;
inline constexpr int kHlhsStackVertices = 65536;

// The errors of the module.
inline constexpr int kHlhsNotInitiated = 901;   // message 090, severity 1
inline constexpr int kHlhsTooManyPolygons = 912;
inline constexpr int kHlhsTooManyVertices = 922;
inline constexpr int kHlhsPolygonTooLarge = 932;
inline constexpr int kHlhsTooComplex = 942;     // message 094, lowered to severity 2
inline constexpr int kHlhsSplitError = 952;     // message 095
inline constexpr int kHlhsTooManyLines = 962;

// One collected line piece (resolution space; the start has the smaller x).
struct HlhsLine {
  float x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
  int colour = 0;  // the core's current colour at collection
  int pen = 0;     // the core's current pen at collection
  int next = 0;    // the next piece of the same cell, 0 at the end
};

// One vertex entry and the edge that starts at it.
struct HlhsVertex {
  float x = 0, y = 0, z = 0;
  int code = 0;  // direction code 1-8 of the edge, negative when it is not drawn
  float slope = 0, intercept = 0;
};

// One polygon (or a working piece in the entries behind the collected ones).
struct HlhsPolygon {
  int first = 0;    // first vertex entry
  int entries = 0;  // distinct vertices + 1 (the last entry repeats the first)
  float a = 0, b = 0, c = 0, d = 0;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
  int kind = 0;
  int fill = 0;  // F
  int edge = 0;  // E
  float spacing = 0;
};

// The module's tables and switches as INSHID and the collection leave them.
struct HlhsState {
  bool initiated = false;
  bool remove_back_faces = true;
  bool new_polygons = false;
  std::array<float, 6> forward{};  // sx, ox, sy, oy, sz, oz
  std::array<float, 6> inverse{};  // tx, ux, ty, uy, tz, uz: window = r * t + u
  float cell_x = kHlhsCellSize, cell_y = kHlhsCellSize;
  std::array<float, 3> previous{};  // the line collector's previous point (window coordinates)
  int line_count = 0;
  std::vector<HlhsLine> lines;                            // entries 1 to line_count
  std::array<int, kHlhsCells * kHlhsCells> cell_first{};  // by (column - 1) * 8 + row - 1
  std::array<int, kHlhsCells * kHlhsCells> cell_last{};
  int polygon_count = 0;
  int next_vertex = 1;
  std::vector<HlhsPolygon> polygons;  // entries 1 to polygon_count, then the working entries
  std::vector<HlhsVertex> vertices;   // entries 1 to next_vertex - 1, then the working area
  std::vector<int> marks;             // hidden marks; entry 0 heads the pair store's free list
  std::vector<std::array<int, 2>> pairs;  // (polygon, next pair), from 1
};

// The module's state.
const HlhsState& hlhs_state();

// The cell of a column and row (both 1-8).
inline int hlhs_cell(int column, int row) {
  return (column - 1) * kHlhsCells + row - 1;
}

// Keeps back faces, turned towards the viewer, with 1; removes them otherwise (routine 263).
void BFACEV(int flag);

// Starts collection with empty tables (routine 260): back faces removed, the transformation
// refreshed.
void NITHID();

// Collection on (1, the transformation refreshed) or off (routine 261); error 901 before NITHID.
void HIDCTL(int flag);

// Resolves what was collected and draws the visible pieces (routine 262, entry state 0).
void INSHID(std::span<const int> options, int count);

// ---- Hand-over from the core, called while collection is on ----

// A point of the line pipeline in window coordinates: code 0 a move to it, 1 a draw to it.
void hidden_line_point(const std::array<float, 3>& point, int code);

// A polygon of the polygon output in window coordinates, with the application's fill type.
void hidden_polygon(std::span<const std::array<float, 3>> vertices, int fill_type);

// The hatch angle (radians) and spacing (window units) worked out for the polygon just handed over.
void hidden_hatch(float angle, float spacing);

// Refreshes the transformation into resolution space from the current window and viewport.
void hidden_refresh();

// ---- Operations of the cutting, on polygon and working entries ----

// Builds the edges of entry polygon (all of them, or with vertex > 0 that one edge): codes, slopes
// and intercepts, near-axis ends moved onto the axis.
void hidden_edges(int polygon, int vertex = 0);

// 1 inside, -1 outside, 0 on the outline (within 0.05) of entry polygon.
int hidden_locate(float x, float y, int polygon);

// A point strictly inside entry polygon; false when none is found.
bool hidden_interior_point(int polygon, float& x, float& y);

// The turn from an edge to the next by their direction codes (and slopes for diagonal codes that
// are equal or opposite): 1 left, 0 straight or back, -1 right.
int hidden_turn(int code1, float slope1, int code2, float slope2);

// ---- Tests ----

// What a visible piece is drawn from: its entry and the polygon whose words it carries, or for a
// line the line-table entry and its ends.
struct HlhsPolygonPiece {
  int entry = 0;
  int polygon = 0;
};
struct HlhsLinePiece {
  int line = 0;
  std::array<float, 3> start{}, end{};
};
// The drawing of the visible pieces; the real one goes through LINE3, POLY3, COTIND and HTCDEF.
struct HlhsDrawing {
  void (*polygon)(const HlhsPolygonPiece& piece) = nullptr;
  void (*line)(const HlhsLinePiece& piece) = nullptr;
};
// Puts a drawing in place of the real one (both nullptr: the real one again).
void set_hidden_drawing(const HlhsDrawing& drawing);

// Start-up values (run by the library's initialisation): not initiated; the tables stay allocated.
void start_hidden();

// Everything back to its load state, the tables freed; for tests.
void reset_hidden();

}  // namespace korval
