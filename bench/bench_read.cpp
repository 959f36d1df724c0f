// READ at scale: a generated first-level superelement (a square grid of
// 4-node shells with super nodes on its boundary, tests/ifgen) read by REASEL
// into a fresh superelement of a fresh model file, in both file forms.
//
// Sizes: 10,000 nodes (the only size of the smoke run, KORVAL_BENCH_SMOKE),
// 100,000 and 1,000,000, each with about as many elements. The files are
// generated once per size and form in the scratch folder, outside the timing.
// The put/get library runs as the program starts it, with its default pool of
// buffers, so the model file grows on disk as it would in the program.
//
// What the figures mean: the benchmark time is REASEL's. pass1_s, pass3_s and
// pass4_s split it by reading pass (passes start where REASEL issues "READING
// PASS"; the summary at the end counts to the last pass); index_s is the
// building of the coordinate index that READ runs after the read (BLDNXZ),
// save_s the save of the model file after that (SAVFIL). bare_s is a loop that only parses
// the same records from the same file (RDCARD, as many passes as REASEL ran,
// nothing done with the values), and read_over_bare the read's time over it.
// us_per_node is the read's time per node. Targets: read_over_bare at most 3 at
// 10^6 nodes, and the 10^6 time at most 12 times the 10^5 time of the same
// form (over_tenth: the read's time over that of the size ten times smaller,
// when the run measured it before).
//
// BM_ReadLoadsSets: a grid of n / 10 nodes of 4-node shells whose every node
// carries a force in each of 10 load cases (n node loads) and belongs to one
// of 100 named node sets, read by REASEL in record group 1 (what READ reads:
// the loads only make their load cases) and in group 2 (the loads stored).
// Sizes: 10^4 node loads (the smoke run), 10^5 and 10^6, formatted.
// us_per_load is the read's time per node load; over_tenth as above (target:
// at most 12, the time per load does not grow with the model).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembly/mainprog.h"
#include "assembly/params.h"
#include "bench/bench_util.h"
#include "interface/interface.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/files.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/units.h"
#include "tests/ifgen/ifgen.h"

using namespace korval;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReadUnit = 10;
constexpr int kType = 1;       // the superelement that bench::open_model makes
constexpr int kBuffers = 150;  // the program's default pool
constexpr float kTolerance = 0.001F;
constexpr int kMode = 11;  // record group 1, no progress report: what READ passes

// The times at which REASEL began its passes, taken from its "READING PASS" messages.
std::vector<Clock::time_point>& pass_starts() {
  static std::vector<Clock::time_point> starts;
  return starts;
}

void note_message(int, std::string_view text) {
  if (text.find("READING PASS") != std::string_view::npos) pass_starts().push_back(Clock::now());
  bench::keep_message(0, text);
}

// A fresh program: messages to the log hook only, the file system with the default pool, the
// put/get library with the program's type definer.
void start_program() {
  reset_params();
  bench::start_quiet_program(kBuffers, NTPALL, note_message);
}

// The grid of about n nodes: 100 x 100, 400 x 250 or 1000 x 1000 nodes.
ifgen::GridSpec grid_of(long n, bool formatted) {
  ifgen::GridSpec spec;
  spec.formatted = formatted;
  spec.type = kType;
  auto side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n))));
  spec.nx = side - 1;
  spec.ny = side - 1;
  if (static_cast<long>(side) * side != n) {  // 10^5: 400 x 250
    spec.nx = 399;
    spec.ny = static_cast<int>(n / 400) - 1;
  }
  return spec;
}

// The generated file of a size and form, written at first use.
const std::string& file_for(long n, bool formatted) {
  static std::map<std::pair<long, bool>, std::string> files;
  auto [it, fresh] = files.try_emplace({n, formatted});
  if (fresh) {
    it->second = bench::file_of("read-" + std::to_string(n) + (formatted ? "-F" : "-U") + ".FEM");
    if (ifgen::write_grid_file(grid_of(n, formatted), it->second, kReadUnit) != 0) it->second.clear();
  }
  return it->second;
}

bool open_interface_file(const std::string& path, bool formatted) {
  UnitOpen how;
  how.form = formatted ? UnitForm::Formatted : UnitForm::Unformatted;
  how.status = UnitStatus::Old;
  how.read_only = true;
  if (unit_open(kReadUnit, path, how) != 0) return false;
  reset_card_reader();
  return true;
}

// RDCARD over the file in passes passes, each up to IEND as REASEL reads it; the number of records.
long bare_read(int passes, bool formatted) {
  std::string name(kCardNameWidth, ' ');
  std::vector<float> values(1024 + 3);
  std::vector<std::string> text(5, std::string(kCardTextWidth, ' '));
  long records = 0;
  for (int p = 0; p < passes; ++p) {
    unit_rewind(kReadUnit);
    reset_card_reader();
    int count = 0, lines = -1, status = 0;
    bool eof = false, complete = true;
    RDCARD(kReadUnit, formatted, name, values, 1024, count, text, eof, complete, lines, status);
    while (!eof && status == 0) {
      RDCARD(kReadUnit, formatted, name, values, 1024, count, text, eof, complete, lines, status);
      ++records;
      if (name.starts_with("IEND ")) break;
    }
  }
  return records;
}

// The read's time of each size and form measured so far in this run.
std::map<std::pair<long, bool>, double>& read_times() {
  static std::map<std::pair<long, bool>, double> times;
  return times;
}

void BM_Read(benchmark::State& state) {
  const long n = state.range(0);
  const bool formatted = state.range(1) != 0;
  const std::string& path = file_for(n, formatted);
  if (path.empty()) {
    state.SkipWithError("cannot generate the interface file");
    return;
  }
  const std::string model = "READ.MOD";
  double read = 0, index = 0, save = 0, bare = 0;
  std::vector<double> passes(3, 0.0);
  int nodes = 0;
  for (auto _ : state) {
    bench::remove_model(model);
    start_program();
    // A new model file with superelement kType current, and its first instance, as READ makes it.
    int status = 0, instance = 0;
    if (!bench::open_model(model, true)) {
      state.SkipWithError("cannot open the model file");
      return;
    }
    NEWASU(0, kType, instance, status);
    if (status != 0 || !open_interface_file(path, formatted)) {
      state.SkipWithError("cannot set up the read");
      return;
    }

    pass_starts().clear();
    bench::issued().clear();
    bool result = false, fatal = false;
    auto begin = Clock::now();
    REASEL(kMode, kTolerance, kReadUnit, kType, formatted, result, fatal);
    auto end = Clock::now();
    const double seconds = std::chrono::duration<double>(end - begin).count();
    state.SetIterationTime(seconds);
    read += seconds;
    const std::vector<Clock::time_point> starts = pass_starts();
    for (std::size_t p = 0; p < starts.size() && p < passes.size(); ++p) {
      auto stop = p + 1 < starts.size() ? starts[p + 1] : end;
      passes[p] += std::chrono::duration<double>(stop - starts[p]).count();
    }
    int keys = 0;
    CNTNOD(nodes, keys);
    if (!result || fatal || nodes != ifgen::count_grid(grid_of(n, formatted)).nodes) {
      state.SkipWithError("the read failed");
      return;
    }

    auto indexing = Clock::now();
    BLDNXZ();  // READ builds the coordinate index once the nodes stand at their places
    index += bench::seconds_since(indexing);

    auto saving = Clock::now();
    SAVFIL();
    save += bench::seconds_since(saving);
    bench::close_model();

    auto parsing = Clock::now();
    benchmark::DoNotOptimize(bare_read(static_cast<int>(starts.size()), formatted));
    bare += bench::seconds_since(parsing);
    unit_close(kReadUnit);
  }
  bench::remove_model(model);

  const double runs = static_cast<double>(state.iterations());
  state.counters["pass1_s"] = passes[0] / runs;
  state.counters["pass3_s"] = passes[1] / runs;
  state.counters["pass4_s"] = passes[2] / runs;
  state.counters["index_s"] = index / runs;
  state.counters["save_s"] = save / runs;
  state.counters["bare_s"] = bare / runs;
  state.counters["read_over_bare"] = bare > 0 ? read / bare : 0.0;
  state.counters["us_per_node"] = read * 1e6 / (runs * static_cast<double>(nodes));
  read_times()[{n, formatted}] = read / runs;
  auto tenth = read_times().find({n / 10, formatted});
  if (tenth != read_times().end() && tenth->second > 0)
    state.counters["over_tenth"] = read / runs / tenth->second;
}

void read_sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"nodes", "formatted"});
  for (int formatted : {1, 0}) {
    bool only_first = bench::env_set("KORVAL_BENCH_SMOKE");
    for (long n : {10000L, 100000L, 1000000L}) {
      b->Args({n, formatted});
      if (only_first) break;
    }
  }
}

BENCHMARK(BM_Read)->Apply(read_sizes)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

constexpr int kLoadCases = 10;
constexpr int kSets = 100;

// The grid of n / 10 nodes (100 to a row) with its loads in 10 load cases and its 100 sets.
ifgen::GridSpec loads_grid(long n) {
  ifgen::GridSpec spec;
  spec.type = kType;
  spec.nx = 99;
  spec.ny = static_cast<int>(n / kLoadCases / 100) - 1;
  spec.load_cases = kLoadCases;
  spec.sets = kSets;
  return spec;
}

// The read's time of each size and group measured so far in this run.
std::map<std::pair<long, int>, double>& loads_times() {
  static std::map<std::pair<long, int>, double> times;
  return times;
}

// range(0): node loads; range(1): the record group.
void BM_ReadLoadsSets(benchmark::State& state) {
  const long n = state.range(0);
  const int group = static_cast<int>(state.range(1));
  const ifgen::GridSpec spec = loads_grid(n);
  static std::map<long, std::string> files;
  auto [it, fresh] = files.try_emplace(n);
  if (fresh) {
    it->second = bench::file_of("loads-" + std::to_string(n) + ".FEM");
    if (ifgen::write_grid_file(spec, it->second, kReadUnit) != 0) it->second.clear();
  }
  if (it->second.empty()) {
    state.SkipWithError("cannot generate the interface file");
    return;
  }
  const ifgen::GridCounts counts = ifgen::count_grid(spec);
  const std::string model = "LOADS.MOD";
  double read = 0;
  for (auto _ : state) {
    bench::remove_model(model);
    start_program();
    int status = 0, instance = 0;
    if (!bench::open_model(model, true)) {
      state.SkipWithError("cannot open the model file");
      return;
    }
    NEWASU(0, kType, instance, status);
    if (status != 0 || !open_interface_file(it->second, true)) {
      state.SkipWithError("cannot set up the read");
      return;
    }
    bool result = false, fatal = false;
    auto begin = Clock::now();
    REASEL(10 + group, kTolerance, kReadUnit, kType, true, result, fatal);
    const double seconds = bench::seconds_since(begin);
    state.SetIterationTime(seconds);
    read += seconds;
    unit_close(kReadUnit);
    int load_cases = 0, records = 0, sets = 0;
    CNTLOD(213, load_cases);
    CNTLOD(216, records);
    int set = IPNONE;
    for (GNXSET(IPNONE, set); set != IPNONE; GNXSET(set, set)) ++sets;
    const long stored = group == 1 ? 0 : counts.node_loads;
    if (!result || fatal || load_cases != kLoadCases || records != stored || sets != kSets) {
      state.SkipWithError("the read failed");
      return;
    }
    bench::close_model();
  }
  bench::remove_model(model);
  const double runs = static_cast<double>(state.iterations());
  state.counters["us_per_load"] = read * 1e6 / (runs * static_cast<double>(counts.node_loads));
  loads_times()[{n, group}] = read / runs;
  auto tenth = loads_times().find({n / 10, group});
  if (tenth != loads_times().end() && tenth->second > 0)
    state.counters["over_tenth"] = read / runs / tenth->second;
}

void loads_sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"node_loads", "group"});
  const bool smoke = bench::env_set("KORVAL_BENCH_SMOKE");
  for (int group : {1, 2})
    for (long n : {10000L, 100000L, 1000000L}) {
      b->Args({n, group});
      if (smoke) break;
    }
}

BENCHMARK(BM_ReadLoadsSets)->Apply(loads_sizes)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
