// The abbreviation rule, the command reader with its HELP command and the
// alternative reader with numbers, reals and texts in place of an alternative,
// and its variant with a number and a flag word per alternative.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "shell/args.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/units.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::CommandFeed;
using testkit::count_holding;
using testkit::has_line;
using testkit::in_order;
using Lines = std::vector<std::string>;




// A list as blank-padded fields of width 20, as callers pass them.
Lines padded(const Lines& list) {
  Lines out;
  for (const auto& e : list) out.push_back(fixtext::pad(e, 20));
  return out;
}

// ---- The abbreviation rule ----

struct MatchCase {
  const char* name;
  Lines list;
  const char* word;
  int expected;
};

class Abbreviation : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Abbreviation, ListLookUp) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(ABBLST(c.word, padded(c.list)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Abbreviation,
    ::testing::Values(
        MatchCase{"ExactBeatsLonger", {"ASSEMBLY", "ASSEMBLY-LIST"}, "ASSEMBLY", 1},
        MatchCase{"PrefixOfTwoNotUnique", {"ASSEMBLY", "ASSEMBLY-LIST"}, "ASS", -2},
        MatchCase{"HyphenPartChoosesLonger", {"ASSEMBLY", "ASSEMBLY-LIST"}, "ASSEMBLY-L", 2},
        MatchCase{"EachHyphenPart", {"CONTINUE", "COMMAND-INPUT-FILE"}, "C-I-F", 2},
        MatchCase{"LeadingPart", {"CONTINUE", "COMMAND-INPUT-FILE"}, "COMM", 2},
        MatchCase{"LowerCaseWithHyphen", {"CONTINUE", "COMMAND-INPUT-FILE"}, "co-i", 2},
        MatchCase{"HyphenWithoutPart", {"CONTINUE", "COMMAND-INPUT-FILE"}, "C-X", 0},
        MatchCase{"SingleLetterExact", {"A", "AB"}, "A", 1},
        MatchCase{"TwoLettersExact", {"A", "AB"}, "AB", 2},
        MatchCase{"BothShorterNotUnique", {"A", "AB"}, "ABC", -2},
        MatchCase{"OneShorterMatch", {"AB"}, "ABC", 1},
        MatchCase{"LongerWordNotUnique", {"AB", "ABC"}, "ABCD", -2},
        MatchCase{"ExactAmongPrefixes", {"AB", "ABC"}, "AB", 1},
        MatchCase{"ShorterYields", {"SET", "SETTINGS"}, "SETT", 2},
        MatchCase{"LongerWordMatchesCandidate", {"BOUNDARY", "BOUNDARY-LIST", "BUILD"}, "BOUNDARYX", 1},
        MatchCase{"HyphenAbbreviationNotUnique", {"PRINT-INPUT", "PLOT-ITEMS", "PICK"}, "P-I", -2},
        MatchCase{"HyphenAbbreviationUnique", {"PRINT-INPUT", "PLOT-ITEMS", "PICK"}, "PR-I", 1},
        MatchCase{"HyphenAgainstPlainWord", {"PRINT"}, "P-I", 0},
        MatchCase{"NoMatch", {"BOUNDARY", "BUILD"}, "X", 0}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// The one-candidate test: abbreviation from the left, a candidate that leads the word, hyphen parts.
TEST(AbbreviationOne, Candidate) {
  EXPECT_TRUE(ABBMAT("boun", "BOUNDARY    "));
  EXPECT_TRUE(ABBMAT("ASSEMBLYX", "ASSEMBLY"));
  EXPECT_TRUE(ABBMAT("ASSEMBLY", "ASSE"));
  EXPECT_FALSE(ABBMAT("ASSEMBLY", "ASSX"));
  EXPECT_FALSE(ABBMAT("BOUNDARYX", "BOUNDARY-LIST"));
  EXPECT_TRUE(ABBMAT("P-P-S", "PLOT-PAGE-SIZE"));
  EXPECT_FALSE(ABBMAT("P-P-S", "PLOT-PAGE"));
}

// ---- Commands ----

const Lines kCommands = {"BOUNDARY", "BOUNDARY-LIST", "COMMAND-INPUT-FILE", "EXIT"};

// One command read and the abort test after it: the index, or 0 when no command is to be run.
int command(const Lines& list = kCommands) {
  int index = 0;
  NXTCOM(index, "KORVAL", list);
  if (index < 0) return index;
  return TRMNAT() ? 0 : index;
}

// Abbreviated commands are chosen and go to the command log in full; exit in any case is EXIT.
TEST(Commands, ChosenAndLoggedInFull) {
  CommandFeed feed({"boundary", "BOUNDARYX", "c-i-f", "BOUNDARY-L", "exit"});
  feed.attach_log();
  std::vector<int> indices;
  for (int k = 0; k < 5; ++k) indices.push_back(command());
  FLULOG();
  EXPECT_EQ(indices, (std::vector<int>{1, 1, 3, 2, 4}));
  EXPECT_TRUE(in_order(feed.command_log(),
                       {" BOUNDARY", " BOUNDARY", " COMMAND-INPUT-FILE", " BOUNDARY-LIST", " EXIT"}));
}

// Refused command words: EXIT is never abbreviated nor lengthened; the error line names the word;
// an empty word only asks again. The next line is read for the next command.
TEST(Commands, RefusedWords) {
  struct Case {
    const char* word;
    Lines shown;
  };
  const Case cases[] = {
      {"EXI", {"    * EXIT command may not be abbreviated", "   ?EXI?  ILLEGAL COMMAND"}},
      {"EXITX", {"    * EXIT command may not be abbreviated", "   ?EXITX?  ILLEGAL COMMAND"}},
      {"XYZ", {"   ?XYZ?  ILLEGAL COMMAND"}},
      {"BOUND", {"   ?BOUND?  NOT UNIQUE COMMAND"}},
      {"BOUNDARY-LISTX", {"   ?BOUNDARY-LISTX?  NOT UNIQUE COMMAND"}},
      {";", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    CommandFeed feed({std::string(c.word) + " BOUNDARY", "EXIT"});
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(command(), 4);
    const Lines messages = feed.messages();
    EXPECT_TRUE(in_order(messages, c.shown));
    EXPECT_EQ(count_holding(messages, "ILLEGAL") + count_holding(messages, "NOT UNIQUE") +
                  count_holding(messages, "abbreviated"),
              static_cast<int>(c.shown.size()));
  }
}

// "?" lists the commands that the characters before it designate, every one (HELP too) when bare.
TEST(Commands, QuestionMarkListsCommands) {
  CommandFeed feed({"BOUNDARY-?", "?", "EXIT"});
  EXPECT_EQ(command(), 0);
  EXPECT_EQ(feed.messages(), (Lines{"     BOUNDARY", "     BOUNDARY-LIST"}));
  EXPECT_EQ(command(), 0);
  EXPECT_EQ(feed.messages(),
            (Lines{"     BOUNDARY", "     BOUNDARY-LIST", "     BOUNDARY", "     BOUNDARY-LIST",
                   "     COMMAND-INPUT-FILE", "     EXIT", "     HELP"}));
  EXPECT_EQ(command(), 4);
}

// HELP, not in the command table, opens the help menu; a topic on the same line answers it; the
// dialogue is not logged, and the next command is read after it.
TEST(Commands, HelpWithTopicOnTheSameLine) {
  CommandFeed feed({"HELP SPECIAL-KEYS", "C-I"});
  feed.attach_log();
  EXPECT_EQ(command(), 3);
  FLULOG();
  EXPECT_EQ(count_holding(feed.messages(), "KEY(S)   Function"), 1);
  const Lines log = feed.command_log();
  EXPECT_EQ(count_holding(log, "HELP"), 0);
  EXPECT_EQ(count_holding(log, "SPECIAL-KEYS"), 0);
  EXPECT_TRUE(has_line(log, " COMMAND-INPUT-FILE"));
}

// The end of terminal input ends the program; /FORCED-EXIT at the terminal answers EXIT unread (or
// the index after the list when it has no EXIT).
TEST(Commands, ProgramEndsWithoutACommand) {
  {
    CommandFeed feed({});
    int index = 0;
    NXTCOM(index, "KORVAL", kCommands);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(cmd_state().command_active);
    EXPECT_TRUE(has_line(feed.messages(), "     * FORCED EXIT FROM PROGRAM"));
  }
  for (const Lines& list : {kCommands, Lines{"BOUNDARY", "BUILD"}}) {
    CommandFeed feed({"BOUNDARY"});
    FRCEXT("ON");
    EXPECT_EQ(command(list), list.size() == 4 ? 4 : 3);
    EXPECT_TRUE(has_line(feed.messages(), "     PROGRAM EXIT REQUESTED FROM COMMAND LINE"));
  }
}

// ---- Alternatives ----

const Lines kMenu = {"ASSEMBLY", "ASSEMBLY-LIST", "END"};

// One alternative read with the abort test; -99 when the command ended.
int alternative(int default_alternative, const Lines& list = kMenu) {
  int answer = -99;
  NXTALT(answer, default_alternative, "MENU", padded(list));
  return TRMNAT() ? -99 : answer;
}

// An alternative chosen by abbreviation or by default, logged in full; the prompt shows the default.
TEST(Alternatives, ChosenAndLoggedInFull) {
  struct Case {
    const char* line;
    int default_alternative;
    int expected;
    const char* logged;
  };
  const Case cases[] = {
      {"assembly-l", 1, 2, " ASSEMBLY-LIST"},
      {"", 3, 3, " END"},
      {"E", 1, 3, " END"},
      {"ASSEMBLY", 2, 1, " ASSEMBLY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CommandFeed feed({c.line});
    feed.attach_log();
    EXPECT_EQ(alternative(c.default_alternative), c.expected);
    FLULOG();
    EXPECT_TRUE(has_line(feed.command_log(), c.logged));
    const std::string prompt = "MENU? /" + kMenu[static_cast<std::size_t>(c.default_alternative - 1)] + "/";
    EXPECT_EQ(count_holding(feed.output(), prompt), 1);
  }
}

// "?" lists the designated alternatives (or says none fits) and asks again without using a read.
TEST(Alternatives, QuestionMarkDoesNotUseARead) {
  CommandFeed feed({"?", "ASSEMBLY-?", "Q?", "Q", "END"}, 2);
  EXPECT_EQ(alternative(1), 3);
  EXPECT_EQ(feed.messages(), (Lines{"   GIVE", "       ASSEMBLY", "       ASSEMBLY-LIST", "       END",  // ?
                                    "   GIVE", "       ASSEMBLY", "       ASSEMBLY-LIST",  // ASSEMBLY-?
                                    "   GIVE", "       <ALTERNATIVE>",                     // Q?
                                    "   ?Q?  ILLEGAL ALTERNATIVE"}));
}

// A refused answer names the word; when a number was accepted a second line under the first says
// why the number was refused.
TEST(Alternatives, RefusedAnswerLines) {
  struct Case {
    char kind;  // 'I' integer accepted, 'R' real, '-' none
    const char* word;
    Lines list;
    Lines shown;
  };
  const Case cases[] = {
      {'I', "2.5", kMenu, {"   ?2.5?  ILLEGAL ALTERNATIVE", "          OR <REAL>, NOT <INTEGER>"}},
      {'I',
       "10000001",
       kMenu,
       {"   ?10000001?  ILLEGAL ALTERNATIVE", "               OR TOO LARGE <INTEGER>"}},
      {'I', "X", kMenu, {"   ?X?  ILLEGAL ALTERNATIVE", "        OR ILLEGAL <INTEGER>"}},
      {'R', "1.2.3", kMenu, {"   ?1.2.3?  ILLEGAL ALTERNATIVE", "            OR ILLEGAL <REAL>"}},
      {'-', "X", kMenu, {"   ?X?  ILLEGAL ALTERNATIVE"}},
      {'-', "ASS", kMenu, {"   ?ASS?  NOT UNIQUE ALTERNATIVE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    CommandFeed feed({c.word, "END"});
    if (c.kind == 'I') INTON();
    if (c.kind == 'R') REAON();
    EXPECT_EQ(alternative(3, c.list), 3);
    EXPECT_EQ(feed.messages(), c.shown);
  }
}

// An integer, a real or a text in place of an alternative: answer 0 and the value; a real without
// a point is logged written out; the default 0 shows the value default; every kind is off after.
TEST(Alternatives, ValuesInPlaceOfAnAlternative) {
  struct Case {
    char kind;
    const char* line;
    const char* logged;
    const char* prompt;
    double value;           // ALTINT or ALTREA
    const char* text = "";  // ALTTXT: the text and its length
    int length = 0;
  };
  const Case cases[] = {
      {'I', "42", " 42", "MENU? /7/ ", 42},        {'I', "", " 7", "MENU? /7/ ", 7},
      {'R', "5", " 5.0", "MENU? /0.25/ ", 5},      {'R', "2.50", " 2.50", "MENU? /0.25/ ", 2.5},
      {'T', "'A B'", " 'A B'", "MENU? /OLD/ ", 0, "A B", 3},
      {'T', "'A  '", " 'A  '", "MENU? /OLD/ ", 0, "A  ", 3},
      {'T', "''", " ''", "MENU? /OLD/ ", 0, " ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CommandFeed feed({c.line});
    feed.attach_log();
    if (c.kind == 'I') {
      INTON();
      DEFINT(7);
    } else if (c.kind == 'R') {
      REAON();
      DEFREA(0.25);
    } else {
      TXTON();
      fixtext::put(cmd_state().text_answer, "OLD");
    }
    EXPECT_EQ(alternative(0), 0);
    const CommandInputState& s = cmd_state();
    EXPECT_FALSE(s.integer_accepted || s.real_accepted || s.text_accepted);
    FLULOG();
    EXPECT_TRUE(has_line(feed.command_log(), c.logged));
    EXPECT_EQ(count_holding(feed.output(), c.prompt), 1);
    if (c.kind == 'I') {
      EXPECT_EQ(ALTINT(), static_cast<int>(c.value));
    } else if (c.kind == 'R') {
      EXPECT_EQ(ALTREA(), c.value);
    } else {
      std::string text;
      int length = 0;
      ALTTXT(text, length);
      EXPECT_EQ(text, fixtext::pad(c.text, 80));
      EXPECT_EQ(length, c.length);
    }
  }
}

// A refused empty word (";" or "," without a default) uses a read and cuts the rest of its line,
// so that the next line is read; after the last read the command ends, the answer unchanged.
TEST(Alternatives, RefusedEmptyWordsAndTheLastRead) {
  {
    CommandFeed feed({"; ASSEMBLY", "END"}, 3);
    DEFOFF();
    EXPECT_EQ(alternative(1), 3);
    EXPECT_TRUE(in_order(feed.messages(), {"   GIVE", "       <ALTERNATIVE>"}));
    EXPECT_TRUE(cmd_state().default_offered);
  }
  {
    CommandFeed feed({"X", ";", "ASSEMBLY"}, 2);
    DEFOFF();
    EXPECT_EQ(alternative(1), -99);
    const Lines messages = feed.messages();
    EXPECT_EQ(messages, (Lines{"   ?X?  ILLEGAL ALTERNATIVE", "     END COMMAND"}));
  }
  {
    CommandFeed feed({"ASS .."});
    EXPECT_EQ(alternative(1), -99);
    EXPECT_TRUE(has_line(feed.messages(), "     END COMMAND"));
  }
}

// A default alternative 0 with no kind accepted stops the program with its message; so does a
// command list too long for the command table.
TEST(AlternativesDeathTest, ProgrammingErrors) {
  {
    CommandFeed feed({"END"});
    unit_flush(testkit::kFeedLogUnit);
    int answer = 0;
    EXPECT_EXIT(NXTALT(answer, 0, "MENU", kMenu), ::testing::ExitedWithCode(1), "");
    const Lines messages = feed.messages();
    EXPECT_EQ(count_holding(messages, "SYSTEM ERROR IN ROUTINE: NXTALT"), 1);
    EXPECT_TRUE(has_line(messages, "      NUMERIC DEFAULT ILLEGAL"));
  }
  {
    CommandFeed feed({"END"});
    unit_flush(testkit::kFeedLogUnit);
    int index = 0;
    EXPECT_EXIT(NXTCOM(index, "KORVAL", Lines(51, "A")), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(count_holding(feed.messages(), "SYSTEM ERROR IN ROUTINE: NXTCOM"), 1);
  }
}

// ---- The variant with numbers and flags ----

const Lines kColours = {"RED", "ROUGE", "GREEN", "BLUE", "BLACK", "MAGENTA", "MAUVE"};
const std::vector<int> kNumbers = {11, 11, 12, 13, 14, 15, 16};
const std::vector<int> kFlags = {0, 16, 32, 1, 2, 4, 0};

// One alternative of the variant; -99 when the command ended.
int colour(int mode, int default_alternative = 1) {
  int answer = -99;
  NXTALT(answer, default_alternative, mode, "COLOUR", padded(kColours), kNumbers, kFlags);
  return TRMNAT() ? -99 : answer;
}

// Synonyms return the first alternative of their number (and log it); modes 2 and 3 return the
// number; an alternative hidden by flag 4 in modes 1-3 must be typed in full in modes 1 and 3 and
// cannot be chosen in mode 2.
TEST(NumberedAlternatives, ChoiceAndMode) {
  struct Case {
    int mode;
    const char* line;
    int expected;
    const char* logged;
  };
  const Case cases[] = {
      {0, "ROUGE", 1, " RED"},       {2, "ROUGE", 11, " RED"},
      {3, "BLUE", 13, " BLUE"},      {0, "", 1, " RED"},
      {0, "MAG", 6, " MAGENTA"},     {1, "MA", 7, " MAUVE"},
      {1, "MAGENTA", 6, " MAGENTA"}, {3, "MAGENTA", 15, " MAGENTA"},
      {2, "MAGENTA", -99, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.line);
    CommandFeed feed({c.line}, 1);
    feed.attach_log();
    EXPECT_EQ(colour(c.mode), c.expected);
    FLULOG();
    if (c.logged) {
      EXPECT_TRUE(has_line(feed.command_log(), c.logged));
    }
  }
}

// An old alternative is named as such; "?" leaves out the alternatives with flag 1 or 2.
TEST(NumberedAlternatives, OldAlternativeAndHelpList) {
  CommandFeed feed({"?", "GREEN"});
  EXPECT_EQ(colour(0), 3);
  EXPECT_EQ(feed.messages(),
            (Lines{"   GIVE", "       RED", "       ROUGE", "       GREEN", "       MAGENTA", "       MAUVE",
                   "      GREEN was used", "      This is an old alternative, may be removed",
                   "      in future versions"}));
}

}  // namespace
}  // namespace korval
