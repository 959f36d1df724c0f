// TRANSFORMATION, CHANGE TRANSFORMATION, COORDINATE-SYSTEM and DELETE TRANSFORMATION run through
// the command loop on a free assembly, and the model they leave.
#include "assembly/transcmd.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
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

constexpr const char* kNoPlane = "NO PLANE DEFINED";
constexpr const char* kNoSpan = "THE POINTS DONOT SPAN A PLANE";

// Assembly 1 is current and free; nodes, when asked for, are made in it.
class TransformationCommands : public testkit::LoopSession {
 protected:
  void start_model(const std::vector<std::string>& terminal) {
    start(terminal);
    prepare(ModelState::kFreeAssembly);
    int status = 0;
    CURSEL(1, 0, status);
    ASSERT_EQ(status, 0);
  }

  // Runs the loop; the model stays open for a look.
  void run_loop() { MS5820(true); }

  // The command log once the model is saved and closed as the main program does.
  std::vector<std::string> log_after_save() {
    save_model();
    return logged();
  }

  // A node of the assembly with the key (12, 1, number) at xyz.
  int node(int number, std::array<float, 3> xyz) {
    int n = IPNONE, status = 0;
    NEWNOD({12, 1, number}, xyz, n, status);
    EXPECT_EQ(status, 0);
    return n;
  }

  // A transformation made outside the commands (as BOUNDARY or an earlier run would).
  int transformation(int number) {
    TransformationMatrix unit{};
    UNIMAT(unit, 3, 4);
    int record = IPNONE, status = 0;
    NEWTRN(number, unit, record, status);
    EXPECT_EQ(status, 0);
    return record;
  }
};

// The matrix of transformation number; fails the test when there is none.
TransformationMatrix matrix_of(int number) {
  int record = IPNONE;
  GIPTRN(number, record);
  TransformationMatrix m{};
  EXPECT_NE(record, IPNONE) << "transformation " << number;
  if (record == IPNONE) return m;
  int stored = 0;
  GTRNP(record, stored, m);
  return m;
}

int kind_of(int number) {
  int record = IPNONE, kind = 0;
  GIPTRN(number, record);
  if (record != IPNONE) GTRNKD(record, kind);
  return kind;
}

// The numbers of all transformations in number order.
std::vector<int> numbers() {
  int count = 0;
  CNTTRN(count);
  std::vector<int> result;
  for (int i = 1; i <= count; ++i) {
    int record = IPNONE, number = 0;
    GSQTRN(i, record);
    TransformationMatrix m{};
    GTRNP(record, number, m);
    result.push_back(number);
  }
  return result;
}

void expect_matrix(const TransformationMatrix& actual, const TransformationMatrix& expected) {
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_TRUE(std::isfinite(actual[i])) << "element " << i;
    EXPECT_NEAR(actual[i], expected[i], 1e-6F) << "element " << i;
  }
}

// The name record of a coordinate system's name; IPNONE when there is none.
int name_record(const std::string& name) {
  int record = IPNONE;
  bool found = false;
  GPENAM(name, static_cast<int>(name.size()), record, found);
  return found ? record : IPNONE;
}

// The columns are the local x axis (along the second point delta), y and z axes, the guiding delta
// lying in the local xz-plane on the side of positive z; the lengths of the deltas and the part of
// the guiding delta along the x axis do not matter. The translation is 0 and the kind 1.
TEST_F(TransformationCommands, TheDeltasGiveTheLocalAxesAsColumns) {
  struct Case {
    const char* deltas;
    TransformationMatrix expected;
  };
  const Case cases[] = {
      {"1 0 0 0 1 0", {1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, 0}},
      {"3 0 0 5 7 0", {1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, 0}},
      {"0 0 2 1 0 0", {0, 0, 1, 0, -1, 0, 1, 0, 0, 0, 0, 0}},
      {"0 1 0 0 0 -4", {0, 1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deltas);
    start_model({std::string("TRANSFORMATION 3 ") + c.deltas, "END"});
    run_loop();
    EXPECT_FALSE(has_text(output(), "ILLEGAL"));
    expect_matrix(matrix_of(3), c.expected);
    EXPECT_EQ(kind_of(3), 1);
  }
}

// Deltas that span no plane are refused with "NO PLANE DEFINED" and all six taken back; the next
// deltas are read for the same number. A guiding delta of length 0 or below the tolerance (angle
// tolerance, 0.001) never reaches the model as a matrix without a direction.
TEST_F(TransformationCommands, DeltasWithoutAPlaneAreAskedAgain) {
  const char* refused[] = {
      "1 0 0 2 0 0",       // parallel
      "1 1 0 -3 -3 0",     // antiparallel
      "1 0 0 0 0 0",       // no guiding direction
      "1 0 0 0 0.0005 0",  // a guiding direction shorter than the tolerance
      "0 0 0 0 1 0",       // no x axis
  };
  for (const char* deltas : refused) {
    SCOPED_TRACE(deltas);
    start_model({std::string("TRANSFORMATION 2 ") + deltas, "1 0 0 0 1 0", "END"});
    run_loop();
    const std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, kNoPlane), 1);
    EXPECT_EQ(numbers(), std::vector<int>{2});
    expect_matrix(matrix_of(2), {1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, 0});
    EXPECT_EQ(log_after_save(),
              (std::vector<std::string>{" TRANSFORMATION 2 1.0 0.0 0.0 0.0 1.0 0.0", " END"}));
  }
}

// A number outside 1 .. parameter 118 or one that exists is refused and asked again; several
// transformations are defined in one command until END, the rest of a line after each skipped.
TEST_F(TransformationCommands, NumbersAreCheckedAndEachDefinitionEndsItsLine) {
  start_model(
      {"TRANSFORMATION 0", "-5", "4 1 0 0 0 1 0", "4", "6 0 1 0 1 0 0 9 9 9", "7 1 0 0 0 1 0", "END"});
  transformation(4);
  run_loop();
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "TRANSFORMATION      0 OUTSIDE LEGAL RANGE"));
  EXPECT_TRUE(has_text(out, "TRANSFORMATION     -5 OUTSIDE LEGAL RANGE"));
  EXPECT_EQ(count_holding(out, "TRANSFORMATION      4 ALREADY DEFINED"), 2);
  EXPECT_EQ(numbers(), (std::vector<int>{4, 6, 7}));
  expect_matrix(matrix_of(4), {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  expect_matrix(matrix_of(6), {0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0});
}

// The number offered is one past the largest given out in this run (1 at the start): after 1 and
// 5 it is 6; the next start of the command loop offers 1 again.
TEST_F(TransformationCommands, TheCounterIsTheDefaultAndStartsAtOneInEveryRun) {
  start_model({"TRANSFORMATION 5 1 0 0 0 1 0", "1 1 0 0 0 1 0", "END", "TRANSFORMATION,,1 0 0 0 1 0", "END",
               "EXIT", "TRANSFORMATION,,0 1 0 1 0 0", "END", "EXIT"});
  MS5820(true);
  EXPECT_EQ(numbers(), (std::vector<int>{1, 5, 6}));
  EXPECT_EQ(next_transformation_number(), 7);
  MS5820(true);
  // The second run offered 1, which exists: refused, the rest of its line discarded.
  EXPECT_EQ(count_holding(output(), "TRANSFORMATION      1 ALREADY DEFINED"), 1);
  EXPECT_EQ(numbers(), (std::vector<int>{1, 5, 6}));
  EXPECT_EQ(next_transformation_number(), 1);
}

// CHANGE TRANSFORMATION offers no number, asks for an existing one ("UNDEFINED" otherwise), and
// replaces only the matrix: a coordinate system keeps its kind and its name.
TEST_F(TransformationCommands, ChangeReplacesTheMatrixOfAnExistingTransformation) {
  start_model({"COORDINATE-SYSTEM CYL CYLINDRICAL C 0 0 0 C 0 0 1 C 1 0 0", "CHANGE TRANSFORMATION 9",
               "1 0 1 0 1 0 0", "END"});
  run_loop();
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "TRANSFORMATION      9 UNDEFINED"));
  EXPECT_FALSE(has_text(out, "ILLEGAL"));
  EXPECT_EQ(numbers(), std::vector<int>{1});
  expect_matrix(matrix_of(1), {0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0});
  EXPECT_EQ(kind_of(1), 2);
  EXPECT_NE(name_record("CYL"), IPNONE);
}

// COORDINATE-SYSTEM stores the matrix that maps local to global coordinates: z from the origin
// towards the second point, x towards the phi=0 half-plane through the third; kind 2, and a name
// record owned by the transformation, which points back to it.
TEST_F(TransformationCommands, CoordinateSystemStoresItsLocalToGlobalMatrixAndName) {
  start_model({"COORDINATE-SYSTEM Pipe-1 CYLINDRICAL C 1 2 3 C 1 2 8 C 1 5 3"});
  run_loop();
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "Define the coordinate system by giving 3 locations"));
  EXPECT_TRUE(has_text(out, "3: A location in the phi=0 plane"));
  ASSERT_EQ(numbers(), std::vector<int>{1});
  expect_matrix(matrix_of(1), {0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 2, 3});
  EXPECT_EQ(kind_of(1), 2);
  const int name = name_record("PIPE-1");
  ASSERT_NE(name, IPNONE);
  int record = IPNONE, owner_type = 0, owner = IPNONE, named = IPNONE;
  GIPTRN(1, record);
  GNAMP(name, owner_type, owner);
  GTRNPT(record, 115, named);
  EXPECT_EQ(owner_type, 70);
  EXPECT_EQ(owner, record);
  EXPECT_EQ(named, name);
  EXPECT_EQ(next_transformation_number(), 2);
}

// A coordinate system is what node selection (here NODE NOT-COUPLE's, marking tag 5) finds under
// its name: in (R, FI, Z) of a system with its origin at (10, 0, 0), z along global y and phi=0
// towards global x, node (11, 0, 0) lies at (1, 0, 0), (10, 3, 1) at (1, 270 degrees, 3) and
// (13, 0, 0) at (3, 0, 0).
TEST_F(TransformationCommands, NodeSelectionFindsNodesInTheCoordinateSystem) {
  struct Case {
    const char* box;  // two corners in R, FI (degrees), Z
    std::array<int, 3> tagged;
  };
  const Case cases[] = {
      {"0.5 -1 -1 L 1.5 10 1", {1, 0, 0}},
      {"0.5 260 2 L 1.5 280 4", {0, 1, 0}},
      {"0.5 -1 -1 L 3.5 360 4", {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    start_model(
        {"COORDINATE-SYSTEM CYL CYLINDRICAL C 10 0 0 C 10 5 0 C 12 0 0",
         std::string("NODE NOT-COUPLE SELECT USE-COORDINATE-SYSTEM CYL VOLUME L ") + c.box + " END END"});
    const std::array<int, 3> nodes = {node(1, {11, 0, 0}), node(2, {10, 3, 1}), node(3, {13, 0, 0})};
    run_loop();
    EXPECT_FALSE(has_text(output(), "ILLEGAL"));
    std::array<int, 3> tagged{};
    for (std::size_t i = 0; i < 3; ++i) GNODTG(nodes[i], 5, tagged[i]);
    EXPECT_EQ(tagged, c.tagged);
  }
}

// A coordinate system takes the number after the highest one in use, or the counter when that is
// larger; the counter then passes it.
TEST_F(TransformationCommands, CoordinateSystemNumberFollowsTheHighestAndTheCounter) {
  struct Case {
    std::vector<int> existing;        // made before the run, in this storage order
    std::vector<std::string> before;  // lines of the run before COORDINATE-SYSTEM
    std::vector<int> expected;        // the numbers afterwards
    int counter;
  };
  const Case cases[] = {
      {{}, {}, {1}, 2},
      {{4, 3}, {}, {3, 4, 5}, 6},  // the last one stored is not the highest
      {{}, {"TRANSFORMATION 9 1 0 0 0 1 0", "END"}, {9, 10}, 11},
      {{}, {"TRANSFORMATION 9 1 0 0 0 1 0", "END", "DELETE TRANSFORMATION 9", "END"}, {10}, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.size());
    std::vector<std::string> terminal = c.before;
    terminal.push_back("COORDINATE-SYSTEM S CYLINDRICAL C 0 0 0 C 0 0 1 C 1 0 0");
    start_model(terminal);
    for (int number : c.existing) transformation(number);
    run_loop();
    EXPECT_FALSE(has_text(output(), "ILLEGAL"));
    EXPECT_EQ(numbers(), c.expected);
    EXPECT_EQ(kind_of(c.expected.back()), 2);
    EXPECT_EQ(next_transformation_number(), c.counter);
  }
}

// Points that span no plane (the second on the origin, the third on the line through the first
// two, or on the origin) are refused before anything is made and asked again: the good points then
// make the one system, under the name given.
TEST_F(TransformationCommands, PointsWithoutAPlaneAreAskedAgainBeforeAnythingIsMade) {
  const char* refused[] = {"C 1 1 1 C 1 1 1 C 2 0 0", "C 0 0 0 C 0 0 2 C 0 0 -5", "C 0 0 0 C 1 2 3 C 0 0 0"};
  for (const char* points : refused) {
    SCOPED_TRACE(points);
    start_model({std::string("COORDINATE-SYSTEM CYL CYLINDRICAL ") + points, "C 0 0 0 C 0 0 1 C 1 0 0"});
    run_loop();
    EXPECT_EQ(count_holding(output(), kNoSpan), 1);
    EXPECT_EQ(numbers(), std::vector<int>{1});
    expect_matrix(matrix_of(1), {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    const std::vector<std::string> log = log_after_save();
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log[0].find(points), std::string::npos) << log[0];
  }
}

// A refused try that the user then gives up leaves neither a transformation nor a name, so the
// name can be used at once; a name in use, in any letter case, is refused and asked again.
TEST_F(TransformationCommands, NamesAreFreeAfterAGivenUpTryAndRefusedWhenInUse) {
  start_model({"COORDINATE-SYSTEM CYL CYLINDRICAL C 0 0 0 C 0 0 0 C 1 0 0", "..",
               "COORDINATE-SYSTEM CYL CYLINDRICAL C 0 0 0 C 0 0 1 C 1 0 0", "COORDINATE-SYSTEM cyl",
               "OTHER CYLINDRICAL C 0 0 0 C 1 0 0 C 0 1 0"});
  run_loop();
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, kNoSpan), 1);
  EXPECT_EQ(count_holding(out, "Name is already defined"), 1);
  ASSERT_EQ(numbers(), (std::vector<int>{1, 2}));
  int cyl = IPNONE, other = IPNONE;
  GIPTRN(1, cyl);
  GIPTRN(2, other);
  int named = IPNONE;
  GTRNPT(cyl, 115, named);
  EXPECT_EQ(named, name_record("CYL"));
  GTRNPT(other, 115, named);
  EXPECT_EQ(named, name_record("OTHER"));
  EXPECT_NE(named, IPNONE);
}

// DELETE TRANSFORMATION asks again for a number without a transformation and for one that a node
// points to (listing that node with all its triplets), and deletes one that no node uses; the
// DELETE menu follows.
TEST_F(TransformationCommands, DeleteRefusesAUsedTransformationAndListsTheNode) {
  start_model({"DELETE TRANSFORMATION 8", "3", "5", "END"});
  const int used = transformation(3);
  transformation(5);
  node(1, {0, 0, 0});
  const int user = node(2, {1, 0, 0});
  int second_key = user, status = 0;
  NEWNTP({12, 2, 7}, second_key, status);
  ASSERT_EQ(status, 0);
  PNODIP(user, 0, 3, used);
  run_loop();
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "TRANSFORMATION      8 UNDEFINED"));
  EXPECT_TRUE(has_text(out, "TRANSFORMATION      3 USED BY"));
  EXPECT_TRUE(has_text(out, "NODE        12,       1,       2"));
  EXPECT_TRUE(has_text(out, "            12,       2,       7"));
  EXPECT_FALSE(has_text(out, "ILLEGAL"));
  EXPECT_EQ(numbers(), std::vector<int>{3});
  EXPECT_EQ(log_after_save(), (std::vector<std::string>{" DELETE TRANSFORMATION 5", " END"}));
}

// Deleting a coordinate system deletes its name too: node selection then finds no such name (in
// place of a name that leads to a deleted transformation) and the name can be given again.
TEST_F(TransformationCommands, DeletingACoordinateSystemFreesItsName) {
  start_model({"COORDINATE-SYSTEM CYL CYLINDRICAL C 0 0 0 C 0 0 1 C 1 0 0", "DELETE TRANSFORMATION 1", "END",
               "NODE NOT-COUPLE SELECT USE-COORDINATE-SYSTEM CYL", "..",
               "COORDINATE-SYSTEM CYL CYLINDRICAL C 0 0 0 C 0 1 0 C 1 0 0"});
  run_loop();
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "Name not defined"));
  EXPECT_FALSE(has_text(out, "Name is already defined"));
  ASSERT_EQ(numbers(), std::vector<int>{2});
  ASSERT_NE(name_record("CYL"), IPNONE);
  int record = IPNONE, owner_type = 0, owner = IPNONE;
  GIPTRN(2, record);
  GNAMP(name_record("CYL"), owner_type, owner);
  EXPECT_EQ(owner, record);
}

}  // namespace
}  // namespace korval
