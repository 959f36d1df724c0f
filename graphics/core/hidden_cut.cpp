// The hidden-surface cutting of the hidden-line module: each polygon is cut
// against the polygons that may lie in front of it, largest overlap first;
// the parts nothing covers are drawn. The point location, the interior point,
// the turn and the crossings of two outlines serve the line cutting too.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>

#include "graphics/core/hidden.h"
#include "graphics/core/hidden_work.h"

namespace korval {

namespace {

using detail::hlhs;
using detail::HlhsCrossing;
using detail::HlhsNewVertex;
using detail::HlhsOutlinePoint;
using detail::HlhsRecord;
using detail::kHlhsDepthTolerance;
using detail::kHlhsEdgeTolerance;
using detail::kHlhsMatchTolerance;
using detail::kHlhsShortEdge;
using detail::kHlhsCrossingLimit;

constexpr float kEdgeListMargin = 0.1F;

inline HlhsPolygon& entry_of(int e) {
  return hlhs().state.polygons[static_cast<std::size_t>(e)];
}
inline HlhsVertex& vertex_of(int i) {
  return hlhs().state.vertices[static_cast<std::size_t>(i)];
}
inline int closing_of(const HlhsPolygon& g) {
  return g.first + g.entries - 1;
}

// The length of (dx, dy).
inline double length_of(double dx, double dy) {
  return std::sqrt(dx * dx + dy * dy);
}

// The step of a direction code (1-8) in x and y.
constexpr int kStepX[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kStepY[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};

// The turn table by (|d2| - |d1| + 8) mod 8.
constexpr int kTurn[8] = {0, 1, 1, 1, 0, -1, -1, -1};

inline bool horizontal(int code) {
  code = std::abs(code);
  return code == 1 || code == 5;
}
inline bool vertical(int code) {
  code = std::abs(code);
  return code == 3 || code == 7;
}

// The edge from vertex entry i is steeper than 45 degrees.
inline bool steep(int i) {
  const HlhsVertex& v = vertex_of(i);
  if (vertical(v.code)) return true;
  if (horizontal(v.code)) return false;
  return std::fabs(v.slope) > 1.0F;
}

// Where a polygon's vertices lie against a plane.
enum class Side { Front, Behind, In, Both };

Side side_of(int e, const HlhsPolygon& plane) {
  const HlhsPolygon& g = entry_of(e);
  bool above = false, below = false;
  for (int i = g.first; i < closing_of(g); ++i) {
    const HlhsVertex& v = vertex_of(i);
    const float h = (plane.a * v.x + plane.b * v.y + plane.c * v.z + plane.d) / plane.c;
    if (h > kHlhsDepthTolerance) above = true;
    if (h < -kHlhsDepthTolerance) below = true;
  }
  if (above && below) return Side::Both;
  if (above) return Side::Front;
  if (below) return Side::Behind;
  return Side::In;
}

// The edges of entry e that meet the box (all of them unless clip), as vertex entries.
void edge_list(int e, bool clip, const std::array<float, 4>& box, std::vector<int>& out) {
  out.clear();
  const HlhsPolygon& g = entry_of(e);
  for (int i = g.first; i < closing_of(g); ++i) {
    if (clip) {
      const HlhsVertex& v = vertex_of(i);
      const HlhsVertex& w = vertex_of(i + 1);
      if (std::max(v.x, w.x) < box[0] || std::min(v.x, w.x) > box[1] || std::max(v.y, w.y) < box[2] ||
          std::min(v.y, w.y) > box[3])
        continue;
    }
    out.push_back(i);
  }
}

// The edge lists of the piece and the occluder by their box relation.
void edge_lists(int piece, int occluder, int relation) {
  HlhsRecord& r = hlhs();
  const HlhsPolygon& w = entry_of(piece);
  const HlhsPolygon& q = entry_of(occluder);
  const std::array<float, 4> box = {std::max(w.xmin, q.xmin) - kEdgeListMargin,
                                    std::min(w.xmax, q.xmax) + kEdgeListMargin,
                                    std::max(w.ymin, q.ymin) - kEdgeListMargin,
                                    std::min(w.ymax, q.ymax) + kEdgeListMargin};
  edge_list(piece, relation == 2 || relation == 3, box, r.piece_edges);
  edge_list(occluder, relation == 1 || relation == 3, box, r.occluder_edges);
}

// The crossing of piece edge i with occluder edge j; false when there is none.
bool cross(int i, int j, HlhsCrossing& out) {
  const HlhsVertex& p1 = vertex_of(i);
  const HlhsVertex& p2 = vertex_of(i + 1);
  const HlhsVertex& q1 = vertex_of(j);
  const HlhsVertex& q2 = vertex_of(j + 1);
  const bool h1 = horizontal(p1.code), v1 = vertical(p1.code);
  const bool h2 = horizontal(q1.code), v2 = vertical(q1.code);
  if ((h1 && h2) || (v1 && v2)) return false;
  // The sloped edges as lines through their start with their slope.
  const double m1 = p1.slope, b1 = p1.y - m1 * p1.x;
  const double m2 = q1.slope, b2 = q1.y - m2 * q1.x;
  double x = 0, y = 0;
  if (h1 && v2) {
    x = q1.x, y = p1.y;
  } else if (v1 && h2) {
    x = p1.x, y = q1.y;
  } else if (h1 || v1) {
    if (h1)
      y = p1.y, x = (y - b2) / m2;
    else
      x = p1.x, y = m2 * x + b2;
  } else if (h2 || v2) {
    if (h2)
      y = q1.y, x = (y - b1) / m1;
    else
      x = q1.x, y = m1 * x + b1;
  } else {
    const int f1 = std::abs(p1.code) % 4, f2 = std::abs(q1.code) % 4;  // 2 for codes 2 and 6, 0 for 4 and 8
    if (f1 == f2 && p1.slope == q1.slope) return false;
    if (m1 == m2) return false;
    x = (b2 - b1) / (m1 - m2);
    y = std::fabs(m1) < std::fabs(m2) ? m1 * x + b1 : m2 * x + b2;
  }
  // Within both edges' ranges widened by 0.05, in y for a steep edge and in x otherwise.
  const auto within = [x, y](const HlhsVertex& a, const HlhsVertex& b, bool in_y) {
    const double lo = in_y ? std::min(a.y, b.y) : std::min(a.x, b.x);
    const double hi = in_y ? std::max(a.y, b.y) : std::max(a.x, b.x);
    const double c = in_y ? y : x;
    return c >= lo - kHlhsEdgeTolerance && c <= hi + kHlhsEdgeTolerance;
  };
  const bool s1 = steep(i), s2 = steep(j);
  if (!within(p1, p2, s1) || !within(q1, q2, s2)) return false;
  // The parameter along each edge, an end within 0.01 taken to be at that end.
  const auto parameter = [x, y](const HlhsVertex& a, const HlhsVertex& b, bool in_y, int start, int& at) {
    at = 0;
    if (std::fabs(x - a.x) <= kHlhsMatchTolerance && std::fabs(y - a.y) <= kHlhsMatchTolerance) {
      at = start;
      return 0.0;
    }
    if (std::fabs(x - b.x) <= kHlhsMatchTolerance && std::fabs(y - b.y) <= kHlhsMatchTolerance) {
      at = start + 1;
      return 1.0;
    }
    const double from = in_y ? a.y : a.x, to = in_y ? b.y : b.x, c = in_y ? y : x;
    const double t = (c - from) / (to - from);
    if (t <= 0) {
      if (std::fabs(c - from) > kHlhsMatchTolerance) return -1.0;
      at = start;
      return 0.0;
    }
    if (t >= 1) {
      if (std::fabs(c - to) > kHlhsMatchTolerance) return -1.0;
      at = start + 1;
      return 1.0;
    }
    return t;
  };
  int pv = 0, qv = 0;
  const double tp = parameter(p1, p2, s1, i, pv);
  if (tp < 0) return false;
  const double tq = parameter(q1, q2, s2, j, qv);
  if (tq < 0) return false;
  out = HlhsCrossing{i, j, tp, tq, x, y, pv, qv};
  if (pv != 0) out.x = vertex_of(pv).x, out.y = vertex_of(pv).y;
  else if (qv != 0) out.x = vertex_of(qv).x, out.y = vertex_of(qv).y;
  return true;
}

// A vertex entry as its polygon's distinct vertex (the closing entry is the first; a line piece's
// two entries are its two ends).
inline int distinct_vertex(int v, const HlhsPolygon& g) {
  return v == closing_of(g) && g.entries > 2 ? g.first : v;
}

}  // namespace

// ---- Operations shared with the line cutting ----

int detail::hlhs_relation(const HlhsPolygon& w, const HlhsPolygon& q, bool line) {
  if (line) {
    if (q.xmin > w.xmax || q.xmax < w.xmin || q.ymin > w.ymax || q.ymax < w.ymin) return 0;
  } else if (q.xmin >= w.xmax || q.xmax <= w.xmin || q.ymin >= w.ymax || q.ymax <= w.ymin) {
    return 0;
  }
  const float t = kHlhsDepthTolerance;
  const bool q_beyond = q.xmin < w.xmin - t || q.xmax > w.xmax + t || q.ymin < w.ymin - t || q.ymax > w.ymax + t;
  const bool w_beyond = w.xmin < q.xmin - t || w.xmax > q.xmax + t || w.ymin < q.ymin - t || w.ymax > q.ymax + t;
  if (q_beyond) return w_beyond ? 3 : 1;
  return w_beyond ? 2 : -1;
}

void detail::hlhs_edge_lists(int piece, int occluder, int relation) {
  edge_lists(piece, occluder, relation);
}

namespace {

// Records a crossing unless the same one is recorded (a crossing at a vertex where two edges meet
// is recorded once); false at a 41st.
bool record(const HlhsCrossing& c) {
  HlhsRecord& r = hlhs();
  for (const HlhsCrossing& k : r.crossings) {
    const bool same_piece =
        c.piece_vertex != 0 ? k.piece_vertex == c.piece_vertex : k.piece_vertex == 0 && k.piece_edge == c.piece_edge;
    const bool same_occluder = c.occluder_vertex != 0 ? k.occluder_vertex == c.occluder_vertex
                                                      : k.occluder_vertex == 0 && k.occluder_edge == c.occluder_edge;
    if (same_piece && same_occluder) return true;
  }
  if (static_cast<int>(r.crossings.size()) == kHlhsCrossingLimit) return false;
  r.crossings.push_back(c);
  return true;
}

// The parameter of (x, y) along the edge from vertex entry i (in y for a steep edge, else in x),
// within 0 to 1, and the end vertex within 0.01 of it (0 none).
double place_on(int i, double x, double y, int& at) {
  const HlhsVertex& a = vertex_of(i);
  const HlhsVertex& b = vertex_of(i + 1);
  at = 0;
  if (std::fabs(x - a.x) <= kHlhsMatchTolerance && std::fabs(y - a.y) <= kHlhsMatchTolerance) {
    at = i;
    return 0;
  }
  if (std::fabs(x - b.x) <= kHlhsMatchTolerance && std::fabs(y - b.y) <= kHlhsMatchTolerance) {
    at = i + 1;
    return 1;
  }
  const bool in_y = steep(i);
  const double from = in_y ? a.y : a.x, to = in_y ? b.y : b.x;
  return std::clamp(((in_y ? y : x) - from) / (to - from), 0.0, 1.0);
}

// The vertices of one outline within 0.05 of an edge of the other's list meet it there: recorded
// as crossings, so that where the outlines run along each other they are divided at the same
// places.
bool touches(int from, int to, const std::vector<int>& edges, bool piece_side) {
  const HlhsPolygon& g = entry_of(from);
  const HlhsPolygon& other = entry_of(to);
  for (int v = g.first; v < closing_of(g); ++v) {
    const HlhsVertex& p = vertex_of(v);
    for (int e : edges) {
      if (detail::hlhs_distance(p.x, p.y, e) > kHlhsEdgeTolerance) continue;
      int at = 0;
      const double t = place_on(e, p.x, p.y, at);
      if (at != 0) at = distinct_vertex(at, other);
      HlhsCrossing c;
      c.x = p.x, c.y = p.y;
      if (piece_side) {
        c.piece_edge = v, c.piece_t = 0, c.piece_vertex = v;
        c.occluder_edge = e, c.occluder_t = t, c.occluder_vertex = at;
      } else {
        c.occluder_edge = v, c.occluder_t = 0, c.occluder_vertex = v;
        c.piece_edge = e, c.piece_t = t, c.piece_vertex = at;
      }
      if (!record(c)) return false;
    }
  }
  return true;
}

}  // namespace

bool detail::hlhs_crossings(int piece, int occluder) {
  HlhsRecord& r = hlhs();
  const HlhsPolygon& w = entry_of(piece);
  const HlhsPolygon& q = entry_of(occluder);
  r.crossings.clear();
  for (int i : r.piece_edges) {
    for (int j : r.occluder_edges) {
      HlhsCrossing c;
      if (!cross(i, j, c)) continue;
      if (c.piece_vertex != 0) c.piece_vertex = distinct_vertex(c.piece_vertex, w);
      if (c.occluder_vertex != 0) c.occluder_vertex = distinct_vertex(c.occluder_vertex, q);
      if (!record(c)) return false;
    }
  }
  if (w.entries <= 2) return true;
  return touches(piece, occluder, r.occluder_edges, true) && touches(occluder, piece, r.piece_edges, false);
}

int detail::hlhs_parity(double x, double y, int e) {
  const HlhsPolygon& g = entry_of(e);
  bool inside = false;
  for (int i = g.first; i < closing_of(g); ++i) {
    const HlhsVertex& a = vertex_of(i);
    const HlhsVertex& b = vertex_of(i + 1);
    if ((a.x <= x) == (b.x <= x)) continue;
    const double at = a.y + (x - a.x) * (static_cast<double>(b.y) - a.y) / (static_cast<double>(b.x) - a.x);
    if (at < y) inside = !inside;
  }
  return inside ? 1 : -1;
}

double detail::hlhs_distance(double x, double y, int i) {
  const HlhsVertex& a = vertex_of(i);
  const HlhsVertex& b = vertex_of(i + 1);
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double length = dx * dx + dy * dy;
  double t = length > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / length : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::sqrt((x - (a.x + t * dx)) * (x - (a.x + t * dx)) + (y - (a.y + t * dy)) * (y - (a.y + t * dy)));
}

int hidden_locate(float x, float y, int polygon) {
  const HlhsPolygon& g = entry_of(polygon);
  const float t = kHlhsEdgeTolerance;
  if (x < g.xmin - t || x > g.xmax + t || y < g.ymin - t || y > g.ymax + t) return -1;
  for (int i = g.first; i < closing_of(g); ++i) {
    const HlhsVertex& a = vertex_of(i);
    const HlhsVertex& b = vertex_of(i + 1);
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    if (std::fabs(dx) >= std::fabs(dy)) {
      if (x < std::min(a.x, b.x) - t || x > std::max(a.x, b.x) + t) continue;
      const double at = dx == 0 ? a.y : a.y + (x - a.x) * dy / dx;
      if (std::fabs(y - at) <= t) return 0;
    } else {
      if (y < std::min(a.y, b.y) - t || y > std::max(a.y, b.y) + t) continue;
      const double at = a.x + (y - a.y) * dx / dy;
      if (std::fabs(x - at) <= t) return 0;
    }
  }
  return detail::hlhs_parity(x, y, polygon);
}

bool hidden_interior_point(int polygon, float& x, float& y) {
  const HlhsPolygon& g = entry_of(polygon);
  for (int i = g.first; i < closing_of(g); ++i) {
    const HlhsVertex& a = vertex_of(i);
    const HlhsVertex& b = vertex_of(i + 1);
    const int left = (std::abs(a.code) + 1) % 8 + 1;
    const float mx = 0.5F * (a.x + b.x), my = 0.5F * (a.y + b.y);
    for (float step = 4.0F; step >= 0.03125F; step *= 0.5F) {
      const float px = mx + step * static_cast<float>(kStepX[left]);
      const float py = my + step * static_cast<float>(kStepY[left]);
      if (hidden_locate(px, py, polygon) == 1) {
        x = px, y = py;
        return true;
      }
    }
  }
  return false;
}

int hidden_turn(int code1, float slope1, int code2, float slope2) {
  const int d1 = std::abs(code1), d2 = std::abs(code2);
  const bool diagonal = d1 % 2 == 0 && d2 % 2 == 0;
  if (diagonal && (d1 == d2 || (d1 + 4 - 1) % 8 + 1 == d2)) {
    if (slope1 == slope2) return 0;
    const int sign = d1 == d2 ? 1 : -1;
    return slope1 < slope2 ? sign : -sign;
  }
  return kTurn[(d2 - d1 + 8) % 8];
}


namespace {

// True when a piece is a sliver: at most 0.03 wide in x, or every vertex within 0.03 of the line
// through its x-extreme vertices.
bool sliver(int e) {
  const HlhsPolygon& g = entry_of(e);
  if (g.xmax - g.xmin <= kHlhsShortEdge) return true;
  int left = g.first, right = g.first;
  for (int i = g.first; i < closing_of(g); ++i) {
    if (vertex_of(i).x < vertex_of(left).x) left = i;
    if (vertex_of(i).x > vertex_of(right).x) right = i;
  }
  const HlhsVertex& a = vertex_of(left);
  const HlhsVertex& b = vertex_of(right);
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double length = length_of(dx, dy);
  for (int i = g.first; i < closing_of(g); ++i) {
    const HlhsVertex& v = vertex_of(i);
    if (std::fabs((v.x - a.x) * dy - (v.y - a.y) * dx) / length > kHlhsShortEdge) return false;
  }
  return true;
}

// Drops the vertices of the range [first, end) where the outline turns back on itself (within 0.03
// of the line through its neighbours, the two edges running opposite ways); the new end.
int without_spikes(int first, int end) {
  for (bool dropped = true; dropped && end - first >= 3;) {
    dropped = false;
    const int n = end - first;
    for (int k = 0; k < n && !dropped; ++k) {
      const HlhsVertex& u = vertex_of(first + (k + n - 1) % n);
      const HlhsVertex& v = vertex_of(first + k);
      const HlhsVertex& w = vertex_of(first + (k + 1) % n);
      const double ux = static_cast<double>(v.x) - u.x, uy = static_cast<double>(v.y) - u.y;
      const double wx = static_cast<double>(w.x) - v.x, wy = static_cast<double>(w.y) - v.y;
      if (ux * wx + uy * wy >= 0) continue;
      const double base = length_of(ux + wx, uy + wy);
      const double away = std::fabs(ux * (uy + wy) - uy * (ux + wx));
      if (base > 0 ? away > kHlhsShortEdge * base : false) continue;
      for (int i = first + k; i + 1 < end; ++i) vertex_of(i) = vertex_of(i + 1);
      --end;
      dropped = true;
    }
  }
  return end;
}

}  // namespace

bool detail::hlhs_store_piece(int entry, const std::vector<HlhsNewVertex>& from, int begin, int end, int capacity,
                              int polygon) {
  HlhsPolygon& g = entry_of(entry);
  if (end - begin + 1 > capacity) return false;
  const int first = g.first;
  int out = first;
  for (int k = begin; k < end; ++k) {
    const HlhsNewVertex& v = from[static_cast<std::size_t>(k)];
    if (out > first) {
      HlhsVertex& last = vertex_of(out - 1);
      // A vertex closer than 0.03 to the previous one is merged with it: the edge that goes on is its.
      if (std::fabs(v.x - last.x) < kHlhsShortEdge && std::fabs(v.y - last.y) < kHlhsShortEdge) {
        last.code = v.sign;
        continue;
      }
    }
    vertex_of(out++) = HlhsVertex{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z), v.sign, 0, 0};
  }
  while (out - first >= 2 && std::fabs(vertex_of(out - 1).x - vertex_of(first).x) < kHlhsShortEdge &&
         std::fabs(vertex_of(out - 1).y - vertex_of(first).y) < kHlhsShortEdge)
    --out;
  out = without_spikes(first, out);
  if (out - first < 3) return false;
  vertex_of(out) = vertex_of(first);
  const HlhsPolygon& source = entry_of(polygon);
  g.a = source.a, g.b = source.b, g.c = source.c, g.d = source.d;
  g.kind = source.kind, g.fill = source.fill, g.edge = source.edge, g.spacing = source.spacing;
  g.entries = out - first + 1;
  hidden_edges(entry);
  hlhs_extents(entry);
  return !sliver(entry);
}

namespace {

// ---- Building the pieces a cut makes ----

inline void begin_built() {
  hlhs().built.clear();
  hlhs().built_ends.clear();
}
inline void end_piece() {
  hlhs().built_ends.push_back(static_cast<int>(hlhs().built.size()));
}
inline void add_built(double x, double y, double z, int sign) {
  hlhs().built.push_back(HlhsNewVertex{x, y, z, sign});
}

// z on a plane at (x, y).
inline double z_on(const HlhsPolygon& plane, double x, double y) {
  return -(plane.a * x + plane.b * y + plane.d) / plane.c;
}

// The distinct vertex after and before vertex entry i of polygon g.
inline int next_of(int i, const HlhsPolygon& g) {
  return i + 1 == closing_of(g) ? g.first : i + 1;
}
inline int previous_of(int i, const HlhsPolygon& g) {
  return i == g.first ? closing_of(g) - 1 : i - 1;
}
inline int sign_of(int i) {
  return vertex_of(i).code < 0 ? -1 : 1;
}

// ---- Tracing the outside parts of a piece cut by an occluder's outline ----

void make_nodes() {
  std::vector<detail::HlhsNode>& list = hlhs().nodes;
  list.clear();
  for (const HlhsCrossing& c : hlhs().crossings) {
    int found = -1;
    for (std::size_t k = 0; k < list.size() && found < 0; ++k)
      if ((c.piece_vertex != 0 && list[k].piece_vertex == c.piece_vertex) ||
          (c.occluder_vertex != 0 && list[k].occluder_vertex == c.occluder_vertex))
        found = static_cast<int>(k);
    if (found < 0) {
      detail::HlhsNode n;
      n.piece_edge = c.piece_edge, n.piece_t = c.piece_t;
      n.occluder_edge = c.occluder_edge, n.occluder_t = c.occluder_t;
      n.x = c.x, n.y = c.y;
      list.push_back(n);
      found = static_cast<int>(list.size()) - 1;
    }
    detail::HlhsNode& n = list[static_cast<std::size_t>(found)];
    if (c.piece_vertex != 0 && n.piece_vertex == 0) {
      n.piece_vertex = c.piece_vertex;
      n.x = vertex_of(c.piece_vertex).x, n.y = vertex_of(c.piece_vertex).y;
    }
    if (c.occluder_vertex != 0 && n.occluder_vertex == 0) {
      n.occluder_vertex = c.occluder_vertex;
      if (n.piece_vertex == 0) n.x = vertex_of(c.occluder_vertex).x, n.y = vertex_of(c.occluder_vertex).y;
    }
  }
}

// One outline with the nodes inserted: the vertices of entry e in order, each followed by the
// nodes inside its edge by their parameter. The piece's points keep their z (a node's is
// interpolated along its edge), the occluder's get z on the piece's plane.
void outline_points(int e, bool piece, std::vector<HlhsOutlinePoint>& out, const HlhsPolygon& plane) {
  out.clear();
  std::vector<detail::HlhsNode>& list = hlhs().nodes;
  const HlhsPolygon& g = entry_of(e);
  for (int i = g.first; i < closing_of(g); ++i) {
    const HlhsVertex& v = vertex_of(i);
    const HlhsVertex& w = vertex_of(i + 1);
    HlhsOutlinePoint p;
    p.x = v.x, p.y = v.y;
    p.z = piece ? v.z : z_on(plane, v.x, v.y);
    p.edge = i;
    p.sign = v.code < 0 ? -1 : 1;
    for (std::size_t k = 0; k < list.size(); ++k)
      if ((piece ? list[k].piece_vertex : list[k].occluder_vertex) == i) p.node = static_cast<int>(k);
    out.push_back(p);
    const std::size_t from = out.size();
    for (std::size_t k = 0; k < list.size(); ++k) {
      const detail::HlhsNode& n = list[k];
      if ((piece ? n.piece_vertex : n.occluder_vertex) != 0) continue;
      if ((piece ? n.piece_edge : n.occluder_edge) != i) continue;
      const double t = piece ? n.piece_t : n.occluder_t;
      HlhsOutlinePoint q = p;
      q.x = n.x, q.y = n.y;
      q.z = piece ? v.z + t * (w.z - v.z) : z_on(plane, n.x, n.y);
      q.node = static_cast<int>(k);
      std::size_t at = out.size();
      out.push_back(q);
      const auto param = [&](const HlhsOutlinePoint& o) {
        const detail::HlhsNode& m = list[static_cast<std::size_t>(o.node)];
        return piece ? m.piece_t : m.occluder_t;
      };
      while (at > from && param(out[at - 1]) > t) {
        std::swap(out[at - 1], out[at]);
        --at;
      }
    }
  }
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (out[k].node < 0) continue;
    detail::HlhsNode& n = list[static_cast<std::size_t>(out[k].node)];
    (piece ? n.piece_point : n.occluder_point) = static_cast<int>(k);
  }
}

// Finds each node's place in the two outlines again.
void place_nodes() {
  HlhsRecord& r = hlhs();
  for (detail::HlhsNode& n : r.nodes) n.piece_point = n.occluder_point = -1;
  for (std::size_t k = 0; k < r.piece_outline.size(); ++k)
    if (r.piece_outline[k].node >= 0) r.nodes[static_cast<std::size_t>(r.piece_outline[k].node)].piece_point = static_cast<int>(k);
  for (std::size_t k = 0; k < r.occluder_outline.size(); ++k)
    if (r.occluder_outline[k].node >= 0)
      r.nodes[static_cast<std::size_t>(r.occluder_outline[k].node)].occluder_point = static_cast<int>(k);
}

// Two points of an outline closer than 0.05 in x and y.
inline bool close(const HlhsOutlinePoint& p, const HlhsOutlinePoint& q) {
  return std::fabs(p.x - q.x) < kHlhsEdgeTolerance && std::fabs(p.y - q.y) < kHlhsEdgeTolerance;
}

// Moves a node onto a vertex of one outline next to it and closer than 0.05; true when one moved.
bool node_to_vertex(std::vector<HlhsOutlinePoint>& points) {
  const std::size_t n = points.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (points[k].node < 0) continue;
    for (const std::size_t l : {(k + 1) % n, (k + n - 1) % n}) {
      if (points[l].node >= 0 || !close(points[k], points[l])) continue;
      points[l].node = points[k].node;
      points.erase(points.begin() + static_cast<std::ptrdiff_t>(k));
      return true;
    }
  }
  return false;
}

// Where the outlines meet at points closer together than 0.05, the short pieces of outline between
// them have no reliable side: two nodes that follow each other on both outlines become one, and a
// node next to a vertex of either outline moves onto it.
void merge_close_nodes() {
  HlhsRecord& r = hlhs();
  std::vector<HlhsOutlinePoint>& a = r.piece_outline;
  std::vector<HlhsOutlinePoint>& b = r.occluder_outline;
  for (bool merged = true; merged && a.size() > 3 && b.size() > 3;) {
    merged = false;
    for (std::size_t k = 0; k < a.size() && !merged; ++k) {
      const std::size_t l = (k + 1) % a.size();
      if (a[k].node < 0 || a[l].node < 0 || !close(a[k], a[l])) continue;
      const int i = r.nodes[static_cast<std::size_t>(a[k].node)].occluder_point;
      const int j = r.nodes[static_cast<std::size_t>(a[l].node)].occluder_point;
      const int nb = static_cast<int>(b.size());
      if ((i + 1) % nb != j && (j + 1) % nb != i) continue;
      // The second goes from both outlines; the first stays where it is on each.
      a.erase(a.begin() + static_cast<std::ptrdiff_t>(l));
      b.erase(b.begin() + j);
      merged = true;
    }
    if (!merged && a.size() > 3) merged = node_to_vertex(a);
    if (!merged && b.size() > 3) merged = node_to_vertex(b);
    if (merged) place_nodes();
  }
}

// True when the segment from a to b runs along one of the edges: parallel to it and both ends
// within 0.05 of the edge; dot is then the sign of the two directions' product.
bool along(const HlhsOutlinePoint& a, const HlhsOutlinePoint& b, const std::vector<int>& edges, int& dot) {
  constexpr double kParallel = 1e-3, kShortAngle = 0.01;
  const double ux = b.x - a.x, uy = b.y - a.y;
  for (int i : edges) {
    const HlhsVertex& v = vertex_of(i);
    const HlhsVertex& w = vertex_of(i + 1);
    const double vx = static_cast<double>(w.x) - v.x, vy = static_cast<double>(w.y) - v.y;
    const double length = length_of(vx, vy);
    if (length == 0) continue;
    // Distances from the edge's line, and the middle's place along the edge.
    const auto off = [&](double x, double y) { return std::fabs((x - v.x) * vy - (y - v.y) * vx) / length; };
    if (off(a.x, a.y) > kHlhsEdgeTolerance || off(b.x, b.y) > kHlhsEdgeTolerance) continue;
    // Both ends beside the edge itself (within 0.05 beyond its ends).
    const auto beside = [&](double x, double y) {
      const double along_edge = ((x - v.x) * vx + (y - v.y) * vy) / length;
      return along_edge >= -kHlhsEdgeTolerance && along_edge <= length + kHlhsEdgeTolerance;
    };
    if (!beside(a.x, a.y) || !beside(b.x, b.y)) continue;
    // Parallel: the angle's sine below 0.001, or for a short segment below 0.01 / its length.
    const double short_length = length_of(ux, uy);
    if (std::fabs(ux * vy - uy * vx) > std::max(kParallel, kShortAngle / short_length) * short_length * length) continue;
    dot = ux * vx + uy * vy > 0 ? 1 : -1;
    return true;
  }
  return false;
}

// Marks the sub-edges that both outlines share (the same two nodes at their ends): +1 when they run
// the same way, -1 when they run opposite ways, 0 for the others.
void mark_shared() {
  HlhsRecord& r = hlhs();
  std::vector<HlhsOutlinePoint>& a = r.piece_outline;
  std::vector<HlhsOutlinePoint>& b = r.occluder_outline;
  for (HlhsOutlinePoint& p : a) p.shared = 0;
  for (HlhsOutlinePoint& p : b) p.shared = 0;
  const std::size_t nb = b.size();
  for (std::size_t k = 0; k < a.size(); ++k) {
    const int n1 = a[k].node, n2 = a[(k + 1) % a.size()].node;
    if (n1 < 0 || n2 < 0 || n1 == n2) continue;
    const auto i = static_cast<std::size_t>(r.nodes[static_cast<std::size_t>(n1)].occluder_point);
    const auto j = static_cast<std::size_t>(r.nodes[static_cast<std::size_t>(n2)].occluder_point);
    if ((i + 1) % nb == j) {
      a[k].shared = b[i].shared = 1;
    } else if ((j + 1) % nb == i) {
      a[k].shared = -1;
      b[j].shared = -1;
    }
  }
}

// Marks the sub-edges of the outside parts: the piece's outside the occluder or along its outline
// the other way, the occluder's inside the piece. Sub-edges between the same two nodes run along
// each other; with `use_along` so does a sub-edge within 0.05 of an edge of the other and parallel
// to it; the others are outside or inside by their midpoints. Counts those kept.
void classify(int piece, int occluder, bool use_along, int& piece_kept, int& occluder_kept) {
  HlhsRecord& r = hlhs();
  std::vector<HlhsOutlinePoint>& a = r.piece_outline;
  std::vector<HlhsOutlinePoint>& b = r.occluder_outline;
  const auto listed = [](const std::vector<int>& edges, int e) {
    return std::find(edges.begin(), edges.end(), e) != edges.end();
  };
  mark_shared();
  piece_kept = occluder_kept = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const HlhsOutlinePoint& p = a[k];
    const HlhsOutlinePoint& q = a[(k + 1) % a.size()];
    bool keep = true;
    int dot = 0;
    if (p.shared != 0)
      keep = p.shared < 0;
    else if (!listed(r.piece_edges, p.edge))
      keep = true;
    else if (use_along && along(p, q, r.occluder_edges, dot))
      keep = dot < 0;
    else
      keep = detail::hlhs_parity(0.5 * (p.x + q.x), 0.5 * (p.y + q.y), occluder) < 0;
    a[k].keep = keep;
    a[k].used = false;
    piece_kept += keep ? 1 : 0;
  }
  for (std::size_t k = 0; k < b.size(); ++k) {
    const HlhsOutlinePoint& p = b[k];
    const HlhsOutlinePoint& q = b[(k + 1) % b.size()];
    bool keep = false;
    int dot = 0;
    if (p.shared == 0 && listed(r.occluder_edges, p.edge) && !(use_along && along(p, q, r.piece_edges, dot)))
      keep = detail::hlhs_parity(0.5 * (p.x + q.x), 0.5 * (p.y + q.y), piece) > 0;
    b[k].keep = keep;
    b[k].used = false;
    occluder_kept += keep ? 1 : 0;
  }
}

// A directed sub-edge of the trace: a piece sub-edge forwards or an occluder sub-edge backwards,
// named by the sub-edge's first point in its outline.
struct Step {
  bool piece = true;
  int index = 0;
  bool operator==(const Step&) const = default;
};

HlhsOutlinePoint& step_point(const Step& s) {
  HlhsRecord& r = hlhs();
  return s.piece ? r.piece_outline[static_cast<std::size_t>(s.index)]
                 : r.occluder_outline[static_cast<std::size_t>(s.index)];
}
const HlhsOutlinePoint& step_start(const Step& s) {
  HlhsRecord& r = hlhs();
  if (s.piece) return r.piece_outline[static_cast<std::size_t>(s.index)];
  return r.occluder_outline[(static_cast<std::size_t>(s.index) + 1) % r.occluder_outline.size()];
}
const HlhsOutlinePoint& step_end(const Step& s) {
  HlhsRecord& r = hlhs();
  if (s.piece) return r.piece_outline[(static_cast<std::size_t>(s.index) + 1) % r.piece_outline.size()];
  return r.occluder_outline[static_cast<std::size_t>(s.index)];
}

// The direction code and slope of a step (an occluder step runs its edge the other way).
void step_code(const Step& s, int& code, float& slope) {
  const HlhsVertex& v = vertex_of(step_point(s).edge);
  code = std::abs(v.code);
  slope = v.slope;
  if (!s.piece) code = (code + 4 - 1) % 8 + 1;
}

// How far left the step `to` turns from the step `from`: by the turn of their direction codes,
// then by the angle.
double leftness(const Step& from, const Step& to) {
  int c1 = 0, c2 = 0;
  float m1 = 0, m2 = 0;
  step_code(from, c1, m1);
  step_code(to, c2, m2);
  const HlhsOutlinePoint& a = step_start(from);
  const HlhsOutlinePoint& b = step_end(from);
  const HlhsOutlinePoint& c = step_end(to);
  const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
  const double angle = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  return 10.0 * hidden_turn(c1, m1, c2, m2) + angle;
}

// Follows the kept sub-edges into closed outside parts (in built), taking the leftmost turn where
// the outlines meet; false when the trace does not close.
bool link() {
  HlhsRecord& r = hlhs();
  std::vector<HlhsOutlinePoint>& a = r.piece_outline;
  std::vector<HlhsOutlinePoint>& b = r.occluder_outline;
  const std::size_t na = a.size(), nb = b.size();
  const int limit = static_cast<int>(na + nb) + 1;
  begin_built();
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t count = pass == 0 ? na : nb;
    for (std::size_t k = 0; k < count; ++k) {
      const Step first{pass == 0, static_cast<int>(k)};
      if (!step_point(first).keep || step_point(first).used) continue;
      Step s = first;
      for (int steps = 0;; ++steps) {
        if (steps > limit) return false;
        step_point(s).used = true;
        const HlhsOutlinePoint& start = step_start(s);
        add_built(start.x, start.y, start.z, step_point(s).sign);
        const HlhsOutlinePoint& end = step_end(s);
        std::array<Step, 2> options{};
        int offered = 0;
        const auto offer = [&](const Step& o) {
          const HlhsOutlinePoint& p = step_point(o);
          if (p.keep && (!p.used || o == first)) options[static_cast<std::size_t>(offered++)] = o;
        };
        if (end.node < 0) {
          if (s.piece)
            offer(Step{true, static_cast<int>((static_cast<std::size_t>(s.index) + 1) % na)});
          else
            offer(Step{false, static_cast<int>((static_cast<std::size_t>(s.index) + nb - 1) % nb)});
        } else {
          const detail::HlhsNode& n = r.nodes[static_cast<std::size_t>(end.node)];
          offer(Step{true, n.piece_point});
          offer(Step{false, static_cast<int>((static_cast<std::size_t>(n.occluder_point) + nb - 1) % nb)});
        }
        if (offered == 0) return false;
        Step next = options[0];
        if (offered == 2 && leftness(s, options[1]) > leftness(s, options[0])) next = options[1];
        if (next == first) break;
        s = next;
      }
      end_piece();
    }
  }
  return true;
}

// ---- The resolution of one polygon ----

// A candidate's test ends in one of these.
enum class Outcome {
  Pass,      // the candidate does not hide the piece
  Hidden,    // the piece is hidden and dropped
  Split,     // the piece was cut: the working piece is one of its outside parts, the others stacked
  Overflow,  // the cut would run past the working tables: the piece is drawn as it stands
};

// The polygon being resolved and its working piece.
struct Resolve {
  int polygon = 0;
  int work = 0;    // the working piece's entry (the polygon itself until it is cut)
  int slot = -1;   // the working slot that holds it, -1 for the polygon itself
  bool split = false;  // it was cut: no exclusions are recorded for it any more
};

// Puts polygon p on q's exclusion chain (nothing when the pair store is used up).
void push_pair(int q, int p) {
  HlhsState& s = hlhs().state;
  const int pair = s.marks[0];
  if (pair == 0) return;
  s.marks[0] = s.pairs[static_cast<std::size_t>(pair)][1];
  s.pairs[static_cast<std::size_t>(pair)] = {p, std::max(s.marks[static_cast<std::size_t>(q)], 0)};
  s.marks[static_cast<std::size_t>(q)] = pair;
}

// The candidate list of polygon p: the polygons that may hide it, largest overlap first.
void build_candidates(int p) {
  HlhsRecord& r = hlhs();
  HlhsState& s = r.state;
  const int n = r.collected;
  const int stamp = ++r.strike_stamp;
  // The polygons on p's exclusion chain cannot hide it; the chain's pairs are free again.
  for (int pair = std::max(s.marks[static_cast<std::size_t>(p)], 0); pair > 0;) {
    std::array<int, 2>& entry = s.pairs[static_cast<std::size_t>(pair)];
    const int next = entry[1];
    r.struck[static_cast<std::size_t>(entry[0])] = stamp;
    entry[1] = s.marks[0];
    s.marks[0] = pair;
    pair = next;
  }
  if (s.marks[static_cast<std::size_t>(p)] > 0) s.marks[static_cast<std::size_t>(p)] = 0;

  const detail::HlhsSweep& sx = r.sweep_x;
  const detail::HlhsSweep& sy = r.sweep_y;
  const auto up = static_cast<std::size_t>(p);
  // The maxima list from p's minimum on, up to where no later polygon starts before p's maximum.
  const auto range = [&](const detail::HlhsSweep& w, int& from, int& to) {
    from = w.max_before_min[up] + 1;
    const int bound = w.min_before_max[up];
    int lo = from, hi = n + 1;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (w.suffix_min[static_cast<std::size_t>(mid)] > bound)
        hi = mid;
      else
        lo = mid + 1;
    }
    to = lo;
  };
  int x_from = 0, x_to = 0, y_from = 0, y_to = 0;
  range(sx, x_from, x_to);
  range(sy, y_from, y_to);
  const int depth = r.depth_before[up];
  const HlhsPolygon& g = s.polygons[up];
  r.candidates.clear();
  r.overlap.clear();
  // The sweep places of every polygon lie side by side in each list's order, so that the scan
  // reads them in turn.
  const int x_below = sx.min_before_max[up], x_above = sx.max_before_min[up];
  const int y_below = sy.min_before_max[up], y_above = sy.max_before_min[up];
  const auto scan_span = [&](std::span<const detail::HlhsPlacing> list) {
    for (const detail::HlhsPlacing& c : list) {
      if (c.xmin > x_below || c.xmax <= x_above || c.ymin > y_below || c.ymax <= y_above || c.depth > depth) continue;
      const int q = c.polygon;
      const auto uq = static_cast<std::size_t>(q);
      if (q == p || s.marks[uq] == -1 || r.struck[uq] == stamp) continue;
      const HlhsPolygon& h = s.polygons[uq];
      const float ox = std::min(g.xmax, h.xmax) - std::max(g.xmin, h.xmin);
      const float oy = std::min(g.ymax, h.ymax) - std::max(g.ymin, h.ymin);
      if (ox <= 0 || oy <= 0) continue;
      r.candidates.push_back(q);
      r.overlap.push_back(ox * oy);
    }
  };
  const auto scan = [&](const std::vector<detail::HlhsPlacing>& list, int from, int to) {
    scan_span(std::span<const detail::HlhsPlacing>(list).subspan(static_cast<std::size_t>(from),
                                                                  static_cast<std::size_t>(to - from)));
  };
  // The buckets of the grid that p's extents reach, and the large polygons.
  const detail::HlhsGrid& grid = r.grid;
  const auto place = [](float v, float origin, float size, int count) {
    return std::clamp(static_cast<int>((v - origin) / size), 0, count - 1);
  };
  const int i0 = place(g.xmin, grid.x0, grid.width, grid.columns), i1 = place(g.xmax, grid.x0, grid.width, grid.columns);
  const int j0 = place(g.ymin, grid.y0, grid.height, grid.rows), j1 = place(g.ymax, grid.y0, grid.height, grid.rows);
  int grid_length = INT_MAX;
  if ((i1 - i0 + 1) * (j1 - j0 + 1) <= detail::kHlhsGridReach) {
    grid_length = static_cast<int>(grid.large.size());
    for (int i = i0; i <= i1; ++i)
      grid_length += grid.start[static_cast<std::size_t>(i * grid.rows + j1 + 1)] -
                     grid.start[static_cast<std::size_t>(i * grid.rows + j0)];
  }
  const int x_length = x_to - x_from, y_length = y_to - y_from;
  if (grid_length < std::min({depth, x_length, y_length})) {
    detail::HlhsGrid& scanned = r.grid;
    const int seen = ++scanned.stamp;
    const auto meet = [&](int q) {
      if (scanned.seen[static_cast<std::size_t>(q)] == seen) return;
      scanned.seen[static_cast<std::size_t>(q)] = seen;
      const std::span<const detail::HlhsPlacing> one(&r.placings[static_cast<std::size_t>(q)], 1);
      scan_span(one);
    };
    for (int q : grid.large) meet(q);
    for (int i = i0; i <= i1; ++i)
      for (int k = grid.start[static_cast<std::size_t>(i * grid.rows + j0)];
           k < grid.start[static_cast<std::size_t>(i * grid.rows + j1 + 1)]; ++k)
        meet(grid.items[static_cast<std::size_t>(k)]);
  } else if (depth <= x_length && depth <= y_length) {
    scan(r.by_depth, 1, depth + 1);
  } else if (x_length <= y_length) {
    scan(r.by_xmax, x_from, x_to);
  } else {
    scan(r.by_ymax, y_from, y_to);
  }
  const int count = static_cast<int>(r.candidates.size());
  if (count < 2) return;
  if (r.sort_keys.size() < static_cast<std::size_t>(count)) {
    r.sort_keys.resize(static_cast<std::size_t>(count));
    r.sort_items.resize(static_cast<std::size_t>(count));
  }
  std::copy(r.overlap.begin(), r.overlap.end(), r.sort_keys.begin());
  std::copy(r.candidates.begin(), r.candidates.end(), r.sort_items.begin());
  detail::hlhs_sort(count, true);
  std::copy(r.sort_items.begin(), r.sort_items.begin() + count, r.candidates.begin());
}

// Copies entry `from` into a working slot.
void copy_to_slot(int from, int slot) {
  const int to = detail::working_entry(slot);
  HlhsPolygon& g = entry_of(to);
  g = entry_of(from);
  g.first = detail::slot_first(slot);
  const HlhsPolygon& source = entry_of(from);
  for (int k = 0; k < source.entries; ++k) vertex_of(g.first + k) = vertex_of(source.first + k);
}

// The cut would run past the working tables: reported once, and the piece is drawn as it stands.
Outcome overflow(const Resolve& v) {
  detail::hlhs_cut_error(kHlhsSplitError, v.polygon);
  return Outcome::Overflow;
}

// Takes the pieces in built: the first of 3 or more distinct vertices becomes the working piece in
// the free slot, the others go on the stack to continue after candidate `position`.
Outcome take_pieces(Resolve& v, int position) {
  HlhsRecord& r = hlhs();
  const std::size_t pieces = r.built_ends.size();
  int stacked_vertices = 0;
  for (std::size_t k = 0; k < pieces; ++k) {
    const int size = r.built_ends[k] - (k == 0 ? 0 : r.built_ends[k - 1]);
    if (size + 1 > kHlhsSlotVertices) return overflow(v);
    if (k > 0) stacked_vertices += size + 1;
  }
  if (r.stack_count + static_cast<int>(pieces) - 1 > kHlhsStackPieces ||
      r.stack_top + stacked_vertices > detail::slot_first(3) + kHlhsStackVertices)
    return overflow(v);
  const int free = v.slot == 0 ? 1 : 0;
  bool working = false;
  for (std::size_t k = 0; k < pieces; ++k) {
    const int begin = k == 0 ? 0 : r.built_ends[k - 1];
    const int end = r.built_ends[k];
    if (!working) {
      const int e = detail::working_entry(free);
      entry_of(e).first = detail::slot_first(free);
      if (detail::hlhs_store_piece(e, r.built, begin, end, kHlhsSlotVertices, v.polygon)) {
        working = true;
        v.work = e;
        v.slot = free;
      }
      continue;
    }
    const int e = detail::working_entry(3 + r.stack_count);
    entry_of(e).first = r.stack_top;
    if (!detail::hlhs_store_piece(e, r.built, begin, end, kHlhsSlotVertices, v.polygon)) continue;
    r.stack[static_cast<std::size_t>(r.stack_count++)] = detail::HlhsStacked{e, position};
    r.stack_top += entry_of(e).entries;
  }
  v.split = true;
  return working ? Outcome::Split : Outcome::Hidden;
}

// What the overlap of a piece and an occluder says when the trace did not close.
enum class Verdict { Hidden, Clear, Unknown };

// The area of an entry's outline (positive counter-clockwise) and its length.
void measure(int e, double& area, double& length) {
  const HlhsPolygon& g = entry_of(e);
  area = length = 0;
  for (int i = g.first; i < closing_of(g); ++i) {
    const HlhsVertex& a = vertex_of(i);
    const HlhsVertex& b = vertex_of(i + 1);
    area += 0.5 * (static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y);
    length += length_of(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
  }
}

// True when entry e turns left (or not at all) at every vertex.
bool convex(int e) {
  const HlhsPolygon& g = entry_of(e);
  const int n = g.entries - 1;
  for (int k = 0; k < n; ++k) {
    const HlhsVertex& a = vertex_of(g.first + k);
    const HlhsVertex& b = vertex_of(g.first + (k + 1) % n);
    const HlhsVertex& c = vertex_of(g.first + (k + 2) % n);
    const double turn = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - b.y) -
                        (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - b.x);
    if (turn < 0) return false;
  }
  return true;
}

// The area of the piece inside a convex occluder: the piece clipped by each of its edges in turn.
double overlap_area(int piece, int occluder) {
  HlhsRecord& r = hlhs();
  std::vector<std::array<double, 2>>& in = r.clip_in;
  std::vector<std::array<double, 2>>& out = r.clip_out;
  const HlhsPolygon& w = entry_of(piece);
  in.clear();
  for (int i = w.first; i < closing_of(w); ++i) in.push_back({vertex_of(i).x, vertex_of(i).y});
  const HlhsPolygon& g = entry_of(occluder);
  for (int j = g.first; j < closing_of(g) && !in.empty(); ++j) {
    const HlhsVertex& a = vertex_of(j);
    const HlhsVertex& b = vertex_of(j + 1);
    const double ex = static_cast<double>(b.x) - a.x, ey = static_cast<double>(b.y) - a.y;
    const auto side = [&](const std::array<double, 2>& p) { return ex * (p[1] - a.y) - ey * (p[0] - a.x); };
    out.clear();
    for (std::size_t k = 0; k < in.size(); ++k) {
      const std::array<double, 2>& p = in[k];
      const std::array<double, 2>& q = in[(k + 1) % in.size()];
      const double sp = side(p), sq = side(q);
      if (sp >= 0) out.push_back(p);
      if ((sp >= 0) != (sq >= 0)) {
        const double t = sp / (sp - sq);
        out.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])});
      }
    }
    std::swap(in, out);
  }
  double area = 0;
  for (std::size_t k = 0; k < in.size(); ++k) {
    const std::array<double, 2>& p = in[k];
    const std::array<double, 2>& q = in[(k + 1) % in.size()];
    area += 0.5 * (p[0] * q[1] - q[0] * p[1]);
  }
  return area;
}

Verdict overlap_verdict(int piece, int occluder) {
  constexpr double kNegligible = 0.5;  // square units of resolution space
  constexpr double kThin = 0.1;
  if (!convex(occluder)) return Verdict::Unknown;
  double area = 0, length = 0;
  measure(piece, area, length);
  const double overlap = overlap_area(piece, occluder);
  if (overlap < kNegligible) return Verdict::Clear;
  if (area - overlap < kNegligible) return Verdict::Hidden;
  if (length > 0 && 2 * area / length < kThin) return 2 * overlap > area ? Verdict::Hidden : Verdict::Clear;
  return Verdict::Unknown;
}

// The hole an occluder inside the piece cuts: two horizontal bridges, from its vertex of largest x
// to the right and from its vertex of smallest x to the left, split the piece into the part above
// and the part below, each running along Q's outline backwards.
bool bridges(const Resolve& v, int o) {
  const HlhsPolygon& w = entry_of(v.work);
  const HlhsPolygon& g = entry_of(o);
  int right = g.first, left = g.first;
  for (int i = g.first; i < closing_of(g); ++i) {
    if (vertex_of(i).x > vertex_of(right).x) right = i;
    if (vertex_of(i).x < vertex_of(left).x) left = i;
  }
  // Where a ray from (x, y) along +x (to the right) or -x first meets the piece's outline.
  struct Hit {
    int edge = 0;
    double t = 0, x = 0, z = 0;
  };
  const auto ray = [&](double x, double y, bool to_right, Hit& hit) {
    bool found = false;
    for (int i = w.first; i < closing_of(w); ++i) {
      const HlhsVertex& a = vertex_of(i);
      const HlhsVertex& b = vertex_of(i + 1);
      if ((a.y > y) == (b.y > y)) continue;
      const double t = (y - a.y) / (static_cast<double>(b.y) - a.y);
      const double at = a.x + t * (static_cast<double>(b.x) - a.x);
      if (to_right ? at <= x : at >= x) continue;
      if (found && (to_right ? at >= hit.x : at <= hit.x)) continue;
      hit = Hit{i, t, at, a.z + t * (static_cast<double>(b.z) - a.z)};
      found = true;
    }
    return found;
  };
  const HlhsVertex& r = vertex_of(right);
  const HlhsVertex& l = vertex_of(left);
  Hit hr, hl;
  if (!ray(r.x, r.y, true, hr) || !ray(l.x, l.y, false, hl)) return false;
  // The piece's vertices after position (e1, t1) up to position (e2, t2).
  const auto walk = [&](const Hit& from, const Hit& to) {
    if (from.edge == to.edge && to.t > from.t) return;
    for (int k = next_of(from.edge, w);; k = next_of(k, w)) {
      const HlhsVertex& p = vertex_of(k);
      add_built(p.x, p.y, p.z, sign_of(k));
      if (k == to.edge) break;
    }
  };
  // Q's outline backwards from vertex `from` to vertex `to`, which ends in a bridge.
  const auto back = [&](int from, int to) {
    for (int k = from;; k = previous_of(k, g)) {
      const HlhsVertex& p = vertex_of(k);
      add_built(p.x, p.y, z_on(w, p.x, p.y), k == to ? -1 : sign_of(previous_of(k, g)));
      if (k == to) break;
    }
  };
  begin_built();
  add_built(hr.x, r.y, hr.z, sign_of(hr.edge));
  walk(hr, hl);
  add_built(hl.x, l.y, hl.z, -1);
  back(left, right);
  end_piece();
  add_built(hl.x, l.y, hl.z, sign_of(hl.edge));
  walk(hl, hr);
  add_built(hr.x, r.y, hr.z, -1);
  back(right, left);
  end_piece();
  return true;
}

// True when the occluder lies inside the piece: none of its vertices outside, one at least inside.
bool lies_inside(int o, int piece) {
  const HlhsPolygon& g = entry_of(o);
  bool inside = false;
  for (int i = g.first; i < closing_of(g); ++i) {
    const int at = hidden_locate(vertex_of(i).x, vertex_of(i).y, piece);
    if (at < 0) return false;
    if (at > 0) inside = true;
  }
  return inside;
}

// The outline test of the working piece against occluder entry o (the candidate itself when
// `whole`, else a part of it that lies in front of the piece's plane; more parts follow when
// `more`, and the pieces it stacks are then tested against the candidate again).
Outcome outline(Resolve& v, int o, int relation, int position, bool whole, bool more, bool record) {
  HlhsRecord& r = hlhs();
  const auto pass = [&]() {
    if (whole && record && !v.split) push_pair(o, v.polygon);
    return Outcome::Pass;
  };
  if (!detail::hlhs_crossings(v.work, o)) {
    detail::hlhs_cut_error(kHlhsTooComplex, v.polygon);
    return Outcome::Pass;
  }
  const int stack_position = more ? position - 1 : position;
  if (r.crossings.empty()) {
    if (relation == -1 || relation == 1) {
      const HlhsPolygon& w = entry_of(v.work);
      for (int i = w.first; i < closing_of(w); ++i) {
        const int at = hidden_locate(vertex_of(i).x, vertex_of(i).y, o);
        if (at > 0) return Outcome::Hidden;
        if (at < 0) return pass();
      }
      float x = 0, y = 0;
      if (hidden_interior_point(v.work, x, y) && hidden_locate(x, y, o) > 0) return Outcome::Hidden;
      return pass();
    }
    if (relation == 2 && lies_inside(o, v.work)) {
      if (!bridges(v, o)) {
        detail::hlhs_cut_error(kHlhsSplitError, v.polygon);
        return Outcome::Pass;
      }
      return take_pieces(v, stack_position);
    }
    return pass();
  }
  make_nodes();
  const HlhsPolygon& plane = entry_of(v.work);
  outline_points(v.work, true, r.piece_outline, plane);
  outline_points(o, false, r.occluder_outline, plane);
  merge_close_nodes();
  for (const detail::HlhsNode& n : r.nodes)
    if (n.piece_point >= 0 && n.occluder_point >= 0)
      r.occluder_outline[static_cast<std::size_t>(n.occluder_point)].z =
          r.piece_outline[static_cast<std::size_t>(n.piece_point)].z;
  // Runs along each other's outlines count as such; when that leaves a trace that does not close,
  // the sub-edges are classified by their midpoints alone.
  for (const bool use_along : {true, false}) {
    int piece_kept = 0, occluder_kept = 0;
    classify(v.work, o, use_along, piece_kept, occluder_kept);
    if (piece_kept == 0) return Outcome::Hidden;
    if (occluder_kept == 0 && piece_kept == static_cast<int>(r.piece_outline.size())) return pass();
    if (link()) return take_pieces(v, stack_position);
  }
  // The trace did not close where the outlines come within the tolerances of each other: the
  // overlap decides when it is negligible, all of the piece, or the piece is thinner than 0.1.
  switch (overlap_verdict(v.work, o)) {
    case Verdict::Hidden:
      return Outcome::Hidden;
    case Verdict::Clear:
      return Outcome::Pass;
    case Verdict::Unknown:
      break;
  }
  detail::hlhs_cut_error(kHlhsSplitError, v.polygon);
  return Outcome::Pass;
}

// A crossing of a candidate's outline with the piece's plane.
struct PlaneCrossing {
  int edge = 0;
  double x = 0, y = 0, z = 0;
  bool into = false;  // into the viewer's side
  double key = 0;     // its place along the cut line
  int partner = 0;
  bool used = false;
};

// How a plane split ended.
enum class Cut { Parts, Odd, Unpaired };

// The parts of candidate q on the viewer's side of the plane (in parts, one after another).
Cut plane_parts(int q, const HlhsPolygon& plane) {
  HlhsRecord& r = hlhs();
  const HlhsPolygon& g = entry_of(q);
  std::array<PlaneCrossing, kHlhsCrossingLimit> list{};
  int count = 0;
  const auto value = [&](int i) {
    const HlhsVertex& v = vertex_of(i);
    return static_cast<double>(plane.a) * v.x + static_cast<double>(plane.b) * v.y +
           static_cast<double>(plane.c) * v.z + plane.d;
  };
  for (int i = g.first; i < closing_of(g); ++i) {
    const double g1 = value(i), g2 = value(i + 1);
    if ((g1 > 0) == (g2 > 0)) continue;
    if (count == kHlhsCrossingLimit) return Cut::Odd;
    const double t = g1 / (g1 - g2);
    const HlhsVertex& a = vertex_of(i);
    const HlhsVertex& b = vertex_of(i + 1);
    list[static_cast<std::size_t>(count++)] =
        PlaneCrossing{i, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), g2 > 0, 0, 0, false};
  }
  if (count % 2 != 0) return Cut::Odd;
  // Paired along the cut line, in the order of x when the crossings spread more in x than in y.
  double lo_x = list[0].x, hi_x = lo_x, lo_y = list[0].y, hi_y = lo_y;
  for (int k = 0; k < count; ++k) {
    const PlaneCrossing& c = list[static_cast<std::size_t>(k)];
    lo_x = std::min(lo_x, c.x), hi_x = std::max(hi_x, c.x), lo_y = std::min(lo_y, c.y), hi_y = std::max(hi_y, c.y);
  }
  std::array<int, kHlhsCrossingLimit> order{};
  for (int k = 0; k < count; ++k) {
    PlaneCrossing& c = list[static_cast<std::size_t>(k)];
    c.key = hi_x - lo_x > hi_y - lo_y ? c.x : c.y;
    int at = k;
    while (at > 0 && list[static_cast<std::size_t>(order[static_cast<std::size_t>(at - 1)])].key > c.key) {
      order[static_cast<std::size_t>(at)] = order[static_cast<std::size_t>(at - 1)];
      --at;
    }
    order[static_cast<std::size_t>(at)] = k;
  }
  for (int k = 0; k + 1 < count; k += 2) {
    list[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])].partner = order[static_cast<std::size_t>(k + 1)];
    list[static_cast<std::size_t>(order[static_cast<std::size_t>(k + 1)])].partner = order[static_cast<std::size_t>(k)];
  }
  const int cut_sign = r.options.hide_cut_edges ? -1 : 1;
  r.parts.clear();
  r.part_ends.clear();
  for (int k = 0; k < count; ++k) {
    if (!list[static_cast<std::size_t>(k)].into || list[static_cast<std::size_t>(k)].used) continue;
    int c = k;
    for (int guard = 0;; ++guard) {
      if (guard > count) return Cut::Unpaired;
      PlaneCrossing& in = list[static_cast<std::size_t>(c)];
      in.used = true;
      r.parts.push_back(HlhsNewVertex{in.x, in.y, in.z, sign_of(in.edge)});
      const int d = (c + 1) % count;
      PlaneCrossing& out = list[static_cast<std::size_t>(d)];
      if (out.into) return Cut::Unpaired;
      for (int i = in.edge; i != out.edge;) {
        i = next_of(i, g);
        const HlhsVertex& p = vertex_of(i);
        r.parts.push_back(HlhsNewVertex{p.x, p.y, p.z, sign_of(i)});
      }
      out.used = true;
      r.parts.push_back(HlhsNewVertex{out.x, out.y, out.z, cut_sign});
      const int e = out.partner;
      if (!list[static_cast<std::size_t>(e)].into) return Cut::Unpaired;
      if (e == k) break;
      c = e;
    }
    r.part_ends.push_back(static_cast<int>(r.parts.size()));
  }
  return Cut::Parts;
}

// The candidate and the piece cut through each other: only the parts of the candidate on the
// viewer's side of the piece's plane take part, each in turn as the occluder.
Outcome cut_by_parts(Resolve& v, int q, int position) {
  HlhsRecord& r = hlhs();
  const HlhsPolygon plane = entry_of(v.work);
  const Cut cut = plane_parts(q, plane);
  if (cut != Cut::Parts) {
    detail::hlhs_cut_error(kHlhsSplitError, v.polygon);
    const HlhsVertex& first = vertex_of(entry_of(q).first);
    if (cut == Cut::Odd || plane.a * first.x + plane.b * first.y + plane.c * first.z + plane.d <= 0)
      return Outcome::Pass;
    const int relation = detail::hlhs_relation(entry_of(v.work), entry_of(q), false);
    edge_lists(v.work, q, relation);
    return outline(v, q, relation, position, false, false, false);
  }
  const std::size_t parts = r.part_ends.size();
  bool cut_here = false;
  for (std::size_t k = 0; k < parts; ++k) {
    const int e = detail::working_entry(2);
    entry_of(e).first = detail::slot_first(2);
    const int begin = k == 0 ? 0 : r.part_ends[k - 1];
    if (!detail::hlhs_store_piece(e, r.parts, begin, r.part_ends[k], kHlhsSlotVertices, q)) continue;
    const int relation = detail::hlhs_relation(entry_of(v.work), entry_of(e), false);
    if (relation == 0) continue;
    edge_lists(v.work, e, relation);
    if ((relation == 3 && (r.piece_edges.empty() || r.occluder_edges.empty())) ||
        r.piece_edges.size() + r.occluder_edges.size() < 3)
      continue;
    const Outcome o = outline(v, e, relation, position, false, k + 1 < parts, false);
    if (o == Outcome::Hidden || o == Outcome::Overflow) return o;
    if (o == Outcome::Split) cut_here = true;
  }
  return cut_here ? Outcome::Split : Outcome::Pass;
}

// Tests candidate q (at `position` of the candidate list) against the working piece.
Outcome test_candidate(Resolve& v, int q, int position) {
  HlhsRecord& r = hlhs();
  const int p = v.polygon;
  const bool earlier = r.rank[static_cast<std::size_t>(q)] < r.rank[static_cast<std::size_t>(p)];
  const HlhsPolygon& w = entry_of(v.work);
  const HlhsPolygon& g = entry_of(q);
  const int relation = detail::hlhs_relation(w, g, false);
  if (relation == 0) {
    if (earlier && !v.split) push_pair(q, p);
    return Outcome::Pass;
  }
  edge_lists(v.work, q, relation);
  if ((relation == 3 && (r.piece_edges.empty() || r.occluder_edges.empty())) ||
      r.piece_edges.size() + r.occluder_edges.size() < 3) {
    if (earlier && !v.split) push_pair(q, p);
    return Outcome::Pass;
  }
  // Polygons in one plane: the one stored later wins.
  const auto coplanar = [&]() {
    if (p >= q) {
      r.candidates[static_cast<std::size_t>(position)] = -q;
      return Outcome::Pass;
    }
    if (!v.split && !earlier && r.depth_position[static_cast<std::size_t>(p)] < r.depth_position[static_cast<std::size_t>(q)])
      push_pair(q, p);
    return outline(v, q, relation, position, true, false, earlier);
  };
  // Unless Q lies wholly in front (beyond the tolerance), the planes decide.
  if (w.zmax > g.zmin - kHlhsDepthTolerance) {
    switch (side_of(q, w)) {
      case Side::Front:
        break;
      case Side::Behind:
        // Behind the piece's plane, it cannot hide it; only when the piece lies behind its plane
        // too do they not overlap, and the pair is recorded.
        if (earlier && !v.split && side_of(v.work, g) == Side::Behind) push_pair(q, p);
        return Outcome::Pass;
      case Side::In:
        return coplanar();
      case Side::Both:
        switch (side_of(v.work, g)) {
          case Side::Front:
            return Outcome::Pass;
          case Side::Behind:
            break;
          case Side::In:
            return coplanar();
          case Side::Both:
            return cut_by_parts(v, q, position);
        }
        break;
    }
  }
  return outline(v, q, relation, position, true, false, earlier);
}

}  // namespace

void detail::hlhs_resolve_polygon(int p) {
  HlhsRecord& r = hlhs();
  build_candidates(p);
  Resolve v{p, p, -1, false};
  r.stack_count = 0;
  r.stack_top = slot_first(3);
  int position = 0;
  bool drawn = false;
  while (true) {
    Outcome o = Outcome::Pass;
    for (; position < static_cast<int>(r.candidates.size()); ++position) {
      const int q = r.candidates[static_cast<std::size_t>(position)];
      if (q < 0) continue;
      o = test_candidate(v, q, position);
      if (o == Outcome::Hidden || o == Outcome::Overflow) break;
      if (o == Outcome::Split) o = Outcome::Pass;
    }
    if (o != Outcome::Hidden) {
      hlhs_draw_polygon(v.work, p);
      drawn = true;
    }
    if (r.stack_count == 0) break;
    const HlhsStacked top = r.stack[static_cast<std::size_t>(--r.stack_count)];
    copy_to_slot(top.entry, 0);
    r.stack_top = entry_of(top.entry).first;
    v.work = working_entry(0);
    v.slot = 0;
    position = top.position + 1;
  }
  if (!drawn) r.state.marks[static_cast<std::size_t>(p)] = -1;
}

}  // namespace korval
