#include "graphics/drivers/drvio.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "support/units.h"

namespace korval {

namespace {

long system_write(int descriptor, const unsigned char* bytes, std::size_t n) {
  ssize_t written = 0;
  do {
    written = ::write(descriptor, bytes, n);
  } while (written < 0 && errno == EINTR);
  return written < 0 ? -static_cast<long>(errno) : static_cast<long>(written);
}

void system_sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The support routines' record: the writer and sleeper in use and the descriptors whose output
// failed, with the status of their first failure (few: only failures are kept).
struct DriverIo {
  PieceWriter writer = system_write;
  Sleeper sleeper = system_sleep;
  std::vector<std::pair<int, int>> failed;
};

DriverIo& io() {
  static DriverIo record;
  return record;
}

int failure_of(int descriptor) {
  for (const auto& [d, status] : io().failed)
    if (d == descriptor) return status;
  return 0;
}

}  // namespace

int DrvWrite(int descriptor, const std::int32_t* words, int n) {
  if (n <= 0) return n;
  if (descriptor == 0) descriptor = 1;
  DriverIo& r = io();
  if (!r.failed.empty() && failure_of(descriptor) != 0) return n;
  unsigned char piece[kWritePiece];
  for (int at = 0; at < n; at += kWritePiece) {
    const int count = std::min(kWritePiece, n - at);
    for (int i = 0; i < count; ++i) piece[i] = static_cast<unsigned char>(words[at + i]);
    for (int done = 0; done < count;) {
      const long written = r.writer(descriptor, piece + done, static_cast<std::size_t>(count - done));
      if (written <= 0) {
        const int err = written < 0 ? static_cast<int>(-written) : EIO;
        r.failed.emplace_back(descriptor, io_status_of_errno(err, kIoWriteError));
        return n;
      }
      done += static_cast<int>(written);
    }
  }
  return n;
}

int DrvWriteStatus(int descriptor) {
  return failure_of(descriptor == 0 ? 1 : descriptor);
}

int DrvReadLine(int descriptor, std::int32_t* words, int n) {
  return DrvReadLineWithin(descriptor, words, n, -1);
}

int DrvReadLineWithin(int descriptor, std::int32_t* words, int n, int milliseconds) {
  if (descriptor == 1) descriptor = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  int stored = 0;
  for (;;) {
    if (milliseconds >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{descriptor, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) return -1;
    }
    unsigned char c = 0;
    ssize_t got = 0;
    do {
      got = ::read(descriptor, &c, 1);
    } while (got < 0 && errno == EINTR);
    if (got <= 0 || c == '\n') break;
    if (stored < n) words[stored++] = c;
  }
  return stored;
}

void DrvSleep(int milliseconds) {
  if (milliseconds == 0) milliseconds = 1000;
  if (milliseconds > 10000 || milliseconds < 0) milliseconds = 10000;
  io().sleeper(milliseconds);
}

int DrvCloseFile(int descriptor) {
  std::erase_if(io().failed, [descriptor](const std::pair<int, int>& f) { return f.first == descriptor; });
  return ::close(descriptor);
}

void set_piece_writer(PieceWriter writer) {
  io().writer = writer != nullptr ? writer : system_write;
}

void set_sleeper(Sleeper sleeper) {
  io().sleeper = sleeper != nullptr ? sleeper : system_sleep;
}

void reset_drvio() {
  io() = DriverIo{};
}

}  // namespace korval
