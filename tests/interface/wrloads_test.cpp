// The load, composite-layer and set writers over small models of
// superelement 7: a model holding one record of each kind against a file
// worked out by hand, and the cases that each writer must get right: the
// compaction and the systems of nodal loads, complex loads given as amplitude
// and phase, the nodes of a rotation, point loads spread over the element,
// long combinations and long sets, unnamed sets and elements whose number is
// not their sequence number.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interface/interface.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "tests/interface/wrfixture.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using wrtest::kTurnZ;
using wrtest::record;
using wrtest::Written;

using Ints = std::vector<std::int32_t>;
using Reals = std::vector<float>;

// Database load kinds.
constexpr int kInertia = 1, kNodal = 2, kElemental = 4, kCombination = 9;

// Member data types of sets.
constexpr int kNodeMembers = 10, kElementMembers = 20;

// The values of the formatted lines of one record (name dropped, continuation lines joined).
std::vector<double> values_of(const std::vector<std::string>& lines, std::size_t first, std::size_t count) {
  std::vector<double> v;
  for (std::size_t l = first; l < first + count; ++l)
    for (std::size_t f = 0; f < 4; ++f) v.push_back(std::strtod(lines[l].substr(8 + 16 * f, 16).c_str(), nullptr));
  return v;
}

// Appends the lines of b to a.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The formatted name line of a TD record: 8 blanks and the name in 64 columns.
std::string name_line(const std::string& name) {
  return std::string(8, ' ') + name + std::string(64 - name.size(), ' ');
}

// The lines of a golden file, without its leading comment lines.
std::vector<std::string> golden(const std::string& name) {
  const std::string path = std::string(KORVAL_GOLDEN_DIR) + "/" + name;
  EXPECT_TRUE(std::ifstream(path).good()) << name;
  return testkit::lines_after_comments(path);
}

class LoadWriters : public wrtest::Writers {
 protected:
  // A load-data record of database kind on object with the index values (type, position) when
  // nidx is 2, and its integers and reals.
  static int load(int number, int kind, int object, int type, const Ints& integers, const Reals& reals,
                  int nidx = 2) {
    const std::array<std::int32_t, 1> key = {type};
    int record = IPNONE, status = -1;
    NEWLOD(number, kind, object, nidx, nidx == 2 ? std::span<const std::int32_t>(key) : std::span<const std::int32_t>(),
           static_cast<int>(integers.size()), static_cast<int>(reals.size()), record, status);
    EXPECT_EQ(status, 0);
    PLODAR(record, static_cast<int>(integers.size()), integers, static_cast<int>(reals.size()), reals);
    return record;
  }

  // A set with the members of data type and, unless empty, the name.
  static int make_set(const std::string& name, int data_type, const std::vector<int>& members) {
    int set = IPNONE, type = 0, index = 0, status = 0;
    NEWSET(set);
    WHCSEL(type, index, status);
    for (int m : members) NEWMBR(set, type, index, data_type, m);
    if (!name.empty()) DMPNAM(set, name, static_cast<int>(name.size()));
    return set;
  }

  // Runs the load, composite and set writers after one another into one file.
  Written run_all() {
    return run([](int& status) {
      for (void (*w)(int&) : {WBSELL, WGRAV, WGSLAY, WNLOAD, WELOAD, WSET}) {
        w(status);
        if (status != 0) return;
      }
    });
  }
};

// One record of every kind these writers write, against the file worked out by hand from the
// records' field definitions.
TEST_F(LoadWriters, OneOfEachKindGivesTheFileWorkedOutByHand) {
  // Nodes 1 (0, 0, 0) free, 2 (4, 0, 0) with translations only; a beam 1-2 of element number 31.
  const DofCodes translations{0, 0, 0, -1, -1, -1};
  make_node(1, {0, 0, 0});
  make_node(2, {4, 0, 0}, &translations);
  const int beam = make_element(15, 31, {1, 2});
  // Gravity in load case 2, a force on node 1 and a temperature on node 2 in load case 2, a uniform
  // beam load in load case 3.
  load(2, kInertia, IPNONE, 1, {0, 0}, {0, 0, -9.5F});
  load(2, kNodal, node(1), 3, {0}, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0});
  load(2, kNodal, node(2), 5, {0, 8}, {20, 21, 22, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  load(3, kElemental, beam, 1, {0, 1, 3, 4, 5, 6}, {0.5F, -1, 0.25F});
  // Composite layer 7 of layers 3 and 4; separation 9 with its integer 2 and two distances.
  int status = -1;
  NGSGSW(2, 7, Ints{3, 4}, 2, status);
  ASSERT_EQ(status, 0);
  NSPGSW(5, 9, 2, Reals{0.5F, 1.5F}, 1, status);
  ASSERT_EQ(status, 0);
  // A named set of both nodes and the beam, described by one line.
  const int set = make_set("EDGE", kNodeMembers, {node(2), node(1)});
  int type = 0, index = 0;
  WHCSEL(type, index, status);
  NEWMBR(set, type, index, kElementMembers, beam);
  int name = IPNONE;
  bool found = false;
  GPENAM("EDGE", 4, name, found);
  ASSERT_TRUE(found);
  int description = IPNONE;
  NEWDES("THE LOWER EDGE", description, status);
  PFIDES(name, description);

  const Written out = run_all();
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.lines, golden("wrloads.FEM"));
  EXPECT_TRUE(out.said("2 LOAD CASES WRITTEN"));
  EXPECT_TRUE(out.said("SET EDGE     IS WRITTEN : ELEMENTS AND NODES"));
}

// Nodal loads: the values of a node's existing degrees of freedom only, a prescribed displacement
// in its node's transformation, complex loads as real and imaginary parts, and the load types that
// have no record.
TEST_F(LoadWriters, NodalLoadsAreCompactedAndGlobal) {
  const DofCodes rotations{-1, -1, -1, 0, 0, 0};
  make_node(1, {0, 0, 0});
  const int t = make_transformation(5, kTurnZ);
  PNODIP(make_node(2, {1, 0, 0}, &rotations), 0, 3, t);
  make_node(3, {2, 0, 0});
  // Node 2: rotations (1, 2, 3) prescribed: in the node's system, whose axes are the columns
  // (0, 1, 0), (-1, 0, 0), (0, 0, 1) of its transformation: (2, -1, 3).
  load(1, kNodal, node(2), 1, {0, 7}, {0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0});
  // Node 3: a force, in global components whatever the node's transformation.
  PNODIP(node(3), 0, 3, t);
  load(1, kNodal, node(3), 3, {0}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Load type 2 has no record.
  load(1, kNodal, node(1), 2, {0, 0}, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0});
  // Node 1 in load case 4: amplitude 2 at 90 degrees on TX, amplitude 3 at pi radians on RZ.
  load(4, kNodal, node(1), 3, {2}, {2, 0, 0, 0, 0, 0, 90, 0, 0, 0, 0, 0});
  load(4, kNodal, node(3), 3, {3}, {0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3.1415927F});

  const Written out = run(WNLOAD);
  ASSERT_EQ(out.status, 0);
  // Heads in the load case's chain, the newest first.
  ASSERT_EQ(out.lines.size(), 3U + 3U + 5U + 5U);
  EXPECT_EQ(std::vector<std::string>(out.lines.begin(), out.lines.begin() + 6),
            record("BNLOAD", {1, 0, 0, 0, 3, 6, 1, 0, 0, 0, 0, 0}) + record("BNDISPL", {1, 7, 0, 0, 2, 3, 2, -1, 3}));
  // Complex: 6 + 6 x 2 values, the real parts first.
  const std::vector<double> rz = values_of(out.lines, 6, 5), tx = values_of(out.lines, 11, 5);
  EXPECT_EQ(out.lines[11].substr(0, 8), "BNLOAD  ");
  EXPECT_EQ(std::vector<double>(tx.begin(), tx.begin() + 6), (std::vector<double>{4, 0, 1, 0, 1, 6}));
  EXPECT_NEAR(tx[6], 0.0, 1e-6);   // 2 cos(90 degrees)
  EXPECT_NEAR(tx[12], 2.0, 1e-6);  // 2 sin(90 degrees)
  EXPECT_NEAR(rz[11], -3.0, 1e-6);  // 3 cos(pi) on RZ
  EXPECT_NEAR(rz[17], 0.0, 1e-6);
}

// BSELL: one record per combination head, two (lower load case, factor) pairs per continuation
// line.
TEST_F(LoadWriters, CombinationsOfThreeLowerCasesTakeTwoContinuationLines) {
  int status = -99, instance = 0;
  NEWSEL(12, 0, status);
  NEWASU(0, 12, instance, status);
  NEWASU(0, wrtest::kType, instance, status);
  NEWASU(wrtest::kType, 12, instance, status);
  ASSERT_EQ(status, 0);
  select();
  make_node(1, {0, 0, 0});
  int element = IPNONE;
  NEWELS(12, instance, 0, 0, 1, element, status);
  ASSERT_EQ(status, 0);
  for (auto [lower, factor] : {std::pair{11, 0.5F}, {12, 2.0F}, {13, -1.0F}})
    load(5, kCombination, element, 0, {lower}, {factor}, 1);

  const Written out = run(WBSELL);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.lines, record("BSELL", {5, 1, 0, 0, 11, 0.5F, 12, 2, 13, -1, 0, 0}));

  // A set member that is a superelement element is written by its sequence number too.
  make_set("INSTANCE", kElementMembers, {element});
  const Written sets = run(WSET);
  EXPECT_EQ(sets.status, 0);
  EXPECT_EQ(sets.lines, record("TDSETNAM", {4, 1, 108, 0}) + std::vector<std::string>{name_line("INSTANCE")} +
                            record("GSETMEMB", {6, 1, 1, 2, 0, 1}));
}

// Gravity group: a rigid-body acceleration record, and the node accelerations of a rotation about
// the Z axis (w 2, a 3), where a node on the axis gets none.
TEST_F(LoadWriters, RigidBodyAndRotationRecords) {
  const DofCodes translations{0, 0, 0, -1, -1, -1};
  make_node(1, {1, 0, 0});
  make_node(2, {0, 0, 5});
  make_node(3, {0, 2, 0}, &translations);
  load(1, kInertia, IPNONE, 2, {0}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  load(1, kInertia, IPNONE, 4, {0}, {0, 0, 0, 0, 0, 1, 2, 3});
  const Written out = run(WGRAV);
  EXPECT_EQ(out.status, 0);
  // BRIGAC: 1 case; 3 the first integer; 5-7 the last three reals; 9-14 reals 1 to 6.
  // Node 1: r (1, 0, 0), c = r x (0, 0, 1) = (0, -1, 0), distance 1: r 4 + c 3 = (4, -3, 0).
  // Node 3: r (0, 2, 0), c (1, 0, 0), distance 2: (0, 8, 0) + (6, 0, 0).
  const std::vector<std::string> expected = record("BRIGAC", {1, 0, 0, 0, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6}) +
                                            record("BNACCLO", {1, 0, 0, 0, 1, 6, 4, -3, 0, 0, 0, 0}) +
                                            record("BNACCLO", {1, 0, 0, 0, 3, 3, 6, 8, 0});
  EXPECT_EQ(out.lines, expected);
}

// Element loads: a point load spread over a hundredth of the beam, and loads that do not fit on the
// beam are refused with their messages; the load cases are counted after the group.
TEST_F(LoadWriters, BeamLoadsArePlacedOnTheElement) {
  make_node(1, {0, 0, 0});
  make_node(2, {10, 0, 0});
  const int beam = make_element(15, 31, {1, 2});
  load(1, kElemental, beam, 4, {0, 2, 3, 0, 0, 0, 9}, {4, 0, 0, -5, 0});    // point load at 4
  load(1, kElemental, beam, 4, {0, 1, 3, 0, 0, 0, 0}, {6, 5, 1, 1, 1});     // 6 + 5 > 10
  load(2, kElemental, beam, 4, {0, 2, 3, 0, 0, 0, 0}, {12, 0, 1, 1, 1});    // beyond the end

  const Written out = run(WELOAD);
  EXPECT_EQ(out.status, 0);
  ASSERT_EQ(out.lines.size(), 3U);
  const std::vector<double> v = values_of(out.lines, 0, 3);
  const std::vector<double> head = {1, 2, 0, 9, 1};
  EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 5), head);
  EXPECT_NEAR(v[5], 3.95, 1e-6);  // 4 - 0.1 / 2
  EXPECT_NEAR(v[6], 5.95, 1e-6);  // 10 - 4 - 0.1 / 2
  EXPECT_EQ(v[7], 3.0);
  EXPECT_NEAR(v[10], -50.0, 1e-4);  // -5 over 0.1
  EXPECT_TRUE(out.said("ILLEGAL DISTRIBUTED LOAD DATA"));
  EXPECT_TRUE(out.said("LOADCASE:      1, ELEMENT:     31, INDEX:      2"));
  EXPECT_TRUE(out.said("ILLEGAL POINT LOAD DATA"));
  EXPECT_TRUE(out.said("2 LOAD CASES WRITTEN"));
  EXPECT_FALSE(out.said("THERE ARE NO LOAD CASES"));
}

TEST_F(LoadWriters, NoLoadCasesIsReported) {
  const Written out = run(WELOAD);
  EXPECT_TRUE(out.lines.empty());
  EXPECT_TRUE(out.said("     0 LOAD CASES WRITTEN"));
  EXPECT_TRUE(out.said("THERE ARE NO LOAD CASES"));
}

// An ended command (the abort answer) stops the load writers before their first record, with
// status 0.
TEST_F(LoadWriters, AnEndedCommandWritesNoLoads) {
  make_node(1, {1, 0, 0});
  load(1, kNodal, node(1), 3, {0}, {1, 2, 3, 4, 5, 6});
  load(1, kInertia, IPNONE, 4, {0}, {0, 0, 0, 0, 0, 1, 2});
  cmd_state().command_active = false;
  for (void (*writer)(int&) : {WNLOAD, WGRAV}) {
    const Written out = run(writer);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.lines.empty());
  }
}

// Sets: 2000 elements in two records of 1019 and 981 members; an unnamed set keeps its number; an
// element whose number is not its sequence number is found by its sequence.
TEST_F(LoadWriters, LongSetsAndUnnamedSets) {
  make_node(1, {0, 0, 0});
  make_node(2, {1, 0, 0});
  std::vector<int> elements;
  for (int k = 1; k <= 2000; ++k) elements.push_back(make_element(15, 2001 - k, {1, 2}));
  make_set("", kNodeMembers, {node(1)});
  make_set("ALL", kElementMembers, elements);
  make_set("LAST", kElementMembers, {elements[1999], elements[0]});
  make_set("NONE", kNodeMembers, {});

  const Written out = run(WSET);
  EXPECT_EQ(out.status, 0);
  std::vector<float> first = {1024, 2, 1, 2, 0}, second = {986, 2, 2, 2, 0};
  for (int k = 1; k <= 2000; ++k) (k <= 1019 ? first : second).push_back(static_cast<float>(k));
  const std::vector<std::string> expected =
      record("TDSETNAM", {4, 2, 103, 0}) + std::vector<std::string>{name_line("ALL")} +
      record("GSETMEMB", first) + record("GSETMEMB", second) +
      record("TDSETNAM", {4, 3, 104, 0}) + std::vector<std::string>{name_line("LAST")} +
      record("GSETMEMB", {7, 3, 1, 2, 0, 2000, 1});
  EXPECT_EQ(out.lines, expected);
  EXPECT_EQ(out.times_said("IS WRITTEN"), 2);
}

// Load data that their records cannot carry stop the run naming the writer.
TEST_F(LoadWriters, LoadDataThatDoNotFitTheirRecordStopTheRun) {
  struct Case {
    const char* what;
    void (*build)();
    void (*writer)(int&);
    const char* text;
  };
  const std::vector<Case> cases = {
      {"second gravity of a load case",
       [] {
         load(1, kInertia, IPNONE, 1, {0, 0}, {0, 0, -1});
         load(1, kInertia, IPNONE, 1, {0, 0}, {0, 0, -2});
       },
       WGRAV, "IN ROUTINE: WGRAV"},
      {"rigid-body acceleration of twelve components without fifteen reals",
       [] { load(1, kInertia, IPNONE, 2, {1}, {1, 2, 3, 4, 5, 6, 7, 8, 9}); }, WGRAV, "IN ROUTINE: WGRAV"},
      {"inertia load of type 5", [] { load(1, kInertia, IPNONE, 5, {0}, {1}); }, WGRAV, "IN ROUTINE: WGRAV"},
      {"force with two integers",
       [] { load(1, kNodal, node(1), 3, {0, 0}, {1, 2, 3, 4, 5, 6}); },
       WNLOAD, "ILLEGAL NUMBER OF LOAD DATA IN T80PG(.|\n)*IN ROUTINE: WNLOAD"},
      {"displacement with three reals",
       [] { load(1, kNodal, node(1), 1, {0, 0}, {1, 2, 3}); },
       WNLOAD, "IN ROUTINE: WNLOAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          make_node(1, {0, 0, 0});
          c.build();
          run(c.writer);
        },
        ::testing::ExitedWithCode(1), c.text);
  }
}

// The composite records with their references by number.
TEST_F(LoadWriters, CompositeRecordsNameTheirReferencesByNumber) {
  int material = IPNONE, section = IPNONE, eccentricity = IPNONE, status = -1;
  NEWMAT(12, 1, Reals{1, 2, 3, 4, 5}, 5, material, status);
  NEWSCT(21, 8, 0, Reals{0.1F}, 1, section, status);
  NEWECC(33, 1, IPNONE, IPNONE, Reals{0, 0, 1, 0, 0, 0}, eccentricity, status);
  ASSERT_EQ(status, 0);
  const std::array<int, 1> eccentricities = {eccentricity}, sections = {section};
  NPLGSW(3, 1, material, 0.5F, {}, 0, sections, 1, status);
  NSTGSW(4, 2, material, 0.25F, eccentricities, 1, sections, 1, 6, 0.75F, status);
  ASSERT_EQ(status, 0);

  const Written out = run(WGSLAY);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.lines,
            record("GSLPLATE", {1, 12, 0.5F, 0, 1, 21}) + record("GSLSTIFF", {2, 12, 0.25F, 1, 33, 1, 21, 6, 0.75F}));
}

}  // namespace
}  // namespace korval
