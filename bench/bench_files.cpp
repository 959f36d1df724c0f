// Throughput of the file units: direct-access model-file records and
// sequential text lines (the command log, listings, interface files).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "support/units.h"

using namespace korval;

namespace {

std::string scratch_folder() {
  static std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korval-bench-XXXXXX").string();
    return mkdtemp(tmpl.data()) ? tmpl : std::string(".");
  }();
  return dir;
}

// Writes and reads back n records of 16384 words (the model file's record size).
void BM_DirectRecords(benchmark::State& state) {
  const long long n = state.range(0);
  const std::size_t bytes = 16384 * 4;
  std::vector<unsigned char> record(bytes, 0x5a);
  UnitOpen how;
  how.access = UnitAccess::Direct;
  how.form = UnitForm::Unformatted;
  how.status = UnitStatus::Unknown;
  how.record_length = static_cast<long long>(bytes);
  std::string path = scratch_folder() + "/direct.mod";
  for (auto _ : state) {
    unit_open(40, path, how);
    for (long long r = 1; r <= n; ++r) unit_write_record(40, r, record.data(), bytes);
    for (long long r = n; r >= 1; --r) unit_read_record(40, r, record.data(), bytes);
    unit_close(40, true);
  }
  state.SetBytesProcessed(state.iterations() * n * 2 * static_cast<long long>(bytes));
}
BENCHMARK(BM_DirectRecords)->Apply([](benchmark::internal::Benchmark* b) { bench::sizes(b, {64, 4096}); });

// Writes and reads back n text lines of 80 characters.
void BM_SequentialLines(benchmark::State& state) {
  const long long n = state.range(0);
  const std::string line(80, 'X');
  std::string in;
  UnitOpen how;
  how.status = UnitStatus::Unknown;
  std::string path = scratch_folder() + "/lines.txt";
  for (auto _ : state) {
    unit_open(41, path, how);
    for (long long i = 0; i < n; ++i) unit_write_line(41, line);
    unit_rewind(41);
    while (unit_read_line(41, in, 4096) == kIoOk) benchmark::DoNotOptimize(in.data());
    unit_close(41, true);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SequentialLines)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {1000, 1000000});
});

// Reads n lines of 72 characters (an interface file's cards) through the units' bounded line read,
// and the same file in the same run through getline() of the C library, which keeps any length:
// lines_us and getline_us are the time per line of each, ratio the first over the second.
void BM_BoundedLineRead(benchmark::State& state) {
  const long long n = state.range(0);
  const std::string path = scratch_folder() + "/cards.txt";
  {
    std::FILE* out = std::fopen(path.c_str(), "w");
    const std::string line(72, '7');
    for (long long i = 0; i < n; ++i) std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
  }
  UnitOpen how;
  how.status = UnitStatus::Old;
  how.read_only = true;
  std::string in;
  double units = 0, plain = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    unit_open(42, path, how);
    long long got = 0;
    while (unit_read_line(42, in, 256) == kIoOk) ++got;
    unit_close(42);
    units += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(got);

    start = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(path.c_str(), "r");
    char* buffer = nullptr;
    std::size_t room = 0;
    got = 0;
    while (getline(&buffer, &room, f) >= 0) ++got;
    std::free(buffer);
    std::fclose(f);
    plain += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(got);
  }
  const double lines = static_cast<double>(n) * static_cast<double>(state.iterations());
  state.counters["lines_us"] = units * 1e6 / lines;
  state.counters["getline_us"] = plain * 1e6 / lines;
  state.counters["ratio"] = plain > 0 ? units / plain : 0.0;
}
BENCHMARK(BM_BoundedLineRead)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {1000, 1000000});
});

}  // namespace
