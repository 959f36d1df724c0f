// The boundary-condition and dependency readers BNBCD, BNDOF, BLDEP and
// BELFIX, fed records directly with superelement 7 current; a BLDEP record
// longer than the value buffer is read by REASEL from a file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "interface/interface.h"
#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/units.h"
#include "tests/interface/records_fixture.h"

using namespace korval;
using namespace korval::rdtest;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The first dependency record of node n's chain, read whole.
struct Dependency {
  int record = IPNONE;
  int dependent = IPNONE;
  int independent = IPNONE;
  std::array<float, 36> factors{};
};

class Bounds : public Records {
 protected:
  // The boundary-condition record of node n.
  static int boundary(int n) {
    int record = IPNONE;
    GNODIP(node(n), 0, 2, record);
    return record;
  }

  static Dependency dependency(int n) {
    Dependency d;
    int number = 0, owner = 0;
    DofCodes codes{};
    GBNDP(boundary(n), number, codes, owner, d.record);
    if (d.record == IPNONE) return d;
    std::array<int, 1> pointers{};
    std::array<std::int32_t, 1> integers{};
    int second = 0, first = 0, max_terms = 1, running = 0;
    GDEPP(d.record, d.dependent, second, pointers, integers, first, d.factors, max_terms, running);
    d.independent = pointers[0];
    return d;
  }

  static float factor(const Dependency& d, int i, int j) {
    return d.factors[static_cast<std::size_t>(i - 1 + 6 * (j - 1))];
  }

  // Node 1 with TX, TY, TZ linearly dependent and the rotations free; node 2 independent, super.
  static void dependent_pair() {
    make_nodes({0, 0});
    ASSERT_TRUE(read(RBNBCD, {1, 6, 3, 3, 3, 0, 0, 0}).ok);
    ASSERT_TRUE(read(RBNBCD, {2, 6, 4, 4, 4, 4, 4, 4}).ok);
  }
};

TEST_F(Bounds, BnbcdGivesCodesPerDegreeOfFreedom) {
  make_nodes({0, 123, 0});
  ASSERT_TRUE(read(RBNBCD, {1, 6, 1, 2, 3, 4, 0, 1}).ok);
  EXPECT_EQ(codes_of(1), (DofCodes{1, 2, 3, 4, 0, 1}));
  // A node with three degrees of freedom gets three codes; its -1 entries stay.
  ASSERT_TRUE(read(RBNBCD, {2, 3, 1, 4, 0}).ok);
  EXPECT_EQ(codes_of(2), (DofCodes{1, 4, 0, -1, -1, -1}));

  struct Case {
    std::vector<float> values;
    int count;
    const char* said;
  } refused[] = {
      {{3, 3, 1, 1, 1}, 8, "OF: NDOF "},           // node 3 has six
      {{2, 6, 1, 1, 1, 1, 1, 1}, 8, "OF: NDOF "},  // node 2 has three
      {{2, 1, 4}, 4, "OF: NDOF "},                 // and fewer would leave entries unread
      {{3, 6, 1, 1}, 4, "NOT ENOUGH DATA"},
      {{9, 6, 1, 1, 1, 1, 1, 1}, 8, "NODENO=       9 DOES NOT EXIST"},
      {{3, 6, 1, 1, kNaN, 1, 1, 1}, 8, "OF: BCCODE "},
  };
  for (const Case& c : refused) {
    Outcome out = read(RBNBCD, c.values, 1, c.count);
    EXPECT_FALSE(out.ok) << c.said;
    EXPECT_TRUE(out.said(c.said)) << c.said;
  }
  EXPECT_EQ(codes_of(2), (DofCodes{1, 4, 0, -1, -1, -1}));
  EXPECT_EQ(boundary(3), IPNONE);
}

TEST_F(Bounds, BnbcdRefusesANodeWithDependencies) {
  dependent_pair();
  ASSERT_TRUE(read(RBLDEP, {1, 2, 3, 1, 1, 1, 0.5F, 0}).ok);
  Outcome out = read(RBNBCD, {1, 6, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.said("BOUNDARY AND DEPENDENCY DOES NOT CORRESPOND"));
  EXPECT_EQ(codes_of(1), (DofCodes{3, 3, 3, 0, 0, 0}));
}

TEST_F(Bounds, BndofAttachesOneTransformation) {
  make_nodes({0, 0, 0, 0});
  for (float number : {4.0F, 6.0F}) {
    std::vector<float> identity{number, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_TRUE(read(RBNTRC, identity).ok);
  }
  int four = IPNONE, six = IPNONE;
  GIPTRN(4, four);
  GIPTRN(6, six);
  struct Case {
    float node, transnod, transnor;
    int attached;  // the transformation the node has afterwards
    const char* said;
  } cases[] = {
      {1, 4, 0, four, nullptr},
      {2, 6, 6, six, nullptr},
      {3, 4, 5, IPNONE, "ON \"BNDOF\" CARD,   NODENO=       3"},
      {3, 9, 0, IPNONE, "TRANSFORMATION         9 DO NOT EXIST"},
      {1, 6, 0, four, "NODE ALLREADY GOT A TRANSFORMATION"},
      {7, 4, 0, IPNONE, "DOES NOT EXIST"},
  };
  for (const Case& c : cases) {
    Outcome out = read(RBNDOF, {c.node, c.transnod, c.transnor, 0});
    EXPECT_EQ(out.ok, c.said == nullptr) << c.node << " " << c.transnod;
    if (c.said != nullptr) {
      EXPECT_TRUE(out.said(c.said)) << c.said;
    }
    if (c.node > 4) continue;
    int held = -99;
    GNODIP(node(static_cast<int>(c.node)), 0, 3, held);
    EXPECT_EQ(held, c.attached) << c.node << " " << c.transnod;
  }
}

TEST_F(Bounds, BldepMakesTheTermsOfLinearDegreesOfFreedom) {
  dependent_pair();
  // Value 3 says 2 dependent degrees of freedom, the node has 3: a warning, and the terms are made.
  Outcome out = read(RBLDEP, {1, 2, 2, 2, 1, 1, 0.5F, 0, 3, 6, -2, 0});
  EXPECT_TRUE(out.ok);
  EXPECT_TRUE(out.said("Dependent Node:         1 (Internal)"));
  EXPECT_TRUE(out.said("Independent Node:       2 (Internal)"));
  Dependency d = dependency(1);
  ASSERT_NE(d.record, IPNONE);
  EXPECT_EQ(d.dependent, node(1));
  EXPECT_EQ(d.independent, node(2));
  EXPECT_EQ(factor(d, 1, 1), 0.5F);
  EXPECT_EQ(factor(d, 3, 6), -2.0F);
  EXPECT_EQ(factor(d, 1, 6), 0.0F);
}

TEST_F(Bounds, BldepRefusesTermsThatDoNotFit) {
  dependent_pair();
  make_nodes({0});  // node 3, without a boundary-condition record
  struct Case {
    std::vector<float> values;
    const char* said;
  } refused[] = {
      {{1, 2, 3, 1, 4, 1, 1, 0}, "BOUNDARY AND DEPENDENCY DOES NOT CORRESPOND"},  // RX is free
      {{1, 2, 3, 1, 7, 1, 1, 0}, "OF: IDOFD "},
      {{1, 2, 3, 1, 1, 0, 1, 0}, "OF: IDOFI "},
      {{1, 2, 3, 1, kNaN, 1, 1, 0}, "OF: IDOFD "},
      {{1, 2, 3, -1}, "OF: NTERM "},
      {{1, 2, 3, 1.0e30F}, "OF: NTERM "},
      {{1, 2, 3, 2, 1, 1, 1, 0}, "UNEXPECTED END OF RECORD"},  // two terms, values for one
      {{3, 2, 3, 1, 1, 1, 1, 0}, "NODE DOES NOT HAVE A BOUNDARY"},
      {{1, 4, 3, 1, 1, 1, 1, 0}, "NODENO=       4 DOES NOT EXIST"},
  };
  for (const Case& c : refused) {
    Outcome out = read(RBLDEP, c.values);
    EXPECT_FALSE(out.ok) << c.said;
    EXPECT_EQ(out.status, 0) << c.said;
    EXPECT_TRUE(out.said(c.said)) << c.said;
  }
  // The term made before the record ran short is in the node's chain.
  Dependency d = dependency(1);
  ASSERT_NE(d.record, IPNONE);
  EXPECT_EQ(factor(d, 1, 1), 1.0F);
  EXPECT_EQ(factor(d, 1, 2), 0.0F);
}

TEST_F(Bounds, BelfixMakesFixationsOfThreeKinds) {
  ASSERT_TRUE(read(RBNTRC, {3, 1, 0, 0, 0, 1, 0, 0, 0, 1}).ok);
  int transformation = IPNONE;
  GIPTRN(3, transformation);
  struct Case {
    float number, system;
    int kind, transformation;
  } cases[] = {{1, -1, 1, IPNONE}, {2, 0, 2, IPNONE}, {5, 3, 3, transformation}};
  for (const Case& c : cases) {
    ASSERT_TRUE(read(RBELFX, {c.number, 8, c.system, 0, 1, 0, 1, 0, 1, 0}, 2).ok) << c.number;
    int hinge = IPNONE;
    GIPHNG(static_cast<int>(c.number), hinge);
    ASSERT_NE(hinge, IPNONE) << c.number;
    int number = 0, option = 0, kind = 0, held = 0;
    std::array<float, 6> data{};
    GHNGP(hinge, number, option, kind, held, data);
    EXPECT_EQ(option, 8);
    EXPECT_EQ(kind, c.kind) << c.number;
    EXPECT_EQ(held, c.transformation) << c.number;
    EXPECT_EQ(data, (std::array<float, 6>{1, 0, 1, 0, 1, 0}));
  }
  Outcome out = read(RBELFX, {5, 0, 0, 0}, 2);
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.said("FIXATION NUMBER       5 ALREADY EXSISTS."));
  out = read(RBELFX, {6, 0, 4, 0}, 2);
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.said("TRANSFORMATION         4 DO NOT EXIST"));
  int hinges = 0;
  CNTHNG(hinges);
  EXPECT_EQ(hinges, 3);
}

// ---- A record longer than the value buffer

constexpr int kFileUnit = 23;

class LongBldep : public Bounds {
 protected:
  void TearDown() override {
    unit_close(kFileUnit);
    Bounds::TearDown();
  }

  // Writes the records as a formatted interface file through the card layer and reads it.
  bool read_file(const std::vector<std::pair<std::string, std::vector<float>>>& records) {
    const std::string path = dir_.file("T7.FEM");
    UnitOpen how;
    how.status = UnitStatus::Unknown;
    EXPECT_EQ(unit_open(kFileUnit, path, how), 0);
    int lines = 0, status = 0;
    for (auto [name, values] : records) {
      int n = static_cast<int>(values.size());
      values.resize((values.size() + 3) / 4 * 4, 0.0F);
      WRCARD(kFileUnit, true, name, values, n, {}, lines, status);
      EXPECT_EQ(status, 0) << name;
    }
    unit_close(kFileUnit);
    EXPECT_EQ(unit_open(kFileUnit, path, UnitOpen{}), 0);
    bool result = false, fatal = true;
    pgtest::issued().clear();
    REASEL(11, 1.0e-3F, kFileUnit, kType, true, result, fatal);
    EXPECT_FALSE(fatal);
    return result;
  }
};

TEST_F(LongBldep, ThreeHundredTermsAreReadInTwoPieces) {
  // 300 terms (1,204 values): term t is (1 + t mod 6, 1 + (t / 6) mod 6, t + 1). The last term of
  // every pair of degrees of freedom lies beyond value 1,024, in the record's second piece.
  std::vector<float> bldep{1, 2, 6, 300};
  for (int t = 0; t < 300; ++t)
    bldep.insert(bldep.end(), {static_cast<float>(1 + t % 6), static_cast<float>(1 + t / 6 % 6),
                               static_cast<float>(t + 1), 0.0F});
  ASSERT_EQ(bldep.size(), 1204U);
  ASSERT_TRUE(read_file({{"IDENT", {1, kType, 1, 0}},
                         {"GNODE", {101, 1, 6, 0}},
                         {"GNODE", {102, 2, 6, 0}},
                         {"BNBCD", {1, 6, 3, 3, 3, 3, 3, 3}},
                         {"BNBCD", {2, 6, 4, 4, 4, 4, 4, 4}},
                         {"BLDEP", bldep},
                         {"IEND", {0}}}))
      << (pgtest::issued().empty() ? "" : pgtest::issued().back());
  Dependency d = dependency(1);
  ASSERT_NE(d.record, IPNONE);
  EXPECT_EQ(d.independent, node(2));
  for (int t = 300 - 36; t < 300; ++t)
    EXPECT_EQ(factor(d, 1 + t % 6, 1 + t / 6 % 6), static_cast<float>(t + 1)) << t;
}

}  // namespace
