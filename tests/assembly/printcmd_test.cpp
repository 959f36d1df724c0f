// PRINT through the command loop: its dialogues and their refusals, the print file (its opening
// failure, its headings), the STATUS page, the SET listing with the names it takes, and the paging
// prompt of a listing on the screen.
#include "assembly/printcmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assembly/params.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "platform/windows.h"
#include "shell/shellstate.h"
#include "shell/textwin.h"
#include "support/fixtext.h"
#include "support/units.h"
#include "tests/assembly/session.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;
using testkit::ModelState;

constexpr int kFileDestination = 2;

// A SET-listing row: triplet, key count, coordinates in F with 6 decimals, the boundary mark and
// the count of existing degrees of freedom.
std::string set_row(const std::string& triplet_and_keys, const std::string& x, const std::string& y,
                    const std::string& z, char mark, char dofs) {
  return triplet_and_keys + " " + x + " " + y + " " + z + " " + mark + dofs;
}

class Print : public testkit::LoopSession {
 protected:
  std::vector<int> nodes;

  // Assembly 1 current, with one node (12, 1, n) per point.
  void model(const std::vector<std::string>& terminal, const std::vector<std::array<float, 3>>& points) {
    start(terminal);
    assembly_with_nodes(points, nodes);
  }

  // A set named name in the current superelement with the given nodes as members.
  int set_of(const std::string& name, const std::vector<int>& members) {
    int set = IPNONE;
    NEWSET(set);
    DMPNAM(set, name, static_cast<int>(name.size()));
    for (int node : members) NEWMBR(set, 1, 0, pg_layouts().node.type, node);
    return set;
  }

  // The lines of the print window.
  static std::vector<std::string> window() {
    const TextWindow& w = shell_state().text_windows.at(static_cast<std::size_t>(shell_state().print_window));
    const std::string text = platform::window_text(w.window);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  // The records of the print file.
  std::vector<std::string> print_file() { return testkit::lines_of(folder.file("MPRINT.LIS")); }
};

// The STATUS page on the screen: the two file names from column 35 and the three tolerances in
// columns 35-48, six decimals for the letter F; in E the tolerances take seven.
TEST_F(Print, StatusPageOnTheScreen) {
  start({"PRINT STATUS END", "EXIT"});
  CreatePrintWindow("KORVAL", 0);
  PUTC(4, "");
  run();
  const std::vector<std::string> golden = testkit::lines_of(std::string(KORVAL_GOLDEN_DIR) + "/print_status.txt");
  ASSERT_EQ(golden.size(), 6U);
  EXPECT_EQ(window(), golden);
}

TEST_F(Print, StatusPageTakesTheNumberLetter) {
  start({"PRINT STATUS END", "EXIT"});
  CreatePrintWindow("KORVAL", 0);
  PUTC(28, "E");
  PUTR(201, 0.25F);
  run();
  const std::vector<std::string> lines = window();
  ASSERT_EQ(lines.size(), 6U);
  EXPECT_EQ(lines[3], "COORDINATE-TOLERANCE" + std::string(15, ' ') + "2.5000000E-01");
}

// In the print file the STATUS page starts a page with its sub heading under the program's main
// heading, also when an earlier listing left the print module's page partly used.
TEST_F(Print, StatusPageInThePrintFile) {
  start({"PRINT STATUS END", "PRINT STATUS END", "EXIT"});
  PUTI(142, kFileDestination);
  run();
  const std::vector<std::string> records = print_file();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(count_holding(records, "PROGRAM: KORVAL 7.5-01 13-MAY-2014"), 1);
  EXPECT_EQ(count_holding(records, "\f"), 1);
  const std::string model = folder.prefix() + "M.MOD";
  const std::vector<std::string> tail(records.end() - 6, records.end());
  EXPECT_EQ(tail[0], " " + fixtext::pad(fixtext::pad("MODEL FILE", 34) + model, 78));
  EXPECT_EQ(tail[5], " " + fixtext::pad("UNIT-VECTOR-TOLERANCE" + std::string(19, ' ') + "0.001000", 78));
  ASSERT_GE(records.size(), 5U);
  EXPECT_EQ(records[0], "\f");
  EXPECT_EQ(records[3].substr(0, 42), " " + std::string(35, ' ') + "STATUS");
  EXPECT_EQ(records[4].substr(0, 42), " " + std::string(35, ' ') + "======");
}

// A print file that cannot be opened: message -5 with the kind PRINT and the file's name, and the
// command ends with its remaining words.
TEST_F(Print, UnwritablePrintFileEndsTheCommand) {
  start({"PRINT STATUS END", "EXIT"});
  PUTI(142, kFileDestination);
  const std::string missing = folder.file("missing") + "/";
  PUTC(4, missing);
  run();
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "ERROR WHEN OPENING PRINT"));
  EXPECT_TRUE(has_text(out, missing + "MPRINT.LIS"));
  EXPECT_FALSE(has_text(out, "ILLEGAL COMMAND"));
}

// The dialogues' refusals: each is reported, the answer taken back and asked again.
TEST_F(Print, DialoguesRefuseWhatDoesNotExist) {
  struct Case {
    std::vector<std::string> terminal;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"PRINT CPU-TIME-ESTIMATES-IN-REDUCTION 99", "ALL END"}, "SUPER ELEMENT TYPE     99 DONOT EXIST"},
      {{"PRINT SUPER-ELEMENT-HIERARCHY 12 5", "0 1 END"}, "SUPERELEMENT TYPE=      12 INDEX=        5"},
      {{"PRINT TRANSFORMATION 9", "END END"}, "TRANSFORMATION      9 UNDEFINED"},
      {{"PRINT LOAD ALL-LOADCASES 7", "END END"}, "LOADCASE      7 DOES NOT EXIST"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> terminal = c.terminal;
    terminal.push_back("EXIT");
    model(terminal, {{0, 0, 0}});
    run();
    const std::vector<std::string> out = output();
    EXPECT_TRUE(has_text(out, c.message)) << c.terminal[0];
    EXPECT_FALSE(has_text(out, "ILLEGAL COMMAND")) << c.terminal[0];
  }
}

// The listings of the current superelement need one; the word is taken back and PRINT goes on.
TEST_F(Print, CurrentSuperelementListingsNeedOne) {
  start({"PRINT NODE", "STATUS END", "EXIT"});
  CreatePrintWindow("KORVAL", 0);
  run();
  EXPECT_TRUE(has_text(output(), "NO CURRENT SUPER ELEMENT"));
  EXPECT_TRUE(has_text(window(), "COORDINATE-TOLERANCE"));
}

// Load cases chosen by number carry the selection mark 217; the others lose theirs.
TEST_F(Print, ChosenLoadCasesAreMarked) {
  model({"PRINT LOAD ALL-LOADCASES 2 3 END COMBINATIONS END", "EXIT"}, {{0, 0, 0}});
  std::array<int, 3> cases{};
  for (int number = 1; number <= 3; ++number) {
    int record = IPNONE, status = 0;
    const std::array<std::int32_t, 1> key = {3};
    NEWLOD(number, 2, nodes[0], 2, key, 2, 12, record, status);
    ASSERT_EQ(status, 0);
    GIPLCA(number, cases[static_cast<std::size_t>(number - 1)]);
    PLCADT(cases[static_cast<std::size_t>(number - 1)], 217, 1);
  }
  MS5820(true);
  std::array<int, 3> marks{};
  for (std::size_t i = 0; i < 3; ++i) GLCADT(cases[i], 217, marks[i]);
  save_model();
  EXPECT_EQ(marks, (std::array<int, 3>{0, 1, 1}));
}

// The SET listing in the print file: the sub heading, the table heading with the superelement, its
// level and the set's name, then one row per node member in member order.
TEST_F(Print, SetListingInThePrintFile) {
  model({"PRINT SET S1 END", "EXIT"}, {{1.5F, 0, 0}, {0, -2.25F, 0}, {0, 0, 3}});
  PUTI(142, kFileDestination);
  set_of("S1", {nodes[2], nodes[0]});
  int record = IPNONE, status = 0;
  NEWBND(0, {1, 1, 1, 0, 0, -1}, nodes[0], IPNONE, record, status);
  ASSERT_EQ(status, 0);
  PNODIP(nodes[0], 0, 2, record);
  run();
  const std::vector<std::string> records = print_file();
  const std::vector<std::string> expected = {
      " " + std::string(35, ' ') + "NODE COORDINATES",
      " " + std::string(35, ' ') + "================",
      " SUPER ELEMENT TYPE:        1  LEVEL:        2  SET: S1",
      " SUP.EL  SUP.EL  EXT.    # of" + std::string(16, ' ') + "C O O R D I N A T E S" + std::string(11, ' ') + "BOU",
      " TYPE    INDEX   NO.     NODES" + std::string(10, ' ') + "X" + std::string(14, ' ') + "Y" +
          std::string(14, ' ') + "Z" + std::string(6, ' ') + "/ND",
      " ------- ------- ------- ------- -------------- -------------- -------------- --",
      " " + set_row("     12       1       3       1", "      0.000000", "      0.000000", "      3.000000", ' ', '6'),
      " " + set_row("     12       1       1       1", "      1.500000", "      0.000000", "      0.000000", 'X', '5'),
  };
  for (const std::string& line : expected) EXPECT_TRUE(has_text(records, line)) << line;
  ASSERT_GE(records.size(), 2U);
  EXPECT_EQ(records[records.size() - 1], expected[7]);
  EXPECT_EQ(records[records.size() - 2], expected[6]);
}

// SET: a name that belongs to a coordinate system names no set and is asked again; ALL-SETS lists
// every set; with no set at all the answer gets "No set exists.".
TEST_F(Print, SetNamesAndTheirRefusals) {
  model({"PRINT SET CYL", "S1 SET ALL-SETS END", "EXIT"}, {{0, 0, 0}, {1, 0, 0}});
  CreatePrintWindow("KORVAL", 0);
  set_of("S1", {nodes[0]});
  set_of("S2", {nodes[1]});
  int transformation = IPNONE, name = IPNONE, status = 0;
  const std::array<float, 12> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  NEWTRN(1, identity, transformation, status);
  PTRNKD(transformation, 2);
  bool found = false;
  NEWNAM("CYL", 3, name, found, status);
  PNAMP(name, pg_layouts().transformation.type, transformation);
  run();
  EXPECT_TRUE(has_text(output(), "SET CYL      does not exist. Please give a new name"));
  const std::vector<std::string> lines = window();
  EXPECT_EQ(count_holding(lines, "SET: S1"), 2);
  EXPECT_EQ(count_holding(lines, "SET: S2"), 1);

  model({"PRINT SET ALL-SETS END", "EXIT"}, {{0, 0, 0}});
  run();
  EXPECT_TRUE(has_text(output(), "No set exists."));
}

// Wildcards choose every set whose name matches; every one of a name's 64 characters is tested, so
// a second point at character 46 is refused with the caret under it.
TEST_F(Print, SetNamesWithWildcardsAndAllTheirCharacters) {
  const std::string long_name = std::string(9, 'A') + "." + std::string(35, 'B') + "." + std::string(4, 'C');
  const std::string full_name = std::string(9, 'A') + "." + std::string(54, 'B');
  model({"PRINT SET " + long_name, full_name + " SET P&RT* END", "EXIT"}, {{0, 0, 0}});
  CreatePrintWindow("KORVAL", 0);
  set_of(full_name, {nodes[0]});
  set_of("PART1", {nodes[0]});
  set_of("PORT22", {nodes[0]});
  set_of("PAT", {nodes[0]});
  run();
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "Illegal character in " + long_name));
  EXPECT_TRUE(has_text(out, std::string(21 + 45, ' ') + "^"));
  const std::vector<std::string> lines = window();
  EXPECT_TRUE(has_text(lines, "SET: " + full_name.substr(0, 79 - 52)));
  EXPECT_EQ(count_holding(lines, "SET: PART1"), 1);
  EXPECT_EQ(count_holding(lines, "SET: PORT22"), 1);
  EXPECT_EQ(count_holding(lines, "SET: PAT"), 0);
}

// On the screen a long SET listing meets the paging prompt "CONTINUE or END" when a row would leave
// fewer than two free lines of the 24: after 16 rows under the 6 heading lines. END ends the listing
// there; CONTINUE starts a new screen page with the heading and goes on. Without a person at the
// terminal nothing is asked: the listing runs through with the heading on each page, and the word
// after the set name is the SET menu's answer, not a paging answer.
TEST_F(Print, ScreenListingAsksToContinue) {
  struct Case {
    bool person;
    std::string answer;
    int rows;
    int headings;
  };
  for (const Case& c : {Case{true, "END", 16, 1}, Case{true, "CONTINUE", 30, 2}, Case{false, "", 30, 2}}) {
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < 30; ++i) points.push_back({static_cast<float>(i), 0, 0});
    model({"PRINT SET S1 " + c.answer + " END", "EXIT"}, points);
    platform::set_terminal_is_screen(c.person);
    CreatePrintWindow("KORVAL", 0);
    set_of("S1", nodes);
    run();
    const std::vector<std::string> lines = window();
    EXPECT_EQ(count_holding(lines, "SET: S1"), c.headings) << c.answer;
    EXPECT_EQ(count_holding(lines, "       0.000000       0.000000  6"), c.rows) << c.answer;
    const std::string row = std::to_string(c.rows), x = std::to_string(c.rows - 1) + ".000000";
    const std::string triplet = "     12       1" + std::string(8 - row.size(), ' ') + row + "       1";
    EXPECT_TRUE(has_text(lines, set_row(triplet, std::string(14 - x.size(), ' ') + x, "      0.000000",
                                        "      0.000000", ' ', '6')))
        << c.answer;
  }
}

// ALL follows the destination as every listing does. In the print file: the banner, the STATUS
// page and the model's tables, then each superelement's listings in their order under a main
// heading that names it; on the screen the same listings in the print window, and no print file.
// The superelement current before is current again.
TEST_F(Print, AllFollowsTheDestination) {
  for (const bool to_file : {false, true}) {
    SCOPED_TRACE(to_file ? "file" : "screen");
    std::vector<std::string> lines = {"PRINT ALL END", "EXIT"};
    if (to_file) lines.insert(lines.begin(), {"SET PRINT DESTINATION FILE", "END", "END"});
    model(lines, {{0, 0, 0}});
    CreatePrintWindow("KORVAL", 0);
    int record = IPNONE, status = 0;
    NEWBND(0, {1, 1, 1, 0, 0, 0}, nodes[0], IPNONE, record, status);
    PNODIP(nodes[0], 0, 2, record);
    const std::array<float, 12> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    NEWTRN(1, identity, record, status);
    const std::array<std::int32_t, 1> force = {3};
    NEWLOD(1, 2, nodes[0], 2, force, 2, 12, record, status);
    ASSERT_EQ(status, 0);
    MS5820(true);
    int type = 0, index = 0;
    WHCSEL(type, index, status);
    save_model();
    EXPECT_EQ(type, 1);
    const std::string heading = std::string(35, ' ') + "SUPER ELEMENT TYPE: ";
    const std::vector<std::string> in_file = {"Program id   : 7.5-01",
                                              "STATUS",
                                              "COORDINATE-TOLERANCE",
                                              "SUPER EL. TYPES IN MODEL",
                                              "MATRIX REDUCTION ESTIMATES",
                                              heading + "       1",
                                              "NODE COORDINATES",
                                              "NODE BOUNDARY CONDITIONS",
                                              "NODE NUMBERS",
                                              "TRANSFORMATIONS",
                                              "ASSEMBLY TABLE OF LOWER LEVEL SUPER ELEMENTS IS EMPTY",
                                              "LOADS OVERVIEW",
                                              "NODE LOADS",
                                              heading + "      12"};
    const std::vector<std::string> on_screen = {
        "Program id   : 7.5-01",        "MODEL FILE",          "COORDINATE-TOLERANCE",
        "------ROOT-----------1:1.1",   "LOADCASES",           "MFLOP",
        "SUPER ELEMENT TYPE:        1", "FIXED  FIXED  FIXED", "Transformation number:",
        "N U M B E R   O F   N O D A L"};
    const std::vector<std::string>& order = to_file ? in_file : on_screen;
    const std::vector<std::string> records = to_file ? print_file() : window();
    auto at = records.begin();
    for (const std::string& text : order) {
      at = std::find_if(at, records.end(),
                        [&](const std::string& r) { return r.find(text) != std::string::npos; });
      ASSERT_NE(at, records.end()) << text;
    }
    if (!to_file) {
      EXPECT_TRUE(print_file().empty());
      EXPECT_FALSE(has_text(records, heading));
    }
  }
}

}  // namespace
}  // namespace korval
