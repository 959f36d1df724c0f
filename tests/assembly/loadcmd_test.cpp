// The load commands over a real model: node loads (LOAD NODE, CHANGE LOAD NODE) with their
// components, systems and prescribed checks; load-case combinations; LOAD ASSEMBLY along the
// chains of located occurrences; DELETE LOAD.
#include "assembly/loadcmd.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assembly/current.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "tests/assembly/session.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;
using testkit::in_order;
using testkit::ModelState;

// One node load as stored: its two index values, integers and reals.
struct NodeLoad {
  int type = 0;
  int index = 0;
  std::vector<std::int32_t> integers;
  LoadValues reals{};
};

// One combination entry: the superelement element, the lower load case and the factor.
struct Entry {
  int element = IPNONE;
  int lower = 0;
  float factor = 0.0F;
  bool operator==(const Entry&) const = default;
};

// The node loads of node in load case number, in their head's order.
std::vector<NodeLoad> loads_of(int node, int number) {
  std::vector<NodeLoad> loads;
  int lc = IPNONE, head = IPNONE;
  GIPLCA(number, lc);
  if (lc == IPNONE) return loads;
  GIPLHH(lc, 2, node, head);
  if (head == IPNONE) return loads;
  int record = IPNONE;
  for (GIPLDF(head, record); record != IPNONE; GNXLOD(record, record)) {
    NodeLoad l;
    std::array<std::int32_t, 2> at{};
    GLODIX(record, 2, at);
    l.type = at[0];
    l.index = at[1];
    std::array<std::int32_t, 4> integers{};
    int ni = 4, nr = 12;
    GLODAR(record, ni, integers, nr, l.reals);
    EXPECT_EQ(nr, 12);
    l.integers.assign(integers.begin(), integers.begin() + ni);
    loads.push_back(l);
  }
  return loads;
}

// The combination entries of load case number: per head in the case's chain, its records.
std::vector<Entry> entries_of(int number) {
  std::vector<Entry> entries;
  int lc = IPNONE, head = IPNONE;
  GIPLCA(number, lc);
  if (lc == IPNONE) return entries;
  for (GLCAIP(lc, 59, head); head != IPNONE; GLHDIP(head, 16, head)) {
    int element = IPNONE, record = IPNONE;
    GLHDIP(head, 20, element);
    for (GIPLDF(head, record); record != IPNONE; GNXLOD(record, record)) {
      std::array<std::int32_t, 1> lower{};
      std::array<float, 1> factor{};
      int ni = 1, nr = 1;
      GLODAR(record, ni, lower, nr, factor);
      EXPECT_EQ(ni, 1);
      EXPECT_EQ(nr, 1);
      entries.push_back({element, lower[0], factor[0]});
    }
  }
  return entries;
}

LoadValues values(std::initializer_list<float> first, std::initializer_list<float> second = {}) {
  LoadValues v{};
  std::copy(first.begin(), first.end(), v.begin());
  std::copy(second.begin(), second.end(), v.begin() + 6);
  return v;
}

void expect_near(const LoadValues& got, const LoadValues& want) {
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << "value " << i + 1;
}

// Assembly 1, current, holds instance 1 of first-level superelement 12 (its superelement
// element) and the nodes (12, 1, n), n = 1..4, at (n, 0, 0); nodes 1 and 2 carry the user's tag
// 1. Superelement 12 has load cases 1 and 2. Transformation 5 of the assembly turns x into y.
class LoadCommand : public testkit::LoopSession {
 protected:
  std::array<int, 4> nodes{};
  int element = IPNONE;
  int turn = IPNONE;

  void start_model(const std::vector<std::string>& terminal) {
    start(terminal);
    reset_loadcmd();
    prepare(ModelState::kFreeAssembly);
    ASSERT_EQ(create_superelement(12, kOriginRead), 0);
    int instance = 0, status = 0, record = IPNONE;
    NEWASU(1, 12, instance, status);
    CURSEL(12, 0, status);
    for (int number : {1, 2}) NEWLOD(number, 0, IPNONE, 1, {}, 0, 0, record, status);
    CURSEL(1, 0, status);
    ASSERT_EQ(status, 0);
    NEWELS(12, instance, 0, 0, 4, element, status);
    for (int n = 1; n <= 4; ++n) {
      const std::array<float, 3> xyz = {float(n), 0.0F, 0.0F};
      NEWNOD({12, 1, n}, xyz, nodes[n - 1], status);
      ASSERT_EQ(status, 0);
      PNODTG(nodes[n - 1], 1, n <= 2 ? 1 : 0);
    }
    const std::array<float, 12> matrix = {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0};
    NEWTRN(5, matrix, turn, status);
    ASSERT_EQ(status, 0);
  }

  // Gives node the six codes and, when transformation is not IPNONE, that own transformation.
  void constrain(int node, const DofCodes& codes, int transformation = IPNONE) {
    int record = IPNONE, status = 0;
    NEWBND(0, codes, node, IPNONE, record, status);
    ASSERT_EQ(status, 0);
    PNODIP(node, 0, 2, record);
    if (transformation != IPNONE) PNODIP(node, 0, 3, transformation);
  }

  // Superelement type with its first instance included in assembly 1 and its superelement
  // element there; below, when given, a first-level superelement included in it (so that type is
  // of level 2).
  int include_type(int type, int origin, int below = 0) {
    int status = 0, instance = 0, inner = 0, made = IPNONE;
    EXPECT_EQ(create_superelement(type, origin), 0);
    if (below != 0) {
      EXPECT_EQ(create_superelement(below, kOriginRead), 0);
      NEWASU(type, below, inner, status);
    }
    NEWASU(1, type, instance, status);
    CURSEL(1, 0, status);
    NEWELS(type, instance, 0, 0, 0, made, status);
    EXPECT_EQ(status, 0);
    return made;
  }
};

// LOAD NODE: forces on the chosen nodes, real, with imaginary parts or with phase angles, each a
// further load of the node's force list (its load index); load case 25 warns that the solver
// takes every load case below it to exist.
TEST_F(LoadCommand, NodeLoadsStoreTheirComponentsUnderTheirTypeAndIndex) {
  start_model({"LOAD NODE 25 FORCE TAGGED GLOBAL 1 2 3 4 5 6 END",
               "25 FORCE TAGGED GLOBAL 0 0 1 0 0 0 IMAGINARY-COMPLEX 0 0 2 0 0 0",
               "25 FORCE UNTAGGED GLOBAL 0 0 0 0 0 7 PHASE-ANGLE-COMPLEX 0 0 0 0 0 90", "END END"});
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "REMEMBER THAT BY GENERATING E.G. LOAD CASE NUMBER 100,"), 3);
  EXPECT_EQ(count_holding(out, "   2 LOADS CREATED"), 3);
  EXPECT_FALSE(has_text(out, "ILLEGAL"));

  for (int n : {0, 1}) {
    SCOPED_TRACE(n);
    const std::vector<NodeLoad> loads = loads_of(nodes[n], 25);
    ASSERT_EQ(loads.size(), 2U);
    EXPECT_EQ(loads[0].type, 3);
    EXPECT_EQ(loads[0].index, 1);
    EXPECT_EQ(loads[0].integers, std::vector<std::int32_t>{0});
    expect_near(loads[0].reals, values({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(loads[1].index, 2);
    EXPECT_EQ(loads[1].integers, std::vector<std::int32_t>{1});
    expect_near(loads[1].reals, values({0, 0, 1}, {0, 0, 2}));
  }
  for (int n : {2, 3}) {
    const std::vector<NodeLoad> loads = loads_of(nodes[n], 25);
    ASSERT_EQ(loads.size(), 1U);
    EXPECT_EQ(loads[0].integers, std::vector<std::int32_t>{2});
    expect_near(loads[0].reals, values({0, 0, 0, 0, 0, 7}, {0, 0, 0, 0, 0, 90}));
  }
  EXPECT_EQ(load_command_state().last_case, 25);
}

// Load-case numbers: LOAD takes 1 .. parameter 118 (-7026 otherwise, asked again); CHANGE LOAD
// only a load case that exists (-7001).
TEST_F(LoadCommand, LoadCaseNumbersOutsideTheRangeOrMissingAreAskedAgain) {
  struct Case {
    const char* line;
    const char* message;
    const char* next;   // the next line, which answers the load case asked again
    std::size_t loads;  // on node 1 in load case 1 afterwards
  };
  const Case cases[] = {
      {"LOAD NODE 0", "LOADCASE      0 OUTSIDE LEGAL RANGE", "1 FORCE TAGGED GLOBAL 1 0 0 0 0 0 END END END",
       1},
      {"LOAD NODE -1", "LOADCASE     -1 OUTSIDE LEGAL RANGE", "1 FORCE TAGGED GLOBAL 1 0 0 0 0 0 END END END",
       1},
      {"CHANGE LOAD NODE 3", "LOADCASE      3 DOES NOT EXIST", "END END", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    start_model({c.line, c.next});
    MS5820(true);
    const std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, c.message), 1);
    EXPECT_FALSE(has_text(out, "REMEMBER THAT"));
    EXPECT_FALSE(has_text(out, "ILLEGAL"));
    EXPECT_EQ(loads_of(nodes[0], 1).size(), c.loads);
  }
}

// All six components zero is no load: -7012, and the components are asked again, also when a
// run of defaults (";") comes round to them after a load was made.
TEST_F(LoadCommand, AnEmptyLoadIsRefusedAndItsComponentsAskedAgain) {
  start_model({"LOAD NODE 1 FORCE TAGGED GLOBAL 0 0 0 0 0 0 END", "0 0 1 0 0 0 END",
               "1 FORCE TAGGED GLOBAL 1;", "0 0 0 0 0 2 END END END"});
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "NO LOAD SPECIFIED"), 2);
  EXPECT_EQ(count_holding(out, "   2 LOADS CREATED"), 3);
  const std::vector<NodeLoad> loads = loads_of(nodes[0], 1);
  ASSERT_EQ(loads.size(), 3U);
  expect_near(loads[0].reals, values({0, 0, 1}));
  expect_near(loads[1].reals, values({1}));
  expect_near(loads[2].reals, values({0, 0, 0, 0, 0, 2}));
  EXPECT_TRUE(loads_of(nodes[2], 1).empty());
}

// Components given in a transformation are stored as global ones (rotations and phase-angle
// loads alike); CHANGE LOAD offers the present load in the chosen system as its defaults.
TEST_F(LoadCommand, ComponentsInATransformationAreStoredGlobal) {
  start_model({"LOAD NODE 1 FORCE TAGGED TRANSFORMATION 4", "5 2 0 0 0 3 0 END",
               "1 FORCE UNTAGGED TRANSFORMATION 5 2 0 0 0 0 0 PHASE-ANGLE-COMPLEX 90 0 0 0 0 0", "END END",
               "CHANGE LOAD NODE 1 FORCE TAGGED TRANSFORMATION 5 1,,0 9,,,0 END", "END END"});
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "TRANSFORMATION      4 UNDEFINED"), 1);
  EXPECT_EQ(count_holding(out, "   2 LOADS CHANGED"), 1);
  for (int n : {0, 1}) {
    const std::vector<NodeLoad> loads = loads_of(nodes[n], 1);
    ASSERT_EQ(loads.size(), 1U);
    // Local (2, 0, 9) and (0, 3, 0): x turns into y, y into -x.
    expect_near(loads[0].reals, values({0, 2, 9, -3, 0, 0}));
  }
  const std::vector<NodeLoad> phased = loads_of(nodes[2], 1);
  ASSERT_EQ(phased.size(), 1U);
  EXPECT_EQ(phased[0].integers, std::vector<std::int32_t>{2});
  expect_near(phased[0].reals, values({0, 2, 0}, {0, 90, 0}));
}

// A prescribed load needs every degree of freedom it loads, in the node's own system, to be
// prescribed; a node that fails is listed with -7011 and gets no load. The components are stored
// global whatever system they were given in.
TEST_F(LoadCommand, PrescribedLoadsNeedPrescribedDegreesOfFreedomInTheNodesSystem) {
  start_model({"LOAD NODE 1 PRESCRIBED-DISPLACEMENT SELECT ALL GLOBAL 0 0.5 0 0 0 0 END",
               "2 PRESCRIBED-ACCELERATION SELECT ALL TRANSFORMATION 5 0.5 0 0 0 0 0 END END END"});
  constrain(nodes[0], {0, 2, 0, 0, 0, 0});
  constrain(nodes[1], {0, 1, 0, 0, 0, 0});
  constrain(nodes[2], {2, 0, 0, 0, 0, 0}, turn);  // its x is the global y
  constrain(nodes[3], {0, 2, 0, 0, 0, 0}, turn);
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "INSUFFICIENT BOUNDRY COND. PRESCR. DISPL./ACC."), 4);
  EXPECT_EQ(count_holding(out, "NODE        12,       1,       2"), 2);
  EXPECT_EQ(count_holding(out, "NODE        12,       1,       4"), 2);
  EXPECT_EQ(count_holding(out, "   2 LOADS CREATED"), 2);
  struct Want {
    int number;
    std::int32_t sub_kind;
  };
  for (Want w : {Want{1, 1}, Want{2, 3}}) {
    SCOPED_TRACE(w.number);
    for (int n : {0, 2}) {
      const std::vector<NodeLoad> loads = loads_of(nodes[n], w.number);
      ASSERT_EQ(loads.size(), 1U);
      EXPECT_EQ(loads[0].type, 1);
      EXPECT_EQ(loads[0].integers, (std::vector<std::int32_t>{0, w.sub_kind}));
      expect_near(loads[0].reals, values({0, 0.5F}));
    }
    EXPECT_TRUE(loads_of(nodes[1], w.number).empty());
    EXPECT_TRUE(loads_of(nodes[3], w.number).empty());
  }
}

// CHANGE LOAD rewrites the load of the given index and subtype on every chosen node that has one,
// with its present values as defaults (here turned complex); none: -7002.
TEST_F(LoadCommand, ChangeLoadRewritesTheLoadOfItsIndex) {
  start_model({"LOAD NODE 2 FORCE SELECT ALL GLOBAL 1 0 0 0 0 0 END",
               "2 FORCE TAGGED GLOBAL 2 0 0 0 0 0 END END END",
               "CHANGE LOAD NODE 2 FORCE SELECT ALL GLOBAL 2,,5 0 0 0 0 IMAGINARY-COMPLEX 1 1 1 1 1 1",
               "2 PRESCRIBED-DISPLACEMENT SELECT ALL GLOBAL 1", "END END"});
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "   2 LOADS CHANGED"), 1);
  EXPECT_EQ(count_holding(out, "NO LOADS OF THIS INDEX AND TYPE ON SELECTED NODES"), 1);
  for (int n : {0, 1}) {
    const std::vector<NodeLoad> loads = loads_of(nodes[n], 2);
    ASSERT_EQ(loads.size(), 2U);
    expect_near(loads[0].reals, values({1}));
    EXPECT_EQ(loads[1].integers, std::vector<std::int32_t>{1});
    expect_near(loads[1].reals, values({2, 5}, {1, 1, 1, 1, 1, 1}));
  }
  ASSERT_EQ(loads_of(nodes[2], 2).size(), 1U);
  expect_near(loads_of(nodes[2], 2)[0].reals, values({1}));
}

// DELETE LOAD NODE: by subtype and index (at most one load per node), by subtype, or every load;
// the load case goes with its last load.
TEST_F(LoadCommand, DeleteLoadNodeDeletesTheMatchingLoads) {
  start_model({"LOAD NODE 3 FORCE SELECT ALL GLOBAL 1 0 0 0 0 0 END",
               "3 FORCE TAGGED GLOBAL 2 0 0 0 0 0 END END END", "DELETE LOAD NODE 3 FORCE TAGGED 2",
               "3 PRESCRIBED-DISPLACEMENT SELECT ALL ALL YES", "3 FORCE UNTAGGED ALL YES", "3 ALL NO",
               "3 ALL YES TAGGED", "3", "END END END"});
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "LOAD INDEX MAY HAVE BEEN CHANGED"), 3);
  EXPECT_EQ(count_holding(out, "   2 LOADS DELETED"), 3);
  EXPECT_EQ(count_holding(out, "NO LOADS DELETED"), 1);
  EXPECT_EQ(count_holding(out, "LOAD CASE        3 DOES NOT EXIST"), 1);
  int lc = 0;
  GIPLCA(3, lc);
  EXPECT_EQ(lc, IPNONE);
}

// LOAD COMBINATION: one assembly load case or a group of them, each combined with a lower load
// case of an included instance and a factor; a lower load case missing in a first-level
// superelement is accepted with a warning, a defined case, a range the step does not divide, a
// high number below the low one, a step of 0 and an instance that is not included are refused.
TEST_F(LoadCommand, CombinationsRefuseBadRangesAndStoreOneEntryPerCase) {
  start_model({"LOAD COMBINATION 4 12 1 1 2.5 12 1 9 1.5 12 5", "12 1 2 3.5 END", "4", "GROUP 11 10", "20 0",
               "4", "11 20 3 12 1 1 STEP 1 -1.0 END END END"});
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "WARNING: LOAD CASE        9 ACCEPTED"), 1);
  EXPECT_EQ(count_holding(out, "SUPERELEMENT TYPE=      12 INDEX=        5"), 1);
  EXPECT_EQ(count_holding(out, "LOADCASE        4 ALREADY DEFINED"), 1);
  EXPECT_TRUE(in_order(out, {"   ** HIGH NUMBER MUST BE BIGGER THAT LOW NUMBER",
                             "      LOW  NUMBER:       11", "      HIGH NUMBER:       10"}));
  EXPECT_EQ(count_holding(out, "ILLEGAL VALUE - STEP MUST BE POSITIVE"), 1);
  EXPECT_TRUE(in_order(out, {"   ** INCONSISTENCY IN LOADCASE NUMBERING", "      LOW  NUMBER:       11",
                             "      HIGH NUMBER:       20", "      STEP       :        4"}));
  EXPECT_EQ(count_holding(out, "WARNING:        2 LOAD CASES ACCEPTED"), 1);
  // After the refused 12 5 the instance was asked again on the next line, still for load case 4.
  EXPECT_EQ(entries_of(4), (std::vector<Entry>{{element, 1, 2.5F}, {element, 9, 1.5F}, {element, 2, 3.5F}}));
  const int cases[] = {11, 14, 17, 20};
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(entries_of(cases[k]), (std::vector<Entry>{{element, 1 + k, -1.0F}})) << cases[k];
  EXPECT_TRUE(entries_of(12).empty());
}

// A group's lower load cases follow the assembly's step unless STEP gives their own; a lower load
// case missing in a superelement above level 1 is refused (-603) and asked again.
TEST_F(LoadCommand, LowerLoadCasesOfAnAssemblyMustExist) {
  start_model({"LOAD COMBINATION GROUP 1 5 2 13 1 1 END", "2 END 0.5 END END END"});
  const int assembly13 = include_type(13, kOriginAssembly, 14);
  int status = 0, record = IPNONE;
  CURSEL(13, 0, status);
  for (int number : {2, 4, 6}) NEWLOD(number, 0, IPNONE, 1, {}, 0, 0, record, status);
  CURSEL(1, 0, status);
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_TRUE(
      in_order(out, {"   ** LOAD CASE        1 DOES NOT EXIST IN", "      SUPERELEMENT TYPE       13"}));
  EXPECT_FALSE(has_text(out, "ACCEPTED"));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(entries_of(1 + 2 * k), (std::vector<Entry>{{assembly13, 2 + 2 * k, 0.5F}}));
}

// DELETE LOAD COMBINATION deletes every entry of the load case after YES; NO keeps them; a load
// case without combination gives -605.
TEST_F(LoadCommand, DeleteLoadCombinationNeedsAConfirmation) {
  start_model({"LOAD COMBINATION 4 12 1 1 2.5 END END NODE 6 FORCE TAGGED GLOBAL 1 0 0 0 0 0 END END END",
               "DELETE LOAD COMBINATION 4 NO 6", "4 YES END END END"});
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "LOAD CASE        6 HAVE NO COMBINATION"), 1);
  EXPECT_TRUE(entries_of(4).empty());
  int lc = 0;
  GIPLCA(4, lc);
  EXPECT_EQ(lc, IPNONE);
  EXPECT_EQ(loads_of(nodes[0], 6).size(), 1U);
}

// LOAD ASSEMBLY walks the chain of each location the name selects from the innermost occurrence
// out: each upper superelement gets a load on the occurrence's superelement element in a new load
// case (in the assembly: the given one) referring to the load case below, with the factor at the
// innermost level only. The chain here runs through the second occurrence of superelement 20,
// whose instances are copies: its element in 20 is found by the instance 20 itself holds.
TEST_F(LoadCommand, LoadAssemblyLinksTheLoadCasesAlongTheLocatedChain) {
  start_model({"LOAD ASSEMBLY 5 INCLUDE-LOAD NOSE.X", "TIP.* 3 0.25 END END END"});
  int status = 0, inner = 0, first = 0, second = 0, inner_element = IPNONE, record = IPNONE;
  ASSERT_EQ(create_superelement(20, kOriginAssembly), 0);
  NEWASU(20, 12, inner, status);
  CURSEL(20, 0, status);
  NEWELS(12, inner, 0, 0, 0, inner_element, status);
  NEWLOD(1, 0, IPNONE, 1, {}, 0, 0, record, status);  // so that the new load case is 2
  NEWASU(1, 20, first, status);
  NEWASU(1, 20, second, status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(second, 2);
  int copy = 0, pointer = IPNONE;
  GIPASU(20, second, pointer, status);
  GASUIP(pointer, 302, pointer, status);
  GASUDT(pointer, 205, copy, status);
  ASSERT_NE(copy, inner);
  CURSEL(1, 0, status);
  int e1 = IPNONE, e2 = IPNONE;
  NEWELS(20, first, 0, 0, 0, e1, status);
  NEWELS(20, second, 0, 0, 0, e2, status);
  int location = IPNONE, name = IPNONE;
  bool found = false;
  NEWSOC(2, 20, second, second, location);
  PSUSOC(location, 2, 12, copy, copy);
  AUSSOC(location, 1);
  NEWNAM("TIP.A", 5, name, found, status);
  PNAMP(name, TYPSOC, location);
  PNMSOC(location, name);
  ASSERT_EQ(status, 0);

  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_TRUE(in_order(out, {"    * The name NOSE.X does not exist", "      Please give a new name"}));
  EXPECT_TRUE(in_order(
      out, {"      Creating load in superelement     20",
            "      From superelement    12 index       " + std::to_string(copy),
            "      load case     2 from loadcase      3", "      Load factor    0.25", " ",
            "      Creating load in superelement      1", "      From superelement    20 index       2",
            "      load case     5 from loadcase      2", "      Load factor    1.00"}));
  EXPECT_EQ(entries_of(5), (std::vector<Entry>{{e2, 2, 1.0F}}));
  int type = 0, index = 0;
  WHCSEL(type, index, status);
  EXPECT_EQ(type, 1);
  CURSEL(20, 0, status);
  EXPECT_EQ(entries_of(2), (std::vector<Entry>{{inner_element, 3, 0.25F}}));
}

// An occurrence that the model does not hold is an inconsistency of the locations: a system error
// naming LOADAS after the occurrence's words.
TEST_F(LoadCommand, AnOccurrenceThatDoesNotExistStops) {
  auto run_stale_location = [this] {
    start_model({"LOAD ASSEMBLY 5 INCLUDE-LOAD TIP.A 3 0.25"});
    int location = IPNONE, name = IPNONE, status = 0;
    bool found = false;
    NEWSOC(1, 12, 7, 7, location);
    NEWNAM("TIP.A", 5, name, found, status);
    PNAMP(name, TYPSOC, location);
    PNMSOC(location, name);
    MS5820(true);
  };
  EXPECT_EXIT(run_stale_location(), ::testing::ExitedWithCode(1), "");
  const std::vector<std::string> out = output();
  EXPECT_TRUE(in_order(
      out, {"   ** Superelement occurrence does not exist.", "      Sel:     12, idx:      7, as      7"}));
  EXPECT_TRUE(has_text(out, "SYSTEM ERROR IN ROUTINE: LOADAS"));
}

}  // namespace
}  // namespace korval
