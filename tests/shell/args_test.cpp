/*
 * Drives the command line parser and the Get routines against one shared argument table. A test
 * resets the table, captures the parser's diagnostics, parses the built-in options followed by its
 * own line, and then compares the returned error count, the text written and what the Get routines
 * read back. Argument files are reached through /ARGFILE, with real files in the temporary folder.
 * The word matcher is tested on its own at the end, since it takes its word list as a parameter
 * and needs no parsed line.
 */
#include "shell/args.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/shellstate.h"
#include "support/fixtext.h"

using namespace korval;

namespace {

// Has to stay ahead of the user's line in Parse: a later option replaces an earlier one, which is
// how /STATUS=n turns OLD into NEW. The table limit test also counts on there being three options
// here.
constexpr const char* kBuiltIn = "/INTERFACE=PICK /STATUS=OLD /NAME=KORVAL";

// The argument table and the captured output live on after a Parse call, so a test that parses a
// second line calls Start in between.
class ArgsTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { ResetArguments(); }

  void Start() {
    ResetArguments();
    out.clear();
    // The lambda holds this, so it must not run once the fixture is destroyed.
    SetArgOutput([this](std::string_view text) { out += text; });
  }

  // Parses the built-in options followed by the user's line, as the shell does.
  int Parse(const std::string& line) { return ParseArguments("KORVAL", std::string(kBuiltIn) + " " + line); }

  // The stored text, trimmed; status through the argument.
  static std::string Text(std::string_view name, int& status, std::size_t width = 300) {
    // Filled with 'x' so that any position GetArgText fails to blank survives the trim and spoils
    // the comparison.
    std::string field(width, 'x');
    GetArgText(name, field, status);
    EXPECT_EQ(field.size(), width);
    return std::string(fixtext::trim(field));
  }

  std::string out;
};

// One row is one command line and one argument read back from it; a line that affects two
// arguments gets two rows, as /NAME=A/STATUS=NEW does. The number is a double for both numeric
// kinds, which holds the integers used here exactly.
struct ParseCase {
  std::string line;    // the user's part of the command line
  const char* name;    // argument asked for
  char kind;           // 'T' text, 'I' integer, 'R' real
  int status;          // expected status of the Get routine
  const char* text;    // expected text (kind T)
  double number;       // expected value (kinds I and R)
  int errors;          // expected result of ParseArguments
  std::string output;  // expected output, all of it
};

const char* const kOneError = "1 error in parsing of command line arguments.\n";

// The output of a command line with one error.
std::string OneError(const std::string& message) {
  return "Cmd.Line: " + message + "\n" + kOneError;
}

TEST_F(ArgsTest, ParsesCommandLines) {
  // Rows that are easy to misjudge: /NOHEA negates HEADER, but STATUS has no negated form, so
  // /NOSTATUS=1 is stored under its own name and STATUS stays OLD. /FORCED-EXIT=OFF still stores
  // ON, while the /NO form stores OFF. A whole number may be written as a real, so 1.0E2 gives 100
  // but 1.5 is an error. 2147483647 is refused although it fits a 32-bit int. After "/NAME= " the
  // following /STATUS=NEW is not applied, whereas a lone "/" costs only itself.
  const ParseCase cases[] = {
      {"/noh", "HEADER", 'T', 1, "", 0, 1, OneError("Ambiguous match: /noh has been ignored.")},
      {"/NOHEA", "HEADER", 'T', 0, "NONE", 0, 0, ""},
      {"/PLOT-F=post", "PLOT-FORMAT", 'T', 0, "POSTSCRIPT", 0, 0, ""},
      {"/PLOT-FORMAT=HPGL-7", "PLOT-FORMAT", 'T', 1, "", 0, 0, ""},
      {"/PLOT-FORMAT=XYZ", "PLOT-FORMAT", 'T', 0, "XYZ", 0, 0, ""},
      {"/P-P-S=a4", "PLOT-PAGE-SIZE", 'T', 0, "A4", 0, 0, ""},
      {"/STATUS=n", "STATUS", 'T', 0, "NEW", 0, 0, ""},
      {"/FORCED-EXIT=OFF", "FORCED-EXIT", 'T', 0, "ON", 0, 0, ""},
      {"/NOFORCED-EXIT", "FORCED-EXIT", 'T', 0, "OFF", 0, 0, ""},
      {"/READ-SUPERELEMENT=1.0E2", "READ-SUPERELEMENT", 'I', 0, "", 100, 0, ""},
      {"/READ-SUPERELEMENT=1.5", "READ-SUPERELEMENT", 'I', 1, "", 0, 1,
       OneError("/READ-SUPERELEMENT(=1.5) must have an integer value.")},
      {"/NOREAD-SUPERELEMENT", "READ-SUPERELEMENT", 'I', 1, "", 0, 0, ""},
      {"/WINDOW-SIZE=-2147483646", "WINDOW-SIZE", 'I', 0, "", -2147483646.0, 0, ""},
      {"/WINDOW-SIZE=2147483647", "WINDOW-SIZE", 'I', 1, "", 0, 1,
       OneError("/WINDOW-SIZE(=2147483647) must have an integer value.")},
      {"/WINDOW-SIZE=1E300", "WINDOW-SIZE", 'I', 1, "", 0, 1,
       OneError("/WINDOW-SIZE(=1E300) must have an integer value.")},
      {"/EYEDIR-X=1D-1", "EYEDIR-X", 'R', 0, "", 0.1, 0, ""},
      {"/EYEDIR-X=abc", "EYEDIR-X", 'R', 1, "", 0, 1,
       OneError("/EYEDIR-X(=abc) must have a numerical value.")},
      {"/EYEDIR-Y", "EYEDIR-Y", 'R', 1, "", 0, 1, OneError("/EYEDIR-Y must have a numerical value.")},
      {"/NOSTATUS=1", "NOSTATUS", 'T', 0, "1", 0, 0, ""},
      {"/NOSTATUS", "STATUS", 'T', 0, "OLD", 0, 0, ""},
      {"/RUN-MODE=batch", "RUN-MODE", 'T', 0, "batch", 0, 0, ""},
      {"/NAME=A/STATUS=NEW", "STATUS", 'T', 0, "NEW", 0, 0, ""},
      {"/NAME=A/STATUS=NEW", "NAME", 'T', 0, "A", 0, 0, ""},
      {"/NAME=ABC", "NAME", 'T', 0, "ABC", 0, 0, ""},
      {"/NAME = 'A B/C'", "NAME", 'T', 0, "A B/C", 0, 0, ""},
      {"/NAME=\"\"", "NAME", 'T', 0, "", 0, 0, ""},
      {"/STATUS", "STATUS", 'T', 0, "OLD", 0, 1, OneError("/STATUS must have a value.")},
      {"/STATUS /noh", "STATUS", 'T', 0, "OLD", 0, 2,
       "Cmd.Line: /STATUS must have a value.\nCmd.Line: Ambiguous match: /noh has been ignored.\n"
       "2 errors in parsing of command line arguments.\n"},
      {"/NAME= /STATUS=NEW", "STATUS", 'T', 0, "OLD", 0, 1, OneError("Missing value after /NAME= ")},
      {"/ /NAME=X", "NAME", 'T', 0, "X", 0, 1, OneError("Missing command line argument after / ")},
      {"-L", "INTERFACE", 'T', 0, "LINE", 0, 0, ""},
      {"-LX", "INTERFACE", 'T', 0, "PICK", 0, 1, OneError("-L must stand by itself.")},
      {"-LINEX", "INTERFACE", 'T', 0, "PICK", 0, 1, OneError("-LINE must stand by itself.")},
      {"one two three four", "ARG3", 'T', 0, "three", 0, 0, ""},
      {"one two three four", "ARG4", 'T', 1, "", 0, 0, ""},
      {"/ARGINFO=NONE /STATUS /noh", "STATUS", 'T', 0, "OLD", 0, 2, ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.line + " -> " + c.name);
    // A fresh table for each row keeps a value stored by one line from answering the next row's
    // request.
    Start();
    EXPECT_EQ(Parse(c.line), c.errors);
    EXPECT_EQ(out, c.output);
    // The rows expect 0 or 1, so a Get routine that leaves status untouched fails the check at the
    // end of the loop.
    int status = 99;
    if (c.kind == 'T') {
      // The text is compared even when status is 1: a failed lookup must blank the whole field,
      // which then trims to the empty string.
      EXPECT_EQ(Text(c.name, status), c.text);
    } else if (c.kind == 'I') {
      int value = 0;
      GetArgInt(c.name, value, status);
      // After a failed lookup the value is not compared here; the test of the Get routines further
      // down pins it.
      if (c.status == 0) {
        EXPECT_EQ(value, static_cast<int>(c.number));
      }
    } else {
      double value = 0;
      GetArgReal(c.name, value, status);
      if (c.status == 0) {
        EXPECT_DOUBLE_EQ(value, c.number);
      }
    }
    EXPECT_EQ(status, c.status);
  }
}

TEST_F(ArgsTest, BuiltInOptionsAndExecutable) {
  EXPECT_EQ(ParseArguments("KORVAL", kBuiltIn), 0);
  int status = 99;
  EXPECT_EQ(Text("EXECUTABLE", status), "KORVAL");
  EXPECT_EQ(Text("INTERFACE", status), "PICK");
  EXPECT_EQ(Text("STATUS", status), "OLD");
  EXPECT_EQ(Text("NAME", status), "KORVAL");
  // Text overwrites status on each call, so this covers the NAME lookup alone.
  EXPECT_EQ(status, kShellOk);
  EXPECT_EQ(shell_state().raw_argument_line, std::string("  KORVAL ") + kBuiltIn);
  EXPECT_EQ(shell_state().known_option_rows, kOptionRows);
  // The count is written out, so a change in the number of option names has to be made here as
  // well.
  EXPECT_EQ(shell_state().option_names.size(), 49u);
  EXPECT_EQ(out, "");
}

TEST_F(ArgsTest, TableHoldsAtMostOneHundredArguments) {
  // EXECUTABLE and the three built-in options take four entries.
  std::string line;
  // With four entries taken, X1 to X96 fill the table (4 + 96 = 100) and X97 is the one refused,
  // which gives a single error.
  for (int i = 1; i <= 97; ++i) line += " /X" + std::to_string(i) + "=" + std::to_string(i);
  line += " /NAME=LAST";
  EXPECT_EQ(Parse(line), 1);
  EXPECT_EQ(out, std::string("Cmd.Line: Too many command line arguments. Max 100 allowed.\n") + kOneError);
  EXPECT_EQ(shell_state().arguments.size(), 100u);
  int status = 99;
  EXPECT_EQ(Text("X96", status), "96");
  EXPECT_EQ(status, kShellOk);
  // Called for its status; the returned text is of no interest.
  Text("X97", status);
  EXPECT_EQ(status, kShellNotFound);
  EXPECT_EQ(Text("NAME", status), "LAST");  // replacing an entry needs no room
}

TEST_F(ArgsTest, ArgInfoAllListsStoredValuesAndFileActivity) {
  const std::filesystem::path missing = std::filesystem::path(::testing::TempDir()) / "korval_args_none.arg";
  // A file left by an earlier run would be read and change the expected output.
  std::filesystem::remove(missing);
  // The path is quoted because an unquoted slash starts a new option, as /NAME=A/STATUS=NEW shows.
  EXPECT_EQ(Parse("/ARGINFO=ALL /NAME=X /NOPROGRAM /ARGFILE='" + missing.string() + "'"), 0);
  // Values are listed in command line order and the file activity follows them. The built-in
  // options, which come before /ARGINFO=ALL on the line, are not listed.
  EXPECT_EQ(out, "     /NAME = X\n     /PROGRAM = (Not specified)\n     /ARGFILE = " + missing.string() +
                     "\nArg. file :  " + missing.string() + " not found\n");

  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "korval_args_all.arg";
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // Parse opens the file.
  std::ofstream(file) << "[KORVAL]\n/MODE=M\n";
  Start();
  EXPECT_EQ(Parse("/ARGINFO=ALL /ARGFILE=\"" + file.string() + "\""), 0);
  EXPECT_EQ(out, "     /ARGFILE = " + file.string() + "\nReading arg. file: " + file.string() +
                     "\n     /MODE = M\n");
  std::filesystem::remove(file);
}

TEST_F(ArgsTest, ArgumentFileAppliesOnlyItsSectionsAndNeverReplaces) {
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "korval_args_sections.arg";
  {
    // The enclosing block closes the stream, and so flushes it, before the file is parsed.
    std::ofstream f(file);
    // Lines count only below a section that applies, here [korval] in any case and with leading
    // blanks, and [Tavex]. The line before any section and the one under [OTHERPROG] are therefore
    // dropped without an error. One line may hold several options, the first may lack its slash,
    // and a carriage return at the end is not part of the value.
    f << "/COMPANY-NAME=BEFORE-ANY-SECTION\n"
         "[OTHERPROG]\n"
         "/MODE=OTHER\n"
         "  [korval]\n"
         "/NAME=FROMFILE\n"
         "HEADER=SHORT   /PREFIX=PRE/STRUCTURE-TYPE='A B'\r\n"
         "\n"
         "   /READ-SUPERELEMENT=x\n"
         "[Tavex]\n"
         "/PREFIX=LATER /VERSION=V2\n"
         "/PROGRAM=" +
             std::string(300, 'P') + "\n/AFTER-LONG=YES\n";
  }
  // A line beyond 255 characters is an error of its own; the lines after it are read.
  EXPECT_EQ(Parse("/ARGFILE='" + file.string() + "'"), 2);
  // The bad integer gives two lines but counts as one error; the overlong line is the second. Its
  // echo stops at 255 characters: "/PROGRAM=" takes 9, which leaves 246 of the 300 P's. Errors
  // from a file add no closing summary line.
  EXPECT_EQ(out,
            "Cmd.Line: /READ-SUPERELEMENT(=x) must have an integer value.\n"
            "Cannot interpret:    /READ-SUPERELEMENT=x\n"
            "Cannot interpret: /PROGRAM=" +
                std::string(255 - 9, 'P') + "\n");
  int status = 99;
  // A value already stored wins over the file, even one that came from the built-in options.
  EXPECT_EQ(Text("NAME", status), "KORVAL");
  EXPECT_EQ(Text("HEADER", status), "SHORT");
  // The first value wins within the file too: LATER in the second section does not displace PRE.
  EXPECT_EQ(Text("PREFIX", status), "PRE");
  EXPECT_EQ(Text("STRUCTURE-TYPE", status), "A B");
  EXPECT_EQ(Text("VERSION", status), "V2");
  Text("PROGRAM", status);
  EXPECT_EQ(status, kShellNotFound);
  EXPECT_EQ(Text("AFTER-LONG", status), "YES");
  Text("MODE", status);
  EXPECT_EQ(status, kShellNotFound);
  Text("COMPANY-NAME", status);
  EXPECT_EQ(status, kShellNotFound);

  // After the file a repeated option replaces again.
  SetKnownArg(3, false, "AFTER");  // row 3: NAME
  EXPECT_EQ(Text("NAME", status), "AFTER");

  // ARGINFO=NONE silences the lines' reports too; their errors still count.
  Start();
  EXPECT_EQ(Parse("/ARGINFO=NONE /ARGFILE='" + file.string() + "'"), 2);
  EXPECT_EQ(out, "");
  std::filesystem::remove(file);
}

TEST_F(ArgsTest, GetRoutinesReportCutAmbiguityAndNumbers) {
  Parse("/NAME=ABCDEFGH /COLOUR-A=12 /COLOUR-B=x /RUN=BATCH /READ-SUPERELEMENT=7 /PREFIX=' 2.5D0 '");
  int status = 99;
  // The field of 4 takes the first half of the value and reports the cut; a field of exactly 8
  // holds it all and must not.
  EXPECT_EQ(Text("NAME", status, 4), "ABCD");
  EXPECT_EQ(status, kShellCut);
  EXPECT_EQ(Text("NAME", status, 8), "ABCDEFGH");
  EXPECT_EQ(status, kShellOk);
  EXPECT_EQ(Text("nam   ", status), "ABCDEFGH");  // abbreviation, case and padding of the request
  EXPECT_EQ(Text("COLOUR", status), "");
  EXPECT_EQ(status, kShellAmbiguous);
  EXPECT_EQ(Text("colour-a", status), "12");
  // Abbreviation works one way: a request may be shorter than the stored name, but the stored RUN
  // does not answer for the longer RUN-MODE.
  Text("RUN-MODE", status);
  EXPECT_EQ(status, kShellNotFound);

  // A start value other than 0 tells the two failures apart: an ambiguous name leaves the caller's
  // number alone, while a text that is no number sets it to 0.
  int number = -5;
  GetArgInt("COLOUR", number, status);
  EXPECT_EQ(status, kShellAmbiguous);
  EXPECT_EQ(number, -5);
  GetArgInt("COLOUR-A", number, status);
  EXPECT_EQ(status, kShellOk);
  EXPECT_EQ(number, 12);
  GetArgInt("COLOUR-B", number, status);
  EXPECT_EQ(status, kShellNotNumber);
  EXPECT_EQ(number, 0);

  double real = 0;
  GetArgReal("READ-SUPERELEMENT", real, status);
  EXPECT_EQ(status, kShellOk);
  EXPECT_EQ(real, 7.0);
  // Blanks kept by the quotes are skipped, and D is accepted as the exponent letter.
  GetArgReal("PREFIX", real, status);
  EXPECT_EQ(status, kShellOk);
  EXPECT_EQ(real, 2.5);
  GetArgReal("NAME", real, status);
  EXPECT_EQ(status, kShellNotNumber);
  EXPECT_EQ(real, 0.0);
}

TEST(ArgsMatch, ExactAbbreviationAndTheMatchersOwnRules) {
  // A hyphen in the word skips to the next hyphen in the entry. P-P-S thus runs through PLOT,
  // -PAGE and -SIZE, while PLOT-FORMAT drops out where P meets F. The index counts only for Found;
  // the 0 in the other rows is a filler.
  struct Case {
    std::string_view word;
    std::vector<std::string_view> entries;
    ArgMatch result;
    std::size_t index;
  } cases[] = {
      {"plot", {"PLOT-FORMAT", "PLOT"}, ArgMatch::Found, 1},  // exact wins
      {"PLOT", {"PLOT-FORMAT", "PLOT-COLOUR"}, ArgMatch::Ambiguous, 0},
      {"A", {"a", "A"}, ArgMatch::Ambiguous, 0},  // two exact matches
      {"P-P-S", {"PLOT-PAGE-SIZE", "PLOT-FORMAT"}, ArgMatch::Found, 0},
      {"P-S", {"PLOT PAGE-SIZE"}, ArgMatch::NotFound, 0},  // no hyphen skip in an entry with a blank
      {"PLOT P", {"PLOT PAGE-SIZE"}, ArgMatch::Found, 0},
      {"-S", {"PLOT-SIZE"}, ArgMatch::NotFound, 0},    // a leading '-' does not skip
      {"EX", {"EXIT", "EXPAND"}, ArgMatch::Found, 1},  // EXIT is never abbreviated
      {"exit", {"EXIT"}, ArgMatch::Found, 0},
      {"XYZ", {"PLOT"}, ArgMatch::NotFound, 0},
      {"commandx", {"COMMAND"}, ArgMatch::NotFound, 0},  // the word must run out first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word));
    std::size_t index = 99;
    EXPECT_EQ(FindArgWord(c.word, c.entries, index), c.result);
    if (c.result == ArgMatch::Found) {
      EXPECT_EQ(index, c.index);
    }
  }
}

}  // namespace
