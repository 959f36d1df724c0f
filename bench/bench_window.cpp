// The graphics window as the command source, each beside the plainest way of
// the same work in the same run.
//   hover: the reader's hover over a picture of n pickable node labels on a
//          screen redrawn from the display file, drawn as LABEL draws node
//          triplets in hardware characters: each node a pickable picture of
//          its own (PSGBEG, its named groups, a point at the node and the
//          text "1.1.k" in five pieces, PSGEND); the hover is the core's hit
//          search at the pointer with the 3 mm aperture, the next hits, the
//          items looked up and the message shown (first_hover_s: the first
//          hover over the labels, which finds the extents of the pictures
//          and builds the grid of the hit search). Beside it a bare loop
//          testing the same point against the same n label boxes (the
//          screen's text extent) and node points. Both counts of the labels
//          found are printed (items_per_hover, plain_items_per_hover).
//   list:  the list area with 100 entries drawn (frame, the 100 framed and
//          pickable lines, the hit texts); beside it the same 100 texts
//          written bare at their lines with CHARC.
//   write: WRITE (WRISEL) of the n-node assembly of the WRITE benchmarks with
//          window input on, which shows its progress bar in the command-line
//          area; beside it the same write with window input off (target:
//          within 1.1x). The two alternate on the same model. Sizes: 10^4
//          nodes (the smoke run) and 10^5.
// Counters: <name>_s and plain_<name>_s (each side's time), <name>_ratio, and ns per item.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/bench_write.h"
#include "cmdinput/state.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/text.h"
#include "graphics/core/transform.h"
#include "interface/interface.h"
#include "support/units.h"
#include "picture/cmdline.h"
#include "picture/picture.h"

using namespace korval;

namespace {

using bench::report;

constexpr int kScreen = 72;
constexpr int kNodeKind = 10;
std::array<float, 2> pointer{};
std::array<float, 2> aperture{};  // the hit tool's, as the screen keeps it
long driver_requests = 0;

// A screen of storage class 4, as the real one answers: 800 x 600 pixel windows, selective erase
// and its own text measure ('J': the text spans its baseline and up vectors); the hit tool keeps the
// aperture set for it and leaves the search to the core at the pointer; device-window orders are
// accepted.
void screen_driver(int& request) {
  DriverBlock& b = driver_block();
  ++driver_requests;
  if (request != kControlRequest) return;
  switch (control_letter_of(b.control)) {
    case kOpenLetter:
      b.word(3) = 4;
      b.word(4) = kMeasuresText | kSelectiveErase;
      b.word(5) = 0;
      break;
    case kCapabilityLetter: {
      for (int k = 1; k <= 18; ++k) b.item(k) = 0;
      b.item(18) = 256;
      const std::array<float, 6> reals = {800.0F / 600.0F, 1.0F, 10000.0F, 0.265F * 600.0F / 1000.0F,
                                          1.0F / 600.1F, 1.0F};
      for (int k = 1; k <= 6; ++k) b.set_cap(k, reals[static_cast<std::size_t>(k - 1)]);
      break;
    }
    case kEscapeGiveLetter:
      if (b.status == 3 && b.item(1) == 5) aperture = {b.cap(1), b.cap(2)};
      break;
    case kEscapeReturnLetter:
      for (int k = 1; k <= 10; ++k) b.item(k) = 0;
      b.item(1) = -1;
      b.set_cap(1, pointer[0]);
      b.set_cap(2, pointer[1]);
      b.set_cap(3, aperture[0]);
      b.set_cap(4, aperture[1]);
      if (b.word(1) >= 0 && b.word(1) < 100) b.item(b.word(1) + 1) = 3;
      break;
    case kClearLetter:
      b.status = 0;
      break;
    default:
      break;
  }
}

// The module started on the screen with window input on and the kind NODE asked for.
void start_window() {
  reset_picture();
  reset_kolp();
  set_driver(device_type_of(kScreen), screen_driver);
  set_graphics_error_exit([](GraphicsCallState& st) {
    std::fprintf(stderr, "graphics error %d routine %d argument %d severity %d value %d\n", st[0], st[1], st[2], st[3], st[5]);
  });
  KOLP();
  const std::array<int, 25> integers = {8, 19, 11, 17, 19, 19, 2, 11, 8, 5, 5, 5};
  const std::array<float, 25> reals = {1.5F, 7.5F, 20.0F, 10.0F, 4.0F, 10.0F, 0.0F, 2.0F, 2.0F};
  const std::array<int, 10> line_types = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  PICNIT(kScreen, {0.0F, 0.0F, 1.0F}, integers, line_types, 3, reals, 1);
  PWDUNT(5);
  PWDMOD(1);
  PCKREG(kNodeKind, "NODE", 8, 1);
  PCKVAL(kNodeKind, 1);
}

// n label positions in the picture area.
std::vector<std::array<float, 2>> labels(long n) {
  std::mt19937 random(4711);
  std::uniform_real_distribution<float> x(0.05F, 1.25F), y(0.05F, 0.95F);
  std::vector<std::array<float, 2>> out(static_cast<std::size_t>(n));
  for (auto& p : out) p = {x(random), y(random)};
  return out;
}

// The label characters' width and height (normalised units: the window is the viewport).
constexpr float kCharWidth = 0.004F;
constexpr float kCharHeight = 0.006F;

// The digits of a positive number.
int digits(int v) {
  return static_cast<int>(std::to_string(v).size());
}

// The label of node k (from 1): the triplet "1.1.k", as many characters.
int label_characters(int k) {
  return 4 + digits(k);
}

// The n labels, each a pickable node item drawn as LABEL draws a node triplet in hardware
// characters: a picture of its own begun by PSGBEG (the first restarting the item count), its
// named groups, the node's point (a move and a draw to it), then "1", ".", "1", "." and the node
// number, each written at the pen, which moves on by its field.
void draw_labels(const std::vector<std::array<float, 2>>& at) {
  const std::array<float, 4> area = {0.0F, 800.0F / 600.0F, 0.0F, 1.0F};
  WINDW(area);
  VPORT(area);
  SOFCHA(0);
  constexpr int kColour = 8;
  const std::array<int, 1> data = {3};
  const std::array<int, 1> dot = {'.'};
  for (std::size_t k = 0; k < at.size(); ++k) {
    const int node = static_cast<int>(k) + 1;
    const std::array<int, 3> triplet = {1, 1, node};
    PSGBEG(kNodeKind, node, node == 1 ? 1 : 0, kColour, data);
    SETCOL(kColour);
    PBNAMN(kNodeKind, std::to_string(node), triplet, 3);
    const float x = at[k][0], y = at[k][1];
    LINE(x, y, 0);
    LINE(x, y, 1);
    CSIZES(kCharWidth, kCharHeight);
    float pen = x;
    const auto piece = [&](int width, const auto& write) {
      LINE(pen, y, 0);
      write();
      pen += static_cast<float>(width) * kCharWidth;
    };
    piece(1, [] { CHARI(1, 1); });
    piece(1, [&] { CHARA(dot, 1); });
    piece(1, [] { CHARI(1, 1); });
    piece(1, [&] { CHARA(dot, 1); });
    piece(digits(node), [&] { CHARI(node, digits(node)); });
    PENAMN();
    PSGEND();
  }
  SOFCHA(1);
}

// A label as the bare loop sees it, in stored units: the node's point and the text's box.
struct LabelBox {
  int x, y;
  int x0, x1, y0, y1;
};

// A coordinate in stored units (the window is the viewport): v * 8192 + 0.5, truncated.
int stored(float v) {
  return static_cast<int>(v * 8192.0F + 0.5F);
}

std::vector<LabelBox> label_boxes(const std::vector<std::array<float, 2>>& at) {
  std::vector<LabelBox> boxes;
  boxes.reserve(at.size());
  for (std::size_t k = 0; k < at.size(); ++k) {
    const float x = at[k][0], y = at[k][1];
    const float width = static_cast<float>(label_characters(static_cast<int>(k) + 1)) * kCharWidth;
    boxes.push_back({stored(x), stored(y), stored(x), stored(x + width), stored(y), stored(y + kCharHeight)});
  }
  return boxes;
}

void BM_Hover(benchmark::State& state) {
  const long n = state.range(0);
  const std::vector<std::array<float, 2>> at = labels(n);
  start_window();
  draw_labels(at);
  const std::vector<LabelBox> boxes = label_boxes(at);
  constexpr int kHovers = 20;
  std::vector<std::array<float, 2>> where;
  for (int k = 0; k < kHovers; ++k) {
    const auto& p = at[static_cast<std::size_t>(k * 7919 % n)];
    where.push_back({p[0] + 0.005F, p[1] + 0.002F});
  }
  // The first hover finds every picture's extent and builds the grid: timed apart (first_hover_s).
  pointer = where.back();
  const auto first = std::chrono::steady_clock::now();
  hover_items();
  state.counters["first_hover_s"] = bench::seconds_since(first);
  double module = 0, plain = 0;
  long found = 0, plain_found = 0;
  for (auto _ : state) {
    for (const auto& p : where) {
      // The reader's wait loop draws the command-line and list areas (in the panel buffer) before it
      // waits for the next event: not counted, but the hover must find its walk kept.
      state.PauseTiming();
      PWDCMD("", 0);
      PWDLST();
      state.ResumeTiming();
      const auto start = std::chrono::steady_clock::now();
      pointer = p;
      found += hover_items();
      module += bench::seconds_since(start);
    }
    const auto start = std::chrono::steady_clock::now();
    const int ax = static_cast<int>(aperture[0] * 4096.0F), ay = static_cast<int>(aperture[1] * 4096.0F);
    for (const auto& p : where) {
      const int x = static_cast<int>(p[0] * 8192.0F), y = static_cast<int>(p[1] * 8192.0F);
      for (const LabelBox& l : boxes)
        if ((std::abs(l.x - x) <= ax && std::abs(l.y - y) <= ay) || (x >= l.x0 && x <= l.x1 && y >= l.y0 && y <= l.y1))
          ++plain_found;
    }
    plain += bench::seconds_since(start);
  }
  benchmark::DoNotOptimize(found);
  benchmark::DoNotOptimize(plain_found);
  report(state, "hover", module, plain, kHovers);
  const double hovers = static_cast<double>(state.iterations()) * kHovers;
  state.counters["items_per_hover"] = static_cast<double>(found) / hovers;
  state.counters["plain_items_per_hover"] = static_cast<double>(plain_found) / hovers;
  // The figure means nothing when the hover finds nothing.
  if (found == 0 && plain_found > 0) state.SkipWithError("the hover found no label");
}
BENCHMARK(BM_Hover)->Apply([](benchmark::internal::Benchmark* b) { bench::sizes(b, {1000, 10000, 100000}); })
    ->Unit(benchmark::kMicrosecond);

void BM_ListArea(benchmark::State& state) {
  start_window();
  std::vector<std::string> entries;
  for (int k = 0; k < 100; ++k) entries.push_back("ENTRY-NUMBER-" + std::to_string(k));
  PWDALT(5, entries, " ", 3, false, true);
  double module = 0, plain = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    PWDLST();
    module += bench::seconds_since(start);
    const std::array<float, 4> area = {0.0F, 800.0F / 600.0F, 0.0F, 1.0F};
    start = std::chrono::steady_clock::now();
    WINDW(area);
    VPORT(area);
    BGNPIC(200);
    for (int k = 0; k < 100; ++k) {
      LINE(0.01F, 1.0F - static_cast<float>(k + 1) / 35.0F, 0);
      CHARC(entries[static_cast<std::size_t>(k)], static_cast<int>(entries[static_cast<std::size_t>(k)].size()));
    }
    ENDPIC();
    plain += bench::seconds_since(start);
  }
  report(state, "list", module, plain, 100);
}
BENCHMARK(BM_ListArea)->Unit(benchmark::kMicrosecond);

// One WRITE of the current superelement to the interface file; its time, or a negative one when it
// failed.
double timed_write() {
  using namespace bench::write_model;
  const std::string path = bench::file_of("WINDOW.FEM");
  std::remove(path.c_str());
  UnitOpen how;
  how.status = UnitStatus::Unknown;
  if (unit_open(kWriteUnit, path, how) != 0) return -1;
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  const bool complete =
      WRISEL(1, kTolerance, kAssembly, 2, 3, "KORVAL", "7.5-01", "01-JAN-2024", kWriteUnit, true, status);
  unit_close(kWriteUnit);
  const double seconds = bench::seconds_since(start);
  return complete && status == 0 ? seconds : -1;
}

void BM_WriteWindow(benchmark::State& state) {
  using namespace bench::write_model;
  const long n = state.range(0);
  const std::string model = "WINDOW.MOD";
  bench::remove_model(model);
  start_program();
  if (!bench::open_model(model, true) || !build(plain_model(n))) {
    state.SkipWithError("cannot build the model");
    return;
  }
  cmd_state().command_active = true;
  start_window();
  double on = 0, off = 0;
  long drawn = 0;
  bool on_first = false;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const bool window = (k == 0) == on_first;
      PWDMOD(window ? 1 : 0);
      const long before = driver_requests;
      const double seconds = timed_write();
      if (seconds < 0) {
        state.SkipWithError("the write failed");
        return;
      }
      (window ? on : off) += seconds;
      if (window) drawn += driver_requests - before;
    }
    on_first = !on_first;
  }
  // The bar must have been drawn, else the figure compares two writes without it.
  if (drawn == 0) state.SkipWithError("the progress bar was not drawn");
  report(state, "write", on, off, n);
  bench::close_model();
}
BENCHMARK(BM_WriteWindow)->Apply([](benchmark::internal::Benchmark* b) { bench::sizes(b, {10000, 100000}); })
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
