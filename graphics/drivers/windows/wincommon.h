// What the screen window driver and the printer driver share: their device
// options, default colours, pen widths, stroke markers and the geometry of
// their texts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "graphics/drivers/drvbase.h"
#include "platform/raster.h"

namespace korval {

// The device options a driver reads with INQOPT: 20 integers and text 1 (the title).
struct WindowOptions {
  std::array<int, 20> integers{};
  std::string title;
};

// Device points as whole pixels (rounded down), kept in out.
std::span<const platform::Pixel> device_pixels(std::span<const DevicePoint> points, std::vector<platform::Pixel>& out);

// Reads the current device options.
WindowOptions read_device_options();

// Colour-table entries 2 to last (at most 19) as red, green, blue triples: red, green, blue, cyan,
// magenta, yellow, then the family's browns, purples and greys.
std::span<const std::int32_t> default_colours(int last);

// A line width of the protocol (128 the normal width, 255 the widest of class 8 kind 2: 2 pixels, the
// multiples of class 12 kind 2 that many) in pixels at factor pixels per normal width.
int pen_width(int line_width, int factor);

// Hands each polyline of marker type (9 and above: 8) at a point, of size device units, to line.
void for_marker_strokes(int type, DevicePoint at, double size,
                        const std::function<void(std::span<const DevicePoint>)>& line);

// A text's height in pixels, escapement in tenths of a degree and slant, from the current position
// p, the end of its baseline a and its up point b.
struct TextGeometry {
  int height = 0;
  int escapement = 0;
  bool italic = false;
};
TextGeometry text_geometry(DevicePoint p, DevicePoint a, DevicePoint b, double height_factor, int font);

// A 'J' request measured with the fixed pitch on a device whose shorter side is s pixels: the text's
// length in advances of the request's baseline vector.
double text_advances(const TextExtentRequest& request, double s, double height_factor);

}  // namespace korval
