#include "graphics/drivers/drvio.h"

#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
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

// What a descriptor is, as far as the pieces go: a regular file takes them together, behind its
// write-behind buffer, anything else one by one as they come.
enum class Kind : unsigned char { Unknown, RegularFile, Device };

// Descriptors below this have their kind kept; others are asked at each write.
constexpr int kKnownDescriptors = 4096;

// The pieces converted and handed over in one system call (more only for longer writes).
constexpr int kBatchPieces = 64;

constexpr auto kBehindBytes = static_cast<std::size_t>(kWriteBehind);

// The bytes held back for one regular file, with the file they were meant for (its device and
// inode when the first of them came), so that they never reach another file opened on the same
// number after the first was closed behind our back.
struct Behind {
  int descriptor = -1;
  dev_t device = 0;
  ino_t inode = 0;
  std::size_t fill = 0;
  std::unique_ptr<unsigned char[]> bytes;
};

// The support routines' record: the writers and sleeper in use, the descriptors whose output failed
// with the status of their first failure (few: only failures are kept), the kinds learnt by
// descriptor, the write-behind buffers of the regular files written to (few: one per open driver
// file), and whether their write at exit is in place.
struct DriverIo {
  PieceWriter piece_writer = nullptr;
  SystemWriter system_writer = system_writev;
  Sleeper sleeper = system_sleep;
  std::vector<std::pair<int, int>> failed;
  std::vector<Kind> kinds;
  std::vector<Behind> behind;
  bool written_at_exit = false;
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

// Hands count pieces to descriptor through writer, again after an interruption and on from where a
// short write stopped, until all are written; false once a write failed (latched).
bool write_pieces(DriverIo& r, SystemWriter writer, int descriptor, iovec* pieces, int count) {
  while (count > 0) {
    long written = writer(descriptor, pieces, count);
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

// The write-behind buffer of descriptor, or nullptr when it has none.
Behind* behind_of(DriverIo& r, int descriptor) {
  for (Behind& b : r.behind)
    if (b.descriptor == descriptor) return &b;
  return nullptr;
}

// Hands the bytes held for b's descriptor to the file they were meant for, through writer, and
// empties the buffer; false once the write failed (latched). Bytes whose file was closed behind
// our back, the number now standing for another file or none, are dropped: they have nowhere to go.
bool write_behind(DriverIo& r, Behind& b, SystemWriter writer) {
  if (b.fill == 0) return true;
  struct stat st {};
  const bool same = ::fstat(b.descriptor, &st) == 0 && st.st_dev == b.device && st.st_ino == b.inode;
  iovec piece{b.bytes.get(), b.fill};
  b.fill = 0;
  return !same || failure_of(b.descriptor) != 0 || write_pieces(r, writer, b.descriptor, &piece, 1);
}

bool write_behind(DriverIo& r, Behind& b) {
  return write_behind(r, b, r.system_writer);
}

// What is still held goes out when the program ends, through the operating system's own write
// (a writer put in place may belong to what has already been torn down).
void write_behind_at_exit() {
  DriverIo& r = io();
  for (Behind& b : r.behind) write_behind(r, b, system_writev);
}

// A child forked off starts with nothing held: the parent writes what it held, once.
void forget_behind_in_child() {
  for (Behind& b : io().behind) b.fill = 0;
}

// Writes out and forgets the bytes held for descriptor; false when that write failed.
bool finish_behind(DriverIo& r, int descriptor) {
  Behind* b = behind_of(r, descriptor);
  return b == nullptr || write_behind(r, *b);
}

// The buffer that holds descriptor's bytes back when it is a regular file written through the
// system writer; nullptr when its bytes go out as they come. An empty buffer takes the file it now
// stands for afresh from the system, so a number closed and opened again elsewhere (a pipe, a
// terminal, another file) is never mistaken for the file it was.
Behind* holder_for(DriverIo& r, int descriptor) {
  if (r.piece_writer != nullptr) return nullptr;
  Behind* b = behind_of(r, descriptor);
  if (b != nullptr && b->fill > 0) return b;
  if (kind_of(r, descriptor) != Kind::RegularFile) return nullptr;
  struct stat st {};
  if (::fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) {
    ask_kind(r, descriptor);
    return nullptr;
  }
  if (b == nullptr) {
    if (!r.written_at_exit) {
      std::atexit(write_behind_at_exit);
      ::pthread_atfork(nullptr, nullptr, forget_behind_in_child);
      r.written_at_exit = true;
    }
    b = &r.behind.emplace_back();
    b->descriptor = descriptor;
    b->bytes = std::make_unique<unsigned char[]>(kBehindBytes);
  }
  b->device = st.st_dev;
  b->inode = st.st_ino;
  return b;
}

// Holds n bytes for b's file, written out each time the buffer is full; a failed write ends the
// file's output (the rest of the bytes are dropped, as after any failure).
void hold(DriverIo& r, Behind& b, const std::int32_t* words, int n) {
  for (int at = 0; at < n;) {
    const int count =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n - at), kBehindBytes - b.fill));
    unsigned char* to = b.bytes.get() + b.fill;
    for (int i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(words[at + i]);
    b.fill += static_cast<std::size_t>(count);
    at += count;
    if (b.fill == kBehindBytes && !write_behind(r, b)) return;
  }
}

}  // namespace

int DrvWrite(int descriptor, const std::int32_t* words, int n) {
  if (n <= 0) return n;
  if (descriptor == 0) descriptor = 1;
  DriverIo& r = io();
  if (!r.failed.empty() && failure_of(descriptor) != 0) return n;
  if (Behind* b = holder_for(r, descriptor)) {
    hold(r, *b, words, n);
    return n;
  }
  // Bytes held back while the descriptor was a regular file go before these.
  if (!r.behind.empty() && !finish_behind(r, descriptor)) return n;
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
    else
      for (int k = 0; k < made && written; ++k)
        written = write_pieces(r, r.system_writer, descriptor, pieces + k, 1);
    if (!written) return n;
    at += count;
  }
  return n;
}

int DrvFlush(int descriptor) {
  if (descriptor == 0) descriptor = 1;
  DriverIo& r = io();
  finish_behind(r, descriptor);
  return failure_of(descriptor);
}

int DrvWriteStatus(int descriptor) {
  return DrvFlush(descriptor);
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
  // Bytes that could not be written make the close a failure: the status that tells it goes now.
  const bool written = finish_behind(r, descriptor);
  std::erase_if(r.behind, [descriptor](const Behind& b) { return b.descriptor == descriptor; });
  std::erase_if(r.failed, [descriptor](const std::pair<int, int>& f) { return f.first == descriptor; });
  if (descriptor >= 0 && static_cast<std::size_t>(descriptor) < r.kinds.size())
    r.kinds[static_cast<std::size_t>(descriptor)] = Kind::Unknown;
  const int closed = ::close(descriptor);
  return written ? closed : -1;
}

void learn_descriptor(int descriptor) {
  if (descriptor == 0) descriptor = 1;
  DriverIo& r = io();
  finish_behind(r, descriptor);
  ask_kind(r, descriptor);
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
  DriverIo& r = io();
  for (Behind& b : r.behind) write_behind(r, b);
  const bool written_at_exit = r.written_at_exit;
  r = DriverIo{};
  r.written_at_exit = written_at_exit;
}

}  // namespace korval
