// The file system at scale: instances of a keyed type created with
// sequential keys (from NEWDAT) and with random keys (CNGKEY, which shifts
// the sorted key-list array), walks in physical order (GPTNXT) and in key
// order (GPTSEQ), deletion of 1% and 10% at random, and save, close, reopen
// and full verification, each for pools of 150, 1,500 and 15,000 buffers.
//
// Sizes: KORVAL_BENCH_SMOKE runs one small size with the default pool (the
// smoke run of "make test"); a plain run uses 100,000 instances; KORVAL_BENCH_FULL
// uses 1,000,000. Random-key insertion runs at 10,000 and 100,000 only: each
// insertion shifts about half the live entries, so its cost per operation
// grows with the count (compare the two sizes' us_per_op).
//
// Counters: us_per_op; pool_MB (the buffer pool); peak_rss_MB (getrusage's
// ru_maxrss of the whole process so far: the benchmarks run pool by pool,
// smallest first, so the peak grows with the pool).
//
// CreateNodes: n nodes made in the model file as the program makes them: READ
// (REASEL, as the READ command runs it, and the coordinate index) of a generated
// interface file that holds nodes only (GNODE, GCOORD and the boundary records of
// the super nodes on the grid's edge), then the save and close of the model
// file, with the program's default pool (project_s). baseline_s is the same rows
// (node number, x, y, z) inserted into a new SQLite database file through its C
// library, in one transaction into a table with the node number as its primary
// key, and the database closed. over_baseline is the one over the other (target:
// at most 2 at 10^6 nodes); over_tenth the node creation's time over that of the
// size ten times smaller (target: at most 12). Sizes: 10^4 (the smoke run), 10^5
// and 10^6.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "assembly/mainprog.h"
#include "assembly/params.h"
#include "bench/bench_util.h"
#include "interface/interface.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/files.h"
#include "support/units.h"
#include "tests/ifgen/ifgen.h"

using namespace korval;

namespace {

constexpr int kUnit = 21;
constexpr int kType = 500;  // length word and one key
constexpr int kWords = 4;   // data words per instance

using bench::env_set;
using bench::scratch_folder;

std::string file_of(const std::string& name) {
  return scratch_folder() + "/" + name;
}

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// A fresh file system with a pool of the given number of buffers.
void start(int buffers) {
  reset_togrim();
  FSSIZE(1, buffers);
  TOGRIM(4, 4, 4, 4, 4, 8);
}

// Opens name ("NEW" makes it a new model file with the type declared) and makes its main
// directory current.
bool open_model(const std::string& name, const char* status) {
  int io = 0, st = 0, owner = 0, prev = 0, next = 0;
  OPNDAF(kUnit, scratch_folder() + "/", name, "", status, kRecordWords, io);
  if (io != 0) return false;
  if (std::string(status) == "NEW") {
    NITFIL(kUnit, -1, st);
    if (st != 0 || NEWDIR(kUnit, -1, 0, st) != 1) return false;
  }
  CURDIR(kUnit, -1, 1, owner, prev, next, st);
  if (st != 0) return false;
  if (std::string(status) == "NEW") NEWTYP(kType, 1, true, false, false, false, 1, false, st);
  return st == 0;
}

void close_model() {
  int io = 0;
  CLSFIL(kUnit, -1);
  CLSUNI(kUnit, io);
}

void remove_model(const std::string& name) {
  std::error_code ec;
  std::filesystem::remove(file_of(name), ec);
  std::filesystem::remove(file_of(name) + "-journal", ec);
}

// Creates n instances; data word 0 holds the creation index. False when one fails.
bool create(long n) {
  for (long i = 0; i < n; ++i) {
    int st = 0;
    int p = NEWDAT(kType, kWords, st);
    if (p < 0) return false;
    int address = 0, length = 0;
    BUFDAT(kType, p, address, length);
    PUINVA(address, 0, length, static_cast<std::int32_t>(i));
  }
  return true;
}

// A saved file of n instances with sequential keys, made once per size and copied for each run.
std::string template_of(long n) {
  std::string name = "template-" + std::to_string(n) + ".mod";
  if (!std::filesystem::exists(file_of(name))) {
    start(kDefaultBuffers);
    if (!open_model(name, "NEW") || !create(n)) std::abort();
    close_model();
  }
  return name;
}

// Copies the template of n instances to name and opens it with a pool of the given size.
bool open_copy(long n, int buffers, const std::string& name) {
  std::string from = template_of(n);
  remove_model(name);
  std::error_code ec;
  std::filesystem::copy_file(file_of(from), file_of(name), ec);
  if (ec) return false;
  start(buffers);
  return open_model(name, "OLD");
}

// Times the measured parts of a run (as the benchmark's own timing does, between its pauses).
class Stopwatch {
 public:
  void go() { started_ = std::chrono::steady_clock::now(); }
  void stop() {
    seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  }
  double seconds() const { return seconds_; }

 private:
  std::chrono::steady_clock::time_point started_;
  double seconds_ = 0;
};

void report(benchmark::State& state, long ops, int buffers, const Stopwatch& watch) {
  double all = static_cast<double>(ops) * static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(all));
  state.counters["us_per_op"] = all > 0 ? watch.seconds() * 1e6 / all : 0.0;
  state.counters["pool_MB"] = static_cast<double>(buffers) * kRecordBytes / (1024.0 * 1024.0);
  state.counters["peak_rss_MB"] = peak_rss_mb();
}

// n instances created in a new file; keys come from NEWDAT (last + 1).
void BM_CreateSequentialKeys(benchmark::State& state, long n, int buffers) {
  Stopwatch watch;
  for (auto _ : state) {
    state.PauseTiming();
    remove_model("create.mod");
    start(buffers);
    if (!open_model("create.mod", "NEW")) return state.SkipWithError("open failed");
    state.ResumeTiming();
    watch.go();
    if (!create(n)) return state.SkipWithError("NEWDAT failed");
    watch.stop();
    state.PauseTiming();
    close_model();
    state.ResumeTiming();
  }
  report(state, n, buffers, watch);
}

// n instances, each given a random key by CNGKEY right after its creation.
void BM_CreateRandomKeys(benchmark::State& state, long n, int buffers) {
  std::mt19937 rng(7);
  Stopwatch watch;
  for (auto _ : state) {
    state.PauseTiming();
    remove_model("random.mod");
    start(buffers);
    if (!open_model("random.mod", "NEW")) return state.SkipWithError("open failed");
    state.ResumeTiming();
    watch.go();
    for (long i = 0; i < n; ++i) {
      int st = 0;
      int p = NEWDAT(kType, kWords, st);
      if (p < 0) return state.SkipWithError("NEWDAT failed");
      CNGKEY(kType, p, 1, static_cast<int>(rng() % 1000000000u));
    }
    watch.stop();
    state.PauseTiming();
    int count = 0;
    ANTDAT(kType, count);
    int previous = INT_MIN, value = 0;
    for (int s = 1; s <= count; ++s) {
      GPTSEQ(kType, 1, s, value);
      if (value < previous) return state.SkipWithError("key order broken");
      previous = value;
    }
    close_model();
    state.ResumeTiming();
  }
  report(state, n, buffers, watch);
}

// A walk in physical order over a freshly opened file, reading data word 0 of each instance.
void BM_WalkGptnxt(benchmark::State& state, long n, int buffers) {
  Stopwatch watch;
  for (auto _ : state) {
    state.PauseTiming();
    if (!open_copy(n, buffers, "walk.mod")) return state.SkipWithError("open failed");
    state.ResumeTiming();
    watch.go();
    long seen = 0;
    std::int64_t sum = 0;
    for (int p = GPTNXT(kType, 1); p != -1; p = GPTNXT(kType, p)) {
      int address = 0, length = 0;
      BUFDAT(kType, p, address, length);
      std::int32_t v = 0;
      GEINVA(address, 0, length, v);
      sum += v;
      ++seen;
    }
    benchmark::DoNotOptimize(sum);
    watch.stop();
    state.PauseTiming();
    if (seen != n) return state.SkipWithError("walk missed instances");
    close_model();
    state.ResumeTiming();
  }
  report(state, n, buffers, watch);
}

// A walk in key order over a freshly opened file, reading data word 0 of each instance.
void BM_WalkGptseq(benchmark::State& state, long n, int buffers) {
  Stopwatch watch;
  for (auto _ : state) {
    state.PauseTiming();
    if (!open_copy(n, buffers, "seq.mod")) return state.SkipWithError("open failed");
    state.ResumeTiming();
    watch.go();
    for (long s = 1; s <= n; ++s) {
      int value = 0;
      int p = GPTSEQ(kType, 1, static_cast<int>(s), value);
      int address = 0, length = 0;
      BUFDAT(kType, p, address, length);
      std::int32_t v = 0;
      GEINVA(address, 0, length, v);
      if (v != s - 1) return state.SkipWithError("key order differs from creation order");
    }
    watch.stop();
    state.PauseTiming();
    close_model();
    state.ResumeTiming();
  }
  report(state, n, buffers, watch);
}

// Deletes percent of the instances, chosen at random (the save is measured with the reopen).
void BM_Delete(benchmark::State& state, long n, int percent, int buffers) {
  std::mt19937 rng(11);
  long victims = n * percent / 100;
  Stopwatch watch;
  for (auto _ : state) {
    state.PauseTiming();
    if (!open_copy(n, buffers, "delete.mod")) return state.SkipWithError("open failed");
    std::vector<int> pointers;
    pointers.reserve(static_cast<std::size_t>(n));
    for (int p = GPTNXT(kType, 1); p != -1; p = GPTNXT(kType, p)) pointers.push_back(p);
    std::shuffle(pointers.begin(), pointers.end(), rng);
    state.ResumeTiming();
    watch.go();
    for (long i = 0; i < victims; ++i) DELDAT(kType, pointers[static_cast<std::size_t>(i)]);
    watch.stop();
    state.PauseTiming();
    int count = 0;
    ANTDAT(kType, count);
    if (count != n - victims) return state.SkipWithError("wrong count after deletion");
    close_model();
    state.ResumeTiming();
  }
  report(state, victims, buffers, watch);
}

// Changes every tenth instance, then saves, closes, reopens and verifies every instance.
void BM_SaveReopenVerify(benchmark::State& state, long n, int buffers) {
  Stopwatch watch;
  for (auto _ : state) {
    state.PauseTiming();
    if (!open_copy(n, buffers, "reopen.mod")) return state.SkipWithError("open failed");
    for (long s = 1; s <= n; s += 10) {
      int value = 0;
      int p = GPTSEQ(kType, 1, static_cast<int>(s), value);
      int address = 0, length = 0;
      BUFDAT(kType, p, address, length);
      PUINVA(address, 1, length, static_cast<std::int32_t>(s));
    }
    state.ResumeTiming();
    watch.go();
    SAVFIL();
    close_model();
    if (!open_model("reopen.mod", "OLD")) return state.SkipWithError("reopen failed");
    int count = 0;
    ANTDAT(kType, count);
    if (count != n) return state.SkipWithError("wrong count after reopen");
    for (long s = 1; s <= n; ++s) {
      int value = 0;
      int p = GPTSEQ(kType, 1, static_cast<int>(s), value);
      int address = 0, length = 0;
      BUFDAT(kType, p, address, length);
      std::int32_t w[2] = {0, 0};
      GEINAR(address, 0, length, w, 2);
      if (w[0] != s - 1 || w[1] != ((s - 1) % 10 == 0 ? s : 0))
        return state.SkipWithError("verification failed");
    }
    watch.stop();
    state.PauseTiming();
    close_model();
    state.ResumeTiming();
  }
  report(state, n, buffers, watch);
}

// ---- Node creation against SQLite ----

constexpr int kReadUnit = 10;
constexpr int kNodeSuperelement = 1;  // the superelement that bench::open_model makes

// A grid of about n nodes without elements: 100 x 100, 400 x 250 or 1000 x 1000 nodes.
ifgen::GridSpec nodes_grid(long n) {
  ifgen::GridSpec spec;
  spec.type = kNodeSuperelement;
  spec.elements = false;
  spec.nx = n == 100000 ? 399 : static_cast<int>(std::lround(std::sqrt(static_cast<double>(n)))) - 1;
  spec.ny = n == 100000 ? 249 : spec.nx;
  return spec;
}

// The nodes of a grid as rows (number, x, y, z) in node order.
std::vector<std::array<double, 4>> grid_rows(const ifgen::GridSpec& spec) {
  std::vector<std::array<double, 4>> rows;
  for (int j = 0; j <= spec.ny; ++j)
    for (int i = 0; i <= spec.nx; ++i)
      rows.push_back({static_cast<double>(ifgen::node_number(spec, i, j, 0)),
                      spec.origin[0] + spec.spacing * i, spec.origin[1] + spec.spacing * j, spec.origin[2]});
  return rows;
}

// The rows inserted into a new SQLite database in one transaction, with the node number as the
// table's primary key, and the database closed. False on a failure.
bool sqlite_insert(const std::string& path, const std::vector<std::array<double, 4>>& rows) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db, "CREATE TABLE node(number INTEGER PRIMARY KEY, x REAL, y REAL, z REAL)", nullptr,
                         nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* insert = nullptr;
  ok = ok &&
       sqlite3_prepare_v2(db, "INSERT INTO node VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr) == SQLITE_OK;
  for (std::size_t i = 0; ok && i < rows.size(); ++i) {
    sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(rows[i][0]));
    for (int c = 1; c < 4; ++c) sqlite3_bind_double(insert, c + 1, rows[i][static_cast<std::size_t>(c)]);
    ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  return sqlite3_close(db) == SQLITE_OK && ok;
}

// range(0): n.
void BM_CreateNodes(benchmark::State& state) {
  const long n = state.range(0);
  const ifgen::GridSpec spec = nodes_grid(n);
  const std::string file = bench::file_of("nodes-" + std::to_string(n) + ".FEM");
  if (!std::filesystem::exists(file) && ifgen::write_grid_file(spec, file, kReadUnit) != 0)
    return state.SkipWithError("cannot generate the interface file");
  const std::vector<std::array<double, 4>> rows = grid_rows(spec);
  const std::string model = "NODES.MOD";
  double create = 0, baseline = 0;
  for (auto _ : state) {
    bench::remove_model(model);
    reset_params();
    bench::start_quiet_program(kDefaultBuffers, NTPALL);
    int status = 0, instance = 0;
    if (!bench::open_model(model, true)) return state.SkipWithError("cannot open the model file");
    NEWASU(0, kNodeSuperelement, instance, status);
    UnitOpen how;
    how.status = UnitStatus::Old;
    how.read_only = true;
    if (status != 0 || unit_open(kReadUnit, file, how) != 0)
      return state.SkipWithError("cannot set up the read");
    reset_card_reader();
    bool result = false, fatal = false;
    const auto begin = std::chrono::steady_clock::now();
    NODDST(false);
    REASEL(11, 0.001F, kReadUnit, kNodeSuperelement, true, result, fatal);
    BLDNXZ();
    int nodes = 0, keys = 0;
    CNTNOD(nodes, keys);
    bench::close_model();
    const double seconds = bench::seconds_since(begin);
    unit_close(kReadUnit);
    if (!result || fatal || nodes != static_cast<int>(rows.size()))
      return state.SkipWithError("the read failed");
    create += seconds;
    state.SetIterationTime(seconds);

    const auto inserting = std::chrono::steady_clock::now();
    if (!sqlite_insert(bench::file_of("nodes.sqlite"), rows)) return state.SkipWithError("SQLite failed");
    baseline += bench::seconds_since(inserting);
  }
  bench::remove_model(model);
  const double runs = static_cast<double>(state.iterations());
  state.counters["us_per_node"] = create * 1e6 / (runs * static_cast<double>(rows.size()));
  bench::report_baseline(state, create / runs, baseline / runs);
  bench::report_scaling(state, "create-nodes", n, create / runs);
}

BENCHMARK(BM_CreateNodes)
    ->Apply([](benchmark::internal::Benchmark* b) {
      bench::sizes(b, {10000, 100000, 1000000});
    })
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// Registers every benchmark for each pool, the smallest pool first.
int register_all() {
  bool smoke = env_set("KORVAL_BENCH_SMOKE");
  bool full = env_set("KORVAL_BENCH_FULL");
  long n = smoke ? 2000 : full ? 1000000 : 100000;
  std::vector<long> random_sizes = smoke ? std::vector<long>{1000} : std::vector<long>{10000, 100000};
  std::vector<int> pools = smoke ? std::vector<int>{kDefaultBuffers} : std::vector<int>{150, 1500, 15000};
  auto name = [](const std::string& what, long count, int buffers) {
    return what + "/n:" + std::to_string(count) + "/pool:" + std::to_string(buffers);
  };
  auto once = [](benchmark::internal::Benchmark* b) { b->Iterations(1)->Unit(benchmark::kMillisecond); };
  for (int pool : pools) {
    once(benchmark::RegisterBenchmark(name("CreateSequentialKeys", n, pool).c_str(), BM_CreateSequentialKeys,
                                      n, pool));
    for (long r : random_sizes)
      once(benchmark::RegisterBenchmark(name("CreateRandomKeys", r, pool).c_str(), BM_CreateRandomKeys, r,
                                        pool));
    once(benchmark::RegisterBenchmark(name("WalkGptnxt", n, pool).c_str(), BM_WalkGptnxt, n, pool));
    once(benchmark::RegisterBenchmark(name("WalkGptseq", n, pool).c_str(), BM_WalkGptseq, n, pool));
    for (int percent : {1, 10})
      once(benchmark::RegisterBenchmark(
          (name("Delete", n, pool) + "/percent:" + std::to_string(percent)).c_str(), BM_Delete, n, percent,
          pool));
    once(benchmark::RegisterBenchmark(name("SaveReopenVerify", n, pool).c_str(), BM_SaveReopenVerify, n,
                                      pool));
  }
  return 0;
}

const int registered = register_all();

}  // namespace
