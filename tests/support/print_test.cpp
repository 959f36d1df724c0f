#include "support/print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "shell/args.h"
#include "shell/entry.h"
#include "shell/shellstate.h"
#include "shell/textwin.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/units.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;
namespace pf = korval::platform;

namespace {

constexpr int kPrintUnit = 14;

class Print : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.unset("KORVAL_WINDOW_LOG").set("KORVAL_TEST_FACTS", "clock=2014-12-13 10:20:30");
    testkit::reset_base();
    reset_print();
  }
  void TearDown() override {
    close_all_units();
    reset_print();
    testkit::reset_base();
  }

  // Starts the module as the program does, with the given command-line arguments, printing to a
  // fresh file.
  void Start(std::string_view arguments = "") {
    if (!arguments.empty()) ParseArguments("KORVAL", arguments);
    int iostat = -1;
    OPNPRT(kPrintUnit, dir_.prefix(), "OUT", ".LIS", "NEW", iostat);
    ASSERT_EQ(iostat, 0);
    INIPRT();
    INIUNI(kPrintUnit);
  }

  // The print file's records so far.
  std::vector<std::string> Records() {
    unit_flush(kPrintUnit);
    return testkit::lines_of(dir_.file("OUT.LIS"));
  }

  std::string Slurp() {
    unit_flush(kPrintUnit);
    return testkit::slurp(dir_.file("OUT.LIS"));
  }

  static void Write(std::string text) { WRLINE(text); }
  static void Show(std::string text) { WRSCR(text); }

  testkit::TempDir dir_{"print"};
  testkit::ScopedEnv env_;
};

std::string Golden(const std::string& name) {
  return testkit::slurp(std::string(KORVAL_GOLDEN_DIR) + "/" + name);
}

std::string NodeLine(int i) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "  %6d  %12.3f  %12.3f  %12.3f", i, i * 1.5, -2.0 * i, 0.25 * i);
  return buf;
}

TEST_F(Print, PagesWithMainSubAndTableHeadingsMatchTheExpectedFile) {
  Start();
  INIPAG(14, 132, 1, 1);
  const std::vector<std::string> main = {"KORVAL  SUPERELEMENT ASSEMBLY",
                                         "MODEL FILE: BRIDGE.MOD " + std::string(59, '=')};  // the full 82
  const std::vector<std::string> table = {"    NODE           X             Y             Z",
                                          "  ------  ------------  ------------  ------------"};
  MAIHDG(main, 2);
  SUBHDG(std::vector<std::string>{"NODES OF SUPERELEMENT 1"}, 1);
  TABHDG(table, 2);
  for (int i = 1; i <= 20; ++i) {
    std::string line = NodeLine(i);
    WRLINE(line);
    ASSERT_TRUE(fixtext::is_blank(line)) << "the clear flag blanks the caller's text";
    ASSERT_EQ(line.size(), NodeLine(i).size());
  }
  // A new sub heading restarts the sub-page count; the page count goes on.
  SUBHDG(std::vector<std::string>{"NODES OF SUPERELEMENT 2", "(COUPLED NODES MARKED *)"}, 2);
  CHGPAG(0);
  for (int i = 21; i <= 23; ++i) Write(NodeLine(i));
  EXPECT_EQ(PRTLIN(), 6 + 3);
  EXPECT_EQ(Slurp(), Golden("print_wide.lis"));
}

TEST_F(Print, NarrowPageWithLineFeedsAndCarriageControlMatchesTheExpectedFile) {
  Start("/PRINT-PAGESIZE=12 /PRINT-FORMFEED=fortran");
  ASSERT_EQ(PRTPSZ(), 12);
  INIPAG(PRTPSZ(), 79, 2, 0);
  MAIHDG(std::vector<std::string>{"KORVAL NODE LIST"}, 1);
  SUBHDG(std::vector<std::string>{"SUPERELEMENT 7"}, 1);
  TABHDG(std::vector<std::string>{"  NODE  STATUS"}, 1);
  for (int i = 1; i <= 9; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "  %4d  FREE", i);
    std::string line = buf;
    WRLINE(line);
    ASSERT_EQ(line, buf) << "without the clear flag the text stays";
  }
  EXPECT_EQ(Slurp(), Golden("print_narrow.lis"));
}

TEST_F(Print, FormFeedArgument) {
  struct Case {
    const char* arguments;
    std::string feed;
  };
  const std::vector<Case> cases = {
      {"", "\f"},
      {"/PRINT-FORMFEED=fortran", "1"},
      {"/PRINT-FORMFEED=FORTRAN", "1"},
      {"/PRINT-FORMFEED=Fort", "1"},
      {"/PRINT-FORMFEED=ascii", "\f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    close_all_units();
    testkit::reset_base();
    Start(c.arguments);
    Write("first");
    CHGPAG(0);
    EXPECT_EQ(Records(), (std::vector<std::string>{c.feed, " first", c.feed}));
  }
}

TEST_F(Print, PageSizeArgument) {
  struct Case {
    const char* arguments;
    int lines_per_page;
  };
  const std::vector<Case> cases = {
      {"", 60},
      {"/PRINT-PAGESIZE=25", 25},
      {"/PRINT-PAGESIZE=0", 100000},
      {"/PRINT-PAGESIZE=-3", 100000},
      {"/PRINT-PAGESIZE=many", 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    close_all_units();
    testkit::reset_base();
    Start(c.arguments);
    EXPECT_EQ(PRTPSZ(), c.lines_per_page);
  }
}

TEST_F(Print, PageSizeZeroGivesOneEndlessPage) {
  Start("/PRINT-PAGESIZE=0");
  TABHDG(std::vector<std::string>{"HEAD"}, 1);
  for (int i = 1; i <= 500; ++i) Write("line " + std::to_string(i));
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u + 500u);
  EXPECT_EQ(records[0], "\f");
  EXPECT_EQ(records[1], " " + fixtext::pad("HEAD", 131));
  for (std::size_t i = 2; i < records.size(); ++i) ASSERT_EQ(records[i], " line " + std::to_string(i - 1));
}

TEST_F(Print, OverlongLineGivesTheWarningBlockAndIsCut) {
  struct Case {
    int width;
    int length;
    std::string warning;
    std::size_t kept;
  };
  const std::vector<Case> cases = {
      {132, 140, " NEXT LINE HAS  140 CHARACTERS - TRUNCATED TO 132", 131},
      {80, 85, " NEXT LINE HAS   85 CHARACTERS - TRUNCATED TO  80", 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    close_all_units();
    reset_print();
    Start();
    INIPAG(60, c.width, 1, 1);
    std::string text;
    for (int i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
    Write(text + "   ");  // trailing blanks do not count
    EXPECT_EQ(Records(), (std::vector<std::string>{"\f", "", "", "", "  ***WARNING*** FROM PRINT MODULE. ",
                                                   c.warning, " " + text.substr(0, c.kept)}));
    EXPECT_EQ(PRTLIN(), 6);
  }
}

TEST_F(Print, ChangePageOnlyWhenTheLinesDoNotFit) {
  struct Case {
    int used;
    bool new_page;
  };
  for (const Case c : {Case{58, true}, Case{57, true}, Case{56, false}}) {
    SCOPED_TRACE(c.used);
    close_all_units();
    reset_print();
    Start();
    for (int i = 0; i < c.used; ++i) Write("x");
    ASSERT_EQ(PRTLIN(), c.used);
    const std::size_t before = Records().size();
    CHGPAG(3);
    EXPECT_EQ(PRTLIN(), c.new_page ? 0 : c.used);
    EXPECT_EQ(Records().size(), before + (c.new_page ? 1 : 0));
  }
  // A full page starts the next one at the next line.
  close_all_units();
  reset_print();
  Start();
  for (int i = 0; i < 61; ++i) Write("y");
  EXPECT_EQ(PRTLIN(), 1);
  EXPECT_EQ(Records().size(), 63u);
}

// A count of 0 removes a heading: it is no longer written and its lines no longer count.
TEST_F(Print, RemovedHeadingIsNoLongerWritten) {
  Start();
  INIPAG(4, 80, 1, 1);
  MAIHDG(std::vector<std::string>{"MAIN"}, 1);
  TABHDG(std::vector<std::string>{"TABLE A", "TABLE B"}, 2);
  MAIHDG(std::vector<std::string>{"MAIN"}, 0);
  SUBHDG(std::vector<std::string>{"SUB"}, 1);  // three heading lines fit on a page of four again
  TABHDG(std::vector<std::string>{"TABLE A", "TABLE B"}, 0);
  CHGPAG(0);
  EXPECT_EQ(PRTLIN(), 1);
  EXPECT_EQ(Records(), (std::vector<std::string>{
                           "\f", " " + fixtext::pad(std::string(35, ' ') + "SUB", 64) + "SUB PAGE:     1 "}));
}

TEST_F(Print, VersionRecord) {
  std::string p(20, ' '), s(255, ' '), v(20, ' '), i(20, ' '), r(100, ' '), d(20, ' ');
  VRSPRT(p, s, v, i, r, d);
  EXPECT_EQ(fixtext::trim(p), "OKTENA");
  EXPECT_EQ(fixtext::trim(s), "TAVEX low-level print module");
  EXPECT_EQ(fixtext::trim(v), "5.3-04");
}

// The print window: only the table heading, repeated on every screen page.
class PrintWindow : public Print {
 protected:
  void SetUp() override {
    Print::SetUp();
    CreatePrintWindow("KORVAL  7.5-01", 0);
    Start();
    INIPAG(8, 80, 1, 1);
    MAIHDG(std::vector<std::string>{"NOT ON THE SCREEN"}, 1);
    TABHDG(std::vector<std::string>{"  NODE  STATUS   ", "  ----  ------"}, 2);
  }
  static std::vector<std::string> Shown() {
    const TextWindow& w = shell_state().text_windows.at(shell_state().print_window);
    std::vector<std::string> lines;
    std::string text = pf::window_text(w.window);
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
};

TEST_F(PrintWindow, TableHeadingOnEveryScreenPage) {
  for (int i = 1; i <= 8; ++i) Show("  " + std::to_string(i) + "     FREE  ");
  Show("");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"  NODE  STATUS", "  ----  ------", "  1     FREE",
                                               "  2     FREE", "  3     FREE", "  4     FREE", "  5     FREE",
                                               "  6     FREE", "  NODE  STATUS", "  ----  ------",
                                               "  7     FREE", "  8     FREE", ""}));
  EXPECT_TRUE(Records().empty()) << "nothing goes to the print unit";
  EXPECT_EQ(PRTLIN(), 5);
}

TEST_F(PrintWindow, OverlongLineStartsAScreenPageWithTheWarning) {
  Show("first");
  Show(std::string(90, 'L'));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"  NODE  STATUS", "  ----  ------", "first", "  NODE  STATUS",
                                               "  ----  ------", "** Print WARNING: Next line truncated",
                                               std::string(80, 'L')}));
  EXPECT_EQ(PRTLIN(), 2 + 5 + 1);
}

TEST_F(PrintWindow, StopDropsEveryLaterLineButPagingGoesOn) {
  Show("shown");
  TextWindow& w = shell_state().text_windows.at(shell_state().print_window);
  pf::post_click(w.window, 1001);  // the user presses " Stop "
  Show("dropped");
  ASSERT_TRUE(DispatchTextWindowClick(w.window, 1001));
  ASSERT_TRUE(DispatchTextWindowClick(w.window, 1000));  // " Clear "
  for (int i = 0; i < 10; ++i) Show("dropped too");
  EXPECT_EQ(pf::window_text(w.window), "");
  // Twelve lines fill two screen pages of two heading lines and six lines.
  EXPECT_EQ(PRTLIN(), 8);
  Show("next page");
  EXPECT_EQ(PRTLIN(), 3);
  EXPECT_EQ(pf::window_text(w.window), "");
}

// Every illegal use ends the program with the print module's report on the standard output.
TEST_F(Print, IllegalUsesStopWithTheReport) {
  struct Case {
    const char* routine;
    const char* text;
    int number;
    std::function<void()> use;
  };
  const std::vector<std::string> six(6, "H"), sixteen(16, "T");
  // The use after INIPRT on a page of 60 lines of the given width.
  const auto on_page = [](int width, std::function<void()> use) {
    return [width, use] {
      INIPRT();
      INIPAG(60, width, 1, 1);
      use();
    };
  };
  const std::vector<Case> cases = {
      {"WRLINE", "IMPERMISSIBLE FORTRAN UNIT NO.", 0,
       [] {
         std::string t = "x";
         WRLINE(t);
       }},
      {"CHGSCR", "IMPERMISSIBLE FORTRAN UNIT NO.", 0, [] { CHGSCR(0); }},
      {"INIUNI", "IMPERMISSIBLE FORTRAN UNIT NO.", 100,
       [] {
         INIPRT();
         INIUNI(100);
       }},
      {"INIUNI", "IMPERMISSIBLE FORTRAN UNIT NO.", 0, [] { INIUNI(0); }},
      {"INIPAG", "PAGE SIZE LESS THAN HEADING SIZE", 2,
       [] {
         INIPRT();
         TABHDG(std::vector<std::string>{"A", "B"}, 2);
         INIPAG(2, 80, 1, 1);
       }},
      {"INIPAG", "TOO MANY CHARACTERS PER LINE", 133,
       [] {
         INIPRT();
         INIPAG(60, 133, 1, 1);
       }},
      {"INIPAG", "IMPERMISSIBLE NO. OF LINFEEDS", 0,
       [] {
         INIPRT();
         INIPAG(60, 132, 0, 1);
       }},
      {"INIPAG", "IMPERMISSIBLE NO. OF LINFEEDS", 9,
       [] {
         INIPRT();
         TABHDG(std::vector<std::string>{"A"}, 1);
         INIPAG(10, 132, 9, 1);
       }},
      {"MAIHDG", "TOO MANY LINES IN MAIN HEADING", 6,
       [six] {
         INIPRT();
         MAIHDG(six, 6);
       }},
      {"SUBHDG", "TOO MANY LINES IN SUB HEADING", 6,
       [six] {
         INIPRT();
         SUBHDG(six, 6);
       }},
      {"TABHDG", "TOO MANY LINES IN TABLE HEADING", 16,
       [sixteen] {
         INIPRT();
         TABHDG(sixteen, 16);
       }},
      {"TABHDG", "PAGE SIZE LESS THAN HEADING SIZE", 10,
       [sixteen] {
         INIPRT();
         INIPAG(10, 132, 1, 1);
         TABHDG(sixteen, 10);
       }},
      {"MAIHDG", "MAIN HEADING LINE TOO LONG", 83,
       [] {
         INIPRT();
         MAIHDG(std::vector<std::string>{"M", std::string(83, 'M')}, 2);
       }},
      {"MAIHDG", "MAIN HEADING LINE TOO LONG", 49,
       on_page(79, [] { MAIHDG(std::vector<std::string>{std::string(49, 'M')}, 1); })},
      {"SUBHDG", "SUB HEADING LINE IS TOO LONG", 79,
       [] {
         INIPRT();
         SUBHDG(std::vector<std::string>{std::string(79, 'S')}, 1);
       }},
      {"SUBHDG", "SUB HEADING LINE IS TOO LONG", 45,
       on_page(79, [] { SUBHDG(std::vector<std::string>{std::string(45, 'S')}, 1); })},
      {"TABHDG", "TABLE HEADING LINE TOO LONG", 81,
       on_page(80, [] { TABHDG(std::vector<std::string>{std::string(81, 'T')}, 1); })},
  };
  const std::string out = dir_.file("stdout.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " " + c.text);
    std::remove(out.c_str());
    EXPECT_EXIT(
        {
          unit_open(kStdOutputUnit, out, UnitOpen{});
          c.use();
        },
        ::testing::ExitedWithCode(1), "");
    auto report = testkit::lines_of(out);
    report.resize(std::min<std::size_t>(report.size(), 3));  // the walkback follows
    EXPECT_EQ(report,
              (std::vector<std::string>{"***** ILLEGAL USE OF \"OKTENA\" MODULE *****",
                                        std::string("      SUBROUTINE: ") + c.routine,
                                        "     " + std::string(c.text) + " " + std::to_string(c.number)}));
  }
}

// The longest heading lines that fit are taken, placed before the page numbers; on a narrow page
// the date goes before the main heading's text and the time, whose columns the text holds, is left
// out.
TEST_F(Print, HeadingLinesAtTheirLimits) {
  Start();
  INIPAG(60, 79, 1, 1);
  MAIHDG(std::vector<std::string>{std::string(48, 'M')}, 1);
  SUBHDG(std::vector<std::string>{std::string(44, 'S')}, 1);
  TABHDG(std::vector<std::string>{std::string(79, 'T')}, 1);
  Write("x");
  EXPECT_EQ(Records(), (std::vector<std::string>{
                           "\f",
                           std::string(7, ' ') + "13-DEC-2014 " + std::string(48, 'M') + " PAGE:     1 ",
                           std::string(19, ' ') + std::string(44, 'S') + " SUB PAGE:     1 ",
                           " " + std::string(79, 'T'),
                           " x",
                       }));
}

}  // namespace
