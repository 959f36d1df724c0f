// File names, opening and closing.
//
// The one way every module names, opens and closes its files, on the units of
// support/units.h. A file name is built from three pieces (prefix, name,
// extension); a file is opened with a status word and a form word; every open
// and close reports an I/O status (0 success, otherwise a number whose text
// IOSTXT gives).
//
// Status words (compared exactly, after trailing blanks are dropped):
//   "OLD"      an existing file
//   "READ"     an existing file, read only
//   "APPEND"   an existing file, positioned at its end
//   "NEW"      a new file; an existing file of that name is first renamed to
//              name + ".bak" (replacing an older one); when that rename fails
//              nothing is opened and the status is non-zero; the file is then
//              created exclusively, so an existing file is never cut
//   "PRINT"    as "NEW" (print files)
//   "SCRATCH"  a nameless file, gone when closed
//   "UNKNOWN"  the file whether or not it exists
// Any other word opens nothing and gives 45.
//
// Form words: "FORMATTED" (text lines), "UNFORMATTED" and "IEEE-UNFORMATTED"
// (binary records; the two are the same). A form word may carry a record
// length in bytes as "=n" (UNFORMATTED=1024): n, at most four characters,
// must be a whole number from 1; else 45 (a longer n is refused, not cut).
// An unknown form word gives 45.
//
// Opens by OPNUNI are sequential. A built name longer than 255 characters is
// refused (43) rather than opened cut.
//
// Logical values passed in integer words are tested by their lowest bit.
#pragma once

#include <string>
#include <string_view>

namespace korval {

// Builds prefix + name + extension, each trimmed of trailing blanks, into the
// field: blank-padded, cut at the field's width.
void FILNAM(std::string_view prefix, std::string_view name, std::string_view extension, std::string& result);

// Opens unit on the file prefix + name + extension by status and form word (sequential).
void OPNUNI(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
            std::string_view status, std::string_view form, int& iostat);

// As OPNUNI, with the status word taken as a 10-character field.
void OPNSTA(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
            std::string_view status, std::string_view form, int& iostat);

// Opens a formatted print file; status "NEW" is taken as "PRINT".
void OPNPRT(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
            std::string_view status, int& iostat);

// Closes a unit opened by OPNPRT.
void CLSPRT(int unit, int& iostat);

// Opens a formatted log file; after a "NEW" or "APPEND" open writes the lines
// "%%", "%% OPENED DATE: dd-MMM-yyyy  hh:mm:ss", "%%" (a failed write gives its status).
void OPNLOG(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
            std::string_view status, int& iostat);

// Closes a log file. In: word true to write "%%", "%% CLOSED DATE: ...", "%%"
// and an end-of-file mark first. Out: 0 or the first failing status.
void CLSLOG(int unit, int& word);

// Writes identification lines 2 to 4 of IDLINS (support/ident.h; 72
// characters), each as "%% " + the line from its ninth character to its
// trimmed end (at least that character), then "%%"; stops at the first write
// error.
void IDLOUT(int unit, std::string_view program, std::string_view version, std::string_view date, int& iostat);

// Opens the model file: unformatted, direct access, record length in 4-byte words.
void OPNDAF(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
            std::string_view status, int record_words, int& iostat);

// Opens a direct-access file with status "OLD", "NEW", "UNKNOWN" or "SCRATCH"
// (others 45); the record length is in 4-byte words when unformatted, in
// characters when formatted, and must be at least 1 (else 45). "NEW" moves
// the rollback journal of an existing file (its name + "-journal") along with
// it to the ".bak" name, so that the backup keeps its own journal and the new
// file meets none. A named file is locked while the unit is open
// (support/units.h): a file that another run holds is refused with 604 and
// left as it is, also by "NEW".
void OPNDIR(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
            std::string_view status, int record_words, std::string_view form, int& iostat);

// Closes the unit.
void CLSUNI(int unit, int& iostat);

// Closes the unit (the same as CLSUNI).
void CLSUNT(int unit, int& iostat);

// Closes the unit when its number is not negative; otherwise iostat is left as it was.
void CLSOPT(int unit, int& iostat);

// Unit-number store: op 1 stores the input and output (message-log) unit, op
// 2 fetches them, any other op does nothing. They start as 5 and 6.
void IOUNIT(int op, int& input_unit, int& output_unit);

// Renames a file by one atomic rename, replacing an existing file of the new
// name. Status: 0 done; 1 the old file does not exist; -1 the rename failed or
// the old file's existence could not be checked; -2 a name (trimmed) longer
// than 255 characters. Only 0 renames anything.
void RENFIL(std::string_view old_name, std::string_view new_name, int& status);

// Hook where a host environment could register the program's files; does nothing.
void FILREG(std::string_view operation, std::string_view key, std::string_view prefix, std::string_view name);

// Copies the text file prefix + name + extension, opened on input_unit, into
// the print unit: each line as 80 characters (cut or padded) after one blank,
// upper-cased when LETCAS says so. A file that does not open prints nothing.
void PRTFIL(int print_unit, int input_unit, std::string_view prefix, std::string_view name,
            std::string_view extension);

// Returns the module to its start state: units 5 and 6 in the store.
void reset_files();

}  // namespace korval
