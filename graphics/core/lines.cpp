#include "graphics/core/lines.h"

#include <bit>
#include <cmath>
#include <cstddef>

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

// True when x, y and z are all finite: x - x is 0 for a finite x and NaN otherwise.
inline bool finite(const std::array<float, 3>& p) {
  return (p[0] - p[0]) + (p[1] - p[1]) + (p[2] - p[2]) == 0.0F;
}

// Sends a point order, built in place in the order buffer.
inline void send_point(DriverBlock& b, int subtype, const std::array<float, 3>& p) {
  b.order_word() = order_csv(kPointOrder, subtype, 0);
  b.parameter(1) = word_of(p[0]);
  b.parameter(2) = word_of(p[1]);
  b.parameter(3) = word_of(p[2]);
  b.order_length() = 4;
  ORDOUT();
}

// Hands a point to the hidden-line module while collection is on.
inline void collect(const std::array<float, 3>& p, int code) {
  if (lines.hidden != nullptr && run_switch(kHiddenLineSwitch) != 0) lines.hidden(p, code);
}

// The outcode of p against the window w.
inline int outcode(const WindowState& w, const std::array<float, 3>& p) {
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

// Moves end a onto the plane where axis D is bound, towards end b.
template <std::size_t D>
inline void step_onto(std::array<float, 3>& a, const std::array<float, 3>& b, float bound) {
  constexpr std::size_t kE = (D + 1) % 3;
  constexpr std::size_t kC = (D + 2) % 3;
  const float t = (a[D] - bound) / (a[D] - b[D]);
  a[D] = bound;
  a[kE] += (b[kE] - a[kE]) * t;
  a[kC] += (b[kC] - a[kC]) * t;
}

// Moves end a onto the face of the highest bit of code, towards end b.
inline void boundary_step(const WindowState& w, std::array<float, 3>& a, const std::array<float, 3>& b,
                          int code) {
  code &= 63;
  if (code == 0) return;
  switch (std::bit_width(static_cast<unsigned>(code)) - 1) {
    case 5:
      return step_onto<2>(a, b, w.axis[2].upper);
    case 4:
      return step_onto<2>(a, b, w.axis[2].lower);
    case 3:
      return step_onto<1>(a, b, w.axis[1].upper);
    case 2:
      return step_onto<1>(a, b, w.axis[1].lower);
    case 1:
      return step_onto<0>(a, b, w.axis[0].upper);
    default:
      return step_onto<0>(a, b, w.axis[0].lower);
  }
}

// A segment's end in window coordinates.
using End = std::array<float, 3>;

// The three-dimensional window's cut of an end behind the eye (weight below 1e-6): the end with the
// small weight becomes the point where the segment from P (the end) to Q (the start) meets
// z = zmax * w. Sets the moved flags of the cut end; false when nothing of the segment is in front
// of the eye.
bool cut_behind_eye(const Point4& p, const Point4& q, float zmax, End& start, End& end, bool& start_moved,
                    bool& end_moved) {
  const bool p_behind = p[3] < kSmallestWeight;
  const bool q_behind = q[3] < kSmallestWeight;
  if (!p_behind && !q_behind) return true;
  if (p_behind && q_behind) return false;
  const End& other = p_behind ? start : end;
  if (other[2] > zmax) return false;
  const float from_p = p[3] * zmax - p[2];
  const float t = from_p / ((q[2] - zmax * q[3]) + from_p);
  const float w = p[3] + (q[3] - p[3]) * t;
  const End cut = {(p[0] + (q[0] - p[0]) * t) / w, (p[1] + (q[1] - p[1]) * t) / w, zmax};
  if (p_behind) {
    end = cut;
    end_moved = true;
  } else {
    start = cut;
    start_moved = true;
  }
  return true;
}

// Clips the segment from start (Q, homogeneous q) to end (P, homogeneous p) against the window w;
// the clip result.
[[gnu::always_inline]] inline int clip_segment(const WindowState& w, const Point4& p, const Point4& q,
                                               End& start, End& end) {
  bool start_moved = false, end_moved = false;
  if (w.count != 2 && !cut_behind_eye(p, q, w.axis[2].upper, start, end, start_moved, end_moved))
    return kClipOutside;
  int to_start = outcode(w, start);
  int to_end = outcode(w, end);
  if ((to_start | to_end) == 0) return (start_moved ? kClipStartMoved : 0) + (end_moved ? kClipEndMoved : 0);
  for (int round = 0; round < 3 && to_start != 0; ++round) {
    if ((to_start & to_end) != 0) return kClipOutside;
    boundary_step(w, start, end, to_start);
    to_start = outcode(w, start);
    start_moved = true;
  }
  for (int round = 0; round < 3 && to_end != 0; ++round) {
    boundary_step(w, end, start, to_end);
    to_end = outcode(w, end);
    end_moved = true;
  }
  return (start_moved ? kClipStartMoved : 0) + (end_moved ? kClipEndMoved : 0);
}

// The pipeline for the record with its point p (kept out of memory on the way).
[[gnu::always_inline]] inline int pipeline(PointRecord& r, Point4 p) {
  CurrentPointState& c = lines.current;
  const TransformationState& t = transformation_state();
  if (t.active) p = transformed(t.matrix, p);
  const int relative = r.relative;
  const int pen = r.pen;
  if (relative != 0) p = {p[0] + c.last[0], p[1] + c.last[1], p[2] + c.last[2], p[3] + c.last[3]};
  int clip = kClipWhole;
  if (pen != 0) {
    const WindowState& w = window_state();
    End start{}, end{};
    dehomogenise(p, end);
    const bool pen_up = c.pen_up;
    if (w.clipping || pen_up) {
      dehomogenise(c.last, start);
      if (w.clipping) clip = clip_segment(w, p, c.last, start, end);
    }
    const bool move = pen_up || (clip & kClipStartMoved) != 0;
    if (clip != kClipOutside && (!finite(end) || (move && !finite(start)))) clip = kClipOutside;
    r.start = start;
    r.end = end;
    if (clip != kClipOutside) {
      DriverBlock& b = driver_block();
      if (move) {
        send_point(b, kMovePoint, start);
        collect(start, kHiddenMove);
      }
      if (pen != c.pen) {
        c.pen = pen;
        ORDCSV(kAttributeOrder, kLineTypeAttribute, pen);
      }
      const int subtype = kPointSubtype[relative & 3];
      send_point(b, subtype, end);
      if (subtype == kDrawPoint) collect(end, kHiddenDraw);
      c.pen_up = false;
      if (relative == 3) {
        r.p = p;
        r.clip = clip;
        return clip;
      }
    }
  }
  c.last = p;
  if (pen == 0 || clip >= kClipEndMoved) c.pen_up = true;
  r.p = p;
  r.clip = clip;
  return clip;
}

// The shared body of LINE and LINE3.
[[gnu::always_inline]] inline void line_entry(int routine, int pen_argument, float x, float y, float z,
                                              int pen) {
  CurrentPointState& c = lines.current;
  c.point = {x, y, z};
  if (!ENTCHK(routine, 0)) return;
  if (pen < 0 || pen > kHighestPen) {
    set_argument_number(pen_argument);
    pen = ARGCHK(pen, 0, kHighestPen);
  }
  PointRecord r;
  r.pen = pen;
  pipeline(r, Point4{x, y, z, 1.0F});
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
  return pipeline(r, r.p);
}

int CLPCOD(const std::array<float, 3>& p) {
  return outcode(window_state(), p);
}

int CLPSEG(PointRecord& r) {
  r.clip = clip_segment(window_state(), r.p, lines.current.last, r.start, r.end);
  return r.clip;
}

void CLPBND(std::array<float, 3>& a, const std::array<float, 3>& b, int code) {
  boundary_step(window_state(), a, b, code);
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
