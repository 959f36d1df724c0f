// Lines through the output pipeline, beside the plainest way of the same
// work in the same run.
//   segments: n segments (a move and a draw each, LINE) under an active
//             transformation (a rotation, a scale and a translation) with
//             clipping on, to a driver that does nothing: of every three, one
//             lies inside the window, one leaves it and one lies wholly
//             outside. Beside it a bare loop does the same 4 x 4 products,
//             the outcode tests of both ends, and writes the same order words
//             (a move and a draw of four words) into an array of 1024
//             orders, round and round, for every segment not wholly outside.
// Sizes: 10^4 (smoke) and 10^7 segments.
// Counters: core_ns and plain_ns per segment, and ratio (core / plain).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/bench_device.h"
#include "bench/bench_util.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/transform.h"

using namespace korval;

namespace {

using bench::kNoopCode;
using bench::start_noop_library;



// The transformation: a rotation by 30 degrees about z, a scale by 0.5 and a translation by
// (0.5, 0.25), in column order.
Matrix4 transformation() {
  const float c = std::cos(0.5235988F) * 0.5F, s = std::sin(0.5235988F) * 0.5F;
  return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 0.5F, 0, 0.5F, 0.25F, 0, 1};
}

// The ends of segment i in user coordinates. The rotation and scale keep points within 0.7 of
// the translation; the window is 0 to 1: of every three segments the first stays near the
// centre, the second runs out beyond x = 1, the third lies beyond it.
inline void segment(long i, float& x0, float& y0, float& x1, float& y1) {
  const float a = static_cast<float>(i % 997) * 1.0e-4F;
  const float b = static_cast<float>(i % 991) * 1.0e-4F;
  switch (i % 3) {
    case 0:
      x0 = 0.1F + a, y0 = b, x1 = 0.3F + b, y1 = 0.2F - a;
      break;
    case 1:
      x0 = 0.2F + a, y0 = b, x1 = 1.6F + b, y1 = 0.2F + a;
      break;
    default:
      x0 = 1.8F + a, y0 = b, x1 = 2.0F + b, y1 = 0.3F - a;
      break;
  }
}

// The bare loop's transformation and outcode of one point into four words.
inline int plain_point(const Matrix4& t, float x, float y, std::array<float, 4>& p) {
  for (int r = 0; r < 4; ++r)
    p[static_cast<std::size_t>(r)] =
        t[static_cast<std::size_t>(r)] * x + t[static_cast<std::size_t>(4 + r)] * y +
        t[static_cast<std::size_t>(8 + r)] * 0.0F + t[static_cast<std::size_t>(12 + r)];
  int code = 0;
  if (p[0] < 0.0F) code |= 1;
  if (p[0] > 1.0F) code |= 2;
  if (p[1] < 0.0F) code |= 4;
  if (p[1] > 1.0F) code |= 8;
  return code;
}

void BM_Segments(benchmark::State& state) {
  const long n = state.range(0);
  start_noop_library();
  WINDW(std::array<float, 4>{0, 1, 0, 1});
  CLICTL(1);
  transformation_state().pending = transformation();
  TRNCAT();
  BGNPIC(1);
  const Matrix4 t = transformation();
  // The bare loop's words go round an array of 1024 orders, as the core's stay in the order buffer.
  std::vector<std::int32_t> plain(8 * 1024);
  const std::int32_t* const plain_end = plain.data() + plain.size();
  double core = 0, bare = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) {
      float x0, y0, x1, y1;
      segment(i, x0, y0, x1, y1);
      LINE(x0, y0, 0);
      LINE(x1, y1, 1);
    }
    core += bench::seconds_since(start);

    start = std::chrono::steady_clock::now();
    std::int32_t* w = plain.data();
    for (long i = 0; i < n; ++i) {
      float x0, y0, x1, y1;
      segment(i, x0, y0, x1, y1);
      std::array<float, 4> s{}, e{};
      const int from = plain_point(t, x0, y0, s);
      const int to = plain_point(t, x1, y1, e);
      if ((from & to) != 0) continue;
      w[0] = order_csv(kPointOrder, kMovePoint, 0);
      w[1] = word_of(s[0]);
      w[2] = word_of(s[1]);
      w[3] = word_of(s[2]);
      w[4] = order_csv(kPointOrder, kDrawPoint, 0);
      w[5] = word_of(e[0]);
      w[6] = word_of(e[1]);
      w[7] = word_of(e[2]);
      w += 8;
      if (w == plain_end) w = plain.data();
    }
    benchmark::DoNotOptimize(plain.data());
    benchmark::DoNotOptimize(w);
    bare += bench::seconds_since(start);
  }
  ENDPIC();
  const double segments = static_cast<double>(n) * static_cast<double>(state.iterations());
  state.counters["core_ns"] = core * 1e9 / segments;
  state.counters["plain_ns"] = bare * 1e9 / segments;
  state.counters["ratio"] = bare > 0 ? core / bare : 0.0;
  reset_kolp();
}

}  // namespace

BENCHMARK(BM_Segments)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {10000, 10000000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
