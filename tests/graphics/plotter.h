// A plotting driver for the graphics tests: draws what the core sends into a
// grey image, so that a picture can be written as a PNG file for a person to
// look at and checked by counting ink. The window and viewport are taken as
// the unit square onto the whole image: window point (x, y) is pixel (x * size,
// (1 - y) * size). Moves and draws (class 5, subtypes 1 and 3) draw lines;
// pattern runs (class 11, subtype 6) set one pixel per colour index (0 white,
// any other dark), the device's pixels being the image's own: the driver
// answers raster steps of 1 / size at 'A'.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/core/drvblock.h"
#include "tests/testkit/png.h"

namespace korval::testkit {

struct Plotter {
  int size = 0;
  std::unique_ptr<GreyImage> image;
  double x = 0, y = 0;  // the pen, in pixels
};

inline Plotter& plotter() {
  static Plotter p;
  return p;
}

// A fresh white image of size x size pixels.
inline void start_plotter(int size) {
  plotter().size = size;
  plotter().image = std::make_unique<GreyImage>(size, size);
}

// The plotting driver's entry.
inline void plot_driver(int& request) {
  DriverBlock& b = driver_block();
  Plotter& p = plotter();
  if (request == kControlRequest && control_letter_of(b.control) == kCapabilityLetter) {
    for (int k = 1; k <= 7; ++k) b.set_cap(k, k == 5 || k == 7 ? 1.0F / static_cast<float>(p.size) : 1.0F);
    return;
  }
  if (request != kExecuteOrder || !p.image) return;
  const std::int32_t word = b.order_word();
  const int order_class = order_class_of(word), subtype = order_subtype_of(word);
  if (order_class == kPointOrder && (subtype == kMovePoint || subtype == kDrawPoint)) {
    const double nx = real_of(b.parameter(1)) * p.size, ny = (1.0 - real_of(b.parameter(2))) * p.size;
    if (subtype == kDrawPoint) p.image->line(p.x, p.y, nx, ny, 0);
    p.x = nx;
    p.y = ny;
  } else if (order_class == kColourOrder && subtype == 6) {
    const int x0 = b.parameter(1), row = b.parameter(2), n = b.order_length() - 3;
    for (int k = 0; k < n; ++k)
      if (b.parameter(3 + k) != 0) p.image->dot(x0 + k, p.size - row, 40);
  }
}

}  // namespace korval::testkit
