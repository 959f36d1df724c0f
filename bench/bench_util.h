// What the benchmarks share: the sizes to register, the environment switches
// that choose them, a scratch folder for their files, and for the put/get
// benchmarks the program start, the model files they open and copy, and the
// time per item they report. "make test" runs every benchmark once at its
// smallest size (KORVAL_BENCH_SMOKE set) to keep them working; a plain run
// covers every size.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <system_error>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/files.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval::bench {

// Whether an environment switch is on: set, not empty and not "0".
inline bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' && *v != '0';
}

// Registers the sizes on a benchmark: only the first one in a smoke run.
inline void sizes(benchmark::internal::Benchmark* b, std::initializer_list<long> all) {
  bool only_first = env_set("KORVAL_BENCH_SMOKE");
  for (long n : all) {
    b->Arg(n);
    if (only_first) break;
  }
}

// A fresh folder under the temporary directory, made at first use and removed with everything in
// it at the end of the run.
inline const std::string& scratch_folder() {
  struct Scratch {
    std::string path;
    Scratch() {
      std::string tmpl = (std::filesystem::temp_directory_path() / "korval-bench-XXXXXX").string();
      if (mkdtemp(tmpl.data()) == nullptr) std::abort();
      path = tmpl;
    }
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Scratch scratch;
  return scratch.path;
}

// ---- Model files of the put/get benchmarks ----
// A benchmark works on one model file at a time, on unit kModelUnit in the scratch folder; a run
// starts from a copy of a saved template so that every run sees the same file.

inline constexpr int kModelUnit = 21;

// A file of the scratch folder.
inline std::string file_of(const std::string& name) {
  return scratch_folder() + "/" + name;
}

// Removes a model file of the scratch folder and its journal.
inline void remove_model(const std::string& name) {
  std::error_code ec;
  std::filesystem::remove(file_of(name), ec);
  std::filesystem::remove(file_of(name) + "-journal", ec);
}

// A fresh program with the put/get library started as the assembly program starts it: the file
// system with a pool of buffers, this program's layouts and the type definer of its superelement
// directories.
inline void start_putget(int buffers, TypeDefiner definer) {
  reset_togrim();
  FSSIZE(1, buffers);
  TOGRIM(4, 4, 4, 4, 4, 8);
  reset_harpen();
  constexpr const char* code = "QZ5820";
  INIMDB(code, 70401, 100, 100, 1, 1, 4);
  fix_layouts(code, 1, 1, 10000000);
  set_type_definer(definer);
}

// The message lines issued since the last clear, shown on standard error when the program stops.
inline std::vector<std::string>& issued() {
  static std::vector<std::string> lines;
  return lines;
}

// The message-log hook that keeps every issued line in issued().
inline void keep_message(int, std::string_view text) {
  issued().emplace_back(text);
}

// The emergency-save hook of the benchmarks: the issued lines to standard error.
inline void show_messages() {
  for (const std::string& line : issued()) std::fprintf(stderr, "%s\n", line.c_str());
}

// A fresh program whose messages reach only hook (which should keep them through keep_message),
// shown when the program stops, with the put/get library as start_putget starts it.
inline void start_quiet_program(int buffers, TypeDefiner definer, LogCommentHook hook = keep_message) {
  reset_messages();
  int input = 5, output = 0;
  IOUNIT(1, input, output);
  int nstars = 5, mstaru = 4;
  SULVAN(0, nstars, mstaru);
  MSGDSU(2);
  MSGLOG(1, -1);
  set_log_comment_hook(hook);
  set_emergency_save_hook(show_messages);
  start_putget(buffers, definer);
}

// Opens model name of the scratch folder (new: with superelement 1) and makes superelement 1
// current.
inline bool open_model(const std::string& name, bool fresh) {
  int io = 0;
  OPNDAF(kModelUnit, scratch_folder() + "/", name, "", fresh ? "NEW" : "OLD", kRecordWords, io);
  if (io != 0) return false;
  std::string program(20, ' ');
  int number = 0, status = 0;
  NPGFIL(kModelUnit, 1, fresh, program, number, status);
  if (status != 0) return false;
  if (fresh) NEWSEL(1, 0, status);
  if (status != 0) return false;
  CURSEL(1, 0, status);
  return status == 0;
}

// Saves and closes the model file.
inline void close_model() {
  int io = 0;
  CLSFIL(kModelUnit, -1);
  CLSUNI(kModelUnit, io);
}

// Copies the saved model from to name and opens the copy in the fresh program that start makes.
inline bool open_copy(const std::string& from, const std::string& name, void (*start)()) {
  remove_model(name);
  std::error_code ec;
  std::filesystem::copy_file(file_of(from), file_of(name), ec);
  if (ec) return false;
  start();
  return open_model(name, false);
}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reports items per iteration measured in seconds over all iterations: items per second and the
// time of one item in microseconds (us_per_item).
inline void report(benchmark::State& state, long items, double seconds) {
  double all = static_cast<double>(items) * static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(all));
  state.counters["us_per_item"] = all > 0 ? seconds * 1e6 / all : 0.0;
}

// ---- Peak memory of one command ----
// The process's peak resident set (VmHWM) is set back to its present size before a command and read
// after it, so that peak_rss_MB is the most memory the process held while the command ran (what
// the benchmark itself holds included).

// Sets the peak resident set back to the present one, after handing memory that the process has
// freed back to the system (so that it is not counted as held).
inline void reset_peak_rss() {
  malloc_trim(0);
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// The peak resident set since the last reset, in megabytes (0 when it cannot be read).
inline double peak_rss_mb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1) break;
  std::fclose(f);
  return kb / 1024.0;
}

// Named per-run figures of a module timed beside its plain loop over all the runs: seconds of each,
// their ratio and nanoseconds per item.
inline void report(benchmark::State& state, const char* name, double module, double plain, long items) {
  const double runs = static_cast<double>(state.iterations());
  const std::string n(name);
  state.counters[n + "_s"] = module / runs;
  state.counters["plain_" + n + "_s"] = plain / runs;
  state.counters[n + "_ratio"] = plain > 0 ? module / plain : 0.0;
  state.counters[n + "_ns_per_item"] = module / runs / static_cast<double>(items) * 1e9;
}

// Reports a command's time beside the time of the fastest plain way of the same work measured in
// the same run: project_s, baseline_s and over_baseline.
inline void report_baseline(benchmark::State& state, double project, double baseline) {
  state.counters["project_s"] = project;
  state.counters["baseline_s"] = baseline;
  state.counters["over_baseline"] = baseline > 0 ? project / baseline : 0.0;
}

// Keeps the time of one run of benchmark what at size n and, when the run measured size n / 10 of
// the same benchmark before, reports the time over that one as over_tenth: about 10 when the work
// grows linearly, about 100 when it is quadratic.
inline void report_scaling(benchmark::State& state, const std::string& what, long n, double seconds) {
  static std::map<std::pair<std::string, long>, double> times;
  times[{what, n}] = seconds;
  if (auto tenth = times.find({what, n / 10}); tenth != times.end() && tenth->second > 0)
    state.counters["over_tenth"] = seconds / tenth->second;
}

// Records the peak memory of one case at size n and, when the case ran at n / 10 before, reports
// how much more the process held per item at n (grown_B_per_item): about 0 for a command whose
// memory is bounded, else what it keeps per node.
inline void report_memory_growth(benchmark::State& state, const std::string& what, long n, double peak_mb) {
  static std::map<std::pair<std::string, long>, double> peaks;
  peaks[{what, n}] = peak_mb;
  if (auto tenth = peaks.find({what, n / 10}); tenth != peaks.end() && n >= 10)
    state.counters["grown_B_per_item"] = (peak_mb - tenth->second) * 1048576.0 / static_cast<double>(n - n / 10);
}

}  // namespace korval::bench
