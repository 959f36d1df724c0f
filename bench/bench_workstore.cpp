// Costs of the work storage: a long random mix of allocations and frees of
// word and byte blocks, and allocation among many small holes that no request
// fits (which a single first-fit list would walk each time).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/bench_util.h"
#include "shell/workstore.h"

using namespace korval;

namespace {

// One planned operation: allocate size words (or bytes) or free the live block at position pick.
struct Op {
  bool alloc;
  bool bytes;
  int size;
  unsigned pick;
};

std::vector<Op> plan(long n) {
  std::mt19937 rng(1109);
  std::uniform_int_distribution<int> percent(0, 99), small(1, 16), medium(17, 300), large(301, 20000);
  std::uniform_int_distribution<unsigned> any;
  std::vector<Op> ops(static_cast<std::size_t>(n));
  for (Op& op : ops) {
    int r = percent(rng);
    op.alloc = percent(rng) < 52;
    op.bytes = percent(rng) < 25;
    op.size = r < 70 ? small(rng) : r < 97 ? medium(rng) : large(rng);
    op.pick = any(rng);
  }
  return ops;
}

// n operations, a little more than half of them allocations, on a fresh work storage.
void BM_MixedAllocFree(benchmark::State& state) {
  const std::vector<Op> ops = plan(state.range(0));
  struct Live {
    int where;
    bool bytes;
  };
  std::vector<Live> live;
  live.reserve(ops.size());
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorkStorage();
    live.clear();
    state.ResumeTiming();
    for (const Op& op : ops) {
      if (op.alloc || live.empty()) {
        int where = 0;
        if (op.bytes)
          AllocBytes(op.size, where);
        else
          AllocWords(op.size, where);
        if (where != 0) live.push_back({where, op.bytes});
      } else {
        std::size_t k = op.pick % live.size();
        Live block = live[k];
        live[k] = live.back();
        live.pop_back();
        if (block.bytes)
          FreeBytes(block.where);
        else
          FreeWords(block.where);
      }
    }
    benchmark::DoNotOptimize(live.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MixedAllocFree)->Apply([](benchmark::internal::Benchmark* b) { bench::sizes(b, {1000000}); });

// n blocks of 8 words with every other one freed (n / 2 holes of 8 words), then n / 2
// allocations of 9 words, none of which fits a hole.
void BM_AllocAmongHoles(benchmark::State& state) {
  const long n = state.range(0);
  std::vector<int> blocks(static_cast<std::size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorkStorage();
    for (int& b : blocks) AllocWords(8, b);
    for (std::size_t k = 0; k < blocks.size(); k += 2) FreeWords(blocks[k]);
    state.ResumeTiming();
    for (long k = 0; k < n / 2; ++k) {
      int index = 0;
      AllocWords(9, index);
      benchmark::DoNotOptimize(index);
    }
  }
  state.SetItemsProcessed(state.iterations() * (n / 2));
}
BENCHMARK(BM_AllocAmongHoles)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {10000, 200000});
});

}  // namespace
