// The file drivers: segments drawn through the graphics core (LINE, its
// pipeline and order output) into a driver's file, beside the plainest way of
// writing the same numbers in the same run.
//   postscript: n segments to the PostScript driver (one relative step of
//               two numbers with one decimal each), beside a bare loop that
//               rounds the same coordinates to tenths of a device unit and
//               writes the steps with std::to_chars, one write per 64 KiB;
//   plotfile:   n segments to the plot-file driver (one triple each),
//               beside a bare loop that maps the same coordinates and writes
//               the same triples in records of 200 reals through the unit
//               layer.
// Sizes: 10^5 (smoke) and 10^6 segments.
// Counters: core_ns and plain_ns per segment, ratio (core / plain), bytes and
// writes (the driver's system calls, and the bare loop's).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_drivers.h"
#include "bench/bench_util.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/drvio.h"
#include "graphics/drivers/plotfile/dvplot.h"
#include "graphics/drivers/plotfile/pltwriter.h"
#include "graphics/drivers/postscript/postscript.h"
#include "support/units.h"

using namespace korval;
using namespace korval::bench::drivers;

namespace {

constexpr int kPlotUnit = 41;
constexpr int kPlainUnit = 42;
constexpr double kS = 2313.0;  // device units of the shorter side of an A4 page

void BM_PostScriptSegments(benchmark::State& state) {
  const long n = state.range(0);
  const std::string path = bench::file_of("segments.ps");
  const std::string plain_path = bench::file_of("plain.txt");
  std::vector<char> buffer(65536);
  double core = 0, bare = 0;
  long bytes = 0, writes = 0, plain_writes = 0;
  for (auto _ : state) {
    start_library();
    set_system_writer(counting_write);
    write_calls = 0;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    const std::array<int, 1> options = {fd};
    NITOPT(1, options);
    NITDEV(kPostScriptCode);
    if (current_device_code() != kPostScriptCode) std::abort();
    auto start = std::chrono::steady_clock::now();
    draw_segments(n);
    RLSDEV(kPostScriptCode);
    DrvCloseFile(fd);
    core += bench::seconds_since(start);
    bytes = file_bytes(path);
    writes = write_calls;

    // Opened (and an earlier run's file emptied) before the clock starts, as the driver's file is.
    const int out = ::open(plain_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    start = std::chrono::steady_clock::now();
    std::size_t fill = 0;
    plain_writes = 0;
    auto tenths = [](float v) { return std::llround(10.0 * v * kS); };
    long long px = tenths(x_of(0)), py = tenths(y_of(0));
    for (long i = 1; i <= n; ++i) {
      if (fill > buffer.size() - 64) {
        if (::write(out, buffer.data(), fill) < 0) std::abort();
        ++plain_writes;
        fill = 0;
      }
      const long long x = tenths(x_of(i)), y = tenths(y_of(i));
      for (const long long step : {x - px, y - py}) {
        auto r = std::to_chars(buffer.data() + fill, buffer.data() + buffer.size(),
                               static_cast<double>(step) / 10.0, std::chars_format::fixed, 1);
        fill = static_cast<std::size_t>(r.ptr - buffer.data());
        buffer[fill++] = ' ';
      }
      if (i % 6 == 0) buffer[fill++] = '\n';
      px = x;
      py = y;
    }
    if (::write(out, buffer.data(), fill) < 0) std::abort();
    ++plain_writes;
    ::close(out);
    bare += bench::seconds_since(start);
  }
  report(state, n, core, bare, bytes, writes, plain_writes);
  reset_kolp();
  reset_drvio();
}

void BM_PlotFileSegments(benchmark::State& state) {
  const long n = state.range(0);
  const std::string path = bench::file_of("segments.plo");
  const std::string plain_path = bench::file_of("plain.plo");
  double core = 0, bare = 0;
  long bytes = 0, records = 0, plain_records = 0;
  UnitOpen how;
  how.form = UnitForm::Unformatted;
  how.status = UnitStatus::Unknown;
  for (auto _ : state) {
    start_library();
    if (unit_open(kPlotUnit, path, how) != kIoOk) std::abort();
    const std::array<int, 1> options = {kPlotUnit};
    NITOPT(1, options);
    NITDEV(kPlotFileCode);
    if (current_device_code() != kPlotFileCode) std::abort();
    auto start = std::chrono::steady_clock::now();
    draw_segments(n);
    RLSDEV(kPlotFileCode);
    unit_close(kPlotUnit);
    core += bench::seconds_since(start);
    bytes = file_bytes(path);
    records = bytes / 808;

    start = std::chrono::steady_clock::now();
    unit_open(kPlainUnit, plain_path, how);
    std::array<float, 200> record{};
    std::size_t at = 0;
    plain_records = 0;
    auto put = [&](float v) {
      record[at++] = v;
      if (at == record.size()) {
        unit_write_unformatted(kPlainUnit, record.data(), sizeof record);
        ++plain_records;
        at = 0;
      }
    };
    for (long i = 0; i <= n; ++i) {
      put(static_cast<float>(x_of(i) * 80.0));
      put(static_cast<float>(y_of(i) * 80.0));
      put(i == 0 ? 3.0F : 2.0F);
    }
    unit_write_unformatted(kPlainUnit, record.data(), sizeof record);
    ++plain_records;
    unit_close(kPlainUnit);
    bare += bench::seconds_since(start);
  }
  report(state, n, core, bare, bytes, records, plain_records);
  reset_kolp();
}

}  // namespace

BENCHMARK(BM_PostScriptSegments)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {100000, 1000000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
BENCHMARK(BM_PlotFileSegments)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {100000, 1000000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
