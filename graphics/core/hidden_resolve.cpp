// The resolution of the hidden-line module: INSHID with its options, the
// state it saves and puts back, the sorts and sweeps rebuilt after new
// polygons, the painter's order and the error reports of the cutting.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstddef>
#include <utility>

#include "graphics/core/hidden.h"
#include "graphics/core/hidden_work.h"
#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"
#include "graphics/core/transform.h"

namespace korval {

namespace {

using detail::hlhs;
using detail::HlhsRecord;

// The smallest partition the quicksort splits further; smaller ones are sorted by insertion.
constexpr int kInsertionRun = 12;

// The options of an INSHID call.
detail::HlhsOptions decode(std::span<const int> options, int count) {
  // Clamping to the span's size keeps a count that is negative or too large from reading past the
  // options. Options not given read as 0, so an empty call behaves like mode 0: front first,
  // polygons and lines both resolved.
  count = std::clamp(count, 0, static_cast<int>(options.size()));
  const int mode = count >= 1 ? options[0] : 0;
  const int edges = count >= 2 ? options[1] : 0;
  const int colours = count >= 3 ? options[2] : 0;
  detail::HlhsOptions o;
  o.hide_cut_edges = edges == 1;
  o.all_edges = edges == 2;
  o.colour_mode = colours >= 1 && colours <= 3 ? colours : 0;
  // Modes from 98 up leave the polygons out and keep only the lines. Mode 98 also empties the line
  // store afterwards, while 99 keeps it for another call.
  if (mode >= 98) {
    o.polygons = false;
    o.empty_lines = mode == 98;
  } else if (mode == 2 || mode == 12) {
    o.painter = true;
    o.lines = mode == 2;
  } else if (mode == 0 || mode == 10) {
    o.lines = mode == 0;
  } else {
    // Every remaining mode lands here, unknown and negative ones included, and works from the back
    // to the front. Mode 1 takes the lines too, 11 the polygons alone.
    o.front_first = false;
    o.lines = mode != 11;
  }
  return o;
}

// The inverse transformation from the current window and viewport: window = r * t + u.
void make_inverse(HlhsState& s) {
  const WindowState& w = window_state();
  const ViewportState& v = viewport_state();
  for (std::size_t a = 0; a < 3; ++a) {
    // The viewport's extent is a divisor and must not be zero. With a window extent of 10 and
    // centre 5, and a viewport extent of 0.5 and centre 0.5, t is 0.02 and u is 5 - 500 * 0.02 =
    // -5, so r = 500 gives back the window's centre 5.
    const float t = w.axis[a].extent / v.extent[a] / 1000.0F;
    s.inverse[2 * a] = t;
    s.inverse[2 * a + 1] = w.axis[a].centre - 1000.0F * v.centre[a] * t;
  }
}

// One axis of the sweeps from the minima and maxima of the polygons (ascending, minima first on
// equal values).
void sweep(HlhsRecord& r, detail::HlhsSweep& w, float HlhsPolygon::*lower, float HlhsPolygon::*upper) {
  const int n = r.collected;
  // Entry 0 is unused because polygons and places count from 1. Entry n + 1 of suffix_min stays at
  // INT_MAX and ends the backward pass below.
  const auto size = static_cast<std::size_t>(n) + 2;
  w.min_position.assign(size, 0);
  w.max_position.assign(size, 0);
  w.min_before_max.assign(size, 0);
  w.max_before_min.assign(size, 0);
  w.by_max.assign(size, 0);
  w.suffix_min.assign(size, INT_MAX);
  for (int p = 1; p <= n; ++p) {
    const HlhsPolygon& g = r.state.polygons[static_cast<std::size_t>(p)];
    // Each polygon puts two entries into the shared sort arrays, its minimum as p and its maximum
    // as -p, so the sign tells them apart after sorting. The arrays must already hold 2n entries;
    // prepare_sorts sizes them.
    r.sort_keys[static_cast<std::size_t>(2 * p - 2)] = g.*lower;
    r.sort_items[static_cast<std::size_t>(2 * p - 2)] = p;
    r.sort_keys[static_cast<std::size_t>(2 * p - 1)] = g.*upper;
    r.sort_items[static_cast<std::size_t>(2 * p - 1)] = -p;
  }
  detail::hlhs_sort(2 * n, false);
  int minima = 0, maxima = 0;
  // One pass turns the sorted ends into places and counts. For polygon 1 over [0, 5] and polygon 2
  // over [5, 9] the items come as 1, 2, -1, -2: min_before_max[1] is 2 and max_before_min[2] is 0,
  // so polygons that only touch count as overlapping.
  for (int k = 0; k < 2 * n; ++k) {
    const int item = r.sort_items[static_cast<std::size_t>(k)];
    if (item > 0) {
      w.min_position[static_cast<std::size_t>(item)] = ++minima;
      w.max_before_min[static_cast<std::size_t>(item)] = maxima;
    } else {
      w.max_position[static_cast<std::size_t>(-item)] = ++maxima;
      w.min_before_max[static_cast<std::size_t>(-item)] = minima;
      w.by_max[static_cast<std::size_t>(maxima)] = -item;
    }
  }
  // Runs backwards because each entry builds on the one after it. The result never falls as k
  // grows: it is the earliest minimum among the polygons whose maxima stand at place k or later.
  for (int k = n; k >= 1; --k)
    w.suffix_min[static_cast<std::size_t>(k)] =
        std::min(w.suffix_min[static_cast<std::size_t>(k) + 1],
                 w.min_position[static_cast<std::size_t>(w.by_max[static_cast<std::size_t>(k)])]);
}

// The grid of the polygons' extents: buckets of about the polygons' mean size, at most 256 a side.
// A polygon that reaches too many buckets, or finds the buckets' entries used up, is large.
void prepare_grid(HlhsRecord& r) {
  static constexpr int kSide = detail::kHlhsGridSide;
  detail::HlhsGrid& g = r.grid;
  const HlhsState& s = r.state;
  const int n = r.collected;
  g.items.clear();
  g.large.clear();
  // The stamps by polygon and the counter start again together, so a stamp left from an earlier
  // grid cannot match a new one.
  g.seen.assign(static_cast<std::size_t>(n) + 1, 0);
  g.stamp = 0;
  g.columns = g.rows = 0;
  // The extents below start from polygon 1, which exists only when something was collected.
  if (n == 0) return;
  float x0 = s.polygons[1].xmin, x1 = s.polygons[1].xmax, y0 = s.polygons[1].ymin, y1 = s.polygons[1].ymax;
  double widths = 0, heights = 0;
  for (int p = 1; p <= n; ++p) {
    const HlhsPolygon& h = s.polygons[static_cast<std::size_t>(p)];
    x0 = std::min(x0, h.xmin), x1 = std::max(x1, h.xmax), y0 = std::min(y0, h.ymin), y1 = std::max(y1, h.ymax);
    widths += h.xmax - h.xmin;
    heights += h.ymax - h.ymin;
  }
  const auto side = [n](float extent, double total) {
    // The floor on the mean size avoids a division by zero when all polygons are flat on this
    // axis. For an extent of 100 and four polygons with widths totalling 40, the mean is 10 and
    // the side gets 100 / 10 + 1 = 11 buckets.
    const double size = std::max(total / n, 1e-3);
    return std::clamp(static_cast<int>(extent / size) + 1, 1, kSide);
  };
  g.columns = side(x1 - x0, widths);
  g.rows = side(y1 - y0, heights);
  g.x0 = x0, g.y0 = y0;
  // The floor keeps the bucket size usable as a divisor when all polygons share a single
  // coordinate.
  g.width = std::max((x1 - x0) / static_cast<float>(g.columns), 1e-6F);
  g.height = std::max((y1 - y0) / static_cast<float>(g.rows), 1e-6F);
  const auto buckets = [&g](const HlhsPolygon& h, int& i0, int& i1, int& j0, int& j1) {
    const auto place = [](float v, float origin, float size, int count) {
      // A value on the grid's far edge divides to count itself, one past the last bucket, and the
      // clamp brings it back inside.
      return std::clamp(static_cast<int>((v - origin) / size), 0, count - 1);
    };
    i0 = place(h.xmin, g.x0, g.width, g.columns), i1 = place(h.xmax, g.x0, g.width, g.columns);
    j0 = place(h.ymin, g.y0, g.height, g.rows), j1 = place(h.ymax, g.y0, g.height, g.rows);
    // The ranges are set even when the result is false, as the counting pass needs them either
    // way. A reach of 8 by 8 buckets still fits, 8 by 9 does not.
    return (i1 - i0 + 1) * (j1 - j0 + 1) <= detail::kHlhsGridReach;
  };
  // Counted, then filled: the buckets' polygons one after another. The large ones are marked in
  // seen until the filling is done.
  g.start.assign(static_cast<std::size_t>(g.columns * g.rows) + 1, 0);
  int entries = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int p = 1; p <= n; ++p) {
      const auto up = static_cast<std::size_t>(p);
      int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
      if (pass == 0) {
        const bool fits = buckets(s.polygons[up], i0, i1, j0, j1);
        const int reach = (i1 - i0 + 1) * (j1 - j0 + 1);
        // Only accepted polygons add to entries, so after one is turned away for lack of room a
        // later one with a smaller reach can still get in.
        if (!fits || entries + reach > detail::kHlhsGridItems) {
          g.large.push_back(p);
          // The filling pass must skip exactly the polygons the counting pass skipped, or it would
          // write past the ranges counted for the buckets. The mark carries that decision over,
          // since entries cannot be tested the same way again.
          g.seen[up] = -1;
          continue;
        }
        entries += reach;
      } else if (g.seen[up] == -1) {
        continue;
      } else {
        buckets(s.polygons[up], i0, i1, j0, j1);
      }
      for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
          // Buckets are numbered column by column, so the rows of one column lie next to each
          // other in start and items.
          const auto b = static_cast<std::size_t>(i * g.rows + j);
          if (pass == 0)
            ++g.start[b + 1];
          else
            g.items[static_cast<std::size_t>(g.start[b]++)] = p;
        }
    }
    if (pass == 0) {
      // Counts were put one entry up, so the running sum makes start[b] the beginning of bucket b
      // and the last entry the total. Counts of 2, 0 and 3 give 0, 2, 2, 5.
      for (std::size_t b = 1; b < g.start.size(); ++b) g.start[b] += g.start[b - 1];
      g.items.assign(static_cast<std::size_t>(g.start.back()), 0);
    } else {
      // Filling moved each start to the next bucket's.
      for (std::size_t b = g.start.size() - 1; b > 0; --b) g.start[b] = g.start[b - 1];
      g.start[0] = 0;
    }
  }
  // Takes the marks back to the starting value the other polygons have, so that seen holds nothing
  // but stamps from here on.
  for (int p : g.large) g.seen[static_cast<std::size_t>(p)] = 0;
}

// The depth order, the sweeps, the hidden marks and the pair store, after new polygons.
void prepare_sorts(HlhsRecord& r) {
  HlhsState& s = r.state;
  const int n = r.collected;
  const auto size = static_cast<std::size_t>(n) + 2;
  // Room for two entries per polygon; the two sweeps further down write into the same arrays
  // without sizing them.
  r.sort_keys.resize(2 * size);
  r.sort_items.resize(2 * size);
  std::fill(s.marks.begin(), s.marks.begin() + n + 1, 0);
  s.marks[0] = 1;
  // Chains the pair entries from 1 upwards, each to the next and the last to 0, which drops all
  // pairs kept for the former set of polygons.
  for (int k = 1; k <= kHlhsPairs; ++k) s.pairs[static_cast<std::size_t>(k)] = {0, k < kHlhsPairs ? k + 1 : 0};

  for (int p = 1; p <= n; ++p) {
    const HlhsPolygon& g = s.polygons[static_cast<std::size_t>(p)];
    r.sort_keys[static_cast<std::size_t>(2 * p - 2)] = g.zmax;
    r.sort_items[static_cast<std::size_t>(2 * p - 2)] = p;
    r.sort_keys[static_cast<std::size_t>(2 * p - 1)] = g.zmin;
    r.sort_items[static_cast<std::size_t>(2 * p - 1)] = -p;
  }
  detail::hlhs_sort(2 * n, true);
  r.depth_order.assign(size, 0);
  r.depth_position.assign(size, 0);
  r.depth_before.assign(size, 0);
  int place = 0;
  // A polygon's depth_before counts the polygons whose largest z is not below its smallest, itself
  // included. For z ranges 1: [2, 5], 2: [4, 8], 3: [0, 2] the order is 2, 1, 3, and depth_before
  // is 3, 2, 3 for polygons 1 to 3, since on the equal z of 2 the maximum comes first.
  for (int k = 0; k < 2 * n; ++k) {
    const int item = r.sort_items[static_cast<std::size_t>(k)];
    if (item > 0) {
      r.depth_order[static_cast<std::size_t>(++place)] = item;
      r.depth_position[static_cast<std::size_t>(item)] = place;
    } else {
      r.depth_before[static_cast<std::size_t>(-item)] = place;
    }
  }
  // The sweeps overwrite the sort arrays, so they may run only once the depth order has been taken
  // out of them. The placings below need all three results.
  sweep(r, r.sweep_x, &HlhsPolygon::xmin, &HlhsPolygon::xmax);
  sweep(r, r.sweep_y, &HlhsPolygon::ymin, &HlhsPolygon::ymax);
  // The placings in the orders of the depth, the x maxima and the y maxima.
  const auto placing = [&r](int p) {
    const auto up = static_cast<std::size_t>(p);
    const auto place = [](int v) { return static_cast<std::uint16_t>(v); };
    return detail::HlhsPlacing{place(r.sweep_x.min_position[up]), place(r.sweep_x.max_position[up]),
                               place(r.sweep_y.min_position[up]), place(r.sweep_y.max_position[up]),
                               place(r.depth_position[up]),       place(p)};
  };
  r.by_depth.assign(size, {});
  r.by_xmax.assign(size, {});
  r.by_ymax.assign(size, {});
  r.placings.assign(size, {});
  for (std::size_t k = 1; k <= static_cast<std::size_t>(n); ++k) {
    r.by_depth[k] = placing(r.depth_order[k]);
    r.by_xmax[k] = placing(r.sweep_x.by_max[k]);
    r.by_ymax[k] = placing(r.sweep_y.by_max[k]);
    r.placings[k] = placing(static_cast<int>(k));
  }
  // The grid needs only the polygons' extents, but the line lists are built from the sweeps and so
  // must come after them.
  prepare_grid(r);
  detail::hlhs_prepare_lines();
  r.struck.assign(size, 0);
  r.strike_stamp = 0;
}

// The painter's order: the polygons from the back, with the lines (when they are drawn) merged in
// by the larger z of their ends.
void paint(HlhsRecord& r) {
  HlhsState& s = r.state;
  const int n = r.collected;
  int lines = 0;
  // Without lines the count stays 0, and the merge below draws the polygons alone.
  if (r.options.lines) {
    lines = s.line_count;
    // Grows the arrays when there are more lines than sort entries and never shrinks them.
    // Overwriting the polygons' keys does no harm, as their order is kept in depth_order.
    r.sort_keys.resize(std::max<std::size_t>(r.sort_keys.size(), static_cast<std::size_t>(lines)));
    r.sort_items.resize(r.sort_keys.size());
    for (int k = 1; k <= lines; ++k) {
      const HlhsLine& l = s.lines[static_cast<std::size_t>(k)];
      r.sort_keys[static_cast<std::size_t>(k - 1)] = std::max(l.z1, l.z2);
      r.sort_items[static_cast<std::size_t>(k - 1)] = k;
    }
    detail::hlhs_sort(lines, false);
  }
  // Places count down from n because depth_order begins with the largest z, while the lines were
  // sorted ascending; both are thus read from the back.
  int place = n, next = 0;
  while (place >= 1 || next < lines) {
    const bool polygon =
        next >= lines ||
        (place >= 1 && r.sort_keys[static_cast<std::size_t>(next)] >=
                           s.polygons[static_cast<std::size_t>(r.depth_order[static_cast<std::size_t>(place)])].zmax);
    if (polygon) {
      const int p = r.depth_order[static_cast<std::size_t>(place--)];
      detail::hlhs_draw_polygon(p, p);
    } else {
      const HlhsLine& l = s.lines[static_cast<std::size_t>(r.sort_items[static_cast<std::size_t>(next++)])];
      // The index was already advanced when l was fetched, hence the step back to the same line.
      detail::hlhs_draw_line(r.sort_items[static_cast<std::size_t>(next - 1)], {l.x1, l.y1, l.z1},
                             {l.x2, l.y2, l.z2});
    }
  }
}

}  // namespace

// Sorts by splitting around a pivot and finishes short runs by insertion. Entries with the same
// key and the same sign count as equal, and their order among each other is not kept. With n of 0
// the only range is 0 to -1, and nothing is touched.
void detail::hlhs_sort(int n, bool descending) {
  HlhsRecord& r = hlhs();
  float* keys = r.sort_keys.data();
  int* items = r.sort_items.data();
  // a before b: the larger (descending) or smaller key, and on equal keys a positive item first.
  const auto before = [descending](float ka, int ia, float kb, int ib) {
    if (ka != kb) return descending ? ka > kb : ka < kb;
    return ia > 0 && ib < 0;
  };
  std::vector<int>& stack = r.sort_stack;
  stack.clear();
  // Ranges go on as low end, then high end, and so come off in the opposite order.
  stack.push_back(0);
  stack.push_back(n - 1);
  while (!stack.empty()) {
    int hi = stack.back();
    stack.pop_back();
    int lo = stack.back();
    stack.pop_back();
    // The difference is one less than the number of entries: a range of 13 is split, one of 12
    // goes to the insertion below.
    while (hi - lo >= kInsertionRun) {
      const int mid = lo + (hi - lo) / 2;
      // The pivot is copied because the swaps may move its entry. Both scans stop at an entry
      // equal to it, which keeps them inside the range without a bounds test.
      const float pk = keys[mid];
      const int pi = items[mid];
      int i = lo, j = hi;
      while (i <= j) {
        while (before(keys[i], items[i], pk, pi)) ++i;
        while (before(pk, pi, keys[j], items[j])) --j;
        if (i <= j) {
          std::swap(keys[i], keys[j]);
          std::swap(items[i], items[j]);
          ++i;
          --j;
        }
      }
      // The larger part waits on the stack; the smaller is split next.
      if (j - lo > hi - i) {
        stack.push_back(lo);
        stack.push_back(j);
        lo = i;
      } else {
        stack.push_back(i);
        stack.push_back(hi);
        hi = j;
      }
    }
    for (int k = lo + 1; k <= hi; ++k) {
      const float key = keys[k];
      const int item = items[k];
      int m = k - 1;
      // The comparison is strict, so an entry stops behind its equals. The test on m comes first
      // and keeps the keys from being read below lo.
      while (m >= lo && before(key, item, keys[m], items[m])) {
        keys[m + 1] = keys[m];
        items[m + 1] = items[m];
        --m;
      }
      keys[m + 1] = key;
      items[m + 1] = item;
    }
  }
}

// Sets capacities only and leaves the sizes alone; the later assign and resize calls then stay
// within memory already held. A table that gains entries elsewhere must have its bound raised here
// too.
void detail::hlhs_reserve_work() {
  HlhsRecord& r = hlhs();
  // By polygon (from 1, with room for the working entries and two spare).
  const std::size_t polygons = static_cast<std::size_t>(kHlhsPolygonLimit) + 2;
  for (std::vector<int>* v : {&r.depth_order, &r.depth_position, &r.depth_before, &r.rank, &r.struck, &r.candidates,
                              &r.column_first, &r.column_last, &r.row_first, &r.row_last, &r.by_xmin, &r.by_ymin,
                              &r.cell_candidates, &r.line_candidates, &r.grid.seen, &r.grid.large})
    v->reserve(polygons);
  for (detail::HlhsSweep* w : {&r.sweep_x, &r.sweep_y})
    for (std::vector<int>* v :
         {&w->min_position, &w->max_position, &w->min_before_max, &w->max_before_min, &w->by_max, &w->suffix_min})
      v->reserve(polygons);
  for (std::vector<detail::HlhsPlacing>* v : {&r.by_depth, &r.by_xmax, &r.by_ymax, &r.placings}) v->reserve(polygons);
  r.overlap.reserve(polygons);
  r.cell_boxes.reserve(5 * polygons);
  // One entry per bucket at the largest grid, 256 * 256, and one more for the end of the last
  // bucket.
  r.grid.start.reserve(static_cast<std::size_t>(detail::kHlhsGridSide) * detail::kHlhsGridSide + 1);
  r.grid.items.reserve(static_cast<std::size_t>(detail::kHlhsGridItems));
  // The sorts: every polygon's two keys, or every line piece's one.
  const std::size_t keys = std::max(2 * polygons, static_cast<std::size_t>(kHlhsLineLimit) + 1);
  r.sort_keys.reserve(keys);
  r.sort_items.reserve(keys);
  // Each waiting range takes two entries, so this holds 64 ranges, more than an int count can make
  // wait.
  r.sort_stack.reserve(2 * 64);
  r.stack.reserve(static_cast<std::size_t>(kHlhsStackPieces));
  r.line_stack.reserve(static_cast<std::size_t>(kHlhsStackPieces) + 1);
  // One cut: a piece of at most a working slot against an occluder of at most as many, with the
  // crossings inserted into both outlines.
  const auto outline = static_cast<std::size_t>(kHlhsSlotVertices + 2 * (detail::kHlhsCrossingLimit + 1));
  for (std::vector<int>* v : {&r.piece_edges, &r.occluder_edges}) v->reserve(outline);
  r.crossings.reserve(detail::kHlhsCrossingLimit + 1);
  r.nodes.reserve(detail::kHlhsCrossingLimit + 1);
  r.piece_outline.reserve(outline);
  r.occluder_outline.reserve(outline);
  r.built.reserve(2 * outline);
  r.parts.reserve(outline);
  for (std::vector<int>* v : {&r.built_ends, &r.part_ends}) v->reserve(detail::kHlhsCrossingLimit + 1);
  r.clip_in.reserve(2 * outline);
  r.clip_out.reserve(2 * outline);
  for (std::vector<float>& v : r.window) v.reserve(outline);
  r.line_cuts.reserve(detail::kHlhsCrossingLimit + 2);
  r.line_intervals.reserve(detail::kHlhsCrossingLimit + 2);
}

// Works on r.collected, which must be set beforehand, and leaves new_polygons for the caller to
// clear.
void detail::hlhs_prepare_sorts() {
  prepare_sorts(hlhs());
}

void detail::hlhs_error(int code, int value) {
  ERRREP(code, value);
}

// Each of the two flags lets one report through until the next INSHID clears it; any code other
// than kHlhsTooComplex shares the second flag. The call state goes back to the one saved at INSHID
// before reporting, because drawing may have changed it in between.
void detail::hlhs_cut_error(int code, int value) {
  HlhsRecord& r = hlhs();
  bool& reported = code == kHlhsTooComplex ? r.reported_complex : r.reported_split;
  if (reported) return;
  reported = true;
  restore_call(r.call_routine, r.call_number);
  ERRREP(code, value);
}

void INSHID(std::span<const int> options, int count) {
  if (!ENTCHK(kInshidRoutine, 0)) return;
  HlhsRecord& r = hlhs();
  HlhsState& s = r.state;
  if (!s.initiated) {
    detail::hlhs_error(kHlhsNotInitiated, 0);
    return;
  }
  const GraphicsCallState& call = graphics_call_state();
  // Taken before any other core routine is called, since those may change the call state. It is
  // put back after the set-up, before a cutting error and at the end.
  r.call_routine = call[callstate::kRoutine];
  r.call_number = call[callstate::kCallNumber];
  r.reported_complex = false;
  r.reported_split = false;

  // What the resolution switches, saved to be put back.
  WindowState& window = window_state();
  // From here to the end there is no return, so whatever is switched below is put back on every
  // path. An early exit added in between would have to do the same.
  const bool clipping = window.clipping;
  const int collecting = run_switch(kHiddenLineSwitch);
  // Must be read before the edge colour is set to -1, or the caller's edge colour would be lost.
  const detail::HlhsCoreWords core = detail::hlhs_core_words();
  window.clipping = false;
  run_switch(kHiddenLineSwitch) = 0;
  detail::hlhs_set_edge_colour(-1);
  BGNTRN();
  IDEN();
  restore_call(r.call_routine, r.call_number);

  make_inverse(s);
  r.collected = s.polygon_count;
  // The working area begins right behind the collected vertices. This has to be set before the
  // stack's top, which slot_first computes from it: the stack starts after the three working
  // slots.
  r.slot_vertex = s.next_vertex;
  r.stack_count = 0;
  r.stack_top = detail::slot_first(3);
  r.stack.resize(static_cast<std::size_t>(kHlhsStackPieces));
  // Without new polygons the orders, marks and pairs of the previous resolution are used again, so
  // a polygon marked then stays marked.
  if (s.new_polygons) prepare_sorts(r);
  s.new_polygons = false;
  r.options = decode(options, count);
  // Chosen once here for everything drawn in this mode; the caller's colour comes back with the
  // saved core words.
  if (r.options.colour_mode == 3) detail::hlhs_select_colour(1);

  const int n = r.collected;
  if (r.options.painter) {
    paint(r);
  } else {
    if (r.options.polygons) {
      // Filled completely before the first polygon is resolved, so that any two polygons can be
      // compared by their turn.
      r.rank.assign(static_cast<std::size_t>(n) + 1, 0);
      for (int p = 1; p <= n; ++p) {
        const int place = r.depth_position[static_cast<std::size_t>(p)];
        // The exact inverse of the loop below. With five polygons, the one at depth place 2 has
        // rank 2 from the front and 4 from the back, and the backward loop reaches it at k = 4.
        r.rank[static_cast<std::size_t>(p)] = r.options.front_first ? place : n + 1 - place;
      }
      for (int k = 1; k <= n; ++k) {
        const int p = r.depth_order[static_cast<std::size_t>(r.options.front_first ? k : n + 1 - k)];
        // The mark is read at the polygon's own turn, so one set during an earlier turn still
        // takes effect.
        if (s.marks[static_cast<std::size_t>(p)] != -1) detail::hlhs_resolve_polygon(p);
      }
    }
    if (r.options.lines && s.line_count > 0) detail::hlhs_resolve_lines();
    // Comes after the lines are resolved. The cells' first and last entries are cleared with the
    // count, as they would otherwise still refer to lines that are gone.
    if (r.options.empty_lines) {
      s.line_count = 0;
      s.cell_first.fill(0);
      s.cell_last.fill(0);
    }
  }

  run_switch(kHiddenLineSwitch) = collecting;
  window.clipping = clipping;
  detail::hlhs_restore_core(core);
  ENDTRN();
  // Comes last because the restoring calls and ENDTRN may themselves change the call state.
  restore_call(r.call_routine, r.call_number);
}

}  // namespace korval
