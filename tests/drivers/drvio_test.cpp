// The drivers' support routines: writes in pieces of 80 bytes through a piece writer the tests
// replace, a regular file's bytes held back and written in one system call at a flush or a full
// buffer, and a terminal's or pipe's written piece by piece (seen through a system writer the tests
// replace), the first failed write kept as the descriptor's status, nothing held lost at the close
// or the exit, lines read from a pipe, pauses through a sleeper the tests replace, and the close.
#include "graphics/drivers/drvio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "graphics/drivers/drvbase.h"
#include "support/units.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

// What the piece writer saw, and how it answers.
struct Pieces {
  std::vector<std::pair<int, std::string>> written;
  long fail_at = -1;  // the piece that fails with ENOSPC (-1: none)
  long short_by = 0;  // each piece is first taken this many bytes short
};

Pieces& pieces() {
  static Pieces p;
  return p;
}

long record_piece(int descriptor, const unsigned char* bytes, std::size_t n) {
  Pieces& p = pieces();
  if (static_cast<long>(p.written.size()) == p.fail_at) return -ENOSPC;
  std::size_t take = n;
  if (p.short_by > 0 && n > static_cast<std::size_t>(p.short_by))
    take = n - static_cast<std::size_t>(p.short_by);
  p.written.emplace_back(descriptor, std::string(reinterpret_cast<const char*>(bytes), take));
  return static_cast<long>(take);
}

// The system calls the system writer saw, and how it answers: the first calls in turn take at most
// the bytes of their answer, or fail with it when it is below 0; the others take everything. What is
// taken goes to the descriptor through the operating system.
struct SystemCalls {
  std::vector<std::pair<int, std::vector<std::size_t>>> calls;  // the descriptor and piece sizes
  std::vector<long> answers;
};

SystemCalls& system_calls() {
  static SystemCalls c;
  return c;
}

long record_call(int descriptor, const iovec* pieces, int count) {
  SystemCalls& c = system_calls();
  std::vector<std::size_t> sizes;
  for (int k = 0; k < count; ++k) sizes.push_back(pieces[k].iov_len);
  const std::size_t call = c.calls.size();
  c.calls.emplace_back(descriptor, sizes);
  std::size_t take = 0;
  for (std::size_t size : sizes) take += size;
  if (call < c.answers.size()) {
    if (c.answers[call] < 0) return c.answers[call];
    take = std::min(take, static_cast<std::size_t>(c.answers[call]));
  }
  std::vector<iovec> taken;
  for (int k = 0; k < count && take > 0; ++k) {
    taken.push_back(iovec{pieces[k].iov_base, std::min(take, pieces[k].iov_len)});
    take -= taken.back().iov_len;
  }
  const ssize_t written = ::writev(descriptor, taken.data(), static_cast<int>(taken.size()));
  return written < 0 ? -static_cast<long>(errno) : static_cast<long>(written);
}

// The piece sizes of each system call, in turn.
std::vector<std::vector<std::size_t>> call_sizes() {
  std::vector<std::vector<std::size_t>> sizes;
  for (const auto& [d, s] : system_calls().calls) sizes.push_back(s);
  return sizes;
}

std::vector<int> waits;
void record_wait(int milliseconds) {
  waits.push_back(milliseconds);
}

class DriverIo : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_drvio();
    pieces() = Pieces{};
    system_calls() = SystemCalls{};
    waits.clear();
    set_piece_writer(record_piece);
    set_sleeper(record_wait);
  }
  void TearDown() override {
    reset_drvio();
    for (int fd : opened_) ::close(fd);
  }
  static std::vector<std::int32_t> words(int n) {
    std::vector<std::int32_t> w;
    for (int i = 0; i < n; ++i) w.push_back(0x1100 + 'a' + i % 26);  // the low byte goes out
    return w;
  }
  // The bytes that words(n) stand for.
  static std::string text(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += static_cast<char>('a' + i % 26);
    return t;
  }
  // The system writer in place of the piece writer: what DrvWrite does with no writer injected.
  static void through_the_system() {
    set_piece_writer(nullptr);
    set_system_writer(record_call);
  }
  // A fresh regular file, open for reading and writing, closed at the end of the test.
  int regular_file() {
    std::string name = ::testing::TempDir() + "drvio-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd >= 0) {
      ::unlink(name.c_str());
      opened_.push_back(fd);
    }
    return fd;
  }
  // Everything the file holds.
  static std::string contents(int fd) {
    std::string all;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
      if (got <= 0) return all;
      all.append(buffer, static_cast<std::size_t>(got));
      at += got;
    }
  }
  // A pipe: its reading and writing ends.
  std::pair<int, int> pipe_ends() {
    int p[2] = {-1, -1};
    if (::pipe(p) == 0) opened_.insert(opened_.end(), {p[0], p[1]});
    return {p[0], p[1]};
  }
  // A raw pseudo-terminal: its master and slave sides (-1 when none could be had).
  std::pair<int, int> terminal() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return {-1, -1};
    opened_.push_back(master);
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname(master) == nullptr) return {-1, -1};
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) return {-1, -1};
    opened_.push_back(slave);
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    return {master, slave};
  }
  // Reads n bytes from fd, waiting at most a second for each.
  static std::string read_bytes(int fd, std::size_t n) {
    std::string got;
    char buffer[512];
    while (got.size() < n) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) break;
      const ssize_t k = ::read(fd, buffer, std::min(sizeof buffer, n - got.size()));
      if (k <= 0) break;
      got.append(buffer, static_cast<std::size_t>(k));
    }
    return got;
  }

 protected:
  testkit::TempDir dir_{"drvio"};

 private:
  std::vector<int> opened_;
};

TEST_F(DriverIo, WritesInPiecesOfEightyBytes) {
  struct Case {
    int n;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {{0, {}}, {-3, {}}, {1, {1}}, {80, {80}}, {81, {80, 1}}, {300, {80, 80, 80, 60}}};
  for (const Case& c : cases) {
    pieces().written.clear();
    const std::vector<std::int32_t> w = words(std::max(c.n, 0));
    EXPECT_EQ(DrvWrite(7, w.data(), c.n), c.n);
    std::vector<std::size_t> sizes;
    for (const auto& [d, bytes] : pieces().written) {
      sizes.push_back(bytes.size());
      EXPECT_EQ(d, 7);
    }
    EXPECT_EQ(sizes, c.sizes) << c.n;
  }
  pieces().written.clear();
  const std::vector<std::int32_t> w = words(3);
  DrvWrite(0, w.data(), 3);  // descriptor 0 means 1
  ASSERT_EQ(pieces().written.size(), 1u);
  EXPECT_EQ(pieces().written[0], (std::pair<int, std::string>{1, "abc"}));
}

// A piece taken short is written on; a failed piece is the end of that descriptor's output until
// it is closed; other descriptors go on.
TEST_F(DriverIo, AFailedWriteIsKeptAndEndsTheOutput) {
  pieces().short_by = 30;
  const std::vector<std::int32_t> w = words(80);
  DrvWrite(7, w.data(), 80);
  std::string all;
  for (const auto& [d, bytes] : pieces().written) all += bytes;
  EXPECT_EQ(all.size(), 80u);
  EXPECT_EQ(pieces().written.size(), 2u);  // 50 bytes taken, then the other 30

  pieces() = Pieces{};
  pieces().fail_at = 1;
  EXPECT_EQ(DrvWrite(7, w.data(), 80), 80);
  EXPECT_EQ(DrvWriteStatus(7), 0);
  EXPECT_EQ(DrvWrite(7, w.data(), 80), 80);  // the returned count never tells
  EXPECT_EQ(DrvWriteStatus(7), kIoNoSpace);
  EXPECT_EQ(DrvWrite(7, w.data(), 80), 80);
  EXPECT_EQ(pieces().written.size(), 1u);  // nothing more reached the descriptor
  pieces().fail_at = -1;
  DrvWrite(8, w.data(), 10);
  EXPECT_EQ(DrvWriteStatus(8), 0);
  EXPECT_EQ(pieces().written.size(), 2u);
  // The close forgets the status: a later file on the same descriptor starts clean.
  const int fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  pieces().fail_at = static_cast<long>(pieces().written.size());
  DrvWrite(fd, w.data(), 5);
  EXPECT_EQ(DrvWriteStatus(fd), kIoNoSpace);
  EXPECT_EQ(DrvCloseFile(fd), 0);
  EXPECT_EQ(DrvWriteStatus(fd), 0);
  EXPECT_EQ(DrvCloseFile(fd), -1);  // already closed
}

// The operating system's write, on a file that cannot take the bytes.
TEST_F(DriverIo, TheRealWriterReportsAFullDevice) {
  set_piece_writer(nullptr);
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::vector<std::int32_t> w = words(100);
  EXPECT_EQ(DrvWrite(fd, w.data(), 100), 100);
  EXPECT_EQ(DrvWriteStatus(fd), kIoNoSpace);
  EXPECT_EQ(DrvCloseFile(fd), 0);
}

// A regular file holds the bytes of every call back, in order, until DrvFlush writes them in one
// system call, or until the buffer is full; the piece writer, when one is in place, still gets
// them one by one as they come.
TEST_F(DriverIo, ARegularFileHoldsItsBytesBehind) {
  const int fd = regular_file();
  ASSERT_GE(fd, 0);
  through_the_system();
  using Sizes = std::vector<std::size_t>;
  std::string expected;
  for (const int n : {1, 80, 0, 81, -3, ByteOutput::kCapacity}) {
    const std::vector<std::int32_t> w = words(std::max(n, 0));
    EXPECT_EQ(DrvWrite(fd, w.data(), n), n);
    expected += text(std::max(n, 0));
  }
  EXPECT_TRUE(system_calls().calls.empty());
  EXPECT_EQ(contents(fd), "");
  EXPECT_EQ(DrvFlush(fd), 0);
  EXPECT_EQ(call_sizes(), (std::vector<Sizes>{{expected.size()}}));
  EXPECT_EQ(system_calls().calls[0].first, fd);
  EXPECT_EQ(contents(fd), expected);
  EXPECT_EQ(DrvFlush(fd), 0);  // nothing held: no call
  EXPECT_EQ(system_calls().calls.size(), 1u);

  // A full buffer goes out at once, also in the middle of a call; the rest waits.
  system_calls().calls.clear();
  const auto full = static_cast<std::size_t>(kWriteBehind);
  for (const int n : {kWriteBehind - 5, kWriteBehind + 20}) {
    const std::vector<std::int32_t> w = words(n);
    DrvWrite(fd, w.data(), n);
    expected += text(n);
  }
  EXPECT_EQ(call_sizes(), (std::vector<Sizes>{{full}, {full}}));
  EXPECT_EQ(DrvWriteStatus(fd), 0);  // the status is that of every byte: the rest goes out first
  EXPECT_EQ(call_sizes(), (std::vector<Sizes>{{full}, {full}, {15}}));
  EXPECT_EQ(contents(fd), expected);

  // The operating system's own write.
  set_system_writer(nullptr);
  const std::vector<std::int32_t> w = words(300);
  DrvWrite(fd, w.data(), 300);
  expected += text(300);
  EXPECT_EQ(DrvFlush(0), 0);  // another descriptor's flush leaves these held
  EXPECT_EQ(contents(fd), expected.substr(0, expected.size() - 300));
  DrvFlush(fd);
  EXPECT_EQ(contents(fd), expected);

  set_piece_writer(record_piece);
  set_system_writer(record_call);
  system_calls().calls.clear();
  DrvWrite(fd, w.data(), 81);
  ASSERT_EQ(pieces().written.size(), 2u);
  EXPECT_EQ(pieces().written[0].second.size(), 80u);
  EXPECT_EQ(pieces().written[1].second.size(), 1u);
  EXPECT_TRUE(system_calls().calls.empty());
}

// A write that the system takes short, or that a signal interrupts, goes on where it stopped.
TEST_F(DriverIo, AShortOrInterruptedWriteGoesOn) {
  const int fd = regular_file();
  ASSERT_GE(fd, 0);
  through_the_system();
  system_calls().answers = {130, -EINTR, 45};
  const std::vector<std::int32_t> w = words(300);
  EXPECT_EQ(DrvWrite(fd, w.data(), 300), 300);
  EXPECT_EQ(DrvFlush(fd), 0);
  using Sizes = std::vector<std::size_t>;
  EXPECT_EQ(call_sizes(), (std::vector<Sizes>{{300}, {170}, {170}, {125}}));
  EXPECT_EQ(contents(fd), text(300));
}

// A system call that fails after part of the held bytes is the end of the descriptor's output,
// whichever writes them out (a full buffer, DrvFlush, DrvWriteStatus, the close): the status is
// kept and nothing more is written there; a close that found the failure answers -1.
TEST_F(DriverIo, AFailureFoundLaterIsKept) {
  struct Case {
    long answer;  // of the second call
    int status;
  };
  for (const Case c : {Case{-ENOSPC, kIoNoSpace}, Case{0, io_status_of_errno(EIO, kIoWriteError)}}) {
    const int fd = regular_file();
    ASSERT_GE(fd, 0);
    through_the_system();
    system_calls() = SystemCalls{};
    system_calls().answers = {100, c.answer};
    const std::vector<std::int32_t> w = words(300);
    EXPECT_EQ(DrvWrite(fd, w.data(), 300), 300);
    EXPECT_TRUE(system_calls().calls.empty());
    EXPECT_EQ(DrvWriteStatus(fd), c.status);
    EXPECT_EQ(system_calls().calls.size(), 2u);
    EXPECT_EQ(DrvWrite(fd, w.data(), 300), 300);
    EXPECT_EQ(DrvFlush(fd), c.status);
    EXPECT_EQ(system_calls().calls.size(), 2u);
    EXPECT_EQ(contents(fd), text(100));
  }
  // Found when the buffer fills: the rest of that call and later ones go nowhere.
  const int fd = regular_file();
  ASSERT_GE(fd, 0);
  system_calls() = SystemCalls{};
  system_calls().answers = {-ENOSPC};
  const std::vector<std::int32_t> w = words(kWriteBehind + 100);
  DrvWrite(fd, w.data(), kWriteBehind + 100);
  EXPECT_EQ(system_calls().calls.size(), 1u);
  EXPECT_EQ(DrvFlush(fd), kIoNoSpace);
  EXPECT_EQ(system_calls().calls.size(), 1u);
  EXPECT_EQ(contents(fd), "");
  // Found at the close: it answers -1 though the descriptor closed, and the status goes with it.
  const std::string name = dir_.file("closed");
  const int closed = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(closed, 0);
  system_calls() = SystemCalls{};
  system_calls().answers = {-ENOSPC};
  DrvWrite(closed, w.data(), 10);
  EXPECT_EQ(DrvCloseFile(closed), -1);
  EXPECT_EQ(system_calls().calls.size(), 1u);
  EXPECT_EQ(DrvWriteStatus(closed), 0);
  EXPECT_EQ(::fcntl(closed, F_GETFD), -1);
  // A clean close writes what is held and answers 0.
  const int clean = ::open(name.c_str(), O_RDWR | O_TRUNC);
  ASSERT_GE(clean, 0);
  DrvWrite(clean, w.data(), 10);
  EXPECT_EQ(DrvCloseFile(clean), 0);
  EXPECT_EQ(testkit::slurp(name), text(10));
}

// A terminal (a plotter's line) and a pipe read the bytes as they come: one system call per piece,
// a piece taken short finished before the next.
TEST_F(DriverIo, ATerminalOrAPipeGetsOneWritePerPiece) {
  const auto [master, slave] = terminal();
  ASSERT_GE(slave, 0) << "no pseudo-terminal";
  const auto [pipe_in, pipe_out] = pipe_ends();
  ASSERT_GE(pipe_out, 0);
  through_the_system();
  using Sizes = std::vector<std::size_t>;
  for (const auto& [in, out] : {std::pair{master, slave}, std::pair{pipe_in, pipe_out}}) {
    system_calls() = SystemCalls{};
    system_calls().answers = {50};
    const std::vector<std::int32_t> w = words(200);
    EXPECT_EQ(DrvWrite(out, w.data(), 200), 200);
    EXPECT_EQ(call_sizes(), (std::vector<Sizes>{{80}, {30}, {80}, {40}})) << out;
    EXPECT_EQ(read_bytes(in, 200), text(200));
    EXPECT_EQ(DrvWriteStatus(out), 0);
  }
}

// What a descriptor is is kept until it is closed through DrvCloseFile, or until a driver's output
// starts there again; a descriptor with nothing held is asked afresh, so a number opened again as
// a pipe gets its bytes as they come. Bytes held for a file whose number now stands for another
// never reach that one.
TEST_F(DriverIo, WhatADescriptorIsIsLearntAgain) {
  const int fd = regular_file();
  const int other = regular_file();
  const int third = regular_file();
  const auto [pipe_in, pipe_out] = pipe_ends();
  ASSERT_GE(fd, 0);
  ASSERT_GE(other, 0);
  ASSERT_GE(third, 0);
  ASSERT_GE(pipe_out, 0);
  through_the_system();
  const std::vector<std::int32_t> w = words(200);
  const auto calls_of_a_write = [&] {
    system_calls().calls.clear();
    DrvWrite(fd, w.data(), 200);
    DrvFlush(fd);
    return system_calls().calls.size();
  };
  EXPECT_EQ(calls_of_a_write(), 1u);
  ASSERT_EQ(::dup2(pipe_out, fd), fd);  // the same number, now a pipe
  EXPECT_EQ(calls_of_a_write(), 3u);
  EXPECT_EQ(read_bytes(pipe_in, 200), text(200));
  EXPECT_EQ(DrvCloseFile(fd), 0);
  ASSERT_EQ(::dup2(other, fd), fd);  // again, a regular file
  EXPECT_EQ(calls_of_a_write(), 1u);
  ASSERT_EQ(::dup2(pipe_out, fd), fd);
  learn_descriptor(fd);
  EXPECT_EQ(calls_of_a_write(), 3u);
  EXPECT_EQ(read_bytes(pipe_in, 200), text(200));
  ASSERT_EQ(::dup2(other, fd), fd);
  learn_descriptor(fd);
  DrvWrite(fd, w.data(), 50);  // held for other
  ASSERT_EQ(::dup2(third, fd), fd);
  ByteOutput out;
  out.start(fd, 200);  // a driver starts there again
  EXPECT_EQ(calls_of_a_write(), 1u);
  EXPECT_EQ(contents(other), text(200));
  EXPECT_EQ(contents(third), text(200));
}

// What is held when the program ends reaches the file; a child forked off writes only its own.
TEST_F(DriverIo, NothingHeldIsLostAtExit) {
  const int fd = regular_file();
  ASSERT_GE(fd, 0);
  set_piece_writer(nullptr);
  const std::vector<std::int32_t> w = words(100);
  for (char c : std::string("held")) {
    const std::int32_t word = c;
    DrvWrite(fd, &word, 1);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DrvWrite(fd, w.data(), 100);
    std::exit(0);
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  EXPECT_EQ(contents(fd), text(100));
  EXPECT_EQ(DrvFlush(fd), 0);
  EXPECT_EQ(contents(fd), text(100) + "held");
}

TEST_F(DriverIo, LinesAreReadUpToTheirLineFeed) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const std::string input = "first\n" + std::string(200, 'x') + "\nthird\n\nlast";
  ASSERT_EQ(::write(p[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(p[1]);
  std::vector<std::int32_t> line(300, -1);
  const auto text = [&](int n) { return std::string(line.begin(), line.begin() + n); };
  EXPECT_EQ(DrvReadLine(p[0], line.data(), 0), 0);  // n = 0 takes the line and keeps nothing
  EXPECT_EQ(line[0], -1);
  int n = DrvReadLine(p[0], line.data(), 90);  // a line longer than n: its rest is dropped
  EXPECT_EQ(n, 90);
  EXPECT_EQ(text(n), std::string(90, 'x'));
  n = DrvReadLine(p[0], line.data(), 90);
  EXPECT_EQ(text(n), "third");
  EXPECT_EQ(DrvReadLine(p[0], line.data(), 90), 0);  // an empty line
  n = DrvReadLine(p[0], line.data(), 90);            // the input ends before a line feed
  EXPECT_EQ(text(n), "last");
  EXPECT_EQ(DrvReadLine(p[0], line.data(), 90), 0);
  ::close(p[0]);
}

TEST_F(DriverIo, PausesAreHeldWithinTenSeconds) {
  for (int ms : {0, 1, 500, 10000, 10001, 20000, -5}) DrvSleep(ms);
  EXPECT_EQ(waits, (std::vector<int>{1000, 1, 500, 10000, 10000, 10000, 10000}));
}

}  // namespace
}  // namespace korval
