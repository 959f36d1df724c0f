#include "graphics/drivers/drivers.h"

#include <array>

#include "graphics/drivers/cgm/cgm.h"
#include "graphics/drivers/plotfile/dvplot.h"
#include "graphics/drivers/postscript/postscript.h"

namespace korval {

namespace {

// The drivers of this build; every other output device type keeps its stub.
constexpr std::array<DriverPlace, 3> kBuiltDrivers = {{
    {kPlotFileType, DVPLOT},
    {kCgmType, DVCGM},
    {kPostScriptType, DVPOST},
}};

}  // namespace

std::span<const DriverPlace> built_drivers() {
  return kBuiltDrivers;
}

void put_drivers_in_place() {
  for (const DriverPlace& place : built_drivers()) set_driver(place.type, place.entry);
}

}  // namespace korval
