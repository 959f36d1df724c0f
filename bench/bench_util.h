// What the benchmarks share: the sizes to register, the environment switches
// that choose them, and a scratch folder for their files. "make test" runs
// every benchmark once at its smallest size (KORVAL_BENCH_SMOKE set) to keep
// them working; a plain run covers every size.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

namespace korval::bench {

// Whether an environment switch is on: set, not empty and not "0".
inline bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' && *v != '0';
}

// Registers the sizes on a benchmark: only the first one in a smoke run.
inline void sizes(benchmark::internal::Benchmark* b, std::initializer_list<long> all) {
  bool only_first = env_set("KORVAL_BENCH_SMOKE");
  for (long n : all) {
    b->Arg(n);
    if (only_first) break;
  }
}

// A fresh folder under the temporary directory, made at first use and removed with everything in
// it at the end of the run.
inline const std::string& scratch_folder() {
  struct Scratch {
    std::string path;
    Scratch() {
      std::string tmpl = (std::filesystem::temp_directory_path() / "korval-bench-XXXXXX").string();
      if (mkdtemp(tmpl.data()) == nullptr) std::abort();
      path = tmpl;
    }
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Scratch scratch;
  return scratch.path;
}

}  // namespace korval::bench
