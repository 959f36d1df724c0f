// The outside programs that check what the drivers write, none of which knows
// anything of KORVAL: ghostscript runs a PostScript file (nullpage: it must run
// through without a word on stderr), measures its ink (bbox) and renders it
// (ppmraw, read back here for pixel probes; png16m for a person to look at);
// gfortran builds the reader of the plot file's unformatted records. Programs
// start from an argument vector, with their output in files.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/testkit.h"

extern char** environ;

namespace korval::testkit {

// What a program left: its exit status (-1 when it could not start) and its output.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs argv[0] (found on PATH) with the arguments, its standard output and error in files of dir.
inline ProgramRun run_program(const std::vector<std::string>& argv, const std::string& dir) {
  ProgramRun run;
  const std::string out = dir + "/run.out";
  const std::string err = dir + "/run.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return run;
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) return run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = slurp(out);
  run.err = slurp(err);
  return run;
}

// True when the program is on PATH; a test without it fails under CI (make test installs it) and
// is skipped elsewhere.
inline bool have_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

#define KORVAL_NEED_PROGRAM(name)                                          \
  do {                                                                     \
    if (!::korval::testkit::have_program(name)) {                          \
      const char* ci = std::getenv("CI");                                  \
      if (ci != nullptr && std::string(ci) == "true")                      \
        FAIL() << name << " is missing (make test installs it)";           \
      GTEST_SKIP() << name << " is not installed (make test installs it)"; \
    }                                                                      \
  } while (0)

// An RGB raster read from a binary PPM (P6) file, row 0 at the top.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  // The pixel at column x, row y (from the top); white outside.
  std::array<int, 3> at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {255, 255, 255};
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // Whether any pixel within r of (x, y) is darker than the limit in every component.
  bool dark_near(int x, int y, int r, int limit = 128) const {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const auto p = at(x + dx, y + dy);
        if (p[0] < limit && p[1] < limit && p[2] < limit) return true;
      }
    return false;
  }
  // Whether any pixel within r of (x, y) is within tolerance of the colour.
  bool colour_near(int x, int y, int r, std::array<int, 3> colour, int tolerance = 40) const {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const auto p = at(x + dx, y + dy);
        if (std::abs(p[0] - colour[0]) <= tolerance && std::abs(p[1] - colour[1]) <= tolerance &&
            std::abs(p[2] - colour[2]) <= tolerance)
          return true;
      }
    return false;
  }
  // The number of pixels darker than the limit in the rectangle [x0, x1) x [y0, y1).
  int ink(int x0, int y0, int x1, int y1, int limit = 200) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const auto p = at(x, y);
        if (p[0] + p[1] + p[2] < 3 * limit) ++n;
      }
    return n;
  }
};

// Reads a P6 file; an empty raster when it is none.
inline Raster read_ppm(const std::string& path) {
  Raster r;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (!(in >> magic) || magic != "P6") return r;
  auto number = [&](int& v) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    in >> v;
  };
  number(r.width);
  number(r.height);
  number(maxval);
  in.get();
  r.rgb.resize(static_cast<std::size_t>(r.width) * r.height * 3);
  in.read(reinterpret_cast<char*>(r.rgb.data()), static_cast<std::streamsize>(r.rgb.size()));
  if (!in || maxval != 255) return Raster{};
  return r;
}

// Ghostscript's common arguments: no interaction, safe file access, an A4 page.
inline std::vector<std::string> gs_arguments(const std::string& device) {
  return {
      "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sPAPERSIZE=a4", "-dFIXEDMEDIA", "-sDEVICE=" + device};
}

// Runs the file to no output: its exit status and what it said.
inline ProgramRun gs_run(const std::string& ps, const std::string& dir) {
  std::vector<std::string> args = gs_arguments("nullpage");
  args.push_back(ps);
  return run_program(args, dir);
}

// The bounding box of the ink of the file's pages, as the bbox device finds it: llx lly urx ury.
inline std::vector<int> gs_bbox(const std::string& ps, const std::string& dir) {
  std::vector<std::string> args = gs_arguments("bbox");
  args.push_back(ps);
  const ProgramRun run = run_program(args, dir);
  std::vector<int> box;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("%%BoundingBox:")) continue;
    std::istringstream fields(line.substr(14));
    int a = 0, b = 0, c = 0, d = 0;
    if (fields >> a >> b >> c >> d) {
      if (box.empty()) {
        box = {a, b, c, d};
      } else {
        box = {std::min(box[0], a), std::min(box[1], b), std::max(box[2], c), std::max(box[3], d)};
      }
    }
  }
  return box;
}

// Renders page page (from 1) at resolution dpi into a raster; also writes it as a PNG beside the
// file when png is given.
inline Raster gs_render(const std::string& ps, const std::string& dir, int page = 1, int dpi = 72,
                        const std::string& png = "") {
  const std::string ppm = dir + "/page.ppm";
  std::vector<std::string> args = gs_arguments("ppmraw");
  args.insert(args.end(), {"-r" + std::to_string(dpi), "-dFirstPage=" + std::to_string(page),
                           "-dLastPage=" + std::to_string(page), "-sOutputFile=" + ppm, ps});
  if (run_program(args, dir).status != 0) return Raster{};
  if (!png.empty()) {
    std::vector<std::string> p = gs_arguments("png16m");
    p.insert(p.end(), {"-r" + std::to_string(dpi), "-dFirstPage=" + std::to_string(page),
                       "-dLastPage=" + std::to_string(page), "-sOutputFile=" + png, ps});
    run_program(p, dir);
  }
  return read_ppm(ppm);
}

}  // namespace korval::testkit
