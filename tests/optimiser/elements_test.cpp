// The element-based methods OPTELB and OPTELP on element-node lists: their
// numbering of meshes, of isolated and deferred nodes and of components, the
// fall-back to the start numbering, the marker limit and the statuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "optimiser/optimiser.h"
#include "tests/optimiser/graphs.h"

namespace korval {
namespace {

// Element-node lists and the deferred flags of a model.
struct Model {
  int n = 0;
  std::vector<std::vector<int>> elements;
  std::vector<int> flag;  // empty: no deferred node
};

struct Result {
  std::vector<int> perm;
  std::int64_t profile_before = 0, profile_after = 0;
  int band_before = 0, band_after = 0, status = 0;
};

enum class Method { bandwidth, profile };

Result run(const Model& m, Method method, int marker_limit = 2000000000, int short_by = 0) {
  std::vector<int> xel = {1}, eln;
  for (const auto& el : m.elements) {
    eln.insert(eln.end(), el.begin(), el.end());
    xel.push_back(static_cast<int>(eln.size()) + 1);
  }
  int e = static_cast<int>(m.elements.size()), t = static_cast<int>(eln.size());
  std::vector<int> flag = m.flag;
  flag.resize(static_cast<std::size_t>(m.n), 0);
  Result r;
  r.perm.assign(static_cast<std::size_t>(m.n), 0);
  int length = (method == Method::bandwidth ? t + 9 * m.n + 2 : t + 6 * m.n + 2) - short_by;
  std::vector<int> work(static_cast<std::size_t>(std::max(length, 0)));
  if (method == Method::bandwidth)
    OPTELB(e, m.n, t, marker_limit, false, xel, eln, flag, r.perm, work, length, r.profile_before,
           r.profile_after, r.band_before, r.band_after, r.status);
  else
    OPTELP(e, m.n, t, marker_limit, xel, eln, flag, r.perm, work, length, r.profile_before, r.profile_after,
           r.status);
  return r;
}

// A grid of m x n 4-node elements, its (m + 1) x (n + 1) nodes relabelled at random (by_column, when
// given, receives the numbering column by column of the relabelled nodes).
Model quad_mesh(int m, int n, std::vector<int>* by_column = nullptr) {
  int cols = n + 1;
  testkit::Graph nodes{(m + 1) * cols, {}};
  std::vector<int> label = testkit::identity(nodes.n);
  std::shuffle(label.begin(), label.end(), std::mt19937(11));
  if (by_column != nullptr) {
    by_column->assign(label.size(), 0);
    for (int k = 0; k < nodes.n; ++k) (*by_column)[label[k] - 1] = k % cols * (m + 1) + k / cols + 1;
  }
  Model model{nodes.n, {}, {}};
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < n; ++c) {
      int k = r * cols + c;
      model.elements.push_back({label[k], label[k + 1], label[k + cols + 1], label[k + cols]});
    }
  return model;
}

const std::vector<Method> kMethods = {Method::bandwidth, Method::profile};

TEST(ElementMethods, NumberAScrambledMeshWellAndReportTheFigures) {
  std::vector<int> by_column;
  Model mesh = quad_mesh(8, 14, &by_column);  // 9 x 15 nodes
  for (Method method : kMethods) {
    SCOPED_TRACE(method == Method::bandwidth ? "bandwidth" : "profile");
    Result r = run(mesh, method);
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(testkit::is_permutation(r.perm));
    std::vector<int> xel = {1}, eln;
    for (const auto& el : mesh.elements) {
      eln.insert(eln.end(), el.begin(), el.end());
      xel.push_back(static_cast<int>(eln.size()) + 1);
    }
    int band = 0;
    std::int64_t profile = 0;
    OPTMES(static_cast<int>(mesh.elements.size()), mesh.n, xel, eln, r.perm, band, profile);
    EXPECT_EQ(profile, r.profile_after);
    EXPECT_LT(r.profile_after, r.profile_before);
    int column_band = 0;
    std::int64_t column_profile = 0;
    OPTMES(static_cast<int>(mesh.elements.size()), mesh.n, xel, eln, by_column, column_band, column_profile);
    if (method == Method::bandwidth) {
      EXPECT_EQ(band, r.band_after);
      EXPECT_LE(r.band_after, column_band + 1);  // numbering along the diagonals: one above the best
    } else {
      EXPECT_LT(r.profile_after, column_profile);
    }
  }
}

TEST(ElementMethods, NumberIsolatedNodesFirstAndDeferredNodesLastInEachComponent) {
  // Node 9 isolated, node 4 deferred and isolated (only in a one-node element); component A:
  // chain 1-2-3 with 2 deferred, between 1 and 3 (it separates them); component B: triangle 5-6-8
  // plus 7, with 6 deferred.
  Model m{9, {{4}, {1, 2}, {2, 3}, {5, 6, 8}, {8, 7}}, {0, 1, 0, 1, 0, 1, 0, 0, 0}};
  for (Method method : kMethods) {
    SCOPED_TRACE(method == Method::bandwidth ? "bandwidth" : "profile");
    Result r = run(m, method);
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(testkit::is_permutation(r.perm));
    EXPECT_EQ(r.perm[3], 1);
    EXPECT_EQ(r.perm[8], 2);
    for (const auto& [plain, deferred] :
         {std::pair<std::vector<int>, std::vector<int>>{{1, 3}, {2}}, {{5, 7, 8}, {6}}}) {
      int top = 0, low = 1 << 30;
      for (int k : plain) top = std::max(top, r.perm[k - 1]);
      for (int k : deferred) low = std::min(low, r.perm[k - 1]);
      EXPECT_LT(top, low);
      EXPECT_EQ(low, top + 1);  // the component's numbers are consecutive
    }
  }
}

TEST(ElementMethods, IsolatedNodesOnlyKeepNodeOrderOnATie) {
  // All isolated, node 2 deferred: the start numbering puts 2 last; both measure 1 and N, so the
  // numbering found (node order) stays.
  Model m{4, {{1}, {2}, {3}, {4}}, {0, 1, 0, 0}};
  for (Method method : kMethods) {
    Result r = run(m, method);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.perm, testkit::identity(4));
    EXPECT_EQ(r.profile_before, 4);
    EXPECT_EQ(r.profile_after, 4);
  }
}

TEST(ElementMethods, FallBackToTheStartNumberingWhenItIsBetter) {
  // Two-node elements numbered in node order. On a grid of 3 rows of 6 taken column by column the
  // bandwidth method follows the diagonals (1 + 5 against 1 + 4); on the small band below the
  // profile method ends one above the start numbering (18 against 17).
  Model grid{18, {}, {}};
  for (auto [a, b] : testkit::grid(3, 6).edges) {
    auto by_column = [](int k) { return (k - 1) % 6 * 3 + (k - 1) / 6 + 1; };
    grid.elements.push_back({by_column(a), by_column(b)});
  }
  Model band{7, {{1, 3}, {2, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 6}, {5, 7}, {6, 7}}, {}};
  struct Case {
    Method method;
    const Model& model;
  };
  for (const Case& c : {Case{Method::bandwidth, grid}, Case{Method::profile, band}}) {
    Result r = run(c.model, c.method);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.perm, testkit::identity(c.model.n));
    if (c.method == Method::bandwidth)
      EXPECT_GT(r.band_after, r.band_before);
    else
      EXPECT_GT(r.profile_after, r.profile_before);
  }
}

TEST(ElementMethods, MarkerLimitOfTwoGivesTheSameNumbering) {
  Model mesh = quad_mesh(4, 5);
  mesh.flag.assign(static_cast<std::size_t>(mesh.n), 0);
  mesh.flag[3] = mesh.flag[17] = 1;
  for (Method method : kMethods) {
    Result wide = run(mesh, method), tight = run(mesh, method, 2);
    ASSERT_EQ(tight.status, 0);
    EXPECT_EQ(tight.perm, wide.perm);
    EXPECT_EQ(tight.profile_after, wide.profile_after);
  }
}

TEST(ElementMethods, RefuseShortWorkLowMarkerLimitsAndBadLists) {
  Model path{3, {{1, 2}, {2, 3}}, {}};
  for (Method method : kMethods) {
    EXPECT_EQ(run(path, method, 2000000000, 1).status, -1);
    EXPECT_EQ(run(path, method, 1).status, -2);
    EXPECT_EQ(run(path, method, 2000000000, 0).status, 0);
  }
  // xel falling back, and xel past the node entries.
  std::vector<int> eln = {1, 2, 2, 3}, flag(3, 0), perm(3, 0), work(100);
  std::int64_t pb = 0, pa = 0;
  int bb = 0, ba = 0, status = 0;
  for (const std::vector<int>& xel :
       {std::vector<int>{1, 4, 3}, std::vector<int>{1, 3, 6}, std::vector<int>{2, 3, 5}}) {
    OPTELB(2, 3, 4, 100, false, xel, eln, flag, perm, work, 100, pb, pa, bb, ba, status);
    EXPECT_EQ(status, -3);
    OPTELP(2, 3, 4, 100, xel, eln, flag, perm, work, 100, pb, pa, status);
    EXPECT_EQ(status, -3);
  }
}

}  // namespace
}  // namespace korval
