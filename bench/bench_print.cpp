// PRINT NODE COORDINATES at scale: PRINDC mode 1 of a superelement of n nodes
// into the print file, as PRINT calls it (60 lines of 131 characters).
//
// The nodes lie on a square grid; every fourth has a boundary-condition
// record (TX-TZ fixed) and every tenth a second node-number triplet, so that
// the listing's boundary marks and further-triplet lines are exercised. The
// model is built through the put/get library in a fresh model file before the
// timing.
//
// What the figures mean: the benchmark time is PRINDC's, from the headings to
// the last row, print file included. us_per_node is that time per node, and
// over_tenth the time over that of the size ten times smaller, when the run
// measured it (about 10 for a listing linear in the nodes).
//
// Sizes: 100,000 nodes (the only size of the smoke run, KORVAL_BENCH_SMOKE)
// and 1,000,000.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "assembly/mainprog.h"
#include "assembly/params.h"
#include "bench/bench_util.h"
#include "cmdinput/state.h"
#include "interface/listings.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/files.h"
#include "support/print.h"
#include "support/units.h"

using namespace korval;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kType = 1;
constexpr int kBuffers = 150;  // the program's default pool
constexpr int kPrintUnit = 14;

// A fresh program: messages to the log hook only, program parameters at their defaults.
void start_program() {
  reset_params();
  bench::start_quiet_program(kBuffers, NTPALL);
  set_tolerance_source(GETTOL);
}

// Builds n nodes in superelement 1 of the open model file.
bool build(long n) {
  const long side = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(n))));
  const DofCodes fixed = {1, 1, 1, 0, 0, 0};
  for (long i = 1; i <= n; ++i) {
    const std::array<float, 3> xyz = {static_cast<float>((i - 1) % side) * 0.5F,
                                      static_cast<float>((i - 1) / side) * 0.5F, 0.0F};
    int node = IPNONE, status = 0;
    NEWNOD({kType, 1, static_cast<int>(i)}, xyz, node, status);
    if (status != 0) return false;
    if (i % 4 == 0) {
      int record = IPNONE;
      NEWBND(0, fixed, node, IPNONE, record, status);
      if (status != 0) return false;
      PNODIP(node, 0, 2, record);
    }
    if (i % 10 == 0) {
      int same = node;
      NEWNTP({2, 1, static_cast<int>(i)}, same, status);
      if (status != 0) return false;
    }
  }
  return true;
}

// The print module set up for the print file as PRINT sets it up.
bool open_print_file() {
  const std::string name = "LISTING";
  std::remove(bench::file_of(name + ".LIS").c_str());
  int iostat = 0;
  OPNPRT(kPrintUnit, bench::scratch_folder() + "/", name, ".LIS", "NEW", iostat);
  if (iostat != 0) return false;
  INIPRT();
  INIUNI(kPrintUnit);
  INIPAG(60, 131, 1, 1);
  return true;
}

std::map<long, double>& listing_times() {
  static std::map<long, double> times;
  return times;
}

// range(0): nodes.
void BM_PrintNodeCoordinates(benchmark::State& state) {
  const long n = state.range(0);
  const std::string model = "PRINT.MOD";
  double listing = 0;
  for (auto _ : state) {
    bench::remove_model(model);
    start_program();
    if (!bench::open_model(model, true) || !build(n)) {
      state.SkipWithError("cannot build the model");
      return;
    }
    if (!open_print_file()) {
      state.SkipWithError("cannot open the print file");
      return;
    }
    cmd_state().command_active = true;
    Clock::time_point start = Clock::now();
    PRINDC(1, false, 60, 'F', 6, 0, 0, 0, {});
    unit_close(kPrintUnit);
    const double seconds = bench::seconds_since(start);
    listing += seconds;
    state.SetIterationTime(seconds);
    reset_print();
    bench::close_model();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["us_per_node"] = listing * 1e6 / (runs * static_cast<double>(n));
  auto& times = listing_times();
  times[n] = listing / runs;
  if (auto tenth = times.find(n / 10); tenth != times.end() && tenth->second > 0)
    state.counters["over_tenth"] = listing / runs / tenth->second;
}

}  // namespace

BENCHMARK(BM_PrintNodeCoordinates)
    ->Apply([](benchmark::internal::Benchmark* b) {
      bench::sizes(b, {100000L, 1000000L});
    })
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
