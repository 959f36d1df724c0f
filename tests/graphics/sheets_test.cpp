// Sheets: pictures drawn through the core by the plotting driver and written
// as PNG files for a person to look at (in KORVAL_GRAPHICS_SHEETS, or
// graphics_sheets in the working folder), checked by counting their ink.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/text.h"
#include "tests/graphics/fixture.h"
#include "tests/graphics/plotter.h"

namespace korval {
namespace {

std::filesystem::path sheet_file(const std::string& name) {
  const char* env = std::getenv("KORVAL_GRAPHICS_SHEETS");
  std::filesystem::path dir =
      env != nullptr && *env != '\0' ? env : std::filesystem::current_path() / "graphics_sheets";
  std::filesystem::create_directories(dir);
  return dir / name;
}

// The share of dark pixels in a rectangle of the image (x0 <= x < x1, y0 <= y < y1).
double ink(const testkit::GreyImage& img, int x0, int y0, int x1, int y1) {
  int dark = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) dark += img.at(x, y) < 128;
  return static_cast<double>(dark) / ((x1 - x0) * (y1 - y0));
}

class Sheets : public testkit::GraphicsCore {
 protected:
  void open(int capability, int size) {
    testkit::start_plotter(size);
    recording().script.features = {0, 0, capability};
    set_driver(kRecType, [](int& request) {
      testkit::record_driver(request);
      testkit::plot_driver(request);
    });
    NITDEV(kRecCode);
    BGNPIC(1);
  }
  static testkit::Recording& recording() { return testkit::recording(); }
};

// Hatches of the library types 3-10 in the top two rows, their patterns (in the image's own
// pixels) in the bottom two.
TEST_F(Sheets, HatchesAndPatterns) {
  constexpr int kSize = 400;
  open(4, kSize);
  PISIZ(0.01F, 0.01F, 0.015F);
  // Cells set of each type's tile, of its cells.
  const std::array<double, 8> coverage = {2.0 / 4,  2.0 / 4,  4.0 / 4,  4.0 / 16,
                                          4.0 / 16, 7.0 / 16, 2.0 / 16, 5.0 / 16};
  for (int k = 0; k < 16; ++k) {
    const int type = 3 + k % 8;
    PITYP(k < 8 ? 1 : 2);
    const float x0 = 0.03F + 0.245F * static_cast<float>(k % 4),
                y0 = 0.76F - 0.245F * static_cast<float>(k / 4);
    const std::vector<float> x = {x0, x0 + 0.2F, x0 + 0.2F, x0 + 0.1F, x0};
    const std::vector<float> y = {y0, y0, y0 + 0.12F, y0 + 0.2F, y0 + 0.2F};
    POLY(x, y, 5, type);
  }
  ENDPIC();
  const testkit::GreyImage& img = *testkit::plotter().image;
  ASSERT_TRUE(img.write_png(sheet_file("fills.png").string()));
  for (int k = 0; k < 16; ++k) {
    // The lower part of the polygon, well inside its outline, in image pixels.
    const int px = static_cast<int>((0.05 + 0.245 * (k % 4)) * kSize);
    const int py = static_cast<int>((1.0 - (0.76 - 0.245 * (k / 4) + 0.1)) * kSize);
    const double share = ink(img, px, py, px + 60, py + 36);
    if (k < 8) {
      EXPECT_GT(share, 0.1) << "hatch " << 3 + k;
      EXPECT_LT(share, 0.6) << "hatch " << 3 + k;
    } else {
      EXPECT_NEAR(share, coverage[static_cast<std::size_t>(k - 8)], 0.04) << "pattern " << 3 + k - 8;
    }
  }
  // Nothing between the polygons.
  EXPECT_EQ(ink(img, 0, 0, kSize, 8), 0.0);
  EXPECT_EQ(ink(img, 95, 0, 108, kSize), 0.0);
}

// Text in every font, rotated and sheared lines, and numbers.
TEST_F(Sheets, TextInEveryFont) {
  constexpr int kSize = 600;
  open(0, kSize);
  CSIZES(0.03F, 0.05F);
  for (int font = 0; font <= 7; ++font) {
    CFONT(font);
    LINE(0.02F, 0.94F - 0.07F * static_cast<float>(font), 0);
    CHARC("KORVAL 0123 *Labc xyz*U @[]", 27);
  }
  CFONT(0);
  CSHEA(0.4F);
  LINE(0.05F, 0.3F, 0);
  CHARC("Sheared", 7);
  CSHEA(0);
  CROTAD(30);
  LINE(0.5F, 0.1F, 0);
  CHARC("Rotated*Nby 30", 14);
  CROTAD(0);
  LINE(0.05F, 0.15F, 0);
  CHARF(3.14159F, 8, 2);
  CHARE(-12345.0F, 11, 3);
  ENDPIC();
  const testkit::GreyImage& img = *testkit::plotter().image;
  ASSERT_TRUE(img.write_png(sheet_file("text.png").string()));
  // Every font's line leaves ink in its band, and the space between bands stays clear.
  for (int font = 0; font <= 7; ++font) {
    const int top = static_cast<int>((1.0 - (0.94 - 0.07 * font + 0.035)) * kSize);
    EXPECT_GT(ink(img, 12, top, 12 + 500, top + 21), 0.02) << "font " << font;
  }
  EXPECT_EQ(ink(img, 0, 0, kSize, 10), 0.0);
}

}  // namespace
}  // namespace korval
