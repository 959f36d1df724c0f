// The resolution of the hidden-line module against pieces worked out by hand:
// polygons in one plane, cutting through each other and in front of one
// another; lines behind, through and along a polygon; the modes, the repeated
// resolution with its hidden marks and exclusion chains, and the reports of
// outlines too complex to cut and of cuts too large for the working tables.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/core/hidden.h"
#include "tests/graphics/hidden_fixture.h"

namespace korval {
namespace {

using testkit::drawn;
using testkit::DrawnLine;
using testkit::DrawnPiece;
using testkit::draw_line;
using testkit::hand_over;
using testkit::Point3;
using testkit::seen_codes;

// A piece as expected: its vertices (x, y) from any one of them on, and the code of each edge.
struct Expected {
  int polygon;
  std::vector<std::array<float, 2>> points;
  std::vector<int> codes;
};

// The drawn piece is the expected one, starting at some vertex, within 0.01.
::testing::AssertionResult same_piece(const DrawnPiece& got, const Expected& want) {
  const std::size_t n = want.points.size();
  if (got.polygon != want.polygon)
    return ::testing::AssertionFailure() << "a piece of " << got.polygon << ", not " << want.polygon;
  if (got.points.size() != n) return ::testing::AssertionFailure() << got.points.size() << " vertices, not " << n;
  for (std::size_t start = 0; start < n; ++start) {
    bool same = true;
    for (std::size_t k = 0; k < n && same; ++k) {
      const Point3& p = got.points[(start + k) % n];
      same = std::fabs(p.x - want.points[k][0]) <= 0.01F && std::fabs(p.y - want.points[k][1]) <= 0.01F &&
             got.codes[(start + k) % n] == want.codes[k];
    }
    if (same) return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "the piece";
  for (std::size_t k = 0; k < n; ++k)
    failure << " (" << got.points[k].x << ", " << got.points[k].y << ") " << got.codes[k];
  return failure;
}

void expect_pieces(const std::vector<Expected>& want) {
  ASSERT_EQ(drawn().pieces.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(same_piece(drawn().pieces[k], want[k])) << "piece " << k;
}

// A square from (x, y) at depth z; a slope adds dz/dx.
std::vector<Point3> square(float x, float y, float side, float z, float slope = 0) {
  return {{x, y, z},
          {x + side, y, z + slope * side},
          {x + side, y + side, z + slope * side},
          {x, y + side, z}};
}

class Resolution : public testkit::HiddenLines {};

// In one plane, z = 0.5 x or z = 300: the square stored later is drawn whole, the other as an L
// round it; the inner corner's two edges come from the later square's outline.
class OnePlane : public testkit::HiddenLines, public ::testing::WithParamInterface<float> {};

TEST_P(OnePlane, TheLaterOfTwoSquaresWins) {
  const float slope = GetParam();
  const float z = slope == 0 ? 300.0F : 50.0F;
  hand_over(square(100, 100, 200, z, slope));
  hand_over(square(200, 200, 200, z + 100 * slope, slope));
  resolve({0});
  const Expected later = {2, {{200, 200}, {400, 200}, {400, 400}, {200, 400}}, {1, 3, 5, 7}};
  const Expected earlier = {1, {{100, 100}, {300, 100}, {300, 200}, {200, 200}, {200, 300}, {100, 300}},
                            {1, 3, 5, 3, 5, 7}};
  ASSERT_EQ(drawn().pieces.size(), 2U);
  const bool later_first = drawn().pieces[0].polygon == 2;
  EXPECT_TRUE(same_piece(drawn().pieces[later_first ? 0 : 1], later));
  EXPECT_TRUE(same_piece(drawn().pieces[later_first ? 1 : 0], earlier));
  EXPECT_TRUE(seen_codes().empty());
}

INSTANTIATE_TEST_SUITE_P(Resolution, OnePlane, ::testing::Values(0.5F, 0.0F));

// P at z = 500; Q from x = 200 to 400 rising as z = 500 + 2 (x - 250), through P's plane at
// x = 250. Q is drawn right of the cut, P with a notch where Q's part in front covers it; the cut
// line x = 250 is each one's outline, invisible with option 2 = 1.
void cut_through(std::vector<int> options, int cut_code) {
  hand_over(square(100, 100, 200, 500));
  hand_over({{200, 150, 400}, {400, 150, 800}, {400, 250, 800}, {200, 250, 400}});
  drawn() = testkit::Drawn{};
  set_hidden_drawing(HlhsDrawing{testkit::keep_piece, testkit::keep_line});
  INSHID(options, static_cast<int>(options.size()));
  set_hidden_drawing(HlhsDrawing{});
  expect_pieces({{2, {{250, 150}, {400, 150}, {400, 250}, {250, 250}}, {1, 3, 5, cut_code}},
                 {1,
                  {{100, 100}, {300, 100}, {300, 150}, {250, 150}, {250, 250}, {300, 250}, {300, 300}, {100, 300}},
                  {1, 3, 5, cut_code / 7 * 3, 1, 3, 5, 7}}});
}

TEST_F(Resolution, SquaresCuttingThroughEachOtherOutlineTheCut) {
  cut_through({0, 0}, 7);
  EXPECT_TRUE(seen_codes().empty());
}

TEST_F(Resolution, OptionTwoEqualOneHidesTheCut) {
  cut_through({0, 1}, -7);
}

// A diamond in front of the middle of a large square: the square is drawn as the part above and
// the part below the bridges from the diamond's extreme points, both running along its outline.
TEST_F(Resolution, ASmallPolygonInFrontCutsAHoleWithTwoBridges) {
  hand_over(square(100, 100, 400, 100));
  hand_over({{300, 250, 300}, {350, 300, 300}, {300, 350, 300}, {250, 300, 300}});
  resolve({0});
  expect_pieces({{2, {{300, 250}, {350, 300}, {300, 350}, {250, 300}}, {2, 4, 6, 8}},
                 {1,
                  {{500, 300}, {500, 500}, {100, 500}, {100, 300}, {250, 300}, {300, 350}, {350, 300}},
                  {3, 5, 7, -1, 2, 8, -1}},
                 {1,
                  {{100, 300}, {100, 100}, {500, 100}, {500, 300}, {350, 300}, {300, 250}, {250, 300}},
                  {7, 1, 3, -5, 6, 4, -5}}});
}

// A square in front of the middle of a large one: its first vertices of largest and of smallest x
// are both on its lower edge, so both bridges run along y = 250; the part above goes round the
// hole by the small square's outline backwards, the part below takes its lower edge turned round.
TEST_F(Resolution, ASmallSquareInFrontCutsAHoleWithBridgesAtItsLowerEdge) {
  hand_over(square(100, 100, 400, 100));
  hand_over(square(250, 250, 100, 300));
  resolve({0});
  expect_pieces({{2, {{250, 250}, {350, 250}, {350, 350}, {250, 350}}, {1, 3, 5, 7}},
                 {1,
                  {{500, 250}, {500, 500}, {100, 500}, {100, 250}, {250, 250}, {250, 350}, {350, 350}, {350, 250}},
                  {3, 5, 7, -1, 3, 1, 7, -1}},
                 {1, {{100, 250}, {100, 100}, {500, 100}, {500, 250}, {350, 250}, {250, 250}}, {7, 1, 3, -5, 5, -5}}});
}

TEST_F(Resolution, APolygonWhollyBehindIsMarkedAndSkippedLater) {
  hand_over(square(200, 200, 100, 100));
  hand_over(square(100, 100, 400, 300));
  resolve({0});
  ASSERT_EQ(drawn().pieces.size(), 1U);
  EXPECT_EQ(drawn().pieces[0].polygon, 2);
  EXPECT_EQ(hlhs_state().marks[1], -1);
  drawn() = testkit::Drawn{};
  resolve({1});
  ASSERT_EQ(drawn().pieces.size(), 1U);
  EXPECT_EQ(drawn().pieces[0].polygon, 2);
}

// Lines in cell (3, 3) behind, through and along the square from 260 to 360 at z = 500; a line in
// a cell no polygon reaches is drawn whole.
TEST_F(Resolution, LinesAreCutWherePolygonsInFrontCoverThem) {
  hand_over(square(260, 260, 100, 500));
  draw_line({255, 300, 100}, {370, 300, 100});
  // z = 700 - 4 (y - 260): the plane z = 500 at y = 310; behind it, outside the square above 360.
  draw_line({300, 260, 700}, {300, 370, 260});
  draw_line({260, 280, 300}, {260, 340, 300}, 2);
  draw_line({10, 10, 0}, {20, 20, 0}, 3);
  resolve({99, 0});
  EXPECT_TRUE(drawn().pieces.empty());
  const std::vector<DrawnLine>& lines = drawn().lines;
  const std::vector<std::pair<int, std::array<float, 6>>> want = {
      {4, {10, 10, 0, 20, 20, 0}},
      {1, {255, 300, 100, 260, 300, 100}},
      {1, {360, 300, 100, 370, 300, 100}},
      {2, {300, 360, 300, 300, 370, 260}},
      {2, {300, 260, 700, 300, 310, 500}}};
  ASSERT_EQ(lines.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(lines[k].line, want[k].first) << k;
    for (std::size_t e = 0; e < 3; ++e) {
      EXPECT_NEAR(lines[k].start[e], want[k].second[e], 0.01) << k;
      EXPECT_NEAR(lines[k].end[e], want[k].second[e + 3], 0.01) << k;
    }
  }
}

TEST_F(Resolution, APolygonsOwnEdgesAreNotHiddenByIt) {
  // The outline drawn as lines lies in the square's plane, a little behind or before it by rounding.
  hand_over(square(100, 100, 300, 200, 0.37F));
  const std::vector<Point3> corners = square(100, 100, 300, 200, 0.37F);
  for (std::size_t k = 0; k < 4; ++k) draw_line(corners[k], corners[(k + 1) % 4]);
  resolve({99, 0});
  float length = 0;
  for (const DrawnLine& l : drawn().lines) length += std::hypot(l.end[0] - l.start[0], l.end[1] - l.start[1]);
  EXPECT_NEAR(length, 1200, 0.1);
}

// Two squares (zmax 150 and 200) and lines with larger z 120, 180 and 300.
void painter_scene() {
  hand_over(square(100, 100, 200, 50, 0.5F));
  hand_over(square(600, 600, 200, 200));
  draw_line({10, 10, 120}, {20, 10, 0});
  draw_line({30, 10, 0}, {40, 10, 180});
  draw_line({50, 10, 300}, {60, 10, 300});
}

// The polygons in the order of their pieces.
std::vector<int> drawing_order() {
  std::vector<int> order;
  for (const DrawnPiece& p : drawn().pieces) order.push_back(p.polygon);
  return order;
}

TEST_F(Resolution, PaintersOrderMergesPolygonsAndLinesByDepth) {
  painter_scene();
  static std::vector<int> order;
  order.clear();
  set_hidden_drawing(HlhsDrawing{[](const HlhsPolygonPiece& p) { order.push_back(p.polygon); },
                                 [](const HlhsLinePiece& l) { order.push_back(-l.line); }});
  const std::array<int, 1> mode{2};
  INSHID(mode, 1);
  EXPECT_EQ(order, (std::vector<int>{-1, 1, -2, 2, -3}));
  order.clear();
  const std::array<int, 1> polygons_only{12};
  INSHID(polygons_only, 1);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(hlhs_state().line_count, 3);
  // Both again, over the same sorts: the same orders.
  order.clear();
  INSHID(mode, 1);
  INSHID(polygons_only, 1);
  EXPECT_EQ(order, (std::vector<int>{-1, 1, -2, 2, -3, 1, 2}));
  set_hidden_drawing(HlhsDrawing{});
}

struct ModeCase {
  std::string name;
  std::vector<int> options;
  std::vector<int> polygons;  // drawn in this order
  int lines;                  // line parts drawn
};

std::ostream& operator<<(std::ostream& out, const ModeCase& c) {
  return out << c.name;
}

class Modes : public testkit::HiddenLines, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(Modes, ChooseWhatIsResolvedAndInWhichOrder) {
  const ModeCase& c = GetParam();
  painter_scene();
  resolve(c.options);
  EXPECT_EQ(drawing_order(), c.polygons);
  EXPECT_EQ(static_cast<int>(drawn().lines.size()), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Resolution, Modes,
    ::testing::Values(ModeCase{"mode 0 front first, then lines", {0}, {2, 1}, 3},
                      ModeCase{"mode 1 back first", {1}, {1, 2}, 3},
                      ModeCase{"a negative mode as 1", {-4}, {1, 2}, 3},
                      ModeCase{"mode 50 as 1", {50}, {1, 2}, 3},
                      ModeCase{"mode 10 without lines", {10}, {2, 1}, 0},
                      ModeCase{"mode 11 back first without lines", {11}, {1, 2}, 0},
                      ModeCase{"mode 98 lines only", {98}, {}, 3},
                      ModeCase{"mode 120 as 99", {120}, {}, 3}));

TEST_F(Resolution, Mode98EmptiesTheLinesAnd99KeepsThem) {
  painter_scene();
  resolve({99, 0});
  resolve({99, 0});
  EXPECT_EQ(drawn().lines.size(), 6U);
  resolve({98});
  EXPECT_EQ(drawn().lines.size(), 9U);
  EXPECT_EQ(hlhs_state().line_count, 0);
  resolve({98});
  EXPECT_EQ(drawn().lines.size(), 9U);
}

TEST_F(Resolution, CountZeroStillResolvesThePolygons) {
  painter_scene();
  const std::array<int, 1> lines_only{99};
  set_hidden_drawing(HlhsDrawing{testkit::keep_piece, testkit::keep_line});
  INSHID(lines_only, 0);
  set_hidden_drawing(HlhsDrawing{});
  EXPECT_EQ(drawing_order(), (std::vector<int>{2, 1}));
}

TEST_F(Resolution, NothingCollectedDrawsNothing) {
  resolve({0});
  EXPECT_TRUE(drawn().pieces.empty());
  EXPECT_TRUE(drawn().lines.empty());
  EXPECT_TRUE(seen_codes().empty());
}

TEST_F(Resolution, NotInitiatedIsReportedEveryTime) {
  start_hidden();  // as the library's start-up leaves it
  resolve({0});
  resolve({0});
  EXPECT_EQ(seen_codes(), (std::vector<int>{901, 901}));
}

// Q rises from z = 100 at y = 100 to 500 at y = 300 and comes first (front first); P, at z = 300
// in front of Q's plane, lies over Q's lower part. Q cuts through P's plane while P lies wholly in
// front of Q's: that Q does not hide P says nothing about P hiding Q, so the second resolution
// cuts Q again.
TEST_F(Resolution, TheSecondResolutionCutsAsTheFirst) {
  hand_over({{100, 100, 100}, {300, 100, 100}, {300, 300, 500}, {100, 300, 500}});
  hand_over(square(150, 120, 60, 300));
  resolve({0});
  const std::vector<DrawnPiece> first = drawn().pieces;
  ASSERT_EQ(first.size(), 3U);
  drawn() = testkit::Drawn{};
  resolve({0});
  ASSERT_EQ(drawn().pieces.size(), first.size());
  for (std::size_t k = 0; k < first.size(); ++k)
    EXPECT_EQ(drawn().pieces[k].points.size(), first[k].points.size()) << k;
}

// Two stars of 100 vertices whose outlines cross 100 times: the one behind is drawn uncut, and the
// report comes once.
std::vector<Point3> star(float z, float r1, float r2, float phase) {
  std::vector<Point3> p;
  for (int k = 0; k < 100; ++k) {
    const double a = 2 * 3.14159265358979 * (k + phase) / 100;
    const float r = k % 2 == 0 ? r1 : r2;
    p.push_back({static_cast<float>(500 + r * std::cos(a)), static_cast<float>(500 + r * std::sin(a)), z});
  }
  return p;
}

TEST_F(Resolution, OutlinesTooComplexToCutAreReportedOnceAndHideNothing) {
  hand_over(star(100, 300, 260, 0));
  hand_over(star(200, 290, 270, 0.5F));
  hand_over(star(50, 300, 260, 0));
  resolve({0});
  EXPECT_EQ(seen_codes(), (std::vector<int>{kHlhsTooComplex}));
  ASSERT_EQ(drawn().pieces.size(), 3U);
  for (const DrawnPiece& p : drawn().pieces) EXPECT_EQ(p.points.size(), 100U);
  // The call state's routine is INSHID's.
  EXPECT_EQ(testkit::recording_exit().seen[0][callstate::kRoutine], kInshidRoutine);
}

// Combs of 100 vertices in front of the lower edge of a square, each with eight teeth of ten tip
// vertices reaching into it from a bar below: every comb adds 96 vertices to the square's piece, and the sixth cut
// would pass the 512 of a working slot. Reported once; the square is drawn as far as it was cut.
std::vector<Point3> comb(int c) {
  const float z = static_cast<float>(100 + c);
  const float y0 = 40.0F - 6.0F * static_cast<float>(c), y1 = y0 + 4;
  std::vector<Point3> p = {{100, y0, z}, {900, y0, z}, {900, y1, z}};
  for (int k = 7; k >= 0; --k) {
    const float left = 110.0F + 100.0F * static_cast<float>(k) + 14.0F * static_cast<float>(c), right = left + 8;
    p.push_back({right, y1, z});
    for (int t = 0; t < 10; ++t)
      p.push_back({right - 8.0F * static_cast<float>(t) / 9.0F, t % 2 == 0 ? 140.0F : 130.0F, z});
    p.push_back({left, y1, z});
  }
  p.push_back({100, y1, z});
  return p;
}

TEST_F(Resolution, ACutPastTheWorkingTablesIsReportedAndDrawnAsItStands) {
  hand_over(square(100, 100, 800, 0));
  for (int c = 0; c < 6; ++c) hand_over(comb(c));
  ASSERT_EQ(hlhs_state().polygon_count, 7);
  resolve({0});
  EXPECT_EQ(seen_codes(), (std::vector<int>{kHlhsSplitError}));
  std::size_t square_pieces = 0, largest = 0;
  for (const DrawnPiece& p : drawn().pieces)
    if (p.polygon == 1) ++square_pieces, largest = std::max(largest, p.points.size());
  EXPECT_EQ(square_pieces, 1U);
  EXPECT_GT(largest, 400U);
  EXPECT_LT(largest, 512U);
}

}  // namespace
}  // namespace korval
