// The drivers of OPTIMIZE on a model: OPTSEL (PROFILE) and OPTGPS (profile
// criterion, one run) on a superelement whose nodes lie on a square grid of
// four-node shells, from the model file to the numbering written back.
//
// The grid's nodes are numbered row by row (as a pre-processor numbers a
// mesh: natural) or at random (scrambled). The model is built through the
// put/get library in a fresh model file before the timing; each iteration
// starts from a copy of it.
//
// What the figures mean: the benchmark time is the driver's, from the counts
// to the write-back; us_per_node is that time per node. Writing a numbering
// back re-keys every node in the model's sorted key list, which costs in
// proportion to how far the numbering moves the nodes: little from a natural
// numbering, about N * N / 4 entry moves from a scrambled one. The difference
// between the two shapes is that cost; the numbering itself costs the same.
//
// Sizes: 10,000 nodes (the only size of the smoke run, KORVAL_BENCH_SMOKE) and
// 100,000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "assembly/mainprog.h"
#include "bench/bench_util.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "optimiser/optimiser.h"

using namespace korval;

namespace {

constexpr int kType = 1;
constexpr int kShell = 24;
constexpr int kBuffers = 150;  // the program's default pool

void start_program() {
  bench::start_quiet_program(kBuffers, NTPALL);
}

std::string template_name(long n, bool scrambled) {
  return "optdrivers-" + std::to_string(n) + (scrambled ? "-s" : "-n") + ".mod";
}

// Builds the grid of about n nodes in superelement 1 of a fresh model file and saves it.
bool make_template(long n, bool scrambled) {
  const std::string name = template_name(n, scrambled);
  bench::remove_model(name);
  start_program();
  if (!bench::open_model(name, true)) return false;
  const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n))));
  const int nodes = side * side;
  std::vector<int> label(static_cast<std::size_t>(nodes));
  std::iota(label.begin(), label.end(), 0);
  if (scrambled) std::shuffle(label.begin(), label.end(), std::mt19937(5));
  // Nodes are made in label order, so that the numbers follow the labels.
  std::vector<int> grid_at(static_cast<std::size_t>(nodes));
  for (int g = 0; g < nodes; ++g) grid_at[static_cast<std::size_t>(label[static_cast<std::size_t>(g)])] = g;
  std::vector<int> pointer(static_cast<std::size_t>(nodes));
  int status = 0;
  for (int k = 0; k < nodes && status == 0; ++k) {
    const int g = grid_at[static_cast<std::size_t>(k)];
    const std::array<float, 3> xyz = {static_cast<float>(g % side), static_cast<float>(g / side), 0.0F};
    int node = IPNONE;
    NEWNOD({kType, 1, k + 1}, xyz, node, status);
    pointer[static_cast<std::size_t>(g)] = node;
  }
  int number = 0;
  for (int r = 0; r + 1 < side && status == 0; ++r)
    for (int c = 0; c + 1 < side && status == 0; ++c) {
      const int g = r * side + c;
      const std::array<int, 4> p = {
          pointer[static_cast<std::size_t>(g)], pointer[static_cast<std::size_t>(g + 1)],
          pointer[static_cast<std::size_t>(g + side + 1)], pointer[static_cast<std::size_t>(g + side)]};
      int element = IPNONE;
      NEWELB(kShell, ++number, true, p, 4, element, status);
    }
  if (status != 0) return false;
  bench::close_model();
  return true;
}

// One driver: 0 OPTSEL PROFILE, 1 OPTGPS by the profile.
void run(benchmark::State& state, int driver, bool scrambled) {
  const long n = state.range(0);
  if (!make_template(n, scrambled)) {
    state.SkipWithError("model not built");
    return;
  }
  double all_seconds = 0.0;
  int nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!bench::open_copy(template_name(n, scrambled), "optdrivers-run.mod", start_program)) {
      state.SkipWithError("model not opened");
      return;
    }
    int keys = 0;
    CNTNOD(nodes, keys);
    std::vector<int> work;
    std::array<int, kOptRecordLength> record{};
    if (driver == 1) {
      record[kOptCriterion - 1] = 1;
      record[kOptInitial - 1] = 1;
      record[kOptConnectivity - 1] = kConnectAssembly;
      record[kOptIterations - 1] = 1;
      record[kOptFillLimit - 1] = 100;
      work.assign(static_cast<std::size_t>(24) * static_cast<std::size_t>(nodes) + 10,
                  0);  // 6N + 3 left for GPSKCA
    }
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    if (driver == 0) {
      OPTSEL(1, false, 2000000000, status);
    } else {
      int bb = 0, ba = 0;
      std::int64_t pb = 0, pa = 0;
      OPTGPS(2, kOptRecordLength, record, false, static_cast<int>(work.size()), work, bb, ba, pb, pa, status);
    }
    all_seconds += bench::seconds_since(start);
    state.PauseTiming();
    bench::close_model();
    if (status != 0) {
      state.SkipWithError("driver failed");
      break;
    }
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["us_per_node"] =
      nodes > 0 ? all_seconds * 1e6 / iterations / static_cast<double>(nodes) : 0.0;
}

void BM_OptselProfileNatural(benchmark::State& state) {
  run(state, 0, false);
}
void BM_OptselProfileScrambled(benchmark::State& state) {
  run(state, 0, true);
}
void BM_OptgpsProfileNatural(benchmark::State& state) {
  run(state, 1, false);
}
void BM_OptgpsProfileScrambled(benchmark::State& state) {
  run(state, 1, true);
}

BENCHMARK(BM_OptselProfileNatural)->Apply([](auto* b) {
                                    bench::sizes(b, {10000, 100000});
                                  }) -> Iterations(1) -> Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptselProfileScrambled)->Apply([](auto* b) {
                                      bench::sizes(b, {10000, 100000});
                                    }) -> Iterations(1) -> Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptgpsProfileNatural)->Apply([](auto* b) {
                                    bench::sizes(b, {10000, 100000});
                                  }) -> Iterations(1) -> Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptgpsProfileScrambled)->Apply([](auto* b) {
                                      bench::sizes(b, {10000, 100000});
                                    }) -> Iterations(1) -> Unit(benchmark::kMillisecond);

}  // namespace
