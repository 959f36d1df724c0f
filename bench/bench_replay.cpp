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

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_loop.h"
#include "bench/bench_util.h"

using namespace korval;

namespace {

// A command-input file of n commands, made once per size.
std::string command_file(long n) {
  std::string path = bench::scratch_folder() + "/replay-" + std::to_string(n) + ".JNL";
  std::ofstream file(path);
  for (long k = 0; k < n; ++k) file << " CHANGE END\n";
  return path;
}

void BM_ReplayCommandLog(benchmark::State& state) {
  const long n = state.range(0);
  bench::start_command_program("REPLAY");
  const std::string path = command_file(n);
  double seconds = 0.0;
  for (auto _ : state) seconds += bench::run_command_file(path);
  double all = static_cast<double>(n) * static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(all));
  state.counters["us_per_command"] = all > 0 ? seconds * 1e6 / all : 0.0;
}

BENCHMARK(BM_ReplayCommandLog)->Apply([](benchmark::internal::Benchmark* b) { bench::sizes(b, {1000, 100000}); })
    ->Unit(benchmark::kMillisecond);

}  // namespace
