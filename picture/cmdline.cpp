// The graphics window's command line: the window command state that command
// input fills, the switch that builds the layout, the layout resolver, and the
// drawing of the command-line area and the list area.

#include "picture/cmdline.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/devices.h"
#include "graphics/core/devwindows.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/replay.h"
#include "graphics/core/segstore.h"
#include "graphics/core/text.h"
#include "graphics/core/transform.h"
#include "picture/devices.h"
#include "picture/gwstate.h"
#include "picture/picks.h"
#include "picture/picktables.h"
#include "picture/picture.h"
#include "picture/primitives.h"
#include "picture/views.h"
#include "shell/args.h"
#include "support/stops.h"
#include "support/text.h"

namespace korval {

namespace gw {

// One shared record, created on the first call. The functions here pass data to each other through
// it, so a call that sets fields affects what a later PWDLST or PWDCMD draws.
WindowRecord& record() {
  static WindowRecord r;
  return r;
}

// Doubles each escape character so that text from outside cannot start a control sequence: with
// '@' as escape, "a@b" becomes "a@@b". Control sequences must be appended after this call, or they
// would be doubled too.
std::string literal(std::string_view text) {
  const char escape = vimo::state().escape.empty() ? '@' : vimo::state().escape.front();
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == escape) out += c;
  }
  return out;
}

void draw_text(std::string_view text) {
  CHARC(text, static_cast<int>(text.size()));
}

void forget_bands(int window) {
  std::vector<Band>& b = record().bands;
  b.erase(std::remove_if(b.begin(), b.end(), [&](const Band& x) { return x.window == window; }), b.end());
}

// Takes its rectangle from last_band, which PWDLIN overwrites on each call, so it must follow the
// PWDLIN of the line it belongs to directly.
void keep_band(int window, std::array<int, 3> names) {
  const Band& l = record().last_band;
  keep_band(window, l.x0, l.x1, l.y0, l.y1, names);
}

void keep_band(int window, float x0, float x1, float y0, float y1, std::array<int, 3> names) {
  record().bands.push_back(Band{window, x0, x1, y0, y1, names});
}

// Edges count as inside, and the band kept first wins where two touch. The result starts with 0
// and leaves out zero names: names {7, 3, 0} give {0, 7, 3}. An empty vector means no band was
// hit.
std::vector<int> band_at(int window, float x, float y) {
  for (const Band& b : record().bands)
    if (b.window == window && x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1) {
      std::vector<int> hit = {0};
      for (int n : b.names)
        if (n != 0) hit.push_back(n);
      return hit;
    }
  return {};
}

// The window must be selected before PWDEXT, which measures the current one. Window and viewport
// get the same bounds, so coordinates equal the extent figures handed back to the caller.
void select_whole_window(int w, float& width, float& height, float& unit) {
  SELDWI(w);
  float resolution = 0.0F, uy = 0.0F;
  PWDEXT(width, height, resolution, unit, uy);
  const std::array<float, 4> bounds = {0.0F, width, 0.0F, height};
  WINDW(bounds);
  VPORT(bounds);
}

// A buffer number of 0 means none was allocated yet; the current selection then stays. Callers
// that switch to the panel buffer must switch back once their drawing is done.
void use_panel_buffer(bool panel) {
  WindowRecord& r = record();
  std::int32_t b = panel ? r.panel_buffer : r.picture_buffer;
  if (b != 0) SELBUF(2, b);
}

}  // namespace gw

using namespace gw;

namespace {

constexpr int kScreen = 72;
constexpr int kPanelFill = 0, kFirstEdge = 1, kSecondEdge = 2, kTextColour = 3;
constexpr int kMarkedColour = 19;

// The four colours of the graphics window: panel fill, first edge, second edge, text.
int window_colour(int which) {
  return vimo::state().window_colours[static_cast<std::size_t>(which)];
}

// The escape character followed by command.
std::string control(char command) {
  return vimo::state().escape + command;
}

// The current slot of the picture module, nullptr when none.
const vimo::Slot* current_slot() {
  const vimo::VimoState& s = vimo::state();
  return s.current > 0 ? &s.slots[static_cast<std::size_t>(s.current - 1)] : nullptr;
}

// True when the current device is the screen window.
bool screen_is_current() {
  // State 3 marks an opened slot; PWDREL sets it back to 2 when it releases the device.
  const vimo::Slot* slot = current_slot();
  return slot != nullptr && slot->state == 3 && vimo::code_of(slot->number) == kScreen;
}

// True when the list routines serve unit.
bool serves(int unit) {
  const WindowRecord& r = record();
  return r.input_on && r.layout_ready != 0 && unit == r.unit;
}

// The seven rows of the layout.
void define_layout() {
  const int panel = window_colour(kPanelFill);
  PWDDEF(1, 0, 0, 1, 0, 21, 3, 5, 5, 90, 90, 30, 5);
  PWDDEF(2, 1, 0, 1, 1, panel, 2, 1, 3, 100, 10, 0, 0);
  PWDDEF(3, 1, 2, 1, 4, 21, 2, 2, 1, 0, 100, 0, 0);
  PWDDEF(4, 1, 3, 1, 2, panel, 2, 3, 1, 30, 100, 0, 0);
  PWDDEF(5, 1, 4, 1, 2, panel, 2, 1, 1, 100, 100, 0, 0);
  PWDDEF(6, 4, 0, 1, 1, panel, 3, 1, 1, 50, 100, 0, 0);
  PWDDEF(7, 4, 6, 1, 2, panel, 3, 1, 1, 100, 100, 0, 0);
}

// Sets the registry of pickable kinds aside (off) or back (on).
void keep_kinds(bool back) {
  WindowRecord& r = record();
  std::vector<vimo::PickKind>& kinds = vimo::state().kinds;
  if (back) {
    // An empty copy means nothing was set aside, so switching on twice leaves the registry as it
    // is.
    if (!r.saved.empty()) kinds = r.saved;
    r.saved.clear();
  } else {
    // A second switch-off finds the registry empty and must not overwrite the copy taken by the
    // first, or the kinds would be lost.
    if (!kinds.empty()) r.saved = kinds;
    kinds.clear();
  }
  r.saved_kinds = static_cast<int>(r.saved.size());
}

// Opens the display again with the layout; false when the display is no screen window (or no
// display was chosen at all).
bool open_with_layout() {
  const auto& slots = vimo::state().slots;
  // State 2 counts as well: it is a display that PWDREL released but that is still chosen and can
  // be opened again.
  if (std::none_of(slots.begin(), slots.end(), [](const vimo::Slot& s) { return s.state == 2 || s.state == 3; }))
    return false;
  IGDEV();
  INIDEV();
  return screen_is_current();
}

// Half away from zero.
int round_half_away(double v) {
  // 2.5 gives 3 and -2.5 gives -3.
  return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// The display order class of an entry: 1 END, 2 "#", 3 DELETE, 4 EXIT, 0 any other.
int sort_class(std::string_view entry) {
  const std::string_view t = fixtext::trim(entry);
  if (t == "END") return 1;
  if (t == "#") return 2;
  if (t == "DELETE") return 3;
  if (t == "EXIT") return 4;
  return 0;
}

// The device window's extent, resolution figure and device unit.
struct Extent {
  float width = 1.0F, height = 1.0F, resolution = 0.001F, ux = 0.001F, uy = 0.001F;
};

// Measures whichever device window is selected at the time, so SELDWI has to come first.
Extent extent() {
  Extent e;
  PWDEXT(e.width, e.height, e.resolution, e.ux, e.uy);
  return e;
}

// Selects window w, clears it, sets window and viewport over its whole area.
void start_window(int w, const Extent& e) {
  SELDWI(w);
  CLRDWI(w);
  const std::array<float, 4> bounds = {0.0F, e.width, 0.0F, e.height};
  WINDW(bounds);
  const std::array<float, 4> full = {0.0F, e.width, 0.0F, e.height};
  VPORT(full);
}

// Draws the axis-parallel line from (x0, y0) to (x1, y1).
void rule(float x0, float y0, float x1, float y1) {
  LINE(x0, y0, 0);
  LINE(x1, y1, 1);
}

// The text of a list line shortened to 18 characters with initial capitals.
std::string button_text(std::string_view text, bool hyphens_as_blanks) {
  std::string t(text.substr(0, std::min<std::size_t>(text.size(), 50)));
  t = fixtext::pad(t, 50);
  ABRTXT(t, 18);
  TXTEDT(t, "Initial");
  t = std::string(fixtext::trim(t));
  if (t.size() > 18) t.resize(18);
  // The scan starts at the second character, so a leading minus sign survives: "-5-mm" becomes "-5
  // mm".
  if (hyphens_as_blanks)
    for (std::size_t k = 1; k < t.size(); ++k)
      if (t[k] == '-') t[k] = ' ';
  return t;
}

// The picture segment of the command-line area.
int command_segment() {
  return segment_of_kind(5);
}

int list_segment() {
  return segment_of_kind(kListPictureKind);
}

}  // namespace

// ---- What command input calls

void PWDPRM(std::string_view prompt, std::string_view suffix, std::string_view so_far) {
  WindowRecord& r = record();
  // Only the prompt is trimmed; blanks in the suffix are kept as given.
  r.prompt = fixtext::pad(std::string(fixtext::trim(prompt)) + std::string(suffix), 50);
  r.so_far = fixtext::pad(so_far, 72);
}

void PWDASK(int unit, std::string_view value_text, int default_mark, std::string_view kind) {
  if (!serves(unit)) return;
  WindowRecord& r = record();
  // A value prompt and a list exclude each other: this call ends the list, and begin_list ends the
  // prompt. With a default_mark of 0, PWDLST offers value_text as a line to pick.
  r.value_prompt = true;
  r.list_active = false;
  r.value_text = fixtext::pad(value_text, 100);
  r.value_kind = fixtext::pad(kind, 100);
  r.default_mark = default_mark;
}

namespace {

// Starts a list of alternatives in the list area: false while the window does not serve unit.
bool begin_list(int unit, std::string_view title, bool value_allowed, bool sort) {
  WindowRecord& r = record();
  // Set even when the unit is not served, so that an earlier list ends and the PWDADD and PWDDFL
  // calls that follow are ignored.
  r.list_active = serves(unit);
  if (!r.list_active) return false;
  r.value_prompt = false;
  r.value_allowed = value_allowed;
  r.sort = sort;
  r.title = fixtext::pad(title, 100);
  r.entries.clear();
  r.marks.clear();
  return true;
}

}  // namespace

void PWDALT(int unit, std::span<const std::string> entries, std::string_view title, int default_entry,
            bool value_allowed, bool sort) {
  if (!begin_list(unit, title, value_allowed, sort)) return;
  WindowRecord& r = record();
  // Entries are numbered from 1. 0 makes the typed value the default, which PWDLST shows on the
  // title line if values are allowed.
  r.default_mark = default_entry;
  // The table holds 100 entries; further ones can still be typed.
  for (std::size_t k = 0; k < entries.size() && k < static_cast<std::size_t>(kListRoom); ++k) {
    r.entries.push_back(fixtext::pad(entries[k], kEntryWidth));
    // Mark 0 makes an entry pickable; PWDLST draws one with another mark in the marked colour and
    // without a hit.
    r.marks.push_back(0);
  }
}

// Opens an empty list that PWDADD then fills. As no entry exists yet, a positive default is stored
// as 0 and the real one comes from PWDDFL; a negative default is kept.
void PWDALS(int unit, std::string_view title, int default_entry, bool value_allowed, bool sort) {
  if (!begin_list(unit, title, value_allowed, sort)) return;
  record().default_mark = default_entry < 0 ? default_entry : 0;
}

void PWDADD(std::string_view text, int mark) {
  WindowRecord& r = record();
  // Entries past the table's room are dropped without a message, as in PWDALT.
  if (!r.list_active || static_cast<int>(r.entries.size()) >= kListRoom) return;
  r.entries.push_back(fixtext::pad(text, kEntryWidth));
  r.marks.push_back(mark);
}

// The number is not checked against the entries here; PWDLST tests the range before it uses it as
// an index.
void PWDDFL(int entry) {
  if (record().list_active) record().default_mark = entry;
}

// These texts go to the head of the next list drawn, as "Give ..." and "or ...", and stay there
// until PWDCLR. Those beyond kOldRoom are dropped.
void PWDOLD(std::string_view text) {
  WindowRecord& r = record();
  if (static_cast<int>(r.old.size()) >= kOldRoom) return;
  r.old.push_back(fixtext::pad(text, kEntryWidth));
  r.old_flag = true;
}

void PWDCLR() {
  record().old_flag = false;
  record().old.clear();
}

void PWDUPD() {}

void PWDUNT(int unit) {
  record().unit = unit;
}

// force_window_input makes this true without an open window. serves() looks at input_on and not at
// forced, so lists and value prompts are still refused then.
bool PWDINQ() {
  return record().forced || record().input_on;
}

// ---- The switch and the layout

std::array<int, 4> window_placement(int b) {
  b = std::clamp(b, 40, 100);
  const int y0 = (100 - b) / 2;
  const int x0 = round_half_away(5.0 * b / 100.0);
  return {x0, x0 + round_half_away(125.0 * b / 90.0), y0, 100 - y0};
}

void PWDDEF(int window, int parent, int previous, int anchor, int placement, int colour, int unit,
            int width_rule, int height_rule, int width, int height, int x_offset, int y_offset) {
  WindowRecord& r = record();
  if (window < 1 || window > kLayoutRows) SYSERR("PWDDEF");
  // A row is placed against its previous row in the parent's coordinates, so both must have the
  // same parent.
  if (previous != 0 && (previous < 1 || previous > kLayoutRows ||
                        r.layout[static_cast<std::size_t>(previous)].parent != parent))
    SYSERR("PWDDEF");
  r.layout[static_cast<std::size_t>(window)] = LayoutRow{true,       parent,      previous, anchor, placement,
                                                         colour,     unit,        width_rule, height_rule,
                                                         width,      height,      x_offset, y_offset};
  // Only raised here; PWDREL clears the defined flags but leaves this number, so loops up to it
  // must skip undefined rows.
  r.highest_row = std::max(r.highest_row, window);
}

void PWDREL(int device) {
  if (device != kScreen) return;
  vimo::VimoState& s = vimo::state();
  for (vimo::Slot& slot : s.slots) {
    if (slot.state != 3 || vimo::code_of(slot.number) != kScreen) continue;
    WindowRecord& r = record();
    // Row 1 keeps its flag. The cleared flag of the command area is what tells PWDMOD(1) that the
    // layout has to be defined and opened again.
    for (int w = 2; w <= r.highest_row; ++w) r.layout[static_cast<std::size_t>(w)].defined = false;
    RLSDEV(vimo::code_of(slot.number));
    // State 2 keeps the display chosen, so open_with_layout can still find it.
    slot.state = 2;
    if (s.current > 0 && &s.slots[static_cast<std::size_t>(s.current - 1)] == &slot) s.current = 0;
    return;
  }
}

// Mode 1 switches window input on, anything else off. The first successful switch-on builds the
// layout and allocates the buffers; later ones reuse them and reopen the display only if it was
// released.
void PWDMOD(int mode) {
  WindowRecord& r = record();
  if (mode != 1) {
    PWDREL(kScreen);
    r.input_on = false;
    keep_kinds(false);
    return;
  }
  if (r.layout_built) {
    // Switching off released the display and its layout windows: open them again.
    if (!r.layout[kCommandArea].defined) {
      // The rows must be defined before the display opens, since screen_window_opened creates no
      // windows while the command area's row is undefined.
      define_layout();
      r.input_on = true;
      if (!open_with_layout()) {
        r.input_on = false;
        return;
      }
    }
    REDRAW();
    r.input_on = true;
    keep_kinds(true);
    return;
  }
  PWDREL(kScreen);
  r.first_hit = 1;
  std::array<int, 4> placement = {10, 125, 20, 100};
  int size = 0, status = 0;
  GetArgInt("WINDOW-SIZE", size, status);
  // Without a readable WINDOW-SIZE the placement above stands. A size of 60 gives {3, 86, 20, 80}.
  if (status == 0) placement = window_placement(size);
  vimo::state().placement = placement;
  vimo::state().placement_changed = true;
  define_layout();
  r.input_on = true;
  if (!open_with_layout()) {
    // No screen window could be opened: the terminal stays the input.
    r.input_on = false;
    // layout_built is still false at this point, so the next PWDMOD(1) goes through the whole
    // build again.
    for (int w = 2; w <= kLayoutRows; ++w) r.layout[static_cast<std::size_t>(w)].defined = false;
    return;
  }
  r.layout_ready = 1;
  ALOBUF(40000, 40000, 10, r.panel_buffer);
  ALOBUF(30000, 30000, 20000, r.picture_buffer);
  r.layout_built = true;
  const int d = IGDEV();
  ACTDEV(0);
  INIDEV();
  ACTDEV(d);
  INSCOL(1);
  INIDEV();
  SELDWI(kPictureArea);
  PICCLR();
  // Measured while the picture area is selected, so that VWLAYT gets that area's size and not the
  // whole window's.
  const Extent e = extent();
  VWLAYT(e.width, e.height);
  vimo::state().next_segment = 100;
  r.input_list = {vimo::code_of(d) == kScreen ? 211 : 201, -1, -1};
  if (vimo::code_of(d) == kScreen) {
    // The reader lays the window out again when it is resized: the screen reports window events.
    const int on[] = {1};
    WRITOL(911, on, 1, {}, 0);
  }
  keep_kinds(true);
}

// Works in three passes: compute the place of each row, apply it to the device windows, then
// switch on their input. Rows are resolved in ascending number, so a row's parent and previous row
// must have lower numbers than its own.
void PWDSIZ() {
  WindowRecord& r = record();
  SELDWI(kWholeWindow);
  std::array<int, 16> items{};
  std::array<float, 6> reals{};
  reals.fill(0.0F);
  DATDEV(items, 16, reals, 6);
  // s converts window units to device steps and per_mm gives steps for layout unit 2. With
  // reals[4] = 0.001 and reals[3] = 0.25, s is 999.9 and per_mm about 4. The constants stand in
  // when the device reports no usable figure.
  const float s = reals[4] > 0.0F ? 1.0F / reals[4] - 0.1F : 1000.0F;
  const float per_mm = reals[3] > 0.0F ? s / (reals[3] * 1000.0F) : 4.0F;
  r.placed[kWholeWindow] = PlacedWindow{0, 0, static_cast<int>(std::lround(reals[0] * s)),
                                        static_cast<int>(std::lround(reals[1] * s))};
  auto row = [&](int w) -> const LayoutRow& { return r.layout[static_cast<std::size_t>(w)]; };
  // The value of a row in its unit along an axis (x true) of its parent.
  auto in_unit = [&](const LayoutRow& l, int value, bool x) {
    const PlacedWindow& p = r.placed[static_cast<std::size_t>(l.parent)];
    switch (l.unit) {
      case 1:
        return static_cast<float>(value);
      case 2:
        return value * per_mm;
      default:
        return value * 0.01F * static_cast<float>(x ? p.width : p.height);
    }
  };
  // The fixed extent a later sibling takes along its line (before the filler is known).
  auto later_extent = [&](int w, bool x, float before) {
    // A share (rule 1) is taken of the extent of the sibling before it, as the real room is not
    // known yet. A second filler counts as 0, so the first one gets the space.
    const LayoutRow& l = row(w);
    const int rule = x ? l.width_rule : l.height_rule;
    const int value = x ? l.width : l.height;
    if (rule == 3) return in_unit(l, value, x);
    if (rule == 1) return value * 0.01F * before;
    return 0.0F;
  };
  // Example with a 1000 by 700 window and per_mm 4: row 2 is 1000 by 40. Row 4 needs 120 and row 5
  // 100 percent of that, so filler row 3 gets 1000 - 240 = 760 by 660. Row 4 then starts at x =
  // 760 and row 5 at 880, with 120 left for it. Rows 6 and 7 split row 4 into 60 and 60.
  for (int w = 2; w <= r.highest_row; ++w) {
    const LayoutRow& l = row(w);
    if (!l.defined) continue;
    const PlacedWindow& parent = r.placed[static_cast<std::size_t>(l.parent)];
    const PlacedWindow* previous = l.previous != 0 ? &r.placed[static_cast<std::size_t>(l.previous)] : nullptr;
    PlacedWindow p;
    if (l.placement == 2 && previous != nullptr) {
      p.x = previous->x + previous->width;
      p.y = previous->y;
    } else if (l.placement == 4 && previous != nullptr) {
      p.x = 0;
      p.y = previous->y + previous->height;
    }
    p.x += l.x_offset;
    p.y += l.y_offset;
    for (bool x : {true, false}) {
      const int rule = x ? l.width_rule : l.height_rule;
      const int value = x ? l.width : l.height;
      // Measured from the row's own start to the parent's far edge, so a share of 100 percent
      // means all that is left, not the parent's full size.
      const float room = static_cast<float>(x ? parent.width - p.x : parent.height - p.y);
      float size = 0.0F;
      if (rule == 3) {
        size = in_unit(l, value, x);
      } else if (rule == 1) {
        size = value * 0.01F * room;
      } else {
        // Fill: the room less what the later siblings on this line take.
        float taken = 0.0F, before = 0.0F;
        // Siblings with placement 2 stand side by side and reduce the width; those with placement
        // 4 are stacked and reduce the height.
        const int along = x ? 2 : 4;
        for (int next = w + 1; next <= r.highest_row; ++next) {
          const LayoutRow& n = row(next);
          if (!n.defined || n.parent != l.parent || n.placement != along) continue;
          before = later_extent(next, x, before);
          taken += before;
        }
        // Can fall below zero in a narrow window, 200 - 240 = -40 in the example's units; the
        // limit below turns that into 0.
        size = room - taken;
      }
      (x ? p.width : p.height) = std::max(0, static_cast<int>(std::lround(size)));
    }
    r.placed[static_cast<std::size_t>(w)] = p;
  }
  for (int w = 2; w <= r.highest_row; ++w) {
    if (!row(w).defined) continue;
    const PlacedWindow& p = r.placed[static_cast<std::size_t>(w)];
    RSZDWI(w, p.width, p.height, 1);
    MOVDWI(w, p.x, p.y, 1, 4);
    VISDWI(w, 1);
  }
  for (int w = 1; w <= r.highest_row; ++w)
    if (w == kWholeWindow || row(w).defined) INPDWI(w, 1);
  // Leaves the picture area selected, whatever window was current before.
  SELDWI(kPictureArea);
}

void screen_window_opened() {
  WindowRecord& r = record();
  if (!r.layout[kCommandArea].defined) return;
  // Ascending order creates row 4 before rows 6 and 7, which name it as their parent.
  for (int w = 2; w <= r.highest_row; ++w) {
    const LayoutRow& l = r.layout[static_cast<std::size_t>(w)];
    if (!l.defined) continue;
    // A negative result from colour_index is replaced by index 0.
    const int index = std::max(colour_index(l.colour), 0);
    const int options[] = {1, index, 10, 23, 6, 36, 10, 0, 0, 0, 0, 0};
    DEVOPT(12, options, 0, {}, 0, {});
    NITDWI(w, 2, l.parent);
  }
  // The windows have to exist before they can be sized and moved.
  PWDSIZ();
}

// ---- Drawing

void PWDEXT(float& width, float& height, float& resolution, float& unit_x, float& unit_y) {
  std::array<int, 16> items{};
  std::array<float, 6> reals{};
  reals.fill(0.0F);
  DATDEV(items, 16, reals, 6);
  width = reals[0] > 0.0F ? reals[0] : 1.0F;
  height = reals[1] > 0.0F ? reals[1] : 1.0F;
  resolution = reals[3] > 0.0F ? reals[3] : 0.001F;
  unit_x = unit_y = reals[4] > 0.0F ? reals[4] : 0.001F;
}

void PWDCHR(float size) {
  float w = 0, h = 0, resolution = 0, ux = 0, uy = 0;
  PWDEXT(w, h, resolution, ux, uy);
  // Converts a size in thousandths to window units: size 2.5 at resolution 0.25 and a ratio of 1
  // gives a height of 0.01 and a width of 0.007.
  const float height = size * 0.001F / resolution * vimo::state().char_ratio;
  CSIZES(0.7F * height, height);
}

// Styles 1 and 3 draw the left and top edges in the first edge colour and the others in the
// second; styles 2 and 4 swap them. From 3 upwards the panel is filled first, and 5 is the fill
// alone.
void PWDFRM(float x0, float x1, float y0, float y1, int style) {
  if (style >= 3) {
    SETCOL(window_colour(kPanelFill));
    const float x[] = {x0, x1, x1, x0}, y[] = {y0, y0, y1, y1};
    POLY(x, y, 4, 1);
  }
  if (style == 5) return;
  const bool light_first = style == 1 || style == 3;
  SETCOL(window_colour(light_first ? kFirstEdge : kSecondEdge));
  rule(x0, y0, x0, y1);
  rule(x0, y1, x1, y1);
  SETCOL(window_colour(light_first ? kSecondEdge : kFirstEdge));
  rule(x1, y1, x1, y0);
  rule(x1, y0, x0, y0);
}

// Draws line n, counted from 1 at the top. The style is a sum: 32 selects the marked colour, 10
// keeps hyphens, the rest picks the frame. So 34 is a marked line with frame 2 whose hyphens
// become blanks. A negative n stands for the space from that line to the bottom and draws no text.
void PWDLIN(int n, std::string_view text, int style, float pitch, float offset) {
  const Extent e = extent();
  const bool marked = style >= 32;
  if (marked) style -= 32;
  const bool blanks = style < 10;
  if (!blanks) style -= 10;
  const int line = std::abs(n);
  const float top = e.height - offset - static_cast<float>(line - 1) * pitch + e.uy;
  float bottom = n < 0 ? 0.0F : top - pitch - 2.0F * e.uy;
  // A tenth is taken off at top and bottom, so neighbouring frames do not touch.
  const float narrow = (top - bottom) / 10.0F;
  const float y1 = top - narrow, y0 = bottom + narrow;
  const float x0 = 5.0F * e.ux, x1 = e.width - 5.0F * e.ux;
  // Stored before the early return below, so the empty space under a list can be kept as a band
  // too.
  record().last_band = Band{0, x0, x1, y0, y1, {}};
  switch (style) {
    case 1:
      PWDFRM(x0, x1, y0, y1, 1);
      PWDFRM(x0 + 2.0F * e.ux, x1 - 2.0F * e.ux, y0 + 2.0F * e.uy, y1 - 2.0F * e.uy, 2);
      break;
    case 2:
      PWDFRM(x0, x1, y0, y1, 2);
      break;
    case 3:
      PWDFRM(x0, x1, y0, y1, 1);
      break;
    default:
      break;
  }
  if (n < 1) return;
  SETCOL(marked ? kMarkedColour : window_colour(kTextColour));
  const float h = vimo::state().text_size[1] > 0.0F ? vimo::state().text_size[1] : pitch * 0.5F;
  // Half of the spare height goes below the text, which centres it; text taller than the frame
  // starts at the frame's lower edge.
  LINE(x0 + 0.01F * (x1 - x0), y0 + 0.5F * std::max(0.0F, (y1 - y0) - h), 0);
  if (style == 1) CSHEA(0.5F);
  // The escape is doubled after shortening, so the doubled characters neither use up the 18 nor
  // get cut apart.
  draw_text(literal(button_text(text, blanks)) + control('.'));
  // The slant would otherwise carry over to the lines drawn next.
  if (style == 1) CSHEA(0.0F);
}

// With a count of 0 or less it draws the prompt and a cursor box, otherwise the prompt and the
// first count characters typed. Does nothing until the layout is ready.
void PWDCMD(std::string_view typed, int count) {
  WindowRecord& r = record();
  if (r.layout_ready == 0) return;
  use_panel_buffer(true);
  // Selecting the window inside the initialiser ensures that the command area is the one measured.
  const Extent e = [] {
    SELDWI(kCommandArea);
    return extent();
  }();
  start_window(kCommandArea, e);
  r.progress_picture = false;  // cleared with the area
  RETAIN(1);
  BGNPIC(command_segment());
  IDEN();
  PWDCHR(2.5F);
  SOFCHA(1);
  SETCOL(window_colour(kTextColour));
  LINE(2.0F * e.ux, e.height / 2.0F, 0);
  const std::string_view so_far = fixtext::strip(r.so_far);
  draw_text(literal(so_far.empty() ? std::string_view(" ") : so_far) + control('N'));
  const std::string prompt(fixtext::trim(r.prompt));
  if (count <= 0) {
    draw_text(literal(prompt) + control('.'));
    float width = 0.0F;
    int lines = 0;
    // Measured in the same escaped form in which it is drawn, so the width matches the text on the
    // screen.
    const std::string measured = literal(prompt);
    DATCXC(measured, static_cast<int>(measured.size()), width, lines);
    const float h = e.height / 4.0F;
    // The box follows the prompt's measured width from the left margin and lies below the middle
    // line; so_far does not shift it. For a height of 1, h is 0.25, cy 0.2, and the box runs from
    // 0.225 to 0.425.
    const float cx = 2.0F * e.ux + width, cy = e.height / 2.0F - 1.2F * h;
    const float shrink = h / 10.0F;
    SETCOL(window_colour(kSecondEdge));
    rule(cx, cy + shrink, cx, cy + h - shrink);
    rule(cx, cy + h - shrink, cx + h / 2.0F, cy + h - shrink);
    SETCOL(window_colour(kFirstEdge));
    rule(cx + h / 2.0F, cy + h - shrink, cx + h / 2.0F, cy + shrink);
    rule(cx + h / 2.0F, cy + shrink, cx, cy + shrink);
  } else {
    const std::string shown(typed.substr(0, std::min<std::size_t>(typed.size(), static_cast<std::size_t>(count))));
    draw_text(literal(prompt + " " + shown) + control('.'));
  }
  if (!r.message_text.empty()) {
    LINE(0.75F * e.width, e.height / 2.0F, 0);
    draw_text(literal(r.message_text) + control('.'));
  }
  ENDPIC();
  RETAIN(0);
  // Back to the picture buffer and the picture area, so that later drawing does not land in the
  // command area.
  use_panel_buffer(false);
  SELDWI(kPictureArea);
  PWDPTW(0);
  show_pick_tables();
}

void PWDMSG(std::string_view text) {
  // Only stored; it appears at the next PWDCMD and stays until replaced. A blank text removes it.
  record().message_text = std::string(fixtext::trim(text));
}

// Returns entry numbers from 1 and leaves the entries in place, so default_mark and marks stay
// valid. Sorting EXIT, BETA, #, ALPHA gives 4, 2, 3, 1: ordinary entries by text, then the special
// ones by class.
std::vector<int> list_display_order() {
  const WindowRecord& r = record();
  std::vector<int> order(r.entries.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k) + 1;
  if (!r.sort || order.size() < 2) return order;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const std::string& ta = r.entries[static_cast<std::size_t>(a - 1)];
    const std::string& tb = r.entries[static_cast<std::size_t>(b - 1)];
    const int ca = sort_class(ta), cb = sort_class(tb);
    if (ca != cb) return ca < cb;
    if (ca == 0) return ta < tb;
    return false;
  });
  return order;
}

// Removes the old list picture and its hits, then draws the current list or value prompt. Each
// pickable line gets a hit number that is both its pick name and its index in hits, so a pick
// leads back to the full text even where the line shows it shortened.
void PWDLST() {
  WindowRecord& r = record();
  if (r.layout_ready == 0) return;
  if (r.list_drawn) {
    DELPIC(list_segment());
    r.list_drawn = false;
  }
  // Done before the early return, so that hits of the former list are gone even when there is
  // nothing new to draw.
  for (std::string& h : r.hits) h.clear();
  r.next_hit = r.first_hit;
  if (!r.list_active && !r.value_prompt) return;
  use_panel_buffer(true);
  SELDWI(kListArea);
  const Extent e = extent();
  start_window(kListArea, e);
  forget_bands(kListArea);
  const float pitch = e.height / 35.0F;
  // 2 while the list is being drawn, back to 1 at the end. Both count as ready in serves().
  r.layout_ready = 2;
  RETAIN(1);
  BGNPIC(list_segment());
  IDEN();
  CLICTL(0);
  PWDFRM(0.0F, e.width, 0.0F, e.height, 1);
  PWDCHR(2.5F);
  SOFCHA(1);
  int line = 0;
  // One pickable line with its hit text (30 characters); an entry beyond the hit room is drawn but
  // cannot be picked (it can still be typed).
  auto pickable = [&](std::string_view text, std::string_view hit, int style) {
    ++line;
    const bool room = r.next_hit <= kHitRoom;
    if (room) {
      r.hits[static_cast<std::size_t>(r.next_hit)] = fixtext::pad(hit, kEntryWidth);
      BGNNAM(kListEntryCode);
      BGNNAM(r.next_hit++);
    }
    PWDLIN(line, text, style, pitch, 0.0F);
    if (room) {
      ENDNAM();
      ENDNAM();
      // next_hit has already moved on, hence the subtraction.
      keep_band(kListArea, {kListEntryCode, r.next_hit - 1, 0});
    }
  };
  if (r.old_flag && !r.old.empty()) {
    for (std::size_t k = 0; k < r.old.size(); ++k)
      pickable((k == 0 ? "Give " : "or ") + std::string(fixtext::trim(r.old[k])), r.old[k], 2);
  } else if (r.value_prompt) {
    ++line;
    PWDLIN(line, "Give " + std::string(fixtext::trim(r.value_kind)), 0, pitch, 0.0F);
  }
  if (r.value_prompt && r.default_mark == 0) {
    // A blank default still needs something to show and pick, so it appears as a quoted blank.
    const std::size_t at = first_text(r.value_text);
    if (at == std::string::npos)
      pickable("' '", "' '", 1);
    else
      pickable(std::string_view(r.value_text).substr(at), std::string_view(r.value_text).substr(at), 1);
  }
  if (r.list_active) {
    if (r.value_allowed) {
      const std::size_t at = first_text(r.title);
      const std::string_view title = at == std::string::npos ? std::string_view(" ")
                                                               : std::string_view(r.title).substr(at);
      pickable(title, title, r.default_mark == 0 ? 1 : 2);
    }
    for (int k : list_display_order()) {
      const std::string& text = r.entries[static_cast<std::size_t>(k - 1)];
      // k is the entry's own number, not its place on the screen, so sorting does not shift the
      // default.
      const int style = k == r.default_mark ? 1 : 2;
      if (r.marks[static_cast<std::size_t>(k - 1)] == 0) {
        pickable(text, text, style);
      } else {
        ++line;
        PWDLIN(line, text, style + 32, pitch, 0.0F);
      }
    }
  }
  // The empty space below: the default's text, or the title for a value default.
  std::string rest;
  if (r.list_active && r.default_mark >= 1 && r.default_mark <= static_cast<int>(r.entries.size()))
    rest = r.entries[static_cast<std::size_t>(r.default_mark - 1)];
  else if (r.default_mark == 0 && r.value_allowed)
    rest = r.title;
  if (!rest.empty() && r.next_hit <= kHitRoom) {
    r.hits[static_cast<std::size_t>(r.next_hit)] = fixtext::pad(rest, kEntryWidth);
    BGNNAM(kListEntryCode);
    BGNNAM(r.next_hit++);
    // The negative number extends the band from below the last line to the bottom: after 6 lines
    // it is -7. Style 0 draws no frame, so the space looks empty but still picks the default.
    PWDLIN(-(line + 1), " ", 0, pitch, 0.0F);
    ENDNAM();
    ENDNAM();
    keep_band(kListArea, {kListEntryCode, r.next_hit - 1, 0});
  } else {
    PWDLIN(-(line + 1), " ", 0, pitch, 0.0F);
  }
  ENDPIC();
  RETAIN(0);
  PRIPIC(list_segment(), 10);
  LPSPIC(list_segment(), 1);
  r.list_drawn = true;
  r.layout_ready = 1;
  // The picture area and then its buffer are restored, as at the end of PWDCMD.
  SELDWI(kPictureArea);
  use_panel_buffer(false);
}

// ---- Inspection

WindowCommandView window_command_state() {
  const WindowRecord& r = record();
  WindowCommandView v;
  v.input_on = r.input_on;
  v.layout_ready = r.layout_ready;
  v.prompt = r.prompt;
  v.so_far = r.so_far;
  v.list_active = r.list_active;
  v.value_prompt = r.value_prompt;
  v.value_allowed = r.value_allowed;
  v.sort = r.sort;
  v.title = r.title;
  v.entries = r.entries;
  v.marks = r.marks;
  v.default_mark = r.default_mark;
  v.value_text = r.value_text;
  v.value_kind = r.value_kind;
  v.old_flag = r.old_flag;
  v.old = r.old;
  // next_hit is one past the last hit used; hit number k ends up at index k - first_hit.
  for (int k = r.first_hit; k < r.next_hit && k <= kHitRoom; ++k) v.hits.push_back(r.hits[static_cast<std::size_t>(k)]);
  v.placement = vimo::state().placement;
  // Row 0 is left out, so row w is found at index w - 1.
  for (int w = 1; w <= kLayoutRows; ++w) {
    v.layout.push_back(r.layout[static_cast<std::size_t>(w)]);
    v.placed.push_back(r.placed[static_cast<std::size_t>(w)]);
  }
  v.kind_count = static_cast<int>(vimo::state().kinds.size());
  v.message = r.message_text;
  return v;
}

void reset_pwd() {
  WindowRecord& r = record();
  for (PickTableWindow& t : r.tables) t = PickTableWindow{};
  // Assigned in place, so references obtained from record() stay valid. Kinds still set aside in
  // saved are dropped with it, while vimo::state() and the devices are not touched.
  r = WindowRecord{};
}

void force_window_input(bool on) {
  record().forced = on;
}

}  // namespace korval
