// The SVG, HP-GL/2 and pen-plotter drivers: segments drawn through the
// graphics core (LINE, its pipeline and order output) into a driver's file,
// beside a bare loop that writes the same coordinates in the same run: the
// points mapped to the driver's units as it maps them, each step written as
// two integers with std::to_chars, one write per 64 KiB.
//   svg:    n segments to the SVG driver (a path of "l dx dy" steps, y down);
//   hpgl2:  n segments to the HP-GL/2 driver (polyline-encoded base-32 steps);
//   hp7550: n segments to the 7550 plotter in the file setting (",dx,dy").
// Sizes: 10^5 (smoke) and 10^6 segments.
// Counters: core_ns and plain_ns per segment, ratio (core / plain), bytes and
// writes (the driver's system calls, and the bare loop's); unwritten_ns and
// unwritten_ratio the same drawing with the driver's system calls counted but
// not made (DrvWrite holds a regular file's bytes back and writes them 64 KiB
// at a time, as the bare loop does).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "graphics/core/devices.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/drvio.h"
#include "graphics/drivers/hpgl/hpgl2.h"
#include "graphics/drivers/hpgl/plotter.h"
#include "graphics/drivers/svg/svg.h"

using namespace korval;

namespace {

// A driver of the benchmark: its device code, its open options after the descriptor, its units per
// normalised unit, and how it makes a coordinate a whole unit (rounded or cut).
struct Target {
  int code;
  std::vector<int> options;
  double units;
  bool rounds;
  bool flips;  // y is written downwards
};

// The coordinates of point i: a walk that changes every step.
inline float coordinate(long i, int a, int m) {
  return static_cast<float>((i * a) % m) * 1.0e-3F;
}

// The driver's system calls, counted on their way to the operating system, or only counted.
long calls = 0;
long counting_writer(int descriptor, const iovec* pieces, int count) {
  ++calls;
  const ssize_t written = ::writev(descriptor, pieces, count);
  return written < 0 ? -static_cast<long>(errno) : static_cast<long>(written);
}
long counting_only(int /*descriptor*/, const iovec* pieces, int count) {
  ++calls;
  long n = 0;
  for (int k = 0; k < count; ++k) n += static_cast<long>(pieces[k].iov_len);
  return n;
}

// Opens the target on a fresh library, draws n segments through the core and releases it; the
// seconds from the first segment to the release.
double draw(const Target& t, long n, const std::string& path, SystemWriter writer) {
  reset_kolp();
  reset_drvio();
  KOLP();
  put_drivers_in_place();
  set_system_writer(writer);
  calls = 0;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  std::vector<int> options = {fd};
  options.insert(options.end(), t.options.begin(), t.options.end());
  NITOPT(static_cast<int>(options.size()), options);
  NITDEV(t.code);
  if (current_device_code() != t.code) std::abort();
  const auto start = std::chrono::steady_clock::now();
  BGNPIC(1);
  LINE(coordinate(0, 37, 997), coordinate(0, 53, 991), 0);
  for (long i = 1; i <= n; ++i) LINE(coordinate(i, 37, 997), coordinate(i, 53, 991), 1);
  ENDPIC();
  RLSDEV(t.code);
  ::close(fd);
  return bench::seconds_since(start);
}

void segments(benchmark::State& state, const Target& t) {
  const long n = state.range(0);
  const std::string path = bench::file_of("segments.out");
  const std::string plain_path = bench::file_of("plain.out");
  std::vector<char> buffer(65536);
  double core = 0, unwritten = 0, bare = 0;
  long bytes = 0, writes = 0, plain_writes = 0;
  for (auto _ : state) {
    core += draw(t, n, path, counting_writer);
    struct stat st {};
    bytes = ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
    writes = calls;
    unwritten += draw(t, n, path, counting_only);

    // Opened (and an earlier run's file emptied) before the clock starts, as the driver's file is.
    const int out = ::open(plain_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    std::size_t fill = 0;
    plain_writes = 0;
    const auto unit = [&](float v) {
      const double u = v * t.units;
      return t.rounds ? std::llround(u) : static_cast<long long>(u);
    };
    long long px = unit(coordinate(0, 37, 997)), py = unit(coordinate(0, 53, 991));
    for (long i = 1; i <= n; ++i) {
      if (fill > buffer.size() - 64) {
        if (::write(out, buffer.data(), fill) < 0) std::abort();
        ++plain_writes;
        fill = 0;
      }
      const long long x = unit(coordinate(i, 37, 997)), y = unit(coordinate(i, 53, 991));
      buffer[fill++] = ',';
      fill = static_cast<std::size_t>(
          std::to_chars(buffer.data() + fill, buffer.data() + buffer.size(), x - px).ptr - buffer.data());
      buffer[fill++] = ',';
      fill = static_cast<std::size_t>(
          std::to_chars(buffer.data() + fill, buffer.data() + buffer.size(), t.flips ? py - y : y - py).ptr -
          buffer.data());
      px = x;
      py = y;
    }
    if (::write(out, buffer.data(), fill) < 0) std::abort();
    ++plain_writes;
    ::close(out);
    bare += bench::seconds_since(start);
  }
  const double all = static_cast<double>(n) * static_cast<double>(state.iterations());
  state.counters["core_ns"] = core * 1e9 / all;
  state.counters["plain_ns"] = bare * 1e9 / all;
  state.counters["ratio"] = bare > 0 ? core / bare : 0.0;
  // The same drawing with the driver's system calls counted but not made: what they cost is the
  // difference.
  state.counters["unwritten_ns"] = unwritten * 1e9 / all;
  state.counters["unwritten_ratio"] = bare > 0 ? unwritten / bare : 0.0;
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["writes"] = static_cast<double>(writes);
  state.counters["plain_writes"] = static_cast<double>(plain_writes);
  reset_kolp();
  reset_drvio();
}

void BM_SvgSegments(benchmark::State& state) {
  segments(state, Target{kSvgCode, {}, 8191.0, true, true});
}
void BM_Hpgl2Segments(benchmark::State& state) {
  segments(state, Target{kHpgl2Code, {0, 0, 0, 1, 297, 210, 0}, 7800.0, false, false});
}
void BM_Plotter7550Segments(benchmark::State& state) {
  segments(state, Target{k7550Code, {0, 1, 4}, 7600.0, false, false});
}

void sizes(benchmark::internal::Benchmark* b) {
  bench::sizes(b, {100000, 1000000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_SvgSegments)->Apply(sizes);
BENCHMARK(BM_Hpgl2Segments)->Apply(sizes);
BENCHMARK(BM_Plotter7550Segments)->Apply(sizes);
