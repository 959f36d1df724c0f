// The drawing of the hidden-line module's visible pieces through the core's
// public routines, and the core words it reads at collection and puts back
// after INSHID.
#include <cmath>
#include <cstddef>
#include <numbers>

#include "graphics/core/hidden.h"
#include "graphics/core/hidden_work.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"

namespace korval {

namespace {

using detail::hlhs;
using detail::HlhsRecord;

// PENDING(polygons): the core's polygon and colour state.
struct PendingCore {
  detail::HlhsCoreWords words;
  float angle3 = 2.3561945F;
};
PendingCore pending_core;

// A resolution point in window coordinates.
std::array<float, 3> to_window(const HlhsState& s, float x, float y, float z) {
  return {x * s.inverse[0] + s.inverse[1], y * s.inverse[2] + s.inverse[3], z * s.inverse[4] + s.inverse[5]};
}

// Runs a public routine for the module and keeps the call state as it was at INSHID.
template <typename F>
void own_call(F&& call) {
  call();
  restore_call(hlhs().call_routine, hlhs().call_number);
}

}  // namespace

detail::HlhsCoreWords detail::hlhs_core_words() {
  return pending_core.words;
}

int detail::hlhs_current_colour() {
  return pending_core.words.colour;
}

float detail::hlhs_hatch_angle(int) {
  return pending_core.angle3;
}

detail::HlhsCoreWords detail::hlhs_core_saved() {
  return pending_core.words;
}

void detail::hlhs_set_edge_colour(int colour) {
  pending_core.words.edge_colour = colour;
}

void detail::hlhs_select_colour(int colour) {
  pending_core.words.colour = colour;
}

void detail::hlhs_restore_core(const HlhsCoreWords& words) {
  pending_core.words = words;
}

void set_hidden_drawing(const HlhsDrawing& drawing) {
  hlhs().drawing = drawing;
}

void detail::hlhs_draw_polygon(int entry, int polygon) {
  HlhsRecord& r = hlhs();
  if (r.drawing.polygon != nullptr) {
    r.drawing.polygon(HlhsPolygonPiece{entry, polygon});
    return;
  }
}

void detail::hlhs_draw_line(int line, const std::array<float, 3>& start, const std::array<float, 3>& end) {
  HlhsRecord& r = hlhs();
  if (r.drawing.line != nullptr) {
    r.drawing.line(HlhsLinePiece{line, start, end});
    return;
  }
  const HlhsState& s = r.state;
  const HlhsLine& l = s.lines[static_cast<std::size_t>(line)];
  if (r.options.colour_mode != 3) hlhs_select_colour(l.colour);
  const std::array<float, 3> a = to_window(s, start[0], start[1], start[2]);
  const std::array<float, 3> b = to_window(s, end[0], end[1], end[2]);
  own_call([&] { LINE3(a[0], a[1], a[2], 0); });
  own_call([&] { LINE3(b[0], b[1], b[2], l.pen); });
}

}  // namespace korval
