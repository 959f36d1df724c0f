// Nodes at scale, in one superelement of a model file: creation with
// sequential and with random external numbers, each with the coordinate index
// maintained and without it; random lookups by node-number triplet (GIPNOD);
// 1,000 coordinate searches (GIPNXZ, then SRCNXZ to the end) on a random
// cloud, on a cubic grid and on a ring about the origin; deletion of 1% and
// 10% of the nodes, chosen at random, with the index maintained.
//
// Sizes: 2,000 nodes (the only size of the smoke run, KORVAL_BENCH_SMOKE),
// 100,000 and 1,000,000. The pool holds 4,000 buffers (256 MB), enough for a
// model of 10^6 nodes with its index, so the figures measure the data
// structures and not the disk. The geometry keeps the neighbourhood of a node
// the same at every size (tolerance 0.1: about 5 nodes within it in the
// cloud, 7 on the grid, 5 on the ring), so a search finds as many nodes at
// 10^6 as at 10^5.
//
// What the figures mean: items are nodes created, lookups, searches or
// nodes deleted; us_per_item is the time of one. The time per item must not
// grow with the model: the 10^6 total over the 10^5 total stays near 10 for
// creation and deletion, and near 1 for the fixed 10^5 lookups and 1,000
// searches. The searches and deletions run on the in-memory companion of the
// index; the first search of a model builds it from the index in the file,
// which is measured apart (companion_build_ms, companion_us_per_node) and left
// out of the search and deletion times. found_per_search is the mean number of
// nodes a search returned.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/files.h"

using namespace korval;

namespace {

constexpr int kBuffers = 4000;
constexpr float kTolerance = 0.1f;
constexpr int kSearches = 1000;
constexpr long kLookups = 100000;

using bench::close_model;
using bench::file_of;
using bench::open_model;
using bench::report;
using bench::seconds_since;
using Point = std::array<float, 3>;

enum class Shape { Cloud, Grid, Ring };

const char* name_of(Shape shape) {
  switch (shape) {
    case Shape::Cloud:
      return "cloud";
    case Shape::Grid:
      return "grid";
    case Shape::Ring:
      return "ring";
  }
  return "";
}

float tolerance() {
  return kTolerance;
}

// The superelement directory's types: the node records and their companions.
void declare_node_types(int& status) {
  NTPNOD("KORVAL", status);
}

// A fresh program with the put/get library started as the assembly program starts it, with the
// benchmark's coordinate tolerance.
void start() {
  bench::start_putget(kBuffers, declare_node_types);
  set_tolerance_source(tolerance);
}

// The n points of a shape: a random cloud of about 1,000 nodes per unit volume, a cubic grid of
// spacing 0.08, a ring about the origin in the xy plane with 0.04 between neighbours.
std::vector<Point> points_of(Shape shape, long n) {
  std::vector<Point> points;
  points.reserve(static_cast<std::size_t>(n));
  if (shape == Shape::Cloud) {
    std::mt19937 rng(8);
    float side = static_cast<float>(std::cbrt(static_cast<double>(n) / 1000.0));
    std::uniform_real_distribution<float> box(0.0f, side);
    for (long i = 0; i < n; ++i) points.push_back({box(rng), box(rng), box(rng)});
  } else if (shape == Shape::Grid) {
    long m = static_cast<long>(std::ceil(std::cbrt(static_cast<double>(n))));
    for (long i = 0; i < n; ++i)
      points.push_back({0.08f * static_cast<float>(i % m), 0.08f * static_cast<float>(i / m % m),
                        0.08f * static_cast<float>(i / (m * m))});
  } else {
    double radius = 0.04 * static_cast<double>(n) / (2 * std::numbers::pi);
    for (long i = 0; i < n; ++i) {
      double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
      points.push_back(
          {static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)), 0});
    }
  }
  return points;
}

// External numbers 1 ... n in order or shuffled.
std::vector<std::int32_t> numbers_of(long n, bool random) {
  std::vector<std::int32_t> numbers(static_cast<std::size_t>(n));
  std::iota(numbers.begin(), numbers.end(), 1);
  if (random) std::shuffle(numbers.begin(), numbers.end(), std::mt19937(3));
  return numbers;
}

// Creates the nodes; false when one fails.
bool create(const std::vector<Point>& points, const std::vector<std::int32_t>& numbers) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    int node = IPNONE, status = 0;
    NEWNOD({1, 0, numbers[i]}, points[i], node, status);
    if (status != 0 || node == IPNONE) return false;
  }
  return true;
}

// A saved model of n nodes of shape with the index, made once per shape and size.
std::string template_of(Shape shape, long n) {
  std::string name = std::string("template-") + name_of(shape) + "-" + std::to_string(n) + ".mod";
  if (!std::filesystem::exists(file_of(name))) {
    start();
    if (!open_model(name, true)) std::abort();
    NODDST(true);
    if (!create(points_of(shape, n), numbers_of(n, true))) std::abort();
    close_model();
  }
  return name;
}

// A copy of the template opened in a fresh program.
bool open_copy(Shape shape, long n, const std::string& name) {
  return bench::open_copy(template_of(shape, n), name, start);
}

// The nodes that one search for point returns.
long search(const Point& point) {
  long found = 0;
  CoordinateScan scan;
  int node = IPNONE;
  float distance = 0;
  for (GIPNXZ(point, node, distance, scan); node != IPNONE; SRCNXZ(point, scan, distance, node)) ++found;
  return found;
}

// n nodes created in a new model, with the index maintained or not.
void BM_Create(benchmark::State& state, bool random_numbers, bool indexed) {
  long n = state.range(0);
  std::vector<Point> points = points_of(Shape::Cloud, n);
  std::vector<std::int32_t> numbers = numbers_of(n, random_numbers);
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench::remove_model("create.mod");
    start();
    if (!open_model("create.mod", true)) return state.SkipWithError("open failed");
    NODDST(indexed);
    state.ResumeTiming();
    auto begun = std::chrono::steady_clock::now();
    if (!create(points, numbers)) return state.SkipWithError("NEWNOD failed");
    seconds += seconds_since(begun);
    state.PauseTiming();
    int nodes = 0, keys = 0;
    CNTNOD(nodes, keys);
    if (nodes != n || (search(points[0]) > 0) != indexed) return state.SkipWithError("wrong model");
    close_model();
    state.ResumeTiming();
  }
  report(state, n, seconds);
}

// 10^5 lookups of random triplets.
void BM_Lookup(benchmark::State& state) {
  long n = state.range(0);
  std::mt19937 rng(13);
  std::vector<std::int32_t> wanted(static_cast<std::size_t>(kLookups));
  for (std::int32_t& w : wanted) w = static_cast<std::int32_t>(1 + rng() % static_cast<std::uint32_t>(n));
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!open_copy(Shape::Cloud, n, "lookup.mod")) return state.SkipWithError("open failed");
    state.ResumeTiming();
    auto begun = std::chrono::steady_clock::now();
    long missed = 0;
    for (std::int32_t number : wanted) {
      int node = IPNONE;
      GIPNOD({1, 0, number}, node);
      missed += node == IPNONE ? 1 : 0;
    }
    seconds += seconds_since(begun);
    state.PauseTiming();
    if (missed != 0) return state.SkipWithError("a node was not found");
    close_model();
    state.ResumeTiming();
  }
  report(state, kLookups, seconds);
}

// 1,000 searches at random nodes of a shape; the first search, which builds the companion, apart.
void BM_Search(benchmark::State& state, Shape shape) {
  long n = state.range(0);
  std::vector<Point> points = points_of(shape, n);
  std::mt19937 rng(17);
  std::vector<Point> wanted;
  for (int k = 0; k < kSearches; ++k) wanted.push_back(points[rng() % points.size()]);
  double seconds = 0, build = 0;
  long found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!open_copy(shape, n, "search.mod")) return state.SkipWithError("open failed");
    auto begun = std::chrono::steady_clock::now();
    search(points[0]);
    build += seconds_since(begun);
    state.ResumeTiming();
    begun = std::chrono::steady_clock::now();
    for (const Point& p : wanted) found += search(p);
    seconds += seconds_since(begun);
    state.PauseTiming();
    close_model();
    state.ResumeTiming();
  }
  report(state, kSearches, seconds);
  double runs = static_cast<double>(state.iterations());
  state.counters["found_per_search"] = static_cast<double>(found) / (runs * kSearches);
  state.counters["companion_build_ms"] = build * 1e3 / runs;
  state.counters["companion_us_per_node"] = build * 1e6 / (runs * static_cast<double>(n));
}

// Deletes percent of the nodes, chosen at random, with the index maintained.
void BM_Delete(benchmark::State& state, int percent) {
  long n = state.range(0);
  long victims = n * percent / 100;
  std::vector<Point> points = points_of(Shape::Cloud, n);
  std::vector<std::int32_t> numbers = numbers_of(n, false);
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(19));
  numbers.resize(static_cast<std::size_t>(victims));
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!open_copy(Shape::Cloud, n, "delete.mod")) return state.SkipWithError("open failed");
    NODDST(true);
    std::vector<int> nodes;
    for (std::int32_t number : numbers) {
      int node = IPNONE;
      GIPNOD({1, 0, number}, node);
      nodes.push_back(node);
    }
    search(points[0]);  // builds the companion
    state.ResumeTiming();
    auto begun = std::chrono::steady_clock::now();
    for (int node : nodes) {
      int status = 0;
      DELNOD(node, status);
      if (status != 0) return state.SkipWithError("DELNOD failed");
    }
    seconds += seconds_since(begun);
    state.PauseTiming();
    int count = 0, keys = 0;
    CNTNOD(count, keys);
    if (count != n - victims) return state.SkipWithError("wrong node count");
    close_model();
    state.ResumeTiming();
  }
  report(state, victims, seconds);
}

int register_all() {
  auto each = [](benchmark::internal::Benchmark* b) {
    bench::sizes(b, {2000, 100000, 1000000});
    b->Iterations(1)->Unit(benchmark::kMillisecond);
  };
  for (bool random_numbers : {false, true})
    for (bool indexed : {true, false}) {
      std::string name = std::string("Create/") + (random_numbers ? "random" : "sequential") +
                         "/index:" + (indexed ? "on" : "off");
      each(benchmark::RegisterBenchmark(name.c_str(), BM_Create, random_numbers, indexed));
    }
  each(benchmark::RegisterBenchmark("Lookup", BM_Lookup));
  for (Shape shape : {Shape::Cloud, Shape::Grid, Shape::Ring})
    each(benchmark::RegisterBenchmark((std::string("Search/") + name_of(shape)).c_str(), BM_Search, shape));
  for (int percent : {1, 10})
    each(benchmark::RegisterBenchmark(("Delete/percent:" + std::to_string(percent)).c_str(), BM_Delete,
                                      percent));
  return 0;
}

const int registered = register_all();

}  // namespace
