// GPSKCA: the Gibbs-Poole-Stockmeyer and Gibbs-King reductions on a node
// adjacency graph, and measure_graph, the figures it reports.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "optimiser/levels.h"
#include "optimiser/optimiser.h"

namespace korval {

namespace {

// The adjacency graph of GPSKCA's arguments, its lists already checked.
struct AdjacencyGraph {
  int n;
  const int* deg;
  const int* rst;
  const int* nbr;
  int size() const { return n; }
  int degree(int k) const { return deg[k]; }
  // Rows and entries are 1-based, so both are shifted down here. An entry naming k itself is
  // dropped because Levels requires a graph that never reports a node as its own neighbour.
  template <class F>
  void each(int k, F&& f) const {
    const int* p = nbr + (rst[k] - 1);
    for (int i = 0; i < deg[k]; ++i)
      if (p[i] - 1 != k) f(p[i] - 1);
  }
};

int clamp_int(std::int64_t v) {
  return static_cast<int>(std::min<std::int64_t>(v, INT_MAX));
}

// Largest and summed row widths of numbering perm; rows outside connec and neighbour entries
// outside 1..n are skipped.
void measure(int n, std::span<const int> degree, std::span<const int> rstart, std::span<const int> connec,
             std::span<const int> perm, std::int64_t& bandwidth, std::int64_t& profile) {
  bandwidth = 0;
  profile = 0;
  for (int i = 0; i < n; ++i) {
    // Starting from the node's own number keeps the width at 0 or more: number 5 with neighbours 2
    // and 7 gives 5 - 2 = 3, and with only 7 it gives 0.
    std::int64_t low = perm[i];
    bool row_ok =
        degree[i] > 0 && rstart[i] >= 1 &&
        static_cast<std::int64_t>(rstart[i]) - 1 + degree[i] <= static_cast<std::int64_t>(connec.size());
    for (int p = row_ok ? rstart[i] - 1 : 0, end = row_ok ? p + degree[i] : 0; p < end; ++p) {
      int j = connec[p];
      if (j >= 1 && j <= n) low = std::min<std::int64_t>(low, perm[j - 1]);
    }
    bandwidth = std::max(bandwidth, perm[i] - low);
    profile += perm[i] - low;
  }
}

// Checks GPSKCA's input lists; returns the error code.
int check_input(int n, std::span<const int> degree, std::span<const int> rstart, std::span<const int> connec,
                std::span<const int> permut) {
  // Must come before the cast below, which would turn a negative count into a huge size.
  if (n < 0) return kGpsBadCount;
  auto size = static_cast<std::size_t>(n);
  if (degree.size() < size || rstart.size() < size || permut.size() < size) return kGpsBadRow;
  // A full pass of its own, so a negative degree anywhere is reported ahead of a bad row at an
  // earlier node.
  for (int i = 0; i < n; ++i)
    if (degree[i] < 0) return kGpsNegativeDegree;
  for (int i = 0; i < n; ++i) {
    if (degree[i] == 0) continue;
    // The sum is taken in 64 bits so that a large start plus degree cannot overflow. Start 3 with
    // degree 4 needs connec to hold at least 3 - 1 + 4 = 6 entries.
    if (rstart[i] < 1 ||
        static_cast<std::int64_t>(rstart[i]) - 1 + degree[i] > static_cast<std::int64_t>(connec.size()))
      return kGpsBadRow;
    for (int p = rstart[i] - 1; p < rstart[i] - 1 + degree[i]; ++p)
      if (connec[p] < 1 || connec[p] > n) return kGpsBadNeighbour;
  }
  return 0;
}

int fault_code(optimiser::Fault f) {
  switch (f) {
    case optimiser::Fault::levels_disagree:
      return kGpsLevelsDisagree;
    case optimiser::Fault::far_neighbour:
      return kGpsFarNeighbour;
    case optimiser::Fault::empty_level:
      return kGpsEmptyLevel;
    case optimiser::Fault::none:
      break;
  }
  return 0;
}

}  // namespace

void measure_graph(int n, std::span<const int> degree, std::span<const int> rstart,
                   std::span<const int> connec, std::span<const int> perm, int& bandwidth,
                   std::int64_t& profile) {
  std::int64_t band = 0;
  measure(n, degree, rstart, connec, perm, band, profile);
  bandwidth = clamp_int(band);
}

void GPSKCA(int n, std::span<const int> degree, std::span<const int> rstart, std::span<const int> connec,
            bool optpro, int wrklen, std::span<int> permut, std::span<int> work, int& bandwd,
            std::int64_t& profil, int& error, int& space) {
  // Set before any check, so that each early return leaves them at -1; only a shortage found by
  // hold replaces space.
  bandwd = -1;
  profil = -1;
  space = -1;
  error = check_input(n, degree, rstart, connec, permut);
  if (error != 0) return;
  const std::int64_t avail =
      std::min<std::int64_t>(std::max(wrklen, 0), static_cast<std::int64_t>(work.size()));
  const std::int64_t big_n = n;
  std::int64_t used = 0;
  // Records the words a phase holds; false (error and space set) when they exceed the work area.
  auto hold = [&](std::int64_t words, int code) {
    // This is bookkeeping only: the phases keep their scratch in vectors, and work itself is not
    // written until the very end.
    if (words > avail) {
      error = code;
      space = clamp_int(words - avail);
      return false;
    }
    used = std::max(used, words);
    return true;
  };

  AdjacencyGraph g{n, degree.data(), rstart.data(), connec.data()};
  // Levels keeps a reference to this vector and marks nodes in it, which is how the loop below
  // sees the components already done.
  std::vector<char> numbered(static_cast<std::size_t>(n), 0);
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(n));
  // by_degree leaves out nodes of degree 0, so they must enter order here for it to reach n
  // entries.
  for (int k = 0; k < n; ++k)
    if (degree[k] == 0) {
      numbered[k] = 1;
      order.push_back(k);
    }
  optimiser::Levels<AdjacencyGraph> levels(g, INT_MAX, numbered);
  for (int start : optimiser::by_degree(g)) {
    if (numbered[start]) continue;
    // The three calls on levels depend on this order: the search leaves v's structure built,
    // assign_levels reads it and leaves u's, and number_best works from that one.
    auto ends = levels.pseudo_diameter(start);
    std::int64_t nc = ends.size, d = ends.depth;
    // With n = 10, one component of 10 nodes and depth 4, this asks for 41 words, the next check
    // for 50 and the final one for 20, so space ends as 50.
    if (!hold(big_n + 3 * nc + 1, kGpsDiameterSpace)) return;
    if (auto f = levels.assign_levels(ends); f != optimiser::Fault::none) {
      error = fault_code(f);
      return;
    }
    if (!hold(big_n + 3 * nc + 2 * d + 2, kGpsCombineSpace)) return;
    if (auto f = levels.number_best(ends, optpro, order); f != optimiser::Fault::none) {
      error = fault_code(f);
      return;
    }
  }
  // Can be the largest demand when components are small, and is the only one when all nodes are
  // isolated. It also guarantees room for the n entries written to work.
  if (!hold(2 * big_n, kGpsFinalSpace)) return;

  // The numbering found (F) against the given one (G) and, for the profile, the reverse of F (R).
  std::vector<int> found(static_cast<std::size_t>(n));
  // Inverts order: a node at index 0 gets number 1.
  for (int i = 0; i < n; ++i) found[order[i]] = i + 1;
  std::int64_t band_f, prof_f, band_g, prof_g;
  measure(n, degree, rstart, connec, found, band_f, prof_f);
  measure(n, degree, rstart, connec, permut, band_g, prof_g);
  bool keep_given = false, reverse = false;
  std::int64_t band = band_f, prof = prof_f;
  if (!optpro) {
    keep_given = band_g < band_f;
  } else {
    std::vector<int> rev(found.size());
    for (int i = 0; i < n; ++i) rev[i] = n + 1 - found[i];
    std::int64_t band_r, prof_r;
    measure(n, degree, rstart, connec, rev, band_r, prof_r);
    // With profiles F = 40, G = 38 and R = 38, F loses and the tie between the others goes to the
    // reverse.
    if (prof_f > prof_g || prof_f > prof_r) {
      keep_given = prof_g < prof_r;
      reverse = !keep_given;
      if (reverse) {
        // Both are turned together so that order still lists the nodes by their numbers in found.
        found.swap(rev);
        std::reverse(order.begin(), order.end());
        band = band_r;
        prof = prof_r;
      }
    }
  }
  // permut still holds the given numbering here, so keeping it needs no copy; work receives the
  // order found even then.
  if (keep_given) {
    band = band_g;
    prof = prof_g;
  } else {
    std::copy(found.begin(), found.end(), permut.begin());
  }
  for (int i = 0; i < n; ++i) work[i] = order[i] + 1;
  bandwd = clamp_int(band);
  profil = prof;
  space = clamp_int(used);
  error = 0;
}

}  // namespace korval
