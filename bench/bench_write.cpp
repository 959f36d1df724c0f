// WRITE at scale: a level-2 assembly of n nodes written by WRISEL in both file
// forms.
//
// The assembly (type 3), the top of an analysis, includes one instance each of
// the first-level types 1 and 2, whose superelement elements hold the first and
// the second half of its nodes. Its nodes lie on a square grid; every fourth
// node is fixed (a boundary-condition record of six codes 1), every seventh of
// the others is fixed in its translations, and every fiftieth refers to one of
// two transformations. No node keeps a super degree of freedom, so the file
// has the hierarchy group, with the degree-of-freedom statistics of each type.
// The model is built through the put/get library in a fresh model file before
// the timing.
//
// What the figures mean: the benchmark time (project_s) is WRISEL's, from
// IDENT to IEND, with every node and element group. baseline_s is the fastest
// plain way of the same output, in the same run: the same records (the same
// values, from plain arrays of the same model) formatted with std::to_chars
// into the same 72-column lines (4-byte reals in length-framed records for the
// unformatted form) in a buffer of 1 MB that goes to the file in one write
// whenever it is full. over_baseline is the write's time over it (target: at
// most 2 at 10^6 nodes, formatted); over_tenth the write's time over that of
// the size ten times smaller of the same form (target: at most 12);
// peak_rss_MB the most memory the process held during the write (the plain
// arrays of the model are not held then); grown_B_per_item how many bytes
// more it held per node than at the size ten times smaller; us_per_node the
// write's time per node.
//
// Sizes: 10,000 nodes (the only size of the smoke run, KORVAL_BENCH_SMOKE),
// 100,000 and 1,000,000.
//
// BM_WriteLoadsSets: the same assembly with n / 10 nodes, whose every node
// carries a force in each of 10 load cases (n node loads, as LOAD NODE makes
// them) and belongs to one of 100 named node sets. us_per_load is the write's
// time per node load, over_tenth as above (target: at most 12, the time per
// load does not grow with the model). Sizes: 10^4 node loads (the smoke run),
// 10^5 and 10^6, both forms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembly/mainprog.h"
#include "assembly/params.h"
#include "bench/bench_util.h"
#include "bench/bench_write.h"
#include "cmdinput/state.h"
#include "interface/interface.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "support/numbra.h"
#include "support/units.h"

using namespace korval;

namespace {

using Clock = std::chrono::steady_clock;

using namespace bench::write_model;

// ---- The bare loop: the same records formatted straight into the file

// The values of the same records formatted as the interface file holds them (std::to_chars into
// 72-column lines, or 4-byte reals into length-framed records) into a buffer of 1 MB that goes to
// the file in one write whenever it is full.
class BareWriter {
 public:
  BareWriter(const std::string& path, bool formatted)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)), formatted_(formatted) {
    buffer_.reserve(kBuffer);
  }
  BareWriter(const BareWriter&) = delete;
  BareWriter& operator=(const BareWriter&) = delete;
  ~BareWriter() {
    flush();
    if (fd_ >= 0) ::close(fd_);
  }

  // One record of values, padded to whole lines of four.
  void put(std::string_view name, std::span<const float> values) {
    const std::size_t n = std::max<std::size_t>(4, (values.size() + 3) / 4 * 4);
    for (std::size_t i = 0; i < n; i += 4) {
      std::array<float, 4> four{};
      for (std::size_t j = 0; j < 4 && i + j < values.size(); ++j) four[j] = values[i + j];
      line(i == 0 ? name : std::string_view(), four);
    }
  }
  void put(std::string_view name, std::initializer_list<float> values) {
    put(name, std::span<const float>(values.begin(), values.size()));
  }

 private:
  static constexpr std::size_t kBuffer = std::size_t{1} << 20;

  void line(std::string_view name, const std::array<float, 4>& v) {
    if (buffer_.size() + 80 > kBuffer) flush();
    const std::size_t at = buffer_.size();
    if (formatted_) {
      buffer_.resize(at + 73);
      char* text = buffer_.data() + at;
      std::memset(text, ' ', 8);
      std::memcpy(text, name.data(), std::min<std::size_t>(name.size(), 8));
      for (std::size_t j = 0; j < 4; ++j) field(text + 8 + 16 * j, v[j]);
      text[72] = '\n';
    } else {
      constexpr std::int32_t kBody = 24;
      buffer_.resize(at + kBody + 8);
      char* record = buffer_.data() + at;
      std::memcpy(record, &kBody, 4);
      std::memset(record + 4, ' ', 8);
      std::memcpy(record + 4, name.data(), std::min<std::size_t>(name.size(), 8));
      std::memcpy(record + 12, v.data(), 16);  // little-endian reals, as the file holds them
      std::memcpy(record + 4 + kBody, &kBody, 4);
    }
  }

  void flush() {
    if (fd_ >= 0 && !buffer_.empty() && ::write(fd_, buffer_.data(), buffer_.size()) < 0) std::abort();
    buffer_.clear();
  }

  // 16 columns: blank, sign, d.dddddddd, E and a two-digit exponent with its sign.
  static void field(char* f, float value) {
    char digits[32];
    char* end = std::to_chars(digits, digits + sizeof digits, std::fabs(static_cast<double>(value)),
                              std::chars_format::scientific, 8)
                    .ptr;
    f[0] = ' ';
    f[1] = std::signbit(value) ? '-' : ' ';
    std::memcpy(f + 2, digits, 10);
    f[12] = 'E';
    std::memcpy(f + 13, digits + 11, std::min<std::size_t>(static_cast<std::size_t>(end - digits - 11), 3));
  }

  int fd_;
  bool formatted_;
  std::vector<char> buffer_;
};

// The hierarchy, node and element groups of the model, formatted by the bare writer.
void bare_write(const Model& m, BareWriter& out) {
  out.put("IDENT", {2, static_cast<float>(kAssembly), 3, 0});
  const long n = m.n;
  auto f = [](long v) { return static_cast<float>(v); };
  for (int type : {kAssembly, kIncluded[0], kIncluded[1]})
    out.put("HSUPSTAT", {9, f(type), f(4 * n), 0, 11, 0, 0, 0, -1});
  for (int h = 2; h <= 3; ++h) out.put("HSUPTRAN", {18, f(h), 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  out.put("HIERARCH", {10, 1, f(kAssembly), 1, 2, 0, 0, 2, 2, 3});
  for (int h = 2; h <= 3; ++h) out.put("HIERARCH", {8, f(h), f(kIncluded[static_cast<std::size_t>(h - 2)]), 1, 1, f(h), 1, 0});
  for (long i = 1; i <= n; ++i) out.put("GNODE", {f(i), f(i), 6, 123456});
  for (long i = 1; i <= n; ++i) {
    const auto& p = m.xyz[static_cast<std::size_t>(i - 1)];
    out.put("GCOORD", {f(i), p[0], p[1], p[2]});
  }
  for (long i = 1; i <= n; ++i) {
    const int kind = m.kind[static_cast<std::size_t>(i - 1)];
    if (kind == 1) out.put("BNBCD", {f(i), 6, 1, 1, 1, 1, 1, 1});
    if (kind == 2) out.put("BNBCD", {f(i), 6, 1, 1, 1, 0, 0, 0});
  }
  for (int t = 0; t < 2; ++t) {
    const TransformationMatrix& r = m.matrices[static_cast<std::size_t>(t)];
    out.put("BNTRCOS", {f(t + 1), r[0], r[3], r[6], r[1], r[4], r[7], r[2], r[5], r[8]});
  }
  for (long i = 1; i <= n; ++i)
    if (const int t = m.transformation[static_cast<std::size_t>(i - 1)]; t != 0)
      out.put("BNDOF", {f(i), f(t), f(t)});
  const long half = n / 2;
  std::vector<float> list;
  for (int k = 0; k < 2; ++k) {
    const long first = k == 0 ? 1 : half + 1, last = k == 0 ? half : n;
    TransformationMatrix inverse{};
    TransformationMatrix t = m.matrices[0];
    t[9] = static_cast<float>(k) * 100.0F;
    INVTRN(t, inverse);
    std::vector<float> head = {f(k + 1), 1, f(kIncluded[static_cast<std::size_t>(k)]), 0};
    head.insert(head.end(), inverse.begin(), inverse.end());
    out.put("GELMNT2", head);
    list.assign(1, f(last - first + 1));
    for (long i = first; i <= last; ++i) list.push_back(f(i));
    out.put("", list);
  }
  out.put("IEND", {0, 0, 0, 0});
}

// range(0): nodes; range(1): 1 formatted, 0 unformatted.
void BM_Write(benchmark::State& state) {
  const long n = state.range(0);
  const bool formatted = state.range(1) != 0;
  // The plain model is made again for each use, so that it is not held while WRISEL runs.
  std::optional<Model> m(plain_model(n));
  const std::string model = "WRITE.MOD";
  const std::string path = bench::file_of("T3.FEM");
  UnitOpen how;
  how.form = formatted ? UnitForm::Formatted : UnitForm::Unformatted;
  how.status = UnitStatus::Unknown;
  double write = 0, bare = 0, rss = 0;
  for (auto _ : state) {
    bench::remove_model(model);
    start_program();
    if (!m) m.emplace(plain_model(n));
    if (!bench::open_model(model, true) || !build(*m)) {
      state.SkipWithError("cannot build the model");
      return;
    }
    m.reset();
    cmd_state().command_active = true;
    std::remove(path.c_str());
    if (unit_open(kWriteUnit, path, how) != 0) {
      state.SkipWithError("cannot open the interface file");
      return;
    }
    int status = 0;
    bench::reset_peak_rss();
    Clock::time_point start = Clock::now();
    const bool complete =
        WRISEL(1, kTolerance, kAssembly, 2, 3, "KORVAL", "7.5-01", "01-JAN-2024", kWriteUnit, formatted, status);
    unit_close(kWriteUnit);
    const double seconds = bench::seconds_since(start);
    rss = std::max(rss, bench::peak_rss_mb());
    write += seconds;
    state.SetIterationTime(seconds);
    if (!complete || status != 0) {
      state.SkipWithError("the write failed");
      return;
    }
    bench::close_model();

    std::remove(path.c_str());
    m.emplace(plain_model(n));
    Clock::time_point loop = Clock::now();
    {
      BareWriter out(path, formatted);
      bare_write(*m, out);
    }
    bare += bench::seconds_since(loop);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["peak_rss_MB"] = rss;
  bench::report_memory_growth(state, formatted ? "write-F" : "write-U", n, rss);
  state.counters["us_per_node"] = write * 1e6 / (runs * static_cast<double>(n));
  bench::report_baseline(state, write / runs, bare / runs);
  bench::report_scaling(state, formatted ? "write-F" : "write-U", n, write / runs);
}

void write_sizes(benchmark::internal::Benchmark* b) {
  const bool smoke = bench::env_set("KORVAL_BENCH_SMOKE");
  for (long n : {10000L, 100000L, 1000000L}) {
    for (int formatted : {1, 0}) b->Args({n, formatted});
    if (smoke) break;
  }
}

}  // namespace

BENCHMARK(BM_Write)->Apply(write_sizes)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

namespace {

constexpr int kLoadCases = 10;
constexpr int kSets = 100;

// Adds to the built model a force on every node in each load case, as LOAD NODE makes it (load
// kind 2, load type 3, one integer and twelve reals), and the named node sets: node i in set
// i mod 100.
bool add_loads_and_sets(long n) {
  constexpr int kNodeLoadKind = 2, kForceType = 3;
  const std::array<std::int32_t, 1> key{kForceType}, integers{0};
  std::array<float, 12> values{1, 2, 3, 4, 5, 6};
  std::vector<int> nodes(static_cast<std::size_t>(n));
  for (long i = 1; i <= n; ++i) GSQNOD(static_cast<int>(i), nodes[static_cast<std::size_t>(i - 1)]);
  for (int lc = 1; lc <= kLoadCases; ++lc)
    for (int node : nodes) {
      int record = IPNONE, status = 0;
      NEWLOD(lc, kNodeLoadKind, node, 2, key, 1, 12, record, status);
      if (status != 0 || record == IPNONE) return false;
      PLODAR(record, 1, integers, 12, values);
    }
  const int node_type = pg_layouts().node.type;
  for (int s = 0; s < kSets; ++s) {
    int set = IPNONE;
    NEWSET(set);
    const std::string name = "S" + std::to_string(s);
    DMPNAM(set, name, static_cast<int>(name.size()));
    OPNSET(set);
    PTYSET(set, kAssembly, 0, node_type);
    for (long i = s; i < n; i += kSets)
      NEWMBR(set, kAssembly, 0, node_type, nodes[static_cast<std::size_t>(i)]);
    CLSSET(set);
  }
  return true;
}

std::map<std::pair<long, bool>, double>& loads_times() {
  static std::map<std::pair<long, bool>, double> times;
  return times;
}

// range(0): node loads; range(1): 1 formatted, 0 unformatted.
void BM_WriteLoadsSets(benchmark::State& state) {
  const long loads = state.range(0);
  const bool formatted = state.range(1) != 0;
  const Model m = plain_model(loads / kLoadCases);
  const std::string model = "LOADS.MOD";
  const std::string path = bench::file_of("T3-loads.FEM");
  UnitOpen how;
  how.form = formatted ? UnitForm::Formatted : UnitForm::Unformatted;
  how.status = UnitStatus::Unknown;
  double write = 0;
  for (auto _ : state) {
    bench::remove_model(model);
    start_program();
    if (!bench::open_model(model, true) || !build(m) || !add_loads_and_sets(m.n)) {
      state.SkipWithError("cannot build the model");
      return;
    }
    cmd_state().command_active = true;
    std::remove(path.c_str());
    if (unit_open(kWriteUnit, path, how) != 0) {
      state.SkipWithError("cannot open the interface file");
      return;
    }
    int status = 0;
    bench::issued().clear();
    Clock::time_point start = Clock::now();
    const bool complete =
        WRISEL(1, kTolerance, kAssembly, 2, 3, "KORVAL", "7.5-01", "01-JAN-2024", kWriteUnit, formatted, status);
    unit_close(kWriteUnit);
    const double seconds = bench::seconds_since(start);
    write += seconds;
    state.SetIterationTime(seconds);
    // Every load case and every set was written.
    long sets = 0;
    bool cases = false;
    for (const std::string& line : bench::issued()) {
      sets += line.find(" IS WRITTEN") != std::string::npos ? 1 : 0;
      cases = cases || line.find("    10 LOAD CASES WRITTEN") != std::string::npos;
    }
    if (!complete || status != 0 || sets != kSets || !cases) {
      state.SkipWithError("the write failed");
      return;
    }
    bench::close_model();
  }
  bench::remove_model(model);
  const double runs = static_cast<double>(state.iterations());
  state.counters["us_per_load"] = write * 1e6 / (runs * static_cast<double>(loads));
  auto& times = loads_times();
  times[{loads, formatted}] = write / runs;
  if (auto tenth = times.find({loads / 10, formatted}); tenth != times.end() && tenth->second > 0)
    state.counters["over_tenth"] = write / runs / tenth->second;
}

}  // namespace

BENCHMARK(BM_WriteLoadsSets)->Apply(write_sizes)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
