// Polygons: device interiors, library hatches and patterns, definitions sent
// to devices that fill themselves, polygon clipping, the errors that leave a
// polygon unfilled, and the hand-over to the hidden-line module; against the
// recording driver, every word worked out by hand.
#include "graphics/core/polygons.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "graphics/core/colours.h"
#include "graphics/core/devices.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/transform.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using testkit::golden_stream;
using testkit::recorded_lines;
using testkit::recorded_orders;
using testkit::recording;
using testkit::seen_with_values;
using Words = std::vector<std::int32_t>;
using Seen = std::vector<std::pair<int, int>>;

Words point(int subtype, float x, float y, float z) {
  return {subtype * 16 + 5, word_of(x), word_of(y), word_of(z)};
}
Words move(float x, float y) {
  return point(1, x, y, 0);
}
Words draw(float x, float y) {
  return point(3, x, y, 0);
}
// The fill-style order: value * 256 + 11 * 16 + 8.
Words fill_style(int value) {
  return {value * 256 + 184};
}
// The class-12 order of the fill kind: value * 256 + 16 + 12.
Words fill_kind(int value) {
  return {value * 256 + 28};
}
// The hatch definition: 2 * 256 + 3 * 16 + 11, the type and the angle * 100.
Words hatch_definition(int type, int angle) {
  return {571, type, angle};
}

// The closed outline of (x[i], y[i]) through the pipeline: a move, then draws back to the first.
std::vector<Words> outline(const std::vector<float>& x, const std::vector<float>& y) {
  std::vector<Words> orders = {move(x[0], y[0])};
  for (std::size_t i = 1; i <= x.size(); ++i) orders.push_back(draw(x[i % x.size()], y[i % x.size()]));
  return orders;
}

std::vector<Words> joined(std::initializer_list<std::vector<Words>> parts) {
  std::vector<Words> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const std::vector<float> kSquareX = {0, 1, 1, 0};
const std::vector<float> kSquareY = {0, 0, 1, 1};

class Polygons : public testkit::GraphicsCore {
 protected:
  void square(int fill_type) { POLY(kSquareX, kSquareY, 4, fill_type); }
};

TEST_F(Polygons, ATriangleWithTheDevicesInterior) {
  open_drawing(0);
  const std::vector<float> x = {0.1F, 0.5F, 0.3F}, y = {0.1F, 0.1F, 0.4F};
  POLY(x, y, 3, 1);
  // 440, a move, three draws ending at the first vertex, 184.
  EXPECT_EQ(recorded_orders(), joined({{fill_style(1)}, outline(x, y), {fill_style(0)}}));
  const auto& c = current_point_state();
  EXPECT_EQ(c.point, (std::array<float, 3>{0.1F, 0.1F, 0.0F}));
  EXPECT_EQ(polygon_state().fill_type, 1);
}

TEST_F(Polygons, AUnitSquareHatchedByType6) {
  open_drawing(0);
  PISIZ(0.01F, 0.01F, 0.25F);
  square(6);
  EXPECT_EQ(recorded_lines(), golden_stream("poly_hatch.txt"));
  // The hatch sent its orders directly: the next line starts with a move.
  EXPECT_TRUE(current_point_state().pen_up);
}

TEST_F(Polygons, ASquareLargerThanTheClippedWindowIsClosedAlongItsEdges) {
  WINDW(std::array<float, 4>{0, 1, 0, 1});
  CLICTL(1);
  open_drawing(0);
  POLY(std::vector<float>{-1, 2, 2, -1}, std::vector<float>{-1, -1, 2, 2}, 4, 1);
  EXPECT_EQ(recorded_lines(), golden_stream("poly_clipped.txt"));
  EXPECT_TRUE(window_state().clipping);
}

TEST_F(Polygons, Type4InSubStyle1GivesTheSameColumnsOnEveryRow) {
  recording().script.reals = {1, 1, 1, 1, 0.1F, 1, 0.1F};
  open_drawing(4);
  PITYP(2);
  POLY(std::vector<float>{0.12F, 0.52F, 0.52F, 0.12F}, std::vector<float>{0.12F, 0.12F, 0.52F, 0.52F}, 4, 4);
  EXPECT_EQ(recorded_lines(), golden_stream("poly_pattern.txt"));
}

// A hatch line through a vertex where two edges meet crosses the polygon there once.
TEST_F(Polygons, AVertexOnAHatchLineCountsOnce) {
  open_drawing(0);
  PISIZ(0.01F, 0.01F, 0.25F);
  const std::vector<float> x = {0.5F, 1, 0.5F, 0}, y = {0, 0.5F, 1, 0.5F};
  POLY(x, y, 4, 6);
  // The line y = 0 meets the lowest vertex (both edges from it go up): one crossing from each,
  // a segment of no length. The line y = 0.5 passes through the two side vertices: the edges
  // above them cross it, the ones below end there.
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{fill_kind(1), move(0.5F, 0), draw(0.5F, 0),
                                                   move(0.25F, 0.25F), draw(0.75F, 0.25F), move(0, 0.5F),
                                                   draw(1, 0.5F), move(0.25F, 0.75F), draw(0.75F, 0.75F)}));
}

// A hatch line may cross the outline any number of times: a comb of twelve teeth gives twelve
// segments on each line through them.
TEST_F(Polygons, AHatchLineWithManyCrossings) {
  open_drawing(0);
  PISIZ(0.01F, 0.01F, 0.25F);
  std::vector<float> x = {0, 1.2F, 1.2F}, y = {0, 0, 0.2F};
  for (int k = 11; k >= 0; --k) {
    const float left = 0.1F * static_cast<float>(k);
    for (const auto& [px, py] : std::vector<std::pair<float, float>>{
             {left + 0.05F, 0.2F}, {left + 0.05F, 1}, {left, 1}, {left, 0.2F}})
      if (k > 0 || px > 0 || py > 0.5F) {
        x.push_back(px);
        y.push_back(py);
      }
  }
  POLY(x, y, static_cast<int>(x.size()), 6);
  EXPECT_TRUE(testkit::recording_exit().seen.empty());
  const auto orders = recorded_orders();
  // The line y = 0 along the base; the lines 0.25, 0.5, 0.75 through every tooth.
  ASSERT_EQ(orders.size(), 1U + 2U * (1 + 3 * 12));
  EXPECT_EQ(orders[1], move(0, 0));
  EXPECT_EQ(orders[2], draw(1.2F, 0));
  for (int line = 0; line < 3; ++line)
    for (int k = 0; k < 12; ++k) {
      const auto& m = orders[static_cast<std::size_t>(3 + 2 * (12 * line + k))];
      EXPECT_NEAR(real_of(m[1]), 0.1F * static_cast<float>(k), 1e-6) << line << " " << k;
      EXPECT_NEAR(real_of(m[2]), 0.25F * static_cast<float>(line + 1), 1e-6) << line << " " << k;
    }
}

// The hatch lines go through the reference point, spaced by the hatch spacing; a spacing not
// above the window's tolerance keeps the old one.
TEST_F(Polygons, HatchLinesGoThroughTheReferencePoint) {
  open_drawing(0);
  PISIZ(0.01F, 0.01F, 0.5F);
  PISIZ(0.0F, -1.0F, 0.0F);
  EXPECT_EQ(polygon_state().hatch_spacing, 0.5F);
  EXPECT_EQ(polygon_state().pattern_width, 0.01F);
  PIREF(3.0F, 0.25F);
  square(6);
  // Lines at y = 0.25 + 0.5 k: -0.25 (at or below the lowest y) crosses nothing, 0.25 and 0.75 do.
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{fill_kind(1), move(0, 0.25F), draw(1, 0.25F),
                                                   move(0, 0.75F), draw(1, 0.75F)}));
}

// Hatches at every library angle over random star-shaped polygons: each segment ends on the
// outline, its middle lies inside, it lies on a line through the reference point at the type's
// angle at a whole number of spacings, and the segments cover the area.
TEST_F(Polygons, LibraryHatchesCoverThePolygonOnTheirLines) {
  open_drawing(0);
  const float spacing = 0.01F;
  PISIZ(0.01F, 0.01F, spacing);
  PIREF(0.013F, -0.007F);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> radius(0.1F, 0.45F);
  for (int type = 3; type <= 14; ++type) {
    const int n = 5 + type;
    std::vector<float> x, y;
    for (int i = 0; i < n; ++i) {
      const float a = 6.2831853F * static_cast<float>(i) / static_cast<float>(n), r = radius(random);
      x.push_back(0.5F + r * std::cos(a));
      y.push_back(0.5F + r * std::sin(a));
    }
    double area = 0;
    for (int i = 0; i < n; ++i) area += 0.5 * (x[i] * y[(i + 1) % n] - x[(i + 1) % n] * y[i]);
    recording().requests.clear();
    POLY(x, y, n, type);
    const auto orders = recorded_orders();
    ASSERT_GE(orders.size(), 3U);
    const double angle = polygon_state().hatch_angles[static_cast<std::size_t>(3 + (type - 3) % 8 - 3)];
    const double c = std::cos(angle), s = std::sin(angle);
    double length = 0;
    for (std::size_t k = 1; k + 1 < orders.size(); k += 2) {
      const double x1 = real_of(orders[k][1]), y1 = real_of(orders[k][2]);
      const double x2 = real_of(orders[k + 1][1]), y2 = real_of(orders[k + 1][2]);
      // On a line: the offset across the lines from the reference point is a whole number of spacings.
      const double across = (-s * (x1 - 0.013) + c * (y1 + 0.007)) / spacing;
      EXPECT_NEAR(across, std::round(across), 1e-3) << "type " << type;
      EXPECT_NEAR(-s * (x2 - x1) + c * (y2 - y1), 0.0, 1e-5) << "type " << type;
      // Inside: the middle by the even-odd rule.
      const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
      bool inside = false;
      for (int i = 0, j = n - 1; i < n; j = i++)
        if ((y[i] > my) != (y[j] > my) && mx < (x[j] - x[i]) * (my - y[i]) / (y[j] - y[i]) + x[i])
          inside = !inside;
      if (std::hypot(x2 - x1, y2 - y1) > 1e-4) {
        EXPECT_TRUE(inside) << "type " << type << " at " << mx << " " << my;
      }
      length += std::hypot(x2 - x1, y2 - y1);
    }
    EXPECT_NEAR(length * spacing, area, 0.03 * area) << "type " << type;
  }
}

TEST_F(Polygons, FillModesAndPatternsTheDeviceCannotTake) {
  struct Case {
    std::string name;
    int capability;
    int mode;
    std::vector<Words> first;  // the orders before the outline or the fill
  };
  const std::vector<Case> cases = {
      // The automatic mode hatches unless the device prefers patterns (bit value 32).
      {"automatic hatch", 0, 0, {fill_kind(1)}},
      // Preferring patterns but able to draw none (no bit value 2, 4 or 8): fill type 2.
      {"automatic pattern drawn as type 2", 32, 0, {fill_kind(2), fill_style(2)}},
      {"pattern drawn as type 2", 0, 2, {fill_kind(2), fill_style(2)}},
      // Bit value 2 (a device stroking text) allows library patterns too. The driver answers no
      // pixel size: the 1.0 the inquiry puts in, one pixel a unit; the square covers pixel 1 of row
      // 0, type 6's cell 4 * (4 - 1 - 0) + 1 + 1 = 14, which is not set.
      {"a device stroking text takes library patterns", 2, 2, {fill_kind(2), {3 * 256 + 107, 1, 0, 0}}},
  };
  for (const Case& c : cases) {
    if (picture_state().open_picture != 0) ENDPIC();
    RLSDEV(kRecCode);
    open_drawing(c.capability);
    PISIZ(0.01F, 0.01F, 0.5F);
    PITYP(c.mode);
    square(6);
    const auto orders = recorded_orders();
    ASSERT_GE(orders.size(), c.first.size()) << c.name;
    EXPECT_EQ(
        std::vector<Words>(orders.begin(), orders.begin() + static_cast<std::ptrdiff_t>(c.first.size())),
        c.first)
        << c.name;
    if (c.first.back() == fill_style(2)) {
      EXPECT_EQ(orders.back(), fill_style(0)) << c.name;
    }
  }
}

// Sub-style 0: the device fills; a library type's definition goes first, once per device, and
// again after HTCDEF changed its angle. A type of 128 or more carries its high part in the
// class-12 order.
TEST_F(Polygons, TheDeviceFillsAndHoldsTheDefinitions) {
  open_drawing(0);
  polygon_state().sub_style = 0;
  PITYP(1);
  square(6);
  square(6);
  HTCDEF(6, 0.5F);
  square(6);
  const auto body = outline(kSquareX, kSquareY);
  EXPECT_EQ(recorded_orders(), joined({{fill_kind(1), hatch_definition(6, 0), fill_style(6)},
                                       body,
                                       {fill_style(0)},
                                       {fill_kind(1), fill_style(6)},
                                       body,
                                       {fill_style(0)},
                                       {fill_kind(1), hatch_definition(6, 50), fill_style(6)},
                                       body,
                                       {fill_style(0)}}));
  recording().requests.clear();
  // 300: high part (300 - 128) / 128 = 1, the type 128 + 300 mod 128 = 172; value 1 + 4 * 1.
  square(300);
  EXPECT_EQ(recorded_orders(), joined({{fill_kind(5), fill_style(172)}, body, {fill_style(0)}}));
  // Patterns of type 5: its four cells hold the colour indexes 1-4 (2 * 2 + 3 words).
  recording().requests.clear();
  PITYP(2);
  square(5);
  EXPECT_EQ(recorded_orders()[1], (Words{7 * 256 + 2 * 16 + 11, 5, 2, 2, 1, 2, 3, 4}));
}

// A device that hatches itself (bit value 16) gets the definition and the vertices as point
// orders up to its highest hatch type, count B; beyond it the library hatches (count A, the
// highest pattern type, bounds no hatch).
TEST_F(Polygons, ADeviceThatHatchesItselfUpToItsHighestType) {
  open_drawing(16 | (3 << 11) | (8 << 7));  // count B = 3 + 2 = 5, count A = 10
  PISIZ(0.01F, 0.01F, 0.5F);
  square(4);
  // 1.5707964 * 100 = 157.07964: 157.
  EXPECT_EQ(recorded_orders(), joined({{fill_kind(1), hatch_definition(4, 157), fill_style(4)},
                                       outline(kSquareX, kSquareY),
                                       {fill_style(0)}}));
  recording().requests.clear();
  square(6);
  EXPECT_EQ(recorded_orders(),
            (std::vector<Words>{fill_kind(1), move(0, 0), draw(1, 0), move(0, 0.5F), draw(1, 0.5F)}));
}

// A device that fills patterns itself (bit value 8) gets the definition and the vertices up to its
// highest pattern type, count A (7 with five user patterns 3-7); beyond it the library fills in
// the device's pixels (count B, the highest hatch type, bounds no pattern). The driver answers no
// pixel size: one pixel a unit, so the unit square is pixel 1 of row 0, type 8's cell 4 * 3 + 1 +
// 1 = 14, which is not set.
TEST_F(Polygons, ADeviceThatFillsPatternsUpToItsHighestType) {
  open_drawing(8 | (5 << 7) | (8 << 11));  // count A = 5 + 2 = 7, count B = 10
  PITYP(2);
  square(7);
  // Type 7's 4 x 4 tile: cells 1, 6, 11 and 14 set; 16 cells + 3 words.
  EXPECT_EQ(recorded_orders(),
            joined({{fill_kind(2),
                     {19 * 256 + 2 * 16 + 11, 7, 4, 4, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0},
                     fill_style(7)},
                    outline(kSquareX, kSquareY),
                    {fill_style(0)}}));
  recording().requests.clear();
  square(8);
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{fill_kind(2), {3 * 256 + 107, 1, 0, 0}}));
}

TEST_F(Polygons, HtcdefOfADeviceHatchAndOfALibraryType) {
  open_drawing(0);
  for (int slot = 1; slot <= kDeviceSlots; ++slot) fill_sent(slot) = 0xFFFF;
  HTCDEF(12, 1.0F);
  EXPECT_EQ(recorded_orders(), std::vector<Words>{hatch_definition(12, 100)});
  EXPECT_EQ(polygon_state().hatch_angles[2], 0.7853982F);
  HTCDEF(5, 0.25F);
  EXPECT_EQ(polygon_state().hatch_angles[2], 0.25F);
  // Type 5's hatch is held by no device any more; its pattern and the other types still are.
  for (int slot = 1; slot <= kDeviceSlots; ++slot) EXPECT_EQ(fill_sent(slot), 0xFFFFU & ~(1U << 2)) << slot;
  EXPECT_EQ(recorded_orders().size(), 1U);
}

// A pattern of 16 x 16 cells takes three definition orders: 116, 118 and 22 cells.
TEST_F(Polygons, ALargePatternDefinitionContinues) {
  open_drawing(0);
  std::vector<int> cells(256);
  for (int k = 0; k < 256; ++k) cells[static_cast<std::size_t>(k)] = k % 7;
  send_pattern(9, 16, 16, cells);
  const auto orders = recorded_orders();
  ASSERT_EQ(orders.size(), 3U);
  Words first = {119 * 256 + 43, 9, 16, 16}, second = {119 * 256 + 43, 9 + 256},
        third = {23 * 256 + 43, 9 + 256};
  for (int k = 0; k < 116; ++k) first.push_back(k % 7);
  for (int k = 116; k < 234; ++k) second.push_back(k % 7);
  for (int k = 234; k < 256; ++k) third.push_back(k % 7);
  EXPECT_EQ(orders, (std::vector<Words>{first, second, third}));
  EXPECT_EQ(recording().requests[0].length, 120);
}

// A span longer than 117 pixels continues in further runs, each x past the pixels sent.
TEST_F(Polygons, LongSpansContinue) {
  open_drawing(0);
  std::vector<int> indexes(300, 1);
  indexes[117] = 5;
  PATSPN(10, 3, indexes);
  const auto orders = recorded_orders();
  ASSERT_EQ(orders.size(), 3U);
  EXPECT_EQ(orders[0].size(), 120U);
  EXPECT_EQ((Words{orders[0][0], orders[0][1], orders[0][2]}), (Words{119 * 256 + 107, 10, 3}));
  EXPECT_EQ((Words{orders[1][0], orders[1][1], orders[1][2], orders[1][3]}),
            (Words{119 * 256 + 107, 127, 3, 5}));
  EXPECT_EQ((Words{orders[2][0], orders[2][1], orders[2][2]}), (Words{68 * 256 + 107, 244, 3}));
}

TEST_F(Polygons, APatternWithoutAPixelSizeIsFilledAsType2) {
  recording().script.reals = {1, 1, 1, 1, 0.0F, 1, 0.0F};
  open_drawing(4);
  PITYP(2);
  square(7);
  const auto orders = recorded_orders();
  EXPECT_EQ(orders, joined({{fill_kind(2), fill_style(2)}, outline(kSquareX, kSquareY), {fill_style(0)}}));
}

// Polygons the library cannot fill are reported at severity 2 and drawn as their outline.
TEST_F(Polygons, PolygonsThatCannotBeFilledAreOutlined) {
  open_drawing(4);
  PISIZ(0.01F, 0.01F, 0.5F);
  polygon_state().sub_style = 2;
  // Its own plane: three vertices on one line have no plane: 522.
  const std::vector<float> x = {0, 1, 2}, y = {0, 1, 2}, z = {0, 0, 0};
  POLY3(x, y, z, 3, 6);
  EXPECT_EQ(seen_with_values(), (Seen{{522, 0}}));
  EXPECT_EQ(recorded_orders(), joined({{fill_kind(1)}, outline(x, y)}));

  // A transformation without an inverse (z flattened) gives the plane no user coordinates: 502.
  testkit::compose(testkit::from_rows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}}));
  recording().requests.clear();
  testkit::recording_exit().seen.clear();
  POLY3(kSquareX, kSquareY, std::vector<float>{0, 0, 0, 0}, 4, 6);
  ASSERT_EQ(seen_with_values().size(), 1U);
  EXPECT_EQ(seen_with_values()[0].first, 502);
  EXPECT_EQ(recorded_orders(), joined({{fill_kind(1)}, outline(kSquareX, kSquareY)}));
  IDEN();

  // A pattern in a plane seen edge-on has no way from pixels back into the plane: 502.
  recording().script.reals = {1, 1, 1, 1, 0.1F, 1, 0.1F};
  PITYP(2);
  recording().requests.clear();
  testkit::recording_exit().seen.clear();
  POLY3(std::vector<float>{0.1F, 0.5F, 0.5F, 0.1F}, std::vector<float>{0.5F, 0.5F, 0.5F, 0.5F},
        std::vector<float>{0.1F, 0.1F, 0.5F, 0.5F}, 4, 6);
  EXPECT_EQ(seen_with_values(), (Seen{{502, 1}}));

  // A vertex that is not finite: 542; the outline's segments from it never reach the driver. POLY
  // draws at the current z, 0.1 since the last polygon's first vertex.
  polygon_state().sub_style = 1;
  PITYP(1);
  recording().requests.clear();
  testkit::recording_exit().seen.clear();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  POLY(std::vector<float>{0, 1, nan, 0}, kSquareY, 4, 6);
  EXPECT_EQ(seen_with_values(), (Seen{{542, 0}}));
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{fill_kind(1), point(1, 0, 0, 0.1F), point(3, 1, 0, 0.1F),
                                                   point(1, 0, 1, 0.1F), point(3, 0, 0, 0.1F)}));
}

// A hatch in the polygon's own plane: the square standing upright in the x-z plane, hatched at
// angle 0 in its plane, gives lines of constant height there.
TEST_F(Polygons, AHatchInThePolygonsPlane) {
  open_drawing(0);
  PISIZ(0.01F, 0.01F, 0.5F);
  polygon_state().sub_style = 2;
  POLY3(kSquareX, std::vector<float>{0.5F, 0.5F, 0.5F, 0.5F}, kSquareY, 4, 6);
  const auto orders = recorded_orders();
  ASSERT_EQ(orders.size(), 5U);
  // The normal (0, -1, 0) turns onto z about the x axis: the plane's x is the window's x and its y
  // the window's z. Lines at plane y = 0 and 0.5, that is z = 0 and z = 0.5.
  for (std::size_t k = 1; k < orders.size(); ++k) {
    EXPECT_NEAR(real_of(orders[k][2]), 0.5, 1e-6);
    EXPECT_NEAR(real_of(orders[k][3]), k <= 2 ? 0.0 : 0.5, 1e-6);
    EXPECT_NEAR(real_of(orders[k][1]), k % 2 == 1 ? 0.0 : 1.0, 1e-6);
  }
}

// The clipper's faces in homogeneous coordinates: four for a window of two axes, six otherwise.
TEST_F(Polygons, TheClipperCutsOnEveryFace) {
  struct Case {
    std::string name;
    int axes;
    std::vector<Point4> in;
    std::vector<Point4> out;
  };
  const std::vector<Case> cases = {
      {"wholly inside: passed on with its closing vertex",
       2,
       {{0.2F, 0.2F, 0, 1}, {0.8F, 0.2F, 0, 1}, {0.5F, 0.8F, 0, 1}, {0.2F, 0.2F, 0, 1}},
       {{0.2F, 0.2F, 0, 1}, {0.8F, 0.2F, 0, 1}, {0.5F, 0.8F, 0, 1}, {0.2F, 0.2F, 0, 1}}},
      {"wholly outside: nothing", 2, {{2, 2, 0, 1}, {3, 2, 0, 1}, {3, 3, 0, 1}, {2, 2, 0, 1}}, {}},
      // (0.5, -0.5) to (1.5, 0.5) leaves x <= 1 at (1, 0); the y face then cuts from (0.5, -0.5).
      // xmax: the edge out to (1.5, 0.5) leaves at (1, 0), the one back enters at (1, 0.5). ymin:
      // the edge down to (0.5, -0.5) leaves at (0.5, 0); (1, 0) lies on the face, inside, so the
      // edge up to it enters there and passes it on once more.
      {"a corner cut off",
       2,
       {{0.5F, 0.5F, 0, 1}, {0.5F, -0.5F, 0, 1}, {1.5F, 0.5F, 0, 1}, {0.5F, 0.5F, 0, 1}},
       {{0.5F, 0.5F, 0, 1},
        {0.5F, 0, 0, 1},
        {1, 0, 0, 1},
        {1, 0, 0, 1},
        {1, 0.5F, 0, 1},
        {0.5F, 0.5F, 0, 1}}},
      // Weights of 2: the bounds scale with w, x = 3 at w = 2 is outside xmax = 1.
      {"homogeneous points",
       2,
       {{1, 1, 0, 2}, {3, 1, 0, 2}, {1, 1, 0, 2}},
       {{1, 1, 0, 2}, {2, 1, 0, 2}, {2, 1, 0, 2}, {1, 1, 0, 2}}},
      // Three axes: z beyond 1 is cut too.
      {"a z face",
       3,
       {{0.5F, 0.5F, 0.5F, 1}, {0.5F, 0.5F, 1.5F, 1}, {0.5F, 0.6F, 0.5F, 1}, {0.5F, 0.5F, 0.5F, 1}},
       {{0.5F, 0.5F, 0.5F, 1},
        {0.5F, 0.5F, 1, 1},
        {0.5F, 0.55F, 1, 1},
        {0.5F, 0.6F, 0.5F, 1},
        {0.5F, 0.5F, 0.5F, 1}}},
  };
  for (const Case& c : cases) {
    const std::array<float, 6> bounds = {0, 1, 0, 1, 0, 1};
    STOWIN(c.axes, bounds);
    std::vector<Point4> out;
    for (std::size_t i = 0; i < c.in.size(); ++i) POLCLP(c.in[i], i + 1 == c.in.size(), out);
    ASSERT_EQ(out.size(), c.out.size()) << c.name;
    for (std::size_t i = 0; i < out.size(); ++i)
      for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(out[i][k], c.out[i][k], 1e-6) << c.name << " vertex " << i;
  }
}

// A clipped polygon of more than 10000 vertices is closed at the 10000th: error 512 once.
TEST_F(Polygons, AClippedPolygonIsClosedAtTheLastVertex) {
  WINDW(std::array<float, 4>{0, 1, 0, 1});
  CLICTL(1);
  open_drawing(0);
  // 8000 vertices, every other one outside the window: each of those becomes two crossings or more.
  std::vector<float> x, y;
  for (int i = 0; i < 8000; ++i) {
    const float a = 6.2831853F * static_cast<float>(i) / 8000.0F;
    const float r = i % 2 == 0 ? 0.3F : 2.0F;
    x.push_back(0.5F + r * std::cos(a));
    y.push_back(0.5F + r * std::sin(a));
  }
  POLY(x, y, 8000, 1);
  EXPECT_EQ(seen_with_values(), (Seen{{512, 10001}}));
  // The fill-style order, a move, 10000 draws (the last back to the first vertex), the end.
  const auto orders = recorded_orders();
  ASSERT_EQ(orders.size(), 10003U);
  EXPECT_EQ(orders[1][0], 21);
  EXPECT_EQ((Words{orders[10001][1], orders[10001][2]}), (Words{orders[1][1], orders[1][2]}));
}

TEST_F(Polygons, AnEdgeColourOutlinesTheFill) {
  open_drawing(0);
  PISIZ(0.01F, 0.01F, 0.5F);
  polygon_state().edge_colour = 3;
  square(6);
  // After the hatch: colour index 3's level (green, 30), the outline, colour 1's level (white, 0).
  EXPECT_EQ(recorded_orders(), joined({{fill_kind(1), move(0, 0), draw(1, 0), move(0, 0.5F), draw(1, 0.5F)},
                                       {{30 * 256 + 56}},
                                       outline(kSquareX, kSquareY),
                                       {{56}}}));
  EXPECT_EQ(colour_state().current, 1);
}

// While collection is on, the polygon goes to the hidden-line module in window coordinates before
// it is filled, the hatch hands over its angle and spacing, and the outline's own points do not go
// to the line collector.
TEST_F(Polygons, TheHiddenLineModuleGetsThePolygonAndItsHatch) {
  static std::vector<std::string> seen;
  seen.clear();
  set_hidden_line_polygon([](std::span<const std::array<float, 3>> v, int type) {
    std::string line = "polygon " + std::to_string(type) + ":";
    for (const auto& p : v)
      line += " " + testkit::golden_word(word_of(p[0])) + "," + testkit::golden_word(word_of(p[1]));
    seen.push_back(line + " orders " + std::to_string(recorded_orders().size()));
  });
  set_hidden_line_hatch([](float angle, float spacing) {
    seen.push_back("hatch " + std::to_string(angle) + " " + std::to_string(spacing) + " orders " +
                   std::to_string(recorded_orders().size()));
  });
  set_hidden_line_point([](const std::array<float, 3>&, int) { seen.push_back("point"); });
  open_drawing(0);
  PISIZ(0.01F, 0.01F, 0.5F);
  // A translation by (1, 2): the module gets window coordinates.
  testkit::compose(testkit::from_rows({{{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  run_switch(kHiddenLineSwitch) = 1;
  square(7);
  EXPECT_EQ(run_switch(kHiddenLineSwitch), 1);
  ASSERT_EQ(seen.size(), 2U);
  // Before the fill, after the class-12 order only.
  EXPECT_EQ(seen[0], "polygon 7: 1,2 2,2 2,3 1,3 orders 1");
  EXPECT_EQ(seen[1].substr(0, 14), "hatch 2.748894");
  EXPECT_EQ(seen[1].substr(seen[1].find(' ', 7)),
            " 0.500000 orders " + std::to_string(recorded_orders().size()));
  set_hidden_line_polygon(nullptr);
  set_hidden_line_hatch(nullptr);
  set_hidden_line_point(nullptr);
  run_switch(kHiddenLineSwitch) = 0;
}

TEST_F(Polygons, ArgumentsAreChecked) {
  open_drawing(0);
  const std::vector<float> x = {0, 1, 1}, y = {0, 0, 1};
  POLY(x, y, 2, 1);                                // n below 3: argument 3, taken as 3
  POLY(x, y, 3, 200);                              // fill type above 127: argument 4, taken as 127
  POLY3(x, y, std::vector<float>{0, 0, 0}, 3, 0);  // argument 5, taken as 1
  PITYP(5);
  HTCDEF(2, 0.0F);
  EXPECT_EQ(seen_with_values(), (Seen{{113, 2}, {113, 200}, {113, 0}, {113, 5}, {113, 2}}));
  std::vector<int> arguments;
  for (const auto& s : testkit::recording_exit().seen) arguments.push_back(s[callstate::kArgument]);
  EXPECT_EQ(arguments, (std::vector<int>{3, 4, 5, 1, 1}));
  EXPECT_EQ(polygon_state().fill_mode, 2);
  ENDPIC();
  recording().requests.clear();
  testkit::recording_exit().seen.clear();
  POLY(x, y, 3, 1);  // no picture: 82, nothing drawn
  EXPECT_EQ(seen_with_values(), (Seen{{82, 0}}));
  EXPECT_TRUE(recorded_orders().empty());
}

}  // namespace
}  // namespace korval
