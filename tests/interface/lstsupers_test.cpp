#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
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
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using Page = std::vector<std::string>;

// The expected pages: "page NAME" heads, each followed by its lines between bars.
const std::map<std::string, Page>& golden() {
  static const std::map<std::string, Page> pages = [] {
    std::map<std::string, Page> out;
    std::ifstream in(std::string(KORVAL_GOLDEN_DIR) + "/lstsupers.txt");
    EXPECT_TRUE(in) << "golden pages missing";
    Page* page = nullptr;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      if (line.rfind("page ", 0) == 0) {
        page = &out[line.substr(5)];
      } else if (page != nullptr && line.size() >= 4 && line.rfind("  |", 0) == 0 && line.back() == '|') {
        page->push_back(line.substr(3, line.size() - 4));
      } else {
        ADD_FAILURE() << "malformed golden line: " << line;
      }
    }
    return out;
  }();
  return pages;
}

const Page& page(const std::string& name) {
  static const Page none;
  auto it = golden().find(name);
  EXPECT_NE(it, golden().end()) << "no golden page " << name;
  return it == golden().end() ? none : it->second;
}

std::string trim_right(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The page without the current superelement's mark, as the print file has it.
Page unmarked(Page lines) {
  for (std::string& line : lines)
    if (line.rfind("++", 0) == 0) line.replace(0, 2, "  ");
  return lines;
}

constexpr int kPrintUnit = 14;
constexpr float kOrthoTolerance = 1.0e-3F;
constexpr float kAngleTolerance = 1.0e-2F;

// A model on the put/get library, the print module set up as PRINT sets it up (print window or
// print file, without a main heading) and command input answering the paging prompts.
class Listings : public pgtest::PutGet {
 protected:
  void SetUp() override {
    PutGet::SetUp();
    new_model();
    answers({});
  }
  void TearDown() override {
    reset_print();
    int iostat = 0;
    CLSUNI(kPrintUnit, iostat);
    reset_cmdinput();
    PutGet::TearDown();
  }

  // Command input reads these answers from the terminal.
  void answers(const std::vector<std::string>& lines) {
    reset_cmdinput();
    reset_pwd();
    ASSERT_TRUE(testkit::open_terminal(dir_, lines));
    TRMINI(10, 10000000, kStdInputUnit, kStdOutputUnit);
  }

  // The print window (screen) or a new print file with pages of lines lines.
  void print_to(bool screen, int lines = 0) {
    reset_print();
    CreatePrintWindow("KORVAL  7.5-01", 0);
    platform::set_terminal_is_screen(true);  // a person at the terminal answers the paging prompt
    platform::set_window_text(shell_state().text_windows.at(shell_state().print_window).window, "");
    INIPRT();
    if (!screen) {
      int iostat = -1;
      CLSUNI(kPrintUnit, iostat);
      file_ = "OUT" + std::to_string(++files_);
      OPNPRT(kPrintUnit, dir_.prefix(), file_, ".LIS", "NEW", iostat);
      ASSERT_EQ(iostat, 0);
      INIUNI(kPrintUnit);
    }
    INIPAG(lines > 0 ? lines : screen ? 24 : 60, screen ? 79 : 131, 1, 1);
  }

  // The lines of the print window, trailing blanks dropped.
  static Page shown() {
    const TextWindow& w = shell_state().text_windows.at(shell_state().print_window);
    const std::string text = platform::window_text(w.window);
    Page lines;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(trim_right(text.substr(at, end - at)));
      at = end + 2;
    }
    return lines;
  }

  // The records of the print file without their leading blank, trailing blanks dropped.
  Page printed() {
    unit_flush(kPrintUnit);
    Page lines;
    for (const std::string& record : testkit::lines_of(dir_.file(file_ + ".LIS")))
      lines.push_back(trim_right(record.empty() ? record : record.substr(1)));
    return lines;
  }

  // The print file's lines after the sub heading (whose last line carries the sub-page number).
  Page printed_table() {
    Page lines = printed();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find("SUB PAGE:") != std::string::npos)
        return Page(lines.begin() + static_cast<long>(i) + 1, lines.end());
    ADD_FAILURE() << "no sub heading in the print file";
    return lines;
  }

  // Whether the terminal was asked "CONTINUE or END" (either spelling).
  bool asked() {
    unit_flush(kStdOutputUnit);
    for (const std::string& line : testkit::lines_of(dir_.file("terminal.out")))
      if (fixtext::upper(line).find("CONTINUE OR END") != std::string::npos) return true;
    return false;
  }

  // Whether an issued message line holds text.
  static bool said(const std::string& text) { return pgtest::was_issued(text); }

  static int current_type() {
    int type = 0, index = 0, status = -1;
    WHCSEL(type, index, status);
    EXPECT_EQ(status, 0);
    return type;
  }

  static void select(int type) {
    int status = -1;
    CURSEL(type, 0, status);
    ASSERT_EQ(status, 0);
  }

  // Superelement type (index 0) with its first instance below the root.
  static void superelement(int type) {
    int status = -1, instance = 0;
    NEWSEL(type, 0, status);
    ASSERT_EQ(status, 0);
    NEWASU(0, type, instance, status);
    ASSERT_EQ(status, 0);
  }

  // Includes type in assembly (the current superelement): its instance in the tree and its
  // superelement element with matrix.
  static void include(int assembly, int type, const TransformationMatrix& matrix) {
    int status = -1, instance = 0, element = IPNONE;
    NEWASU(assembly, type, instance, status);
    ASSERT_EQ(status, 0);
    NEWELS(type, instance, 0, 0, 0, element, status);
    ASSERT_EQ(status, 0);
    PELTMT(element, matrix);
  }

  // count nodes of the current superelement type, numbered from first, with codes unless null.
  static void nodes(int type, int count, const DofCodes* codes = nullptr, int first = 1) {
    for (int n = first; n < first + count; ++n) {
      const std::array<float, 3> xyz = {static_cast<float>(n), 0, 0};
      int node = IPNONE, status = -1;
      NEWNOD({type, 1, n}, xyz, node, status);
      ASSERT_EQ(status, 0);
      if (codes == nullptr) continue;
      int record = IPNONE;
      NEWBND(0, *codes, node, IPNONE, record, status);
      ASSERT_EQ(status, 0);
      PNODIP(node, 0, 2, record);
    }
  }

  // A basic element of type and number on the nodes of internal numbers.
  static void element(int type, int number, std::vector<int> on) {
    for (int& n : on) GSQNOD(n, n);
    int made = IPNONE, status = -1;
    NEWELB(type, number, true, on, static_cast<int>(on.size()), made, status);
    ASSERT_EQ(status, 0);
  }

  static void load_case(int number) {
    int record = IPNONE, status = -1;
    NEWLOD(number, 0, IPNONE, 1, {}, 0, 0, record, status);
    ASSERT_EQ(status, 0);
  }

  // The two-level model: first-level superelements 1 (4 nodes, an element, a load case, a
  // material, a section) and 2 (3 nodes, 2 elements, 2 sections) included in assembly 3 (5 nodes,
  // 2 load cases), 1 moved by (1.5, 0, 0), 2 mirrored in the X-Y plane, turned 90 degrees about Z
  // and moved by (10, -20, 2.5); first-level superelement 4 (2 nodes) included nowhere. 3 is
  // current.
  void two_levels() {
    for (int type : {1, 2, 3, 4}) superelement(type);
    int status = -1, record = IPNONE;
    const std::array<float, 2> reals = {1.0F, 2.0F};
    select(1);
    nodes(1, 4);
    element(24, 1, {1, 2, 3, 4});
    load_case(1);
    NEWMAT(1, 1, reals, 2, record, status);
    ASSERT_EQ(status, 0);
    NEWSCT(1, 1, 0, reals, 2, record, status);
    ASSERT_EQ(status, 0);
    select(2);
    nodes(2, 3);
    element(15, 1, {1, 2});
    element(15, 2, {2, 3});
    for (int number : {1, 2}) {
      NEWSCT(number, 1, 0, reals, 2, record, status);
      ASSERT_EQ(status, 0);
    }
    select(4);
    nodes(4, 2);
    select(3);
    nodes(3, 5);
    load_case(1);
    load_case(2);
    include(3, 1, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1.5F, 0, 0});
    include(3, 2, {0, 1, 0, -1, 0, 0, 0, 0, -1, 10, -20, 2.5F});
  }

  // Superelement type (current) with 1000 free degrees of freedom and bandwidth 100: a node with
  // TX fixed (5 free), 165 free nodes and another node with TX fixed, then super_nodes nodes whose
  // six degrees of freedom are all super and, with extra, a node of 2 super and 4 fixed and two
  // fixed nodes. A beam from node 1 to node 17 spans equations 1 to 101.
  void estimate_model(int type, int super_nodes, bool extra) {
    superelement(type);
    select(type);
    const DofCodes tx = {1, 0, 0, 0, 0, 0}, super = {4, 4, 4, 4, 4, 4}, mixed = {4, 4, 1, 1, 1, 1},
                   fixed = {1, 1, 1, 1, 1, 1};
    nodes(type, 1, &tx, 1);
    nodes(type, 165, nullptr, 2);
    nodes(type, 1, &tx, 167);
    nodes(type, super_nodes, &super, 168);
    if (extra) {
      nodes(type, 1, &mixed, 168 + super_nodes);
      nodes(type, 2, &fixed, 169 + super_nodes);
    }
    element(15, 1, {1, 17});
  }

  // Types 11 (50 super, 18 constrained degrees of freedom), 12 (600, 2) and 13 (1500, 2), each with
  // 1000 free and bandwidth 100; 12 current.
  void estimate_models() {
    estimate_model(11, 8, true);
    estimate_model(12, 100, false);
    estimate_model(13, 250, false);
    select(12);
  }

  int files_ = 0;
  std::string file_;
};

// ---- PRISEL

// Every option's columns on the screen, the current superelement marked; in the print file the
// same table without the mark.
TEST_F(Listings, PriselListsTheColumnsOfEachOption) {
  two_levels();
  for (int option = 1; option <= 6; ++option) {
    SCOPED_TRACE(option);
    const Page& want = page("prisel-" + std::to_string(option));
    print_to(true);
    int status = -1;
    PRISEL(true, option, 24, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown(), want);
    EXPECT_EQ(current_type(), 3) << "the sizes are counted in each superelement, then 3 is current again";
    print_to(false);
    PRISEL(false, option, 60, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed_table(), unmarked(want));
    EXPECT_TRUE(testkit::has_text(printed(), "SUPER EL. TYPES IN MODEL"));
    EXPECT_TRUE(testkit::has_text(printed(), std::string(24, '=')));
  }
}

TEST_F(Listings, PriselOptionOutsideOneToSixStops) {
  two_levels();
  print_to(true);
  EXPECT_EXIT(fstest::must_stop([] {
                int status = 0;
                PRISEL(true, 7, 24, status);
              }),
              ::testing::ExitedWithCode(1), "IN ROUTINE: PRISEL");
}

// END at the paging prompt ends the table; the superelement current before is current again.
TEST_F(Listings, PriselEndAtThePromptRestoresTheCurrentSuperelement) {
  two_levels();
  select(2);
  answers({"END"});
  print_to(true, 8);  // room for the heading and two rows
  int status = -1;
  PRISEL(true, 2, 8, status);
  EXPECT_EQ(status, 0);
  // The heading and the rows of 1 and 2, now marked as the current one.
  const Page& all = page("prisel-2");
  Page want = unmarked(Page(all.begin(), all.begin() + 6));
  want[5].replace(0, 2, "++");
  EXPECT_EQ(shown(), want);
  EXPECT_TRUE(asked());
  EXPECT_EQ(current_type(), 2);
}

TEST_F(Listings, PriselOfAModelWithoutSuperelements) {
  print_to(true);
  int status = -1;
  PRISEL(true, 2, 24, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(said("NO SUPER ELEMENTS IN FILE"));
  pgtest::issued().clear();
  print_to(false);
  PRISEL(false, 2, 60, status);
  EXPECT_FALSE(said("NO SUPER ELEMENTS IN FILE"));
  const Page lines = printed_table();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines, (Page{"", "", "", "NO SUPER ELEMENTS IN FILE"}));
}

// ---- PRIASU

// The tree from the root with 0, 1 or 2 spacer lines after each branch, in the print file (131
// columns) and on the screen (79); and from assembly 3, which ends the walk at its own subtree.
TEST_F(Listings, PriasuDrawsTheTreeWithItsSpacers) {
  two_levels();
  struct Case {
    int type, spacers;
    const char* page;
  };
  for (const Case& c : {Case{0, 0, "priasu-spacers-0"}, Case{0, 1, "priasu-spacers-1"},
                        Case{0, 2, "priasu-spacers-2"}, Case{3, 1, "priasu-start-3"}}) {
    SCOPED_TRACE(c.page);
    int status = -1;
    print_to(false);
    PRIASU(c.type, 1, false, {16, c.spacers, 131}, 60, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed_table(), page(c.page));
    EXPECT_TRUE(testkit::has_text(printed(), "SUPER ELEMENT HIERARCHY"));
    print_to(true);
    PRIASU(c.type, 1, true, {16, c.spacers, 79}, 24, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown(), page(c.page));
  }
}

// A label that does not fit its level's field moves right by up to two columns, else the field
// is filled with stars: 1:100.1 fits at w = 16, moves two columns at w = 8, and cannot be placed
// at w = 5 (where even the root's label moves).
TEST_F(Listings, PriasuPlacesLabelsThatDoNotFitOrFillsTheFieldWithStars) {
  superelement(100);
  superelement(5);
  int status = -1, instance = 0;
  NEWASU(100, 5, instance, status);
  ASSERT_EQ(status, 0);
  for (int w : {16, 8, 5}) {
    SCOPED_TRACE(w);
    print_to(true);
    PRIASU(0, 1, true, {w, 1, 79}, 24, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown(), page("priasu-labels-w" + std::to_string(w)));
  }
}

// A start at level 1 has no tree below it.
TEST_F(Listings, PriasuOfAFirstLevelStartReportsAnEmptyTree) {
  two_levels();
  print_to(true);
  int status = -1;
  PRIASU(1, 1, true, {16, 1, 79}, 24, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(said("ACTUAL SUPER ELEMENT TREE TABLE IS EMPTY"));
  EXPECT_EQ(shown(), Page{});
  pgtest::issued().clear();
  print_to(false);
  PRIASU(4, 1, false, {16, 1, 131}, 60, status);
  EXPECT_FALSE(said("ACTUAL SUPER ELEMENT TREE TABLE IS EMPTY"));
  const Page lines = printed();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Page(lines.end() - 4, lines.end()),
            (Page{"", "", "", "ACTUAL SUPER ELEMENT TREE TABLE IS EMPTY"}));
}

// The continuation mark of a branch whose "!" lies beyond the printed columns still closes in its
// turn: below the root and the chain 21 - 26, superelement 27 (level column 7, its mark in column
// 128) holds 28 (mark in column 144, with child 29) and then 30. Closing 28's branch must not take
// 27's mark, so that the spacer after 29 and the branch of 30 still show 27's "!" in column 128.
TEST_F(Listings, PriasuClosesMarksBeyondThePrintedColumnsInTurn) {
  for (int type = 21; type <= 30; ++type) superelement(type);
  int status = -1, instance = 0;
  const int links[][2] = {{21, 22}, {22, 23}, {23, 24}, {24, 25}, {25, 26},
                          {26, 27}, {27, 28}, {28, 29}, {27, 30}};
  for (const auto& link : links) {
    NEWASU(link[0], link[1], instance, status);
    ASSERT_EQ(status, 0);
  }
  print_to(false);
  PRIASU(0, 1, false, {16, 1, 131}, 60, status);
  EXPECT_EQ(status, 0);
  const Page lines = printed_table();
  ASSERT_EQ(lines.size(), 4u + 3u);
  EXPECT_EQ(lines[5], std::string(127, ' ') + "!");
  EXPECT_EQ(lines[6], std::string(127, ' ') + "!---");
}

// ---- PRIASS

TEST_F(Listings, PriassListsTheIncludedSuperelements) {
  two_levels();
  for (bool screen : {true, false}) {
    SCOPED_TRACE(screen);
    print_to(screen);
    PRIASS(screen, screen ? 24 : 60, 'F', 3, 'F', 1, kOrthoTolerance, kAngleTolerance);
    if (screen) {
      EXPECT_EQ(shown(), page("priass"));
    } else {
      EXPECT_EQ(printed_table(), page("priass"));
      EXPECT_TRUE(testkit::has_text(printed(), "ASSEMBLY LOWER SUPER EL."));
    }
  }
}

// An assembly without included superelements, and a first-level superelement whose basic element
// gives no row.
TEST_F(Listings, PriassWithoutIncludedSuperelementsReportsAnEmptyTable) {
  two_levels();
  int status = -1;
  NEWSEL(5, 0, status);
  ASSERT_EQ(status, 0);
  for (int type : {5, 1}) {
    SCOPED_TRACE(type);
    select(type);
    pgtest::issued().clear();
    print_to(true);
    PRIASS(true, 24, 'F', 3, 'F', 1, kOrthoTolerance, kAngleTolerance);
    EXPECT_TRUE(said("ASSEMBLY TABLE OF LOWER LEVEL SUPER ELEMENTS IS EMPTY"));
    EXPECT_EQ(shown(), Page{});
  }
  pgtest::issued().clear();
  print_to(false);
  PRIASS(false, 60, 'F', 3, 'F', 1, kOrthoTolerance, kAngleTolerance);
  EXPECT_FALSE(said("ASSEMBLY TABLE OF LOWER LEVEL SUPER ELEMENTS IS EMPTY"));
  const Page lines = printed();
  EXPECT_FALSE(testkit::has_text(lines, "ASSEMBLY LOWER SUPER EL.")) << "the headings are cleared";
  EXPECT_FALSE(testkit::has_text(lines, "SUP.EL"));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Page(lines.end() - 4, lines.end()),
            (Page{"", "", "", "ASSEMBLY TABLE OF LOWER LEVEL SUPER ELEMENTS IS EMPTY"}));
}

// On the screen the listing pages by its page-length argument: with 8, the second row asks
// "CONTINUE OR END"; END ends the table, CONTINUE shows the heading again with the row.
TEST_F(Listings, PriassPagesTheScreenItself) {
  two_levels();
  const Page& all = page("priass");
  const Page heading(all.begin(), all.begin() + 6);
  for (const char* answer : {"END", "CONTINUE"}) {
    SCOPED_TRACE(answer);
    answers({answer});
    print_to(true);
    PRIASS(true, 8, 'F', 3, 'F', 1, kOrthoTolerance, kAngleTolerance);
    EXPECT_TRUE(asked());
    Page want = heading;
    want.push_back(all[6]);
    if (std::string(answer) == "CONTINUE") {
      want.insert(want.end(), heading.begin(), heading.end());
      want.push_back(all[7]);
    }
    EXPECT_EQ(shown(), want);
  }
}

TEST_F(Listings, PriassStopsOnAMatrixThatIsNoRotation) {
  two_levels();
  int element = IPNONE;
  GSQEL(1, element);
  const TransformationMatrix scaled = {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
  PELTMT(element, scaled);
  print_to(true);
  EXPECT_EXIT(fstest::must_stop([] { PRIASS(true, 24, 'F', 3, 'F', 1, kOrthoTolerance, kAngleTolerance); }),
              ::testing::ExitedWithCode(1),
              "IN ROUTINE: PRIASS(.|\n)*ERROR WHEN DECODING TRANSFORMATION MATRIX(.|\n)*IERR =    -3");
}

// ---- PRICPU

// The three cost branches (super degrees of freedom below half the free ones, between half and
// all, and more), their times split into days, hours, minutes and whole seconds, and the TOTAL row.
TEST_F(Listings, PricpuEstimatesEachSuperelementAndTheTotal) {
  estimate_models();
  print_to(true);
  int status = -1;
  PRICPU(true, 1, 0, 0, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(shown(), page("pricpu"));
  EXPECT_EQ(current_type(), 12);
  print_to(false);
  PRICPU(false, 1, 0, 0, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(printed_table(), unmarked(page("pricpu")));
  EXPECT_TRUE(testkit::has_text(printed(), "MATRIX REDUCTION ESTIMATES"));
  EXPECT_TRUE(testkit::has_text(printed(), std::string(26, '=')));
}

// One type lists its superelements without a TOTAL row; a type without superelements only the
// headings.
TEST_F(Listings, PricpuOfOneType) {
  estimate_models();
  const Page& all = page("pricpu");
  const Page heading(all.begin(), all.begin() + 5);
  struct Case {
    int type;
    Page rows;
  };
  for (const Case& c : {Case{12, {all[6]}}, Case{99, {}}}) {
    SCOPED_TRACE(c.type);
    print_to(true);
    int status = -1;
    PRICPU(true, 1, 0, c.type, 0, status);
    EXPECT_EQ(status, 0);
    Page want = heading;
    want.insert(want.end(), c.rows.begin(), c.rows.end());
    EXPECT_EQ(shown(), want);
    EXPECT_EQ(current_type(), 12);
  }
}

// END at the paging prompt before the TOTAL row ends the listing, and the superelement current
// before it is current again.
TEST_F(Listings, PricpuEndAtThePromptRestoresTheCurrentSuperelement) {
  estimate_models();
  answers({"END"});
  print_to(true, 10);  // room for the heading and three rows
  int status = -1;
  PRICPU(true, 1, 0, 0, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(asked());
  const Page& all = page("pricpu");
  EXPECT_EQ(shown(), Page(all.begin(), all.end() - 1));
  EXPECT_EQ(current_type(), 12);
}

// The solver number chooses the heading's words.
TEST_F(Listings, PricpuHeadingNamesTheSolver) {
  two_levels();
  const std::string lumora = page("pricpu")[1];
  struct Case {
    int solver;
    std::string line;
  };
  for (const Case& c : {Case{1, lumora}, Case{2, lumora.substr(0, 65) + "BY DUNARO:"},
                        Case{3, lumora.substr(0, 65) + "   RETRACKING"}}) {
    SCOPED_TRACE(c.solver);
    print_to(true);
    int status = -1;
    PRICPU(true, c.solver, 0, 99, 0, status);
    const Page lines = shown();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], c.line);
  }
}

TEST_F(Listings, PricpuOfAModelWithoutSuperelements) {
  print_to(true);
  int status = -1;
  PRICPU(true, 1, 0, 0, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(said("NO SUPER ELEMENTS IN FILE"));
  EXPECT_EQ(shown(), Page{});
  print_to(false);
  PRICPU(false, 1, 0, 0, 0, status);
  // The table heading is set before the count, so the page that the message starts carries it.
  Page want(page("pricpu").begin(), page("pricpu").begin() + 5);
  want.insert(want.end(), {"", "", "", "NO SUPER ELEMENTS IN FILE"});
  EXPECT_EQ(printed_table(), want);
}

}  // namespace
}  // namespace korval
