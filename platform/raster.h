// Drawing stand-in: 8-bit rasters of palette indexes and the drawing that the
// screen's device windows and the printer's pages need.
//
// A raster holds one palette index per pixel, rows from the top, x to the
// right; a palette gives each of the 256 indexes its colour. Every routine
// clips to the raster, so a figure partly or wholly outside draws what falls
// inside and nothing else.
//
// Polylines: the pen's width in pixels (at least 1) lays a run of that many
// pixels across each step of a line's longer axis; its style is solid,
// dotted (1 pixel on, 2 off), dashed (6 on, 3 off), dash-dotted (6 on, 3 off,
// 1 on, 3 off), only a dot at the last point, or nothing. The style's pattern
// counts the steps and goes on from one segment to the next. Each segment
// leaves its end point to the next, and the last point is drawn unless it is
// the first again, so that a pen that inverts (index XOR 255, the rubber
// bands) draws every pixel of a closed figure once and drawing it twice
// leaves the raster as it was.
//
// Polygons are filled even-odd: a pixel is inside when its centre is, seen
// from the left, beyond an odd number of edges. An active-edge scan keeps the
// cost to the edges that cross each row.
//
// Text metrics: the one face of the screen and the printer is a fixed-pitch
// face whose characters advance round(0.6 x height) pixels and whose glyphs
// stand on the baseline up to round(0.75 x height), descenders below.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace korval::platform {

// A colour: red, green and blue, 0-255.
struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The colours of the 256 palette indexes.
using Palette = std::array<Rgb, 256>;

// The palette index whose colour lies nearest to colour (squared distance; the lowest index of a tie).
std::uint8_t nearest_index(const Palette& palette, Rgb colour);

// A pixel position: x to the right, y down.
struct Pixel {
  int x = 0, y = 0;
  bool operator==(const Pixel&) const = default;
};

// An 8-bit raster of palette indexes.
class Raster {
 public:
  Raster() = default;
  // A raster of that size (0 or less: empty) filled with index fill.
  Raster(int width, int height, std::uint8_t fill);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return pixels_.empty(); }
  // The index at (x, y); 0 outside.
  std::uint8_t at(int x, int y) const;
  // Row y (0 to height - 1).
  std::uint8_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
  const std::uint8_t* row(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  }
  // Sets one pixel; outside nothing happens.
  void put(int x, int y, std::uint8_t index);
  // Fills the whole raster.
  void fill(std::uint8_t index);
  // Gives the raster a new size: what lies in both keeps its place at the top left, the rest is fill.
  void resize(int width, int height, std::uint8_t fill);

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

// How a pen lays its pixels: with its index, or inverting what is there (index XOR 255).
enum class RasterOp { Copy, Invert };

// The styles of a pen.
enum class LineStyle { None, Solid, LastDot, Dotted, Dashed, DashDotted };

// A pen: index, width in pixels, style and how it lays its pixels.
struct Pen {
  std::uint8_t index = 1;
  int width = 1;
  LineStyle style = LineStyle::Solid;
  RasterOp op = RasterOp::Copy;
};

// Fills the rectangle x0 <= x < x1, y0 <= y < y1 with index.
void fill_rect(Raster& raster, int x0, int y0, int x1, int y1, std::uint8_t index);

// Inverts the outline of the rectangle from (x0, y0) to (x1, y1), both corners on it: a focus
// rectangle, which a second call takes away.
void invert_frame(Raster& raster, int x0, int y0, int x1, int y1);

// Draws the polyline through the points with the pen (see the comment at the top).
void draw_polyline(Raster& raster, std::span<const Pixel> points, const Pen& pen);

// Work space of fill_polygon, kept by a caller that fills often so that no fill allocates.
struct FillSpace {
  struct Edge {
    int top, bottom;  // rows whose centres it crosses: top <= y < bottom
    double x, step;   // x at the centre of row top, and per row
  };
  std::vector<Edge> edges;
  std::vector<int> active;
  std::vector<double> crossings;
};

// Fills the polygon through the vertices (closed from the last back to the first) even-odd with index.
void fill_polygon(Raster& raster, std::span<const Pixel> vertices, std::uint8_t index, FillSpace& space);

// Sets pixels from (x, y) to the right to the indexes.
void put_row(Raster& raster, int x, int y, std::span<const std::uint8_t> indexes);

// Copies the top-left width x height part of from into to with its top-left corner at (x, y).
void copy_raster(Raster& to, int x, int y, const Raster& from, int width, int height);

// The fixed-pitch face's measures at a height in pixels.
struct TextMetrics {
  int pitch = 0;    // the advance of one character
  int ascent = 0;   // from the baseline up to the top of a capital
  int descent = 0;  // from the baseline down to the lowest descender
};

// The face's measures at height pixels (0 or less: all 0).
TextMetrics text_metrics(int height);

}  // namespace korval::platform
