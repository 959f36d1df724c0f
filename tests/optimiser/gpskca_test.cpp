// GPSKCA on graphs whose best numbering is known, its final choice between
// the numbering found and the one given, the order of isolated nodes and
// components, its error codes, and the two conventions of the measures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "optimiser/optimiser.h"
#include "tests/optimiser/graphs.h"

namespace korval {
namespace {

using testkit::Adjacency;
using testkit::Graph;

// One GPSKCA run and its outputs.
struct GpsRun {
  std::vector<int> numbering, work;
  int bandwidth = 0, error = 0, space = 0;
  std::int64_t profile = 0;
};

GpsRun run_gps(const Adjacency& a, bool profile, std::vector<int> given, int wrklen = -1) {
  GpsRun r;
  r.numbering = std::move(given);
  if (wrklen < 0) wrklen = 6 * a.n + 3;
  r.work.assign(static_cast<std::size_t>(std::max(wrklen, 1)), -7);
  GPSKCA(a.n, a.degree, a.rstart, a.connec, profile, wrklen, r.numbering, r.work, r.bandwidth, r.profile,
         r.error, r.space);
  return r;
}

GpsRun run_gps(const Graph& g, bool profile) {
  return run_gps(testkit::adjacency(g), profile, testkit::identity(g.n));
}

// The checks of a successful run that returns the numbering found or its reverse: a permutation
// whose figures are the ones reported, and a work list that names the node of each number.
void expect_sound(const Graph& g, const GpsRun& r) {
  ASSERT_EQ(r.error, 0);
  ASSERT_TRUE(testkit::is_permutation(r.numbering));
  auto f = testkit::figures(g, r.numbering);
  EXPECT_EQ(r.bandwidth, f.bandwidth);
  EXPECT_EQ(r.profile, f.profile);
  EXPECT_GE(r.space, 2 * g.n);
  EXPECT_LE(r.space, 6 * g.n + 3);
  for (int i = 0; i < g.n; ++i) EXPECT_EQ(r.numbering[r.work[i] - 1], i + 1) << "position " << i + 1;
}

struct KnownCase {
  std::string name;
  Graph graph;
  int best_bandwidth;          // what the bandwidth variant must reach
  std::int64_t profile_bound;  // what the profile variant must not exceed
};

TEST(Gpskca, ReachesTheKnownBestOnScrambledGraphs) {
  const std::vector<KnownCase> cases = {
      {"path", testkit::scrambled(testkit::path(60)), 1, 59},
      {"cycle", testkit::scrambled(testkit::cycle(41)), 2, 2 * 41 - 3},
      {"complete", testkit::scrambled(testkit::complete(9)), 8, 9 * 8 / 2},
      // Grids: the shorter side and the profile of numbering across it (6 + 11 * 7 * 7 for 7 rows
      // of 12, numbered column by column), as the rooted level structure of a corner gives them.
      {"grid 7x12", testkit::scrambled(testkit::grid(7, 12)), 7, 11 * 7 * 7 + 6},
      {"grid 12x7", testkit::scrambled(testkit::grid(12, 7)), 7, 11 * 7 * 7 + 6},
      {"grid 20x20", testkit::scrambled(testkit::grid(20, 20)), 20, 19 * 20 * 20 + 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GpsRun band = run_gps(c.graph, false);
    expect_sound(c.graph, band);
    EXPECT_LE(band.bandwidth, c.best_bandwidth);
    GpsRun prof = run_gps(c.graph, true);
    expect_sound(c.graph, prof);
    EXPECT_LE(prof.profile, c.profile_bound);
  }
}

TEST(Gpskca, NumbersIsolatedNodesFirstThenComponentByComponent) {
  // Isolated nodes 3, 7 and 10; a path 1-5-9-2 and a triangle 4-6-8.
  Graph g{10, {{1, 5}, {5, 9}, {9, 2}, {4, 6}, {6, 8}, {8, 4}}};
  for (bool profile : {false, true}) {
    SCOPED_TRACE(profile ? "profile" : "bandwidth");
    GpsRun r = run_gps(g, profile);
    expect_sound(g, r);
    EXPECT_EQ(r.work[0], 3);
    EXPECT_EQ(r.work[1], 7);
    EXPECT_EQ(r.work[2], 10);
    // Each component holds a range of consecutive numbers.
    for (const std::vector<int>& part : {std::vector<int>{1, 5, 9, 2}, std::vector<int>{4, 6, 8}}) {
      std::vector<int> numbers;
      for (int k : part) numbers.push_back(r.numbering[k - 1]);
      auto [lo, hi] = std::minmax_element(numbers.begin(), numbers.end());
      EXPECT_EQ(*hi - *lo + 1, static_cast<int>(part.size()));
    }
  }
}

TEST(Gpskca, GraphWithoutEdgesKeepsNodeOrder) {
  Graph g{5, {}};
  for (bool profile : {false, true}) {
    GpsRun r = run_gps(testkit::adjacency(g), profile, {3, 1, 5, 2, 4});
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.numbering, testkit::identity(5));  // a tie returns the numbering found
    EXPECT_EQ(r.bandwidth, 0);
    EXPECT_EQ(r.profile, 0);
    EXPECT_EQ(r.space, 10);
  }
}

TEST(Gpskca, BandwidthVariantKeepsOnlyAStrictlyBetterGivenNumbering) {
  // The complete binary tree of 15 nodes (node k below node k / 2): level-wise numberings reach 4,
  // this numbering 3, the least possible; given, it stays.
  Graph g{15, {}};
  for (int k = 2; k <= 15; ++k) g.edges.push_back({k, k / 2});
  auto a = testkit::adjacency(g);
  const std::vector<int> best = {6, 3, 9, 1, 5, 10, 12, 2, 4, 7, 8, 11, 13, 14, 15};
  ASSERT_EQ(testkit::figures(g, best).bandwidth, 3);
  GpsRun found = run_gps(a, false, testkit::identity(g.n));
  expect_sound(g, found);
  ASSERT_GT(found.bandwidth, 3);
  GpsRun kept = run_gps(a, false, best);
  ASSERT_EQ(kept.error, 0);
  EXPECT_EQ(kept.numbering, best);
  EXPECT_EQ(kept.bandwidth, 3);
  EXPECT_EQ(kept.profile, testkit::figures(g, best).profile);
  EXPECT_EQ(std::vector<int>(kept.work.begin(), kept.work.begin() + g.n),
            std::vector<int>(found.work.begin(), found.work.begin() + g.n));  // the order found

  // A tie returns the numbering found, whatever was given: run again on the result and on its
  // reverse.
  Graph p = testkit::scrambled(testkit::path(30));
  auto pa = testkit::adjacency(p);
  GpsRun first = run_gps(pa, false, testkit::identity(30));
  std::vector<int> reverse = first.numbering;
  for (int& v : reverse) v = 31 - v;
  for (const auto& given : {first.numbering, reverse}) {
    GpsRun again = run_gps(pa, false, given);
    EXPECT_EQ(again.numbering, first.numbering);
    EXPECT_EQ(again.bandwidth, first.bandwidth);
  }
}

TEST(Gpskca, ProfileVariantReturnsTheBestOfFoundGivenAndReverse) {
  // A spider of three legs of two edges (centre 1): level-wise numberings reach 8; this numbering
  // reaches 7, the least of all 7! numberings; given, it stays.
  Graph spider{7, {{2, 1}, {3, 1}, {4, 2}, {5, 3}, {6, 1}, {7, 6}}};
  const std::vector<int> best = {5, 2, 3, 1, 4, 6, 7};
  ASSERT_EQ(testkit::figures(spider, best).profile, 7);
  GpsRun found = run_gps(testkit::adjacency(spider), true, testkit::identity(7));
  expect_sound(spider, found);
  ASSERT_GT(found.profile, 7);
  GpsRun given = run_gps(testkit::adjacency(spider), true, best);
  ASSERT_EQ(given.error, 0);
  EXPECT_EQ(given.numbering, best);
  EXPECT_EQ(given.profile, 7);

  // A tree and a star on which the numbering found (a level-wise numbering or its reverse) reaches
  // N - 1 whatever is given.
  Graph tree{6, {{2, 1}, {3, 2}, {4, 1}, {5, 1}, {6, 4}}};
  Graph star{7, {{4, 1}, {4, 2}, {4, 3}, {4, 5}, {4, 6}, {4, 7}}};
  for (const Graph& g : {tree, star}) {
    std::vector<int> backwards(static_cast<std::size_t>(g.n));
    for (int i = 0; i < g.n; ++i) backwards[i] = g.n - i;
    GpsRun r = run_gps(testkit::adjacency(g), true, backwards);
    expect_sound(g, r);
    EXPECT_EQ(r.profile, g.n - 1);
  }

  for (const Graph& g :
       {star, tree, testkit::scrambled(testkit::grid(9, 9), 3), testkit::scrambled(testkit::cycle(25))}) {
    auto a = testkit::adjacency(g);
    GpsRun first = run_gps(a, true, testkit::identity(g.n));
    expect_sound(g, first);
    EXPECT_LE(first.profile, testkit::figures(g, testkit::identity(g.n)).profile);
    std::vector<int> reverse = first.numbering;
    for (int& v : reverse) v = g.n + 1 - v;
    EXPECT_LE(first.profile, testkit::figures(g, reverse).profile);
    GpsRun again = run_gps(a, true, first.numbering);
    EXPECT_EQ(again.profile, first.profile);
  }
}

TEST(Gpskca, ReportsErrorsWithTheirCodes) {
  auto path = testkit::adjacency(testkit::path(6));
  struct Case {
    std::string name;
    Adjacency input;
    int wrklen, error, space;
  };
  auto with = [&](auto change) {
    Adjacency a = path;
    change(a);
    return a;
  };
  const std::vector<Case> cases = {
      {"negative degree", with([](Adjacency& a) { a.degree[2] = -1; }), 39, kGpsNegativeDegree, -1},
      {"row past the lists", with([](Adjacency& a) { a.rstart[5] = 100; }), 39, kGpsBadRow, -1},
      {"row start 0", with([](Adjacency& a) { a.rstart[1] = 0; }), 39, kGpsBadRow, -1},
      {"neighbour 0", with([](Adjacency& a) { a.connec[0] = 0; }), 39, kGpsBadNeighbour, -1},
      {"neighbour past N", with([](Adjacency& a) { a.connec[3] = 7; }), 39, kGpsBadNeighbour, -1},
      {"negative N", with([](Adjacency& a) { a.n = -1; }), 39, kGpsBadCount, -1},
      {"edgeless, short final step", Adjacency{6, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {}}, 11,
       kGpsFinalSpace, 1},
      // Path of 6: the pseudo-diameter holds 6 + 18 + 1 words, the combination 6 + 18 + 12 + 2.
      {"short for the pseudo-diameter", path, 20, kGpsDiameterSpace, 5},
      {"short for the combination", path, 25, kGpsCombineSpace, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> given = testkit::identity(6);
    GpsRun r = run_gps(c.input, false, given, c.wrklen);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.space, c.space);
    EXPECT_EQ(r.bandwidth, -1);
    EXPECT_EQ(r.profile, -1);
    EXPECT_EQ(r.numbering, given);
  }
  GpsRun enough = run_gps(path, false, testkit::identity(6), 38);
  EXPECT_EQ(enough.error, 0);
  EXPECT_EQ(enough.space, 38);
}

TEST(Gpskca, AsymmetricListsEndInAnInputError) {
  // 1 lists 2, 2 lists 3, 3 lists 2: the structure of node 1 is deeper than that of node 3.
  Adjacency a{3, {1, 1, 1}, {1, 2, 3}, {2, 3, 2}};
  for (bool profile : {false, true}) {
    GpsRun r = run_gps(a, profile, testkit::identity(3));
    EXPECT_TRUE(r.error == kGpsLevelsDisagree || r.error == kGpsFarNeighbour || r.error == kGpsEmptyLevel)
        << r.error;
    EXPECT_EQ(r.space, -1);
  }
}

TEST(Measures, GraphLeavesOutAndElementsCountTheDiagonal) {
  // Path 1-2-3 as adjacency lists and as two elements of two nodes.
  auto a = testkit::adjacency(testkit::path(3));
  std::vector<int> xel = {1, 3, 5}, eln = {1, 2, 2, 3};
  struct Case {
    std::vector<int> numbering;
    int graph_band;
    std::int64_t graph_profile;
  };
  for (const auto& c : {Case{{1, 2, 3}, 1, 2}, Case{{2, 3, 1}, 2, 2}, Case{{3, 1, 2}, 2, 3}}) {
    int band = 0;
    std::int64_t profile = 0;
    measure_graph(3, a.degree, a.rstart, a.connec, c.numbering, band, profile);
    EXPECT_EQ(band, c.graph_band);
    EXPECT_EQ(profile, c.graph_profile);
    OPTMES(2, 3, xel, eln, c.numbering, band, profile);
    EXPECT_EQ(band, c.graph_band + 1);
    EXPECT_EQ(profile, c.graph_profile + 3);
  }
}

}  // namespace
}  // namespace korval
