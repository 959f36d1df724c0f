// The linear-dependency and inequality-constraint writers BLDEP and BNIEQ over
// a small model of superelement 7: both groups against a golden file worked
// out by hand, in the formatted form and byte for byte in the unformatted
// one; the plane model; a constraint without a term, which must carry its own
// nodes; the stop for a dependency without a term; failed writes; and the
// groups' place in a whole file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "interface/interface.h"
#include "interface/readstate.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "support/units.h"
#include "tests/interface/wrfixture.h"
#include "tests/modeldb/fsfixture.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using wrtest::record;
using wrtest::Written;

// Lines without the golden file's leading comment lines.
std::vector<std::string> golden(const std::string& name) {
  const std::string path = std::string(KORVAL_GOLDEN_DIR) + "/" + name;
  EXPECT_TRUE(std::ifstream(path).good()) << name;
  return testkit::lines_after_comments(path);
}

// The unformatted image of formatted lines: per line one 24-byte record (the 8-character name and
// the four fields as little-endian floats) framed by its length.
std::string unformatted(const std::vector<std::string>& lines) {
  std::string bytes;
  auto word = [&bytes](std::uint32_t w) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((w >> (8 * k)) & 0xFFU));
  };
  for (const std::string& line : lines) {
    word(24);
    bytes += line.substr(0, 8);
    for (std::size_t f = 0; f < 4; ++f) {
      const float v = std::stof(line.substr(8 + 16 * f, 16));
      std::uint32_t w = 0;
      std::memcpy(&w, &v, sizeof w);
      word(w);
    }
    word(24);
  }
  return bytes;
}

// An inequality entry: (r, c) with its real and code.
struct Entry {
  int r, c;
  float real;
  int code;
};

// The model of the golden file (see its head).
class DependencyWriters : public wrtest::Writers {
 protected:
  void SetUp() override {
    wrtest::Writers::SetUp();
    const DofCodes n1{3, 3, 0, 0, 0, 1}, n3{-1, -1, -1, 0, 0, 105}, n4{0, 0, 3, 0, 0, 0}, n5{0, 0, 0, 0, 3, 0};
    make_node(1, {0, 0, 0}, &n1);
    make_node(2, {1, 0, 0});
    make_node(3, {2, 0, 0}, &n3);
    make_node(4, {3, 0, 0}, &n4);
    make_node(5, {4, 0, 0}, &n5);
    const std::array<std::array<float, 3>, 7> on_node2 = {
        {{1, 1, 0.5F}, {1, 2, 0.25F}, {1, 3, -1}, {2, 1, 2}, {2, 2, 1.5F}, {2, 3, 0.125F}, {3, 1, 9}}};
    for (const auto& [d, e, f] : on_node2) depend(1, 2, static_cast<int>(d), static_cast<int>(e), f);
    depend(1, 3, 1, 1, 7);
    depend(1, 3, 1, 4, 3);
    depend(1, 3, 1, 5, 2.5F);
    depend(1, 3, 2, 6, -0.5F);
    depend(4, 4, 3, 3, 1);
    depend(4, 2, 3, 1, 4);
    depend(5, 3, 5, 2, 8);
    depend(5, 3, 5, 5, -0.0625F);
    inequality(node(1), node(2), {{1, 1, 1.5F, 1}, {1, 7, 2, 0}, {2, 3, 0, 2}, {3, 2, -0.25F, 3}});
    inequality(IPNONE, node(3), {{6, 6, 1024, -1}});
    inequality(node(4), node(2), {});
  }

  // Factor (d, e) of the node of internal number dependent on that of independent, stored as the
  // LINEAR-DEPENDENCY command stores it: in the dependent's chain, whose head its boundary record keeps.
  static void depend(int dependent, int independent, int d, int e, float factor) {
    int boundary = IPNONE, number = 0, owner = IPNONE, head = IPNONE, status = -1;
    DofCodes codes{};
    GNODIP(node(dependent), 0, 2, boundary);
    GBNDP(boundary, number, codes, owner, head);
    const std::array<int, 1> pointers = {node(independent)};
    const std::array<std::int32_t, 1> integers = {0};
    NEWDEP(head, 0, node(dependent), 0, pointers, integers, 1, factor, d, e, status);
    ASSERT_EQ(status, 0);
    PBNDP(boundary, number, codes, owner, head);
  }

  // An inequality constraint between nodes a and b (either may be none) with its entries.
  static void inequality(int a, int b, const std::vector<Entry>& entries) {
    std::array<float, 42> reals{};
    std::array<std::int32_t, 42> codes{};
    for (const Entry& x : entries) {
      const auto k = static_cast<std::size_t>((x.r - 1) + 6 * (x.c - 1));
      reals[k] = x.real;
      codes[k] = x.code;
    }
    int record = IPNONE, status = -1;
    NEWIEQ(a, b, reals, codes, record, status);
    ASSERT_EQ(status, 0);
  }

  // Both groups, BLDEP then BNIEQ, into one file of the form; its bytes.
  std::string both(bool formatted) {
    InterfaceWriterState& w = writer_state();
    w = InterfaceWriterState{};
    w.unit = wrtest::kUnit;
    w.formatted = formatted;
    const std::string path = dir_.file(formatted ? "deps.fem" : "deps.bin");
    UnitOpen how;
    how.status = UnitStatus::Unknown;
    how.form = formatted ? UnitForm::Formatted : UnitForm::Unformatted;
    EXPECT_EQ(unit_open(wrtest::kUnit, path, how), 0);
    int status = -1;
    WBLDEP(status);
    EXPECT_EQ(status, 0);
    WBNIEQ(status);
    EXPECT_EQ(status, 0);
    unit_close(wrtest::kUnit);
    return testkit::slurp(path);
  }
};

TEST_F(DependencyWriters, BothGroupsAsTheGoldenFileHoldsThem) {
  const std::vector<std::string> want = golden("wrdeps.fem");
  ASSERT_EQ(want.size(), 21U);
  std::string text;
  for (const std::string& line : want) text += line + "\n";
  EXPECT_EQ(both(true), text);
  EXPECT_EQ(both(false), unformatted(want));
}

// The BLDEP records read back by the dependency reader into a model whose chains were emptied
// make the same dependencies: written again they are the same records.
TEST_F(DependencyWriters, BldepRecordsReadBackGiveTheSameRecords) {
  const Written first = run(WBLDEP);
  ASSERT_EQ(first.status, 0);
  for (int i = 1; i <= 5; ++i) {
    int boundary = IPNONE, number = 0, owner = IPNONE, head = IPNONE;
    DofCodes codes{};
    GNODIP(node(i), 0, 2, boundary);
    if (boundary == IPNONE) continue;
    GBNDP(boundary, number, codes, owner, head);
    while (head != IPNONE) DELDEP(head);
    PBNDP(boundary, number, codes, owner, IPNONE);
  }
  ASSERT_TRUE(run(WBLDEP).lines.empty());
  reader_state() = InterfaceReaderState{};
  std::vector<std::vector<float>> read_back;
  for (const std::string& line : first.lines) {
    if (line[0] != ' ') read_back.emplace_back();
    for (std::size_t f = 0; f < 4; ++f) read_back.back().push_back(std::stof(line.substr(8 + 16 * f, 16)));
  }
  ASSERT_EQ(read_back.size(), 3U);
  for (std::vector<float>& values : read_back) {
    bool ok = true;
    int status = 0;
    RBLDEP(1, values, static_cast<int>(values.size()), ok, status);
    EXPECT_TRUE(ok);
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(run(WBLDEP).lines, first.lines);
}

// The plane model keeps TX, TZ and RY: node 1 has one linear degree of freedom left, and of the
// independent nodes' degrees of freedom only those three count.
TEST_F(DependencyWriters, ThePlaneModelDropsTheMissingDegreesOfFreedom) {
  std::vector<std::string> want = record("BLDEP", {1, 2, 1, 2, 1, 1, 0.5F, 0, 1, 3, -1, 0});
  for (const std::vector<float>& values :
       {std::vector<float>{1, 3, 1, 1, 1, 5, 2.5F, 0}, std::vector<float>{5, 3, 1, 1, 5, 5, -0.0625F, 0}}) {
    const std::vector<std::string> r = record("BLDEP", values);
    want.insert(want.end(), r.begin(), r.end());
  }
  const Written out = run(WBLDEP, 2);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.lines, want);
}

// A constraint without a term written after one with terms: its header is its own, not a repeat
// of the record before.
TEST_F(DependencyWriters, AConstraintWithoutATermCarriesItsOwnNodes) {
  const Written out = run(WBNIEQ);
  ASSERT_EQ(out.lines.size(), 8U);
  EXPECT_EQ(out.lines.back(), record("BNIEQ", {4, 2, 0, 0})[0]);
  // Deleting the others leaves it the only record.
  int record_at = IPNONE;
  GFIIEQ(record_at);
  for (int k = 0; k < 2; ++k) {
    int next = IPNONE;
    GNXIEQ(record_at, next);
    DELIEQ(record_at);
    record_at = next;
  }
  EXPECT_EQ(run(WBNIEQ).lines, record("BNIEQ", {4, 2, 0, 0}));
}

TEST_F(DependencyWriters, ProgressDisplayOverNodesAndConstraints) {
  EXPECT_EQ(run(WBLDEP).progress, (std::vector<std::string>{"PRGBAR \"Writing BLDEP\" 0 5 100 1",
                                                            "PRGBAR \"Writing BLDEP\" 0 5 100 3"}));
  EXPECT_EQ(run(WBNIEQ).progress, (std::vector<std::string>{"PRGBAR \"Writing BNIEQ\" 0 3 100 1",
                                                            "PRGBAR \"Writing BNIEQ\" 0 3 100 3"}));
}

// A dependency whose factors all fall on degrees of freedom that the independent node lacks
// contradicts the boundary conditions: message -4 and the system-error stop.
TEST_F(DependencyWriters, ADependencyWithoutATermStops) {
  const DofCodes n6{3, 0, 0, 0, 0, 0};
  make_node(6, {5, 0, 0}, &n6);
  depend(6, 3, 1, 1, 1);
  EXPECT_EXIT(fstest::must_stop([this] { run(WBLDEP); }), ::testing::ExitedWithCode(1),
              "IN ROUTINE: WBLDEP(.|\n)*NOT CORROSPONDING NUMBER OF DEGREES OF");
}

TEST_F(DependencyWriters, AFailedWriteEndsTheGroupWithItsStatus) {
  for (void (*writer)(int&) : {WBLDEP, WBNIEQ}) {
    InterfaceWriterState& w = writer_state();
    w = InterfaceWriterState{};
    w.unit = 77;  // not open
    pgtest::issued().clear();
    int status = 0;
    writer(status);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(pgtest::was_issued("FAILED TO EXPAND INTERFACE FILE"));
  }
}

TEST_F(DependencyWriters, AModelWithoutEitherWritesNothing) {
  for (int k = 0; k < 3; ++k) {
    int record_at = IPNONE;
    GFIIEQ(record_at);
    DELIEQ(record_at);
  }
  for (int i = 1; i <= 5; ++i) {
    int boundary = IPNONE, number = 0, owner = IPNONE, head = IPNONE;
    DofCodes codes{};
    GNODIP(node(i), 0, 2, boundary);
    if (boundary == IPNONE) continue;
    GBNDP(boundary, number, codes, owner, head);
    PBNDP(boundary, number, codes, owner, IPNONE);
  }
  for (void (*writer)(int&) : {WBLDEP, WBNIEQ}) {
    const Written out = run(writer);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.lines.empty());
  }
  EXPECT_TRUE(run(WBNIEQ).progress.empty());
}

// WRISEL writes both groups after the node groups and before the elements.
TEST_F(DependencyWriters, WriselPlacesTheGroupsAfterTheNodeGroups) {
  const DofCodes fixed{1, 1, 1, 1, 1, 1};
  make_node(6, {5, 0, 0}, &fixed);
  make_element(15, 1, {2, 6});
  const std::string path = dir_.file("T7.FEM");
  UnitOpen how;
  how.status = UnitStatus::Unknown;
  ASSERT_EQ(unit_open(wrtest::kUnit, path, how), 0);
  int status = -1;
  EXPECT_TRUE(WRISEL(1, 0.001F, wrtest::kType, 1, 3, "KORVAL", "7.5-01", "13-MAY-2014", wrtest::kUnit, true,
                     status));
  EXPECT_EQ(status, 0);
  unit_close(wrtest::kUnit);
  std::vector<std::string> names;
  std::istringstream in(testkit::slurp(path));
  for (std::string line; std::getline(in, line);) {
    const std::string name = line.substr(0, line.find(' '));
    if (line[0] != ' ' && (names.empty() || names.back() != name)) names.push_back(name);
  }
  const std::vector<std::string> order = {"GNODE", "GCOORD", "BNBCD", "BLDEP", "BNIEQ", "GELMNT1"};
  std::size_t at = 0;
  for (const std::string& name : names)
    if (at < order.size() && name == order[at]) ++at;
  EXPECT_EQ(at, order.size()) << testkit::slurp(path);
  EXPECT_EQ(std::count(names.begin(), names.end(), "BLDEP"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "BNIEQ"), 1);
  EXPECT_EQ(names.back(), "IEND");
}

}  // namespace
}  // namespace korval
