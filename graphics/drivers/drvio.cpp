#include "graphics/drivers/drvio.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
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

long system_writev(int descriptor, const iovec* pieces, int count) {
  const ssize_t written = ::writev(descriptor, pieces, count);
  return written < 0 ? -static_cast<long>(errno) : static_cast<long>(written);
}

void system_sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// What a descriptor is, as far as the pieces go: a regular file takes them together, anything else
// one by one.
enum class Kind : unsigned char { Unknown, RegularFile, Device };

// Descriptors below this have their kind kept; others are asked at each write of several pieces.
constexpr int kKnownDescriptors = 4096;

// The pieces converted and handed over in one system call (more only for longer writes).
constexpr int kBatchPieces = 64;

// The support routines' record: the writers and sleeper in use, the descriptors whose output failed
// with the status of their first failure (few: only failures are kept), and the kinds learnt by
// descriptor.
struct DriverIo {
  PieceWriter piece_writer = nullptr;
  SystemWriter system_writer = system_writev;
  Sleeper sleeper = system_sleep;
  std::vector<std::pair<int, int>> failed;
  std::vector<Kind> kinds;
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

// Asks the system what descriptor is and keeps the answer (none when it cannot tell).
Kind ask_kind(DriverIo& r, int descriptor) {
  struct stat st {};
  if (::fstat(descriptor, &st) != 0) return Kind::Device;
  const Kind kind = S_ISREG(st.st_mode) ? Kind::RegularFile : Kind::Device;
  if (descriptor >= 0 && descriptor < kKnownDescriptors) {
    if (r.kinds.size() <= static_cast<std::size_t>(descriptor)) r.kinds.resize(descriptor + 1, Kind::Unknown);
    r.kinds[static_cast<std::size_t>(descriptor)] = kind;
  }
  return kind;
}

Kind kind_of(DriverIo& r, int descriptor) {
  if (descriptor >= 0 && static_cast<std::size_t>(descriptor) < r.kinds.size()) {
    const Kind kind = r.kinds[static_cast<std::size_t>(descriptor)];
    if (kind != Kind::Unknown) return kind;
  }
  return ask_kind(r, descriptor);
}

// Keeps a failed write's result as the descriptor's status.
void latch(DriverIo& r, int descriptor, long written) {
  const int err = written < 0 ? static_cast<int>(-written) : EIO;
  r.failed.emplace_back(descriptor, io_status_of_errno(err, kIoWriteError));
}

// Hands count pieces to descriptor through the system writer, again after an interruption and on
// from where a short write stopped, until all are written; false once a write failed (latched).
bool write_pieces(DriverIo& r, int descriptor, iovec* pieces, int count) {
  while (count > 0) {
    long written = r.system_writer(descriptor, pieces, count);
    if (written == -EINTR) continue;
    if (written <= 0) {
      latch(r, descriptor, written);
      return false;
    }
    for (; count > 0 && static_cast<std::size_t>(written) >= pieces->iov_len; ++pieces, --count)
      written -= static_cast<long>(pieces->iov_len);
    if (count > 0) {
      pieces->iov_base = static_cast<unsigned char*>(pieces->iov_base) + written;
      pieces->iov_len -= static_cast<std::size_t>(written);
    }
  }
  return true;
}

// The same one piece at a time through the piece writer in place.
bool write_each_piece(DriverIo& r, int descriptor, const iovec* pieces, int count) {
  for (int k = 0; k < count; ++k) {
    const auto* bytes = static_cast<const unsigned char*>(pieces[k].iov_base);
    for (std::size_t done = 0; done < pieces[k].iov_len;) {
      const long written = r.piece_writer(descriptor, bytes + done, pieces[k].iov_len - done);
      if (written == -EINTR) continue;
      if (written <= 0) {
        latch(r, descriptor, written);
        return false;
      }
      done += static_cast<std::size_t>(written);
    }
  }
  return true;
}

}  // namespace

int DrvWrite(int descriptor, const std::int32_t* words, int n) {
  if (n <= 0) return n;
  if (descriptor == 0) descriptor = 1;
  DriverIo& r = io();
  if (!r.failed.empty() && failure_of(descriptor) != 0) return n;
  // A single piece goes out alike everywhere; only several need the descriptor's kind.
  const bool together =
      r.piece_writer == nullptr && n > kWritePiece && kind_of(r, descriptor) == Kind::RegularFile;
  unsigned char bytes[kBatchPieces * kWritePiece];
  iovec pieces[kBatchPieces];
  for (int at = 0; at < n;) {
    const int count = std::min(n - at, kBatchPieces * kWritePiece);
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(words[at + i]);
    int made = 0;
    for (int from = 0; from < count; from += kWritePiece)
      pieces[made++] = iovec{bytes + from, static_cast<std::size_t>(std::min(kWritePiece, count - from))};
    bool written = true;
    if (r.piece_writer != nullptr)
      written = write_each_piece(r, descriptor, pieces, made);
    else if (together)
      written = write_pieces(r, descriptor, pieces, made);
    else
      for (int k = 0; k < made && written; ++k) written = write_pieces(r, descriptor, pieces + k, 1);
    if (!written) return n;
    at += count;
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
  DriverIo& r = io();
  std::erase_if(r.failed, [descriptor](const std::pair<int, int>& f) { return f.first == descriptor; });
  if (descriptor >= 0 && static_cast<std::size_t>(descriptor) < r.kinds.size())
    r.kinds[static_cast<std::size_t>(descriptor)] = Kind::Unknown;
  return ::close(descriptor);
}

void learn_descriptor(int descriptor) {
  ask_kind(io(), descriptor == 0 ? 1 : descriptor);
}

void set_piece_writer(PieceWriter writer) {
  io().piece_writer = writer;
}

void set_system_writer(SystemWriter writer) {
  io().system_writer = writer != nullptr ? writer : system_writev;
}

void set_sleeper(Sleeper sleeper) {
  io().sleeper = sleeper != nullptr ? sleeper : system_sleep;
}

void reset_drvio() {
  io() = DriverIo{};
}

}  // namespace korval
