// The outside programs that check the HP-GL, HP-GL/2 and SVG files the
// drivers write, none of which knows anything of KORVAL: hp2xx renders HP-GL
// (it decodes polyline-encoded coordinates and skips the PCL wrapper) into a
// PNG for a window of plotter units given with -x -X -y -Y; xmllint checks
// that an SVG file is well-formed XML without fetching anything; rsvg-convert
// renders SVG into a PNG. The PNGs are read back for pixel probes; with
// KORVAL_LOOK_DIR set they are also copied there for a person to look at.
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/drivers/pngread.h"
#include "tests/drivers/validators.h"

namespace korval::testkit {

// Copies a rendered PNG into KORVAL_LOOK_DIR, when that is set, under its own name.
inline void keep_for_a_look(const std::string& png) {
  const char* dir = std::getenv("KORVAL_LOOK_DIR");
  if (dir == nullptr || *dir == '\0') return;
  std::error_code ec;
  std::filesystem::copy_file(png, std::filesystem::path(dir) / std::filesystem::path(png).filename(),
                             std::filesystem::copy_options::overwrite_existing, ec);
}

// A window of plotter units rendered by hp2xx: the units' corners and the picture's size.
struct PlotWindow {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  double width_mm = 200.0, height_mm = 100.0;
  int dpi = 100;
  // The pixel (column, row from the top) where a plotter point lands, about a pixel.
  std::pair<int, int> pixel(double x, double y, const Raster& r) const {
    const double sx = (r.width - 1) / (x1 - x0);
    const double sy = (r.height - 1) / (y1 - y0);
    const double s = std::min(sx, sy);
    return {static_cast<int>(std::lround((x - x0) * s)),
            static_cast<int>(std::lround(r.height - 1 - (y - y0) * s))};
  }
};

// Renders an HP-GL or HP-GL/2 file with hp2xx into png; the raster (empty when hp2xx failed) and its
// run.
inline Raster hp2xx_render(const std::string& file, const std::string& dir, const PlotWindow& w,
                           const std::string& png, ProgramRun* run = nullptr) {
  const auto number = [](double v) { return std::to_string(static_cast<long long>(std::lround(v))); };
  const std::vector<std::string> args = {"hp2xx", "-q",
                                         "-m",    "png",
                                         "-x",    number(w.x0),
                                         "-X",    number(w.x1),
                                         "-y",    number(w.y0),
                                         "-Y",    number(w.y1),
                                         "-w",    number(w.width_mm),
                                         "-h",    number(w.height_mm),
                                         "-d",    std::to_string(w.dpi),
                                         "-c",    "12345671",
                                         "-f",    png,
                                         file};
  const ProgramRun r = run_program(args, dir);
  if (run != nullptr) *run = r;
  if (r.status != 0) return Raster{};
  keep_for_a_look(png);
  return read_png(png);
}

// xmllint's verdict on a file: well-formed, nothing fetched; status 0 and empty stderr when it is.
inline ProgramRun xmllint(const std::string& file, const std::string& dir) {
  return run_program({"xmllint", "--noout", "--nonet", file}, dir);
}

// Renders an SVG file with rsvg-convert at a width in pixels into png.
inline Raster rsvg_render(const std::string& file, const std::string& dir, int width, const std::string& png,
                          ProgramRun* run = nullptr) {
  const ProgramRun r =
      run_program({"rsvg-convert", "-w", std::to_string(width), "-b", "white", "-o", png, file}, dir);
  if (run != nullptr) *run = r;
  if (r.status != 0) return Raster{};
  keep_for_a_look(png);
  return read_png(png);
}

}  // namespace korval::testkit
