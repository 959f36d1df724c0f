// The collection of the hidden-line module: line pieces cut into the cells,
// polygons with their closing entry, plane, back faces, edges and limits, the
// switches and the overflow reports; every value worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/core/colours.h"
#include "graphics/core/hidden.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "tests/graphics/hidden_fixture.h"

namespace korval {
namespace {

using testkit::draw_line;
using testkit::hand_over;
using testkit::Point3;
using testkit::seen_codes;

// A stored line piece: its cell and ends.
struct Piece {
  int column, row;
  std::array<float, 6> ends;  // x1, y1, z1, x2, y2, z2
};

// The pieces of every cell, column by column and row by row, each cell's list in order.
std::vector<Piece> stored_pieces() {
  const HlhsState& s = hlhs_state();
  std::vector<Piece> out;
  for (int c = 1; c <= kHlhsCells; ++c)
    for (int r = 1; r <= kHlhsCells; ++r)
      for (int k = s.cell_first[static_cast<std::size_t>(hlhs_cell(c, r))]; k != 0;
           k = s.lines[static_cast<std::size_t>(k)].next) {
        const HlhsLine& l = s.lines[static_cast<std::size_t>(k)];
        out.push_back({c, r, {l.x1, l.y1, l.z1, l.x2, l.y2, l.z2}});
      }
  return out;
}

struct LineCase {
  std::string name;
  Point3 from, to;
  std::vector<Piece> pieces;
};

std::ostream& operator<<(std::ostream& out, const LineCase& c) {
  return out << c.name;
}

class LineCells : public testkit::HiddenLines, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineCells, AreCutAtEveryColumnAndRowBoundary) {
  const LineCase& c = GetParam();
  draw_line(c.from, c.to);
  const std::vector<Piece> got = stored_pieces();
  ASSERT_EQ(got.size(), c.pieces.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].column, c.pieces[k].column) << k;
    EXPECT_EQ(got[k].row, c.pieces[k].row) << k;
    for (std::size_t e = 0; e < 6; ++e) EXPECT_NEAR(got[k].ends[e], c.pieces[k].ends[e], 0.01) << k << " " << e;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Collection, LineCells,
    ::testing::Values(
        // Columns trunc(100.001 / 125) + 1 = 1 to trunc(299.999 / 125) + 1 = 3; at y = 500 the row
        // is 5 (the last row, trunc(499.999 / 125) + 1 = 4, is raised to the first). z follows x.
        LineCase{"along x across three columns", {100, 500, 100}, {300, 500, 300},
                 {{1, 5, {100, 500, 100, 125, 500, 125}},
                  {2, 5, {125, 500, 125, 250, 500, 250}},
                  {3, 5, {250, 500, 250, 300, 500, 300}}}},
        // Drawn right to left: the start is the end with the smaller x.
        LineCase{"the start has the smaller x", {300, 500, 0}, {100, 500, 0},
                 {{1, 5, {100, 500, 0, 125, 500, 0}},
                  {2, 5, {125, 500, 0, 250, 500, 0}},
                  {3, 5, {250, 500, 0, 300, 500, 0}}}},
        // x = 250: column trunc(250.001 / 125) + 1 = 3 (the last, 2, is raised to it).
        LineCase{"a vertical line on a column boundary", {250, 130, 0}, {250, 240, 0},
                 {{3, 2, {250, 130, 0, 250, 240, 0}}}},
        // y = 1000: trunc(1000.001 / 125) + 1 = 9, limited to 8.
        LineCase{"a line at the top edge", {10, 1000, 0}, {100, 1000, 0}, {{1, 8, {10, 1000, 0, 100, 1000, 0}}}},
        // Going down (margin -0.001): rows trunc(599.999 / 125) + 1 = 5 to trunc(300.001 / 125) + 1 = 3,
        // cut at y = 500 and 375 with x = 10 + (600 - y) / 30 and z = 10 * x.
        LineCase{"going down across rows", {10, 600, 100}, {20, 300, 200},
                 {{1, 3, {10 + 225.0F / 30, 375, 100 + 2250.0F / 30, 20, 300, 200}},
                  {1, 4, {10 + 100.0F / 30, 500, 100 + 1000.0F / 30, 10 + 225.0F / 30, 375, 100 + 2250.0F / 30}},
                  {1, 5, {10, 600, 100, 10 + 100.0F / 30, 500, 100 + 1000.0F / 30}}}},
        // Column 1 ends at x = 125 (y = 112.5); column 2 is cut at y = 125, x = 150.
        LineCase{"across columns and rows", {100, 100, 0}, {300, 200, 0},
                 {{1, 1, {100, 100, 0, 125, 112.5F, 0}},
                  {2, 1, {125, 112.5F, 0, 150, 125, 0}},
                  {2, 2, {150, 125, 0, 250, 175, 0}},
                  {3, 2, {250, 175, 0, 300, 200, 0}}}},
        // More than one cell left of and below the space: column and row 1.
        LineCase{"left of and below the space", {-400, -300, 0}, {-300, -300, 0},
                 {{1, 1, {-400, -300, 0, -300, -300, 0}}}},
        LineCase{"a move and a draw to the same point", {600, 600, 5}, {600, 600, 5},
                 {{5, 5, {600, 600, 5, 600, 600, 5}}}}));

class Collection : public testkit::HiddenLines {};

TEST_F(Collection, LinePiecesKeepTheCurrentColourAndPen) {
  draw_line({10, 10, 0}, {20, 20, 0}, 3);
  const HlhsState& s = hlhs_state();
  ASSERT_EQ(s.line_count, 1);
  EXPECT_EQ(s.lines[1].pen, 3);
  EXPECT_EQ(s.lines[1].colour, 1);
}

TEST_F(Collection, AFullLineTableReportsOncePerPictureAndLosesTheRest) {
  hidden_line_point({0.01F, 0.01F, 0}, 0);
  for (int k = 0; k < kHlhsLineLimit - 1; ++k) hidden_line_point({0.02F, 0.02F, 0}, 1);
  // The last free piece takes the first column of this segment; the rest of it is lost.
  draw_line({100, 500, 0}, {300, 500, 0});
  EXPECT_EQ(hlhs_state().line_count, kHlhsLineLimit);
  EXPECT_EQ(hlhs_state().lines[kHlhsLineLimit].x2, 125.0F);
  draw_line({10, 10, 0}, {20, 20, 0});
  EXPECT_EQ(seen_codes(), (std::vector<int>{kHlhsTooManyLines}));
  ENDPIC();
  BGNPIC(2);
  draw_line({10, 10, 0}, {20, 20, 0});
  EXPECT_EQ(seen_codes(), (std::vector<int>{kHlhsTooManyLines, kHlhsTooManyLines}));
}

TEST_F(Collection, APieceRefusedLeavesThePreviousPoint) {
  hidden_line_point({0.01F, 0.01F, 0}, 0);
  for (int k = 0; k < kHlhsLineLimit; ++k) hidden_line_point({0.02F, 0.02F, 0}, 1);
  LINE3(0.3F, 0.3F, 0, 0);
  LINE3(0.4F, 0.4F, 0, 1);
  EXPECT_EQ(hlhs_state().previous, (std::array<float, 3>{0.3F, 0.3F, 0}));
}

// The stored vertices of polygon p.
std::vector<Point3> vertices_of(int p) {
  const HlhsState& s = hlhs_state();
  const HlhsPolygon& g = s.polygons[static_cast<std::size_t>(p)];
  std::vector<Point3> out;
  for (int i = g.first; i < g.first + g.entries; ++i) {
    const HlhsVertex& v = s.vertices[static_cast<std::size_t>(i)];
    out.push_back({v.x, v.y, v.z});
  }
  return out;
}

// The points are the expected ones within 0.01.
::testing::AssertionResult same_points(const std::vector<Point3>& got, const std::vector<Point3>& expected) {
  if (got.size() != expected.size())
    return ::testing::AssertionFailure() << got.size() << " points, not " << expected.size();
  for (std::size_t k = 0; k < got.size(); ++k)
    if (std::fabs(got[k].x - expected[k].x) > 0.01F || std::fabs(got[k].y - expected[k].y) > 0.01F ||
        std::fabs(got[k].z - expected[k].z) > 0.01F)
      return ::testing::AssertionFailure() << "point " << k << " is (" << got[k].x << ", " << got[k].y << ", "
                                           << got[k].z << ")";
  return ::testing::AssertionSuccess();
}

TEST_F(Collection, AnOutlineIsClosedOnceAndRepeatedPointsCountOnce) {
  // Given open, and with a repeated point of another z: one copy of the first vertex closes it.
  hand_over({{100, 100, 0}, {300, 100, 0}, {300, 100, 50}, {300, 300, 0}, {100, 300, 0}});
  // Given closed: the last vertex serves as the closing entry.
  hand_over({{500, 500, 0}, {700, 500, 0}, {700, 700, 0}, {500, 500, 0}});
  const HlhsState& s = hlhs_state();
  ASSERT_EQ(s.polygon_count, 2);
  EXPECT_TRUE(same_points(vertices_of(1), std::vector<Point3>{
                                  {100, 100, 0}, {300, 100, 0}, {300, 300, 0}, {100, 300, 0}, {100, 100, 0}}));
  EXPECT_EQ(s.polygons[1].first, 1);
  EXPECT_EQ(s.polygons[1].entries, 5);
  EXPECT_EQ(s.polygons[2].first, 6);
  EXPECT_EQ(s.polygons[2].entries, 4);
  EXPECT_EQ(s.next_vertex, 10);
  EXPECT_TRUE(s.new_polygons);
}

TEST_F(Collection, NewellsPlaneFacesTheViewer) {
  // z = x: A = 0.001 * ((100 - 300)(300 + 300) + (300 - 100)(100 + 100)) = -80, B = 0, and
  // C = 0.001 * ((100 - 300)(200) + (300 - 100)(600)) = 80, twice the area / 1000; D = 0.
  hand_over({{100, 100, 100}, {300, 100, 300}, {300, 300, 300}, {100, 300, 100}});
  const HlhsPolygon& g = hlhs_state().polygons[1];
  EXPECT_FLOAT_EQ(g.a, -80);
  EXPECT_FLOAT_EQ(g.b, 0);
  EXPECT_FLOAT_EQ(g.c, 80);
  EXPECT_FLOAT_EQ(g.d, 0);
  EXPECT_EQ((std::array<float, 6>{g.xmin, g.xmax, g.ymin, g.ymax, g.zmin, g.zmax}),
            (std::array<float, 6>{100, 300, 100, 300, 100, 300}));
}

TEST_F(Collection, BackFacesAreDroppedOrTurnedTowardsTheViewer) {
  const std::vector<Point3> clockwise = {{100, 100, 0}, {100, 300, 0}, {300, 300, 0}, {300, 100, 0}};
  hand_over(clockwise);
  EXPECT_EQ(hlhs_state().polygon_count, 0);
  BFACEV(1);
  hand_over(clockwise);
  ASSERT_EQ(hlhs_state().polygon_count, 1);
  // Reversed with the first vertex and the closing entry in place; C = 80 after the negation.
  EXPECT_TRUE(same_points(vertices_of(1), std::vector<Point3>{
                                  {100, 100, 0}, {300, 100, 0}, {300, 300, 0}, {100, 300, 0}, {100, 100, 0}}));
  EXPECT_FLOAT_EQ(hlhs_state().polygons[1].c, 80);
  BFACEV(0);
  hand_over(clockwise);
  EXPECT_EQ(hlhs_state().polygon_count, 1);
}

// The kind and colour words by fill type and polygon state (colour 5, edge colour 3, hatch spacing
// 0.01), each polygon then given the hatch of angle -pi/4 and spacing 0.02, which only a kind of -1
// takes: -pi/4 reduced modulo pi is 3 pi/4, 1350 tenths of a degree, kind 1353, spacing 20. The
// library angles: type 3 135 degrees, 4 90, 7 157.5.
struct WordsCase {
  std::string name;
  int fill_type, fill_mode, sub_style;
  int kind, fill, edge;
  float spacing;
};

std::ostream& operator<<(std::ostream& out, const WordsCase& c) {
  return out << c.name;
}

class Words : public testkit::HiddenLines, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(Words, ComeFromTheFillTypeAndThePolygonState) {
  const WordsCase& c = GetParam();
  COTIND(5);
  PolygonState& ps = polygon_state();
  ps.edge_colour = 3;
  ps.fill_mode = c.fill_mode;
  ps.sub_style = c.sub_style;
  hand_over({{100, 100, 0}, {300, 100, 0}, {300, 300, 0}}, c.fill_type);
  hidden_hatch(-0.78539816F, 0.02F);
  ps.edge_colour = -1;
  ps.fill_mode = 0;
  ps.sub_style = 1;
  const HlhsPolygon& g = hlhs_state().polygons[1];
  EXPECT_EQ(g.kind, c.kind);
  EXPECT_EQ(g.fill, c.fill);
  EXPECT_EQ(g.edge, c.edge);
  EXPECT_FLOAT_EQ(g.spacing, c.spacing);
}

INSTANTIATE_TEST_SUITE_P(
    Collection, Words,
    ::testing::Values(WordsCase{"solid", 1, 0, 1, 1, 5, 3, 0}, WordsCase{"outline only", 2, 0, 1, 0, 0, 5, 0},
                      WordsCase{"pattern 5", 5, 2, 1, 2, 21, 3, 0}, WordsCase{"pattern 12", 12, 2, 0, 2, 48, 3, 0},
                      WordsCase{"hatch 7", 7, 1, 1, 1578, 5, 3, 10},
                      WordsCase{"hatch 3 in fill mode 0", 3, 0, 1, 1353, 5, 3, 10},
                      WordsCase{"hatch 4 in sub-style 0", 4, 1, 0, -903, 5, 3, 10},
                      WordsCase{"device hatch 12", 12, 1, 1, -49, 5, 3, 0},
                      WordsCase{"hatch 4 in its own plane", 4, 1, 2, 1353, 5, 3, 20},
                      WordsCase{"device hatch 12 in its own plane", 12, 1, 2, 1353, 5, 3, 20}));

TEST_F(Collection, DegeneratePolygonsAreDroppedSilently) {
  hand_over({{100, 100, 0}, {300, 100, 0}, {100, 100, 7}});             // two distinct points
  hand_over({{100, 100, 0}, {200, 100, 500}, {300, 100, 200}});         // edge-on: C = 0
  hand_over({{100, 100, 0}, {300, 100, 0}, {300, 100.0004F, 0}});       // |C| below 0.001
  EXPECT_EQ(hlhs_state().polygon_count, 0);
  EXPECT_EQ(hlhs_state().next_vertex, 1);
  EXPECT_TRUE(seen_codes().empty());
}

TEST_F(Collection, EdgesGetTheirDirectionCodes) {
  hand_over({{400, 300, 0}, {500, 300, 0}, {600, 400, 0}, {600, 500, 0}, {500, 600, 0}, {400, 600, 0},
             {300, 500, 0}, {300, 400, 0}});
  const HlhsState& s = hlhs_state();
  std::vector<int> codes;
  for (int i = 1; i <= 8; ++i) codes.push_back(s.vertices[static_cast<std::size_t>(i)].code);
  EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  // ex = ey = 50000: slope 1 and the intercept through (500, 300).
  EXPECT_FLOAT_EQ(s.vertices[2].slope, 1);
  EXPECT_NEAR(s.vertices[2].intercept, -200, 1e-3);
  EXPECT_FLOAT_EQ(s.vertices[4].slope, -1);
}

TEST_F(Collection, AnEdgeCloseToAnAxisIsMadeExactlyAxisParallel) {
  // dy * 50000 / dx = 0.0004 * 50000 / 200 = 0.1 rounds to 0: the end vertex gets y = 100 and the
  // code is 1; the closing edge from (100, 300.0002) keeps its copy of the first vertex.
  hand_over({{100, 100, 0}, {300, 100.0004F, 0}, {300, 300, 0}, {100, 300.0002F, 0}});
  const HlhsState& s = hlhs_state();
  EXPECT_FLOAT_EQ(s.vertices[2].y, s.vertices[1].y);
  EXPECT_EQ(s.vertices[1].code, 1);
  EXPECT_EQ(s.vertices[2].code, 3);
  EXPECT_EQ(s.vertices[3].code, 5);
  EXPECT_FLOAT_EQ(s.vertices[4].y, s.vertices[3].y);  // moved by the edge before it
  EXPECT_EQ(s.vertices[4].code, 7);
  EXPECT_FLOAT_EQ(s.vertices[5].y, s.vertices[1].y);
}

TEST_F(Collection, LimitsAreTestedInTheirOrderAndReportedOncePerPicture) {
  std::vector<Point3> large;
  for (int k = 0; k < 101; ++k) {
    const double a = 2 * 3.14159265358979 * k / 101;
    large.push_back({static_cast<float>(500 + 100 * std::cos(a)), static_cast<float>(500 + 100 * std::sin(a)), 0});
  }
  hand_over(large);
  EXPECT_EQ(seen_codes(), (std::vector<int>{932}));
  EXPECT_EQ(hlhs_state().polygon_count, 0);

  // Vertices: 2749 polygons of 99 vertices take 100 entries each; the next vertex is 274901, and
  // 274901 + 99 + 1 is above 275000. A triangle still fits; the refusal leaves it room.
  ENDPIC();
  BGNPIC(2);
  std::vector<Point3> ninety_nine(large.begin(), large.begin() + 99);
  for (int k = 0; k < 2749; ++k) hand_over(ninety_nine);
  EXPECT_EQ(hlhs_state().next_vertex, 274901);
  hand_over(ninety_nine);
  hand_over(large);
  EXPECT_EQ(seen_codes(), (std::vector<int>{932, 922}));
  hand_over({{100, 100, 0}, {300, 100, 0}, {300, 300, 0}});
  EXPECT_EQ(hlhs_state().next_vertex, 274905);

  // Polygons: 25000 triangles after a new start; then 912 comes before 922 and 932.
  ENDPIC();
  BGNPIC(3);
  NITHID();
  for (int k = 0; k < kHlhsPolygonLimit; ++k) hand_over({{100, 100, 0}, {300, 100, 0}, {300, 300, 0}});
  EXPECT_EQ(hlhs_state().polygon_count, kHlhsPolygonLimit);
  hand_over(large);
  hand_over(large);
  EXPECT_EQ(seen_codes(), (std::vector<int>{932, 922, 912}));
}

TEST_F(Collection, AnEarlierReportInThePictureKeepsOverflowsQuiet) {
  ENDPIC();
  LINE(0.5F, 0.5F, 1);  // error 82 outside a picture: the reported flag is 1
  for (int k = 0; k < kHlhsLineLimit + 1; ++k) hidden_line_point({0.01F, 0.01F, 0}, k == 0 ? 0 : 1);
  hidden_line_point({0.02F, 0.02F, 0}, 1);
  EXPECT_EQ(seen_codes(), (std::vector<int>{82}));
}

TEST_F(Collection, SwitchesNeedTheModuleInitiated) {
  KOLP();
  HIDCTL(1);
  HIDCTL(0);
  EXPECT_EQ(seen_codes(), (std::vector<int>{901, 901}));
  EXPECT_EQ(run_switch(kHiddenLineSwitch), 0);
}

TEST_F(Collection, CollectionSwitchesOffAndOnWithoutLosingAnything) {
  draw_line({10, 10, 0}, {20, 20, 0});
  HIDCTL(0);
  draw_line({30, 30, 0}, {40, 40, 0});
  EXPECT_EQ(hlhs_state().line_count, 1);
  HIDCTL(1);
  draw_line({50, 50, 0}, {60, 60, 0});
  EXPECT_EQ(hlhs_state().line_count, 2);
}

TEST_F(Collection, TheWindowAndViewportSetResolutionSpace) {
  // s = 1000 * viewport extent / window extent, o = 1000 * viewport centre - window centre * s.
  WINDW(std::array<float, 4>{-2, 2, 0, 4});
  const HlhsState& s = hlhs_state();
  EXPECT_EQ((std::array<float, 4>{s.forward[0], s.forward[1], s.forward[2], s.forward[3]}),
            (std::array<float, 4>{250, 500, 250, 0}));
  // A viewport goes out at the next picture, which refreshes the transformation.
  ENDPIC();
  VPORT(std::array<float, 4>{0, 0.5F, 0, 1});
  EXPECT_EQ(s.forward[0], 250);
  BGNPIC(3);
  EXPECT_EQ((std::array<float, 2>{s.forward[0], s.forward[1]}), (std::array<float, 2>{125, 250}));
  // Off, nothing is refreshed; HIDCTL(1) refreshes.
  HIDCTL(0);
  WINDW(std::array<float, 4>{0, 1, 0, 1});
  EXPECT_EQ(s.forward[0], 125);
  HIDCTL(1);
  EXPECT_EQ((std::array<float, 2>{s.forward[0], s.forward[1]}), (std::array<float, 2>{500, 0}));
}

}  // namespace
}  // namespace korval
