// What the benchmarks of the file drivers share: the walk of coordinates
// they draw, the count of the drivers' write calls, a fresh library with the
// built drivers in place, a picture of n segments through the core's lines,
// the counters they report, and the output of their bare loops.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/drvio.h"
#include "graphics/drivers/plotfile/pltwriter.h"

namespace korval::bench::drivers {

// The coordinates of point i: a walk that changes every step.
inline float x_of(long i) {
  return static_cast<float>((i * 37) % 997) * 1.0e-3F;
}
inline float y_of(long i) {
  return static_cast<float>((i * 53) % 991) * 1.0e-3F;
}

// The driver's system calls, counted on their way to the operating system (a system writer).
inline long write_calls = 0;
inline long counting_write(int descriptor, const iovec* pieces, int count) {
  ++write_calls;
  const ssize_t written = ::writev(descriptor, pieces, count);
  return written < 0 ? -static_cast<long>(errno) : static_cast<long>(written);
}

inline long file_bytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// A fresh library with the built drivers in place.
inline void start_library() {
  reset_kolp();
  reset_drvio();
  reset_plot_writer();
  KOLP();
  put_drivers_in_place();
}

// A picture of n segments through the core's lines: the pipeline and the order output.
inline void draw_segments(long n) {
  BGNPIC(1);
  LINE(x_of(0), y_of(0), 0);
  for (long i = 1; i <= n; ++i) LINE(x_of(i), y_of(i), 1);
  ENDPIC();
}

inline void report(benchmark::State& state, long n, double core, double plain, long bytes, long writes,
                   long plain_writes) {
  const double all = static_cast<double>(n) * static_cast<double>(state.iterations());
  state.counters["core_ns"] = core * 1e9 / all;
  state.counters["plain_ns"] = plain * 1e9 / all;
  state.counters["ratio"] = plain > 0 ? core / plain : 0.0;
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["writes"] = static_cast<double>(writes);
  state.counters["plain_writes"] = static_cast<double>(plain_writes);
}

// A bare loop's text output: numbers written with std::to_chars into a 64 KiB buffer, which goes to
// the file whenever fewer than 64 bytes are left, and at the end.
class BareOutput {
 public:
  explicit BareOutput(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644)) {
    if (fd_ < 0) std::abort();
  }
  BareOutput(const BareOutput&) = delete;
  BareOutput& operator=(const BareOutput&) = delete;
  ~BareOutput() {
    flush();
    ::close(fd_);
  }
  // Appends v in the format with the precision, then the separator.
  void number(double v, std::chars_format format, int precision, char separator) {
    if (fill_ > buffer_.size() - 64) flush();
    const auto r =
        std::to_chars(buffer_.data() + fill_, buffer_.data() + buffer_.size(), v, format, precision);
    fill_ = static_cast<std::size_t>(r.ptr - buffer_.data());
    buffer_[fill_++] = separator;
  }
  // The writes so far, the one of the rest included.
  long writes() {
    flush();
    return writes_;
  }

 private:
  void flush() {
    if (fill_ == 0) return;
    if (::write(fd_, buffer_.data(), fill_) < 0) std::abort();
    ++writes_;
    fill_ = 0;
  }
  int fd_;
  std::vector<char> buffer_ = std::vector<char>(65536);
  std::size_t fill_ = 0;
  long writes_ = 0;
};

}  // namespace korval::bench::drivers
