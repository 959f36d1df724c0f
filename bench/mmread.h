// A small reader of Matrix Market coordinate files for the benchmarks: the
// pattern of a square matrix as the adjacency lists of its graph (GPSKCA's
// form: degrees, 1-based row starts, 1-based neighbours), symmetric, without
// the diagonal and without repeated entries.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korval::bench {

struct MatrixGraph {
  int n = 0;
  std::vector<int> degree, rstart, connec;
};

// Reads file path into g; false with a reason in error when the file is not a square coordinate
// matrix.
inline bool read_matrix_market(const std::string& path, MatrixGraph& g, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open";
    return false;
  }
  std::string line;
  if (!std::getline(in, line) || line.rfind("%%MatrixMarket", 0) != 0) {
    error = "no Matrix Market header";
    return false;
  }
  std::string lower = line;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("coordinate") == std::string::npos) {
    error = "not a coordinate matrix";
    return false;
  }
  while (std::getline(in, line) && (line.empty() || line[0] == '%')) {
  }
  long rows = 0, cols = 0, entries = 0;
  if (!(std::istringstream(line) >> rows >> cols >> entries) || rows != cols || rows <= 0 || entries < 0) {
    error = "bad size line";
    return false;
  }
  g.n = static_cast<int>(rows);
  std::vector<std::pair<int, int>> pairs;
  pairs.reserve(static_cast<std::size_t>(entries) * 2);
  for (long e = 0; e < entries; ++e) {
    if (!std::getline(in, line)) {
      error = "file ends early";
      return false;
    }
    long i = 0, j = 0;
    if (!(std::istringstream(line) >> i >> j) || i < 1 || j < 1 || i > rows || j > rows) {
      error = "bad entry";
      return false;
    }
    if (i == j) continue;
    pairs.push_back({static_cast<int>(i), static_cast<int>(j)});
    pairs.push_back({static_cast<int>(j), static_cast<int>(i)});
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  g.degree.assign(static_cast<std::size_t>(g.n), 0);
  g.rstart.assign(static_cast<std::size_t>(g.n), 1);
  g.connec.clear();
  for (auto [i, j] : pairs) {
    if (g.degree[i - 1] == 0) g.rstart[i - 1] = static_cast<int>(g.connec.size()) + 1;
    ++g.degree[i - 1];
    g.connec.push_back(j);
  }
  return true;
}

}  // namespace korval::bench
