// The node record writers GNODE, GCOORD, BNMASS, BNINCO, BNBCD, BNTRCOS and
// BNDOF over a small model of superelement 7, in both model dimensions: the
// records each writes, worked out by hand; the messages, the progress display
// and the abort test; and a node with rotations only, whose BNDOF record must
// name its transformation where the reader takes it from.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "interface/interface.h"
#include "interface/readstate.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "tests/interface/wrfixture.h"

namespace korval {
namespace {

using wrtest::kTurnZ;
using wrtest::record;
using wrtest::records;
using wrtest::Written;

// The model of the tests:
//   node 1 (1, 2, 3): no boundary-condition record, transformation 5
//   node 2 (0, 0, -1.5): codes 0 0 0 0 0 1
//   node 3 (4, 0, 0): rotations only (-1 -1 -1 0 0 0), transformation 5
//   node 4 (0, 8, 0): codes 105 4 0 0 0 0 (a rare super set once 105 counts as 4)
//   node 5 (0, 0, 0): codes all 0
// and transformation 5, the rotation about Z with a translation that is not written.
class NodeWriters : public wrtest::Writers {
 protected:
  void SetUp() override {
    wrtest::Writers::SetUp();
    const DofCodes fixed_rz{0, 0, 0, 0, 0, 1}, rotations{-1, -1, -1, 0, 0, 0}, rare{105, 4, 0, 0, 0, 0},
        zero{0, 0, 0, 0, 0, 0};
    TransformationMatrix turn = kTurnZ;
    turn[9] = 7.0F;
    const int t = make_transformation(5, turn);
    PNODIP(make_node(1, {1, 2, 3}), 0, 3, t);
    make_node(2, {0, 0, -1.5F}, &fixed_rz);
    PNODIP(make_node(3, {4, 0, 0}, &rotations), 0, 3, t);
    make_node(4, {0, 8, 0}, &rare);
    make_node(5, {0, 0, 0}, &zero);
  }
};

TEST_F(NodeWriters, EachWriterWritesItsRecordsOfTheModel) {
  struct Case {
    const char* what;
    void (*writer)(int&);
    int dimension;
    int numbering;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"GNODE", WGNODE, 3, 1,
       records("GNODE", {{1, 1, 6, 123456}, {2, 2, 6, 123456}, {3, 3, 3, 456}, {4, 4, 6, 123456}, {5, 5, 6, 123456}})},
      // External numbers (100 + i) where the option asks for them; the plane model keeps TX, TZ, RY.
      {"GNODE plane", WGNODE, 2, 2,
       records("GNODE", {{101, 1, 3, 135}, {102, 2, 3, 135}, {103, 3, 1, 5}, {104, 4, 3, 135}, {105, 5, 3, 135}})},
      {"GCOORD", WGCORD, 3, 1,
       records("GCOORD", {{1, 1, 2, 3}, {2, 0, 0, -1.5F}, {3, 4, 0, 0}, {4, 0, 8, 0}, {5, 0, 0, 0}})},
      {"BNBCD", WBNBCD, 3, 1, records("BNBCD", {{2, 6, 0, 0, 0, 0, 0, 1}, {4, 6, 4, 4, 0, 0, 0, 0}})},
      // In the plane model node 2's fixed RZ is no degree of freedom: nothing left to write.
      {"BNBCD plane", WBNBCD, 2, 1, records("BNBCD", {{4, 3, 4, 0, 0}})},
      {"BNTRCOS", WBNTRC, 3, 1, records("BNTRCOS", {{5, 0, -1, 0, 1, 0, 0, 0, 0, 1}})},
      {"BNDOF", WBNDOF, 3, 1, records("BNDOF", {{1, 5, 5}, {3, 5, 5}})},
      // The plane model leaves node 3 only RY: still a rotation.
      {"BNDOF plane", WBNDOF, 2, 1, records("BNDOF", {{1, 5, 5}, {3, 5, 5}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Written out = run(c.writer, c.dimension, c.numbering);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.lines, c.lines);
  }
  // The layout itself, once by hand: the first GNODE line.
  EXPECT_EQ(run(WGNODE).lines.front(),
            "GNODE     1.00000000E+00  1.00000000E+00  6.00000000E+00  1.23456000E+05");
}

TEST_F(NodeWriters, MessagesAndProgressDisplay) {
  const Written gnode = run(WGNODE);
  EXPECT_TRUE(gnode.said("     5 NODES WRITTEN"));
  EXPECT_EQ(gnode.progress, (std::vector<std::string>{"PRGBAR \"Writing GNODE\" 0 5 100 1",
                                                      "PRGBAR \"Writing GNODE\" 0 5 100 3"}));
  // Node 4's translations 4 4 0 are a rare super set, told once.
  for (int dimension : {3, 2}) {
    const Written bnbcd = run(WBNBCD, dimension);
    EXPECT_EQ(bnbcd.times_said("TO SUPER NODES WITH RARE SUPER DEGREE OF FREEDOM"), 1) << dimension;
  }
  // Three super translations are not rare.
  DofCodes all_super{4, 4, 4, 0, 0, 0};
  int record = IPNONE;
  GNODIP(node(4), 0, 2, record);
  PBNDP(record, 0, all_super, node(4), IPNONE);
  EXPECT_FALSE(run(WBNBCD).said("RARE SUPER"));
}

TEST_F(NodeWriters, AnEndedCommandStopsTheWritersThatTestPerNode) {
  ENDCOM();
  for (void (*writer)(int&) : {WGNODE, WGCORD}) {
    const Written out = run(writer);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_FALSE(out.said("NODES WRITTEN"));
  }
}

TEST_F(NodeWriters, AFailedWriteEndsTheGroupWithItsStatus) {
  InterfaceWriterState& w = writer_state();
  w = InterfaceWriterState{};
  w.unit = 77;  // not open
  pgtest::issued().clear();
  int status = 0;
  WBNDOF(status);
  EXPECT_NE(status, 0);
  EXPECT_TRUE(pgtest::was_issued("FAILED TO EXPAND INTERFACE FILE"));
}

// The BNDOF record of a node with rotations only is one the reader takes: it attaches the
// transformation.
TEST_F(NodeWriters, ARotationOnlyNodeKeepsItsTransformationThroughTheReader) {
  const Written out = run(WBNDOF);
  ASSERT_EQ(out.lines.size(), 2U);
  // Node 3 again, without its transformation, read from its record.
  PNODIP(node(3), 0, 3, IPNONE);
  reader_state() = InterfaceReaderState{};
  std::vector<float> values = {3, 5, 5, 0};
  bool ok = true;
  int status = 0;
  RBNDOF(1, values, 4, ok, status);
  EXPECT_TRUE(ok);
  int t = IPNONE, number = 0;
  GNODIP(node(3), 0, 3, t);
  ASSERT_NE(t, IPNONE);
  TransformationMatrix m{};
  GTRNP(t, number, m);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(out.lines[1], record("BNDOF", {3, 5, 5})[0]);
}

// Node masses and initial conditions, held by the family's programs with program switch 2 and the
// initial-condition type declared.
class MassWriters : public wrtest::Writers {
 protected:
  void SetUp() override {
    reset_picture();
    cmd_state().command_active = true;
    start_program("GANDOR");
    new_model();
    int status = -99;
    NEWSEL(wrtest::kType, 0, status);
    ASSERT_EQ(status, 0);
    select();
    NEWTYP(250, 2, true, true, false, false, 0, false, status);
    ASSERT_EQ(status, 0);
  }
};

TEST_F(MassWriters, MassesAndInitialConditionsPerDegreeOfFreedom) {
  const DofCodes translations{0, 0, 0, -1, -1, -1};
  make_node(1, {0, 0, 0});
  make_node(2, {1, 0, 0}, &translations);
  make_node(3, {2, 0, 0});
  PNODMS(node(1), std::array<float, 6>{1, 2, 3, 4, 5, 6});
  PNODMS(node(2), std::array<float, 6>{0, 0, 0.5F, 9, 9, 9});  // only the masses of TX-TZ count
  PNODMS(node(3), std::array<float, 6>{0, 0, 0, 0, 0, 0});
  int record = IPNONE, status = -99;
  NEWICO(7, 2, std::array<float, 6>{1, 2, 3, 4, 5, 6}, record, status);
  PNODIP(node(2), 0, 136, record);
  NEWICO(8, 1, std::array<float, 6>{-1, -2, -3, 0, 0, 0}, record, status);
  PNODIP(node(2), 0, 135, record);

  const Written masses = run(WBNMAS);
  EXPECT_EQ(masses.lines, records("BNMASS", {{1, 6, 1, 2, 3, 4, 5, 6}, {2, 3, 0, 0, 0.5F}}));
  // The displacement first; the plane model keeps TX and TZ of node 2.
  EXPECT_EQ(run(WBNINC).lines,
            records("BNINCO", {{8, 1, 0, 0, 2, 3, -1, -2, -3}, {7, 2, 0, 0, 2, 3, 1, 2, 3}}));
  EXPECT_EQ(run(WBNINC, 2).lines, records("BNINCO", {{8, 1, 0, 0, 2, 2, -1, -3}, {7, 2, 0, 0, 2, 2, 1, 3}}));
}

}  // namespace
}  // namespace korval
