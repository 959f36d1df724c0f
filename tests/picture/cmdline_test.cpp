// The graphics window's command line: what command input hands it, the
// layout built by the first switch-on, and the drawing of the areas, over the
// real core with a screen window redrawn from the display file.

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/core/lines.h"
#include "shell/args.h"
#include "tests/picture/window.h"

namespace korval::testkit {
namespace {

std::vector<std::string> texts(std::initializer_list<const char*> list) {
  std::vector<std::string> out;
  for (const char* t : list) out.emplace_back(t);
  return out;
}

std::vector<std::string> trimmed(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  for (const std::string& t : list) out.emplace_back(fixtext::trim(t));
  return out;
}

TEST(WindowPlacement, WindowSizeFormula) {
  struct Case {
    int size;
    std::array<int, 4> placement;  // x0, x1, y0, y1
  };
  // x0 = round(5b/100), x1 = x0 + round(125b/90), y0 = (100 - b) / 2, half away from zero.
  const Case cases[] = {{100, {5, 144, 0, 100}}, {40, {2, 58, 30, 70}}, {30, {2, 58, 30, 70}},
                        {150, {5, 144, 0, 100}}, {70, {4, 101, 15, 85}}, {90, {5, 130, 5, 95}}};
  for (const Case& c : cases) EXPECT_EQ(window_placement(c.size), c.placement) << c.size;
}

TEST_F(WindowTest, PromptTakesItsSuffix) {
  PWDPRM(" ", "?", "DISPLAY");
  EXPECT_EQ(window_command_state().prompt, fixtext::pad("?", 50));
  PWDPRM("#", " ", " ");
  EXPECT_EQ(fixtext::trim(window_command_state().prompt), "#");
  EXPECT_EQ(window_command_state().prompt.substr(0, 2), "# ");
  PWDPRM("SUPER ELEMENT TYPE   ", "?", "DISPLAY SPEC");
  EXPECT_EQ(fixtext::trim(window_command_state().prompt), "SUPER ELEMENT TYPE?");
  EXPECT_EQ(fixtext::trim(window_command_state().so_far), "DISPLAY SPEC");
}

TEST_F(WindowTest, ListsOnlyWhileInputIsOnForTheWindowUnit) {
  const auto list = texts({"ALL", "NONE"});
  PWDALT(kTerminal, list, " ", 1, false, true);
  EXPECT_FALSE(window_command_state().list_active);
  switch_on();
  ASSERT_TRUE(PWDINQ());
  PWDALT(kTerminal + 1, list, " ", 1, false, true);
  EXPECT_FALSE(window_command_state().list_active);
  PWDASK(kTerminal + 1, "3", 0, "Integer");
  EXPECT_FALSE(window_command_state().value_prompt);
  PWDALT(kTerminal, list, "12", 0, true, false);
  const WindowCommandView v = window_command_state();
  EXPECT_TRUE(v.list_active);
  EXPECT_TRUE(v.value_allowed);
  EXPECT_FALSE(v.sort);
  EXPECT_EQ(v.default_mark, 0);
  EXPECT_EQ(fixtext::trim(v.title), "12");
  EXPECT_EQ(trimmed(v.entries), list);
  PWDASK(kTerminal, "2.5", 0, "Real");
  EXPECT_TRUE(window_command_state().value_prompt);
  EXPECT_FALSE(window_command_state().list_active);
}

TEST_F(WindowTest, AddedListsAndTheirLimits) {
  switch_on();
  PWDALS(kTerminal, " ", 3, true, true);
  EXPECT_EQ(window_command_state().default_mark, 0);
  PWDADD("FIRST", 0);
  PWDADD("SECOND", 8);
  PWDDFL(2);
  EXPECT_EQ(window_command_state().default_mark, 2);
  EXPECT_EQ(window_command_state().marks, (std::vector<int>{0, 8}));
  PWDALS(kTerminal, " ", -1, true, true);
  EXPECT_EQ(window_command_state().default_mark, -1);
  for (int k = 0; k < 120; ++k) PWDADD("E" + std::to_string(k), 0);
  EXPECT_EQ(window_command_state().entries.size(), 100u);
  std::vector<std::string> many;
  for (int k = 0; k < 130; ++k) many.push_back("A" + std::to_string(k));
  PWDALT(kTerminal, many, " ", -1, false, false);
  EXPECT_EQ(window_command_state().entries.size(), 100u);
  for (int k = 0; k < 12; ++k) PWDOLD("OLD" + std::to_string(k));
  EXPECT_EQ(window_command_state().old.size(), 10u);
  EXPECT_TRUE(window_command_state().old_flag);
  PWDCLR();
  EXPECT_TRUE(window_command_state().old.empty());
  EXPECT_FALSE(window_command_state().old_flag);
  EXPECT_EQ(window_command_state().entries.size(), 100u);
}

TEST_F(WindowTest, SortedListPutsEndHashDeleteExitLast) {
  switch_on();
  const auto list = texts({"EXIT", "DELETE", "#", "END", "ZOOM", "ALL"});
  PWDALT(kTerminal, list, " ", -1, false, true);
  std::vector<std::string> shown;
  for (int k : list_display_order()) shown.push_back(list[static_cast<std::size_t>(k - 1)]);
  EXPECT_EQ(shown, texts({"ALL", "ZOOM", "END", "#", "DELETE", "EXIT"}));
  PWDALT(kTerminal, list, " ", -1, false, false);
  EXPECT_EQ(list_display_order(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(WindowTest, LayoutRowsAndTheirChecks) {
  switch_on();
  const WindowCommandView v = window_command_state();
  ASSERT_EQ(v.layout.size(), 7u);
  struct Row {
    int parent, previous, placement, colour, unit, width_rule, height_rule, width, height;
  };
  const Row rows[] = {{0, 0, 0, 21, 3, 5, 5, 90, 90}, {1, 0, 1, 23, 2, 1, 3, 100, 10}, {1, 2, 4, 21, 2, 2, 1, 0, 100},
                      {1, 3, 2, 23, 2, 3, 1, 30, 100}, {1, 4, 2, 23, 2, 1, 1, 100, 100},
                      {4, 0, 1, 23, 3, 1, 1, 50, 100}, {4, 6, 2, 23, 3, 1, 1, 100, 100}};
  for (std::size_t k = 0; k < 7; ++k) {
    const LayoutRow& l = v.layout[k];
    const Row& r = rows[k];
    EXPECT_TRUE(l.defined) << k + 1;
    EXPECT_EQ((std::array<int, 9>{l.parent, l.previous, l.placement, l.colour, l.unit, l.width_rule, l.height_rule,
                                  l.width, l.height}),
              (std::array<int, 9>{r.parent, r.previous, r.placement, r.colour, r.unit, r.width_rule, r.height_rule,
                                  r.width, r.height}))
        << "window " << k + 1;
  }
  EXPECT_EQ(v.placement, (std::array<int, 4>{10, 125, 20, 100}));
  EXPECT_EXIT(PWDDEF(8 - 1, 1, 6, 1, 2, 23, 3, 1, 1, 100, 100, 0, 0), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: PWDDEF");
}

TEST_F(WindowTest, WindowSizeOptionPlacesTheWindow) {
  ASSERT_EQ(ParseArguments("KORVAL", "/WINDOW-SIZE=100"), 0);
  switch_on();
  EXPECT_EQ(window_command_state().placement, (std::array<int, 4>{5, 144, 0, 100}));
  ResetArguments();
}

// The resolver's geometry in the 800 x 600 window: a 10 mm command line across the top, the
// picture area filling the rest left of a 30 mm panel column and a 30 mm list area, the column
// split in two halves.
TEST_F(WindowTest, ResolverPlacesTheAreas) {
  switch_on();
  const std::vector<PlacedWindow> p = window_command_state().placed;
  const auto mm = [](int value) { return static_cast<int>(std::lround(value * 600.0 / (0.265 * 600.0))); };
  auto at = [&](int w) { return std::array<int, 4>{p[w - 1].x, p[w - 1].y, p[w - 1].width, p[w - 1].height}; };
  const int column = mm(30), top = mm(10);
  EXPECT_EQ(at(2), (std::array<int, 4>{0, 0, 800, top}));
  EXPECT_EQ(at(3), (std::array<int, 4>{0, top, 800 - 2 * column, 600 - top}));
  EXPECT_EQ(at(4), (std::array<int, 4>{800 - 2 * column, top, column, 600 - top}));
  EXPECT_EQ(at(5), (std::array<int, 4>{800 - column, top, column, 600 - top}));
  const int half = (column + 1) / 2;  // 50 % of an odd width, rounded up
  EXPECT_EQ(at(6), (std::array<int, 4>{0, 0, half, 600 - top}));
  EXPECT_EQ(at(7), (std::array<int, 4>{half, 0, column - half, 600 - top}));
  // The device windows were given these sizes.
  EXPECT_EQ(screen().size[5], (std::array<int, 2>{column, 600 - top}));
}

TEST_F(WindowTest, SwitchingOffKeepsThePickableKindsAside) {
  switch_on();
  PCKREG(10, "NODE", 8, 1);
  PCKREG(171, "SET", 5, 2);
  ASSERT_EQ(window_command_state().kind_count, 2);
  PWDMOD(2);
  EXPECT_FALSE(PWDINQ());
  EXPECT_EQ(window_command_state().kind_count, 0);
  const int waits = screen().waits;
  int status = 5;
  std::string line;
  PWDINP(kTerminal, line, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(screen().waits, waits);
  PWDMOD(1);
  EXPECT_TRUE(PWDINQ());
  EXPECT_EQ(window_command_state().kind_count, 2);
  EXPECT_EQ(window_command_state().layout[1].defined, true);
}

TEST_F(WindowTest, FirstSwitchOnOpensTheScreenWithTheLayout) {
  switch_on();
  // Windows 2-7 created as children and placed, the reader's input list the pointer and keys.
  int created = 0;
  for (const DriverRequest& q : recording().requests)
    if (q.code == kExecuteOrder && order_class_of(q.words[0]) == kDeviceWindowOrder &&
        order_subtype_of(q.words[0]) == 0)
      ++created;
  EXPECT_EQ(created, 6);
  EXPECT_EQ(window_command_state().layout_ready, 1);
  recording().requests.clear();
  // A second switch-on only redraws.
  PWDMOD(1);
  for (const DriverRequest& q : recording().requests)
    EXPECT_FALSE(q.code == kExecuteOrder && order_class_of(q.words[0]) == kDeviceWindowOrder &&
                 order_subtype_of(q.words[0]) == 0);
}

TEST_F(WindowTest, NoScreenWindowNoWindowInput) {
  reset_picture();
  reset_pwd();
  start(1);
  PWDMOD(1);
  EXPECT_FALSE(PWDINQ());
  int status = 7;
  std::string line;
  PWDINP(kTerminal, line, status);
  EXPECT_EQ(status, 0);
}

// The list area's hit texts: the entries in display order, the default in the double frame, the
// empty space below giving the default; a value prompt gives its default value.
TEST_F(WindowTest, ListAreaHitTexts) {
  switch_on();
  const auto list = texts({"EXIT", "ZOOM", "ALL"});
  PWDALT(kTerminal, list, " ", 2, false, true);
  PWDLST();
  EXPECT_EQ(trimmed(window_command_state().hits), texts({"ALL", "ZOOM", "EXIT", "ZOOM"}));
  PWDASK(kTerminal, " ", 0, "Text");
  PWDLST();
  EXPECT_EQ(trimmed(window_command_state().hits), texts({"' '"}));
  PWDASK(kTerminal, "?", -1, "Integer");
  PWDLST();
  EXPECT_TRUE(window_command_state().hits.empty());
  PWDALT(kTerminal, list, "7", 0, true, false);
  PWDLST();
  EXPECT_EQ(trimmed(window_command_state().hits), texts({"7", "EXIT", "ZOOM", "ALL", "7"}));
}

}  // namespace
}  // namespace korval::testkit

namespace korval::testkit {
namespace {

// A pickable picture is recorded on the buffer device and copied to the screen; a second drawing
// after the picture is cleared records the same segment again without a graphics error.
TEST_F(WindowTest, PickablePictureDrawnTwice) {
  switch_on();
  PCKREG(10, "NODE", 8, 1);
  for (int round = 0; round < 2; ++round) {
    PICCLR();
    PSGBEG(0, 1, 1, 8, {});
    LINE(0.1F, 0.1F, 0);
    LINE(0.2F, 0.2F, 1);
    PSGEND();
    EXPECT_EQ(seen_codes(), std::vector<int>{}) << round;
  }
}

// The end of a drawing pass restarts the numbering while the pass's pictures stay (labels drawn
// over a displayed model): the next pickable picture takes a number no stored picture holds.
TEST_F(WindowTest, PickablePictureAfterAPassTakesAFreeNumber) {
  switch_on();
  PCKREG(10, "NODE", 8, 1);
  PICCLR();
  const auto pickable = [](float at) {
    PSGBEG(0, 1, 1, 8, {});
    LINE(at, 0.1F, 0);
    LINE(at, 0.2F, 1);
    PSGEND();
  };
  pickable(0.1F);
  HIDEND(IGDEV(), false);
  pickable(0.3F);
  EXPECT_EQ(seen_codes(), std::vector<int>{});
  HIDEND(IGDEV(), false);
  EXPECT_EQ(segment_of_kind(0), 102);
}

}  // namespace
}  // namespace korval::testkit

namespace korval::testkit {
namespace {

// Counts the orders the screen got after its first wait whose word is word.
int orders_after_first_wait(std::int32_t word) {
  int n = 0;
  bool waited = false;
  for (const DriverRequest& q : recording().requests) {
    if (q.code == kControlRequest && q.letter == 'F') waited = true;
    if (waited && q.code == kExecuteOrder && !q.words.empty() && q.words[0] == word) ++n;
  }
  return n;
}

// A resize of the graphics window (event class 11) clears the screen, places the areas for the new
// size and draws the panels again. Each case gives the command-line area (window 2) other sizes, in
// pixels (unit 1), millimetres (unit 2: 0.265 mm a pixel) or per cent of the whole window (unit 3),
// fixed (rule 3) or as per cent of the room left (rule 1); the picture area below it fills the line
// left of the two 30 mm columns (113 pixels each) and the room below.
TEST_F(WindowTest, ResizePlacesTheAreasAgain) {
  switch_on();
  PWDPRM("#", " ", " ");
  struct Case {
    const char* what;
    int unit, width_rule, height_rule, width, height;
    std::array<int, 2> at_800x600, at_1000x500;  // window 2's width and height
  };
  const Case cases[] = {
      {"pixels", 1, 3, 3, 300, 50, {300, 50}, {300, 50}},
      {"millimetres", 2, 3, 3, 100, 10, {377, 38}, {377, 38}},  // 100 / 0.265 = 377.4, 10 / 0.265 = 37.7
      {"per cent of the window", 3, 3, 3, 50, 10, {400, 60}, {500, 50}},
      {"per cent of the room", 2, 1, 1, 50, 25, {400, 150}, {500, 125}},
  };
  const int column = 113;  // 30 / 0.265 = 113.2
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PWDDEF(2, 1, 0, 1, 1, 23, c.unit, c.width_rule, c.height_rule, c.width, c.height, 0, 0);
    for (const auto& [size, want] : {std::pair{std::array<int, 2>{800, 600}, c.at_800x600},
                                     std::pair{std::array<int, 2>{1000, 500}, c.at_1000x500}}) {
      screen().size[1] = size;
      ScreenEvent resized;
      resized.kind = 11;
      resized.window = 1;
      screen().events.push_back(resized);
      recording().requests.clear();
      int status = 0;
      read(status);
      EXPECT_EQ(status, -1);
      const std::vector<PlacedWindow> p = window_command_state().placed;
      auto at = [&](int w) { return std::array<int, 4>{p[w - 1].x, p[w - 1].y, p[w - 1].width, p[w - 1].height}; };
      const int h = want[1];
      EXPECT_EQ(at(2), (std::array<int, 4>{0, 0, want[0], h})) << size[0];
      EXPECT_EQ(at(3), (std::array<int, 4>{0, h, size[0] - 2 * column, size[1] - h})) << size[0];
      EXPECT_EQ(at(4), (std::array<int, 4>{size[0] - 2 * column, h, column, size[1] - h})) << size[0];
      EXPECT_EQ(at(5), (std::array<int, 4>{size[0] - column, h, column, size[1] - h})) << size[0];
      EXPECT_EQ(screen().size[2], want) << size[0];
      EXPECT_EQ(screen().size[3], (std::array<int, 2>{size[0] - 2 * column, size[1] - h})) << size[0];
      // The device cleared (the clear order with value 0), both panels cleared and drawn again.
      EXPECT_EQ(orders_after_first_wait(order_csv(kAttributeOrder, kClearAttribute, 0)), 1) << size[0];
      for (int w : {6, 7}) EXPECT_EQ(orders_after_first_wait(order_csv(kDeviceWindowOrder, 2, w)), 1) << w;
    }
  }
}

// An expose (event class 12) redraws that window from its stored pictures, which begins with clearing
// it; the picture area is left to the program's redraw.
TEST_F(WindowTest, ExposeRedrawsTheWindowButNotThePictureArea) {
  switch_on();
  PWDPRM("#", " ", " ");
  for (int w : {6, 3}) {
    ScreenEvent exposed;
    exposed.kind = 12;
    exposed.window = w;
    screen().events.push_back(exposed);
    recording().requests.clear();
    int status = 0;
    read(status);
    EXPECT_EQ(orders_after_first_wait(order_csv(kDeviceWindowOrder, 2, w)), w == 3 ? 0 : 1) << w;
  }
}

}  // namespace
}  // namespace korval::testkit
