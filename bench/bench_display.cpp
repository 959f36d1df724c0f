// DISPLAY at scale: the model drawing of an assembly holding one first-level
// superelement of n shell (4-node quadrilateral, type 24) or solid (8-node
// hexahedron, type 21) elements, in one view and in four, hidden lines off and
// on, on a counting driver. The drawing (project_s) is DRWMOD as the DISPLAY
// redraw calls it, after a first redraw that scaled the views. Beside it, in
// the same run (baseline_s), a bare loop that reads the same elements and
// nodes through the put/get library and sends the same segments (each face's
// outline, a move and its edges) through the same 4 x 4 view transform to the
// same driver with LINE3, in one picture. over_baseline is display over
// baseline (target: within 2 with hidden lines off), over_tenth the time over
// that of the size ten times smaller (target: at most 12). orders counts the
// driver's requests of one drawing.
//
// With hidden lines on, the faces are collected on the dummy device, resolved
// and the visible lines drawn on the driver (the sub-area redraw splitting
// where the hidden-line tables overflow).
//
// walk: the hierarchy walk (DRWLOP, first-level instances only) over an
// assembly that holds another twice, that one holding n instances of a
// one-node superelement: the second holding is a copied subtree. Beside it a
// bare pre-order walk (PREASU) reading each instance's type. over_tenth shows
// that the walk grows linearly.
//
// plot: PLOT's drawing (PLTTRE) of the shell model on the plot-file device
// (TAVEX-NEUTRAL, a .PLO file), beside the DISPLAY drawing of the same model
// (over_display; target: within 3).
//
// labels: LABEL's node symbols and numbers (DWNNSY) of the shell model's 10^4 and 10^5 nodes, each
// a pickable picture element; over_tenth shows that they grow linearly. The graphics window is not
// the input source here (this build has no window input), so no pick names are entered.
//
// Sizes: 10,000 (the only size of the smoke run) and 100,000 elements; the walk 100 and 1,000.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "assembly/graphics.h"
#include "assembly/mainprog.h"
#include "assembly/params.h"
#include "bench/bench_device.h"
#include "bench/bench_util.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/drivers/drivers.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "support/faldor.h"

using namespace korval;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDevice = 90;
constexpr int kFirstLevel = 1;
constexpr int kAssembly = 3;
constexpr int kBuffers = 150;
long requests = 0;

// A driver that counts what it gets and answers its capabilities: no text area, a plotter's device
// class, 16 colours, a picture area of side 1 and device scale 1.
void counting_driver(int& request) {
  ++requests;
  bench::answer_capabilities(request, 0, 2);
}

// A fresh program with the picture module on the counting driver, count views from the given eye.
void start_program(int views) {
  reset_params();
  reset_model_display();
  bench::start_quiet_program(kBuffers, NTPALL);
  set_tolerance_source(GETTOL);
  install_drawing_services();
  reset_picture();
  reset_kolp();
  put_drivers_in_place();
  set_driver(device_type_of(kDevice), counting_driver);
  KOLP();
  const std::array<int, 25> integers = {8, 19, 11, 17, 19, 19, 2, 11, 8, 5, 5, 5};
  const std::array<float, 25> reals = {1.5F, 7.5F, 20.0F, 10.0F, 4.0F, 10.0F, 0.0F, 2.0F, 2.0F};
  const std::array<int, 10> line_types = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  PICNIT(kDevice, {0.5F, -1.0F, 0.5F}, integers, line_types, 3, reals, 1);
  std::vector<float> eyes;
  std::vector<int> axes;
  const std::array<std::array<float, 3>, 4> directions = {
      {{0.5F, -1.0F, 0.5F}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}}};
  for (int k = 0; k < views; ++k) {
    eyes.insert(eyes.end(), directions[static_cast<std::size_t>(k)].begin(),
                directions[static_cast<std::size_t>(k)].end());
    axes.push_back(3);
  }
  SETCTB(eyes, axes, views);
  ACTDEV(kDevice);
  INIDEV();
}

// Superelement 1 (made with the model file) of n elements in a strip, shells (type 24) or solids (type 21),
// included once in assembly 3, which is current.
bool make_model(long n, bool solid) {
  // The fresh model file holds superelement 1 already.
  int status = 0, instance = 0;
  NEWASU(0, kFirstLevel, instance, status);
  if (status == 0) CURSEL(kFirstLevel, 0, status);
  if (status != 0) return false;
  const int per_layer = solid ? 4 : 2;
  std::vector<int> nodes;
  nodes.reserve(static_cast<std::size_t>((n + 1) * per_layer));
  for (long i = 0; i <= n; ++i)
    for (int k = 0; k < per_layer; ++k) {
      const std::array<float, 3> p = {static_cast<float>(i) * 0.01F, static_cast<float>(k % 2),
                                      static_cast<float>(k / 2)};
      int node = IPNONE;
      NEWNOD({kFirstLevel, 1, static_cast<int>(nodes.size()) + 1}, p, node, status);
      if (status != 0) return false;
      nodes.push_back(node);
    }
  for (long i = 0; i < n; ++i) {
    const auto at = [&](long layer, int k) { return nodes[static_cast<std::size_t>(layer * per_layer + k)]; };
    std::vector<int> e;
    if (solid)
      e = {at(i, 0), at(i, 1), at(i, 3), at(i, 2), at(i + 1, 0), at(i + 1, 1), at(i + 1, 3), at(i + 1, 2)};
    else
      e = {at(i, 0), at(i + 1, 0), at(i + 1, 1), at(i, 1)};
    int element = IPNONE;
    NEWELB(solid ? 21 : 24, static_cast<int>(i), true, e, static_cast<int>(e.size()), element, status);
    if (status != 0) return false;
  }
  NEWSEL(kAssembly, 0, status);
  if (status == 0) NEWASU(0, kAssembly, instance, status);
  if (status == 0) NEWASU(kAssembly, kFirstLevel, instance, status);
  if (status == 0) CURSEL(kAssembly, 0, status);
  int element = IPNONE;
  if (status == 0) NEWELS(kFirstLevel, instance, 0, 0, 0, element, status);
  if (status == 0) CURSEL(kAssembly, 0, status);
  return status == 0;
}

// The bare side: every element's faces as outlines through each view's transform, in one picture.
void bare_drawing(const std::vector<std::array<float, 16>>& views) {
  const int element_type = pg_layouts().element.type;
  int status = 0;
  CURSEL(kFirstLevel, 0, status);
  std::array<int, 27> nodes{};
  std::array<std::array<float, 3>, 8> points{};
  BGNPIC(1);
  for (int e = GPTNXT(element_type, 1); e != IPNONE; e = GPTNXT(element_type, e)) {
    int type = 0, count = 0;
    GELIDT(e, 207, type);
    GELBIP(e, 27, nodes, count);
    for (int k = 0; k < count && k < 8; ++k)
      GNODCO(nodes[static_cast<std::size_t>(k)], points[static_cast<std::size_t>(k)]);
    int faces = 0;
    ELMFAC(type, faces);
    for (const auto& m : views)
      for (int f = 1; f <= faces; ++f) {
        SideNodes side{};
        int n = 0;
        ELBNSD(type, f, n, side, status);
        for (int k = 0; k <= n; ++k) {
          const auto& p = points[static_cast<std::size_t>(side[static_cast<std::size_t>(k % n)] - 1)];
          LINE3(m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
                m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14], k == 0 ? 0 : 1);
        }
      }
  }
  ENDPIC();
}

// One DISPLAY drawing of a model of n elements.
void BM_Display(benchmark::State& state) {
  const long n = state.range(0);
  const bool solid = state.range(1) != 0;
  const int views = static_cast<int>(state.range(2));
  const bool hidden = state.range(3) != 0;
  bench::remove_model("display.mod");
  start_program(views);
  if (!bench::open_model("display.mod", true) || !make_model(n, solid)) {
    state.SkipWithError("the model could not be made");
    return;
  }
  SHIDDN(hidden);
  DRWINI(kAssembly, 0, 0);
  bool shown = false;
  DSPRDW(shown, true);  // scales the views
  double display = 0, baseline = 0;
  long orders = 0;
  // The bare side's views: a fit of the strip's box in each quarter (or the whole area).
  std::vector<std::array<float, 16>> plain(static_cast<std::size_t>(views));
  for (int v = 0; v < views; ++v) {
    const float f = 0.9F / (static_cast<float>(n) * 0.01F + 1.0F) / (views == 1 ? 1.0F : 2.0F);
    plain[static_cast<std::size_t>(v)] = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, f, 0, 0.05F, 0.05F, 0, 1};
  }
  for (auto _ : state) {
    requests = 0;
    auto t0 = Clock::now();
    DRWMOD(true, 0, true);
    display += bench::seconds_since(t0);
    orders = requests;
    t0 = Clock::now();
    bare_drawing(plain);
    baseline += bench::seconds_since(t0);
  }
  state.counters["orders"] = static_cast<double>(orders);
  bench::report_baseline(state, display, baseline);
  bench::report_scaling(
      state, "display" + std::to_string(solid) + std::to_string(views) + std::to_string(hidden), n, display);
  bench::close_model();
}

// PLOT's drawing of the shell model on the plot-file device (TAVEX-NEUTRAL, a .PLO file), beside
// its DISPLAY drawing.
void BM_Plot(benchmark::State& state) {
  const long n = state.range(0);
  bench::remove_model("plot.mod");
  start_program(1);
  if (!bench::open_model("plot.mod", true) || !make_model(n, false)) {
    state.SkipWithError("the model could not be made");
    return;
  }
  DRWINI(kAssembly, 0, 0);
  bool shown = false;
  DSPRDW(shown, true);
  int unit = 15, status = 0;
  std::string extension(8, ' ');
  OPNPLT(13, unit, bench::scratch_folder() + "/", "plot", extension, status);
  if (status != 0) {
    state.SkipWithError("the plot file did not open");
    return;
  }
  double display = 0, plot = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    DRWMOD(true, 0, true);
    display += bench::seconds_since(t0);
    t0 = Clock::now();
    ACTDEV(13);
    INIDEV();
    PLTTRE(kUnitTransformation, kAssembly, 0, 0, 1.0F, 1, 3, GPIINT(4), 6, 0, 5.0F, status);
    PICCLR();
    ACTDEV(kDevice);
    INIDEV();
    plot += bench::seconds_since(t0);
  }
  ENDDEV(13);
  CLSPLT(13, unit, status);
  state.counters["display_s"] = display;
  state.counters["plot_s"] = plot;
  state.counters["over_display"] = display > 0 ? plot / display : 0.0;
  bench::close_model();
}

// LABEL's node labels (symbols and internal numbers) of the shell model's nodes, each a pickable
// picture element.
void BM_Labels(benchmark::State& state) {
  const long n = state.range(0);
  bench::remove_model("labels.mod");
  start_program(1);
  if (!bench::open_model("labels.mod", true) || !make_model(n, false)) {
    state.SkipWithError("the model could not be made");
    return;
  }
  DRWINI(kAssembly, 0, 0);
  bool shown = false;
  DSPRDW(shown, true);
  int status = 0;
  CURSEL(kFirstLevel, 0, status);
  LabelOptions l;
  l.node_symbol_kind = 1;
  l.number_kind = 1;
  l.node_symbol_size = 1.5F;
  l.number_size = 2.0F;
  double labels = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    DWNNSY(kUnitTransformation, 0, 0, l, 8);
    labels += bench::seconds_since(t0);
  }
  state.counters["nodes"] = static_cast<double>(2 * (n + 1));
  state.counters["labels_s"] = labels;
  bench::report_scaling(state, "labels", n, labels);
  bench::close_model();
}

// The walk over an assembly holding another twice, that one holding n one-node instances.
void BM_Walk(benchmark::State& state) {
  const long n = state.range(0);
  bench::remove_model("walk.mod");
  start_program(1);
  if (!bench::open_model("walk.mod", true)) {
    state.SkipWithError("no model");
    return;
  }
  int status = 0, instance = 0;
  NEWASU(0, kFirstLevel, instance, status);
  NEWSEL(4, 0, status);
  NEWASU(0, 4, instance, status);
  for (long i = 0; i < n && status == 0; ++i) {
    NEWASU(4, kFirstLevel, instance, status);
    CURSEL(4, 0, status);
    int element = IPNONE;
    NEWELS(kFirstLevel, instance, 0, 0, 0, element, status);
  }
  NEWSEL(5, 0, status);
  NEWASU(0, 5, instance, status);
  for (int copy = 0; copy < 2 && status == 0; ++copy) {
    NEWASU(5, 4, instance, status);
    CURSEL(5, 0, status);
    int element = IPNONE;
    NEWELS(4, instance, 0, 0, 0, element, status);
  }
  if (status != 0) {
    state.SkipWithError("the tree could not be made");
    return;
  }
  int start = IPNONE;
  GIPASU(5, 1, start, status);
  double walk = 0, baseline = 0;
  long seen = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    bool done = false, first = true;
    int next = start, type = 0, index = 0;
    TransformationMatrix t{};
    seen = 0;
    for (;;) {
      DRWLOP(first, true, 0, 0, next, done, next, type, index, t, status);
      first = false;
      if (done || status != 0) break;
      ++seen;
    }
    walk += bench::seconds_since(t0);
    t0 = Clock::now();
    int stop = IPNONE, p = start, sum = 0;
    SPRASU(start, stop, status);
    for (PREASU(p, p, status); p != stop && p != IPNONE; PREASU(p, p, status)) {
      int type2 = 0;
      GASUDT(p, 204, type2, status);
      sum += type2;
    }
    benchmark::DoNotOptimize(sum);
    baseline += bench::seconds_since(t0);
  }
  state.counters["instances"] = static_cast<double>(seen);
  bench::report_baseline(state, walk, baseline);
  bench::report_scaling(state, "walk", n, walk);
  bench::close_model();
}

void display_sizes(benchmark::internal::Benchmark* b) {
  const bool smoke = bench::env_set("KORVAL_BENCH_SMOKE");
  for (long n : {10000L, 100000L}) {
    for (int solid : {0, 1})
      for (int views : {1, 4})
        for (int hidden : {0, 1}) {
          b->Args({n, solid, views, hidden});
          if (smoke) return;
        }
  }
}

}  // namespace

BENCHMARK(BM_Display)
    ->Apply(display_sizes)
    ->ArgNames({"n", "solid", "views", "hidden"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Plot)
    ->Apply([](benchmark::internal::Benchmark* b) {
      bench::sizes(b, {10000, 100000});
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Labels)
    ->Apply([](benchmark::internal::Benchmark* b) {
      bench::sizes(b, {5000, 50000});
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Walk)
    ->Apply([](benchmark::internal::Benchmark* b) {
      bench::sizes(b, {100, 1000});
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
