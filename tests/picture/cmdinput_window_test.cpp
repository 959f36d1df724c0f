// Command input reading from the graphics window: what its readers hand the
// window before each read (prompt, words so far, list, default entry, value
// prompt), and the lines they take from it.

#include <gtest/gtest.h>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "tests/cmdinput/feed.h"
#include "tests/picture/window.h"

namespace korval::testkit {
namespace {

class WindowInput : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    reset_cmdinput();
    ASSERT_TRUE(open_terminal(dir_, {}));
    TRMINI(10, 10000000, kStdInputUnit, kStdOutputUnit);
    switch_on();
    cmd_state().command_active = true;
  }
  void TearDown() override {
    close_all_units();
    WindowTest::TearDown();
  }
  TempDir dir_{"gwinput"};
};

TEST_F(WindowInput, CommandLevelListsTheSortedCommands) {
  const std::vector<std::string> commands = {"EXIT", "DISPLAY", "ASSEMBLY"};
  type("DIS\r");
  int index = 0;
  NXTCOM(index, "KORVAL", commands);
  EXPECT_EQ(index, 2);
  const WindowCommandView v = window_command_state();
  EXPECT_EQ(v.prompt.substr(0, 2), "# ");
  EXPECT_TRUE(v.list_active);
  EXPECT_TRUE(v.sort);
  EXPECT_FALSE(v.value_allowed);
  EXPECT_EQ(v.default_mark, -1);
  ASSERT_GE(v.entries.size(), 3u);
  EXPECT_EQ(fixtext::trim(v.entries[0]), "EXIT");
}

TEST_F(WindowInput, AlternativeWithDefaultAndWordsSoFar) {
  const std::vector<std::string> list = {"IN", "OUT", "FRAME"};
  LOGTXT("ZOOM");
  screen().events.push_back(click(5, line_centre(5, 2)));  // sorted: FRAME, IN, OUT
  int alternative = 0;
  NXTALT(alternative, 3, "ZOOM", list);
  EXPECT_EQ(alternative, 1);
  const WindowCommandView v = window_command_state();
  EXPECT_EQ(fixtext::trim(v.prompt), "ZOOM?");
  EXPECT_EQ(fixtext::strip(v.so_far), "ZOOM");
  EXPECT_EQ(v.default_mark, 3);
  EXPECT_FALSE(v.value_allowed);
}

TEST_F(WindowInput, IntegerPromptShowsItsDefault) {
  type("12\r");
  int value = 0;
  NXTINT(value, 7, "SUPER ELEMENT TYPE");
  EXPECT_EQ(value, 12);
  EXPECT_FALSE(TRMNAT());
  const WindowCommandView v = window_command_state();
  EXPECT_TRUE(v.value_prompt);
  EXPECT_EQ(fixtext::trim(v.value_text), "7");
  EXPECT_EQ(fixtext::trim(v.value_kind), "Integer");
  EXPECT_EQ(v.default_mark, 0);
  // The default's line in the list area answers with the default.
  screen().events.push_back(click(5, line_centre(5, 2)));
  NXTINT(value, 7, "SUPER ELEMENT TYPE");
  EXPECT_EQ(value, 7);
}

TEST_F(WindowInput, EndOfTheWindowsInputEndsTheRead) {
  int value = 0;
  NXTINT(value, 7, "SUPER ELEMENT TYPE");
  EXPECT_TRUE(TRMNAT());
}

}  // namespace
}  // namespace korval::testkit
