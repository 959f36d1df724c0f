// PNG files of 8-bit rasters: the screen's snapshots and the printer's pages.
//
// The file is a palette image (colour type 3, bit depth 8) of the raster's
// top-left width x height part with the 256 colours of the palette; its
// picture data are stored (uncompressed) deflate blocks of a zlib stream, so
// no library is needed and the writing costs little more than the bytes
// themselves. Each row has filter type 0.
#pragma once

#include <string>

#include "platform/raster.h"

namespace korval::platform {

// Writes the top-left width x height part of the raster (cut to its size) as a PNG file; false when
// the file could not be written whole (it may then be left cut short).
bool write_png(const std::string& path, const Raster& raster, int width, int height, const Palette& palette);

}  // namespace korval::platform
