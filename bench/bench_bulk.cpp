// The commands that work on many records at once, at scale: each runs once on
// an assembly of n nodes, read from a command-input file by the command loop.
//
// The program is started once, as far as the command loop, on a new model
// file. Each run builds a fresh assembly superelement of n nodes through the
// put/get library (a square grid in the plane z = 0, x from 1 on; no node
// tagged), gives it what the command takes away or changes (through the
// put/get library or through commands run before the timing), stores it as the
// superelement to make current and runs the command loop on one command:
//   DeleteBoundary        DELETE BOUNDARY UNTAGGED END
//                         (every node fixed in TX..TZ before)
//   DeleteLoad            DELETE LOAD NODE 1 ALL YES UNTAGGED END END END
//                         (a force on every node in load case 1 before)
//   ChangeLoad            CHANGE LOAD NODE 1 FORCE UNTAGGED GLOBAL 1 ... END END END
//                         (the same forces, every one changed)
//   DeleteLinearDependent DELETE LINEAR-DEPENDENT UNTAGGED END
//                         (node 2k - 1 depends in TX on node 2k before)
//   DeleteTransformation  DELETE TRANSFORMATION <n + 2> END
//                         (every node in a transformation of its own, made by
//                         BOUNDARY in a cylindrical system, and one more that no
//                         node uses, which the command looks for at every node)
//   Tag                   TAG ALL
//   Untag                 UNTAG ALL (every node tagged before)
//   DeleteSet             DELETE SET ALLNODES END (a set of every node before)
// After the timing the model is checked: nothing of what the command removes is
// left, or every record holds the change.
//
// What the figures mean: the benchmark time is the command loop's run over the
// file; us_per_node is it per node; over_tenth is the time over that of the
// size ten times smaller of the same command: about 10 when the command grows
// linearly with the assembly, about 100 when it is quadratic (target: at most
// 12 from 10^5 to 10^6).
//
// Sizes: 10,000 nodes (the only size of the smoke run, KORVAL_BENCH_SMOKE),
// 100,000 and 1,000,000.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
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

constexpr int kFirstType = 10;  // the assemblies of the runs are types 10, 11, ...
constexpr int kBoundaryCode = 2;
constexpr int kTransformationCode = 3;
constexpr int kNodeLoadKind = 2;

enum class Command {
  kDeleteBoundary,
  kDeleteLoad,
  kChangeLoad,
  kDeleteLinearDependent,
  kDeleteTransformation,
  kTag,
  kUntag,
  kDeleteSet,
};

const char* const kLoadAll = "LOAD NODE 1 FORCE UNTAGGED GLOBAL 0 0 -10 0 0 0 END END END";
const char* const kSystem =
    "COORDINATE-SYSTEM AXIS CYLINDRICAL COORDINATE 0 0 0 COORDINATE 0 0 1 COORDINATE 1 0 0";

// Gives node a boundary-condition record with codes; false on a database status.
bool put_codes(int node, const DofCodes& codes, int dependencies) {
  int record = IPNONE, status = 0;
  NEWBND(0, codes, node, dependencies, record, status);
  if (status != 0) return false;
  PNODIP(node, 0, kBoundaryCode, record);
  return true;
}

// Node 2k - 1 depends in TX on node 2k with factor 1, as LINEAR-DEPENDENCY leaves it.
bool make_dependencies(const std::vector<int>& nodes) {
  for (std::size_t k = 0; k + 1 < nodes.size(); k += 2) {
    const int dependent = nodes[k];
    const std::array<int, 1> independent = {nodes[k + 1]};
    const std::array<std::int32_t, 1> integers = {0};
    int head = IPNONE, status = 0;
    NEWDEP(head, 0, dependent, 0, independent, integers, 1, 1.0F, 1, 1, status);
    if (status != 0) return false;
    if (!put_codes(independent[0], {101, 0, 0, 0, 0, 0}, IPNONE) ||
        !put_codes(dependent, {3, 0, 0, 0, 0, 0}, head))
      return false;
  }
  return true;
}

// Gives the assembly what the command works on; false when that failed.
bool prepare(Command command, long n, const std::vector<int>& nodes) {
  switch (command) {
    case Command::kDeleteBoundary:
      for (int node : nodes)
        if (!put_codes(node, {1, 1, 1, 0, 0, 0}, IPNONE)) return false;
      return true;
    case Command::kDeleteLoad:
    case Command::kChangeLoad:
      bench::run_command_lines({kLoadAll});
      return true;
    case Command::kDeleteLinearDependent:
      return make_dependencies(nodes);
    case Command::kDeleteTransformation: {
      bench::run_command_lines({kSystem, "BOUNDARY FIXED,,, FREE,,, LOCAL-COORDINATE-SYSTEM AXIS UNTAGGED",
                                "TRANSFORMATION " + std::to_string(n + 2) + " 1 0 0 0 1 0 END"});
      int count = 0;
      CNTTRN(count);
      return count == n + 2;
    }
    case Command::kUntag:
      bench::run_command_lines({"TAG ALL"});
      return true;
    case Command::kDeleteSet:
      bench::run_command_lines({"DEFINE SET ALLNODES UNION-WITH NODE ALL END"});
      return true;
    case Command::kTag:
      return true;
  }
  return false;
}

// The command line of the timed run.
std::string command_line(Command command, long n) {
  switch (command) {
    case Command::kDeleteBoundary:
      return "DELETE BOUNDARY UNTAGGED END";
    case Command::kDeleteLoad:
      return "DELETE LOAD NODE 1 ALL YES UNTAGGED END END END";
    case Command::kChangeLoad:
      return "CHANGE LOAD NODE 1 FORCE UNTAGGED GLOBAL 1 1 2 3 4 5 6 END END END";
    case Command::kDeleteLinearDependent:
      return "DELETE LINEAR-DEPENDENT UNTAGGED END";
    case Command::kDeleteTransformation:
      return "DELETE TRANSFORMATION " + std::to_string(n + 2) + " END";
    case Command::kTag:
      return "TAG ALL";
    case Command::kUntag:
      return "UNTAG ALL";
    case Command::kDeleteSet:
      return "DELETE SET ALLNODES END";
  }
  return {};
}

// The node loads of load case 1, in node order; false when a node has none or more than one.
bool node_loads(const std::vector<int>& nodes, std::vector<int>& records) {
  int load_case = IPNONE;
  GIPLCA(1, load_case);
  if (load_case == IPNONE) return false;
  for (int node : nodes) {
    int head = IPNONE, record = IPNONE, next = IPNONE;
    GIPLHH(load_case, kNodeLoadKind, node, head);
    if (head != IPNONE) GIPLDF(head, record);
    if (record == IPNONE) return false;
    GNXLOD(record, next);
    if (next != IPNONE) return false;
    records.push_back(record);
  }
  return true;
}

// Whether the command did its work on every node.
bool done(Command command, const std::vector<int>& nodes) {
  int count = 0;
  switch (command) {
    case Command::kDeleteBoundary:
    case Command::kDeleteLinearDependent: {
      int dependencies = 0;
      ANTDAT(pg_layouts().boundary.type, count);
      ANTDAT(TYPDEP, dependencies);
      for (int node : nodes) {
        int record = IPNONE;
        GNODIP(node, 0, kBoundaryCode, record);
        if (record != IPNONE) return false;
      }
      return count == 0 && dependencies == 0;
    }
    case Command::kDeleteLoad:
      CNTLOD(216, count);
      return count == 0;
    case Command::kChangeLoad: {
      std::vector<int> records;
      if (!node_loads(nodes, records)) return false;
      for (int record : records) {
        std::array<std::int32_t, 2> integers{};
        std::array<float, 12> reals{};
        int ni = 2, nr = 12;
        GLODAR(record, ni, integers, nr, reals);
        if (reals[0] != 1.0F || reals[5] != 6.0F) return false;
      }
      return true;
    }
    case Command::kDeleteTransformation: {
      int last = IPNONE, own = IPNONE, deleted = IPNONE;
      CNTTRN(count);
      GIPTRN(static_cast<int>(nodes.size()) + 1, last);
      GIPTRN(static_cast<int>(nodes.size()) + 2, deleted);
      GNODIP(nodes.back(), 0, kTransformationCode, own);
      return count == static_cast<int>(nodes.size()) + 1 && last != IPNONE && last == own &&
             deleted == IPNONE;
    }
    case Command::kTag:
    case Command::kUntag: {
      const int want = command == Command::kTag ? 1 : 0;
      for (int node : nodes) {
        int tag = 0;
        GNODTG(node, 1, tag);
        if (tag != want) return false;
      }
      return true;
    }
    case Command::kDeleteSet: {
      int record = IPNONE, set = IPNONE;
      bool found = false;
      GPENAM("ALLNODES", 8, record, found);
      GNXSET(IPNONE, set);
      return !found && set == IPNONE;
    }
  }
  return false;
}

// range(0): n.
void BM_Bulk(benchmark::State& state, Command command, const char* name) {
  static int next_type = kFirstType;
  const long n = state.range(0);
  bench::start_command_program("BULK");
  double seconds = 0;
  for (auto _ : state) {
    const int type = next_type++;
    std::vector<int> nodes;
    if (!bench::build_grid_assembly(type, n, nodes)) {
      state.SkipWithError("cannot build the model");
      return;
    }
    if (!prepare(command, n, nodes)) {
      state.SkipWithError("cannot prepare the model");
      return;
    }
    const double time = bench::run_command_lines({command_line(command, n)});
    seconds += time;
    state.SetIterationTime(time);
    int status = 0;
    CURSEL(type, 0, status);
    if (status != 0 || !done(command, nodes)) {
      state.SkipWithError("the command did not reach every node");
      return;
    }
    // The next run's assembly starts from an empty pool of changed records.
    SAVFIL();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["us_per_node"] = seconds * 1e6 / (runs * static_cast<double>(n));
  bench::report_scaling(state, name, n, seconds / runs);
}

void bulk_sizes(benchmark::internal::Benchmark* b) {
  bench::sizes(b, {10000, 100000, 1000000});
}

#define KORVAL_BULK(name)                                   \
  BENCHMARK_CAPTURE(BM_Bulk, name, Command::k##name, #name) \
      ->Apply(bulk_sizes)                                   \
      ->UseManualTime()                                     \
      ->Unit(benchmark::kMillisecond)                       \
      ->Iterations(1)

KORVAL_BULK(DeleteBoundary);
KORVAL_BULK(DeleteLoad);
KORVAL_BULK(ChangeLoad);
KORVAL_BULK(DeleteLinearDependent);
KORVAL_BULK(DeleteTransformation);
KORVAL_BULK(Tag);
KORVAL_BULK(Untag);
KORVAL_BULK(DeleteSet);

}  // namespace
