/*
 * Maps output device types to driver entry routines in one constant table and copies that table,
 * row by row, into the graphics core's dispatch table.
 */
#include "graphics/drivers/drivers.h"

#include <array>

#include "graphics/drivers/cgm/cgm.h"
#include "graphics/drivers/hpgl/hpgl2.h"
#include "graphics/drivers/hpgl/plotter.h"
#include "graphics/drivers/plotfile/dvplot.h"
#include "graphics/drivers/postscript/postscript.h"
#include "graphics/drivers/svg/svg.h"
#include "graphics/drivers/windows/dvwind.h"
#include "graphics/drivers/windows/dvwprn.h"

namespace korval {

namespace {

// The drivers of this build; every other output device type keeps its stub.
constexpr std::array<DriverPlace, 12> kBuiltDrivers = {{
    {kWindowsType, DVWIND},
    {kPrinterType, DVWPRN},
    {kPlotFileType, DVPLOT},
    {kCgmType, DVCGM},
    {kPostScriptType, DVPOST},
    {kSvgType, DVSVG},
    {kHpgl2Type, DVHPG2},
    {k7475Type, DV7475},
    {k7470Type, DV7470},
    {k7580Type, DV7580},
    {k7550Type, DV7550},
    {k7440Type, DV7440},
}};

}  // namespace

// The span views static constant data, so it stays valid for the whole run. The array size must
// match the rows: a larger one would add zeroed places that are registered too.
std::span<const DriverPlace> built_drivers() {
  return kBuiltDrivers;
}

void put_drivers_in_place() {
  for (const DriverPlace& place : built_drivers()) set_driver(place.type, place.entry);
}

}  // namespace korval
