// The node record readers GNODE, BNTRCOS, GCOORD, BNMASS and BNINCO, fed
// records directly with superelement 7 current.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "tests/interface/records_fixture.h"

using namespace korval;
using namespace korval::rdtest;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

int node_count() {
  int nodes = 0, keys = 0;
  CNTNOD(nodes, keys);
  return nodes;
}

// The reader's memo answers as a map of what was put, whether it keeps runs or blocks: runs that
// step evenly, runs broken by a step or a detail that differs, gaps, numbers put again out of order
// with other records, and a sequence whose runs stay so short that the memo moves to blocks.
TEST(MetByNumber, AnswersAsAMapOfWhatWasPut) {
  struct Put {
    int number, record;
    ElementDetails details;
  };
  std::vector<Put> regular;
  for (int n = 1; n <= 5000; ++n) regular.push_back({n, 1000 + 7 * n, {24, 4}});
  for (int n = 5001; n <= 6000; ++n) regular.push_back({n, 50000 + 5 * n, {24, 4}});  // another step
  for (int n = 6001; n <= 6500; ++n) regular.push_back({n, 90000 + 5 * n, {15, 2}});  // other details
  for (int n = 7001; n <= 7100; ++n) regular.push_back({n, 2'000'000'000 - 9 * n, {}});  // after a gap
  regular.push_back({3, 42, {24, 4}});      // inside a run, another record
  regular.push_back({4, 1000 + 28, {24, 4}});  // inside a run, the same
  regular.push_back({6000, 7, {1, 1}});        // a run's last number
  regular.push_back({6800, 11, {}});            // in the gap
  std::vector<Put> scattered;
  std::uint32_t x = 12345;
  for (int n = 1; n <= 20000; ++n) {
    x = x * 1103515245u + 12345u;
    scattered.push_back({n, static_cast<int>(x >> 2), {static_cast<std::int16_t>(n % 3), 1}});
    if (n == 100) scattered.push_back({50, 77, {}});  // put again while in runs
  }
  scattered.push_back({17, 5, {}});  // put again once in blocks
  for (const std::vector<Put>* puts : {&regular, &scattered}) {
    MetByNumber<ElementDetails> memo;
    std::map<int, Put> expected;
    for (const Put& p : *puts) {
      memo.put(p.number, p.record, p.details);
      expected[p.number] = p;
    }
    for (int n = -1; n <= 21000; ++n) {
      const auto met = memo.find(n);
      const auto it = expected.find(n);
      if (it == expected.end()) {
        ASSERT_EQ(met.record, IPNONE) << n;
        continue;
      }
      ASSERT_EQ(met.record, it->second.record) << n;
      ASSERT_EQ(met.details, it->second.details) << n;
    }
    memo.clear();
    EXPECT_EQ(memo.find(1).record, IPNONE);
    memo.put(2, 9, {});
    EXPECT_EQ(memo.find(2).record, 9);
  }
}

using NodeRecords = Records;

TEST_F(NodeRecords, GnodeRecordsMustFollowTheNodeCounter) {
  // Records numbered 1, 2, 4, 3: the third is out of sequence, the fourth is the next node.
  struct Step {
    float internal;
    bool ok;
  } steps[] = {{1, true}, {2, true}, {4, false}, {3, true}};
  for (const Step& s : steps) {
    Outcome out = read(RGNODE, {200.0F + s.internal, s.internal, 6, 0});
    EXPECT_EQ(out.ok, s.ok) << s.internal;
    EXPECT_EQ(out.illegal("NODENO", "4"), !s.ok) << s.internal;
  }
  ASSERT_EQ(node_count(), 3);
  NodeKey key{};
  GNODKY(node(3), key);
  EXPECT_EQ(key, (NodeKey{kType, 1, 203}));
  int number = 0;
  GNODID(node(3), 201, number);
  EXPECT_EQ(number, 3);
}

TEST_F(NodeRecords, GnodeDegreesOfFreedomGiveTheBoundaryCodes) {
  const DofCodes none{99, 99, 99, 99, 99, 99};
  struct Case {
    float ndof, code;
    DofCodes codes;
  } cases[] = {
      {6, 123, none},  // six degrees of freedom: no record, whatever value 4 holds
      {6, kNaN, none},
      {3, 123, {0, 0, 0, -1, -1, -1}},
      {2, 64, {-1, -1, -1, 0, -1, 0}},  // digits from the last: RX, then RZ
      {1, 9995, {-1, -1, -1, -1, 0, -1}},
  };
  float n = 1;
  for (const Case& c : cases) {
    Outcome out = read(RGNODE, {n, n, c.ndof, c.code});
    ASSERT_TRUE(out.ok) << c.code;
    EXPECT_EQ(codes_of(static_cast<int>(n)), c.codes) << c.code;
    n += 1;
  }
}

TEST_F(NodeRecords, GnodeRefusesBadDegreesOfFreedomWithoutMakingANode) {
  struct Case {
    std::vector<float> values;
    const char* field;
    const char* value;
  } cases[] = {
      {{1, 1, 3, 173}, "NDOFCD", "173"},  // digit 7 names no degree of freedom
      {{1, 1, 3, 12}, "NDOFCD", "12"},    // fewer digits than degrees of freedom
      {{1, 1, 2, -12}, "NDOFCD", "-12"},
      {{1, 1, 3, kNaN}, "NDOFCD", "NAN"},
      {{1, 1, 7, 0}, "NDOF", "7"},
      {{1, 1, 0, 0}, "NDOF", "0"},
      {{kNaN, 1, 6, 0}, "NODEX", "NAN"},  // no integer: refused, never converted
      {{1.0e30F, 1, 6, 0}, "NODEX", "1E+30"},
  };
  for (const Case& c : cases) {
    reset_reader();
    Outcome out = read(RGNODE, c.values);
    EXPECT_FALSE(out.ok) << c.value;
    EXPECT_EQ(out.status, 0) << c.value;
    EXPECT_TRUE(out.illegal(c.field, c.value)) << c.field << " " << c.value;
    EXPECT_EQ(node_count(), 0) << c.value;
    EXPECT_EQ(count(50), 0) << c.value;
  }
}

TEST_F(NodeRecords, GnodeKeysFollowTheRecordGroup) {
  ASSERT_TRUE(read(RGNODE, {55, 1, 6, 0}, 1).ok);
  ASSERT_TRUE(read(RGNODE, {56, 2, 6, 0}, 2).ok);
  NodeKey first{}, second{};
  GNODKY(node(1), first);
  GNODKY(node(2), second);
  EXPECT_EQ(first, (NodeKey{kType, 1, 55}));
  EXPECT_EQ(second, (NodeKey{0, 0, 56}));
}

TEST_F(NodeRecords, GnodeRefusesARepeatedExternalNumber) {
  ASSERT_TRUE(read(RGNODE, {55, 1, 6, 0}).ok);
  Outcome out = read(RGNODE, {55, 2, 3, 123});
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.said("EXTERNAL NODE NUMBER ALLREADY EXIST"));
  EXPECT_EQ(node_count(), 1);
  EXPECT_EQ(count(50), 0);
  // The counter went on once more, to 3: record 2 is out of sequence, and record 4 would make node
  // 2, which is refused without leaving the node behind.
  EXPECT_TRUE(read(RGNODE, {56, 2, 6, 0}).illegal("NODENO", "2"));
  out = read(RGNODE, {57, 4, 6, 0});
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.illegal("INODE", "2"));
  EXPECT_EQ(node_count(), 1);
  int missing = IPNONE;
  GIPNOD({kType, 1, 57}, missing);
  EXPECT_EQ(missing, IPNONE);
}

TEST_F(NodeRecords, BntrcosMakesOrthonormalTransformations) {
  // A quarter turn about z, given row by row; the model keeps it by columns.
  const std::vector<float> turn{3, 0, -1, 0, 1, 0, 0, 0, 0, 1};
  ASSERT_TRUE(read(RBNTRC, turn).ok);
  int record = IPNONE;
  GIPTRN(3, record);
  ASSERT_NE(record, IPNONE);
  int number = 0;
  std::array<float, 12> matrix{};
  GTRNP(record, number, matrix);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(matrix, (std::array<float, 12>{0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0}));

  struct Case {
    std::vector<float> values;
    const char* said;
  } refused[] = {
      {turn, "TRANSFORMATION         3 ALLREADY EXISTS"},
      {{4, 1.1F, 0, 0, 0, 1.1F, 0, 0, 0, 1.1F}, "NOT ORTHONORMAL"},
      {{4, 1, 0, 0, 1, 0, 0, 0, 0, 1}, "NOT ORTHONORMAL"},  // two equal rows
      {{4, 1, 0, 0, 0, kNaN, 0, 0, 0, 1}, "NOT ORTHONORMAL"},
      {{0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, "OF: ITRANS "},
  };
  for (const Case& c : refused) {
    Outcome out = read(RBNTRC, c.values);
    EXPECT_FALSE(out.ok) << c.said;
    EXPECT_TRUE(out.said(c.said)) << c.said;
  }
  int transformations = 0;
  CNTTRN(transformations);
  EXPECT_EQ(transformations, 1);
}

TEST_F(NodeRecords, GcoordPutsCoordinatesOfExistingNodes) {
  make_nodes({0, 0});
  ASSERT_TRUE(read(RGCOOR, {2, 1.5F, -2, 3}).ok);
  std::array<float, 3> xyz{};
  GNODCO(node(2), xyz);
  EXPECT_EQ(xyz, (std::array<float, 3>{1.5F, -2, 3}));
  for (float missing : {0.0F, 3.0F, kNaN}) {
    Outcome out = read(RGCOOR, {missing, 9, 9, 9});
    EXPECT_FALSE(out.ok) << missing;
    EXPECT_TRUE(std::isnan(missing) ? out.illegal("NODENO", "NAN") : out.said("DOES NOT EXIST")) << missing;
  }
  GNODCO(node(1), xyz);
  EXPECT_EQ(xyz, (std::array<float, 3>{0, 0, 0}));
}

TEST_F(NodeRecords, RecordsFindTheNodeThatHoldsTheNumberNow) {
  // Nodes are found by internal number from what the reader has met; a deletion renumbers the last
  // node into the gap, and another superelement has nodes of its own under the same numbers.
  make_nodes({0, 0, 0});
  ASSERT_TRUE(read(RGCOOR, {3, 3, 3, 3}).ok);
  ASSERT_TRUE(read(RGCOOR, {1, 1, 1, 1}).ok);
  const int third = node(3);
  int status = -99;
  DELNOD(node(1), status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(node(1), third);
  EXPECT_TRUE(read(RGCOOR, {3, 9, 9, 9}).said("DOES NOT EXIST"));
  ASSERT_TRUE(read(RGCOOR, {1, 5, 6, 7}).ok);
  std::array<float, 3> xyz{};
  GNODCO(third, xyz);
  EXPECT_EQ(xyz, (std::array<float, 3>{5, 6, 7}));

  NEWSEL(5, 0, status);
  ASSERT_EQ(status, 0);
  select(5);
  reader_state().node_counter = 0;
  make_nodes({0});
  EXPECT_TRUE(read(RGCOOR, {2, 9, 9, 9}).said("DOES NOT EXIST"));
  ASSERT_TRUE(read(RGCOOR, {1, 8, 8, 8}).ok);
  GNODCO(node(1), xyz);
  EXPECT_EQ(xyz, (std::array<float, 3>{8, 8, 8}));
  select();
  GNODCO(third, xyz);
  EXPECT_EQ(xyz, (std::array<float, 3>{5, 6, 7}));
}

TEST_F(NodeRecords, BnincoMakesInitialConditionsPerDegreeOfFreedom) {
  declare(250);
  make_nodes({0, 246});
  // Node 2 has TY, RX and RZ: three values, the others 0.
  ASSERT_TRUE(read(RBNINC, {7, 2, 0, 0, 2, 3, 1.5F, 2.5F, 3.5F}, 2).ok);
  int record = IPNONE;
  GNODIP(node(2), 0, 136, record);
  ASSERT_NE(record, IPNONE);
  int number = 0, kind = 0;
  std::array<float, 6> six{};
  GICOP(record, number, kind, six);
  EXPECT_EQ(number, 7);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(six, (std::array<float, 6>{0, 1.5F, 0, 2.5F, 0, 3.5F}));

  struct Case {
    std::vector<float> values;
    const char* said;
  } refused[] = {
      {{8, 2, 0, 0, 2, 3, 1, 1, 1}, "INITIAL VELOCITY ALREADY DEFINED"},
      {{8, 3, 0, 0, 1, 6, 1, 1, 1, 1, 1, 1}, "OF: KIND "},  // no kind: refused, no stop
      {{8, 1, 0, 0, 1, 6, 1, 1}, "NOT ENOUGH DATA"},
      {{8, 1, 0, 0, 2, 2, 1, 1}, "OF: NDOF "},  // the node has three
      {{8, 1, 0, 0, 5, 6, 1, 1, 1, 1, 1, 1}, "NODENO=       5"},
  };
  for (const Case& c : refused) {
    Outcome out = read(RBNINC, c.values, 2);
    EXPECT_FALSE(out.ok) << c.said;
    EXPECT_TRUE(out.said(c.said)) << c.said;
  }
  EXPECT_EQ(count(250), 1);
  GNODIP(node(1), 0, 135, record);
  EXPECT_EQ(record, IPNONE);
}

// Node masses are held only by the family's programs with program switch 2.
class NodeMasses : public Records {
 protected:
  void SetUp() override {
    start_program("GANDOR");
    new_model();
    int status = -99;
    NEWSEL(kType, 0, status);
    ASSERT_EQ(status, 0);
    select();
    reset_reader();
  }
};

TEST_F(NodeMasses, BnmassTakesOneMassPerDegreeOfFreedom) {
  make_nodes({0, 123}, 2);
  struct Case {
    std::vector<float> values;
    int count;
    std::array<float, 6> masses;
    const char* said;  // nullptr: accepted
  } cases[] = {
      {{1, 6, 1, 2, 3, 4, 5, 6}, 8, {1, 2, 3, 4, 5, 6}, nullptr},
      {{2, 3, 7, 8, 9}, 8, {7, 8, 9, 0, 0, 0}, nullptr},
      // Refused, but the masses are stored all the same.
      {{2, 2, 7, 8, 9}, 8, {7, 8, 9, 0, 0, 0}, "OF: NDOF "},
      {{1, 6, 1, 2, 3, 4}, 4, {1, 2, 0, 0, 0, 0}, "NOT ENOUGH DATA"},  // nothing read past the end
      {{3, 6, 1, 2, 3, 4, 5, 6}, 8, {0, 0, 0, 0, 0, 0}, "DOES NOT EXIST"},
  };
  for (const Case& c : cases) {
    Outcome out = read(RBNMAS, c.values, 2, c.count);
    EXPECT_EQ(out.ok, c.said == nullptr) << c.values[0] << " " << c.values[1];
    if (c.said != nullptr) {
      EXPECT_TRUE(out.said(c.said)) << c.said;
    }
    int n = static_cast<int>(c.values[0]);
    if (n > 2) continue;
    std::array<float, 6> masses{};
    GNODMS(node(n), masses);
    EXPECT_EQ(masses, c.masses) << c.values[1];
  }
}

}  // namespace
