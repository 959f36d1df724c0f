// The pick-table windows.

#include "picture/picktables.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/devwindows.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/text.h"
#include "graphics/core/transform.h"
#include "picture/cmdline.h"
#include "picture/gwstate.h"
#include "picture/picks.h"
#include "picture/primitives.h"
#include "support/text.h"

namespace korval {

using namespace gw;

namespace {

// A page holds ten rows. The scroll codes start at 100 because PWDPTP reads 1 to 99 as row
// numbers.
constexpr int kLines = 10;
constexpr int kBar = 100, kUp = 101, kDown = 102;

vimo::PickTable& table_of(int t) {
  return vimo::state().tables[static_cast<std::size_t>(t - 1)];
}

PickTableWindow& window_of(int t) {
  return record().tables[static_cast<std::size_t>(t - 1)];
}

// The members from position first (from 1), at most n, in key order.
std::vector<std::string> members(const vimo::PickTable& table, int first, int n) {
  // The walk starts at the lowest key and passes over the entries before first, so a page far down
  // costs more reads. Tree number 0 means there is no index to walk, and the result is empty.
  std::vector<std::string> out;
  if (table.tree == 0) return out;
  std::array<std::int32_t, 2> key{};
  int sequence = 0;
  bool found = false;
  BTRFST(table.tree, key, sequence, {}, found);
  for (int position = 1; found && static_cast<int>(out.size()) < n; ++position) {
    if (position >= first) {
      std::string a(4, ' '), b(4, ' ');
      INTCHR(key[0], a);
      INTCHR(key[1], b);
      out.push_back(a + b);
    }
    BTRNXT(table.tree, key, sequence, {}, found);
  }
  return out;
}

// Scrolls table t's window to first, kept within the members.
void scroll_to(int t, int first) {
  const int count = table_of(t).count;
  // The last page stays full: 23 members allow first up to 14, which shows 14 to 23. With 4
  // members the inner max keeps the limit at 1, so the clamp range is never reversed.
  window_of(t).first = std::clamp(first, 1, std::max(1, count - (kLines - 1)));
}

// The three nested triangles of an arrow pointing up (true) or down at (x, y), size h.
void arrow(float x, float y, float h, bool up) {
  for (int k = 1; k <= 3; ++k) {
    const float s = h * static_cast<float>(k) / 3.0F;
    const float tip = up ? y + s / 2.0F : y - s / 2.0F, base = up ? y - s / 2.0F : y + s / 2.0F;
    LINE(x - s / 2.0F, base, 0);
    LINE(x + s / 2.0F, base, 1);
    LINE(x, tip, 1);
    LINE(x - s / 2.0F, base, 1);
  }
}

}  // namespace

// Two steps that never happen in one pass: state 1 creates the window hidden, and only state 3 is
// drawn. The caller that shows the window must therefore set state 3 and call again. Nothing
// happens before the layout is ready.
void PWDPTW(int table) {
  WindowRecord& r = record();
  if (r.layout_ready == 0) return;
  for (int t = 1; t <= 2; ++t) {
    if (table != 0 && table != t) continue;
    const vimo::PickTable& pt = table_of(t);
    PickTableWindow& w = window_of(t);
    if (pt.name.empty() || pt.count < 1) continue;
    const int number = t + 7;
    if (w.state == 1) {
      // Hidden, on the panel fill colour, at 70-95 % across and 40-90 % up the graphics window.
      const int fill = std::max(colour_index(vimo::state().window_colours[0]), 0);
      // The fill index is held at 0 or above because colour_index gives -1 for a colour that has
      // no index yet.
      const int options[] = {1, fill, 70, 95, 40, 90, 10, 0, 0, 0, 0, 0};
      const std::string texts[] = {pt.name};
      DEVOPT(12, options, 0, {}, 1, texts);
      NITDWI(number, 2, 1);
      INPDWI(number, 1);
      w.state = 2;
      w.first = 1;
    }
    if (w.state != 3) continue;
    use_panel_buffer(true);
    SELDWI(number);
    CLRDWI(number);
    // The bands of the previous page go first; the rows and scroll parts drawn below keep new
    // ones.
    forget_bands(number);
    float width = 1, height = 1, u = 0;
    select_whole_window(number, width, height, u);
    const int segment = t == 1 ? segment_of_kind(kPickTablePictureKind) : 12;
    RETAIN(1);
    BGNPIC(segment);
    IDEN();
    PWDFRM(0.0F, width, 0.0F, height, 1);
    PWDCHR(2.5F);
    SOFCHA(1);
    // The count may have dropped since the last drawing, so the page is clamped again: first 14 of
    // 23 members becomes 6 when 15 are left.
    scroll_to(t, w.first);
    const std::vector<std::string> names = members(pt, w.first, kLines);
    const float pitch = height / static_cast<float>(kLines + 1);
    w.shown_count = static_cast<int>(names.size());
    SETCOL(vimo::state().window_colours[3]);
    for (std::size_t k = 0; k < names.size(); ++k) {
      // The name is kept as drawn, so PWDPTP answers with what stands on the row even if the table
      // has changed since.
      w.shown[k] = names[k];
      BGNNAM(kPickTableCode);
      BGNNAM(t);
      BGNNAM(static_cast<int>(k) + 1);
      LINE(3.0F * u, height - static_cast<float>(k + 1) * pitch, 0);
      draw_text(literal(fixtext::trim(names[k])) + vimo::state().escape + ".");
      ENDNAM();
      ENDNAM();
      ENDNAM();
      const float y = height - static_cast<float>(k + 1) * pitch;
      // The band runs from 0.2 pitch below the base line to 0.8 above it, one whole pitch, so
      // neighbouring rows meet without a gap. Its right edge stops 32 units short of the border
      // and leaves the scroll column, which begins at 30, free. The three codes match the nested
      // names around the text.
      keep_band(number, 0.0F, width - 32.0F * u, y - 0.2F * pitch, y + 0.8F * pitch, {kPickTableCode, t, static_cast<int>(k) + 1});
    }
    if (pt.count > kLines) {
      const float x = width - 22.0F * u;
      const int last = w.first + static_cast<int>(names.size()) - 1;
      // Position p lies (p - 1) / (count - 1) of the way down the track. With 21 members and rows
      // 6 to 15 shown, the slider runs from 25 % to 70 %. More than ten members are certain here,
      // so the divisor is not zero.
      const float span = static_cast<float>(pt.count - 1);
      const float top = height - 22.0F * u, bottom = 22.0F * u;
      BGNNAM(kPickTableCode);
      BGNNAM(t);
      BGNNAM(kUp);
      arrow(x, height - 11.0F * u, 16.0F * u, true);
      ENDNAM();
      BGNNAM(kDown);
      arrow(x, 11.0F * u, 16.0F * u, false);
      ENDNAM();
      BGNNAM(kBar);
      PWDFRM(x - 8.0F * u, x + 8.0F * u, bottom, top, 2);
      const float t0 = top - (top - bottom) * static_cast<float>(w.first - 1) / span;
      const float t1 = top - (top - bottom) * static_cast<float>(last - 1) / span;
      PWDFRM(x - 6.0F * u, x + 6.0F * u, t1, t0, 3);
      ENDNAM();
      ENDNAM();
      ENDNAM();
      // The arrow bands cover the outer triangles exactly: centre 11 units from the edge, size 16,
      // hence 3 to 19.
      keep_band(number, x - 8.0F * u, x + 8.0F * u, height - 19.0F * u, height - 3.0F * u, {kPickTableCode, t, kUp});
      keep_band(number, x - 8.0F * u, x + 8.0F * u, 3.0F * u, 19.0F * u, {kPickTableCode, t, kDown});
      keep_band(number, x - 8.0F * u, x + 8.0F * u, bottom, top, {kPickTableCode, t, kBar});
    }
    ENDPIC();
    RETAIN(0);
    LPSPIC(segment, 1);
    // The picture area and the normal buffer are selected again before the next table or the
    // caller draws.
    SELDWI(kPictureArea);
    use_panel_buffer(false);
  }
}

void show_pick_tables() {
  const std::vector<vimo::PickKind>& kinds = vimo::state().kinds;
  const bool any = std::any_of(kinds.begin(), kinds.end(), [](const vimo::PickKind& k) { return (k.value & 1) != 0; });
  for (int t = 1; t <= 2; ++t) {
    PickTableWindow& w = window_of(t);
    if (!any) {
      if (w.state == 3) {
        VISDWI(t + 7, 0);
        INPDWI(t + 7, 0);
        w.state = 2;
      }
      continue;
    }
    const vimo::PickTable& pt = table_of(t);
    for (const vimo::PickKind& k : kinds) {
      // The state test also ends the work at the first matching kind, since the window is then in
      // state 3. A window not created yet (state 1) is passed over.
      if ((k.value & 1) == 0 || w.state != 2) continue;
      // A table is defined with its key length and then the kind it belongs to (-1: every kind).
      if (pt.second != k.identifier && pt.second != -1) continue;
      VISDWI(t + 7, 1);
      INPDWI(t + 7, 1);
      // The state must be 3 before the call, or PWDPTW would skip the drawing.
      w.state = 3;
      PWDPTW(t);
    }
  }
}

std::string PWDPTP(int table, int line, float y) {
  if (table < 1 || table > 2) return std::string(8, ' ');
  PickTableWindow& w = window_of(table);
  const int count = table_of(table).count;
  // A pick on a window that is not up only brings it up at its first page; the line picked is
  // ignored.
  if (w.state == 2 || w.state == 4) {
    VISDWI(table + 7, 1);
    if (w.state == 2) INPDWI(table + 7, 1);
    const bool draw = w.state == 2;
    w.state = 3;
    w.first = 1;
    if (draw) PWDPTW(table);
    return std::string(8, ' ');
  }
  if (w.state != 3) return std::string(8, ' ');
  if (line >= 1 && line <= 99)
    return line <= w.shown_count ? fixtext::pad(w.shown[static_cast<std::size_t>(line - 1)], 8)
                                 : std::string(8, ' ');
  if (line == kBar) {
    SELDWI(table + 7);
    float width = 1, height = 1, resolution = 0, u = 0, uy = 0;
    PWDEXT(width, height, resolution, u, uy);
    // The track lies between 22 units from the bottom and 22 from the top; the fraction is 0 at
    // its foot and 1 at its head.
    const float fraction = (y - 22.0F * u) / (height - 44.0F * u);
    // Taking off 4 puts the picked position near the middle of the page: halfway down 50 members
    // gives 25 - 4 = 21, so 21 to 30 are shown. scroll_to catches results beyond either end.
    scroll_to(table, static_cast<int>(static_cast<float>(count) * (1.0F - fraction)) - 4);
  } else if (line == kUp) {
    scroll_to(table, w.first - 1);
  } else if (line == kDown) {
    scroll_to(table, w.first + 1);
  }
  PWDPTW(table);
  return std::string(8, ' ');
}

int pick_table_window(int table, int& first, std::vector<std::string>& shown) {
  const PickTableWindow& w = window_of(table);
  first = w.first;
  // Entries past shown_count may still hold names of an earlier, longer page, so they are left
  // out.
  shown.assign(w.shown.begin(), w.shown.begin() + w.shown_count);
  return w.state;
}

}  // namespace korval
