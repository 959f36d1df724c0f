/*
 * Turns the drawing, window and input orders of the graphics core into calls of the Gw window
 * layer. One static WindowsDriver keeps the window table, the current window and the tool settings
 * between requests, and open resets them. When drawing begins, refresh reads the current window's
 * size and derives the point mapping from it, with the shorter side as unit. For input,
 * set_up_input stores what a tool shall do, wait fetches an event into last_, and read_input hands
 * it out. Orders that fail leave a status in st().pending.
 */
#include "graphics/drivers/windows/dvwind.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/drivers/drvbase.h"
#include "graphics/drivers/windows/gwdraw.h"
#include "graphics/drivers/windows/gwlayer.h"
#include "graphics/drivers/windows/wincommon.h"

namespace korval {

namespace {

using platform::Pixel;

// Pending statuses of the window orders.
enum WindowStatus {
  kNoWindow = 1001,
  kWindowExists = 1011,
  kWindowOne = 1021,
  // Set when an existing window shall get a new parent that is not there; kNoParent is the status
  // for a window that could not be made.
  kNoNewParent = 1031,
  kTopLevel = 1041,
  kBadNumber = 1051,
  // An adopted window is neither moved nor resized by orders 7 and 8.
  kAdopted = 1061,
  kNoParent = 1071,
  kNoTool = 411,
};

// One entry of the window table.
struct WindowEntry {
  int kind = 0;     // 0 none, 1 top-level, 2 child of a device window, 3 child of a foreign window, 4 adopted
  long parent = 0;  // a window number, or the negated foreign handle
  // Set by a clear, a move or a resize and reset by refresh. While it is set, clear order 2 does
  // not clear the window again.
  bool stale = false;
  bool keep = false;  // window 1 whose platform window outlives the close of all windows
};

// An input tool's set-up.
struct Tool {
  // 0, 7 or 8; wait passes 7 and 8 on to the layer for the locators.
  int echo = 0;
  bool anchor_given = false, moves = false, presses = false, wanted = false;
  // For tool 3 these hold the pick aperture instead of an anchor.
  double anchor_x = 0.0, anchor_y = 0.0;
  double x = 0.0, y = 0.0;  // the current position, normalised
  bool fixed = false;       // tool 3: the next wait answers at once
  int fixed_window = 0;
};

// The last input event.
struct LastInput {
  // Filled by wait and read by read_input, so the answer to a read stays the same until the next
  // wait.
  int key = 0, kind = 0, shift = 0, flag = 0, window = 1;
  double x = 0.0, y = 0.0, ax = 0.0, ay = 0.0;
};

// Window numbers run from 1 and index table_ directly, so entry 0 stays unused. Window 1 is the
// fallback whenever the current window is gone.
class WindowsDriver final : public ProtocolDriver {
 public:
  WindowsDriver() = default;

 protected:
  void open(DriverBlock& block) override;
  void release() override { gw_auto_snapshot(); }
  std::span<const std::int32_t> capability_words() override;
  std::span<const float> capability_reals() override { return reals_; }
  int highest_colour() const override { return highest_; }
  void draw_polyline(std::span<const DevicePoint> points, const DrawAttributes& attributes) override;
  void fill_polygon(std::span<const DevicePoint> vertices, int fill) override;
  void draw_marker(int type, DevicePoint at) override;
  void draw_text(std::span<const int> codes, DevicePoint p, DevicePoint a, DevicePoint b) override;
  void draw_pixels(int x, int y, std::span<const int> colours) override;
  void set_colour_table(int first, std::span<const std::int32_t> triples) override;
  void clear_surface(int value) override;
  void close_windows() override;
  void device_window(const Order& order) override;
  // The window may have changed its size since the last order, so the mapping is derived anew
  // before anything is drawn.
  void begin_drawing() override { refresh(); }
  void input_request(DriverBlock& block, int letter) override;

 private:
  void refresh();
  bool create(int n, int kind, long parent);
  void close_window(int n);
  int colour(int c);
  void prepare_pen();
  void wait(DriverBlock& block);
  void read_input(DriverBlock& block);
  void set_up_input(DriverBlock& block);
  bool exists(int n) const { return n >= 1 && n <= kDeviceWindows && table_[static_cast<std::size_t>(n)].kind != 0; }
  std::vector<int> input_windows() const;

  std::array<WindowEntry, kDeviceWindows + 1> table_{};
  int current_ = 1;
  int input_count_ = 0;
  // The first input_count_ entries are the windows that take input, each listed once. With none
  // listed the current window takes it.
  std::array<int, kDeviceWindows> inputs_{};
  bool only_current_ = false;
  int default_background_ = 0;
  GwDisplay display_;
  int highest_ = 255;
  std::array<std::int32_t, 27> words_{};
  std::array<float, 6> reals_{};
  Tool window_tool_, locator_[2];
  // Armed samples of tools 401 to 405, indexed by tool number less 401. They stay armed until the
  // next open.
  bool samples_wanted_[5] = {};
  LastInput last_;
  std::vector<Pixel> pixels_;
  DevicePoint text_end_{};
  // The point a of the last text drawn; text_end_ is where that text stopped.
  DevicePoint text_from_{};
  bool text_continues_ = false;
};

// The object is made at the first call and lives on, so window numbers and tool settings last from
// one request to the next.
WindowsDriver& driver() {
  static WindowsDriver d;
  return d;
}

void WindowsDriver::open(DriverBlock& block) {
  table_ = {};
  current_ = 1;
  input_count_ = 0;
  only_current_ = false;
  default_background_ = 0;
  window_tool_ = Tool{};
  locator_[0] = locator_[1] = Tool{};
  std::fill(std::begin(samples_wanted_), std::end(samples_wanted_), false);
  last_ = LastInput{};
  text_continues_ = false;
  const WindowOptions options = read_device_options();
  GwInit(options.integers[13], options.integers[14]);
  int status = 0;
  GwOpen(block.P(14), block.P(13), display_, status);
  if (status != 0) {
    st().pending = 234;
    return;
  }
  // Must be known before create, which replaces a background colour above it by 0.
  highest_ = display_.highest_colour;
  // The desktop has no foreign parent to offer (options 14 and 15): window 1 is top-level.
  if (!create(1, 1, 0)) {
    st().pending = 234;
    return;
  }
  // Has to follow create, which writes a fresh table entry with keep off.
  table_[1].keep = options.integers[12] == 1;
  // Colours 0 and 1 are left alone, so the defaults start at 2; a display with no colour above 1
  // gets none.
  if (highest_ > 1) {
    const std::span<const std::int32_t> c = default_colours(std::min(highest_, 19));
    GwSetColours(2, c, static_cast<int>(c.size() / 3));
  }
  refresh();
  answer_features(block, 4, 417, 37);
}

std::span<const std::int32_t> WindowsDriver::capability_words() {
  // Also fills reals_, which capability_reals returns as it stands, so the reals then belong to
  // the current window.
  refresh();
  const int h = highest_;
  words_ = {0, 1, 10, 0, 1, 0, 12, 4, 1, 1, 0, 1, 33, 16, 1, 2, h == 1 ? 1 : 0, h, h == 1 ? 0 : 2, 2, 0, 0, 1,
            4095, 0, 30, display_.fifth};
  return words_;
}

// Makes the driver's state fit the current window: shared scale, capability reals and mapping.
// Everything that changes current_ for drawing has to be followed by this before points are
// mapped.
void WindowsDriver::refresh() {
  if (!exists(current_)) current_ = 1;
  int w = 0, h = 0;
  GwWindowSize(current_, w, h);
  table_[static_cast<std::size_t>(current_)].stale = false;
  // The shorter side is the unit of the normalised coordinates, at least 1 so that the divisions
  // below hold for a window without area. With w = 800 and h = 400, s is 400 and the first two
  // reals are 2.0 and 1.0.
  const double s = std::max(std::min(w, h), 1);
  ProtocolState& p = st();
  p.shorter_side = s;
  p.units_per_mm = (display_.width - 1) / static_cast<double>(std::max(display_.width_mm, 1));
  reals_ = {static_cast<float>(std::max(w / s, 1.0)), static_cast<float>(std::max(h / s, 1.0)), 10000.0F,
            static_cast<float>(display_.width_mm * s / (display_.width - 1) / 1000.0),
            static_cast<float>(1.0 / (s + 0.1)), 0.1F};
  compute_mapping(p.mapping, p.viewport, p.window, s, s, 0.5);
  GwSelectWindow(current_);
}

int WindowsDriver::colour(int c) {
  const ProtocolState& p = st();
  // Mode 1 erases by drawing in the background colour of the current window.
  if (p.drawing_mode == 1) return gw_background(current_);
  return c;
}

void WindowsDriver::prepare_pen() {
  const ProtocolState& p = st();
  // Set before each drawing, so that the highlight colour of an earlier order does not carry over;
  // -1 means no override.
  GwSetOverride(p.drawing_mode == 2 || p.highlight ? p.highlight_colour : -1);
}

void WindowsDriver::draw_polyline(std::span<const DevicePoint> points, const DrawAttributes& a) {
  prepare_pen();
  GwPolyline(device_pixels(points, pixels_), colour(a.colour), a.line_type, pen_width(a.line_width, 1));
}

void WindowsDriver::fill_polygon(std::span<const DevicePoint> vertices, int fill) {
  prepare_pen();
  GwFillPolygon(device_pixels(vertices, pixels_), colour(st().attributes.colour), fill == 1 ? 1 : 0);
}

void WindowsDriver::draw_marker(int type, DevicePoint at) {
  for_marker_strokes(type, at, st().marker_size, [&](std::span<const DevicePoint> line) {
    // Every stroke goes through draw_polyline and so follows the current drawing mode, line type
    // and width.
    draw_polyline(line, st().attributes);
  });
}

void WindowsDriver::draw_text(std::span<const int> codes, DevicePoint p, DevicePoint a, DevicePoint b) {
  const ProtocolState& s = st();
  const TextGeometry g = text_geometry(p, a, b, s.text_height_factor, s.font);
  // A text less than one pixel high is skipped and leaves the continuation state as it was.
  if (g.height < 1) return;
  DevicePoint start = p;
  if (text_continues_ && p.x == text_from_.x && p.y == text_from_.y) start = text_end_;
  std::array<int, 2 * kLongestOrder> replaced{};
  const std::size_t n = std::min(codes.size(), replaced.size());
  for (std::size_t i = 0; i < n; ++i) replaced[i] = national_code(codes[i], s.national);
  prepare_pen();
  const int alignment = static_cast<int>(std::lround(s.alignment * 1000.0));
  const int w = GwText(std::span<const int>(replaced.data(), n), static_cast<int>(std::floor(start.x)),
                       static_cast<int>(std::floor(start.y)), colour(s.attributes.colour), g.height, g.escapement,
                       g.italic, alignment, true);
  // The end computed below is start plus width, which is the true end just for a text that is not
  // shifted by its alignment.
  text_continues_ = alignment == 0;
  // The escapement is in tenths of a degree: 900 gives pi / 2, so a text 50 wide that starts at
  // (100, 100) ends at (100, 150).
  const double angle = g.escapement / 10.0 * 3.14159265358979323846 / 180.0;
  text_end_ = {start.x + w * std::cos(angle), start.y + w * std::sin(angle)};
  text_from_ = a;
}

void WindowsDriver::draw_pixels(int x, int y, std::span<const int> colours) {
  const ProtocolState& s = st();
  // A highlighted run is not shown in its own colours: one line of the highlight colour covers it
  // from its first pixel to its last.
  if (s.drawing_mode == 2 || s.highlight) {
    const std::array<Pixel, 2> line = {Pixel{x, y}, Pixel{x + static_cast<int>(colours.size()) - 1, y}};
    GwSetOverride(-1);
    GwPolyline(line, s.highlight_colour, 1, 1);
    return;
  }
  GwSetOverride(-1);
  // The row is sent in pieces of at most 200 pixels: 450 colours go out as 200, 200 and 50, at x,
  // x + 200 and x + 400.
  for (std::size_t at = 0; at < colours.size(); at += 200) {
    const std::size_t k = std::min<std::size_t>(200, colours.size() - at);
    GwPixelRow(x + static_cast<int>(at), y, colours.subspan(at, k));
  }
}

void WindowsDriver::set_colour_table(int first, std::span<const std::int32_t> triples) {
  GwSetColours(first, triples, static_cast<int>(triples.size() / 3));
}

void WindowsDriver::clear_surface(int value) {
  // After a clear a new text must not be joined to one that is no longer there.
  text_continues_ = false;
  for (int n = 1; n <= kDeviceWindows; ++n) {
    if (!exists(n) || (value != 0 && n != value)) continue;
    GwClearWindow(n);
    table_[static_cast<std::size_t>(n)].stale = true;
  }
}

void WindowsDriver::close_windows() {
  // The release closes the windows before its request 3: the last snapshot is taken here.
  gw_auto_snapshot();
  // Child windows of kind 2 get no call of their own here, just the gw_forget below. A kept window
  // 1 passes 0 so that its platform window stays, and an adopted window is just forgotten.
  for (int n = kDeviceWindows; n >= 1; --n) {
    const WindowEntry& e = table_[static_cast<std::size_t>(n)];
    if (e.kind == 1 || e.kind == 3) GwWindowOp(1, n, !(n == 1 && e.keep) ? 1 : 0, 0);
    if (e.kind == 4) gw_forget(n);
  }
  for (int n = 1; n <= kDeviceWindows; ++n) gw_forget(n);
  table_ = {};
  input_count_ = 0;
}

// Makes window n from the device options. The table and current_ change after the layer has
// succeeded, so a failure leaves both as they were.
bool WindowsDriver::create(int n, int kind, long parent) {
  const WindowOptions o = read_device_options();
  // Options are numbered from 1 here, as opt(3) for integers[2].
  auto opt = [&](int k) { return o.integers[static_cast<std::size_t>(k - 1)]; };
  // The parent's client size.
  int pw = 1024, ph = 768;
  if (kind == 2) {
    GwWindowSize(static_cast<int>(parent), pw, ph);
    // GwWindowSize gives one less than the number of pixels, so 1 is added to get the full size.
    pw += 1;
    ph += 1;
  } else if (kind == 3 || kind == 4) {
    if (parent <= 0 || !platform::window_exists(static_cast<platform::WindowHandle>(parent))) return false;
    const platform::Rect r = platform::window_rect(static_cast<platform::WindowHandle>(parent));
    pw = r.right - r.left;
    ph = r.bottom - r.top;
  }
  const double shorter = std::min(pw, ph);
  int x0 = opt(3), x1 = opt(4), y0 = opt(5), y1 = opt(6);
  bool pixels = opt(7) % 10 != 0;
  // An empty or reversed range in either direction drops both ranges and takes defaults in
  // percent, whatever unit the options name.
  if (x0 >= x1 || y0 >= y1) {
    pixels = false;
    if (kind == 1) {
      x0 = 40, x1 = 120, y0 = 0, y1 = 60;
    } else {
      x0 = 20, x1 = 80, y0 = 25, y1 = 75;
    }
  }
  // Percentages refer to the parent's shorter side in both directions. For a top-level window on
  // 1024 x 768 the default x range 40 to 120 gives 307 to 921, thus a width of 614.
  auto size = [&](int v) { return pixels ? v : static_cast<int>(v * shorter / 100.0); };
  GwGeometry g;
  g.hidden = opt(1);
  // An option of 0 takes the default set by function 801, and a colour above the highest one
  // becomes 0.
  g.background = opt(2) == 0 ? default_background_ : opt(2) > highest_ ? 0 : opt(2);
  g.x = size(x0);
  g.width = size(x1) - size(x0);
  g.height = size(y1) - size(y0);
  // The options count y upwards from the parent's lower edge, the layer wants the upper edge
  // counted downwards. The default range 0 to 60 of 768 gives a height of 460 and y = 308.
  g.y = ph - size(y1);
  g.backing = opt(8) % 10;
  g.border = opt(11);
  std::string title = o.title;
  if (title.empty()) {
    title = "KOLP-F 00";
    title[7] = static_cast<char>('0' + n / 10);
    title[8] = static_cast<char>('0' + n % 10);
  }
  if (!GwCreateWindow(n, kind, parent, g, title)) return false;
  // The sign tells the two sorts of parent apart: a window number stays positive, a foreign handle
  // is stored negated.
  table_[static_cast<std::size_t>(n)] = {kind, kind == 2 ? parent : -parent, false, false};
  current_ = n;
  return true;
}

void WindowsDriver::close_window(int n) {
  // The window and every window below it in the parent chain.
  std::vector<int> doomed = {n};
  // The list grows while it is walked, so each child found is searched for children in turn. An
  // index is used because push_back may move the elements.
  for (std::size_t i = 0; i < doomed.size(); ++i)
    for (int k = 1; k <= kDeviceWindows; ++k)
      if (table_[static_cast<std::size_t>(k)].kind == 2 && table_[static_cast<std::size_t>(k)].parent == doomed[i])
        doomed.push_back(k);
  // Backwards, so that children go before their parents: if 3 is a child of 2 and 5 a child of 3,
  // the list is 2, 3, 5 and the order of closing 5, 3, 2.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    const int k = *it;
    // An adopted window passes 0, as it does not belong to this driver.
    GwWindowOp(1, k, table_[static_cast<std::size_t>(k)].kind != 4 ? 1 : 0, 0);
    gw_forget(k);
    table_[static_cast<std::size_t>(k)] = WindowEntry{};
    // A closed number must leave the input list as well, or wait would offer it to the layer.
    const auto end = std::remove(inputs_.begin(), inputs_.begin() + input_count_, k);
    input_count_ = static_cast<int>(end - inputs_.begin());
    if (current_ == k) current_ = 1;
  }
}

void WindowsDriver::device_window(const Order& order) {
  // Output still held back belongs to the windows as they are now, so it goes out before any of
  // them changes.
  complete_output();
  const int n = order.value;
  int& pending = st().pending;
  if (n < 1 || n > kDeviceWindows) {
    pending = kBadNumber;
    return;
  }
  const int w3 = order.integer(kFirstOperand), w4 = order.integer(kFirstOperand + 1);
  if (order.kind == 0) {
    if (exists(n)) {
      pending = kWindowExists;
    } else if (w3 < 1 || w3 > 4 || (w3 == 2 && (w4 < 1 || w4 > kDeviceWindows || !exists(w4)))) {
      pending = kNoParent;
    } else if (!create(n, w3, w4)) {
      pending = kNoParent;
    } else {
      refresh();
    }
    return;
  }
  if (!exists(n)) {
    pending = kNoWindow;
    return;
  }
  WindowEntry& e = table_[static_cast<std::size_t>(n)];
  switch (order.kind) {
    case 1:
      // Window 1 cannot be closed by an order, as current_ falls back to it.
      if (n == 1)
        pending = kWindowOne;
      else
        close_window(n);
      break;
    case 2:
      // A window cleared already and not drawn in since is not cleared twice.
      if (!e.stale) GwClearWindow(n);
      e.stale = true;
      break;
    case 3:
      current_ = n;
      refresh();
      break;
    case 4:
      GwWindowOp(4, n, w3, e.kind == 1 ? 1 : 0);
      break;
    case 6:
      GwWindowOp(6, n, w3, 0);
      break;
    case 7:
    // Order 7 moves and order 8 resizes. The parent's size is found as in create, since w3 and w4
    // may be percentages of its shorter side.
    case 8: {
      if (e.kind == 4) {
        pending = kAdopted;
        break;
      }
      int pw = 1024, ph = 768;
      if (e.kind == 2) {
        GwWindowSize(static_cast<int>(e.parent), pw, ph);
        pw += 1;
        ph += 1;
      } else if (e.kind == 3) {
        const platform::Rect r = platform::window_rect(static_cast<platform::WindowHandle>(-e.parent));
        pw = r.right - r.left;
        ph = r.bottom - r.top;
      }
      const double shorter = std::min(pw, ph);
      const bool in_pixels = order.integer(kFirstOperand + 2) != 0;
      auto size = [&](int v) { return in_pixels ? v : static_cast<int>(v * shorter / 100.0); };
      int a = size(w3), b = size(w4);
      if (order.kind == 7) {
        int ww = 0, wh = 0;
        GwWindowSize(n, ww, wh);
        const int corner = order.integer(kFirstOperand + 3);
        // Distances from another corner are turned into the position of the upper left one: 1 is
        // lower left, 2 lower right, 3 upper right. In a 1024 x 768 parent, a 400 x 300 window at
        // 24, 68 from corner 2 goes to a = 600, b = 400.
        if (corner == 1 || corner == 2) b = ph - b - (wh + 1);
        if (corner == 2 || corner == 3) a = pw - a - (ww + 1);
      }
      GwWindowOp(order.kind, n, a, b);
      e.stale = true;
      break;
    }
    case 9:
      if (e.kind == 1) {
        pending = kTopLevel;
      } else if (w4 == 0) {
        if (!exists(w3)) {
          pending = kNoNewParent;
          break;
        }
        platform::set_window_owner(gw_handle(n), gw_handle(w3));
        e.kind = 2;
        e.parent = w3;
      } else {
        const auto h = static_cast<platform::WindowHandle>(w3);
        if (w3 <= 0 || !platform::window_exists(h)) {
          pending = kNoNewParent;
          break;
        }
        platform::set_window_owner(gw_handle(n), h);
        e.kind = 3;
        e.parent = -w3;
      }
      break;
    default:
      break;
  }
}

std::vector<int> WindowsDriver::input_windows() const {
  if (only_current_ || input_count_ == 0) return {current_};
  return {inputs_.begin(), inputs_.begin() + input_count_};
}

void WindowsDriver::input_request(DriverBlock& block, int letter) {
  switch (letter) {
    case kEchoLetter:
      wait(block);
      break;
    case kEscapeReturnLetter:
      read_input(block);
      break;
    case kEscapeGiveLetter:
      set_up_input(block);
      // A request that draws leaves nothing held back before the core goes on.
      if (st().drawing) complete_output();
      break;
    case kTextExtentLetter: {
      const TextExtentRequest r = read_text_extent(block);
      answer_text_extent(block, r, text_advances(r, st().shorter_side, st().text_height_factor), 1.0);
      break;
    }
    default:
      break;
  }
}

// The tool number of a packed tool word (class * 256 + number).
int tool_number(int packed) {
  // The class is the high part: 2 * 256 + 11 = 523 gives 211, and a packed 3 of class 0 stays 3.
  return (packed >> 8) * 100 + (packed & 255);
}

void WindowsDriver::wait(DriverBlock& block) {
  if (st().drawing) complete_output();
  const int count = block.P(0);
  // Stays 0, no event, unless one of the two paths below delivers one.
  block.P(1) = 0;
  if (count < 1) return;
  const int tool = tool_number(block.item(1));
  Tool* t = tool == 3 ? &window_tool_ : tool == 201 ? &locator_[0] : tool == 211 ? &locator_[1] : nullptr;
  if (t == nullptr) return;
  // The preset answer serves once. It clears the key words of last_, so the read that follows
  // reports the set position without a key.
  if (tool == 3 && t->fixed) {
    t->fixed = false;
    last_ = LastInput{};
    last_.window = exists(t->fixed_window) ? t->fixed_window : current_;
    last_.x = t->x;
    last_.y = t->y;
    block.P(1) = 1;
    return;
  }
  const std::vector<int> windows = input_windows();
  GwWaitRequest req;
  req.echo = tool == 3 ? -1 : (t->echo == 7 || t->echo == 8 ? t->echo : 0);
  req.anchor_given = t->anchor_given;
  req.anchor_fx = t->anchor_x;
  req.anchor_fy = t->anchor_y;
  req.report_moves = t->moves;
  req.report_presses = tool == 3 || t->presses;
  req.windows = windows;
  GwEvent ev;
  GwWaitInput(req, ev);
  last_.key = ev.key;
  last_.kind = ev.kind;
  last_.shift = ev.shift;
  last_.flag = ev.flag;
  last_.window = ev.window;
  int w = 0, h = 0;
  // Positions are divided by the shorter side of the window the event came from, not of the
  // current one. At a shorter side of 400, pixel 200 becomes 0.5.
  GwWindowSize(exists(ev.window) ? ev.window : current_, w, h);
  const double s = std::max(std::min(w, h), 1);
  last_.x = ev.x / s;
  last_.y = ev.y / s;
  last_.ax = ev.anchor_x / s;
  last_.ay = ev.anchor_y / s;
  // Kept in the tool too, as a later echo request takes this position for its anchor.
  t->x = last_.x;
  t->y = last_.y;
  block.P(1) = 1;
}

void WindowsDriver::read_input(DriverBlock& block) {
  const int tool = tool_number(block.status);
  const int n = std::clamp(block.P(0), 0, 80), m = std::clamp(block.P(2), 0, 40);
  Tool* locator = tool == 201 ? &locator_[0] : tool == 211 ? &locator_[1] : nullptr;
  if (locator != nullptr && locator->wanted) {
    // A sample: where the pointer is now, in the units of the window it is over.
    locator->wanted = false;
    int x = 0, y = 0, window = 0, state = 0;
    GwSampleInput(x, y, window, 1, state);
    int w = 0, h = 0;
    GwWindowSize(exists(window) ? window : current_, w, h);
    const double s = std::max(std::min(w, h), 1);
    locator->x = x / s;
    locator->y = y / s;
    const std::array<double, 2> r = {locator->x, locator->y};
    for (int k = 1; k <= std::min(m, 2); ++k) block.set_cap(k, static_cast<float>(r[static_cast<std::size_t>(k - 1)]));
    // The window number follows the n words asked for, at item n + 1, here and for the events
    // below.
    block.item(n + 1) = window;
    return;
  }
  if (tool == 3 || tool == 201 || tool == 211) {
    // Tool 201 sets each of the two upper bytes to 32 and leaves the key in the lower half: key 65
    // becomes 538968129.
    const int key = tool == 201 ? last_.key + (32 << 24) + (32 << 16) : last_.key;
    const std::array<int, 4> words = {key, last_.kind, last_.shift, last_.flag};
    for (int k = 1; k <= std::min(n, 4); ++k) block.item(k) = words[static_cast<std::size_t>(k - 1)];
    block.item(n + 1) = last_.window;
    // The hit tool gives the pick aperture that was set for it beside the position; the others
    // the anchor of the event's rubber band.
    const std::array<double, 4> r = tool == 3 ? std::array<double, 4>{last_.x, last_.y, window_tool_.anchor_x,
                                                                       window_tool_.anchor_y}
                                              : std::array<double, 4>{last_.x, last_.y, last_.ax, last_.ay};
    for (int k = 1; k <= std::min(m, 4); ++k) block.set_cap(k, static_cast<float>(r[static_cast<std::size_t>(k - 1)]));
    return;
  }
  if (tool >= 401 && tool <= 405) {
    int x = 0, y = 0, window = 0, state = 0;
    GwSampleInput(x, y, window, tool == 402 ? 2 : 1, state);
    const bool wanted = samples_wanted_[tool - 401];
    // A pressed button is reported for 401 and 402 once they are armed; 403 to 405 answer 0.
    block.item(1) = wanted && tool <= 402 && state != 0 ? 1 : 0;
    block.item(2) = window;
    return;
  }
  st().pending = kNoTool;
}

void WindowsDriver::set_up_input(DriverBlock& block) {
  const int code = tool_number(block.status);
  const int n = block.P(0);
  const int option = block.item(1);
  // The switch is the second word, so a request with fewer than two words means off.
  const bool on = n >= 2 && block.item(2) == 1;
  int& pending = st().pending;
  auto real = [&](int k) { return static_cast<double>(block.cap(k)); };
  if (code == 3) {
    Tool& t = window_tool_;
    if (option == -2 && n == 1) {
      t.wanted = true;
    } else if (option == 5) {
      t.anchor_x = real(1);
      t.anchor_y = real(2);
    } else if (option == 31) {
      t.fixed = on;
      if (on) {
        t.x = real(1);
        t.y = real(2);
        t.fixed_window = block.item(4);
      }
    } else {
      t.x = real(1);
      t.y = real(2);
    }
  } else if (code == 4) {
    GwBeep();
  } else if (code == 201 || code == 211) {
    Tool& t = locator_[code == 201 ? 0 : 1];
    if (option == -2 && n == 1) {
      t.wanted = true;
    } else if (option == 7 || option == 8 || option == 17 || option == 18) {
      // 17 and 18 are 7 and 8 with an anchor given: 17 sets echo 7 and anchor_given.
      t.echo = option % 10;
      t.anchor_given = option > 10;
      // The anchor is the position before this request, so it has to be taken before t.x and t.y
      // are overwritten further down.
      t.anchor_x = t.x;
      t.anchor_y = t.y;
    } else if (option == 11) {
      t.presses = on;
    } else if (option == 31) {
      t.moves = on;
    } else if (option != 6) {
      t.echo = 0;
    }
    // These options carry no position, so the stored one stays.
    if (option != 6 && option != 31 && option != -2) {
      t.x = real(1);
      t.y = real(2);
    }
  } else if (code == 801) {
    // Used by create for later windows whose own background option is 0.
    default_background_ = option;
  } else if (code == 802 || code == 901) {
    // Numbers below 1 pass both checks, as 802 gives 0 and -1 a meaning of their own.
    if (option > kDeviceWindows) {
      pending = kBadNumber;
      return;
    }
    if (option >= 1 && !exists(option)) {
      pending = kNoWindow;
      return;
    }
    if (code == 901) {
      if (n == 2) GwSetCursor(option, block.item(2));
      return;
    }
    const bool add = block.item(2) == 1;
    // -1 limits input to the current window and leaves the list as it is; any other option brings
    // the list back into use.
    only_current_ = option == -1;
    if (option == 0) {
      input_count_ = 0;
      for (int k = 1; k <= kDeviceWindows && add; ++k)
        if (exists(k)) inputs_[static_cast<std::size_t>(input_count_++)] = k;
    } else if (option >= 1) {
      // Removed first even when it is to be added, so a number is never listed twice and the list
      // cannot outgrow its array.
      const auto end = std::remove(inputs_.begin(), inputs_.begin() + input_count_, option);
      input_count_ = static_cast<int>(end - inputs_.begin());
      if (add) inputs_[static_cast<std::size_t>(input_count_++)] = option;
    }
  } else if (code == 902) {
    // A second word of 1 marks the window as drawn in, so the next clear order 2 does clear it.
    if (exists(option)) table_[static_cast<std::size_t>(option)].stale = block.item(2) != 1;
  } else if (code >= 401 && code <= 405) {
    if (option == -2) samples_wanted_[code - 401] = true;
  } else {
    std::array<int, 120> data{};
    // Codes not handled above go to the layer with at most 119 words; a longer request is cut
    // there.
    for (int k = 1; k <= std::clamp(n, 0, 119); ++k) data[static_cast<std::size_t>(k - 1)] = block.item(k);
    int status = 0;
    GwControl(code, std::span<const int>(data.data(), static_cast<std::size_t>(std::clamp(n, 0, 119))), status);
    if (status != 0) pending = status;
  }
}

}  // namespace

void DVWIND(int& request) {
  driver().entry(request);
}

}  // namespace korval
