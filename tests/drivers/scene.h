// One scene drawn through the graphics core into the current device, the same
// for every driver, so that each driver's test can look for every figure at
// the place the scene puts it. Window and viewport stay at their defaults
// (0-1 on both axes), so scene coordinates are normalised coordinates.
//
// Page 1 (picture 1): a red line and one in an RGB-defined orange; a square
// filled solid in an HLS-defined dark green, squares of the fill types 3-10
// and of 128, 133 and 300 (in the device-fill sub-style) in black; markers
// 0-8, a circle, a half-circle arc and a dashed line; pixel rows and a pixel
// block; hardware text by CHARC and CHARA in font 1, software text by CHARC
// and CHARA in font 0. Markers, the circle, the arc and the pixels have no
// core routine: they go to the device through ORDOUT. Page 2 (picture 2,
// after a device clear): a cross and a software text.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "graphics/core/colours.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/text.h"

namespace korval::testkit::scene {

// A rectangle of the scene: lower left and upper right.
struct Box {
  float x0, y0, x1, y1;
};

// The two coloured lines: red (index 2) and orange (index 20, RGB 1, 0.5, 0).
inline constexpr float kLineY = 0.05F;
inline constexpr std::array<float, 2> kRedLine = {0.05F, 0.45F};
inline constexpr std::array<float, 2> kOrangeLine = {0.55F, 0.95F};
inline constexpr int kOrange = 20;
inline constexpr int kDarkGreen = 21;  // HLS 120, 0.25, 1: RGB 0, 0.5, 0

// The filled squares, 0.08 wide: type 1 (dark green), then 3-10 in a row, then the high types.
inline constexpr float kSquare = 0.08F;
inline constexpr std::array<int, 3> kHighTypes = {128, 133, 300};
inline Box solid_square() {
  return {0.05F, 0.10F, 0.05F + kSquare, 0.10F + kSquare};
}
inline Box library_square(int type) {  // types 3-10
  const float x = 0.18F + 0.1F * static_cast<float>(type - 3);
  return {x, 0.10F, x + kSquare, 0.10F + kSquare};
}
inline Box high_square(int i) {  // kHighTypes[i]
  const float x = 0.05F + 0.1F * static_cast<float>(i);
  return {x, 0.22F, x + kSquare, 0.22F + kSquare};
}

// Markers 0-8 in a row, 0.01 in size; a circle about its centre from its start point; a dashed
// line (line type 4).
inline constexpr float kMarkerY = 0.38F;
inline constexpr float kMarkerSize = 0.01F;
inline float marker_x(int m) {
  return 0.05F + 0.05F * static_cast<float>(m);
}
inline constexpr std::array<float, 2> kCircleCentre = {0.60F, 0.38F};
inline constexpr float kCircleRadius = 0.04F;
// The arc: the upper half of a circle, counter-clockwise from its right end to its left.
inline constexpr std::array<float, 2> kArcCentre = {0.60F, 0.24F};
inline constexpr float kArcRadius = 0.04F;
inline constexpr std::array<float, 2> kDashedLine = {0.70F, 0.95F};

// Pixel rows of colour 4 (blue) from pixel (kRowsX, kRowsY), kRowWidth pixels by kRows; a block of
// two rows of four pixels, each kBlockPixel raster steps, from pixel (kBlockX, kBlockY).
inline constexpr int kRowsX = 420;
inline constexpr int kRowsY = 260;
inline constexpr int kRowWidth = 100;
inline constexpr int kRows = 20;
inline constexpr int kBlockX = 540;
inline constexpr int kBlockY = 260;
inline constexpr int kBlockPixel = 10;
inline constexpr std::array<int, 8> kBlockColours = {2, 3, 4, 5, 6, 7, 4, 2};  // by rows, from the top

// Texts: character width and height (the glyph is 0.7 and 0.5 of them); the start points.
inline constexpr float kCharWidth = 0.04F;
inline constexpr float kCharHeight = 0.08F;
inline constexpr std::string_view kHardwareString = "KORVAL";
inline constexpr std::array<float, 2> kHardwareString0 = {0.05F, 0.50F};
inline constexpr std::array<float, 2> kHardwareCodes0 = {0.35F, 0.50F};  // "HW"
inline constexpr std::string_view kSoftwareString = "SOFT";
inline constexpr std::array<float, 2> kSoftwareString0 = {0.05F, 0.65F};
inline constexpr std::array<float, 2> kSoftwareCodes0 = {0.35F, 0.65F};  // "HI"
inline constexpr int kHardwareFont = 1;

// Page 2: a cross from corner to corner of the box, and a software text above it.
inline constexpr Box kCross = {0.2F, 0.2F, 0.8F, 0.8F};
inline constexpr std::array<float, 2> kPage2Text0 = {0.45F, 0.85F};  // "P2"

// The box of a text of n characters from its start point: along the baseline n character widths,
// up to the glyph's height.
inline Box text_box(std::array<float, 2> start, int n) {
  return {start[0], start[1], start[0] + kCharWidth * static_cast<float>(n), start[1] + 0.5F * kCharHeight};
}

// The folder where the tests leave the scene's renders for a person to look at: KORVAL_DRIVER_SCENES,
// or driver_scenes in the working folder.
inline std::filesystem::path render_folder() {
  const char* env = std::getenv("KORVAL_DRIVER_SCENES");
  std::filesystem::path dir =
      env != nullptr && *env != '\0' ? env : std::filesystem::current_path() / "driver_scenes";
  std::error_code ec;  // another test may be making it at the same moment
  std::filesystem::create_directories(dir, ec);
  return dir;
}

namespace detail {
inline void point(int kind, float x, float y) {
  ORDPAR(kPointOrder, kind, std::array<float, 3>{x, y, 0.0F});
}
inline void square(const Box& b, int type) {
  const std::array<float, 4> x = {b.x0, b.x1, b.x1, b.x0};
  const std::array<float, 4> y = {b.y0, b.y0, b.y1, b.y1};
  POLY(x, y, 4, type);
}
inline void codes(std::array<float, 2> at, std::string_view text) {
  std::vector<int> c(text.begin(), text.end());
  LINE(at[0], at[1], 0);
  CHARA(c, static_cast<int>(c.size()));
}
inline void string(std::array<float, 2> at, std::string_view text) {
  LINE(at[0], at[1], 0);
  CHARC(text, static_cast<int>(text.size()));
}
}  // namespace detail

// Draws the scene on the open device of code (current): two pictures, a clear between them.
inline void draw(int code) {
  using namespace detail;
  BGNPIC(1);
  // Colours: index 2 from the default table, 20 by RGB, 21 by HLS.
  const std::array<float, 1> r = {1.0F}, g = {0.5F}, b = {0.0F};
  COTRGB(kOrange, 1, r, g, b);
  const std::array<float, 1> h = {120.0F}, l = {0.25F}, s = {1.0F};
  COTHLS(kDarkGreen, 1, h, l, s);
  COTIND(2);
  LINE(kRedLine[0], kLineY, 0);
  LINE(kRedLine[1], kLineY, 1);
  COTIND(kOrange);
  LINE(kOrangeLine[0], kLineY, 0);
  LINE(kOrangeLine[1], kLineY, 1);

  COTIND(kDarkGreen);
  square(solid_square(), 1);
  COTIND(1);
  for (int type = 3; type <= 10; ++type) square(library_square(type), type);
  // Types of 128 and up go to the device only in the sub-style the hidden-line module sets for
  // the fills it hands on.
  polygon_state().sub_style = 0;
  for (std::size_t i = 0; i < kHighTypes.size(); ++i) square(high_square(static_cast<int>(i)), kHighTypes[i]);
  polygon_state().sub_style = 1;

  ORDPAR(kSetupOrder, kMarkerSizeSetup, std::array<float, 1>{kMarkerSize});
  for (int m = 0; m <= 8; ++m) {
    point(kMovePoint, marker_x(m), kMarkerY);
    ORDCSV(kAttributeOrder, 0, m);
  }
  point(kMovePoint, kCircleCentre[0] + kCircleRadius, kCircleCentre[1]);
  point(kBaselinePoint, kCircleCentre[0] + kCircleRadius, kCircleCentre[1]);
  point(kUpVectorPoint, kCircleCentre[0], kCircleCentre[1]);
  ORDCSV(kAttributeOrder, 8, 0);
  point(kMovePoint, kArcCentre[0] + kArcRadius, kArcCentre[1]);
  point(kBaselinePoint, kArcCentre[0] - kArcRadius, kArcCentre[1]);
  point(kUpVectorPoint, kArcCentre[0], kArcCentre[1]);
  ORDCSV(kAttributeOrder, 9, 0);
  LINE(kDashedLine[0], kMarkerY, 0);
  LINE(kDashedLine[1], kMarkerY, 4);

  std::vector<std::int32_t> row(2 + kRowWidth, 4);
  for (int k = 0; k < kRows; ++k) {
    row[0] = kRowsX;
    row[1] = kRowsY + k;
    ORDPAR(kColourOrder, 6, row.data(), static_cast<int>(row.size()));
  }
  const std::array<std::int32_t, 6> block = {kBlockX, kBlockY, 4, 2, kBlockPixel, kBlockPixel};
  ORDPAR(kColourOrder, 4, block.data(), 6);
  std::array<std::int32_t, 2 + kBlockColours.size()> values{};  // x and y, unused in a block
  std::copy(kBlockColours.begin(), kBlockColours.end(), values.begin() + 2);
  ORDPAR(kColourOrder, 6, values.data(), static_cast<int>(values.size()));
  ORDCSV(kColourOrder, 5, 0);

  CSIZES(kCharWidth, kCharHeight);
  SOFCHA(0);
  CFONT(kHardwareFont);
  string(kHardwareString0, kHardwareString);
  codes(kHardwareCodes0, "HW");
  SOFCHA(1);
  CFONT(0);
  string(kSoftwareString0, kSoftwareString);
  codes(kSoftwareCodes0, "HI");
  ENDPIC();

  CLRDEV(code, 0);
  BGNPIC(2);
  LINE(kCross.x0, kCross.y0, 0);
  LINE(kCross.x1, kCross.y1, 1);
  LINE(kCross.x0, kCross.y1, 0);
  LINE(kCross.x1, kCross.y0, 1);
  string(kPage2Text0, "P2");
  ENDPIC();
}

}  // namespace korval::testkit::scene
