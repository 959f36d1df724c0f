// The drivers' support routines: writes in pieces of 80 bytes through a piece writer the tests
// replace, the first failed write kept as the descriptor's status, lines read from a pipe, pauses
// through a sleeper the tests replace, and the close.
#include "graphics/drivers/drvio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/units.h"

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

std::vector<int> waits;
void record_wait(int milliseconds) {
  waits.push_back(milliseconds);
}

class DriverIo : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_drvio();
    pieces() = Pieces{};
    waits.clear();
    set_piece_writer(record_piece);
    set_sleeper(record_wait);
  }
  void TearDown() override { reset_drvio(); }
  static std::vector<std::int32_t> words(int n) {
    std::vector<std::int32_t> w;
    for (int i = 0; i < n; ++i) w.push_back(0x1100 + 'a' + i % 26);  // the low byte goes out
    return w;
  }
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
