// The window command reader: every action in the graphics window becomes a
// line of the command language. Served first, in this order: the rest of a
// button's command lines, the further items of a filter pick, the filter's
// item name; then a new read draws the panels, the command-line area and the
// list area and waits for an event.

#include <algorithm>
#include <cmath>

#include "graphics/core/devices.h"
#include "graphics/core/devwindows.h"
#include "graphics/core/input.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/replay.h"
#include "graphics/core/text.h"
#include "graphics/core/transform.h"
#include "picture/cmdline.h"
#include "picture/devices.h"
#include "picture/gwstate.h"
#include "picture/picks.h"
#include "picture/picktables.h"
#include "picture/panels.h"
#include "picture/primitives.h"
#include "picture/settings.h"
#include "picture/views.h"
#include "shell/registry.h"
#include "support/btree.h"
#include "support/text.h"

namespace korval {

using namespace gw;

namespace {

constexpr int kKeyboardEntry = 211;
constexpr int kButtonTool = 401;
constexpr int kWindowTool = 3;
constexpr int kCursorTool = 901;  // the screen's window function: a window's cursor shape
constexpr int kPressesOption = 11;
constexpr int kMovesOption = 31;
constexpr int kNoEcho = 5, kRectangleEcho = 8, kLineFromLastEcho = 17;
constexpr std::array<int, 7> kCursors = {1, 8, 1, 3, 3, 3, 3};  // layout windows 1-7
constexpr int kFilterCursor = 2;
constexpr float kInsidePolygon = -31.0F;  // the hit tool's aperture for items wholly inside the polygon
constexpr int kLastName = 4095;
constexpr int kFirstCommandName = 4001;
constexpr float kTurn = 440.0F;
constexpr int kBoxSegment = 13;

// One event of the wait.
struct Event {
  int code = 0;      // a key's character or a button number
  int kind = 0;      // the event class
  int modifier = 0;  // shift state
  int fourth = 0;    // 1 press, 0 release
  int window = 0;    // the layout window
  float x = 0.0F, y = 0.0F, ax = 0.0F, ay = 0.0F;
};

// What one call of the reader delivers.
struct Delivered {
  std::string line;
  int status = 0;
};

// Waits for the next event on the reader's input list; false when the window has nothing to give.
bool wait_event(Event& e) {
  const WindowRecord& r = record();
  const std::array<int, 2> tools = {r.input_list[0], -1};
  std::array<int, 80> integers{};
  std::array<float, 40> reals{};
  const int fired = INWAIT(tools, -1.0F, integers, reals);
  if (fired <= 0) return false;
  e = Event{};
  e.code = integers[0] & 0xFFFF;
  e.kind = integers[1];
  e.modifier = integers[2];
  e.fourth = integers[3];
  e.window = READWI();
  if (e.window == 0) e.window = integers[4];
  e.x = reals[0];
  e.y = reals[1];
  e.ax = reals[2];
  e.ay = reals[3];
  return true;
}

// Switches one report of the screen's keyboard entry (presses or motion) on or off.
void report(int option, bool on) {
  if (record().input_list[0] != kKeyboardEntry) return;
  const std::array<int, 2> words = {option, on ? 1 : 0};
  ECHTOL(kKeyboardEntry, words, 2, {}, 0);
}

// The echoes of the wait for an action: each layout window's cursor, pointer motion reported (a
// motion over the picture is a hover), and while a pick filter is set the rectangle rubber band
// with the picture area's own cursor, or while a filter polygon is given the rubber line from its
// last point. at: the locator's position (the last event), which a rubber band starts from and
// which the echo settings carry, so that the screen keeps it.
void set_echoes(bool filter, bool polygon, std::array<float, 2> at) {
  if (record().input_list[0] != kKeyboardEntry) return;
  for (int w = 1; w <= kLayoutRows; ++w) {
    const int shape = filter && w == kPictureArea ? kFilterCursor : kCursors[static_cast<std::size_t>(w - 1)];
    const std::array<int, 2> cursor = {w, shape};
    ECHTOL(kCursorTool, cursor, 2, {}, 0);
  }
  report(kMovesOption, true);
  const std::array<int, 1> echo = {polygon ? kLineFromLastEcho : filter ? kRectangleEcho : kNoEcho};
  ECHTOL(kKeyboardEntry, echo, 1, at, 2);
}

// Resets the pick echoes: no motion reports and no rubber band, so that typing, a drag and a
// button's name take neither; at as for set_echoes.
void reset_echoes(std::array<float, 2> at) {
  if (record().input_list[0] != kKeyboardEntry) return;
  report(kMovesOption, false);
  const std::array<int, 1> echo = {kNoEcho};
  ECHTOL(kKeyboardEntry, echo, 1, at, 2);
}

// The button of an event: the keyboard entry's codes 1-7 through the table 1, 2, 3, 0, 0, 0, 0; the
// pointer entry always 1; 0 for a typed key.
int button_of(const Event& e) {
  if (record().input_list[0] != kKeyboardEntry) return e.code >= 8 ? 0 : 1;
  static constexpr int kTable[] = {1, 2, 3, 0, 0, 0, 0};
  return e.code >= 1 && e.code <= 7 ? kTable[e.code - 1] : 0;
}

// The device unit and the resolution figure of the current window.
void units(float& unit, float& resolution) {
  float w = 0, h = 0, uy = 0;
  PWDEXT(w, h, resolution, unit, uy);
}

// The hit record at the event's position with an aperture of ax by ay: its words (picture, names).
std::vector<int> pick_at(float ax, float ay) {
  const std::array<int, 1> anchor = {5};
  const std::array<float, 2> aperture = {ax, ay};
  ECHTOL(kWindowTool, anchor, 1, aperture, 2);
  std::array<int, 10> ids{};
  int n = 0;
  SMPHIT(kWindowTool, 10, ids, n);
  return std::vector<int>(ids.begin(), ids.begin() + std::max(0, n));
}

// The further hits of the running search.
bool next_hit(std::vector<int>& hit) {
  std::array<int, 10> ids{};
  int n = 0;
  NXTHIT(10, ids, n);
  if (n <= 0) return false;
  hit.assign(ids.begin(), ids.begin() + n);
  return true;
}

// ---- Items

// The item of a hit in the pickable-segment index: its record number (group in the high 32 bits,
// item count in the low), 0 when none.
ItemRecord PWDITM(const std::vector<int>& hit) {
  if (hit.size() < 3) return 0;
  const int group = hit[1];
  const int count = hit.size() >= 4 && hit[3] != 0 ? hit[2] * kLastName + hit[3] : hit[2];
  const BTreeHandle index = vimo::state().pickable;
  if (index == 0 || group < 1) return 0;
  const std::array<std::int32_t, 2> key = {group, count};
  std::array<std::int32_t, 11> data{};
  int sequence = 0;
  bool found = false;
  BTRGET(index, key, sequence, data, found);
  return found ? (static_cast<ItemRecord>(group) << 32) | static_cast<std::uint32_t>(count) : 0;
}

// The kind position (from 1) of an item record.
int kind_of(ItemRecord item) {
  return static_cast<int>(item >> 32);
}

// The index record of an item.
std::array<std::int32_t, 11> item_data(ItemRecord item) {
  std::array<std::int32_t, 11> data{};
  const BTreeHandle index = vimo::state().pickable;
  if (index == 0) return data;
  const std::array<std::int32_t, 2> key = {kind_of(item), static_cast<std::int32_t>(item & 0xFFFFFFFF)};
  int sequence = 0;
  bool found = false;
  BTRGET(index, key, sequence, data, found);
  return data;
}

// A name as one quoted word of the command language.
std::string quoted(std::string_view name) {
  std::string out = "'";
  for (char c : fixtext::trim(name)) {
    out += c;
    if (c == '\'') out += c;
  }
  return out + "'";
}

// Writes the identification of an item into the line; status 2 for a name (a data line), 1 else.
int PWDTXT(ItemRecord item, std::string& line) {
  const std::vector<vimo::PickKind>& kinds = vimo::state().kinds;
  const int k = kind_of(item);
  line = " ";
  if (k < 1 || k > static_cast<int>(kinds.size())) return 1;
  const std::array<std::int32_t, 11> data = item_data(item);
  switch (kinds[static_cast<std::size_t>(k - 1)].named) {
    case 1: {
      std::string text;
      for (std::size_t w = 4; w < 7; ++w) {
        std::string number(12, ' ');
        INTTXT(data[w], "Left", number);
        if (!text.empty()) text += ' ';
        text += std::string(fixtext::trim(number));
      }
      line = text;
      return 1;
    }
    case 2: {
      std::string a(4, ' '), b(4, ' ');
      INTCHR(data[2], a);
      INTCHR(data[3], b);
      line = quoted(a + b);
      return 2;
    }
    default:
      return 1;
  }
}

// Gives picture a priority and remembers it (-1: every remembered picture gets it and is forgotten).
void PWDPRI(int picture, int priority) {
  WindowRecord& r = record();
  if (picture > 0) {
    PRIPIC(picture, priority);
    r.raised.push_back(picture);
    return;
  }
  for (int p : r.raised) PRIPIC(p, priority);
  r.raised.clear();
}

// Switches the highlighting of an item's picture.
void PWDHLT(ItemRecord item, bool on) {
  const std::array<std::int32_t, 11> data = item_data(item);
  if (data[0] <= 0) return;
  VISPIC(data[0], 1);
  HGHPIC(data[0], on ? 1 : 0);
  record().highlighted = on ? item : 0;
}

// Removes the highlight before an event is handled.
void unhighlight() {
  WindowRecord& r = record();
  if (r.highlighted == 0) return;
  if (vimo::state().next_segment < 101)
    r.highlighted = 0;
  else
    PWDHLT(r.highlighted, false);
}

// True when some registered kind's picked value is true.
bool item_wanted() {
  for (const vimo::PickKind& k : vimo::state().kinds)
    if ((k.value & 1) != 0) return true;
  return false;
}

// Enters an item in the tree of delivered items; true when it was new there.
bool delivered(ItemRecord item) {
  return record().delivered_items.insert(item).second;
}

// ---- Actions

// Starts a button's lines: the first now, the rest by replay.
Delivered button(int entry) {
  WindowRecord& r = record();
  int first = 0, count = 0;
  panel_lines(entry, first, count);
  if (count <= 0) return {};
  if (count > 1) {
    r.replay = true;
    r.replay_next = first + 1;
    r.replay_last = first + count - 1;
  }
  PanelEntry& e = r.panels[static_cast<std::size_t>(entry - 1)];
  if (e.code == kToggleCode && e.partner > 0) {
    e.kind = -e.kind;
    PanelEntry& other = r.panels[static_cast<std::size_t>(e.partner - 1)];
    other.kind = -other.kind;
  }
  return {panel_line(first), 1};
}

// The learn buffer: a new line when room is left.
void new_learn_line() {
  WindowRecord& r = record();
  if (r.learn_full) return;
  if (static_cast<int>(r.learn.size()) >= kLearnRoom) {
    r.learn_full = true;
    PWDMSG("Learn buffer full");
    return;
  }
  r.learn.push_back(std::string(kLineWidth, ' '));
  r.learn_column = 1;
}

// Records a delivered line in the learn buffer.
void learn_line(std::string_view line) {
  WindowRecord& r = record();
  const std::string_view text = fixtext::trim(line);
  if (r.learn.empty()) new_learn_line();
  if (r.learn_full && r.learn_column + static_cast<int>(text.size()) > kLineWidth) return;
  if (r.learn_column - 1 + static_cast<int>(text.size()) > kLineWidth) {
    new_learn_line();
    if (r.learn_full) return;
  }
  std::string& l = r.learn.back();
  const std::size_t at = static_cast<std::size_t>(r.learn_column - 1);
  const std::size_t n = std::min(text.size(), l.size() - at);
  l.replace(at, n, text.substr(0, n));
  r.learn_column += static_cast<int>(n) + 1;
}

// The LEARN entry's kind changes sign.
void flip_learn_entry() {
  for (PanelEntry& e : record().panels)
    if (e.code == kLearnCode) e.kind = -e.kind;
}

// Reads a typed text on the command line under a title and a prompt: carriage return or button 1
// ends it, button 2 clears it, button 3 and the end of the window's input (ended) abandon (false).
bool read_name(std::string_view title, std::string_view prompt, std::string& text, bool& ended) {
  WindowRecord& r = record();
  const std::string kept_prompt = r.prompt, kept_so_far = r.so_far;
  r.so_far = fixtext::pad(title, 72);
  r.prompt = fixtext::pad(prompt, 50);
  text.clear();
  bool done = false, ok = false;
  while (!done) {
    PWDCMD(text, static_cast<int>(text.size()));
    Event e;
    if (!wait_event(e) || e.kind == 13) {
      ended = true;
      break;
    }
    if (e.kind == 2 || (e.kind == 1 && e.code >= 8)) {
      const int c = e.code & 127;
      if (c == 13) done = ok = true;
      else if (c == 8 || c == 127) {
        if (!text.empty()) text.pop_back();
      } else if (c != 10 && c >= 32)
        text += static_cast<char>(c);
      continue;
    }
    if (e.kind != 1 || e.fourth != 0) continue;
    const int b = button_of(e);
    if (b == 1) done = ok = true;
    if (b == 2) text.clear();
    if (b == 3) done = true;
  }
  r.prompt = kept_prompt;
  r.so_far = kept_so_far;
  return ok;
}

// LEARN pressed; false when the window's input ended while the name was given.
bool learn() {
  WindowRecord& r = record();
  if (!r.learning) {
    std::string name;
    bool ended = false;
    if (!read_name("Learn - Name - Sequence of commands - Learn", "Give button name", name, ended)) return !ended;
    r.learn_name = fixtext::pad(name.substr(0, std::min<std::size_t>(name.size(), kNameWidth)), kNameWidth);
    r.learn.assign(1, std::string(kLineWidth, ' '));
    r.learn_column = 1;
    r.learn_full = false;
    r.learning = true;
    flip_learn_entry();
    return true;
  }
  if (!r.learn.empty() && r.learn_column == 1 && fixtext::is_blank(r.learn.back())) r.learn.pop_back();
  if (!r.learn.empty()) learned_button(r.learn_name, r.learn);
  r.learn.clear();
  r.learning = false;
  flip_learn_entry();
  return true;
}

// Selects the picture area with KOLP's window and viewport over the whole of it, so that a point in
// its window units (an event's position, a view coordinate) is drawn where it lies.
void picture_area_units() {
  float width = 1, height = 1, unit = 0;
  select_whole_window(kPictureArea, width, height, unit);
}

// Deletes the wire box of a drag.
void remove_box() {
  WindowRecord& r = record();
  if (!r.box_picture) return;
  DELPIC(kBoxSegment);
  r.box_picture = false;
}

// The wire box of the model extent (zeros while it is not known) in view 1's current orientation:
// its twelve edges, the three that meet at the corner farthest from the eye in the second line style.
// The view direction is the depth row of the view's rotation, which a drag turns.
void PWDBOX() {
  const vimo::VimoState& s = vimo::state();
  const std::array<float, 6> x = s.extent_unknown ? std::array<float, 6>{} : s.extent;
  const vimo::View& v = vimo::view(1);
  const std::array<float, 3> depth = {v.rotation[2], v.rotation[6], v.rotation[10]};
  const float lo[3] = {x[0], x[2], x[4]}, hi[3] = {x[1], x[3], x[5]};
  // The far corner: the low end on the axes the eye looks from, the high end on the others.
  int far_corner = 0;
  for (int a = 0; a < 3; ++a)
    if (depth[static_cast<std::size_t>(a)] <= 0.0F) far_corner |= 1 << a;
  auto corner = [&](int c) {
    return vimo::project(v.matrix, (c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]);
  };
  remove_box();
  picture_area_units();
  // Retained, so that the next step and the release can take it away again.
  RETAIN(1);
  BGNPIC(kBoxSegment);
  record().box_picture = true;
  SETCOL(vimo::state().window_colours[3]);
  for (int c = 0; c < 8; ++c)
    for (int a = 0; a < 3; ++a) {
      const int d = c | (1 << a);
      if (d == c) continue;
      const bool back = c == far_corner || d == far_corner;
      const std::array<float, 3> p = corner(c), q = corner(d);
      LINE3(p[0], p[1], p[2], 0);
      LINE3(q[0], q[1], q[2], back ? 2 : 1);
    }
  ENDPIC();
  RETAIN(0);
}

// The shown view whose rectangle holds (x, y); view 1 when none does.
int view_at(float x, float y) {
  const auto& views = vimo::state().views;
  for (std::size_t k = 0; k < views.size(); ++k) {
    const vimo::View& v = views[k];
    if (v.shown && x >= v.rect[0] && x <= v.rect[3] && y >= v.rect[1] && y <= v.rect[4]) return static_cast<int>(k) + 1;
  }
  return 1;
}

// ROTATE and PAN: a press in the picture area starts the drag (any other event ends it at once);
// while the button is held, every move of the pointer turns view 1 by 440 degrees per window unit
// (about the screen's x axis by the move in y, about its y axis by the move in x), or moves the view
// under the pointer by the move, and shows the wire box. The box goes at the release; the caller
// asks for the full redraw.
void drag(bool rotate) {
  report(kPressesOption, true);
  Event e;
  const bool pressed = wait_event(e) && e.window == kPictureArea && e.kind == 1 && e.fourth == 1;
  report(kPressesOption, false);
  if (!pressed) return;
  const int moved_view = rotate ? 1 : view_at(e.x, e.y);
  float x = e.x, y = e.y;
  for (;;) {
    int down = 0;
    SMPBUT(kButtonTool, down);
    float nx = x, ny = y;
    SMPLOC(record().input_list[0], nx, ny);
    const float dx = nx - x, dy = ny - y;
    if (dx != 0.0F || dy != 0.0F) {
      if (rotate) {
        Rotation3 turn{};
        float angle = kTurn * dy;
        ROTMAT(1, angle, turn);
        VWROT(1, turn, false);
        angle = kTurn * dx;
        ROTMAT(2, angle, turn);
        VWROT(1, turn, false);
      } else {
        Matrix4 m = vimo::view(moved_view).matrix;
        m[12] += dx;
        m[13] += dy;
        VWSMAT(moved_view, m);
      }
      PWDBOX();
      x = nx;
      y = ny;
    }
    if (down == 0) break;
  }
  remove_box();
}

// An action of the panels, the list area or a pick-table window; true when it delivered a line.
bool panel_action(const std::vector<int>& hit, float y, Delivered& out) {
  WindowRecord& r = record();
  if (hit.size() < 2 || hit[1] < kFirstCommandName) return false;
  const int code = hit[1];
  const int n = hit.size() > 2 ? hit[2] : 0;
  switch (code) {
    case kListEntryCode:
      if (n >= 1 && n <= kHitRoom) {
        out = {r.hits[static_cast<std::size_t>(n)], 1};
        return true;
      }
      return false;
    case kCommandCode:
    case kToggleCode:
      out = button(n);
      return out.status != 0;
    case kRefreshCode:
      r.redraw = true;
      return false;
    case kZoomFrameCode:
      RESCAL();
      r.redraw = true;
      return false;
    case kZoomInCode: {
      int status = 0;
      TWOPNT(3, status);
      r.redraw = true;
      return false;
    }
    case kRotateCode:
    case kPanCode:
      drag(code == kRotateCode);
      r.redraw = true;
      return false;
    case kXAxisCode:
    case kYAxisCode:
    case kZAxisCode: {
      const std::array<float, 3> eye = code == kXAxisCode   ? std::array<float, 3>{1, 0, 0}
                                       : code == kYAxisCode ? std::array<float, 3>{0, 1, 0}
                                                            : std::array<float, 3>{0, 0, 1};
      VWEYE(1, eye, vimo::view(1).up_axis);
      r.redraw = true;
      return false;
    }
    case kDefaultCode:
      VWEYE(1, default_eye(), vimo::view(1).up_axis);
      RESCAL();
      r.redraw = true;
      return false;
    case kLearnCode:
      if (learn()) return false;
      out = {"", -1};
      return true;
    case kSelectCode: {
      std::vector<vimo::PickKind>& kinds = vimo::state().kinds;
      if (n >= 1 && n <= static_cast<int>(kinds.size()))
        kinds[static_cast<std::size_t>(n - 1)].selected = !kinds[static_cast<std::size_t>(n - 1)].selected;
      PWDPNL();
      return false;
    }
    case kPickTableCode: {
      const int line = hit.size() > 3 ? hit[3] : 0;
      const std::string name = PWDPTP(n, line, y);
      if (!fixtext::is_blank(name) && item_wanted()) {
        out = {quoted(name), 2};
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace

void forget_picked_items() {
  WindowRecord& r = record();
  r.delivered_items.clear();
  r.highlighted = 0;
}

int hover_items() {
  WindowRecord& r = record();
  float unit = 0, resolution = 0;
  units(unit, resolution);
  const float aperture = 3.0F * 0.001F / resolution;
  r.picked_now.clear();
  r.picked_set.clear();
  r.picked_at = 0;
  std::vector<int> hit = pick_at(aperture, aperture);
  const std::vector<vimo::PickKind>& kinds = vimo::state().kinds;
  std::string shown;
  for (bool more = !hit.empty(); more; more = next_hit(hit)) {
    const ItemRecord item = PWDITM(hit);
    if (item == 0) continue;
    const int k = kind_of(item);
    if (k < 1 || k > static_cast<int>(kinds.size()) || !kinds[static_cast<std::size_t>(k - 1)].selected) continue;
    if (!r.picked_set.insert(item).second) continue;
    r.picked_now.push_back({item, k, 0});
    std::string text;
    PWDTXT(item, text);
    if (shown.empty() || shown.size() > 78)
      shown = text;
    else
      shown += " " + text;
  }
  // Button 1 and 2 go through the items in the order of their records.
  std::sort(r.picked_now.begin(), r.picked_now.end());
  PWDMSG(shown.empty() ? " " : shown);
  return static_cast<int>(r.picked_now.size());
}

namespace {

// Button 1 or 2 on the items of the last hover.
bool item_pick(int b, const Event& e, Delivered& out) {
  WindowRecord& r = record();
  const std::vector<vimo::PickKind>& kinds = vimo::state().kinds;
  int skip = r.shown_here;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if ((kinds[k].value & 1) == 0) continue;
    for (const auto& p : r.picked_now) {
      if (p[1] != static_cast<int>(k) + 1) continue;
      if (skip-- > 0) continue;
      const ItemRecord item = p[0];
      if (b == 1) {
        if (r.highlighted != 0) PWDHLT(r.highlighted, false);
        std::string text;
        out.status = PWDTXT(item, text);
        out.line = text;
        delivered(item);
        PWDHLT(item, true);
        return true;
      }
      const std::array<std::int32_t, 11> data = item_data(r.highlighted);
      if (r.highlighted != 0 && data[0] > 0) PWDPRI(data[0], 2);
      PWDHLT(item, true);
      std::string text;
      PWDTXT(item, text);
      picture_area_units();
      RETAIN(1);
      BGNPIC(segment_of_kind(0));
      SETCOL(kinds[k].colour);
      PWDCHR(3.0F);
      LINE(e.x, e.y, 0);
      draw_text(literal(std::string(fixtext::trim(text)).substr(0, 20)) + vimo::state().escape + ".");
      ENDPIC();
      RETAIN(0);
      ++r.shown_here;
      return false;
    }
  }
  return false;
}

// A filter pick over the polygon of n points: the first item now, the rest by continuation.
bool filter_pick(std::span<const float> x, std::span<const float> y, Delivered& out) {
  WindowRecord& r = record();
  if (x.size() < 3 || x.size() > 20) return false;
  HITPOL(x, y, static_cast<int>(x.size()));
  r.picked_now.clear();
  r.picked_set.clear();
  r.picked_at = 0;
  // The search of the polygon for items wholly inside it, then its further hits.
  std::vector<int> hit = pick_at(kInsidePolygon, kInsidePolygon);
  const std::vector<vimo::PickKind>& kinds = vimo::state().kinds;
  for (bool more = !hit.empty(); more; more = next_hit(hit)) {
    const ItemRecord item = PWDITM(hit);
    const int k = kind_of(item);
    if (item == 0 || k < 1 || k > static_cast<int>(kinds.size()) || !kinds[static_cast<std::size_t>(k - 1)].selected)
      continue;
    if (r.picked_set.insert(item).second) r.picked_now.push_back({item, k, 0});
  }
  std::sort(r.picked_now.begin(), r.picked_now.end());
  if (r.picked_now.empty()) return false;
  std::string table, name;
  pick_filter(table, name);
  std::string text;
  out.status = PWDTXT(r.picked_now[0][0], text);
  out.line = std::string(fixtext::trim(table)) + " " + text;
  if (delivered(r.picked_now[0][0])) PWDHLT(r.picked_now[0][0], true);
  r.picked_at = 1;
  r.continuation = true;
  r.pending_word = fixtext::pad(name, 8);
  return true;
}

// Typing from a first key: the line ends with a carriage return (and with a blank or a tab when the
// key did not come from the keyboard entry). False when the typed text fell back to nothing, or was
// abandoned by a press of the right button (abandoned: its release is still to come).
bool typing(int first, Delivered& out, bool& ended, bool& abandoned) {
  WindowRecord& r = record();
  const bool keyboard = r.input_list[0] == kKeyboardEntry;
  std::string text;
  int c = first;
  r.first_key = true;
  for (;;) {
    c &= 127;
    if (c == 13) {
      out = {text + " ", 1};
      return true;
    }
    if (c == 8 || c == 127) {
      if (!text.empty()) text.pop_back();
    } else if (c != 10) {
      if ((c == ' ' || c == 9) && !keyboard) {
        out = {text + " ", 1};
        return true;
      }
      text += c == 9 ? ' ' : static_cast<char>(c);
    }
    r.typed = static_cast<int>(text.size());
    if (r.typed == 0) return false;
    PWDCMD(text, r.typed);
    Event e;
    for (;;) {
      // The screen reports the presses while a line is typed: the right button's press abandons it.
      report(kPressesOption, true);
      const bool got = wait_event(e);
      report(kPressesOption, false);
      // The end of the window's input ends the read; the layer reports it at every further wait.
      if (!got || e.kind == 13) {
        ended = true;
        return false;
      }
      if (e.kind == 2) break;
      if (e.kind == 1 && e.fourth == 1 && button_of(e) == 3) {
        r.typed = 0;
        abandoned = true;
        return false;
      }
    }
    c = e.code;
  }
}

// The wait loop of a new read.
Delivered wait_loop() {
  WindowRecord& r = record();
  Delivered out;
  std::vector<float> px, py;  // a filter polygon being given
  bool right_pressed = false;  // typing was abandoned by the right button's press: its release is no ".."
  std::array<float, 2> at{};   // the position of the last event
  for (;;) {
    // The program's redraw clears the device, the panel windows too: they are drawn after it.
    if (r.redraw) {
      reset_echoes(at);
      CallRoutine("VIMO-REDRAW");
      r.redraw = false;
      PWDPNL();
    }
    PWDCMD("", 0);
    PWDLST();
    std::string table, item;
    const bool filter = pick_filter(table, item);
    Event e;
    set_echoes(filter, !px.empty(), at);
    const bool got = wait_event(e);
    if (got) at = {e.x, e.y};
    reset_echoes(at);
    if (!got || e.kind == 13) return {"", -1};
    if (e.kind == 11) {
      // The stored pictures were drawn for the old sizes: the device is cleared and the areas are
      // placed and drawn again.
      CLRDEV(IGDEV(), 0);
      r.list_drawn = false;
      r.box_picture = false;
      PWDSIZ();
      PWDPNL();
      continue;
    }
    if (e.kind == 12) {
      if (e.window != kPictureArea) RDRDWI(e.window);
      continue;
    }
    if (e.kind == 3 || e.kind == 4) continue;
    bool is_hover = false;
    if (e.kind == 5) {
      if (e.window != kPictureArea) continue;
      float unit = 0, resolution = 0;
      units(unit, resolution);
      if (std::abs(e.x - r.reference[0]) <= 5.0F * unit && std::abs(e.y - r.reference[1]) <= 5.0F * unit) continue;
      r.reference = {e.x, e.y};
      r.shown_here = 0;
      is_hover = true;
    }
    const bool typed_key = e.kind == 2 && e.code >= 8;
    // A button acts at its release.
    if (e.kind == 1 && e.fourth == 1) continue;
    if (right_pressed && e.kind != 5) {
      right_pressed = false;
      if (e.kind == 1 && button_of(e) == 3) continue;
    }
    unhighlight();
    const int b = is_hover || typed_key ? 0 : button_of(e);
    if (b == 3) return {"..", 1};
    if (typed_key) {
      bool ended = false;
      if (typing(e.code, out, ended, right_pressed)) return out;
      if (ended) return {"", -1};
      continue;
    }
    if (e.window != kPictureArea) {
      if (is_hover) continue;
      float unit = 0, resolution = 0;
      units(unit, resolution);
      // The panels, the list area and the pick-table windows are in the panel buffer.
      use_panel_buffer(true);
      std::vector<int> hit = pick_at(unit, unit);
      use_panel_buffer(false);
      if (hit.size() < 2) hit = band_at(e.window, e.x, e.y);
      if (panel_action(hit, e.y, out)) return out;
      PWDPNL();
      continue;
    }
    if (is_hover) {
      if (!filter) hover_items();
      continue;
    }
    if (filter && (e.modifier & 1) != 0) {
      px.push_back(e.x);
      py.push_back(e.y);
      continue;
    }
    // A press without the modifier adds the last point and closes the polygon; one of fewer than 3
    // or more than 20 points is dropped.
    if (filter && !px.empty()) {
      px.push_back(e.x);
      py.push_back(e.y);
      const bool got = filter_pick(px, py, out);
      px.clear();
      py.clear();
      if (got) return out;
      continue;
    }
    if (filter) {
      float unit = 0, resolution = 0;
      units(unit, resolution);
      if (std::abs(e.x - e.ax) > 2.0F * unit || std::abs(e.y - e.ay) > 2.0F * unit) {
        const float x[] = {e.ax, e.x, e.x, e.ax}, y[] = {e.ay, e.ay, e.y, e.y};
        if (filter_pick(x, y, out)) return out;
        continue;
      }
    }
    if ((b == 1 || b == 2) && item_pick(b, e, out)) return out;
  }
}

}  // namespace

void PWDINP(int unit, std::string& line, int& status) {
  WindowRecord& r = record();
  status = 0;
  if (!r.input_on || unit != r.unit || r.layout_ready == 0) return;
  if (r.learning && fixtext::trim(r.prompt).substr(0, 1) == "#" && r.learn_column > 1) new_learn_line();
  Delivered out;
  if (r.replay) {
    out = {panel_line(r.replay_next), 1};
    if (++r.replay_next > r.replay_last) r.replay = false;
  } else if (r.continuation && r.picked_at < r.picked_now.size()) {
    const ItemRecord item = r.picked_now[r.picked_at++][0];
    if (delivered(item)) PWDHLT(item, true);
    std::string text;
    out.status = PWDTXT(item, text);
    out.line = text;
  } else if (r.continuation && !fixtext::is_blank(r.pending_word)) {
    r.continuation = false;
    out = {r.pending_word, 1};
    r.pending_word = std::string(8, ' ');
  } else {
    if (!r.continuation) {
      r.typed = 0;
      r.redraw = false;
      PWDPRI(-1, 5);
      PWDPNL();
    }
    r.continuation = false;
    out = wait_loop();
  }
  status = out.status;
  if (status == -1) return;
  if (r.learning) learn_line(out.line);
  line = line.size() > out.line.size() ? fixtext::pad(out.line, line.size()) : out.line;
}

}  // namespace korval
