// The WRITE command through the command loop over real models built by READ, ASSEMBLY and
// INCLUDE: the whole interface file of a small assembly in both forms against golden files worked
// out by hand, the refused types, each assembly type written once, and an aborted write, which must
// leave no file that looks complete.
#include "assembly/writecmd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "graphics/drivers/windows/gwindow.h"
#include "assembly/params.h"
#include "interface/interface.h"
#include "platform/windows.h"
#include "tests/assembly/session.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;

constexpr const char* kFacts =
    "clock=2014-12-13 10:20:30;computer=PC17;user=TESTER;processor=586;os=Linux 6.1.0;"
    "adapter=00:11:22:33:44:55";

class WriteCommand : public testkit::LoopSession {
 protected:
  testkit::ScopedEnv env;

  // Writes a first-level interface file T<type>.FEM: one GNODE, GCOORD and BNBCD (every degree of
  // freedom super) per point.
  void first_level(int type, const std::vector<std::array<float, 3>>& points) {
    constexpr int kUnit = 30;
    UnitOpen how;
    how.status = UnitStatus::Unknown;
    ASSERT_EQ(unit_open(kUnit, folder.file("T" + std::to_string(type) + ".FEM"), how), kIoOk);
    int lines = 0, status = 0;
    auto put = [&](std::string_view name, std::vector<float> v) {
      v.resize((v.size() + 3) / 4 * 4, 0.0F);
      WRCARD(kUnit, true, name, v, static_cast<int>(v.size()), {}, lines, status);
      ASSERT_EQ(status, 0);
    };
    put("IDENT", {1.0F, static_cast<float>(type)});
    for (std::size_t i = 1; i <= points.size(); ++i) {
      const float n = static_cast<float>(i);
      put("GNODE", {n, n, 6.0F, 123456.0F});
      put("GCOORD", {n, points[i - 1][0], points[i - 1][1], points[i - 1][2]});
      put("BNBCD", {n, 6.0F, 4.0F, 4.0F, 4.0F, 4.0F, 4.0F, 4.0F});
    }
    put("IEND", {0.0F});
    ASSERT_EQ(unit_close(kUnit), kIoOk);
  }

  // The model of the golden files: superelement 1 with a super node at the origin and
  // superelement 2 with super nodes at the origin and at x = 1, both included unmoved into the
  // assembly 3, which couples them at the origin and gets one new node.
  std::vector<std::string> two_level(const std::vector<std::string>& then) {
    std::vector<std::string> lines = {"READ 1",        "2", "END", "ASSEMBLY NEW 3", "INCLUDE 1", "CHECK-INCLUDE",
                                      "PERFORM-INCLUDE", "2", "CHECK-INCLUDE", "PERFORM-INCLUDE", "END"};
    lines.insert(lines.end(), then.begin(), then.end());
    return lines;
  }

  void SetUp() override {
    env.set("KORVAL_TEST_FACTS", kFacts);
  }
};

// The interface file of the two-level assembly, formatted and unformatted, byte for byte.
TEST_F(WriteCommand, WritesTheWholeFileOfATwoLevelAssembly) {
  struct Case {
    const char* form;
    const char* golden;
  };
  for (const Case& c : {Case{"FORMATTED", "T3.FEM"}, Case{"UNFORMATTED", "T3-unformatted.FEM"}}) {
    SCOPED_TRACE(c.form);
    start(two_level({"WRITE 3", "EXIT"}));
    PUTC(12, c.form);
    first_level(1, {{0.0F, 0.0F, 0.0F}});
    first_level(2, {{0.0F, 0.0F, 0.0F}, {1.0F, 0.0F, 0.0F}});
    run();
    EXPECT_EQ(testkit::slurp(folder.file("T3.FEM")),
              testkit::slurp(std::string(KORVAL_GOLDEN_DIR) + "/../../interface/golden/" + c.golden));
    const std::vector<std::string> out = output();
    EXPECT_TRUE(has_text(out, "WRITING: SUPER ELEMENT TYPE=       3"));
    EXPECT_TRUE(has_text(out, "2 NODES WRITTEN"));
    EXPECT_TRUE(has_text(out, "2 SUPER ELEMENTS WRITTEN"));
    EXPECT_TRUE(has_text(out, "0 BASIC ELEMENTS WRITTEN"));
  }
}

// Refused types are asked again: first level (-144), missing (-129), out of range (-201); the
// superelement current before WRITE is current after it.
TEST_F(WriteCommand, RefusesTypesItCannotWriteAndAsksAgain) {
  start(two_level({"ASSEMBLY OLD 2", "WRITE 1", "9", "0", "3", "EXIT"}));
  first_level(1, {{0.0F, 0.0F, 0.0F}});
  first_level(2, {{0.0F, 0.0F, 0.0F}, {1.0F, 0.0F, 0.0F}});
  MS5820(true);
  int type = 0, index = 0, status = 0;
  WHCSEL(type, index, status);
  EXPECT_EQ(type, 2);
  save_model();
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "KORVAL CANNOT WRITE FIRST LEVEL SUPER ELEMENT"));
  EXPECT_TRUE(has_text(out, "SUPER ELEMENT TYPE        9 DO NOT EXSITS"));
  EXPECT_TRUE(has_text(out, "MUST BE BETWEEN 1 AND"));
  EXPECT_EQ(count_holding(out, "WRITING: SUPER ELEMENT TYPE="), 1);
  EXPECT_FALSE(testkit::slurp(folder.file("T3.FEM")).empty());
  EXPECT_TRUE(testkit::slurp(folder.file("T1.FEM")).find("HSUPSTAT") == std::string::npos);
}

// An assembly that includes another assembly twice writes each assembly type once, below the one
// named; first-level types are not written.
TEST_F(WriteCommand, WritesEachAssemblyTypeOnce) {
  start(two_level({"EXIT"}));
  first_level(1, {{0.0F, 0.0F, 0.0F}});
  first_level(2, {{0.0F, 0.0F, 0.0F}, {1.0F, 0.0F, 0.0F}});
  MS5820(true);
  // Assembly 3's nodes become super nodes, so that 4 can include it.
  int status = 0, nodes = 0, keys = 0;
  CURSEL(3, 0, status);
  ASSERT_EQ(status, 0);
  CNTNOD(nodes, keys);
  for (int n = 1; n <= nodes; ++n) {
    int node = IPNONE, record = IPNONE;
    GSQNOD(n, node);
    NEWBND(0, {4, 4, 4, 4, 4, 4}, node, IPNONE, record, status);
    ASSERT_EQ(status, 0);
    PNODIP(node, 0, 2, record);
  }
  ASSERT_TRUE(open_terminal(folder, {"ASSEMBLY NEW 4", "INCLUDE 3", "CHECK-INCLUDE", "PERFORM-INCLUDE", "3",
                                     "TRANSLATE 5 0 0", "CHECK-INCLUDE", "PERFORM-INCLUDE", "END", "WRITE 4",
                                     "EXIT"}));
  run();
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "WRITING: SUPER ELEMENT TYPE="), 2);
  EXPECT_EQ(count_holding(out, "WRITING: SUPER ELEMENT TYPE=       3"), 1);
  const std::string t4 = testkit::slurp(folder.file("T4.FEM"));
  // Instances of the tree below 4: 4, two of 3, and below each 1 and 2.
  std::size_t hierarchy = 0;
  for (std::size_t at = t4.find("HIERARCH"); at != std::string::npos; at = t4.find("HIERARCH", at + 1)) ++hierarchy;
  EXPECT_EQ(hierarchy, 7u);
  // 3 keeps super degrees of freedom: no hierarchy of its own.
  const std::string written3 = testkit::slurp(folder.file("T3.FEM"));
  EXPECT_NE(written3.find("GELMNT2"), std::string::npos);
  EXPECT_EQ(written3.find("HIERARCH"), std::string::npos);
}

// An abort while writing: the message, no file of the name left (it would look complete to the
// solver up to where it ends), and the earlier file kept in the ".bak".
TEST_F(WriteCommand, AnAbortedWriteLeavesNoFileAndKeepsTheEarlierOne) {
  start(two_level({"EXIT"}), {"/WRITE-SUPERELEMENT=3"});
  first_level(1, {{0.0F, 0.0F, 0.0F}});
  first_level(2, {{0.0F, 0.0F, 0.0F}, {1.0F, 0.0F, 0.0F}});
  MS5820(true);  // EXIT writes T3.FEM
  const std::string earlier = testkit::slurp(folder.file("T3.FEM"));
  ASSERT_NE(earlier.find("IEND"), std::string::npos);

  platform::register_window_class("KorvalDevice");
  platform::WindowHandle window = platform::create_window("KorvalDevice", "Display", 0,
                                                          platform::Rect{0, 0, 100, 100}, platform::ShowState::Normal);
  GwRegisterAbortKey(window);
  platform::post_hot_key(window, kAbortHotKey);
  platform::queue_box_answer(platform::BoxAnswer::Yes);
  int status = 0;
  WRITCM(2, true, status);
  EXPECT_EQ(status, 0);
  save_model();
  reset_gwindow();

  EXPECT_FALSE(std::filesystem::exists(folder.file("T3.FEM")));
  EXPECT_EQ(testkit::slurp(folder.file("T3.FEM.bak")), earlier);
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "TERMINATED BY CONTROL-C OR <SHIFT><ESC>"));
  EXPECT_TRUE(has_text(out, "WRITING OF SUPER ELEMENTS ABORTED"));
}

// /WRITE-SUPERELEMENT out of range at EXIT: the two lines, nothing written.
TEST_F(WriteCommand, ExitRefusesATypeOutOfRange) {
  start({"EXIT"}, {"/WRITE-SUPERELEMENT=0"});
  run();
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "Super element number given on the command line 0"));
  EXPECT_TRUE(has_text(out, "must be between 1 and"));
}

}  // namespace
}  // namespace korval
