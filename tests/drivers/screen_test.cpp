#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "graphics/core/colours.h"
#include "graphics/core/polygons.h"
#include "graphics/core/text.h"
#include "tests/drivers/pngread.h"
#include "tests/drivers/screen.h"

namespace korval::testkit {
namespace {

// A picture of the common figures: a red line, a blue triangle filled solid, a text.
void picture() {
  BGNPIC(1);
  COTIND(2);
  LINE(0.1F, 0.1F, 0);
  LINE(0.9F, 0.1F, 1);
  COTIND(4);
  POLY(std::array<float, 3>{0.1F, 0.5F, 0.3F}, std::array<float, 3>{0.2F, 0.2F, 0.5F}, 3, 1);
  COTIND(1);
  CSIZES(0.05F, 0.08F);
  SOFCHA(0);
  LINE(0.55F, 0.3F, 0);
  CHARC("KORVAL", 6);
  ENDPIC();
}

TEST_F(Screen, OpensWindowOneAndDrawsTheFigures) {
  open();
  picture();
  const std::string path = (scene::render_folder() / "screen.png").string();
  ASSERT_TRUE(GwSnapshot(path));
  const auto [w, h] = size();
  EXPECT_EQ(w, 613);
  EXPECT_EQ(h, 459);  // 60 % of 768 is 460.8: 460 rows
  // The red line along y = 0.1 from x = 0.1 to 0.9.
  const platform::Pixel a = pixel_of(0.1F, 0.1F), b = pixel_of(0.9F, 0.1F);
  EXPECT_GE(count_in({a.x, a.y - 1}, {b.x, b.y + 1}, kRed), b.x - a.x);
  // The triangle inside its outline.
  const platform::Pixel c = pixel_of(0.3F, 0.3F);
  EXPECT_EQ(colour_at(c.x, c.y), kBlue);
}

}  // namespace
}  // namespace korval::testkit
