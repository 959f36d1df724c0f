// Throughput of the file units: direct-access model-file records and
// sequential text lines (the command log, listings, interface files).
#include <benchmark/benchmark.h>
#include <stdlib.h>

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

}  // namespace
