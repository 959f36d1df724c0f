// Lines and the output pipeline: every stroke of every picture (lines, the
// strokes of text, polygon outlines) goes out through PIPOUT, one point at a
// time.
//
// A point is transformed by T (graphics/core/transform.h); a relative step
// (weight 0) is then added to Q, the last point through the pipeline. A move
// only records the point: its move order goes out just before the next draw
// that starts there, so a run of moves sends nothing. A draw is clipped
// against the window when clipping is on and sent as a draw order to its end:
// a move to the start first when the pen was up or the start was cut, and a
// line-type order when its pen differs from the last one sent. Orders carry
// window coordinates (x, y, z divided by the weight unless it is exactly 1).
//
// Clipping: a point is outside a face only strictly beyond it (CLPCOD), so a
// point on the window's edge is inside. z is tested unless the window has two
// axes. A segment is cut face by face, the highest outcode bit first (far z,
// near z, the y faces, then the x faces: CLPBND). With a three-dimensional
// window an end of weight below 1e-6 (behind the eye) is cut where the segment
// meets z = zmax, and that end counts as moved: a cut start gets its move
// order, a cut end leaves the pen up. The clip result is 0 (whole), +1 the
// start was moved, +2 the end was moved, or 4 (nothing of it is inside).
//
// A segment with an end that is not finite (a NaN from the caller, a weight of
// 0 under a two-dimensional window) is dropped like one wholly outside and
// lifts the pen, so no infinity or NaN ever reaches a driver.
//
// While hidden-line collection is on, every move order's point and every
// drawn end (draw subtype 3) are also handed to the hidden-line module.
#pragma once

#include <array>

#include "graphics/core/transform.h"

namespace korval {

// Routine numbers.
inline constexpr int kLine3Routine = 104;
inline constexpr int kLineRoutine = 106;

// The clip results.
inline constexpr int kClipWhole = 0;
inline constexpr int kClipStartMoved = 1;
inline constexpr int kClipEndMoved = 2;
inline constexpr int kClipOutside = 4;

// What the hidden-line module gets with a point: a move to it or a draw to it.
inline constexpr int kHiddenMove = 0;
inline constexpr int kHiddenDraw = 1;

// The point being output.
struct PointRecord {
  Point4 p{};                    // (x, y, z, w): w 1 for a point, 0 for a relative step
  int pen = 0;                   // 0 move, 1-255 draw with that line type
  int relative = 0;              // 0 absolute; 1 a step; 2 and 3 the baseline and up-vector points of text
  std::array<float, 3> start{};  // S and E, the segment's ends after clipping
  std::array<float, 3> end{};
  int clip = 0;  // the clip result
};

// The current-point state.
struct CurrentPointState {
  std::array<float, 3> point{};  // the last point given to LINE or LINE3, in user coordinates
  Point4 last{};                 // Q: the last point through the pipeline, transformed
  bool pen_up = false;           // the device's pen is not at Q
  int pen = 1;                   // the last line type sent
};

// The current-point state.
CurrentPointState& current_point_state();

// Draws (pen 1-255) or moves (pen 0) from the current point to (x, y), z kept (routine 106,
// entry state 0; the pen is argument 3). The current point moves even when the call is refused.
void LINE(float x, float y, int pen);

// LINE in three dimensions (routine 104; the pen is argument 4).
void LINE3(float x, float y, float z, int pen);

// Outputs the point record; returns its clip result.
int PIPOUT(PointRecord& r);

// The outcode of a window point: 1 x < xmin, 2 x > xmax, 4 y < ymin, 8 y > ymax and, unless the
// window has two axes, 16 z < zmin, 32 z > zmax.
int CLPCOD(const std::array<float, 3>& p);

// Clips the record's segment from Q (start) to its transformed point (end): sets its start and end
// and returns the clip result, which it also keeps.
int CLPSEG(PointRecord& r);

// Moves end a of a segment onto the window face of the highest bit of its outcode, towards end b.
void CLPBND(std::array<float, 3>& a, const std::array<float, 3>& b, int outcode);

// The outcode of a user point's image reached from Q by its offset from the current point; 63 when
// a three-dimensional window sees it behind the eye (weight below 1e-6).
int CLPREL(float x, float y, float z);

// Picture start: the current point (0, 0, 0), Q the user origin's image (T's translation column),
// the pen up, the current pen 1.
void start_picture_point();

// The hidden-line module's collector of line points (nullptr: none); called while collection is on.
using HiddenLinePoint = void (*)(const std::array<float, 3>& point, int code);
void set_hidden_line_point(HiddenLinePoint collect);

// Start-up values (run by the library's initialisation): current pen 1, pen down; the hook stays.
void start_lines();

// Everything back to its load state, the hook removed; for tests.
void reset_lines();

}  // namespace korval
