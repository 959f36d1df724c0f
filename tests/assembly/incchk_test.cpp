// The include check and the include: couplings, new nodes and instances, the DOF rules, the
// not-couple tag, contested assembly nodes, the list and node-by-node forms and the tolerance.
#include "assembly/incchk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "assembly/current.h"
#include "assembly/params.h"
#include "modeldb/harpen.h"
#include "platform/windows.h"
#include "shell/shellstate.h"
#include "shell/textwin.h"
#include "tests/assembly/session.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;

using Point = std::array<float, 3>;

constexpr int kAssembly = 10;
constexpr DofCodes kAllSuper = {4, 4, 4, 4, 4, 4};
constexpr DofCodes kFree = {0, 0, 0, 0, 0, 0};

// A node to make: its external number, coordinates and boundary codes (all 0: no record).
struct NodeSpec {
  int number;
  Point xyz;
  DofCodes codes = kAllSuper;
  int not_couple = 0;  // tag 5
};

TransformationMatrix translation(float dx, float dy, float dz) {
  return {1, 0, 0, 0, 1, 0, 0, 0, 1, dx, dy, dz};
}

// Rotation about z by degrees.
TransformationMatrix rotation_z(double degrees) {
  double r = degrees * 3.14159265358979323846 / 180.0;
  float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
  return {c, s, 0, -s, c, 0, 0, 0, 1, 0, 0, 0};
}

// A message line with an integer field of 8 columns.
std::string count_line(const std::string& label, int value) {
  std::string v = std::to_string(value);
  return label + std::string(8 - v.size(), ' ') + v;
}

// The DOF message line with the named DOFs in their fields.
std::string dof_line(const std::array<bool, 6>& named, const std::string& tail) {
  const char* names[] = {"TX", "TY", "TZ", "RX", "RY", "RZ"};
  std::string line = "ASSEMBLY DOF:";
  for (int i = 0; i < 6; ++i) line += std::string(" ") + (named[i] ? names[i] : "  ");
  return line + " " + tail;
}

class IncludeCheck : public testkit::LoopSession {
 protected:
  IncludeLists lists;
  BTreeHandle map = 0;
  std::vector<int> locations;

  void TearDown() override {
    reset_incchk();
    LoopSession::TearDown();
  }

  // A fresh program on a new model with an empty assembly; the coordinate index maintained.
  void begin(float tolerance = 0.1F) {
    reset_incchk();
    lists = IncludeLists{};
    start({});
    PUTR(201, tolerance);
    ASSERT_EQ(create_superelement(kAssembly, kOriginAssembly), 0);
    NODDST(true);
  }

  void current(int type) {
    int status = 0;
    CURSEL(type, 0, status);
    ASSERT_EQ(status, 0);
  }

  // Makes nodes with keys (key_type, 1, number) in the current superelement.
  void add_nodes(int key_type, const std::vector<NodeSpec>& nodes) {
    for (const NodeSpec& n : nodes) {
      int node = IPNONE, status = 0;
      NEWNOD({key_type, 1, n.number}, n.xyz, node, status);
      ASSERT_EQ(status, 0);
      if (n.codes != kFree) {
        int record = IPNONE;
        NEWBND(0, n.codes, node, IPNONE, record, status);
        ASSERT_EQ(status, 0);
        PNODIP(node, 0, 2, record);
      }
      if (n.not_couple != 0) PNODTG(node, 5, n.not_couple);
    }
  }

  // A first-level superelement of type with nodes.
  void superelement(int type, const std::vector<NodeSpec>& nodes) {
    ASSERT_EQ(create_superelement(type, kOriginRead), 0);
    current(type);
    add_nodes(type, nodes);
    current(kAssembly);
  }

  // Assembly nodes with keys (kAssembly, 1, number).
  void assembly_nodes(const std::vector<NodeSpec>& nodes) {
    current(kAssembly);
    add_nodes(kAssembly, nodes);
  }

  bool check(int included, const TransformationMatrix& t, bool listing = false) {
    int status = 0;
    bool passed = include_check(kAssembly, included, t, listing, lists, status);
    EXPECT_EQ(status, 0);
    return passed;
  }

  // The check and the include; the include's status.
  int include(int included, const TransformationMatrix& t, IncludeResult& result) {
    EXPECT_TRUE(check(included, t));
    BTRNEW(map, 2, 2, true);
    int status = 0;
    include_perform(kAssembly, included, t, lists, map, locations, result, status);
    return status;
  }

  // The assembly node with key; IPNONE when none.
  int node_of(const NodeKey& key) {
    current(kAssembly);
    int node = IPNONE;
    GIPNOD(key, node);
    return node;
  }

  int assembly_node_count() {
    current(kAssembly);
    int nodes = 0, keys = 0;
    CNTNOD(nodes, keys);
    return nodes;
  }

  // Every assembly node in sequence order: keys, coordinates and boundary codes.
  std::string assembly_dump() {
    current(kAssembly);
    std::ostringstream out;
    int nodes = 0, keys = 0;
    CNTNOD(nodes, keys);
    for (int i = 1; i <= nodes; ++i) {
      int node = IPNONE;
      GSQNOD(i, node);
      int entry = IPNONE;
      GNODIP(node, 0, 1, entry);
      for (; entry != IPNONE; GNPTIP(entry, 23, entry)) {
        NodeKey key{};
        GNPTKY(entry, key);
        out << key[0] << "," << key[1] << "," << key[2] << " ";
      }
      Point xyz{};
      GNODCO(node, xyz);
      out << "@" << xyz[0] << "," << xyz[1] << "," << xyz[2];
      int record = IPNONE;
      GNODIP(node, 0, 2, record);
      if (record != IPNONE) {
        int number = 0, owner = 0, dependency = 0;
        DofCodes codes{};
        GBNDP(record, number, codes, owner, dependency);
        for (int c : codes) out << " " << c;
      }
      out << "\n";
    }
    int elements = 0;
    CNTEL(elements);
    out << "elements " << elements << "\n";
    return out.str();
  }
};

// Type 1 goes into the empty assembly as new nodes; type 2, moved along x, meets it on an edge and
// is coupled there, so that the shared nodes answer to both triplets; type 1 again, moved down,
// becomes instance 2 with its own keys.
TEST_F(IncludeCheck, IncludesCoupleOnSharedEdgesAndNumberRepeatedInstances) {
  begin();
  const std::vector<NodeSpec> square = {
      {1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}, {4, {1, 1, 0}}, {5, {0.5F, 0.5F, 0}, kFree}};
  superelement(1, square);
  superelement(2, square);

  IncludeResult first;
  ASSERT_EQ(include(1, translation(0, 0, 0), first), 0);
  EXPECT_EQ(first.instance, 1);
  EXPECT_EQ(first.coupled, 0);
  EXPECT_EQ(assembly_node_count(), 4);
  EXPECT_NE(node_of({1, 1, 4}), IPNONE);

  CreatePrintWindow("KORVAL", 0);
  ASSERT_TRUE(check(2, translation(1, 0, 0), true));
  const std::string listing =
      platform::window_text(shell_state().text_windows.at(shell_state().print_window).window);
  EXPECT_NE(listing.find("INCLUDE NODES        BOU ASSEMBLY NODES"), std::string::npos);
  EXPECT_NE(listing.find("     2      1      1          1      1      2       1.000      0.000      0.000"),
            std::string::npos);
  EXPECT_NE(listing.find("     2      1      2" + std::string(32, ' ') + "2.000      0.000      0.000"),
            std::string::npos);
  std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, count_line("    NO. OF SUPER NODES MATCHING:     ", 2)));
  EXPECT_TRUE(has_text(out, count_line("    NO. OF SUPER NODES NOT MATCHING: ", 2)));
  EXPECT_TRUE(has_text(out, count_line("    NO. OF INTERNAL NODES:           ", 1)));

  IncludeResult second;
  BTRNEW(map, 2, 2, true);
  int status = 0;
  include_perform(kAssembly, 2, translation(1, 0, 0), lists, map, locations, second, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(second.coupled, 2);
  EXPECT_EQ(assembly_node_count(), 6);
  EXPECT_EQ(node_of({2, 1, 1}), node_of({1, 1, 2}));
  EXPECT_EQ(node_of({2, 1, 3}), node_of({1, 1, 4}));
  EXPECT_NE(node_of({2, 1, 2}), IPNONE);
  out = output();
  EXPECT_EQ(count_holding(out, "SUPER ELEMENT INCLUDED"), 2);
  EXPECT_TRUE(has_text(out, count_line("    NO. OF OLD NODES:                ", 4)));
  EXPECT_TRUE(has_text(out, count_line("    NO. OF NEW NODES:                ", 2)));
  EXPECT_TRUE(has_text(out, count_line("    NO. OF NODES:                    ", 6)));

  IncludeResult third;
  ASSERT_EQ(include(1, translation(0, -1, 0), third), 0);
  EXPECT_EQ(third.instance, 2);
  EXPECT_EQ(third.coupled, 2);
  EXPECT_EQ(node_of({1, 2, 3}), node_of({1, 1, 1}));
  EXPECT_EQ(node_of({1, 2, 4}), node_of({1, 1, 2}));
  int made = node_of({1, 2, 1});
  ASSERT_NE(made, IPNONE);
  Point xyz{};
  GNODCO(made, xyz);
  EXPECT_EQ(xyz, (Point{0, -1, 0}));

  // The include elements: one per instance, carrying T and the super nodes in order.
  current(kAssembly);
  int elements = 0;
  CNTEL(elements);
  EXPECT_EQ(elements, 3);
  int element = IPNONE;
  GIPEL(2, 1, element);
  ASSERT_NE(element, IPNONE);
  TransformationMatrix stored{};
  GELTMT(element, stored);
  EXPECT_EQ(stored, translation(1, 0, 0));
  int position = IPNONE;
  GELIP(element, 1, 5, position);
  EXPECT_EQ(position, node_of({2, 1, 1}));
}

// The DOF statuses after the rotation decide compatibility: a rotated super DOF mixing with a
// reduced one is illegal (-326), a DOF present on one side only does not match (-327).
TEST_F(IncludeCheck, DegreesOfFreedomMustFitAfterTheRotation) {
  const DofCodes translations = {4, 4, 4, 0, 0, 0};
  const DofCodes tx_only = {4, 0, 0, 0, 0, 0};
  const TransformationMatrix kCycle = {0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0};  // x to y, y to z, z to x
  struct Case {
    const char* name;
    TransformationMatrix t;
    DofCodes super, assembly;
    bool passes;
    std::array<bool, 6> named;  // DOFs in the message
    const char* tail;           // of the message line, nullptr for none
  };
  const Case cases[] = {
      {"all super onto a free node", rotation_z(0), kAllSuper, kFree, true, {}, nullptr},
      {"reduced rotations absent on both", rotation_z(0), translations, {0, 0, 0, -1, -1, -1}, true, {}, nullptr},
      {"rotations absent at the assembly", rotation_z(0), kAllSuper, {0, 0, 0, -1, -1, -1}, false,
       {false, false, false, true, true, true}, "NOT MATCHING"},
      {"45 degrees mixes TX and TY", rotation_z(45), tx_only, kFree, false,
       {true, true, false, false, false, false}, "ILLEGAL DUE TO"},
      {"x to y, y to z, z to x turns TX into TY", kCycle, tx_only, {-1, 0, -1, -1, -1, -1}, true, {}, nullptr},
      {"a turned DOF against an unturned node", kCycle, tx_only, {0, -1, -1, -1, -1, -1}, false,
       {true, true, false, false, false, false}, "NOT MATCHING"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin();
    assembly_nodes({{1, {0, 0, 0}, c.assembly}});
    superelement(1, {{1, {0, 0, 0}, c.super}});
    EXPECT_EQ(check(1, c.t), c.passes);
    std::vector<std::string> out = output();
    if (c.tail != nullptr) {
      EXPECT_TRUE(has_text(out, dof_line(c.named, c.tail)));
    } else {
      EXPECT_FALSE(has_text(out, "ASSEMBLY DOF:"));
    }
    EXPECT_EQ(lists.matching, 1);
  }
}

// A not-couple node is passed over for the next free one; of two super nodes near the same free
// node the first in sequence keeps it, the other is reported (and warned about when it is the
// closer one) and becomes a new node.
TEST_F(IncludeCheck, NotCoupleNodesAreSkippedAndTheFirstSuperNodeWins) {
  struct Case {
    float second_x;
    bool danger;
  };
  for (const Case& c : {Case{0.03F, true}, Case{0.1F, false}}) {
    SCOPED_TRACE(c.second_x);
    begin();
    assembly_nodes({{1, {0, 0, 0}, kFree, 1}, {2, {0.05F, 0, 0}, kFree}});
    int marked = node_of({kAssembly, 1, 1}), partner = node_of({kAssembly, 1, 2});
    superelement(1, {{1, {0, 0, 0}}, {2, {c.second_x, 0, 0}}});
    IncludeResult result;
    ASSERT_EQ(include(1, translation(0, 0, 0), result), 0);
    std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, "HAS MULTIPLE MATCH"), 1);
    EXPECT_EQ(count_holding(out, "EVEN THOUGH IT IS CLOSER IN DISTANCE"), c.danger ? 1 : 0);
    EXPECT_EQ(result.coupled, 1);
    EXPECT_EQ(node_of({1, 1, 1}), partner);
    int second = node_of({1, 1, 2});
    EXPECT_NE(second, partner);
    EXPECT_NE(second, marked);
    EXPECT_NE(second, IPNONE);
    EXPECT_EQ(node_of({kAssembly, 1, 1}), marked);
    EXPECT_EQ(assembly_node_count(), 3);
  }
}

// The check with every node in the lists and the node-by-node one (no work storage left, or room
// for one node) give the same messages and the same model; the node-by-node include reports the
// contested node again, from what the check found beyond the lists.
TEST_F(IncludeCheck, ListAndNodeByNodeFormsAgree) {
  struct Run {
    std::vector<std::string> check_output;
    std::vector<std::string> include_warnings;  // the include's lines naming the contending super nodes
    std::string model;
    int status = 0;
    int granted = 0;
  };
  auto run = [&](bool starve, int room = 0) {
    Run r;
    begin();
    assembly_nodes({{1, {0, 0, 0}, kFree, 1}, {2, {0.05F, 0, 0}, kFree}, {3, {2, 0, 0}, {0, 0, 0, -1, -1, -1}}});
    superelement(1, {{1, {0, 0, 0}},
                     {2, {0.03F, 0, 0}},
                     {3, {2, 0, 0}, {4, 4, 4, 0, 0, 0}},
                     {4, {3, 0, 0}},
                     {5, {3, 1, 0}, kFree}});
    int held = starve ? work_grant(1 << 30, 1) - room * kIncludeItemBytes : 0;
    if (starve && room > 0) work_grant(-room * kIncludeItemBytes, 1);
    EXPECT_TRUE(check(1, translation(0, 0, 0)));
    r.granted = lists.granted;
    r.check_output = output();
    BTRNEW(map, 2, 2, true);
    IncludeResult result;
    include_perform(kAssembly, 1, translation(0, 0, 0), lists, map, locations, result, r.status);
    std::vector<std::string> out = output();
    for (std::size_t i = r.check_output.size(); i < out.size(); ++i)
      if (out[i].find("COUPLED SUPER NODE") != std::string::npos) r.include_warnings.push_back(out[i]);
    if (starve) work_grant(-held, 1);
    int arrays = -1;
    ANTDAT(TYPARR, arrays);  // what the check kept for the include went with the lists
    EXPECT_EQ(arrays, 0);
    r.model = assembly_dump();
    return r;
  };
  Run listed = run(false);
  Run starved = run(true);
  Run one = run(true, 1);
  EXPECT_EQ(listed.granted, 5);
  EXPECT_EQ(starved.granted, 0);
  EXPECT_EQ(one.granted, 1);
  EXPECT_EQ(listed.check_output, starved.check_output);
  EXPECT_EQ(listed.check_output, one.check_output);
  EXPECT_EQ(listed.model, starved.model);
  EXPECT_EQ(listed.model, one.model);
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(starved.status, -4);
  EXPECT_EQ(one.status, -4);
  // The include names the super node that kept the assembly node, and both distances, as the check
  // did: super node 1 at 0 and super node 2 at 0.03 from assembly node 1.
  std::vector<std::string> check_warnings;
  for (const std::string& line : listed.check_output)
    if (line.find("COUPLED SUPER NODE") != std::string::npos) check_warnings.push_back(line);
  ASSERT_EQ(check_warnings.size(), 2U);
  EXPECT_TRUE(has_text({check_warnings[0]}, "COUPLED SUPER NODE      1      1      1"));
  EXPECT_TRUE(has_text({check_warnings[1]}, "UNCOUPLED SUPER NODE      1      1      2"));
  EXPECT_TRUE(listed.include_warnings.empty());
  EXPECT_EQ(starved.include_warnings, check_warnings);
  EXPECT_EQ(one.include_warnings, check_warnings);
}

// A distance equal to the tolerance matches; a tolerance of 0 matches exact coincidence only and
// leaves every coordinate finite.
TEST_F(IncludeCheck, ToleranceBoundsTheMatchAndZeroMeansExact) {
  struct Case {
    float tolerance, assembly_x, super_x;
    bool matches;
  };
  const float above_half = std::nextafter(0.5F, 1.0F);
  const float above_one = std::nextafter(1.0F, 2.0F);
  const Case cases[] = {
      {0.5F, 0.0F, 0.5F, true},
      {0.5F, 0.0F, above_half, false},
      {0.0F, 1.0F, 1.0F, true},
      {0.0F, 1.0F, above_one, false},
      {0.0F, 0.0F, 0.0F, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tolerance) + " " + std::to_string(c.super_x));
    begin(c.tolerance);
    assembly_nodes({{1, {c.assembly_x, 0, 0}, kFree}, {2, {c.assembly_x, 5, 0}, kFree}});
    superelement(1, {{1, {c.super_x, 0, 0}}, {2, {c.super_x, 0, 0}}});
    IncludeResult result;
    ASSERT_EQ(include(1, translation(0, 0, 0), result), 0);
    EXPECT_EQ(result.coupled, c.matches ? 1 : 0);
    EXPECT_EQ(node_of({1, 1, 1}) == node_of({kAssembly, 1, 1}), c.matches);
    // The second super node lies on the first: it never takes the node the first one took.
    EXPECT_NE(node_of({1, 1, 2}), node_of({1, 1, 1}));
    for (const NodeKey& key : {NodeKey{1, 1, 1}, NodeKey{1, 1, 2}}) {
      Point xyz{};
      GNODCO(node_of(key), xyz);
      for (float v : xyz) EXPECT_TRUE(std::isfinite(v));
    }
  }
}

// Without super nodes the check fails with -307; a check of an assembly that has elements and no
// match warns of separate parts.
TEST_F(IncludeCheck, NoSuperNodesFailAndSeparatePartsAreWarned) {
  begin();
  superelement(1, {{1, {0, 0, 0}, kFree}});
  superelement(2, {{1, {0, 0, 0}}});
  superelement(3, {{1, {0, 0, 0}}});
  EXPECT_FALSE(check(1, translation(0, 0, 0)));
  EXPECT_TRUE(has_text(output(), "NO SUPER NODES IN SUPER ELEMENT BEING INCLUDED"));
  IncludeResult result;
  ASSERT_EQ(include(2, translation(0, 0, 0), result), 0);
  EXPECT_FALSE(has_text(output(), "ASSEMBLY WILL CONTAIN SEPARATE PARTS."));
  EXPECT_TRUE(check(3, translation(10, 0, 0)));
  EXPECT_TRUE(has_text(output(), "ASSEMBLY WILL CONTAIN SEPARATE PARTS."));
}

}  // namespace
}  // namespace korval
