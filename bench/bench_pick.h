// What the benchmarks of picks share: n pickable pictures of a few segments
// each, spread over the surface, drawn through the core and held as stored
// coordinates for the plain loops beside them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/core/devices.h"

#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"
#include "graphics/core/segstore.h"

namespace korval::bench {

// The device type and code the benchmarks put their display device at (the type of code 83).
inline constexpr int kDisplayType = 47;
inline constexpr int kDisplayCode = 83;

// A fresh library with device (a driver answering storage class 4 at '@') opened as device 83,
// segment buffers of area_words-word areas and pictures retained.
inline void start_display_library(DriverEntry device, int area_words) {
  reset_kolp();
  set_driver(kDisplayType, device);
  KOLP();
  NITDEV(kDisplayCode);
  std::int32_t buffer = 0;
  ALOBUF(area_words, area_words, 10, buffer);
  RETAIN(1);
  if (current_device_code() != kDisplayCode || buffer == 0) std::abort();
}

// A stored coordinate (default window and viewport): v * 8192 + 0.5, truncated.
inline int stored(float v) {
  return static_cast<int>(v * 8192.0F + 0.5F);
}

// Point k of pickable picture p: a short zigzag about a centre of its own.
inline float pick_x(long p, int k) {
  return static_cast<float>((p * 613) % 9001) * 1.0e-4F + 0.02F + static_cast<float>(k) * 2.0e-4F;
}
inline float pick_y(long p, int k) {
  return static_cast<float>((p * 337) % 9001) * 1.0e-4F + 0.02F + static_cast<float>(k % 2) * 3.0e-4F;
}

// Draws pictures 1 to n of segments segments each, inside pick name 1, and makes them pickable.
inline void draw_pickable(long n, int segments) {
  DriverBlock& b = driver_block();
  for (long p = 1; p <= n; ++p) {
    BGNPIC(static_cast<int>(p));
    BGNNAM(1);
    for (int k = 0; k <= segments; ++k) {
      b.parameter(1) = word_of(pick_x(p, k));
      b.parameter(2) = word_of(pick_y(p, k));
      b.parameter(3) = 0;
      ORDPAR(kPointOrder, k == 0 ? kMovePoint : kDrawPoint, &b.parameter(1), 3);
    }
    ENDNAM();
    ENDPIC();
    LPSPIC(static_cast<int>(p), 1);
  }
}

// The points of the pickable pictures 1 to n in stored units: segments + 1 points (x, y) a picture.
inline std::vector<std::int32_t> pickable_points(long n, int segments) {
  std::vector<std::int32_t> points;
  points.reserve(static_cast<std::size_t>(n) * 2 * static_cast<std::size_t>(segments + 1));
  for (long p = 1; p <= n; ++p)
    for (int k = 0; k <= segments; ++k) {
      points.push_back(stored(pick_x(p, k)));
      points.push_back(stored(pick_y(p, k)));
    }
  return points;
}

}  // namespace korval::bench
