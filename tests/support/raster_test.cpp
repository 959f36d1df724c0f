#include "platform/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/png.h"
#include "tests/drivers/pngread.h"
#include "tests/drivers/validators.h"

namespace korval::platform {
namespace {

// The x of every pixel set in row y.
std::vector<int> set_in_row(const Raster& r, int y) {
  std::vector<int> xs;
  for (int x = 0; x < r.width(); ++x)
    if (r.at(x, y) != 0) xs.push_back(x);
  return xs;
}

TEST(Raster, LineStylesLayTheirPatternAlongTheLine) {
  struct Case {
    LineStyle style;
    std::vector<int> xs;
  };
  const std::vector<Case> cases = {
      {LineStyle::Solid, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {LineStyle::Dotted, {0, 3, 6, 9, 12}},                      // 1 on, 2 off
      {LineStyle::Dashed, {0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14}},  // 6 on, 3 off
      {LineStyle::DashDotted, {0, 1, 2, 3, 4, 5, 9, 13, 14}},     // 6 on, 3 off, 1 on, 3 off
      {LineStyle::LastDot, {14}},
      {LineStyle::None, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    Raster r(20, 3, 0);
    Pen pen;
    pen.style = c.style;
    // Two segments: the pattern goes on across the joint at x = 7.
    const std::array<Pixel, 3> line = {Pixel{0, 1}, Pixel{7, 1}, Pixel{14, 1}};
    draw_polyline(r, line, pen);
    EXPECT_EQ(set_in_row(r, 1), c.xs);
    EXPECT_TRUE(set_in_row(r, 0).empty());
  }
}

TEST(Raster, AWidePenLaysARunAcrossTheLine) {
  Raster r(10, 10, 0);
  Pen pen;
  pen.width = 3;
  const std::array<Pixel, 2> line = {Pixel{2, 5}, Pixel{7, 5}};
  draw_polyline(r, line, pen);
  for (int y : {4, 5, 6}) EXPECT_EQ(set_in_row(r, y), (std::vector<int>{2, 3, 4, 5, 6, 7})) << y;
  EXPECT_TRUE(set_in_row(r, 3).empty());
  EXPECT_TRUE(set_in_row(r, 7).empty());
}

TEST(Raster, ALineWhoseEndsShareAPixelLaysThatPixel) {
  for (int width : {1, 3}) {
    SCOPED_TRACE(width);
    Raster r(10, 10, 0);
    Pen pen;
    pen.width = width;
    const std::array<Pixel, 3> dot = {Pixel{4, 4}, Pixel{4, 4}, Pixel{4, 4}};
    draw_polyline(r, std::span<const Pixel>(dot).first(2), pen);
    int n = 0;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) n += r.at(x, y) != 0 ? 1 : 0;
    EXPECT_EQ(n, width * width);
    EXPECT_NE(r.at(4, 4), 0);
    // Inverting twice takes the dot away again.
    pen.op = RasterOp::Invert;
    Raster inverted(10, 10, 7);
    draw_polyline(inverted, dot, pen);
    EXPECT_EQ(inverted.at(4, 4), 7 ^ 255);
    draw_polyline(inverted, dot, pen);
    EXPECT_EQ(inverted.at(4, 4), 7);
  }
}

TEST(Raster, AnInvertingPenDrawsAClosedFigureOnceAndTwiceTakesItAway) {
  Raster r(40, 40, 7);
  Pen pen;
  pen.op = RasterOp::Invert;
  const std::array<Pixel, 5> box = {Pixel{5, 5}, Pixel{30, 5}, Pixel{30, 20}, Pixel{5, 20}, Pixel{5, 5}};
  draw_polyline(r, box, pen);
  int inverted = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) inverted += r.at(x, y) == (7 ^ 255) ? 1 : 0;
  EXPECT_EQ(inverted, 2 * 25 + 2 * 15);  // every outline pixel once, the corners too
  draw_polyline(r, box, pen);
  invert_frame(r, 1, 1, 10, 10);
  invert_frame(r, 1, 1, 10, 10);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(r.at(x, y), 7) << x << "," << y;
}

TEST(Raster, PolygonsFillEvenOddByPixelCentres) {
  FillSpace space;
  Raster r(40, 40, 0);
  const std::array<Pixel, 4> square = {Pixel{10, 10}, Pixel{20, 10}, Pixel{20, 20}, Pixel{10, 20}};
  fill_polygon(r, square, 1, space);
  int n = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) n += r.at(x, y);
  EXPECT_EQ(n, 100);  // pixels 10-19 across and down
  EXPECT_EQ(r.at(10, 10), 1);
  EXPECT_EQ(r.at(20, 15), 0);
  // A square drawn round twice with a smaller one inside: the inner one is crossed twice, outside.
  Raster ring(40, 40, 0);
  const std::array<Pixel, 10> twice = {Pixel{0, 0},   Pixel{30, 0},  Pixel{30, 30}, Pixel{0, 30},  Pixel{0, 0},
                                       Pixel{10, 10}, Pixel{20, 10}, Pixel{20, 20}, Pixel{10, 20}, Pixel{10, 10}};
  fill_polygon(ring, twice, 1, space);
  EXPECT_EQ(ring.at(5, 5), 1);
  EXPECT_EQ(ring.at(15, 15), 0);
  EXPECT_EQ(ring.at(25, 25), 1);
}

TEST(Raster, FiguresOutsideAreClipped) {
  Raster r(10, 10, 0);
  Pen pen;
  pen.width = 5;
  const std::array<Pixel, 2> line = {Pixel{-100, 5}, Pixel{100000, 5}};
  draw_polyline(r, line, pen);
  EXPECT_EQ(set_in_row(r, 5).size(), 10U);
  FillSpace space;
  const std::array<Pixel, 3> big = {Pixel{-50, -50}, Pixel{500, -50}, Pixel{-50, 500}};
  fill_polygon(r, big, 2, space);
  EXPECT_EQ(r.at(9, 9), 2);
  put_row(r, -3, 0, std::array<std::uint8_t, 5>{9, 9, 9, 9, 9});
  EXPECT_EQ(set_in_row(r, 0).size(), 10U);
  EXPECT_EQ(r.at(1, 0), 9);
  EXPECT_EQ(r.at(2, 0), 2);
}

TEST(Raster, AResizeKeepsTheTopLeft) {
  Raster r(4, 3, 0);
  r.put(3, 2, 5);
  r.resize(6, 2, 8);
  EXPECT_EQ(r.width(), 6);
  EXPECT_EQ(r.height(), 2);
  EXPECT_EQ(r.at(3, 1), 0);
  EXPECT_EQ(r.at(5, 0), 8);
  EXPECT_EQ(r.at(3, 2), 0);  // outside: 0
}

TEST(Png, APaletteImageThatOtherReadersRead) {
  Palette palette{};
  palette[0] = {10, 20, 30};
  palette[1] = {255, 0, 0};
  palette[200] = {0, 0, 255};
  Raster r(300, 70, 0);  // rows longer than the palette, a picture bigger than one stored block
  for (int y = 0; y < 70; ++y) r.put(y * 4, y, 1);
  r.put(299, 69, 200);
  testkit::TempDir dir;
  const std::string path = dir.file("r.png");
  ASSERT_TRUE(write_png(path, r, 300, 70, palette));
  ASSERT_TRUE(testkit::have_program("pngcheck"));
  EXPECT_EQ(testkit::run_program({"pngcheck", "-q", path}, dir.path().string()).status, 0);
  const testkit::Raster back = testkit::read_png(path);
  ASSERT_EQ(back.width, 300);
  ASSERT_EQ(back.height, 70);
  EXPECT_EQ(back.at(0, 0), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(back.at(1, 0), (std::array<int, 3>{10, 20, 30}));
  EXPECT_EQ(back.at(276, 69), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(back.at(299, 69), (std::array<int, 3>{0, 0, 255}));
  // A part of the raster only, and a file that cannot be made.
  ASSERT_TRUE(write_png(path, r, 5, 2, palette));
  EXPECT_EQ(testkit::read_png(path).width, 5);
  EXPECT_FALSE(write_png(dir.file("no/such/folder.png"), r, 5, 2, palette));
}

}  // namespace
}  // namespace korval::platform
