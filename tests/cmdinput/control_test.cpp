// The abort test, the retry after a refused answer, command-input files (the
// "#" command, /COMMAND-FILE, /INPUT, /FORCED-EXIT), the model-file questions
// and the graphics-input switch, run through the real readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "graphics/drivers/windows/gwindow.h"
#include "platform/interrupt.h"
#include "platform/windows.h"
#include "shell/args.h"
#include "shell/console.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/units.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::CommandFeed;
using testkit::count_holding;
using testkit::has_text;

constexpr int kFileUnit = 8;
constexpr int kStartupUnit = 90;  // the start-up file reads on a unit of its own



// Opens a command-input file of the feed's folder on the file unit.
void open_file_unit(CommandFeed& feed, const std::vector<std::string>& lines, int unit = kFileUnit) {
  UnitOpen how;
  how.status = UnitStatus::Old;
  how.read_only = true;
  ASSERT_EQ(unit_open(unit, feed.command_file("commands.jnl", lines), how), kIoOk);
}

// A headless device window with the abort hot key registered, as the screen driver makes it.
platform::WindowHandle abort_key_window() {
  platform::register_window_class("KorvalDevice");
  platform::WindowHandle window =
      platform::create_window("KorvalDevice", "Display", 0, platform::Rect{0, 0, 100, 100}, platform::ShowState::Normal);
  GwRegisterAbortKey(window);
  return window;
}

// A little command loop: reads commands from list and returns the names of those run, stopping at
// EXIT or the end of the program.
std::vector<std::string> run_commands(const std::vector<std::string>& list, int steps = 20) {
  std::vector<std::string> ran;
  for (int k = 0; k < steps; ++k) {
    int index = 0;
    NXTCOM(index, "KORVAL", list);
    if (index < 0) break;
    if (TRMNAT()) continue;
    ran.push_back(list[static_cast<std::size_t>(index - 1)]);
    if (list[static_cast<std::size_t>(index - 1)] == "EXIT") break;
    if (list[static_cast<std::size_t>(index - 1)] == "#") STPCIF(kFileUnit);
  }
  return ran;
}

class Control : public ::testing::Test {
 protected:
  void SetUp() override { gw_reset(); }
  void TearDown() override { gw_reset(); }
  static void gw_reset() { reset_gwindow(); }
};

// The abort key: both messages inside a file and input back at the terminal; only the first at the
// terminal; nothing when the user says NO or when no device window registered the key.
TEST_F(Control, AbortKeyEndsTheCommandAndStopsTheFile) {
  struct Case {
    const char* name;
    bool register_key;
    bool in_file;
    platform::BoxAnswer answer;
    bool aborted;
  };
  const Case cases[] = {
      {"file, YES", true, true, platform::BoxAnswer::Yes, true},
      {"terminal, YES", true, false, platform::BoxAnswer::Yes, true},
      {"file, NO", true, true, platform::BoxAnswer::No, false},
      {"no hot key registered", false, true, platform::BoxAnswer::Yes, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandFeed feed({});
    gw_reset();
    platform::WindowHandle window = abort_key_window();
    if (!c.register_key) reset_gwindow();
    if (c.in_file) CIFSET(kFileUnit, 5);
    platform::post_hot_key(window, kAbortHotKey);
    platform::queue_box_answer(c.answer);

    EXPECT_EQ(TRMNAT(), c.aborted);
    EXPECT_TRUE(cmd_state().trmnat_called);
    std::vector<std::string> messages = feed.messages();
    EXPECT_EQ(has_text(messages, "    * TERMINATED BY CONTROL-C OR <SHIFT><ESC>"), c.aborted);
    EXPECT_EQ(has_text(messages, "      STOPPED READING FROM COMMAND INPUT FILE"), c.aborted && c.in_file);
    EXPECT_EQ(INPTRM(), !c.in_file || c.aborted);
    if (c.aborted) {
      EXPECT_EQ(cmd_state().input_unit, kStdInputUnit);
    }
    // The box is asked only when the key was registered; unregistered, the press stays unpolled.
    EXPECT_EQ(platform::message_boxes().size(), c.register_key ? 1u : 0u);
    if (c.register_key) {
      EXPECT_EQ(platform::message_boxes()[0].text, "Enter YES to abort command, NO to continue");
      EXPECT_FALSE(platform::peek_message().has_value());
    } else {
      EXPECT_TRUE(platform::peek_message().has_value());
    }
    // A second test without a new press goes on with the command unless it was aborted.
    EXPECT_EQ(TRMNAT(), c.aborted);
  }
}

// The abort key in a long operation ends the command at the next abort test and stops the file: the
// next command is read from the terminal.
TEST_F(Control, AbortKeyDuringACommandFromAFileReturnsToTheTerminal) {
  CommandFeed feed({"SECOND", "EXIT"});
  open_file_unit(feed, {"FIRST", "THIRD"});
  CIFSET(kFileUnit, 100);
  const std::vector<std::string> list = {"FIRST", "SECOND", "THIRD", "EXIT"};
  int index = 0;
  NXTCOM(index, "KORVAL", list);
  ASSERT_FALSE(TRMNAT());
  EXPECT_EQ(index, 1);
  platform::WindowHandle window = abort_key_window();
  for (int k = 0; k < 1000; ++k) ASSERT_FALSE(TRMNAT());  // the long operation polls
  platform::post_hot_key(window, kAbortHotKey);
  platform::queue_box_answer(platform::BoxAnswer::Yes);
  EXPECT_TRUE(TRMNAT());
  EXPECT_EQ(run_commands(list), (std::vector<std::string>{"SECOND", "EXIT"}));
}

// On a terminal the interrupt key is the abort key: the next abort test ends the command without
// asking, with the same messages (in a file also the stop of the file), device window or not.
TEST_F(Control, InterruptKeyAbortsAtTheNextAbortTest) {
  for (const bool in_file : {false, true}) {
    SCOPED_TRACE(in_file ? "file" : "terminal");
    CommandFeed feed({});
    if (in_file) CIFSET(kFileUnit, 5);
    platform::catch_interrupt();
    EXPECT_FALSE(TRMNAT());
    raise(SIGINT);
    EXPECT_TRUE(TRMNAT());
    platform::release_interrupt();
    std::vector<std::string> messages = feed.messages();
    EXPECT_TRUE(has_text(messages, "    * TERMINATED BY CONTROL-C OR <SHIFT><ESC>"));
    EXPECT_EQ(has_text(messages, "      STOPPED READING FROM COMMAND INPUT FILE"), in_file);
    EXPECT_TRUE(INPTRM());
    EXPECT_TRUE(platform::message_boxes().empty());
    EXPECT_EQ(RunFailed(), in_file);  // a file not carried out to its end
  }
}

// Counter and period both start at 50, so the first abort test polls at once; then the poll comes
// after 100 calls, 200, ..., the period doubling up to 10000.
TEST_F(Control, InterruptPollPeriodDoublesToItsCap) {
  CommandFeed feed({});
  ASSERT_EQ(cmd_settings().abort_period, 50);
  ASSERT_EQ(cmd_settings().abort_calls, 50);
  TRMNAT();
  EXPECT_EQ(cmd_settings().abort_period, 100);
  EXPECT_EQ(cmd_settings().abort_calls, 0);
  for (int k = 0; k < 99; ++k) TRMNAT();
  EXPECT_EQ(cmd_settings().abort_period, 100);
  TRMNAT();
  EXPECT_EQ(cmd_settings().abort_period, 200);
  EXPECT_EQ(cmd_settings().abort_calls, 0);
  for (int k = 0; k < 30000; ++k) TRMNAT();
  EXPECT_EQ(cmd_settings().abort_period, 10000);
}

// ENDCOM ends the command for the next abort test; SKPCOM skips to the next ";" of the line.
TEST_F(Control, EndAndSkipCommand) {
  CommandFeed feed({"5 6 7; 8 9"});
  EXPECT_FALSE(TRMNAT());
  int value = 0;
  NXTINT(value, 0, "FIRST");
  ASSERT_FALSE(TRMNAT());
  EXPECT_EQ(value, 5);
  SKPCOM();
  NXTINT(value, 0, "SECOND");
  ASSERT_FALSE(TRMNAT());
  EXPECT_EQ(value, 8);
  ENDCOM();
  EXPECT_TRUE(TRMNAT());
}

// NEWTRY cuts the refused word and n - 1 words before it (a quoted word as one, commas inside quotes
// too), drops the buffered comments, and reads a new line at the terminal when all words came off;
// in a file, or when too few words were there, the next read aborts and the file stops.
TEST_F(Control, RetryTakesWordsOffTheLogLine) {
  struct Case {
    int n;
    bool in_file;
    std::string log;
    bool new_line;
  };
  // The log line holds the refused word 14, its separator at the word start.
  const std::string line = "BOUNDARY 12 'A, B' 14";
  const Case cases[] = {
      {1, false, "BOUNDARY 12 'A, B'", true},
      {2, false, "BOUNDARY 12", true},
      {3, false, "BOUNDARY", true},
      {4, false, "", true},
      {5, false, "", false},
      {1, true, "BOUNDARY 12 'A, B'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + (c.in_file ? " file" : " terminal"));
    CommandFeed feed({});
    CommandInputState& s = cmd_state();
    s.log_line = fixtext::pad(line, kInputLineWidth);
    s.log_length = static_cast<int>(line.size());
    s.word_start = static_cast<int>(line.size()) - 2;
    s.accepted_end = s.log_length;
    s.word_since_retry = true;
    s.comment_count = 2;
    s.line_state = kLineNormal;
    if (c.in_file) CIFSET(kFileUnit, 4);

    EXPECT_EQ(NEWTRY(c.n), static_cast<int>(c.log.size()));
    EXPECT_EQ(s.log_line.substr(0, static_cast<std::size_t>(s.log_length)), c.log);
    EXPECT_EQ(s.accepted_end, s.log_length);
    EXPECT_EQ(s.comment_count, 0);
    EXPECT_FALSE(s.word_since_retry);
    EXPECT_TRUE(INPTRM());
    EXPECT_EQ(s.line_state, c.new_line ? kLineNew : kLineNormal);
    if (!c.new_line) {
      EXPECT_EQ(s.separator, ',');
      EXPECT_EQ(fixtext::trim(s.input_line), "..");
    }
  }
}

// Words taken back after full forms were written in: the log line keeps no separator of the taken
// words (a comma with the blank written after it included), so the next line's word follows the
// kept ones as it was typed and the record replays to the same words.
TEST_F(Control, RetryAfterFullFormsLeavesARecordThatReplays) {
  struct Case {
    std::string line;
    std::vector<std::string> full;  // per word read: its full form, "" to keep it as typed
    int n;
    std::string log;     // after NEWTRY
    std::string record;  // once the next line's word Y is read
  };
  const Case cases[] = {
      {"CMD,B,X", {"COMMAND", "BOUNDARY", ""}, 2, "COMMAND", " COMMAND Y"},
      {"CMD,B,X", {"COMMAND", "", ""}, 2, "COMMAND", " COMMAND Y"},
      {"CMD,B", {"COMMAND", "BOUNDARY"}, 1, "COMMAND", " COMMAND Y"},
      {"CMD B,X", {"COMMAND", "BOUNDARY", ""}, 1, "COMMAND BOUNDARY", " COMMAND BOUNDARY Y"},
      {"CMD,B,C,X", {"", "BOUNDARY", "", ""}, 3, "CMD", " CMD Y"},
  };
  auto read = [] {
    bool help = false;
    GETPAR("P? ", help);
    TRMNAT();
    const CommandInputState& s = cmd_state();
    return s.word.substr(0, static_cast<std::size_t>(s.word_length));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " n=" + std::to_string(c.n));
    std::vector<std::string> log;
    {
      CommandFeed feed({c.line, "Y"});
      feed.attach_log();
      for (const std::string& full : c.full) {
        read();
        if (!full.empty()) FULLOG(full);
      }
      NEWTRY(c.n);
      const CommandInputState& s = cmd_state();
      EXPECT_EQ(s.log_line.substr(0, static_cast<std::size_t>(s.log_length)), c.log);
      EXPECT_EQ(read(), "Y");
      FLULOG();
      log = feed.command_log();
    }
    ASSERT_EQ(log, (std::vector<std::string>{c.record}));
    CommandFeed replay(log);
    std::vector<std::string> words;
    for (std::size_t k = 0; k < 3; ++k) words.push_back(read());
    std::vector<std::string> want;
    for (std::size_t at = 1; at < c.record.size();) {
      const std::size_t end = std::min(c.record.find(' ', at), c.record.size());
      want.push_back(c.record.substr(at, end - at));
      at = end + 1;
    }
    want.resize(3, "..");  // then the replay's input ends
    EXPECT_EQ(words, want);
  }
}

TEST_F(Control, RetrySystemErrors) {
  CommandFeed feed({});
  cmd_state().word_since_retry = true;
  unit_flush(testkit::kFeedLogUnit);
  EXPECT_EXIT(NEWTRY(0), ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(has_text(feed.messages(), "ILLEGAL PARAMETER"));
  EXPECT_TRUE(has_text(feed.messages(), "NEWTRY"));

  NEWTRY(1);
  unit_flush(testkit::kFeedLogUnit);
  EXPECT_EXIT(NEWTRY(1), ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(has_text(feed.messages(), "CALLED TWICE"));
}

// An illegal number in a command-input file: the message, END COMMAND, and the next command comes
// from the terminal (the file's further lines are not read).
TEST_F(Control, IllegalNumberInAFileStopsTheFile) {
  CommandFeed feed({"NUMBER 5"});
  open_file_unit(feed, {"NUMBER ABC", "NUMBER 7"});
  CIFSET(kFileUnit, 100);
  const std::vector<std::string> list = {"NUMBER", "EXIT"};
  std::vector<int> values;
  for (int k = 0; k < 2; ++k) {
    int index = 0;
    NXTCOM(index, "KORVAL", list);
    if (TRMNAT()) continue;
    ASSERT_EQ(index, 1);
    int value = -1;
    NXTINT(value, 0, "VALUE");
    if (TRMNAT()) {
      values.push_back(-1);
      EXPECT_TRUE(INPTRM());
      continue;
    }
    values.push_back(value);
  }
  EXPECT_EQ(values, (std::vector<int>{-1, 5}));
  std::vector<std::string> messages = feed.messages();
  EXPECT_TRUE(has_text(messages, "?ABC?  ILLEGAL <INTEGER>"));
  EXPECT_TRUE(has_text(messages, "END COMMAND"));
  EXPECT_FALSE(has_text(messages, "NUMBER 7"));
}

// A line of 1 MB in a command-input file is an error of that line: the file stops there, none of
// the line nor what follows it is run, and input goes back to the terminal.
TEST_F(Control, OverlongLineInAFileStopsTheFile) {
  CommandFeed feed({"SECOND", "EXIT"});
  open_file_unit(feed, {"FIRST", "FIRST " + std::string(std::size_t{1} << 20, 'X'), "THIRD"});
  CIFSET(kFileUnit, 100);
  EXPECT_EQ(run_commands({"FIRST", "SECOND", "THIRD", "EXIT"}),
            (std::vector<std::string>{"FIRST", "SECOND", "EXIT"}));
  EXPECT_TRUE(has_text(feed.messages(), "22:INPUT RECORD TOO LONG"));
  EXPECT_TRUE(INPTRM());
}

// A terminal whose input never ends a line (a device of zero bytes) ends the program after the
// retry limit of refused lines, each read ending at once.
TEST_F(Control, EndlessTerminalLineEndsTheInput) {
  CommandFeed feed({});
  UnitOpen how;
  how.status = UnitStatus::Old;
  how.read_only = true;
  ASSERT_EQ(unit_open(kStdInputUnit, "/dev/zero", how), kIoOk);
  EXPECT_EQ(run_commands({"FIRST", "EXIT"}), std::vector<std::string>{});
  EXPECT_EQ(count_holding(feed.messages(), "22:INPUT RECORD TOO LONG"), 10);
}

// The program's end test ends every command at its next abort test while it says so, without
// the abort's message; the command loop's next command word is read as always.
bool ending = false;
bool end_test() {
  return ending;
}

TEST_F(Control, EndTestEndsTheCommandAtItsNextAbortTest) {
  CommandFeed feed({"NUMBER 5", "NUMBER 6"});
  set_command_end_test(end_test);
  const std::vector<std::string> list = {"NUMBER", "EXIT"};
  std::vector<int> values;
  for (bool end : {false, true}) {
    ending = false;
    int index = 0;
    NXTCOM(index, "KORVAL", list);
    ASSERT_FALSE(TRMNAT());
    ending = end;
    int value = -1;
    NXTINT(value, 0, "VALUE");
    values.push_back(TRMNAT() ? -1 : value);
  }
  EXPECT_EQ(values, (std::vector<int>{5, -1}));
  EXPECT_FALSE(has_text(feed.messages(), "TERMINATED BY"));
  set_command_end_test(nullptr);
}

// An input error fails the run when it leaves a command not carried out and no person at the
// terminal goes on: a command-input file stopped by it, a command ended by the retry limit, an
// illegal command. An answer refused and then given again lets the command go on: no failure. No
// person answers when the terminal does not stand in for the screen or an /INPUT file took its
// place.
TEST_F(Control, InputErrorsThatLeaveACommandUndoneFailTheRun) {
  struct Case {
    const char* name;
    bool in_file, screen, input_file;
    int retry_limit;
    bool failed;
  };
  const Case cases[] = {
      {"refused in a command-input file", true, true, false, 10, true},
      {"refused, answered again by a person", false, true, false, 10, false},
      {"refused, answered again without a terminal", false, false, false, 10, false},
      {"retry limit without a terminal", false, false, false, 2, true},
      {"retry limit with an input file", false, true, true, 2, true},
      {"retry limit at a person's terminal", false, true, false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandFeed feed({"DEF", "7"}, c.retry_limit);
    platform::set_terminal_is_screen(c.screen);
    cmd_settings().input_file_replaces_terminal = c.input_file;
    if (c.in_file) {
      open_file_unit(feed, {"ABC"});
      CIFSET(kFileUnit, 100);
    } else {
      cmd_state().input_line = fixtext::pad("ABC", kInputLineWidth);
      cmd_state().input_position = 0;
      cmd_state().line_state = kLineNormal;
    }
    EXPECT_EQ(person_at_terminal(), c.screen && !c.input_file);
    int value = -1;
    NXTINT(value, 0, "VALUE");
    TRMNAT();
    EXPECT_EQ(RunFailed(), c.failed);
  }
  for (const bool screen : {false, true}) {
    SCOPED_TRACE(screen ? "illegal command, a person" : "illegal command, no terminal");
    CommandFeed feed({"BOUNDRY", "EXIT"});
    platform::set_terminal_is_screen(screen);
    EXPECT_EQ(run_commands({"BOUNDARY", "EXIT"}), (std::vector<std::string>{"EXIT"}));
    EXPECT_EQ(RunFailed(), !screen);
  }
}

// "#" with 3 runs three commands from the file, then asks ">" before each further one: an empty
// answer runs the next, "$" returns to the terminal.
TEST_F(Control, NumberSignRunsCountedCommands) {
  CommandFeed feed({"# 3", "", "$", "EXIT"});
  open_file_unit(feed, {"FIRST", "SECOND", "THIRD", "FOURTH", "FIFTH"});
  const std::vector<std::string> list = {"#", "FIRST", "SECOND", "THIRD", "FOURTH", "FIFTH", "EXIT"};
  EXPECT_EQ(run_commands(list), (std::vector<std::string>{"#", "FIRST", "SECOND", "THIRD", "FOURTH", "EXIT"}));
  EXPECT_EQ(count_holding(feed.output(), ">"), 2);
  EXPECT_TRUE(INPTRM());
}

// "#" with ALL reads the file to its end; "#" read inside the file stops it.
TEST_F(Control, NumberSignAllAndInsideAFile) {
  CommandFeed feed({"# ALL", "EXIT"});
  open_file_unit(feed, {"FIRST", "#", "SECOND"});
  const std::vector<std::string> list = {"#", "FIRST", "SECOND", "EXIT"};
  EXPECT_EQ(run_commands(list), (std::vector<std::string>{"#", "FIRST", "#", "EXIT"}));
  EXPECT_TRUE(INPTRM());

}

// At the end of a command-input file with /FORCED-EXIT the command EXIT follows.
TEST_F(Control, EndOfFileWithForcedExitGivesExit) {
  CommandFeed feed({"FIRST"});
  ASSERT_EQ(ParseArguments("KORVAL", "/FORCED-EXIT"), 0);
  open_file_unit(feed, {"SECOND"});
  CIFSET(kFileUnit, 100);
  const std::vector<std::string> list = {"FIRST", "SECOND", "EXIT"};
  EXPECT_EQ(run_commands(list), (std::vector<std::string>{"SECOND", "EXIT"}));
  std::vector<std::string> messages = feed.messages();
  EXPECT_TRUE(has_text(messages, "END OF COMMAND INPUT FILE"));
  EXPECT_TRUE(has_text(messages, "PROGRAM EXIT REQUESTED FROM COMMAND LINE"));
}

// /FORCED-EXIT is read at the first call; "ON" and "OFF" (any case, three characters) set it.
TEST_F(Control, ForcedExitSwitch) {
  struct Case {
    const char* arguments;
    std::vector<std::pair<const char*, bool>> calls;
  };
  const Case cases[] = {
      {"", {{" ", false}, {"on", true}, {"ASK", true}, {"OFFICE", false}, {"ON", true}, {"Off", false}}},
      {"/FORCED-EXIT", {{" ", true}, {"OFF", false}, {"ONE", false}, {"ON", true}}},
      {"/NOFORCED-EXIT", {{"", false}}},
      {"/FORCED-EXIT", {{"OFF", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    CommandFeed feed({});
    ASSERT_EQ(ParseArguments("KORVAL", c.arguments), 0);
    for (const auto& [text, on] : c.calls) EXPECT_EQ(FRCEXT(text), on) << text;
  }
}

// /COMMAND-FILE gets the caller's extension unless its name ends with it in any letter case; a
// missing file is a warning and input stays at the terminal.
TEST_F(Control, CommandFileFromTheCommandLine) {
  struct Case {
    const char* given;
    const char* file;
    bool found;
  };
  const Case cases[] = {
      {"start", "start.JNL", true},
      {"start.jnl", "start.jnl", true},
      {"start.JnL", "start.JnL", true},
      {"other", "other.JNL", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    CommandFeed feed({"SECOND"});
    feed.command_file(c.file == std::string("other.JNL") ? "other" : c.file, {"FIRST"});
    ASSERT_EQ(ParseArguments("KORVAL", "/COMMAND-FILE='" + feed.dir().file(c.given) + "'"), 0);
    OPNCIF(kFileUnit, ".JNL      ");
    std::vector<std::string> messages = feed.messages();
    const std::string path = feed.dir().file(c.file);
    EXPECT_EQ(has_text(messages, "      READING COMMAND INPUT FILE: " + path), c.found);
    EXPECT_EQ(has_text(messages, "   ** COMMAND INPUT FILE NOT FOUND: " + path), !c.found);
    EXPECT_EQ(INPTRM(), !c.found);
    EXPECT_EQ(RunFailed(), !c.found);
    int index = 0;
    const std::vector<std::string> list = {"FIRST", "SECOND"};
    NXTCOM(index, "KORVAL", list);
    EXPECT_FALSE(TRMNAT());
    EXPECT_EQ(index, c.found ? 1 : 2);
  }
}

// A command file named on the command line while another file (the start-up file, on a unit of
// its own) is read waits and is read once that file ends; the abort key stops both, and
// an input error in the first goes on with the one queued behind it.
TEST_F(Control, CommandFileQueuedBehindTheFileBeingRead) {
  struct Case {
    const char* name;
    std::vector<std::string> first;  // the file read on the unit when the command file is named
    bool abort;
    std::vector<std::string> ran;
  };
  const Case cases[] = {
      {"one after the other", {"FIRST"}, false, {"FIRST", "SECOND", "THIRD"}},
      {"abort key in the first", {"FIRST"}, true, {"THIRD"}},
      {"input error in the first", {"WRONG", "FIRST"}, false, {"SECOND", "THIRD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandFeed feed({"THIRD", "EXIT"});
    gw_reset();
    platform::WindowHandle window = abort_key_window();
    open_file_unit(feed, c.first, kStartupUnit);
    CIFSET(kStartupUnit, 100000);
    std::string named = feed.command_file("run.JNL", {"SECOND"});
    ASSERT_EQ(ParseArguments("KORVAL", "/COMMAND-FILE='" + named + "'"), 0);
    OPNCIF(kFileUnit, ".JNL");
    EXPECT_TRUE(has_text(feed.messages(), "      READING COMMAND INPUT FILE: " + named));
    EXPECT_EQ(cmd_state().input_unit, kStartupUnit) << "the file being read was left";
    if (c.abort) {
      platform::post_hot_key(window, kAbortHotKey);
      platform::queue_box_answer(platform::BoxAnswer::Yes);
      EXPECT_TRUE(TRMNAT());
      EXPECT_TRUE(INPTRM());
    }
    EXPECT_EQ(run_commands({"FIRST", "SECOND", "THIRD", "EXIT"}), [&] {
      std::vector<std::string> want = c.ran;
      want.push_back("EXIT");
      return want;
    }());
  }
}

// After an input error in the command file that waited behind the start-up file, "#" at the
// terminal goes on with that file, not with the start-up file.
TEST_F(Control, NumberSignResumesTheQueuedCommandFile) {
  CommandFeed feed({"# ALL", "EXIT"});
  open_file_unit(feed, {"FIRST"}, kStartupUnit);
  CIFSET(kStartupUnit, 100000);
  std::string named = feed.command_file("run.JNL", {"WRONG", "SECOND", "THIRD"});
  ASSERT_EQ(ParseArguments("KORVAL", "/COMMAND-FILE='" + named + "'"), 0);
  OPNCIF(kFileUnit, ".JNL");
  const std::vector<std::string> list = {"#", "FIRST", "SECOND", "THIRD", "EXIT"};
  EXPECT_EQ(run_commands(list), (std::vector<std::string>{"FIRST", "#", "SECOND", "THIRD", "EXIT"}));
}

// /INPUT replaces the terminal for the whole run and switches /FORCED-EXIT off; a missing file is a
// warning, and fails the run.
TEST_F(Control, InputFileReplacesTheTerminal) {
  {
    CommandFeed feed({"FIRST"});
    std::string path = feed.command_file("run.inp", {"SECOND"});
    ASSERT_EQ(ParseArguments("KORVAL", "/FORCED-EXIT /INPUT='" + path + "' /COMMAND-FILE=X"), 0);
    OPNCIF(kFileUnit, ".JNL");
    EXPECT_TRUE(has_text(feed.messages(), "      INPUT FILE FOUND: " + path));
    EXPECT_TRUE(INPTRM());
    EXPECT_TRUE(cmd_settings().input_file_replaces_terminal);
    EXPECT_FALSE(FRCEXT(" "));
    EXPECT_TRUE(cmd_settings().graphics_not_source);
    int index = 0;
    const std::vector<std::string> list = {"FIRST", "SECOND"};
    NXTCOM(index, "KORVAL", list);
    EXPECT_FALSE(TRMNAT());
    EXPECT_EQ(index, 2);
  }
  {
    CommandFeed feed({});
    std::string path = feed.dir().file("none.inp");
    ASSERT_EQ(ParseArguments("KORVAL", "/INPUT='" + path + "'"), 0);
    OPNCIF(kFileUnit, ".JNL");
    EXPECT_TRUE(has_text(feed.messages(), "   ** INPUT FILE NOT FOUND: " + path));
    EXPECT_TRUE(INPTRM());
    EXPECT_TRUE(RunFailed());
  }
}

// The model-file questions: asked without options (with the caller's prompt or the standard one,
// skipping "_NOT_ASK_" fields), taken from the options when any is given, the status question left
// out for NO-PROMPT, and ended at once by an abort.
TEST_F(Control, ModelFileQuestions) {
  struct Case {
    const char* name;
    const char* arguments;
    std::vector<std::string> lines;
    std::string prompt;
    std::string prefix, file, status;  // as the caller passes them
    std::string want_prefix, want_file, want_status;
    bool given;
    int result;
    std::vector<std::string> prompts;  // prompt texts shown, in order
  };
  const Case cases[] = {
      {"asked", "", {"PFX", "MODEL", "NEW"}, " ", "", "", "OLD", "PFX", "MODEL", "NEW", false, 0,
       {"Database File Prefix", "Database File Name", "Database File Status"}},
      {"defaults", "", {"", "", ""}, "Model", "A", "B", "NEW", "A", "B", "NEW", false, 0,
       {"Model Prefix? /A/", "Model Name? /B/", "Model Status? /NEW/"}},
      {"not asked", "", {"MODEL"}, " ", "_NOT_ASK_", "", "_NOT_ASK_", "_NOT_ASK_", "MODEL", "_NOT_ASK_", false,
       0, {"Database File Name"}},
      {"options", "/PREFIX=P/NAME=N/STATUS=NEW", {}, " ", "", "", "OLD", "P", "N", "NEW", true, 0, {}},
      {"name option only", "/NAME=N", {}, " ", "X", "", "UNK", "X", "N", "UNK", true, 0, {}},
      {"no prompt", "", {"P2", "N2"}, " ", "P", "N", "NO-PROMPT", "P2", "N2", "NO-PROMPT", false, 0,
       {"Database File Prefix? /P/", "Database File Name? /N/"}},
      {"no prompt with options", "/NAME=N", {"", ""}, " ", "P", "", "NO-PROMPT", "P", "N", "NO-PROMPT", true, 0,
       {"Database File Prefix? /P/", "Database File Name? /N/"}},
      {"no prompt from the status option", "/STATUS=NO-PROMPT", {"", ""}, " ", "P", "N", "OLD", "P", "N", "OLD",
       true, 0, {"Database File Prefix? /P/", "Database File Name? /N/"}},
      {"abort", "", {"$", "NOT-READ"}, " ", "P", "N", "OLD", "P", "N", "OLD", false, 1,
       {"Database File Prefix"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandFeed feed(c.lines);
    ASSERT_EQ(ParseArguments("KORVAL", c.arguments), 0);
    std::string prefix = fixtext::pad(c.prefix, 40), file = fixtext::pad(c.file, 40),
                status = fixtext::pad(c.status, 10);
    bool given = !c.given;
    int result = -5;
    ASKDBF(prefix, file, status, c.prompt, given, result);
    EXPECT_EQ(fixtext::trim(prefix), c.want_prefix);
    EXPECT_EQ(fixtext::trim(file), c.want_file);
    EXPECT_EQ(fixtext::trim(status), c.want_status);
    EXPECT_EQ(prefix.size(), 40u);
    EXPECT_EQ(given, c.given);
    EXPECT_EQ(result, c.result);
    std::vector<std::string> output = feed.output();
    ASSERT_EQ(output.size(), c.prompts.size());
    for (std::size_t k = 0; k < output.size(); ++k) EXPECT_EQ(output[k].rfind(c.prompts[k], 0), 0u) << output[k];
  }
}

// Switching the graphics window on as input source ends the command; without a screen window to
// stand in for the terminal the mode stays 0.
TEST_F(Control, GraphicsInputSwitch) {
  CommandFeed feed({});
  GRFINP(true);
  EXPECT_FALSE(cmd_settings().graphics_not_source);
  EXPECT_TRUE(TRMNAT());
  GRFINP(false);
  EXPECT_TRUE(cmd_settings().graphics_not_source);
  int mode = -1;
  GRFMOD(mode);
  EXPECT_EQ(mode, 0);
}

// An abort key pressed before the command loop starts is dropped unasked; other messages stay.
TEST_F(Control, ClearingAPendingAbort) {
  CommandFeed feed({});
  platform::WindowHandle window = abort_key_window();
  platform::post_hot_key(window, kAbortHotKey);
  ABOCLR(0);
  EXPECT_FALSE(TRMNAT());
  EXPECT_TRUE(platform::message_boxes().empty());
  platform::post_click(window, 1001);
  ABOCLR(0);
  EXPECT_TRUE(platform::peek_click(window, 1001));
}

}  // namespace
}  // namespace korval
