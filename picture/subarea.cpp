// The sub-area counter, the window of a sub-area and the hidden-line passes.

#include "picture/subarea.h"

#include <array>
#include <cmath>

#include "graphics/core/devices.h"
#include "graphics/core/devwindows.h"
#include "graphics/core/hidden.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/transform.h"
#include "picture/cmdline.h"
#include "picture/devices.h"
#include "picture/state.h"
#include "support/messages.h"

namespace korval {

using namespace vimo;

namespace {

// The number of base-5 digits of the counter: its level.
int level_of(int counter) {
  int level = 0;
  for (; counter > 0; counter /= 5) ++level;
  return level;
}

// The first slot chosen as current, its device number; 0 none.
int chosen_device() {
  for (const Slot& slot : state().slots)
    if (slot.state == 2 || slot.state == 3) return slot.number;
  return 0;
}

}  // namespace

void NXTSUB(int reset, int split, bool& done) {
  Recorded call("NXTSUB", reset, split, done);
  VimoState& s = state();
  if ((reset & 1) != 0) {
    s.subarea = 0;
    s.unhidden = false;
    s.unhidden_noted = false;
    s.drawing_device = chosen_device();
    done = false;
    return;
  }
  if ((split & 1) != 0) {
    if (level_of(s.subarea) < kSubareaLevels) {
      s.subarea = s.subarea * 5 + 1;
      s.unhidden = false;
      done = false;
      return;
    }
    if (!s.unhidden) {
      // The deepest level still overflows: this sub-area once more, without hidden-line removal.
      s.unhidden = true;
      if (!s.unhidden_noted) {
        MSGPUT("PART OF THE PICTURE DRAWN WITHOUT HIDDEN-LINE REMOVAL");
        MSGUSE(1);
        s.unhidden_noted = true;
      }
      done = false;
      return;
    }
    // Not even that helped: the sub-area is given up and the next one drawn.
  }
  s.unhidden = false;
  while (s.subarea != 0) {
    if (s.subarea % 5 != 4) {
      ++s.subarea;
      done = false;
      return;
    }
    s.subarea /= 5;
  }
  done = true;
}

int subarea_counter() {
  return state().subarea;
}

bool subarea_unhidden() {
  return state().unhidden;
}

int GETERR(int& message) {
  message = state().note[0];
  return message;
}

void CLRERR() {
  state().note[0] = 0;
}

void SUBWIN(int v) {
  if (!is_view(v)) return;
  const View& w = view(v);
  float xmin = w.rect[0], xmax = w.rect[3], ymin = w.rect[1], ymax = w.rect[4];
  int counter = state().subarea;
  if (counter != 0) {
    int b = 1;
    while (b * 5 <= counter) b *= 5;
    for (; b > 0; b /= 5) {
      const int digit = counter / b;
      counter %= b;
      const float xmid = 0.5F * (xmin + xmax), ymid = 0.5F * (ymin + ymax);
      if (digit == 1 || digit == 2)
        xmax = xmid;
      else
        xmin = xmid;
      if (digit == 1 || digit == 3)
        ymax = ymid;
      else
        ymin = ymid;
    }
  }
  const std::array<float, 4> bounds = {xmin, xmax, ymin, ymax};
  WINDW(bounds);
  VPORT(bounds);
  CLICTL(state().subarea == 0 ? 0 : 1);
  const float dx = w.rect[3] - w.rect[0], dy = w.rect[4] - w.rect[1];
  const float diagonal = std::sqrt(dx * dx + dy * dy);
  PIREF(w.rect[0], w.rect[1]);
  PISIZ(diagonal, diagonal, diagonal);
  HTCDEF(3, 0.0F);
  PITYP(1);
}

void HIDMOD(bool hidden, bool fill, bool caller, int& mode, int& kind) {
  VimoState& s = state();
  s.hidden_record = {99, 0};
  s.hidden_mode = 2;
  const int c = caller ? 1 : 0;
  mode = hidden ? 4 + c : 2 * (fill ? 1 : 0) + c;
  kind = 3;
  if (!fill) return;
  std::array<int, 16> items{};
  DATDEV(items, 16, {}, 0);
  if (items[15] > 1) {
    kind = 1;
    s.hidden_record[0] = 0;
  }
}

namespace {

// True when a hidden-line pass collects on the dummy device 101: the current device is not
// interactive, or the graphics window is not the input source.
bool collect_on_dummy() {
  const Slot* slot = current_slot_record();
  return slot == nullptr || !slot->interactive || !PWDINQ();
}

}  // namespace

void HIDBEG(bool hidden) {
  if (!hidden) {
    NITHID();
    HIDCTL(0);
    return;
  }
  if (collect_on_dummy()) {
    ACTDEV(kCollectingDummy);
    INIDEV();
  }
  BGNPIC(1);
  ENDPIC();
  NITHID();
}

void HIDEND(int device, bool hidden) {
  VimoState& s = state();
  if (hidden) {
    if (collect_on_dummy()) {
      ACTDEV(device);
      INIDEV();
    }
    const Slot* slot = current_slot_record();
    if (slot != nullptr && slot->interactive) {
      // What the collecting pass drew on the device itself goes before the visible lines come.
      CLRDWI(1);
      CLRDEV(code_of(slot->number), 0);
    }
    BGNPIC(1);
    const std::array<int, 3> record = {s.hidden_record[0], s.hidden_record[1], s.hidden_mode};
    INSHID(record, 3);
    ENDPIC();
  }
  s.next_segment = 100;
}

void hidden_line_record(int& first, int& second, int& mode) {
  const VimoState& s = state();
  first = s.hidden_record[0];
  second = s.hidden_record[1];
  mode = s.hidden_mode;
}

}  // namespace korval
