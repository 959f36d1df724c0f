// BOUNDARY and LOAD NODE at scale: one command on every node of an assembly
// of n nodes, read from a command-input file by the command loop.
//
// The program is started once, as far as the command loop, on a new model
// file. Each benchmark builds a fresh assembly superelement of n nodes through
// the put/get library before the timing (a square grid in the plane z = 0,
// x from 1 on, so that no node lies on the z axis; no node tagged), stores it
// as the superelement to make current and then runs the command loop on a
// command-input file of one command:
//   Boundary             BOUNDARY FIXED,,, FREE,,, GLOBAL UNTAGGED
//                        (every node fixed in TX..TZ, free in its rotations)
//   LoadNode             LOAD NODE 1 FORCE UNTAGGED GLOBAL 0 0 -10 0 0 0 END END END
//                        (a force on every node in load case 1)
//   BoundaryCylindrical  BOUNDARY FIXED,,, FREE,,, LOCAL-COORDINATE-SYSTEM AXIS UNTAGGED
//                        (in a cylindrical system AXIS about the z axis, made
//                        by COORDINATE-SYSTEM before the timing: one new
//                        transformation per node)
// After the timing the model is checked: every node has the codes (and, in the
// cylindrical case, a transformation of its own), or one force.
//
// What the figures mean: the benchmark time is the command loop's run over the
// file (its start, which makes the stored superelement current again, the one
// command and the end of input); loop_s is the same loop run over an empty
// file on the same model, the part of the time that is not the command's.
// us_per_node is the benchmark time per node; over_tenth is the time over that
// of the size ten times smaller of the same command, when the run measured it:
// about 10 when the command grows linearly with the assembly.
//
// Sizes: 10,000 nodes (the only size of the smoke run, KORVAL_BENCH_SMOKE),
// 100,000 and 1,000,000.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assembly/current.h"
#include "bench/bench_loop.h"
#include "bench/bench_util.h"
#include "modeldb/harpen.h"

using namespace korval;

namespace {

constexpr int kFirstType = 10;  // the assemblies of the runs are types 10, 11, ...
constexpr int kLoadCase = 1;

enum class Command { kBoundary = 0, kLoadNode = 1, kBoundaryCylindrical = 2 };

// True when every node has a boundary-condition record with the codes fixed in TX..TZ and, as
// asked, a transformation of its own (one per node) or none.
bool every_node_fixed(const std::vector<int>& nodes, bool own_transformation) {
  const DofCodes want = {1, 1, 1, 0, 0, 0};
  std::set<int> transformations;
  for (int node : nodes) {
    int record = IPNONE, transformation = IPNONE;
    GNODIP(node, 0, 2, record);
    GNODIP(node, 0, 3, transformation);
    if (record == IPNONE) return false;
    int number = 0, owner = IPNONE, head = IPNONE;
    DofCodes codes{};
    GBNDP(record, number, codes, owner, head);
    if (codes != want || owner != node) return false;
    if (own_transformation ? transformation == IPNONE : transformation != IPNONE) return false;
    if (own_transformation) transformations.insert(transformation);
  }
  return !own_transformation || transformations.size() == nodes.size();
}

// True when load case kLoadCase holds one load record per node and nothing else.
bool every_node_loaded(const std::vector<int>& nodes) {
  int load_case = IPNONE, records = 0;
  GIPLCA(kLoadCase, load_case);
  CNTLOD(216, records);
  return load_case != IPNONE && records == static_cast<int>(nodes.size());
}

std::map<std::pair<int, long>, double>& command_times() {
  static std::map<std::pair<int, long>, double> times;
  return times;
}

// range(0): n.
void BM_Command(benchmark::State& state, Command command) {
  static int next_type = kFirstType;
  const long n = state.range(0);
  bench::start_command_program("BCLOAD");
  double seconds = 0, loop = 0;
  for (auto _ : state) {
    const int type = next_type++;
    std::vector<int> nodes;
    if (!bench::build_grid_assembly(type, n, nodes)) {
      state.SkipWithError("cannot build the model");
      return;
    }
    std::string line;
    switch (command) {
      case Command::kBoundary:
        line = "BOUNDARY FIXED,,, FREE,,, GLOBAL UNTAGGED";
        break;
      case Command::kLoadNode:
        line = "LOAD NODE 1 FORCE UNTAGGED GLOBAL 0 0 -10 0 0 0 END END END";
        break;
      case Command::kBoundaryCylindrical:
        bench::run_command_lines(
            {"COORDINATE-SYSTEM AXIS CYLINDRICAL COORDINATE 0 0 0 COORDINATE 0 0 1 COORDINATE 1 0 0"});
        line = "BOUNDARY FIXED,,, FREE,,, LOCAL-COORDINATE-SYSTEM AXIS UNTAGGED";
        break;
    }
    loop += bench::run_command_lines({});
    const double time = bench::run_command_lines({line});
    seconds += time;
    state.SetIterationTime(time);
    const bool done = command == Command::kLoadNode
                          ? every_node_loaded(nodes)
                          : every_node_fixed(nodes, command == Command::kBoundaryCylindrical);
    if (!done) {
      state.SkipWithError("the command did not reach every node");
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["loop_s"] = loop / runs;
  state.counters["us_per_node"] = seconds * 1e6 / (runs * static_cast<double>(n));
  auto& times = command_times();
  const int which = static_cast<int>(command);
  times[{which, n}] = seconds / runs;
  if (auto tenth = times.find({which, n / 10}); tenth != times.end() && tenth->second > 0)
    state.counters["over_tenth"] = seconds / runs / tenth->second;
}

void command_sizes(benchmark::internal::Benchmark* b) {
  bench::sizes(b, {10000, 100000, 1000000});
}

}  // namespace

BENCHMARK_CAPTURE(BM_Command, Boundary, Command::kBoundary)
    ->Apply(command_sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Command, LoadNode, Command::kLoadNode)
    ->Apply(command_sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Command, BoundaryCylindrical, Command::kBoundaryCylindrical)
    ->Apply(command_sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
