// The transformation, linear-dependency and inequality listings, on superelement 7 of a fresh
// model (an assembly of superelement 12, so of level 2): pages in the print file against the
// golden pages, and on the screen the empty-table messages and the paging prompt.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "interface/listing.h"
#include "interface/listings.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "platform/windows.h"
#include "shell/shellstate.h"
#include "shell/textwin.h"
#include "support/files.h"
#include "support/numbra.h"
#include "support/print.h"
#include "support/units.h"
#include "tests/cmdinput/feed.h"
#include "tests/modeldb/pgfixture.h"
#include "tests/testkit/golden.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

constexpr int kPrintUnit = 14;
constexpr int kBoundary = 2;
constexpr int kInequalityChain = 124;
constexpr int kNameOfTransformation = 115;
constexpr int kPairs = 42;

// The golden pages: "page NAME" and the page's records between bars.
std::map<std::string, std::vector<std::string>> golden_pages() {
  std::map<std::string, std::vector<std::string>> pages;
  std::ifstream in(std::string(KORVAL_GOLDEN_DIR) + "/lsttrans.txt");
  EXPECT_TRUE(in) << "golden pages missing";
  std::vector<std::string>* page = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("page ", 0) == 0)
      page = &pages[line.substr(5)];
    else if (page != nullptr)
      page->push_back(testkit::unbar(line));
  }
  return pages;
}

class TransListings : public pgtest::InSuperelement<7> {
 public:
  void SetUp() override {
    pgtest::InSuperelement<7>::SetUp();
    int status = -1, instance = 0;
    NEWASU(0, 7, instance, status);
    ASSERT_EQ(status, 0);
    NEWSEL(12, 0, status);
    ASSERT_EQ(status, 0);
    NEWASU(0, 12, instance, status);
    NEWASU(7, 12, instance, status);
    ASSERT_EQ(status, 0);
    select();
    reset_print();
    reset_listing();
    CreatePrintWindow("KORVAL  7.5-01", 0);
    platform::set_terminal_is_screen(true);  // a person at the terminal answers the paging prompt
    INIPRT();
    answers({});
  }
  void TearDown() override {
    reset_print();
    pgtest::InSuperelement<7>::TearDown();
  }

  // The terminal's lines, which answer the paging prompt; a command runs.
  void answers(const std::vector<std::string>& lines) {
    ASSERT_TRUE(testkit::open_terminal(dir_, lines));
    reset_cmdinput();
    TRMINI(10, 10000000, kStdInputUnit, kStdOutputUnit);
    cmd_state().command_active = true;
  }

  // The print file's page as PRINT sets it up, without the main heading (it holds today's date).
  void file_page() {
    int iostat = -1;
    OPNPRT(kPrintUnit, dir_.prefix(), "OUT", ".LIS", "NEW", iostat);
    ASSERT_EQ(iostat, 0);
    INIUNI(kPrintUnit);
    INIPAG(60, 131, 1, 1);
  }
  // The print file's records without trailing blanks, the form feed as "<FF>".
  std::vector<std::string> file_lines() {
    unit_flush(kPrintUnit);
    std::vector<std::string> lines;
    for (const std::string& line : testkit::lines_of(dir_.file("OUT.LIS")))
      lines.push_back(line == "\f" ? "<FF>" : testkit::trim_right(line));
    return lines;
  }

  // The print window's page as PRINT sets it up.
  static void screen_page() {
    INIUNI(kStdOutputUnit);
    INIPAG(24, 79, 1, 1);
  }
  // The print window's lines.
  static std::vector<std::string> screen_lines() {
    const ShellState& shell = shell_state();
    std::vector<std::string> lines;
    if (shell.print_window < 0) return lines;
    const std::string text =
        platform::window_text(shell.text_windows[static_cast<std::size_t>(shell.print_window)].window);
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(testkit::trim_right(text.substr(at, end - at)));
    return lines;
  }

  // A node (12, 1, number) with a boundary-condition record of codes.
  static int node(int number, const DofCodes& codes) {
    const std::array<float, 3> xyz = {static_cast<float>(number), 0, 0};
    int node = IPNONE, status = -1, record = IPNONE;
    NEWNOD({12, 1, number}, xyz, node, status);
    EXPECT_EQ(status, 0);
    NEWBND(0, codes, node, IPNONE, record, status);
    EXPECT_EQ(status, 0);
    PNODIP(node, 0, kBoundary, record);
    return node;
  }

  // Factor (i, j) of dependent's degree of freedom i on independent's j, stored as the
  // LINEAR-DEPENDENCY command stores it: the chain's head kept in the dependent's record.
  static void depend(int dependent, int independent, int i, int j, float factor) {
    int boundary = IPNONE, number = 0, owner = IPNONE, head = IPNONE, status = -1;
    DofCodes codes{};
    GNODIP(dependent, 0, kBoundary, boundary);
    GBNDP(boundary, number, codes, owner, head);
    const std::array<int, 1> pointers = {independent};
    const std::array<std::int32_t, 1> integers = {0};
    NEWDEP(head, 0, dependent, 0, pointers, integers, 1, factor, i, j, status);
    ASSERT_EQ(status, 0);
    PBNDP(boundary, number, codes, owner, head);
  }

  // Nodes 1-4; node 1 depends on nodes 2 and 3, node 4 on node 2.
  void dependencies() {
    const DofCodes dependent = {3, 3, 3, 0, 0, 3}, independent = {101, 101, 101, 0, 101, 101};
    n1 = node(1, dependent);
    n2 = node(2, independent);
    n3 = node(3, independent);
    n4 = node(4, dependent);
    depend(n1, n2, 1, 1, 0.25F);
    depend(n1, n2, 2, 2, 0.25F);
    depend(n1, n2, 1, 5, 2.5F);
    depend(n1, n3, 1, 1, 0.75F);
    depend(n1, n3, 2, 2, 0.75F);
    depend(n1, n3, 3, 3, -1.5F);
    depend(n4, n2, 6, 6, 1.0F);
  }

  // An inequality record of dependent on independent with pairs {(row, column), (code, value)}.
  static int inequality(int dependent, int independent,
                        const std::vector<std::pair<std::pair<int, int>, std::pair<int, float>>>& pairs) {
    std::array<float, kPairs> values{};
    std::array<std::int32_t, kPairs> codes{};
    for (const auto& [at, pair] : pairs) {
      const std::size_t k = static_cast<std::size_t>((at.first - 1) * 6 + at.second - 1);
      codes[k] = pair.first;
      values[k] = pair.second;
    }
    int record = IPNONE, status = -1;
    NEWIEQ(dependent, independent, values, codes, record, status);
    EXPECT_EQ(status, 0);
    return record;
  }

  // Node 1 with two inequalities (on nodes 2 and 3), node 4 with one (on node 2).
  void inequalities() {
    dependencies();
    const int first = inequality(
        n1, n2, {{{7, 1}, {1, 5.0F}}, {{2, 1}, {2, 1.5F}}, {{2, 4}, {3, 0.5F}}, {{6, 3}, {-1, -2.0F}}});
    const int second = inequality(n1, n3, {{{1, 6}, {3, 1.0F}}});
    PLKIEQ(first, second);
    PNODIP(n1, 0, kInequalityChain, first);
    PNODIP(n4, 0, kInequalityChain, inequality(n4, n2, {{{4, 2}, {0, 0.125F}}}));
  }

  // A transformation with number, matrix and kind, named when name is not empty.
  static int transformation(int number, const TransformationMatrix& matrix, int kind,
                            const std::string& name) {
    int record = IPNONE, status = -1;
    NEWTRN(number, matrix, record, status);
    EXPECT_EQ(status, 0);
    PTRNKD(record, kind);
    if (!name.empty()) {
      int named = IPNONE;
      bool found = true;
      NEWNAM(name, static_cast<int>(name.size()), named, found, status);
      EXPECT_EQ(status, 0);
      PTRNIP(record, kNameOfTransformation, named);
    }
    return record;
  }

  // The identity; a quarter turn about Z with a translation, cylindrical; the mirror about the XY
  // plane; a matrix that is no rotation, spherical.
  void transformations() {
    transformation(1, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 1, "");
    t2 = transformation(2, {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 20, 30}, 2, "RING");
    t3 = transformation(3, {1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 5}, 1, "MIRROR");
    TransformationMatrix twos{};
    twos.fill(2.0F);
    transformation(4, twos, 3, "");
  }

  // A node with fixed translations and no dependency.
  void fixed_node() { node(1, {1, 1, 1, 0, 0, 0}); }
  // A transformation without a name.
  void unnamed_transformation() { transformation(1, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 1, ""); }

  int n1 = IPNONE, n2 = IPNONE, n3 = IPNONE, n4 = IPNONE, t2 = IPNONE, t3 = IPNONE;
};

// Every listing in the print file against its golden page.
TEST_F(TransListings, PrintFilePagesMatchTheGoldenPages) {
  transformations();
  inequalities();
  PNODTG(n4, 3, 1);
  const std::map<std::string, std::function<void()>> listings = {
      {"trn-mode2", [] { PRITRN(2, false, 60, 'F', 3, 0.0F, 0.01F, IPNONE, false); }},
      {"trn-mode1", [] { PRITRN(1, false, 60, 'F', 3, 0.0F, 0.01F, IPNONE, false); }},
      {"trn-mode1-names", [] { PRITRN(1, false, 60, 'F', 3, 0.0F, 0.01F, IPNONE, true); }},
      {"dep-mode1", [] { PRIDEP(1, false, 60, 'F', 3, 0, 0); }},
      {"dep-mode2", [] { PRIDEP(2, false, 60, 'F', 3, 0, 0); }},
      {"dep-mode1-tagged", [] { PRIDEP(1, false, 60, 'F', 3, 3, 1); }},
      {"ieq-mode1", [] { PRIIEQ(1, false, 60, 'F', 3, 0, 0); }},
  };
  const auto pages = golden_pages();
  ASSERT_EQ(pages.size(), listings.size());
  for (const auto& [name, list] : listings) {
    SCOPED_TRACE(name);
    file_page();
    list();
    ASSERT_TRUE(pages.count(name));
    EXPECT_EQ(file_lines(), pages.at(name));
    int iostat = 0;
    CLSPRT(kPrintUnit, iostat);
    std::remove(dir_.file("OUT.LIS").c_str());
  }
}

// One transformation by its pointer, on the screen: only its group, without the print file's
// leading blank and without sub heading.
TEST_F(TransListings, OneTransformationOnTheScreen) {
  transformations();
  screen_page();
  PRITRN(2, true, 24, 'F', 3, 0.0F, 0.01F, t3, false);
  const std::vector<std::string> want = {
      "",
      " Transformation number:                3",
      "    T:                    1.000        0.000        0.000        0.000",
      "                          0.000        1.000        0.000        0.000",
      "                          0.000        0.000       -1.000        5.000",
      ""};
  EXPECT_EQ(screen_lines(), want);
  EXPECT_TRUE(pgtest::issued().empty());
}

// Mode 5 follows the node-pointer tree: a node with a second triplet is listed again under that
// triplet's external number, after the nodes whose triplets come first.
TEST_F(TransListings, DependenciesByTheNodePointerTree) {
  dependencies();
  int node = n1, status = -1;
  NEWNTP({12, 2, 7}, node, status);
  ASSERT_EQ(status, 0);
  file_page();
  PRIDEP(5, false, 60, 'F', 3, 0, 0);
  const std::vector<std::string> lines = file_lines();
  EXPECT_EQ(lines.size(), 10u + 5 * 6);
  EXPECT_TRUE(testkit::in_order(
      lines, {"        1         2 TX    0.250", "                  3 TX    0.750", "        4         2 TX",
              "        7         2 TX    0.250", "                  3 TX    0.750"}));
}

// Nothing to list: on the screen the empty-table message and no lines, in the print file neither
// lines nor message. PRIIEQ prints nothing in any mode but 1, not even the message.
struct EmptyCase {
  const char* what;
  void (*model)(TransListings&);
  void (*list)(bool screen);
  const char* message;  // on the screen; empty for none
};

const EmptyCase kEmptyCases[] = {
    {"no transformation", [](TransListings&) {},
     [](bool s) { PRITRN(2, s, 24, 'F', 3, 0.0F, 0.01F, IPNONE, false); },
     "TRANSFORMATION               TABLE IS EMPTY"},
    {"none named", [](TransListings& t) { t.unnamed_transformation(); },
     [](bool s) { PRITRN(1, s, 24, 'F', 3, 0.0F, 0.01F, IPNONE, true); },
     "TRANSFORMATION               TABLE IS EMPTY"},
    {"no dependency", [](TransListings& t) { t.fixed_node(); },
     [](bool s) { PRIDEP(1, s, 24, 'F', 3, 0, 0); }, "NODE LINEAR DEPENDENCY TABLE IS EMPTY"},
    {"no tagged dependent", [](TransListings& t) { t.dependencies(); },
     [](bool s) { PRIDEP(2, s, 24, 'F', 3, 1, 1); }, "NODE LINEAR DEPENDENCY TABLE IS EMPTY"},
    {"dependency mode 4", [](TransListings& t) { t.dependencies(); },
     [](bool s) { PRIDEP(4, s, 24, 'F', 3, 0, 0); }, "NODE LINEAR DEPENDENCY TABLE IS EMPTY"},
    {"no inequality", [](TransListings& t) { t.dependencies(); },
     [](bool s) { PRIIEQ(1, s, 24, 'F', 3, 0, 0); }, "NODE LINEAR DEPENDENCY TABLE IS EMPTY"},
    {"inequality mode 2", [](TransListings& t) { t.inequalities(); },
     [](bool s) { PRIIEQ(2, s, 24, 'F', 3, 0, 0); }, ""},
};

class EmptyListings : public TransListings, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyListings, MessageOnTheScreenOnlyAndNoLines) {
  const EmptyCase& c = GetParam();
  c.model(*this);
  screen_page();
  pgtest::issued().clear();
  c.list(true);
  EXPECT_TRUE(screen_lines().empty());
  const std::string message = c.message;
  if (message.empty())
    EXPECT_TRUE(pgtest::issued().empty());
  else
    EXPECT_TRUE(pgtest::was_issued(message));
  file_page();
  pgtest::issued().clear();
  c.list(false);
  EXPECT_TRUE(file_lines().empty());
  EXPECT_TRUE(pgtest::issued().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyListings, ::testing::ValuesIn(kEmptyCases),
                         [](const ::testing::TestParamInfo<EmptyCase>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

// On a 24-line screen the heading (6 lines) and two groups of 7 fill 20 lines; the third group
// would leave fewer than two free lines, so the prompt comes: END ends the listing there,
// CONTINUE shows the heading again and the third group. An abort ends it before the first group.
struct PagingCase {
  std::vector<std::string> answers;
  bool active;
  std::size_t lines;
  int headings;
  bool asked;
};

class ScreenPaging : public TransListings, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(ScreenPaging, PromptBetweenGroups) {
  const PagingCase& c = GetParam();
  dependencies();
  answers(c.answers);
  cmd_state().command_active = c.active;
  screen_page();
  PRIDEP(1, true, 24, 'F', 3, 0, 0);
  const std::vector<std::string> lines = screen_lines();
  EXPECT_EQ(lines.size(), c.lines);
  EXPECT_EQ(testkit::count_holding(lines, "SUPER ELEMENT TYPE:        7  LEVEL:        2"), c.headings);
  EXPECT_EQ(testkit::count_holding(lines, "RZ                                            1.000"),
            c.lines == 33 ? 1 : 0);
  unit_flush(kStdOutputUnit);
  EXPECT_EQ(testkit::has_text(testkit::lines_of(dir_.file("terminal.out")), "CONTINUE or END"), c.asked);
}

INSTANTIATE_TEST_SUITE_P(Answers, ScreenPaging,
                         ::testing::Values(PagingCase{{"END"}, true, 20, 1, true},
                                           PagingCase{{"CONTINUE"}, true, 33, 2, true},
                                           PagingCase{{}, false, 6, 1, false}));

}  // namespace
}  // namespace korval
