// Costs of the text routines that run per node or per line: number
// formatting, the stable sort with its companion array, word lookup.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "support/fortfmt.h"
#include "support/text.h"
#include "support/utility.h"

using namespace korval;

namespace {

// Formats n coordinates in 1PE14.6 and G14.6, as node listings do.
void BM_FormatReals(benchmark::State& state) {
  const long n = state.range(0);
  // The fixed seed yields the same values on each run, so times of separate runs can be compared.
  // They are drawn before the timed loop, which then holds only formatting.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dist(-1e6, 1e6);
  std::vector<double> values(static_cast<std::size_t>(n));
  for (double& v : values) v = dist(rng);
  for (auto _ : state) {
    for (double v : values) {
      // Without DoNotOptimize the compiler could drop a formatting call whose result is never
      // read.
      benchmark::DoNotOptimize(fortfmt::format_E(v, 14, 6, 1));
      benchmark::DoNotOptimize(fortfmt::format_G(v, 14, 6));
    }
  }
  // Each value is formatted twice, so 1000 values count as 2000 items per iteration and the rate
  // is per formatted number, averaged over both formats.
  state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_FormatReals)->Apply([](benchmark::internal::Benchmark* b) { bench::sizes(b, {1000, 100000}); });

// Sorts n node numbers with many equal keys, moving their companions.
void BM_StableSort(benchmark::State& state) {
  const long n = state.range(0);
  std::mt19937 rng(11);
  // Both bounds are included: n = 1000 draws from 0 to 250, which is 251 possible keys or about
  // four entries per key. These ties are what exercise the stable order.
  std::uniform_int_distribution<int> dist(0, static_cast<int>(n / 4));
  std::vector<int> keys0(static_cast<std::size_t>(n)), companion(static_cast<std::size_t>(n));
  for (int& k : keys0) k = dist(rng);
  for (auto _ : state) {
    // The sort reorders its arrays in place, so each iteration starts again from the unsorted
    // keys0; otherwise later iterations would time input already in order. The pause keeps this
    // copying out of the figure.
    state.PauseTiming();
    std::vector<int> keys = keys0;
    // Each companion starts as its key's original position, so equal keys that keep their order
    // end with rising companions.
    for (std::size_t i = 0; i < companion.size(); ++i) companion[i] = static_cast<int>(i);
    state.ResumeTiming();
    SRTINS(keys, companion, static_cast<int>(n), true, true);
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StableSort)->Apply([](benchmark::internal::Benchmark* b) { bench::sizes(b, {1000, 1000000}); });

// Looks up abbreviated command words in a table of 27 commands.
void BM_WordLookup(benchmark::State& state) {
  // The entries run alphabetically except HELP, which stands last.
  const std::vector<std::string> commands = {"ASSEMBLY",
                                             "BOUNDARY",
                                             "CHANGE",
                                             "COORDINATE-SYSTEM",
                                             "DEFINE",
                                             "DELETE",
                                             "DISPLAY",
                                             "EXIT",
                                             "INCLUDE",
                                             "LABEL",
                                             "LINEAR-DEPENDENCY",
                                             "LOAD",
                                             "NAME",
                                             "NODE",
                                             "OPTIMIZE",
                                             "PLOT",
                                             "PRINT",
                                             "READ",
                                             "ROTATE",
                                             "SET",
                                             "TAG",
                                             "TASK",
                                             "TRANSFORMATION",
                                             "UNTAG",
                                             "WRITE",
                                             "ZOOM",
                                             "HELP"};
  // The words mix plain prefixes (INC for INCLUDE), hyphenated forms shortened in each part (L-D
  // for LINEAR-DEPENDENCY) and XYZ, which begins no entry, so a failed lookup is timed too.
  const std::vector<std::string> words = {"INC", "L-D", "C-S", "PRI", "TR", "ZO", "XYZ"};
  for (auto _ : state) {
    for (const std::string& w : words) benchmark::DoNotOptimize(WRDFND(w, commands));
  }
  // One iteration counts seven items, so the rate averages hits and the miss.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(words.size()));
}
// Table and words are fixed, so no sizes are registered and a smoke run does the same lookups.
BENCHMARK(BM_WordLookup);

}  // namespace
