// The load readers (gravity, rigid-body, nodal and element loads) and the set
// readers GSETMEMB and TDSETNAM, fed records directly with superelement 7
// current; a GSETMEMB record longer than the value buffer and a whole file of
// sets are read by REASEL.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "interface/interface.h"
#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/btree.h"
#include "support/units.h"
#include "tests/interface/records_fixture.h"

using namespace korval;
using namespace korval::rdtest;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kShell = 24;  // four nodes
constexpr int kFileUnit = 21;

using Values = std::span<const float>;

// One load-data record read back.
struct Load {
  int record = IPNONE;
  std::vector<std::int32_t> integers;
  std::vector<float> reals;
};

class Loads : public Records {
 protected:
  void SetUp() override {
    Records::SetUp();
    BTRNEW(reader_state().sets, 1, 1, true);
  }
  void TearDown() override {
    BTRFRE(reader_state().sets);
    Records::TearDown();
  }

  static int load_case(int number) {
    int p = IPNONE;
    GIPLCA(number, p);
    return p;
  }

  static int count(int code) {
    int n = 0;
    CNTLOD(code, n);
    return n;
  }

  // The load of load type in case number on object (kind its put/get load kind), at position 1..
  static Load load(int number, int kind, int object, int type, int position = 1) {
    Load l;
    int lc = load_case(number);
    if (lc == IPNONE) return l;
    int head = IPNONE;
    GIPLHH(lc, kind, object, head);
    if (head == IPNONE) return l;
    const std::array<std::int32_t, 2> at{type, position};
    int record = IPNONE;
    GIPLDI(head, 2, at, record);
    if (record == IPNONE) return l;
    std::array<std::int32_t, 2> found{};
    GLODIX(record, 2, found);
    if (found[0] != type || found[1] != position) return l;
    l.record = record;
    std::array<std::int32_t, 16> integers{};
    std::array<float, 64> reals{};
    int ni = 16, nr = 64;
    GLODAR(record, ni, integers, nr, reals);
    l.integers.assign(integers.begin(), integers.begin() + ni);
    l.reals.assign(reals.begin(), reals.begin() + nr);
    return l;
  }

  static int element(int n) {
    int e = IPNONE;
    GSQEL(n, e);
    return e;
  }

  // A nodal-load reader bound to its kind, for read().
  template <int Kind>
  static void nodal(int group, Values values, int count, bool& ok, int& status) {
    RNLOAD(group, values, count, Kind, ok, status);
  }
  template <int Kind>
  static void elemental(int group, Values values, int count, bool& ok, int& status) {
    RELOAD(group, values, count, Kind, ok, status);
  }
  template <int Kind>
  static void rigid(int group, Values values, int count, bool& ok, int& status) {
    RBRIGA(group, values, count, Kind, ok, status);
  }
};

TEST_F(Loads, GroupOneOnlyMakesTheLoadCases) {
  make_nodes({0});
  // Load cases 1, 1, 2 from nodal loads (one on a node that does not exist), 3 from gravity, 4 from
  // an element load on no element: four load cases and no load data, no record errors.
  const std::vector<std::pair<Reader<Values>, std::vector<float>>> records = {
      {nodal<3>, {1, 0, 0, 0, 1, 6, 1, 2, 3, 4, 5, 6}},
      {nodal<3>, {1, 0, 0, 0, 1, 6, 1, 2, 3, 4, 5, 6}},
      {nodal<1>, {2, 0, 0, 0, 99, 6}},
      {RBGRAV, {3, 0, 0, 0, 0, 0, -9.81F}},
      {elemental<1>, {4, 0, 0, 0, 5}},
      {rigid<2>, {kNaN, 0, 1, 0}},  // a number that is none makes no load case
  };
  for (const auto& [reader, values] : records) {
    Outcome out = read(reader, values, 1);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.lines.empty()) << out.lines.front();
  }
  EXPECT_EQ(count(213), 4);
  EXPECT_EQ(count(216), 0);
  for (int number : {1, 2, 3, 4}) EXPECT_NE(load_case(number), IPNONE) << number;
}

TEST_F(Loads, NodalLoadsTakeOneComponentPerDegreeOfFreedom) {
  make_nodes({0, 135}, 2);  // node 2 has TX, TZ, RY
  // A force on node 1: one integer (the complexity), the six components.
  ASSERT_TRUE(read(nodal<3>, {1, 7, 0, 0, 1, 6, 1, 2, 3, 4, 5, 6}, 2).ok);
  Load force = load(1, 2, node(1), 3);
  ASSERT_NE(force.record, IPNONE);
  EXPECT_EQ(force.integers, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(force.reals, (std::vector<float>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}));

  // A complex prescribed displacement on node 2: three values per set go to TX, TZ, RY.
  ASSERT_TRUE(read(nodal<1>, {1, 1, 1, 0, 2, 3, 10, 30, 50, -10, -30, -50}, 2).ok);
  Load displacement = load(1, 2, node(2), 1);
  ASSERT_NE(displacement.record, IPNONE);
  EXPECT_EQ(displacement.integers, (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(displacement.reals, (std::vector<float>{10, 0, 30, 0, 50, 0, -10, 0, -30, 0, -50, 0}));

  // A temperature on node 1 in load case 2: value 2 is kept as the second integer.
  ASSERT_TRUE(read(nodal<5>, {2, 4, 0, 0, 1, 6, 20, 20, 20, 20, 20, 20}, 3).ok);
  EXPECT_EQ(load(2, 2, node(1), 5).integers, (std::vector<std::int32_t>{0, 4}));
}

TEST_F(Loads, NodalLoadsRefused) {
  make_nodes({0, 135}, 2);
  struct Case {
    const char* what;
    Reader<Values> reader;
    std::vector<float> values;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"no node 9",
       nodal<3>,
       {1, 0, 0, 0, 9, 6, 1, 2, 3, 4, 5, 6},
       "NODE WITH NODENO=       9 DOES NOT EXIST"},
      {"six values for three dofs",
       nodal<3>,
       {1, 0, 0, 0, 2, 6, 1, 2, 3, 4, 5, 6},
       "ILLEGAL NUMBER,       6,OF DEGREES OF FREEDOM"},
      {"a kind the reader does not know", nodal<2>, {1, 0, 0, 0, 1, 6, 1, 2, 3, 4, 5, 6}, "KIND"},
      {"a count that is no number", nodal<3>, {1, 0, 0, 0, 1, kNaN}, "NDOF"},
  };
  for (const Case& c : cases) {
    Outcome out = read(c.reader, c.values, 2);
    EXPECT_FALSE(out.ok) << c.what;
    EXPECT_EQ(out.status, 0) << c.what;
    EXPECT_TRUE(out.said(c.said)) << c.what;
  }
  EXPECT_EQ(count(216), 0);
  // BNLOAX is passed over by group 2 and stored by group 3.
  EXPECT_TRUE(read(nodal<6>, {1, 0, 0, 0, 1, 6, 1, 2, 3, 4, 5, 6}, 2).ok);
  EXPECT_EQ(count(216), 0);
  EXPECT_TRUE(read(nodal<6>, {1, 0, 0, 0, 1, 6, 1, 2, 3, 4, 5, 6}, 3).ok);
  EXPECT_NE(load(1, 2, node(1), 6).record, IPNONE);
}

TEST_F(Loads, OneGravityAndOneRigidLoadOfEachKindPerLoadCase) {
  ASSERT_TRUE(read(RBGRAV, {1, 0, 0, 5, 0, 0, -9.81F}, 2).ok);
  Load gravity = load(1, 1, IPNONE, 1);
  EXPECT_EQ(gravity.integers, (std::vector<std::int32_t>{0, 5}));
  EXPECT_EQ(gravity.reals, (std::vector<float>{0, 0, -9.81F}));
  Outcome second = read(RBGRAV, {1, 0, 0, 0, 1, 0, 0}, 2);
  EXPECT_FALSE(second.ok);
  EXPECT_TRUE(second.said("MORE THAN ONE GRAVITY LOAD ON LOAD CASE       1"));
  EXPECT_TRUE(read(RBGRAV, {2, 0, 0, 0, 1, 0, 0}, 2).ok);  // another load case

  // Form 1: values 9-20, then 5-7; another form: values 9-14, then 5-7.
  std::vector<float> form1{1, 0, 1, 0, 101, 102, 103, 0};
  for (int k = 1; k <= 12; ++k) form1.push_back(static_cast<float>(k));
  ASSERT_TRUE(read(rigid<1>, form1, 2).ok);
  EXPECT_EQ(load(1, 1, IPNONE, 2).reals,
            (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 101, 102, 103}));
  ASSERT_TRUE(read(rigid<2>, {1, 0, 0, 0, 101, 102, 103, 0, 1, 2, 3, 4, 5, 6}, 2).ok);
  Load velocity = load(1, 1, IPNONE, 3);
  EXPECT_EQ(velocity.integers, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(velocity.reals, (std::vector<float>{1, 2, 3, 4, 5, 6, 101, 102, 103}));
  EXPECT_FALSE(read(rigid<1>, form1, 2).ok);
  EXPECT_FALSE(read(rigid<2>, {1, 0, 0, 0}, 2).ok);
}

TEST_F(Loads, ElementLoadsKeepTheirIntegersAndValues) {
  make_nodes({0, 0, 0, 0}, 2);
  ASSERT_TRUE(read(RGELM1, {10, 1, kShell, 0, 1, 2, 3, 4}, 2).ok);
  struct Case {
    const char* what;
    Reader<Values> reader;
    int type;
    std::vector<float> values;
    std::vector<std::int32_t> integers;
    std::vector<float> reals;
  };
  const std::vector<Case> cases = {
      // BEUSLO: 2 sub-kind, 3 complexity, 4 i5, 6 n, 7 i4, 8 i6, values from 9.
      {"BEUSLO", elemental<1>, 1, {1, 2, 0, 5, 1, 3, 4, 6, 7, 8, 9}, {0, 2, 3, 4, 5, 6}, {7, 8, 9}},
      // BELLO2 complex: 4 i7, 6 n, 7-9 i4-i6, two sets of n from 10.
      {"BELLO2",
       elemental<2>,
       2,
       {1, 1, 1, 7, 1, 2, 4, 5, 6, 1, 2, -1, -2},
       {1, 1, 2, 4, 5, 6, 7},
       {1, 2, -1, -2}},
      {"BEUVLO", elemental<3>, 3, {1, 0, 0, 0, 1, 1, 4, 9}, {0, 0, 1, 4}, {9}},
      // BELOAD1: 4 i7, 6 and 7 the distances, 8 n, 9 i4, intensities from 10.
      {"BELOAD1",
       elemental<4>,
       4,
       {1, 0, 0, 3, 1, 0.5F, 0.25F, 2, 1, 10, 20},
       {0, 0, 2, 1, 0, 0, 3},
       {0.5F, 0.25F, 10, 20}},
      {"BEISTE", elemental<5>, 5, {1, 0, 0, 2, 1, 1, 4, 30}, {0, 0, 1, 4, 2}, {30}},
      {"BELLAX", elemental<6>, 6, {1, 0, 0, 0, 1, 1, 4, 40}, {0, 0, 1, 4}, {40}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(read(c.reader, c.values, 3).ok) << c.what;
    Load l = load(1, 4, element(1), c.type);
    ASSERT_NE(l.record, IPNONE) << c.what;
    EXPECT_EQ(l.integers, c.integers) << c.what;
    EXPECT_EQ(l.reals, c.reals) << c.what;
  }
  // Group 2 passes BELLAX over.
  ASSERT_TRUE(read(elemental<6>, {2, 0, 0, 0, 1, 1, 4, 40}, 2).ok);
  EXPECT_EQ(load_case(2), IPNONE);
}

TEST_F(Loads, ElementLoadsRefused) {
  make_nodes({0, 0, 0, 0}, 2);
  ASSERT_TRUE(read(RGELM1, {10, 1, kShell, 0, 1, 2, 3, 4}, 2).ok);
  struct Case {
    const char* what;
    Reader<Values> reader;
    std::vector<float> values;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"no element 2", elemental<1>, {1, 0, 0, 0, 2, 1, 0, 0, 1}, "ELEMENT         2 INTERNAL"},
      {"more values than the record", elemental<3>, {1, 0, 0, 0, 1, 500, 4, 9}, "NOT ENOUGH DATA ON CARD"},
      {"a count beyond any record", elemental<3>, {1, 0, 0, 0, 1, 3.0e9F, 4, 9}, "NVAL"},
      {"a complex count of values", elemental<3>, {1, 0, 1, 0, 1, 1, 4, 9}, "NOT ENOUGH DATA ON CARD"},
      {"an unknown complexity", elemental<3>, {1, 0, 2, 0, 1, 1, 4, 9}, "COMPLX"},
      {"BEISTE of a third form", elemental<5>, {1, 0, 0, 3, 1, 1, 4, 30}, "IFORM"},
      {"a negative distance", elemental<4>, {1, 0, 0, 0, 1, -1, 0, 1, 1, 10}, "LOAD NOT IDENTIFIED ON LOCAL"},
      {"a distance that is no number",
       elemental<4>,
       {1, 0, 0, 0, 1, 0, kNaN, 1, 1, 10},
       "ILLEGAL POINT DISTRIBUTED LOAD DATA IN"},
      {"a kind the reader does not know", elemental<7>, {1, 0, 0, 0, 1, 1, 4, 9}, "KIND"},
  };
  for (const Case& c : cases) {
    Outcome out = read(c.reader, c.values, 3);
    EXPECT_FALSE(out.ok) << c.what;
    EXPECT_EQ(out.status, 0) << c.what;
    EXPECT_TRUE(out.said(c.said)) << c.what;
  }
  EXPECT_EQ(count(216), 0);
}

// BELOAD1 on a beam from (0, 0, 0) to (10, 0, 0): a distributed load must fit on the beam, a point
// load (sub-kind 2), spread on file over 0.01 of the length, becomes its position and load vector.
TEST_F(Loads, BeamLoadsArePlacedOnTheElement) {
  make_nodes({0, 0}, 3);
  ASSERT_TRUE(read(RGCOOR, {1, 0, 0, 0}, 3).ok);
  ASSERT_TRUE(read(RGCOOR, {2, 10, 0, 0}, 3).ok);
  ASSERT_TRUE(read(RGELM1, {10, 1, 15, 0, 1, 2}, 3).ok);
  auto beload1 = [](float lc, float sub_kind, float start, float end, float intensity) {
    return std::vector<float>{lc, sub_kind, 0, 0, 1, start, end, 1, 0, intensity};
  };
  ASSERT_TRUE(read(elemental<4>, beload1(1, 2, 3.95F, 5.95F, 30), 3).ok);
  Load point = load(1, 4, element(1), 4);
  ASSERT_EQ(point.reals.size(), 3U);
  EXPECT_FLOAT_EQ(point.reals[0], 4.0F);
  EXPECT_EQ(point.reals[1], 0.0F);
  EXPECT_NEAR(point.reals[2], 3.0F, 1e-4F);
  ASSERT_TRUE(read(elemental<4>, beload1(2, 1, 1, 2, 7), 3).ok);
  EXPECT_EQ(load(2, 4, element(1), 4).reals, (std::vector<float>{1, 2, 7}));
  struct Case {
    const char* what;
    std::vector<float> values;
  };
  const std::vector<Case> cases = {
      {"a distributed load longer than the beam", beload1(3, 1, 6, 5, 7)},
      {"a point load spread over 0.8 of the beam", beload1(3, 2, 1, 1, 7)},
      {"a point load spread over nothing", beload1(3, 2, 5, 5, 7)},
  };
  for (const Case& c : cases) {
    Outcome out = read(elemental<4>, c.values, 3);
    EXPECT_FALSE(out.ok) << c.what;
    EXPECT_TRUE(out.said("POINT/DISTRIBUTED LOAD NOT IDENTIFIED ON LOCAL")) << c.what;
    EXPECT_TRUE(out.said("ILLEGAL POINT DISTRIBUTED LOAD DATA IN")) << c.what;
  }
  EXPECT_EQ(load_case(3), IPNONE);
}

// ---- Sets

class Sets : public Loads {
 protected:
  static int set_of(int number) {
    const std::array<std::int32_t, 1> key{number};
    std::array<std::int32_t, 1> record{IPNONE};
    int sequence = 0;
    bool found = false;
    BTRGET(reader_state().sets, key, sequence, record, found);
    return found ? record[0] : IPNONE;
  }

  // The members of a set of one data type, in scan order.
  static std::vector<int> members(int set, int data_type) {
    std::vector<int> out;
    OPNSET(set);
    POSSET(set, data_type);
    for (;;) {
      int type = 0, index = 0, dt = 0, member = IPNONE;
      NXMSET(set, type, index, dt, member);
      if (member == IPNONE || dt != data_type) break;
      out.push_back(member);
    }
    CLSSET(set);
    return out;
  }

  static std::string name_of(int set) {
    std::string text(64, ' ');
    int length = 0;
    DMGNAM(set, text, length);
    return text.substr(0, static_cast<std::size_t>(length));
  }

  // Reads a GSETMEMB record in pass 3 and then in pass 4.
  static Outcome member_record(const std::vector<float>& values) {
    Outcome made = read(RGSETM, values);
    if (!made.ok) return made;
    return read(RSETMB, values);
  }

  static Outcome name_record(std::vector<float> values, std::vector<std::string> lines) {
    lines.resize(kReaderTextLines, std::string(72, ' '));
    reader_state().text = lines;
    return read(
        +[](int g, Values v, int n, bool& ok, int& st) { RTDSET(g, v, n, reader_state().text, ok, st); },
        values);
  }
};

TEST_F(Sets, MembersOfTwoRecordsGoIntoOneSet) {
  make_nodes({0, 0, 0, 0});
  ASSERT_TRUE(read(RGELM1, {10, 1, kShell, 0, 1, 2, 3, 4}).ok);
  ASSERT_TRUE(member_record({7, 3, 1, 1, 0, 1, 3}).ok);
  ASSERT_TRUE(member_record({6, 3, 2, 1, 0, 4}).ok);  // value 3 = 2: the member type is there
  ASSERT_TRUE(member_record({6, 3, 1, 2, 0, 1}).ok);  // the elements, with their member type
  const int set = set_of(3);
  ASSERT_NE(set, IPNONE);
  EXPECT_EQ(members(set, 10), (std::vector<int>{node(1), node(3), node(4)}));
  EXPECT_EQ(members(set, 20), (std::vector<int>{element(1)}));
  // Value 1 says where the last member is: the zeros after it are no members.
  ASSERT_TRUE(member_record({6, 4, 1, 1, 0, 2, 0, 0}).ok);
  EXPECT_EQ(members(set_of(4), 10), (std::vector<int>{node(2)}));
}

TEST_F(Sets, AMemberThatNamesNothingRefusesTheRecord) {
  make_nodes({0, 0});
  Outcome node_missing = member_record({8, 1, 1, 1, 0, 1, 7, 2});
  EXPECT_FALSE(node_missing.ok);
  EXPECT_TRUE(node_missing.said("NODE WITH NODENO=       7 DOES NOT EXIST"));
  EXPECT_EQ(members(set_of(1), 10), (std::vector<int>{node(1)}));  // those before it stay
  Outcome element_missing = member_record({6, 2, 1, 2, 0, 5});
  EXPECT_FALSE(element_missing.ok);
  EXPECT_TRUE(element_missing.said("ELEMENT         NUMBER       5 DOES NOT EXSIST"));
  Outcome not_a_number = member_record({6, 2, 1, 1, 0, kNaN});
  EXPECT_FALSE(not_a_number.ok);
  // A last position beyond the record: the record has no more pieces (message 21).
  Outcome beyond = member_record({12, 2, 1, 1, 0, 1, 2, 2});
  EXPECT_FALSE(beyond.ok);
  EXPECT_TRUE(beyond.said("UNEXPECTED END OF RECORD"));
  EXPECT_EQ(members(set_of(2), 10), (std::vector<int>{node(1), node(2)}));
  // A set that pass 3 never made.
  Outcome unmade = read(RSETMB, {6, 9, 1, 1, 0, 1});
  EXPECT_FALSE(unmade.ok);
  EXPECT_TRUE(unmade.said("SET             NUMBER       9 DOES NOT EXSIST"));
}

TEST_F(Sets, NamesAndDescriptions) {
  make_nodes({0});
  ASSERT_TRUE(member_record({6, 3, 1, 1, 0, 1}).ok);
  ASSERT_TRUE(member_record({6, 5, 1, 1, 0, 1}).ok);
  // Set 4 has no GSETMEMB record: its name is reported, sets 3 and 5 stay unnamed.
  Outcome empty = name_record({0, 4, 106, 0}, {"FLANGE"});
  EXPECT_TRUE(empty.ok);
  EXPECT_TRUE(empty.said("Empty set skipped: FLANGE"));
  EXPECT_EQ(name_of(set_of(3)), "");
  EXPECT_EQ(name_of(set_of(5)), "");

  // Value 4 = 172: one description line of 72 characters; the name is cut to value 3 mod 100.
  const std::string line(72, 'D');
  ASSERT_TRUE(name_record({0, 3, 104, 172}, {"WEBXYZ", line}).ok);
  EXPECT_EQ(name_of(set_of(3)), "WEBX");
  int name = IPNONE;
  bool found = false;
  GPENAM("WEBX", 4, name, found);
  ASSERT_TRUE(found);
  int description = IPNONE;
  GFIDES(name, description);
  std::string text(80, ' ');
  int length = 0, next = 0;
  GDADES(description, text, length, next);
  EXPECT_EQ(length, 72);
  EXPECT_EQ(text.substr(0, 72), line);
  EXPECT_EQ(next, IPNONE);

  // Two description lines of 5 characters, chained in order.
  ASSERT_TRUE(name_record({0, 5, 105, 205}, {"DECKS", "FIRST LINE", "SECONDLINE"}).ok);
  GPENAM("DECKS", 5, name, found);
  GFIDES(name, description);
  GDADES(description, text, length, next);
  EXPECT_EQ(text.substr(0, static_cast<std::size_t>(length)), "FIRST");
  GDADES(next, text, length, next);
  EXPECT_EQ(text.substr(0, static_cast<std::size_t>(length)), "SECON");
  EXPECT_EQ(next, IPNONE);
}

// Sets read by REASEL from a formatted file written through the card layer.
class SetFile : public Sets {
 protected:
  void TearDown() override {
    unit_close(kFileUnit);
    Sets::TearDown();
  }

  bool read_file(const std::vector<std::pair<std::string, std::vector<float>>>& records, int mode = 11,
                 bool formatted = true) {
    const std::string path = dir_.file("T7.FEM");
    UnitOpen how;
    how.status = UnitStatus::Unknown;
    how.form = formatted ? UnitForm::Formatted : UnitForm::Unformatted;
    EXPECT_EQ(unit_open(kFileUnit, path, how), 0);
    int lines = 0, status = 0;
    for (auto [name, values] : records) {
      int n = static_cast<int>(values.size());
      values.resize((values.size() + 3) / 4 * 4, 0.0F);
      std::vector<std::string> text;
      if (name == "TDSETNAM") text = {"BIG SET"};
      WRCARD(kFileUnit, formatted, name, values, n, text, lines, status);
      EXPECT_EQ(status, 0) << name;
    }
    unit_close(kFileUnit);
    how.status = UnitStatus::Old;
    EXPECT_EQ(unit_open(kFileUnit, path, how), 0);
    bool result = false, fatal = true;
    pgtest::issued().clear();
    REASEL(mode, 1.0e-3F, kFileUnit, kType, formatted, result, fatal);
    EXPECT_FALSE(fatal);
    return result;
  }

  // The set named name (walking the sets).
  static int named(const std::string& name) {
    for (int set = IPNONE;;) {
      GNXSET(set, set);
      if (set == IPNONE || name_of(set) == name) return set;
    }
  }
};

TEST_F(SetFile, ASetOfTwoThousandValuesIsReadInTwoPieces) {
  std::vector<std::pair<std::string, std::vector<float>>> records{{"IDENT", {1, kType, 1, 0}}};
  constexpr int kNodes = 1995;
  for (int i = 1; i <= kNodes; ++i)
    records.push_back({"GNODE", {static_cast<float>(100 + i), static_cast<float>(i), 6, 0}});
  std::vector<float> gsetmemb{5 + kNodes, 1, 1, 1, 0};
  for (int i = kNodes; i >= 1; --i) gsetmemb.push_back(static_cast<float>(i));
  ASSERT_EQ(gsetmemb.size(), 2000U);
  records.push_back({"TDSETNAM", {0, 1, 107, 0}});
  records.push_back({"GSETMEMB", gsetmemb});
  records.push_back({"BNLOAD", {4, 0, 0, 0, 1, 6, 1, 0, 0, 0, 0, 0}});
  records.push_back({"IEND", {0}});
  ASSERT_TRUE(read_file(records)) << (pgtest::issued().empty() ? "" : pgtest::issued().back());
  const int set = named("BIG SET");
  ASSERT_NE(set, IPNONE);
  EXPECT_EQ(members(set, 10).size(), static_cast<std::size_t>(kNodes));
  EXPECT_NE(load_case(4), IPNONE);
  EXPECT_TRUE(pgtest::was_issued("        1 LOAD CASES READ"));
}

// Each load record name reaches its reader with its kind: record group 3 stores every load.
TEST_F(SetFile, EveryLoadRecordIsStoredUnderItsLoadType) {
  std::vector<std::pair<std::string, std::vector<float>>> records{
      {"IDENT", {1, kType, 1, 0}}, {"GNODE", {101, 1, 6, 0}}, {"GNODE", {102, 2, 6, 0}},
      {"GNODE", {103, 3, 6, 0}},   {"GNODE", {104, 4, 6, 0}}, {"GELMNT1", {10, 1, kShell, 0, 1, 2, 3, 4}}};
  const std::vector<std::pair<std::string, int>> nodal = {
      {"BNDISPL", 1}, {"BNLOAD", 3}, {"BNACCLO", 4}, {"BNTEMP", 5}, {"BNLOAX", 6}};
  for (const auto& [name, type] : nodal)
    records.push_back(
        {name, {static_cast<float>(type), 0, 0, 0, 1, 6, static_cast<float>(type), 0, 0, 0, 0, 0}});
  const std::vector<std::pair<std::string, int>> elemental = {{"BEUSLO", 1},  {"BELLO2", 2}, {"BEUVLO", 3},
                                                              {"BELOAD1", 4}, {"BEISTE", 5}, {"BELLAX", 6}};
  for (const auto& [name, type] : elemental)
    records.push_back({name, {10, 0, 0, 1, 1, 1, 0, 1, 1, 9, 9}});  // value 4 = 1 for BEISTE's form
  records.push_back({"BGRAV", {10, 0, 0, 0, 0, 0, -9.81F}});
  records.push_back({"BRIGAC", {10, 0, 0, 0, 1, 0, 0}});
  records.push_back({"BRIGVE", {10, 0, 0, 0, 0, 1, 0}});
  records.push_back({"IEND", {0}});
  ASSERT_TRUE(read_file(records, 13)) << (pgtest::issued().empty() ? "" : pgtest::issued().back());
  for (const auto& [name, type] : nodal) {
    Load l = load(type, 2, node(1), type);
    ASSERT_NE(l.record, IPNONE) << name;
    EXPECT_EQ(l.reals[0], static_cast<float>(type)) << name;
  }
  for (const auto& [name, type] : elemental) EXPECT_NE(load(10, 4, element(1), type).record, IPNONE) << name;
  EXPECT_EQ(load(10, 1, IPNONE, 1).reals, (std::vector<float>{0, 0, -9.81F}));
  EXPECT_EQ(load(10, 1, IPNONE, 2).reals[6], 1.0F);  // value 5
  EXPECT_EQ(load(10, 1, IPNONE, 3).reals[7], 1.0F);  // value 6
  EXPECT_EQ(count(216), 14);
}

// A BNWALO record of the unformatted form whose counts make more values than the value buffer is
// passed over whole: the records after it are read.
TEST_F(SetFile, AnOverlongUnknownRecordIsPassedOver) {
  std::vector<float> bnwalo(1204, 0.0F);  // b x (a + 1) + 4 with a = 1, b = 600
  bnwalo[2] = 1;
  bnwalo[3] = 600;
  bnwalo[1100] = 9;
  ASSERT_TRUE(read_file({{"IDENT", {1, kType, 1, 0}},
                         {"GNODE", {101, 1, 6, 0}},
                         {"BNWALO", bnwalo},
                         {"GSETMEMB", {6, 1, 1, 1, 0, 1}},
                         {"TDSETNAM", {0, 1, 107, 0}},
                         {"BNLOAD", {2, 0, 0, 0, 1, 6}},
                         {"IEND", {0}}},
                        11, false));
  EXPECT_TRUE(pgtest::was_issued("UNKNOWN IDENTIFIER:    BNWALO"));
  EXPECT_EQ(members(named("BIG SET"), 10), (std::vector<int>{node(1)}));
  EXPECT_NE(load_case(2), IPNONE);
}

}  // namespace
