// The search trees at scale: n random keys (one key word, one integer each)
// are inserted, each looked up once and each deleted once, in shuffled
// orders, in the in-memory B-tree (work storage) and in the tree kept in the
// model file; std::multimap does the same operations on the same keys in the
// same run, so that the ratio says how far each tree is from it.
//
// Sizes: KORVAL_BENCH_SMOKE runs 1,000 keys (the smoke run of "make test");
// a plain run uses 100,000; KORVAL_BENCH_FULL uses 1,000,000. The file tree
// runs with a pool of 1,500 buffers (the default 150 in the smoke run), which
// holds a tree of 10^6 entries, so the run measures the tree and not the disk.
//
// Counters per phase (insert, search, delete): <phase>_us (microseconds per
// operation in the tree), <phase>_map_us (in std::multimap) and
// <phase>_ratio (tree / multimap).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "shell/workstore.h"
#include "support/btree.h"
#include "support/files.h"

using namespace korval;

namespace {

constexpr int kUnit = 21;
constexpr int kTreeType = 191;

using bench::env_set;
using bench::scratch_folder;

// The keys of a run and the orders of its searches and deletions.
struct Plan {
  std::vector<std::int32_t> keys;
  std::vector<std::size_t> search_order, delete_order;
};

Plan plan_of(long n) {
  std::mt19937 rng(1126);
  Plan p;
  p.keys.resize(static_cast<std::size_t>(n));
  for (std::int32_t& k : p.keys) k = static_cast<std::int32_t>(rng());
  p.search_order.resize(p.keys.size());
  std::iota(p.search_order.begin(), p.search_order.end(), std::size_t{0});
  p.delete_order = p.search_order;
  std::shuffle(p.search_order.begin(), p.search_order.end(), rng);
  std::shuffle(p.delete_order.begin(), p.delete_order.end(), rng);
  return p;
}

// The seconds of each phase.
struct Times {
  double insert = 0, search = 0, remove = 0;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the plan on a structure with insert(key, value), find(key) -> bool and erase(key) -> bool;
// false when a search or deletion missed.
template <class Structure>
bool run(Structure& s, const Plan& p, Times& t) {
  auto start = std::chrono::steady_clock::now();
  for (std::size_t j = 0; j < p.keys.size(); ++j) s.insert(p.keys[j], static_cast<std::int32_t>(j));
  t.insert += seconds_since(start);
  bool ok = true;
  start = std::chrono::steady_clock::now();
  for (std::size_t j : p.search_order) ok = s.find(p.keys[j]) && ok;
  t.search += seconds_since(start);
  start = std::chrono::steady_clock::now();
  for (std::size_t j : p.delete_order) ok = s.erase(p.keys[j]) && ok;
  t.remove += seconds_since(start);
  return ok && s.empty();
}

struct Multimap {
  std::multimap<std::int32_t, std::int32_t> map;
  void insert(std::int32_t key, std::int32_t value) { map.emplace(key, value); }
  bool find(std::int32_t key) {
    auto it = map.find(key);
    if (it == map.end()) return false;
    benchmark::DoNotOptimize(it->second);
    return true;
  }
  bool erase(std::int32_t key) {
    auto it = map.find(key);
    if (it == map.end()) return false;
    map.erase(it);
    return true;
  }
  bool empty() const { return map.empty(); }
};

// The in-memory tree with duplicate keys, in a fresh work storage.
struct MemoryTree {
  BTreeHandle handle = 0;
  MemoryTree() {
    ResetWorkStorage();
    BTRNEW(handle, 1, 1, false);
  }
  ~MemoryTree() { BTRFRE(handle); }
  void insert(std::int32_t key, std::int32_t value) {
    std::array<std::int32_t, 1> k{key}, r{value};
    bool inserted = false;
    BTRINS(handle, k, r, inserted);
  }
  bool find(std::int32_t key) {
    std::array<std::int32_t, 1> k{key}, r{};
    int sequence = 0;
    bool found = false;
    BTRGET(handle, k, sequence, r, found);
    benchmark::DoNotOptimize(r[0]);
    return found;
  }
  bool erase(std::int32_t key) {
    std::array<std::int32_t, 1> k{key};
    return BTRDEL(handle, k, 0);
  }
  bool empty() {
    std::array<std::int32_t, 1> k{}, r{};
    int sequence = 0;
    bool found = true;
    BTRFST(handle, k, sequence, r, found);
    return !found;
  }
};

// The tree kept in a new model file, in its main directory, with a pool of the given size.
struct FileTree {
  int root = IPNONE;
  bool ready = false;
  explicit FileTree(int buffers) {
    std::error_code ec;
    std::filesystem::remove(scratch_folder() + "/tree.mod", ec);
    std::filesystem::remove(scratch_folder() + "/tree.mod-journal", ec);
    reset_togrim();
    FSSIZE(1, buffers);
    TOGRIM(4, 4, 4, 4, 4, 8);
    int io = 0, st = 0, owner = 0, prev = 0, next = 0;
    OPNDAF(kUnit, scratch_folder() + "/", "tree.mod", "", "NEW", kRecordWords, io);
    if (io != 0) return;
    NITFIL(kUnit, -1, st);
    if (st != 0 || NEWDIR(kUnit, -1, 0, st) != 1) return;
    CURDIR(kUnit, -1, 1, owner, prev, next, st);
    if (st != 0) return;
    NTPBTR(kTreeType, st);
    if (st != 0) return;
    NEWBTR(kTreeType, root, 1, 1, 0, st);
    ready = st == 0;
  }
  ~FileTree() {
    int io = 0;
    CLSFIL(kUnit, -1);
    CLSUNI(kUnit, io);
    reset_togrim();
  }
  void insert(std::int32_t key, std::int32_t value) {
    std::array<std::int32_t, 1> k{key}, v{value};
    int status = 0;
    PUTBTR(kTreeType, root, k, v, {}, status);
    if (status != 0) std::abort();
  }
  bool find(std::int32_t key) {
    std::array<std::int32_t, 1> k{key}, v{};
    int duplicate = 0;
    bool found = false;
    GETBTR(kTreeType, root, k, duplicate, v, {}, found);
    benchmark::DoNotOptimize(v[0]);
    return found;
  }
  bool erase(std::int32_t key) {
    std::array<std::int32_t, 1> k{key};
    return DLFBTR(kTreeType, root, k, 0);
  }
  bool empty() {
    std::array<std::int32_t, 1> k{INT32_MIN};
    int duplicate = -2;
    bool found = true;
    NXTBTR(kTreeType, root, k, duplicate, found);
    return !found;
  }
};

void report(benchmark::State& state, long n, const Times& tree, const Times& map) {
  double ops = static_cast<double>(n) * static_cast<double>(state.iterations());
  auto per_op = [&](double seconds) { return ops > 0 ? seconds * 1e6 / ops : 0.0; };
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  state.SetItemsProcessed(static_cast<std::int64_t>(3 * ops));
  state.counters["insert_us"] = per_op(tree.insert);
  state.counters["insert_map_us"] = per_op(map.insert);
  state.counters["insert_ratio"] = ratio(tree.insert, map.insert);
  state.counters["search_us"] = per_op(tree.search);
  state.counters["search_map_us"] = per_op(map.search);
  state.counters["search_ratio"] = ratio(tree.search, map.search);
  state.counters["delete_us"] = per_op(tree.remove);
  state.counters["delete_map_us"] = per_op(map.remove);
  state.counters["delete_ratio"] = ratio(tree.remove, map.remove);
}

void BM_MemoryTree(benchmark::State& state, long n) {
  const Plan p = plan_of(n);
  Times tree, map;
  for (auto _ : state) {
    Multimap m;
    if (!run(m, p, map)) return state.SkipWithError("multimap missed a key");
    MemoryTree t;
    if (t.handle == 0) return state.SkipWithError("no work storage");
    if (!run(t, p, tree)) return state.SkipWithError("in-memory tree missed a key");
  }
  report(state, n, tree, map);
}

void BM_FileTree(benchmark::State& state, long n, int buffers) {
  const Plan p = plan_of(n);
  Times tree, map;
  for (auto _ : state) {
    Multimap m;
    if (!run(m, p, map)) return state.SkipWithError("multimap missed a key");
    FileTree t(buffers);
    if (!t.ready) return state.SkipWithError("model file not made");
    if (!run(t, p, tree)) return state.SkipWithError("file tree missed a key");
  }
  report(state, n, tree, map);
}

int register_all() {
  bool smoke = env_set("KORVAL_BENCH_SMOKE");
  bool full = env_set("KORVAL_BENCH_FULL");
  long n = smoke ? 1000 : full ? 1000000 : 100000;
  int pool = smoke ? kDefaultBuffers : 1500;
  auto once = [](benchmark::internal::Benchmark* b) { b->Iterations(1)->Unit(benchmark::kMillisecond); };
  std::string size = "/n:" + std::to_string(n);
  once(benchmark::RegisterBenchmark(("MemoryTree" + size).c_str(), BM_MemoryTree, n));
  once(benchmark::RegisterBenchmark(("FileTree" + size + "/pool:" + std::to_string(pool)).c_str(),
                                    BM_FileTree, n, pool));
  return 0;
}

const int registered = register_all();

}  // namespace
