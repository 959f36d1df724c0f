#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "interface/listing.h"
#include "interface/listings.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/cmdline.h"
#include "platform/windows.h"
#include "shell/shellstate.h"
#include "shell/textwin.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/numbra.h"
#include "support/print.h"
#include "support/units.h"
#include "tests/cmdinput/feed.h"
#include "tests/modeldb/pgfixture.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

constexpr int kType = 7;
constexpr int kPrintUnit = 14;

// A quarter turn about Z (x -> y, y -> -x) followed by the translation (10, 20, 30).
constexpr TransformationMatrix kTurn = {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 20, 30};

std::string right_trimmed(const std::string& s) {
  std::size_t n = s.find_last_not_of(' ');
  return n == std::string::npos ? std::string() : s.substr(0, n + 1);
}

// The lines of a golden page.
std::vector<std::string> golden(const std::string& name) {
  return testkit::lines_of(std::string(KORVAL_GOLDEN_DIR) + "/" + name);
}

// Superelement 7 of level 2 (it includes superelement 2), listed by the node listings through the
// print module set up as PRINT sets it up: a 24 x 79 print window or a 60 x 131 print file.
class NodeListings : public pgtest::InSuperelement<kType> {
 protected:
  void SetUp() override {
    pgtest::InSuperelement<kType>::SetUp();
    int instance = 0, status = 0;
    NEWASU(0, kType, instance, status);
    ASSERT_EQ(status, 0);
    NEWSEL(2, 0, status);
    ASSERT_EQ(status, 0);
    NEWASU(0, 2, instance, status);
    NEWASU(kType, 2, instance, status);
    ASSERT_EQ(status, 0);
    select();
    reset_listing();
    set_tolerance_source(nullptr);
  }
  void TearDown() override {
    reset_print();
    unit_close(kPrintUnit);
    unit_close(kStdInputUnit);
    unit_close(kStdOutputUnit);
    set_tolerance_source(nullptr);
    pgtest::InSuperelement<kType>::TearDown();
  }

  // Command input reading answers within a running command, and the print page of the destination.
  void start_page(bool screen, const std::vector<std::string>& answers = {}) {
    reset_print();
    unit_close(kPrintUnit);
    unit_close(kStdInputUnit);
    unit_close(kStdOutputUnit);
    reset_cmdinput();
    reset_pwd();
    ASSERT_TRUE(testkit::open_terminal(dir_, answers));
    TRMINI(10, 10000000, kStdInputUnit, kStdOutputUnit);
    cmd_state().command_active = true;
    CreatePrintWindow("KORVAL  7.5-01", 0);
    platform::set_terminal_is_screen(true);  // a person at the terminal answers the paging prompt
    shown_before_ = window().size();
    INIPRT();
    if (!screen) {
      std::remove(dir_.file("OUT.LIS").c_str());
      int iostat = -1;
      OPNPRT(kPrintUnit, dir_.prefix(), "OUT", ".LIS", "NEW", iostat);
      ASSERT_EQ(iostat, 0);
      INIUNI(kPrintUnit);
    }
    INIPAG(screen ? 24 : 60, screen ? 79 : 131, 1, 1);
    pgtest::issued().clear();
  }

  static std::string window() {
    return platform::window_text(shell_state().text_windows.at(shell_state().print_window).window);
  }

  // The print window's lines since start_page, right-trimmed.
  std::vector<std::string> shown() const {
    const std::string text = window().substr(shown_before_);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(right_trimmed(text.substr(at, end - at)));
      at = end + 2;
    }
    return lines;
  }

  // The print file's records, right-trimmed, a form feed shown as "<FF>".
  std::vector<std::string> printed() {
    unit_flush(kPrintUnit);
    std::vector<std::string> lines;
    for (const std::string& l : testkit::lines_of(dir_.file("OUT.LIS")))
      lines.push_back(l == "\f" ? "<FF>" : right_trimmed(l));
    return lines;
  }

  // The terminal output (the paging prompts).
  std::vector<std::string> prompts() {
    unit_flush(kStdOutputUnit);
    return testkit::lines_of(dir_.file("terminal.out"));
  }

  // A node with key and coordinates; with codes a boundary-condition record of them.
  static int make_node(const NodeKey& key, std::array<float, 3> xyz, const DofCodes* codes = nullptr) {
    return pgtest::node_with_codes(key, xyz, codes);
  }

  // The small model of the golden pages, internal numbers 1 to 5:
  // 1 (7,1,101) at (1.5, -2.25, 0), no boundary record, tag 1 = 1;
  // 2 (7,1,102) and (2,1,5) at (10, 20, 30), codes 1 2 3 4 5 -1;
  // 3 (7,1,103) at (0, 2, -3), all codes 0, local transformation 4, tag 1 = 1;
  // 4 (7,1,104) at (5, 0, 0), code 100 on TX, tag 5 = 1 (not coupled);
  // 5 (7,1,105) at (-1, -1, -1), all codes 0 and no transformation.
  void small_model() {
    const DofCodes all = {1, 2, 3, 4, 5, -1}, zero = {0, 0, 0, 0, 0, 0}, rare = {100, 0, 0, 0, 0, 0};
    const int a = make_node({kType, 1, 101}, {1.5F, -2.25F, 0});
    const int b = make_node({kType, 1, 102}, {10, 20, 30}, &all);
    const int c = make_node({kType, 1, 103}, {0, 2, -3}, &zero);
    const int d = make_node({kType, 1, 104}, {5, 0, 0}, &rare);
    make_node({kType, 1, 105}, {-1, -1, -1}, &zero);
    int status = -99, other = b;
    NEWNTP({2, 1, 5}, other, status);
    ASSERT_EQ(status, 0);
    int transformation = IPNONE;
    NEWTRN(4, kTurn, transformation, status);
    ASSERT_EQ(status, 0);
    PNODIP(c, 0, 3, transformation);
    PNODTG(a, 1, 1);
    PNODTG(c, 1, 1);
    PNODTG(d, 5, 1);
  }

  // The rows of a screen listing (the lines after its six heading lines).
  std::vector<std::string> rows() const {
    std::vector<std::string> lines = shown();
    return lines.size() <= 6 ? std::vector<std::string>{}
                             : std::vector<std::string>(lines.begin() + 6, lines.end());
  }

  std::size_t shown_before_ = 0;
};

// ---- Golden pages

TEST_F(NodeListings, CoordinatesByTripletsMatchTheGoldenPages) {
  small_model();
  start_page(false);
  PRINDC(1, false, 60, 'F', 6, 0, 0, 0, {});
  EXPECT_EQ(printed(), golden("lstnodes_prindc1.lis"));
  start_page(true);
  PRINDC(1, true, 24, 'F', 6, 0, 0, 0, {});
  EXPECT_EQ(shown(), golden("lstnodes_prindc1.scr"));
  EXPECT_FALSE(pgtest::was_issued("TABLE IS EMPTY"));
}

TEST_F(NodeListings, CylinderAboutXMatchesTheGoldenPage) {
  small_model();
  start_page(true);
  PRINDC(2, true, 24, 'F', 6, 0, 0, 1, {});
  EXPECT_EQ(shown(), golden("lstnodes_prindc2_cylx.scr"));
}

TEST_F(NodeListings, BoundaryConditionsMatchTheGoldenPages) {
  small_model();
  start_page(false);
  PRINDB(1, false, 60, 0, 0);
  EXPECT_EQ(printed(), golden("lstnodes_prindb1.lis"));
  start_page(true);
  PRINDB(2, true, 24, 0, 0);
  EXPECT_EQ(shown(), golden("lstnodes_prindb2.scr"));
}

TEST_F(NodeListings, CouplingMatchesTheGoldenPage) {
  small_model();
  start_page(false);
  PRICPL(false, 60, 0, 0);
  EXPECT_EQ(printed(), golden("lstnodes_pricpl.lis"));
}

// ---- Coordinate kinds and modes

// Mode 2 Cartesian and global headings and rows, mode 3 by key order, and the cylinder kinds about
// Y and Z; kinds 1-3 are Cartesian outside mode 2.
TEST_F(NodeListings, CoordinateModesAndKinds) {
  small_model();
  struct Case {
    int mode, kind;
    const char* line3;
    const char* line4;
    std::vector<std::string> first_rows;
  };
  const Case cases[] = {
      {2,
       0,
       "",
       "NODE                C O O R D I N A T E S            BOU",
       {"    101       1.500000      -2.250000       0.000000      6",
        "    102      10.000000      20.000000      30.000000  X   5"}},
      // R p + t of (1.5, -2.25, 0) is (12.25, 21.5, 30).
      {2,
       4,
       "",
       "NODE  G L O B A L   C O O R D I N A T E S            BOU",
       {"    101      12.250000      21.500000      30.000000      6"}},
      // Kind 2 (about Y): r = sqrt(x^2 + z^2), angle from Z, 360 - angle for x < 0, axial y.
      {2,
       2,
       "              CYLINDER COORDINATES BY Y-AXIS",
       "NODE                        ANGLE                    BOU",
       {"    101       1.500000         90.000   -2.250000",
        "    102      31.622777         18.435   20.000000",
        "    103       3.000000        180.000    2.000000",
        "    104       5.000000         90.000    0.000000",
        "    105       1.414214        225.000   -1.000000"}},
      // Kind 3 (about Z): angle from X, 360 - angle for y < 0 (303.690 for (1.5, -2.25)).
      {2,
       3,
       "              CYLINDER COORDINATES BY Z-AXIS",
       "NODE                        ANGLE                    BOU",
       {"    101       2.704163        303.690    0.000000"}},
      {3,
       0,
       "",
       "EXT.    INT.                C O O R D I N A T E S            BOU",
       {"      5       2      10.000000      20.000000      30.000000  X   5",
        "    101       1       1.500000      -2.250000       0.000000      6",
        "    102       2      10.000000      20.000000      30.000000  X   5"}},
      {3,
       1,
       "",
       "EXT.    INT.                C O O R D I N A T E S            BOU",
       {"      5       2      10.000000      20.000000      30.000000  X   5"}},
      {1,
       4,
       "",
       "SUP.EL  SUP.EL  EXT.    INT.                C O O R D I N A T E S           BOU",
       {"      7       1     101       1      12.250000      21.500000      30.000000  6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.kind));
    start_page(true);
    PRINDC(c.mode, true, 24, 'F', 6, 0, 0, c.kind, kTurn);
    const std::vector<std::string> lines = shown();
    ASSERT_GE(lines.size(), 6 + c.first_rows.size());
    EXPECT_EQ(lines[2], c.line3);
    EXPECT_EQ(lines[3], c.line4);
    for (std::size_t k = 0; k < c.first_rows.size(); ++k) EXPECT_EQ(lines[6 + k], c.first_rows[k]);
  }
}

// The radius below which the angle is 0 is the coordinate tolerance of the source.
TEST_F(NodeListings, CylinderAxisFollowsTheCoordinateTolerance) {
  make_node({kType, 1, 1}, {7, 0.05F, 0});
  make_node({kType, 1, 2}, {7, 0, -0.5F});
  start_page(true);
  PRINDC(2, true, 24, 'F', 6, 0, 0, 1, {});
  EXPECT_EQ(rows(), (std::vector<std::string>{"      1       0.050000          0.000    7.000000",
                                              "      2       0.500000        270.000    7.000000"}));
  set_tolerance_source([] { return 1.0F; });
  start_page(true);
  PRINDC(2, true, 24, 'F', 6, 0, 0, 1, {});
  EXPECT_EQ(rows(), (std::vector<std::string>{"      1       0.050000          0.000    7.000000",
                                              "      2       0.500000          0.000    7.000000"}));
}

// The number letter and decimals reach every coordinate field.
TEST_F(NodeListings, NumberLetterAndDecimals) {
  make_node({kType, 1, 1}, {1.5F, -250, 0.125F});
  start_page(true);
  PRINDC(2, true, 24, 'E', 7, 0, 0, 0, {});
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"      1  1.5000000E+00 -2.5000000E+02  1.2500000E-01      6"}));
}

// ---- Boundary-condition modes

// Modes 3 to 6 place the same codes in their own columns; modes 5 and 6 list every key of the
// tree with its own external number.
TEST_F(NodeListings, BoundaryModesByExternalNumber) {
  small_model();
  struct Case {
    int mode;
    const char* line4;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {3,
       "NODE     TRANSF             BOUNDARY CONDITIONS",
       {"    102          FIXED  PRESC. LINEAR SUPER  SUPERL    X", "    103        4",
        "    104          SUPERL"}},
      {4,
       "NODE     TRANSF             BOUNDARY CONDITIONS",
       {"    102             1      2      3      4      5     -1",
        "    103        4    0      0      0      0      0      0",
        "    104             4      0      0      0      0      0"}},
      {5,
       "EXT.    INT.    TRANSF             BOUNDARY CONDITIONS",
       {"      5       2         FIXED  PRESC. LINEAR SUPER  SUPERL    X",
        "    102       2         FIXED  PRESC. LINEAR SUPER  SUPERL    X", "    103       3       4",
        "    104       4         SUPERL"}},
      {6,
       "EXT.    INT.    TRANSF             BOUNDARY CONDITIONS",
       {"      5       2            1      2      3      4      5     -1",
        "    102       2            1      2      3      4      5     -1",
        "    103       3       4    0      0      0      0      0      0",
        "    104       4            4      0      0      0      0      0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    start_page(true);
    PRINDB(c.mode, true, 24, 0, 0);
    const std::vector<std::string> lines = shown();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], c.line4);
    EXPECT_EQ(rows(), c.rows);
  }
}

TEST_F(NodeListings, PrindbOtherModesAreASystemError) {
  for (int mode : {0, 7}) {
    SCOPED_TRACE(mode);
    EXPECT_EXIT(
        {
          set_log_comment_hook(testkit::echo_to_stderr);
          PRINDB(mode, true, 24, 0, 0);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: PRINDB");
  }
}

// ---- Tag selection and empty tables

TEST_F(NodeListings, TagSelectionChoosesTheNodes) {
  small_model();
  start_page(true);
  PRINDC(2, true, 24, 'F', 6, 1, 1, 0, {});
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"    101       1.500000      -2.250000       0.000000      6",
                                      "    103       0.000000       2.000000      -3.000000      6"}));
  start_page(true);
  PRICPL(true, 24, 1, 0);
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "      2       1       5       2", "      7       1     102       2",
                        "      7       1     104       4 NOT-COUPLE", "      7       1     105       5"}));
  start_page(true);
  PRINDB(1, true, 24, 1, 1);
  EXPECT_EQ(rows(), (std::vector<std::string>{"      7      1     103      3       4"}));
  start_page(true);
  PRINDB(2, true, 24, 5, 1);
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "      7      1     104      4            4      0      0      0      0      0"}));
}

// Nothing listed: on the screen the listing's message with severity 0, in the print file nothing
// at all; a selection that chooses no node counts as nothing listed.
TEST_F(NodeListings, EmptyTables) {
  struct Case {
    const char* message;
    void (*list)(bool screen, int tag_number);
  };
  const Case cases[] = {
      {"NODE COORDINATE TABLE IS EMPTY",
       [](bool screen, int tag) { PRINDC(1, screen, 24, 'F', 6, tag, 7, 0, {}); }},
      {"NODE BOUNDARY TABLE IS EMPTY", [](bool screen, int tag) { PRINDB(5, screen, 24, tag, 7); }},
      {"NODE NUMBER TABLE IS EMPTY", [](bool screen, int tag) { PRICPL(screen, 24, tag, 7); }},
  };
  for (int tag : {0, 1}) {
    if (tag == 1) small_model();  // no node has tag 1 = 7
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.message) + " tag " + std::to_string(tag));
      start_page(true);
      c.list(true, tag);
      EXPECT_TRUE(pgtest::was_issued(c.message));
      EXPECT_TRUE(shown().empty());
      start_page(false);
      c.list(false, tag);
      EXPECT_FALSE(pgtest::was_issued(c.message));
      EXPECT_TRUE(printed().empty());
    }
  }
  // A node without boundary record and one whose codes are all 0 without transformation are not
  // listed: chosen alone, they leave the table empty.
  int a = IPNONE, e = IPNONE;
  GIPNOD({kType, 1, 101}, a);
  GIPNOD({kType, 1, 105}, e);
  PNODTG(a, 3, 1);
  PNODTG(e, 3, 1);
  start_page(true);
  PRINDB(1, true, 24, 3, 1);
  EXPECT_TRUE(pgtest::was_issued("NODE BOUNDARY TABLE IS EMPTY"));
  EXPECT_TRUE(shown().empty());
}

// ---- Paging

// 20 nodes on a 24-line screen: 16 rows fit under the six heading lines; END ends the listing
// there, CONTINUE starts a new screen page with the heading for the other four.
TEST_F(NodeListings, ScreenPagingEndAndContinue) {
  for (int i = 1; i <= 20; ++i) make_node({kType, 1, i}, {static_cast<float>(i), 0, 0});
  auto row = [](int i) {
    char line[80];
    std::snprintf(line, sizeof line, "%7d %14.6f %14.6f %14.6f      6", i, static_cast<double>(i), 0.0, 0.0);
    return std::string(line);
  };
  start_page(true, {"END"});
  PRINDC(2, true, 24, 'F', 6, 0, 0, 0, {});
  std::vector<std::string> lines = shown();
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[21], row(16));
  EXPECT_TRUE(testkit::has_text(prompts(), "CONTINUE or END"));
  EXPECT_FALSE(pgtest::was_issued("TABLE IS EMPTY"));

  start_page(true, {"CONTINUE"});
  PRINDC(2, true, 24, 'F', 6, 0, 0, 0, {});
  lines = shown();
  ASSERT_EQ(lines.size(), 32u);
  const std::vector<std::string> heading(lines.begin(), lines.begin() + 6);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 22, lines.begin() + 28), heading);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(5 + i)], row(i));
  for (int i = 17; i <= 20; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(11 + i)], row(i));

  // An ended command (the abort answer) stops the listing at the prompt as well.
  start_page(true, {"$"});
  PRINDC(2, true, 24, 'F', 6, 0, 0, 0, {});
  EXPECT_EQ(shown().size(), 22u);
}

// The print file never asks: a page holds 50 rows under its sub and table headings, the next page
// repeats both with the sub-page number counted on.
TEST_F(NodeListings, FilePagesRepeatTheHeadings) {
  for (int i = 1; i <= 55; ++i) make_node({kType, 1, i}, {0, 0, 0});
  start_page(false);
  PRICPL(false, 60, 0, 0);
  const std::vector<std::string> records = printed();
  ASSERT_EQ(records.size(), 2u * 10 + 55);
  EXPECT_EQ(records[60], "<FF>");
  const std::string second_sub = records[63];
  EXPECT_EQ(second_sub.substr(second_sub.size() - 15), "SUB PAGE:     2");
  EXPECT_EQ(std::vector<std::string>(records.begin() + 64, records.begin() + 70),
            std::vector<std::string>(records.begin() + 4, records.begin() + 10));
  EXPECT_EQ(records[59], "       7       1      50      50");
  EXPECT_EQ(records[70], "       7       1      51      51");
  EXPECT_TRUE(prompts().empty());
}

}  // namespace
}  // namespace korval
