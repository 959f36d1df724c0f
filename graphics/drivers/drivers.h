// The device drivers the program is built with, by device type. The program's
// start-up puts each one in its place in the graphics core's dispatch table,
// so that the core never links a driver of its own accord; a type without a
// driver here keeps the core's not-loaded stub, which names its entry.
#pragma once

#include <span>

#include "graphics/core/dispatch.h"

namespace korval {

// A driver and the device type it serves.
struct DriverPlace {
  int type;
  DriverEntry entry;
};

// The drivers of this build.
std::span<const DriverPlace> built_drivers();

// Puts every driver of this build in its place in the dispatch table.
void put_drivers_in_place();

}  // namespace korval
