// LINEAR-DEPENDENCY, CHANGE LINEAR-DEPENDENCY and DELETE LINEAR-DEPENDENT over a real model: the
// dependency records with their factors and the degree-of-freedom codes of the nodes involved.
#include "assembly/lindep.h"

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
using testkit::ModelState;

using Factors = std::array<float, 36>;

// Factor (i, j): dependent degree of freedom i on independent degree of freedom j.
constexpr std::size_t at(int i, int j) {
  return static_cast<std::size_t>(6 * (j - 1) + i - 1);
}

constexpr DofCodes kFreeCodes = {0, 0, 0, 0, 0, 0};

// Assembly 1, current, holds instance 1 of first-level superelement 12 with its nodes (12, 1, n),
// n = 1..7, at (n, 0, 0).
class LinearDependency : public testkit::LoopSession {
 protected:
  std::vector<int> nodes;

  void start_model(const std::vector<std::string>& terminal) {
    start(terminal);
    std::vector<std::array<float, 3>> points;
    for (int n = 1; n <= 7; ++n) points.push_back({float(n), 0.0F, 0.0F});
    assembly_with_nodes(points, nodes);
  }

  int node(int n) const { return nodes[static_cast<std::size_t>(n - 1)]; }

  // Gives node n a boundary-condition record with codes.
  void set_codes(int n, const DofCodes& codes) {
    int record = IPNONE, status = 0;
    NEWBND(0, codes, node(n), IPNONE, record, status);
    ASSERT_EQ(status, 0);
    PNODIP(node(n), 0, 2, record);
  }

  // The boundary-condition record of node n (IPNONE for none).
  int record_of(int n) const {
    int record = IPNONE;
    GNODIP(node(n), 0, 2, record);
    return record;
  }

  // The codes of node n; all 0 without a record.
  DofCodes codes(int n) const {
    DofCodes c = kFreeCodes;
    const int record = record_of(n);
    if (record == IPNONE) return c;
    int number = 0, owner = IPNONE, head = IPNONE;
    GBNDP(record, number, c, owner, head);
    EXPECT_EQ(owner, node(n));
    return c;
  }

  // The head of node n's dependency chain.
  int head_of(int n) const {
    const int record = record_of(n);
    if (record == IPNONE) return IPNONE;
    int number = 0, owner = IPNONE, head = IPNONE;
    DofCodes c{};
    GBNDP(record, number, c, owner, head);
    return head;
  }

  // The dependency records of node n, in chain order, as (independent node, factors).
  std::vector<std::pair<int, Factors>> chain(int n) const {
    std::vector<std::pair<int, Factors>> records;
    for (int record = head_of(n); record != IPNONE; GLKDEP(record, record)) {
      std::array<int, 1> pointers = {IPNONE};
      std::array<std::int32_t, 1> integers = {-9};
      Factors factors{};
      int pointer = IPNONE, second = -9, first = -9, terms = 1, count = 0;
      GDEPP(record, pointer, second, pointers, integers, first, factors, terms, count);
      EXPECT_EQ(pointer, node(n));
      EXPECT_EQ(first, 0);
      EXPECT_EQ(second, 0);
      EXPECT_EQ(terms, 1);
      EXPECT_EQ(integers[0], 0);
      records.emplace_back(pointers[0], factors);
    }
    return records;
  }
};

// The general form stores each factor in the record of its (dependent, independent) pair, chained
// from the dependent node, makes the dependent degree of freedom 3 and counts the factors that refer
// to an independent one (101, 102); a free or fixed one must be forced. The model keeps them; DELETE
// LINEAR-DEPENDENT in the next run takes every factor back: the forced fixed degree of freedom ends
// free, not fixed, and the records whose codes are all free go.
TEST_F(LinearDependency, GeneralFormCountsReferencesAndDeleteTakesThemBack) {
  start_model({"LINEAR-DEPENDENCY GENERAL 12 1 1 X 12 1 2 X", "FORCE-X-INTO-SUPER 2.5 R-Z",
               "FORCE-R-Z-INTO-SUPER -1 END 12 1 3 FORCE-X-INTO-SUPER 4 END END",
               "Y 12 1 2 X 0.5 END END END END END"});
  set_codes(2, {1, 0, 0, 0, 0, 0});
  PNODTG(node(1), 1, 1);
  MS5820(true);
  std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "D.O.F. IS NOT SUPER - FORCE IT TO BE SUPER"), 2);
  EXPECT_EQ(count_holding(out, "D.O.F. WILL BE CHANGED"), 0);
  EXPECT_FALSE(has_text(out, "ILLEGAL"));
  EXPECT_EQ(codes(1), (DofCodes{3, 3, 0, 0, 0, 0}));
  EXPECT_EQ(codes(2), (DofCodes{102, 0, 0, 0, 0, 101}));
  EXPECT_EQ(codes(3), (DofCodes{101, 0, 0, 0, 0, 0}));
  const auto records = chain(1);
  ASSERT_EQ(records.size(), 2u);
  Factors on2{}, on3{};
  on2[at(1, 1)] = 2.5F;
  on2[at(1, 6)] = -1.0F;
  on2[at(2, 1)] = 0.5F;
  on3[at(1, 1)] = 4.0F;
  EXPECT_EQ(records[0].first, node(2));
  EXPECT_EQ(records[0].second, on2);
  EXPECT_EQ(records[1].first, node(3));
  EXPECT_EQ(records[1].second, on3);
  EXPECT_EQ(head_of(2), IPNONE);
  save_model();

  start({"DELETE LINEAR-DEPENDENT TAGGED", "END"}, {"/STATUS=OLD"});
  int status = 0;
  CURSEL(1, 0, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(codes(2), (DofCodes{102, 0, 0, 0, 0, 101})) << "the dependencies did not survive the save";
  EXPECT_EQ(chain(1).size(), 2u);
  MS5820(true);
  out = output();
  EXPECT_FALSE(has_text(out, "HAS NO LINEAR DEPENDENCY"));
  EXPECT_FALSE(has_text(out, "ILLEGAL"));
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(record_of(n), IPNONE) << "node " << n;
  int count = 0;
  ANTDAT(TYPDEP, count);
  EXPECT_EQ(count, 0);
}

// The code of the dependent degree of freedom decides: free, fixed (-421) and super (-422) ones are
// made dependent (3), prescribed ones (-423), ones that others depend on (-425) and missing ones
// (-435) are refused, and the degree-of-freedom menu is asked again.
TEST_F(LinearDependency, GeneralFormChecksTheDependentDegreeOfFreedom) {
  struct Case {
    int code;
    const char* message;  // nullptr: none
    bool made;
  };
  const Case cases[] = {
      {0, nullptr, true},
      {1, "D.O.F. WILL BE CHANGED FROM FIXED TO LIN.DEP.", true},
      {4, "D.O.F. WILL BE CHANGED FROM SUPER TO LIN.DEP.", true},
      {2, "D.O.F. CANNOT BE CHANGED FROM PRESCR. TO LIN.DEP", false},
      {101, "D.O.F. CANNOT BE MADE LINEARLY DEPENDENT SINCE IT", false},
      {-1, "D.O.F. DOES NOT EXIST", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Refused, the rest of the first line goes and the second line ends the command.
    start_model({"LINEAR-DEPENDENCY GENERAL 12 1 1 Y 12 1 2 FORCE-Y-INTO-SUPER 2 END END", "END END END"});
    set_codes(1, {0, c.code, 0, 0, 0, 0});
    MS5820(true);
    const std::vector<std::string> out = output();
    if (c.message != nullptr) {
      EXPECT_EQ(count_holding(out, c.message), 1);
    }
    EXPECT_EQ(count_holding(out, "   ** "), c.made ? 0 : 1);
    EXPECT_EQ(count_holding(out, "    * D.O.F."), c.made && c.message != nullptr ? 1 : 0);
    EXPECT_EQ(codes(1), (DofCodes{0, c.made ? 3 : c.code, 0, 0, 0, 0}));
    EXPECT_EQ(chain(1).size(), c.made ? 1u : 0u);
    EXPECT_EQ(codes(2)[1], c.made ? 101 : 0);
  }
}

// The code of the independent degree of freedom decides: a free or fixed one only when forced, a
// super one becomes 101, one already referred to counts one more; prescribed (-431), dependent
// (-433) and missing (-435) ones are refused. The node itself cannot be its own independent node
// (-426).
TEST_F(LinearDependency, GeneralFormChecksTheIndependentDegreeOfFreedom) {
  struct Case {
    int code;
    bool forced;
    const char* message;  // nullptr: none
    int result;           // the code afterwards
  };
  const Case cases[] = {
      {0, false, "D.O.F. IS NOT SUPER - FORCE IT TO BE SUPER", 0},
      {0, true, nullptr, 101},
      {1, false, "D.O.F. IS NOT SUPER - FORCE IT TO BE SUPER", 1},
      {1, true, nullptr, 101},
      {4, false, nullptr, 101},
      {101, false, nullptr, 102},
      {2, true, "D.O.F. IS PRESCRIBED - CANNOT BE FORCED TO SUPER", 2},
      {3, true, "D.O.F. IS LIN.DEP. - CANNOT INFLUENCE OTHER NODES", 3},
      {-1, true, "D.O.F. DOES NOT EXIST", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.forced ? " forced" : ""));
    const std::string dof = c.forced ? "FORCE-R-X-INTO-SUPER" : "R-X";
    start_model({"LINEAR-DEPENDENCY GENERAL 12 1 1 Z 12 1 1", "12 1 2 " + dof + " 2", "END END END END END"});
    set_codes(2, {0, 0, 0, c.code, 0, 0});
    MS5820(true);
    const std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, "A NODE CANNOT BE MADE LINEARLY DEPENDENT ON ITSELF"), 1);
    if (c.message != nullptr) {
      EXPECT_EQ(count_holding(out, c.message), 1);
    }
    EXPECT_EQ(count_holding(out, "** "), c.message != nullptr ? 2 : 1);
    const bool made = c.message == nullptr;
    EXPECT_EQ(codes(2), (DofCodes{0, 0, 0, c.result, 0, 0}));
    EXPECT_EQ(codes(1)[2], made ? 3 : 0);
    const auto records = chain(1);
    ASSERT_EQ(records.size(), made ? 1u : 0u);
    if (made) {
      EXPECT_EQ(records[0].second[at(3, 4)], 2.0F);
    }
  }
}

// A pair of degrees of freedom is defined once (-427); CHANGE finds it again, offers the present
// factor and stores the new one without touching the codes. CHANGE refuses a degree of freedom that
// is not dependent (-424), a node the dependent one does not depend on (-429), an independent degree
// of freedom without a factor (-428) and the factor 0.0 (-434).
TEST_F(LinearDependency, ChangeReplacesTheFactorOfADefinedPair) {
  start_model({"LINEAR-DEPENDENCY GENERAL 12 1 1 X 12 1 2 FORCE-X-INTO-SUPER 2 X", "END END END END END",
               "CHANGE LINEAR-DEPENDENCY 12 1 1 Y", "X 12 1 3", "12 1 2 Y", "X 0", "3.5 END END"});
  MS5820(true);
  const std::vector<std::string> out = output();
  for (const char* message :
       {"ON THIS INDEPENDENT D.O.F. - USE CHANGE COMMAND", "NO LINEAR DEPENDENCY DEFINED FOR THIS D.O.F.",
        "      THIS NODE", "      THIS D.O.F.", "LIN.DEP. FACTOR CANNOT BE 0.0",
        "LINEAR DEPENDECY FACTOR - BETA? /2.0/"})
    EXPECT_EQ(count_holding(out, message), 1) << message;
  EXPECT_EQ(count_holding(out, "** "), 5);
  EXPECT_FALSE(has_text(out, "ILLEGAL"));
  const auto records = chain(1);
  ASSERT_EQ(records.size(), 1u);
  Factors factors{};
  factors[at(1, 1)] = 3.5F;
  EXPECT_EQ(records[0].second, factors);
  EXPECT_EQ(codes(1), (DofCodes{3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(codes(2), (DofCodes{101, 0, 0, 0, 0, 0}));
  EXPECT_EQ(record_of(3), IPNONE);
}

// The two-node form makes every degree of freedom the dependent node has depend on the same one of
// both independent nodes, beta on the first and 1 - beta on the second. Halfway between them the
// default is 0.5; off the segment there is no default and a factor outside 0 .. 1 is only a warning
// (-440). 0.0 is refused (-434), and so is 1.0, which would leave the second node a factor 0.0,
// with a text that says so (-442).
TEST_F(LinearDependency, TwoNodeFormSharesTheFactorBetweenBothNodes) {
  start_model({"LINEAR-DEPENDENCY TWO 12 1 2 FORCE 12 1 1 FORCE 12 1 3", ",", "12 1 6 12 1 1 12 1 3 1.0", "0",
               "2 END END"});
  set_codes(6, {0, 0, 4, -1, -1, -1});
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "LINEAR DEPENDECY FACTOR - BETA? /0.5/"), 1);
  EXPECT_EQ(count_holding(out, "LIN.DEP. FACTOR CANNOT BE 0.0"), 1);
  EXPECT_EQ(count_holding(out, "LIN.DEP. FACTOR CANNOT BE 1.0 FOR TWO INDEPENDENT NODES:"), 1);
  EXPECT_EQ(count_holding(out, "THE SECOND INDEPENDENT NODE WOULD GET THE FACTOR 0.0"), 1);
  EXPECT_EQ(count_holding(out, "LIN.DEP. FACTOR IS >1.0 OR <0.0"), 1);
  EXPECT_EQ(count_holding(out, "D.O.F. WILL BE CHANGED FROM SUPER TO LIN.DEP."), 1);
  EXPECT_EQ(count_holding(out, "LINEAR DEPENDECY FACTOR - BETA? /"), 1) << "a default off the segment";
  EXPECT_FALSE(has_text(out, "ILLEGAL"));

  EXPECT_EQ(codes(2), (DofCodes{3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(codes(6), (DofCodes{3, 3, 3, -1, -1, -1}));
  EXPECT_EQ(codes(1), (DofCodes{102, 102, 102, 101, 101, 101}));
  EXPECT_EQ(codes(3), (DofCodes{102, 102, 102, 101, 101, 101}));
  Factors half{}, twice{}, less{};
  for (int d = 1; d <= 6; ++d) half[at(d, d)] = 0.5F;
  for (int d = 1; d <= 3; ++d) twice[at(d, d)] = 2.0F, less[at(d, d)] = -1.0F;
  const auto middle = chain(2), outside = chain(6);
  ASSERT_EQ(middle.size(), 2u);
  EXPECT_EQ(middle[0], std::make_pair(node(1), half));
  EXPECT_EQ(middle[1], std::make_pair(node(3), half));
  ASSERT_EQ(outside.size(), 2u);
  EXPECT_EQ(outside[0], std::make_pair(node(1), twice));
  EXPECT_EQ(outside[1], std::make_pair(node(3), less));
}

// The two-node form refuses, and asks for that node again: a dependent node with a dependent degree
// of freedom (-437), an independent node equal to the dependent one (-426) or to the first one
// (-432), an independent degree of freedom that is not super (-430) or is missing although the
// dependent node has it (-436). Nothing is stored.
TEST_F(LinearDependency, TwoNodeFormRefusals) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"12 1 4", "NODE IS ALREADY LINEARLY DEPENDENT"},
      {"12 1 2 FORCE 12 1 2", "A NODE CANNOT BE MADE LINEARLY DEPENDENT ON ITSELF"},
      {"12 1 2 FORCE 12 1 1 FORCE 12 1 1", "SPECIFY TWO DIFFERENT INDEPENDENT NODES"},
      {"12 1 2 12 1 1", "D.O.F. IS NOT SUPER - FORCE IT TO BE SUPER"},
      {"12 1 2 FORCE 12 1 5", "BUT IT EXISTS FOR DEPENDENT NODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    start_model({std::string("LINEAR-DEPENDENCY TWO ") + c.line});
    set_codes(4, {0, 0, 0, 0, 3, 0});
    set_codes(5, {4, 4, 4, 4, 4, -1});
    MS5820(true);
    const std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, c.message), 1);
    EXPECT_EQ(count_holding(out, "** "), 1);
    int count = -1;
    ANTDAT(TYPDEP, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(codes(5), (DofCodes{4, 4, 4, 4, 4, -1}));
    for (int n : {1, 2, 3}) EXPECT_EQ(record_of(n), IPNONE);
  }
}

// DELETE LINEAR-DEPENDENT works on the tagged, untagged or selected nodes only, and lowers the
// codes of their independent nodes by their own factors. A record keeps the codes that are not free
// (a missing degree of freedom, a prescribed one) and loses the chain.
TEST_F(LinearDependency, DeleteWorksOnTheChosenNodesAndKeepsTheOtherCodes) {
  struct Case {
    const char* which;
    bool first;  // node 2's dependencies go, else node 6's
  };
  const Case cases[] = {
      {"TAGGED", true},
      {"UNTAGGED", false},
      {"SELECT SINGLE 12 1 2 END END", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which);
    start_model(
        {"LINEAR-DEPENDENCY TWO 12 1 2 FORCE 12 1 1 FORCE 12 1 3 0.25 12 1 6 12 1 1 12 1 3 -1 END END",
         std::string("DELETE LINEAR-DEPENDENT ") + c.which, "END"});
    set_codes(1, {0, 0, 0, 0, 0, 2});
    set_codes(2, {0, 0, 0, 0, 0, -1});
    set_codes(6, {0, 0, -1, 0, 0, -1});
    for (int n = 1; n <= 7; ++n) PNODTG(node(n), 1, n == 2 ? 1 : 0);
    MS5820(true);
    const std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, "LIN.DEP. FACTOR IS >1.0 OR <0.0"), 1);
    // Untagged are node 6 and five nodes without dependencies.
    EXPECT_EQ(count_holding(out, "HAS NO LINEAR DEPENDENCY"), c.first ? 0 : 5);
    EXPECT_EQ(count_holding(out, "NODES HAVE NO LINEAR DEPENDENCIES"), 0);
    EXPECT_FALSE(has_text(out, "ILLEGAL")) << "DELETE did not come back to its menu";
    EXPECT_EQ(count_holding(out, "   ** NODE "), c.first ? 0 : 5);
    const int both = c.first ? 0 : 101;  // node 6 has no TZ
    EXPECT_EQ(codes(1), (DofCodes{101, 101, both, 101, 101, 2}));
    EXPECT_EQ(codes(3), (DofCodes{101, 101, both, 101, 101, 0}));
    const int gone = c.first ? 2 : 6, kept = c.first ? 6 : 2;
    EXPECT_NE(record_of(gone), IPNONE);
    EXPECT_EQ(head_of(gone), IPNONE);
    EXPECT_EQ(codes(2), c.first ? (DofCodes{0, 0, 0, 0, 0, -1}) : (DofCodes{3, 3, 3, 3, 3, -1}));
    EXPECT_EQ(codes(6), c.first ? (DofCodes{3, 3, -1, 3, 3, -1}) : (DofCodes{0, 0, -1, 0, 0, -1}));
    EXPECT_EQ(chain(kept).size(), 2u);
    int count = 0;
    ANTDAT(TYPDEP, count);
    EXPECT_EQ(count, 2);
  }
}

// Chosen nodes without dependencies are counted: the first five are listed by their triplets (a node
// with two keys by both), more than five are also reported by their number.
TEST_F(LinearDependency, DeleteListsTheFirstFiveNodesWithoutDependencies) {
  struct Case {
    int tagged;
    bool counted;
  };
  for (const Case& c : {Case{5, false}, Case{6, true}}) {
    SCOPED_TRACE(c.tagged);
    start_model({"DELETE LINEAR-DEPENDENT TAGGED", "END"});
    int status = 0;
    int first = node(1);
    NEWNTP({12, 1, 20}, first, status);
    ASSERT_EQ(status, 0);
    set_codes(3, {1, 0, 0, 0, 0, 0});
    for (int n = 1; n <= c.tagged; ++n) PNODTG(node(n), 1, 1);
    MS5820(true);
    const std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, "HAS NO LINEAR DEPENDENCY"), 5);
    EXPECT_EQ(count_holding(out, "NODE        12,       1,       1"), 1);
    EXPECT_EQ(count_holding(out, "            12,       1,      20"), 1);
    EXPECT_EQ(count_holding(out, "NODE        12,       1,       5"), 1);
    EXPECT_EQ(count_holding(out, "NODE        12,       1,       6"), 0);
    EXPECT_EQ(count_holding(out, "   6 NODES HAVE NO LINEAR DEPENDENCIES"), c.counted ? 1 : 0);
    EXPECT_EQ(codes(3), (DofCodes{1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(has_text(out, "ILLEGAL"));
  }
}

}  // namespace
}  // namespace korval
