// Devices for the benchmarks that draw through the graphics library: a no-op device that takes
// every request and does nothing, and the capability answer of a counting device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/kolp.h"

namespace korval::bench {

inline constexpr int kNoopType = 47;  // the type of device code 83
inline constexpr int kNoopCode = 83;

// The no-op device's driver.
inline void noop_driver(int&) {}

// A fresh graphics library with device number open on the no-op driver.
inline void start_noop_library(int number = kNoopCode) {
  reset_kolp();
  set_driver(kNoopType, noop_driver);
  KOLP();
  NITDEV(number);
  if (current_device_code() != number % 100) std::abort();
}

// Answers a capability question with the given text area and device class, 16 colours, a picture
// area of side 1 and device scale 1; true when the request was that question.
inline bool answer_capabilities(int request, int text_area, int device_class) {
  DriverBlock& b = driver_block();
  if (request != kControlRequest || control_letter_of(b.control) != kCapabilityLetter) return false;
  for (int k = 1; k <= 18; ++k) b.item(k) = 0;
  b.item(2) = text_area;
  b.item(16) = device_class;
  b.item(18) = 16;
  const std::array<float, 6> reals = {1.0F, 1.0F, 10000.0F, 1.0F, 0.001F, 1.0F};
  for (int k = 1; k <= 6; ++k) b.set_cap(k, reals[static_cast<std::size_t>(k - 1)]);
  return true;
}

}  // namespace korval::bench
