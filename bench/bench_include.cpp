// INCLUDE at scale: a superelement of n super nodes checked against an assembly of n nodes and
// included into it, with all, half or none of the super nodes on an assembly node.
//
// The nodes lie on a sphere around the reference point of the coordinate index, so that every node
// falls into a handful of distance buckets: the index's worst case. Both superelements are built
// through the put/get library in a fresh model file before the timing; the benchmark time
// (project_s) is the check's (include_check, no listing: check_s) and the include's
// (include_perform: perform_s) together, as INCLUDE runs them with the default work grant.
// baseline_s is the fastest plain way of the matching, in the same run: a hash grid of the
// assembly points with cells the size of the tolerance (each cell's points stored together),
// built and asked for the nearest point within the tolerance of each moved super node among the 27
// cells around its cell. over_baseline is the INCLUDE time over it (target: at most 5 at 10^6);
// over_tenth the INCLUDE time over that of the size ten times smaller of the same case (target:
// at most 12); peak_rss_MB the most memory the process held during check and include (the
// benchmark's own point arrays are not held then); grown_B_per_item how many bytes more it held
// per node than at the size ten times smaller.
//
// Sizes: 10,000 (the only size of the smoke run, KORVAL_BENCH_SMOKE), 100,000 and 1,000,000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembly/incchk.h"
#include "assembly/mainprog.h"
#include "assembly/params.h"
#include "bench/bench_util.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/numbra.h"
#include "support/stops.h"
#include "support/units.h"

using namespace korval;

namespace {

using Clock = std::chrono::steady_clock;
using Point = std::array<float, 3>;

constexpr int kIncluded = 2;
constexpr int kAssembly = 3;
constexpr int kBuffers = 150;      // the program's default pool
constexpr float kTolerance = 0.1F;  // the default coordinate tolerance
constexpr float kSpacing = 1.0F;    // about the distance between neighbouring points

// A fresh program: messages to the log hook only, program parameters at their defaults, the file
// system with the default pool and the put/get library with the program's types and tolerance.
void start_program() {
  reset_params();
  reset_incchk();
  bench::start_quiet_program(kBuffers, NTPALL);
  set_tolerance_source(GETTOL);
}

// n points about kSpacing apart on a sphere around the index's reference point (31.4 t, 0, 0).
std::vector<Point> sphere(long n) {
  std::vector<Point> points(static_cast<std::size_t>(n));
  const double radius = std::sqrt(static_cast<double>(n) / (4.0 * 3.14159265358979323846)) * kSpacing;
  const double golden = 3.14159265358979323846 * (3.0 - std::sqrt(5.0));
  for (long i = 0; i < n; ++i) {
    double z = 1.0 - 2.0 * (static_cast<double>(i) + 0.5) / static_cast<double>(n);
    double r = std::sqrt(1.0 - z * z);
    double phi = golden * static_cast<double>(i);
    points[static_cast<std::size_t>(i)] = {static_cast<float>(31.4 * kTolerance + radius * r * std::cos(phi)),
                                           static_cast<float>(radius * r * std::sin(phi)),
                                           static_cast<float>(radius * z)};
  }
  return points;
}

// The assembly's points: the super points, the ones from matched on moved out by 3 tolerances.
std::vector<Point> assembly_points(const std::vector<Point>& super, long matched) {
  std::vector<Point> points = super;
  for (std::size_t i = static_cast<std::size_t>(matched); i < points.size(); ++i) points[i][2] += 3 * kTolerance;
  return points;
}

// Makes superelement type with a node per point, all super when super is set.
bool make_superelement(int type, const std::vector<Point>& points, bool super) {
  int status = 0, instance = 0;
  NEWSEL(type, 0, status);
  if (status == 0) NEWASU(0, type, instance, status);
  if (status == 0) CURSEL(type, 0, status);
  if (status != 0) return false;
  NODDST(true);
  const DofCodes codes = {4, 4, 4, 4, 4, 4};
  for (std::size_t i = 0; i < points.size(); ++i) {
    int node = IPNONE;
    NEWNOD({type, 1, static_cast<int>(i + 1)}, points[i], node, status);
    if (status != 0) return false;
    if (!super) continue;
    int record = IPNONE;
    NEWBND(0, codes, node, IPNONE, record, status);
    if (status != 0) return false;
    PNODIP(node, 0, 2, record);
  }
  return true;
}

// The bare query: a hash grid of the assembly points with cells the size of the tolerance (the
// points sorted by cell, so that each cell's points lie together, and an open-addressing table
// from cell to its run), then for every super point the nearest assembly point within the
// tolerance among the 27 cells around the point's cell. Returns the number found.
long bare_query(const std::vector<Point>& assembly, const std::vector<Point>& super) {
  using Cell = std::array<std::int32_t, 3>;
  const double size = kTolerance;
  auto index = [size](double x) { return static_cast<std::int32_t>(std::floor(x / size)); };
  auto cell = [&](const Point& p) { return Cell{index(p[0]), index(p[1]), index(p[2])}; };
  auto hash = [](const Cell& c) {
    std::uint64_t h = static_cast<std::uint32_t>(c[0]) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint32_t>(c[1]) * 0xC2B2AE3D27D4EB4FULL;
    h ^= static_cast<std::uint32_t>(c[2]) * 0x165667B19E3779F9ULL;
    return h ^ (h >> 29);
  };
  struct Slot {
    Cell cell;
    int first = -1, end = -1;  // the cell's run of sorted points; first -1 for an empty slot
  };
  std::vector<std::pair<Cell, Point>> sorted(assembly.size());
  for (std::size_t i = 0; i < assembly.size(); ++i) sorted[i] = {cell(assembly[i]), assembly[i]};
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t slots = 16;
  while (slots < 2 * sorted.size()) slots *= 2;
  const std::size_t mask = slots - 1;
  std::vector<Slot> table(slots);
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j].first == sorted[i].first) ++j;
    std::size_t at = hash(sorted[i].first) & mask;
    while (table[at].first >= 0) at = (at + 1) & mask;
    table[at] = {sorted[i].first, static_cast<int>(i), static_cast<int>(j)};
    i = j;
  }
  long found = 0;
  for (const Point& p : super) {
    const Cell home = cell(p);
    double best = kTolerance;
    bool hit = false;
    for (std::int32_t x = home[0] - 1; x <= home[0] + 1; ++x)
      for (std::int32_t y = home[1] - 1; y <= home[1] + 1; ++y)
        for (std::int32_t z = home[2] - 1; z <= home[2] + 1; ++z) {
          const Cell c{x, y, z};
          std::size_t at = hash(c) & mask;
          while (table[at].first >= 0 && table[at].cell != c) at = (at + 1) & mask;
          for (int k = table[at].first; k >= 0 && k < table[at].end; ++k) {
            const Point& q = sorted[static_cast<std::size_t>(k)].second;
            double dx = static_cast<double>(p[0]) - q[0], dy = static_cast<double>(p[1]) - q[1],
                   dz = static_cast<double>(p[2]) - q[2];
            double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (d <= best && (!hit || d < best)) {
              best = d;
              hit = true;
            }
          }
        }
    if (hit) ++found;
  }
  return found;
}

// range(0): n; range(1): percent of super nodes on an assembly node.
void BM_Include(benchmark::State& state) {
  const long n = state.range(0);
  const long percent = state.range(1);
  const long matched = n * percent / 100;
  // The points are made again for each use, so that they are not held while INCLUDE runs.
  std::vector<Point> super, assembly;
  const std::string model = "INCLUDE.MOD";
  const TransformationMatrix t = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  double check = 0, perform = 0, bare = 0, rss = 0;
  int matching = 0;
  for (auto _ : state) {
    bench::remove_model(model);
    start_program();
    super = sphere(n);
    assembly = assembly_points(super, matched);
    if (!bench::open_model(model, true) || !make_superelement(kIncluded, super, true) ||
        !make_superelement(kAssembly, assembly, false)) {
      state.SkipWithError("cannot build the model");
      return;
    }
    std::vector<Point>().swap(super);
    std::vector<Point>().swap(assembly);
    IncludeLists lists;
    int status = 0;
    bench::reset_peak_rss();
    Clock::time_point start = Clock::now();
    bool passed = include_check(kAssembly, kIncluded, t, false, lists, status);
    check += bench::seconds_since(start);
    matching = lists.matching;
    if (status != 0 || !passed) {
      state.SkipWithError("the check failed");
      return;
    }
    BTreeHandle map = 0;
    BTRNEW(map, 2, 2, true);
    std::vector<int> locations;
    IncludeResult result;
    start = Clock::now();
    include_perform(kAssembly, kIncluded, t, lists, map, locations, result, status);
    perform += bench::seconds_since(start);
    rss = std::max(rss, bench::peak_rss_mb());
    BTRFRE(map);
    int nodes = 0, keys = 0;
    CNTNOD(nodes, keys);
    if (status != 0 || result.coupled != matching || nodes != 2 * n - matching) {
      state.SkipWithError("the include failed");
      return;
    }
    super = sphere(n);
    assembly = assembly_points(super, matched);
    start = Clock::now();
    long found = bare_query(assembly, super);
    bare += bench::seconds_since(start);
    benchmark::DoNotOptimize(found);
    if (found != matching) {
      state.SkipWithError("the bare query and the check disagree");
      return;
    }
    bench::close_model();
    bench::remove_model(model);
  }
  const double runs = static_cast<double>(state.iterations());
  const double both = (check + perform) / runs;
  state.SetIterationTime(both);
  state.counters["matching"] = matching;
  state.counters["check_s"] = check / runs;
  state.counters["perform_s"] = perform / runs;
  state.counters["peak_rss_MB"] = rss;
  bench::report_memory_growth(state, "include-" + std::to_string(percent), n, rss);
  bench::report_baseline(state, both, bare / runs);
  bench::report_scaling(state, "include-" + std::to_string(percent), n, both);
  bench::report(state, n, check + perform);
}

void sizes_and_cases(benchmark::internal::Benchmark* b) {
  bool smoke = bench::env_set("KORVAL_BENCH_SMOKE");
  for (long n : {10000L, 100000L, 1000000L}) {
    for (long percent : {100L, 50L, 0L}) b->Args({n, percent});
    if (smoke) break;
  }
}

BENCHMARK(BM_Include)->Apply(sizes_and_cases)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
