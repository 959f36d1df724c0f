// The screen window driver's drawing into a 1024 x 768 device window, its
// snapshots and its clears, beside the plainest way of the same work in the
// same run into a plain byte array of the same size:
//   segments/1, segments/4: n segments of up to 100 pixels (as the driver's
//               move and draw orders) at width 1 and 4, beside a bare
//               Bresenham loop laying the same runs of pixels;
//   triangles:  n filled triangles (polygon orders), beside a bare scanline
//               loop over the same triangles;
//   texts:      n texts of 8 characters 20 pixels high, beside a bare loop
//               that walks the same glyphs (GLYIDX, GLYBYT) and draws their
//               strokes with Bresenham;
//   snapshot:   the window written as a PNG file, beside writing its raw
//               bytes to a file;
//   clear:      a clear of 30 windows of n x n pixels, beside a bare fill of
//               as many bytes; its ns per pixel stays flat as n grows.
// Counters: core_ns and plain_ns per item (per pixel for the clear) and ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "graphics/core/devices.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/fonts.h"
#include "graphics/core/kolp.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/windows/dvwind.h"
#include "graphics/drivers/windows/gwlayer.h"
#include "platform/png.h"
#include "platform/windows.h"

using namespace korval;

namespace {

constexpr int kW = 1024, kH = 768;

// The screen opened with window 1 of 1024 x 768 pixels; one picture begun.
void open_screen() {
  platform::reset_windows();
  reset_gwlayer();
  reset_kolp();
  KOLP();
  put_drivers_in_place();
  const std::vector<int> options = {0, 0, 0, kW, 0, kH, 1};
  DEVOPT(7, options, 0, {}, 0, {});
  NITDEV(kWindowsCode);
  if (current_device_code() != kWindowsCode) std::abort();
}

// Orders straight to the driver: the order word and its operands.
void order(std::int32_t word, std::initializer_list<std::int32_t> operands = {}) {
  DriverBlock& b = driver_block();
  b.return_flag() = 0;
  b.order_length() = 1 + static_cast<int>(operands.size());
  b.order_word() = word;
  int k = 3;
  for (std::int32_t o : operands) b.order[static_cast<std::size_t>(k++)] = o;
  int request = kExecuteOrder;
  DVWIND(request);
}
void point(int kind, float x, float y) {
  order(order_csv(kPointOrder, kind, 0), {word_of(x), word_of(y), 0});
}
void update() {
  DriverBlock& b = driver_block();
  b.control = control_word(0, kUpdateLetter);
  int request = kControlRequest;
  DVWIND(request);
}

// Device pixels of the window's shorter side: normalised coordinates times this.
constexpr double kS = kH - 1;

struct Segment {
  int x0, y0, x1, y1;
};

std::vector<Segment> segments(long n) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> x(110, kW - 110), y(110, kH - 110), d(-100, 100);
  std::vector<Segment> s(static_cast<std::size_t>(n));
  for (Segment& g : s) {
    g.x0 = x(rng), g.y0 = y(rng);
    g.x1 = g.x0 + d(rng), g.y1 = g.y0 + d(rng);
  }
  return s;
}

// A bare Bresenham of the segment without its end point, a run of width pixels across the longer axis.
void bresenham(std::vector<std::uint8_t>& a, const Segment& g, int width, std::uint8_t v) {
  const int dx = std::abs(g.x1 - g.x0), dy = std::abs(g.y1 - g.y0);
  const int sx = g.x1 >= g.x0 ? 1 : -1, sy = g.y1 >= g.y0 ? 1 : -1;
  const bool steep = dy > dx;
  const int steps = steep ? dy : dx, major = steep ? dy : dx, minor = steep ? dx : dy;
  int x = g.x0, y = g.y0, error = major / 2;
  for (int i = 0; i < steps; ++i) {
    for (int k = -(width - 1) / 2; k <= width / 2; ++k)
      a[static_cast<std::size_t>(steep ? y : y + k) * kW + static_cast<std::size_t>(steep ? x + k : x)] = v;
    error -= minor;
    if (steep) {
      y += sy;
      if (error < 0) error += major, x += sx;
    } else {
      x += sx;
      if (error < 0) error += major, y += sy;
    }
  }
}

void report(benchmark::State& state, double core, double bare, double items) {
  state.counters["core_ns"] = core * 1e9 / items;
  state.counters["plain_ns"] = bare * 1e9 / items;
  state.counters["ratio"] = bare > 0 ? core / bare : 0.0;
}

void BM_Segments(benchmark::State& state) {
  const long n = state.range(0);
  const int width = static_cast<int>(state.range(1));
  open_screen();
  const std::vector<Segment> segs = segments(n);
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(kW) * kH, 0);
  order(order_cv(kPictureBoundary, 1));
  if (width > 1) order(order_csv(kClass12Order, 2, width * 10));  // the width factor, word / 2560
  double core = 0, bare = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    for (const Segment& g : segs) {
      point(kMovePoint, static_cast<float>(g.x0 / kS), static_cast<float>(g.y0 / kS));
      point(kDrawPoint, static_cast<float>(g.x1 / kS), static_cast<float>(g.y1 / kS));
    }
    update();
    core += bench::seconds_since(t);
    t = std::chrono::steady_clock::now();
    for (const Segment& g : segs) bresenham(plain, g, width, 1);
    benchmark::DoNotOptimize(plain.data());
    bare += bench::seconds_since(t);
  }
  report(state, core, bare, static_cast<double>(n) * static_cast<double>(state.iterations()));
}

// A bare scanline fill of a triangle: each row between its top and bottom from the left edge to the
// right one, by pixel centres.
void scanline(std::vector<std::uint8_t>& a, const std::array<std::array<double, 2>, 3>& p, std::uint8_t v) {
  const double top = std::min({p[0][1], p[1][1], p[2][1]}), bottom = std::max({p[0][1], p[1][1], p[2][1]});
  for (int y = static_cast<int>(std::ceil(top - 0.5)); y + 0.5 < bottom; ++y) {
    const double yc = y + 0.5;
    double lo = 1e9, hi = -1e9;
    for (int e = 0; e < 3; ++e) {
      const auto& a0 = p[static_cast<std::size_t>(e)];
      const auto& a1 = p[static_cast<std::size_t>((e + 1) % 3)];
      if ((a0[1] <= yc) == (a1[1] <= yc)) continue;
      const double x = a0[0] + (yc - a0[1]) * (a1[0] - a0[0]) / (a1[1] - a0[1]);
      lo = std::min(lo, x), hi = std::max(hi, x);
    }
    const int x0 = static_cast<int>(std::ceil(lo - 0.5)), x1 = static_cast<int>(std::ceil(hi - 0.5));
    if (x0 < x1) std::fill(a.begin() + static_cast<long>(y) * kW + x0, a.begin() + static_cast<long>(y) * kW + x1, v);
  }
}

void BM_Triangles(benchmark::State& state) {
  const long n = state.range(0);
  open_screen();
  const std::vector<Segment> segs = segments(2 * n);
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(kW) * kH, 0);
  order(order_cv(kPictureBoundary, 1));
  double core = 0, bare = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) {
      const Segment& a = segs[static_cast<std::size_t>(2 * i)];
      const Segment& b = segs[static_cast<std::size_t>(2 * i + 1)];
      order(order_csv(kAttributeOrder, kFillStyleAttribute, 1));
      point(kMovePoint, static_cast<float>(a.x0 / kS), static_cast<float>(a.y0 / kS));
      point(kDrawPoint, static_cast<float>(a.x1 / kS), static_cast<float>(a.y1 / kS));
      point(kDrawPoint, static_cast<float>(b.x0 / kS), static_cast<float>(b.y0 / kS));
      point(kDrawPoint, static_cast<float>(a.x0 / kS), static_cast<float>(a.y0 / kS));
      order(order_csv(kAttributeOrder, kFillStyleAttribute, 0));
    }
    core += bench::seconds_since(t);
    t = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) {
      const Segment& a = segs[static_cast<std::size_t>(2 * i)];
      const Segment& b = segs[static_cast<std::size_t>(2 * i + 1)];
      scanline(plain, {{{a.x0 + 0.5, kH - 1 - a.y0 + 0.5}, {a.x1 + 0.5, kH - 1 - a.y1 + 0.5}, {b.x0 + 0.5, kH - 1 - b.y0 + 0.5}}}, 1);
    }
    benchmark::DoNotOptimize(plain.data());
    bare += bench::seconds_since(t);
  }
  report(state, core, bare, static_cast<double>(n) * static_cast<double>(state.iterations()));
}

void BM_Texts(benchmark::State& state) {
  const long n = state.range(0);
  open_screen();
  const std::vector<Segment> at = segments(n);
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(kW) * kH, 0);
  const std::string text = "KORVAL-8";
  std::vector<std::int32_t> packed;
  for (std::size_t i = 0; i < text.size(); i += 2)
    packed.push_back((static_cast<unsigned char>(text[i]) << 8) | static_cast<unsigned char>(text[i + 1]));
  constexpr int kHeight = 20;
  const double pitch = std::lround(0.6 * kHeight), unit = 0.125 * kHeight;
  order(order_cv(kPictureBoundary, 1));
  double core = 0, bare = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    for (const Segment& g : at) {
      point(kMovePoint, static_cast<float>(g.x0 / kS), static_cast<float>(g.y0 / kS));
      point(kUpVectorPoint, static_cast<float>(g.x0 / kS), static_cast<float>((g.y0 + kHeight) / kS));
      point(kBaselinePoint, static_cast<float>((g.x0 + 80) / kS), static_cast<float>(g.y0 / kS));
      DriverBlock& b = driver_block();
      b.return_flag() = 0;
      b.order_length() = 1 + static_cast<int>(packed.size());
      b.order_word() = order_csv(kTextOrder, 1, static_cast<int>(text.size()));
      std::copy(packed.begin(), packed.end(), b.order.begin() + 3);
      int request = kExecuteOrder;
      DVWIND(request);
    }
    core += bench::seconds_since(t);
    t = std::chrono::steady_clock::now();
    for (const Segment& g : at) {
      for (std::size_t i = 0; i < text.size(); ++i) {
        const double x0 = g.x0 + static_cast<double>(i) * pitch + 0.05 * kHeight;
        const int y0 = kH - 1 - g.y0;
        bool have = false;
        Segment s{};
        walk_glyph(GLYIDX(static_cast<unsigned char>(text[i]), 1), [&](int draw, int gx, int gy) {
          const int px = static_cast<int>(std::lround(x0 + gx * unit)), py = static_cast<int>(std::lround(y0 - gy * unit));
          if (draw != 0 && have) {
            s.x1 = px, s.y1 = py;
            bresenham(plain, s, 1, 1);
            plain[static_cast<std::size_t>(py) * kW + static_cast<std::size_t>(px)] = 1;
          }
          s.x0 = px, s.y0 = py;
          have = true;
        });
      }
    }
    benchmark::DoNotOptimize(plain.data());
    bare += bench::seconds_since(t);
  }
  report(state, core, bare, static_cast<double>(n) * static_cast<double>(state.iterations()));
}

void BM_Snapshot(benchmark::State& state) {
  open_screen();
  const std::string png = bench::scratch_folder() + "/screen.png", raw = bench::scratch_folder() + "/screen.raw";
  platform::Raster r = gw_composite();
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) r.put(x, y, static_cast<std::uint8_t>((x * 7 + y * 3) & 255));
  double core = 0, bare = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    if (!platform::write_png(png, r, r.width(), r.height(), gw_palette())) std::abort();
    core += bench::seconds_since(t);
    t = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(raw.c_str(), "wb");
    for (int y = 0; y < r.height(); ++y) std::fwrite(r.row(y), 1, static_cast<std::size_t>(r.width()), f);
    std::fclose(f);
    bare += bench::seconds_since(t);
  }
  report(state, core, bare, static_cast<double>(state.iterations()));
}

void BM_Clear(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  open_screen();
  // Windows 2 to 30 of side x side pixels, and window 1 resized to the same.
  const std::vector<int> options = {0, 0, 0, side, 0, side, 1};
  for (int n = 2; n <= kDeviceWindows; ++n) {
    DEVOPT(7, options, 0, {}, 0, {});
    order(order_csv(kDeviceWindowOrder, 0, n), {2, 1});
  }
  order(order_csv(kDeviceWindowOrder, 8, 1), {side, side, 1});
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(side) * side * kDeviceWindows, 0);
  double core = 0, bare = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    order(order_csv(kClass13Order, 0, 0));
    platform::present_windows();
    core += bench::seconds_since(t);
    t = std::chrono::steady_clock::now();
    std::fill(plain.begin(), plain.end(), static_cast<std::uint8_t>(state.iterations() & 1));
    benchmark::DoNotOptimize(plain.data());
    bare += bench::seconds_since(t);
  }
  report(state, core, bare, static_cast<double>(plain.size()) * static_cast<double>(state.iterations()));
}

void segment_sizes(benchmark::internal::Benchmark* b) {
  const bool smoke = bench::env_set("KORVAL_BENCH_SMOKE");
  for (int width : {1, 4}) b->Args({smoke ? 10000 : 100000, width});
}

}  // namespace

BENCHMARK(BM_Segments)->Apply(segment_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Triangles)->Apply([](auto* b) { bench::sizes(b, {1000, 10000}); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Texts)->Apply([](auto* b) { bench::sizes(b, {1000, 10000}); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clear)->Apply([](auto* b) { bench::sizes(b, {64, 128, 256}); })->Unit(benchmark::kMillisecond);
