#include "support/files.h"

#include "platform/osfacts.h"
#include "support/fixtext.h"
#include "support/ident.h"
#include "support/numtext.h"
#include "support/settings.h"
#include "support/units.h"
#include "support/utility.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace korval {

namespace {

constexpr std::size_t kNameWidth = 255;
constexpr std::size_t kStatusWidth = 10;
constexpr std::size_t kPrintLineWidth = 80;
// The longest line PRTFIL copies (cut to 80 characters); a longer one ends the copy as a read error.
constexpr std::size_t kCopyLineLimit = 256;

// The unit-number store.
struct FilesState {
  int input_unit = kStdInputUnit;
  int output_unit = kStdOutputUnit;
};

FilesState state;

enum class Word { Old, Read, Append, New, Print, Scratch, Unknown, Bad };

Word status_word(std::string_view status) {
  std::string_view w = fixtext::trim(status);
  if (w == "OLD") return Word::Old;
  if (w == "READ") return Word::Read;
  if (w == "APPEND") return Word::Append;
  if (w == "NEW") return Word::New;
  if (w == "PRINT") return Word::Print;
  if (w == "SCRATCH") return Word::Scratch;
  if (w == "UNKNOWN") return Word::Unknown;
  return Word::Bad;
}

bool form_word(std::string_view word, UnitForm& form) {
  std::string_view w = fixtext::trim(word);
  if (w == "FORMATTED") {
    form = UnitForm::Formatted;
  } else if (w == "UNFORMATTED" || w == "IEEE-UNFORMATTED") {
    form = UnitForm::Unformatted;
  } else {
    return false;
  }
  return true;
}

// A form word with an optional "=n" record length (0 when none); false when the form or the length is
// bad. The length is read from the word as given, so that no digit is lost to the form field's width; more
// than four characters after the "=" would be cut, and are refused.
bool parse_form(std::string_view word, UnitForm& form, long long& record_length) {
  std::string_view w = fixtext::trim(word);
  record_length = 0;
  std::size_t eq = w.find('=');
  if (eq != std::string_view::npos) {
    std::string_view digits = w.substr(eq + 1);
    double value = 0.0;
    if (digits.size() > 4 || read_real(digits, value) != kNumOk || !is_whole(value) || value < 1.0 ||
        value > INT_MAX) {
      return false;
    }
    record_length = static_cast<long long>(value);
    w = w.substr(0, eq);
  }
  return form_word(w, form);
}

// prefix + name + extension, each trimmed, with nothing between them.
std::string joined_name(std::string_view prefix, std::string_view name, std::string_view extension) {
  std::string whole;
  whole += fixtext::trim(prefix);
  whole += fixtext::trim(name);
  whole += fixtext::trim(extension);
  return whole;
}

// The joined name; false when it is too long for a file name or holds a NUL.
bool full_name(std::string_view prefix, std::string_view name, std::string_view extension,
               std::string& file) {
  file = joined_name(prefix, name, extension);
  return file.size() <= kNameWidth && file.find('\0') == std::string::npos;
}

// Renames from to to (logical names resolved) when from exists: RENFIL's status, err the failing errno.
int rename_path(std::string_view from, std::string_view to, int& err) {
  err = 0;
  if (from.find('\0') != std::string_view::npos || to.find('\0') != std::string_view::npos) {
    err = EINVAL;
    return -1;
  }
  std::string old_path = platform::resolve_logical_name(from);
  std::string new_path = platform::resolve_logical_name(to);
  struct stat st {};
  if (lstat(old_path.c_str(), &st) != 0) {
    err = errno;
    return err == ENOENT ? 1 : -1;
  }
  if (std::rename(old_path.c_str(), new_path.c_str()) != 0) {
    err = errno;
    return -1;
  }
  return 0;
}

// Moves an existing file aside to file + ".bak" before a new one is made; an I/O status. moved
// tells whether a file was moved.
int back_up(const std::string& file, bool& moved) {
  moved = false;
  if (file.empty()) return kIoOk;
  // A directory of that name is no file to replace: the open fails and the directory stays.
  struct stat info {};
  if (stat(platform::resolve_logical_name(file).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return io_status_of_errno(EISDIR, kIoOpenFailure);
  int err = 0;
  int st = rename_path(file, file + ".bak", err);
  moved = st == 0;
  if (st == 0 || st == 1) return kIoOk;
  return io_status_of_errno(err, kIoOpenFailure);
}

// Moves an existing file aside to file + ".bak"; an I/O status.
int back_up(const std::string& file) {
  bool moved = false;
  return back_up(file, moved);
}

// The rollback journal that the file system keeps beside a model file.
std::string journal_of(const std::string& file) {
  return file + "-journal";
}

// Moves an existing model file aside to file + ".bak" together with its rollback journal, so that
// the journal neither meets the new file nor leaves the backup: the backup's journal is the old
// file's, or none. An I/O status.
int back_up_model(const std::string& file) {
  bool moved = false;
  int st = back_up(file, moved);
  if (st != kIoOk || !moved) return st;
  const std::string backup_journal = journal_of(file + ".bak");
  int err = 0;
  int renamed = rename_path(journal_of(file), backup_journal, err);
  if (renamed == 1) {
    // No journal beside the old file: one left from an older backup belongs to no file now.
    std::string path = platform::resolve_logical_name(backup_journal);
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return io_status_of_errno(errno, kIoOpenFailure);
    return kIoOk;
  }
  if (renamed != 0) return io_status_of_errno(err, kIoOpenFailure);
  return kIoOk;
}

// 604 when another open holds a lock on the existing direct-access file, else 0 (also when there is
// no such file or it cannot be read): the file is opened on unit read-only, locked shared, closed.
int lock_probe(int unit, const std::string& file, UnitOpen how) {
  how.status = UnitStatus::Old;
  how.read_only = true;
  how.lock = true;
  int st = unit_open(unit, file, how);
  unit_close(unit);
  return st == kIoInUse ? kIoInUse : kIoOk;
}

// Writes "%%", "%% <what> DATE: dd-MMM-yyyy  hh:mm:ss", "%%".
int write_stamp(int unit, std::string_view what) {
  std::string date = fixtext::blanks(11);
  std::string time = fixtext::blanks(8);
  DATTXT(date);
  TIMTXT(time);
  std::string line = "%% ";
  line += what;
  line += " DATE: ";
  line += date;
  line += "  ";
  line += time;
  int st = unit_write_line(unit, "%%");
  if (st == kIoOk) st = unit_write_line(unit, line);
  if (st == kIoOk) st = unit_write_line(unit, "%%");
  return st;
}

}  // namespace

void FILNAM(std::string_view prefix, std::string_view name, std::string_view extension, std::string& result) {
  fixtext::put(result, joined_name(prefix, name, extension));
}

void OPNUNI(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
            std::string_view status, std::string_view form, int& iostat) {
  UnitOpen how;
  Word word = status_word(status);
  if (word == Word::Bad || !parse_form(form, how.form, how.record_length)) {
    iostat = kIoBadKeyword;
    return;
  }
  std::string file;
  if (!full_name(prefix, name, extension, file)) {
    iostat = kIoBadFileName;
    return;
  }
  switch (word) {
    case Word::Old:
      how.status = UnitStatus::Old;
      break;
    case Word::Read:
      how.status = UnitStatus::Old;
      how.read_only = true;
      break;
    case Word::Append:
      how.status = UnitStatus::Old;
      how.append = true;
      break;
    case Word::New:
    case Word::Print:
      how.status = UnitStatus::New;
      iostat = back_up(file);
      if (iostat != kIoOk) return;
      break;
    case Word::Scratch:
      how.status = UnitStatus::Scratch;
      break;
    case Word::Unknown:
      how.status = UnitStatus::Unknown;
      break;
    case Word::Bad:  // refused above
      return;
  }
  iostat = unit_open(unit, file, how);
}

void OPNSTA(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
            std::string_view status, std::string_view form, int& iostat) {
  OPNUNI(unit, prefix, name, extension, fixtext::pad(status, kStatusWidth), form, iostat);
}

void OPNPRT(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
            std::string_view status, int& iostat) {
  std::string_view word = fixtext::trim(status) == "NEW" ? std::string_view("PRINT") : status;
  OPNUNI(unit, prefix, name, extension, word, "FORMATTED", iostat);
}

void CLSPRT(int unit, int& iostat) {
  CLSUNT(unit, iostat);
}

void OPNLOG(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
            std::string_view status, int& iostat) {
  OPNUNI(unit, prefix, name, extension, status, "FORMATTED", iostat);
  Word word = status_word(status);
  if (iostat == kIoOk && (word == Word::New || word == Word::Append)) iostat = write_stamp(unit, "OPENED");
}

void CLSLOG(int unit, int& word) {
  int st = kIoOk;
  if ((word & 1) != 0) {
    st = write_stamp(unit, "CLOSED");
    if (st == kIoOk) st = unit_end_file(unit);
  }
  int closed = kIoOk;
  CLSUNT(unit, closed);
  word = st != kIoOk ? st : closed;
}

void IDLOUT(int unit, std::string_view program, std::string_view version, std::string_view date,
            int& iostat) {
  std::array<std::string, kIdentLineCount> lines;
  IDLINS(program, version, date, kIdentLineCount, lines, kIdentLineWidth);
  // Line 1 (date and time) is left out: the opening lines carry it.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::size_t end = std::max<std::size_t>(fixtext::trimmed_length(line), 9);
    iostat = unit_write_line(unit, "%% " + line.substr(8, end - 8));
    if (iostat != kIoOk) return;
  }
  iostat = unit_write_line(unit, "%%");
}

void OPNDAF(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
            std::string_view status, int record_words, int& iostat) {
  OPNDIR(unit, prefix, name, extension, status, record_words, "UNFORMATTED", iostat);
}

void OPNDIR(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
            std::string_view status, int record_words, std::string_view form, int& iostat) {
  UnitOpen how;
  how.access = UnitAccess::Direct;
  Word word = status_word(status);
  bool known = word == Word::Old || word == Word::New || word == Word::Unknown || word == Word::Scratch;
  if (!known || !form_word(form, how.form) || record_words < 1) {
    iostat = kIoBadKeyword;
    return;
  }
  how.record_length = how.form == UnitForm::Unformatted ? 4LL * record_words : record_words;
  std::string file;
  if (!full_name(prefix, name, extension, file)) {
    iostat = kIoBadFileName;
    return;
  }
  if (word == Word::Old) how.status = UnitStatus::Old;
  if (word == Word::Unknown) how.status = UnitStatus::Unknown;
  if (word == Word::Scratch) how.status = UnitStatus::Scratch;
  how.lock = word != Word::Scratch;
  if (word == Word::New) {
    how.status = UnitStatus::New;
    // A file that another run holds stays where it is: moving it away would go on under that run.
    iostat = lock_probe(unit, file, how);
    if (iostat != kIoOk) return;
    iostat = back_up_model(file);
    if (iostat != kIoOk) return;
  }
  iostat = unit_open(unit, file, how);
}

void CLSUNI(int unit, int& iostat) {
  iostat = unit_close(unit);
}

void CLSUNT(int unit, int& iostat) {
  iostat = unit_close(unit);
}

void CLSOPT(int unit, int& iostat) {
  if (unit >= 0) CLSUNT(unit, iostat);
}

void IOUNIT(int op, int& input_unit, int& output_unit) {
  if (op == 1) {
    state.input_unit = input_unit;
    state.output_unit = output_unit;
  } else if (op == 2) {
    input_unit = state.input_unit;
    output_unit = state.output_unit;
  }
}

void RENFIL(std::string_view old_name, std::string_view new_name, int& status) {
  std::string_view from = fixtext::trim(old_name);
  std::string_view to = fixtext::trim(new_name);
  if (from.size() > kNameWidth || to.size() > kNameWidth) {
    status = -2;
    return;
  }
  int err = 0;
  status = rename_path(from, to, err);
}

void FILREG(std::string_view, std::string_view, std::string_view, std::string_view) {}

void PRTFIL(int print_unit, int input_unit, std::string_view prefix, std::string_view name,
            std::string_view extension) {
  int st = kIoOk;
  OPNUNI(input_unit, prefix, name, extension, "READ", "FORMATTED", st);
  if (st != kIoOk) return;
  bool upper = LETCAS();
  std::string line;
  std::string out;
  while (unit_read_line(input_unit, line, kCopyLineLimit) == kIoOk) {
    out = " " + fixtext::pad(line, kPrintLineWidth);
    if (upper) fixtext::upper_in_place(out);
    if (unit_write_line(print_unit, out) != kIoOk) break;
  }
  CLSUNT(input_unit, st);
}

void reset_files() {
  state = FilesState{};
}

}  // namespace korval
