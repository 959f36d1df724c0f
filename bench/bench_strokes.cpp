// Stroked text and library hatches through the graphics core, beside the
// plainest way of the same work in the same run.
//   text_font0: n characters (CHARC, 80 to a call) in font 0, rotated by 30
//               degrees, to a driver that only counts its orders, beside a bare
//               loop that decodes the same glyph bytes (GLYIDX, GLYBYT, with
//               the sub-glyph calls) into the same scaled, rotated relative
//               points and writes them into an array;
//   text_font1: the same in font 1 with proportional spacing, the bare loop
//               walking the same stroke words;
//   hatch:      n polygons of 20 vertices hatched at 135 degrees (about 20
//               lines each), beside a bare loop that rotates the vertices,
//               finds the same crossings of every line with every edge,
//               sorts them and writes the segments' ends into an array.
// Each run checks that both found the same number of points or segments.
// Sizes: 10^4 (smoke) and 10^5 characters; 10^3 (smoke) and 10^4 polygons.
// Counters: core_ns and plain_ns per character or polygon, and ratio (core / plain).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/fonts.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/text.h"

using namespace korval;

namespace {

constexpr int kNoopType = 47;  // the type of device code 83
constexpr int kNoopCode = 83;

// Orders the driver got (it reads nothing else).
long point_orders = 0;
void counting_driver(int& request) {
  if (request == kExecuteOrder) ++point_orders;
}

void start(int font) {
  reset_kolp();
  set_driver(kNoopType, counting_driver);
  KOLP();
  NITDEV(kNoopCode);
  if (current_device_code() != kNoopCode) std::abort();
  BGNPIC(1);
  CFONT(font);
  CSIZES(0.01F, 0.02F);
  CROTAD(30);
}

// The text: 80 characters of letters, digits and signs.
const std::string& line() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < 80; ++i)
      t += static_cast<char>(
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-=/()"[i * 7 % 68]);
    return t;
  }();
  return text;
}

// A relative point of the bare loops.
struct Step {
  float dx, dy;
  int pen;
};

// The bare loops' scale, shear (none) and rotation.
struct Frame {
  float xu, yu, c, s;
  std::array<float, 2> placed(float x, float y) const { return {c * x - s * y, s * x + c * y}; }
};

// Font 0's glyph of code decoded from its bytes into steps; returns the last point.
std::array<float, 2> decode0(int code, const Frame& f, std::vector<Step>& out) {
  int stack[8];
  int depth = 0, x = 0, y = 0;
  std::array<float, 2> last{};
  auto value = [](int b) { return (b & 15) <= 10 ? (b & 15) : 10 - (b & 15); };
  for (int n = GLYIDX(code, 2);;) {
    const int b = GLYBYT(n++);
    const int command = b >> 5;
    if (command == 0) {
      if (depth == 0) return last;
      n = stack[--depth];
      continue;
    }
    if (command >= 4) {
      stack[depth++] = n + 1;
      n = (b & 15) * 256 + GLYBYT(n);
      continue;
    }
    if (command == 1) {
      x = value(b);
    } else {
      y = value(b);
      if (command == 3) x = value(GLYBYT(n++));
    }
    const auto p = f.placed(static_cast<float>(x) * f.xu, static_cast<float>(y) * f.yu);
    out.push_back({p[0] - last[0], p[1] - last[1], (b >> 4) & 1});
    last = p;
  }
}

// Font 1's glyph of code from its stroke words into steps; returns the glyph's advance.
float decode1(int code, const Frame& f, float w, std::vector<Step>& out) {
  const FamilyGlyph g = family_glyph(1, code, 2);
  const int base = family_font(1).stroke_start;
  int stack[8];
  int depth = 0;
  std::array<float, 2> last{};
  for (int r = g.address;;) {
    const int word = family_word(base + r++);
    const int command = word >> 12;
    if (command == 0) {
      if (depth == 0) break;
      r = stack[--depth];
    } else if (command == 1) {
      stack[depth++] = r;
      r = word & 0xFFF;
    } else {
      const auto p = f.placed(static_cast<float>(((word >> 6) & 63) - 10) * f.xu,
                              static_cast<float>((word & 63) - 11) * f.yu);
      out.push_back({p[0] - last[0], p[1] - last[1], command == 2 ? 1 : 0});
      last = p;
    }
  }
  const float advance = w * static_cast<float>(g.width) / 21.0F;
  out.push_back({f.c * advance - last[0], f.s * advance - last[1], 0});
  return advance;
}

void text_benchmark(benchmark::State& state, int font) {
  const long n = state.range(0);
  const long calls = n / 80;
  start(font);
  const std::string& text = line();
  const float w = 0.01F, h = 0.02F, pw = 0.7F, ph = 0.5F;
  const float angle = 30 * 0.017453292F;
  Frame f{font == 0 ? 0.25F * pw * w : pw * w / (21 * 0.7F), font == 0 ? ph * h / 6 : ph * h / 21,
          std::cos(angle), std::sin(angle)};
  std::vector<Step> steps;
  steps.reserve(1 << 16);
  double core = 0, bare = 0;
  long plain_points = 0;
  for (auto _ : state) {
    point_orders = 0;
    auto start_time = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) {
      LINE(0.1F, 0.1F, 0);
      CHARC(text, 80);
    }
    core += bench::seconds_since(start_time);

    plain_points = 0;
    start_time = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) {
      steps.clear();
      for (char ch : text) {
        if (font == 0) {
          const auto end = decode0(static_cast<unsigned char>(ch), f, steps);
          steps.push_back({f.c * w - end[0], f.s * w - end[1], 0});
        } else {
          decode1(static_cast<unsigned char>(ch), f, w, steps);
        }
      }
      for (const Step& s : steps) plain_points += s.pen;
      benchmark::DoNotOptimize(steps.data());
    }
    bare += bench::seconds_since(start_time);
  }
  ENDPIC();
  // Every draw step of the bare loop is a draw order of the core's (besides its moves).
  if (point_orders < plain_points) std::abort();
  const double chars = static_cast<double>(calls * 80) * static_cast<double>(state.iterations());
  state.counters["core_ns"] = core * 1e9 / chars;
  state.counters["plain_ns"] = bare * 1e9 / chars;
  state.counters["ratio"] = bare > 0 ? core / bare : 0.0;
  state.counters["orders"] = static_cast<double>(point_orders) / static_cast<double>(calls * 80);
  state.counters["points"] = static_cast<double>(steps.size()) / 80.0;
  reset_kolp();
}

void BM_TextFont0(benchmark::State& state) {
  text_benchmark(state, 0);
}
void BM_TextFont1(benchmark::State& state) {
  text_benchmark(state, 1);
}

// Polygon i: 20 vertices on a star of radius about 0.05 around a centre that moves.
void polygon(long i, std::array<float, 20>& x, std::array<float, 20>& y) {
  const float cx = 0.1F + static_cast<float>(i % 37) * 0.02F, cy = 0.1F + static_cast<float>(i % 41) * 0.02F;
  for (int k = 0; k < 20; ++k) {
    const float a = 6.2831853F * static_cast<float>(k) / 20.0F;
    const float r = (k % 2 == 0 ? 0.05F : 0.03F) + static_cast<float>((i + k) % 5) * 0.002F;
    x[static_cast<std::size_t>(k)] = cx + r * std::cos(a);
    y[static_cast<std::size_t>(k)] = cy + r * std::sin(a);
  }
}

void BM_Hatch(benchmark::State& state) {
  const long n = state.range(0);
  start(0);
  const float spacing = 0.005F;
  PISIZ(0.01F, 0.01F, spacing);
  const double angle = polygon_state().hatch_angles[0];
  const double c = std::cos(angle), s = std::sin(angle);
  std::vector<float> out(1 << 16);
  double core = 0, bare = 0;
  long plain_segments = 0;
  for (auto _ : state) {
    point_orders = 0;
    auto start_time = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) {
      std::array<float, 20> x{}, y{};
      polygon(i, x, y);
      POLY(x, y, 20, 3);
    }
    core += bench::seconds_since(start_time);

    plain_segments = 0;
    std::size_t at = 0;
    start_time = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) {
      std::array<float, 20> x{}, y{};
      polygon(i, x, y);
      std::array<double, 20> u{}, v{};
      double vmin = 1e30, vmax = -1e30;
      for (std::size_t k = 0; k < 20; ++k) {
        u[k] = c * x[k] + s * y[k];
        v[k] = -s * x[k] + c * y[k];
        vmin = std::min(vmin, v[k]);
        vmax = std::max(vmax, v[k]);
      }
      for (double k = std::floor(vmin / spacing); k * spacing <= vmax; ++k) {
        const double line = k * spacing;
        std::array<double, 20> cross{};
        int count = 0;
        for (std::size_t k = 0; k < 20; ++k) {
          const std::size_t j = (k + 1) % 20;
          if ((v[k] > line) != (v[j] > line))
            cross[static_cast<std::size_t>(count++)] = u[k] + (line - v[k]) * (u[j] - u[k]) / (v[j] - v[k]);
        }
        std::sort(cross.begin(), cross.begin() + count);
        for (int m = 0; m + 1 < count; m += 2) {
          if (at + 4 > out.size()) at = 0;
          const double a = cross[static_cast<std::size_t>(m)], b = cross[static_cast<std::size_t>(m + 1)];
          out[at++] = static_cast<float>(c * a - s * line);
          out[at++] = static_cast<float>(s * a + c * line);
          out[at++] = static_cast<float>(c * b - s * line);
          out[at++] = static_cast<float>(s * b + c * line);
          ++plain_segments;
        }
      }
      benchmark::DoNotOptimize(out.data());
    }
    bare += bench::seconds_since(start_time);
  }
  ENDPIC();
  // A move and a draw per segment; the lines of the two may differ by one where a vertex lies on a
  // line within rounding.
  if (std::abs(point_orders / 2 - plain_segments) > n) std::abort();
  const double polygons = static_cast<double>(n) * static_cast<double>(state.iterations());
  state.counters["core_ns"] = core * 1e9 / polygons;
  state.counters["plain_ns"] = bare * 1e9 / polygons;
  state.counters["ratio"] = bare > 0 ? core / bare : 0.0;
  state.counters["segments"] = static_cast<double>(plain_segments) / static_cast<double>(n);
  reset_kolp();
}

}  // namespace

BENCHMARK(BM_TextFont0)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {10000, 100000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
BENCHMARK(BM_TextFont1)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {10000, 100000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
BENCHMARK(BM_Hatch)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {1000, 10000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
