#include "graphics/core/polygons.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "graphics/core/colours.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"

namespace korval {

namespace {

// Error codes.
constexpr int kOutOfRange = 113;       // message 011, correctable
constexpr int kTooManyVertices = 512;  // message 051, error: the polygon is closed early
constexpr int kSingular = 502;         // message 050, error: no fill
constexpr int kDegenerate = 522;       // message 052, error: no fill
constexpr int kScanConversion = 542;   // message 054, error: no fill

// Subtypes: of the class-12 order, the fill kind; of the colour order, the definitions and runs.
constexpr int kFillKind = 1;
constexpr int kPatternDefinition = 2;
constexpr int kHatchDefinition = 3;
constexpr int kPatternRun = 6;

// A further order of a pattern definition carries the type + 256.
constexpr int kContinuation = 256;

// The highest fill type, and the highest with the device filling.
constexpr int kLastFillType = 127;
constexpr int kLastDeviceFillType = 8191;

// The angles of the library types 3-10 at start-up: 135, 90, 45, 0, 157.5, 112.5, 67.5, 22.5 degrees.
constexpr std::array<float, kLibraryTypes> kStartAngles = {2.3561945F, 1.5707964F, 0.7853982F, 0.0F,
                                                           2.7488937F, 1.9634955F, 1.1780972F, 0.3926991F};

// The most hatch lines or pixel rows of one polygon; a polygon needing more is not filled.
constexpr double kMostLines = 1e7;

using Vertex = std::array<float, 3>;

// One edge of the polygon in the hatch frame, its lower end first.
struct Edge {
  double lo_x, lo_y, lo_z;
  double hi_x, hi_y, hi_z;
};

// A crossing of a hatch line with an edge.
struct Crossing {
  double x, z;
};

// One stage of the polygon clipper: the first and previous vertex it has seen.
struct ClipStage {
  bool started = false;
  Point4 first{};
  Point4 previous{};
};

// The module's record.
struct PolygonsRecord {
  PolygonState state;
  std::vector<Vertex> vertices;  // the work area: the collected polygon in window coordinates
  std::vector<Point4> clipped;
  std::array<ClipStage, 6> stages{};
  std::vector<Vertex> frame;  // the polygon in the frame a fill works in
  std::vector<Edge> edges;
  std::vector<std::size_t> active;
  std::vector<Crossing> crossings;
  std::vector<int> run;
  bool collecting = false;  // hidden-line collection was on for the polygon being drawn
  bool three_d = false;     // the polygon came from POLY3
  HiddenLinePolygon polygon_hook = nullptr;
  HiddenLineHatch hatch_hook = nullptr;
};

PolygonsRecord polygons;

bool is_library(int type) {
  return type >= kFirstLibraryType && type <= kLastLibraryType;
}

// The library type whose angle and tile a fill type uses: below 4 type 3, above 10 type 3 + (type
// - 11) mod 8.
int library_type(int type) {
  if (type < kFirstLibraryType) return kFirstLibraryType;
  if (type > kLastLibraryType) return kFirstLibraryType + (type - 11) % kLibraryTypes;
  return type;
}

// The bit of a library type's definition in a slot's fill state: hatches 0-7, patterns 8-15.
std::uint32_t held_bit(int type, bool hatch) {
  return 1U << static_cast<unsigned>(type - kFirstLibraryType + (hatch ? 0 : kLibraryTypes));
}

bool held(int slot, int type, bool hatch) {
  return slot > 0 && (fill_sent(slot) & held_bit(type, hatch)) != 0;
}

// A library type's tile: rows x columns cells of colour indexes, row by row.
struct Tile {
  int rows = 0;
  int columns = 0;
  std::array<int, 16> cells{};
  int cell(int number) const { return cells[static_cast<std::size_t>(number - 1)]; }
};

// Types 3-5 have 2 x 2 cells, 6-10 4 x 4; a cell of the fill routines' flag array holds 1, except
// type 5's cells, which hold the colour indexes 1-4.
Tile library_tile(int type) {
  type = library_type(type);
  Tile t;
  t.rows = t.columns = type <= 5 ? 2 : 4;
  for (int k = 1; k <= t.rows * t.columns; ++k)
    t.cells[static_cast<std::size_t>(k - 1)] = type == 5 ? k : fill_flag(type, k) ? 1 : 0;
  return t;
}

// The hatch angle of a fill type.
float angle_of(int type) {
  return polygons.state.hatch_angles[static_cast<std::size_t>(library_type(type) - kFirstLibraryType)];
}

// The current device's capability word (0 with none) and its entry.
int capability() {
  const int slot = current_slot();
  return slot > 0 ? device_entry(slot).capability : 0;
}

// True when a library pattern can be drawn on a device with these capabilities in the sub-style.
bool pattern_drawable(int caps, int sub_style) {
  if (sub_style == 2) return (caps & (kDrawsStrokeText | kPatternPlaneFill)) != 0;
  if (sub_style == 0) return true;
  return (caps & (kDrawsStrokeText | kPatternPlaneFill | kFillsPatterns)) != 0;
}

bool finite(const Vertex& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// x, y, z of a homogeneous point, divided by its weight unless it is exactly 1.
Vertex divided(const Point4& p) {
  if (p[3] == 1.0F) return {p[0], p[1], p[2]};
  return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

// Sends a point order straight to the device.
void send_point(int subtype, double x, double y, double z) {
  DriverBlock& b = driver_block();
  b.parameter(1) = word_of(static_cast<float>(x));
  b.parameter(2) = word_of(static_cast<float>(y));
  b.parameter(3) = word_of(static_cast<float>(z));
  ORDPAR(kPointOrder, subtype, &b.parameter(1), 3);
}

// Draws the closed outline of window points through the pipeline, untransformed: a move to the
// first, draws to the others and back to the first.
void draw_outline(std::span<const Vertex> vertices) {
  if (vertices.empty()) return;
  TransformationState& t = transformation_state();
  const bool active = t.active;
  t.active = false;
  const std::size_t k = vertices.size();
  PointRecord r;
  for (std::size_t i = 0; i <= k; ++i) {
    const Vertex& v = vertices[i % k];
    r.p = {v[0], v[1], v[2], 1.0F};
    r.pen = i == 0 ? 0 : 1;
    r.relative = 0;
    PIPOUT(r);
  }
  t.active = active;
}

// A polygon the library does not fill: the error, then its outline.
void unfilled(std::span<const Vertex> vertices, int code, int value) {
  ERRREP(code, value);
  draw_outline(vertices);
}

// The device fills the polygon itself: the definition it lacks, then the vertices as point orders
// between the fill-style orders.
void device_fill(std::span<const Vertex> vertices, int type, bool hatch) {
  if (vertices.empty()) return;
  if (is_library(type) && !held(current_slot(), type, hatch)) FILDEF(type, hatch);
  ORDCSV(kAttributeOrder, kFillStyleAttribute, type);
  const std::size_t k = vertices.size();
  for (std::size_t i = 0; i <= k; ++i) {
    const Vertex& v = vertices[i % k];
    send_point(i == 0 ? kMovePoint : kDrawPoint, v[0], v[1], v[2]);
  }
  ORDCSV(kAttributeOrder, kFillStyleAttribute, 0);
  current_point_state().pen_up = true;
}

// The device fills a pattern itself when it fills patterns (bit value 8) and the type is not above
// its highest pattern type (count A), a hatch when it hatches (bit value 16) up to its highest
// hatch type (count B); true when it did.
bool filled_by_device(std::span<const Vertex> vertices, int type, bool hatch) {
  const int slot = current_slot();
  if (slot <= 0) return false;
  const DeviceEntry& entry = device_entry(slot);
  const bool able = (entry.capability & (hatch ? kHatchesItself : kFillsPatterns)) != 0;
  if (!able || type > (hatch ? entry.count_b : entry.count_a)) return false;
  device_fill(vertices, type, hatch);
  return true;
}

// The pairs of crossings of the lines y = base + k * step (whole k, from the last at or below the
// polygon's lowest y up to its highest) with the polygon's edges: an edge crosses a line when
// exactly one of its ends lies strictly above it. Each pair in x order goes to emit(x1, z1, x2,
// z2, y). The edges are swept in y, so a line costs only the edges it meets. False when the
// polygon would need more than kMostLines lines.
template <class Emit>
bool scan_lines(std::span<const Vertex> pts, double base, double step, Emit&& emit) {
  PolygonsRecord& r = polygons;
  const std::size_t k = pts.size();
  if (k < 2) return true;
  double ymin = pts[0][1], ymax = pts[0][1];
  r.edges.clear();
  for (std::size_t i = 0; i < k; ++i) {
    const Vertex& a = pts[i];
    const Vertex& b = pts[(i + 1) % k];
    ymin = std::min<double>(ymin, a[1]);
    ymax = std::max<double>(ymax, a[1]);
    if (a[1] == b[1]) continue;
    const bool up = a[1] < b[1];
    const Vertex& lo = up ? a : b;
    const Vertex& hi = up ? b : a;
    r.edges.push_back({lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]});
  }
  const double first = std::floor((ymin - base) / step);
  const double last = std::floor((ymax - base) / step);
  if (!(last - first < kMostLines)) return false;
  std::sort(r.edges.begin(), r.edges.end(), [](const Edge& a, const Edge& b) { return a.lo_y < b.lo_y; });
  r.active.clear();
  std::size_t next = 0;
  const auto lines = static_cast<long long>(last - first);
  for (long long n = 0; n <= lines; ++n) {
    const double y = base + (first + static_cast<double>(n)) * step;
    while (next < r.edges.size() && r.edges[next].lo_y <= y) r.active.push_back(next++);
    r.crossings.clear();
    std::size_t kept = 0;
    for (std::size_t e : r.active) {
      const Edge& edge = r.edges[e];
      if (edge.hi_y <= y) continue;
      r.active[kept++] = e;
      const double t = (y - edge.lo_y) / (edge.hi_y - edge.lo_y);
      r.crossings.push_back(
          {edge.lo_x + (edge.hi_x - edge.lo_x) * t, edge.lo_z + (edge.hi_z - edge.lo_z) * t});
    }
    r.active.resize(kept);
    std::sort(r.crossings.begin(), r.crossings.end(),
              [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    for (std::size_t c = 0; c + 1 < r.crossings.size(); c += 2)
      emit(r.crossings[c].x, r.crossings[c].z, r.crossings[c + 1].x, r.crossings[c + 1].z, y);
  }
  return true;
}

// ---- The polygon's own plane ----

// The frame of a fill in the polygon's own plane: user coordinates (window ones through the
// inverse of T), rotated so that the plane's normal is the z axis.
struct PlaneFrame {
  Matrix4 rotation = kIdentity;  // user to plane
  bool transformed = false;      // T is active
  Matrix4 t{};                   // T
  float z = 0.0F;                // the plane's z in the frame

  // A point of the frame back in window coordinates.
  Vertex window(double u, double v, double w) const {
    const Point4 p = {static_cast<float>(u), static_cast<float>(v), static_cast<float>(w), 0.0F};
    // The inverse of a rotation is its transpose.
    Point4 user = {0, 0, 0, 1.0F};
    for (std::size_t r = 0; r < 3; ++r)
      user[r] = rotation[4 * r] * p[0] + rotation[4 * r + 1] * p[1] + rotation[4 * r + 2] * p[2];
    return divided(transformed ? korval::transformed(t, user) : user);
  }
};

// The rotation that takes the unit normal n to the z axis: about n x z by the angle between them;
// a normal along -z turns about the x axis.
Matrix4 rotation_to_z(double nx, double ny, double nz) {
  Matrix4 m = kIdentity;
  const double s = std::sqrt(nx * nx + ny * ny);  // the sine of the angle
  if (s < 1e-12) {
    if (nz < 0) m[5] = m[10] = -1.0F;
    return m;
  }
  // Axis k = n x z / s = (ny, -nx, 0) / s; cosine c = nz.
  const double kx = ny / s, ky = -nx / s, c = nz, v = 1.0 - c;
  const double r[3][3] = {
      {c + kx * kx * v, kx * ky * v, ky * s}, {kx * ky * v, c + ky * ky * v, -kx * s}, {-ky * s, kx * s, c}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      m[static_cast<std::size_t>(4 * col + row)] = static_cast<float>(r[row][col]);
  return m;
}

// Takes the collected polygon into its plane (into the record's frame) and sets up plane; false,
// with the error and the outline drawn, when T cannot be inverted (502) or there is no plane (522).
bool into_plane(std::span<const Vertex> vertices, PlaneFrame& plane) {
  PolygonsRecord& r = polygons;
  const TransformationState& ts = transformation_state();
  plane.transformed = ts.active;
  plane.t = ts.matrix;
  Matrix4 inverse = ts.matrix;
  if (ts.active) {
    int singular = 0;
    MATINV(inverse, singular);
    if (singular != 0) {
      unfilled(vertices, kSingular, singular);
      return false;
    }
  }
  r.frame.clear();
  for (const Vertex& v : vertices)
    r.frame.push_back(ts.active ? divided(korval::transformed(inverse, {v[0], v[1], v[2], 1.0F})) : v);
  double nx = 0, ny = 0, nz = 1;
  if (r.three_d) {
    const Vertex& a = r.frame[0];
    const double tolerance = window_state().tolerance;
    bool found = false;
    for (std::size_t i = 2; i < r.frame.size() && !found; ++i) {
      const Vertex& b = r.frame[1];
      const Vertex& c = r.frame[i];
      const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
      const double wx = c[0] - a[0], wy = c[1] - a[1], wz = c[2] - a[2];
      nx = uy * wz - uz * wy;
      ny = uz * wx - ux * wz;
      nz = ux * wy - uy * wx;
      const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
      if (length > tolerance) {
        nx /= length, ny /= length, nz /= length;
        found = true;
      }
    }
    if (!found) {
      unfilled(vertices, kDegenerate, 0);
      return false;
    }
  }
  plane.rotation = rotation_to_z(nx, ny, nz);
  for (Vertex& v : r.frame) {
    const Point4 p = korval::transformed(plane.rotation, {v[0], v[1], v[2], 0.0F});
    v = {p[0], p[1], p[2]};
  }
  plane.z = r.frame[0][2];
  return true;
}

// Hands the hatch of the polygon just collected to the hidden-line module as it looks in window
// coordinates: the angle of its lines and their spacing seen in the window's x-y plane.
// p is a point of the polygon in the plane's frame.
void hand_over_hatch(const PlaneFrame* plane, const Vertex& p, double angle, double spacing) {
  PolygonsRecord& r = polygons;
  if (!r.collecting || r.hatch_hook == nullptr) return;
  if (plane == nullptr) {
    r.hatch_hook(static_cast<float>(angle), static_cast<float>(spacing));
    return;
  }
  const double c = std::cos(angle), s = std::sin(angle);
  const Vertex o = plane->window(p[0], p[1], p[2]);
  const Vertex along = plane->window(p[0] + c * spacing, p[1] + s * spacing, p[2]);
  const Vertex across = plane->window(p[0] - s * spacing, p[1] + c * spacing, p[2]);
  const double dx = along[0] - o[0], dy = along[1] - o[1];
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0)) return;
  const double seen = std::abs(dx * (across[1] - o[1]) - dy * (across[0] - o[0])) / length;
  r.hatch_hook(static_cast<float>(std::atan2(dy, dx)), static_cast<float>(seen));
}

// ---- Clipping ----

// The window face f of the clipper (0 xmin, 1 xmax, 2 ymin, 3 ymax, 4 zmin, 5 zmax): its axis and
// bound; a homogeneous point is inside xmin when x >= xmin * w, inside xmax when x <= xmax * w.
struct Face {
  std::size_t axis;
  bool lower;
  float bound;
  bool inside(const Point4& p) const { return lower ? p[axis] >= bound * p[3] : p[axis] <= bound * p[3]; }
  // The point where the homogeneous edge from p to q crosses the face.
  Point4 crossing(const Point4& p, const Point4& q) const {
    const float dp = bound * p[3] - p[axis];
    const float dq = bound * q[3] - q[axis];
    const float t = dp / (dp - dq);
    return {p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, p[2] + (q[2] - p[2]) * t,
            p[3] + (q[3] - p[3]) * t};
  }
};

Face face_of(int f) {
  const WindowAxis& a = window_state().axis[static_cast<std::size_t>(f / 2)];
  return {static_cast<std::size_t>(f / 2), f % 2 == 0, f % 2 == 0 ? a.lower : a.upper};
}

int face_count() {
  return window_state().count == 2 ? 4 : 6;
}

// Passes a point into clipper stage f.
void clip_into(int f, const Point4& p, std::vector<Point4>& out) {
  if (f == face_count()) {
    out.push_back(p);
    return;
  }
  ClipStage& s = polygons.stages[static_cast<std::size_t>(f)];
  const Face face = face_of(f);
  const bool in = face.inside(p);
  if (!s.started) {
    s.started = true;
    s.first = p;
  } else if (face.inside(s.previous) != in) {
    clip_into(f + 1, face.crossing(s.previous, p), out);
  }
  if (in) clip_into(f + 1, p, out);
  s.previous = p;
}

// Closes clipper stage f and the ones after it: the edge back to the stage's first point.
void clip_close(int f, std::vector<Point4>& out) {
  if (f == face_count()) return;
  ClipStage& s = polygons.stages[static_cast<std::size_t>(f)];
  if (s.started) {
    const Face face = face_of(f);
    if (face.inside(s.previous) != face.inside(s.first))
      clip_into(f + 1, face.crossing(s.previous, s.first), out);
  }
  s.started = false;
  clip_close(f + 1, out);
}

// Checks the vertex count (argument n_argument) and the fill type; false when nothing can be drawn.
bool checked(std::span<const float> x, std::span<const float> y, int& n, int n_argument, int& fill_type) {
  set_argument_number(n_argument);
  n = ARGCHK(n, 3, kPolygonVertices);
  set_argument_number(n_argument + 1);
  fill_type = ARGCHK(fill_type, 1, polygons.state.sub_style == 0 ? kLastDeviceFillType : kLastFillType);
  n = std::min<int>(n, static_cast<int>(std::min(x.size(), y.size())));
  return n >= 3;
}

}  // namespace

PolygonState& polygon_state() {
  return polygons.state;
}

void POLY3(std::span<const float> x, std::span<const float> y, std::span<const float> z, int n,
           int fill_type) {
  if (!ENTCHK(kPoly3Routine, 0)) return;
  if (!checked(x, y, n, 4, fill_type)) return;
  n = std::min<int>(n, static_cast<int>(z.size()));
  if (n < 3) return;
  polygons.three_d = true;
  POLOUT(x, y, z, n, fill_type);
}

void POLY(std::span<const float> x, std::span<const float> y, int n, int fill_type) {
  if (!ENTCHK(kPolyRoutine, 0)) return;
  if (!checked(x, y, n, 3, fill_type)) return;
  polygons.three_d = false;
  POLOUT(x, y, {}, n, fill_type);
}

void HTCDEF(int type, float angle) {
  if (!ENTCHK(kHtcdefRoutine, 1)) return;
  set_argument_number(1);
  type = ARGCHK(type, kFirstLibraryType, kLastFillType);
  if (!std::isfinite(angle)) {
    set_argument_number(2);
    ERRREP(kOutOfRange, 0);
    return;
  }
  if (type > kLastLibraryType) {
    const std::int32_t words[2] = {type,
                                   static_cast<std::int32_t>(std::clamp(angle * 100.0F, -2.0e9F, 2.0e9F))};
    ORDPAR(kColourOrder, kHatchDefinition, words, 2);
    return;
  }
  polygons.state.hatch_angles[static_cast<std::size_t>(type - kFirstLibraryType)] = angle;
  for (int slot = 1; slot <= kDeviceSlots; ++slot) fill_sent(slot) &= ~held_bit(type, true);
}

void PITYP(int mode) {
  if (!ENTCHK(kPitypRoutine, 1)) return;
  set_argument_number(1);
  polygons.state.fill_mode = ARGCHK(mode, 0, 2);
}

void PISIZ(float width, float height, float spacing) {
  if (!ENTCHK(kPisizRoutine, -1)) return;
  PolygonState& s = polygons.state;
  const float tolerance = window_state().tolerance;
  if (width > tolerance) s.pattern_width = width;
  if (height > tolerance) s.pattern_height = height;
  if (spacing > tolerance) s.hatch_spacing = spacing;
}

void PIREF(float x, float y) {
  if (!ENTCHK(kPirefRoutine, -1)) return;
  // A point that is not finite would put the hatch lines nowhere: the old one stays.
  if (std::isfinite(x) && std::isfinite(y)) polygons.state.reference = {x, y};
}

void POLOUT(std::span<const float> x, std::span<const float> y, std::span<const float> z, int n,
            int fill_type) {
  PolygonsRecord& r = polygons;
  PolygonState& ps = r.state;
  const int caps = capability();
  int type = fill_type;
  int kind = fill_type;
  if (fill_type > 2) {
    int high = 0;
    if (type >= 128) {
      high = (type - 128) / 128;
      type = 128 + type % 128;
    }
    const int mode = ps.fill_mode == 1 || ps.fill_mode == 2 ? ps.fill_mode
                     : (caps & kPrefersPatterns) != 0       ? 2
                                                            : 1;
    kind = 2 + mode;
    ORDCSV(kClass12Order, kFillKind, mode + 4 * high);
    const bool hatch = kind == 3;
    if (ps.sub_style == 0 && is_library(type) && !held(current_slot(), type, hatch)) FILDEF(type, hatch);
    if (kind == 4 && !pattern_drawable(caps, ps.sub_style)) kind = type = 2;
  }
  ps.fill_type = type;

  // Clipping and collection are off while the polygon is drawn: it is clipped as a polygon here and
  // handed to the hidden-line module whole.
  WindowState& window = window_state();
  const bool clipping = window.clipping;
  int& collection = run_switch(kHiddenLineSwitch);
  const int collecting = collection;
  window.clipping = false;
  collection = 0;
  r.collecting = collecting != 0;

  const bool library_fill = (kind == 3 || kind == 4) && ps.sub_style != 0;
  if (!library_fill) ORDCSV(kAttributeOrder, kFillStyleAttribute, type);
  CurrentPointState& current = current_point_state();
  const float current_z = current.point[2];
  auto z_of = [&](int i) { return z.empty() ? current_z : z[static_cast<std::size_t>(i)]; };
  current.point = {x[0], y[0], z_of(0)};

  // The polygon in window coordinates, clipped when clipping is on.
  const TransformationState& t = transformation_state();
  auto window_point = [&](int i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const Point4 p = {x[k], y[k], z_of(i), 1.0F};
    return t.active ? transformed(t.matrix, p) : p;
  };
  r.vertices.clear();
  bool closed_early = false;
  auto take = [&](const Point4& p) {
    if (r.vertices.size() == static_cast<std::size_t>(kPolygonVertices)) {
      if (!closed_early) ERRREP(kTooManyVertices, kPolygonVertices + 1);
      closed_early = true;
      return;
    }
    r.vertices.push_back(divided(p));
  };
  if (!clipping) {
    for (int i = 0; i < n; ++i) take(window_point(i));
  } else {
    r.clipped.clear();
    for (int i = 0; i <= n; ++i) POLCLP(window_point(i % n), i == n, r.clipped);
    // The clipper passes the closing vertex on when it lies inside.
    if (r.clipped.size() > 1 && r.clipped.back() == r.clipped.front()) r.clipped.pop_back();
    for (const Point4& p : r.clipped) take(p);
  }
  const std::span<const Vertex> vertices(r.vertices);

  if (!library_fill) draw_outline(vertices);
  if (r.collecting && r.polygon_hook != nullptr && vertices.size() >= 3) r.polygon_hook(vertices, fill_type);
  if (library_fill) {
    if (!std::all_of(vertices.begin(), vertices.end(), finite)) {
      unfilled(vertices, kScanConversion, 0);
    } else if (kind == 3) {
      HATFIL(vertices, type);
    } else {
      PATFIL(vertices, type);
    }
  } else {
    ORDCSV(kAttributeOrder, kFillStyleAttribute, 0);
  }
  if (ps.edge_colour >= 0 && !vertices.empty()) {
    const int colour = colour_state().current;
    select_colour(ps.edge_colour);
    draw_outline(vertices);
    select_colour(colour);
  }
  window.clipping = clipping;
  collection = collecting;
  r.collecting = false;
}

void POLCLP(const Point4& p, bool last, std::vector<Point4>& out) {
  clip_into(0, p, out);
  if (last) clip_close(0, out);
}

void FILDEF(int type, bool hatch) {
  if (!is_library(type)) return;
  if (hatch) {
    const std::int32_t words[2] = {type, static_cast<std::int32_t>(angle_of(type) * 100.0F)};
    ORDPAR(kColourOrder, kHatchDefinition, words, 2);
  } else {
    const Tile tile = library_tile(type);
    send_pattern(type, tile.rows, tile.columns,
                 std::span<const int>(tile.cells).first(static_cast<std::size_t>(tile.rows * tile.columns)));
  }
  const int slot = current_slot();
  if (slot > 0) fill_sent(slot) |= held_bit(type, hatch);
}

void send_pattern(int type, int rows, int columns, std::span<const int> cells) {
  const std::size_t total = std::min(cells.size(), static_cast<std::size_t>(std::max(0, rows * columns)));
  std::array<std::int32_t, 3 + kFirstPatternCells> words{};
  words[0] = type;
  words[1] = rows;
  words[2] = columns;
  std::size_t sent = std::min(total, static_cast<std::size_t>(kFirstPatternCells));
  std::copy_n(cells.begin(), sent, words.begin() + 3);
  ORDPAR(kColourOrder, kPatternDefinition, words.data(), static_cast<int>(3 + sent));
  while (sent < total) {
    const std::size_t k = std::min(total - sent, static_cast<std::size_t>(kFurtherPatternCells));
    words[0] = type + kContinuation;
    std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(sent), k, words.begin() + 1);
    ORDPAR(kColourOrder, kPatternDefinition, words.data(), static_cast<int>(1 + k));
    sent += k;
  }
}

void HATFIL(std::span<const Vertex> vertices, int fill_type) {
  PolygonsRecord& r = polygons;
  const PolygonState& ps = r.state;
  if (filled_by_device(vertices, fill_type, true) || vertices.size() < 3) return;
  PlaneFrame plane;
  const bool own_plane = ps.sub_style == 2;
  if (own_plane) {
    if (!into_plane(vertices, plane)) return;
  } else {
    r.frame.assign(vertices.begin(), vertices.end());
  }
  const Vertex origin = r.frame[0];
  // Rotated by -angle, the hatch lines run along x.
  const double angle = angle_of(fill_type);
  const double c = std::cos(angle), s = std::sin(angle);
  for (Vertex& v : r.frame) {
    const double u = c * v[0] + s * v[1];
    const double w = -s * v[0] + c * v[1];
    v[0] = static_cast<float>(u);
    v[1] = static_cast<float>(w);
  }
  const double base = -s * ps.reference[0] + c * ps.reference[1];
  auto back = [&](double u, double v, double w) -> Vertex {
    const double px = c * u - s * v, py = s * u + c * v;
    if (own_plane) return plane.window(px, py, w);
    return {static_cast<float>(px), static_cast<float>(py), static_cast<float>(w)};
  };
  scan_lines(r.frame, base, ps.hatch_spacing, [&](double x1, double z1, double x2, double z2, double y) {
    const Vertex a = back(x1, y, z1);
    const Vertex b = back(x2, y, z2);
    send_point(kMovePoint, a[0], a[1], a[2]);
    send_point(kDrawPoint, b[0], b[1], b[2]);
  });
  current_point_state().pen_up = true;
  hand_over_hatch(own_plane ? &plane : nullptr, origin, angle, ps.hatch_spacing);
}

void PATFIL(std::span<const Vertex> vertices, int fill_type) {
  PolygonsRecord& r = polygons;
  const PolygonState& ps = r.state;
  if (filled_by_device(vertices, fill_type, false) || vertices.size() < 3) return;
  // The device's raster steps in normalised units; without them the polygon gets fill type 2.
  std::array<float, 7> reals{};
  DEVCAP(std::span<int>(), 0, reals, 7);
  const float step_x = reals[4], step_y = reals[6];
  if (!(step_x > 0.0F && step_y > 0.0F)) {
    ORDCSV(kAttributeOrder, kFillStyleAttribute, 2);
    draw_outline(vertices);
    ORDCSV(kAttributeOrder, kFillStyleAttribute, 0);
    return;
  }
  const double per_x = std::max(1.0, std::round(1.0 / step_x));
  const double per_y = std::max(1.0, std::round(1.0 / step_y));
  // Window coordinates to pixels: the window's mapping onto the viewport, in pixels (a x + b).
  const WindowState& w = window_state();
  const ViewportState& vp = viewport_state();
  double a[2], b[2];
  for (std::size_t k = 0; k < 2; ++k) {
    const double per = k == 0 ? per_x : per_y;
    a[k] = vp.extent[k] / w.axis[k].extent * per;
    b[k] = ((-w.axis[k].lower / w.axis[k].extent - 0.5) * vp.extent[k] + vp.centre[k]) * per;
  }
  // In the polygon's own plane, each pixel's place in the plane comes from the inverse of the
  // plane-to-pixel mapping.
  PlaneFrame plane;
  const bool own_plane = ps.sub_style == 2;
  double inverse[3][3] = {};
  if (own_plane) {
    if (!into_plane(vertices, plane)) return;
    // The columns: the plane's u and v directions and its origin, through to homogeneous pixels.
    double h[3][3];
    const std::array<std::array<float, 3>, 3> from = {{{1, 0, 0}, {0, 1, 0}, {0, 0, plane.z}}};
    for (int col = 0; col < 3; ++col) {
      const auto& f = from[static_cast<std::size_t>(col)];
      Point4 user = {0, 0, 0, col == 2 ? 1.0F : 0.0F};
      for (std::size_t row = 0; row < 3; ++row)
        user[row] = plane.rotation[4 * row] * f[0] + plane.rotation[4 * row + 1] * f[1] +
                    plane.rotation[4 * row + 2] * f[2];
      const Point4 wp = plane.transformed ? transformed(plane.t, user) : user;
      h[0][col] = a[0] * wp[0] + b[0] * wp[3];
      h[1][col] = a[1] * wp[1] + b[1] * wp[3];
      h[2][col] = wp[3];
    }
    const double det = h[0][0] * (h[1][1] * h[2][2] - h[1][2] * h[2][1]) -
                       h[0][1] * (h[1][0] * h[2][2] - h[1][2] * h[2][0]) +
                       h[0][2] * (h[1][0] * h[2][1] - h[1][1] * h[2][0]);
    if (!(std::abs(det) > 1e-12)) {
      unfilled(vertices, kSingular, 1);
      return;
    }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
        inverse[i][j] = (h[i1][j1] * h[i2][j2] - h[i1][j2] * h[i2][j1]) / det;
      }
  }
  r.frame.clear();
  for (const Vertex& v : vertices)
    r.frame.push_back(
        {static_cast<float>(a[0] * v[0] + b[0]), std::round(static_cast<float>(a[1] * v[1] + b[1])), v[2]});

  const Tile tile = library_tile(fill_type);
  const double cell_width = ps.pattern_width / tile.columns, cell_height = ps.pattern_height / tile.rows;
  auto modulo = [](long long v, int m) { return static_cast<int>(((v % m) + m) % m); };
  scan_lines(r.frame, 0.0, 1.0, [&](double x1, double, double x2, double, double y) {
    const long long first = std::llround(x1 + 0.5), last = std::llround(x2 - 0.5);
    if (first > last) return;
    const long long row = std::llround(y);
    r.run.clear();
    for (long long px = first; px <= last; ++px) {
      int column = 0, up = 0;
      if (own_plane) {
        const double hx = inverse[0][0] * px + inverse[0][1] * row + inverse[0][2];
        const double hy = inverse[1][0] * px + inverse[1][1] * row + inverse[1][2];
        const double hw = inverse[2][0] * px + inverse[2][1] * row + inverse[2][2];
        column = modulo(static_cast<long long>(std::floor((hx / hw - ps.reference[0]) / cell_width)),
                        tile.columns);
        up = modulo(static_cast<long long>(std::floor((hy / hw - ps.reference[1]) / cell_height)), tile.rows);
      } else {
        column = modulo(px, tile.columns);
        up = modulo(row, tile.rows);
      }
      r.run.push_back(tile.cell(tile.columns * (tile.rows - 1 - up) + column + 1));
    }
    PATSPN(static_cast<int>(first), static_cast<int>(row), r.run);
  });
}

void PATSPN(int x, int y, std::span<const int> indexes) {
  if (indexes.empty()) return;
  DriverBlock& b = driver_block();
  std::size_t sent = 0;
  do {
    const std::size_t k = std::min(indexes.size() - sent, static_cast<std::size_t>(kRunIndexes));
    b.parameter(1) = x + static_cast<int>(sent);
    b.parameter(2) = y;
    std::copy_n(indexes.begin() + static_cast<std::ptrdiff_t>(sent), k, &b.parameter(3));
    ORDPAR(kColourOrder, kPatternRun, &b.parameter(1), static_cast<int>(2 + k));
    sent += k;
  } while (sent < indexes.size());
}

void set_hidden_line_polygon(HiddenLinePolygon collect) {
  polygons.polygon_hook = collect;
}

void set_hidden_line_hatch(HiddenLineHatch collect) {
  polygons.hatch_hook = collect;
}

void start_polygons() {
  PolygonsRecord& r = polygons;
  r.state = PolygonState{};
  r.state.hatch_angles = kStartAngles;
  r.stages = {};
  r.vertices.reserve(kPolygonVertices);
}

void reset_polygons() {
  polygons = PolygonsRecord{};
  polygons.state.hatch_angles = kStartAngles;
}

}  // namespace korval
