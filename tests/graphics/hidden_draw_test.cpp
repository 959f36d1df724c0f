// The drawing of the visible pieces through the core's public routines, against
// the recording driver: hand-made streams of a hole with and without its
// bridges and of lines in their own colours and pens, how each kind of polygon
// is filled in each colour mode, the state INSHID puts back, and the calls as
// the picture module makes them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/core/colours.h"
#include "graphics/core/hidden.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/transform.h"
#include "tests/graphics/hidden_fixture.h"

namespace korval {
namespace {

using testkit::golden_stream;
using testkit::recorded_lines;
using testkit::recorded_orders;
using testkit::recording;
using testkit::seen_codes;
using Words = std::vector<std::int32_t>;

// POLY3 with the vertices (x, y) at z.
void poly3(const std::vector<std::array<float, 2>>& points, float z, int fill_type) {
  std::vector<float> x, y, zs;
  for (const auto& p : points) x.push_back(p[0]), y.push_back(p[1]), zs.push_back(z);
  POLY3(x, y, zs, static_cast<int>(points.size()), fill_type);
}

void inshid(std::vector<int> options) {
  INSHID(options, static_cast<int>(options.size()));
}

class Drawing : public testkit::HiddenLines {
 protected:
  // The diamond before the square of the hole streams, collected through POLY3.
  void hole_scene() {
    COTIND(2);
    poly3({{0.1F, 0.1F}, {0.5F, 0.1F}, {0.5F, 0.5F}, {0.1F, 0.5F}}, 0.1F, 2);
    COTIND(5);
    poly3({{0.3F, 0.25F}, {0.35F, 0.3F}, {0.3F, 0.35F}, {0.25F, 0.3F}}, 0.3F, 1);
    recording().requests.clear();
  }
};

TEST_F(Drawing, AHoleIsOutlinedWithItsBridgesOnlyWhenEveryEdgeIs) {
  hole_scene();
  inshid({0, 2});
  EXPECT_EQ(recorded_lines(), golden_stream("hidden_hole_all_edges.txt"));
  recording().requests.clear();
  inshid({0, 0, 0});
  EXPECT_EQ(recorded_lines(), golden_stream("hidden_hole_visible_edges.txt"));
  EXPECT_TRUE(seen_codes().empty());
}

TEST_F(Drawing, LinesAreDrawnInTheirOwnColourAndPen) {
  COTIND(5);
  poly3({{0.26F, 0.26F}, {0.36F, 0.26F}, {0.36F, 0.36F}, {0.26F, 0.36F}}, 0.5F, 1);
  COTIND(4);
  LINE3(0.255F, 0.3F, 0.1F, 0);
  LINE3(0.37F, 0.3F, 0.1F, 3);
  COTIND(6);
  LINE3(0.9F, 0.9F, 0, 0);
  LINE3(0.95F, 0.95F, 0, 1);
  recording().requests.clear();
  inshid({99, 0});
  EXPECT_EQ(recorded_lines(), golden_stream("hidden_lines_mode99.txt"));
}

// What one square's drawing sends, by kind and colour mode: the colours selected, the fill-style
// orders' values, the class-12 orders' values, the hatch definitions (type, angle * 100), and the
// draws of the module's own outline (after the last fill-style order).
struct Sent {
  std::vector<int> colours, fill_styles, fill_kinds;
  std::vector<std::array<int, 2>> hatches;
  int outline_draws = 0;
};

Sent sent() {
  Sent s;
  int draws_after_fill = 0;
  for (const Words& w : recorded_orders()) {
    const int word = w[0];
    if (word == 267) s.colours.push_back(w[1]);
    if (word % 256 == 11 * 16 + 8) s.fill_styles.push_back(word / 256), draws_after_fill = 0;
    if (word % 256 == 16 + 12) s.fill_kinds.push_back(word / 256);
    if (word % 256 == 3 * 16 + 11) s.hatches.push_back({w[1], w[2]});
    if (word == 53) ++draws_after_fill;
  }
  s.outline_draws = draws_after_fill;
  return s;
}

struct KindCase {
  std::string name;
  int fill_type, fill_mode, sub_style, colour_mode;
  std::vector<int> colours, fill_styles, fill_kinds;
  std::vector<std::array<int, 2>> hatches;
  int outline_draws;  // -1: not counted (the library's hatch lines are draws too)
};

std::ostream& operator<<(std::ostream& out, const KindCase& c) {
  return out << c.name;
}

class Kinds : public testkit::HiddenLines, public ::testing::WithParamInterface<KindCase> {};

// A square collected in colour 5 with the polygon state of the case, resolved with the colour mode
// after colour 2 was selected. The last colour order puts colour 2 back.
TEST_P(Kinds, FillAndOutlineAsTheirWordsSay) {
  const KindCase& c = GetParam();
  recording().script.features = {0, 0, 1};
  PolygonState& ps = polygon_state();
  COTIND(5);
  ps.fill_mode = c.fill_mode;
  ps.sub_style = c.sub_style;
  poly3({{0.1F, 0.1F}, {0.3F, 0.1F}, {0.3F, 0.3F}, {0.1F, 0.3F}}, 0.2F, c.fill_type);
  ps.fill_mode = 0;
  ps.sub_style = 1;
  COTIND(2);
  recording().requests.clear();
  inshid({0, 0, c.colour_mode});
  const Sent s = sent();
  EXPECT_EQ(s.colours, c.colours);
  EXPECT_EQ(s.fill_styles, c.fill_styles);
  EXPECT_EQ(s.fill_kinds, c.fill_kinds);
  EXPECT_EQ(s.hatches, c.hatches);
  if (c.outline_draws >= 0) {
    EXPECT_EQ(s.outline_draws, c.outline_draws);
  }
  EXPECT_EQ(ps.fill_mode, 0);
  EXPECT_EQ(ps.sub_style, 1);
  EXPECT_FLOAT_EQ(ps.hatch_angles[0], 2.3561945F);
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, Kinds,
    ::testing::Values(
        // Solid: filled with fill type 1 in F = 5, no outline (E = -1).
        KindCase{"solid", 1, 0, 1, 0, {5, 2}, {1, 0}, {}, {}, 0},
        // Colour modes 1 and 3: outlined in F; 3 selects colour 1 first and no colour after.
        KindCase{"solid in colour mode 1", 1, 0, 1, 1, {5, 2}, {}, {}, {}, 4},
        KindCase{"solid in colour mode 3", 1, 0, 1, 3, {1, 2}, {}, {}, {}, 4},
        // Colour mode 2: in E when there is one, else F.
        KindCase{"solid in colour mode 2", 1, 0, 1, 2, {5, 2}, {}, {}, {}, 4},
        // Outline only: E = the colour at collection, 5.
        KindCase{"outline only", 2, 0, 1, 0, {5, 2}, {}, {}, {}, 4},
        // Pattern type 5 in sub-style 1: F = 21; POLY3 with fill mode 2, type 5, sub-style 1 (class
        // 12 value 2). The device has none of the pattern capability bits: filled as type 2. No
        // colour for a pattern.
        KindCase{"pattern", 5, 2, 1, 0, {}, {2, 0}, {2}, {}, 0},
        // Colour modes: a pattern is outlined in E, or 1 when there is none.
        KindCase{"pattern in colour mode 1", 5, 2, 1, 1, {1, 2}, {}, {}, {}, 4},
        // Hatch type 4 (90 degrees) in sub-style 0: kind -(900 + 3); drawn as type 3 in sub-style 0
        // with hatch angle 3 set to pi / 2: class 12 value 1, the device gets type 3's definition
        // (angle * 100 = 157), then the fill-style orders 3 and 0. Angle 3 is put back.
        KindCase{"device-filled hatch", 4, 1, 0, 0, {5, 2}, {3, 0}, {1}, {{3, 157}}, 0},
        // Fill type 12, a device hatch: kind -(48 + 1); drawn as type 12 in fill mode 1 and
        // sub-style 1, hatched by the library (class 12 value 1, no fill-style orders).
        KindCase{"device hatch type", 12, 1, 1, 0, {5, 2}, {}, {1}, {}, -1}));

TEST_F(Drawing, ALibraryHatchKeepsItsAngleAndSpacing) {
  // Type 4 at 90 degrees, spacing 0.01: vertical hatch lines 0.01 apart over the square's width.
  recording().script.features = {0, 0, 1};
  poly3({{0.1F, 0.1F}, {0.3F, 0.1F}, {0.3F, 0.3F}, {0.1F, 0.3F}}, 0.2F, 4);
  EXPECT_EQ(hlhs_state().polygons[1].kind, 903);
  EXPECT_FLOAT_EQ(hlhs_state().polygons[1].spacing, 10);
  recording().requests.clear();
  inshid({0});
  // Each hatch line a move and a draw at one x; the lines 0.01 apart.
  std::vector<float> xs;
  const std::vector<Words> orders = recorded_orders();
  for (std::size_t k = 1; k < orders.size(); ++k)
    if (orders[k][0] == 53 && orders[k - 1][0] == 21) {
      EXPECT_FLOAT_EQ(real_of(orders[k][1]), real_of(orders[k - 1][1])) << k;
      xs.push_back(real_of(orders[k][1]));
    }
  ASSERT_GE(xs.size(), 19U);
  for (std::size_t k = 1; k < xs.size(); ++k) EXPECT_NEAR(std::fabs(xs[k] - xs[k - 1]), 0.01F, 1e-4) << k;
  EXPECT_FLOAT_EQ(polygon_state().hatch_angles[0], 2.3561945F);
}

TEST_F(Drawing, WhatINSHIDSwitchesIsPutBack) {
  CLICTL(1);
  PolygonState& ps = polygon_state();
  ps.edge_colour = 7;
  ps.hatch_spacing = 0.02F;
  poly3({{0.1F, 0.1F}, {0.3F, 0.1F}, {0.3F, 0.3F}, {0.1F, 0.3F}}, 0.2F, 4);
  COTIND(3);
  HTCDEF(3, 1.0F);
  const GraphicsCallState before = graphics_call_state();
  const TransformationState& t = transformation_state();
  const int depth = t.depth;
  inshid({0, 0, 3});
  EXPECT_TRUE(window_state().clipping);
  EXPECT_EQ(run_switch(kHiddenLineSwitch), 1);
  EXPECT_EQ(ps.edge_colour, 7);
  EXPECT_EQ(colour_state().current, 3);
  EXPECT_FLOAT_EQ(ps.hatch_spacing, 0.02F);
  EXPECT_FLOAT_EQ(ps.hatch_angles[0], 1.0F);
  EXPECT_EQ(ps.fill_mode, 0);
  EXPECT_EQ(ps.sub_style, 1);
  EXPECT_EQ(t.depth, depth);
  // The call state shows INSHID's own call, whatever it called on the way.
  const GraphicsCallState& after = graphics_call_state();
  EXPECT_EQ(after[callstate::kRoutine], kInshidRoutine);
  EXPECT_EQ(after[callstate::kCallNumber], before[callstate::kCallNumber] + 1);
}

// The picture module's calls: NITHID after an empty picture with hidden lines on, or NITHID and
// HIDCTL(0) with them off; BFACEV(1) and (0) round the faces; INSHID in a picture of its own with
// mode 99, option 2 = 0 and count 2, or mode 0 on a device that qualifies.
TEST_F(Drawing, ThePictureModulesCallsDrawTheModel) {
  ENDPIC();
  BGNPIC(2);
  ENDPIC();
  NITHID();
  BGNPIC(3);
  BFACEV(1);
  poly3({{0.1F, 0.1F}, {0.1F, 0.3F}, {0.3F, 0.3F}, {0.3F, 0.1F}}, 0.2F, 1);  // clockwise, kept
  BFACEV(0);
  poly3({{0.6F, 0.6F}, {0.6F, 0.8F}, {0.8F, 0.8F}, {0.8F, 0.6F}}, 0.2F, 1);  // clockwise, dropped
  LINE3(0.05F, 0.2F, 0.1F, 0);
  LINE3(0.35F, 0.2F, 0.1F, 1);
  ENDPIC();
  EXPECT_EQ(hlhs_state().polygon_count, 1);
  BGNPIC(4);
  testkit::drawn() = testkit::Drawn{};
  set_hidden_drawing(HlhsDrawing{testkit::keep_piece, testkit::keep_line});
  const std::array<int, 2> options{99, 0};
  INSHID(options, 2);
  ENDPIC();
  BGNPIC(5);
  const std::array<int, 1> mode0{0};
  INSHID(mode0, 1);
  ENDPIC();
  set_hidden_drawing(HlhsDrawing{});
  // Mode 99: the line's two ends outside the square; mode 0: the square and the same parts.
  const testkit::Drawn& d = testkit::drawn();
  ASSERT_EQ(d.lines.size(), 4U);
  EXPECT_NEAR(d.lines[0].end[0], 100, 0.01);
  EXPECT_NEAR(d.lines[1].start[0], 300, 0.01);
  EXPECT_EQ(d.pieces.size(), 1U);
  // With hidden lines off the model is drawn as it is, nothing collected.
  NITHID();
  HIDCTL(0);
  BGNPIC(6);
  LINE3(0.05F, 0.2F, 0.1F, 0);
  LINE3(0.35F, 0.2F, 0.1F, 1);
  EXPECT_EQ(hlhs_state().line_count, 0);
  EXPECT_TRUE(seen_codes().empty());
}

}  // namespace
}  // namespace korval
