#include "graphics/core/lines.h"

#include <cmath>
#include <span>

#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/kolp.h"

namespace korval {

namespace {

// The smallest weight in front of the eye.
constexpr float kSmallestWeight = 1e-6F;

// The highest pen.
constexpr int kHighestPen = 255;

// The module's record.
struct LinesRecord {
  CurrentPointState current;
  HiddenLinePoint hidden = nullptr;
};

LinesRecord lines;

// The point order subtype of a relative flag.
constexpr int kPointSubtype[4] = {kDrawPoint, kDrawPoint, kBaselinePoint, kUpVectorPoint};

// x, y, z of a homogeneous point, divided by its weight unless it is exactly 1.
inline void dehomogenise(const Point4& p, std::array<float, 3>& out) {
  if (p[3] == 1.0F) {
    out = {p[0], p[1], p[2]};
  } else {
    out = {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
  }
}

inline bool finite(const std::array<float, 3>& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Sends a point order.
inline void send_point(int subtype, const std::array<float, 3>& p) {
  ORDPAR(kPointOrder, subtype, std::span<const float>(p));
}

// Hands a point to the hidden-line module while collection is on.
inline void collect(const std::array<float, 3>& p, int code) {
  if (lines.hidden != nullptr && run_switch(kHiddenLineSwitch) != 0) lines.hidden(p, code);
}

// The three-dimensional window's cut of an end behind the eye (weight below 1e-6): the end with the
// small weight becomes the point where the segment from P to Q meets z = zmax * w. Sets the moved
// flags of the cut end; false when nothing of the segment is in front of the eye.
bool cut_behind_eye(PointRecord& r, const Point4& q, float zmax, bool& start_moved, bool& end_moved) {
  const Point4& p = r.p;
  const bool p_behind = p[3] < kSmallestWeight;
  const bool q_behind = q[3] < kSmallestWeight;
  if (!p_behind && !q_behind) return true;
  if (p_behind && q_behind) return false;
  const std::array<float, 3>& other = p_behind ? r.start : r.end;
  if (other[2] > zmax) return false;
  const float from_p = p[3] * zmax - p[2];
  const float t = from_p / ((q[2] - zmax * q[3]) + from_p);
  const float w = p[3] + (q[3] - p[3]) * t;
  const std::array<float, 3> cut = {(p[0] + (q[0] - p[0]) * t) / w, (p[1] + (q[1] - p[1]) * t) / w, zmax};
  if (p_behind) {
    r.end = cut;
    end_moved = true;
  } else {
    r.start = cut;
    start_moved = true;
  }
  return true;
}

// The shared body of LINE and LINE3.
void line_entry(int routine, int pen_argument, float x, float y, float z, int pen) {
  CurrentPointState& c = lines.current;
  c.point = {x, y, z};
  if (!ENTCHK(routine, 0)) return;
  if (pen < 0 || pen > kHighestPen) {
    set_argument_number(pen_argument);
    pen = ARGCHK(pen, 0, kHighestPen);
  }
  PointRecord r;
  r.p = {x, y, z, 1.0F};
  r.pen = pen;
  PIPOUT(r);
}

}  // namespace

CurrentPointState& current_point_state() {
  return lines.current;
}

void LINE(float x, float y, int pen) {
  line_entry(kLineRoutine, 3, x, y, lines.current.point[2], pen);
}

void LINE3(float x, float y, float z, int pen) {
  line_entry(kLine3Routine, 4, x, y, z, pen);
}

int PIPOUT(PointRecord& r) {
  CurrentPointState& c = lines.current;
  USRTRF(r.p);
  r.clip = kClipWhole;
  if (r.relative != 0)
    for (std::size_t i = 0; i < 4; ++i) r.p[i] += c.last[i];
  if (r.pen != 0) {
    const bool clipping = window_state().clipping;
    dehomogenise(r.p, r.end);
    if (clipping || c.pen_up) {
      dehomogenise(c.last, r.start);
      if (clipping) CLPSEG(r);
    }
    const bool move = c.pen_up || (r.clip & kClipStartMoved) != 0;
    if (r.clip != kClipOutside && (!finite(r.end) || (move && !finite(r.start)))) r.clip = kClipOutside;
    if (r.clip != kClipOutside) {
      if (move) {
        send_point(kMovePoint, r.start);
        collect(r.start, kHiddenMove);
      }
      if (r.pen != c.pen) {
        c.pen = r.pen;
        ORDCSV(kAttributeOrder, kLineTypeAttribute, r.pen);
      }
      const int subtype = kPointSubtype[r.relative & 3];
      send_point(subtype, r.end);
      if (subtype == kDrawPoint) collect(r.end, kHiddenDraw);
      c.pen_up = false;
      if (r.relative == 3) return r.clip;
    }
  }
  c.last = r.p;
  if (r.pen == 0 || r.clip >= kClipEndMoved) c.pen_up = true;
  return r.clip;
}

int CLPCOD(const std::array<float, 3>& p) {
  const WindowState& w = window_state();
  int code = 0;
  if (p[0] < w.axis[0].lower) code |= 1;
  if (p[0] > w.axis[0].upper) code |= 2;
  if (p[1] < w.axis[1].lower) code |= 4;
  if (p[1] > w.axis[1].upper) code |= 8;
  if (w.count != 2) {
    if (p[2] < w.axis[2].lower) code |= 16;
    if (p[2] > w.axis[2].upper) code |= 32;
  }
  return code;
}

int CLPSEG(PointRecord& r) {
  const WindowState& w = window_state();
  bool start_moved = false, end_moved = false;
  r.clip = kClipOutside;
  if (w.count != 2 && !cut_behind_eye(r, lines.current.last, w.axis[2].upper, start_moved, end_moved))
    return r.clip;
  int to_start = CLPCOD(r.start);
  int to_end = CLPCOD(r.end);
  for (int round = 0; round < 3 && to_start != 0; ++round) {
    if ((to_start & to_end) != 0) return r.clip;
    CLPBND(r.start, r.end, to_start);
    to_start = CLPCOD(r.start);
    start_moved = true;
  }
  for (int round = 0; round < 3 && to_end != 0; ++round) {
    CLPBND(r.end, r.start, to_end);
    to_end = CLPCOD(r.end);
    end_moved = true;
  }
  r.clip = (start_moved ? kClipStartMoved : 0) + (end_moved ? kClipEndMoved : 0);
  return r.clip;
}

void CLPBND(std::array<float, 3>& a, const std::array<float, 3>& b, int outcode) {
  if ((outcode & 63) == 0) return;
  int bit = 5;
  while (bit > 0 && (outcode & (1 << bit)) == 0) --bit;
  const WindowAxis& face = window_state().axis[static_cast<std::size_t>(bit / 2)];
  const float bound = bit % 2 == 0 ? face.lower : face.upper;
  const std::size_t d = static_cast<std::size_t>(bit / 2);
  const std::size_t e = (d + 1) % 3;
  const std::size_t c = (d + 2) % 3;
  const float t = (a[d] - bound) / (a[d] - b[d]);
  a[d] = bound;
  a[e] += (b[e] - a[e]) * t;
  a[c] += (b[c] - a[c]) * t;
}

int CLPREL(float x, float y, float z) {
  const CurrentPointState& c = lines.current;
  Point4 d = {x - c.point[0], y - c.point[1], z - c.point[2], 0.0F};
  USRTRF(d);
  Point4 h{};
  for (std::size_t i = 0; i < 4; ++i) h[i] = c.last[i] + d[i];
  if (window_state().count != 2 && h[3] < kSmallestWeight) return 63;
  std::array<float, 3> p{};
  dehomogenise(h, p);
  return CLPCOD(p);
}

void start_picture_point() {
  CurrentPointState& c = lines.current;
  const Matrix4& t = transformation_state().matrix;
  c.point = {0.0F, 0.0F, 0.0F};
  c.last = {t[12], t[13], t[14], t[15]};
  c.pen_up = true;
  c.pen = 1;
}

void set_hidden_line_point(HiddenLinePoint collect_point) {
  lines.hidden = collect_point;
}

void start_lines() {
  lines.current = CurrentPointState{};
}

void reset_lines() {
  lines = LinesRecord{};
}

}  // namespace korval
