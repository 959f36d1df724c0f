// Hidden-line and hidden-surface removal of a shell model, beside the plainest
// way of the same work in the same run.
//   panel: a stiffened cylindrical panel seen obliquely, its skin of n x n
//          quadrilaterals with 9 stringers and 6 frames standing out of it,
//          the webs meshed through their height like the skin (n^2 + 15 n m
//          faces, m rows in a web; one stringer seen almost edge-on), drawn
//          as solid faces with back faces kept and their element edges as
//          lines, collected and then resolved by INSHID in mode 0 to a
//          driver that does nothing. Beside it a bare z-buffer of 1000 x 1000
//          depths (cleared, then every face as two triangles, each pixel's
//          depth interpolated and kept when nearer) of the same faces. The
//          line table holds 25000 pieces: at the larger size the rest of the
//          edges are refused, as the picture would be redrawn in parts.
// Sizes: n = 32 (2464 faces; smoke) and n = 102 (24174 faces).
// Counters: faces, lines (pieces collected), hidden_ms and zbuffer_ms (one
// resolution each), ratio (hidden / zbuffer), and at the larger size growth
// (its hidden_ms over the smaller one's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/bench_device.h"
#include "bench/bench_util.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/hidden.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/transform.h"
#include "tests/graphics/hidden_panel.h"

using namespace korval;

namespace {

using bench::kNoopCode;
using bench::start_noop_library;

constexpr int kPixels = 1000;


using Vertex = std::array<float, 3>;
using Face = testkit::PanelFace;

// Collects the faces and their edges in a fresh picture on the no-op device.
void collect(const std::vector<Face>& faces) {
  NITHID();
  BFACEV(1);
  std::array<float, 4> x{}, y{}, z{};
  for (const Face& f : faces) {
    for (std::size_t k = 0; k < 4; ++k) x[k] = f[k][0], y[k] = f[k][1], z[k] = f[k][2];
    POLY3(x, y, z, 4, 1);
  }
  BFACEV(0);
  for (const Face& f : faces) {
    LINE3(f[0][0], f[0][1], f[0][2], 0);
    for (std::size_t k = 1; k <= 4; ++k) LINE3(f[k % 4][0], f[k % 4][1], f[k % 4][2], 1);
  }
}

// One triangle into the depth buffer: every pixel centre inside it (edge functions) takes the
// interpolated depth when it is nearer.
void raster(std::vector<float>& depth, const Vertex& a, const Vertex& b, const Vertex& c) {
  const float ax = a[0] * kPixels, ay = a[1] * kPixels, bx = b[0] * kPixels, by = b[1] * kPixels;
  const float cx = c[0] * kPixels, cy = c[1] * kPixels;
  const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (std::fabs(area) < 1e-12F) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({ax, bx, cx}))));
  const int x1 = std::min(kPixels - 1, static_cast<int>(std::ceil(std::max({ax, bx, cx}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({ay, by, cy}))));
  const int y1 = std::min(kPixels - 1, static_cast<int>(std::ceil(std::max({ay, by, cy}))));
  const float inv = 1.0F / area;
  for (int py = y0; py <= y1; ++py) {
    const float sy = static_cast<float>(py) + 0.5F;
    for (int px = x0; px <= x1; ++px) {
      const float sx = static_cast<float>(px) + 0.5F;
      const float wa = ((bx - sx) * (cy - sy) - (by - sy) * (cx - sx)) * inv;
      const float wb = ((cx - sx) * (ay - sy) - (cy - sy) * (ax - sx)) * inv;
      const float wc = 1.0F - wa - wb;
      if (wa < 0 || wb < 0 || wc < 0) continue;
      const float z = wa * a[2] + wb * b[2] + wc * c[2];
      float& d = depth[static_cast<std::size_t>(py) * kPixels + static_cast<std::size_t>(px)];
      if (z > d) d = z;
    }
  }
}

void BM_Panel(benchmark::State& state) {
  static double smaller_ms = 0;
  const int n = static_cast<int>(state.range(0));
  const std::vector<Face> faces = testkit::stiffened_panel(n, 0.45, 0.55);
  start_noop_library();
  WINDW(std::array<float, 4>{0, 1, 0, 1});
  std::vector<float> depth(static_cast<std::size_t>(kPixels) * kPixels);
  const std::array<int, 1> mode0{0};
  double hidden = 0, bare = 0;
  int lines = 0;
  for (auto _ : state) {
    BGNPIC(1);
    collect(faces);
    lines = hlhs_state().line_count;
    ENDPIC();
    BGNPIC(2);
    auto start = std::chrono::steady_clock::now();
    INSHID(mode0, 1);
    hidden += bench::seconds_since(start);
    ENDPIC();

    start = std::chrono::steady_clock::now();
    std::fill(depth.begin(), depth.end(), -1e30F);
    for (const Face& f : faces) {
      raster(depth, f[0], f[1], f[2]);
      raster(depth, f[0], f[2], f[3]);
    }
    benchmark::DoNotOptimize(depth.data());
    bare += bench::seconds_since(start);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["faces"] = static_cast<double>(faces.size());
  state.counters["lines"] = lines;
  state.counters["hidden_ms"] = hidden * 1e3 / runs;
  state.counters["zbuffer_ms"] = bare * 1e3 / runs;
  state.counters["ratio"] = bare > 0 ? hidden / bare : 0.0;
  if (smaller_ms > 0) state.counters["growth"] = hidden * 1e3 / runs / smaller_ms;
  smaller_ms = hidden * 1e3 / runs;
  reset_kolp();
}

}  // namespace

BENCHMARK(BM_Panel)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {32, 102});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
