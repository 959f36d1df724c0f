// The element-based numbering methods OPTELB (bandwidth) and OPTELP (profile)
// on the element-node lists, and OPTMES, the figures they report.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "optimiser/levels.h"
#include "optimiser/optimiser.h"

namespace korval {

namespace {

using optimiser::Marker;

// The node graph of the element-node lists: node k's elements (the transpose of the lists, each
// element once, in increasing order) and its degree, the number of distinct other nodes that share
// an element with it.
struct ElementGraph {
  int n = 0;
  const int* xel = nullptr;
  const int* eln = nullptr;
  std::vector<int> nxel, nel, deg;

  int size() const { return n; }
  int degree(int k) const { return deg[k]; }
  template <class F>
  void each(int k, F&& f) const {
    for (int q = nxel[k]; q < nxel[k + 1]; ++q) {
      int e = nel[q];
      for (int p = xel[e] - 1; p < xel[e + 1] - 1; ++p) {
        int j = eln[p] - 1;
        if (j != k && j >= 0 && j < n) f(j);
      }
    }
  }
};

// Whether the element-node lists and the arrays are consistent with the counts e, n, t.
bool lists_ok(int e, int n, int t, std::span<const int> xel, std::span<const int> eln,
              std::span<const int> flag, std::span<const int> perm) {
  if (e < 0 || n < 0 || t < 0) return false;
  if (xel.size() < static_cast<std::size_t>(e) + 1 || eln.size() < static_cast<std::size_t>(t) ||
      flag.size() < static_cast<std::size_t>(n) || perm.size() < static_cast<std::size_t>(n))
    return false;
  if (xel[0] != 1) return false;
  for (int i = 0; i < e; ++i)
    if (xel[i + 1] < xel[i]) return false;
  return xel[e] - 1 <= t;
}

// Builds the transpose and the degrees (one sweep per node).
ElementGraph element_graph(int e, int n, std::span<const int> xel, std::span<const int> eln,
                           int marker_limit) {
  ElementGraph g;
  g.n = n;
  g.xel = xel.data();
  g.eln = eln.data();
  auto size = static_cast<std::size_t>(n);
  g.nxel.assign(size + 1, 0);
  std::vector<int> last(size, -1);
  for (int i = 0; i < e; ++i)
    for (int p = xel[i] - 1; p < xel[i + 1] - 1; ++p) {
      int k = eln[p] - 1;
      if (k < 0 || k >= n || last[k] == i) continue;
      last[k] = i;
      ++g.nxel[k + 1];
    }
  for (int k = 0; k < n; ++k) g.nxel[k + 1] += g.nxel[k];
  g.nel.resize(static_cast<std::size_t>(g.nxel[n]));
  std::vector<int> fill(g.nxel.begin(), g.nxel.end() - 1);
  std::fill(last.begin(), last.end(), -1);
  for (int i = 0; i < e; ++i)
    for (int p = xel[i] - 1; p < xel[i + 1] - 1; ++p) {
      int k = eln[p] - 1;
      if (k < 0 || k >= n || last[k] == i) continue;
      last[k] = i;
      g.nel[fill[k]++] = i;
    }
  g.deg.assign(size, 0);
  Marker mark(n, marker_limit);
  for (int k = 0; k < n; ++k) {
    mark.next();
    mark.see(k);
    g.each(k, [&](int j) {
      if (mark.seen(j)) return;
      mark.see(j);
      ++g.deg[k];
    });
  }
  return g;
}

// The start numbering: non-deferred nodes 1, 2, ... in node order, then the deferred ones.
void start_numbering(int n, std::span<const int> flag, std::span<int> perm) {
  int next = 0;
  for (int k = 0; k < n; ++k)
    if (flag[k] != 1) perm[k] = ++next;
  for (int k = 0; k < n; ++k)
    if (flag[k] == 1) perm[k] = ++next;
}

// Numbers the nodes of degree 0 first, in node order; returns the count.
int number_isolated(const ElementGraph& g, std::span<int> perm, std::vector<char>& numbered) {
  int next = 0;
  for (int k = 0; k < g.n; ++k) {
    perm[k] = 0;
    if (g.deg[k] == 0) {
      perm[k] = ++next;
      numbered[k] = 1;
    }
  }
  return next;
}

// Gives the component's nodes, listed in numbering order, the next numbers: non-deferred nodes
// first, then the deferred ones, each in list order.
void number_deferred_last(const std::vector<int>& list, std::span<const int> flag, std::span<int> perm,
                          int& next) {
  for (int k : list)
    if (flag[k] != 1) perm[k] = ++next;
  for (int k : list)
    if (flag[k] == 1) perm[k] = ++next;
}

// Whether perm numbers the n nodes 1 to n, each number once.
bool is_permutation(int n, std::span<const int> perm) {
  std::vector<char> taken(static_cast<std::size_t>(n), 0);
  for (int k = 0; k < n; ++k) {
    if (perm[k] < 1 || perm[k] > n || taken[perm[k] - 1]) return false;
    taken[perm[k] - 1] = 1;
  }
  return true;
}

// The queued nodes of one kind (deferred or not) as a max-heap by priority, then by queue position
// (earlier first); entries move up when their priority rises or their position falls.
class QueueHeap {
 public:
  QueueHeap(int n, const std::vector<std::int64_t>& priority, const std::vector<int>& qpos)
      : where_(static_cast<std::size_t>(n), -1), pri_(priority), qpos_(qpos) {}
  bool empty() const { return heap_.empty(); }
  bool holds(int k) const { return where_[k] >= 0; }
  void push(int k) {
    where_[k] = static_cast<int>(heap_.size());
    heap_.push_back(k);
    up(k);
  }
  void up(int k) {
    int i = where_[k];
    while (i > 0) {
      int parent = (i - 1) / 2;
      if (!better(k, heap_[parent])) break;
      place(heap_[parent], i);
      i = parent;
    }
    place(k, i);
  }
  int pop() {
    int top = heap_[0];
    where_[top] = -1;
    int last = heap_.back();
    heap_.pop_back();
    if (heap_.empty()) return top;
    int i = 0, size = static_cast<int>(heap_.size());
    for (;;) {
      int c = 2 * i + 1;
      if (c >= size) break;
      if (c + 1 < size && better(heap_[c + 1], heap_[c])) ++c;
      if (!better(heap_[c], last)) break;
      place(heap_[c], i);
      i = c;
    }
    place(last, i);
    return top;
  }

 private:
  bool better(int a, int b) const { return pri_[a] > pri_[b] || (pri_[a] == pri_[b] && qpos_[a] < qpos_[b]); }
  void place(int k, int i) {
    heap_[i] = k;
    where_[k] = i;
  }
  std::vector<int> heap_, where_;
  const std::vector<std::int64_t>& pri_;
  const std::vector<int>& qpos_;
};

// The priority-queue profile numbering of one component, its end nodes found and v's level
// structure built in levels. Appends the component's nodes to list in numbering order.
class ProfileNumbering {
 public:
  ProfileNumbering(const ElementGraph& g, std::span<const int> flag, int marker_limit,
                   std::vector<char>& numbered)
      : g_(g), flag_(flag), mark_(g.n, marker_limit), numbered_(numbered) {
    auto size = static_cast<std::size_t>(g.n);
    pri_.assign(size, 0);
    qpos_.assign(size, -1);
    state_.assign(size, kInactive);
  }

  void run(int u, const std::vector<int>& nodes, const std::vector<int>& starts, std::vector<int>& list) {
    int nondeferred = 0;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
      for (int p = starts[i]; p < starts[i + 1]; ++p) {
        int k = nodes[p];
        pri_[k] = static_cast<std::int64_t>(i) - 2 * (static_cast<std::int64_t>(g_.deg[k]) + 1);
        nondeferred += deferred(k) ? 0 : 1;
      }
    int s = u;
    if (deferred(u) && nondeferred > 0) {
      s = -1;
      for (int k : nodes)
        if (!deferred(k) && (s < 0 || pri_[k] > pri_[s])) s = k;
    }
    QueueHeap plain(g_.n, pri_, qpos_), held(g_.n, pri_, qpos_);
    auto heap_of = [&](int k) -> QueueHeap& { return deferred(k) ? held : plain; };
    queue_.clear();
    auto enqueue = [&](int k) {
      state_[k] = kPreactive;
      qpos_[k] = static_cast<int>(queue_.size());
      queue_.push_back(k);
      heap_of(k).push(k);
    };
    auto raise = [&](int k) {
      pri_[k] += 2;
      if (heap_of(k).holds(k)) heap_of(k).up(k);
    };
    enqueue(s);
    while (!queue_.empty()) {
      // Non-deferred nodes first while any is unnumbered; else (or when only deferred ones are
      // queued) the best deferred one.
      int x = !plain.empty() ? plain.pop() : held.pop();
      int at = qpos_[x], moved = queue_.back();
      queue_[at] = moved;
      qpos_[moved] = at;
      queue_.pop_back();
      if (moved != x) heap_of(moved).up(moved);

      neighbours(x, around_x_);
      if (state_[x] == kPreactive)
        for (int j : around_x_) {
          raise(j);
          if (state_[j] == kInactive) enqueue(j);
        }
      state_[x] = kNumbered;
      numbered_[x] = 1;
      list.push_back(x);
      if (!deferred(x)) --nondeferred;
      for (int j : around_x_) {
        if (state_[j] != kPreactive) continue;
        state_[j] = kActive;
        raise(j);
        if (deferred(j) && nondeferred > 0) continue;
        neighbours(j, around_j_);
        for (int m : around_j_) {
          raise(m);
          if (state_[m] == kInactive) enqueue(m);
        }
      }
      // A deferred node that became active while non-deferred nodes were left did not reach its
      // neighbours; they join the queue now so that none of the component is lost.
      for (int j : around_x_)
        if (state_[j] == kInactive) enqueue(j);
    }
    for (int k : nodes)  // unreachable on consistent lists; keeps every node numbered
      if (!numbered_[k]) {
        numbered_[k] = 1;
        list.push_back(k);
      }
  }

 private:
  enum : char { kInactive, kPreactive, kActive, kNumbered };
  bool deferred(int k) const { return flag_[k] == 1; }

  // The distinct unnumbered neighbours of node k.
  void neighbours(int k, std::vector<int>& out) {
    out.clear();
    mark_.next();
    mark_.see(k);
    g_.each(k, [&](int j) {
      if (mark_.seen(j)) return;
      mark_.see(j);
      if (state_[j] != kNumbered) out.push_back(j);
    });
  }

  const ElementGraph& g_;
  std::span<const int> flag_;
  Marker mark_;
  std::vector<char>& numbered_;
  std::vector<std::int64_t> pri_;
  std::vector<int> qpos_;
  std::vector<char> state_;
  std::vector<int> queue_, around_x_, around_j_;
};

// The checks and the start numbering common to both methods; false with status set on a failure.
bool prepare(int e, int n, int t, int marker_limit, std::span<const int> xel, std::span<const int> eln,
             std::span<const int> flag, std::span<int> perm, int length, std::int64_t need, int& status) {
  if (length < need) {
    status = -1;
    return false;
  }
  if (marker_limit < 2) {
    status = -2;
    return false;
  }
  if (!lists_ok(e, n, t, xel, eln, flag, perm)) {
    status = -3;
    return false;
  }
  status = 0;
  return true;
}

}  // namespace

void OPTMES(int e, int n, std::span<const int> xel, std::span<const int> eln, std::span<const int> perm,
            int& bandwidth, std::int64_t& profile) {
  bandwidth = 0;
  profile = 0;
  if (n <= 0) return;
  std::vector<std::int64_t> width(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < e; ++i) {
    std::int64_t low = INT64_MAX;
    for (int p = xel[i] - 1; p < xel[i + 1] - 1; ++p)
      if (eln[p] >= 1 && eln[p] <= n) low = std::min<std::int64_t>(low, perm[eln[p] - 1]);
    for (int p = xel[i] - 1; p < xel[i + 1] - 1; ++p)
      if (eln[p] >= 1 && eln[p] <= n) width[eln[p] - 1] = std::max(width[eln[p] - 1], perm[eln[p] - 1] - low);
  }
  std::int64_t band = 0;
  for (std::int64_t w : width) {
    band = std::max(band, w);
    profile += w;
  }
  bandwidth = static_cast<int>(std::min<std::int64_t>(band + 1, INT32_MAX));
  profile += n;
}

void OPTELB(int e, int n, int t, int marker_limit, bool criterion, std::span<const int> xel,
            std::span<const int> eln, std::span<const int> flag, std::span<int> perm, std::span<int> /*work*/,
            int length, std::int64_t& profile_before, std::int64_t& profile_after, int& bandwidth_before,
            int& bandwidth_after, int& status) {
  profile_before = profile_after = 0;
  bandwidth_before = bandwidth_after = 0;
  std::int64_t need = static_cast<std::int64_t>(t) + 9 * static_cast<std::int64_t>(n) + 2;
  if (!prepare(e, n, t, marker_limit, xel, eln, flag, perm, length, need, status)) return;
  ElementGraph g = element_graph(e, n, xel, eln, marker_limit);
  start_numbering(n, flag, perm);
  OPTMES(e, n, xel, eln, perm, bandwidth_before, profile_before);

  std::vector<char> numbered(static_cast<std::size_t>(n), 0);
  int next = number_isolated(g, perm, numbered);
  optimiser::Levels<ElementGraph> levels(g, marker_limit, numbered);
  std::vector<int> list;
  bool ok = true;
  for (int start : optimiser::by_degree(g)) {
    if (numbered[start]) continue;
    auto ends = levels.pseudo_diameter(start);
    if (levels.assign_levels(ends) != optimiser::Fault::none) {
      ok = false;
      break;
    }
    bool orient_u = levels.combine(ends);
    list.clear();
    if (levels.number_bandwidth(ends, orient_u, list) != optimiser::Fault::none) {
      ok = false;
      break;
    }
    number_deferred_last(list, flag, perm, next);
  }
  if (!ok || !is_permutation(n, perm)) {
    start_numbering(n, flag, perm);
    status = -3;
    return;
  }
  OPTMES(e, n, xel, eln, perm, bandwidth_after, profile_after);
  bool worse = criterion ? profile_before < profile_after : bandwidth_before < bandwidth_after;
  if (worse) start_numbering(n, flag, perm);
}

void OPTELP(int e, int n, int t, int marker_limit, std::span<const int> xel, std::span<const int> eln,
            std::span<const int> flag, std::span<int> perm, std::span<int> /*work*/, int length,
            std::int64_t& profile_before, std::int64_t& profile_after, int& status) {
  profile_before = profile_after = 0;
  std::int64_t need = static_cast<std::int64_t>(t) + 6 * static_cast<std::int64_t>(n) + 2;
  if (!prepare(e, n, t, marker_limit, xel, eln, flag, perm, length, need, status)) return;
  ElementGraph g = element_graph(e, n, xel, eln, marker_limit);
  start_numbering(n, flag, perm);
  int band = 0;
  OPTMES(e, n, xel, eln, perm, band, profile_before);

  std::vector<char> numbered(static_cast<std::size_t>(n), 0);
  int next = number_isolated(g, perm, numbered);
  optimiser::Levels<ElementGraph> levels(g, marker_limit, numbered);
  ProfileNumbering profile(g, flag, marker_limit, numbered);
  std::vector<int> list;
  for (int start : optimiser::by_degree(g)) {
    if (numbered[start]) continue;
    auto ends = levels.pseudo_diameter(start);
    list.clear();
    profile.run(ends.u, levels.nodes(), levels.starts(), list);
    number_deferred_last(list, flag, perm, next);
  }
  OPTMES(e, n, xel, eln, perm, band, profile_after);
  if (profile_before < profile_after) start_numbering(n, flag, perm);
}

}  // namespace korval
