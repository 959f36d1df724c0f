// The progress bar of a long loop in the command-line area.

#include <algorithm>

#include "graphics/core/devwindows.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/transform.h"
#include "picture/cmdline.h"
#include "picture/devices.h"
#include "picture/gwstate.h"
#include "picture/picks.h"
#include "picture/picture.h"
#include "picture/primitives.h"

namespace korval {

using namespace gw;

namespace {

constexpr int kProgressKind = 6;
constexpr int kBarUnits = 200;
constexpr int kFillPicture = 14;  // the fill of a step, drawn and not kept

// A box filled in colour.
void box(float x0, float x1, float y0, float y1, int colour) {
  SETCOL(colour);
  const float x[] = {x0, x1, x1, x0}, y[] = {y0, y0, y1, y1};
  POLY(x, y, 4, 1);
}

// True when the bar may be drawn: window input on, an interactive current device, no hidden lines.
bool may_draw() {
  const vimo::VimoState& s = vimo::state();
  if (!record().input_on || record().layout_ready == 0 || s.hidden || s.current == 0) return false;
  return s.slots[static_cast<std::size_t>(s.current - 1)].interactive;
}

// What a call draws: the whole bar (background, label, frame, and the fill unless after a finish),
// the fill alone over the bar already shown, or the background over everything (the finish).
enum class Part { Whole, WholeWithoutFill, Fill, Clear };

// Draws part of the bar of text at counter of total in window 2. The bar, and the background of the
// finish, are kept as the progress picture (the one before deleted); a fill alone is drawn over it
// and not kept, so that a step costs one box and a later redraw of the area (mode 4) draws it again.
void draw(std::string_view text, int counter, int total, bool tall, Part part) {
  WindowRecord& r = record();
  float width = 1, height = 1, u = 0;
  select_whole_window(kCommandArea, width, height, u);
  const bool kept = part != Part::Fill;
  RETAIN(kept ? 1 : 0);
  if (kept && r.progress_picture) DELPIC(segment_of_kind(kProgressKind));
  BGNPIC(kept ? segment_of_kind(kProgressKind) : kFillPicture);
  r.progress_picture = r.progress_picture || kept;
  IDEN();
  const float top = height;
  const float bar_top = top - (tall ? 23.0F : 3.0F) * u, bar_bottom = top - (tall ? 53.0F : 13.0F) * u;
  const float x0 = 10.0F * u, x1 = x0 + kBarUnits * u;
  if (part != Part::Fill) {
    // The background reaches over the whole bar, so that the finish leaves none of it.
    const float back_top = tall ? top - 20.0F * u : top;
    const float back_bottom = top - (tall ? 33.0F : 13.0F) * u;
    box(x0, width, std::min(back_bottom, bar_bottom), back_top, vimo::state().window_colours[0]);
  }
  if (part == Part::Whole || part == Part::WholeWithoutFill) {
    PWDCHR(2.5F);
    SETCOL(vimo::state().window_colours[3]);
    LINE(x1 + 10.0F * u, bar_bottom, 0);
    draw_text(literal(text) + vimo::state().escape + ".");
    box(x0, x1, bar_bottom, bar_top, vimo::state().window_colours[0]);
    PWDFRM(x0, x1, bar_bottom, bar_top, 1);
  }
  if ((part == Part::Whole || part == Part::Fill) && total > 0)
    box(x0, x0 + static_cast<float>(counter) * kBarUnits * u / static_cast<float>(total), bar_bottom, bar_top, 4);
  ENDPIC();
  RETAIN(0);
  SELDWI(kPictureArea);
}

}  // namespace

void PRGBAR(std::string_view text, int& counter, int total, int threshold, int& mode) {
  WindowRecord& r = record();
  const int layout = mode >= 10 ? 10 : 0;
  const int step = mode - layout;
  // A loop whose bar is not shown calls with mode 1 on every step: its start is recorded once.
  if ((step == 1 && !r.progress_started) || step == 3) vimo::Recorded call("PRGBAR", text, counter, total, threshold, mode);
  if (step == 1) r.progress_started = true;
  if (step == 3) r.progress_started = false;
  if (!may_draw() || threshold >= total) return;
  const bool tall = layout == 10;
  switch (step) {
    case 1:
      r.progress_last = 1;
      counter = 1;
      mode = layout + 2;
      draw(text, counter, total, tall, Part::Whole);
      r.progress_mode_drawn = 1;
      break;
    case 2:
      ++counter;
      if (counter >= total / 100 + r.progress_last) {
        r.progress_last = counter;
        draw(text, counter, total, tall, Part::Fill);
        r.progress_mode_drawn = 2;
      }
      break;
    case 3:
      r.progress_last = counter;
      draw(text, counter, total, tall, Part::Clear);
      r.progress_mode_drawn = 3;
      break;
    case 4:
      ++counter;
      mode = layout + 2;
      draw(text, counter, total, tall, r.progress_mode_drawn != 3 ? Part::Whole : Part::WholeWithoutFill);
      r.progress_mode_drawn = 4;
      break;
    default:
      break;
  }
}

}  // namespace korval
