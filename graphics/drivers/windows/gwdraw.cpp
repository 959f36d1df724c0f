/*
 * Holds the drawing helpers for the raster surfaces: placing points, matching colours, choosing
 * pens and drawing stroke texts. Placement turns upward y coordinates into raster rows, and
 * ColourTable turns colour numbers into palette entries, which pen_of and draw_text take as
 * finished indices. Texts are built from glyph strokes at a fixed pitch, and national_code swaps
 * single character codes before the drivers hand a text on.
 */
#include "graphics/drivers/windows/gwdraw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/core/fonts.h"

namespace korval {

using platform::Pixel;
using platform::Rgb;

Pixel Placement::map(double x, double y) const {
  // floor rather than a plain cast, which would round -0.5 up to 0 instead of down to -1.
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  switch (orientation) {
    case 1:
      return {width - iy - m1, height - ix - m2};
    case -1:
      return {iy + m1, ix + m2};
    default:
      // y is turned over: at height 600 with both offsets 0, (10, 20) lands on column 10, row 580.
      // The other two cases swap x and y for a turned page.
      return {ix + m1, height - iy - m2};
  }
}

void ColourTable::start(Rgb background, Rgb foreground, bool with_palette) {
  has_palette = with_palette;
  override_colour = -1;
  palette[0] = background;
  palette[1] = foreground;
  // Entries 2-217 a 6 x 6 x 6 colour cube, 218-255 greys: what a colour without a palette of its
  // own is matched against.
  for (int i = 0; i < 216; ++i)
    palette[static_cast<std::size_t>(2 + i)] = {static_cast<std::uint8_t>(51 * (i / 36)),
                                                 static_cast<std::uint8_t>(51 * (i / 6 % 6)),
                                                 static_cast<std::uint8_t>(51 * (i % 6))};
  for (int i = 218; i < 256; ++i) {
    // The 38 steps reach both ends: entry 218 is black and 255 is white.
    const auto g = static_cast<std::uint8_t>((i - 218) * 255 / 37);
    palette[static_cast<std::size_t>(i)] = {g, g, g};
  }
  for (int i = 0; i < 256; ++i) index[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
}

std::uint8_t ColourTable::resolve(int c, bool with_override) const {
  // The override comes first, so it replaces the special negative colours as well.
  if (with_override && override_colour >= 0) c = override_colour;
  switch (c) {
    case -1:
      return platform::nearest_index(palette, {0, 0, 0});
    case -2:
      return platform::nearest_index(palette, {255, 255, 255});
    case -3:
      return platform::nearest_index(palette, {192, 192, 192});
    default:
      // Numbers out of range are clamped, so 300 is drawn as 255 and -4 as 0.
      return index[static_cast<std::size_t>(std::clamp(c, 0, 255))];
  }
}

// With a palette the entry itself changes. Without one the palette stays fixed and the number is
// pointed at the nearest entry: colour 5 set to (255, 0, 0) can point at 182, the red of the cube.
void ColourTable::set(int c, Rgb colour) {
  if (c < 0 || c > 255) return;
  if (has_palette)
    palette[static_cast<std::size_t>(c)] = colour;
  else
    index[static_cast<std::size_t>(c)] = platform::nearest_index(palette, colour);
}

void ColourTable::set_triples(int first, std::span<const std::int32_t> triples, int count) {
  // Stops at count or at the last whole triple, whichever comes first; set ignores numbers beyond
  // 255.
  for (int i = 0; i < count && static_cast<std::size_t>(3 * i + 2) < triples.size(); ++i) {
    const auto c = [&](int k) { return static_cast<std::uint8_t>(triples[static_cast<std::size_t>(3 * i + k)] & 255); };
    set(first + i, {c(0), c(1), c(2)});
  }
}

platform::Pen pen_of(int line_type, int width, std::uint8_t index) {
  platform::Pen pen;
  pen.index = index;
  // A width of 0 or less becomes 1.
  pen.width = std::max(width, 1);
  switch (line_type) {
    case 0:
      pen.style = platform::LineStyle::None;
      break;
    case 2:
      pen.style = platform::LineStyle::LastDot;
      break;
    case 3:
      pen.style = platform::LineStyle::Dotted;
      break;
    case 4:
      pen.style = platform::LineStyle::Dashed;
      break;
    case 5:
      pen.style = platform::LineStyle::DashDotted;
      break;
    // Type 1 and unknown types give a solid line.
    default:
      pen.style = platform::LineStyle::Solid;
      break;
  }
  return pen;
}

int text_width(int n, int height) {
  return n * platform::text_metrics(height).pitch;
}

int draw_text(platform::Raster& raster, std::span<const int> codes, const TextSpec& spec) {
  const int pitch = platform::text_metrics(spec.height).pitch;
  const int width = static_cast<int>(codes.size()) * pitch;
  // Nothing is drawn, yet the width is still returned.
  if (spec.height <= 0 || codes.empty()) return width;
  const double angle = spec.escapement / 10.0 * std::numbers::pi / 180.0;
  // The baseline's and the up direction's steps in raster pixels (y down).
  const double dx = std::cos(angle), dy = -std::sin(angle);
  const double ux = -std::sin(angle), uy = -std::cos(angle);
  const double unit = 0.125 * spec.height;  // one grid unit: the cell's 6 units are 0.75 h
  // Italic moves a point sideways by a quarter of its height: at height 40 a grid unit is 5, so gy
  // = 6 lies 30 up and 7.5 further along.
  const double shear = spec.italic ? 0.25 : 0.0;
  // Alignment is in thousandths of the width: 500 centres the text, moving one 80 wide back by 40.
  const double lead = -static_cast<double>(width) * spec.alignment / 1000.0;
  const platform::Pen pen = pen_of(1, 1, spec.index);
  std::array<Pixel, 2> stroke{};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const double along0 = lead + static_cast<double>(i) * pitch + 0.05 * spec.height;
    // Reset for each glyph, so that no stroke joins it to the glyph before.
    bool have = false;
    walk_glyph(GLYIDX(codes[i], 1), [&](int draw, int gx, int gy) {
      const double along = along0 + (gx + shear * gy) * unit;
      const double up = gy * unit;
      const Pixel p{static_cast<int>(std::lround(spec.start.x + along * dx + up * ux)),
                    static_cast<int>(std::lround(spec.start.y + along * dy + up * uy))};
      if (draw != 0 && have) {
        stroke[1] = p;
        platform::draw_polyline(raster, stroke, pen);
        // A single-pixel stroke leaves its end to the next; lay it so the glyph is closed.
        raster.put(p.x, p.y, spec.index);
      }
      // Moves and strokes both end here, so the next stroke starts at this point.
      stroke[0] = p;
      have = true;
    });
  }
  return width;
}

namespace {

// The national letters of sets 2 to 11 in the columns of kNationalCodes.
constexpr std::array<std::array<int, 12>, 10> kNationalSets = {{
    {35, 36, 64, 198, 216, 197, 94, 96, 230, 248, 229, 175},
    {35, 164, 64, 196, 214, 197, 94, 96, 228, 246, 229, 175},
    {35, 36, 167, 196, 214, 220, 94, 96, 228, 246, 252, 223},
    {163, 36, 224, 176, 231, 167, 94, 96, 233, 249, 232, 168},
    {163, 36, 64, 91, 92, 93, 94, 96, 123, 124, 125, 175},
    {163, 36, 167, 176, 231, 233, 94, 249, 224, 242, 232, 236},
    {163, 36, 167, 161, 209, 191, 94, 96, 176, 241, 231, 126},
    {35, 36, 167, 195, 199, 213, 94, 96, 227, 231, 245, 176},
    {167, 36, 64, 198, 216, 197, 94, 96, 230, 248, 229, 126},
    {35, 164, 201, 196, 214, 197, 220, 233, 228, 246, 229, 252},
}};

}  // namespace

int national_code(int code, int set) {
  // Other sets leave the code as it is. Set 2 uses the first row of the table, and the column is
  // the place of the code in kNationalCodes.
  if (set < 2 || set > 11) return code;
  for (std::size_t k = 0; k < kNationalCodes.size(); ++k)
    if (kNationalCodes[k] == code) return kNationalSets[static_cast<std::size_t>(set - 2)][k];
  return code;
}

}  // namespace korval
