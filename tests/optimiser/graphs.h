// Graphs of known best numbering for the optimiser tests, in edge-list form,
// turned into GPSKCA's adjacency lists or into two-node element lists, and an
// independent measure of a numbering taken edge by edge.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace korval::testkit {

// An undirected graph on nodes 1..n.
struct Graph {
  int n = 0;
  std::vector<std::pair<int, int>> edges;
};

inline Graph path(int n) {
  Graph g{n, {}};
  for (int i = 1; i < n; ++i) g.edges.push_back({i, i + 1});
  return g;
}

inline Graph cycle(int n) {
  Graph g = path(n);
  g.edges.push_back({n, 1});
  return g;
}

inline Graph complete(int n) {
  Graph g{n, {}};
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) g.edges.push_back({i, j});
  return g;
}

// m rows of n nodes, numbered row by row, each joined to its right and lower neighbour.
inline Graph grid(int m, int n) {
  Graph g{m * n, {}};
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < n; ++c) {
      int k = r * n + c + 1;
      if (c + 1 < n) g.edges.push_back({k, k + 1});
      if (r + 1 < m) g.edges.push_back({k, k + n});
    }
  return g;
}

// The graph with its nodes relabelled by a random permutation (fixed seed).
inline Graph scrambled(const Graph& g, unsigned seed = 7) {
  std::vector<int> label(static_cast<std::size_t>(g.n));
  std::iota(label.begin(), label.end(), 1);
  std::mt19937 rng(seed);
  std::shuffle(label.begin(), label.end(), rng);
  Graph out{g.n, {}};
  for (auto [a, b] : g.edges) out.edges.push_back({label[a - 1], label[b - 1]});
  return out;
}

// GPSKCA's adjacency lists of a graph.
struct Adjacency {
  int n = 0;
  std::vector<int> degree, rstart, connec;
};

inline Adjacency adjacency(const Graph& g) {
  Adjacency a;
  a.n = g.n;
  std::vector<std::vector<int>> rows(static_cast<std::size_t>(g.n));
  for (auto [x, y] : g.edges) {
    rows[x - 1].push_back(y);
    rows[y - 1].push_back(x);
  }
  for (auto& row : rows) {
    a.rstart.push_back(static_cast<int>(a.connec.size()) + 1);
    a.degree.push_back(static_cast<int>(row.size()));
    a.connec.insert(a.connec.end(), row.begin(), row.end());
  }
  return a;
}

// Bandwidth (largest |p(a) - p(b)| over the edges) and profile (for each node, p minus its smallest
// smaller-numbered neighbour) of numbering p, the diagonal not counted.
struct Figures {
  std::int64_t bandwidth = 0, profile = 0;
};

inline Figures figures(const Graph& g, const std::vector<int>& p) {
  Figures f;
  std::vector<std::int64_t> low(p.begin(), p.end());
  for (auto [a, b] : g.edges) {
    f.bandwidth = std::max<std::int64_t>(f.bandwidth, std::abs(p[a - 1] - p[b - 1]));
    low[a - 1] = std::min<std::int64_t>(low[a - 1], p[b - 1]);
    low[b - 1] = std::min<std::int64_t>(low[b - 1], p[a - 1]);
  }
  for (int k = 0; k < g.n; ++k) f.profile += p[k] - low[k];
  return f;
}

// Whether p numbers nodes 1..n each once.
inline bool is_permutation(const std::vector<int>& p) {
  std::vector<int> sorted = p;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < sorted.size(); ++i)
    if (sorted[i] != static_cast<int>(i) + 1) return false;
  return true;
}

inline std::vector<int> identity(int n) {
  std::vector<int> p(static_cast<std::size_t>(n));
  std::iota(p.begin(), p.end(), 1);
  return p;
}

}  // namespace korval::testkit
