// The OPTIMIZE command through the command loop over a real assembly of two grids read from
// generated interface files and included side by side: the refused types, each way of
// optimising (the numbering read back from the model), the refused answers of OPTIONS, and the
// lower-level connectivity, whose interior nodes have no node in the assembly.
#include "assembly/optcmd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modeldb/harpen.h"
#include "optimiser/optimiser.h"
#include "tests/assembly/session.h"
#include "tests/ifgen/ifgen.h"
#include "tests/optimiser/graphs.h"

namespace korval {
namespace {

using testkit::has_text;

class OptimizeCommand : public testkit::LoopSession {
 protected:
  // Grid 1 (2 x 2 shells) and grid 2 (3 x 2 shells) beside it, sharing its edge x = 2.
  ifgen::GridSpec grid(int type) const {
    ifgen::GridSpec spec;
    spec.type = type;
    spec.nx = type == 1 ? 2 : 3;
    spec.ny = 2;
    spec.origin = {type == 1 ? 0.0F : 2.0F, 0.0F, 0.0F};
    return spec;
  }

  void write_grids() {
    for (int type : {1, 2})
      ASSERT_EQ(ifgen::write_grid_file(grid(type), folder.file("T" + std::to_string(type) + ".FEM"), 30), 0);
  }

  // READ both, include both unmoved into assembly 3, then the further lines.
  std::vector<std::string> assembled(const std::vector<std::string>& then) const {
    std::vector<std::string> lines = {
        "READ 1",          "2", "END",           "ASSEMBLY NEW 3",  "INCLUDE 1", "CHECK-INCLUDE",
        "PERFORM-INCLUDE", "2", "CHECK-INCLUDE", "PERFORM-INCLUDE", "END"};
    lines.insert(lines.end(), then.begin(), then.end());
    return lines;
  }

  // The numbers of assembly 3's nodes in storage order.
  static std::vector<int> numbers_of_3() {
    int status = 0, type = 0, index = 0;
    WHCSEL(type, index, status);
    CURSEL(3, 0, status);
    std::vector<int> out;
    int node = IPNONE;
    for (GFINOD(node); node != IPNONE; GNXNOD(node, node)) {
      int v = 0;
      GNODID(node, 201, v);
      out.push_back(v);
    }
    CURSEL(type, index, status);
    return out;
  }
};

// Types that cannot be optimised are refused and asked again: a missing one, a first-level one
// and an assembly included in a higher one; END at the menu leaves the model as it was.
TEST_F(OptimizeCommand, RefusesTypesItCannotOptimiseAndAsksAgain) {
  start({"OPTIMIZE 9", "5", "1", "2", "END", "EXIT"});
  prepare(testkit::ModelState::kUsedAssembly);  // 1 is included in 2
  ASSERT_EQ(create_superelement(5, kOriginRead), 0);
  run();
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "SUPER ELEMENT TYPE        9 DO NOT EXSITS"));
  EXPECT_TRUE(has_text(out, "SUPER ELEMENT      5 IS FIRST LEVEL AND"));
  EXPECT_TRUE(has_text(out, "SUPER ELEMENT      1 IS INCLUDED IN HIGHER LEVEL"));
  EXPECT_FALSE(has_text(out, "TOTAL NUMBER OF NODES"));
}

// Each way of optimising renumbers the assembly's nodes 1 to N and reports; the superelement
// current before is current after.
TEST_F(OptimizeCommand, EveryWayRenumbersTheAssembly) {
  struct Case {
    std::vector<std::string> lines;
    const char* said;
  };
  const std::vector<Case> cases = {
      {{"OPTIMIZE 3 BANDWIDTH"}, "BANDWIDTH  AFTER"},
      {{"OPTIMIZE 3 PROFILE"}, "PROFILE    AFTER"},
      {{"OPTIMIZE 3 OPTIONS PROFILE LOWER-LEVEL-SUPER-ELEMENT 3 100"}, "OPTIMIZATION PERFORMED:"},
      {{"OPTIMIZE 3 OPTIONS BANDWIDTH ASSEMBLY-SUPER-ELEMENT 1 100"},
       "THE RESULT IS LIKELY NOT TO BE OPTIMAL."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    std::vector<std::string> lines = assembled({"ASSEMBLY OLD 1"});
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back("EXIT");
    start(lines);
    write_grids();
    MS5820(true);
    int type = 0, index = 0, status = 0;
    WHCSEL(type, index, status);
    EXPECT_EQ(type, 1);
    const std::vector<int> numbers = numbers_of_3();
    EXPECT_EQ(numbers.size(), 15u);  // 8 + 10 super nodes, 3 of them shared
    EXPECT_TRUE(testkit::is_permutation(numbers)) << "not 1 to N";
    save_model();
    EXPECT_TRUE(has_text(output(), c.said));
  }
}

// OPTIONS asks again for an iteration count below 1 and a fill ratio above 100; the default fill
// ratio is 100.
TEST_F(OptimizeCommand, OptionsAsksAgainForRefusedValues) {
  start(assembled({"OPTIMIZE 3 OPTIONS BANDWIDTH LOWER-LEVEL-SUPER-ELEMENT 0", "2", "101", "", "EXIT"}));
  write_grids();
  run();
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "MUST BE BETWEEN 1 AND"));
  EXPECT_TRUE(has_text(out, "MUST BE BETWEEN 0 AND       100"));
  EXPECT_TRUE(has_text(out, "PLEASE BE PATIENT -"));
  EXPECT_TRUE(has_text(out, "OPTIMIZATION PERFORMED:"));
}

// Lower-level connectivity: every element entry of an interior node of the grids has no node in
// the assembly (each interior node lies in four shells); the graph of the grids' elements is
// sparser than the cliques of the superelement elements.
TEST_F(OptimizeCommand, LowerLevelEntriesWithoutAnAssemblyNodeAreCounted) {
  start(assembled({"EXIT"}));
  write_grids();
  MS5820(true);
  int status = 0;
  CURSEL(3, 0, status);
  ASSERT_EQ(status, 0);
  const long interior = (ifgen::count_grid(grid(1)).nodes - ifgen::count_grid(grid(1)).super_nodes) +
                        (ifgen::count_grid(grid(2)).nodes - ifgen::count_grid(grid(2)).super_nodes);
  int fill[2] = {0, 0};
  for (int connectivity : {kConnectAssembly, kConnectLowerLevel}) {
    std::array<int, kOptRecordLength> record{};
    record[kOptInitial - 1] = 1;
    record[kOptConnectivity - 1] = connectivity;
    record[kOptIterations - 1] = 1;
    record[kOptFillLimit - 1] = 100;
    std::vector<int> work(10000);
    int bb = 0, ba = 0;
    std::int64_t pb = 0, pa = 0;
    OPTGPS(2, kOptRecordLength, record, false, 10000, work, bb, ba, pb, pa, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(record[kOptMissing - 1], connectivity == kConnectLowerLevel ? 4 * interior : 0);
    fill[connectivity == kConnectLowerLevel] = record[kOptFill - 1];
  }
  EXPECT_LT(fill[1], fill[0]);
  save_model();
}

}  // namespace
}  // namespace korval
