// What the command-loop benchmarks share: the program started once as far as
// the command loop on a new model file in the scratch folder, and a run of the
// command loop over a command-input file until its end.
#pragma once

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "assembly/cmdloop.h"
#include "assembly/current.h"
#include "assembly/mainprog.h"
#include "assembly/startup.h"
#include "bench/bench_util.h"
#include "cmdinput/cmdinput.h"
#include "shell/args.h"
#include "shell/entry.h"
#include "support/units.h"

namespace korval::bench {

inline constexpr int kCommandFileUnit = 8;
inline constexpr int kAllCommands = 100000000;

// Starts the program once per run, with the model file name in the scratch folder; its
// transcript goes to a file there and its standard input is empty.
inline void start_command_program(const std::string& name) {
  static bool started = false;
  if (started) return;
  started = true;
  const std::string& folder = scratch_folder();
  std::vector<std::string> words = {"/INTERFACE=COMMAND", "/NOHEADER", "/PREFIX=" + folder + "/", "/NAME=" + name,
                                    "/STATUS=NEW", "/FORCED-EXIT"};
  KRVREG();
  ParseArguments("KORVAL", EntryArguments("KORVAL", CommandLineFromArgv(words)));
  KRVINI();
  UnitOpen in;
  in.status = UnitStatus::Old;
  in.read_only = true;
  UnitOpen out;
  out.status = UnitStatus::Unknown;
  if (unit_open(kStdInputUnit, "/dev/null", in) != 0 || unit_open(kStdOutputUnit, folder + "/transcript", out) != 0)
    std::abort();
  int a = 0, b = 0, status = 0;
  korval::open_model(a, b, status);
  if (status != 0) std::abort();
}

// Runs the command loop over the command-input file at path until its end (the forced exit);
// its time in seconds.
inline double run_command_file(const std::string& path) {
  UnitOpen how;
  how.status = UnitStatus::Old;
  how.read_only = true;
  if (unit_open(kCommandFileUnit, path, how) != 0) std::abort();
  CIFSET(kCommandFileUnit, kAllCommands);
  const auto begin = std::chrono::steady_clock::now();
  MS5820(true);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// A fresh assembly superelement of n nodes on a square grid in the plane z = 0 (x from 1 on, so
// that no node lies on the z axis; spacing 0.5; no node tagged), made current and stored as the
// one the command loop makes current again, with its coordinate index; its nodes in storage order.
inline bool build_grid_assembly(int type, long n, std::vector<int>& nodes) {
  if (create_superelement(type, kOriginAssembly) != 0) return false;
  int status = 0;
  CURSEL(type, 0, status);
  if (status != 0) return false;
  const long side = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(n))));
  nodes.assign(static_cast<std::size_t>(n), IPNONE);
  NODDST(false);
  for (long i = 0; i < n; ++i) {
    const std::array<float, 3> xyz = {1.0F + static_cast<float>(i % side) * 0.5F,
                                      static_cast<float>(i / side) * 0.5F, 0.0F};
    NEWNOD({type, 1, static_cast<int>(i + 1)}, xyz, nodes[static_cast<std::size_t>(i)], status);
    if (status != 0) return false;
  }
  BLDNXZ();
  store_current(type);
  return true;
}

// Runs the command loop over a command-input file of lines (written to the scratch folder, each
// line behind one blank); its time in seconds.
inline double run_command_lines(const std::vector<std::string>& lines) {
  const std::string path = file_of("commands.JNL");
  {
    std::ofstream file(path, std::ios::trunc);
    for (const std::string& line : lines) file << ' ' << line << '\n';
  }
  return run_command_file(path);
}

}  // namespace korval::bench
