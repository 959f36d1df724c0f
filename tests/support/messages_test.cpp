/*
 * Puts lines into the message buffer, fills or extends them, issues them, and checks what reaches
 * the log file, the echo hook, the message window and the error box. The fixture opens one file
 * for the log and another for misuse reports, and tests read both back from disk after a flush.
 * Buffer, settings, echoes and the list of message boxes are shared state that outlives a single
 * call, so table-driven tests clear the buffer or note counts before a case and compare the
 * difference. Setup has to open the units before the module is started on them, because the log
 * unit is looked up once.
 */
#include "support/messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows.h"
#include "shell/shellstate.h"
#include "shell/textwin.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/stops.h"
#include "support/units.h"
#include "support/utility.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;

namespace {

constexpr int kLogUnit = 40;     // the message log
constexpr int kReportUnit = 41;  // the output unit of IOUNIT, where misuse reports go

using Echo = std::pair<int, std::string>;
// Kept at namespace scope because record_echo is a free function and has no fixture to write to.
// The records pile up until a test or reset_all clears them.
std::vector<Echo> echoes;

void record_echo(int kind, std::string_view text) {
  // The text arrives as a view, so it is copied here; the characters behind it need not outlive
  // the call.
  echoes.emplace_back(kind, std::string(text));
}

// Runs both before and after a test, so neither an earlier test nor a later one sees left-over
// echoes or module state.
void reset_all() {
  testkit::reset_base();
  echoes.clear();
}

// The module set up as the program does, logging to a file; misuse reports go to a second file.
class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_all();
    // A failed open is a fatal failure in SetUp, so the test body is skipped instead of running
    // against a unit that is not there.
    ASSERT_EQ(unit_open(kLogUnit, log_path_, UnitOpen{}), 0);
    ASSERT_EQ(unit_open(kReportUnit, report_path_, UnitOpen{}), 0);
    testkit::start_messages(kLogUnit, kReportUnit);
    set_log_comment_hook(record_echo);
  }
  void TearDown() override {
    // The units are closed here, before the fixture's members are destroyed, so no file is still
    // open when dir_ goes.
    unit_close(kLogUnit);
    unit_close(kReportUnit);
    reset_all();
  }

  std::vector<std::string> log() {
    // Records may still sit in the unit's buffer; without the flush the file read back could lack
    // the newest ones.
    unit_flush(kLogUnit);
    return testkit::lines_of(log_path_);
  }
  std::vector<std::string> reports() {
    unit_flush(kReportUnit);
    return testkit::lines_of(report_path_);
  }
  // The misuse reports since the first `before` are exactly want (none when want is empty).
  void expect_new_report(std::size_t before, const std::string& want) {
    // The report file grows through the whole test, so a case is judged by the change in the
    // count, not by the file's total.
    auto texts = report_texts();
    if (want.empty()) {
      EXPECT_EQ(texts.size(), before);
      return;
    }
    // Fatal, because back() on an empty vector would be undefined. It leaves this helper only; the
    // calling test goes on.
    ASSERT_EQ(texts.size(), before + 1);
    EXPECT_EQ(texts.back(), want);
  }
  // The third record of each misuse report: the text and the number.
  std::vector<std::string> report_texts() {
    std::vector<std::string> out;
    auto all = reports();
    // The bound i + 2 keeps the read of the third record inside the vector; a heading with fewer
    // than two records after it is passed over.
    for (std::size_t i = 0; i + 2 < all.size(); ++i)
      if (all[i] == "***** ILLEGAL USE OF \"SULVAN\" MODULE *****") out.push_back(all[i + 2]);
    return out;
  }
  // The routine named in each misuse report.
  std::vector<std::string> report_routines() {
    std::vector<std::string> out;
    auto all = reports();
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
      if (all[i] == "***** ILLEGAL USE OF \"SULVAN\" MODULE *****") out.push_back(all[i + 1].substr(18));
    return out;
  }
  // The buffer's lines in use, trimmed.
  static std::vector<std::string> buffer_lines() {
    std::vector<std::string> out;
    const MessageBuffer& b = message_buffer();
    // Only trailing blanks go: the append test expects "  X" with its leading blanks. Reading
    // stops at count because lines past it can still hold text of an earlier message.
    for (int i = 0; i < b.count; ++i) out.emplace_back(fixtext::trim(b.lines[static_cast<std::size_t>(i)]));
    return out;
  }
  // Flushes the units so that a child process does not write their buffers a second time.
  static void flush_units() {
    unit_flush(kLogUnit);
    unit_flush(kReportUnit);
  }
  static void open_message_window() { CreateMessageWindow("KORVAL  7.5-01", 0); }
  static std::string message_window_text() {
    const ShellState& shell = shell_state();
    // A negative index means that no message window exists. The result is then the same empty
    // string as for a window without text, so a test that needs the difference must open the
    // window first.
    if (shell.message_window < 0) return {};
    return platform::window_text(shell.text_windows[static_cast<std::size_t>(shell.message_window)].window);
  }

  // Has to stay ahead of the two paths: members are initialised in the order of declaration, and
  // both paths are built from it.
  testkit::TempDir dir_{"messages"};
  std::string log_path_ = dir_.file("KORVAL.MLG");
  std::string report_path_ = dir_.file("reports.txt");
};

}  // namespace

// A field's width counts its '$' signs together with the point or letter inside it. "$$$.$$" is 6
// wide with 2 decimals, so 3.14159 becomes "  3.14"; "$$$$$$E$$$$" is 11 wide with 4 decimals and
// takes " 1.2346E+04". A value that does not fit turns the field into asterisks without a report.
// With no field left, the value is appended after one blank and the misuse is reported with the
// cursor position: 10 after "COUNT $$$" was filled, 1 when nothing was filled.
TEST_F(Messages, FieldFillsOfEveryKind) {
  struct Case {
    std::vector<std::string> lines;
    std::function<void()> fill;
    std::vector<std::string> expect;
    std::string report;  // the misuse report's text record, empty for none
  } cases[] = {
      {{"VALUE $$$$$ END"}, [] { MSGINT(12); }, {"VALUE    12 END"}, ""},
      {{"VALUE $$$$$ END"}, [] { MSGINT(123456); }, {"VALUE ***** END"}, ""},
      {{"VALUE $$$$$ END"}, [] { MSGINT(-1234); }, {"VALUE -1234 END"}, ""},
      {{"PI $$$.$$"}, [] { MSGREA(3.14159); }, {"PI   3.14"}, ""},
      {{"X=$$$$$$E$$$$;"}, [] { MSGREA(12345.678); }, {"X= 1.2346E+04;"}, ""},
      {{"E$$$$"}, [] { MSGREA(1.5); }, {"*****"}, ""},  // E field of width 5, 4 decimals: too narrow
      {{"F=$$$$F$$"}, [] { MSGREA(2.5); }, {"F=   2.50"}, ""},
      {{"G=$$$$$$G$$$|"}, [] { MSGREA(2.5); }, {"G=  2.50    |"}, ""},
      {{"G=$$$$$$G$$$|"}, [] { MSGREA(1.0e7); }, {"G= 0.100E+08|"}, ""},
      {{"I=$$$$|"}, [] { MSGREA(1.0); }, {"I=****|"}, ""},  // a real in an integer field
      {{"R=$$.$$|"}, [] { MSGINT(7); }, {"R=    7|"}, ""},  // an integer right-justified in a real field
      {{"THE$$$"}, [] { MSGINT(5); }, {"TH   5"}, ""},      // a letter E before '$' starts a field
      {{"P=.$$|"}, [] { MSGREA(0.5); }, {"P=.50|"}, ""},     // so does a point: kind F, width 3
      {{"NAME: $$$$$$ OK"}, [] { MSGTXT("NODE  "); }, {"NAME: NODE   OK"}, ""},
      {{"NAME: $$$$$$ OK"}, [] { MSGTXT("TOOLONGNAME"); }, {"NAME: ****** OK"}, ""},
      {{"FROM $$$ TO $$$"}, [] { MSGINT(1); MSGINT(2); }, {"FROM   1 TO   2"}, ""},
      {{"FIRST", "SECOND $$"}, [] { MSGINT(9); }, {"FIRST", "SECOND  9"}, ""},
      {{"COUNT $$$"},
       [] { MSGINT(5); MSGINT(6); },
       {"COUNT   5 6"},
       "      $$ FIELD NOT FOUND, J=       10"},
      {{"HELLO"}, [] { MSGTXT("WORLD"); }, {"HELLO WORLD"}, "      $$ FIELD NOT FOUND, J=        1"},
      {{"X ="}, [] { MSGREA(2.5); }, {"X = 2.5"}, "      $$ FIELD NOT FOUND, J=        1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    // Sets the buffer and the cursor back, so that a case can neither fill nor append to lines of
    // the one before.
    MSGCLR();
    // Taken before the fill, since the fill is what may add a report.
    std::size_t reported = report_texts().size();
    for (const std::string& line : c.lines) MSGPUT(line);
    c.fill();
    EXPECT_EQ(buffer_lines(), c.expect);
    expect_new_report(reported, c.report);
  }
}

TEST_F(Messages, FieldsOfAnEarlierMessageAreNotFound) {
  MSGPUT("FIRST");
  MSGPUT("OLD FIELD $$$");
  // Issuing empties the buffer by its count; the characters of the old lines can stay behind in
  // storage.
  MSGUSE(2);
  MSGPUT("NEW");
  MSGINT(9);  // the second line of the earlier message still holds its field
  EXPECT_EQ(buffer_lines(), std::vector<std::string>{"NEW 9"});
  EXPECT_EQ(report_texts(), std::vector<std::string>{"      $$ FIELD NOT FOUND, J=        1"});
}

// A line holds 80 characters. A first part carries 78 plus " &", a middle part "& " plus 76 plus "
// &", so 200 letters split into 78, 76 and 46. Trailing blanks are dropped before the split and
// never cause a further line.
TEST_F(Messages, LongTextContinuesOverLines) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += static_cast<char>('A' + i % 26);
  MSGPUT(text + "   ");
  EXPECT_EQ(buffer_lines(), (std::vector<std::string>{
                                text.substr(0, 78) + " &",
                                "& " + text.substr(78, 76) + " &",
                                "& " + text.substr(154),
                            }));
  // Exactly 80 characters stay on one line; 81 need two.
  MSGCLR();
  MSGPUT(std::string(80, 'x'));
  MSGPUT(std::string(81, 'y'));
  EXPECT_EQ(buffer_lines(), (std::vector<std::string>{std::string(80, 'x'), std::string(78, 'y') + " &",
                                                      "& yyy"}));
  // Lines past the 24th are dropped without a report.
  MSGCLR();
  for (int i = 0; i < 23; ++i) MSGPUT("LINE");
  MSGPUT(text);
  EXPECT_EQ(message_buffer().count, 24);
  EXPECT_EQ(buffer_lines().back(), text.substr(0, 78) + " &");
  EXPECT_TRUE(report_texts().empty());
}

// The text goes behind the last line as far as whole words fit, and the rest starts a new line.
// With 60 letters, " ONE TWO" ends on column 68 and " THREE" would reach 74, so the break comes
// before THREE. With 58 letters " ONE TWO THREE" ends on 72 and stays. A negative blank count acts
// as zero, and text too long for a line of its own is split with "&" as MSGPUT does.
TEST_F(Messages, AppendingBreaksAtBlanks) {
  // With NSTARS 5 a line is used up to column 73.
  std::string a60(60, 'A');
  struct Case {
    std::string last;  // the last line before the append, empty for an empty buffer
    int blanks;
    std::string text;
    std::vector<std::string> expect;
  } cases[] = {
      {"", 0, "X", {"X"}},
      {"", 2, "X", {"  X"}},
      {"START", 1, "MORE  ", {"START MORE"}},
      {"START", -3, "MORE", {"STARTMORE"}},
      {"START", 1, "", {"START"}},
      {a60, 1, "ONE TWO THREE FOUR", {a60 + " ONE TWO", "THREE FOUR"}},
      {std::string(58, 'A'), 1, "ONE TWO THREE FOUR", {std::string(58, 'A') + " ONE TWO THREE", "FOUR"}},
      {std::string(66, 'A'), 1, "ABCDEFGHIJ", {std::string(66, 'A'), "ABCDEFGHIJ"}},  // no blank: all moves
      {std::string(73, 'A'), 1, "X", {std::string(73, 'A'), "X"}},                    // nothing fits
      {std::string(71, 'A'), 1, "X", {std::string(71, 'A') + " X"}},                  // ends on column 73
      {"HEAD", 1, std::string(100, 'Z'), {"HEAD", std::string(78, 'Z') + " &", "& " + std::string(22, 'Z')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last + "|" + c.text);
    MSGCLR();
    // MSGPUT of an empty string would store a blank line, so the empty-buffer cases must skip the
    // call.
    if (!c.last.empty()) MSGPUT(c.last);
    MSGADD(c.blanks, c.text);
    EXPECT_EQ(buffer_lines(), c.expect);
  }
  MSGCLR();
  MSGPUT("NODE");
  // Numbers appended this way take just the width they need and look for no '$' field, which is
  // why no report may appear at the end.
  MSGADI(1, -17);
  MSGADD(0, ",");
  MSGADR(2, 2.5);
  EXPECT_EQ(buffer_lines(), std::vector<std::string>{"NODE -17,  2.5"});
  EXPECT_TRUE(report_texts().empty());
}

TEST_F(Messages, TakingLinesOutAndClearing) {
  MSGPUT("FIRST LINE");
  MSGPUT("SECOND $$");
  MSGPUT("THIRD");
  MSGINT(42);
  EXPECT_EQ(message_buffer().cursor, 80 + 10);
  std::string text(80, '?');
  int length = 0;
  MSGGET(text, length);
  EXPECT_EQ(text, fixtext::pad("FIRST LINE", 80));
  EXPECT_EQ(length, 10);
  EXPECT_EQ(buffer_lines(), (std::vector<std::string>{"SECOND 42", "THIRD"}));
  // Taking out a line moves the others up by one, and the cursor goes back by 80 with them, so it
  // still points behind the same field.
  EXPECT_EQ(message_buffer().cursor, 10);
  MSGGET(text, length);
  MSGGET(text, length);
  // With all three lines gone the cursor is back at 1; it must not go below the first column.
  EXPECT_EQ(message_buffer().cursor, 1);
  MSGGET(text, length);
  // A length of -1 marks an empty buffer, and the caller's field is blanked so that no older text
  // stays in it.
  EXPECT_EQ(length, -1);
  EXPECT_EQ(text, std::string(80, ' '));
  // A narrower field gets the line cut to its width.
  MSGPUT("A LONGER LINE");
  std::string narrow(6, '?');
  // The size of the caller's string is the field width. The length returned is that of the cut
  // text, 6, not the 13 of the stored line.
  MSGGET(narrow, length);
  EXPECT_EQ(narrow, "A LONG");
  EXPECT_EQ(length, 6);

  MSGPUT("A $$");
  MSGCLR();
  EXPECT_EQ(message_buffer().count, 0);
  EXPECT_EQ(message_buffer().cursor, 1);
  MSGPUT("B $$");
  MSGINT(3);
  EXPECT_EQ(buffer_lines(), std::vector<std::string>{"B  3"});
}

// A full buffer is emptied, not extended: the 25th line clears the 24 before it, files a report
// and is then stored as the first line.
TEST_F(Messages, BufferOverflowAndStatusLines) {
  for (int i = 0; i < 24; ++i) MSGPUT("LINE");
  MSGPUT("AFTER");
  EXPECT_EQ(buffer_lines(), std::vector<std::string>{"AFTER"});
  for (int i = 0; i < 23; ++i) MSGPUT("LINE");
  // The buffer holds 24 lines again, AFTER and 23 more, so this call overflows it in turn. Status
  // 29 has a text of its own, while 58 yields just its number.
  MSGOPR(29);
  MSGOPR(58);
  EXPECT_EQ(buffer_lines(),
            (std::vector<std::string>{"    29:FILE NOT FOUND", "OPERATING SYSTEM MESSAGE NO.:     58"}));
  EXPECT_EQ(report_texts(), (std::vector<std::string>{
                                "      CLEARING BUFFER: TOO MANY LINES IN BUFFER:       24",
                                "      CLEARING BUFFER: TOO MANY LINES IN BUFFER:       24",
                            }));
  // The overflow is reported under the routine that was called, so MSGOPR must not show up as
  // MSGPUT.
  EXPECT_EQ(report_routines(), (std::vector<std::string>{"MSGPUT", "MSGOPR"}));
}

// The severity carries both a level and a kind. From 100 on the level is the severity less 100,
// and both ranges are capped at level 4: 7 and 250 each print four stars. The error box needs
// level 4 from the 100 range, so 104 and 250 open it but 4 and 7 do not. -1 and 99 count as level
// 2 without a report, -5 does so with one, and -100 is logged at level 0 without an echo.
TEST_F(Messages, SeverityChoosesLevelKindEchoAndBox) {
  open_message_window();
  struct Case {
    int severity;
    std::string line;  // the message-log record
    bool echoed;
    bool box;
    std::string report;
  } cases[] = {
      {102, "   ** TEXT", true, false, ""},
      {104, " **** TEXT", true, true, ""},
      {7, " **** TEXT", true, false, ""},
      {-100, "      TEXT", false, false, ""},
      {-5, "   ** TEXT", true, false, "      ILLEGAL VALUE OF ISEV=       -5"},
      {-1, "   ** TEXT", true, false, ""},
      {99, "   ** TEXT", true, false, ""},
      {0, "      TEXT", true, false, ""},
      {100, "      TEXT", true, false, ""},
      {1, "    * TEXT", true, false, ""},
      {3, "  *** TEXT", true, false, ""},
      {4, " **** TEXT", true, false, ""},
      {103, "  *** TEXT", true, false, ""},
      {250, " **** TEXT", true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.severity);
    // Log, boxes and reports accumulate over the cases, so their sizes are noted before the
    // message is issued.
    std::size_t logged = log().size();
    std::size_t boxes = platform::message_boxes().size();
    std::size_t reported = report_texts().size();
    echoes.clear();
    MSGPUT("TEXT");
    MSGUSE(c.severity);
    auto lines = log();
    ASSERT_EQ(lines.size(), logged + 1);
    EXPECT_EQ(lines.back(), c.line);
    if (c.echoed) {
      EXPECT_EQ(echoes, std::vector<Echo>{Echo(2, c.line)});
    } else {
      EXPECT_TRUE(echoes.empty());
    }
    ASSERT_EQ(platform::message_boxes().size(), boxes + (c.box ? 1 : 0));
    if (c.box) {
      EXPECT_EQ(platform::message_boxes().back().caption, "Error");
      EXPECT_EQ(platform::message_boxes().back().text, c.line + "\r\n");
    }
    expect_new_report(reported, c.report);
    // Issuing always has to leave an empty buffer with the cursor at 1, whatever the severity, or
    // the next case would start on old text.
    EXPECT_EQ(message_buffer().count, 0);
    EXPECT_EQ(message_buffer().cursor, 1);
  }
}

// Lines given to MSGOUT are saved until a kind ends the message. The saved lines cannot be read
// directly, so the test makes them visible by forcing a box with kind 102, which shows the first
// one saved.
TEST_F(Messages, MessageKindsEndingAMessage) {
  open_message_window();
  struct Case {
    int kind;
    bool ends;  // the saved lines are discarded
    bool box;
  } cases[] = {
      {-5, false, false}, {0, true, false},   {1, true, false},   {2, true, false},
      {100, true, false}, {101, true, false}, {102, true, true}, {110, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::size_t boxes = platform::message_boxes().size();
    MSGOUT(-1, -1, "FIRST");
    MSGOUT(c.kind, -1, " ");
    ASSERT_EQ(platform::message_boxes().size(), boxes + (c.box ? 1 : 0));
    if (c.box) {
      EXPECT_EQ(platform::message_boxes().back().text, "FIRST\r\n");
    }
    // The next box shows the first line saved since the last end of a message.
    MSGOUT(-1, -1, "NEXT");
    // Kind 102 also ends the message, so each case starts with nothing saved. After kind -5, FIRST
    // is still the oldest saved line and the box shows it instead of NEXT.
    MSGOUT(102, -1, " ");
    EXPECT_EQ(platform::message_boxes().back().text, c.ends ? "NEXT\r\n" : "FIRST\r\n");
  }
}

// The stars stand on the first line of a message only. Later lines get six blanks in their place,
// so that the text stays aligned, and the echo receives the same records as the log.
TEST_F(Messages, StarsAndEchoOnEveryLine) {
  MSGPUT("FIRST $$");
  MSGPUT("");
  MSGPUT("THIRD   ");
  MSGINT(1);
  MSGUSE(2);
  std::vector<std::string> expect = {"   ** FIRST  1", " ", "      THIRD"};  // a blank line as one blank
  EXPECT_EQ(log(), expect);
  EXPECT_EQ(echoes, (std::vector<Echo>{{2, expect[0]}, {2, expect[1]}, {2, expect[2]}}));

  // Only levels from the lowest echoed level on are echoed; echo off echoes nothing.
  MSGLOG(1, 3);
  echoes.clear();
  MSGPUT("LOW");
  MSGUSE(2);
  MSGPUT("HIGH");
  MSGUSE(3);
  EXPECT_EQ(echoes, std::vector<Echo>{Echo(2, "  *** HIGH")});
  MSGLOG(0, -1);
  MSGPUT("QUIET");
  MSGUSE(4);
  // The single echo is still HIGH from above. Echo being off affects the hook alone, as the log
  // check that follows shows.
  EXPECT_EQ(echoes.size(), 1u);
  EXPECT_EQ(log().back(), " **** QUIET");
  // No hook: echoed lines go nowhere and the message still reaches the log.
  set_log_comment_hook(nullptr);
  MSGLOG(1, -1);
  MSGPUT("UNHOOKED");
  MSGUSE(2);
  EXPECT_EQ(echoes.size(), 1u);
  EXPECT_EQ(log().back(), "   ** UNHOOKED");
}

TEST_F(Messages, LevelsSwitchedOffOnAndReset) {
  auto issue = [](int level) {
    MSGPUT("LEVEL " + std::to_string(level));
    MSGUSE(level);
  };
  // Returns just the records added by these levels, stripped at both ends, so a level that is
  // switched off leaves a gap in the list.
  auto issued = [this, &issue](std::initializer_list<int> levels) {
    std::size_t before = log().size();
    for (int l : levels) issue(l);
    std::vector<std::string> out;
    auto lines = log();
    for (std::size_t i = before; i < lines.size(); ++i) out.push_back(std::string(fixtext::strip(lines[i])));
    return out;
  };
  // Off and on are counted per level, and a call reaches every level from 0 up to the one given.
  // After OFF 2 and OFF 1 the counts for levels 0, 1 and 2 are 2, 2 and 1; ON 2 lowers them to 1,
  // 1 and 0, so level 2 alone prints again.
  MSGLVL("OFF", 2);
  EXPECT_EQ(issued({0, 1, 2, 3}), std::vector<std::string>{"*** LEVEL 3"});
  MSGLVL("OFF", 1);  // levels 0 and 1 are now off twice
  MSGLVL("ON", 2);
  EXPECT_EQ(issued({0, 1, 2}), std::vector<std::string>{"** LEVEL 2"});
  MSGLVL("ON", 2);  // levels 0 and 1 come on; level 2 is on already
  EXPECT_EQ(report_texts(), std::vector<std::string>{"      ILLEGAL \"ON: CALL. LEVEL=        2"});
  EXPECT_EQ(issued({0, 1, 2}), (std::vector<std::string>{"LEVEL 0", "* LEVEL 1", "** LEVEL 2"}));
  MSGLVL("OFF", 4);
  MSGLVL("OFF", 4);
  // Two OFF calls would need two ON calls to undo; RESET clears the counts at one stroke.
  MSGLVL("RESET", 0);
  EXPECT_EQ(issued({0, 4}), (std::vector<std::string>{"LEVEL 0", "**** LEVEL 4"}));
  // A message that is dropped still empties the buffer.
  MSGLVL("OFF", 0);
  MSGPUT("DROPPED $$");
  MSGUSE(0);
  EXPECT_EQ(message_buffer().count, 0);
}

// The help message goes to the window without opening a box. It must also end its own saved lines,
// or the box for the error would show HELP TEXT as the first line.
TEST_F(Messages, HelpThenErrorBoxShowsTheErrorsFirstLine) {
  open_message_window();
  MSGPUT("HELP TEXT");
  MSGUSE(-100);
  MSGPUT("BAD THING");
  MSGPUT("SECOND LINE");
  MSGUSE(104);
  ASSERT_EQ(platform::message_boxes().size(), 1u);
  EXPECT_EQ(platform::message_boxes()[0].text, " **** BAD THING\r\n");
  EXPECT_EQ(message_window_text(), "      HELP TEXT\r\n **** BAD THING\r\n      SECOND LINE\r\n");
}

TEST_F(Messages, IssuingAnEmptyBufferWritesNothing) {
  // The window is opened so that the empty text checked below means that nothing was written, not
  // that there is no window.
  open_message_window();
  MSGPUT("ONE");
  MSGPUT("TWO $$");
  MSGINT(1);
  std::string text;
  int length = 0;
  // The target string has no width, so no text comes back, yet the line is taken out of the buffer
  // all the same.
  MSGGET(text, length);
  MSGGET(text, length);  // the buffer is empty, the cursor still past column 1
  MSGUSE(104);
  EXPECT_TRUE(log().empty());
  EXPECT_TRUE(echoes.empty());
  EXPECT_TRUE(platform::message_boxes().empty());
  EXPECT_EQ(message_window_text(), "");
  MSGPUT("N $$");
  MSGINT(3);
  // The field begins in column 3 of the first line; it is found only if the search starts at the
  // head of the buffer again.
  EXPECT_EQ(buffer_lines(), std::vector<std::string>{"N  3"});
}

// No message window is opened here. The error still raises a box with its caption, but the box
// holds a bare line end, and the text is found in the log.
TEST_F(Messages, BatchModeErrorBoxIsEmpty) {
  MSGPUT("BAD THING");
  MSGUSE(104);
  EXPECT_EQ(log(), std::vector<std::string>{" **** BAD THING"});
  ASSERT_EQ(platform::message_boxes().size(), 1u);
  EXPECT_EQ(platform::message_boxes()[0].caption, "Error");
  EXPECT_EQ(platform::message_boxes()[0].text, "\r\n");
  EXPECT_EQ(shell_state().message_window, -1);
}

TEST_F(Messages, MessageLogRecords) {
  // The text is split at line feeds and each part loses its trailing blanks. An empty part is
  // written as one blank, so the two calls give four records and one.
  MSGWRU("FIRST\n\nTHIRD   \nLAST  ");
  MSGWRU("   ");
  EXPECT_EQ(log(), (std::vector<std::string>{"FIRST", " ", "THIRD", "LAST", " "}));

  // The unit is asked for once: a log unit that was not open at the first write stays unused.
  unit_close(kLogUnit);
  // Makes the next write the first one again, so the unit is looked up while it is closed.
  reset_messages();
  // Variables, because SULVAN corrects bad settings in the caller's arguments.
  int nstars = 5, mstaru = 4;
  SULVAN(kLogUnit, nstars, mstaru);
  MSGWRU("LOST");
  ASSERT_EQ(unit_open(kLogUnit, log_path_, UnitOpen{}), 0);
  MSGWRU("STILL LOST");
  // Reopening keeps the five records written earlier, so an unchanged count shows that both later
  // texts were lost.
  EXPECT_EQ(log().size(), 5u);
}

// Order matters in the corrections: MSTARU is first cut from 12 to 10, and NSTARS, which may not
// be smaller, is then raised from 3 to that corrected value.
TEST_F(Messages, SettingsMisuseIsReportedAndCorrected) {
  int nstars = 3, mstaru = 12;
  SULVAN(kLogUnit, nstars, mstaru);
  EXPECT_EQ(mstaru, 10);
  EXPECT_EQ(nstars, 10);
  EXPECT_EQ(message_buffer().mstaru, 10);
  EXPECT_EQ(message_buffer().nstars, 10);
  MSGDSU(11);
  // LSTARU is held within 0 to 10, so 11 becomes 10 and -2 becomes 0, each with a report.
  EXPECT_EQ(message_buffer().lstaru, 10);
  MSGDSU(-2);
  EXPECT_EQ(message_buffer().lstaru, 0);
  MSGSEV(2, 2);
  // IWAR has to be below IERR. The equal pair is refused as a whole, so IERR keeps its value of 4
  // while the report names the refused 2.
  EXPECT_EQ(message_buffer().ierr, 4);
  MSGSEV(6, 3);
  EXPECT_EQ(message_buffer().ierr, 6);
  EXPECT_EQ(message_buffer().iwar, 3);
  EXPECT_EQ(report_texts(), (std::vector<std::string>{
                                "      MSTARU TOO LARGE. MAX VALUE USED:       10",
                                "      NSTARS AND MSTARU INCOMPATIBLE. USING NSTARS:       10",
                                "      ILLEGAL VALUE OF LSTARU. USING:       10",
                                "      ILLEGAL VALUE OF LSTARU. USING:        0",
                                "      CALL IGNORED: IWAR MUST BE < IERR. IERR:        2",
                            }));
}

// EXPECT_EXIT runs its statement in a child process, so what the child does to the module does not
// reach this one. The reports do, because the children write them to the shared file, where they
// are read back afterwards.
TEST_F(Messages, MisuseThatStops) {
  flush_units();
  EXPECT_EXIT(MSGLVL("SIDEWAYS", 1), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        MSGPUT("$$.$$E");
        MSGREA(1.0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        reset_messages();
        MSGPUT("TOO EARLY");
      },
      ::testing::ExitedWithCode(1), "");
  auto texts = report_texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "      " + fixtext::pad("ILLEGAL VALUE OF OPTION = SIDEWAYS", 79) + "        0");
  // The number is the column of the closing E, the sixth character of "$$.$$E".
  EXPECT_EQ(texts[1], "      $$ FIELD MAY NOT END WITH . E F G        6");
  EXPECT_EQ(texts[2], "      SULVAN HAS NOT BEEN INITIALISED        0");
}

TEST_F(Messages, VersionRecord) {
  // The '#' filling shows that the whole width of a field is overwritten: short values are padded
  // with blanks, and the two fields without a value come back blank.
  std::string p(20, '#'), s(255, '#'), v(20, '#'), i(20, '#'), r(100, '#'), d(20, '#');
  VRSMSG(p, s, v, i, r, d);
  EXPECT_EQ(p, fixtext::pad("SULVAN", 20));
  EXPECT_EQ(s, fixtext::pad("Message and simple error handling", 255));
  EXPECT_EQ(v, fixtext::pad("6.1-07", 20));
  EXPECT_EQ(i, std::string(20, ' '));
  EXPECT_EQ(r, std::string(100, ' '));
  EXPECT_EQ(d, fixtext::pad("13-MAY-2014", 20));
}
