// The window command reader: buttons, toggles, list entries, typing, the right
// button, learning, the end of input, and the button panel table's limits;
// each pick resolved by the core's hit search in what the panels drew.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "graphics/core/devices.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/segstore.h"
#include "graphics/core/transform.h"
#include "picture/state.h"
#include "picture/views.h"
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
  // The right button's press abandons the typed text, and its release that follows is no "..".
  type("XY");
  screen().events.push_back([] {
    ScreenEvent e = click(3, {0.5F, 0.5F}, 3);
    e.fourth = 1;
    return e;
  }());
  screen().events.push_back(click(3, {0.5F, 0.5F}, 3));
  type("Q\r");
  EXPECT_EQ(read(status), "Q");
  // The screen reported presses while the line was typed, and only then.
  std::vector<std::vector<int>> presses;
  for (const DriverRequest& q : recording().requests)
    if (q.code == kControlRequest && q.letter == 'I' && q.status == 2 * 256 + 11 && !q.items.empty() && q.items[0] == 11)
      presses.push_back(q.items);
  ASSERT_FALSE(presses.empty());
  for (std::size_t k = 0; k < presses.size(); ++k) EXPECT_EQ(presses[k], (std::vector<int>{11, k % 2 == 0 ? 1 : 0}));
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

TEST_F(ItemPicks, ItemsPastTheSixtyFiveThousandthArePickedAsTheirKind) {
  vimo::state().item_count = 70000;  // as after 70000 pickable items of the pass
  node(4, {1, 3, 9}, 0.2F, 0.8F);
  screen().events.push_back(hover_at(0.2F, 0.8F));
  screen().events.push_back(click(3, {0.2F, 0.8F}));
  int status = 0;
  EXPECT_EQ(read(status), "1 3 9");
  EXPECT_EQ(status, 1);
}

// A second drawing pass over the same picture (LABEL over DISPLAY) restarts its item count while
// the first pass's items are still indexed: its items are its own, not the first pass's.
TEST_F(ItemPicks, ASecondPassOverThePictureKeepsItsOwnItems) {
  PSGBEG(kNodeKind, 9, 1, 8, std::array<int, 1>{3});
  const std::array<int, 3> triplet = {2, 2, 9};
  PBNAMN(kNodeKind, "NODE", triplet, 1);
  LINE(0.19F, 0.8F, 0);
  LINE(0.21F, 0.8F, 1);
  PENAMN();
  PSGEND();
  screen().events.push_back(hover_at(0.2F, 0.8F));
  screen().events.push_back(click(3, {0.2F, 0.8F}));
  int status = 0;
  EXPECT_EQ(read(status), "2 2 9");
  // The first pass's items keep theirs.
  screen().events.push_back(hover_at(0.8F, 0.2F));
  screen().events.push_back(click(3, {0.8F, 0.2F}));
  EXPECT_EQ(read(status), "1 2 7");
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

namespace korval::testkit {
namespace {

// One segment the driver got, with its line type.
struct TypedSegment {
  Segment s;
  int line_type;
};

// The drawings of the wire box (picture 13) as the screen got them, one list of segments each: kept
// by the driver's hook while the box is the open picture.
std::vector<std::vector<TypedSegment>>& boxes() {
  static std::vector<std::vector<TypedSegment>> b;
  return b;
}

void keep_box_orders(const DriverRequest& q) {
  static int type = 1;
  static float x = 0.0F, y = 0.0F;
  if (picture_state().open_picture != 13) return;
  if (q.code == kControlRequest && q.letter == 'B' && q.value == 6 && q.status != 0) {
    boxes().emplace_back();
    type = 1;
  }
  if (q.code != kExecuteOrder || q.words.empty() || boxes().empty()) return;
  const std::int32_t w = q.words[0];
  if (order_class_of(w) == kAttributeOrder && order_subtype_of(w) == kLineTypeAttribute) {
    type = order_value_of(w);
  } else if (order_class_of(w) == kPointOrder && q.words.size() >= 3) {
    const int subtype = (w >> 4) & 15;
    const float px = std::bit_cast<float>(q.words[1]), py = std::bit_cast<float>(q.words[2]);
    if (subtype == kDrawPoint) boxes().back().push_back({{x, y, px, py}, type});
    x = px;
    y = py;
  }
}

// ROTATE and PAN drags over a model box of 4 x 2 x 1 seen from -y with z up: the picture area's
// views laid out for its size, the extent known and the view fitted.
class Drags : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    switch_on();
    PWDPRM("#", " ", " ");
    EXTADD(0.0F, 0.0F, 0.0F);
    EXTADD(4.0F, 2.0F, 1.0F);
    RESCAL();
    VWEYE(1, {0.0F, -1.0F, 0.0F}, 3);
    boxes().clear();
    recording().script.hook = keep_box_orders;
  }

  // The bar's buttons: "View:" on line 1, PAN on 2, ROTATE on 3.
  static ScreenEvent bar_button(int line) { return click(6, line_centre(6, line)); }

  static ScreenEvent press_at(float x, float y) {
    ScreenEvent e = click(3, {x, y});
    e.fourth = 1;
    return e;
  }

  static void samples(std::initializer_list<PointerSample> list) {
    for (const PointerSample& p : list) screen().samples.push_back(p);
  }

  // The rows of view 1's rotation.
  static std::array<std::array<float, 3>, 3> rows() {
    const Matrix4& r = vimo::view(1).rotation;
    return {{{r[0], r[4], r[8]}, {r[1], r[5], r[9]}, {r[2], r[6], r[10]}}};
  }

  // The box is no longer stored on the screen.
  static bool box_stored() {
    StoredRecord where;
    return find_segment(current_slot(), 13, where);
  }
};

// Rows of the start: u (1, 0, 0), v (0, 0, 1), w (0, -1, 0). A move of 0.1 up turns about the screen's
// x axis by 44 degrees: v' = c v - s w, w' = s v + c w. Then 0.05 right turns about its y axis by 22:
// u'' = c u + s w', w'' = -s u + c w'.
TEST_F(Drags, RotateTurnsBy440TimesTheMotionAndShowsTheBox) {
  screen().events.push_back(bar_button(3));
  screen().events.push_back(press_at(0.5F, 0.5F));
  samples({{0.5F, 0.6F, true}, {0.55F, 0.6F, true}, {0.55F, 0.6F, false}});
  recording().requests.clear();
  int status = 0;
  read(status);
  EXPECT_EQ(status, -1);  // the drag delivers no line; then nothing is left to read
  EXPECT_EQ(redraws(), 1);
  const double d = 3.14159265358979 / 180.0;
  const float c44 = static_cast<float>(std::cos(44 * d)), s44 = static_cast<float>(std::sin(44 * d));
  const float c22 = static_cast<float>(std::cos(22 * d)), s22 = static_cast<float>(std::sin(22 * d));
  const std::array<std::array<float, 3>, 3> want = {{{c22, -s22 * c44, s22 * s44},
                                                     {0.0F, s44, c44},
                                                     {-s22, -c22 * c44, c22 * s44}}};
  const auto got = rows();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[r][c], want[r][c], 2e-4F) << r << c;
  // One box per move, twelve edges each, three of them dashed: those meeting at the corner farthest
  // from the eye. The final depth row (-s22, -c22 c44, c22 s44) looks from low x, low y and high z:
  // the far corner is (4, 2, 0). Its place on the screen, as a fraction of the box's extent on each
  // axis, from the rows u and v: corner k's offset (u.k, v.k).
  ASSERT_EQ(boxes().size(), 2u);
  const std::vector<TypedSegment>& box = boxes().back();
  ASSERT_EQ(box.size(), 12u);
  std::vector<std::array<float, 2>> dashed_ends;
  for (const TypedSegment& t : box)
    if (t.line_type == 2) dashed_ends.insert(dashed_ends.end(), {{t.s.x0, t.s.y0}, {t.s.x1, t.s.y1}});
  ASSERT_EQ(dashed_ends.size(), 6u);
  // The point the three share.
  std::array<float, 2> shared{};
  for (const auto& p : dashed_ends) {
    int n = 0;
    for (const auto& q : dashed_ends) n += std::abs(p[0] - q[0]) < 1e-4F && std::abs(p[1] - q[1]) < 1e-4F ? 1 : 0;
    if (n == 3) shared = p;
  }
  float x0 = 1e9F, x1 = -1e9F, y0 = 1e9F, y1 = -1e9F;
  for (const TypedSegment& t : box)
    for (const auto& p : {std::array<float, 2>{t.s.x0, t.s.y0}, std::array<float, 2>{t.s.x1, t.s.y1}}) {
      x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]), y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
    }
  float u0 = 1e9F, u1 = -1e9F, v0 = 1e9F, v1 = -1e9F, fu = 0, fv = 0;
  for (int c = 0; c < 8; ++c) {
    const std::array<float, 3> k = {(c & 1) ? 4.0F : 0.0F, (c & 2) ? 2.0F : 0.0F, (c & 4) ? 1.0F : 0.0F};
    const float u = want[0][0] * k[0] + want[0][1] * k[1] + want[0][2] * k[2];
    const float v = want[1][0] * k[0] + want[1][1] * k[1] + want[1][2] * k[2];
    u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
    if (c == 3) fu = u, fv = v;  // (4, 2, 0)
  }
  EXPECT_NEAR((shared[0] - x0) / (x1 - x0), (fu - u0) / (u1 - u0), 1e-3F);
  EXPECT_NEAR((shared[1] - y0) / (y1 - y0), (fv - v0) / (v1 - v0), 1e-3F);
  // Released: the box is gone.
  EXPECT_FALSE(box_stored());
}

TEST_F(Drags, PanMovesTheViewByTheMotion) {
  const Matrix4 before = vimo::view(1).matrix;
  screen().events.push_back(bar_button(2));
  screen().events.push_back(press_at(0.5F, 0.5F));
  samples({{0.55F, 0.45F, true}, {0.6F, 0.45F, false}});
  int status = 0;
  read(status);
  const Matrix4& after = vimo::view(1).matrix;
  for (int k = 0; k < 12; ++k) EXPECT_EQ(after[k], before[k]) << k;
  EXPECT_NEAR(after[12], before[12] + 0.1F, 1e-5F);
  EXPECT_NEAR(after[13], before[13] - 0.05F, 1e-5F);
  EXPECT_EQ(boxes().size(), 2u);
  EXPECT_FALSE(box_stored());
  EXPECT_EQ(redraws(), 1);
}

// A drag begins with a press in the picture area; anything else ends it at once, nothing turned.
TEST_F(Drags, AnyOtherEventEndsTheDrag) {
  const auto start = rows();
  screen().events.push_back(bar_button(3));
  screen().events.push_back(click(3, {0.5F, 0.5F}));  // a release, no press
  samples({{0.7F, 0.7F, true}});
  int status = 0;
  read(status);
  EXPECT_EQ(rows(), start);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(redraws(), 1);
}

}  // namespace
}  // namespace korval::testkit

namespace korval::testkit {
namespace {

// Filter picks: with a pick filter set, a rectangle dragged over the picture or a polygon of 3 to 20
// points (given with the modifier held, closed by a press without it) picks every item inside; the
// first comes with the filter's table name, the rest one per read, then the filter's item name.
class FilterPicks : public ItemPicks {
 protected:
  void SetUp() override {
    ItemPicks::SetUp();
    PCKFLT(true, "NODES", "END");
  }

  // A release at (x, y) whose press was at (ax, ay).
  static ScreenEvent drag_to(float ax, float ay, float x, float y) {
    ScreenEvent e = click(3, {x, y});
    e.ax = ax;
    e.ay = ay;
    return e;
  }

  // The polygon of n points on a circle of radius 0.1 about (0.5, 0.5), none in line with the
  // strokes of the crosses: presses with the modifier, the last one without.
  static void polygon(int n) {
    for (int k = 0; k < n; ++k) {
      const double a = 2.0 * 3.14159265358979 * (k + 0.1) / n;
      const float x = 0.5F + 0.1F * static_cast<float>(std::cos(a)), y = 0.5F + 0.1F * static_cast<float>(std::sin(a));
      ScreenEvent e = drag_to(x, y, x, y);
      e.modifier = k + 1 < n ? 1 : 0;
      screen().events.push_back(e);
    }
  }
};

TEST_F(FilterPicks, RectangleGivesTheItemsInsideThenTheItemName) {
  screen().events.push_back(drag_to(0.4F, 0.4F, 0.6F, 0.6F));
  int status = 0;
  EXPECT_EQ(read(status), "NODES 1 1 5");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(read(status), "1 1 6");
  EXPECT_EQ(read(status), "END");
  EXPECT_EQ(status, 1);
  read(status);
  EXPECT_EQ(status, -1);
}

// Corners no more than two device units apart make no rectangle: a plain press, handled as a pick
// of the items hovered at that place (none were).
TEST_F(FilterPicks, TinyRectangleIsAPlainPress) {
  const float unit = 1.0F / 562.1F;  // window 3: 574 x 562 pixels
  screen().events.push_back(drag_to(0.79F, 0.19F, 0.79F + 1.5F * unit, 0.19F + 1.5F * unit));
  int status = 0;
  read(status);
  EXPECT_EQ(status, -1);
}

TEST_F(FilterPicks, PolygonsOfThreeToTwentyPoints) {
  struct Case {
    int points;
    std::vector<std::string> lines;  // the reads until the end of input
  };
  const Case cases[] = {{2, {}},
                        {3, {"NODES 1 1 5", "1 1 6", "END"}},
                        {20, {"NODES 1 1 5", "1 1 6", "END"}},
                        {21, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    polygon(c.points);
    std::vector<std::string> got;
    for (int status = 0; status != -1;) {
      const std::string line = read(status);
      if (status != -1) got.push_back(line);
    }
    EXPECT_EQ(got, c.lines);
  }
  // A triangle about the third node alone.
  for (const auto& p : {std::array<float, 3>{0.7F, 0.1F, 1}, {0.9F, 0.1F, 1}, {0.8F, 0.3F, 0}}) {
    ScreenEvent e = drag_to(p[0], p[1], p[0], p[1]);
    e.modifier = static_cast<int>(p[2]);
    screen().events.push_back(e);
  }
  int status = 0;
  EXPECT_EQ(read(status), "NODES 1 2 7");
}

// An item delivered from the picture is highlighted when it is new among the delivered items; the
// picture clear empties them, so that the same item drawn again is new again.
TEST_F(FilterPicks, PictureClearForgetsTheDeliveredItems) {
  // The highlights the screen drew (the display file's order 333 with the value 1).
  auto highlights = [] {
    int n = 0;
    for (const DriverRequest& q : recording().requests)
      if (q.code == kExecuteOrder && q.words.size() >= 2 && q.words[0] == 333 && q.words[1] == 1) ++n;
    return n;
  };
  auto pick_third = [&] {
    recording().requests.clear();
    screen().events.push_back(drag_to(0.7F, 0.1F, 0.9F, 0.3F));
    int status = 0;
    EXPECT_EQ(read(status), "NODES 1 2 7");
    EXPECT_EQ(read(status), "END");
    return highlights();
  };
  EXPECT_EQ(pick_third(), 1);
  EXPECT_EQ(pick_third(), 0);  // delivered before: not new
  PICCLR();
  const std::array<float, 4> area = {0.0F, 574.0F / 562.0F, 0.0F, 1.0F};
  WINDW(area);
  VPORT(area);
  node(1, {1, 1, 5}, 0.5F, 0.5F);
  node(2, {1, 1, 6}, 0.5F, 0.5F);
  node(3, {1, 2, 7}, 0.8F, 0.2F);
  EXPECT_EQ(pick_third(), 1);
}

// The echoes of each wait for an action, as the screen got them: the cursors of windows 1-7 (the
// picture area's own while a filter is set), motion reported, and the rubber band: none, the
// rectangle with a filter, the line from the last point while a polygon is given; after the wait
// motion and band are off again.
TEST_F(FilterPicks, EchoesOfTheWait) {
  constexpr int kWindowFunction = 9 * 256 + 1, kLocator = 2 * 256 + 11;
  // The echo settings before each wait and the ones after it.
  auto echoes = [] {
    std::vector<std::vector<std::vector<int>>> waits(1);
    for (const DriverRequest& q : recording().requests) {
      if (q.code != kControlRequest) continue;
      if (q.letter == 'F') waits.emplace_back();
      if (q.letter == 'I' && (q.status == kWindowFunction || q.status == kLocator) && q.items != std::vector<int>{-2}) {
        std::vector<int> e = q.items;
        e.insert(e.begin(), q.status == kWindowFunction ? 901 : 211);
        waits.back().push_back(e);
      }
    }
    return waits;
  };
  using E = std::vector<std::vector<int>>;
  const E after = {{211, 31, 0}, {211, 5}};
  auto before = [](int picture_cursor, int band) {
    return E{{901, 1, 1}, {901, 2, 8}, {901, 3, picture_cursor}, {901, 4, 3}, {901, 5, 3}, {901, 6, 3}, {901, 7, 3},
             {211, 31, 1}, {211, band}};
  };
  PCKFLT(false, " ", " ");
  recording().requests.clear();
  int status = 0;
  read(status);
  auto w = echoes();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], before(1, 5));
  EXPECT_EQ(w[1], after);
  // A filter set: a modifier press begins a polygon, whose next wait draws a line from it.
  PCKFLT(true, "NODES", "END");
  ScreenEvent first = drag_to(0.7F, 0.1F, 0.7F, 0.1F);
  first.modifier = 1;
  screen().events.push_back(first);
  recording().requests.clear();
  read(status);
  w = echoes();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0], before(2, 8));
  E second = after;
  const E next = before(2, 17);
  second.insert(second.end(), next.begin(), next.end());
  EXPECT_EQ(w[1], second);
}

}  // namespace
}  // namespace korval::testkit

namespace korval::testkit {
namespace {

// The second pick table has window 9: it is created once it has members, shown while a kind it is
// linked to is asked for (the first table's window 8 staying hidden), and its member is the line.
TEST_F(WindowTest, SecondPickTableHasWindowNine) {
  constexpr int kSet = 171, kGroup = 172;
  switch_on();
  PCKREG(kSet, "SET", 5, 2);
  PCKREG(kGroup, "GROUP", 6, 2);
  PCKDEF("SET", 8, kSet);  // key length, then the linked kind
  PCKDEF("GROUPS", 8, kGroup);
  PCKADD("SET", "S1");
  PWDPRM("GROUP NAME", "?", "DISPLAY GROUP");
  int first = 0, status = 0;
  std::vector<std::string> names;
  // No members: no window 9.
  PCKVAL(kGroup, 1);
  read(status);
  EXPECT_EQ(pick_table_window(2, first, names), 1);
  EXPECT_EQ(pick_table_window(1, first, names), 2);  // window 8 made, hidden: its kind is not asked for
  for (const char* g : {"G3", "G1", "G2"}) PCKADD("GROUPS", g);
  read(status);
  EXPECT_EQ(pick_table_window(1, first, names), 2);
  EXPECT_EQ(pick_table_window(2, first, names), 3);
  std::vector<std::string> shown;
  for (const std::string& n : names) shown.emplace_back(fixtext::trim(n));
  EXPECT_EQ(shown, (std::vector<std::string>{"G1", "G2", "G3"}));
  // Window 9 is a child of the whole window, with its input on.
  bool created = false;
  for (const DriverRequest& q : recording().requests)
    created |= q.code == kExecuteOrder && !q.words.empty() && order_class_of(q.words[0]) == kDeviceWindowOrder &&
               order_subtype_of(q.words[0]) == 0 && order_value_of(q.words[0]) == 9;
  EXPECT_TRUE(created);
  // Line 2 of window 9 (100 x 100 pixels, ten lines and a margin: pitch 1/11).
  screen().events.push_back(click(9, {0.3F, 1.0F - 2.0F / 11.0F + 0.3F / 11.0F}));
  EXPECT_EQ(read(status), "'G2'");
  EXPECT_EQ(status, 2);
  // Asked for something else: hidden again.
  PCKVAL(kGroup, 0);
  read(status);
  EXPECT_EQ(pick_table_window(2, first, names), 2);
}

}  // namespace
}  // namespace korval::testkit
