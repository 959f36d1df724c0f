#include "platform/windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/osfacts.h"
#include "tests/testkit/testkit.h"

using namespace korval::platform;
using korval::testkit::lines_of;

namespace {

// Each test starts without seams, windows or log, and leaves none behind.
class Windows : public ::testing::Test {
 protected:
  // The variables are cleared before the reset because the reset reads them again; the other way
  // round, a failclass or log path left in the environment would still apply to the test.
  void SetUp() override {
    env_.unset("KORVAL_TEST_FACTS").unset("KORVAL_WINDOW_LOG");
    reset_windows();
    set_terminal_is_screen(false);
  }
  void TearDown() override { reset_windows(); }

  // Starts logging window events to a file of the test's folder.
  std::string StartLog() {
    // The variable must be set before the reset for the log to start. Call this first in a test,
    // since the reset discards what was recorded until then.
    std::string path = tmp_.file("windows.log");
    env_.set("KORVAL_WINDOW_LOG", path);
    reset_windows();
    set_terminal_is_screen(false);
    return path;
  }

  // Members are destroyed in reverse order, so env_ goes before the folder that its values may
  // point into.
  korval::testkit::TempDir tmp_{"windows"};
  korval::testkit::ScopedEnv env_;
};

TEST_F(Windows, WindowsKeepWhatTheyAreGiven) {
  EXPECT_EQ(create_window("Frame", "none", 0, {}, ShowState::Normal), 0) << "class not registered";
  ASSERT_TRUE(register_window_class("Frame"));
  EXPECT_TRUE(window_class_registered("FRAME")) << "class names ignore case";

  WindowHandle owner = create_window("Frame", "Owner", 0, {0, 768, 100, 1268}, ShowState::Normal);
  // The class is found although its case differs, and window_class() below still reports the
  // registered spelling "Frame".
  WindowHandle w = create_window("frame", "Child", owner, {1, 2, 3, 4}, ShowState::Hidden);
  ASSERT_NE(owner, 0);
  ASSERT_NE(w, 0);
  EXPECT_NE(owner, w);
  EXPECT_EQ(window_class(w), "Frame");
  EXPECT_EQ(window_owner(w), owner);
  EXPECT_EQ(window_owner(owner), 0);
  EXPECT_EQ(window_title(w), "Child");
  EXPECT_EQ(window_state(w), ShowState::Hidden);
  Rect r = window_rect(w);
  EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({1, 2, 3, 4}));

  set_window_title(w, "Renamed");
  show_window(w, ShowState::Minimised);
  move_window(w, {10, 20, 30, 40});
  // Appended pieces are joined exactly as given, line ends included, while set_window_text()
  // further down replaces the whole text.
  append_window_text(w, "one\r\n");
  append_window_text(w, "two\r\n");
  add_button(w, {1000, " Clear ", "tip"});
  add_button(w, {1001, " Stop ", "tip 2"});
  EXPECT_EQ(window_title(w), "Renamed");
  EXPECT_EQ(window_state(w), ShowState::Minimised);
  EXPECT_EQ(window_rect(w).bottom, 40);
  EXPECT_EQ(window_text(w), "one\r\ntwo\r\n");
  set_window_text(w, "new");
  EXPECT_EQ(window_text(w), "new");
  auto buttons = window_buttons(w);
  ASSERT_EQ(buttons.size(), 2u);
  // Buttons come back in the order they were added, and the blanks around a label are kept.
  EXPECT_EQ(buttons[1].id, 1001);
  EXPECT_EQ(buttons[1].label, " Stop ");
  EXPECT_EQ(buttons[1].tip, "tip 2");

  destroy_window(w);
  EXPECT_FALSE(window_exists(w));
  EXPECT_TRUE(window_exists(owner));
  // Queries on a destroyed handle still answer, with an empty title and the state Hidden.
  EXPECT_EQ(window_title(w), "");
  EXPECT_EQ(window_state(w), ShowState::Hidden);
  WindowHandle again = create_window("Frame", "Again", 0, {}, ShowState::Normal);
  EXPECT_NE(again, w) << "handles are not reused";
  EXPECT_NE(again, owner);
}

TEST_F(Windows, DestroyHandlerSeesTheWindowBeforeItGoes) {
  // The handler is a lambda without captures, so it can reach these variables only because they
  // are static. They outlive a run of the test, hence the explicit clearing.
  static Rect seen;
  static int calls;
  seen = {};
  calls = 0;
  ASSERT_TRUE(register_window_class("Text", true, [](WindowHandle h) {
    // Reading the rectangle here shows that the window is still intact during the call: left 5 and
    // bottom 8 are the values it was created with.
    seen = window_rect(h);
    ++calls;
  }));
  ASSERT_TRUE(register_window_class("Text", false, nullptr)) << "registering again succeeds";
  WindowHandle w = create_window("Text", "T", 0, {5, 6, 7, 8}, ShowState::Normal);
  destroy_window(w);
  destroy_window(w);
  EXPECT_EQ(calls, 1) << "the first registration's handler stays; a destroyed window is not destroyed again";
  EXPECT_EQ(seen.left, 5);
  EXPECT_EQ(seen.bottom, 8);
}

TEST_F(Windows, ClassNamedByTheSeamCannotBeRegistered) {
  env_.set("KORVAL_TEST_FACTS", "failclass=BelMainClass");
  reset_windows();
  EXPECT_FALSE(register_window_class("BelMainClass"));
  // The name in the seam is matched without regard to case, as class names are elsewhere.
  EXPECT_FALSE(register_window_class("belmainclass"));
  EXPECT_FALSE(window_class_registered("BelMainClass"));
  EXPECT_TRUE(register_window_class("TextWClass"));

  env_.unset("KORVAL_TEST_FACTS");
  reset_windows();
  EXPECT_TRUE(register_window_class("BelMainClass")) << "the seam is read again after the reset";
}

TEST_F(Windows, BoxesAnswerTheirDefaultAndBeepsAreRecorded) {
  // Nobody answers these boxes: the call returns at once with Yes for YesNo, and with Ok for
  // OkCancel and Ok.
  EXPECT_EQ(message_box("Enter YES", "Abort command", BoxIcon::Question, BoxButtons::YesNo), BoxAnswer::Yes);
  EXPECT_EQ(message_box("Sure?", "", BoxIcon::Exclamation, BoxButtons::OkCancel), BoxAnswer::Ok);
  EXPECT_EQ(message_box("Done", "Information", BoxIcon::Information, BoxButtons::Ok), BoxAnswer::Ok);
  beep(440, 100);
  const auto& boxes = message_boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, "Abort command");
  EXPECT_EQ(boxes[0].text, "Enter YES");
  EXPECT_EQ(boxes[0].icon, BoxIcon::Question);
  EXPECT_EQ(boxes[0].buttons, BoxButtons::YesNo);
  EXPECT_EQ(boxes[1].answer, BoxAnswer::Ok);
  EXPECT_EQ(boxes[2].icon, BoxIcon::Information);
  ASSERT_EQ(beeps().size(), 1u);
  EXPECT_EQ(beeps()[0], std::make_pair(440, 100));

  reset_windows();
  EXPECT_TRUE(message_boxes().empty());
  EXPECT_TRUE(beeps().empty());
}

TEST_F(Windows, ClicksCanBePeekedAndTakenInOrder) {
  ASSERT_TRUE(register_window_class("Text"));
  WindowHandle a = create_window("Text", "A", 0, {}, ShowState::Normal);
  WindowHandle b = create_window("Text", "B", 0, {}, ShowState::Normal);
  EXPECT_FALSE(take_message().has_value());
  // The queue becomes a/1001, b/1000, a/1000. Taking one yields a/1001, destroying b drops b/1000,
  // so the next one taken is a/1000 and then the queue is empty.
  post_click(a, 1001);
  post_click(b, 1000);
  post_click(a, 1000);
  post_click(99, 1000);  // no such window: not queued

  EXPECT_TRUE(peek_click(a, 1001));
  EXPECT_TRUE(peek_click(a, 1001)) << "peeking leaves the press waiting";
  EXPECT_FALSE(peek_click(b, 1001));
  EXPECT_FALSE(peek_click(99, 1000));

  auto first = take_message();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->window, a);
  EXPECT_EQ(first->id, 1001);
  // Unlike peeking, taking removes the press.
  EXPECT_FALSE(peek_click(a, 1001));

  destroy_window(b);  // its waiting press goes with it
  auto second = take_message();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->window, a);
  EXPECT_EQ(second->id, 1000);
  EXPECT_FALSE(take_message().has_value());
}

TEST_F(Windows, LogWritesEachEventAtOnce) {
  std::string path = StartLog();
  ASSERT_TRUE(register_window_class("TextWClass", true));
  // Quotes inside a title are escaped in the log and double blanks stay: KORVAL  "7.5" is written
  // as "KORVAL  \"7.5\"". The expected handle 1 relies on numbering starting there after a reset.
  WindowHandle w = create_window("TextWClass", "KORVAL  \"7.5\"", 0, {}, ShowState::Hidden);
  // Written and flushed at the event: readable before anything is closed.
  EXPECT_EQ(lines_of(path), std::vector<std::string>({"create 1 TextWClass \"KORVAL  \\\"7.5\\\"\" hidden"}));

  // This title is T\2; the log doubles the backslash.
  set_window_title(w, "T\\2");
  show_window(w, ShowState::MinimisedNoActivate);
  append_window_text(w, "a line\r\nnext\n");
  add_button(w, {1001, " Stop ", "Stop adding text to window"});
  // Replacing text is logged as "clear", followed by a "text" line if the new text is not empty.
  // These two calls therefore give three lines.
  set_window_text(w, "");
  set_window_text(w, "kept\r\n");
  // The caption is logged bare and the text quoted, so an empty caption leaves two blanks after
  // "box".
  message_box("Belmain: Could not register main window", "", BoxIcon::None, BoxButtons::Ok);
  message_box("Bad\r\n", "Error", BoxIcon::Stop, BoxButtons::Ok);
  beep(440, 100);
  destroy_window(w);
  EXPECT_EQ(lines_of(path), std::vector<std::string>({
                                "create 1 TextWClass \"KORVAL  \\\"7.5\\\"\" hidden",
                                "title 1 \"T\\\\2\"",
                                "show 1 minimised-noactivate",
                                "text 1 \"a line\\r\\nnext\\n\"",
                                "button 1 1001 \" Stop \"",
                                "clear 1",
                                "clear 1",
                                "text 1 \"kept\\r\\n\"",
                                "box  \"Belmain: Could not register main window\"",
                                "box Error \"Bad\\r\\n\"",
                                "beep 440 100",
                                "destroy 1",
                            }));
}

TEST_F(Windows, LogRecordsClassFailures) {
  std::string path = StartLog();
  // The log variable is still set, so the second reset keeps logging to the same path while it
  // picks up the failing class.
  env_.set("KORVAL_TEST_FACTS", "failclass=TextWClass");
  reset_windows();
  EXPECT_FALSE(register_window_class("TextWClass", true));
  // Creating a window of the refused class returns 0 and adds no log line of its own.
  EXPECT_EQ(create_window("TextWClass", "x", 0, {}, ShowState::Normal), 0);
  EXPECT_EQ(lines_of(path), std::vector<std::string>({"class-failed TextWClass"}));
}

TEST_F(Windows, TerminalEchoesTextOfEchoClassesAndBoxes) {
  // The second argument decides whether text appended to windows of this class is echoed to the
  // terminal.
  ASSERT_TRUE(register_window_class("Echo", true));
  ASSERT_TRUE(register_window_class("Quiet", false));
  WindowHandle e = create_window("Echo", "E", 0, {}, ShowState::Normal);
  WindowHandle q = create_window("Quiet", "Q", 0, {}, ShowState::Normal);

  // Not a screen: nothing reaches standard output.
  testing::internal::CaptureStdout();
  append_window_text(e, "hidden\r\n");
  message_box("no", "Warning", BoxIcon::Exclamation, BoxButtons::Ok);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  set_terminal_is_screen(true);
  EXPECT_TRUE(terminal_is_screen());
  testing::internal::CaptureStdout();
  // Echoed text loses its carriage returns: "first\r\nsecond\r\n" arrives as "first\nsecond\n".
  append_window_text(e, "first\r\nsecond\r\n");
  append_window_text(q, "not echoed\r\n");
  // Text without a line end still gets one in the output, so the box below starts on its own line.
  append_window_text(e, "last");
  set_window_text(e, "replaced, not added\r\n");
  // A box is echoed as caption, colon, blank and text. A line end already in the text is not
  // doubled, and an empty caption leaves the line starting with ": ".
  message_box("Error in input\r\n", "Error", BoxIcon::Stop, BoxButtons::Ok);
  message_box("Belmain: Could not register main window", "", BoxIcon::None, BoxButtons::Ok);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "first\nsecond\nlast\nError: Error in input\n: Belmain: Could not register main window\n");
}

// A full window keeps no more text, but the terminal still shows every line.
TEST_F(Windows, TextLimitCutsTheWindowNotTheTerminal) {
  ASSERT_TRUE(register_window_class("Echo", true));
  WindowHandle e = create_window("Echo", "E", 0, {}, ShowState::Normal);
  // The limit counts line end characters too: "12345\r\n" uses 7 of the 8, so just the "6" of the
  // second text fits and the third adds nothing.
  set_text_limit(e, 8);
  set_terminal_is_screen(true);
  testing::internal::CaptureStdout();
  append_window_text(e, "12345\r\n");
  append_window_text(e, "67890\r\n");
  append_window_text(e, "more\r\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "12345\n67890\nmore\n");
  EXPECT_EQ(window_text(e), "12345\r\n6");
  EXPECT_EQ(window_text_length(e), 8u);
}

TEST_F(Windows, DefaultPrinterNeedsDeviceDriverAndPort) {
  // default_printer() looks for win.ini in the folder named by this variable.
  env_.set("KORVAL_INIDIR", tmp_.path().string());
  struct Case {
    const char* ini;
    std::optional<std::vector<std::string>> printer;
  };
  using V = std::vector<std::string>;
  // Section and key ignore case, blanks around the fields are trimmed and a fourth field is
  // ignored. A missing or empty field, or the wrong section, means no printer.
  const std::vector<Case> cases = {
      {"[windows]\ndevice=Office Laser,winspool,LPT1:\n", V{"Office Laser", "winspool", "LPT1:"}},
      {"[Windows]\nDEVICE = Plotter , drv ,  COM2: \n", V{"Plotter", "drv", "COM2:"}},
      {"[windows]\ndevice=A,B,C,D\n", V{"A", "B", "C"}},
      {"[windows]\ndevice=Office Laser,winspool\n", std::nullopt},
      {"[windows]\ndevice=Office Laser,,LPT1:\n", std::nullopt},
      {"[windows]\ndevice=,,\n", std::nullopt},
      {"[windows]\nload=\n", std::nullopt},
      {"[devices]\ndevice=Office Laser,winspool,LPT1:\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // default_printer() reads it. Opening it again replaces the previous case's content.
    std::ofstream(tmp_.file("win.ini")) << c.ini;
    auto p = default_printer();
    // Presence must match before *c.printer is read below; a mismatch ends the test here.
    ASSERT_EQ(p.has_value(), c.printer.has_value());
    if (p) {
      EXPECT_EQ((V{p->device, p->driver, p->port}), *c.printer);
    }
  }
  std::filesystem::remove(tmp_.file("win.ini"));
  EXPECT_FALSE(default_printer().has_value());
}

TEST_F(Windows, PrinterKeepsDocumentsAndLogsEachEvent) {
  std::string path = StartLog();
  PrinterHandle h = open_printer({"Laser", "winspool", "LPT1:"});
  ASSERT_NE(h, 0);
  EXPECT_GT(printer_page_height(h) / printer_line_height(h), 1);
  ASSERT_TRUE(start_document(h, "Print"));
  print_line(h, "one \"1\"");
  print_line(h, "two");
  ASSERT_TRUE(end_page(h));
  // An empty line counts as a line, so the second page holds one empty string rather than nothing.
  print_line(h, "");
  ASSERT_TRUE(end_page(h));
  end_document(h);
  // Lines printed after the document has ended reach neither its pages nor the log.
  print_line(h, "after the end");
  close_printer(h);

  ASSERT_EQ(printed_documents().size(), 1u);
  const PrintedDocument& d = printed_documents()[0];
  EXPECT_EQ(d.printer, "Laser");
  EXPECT_EQ(d.name, "Print");
  EXPECT_TRUE(d.ended);
  EXPECT_EQ(d.pages, (std::vector<std::vector<std::string>>{{"one \"1\"", "two"}, {""}}));
  EXPECT_EQ(lines_of(path), std::vector<std::string>({
                                "document \"Laser\" \"Print\"",
                                "line \"one \\\"1\\\"\"",
                                "line \"two\"",
                                "page 1",
                                "line \"\"",
                                "page 2",
                                "end-document",
                            }));

  // The failing page end of the seam leaves the document unfinished.
  set_failing_page_end(2);
  h = open_printer({"Laser", "winspool", "LPT1:"});
  ASSERT_TRUE(start_document(h, "Hardcopy"));
  print_line(h, "a");
  EXPECT_TRUE(end_page(h));
  // This line stays in the document although its page end fails, whereas "lost", printed after the
  // failure, is dropped.
  print_line(h, "b");
  EXPECT_FALSE(end_page(h));
  print_line(h, "lost");
  end_document(h);
  close_printer(h);
  // The first document is still at index 0, because no reset came between.
  const PrintedDocument& f = printed_documents().at(1);
  EXPECT_FALSE(f.ended);
  EXPECT_EQ(f.pages, (std::vector<std::vector<std::string>>{{"a"}, {"b"}}));
  // With "page-failed 2" as the last entry, neither the lost line nor end_document() was logged.
  EXPECT_EQ(lines_of(path).back(), "page-failed 2");

  reset_windows();
  EXPECT_TRUE(printed_documents().empty());
}

TEST_F(Windows, SelectionFollowsTheText) {
  ASSERT_TRUE(register_window_class("Text"));
  WindowHandle w = create_window("Text", "T", 0, {}, ShowState::Normal);
  append_window_text(w, "abc\r\ndef\r\n");
  // The text is 10 characters long with its line ends, and appending leaves an empty selection at
  // its end.
  EXPECT_EQ(window_selection(w).first, 10u);
  EXPECT_EQ(window_selection(w).last, 10u);
  // The ends may be given in either order; they are stored with the smaller one first.
  set_selection(w, 8, 2);
  EXPECT_EQ(window_selection(w).first, 2u);
  EXPECT_EQ(window_selection(w).last, 8u);
  set_selection(w, 5, 99);
  EXPECT_EQ(window_selection(w).last, 10u) << "cut to the text";
  // Replacing the text moves the selection to the start, whereas appending put it at the end.
  set_window_text(w, "new");
  EXPECT_EQ(window_selection(w).first, 0u);
  EXPECT_EQ(window_selection(w).last, 0u);
}

}  // namespace
