// File units.
//
// Every file of the program is reached through a unit: a non-negative integer
// chosen by the caller that stands for one open file. A unit is opened on a
// path for sequential or direct access, with formatted records (text lines)
// or unformatted records (binary), and every operation returns an I/O status:
// 0 for success, -1 for end of file on reading, and otherwise one of the
// status numbers below, whose texts IOSTXT gives.
//
// Sequential formatted files are text lines ended by a line feed; on reading,
// a carriage return just before the line feed is dropped and a last line
// without a line feed still counts as a line. Sequential unformatted files hold
// records framed by a 4-byte length (native byte order) before and after the
// data. Direct-access files are records of a fixed length in bytes, record 1
// at offset 0; a record written shorter is padded (zero bytes when
// unformatted, blanks when formatted), so the file always ends on a record
// boundary. Sequential files are buffered; direct-access records go to and
// from the file with one call each.
//
// A sequential write makes the written record the last one of the file: the
// first write after an open, a rewind or a read cuts off whatever follows the
// current position (opening to append starts at the end, so it keeps all).
//
// Units 5 and 6 are preconnected to standard input and standard output. They
// can be opened on files; closing such a unit connects it back to its standard
// stream, and closing a unit that is on its standard stream only flushes it.
// Opening a unit that is open already closes it first.
//
// Before a path reaches the operating system, a leading logical name (such as
// "TAVEX:") is resolved (platform::resolve_logical_name).
//
// Reads are bounded: a line or an unformatted record longer than what its
// caller takes is refused (22) rather than read whole, and the rest of such a
// line is skipped at the next read of the unit, in steps of a fixed number of
// bytes, so that no input (a file without a line end, a device that never
// ends) makes a read allocate or wait without end.
//
// Direct-access files can be locked (UnitOpen::lock, unit_lock): an advisory
// lock of the open file, exclusive on a unit that writes, shared on one that
// only reads, held until the unit is closed. Another open of the file that
// asks for a conflicting lock is refused (604), in this run or in another.
//
// I/O status numbers:
//   0    success                  -1   end of file on reading
//   22   a line or unformatted record longer than the caller takes
//   25   record number outside range (a direct record number below 1 or too large)
//   26   the unit is not open
//   28   the file could not be closed or deleted
//   29   ENOENT, ENOTDIR: file not found
//   30   any other failure to open
//   31   mixed access: a sequential operation on a direct unit or the reverse,
//        or a formatted operation on an unformatted unit or the reverse
//   32   a negative unit number
//   33   the end-of-file mark could not be set
//   36   a direct record past the end of the file
//   38   any other failure to write (or to flush)
//   39   any other failure to read
//   41   ENOMEM
//   42   ENXIO, ENODEV
//   43   ENAMETOOLONG, ELOOP, an empty path or one holding a NUL character
//   45   a record length below 1 (direct access), below 0, or above 2^31-1
//   46   inconsistent open: read-only with NEW or SCRATCH, append with direct access
//   47   a write (or end-of-file mark) on a read-only unit
//   64   a formatted field that holds no number (set by the readers of fields, not here)
//   66   a record longer than the direct record length, or over 2^31-1 bytes
//   67   a direct read asking for more bytes than the record length
//   600  EACCES, EPERM: access not allowed
//   601  EEXIST: file already exists (NEW)
//   603  EMFILE, ENFILE: too many open files
//   604  the file is locked by another open of it (another run)
//   605  an unformatted sequential record whose length marks are broken
//   607  EROFS: read-only file system
//   608  ENOSPC, EDQUOT: no space left on device
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korval {

inline constexpr int kIoOk = 0;
inline constexpr int kIoEndOfFile = -1;
inline constexpr int kIoRecordTooLong = 22;
inline constexpr int kIoRecordOutOfRange = 25;
inline constexpr int kIoNotOpen = 26;
inline constexpr int kIoCloseError = 28;
inline constexpr int kIoFileNotFound = 29;
inline constexpr int kIoOpenFailure = 30;
inline constexpr int kIoMixedAccess = 31;
inline constexpr int kIoBadUnit = 32;
inline constexpr int kIoEndFileError = 33;
inline constexpr int kIoNoSuchRecord = 36;
inline constexpr int kIoWriteError = 38;
inline constexpr int kIoReadError = 39;
inline constexpr int kIoNoMemory = 41;
inline constexpr int kIoNoDevice = 42;
inline constexpr int kIoBadFileName = 43;
inline constexpr int kIoBadKeyword = 45;
inline constexpr int kIoInconsistentOpen = 46;
inline constexpr int kIoReadOnly = 47;
inline constexpr int kIoConversionError = 64;
inline constexpr int kIoRecordOverflow = 66;
inline constexpr int kIoTooMuchData = 67;
inline constexpr int kIoAccessDenied = 600;
inline constexpr int kIoFileExists = 601;
inline constexpr int kIoTooManyFiles = 603;
inline constexpr int kIoInUse = 604;
inline constexpr int kIoBadStructure = 605;
inline constexpr int kIoWriteProtected = 607;
inline constexpr int kIoNoSpace = 608;

// The unit numbers preconnected to standard input and standard output.
inline constexpr int kStdInputUnit = 5;
inline constexpr int kStdOutputUnit = 6;

enum class UnitAccess { Sequential, Direct };
enum class UnitForm { Formatted, Unformatted };

// Old: the file must exist. New: it must not exist and is created.
// Scratch: a nameless file, gone when closed. Unknown: created when missing.
enum class UnitStatus { Old, New, Scratch, Unknown };

// How a unit is opened.
struct UnitOpen {
  UnitAccess access = UnitAccess::Sequential;
  UnitForm form = UnitForm::Formatted;
  UnitStatus status = UnitStatus::Unknown;
  bool read_only = false;
  bool append = false;          // sequential only: positioned at the end
  bool lock = false;            // direct only: locked until closed (unit_lock); refused with 604
  long long record_length = 0;  // bytes; required for direct access, kept only for sequential (0 none)
};

// What an open unit is connected to.
struct UnitInfo {
  UnitAccess access = UnitAccess::Sequential;
  UnitForm form = UnitForm::Formatted;
  bool read_only = false;
  bool standard = false;  // on standard input or output
  long long record_length = 0;
  std::string path;  // canonical path; empty for scratch files and standard streams
};

// The I/O status for an operating-system error number; fallback for the unlisted ones.
int io_status_of_errno(int err, int fallback);

// Opens unit on path (ignored for Scratch); closes the unit first when it is open.
int unit_open(int unit, std::string_view path, const UnitOpen& how);

// Writes one text line (formatted sequential).
int unit_write_line(int unit, std::string_view line);

// Reads one text line without its line end into line (formatted sequential); -1 at end of file.
// A line of more than max_chars characters gives 22 with line empty; the next read skips the rest
// of it first (at most a fixed number of bytes per call, 22 again while it has not ended).
int unit_read_line(int unit, std::string& line, std::size_t max_chars);

// Reads one text line as unit_read_line does, into a view of the unit's own buffers that stays
// valid until the next read, write or positioning of that unit: for readers that take a line apart
// without keeping it.
int unit_read_line_view(int unit, std::string_view& line, std::size_t max_chars);

// Writes one unformatted sequential record of bytes bytes.
int unit_write_unformatted(int unit, const void* data, std::size_t bytes);

// Reads the next unformatted sequential record into record; -1 at end of file. A record whose
// length mark says more than max_bytes gives 22 with record empty, the unit left inside it.
int unit_read_unformatted(int unit, std::vector<unsigned char>& record, std::size_t max_bytes);

// Reads the first bytes bytes of direct record recno (from 1); 36 past the end of the file.
int unit_read_record(int unit, long long recno, void* data, std::size_t bytes);

// Writes direct record recno (from 1), padded to the record length.
int unit_write_record(int unit, long long recno, const void* data, std::size_t bytes);

// Hands the file's data to the storage device (fsync; a sequential unit is flushed first).
int unit_sync(int unit);

// The length of the unit's file in bytes (not for standard streams: 31).
int unit_file_bytes(int unit, long long& bytes);

// Locks the file of an open direct-access unit until it is closed: exclusively when the unit may
// write, shared when it only reads; 604 when another open of the file holds a conflicting lock.
// Locking a unit again does nothing; a file system without locks leaves the file unlocked (0).
int unit_lock(int unit);

// Cuts (or extends with zero bytes) a direct-access unit's file to bytes bytes.
int unit_truncate(int unit, long long bytes);

// Positions a sequential unit at its start.
int unit_rewind(int unit);

// Steps a sequential unit back over the record before its position (an unformatted record by its
// closing length mark, a text line to the line end before it); at the start of the file nothing
// moves. The next write ends the file after itself, so the record stepped over is replaced.
int unit_backspace(int unit);

// Ends a sequential file at the current position (an end-of-file mark).
int unit_end_file(int unit);

// Hands buffered output of the unit to the operating system.
int unit_flush(int unit);

// Closes the unit, deleting its file when delete_file is set; a unit that is not open is left alone (0).
int unit_close(int unit, bool delete_file = false);

// True when the unit is open (units 5 and 6 are open on their standard streams unless re-opened).
bool unit_is_open(int unit);

// Fills info for an open unit; false when the unit is not open.
bool unit_inquire(int unit, UnitInfo& info);

// The lowest unit open on the file that path names (canonical paths compared); -1 when none.
int unit_of_file(std::string_view path);

// Marks the file of an open unit as provisional: when close_all_units closes the unit (the program
// ends without closing it, as a stop does), the file is deleted instead of being left half written.
void unit_discard_unless_closed(int unit);

// Flushes and closes every unit, which returns the table to its start state: no
// unit open but 5 and 6, on their standard streams; provisional files are deleted.
void close_all_units();

}  // namespace korval
