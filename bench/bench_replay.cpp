// A command log replayed through the command loop: the program is started
// once on a new model file, and each iteration reads a command-input file of
// n commands "CHANGE END" (the command word, its menu and its alternative,
// each command written to the command log and shown in the transcript) until
// its end, where the forced exit ends the loop.
//
// Sizes: 1,000 commands (the only size of the smoke run, KORVAL_BENCH_SMOKE)
// and 100,000. us_per_command is the time of one command; it must not grow
// with the length of the file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "assembly/cmdloop.h"
#include "assembly/mainprog.h"
#include "assembly/startup.h"
#include "bench/bench_util.h"
#include "cmdinput/cmdinput.h"
#include "shell/args.h"
#include "shell/entry.h"
#include "support/units.h"

using namespace korval;

namespace {

constexpr int kCommandFileUnit = 8;
constexpr int kAllCommands = 100000000;

// The program started as far as the command loop, once per run.
void start_program() {
  static bool started = false;
  if (started) return;
  started = true;
  const std::string& folder = bench::scratch_folder();
  std::vector<std::string> words = {"/INTERFACE=COMMAND", "/NOHEADER", "/PREFIX=" + folder + "/", "/NAME=REPLAY",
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
  open_model(a, b, status);
  if (status != 0) std::abort();
}

// A command-input file of n commands, made once per size.
std::string command_file(long n) {
  std::string path = bench::scratch_folder() + "/replay-" + std::to_string(n) + ".JNL";
  std::ofstream file(path);
  for (long k = 0; k < n; ++k) file << " CHANGE END\n";
  return path;
}

void BM_ReplayCommandLog(benchmark::State& state) {
  const long n = state.range(0);
  start_program();
  const std::string path = command_file(n);
  UnitOpen how;
  how.status = UnitStatus::Old;
  how.read_only = true;
  double seconds = 0.0;
  for (auto _ : state) {
    if (unit_open(kCommandFileUnit, path, how) != 0) std::abort();
    CIFSET(kCommandFileUnit, kAllCommands);
    auto begin = std::chrono::steady_clock::now();
    MS5820(true);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  double all = static_cast<double>(n) * static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(all));
  state.counters["us_per_command"] = all > 0 ? seconds * 1e6 / all : 0.0;
}

BENCHMARK(BM_ReplayCommandLog)->Apply([](benchmark::internal::Benchmark* b) { bench::sizes(b, {1000, 100000}); })
    ->Unit(benchmark::kMillisecond);

}  // namespace
