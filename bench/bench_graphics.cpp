// The graphics core's order output: point orders built in place in the
// driver interface block and dispatched to a driver, beside the plainest way
// of the same work in the same run.
//   points_noop:    n point orders (ORDPAR) to a driver that does nothing,
//                   beside a bare loop writing the same four words per point
//                   into an array;
//   points_buffer:  n point orders into the buffer driver's area (compacted
//                   to three words a point), beside a bare loop writing the
//                   same three words into an array;
//   points_cmdfile: n point orders to the command-file driver, beside the
//                   same 280-word records written through the unit layer.
// Sizes: 10^4 (smoke) and 10^7 points, 10^3 and 10^6 for the command file.
// Counters: core_ns and plain_ns per point, and ratio (core / plain).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/kolp.h"
#include "graphics/core/storedrv.h"
#include "support/units.h"

using namespace korval;

namespace {

constexpr int kNoopType = 47;  // the type of device code 83
constexpr int kNoopCode = 83;
constexpr int kPlainUnit = 41;

void noop_driver(int&) {}

// The coordinates of point i: they change from point to point, z stays 0.
inline float x_of(long i) {
  return static_cast<float>(i % 8191) * 1.0e-4F;
}
inline float y_of(long i) {
  return static_cast<float>(i % 4093) * 2.0e-4F;
}

// A fresh library with device number open.
void start_library(int number) {
  reset_kolp();
  set_driver(kNoopType, noop_driver);
  KOLP();
  NITDEV(number);
  if (current_device_code() != number % 100) std::abort();
}

// Sends n point orders.
void send_points(long n) {
  for (long i = 0; i < n; ++i) {
    const std::array<float, 3> p = {x_of(i), y_of(i), 0.0F};
    ORDPAR(kPointOrder, kDrawPoint, p);
  }
}

void report(benchmark::State& state, long n, double core, double plain) {
  state.counters["core_ns"] = core * 1e9 / static_cast<double>(n);
  state.counters["plain_ns"] = plain * 1e9 / static_cast<double>(n);
  state.counters["ratio"] = plain > 0 ? core / plain : 0.0;
}

void BM_PointsNoop(benchmark::State& state) {
  const long n = state.range(0);
  start_library(kNoopCode);
  std::vector<std::int32_t> plain(static_cast<std::size_t>(4 * n));
  double core = 0, bare = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    send_points(n);
    core += bench::seconds_since(start);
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

void BM_PointsBuffer(benchmark::State& state) {
  const long n = state.range(0);
  const int capacity = static_cast<int>(3 * n + 16);
  std::vector<std::int32_t> plain(static_cast<std::size_t>(capacity));
  double core = 0, bare = 0;
  for (auto _ : state) {
    start_library(0);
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
    auto start = std::chrono::steady_clock::now();
    send_points(n);
    ORDCV(kPictureBoundary, 0);
    core += bench::seconds_since(start);
    start = std::chrono::steady_clock::now();
    std::int32_t* w = plain.data();
    for (long i = 0; i < n; ++i, w += 3) {
      w[0] = order_csv(kPointOrder, kDrawPoint, 0) + 1024;
      w[1] = word_of(x_of(i));
      w[2] = word_of(y_of(i));
    }
    benchmark::DoNotOptimize(plain.data());
    bare += bench::seconds_since(start);
    reset_kolp();
  }
  report(state, n * state.iterations(), core, bare);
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
