// Colours: indexes and colour-table entries on a device with its own colour
// table and on one with the eight colour levels, the basic-colour match, the
// range check, and the HLS conversion; against the recording driver, every
// word worked out by hand.
#include "graphics/core/colours.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/pictures.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using testkit::recorded_orders;
using testkit::recording;
using testkit::seen_with_values;
using Words = std::vector<std::int32_t>;

using Colours = testkit::GraphicsCore;

// The colour attribute order of a level: level * 256 + 3 * 16 + 8.
Words colour_level(int level) {
  return {level * 256 + 56};
}

TEST_F(Colours, AnIndexOnADeviceWithItsOwnTable) {
  open_drawing(1);
  COTIND(9);
  COTIND(40000);  // beyond 32767: error 113, taken as 32767
  // 11/0 with value 1: 1 * 256 + 11 = 267, the index as its one parameter.
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{267, 9}, {267, 32767}}));
  EXPECT_EQ(recording().requests[0].length, 2);
  EXPECT_EQ(colour_state().current, 32767);
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{113, 40000}}));
}

TEST_F(Colours, AnIndexOnADeviceWithColourLevels) {
  open_drawing(0);
  COTIND(2);  // the start-up level of index 2 is red, 60
  COTIND(9);  // above 7: index 1, white, 0
  COTIND(0);  // black, 100
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{colour_level(60), colour_level(0), colour_level(100)}));
  EXPECT_EQ(recording().requests[0].length, 1);
  EXPECT_EQ(colour_state().current, 0);
}

TEST_F(Colours, EntriesOnADeviceWithColourLevelsSetTheLevels) {
  open_drawing(0);
  const std::array<float, 3> red = {1.0F, 0.6F, 0.0F};
  const std::array<float, 3> green = {0.5F, 0.0F, 0.0F};
  const std::array<float, 3> blue = {0.0F, 0.0F, 1.0F};
  // Index 3: (255, 127, 0), orange 50. Index 4: (153, 0, 0), red 153 is no basic colour: white 0.
  // Index 5: (0, 0, 255), blue 20.
  COTRGB(3, 3, red, green, blue);
  EXPECT_TRUE(recorded_orders().empty());
  const std::array<int, 8> levels = {100, 0, 60, 50, 0, 20, 10, 40};
  EXPECT_EQ(colour_levels(1), levels);
  // Entries beyond 7 change nothing on such a device.
  COTRGB(8, 1, red, green, blue);
  EXPECT_EQ(colour_levels(1), levels);
  COTIND(3);
  EXPECT_EQ(recorded_orders(), std::vector<Words>{colour_level(50)});
}

TEST_F(Colours, HlsEntriesAreConvertedFirst) {
  open_drawing(0);
  // Index 2: hue 120, lightness 0.5, saturation 1 is green (0, 255, 0), 30. Index 3: hue 400 is
  // beyond 360: error 113 with 400, taken as 360, which is red (255, 0, 0), 60.
  const std::array<float, 2> hue = {120.0F, 400.0F};
  const std::array<float, 2> lightness = {0.5F, 0.5F};
  const std::array<float, 2> saturation = {1.0F, 1.0F};
  COTHLS(2, 2, hue, lightness, saturation);
  EXPECT_EQ(colour_levels(1)[2], 30);
  EXPECT_EQ(colour_levels(1)[3], 60);
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{113, 400}}));
  EXPECT_EQ(testkit::recording_exit().seen[0][callstate::kArgument], 3);
}

TEST_F(Colours, AComponentOutOfRangeIsTakenAsTheBound) {
  open_drawing(1);
  const std::array<float, 1> red = {1.2F};
  const std::array<float, 1> green = {-0.5F};
  const std::array<float, 1> blue = {0.5F};
  COTRGB(7, 1, red, green, blue);
  // 1.2 reports 113 with its whole part 1 as argument 3, -0.5 with 0 as argument 4.
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{113, 1}, {113, 0}}));
  // 4 words after the order word: 4 * 256 + 16 + 11 = 1051; index 7, then 255, 0, 127.
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{1051, 7, 255, 0, 127}}));
  EXPECT_FLOAT_EQ(RNGCHK(0.25F, 0.0F, 1.0F), 0.25F);
  EXPECT_FLOAT_EQ(RNGCHK(-3.0F, 0.0F, 1.0F), 0.0F);
}

// Forty entries go out as a batch of 39 and one of 1, even while the display file keeps orders from
// the device.
TEST_F(Colours, FortyEntriesGoOutInTwoBatches) {
  open_drawing(1);
  static int recorded = 0;
  recorded = 0;
  set_display_file([](int& request) {
    if (request == kExecuteOrder) ++recorded;
  });
  output_routing().record = true;
  output_routing().send_to_device = false;
  std::vector<float> red(40), green(40), blue(40);
  for (int i = 0; i < 40; ++i) {
    red[static_cast<std::size_t>(i)] = static_cast<float>(i) / 40.0F;  // i * 255 / 40, truncated
    green[static_cast<std::size_t>(i)] = 1.0F;
    blue[static_cast<std::size_t>(i)] = 0.0F;
  }
  COTRGB(100, 40, red, green, blue);
  EXPECT_FALSE(output_routing().send_to_device);
  output_routing() = OutputRouting{};
  set_display_file(nullptr);

  const auto orders = recorded_orders();
  ASSERT_EQ(orders.size(), 2U);
  EXPECT_EQ(recorded, 2);
  // 118 words after the order word: 118 * 256 + 16 + 11 = 30235; length 119.
  EXPECT_EQ(recording().requests[0].length, 119);
  EXPECT_EQ(orders[0][0], 30235);
  EXPECT_EQ(orders[0][1], 100);
  EXPECT_EQ((Words{orders[0][2], orders[0][3], orders[0][4]}), (Words{0, 255, 0}));
  // Entry 38: 38 / 40 * 255 = 242.25.
  EXPECT_EQ((Words{orders[0][116], orders[0][117], orders[0][118]}), (Words{242, 255, 0}));
  // The last entry alone, index 139: 39 / 40 * 255 = 248.625.
  EXPECT_EQ(orders[1], (Words{1051, 139, 248, 255, 0}));
  EXPECT_EQ(recording().requests[1].length, 5);
}

TEST_F(Colours, CountsAndIndexesAreChecked) {
  open_drawing(1);
  const std::array<float, 1> one = {1.0F};
  COTRGB(5, 0, one, one, one);  // count 0: error 113 as argument 2, taken as 1
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{113, 0}}));
  EXPECT_EQ(testkit::recording_exit().seen[0][callstate::kArgument], 2);
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{1051, 5, 255, 255, 255}}));
}

TEST(BasicColours, TheMatchRoundsGreenAndBlueOnly) {
  struct Case {
    int red, green, blue, code;
  };
  const Case cases[] = {
      {255, 127, 0, 50},   // orange
      {255, 128, 0, 50},   // green 128 is nearest 128: 127
      {255, 200, 0, 40},   // green 200 is nearest 256: 255, yellow
      {0, 63, 0, 100},     // green 63 is nearest 0: black
      {0, 0, 127, 100},    // blue below 128 is 0
      {0, 0, 128, 20},     // blue
      {153, 0, 0, 0},      // red is not rounded: no match, white
      {255, 255, 255, 0},  // white
      {255, 0, 255, 10},   // magenta
      {0, 255, 0, 30},     // green
      {255, 0, 0, 60},     // red
      {0, 255, 255, 70},   // cyan
  };
  for (const Case& c : cases)
    EXPECT_EQ(BASCOL(c.red, c.green, c.blue), c.code) << c.red << " " << c.green << " " << c.blue;
}

TEST(Hls, ConversionTable) {
  struct Case {
    float h, l, s;
    float r, g, b;
  };
  const Case cases[] = {
      {0, 0.5F, 1, 1, 0, 0},                     // red
      {120, 0.5F, 1, 0, 1, 0},                   // green
      {240, 0.5F, 1, 0, 0, 1},                   // blue
      {60, 0.5F, 1, 1, 1, 0},                    // yellow: red falls from 240 - 180
      {330, 0.5F, 1, 1, 0, 0.5F},                // red's hue 450 comes back to 90; blue's 210 is halfway down
      {0, 0.75F, 0.5F, 0.875F, 0.625F, 0.625F},  // m2 = 0.75 + 0.5 - 0.375, m1 = 1.5 - m2
      {77, 0.3F, 0, 0.3F, 0.3F, 0.3F},           // no saturation: grey
      {200, 1, 0.7F, 1, 1, 1},                   // lightness 1: white
      {33, 0, 0.5F, 0, 0, 0},                    // lightness 0: black
  };
  for (const Case& c : cases) {
    float h = c.h, l = c.l, s = c.s;
    HLSRGB(h, l, s);
    EXPECT_NEAR(h, c.r, 1e-6) << c.h << " " << c.l << " " << c.s;
    EXPECT_NEAR(l, c.g, 1e-6) << c.h << " " << c.l << " " << c.s;
    EXPECT_NEAR(s, c.b, 1e-6) << c.h << " " << c.l << " " << c.s;
  }
  // The hue is brought into range in place, once each way.
  float hue = 400.0F;
  EXPECT_FLOAT_EQ(HLSVAL(0.0F, 1.0F, hue), 40.0F / 60.0F);
  EXPECT_FLOAT_EQ(hue, 40.0F);
  hue = -30.0F;
  EXPECT_FLOAT_EQ(HLSVAL(0.0F, 1.0F, hue), 0.0F);
  EXPECT_FLOAT_EQ(hue, 330.0F);
}

}  // namespace
}  // namespace korval
