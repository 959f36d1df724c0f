// Colours, the colour dialogues, the superelement colour list, lines, faces and texts in model
// coordinates, over the real core and its recording driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "graphics/core/colours.h"
#include "graphics/core/pictures.h"
#include "picture/picture.h"
#include "support/fixtext.h"
#include "tests/picture/fixture.h"

namespace korval {
namespace {

using testkit::PictureTest;
using testkit::recording;
using testkit::Segment;
using Segments = std::vector<Segment>;

class Primitives : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    start();
  }
};

// The colour index SETCOL selects for colour number n.
int selected(int n) {
  SETCOL(n);
  return colour_state().current;
}

TEST_F(Primitives, EachColourTypeMapsTheColourNumbers) {
  // Colour numbers: VIOLET dark, BLUE dark, GREEN medium, RED medium, WHITE, middlegray, BLACK.
  const std::array<int, 7> numbers = {1, 4, 8, 17, 19, 20, 21};
  struct Case {
    int type;
    std::array<int, 7> indexes;  // -1: unassigned
  };
  const Case cases[] = {
      {1, {-1, -1, -1, -1, 1, -1, 0}},
      {2, {18, 21, 25, 34, 1, 36, 0}},
      {3, {18, 21, 25, 34, 1, 36, 0}},
      {8, {18, 21, 25, 34, 1, 36, 0}},
      {4, {1, 1, 1, 1, 1, 1, 0}},
      {5, {0, 0, 0, 0, 0, 0, 1}},
      {7, {4, 4, 3, 2, 1, 15, 0}},
  };
  answer(0, 0, 64);
  open_device(90);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ICLTAB(false, c.type);
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      if (numbers[k] == 21) continue;
      EXPECT_EQ(colour_index(numbers[k]), c.indexes[k]) << numbers[k];
    }
  }
  // Type 6 exchanges WHITE's and BLACK's indexes of the map before.
  ICLTAB(false, 2);
  ICLTAB(false, 6);
  EXPECT_EQ(colour_index(19), 0);
  EXPECT_EQ(colour_index(8), 25);
  EXPECT_EXIT(ICLTAB(false, 9), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: ICLTAB");
}

TEST_F(Primitives, OnABlackAndWhiteDeviceEveryColourDrawsWithOne) {
  answer(0, 0, 2);
  SETPCO(0);
  open_device(90);  // PostScript without colour: type 4
  BGNPIC(1);
  for (int n = 1; n <= 24; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(selected(n), n == 21 ? 0 : 1);
  }
}

TEST_F(Primitives, SetcolAssignsIndexesOnDemandUntilTheDeviceIsFull) {
  // Capacity 3: WHITE holds 1; the first two new colours get 2 and 3; then a colour shares the first
  // assigned shade of its hue, or takes the last index.
  answer(0, 0, 3);
  open_device(90);
  ICLTAB(false, 1);
  BGNPIC(1);
  EXPECT_EQ(selected(5), 2);   // BLUE medium
  EXPECT_EQ(selected(8), 3);   // GREEN medium
  EXPECT_EQ(selected(14), 3);  // ORANGE medium: no ORANGE assigned, the last index
  EXPECT_EQ(selected(6), 2);   // BLUE light: BLUE medium's
  EXPECT_EQ(selected(7), 3);   // GREEN dark: GREEN medium's
  EXPECT_EQ(selected(5), 2);   // assigned already
  EXPECT_EQ(selected(19), 1);
  EXPECT_EQ(selected(21), 0);
  EXPECT_EQ(colour_index(14), -1);  // a shared index is not assigned
}

// The answers the dialogue tests give, and what the dialogues offered.
struct Dialogue {
  int name = 0;   // position in the offered names, 0 aborts
  int shade = 0;  // 1 dark, 2 medium, 3 light
  int element = 0;
  std::vector<std::string> names;
  std::vector<int> numbers;
  int name_default = 0, shade_default = 0;
  bool ended = false;
};
Dialogue dialogue;

void choose(int& alternative, int default_alternative, std::string_view title, std::span<const std::string> list) {
  if (title.starts_with("Change colour for")) {
    alternative = dialogue.element;
  } else {
    EXPECT_EQ(title, "Give colour type");
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()),
              (std::vector<std::string>{"dark", "medium", "light"}));
    dialogue.shade_default = default_alternative;
    alternative = dialogue.shade;
  }
  dialogue.ended = alternative == 0;
}

void choose_marked(int& alternative, int default_alternative, int, std::string_view title,
                   std::span<const std::string> list, std::span<const int> numbers, std::span<const int>) {
  EXPECT_EQ(title, "Give colour name");
  dialogue.names.clear();
  for (const std::string& n : list) dialogue.names.emplace_back(fixtext::trim(n));
  dialogue.numbers.assign(numbers.begin(), numbers.end());
  dialogue.name_default = default_alternative;
  alternative = dialogue.name;
  dialogue.ended = alternative == 0;
}

bool ended() {
  return dialogue.ended;
}

TEST_F(Primitives, ColoursAreChosenByNameAndShade) {
  PictureInput input;
  input.choose = choose;
  input.choose_marked = choose_marked;
  input.ended = ended;
  set_picture_input(input);
  struct Case {
    int current;
    int name, shade;
    int chosen;
    int name_default, shade_default;
  };
  const Case cases[] = {
      {17, 3, 3, 9, 6, 2},   // from RED medium: GREEN light
      {22, 1, 1, 1, 9, 1},   // from GRAY dark: VIOLET dark
      {8, 7, 0, 19, 3, 0},   // WHITE has no shades
      {8, 8, 0, 21, 3, 0},   // BLACK neither
      {8, 0, 0, 8, 3, 0},    // an abort keeps the colour
      {8, 2, 0, 8, 3, 2},    // an abort at the shade too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    dialogue = Dialogue{};
    dialogue.name = c.name;
    dialogue.shade = c.shade;
    int chosen = -1;
    CHSCOL(chosen, c.current);
    EXPECT_EQ(chosen, c.chosen);
    // The names in table order, middlegray never among them, each with its first colour number.
    EXPECT_EQ(dialogue.names, (std::vector<std::string>{"VIOLET", "BLUE", "GREEN", "YELLOW", "ORANGE", "RED",
                                                         "WHITE", "BLACK", "GRAY"}));
    EXPECT_EQ(dialogue.numbers, (std::vector<int>{1, 4, 7, 10, 13, 16, 19, 21, 22}));
    EXPECT_EQ(dialogue.name_default, c.name_default);
    EXPECT_EQ(dialogue.shade_default, c.shade_default);
  }
  // CHGCOL: the second element's setting (9) gets BLUE light.
  dialogue = Dialogue{};
  dialogue.element = 2;
  dialogue.name = 2;
  dialogue.shade = 3;
  const std::vector<std::string> names = {"node-symbol", "node-number"};
  const std::vector<int> settings = {8, 9};
  EXPECT_EQ(CHGCOL(names, settings, 2), 9);
  EXPECT_EQ(GPIINT(9), 6);
  EXPECT_EQ(GPIINT(8), 11);
  EXPECT_EQ(dialogue.name_default, 3);  // setting 9 was GREEN medium
}

TEST_F(Primitives, TheSuperelementListHandsOutItsColourSequence) {
  // Mode 1: identifiers added on first use take 5, 8, 11, 14, 2, 4, 7, 10, 13, 1, 6, 9, 12, 15, 3,
  // then 0; the 32nd is WHITE; a 33rd is not listed and leaves the colour as it was.
  SELIST(1, 0);
  const std::array<int, 15> sequence = {5, 8, 11, 14, 2, 4, 7, 10, 13, 1, 6, 9, 12, 15, 3};
  for (int id = 1; id <= 32; ++id) {
    int kept = -1, colour = -1;
    SELCOL(100 + id, 0, kept, colour);
    const int want = id <= 15 ? sequence[static_cast<std::size_t>(id - 1)] : id == 32 ? 19 : 0;
    EXPECT_EQ(colour, want) << id;
    EXPECT_EQ(kept, want) << id;
  }
  int kept = -1, colour = 77;
  SELCOL(200, 1, kept, colour);
  EXPECT_EQ(colour, 77);
  SELCOL(103, 1, kept, colour);  // listed: its colour again; kept only with keep 0
  EXPECT_EQ(colour, 11);
  EXPECT_EQ(kept, -1);
  // Mode 2: named entries, WHITE first, then the sequence; nothing is added.
  SELIST(2, 0);
  const std::vector<std::string> names = {"TOP", "WING", "TAIL"};
  const std::vector<int> ids = {7, 8, 9};
  SELNAM(names, ids, 3);
  const std::array<std::pair<int, int>, 3> named = {{{7, 19}, {8, 5}, {9, 8}}};
  for (const auto& [id, want] : named) {
    SELCOL(id, 0, kept, colour);
    EXPECT_EQ(colour, want) << id;
  }
}

TEST_F(Primitives, TheLegendHasALinePerUsedEntry) {
  draw_views(1);
  SELIST(1, 0);
  int kept = 0, colour = 0;
  for (int id : {11, 12, 13, 12}) SELCOL(id, 0, kept, colour);
  PICCLR();
  BGNPIC(1);
  recording().requests.clear();
  SELLEG(1, 2, 0.0F);
  // One filled square and one short line in the frame colour per used entry, each a line lower.
  const auto squares = polygons();
  ASSERT_EQ(squares.size(), 3U);
  std::vector<float> tops;
  for (const auto& square : squares) {
    ASSERT_EQ(square.size(), 4U);
    tops.push_back(square[0][1]);
    EXPECT_LT(square[0][0], 0.25F);  // in the text column
  }
  EXPECT_GT(tops[0], tops[1]);
  EXPECT_NEAR(tops[0] - tops[1], tops[1] - tops[2], 1e-6F);
}

TEST_F(Primitives, MovdrwClipsEachSegmentToTheView) {
  // From above, model (x, y, 1) lands at (0.5 + (x - 1) k, 0.5 + (y - 1) k), k = 0.998 / s.
  draw_views(1);
  const float k = 0.998F / (1.1F * std::sqrt(12.0F));
  MOVDRW({1, 1, 1}, 0);
  MOVDRW({4, 1, 1}, 1);  // out through the right edge
  MOVDRW({1, 4, 1}, 1);  // from outside, in through the right edge and out through the top
  MOVDRW({1, 1, 1}, 1);  // in through the top
  const float far = 0.5F + 3 * k;             // beyond 0.999
  const float cut = far + 0.5F - 0.999F;      // on x + y = far + 0.5
  expect_segments(segments(), {{0.5F, 0.5F, 0.999F, 0.5F},
                               {0.999F, cut, cut, 0.999F},
                               {0.5F, 0.999F, 0.5F, 0.5F}});
}

TEST_F(Primitives, MovdrwDrawsInEveryShownView) {
  // Four views seen from above, each with its own centre and the factor 0.499 / s.
  draw_views(4);
  const float k = 0.499F / (1.1F * std::sqrt(12.0F));
  MOVDRW({1, 1, 1}, 0);
  MOVDRW({1.5F, 1, 1}, 1);
  Segments want;
  for (const auto& [x, y] : std::array<std::pair<float, float>, 4>{{{0.25F, 0.7495F}, {0.7495F, 0.7495F},
                                                                     {0.25F, 0.2505F}, {0.7495F, 0.2505F}}})
    want.push_back({x, y, x + 0.5F * k, y});
  expect_segments(segments(), want);
}

TEST_F(Primitives, TxtoffNeverWritesPastTheRightEdge) {
  draw_views(1);
  TXTSIZ(4.0F);
  struct Case {
    float x;
    bool some;
  };
  for (const Case& c : {Case{0.95F, true}, Case{0.998F, false}}) {
    SCOPED_TRACE(c.x);
    recording().requests.clear();
    VWPOS(c.x, 0.5F, 10.0F, 1);
    TXTOFF(0, 0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26);
    const Segments s = segments();
    EXPECT_EQ(!s.empty(), c.some);
    for (const Segment& g : s) {
      EXPECT_LE(std::max(g.x0, g.x1), 0.999F);
      EXPECT_GE(std::min(g.x0, g.x1), c.x - 1e-6F);
    }
  }
  EXPECT_EXIT(AXLAB(4), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: AXLAB(.|\n)*WRONG NUMBER");
}

TEST_F(Primitives, DrawplFillsFacesByItsTriangulations) {
  // Eight points round a face at z = 1, seen from above; the point i lands at screen(i).
  draw_views(1);
  const float k = 0.998F / (1.1F * std::sqrt(12.0F));
  const std::array<std::array<float, 2>, 8> model = {
      {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}};
  const auto screen = [&](int n, int i) {
    // A face of n points takes the first n of a closed round.
    const std::array<float, 2>& m = model[static_cast<std::size_t>(n == 8 ? i - 1 : (i - 1) * 8 / n)];
    return std::array<float, 2>{0.5F + (m[0] - 1) * k, 0.5F + (m[1] - 1) * k};
  };
  using Triangles = std::vector<std::array<int, 3>>;
  struct Case {
    int n, code;
    Triangles triangles;
    std::vector<int> outline;
  };
  const Case cases[] = {
      {4, 2, {{1, 2, 3}, {1, 3, 4}}, {1, 2, 3, 4, 1}},
      {6, 2, {{1, 2, 6}, {2, 4, 6}, {2, 3, 4}, {4, 5, 6}}, {1, 2, 3, 4, 5, 6, 1}},
      {6, 3, {{1, 3, 5}}, {1, 3, 5, 1}},
      {8, 2, {{1, 2, 8}, {2, 6, 8}, {2, 3, 4}, {2, 4, 6}, {4, 5, 6}, {6, 7, 8}}, {1, 2, 3, 4, 5, 6, 7, 8, 1}},
      {8, 3, {{1, 3, 5}, {1, 5, 7}}, {1, 3, 5, 7, 1}},
      {4, 1, {}, {1, 2, 3, 4, 1}},  // no fill; with 4 points corners only still draws every one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " points, code " << c.code);
    std::vector<float> points;
    for (int i = 1; i <= c.n; ++i) {
      const std::array<float, 2>& m = model[static_cast<std::size_t>(c.n == 8 ? i - 1 : (i - 1) * 8 / c.n)];
      points.insert(points.end(), {m[0], m[1], 1.0F});
    }
    recording().requests.clear();
    DRAWPL(points, c.n, c.code, 5, 8, 1, 0);
    const auto got = polygons();
    ASSERT_EQ(got.size(), c.triangles.size());
    for (std::size_t t = 0; t < got.size(); ++t) {
      ASSERT_EQ(got[t].size(), 3U);
      for (std::size_t v = 0; v < 3; ++v) {
        EXPECT_NEAR(got[t][v][0], screen(c.n, c.triangles[t][v])[0], 1e-5F);
        EXPECT_NEAR(got[t][v][1], screen(c.n, c.triangles[t][v])[1], 1e-5F);
      }
    }
    // The outline: every point (every second with more than 4 and corners only) and back to 1.
    const std::vector<int>& outline = c.outline;
    Segments want;
    for (std::size_t i = 1; i < outline.size(); ++i) {
      const auto a = screen(c.n, outline[i - 1]), b = screen(c.n, outline[i]);
      want.push_back({a[0], a[1], b[0], b[1]});
    }
    expect_segments(segments(), want);
  }
  // Three points fill one polygon; other counts stop.
  recording().requests.clear();
  const std::vector<float> three = {0, 0, 1, 2, 0, 1, 2, 2, 1};
  DRAWPL(three, 3, 2, 5, 8, 1, 0);
  EXPECT_EQ(polygons().size(), 1U);
  const std::vector<float> five(15, 1.0F);
  EXPECT_EXIT(DRAWPL(five, 5, 2, 5, 8, 1, 0), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: DRAWPL");
}

}  // namespace
}  // namespace korval
