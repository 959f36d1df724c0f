// The hidden-line cutting of the hidden-line module: the line pieces of each
// of the 8 x 8 cells are tested against the polygons that reach into the
// cell, and cut where a polygon in front covers them.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "graphics/core/hidden.h"
#include "graphics/core/hidden_work.h"

namespace korval {

namespace {

using detail::hlhs;
using detail::HlhsRecord;
using detail::kHlhsDepthTolerance;
using detail::kHlhsEdgeTolerance;

// The candidate boxes are kept side by side: xmin, xmax, ymin, ymax, zmax.
constexpr std::size_t kBoxWords = 5;

// The number of halfway points a piece without crossings is located at.
constexpr int kHalfwayPoints = 5;

inline HlhsPolygon& entry_of(int e) {
  return hlhs().state.polygons[static_cast<std::size_t>(e)];
}
inline HlhsVertex& vertex_of(int i) {
  return hlhs().state.vertices[static_cast<std::size_t>(i)];
}

using End = std::array<float, 3>;

// The column or row of a coordinate with a margin, 1-8.
int cell_of(float v, float margin) {
  const float cell = std::trunc((v + margin) / kHlhsCellSize) + 1.0F;
  return static_cast<int>(std::clamp(cell, 1.0F, static_cast<float>(kHlhsCells)));
}

// The cell candidates: the polygons not wholly hidden that reach into column i and row j, found
// through the shortest of the four lists, with their boxes.
void cell_candidates(int i, int j) {
  HlhsRecord& r = hlhs();
  const HlhsState& s = r.state;
  const int n = r.collected;
  r.cell_candidates.clear();
  r.cell_boxes.clear();
  const auto consider = [&](int q) {
    const auto uq = static_cast<std::size_t>(q);
    if (s.marks[uq] == -1) return;
    if (r.column_first[uq] > i || r.column_last[uq] < i || r.row_first[uq] > j || r.row_last[uq] < j) return;
    const HlhsPolygon& g = s.polygons[uq];
    r.cell_candidates.push_back(q);
    r.cell_boxes.insert(r.cell_boxes.end(), {g.xmin, g.xmax, g.ymin, g.ymax, g.zmax});
  };
  const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
  const int lengths[4] = {r.column_started[ui], n - r.column_ended[ui], r.row_started[uj], n - r.row_ended[uj]};
  const int shortest = static_cast<int>(std::min_element(lengths, lengths + 4) - lengths);
  switch (shortest) {
    case 0:
      for (int k = 1; k <= lengths[0]; ++k) consider(r.by_xmin[static_cast<std::size_t>(k)]);
      break;
    case 1:
      for (int k = r.column_ended[ui] + 1; k <= n; ++k) consider(r.sweep_x.by_max[static_cast<std::size_t>(k)]);
      break;
    case 2:
      for (int k = 1; k <= lengths[2]; ++k) consider(r.by_ymin[static_cast<std::size_t>(k)]);
      break;
    default:
      for (int k = r.row_ended[uj] + 1; k <= n; ++k) consider(r.sweep_y.by_max[static_cast<std::size_t>(k)]);
      break;
  }
}

// Makes the working piece (the first working entry, two vertex entries) run from a to b.
void set_piece(const End& a, const End& b) {
  const int e = detail::working_entry(0);
  HlhsPolygon& g = entry_of(e);
  g.first = detail::slot_first(0);
  g.entries = 2;
  vertex_of(g.first) = HlhsVertex{a[0], a[1], a[2], 0, 0, 0};
  vertex_of(g.first + 1) = HlhsVertex{b[0], b[1], b[2], 0, 0, 0};
  hidden_edges(e);
  g.xmin = std::min(a[0], b[0]), g.xmax = std::max(a[0], b[0]);
  g.ymin = std::min(a[1], b[1]), g.ymax = std::max(a[1], b[1]);
  g.zmin = std::min(a[2], b[2]), g.zmax = std::max(a[2], b[2]);
}

End piece_end(int k) {
  const HlhsVertex& v = vertex_of(detail::slot_first(0) + k);
  return {v.x, v.y, v.z};
}

End between(const End& a, const End& b, double t) {
  return {static_cast<float>(a[0] + t * (b[0] - a[0])), static_cast<float>(a[1] + t * (b[1] - a[1])),
          static_cast<float>(a[2] + t * (b[2] - a[2]))};
}

// What a candidate's test of a line piece ends in.
enum class LineOutcome { Pass, Hidden, Cut, Overflow };

// Puts a part of the piece on the stack to go on after candidate `position`.
bool push_part(const End& a, const End& b, int position) {
  HlhsRecord& r = hlhs();
  if (r.line_stack.size() >= static_cast<std::size_t>(kHlhsStackPieces)) return false;
  r.line_stack.push_back({a[0], a[1], a[2], b[0], b[1], b[2], static_cast<float>(position)});
  return true;
}

// True when the segment from a to b runs along an edge of the list (both ends within 0.05).
bool along(const End& a, const End& b, const std::vector<int>& edges) {
  for (int i : edges)
    if (detail::hlhs_distance(a[0], a[1], i) <= kHlhsEdgeTolerance &&
        detail::hlhs_distance(b[0], b[1], i) <= kHlhsEdgeTolerance)
      return true;
  return false;
}

// The outline test of the working piece (behind the occluder's plane) against occluder q.
LineOutcome outline(int line, int q, int position) {
  HlhsRecord& r = hlhs();
  const End a = piece_end(0), b = piece_end(1);
  const int work = detail::working_entry(0);
  const bool point = a[0] == b[0] && a[1] == b[1];
  if (!point && !detail::hlhs_crossings(work, q)) {
    detail::hlhs_cut_error(kHlhsTooComplex, line);
    return LineOutcome::Pass;
  }
  if (point || r.crossings.empty()) {
    // Located at its start, then (while on the outline) its end and halfway points towards the start.
    End at = a, previous = b;
    for (int k = -1; k <= kHalfwayPoints; ++k) {
      if (k == 0) at = b;
      if (k > 0) {
        previous = at;
        at = between(previous, a, 0.5);
      }
      const int where = hidden_locate(at[0], at[1], q);
      if (where > 0) return LineOutcome::Hidden;
      if (where < 0) return LineOutcome::Pass;
      if (point) break;
    }
    return LineOutcome::Hidden;
  }
  // The crossings divide the piece into intervals outside and inside the occluder (or along its
  // outline, behind it); the inside ones are dropped.
  std::vector<double>& cuts = r.line_cuts;
  cuts.assign(1, 0.0);
  for (const detail::HlhsCrossing& c : r.crossings) cuts.push_back(c.piece_t);
  cuts.push_back(1.0);
  std::sort(cuts.begin(), cuts.end());
  std::vector<std::array<double, 2>>& kept = r.line_intervals;
  kept.clear();
  bool dropped = false, open = false;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    if (cuts[k + 1] <= cuts[k]) continue;
    const End p = between(a, b, cuts[k]), e = between(a, b, cuts[k + 1]);
    const bool outside = !along(p, e, r.occluder_edges) &&
                         detail::hlhs_parity(0.5 * (p[0] + e[0]), 0.5 * (p[1] + e[1]), q) < 0;
    if (!outside) {
      dropped = true;
      open = false;
    } else if (open) {
      kept.back()[1] = cuts[k + 1];
    } else {
      kept.push_back({cuts[k], cuts[k + 1]});
      open = true;
    }
  }
  if (!dropped) return LineOutcome::Pass;
  if (kept.empty()) return LineOutcome::Hidden;
  if (r.line_stack.size() + kept.size() - 1 > static_cast<std::size_t>(kHlhsStackPieces)) return LineOutcome::Overflow;
  for (std::size_t k = 1; k < kept.size(); ++k) push_part(between(a, b, kept[k][0]), between(a, b, kept[k][1]), position);
  set_piece(between(a, b, kept[0][0]), between(a, b, kept[0][1]));
  return LineOutcome::Cut;
}

// Tests candidate q against the working piece.
LineOutcome test_line(int line, int q, int position) {
  HlhsRecord& r = hlhs();
  const int work = detail::working_entry(0);
  const HlhsPolygon& w = entry_of(work);
  const HlhsPolygon& g = entry_of(q);
  if (w.zmin >= g.zmax) return LineOutcome::Pass;
  const int relation = detail::hlhs_relation(w, g, true);
  if (relation == 0) return LineOutcome::Pass;
  detail::hlhs_edge_lists(work, q, relation);
  if (relation == 3 && (r.piece_edges.empty() || r.occluder_edges.empty())) return LineOutcome::Pass;
  // Unless the piece lies wholly behind the polygon (beyond the tolerance), the plane decides.
  if (w.zmax > g.zmin - kHlhsDepthTolerance) {
    const End a = piece_end(0), b = piece_end(1);
    const double g1 = static_cast<double>(g.a) * a[0] + static_cast<double>(g.b) * a[1] +
                      static_cast<double>(g.c) * a[2] + g.d;
    const double g2 = static_cast<double>(g.a) * b[0] + static_cast<double>(g.b) * b[1] +
                      static_cast<double>(g.c) * b[2] + g.d;
    // An end within 0.05 of the plane lies in it: a polygon's own edges are never hidden by it.
    const double limit = -kHlhsDepthTolerance * g.c;
    const bool behind1 = g1 < limit, behind2 = g2 < limit;
    if (!behind1 && !behind2) return LineOutcome::Pass;
    if (behind1 != behind2 && (behind1 ? g2 : g1) > 0) {
      const End c = between(a, b, g1 / (g1 - g2));
      if (!(behind1 ? push_part(c, b, position) : push_part(a, c, position))) return LineOutcome::Overflow;
      if (behind1)
        set_piece(a, c);
      else
        set_piece(c, b);
      detail::hlhs_edge_lists(work, q, detail::hlhs_relation(entry_of(work), g, true));
    }
  }
  return outline(line, q, position);
}

// Resolves one line piece against the cell candidates that may hide it.
void resolve_piece(int line) {
  HlhsRecord& r = hlhs();
  const HlhsLine& l = r.state.lines[static_cast<std::size_t>(line)];
  const float xmin = std::min(l.x1, l.x2), xmax = std::max(l.x1, l.x2);
  const float ymin = std::min(l.y1, l.y2), ymax = std::max(l.y1, l.y2);
  const float zmin = std::min(l.z1, l.z2);
  r.line_candidates.clear();
  const float* box = r.cell_boxes.data();
  const std::size_t count = r.cell_candidates.size();
  for (std::size_t k = 0; k < count; ++k, box += kBoxWords)
    if (box[4] >= zmin && box[0] <= xmax && box[1] >= xmin && box[2] <= ymax && box[3] >= ymin)
      r.line_candidates.push_back(r.cell_candidates[k]);
  const End a = {l.x1, l.y1, l.z1}, b = {l.x2, l.y2, l.z2};
  if (r.line_candidates.empty()) {
    detail::hlhs_draw_line(line, a, b);
    return;
  }
  set_piece(a, b);
  r.line_stack.clear();
  int position = 0;
  while (true) {
    LineOutcome o = LineOutcome::Pass;
    for (; position < static_cast<int>(r.line_candidates.size()); ++position) {
      o = test_line(line, r.line_candidates[static_cast<std::size_t>(position)], position);
      if (o == LineOutcome::Hidden || o == LineOutcome::Overflow) break;
    }
    if (o == LineOutcome::Overflow) detail::hlhs_cut_error(kHlhsSplitError, line);
    if (o != LineOutcome::Hidden) detail::hlhs_draw_line(line, piece_end(0), piece_end(1));
    if (r.line_stack.empty()) break;
    const std::array<float, 7> part = r.line_stack.back();
    r.line_stack.pop_back();
    set_piece({part[0], part[1], part[2]}, {part[3], part[4], part[5]});
    position = static_cast<int>(part[6]) + 1;
  }
}

}  // namespace

void detail::hlhs_prepare_lines() {
  HlhsRecord& r = hlhs();
  const HlhsState& s = r.state;
  const int n = r.collected;
  const auto size = static_cast<std::size_t>(n) + 1;
  r.column_first.assign(size, 0);
  r.column_last.assign(size, 0);
  r.row_first.assign(size, 0);
  r.row_last.assign(size, 0);
  r.by_xmin.assign(size, 0);
  r.by_ymin.assign(size, 0);
  r.column_started.fill(0);
  r.column_ended.fill(0);
  r.row_started.fill(0);
  r.row_ended.fill(0);
  constexpr float kMargin = 0.001F;
  for (int p = 1; p <= n; ++p) {
    const auto up = static_cast<std::size_t>(p);
    const HlhsPolygon& g = s.polygons[up];
    r.column_first[up] = cell_of(g.xmin, kMargin);
    r.column_last[up] = std::max(cell_of(g.xmax, -kMargin), r.column_first[up]);
    r.row_first[up] = cell_of(g.ymin, kMargin);
    r.row_last[up] = std::max(cell_of(g.ymax, -kMargin), r.row_first[up]);
    r.by_xmin[static_cast<std::size_t>(r.sweep_x.min_position[up])] = p;
    r.by_ymin[static_cast<std::size_t>(r.sweep_y.min_position[up])] = p;
    ++r.column_started[static_cast<std::size_t>(r.column_first[up])];
    ++r.column_ended[static_cast<std::size_t>(r.column_last[up])];
    ++r.row_started[static_cast<std::size_t>(r.row_first[up])];
    ++r.row_ended[static_cast<std::size_t>(r.row_last[up])];
  }
  // Summed up: started in the column or before it, ended before it.
  int started_x = 0, ended_x = 0, started_y = 0, ended_y = 0;
  for (std::size_t c = 1; c <= static_cast<std::size_t>(kHlhsCells); ++c) {
    started_x += r.column_started[c];
    r.column_started[c] = started_x;
    const int ends_x = r.column_ended[c];
    r.column_ended[c] = ended_x;
    ended_x += ends_x;
    started_y += r.row_started[c];
    r.row_started[c] = started_y;
    const int ends_y = r.row_ended[c];
    r.row_ended[c] = ended_y;
    ended_y += ends_y;
  }
}

void detail::hlhs_resolve_lines() {
  HlhsRecord& r = hlhs();
  const HlhsState& s = r.state;
  for (int i = 1; i <= kHlhsCells; ++i) {
    for (int j = 1; j <= kHlhsCells; ++j) {
      const int first = s.cell_first[static_cast<std::size_t>(hlhs_cell(i, j))];
      if (first == 0) continue;
      cell_candidates(i, j);
      for (int line = first; line != 0; line = s.lines[static_cast<std::size_t>(line)].next) resolve_piece(line);
    }
  }
}

}  // namespace korval
