// A screen window for the tests of the graphics window's command line: the
// recording driver at the screen window's device type, acting as a window
// driver whose windows have pixel sizes (window 1 800 x 600, the others as
// the layout resolver resizes them) and redrawn from the display file
// (storage class 4), so that picks are resolved by the core's hit search
// against what was really drawn (with a fixed aperture of 1.5 pixels, or the
// polygon search the hit tool was set to). Its input comes from a queue of events, one
// per wait: a pointer button (press or release), a key, a move, a resize, a
// close. With the queue empty a wait finds nothing, as the window layer of a
// batch run reports. Samples of the pointer while a button is held (a drag)
// come from a second queue: a button sample reads its first entry, a locator
// sample takes it.
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/core/devwindows.h"
#include "graphics/core/drvblock.h"
#include "picture/cmdline.h"
#include "picture/panels.h"
#include "picture/picktables.h"
#include "picture/picture.h"
#include "support/fixtext.h"
#include "tests/picture/fixture.h"

namespace korval::testkit {

// One input event as the screen window driver reports it.
struct ScreenEvent {
  int code = 0;      // key or button
  int kind = 1;      // 1 button, 2 character, 5 move, 11 resize, 12 expose, 13 close
  int modifier = 0;  // shift state
  int fourth = 0;    // 1 press, 0 release
  int window = 3;
  float x = 0.0F, y = 0.0F, ax = 0.0F, ay = 0.0F;  // window units (the shorter side 1)
};

// One sample of the pointer while a button is held: its position and whether the button is down.
struct PointerSample {
  float x = 0.0F, y = 0.0F;
  bool down = false;
};

struct FakeScreen {
  std::deque<ScreenEvent> events;
  std::deque<PointerSample> samples;  // a button sample reads the first, a locator sample takes it
  bool sampling = false;              // a sample was asked for: the next 'H' answers it
  float polygon_aperture = 0.0F;      // a polygon search's aperture set for the hit tool (below -10)
  ScreenEvent last;
  int selected = 1;
  std::array<std::array<int, 2>, 31> size{};  // pixels per window
  int waits = 0;
};

inline FakeScreen& screen() {
  static FakeScreen s;
  return s;
}

// The shorter side of window w in pixels.
inline float shorter(int w) {
  const auto& s = screen().size[static_cast<std::size_t>(w)];
  return static_cast<float>(std::max(1, std::min(s[0], s[1])));
}

// The driver: the recording driver, with the capability answers of the selected window, the
// events of the queue at 'F' and 'H', and the hit search left to the core.
inline constexpr int kButtonForm = 4 * 256 + 1;  // button tool 401 in the driver's form

inline void screen_driver(int& request) {
  DriverBlock& b = driver_block();
  FakeScreen& fs = screen();
  DriverScript& script = recording().script;
  if (request == kExecuteOrder && order_class_of(b.order_word()) == kDeviceWindowOrder) {
    const int op = order_subtype_of(b.order_word()), w = order_value_of(b.order_word());
    if (op == 3 || op == 0) fs.selected = w;
    if (op == 0 && w >= 1 && w <= 30 && fs.size[static_cast<std::size_t>(w)][0] == 0)
      fs.size[static_cast<std::size_t>(w)] = {100, 100};
    if (op == 8 && w >= 1 && w <= 30) fs.size[static_cast<std::size_t>(w)] = {b.parameter(1), b.parameter(2)};
  }
  if (request == kRelease) script.windows = {1};
  if (request == kControlRequest) {
    const int letter = control_letter_of(b.control);
    if (letter == kCapabilityLetter) {
      const float s = shorter(fs.selected);
      const auto& px = fs.size[static_cast<std::size_t>(fs.selected)];
      script.items.assign(18, 0);
      script.items[15] = 0;
      script.items[17] = 256;
      script.reals = {px[0] / s, px[1] / s, 10000.0F, 0.265F * s / 1000.0F, 1.0F / (s + 0.1F), 1.0F};
      script.reply.reset();
    }
    if (letter == kEchoLetter) {
      ++fs.waits;
      script.fired = 0;
      if (!fs.events.empty()) {
        fs.last = fs.events.front();
        fs.events.pop_front();
        script.fired = 1;
      }
    }
    if (letter == kEscapeGiveLetter && b.word(1) == 1 && b.item(1) == -2 && b.status != 3) fs.sampling = true;
    if (letter == kEscapeGiveLetter && b.status == 3 && b.item(1) == 5) fs.polygon_aperture = b.cap(1) < -10.0F ? b.cap(1) : 0.0F;
    if (letter == kEscapeReturnLetter && fs.sampling) {
      fs.sampling = false;
      const PointerSample p = fs.samples.empty() ? PointerSample{fs.last.x, fs.last.y, false} : fs.samples.front();
      if (b.status == kButtonForm) {
        script.items = {p.down ? 1 : 0};
        script.reals.clear();
      } else {
        if (!fs.samples.empty()) fs.samples.pop_front();
        fs.last.x = p.x;
        fs.last.y = p.y;
        script.items.clear();
        script.reals = {p.x, p.y};
      }
      script.reply = fs.last.window;
    } else if (letter == kEscapeReturnLetter) {
      const ScreenEvent& e = fs.last;
      if (b.status == 3) {
        // The window tool: the core's hit search at the last position.
        script.items.assign(10, 0);
        script.items[0] = -1;
        const float a = fs.polygon_aperture < 0.0F ? fs.polygon_aperture : 1.5F / shorter(e.window);
        script.reals = {e.x, e.y, a, a};
      } else {
        script.items = {e.code, e.kind, e.modifier, e.fourth, e.window};
        script.reals = {e.x, e.y, e.ax, e.ay};
      }
      script.reply = e.window;
    }
  }
  record_driver(request);
}

class WindowTest : public PictureTest {
 protected:
  static constexpr int kTerminal = 5;

  void SetUp() override {
    PictureTest::SetUp();
    screen() = FakeScreen{};
    screen().size[1] = {800, 600};
    start(72);
    set_driver(device_type_of(72), screen_driver);
    DriverScript& s = recording().script;
    s.window_driver = true;
    s.features = {4, 0, 0};
    PWDUNT(kTerminal);
    PWDBAR(redraw);
    redraws() = 0;
  }

  // The window's drawing and input make no graphics errors.
  void TearDown() override {
    EXPECT_EQ(seen_codes(), std::vector<int>{});
    for (const GraphicsCallState& st : recording_exit().seen)
      ADD_FAILURE() << "routine " << st[callstate::kRoutine] << " argument " << st[callstate::kArgument] << " value " << st[callstate::kValue];
    PictureTest::TearDown();
  }

  static int& redraws() {
    static int n = 0;
    return n;
  }
  static void redraw() { ++redraws(); }

  // Switches window input on (building the layout).
  static void switch_on() { PWDMOD(1); }

  // The centre of line n of a panel or list window w (lines pitch = height / 35, offset the
  // separators' shift), in window units.
  static std::array<float, 2> line_centre(int w, int n, float offset_units = 0.0F) {
    const auto& px = screen().size[static_cast<std::size_t>(w)];
    const float s = shorter(w);
    const float height = px[1] / s, width = px[0] / s;
    const float pitch = height / 35.0F;
    const float unit = 1.0F / (s + 0.1F);
    return {width / 2.0F, height - offset_units * unit - (static_cast<float>(n) - 0.5F) * pitch};
  }

  // A click (a release of button b) at (x, y) in window w.
  static ScreenEvent click(int w, std::array<float, 2> at, int b = 1) {
    ScreenEvent e;
    e.code = b;
    e.window = w;
    e.x = at[0];
    e.y = at[1];
    return e;
  }

  // Typed characters of text, each one event.
  static void type(std::string_view text) {
    for (char c : text) {
      ScreenEvent e;
      e.kind = 2;
      e.code = static_cast<unsigned char>(c);
      screen().events.push_back(e);
    }
  }

  // The next line from the window and its status.
  static std::string read(int& status) {
    std::string line;
    PWDINP(kTerminal, line, status);
    return std::string(fixtext::trim(line));
  }

  // The entry number (from 1) of the panel entry named name.
  static int entry_named(std::string_view name) {
    const auto& panels = button_panels();
    for (std::size_t k = 0; k < panels.size(); ++k)
      if (fixtext::trim(panels[k].name) == name) return static_cast<int>(k) + 1;
    return 0;
  }
};

}  // namespace korval::testkit
