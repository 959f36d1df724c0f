// The level-structure machinery that the numbering methods share: visit
// marks, rooted level structures, the pseudo-diameter search, the
// combination of the two end nodes' level structures and the two level-wise
// numberings (bandwidth: blocks by increasing degree; profile: fewest nodes
// added to the front). Internal to the optimiser.
//
// A graph type offers size(), degree(k) and each(k, f), which calls f(j) for
// the neighbours j of node k (0-based; a neighbour may come more than once,
// never k itself). Nodes here are 0-based.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <queue>
#include <tuple>
#include <vector>

namespace korval::optimiser {

// Visit marks with a running stamp: a node is seen in the current sweep when its mark equals the
// stamp. Each sweep takes the next stamp; when it reaches the limit the marks are cleared and the
// stamp restarts at 1.
class Marker {
 public:
  Marker(int n, int limit) : mark_(static_cast<std::size_t>(n), 0), limit_(limit) {}
  void next() {
    if (++stamp_ >= limit_) {
      std::fill(mark_.begin(), mark_.end(), 0);
      stamp_ = 1;
    }
  }
  bool seen(int k) const { return mark_[k] == stamp_; }
  void see(int k) { mark_[k] = stamp_; }

 private:
  std::vector<int> mark_;
  int stamp_ = 0;
  int limit_;
};

// The level structure that combine builds: the narrowest combination of the two rooted ones, or
// one of them alone.
enum class Shape { narrowest, rooted_u, rooted_v };

// A fault that the numbering of a component found (possible only on asymmetric input).
enum class Fault { none, levels_disagree, far_neighbour, empty_level };

// The nodes with a degree above 0, by increasing degree and by node on ties (a counting sort).
template <class Graph>
std::vector<int> by_degree(const Graph& g) {
  int n = g.size();
  int top = 0;
  for (int k = 0; k < n; ++k) top = std::max(top, g.degree(k));
  std::vector<int> first(static_cast<std::size_t>(top) + 2, 0);
  for (int k = 0; k < n; ++k)
    if (g.degree(k) > 0) ++first[g.degree(k) + 1];
  for (int d = 1; d <= top + 1; ++d) first[d] += first[d - 1];
  std::vector<int> out(static_cast<std::size_t>(first[top + 1]));
  for (int k = 0; k < n; ++k)
    if (g.degree(k) > 0) out[first[g.degree(k)]++] = k;
  return out;
}

// The numbering of one component at a time. numbered marks the nodes that earlier components (or
// the isolated nodes) took; the sweeps never enter them.
template <class Graph>
class Levels {
 public:
  Levels(const Graph& g, int marker_limit, std::vector<char>& numbered)
      : g_(g), n_(g.size()), mark_(g.size(), marker_limit), numbered_(numbered) {
    auto size = static_cast<std::size_t>(n_);
    lev_u_.assign(size, 0);
    lev_v_.assign(size, 0);
    level_.assign(size, 0);
    nodes_.reserve(size);
    cand_.reserve(size);
    pos_.assign(size, 0);
  }

  // The result of the pseudo-diameter search.
  struct Ends {
    int u = -1, v = -1;  // the end nodes (u the start of the search's last pass)
    int width_u = 0, width_v = 0;
    int size = 0, depth = 0;  // the component's node count and the structures' depth
  };

  // Builds the rooted level structure of root into nodes_/start_; stops as soon as a level holds
  // limit nodes. True when the structure is complete (every level below the limit).
  bool build(int root, int limit) {
    mark_.next();
    nodes_.clear();
    start_.assign(1, 0);
    root_ = root;
    width_ = 1;
    nodes_.push_back(root);
    mark_.see(root);
    std::size_t begin = 0;
    bool complete = limit > 1;
    while (complete) {
      std::size_t end = nodes_.size();
      start_.push_back(static_cast<int>(end));
      for (std::size_t i = begin; i < end && complete; ++i) {
        g_.each(nodes_[i], [&](int j) {
          if (mark_.seen(j) || numbered_[j]) return;
          mark_.see(j);
          nodes_.push_back(j);
        });
        if (nodes_.size() - end >= static_cast<std::size_t>(limit)) complete = false;
      }
      int count = static_cast<int>(nodes_.size() - end);
      if (count == 0) break;
      width_ = std::max(width_, count);
      begin = end;
    }
    if (!complete) start_.push_back(static_cast<int>(nodes_.size()));
    complete_ = complete;
    return complete;
  }

  int depth() const { return static_cast<int>(start_.size()) - 1; }

  // The pseudo-diameter search from node start: level structure of u, then of the last level's
  // nodes (one of each degree, by increasing degree) with a width limit; a deeper one becomes u and
  // the pass restarts, else the narrowest is v. Leaves v's complete structure built.
  Ends pseudo_diameter(int start) {
    Ends r;
    r.u = start;
    build(r.u, INT_MAX);
    r.size = static_cast<int>(nodes_.size());
    r.width_u = width_;
    int depth_u = depth();
    for (;;) {
      cand_.assign(nodes_.begin() + start_[depth() - 1], nodes_.end());
      std::stable_sort(cand_.begin(), cand_.end(), [&](int a, int b) { return g_.degree(a) < g_.degree(b); });
      cand_.erase(
          std::unique(cand_.begin(), cand_.end(), [&](int a, int b) { return g_.degree(a) == g_.degree(b); }),
          cand_.end());
      int limit = r.size + 1;
      bool restart = false;
      for (int c : cand_) {
        if (!build(c, limit)) continue;
        if (depth() > depth_u) {
          r.u = c;
          r.width_u = width_;
          depth_u = depth();
          restart = true;
          break;
        }
        limit = width_;
        r.v = c;
        r.width_v = width_;
      }
      if (!restart) break;
    }
    if (root_ != r.v || !complete_) build(r.v, r.size + 1);
    r.depth = depth();
    return r;
  }

  // The nodes of the structure built last, level by level, and the first entry of each level.
  const std::vector<int>& nodes() const { return nodes_; }
  const std::vector<int>& starts() const { return start_; }

  // Gives every node of the component its level (1..depth) seen from v (depth + 1 - its level in
  // v's structure, the one built) and from u (structure rebuilt). Leaves u's structure built.
  Fault assign_levels(const Ends& r) {
    int d = r.depth;
    for (int i = 0; i < d; ++i)
      for (int p = start_[i]; p < start_[i + 1]; ++p) {
        lev_v_[nodes_[p]] = d - i;
        lev_u_[nodes_[p]] = 0;
      }
    cand_ = nodes_;  // v's node list, to check that u's structure spans the same nodes
    build(r.u, r.size + 1);
    if (!complete_ || static_cast<int>(nodes_.size()) != r.size || depth() != d)
      return Fault::levels_disagree;
    for (int i = 0; i < d; ++i)
      for (int p = start_[i]; p < start_[i + 1]; ++p) lev_u_[nodes_[p]] = i + 1;
    for (int k : cand_)
      if (lev_u_[k] == 0) return Fault::levels_disagree;
    // The component by increasing degree, ties in u's structure order (a counting sort), from
    // which combine lists each level by degree.
    int top = 0;
    for (int k : nodes_) top = std::max(top, g_.degree(k));
    count_.assign(static_cast<std::size_t>(top) + 1, 0);
    for (int k : nodes_) ++count_[g_.degree(k)];
    for (int q = 0, sum = 0; q <= top; ++q) std::swap(sum, count_[q]), sum += count_[q];
    by_degree_.resize(nodes_.size());
    for (int k : nodes_) by_degree_[count_[g_.degree(k)]++] = k;
    return Fault::none;
  }

  // Combines the two level assignments: nodes whose levels agree keep them; the connected parts of
  // the others, largest first, take u's or v's levels, whichever keeps the largest level count
  // smaller (u's on a tie when u's structure is not wider); shape rooted_u or rooted_v gives every
  // part the levels of that end instead. Lists the nodes level by level into lvl_nodes_/lvl_start_
  // (levels 1..depth, each by increasing degree, ties in u's structure order) and returns whether
  // the largest part took u's levels (true when no node disagreed).
  bool combine(const Ends& r, Shape shape = Shape::narrowest) {
    int d = r.depth;
    count_.assign(static_cast<std::size_t>(d) + 2, 0);
    cu_.assign(static_cast<std::size_t>(d) + 2, 0);
    cv_.assign(static_cast<std::size_t>(d) + 2, 0);
    for (int k : nodes_) {
      if (lev_u_[k] == lev_v_[k]) {
        level_[k] = lev_u_[k];
        ++count_[level_[k]];
      } else {
        level_[k] = 0;
      }
    }
    // Connected parts of the disagreeing nodes, breadth-first.
    part_nodes_.clear();
    parts_.clear();
    mark_.next();
    for (int k : nodes_) {
      if (level_[k] != 0 || mark_.seen(k)) continue;
      int first = static_cast<int>(part_nodes_.size());
      part_nodes_.push_back(k);
      mark_.see(k);
      for (std::size_t i = static_cast<std::size_t>(first); i < part_nodes_.size(); ++i)
        g_.each(part_nodes_[i], [&](int j) {
          if (numbered_[j] || level_[j] != 0 || mark_.seen(j)) return;
          mark_.see(j);
          part_nodes_.push_back(j);
        });
      parts_.push_back({static_cast<int>(part_nodes_.size()) - first, first});
    }
    std::stable_sort(parts_.begin(), parts_.end(),
                     [](const Part& a, const Part& b) { return a.size > b.size; });
    bool orient_u = true;
    for (std::size_t p = 0; p < parts_.size(); ++p) {
      auto begin = part_nodes_.begin() + parts_[p].first;
      auto end = begin + parts_[p].size;
      for (auto it = begin; it != end; ++it) {
        ++cu_[lev_u_[*it]];
        ++cv_[lev_v_[*it]];
      }
      int wu = 0, wv = 0;
      for (auto it = begin; it != end; ++it) {
        wu = std::max(wu, count_[lev_u_[*it]] + cu_[lev_u_[*it]]);
        wv = std::max(wv, count_[lev_v_[*it]] + cv_[lev_v_[*it]]);
      }
      bool use_u = shape == Shape::narrowest ? wv > wu || (wv == wu && r.width_u <= r.width_v)
                                             : shape == Shape::rooted_u;
      if (p == 0) orient_u = use_u;
      for (auto it = begin; it != end; ++it) {
        cu_[lev_u_[*it]] = 0;
        cv_[lev_v_[*it]] = 0;
        level_[*it] = use_u ? lev_u_[*it] : lev_v_[*it];
        ++count_[level_[*it]];
      }
    }
    // The nodes level by level (a counting sort of u's structure order).
    lvl_start_.assign(static_cast<std::size_t>(d) + 2, 0);
    for (int i = 1; i <= d; ++i) lvl_start_[i + 1] = lvl_start_[i] + count_[i];
    lvl_nodes_.resize(nodes_.size());
    std::vector<int> fill(lvl_start_.begin(), lvl_start_.end());
    for (int k : by_degree_) lvl_nodes_[fill[level_[k]]++] = k;
    return orient_u;
  }

  // The combined level of node k (valid for the component's nodes).
  int level(int k) const { return level_[k]; }

  // Numbers the component for a small bandwidth from s (v when its degree is smaller, else u):
  // level by level from s's level, each numbered node appending its unplaced neighbours of its own
  // level to that level's block and those of the next level to the next block, each group by
  // increasing degree; a block that runs dry takes the level's unplaced node of smallest degree.
  // Positions run upward from s when s and the orientation belong to the same end, else downward.
  // Marks the nodes numbered and appends them to out in position order.
  Fault number_bandwidth(const Ends& r, bool orient_u, std::vector<int>& out) {
    int s = g_.degree(r.v) < g_.degree(r.u) ? r.v : r.u;
    bool upward = (s == r.u) == orient_u;
    std::size_t base = out.size();
    Fault fault = number_bandwidth_from(r, s, out);
    if (fault == Fault::none && !upward)
      std::reverse(out.begin() + static_cast<std::ptrdiff_t>(base), out.end());
    return fault;
  }

  // number_bandwidth from end node s (u or v), positions upward from s.
  Fault number_bandwidth_from(const Ends& r, int s, std::vector<int>& out) {
    int d = r.depth;
    bool down = d > 1 && level_[s] == d;
    auto visit = [&](int t) { return down ? d - t : t + 1; };
    std::vector<int> bstart(static_cast<std::size_t>(d) + 1, 0), wp;
    for (int t = 0; t < d; ++t) bstart[t + 1] = bstart[t] + count_[visit(t)];
    wp.assign(bstart.begin(), bstart.end() - 1);
    seq_.assign(static_cast<std::size_t>(r.size), -1);
    auto append = [&](int x, int t) {
      numbered_[x] = 1;
      seq_[wp[t]++] = x;
    };
    append(s, 0);
    for (int t = 0; t < d; ++t) {
      int lv = visit(t);
      int next = t + 1 < d ? visit(t + 1) : -1;
      int cursor = lvl_start_[lv];
      for (int rd = bstart[t]; rd < bstart[t + 1];) {
        if (rd == wp[t]) {  // the block ran dry
          while (numbered_[lvl_nodes_[cursor]]) ++cursor;
          append(lvl_nodes_[cursor], t);
        }
        int x = seq_[rd++];
        int g0 = wp[t];
        int h0 = next > 0 ? wp[t + 1] : 0;
        Fault fault = Fault::none;
        g_.each(x, [&](int j) {
          if (numbered_[j]) return;
          if (level_[j] == lv)
            append(j, t);
          else if (next > 0 && level_[j] == next)
            append(j, t + 1);
          else
            fault = Fault::far_neighbour;
        });
        if (fault != Fault::none) return fault;
        sort_by_degree(seq_, g0, wp[t]);
        if (next > 0) sort_by_degree(seq_, h0, wp[t + 1]);
      }
      if (next > 0 && wp[t + 1] == bstart[t + 1]) return Fault::empty_level;
    }
    out.insert(out.end(), seq_.begin(), seq_.end());
    return Fault::none;
  }

  // Numbers the component for a small profile from end node s (u or v), level by
  // level from s's level: within a level always the front node (a node next to a numbered one)
  // whose numbering adds the fewest unreached nodes to the front, the first to join on ties; a
  // level without front nodes takes its unnumbered node of smallest degree. Positions run upward
  // from s. Marks the nodes numbered and appends them to out in position order.
  Fault number_profile(const Ends& r, int s, std::vector<int>& out) {
    int d = r.depth;
    bool down = d > 1 && level_[s] == d;
    enum : char { kUnreached = 0, kFront = 1, kDone = 2 };
    state_.resize(static_cast<std::size_t>(n_));
    cost_.resize(static_cast<std::size_t>(n_));
    joined_.resize(static_cast<std::size_t>(n_));
    for (int k : lvl_nodes_) {
      state_[k] = kUnreached;
      joined_[k] = -1;
    }
    using Entry = std::tuple<int, int, int>;  // cost, order of joining, node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    int joins = 0;
    auto unreached_around = [&](int x) {
      int c = 0;
      g_.each(x, [&](int j) { c += state_[j] == kUnreached && !numbered_[j]; });
      return c;
    };
    int lv = 0;
    auto candidate = [&](int x) {
      cost_[x] = unreached_around(x);
      joined_[x] = joins++;
      heap.emplace(cost_[x], joined_[x], x);
    };
    std::vector<int> fresh;
    for (int t = 0; t < d; ++t) {
      lv = down ? d - t : t + 1;
      heap = {};
      int cursor = lvl_start_[lv];
      for (int p = lvl_start_[lv]; p < lvl_start_[lv + 1]; ++p)
        if (state_[lvl_nodes_[p]] == kFront) candidate(lvl_nodes_[p]);
      if (t == 0) {
        state_[s] = kFront;
        candidate(s);
      }
      for (int left = count_[lv]; left > 0; --left) {
        int x = -1;
        while (!heap.empty()) {
          auto [c, order, k] = heap.top();
          heap.pop();
          if (state_[k] == kFront && c == cost_[k] && order == joined_[k]) {
            x = k;
            break;
          }
        }
        if (x < 0) {
          while (state_[lvl_nodes_[cursor]] == kDone) ++cursor;
          x = lvl_nodes_[cursor];
        }
        state_[x] = kDone;
        numbered_[x] = 1;
        out.push_back(x);
        fresh.clear();
        g_.each(x, [&](int y) {
          if (numbered_[y] || state_[y] != kUnreached) return;
          if (level_[y] != lv && level_[y] != (down ? lv - 1 : lv + 1)) return;
          state_[y] = kFront;
          fresh.push_back(y);
          // y leaves the unreached nodes around the level's candidates.
          g_.each(y, [&](int z) {
            if (state_[z] == kFront && level_[z] == lv && !numbered_[z] && joined_[z] >= 0 && cost_[z] > 0) {
              --cost_[z];
              heap.emplace(cost_[z], joined_[z], z);
            }
          });
        });
        for (int y : fresh)
          if (level_[y] == lv) candidate(y);
      }
    }
    for (int k : lvl_nodes_)
      if (state_[k] != kDone) return Fault::far_neighbour;
    return Fault::none;
  }

  // Numbers the component three ways and keeps the best: the combined structure from the end of
  // smaller degree (u on a tie) and from the other end, then the narrower rooted structure (v's on
  // a tie) from its root; each numbering is also taken reversed. The best has the smallest
  // bandwidth, then profile (profile true: profile, then bandwidth); the first such on ties.
  // Marks the nodes numbered and appends them to out in position order.
  Fault number_best(const Ends& r, bool profile, std::vector<int>& out) {
    int small = g_.degree(r.v) < g_.degree(r.u) ? r.v : r.u;
    bool rooted_u = r.width_u < r.width_v;
    struct Try {
      Shape shape;
      int start;
    };
    const Try tries[] = {{Shape::narrowest, small},
                         {Shape::narrowest, small == r.u ? r.v : r.u},
                         {rooted_u ? Shape::rooted_u : Shape::rooted_v, rooted_u ? r.u : r.v}};
    std::int64_t best_first = -1, best_second = -1;
    for (const Try& t : tries) {
      release();
      if (&t == tries || t.shape != Shape::narrowest) combine(r, t.shape);
      trial_.clear();
      Fault fault = profile ? number_profile(r, t.start, trial_) : number_bandwidth_from(r, t.start, trial_);
      if (fault != Fault::none) return fault;
      Figures f = figures(trial_);
      bool reversed = f.reverse_profile < f.profile;
      std::int64_t prof = reversed ? f.reverse_profile : f.profile;
      std::int64_t first = profile ? prof : f.band, second = profile ? f.band : prof;
      if (best_first >= 0 && (first > best_first || (first == best_first && second >= best_second))) continue;
      best_first = first;
      best_second = second;
      best_.swap(trial_);
      if (reversed) std::reverse(best_.begin(), best_.end());
    }
    for (int k : best_) numbered_[k] = 1;
    out.insert(out.end(), best_.begin(), best_.end());
    return Fault::none;
  }

 private:
  struct Part {
    int size, first;
  };

  // Unmarks the component's nodes (u's structure, built by assign_levels) for another numbering.
  void release() {
    for (int k : nodes_) numbered_[k] = 0;
  }

  // Bandwidth and profile of the component numbered along seq, and the profile of the reverse.
  struct Figures {
    int band = 0;
    std::int64_t profile = 0, reverse_profile = 0;
  };
  Figures figures(const std::vector<int>& seq) {
    for (std::size_t i = 0; i < seq.size(); ++i) pos_[seq[i]] = static_cast<int>(i);
    Figures f;
    for (int k : seq) {
      int lo = pos_[k], hi = pos_[k];
      g_.each(k, [&](int j) {
        lo = std::min(lo, pos_[j]);
        hi = std::max(hi, pos_[j]);
      });
      f.band = std::max(f.band, pos_[k] - lo);
      f.profile += pos_[k] - lo;
      f.reverse_profile += hi - pos_[k];
    }
    return f;
  }

  // Sorts list[from, to) by increasing degree, stable: by insertion when the group is short (a
  // node's few neighbours), else by merging, so that a node of very high degree costs no more
  // than n log n.
  void sort_by_degree(std::vector<int>& list, int from, int to) const {
    constexpr int kShortGroup = 16;
    if (to - from > kShortGroup) {
      std::stable_sort(list.begin() + from, list.begin() + to,
                       [&](int a, int b) { return g_.degree(a) < g_.degree(b); });
      return;
    }
    for (int i = from + 1; i < to; ++i) {
      int x = list[i], dx = g_.degree(x), j = i;
      for (; j > from && g_.degree(list[j - 1]) > dx; --j) list[j] = list[j - 1];
      list[j] = x;
    }
  }

  const Graph& g_;
  int n_;
  Marker mark_;
  std::vector<char>& numbered_;
  std::vector<int> nodes_, start_, cand_;
  int root_ = -1, width_ = 0;
  bool complete_ = false;
  std::vector<int> lev_u_, lev_v_, level_;
  std::vector<int> count_, cu_, cv_;
  std::vector<int> part_nodes_;
  std::vector<Part> parts_;
  std::vector<int> lvl_nodes_, lvl_start_, by_degree_;
  std::vector<int> seq_;
  std::vector<char> state_;
  std::vector<int> cost_, joined_, pos_;
  std::vector<int> trial_, best_;
};

}  // namespace korval::optimiser
