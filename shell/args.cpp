/*
 * Turns a command line, and the argument file it may name, into a list of named arguments in
 * ShellState, and answers queries on that list as text, whole number or real. ParseArguments
 * splits the line into options and plain words; recognised options pass through the option table,
 * and whatever is kept ends in StoreArgument. The command line is read first and the file second
 * with replacement switched off, so the command line wins. Verbosity, error count and output sink
 * are shared through module(). ResetArguments clears both states, after which the name list is
 * built again on demand.
 */
#include "shell/args.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <utility>
#include <vector>

#include "platform/textlines.h"
#include "shell/console.h"
#include "shell/shellstate.h"
#include "support/fixtext.h"
#include "support/numtext.h"
#include "support/wordmatch.h"

namespace korval {

namespace {

// Option types.
constexpr int kSwitch = 1;
constexpr int kKeyword = 2;
constexpr int kFileName = 3;
constexpr int kText = 4;
constexpr int kInteger = 5;
constexpr int kReal = 6;

// The position of a row in kOptions is its number, which the name list and SetKnownArg use. The
// keywords are empty for every type but kKeyword.
struct OptionRow {
  std::string_view name;
  bool negatable;
  int type;
  std::span<const std::string_view> keywords;
};

// clang-format off
constexpr std::string_view kHeaderWords[] = {"NONE", "SHORT"};
// The order of the words matters in the keyword lists: the index of the matched word is stored as
// the integer value, so OLD gives 0 and UNKNOWN 2.
constexpr std::string_view kStatusWords[] = {"OLD", "NEW", "UNKNOWN"};
constexpr std::string_view kInterfaceWords[] = {"LINE", "WINDOWS", "PICK", "COMMAND"};
constexpr std::string_view kDisplayDeviceWords[] = {
    "3279", "APOLLO", "CDC-721", "DUMMY", "EGA", "SVGA-600x800", "SVGA-1024x768", "TDV-2200", "TPAZ-MONO",
    "TPAZ-COLOUR", "TX4014-15-16-54", "TX4105", "TX4107-09-13-15", "VT125", "VT240", "VT340", "VGA",
    "WESTWARD-3219", "WESTWARD-3220", "X-WINDOW"};
constexpr std::string_view kOnOffWords[] = {"ON", "OFF"};
constexpr std::string_view kPlotColourWords[] = {"ON", "OFF", "GREYSCALE"};
constexpr std::string_view kPlotFormatWords[] = {
    "CGM-BINARY", "HPGL-2", "HPGL-7470", "HPGL-7550", "LN03-PLUS", "POSTSCRIPT", "TAVEX-NEUTRAL",
    "WINDOWS-PRINTER"};
constexpr std::string_view kPageSizeWords[] = {"A0", "A1", "A2", "A3", "A4", "A5"};
constexpr std::string_view kOrientationWords[] = {"PORTRAIT", "LANDSCAPE"};
// The index is also the verbosity: NONE 0, ERROR 1, ALL 2. NONE has to stay first, since
// /NOARGINFO takes the first word.
constexpr std::string_view kArgInfoWords[] = {"NONE", "ERROR", "ALL"};
constexpr std::string_view kFormFeedWords[] = {"ASCII", "FORTRAN"};
// clang-format on

constexpr OptionRow kOptions[kOptionRows] = {
    {"EXECUTABLE", false, kFileName, {}},
    {"HEADER", true, kKeyword, kHeaderWords},
    {"PREFIX", false, kFileName, {}},
    {"NAME", false, kFileName, {}},
    {"STATUS", false, kKeyword, kStatusWords},
    {"ARGFILE", true, kFileName, {}},
    {"INTERFACE", false, kKeyword, kInterfaceWords},
    {"COMPANY-NAME", true, kText, {}},
    {"DISPLAY-DEVICE", false, kKeyword, kDisplayDeviceWords},
    {"DISPLAY-COLOUR", false, kKeyword, kOnOffWords},
    {"PLOT-COLOUR", false, kKeyword, kPlotColourWords},
    {"PLOT-FORMAT", false, kKeyword, kPlotFormatWords},
    {"PLOT-PAGE-SIZE", false, kKeyword, kPageSizeWords},
    {"PLOT-ORIENTATION", false, kKeyword, kOrientationWords},
    {"READ-SUPERELEMENT", true, kInteger, {}},
    {"WRITE-SUPERELEMENT", true, kInteger, {}},
    {"COMMAND-FILE", true, kFileName, {}},
    {"FORCED-EXIT", true, kSwitch, {}},
    {"MENUFILE", true, kFileName, {}},
    {"HELPFILE", true, kFileName, {}},
    {"ARGINFO", true, kKeyword, kArgInfoWords},
    {"STRUCTURE-TYPE", false, kText, {}},
    {"EYEDIR-X", false, kReal, {}},
    {"EYEDIR-Y", false, kReal, {}},
    {"EYEDIR-Z", false, kReal, {}},
    {"PROGRAM", true, kText, {}},
    {"VERSION", true, kText, {}},
    {"MODE", true, kText, {}},
    {"PARENT-NETADDR", false, kInteger, {}},
    {"PARENT-NODE", false, kText, {}},
    {"NETDEBUG", true, kSwitch, {}},
    {"WINDOW-SIZE", false, kInteger, {}},
    {"PRINT-FORMFEED", false, kKeyword, kFormFeedWords},
    {"INPUT-FILE", true, kFileName, {}},
};

// These numbers are positions in kOptions and must be changed with it when a row is inserted or
// moved.
constexpr int kExecutableRow = 0;
constexpr int kArgFileRow = 5;
constexpr int kInterfaceRow = 6;
constexpr int kArgInfoRow = 20;

// Longest line of an argument file; the rest of a longer line is dropped.
constexpr std::size_t kMaxFileLine = 255;
// Number of positional words stored (ARG1 to ARG3).
constexpr int kMaxPositional = 3;

// The parser's own state beside the tables in ShellState.
struct ArgsModule {
  int verbosity = 1;    // ARGINFO level: 0 none, 1 diagnostics, 2 also stored values and file activity
  bool replace = true;  // a repeated option replaces the stored value; off while an argument file is read
  int errors = 0;       // diagnostics issued so far
  ArgOutputSink sink;   // empty: standard output
};

ArgsModule& module() {
  static ArgsModule state;
  return state;
}

bool IsSpace(char c) {
  return fixtext::is_space(c);
}

// The format with each "%s" or "%d" replaced by the next argument in turn; the arguments are
// copied as they are, never read as formats.
std::string FillFormat(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Once the arguments are used up, further placeholders are copied as they stand. "/%s(=%s)"
    // with WINDOW-SIZE and abc gives "/WINDOW-SIZE(=abc)".
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd') &&
        arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// Writes a report of an error: to the module's output, and to standard error without its line end.
void WriteArgError(std::string_view text) {
  WriteArgOutput(text);
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  WriteErrorLine(text);
}

// Reports one error: counted always, printed when the verbosity is above 0.
void Diagnose(std::string_view format, std::initializer_list<std::string_view> args = {}) {
  // ParseString and ParseArguments find their own errors as the difference of this counter before
  // and after, so it must grow even when nothing is printed.
  ++module().errors;
  if (module().verbosity > 0) WriteArgError("Cmd.Line: " + FillFormat(format, args));
}

// Builds the list that option names are matched against: every name of the table, then "NO" plus
// the name for each row that can be negated. Each entry carries its row, so HEADER and NOHEADER
// both lead to row 1 and differ in the negated mark.
void EnsureOptionTable() {
  ShellState& shell = shell_state();
  // A count other than 0 means that the list is already built; ResetArguments sets it back to 0.
  if (shell.known_option_rows != 0) return;
  shell.option_names.clear();
  for (int row = 0; row < kOptionRows; ++row)
    shell.option_names.push_back(OptionName{std::string(kOptions[row].name), row, false});
  for (int row = 0; row < kOptionRows; ++row)
    if (kOptions[row].negatable)
      shell.option_names.push_back(OptionName{"NO" + std::string(kOptions[row].name), row, true});
  shell.known_option_rows = kOptionRows;
}

// Reads text as a whole number below 2147483647 in magnitude.
bool ReadInteger(std::string_view text, int& value) {
  double real = 0.0;
  // The bound keeps the cast within the range of int: 2147483646 is the largest number accepted.
  // On failure value is left as it was.
  if (read_real(text, real) != kNumOk || !is_whole(real) || std::fabs(real) >= 2147483647.0) return false;
  value = static_cast<int>(real);
  return true;
}

// The stored argument that name (trailing blanks dropped) matches by the matching rule.
ArgMatch FindStored(std::string_view name, StoredArgument*& found) {
  std::vector<StoredArgument>& stored = shell_state().arguments;
  // Built in the order of the stored list, so that the index found is valid for both.
  std::vector<std::string_view> names;
  names.reserve(stored.size());
  for (const StoredArgument& a : stored) names.push_back(a.name);
  std::size_t index = 0;
  ArgMatch match = FindArgWord(fixtext::trim(name), names, index);
  // The pointer refers into the list and holds until an argument is added or the list is cleared.
  found = match == ArgMatch::Found ? &stored[index] : nullptr;
  return match;
}

// The stored argument whose name equals name without regard to case.
StoredArgument* FindStoredExact(std::string_view name) {
  for (StoredArgument& a : shell_state().arguments)
    if (fixtext::iequal(a.name, name)) return &a;
  return nullptr;
}

// One option of the argument string: matched against the option-name list, then set or stored.
void HandleOption(std::string_view name, std::optional<std::string_view> value) {
  const std::vector<OptionName>& list = shell_state().option_names;
  std::vector<std::string_view> names;
  names.reserve(list.size());
  for (const OptionName& o : list) names.push_back(o.name);
  std::size_t index = 0;
  switch (FindArgWord(name, names, index)) {
    case ArgMatch::NotFound:
      // A name the table does not know is no error. /LEVEL=3 is stored as LEVEL with the text 3,
      // and GetArgInt can still read the number from that text.
      StoreArgument(name, kText, 0, 0.0, value);
      break;
    case ArgMatch::Ambiguous:
      Diagnose("Ambiguous match: /%s has been ignored.\n", {name});
      break;
    case ArgMatch::Found:
      SetKnownArg(list[index].row, list[index].negated, value);
      break;
  }
}

// A word that is not an option: "-L" and "-LINE" set INTERFACE, others are positional.
void HandleWord(std::string_view word) {
  // The longer flag is tried first because "-LINE" also begins with "-L" and would be reported as
  // a misuse of it. A word such as "-Lx" is reported and does not become positional.
  for (std::string_view flag : {std::string_view("-LINE"), std::string_view("-L")}) {
    if (word.size() >= flag.size() && fixtext::iequal(word.substr(0, flag.size()), flag)) {
      if (word.size() == flag.size()) {
        SetKnownArg(kInterfaceRow, false, "LINE");
      } else {
        Diagnose("%s must stand by itself.\n", {flag});
      }
      return;
    }
  }
  ShellState& shell = shell_state();
  // Words beyond the third are counted but not stored.
  ++shell.positional_count;
  if (shell.positional_count <= kMaxPositional)
    StoreArgument("ARG" + std::to_string(shell.positional_count), kText, 0, 0.0, word);
}

// Parses one argument string (the command line or one argument-file line); returns its errors.
int ParseString(std::string_view s) {
  const int errors_before = module().errors;
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (true) {
    while (i < n && IsSpace(s[i])) ++i;
    if (i >= n) break;

    if (s[i] != '/') {
      // A plain word runs to the next white space, so a slash inside it belongs to it: a/b is one
      // word.
      std::size_t start = i;
      while (i < n && !IsSpace(s[i])) ++i;
      HandleWord(s.substr(start, i - start));
      continue;
    }

    ++i;
    // A slash ends the name, so /HEADER/NAME is read as two options without a blank between them.
    std::size_t start = i;
    while (i < n && !IsSpace(s[i]) && s[i] != '=' && s[i] != '/') ++i;
    std::string_view name = s.substr(start, i - start);

    std::optional<std::string_view> value;
    bool missing_value = false;
    // The look ahead uses its own index, and i moves past the blanks only if an equals sign
    // follows. So "/MODE = fast" gives MODE a value, while in "/MODE fast" the second word stays
    // positional.
    std::size_t j = i;
    while (j < n && IsSpace(s[j])) ++j;
    if (j < n && s[j] == '=') {
      ++j;
      while (j < n && IsSpace(s[j])) ++j;
      i = j;
      // Quotes let a value hold blanks and slashes, and '' is an empty value rather than a missing
      // one. Without a closing quote the value runs to the end of the string.
      if (i < n && (s[i] == '\'' || s[i] == '"')) {
        const char quote = s[i++];
        std::size_t value_start = i;
        while (i < n && s[i] != quote) ++i;
        value = s.substr(value_start, i - value_start);
        if (i < n) ++i;
      } else {
        // An unquoted value ends at a slash as well: /PREFIX=a/b gives PREFIX the value a and then
        // an option b, so a path with slashes needs quotes.
        std::size_t value_start = i;
        while (i < n && !IsSpace(s[i]) && s[i] != '/') ++i;
        if (i == value_start) {
          missing_value = true;
        } else {
          value = s.substr(value_start, i - value_start);
        }
      }
    }

    // Tested after the value has been read, so that in "/=x" the x is passed over and not taken
    // for a positional word.
    if (name.empty()) {
      Diagnose("Missing command line argument after / \n");
      continue;
    }
    if (missing_value) {
      Diagnose("Missing value after /%s= \n", {name});
      // Unlike an empty name, a missing value ends the whole string: in "/MODE= /NAME=x" the NAME
      // option is not read.
      break;
    }
    HandleOption(name, value);
  }
  return module().errors - errors_before;
}

// Reads the sections of file that apply to section (or to the family); returns the errors.
int ReadArgumentFile(const std::string& file, std::string_view section) {
  std::ifstream in(file);
  if (!in) {
    // A missing argument file leaves the run without the options it was to give: the run fails.
    const std::string report = FillFormat("Arg. file :  %s not found\n", {file});
    if (module().verbosity >= 2) WriteArgOutput(report);
    WriteErrorLine(std::string_view(report).substr(0, report.size() - 1));
    FailRun();
    // This failure is signalled through FailRun and is not part of the count of errors.
    return 0;
  }
  // The name refers to text inside the stored list, which may move when a line adds an argument,
  // so it must not be used once parsing has begun.
  if (module().verbosity >= 2) WriteArgOutput(FillFormat("Reading arg. file: %s\n", {file}));

  // Values already stored stay, whether they come from the command line or from an earlier line of
  // the file.
  module().replace = false;
  int errors = 0;
  // Lines before the first section heading are skipped.
  bool applies = false;
  std::string line;
  for (;;) {
    const platform::LineRead got = platform::read_text_line(in, line, kMaxFileLine);
    if (got == platform::LineRead::kEnd) break;
    if (got == platform::LineRead::kTooLong) {
      // A line beyond the longest that is read is an error of its own, its options unread.
      if (module().verbosity >= 1) WriteArgOutput(FillFormat("Cannot interpret: %s\n", {line}));
      ++errors;
      continue;
    }
    std::size_t first = 0;
    while (first < line.size() && IsSpace(line[first])) ++first;
    if (first == line.size()) continue;
    if (line[first] == '[') {
      // Without a closing bracket the rest of the line is the section's name.
      std::size_t close = line.find(']', first + 1);
      std::string_view name = std::string_view(line).substr(
          first + 1, close == std::string::npos ? std::string::npos : close - first - 1);
      // Each heading decides anew, so a file may hold several sections that apply, TAVEX being the
      // one read for every program name. The names must be equal apart from case; blanks inside
      // the brackets count.
      applies = fixtext::iequal(name, section) || fixtext::iequal(name, "TAVEX");
      continue;
    }
    if (!applies) continue;
    std::string options = line;
    // The first option of a line may leave out its slash: "MODE=x" is parsed as "/MODE=x". Later
    // ones on the line need their own, or they are taken as positional words.
    if (options[first] != '/') options.insert(first, "/");
    int line_errors = ParseString(options);
    // A report on the line, not a diagnostic of its own: no prefix, not counted.
    if (line_errors > 0 && module().verbosity >= 1)
      WriteArgError(FillFormat("Cannot interpret: %s\n", {line}));
    errors += line_errors;
  }
  // Has to be set back, or later calls of StoreArgument could no longer change a stored value.
  module().replace = true;
  return errors;
}

}  // namespace

// One exact match wins over any number of abbreviations, two exact ones are ambiguous, and an
// abbreviation counts only if it fits a single entry. The index is written only when the result is
// Found.
ArgMatch FindArgWord(std::string_view word, std::span<const std::string_view> entries, std::size_t& index) {
  std::size_t exact_count = 0, exact_index = 0;
  std::size_t abbreviation_count = 0, abbreviation_index = 0;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const std::string_view entry = entries[k];
    const bool hyphen_skip = entry.find(' ') == std::string_view::npos;
    WordMatch match = match_word(word, entry, hyphen_skip, false);
    // EXIT has to be spelled out; an abbreviation of it is treated as no match.
    if (match == WordMatch::Abbreviation && fixtext::iequal(entry, "EXIT")) match = WordMatch::None;
    if (match == WordMatch::Exact) {
      if (exact_count++ == 0) exact_index = k;
    } else if (match == WordMatch::Abbreviation) {
      if (abbreviation_count++ == 0) abbreviation_index = k;
    }
  }
  if (exact_count == 1) {
    index = exact_index;
    return ArgMatch::Found;
  }
  if (exact_count > 1) return ArgMatch::Ambiguous;
  if (abbreviation_count == 1) {
    index = abbreviation_index;
    return ArgMatch::Found;
  }
  return abbreviation_count > 1 ? ArgMatch::Ambiguous : ArgMatch::NotFound;
}

int ParseArguments(std::string_view program_name, std::string_view arguments) {
  EnsureOptionTable();
  ShellState& shell = shell_state();
  shell.raw_argument_line = "  " + std::string(program_name) + " " + std::string(arguments);

  const int errors_before = module().errors;
  // Stored before the line is parsed, so an /EXECUTABLE option given there replaces it.
  SetKnownArg(kExecutableRow, false, program_name);
  ParseString(arguments);
  int errors = module().errors - errors_before;
  // The level is read after parsing, so an /ARGINFO on this very line already governs the summary.
  if (module().verbosity > 0) {
    if (errors == 1) {
      WriteArgError("1 error in parsing of command line arguments.\n");
    } else if (errors > 1) {
      WriteArgError(
          FillFormat("%d errors in parsing of command line arguments.\n", {std::to_string(errors)}));
    }
  }

  // /NOARGFILE leaves an entry without text, and then no file is read. Errors from the file are
  // added to the result but not to the summary above, which is already written.
  StoredArgument* argfile = FindStoredExact(kOptions[kArgFileRow].name);
  if (argfile != nullptr && argfile->text) errors += ReadArgumentFile(*argfile->text, program_name);
  return errors;
}

void SetKnownArg(int row, bool negated, std::optional<std::string_view> value) {
  EnsureOptionTable();
  if (row < 0 || row >= kOptionRows) return;
  const OptionRow& option = kOptions[row];
  switch (option.type) {
    case kSwitch:
      // /NETDEBUG stores 1 and ON, /NONETDEBUG 0 and OFF.
      StoreArgument(option.name, kSwitch, negated ? 0 : 1, 0.0, negated ? "OFF" : "ON");
      return;

    case kKeyword: {
      std::string_view text;
      int index = 0;
      if (negated) {
        // Negation picks the first word with index 0, so /NOHEADER stores NONE.
        text = option.keywords.front();
      } else if (!value) {
        Diagnose("/%s must have a value.\n", {option.name});
        return;
      } else {
        std::size_t found = 0;
        switch (FindArgWord(*value, option.keywords, found)) {
          case ArgMatch::Found:
            text = option.keywords[found];
            index = static_cast<int>(found);
            break;
          case ArgMatch::NotFound:
            // A value outside the list is kept as typed, with index -1 to mark that it is none of
            // the keywords.
            text = *value;
            index = -1;
            break;
          case ArgMatch::Ambiguous:
            return;
        }
      }
      // The verbosity follows only a value that was really stored, so an ARGINFO in the argument
      // file does not override one from the command line. It changes after the store, so the new
      // level does not yet apply to the report of this option itself.
      if (StoreArgument(option.name, kKeyword, index, 0.0, text) == StoreOutcome::Stored &&
          row == kArgInfoRow)
        module().verbosity = index;
      return;
    }

    case kFileName:
    case kText:
      // Negation drops any value and stores the name without text, which the queries report as not
      // found.
      StoreArgument(option.name, option.type, 0, 0.0, negated ? std::nullopt : value);
      return;

    case kInteger:
    case kReal: {
      if (negated) {
        StoreArgument(option.name, option.type, 0, 0.0, std::nullopt);
        return;
      }
      const bool integer = option.type == kInteger;
      int whole = 0;
      double number = 0.0;
      // In both error cases nothing is stored, so an earlier value of the option stays.
      if (!value) {
        Diagnose(integer ? "/%s must have an integer value.\n" : "/%s must have a numerical value.\n",
                 {option.name});
      } else if (integer ? !ReadInteger(*value, whole) : read_real(*value, number) != kNumOk) {
        Diagnose(
            integer ? "/%s(=%s) must have an integer value.\n" : "/%s(=%s) must have a numerical value.\n",
            {option.name, *value});
      } else {
        // The text is kept as typed beside the number, and an integer fills the real value as
        // well.
        StoreArgument(option.name, option.type, whole, integer ? whole : number, value);
      }
      return;
    }
  }
}

StoreOutcome StoreArgument(std::string_view name, int type, int int_value, double real_value,
                           std::optional<std::string_view> text) {
  EnsureOptionTable();
  std::vector<StoredArgument>& stored = shell_state().arguments;
  StoredArgument* entry = FindStoredExact(name);
  // While an argument file is read the first value stored is the one that lasts; Kept tells the
  // caller that its value was not taken.
  if (entry != nullptr && !module().replace) return StoreOutcome::Kept;
  if (entry == nullptr) {
    // The limit applies to new names only; a stored argument can still be replaced when the list
    // is full.
    if (stored.size() >= static_cast<std::size_t>(kMaxStoredArguments)) {
      Diagnose("Too many command line arguments. Max %d allowed.\n", {std::to_string(kMaxStoredArguments)});
      return StoreOutcome::Refused;
    }
    // Growing the list can move it, so pointers to its entries from before this line no longer
    // hold.
    entry = &stored.emplace_back();
    entry->name = std::string(name);
  }
  entry->type = type;
  entry->int_value = int_value;
  entry->real_value = real_value;
  // The text is copied because the view passed in may refer to a line that does not outlive the
  // parsing.
  entry->text = text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
  if (module().verbosity >= 2)
    WriteArgOutput(
        FillFormat("     /%s = %s\n", {entry->name, entry->text ? *entry->text : "(Not specified)"}));
  return StoreOutcome::Stored;
}

void GetArgText(std::string_view name, std::string& value, int& status) {
  EnsureOptionTable();
  StoredArgument* entry = nullptr;
  ArgMatch match = FindStored(name, entry);
  // The match is tested first because entry is null unless it is Found. An argument stored without
  // text counts as not found.
  if (match != ArgMatch::Found || !entry->text) {
    fixtext::blank(value);
    status = match == ArgMatch::Ambiguous ? kShellAmbiguous : kShellNotFound;
    return;
  }
  status = fixtext::put(value, *entry->text) ? kShellCut : kShellOk;
}

void GetArgInt(std::string_view name, int& value, int& status) {
  EnsureOptionTable();
  StoredArgument* entry = nullptr;
  ArgMatch match = FindStored(name, entry);
  // Here value keeps what the caller put in it, so a default set beforehand survives; text that is
  // no number sets it to 0 instead.
  if (match != ArgMatch::Found || !entry->text) {
    status = match == ArgMatch::Ambiguous ? kShellAmbiguous : kShellNotFound;
    return;
  }
  // Only an integer option has its stored number returned. For a switch or a keyword the text is
  // read, so the stored index is not what comes back.
  if (entry->type == kInteger) {
    value = entry->int_value;
    status = kShellOk;
  } else if (ReadInteger(*entry->text, value)) {
    status = kShellOk;
  } else {
    value = 0;
    status = kShellNotNumber;
  }
}

void GetArgReal(std::string_view name, double& value, int& status) {
  EnsureOptionTable();
  StoredArgument* entry = nullptr;
  ArgMatch match = FindStored(name, entry);
  if (match != ArgMatch::Found || !entry->text) {
    status = match == ArgMatch::Ambiguous ? kShellAmbiguous : kShellNotFound;
    return;
  }
  status = kShellOk;
  // Integer and real options return the number worked out when they were stored; text of other
  // types is read here on each call.
  if (entry->type == kInteger) {
    value = entry->int_value;
  } else if (entry->type == kReal) {
    value = entry->real_value;
  } else if (read_real(*entry->text, value) != kNumOk) {
    value = 0.0;
    status = kShellNotNumber;
  }
}

// An empty sink means standard output, flushed each time so that the text appears at once and in
// order with other output.
void WriteArgOutput(std::string_view text) {
  if (module().sink) {
    module().sink(text);
  } else {
    std::cout << text << std::flush;
  }
}

void SetArgOutput(ArgOutputSink sink) {
  module().sink = std::move(sink);
}

void ResetArguments() {
  ShellState& shell = shell_state();
  shell.arguments.clear();
  shell.positional_count = 0;
  shell.raw_argument_line.clear();
  shell.known_option_rows = 0;
  shell.option_names.clear();
  // This also drops the sink, so a caller with its own output has to call SetArgOutput again after
  // a reset.
  module() = ArgsModule{};
}

}  // namespace korval
