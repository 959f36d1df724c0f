/*
 * Converts protocol quantities such as points, line widths, marker types and baseline vectors into
 * the pixels, strokes and angles the window and printer drivers draw with. The functions keep no
 * state between calls, so they can be called in any order.
 */
#include "graphics/drivers/windows/wincommon.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/devices.h"
#include "graphics/drivers/windows/gwdraw.h"

namespace korval {

std::span<const platform::Pixel> device_pixels(std::span<const DevicePoint> points, std::vector<platform::Pixel>& out) {
  out.resize(points.size());
  // Floor instead of a plain cast keeps the rounding in one direction across zero: -0.5 gives -1,
  // where a cast gives 0.
  for (std::size_t i = 0; i < points.size(); ++i)
    out[i] = {static_cast<int>(std::floor(points[i].x)), static_cast<int>(std::floor(points[i].y))};
  return out;
}

WindowOptions read_device_options() {
  WindowOptions o;
  std::array<float, 1> reals{};
  std::array<int, 1> lengths{};
  std::array<std::string, 1> texts;
  INQOPT(o.integers, 20, reals, 0, lengths, texts, 1, 40);
  o.title = texts[0].substr(0, static_cast<std::size_t>(std::clamp(lengths[0], 0, 40)));
  while (!o.title.empty() && o.title.back() == ' ') o.title.pop_back();
  return o;
}

namespace {

constexpr std::array<std::int32_t, 54> kScreenColours = {
    255, 0,   0,   0,   255, 0,   0,   0,   255, 0,   255, 255, 255, 0,   255, 255, 255, 0,
    219, 147, 112, 35,  107, 142, 255, 127, 0,   219, 112, 219, 204, 127, 50,  204, 50,  50,
    142, 35,  107, 165, 42,  42,  0,   0,   0,   192, 192, 192, 128, 128, 128, 255, 255, 255};

}  // namespace

std::span<const std::int32_t> default_colours(int last) {
  // Entries 2 to last are last - 1 triples: 7 gives 6, 19 the full 18, and 1 or less none.
  const int n = std::clamp(last - 1, 0, 18);
  return std::span<const std::int32_t>(kScreenColours.data(), static_cast<std::size_t>(3 * n));
}

int pen_width(int line_width, int factor) {
  // Rounding comes before the factor: 255 gives 2, and 10 gives 0, raised to 1, so factor 3 makes
  // them 6 and 3.
  return std::max(static_cast<int>(std::lround(line_width / 128.0)), 1) * std::max(factor, 1);
}

void for_marker_strokes(int type, DevicePoint at, double size,
                        const std::function<void(std::span<const DevicePoint>)>& line) {
  const MarkerStrokes& m = kMarkerStrokes[static_cast<std::size_t>(std::clamp(type, 0, 8))];
  const double t = size / 4.0;
  std::array<DevicePoint, 10> points{};
  std::size_t n = 0;
  for (int i = 0; i < m.count; ++i) {
    // Bits 3 to 5 hold x and bits 0 to 2 y, on a grid centred on 2; bit 6 draws from the previous
    // point, and without it a new stroke starts. Code 96 at size 8 draws to x + 4, y - 4.
    const std::uint8_t code = m.strokes[static_cast<std::size_t>(i)];
    const DevicePoint p{at.x + ((code >> 3) & 7) * t - 2 * t, at.y + (code & 7) * t - 2 * t};
    if ((code & 64) == 0) {
      if (n >= 2) line(std::span<const DevicePoint>(points.data(), n));
      n = 0;
    }
    points[n++] = p;
  }
  if (n >= 2) line(std::span<const DevicePoint>(points.data(), n));
}

TextGeometry text_geometry(DevicePoint p, DevicePoint a, DevicePoint b, double height_factor, int font) {
  TextGeometry g;
  const double bx = a.x - p.x, by = a.y - p.y, ux = b.x - p.x, uy = b.y - p.y;
  const double length = std::hypot(bx, by);
  if (length <= 0.0) return g;
  // With p (0, 0), a (10, 0), b (1, 5) and factor 1 the rise is 5 and the height 10; the lean of 1
  // exceeds a tenth of the rise, so the text is italic.
  const double rise = (bx * uy - by * ux) / length;  // the up vector across the baseline
  g.height = static_cast<int>(std::lround(2.0 * rise * height_factor));
  g.escapement = static_cast<int>(std::lround(direction_degrees(bx, by) * 10.0)) % 3600;
  const double lean = (bx * ux + by * uy) / length;
  g.italic = std::abs(lean) > 0.1 * std::abs(rise) || font > 7;
  return g;
}

double text_advances(const TextExtentRequest& r, double s, double height_factor) {
  const double length = std::hypot(r.base_x, r.base_y);
  if (r.count <= 0 || length <= 0.0) return 0.0;
  const double rise = (r.base_x * r.up_y - r.base_y * r.up_x) / length * s;
  const int height = static_cast<int>(std::lround(2.0 * rise * height_factor));
  // Both lengths are in pixels here: a baseline of 0.01 with s = 1000 is 10 pixels, so a text 200
  // pixels wide takes 20 advances.
  return text_width(r.count, height) / (length * s);
}

}  // namespace korval
