// The numbering methods against reverse Cuthill-McKee (RCM, written here as
// the baseline).
//
// Usage: bench_optimise [file.mtx | folder ...]; without names the folder
// ../shared/data/dwt beside the source tree (the structural matrices of
// Everstine's collection). Options starting with --benchmark are ignored.
//
// Part 1, one line per matrix: nodes, then bandwidth and profile (diagonal not
// counted) of the numbering given by the file, after GPSKCA's bandwidth
// variant (GPS), after its profile variant (GK), and after RCM; "ok" when GPS's
// bandwidth and GK's profile are no worse than RCM's. Then the sums over the
// set. Target: no worse than RCM on every matrix, better in the sum.
//
// The cross figures (GPS's profile, GK's bandwidth) are compared as well: the
// number of matrices on which they are worse than RCM's is printed after the
// sums; they are not part of the target.
//
// Part 2, times of GPS, GK and RCM (best of three) on a square grid of 10^4,
// 10^5 and 10^6 nodes with its nodes numbered at random, and GPS's time over
// RCM's. Target: at most 3 at 10^6 nodes. A smoke run (KORVAL_BENCH_SMOKE)
// times the grid of 10^4 nodes only.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/mmread.h"
#include "optimiser/optimiser.h"

#ifndef KORVAL_SOURCE_DIR
#define KORVAL_SOURCE_DIR "."
#endif

using korval::bench::MatrixGraph;

namespace {

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' && *v != '0';
}

// Reverse Cuthill-McKee: per component from a pseudo-peripheral node (breadth-first searches from
// the node of smallest degree, moving to a last-level node of smallest degree while the depth
// grows), neighbours taken by increasing degree; the whole order reversed.
std::vector<int> rcm(const MatrixGraph& g) {
  int n = g.n;
  std::vector<int> order, level(static_cast<std::size_t>(n), -1), start(static_cast<std::size_t>(n));
  std::vector<char> done(static_cast<std::size_t>(n), 0);
  order.reserve(static_cast<std::size_t>(n));
  std::iota(start.begin(), start.end(), 0);
  std::stable_sort(start.begin(), start.end(), [&](int a, int b) { return g.degree[a] < g.degree[b]; });
  std::vector<int> bfs, touched;
  auto nbr = [&](int k, int i) { return g.connec[g.rstart[k] - 1 + i] - 1; };
  // Breadth-first levels from r over the undone nodes; returns the depth, the last level in bfs.
  auto sweep = [&](int r, std::size_t& last_begin) {
    for (int k : bfs) level[k] = -1;
    bfs.assign(1, r);
    level[r] = 0;
    last_begin = 0;
    for (std::size_t i = 0; i < bfs.size(); ++i) {
      int k = bfs[i];
      if (level[k] != level[bfs[last_begin]]) last_begin = i;
      for (int d = 0; d < g.degree[k]; ++d) {
        int j = nbr(k, d);
        if (level[j] < 0 && !done[j]) {
          level[j] = level[k] + 1;
          bfs.push_back(j);
        }
      }
    }
    return level[bfs.back()];
  };
  for (int s : start) {
    if (done[s]) continue;
    std::size_t last = 0;
    int depth = sweep(s, last);
    for (;;) {
      int best = bfs[last];
      for (std::size_t i = last; i < bfs.size(); ++i)
        if (g.degree[bfs[i]] < g.degree[best]) best = bfs[i];
      int d = sweep(best, last);
      s = best;
      if (d <= depth) break;
      depth = d;
    }
    for (int k : bfs) level[k] = -1;
    bfs.clear();
    std::size_t first = order.size();
    order.push_back(s);
    done[s] = 1;
    for (std::size_t i = first; i < order.size(); ++i) {
      int k = order[i];
      std::size_t from = order.size();
      for (int d = 0; d < g.degree[k]; ++d) {
        int j = nbr(k, d);
        if (!done[j]) {
          done[j] = 1;
          order.push_back(j);
        }
      }
      std::stable_sort(order.begin() + static_cast<long>(from), order.end(),
                       [&](int a, int b) { return g.degree[a] < g.degree[b]; });
    }
  }
  std::vector<int> perm(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) perm[order[i]] = n - i;
  return perm;
}

struct Figures {
  int band = 0;
  std::int64_t profile = 0;
};

Figures measure(const MatrixGraph& g, const std::vector<int>& perm) {
  Figures f;
  korval::measure_graph(g.n, g.degree, g.rstart, g.connec, perm, f.band, f.profile);
  return f;
}

// GPSKCA with 6N + 3 words of work from the identity; aborts on an error.
Figures gpskca(const MatrixGraph& g, bool profile, std::vector<int>* out = nullptr) {
  std::vector<int> perm(static_cast<std::size_t>(g.n)), work(6 * static_cast<std::size_t>(g.n) + 3);
  std::iota(perm.begin(), perm.end(), 1);
  Figures f;
  int error = 0, space = 0;
  korval::GPSKCA(g.n, g.degree, g.rstart, g.connec, profile, static_cast<int>(work.size()), perm, work,
                 f.band, f.profile, error, space);
  if (error != 0) {
    std::fprintf(stderr, "GPSKCA error %d, space %d\n", error, space);
    std::exit(2);
  }
  if (out != nullptr) *out = std::move(perm);
  return f;
}

// The .mtx files named, folders expanded (their files ordered by name length, then name).
std::vector<std::string> matrix_files(const std::vector<std::string>& names) {
  std::vector<std::string> files;
  for (const auto& name : names) {
    std::error_code ec;
    if (!std::filesystem::is_directory(name, ec)) {
      files.push_back(name);
      continue;
    }
    std::vector<std::string> in_folder;
    for (const auto& entry : std::filesystem::directory_iterator(name, ec))
      if (entry.path().extension() == ".mtx") in_folder.push_back(entry.path().string());
    std::sort(in_folder.begin(), in_folder.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    files.insert(files.end(), in_folder.begin(), in_folder.end());
  }
  return files;
}

// A grid of side x side nodes, 4 neighbours each, its nodes numbered at random.
MatrixGraph scrambled_grid(int side) {
  int n = side * side;
  std::vector<int> label(static_cast<std::size_t>(n));
  std::iota(label.begin(), label.end(), 1);
  std::shuffle(label.begin(), label.end(), std::mt19937(42));
  std::vector<std::vector<int>> rows(static_cast<std::size_t>(n));
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      int k = label[r * side + c] - 1;
      if (c > 0) rows[k].push_back(label[r * side + c - 1]);
      if (c + 1 < side) rows[k].push_back(label[r * side + c + 1]);
      if (r > 0) rows[k].push_back(label[(r - 1) * side + c]);
      if (r + 1 < side) rows[k].push_back(label[(r + 1) * side + c]);
    }
  MatrixGraph g;
  g.n = n;
  for (const auto& row : rows) {
    g.rstart.push_back(static_cast<int>(g.connec.size()) + 1);
    g.degree.push_back(static_cast<int>(row.size()));
    g.connec.insert(g.connec.end(), row.begin(), row.end());
  }
  return g;
}

template <class F>
double best_seconds(F&& f) {
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--benchmark", 0) != 0) names.push_back(argv[i]);
  if (names.empty()) {
    std::string dwt = std::string(KORVAL_SOURCE_DIR) + "/../shared/data/dwt";
    if (std::filesystem::is_directory(dwt)) names.push_back(dwt);
  }
  bool smoke = env_set("KORVAL_BENCH_SMOKE");

  std::printf("%-12s %7s | %8s %10s | %8s %10s | %8s %10s | %8s %10s | %s\n", "matrix", "nodes", "band",
              "profile", "GPS band", "profile", "GK band", "profile", "RCM band", "profile", "vs RCM");
  Figures sum_given, sum_gps, sum_gk, sum_rcm;
  int matrices = 0, worse = 0, gps_profile_worse = 0, gk_band_worse = 0;
  for (const auto& file : matrix_files(names)) {
    MatrixGraph g;
    std::string error;
    if (!korval::bench::read_matrix_market(file, g, error)) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
      return 1;
    }
    std::vector<int> identity(static_cast<std::size_t>(g.n));
    std::iota(identity.begin(), identity.end(), 1);
    Figures given = measure(g, identity), gps = gpskca(g, false), gk = gpskca(g, true),
            base = measure(g, rcm(g));
    bool ok = gps.band <= base.band && gk.profile <= base.profile;
    worse += ok ? 0 : 1;
    gps_profile_worse += gps.profile > base.profile ? 1 : 0;
    gk_band_worse += gk.band > base.band ? 1 : 0;
    ++matrices;
    std::printf("%-12s %7d | %8d %10lld | %8d %10lld | %8d %10lld | %8d %10lld | %s\n",
                std::filesystem::path(file).stem().string().c_str(), g.n, given.band,
                (long long)given.profile, gps.band, (long long)gps.profile, gk.band, (long long)gk.profile,
                base.band, (long long)base.profile, ok ? "ok" : "WORSE");
    for (auto [sum, f] : {std::pair{&sum_given, given}, {&sum_gps, gps}, {&sum_gk, gk}, {&sum_rcm, base}}) {
      sum->band += f.band;
      sum->profile += f.profile;
    }
  }
  if (matrices > 0) {
    std::printf("%-12s %7d | %8d %10lld | %8d %10lld | %8d %10lld | %8d %10lld | %s\n", "sum", matrices,
                sum_given.band, (long long)sum_given.profile, sum_gps.band, (long long)sum_gps.profile,
                sum_gk.band, (long long)sum_gk.profile, sum_rcm.band, (long long)sum_rcm.profile,
                worse == 0 && sum_gps.band < sum_rcm.band && sum_gk.profile < sum_rcm.profile
                    ? "target met"
                    : "TARGET MISSED");
    std::printf("cross figures worse than RCM's: GPS profile on %d, GK bandwidth on %d of %d matrices\n",
                gps_profile_worse, gk_band_worse, matrices);
  }

  std::printf("\n%-10s %9s | %9s %9s %9s | %8s | %8s %12s %8s %12s\n", "grid", "nodes", "GPS s", "GK s",
              "RCM s", "GPS/RCM", "GPS band", "GK profile", "RCM band", "RCM profile");
  std::vector<int> sides = smoke ? std::vector<int>{100} : std::vector<int>{100, 316, 1000};
  for (int side : sides) {
    MatrixGraph g = scrambled_grid(side);
    Figures gps, gk, base;
    double t_gps = best_seconds([&] { gps = gpskca(g, false); });
    double t_gk = best_seconds([&] { gk = gpskca(g, true); });
    std::vector<int> perm;
    double t_rcm = best_seconds([&] { perm = rcm(g); });
    base = measure(g, perm);
    std::printf("%4dx%-5d %9d | %9.4f %9.4f %9.4f | %8.2f | %8d %12lld %8d %12lld\n", side, side, g.n, t_gps,
                t_gk, t_rcm, t_gps / t_rcm, gps.band, (long long)gk.profile, base.band,
                (long long)base.profile);
  }
  return 0;
}
