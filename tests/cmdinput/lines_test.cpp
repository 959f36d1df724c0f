// Input lines and words: how typed lines and command-input files become the
// words that GETPAR delivers, what comment and "!" lines do, the ends of
// input, the prompt line and the letter-case option.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "support/units.h"
#include "support/utility.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::CommandFeed;
using testkit::has_line;

constexpr int kFileUnit = 8;

// The word just read; an empty word (nothing of it in the log line) as "".
std::string word_now() {
  const CommandInputState& s = cmd_state();
  std::string w = s.word.substr(0, static_cast<std::size_t>(s.word_length));
  if (w == " " && s.log_length <= s.word_start) return "";
  return w;
}

// The log line so far.
std::string log_now() {
  const CommandInputState& s = cmd_state();
  return s.log_line.substr(0, static_cast<std::size_t>(s.log_length));
}

// Reads up to n words as a reader does (GETPAR, then TRMNAT); a help word gets "?" appended, and
// "<ENDED>" follows the word after which the command ended.
std::vector<std::string> read_words(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    bool help = false;
    GETPAR("P? ", help);
    out.push_back(word_now() + (help ? "?" : ""));
    if (TRMNAT()) {
      out.push_back("<ENDED>");
      break;
    }
  }
  return out;
}


// Position of the first line equal to text; -1 when none.
int line_index(const std::vector<std::string>& lines, const std::string& text) {
  auto it = std::find(lines.begin(), lines.end(), text);
  return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

// The I/O status text of status, trimmed.
std::string io_text(int status) {
  std::string text(80, ' ');
  IOSTXT(status, text);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct WordsCase {
  std::vector<std::string> lines;
  int reads;
  std::vector<std::string> words;
  std::string log;  // the log line after the reads
};

TEST(InputWords, LinesBecomeTheWordsOfTheCommandLanguage) {
  const std::vector<WordsCase> cases = {
      {{"A,,B"}, 3, {"A", "", "B"}, "A,,B"},
      {{"A , B"}, 2, {"A", "B"}, "A,B"},
      {{"A B"}, 2, {"A", "B"}, "A B"},
      {{"   A    B   "}, 2, {"A", "B"}, "A B"},
      {{"A\tB"}, 2, {"A", "B"}, "A B"},
      {{"'IT''S' X"}, 2, {"IT'S", "X"}, "'IT''S' X"},
      {{"'A B' C"}, 2, {"A B", "C"}, "'A B' C"},
      {{"'A'B C"}, 2, {"AB", "C"}, "'A'B C"},
      {{"'OPEN TEXT   ", "NEXT"}, 2, {"OPEN TEXT", "NEXT"}, "'OPEN TEXT' NEXT"},
      {{"''"}, 1, {" "}, "''"},
      {{"'' X"}, 2, {" ", "X"}, "'' X"},
      {{"10;"}, 4, {"10", "", "", ""}, "10,,,"},
      {{"A;B"}, 3, {"A", "", ""}, "A,,"},
      {{"A ; B"}, 2, {"A", ""}, "A,"},
      {{"abc 'def'"}, 2, {"ABC", "DEF"}, "ABC 'DEF'"},
      {{"A", "B"}, 2, {"A", "B"}, "A B"},
      {{"A,", "B"}, 3, {"A", "", "B"}, "A,,B"},
      {{"X", ",5"}, 2, {"X", "5"}, "X,5"},
      {{"X", ";"}, 3, {"X", "", ""}, "X,,"},
      {{"", "B"}, 2, {"", "B"}, "B"},
      {{"A\r", "B\r"}, 2, {"A", "B"}, "A B"},
      {{"A $ B"}, 2, {"..", "<ENDED>"}, ".."},
      {{"X", "$"}, 3, {"X", "..", "<ENDED>"}, "X .."},
      {{"'$' B"}, 2, {"$", "B"}, "'$' B"},
      {{"'A' $"}, 2, {"A", "$"}, "'A' $"},
      {{".. B"}, 2, {"..", "<ENDED>"}, ".."},
      {{"'..' B"}, 2, {"..", "B"}, "'..' B"},
      {{"A.. B"}, 2, {"A..", "B"}, "A.. B"},
      {{"AB? C"}, 1, {"AB?"}, "AB"},
      {{"?"}, 1, {"?"}, ""},
      {{"'A?'"}, 1, {"A?"}, "'A?'"},
      {{"% NOTE", "%% HIDDEN", "A"}, 1, {"A"}, "A"},
      {{"!", "A"}, 1, {"A"}, "A"},
  };
  for (const WordsCase& c : cases) {
    std::string name;
    for (const auto& l : c.lines) name += "[" + l + "]";
    SCOPED_TRACE(name);
    CommandFeed feed(c.lines);
    EXPECT_EQ(read_words(c.reads), c.words);
    EXPECT_EQ(log_now(), c.log);
  }
}

// After SKPCOM the rest of the subcommand up to the next ";" outside quotes is skipped; without
// one the rest of the line goes and the next word comes from a new line.
TEST(InputWords, SkippedSubcommandResumesAfterTheSemicolon) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> after;
  };
  const std::vector<Case> cases = {
      {{"A B 'X;Y' C; D E"}, {"D", "E"}},
      {{"A;D"}, {"D"}},
      {{"A B C", "D"}, {"D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    CommandFeed feed(c.lines);
    EXPECT_EQ(read_words(1), (std::vector<std::string>{"A"}));
    SKPCOM();
    EXPECT_EQ(read_words(static_cast<int>(c.after.size())), c.after);
  }
}

// The lengths stay within their fields: a line longer than 512 characters is cut there, the word
// takes 512 characters and the log line no more than a record can carry back.
// A line longer than the 512 characters of the input line is refused with the text of its
// status, not cut: none of it becomes input, and the next line is read.
TEST(InputWords, OverlongLineIsRefused) {
  CommandFeed feed({std::string(513, 'A'), std::string(512, 'C'), "B"});
  EXPECT_EQ(read_words(2), (std::vector<std::string>{std::string(512, 'C'), "B"}));
  EXPECT_TRUE(testkit::has_text(feed.messages(), "22:INPUT RECORD TOO LONG"));
  const CommandInputState& s = cmd_state();
  EXPECT_LE(s.log_length, 512);
  EXPECT_LE(s.input_position, 513);
}

TEST(InputWords, InputLetterCaseKeepsTheTextAsTyped) {
  CommandFeed feed({"Abc 'dEf'"});
  TXTCAS("input");
  EXPECT_EQ(read_words(2), (std::vector<std::string>{"Abc", "dEf"}));
}

TEST(InputWords, UnknownLetterCaseOptionStops) {
  EXPECT_EXIT(
      {
        CommandFeed feed({});
        TXTCAS("LOWER");
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(InputWords, GetparRefusesToRunWithoutTheAbortTest) {
  EXPECT_EXIT(
      {
        CommandFeed feed({"A B"});
        bool help = false;
        GETPAR("P? ", help);
        GETPAR("P? ", help);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        CommandFeed feed({".. B"});
        bool help = false;
        GETPAR("P? ", help);
        TRMNAT();
        GETPAR("P? ", help);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(InputWords, CharacterPositionBelowOneStops) {
  EXPECT_EXIT(
      {
        CommandFeed feed({});
        cmd_state().input_position = -1;
        char c = ' ';
        int quotes = 0;
        bool in_quote = false;
        GETCAI(c, quotes, in_quote);
      },
      ::testing::ExitedWithCode(1), "");
}

// A command-input file: its lines are shown, "%" comments are shown and logged, "%%" lines are
// neither; at its end input goes back to the terminal. A comment is held with the words of the
// command in hand and written before them once the command is carried out (FLULOG).
TEST(InputLines, CommandFileShowsItsLinesAndReturnsToTheTerminal) {
  CommandFeed feed({"T"});
  feed.attach_log();
  UnitOpen how;
  how.status = UnitStatus::Old;
  how.read_only = true;
  ASSERT_EQ(unit_open(kFileUnit, feed.command_file("in.kin", {"% NOTE", "%% HIDDEN", "  F1  F2  "}), how), kIoOk);
  CIFSET(kFileUnit, 100);

  EXPECT_EQ(read_words(3), (std::vector<std::string>{"F1", "F2", "T"}));
  EXPECT_TRUE(INPTRM());
  auto messages = feed.messages();
  int note = line_index(messages, "% NOTE");
  int shown = line_index(messages, "  F1  F2");
  int end = line_index(messages, "END OF COMMAND INPUT FILE");
  EXPECT_GE(note, 0);
  EXPECT_GT(shown, note);
  EXPECT_GT(end, shown);
  EXPECT_FALSE(has_line(messages, "%% HIDDEN"));
  EXPECT_FALSE(has_line(messages, "T"));  // terminal lines are not shown again
  EXPECT_TRUE(feed.command_log().empty());
  FLULOG();
  EXPECT_EQ(feed.command_log(), (std::vector<std::string>{" % NOTE", " F1 F2 T"}));
}

TEST(InputLines, CrlfCommandFileReadsLikeAnLfOne) {
  CommandFeed feed({});
  const std::string path = feed.dir().file("crlf.kin");
  testkit::spill(path, "A B\r\nC\r");
  UnitOpen how;
  how.status = UnitStatus::Old;
  ASSERT_EQ(unit_open(kFileUnit, path, how), kIoOk);
  CIFSET(kFileUnit, 100);
  EXPECT_EQ(read_words(3), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(log_now(), "A B C");
}

// "!" lines run as system commands, kept as typed (not upper-cased); they and "%" lines do not use
// up the attempts, and the prompt comes again after each.
TEST(InputLines, SystemCommandLinesRunAndAskAgain) {
  testkit::TempDir dir("bang");
  const std::string target = dir.file("ran.txt");
  CommandFeed feed({"! echo ran > " + target, "!", "% COMMENT", "!   ", "A"}, 1);
  EXPECT_EQ(read_words(1), (std::vector<std::string>{"A"}));
  EXPECT_EQ(testkit::slurp(target), "ran\n");
  EXPECT_EQ(feed.output(), std::vector<std::string>(5, "P? "));
  EXPECT_FALSE(cmd_state().terminal_ended);
}

TEST(InputLines, EndOfTerminalInputAbortsAndEndsTheRun) {
  CommandFeed feed({});
  EXPECT_EQ(read_words(2), (std::vector<std::string>{"..", "<ENDED>"}));
  EXPECT_TRUE(cmd_state().terminal_ended);
  EXPECT_TRUE(has_line(feed.messages(), "* TERMINATED BY END-OF-FILE OR CONTROL-Z"));
}

// Read errors count as attempts: after the retry limit the command is aborted; each is reported.
TEST(InputLines, RepeatedReadErrorsAbortAfterTheRetryLimit) {
  CommandFeed feed({"A"}, 3);
  UnitOpen binary;
  binary.form = UnitForm::Unformatted;
  binary.status = UnitStatus::Unknown;
  ASSERT_EQ(unit_open(kStdInputUnit, feed.dir().file("binary.in"), binary), kIoOk);
  EXPECT_EQ(read_words(2), (std::vector<std::string>{"..", "<ENDED>"}));
  EXPECT_TRUE(cmd_state().terminal_ended);
  EXPECT_EQ(feed.output().size(), 3u);
  auto messages = feed.messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), io_text(kIoMixedAccess)), 3);
}

// A read error in a command-input file stops the file and input goes on at the terminal.
TEST(InputLines, ReadErrorInCommandFileReturnsToTheTerminal) {
  CommandFeed feed({"T"});
  UnitOpen binary;
  binary.form = UnitForm::Unformatted;
  binary.status = UnitStatus::Unknown;
  ASSERT_EQ(unit_open(kFileUnit, feed.dir().file("binary.kin"), binary), kIoOk);
  CIFSET(kFileUnit, 100);
  EXPECT_EQ(read_words(1), (std::vector<std::string>{"T"}));
  EXPECT_TRUE(INPTRM());
  EXPECT_TRUE(has_line(feed.messages(), io_text(kIoMixedAccess)));
  EXPECT_FALSE(cmd_state().terminal_ended);
}

TEST(InputLines, ForcedExitAtTheEndOfACommandFileReadsExit) {
  CommandFeed feed({"T"});
  FRCEXT("ON");
  UnitOpen how;
  how.status = UnitStatus::Old;
  ASSERT_EQ(unit_open(kFileUnit, feed.command_file("in.kin", {"F"}), how), kIoOk);
  CIFSET(kFileUnit, 100);
  EXPECT_EQ(read_words(2), (std::vector<std::string>{"F", "EXIT"}));
  auto messages = feed.messages();
  EXPECT_GT(line_index(messages, "PROGRAM EXIT REQUESTED FROM COMMAND LINE"),
            line_index(messages, "END OF COMMAND INPUT FILE"));
}

// Asking for the graphics window as input source changes nothing while no screen window is open:
// the terminal is read and prompted as before.
TEST(InputLines, GraphicsWindowNeverTakesOverTheInput) {
  CommandFeed feed({"A"});
  GRFINP(true);
  EXPECT_FALSE(PWDINQ());
  TRMNAT();
  cmd_state().command_active = true;  // GRFINP ended the command; the next one reads on
  EXPECT_EQ(read_words(1), (std::vector<std::string>{"A"}));
  EXPECT_EQ(feed.output(), (std::vector<std::string>{"P? "}));
}

TEST(PromptLine, PromptAndDefault) {
  struct Case {
    std::string prompt, default_text;
    bool offered;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"NODE", "12", true, "NODE? /12/ "},
      {"NODE   ", "   A B  ", true, "NODE? /A B/ "},
      {"NODE", "12", false, "NODE? "},
      {"", "", false, "? "},
  };
  for (const Case& c : cases) {
    std::string line;
    int length = 0;
    PRMBLD(line, length, c.prompt, c.default_text, c.offered);
    EXPECT_EQ(line.substr(0, static_cast<std::size_t>(length)), c.line) << c.prompt;
  }
  std::string line;
  int length = 0;
  PRMBLD(line, length, "ABCDEFG", std::string(600, 'D'), true);
  ASSERT_EQ(length, 512);
  EXPECT_EQ(line.substr(0, 512), "ABCD" + std::string(508, '*'));
}

}  // namespace
}  // namespace korval
