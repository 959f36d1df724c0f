#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/core/input.h"
#include "tests/drivers/screen.h"

namespace korval::testkit {
namespace {

using Kind = platform::QueuedMessage::Kind;

class ScreenInput : public Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    open();
    ASSERT_EQ(window_order(0, 2, {2, 1}), 0);  // window 2 inside window 1
  }
  void post(Kind kind, int n, int id, int x = 0, int y = 0, int modifiers = 0, int buttons = 0) {
    platform::QueuedMessage m;
    m.kind = kind;
    m.window = gw_handle(n);
    m.id = id;
    m.x = x;
    m.y = y;
    m.modifiers = modifiers;
    m.buttons = buttons;
    platform::post_message(m);
  }
  GwEvent wait(int echo, bool presses, bool moves, std::vector<int> windows = {1}) {
    windows_ = std::move(windows);
    GwWaitRequest r;
    r.echo = echo;
    r.report_presses = presses;
    r.report_moves = moves;
    r.windows = windows_;
    GwEvent e;
    GwWaitInput(r, e);
    return e;
  }
  std::vector<int> windows_;
};

// What the wait reports for each event, and in which window's device pixels (window 1: 460 rows,
// so client row 60 is device y 399).
TEST_F(ScreenInput, EachEventIsReportedWithItsKindKeyAndFlag) {
  const int h = size(1)[1];
  struct Case {
    const char* what;
    Kind kind;
    int id, x, y, modifiers;
    int echo;
    bool presses, moves;
    GwEvent expected;
  };
  const std::vector<Case> cases = {
      {"press", Kind::Press, 1, 10, 60, 1, 0, true, false, {10, h - 60, 0, 0, 1, 1, 1, 1, 1}},
      {"right release", Kind::Release, 2, 11, 61, 0, 0, false, false, {11, h - 61, 0, 0, 2, 1, 0, 0, 1}},
      {"move", Kind::Move, 0, 12, 62, 0, 0, false, true, {12, h - 62, 0, 0, 0, 5, 0, 0, 1}},
      // Keys come with the last mouse position.
      {"character", Kind::Character, 'q', 0, 0, 4, 0, false, false, {12, h - 62, 0, 0, 'q', 2, 4, 0, 1}},
      {"function key", Kind::FunctionKey, 7, 0, 0, 0, 0, false, false, {12, h - 62, 0, 0, 7, 3, 0, 0, 1}},
      {"special key", Kind::SpecialKey, 37, 0, 0, 8, 0, false, false, {12, h - 62, 0, 0, 0, 4, 8, 37, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    post(c.kind, 1, c.id, c.x, c.y, c.modifiers, c.kind == Kind::Press ? 1 : 0);
    const GwEvent e = wait(c.echo, c.presses, c.moves);
    const GwEvent& x = c.expected;
    EXPECT_EQ((std::array<int, 9>{e.x, e.y, e.anchor_x, e.anchor_y, e.key, e.kind, e.shift, e.flag, e.window}),
              (std::array<int, 9>{x.x, x.y, x.anchor_x, x.anchor_y, x.key, x.kind, x.shift, x.flag, x.window}));
  }
}

TEST_F(ScreenInput, UnwantedEventsAndOtherWindowsWaitForTheNext) {
  // A press without press reporting, a move without move reporting and a key in window 2, which is
  // not listed, pass; the character in window 1 ends the wait.
  post(Kind::Press, 1, 1, 5, 5, 0, 1);
  post(Kind::Move, 1, 0, 6, 6);
  post(Kind::Character, 2, 'x');
  post(Kind::Character, 1, 'y');
  const GwEvent e = wait(0, false, false);
  EXPECT_EQ(e.kind, 2);
  EXPECT_EQ(e.key, 'y');
  EXPECT_FALSE(platform::peek_message().has_value());
}

TEST_F(ScreenInput, WindowEventsAreReportedOnlyWhenSwitchedOn) {
  int status = -1;
  GwControl(911, std::array<int, 1>{1}, status);
  EXPECT_EQ(status, 0);
  platform::user_resize(gw_handle(2), 100, 80);
  post(Kind::Close, 2, 0);
  GwEvent e = wait(0, false, false);  // the resize comes first as state 11 ...
  EXPECT_EQ(e.kind, 11);
  EXPECT_EQ(e.key, 2);
  e = wait(0, false, false);  // ... then the close
  EXPECT_EQ(e.kind, 13);
  EXPECT_EQ(e.key, 2);
  GwControl(911, std::array<int, 1>{0}, status);
  post(Kind::Close, 2, 0);
  post(Kind::Character, 1, 'z');
  e = wait(0, false, false);
  EXPECT_EQ(e.kind, 2);
  GwControl(999, {}, status);
  EXPECT_EQ(status, 411);
}

TEST_F(ScreenInput, ARubberBandIsDrawnInvertedAndLeavesTheRasterAsItWas) {
  std::vector<std::uint8_t> before;
  for (int y = 0; y < surface().height(); ++y) before.insert(before.end(), surface().row(y), surface().row(y) + surface().width());
  for (int echo : {7, 8}) {
    SCOPED_TRACE(echo);
    post(Kind::Press, 1, 1, 100, 100, 0, 1);
    post(Kind::Move, 1, 0, 150, 120, 0, 1);
    post(Kind::Move, 1, 0, 5000, 130, 0, 1);  // clamped to the client area
    post(Kind::Release, 1, 1, 200, 140);
    const int h = size(1)[1];
    const GwEvent e = wait(echo, false, false);
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(e.flag, 0);
    EXPECT_EQ(e.x, 200);
    EXPECT_EQ(e.y, h - 140);
    EXPECT_EQ(e.anchor_x, 100);
    EXPECT_EQ(e.anchor_y, h - 100);
    std::vector<std::uint8_t> after;
    for (int y = 0; y < surface().height(); ++y) after.insert(after.end(), surface().row(y), surface().row(y) + surface().width());
    EXPECT_EQ(after, before);
  }
  // While the band is up its pixels show inverted.
  post(Kind::Press, 1, 1, 100, 100, 0, 1);
  post(Kind::Move, 1, 0, 150, 100, 0, 1);
  post(Kind::Character, 1, 'x');  // ignored under a band: the wait takes everything there is
  EXPECT_EQ(wait(7, false, false).kind, 13);  // then nothing more comes: window 1 reports its close
  EXPECT_EQ(surface().at(120, 100), 255);
}

TEST_F(ScreenInput, ShrinkingKeepsTheRasterAndGrowingCopiesIt) {
  platform::Raster& r = *platform::window_surface(gw_handle(1));
  r.put(10, 10, 2);
  r.put(600, 450, 3);
  platform::user_resize(gw_handle(1), 300, 200);
  post(Kind::Character, 1, 'a');
  wait(0, false, false);
  EXPECT_EQ(surface().width(), 614);
  EXPECT_EQ(surface().height(), 460);
  EXPECT_EQ(surface().at(600, 450), 3);
  platform::user_resize(gw_handle(1), 700, 400);  // wider only: a new raster of 700 x 400
  post(Kind::Character, 1, 'a');
  wait(0, false, false);
  EXPECT_EQ(surface().width(), 700);
  EXPECT_EQ(surface().height(), 400);
  EXPECT_EQ(surface().at(10, 10), 2);
  EXPECT_EQ(surface().at(650, 10), 0);
}

TEST_F(ScreenInput, PastingPostsTheClipboardAsCharacters) {
  post(Kind::Character, 1, 22);
  post(Kind::Character, 1, 'n');
  EXPECT_EQ(wait(0, false, false).key, 'n');  // an empty clipboard posts nothing
  platform::set_clipboard_text("ab");
  post(Kind::Character, 1, 22);
  EXPECT_EQ(wait(0, false, false).key, 'a');
  EXPECT_EQ(wait(0, false, false).key, 'b');
}

TEST_F(ScreenInput, SamplingTakesOneMovePerCall) {
  post(Kind::Move, 2, 0, 10, 20, 0, 1);
  post(Kind::Move, 2, 0, 11, 21, 0, 0);
  int x = 0, y = 0, window = 0, state = 0;
  GwSampleInput(x, y, window, 1, state);
  EXPECT_EQ(window, 2);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, size(2)[1] - 20);
  EXPECT_EQ(state, 1);
  GwSampleInput(x, y, window, 1, state);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(state, 0);
}

TEST_F(ScreenInput, TheHotKeyIsAskedAboutOnlyWhenItIsFirst) {
  post(Kind::HotKey, 1, kAbortHotKey);
  platform::queue_box_answer(platform::BoxAnswer::Yes);
  int result = 0;
  PollAbortKey(result);
  EXPECT_EQ(result, kAbortHotKey);
  post(Kind::Character, 1, 'k');
  post(Kind::HotKey, 1, kAbortHotKey);
  PollAbortKey(result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(platform::message_boxes().size(), 1U);
}

// Through the core: INWAIT on locator 201 answers the position in normalised units and 'H' the
// key with blanks in its high bytes, then the event words and the window.
TEST_F(ScreenInput, TheCoreWaitsOnALocatorAndReadsItsEvent) {
  const int h = size(1)[1];  // 459: S
  ASSERT_EQ(window_order(3, 1), 0);  // input in the current window, window 1 again
  post(Kind::Press, 1, 1, 45, 45, 0, 1);
  ECHTOL(201, std::array<int, 2>{11, 1}, 2, std::array<float, 2>{0.0F, 0.0F}, 2);
  std::array<int, 5> integers{};
  std::array<float, 4> reals{};
  ASSERT_EQ(INWAIT(std::array<int, 2>{201, -1}, 0.0F, integers, reals), 1);
  EXPECT_EQ(integers[0], 1 + (32 << 24) + (32 << 16));
  EXPECT_EQ(integers[1], 1);
  EXPECT_EQ(integers[3], 1);
  EXPECT_FLOAT_EQ(reals[0], 45.0F / h);
  EXPECT_FLOAT_EQ(reals[1], static_cast<float>(h - 45) / h);
}

TEST_F(ScreenInput, AnEmptyToolListAnswersAtOnce) {
  script.control(kEchoLetter, 1, {0, 7});
  EXPECT_EQ(driver_block().P(1), 0);
}

// A batch run: without a terminal and with nothing queued, window 1 reports its close.
TEST_F(ScreenInput, WithoutInputWindowOneReportsItsClose) {
  const GwEvent e = wait(0, true, true);
  EXPECT_EQ(e.kind, 13);
  EXPECT_EQ(e.key, 1);
}

TEST_F(ScreenInput, AnEventScriptFeedsTheWaits) {
  const std::string path = dir_.file("events.txt");
  std::ofstream(path) << "# a drag, a key and a pasted text\n"
                         "press 1 20 30 1\nmove 1 25 35\nrelease 1 40 50 1\n"
                         "fkey 3\nkey 40\ntext \"hi\"\npaste \"z\"\nhotkey 1\nanswer no\n";
  env_.set("KORVAL_GW_EVENTS", path);
  reset_gwlayer();
  TearDown();
  Screen::SetUp();
  env_.set("KORVAL_GW_EVENTS", path);
  open();
  const int h = size(1)[1];
  GwEvent e = wait(8, false, false);
  EXPECT_EQ((std::array<int, 4>{e.x, e.y, e.anchor_x, e.anchor_y}), (std::array<int, 4>{40, h - 50, 20, h - 30}));
  EXPECT_EQ(wait(0, false, false).kind, 3);
  e = wait(0, false, false);
  EXPECT_EQ(e.kind, 4);
  EXPECT_EQ(e.flag, 40);
  EXPECT_EQ(wait(0, false, false).key, 'h');
  EXPECT_EQ(wait(0, false, false).key, 'i');
  EXPECT_EQ(wait(0, false, false).key, 'z');
  // The hot key waits; the queued answer says no.
  int result = -1;
  EXPECT_EQ(wait(0, false, false).kind, 13);  // the script's end: the run ends its wait
  PollAbortKey(result);
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace korval::testkit
