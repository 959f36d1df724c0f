// The pick-table windows, picked names as data lines through command input,
// and the progress bar.

#include <gtest/gtest.h>

#include <filesystem>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "graphics/core/pictures.h"
#include "tests/cmdinput/feed.h"
#include "tests/picture/window.h"

namespace korval::testkit {
namespace {

constexpr int kSetKind = 171;

class PickTables : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    switch_on();
    PCKREG(kSetKind, "SET", 5, 2);
    PCKDEF("SET", 8, kSetKind);  // as the program defines it: key length, then the linked kind
    PWDPRM("SET NAME", "?", "DISPLAY SET");
  }

  // Adds members "M01" to "Mnn".
  static void members(int n) {
    for (int k = 1; k <= n; ++k) PCKADD("SET", (k < 10 ? "M0" : "M") + std::to_string(k));
  }

  // The table window's size in window units: 100 x 100 pixels, the shorter side 1.
  static float unit() { return 1.0F / 100.1F; }

  // A click on member line k (1-10) of the window.
  static ScreenEvent member_line(int k) {
    const float pitch = 1.0F / 11.0F;
    return click(8, {0.3F, 1.0F - static_cast<float>(k) * pitch + 0.3F * pitch});
  }
  static ScreenEvent down_arrow() { return click(8, {1.0F - 22.0F * unit(), 11.0F * unit()}); }
  static ScreenEvent bar_foot() { return click(8, {1.0F - 22.0F * unit(), 22.0F * unit()}); }

  static std::vector<std::string> shown(int& first) {
    std::vector<std::string> names;
    pick_table_window(1, first, names);
    for (std::string& n : names) n = std::string(fixtext::trim(n));
    return names;
  }
};

TEST_F(PickTables, ScrollsTenAtATime) {
  members(25);
  PCKVAL(kSetKind, 1);
  screen().events.push_back(down_arrow());
  screen().events.push_back(down_arrow());
  int status = 0;
  read(status);
  int first = 0;
  std::vector<std::string> names;
  EXPECT_EQ(pick_table_window(1, first, names), 3);
  names = shown(first);
  EXPECT_EQ(first, 3);
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names.front(), "M03");
  EXPECT_EQ(names.back(), "M12");
  screen().events.push_back(bar_foot());
  read(status);
  names = shown(first);
  EXPECT_EQ(first, 16);
  EXPECT_EQ(names.front(), "M16");
  EXPECT_EQ(names.back(), "M25");
  // A member's name answers the prompt, as one quoted word on a data line.
  screen().events.push_back(member_line(2));
  EXPECT_EQ(read(status), "'M17'");
  EXPECT_EQ(status, 2);
}

TEST_F(PickTables, HiddenWhileNoItemIsAskedForAndAbsentWithoutMembers) {
  int first = 0;
  std::vector<std::string> names;
  int status = 0;
  PCKVAL(kSetKind, 1);
  read(status);
  EXPECT_EQ(pick_table_window(1, first, names), 1);  // no members, no window
  members(3);
  PCKVAL(kSetKind, 0);
  read(status);
  EXPECT_EQ(pick_table_window(1, first, names), 2);  // created, hidden
  PCKVAL(kSetKind, 1);
  read(status);
  EXPECT_EQ(pick_table_window(1, first, names), 3);
  EXPECT_EQ(names.size(), 3u);
  PCKVAL(kSetKind, 0);
  read(status);
  EXPECT_EQ(pick_table_window(1, first, names), 2);
}

// Names picked from the model are data: a set called "!touch x" is no system command, "$" no abort,
// "%" no comment and ";" no separator; each is the text read.
TEST_F(PickTables, PickedNamesAreReadAsData) {
  TempDir dir("gwinput");
  reset_cmdinput();
  ASSERT_TRUE(open_terminal(dir, {}));
  TRMINI(10, 10000000, kStdInputUnit, kStdOutputUnit);
  const std::filesystem::path touched = std::filesystem::current_path() / "x";
  std::filesystem::remove(touched);
  const std::string names[] = {"!touch x", "$ABORT", "%NOTE", "A;B", "O'K"};
  for (const std::string& n : names) PCKADD("SET", n);
  PCKVAL(kSetKind, 1);
  for (const std::string& name : names) {
    // Members in key order: !touch x, $ABORT, %NOTE, A;B, O'K.
    const int line = static_cast<int>(&name - names) + 1;
    screen().events.push_back(member_line(line));
    std::string text(8, ' ');
    int length = 0;
    cmd_state().command_active = true;
    NXTTXT(text, length, "NONE", "SET NAME", 8);
    EXPECT_EQ(std::string(fixtext::trim(text)), name);
    EXPECT_FALSE(TRMNAT()) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(touched));
  close_all_units();
}

class Progress : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    switch_on();
  }
  // The pictures begun since the last clear of the requests (each begins with 'B' 6).
  static int bar_drawings() {
    int n = 0;
    for (const DriverRequest& q : recording().requests)
      if (q.code == kControlRequest && q.letter == 'B' && q.value == 6) ++n;
    return n;
  }
};

TEST_F(Progress, SmallLoopsDrawNothing) {
  int counter = 0, mode = 1;
  recording().requests.clear();
  PRGBAR("Writing GNODE", counter, 100, 100, mode);
  PRGBAR("Writing GNODE", counter, 100, 100, mode);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(bar_drawings(), 0);
}

TEST_F(Progress, OnePercentSteps) {
  int counter = 0, mode = 1;
  recording().requests.clear();
  PRGBAR("Writing GNODE", counter, 1000, 100, mode);
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(mode, 2);
  std::vector<int> drawn;
  int before = bar_drawings();
  for (int k = 0; k < 40; ++k) {
    PRGBAR("Writing GNODE", counter, 1000, 100, mode);
    if (bar_drawings() > before) drawn.push_back(counter);
    before = bar_drawings();
  }
  EXPECT_EQ(drawn, (std::vector<int>{11, 21, 31, 41}));
  mode = 3;
  PRGBAR("Writing GNODE", counter, 1000, 100, mode);
  EXPECT_GT(bar_drawings(), before);
  before = bar_drawings();
  // The tall layout draws the same bar.
  int tall_counter = 0, tall = 11;
  PRGBAR("Writing GELMNT", tall_counter, 1000, 100, tall);
  EXPECT_EQ(tall, 12);
  EXPECT_GT(bar_drawings(), before);
}

}  // namespace
}  // namespace korval::testkit
