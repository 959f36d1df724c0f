#include <gtest/gtest.h>

#include <array>
#include <filesystem>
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
  // Starts over with the event script text: the screen opened again with KORVAL_GW_EVENTS naming it.
  void run_script(const std::string& text) {
    const std::string path = dir_.file("events.txt");
    std::ofstream(path) << text;
    env_.set("KORVAL_GW_EVENTS", path);
    reset_gwlayer();
    TearDown();
    Screen::SetUp();
    env_.set("KORVAL_GW_EVENTS", path);
    open();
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
  run_script("# a drag, a key and a pasted text\n"
             "press 1 20 30 1\nmove 1 25 35\nrelease 1 40 50 1\n"
             "fkey 3\nkey 40\ntext \"hi\"\npaste \"z\"\nhotkey 1\nanswer no\n");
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

// A drag held in the event script: each sample while the button is down takes the script's next line;
// after the release the lines that follow are left to the next wait.
TEST_F(ScreenInput, SamplesTakeTheScriptOnlyWhileAButtonIsHeld) {
  run_script("press 1 20 30 1\nmove 1 25 35\nrelease 1 40 50 1\nkey 40\n");
  const int h = size(1)[1];
  EXPECT_EQ(wait(0, true, false).flag, 1);  // the press
  int x = 0, y = 0, window = 0, state = 0;
  GwSampleInput(x, y, window, 1, state);
  EXPECT_EQ((std::array<int, 3>{x, y, state}), (std::array<int, 3>{25, h - 35, 1}));
  GwSampleInput(x, y, window, 1, state);
  EXPECT_EQ((std::array<int, 3>{x, y, state}), (std::array<int, 3>{40, h - 50, 0}));
  GwSampleInput(x, y, window, 1, state);
  EXPECT_EQ(state, 0);
  const GwEvent e = wait(0, false, false);
  EXPECT_EQ(e.kind, 4);
  EXPECT_EQ(e.flag, 40);
}

// The escapes of the tools and window functions, straight to the driver: 'I' with the tool packed as
// class * 256 + number, P0 the integer count, the integers from the order word's place, reals R1 on.
class ScreenTools : public ScreenInput {
 protected:
  void give(int tool, std::vector<int> integers, std::vector<float> reals = {}) {
    DriverBlock& b = driver_block();
    for (std::size_t k = 0; k < integers.size(); ++k) b.item(static_cast<int>(k) + 1) = integers[k];
    for (std::size_t k = 0; k < reals.size(); ++k) b.set_cap(static_cast<int>(k) + 1, reals[k]);
    script.control(kEscapeGiveLetter, (tool / 100) * 256 + tool % 100,
                   {static_cast<std::int32_t>(integers.size()), 1, static_cast<std::int32_t>(reals.size()), 81});
  }
  // 'H' for tool: n integers (the window in the word after them) and m reals.
  std::vector<int> read(int tool, int n, int m, std::vector<float>* reals = nullptr) {
    script.control(kEscapeReturnLetter, (tool / 100) * 256 + tool % 100, {n, 1, m, 81});
    std::vector<int> out;
    for (int k = 1; k <= n + 1; ++k) out.push_back(driver_block().item(k));
    if (reals != nullptr)
      for (int k = 1; k <= m; ++k) reals->push_back(driver_block().cap(k));
    return out;
  }
  // 'F' on the tools: the position of the one that fired.
  int wait_on(std::vector<int> tools) {
    DriverBlock& b = driver_block();
    for (std::size_t k = 0; k < tools.size(); ++k)
      b.item(static_cast<int>(k) + 1) = (tools[k] / 100) * 256 + tools[k] % 100;
    script.control(kEchoLetter, 1, {static_cast<std::int32_t>(tools.size()), 0, 0, 0});
    return b.P(1);
  }
};

TEST_F(ScreenTools, TheWindowToolGivesAFixedAnswerOrWaits) {
  give(3, {31, 1, 0, 2}, {0.25F, 0.5F});  // a fixed answer in window 2
  EXPECT_EQ(wait_on({3}), 1);
  std::vector<float> reals;
  const std::vector<int> words = read(3, 4, 2, &reals);
  EXPECT_EQ(words[4], 2);
  EXPECT_EQ(reals, (std::vector<float>{0.25F, 0.5F}));
  // The next wait waits, without a band: a press passes, the release in window 2 (listed, the
  // current window) is the answer.
  post(Kind::Press, 2, 2, 10, 20, 0, 2);
  post(Kind::Release, 2, 2, 10, 20, 0, 0);
  EXPECT_EQ(wait_on({3, 201}), 1);
  const std::vector<int> released = read(3, 4, 0);
  EXPECT_EQ(released, (std::vector<int>{2, 1, 0, 0, 2}));
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(wait_on({405}), 0);  // a tool that cannot wait
}

// A hit sample asks the display file with the position and the aperture: reals 3 and 4 of the hit
// tool are the aperture given with option 5, not the anchor of the event's band.
TEST_F(ScreenTools, TheHitToolGivesItsAperture) {
  give(3, {5}, {0.02F, 0.03F});
  post(Kind::Release, 2, 1, 10, 20, 0, 0);
  EXPECT_EQ(wait_on({3}), 1);
  std::vector<float> reals;
  read(3, 4, 4, &reals);
  ASSERT_EQ(reals.size(), 4u);
  EXPECT_FLOAT_EQ(reals[2], 0.02F);
  EXPECT_FLOAT_EQ(reals[3], 0.03F);
}

TEST_F(ScreenTools, ButtonSamplesAnswerWhenWantedAndDown) {
  post(Kind::Move, 2, 0, 5, 5, 0, 1);  // the left button is down over window 2
  EXPECT_EQ(read(401, 2, 0)[0], 0);   // not marked as wanted
  give(401, {-2});
  post(Kind::Move, 2, 0, 6, 6, 0, 1);
  const std::vector<int> sample = read(401, 2, 0);
  EXPECT_EQ((std::vector<int>(sample.begin(), sample.begin() + 2)), (std::vector<int>{1, 2}));
  give(403, {-2});
  EXPECT_EQ(read(403, 2, 0)[0], 0);  // 403 to 405 never are
  read(999, 1, 0);
  EXPECT_EQ(status(), 411);
}

// A drag samples the pointer: the locator's sample is where the pointer is now (the last wait's event
// is long gone), in units of the window's shorter side; and once nothing is left to read, no button
// is held any longer.
TEST_F(ScreenTools, SamplesFollowThePointerAndEndWithTheInput) {
  post(Kind::Press, 2, 1, 10, 20, 0, 1);
  post(Kind::Release, 2, 1, 10, 20, 0, 0);
  EXPECT_EQ(wait_on({211}), 1);  // the release: the last event at (10, 20)
  post(Kind::Move, 2, 0, 30, 40, 0, 1);
  give(211, {-2});
  std::vector<float> reals;
  const std::vector<int> words = read(211, 0, 2, &reals);
  const float s = static_cast<float>(std::min(size(2)[0], size(2)[1]));
  ASSERT_EQ(reals.size(), 2u);
  EXPECT_FLOAT_EQ(reals[0], 30.0F / s);
  EXPECT_FLOAT_EQ(reals[1], static_cast<float>(size(2)[1] - 40) / s);
  EXPECT_EQ(words[0], 2);
  give(401, {-2});
  EXPECT_EQ(read(401, 2, 0)[0], 0);  // the queue is empty and there is no script: released
}

TEST_F(ScreenTools, WindowFunctions) {
  struct Case {
    const char* what;
    int tool;
    std::vector<int> integers;
    int expected;
  };
  const std::vector<Case> cases = {
      {"input list: window 31", 802, {31, 1}, 1051},
      {"input list: a missing window", 802, {7, 1}, 1001},
      {"input list: window 1", 802, {1, 1}, 0},
      {"cursor of a missing window", 901, {9, 3}, 1001},
      {"cursor 3 of window 2", 901, {2, 3}, 0},
      {"window events on", 911, {1}, 0},
      {"scroll window 2", 912, {2, 5}, 0},
      {"a function the layer does not have", 913, {1}, 411},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    give(c.tool, c.integers);
    EXPECT_EQ(status(), c.expected);
  }
  EXPECT_EQ(gw_cursor(2), 3);
  // 801: the background of the windows made after it.
  give(801, {3});
  ASSERT_EQ(window_order(0, 6, {2, 1}), 0);
  EXPECT_EQ(colour_at(1, 1, 6), kGreen);
  // The input list now holds window 1 only: a key in window 2 passes, one in window 1 is taken.
  post(Kind::Character, 2, 'a');
  post(Kind::Character, 1, 'b');
  EXPECT_EQ(wait_on({201}), 1);
  EXPECT_EQ(read(201, 1, 0)[0] & 0xFFFF, 'b');
}

TEST_F(ScreenTools, SystemColoursAndAWindowWithoutBacking) {
  // Window 3: light grey (-3), without a backing bitmap (backing code -1).
  DEVOPT(8, std::vector<int>{0, -3, 0, 0, 0, 0, 0, -1}, 0, {}, 0, {});
  ASSERT_EQ(window_order(0, 3, {2, 1}), 0);
  EXPECT_EQ(colour_at(1, 1, 3), (platform::Rgb{192, 192, 192}));
  int s = 0;
  GwControl(911, std::array<int, 1>{1}, s);
  post(Kind::Expose, 3, 0);
  const GwEvent e = wait(0, false, false, {3});
  EXPECT_EQ(e.kind, 12);  // it needs a redraw
  EXPECT_EQ(e.key, 3);
}

TEST_F(ScreenTools, TextExtentsUseTheFixedPitch) {
  // Four characters, baseline vector (0.05, 0) and up vector (0, 0.1) per character: the height asked
  // is 0.1 of the shorter side, 459 x 0.1 = 45.9, 46 pixels; the pitch round(27.6) = 28.
  ASSERT_EQ(window_order(3, 1), 0);  // window 1 current: S = 459
  DriverBlock& b = driver_block();
  for (int k = 1; k <= 4; ++k) b.item(k) = 'A';
  script.control(kTextExtentLetter, 4, {word_of(0.05F), 0, 0, word_of(0.1F)});
  EXPECT_FLOAT_EQ(real_of(b.P(0)), 4 * 28 / 459.0F);
  EXPECT_FLOAT_EQ(real_of(b.P(1)), 0.0F);
}

TEST_F(ScreenTools, SnapshotsAtEachWaitAndAtTheRelease) {
  env_.set("KORVAL_SNAPSHOT_DIR", dir_.path().string());
  post(Kind::Character, 1, 'a');
  wait(0, false, false);
  RLSDEV(kWindowsCode);
  const std::vector<std::string> shots = {dir_.file("screen-0001.png"), dir_.file("screen-0002.png")};
  for (const std::string& f : shots) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  EXPECT_FALSE(std::filesystem::exists(dir_.file("screen-0003.png")));
}

}  // namespace
}  // namespace korval::testkit
