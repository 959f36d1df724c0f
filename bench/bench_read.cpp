// READ at scale: a generated first-level superelement (a square grid of
// 4-node shells with super nodes on its boundary, tests/ifgen) read by REASEL
// into a fresh superelement of a fresh model file, in both file forms, and the
// coordinate index built after it, as the READ command does.
//
// Sizes: 10,000 nodes (the only size of the smoke run, KORVAL_BENCH_SMOKE),
// 100,000 and 1,000,000, each with about as many elements. The files are
// generated once per size and form in the scratch folder, outside the timing.
// The put/get library runs as the program starts it, with its default pool of
// buffers, so the model file grows on disk as it would in the program.
//
// What the figures mean: the benchmark time (project_s) is REASEL's and the
// index's (BLDNXZ): the READ command's work. pass1_s, pass3_s and pass4_s split
// REASEL by reading pass (passes start where REASEL issues "READING PASS"; the
// summary at the end counts to the last pass); index_s is the index, save_s
// the save of the model file after that (SAVFIL, not in the time). baseline_s
// is the fastest plain way of reading the same bytes, in the same run: for the
// formatted form std::from_chars of every 16-column field of every line, line by
// line, one pass over the file read in large blocks; for the unformatted form
// one pass copying the values out of every length-framed record.
// over_baseline is the READ time over it (target: at most 5 at 10^6 nodes,
// formatted); over_tenth the READ time over that of the size ten times smaller
// of the same form (target: at most 12). peak_rss_MB is the most memory the
// process held during the READ. us_per_node is the READ time per node.
//
// BM_ReadLoadsSets: a grid of n / 10 nodes of 4-node shells whose every node
// carries a force in each of 10 load cases (n node loads) and belongs to one
// of 100 named node sets, read by REASEL in record group 1 (what READ reads:
// the loads only make their load cases) and in group 2 (the loads stored).
// Sizes: 10^4 node loads (the smoke run), 10^5 and 10^6, formatted.
// us_per_load is the read's time per node load; over_tenth as above (target:
// at most 12, the time per load does not grow with the model).
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// The plain reading of a formatted file: std::from_chars of the four 16-column fields after the
// 8-column name of every line (blanks before a number skipped), the file read in blocks of 1 MB
// and split into lines, one pass. Returns the sum of the values read, so that none is left out.
double bare_parse(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  std::vector<char> block(std::size_t{1} << 20);
  std::size_t held = 0;
  double sum = 0;
  for (bool more = true; more;) {
    const std::size_t got = std::fread(block.data() + held, 1, block.size() - held, f);
    more = got > 0;
    held += got;
    const char* p = block.data();
    const char* end = p + held;
    while (p < end) {
      const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (eol == nullptr) {
        if (more) break;  // the rest of the line is in the next block
        eol = end;
      }
      for (const char* field = p + 8; field < eol; field += 16) {
        const char* a = field;
        const char* b = std::min(field + 16, eol);
        while (a < b && *a == ' ') ++a;
        float v = 0;
        if (std::from_chars(a, b, v).ec == std::errc()) sum += v;
      }
      p = eol + 1;
    }
    held = p < end ? static_cast<std::size_t>(end - p) : 0;
    std::memmove(block.data(), p, held);
  }
  std::fclose(f);
  return sum;
}

// The plain reading of an unformatted file: every length-framed record read and its values after
// the 8-byte name copied out, one pass. Returns the sum of the values read.
double bare_records(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  std::vector<unsigned char> record;
  std::vector<float> values;
  double sum = 0;
  std::int32_t mark = 0, end_mark = 0;
  while (std::fread(&mark, sizeof mark, 1, f) == 1 && mark >= 0) {
    record.resize(static_cast<std::size_t>(mark));
    if (std::fread(record.data(), 1, record.size(), f) != record.size()) break;
    if (std::fread(&end_mark, sizeof end_mark, 1, f) != 1) break;
    const std::size_t skip = record.size() >= 8 ? 8 : record.size();
    values.resize((record.size() - skip) / 4);
    std::memcpy(values.data(), record.data() + skip, 4 * values.size());
    for (float v : values) sum += v;
  }
  std::fclose(f);
  return sum;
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
  double read = 0, index = 0, save = 0, bare = 0, rss = 0;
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
    bench::reset_peak_rss();
    auto begin = Clock::now();
    NODDST(false);
    REASEL(kMode, kTolerance, kReadUnit, kType, formatted, result, fatal);
    auto end = Clock::now();
    BLDNXZ();  // READ builds the coordinate index once the nodes stand at their places
    auto indexed = Clock::now();
    rss = std::max(rss, bench::peak_rss_mb());
    const double seconds = std::chrono::duration<double>(indexed - begin).count();
    state.SetIterationTime(seconds);
    read += seconds;
    index += std::chrono::duration<double>(indexed - end).count();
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

    auto saving = Clock::now();
    SAVFIL();
    save += bench::seconds_since(saving);
    bench::close_model();
    unit_close(kReadUnit);

    auto parsing = Clock::now();
    benchmark::DoNotOptimize(formatted ? bare_parse(path) : bare_records(path));
    bare += bench::seconds_since(parsing);
  }
  bench::remove_model(model);

  const double runs = static_cast<double>(state.iterations());
  state.counters["pass1_s"] = passes[0] / runs;
  state.counters["pass3_s"] = passes[1] / runs;
  state.counters["pass4_s"] = passes[2] / runs;
  state.counters["index_s"] = index / runs;
  state.counters["save_s"] = save / runs;
  state.counters["peak_rss_MB"] = rss;
  state.counters["us_per_node"] = read * 1e6 / (runs * static_cast<double>(nodes));
  bench::report_baseline(state, read / runs, bare / runs);
  bench::report_scaling(state, formatted ? "read-F" : "read-U", n, read / runs);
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
