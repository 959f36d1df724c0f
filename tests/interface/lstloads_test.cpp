// The load listings on a model built through put/get: node loads by load case and by node in
// every mode, the value forms, the zeros flag, the kind, tag and case selections, the batches
// of a small capacity, the stops on kinds that are no node load's; the loads overview in its
// four modes; the load-case combinations with their own paging; the empty-table messages.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "interface/listing.h"
#include "interface/listings.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "platform/windows.h"
#include "shell/shellstate.h"
#include "shell/textwin.h"
#include "support/files.h"
#include "support/print.h"
#include "support/units.h"
#include "tests/cmdinput/feed.h"
#include "tests/modeldb/pgfixture.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using testkit::has_text;

constexpr int kType = 7;
constexpr int kPrintUnit = 14;

using Values = std::array<float, 12>;

// Node-load kinds and sub-kinds as the load command stores them.
constexpr int kPrescribed = 1, kForce = 3, kTemperature = 5;

// The lines of a golden page, without its leading comment lines.
std::vector<std::string> golden(const std::string& name) {
  const std::string path = std::string(KORVAL_GOLDEN_DIR) + "/" + name;
  EXPECT_TRUE(std::ifstream(path).good()) << name;
  return testkit::lines_after_comments(path);
}

// text without trailing blanks.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

class LoadListings : public pgtest::InSuperelement<kType> {
 protected:
  void SetUp() override {
    pgtest::InSuperelement<kType>::SetUp();
    int instance = 0, status = -1;
    NEWASU(0, kType, instance, status);
    ASSERT_EQ(status, 0);
    reset_listing();
    answer({});
  }
  void TearDown() override {
    reset_print();
    for (int unit : {kPrintUnit, kStdInputUnit, kStdOutputUnit}) unit_close(unit);
    pgtest::InSuperelement<kType>::TearDown();
  }

  // The terminal's answers to the paging prompts, on a fresh terminal.
  void answer(const std::vector<std::string>& lines) {
    unit_close(kStdInputUnit);
    unit_close(kStdOutputUnit);
    std::remove(dir_.file("terminal.out").c_str());
    reset_cmdinput();
    ASSERT_TRUE(testkit::open_terminal(dir_, lines));
    TRMINI(10, 10000000, kStdInputUnit, kStdOutputUnit);
  }

  // The print module as PRINT sets it up: a fresh 24 x 79 print window or a fresh 60 x 131 print
  // file.
  void page(bool screen) {
    screen_ = screen;
    reset_print();
    INIPRT();
    if (screen) {
      ResetTextWindows();
      CreatePrintWindow("KORVAL", 0);
      platform::set_terminal_is_screen(true);  // a person at the terminal answers the paging prompt
    } else {
      unit_close(kPrintUnit);
      file_ = "LOADS" + std::to_string(++files_);
      int iostat = -1;
      OPNPRT(kPrintUnit, dir_.prefix(), file_, ".LIS", "NEW", iostat);
      ASSERT_EQ(iostat, 0);
      INIUNI(kPrintUnit);
    }
    INIPAG(screen ? 24 : 60, screen ? 79 : 131, 1, 1);
    pgtest::issued().clear();
  }

  // What the listing printed, without trailing blanks.
  std::vector<std::string> printed() {
    std::vector<std::string> lines;
    if (screen_) {
      const std::string text =
          platform::window_text(shell_state().text_windows.at(shell_state().print_window).window);
      std::size_t at = 0;
      while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(trimmed(text.substr(at, end - at)));
        at = end + 1;
      }
    } else {
      unit_flush(kPrintUnit);
      for (const std::string& line : testkit::lines_of(dir_.file(file_ + ".LIS")))
        lines.push_back(trimmed(line));
    }
    return lines;
  }

  // The prompts and answers on the terminal.
  std::vector<std::string> terminal() {
    unit_flush(kStdOutputUnit);
    return testkit::lines_of(dir_.file("terminal.out"));
  }

  // A node with external number 100 + n (internal number n when made in order).
  static int node(int n) {
    const std::array<float, 3> xyz = {static_cast<float>(n), 0, 0};
    int node = IPNONE, status = -1;
    NEWNOD({kType, 1, 100 + n}, xyz, node, status);
    EXPECT_EQ(status, 0);
    return node;
  }

  // A node load as the load command stores it: kind 2 on the node with the index values (kind,
  // index); the integers are the value form and, but for a force, the sub-kind.
  static int node_load(int number, int node, int kind, int sub_kind, int form, const Values& values) {
    const std::array<std::int32_t, 1> key = {kind};
    const int ni = kind == kForce ? 1 : 2;
    int record = IPNONE, status = -1;
    NEWLOD(number, 2, node, 2, key, ni, 12, record, status);
    EXPECT_EQ(status, 0);
    const std::array<std::int32_t, 2> integers = {form, sub_kind};
    PLODAR(record, ni, integers, 12, values);
    return record;
  }

  // A load of database kind (1 inertia, 4 element) with the index values (kind, index), the
  // integers form 0 and sub_kind.
  static void other_load(int number, int database_kind, int object, int kind, int sub_kind) {
    const std::array<std::int32_t, 1> key = {kind};
    int record = IPNONE, status = -1;
    NEWLOD(number, database_kind, object, 2, key, 2, 3, record, status);
    ASSERT_EQ(status, 0);
    const std::array<std::int32_t, 2> integers = {0, sub_kind};
    const std::array<float, 3> reals = {1, 2, 3};
    PLODAR(record, 2, integers, 3, reals);
  }

  // Sets the selection mark of load case number.
  static void mark(int number, int value) {
    int load_case = IPNONE;
    GIPLCA(number, load_case);
    ASSERT_NE(load_case, IPNONE);
    PLCADT(load_case, 217, value);
  }

  // Nodes 101-103 with loads in load cases 1-3: forces in case 1 (node 101 before 103, two on
  // 101, the second complex), prescribed values in amplitude and phase in case 2 and a force and a
  // temperature in case 3, the loads of node 102 in case 2 made before its load in case 3.
  void standard_loads() {
    const int n1 = node(1), n2 = node(2), n3 = node(3);
    node_load(1, n1, kForce, 0, 0, {100});
    node_load(1, n1, kForce, 0, 1, {0, 5, 0, 0, 0, 0, 0, -5});
    node_load(1, n3, kForce, 0, 0, {1.5F, 0, -2, 0, 0, 10});
    node_load(2, n2, kPrescribed, 1, 2, {0.001F, 0, 0, 0, 0, 0, 45});
    node_load(2, n2, kPrescribed, 3, 3, {2, 0, 0, 0, 0, 0, 1.5708F});
    node_load(3, n2, kForce, 0, 0, {0, 0, 0, 0, 0, -3.25F});
    node_load(3, n3, kTemperature, 1, 0, {20});
  }

  // PRILND with PRINT's number format and capacity.
  static void node_loads(int mode, bool screen, bool zeros = false, int kind = 0, int tag_number = 0,
                         int tag_value = 0, bool case_selection = false, int capacity = 500) {
    std::vector<int> heads(static_cast<std::size_t>(capacity) + 1), keys(heads.size());
    PRILND(mode, screen, false, screen ? 24 : 60, 'F', 4, zeros, kind, tag_number, tag_value, case_selection,
           1, capacity, heads, keys);
  }

  testkit::TempDir dir_{"lstloads"};
  bool screen_ = true;
  std::string file_;
  int files_ = 0;
};

// ---- PRILND

TEST_F(LoadListings, NodeLoadsByLoadCaseInThePrintFile) {
  standard_loads();
  page(false);
  node_loads(1, false);
  EXPECT_EQ(printed(), golden("lstloads_prilnd_cases.lis"));
}

TEST_F(LoadListings, NodeLoadsByNodeWithCaseSelection) {
  standard_loads();
  mark(2, 1);
  mark(3, 1);
  page(true);
  node_loads(4, true, false, 0, 0, 0, true);
  EXPECT_EQ(printed(), golden("lstloads_prilnd_node.scr"));
}

TEST_F(LoadListings, NodeLoadsWithTripletsForOneKind) {
  standard_loads();
  mark(1, 1);
  page(true);
  node_loads(5, true, false, kForce, 0, 0, true);
  EXPECT_EQ(printed(), golden("lstloads_prilnd_triplets.scr"));
}

// Modes 2 and 3 number the nodes externally by node and internally by load case; the zeros flag
// prints the zero components of node 101's first force.
TEST_F(LoadListings, NodeNumbersAndZeros) {
  standard_loads();
  const std::string zero = "        0.0000";
  const std::string first_force = "FORCE           TX TY TZ :       100.0000";
  struct Case {
    int mode;
    bool zeros;
    std::string line;
  };
  const Case cases[] = {
      {2, false, "N O D E                  :            101"},
      {2, false, "NODE     INDEX  LOADCASE :            103              1              3"},
      {3, false, "NODE     INDEX  LOADCASE :              3              1              1"},
      {1, false, first_force + std::string(32, ' ') + "REAL"},
      {1, true, first_force + " " + zero + " " + zero + "  REAL"},
      {1, true, "MOMENT          RX RY RZ : " + zero + " " + zero + " " + zero + "  REAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    page(false);
    node_loads(c.mode, false, c.zeros);
    const std::vector<std::string> lines = printed();
    EXPECT_TRUE(testkit::has_line(lines, " " + c.line));
  }
}

// Tag 1 = 1 on node 103 only: its three loads in cases 1 and 3.
TEST_F(LoadListings, TagSelectionKeepsTheTaggedNodes) {
  standard_loads();
  int n3 = IPNONE;
  GSQNOD(3, n3);
  PNODTG(n3, 1, 1);
  page(false);
  node_loads(1, false, false, 0, 1, 1);
  const std::vector<std::string> lines = printed();
  EXPECT_EQ(testkit::count_holding(lines, "NODE     INDEX  LOADCASE :"), 2);
  EXPECT_EQ(testkit::count_holding(lines, "            103"), 2);
  EXPECT_FALSE(has_text(lines, "            101 "));
}

// A load that names an element's local system and a transformation (words no command of this
// program sets) prints both lines and counts one line more for them; the element by its element
// number, the transformation by its number.
TEST_F(LoadListings, LocalSystemAndTransformationLines) {
  const int n1 = node(1), n2 = node(2);
  const std::array<int, 2> ends = {n1, n2};
  int element = IPNONE, transformation = IPNONE, status = -1;
  NEWELB(15, 42, true, ends, 2, element, status);
  ASSERT_EQ(status, 0);
  const std::array<float, 12> turn = {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0};
  NEWTRN(9, turn, transformation, status);
  ASSERT_EQ(status, 0);
  const int record = node_load(1, n1, kForce, 0, 0, {1});
  const LoadLayout& l = pg_layouts().load;
  pg_put_word(l.data_type, record, l.data_item_integer, 2, "TEST");
  pg_put_word(l.data_type, record, l.data_item_pointer, element, "TEST");
  pg_put_word(l.data_type, record, l.data_item_pointer2, transformation, "TEST");
  page(false);
  node_loads(1, false);
  const std::vector<std::string> lines = printed();
  EXPECT_TRUE(testkit::in_order(
      lines, {" NODE     INDEX  LOADCASE :            101              1              1",
              " LOCAL CO. SY. OF ELEMENT :             42", " TRANSF. CO. SY.          :              9",
              " FORCE           TX TY TZ :         1.0000" + std::string(32, ' ') + "REAL"}));
}

// Capacity 2: batches of three heads. Seven nodes loaded in order come out of the load case's
// chain last first, so the batches are 7-5, 4-2 and 1, each sorted; every load is printed and the
// message comes once per full batch.
TEST_F(LoadListings, SmallCapacityPrintsEveryLoadInSortedBatches) {
  for (int n = 1; n <= 7; ++n) node_load(1, node(n), kForce, 0, 0, {static_cast<float>(n)});
  auto order = [this] {
    std::vector<int> numbers;
    for (const std::string& line : printed())
      if (line.starts_with(" NODE     INDEX  LOADCASE :"))
        numbers.push_back(std::atoi(line.substr(28, 14).c_str()));
    return numbers;
  };
  page(false);
  node_loads(1, false, false, 0, 0, 0, false, 2);
  EXPECT_EQ(order(), (std::vector<int>{105, 106, 107, 102, 103, 104, 101}));
  EXPECT_EQ(testkit::count_holding(pgtest::issued(), "OUTPUT IS NOT COMPLETELY SORTED"), 2);
  // Seven heads fit a batch of capacity 6: sorted, no message.
  page(false);
  node_loads(1, false, false, 0, 0, 0, false, 6);
  EXPECT_FALSE(pgtest::was_issued("OUTPUT IS NOT COMPLETELY SORTED"));
  EXPECT_EQ(order(), (std::vector<int>{101, 102, 103, 104, 105, 106, 107}));
}

// END at the paging prompt ends the listing on the screen; CONTINUE goes on to the last block.
TEST_F(LoadListings, ScreenPagingEndsOnEnd) {
  for (int n = 1; n <= 8; ++n) node_load(1, node(n), kForce, 0, 0, {1});
  answer({"END"});
  page(true);
  node_loads(1, true);
  // 6 lines for the first block, 4 for each other: five blocks fill 22 lines, the sixth asks.
  EXPECT_EQ(testkit::count_holding(printed(), "NODE     INDEX"), 5);
  EXPECT_TRUE(has_text(terminal(), "CONTINUE or END"));
  answer({"CONTINUE"});
  page(true);
  node_loads(1, true);
  EXPECT_EQ(testkit::count_holding(printed(), "NODE     INDEX"), 8);
}

TEST_F(LoadListings, NoNodeLoadsIsReportedOnTheScreenOnly) {
  node(1);
  page(true);
  node_loads(1, true);
  EXPECT_TRUE(pgtest::was_issued("NO NODE LOADS TO BE PRINTED"));
  // Loads of another kind only: nothing to list either.
  node_load(1, node(2), kPrescribed, 1, 0, {1});
  pgtest::issued().clear();
  node_loads(2, true, false, kForce);
  EXPECT_TRUE(pgtest::was_issued("NO NODE LOADS TO BE PRINTED"));
  page(false);
  node_loads(1, false, false, kForce);
  EXPECT_FALSE(pgtest::was_issued("NO NODE LOADS TO BE PRINTED"));
  EXPECT_TRUE(printed().empty());
}

// A kind that is no node load's, a sub-kind outside the kind's, the reserved flag and a mode
// outside 1-5 stop naming PRILND.
TEST_F(LoadListings, NodeLoadMisuseStops) {
  struct Case {
    int kind, sub_kind;
    bool reserved;
    int mode;
  };
  const Case cases[] = {
      {2, 1, false, 1}, {1, 2, false, 2}, {5, 4, false, 1}, {3, 0, true, 1}, {3, 0, false, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "." + std::to_string(c.sub_kind));
    auto run = [&] {
      set_log_comment_hook(testkit::echo_to_stderr);
      node_load(1, node(1), c.kind, c.sub_kind, 0, {1});
      page(true);
      std::vector<int> heads(4), keys(4);
      PRILND(c.mode, true, c.reserved, 24, 'F', 4, false, 0, 0, 0, false, 0, 3, heads, keys);
      std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "IN ROUTINE: PRILND");
  }
}

// ---- PRILOV

TEST_F(LoadListings, OverviewOfNodeLoads) {
  standard_loads();
  page(true);
  PRILOV(2, true, 24, false, false, 0);
  EXPECT_EQ(printed(), golden("lstloads_prilov_nodal.scr"));
}

// Load case 4 with two gravity loads and a rotational acceleration, a node force and element
// loads of every kind (beam distributed twice); load case 5 with nothing but a combination-free
// temperature of a node, marked; the rows of modes 1, 3 and 4 and the zeros flag.
TEST_F(LoadListings, OverviewModesCountByKind) {
  const int n1 = node(1), n2 = node(2);
  const std::array<int, 2> ends = {n1, n2};
  int element = IPNONE, status = -1;
  NEWELB(15, 1, true, ends, 2, element, status);
  ASSERT_EQ(status, 0);
  other_load(4, 1, IPNONE, 1, 0);
  other_load(4, 1, IPNONE, 1, 0);
  other_load(4, 1, IPNONE, 4, 0);
  node_load(4, n1, kForce, 0, 0, {1});
  for (const std::array<int, 2> kind :
       {std::array<int, 2>{4, 1}, {4, 1}, {4, 2}, {2, 0}, {1, 0}, {3, 0}, {5, 0}})
    other_load(4, 4, element, kind[0], kind[1]);
  node_load(5, n2, kTemperature, 1, 0, {1});
  mark(5, 1);
  struct Case {
    int mode;
    bool zeros, selection;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {1,
       false,
       false,
       {"         4           3           1           7", "         5                       1"}},
      {1, true, true, {"         5           0           1           0"}},
      {3, false, false, {"       4         2         1         1         1         1         1", "       5"}},
      {4, false, false, {"         4           2           1", "         5"}},
      {4, true, false, {"         4           2           1", "         5           0           0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    page(false);
    PRILOV(c.mode, false, 60, c.zeros, c.selection, 1);
    std::vector<std::string> rows;
    for (const std::string& line : printed())
      if (line.find_first_of("0123456789") != std::string::npos &&
          line.find_first_not_of(" 0123456789") == std::string::npos)
        rows.push_back(line.substr(1));
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(LoadListings, OverviewEmptyAndMisuse) {
  page(true);
  PRILOV(1, true, 24, false, false, 0);
  EXPECT_TRUE(pgtest::was_issued("NO LOADCASES TO BE PRINTED"));
  // A selection that no load case passes lists nothing either.
  node_load(1, node(1), kForce, 0, 0, {1});
  pgtest::issued().clear();
  PRILOV(1, true, 24, false, true, 1);
  EXPECT_TRUE(pgtest::was_issued("NO LOADCASES TO BE PRINTED"));
  auto run = [](int mode, int kind, int sub_kind) {
    set_log_comment_hook(testkit::echo_to_stderr);
    node_load(2, node(2), kind, sub_kind, 0, {1});
    PRILOV(mode, true, 24, false, false, 0);
    std::exit(0);
  };
  EXPECT_EXIT(run(2, 2, 0), ::testing::ExitedWithCode(1), "IN ROUTINE: PRILOV");
  EXPECT_EXIT(run(5, 3, 0), ::testing::ExitedWithCode(1), "IN ROUTINE: PRILOV");
}

// ---- PRILCO

class Combinations : public LoadListings {
 protected:
  // Instances 3.1 and 4.1 of level 1 included in assembly 7 (level 2), with their superelement
  // elements.
  void SetUp() override {
    LoadListings::SetUp();
    for (int type : {3, 4}) {
      int instance = 0, status = -1;
      NEWSEL(type, 0, status);
      ASSERT_EQ(status, 0);
      NEWASU(0, type, instance, status);
      NEWASU(kType, type, instance, status);
      ASSERT_EQ(status, 0);
      ASSERT_EQ(instance, 1);
      select();
      int element = IPNONE;
      NEWELS(type, 1, 0, 0, 0, element, status);
      ASSERT_EQ(status, 0);
      (type == 3 ? lower3_ : lower4_) = element;
    }
  }

  // A combination entry of load case number: lower load case llc of element with factor.
  static void entry(int number, int element, int llc, float factor) {
    int record = IPNONE, status = -1;
    NEWLOD(number, 9, element, 1, {}, 1, 1, record, status);
    ASSERT_EQ(status, 0);
    const std::array<std::int32_t, 1> lower = {llc};
    const std::array<float, 1> reals = {factor};
    PLODAR(record, 1, lower, 1, reals);
  }

  int lower3_ = IPNONE, lower4_ = IPNONE;
};

TEST_F(Combinations, SevenPairsTakeThreeLines) {
  const float factors[] = {1.0F, 0.5F, 2.0F, -1.0F, 0.25F, 10.0F, 3.0F};
  for (int k = 0; k < 7; ++k) entry(1, lower3_, k + 1, factors[k]);
  entry(1, lower4_, 2, 1.5F);
  entry(2, lower4_, 5, -0.75F);
  node_load(3, node(1), kForce, 0, 0, {1});  // a load case without combination has no row
  page(true);
  PRILCO(true, 24, 'F', 3);
  EXPECT_EQ(printed(), golden("lstloads_prilco.scr"));
}

// Twenty load cases of one line each under the six heading lines: past 22 lines used the listing
// asks CONTINUE OR END; END ends it after 17 rows, CONTINUE shows the rest under a new heading.
TEST_F(Combinations, OwnPagingOnTheScreen) {
  for (int number = 1; number <= 20; ++number) entry(number, lower3_, number, 1.0F);
  struct Case {
    const char* answer;
    int rows, headings;
  };
  for (const Case& c : {Case{"END", 17, 1}, Case{"CONTINUE", 20, 2}}) {
    SCOPED_TRACE(c.answer);
    answer({c.answer});
    page(true);
    PRILCO(true, 24, 'F', 3);
    const std::vector<std::string> lines = printed();
    EXPECT_EQ(testkit::count_holding(lines, "    1.000"), c.rows);
    EXPECT_EQ(testkit::count_holding(lines, "LC      TYPE"), c.headings);
    EXPECT_TRUE(has_text(terminal(), "CONTINUE OR END"));
  }
  // In the print file the print module pages by itself and nothing is asked.
  answer({});
  page(false);
  PRILCO(false, 60, 'F', 3);
  EXPECT_EQ(testkit::count_holding(printed(), "    1.000"), 20);
  EXPECT_FALSE(has_text(terminal(), "CONTINUE OR END"));
}

TEST_F(Combinations, NoCombinationIsReportedOnTheScreen) {
  node_load(1, node(1), kForce, 0, 0, {1});
  page(true);
  PRILCO(true, 24, 'F', 3);
  EXPECT_TRUE(pgtest::was_issued("LOAD CASE COMBINATION TABLE IS EMPTY"));
  page(false);
  PRILCO(false, 60, 'F', 3);
  EXPECT_FALSE(pgtest::was_issued("LOAD CASE COMBINATION TABLE IS EMPTY"));
  EXPECT_TRUE(printed().empty());
}

}  // namespace
}  // namespace korval
