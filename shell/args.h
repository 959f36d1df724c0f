// Command-line arguments and argument files.
//
// The shell turns the argument string (the built-in defaults followed by the
// user's command line) and the applying sections of an argument file into a
// table of stored arguments, which every module reads by name. Options known
// to the option table are checked and typed; other options are stored as
// texts, so that a module may read an option the table does not know.
//
// Argument string: words separated by white space. "-L" or "-LINE" alone sets
// INTERFACE to LINE. "/" starts an option; its name runs to white space, '='
// or '/'; a value follows '=' (white space may stand around it) and runs to
// white space or the next '/', or, when quoted with ' or ", to the matching
// quote (quotes removed). So "/NAME=A/STATUS=NEW" holds two options. Other
// words are positional and stored as ARG1, ARG2, ARG3. An option that is a
// negatable option's name with "NO" in front is that option negated.
//
// Types of the option table: 1 switch ("ON"/1, negated "OFF"/0, a value is
// ignored), 2 keyword (the full keyword and its 0-based index, -1 and the
// value as typed when it is not in the list, unset when ambiguous; negated:
// the first keyword), 3 file or name and 4 text (negated: no text), 5 integer
// (a whole number below 2147483647 in magnitude) and 6 real (negated: no
// text). Unknown options are stored with type 4 as typed.
//
// A later value of an option replaces an earlier one, except while an
// argument file is read: its lines never replace a stored value. At most 100
// arguments are stored.
//
// Argument file (the value of ARGFILE): lines of up to 255 characters (longer
// ones are cut); "[name]" starts a section, which applies when its name is the
// program name or "TAVEX" (without regard to case); lines before the first
// section and in other sections are skipped; each other non-empty line is
// parsed as options, with a '/' put in front when it does not begin with one.
//
// Diagnostics go through one output routine (standard output unless
// redirected), each prefixed "Cmd.Line: ", as far as the verbosity asks:
// 1 at start, set by ARGINFO to 0 (NONE), 1 (ERROR) or 2 (ALL: also every
// stored value and the argument file's activity). Each diagnostic counts as
// one error. Without the prefix and not counted: the command line's count
// after its diagnostics ("1 error in parsing of command line arguments.") and
// "Cannot interpret: " + the line after an argument-file line with errors.
// Each of these reports also goes to standard error (shell/console.h). An
// argument file that does not exist is reported on standard error ("Arg. file
// :  <name> not found", also on the output at ALL) and marks the run failed.
//
// Statuses are the shell's (shell/shellstate.h). Every routine builds the
// option-name list first when it is not built yet.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korval {

// Number of rows of the option table.
inline constexpr int kOptionRows = 34;
// Most arguments the stored-argument table holds.
inline constexpr int kMaxStoredArguments = 100;

// How a word stands to a list of entries.
enum class ArgMatch { NotFound, Found, Ambiguous };

// How StoreArgument dealt with an argument.
enum class StoreOutcome {
  Stored,   // a new entry, or an existing one replaced
  Kept,     // an entry of that name exists and the replace flag is off: left unchanged
  Refused,  // the table is full ("Too many command line arguments" reported)
};

// Where the module's output goes; an empty sink is standard output.
using ArgOutputSink = std::function<void(std::string_view text)>;

// Matches word against entries (options, keywords, stored names), without regard to case: an exact
// match wins; else one abbreviation (a '-' of the word, not its first character, skips to the
// entry's next hyphen-separated part, except in entries holding a blank; EXIT is never
// abbreviated). Two exact matches, or two abbreviations without an exact one, are ambiguous.
// index receives the matching entry's position when Found.
ArgMatch FindArgWord(std::string_view word, std::span<const std::string_view> entries, std::size_t& index);

// Stores EXECUTABLE as program_name, parses arguments, then reads the argument file named by
// ARGFILE with program_name as section name. Returns the number of errors.
int ParseArguments(std::string_view program_name, std::string_view arguments);

// Sets option row (0-based, table order) from value (none when no value was given), negated for
// the "NO" form, checking the value by the row's type, and stores it.
void SetKnownArg(int row, bool negated, std::optional<std::string_view> value);

// Stores an argument under name (replacing an entry of the same name, without regard to case,
// when the replace flag is on).
StoreOutcome StoreArgument(std::string_view name, int type, int int_value, double real_value,
                           std::optional<std::string_view> text);

// The stored text of the argument name (which may abbreviate a stored name) into the field value,
// blank-padded; status 0, 1 (value blank), 2 ambiguous (value blank), -4 cut to value's width.
void GetArgText(std::string_view name, std::string& value, int& status);

// The argument's integer value (an integer option's value, else its text read as an integer);
// status 0, 1, 2 (value unchanged), -1 not an integer (value 0).
void GetArgInt(std::string_view name, int& value, int& status);

// The argument's real value (an integer or real option's value, else its text read as a number);
// status 0, 1, 2 (value unchanged), -1 not a number (value 0).
void GetArgReal(std::string_view name, double& value, int& status);

// Writes text (lines ending in '\n') to the module's output.
void WriteArgOutput(std::string_view text);

// Sends the module's output to sink (an empty sink restores standard output).
void SetArgOutput(ArgOutputSink sink);

// Returns the argument parser to its start state: nothing stored, option-name list not built,
// verbosity 1, replace flag on, output to standard output.
void ResetArguments();

}  // namespace korval
