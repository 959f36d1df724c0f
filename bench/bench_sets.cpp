// The set operations at scale, in one superelement of a model file: UNISET
// ("UNION-WITH"), DIFSET ("SUBTRACT-BY") and ISCSET ("INTERSECTION-WITH") of a
// set of n node members with a second set of n node members, half of which the
// first set holds (members 1 .. n against n / 2 + 1 .. 3 n / 2), as DEFINE SET
// and CHANGE SET run them on a selection; and DELMBR of the first set's upper
// half one member at a time, as the deletion of included nodes runs it.
//
// Each run starts from a fresh model file in the scratch folder, fills both
// sets through NEWMBR before the timing and checks the first set's member count
// after it (3 n / 2 after the union, n / 2 after the others).
//
// What the figures mean: the time is the one operation; us_per_member is it per
// member of the first set; over_tenth is the time over that of the size ten
// times smaller of the same operation: about 10 (a little more for the trees'
// depth) when the operation grows as n log n, about 100 when it is quadratic.
//
// DefineSet runs the whole command through the command loop on an assembly of n
// nodes (built through the put/get library before the timing):
//   DEFINE SET S<k> UNION-WITH NODE ALL INTERSECTION-WITH NODE ALL END
// two selections of every node, each put into a temporary set and operated
// with, and the set checked to hold the n nodes afterwards. It starts the
// program as far as the command loop, once per run, so it comes after the
// put/get benchmarks, which start a program of their own for every run.
//
// Sizes: 10,000 members (the only size of the smoke run, KORVAL_BENCH_SMOKE),
// 100,000 and 1,000,000.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "assembly/current.h"
#include "bench/bench_loop.h"
#include "bench/bench_util.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"

using namespace korval;

namespace {

constexpr int kBuffers = 4000;
constexpr int kHere = 1;       // the superelement of the sets (index 0)
constexpr int kNodeType = 10;  // the members' data type

enum class Operation { kUnion = 0, kSubtract = 1, kIntersect = 2, kDeleteMembers = 3 };

// The superelement directory's types: virtual arrays, names and sets.
void declare_set_types(int& status) {
  NTPARR("KORVAL", 230, status);
  if (status == 0) NTPNAM("KORVAL", status);
  if (status == 0) NTPSET("KORVAL", status);
}

// A set holding the node members first .. last (pointers stand in for the nodes).
int make_set(int first, int last) {
  int set = IPNONE;
  NEWSET(set);
  OPNSET(set);
  for (int p = first; p <= last; ++p) NEWMBR(set, kHere, 0, kNodeType, p);
  CLSSET(set);
  return set;
}

// The number of node members of a set.
long members_of(int set) {
  long count = 0;
  OPNSET(set);
  POSSET(set, kNodeType);
  for (;;) {
    int type = 0, index = 0, data_type = 0, member = IPNONE;
    NXMSET(set, type, index, data_type, member);
    if (member == IPNONE) break;
    ++count;
  }
  CLSSET(set);
  return count;
}

std::map<std::pair<int, long>, double>& operation_times() {
  static std::map<std::pair<int, long>, double> times;
  return times;
}

// range(0): n.
void BM_SetOperation(benchmark::State& state, Operation operation) {
  const long n = state.range(0);
  const int half = static_cast<int>(n / 2);
  double seconds = 0;
  int run = 0;
  for (auto _ : state) {
    const std::string name = "sets-" + std::to_string(n) + "-" + std::to_string(run++) + ".mod";
    bench::remove_model(name);
    bench::start_quiet_program(kBuffers, declare_set_types);
    if (!bench::open_model(name, true)) {
      state.SkipWithError("cannot open the model");
      return;
    }
    const int first = make_set(1, static_cast<int>(n));
    const int second = make_set(half + 1, half + static_cast<int>(n));
    const auto begin = std::chrono::steady_clock::now();
    long expected = 0;
    switch (operation) {
      case Operation::kUnion:
        UNISET(first, second);
        expected = n + half;
        break;
      case Operation::kSubtract:
        DIFSET(first, second);
        expected = half;
        break;
      case Operation::kIntersect:
        ISCSET(first, second, 0);
        expected = n - half;
        break;
      case Operation::kDeleteMembers:
        OPNSET(first);
        for (int p = half + 1; p <= static_cast<int>(n); ++p) DELMBR(first, kHere, 0, kNodeType, p);
        CLSSET(first);
        expected = half;
        break;
    }
    const double time = bench::seconds_since(begin);
    seconds += time;
    state.SetIterationTime(time);
    const long held = members_of(first);
    bench::close_model();
    bench::remove_model(name);
    if (held != expected) {
      state.SkipWithError("the operation left the wrong members");
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["us_per_member"] = seconds * 1e6 / (runs * static_cast<double>(n));
  auto& times = operation_times();
  const int which = static_cast<int>(operation);
  times[{which, n}] = seconds / runs;
  if (auto tenth = times.find({which, n / 10}); tenth != times.end() && tenth->second > 0)
    state.counters["over_tenth"] = seconds / runs / tenth->second;
}

// A fresh assembly superelement of n nodes (numbered 1 .. n of its own instance, on a line),
// made current and stored as the one the command loop makes current again.
bool build_assembly(int type, long n) {
  if (create_superelement(type, kOriginAssembly) != 0) return false;
  int status = 0;
  CURSEL(type, 0, status);
  if (status != 0) return false;
  for (long i = 0; i < n; ++i) {
    int node = IPNONE;
    const std::array<float, 3> xyz = {static_cast<float>(i), 0.0F, 0.0F};
    NEWNOD({type, 1, static_cast<int>(i + 1)}, xyz, node, status);
    if (status != 0) return false;
  }
  store_current(type);
  return true;
}

// range(0): n.
void BM_DefineSet(benchmark::State& state) {
  static int next_type = 10;
  const long n = state.range(0);
  bench::start_command_program("SETS");
  double seconds = 0;
  for (auto _ : state) {
    const int type = next_type++;
    if (!build_assembly(type, n)) {
      state.SkipWithError("cannot build the model");
      return;
    }
    const std::string name = "S" + std::to_string(type);
    const std::string path = bench::file_of("commands.JNL");
    {
      std::ofstream file(path, std::ios::trunc);
      file << " DEFINE SET " << name << " UNION-WITH NODE ALL INTERSECTION-WITH NODE ALL END\n";
    }
    const double time = bench::run_command_file(path);
    seconds += time;
    state.SetIterationTime(time);
    int record = IPNONE, owner_type = 0, set = IPNONE, status = 0;
    bool found = false;
    CURSEL(type, 0, status);
    GPENAM(name, static_cast<int>(name.size()), record, found);
    if (found) GNAMP(record, owner_type, set);
    if (owner_type != TYPSET || members_of(set) != n) {
      state.SkipWithError("the set does not hold every node");
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["us_per_member"] = seconds * 1e6 / (runs * static_cast<double>(n));
  auto& times = operation_times();
  constexpr int kDefineSet = 4;
  times[{kDefineSet, n}] = seconds / runs;
  if (auto tenth = times.find({kDefineSet, n / 10}); tenth != times.end() && tenth->second > 0)
    state.counters["over_tenth"] = seconds / runs / tenth->second;
}

void set_sizes(benchmark::internal::Benchmark* b) {
  bench::sizes(b, {10000, 100000, 1000000});
}

}  // namespace

BENCHMARK_CAPTURE(BM_SetOperation, Union, Operation::kUnion)
    ->Apply(set_sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_SetOperation, Subtract, Operation::kSubtract)
    ->Apply(set_sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_SetOperation, Intersect, Operation::kIntersect)
    ->Apply(set_sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_SetOperation, DeleteMembers, Operation::kDeleteMembers)
    ->Apply(set_sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_DefineSet)->Apply(set_sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
