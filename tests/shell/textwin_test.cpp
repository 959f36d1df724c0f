/*
 * Drives the text windows through the shell's public calls and checks the outcome in two places:
 * the window records in the shell state and the windows of the platform layer. A test creates the
 * message or print window, writes lines or dispatches button clicks, then reads back text, places,
 * message boxes, printed documents or a log. Both record and platform state are global, so the
 * fixture resets them before and after a test. Environment variables and profile files steer
 * failures, logging and the default printer, and have to be in place before the step that depends
 * on them.
 */
#include "shell/textwin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/osfacts.h"
#include "platform/windows.h"
#include "shell/args.h"
#include "shell/entry.h"
#include "shell/registry.h"
#include "shell/shellstate.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;
using namespace std::string_view_literals;
namespace pf = korval::platform;

namespace {


// Gives a test a fresh global state. env_ is a member, so it outlives TearDown: gtest destroys the
// fixture object only after that call.
class TextWin : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared ahead of the reset, so that values inherited from the caller's environment are gone
    // when the base state is set up again.
    env_.unset("KORVAL_TEST_FACTS").unset("KORVAL_WINDOW_LOG");
    testkit::reset_base();
  }
  void TearDown() override { testkit::reset_base(); }

  // Looks the record up anew on each call, through the key kept in the shell state. at() throws if
  // the window was never created, which fails the test instead of reading a wrong record.
  static TextWindow& Message() { return shell_state().text_windows.at(shell_state().message_window); }
  static TextWindow& Print() { return shell_state().text_windows.at(shell_state().print_window); }
  // Returns left, top, right and bottom as a vector, which gtest can compare and print without
  // help from the Rect type.
  static std::vector<int> RectOf(int window) {
    pf::Rect r = pf::window_rect(window);
    return {r.left, r.top, r.right, r.bottom};
  }

  korval::testkit::ScopedEnv env_;
};

// A message line of 80 characters that carries its number.
std::string Line(int n) {
  // The prefix must stay within 80 characters, because the subtraction below is unsigned and would
  // wrap. "message 366 " has 12 characters and gets 68 dashes; with the line end added on writing,
  // a line takes 82.
  std::string s = "message " + std::to_string(n) + " ";
  return s + std::string(80 - s.size(), '-');
}

TEST_F(TextWin, RecordsOfTheMessageAndPrintWindows) {
  CreateMessageWindow("KORVAL  7.5-01", 5);
  CreatePrintWindow("KORVAL  7.5-01", 5);
  const TextWindow& m = Message();
  const TextWindow& p = Print();
  EXPECT_EQ(m.name, "Message");
  EXPECT_EQ(m.icon, "MSGWIN");
  EXPECT_EQ(m.text_limit, 30000);
  EXPECT_TRUE(m.trim);
  EXPECT_EQ(m.rows, 8);
  EXPECT_TRUE(m.buttons.empty());
  EXPECT_EQ(p.name, "Print");
  EXPECT_EQ(p.icon, "PRINTWIN");
  EXPECT_EQ(p.text_limit, 30000);
  EXPECT_FALSE(p.trim);
  EXPECT_EQ(p.rows, 24);
  EXPECT_EQ(p.owner, 5);
  // The order counts, since an id is 1000 plus the position: Clear is 1000, Stop 1001, Print All
  // 1002 and Print Selected 1003. Other tests press the buttons by these numbers. The blanks
  // around the labels are part of them.
  const std::vector<std::pair<std::string, std::string>> buttons = {
      {" Clear ", "Remove all text from window"},
      {" Stop ", "Stop adding text to window"},
      {" Print All ", "Hardcopy of all text"},
      {" Print Selected ", "Hardcopy of selected text"},
  };
  ASSERT_EQ(p.buttons.size(), buttons.size());
  auto shown = pf::window_buttons(p.window);
  ASSERT_EQ(shown.size(), buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(p.buttons[i].label, buttons[i].first);
    EXPECT_EQ(p.buttons[i].tip, buttons[i].second);
    EXPECT_EQ(p.buttons[i].id, 1000 + static_cast<int>(i));
    EXPECT_EQ(shown[i].label, buttons[i].first);
    EXPECT_EQ(shown[i].tip, buttons[i].second);
    EXPECT_EQ(shown[i].id, 1000 + static_cast<int>(i));
  }
  // Buttons wait in this list until a window is created and takes them; a leftover would turn up
  // on the next window.
  EXPECT_TRUE(shell_state().pending_buttons.empty());
  EXPECT_EQ(pf::window_state(m.window), pf::ShowState::Hidden) << "shown with its first text";

  // Made again: only the titles change.
  const int window = m.window;
  CreateMessageWindow("Other", 5);
  CreatePrintWindow("Other", 5);
  EXPECT_EQ(shell_state().text_windows.size(), 2u);
  EXPECT_EQ(Message().window, window);
  EXPECT_EQ(pf::window_title(window), "Other    Message");
  EXPECT_EQ(pf::window_title(Print().window), "Other    Print");
  EXPECT_EQ(Print().buttons.size(), 4u);
}

TEST_F(TextWin, AppendedTextGetsCarriageReturnsAndShowsTheWindow) {
  CreateMessageWindow("T", 0);
  TextWindow& m = Message();
  // Mixes bare line feeds with one complete line end: the bare ones gain a carriage return, while
  // the existing pair must not be doubled.
  AppendWindowText(m, "a\nb\r\nc\n\n");
  EXPECT_EQ(pf::window_text(m.window), "a\r\nb\r\nc\r\n\r\n");
  EXPECT_TRUE(m.shown);
  EXPECT_EQ(pf::window_state(m.window), pf::ShowState::Normal);

  // Hidden by someone: shown again with the next text; minimised: left alone.
  pf::show_window(m.window, pf::ShowState::Hidden);
  AppendWindowText(m, "d\r\n");
  EXPECT_EQ(pf::window_state(m.window), pf::ShowState::Normal);
  pf::show_window(m.window, pf::ShowState::Minimised);
  AppendWindowText(m, "e\r\n");
  EXPECT_EQ(pf::window_state(m.window), pf::ShowState::Minimised);
}

TEST_F(TextWin, MessageWindowKeepsTheNewestHalfCutAtALine) {
  CreateMessageWindow("T", 0);
  // 365 lines of 82 characters fit; the 366th cuts the text at the first line feed at or after its
  // middle (character 14965), the end of line 183.
  for (int i = 1; i <= 366; ++i) WriteMessageWindow(Line(i));
  std::string expected;
  for (int i = 184; i <= 366; ++i) expected += Line(i) + "\r\n";
  EXPECT_EQ(pf::window_text(Message().window), expected);

  const int n = 800;  // 800 lines in all: more than twice the limit
  for (int i = 367; i <= n; ++i) WriteMessageWindow(Line(i));
  std::string text = pf::window_text(Message().window);
  EXPECT_LE(text.size(), 30000u);
  EXPECT_GE(text.size(), 14000u);
  // Whole lines only, consecutive, ending with the newest.
  ASSERT_EQ(text.size() % 82, 0u);
  const int kept = static_cast<int>(text.size() / 82);
  for (int k = 0; k < kept; ++k) {
    // With 251 lines kept, the first one must be number 800 - 251 + 1 = 550.
    ASSERT_EQ(text.substr(82 * k, 82), Line(n - kept + 1 + k) + "\r\n") << "line " << k;
  }
}

TEST_F(TextWin, TrimmingKeepsATextThatAloneIsNearTheLimit) {
  CreateMessageWindow("T", 0);
  TextWindow& m = Message();
  // 290 lines of 100 characters make 29000, just under the limit, so nothing is cut before the big
  // text arrives.
  for (int i = 1; i <= 290; ++i) AppendWindowText(m, std::string(98, 'a') + "\r\n");
  const std::string big = std::string(20000, 'c') + "\r\n";
  // 20002 more characters need two cuts: 14400 + 20002 is still over 30000, while 7100 + 20002 =
  // 27102 fits.
  AppendWindowText(m, big);
  std::string text = pf::window_text(m.window);
  EXPECT_LE(text.size(), 30000u);
  ASSERT_GE(text.size(), big.size());
  EXPECT_EQ(text.substr(text.size() - big.size()), big) << "the newest text is kept whole";
  // Cut after line 146 (at or after the middle of 29000), then after line 73 of the 144 left.
  std::string kept;
  for (int i = 1; i <= 71; ++i) kept += std::string(98, 'a') + "\r\n";
  EXPECT_EQ(text, kept + big) << "only as many of the oldest lines go as needed";

  // A text as long as the limit replaces everything.
  const std::string whole = std::string(29998, 'd') + "\r\n";
  AppendWindowText(m, whole);
  EXPECT_EQ(pf::window_text(m.window), whole);
}

TEST_F(TextWin, PrintWindowHoldsNoMoreThanItsLimitUntilCleared) {
  CreatePrintWindow("T", 0);
  TextWindow& p = Print();
  for (int i = 1; i <= 400; ++i) WritePrintWindow(Line(i));
  std::string text = pf::window_text(p.window);
  EXPECT_EQ(text.size(), 30000u);
  EXPECT_EQ(text.substr(0, 82), Line(1) + "\r\n") << "no trimming: the oldest lines stay";
  EXPECT_TRUE(DispatchTextWindowClick(p.window, 1000));  // Clear
  WritePrintWindow("after clear");
  EXPECT_EQ(pf::window_text(p.window), "after clear\r\n");
}

TEST_F(TextWin, ClosedWindowComesBackAtItsLastPlace) {
  CreateMessageWindow("KORVAL  7.5-01", 3);
  CreatePrintWindow("KORVAL  7.5-01", 3);
  ArrangeTextWindows();
  WriteMessageWindow("before");
  TextWindow& m = Message();
  const int old = m.window;
  pf::move_window(old, {50, 60, 700, 300});  // the user moves it, then closes it
  pf::destroy_window(old);
  // Destroying the window clears the window number and the shown flag but keeps the record, from
  // which the next write rebuilds place, title, owner and buttons.
  EXPECT_EQ(m.window, 0);
  EXPECT_FALSE(m.shown);

  WriteMessageWindow("after");
  ASSERT_NE(m.window, 0);
  EXPECT_NE(m.window, old);
  EXPECT_EQ(RectOf(m.window), std::vector<int>({50, 60, 700, 300}));
  EXPECT_EQ(pf::window_title(m.window), "KORVAL  7.5-01    Message");
  EXPECT_EQ(pf::window_owner(m.window), 3);
  EXPECT_EQ(pf::window_state(m.window), pf::ShowState::Normal);
  EXPECT_EQ(pf::window_text(m.window), "after\r\n");

  // The print window comes back with its buttons.
  TextWindow& p = Print();
  const std::vector<int> place = RectOf(p.window);
  pf::destroy_window(p.window);
  WritePrintWindow("line");
  EXPECT_EQ(RectOf(p.window), place);
  EXPECT_EQ(pf::window_buttons(p.window).size(), 4u);
  // The Stop click is merely queued here. The next write handles it before adding its own text, so
  // "stopped" does not appear. This also shows that the buttons of the rebuilt window work.
  pf::post_click(p.window, 1001);
  WritePrintWindow("stopped");
  EXPECT_EQ(pf::window_text(p.window), "line\r\n");
}

TEST_F(TextWin, ArrangeStacksTheWindowsFromTheDesktopBottom) {
  CreateMessageWindow("T", 0);
  CreatePrintWindow("T", 0);
  ArrangeTextWindows();
  // 80 columns of 8 pixels + scroll bar 16 + frame 2 x 8; rows of 16 + scroll bar 16 + frame + caption 24.
  EXPECT_EQ(RectOf(Message().window), std::vector<int>({0, 768 - 184, 672, 768}));
  EXPECT_EQ(RectOf(Print().window), std::vector<int>({0, 768 - 184 - 440, 672, 768 - 184}));

  // Stops at the first record without a window.
  pf::destroy_window(Message().window);
  // The message record comes first, so arranging ends before it reaches the print window, which
  // must keep this odd place.
  pf::move_window(Print().window, {1, 2, 3, 4});
  ArrangeTextWindows();
  EXPECT_EQ(RectOf(Print().window), std::vector<int>({1, 2, 3, 4}));
}

TEST_F(TextWin, TextClassFailureIsShownOnceAndTheRecordsStayWithoutWindows) {
  env_.set("KORVAL_TEST_FACTS", "failclass=TextWClass");
  // SetUp has already reset the state without the failure, so the windows are reset again now that
  // the variable is set.
  pf::reset_windows();
  CreateMessageWindow("T", 0);
  CreatePrintWindow("T", 0);
  int exists = 0;
  MessageWindowExists(exists);
  // Existence is a matter of the record, not of a window on the screen: the answer is 1 although
  // the window number is 0.
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(Message().window, 0);
  EXPECT_EQ(Print().window, 0);
  EXPECT_EQ(Print().buttons.size(), 4u);
  WriteMessageWindow("dropped");
  WritePrintWindow("dropped");
  ArrangeTextWindows();
  ASSERT_EQ(pf::message_boxes().size(), 1u) << "not repeated for every line";
  EXPECT_EQ(pf::message_boxes()[0].text, "witextw:Could not register window!");
  EXPECT_EQ(pf::message_boxes()[0].caption, "");
  EXPECT_EQ(pf::message_boxes()[0].buttons, pf::BoxButtons::Ok);
}

// One kind of box with its expected look. Kinds 0 and 103 are unknown ones: they share the Stop
// icon with kind 102 but have no caption and do not beep.
struct BoxCase {
  int kind;
  const char* caption;
  pf::BoxIcon icon;
  bool beeps;
};

TEST_F(TextWin, MessageBoxKinds) {
  const std::vector<BoxCase> cases = {
      {100, "Information", pf::BoxIcon::Information, false}, {101, "Warning", pf::BoxIcon::Exclamation, false},
      {102, "Error", pf::BoxIcon::Stop, true},               {110, "Help", pf::BoxIcon::Question, false},
      {0, "", pf::BoxIcon::Stop, false},                     {103, "", pf::BoxIcon::Stop, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Boxes and beeps pile up in lists, so each case starts with empty ones and can look at
    // element 0.
    testkit::reset_base();
    // The sv suffix keeps the two embedded null characters, at which a plain C string would end.
    // Trailing blanks, tabs, line ends and nulls are replaced by one line end; the line end in the
    // middle stays.
    ShowMessageBox(c.kind, "Two lines\r\nof text \t\r\n\0\0 "sv);
    ASSERT_EQ(pf::message_boxes().size(), 1u);
    const auto& box = pf::message_boxes()[0];
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.icon, c.icon);
    EXPECT_EQ(box.buttons, pf::BoxButtons::Ok);
    EXPECT_EQ(box.text, "Two lines\r\nof text\r\n");
    if (c.beeps) {
      ASSERT_EQ(pf::beeps().size(), 1u);
      EXPECT_EQ(pf::beeps()[0], std::make_pair(440, 100));
    } else {
      EXPECT_TRUE(pf::beeps().empty());
    }
  }
}

TEST_F(TextWin, PendingButtonsGoToTheNextWindow) {
  // Static, so that the lambda can count without a capture. It is set to 0 separately because a
  // static keeps its value when the test is repeated in one process.
  static int presses;
  presses = 0;
  for (int i = 0; i < 12; ++i) AddPendingButton("B" + std::to_string(i), "", [](TextWindow&) { ++presses; });
  CreateMessageWindow("T", 0);
  const TextWindow& m = Message();
  ASSERT_EQ(m.buttons.size(), 10u) << "at most ten wait";
  EXPECT_EQ(m.buttons[9].id, 1009);
  EXPECT_TRUE(DispatchTextWindowClick(m.window, 1009));
  // Ten buttons have the ids 1000 to 1009, so 1010 belongs to none and the click is reported as
  // not handled, as is one for an unknown window.
  EXPECT_FALSE(DispatchTextWindowClick(m.window, 1010));
  EXPECT_FALSE(DispatchTextWindowClick(m.window + 100, 1000));
  EXPECT_EQ(presses, 1);
  CreatePrintWindow("T", 0);
  EXPECT_EQ(Print().buttons.size(), 4u) << "the list was emptied";
}

TEST_F(TextWin, TextWindowsEchoOnTheTerminal) {
  pf::set_terminal_is_screen(true);
  CreateMessageWindow("T", 0);
  CreatePrintWindow("T", 0);
  // Capturing starts after the windows are made, so the expected output holds just the three
  // texts. The box is echoed with its caption in front.
  testing::internal::CaptureStdout();
  WriteMessageWindow("*** Model opened");
  WritePrintWindow("  NODE  STATUS");
  ShowMessageBox(101, "Check the input");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "*** Model opened\n  NODE  STATUS\nWarning: Check the input\n");
}

// Hardcopy from the print window's buttons onto the default printer of the profile.
class Hardcopy : public TextWin {
 protected:
  // The base reset comes first, then the profile folder and printer entry, and the window last.
  void SetUp() override {
    TextWin::SetUp();
    env_.set("KORVAL_INIDIR", ini_.path().string());
    SetPrinterEntry("Office Laser,winspool,LPT1:");
    CreatePrintWindow("KORVAL  7.5-01", 0);
  }
  void SetPrinterEntry(const std::string& entry) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a button is pressed. Opening it replaces the previous entry.
    std::ofstream(ini_.file("win.ini")) << "[windows]\ndevice=" << entry << "\n";
  }
  // Writes n numbered lines to the print window.
  static void WriteLines(int n) {
    for (int i = 1; i <= n; ++i) WritePrintWindow("line " + std::to_string(i));
  }
  static std::vector<std::string> Numbered(int first, int last) {
    std::vector<std::string> lines;
    for (int i = first; i <= last; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
  }
  // A failed ASSERT leaves this helper only, not the calling test, which goes on with its own
  // checks.
  static void Press(int id) { ASSERT_TRUE(DispatchTextWindowClick(Print().window, id)); }
  // Integer division: a line that would fit only partly does not count.
  static int PerPage() { return pf::printer_page_height(1) / pf::printer_line_height(1); }

  static constexpr int kPrintAll = 1002, kPrintSelected = 1003;
  testkit::TempDir ini_{"ini"};
};

TEST_F(Hardcopy, PrintAllFillsPagesInOrder) {
  const int per_page = PerPage();
  ASSERT_GT(per_page, 1);
  WriteLines(per_page + 3);
  Press(kPrintAll);
  ASSERT_EQ(pf::printed_documents().size(), 1u);
  const pf::PrintedDocument& d = pf::printed_documents()[0];
  EXPECT_EQ(d.printer, "Office Laser");
  EXPECT_EQ(d.name, "Print");
  EXPECT_TRUE(d.ended);
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(d.pages[0], Numbered(1, per_page));
  EXPECT_EQ(d.pages[1], Numbered(per_page + 1, per_page + 3));

  // Exactly one page full: no empty page after it.
  testkit::reset_base();
  SetPrinterEntry("Office Laser,winspool,LPT1:");
  CreatePrintWindow("T", 0);
  WriteLines(per_page);
  Press(kPrintAll);
  ASSERT_EQ(pf::printed_documents().size(), 1u);
  EXPECT_EQ(pf::printed_documents()[0].pages, std::vector<std::vector<std::string>>{Numbered(1, per_page)});
}

TEST_F(Hardcopy, PrintSelectedTakesTheSelectionOnly) {
  WriteLines(5);
  const std::string text = pf::window_text(Print().window);
  // Lines take 8 characters with their ends, so the selection runs from 8 up to but not including
  // 28.
  const std::size_t from = text.find("line 2"), to = text.find("line 4") + 4;  // to "line" of line 4
  Press(kPrintSelected);
  EXPECT_TRUE(pf::printed_documents().empty()) << "nothing selected after the text was written";

  pf::set_selection(Print().window, from, to);
  Press(kPrintSelected);
  ASSERT_EQ(pf::printed_documents().size(), 1u);
  EXPECT_EQ(pf::printed_documents()[0].pages,
            (std::vector<std::vector<std::string>>{{"line 2", "line 3", "line"}}));

  pf::set_selection(Print().window, from, from);
  Press(kPrintSelected);
  Press(1000);  // " Clear "
  Press(kPrintAll);
  EXPECT_EQ(pf::printed_documents().size(), 1u) << "an empty selection or text prints nothing";
}

TEST_F(Hardcopy, IncompletePrinterEntryGivesNoHardcopy) {
  WriteLines(3);
  // Entries lacking the name, the second or the third part. The click still counts as handled,
  // since Press requires it, but no document is started.
  for (const char* entry : {"Office Laser,winspool", "Office Laser,,LPT1:", "Office Laser", ",winspool,LPT1:", ""}) {
    SCOPED_TRACE(entry);
    SetPrinterEntry(entry);
    Press(kPrintAll);
    EXPECT_TRUE(pf::printed_documents().empty());
  }
  std::filesystem::remove(ini_.file("win.ini"));
  Press(kPrintAll);
  EXPECT_TRUE(pf::printed_documents().empty());
}

TEST_F(Hardcopy, FailingPageEndStopsThePrinting) {
  const std::string log = ini_.file("windows.log");
  env_.set("KORVAL_WINDOW_LOG", log);
  // Resets again so that the log variable is in force from a fresh start; the print window has to
  // be made anew afterwards.
  testkit::reset_base();
  CreatePrintWindow("T", 0);
  const int per_page = PerPage();
  // Enough for three pages, so going on after the failed end of page 1 would show up as further
  // pages.
  WriteLines(2 * per_page + 1);
  pf::set_failing_page_end(1);
  Press(kPrintAll);
  ASSERT_EQ(pf::printed_documents().size(), 1u);
  const pf::PrintedDocument& d = pf::printed_documents()[0];
  EXPECT_FALSE(d.ended);
  EXPECT_EQ(d.pages, std::vector<std::vector<std::string>>{Numbered(1, per_page)}) << "no line after the failure";

  std::vector<std::string> printer_events;
  for (const std::string& l : testkit::lines_of(log))
    for (const char* event : {"document ", "line ", "page", "end-document"})
      if (l.starts_with(event)) printer_events.push_back(l);
  std::vector<std::string> expected = {"document \"Office Laser\" \"Print\""};
  for (const std::string& l : Numbered(1, per_page)) expected.push_back("line \"" + l + "\"");
  expected.push_back("page-failed 1");
  EXPECT_EQ(printer_events, expected);
}

}  // namespace
