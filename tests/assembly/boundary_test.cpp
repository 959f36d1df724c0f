// BOUNDARY and DELETE BOUNDARY over a real model, run through the command loop: the codes the
// chosen nodes get or lose, the nodes refused and how they are listed, the nodal transformations
// (a chosen one, or one per node in a cylindrical system), and the chains hanging on a node
// (linear dependencies in its record, inequality constraints on the node) left as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assembly/current.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/numbra.h"
#include "tests/assembly/session.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;
using testkit::ModelState;

using Codes = std::optional<DofCodes>;  // nullopt: the node has no boundary-condition record

// True when lines hold the texts in this order, each within a line of its own.
bool in_order(const std::vector<std::string>& lines, const std::vector<std::string>& texts) {
  auto at = lines.begin();
  for (const std::string& text : texts) {
    at = std::find_if(at, lines.end(),
                      [&](const std::string& l) { return l.find(text) != std::string::npos; });
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

// The output lines in one text, for a failure's report.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

constexpr DofCodes kAllFixed = {1, 1, 1, 1, 1, 1};
constexpr DofCodes kAllSuper = {4, 4, 4, 4, 4, 4};
constexpr DofCodes kAllFree = {0, 0, 0, 0, 0, 0};

constexpr const char* kConstrained = "ALREADY HAS BOUNDARY CONDITION";
constexpr const char* kNothingToDelete = "HAS NO BOUNDARY CONDITION";
constexpr const char* kOnAxis = "LIES ON THE AXIS OF THE COORDINATE SYSTEM";
constexpr const char* kPrescribedKept = "Unable to delete boundary condition containing prescribed disp/acc";

// Assembly 1, current, holds instance 1 of first-level superelement 12 and one node (12, 1, n) per
// point given, n from 1; the nodes listed as tagged carry the user's tag 1.
class Boundary : public testkit::LoopSession {
 protected:
  std::vector<int> nodes;

  void start_model(const std::vector<std::string>& terminal, const std::vector<std::array<float, 3>>& points,
                   const std::vector<int>& tagged = {1, 2}) {
    start(terminal);
    assembly_with_nodes(points, nodes);
    for (int n : tagged) PNODTG(nodes[static_cast<std::size_t>(n - 1)], 1, 1);
  }

  // n points along the x axis at x = 1, 2, ...
  static std::vector<std::array<float, 3>> line(int n) {
    std::vector<std::array<float, 3>> points;
    for (int i = 1; i <= n; ++i) points.push_back({float(i), 0.0F, 0.0F});
    return points;
  }

  int node(int n) const { return nodes[static_cast<std::size_t>(n - 1)]; }

  // Gives node n a boundary-condition record with codes (number and dependency head as given).
  void give(int n, const DofCodes& codes, int number = 0, int dependencies = IPNONE) {
    int record = IPNONE, status = 0;
    NEWBND(number, codes, node(n), dependencies, record, status);
    ASSERT_EQ(status, 0);
    PNODIP(node(n), 0, 2, record);
  }

  Codes codes(int n) const {
    int record = IPNONE;
    GNODIP(node(n), 0, 2, record);
    if (record == IPNONE) return std::nullopt;
    int number = 0, owner = IPNONE, head = IPNONE;
    DofCodes c{};
    GBNDP(record, number, c, owner, head);
    EXPECT_EQ(owner, node(n));
    return c;
  }

  // The number and the dependency head of node n's record.
  std::pair<int, int> record_fields(int n) const {
    int record = IPNONE;
    GNODIP(node(n), 0, 2, record);
    int number = 0, owner = IPNONE, head = IPNONE;
    DofCodes c{};
    if (record != IPNONE) GBNDP(record, number, c, owner, head);
    return {number, head};
  }

  int transformation_of(int n) const {
    int pointer = IPNONE;
    GNODIP(node(n), 0, 3, pointer);
    return pointer;
  }

  // A transformation with number and matrix (the unit matrix when none is given).
  static int transformation(int number, TransformationMatrix matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}) {
    int record = IPNONE, status = 0;
    NEWTRN(number, matrix, record, status);
    EXPECT_EQ(status, 0);
    return record;
  }

  // A name owned by (data type, owner).
  static void name(const std::string& text, int data_type, int owner) {
    int record = IPNONE, status = 0;
    bool found = false;
    NEWNAM(text, static_cast<int>(text.size()), record, found, status);
    ASSERT_EQ(status, 0);
    PNAMP(record, data_type, owner);
    if (data_type == 70) PTRNIP(owner, 115, record);
  }
};

// The codes of the answers go to the chosen nodes and to them only: alternatives, codes typed as
// integers, the default that follows the previous answer (also after an integer), and the nodes
// chosen by tag or by selection, directly in the COORDINATE SYSTEM menu or after GLOBAL.
TEST_F(Boundary, TheChosenNodesGetTheCodesOfTheAnswers) {
  struct Case {
    const char* line;
    std::vector<Codes> want;  // nodes 1 to 4; nodes 1 and 2 are tagged
  };
  const DofCodes mixed = {1, 1, 1, 2, 4, 0};
  const DofCodes typed = {2, 2, 4, 4, 0, 0};
  const DofCodes first = {1, 0, 0, 0, 0, 0};
  const Case cases[] = {
      {"BOUNDARY FIXED,,,PRESCRIBED 4 0 GLOBAL TAGGED", {mixed, mixed, std::nullopt, std::nullopt}},
      {"BOUNDARY 2,,4,,0,, GLOBAL TAGGED", {typed, typed, std::nullopt, std::nullopt}},
      {"BOUNDARY FIXED FREE,,,,,, UNTAGGED", {std::nullopt, std::nullopt, first, first}},
      {"BOUNDARY SUPER;", {kAllSuper, kAllSuper, std::nullopt, std::nullopt}},
      {"BOUNDARY FIXED,,,,,, SELECT SINGLE 12 1 3 END END",
       {std::nullopt, std::nullopt, kAllFixed, std::nullopt}},
      {"BOUNDARY FIXED,,,,,, GLOBAL SELECT GROUP 12 1 2 4 2 END",
       {std::nullopt, kAllFixed, std::nullopt, kAllFixed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    start_model({c.line}, line(4));
    MS5820(true);
    const std::vector<std::string> out = output();
    EXPECT_FALSE(has_text(out, "ILLEGAL")) << "an answer was refused" << joined(out);
    EXPECT_FALSE(has_text(out, kConstrained));
    for (int n = 1; n <= 4; ++n) {
      EXPECT_EQ(codes(n), c.want[static_cast<std::size_t>(n - 1)]) << "node " << n;
      EXPECT_EQ(transformation_of(n), IPNONE);
    }
  }
}

// END at any degree of freedom, at the COORDINATE SYSTEM or WHICH NODES menu, or a selection of
// no node ends the command without touching a node.
TEST_F(Boundary, EndOrAnEmptySelectionChangesNothing) {
  for (const char* text : {"BOUNDARY FIXED FIXED END", "BOUNDARY FIXED,,,,,, END",
                           "BOUNDARY FIXED,,,,,, GLOBAL END", "BOUNDARY FIXED,,,,,, SELECT END"}) {
    SCOPED_TRACE(text);
    start_model({text, "EXIT"}, line(2));
    MS5820(true);
    EXPECT_FALSE(has_text(output(), "ILLEGAL"));
    EXPECT_EQ(codes(1), std::nullopt);
    EXPECT_EQ(codes(2), std::nullopt);
  }
}

// The merge into an existing record: a degree of freedom the node lacks stays -1 (a code given to
// it counts the node for message -405), a free one takes the new code, the record keeps its number
// and linear-dependency chain; a node with any constrained degree of freedom is refused whole and
// listed with all its triplets. The node's inequality chain stays as it was, in its order.
TEST_F(Boundary, CodesMergeIntoExistingRecordsAndConstrainedNodesAreRefused) {
  start_model({"BOUNDARY FIXED,,,,,, GLOBAL SELECT ALL"}, line(5));
  give(1, {-1, 0, 0, -1, 0, 0});
  give(2, {0, 0, 0, 0, 0, 4});
  int status = 0, extra = node(2);
  NEWNTP({12, 2, 7}, extra, status);
  ASSERT_EQ(status, 0);
  give(3, {0, 3, 0, 0, 0, 0});
  int head = IPNONE;
  const std::array<int, 1> partner = {node(5)};
  const std::array<std::int32_t, 1> term = {0};
  NEWDEP(head, 0, node(4), 0, partner, term, 1, 0.5F, 1, 1, status);
  ASSERT_EQ(status, 0);
  give(4, kAllFree, 7, head);
  std::array<int, 2> chain{};
  const std::array<float, 42> values{};
  const std::array<std::int32_t, 42> ints{};
  for (int& record : chain) {
    NEWIEQ(node(4), node(5), values, ints, record, status);
    ASSERT_EQ(status, 0);
  }
  PLKIEQ(chain[0], chain[1]);
  PNODIP(node(4), 0, 124, chain[0]);

  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(codes(1), (DofCodes{-1, 1, 1, -1, 1, 1}));
  EXPECT_EQ(codes(2), (DofCodes{0, 0, 0, 0, 0, 4}));
  EXPECT_EQ(codes(3), (DofCodes{0, 3, 0, 0, 0, 0}));
  EXPECT_EQ(codes(4), kAllFixed);
  EXPECT_EQ(record_fields(4), std::make_pair(7, head));
  EXPECT_EQ(codes(5), kAllFixed);
  int first = IPNONE, second = IPNONE;
  GNODIP(node(4), 0, 124, first);
  EXPECT_EQ(first, chain[0]);
  GLKIEQ(first, second);
  EXPECT_EQ(second, chain[1]);

  EXPECT_TRUE(in_order(out, {"   ** NODE        12,       1,       2",
                             "                  12,       2,       7", "ALREADY HAS BOUNDARY CONDITION",
                             "   ** NODE        12,       1,       3", "ALREADY HAS BOUNDARY CONDITION"}))
      << joined(out);
  EXPECT_EQ(count_holding(out, kConstrained), 2);
  EXPECT_FALSE(has_text(out, "NODES HAVE BOUNDRY CONDITION"));
  EXPECT_TRUE(has_text(out, "1 NODES WITH LESS THAN 6 D.O.F.S WHERE"));
}

// Of seven refused nodes the first five are listed, and message -408 counts all seven.
TEST_F(Boundary, MoreThanFiveRefusedNodesAreCounted) {
  start_model({"BOUNDARY FIXED,,,,,, SELECT ALL"}, line(8));
  for (int n = 1; n <= 7; ++n) give(n, kAllSuper);
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, kConstrained), 5);
  EXPECT_TRUE(has_text(out, "7 NODES HAVE BOUNDRY CONDITION"));
  EXPECT_FALSE(has_text(out, "NODE        12,       1,       6"));
  EXPECT_EQ(codes(7), kAllSuper);
  EXPECT_EQ(codes(8), kAllFixed);
}

// Input errors: a code other than 0, 1, 2 and 4 is refused and the same degree of freedom asked
// again; all six free is refused with GLOBAL (and the node menus) and asked again from TX, but
// accepted with a transformation; an undefined transformation number is asked again.
TEST_F(Boundary, RefusedAnswersAreAskedAgain) {
  struct Case {
    std::vector<std::string> lines;
    const char* message;
    Codes want;  // of node 1
    bool transformed;
  };
  const Case cases[] = {
      {{"BOUNDARY FIXED 3", "PRESCRIBED;"}, "ILLEGAL FIXATION CODE", DofCodes{1, 2, 2, 2, 2, 2}, false},
      {{"BOUNDARY 5", "FIXED;"}, "ILLEGAL FIXATION CODE", kAllFixed, false},
      {{"BOUNDARY FREE; ", "SUPER;"}, "ALL DOF'S SPECIFIED AS FREE", kAllSuper, false},
      {{"BOUNDARY FREE,,,,,, TAGGED", "SUPER;"}, "ALL DOF'S SPECIFIED AS FREE", kAllSuper, false},
      {{"BOUNDARY FREE,,,,,, TRANSFORMATION 4", "2 TAGGED"},
       "TRANSFORMATION      4 UNDEFINED",
       kAllFree,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    start_model(c.lines, line(2));
    const int chosen = transformation(2);
    MS5820(true);
    const std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, c.message), 1) << joined(out);
    EXPECT_EQ(codes(1), c.want);
    EXPECT_EQ(codes(2), c.want);
    EXPECT_EQ(transformation_of(1), c.transformed ? chosen : IPNONE);
    EXPECT_EQ(logged().size(), 1U);
  }
}

// TRANSFORMATION points the chosen nodes to the transformation; GLOBAL leaves a node's
// transformation as it was.
TEST_F(Boundary, TransformationIsGivenAndGlobalKeepsTheOldOne) {
  start_model({"BOUNDARY FIXED,,,,,, TRANSFORMATION 8 SELECT SINGLE 12 1 1 END END",
               "BOUNDARY SUPER,,,,,, GLOBAL SELECT SINGLE 12 1 2 END END"},
              line(2));
  const int chosen = transformation(8);
  const int old = transformation(3);
  PNODIP(node(2), 0, 3, old);
  MS5820(true);
  EXPECT_EQ(transformation_of(1), chosen);
  EXPECT_EQ(transformation_of(2), old);
  EXPECT_EQ(codes(1), kAllFixed);
  EXPECT_EQ(codes(2), kAllSuper);
}

// In a cylindrical system every node gets a transformation of its own, numbered on from the
// highest number in use: its x axis radial, its y axis tangential, its z axis the system's axis
// (the system's origin as translation). A node on the axis (or within the coordinate tolerance of
// it) has no radial direction: it is refused and listed, and nothing of it changes. The system's
// name is read in 8 characters; names that are not defined, not a coordinate system's, or not a
// cylindrical system's are asked again.
TEST_F(Boundary, ALocalCylindricalSystemGivesEachNodeItsOwnAxes) {
  start_model(
      {"BOUNDARY FIXED,,,,,, LOCAL-COORDINATE-SYSTEM NOSUCH", "CARTESN", "SETNAME", "CYLINDER SELECT ALL"},
      {{1, 4, 3}, {7, 2, 6}, {5, 2, 3}, {9, 2.05F, 3}});
  // The system: origin (1, 2, 3), local z along global X, local x along global Y.
  const int system = transformation(3, {0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2, 3});
  PTRNKD(system, 2);
  name("CYLINDER", 70, system);
  const int cartesian = transformation(9);
  name("CARTESN", 70, cartesian);
  int set = IPNONE;
  NEWSET(set);
  name("SETNAME", 170, set);
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_TRUE(
      in_order(out, {"* Name not defined", "* Not a legal coordinate system", "* Not a coordinate system"}))
      << joined(out);

  struct Want {
    int number;
    TransformationMatrix matrix;
  };
  const Want wants[] = {
      {10, {0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2, 3}},
      {11, {0, 0, 1, 0, -1, 0, 1, 0, 0, 1, 2, 3}},
  };
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(codes(n), kAllFixed);
    const int t = transformation_of(n);
    ASSERT_NE(t, IPNONE);
    int number = 0;
    TransformationMatrix m{};
    GTRNP(t, number, m);
    EXPECT_EQ(number, wants[n - 1].number);
    for (std::size_t i = 0; i < m.size(); ++i) EXPECT_NEAR(m[i], wants[n - 1].matrix[i], 1e-6) << i;
  }
  for (int n = 3; n <= 4; ++n) {
    EXPECT_EQ(codes(n), std::nullopt);
    EXPECT_EQ(transformation_of(n), IPNONE);
  }
  EXPECT_EQ(count_holding(out, kOnAxis), 2);
  EXPECT_TRUE(in_order(
      out, {"   ** NODE        12,       1,       3", kOnAxis, "   ** NODE        12,       1,       4"}));
  int count = 0;
  CNTTRN(count);
  EXPECT_EQ(count, 4);
}

// More than five nodes on the axis: five listed, all counted.
TEST_F(Boundary, MoreThanFiveNodesOnTheAxisAreCounted) {
  start_model({"BOUNDARY FIXED,,,,,, LOCAL-COORDINATE-SYSTEM CYL SELECT ALL"}, line(6), {1, 2, 3, 4, 5, 6});
  const int system = transformation(1, {0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0});  // the axis is global X
  PTRNKD(system, 2);
  name("CYL", 70, system);
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, kOnAxis), 5);
  EXPECT_TRUE(has_text(out, "6 NODES LIE ON THE AXIS OF THE COORDINATE SYSTEM"));
  int count = 0;
  CNTTRN(count);
  EXPECT_EQ(count, 1);
}

// DELETE BOUNDARY frees the fixed and super codes of the chosen nodes and takes their
// transformation away. A record with nothing but free codes left, and no linear-dependency chain,
// is deleted; codes -1, 3, 100 and up and unknown codes (5) stay and keep the record; a record with
// a prescribed code stays unchanged with a message; a record with nothing to free is listed. A node
// without a record is passed silently; the inequality chain of a node stays.
TEST_F(Boundary, DeleteBoundaryFreesWhatItMayAndKeepsWhatItMust) {
  struct Row {
    Codes before;
    Codes after;
    bool keeps_transformation;
  };
  const Row rows[] = {
      {kAllFixed, std::nullopt, false},
      {DofCodes{1, 3, 0, 0, 0, 0}, DofCodes{0, 3, 0, 0, 0, 0}, false},
      {DofCodes{4, 4, -1, -1, -1, -1}, DofCodes{0, 0, -1, -1, -1, -1}, false},
      {DofCodes{101, 1, 0, 0, 0, 5}, DofCodes{101, 0, 0, 0, 0, 5}, false},
      {DofCodes{2, 1, 0, 0, 0, 0}, DofCodes{2, 1, 0, 0, 0, 0}, true},
      {DofCodes{0, 3, 0, 0, 0, 0}, DofCodes{0, 3, 0, 0, 0, 0}, true},
      {kAllFree, kAllFree, true},
      {std::nullopt, std::nullopt, true},
      {kAllSuper, kAllFree, false},  // with a linear-dependency chain
  };
  const int n_rows = static_cast<int>(std::size(rows));
  start_model({"DELETE BOUNDARY SELECT ALL", "END"}, line(n_rows + 1));
  const int t = transformation(1);
  for (int n = 1; n <= n_rows; ++n) {
    PNODIP(node(n), 0, 3, t);
    if (rows[n - 1].before && n != n_rows) give(n, *rows[n - 1].before, n);
  }
  int status = 0, head = IPNONE;
  const std::array<int, 1> partner = {node(1)};
  const std::array<std::int32_t, 1> term = {0};
  NEWDEP(head, 0, node(n_rows), 0, partner, term, 1, 0.5F, 1, 1, status);
  give(n_rows, kAllSuper, 0, head);
  int inequality = IPNONE;
  const std::array<float, 42> values{};
  const std::array<std::int32_t, 42> ints{};
  NEWIEQ(node(1), node(2), values, ints, inequality, status);
  PNODIP(node(1), 0, 124, inequality);

  MS5820(true);
  const std::vector<std::string> out = output();
  for (int n = 1; n <= n_rows; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(codes(n), rows[n - 1].after);
    EXPECT_EQ(transformation_of(n), rows[n - 1].keeps_transformation ? t : IPNONE);
    if (rows[n - 1].after && n != n_rows) {
      EXPECT_EQ(record_fields(n).first, n);
    }
  }
  EXPECT_EQ(record_fields(n_rows).second, head);
  int chain = IPNONE;
  GNODIP(node(1), 0, 124, chain);
  EXPECT_EQ(chain, inequality);

  EXPECT_TRUE(in_order(out, {"   ** NODE        12,       1,       5", kPrescribedKept,
                             "   ** NODE        12,       1,       6", kNothingToDelete,
                             "   ** NODE        12,       1,       7", kNothingToDelete}))
      << joined(out);
  EXPECT_EQ(count_holding(out, kNothingToDelete), 2);
  EXPECT_EQ(count_holding(out, kPrescribedKept), 1);
  EXPECT_FALSE(has_text(out, "WHICH MAY BE DELETED"));
  EXPECT_EQ(logged(), (std::vector<std::string>{" DELETE BOUNDARY SELECT ALL", " END"}));
}

// Six nodes with nothing to delete: five listed and message -406 with the six; six with a
// prescribed code: five listed and counted likewise.
TEST_F(Boundary, SixRefusalsOfDeleteAreCounted) {
  start_model({"DELETE BOUNDARY UNTAGGED", "END"}, line(12), {});
  for (int n = 1; n <= 6; ++n) give(n, DofCodes{3, 0, 0, 0, 0, 0});
  for (int n = 7; n <= 12; ++n) give(n, DofCodes{2, 2, 2, 0, 0, 0});
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, kNothingToDelete), 5);
  EXPECT_TRUE(has_text(out, "6 NODES HAVE NO BOUNDRY CONDITION WHICH MAY BE DELETED"));
  EXPECT_EQ(count_holding(out, kPrescribedKept), 5);
  EXPECT_TRUE(has_text(out, "6 NODES KEEP A PRESCRIBED BOUNDARY CONDITION"));
}

// BOUNDARY then DELETE BOUNDARY (the DELETE menu offered again after it) leaves the nodes as they
// were; both reach the command log.
TEST_F(Boundary, BoundaryThenDeleteBoundaryLeavesNoRecord) {
  start_model({"BOUNDARY FIXED,,, SUPER,,, TRANSFORMATION 1 TAGGED", "DELETE BOUNDARY TAGGED", "END"},
              line(3));
  transformation(1);
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_FALSE(has_text(out, "ILLEGAL"));
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(codes(n), std::nullopt);
    EXPECT_EQ(transformation_of(n), IPNONE);
  }
  EXPECT_EQ(logged(), (std::vector<std::string>{
                          " BOUNDARY FIXED, FIXED, FIXED, SUPER, SUPER, SUPER, TRANSFORMATION 1 TAGGED",
                          " DELETE BOUNDARY TAGGED", " END"}));
}

}  // namespace
}  // namespace korval
