// The NODE command over a real model: the coupling mark (node tag 5) of the tagged, untagged or
// selected nodes, and the inequality constraints with their chain on the dependent node.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assembly/current.h"
#include "assembly/nodesel.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "tests/assembly/session.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::has_text;
using testkit::ModelState;

// Assembly 1, current, holds instance 1 of first-level superelement 12 and its nodes (12, 1, n),
// n = 1..4, at (n, 0, 0); nodes 1 and 2 carry the user's tag 1.
class NodeCommand : public testkit::LoopSession {
 protected:
  std::vector<int> nodes;

  void start_model(const std::vector<std::string>& terminal) {
    start(terminal);
    std::vector<std::array<float, 3>> points;
    for (int n = 1; n <= 4; ++n) points.push_back({float(n), 0.0F, 0.0F});
    assembly_with_nodes(points, nodes);
    if (nodes.size() == 4) {
      PNODTG(nodes[0], 1, 1);
      PNODTG(nodes[1], 1, 1);
    }
  }

  // Tag 5 of the four nodes.
  std::vector<int> coupling() const {
    std::vector<int> tags;
    for (int node : nodes) {
      int tag = 0;
      GNODTG(node, 5, tag);
      tags.push_back(tag);
    }
    return tags;
  }
};

// NOT-COUPLE marks the chosen nodes and only them; COUPLE of the same nodes, after every node was
// marked, takes the mark off them and only them.
TEST_F(NodeCommand, CoupleAndNotCoupleRoundTrip) {
  struct Case {
    const char* which;  // the WHICH NODES answer
    std::vector<int> chosen;
  };
  const Case cases[] = {
      {"TAGGED", {1, 1, 0, 0}},
      {"UNTAGGED", {0, 0, 1, 1}},
      {"SELECT SINGLE 12 1 3 END END", {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which);
    const std::string which = c.which;
    start_model({"NODE NOT-COUPLE " + which + " END"});
    MS5820(true);
    EXPECT_FALSE(has_text(output(), "ILLEGAL"));
    EXPECT_EQ(coupling(), c.chosen);

    start_model({"NODE NOT-COUPLE TAGGED NOT-COUPLE UNTAGGED COUPLE " + which + " END"});
    MS5820(true);
    EXPECT_FALSE(has_text(output(), "ILLEGAL"));
    std::vector<int> rest;
    for (int chosen : c.chosen) rest.push_back(1 - chosen);
    EXPECT_EQ(coupling(), rest);
  }
}

// A selection that chooses nothing ends the command: the next line is read as a command.
TEST_F(NodeCommand, AnEmptySelectionEndsTheCommand) {
  start_model({"NODE NOT-COUPLE SELECT END", "COUPLE"});
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "NUMBER OF NODES SELECTED:        0"));
  EXPECT_TRUE(has_text(out, "ILLEGAL COMMAND"));
  EXPECT_EQ(coupling(), (std::vector<int>{0, 0, 0, 0}));
}

// One inequality constraint as read back from the model.
struct Constraint {
  int first = IPNONE, second = IPNONE;
  std::array<float, 42> values{};
  std::array<std::int32_t, 42> codes{};
};

Constraint read_constraint(int record) {
  Constraint c;
  int invalid = 0;
  GIEQP(record, c.first, c.second, c.values, c.codes, invalid);
  EXPECT_EQ(invalid, 0);
  return c;
}

// Each INEQUALITY constraint is stored with its relation codes and values (the coefficient of the
// independent degree of freedom e for dependent column c at (e - 1) 6 + c - 1, the constant at
// 36 + c - 1; a term code is twice the relation code, 3 in an equation) and put in front of the
// dependent node's chain; a constraint without terms keeps every entry 0; END at a node prompt
// returns to the NODE menu.
TEST_F(NodeCommand, InequalitiesChainOnTheDependentNodeNewestFirst) {
  start_model({"NODE INEQUALITY 12 1 1 12 1 2 X LESS-OR-EQUAL CONSTANT 2.5 NODE-DOF R-Z -4 END",
               "Z EQUAL NODE-DOF Y,,END END", "12 1 1 12 1 3 END", "12 1 9", "END END"});
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "NODE      12,     1,     9 DOES NOT EXIST"));
  EXPECT_FALSE(has_text(out, "ILLEGAL"));

  int head = IPNONE;
  GNODIP(nodes[0], 0, 124, head);
  ASSERT_NE(head, IPNONE);
  const Constraint newer = read_constraint(head);
  EXPECT_EQ(newer.first, nodes[0]);
  EXPECT_EQ(newer.second, nodes[2]);
  EXPECT_EQ(newer.codes, (std::array<std::int32_t, 42>{}));
  EXPECT_EQ(newer.values, (std::array<float, 42>{}));

  int next = IPNONE;
  GLKIEQ(head, next);
  ASSERT_NE(next, IPNONE);
  const Constraint older = read_constraint(next);
  EXPECT_EQ(older.second, nodes[1]);
  std::array<std::int32_t, 42> codes{};
  std::array<float, 42> values{};
  codes[36] = -1, values[36] = 2.5F;   // X <=: the constant of column 1
  codes[30] = -2, values[30] = -4.0F;  // the independent node's R-Z (row 6) in column 1
  codes[8] = 3, values[8] = 1.0F;      // Z = Y: row 2, column 3, with the default scale
  EXPECT_EQ(older.codes, codes);
  EXPECT_EQ(older.values, values);
  int last = 0;
  GLKIEQ(next, last);
  EXPECT_EQ(last, IPNONE);
  int none = 0;
  GNODIP(nodes[1], 0, 124, none);
  EXPECT_EQ(none, IPNONE);
}

}  // namespace
}  // namespace korval
