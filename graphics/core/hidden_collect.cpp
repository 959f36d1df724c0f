// The collection of the hidden-line module: its public switches, the line
// and polygon hand-over of the core, the edges and extents of an entry.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "graphics/core/hidden.h"
#include "graphics/core/hidden_work.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/transform.h"

namespace korval {

// Turns the core's drawing into the tables that the hidden-line cutting works on. NITHID prepares
// the tables and installs the four hooks; from then on points and polygons arrive through those
// hooks, are scaled into resolution space by the factors hidden_refresh computes, and are stored.
// Line segments are split into one piece per grid cell and chained by cell. Polygons get a closed
// outline, a plane, edge codes, extents and style words. The newest polygon is remembered, so that
// a hatch call following it can still complete its style.
detail::HlhsRecord detail::hlhs_record;

namespace {

using detail::hlhs;

// The largest scaled component of an edge direction.
constexpr double kDirectionScale = 50000.0;

// The smallest |C| of a polygon seen other than edge-on.
constexpr float kEdgeOn = 0.001F;

// The depth in front of the first vertex at which the back-face test looks.
constexpr float kBackFaceDepth = 100.0F;

// The margin of the cell boundaries.
constexpr float kCellMargin = 0.001F;

// Allocates the tables once, at their fixed sizes with the working area behind the limits.
void allocate_tables(HlhsState& s) {
  // NITHID may run many times; filled tables are kept, and only the counters start again.
  if (!s.lines.empty()) return;
  s.lines.resize(static_cast<std::size_t>(kHlhsLineLimit) + 1);
  // Entries count from 1, hence the extra one; behind the limit lie three working slots and then
  // the stacked pieces of the cutting.
  const std::size_t polygons = static_cast<std::size_t>(kHlhsPolygonLimit) + 1 + 3 + kHlhsStackPieces;
  s.polygons.resize(polygons);
  s.marks.resize(polygons);
  s.vertices.resize(static_cast<std::size_t>(kHlhsVertexLimit) + 1 + 3 * kHlhsSlotVertices + kHlhsStackVertices);
  s.pairs.resize(static_cast<std::size_t>(kHlhsPairs) + 1);
  detail::hlhs_reserve_work();
}

// Reports an overflow of the collection: only the first in a picture, through the reported flag
// that errors 82 and 13 share.
void report_overflow(int code, int value) {
  PictureState& picture = picture_state();
  if (picture.reported == 1) return;
  picture.reported = 1;
  detail::hlhs_error(code, value);
}

// A window point in resolution space.
std::array<float, 3> resolved(const HlhsState& s, const std::array<float, 3>& p) {
  return {s.forward[0] * p[0] + s.forward[1], s.forward[2] * p[1] + s.forward[3], s.forward[4] * p[2] + s.forward[5]};
}

// The column or row of a coordinate with a margin, 1-8 (below the space: 1).
int cell_of(float v, float margin) {
  const float cell = std::trunc((v + margin) / kHlhsCellSize) + 1.0F;
  // Clamping comes before the conversion, so a coordinate far outside the space lands in an edge
  // cell instead of overflowing the int.
  return static_cast<int>(std::clamp(cell, 1.0F, static_cast<float>(kHlhsCells)));
}

// Stores one line piece in cell (column, row); false when the table is full (error 962).
bool store_piece(HlhsState& s, int column, int row, const std::array<float, 3>& a, const std::array<float, 3>& b) {
  if (s.line_count >= kHlhsLineLimit) {
    report_overflow(kHlhsTooManyLines, s.line_count);
    return false;
  }
  // Numbering starts at 1, because 0 in cell_first, cell_last and next means "none".
  const int n = ++s.line_count;
  HlhsLine& line = s.lines[static_cast<std::size_t>(n)];
  line = HlhsLine{a[0], a[1], a[2], b[0], b[1], b[2], detail::hlhs_current_colour(), current_point_state().pen, 0};
  const auto cell = static_cast<std::size_t>(hlhs_cell(column, row));
  // Each cell is a linked list in order of storage: the first piece sets the head, a later one is
  // hooked behind the previous tail.
  if (s.cell_last[cell] == 0)
    s.cell_first[cell] = n;
  else
    s.lines[static_cast<std::size_t>(s.cell_last[cell])].next = n;
  s.cell_last[cell] = n;
  return true;
}

// Stores the part of a segment within one column, from a to b, cut at every row boundary it
// crosses; false when the table filled up.
bool store_column(HlhsState& s, int column, const std::array<float, 3>& a, const std::array<float, 3>& b,
                  float margin, float dxdy, float dzdy) {
  int first = cell_of(a[1], margin);
  int last = cell_of(b[1], -margin);
  // The loop below stops only at row == last, so last must not lie behind first in the step
  // direction. A horizontal segment exactly on the boundary of rows 2 and 3 gives first 3 and last
  // 2; the max makes both 3 and one piece is stored.
  if (margin > 0) last = std::max(last, first);
  else last = std::min(last, first);
  if (first == last) return store_piece(s, column, first, a, b);
  std::array<float, 3> start = a;
  const int step = margin > 0 ? 1 : -1;
  for (int row = first; row != last; row += step) {
    // A rising segment leaves a row at its upper boundary, a falling one at its lower. Falling
    // from row 3 to row 1, it is cut at 2 and then 1 times the cell size.
    const float y = static_cast<float>(margin > 0 ? row : row - 1) * kHlhsCellSize;
    // Cuts are measured from a rather than from the previous cut, so rounding does not add up from
    // row to row.
    const std::array<float, 3> end = {a[0] + (y - a[1]) * dxdy, y, a[2] + (y - a[1]) * dzdy};
    if (!store_piece(s, column, row, start, end)) return false;
    start = end;
  }
  return store_piece(s, column, last, start, b);
}

// Stores the segment from window point p to q as pieces of the cells it passes; false when the
// table filled up on the way.
bool store_segment(HlhsState& s, const std::array<float, 3>& p, const std::array<float, 3>& q) {
  std::array<float, 3> a = resolved(s, p);
  std::array<float, 3> b = resolved(s, q);
  // The column loop only counts upwards, so the segment is turned to run towards larger x.
  if (b[0] < a[0]) std::swap(a, b);
  const int first = cell_of(a[0], kCellMargin);
  // The opposite margins keep an end that just touches a boundary out of the next column. For a
  // vertical segment the max gives a single column, so the slopes left at 0 are not used for a
  // cut.
  const int last = std::max(cell_of(b[0], -kCellMargin), first);
  float dydx = 0, dzdx = 0, dxdy = 0, dzdy = 0;
  if (b[0] != a[0]) {
    dydx = (b[1] - a[1]) / (b[0] - a[0]);
    dzdx = (b[2] - a[2]) / (b[0] - a[0]);
  }
  if (b[1] != a[1]) {
    dxdy = (b[0] - a[0]) / (b[1] - a[1]);
    dzdy = (b[2] - a[2]) / (b[1] - a[1]);
  }
  // The sign of the margin also tells store_column whether the rows rise or fall.
  const float margin = b[1] < a[1] ? -kCellMargin : kCellMargin;
  std::array<float, 3> start = a;
  for (int column = first; column <= last; ++column) {
    std::array<float, 3> end = b;
    if (column < last) {
      const float x = static_cast<float>(column) * kHlhsCellSize;
      end = {x, a[1] + (x - a[0]) * dydx, a[2] + (x - a[0]) * dzdx};
    }
    if (!store_column(s, column, start, end, margin, dxdy, dzdy)) return false;
    start = end;
  }
  return true;
}

// Applies the hatch parameters to polygon p while its kind is -1.
void apply_hatch(HlhsState& s, int p, float angle, float spacing) {
  HlhsPolygon& g = s.polygons[static_cast<std::size_t>(p)];
  // Kind -1 marks a hatch still waiting for its parameters. Once any other kind is set, later
  // calls change nothing.
  if (g.kind != -1) return;
  g.spacing = spacing * s.forward[0];
  double reduced = std::fmod(static_cast<double>(angle), std::numbers::pi);
  if (reduced < 0) reduced += std::numbers::pi;
  // The angle becomes tenths of a degree plus 3, which keeps it above kinds 0 to 2. An angle of
  // pi/4 gives 450 + 3 = 453; -pi/4 is first brought to 3 pi/4 and gives 1353.
  g.kind = static_cast<int>(std::trunc(reduced * 1800.0 / std::numbers::pi + 0.5)) + 3;
}

// The kind and colour words of polygon p from its fill type and the core's polygon state.
void set_words(HlhsState& s, int p, int fill_type) {
  HlhsPolygon& g = s.polygons[static_cast<std::size_t>(p)];
  const detail::HlhsCoreWords core = detail::hlhs_core_words();
  g.spacing = 0;
  g.fill = 0;
  g.edge = core.edge_colour;
  if (fill_type == 1) {
    g.kind = 1;
    g.fill = core.colour;
    return;
  }
  if (fill_type == 2) {
    g.kind = 0;
    g.edge = core.colour;
    return;
  }
  if (core.fill_mode == 2) {
    g.kind = 2;
    g.fill = 4 * fill_type + core.sub_style;
    return;
  }
  g.fill = core.colour;
  // The polygon stays at -1 until hidden_hatch supplies angle and spacing.
  if (core.sub_style == 2) {
    g.kind = -1;
  } else if (fill_type > 10) {
    g.kind = -(4 * fill_type + core.sub_style);
  } else {
    // apply_hatch acts only on kind -1, so this must come first.
    g.kind = -1;
    apply_hatch(s, p, detail::hlhs_hatch_angle(fill_type), core.spacing);
    if (core.sub_style == 0) g.kind = -g.kind;
  }
}

}  // namespace

const HlhsState& hlhs_state() {
  return hlhs().state;
}

void BFACEV(int flag) {
  if (!ENTCHK(kBfacevRoutine, -1)) return;
  hlhs().state.remove_back_faces = flag != 1;
}

void NITHID() {
  if (!ENTCHK(kNithidRoutine, -1)) return;
  HlhsState& s = hlhs().state;
  allocate_tables(s);
  s.initiated = true;
  s.polygon_count = 0;
  s.next_vertex = 1;
  s.line_count = 0;
  s.cell_first.fill(0);
  s.cell_last.fill(0);
  s.new_polygons = true;
  // This undoes an earlier BFACEV, so a call to keep back faces has to follow NITHID.
  s.remove_back_faces = true;
  s.cell_x = kHlhsCellSize;
  s.cell_y = kHlhsCellSize;
  hlhs().newest = 0;
  set_hidden_line_point(hidden_line_point);
  set_hidden_line_refresh(hidden_refresh);
  set_hidden_line_polygon(hidden_polygon);
  set_hidden_line_hatch(hidden_hatch);
  run_switch(kHiddenLineSwitch) = 1;
  hidden_refresh();
}

void HIDCTL(int flag) {
  if (!ENTCHK(kHidctlRoutine, -1)) return;
  if (!hlhs().state.initiated) {
    detail::hlhs_error(kHlhsNotInitiated, flag);
    return;
  }
  run_switch(kHiddenLineSwitch) = flag == 1 ? 1 : 0;
  // Brings the factors in line with the window and viewport now in force.
  if (flag == 1) hidden_refresh();
}

void hidden_refresh() {
  HlhsState& s = hlhs().state;
  const WindowState& w = window_state();
  const ViewportState& v = viewport_state();
  for (std::size_t a = 0; a < 3; ++a) {
    // The window centre maps to 1000 times the viewport centre. With window centre 10 and extent
    // 20, viewport centre 3 and extent 2, the scale is 100 and the offset 2000, so 20 maps to
    // 4000. Entries already stored are not rescaled.
    const float scale = 1000.0F * v.extent[a] / w.axis[a].extent;
    s.forward[2 * a] = scale;
    s.forward[2 * a + 1] = 1000.0F * v.centre[a] - w.axis[a].centre * scale;
  }
}

void hidden_line_point(const std::array<float, 3>& point, int code) {
  HlhsState& s = hlhs().state;
  if (code != 0 && !store_segment(s, s.previous, point)) return;
  s.previous = point;
}

void hidden_polygon(std::span<const std::array<float, 3>> vertices, int fill_type) {
  HlhsState& s = hlhs().state;
  const int n = static_cast<int>(vertices.size());
  // Cleared before any rejection, so that a hatch call after a refused polygon cannot alter an
  // earlier one.
  hlhs().newest = 0;
  if (s.polygon_count >= kHlhsPolygonLimit) return report_overflow(kHlhsTooManyPolygons, s.polygon_count);
  // Reserves room for all n points and the closing one, before repeats are dropped.
  if (s.next_vertex + n + 1 > kHlhsVertexLimit) return report_overflow(kHlhsTooManyVertices, s.next_vertex);
  if (n > kHlhsPolygonVertices) return report_overflow(kHlhsPolygonTooLarge, n);

  // The vertices in resolution space, repeated points dropped, the outline closed.
  const int first = s.next_vertex;
  int last = first - 1;
  for (int i = 0; i < n; ++i) {
    const std::array<float, 3> r = resolved(s, vertices[static_cast<std::size_t>(i)]);
    if (last >= first) {
      const HlhsVertex& kept = s.vertices[static_cast<std::size_t>(last)];
      // Only x and y are compared; a point that differs in z alone is dropped as well.
      if (kept.x == r[0] && kept.y == r[1]) continue;
    }
    s.vertices[static_cast<std::size_t>(++last)] = HlhsVertex{r[0], r[1], r[2], 0, 0, 0};
  }
  if (last < first) return;
  const HlhsVertex start = s.vertices[static_cast<std::size_t>(first)];
  if (last == first || s.vertices[static_cast<std::size_t>(last)].x != start.x ||
      s.vertices[static_cast<std::size_t>(last)].y != start.y)
    s.vertices[static_cast<std::size_t>(++last)] = start;
  // The closing entry is not counted: a triangle in entries 10 to 13 gives 3.
  const int distinct = last - first;
  if (distinct < 3) return;

  // The plane by Newell's method over the closed outline.
  double a = 0, b = 0, c = 0;
  for (int i = first; i < last; ++i) {
    const HlhsVertex& p = s.vertices[static_cast<std::size_t>(i)];
    const HlhsVertex& q = s.vertices[static_cast<std::size_t>(i + 1)];
    a += (static_cast<double>(p.y) - q.y) * (static_cast<double>(p.z) + q.z);
    b += (static_cast<double>(p.z) - q.z) * (static_cast<double>(p.x) + q.x);
    c += (static_cast<double>(p.x) - q.x) * (static_cast<double>(p.y) + q.y);
  }
  float pa = static_cast<float>(0.001 * a), pb = static_cast<float>(0.001 * b), pc = static_cast<float>(0.001 * c);
  float pd = -(pa * start.x + pb * start.y + pc * start.z);
  // Before scaling, c is twice the outline's area in x and y, so areas below 0.5 square units are
  // dropped here.
  if (std::fabs(pc) < kEdgeOn) return;
  // The plane terms cancel down to pc times the depth, so this tests the sign of pc: negative
  // means a clockwise outline.
  if (pa * start.x + pb * start.y + pc * (start.z + kBackFaceDepth) + pd < 0) {
    if (s.remove_back_faces) return;
    // First and closing entries stay in place, 10 11 12 13 becoming 10 12 11 13. With the plane
    // negated too, stored polygons run counter-clockwise with positive c.
    std::reverse(s.vertices.begin() + first + 1, s.vertices.begin() + last);
    pa = -pa, pb = -pb, pc = -pc, pd = -pd;
  }

  // Nothing is committed until here; the vertices of a polygon rejected above are simply
  // overwritten by the next.
  const int p = ++s.polygon_count;
  s.next_vertex = last + 1;
  HlhsPolygon& g = s.polygons[static_cast<std::size_t>(p)];
  g = HlhsPolygon{};
  g.first = first;
  g.entries = distinct + 1;
  g.a = pa, g.b = pb, g.c = pc, g.d = pd;
  // Must precede the extents, since it can move vertices.
  hidden_edges(p);
  detail::hlhs_extents(p);
  hlhs().newest = p;
  set_words(s, p, fill_type);
  s.new_polygons = true;
}

void hidden_hatch(float angle, float spacing) {
  if (hlhs().newest > 0) apply_hatch(hlhs().state, hlhs().newest, angle, spacing);
}

void hidden_edges(int polygon, int vertex) {
  HlhsState& s = hlhs().state;
  const HlhsPolygon& g = s.polygons[static_cast<std::size_t>(polygon)];
  const int closing = g.first + g.entries - 1;
  const int from = vertex > 0 ? vertex : g.first;
  const int to = vertex > 0 ? vertex + 1 : closing;
  for (int i = from; i < to; ++i) {
    HlhsVertex& v = s.vertices[static_cast<std::size_t>(i)];
    HlhsVertex& w = s.vertices[static_cast<std::size_t>(i + 1)];
    // The closing entry has to stay equal to the first, so it is never moved.
    const bool movable = i + 1 != closing;
    // The sign of an existing code is a separate mark and survives the recomputation; a fresh code
    // of 0 counts as positive.
    const int sign = v.code < 0 ? -1 : 1;
    const double dx = static_cast<double>(w.x) - v.x, dy = static_cast<double>(w.y) - v.y;
    // An edge of zero length keeps code 5 with slope 0.
    int code = 5;
    v.slope = 0;
    v.intercept = 0;
    if (dx != 0 && dy != 0) {
      double ex = 0, ey = 0;
      if (std::fabs(dx) > std::fabs(dy)) {
        ex = dx > 0 ? kDirectionScale : -kDirectionScale;
        // The smaller component is rounded against 50000, so nearly level edges become exactly
        // level: dx 1000 and dy 0.004 give 0.2, rounded to 0. The end vertex is then moved to
        // match, and the next edge of the loop starts from the moved point.
        ey = static_cast<double>(std::lround(dy * ex / dx));
      } else {
        ey = dy > 0 ? kDirectionScale : -kDirectionScale;
        ex = static_cast<double>(std::lround(dx * ey / dy));
      }
      if (ey == 0) {
        if (movable) w.y = v.y;
        code = ex > 0 ? 1 : 5;
      } else if (ex == 0) {
        if (movable) w.x = v.x;
        code = dy > 0 ? 3 : 7;
      } else {
        v.slope = static_cast<float>(ey / ex);
        v.intercept = v.y - v.x * v.slope;
        code = ex > 0 ? (ey > 0 ? 2 : 8) : (ey > 0 ? 4 : 6);
      }
    } else if (dx != 0) {
      code = dx > 0 ? 1 : 5;
    } else if (dy != 0) {
      code = dy > 0 ? 3 : 7;
    }
    v.code = sign * code;
  }
}

void detail::hlhs_extents(int entry) {
  HlhsState& s = hlhs().state;
  HlhsPolygon& g = s.polygons[static_cast<std::size_t>(entry)];
  const HlhsVertex& v0 = s.vertices[static_cast<std::size_t>(g.first)];
  g.xmin = g.xmax = v0.x;
  g.ymin = g.ymax = v0.y;
  g.zmin = g.zmax = v0.z;
  // The last entry repeats the first, so it is skipped.
  for (int i = g.first + 1; i < g.first + g.entries - 1; ++i) {
    const HlhsVertex& v = s.vertices[static_cast<std::size_t>(i)];
    g.xmin = std::min(g.xmin, v.x), g.xmax = std::max(g.xmax, v.x);
    g.ymin = std::min(g.ymin, v.y), g.ymax = std::max(g.ymax, v.y);
    g.zmin = std::min(g.zmin, v.z), g.zmax = std::max(g.zmax, v.z);
  }
}

void start_hidden() {
  HlhsState& s = hlhs().state;
  // HIDCTL reports an error from here until NITHID runs again; the tables keep their memory.
  s.initiated = false;
  hlhs().newest = 0;
}

void reset_hidden() {
  // Replaces the whole record, tables included, whereas start_hidden clears just two fields.
  hlhs() = detail::HlhsRecord{};
}

}  // namespace korval
