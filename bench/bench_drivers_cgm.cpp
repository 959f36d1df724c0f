// The CGM driver: n segments drawn through the graphics core (LINE, its
// pipeline and order output) into a metafile in each encoding (device numbers
// 235, 335 and 435 on a 27 x 19 cm picture), beside a bare loop that maps the
// same coordinates to centimetres and writes them with std::to_chars as the
// clear-text reals are written (scientific, four decimals), one write per
// 64 KiB, in the same run.
// Sizes: 10^5 (smoke) and 10^6 segments.
// Counters: core_ns and plain_ns per segment, ratio (core / plain), bytes,
// writes (the driver's system calls through DrvWrite; clear text goes through
// the unit layer, which counts none) and the bare loop's writes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/bench_drivers.h"
#include "bench/bench_util.h"
#include "graphics/core/devices.h"
#include "graphics/drivers/cgm/cgm.h"
#include "support/units.h"

using namespace korval;
using namespace korval::bench::drivers;

namespace {

constexpr int kCgmUnit = 43;
constexpr double kUnitSize = 19.0;  // centimetres of the shorter side

void BM_CgmSegments(benchmark::State& state, int encoding) {
  const long n = state.range(0);
  const std::string path = bench::file_of("segments.cgm");
  const std::string plain_path = bench::file_of("plain.txt");
  double core = 0, bare = 0;
  long bytes = 0, writes = 0, plain_writes = 0;
  for (auto _ : state) {
    start_library();
    set_system_writer(counting_write);
    write_calls = 0;
    int channel = kCgmUnit;
    if (encoding == 4) {
      UnitOpen how;
      if (unit_open(kCgmUnit, path, how) != kIoOk) std::abort();
    } else {
      channel = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
      if (channel < 0) std::abort();
    }
    const std::array<int, 8> options = {channel, 1, encoding, 0, 0, 0, 0, 1};
    NITOPT(8, options);
    NITDEV(encoding * 100 + kCgmCode);
    if (current_device_code() != kCgmCode) std::abort();
    auto start = std::chrono::steady_clock::now();
    draw_segments(n);
    RLSDEV(kCgmCode);
    if (encoding == 4)
      unit_close(kCgmUnit);
    else
      DrvCloseFile(channel);
    core += bench::seconds_since(start);
    bytes = file_bytes(path);
    writes = write_calls;

    {
      // Opened (and an earlier run's file emptied) before the clock starts, as the driver's file is.
      BareOutput out(plain_path);
      start = std::chrono::steady_clock::now();
      for (long i = 0; i <= n; ++i) {
        out.number(x_of(i) * kUnitSize, std::chars_format::scientific, 4, ' ');
        out.number(y_of(i) * kUnitSize, std::chars_format::scientific, 4, '\n');
      }
      plain_writes = out.writes();
      bare += bench::seconds_since(start);
    }
  }
  report(state, n, core, bare, bytes, writes, plain_writes);
  reset_kolp();
  reset_drvio();
}

void sizes(benchmark::internal::Benchmark* b) {
  bench::sizes(b, {100000, 1000000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_CgmSegments, character, 2)->Apply(sizes);
BENCHMARK_CAPTURE(BM_CgmSegments, binary, 3)->Apply(sizes);
BENCHMARK_CAPTURE(BM_CgmSegments, clear_text, 4)->Apply(sizes);
