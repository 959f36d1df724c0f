// Stored pictures on a device redrawn from the display file, in segment
// buffers of 40,000-word areas, beside the plainest way of the same work in
// the same run.
//   pictures: n pictures of 100 point orders each stored (drawing deferred,
//             regeneration level 2), then all of them redrawn (REDRAW), then
//             half of them deleted at random (DELPIC: each erased by a replay
//             on a device with selective erase). Beside it, bare loops pack
//             the same points into the same 16-bit items in one vector (six
//             header words a picture), read them all back into the same
//             order words, and read back the deleted ones again; and the
//             plain redraw once more handing each order to the device as it
//             is written (redraw_call: the floor of one dispatched order a
//             point).
//   scale:    the whole of "pictures" for n and for 10 n pictures; scale is
//             the time of 10 n over the time of n (linear work gives 10),
//             plain_scale the same of the plain loops (what memory alone adds).
//   hits:     n pickable pictures of 20 segments in one pick name each, then
//             n point searches at positions spread over the surface (the
//             display file's request 5). Beside it, a bare loop tests the same
//             segments, held as stored coordinates in a plain array, with the
//             same region codes (each point's computed once) and distance
//             test, picture by picture until the first hit.
// Each run checks that both sides found the same.
// Sizes: 10^3 (smoke), 10^4 and 10^5 pictures; scale 10^3 (smoke) and 10^4; hits 10^3 (smoke) and
// 10^4.
// Counters: <phase>_ns per point (pictures) or per search (hits), plain_<phase>_ns, <phase>_ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "bench/bench_pick.h"
#include "bench/bench_util.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"
#include "graphics/core/replay.h"
#include "graphics/core/segstore.h"

using namespace korval;

namespace {

constexpr int kPoints = 100;
constexpr int kSegments = 20;
constexpr int kAreaWords = 40000;

// A device redrawn from the display file that erases selectively and draws nothing; it counts the
// orders it gets.
long orders_seen = 0;
void display_device(int& request) {
  DriverBlock& b = driver_block();
  if (request == kExecuteOrder) {
    ++orders_seen;
  } else if (request == kControlRequest && control_letter_of(b.control) == kOpenLetter) {
    b.word(3) = 4;
    b.word(4) = kSelectiveErase;
    b.word(5) = 1;
  }
}

void start_library() {
  bench::start_display_library(display_device, kAreaWords);
}

// Point k of picture p, in normalised units.
inline float x_of(long p, int k) {
  return static_cast<float>((p * 7 + k * 13) % 8000) * 1.0e-4F + 0.05F;
}
inline float y_of(long p, int k) {
  return static_cast<float>((p * 11 + k * 3) % 8000) * 1.0e-4F + 0.05F;
}

using bench::stored;

// The plain way: the items of every picture in one vector, six header words each, low half first.
struct Packer {
  std::vector<std::uint32_t> words;
  bool half = false;
  void item(std::uint32_t v) {
    if (half)
      words.back() |= v << 16;
    else
      words.push_back(v);
    half = !half;
  }
};

// The device as the plain replay that hands it every order calls it.
DriverEntry volatile plain_device = display_device;

// The plain replay of one picture's items from word first: the same order words, written round an
// array of 1024 orders (Call: and each handed to the device as it is written); returns the words
// after it.
template <bool Call>
inline std::size_t plain_replay(const std::vector<std::uint32_t>& words, std::size_t first,
                                std::array<std::int32_t, 4096>& out, std::size_t& at) {
  std::size_t w = first;
  for (int k = 0; k < kPoints; k += 2) {
    const std::uint32_t a = words[w], b = words[w + 1], c = words[w + 2];
    w += 3;
    const std::array<std::uint32_t, 6> items = {a & 0xFFFFu, a >> 16,     b & 0xFFFFu,
                                                b >> 16,     c & 0xFFFFu, c >> 16};
    for (int j = 0; j < 6; j += 3) {
      out[at] = static_cast<std::int32_t>(items[static_cast<std::size_t>(j)]);
      out[at + 1] = word_of(static_cast<float>(items[static_cast<std::size_t>(j + 1)]) * (1.0F / 8192));
      out[at + 2] = word_of(static_cast<float>(items[static_cast<std::size_t>(j + 2)]) * (1.0F / 8192));
      out[at + 3] = 0;
      at = (at + 4) & 4095;
      if constexpr (Call) {
        int request = kExecuteOrder;
        plain_device(request);
      }
    }
  }
  return w;
}

struct Times {
  double store = 0, redraw = 0, remove = 0;
  double plain_store = 0, plain_redraw = 0, plain_remove = 0;
  double called_redraw = 0;  // the plain redraw handing each order to the device
};

// Stores, redraws and deletes half of n pictures, and the plain ways of the same.
Times run_pictures(long n) {
  Times t;
  start_library();
  redraw_worker(order_csv(kAttributeOrder, kRegenerationAttribute, 2));
  DriverBlock& b = driver_block();
  auto start = std::chrono::steady_clock::now();
  for (long p = 1; p <= n; ++p) {
    BGNPIC(static_cast<int>(p));
    for (int k = 0; k < kPoints; ++k) {
      b.parameter(1) = word_of(x_of(p, k));
      b.parameter(2) = word_of(y_of(p, k));
      b.parameter(3) = 0;
      ORDPAR(kPointOrder, k % 2 == 0 ? kMovePoint : kDrawPoint, &b.parameter(1), 3);
    }
    ENDPIC();
  }
  t.store = bench::seconds_since(start);

  orders_seen = 0;
  start = std::chrono::steady_clock::now();
  REDRAW();
  t.redraw = bench::seconds_since(start);
  if (orders_seen < n * (kPoints + 1)) std::abort();

  std::vector<int> doomed(static_cast<std::size_t>(n));
  std::iota(doomed.begin(), doomed.end(), 1);
  std::shuffle(doomed.begin(), doomed.end(), std::mt19937(20141213));
  doomed.resize(static_cast<std::size_t>(n / 2));
  start = std::chrono::steady_clock::now();
  for (int p : doomed) DELPIC(p);
  t.remove = bench::seconds_since(start);
  StoredRecord kept;
  if (find_segment(1, doomed.front(), kept)) std::abort();

  // The plain ways.
  Packer pack;
  pack.words.reserve(static_cast<std::size_t>(n) * (6 + 3 * kPoints / 2));
  start = std::chrono::steady_clock::now();
  for (long p = 1; p <= n; ++p) {
    for (int h = 0; h < 6; ++h) pack.words.push_back(0);
    pack.half = false;
    for (int k = 0; k < kPoints; ++k) {
      pack.item(static_cast<std::uint32_t>(order_csv(kPointOrder, k % 2 == 0 ? kMovePoint : kDrawPoint, 0)));
      pack.item(static_cast<std::uint32_t>(stored(x_of(p, k))));
      pack.item(static_cast<std::uint32_t>(stored(y_of(p, k))));
    }
  }
  benchmark::DoNotOptimize(pack.words.data());
  t.plain_store = bench::seconds_since(start);

  std::array<std::int32_t, 4096> out{};
  std::size_t at = 0;
  const std::size_t per_picture = 6 + 3 * kPoints / 2;
  start = std::chrono::steady_clock::now();
  for (long p = 0; p < n; ++p)
    plain_replay<false>(pack.words, static_cast<std::size_t>(p) * per_picture + 6, out, at);
  benchmark::DoNotOptimize(out.data());
  t.plain_redraw = bench::seconds_since(start);

  start = std::chrono::steady_clock::now();
  for (long p = 0; p < n; ++p)
    plain_replay<true>(pack.words, static_cast<std::size_t>(p) * per_picture + 6, out, at);
  benchmark::DoNotOptimize(out.data());
  t.called_redraw = bench::seconds_since(start);

  start = std::chrono::steady_clock::now();
  for (int p : doomed)
    plain_replay<false>(pack.words, static_cast<std::size_t>(p - 1) * per_picture + 6, out, at);
  benchmark::DoNotOptimize(out.data());
  t.plain_remove = bench::seconds_since(start);
  reset_kolp();
  return t;
}

void counters(benchmark::State& state, const char* name, double core, double plain, double items) {
  state.counters[std::string(name) + "_ns"] = core * 1e9 / items;
  state.counters[std::string("plain_") + name + "_ns"] = plain * 1e9 / items;
  state.counters[std::string(name) + "_ratio"] = plain > 0 ? core / plain : 0.0;
}

void BM_Pictures(benchmark::State& state) {
  const long n = state.range(0);
  Times all;
  for (auto _ : state) {
    const Times t = run_pictures(n);
    all.store += t.store;
    all.redraw += t.redraw;
    all.remove += t.remove;
    all.plain_store += t.plain_store;
    all.plain_redraw += t.plain_redraw;
    all.plain_remove += t.plain_remove;
    all.called_redraw += t.called_redraw;
  }
  const double points = static_cast<double>(n) * kPoints * static_cast<double>(state.iterations());
  counters(state, "store", all.store, all.plain_store, points);
  counters(state, "redraw", all.redraw, all.plain_redraw, points);
  counters(state, "redraw_call", all.redraw, all.called_redraw, points);
  counters(state, "delete", all.remove, all.plain_remove, points / 2);
}

void BM_Scale(benchmark::State& state) {
  const long n = state.range(0);
  double small = 0, large = 0, plain_small = 0, plain_large = 0;
  for (auto _ : state) {
    const Times a = run_pictures(n);
    const Times b = run_pictures(10 * n);
    small += a.store + a.redraw + a.remove;
    large += b.store + b.redraw + b.remove;
    plain_small += a.plain_store + a.plain_redraw + a.plain_remove;
    plain_large += b.plain_store + b.plain_redraw + b.plain_remove;
  }
  state.counters["small_s"] = small / static_cast<double>(state.iterations());
  state.counters["large_s"] = large / static_cast<double>(state.iterations());
  state.counters["scale"] = small > 0 ? large / small : 0.0;
  state.counters["plain_scale"] = plain_small > 0 ? plain_large / plain_small : 0.0;
}

// ---- Hit searches ----

// The region code of a point against the rectangle around (x, y).
inline int plain_code(int x, int y, int ax, int ay, int px, int py) {
  return (px < x - ax ? 1 : 0) | (px > x + ax ? 8 : 0) | (py < y - ay ? 2 : 0) | (py > y + ay ? 4 : 0);
}

// The plain test of a segment whose ends have region codes c1 and c2.
inline bool plain_hit(int x, int y, int ax, int ay, int c1, int c2, int x1, int y1, int x2, int y2) {
  if ((c1 & c2) != 0) return false;
  if (c1 == 0 || c2 == 0 || c1 * c2 == 8) return true;
  if (y1 == y2) return false;
  const double k = static_cast<double>(x2 - x1) / (y2 - y1);
  const double u = x1 - x + static_cast<double>(y - y1) * k;
  return std::abs(u) <= ax + std::abs(ay * k);
}

void BM_Hits(benchmark::State& state) {
  const long n = state.range(0);
  double core = 0, bare = 0;
  long found = 0;
  for (auto _ : state) {
    start_library();
    DriverBlock& b = driver_block();
    bench::draw_pickable(n, kSegments);
    // The searches: positions on a grid over the surface.
    constexpr float kAperture = 0.002F;
    std::vector<int> core_hits(static_cast<std::size_t>(n)), bare_hits(static_cast<std::size_t>(n));
    auto start = std::chrono::steady_clock::now();
    for (long s = 0; s < n; ++s) {
      b.set_cap(1, static_cast<float>((s * 7919) % 10000) * 1.0e-4F);
      b.set_cap(2, static_cast<float>((s * 104729) % 10000) * 1.0e-4F);
      b.set_cap(3, kAperture);
      b.set_cap(4, kAperture);
      b.order_word() = 1;
      display_file_request(5);
      core_hits[static_cast<std::size_t>(s)] = b.item(1);
    }
    core += bench::seconds_since(start);

    const std::vector<std::int32_t> segments = bench::pickable_points(n, kSegments);
    start = std::chrono::steady_clock::now();
    for (long s = 0; s < n; ++s) {
      const int x = static_cast<int>(static_cast<float>((s * 7919) % 10000) * 1.0e-4F * 8192.0F);
      const int y = static_cast<int>(static_cast<float>((s * 104729) % 10000) * 1.0e-4F * 8192.0F);
      const int a = static_cast<int>(kAperture * 4096.0F);
      int hit = 0;
      for (long p = 0; p < n && hit == 0; ++p) {
        const std::int32_t* q = &segments[static_cast<std::size_t>(p) * 2 * (kSegments + 1)];
        int c1 = plain_code(x, y, a, a, q[0], q[1]);
        for (int k = 0; k < kSegments; ++k, q += 2) {
          const int c2 = plain_code(x, y, a, a, q[2], q[3]);
          if (plain_hit(x, y, a, a, c1, c2, q[0], q[1], q[2], q[3])) {
            hit = static_cast<int>(p + 1);
            break;
          }
          c1 = c2;
        }
      }
      bare_hits[static_cast<std::size_t>(s)] = hit;
    }
    bare += bench::seconds_since(start);
    if (core_hits != bare_hits) std::abort();
    found = std::count_if(core_hits.begin(), core_hits.end(), [](int h) { return h != 0; });
    reset_kolp();
  }
  const double searches = static_cast<double>(n) * static_cast<double>(state.iterations());
  state.counters["search_ns"] = core * 1e9 / searches;
  state.counters["plain_search_ns"] = bare * 1e9 / searches;
  state.counters["search_ratio"] = bare > 0 ? core / bare : 0.0;
  state.counters["hits"] = static_cast<double>(found);
}

}  // namespace

BENCHMARK(BM_Pictures)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {1000, 10000, 100000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
BENCHMARK(BM_Scale)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {1000, 10000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
BENCHMARK(BM_Hits)->Apply([](benchmark::internal::Benchmark* b) {
  bench::sizes(b, {1000, 10000});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
});
