// The rollback journal of a model file (see journal.h).
//
// Layout, all numbers little-endian:
//   header (32 bytes): "KRVJRNL1", record length (8), saved file length (8),
//                      checksum of the 24 bytes before it (8);
//   entry (24 + n bytes): mark "JREC" (4), n (4), record number (8),
//                      checksum (8) of the header checksum, n, record number
//                      and the n bytes of the old image that follow.
#include "modeldb/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "modeldb/fsstate.h"
#include "support/messages.h"
#include "support/units.h"

namespace korval {

namespace {

constexpr char kMagic[8] = {'K', 'R', 'V', 'J', 'R', 'N', 'L', '1'};
constexpr std::uint32_t kEntryMark = 0x4345524Au;  // "JREC" read as a little-endian word
constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kEntryHeadBytes = 24;

// The journal beside a model file.
std::string journal_path(const std::string& model_path) {
  return model_path + "-journal";
}

// The checksum (64-bit FNV-1a) of n bytes, continuing from h.
std::uint64_t fnv(std::uint64_t h, const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325ull;

// Puts v as a little-endian number of bytes bytes.
void put_le(unsigned char* p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Gets a little-endian number of bytes bytes.
std::uint64_t get_le(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

// The I/O status of the last system call's failure.
int os_status(int fallback) {
  return io_status_of_errno(errno, fallback);
}

// Writes all bytes at offset; false with errno set on failure.
bool write_all(int fd, const unsigned char* p, std::size_t n, off_t offset) {
  while (n > 0) {
    ssize_t w = pwrite(fd, p, n, offset);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    offset += w;
  }
  return true;
}

// Reads up to n bytes at offset; the count read (short at the end of the file), -1 on failure.
ssize_t read_all(int fd, unsigned char* p, std::size_t n, off_t offset) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fd, p + got, n - got, offset + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

// Syncs a descriptor.
bool sync_fd(int fd) {
  int rc = 0;
  do {
    rc = fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// Syncs the folder that holds path, so that a journal created or deleted there stays so.
int sync_folder(const std::string& path) {
  journal_step(kStepFolderSync);
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  if (folder.empty()) folder = ".";
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return os_status(kIoWriteError);
  bool ok = sync_fd(fd) || errno == EINVAL;
  int st = ok ? kIoOk : os_status(kIoWriteError);
  close(fd);
  return st;
}

// Deletes a journal and syncs its folder.
int remove_journal(const std::string& jpath) {
  journal_step(kStepJournalDelete);
  if (unlink(jpath.c_str()) != 0 && errno != ENOENT) return os_status(kIoCloseError);
  return sync_folder(jpath);
}

// The header of a journal.
std::array<unsigned char, kHeaderBytes> make_header(long long record_bytes, long long original) {
  std::array<unsigned char, kHeaderBytes> h{};
  std::memcpy(h.data(), kMagic, 8);
  put_le(h.data() + 8, static_cast<std::uint64_t>(record_bytes), 8);
  put_le(h.data() + 16, static_cast<std::uint64_t>(original), 8);
  put_le(h.data() + 24, fnv(kFnvStart, h.data(), 24), 8);
  return h;
}

// The checksum of an entry: its length, record number and image, salted by the header's.
std::uint64_t entry_checksum(std::uint64_t salt, const unsigned char* head, const unsigned char* data,
                             std::size_t n) {
  unsigned char s[8];
  put_le(s, salt, 8);
  std::uint64_t h = fnv(kFnvStart, s, 8);
  h = fnv(h, head + 4, 12);  // n and the record number
  return fnv(h, data, n);
}

// Applies the journal beside the unit's file, if there is one. Returns an I/O status.
int roll_back(int unit, const UnitInfo& info) {
  std::string jpath = journal_path(info.path);
  int fd = open(jpath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kIoOk : os_status(kIoReadError);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};

  std::array<unsigned char, kHeaderBytes> head{};
  ssize_t got = read_all(fd, head.data(), head.size(), 0);
  if (got < 0) return os_status(kIoReadError);
  bool whole = got == static_cast<ssize_t>(kHeaderBytes) && std::memcmp(head.data(), kMagic, 8) == 0 &&
               get_le(head.data() + 24, 8) == fnv(kFnvStart, head.data(), 24);
  // A header that is not whole was never synced, so no record was overwritten after it.
  if (!whole) return remove_journal(jpath);
  auto record_bytes = static_cast<long long>(get_le(head.data() + 8, 8));
  auto original = static_cast<long long>(get_le(head.data() + 16, 8));
  if (record_bytes != info.record_length || original < 0) return kIoBadStructure;
  if (info.read_only) return kIoReadOnly;
  std::uint64_t salt = get_le(head.data() + 24, 8);

  std::vector<unsigned char> image(static_cast<std::size_t>(record_bytes));
  off_t at = kHeaderBytes;
  for (;;) {
    unsigned char eh[kEntryHeadBytes];
    got = read_all(fd, eh, sizeof eh, at);
    if (got < 0) return os_status(kIoReadError);
    if (got < static_cast<ssize_t>(sizeof eh) || get_le(eh, 4) != kEntryMark) break;
    std::uint64_t n = get_le(eh + 4, 4);
    auto record = static_cast<long long>(get_le(eh + 8, 8));
    if (n == 0 || n > static_cast<std::uint64_t>(record_bytes) || record < 1) break;
    got = read_all(fd, image.data(), static_cast<std::size_t>(n), at + static_cast<off_t>(sizeof eh));
    if (got < 0) return os_status(kIoReadError);
    if (got < static_cast<ssize_t>(n) ||
        get_le(eh + 16, 8) != entry_checksum(salt, eh, image.data(), static_cast<std::size_t>(n)))
      break;  // a torn last entry: its record was not yet overwritten
    int st = unit_write_record(unit, record, image.data(), static_cast<std::size_t>(n));
    if (st != kIoOk) return st;
    at += static_cast<off_t>(sizeof eh + n);
  }
  int st = unit_truncate(unit, original);
  if (st == kIoOk) st = unit_sync(unit);
  if (st == kIoOk) st = remove_journal(jpath);
  if (st != kIoOk) return st;
  MSGPUT("MODEL FILE RESTORED TO ITS LAST SAVE POINT.");
  MSGPUT(info.path);
  MSGUSE(2);
  return kIoOk;
}

// Closes a unit's journal descriptor.
void close_journal(JournalUnit& j) {
  if (j.fd >= 0) close(j.fd);
  j.fd = -1;
}

// The unit's journal state when the unit is open on a file with a path.
JournalUnit* journal_of(int unit) {
  auto& all = fs_state().journals;
  auto it = all.find(unit);
  if (it == all.end() || it->second.path.empty()) return nullptr;
  return &it->second;
}

}  // namespace

// Sets the test seam's hook.
void set_journal_hook(void (*hook)(int step)) {
  fs_state().journal_hook = hook;
}

// Calls the test seam's hook.
void journal_step(int step) {
  if (fs_state().journal_hook != nullptr) fs_state().journal_hook(step);
}

// Applies a journal found at the first touch of a unit's file.
int journal_open(int unit) {
  UnitInfo info;
  if (!unit_inquire(unit, info)) return kIoOk;  // the transfer reports the closed unit
  auto& all = fs_state().journals;
  auto it = all.find(unit);
  if (it != all.end()) {
    if (it->second.path == info.path) return kIoOk;
    close_journal(it->second);  // the unit now stands for another file
    all.erase(it);
  }
  if (info.access == UnitAccess::Direct && !info.path.empty()) {
    // Only the holder of the file's lock may take a journal for crash debris: without the lock
    // its writer may still be at work. A file held elsewhere is not touched at all.
    int st = unit_lock(unit);
    if (st == kIoOk) st = roll_back(unit, info);
    if (st != kIoOk) return st;  // not touched: the next transfer tries again
  }
  JournalUnit& j = all[unit];
  j.path = info.access == UnitAccess::Direct ? info.path : std::string();
  j.record_bytes = info.record_length;
  return kIoOk;
}

// Journals what rolling back a record's write needs.
int journal_before_write(int unit, long long record) {
  JournalUnit* j = journal_of(unit);
  if (j == nullptr || record < 1 || j->saved.count(record) != 0) return kIoOk;
  UnitInfo info;
  if (!unit_inquire(unit, info) || info.read_only) return kIoOk;  // the write itself fails
  std::string jpath = journal_path(j->path);
  if (!j->created) {
    long long bytes = 0;
    int st = unit_file_bytes(unit, bytes);
    if (st != kIoOk) return st;
    int fd = open(jpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return os_status(kIoOpenFailure);
    auto head = make_header(j->record_bytes, bytes);
    journal_step(kStepJournalWrite);
    bool ok = write_all(fd, head.data(), head.size(), 0);
    if (ok) {
      journal_step(kStepJournalSync);
      ok = sync_fd(fd);
    }
    if (!ok) {
      int status = os_status(kIoWriteError);
      close(fd);
      return status;
    }
    st = sync_folder(jpath);
    if (st != kIoOk) {
      close(fd);
      return st;
    }
    j->fd = fd;
    j->created = true;
    j->original_bytes = bytes;
    j->append_at = static_cast<long long>(kHeaderBytes);
    j->salt = get_le(head.data() + 24, 8);
  }
  long long offset = (record - 1) * j->record_bytes;
  if (offset >= j->original_bytes) {
    j->saved.insert(record);  // past the saved length: rolling back cuts it off
    return kIoOk;
  }
  auto n = static_cast<std::size_t>(std::min(j->record_bytes, j->original_bytes - offset));
  std::vector<unsigned char> entry(kEntryHeadBytes + n);
  int st = unit_read_record(unit, record, entry.data() + kEntryHeadBytes, n);
  if (st != kIoOk) return st;
  put_le(entry.data(), kEntryMark, 4);
  put_le(entry.data() + 4, n, 4);
  put_le(entry.data() + 8, static_cast<std::uint64_t>(record), 8);
  put_le(entry.data() + 16, entry_checksum(j->salt, entry.data(), entry.data() + kEntryHeadBytes, n), 8);
  journal_step(kStepJournalWrite);
  if (!write_all(j->fd, entry.data(), entry.size(), static_cast<off_t>(j->append_at)))
    return os_status(kIoWriteError);
  journal_step(kStepJournalSync);
  if (!sync_fd(j->fd)) return os_status(kIoWriteError);
  j->append_at += static_cast<long long>(entry.size());
  j->saved.insert(record);
  return kIoOk;
}

// A save point of a unit.
int journal_save_point(int unit) {
  JournalUnit* j = journal_of(unit);
  if (j == nullptr || !j->created) return kIoOk;
  UnitInfo info;
  if (!unit_inquire(unit, info) || info.path != j->path) {
    // The file was closed behind the file system's back: its journal stays and rolls its
    // unsaved writes back at its next opening.
    journal_forget(unit);
    return kIoOk;
  }
  journal_step(kStepModelSync);
  int st = unit_sync(unit);
  if (st != kIoOk) return st;
  close_journal(*j);
  st = remove_journal(journal_path(j->path));
  if (st != kIoOk) return st;
  j->created = false;
  j->saved.clear();
  return kIoOk;
}

// A save point of every unit with a journal.
int journal_save_all(int& unit) {
  std::vector<int> units;
  for (const auto& [number, j] : fs_state().journals)
    if (j.created) units.push_back(number);
  for (int number : units) {
    int st = journal_save_point(number);
    if (st != kIoOk) {
      unit = number;
      return st;
    }
  }
  return kIoOk;
}

// Deletes a stale journal unapplied.
int journal_discard(int unit) {
  UnitInfo info;
  if (!unit_inquire(unit, info)) return kIoOk;
  auto& all = fs_state().journals;
  if (auto it = all.find(unit); it != all.end()) {
    close_journal(it->second);
    all.erase(it);
  }
  JournalUnit& j = all[unit];
  j.path = info.access == UnitAccess::Direct ? info.path : std::string();
  j.record_bytes = info.record_length;
  if (j.path.empty()) return kIoOk;
  if (int st = unit_lock(unit); st != kIoOk) {
    all.erase(unit);
    return st;
  }
  std::string jpath = journal_path(j.path);
  struct stat st {};
  if (stat(jpath.c_str(), &st) != 0) return kIoOk;
  return remove_journal(jpath);
}

// Rolls a unit's file back to its last save point now.
int journal_roll_back(int unit) {
  UnitInfo info;
  if (!unit_inquire(unit, info)) return kIoNotOpen;
  // The descriptor that appends entries is closed first: the roll-back reads the journal afresh.
  if (auto it = fs_state().journals.find(unit); it != fs_state().journals.end()) close_journal(it->second);
  int st = kIoOk;
  if (info.access == UnitAccess::Direct && !info.path.empty()) {
    st = unit_lock(unit);
    if (st == kIoOk) st = roll_back(unit, info);
  }
  journal_forget(unit);
  return st;
}

// Forgets a unit.
void journal_forget(int unit) {
  auto& all = fs_state().journals;
  if (auto it = all.find(unit); it != all.end()) {
    close_journal(it->second);
    all.erase(it);
  }
}

// Forgets every unit.
void journal_reset() {
  for (auto& [number, j] : fs_state().journals) close_journal(j);
  fs_state().journals.clear();
}

}  // namespace korval
