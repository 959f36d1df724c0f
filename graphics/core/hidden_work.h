// The hidden-line module's record and the operations its four sources share:
// the collection (hidden_collect.cpp), the resolution (hidden_resolve.cpp),
// the cutting of polygons (hidden_cut.cpp) and of lines (hidden_lines.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/core/hidden.h"

namespace korval::detail {

// The tolerances of the cutting.
inline constexpr float kHlhsDepthTolerance = 0.05F;  // above or below a plane, boxes sticking out
inline constexpr float kHlhsEdgeTolerance = 0.05F;   // a point on an edge
inline constexpr float kHlhsMatchTolerance = 0.01F;  // a crossing at an end vertex
inline constexpr float kHlhsShortEdge = 0.03F;       // merged vertices, short edges, slivers
inline constexpr int kHlhsCrossingLimit = 40;

// The options of the current INSHID.
struct HlhsOptions {
  bool front_first = true;
  bool painter = false;
  bool polygons = true;      // the polygons are resolved (or, painter's, drawn)
  bool lines = true;         // the lines are resolved (or, painter's, drawn)
  bool empty_lines = false;  // mode 98
  bool hide_cut_edges = false;
  bool all_edges = false;
  int colour_mode = 0;
};

// One axis of the sweeps: from the ascending sort of all minima and maxima.
struct HlhsSweep {
  std::vector<int> min_position;    // by polygon: its place among the minima (from 1)
  std::vector<int> max_position;    // by polygon: its place among the maxima
  std::vector<int> min_before_max;  // by polygon: minima before its maximum
  std::vector<int> max_before_min;  // by polygon: maxima before its minimum
  std::vector<int> by_max;          // by place among the maxima: the polygon
  std::vector<int> suffix_min;      // by place among the maxima: the least min_position from there on
};

// A polygon's places in the sweeps and the depth order, for the scans of the candidate search
// (16 bits each: the scans read them in turn, and 25000 polygons fit).
struct HlhsPlacing {
  std::uint16_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;  // places among the x and y minima and maxima
  std::uint16_t depth = 0;                                // place in the depth order
  std::uint16_t polygon = 0;
};
static_assert(kHlhsPolygonLimit < 65536);

// The polygons by the buckets of a grid over their extents, for a fourth enumeration of the
// candidate search: a polygon lies in every bucket its extents reach, or on the list of large
// ones when they reach more than kHlhsGridReach buckets.
inline constexpr int kHlhsGridReach = 64;
inline constexpr int kHlhsGridSide = 256;                          // buckets a side at most
inline constexpr int kHlhsGridItems = 16 * kHlhsPolygonLimit;      // entries of the buckets; past them, large
struct HlhsGrid {
  int columns = 0, rows = 0;
  float x0 = 0, y0 = 0, width = 1, height = 1;  // the grid's corner and a bucket's size
  std::vector<int> start;                       // by bucket: where its polygons begin in items
  std::vector<int> items;
  std::vector<int> large;
  std::vector<int> seen;  // by polygon: the stamp of the scan that met it
  int stamp = 0;
};

// A piece waiting on the stack: its entry and the candidate position it goes on from (plus one).
struct HlhsStacked {
  int entry = 0;
  int position = 0;
};

// A crossing of two outlines: the piece edge and the occluder edge (vertex entries), both
// parameters, the point, and the vertices it was taken to (0 none).
struct HlhsCrossing {
  int piece_edge = 0, occluder_edge = 0;
  double piece_t = 0, occluder_t = 0;
  double x = 0, y = 0;
  int piece_vertex = 0, occluder_vertex = 0;
};

// A node of a trace: a point where the two outlines meet (the crossings at one vertex of either
// outline are one node), with its place on each outline and in their point lists.
struct HlhsNode {
  int piece_vertex = 0, occluder_vertex = 0;
  int piece_edge = 0, occluder_edge = 0;
  double piece_t = 0, occluder_t = 0;
  double x = 0, y = 0;
  int piece_point = -1, occluder_point = -1;
};

// A point of an outline with the crossings inserted: where it is, the edge it starts (vertex entry
// of the outline's own edge), the node it is (-1 none), its visibility sign.
struct HlhsOutlinePoint {
  double x = 0, y = 0, z = 0;
  int edge = 0;
  int node = -1;
  int sign = 1;
  int shared = 0;     // the sub-edge from this point to the next is the other outline's too: +1 the
                      // same way, -1 the other way
  bool keep = false;  // the sub-edge from this point to the next is kept
  bool used = false;
};

// A vertex of a piece being built.
struct HlhsNewVertex {
  double x = 0, y = 0, z = 0;
  int sign = 1;
};

// The module's record.
struct HlhsRecord {
  HlhsState state;
  HlhsDrawing drawing;
  HlhsOptions options;
  int newest = 0;  // the polygon the last hand-over stored (0: dropped), which the hatch hand-over fills

  // ---- The sort structures (rebuilt after new polygons) ----
  std::vector<int> depth_order;     // by depth place (z maximum, largest first): the polygon
  std::vector<int> depth_position;  // by polygon: its depth place
  std::vector<int> depth_before;    // by polygon: z maxima before its z minimum
  HlhsSweep sweep_x, sweep_y;
  std::vector<HlhsPlacing> by_depth, by_xmax, by_ymax;  // the placings in the three enumerations' orders
  std::vector<HlhsPlacing> placings;                     // by polygon
  HlhsGrid grid;
  std::vector<float> sort_keys;  // the sorts' keys and what they carry
  std::vector<int> sort_items;
  std::vector<int> sort_stack;

  // ---- The working area of the current INSHID ----
  int collected = 0;       // N: the polygons collected
  int slot_vertex = 0;     // V: the first vertex of the working area
  int stack_count = 0;     // pieces on the stack
  int stack_top = 0;       // the next free vertex entry of the stack
  std::vector<HlhsStacked> stack;
  std::vector<int> rank;   // by polygon: its place in the processing order
  bool reported_complex = false;
  bool reported_split = false;
  int call_routine = 0;  // the call state at INSHID
  int call_number = 0;

  // ---- The cutting of polygons ----
  std::vector<int> candidates;
  std::vector<float> overlap;
  std::vector<int> struck;  // by polygon: the stamp of the candidate list that struck it out
  int strike_stamp = 0;
  std::vector<int> piece_edges, occluder_edges;
  std::vector<HlhsCrossing> crossings;
  std::vector<HlhsNode> nodes;
  std::vector<HlhsOutlinePoint> piece_outline, occluder_outline;
  std::vector<HlhsNewVertex> built;  // the vertices of the pieces a cut makes, one after another
  std::vector<int> built_ends;       // where each of those pieces ends in built
  std::vector<HlhsNewVertex> parts;  // a plane split's parts, one after another
  std::vector<int> part_ends;
  std::vector<std::array<double, 2>> clip_in, clip_out;  // a piece clipped by a convex occluder
  std::array<std::vector<float>, 3> window;               // a piece's x, y, z for POLY3

  // ---- The cutting of lines ----
  std::vector<int> column_first, column_last;  // by polygon: its first and last column and row
  std::vector<int> row_first, row_last;
  std::vector<int> by_xmin, by_ymin;                   // the polygons by place of their x and y minima
  std::array<int, kHlhsCells + 1> column_started{};    // polygons starting in the column or before
  std::array<int, kHlhsCells + 1> column_ended{};      // polygons ending before the column
  std::array<int, kHlhsCells + 1> row_started{};
  std::array<int, kHlhsCells + 1> row_ended{};
  std::vector<int> cell_candidates;
  std::vector<float> cell_boxes;  // per cell candidate: xmin, xmax, ymin, ymax, zmax
  std::vector<int> line_candidates;
  std::vector<std::array<float, 7>> line_stack;  // ends and candidate position
  std::vector<double> line_cuts;
  std::vector<std::array<double, 2>> line_intervals;
};

extern HlhsRecord hlhs_record;

inline HlhsRecord& hlhs() {
  return hlhs_record;
}

// The working entries behind the N collected polygons.
inline int working_entry(int slot) {
  return hlhs_record.collected + 1 + slot;
}

// The first vertex of a working slot (0-2).
inline int slot_first(int slot) {
  return hlhs_record.slot_vertex + slot * kHlhsSlotVertices;
}

// The core's words that the collection reads and INSHID sets and puts back.
struct HlhsCoreWords {
  int colour = 1;        // the current colour
  int fill_mode = 0;     // 0 automatic, 1 hatch, 2 pattern
  int sub_style = 1;     // the fill sub-style
  int edge_colour = -1;  // the polygon edge colour, -1 none
  float spacing = 0;     // the hatch spacing
  float angle3 = 0;      // the hatch angle of fill type 3
};
HlhsCoreWords hlhs_core_words();

// Puts back the words INSHID saved, selecting the colour and defining the angle of type 3 again only
// when they changed.
void hlhs_restore_core(const HlhsCoreWords& words);

// Sets the core's polygon edge colour.
void hlhs_set_edge_colour(int colour);

// Selects a colour (COTIND) when it is not the current one.
void hlhs_select_colour(int colour);

// The core's current colour.
int hlhs_current_colour();

// The core's hatch angle of a fill type (types below 3 as type 3).
float hlhs_hatch_angle(int fill_type);

// Reports an error of the module through the core's error routine, keeping the call state's
// routine at the module's entry.
void hlhs_error(int code, int value);

// Reports 942 or 952 the first time in an INSHID.
void hlhs_cut_error(int code, int value);

// The extents of an entry from its vertices but the closing one.
void hlhs_extents(int entry);

// Stores a built piece (vertices from[begin, end), open) in an entry whose first vertex is set and
// whose room is capacity vertex entries: vertices closer than 0.03 merged, the closing entry, the
// edges with their signs, the extents, and the plane and words of polygon. False when it does not
// fit or has fewer than 3 distinct vertices.
bool hlhs_store_piece(int entry, const std::vector<HlhsNewVertex>& from, int begin, int end, int capacity,
                      int polygon);

// The box relation of a piece and a candidate (tolerance 0.05): 0 disjoint (touching counts as
// overlap for a line), -1 neither sticks out of the other, 1 the candidate's box, 2 the piece's,
// 3 both.
int hlhs_relation(const HlhsPolygon& piece, const HlhsPolygon& candidate, bool line);

// The edge lists of a piece and an occluder by their box relation: the outline of one that sticks
// out is cut to the common box widened by 0.1.
void hlhs_edge_lists(int piece, int occluder, int relation);

// The crossings of the two edge lists (in crossings); false at a 41st.
bool hlhs_crossings(int piece, int occluder);

// Reserves the working tables of the resolution at their bounds, once, so that neither collecting
// nor INSHID allocates.
void hlhs_reserve_work();

// The sorts and sweeps (after new polygons), the hidden marks and the pair store.
void hlhs_prepare_sorts();

// Resolves polygon P against the polygons that may lie in front of it and draws what is visible.
void hlhs_resolve_polygon(int polygon);

// The line cutting's lists of the polygons: their columns and rows, the lists by x and y minimum
// and the histograms of the columns and rows (after new polygons, from the sweeps).
void hlhs_prepare_lines();

// Resolves the line pieces against the polygons, cell by cell, and draws what is visible.
void hlhs_resolve_lines();

// Draws entry (a piece of polygon, or the polygon itself) by its kind and colour words.
void hlhs_draw_polygon(int entry, int polygon);

// Draws a part of line piece `line` from start to end (resolution space).
void hlhs_draw_line(int line, const std::array<float, 3>& start, const std::array<float, 3>& end);

// The non-recursive quicksort of sort_keys[0..n) with sort_items carried along: middle pivot,
// explicit stack; descending when `descending`.
void hlhs_sort(int n, bool descending);

// Locates (x, y) in entry without a tolerance: 1 inside, -1 outside (even-odd, each vertex counted
// once).
int hlhs_parity(double x, double y, int entry);

// The distance of (x, y) from the segment of vertex entries i and i + 1.
double hlhs_distance(double x, double y, int i);

}  // namespace korval::detail
