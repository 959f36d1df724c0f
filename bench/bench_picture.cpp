// The picture module's drawing, colours and picking, each beside the
// plainest way of the same work in the same run.
//   movdrw:  n random segments (a move and a draw each) through MOVDRW into
//            one view and into four, on a counting driver; beside it a bare
//            loop doing for each shown view the same 4 x 4 transform of both
//            ends, the same clip against the view's rectangle and the same
//            two LINE3 calls.
//   symbols: n symbols of four strokes (SYMNIT, SYMSTR, SYMSIZ, SYMDRW) in
//            four views; beside it a bare loop projecting the start into each
//            view, mapping the strokes through the same frame, clipping them
//            and calling LINE.
//   setcol:  n SETCOL calls cycling over the 24 colours on a device that
//            assigns on demand; beside it n COTIND calls from a plain array.
//            Constant time: the figure per call is the same at every size.
//   pckadd:  n distinct item names added to a pick table; beside it a sorted
//            std::set of the same 8-character names. Grows as n log n, and
//            both sides slow down per name where their nodes outgrow the
//            processor's caches (the sizes from 10^3 to 10^6 show where).
//   psgbeg:  n pickable pictures (PSGBEG, one line, PSGEND) on an
//            interactive device with segment-buffer room; beside it n
//            ordinary pictures (BGNPIC, the line, ENDPIC).
// Counters: <name>_s and plain_<name>_s (each side's time), <name>_ratio, and ns per item.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_device.h"
#include "bench/bench_util.h"
#include "graphics/core/colours.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/segstore.h"
#include "picture/picture.h"
#include "support/stops.h"

using namespace korval;

namespace {

using bench::report;

constexpr int kDevice = 90;
long requests = 0;

// A driver that counts what it gets and answers its capabilities: a text area, device class 0
// (interactive), 16 colours, a picture area of side 1 and device scale 1.
void counting_driver(int& request) {
  ++requests;
  bench::answer_capabilities(request, 1, 0);
}

// The library and the module started, the device open, count views seen from above fitted to the
// box (0, 0, 0)-(1, 1, 1), and picture 1 begun.
void start_picture(int count) {
  reset_picture();
  reset_kolp();
  set_driver(device_type_of(kDevice), counting_driver);
  KOLP();
  const std::array<int, 25> integers = {8, 19, 11, 17, 19, 19, 2, 11, 8, 5, 5, 5};
  const std::array<float, 25> reals = {1.5F, 7.5F, 20.0F, 10.0F, 4.0F, 10.0F, 0.0F, 2.0F, 2.0F};
  const std::array<int, 10> line_types = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  PICNIT(kDevice, {0.0F, 0.0F, 1.0F}, integers, line_types, 3, reals, 1);
  ACTDEV(kDevice);
  INIDEV();
  std::vector<float> eyes;
  std::vector<int> axes;
  for (int k = 0; k < count; ++k) {
    eyes.insert(eyes.end(), {0.0F, 0.0F, 1.0F});
    axes.push_back(3);
  }
  SETCTB(eyes, axes, count);
  EXTADD(0, 0, 0);
  EXTADD(1, 1, 1);
  RESCAL();
  BGNPIC(1);
}

// The plain side's view: a rectangle and a 4 x 4 column-order matrix of the same fit (the model
// box's centre at the rectangle's centre, scaled by its smaller side over 1.1 x the diagonal).
struct PlainView {
  std::array<float, 4> rect;  // xmin, ymin, xmax, ymax
  std::array<float, 16> m{};
};

std::vector<PlainView> plain_views(int count) {
  constexpr float t = 0.001F;
  std::vector<std::array<float, 4>> rects;
  if (count == 1)
    rects = {{t, t, 1 - t, 1 - t}};
  else
    rects = {{0, 0.5F, 0.5F, 1 - t}, {0.5F, 0.5F, 1 - t, 1 - t}, {0, t, 0.5F, 0.5F}, {0.5F, t, 1 - t, 0.5F}};
  std::vector<PlainView> views;
  const float scale = 1.1F * std::sqrt(3.0F);
  for (const auto& r : rects) {
    PlainView v{r};
    const float f = std::min(r[2] - r[0], r[3] - r[1]) / scale;
    v.m = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, f, 0, 0, 0, 0, 1};
    v.m[12] = 0.5F * (r[0] + r[2]) - 0.5F * f;
    v.m[13] = 0.5F * (r[1] + r[3]) - 0.5F * f;
    v.m[14] = -0.5F * f;
    views.push_back(v);
  }
  return views;
}

inline std::array<float, 3> transform(const std::array<float, 16>& m, const float* p) {
  return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
          m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

// Liang-Barsky against the rectangle in x and y.
inline bool clip(const std::array<float, 4>& r, std::array<float, 3>& a, std::array<float, 3>& b) {
  float t0 = 0.0F, t1 = 1.0F;
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {a[0] - r[0], r[2] - a[0], a[1] - r[1], r[3] - a[1]};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0.0F) {
      if (q[k] < 0.0F) return false;
      continue;
    }
    const float s = q[k] / p[k];
    if (p[k] < 0.0F) {
      if (s > t1) return false;
      t0 = std::max(t0, s);
    } else {
      if (s < t0) return false;
      t1 = std::min(t1, s);
    }
  }
  const std::array<float, 3> from = a, d = {dx, dy, b[2] - a[2]};
  for (std::size_t i = 0; i < 3; ++i) {
    a[i] = from[i] + t0 * d[i];
    b[i] = from[i] + t1 * d[i];
  }
  return true;
}

// Random segment ends in a box a little larger than the model, so that some are clipped.
std::vector<float> random_points(long n) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> coordinate(-0.3F, 1.3F);
  std::vector<float> points(static_cast<std::size_t>(n) * 6);
  for (float& p : points) p = coordinate(random);
  return points;
}

void BM_Movdrw(benchmark::State& state) {
  const long n = state.range(0);
  const int count = static_cast<int>(state.range(1));
  const std::vector<float> points = random_points(n);
  double module = 0, plain = 0;
  long module_requests = 0, plain_requests = 0;
  for (auto _ : state) {
    start_picture(count);
    requests = 0;
    auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < n; ++k) {
      const float* p = &points[static_cast<std::size_t>(k) * 6];
      MOVDRW({p[0], p[1], p[2]}, 0);
      MOVDRW({p[3], p[4], p[5]}, 1);
    }
    module += bench::seconds_since(start);
    module_requests = requests;

    const std::vector<PlainView> views = plain_views(count);
    requests = 0;
    start = std::chrono::steady_clock::now();
    for (long k = 0; k < n; ++k) {
      const float* p = &points[static_cast<std::size_t>(k) * 6];
      for (const PlainView& v : views) {
        std::array<float, 3> a = transform(v.m, p), b = transform(v.m, p + 3);
        if (!clip(v.rect, a, b)) continue;
        LINE3(a[0], a[1], a[2], 0);
        LINE3(b[0], b[1], b[2], 1);
      }
    }
    plain += bench::seconds_since(start);
    plain_requests = requests;
  }
  // Both sides clip the same segments out: the driver got about as many orders from each.
  if (module_requests > plain_requests + plain_requests / 10 + 10) std::abort();
  report(state, "movdrw", module, plain, n);
}

void BM_Symbols(benchmark::State& state) {
  const long n = state.range(0);
  const std::vector<float> points = random_points(n);
  constexpr std::array<std::array<float, 3>, 5> kStrokes = {
      {{-1, 0, 0}, {1, 0, 1}, {0, -1, 0}, {0, 1, 1}, {1, 1, 1}}};  // u, v, pen
  double module = 0, plain = 0;
  for (auto _ : state) {
    start_picture(4);
    auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < n; ++k) {
      const float* p = &points[static_cast<std::size_t>(k) * 6];
      SYMNIT();
      SYMSTR({p[0], p[1], p[2]});
      SYMSIZ(2.0F);
      for (const auto& s : kStrokes) SYMDRW(s[0], s[1], static_cast<int>(s[2]));
    }
    module += bench::seconds_since(start);

    const std::vector<PlainView> views = plain_views(4);
    start = std::chrono::steady_clock::now();
    const float size = 2.0F * 0.001F;
    for (long k = 0; k < n; ++k) {
      const float* p = &points[static_cast<std::size_t>(k) * 6];
      for (const PlainView& v : views) {
        const std::array<float, 3> origin = transform(v.m, p);
        std::array<float, 3> pen = origin;
        for (const auto& s : kStrokes) {
          std::array<float, 3> a = pen, b = {origin[0] + s[0] * size, origin[1] + s[1] * size, origin[2]};
          pen = b;
          if (s[2] == 0 || !clip(v.rect, a, b)) continue;
          LINE(a[0], a[1], 0);
          LINE(b[0], b[1], static_cast<int>(s[2]));
        }
      }
    }
    plain += bench::seconds_since(start);
  }
  report(state, "symbols", module, plain, n);
}

void BM_Setcol(benchmark::State& state) {
  const long n = state.range(0);
  double module = 0, plain = 0;
  for (auto _ : state) {
    start_picture(1);
    ICLTAB(false, 1);
    auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < n; ++k) SETCOL(static_cast<int>(k % 24) + 1);
    module += bench::seconds_since(start);
    std::array<int, 25> map{};
    for (int c = 1; c <= 24; ++c) map[static_cast<std::size_t>(c)] = colour_index(c);
    start = std::chrono::steady_clock::now();
    for (long k = 0; k < n; ++k) COTIND(std::max(map[static_cast<std::size_t>(k % 24) + 1], 0));
    plain += bench::seconds_since(start);
  }
  report(state, "setcol", module, plain, n);
}

// Item name k: 8 characters.
std::string item_name(long k) {
  std::string name = "N" + std::to_string(k * 7919 % 10000000);
  name.resize(8, ' ');
  return name;
}

void BM_Pckadd(benchmark::State& state) {
  const long n = state.range(0);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(n));
  for (long k = 0; k < n; ++k) names.push_back(item_name(k));
  double module = 0, plain = 0;
  for (auto _ : state) {
    start_picture(1);
    PCKDEF("SET", 0, 0);
    auto start = std::chrono::steady_clock::now();
    for (const std::string& name : names) PCKADD("SET", name);
    module += bench::seconds_since(start);
    if (pick_table_count("SET") != static_cast<int>(n)) std::abort();
    start = std::chrono::steady_clock::now();
    std::set<std::string> plain_set;
    for (const std::string& name : names) plain_set.insert(name);
    plain += bench::seconds_since(start);
    benchmark::DoNotOptimize(plain_set.size());
  }
  report(state, "pckadd", module, plain, n);
}

void BM_Psgbeg(benchmark::State& state) {
  const long n = state.range(0);
  double module = 0, plain = 0;
  for (auto _ : state) {
    start_picture(1);
    ENDPIC();
    std::int32_t buffer = 0;
    ALOBUF(4000000, 0, 0, buffer);
    auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < n; ++k) {
      PSGBEG(0, static_cast<int>(k), 0, 8, {});
      LINE(0.2F, 0.2F, 0);
      LINE(0.3F, 0.3F, 1);
      PSGEND();
    }
    module += bench::seconds_since(start);
    start_picture(1);
    ENDPIC();
    ALOBUF(4000000, 0, 0, buffer);
    start = std::chrono::steady_clock::now();
    for (long k = 0; k < n; ++k) {
      BGNPIC(static_cast<int>(k) + 100);
      LINE(0.2F, 0.2F, 0);
      LINE(0.3F, 0.3F, 1);
      ENDPIC();
    }
    plain += bench::seconds_since(start);
  }
  report(state, "psgbeg", module, plain, n);
}

}  // namespace

BENCHMARK(BM_Movdrw)->Apply([](benchmark::internal::Benchmark* b) {
  const bool smoke = bench::env_set("KORVAL_BENCH_SMOKE");
  for (long n : {100000L, 1000000L}) {
    b->Args({n, 1})->Args({n, 4});
    if (smoke) break;
  }
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
BENCHMARK(BM_Symbols)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {10000, 100000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
BENCHMARK(BM_Setcol)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {100000, 1000000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
BENCHMARK(BM_Pckadd)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {1000, 10000, 100000, 1000000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
BENCHMARK(BM_Psgbeg)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {1000, 10000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
