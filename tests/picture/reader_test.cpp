// The window command reader: buttons, toggles, list entries, typing, the right
// button, learning, the end of input, and the button panel table's limits;
// each pick resolved by the core's hit search in what the panels drew.

#include <gtest/gtest.h>

#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/transform.h"
#include "tests/picture/window.h"

namespace korval::testkit {
namespace {

using Lines = std::vector<std::string>;

class Reader : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    PANBUT("Current", Lines{"DISPLAY;"});
    PANBUT("Three", Lines{"SET GRAPHICS", "HIDDEN ON", "END"});
    PANTGL("Hidden", Lines{"SET GRAP HIDDEN ON;;;", "DISPLAY;"}, "Not hidd", Lines{"SET GRAP HIDDEN OFF;;;"},
           false);
    switch_on();
    PWDPRM("#", " ", " ");
  }

  // The line of panel 7 that entry (from 1) is drawn on: program entries in table order, the
  // hidden halves of toggles skipped.
  static int second_panel_line(int entry) {
    const auto& panels = button_panels();
    int line = 0;
    for (int k = 1; k <= entry; ++k) {
      const int kind = panels[static_cast<std::size_t>(k - 1)].kind;
      if (kind >= 3 && kind <= 8) ++line;
    }
    return line;
  }

  // LEARN is on line 13 of the first panel: View: and nine buttons, a separator (one line and five
  // device units), Misc: and LEARN.
  static ScreenEvent learn_press() { return click(6, line_centre(6, 13, 5.0F)); }

  // A click on program button name in the second panel.
  static void press(std::string_view name) {
    screen().events.push_back(click(7, line_centre(7, second_panel_line(entry_named(name)))));
  }
};

TEST_F(Reader, ButtonDeliversItsLinesOnePerRead) {
  press("Three");
  int status = 0;
  EXPECT_EQ(read(status), "SET GRAPHICS");
  EXPECT_EQ(status, 1);
  // The next reads are served from the button even when a new command is asked.
  PWDPRM("#", " ", " ");
  EXPECT_EQ(read(status), "HIDDEN ON");
  EXPECT_EQ(read(status), "END");
  EXPECT_EQ(status, 1);
  // Then the window waits again: nothing left, the end of input.
  EXPECT_EQ(read(status), "");
  EXPECT_EQ(status, -1);
}

TEST_F(Reader, ButtonPressedOnItsLine) {
  press("Current");
  int status = 0;
  EXPECT_EQ(read(status), "DISPLAY;");
  EXPECT_EQ(status, 1);
}

TEST_F(Reader, ToggleDeliversTheShownHalfAndSwaps) {
  const int first = entry_named("Hidden");
  ASSERT_GT(first, 0);
  EXPECT_EQ(button_panels()[static_cast<std::size_t>(first - 1)].kind, 5);
  EXPECT_EQ(button_panels()[static_cast<std::size_t>(first)].kind, -6);
  press("Hidden");
  int status = 0;
  EXPECT_EQ(read(status), "SET GRAP HIDDEN ON;;;");
  EXPECT_EQ(read(status), "DISPLAY;");
  EXPECT_EQ(button_panels()[static_cast<std::size_t>(first - 1)].kind, -5);
  EXPECT_EQ(button_panels()[static_cast<std::size_t>(first)].kind, 6);
  // The second half is now drawn on the toggle's line.
  screen().events.push_back(click(7, line_centre(7, second_panel_line(first + 1))));
  EXPECT_EQ(read(status), "SET GRAP HIDDEN OFF;;;");
  EXPECT_EQ(button_panels()[static_cast<std::size_t>(first - 1)].kind, 5);
}

TEST_F(Reader, RightButtonAnywhereAbortsWithTwoDots) {
  for (int w : {3, 5, 7}) {
    screen().events.push_back(click(w, {0.1F, 0.1F}, 3));
    int status = 0;
    EXPECT_EQ(read(status), "..") << w;
    EXPECT_EQ(status, 1);
  }
}

TEST_F(Reader, TypedLineWithBackspace) {
  type("ZOOM\bM\r");
  int status = 0;
  EXPECT_EQ(read(status), "ZOOM");
  EXPECT_EQ(status, 1);
  // Line feeds are dropped, delete erases, and a right button abandons what was typed.
  type("AB\x7f" "C\n\r");
  EXPECT_EQ(read(status), "AC");
  type("XY");
  screen().events.push_back([] {
    ScreenEvent e = click(3, {0.5F, 0.5F}, 3);
    e.fourth = 1;
    return e;
  }());
  type("Q\r");
  EXPECT_EQ(read(status), "Q");
}

TEST_F(Reader, ListEntryGivesItsText) {
  const Lines list = {"EXIT", "DISPLAY", "ASSEMBLY"};
  PWDALT(kTerminal, list, " ", -1, false, true);
  // Sorted: ASSEMBLY, DISPLAY, EXIT on lines 1-3 of the list area.
  screen().events.push_back(click(5, line_centre(5, 2)));
  int status = 0;
  EXPECT_EQ(read(status), "DISPLAY");
  EXPECT_EQ(status, 1);
  // An entry marked by the caller is drawn but cannot be picked.
  PWDALS(kTerminal, " ", -1, true, true);
  PWDADD("OLDWAY", 8);
  PWDADD("NEWWAY", 0);
  screen().events.push_back(click(5, line_centre(5, 1)));
  // The title line (value allowed) is line 1, NEWWAY line 2 (sorted), OLDWAY line 3, not pickable.
  EXPECT_EQ(read(status), "");
  EXPECT_EQ(status, 1);
  screen().events.push_back(click(5, line_centre(5, 3)));
  screen().events.push_back(click(5, line_centre(5, 2)));
  EXPECT_EQ(read(status), "NEWWAY");
}

TEST_F(Reader, EndOfInput) {
  ScreenEvent close;
  close.kind = 13;
  close.window = 1;
  screen().events.push_back(close);
  int status = 0;
  read(status);
  EXPECT_EQ(status, -1);
  // A wait with nothing left to read never hands the input back to the terminal.
  read(status);
  EXPECT_EQ(status, -1);
}

// The window layer reports the end of its input at every wait from then on: a read that is typing a
// line or a learned button's name ends there, and no key after it is taken.
TEST_F(Reader, EndOfInputWhileTypingOrNamingEndsTheRead) {
  ScreenEvent close;
  close.kind = 13;
  close.window = 1;
  type("AB");
  screen().events.push_back(close);
  type("C\r");
  int status = 0;
  read(status);
  EXPECT_EQ(status, -1);
  screen().events.clear();
  screen().events.push_back(learn_press());
  type("TW");
  screen().events.push_back(close);
  type("O\r");
  read(status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(button_panels()[static_cast<std::size_t>(entry_named("LEARN") - 1)].kind, 1);  // not learning
}

TEST_F(Reader, ViewButtonsRedrawAndDeliverNothing) {
  // REFRESH is line 10 of the first panel (View: and nine bar buttons), Z-AXIS line 6.
  screen().events.push_back(click(6, line_centre(6, 10)));
  screen().events.push_back(click(6, line_centre(6, 6)));
  int status = 0;
  read(status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(redraws(), 2);
  std::array<float, 3> eye{};
  VWGEYE(1, eye);
  EXPECT_EQ(eye, (std::array<float, 3>{0.0F, 0.0F, 1.0F}));
}

TEST_F(Reader, LearnedTwoPressesMakeATwoLineButton) {
  screen().events.push_back(learn_press());
  type("TWO\r");
  press("Current");
  int status = 0;
  EXPECT_EQ(read(status), "DISPLAY;");
  EXPECT_EQ(fixtext::trim(window_command_state().so_far), "");
  PWDPRM("#", " ", " ");
  press("Three");
  EXPECT_EQ(read(status), "SET GRAPHICS");
  // The rest of the button's lines belong to the same command.
  PWDPRM("HIDDEN?", "?", "SET GRAPHICS");
  EXPECT_EQ(read(status), "HIDDEN ON");
  PWDPRM("GRAPHICS?", "?", "SET GRAPHICS HIDDEN ON");
  EXPECT_EQ(read(status), "END");
  PWDPRM("#", " ", " ");
  screen().events.push_back(learn_press());
  read(status);
  EXPECT_EQ(status, -1);
  const int two = entry_named("TWO");
  ASSERT_GT(two, 0);
  const ButtonPanelEntry& b = button_panels()[static_cast<std::size_t>(two - 1)];
  EXPECT_EQ(b.kind, 3);
  ASSERT_EQ(b.lines.size(), 2u);
  EXPECT_EQ(fixtext::trim(b.lines[0]), "DISPLAY;");
  EXPECT_EQ(fixtext::trim(b.lines[1]), "SET GRAPHICS HIDDEN ON END");
  // The learned button replays; LEARN is back in its plain look.
  EXPECT_EQ(button_panels()[static_cast<std::size_t>(entry_named("LEARN") - 1)].kind, 1);
  press("TWO");
  EXPECT_EQ(read(status), "DISPLAY;");
  EXPECT_EQ(read(status), "SET GRAPHICS HIDDEN ON END");
}

TEST_F(Reader, LearningAbandonedWithTheRightButton) {
  screen().events.push_back(learn_press());
  type("NAME");
  screen().events.push_back(click(2, {0.1F, 0.1F}, 3));
  press("Current");
  int status = 0;
  EXPECT_EQ(read(status), "DISPLAY;");
  EXPECT_EQ(entry_named("NAME"), 0);
  EXPECT_EQ(button_panels()[static_cast<std::size_t>(entry_named("LEARN") - 1)].kind, 1);
}

TEST_F(Reader, FullLearnBufferStopsRecording) {
  screen().events.push_back(learn_press());
  type("MANY\r");
  int status = 0;
  for (int k = 0; k < 60; ++k) {
    PWDPRM("#", " ", " ");
    press("Current");
    EXPECT_EQ(read(status), "DISPLAY;");
  }
  EXPECT_EQ(window_command_state().message, "Learn buffer full");
  PWDPRM("#", " ", " ");
  screen().events.push_back(learn_press());
  read(status);
  const int many = entry_named("MANY");
  ASSERT_GT(many, 0);
  EXPECT_EQ(button_panels()[static_cast<std::size_t>(many - 1)].lines.size(), 58u);
}

TEST(ButtonTable, KindsAndLimits) {
  reset_pwd();
  reset_picture();
  PANBUT("EARLY", Lines{"DISPLAY;"});
  PANLAB("Before", 3);
  PWDBAR([] {});
  PANBUT("LATE", Lines{"DISPLAY;"});
  const auto& panels = button_panels();
  // Nine bar buttons, LEARN and the three built-in buttons after the early one.
  ASSERT_EQ(panels.size(), 15u);
  EXPECT_EQ(panels[0].kind, 2);
  EXPECT_EQ(fixtext::trim(panels[0].name), "EARLY");
  EXPECT_EQ(panels[10].code, 4086);
  EXPECT_EQ(panels[11].kind, 2);
  EXPECT_EQ(panels[13].lines, Lines{std::string(80, ' ')});
  EXPECT_EQ(panels[14].kind, 3);
  // The table's 60 entries and 200 lines: a button that does not fit is refused, nothing changes.
  const Lines hundred(100, "X");
  PANBUT("BIG1", hundred);
  PANBUT("BIG2", Lines(95, "Y"));
  PANBUT("NOROOM", Lines{"Z"});
  EXPECT_EQ(button_panels().size(), 17u);
  EXPECT_EQ(window_command_state().message, "Button table full");
  for (int k = 0; k < 50; ++k) PANLAB(" ", 1);
  EXPECT_EQ(button_panels().size(), 60u);
  EXPECT_EQ(fixtext::trim(button_panels()[15].name), "BIG1");
  reset_pwd();
}

}  // namespace
}  // namespace korval::testkit

namespace korval::testkit {
namespace {

constexpr int kNodeKind = 10;

// Node items drawn in the picture area as the model drawing draws them: each node a pickable
// picture of its own (recorded, then copied to the screen), in its named groups and entered in the
// pickable-segment index.
class ItemPicks : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    switch_on();
    PCKREG(kNodeKind, "NODE", 8, 1);
    PCKVAL(kNodeKind, 1);
    PWDPRM("NODE", "?", "DISPLAY NODE");
    const std::array<float, 4> area = {0.0F, 574.0F / 562.0F, 0.0F, 1.0F};
    WINDW(area);
    VPORT(area);
    node(1, {1, 1, 5}, 0.5F, 0.5F);
    node(2, {1, 1, 6}, 0.5F, 0.5F);  // on top of the first
    node(3, {1, 2, 7}, 0.8F, 0.2F);
  }

  // Pickable node n: a short cross through (x, y).
  static void node(int n, std::array<int, 3> triplet, float x, float y) {
    PSGBEG(kNodeKind, n, n == 1 ? 1 : 0, 8, triplet);
    PBNAMN(kNodeKind, "NODE", triplet, 1);
    LINE(x - 0.01F, y, 0);
    LINE(x + 0.01F, y, 1);
    LINE(x, y - 0.01F, 0);
    LINE(x, y + 0.01F, 1);
    PENAMN();
    PSGEND();
  }

  static ScreenEvent hover_at(float x, float y) {
    ScreenEvent e;
    e.kind = 5;
    e.window = 3;
    e.x = x;
    e.y = y;
    return e;
  }
};

TEST_F(ItemPicks, HoverShowsAndButtonOneDeliversTheTriplet) {
  screen().events.push_back(hover_at(0.8F, 0.2F));
  screen().events.push_back(click(3, {0.8F, 0.2F}));
  int status = 0;
  EXPECT_EQ(read(status), "1 2 7");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(window_command_state().message, "1 2 7");
}

TEST_F(ItemPicks, ButtonTwoCyclesThroughOverlappingItems) {
  screen().events.push_back(hover_at(0.5F, 0.5F));
  screen().events.push_back(click(3, {0.5F, 0.5F}, 2));
  screen().events.push_back(click(3, {0.5F, 0.5F}));
  int status = 0;
  // The hover found both; the label went to the first, so button 1 gives the second.
  const std::string got = read(status);
  const std::string both = window_command_state().message;
  EXPECT_TRUE(both == "1 1 5 1 1 6" || both == "1 1 6 1 1 5") << both;
  EXPECT_EQ(got, both.substr(6));
  // After the pointer moves, the cycle starts again: button 1 gives the first.
  screen().events.push_back(hover_at(0.2F, 0.9F));
  screen().events.push_back(hover_at(0.5F, 0.5F));
  screen().events.push_back(click(3, {0.5F, 0.5F}));
  EXPECT_EQ(read(status), both.substr(0, 5));
}

TEST_F(ItemPicks, NothingDeliveredWhileNoItemIsAskedFor) {
  PCKVAL(kNodeKind, 0);
  screen().events.push_back(hover_at(0.8F, 0.2F));
  screen().events.push_back(click(3, {0.8F, 0.2F}));
  int status = 0;
  read(status);
  EXPECT_EQ(status, -1);
}

}  // namespace
}  // namespace korval::testkit
