// DELETE INCLUDED at scale: an included superelement of n nodes whose nodes
// belong to 100 sets, deleted from its assembly by the command loop reading a
// command-input file.
//
// The program is started once, as far as the command loop, on a new model
// file. Each run builds, through the put/get library and before the timing,
// what INCLUDE leaves: a fresh first-level superelement included once in a
// fresh assembly superelement, whose element holds the n assembly nodes with
// the keys of that instance, each node with a boundary-condition record; the
// assembly has 100 named sets, set s holding the nodes i with i mod 100 = s.
// The assembly is stored as the one to make current, and the loop then runs
//   DELETE INCLUDED <type> 1 END
//   END
// After the timing the model is checked: no node, no element, no boundary
// condition and no set is left, and the instance has left the assembly.
//
// What the figures mean: the benchmark time is the command loop's run over the
// file; us_per_node is that time per node; over_tenth is the time over that of
// the size ten times smaller, when the run measured it: about 10 when the
// deletion grows linearly with the superelement (a visit of every set per node,
// or a walk of the instance tree per node key, would make it about 100).
//
// Sizes: 10,000 nodes (the only size of the smoke run, KORVAL_BENCH_SMOKE),
// 100,000 and 1,000,000.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "assembly/current.h"
#include "bench/bench_loop.h"
#include "bench/bench_util.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"

using namespace korval;

namespace {

constexpr int kFirstAssembly = 100;   // the assemblies of the runs are types 100, 101, ...
constexpr int kFirstIncluded = 1000;  // their included first-level superelements 1000, 1001, ...
constexpr int kSets = 100;
constexpr int kNodePositionCode = 5;

// The assembly with instance 1 of superelement included, n nodes on its element, a boundary
// condition on each and kSets sets over them; stored as the superelement to make current.
bool build_model(int assembly, int included, long n) {
  if (create_superelement(included, kOriginRead) != 0) return false;
  if (create_superelement(assembly, kOriginAssembly) != 0) return false;
  int instance = 0, status = 0;
  NEWASU(assembly, included, instance, status);
  if (status != 0 || instance != 1) return false;
  CURSEL(assembly, 0, status);
  if (status != 0) return false;
  int element = IPNONE;
  NEWELS(included, instance, 0, 0, static_cast<int>(n), element, status);
  if (status != 0) return false;
  const DofCodes super = {4, 4, 4, 4, 4, 4};
  std::vector<int> nodes(static_cast<std::size_t>(n), IPNONE);
  NODDST(false);
  for (long i = 0; i < n; ++i) {
    const std::array<float, 3> xyz = {static_cast<float>(i % 1000), static_cast<float>(i / 1000), 0.0F};
    int& node = nodes[static_cast<std::size_t>(i)];
    NEWNOD({included, instance, static_cast<int>(i + 1)}, xyz, node, status);
    if (status != 0) return false;
    int record = IPNONE;
    NEWBND(0, super, node, IPNONE, record, status);
    if (status != 0) return false;
    PNODIP(node, 0, 2, record);
    PELIP(element, static_cast<int>(i + 1), kNodePositionCode, node);
  }
  const int node_type = pg_layouts().node.type;
  for (int s = 0; s < kSets; ++s) {
    int set = IPNONE;
    NEWSET(set);
    char name[8];
    std::snprintf(name, sizeof name, "S%03d", s);
    DMPNAM(set, name, 4);
    OPNSET(set);
    PTYSET(set, assembly, 0, node_type);
    for (long i = s; i < n; i += kSets)
      NEWMBR(set, assembly, 0, node_type, nodes[static_cast<std::size_t>(i)]);
    CLSSET(set);
  }
  store_current(assembly);
  return true;
}

// True when the assembly holds nothing of the instance any more (the instance, the prototype of the
// included superelement, is back below the root of the instance tree).
bool all_deleted(int assembly) {
  int nodes = 0, keys = 0, elements = 0, boundaries = 0, set = IPNONE, record = IPNONE, child = 0, status = 0;
  CNTNOD(nodes, keys);
  CNTEL(elements);
  ANTDAT(pg_layouts().boundary.type, boundaries);
  GNXSET(IPNONE, set);
  GIPASU(assembly, 1, record, status);
  if (status == 0 && record != IPNONE) GASUIP(record, 302, child, status);
  return nodes == 0 && keys == 0 && elements == 0 && boundaries == 0 && set == IPNONE && status == 0 &&
         child == IPNONE;
}

// range(0): n.
void BM_DeleteIncluded(benchmark::State& state) {
  static int next = 0;
  static std::map<long, double> times;
  const long n = state.range(0);
  bench::start_command_program("DELETE");
  double seconds = 0;
  for (auto _ : state) {
    const int assembly = kFirstAssembly + next, included = kFirstIncluded + next;
    ++next;
    if (!build_model(assembly, included, n)) {
      state.SkipWithError("cannot build the model");
      return;
    }
    const double time =
        bench::run_command_lines({"DELETE INCLUDED " + std::to_string(included) + " 1 END", "END"});
    seconds += time;
    state.SetIterationTime(time);
    if (!all_deleted(assembly)) {
      state.SkipWithError("the deletion left part of the instance");
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["us_per_node"] = seconds * 1e6 / (runs * static_cast<double>(n));
  times[n] = seconds / runs;
  if (auto tenth = times.find(n / 10); tenth != times.end() && tenth->second > 0)
    state.counters["over_tenth"] = seconds / runs / tenth->second;
}

void delete_sizes(benchmark::internal::Benchmark* b) {
  bench::sizes(b, {10000, 100000, 1000000});
}

}  // namespace

BENCHMARK(BM_DeleteIncluded)
    ->Apply(delete_sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
