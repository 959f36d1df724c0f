// Sizes for the benchmarks. "make test" runs every benchmark once at its
// smallest size (KORVAL_BENCH_SMOKE set) to keep them working; a plain run
// covers every size.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <initializer_list>

namespace korval::bench {

// Registers the sizes on a benchmark: only the first one in a smoke run.
inline void sizes(benchmark::internal::Benchmark* b, std::initializer_list<long> all) {
  const char* smoke = std::getenv("KORVAL_BENCH_SMOKE");
  bool only_first = smoke != nullptr && *smoke != '\0' && *smoke != '0';
  for (long n : all) {
    b->Arg(n);
    if (only_first) break;
  }
}

}  // namespace korval::bench
