// The graphics core's order output: point orders built in place in the
// driver interface block and dispatched to a driver, beside the plainest way
// of the same work in the same run.
//   points_noop:    n point orders (ORDPAR) to a driver that does nothing,
//                   beside a bare loop writing the same four words per point
//                   into an array;
//   points_buffer:  n point orders into the buffer driver's area (compacted
//                   to three words a point), beside a plain loop compacting
//                   the same points into an array, one pass; and beside a
//                   copy of the stored words that decides nothing (copy_ns,
//                   copy_ratio), the floor of the work;
//   points_cmdfile: n point orders to the command-file driver, beside the
//                   same 280-word records written through the unit layer.
// Each run checks that the words or the files are the same.
// Sizes: 10^4 (smoke) and 10^7 points, 10^3 and 10^6 for the command file.
// Counters: core_ns and plain_ns per point, and ratio (core / plain).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_device.h"
#include "bench/bench_util.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/kolp.h"
#include "graphics/core/storedrv.h"
#include "support/units.h"

using namespace korval;

namespace {

using bench::kNoopCode;
using bench::start_noop_library;

constexpr int kPlainUnit = 41;


// The coordinates of point i: they change from point to point, z stays 0.
inline float x_of(long i) {
  return static_cast<float>(i % 8191) * 1.0e-4F;
}
inline float y_of(long i) {
  return static_cast<float>(i % 4093) * 2.0e-4F;
}

// The whole of a file.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Leaves the caches as every timed loop finds them: full of written lines of other memory, more
// than they hold, so that no loop inherits the cost of writing back what the one before it wrote.
void settle_caches() {
  static std::vector<std::int32_t> other(16 << 20);
  std::fill(other.begin(), other.end(), static_cast<std::int32_t>(other[0] + 1));
  benchmark::ClobberMemory();
}


// Sends n point orders, each filled in place in the order buffer.
void send_points(long n) {
  DriverBlock& b = driver_block();
  for (long i = 0; i < n; ++i) {
    b.parameter(1) = word_of(x_of(i));
    b.parameter(2) = word_of(y_of(i));
    b.parameter(3) = word_of(0.0F);
    ORDPAR(kPointOrder, kDrawPoint, &b.parameter(1), 3);
  }
}

void report(benchmark::State& state, long n, double core, double plain) {
  state.counters["core_ns"] = core * 1e9 / static_cast<double>(n);
  state.counters["plain_ns"] = plain * 1e9 / static_cast<double>(n);
  state.counters["ratio"] = plain > 0 ? core / plain : 0.0;
}

void BM_PointsNoop(benchmark::State& state) {
  const long n = state.range(0);
  start_noop_library(kNoopCode);
  std::vector<std::int32_t> plain(static_cast<std::size_t>(4 * n));
  double core = 0, bare = 0;
  for (auto _ : state) {
    settle_caches();
    auto start = std::chrono::steady_clock::now();
    send_points(n);
    core += bench::seconds_since(start);
    settle_caches();
    start = std::chrono::steady_clock::now();
    std::int32_t* w = plain.data();
    for (long i = 0; i < n; ++i, w += 4) {
      w[0] = order_csv(kPointOrder, kDrawPoint, 0);
      w[1] = word_of(x_of(i));
      w[2] = word_of(y_of(i));
      w[3] = word_of(0.0F);
    }
    benchmark::DoNotOptimize(plain.data());
    bare += bench::seconds_since(start);
  }
  report(state, n * state.iterations(), core, bare);
  reset_kolp();
}

// The plain way of the buffer driver's work: each point compared with the last one kept (0, 0, 0
// at first), the coordinates that differ written after the order word, which marks those left
// out; into words, one pass. Returns the end of the words written.
std::int32_t* compact_points(long n, std::int32_t* w) {
  float last_x = 0.0F, last_y = 0.0F, last_z = 0.0F;
  for (long i = 0; i < n; ++i) {
    const float x = x_of(i), y = y_of(i), z = 0.0F;
    std::int32_t* head = w++;
    std::int32_t word = order_csv(kPointOrder, kDrawPoint, 0);
    if (x == last_x) {
      word += 256;
    } else {
      *w++ = word_of(x);
      last_x = x;
    }
    if (y == last_y) {
      word += 512;
    } else {
      *w++ = word_of(y);
      last_y = y;
    }
    if (z == last_z) {
      word += 1024;
    } else {
      *w++ = word_of(z);
      last_z = z;
    }
    *head = word;
  }
  return w;
}

// The words that the buffer driver stores for send_points, copied without deciding anything: the
// first point equals the start point 0, 0, 0 and is its order word alone; every later one keeps x
// and y and leaves z out. Returns the end of the words written.
std::int32_t* copy_points(long n, std::int32_t* w) {
  *w++ = order_csv(kPointOrder, kDrawPoint, 0) + 256 + 512 + 1024;
  for (long i = 1; i < n; ++i, w += 3) {
    w[0] = order_csv(kPointOrder, kDrawPoint, 0) + 1024;
    w[1] = word_of(x_of(i));
    w[2] = word_of(y_of(i));
  }
  return w;
}

void BM_PointsBuffer(benchmark::State& state) {
  const long n = state.range(0);
  const int capacity = static_cast<int>(3 * n + 16);
  std::vector<std::int32_t> plain(static_cast<std::size_t>(capacity));
  std::vector<std::int32_t> copied(static_cast<std::size_t>(capacity));
  std::vector<std::int32_t> stored(static_cast<std::size_t>(capacity));
  double core = 0, bare = 0, copy = 0;
  for (auto _ : state) {
    start_noop_library(0);
    std::int32_t area = 0;
    DynAlloc(capacity * 4, area);
    if (area == 0) std::abort();
    DriverBlock& b = driver_block();
    b.word(1) = capacity;
    b.word(2) = 0;
    b.word(3) = 2;
    b.word(4) = area;
    b.word(5) = 1;
    CTLOUT(6, kStoreBeginLetter);
    settle_caches();
    auto start = std::chrono::steady_clock::now();
    send_points(n);
    ORDCV(kPictureBoundary, 0);
    core += bench::seconds_since(start);
    CTLOUT(1, kStoreEndLetter);
    const int used = b.status;

    settle_caches();
    start = std::chrono::steady_clock::now();
    const std::int32_t* end = compact_points(n, plain.data());
    benchmark::DoNotOptimize(plain.data());
    bare += bench::seconds_since(start);

    settle_caches();
    start = std::chrono::steady_clock::now();
    copy_points(n, copied.data());
    benchmark::DoNotOptimize(copied.data());
    copy += bench::seconds_since(start);

    // All three wrote the same words.
    if (used > capacity || end - plain.data() != used || !CopyDynWords(area, 1, stored.data(), used, 0) ||
        !std::equal(stored.begin(), stored.begin() + used, plain.begin()) ||
        !std::equal(stored.begin(), stored.begin() + used, copied.begin()))
      std::abort();
    reset_kolp();
  }
  const long points = n * state.iterations();
  report(state, points, core, bare);
  state.counters["copy_ns"] = copy * 1e9 / static_cast<double>(points);
  state.counters["copy_ratio"] = copy > 0 ? core / copy : 0.0;
}

void BM_PointsCommandFile(benchmark::State& state) {
  const long n = state.range(0);
  const std::string core_file = bench::file_of("points.cmd");
  const std::string plain_file = bench::file_of("plain.cmd");
  double core = 0, bare = 0;
  for (auto _ : state) {
    reset_kolp();
    KOLP();
    OPNFIL(8, core_file, static_cast<int>(core_file.size()));
    NITDEV(8);
    if (current_device_code() != 8) std::abort();
    auto start = std::chrono::steady_clock::now();
    send_points(n);
    RLSDEV(8);
    core += bench::seconds_since(start);

    start = std::chrono::steady_clock::now();
    UnitOpen how;
    how.form = UnitForm::Unformatted;
    how.status = UnitStatus::Unknown;
    unit_open(kPlainUnit, plain_file, how);
    std::array<std::int32_t, kCommandRecordWords> record{};
    record[0] = command_record_mark();
    std::size_t at = 1;
    auto put = [&](std::int32_t word) {
      record[at++] = word;
      if (at == record.size()) {
        unit_write_unformatted(kPlainUnit, record.data(), sizeof record);
        at = 1;
      }
    };
    for (long i = 0; i < n; ++i) {
      put(order_csv(kPointOrder, kDrawPoint, 0) + 1024);
      put(word_of(x_of(i)));
      put(word_of(y_of(i)));
    }
    put(65352);
    std::fill(record.begin() + static_cast<std::ptrdiff_t>(at), record.end(), 0);
    unit_write_unformatted(kPlainUnit, record.data(), sizeof record);
    unit_close(kPlainUnit);
    bare += bench::seconds_since(start);
    // Both wrote the same file.
    if (file_text(core_file) != file_text(plain_file)) std::abort();
  }
  report(state, n * state.iterations(), core, bare);
  reset_kolp();
}

}  // namespace

BENCHMARK(BM_PointsNoop)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {10000, 10000000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
BENCHMARK(BM_PointsBuffer)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {10000, 10000000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
BENCHMARK(BM_PointsCommandFile)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {1000, 1000000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
