/*
 * Tests the queries on element types: validity, index, dimension, node count, kind, faces, and the
 * ordered nodes of a side or face. A sweep compares the simple queries with a table typed in by
 * hand, and with a bit-count rule for types 100 to 163. The side lists go through side_nodes,
 * which also checks the raw output of ELBNSD. Requests for faces that do not exist end the
 * program, so those run in a child process through ask_in_fresh_program.
 */
#include "support/faldor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/units.h"
#include "tests/testkit/reset.h"

using namespace korval;

namespace {

// What every question about a valid type of 1..70 answers.
struct Expected {
  // face_count is the answer of ELMFCS and drawn_faces that of ELMFAC. They can differ: type 24
  // has 3 and 1, type 5 has 0 and 1. Type 70 has -1 for dimension and nodes although it is valid.
  int dimension, nodes, kind, face_count, drawn_faces;
};

// Typed in by hand from the type definitions; the types not listed are invalid.
const std::map<int, Expected> kValid = {
    {2, {1, 2, 0, 0, 0}},   {3, {2, 3, 1, 1, 1}},   {5, {2, 4, 0, 0, 1}},   {6, {2, 6, 1, 1, 1}},
    {8, {2, 8, 1, 1, 1}},   {9, {2, 4, 1, 1, 1}},   {10, {1, 2, 8, 0, 0}},  {11, {0, 1, 10, 0, 0}},
    {12, {1, 2, 10, 0, 0}}, {13, {1, 2, 12, 0, 0}}, {15, {1, 2, 9, 0, 0}},  {16, {1, 2, 0, 0, 0}},
    {17, {1, 2, 0, 0, 0}},  {18, {0, 1, 11, 0, 0}}, {19, {0, 1, 12, 0, 0}}, {20, {3, 20, 5, 6, 6}},
    {21, {3, 8, 5, 6, 6}},  {22, {3, 0, 0, 0, 0}},  {23, {1, 3, 9, 0, 0}},  {24, {2, 4, 2, 3, 1}},
    {25, {2, 3, 2, 3, 1}},  {26, {2, 6, 2, 3, 1}},  {27, {2, 6, 3, 3, 1}},  {28, {2, 8, 2, 3, 1}},
    {29, {2, 8, 3, 3, 1}},  {30, {3, 15, 5, 5, 5}}, {31, {3, 10, 5, 4, 4}}, {32, {3, 6, 5, 5, 5}},
    {33, {3, 4, 5, 4, 4}},  {34, {2, 6, 13, 3, 1}}, {35, {2, 8, 13, 3, 1}}, {36, {3, 18, 4, 6, 6}},
    {37, {3, 15, 4, 6, 5}}, {38, {3, 12, 4, 6, 4}}, {40, {1, 2, 11, 0, 0}}, {41, {2, 3, 7, 0, 1}},
    {42, {2, 4, 7, 0, 1}},  {43, {2, 6, 7, 0, 1}},  {44, {2, 8, 7, 0, 1}},  {45, {1, 1, 0, 0, 0}},
    {46, {1, 2, 0, 0, 0}},  {47, {1, 1, 0, 0, 0}},  {51, {1, 2, 0, 0, 0}},  {52, {1, 4, 0, 0, 0}},
    {55, {1, 6, 6, 0, 0}},  {56, {2, 8, 6, 2, 2}},  {57, {2, 16, 6, 2, 2}}, {58, {2, 18, 6, 2, 2}},
    {59, {2, 3, 2, 3, 1}},  {60, {2, 4, 2, 3, 1}},  {61, {2, 9, 2, 3, 1}},  {70, {-1, -1, 14, 0, 0}},
};

// The answers of the solid family 100..163: 21 nodes plus one per set bit of type - 100.
Expected family(int type) {
  int bits = 0;
  // Type 107 gives 7, which has three bits set, so 21 + 3 = 24 nodes. The loop needs type to be at
  // least 100, since a negative value shifted right would not reach 0.
  for (int b = type - 100; b != 0; b >>= 1) bits += b & 1;
  return {3, 21 + bits, 5, 6, 6};
}

std::vector<int> side_nodes(int type, int side, int& status) {
  SideNodes nodes;
  // The list and count start at -7, which no correct answer contains, so anything left unwritten
  // is noticed. ELBNSD must set the places after count to 0, and the loop below checks them.
  nodes.fill(-7);
  int count = -7;
  ELBNSD(type, side, count, nodes, status);
  EXPECT_GE(count, 0);
  EXPECT_LE(count, kMaxSideNodes);
  for (int i = count; i < kMaxSideNodes; ++i) EXPECT_EQ(nodes[static_cast<std::size_t>(i)], 0) << i;
  // The lower bound of 0 keeps the range valid when count is negative; the expectations above only
  // report such a value and do not stop.
  return {nodes.begin(), nodes.begin() + std::max(count, 0)};
}

// Asks ELBNSD in a fresh program whose messages echo to standard error.
void ask_in_fresh_program(int type, int side) {
  // Messages are started and echoed to standard error because the death test matches its pattern
  // there. They must be set up before ELBNSD is called.
  testkit::reset_base();
  testkit::start_messages(0, kStdOutputUnit);
  set_log_comment_hook(testkit::echo_to_stderr);
  int count = 0;
  int status = 0;
  SideNodes nodes{};
  ELBNSD(type, side, count, nodes, status);
}

}  // namespace

// Every question about every type 0..170, against the hand-typed table.
TEST(Faldor, AnswersEveryTypeFromTheTable) {
  EXPECT_EQ(kValid.count(48), 0u);  // type 48 has a kind in the tables but is not valid
  // Starting at -1 and ending at 170 takes in a negative type, the gap from 71 to 99 and the types
  // just above the family.
  for (int type = -1; type <= 170; ++type) {
    SCOPED_TRACE(type);
    bool in_family = type >= 100 && type <= 163;
    auto it = kValid.find(type);
    bool valid = in_family || it != kValid.end();
    // For an invalid type the queries must still write 0 and not leave the old value behind.
    Expected e = in_family ? family(type) : valid ? it->second : Expected{0, 0, 0, 0, 0};
    int expected_status = valid ? 0 : -1;

    int status = 99, index = 99;
    ELMCHK(type, status);
    EXPECT_EQ(status, expected_status);
    ELMIDX(type, index, status);
    EXPECT_EQ(status, expected_status);
    // All 64 types of the family share index 71, other valid types are their own index, and
    // invalid ones get 0.
    EXPECT_EQ(index, in_family ? 71 : valid ? type : 0);

    int value = 99;
    ELMDIM(type, value, status);
    EXPECT_EQ(value, e.dimension);
    EXPECT_EQ(status, expected_status);
    ELMNOD(type, value, status);
    EXPECT_EQ(value, e.nodes);
    EXPECT_EQ(status, expected_status);
    ELMKND(type, value, status);
    EXPECT_EQ(value, e.kind);
    EXPECT_EQ(status, expected_status);
    ELMFCS(type, value, status);
    EXPECT_EQ(value, e.face_count);
    // ELMFCS tells two failures apart: -1 for an invalid type and -2 for a valid type without
    // faces, such as type 2.
    EXPECT_EQ(status, !valid ? -1 : e.face_count <= 0 ? -2 : 0);
    // ELMFAC returns no status, and value still holds the face count, which for type 20 equals the
    // expected answer. Setting 99 shows that the call really writes.
    value = 99;
    ELMFAC(type, value);
    EXPECT_EQ(value, e.drawn_faces);

    int family_value = -99;
    ELMFAM(type, family_value);
    // ELMFAM does not check validity: up to 70 it returns the type itself, even for -1 or 4. From
    // 71 to 99 and above 163 it leaves the argument untouched.
    EXPECT_EQ(family_value, type <= 70 ? type : in_family ? 100 : -99);
  }
}

TEST(Faldor, FamilyNodeCounts) {
  // Plain numbers that do not depend on family: no bit, the lowest bit, the highest bit, three
  // bits and all six.
  const std::pair<int, int> cases[] = {{100, 21}, {101, 22}, {132, 22}, {107, 24}, {163, 27}};
  for (auto [type, nodes] : cases) {
    int value = 0, status = 99;
    ELMNOD(type, value, status);
    EXPECT_EQ(value, nodes) << type;
    EXPECT_EQ(status, 0);
  }
}

// The side lists of lines and surfaces; every other type of those classes has none.
TEST(Faldor, SideNodesOfLinesAndSurfaces) {
  struct Case {
    int type, side;
    std::vector<int> nodes;
  };
  const std::vector<int> three = {1, 2, 3}, four = {1, 2, 3, 4}, eight = {1, 2, 3, 4, 5, 6, 7, 8};
  // The paired lists alternate between the two halves of the nodes: 1, 4, 2, 5, 3, 6 joins i with
  // i + 3, and the longer one joins i with i + 4.
  const std::vector<int> six_paired = {1, 4, 2, 5, 3, 6}, eight_paired = {1, 5, 2, 6, 3, 7, 4, 8};
  // Types 56 to 58 have two lists: side 1 gives the first and the other values tried, even 0 and
  // 5, the second. Elsewhere the side makes no difference, as with side 3 of type 29. Nodes 9 and
  // 18 of type 58 appear in neither list, and type 70 returns an empty list with status 0.
  const Case cases[] = {
      {3, 1, three},
      {9, 1, four},
      {24, 2, four},
      {25, 1, three},
      {28, 1, eight},
      {29, 3, eight},
      {35, 1, eight},
      {41, 1, three},
      {42, 1, four},
      {59, 1, three},
      {60, 1, four},
      {6, 1, six_paired},
      {8, 1, eight_paired},
      {26, 1, six_paired},
      {27, 1, six_paired},
      {34, 1, six_paired},
      {43, 1, six_paired},
      {44, 1, eight_paired},
      {61, 1, eight},
      {56, 1, {1, 2, 3, 4}},
      {56, 2, {5, 6, 7, 8}},
      {56, 0, {5, 6, 7, 8}},
      {57, 1, eight},
      {57, 2, {9, 10, 11, 12, 13, 14, 15, 16}},
      {58, 1, eight},
      {58, 2, {10, 11, 12, 13, 14, 15, 16, 17}},
      {58, 5, {10, 11, 12, 13, 14, 15, 16, 17}},
      {70, 1, {}},
  };
  std::set<int> listed;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " side " << c.side);
    int status = 99;
    EXPECT_EQ(side_nodes(c.type, c.side, status), c.nodes);
    EXPECT_EQ(status, 0);
    listed.insert(c.type);
  }
  for (const auto& [type, e] : kValid) {
    // Solids are left out because they are asked by face, and a face they lack ends the program,
    // as side 1 of type 22 does.
    if (e.dimension == 3 || listed.count(type) != 0) continue;
    SCOPED_TRACE(type);
    int status = 99;
    EXPECT_TRUE(side_nodes(type, 1, status).empty());
    // Status 1 marks a valid type that has no list, unlike the -1 below for an invalid type.
    EXPECT_EQ(status, 1);
  }
  for (int type : {-3, 0, 1, 4, 48, 71, 99, 164}) {
    int status = 99;
    EXPECT_TRUE(side_nodes(type, 1, status).empty()) << type;
    EXPECT_EQ(status, -1) << type;
  }
}

// Every face list of the solids; the family 100..163 takes those of type 20.
TEST(Faldor, FaceNodesOfSolids) {
  // The first list belongs to face 1. Order counts in the comparison, so the starting node and
  // direction are fixed too. The number of lists equals drawn_faces and not face_count: type 37
  // has 5 lists but a face count of 6, and type 38 has 4.
  const std::map<int, std::vector<std::vector<int>>> faces = {
      {20,
       {{7, 8, 1, 9, 13, 20, 19, 12},
        {5, 11, 17, 16, 15, 10, 3, 4},
        {1, 2, 3, 10, 15, 14, 13, 9},
        {7, 12, 19, 18, 17, 11, 5, 6},
        {7, 6, 5, 4, 3, 2, 1, 8},
        {19, 20, 13, 14, 15, 16, 17, 18}}},
      {21, {{5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}, {1, 4, 3, 2}}},
      {30,
       {{3, 4, 5, 9, 14, 13, 12, 8},
        {5, 6, 1, 7, 10, 15, 14, 9},
        {1, 2, 3, 8, 12, 11, 10, 7},
        {1, 6, 5, 4, 3, 2},
        {10, 11, 12, 13, 14, 15}}},
      {31, {{3, 4, 5, 9, 10, 8}, {5, 6, 1, 7, 10, 9}, {1, 2, 3, 8, 10, 7}, {1, 6, 5, 4, 3, 2}}},
      {32, {{2, 3, 6, 5}, {3, 1, 4, 6}, {1, 2, 5, 4}, {1, 3, 2}, {6, 4, 5}}},
      {33, {{3, 2, 4}, {1, 3, 4}, {2, 1, 4}, {1, 2, 3}}},
      {36,
       {{1, 8, 12, 18, 17, 11, 6, 7},
        {4, 10, 15, 14, 9, 3},
        {1, 2, 9, 13, 12, 8},
        {4, 5, 6, 11, 17, 16, 15, 10},
        {1, 7, 6, 5, 4, 3, 9, 2},
        {9, 14, 15, 16, 17, 18, 12, 13}}},
      {37,
       {{1, 6, 11, 15, 14, 10, 4, 5},
        {11, 12, 7, 8, 9, 13, 14, 15},
        {1, 2, 7, 12, 11, 6},
        {4, 10, 14, 13, 9, 3},
        {4, 3, 9, 8, 7, 2, 1, 5}}},
      {38,
       {{1, 4, 10, 12, 9, 3}, {5, 2, 1, 3, 9, 8, 7, 6}, {1, 2, 5, 11, 10, 4}, {10, 11, 5, 6, 7, 8, 9, 12}}},
  };
  auto check = [](int type, const std::vector<std::vector<int>>& lists) {
    for (std::size_t face = 0; face < lists.size(); ++face) {
      SCOPED_TRACE(testing::Message() << "type " << type << " face " << face + 1);
      int status = 99;
      EXPECT_EQ(side_nodes(type, static_cast<int>(face) + 1, status), lists[face]);
      EXPECT_EQ(status, 0);
    }
  };
  for (const auto& [type, lists] : faces) check(type, lists);
  // No bits, two bits (17 = 16 + 1) and all six: the additional nodes do not change the faces.
  for (int type : {100, 117, 163}) check(type, faces.at(20));
}

// A face or solid that the tables do not have stops the program, naming the type.
TEST(Faldor, InconsistentFaceStops) {
  // Most cases ask one past the last face, such as face 5 of type 38, whose face count is 6
  // although it has only four lists. Others use 0 and -1, and type 22 is a valid solid without any
  // face.
  const std::pair<int, int> cases[] = {{33, 5}, {30, 6}, {38, 5}, {20, 0}, {21, 7}, {100, -1}, {22, 1}};
  for (auto [type, face] : cases) {
    SCOPED_TRACE(testing::Message() << "type " << type << " face " << face);
    std::string field = std::to_string(type);
    // The message prints the type right-aligned in six places, so 33 gets four blanks in front and
    // 100 gets three.
    field.insert(0, 6 - field.size(), ' ');
    EXPECT_EXIT(ask_in_fresh_program(type, face), ::testing::ExitedWithCode(1),
                "SYSTEM ERROR IN ROUTINE: ELBNSD.*\n.*FALDOR INCONSISTENT - ELEMENT TYPE " + field + "\n");
  }
}

TEST(Faldor, VersionRecord) {
  // The '#' filling shows that the call writes the blanks itself; the first field is compared over
  // its full 20 characters, the others only up to the first blank after the text.
  std::string p(20, '#'), d(255, '#'), v(20, '#'), f4(20, '#'), f5(100, '#'), date(20, '#');
  VRSELT(p, d, v, f4, f5, date);
  EXPECT_EQ(p, "FALDOR" + std::string(14, ' '));
  EXPECT_EQ(d.substr(0, 23), "TAVEX data definitions ");
  EXPECT_EQ(v.substr(0, 7), "5.5-04 ");
  EXPECT_EQ(date.substr(0, 12), "13-MAY-2014 ");
}
