/*
 * Runs the shell's start-up against the platform layer's windows and checks what a run leaves
 * behind. Start builds the argument string and hands it to StartShell, which stores the arguments,
 * decides on batch mode and makes the main window and, outside batch mode, the message and print
 * windows. The tests then read the results from the argument table, from the shell state and from
 * the platform's own view of each window. Arguments, windows and registered routines are shared
 * state, so a test that starts the shell again resets it first. The last test goes through WinMain
 * in a child process, because that call ends the program.
 */
#include "shell/entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/osfacts.h"
#include "platform/windows.h"
#include "shell/args.h"
#include "shell/registry.h"
#include "shell/shellstate.h"
#include "shell/textwin.h"
#include "support/fixtext.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;
using namespace std::string_view_literals;
namespace pf = korval::platform;

namespace {

// The program's version routine as the registration routine registers it (VERSION_0).
void ProgramVersion(std::string& p, std::string& s, std::string& v, std::string& f4, std::string& f5,
                    std::string& d) {
  // The name and version given here show up in the window titles that the tests compare, as
  // "KORVAL  7.5-01".
  FillVersionRecord(p, s, v, f4, f5, d, "KORVAL", "Superelement assembly", "7.5-01", "May 13 2014");
}


class Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared ahead of the reset, so that values set in the surrounding environment do not steer
    // the platform layer during a test.
    env_.unset("KORVAL_TEST_FACTS").unset("KORVAL_WINDOW_LOG");
    testkit::reset_base();
    // Installed after the reset and holding this, so it must not be called once the fixture is
    // gone.
    SetArgOutput([this](std::string_view text) { arg_output_ += text; });
  }
  void TearDown() override { testkit::reset_base(); }

  // Starts the shell as the entry does, with the user's command line.
  void Start(std::string_view command_line) { StartShell(7, "KORVAL", EntryArguments("KORVAL", command_line)); }

  // The stored text of an argument, trimmed; status through the argument.
  static std::string Arg(std::string_view name, int& status) {
    std::string field(100, ' ');
    GetArgText(name, field, status);
    return std::string(fixtext::trim(field));
  }

  // The main window as stored in HWND (0 when not stored).
  static int MainWindow() {
    // Zero can stand for "not stored" because the tests take a real window's handle to be nonzero.
    int value = 0, status = 0;
    GetArgInt("HWND", value, status);
    return status == kShellOk ? value : 0;
  }

  // The at() call throws on an index without a record, so a missing window fails the test instead
  // of reading stray memory. The reference points into the shell state and does not outlast a
  // reset.
  static const TextWindow& Record(int index) { return shell_state().text_windows.at(index); }

  korval::testkit::ScopedEnv env_;
  std::string arg_output_;
};

struct BatchCase {
  const char* line;
  bool batch;
};

TEST_F(Entry, BatchDecisionAndMainWindow) {
  // COMMAND asks for batch mode by itself, also when shortened to com. LINE does so only together
  // with FORCED-EXIT, and there its presence decides, not its value: /NOFORCED-EXIT and =OFF count
  // as well. RUN-MODE needs BATCH or a shortening of it, so BATCHES is too long, and /RUN=BATCH is
  // a different argument.
  const std::vector<BatchCase> cases = {
      {"/INTERFACE=COMMAND", true},
      {"/INTERFACE=com", true},
      {"/INTERFACE=LINE /NOFORCED-EXIT", true},
      {"/INTERFACE=line /FORCED-EXIT=OFF", true},
      {"-L /FORCED-EXIT", true},
      {"/RUN-MODE=batch", true},
      {"/RUN-MODE=B", true},
      {"/INTERFACE=LINE", false},
      {"/INTERFACE=WINDOWS /FORCED-EXIT", false},
      {"/FORCED-EXIT", false},
      {"/RUN=BATCH", false},
      {"/RUN-MODE=BATCHES", false},
      {"/INTERFACE=COMMANDS", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Without this the arguments and windows of the previous line would still be there.
    testkit::reset_base();
    Start(c.line);
    EXPECT_EQ(ShellBatchMode(), c.batch);
    int main = MainWindow();
    ASSERT_NE(main, 0);
    int status = 0, hinst = 0;
    GetArgInt("HINST", hinst, status);
    EXPECT_EQ(status, kShellOk);
    // 7 is the instance number that Start passes to StartShell.
    EXPECT_EQ(hinst, 7);
    EXPECT_EQ(pf::window_class(main), "BelMainClass");
    pf::Rect r = pf::window_rect(main);
    int exists = -1;
    MessageWindowExists(exists);
    if (c.batch) {
      EXPECT_EQ(pf::window_title(main), "KORVAL: Batch mode");
      EXPECT_EQ(pf::window_state(main), pf::ShowState::MinimisedNoActivate);
      // The corners are left, top, right, bottom: a window of 500 by 100 in the top left corner,
      // minimised without being activated.
      EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({0, 0, 500, 100}));
      EXPECT_EQ(exists, 0);
      EXPECT_TRUE(shell_state().text_windows.empty());
    } else {
      EXPECT_EQ(pf::window_title(main), "KORVAL: System window");
      EXPECT_EQ(pf::window_state(main), pf::ShowState::Normal);
      // The top edge at 768 is the desktop's bottom edge, so this window has the state Normal yet
      // lies just below the visible area.
      EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({0, 768, 100, 1268}));
      EXPECT_EQ(exists, 1);
      // The message window and the print window; the main window has no record in this list.
      EXPECT_EQ(shell_state().text_windows.size(), 2u);
    }
  }
}

TEST_F(Entry, TextWindowsAreTitledWithTheProgramVersion) {
  // Registered before Start, because the titles are put together when the windows are made.
  REGVRS(ProgramVersion);
  Start("");
  const int main = MainWindow();
  // Both indexes must be valid before Record uses them.
  ASSERT_GE(shell_state().message_window, 0);
  ASSERT_GE(shell_state().print_window, 0);
  const TextWindow& msg = Record(shell_state().message_window);
  const TextWindow& prt = Record(shell_state().print_window);
  // The title is the name, two blanks, the version, four blanks and the window's own word. With no
  // version the two gaps meet, which gives the six blanks expected at the end of this test.
  EXPECT_EQ(msg.title, "KORVAL  7.5-01    Message");
  EXPECT_EQ(prt.title, "KORVAL  7.5-01    Print");
  EXPECT_EQ(pf::window_title(msg.window), "KORVAL  7.5-01    Message");
  EXPECT_EQ(pf::window_title(prt.window), "KORVAL  7.5-01    Print");
  EXPECT_EQ(pf::window_owner(msg.window), main);
  EXPECT_EQ(pf::window_owner(prt.window), main);
  EXPECT_EQ(pf::window_class(msg.window), "TextWClass");
  // Arranged: the message window at the desktop's bottom, the print window above it.
  EXPECT_EQ(pf::window_rect(msg.window).bottom, 768);
  EXPECT_EQ(pf::window_rect(prt.window).bottom, pf::window_rect(msg.window).top);

  // Without a version routine the title still has the program name and its two blanks.
  testkit::reset_base();
  Start("");
  EXPECT_EQ(Record(shell_state().message_window).title, "KORVAL      Message");
}

TEST_F(Entry, BatchModeDropsTextForTheWindows) {
  Start("/INTERFACE=COMMAND");
  const int main = MainWindow();
  // Neither call has a window to write to in batch mode; the text must vanish and not land in the
  // main window instead.
  WriteMessageWindow("a message");
  WritePrintWindow("a printed line");
  EXPECT_EQ(pf::window_text(main), "");
  EXPECT_FALSE(pf::window_exists(main + 1)) << "no other window was made";
  EXPECT_FALSE(pf::window_class_registered("TextWClass"));
}

TEST_F(Entry, MainClassFailureLeavesTheProgramWithoutWindows) {
  // Makes the registration of the main window class fail. The resets below come after it so that
  // the platform layer starts over with this setting in place.
  env_.set("KORVAL_TEST_FACTS", "failclass=BelMainClass");
  pf::reset_facts();
  pf::reset_windows();
  REGVRS(ProgramVersion);
  Start("");
  // Stops the test here if there is no box, since the next lines index the list.
  ASSERT_EQ(pf::message_boxes().size(), 1u);
  EXPECT_EQ(pf::message_boxes()[0].text, "Belmain: Could not register main window");
  EXPECT_EQ(pf::message_boxes()[0].caption, "");
  EXPECT_EQ(pf::message_boxes()[0].buttons, pf::BoxButtons::Ok);
  int status = 0;
  Arg("HWND", status);
  EXPECT_EQ(status, kShellNotFound);
  // HINST is missing as well, although the instance number was known: neither value is stored when
  // the main window cannot be made.
  Arg("HINST", status);
  EXPECT_EQ(status, kShellNotFound);
  int exists = -1;
  MessageWindowExists(exists);
  EXPECT_EQ(exists, 0);
  WriteMessageWindow("lost");
  WritePrintWindow("lost");
  EXPECT_FALSE(pf::window_exists(1));
  // A direct call reports the same failure by returning 0 as the handle.
  EXPECT_EQ(CreateMainWindow("KORVAL", 7, false), 0);
}

TEST_F(Entry, StopInThePrintWindowDropsEveryLaterLine) {
  Start("");
  const TextWindow& prt = Record(shell_state().print_window);
  // The fixed positions used below, Clear at 0 and Stop at 1, hold only for this set of buttons.
  ASSERT_EQ(prt.buttons.size(), 4u);
  ASSERT_EQ(prt.buttons[1].label, " Stop ");
  const int stop_id = prt.buttons[1].id;
  const int clear_id = prt.buttons[0].id;

  // The sv suffix keeps the two zero characters in the view; a plain literal would end at the
  // first. They are removed together with the trailing blanks, and a line end is added.
  WritePrintWindow("page 1, line 1   \0\0"sv);
  EXPECT_EQ(pf::window_text(prt.window), "page 1, line 1\r\n");

  // The user presses Stop; nothing pumps the queue, the line writer only peeks.
  pf::post_click(prt.window, stop_id);
  WritePrintWindow("line 2");
  EXPECT_TRUE(shell_state().print_stop);
  EXPECT_TRUE(pf::peek_click(prt.window, stop_id)) << "the press is left in the queue";
  EXPECT_EQ(pf::window_text(prt.window), "page 1, line 1\r\n");

  // Later the graphic input serves the presses: Stop, then Clear.
  auto click = pf::take_message();
  ASSERT_TRUE(click.has_value());
  // Serving the press that the writer only peeked at must work normally, although the stop is
  // already in force.
  EXPECT_TRUE(DispatchTextWindowClick(click->window, click->id));
  pf::post_click(prt.window, clear_id);
  click = pf::take_message();
  ASSERT_TRUE(click.has_value());
  EXPECT_TRUE(DispatchTextWindowClick(click->window, click->id));
  EXPECT_EQ(pf::window_text(prt.window), "");
  WritePrintWindow("line 3");
  WritePrintWindow("line 4");
  EXPECT_EQ(pf::window_text(prt.window), "") << "stopped for the rest of the run, also after Clear";

  // The message window goes on.
  WriteMessageWindow("still shown");
  EXPECT_EQ(pf::window_text(Record(shell_state().message_window).window), "still shown\r\n");
}

TEST_F(Entry, StopButtonServedWithoutAPeekStopsToo) {
  Start("");
  const TextWindow& prt = Record(shell_state().print_window);
  // Dispatched directly, so nothing is ever queued for the line writer to find; the button's
  // routine has to set the stop itself.
  EXPECT_TRUE(DispatchTextWindowClick(prt.window, prt.buttons[1].id));
  WritePrintWindow("dropped");
  EXPECT_EQ(pf::window_text(prt.window), "");
  EXPECT_TRUE(shell_state().print_stop);

  // Pressed in another window, the Stop routine leaves the print window going.
  testkit::reset_base();
  Start("");
  TextWindow& msg = shell_state().text_windows.at(shell_state().message_window);
  // Runs the print window's Stop routine with the message window's record. The routine goes by the
  // window it is given, so the print window's flag must stay off.
  Record(shell_state().print_window).buttons[1].routine(msg);
  EXPECT_FALSE(shell_state().print_stop);
  EXPECT_FALSE(DispatchTextWindowClick(msg.window, 1000)) << "the message window has no buttons";
}

TEST_F(Entry, PrintWindowIsRestoredOnlyAtItsFirstLine) {
  Start("");
  const TextWindow& prt = Record(shell_state().print_window);
  // Minimised before any output, so that the first line has something to restore.
  pf::show_window(prt.window, pf::ShowState::Minimised);
  WritePrintWindow("first");
  EXPECT_EQ(pf::window_state(prt.window), pf::ShowState::Normal);
  pf::show_window(prt.window, pf::ShowState::Minimised);
  WritePrintWindow("second");
  EXPECT_EQ(pf::window_state(prt.window), pf::ShowState::Minimised) << "the user's choice stays";
  EXPECT_EQ(pf::window_text(prt.window), "first\r\nsecond\r\n");
}

TEST_F(Entry, WindowLinesAreTrimmed) {
  Start("");
  const int msg = Record(shell_state().message_window).window;
  // Trimming works at the end of the line only: the tab, blanks, line end and zero character go,
  // the indent stays. An empty text still gives a line of its own.
  WriteMessageWindow("  indented\t \r\n\0 "sv);
  WriteMessageWindow("");
  EXPECT_EQ(pf::window_text(msg), "  indented\r\n\r\n");
}

struct ArgvCase {
  std::vector<std::string> words;
  const char* line;
};

TEST_F(Entry, CommandLineFromArgvKeepsValuesWhole) {
  // A value holding a slash, a blank or a quote is wrapped in double quotes, or in single quotes
  // if it contains double ones. Unwrapped, /PREFIX=/home/me/run/ would break up into several
  // options. Values that arrive quoted, plain values and words that are no options pass unchanged.
  const std::vector<ArgvCase> cases = {
      {{"/PREFIX=/home/me/run/"}, "/PREFIX=\"/home/me/run/\""},
      {{"/TITLE=a b"}, "/TITLE=\"a b\""},
      {{"/X=it's"}, "/X=\"it's\""},
      {{"/X=say \"hi\""}, "/X='say \"hi\"'"},
      {{"/X=\"a b\""}, "/X=\"a b\""},
      {{"/X='a/b'"}, "/X='a/b'"},
      {{"/NAME=ABC"}, "/NAME=ABC"},
      {{"/NOHEADER", "model.krv", "-L"}, "/NOHEADER model.krv -L"},
      {{"/A=1", "/B=x y", "plain"}, "/A=1 /B=\"x y\" plain"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(CommandLineFromArgv(c.words), c.line);
  }
}

TEST_F(Entry, QuotedArgvValuesReachTheArgumentsWhole) {
  std::vector<std::string> words = {"/PREFIX=/home/me/run/", "/COMPANY-NAME=Big Co", "/RUN-MODE=it's"};
  // Takes the joined line through the real parser, to show that the quotes added there come off
  // again.
  Start(CommandLineFromArgv(words));
  int status = -7;
  EXPECT_EQ(Arg("PREFIX", status), "/home/me/run/");
  EXPECT_EQ(status, kShellOk);
  EXPECT_EQ(Arg("COMPANY-NAME", status), "Big Co");
  EXPECT_EQ(Arg("RUN-MODE", status), "it's");
  EXPECT_EQ(arg_output_, "") << "no diagnostics";
}

TEST_F(Entry, ArgumentStringPutsTheBuiltInOptionsFirst) {
  EXPECT_EQ(EntryArguments("KORVAL", ""), "/INTERFACE=PICK /STATUS=OLD /NAME=KORVAL");
  Start("");
  int status = -7;
  EXPECT_EQ(Arg("INTERFACE", status), "PICK");
  EXPECT_EQ(Arg("STATUS", status), "OLD");
  EXPECT_EQ(Arg("NAME", status), "KORVAL");
  EXPECT_EQ(Arg("EXECUTABLE", status), "KORVAL");
  EXPECT_EQ(status, kShellOk);

  testkit::reset_base();
  // The user's NAME replaces the built-in one because it comes later on the line, while INTERFACE
  // keeps its built-in value.
  Start("/NAME=ABC");
  EXPECT_EQ(Arg("NAME", status), "ABC");
  EXPECT_EQ(Arg("INTERFACE", status), "PICK");
}

// Routines for the entry test: each leaves a mark on standard error, which the death test reads.
void MarkRegistration() {
  REGVRS(ProgramVersion);
  std::fprintf(stderr, "[registration]");
}
// Prints NAME and the batch decision, which shows that the arguments are parsed and the mode is
// settled by the time this routine runs.
void MarkInitialisation() {
  int status = 0;
  std::string name(20, ' ');
  GetArgText("NAME", name, status);
  std::fprintf(stderr, "[initialisation NAME=%s batch=%d]", std::string(fixtext::trim(name)).c_str(),
               ShellBatchMode() ? 1 : 0);
}
void MarkMain() {
  // Without a message window at() throws, so the child process could not end with code 0.
  std::string title = shell_state().text_windows.at(shell_state().message_window).title;
  std::fprintf(stderr, "[main %s]", title.c_str());
}

TEST_F(Entry, WinMainRunsTheProgramInOrderAndEndsWithZero) {
  // In this style the child process starts the test binary anew and runs this test up to the
  // checked call, so the routines set below are in place there too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SetEntryRoutines({MarkRegistration, MarkInitialisation, MarkMain});
  // The pattern demands the three marks in this order with nothing between them. The title in the
  // last one also proves that registration ran before the windows were made.
  EXPECT_EXIT(WinMain(0, 0, "/NAME=ABC", 1), ::testing::ExitedWithCode(0),
              "\\[registration\\]\\[initialisation NAME=ABC batch=0\\]\\[main KORVAL  7.5-01    Message\\]");
  // Null entries must be skipped, not called; the empty pattern accepts whatever the child prints.
  SetEntryRoutines({nullptr, nullptr, nullptr});
  EXPECT_EXIT(WinMain(0, 0, "/INTERFACE=COMMAND", 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
