// Elements and loads at scale, in one superelement of a model file: creation
// of 8-node elements on a cubic grid of nodes (NEWELB with the node pointers,
// each linked from its node); a load on every node in one load case, and on
// every node in each of 100 load cases (NEWLOD and PLODAR); deletion of 10% of
// the elements, chosen at random (DELEL, which unlinks them from their nodes).
//
// Sizes: m^3 elements on (m + 1)^3 nodes for 125 (the only size of the smoke
// run, KORVAL_BENCH_SMOKE), about 10,000 and about 100,000 elements; the
// loads in 100 load cases run at 125, 1,000 and 10,000 elements (10^4
// elements already make 1.2 million loads). The pool holds 4,000 buffers (256 MB), so the figures
// measure the data structures and not the disk.
//
// What the figures mean: items are elements created, loads made or elements
// deleted; us_per_item is the time of one. It must not grow with the model:
// from 10^4 to 10^5 elements the time per item stays about the same. A load
// searches its node's chain of heads (one head per load case already loaded
// at the node), so in 100 load cases a load costs more than in one, but the
// same at every size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"

using namespace korval;

namespace {

constexpr int kBuffers = 4000;
constexpr int kElementType = 8;  // number value of the elements
constexpr int kLoadKind = 2;     // node loads

using bench::close_model;
using bench::file_of;
using bench::open_model;
using bench::seconds_since;

// The superelement directory's types: nodes, elements and loads.
void declare_types(int& status) {
  NTPNOD("KORVAL", status);
  if (status == 0) NTPEL("KORVAL", status);
  if (status == 0) NTPLOD("KORVAL", status);
}

// A fresh program with the put/get library started as the assembly program starts it.
void start() {
  bench::start_putget(kBuffers, declare_types);
}

// The edge of the cube of about n elements.
int edge_of(long n) {
  return static_cast<int>(std::lround(std::cbrt(static_cast<double>(n))));
}

// The (m + 1)^3 nodes of the grid, node (i, j, k) with external number 1 + i + j (m + 1) +
// k (m + 1)^2; their pointers in that order.
bool create_nodes(int m, std::vector<int>& nodes) {
  const int p = m + 1;
  nodes.clear();
  for (int k = 0; k < p; ++k)
    for (int j = 0; j < p; ++j)
      for (int i = 0; i < p; ++i) {
        const std::array<float, 3> xyz{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
        int node = IPNONE, status = 0;
        NEWNOD({1, 0, static_cast<std::int32_t>(nodes.size() + 1)}, xyz, node, status);
        if (status != 0 || node == IPNONE) return false;
        nodes.push_back(node);
      }
  return true;
}

// The nodes in storage order, which is creation order.
std::vector<int> nodes_of_model() {
  std::vector<int> nodes;
  int node = IPNONE;
  for (GFINOD(node); node != IPNONE; GNXNOD(node, node)) nodes.push_back(node);
  return nodes;
}

// The 8 nodes of each of the m^3 hexahedra.
std::vector<std::array<int, 8>> connectivity(int m, const std::vector<int>& nodes) {
  const int p = m + 1;
  auto at = [&](int i, int j, int k) { return nodes[static_cast<std::size_t>(i + p * (j + p * k))]; };
  std::vector<std::array<int, 8>> hexes;
  hexes.reserve(static_cast<std::size_t>(m) * m * m);
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i)
        hexes.push_back({at(i, j, k), at(i + 1, j, k), at(i + 1, j + 1, k), at(i, j + 1, k), at(i, j, k + 1),
                         at(i + 1, j, k + 1), at(i + 1, j + 1, k + 1), at(i, j + 1, k + 1)});
  return hexes;
}

// Creates the elements, numbered 1 ... in order; false when one fails.
bool create_elements(const std::vector<std::array<int, 8>>& hexes) {
  for (std::size_t e = 0; e < hexes.size(); ++e) {
    int element = IPNONE, status = 0;
    NEWELB(kElementType, static_cast<int>(e + 1), true, hexes[e], 8, element, status);
    if (status != 0 || element == IPNONE) return false;
  }
  return true;
}

// A saved model of the grid for about n elements: its nodes only, or its nodes and elements.
std::string template_of(long n, bool with_elements) {
  std::string name = "template-" + std::to_string(n) + (with_elements ? "-elements" : "-nodes") + ".mod";
  if (!std::filesystem::exists(file_of(name))) {
    start();
    if (!open_model(name, true)) std::abort();
    std::vector<int> nodes;
    if (!create_nodes(edge_of(n), nodes)) std::abort();
    if (with_elements && !create_elements(connectivity(edge_of(n), nodes))) std::abort();
    close_model();
  }
  return name;
}

// A copy of the template opened in a fresh program.
bool open_copy(long n, bool with_elements, const std::string& name) {
  return bench::open_copy(template_of(n, with_elements), name, start);
}

// The shared report and the number of items of one run.
void report(benchmark::State& state, long items, double seconds) {
  bench::report(state, items, seconds);
  state.counters["items"] = static_cast<double>(items);
}

// The elements of the grid created on its nodes, with their node-element links.
void BM_CreateElements(benchmark::State& state) {
  const long n = state.range(0);
  const int m = edge_of(n);
  double seconds = 0;
  long created = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!open_copy(n, false, "create.mod")) return state.SkipWithError("open failed");
    const auto hexes = connectivity(m, nodes_of_model());
    created = static_cast<long>(hexes.size());
    state.ResumeTiming();
    auto begun = std::chrono::steady_clock::now();
    if (!create_elements(hexes)) return state.SkipWithError("NEWELB failed");
    seconds += seconds_since(begun);
    state.PauseTiming();
    int count = 0, links = 0;
    CNTEL(count);
    GNODID(hexes[0][6], 202, links);  // an inner corner node of the first element
    if (count != created || links != (m > 1 ? 8 : 1)) return state.SkipWithError("wrong model");
    close_model();
    state.ResumeTiming();
  }
  report(state, created, seconds);
}

// A load of 6 reals on every node in each of cases load cases, load case after load case.
void BM_NodeLoads(benchmark::State& state, int cases) {
  const long n = state.range(0);
  double seconds = 0;
  long made = 0;
  const std::array<std::int32_t, 1> form{1};
  const std::array<float, 6> values{1, 2, 3, 4, 5, 6};
  for (auto _ : state) {
    state.PauseTiming();
    if (!open_copy(n, true, "loads.mod")) return state.SkipWithError("open failed");
    const std::vector<int> nodes = nodes_of_model();
    made = static_cast<long>(nodes.size()) * cases;
    state.ResumeTiming();
    auto begun = std::chrono::steady_clock::now();
    for (int lc = 1; lc <= cases; ++lc)
      for (int node : nodes) {
        int record = IPNONE, status = 0;
        NEWLOD(lc, kLoadKind, node, 1, {}, 1, 6, record, status);
        if (status != 0 || record == IPNONE) return state.SkipWithError("NEWLOD failed");
        PLODAR(record, 1, form, 6, values);
      }
    seconds += seconds_since(begun);
    state.PauseTiming();
    int load_cases = 0, heads = 0, records = 0;
    CNTLOD(213, load_cases);
    CNTLOD(214, heads);
    CNTLOD(216, records);
    if (load_cases != cases || heads != made || records != made) return state.SkipWithError("wrong loads");
    close_model();
    state.ResumeTiming();
  }
  report(state, made, seconds);
}

// Deletes 10% of the elements, chosen at random.
void BM_DeleteElements(benchmark::State& state) {
  const long n = state.range(0);
  double seconds = 0;
  long victims = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!open_copy(n, true, "delete.mod")) return state.SkipWithError("open failed");
    std::vector<int> elements;
    int element = IPNONE;
    for (GFIEL(element); element != IPNONE; GNXEL(element, element)) elements.push_back(element);
    std::shuffle(elements.begin(), elements.end(), std::mt19937(23));
    elements.resize(elements.size() / 10);
    victims = static_cast<long>(elements.size());
    int before = 0;
    CNTEL(before);
    state.ResumeTiming();
    auto begun = std::chrono::steady_clock::now();
    for (int victim : elements) {
      int status = 0;
      DELEL(victim, status);
      if (status != 0) return state.SkipWithError("DELEL failed");
    }
    seconds += seconds_since(begun);
    state.PauseTiming();
    int after = 0;
    CNTEL(after);
    if (after != before - victims) return state.SkipWithError("wrong element count");
    close_model();
    state.ResumeTiming();
  }
  report(state, victims, seconds);
}

int register_all() {
  auto each = [](benchmark::internal::Benchmark* b, std::initializer_list<long> sizes) {
    bench::sizes(b, sizes);
    b->Iterations(1)->Unit(benchmark::kMillisecond);
  };
  each(benchmark::RegisterBenchmark("CreateElements", BM_CreateElements), {125, 10000, 100000});
  each(benchmark::RegisterBenchmark("NodeLoads/cases:1", BM_NodeLoads, 1), {125, 10000, 100000});
  each(benchmark::RegisterBenchmark("NodeLoads/cases:100", BM_NodeLoads, 100), {125, 1000, 10000});
  each(benchmark::RegisterBenchmark("DeleteElements/percent:10", BM_DeleteElements), {125, 10000, 100000});
  return 0;
}

const int registered = register_all();

}  // namespace
