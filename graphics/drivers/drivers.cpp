#include "graphics/drivers/drivers.h"

namespace korval {

namespace {

// The drivers of this build: none of the output drivers has been built yet, so every output
// device type keeps its stub.
constexpr std::span<const DriverPlace> kBuiltDrivers{};

}  // namespace

std::span<const DriverPlace> built_drivers() {
  return kBuiltDrivers;
}

void put_drivers_in_place() {
  for (const DriverPlace& place : built_drivers()) set_driver(place.type, place.entry);
}

}  // namespace korval
