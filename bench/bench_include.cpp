// The include check at scale: a superelement of n super nodes checked against an assembly of n
// nodes, with all, half or none of the super nodes on an assembly node.
//
// The nodes lie on a sphere around the reference point of the coordinate index, so that every node
// falls into a handful of distance buckets: the index's worst case. Both superelements are built
// through the put/get library in a fresh model file before the timing; the benchmark time is the
// check's (include_check, no listing). bare_s is a bare grid query of the same points in the same
// run: a hash grid of the assembly points, built and asked for the nearest point within the
// tolerance of each moved super node. over_bare is the check's time over
// it (target: at most 3); over_tenth the check's time over that of the size ten times smaller of
// the same case, when the run measured it (target: at most 15 from 10^5 to 10^6).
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
#include <unordered_map>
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

// The bare query: a hash grid of the assembly points with cells of twice the tolerance (each cell's
// points stored together), then for every super point the nearest assembly point within the
// tolerance among the cells that the tolerance reaches. Returns the number found.
long bare_query(const std::vector<Point>& assembly, const std::vector<Point>& super) {
  using Cell = std::array<std::int64_t, 3>;
  struct CellHash {
    std::size_t operator()(const Cell& c) const noexcept {
      std::uint64_t h = static_cast<std::uint64_t>(c[0]) * 0x9E3779B97F4A7C15ULL;
      h ^= static_cast<std::uint64_t>(c[1]) * 0xC2B2AE3D27D4EB4FULL;
      h ^= static_cast<std::uint64_t>(c[2]) * 0x165667B19E3779F9ULL;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  const double size = 2.0 * kTolerance;
  auto index = [size](double x) { return static_cast<std::int64_t>(std::floor(x / size)); };
  auto cell = [&](const Point& p) { return Cell{index(p[0]), index(p[1]), index(p[2])}; };
  // Points sorted by cell; each cell's range in the sorted order.
  std::vector<std::pair<Cell, int>> sorted(assembly.size());
  for (std::size_t i = 0; i < assembly.size(); ++i) sorted[i] = {cell(assembly[i]), static_cast<int>(i)};
  std::sort(sorted.begin(), sorted.end());
  std::unordered_map<Cell, std::pair<int, int>, CellHash> ranges;
  ranges.reserve(sorted.size());
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j].first == sorted[i].first) ++j;
    ranges.emplace(sorted[i].first, std::make_pair(static_cast<int>(i), static_cast<int>(j)));
    i = j;
  }
  long found = 0;
  for (const Point& p : super) {
    Cell low{}, high{};
    for (std::size_t a = 0; a < 3; ++a) {
      low[a] = index(static_cast<double>(p[a]) - kTolerance);
      high[a] = index(static_cast<double>(p[a]) + kTolerance);
    }
    double best = kTolerance;
    int hit = -1;
    for (std::int64_t x = low[0]; x <= high[0]; ++x)
      for (std::int64_t y = low[1]; y <= high[1]; ++y)
        for (std::int64_t z = low[2]; z <= high[2]; ++z) {
          auto slot = ranges.find({x, y, z});
          if (slot == ranges.end()) continue;
          for (int k = slot->second.first; k < slot->second.second; ++k) {
            const Point& q = assembly[static_cast<std::size_t>(sorted[static_cast<std::size_t>(k)].second)];
            double dx = static_cast<double>(p[0]) - q[0], dy = static_cast<double>(p[1]) - q[1],
                   dz = static_cast<double>(p[2]) - q[2];
            double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (d <= best && (hit < 0 || d < best)) {
              best = d;
              hit = k;
            }
          }
        }
    if (hit >= 0) ++found;
  }
  return found;
}

// The check's time per size and case measured so far.
std::map<std::pair<long, long>, double>& check_times() {
  static std::map<std::pair<long, long>, double> times;
  return times;
}

// range(0): n; range(1): percent of super nodes on an assembly node.
void BM_IncludeCheck(benchmark::State& state) {
  const long n = state.range(0);
  const long percent = state.range(1);
  const long matched = n * percent / 100;
  const std::vector<Point> super = sphere(n);
  const std::vector<Point> assembly = assembly_points(super, matched);
  const std::string model = "INCLUDE.MOD";
  const TransformationMatrix t = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  double check = 0, bare = 0;
  int matching = 0;
  for (auto _ : state) {
    bench::remove_model(model);
    start_program();
    if (!bench::open_model(model, true) || !make_superelement(kIncluded, super, true) ||
        !make_superelement(kAssembly, assembly, false)) {
      state.SkipWithError("cannot build the model");
      return;
    }
    IncludeLists lists;
    int status = 0;
    Clock::time_point start = Clock::now();
    bool passed = include_check(kAssembly, kIncluded, t, false, lists, status);
    check += bench::seconds_since(start);
    matching = lists.matching;
    free_include_lists(lists);
    if (status != 0 || !passed) {
      state.SkipWithError("the check failed");
      return;
    }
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
  state.SetIterationTime(check / runs);
  state.counters["matching"] = matching;
  state.counters["check_s"] = check / runs;
  state.counters["bare_s"] = bare / runs;
  state.counters["over_bare"] = bare > 0 ? check / bare : 0.0;
  auto tenth = check_times().find({n / 10, percent});
  if (tenth != check_times().end() && tenth->second > 0) state.counters["over_tenth"] = check / runs / tenth->second;
  check_times()[{n, percent}] = check / runs;
  bench::report(state, n, check);
}

void sizes_and_cases(benchmark::internal::Benchmark* b) {
  bool smoke = bench::env_set("KORVAL_BENCH_SMOKE");
  for (long n : {10000L, 100000L, 1000000L}) {
    for (long percent : {100L, 50L, 0L}) b->Args({n, percent});
    if (smoke) break;
  }
}

BENCHMARK(BM_IncludeCheck)->Apply(sizes_and_cases)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
