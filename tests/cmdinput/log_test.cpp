// The command log: accepted words in their full form, records that replay as
// a command-input file to the same words, message comments, suspension,
// write-through and the failure of the log file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/units.h"
#include "support/utility.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::CommandFeed;

// Reads one word as a reader does and returns it (the word buffer's characters).
std::string read_word() {
  bool help = false;
  GETPAR("P? ", help);
  const CommandInputState& s = cmd_state();
  std::string w = s.word.substr(0, static_cast<std::size_t>(s.word_length));
  TRMNAT();
  return w;
}

std::string io_text(int status) {
  std::string text(80, ' ');
  IOSTXT(status, text);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void message(const std::string& text) {
  MSGPUT(text);
  MSGUSE(0);
}

// What an issued message line of level 0 becomes as a comment record.
std::string comment_of(const std::string& text) {
  return "%%       " + text;
}

// Every text that the program writes in full goes to the log in a form that input reads back as
// exactly that one word (a tab comes back as the blank that input makes of every tab).
TEST(CommandLog, FullFormReadsBackAsTheSameWord) {
  struct Case {
    std::string text, form, back;
  };
  const std::vector<Case> cases = {
      {"BOUNDARY", "BOUNDARY", "BOUNDARY"},
      {"12.5", "12.5", "12.5"},
      {"A-B", "A-B", "A-B"},
      {"  PADDED  ", "PADDED", "PADDED"},
      {"A B", "'A B'", "A B"},
      {"'A B'", "'A B'", "A B"},
      {"IT'S", "'IT''S'", "IT'S"},
      {"'A", "'''A'", "'A"},
      {"A'", "'A'''", "A'"},
      {"'A'B'", "'''A''B'''", "'A'B'"},
      {"A,B", "'A,B'", "A,B"},
      {",", "','", ","},
      {"X;Y", "'X;Y'", "X;Y"},
      {"$", "'$'", "$"},
      {"A$", "'A$'", "A$"},
      {"..", "'..'", ".."},
      {"A..B", "'A..B'", "A..B"},
      {"?", "'?'", "?"},
      {"A?", "'A?'", "A?"},
      {"%C", "'%C'", "%C"},
      {"!LS", "'!LS'", "!LS"},
      {"A\tB", "'A\tB'", "A B"},
      {"", "' '", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    std::vector<std::string> log;
    {
      CommandFeed feed({"W"});
      feed.attach_log();
      read_word();
      FULLOG(c.text);
      FLULOG();
      log = feed.command_log();
    }
    ASSERT_EQ(log, (std::vector<std::string>{" " + c.form}));
    CommandFeed replay(log);
    EXPECT_EQ(read_word(), c.back);
    EXPECT_GT(cmd_state().input_position, 512);  // nothing else on the line
  }
}

// The accepted words of a command form one record, each after its separator, full forms in place
// of what was typed; at the terminal the record is also shown.
TEST(CommandLog, AcceptedWordsGoInFullForm) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> full;  // per read: the full form, "" to keep what was typed
    std::string record;
  };
  const std::vector<Case> cases = {
      {{"BOUN 12"}, {"BOUNDARY", ""}, " BOUNDARY 12"},
      {{"BOUN,"}, {"BOUNDARY", "12"}, " BOUNDARY, 12"},
      {{"TEXT", ""}, {"TEXT", "A B"}, " TEXT 'A B'"},
      {{"NAME 'IT''S' 'X'"}, {"NAME", "", ""}, " NAME 'IT''S' 'X'"},
      {{"B-L", "5.0"}, {"BOUNDARY-LIST", ""}, " BOUNDARY-LIST 5.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    CommandFeed feed(c.lines);
    feed.attach_log();
    for (const std::string& full : c.full) {
      read_word();
      if (!full.empty()) FULLOG(full);
    }
    FLULOG();
    EXPECT_EQ(feed.command_log(), (std::vector<std::string>{c.record}));
    auto messages = feed.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), c.record.substr(1)), messages.end());
  }
}

// Commands longer than a record continue in further records; no record passes the 512 characters
// that input reads of a line, and the log replays to the same words.
TEST(CommandLog, LongCommandsSplitIntoRecordsThatReplay) {
  // Typed words, three full lines of them.
  std::vector<std::string> lines, words;
  for (int l = 0; l < 3; ++l) {
    std::string line;
    for (int w = 0; w < 100; ++w) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "W%03d", l * 100 + w);
      words.push_back(buf);
      line += (w ? " " : "") + std::string(buf);
    }
    lines.push_back(line);
  }
  // Full forms much longer than the words typed, separated by commas.
  std::vector<std::string> full;
  std::string short_line;
  for (int w = 0; w < 60; ++w) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "ALTERNATIVE-NUMBER-%02d", w);
    full.push_back(buf);
    short_line += w ? ",A" : "A";
  }
  struct Scenario {
    std::vector<std::string> lines, expected;
    bool fullog;
  };
  for (const Scenario& sc : {Scenario{lines, words, false}, Scenario{{short_line}, full, true}}) {
    std::vector<std::string> log;
    {
      CommandFeed feed(sc.lines);
      feed.attach_log();
      for (const std::string& w : sc.expected) {
        read_word();
        if (sc.fullog) FULLOG(w);
      }
      FLULOG();
      log = feed.command_log();
    }
    ASSERT_GE(log.size(), 3u);
    for (const std::string& record : log) {
      EXPECT_LE(record.size(), 512u);
      EXPECT_EQ(record.front(), ' ');
    }
    CommandFeed replay(log);
    std::vector<std::string> back;
    for (std::size_t i = 0; i < sc.expected.size(); ++i) back.push_back(read_word());
    EXPECT_EQ(back, sc.expected);
  }
}

// Message lines are kept as comments and follow the words of their command; a sixth line flushes
// the first five and the words before it is kept, all of it held until the command is carried out.
// Lines shown by SHOWLN never reach the log.
TEST(CommandLog, MessagesBecomeCommentsAfterTheirCommand) {
  CommandFeed feed({"CMD A"});
  feed.attach_log();
  read_word();
  for (int i = 1; i <= 5; ++i) message("MESSAGE " + std::to_string(i));
  message("MESSAGE 6");
  read_word();
  LOGCMT(1, "SHORT");
  LOGCMT(0, "% AT ONCE");
  // Nothing goes to the file before the command is carried out (FLULOG), in the order the flushes
  // met the words and the comments.
  EXPECT_TRUE(feed.command_log().empty());
  FLULOG();
  std::vector<std::string> expected = {" CMD"};
  for (int i = 1; i <= 5; ++i) expected.push_back(comment_of("MESSAGE " + std::to_string(i)));
  expected.push_back(" A");
  expected.push_back(comment_of("MESSAGE 6"));
  expected.push_back("%  SHORT");
  expected.push_back("% AT ONCE");
  EXPECT_EQ(feed.command_log(), expected);

  SHOWLN("SHOWN ONLY");
  FLULOG();
  EXPECT_EQ(feed.command_log(), expected);
  auto messages = feed.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "SHOWN ONLY"), messages.end());
}

// A command abandoned by an input error leaves none of its words in the log, so that the log
// replays to what was carried out: refused in a command-input file, ended by the retry limit, or
// stopped by the end of the input; its messages stay as comments (those buffered at a refusal go
// with the refused words, as at every retry). When a subcommand of it was
// carried out (SKPCOM) those words are written, and ".." follows them.
TEST(CommandLog, AbandonedCommandsLeaveNoWords) {
  struct Case {
    const char* name;
    std::vector<std::string> terminal;
    std::vector<std::string> file;  // read first when not empty
    int retry_limit;
    bool subcommand;  // the first number is carried out as a subcommand (SKPCOM)
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"refused in a file", {}, {"CMD 1 ABC", "CMD 2 3"}, 10, false, {}},
      {"retry limit", {"CMD 1 ABC", "DEF"}, {}, 2, false, {}},
      {"end of input", {"CMD 1"}, {}, 10, false, {"%%       NOTE"}},
      {"subcommand carried out", {}, {"CMD 1 ; ABC"}, 10, true, {" CMD 1", "%%       NOTE", " .."}},
      {"carried out", {"CMD 1 2"}, {}, 10, false, {" CMD 1 2", "%%       NOTE"}},
  };
  const std::vector<std::string> list = {"CMD"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandFeed feed(c.terminal, c.retry_limit);
    feed.attach_log();
    if (!c.file.empty()) {
      UnitOpen how;
      how.status = UnitStatus::Old;
      ASSERT_EQ(unit_open(8, feed.command_file("cmd.jnl", c.file), how), kIoOk);
      CIFSET(8, 100);
    }
    int index = 0;
    NXTCOM(index, "> ", list);
    ASSERT_FALSE(TRMNAT());
    int value = 0;
    NXTINT(value, 0, "FIRST");
    ASSERT_FALSE(TRMNAT());
    message("NOTE");
    if (c.subcommand) SKPCOM();
    NXTINT(value, 0, "SECOND");
    TRMNAT();
    FLULOG();
    EXPECT_EQ(feed.command_log(), c.log);
  }
}

// A log attached by LOGON stays suspended until LOGRES: nothing is written, but the log line is
// emptied at each flush all the same.
TEST(CommandLog, SuspendedLogWritesNothing) {
  CommandFeed feed({"CMD A", "NEXT", "LAST"});
  feed.attach_log();
  LOGON(testkit::kFeedCommandLogUnit);
  read_word();
  read_word();
  message("WHILE SUSPENDED");
  FLULOG();
  EXPECT_TRUE(feed.command_log().empty());
  EXPECT_EQ(cmd_state().log_length, 0);

  LOGRES();
  read_word();
  FLULOG();
  LOGSUS();
  read_word();
  FLULOG();
  EXPECT_EQ(feed.command_log(), (std::vector<std::string>{" NEXT"}));
}

// Each record is in the file as soon as it is written, with no flush by anyone else.
TEST(CommandLog, RecordsGoThroughToTheFile) {
  CommandFeed feed({"CMD"});
  feed.attach_log();
  read_word();
  FLULOG();
  EXPECT_EQ(testkit::lines_of(feed.dir().file("command.log")), (std::vector<std::string>{" CMD"}));
}

TEST(CommandLog, FailedWriteDetachesTheLogAndTheRunGoesOn) {
  CommandFeed feed({"CMD", "NEXT"});
  LOGON(33);  // a unit that is not open
  LOGRES();
  read_word();
  FLULOG();
  EXPECT_FALSE(cmd_state().log_attached);
  EXPECT_EQ(read_word(), "NEXT");
  FLULOG();
  auto messages = feed.messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "     FAILED TO WRITE ON LOG FILE"), 1);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "     " + io_text(kIoNotOpen)), 1);
}

// The picture module's words: a blank and the first word, quoted where needed, accepted at once.
TEST(CommandLog, PictureWordsAreLoggedAsAccepted) {
  CommandFeed feed({"CMD"});
  feed.attach_log();
  read_word();
  LOGTXT("  NODE 12");
  LOGTXT("A,B C");
  LOGTXT("   ");
  FLULOG();
  EXPECT_EQ(feed.command_log(), (std::vector<std::string>{" CMD NODE 'A,B'"}));
}

TEST(CommandLog, BrokenLogLengthsStop) {
  CommandFeed feed({});
  fixtext::put(cmd_state().log_line, "AB");
  cmd_state().log_length = 2;
  char c = ' ';
  GETCAO(c, false);
  EXPECT_EQ(c, 'B');
  EXPECT_EQ(cmd_state().log_length, 1);

  EXPECT_EXIT(
      {
        cmd_state().log_length = -1;
        int quotes = 0;
        PUTCAR('A', quotes);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        cmd_state().log_length = -1;
        FULLOG("A");
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        cmd_state().log_length = 513;
        GETCAO(c, false);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace korval
