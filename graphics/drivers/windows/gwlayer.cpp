/*
 * Keeps up to kDeviceWindows device windows in numbered slots, draws on the raster of the selected
 * one and turns window messages into input events. All state sits in one record, L: window_proc
 * and on_destroy write the last event into it while a message is dispatched, and GwWaitInput and
 * GwSampleInput read it back right after. Messages come from the platform's queue, and when that
 * is empty from an event script, the display server or the terminal. Callers give points with y
 * upwards and the rasters count rows downwards, so each entry point flips y by the drawing height,
 * the client height less one. GwOpen fills the colour table and empties the slots, so it has to
 * come before windows are created and selected for drawing.
 */
#include "graphics/drivers/windows/gwlayer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "graphics/drivers/windows/gwdraw.h"
#include "graphics/drivers/windows/gwindow.h"
#include "platform/osfacts.h"
#include "platform/png.h"

namespace korval {

using platform::Pixel;
using platform::QueuedMessage;
using platform::Raster;
using platform::WindowHandle;
using Kind = platform::QueuedMessage::Kind;

namespace {

// Event codes of the window procedure.
enum Event {
  // These codes stay between window_proc, on_destroy and GwWaitInput. The kinds a caller gets in
  // GwEvent are numbered differently: a press is 3 here and is reported as kind 1.
  kNoEvent = 0,
  kPressed = 3,
  kReleased = 4,
  kMoved = 5,
  kCharacter = 7,
  kFunctionKey = 9,
  kSpecialKey = 10,
  kClosed = 98,
  kDestroyed = 99,
};

// One device window slot.
struct Slot {
  // A handle of 0 marks the slot as free; slot() and the searches over the slots rely on it.
  WindowHandle handle = 0;
  int kind = 0;
  bool backing = true;
  int background = 0;
  int cursor = -1;
  int state = 0;  // 0 none, 1 resized, 2 needs a redraw, 10 close asked; 11, 12 both
};

// The layer's record.
struct Layer {
  // Slots are numbered from 1, so element 0 is unused and the number 0 can mean no window.
  std::array<Slot, kDeviceWindows + 1> slots{};
  int current = 0;
  ColourTable colours;
  bool classes = false;
  // Input state: the window procedure's last event.
  int event = kNoEvent;
  // What key holds depends on event: the button, the character code, the key code, or the slot
  // number for kClosed and kDestroyed.
  int key = 0;
  int mouse_x = 0, mouse_y = 0;  // client pixels, y down
  int from = 0;                  // the device window of the last mouse event
  // A mask of the buttons held: bit 1 for the first, bit 2 for the second, 0 when none is down.
  int buttons = 0;
  int modifiers = 0;
  // Switched by GwControl code 911; while false, GwWaitInput reports neither closing, resizing nor
  // redraw requests.
  bool window_events = false;
  int focus = 1;  // where script keys and typed lines go
  // The event script.
  std::ifstream script;
  bool script_tried = false;
  int snapshots = 0;
  platform::FillSpace fill;
  // The buffer behind to_pixels, kept between calls so that its storage is reused.
  std::vector<Pixel> pixels;
};

Layer L;

constexpr int kDisplayWidth = 1024, kDisplayHeight = 768, kDisplayMm = 271;
constexpr int kSampleWait = 10;  // milliseconds a sample waits for the display server

// Gives null for a number out of range as well as for a free slot, so callers need only this one
// test.
Slot* slot(int n) {
  if (n < 1 || n > kDeviceWindows || L.slots[static_cast<std::size_t>(n)].handle == 0) return nullptr;
  return &L.slots[static_cast<std::size_t>(n)];
}

std::string class_name(int n) {
  // Ten class names serve the slots in turn: slot 10 gets kolp_windows10 and slot 11 starts again
  // with kolp_windows01. GwCreateWindow registers exactly these ten.
  const int c = (n - 1) % 10 + 1;
  return std::string("kolp_windows") + (c < 10 ? "0" : "") + std::to_string(c);
}

// The client size of a window.
void client_size(WindowHandle h, int& w, int& ht) {
  const platform::Rect r = platform::window_rect(h);
  w = r.right - r.left;
  ht = r.bottom - r.top;
}

// The current target: its surface and drawing height.
Raster* target(int& drawing_height) {
  Slot* s = slot(L.current);
  if (s == nullptr) return nullptr;
  Raster* r = platform::window_surface(s->handle);
  int w = 0, h = 0;
  client_size(s->handle, w, h);
  // One less than the client height, so that y = 0 lands on the bottom row: with 768 rows, y = 0
  // gives row 767 and y = 767 gives row 0.
  drawing_height = h - 1;
  return r;
}

void changed() {
  if (Slot* s = slot(L.current)) platform::surface_changed(s->handle);
}

// Device points to raster pixels of the current target.
std::span<const Pixel> to_pixels(std::span<const Pixel> points, int drawing_height) {
  // The returned span looks into L.pixels, so it holds only until the next call; a caller that
  // needs to add points must copy it first.
  L.pixels.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) L.pixels[i] = {points[i].x, drawing_height - points[i].y};
  return L.pixels;
}

// The raster grows to a larger client size; a smaller one keeps it.
void fit_surface(Slot& s, int w, int h) {
  Raster* r = platform::window_surface(s.handle);
  if (r == nullptr) return;
  // The background is resolved without the override, since that applies to figures and not to the
  // ground they stand on.
  if (w > r->width() || h > r->height()) r->resize(std::max(w, 1), std::max(h, 1), L.colours.resolve(s.background, false));
  platform::surface_changed(s.handle);
}

// ---- The window procedure ----

void on_destroy(WindowHandle h) {
  const int n = gw_number(h);
  if (n == 0) return;
  // Emptying the slot makes gw_number return 0 for this window from here on, so the slot number is
  // kept in L.key for GwWaitInput to report.
  L.slots[static_cast<std::size_t>(n)] = Slot{};
  L.event = kDestroyed;
  L.key = n;
}

void window_proc(const QueuedMessage& m) {
  const int n = gw_number(m.window);
  // Messages for windows without a slot leave the record untouched, which is why GwWaitInput
  // clears L.event before it dispatches.
  if (n == 0) return;
  Slot& s = L.slots[static_cast<std::size_t>(n)];
  L.modifiers = m.modifiers;
  switch (m.kind) {
    case Kind::Press:
    case Kind::Release:
    case Kind::Move:
      L.event = m.kind == Kind::Press ? kPressed : m.kind == Kind::Release ? kReleased : kMoved;
      L.key = m.id;
      L.mouse_x = m.x;
      L.mouse_y = m.y;
      L.from = n;
      L.buttons = m.buttons;
      break;
    case Kind::Character:
      if (m.id == 22) {
        // CTRL+V: the clipboard's text comes back as typed characters.
        for (unsigned char c : platform::clipboard_text()) {
          QueuedMessage typed;
          typed.kind = Kind::Character;
          typed.window = m.window;
          typed.id = c;
          platform::post_message(typed);
        }
        // The paste itself is no event; each posted character comes through here again as a
        // message of its own.
        L.event = kNoEvent;
      } else {
        L.event = kCharacter;
        L.key = m.id;
      }
      break;
    case Kind::FunctionKey:
      L.event = kFunctionKey;
      L.key = m.id;
      break;
    case Kind::SpecialKey:
      L.event = kSpecialKey;
      L.key = m.id;
      break;
    case Kind::Close:
      // Adding 10 keeps a pending resize or redraw beside the close request: 0 becomes 10, 1
      // becomes 11, 2 becomes 12. The test stops a second request from adding another 10.
      if (s.state < 10) s.state += 10;
      L.event = kClosed;
      L.key = n;
      break;
    case Kind::Resize: {
      Raster* r = platform::window_surface(s.handle);
      if (s.backing && r != nullptr) {
        // The comparison has to come before fit_surface, which may give the raster the new size
        // and so hide the difference.
        if (m.x != r->width() || m.y != r->height()) s.state = s.state >= 10 ? 11 : 1;
        fit_surface(s, m.x, m.y);
      } else {
        s.state = s.state >= 10 ? 11 : 1;
      }
      L.event = kNoEvent;
      break;
    }
    case Kind::Expose:
      // Without backing the contents count as lost: the ground is painted and a redraw asked for.
      // Only 0 and 10 change, so a pending resize (1 or 11) is not replaced by the weaker redraw
      // request.
      if (!s.backing) {
        if (Raster* r = platform::window_surface(s.handle)) r->fill(L.colours.resolve(s.background, false));
        if (s.state == 0) s.state = 2;
        if (s.state == 10) s.state = 12;
      }
      platform::surface_changed(s.handle);
      L.event = kNoEvent;
      break;
    case Kind::HotKey:
      gw_hot_key(m.id);
      L.event = kNoEvent;
      break;
    default:
      L.event = kNoEvent;
      break;
  }
}

// ---- Where input comes from when the queue is empty ----

// A quoted text of a script line ("..." with "" for a quote).
std::string quoted_text(std::istringstream& in) {
  // Takes the remainder of the line, so nothing can follow the text. For example "say ""hi"""
  // gives say "hi"; without an opening quote the result is empty, and without a closing one the
  // text runs to the line's end.
  std::string rest;
  std::getline(in, rest);
  const std::size_t open = rest.find('"');
  if (open == std::string::npos) return {};
  std::string text;
  for (std::size_t i = open + 1; i < rest.size(); ++i) {
    if (rest[i] == '"') {
      if (i + 1 < rest.size() && rest[i + 1] == '"') {
        text += '"';
        ++i;
        continue;
      }
      break;
    }
    text += rest[i];
  }
  return text;
}

void post(Kind kind, int n, int id, int x = 0, int y = 0, int modifiers = 0, int buttons = 0) {
  QueuedMessage m;
  m.kind = kind;
  // For a slot without a window the handle is 0, which gw_number matches to no slot.
  m.window = gw_handle(n);
  m.id = id;
  m.x = x;
  m.y = y;
  m.modifiers = modifiers;
  m.buttons = buttons;
  platform::post_message(m);
}

void post_text(int n, std::string_view text) {
  // Going through unsigned char keeps codes above 127 positive in the message's id.
  for (unsigned char c : text) post(Kind::Character, n, c);
}

// Takes script lines until one posts a message; false at the script's end (or without one).
bool feed_script() {
  // The script is looked for once only; a missing variable or a file that does not open is not
  // tried again until reset_gwlayer.
  if (!L.script_tried) {
    L.script_tried = true;
    if (auto path = platform::env("KORVAL_GW_EVENTS"); path && !path->empty()) L.script.open(*path);
  }
  std::string line;
  while (L.script.is_open() && std::getline(L.script, line)) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word[0] == '#') continue;
    // True is returned only when a line takes the queue from empty to filled, so this must be
    // called with an empty queue. With a message already waiting, the loop would run through the
    // whole script and return false. Both callers make sure of that first.
    const std::size_t before = platform::peek_message() ? 1 : 0;
    if (word == "press" || word == "release") {
      int w = 0, x = 0, y = 0, b = 1, mods = 0;
      in >> w >> x >> y >> b >> mods;
      // The mask held after the event: 2 for a press of button 2, 1 for a press of any other, 0
      // after a release.
      const int down = word == "press" ? (b == 2 ? 2 : 1) : 0;
      post(word == "press" ? Kind::Press : Kind::Release, w, b, x, y, mods, down);
    } else if (word == "move") {
      int w = 0, x = 0, y = 0;
      in >> w >> x >> y;
      // A scripted move carries on the buttons of the last mouse message, so a press followed by
      // moves works as a drag.
      post(Kind::Move, w, 0, x, y, 0, L.buttons);
    } else if (word == "key") {
      int code = 0;
      in >> code;
      post(Kind::SpecialKey, L.focus, code);
    } else if (word == "fkey") {
      int k = 0;
      in >> k;
      post(Kind::FunctionKey, L.focus, k);
    } else if (word == "text") {
      post_text(L.focus, quoted_text(in));
    } else if (word == "paste") {
      platform::set_clipboard_text(quoted_text(in));
      post(Kind::Character, L.focus, 22);
    } else if (word == "resize") {
      int w = 0, width = 0, height = 0;
      in >> w >> width >> height;
      if (WindowHandle h = gw_handle(w)) platform::user_resize(h, width, height);
    } else if (word == "close" || word == "expose" || word == "hotkey") {
      int w = 0;
      in >> w;
      post(word == "close" ? Kind::Close : word == "expose" ? Kind::Expose : Kind::HotKey, w,
           word == "hotkey" ? kAbortHotKey : 0);
    } else if (word == "answer") {
      std::string a;
      in >> a;
      // Only a word starting with n or N answers no; anything else, also a missing word, answers
      // yes.
      platform::queue_box_answer(!a.empty() && (a[0] == 'n' || a[0] == 'N') ? platform::BoxAnswer::No
                                                                               : platform::BoxAnswer::Yes);
    }
    if (before == 0 && platform::peek_message()) return true;
  }
  return false;
}

// The next message for a wait: the queue, the script, the display server, the terminal; none when
// there is no more input to be had.
std::optional<QueuedMessage> next_message() {
  // The queue comes first, so that input already posted, such as the rest of a pasted text, keeps
  // its place before new input.
  if (auto m = platform::take_message()) return m;
  if (feed_script())
    if (auto m = platform::take_message()) return m;
  if (platform::display_connected())
    while (platform::wait_display_input(-1))
      if (auto m = platform::take_message()) return m;
  if (platform::terminal_is_screen() && gw_handle(L.focus) != 0) {
    if (auto line = platform::read_terminal_line()) {
      post_text(L.focus, *line);
      // The carriage return ends the typed line as the Enter key would, so even an empty line
      // yields one character. The first message is returned at once and the others stay queued for
      // later calls.
      post(Kind::Character, L.focus, 13);
      return platform::take_message();
    }
  }
  return std::nullopt;
}

// The rubber band from the anchor to p (raster pixels), inverted on window n's surface.
void invert_band(int n, int echo, Pixel anchor, Pixel p) {
  Slot* s = slot(n);
  if (s == nullptr) return;
  Raster* r = platform::window_surface(s->handle);
  if (r == nullptr) return;
  // Drawing by inversion undoes itself: a second call with the same points restores the picture.
  // GwWaitInput therefore has to erase with exactly the anchor and end it last drew with.
  if (echo == 7) {
    platform::Pen pen;
    pen.op = platform::RasterOp::Invert;
    const std::array<Pixel, 2> line = {anchor, p};
    platform::draw_polyline(*r, line, pen);
  } else {
    platform::invert_frame(*r, anchor.x, anchor.y, p.x, p.y);
  }
  platform::surface_changed(s->handle);
}

int drawing_height_of(int n) {
  int w = 0, h = 0;
  GwWindowSize(n, w, h);
  return h;
}

}  // namespace

// ---- Set-up and windows ----

void GwInit(long /*parent*/, long /*instance*/) {
  L.current = 0;
  L.colours.override_colour = -1;
}

void GwOpen(int colour_option, int background_option, GwDisplay& result, int& status) {
  const int count = 256;
  // Background options 1 and 2 give a light ground with black as the foreground, all others a
  // black ground with white.
  const bool dark = !(background_option == 1 || background_option == 2);
  const platform::Rgb black{0, 0, 0}, white{255, 255, 255};
  L.colours.start(dark ? black : white, dark ? white : black, colour_option >= 0);
  platform::set_display_palette(L.colours.palette);
  // The slots are only emptied here; no window is destroyed.
  for (int n = 1; n <= kDeviceWindows; ++n) L.slots[static_cast<std::size_t>(n)] = Slot{};
  result = {kDisplayWidth, kDisplayHeight, kDisplayMm, count - 1, 235};
  status = 0;
}

bool GwCreateWindow(int n, int kind, long parent, const GwGeometry& g, std::string_view title) {
  if (n < 1 || n > kDeviceWindows) return false;
  if (!L.classes) {
    for (int c = 1; c <= 10; ++c) platform::register_window_class(class_name(c), false, on_destroy, window_proc);
    L.classes = true;
  }
  WindowHandle owner = 0;
  // The meaning of parent depends on the kind: for 2 it is the number of a slot, for 3 and 4 a
  // platform handle. Kind 4 takes over that very window instead of creating one inside it.
  if (kind == 2) {
    const Slot* p = slot(static_cast<int>(parent));
    if (p == nullptr) return false;
    owner = p->handle;
  } else if (kind == 3 || kind == 4) {
    // Only the platform's own windows: a number from outside is no window of ours.
    owner = static_cast<WindowHandle>(parent);
    if (parent <= 0 || !platform::window_exists(owner)) return false;
  }
  Slot s;
  s.kind = kind;
  s.background = std::clamp(g.background, -3, 256);
  s.backing = g.backing >= 0;
  const platform::ShowState shown = g.hidden != 0 ? platform::ShowState::Hidden : platform::ShowState::Normal;
  const int border = g.border != 0 && (kind == 2 || kind == 3) ? 2 : 0;
  const platform::Rect rect{g.x, g.y, g.x + g.width + border, g.y + g.height + border};
  if (kind == 4) {
    s.handle = owner;
    platform::move_window(owner, rect);
  } else {
    // Created hidden, whatever was asked for, and shown at the end once slot and surface are in
    // place. A failure leaves the slot as it was.
    s.handle = platform::create_window(class_name(n), title, owner, rect, platform::ShowState::Hidden);
    if (s.handle == 0) return false;
  }
  // The slot must be filled before the window is shown, because window_proc finds a window only
  // through its slot and drops messages for unknown handles.
  L.slots[static_cast<std::size_t>(n)] = s;
  int w = 0, h = 0;
  client_size(s.handle, w, h);
  // A client area of no width or height still gets a raster of at least one pixel each way.
  platform::attach_surface(s.handle, std::max(w, 1), std::max(h, 1), L.colours.resolve(s.background, false));
  if (kind == 1) GwRegisterAbortKey(s.handle);
  if (kind != 4) platform::show_window(s.handle, shown);
  return true;
}

void GwSelectWindow(int n) {
  // Selecting a free slot leaves the current window as it is.
  if (slot(n) != nullptr) L.current = n;
}

void GwWindowOp(int code, int n, int a, int b) {
  Slot* s = slot(n);
  if (s == nullptr) return;
  switch (code) {
    case 1: {
      // The handle is copied because on_destroy empties the slot s points to. With a equal to 0
      // the platform's window lives on and only the slot is given up.
      const WindowHandle h = s->handle;
      if (a != 0) {
        platform::destroy_window(h);
      } else {
        gw_forget(n);
      }
      if (L.current == n) L.current = 0;
      // Returns rather than breaks, since the slot is now free and the state must not be written
      // below.
      return;
    }
    case 4:
      platform::show_window(s->handle, a != 0  ? platform::ShowState::Normal
                                       : b == 1 ? platform::ShowState::Minimised
                                                : platform::ShowState::Hidden);
      break;
    case 6:
      break;  // one desktop without a stacking order of its own
    case 7: {
      const platform::Rect r = platform::window_rect(s->handle);
      platform::move_window(s->handle, {a, b, a + r.right - r.left, b + r.bottom - r.top});
      break;
    }
    case 8: {
      const platform::Rect r = platform::window_rect(s->handle);
      platform::move_window(s->handle, {r.left, r.top, r.left + a, r.top + b});
      if (s->backing) fit_surface(*s, a, b);
      break;
    }
    default:
      return;
  }
  // After showing, moving or sizing by the program a pending resize or redraw is dropped, but a
  // close request survives: 2 becomes 0 and 11 becomes 10.
  s->state = s->state >= 10 ? 10 : 0;
}

void GwWindowSize(int n, int& width, int& height) {
  width = height = 0;
  const Slot* s = slot(n);
  if (s == nullptr) return;
  client_size(s->handle, width, height);
  // The results are the largest coordinates and not the counts: a client area 1024 wide gives
  // 1023. Without a window both stay 0.
  width -= 1;
  height -= 1;
}

void GwClearWindow(int n) {
  Slot* s = slot(n);
  if (s == nullptr) return;
  if (Raster* r = platform::window_surface(s->handle)) r->fill(L.colours.resolve(s->background, false));
  platform::surface_changed(s->handle);
  // Clearing settles a redraw request, but a resize (1 or 11) is still to be reported.
  if (s->state == 2) s->state = 0;
  if (s->state == 12) s->state = 10;
}

// ---- Drawing ----

void GwPolyline(std::span<const Pixel> points, int colour, int line_type, int width) {
  int h = 0;
  Raster* r = target(h);
  if (r == nullptr) return;
  platform::draw_polyline(*r, to_pixels(points, h), pen_of(line_type, width, L.colours.resolve(colour)));
  changed();
}

void GwFillPolygon(std::span<const Pixel> points, int colour, int fill_mode) {
  int h = 0;
  Raster* r = target(h);
  if (r == nullptr) return;
  const std::span<const Pixel> p = to_pixels(points, h);
  // Mode 1 fills with the colour itself. Other modes fill with colour 0 and draw the outline in
  // the colour, repeating the first point because a polyline does not close itself.
  if (fill_mode == 1) {
    platform::fill_polygon(*r, p, L.colours.resolve(colour), L.fill);
  } else {
    platform::fill_polygon(*r, p, L.colours.resolve(0), L.fill);
    std::vector<Pixel> closed(p.begin(), p.end());
    closed.push_back(closed.front());
    platform::draw_polyline(*r, closed, pen_of(1, 1, L.colours.resolve(colour)));
  }
  changed();
}

void GwPixelRow(int x, int y, std::span<const int> colours) {
  int h = 0;
  Raster* r = target(h);
  if (r == nullptr) return;
  std::array<std::uint8_t, 256> row{};
  // A row is cut to 256 pixels, the size of the local buffer.
  const std::size_t n = std::min<std::size_t>(colours.size(), row.size());
  for (std::size_t i = 0; i < n; ++i) row[i] = L.colours.resolve(colours[i]);
  platform::put_row(*r, x, h - y, std::span<const std::uint8_t>(row.data(), n));
  changed();
}

void GwSetColours(int first, std::span<const std::int32_t> triples, int count) {
  L.colours.set_triples(first, triples, count);
  platform::set_display_palette(L.colours.palette);
}

void GwSetOverride(int colour) {
  L.colours.override_colour = colour;
}

int GwText(std::span<const int> codes, int x, int y, int colour, int height, int escapement, bool italic,
           int alignment, bool draw) {
  int h = 0;
  Raster* r = target(h);
  // Measuring works without a selected window, as the width follows from count and height alone: 5
  // characters of height 20 give 5 * 12 = 60.
  if (!draw || r == nullptr) return text_width(static_cast<int>(codes.size()), height);
  TextSpec spec;
  spec.start = {x, h - y};
  spec.height = height;
  spec.escapement = escapement;
  spec.italic = italic;
  spec.alignment = alignment;
  spec.index = L.colours.resolve(colour);
  const int w = draw_text(*r, codes, spec);
  changed();
  return w;
}

void GwSetCursor(int n, int shape) {
  Slot* s = slot(n);
  if (s == nullptr) return;
  // Shape -1 is a toggle: it turns the cursor off, or back to shape 0 when it is off already.
  // Shapes outside 0 to 16 change nothing.
  if (shape == -1)
    s->cursor = s->cursor == -1 ? 0 : -1;
  else if (shape >= 0 && shape <= 16)
    s->cursor = shape;
}

int gw_cursor(int n) {
  const Slot* s = slot(n);
  return s != nullptr ? s->cursor : -1;
}

void GwBeep() {
  platform::beep(0, 0);
}

// ---- Input ----

void GwWaitInput(const GwWaitRequest& req, GwEvent& ev) {
  ev = GwEvent{};
  // Taken before waiting, when the picture the user is to answer is complete.
  gw_auto_snapshot();
  auto listed = [&](int n) { return std::find(req.windows.begin(), req.windows.end(), n) != req.windows.end(); };
  if (!req.windows.empty()) L.focus = req.windows.front();
  const bool band_echo = req.echo == 7 || req.echo == 8;
  // The window the rubber band began in, 0 while there is none; it also decides how the events
  // below are treated.
  int band_window = 0;
  Pixel anchor{}, band_end{};
  for (;;) {
    std::optional<QueuedMessage> m = next_message();
    if (!m) {
      // No more input to be had: window 1 is closed by its user, so that the run ends its wait.
      ev.kind = 13;
      ev.key = 1;
      ev.window = 1;
      break;
    }
    // Without this, a message that sets no event would have the previous one reported again.
    L.event = kNoEvent;
    platform::dispatch_message(*m);
    const int n = gw_number(m->window);
    bool reported = false;
    // While a band is up, messages of windows that were not asked for are let through too, so that
    // the drag can be ended there.
    if (n != 0 && (listed(n) || band_window != 0)) {
      const int h = drawing_height_of(n);
      auto report = [&](int kind, int key, int flag) {
        ev.kind = kind;
        ev.key = key;
        ev.flag = flag;
        ev.x = L.mouse_x;
        ev.y = h - L.mouse_y;
        ev.window = n;
        reported = true;
      };
      switch (L.event) {
        case kPressed:
          if (req.echo == 0 && req.report_presses) {
            report(1, L.key, 1);
          } else if (band_echo && band_window == 0) {
            band_window = n;
            if (req.anchor_given) {
              int w = 0, hh = 0;
              GwWindowSize(n, w, hh);
              const double s = std::min(w, hh);
              // Both fractions refer to the shorter side. In a window of 1023 by 767, fx 0.5 and
              // fy 0.25 give x = 383 and y = 767 - 191.75, cut to 575.
              anchor = {static_cast<int>(req.anchor_fx * s), static_cast<int>(hh - req.anchor_fy * s)};
            } else {
              anchor = {L.mouse_x, L.mouse_y};
            }
            band_end = {L.mouse_x, L.mouse_y};
            invert_band(n, req.echo, anchor, band_end);
          }
          break;
        case kReleased:
          if (req.echo <= 0) {
            report(1, L.key, 0);
          } else if (band_echo && band_window != 0) {
            // The band is erased before the event is reported, so the picture is left as it was
            // before the drag.
            invert_band(band_window, req.echo, anchor, band_end);
            report(1, L.key, 0);
            ev.anchor_x = anchor.x;
            ev.anchor_y = h - anchor.y;
            band_window = 0;
          }
          break;
        case kMoved:
          if (band_window == 0 && req.report_moves) {
            report(5, 0, 0);
          } else if (band_window != 0) {
            int w = 0, hh = 0;
            GwWindowSize(band_window, w, hh);
            // The old band must go before band_end changes; the new end is then held inside the
            // band's window.
            invert_band(band_window, req.echo, anchor, band_end);
            band_end = {std::clamp(L.mouse_x, 0, w), std::clamp(L.mouse_y, 0, hh)};
            invert_band(band_window, req.echo, anchor, band_end);
          }
          break;
        case kCharacter:
          // Keys typed while a band is up are dropped.
          if (band_window == 0) report(2, L.key, 0);
          break;
        case kFunctionKey:
          if (band_window == 0) report(3, L.key, 0);
          break;
        case kSpecialKey:
          // Here the key field carries the buttons held, 0 to 3, and the key code travels in the
          // flag.
          if (band_window == 0) report((4), (L.buttons & 1) + (L.buttons & 2), L.key);
          break;
        default:
          break;
      }
    }
    // Closing is reported for windows that were not listed too. L.key is used because a destroyed
    // window has lost its slot and n is 0.
    if (!reported && (L.event == kClosed || L.event == kDestroyed) && L.window_events) {
      ev.kind = 13;
      ev.key = L.key;
      ev.window = L.key;
      if (L.event == kClosed)
        if (Slot* s = slot(L.key)) s->state = 10;
      reported = true;
    }
    if (!reported && L.window_events) {
      // Runs after each message that was not reported, so a state set earlier waits for the next
      // message to arrive. The lowest slot goes first: state 1 gives kind 11, 2 gives 12, and 10
      // or more gives 13.
      for (int k = 1; k <= kDeviceWindows && !reported; ++k) {
        Slot* s = slot(k);
        if (s == nullptr || s->state <= 0) continue;
        ev.kind = s->state >= 10 ? 13 : s->state + 10;
        ev.key = k;
        ev.window = k;
        // A resize or redraw is reported once; a close request stays and is reported again by
        // later waits while the window keeps its slot.
        if (s->state < 10) s->state = 0;
        reported = true;
      }
    }
    if (reported) break;
  }
  ev.shift = L.modifiers;
}

void GwSampleInput(int& x, int& y, int& window, int selector, int& state) {
  // While a button is held and the queue is empty, the next line of the event script is taken, or
  // what the display server has; with neither, no button is held any longer, so that a drag cannot
  // wait for ever. Once it is released, the input that follows is left to the waits.
  if (L.buttons != 0 && !platform::peek_message() && !feed_script()) {
    if (!platform::display_connected())
      L.buttons = 0;
    else
      platform::wait_display_input(kSampleWait);
  }
  while (auto m = platform::peek_message()) {
    platform::take_message();
    platform::dispatch_message(*m);
    // Stops after one move, so that a caller following a drag sees each position in turn instead
    // of only the last.
    if (m->kind == Kind::Move) break;
  }
  window = slot(L.from) != nullptr ? L.from : 0;
  x = L.mouse_x;
  y = window != 0 ? drawing_height_of(window) - L.mouse_y : L.mouse_y;
  // The answer is 0 or 1 for either button: with mask 2, selector 2 gives 1 and selector 1 gives
  // 0.
  state = selector == 1 ? (L.buttons & 1) : selector == 2 ? (L.buttons & 2) >> 1 : 0;
}

void GwControl(int code, std::span<const int> data, int& status) {
  // Missing words count as 0, so a short data block is allowed.
  auto word = [&](std::size_t k) { return k < data.size() ? data[k] : 0; };
  status = 0;
  if (code == 911) {
    L.window_events = word(0) != 0;
  } else if (code == 912) {
    Slot* s = slot(word(0));
    if (s == nullptr) return;
    Raster* r = platform::window_surface(s->handle);
    if (r == nullptr) return;
    // The contents move up by the count; the rows that come free take the background.
    const int dy = word(1);
    Raster moved(r->width(), r->height(), L.colours.resolve(s->background, false));
    // Copying into a fresh raster keeps the source whole while rows shift: with a count of 10, row
    // 10 lands on row 0 and the last 10 rows keep the background.
    platform::copy_raster(moved, 0, -dy, *r, r->width(), r->height());
    *r = std::move(moved);
    platform::surface_changed(s->handle);
  } else {
    status = 411;
  }
}

// ---- Slots, snapshots ----

WindowHandle gw_handle(int n) {
  const Slot* s = slot(n);
  return s != nullptr ? s->handle : 0;
}

int gw_number(WindowHandle window) {
  // Needed because free slots hold handle 0: without it a search for 0 would return the first free
  // slot.
  if (window == 0) return 0;
  for (int n = 1; n <= kDeviceWindows; ++n)
    if (L.slots[static_cast<std::size_t>(n)].handle == window) return n;
  return 0;
}

bool gw_top_level_exists() {
  for (int n = 1; n <= kDeviceWindows; ++n)
    if (L.slots[static_cast<std::size_t>(n)].handle != 0 && L.slots[static_cast<std::size_t>(n)].kind == 1) return true;
  return false;
}

int gw_background(int n) {
  const Slot* s = slot(n);
  return s != nullptr ? s->background : 0;
}

void gw_forget(int n) {
  if (n >= 1 && n <= kDeviceWindows) L.slots[static_cast<std::size_t>(n)] = Slot{};
}

const platform::Palette& gw_palette() {
  return L.colours.palette;
}

namespace {

// Lays the visible children of window (in its client pixels) over raster at (x, y).
void compose_children(Raster& raster, WindowHandle window, int x, int y) {
  // Slots are laid in rising order, so where two children overlap the higher number covers the
  // lower.
  for (int n = 1; n <= kDeviceWindows; ++n) {
    const Slot& s = L.slots[static_cast<std::size_t>(n)];
    if (s.handle == 0 || platform::window_owner(s.handle) != window) continue;
    // Skipping a window that is not shown skips its children with it.
    if (platform::window_state(s.handle) != platform::ShowState::Normal) continue;
    const Raster* r = platform::window_surface(s.handle);
    if (r == nullptr) continue;
    const platform::Rect rect = platform::window_rect(s.handle);
    platform::copy_raster(raster, x + rect.left, y + rect.top, *r, rect.right - rect.left, rect.bottom - rect.top);
    // Called after the copy so that inner windows lie on top. The offsets add up: a child at (100,
    // 50) with its own child at (10, 20) puts that one at (110, 70).
    compose_children(raster, s.handle, x + rect.left, y + rect.top);
  }
}

}  // namespace

Raster gw_composite() {
  const Slot* s = slot(1);
  if (s == nullptr) return {};
  const Raster* r = platform::window_surface(s->handle);
  // An empty raster stands for no picture; GwSnapshot turns it into false.
  if (r == nullptr) return {};
  int w = 0, h = 0;
  client_size(s->handle, w, h);
  Raster out(w, h, L.colours.resolve(s->background, false));
  platform::copy_raster(out, 0, 0, *r, w, h);
  compose_children(out, s->handle, 0, 0);
  return out;
}

bool GwSnapshot(const std::string& path) {
  const Raster r = gw_composite();
  if (r.empty()) return false;
  return platform::write_png(path, r, r.width(), r.height(), L.colours.palette);
}

void gw_auto_snapshot() {
  const std::optional<std::string> dir = platform::env("KORVAL_SNAPSHOT_DIR");
  if (!dir || dir->empty() || slot(1) == nullptr) return;
  char name[32];
  // Numbering starts at 0001 and goes up with each attempt, whether or not the file could be
  // written.
  std::snprintf(name, sizeof name, "/screen-%04d.png", ++L.snapshots);
  GwSnapshot(*dir + name);
}

void reset_gwlayer() {
  L.script.close();
  // Also forgets that the script was tried, so the next wait that needs it opens it again from its
  // first line. Windows still open are not destroyed here, only their slots are lost.
  L = Layer{};
}

}  // namespace korval
