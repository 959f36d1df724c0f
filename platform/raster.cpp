#include "platform/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korval::platform {

namespace {

// Whether the style's pattern lays a pixel at step phase of the polyline.
bool pattern_on(LineStyle style, long phase) {
  switch (style) {
    case LineStyle::Dotted:
      return phase % 3 == 0;
    case LineStyle::Dashed:
      return phase % 9 < 6;
    case LineStyle::DashDotted: {
      const long p = phase % 13;
      return p < 6 || p == 9;
    }
    default:
      return true;
  }
}

// Lays one pixel with the pen's operation; the caller has clipped.
inline void lay(std::uint8_t* pixel, const Pen& pen) {
  *pixel = pen.op == RasterOp::Invert ? static_cast<std::uint8_t>(*pixel ^ 0xFF) : pen.index;
}

// Lays the pen's run of pixels across the line's longer axis at (x, y): a horizontal run for a
// steep line, a vertical one otherwise.
void stamp(Raster& r, int x, int y, bool steep, const Pen& pen) {
  const int from = -(pen.width - 1) / 2;
  const int to = pen.width / 2;
  for (int k = from; k <= to; ++k) {
    const int px = steep ? x + k : x;
    const int py = steep ? y : y + k;
    if (px >= 0 && py >= 0 && px < r.width() && py < r.height()) lay(r.row(py) + px, pen);
  }
}

// A square of the pen's width centred on p.
void dot(Raster& r, Pixel p, const Pen& pen) {
  const int from = -(pen.width - 1) / 2;
  for (int dy = from; dy < from + pen.width; ++dy)
    for (int dx = from; dx < from + pen.width; ++dx) {
      const int x = p.x + dx, y = p.y + dy;
      if (x >= 0 && y >= 0 && x < r.width() && y < r.height()) lay(r.row(y) + x, pen);
    }
}

// One segment from a to b without b, its pattern counted on from phase.
void segment(Raster& r, Pixel a, Pixel b, const Pen& pen, long& phase) {
  const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  const int sx = b.x >= a.x ? 1 : -1, sy = b.y >= a.y ? 1 : -1;
  const bool steep = dy > dx;
  const int steps = steep ? dy : dx;
  const int half = pen.width / 2 + 1;
  const bool inside = std::min(a.x, b.x) - half >= 0 && std::min(a.y, b.y) - half >= 0 &&
                      std::max(a.x, b.x) + half < r.width() && std::max(a.y, b.y) + half < r.height();
  int x = a.x, y = a.y;
  int error = (steep ? dy : dx) / 2;
  const bool plain = inside && pen.width == 1 && pen.style == LineStyle::Solid && pen.op == RasterOp::Copy;
  if (plain) {
    // The common case: a solid hairline that lies inside, written without a test per pixel.
    const std::ptrdiff_t stride = r.width();
    std::uint8_t* p = r.row(y) + x;
    const std::ptrdiff_t major = steep ? sy * stride : sx;
    const std::ptrdiff_t minor = steep ? sx : sy * stride;
    const int d_major = steep ? dy : dx, d_minor = steep ? dx : dy;
    for (int i = 0; i < steps; ++i) {
      *p = pen.index;
      p += major;
      error -= d_minor;
      if (error < 0) {
        error += d_major;
        p += minor;
      }
    }
    phase += steps;
    return;
  }
  for (int i = 0; i < steps; ++i) {
    if (pattern_on(pen.style, phase++)) {
      if (inside && pen.width == 1)
        lay(r.row(y) + x, pen);
      else
        stamp(r, x, y, steep, pen);
    }
    if (steep) {
      y += sy;
      error -= dx;
      if (error < 0) {
        error += dy;
        x += sx;
      }
    } else {
      x += sx;
      error -= dy;
      if (error < 0) {
        error += dx;
        y += sy;
      }
    }
  }
}

}  // namespace

std::uint8_t nearest_index(const Palette& palette, Rgb colour) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 256; ++i) {
    const Rgb& p = palette[static_cast<std::size_t>(i)];
    const long dr = p.red - colour.red, dg = p.green - colour.green, db = p.blue - colour.blue;
    const long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return static_cast<std::uint8_t>(best);
}

Raster::Raster(int width, int height, std::uint8_t fill) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

std::uint8_t Raster::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return row(y)[x];
}

void Raster::put(int x, int y, std::uint8_t index) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  row(y)[x] = index;
}

void Raster::fill(std::uint8_t index) {
  std::fill(pixels_.begin(), pixels_.end(), index);
}

void Raster::resize(int width, int height, std::uint8_t fill) {
  Raster next(width, height, fill);
  copy_raster(next, 0, 0, *this, width_, height_);
  *this = std::move(next);
}

void fill_rect(Raster& raster, int x0, int y0, int x1, int y1, std::uint8_t index) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, raster.width());
  y1 = std::min(y1, raster.height());
  if (x0 >= x1) return;
  for (int y = y0; y < y1; ++y) std::fill(raster.row(y) + x0, raster.row(y) + x1, index);
}

void invert_frame(Raster& raster, int x0, int y0, int x1, int y1) {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  auto flip = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < raster.width() && y < raster.height()) raster.row(y)[x] ^= 0xFF;
  };
  for (int x = x0; x <= x1; ++x) {
    flip(x, y0);
    if (y1 != y0) flip(x, y1);
  }
  for (int y = y0 + 1; y < y1; ++y) {
    flip(x0, y);
    if (x1 != x0) flip(x1, y);
  }
}

void draw_polyline(Raster& raster, std::span<const Pixel> points, const Pen& given) {
  if (points.size() < 2 || given.style == LineStyle::None || raster.empty()) return;
  Pen pen = given;
  pen.width = std::max(pen.width, 1);
  if (pen.style == LineStyle::LastDot) {
    dot(raster, points.back(), pen);
    return;
  }
  long phase = 0;
  for (std::size_t i = 1; i < points.size(); ++i) segment(raster, points[i - 1], points[i], pen, phase);
  const Pixel last = points.back();
  // Every point on one pixel (a short stroke of a small glyph, the dot of "." or ":"): lay that pixel.
  if (phase == 0) {
    if (pattern_on(pen.style, 0)) dot(raster, last, pen);
    return;
  }
  if (last != points.front() && pattern_on(pen.style, phase)) {
    const Pixel before = points[points.size() - 2];
    stamp(raster, last.x, last.y, std::abs(last.y - before.y) > std::abs(last.x - before.x), pen);
  }
}

void fill_polygon(Raster& raster, std::span<const Pixel> vertices, std::uint8_t index, FillSpace& space) {
  if (vertices.size() < 3 || raster.empty()) return;
  std::vector<FillSpace::Edge>& edges = space.edges;
  edges.clear();
  int top = raster.height(), bottom = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    Pixel a = vertices[i];
    Pixel b = vertices[(i + 1) % vertices.size()];
    if (a.y == b.y) continue;
    if (a.y > b.y) std::swap(a, b);
    // Vertices stand for pixel centres: the edge crosses the centres of rows a.y to b.y - 1.
    const double step = static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
    edges.push_back({a.y, b.y, a.x + 0.5, step});
    top = std::min(top, a.y);
    bottom = std::max(bottom, b.y);
  }
  top = std::max(top, 0);
  bottom = std::min(bottom, raster.height());
  if (edges.empty() || top >= bottom) return;
  std::sort(edges.begin(), edges.end(), [](const auto& p, const auto& q) { return p.top < q.top; });
  std::vector<int>& active = space.active;
  std::vector<double>& crossings = space.crossings;
  active.clear();
  std::size_t next = 0;
  for (int y = top; y < bottom; ++y) {
    while (next < edges.size() && edges[next].top <= y) {
      FillSpace::Edge& e = edges[next];
      if (e.top < y) e.x += e.step * (y - e.top);  // begins above the raster
      active.push_back(static_cast<int>(next++));
    }
    std::erase_if(active, [&](int k) { return edges[static_cast<std::size_t>(k)].bottom <= y; });
    crossings.clear();
    for (int k : active) crossings.push_back(edges[static_cast<std::size_t>(k)].x);
    if (crossings.size() <= 16) {
      for (std::size_t i = 1; i < crossings.size(); ++i)
        for (std::size_t j = i; j > 0 && crossings[j] < crossings[j - 1]; --j) std::swap(crossings[j], crossings[j - 1]);
    } else {
      std::sort(crossings.begin(), crossings.end());
    }
    std::uint8_t* row = raster.row(y);
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Pixels whose centres lie from the first crossing up to (not at) the second.
      const int x0 = std::max(static_cast<int>(std::ceil(crossings[i] - 0.5)), 0);
      const int x1 = std::min(static_cast<int>(std::ceil(crossings[i + 1] - 0.5)), raster.width());
      if (x0 < x1) std::fill(row + x0, row + x1, index);
    }
    for (int k : active) edges[static_cast<std::size_t>(k)].x += edges[static_cast<std::size_t>(k)].step;
  }
}

void put_row(Raster& raster, int x, int y, std::span<const std::uint8_t> indexes) {
  if (y < 0 || y >= raster.height()) return;
  std::uint8_t* row = raster.row(y);
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const long px = x + static_cast<long>(i);
    if (px >= 0 && px < raster.width()) row[px] = indexes[i];
  }
}

void copy_raster(Raster& to, int x, int y, const Raster& from, int width, int height) {
  width = std::min(width, from.width());
  height = std::min(height, from.height());
  const int fx = x < 0 ? -x : 0, fy = y < 0 ? -y : 0;
  const int w = std::min(width, to.width() - x) - fx;
  const int h = std::min(height, to.height() - y) - fy;
  if (w <= 0 || h <= 0) return;
  for (int r = 0; r < h; ++r) std::copy_n(from.row(fy + r) + fx, w, to.row(y + fy + r) + x + fx);
}

TextMetrics text_metrics(int height) {
  if (height <= 0) return {};
  TextMetrics m;
  m.pitch = static_cast<int>(std::lround(0.6 * height));
  m.ascent = static_cast<int>(std::lround(0.75 * height));
  m.descent = height - m.ascent;
  return m;
}

}  // namespace korval::platform
