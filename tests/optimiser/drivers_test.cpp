// The drivers of OPTIMIZE on real models: a scrambled grid whose numbering both drivers improve
// (the figures reported against an independent measure of the numbering read back from the
// model), the fall-backs of the element methods, the refusals of OPTGPS (each leaving the model's
// numbering as it was), the memory-size setting of OPTSEL, and the adjacency rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "modeldb/harpen.h"
#include "optimiser/optimiser.h"
#include "support/ident.h"
#include "support/settings.h"
#include "tests/modeldb/pgfixture.h"
#include "tests/optimiser/graphs.h"

namespace korval {
namespace {

constexpr int kType = 7;
constexpr int kShell = 24;

using Elements = std::vector<std::vector<int>>;  // node labels 1..N of each element

// m x n four-node elements over (m + 1) x (n + 1) nodes labelled row by row.
Elements shell_grid(int m, int n) {
  Elements out;
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < n; ++c) {
      int k = r * (n + 1) + c + 1;
      out.push_back({k, k + 1, k + n + 2, k + n + 1});
    }
  return out;
}

// The elements with their labels permuted (fixed seed).
Elements scrambled(const Elements& elements, int nodes) {
  std::vector<int> label = testkit::identity(nodes);
  std::mt19937 rng(11);
  std::shuffle(label.begin(), label.end(), rng);
  Elements out = elements;
  for (auto& e : out)
    for (int& k : e) k = label[static_cast<std::size_t>(k - 1)];
  return out;
}

// The element graph: two nodes are neighbours when they share an element.
testkit::Graph graph_of(const Elements& elements, int nodes) {
  std::set<std::pair<int, int>> edges;
  for (const auto& e : elements)
    for (int a : e)
      for (int b : e)
        if (a < b) edges.insert({a, b});
  return {nodes, {edges.begin(), edges.end()}};
}

class Drivers : public pgtest::InSuperelement<kType> {
 protected:
  void SetUp() override {
    pgtest::InSuperelement<kType>::SetUp();
    std::string name = "KORVAL";
    PRGNAM("PUT", name);
  }
  void TearDown() override {
    reset_settings();
    pgtest::InSuperelement<kType>::TearDown();
  }

  // Nodes 1..nodes (made in order, so label = number) and the elements; deferred labels get a
  // boundary condition with super degrees of freedom.
  void build(int nodes, const Elements& elements, const std::vector<int>& deferred = {}) {
    n_ = nodes;
    elements_ = elements;
    for (int k = 1; k <= nodes; ++k) {
      int node = IPNONE, status = -99;
      NEWNOD({kType, 1, 100 + k}, std::array<float, 3>{static_cast<float>(k), 0.0F, 0.0F}, node, status);
      ASSERT_EQ(status, 0);
      pointers_.push_back(node);
    }
    for (int k : deferred) {
      int record = IPNONE, status = -99;
      NEWBND(0, {4, 4, 4, 4, 4, 4}, pointers_[static_cast<std::size_t>(k - 1)], IPNONE, record, status);
      ASSERT_EQ(status, 0);
      PNODIP(pointers_[static_cast<std::size_t>(k - 1)], 0, 2, record);
    }
    int number = 0;
    for (const auto& e : elements) {
      std::vector<int> p;
      for (int k : e) p.push_back(pointers_[static_cast<std::size_t>(k - 1)]);
      int element = IPNONE, status = -99;
      NEWELB(kShell, ++number, true, p, static_cast<int>(p.size()), element, status);
      ASSERT_EQ(status, 0);
    }
    pgtest::issued().clear();
  }

  // The model's number of each node, by label.
  std::vector<int> numbers() const {
    std::vector<int> out;
    for (int p : pointers_) {
      int v = 0;
      GNODID(p, 201, v);
      out.push_back(v);
    }
    return out;
  }

  // The storage-order position of each node, by label.
  std::vector<int> storage_positions() const {
    std::vector<int> out(pointers_.size());
    int position = 0, node = IPNONE;
    for (GFINOD(node); node != IPNONE; GNXNOD(node, node)) {
      auto at = std::find(pointers_.begin(), pointers_.end(), node);
      out[static_cast<std::size_t>(at - pointers_.begin())] = ++position;
    }
    return out;
  }

  testkit::Figures measure(const std::vector<int>& p) const {
    return testkit::figures(graph_of(elements_, n_), p);
  }

  // The integer after the label of a reported line.
  static std::int64_t reported(std::string_view label) {
    for (const std::string& line : pgtest::issued()) {
      auto at = line.find(label);
      if (at == std::string::npos) continue;
      auto colon = line.find(':', at);
      return std::stoll(line.substr(colon + 1));
    }
    ADD_FAILURE() << "not reported: " << label;
    return -1;
  }

  // Key order follows the numbers: the node at sequence k has number k.
  void expect_keyed_by_number() const {
    for (int k = 1; k <= n_; ++k) {
      int node = IPNONE, v = 0;
      GSQNOD(k, node);
      GNODID(node, 201, v);
      EXPECT_EQ(v, k);
    }
  }

  struct Gps {
    int status = -99;
    std::array<int, kOptRecordLength> record{};
    int bandwidth_before = 0, bandwidth_after = 0;
    std::int64_t profile_before = 0, profile_after = 0;
    int word(int w) const { return record[static_cast<std::size_t>(w - 1)]; }
  };

  static Gps gps(int criterion, int l, int iterations = 1, int limit = 100) {
    Gps r;
    r.record[kOptCriterion - 1] = criterion;
    r.record[kOptInitial - 1] = 1;
    r.record[kOptConnectivity - 1] = kConnectAssembly;
    r.record[kOptIterations - 1] = iterations;
    r.record[kOptFillLimit - 1] = limit;
    std::vector<int> work(static_cast<std::size_t>(l), 0);
    OPTGPS(2, kOptRecordLength, r.record, true, l, work, r.bandwidth_before, r.bandwidth_after,
           r.profile_before, r.profile_after, r.status);
    return r;
  }

  int n_ = 0;
  Elements elements_;
  std::vector<int> pointers_;
};

// OPTSEL on a scrambled grid: the figures before are those of the model's numbering, the numbering
// written is the one reported after, and it is smaller in profile. The element methods count the
// diagonal.
class OptselMethod : public Drivers, public ::testing::WithParamInterface<int> {};

TEST_P(OptselMethod, ImprovesAScrambledGridAndWritesWhatItReports) {
  const int method = GetParam();
  {
    build(30, scrambled(shell_grid(4, 5), 30));
    const testkit::Figures before = measure(numbers());
    int status = -99;
    OPTSEL(method, true, 2000000000, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(reported("TOTAL NUMBER OF NODES"), 30);
    EXPECT_EQ(reported("PROFILE   BEFORE"), before.profile + 30);
    const std::vector<int> after_numbers = numbers();
    ASSERT_TRUE(testkit::is_permutation(after_numbers));
    const testkit::Figures after = measure(after_numbers);
    EXPECT_EQ(reported("PROFILE    AFTER"), after.profile + 30);
    EXPECT_LT(after.profile, before.profile);
    if (method == 0) {
      EXPECT_EQ(reported("BANDWIDTH BEFORE"), before.bandwidth + 1);
      EXPECT_EQ(reported("BANDWIDTH  AFTER"), after.bandwidth + 1);
    }
    expect_keyed_by_number();
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, OptselMethod, ::testing::Values(0, 1));

// A method that falls back to its start numbering: the figures after are measured again (those of
// the start numbering) and nothing is written. In the first model (node 1 deferred) the bandwidth
// method's own numbering has a larger bandwidth but a smaller profile than the start numbering,
// which numbers node 1 last; in the second the profile method's numbering has a larger profile.
struct FallBack {
  int method;
  Elements elements;
  std::vector<int> deferred;
  int nodes;
};

void PrintTo(const FallBack& f, std::ostream* os) {
  *os << "method " << f.method;
}

class OptselFallBack : public Drivers, public ::testing::WithParamInterface<FallBack> {};

TEST_P(OptselFallBack, ReportsTheKeptNumberingAndWritesNothing) {
  const FallBack& c = GetParam();
  {
    build(c.nodes, c.elements, c.deferred);
    const std::vector<int> before = numbers();
    int status = -99;
    OPTSEL(c.method, true, 2000000000, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(reported("PROFILE    AFTER"), reported("PROFILE   BEFORE"));
    if (c.method == 0) {
      EXPECT_EQ(reported("BANDWIDTH  AFTER"), reported("BANDWIDTH BEFORE"));
    }
    EXPECT_EQ(numbers(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Methods, OptselFallBack,
    ::testing::Values(
        FallBack{0, {{2, 8, 6}, {1, 4, 1}, {4, 4, 4}, {8, 6}, {3, 5, 6}, {1, 7}, {1, 8, 5}, {5, 5}}, {1}, 8},
        FallBack{1, {{3, 4}, {3, 2}, {4, 5}, {5, 6}, {6, 4}, {1, 2}, {6, 1}}, {}, 6}));

// Node numbers with gaps (label k numbered 2k): the methods work on the places in number order, a
// numbering that is kept is written as 1 to N, and one that falls back leaves the numbers as they
// were.
struct Gapped {
  Elements elements;
  int nodes;
  bool improves;
};

void PrintTo(const Gapped& g, std::ostream* os) {
  *os << g.nodes << " nodes";
}

class OptselGapped : public Drivers, public ::testing::WithParamInterface<Gapped> {};

TEST_P(OptselGapped, WritesOnlyAnAcceptedNumberingAs1ToN) {
  const Gapped& c = GetParam();
  build(c.nodes, c.elements);
  for (int k = c.nodes; k >= 1; --k) PNODNO(pointers_[static_cast<std::size_t>(k - 1)], 2 * k);
  const std::vector<int> gapped = numbers();
  const testkit::Figures by_place = measure(testkit::identity(c.nodes));
  int status = -99;
  OPTSEL(1, true, 2000000000, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(reported("PROFILE   BEFORE"), by_place.profile + c.nodes);
  if (c.improves) {
    ASSERT_TRUE(testkit::is_permutation(numbers()));
    EXPECT_LT(measure(numbers()).profile, by_place.profile);
    EXPECT_EQ(reported("PROFILE    AFTER"), measure(numbers()).profile + c.nodes);
  } else {
    EXPECT_EQ(numbers(), gapped);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, OptselGapped,
    ::testing::Values(Gapped{scrambled(shell_grid(4, 5), 30), 30, true},
                      Gapped{{{3, 4}, {3, 2}, {4, 5}, {5, 6}, {6, 4}, {1, 2}, {6, 1}}, 6, false}));

// The memory-size setting for OPTIMIZE: one byte short of the block is refused with the key of
// this program and the size needed; the exact size is allowed.
TEST_F(Drivers, OptselHonoursTheMemorySizeSetting) {
  build(30, scrambled(shell_grid(4, 5), 30));
  const std::int64_t bytes = 4 * (20 + 2 * 80 + 11 * 30 + 4);
  for (std::int64_t size : {bytes - 1, bytes}) {
    SCOPED_TRACE(size);
    const std::string path = dir_.file("tavex.set");
    std::ofstream(path) << "MSIZE-KORVAL-OPTIMIZE " << size << "\n";
    load_settings_file(path);
    pgtest::issued().clear();
    const std::vector<int> before = numbers();
    int status = -99;
    OPTSEL(0, true, 2000000000, status);
    const bool refused = size < bytes;
    EXPECT_EQ(status, refused ? -3 : 0);
    EXPECT_EQ(pgtest::was_issued("MSIZE-KORVAL-OPTIMIZE must be: " +
                                 std::string(12 - std::to_string(bytes).size(), ' ') + std::to_string(bytes)),
              refused);
    EXPECT_EQ(pgtest::was_issued("Working array allocated"), !refused);
    if (refused) {
      EXPECT_EQ(numbers(), before);
    }
  }
}

// OPTGPS on a scrambled grid, by either criterion: the before figures are those of the nodes
// numbered in storage order, the numbering written is the one reported after and improves the
// criterion; the record holds the graph's figures.
class OptgpsCriterion : public Drivers, public ::testing::WithParamInterface<int> {};

TEST_P(OptgpsCriterion, ImprovesAScrambledGridAndWritesWhatItReports) {
  const int criterion = GetParam();
  {
    build(30, scrambled(shell_grid(4, 5), 30));
    const testkit::Figures start = measure(storage_positions());
    const Gps r = gps(criterion, 5000);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.bandwidth_before, start.bandwidth);
    EXPECT_EQ(r.profile_before, start.profile);
    const testkit::Figures after = measure(numbers());
    EXPECT_EQ(r.bandwidth_after, after.bandwidth);
    EXPECT_EQ(r.profile_after, after.profile);
    if (criterion == 0)
      EXPECT_LT(after.bandwidth, start.bandwidth);
    else
      EXPECT_LT(after.profile, start.profile);
    const testkit::Graph g = graph_of(elements_, 30);
    EXPECT_EQ(r.word(kOptNodes), 30);
    EXPECT_EQ(r.word(kOptMaxDegree), 8);
    EXPECT_EQ(r.word(kOptFill), (30 + 2 * static_cast<int>(g.edges.size())) * 100 / (30 * 30));
    EXPECT_EQ(r.word(kOptUseful), 1);
    EXPECT_TRUE(pgtest::was_issued("OPTIMIZATION PERFORMED:"));
    expect_keyed_by_number();
  }
}

INSTANTIATE_TEST_SUITE_P(Criteria, OptgpsCriterion, ::testing::Values(0, 1));

// Repeated runs stop at the first that does not strictly improve the criterion; every run is
// reported and the useful ones counted.
TEST_F(Drivers, OptgpsIteratesWhileTheCriterionImproves) {
  build(30, scrambled(shell_grid(4, 5), 30));
  const Gps r = gps(1, 5000, 5);
  ASSERT_EQ(r.status, 0);
  const int useful = r.word(kOptUseful);
  EXPECT_GE(useful, 1);
  int runs = 0;
  for (const std::string& line : pgtest::issued())
    if (line.find("ITERATION(S) COMPLETE") != std::string::npos) ++runs;
  EXPECT_EQ(runs, std::min(useful + 1, 5));
  EXPECT_TRUE(pgtest::was_issued(std::to_string(useful) + " USEFUL ITERATION(S)"));
  EXPECT_EQ(measure(numbers()).profile, r.profile_after);
}

// Refusals and failures leave the model's numbering as it was (the nodes' storage order differs
// from it, so that a numbering in storage order would show): the fill-factor limit, a work array
// too small for two neighbours a node, rows too short for the grid's eight neighbours, and too
// little work left for GPSKCA once a path's rows fill their slots.
struct Failure {
  const char* name;
  bool path;
  int l;  // with N = 30
  int limit;
  int status;
  const char* text;
};

void PrintTo(const Failure& f, std::ostream* os) {
  *os << f.name;
}

class OptgpsFailure : public Drivers, public ::testing::WithParamInterface<Failure> {};

TEST_P(OptgpsFailure, LeavesTheNumbering) {
  const Failure& c = GetParam();
  {
    Elements path;
    for (int k = 1; k < 30; ++k) path.push_back({k, k + 1});
    build(30, scrambled(c.path ? path : shell_grid(4, 5), 30));
    int status = -99;
    OPTSEL(1, false, 2000000000, status);  // a numbering unlike the storage order
    ASSERT_EQ(status, 0);
    ASSERT_NE(storage_positions(), numbers());
    const std::vector<int> before = numbers();
    const Gps r = gps(0, c.l, 1, c.limit);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(numbers(), before);
    EXPECT_TRUE(pgtest::was_issued("OPTIMIZATION FAILED:"));
    EXPECT_TRUE(pgtest::was_issued(c.text));
    if (c.status == -2) {
      EXPECT_EQ(r.word(kOptMaxDegree), 2);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptgpsFailure,
    ::testing::Values(Failure{"fill factor", false, 5000, 0, -7, "MATRIX FILL FACTOR"},
                      Failure{"no work", false, 150, 100, -1, "INSUFFICIENT WORK SPACE"},
                      Failure{"overflow", false, 6 * 30 + 1, 100, -2, "INSUFFICIENT WORK SPACE"},
                      Failure{"no work left", true, 6 * 30 + 1, 100, -3, "INSUFFICIENT WORK SPACE"}));

// A superelement of isolated nodes: nothing to reduce, nothing written.
TEST_F(Drivers, OptgpsOnIsolatedNodesReducesNothing) {
  build(5, {});
  const std::vector<int> before = numbers();
  const Gps r = gps(0, 1000);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.bandwidth_after, 0);
  EXPECT_EQ(r.profile_after, 0);
  EXPECT_EQ(numbers(), before);
  EXPECT_TRUE(pgtest::was_issued("BANDWIDTH WAS NOT REDUCED FROM      0 NODES"));
}

// The adjacency rows of node lists: each pair once, a node listed twice its own neighbour, and an
// overflow when a row is full; compaction keeps every row and closes the gaps.
TEST(OptimiserRows, CliquesOfListsAndCompaction) {
  const std::vector<int> starts = {0, 3, 5, 8, 10};
  const std::vector<int> lists = {1, 2, 3, 3, 4, 4, 0, 4, 2, 1};  // 0 entries are left out
  const int n = 4, maxdeg = 6;  // wide rows: every gap is larger than the row behind it
  std::vector<int> degree(n), rstart(n + 1), connec(n * maxdeg, 0);
  for (int k = 0; k <= n; ++k) rstart[static_cast<std::size_t>(k)] = k * maxdeg + 1;
  int status = -99;
  OPTADJ(n, starts, lists, degree, rstart, connec, status);
  ASSERT_EQ(status, 0);
  auto row = [&](int k) {
    std::vector<int> r(connec.begin() + rstart[k - 1] - 1,
                       connec.begin() + rstart[k - 1] - 1 + degree[k - 1]);
    return r;
  };
  EXPECT_EQ(row(1), (std::vector<int>{2, 3}));
  EXPECT_EQ(row(2), (std::vector<int>{1, 3}));
  EXPECT_EQ(row(3), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(row(4), (std::vector<int>{3, 4}));

  std::vector<std::vector<int>> rows = {row(1), row(2), row(3), row(4)};
  OPTCMP(n, degree, rstart, connec);
  for (int k = 1; k <= n; ++k) EXPECT_EQ(row(k), rows[static_cast<std::size_t>(k - 1)]);
  for (int k = 1; k < n; ++k) EXPECT_EQ(rstart[k], rstart[k - 1] + degree[k - 1]);

  std::vector<int> tight = {1, 3, 5, 7, 9};  // two slots a row: node 3 has three neighbours
  OPTADJ(n, starts, lists, degree, tight, connec, status);
  EXPECT_EQ(status, -2);
}

}  // namespace
}  // namespace korval
