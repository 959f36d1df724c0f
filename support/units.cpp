#include "support/units.h"

#include "platform/osfacts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

namespace korval {

static_assert(sizeof(off_t) == 8, "direct-access offsets need a 64-bit off_t");

namespace {

enum class LastOp { None, Read, Write };

// Bytes of the rest of an over-long line that one read skips at most before it reports the line
// as still too long.
constexpr std::size_t kSkipBytes = std::size_t{1} << 16;

// Bytes of the stream buffer of a sequential file opened for reading only: large enough that
// reading a file of hundreds of megabytes costs few system calls.
constexpr std::size_t kStreamBufferBytes = std::size_t{1} << 18;

struct Unit {
  std::FILE* fp = nullptr;  // sequential units only
  int fd = -1;
  bool standard = false;
  UnitAccess access = UnitAccess::Sequential;
  UnitForm form = UnitForm::Formatted;
  bool read_only = false;
  long long record_length = 0;
  std::string path;     // canonical path, for the inquiry by name
  std::string os_name;  // the name the file was opened by, for deleting it
  LastOp last = LastOp::None;
  bool cut_on_write = false;          // the next write ends the file after it
  bool in_long_line = false;          // the last read stopped inside an over-long line
  bool locked = false;                // unit_lock holds the file's lock
  bool provisional = false;           // deleted when closed by close_all_units
  std::vector<unsigned char> padded;  // a short direct record padded to the record length
  std::vector<char> line_buffer;      // a line being read, at most its reader's length and one
  std::unique_ptr<char[]> stream_buffer;  // the stream's buffer (read-only sequential files), freed after the close
};

// The unit table: every open unit by number.
struct UnitTable {
  bool started = false;
  std::map<int, Unit> units;
  // The unit found last, for the line-by-line reads and writes; forgotten when a unit leaves the
  // table (an entry of the map stays where it is while it is in it).
  int last_unit = -1;
  Unit* last = nullptr;
};

UnitTable table;

Unit standard_unit(int unit) {
  Unit u;
  u.standard = true;
  u.read_only = unit == kStdInputUnit;
  u.fp = u.read_only ? stdin : stdout;
  u.fd = fileno(u.fp);
  return u;
}

void start() {
  if (table.started) return;
  table.started = true;
  table.units.insert_or_assign(kStdInputUnit, standard_unit(kStdInputUnit));
  table.units.insert_or_assign(kStdOutputUnit, standard_unit(kStdOutputUnit));
}

bool has_nul(std::string_view s) {
  return s.find('\0') != std::string_view::npos;
}

int find(int unit, Unit*& u) {
  start();
  if (unit < 0) return kIoBadUnit;
  if (unit == table.last_unit && table.last != nullptr) {
    u = table.last;
    return kIoOk;
  }
  auto it = table.units.find(unit);
  if (it == table.units.end()) return kIoNotOpen;
  u = &it->second;
  table.last_unit = unit;
  table.last = u;
  return kIoOk;
}

// Forgets the unit found last.
void forget_last_unit() {
  table.last_unit = -1;
  table.last = nullptr;
}

int sequential(int unit, UnitForm form, bool writing, Unit*& u) {
  int st = find(unit, u);
  if (st != kIoOk) return st;
  if (u->access != UnitAccess::Sequential || u->form != form) return kIoMixedAccess;
  if (writing && u->read_only) return kIoReadOnly;
  return kIoOk;
}

// The status of a failed stream call; the error indicator is cleared so that the next call reports afresh.
int stream_error(Unit& u, int fallback) {
  int err = errno;
  clearerr(u.fp);
  return io_status_of_errno(err, fallback);
}

int begin_write(Unit& u) {
  if (!u.standard && (u.last == LastOp::Read || u.cut_on_write)) {
    // Input to output: the flush drops read-ahead (so none outlives the cut), the seek is what stdio asks.
    off_t pos = ftello(u.fp);
    if (pos < 0 || fflush(u.fp) != 0 || fseeko(u.fp, pos, SEEK_SET) != 0)
      return stream_error(u, kIoWriteError);
    if (u.cut_on_write) {
      struct stat st {};
      if (fstat(u.fd, &st) != 0) return stream_error(u, kIoWriteError);
      if (pos < st.st_size && ftruncate(u.fd, pos) != 0) return stream_error(u, kIoWriteError);
      u.cut_on_write = false;
    }
  }
  u.last = LastOp::Write;
  return kIoOk;
}

int begin_read(Unit& u) {
  if (u.last == LastOp::Write && fflush(u.fp) != 0) return stream_error(u, kIoWriteError);
  if (u.last == LastOp::Write) u.in_long_line = false;
  u.last = LastOp::Read;
  u.cut_on_write = !u.standard;
  return kIoOk;
}

int close_connection(Unit& u, bool delete_file) {
  int st = kIoOk;
  if (u.standard) {
    if (!u.read_only && fflush(u.fp) != 0) st = stream_error(u, kIoWriteError);
    return st;
  }
  if (u.fp != nullptr) {
    if (fflush(u.fp) != 0) st = io_status_of_errno(errno, kIoWriteError);
    if (fclose(u.fp) != 0 && st == kIoOk) st = io_status_of_errno(errno, kIoCloseError);
  } else if (close(u.fd) != 0) {
    st = io_status_of_errno(errno, kIoCloseError);
  }
  u.fp = nullptr;
  u.fd = -1;
  if (delete_file && !u.os_name.empty() && unlink(u.os_name.c_str()) != 0 && st == kIoOk) {
    st = io_status_of_errno(errno, kIoCloseError);
  }
  return st;
}

// A nameless file in the temporary folder: unlinked at once, so it goes with its descriptor.
int open_scratch() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  std::string name = (dir / "korval-scratch-XXXXXX").string();
  int fd = mkstemp(name.data());
  if (fd < 0) return -1;
  unlink(name.c_str());
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

std::string canonical(const std::string& name) {
  char* real = realpath(name.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result = real;
  std::free(real);
  return result;
}

}  // namespace

int io_status_of_errno(int err, int fallback) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kIoFileNotFound;
    case EEXIST:
      return kIoFileExists;
    case EACCES:
    case EPERM:
      return kIoAccessDenied;
    case EROFS:
      return kIoWriteProtected;
    case ENOSPC:
    case EDQUOT:
      return kIoNoSpace;
    case EMFILE:
    case ENFILE:
      return kIoTooManyFiles;
    case ENAMETOOLONG:
    case ELOOP:
      return kIoBadFileName;
    case ENOMEM:
      return kIoNoMemory;
    case ENXIO:
    case ENODEV:
      return kIoNoDevice;
    default:
      return fallback;
  }
}

int unit_open(int unit, std::string_view path, const UnitOpen& how) {
  start();
  if (unit < 0) return kIoBadUnit;
  bool direct = how.access == UnitAccess::Direct;
  bool scratch = how.status == UnitStatus::Scratch;
  if (how.record_length < 0 || how.record_length > INT32_MAX || (direct && how.record_length < 1)) {
    return kIoBadKeyword;
  }
  if ((how.read_only && (scratch || how.status == UnitStatus::New)) || (how.append && direct)) {
    return kIoInconsistentOpen;
  }
  std::string name;
  if (!scratch) {
    if (path.empty() || has_nul(path)) return kIoBadFileName;
    name = platform::resolve_logical_name(path);
    if (name.empty() || has_nul(name)) return kIoBadFileName;
  }

  unit_close(unit);

  int fd = -1;
  if (scratch) {
    fd = open_scratch();
  } else {
    int flags = O_CLOEXEC | (how.read_only ? O_RDONLY : O_RDWR);
    if (how.status == UnitStatus::New) flags |= O_CREAT | O_EXCL;
    if (how.status == UnitStatus::Unknown) flags |= O_CREAT;
    do {
      fd = open(name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) return io_status_of_errno(errno, kIoOpenFailure);

  // A folder opens for reading; it is no file for a unit.
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    close(fd);
    return io_status_of_errno(err, kIoOpenFailure);
  }

  Unit u;
  u.fd = fd;
  u.access = how.access;
  u.form = how.form;
  u.read_only = how.read_only;
  u.record_length = how.record_length;
  u.os_name = name;
  if (!scratch) {
    u.path = canonical(name);
    if (u.path.empty()) u.path = name;
  }
  if (!direct) {
    u.fp = fdopen(fd, how.read_only ? "r" : "r+");
    if (u.fp == nullptr) {
      int err = errno;
      close(fd);
      return io_status_of_errno(err, kIoOpenFailure);
    }
    if (how.read_only) {
      // A file read through: a write keeps the stream's own buffer, so a failed write is seen as
      // soon as it was.
      u.stream_buffer = std::make_unique<char[]>(kStreamBufferBytes);
      setvbuf(u.fp, u.stream_buffer.get(), _IOFBF, kStreamBufferBytes);
    }
    if (how.append && fseeko(u.fp, 0, SEEK_END) != 0) {
      int err = errno;
      fclose(u.fp);
      return io_status_of_errno(err, kIoOpenFailure);
    }
    u.cut_on_write = !how.append;
  }
  table.units.insert_or_assign(unit, std::move(u));
  if (direct && how.lock && !scratch) {
    int locked = unit_lock(unit);
    if (locked != kIoOk) {
      unit_close(unit);
      return locked;
    }
  }
  return kIoOk;
}

int unit_write_line(int unit, std::string_view line) {
  Unit* u = nullptr;
  int st = sequential(unit, UnitForm::Formatted, true, u);
  if (st == kIoOk) st = begin_write(*u);
  if (st != kIoOk) return st;
  // A short line and its end go out as one buffered write.
  constexpr std::size_t kShort = 256;
  if (line.size() <= kShort) {
    char text[kShort + 1];
    if (!line.empty()) std::memcpy(text, line.data(), line.size());
    text[line.size()] = '\n';
    if (fwrite(text, 1, line.size() + 1, u->fp) != line.size() + 1) return stream_error(*u, kIoWriteError);
    return kIoOk;
  }
  if (fwrite(line.data(), 1, line.size(), u->fp) != line.size() || putc('\n', u->fp) == EOF)
    return stream_error(*u, kIoWriteError);
  return kIoOk;
}

int unit_read_line(int unit, std::string& line, std::size_t max_chars) {
  std::string_view view;
  const int st = unit_read_line_view(unit, view, max_chars);
  line.assign(view);
  return st;
}

namespace {

#ifdef __GLIBC__
// Takes a whole line that the stream has already read ahead, line feed and all, where it lies:
// false when the stream holds no line feed within max_chars + 2 characters. status is what reading
// the line through the stream gives.
inline bool take_held_line(std::FILE* fp, std::size_t max_chars, std::string_view& line, int& status) {
  char* start = fp->_IO_read_ptr;
  if (start == nullptr || start >= fp->_IO_read_end) return false;
  const auto held = static_cast<std::size_t>(fp->_IO_read_end - start);
  const auto* feed = static_cast<const char*>(std::memchr(start, '\n', std::min(held, max_chars + 2)));
  if (feed == nullptr) return false;
  auto n = static_cast<std::size_t>(feed - start);
  fp->_IO_read_ptr = start + n + 1;
  if (n > 0 && start[n - 1] == '\r') --n;
  if (n > max_chars) {
    status = kIoRecordTooLong;
    return true;
  }
  line = std::string_view(start, n);
  status = kIoOk;
  return true;
}
#endif

// unit_read_line_view after its shortcut: the unit's checks, what a switch from writing or an
// over-long line asks first, and the line read through the stream. Kept apart so that the shortcut
// costs no more than it does.
[[gnu::noinline]] int read_line_through_stream(int unit, std::string_view& line, std::size_t max_chars) {
  Unit* u = nullptr;
  int st = sequential(unit, UnitForm::Formatted, false, u);
  if (st == kIoOk) st = begin_read(*u);
  if (st != kIoOk) return st;
  std::FILE* fp = u->fp;
  int c = 0;
  if (u->in_long_line) {
    // The rest of the over-long line read last goes first, a bounded stretch at a time.
    std::size_t skipped = 0;
    while (skipped < kSkipBytes && (c = getc_unlocked(fp)) != EOF && c != '\n') ++skipped;
    if (c != '\n' && c != EOF) return kIoRecordTooLong;
    u->in_long_line = false;
    if (c == EOF) {
      if (ferror(fp)) return stream_error(*u, kIoReadError);
      clearerr(fp);
      return kIoEndOfFile;
    }
  }
  // Room for what is kept, a carriage return before the line feed, one character more (which
  // tells an over-long line) and the terminating zero: nothing more is read from the stream.
  const std::size_t room = max_chars + 3;
#ifdef __GLIBC__
  // A held line: the same characters, and the same outcome, as the reading below gives it.
  if (int status = kIoOk; take_held_line(fp, max_chars, line, status)) return status;
#endif
  if (u->line_buffer.size() < room) u->line_buffer.resize(room);
  char* p = u->line_buffer.data();
  // The line is read through the stream's own buffer in one call. The buffer is filled with line
  // feeds first, so that the line's length is known even when it holds zero bytes: the first line
  // feed is either the line's own, followed by the terminating zero, or the first one not written,
  // preceded by the zero.
  std::memset(p, '\n', room);
  const bool got = fgets_unlocked(p, static_cast<int>(room), fp) != nullptr;
  if (!got) {
    if (ferror(fp)) return stream_error(*u, kIoReadError);
    clearerr(fp);  // a terminal may deliver more after an end of file
    return kIoEndOfFile;
  }
  const char* feed = static_cast<const char*>(std::memchr(p, '\n', room));
  std::size_t n = room - 1;  // no line feed at all: every character but the zero is the line's
  bool line_end = false;
  if (feed != nullptr) {
    const auto at = static_cast<std::size_t>(feed - p);
    line_end = at + 1 < room && p[at + 1] == '\0';
    n = line_end ? at : at - 1;
  }
  if (!line_end) {
    if (n > max_chars + 1) {
      u->in_long_line = true;  // the rest of the line follows in the stream
      return kIoRecordTooLong;
    }
    // The stream ended without a line feed.
    if (ferror(fp)) return stream_error(*u, kIoReadError);
    clearerr(fp);
  } else if (n > 0 && p[n - 1] == '\r') {
    --n;  // only a carriage return just before the line feed is part of the line end
  }
  if (n > max_chars) return kIoRecordTooLong;
  line = std::string_view(p, n);
  return kIoOk;
}

}  // namespace

int unit_read_line_view(int unit, std::string_view& line, std::size_t max_chars) {
  line = {};
#ifdef __GLIBC__
  // Reading on in the unit found last, with nothing to finish or switch first: a held line is
  // taken at once.
  if (unit == table.last_unit && table.last != nullptr) {
    Unit& last = *table.last;
    int status = kIoOk;
    if (last.last == LastOp::Read && !last.in_long_line && last.access == UnitAccess::Sequential &&
        last.form == UnitForm::Formatted && take_held_line(last.fp, max_chars, line, status))
      return status;
  }
#endif
  return read_line_through_stream(unit, line, max_chars);
}

int unit_write_unformatted(int unit, const void* data, std::size_t bytes) {
  Unit* u = nullptr;
  int st = sequential(unit, UnitForm::Unformatted, true, u);
  if (st != kIoOk) return st;
  if (bytes > static_cast<std::size_t>(INT32_MAX)) return kIoRecordOverflow;
  if ((st = begin_write(*u)) != kIoOk) return st;
  auto mark = static_cast<std::int32_t>(bytes);
  // A short record goes out as one buffered write of mark, data and mark: most records are short.
  constexpr std::size_t kShort = 256;
  if (bytes <= kShort) {
    unsigned char record[kShort + 2 * sizeof mark];
    std::memcpy(record, &mark, sizeof mark);
    if (bytes > 0) std::memcpy(record + sizeof mark, data, bytes);
    std::memcpy(record + sizeof mark + bytes, &mark, sizeof mark);
    const std::size_t total = bytes + 2 * sizeof mark;
    if (fwrite(record, 1, total, u->fp) != total) return stream_error(*u, kIoWriteError);
    return kIoOk;
  }
  if (fwrite(&mark, sizeof mark, 1, u->fp) != 1 || fwrite(data, 1, bytes, u->fp) != bytes ||
      fwrite(&mark, sizeof mark, 1, u->fp) != 1) {
    return stream_error(*u, kIoWriteError);
  }
  return kIoOk;
}

int unit_read_unformatted(int unit, std::vector<unsigned char>& record, std::size_t max_bytes) {
  record.clear();
  Unit* u = nullptr;
  int st = sequential(unit, UnitForm::Unformatted, false, u);
  if (st == kIoOk) st = begin_read(*u);
  if (st != kIoOk) return st;
  std::FILE* fp = u->fp;
  // A read that comes up short is a read error when the stream says so, else a broken record.
  auto short_read = [&] {
    record.clear();
    if (ferror(fp)) return stream_error(*u, kIoReadError);
    clearerr(fp);
    return kIoBadStructure;
  };
  std::int32_t head = 0;
  std::size_t got = fread(&head, 1, sizeof head, fp);
  if (got == 0 && !ferror(fp)) {
    clearerr(fp);
    return kIoEndOfFile;
  }
  if (got < sizeof head) return short_read();
  if (head < 0) return kIoBadStructure;
  auto need = static_cast<std::size_t>(head);
  if (need > max_bytes) return kIoRecordTooLong;
  // The length mark is not trusted for the allocation: the record grows as its data arrives.
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  while (record.size() < need) {
    std::size_t have = record.size();
    std::size_t chunk = std::min(need - have, kChunk);
    record.resize(have + chunk);
    if (fread(record.data() + have, 1, chunk, fp) != chunk) return short_read();
  }
  std::int32_t tail = 0;
  if (fread(&tail, 1, sizeof tail, fp) != sizeof tail) return short_read();
  if (tail != head) {
    record.clear();
    return kIoBadStructure;
  }
  return kIoOk;
}

namespace {

int direct_record(int unit, long long recno, std::size_t bytes, bool writing, Unit*& u, off_t& offset) {
  int st = find(unit, u);
  if (st != kIoOk) return st;
  if (u->access != UnitAccess::Direct) return kIoMixedAccess;
  if (writing && u->read_only) return kIoReadOnly;
  // The whole record must lie below the largest offset.
  if (recno < 1 || recno > LLONG_MAX / u->record_length) return kIoRecordOutOfRange;
  if (bytes > static_cast<std::size_t>(u->record_length)) return writing ? kIoRecordOverflow : kIoTooMuchData;
  offset = static_cast<off_t>((recno - 1) * u->record_length);
  return kIoOk;
}

}  // namespace

int unit_read_record(int unit, long long recno, void* data, std::size_t bytes) {
  Unit* u = nullptr;
  off_t offset = 0;
  int st = direct_record(unit, recno, bytes, false, u, offset);
  if (st != kIoOk) return st;
  ssize_t n = 0;
  do {
    n = pread(u->fd, data, bytes, offset);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return io_status_of_errno(errno, kIoReadError);
  if (n == 0 && bytes > 0) return kIoNoSuchRecord;
  if (static_cast<std::size_t>(n) < bytes) return kIoReadError;  // a record cut short at the end
  return kIoOk;
}

int unit_write_record(int unit, long long recno, const void* data, std::size_t bytes) {
  Unit* u = nullptr;
  off_t offset = 0;
  int st = direct_record(unit, recno, bytes, true, u, offset);
  if (st != kIoOk) return st;
  auto length = static_cast<std::size_t>(u->record_length);
  const void* out = data;
  if (bytes < length) {
    u->padded.assign(length, u->form == UnitForm::Formatted ? ' ' : 0);
    if (bytes > 0) std::memcpy(u->padded.data(), data, bytes);
    out = u->padded.data();
  }
  ssize_t n = 0;
  do {
    n = pwrite(u->fd, out, length, offset);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return io_status_of_errno(errno, kIoWriteError);
  if (static_cast<std::size_t>(n) != length) return kIoWriteError;
  return kIoOk;
}

int unit_sync(int unit) {
  Unit* u = nullptr;
  int st = find(unit, u);
  if (st != kIoOk) return st;
  if (u->fp != nullptr && !u->read_only && fflush(u->fp) != 0) return stream_error(*u, kIoWriteError);
  if (u->standard) return kIoOk;
  int rc = 0;
  do {
    rc = fsync(u->fd);
  } while (rc != 0 && errno == EINTR);
  // A file that cannot be synced (a pipe, a terminal) has nothing to hand over.
  if (rc != 0 && errno != EINVAL) return io_status_of_errno(errno, kIoWriteError);
  return kIoOk;
}

int unit_file_bytes(int unit, long long& bytes) {
  bytes = 0;
  Unit* u = nullptr;
  int st = find(unit, u);
  if (st != kIoOk) return st;
  if (u->standard) return kIoMixedAccess;
  if (u->fp != nullptr && fflush(u->fp) != 0) return stream_error(*u, kIoWriteError);
  struct stat info {};
  if (fstat(u->fd, &info) != 0) return io_status_of_errno(errno, kIoReadError);
  bytes = static_cast<long long>(info.st_size);
  return kIoOk;
}

int unit_lock(int unit) {
  Unit* u = nullptr;
  int st = find(unit, u);
  if (st != kIoOk) return st;
  if (u->access != UnitAccess::Direct) return kIoMixedAccess;
  if (u->locked || u->path.empty()) return kIoOk;
  // An open-file lock belongs to this unit's open of the file alone: another unit of this run on
  // the same file conflicts with it as another run does.
  struct flock lock {};
  lock.l_type = u->read_only ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  int rc = 0;
  do {
    rc = fcntl(u->fd, F_OFD_SETLK, &lock);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno == EINVAL) {
    // No open-file locks here: a whole-file lock of the open file serves the same way.
    do {
      rc = flock(u->fd, (u->read_only ? LOCK_SH : LOCK_EX) | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
  }
  if (rc != 0) {
    if (errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK) return kIoInUse;
    return kIoOk;  // a file system without locks: the file stays unlocked
  }
  u->locked = true;
  return kIoOk;
}

int unit_truncate(int unit, long long bytes) {
  Unit* u = nullptr;
  int st = find(unit, u);
  if (st != kIoOk) return st;
  if (u->access != UnitAccess::Direct) return kIoMixedAccess;
  if (u->read_only) return kIoReadOnly;
  if (bytes < 0) return kIoRecordOutOfRange;
  int rc = 0;
  do {
    rc = ftruncate(u->fd, static_cast<off_t>(bytes));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return io_status_of_errno(errno, kIoEndFileError);
  return kIoOk;
}

int unit_rewind(int unit) {
  Unit* u = nullptr;
  int st = find(unit, u);
  if (st != kIoOk) return st;
  if (u->access != UnitAccess::Sequential) return kIoMixedAccess;
  if (u->standard) {  // a stream cannot go back
    if (u->last == LastOp::Write && fflush(u->fp) != 0) return stream_error(*u, kIoWriteError);
    return kIoOk;
  }
  if (fflush(u->fp) != 0) return stream_error(*u, kIoWriteError);
  if (fseeko(u->fp, 0, SEEK_SET) != 0) return stream_error(*u, kIoReadError);
  clearerr(u->fp);
  u->in_long_line = false;
  u->last = LastOp::None;
  u->cut_on_write = true;
  return kIoOk;
}

int unit_backspace(int unit) {
  Unit* u = nullptr;
  int st = find(unit, u);
  if (st != kIoOk) return st;
  if (u->access != UnitAccess::Sequential) return kIoMixedAccess;
  if (u->standard) return kIoOk;  // a stream cannot go back
  // The flush writes what is pending and drops read-ahead, so the position is the file's.
  if (fflush(u->fp) != 0) return stream_error(*u, kIoWriteError);
  const off_t pos = ftello(u->fp);
  if (pos < 0) return stream_error(*u, kIoReadError);
  off_t back = pos;
  auto read_at = [&](void* data, std::size_t bytes, off_t offset) {
    ssize_t n = 0;
    do {
      n = pread(u->fd, data, bytes, offset);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(bytes);
  };
  if (u->form == UnitForm::Unformatted) {
    if (pos > 0) {
      std::int32_t mark = 0;
      if (pos < static_cast<off_t>(2 * sizeof mark) || !read_at(&mark, sizeof mark, pos - 4)) return kIoBadStructure;
      if (mark < 0 || static_cast<off_t>(mark) + 8 > pos) return kIoBadStructure;
      std::int32_t head = 0;
      back = pos - 8 - mark;
      if (!read_at(&head, sizeof head, back) || head != mark) return kIoBadStructure;
    }
  } else {
    // Back over the line end of the line before, then to the line end before that line.
    char c = 0;
    if (back > 0 && read_at(&c, 1, back - 1) && c == '\n') --back;
    while (back > 0 && read_at(&c, 1, back - 1) && c != '\n') --back;
  }
  if (fseeko(u->fp, back, SEEK_SET) != 0) return stream_error(*u, kIoReadError);
  clearerr(u->fp);
  u->last = LastOp::None;
  u->cut_on_write = true;
  return kIoOk;
}

int unit_end_file(int unit) {
  Unit* u = nullptr;
  int st = find(unit, u);
  if (st != kIoOk) return st;
  if (u->access != UnitAccess::Sequential) return kIoMixedAccess;
  if (u->read_only) return kIoReadOnly;
  off_t pos = u->standard ? 0 : ftello(u->fp);
  // The flush writes what is pending and drops read-ahead, so nothing past the mark is read afterwards.
  if (fflush(u->fp) != 0) return stream_error(*u, kIoWriteError);
  if (u->standard) return kIoOk;
  if (pos < 0 || ftruncate(u->fd, pos) != 0 || fseeko(u->fp, pos, SEEK_SET) != 0) {
    return stream_error(*u, kIoEndFileError);
  }
  u->last = LastOp::None;
  u->cut_on_write = false;
  return kIoOk;
}

int unit_flush(int unit) {
  Unit* u = nullptr;
  int st = find(unit, u);
  if (st != kIoOk) return st;
  if (u->fp == nullptr || u->read_only) return kIoOk;
  if (fflush(u->fp) != 0) return stream_error(*u, kIoWriteError);
  return kIoOk;
}

int unit_close(int unit, bool delete_file) {
  start();
  if (unit < 0) return kIoBadUnit;
  auto it = table.units.find(unit);
  if (it == table.units.end()) return kIoOk;
  int st = close_connection(it->second, delete_file);
  if (!it->second.standard && (unit == kStdInputUnit || unit == kStdOutputUnit)) {
    it->second = standard_unit(unit);
  } else if (!it->second.standard) {
    forget_last_unit();
    table.units.erase(it);
  }
  return st;
}

bool unit_is_open(int unit) {
  Unit* u = nullptr;
  return find(unit, u) == kIoOk;
}

bool unit_inquire(int unit, UnitInfo& info) {
  Unit* u = nullptr;
  if (find(unit, u) != kIoOk) return false;
  info.access = u->access;
  info.form = u->form;
  info.read_only = u->read_only;
  info.standard = u->standard;
  info.record_length = u->record_length;
  info.path = u->path;
  return true;
}

int unit_of_file(std::string_view path) {
  start();
  if (path.empty() || has_nul(path)) return -1;
  std::string name = canonical(platform::resolve_logical_name(path));
  if (name.empty()) return -1;
  for (const auto& [number, u] : table.units) {
    if (u.path == name) return number;
  }
  return -1;
}

void unit_discard_unless_closed(int unit) {
  Unit* u = nullptr;
  if (find(unit, u) == kIoOk && !u->standard) u->provisional = true;
}

void close_all_units() {
  start();
  for (auto& [number, u] : table.units) close_connection(u, u.provisional);
  forget_last_unit();
  table.units.clear();
  table.started = false;
  start();
}

}  // namespace korval
