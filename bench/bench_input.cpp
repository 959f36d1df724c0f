// A pick with a hit polygon on a device redrawn from the display file,
// beside the plainest way of the same work in the same run.
//   polygon: n pickable pictures of 20 segments in one pick name each,
//            spread over the surface; HITPOL defines a circle of n vertices
//            around the middle, SMPHIT starts a polygon search (aperture
//            -25: a segment wholly inside is a hit) and NXTHIT is called
//            until the walk is exhausted. Beside it, a bare loop tests the
//            same segments, held as stored coordinates in a plain array,
//            against the same polygon: the same region codes against its
//            box, the same crossing test with each edge and the same
//            crossing number of the segment's end, picture by picture.
// Each run checks that both sides found the same pictures.
// Sizes: 10^3 (smoke) and 10^4 pictures and vertices.
// Counters: pick_s and plain_pick_s (the whole pick, the bare loop), pick_ratio, hits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "bench/bench_pick.h"
#include "bench/bench_util.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/input.h"
#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"
#include "graphics/core/segstore.h"

using namespace korval;

namespace {

constexpr int kSegments = 20;
constexpr int kAreaWords = 40000;
constexpr float kAperture = -25.0F;
constexpr float kRadius = 0.3F;

// A device redrawn from the display file that draws nothing; its locator is at the middle and its
// aperture asks for a polygon search.
void display_device(int& request) {
  DriverBlock& b = driver_block();
  if (request != kControlRequest) return;
  switch (control_letter_of(b.control)) {
    case kOpenLetter:
      b.word(3) = 4;
      b.word(4) = kSelectiveErase;
      b.word(5) = 1;
      break;
    case kEscapeReturnLetter:
      b.set_cap(1, 0.5F);
      b.set_cap(2, 0.5F);
      b.set_cap(3, kAperture);
      b.set_cap(4, kAperture);
      break;
    default:
      break;
  }
}

// A polygon vertex as the hit search keeps it.
inline int vertex(float v) {
  return static_cast<int>(v * 8192.0F);
}

// The plain polygon: its vertices closed by the first, and its box.
struct Polygon {
  std::vector<std::array<int, 2>> v;
  int xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

inline int side(long long ax, long long ay, long long bx, long long by, long long cx, long long cy) {
  const long long cross = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  return (cross > 0) - (cross < 0);
}

// Segment p1-p2 meets any edge of the polygon.
bool plain_crosses(const Polygon& g, int x1, int y1, int x2, int y2) {
  for (std::size_t i = 0; i + 1 < g.v.size(); ++i) {
    const int qx1 = g.v[i][0], qy1 = g.v[i][1], qx2 = g.v[i + 1][0], qy2 = g.v[i + 1][1];
    if (std::max(x1, x2) < std::min(qx1, qx2) || std::max(qx1, qx2) < std::min(x1, x2) ||
        std::max(y1, y2) < std::min(qy1, qy2) || std::max(qy1, qy2) < std::min(y1, y2))
      continue;
    const int d1 = side(qx1, qy1, qx2, qy2, x1, y1), d2 = side(qx1, qy1, qx2, qy2, x2, y2);
    const int d3 = side(x1, y1, x2, y2, qx1, qy1), d4 = side(x1, y1, x2, y2, qx2, qy2);
    if ((d1 * d2 < 0 && d3 * d4 < 0) || d1 == 0 || d2 == 0 || d3 == 0 || d4 == 0) return true;
  }
  return false;
}

// (x, y) inside the polygon by the crossing number.
bool plain_inside(const Polygon& g, int x, int y) {
  bool odd = false;
  for (std::size_t i = 0; i + 1 < g.v.size(); ++i) {
    const int x1 = g.v[i][0], y1 = g.v[i][1], x2 = g.v[i + 1][0], y2 = g.v[i + 1][1];
    if (!(y > std::min(y1, y2) && y <= std::max(y1, y2))) continue;
    if (x1 == x2) {
      if (x1 < x) odd = !odd;
      continue;
    }
    const double at = x1 + static_cast<double>(y - y1) * (x2 - x1) / (y2 - y1);
    if (static_cast<long long>(std::trunc(at)) <= x) odd = !odd;
  }
  return odd;
}

void BM_HitPolygon(benchmark::State& state) {
  const long n = state.range(0);
  double core = 0, bare = 0;
  long found = 0;
  for (auto _ : state) {
    bench::start_display_library(display_device, kAreaWords);
    bench::draw_pickable(n, kSegments);
    std::vector<float> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
    for (long k = 0; k < n; ++k) {
      const double a = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
      xs[static_cast<std::size_t>(k)] = static_cast<float>(0.5 + kRadius * std::cos(a));
      ys[static_cast<std::size_t>(k)] = static_cast<float>(0.5 + kRadius * std::sin(a));
    }

    std::vector<int> core_hits;
    auto start = std::chrono::steady_clock::now();
    HITPOL(xs, ys, static_cast<int>(n));
    std::array<int, 10> ids{};
    int number = 0;
    SMPHIT(201, 1, ids, number);
    while (number > 0) {
      core_hits.push_back(ids[0]);
      NXTHIT(1, ids, number);
    }
    core += bench::seconds_since(start);

    const std::vector<std::int32_t> segments = bench::pickable_points(n, kSegments);
    std::vector<int> bare_hits;
    start = std::chrono::steady_clock::now();
    Polygon g;
    g.v.reserve(static_cast<std::size_t>(n) + 1);
    for (long k = 0; k < n; ++k)
      g.v.push_back({vertex(xs[static_cast<std::size_t>(k)]), vertex(ys[static_cast<std::size_t>(k)])});
    g.v.push_back(g.v.front());
    g.xmin = g.ymin = 1 << 30;
    g.xmax = g.ymax = -(1 << 30);
    for (const auto& v : g.v) {
      g.xmin = std::min(g.xmin, v[0]);
      g.xmax = std::max(g.xmax, v[0]);
      g.ymin = std::min(g.ymin, v[1]);
      g.ymax = std::max(g.ymax, v[1]);
    }
    const auto in_box = [&](int x, int y) {
      return x >= g.xmin && x <= g.xmax && y >= g.ymin && y <= g.ymax;
    };
    for (long p = 0; p < n; ++p) {
      const std::int32_t* q = &segments[static_cast<std::size_t>(p) * 2 * (kSegments + 1)];
      for (int k = 0; k < kSegments; ++k, q += 2) {
        if (in_box(q[0], q[1]) && in_box(q[2], q[3]) && !plain_crosses(g, q[0], q[1], q[2], q[3]) &&
            plain_inside(g, q[2], q[3])) {
          bare_hits.push_back(static_cast<int>(p + 1));
          break;
        }
      }
    }
    bare += bench::seconds_since(start);
    if (core_hits != bare_hits) std::abort();
    found = static_cast<long>(core_hits.size());
    reset_kolp();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["pick_s"] = core / runs;
  state.counters["plain_pick_s"] = bare / runs;
  state.counters["pick_ratio"] = bare > 0 ? core / bare : 0.0;
  state.counters["hits"] = static_cast<double>(found);
}

}  // namespace

BENCHMARK(BM_HitPolygon)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {1000, 10000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
