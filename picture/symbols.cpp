// Symbols in every shown view.

#include "picture/symbols.h"

#include <cmath>
#include <string_view>

#include "graphics/core/lines.h"
#include "picture/settings.h"
#include "picture/state.h"
#include "support/stops.h"

namespace korval {

using namespace vimo;

namespace {

// Stops with message after a violation of the call order, naming routine.
[[noreturn]] void order_violated(int message, std::string_view routine) {
  PICMSG(message);
  SYSERR(routine);
}

// A frame whose first column is (x, y), unit length, and whose second is that turned a quarter turn
// counter-clockwise; the origin the view's start.
void frame_along(SymbolView& sv, float x, float y) {
  // Stored by rows, unlike the view matrices: SYMDRW sends u along (x, y) and v along (-y, x). For
  // direction (0, 1) the frame is 0, -1, 1, 0, so symbol point (1, 0) goes straight up.
  sv.frame = {x, -y, y, x, sv.start[0], sv.start[1]};
}

}  // namespace

void SYMNIT() {
  VimoState& s = state();
  s.started = s.sized = s.ended = s.directed = s.drawn = false;
}

void SYMSTR(const std::array<float, 3>& point) {
  VimoState& s = state();
  // The flags outlast a finished symbol, so a second SYMSTR stops here until SYMNIT clears them.
  if (s.started || s.sized || s.ended || s.directed || s.drawn) order_violated(-3003, "SYMSTR");
  for (std::size_t v = 0; v < kViews; ++v) {
    SymbolView& sv = s.symbols[v];
    sv.start = project(s.views[v].matrix, point[0], point[1], point[2]);
    sv.pen = {sv.start[0], sv.start[1]};
  }
  s.started = true;
}

void SYMSIZ(float size) {
  VimoState& s = state();
  if (s.directed || s.drawn || s.ended || s.sized) order_violated(-3004, "SYMSIZ");
  if (!s.started) order_violated(-3001, "SYMSIZ");
  // With ratio 1 and device scale 0.5, size 5 gives 0.005 / 0.5 = 0.01, the same in every view.
  const float scale = size * 0.001F * s.char_ratio / s.device_scale;
  for (SymbolView& sv : s.symbols) {
    sv.frame = {1.0F, 0.0F, 0.0F, 1.0F, sv.start[0], sv.start[1]};
    sv.scale = scale;
  }
  s.sized = true;
}

void SYMEND(const std::array<float, 3>& point) {
  VimoState& s = state();
  if (s.directed || s.drawn || s.ended || s.sized) order_violated(-3004, "SYMEND");
  if (!s.started) order_violated(-3001, "SYMEND");
  for (std::size_t v = 0; v < kViews; ++v) {
    SymbolView& sv = s.symbols[v];
    sv.end = project(s.views[v].matrix, point[0], point[1], point[2]);
    const float ex = sv.end[0] - sv.start[0], ey = sv.end[1] - sv.start[1];
    const float h = std::sqrt(ex * ex + ey * ey);
    // An end point projected onto the start has no direction; the test avoids a division by zero.
    if (h > 0.0F) {
      sv.scale = h;
      frame_along(sv, ex / h, ey / h);
    } else {
      sv.scale = 0.0F;
      sv.frame = {0.0F, 0.0F, 0.0F, 0.0F, sv.start[0], sv.start[1]};
    }
  }
  s.ended = true;
}

void SYMDIR(const std::array<float, 3>& direction) {
  VimoState& s = state();
  if (s.directed || s.drawn || s.ended) order_violated(-3005, "SYMDIR");
  if (!s.started || !s.sized) order_violated(-3006, "SYMDIR");
  for (std::size_t v = 0; v < kViews; ++v) {
    SymbolView& sv = s.symbols[v];
    const std::array<float, 3> d = project_direction(s.views[v].matrix, direction[0], direction[1], direction[2]);
    sv.direction = {d[0], d[1]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    // A direction almost towards the viewer has no usable angle on the screen. With the matrix
    // part 0 every stroke ends at the start point.
    if (length <= s.fine_tolerance)
      sv.frame = {0.0F, 0.0F, 0.0F, 0.0F, sv.start[0], sv.start[1]};
    else
      frame_along(sv, d[0] / length, d[1] / length);
  }
  s.directed = true;
}

void SYMDRW(float u, float v, int pen) {
  VimoState& s = state();
  if (!s.started || !(s.sized || s.ended || s.directed)) order_violated(-3002, "SYMDRW");
  for (std::size_t k = 0; k < kViews; ++k) {
    const View& w = s.views[k];
    if (!w.shown) continue;
    SymbolView& sv = s.symbols[k];
    const float su = u * sv.scale, svv = v * sv.scale;
    const std::array<float, 2> p = {sv.frame[0] * su + sv.frame[1] * svv + sv.frame[4],
                                    sv.frame[2] * su + sv.frame[3] * svv + sv.frame[5]};
    std::array<float, 3> a = {sv.pen[0], sv.pen[1], sv.start[2]}, b = {p[0], p[1], sv.start[2]};
    // The unclipped end is kept, even for a move or a stroke wholly outside, so the next stroke
    // starts from the symbol's true position and not from the rectangle's edge.
    sv.pen = p;
    if (pen == 0 || !clip_to_rect(w.rect, a, b)) continue;
    const CurrentPointState& c = current_point_state();
    // With several views shown their strokes alternate, so the current point may lie in another
    // view, or away from a clipped start. A move is sent only then; connected strokes in one view
    // follow on directly.
    if (c.pen_up || c.point[0] != a[0] || c.point[1] != a[1]) LINE(a[0], a[1], 0);
    LINE(b[0], b[1], pen);
  }
  s.drawn = true;
}

}  // namespace korval
