// The graphics window as the command source, each beside the plainest way of
// the same work in the same run.
//   hover: the reader's hover over a picture of n pickable node labels (each
//          a named group of one stroke, entered in the pickable-segment
//          index) on a screen redrawn from the display file: the core's hit
//          search at the pointer with the 3 mm aperture, the next hits, and
//          the items looked up; beside it a bare loop testing the same point
//          against the same n label boxes.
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

constexpr int kScreen = 72;
constexpr int kNodeKind = 10;
std::array<float, 2> pointer{};
long driver_requests = 0;

// A screen of storage class 4 whose windows are all 800 x 600 pixels: capabilities, the hit tool
// leaving the search to the core at the pointer, device-window orders accepted.
void screen_driver(int& request) {
  DriverBlock& b = driver_block();
  ++driver_requests;
  if (request != kControlRequest) return;
  switch (control_letter_of(b.control)) {
    case kOpenLetter:
      b.word(3) = 4;
      b.word(4) = 0;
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
    case kEscapeReturnLetter:
      for (int k = 1; k <= 10; ++k) b.item(k) = 0;
      b.item(1) = -1;
      b.set_cap(1, pointer[0]);
      b.set_cap(2, pointer[1]);
      b.set_cap(3, 0.02F);
      b.set_cap(4, 0.02F);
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

constexpr float kLabelWidth = 0.02F;

// The n labels, each a pickable node item, in pictures of 500 (a picture stays within one area
// of the segment buffer).
void draw_labels(const std::vector<std::array<float, 2>>& at) {
  const std::array<float, 4> area = {0.0F, 800.0F / 600.0F, 0.0F, 1.0F};
  WINDW(area);
  VPORT(area);
  constexpr std::size_t kPerPicture = 500;
  for (std::size_t first = 0; first < at.size(); first += kPerPicture) {
    RETAIN(1);
    const int picture = segment_of_kind(0);
    BGNPIC(picture);
    for (std::size_t k = first; k < at.size() && k < first + kPerPicture; ++k) {
      const std::array<int, 3> triplet = {1, 1, static_cast<int>(k) + 1};
      PBNAMN(kNodeKind, "NODE", triplet, 1);
      LINE(at[k][0], at[k][1], 0);
      LINE(at[k][0] + kLabelWidth, at[k][1], 1);
      PENAMN();
    }
    ENDPIC();
    RETAIN(0);
    LPSPIC(picture, 1);
  }
}

void report(benchmark::State& state, const char* name, double module, double plain, long items) {
  const double runs = static_cast<double>(state.iterations());
  const std::string n(name);
  state.counters[n + "_s"] = module / runs;
  state.counters["plain_" + n + "_s"] = plain / runs;
  state.counters[n + "_ratio"] = plain > 0 ? module / plain : 0.0;
  state.counters[n + "_ns_per_item"] = module / runs / static_cast<double>(items) * 1e9;
}

void BM_Hover(benchmark::State& state) {
  const long n = state.range(0);
  const std::vector<std::array<float, 2>> at = labels(n);
  start_window();
  draw_labels(at);
  constexpr int kHovers = 20;
  std::vector<std::array<float, 2>> where;
  for (int k = 0; k < kHovers; ++k) where.push_back(at[static_cast<std::size_t>(k * 7919 % n)]);
  double module = 0, plain = 0;
  long found = 0, plain_found = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const auto& p : where) {
      pointer = {p[0] + 0.005F, p[1]};
      found += hover_items();
    }
    module += bench::seconds_since(start);
    start = std::chrono::steady_clock::now();
    for (const auto& p : where) {
      const float x = p[0] + 0.005F, y = p[1];
      for (const auto& l : at)
        if (x + 0.01F >= l[0] && x - 0.01F <= l[0] + kLabelWidth && y + 0.01F >= l[1] && y - 0.01F <= l[1])
          ++plain_found;
    }
    plain += bench::seconds_since(start);
  }
  benchmark::DoNotOptimize(found);
  benchmark::DoNotOptimize(plain_found);
  report(state, "hover", module, plain, kHovers);
  state.counters["items_per_hover"] = static_cast<double>(found) / static_cast<double>(state.iterations()) / kHovers;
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
