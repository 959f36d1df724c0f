// The display file's hit search: which visible, pick-sensitive picture of the
// current device lies under a position or inside a polygon, and under which
// pick names (requests 5, 7 and 9 of DSPFIL).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/dspitems.h"

namespace korval::detail {

namespace {

constexpr float kUnits = 8192.0F;
constexpr float kHalfUnits = 4096.0F;

// The most vertices of a hit polygon, and the box a new polygon starts from.
constexpr int kMostVertices = 10000;
constexpr std::array<int, 4> kEmptyBox = {10000, -10000, 10000, -10000};

// The deepest pick path kept.
constexpr int kPathNames = 9;

// Aperture values: at least -10 a point search; below -20 and below -30 the second and third
// polygon kinds.
constexpr float kPointSearch = -10.0F;
constexpr float kSecondKind = -20.0F;
constexpr float kThirdKind = -30.0F;

// The value sent with 'J'.
constexpr int kExtentValue = 5;

SearchState& search() {
  return display_file().search;
}

// The search rectangle held apart, as loops keep it in registers.
struct Box {
  int xmin, xmax, ymin, ymax;
  // The region code of a point: 1 left, 8 right, 2 below, 4 above.
  int code(int x, int y) const {
    return (x < xmin ? 1 : 0) | (x > xmax ? 8 : 0) | (y < ymin ? 2 : 0) | (y > ymax ? 4 : 0);
  }
};

// The region code of a point against the search rectangle.
inline int region(const SearchState& s, int x, int y) {
  return Box{s.xmin, s.xmax, s.ymin, s.ymax}.code(x, y);
}

// The distance test of a segment whose ends lie outside the rectangle on no common side.
inline bool near_line(const SearchState& s, int x1, int y1, int x2, int y2) {
  if (y1 == y2) return false;
  const double k = static_cast<double>(x2 - x1) / (y2 - y1);
  const double u = x1 - s.x + static_cast<double>(s.y - y1) * k;
  return std::abs(u) <= s.ax + std::abs(s.ay * k);
}

// A segment hits the search rectangle.
inline bool segment_hit(const SearchState& s, int x1, int y1, int x2, int y2) {
  const int c1 = region(s, x1, y1);
  const int c2 = region(s, x2, y2);
  if ((c1 & c2) != 0) return false;
  if (c1 == 0 || c2 == 0 || c1 * c2 == 8) return true;
  return near_line(s, x1, y1, x2, y2);
}

// Whether an edge from (x1, y1) to (x2, y2) counts for the crossing number of (x, y).
inline bool edge_counts(int x1, int y1, int x2, int y2, int x, int y) {
  const int lo = std::min(y1, y2);
  const int hi = std::max(y1, y2);
  if (!(y > lo && y <= hi)) return false;
  if (x1 == x2) return x1 < x;
  const double at = x1 + static_cast<double>(y - y1) * (x2 - x1) / (y2 - y1);
  return static_cast<long long>(std::trunc(at)) <= x;
}

// (x, y) inside the hit polygon by the crossing number.
bool in_polygon(const SearchState& s, int x, int y) {
  if (x < s.box[0] || x > s.box[1] || y < s.box[2] || y > s.box[3]) return false;
  bool odd = false;
  const auto& v = s.polygon;
  for (std::size_t i = 0; i + 1 < v.size(); ++i)
    if (edge_counts(v[i][0], v[i][1], v[i + 1][0], v[i + 1][1], x, y)) odd = !odd;
  return odd;
}

// The side of c from the line a-b: +1, -1 or 0.
inline int side(long long ax, long long ay, long long bx, long long by, long long cx, long long cy) {
  const long long cross = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  return (cross > 0) - (cross < 0);
}

// Segments p1-p2 and q1-q2 meet.
inline bool segments_meet(int p1x, int p1y, int p2x, int p2y, int q1x, int q1y, int q2x, int q2y) {
  if (std::max(p1x, p2x) < std::min(q1x, q2x) || std::max(q1x, q2x) < std::min(p1x, p2x) ||
      std::max(p1y, p2y) < std::min(q1y, q2y) || std::max(q1y, q2y) < std::min(p1y, p2y))
    return false;
  const int d1 = side(q1x, q1y, q2x, q2y, p1x, p1y);
  const int d2 = side(q1x, q1y, q2x, q2y, p2x, p2y);
  const int d3 = side(p1x, p1y, p2x, p2y, q1x, q1y);
  const int d4 = side(p1x, p1y, p2x, p2y, q2x, q2y);
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  // An end on the other segment's line meets it only where it lies within that segment's box.
  const auto within = [](int ax, int ay, int bx, int by, int cx, int cy) {
    return std::min(ax, bx) <= cx && cx <= std::max(ax, bx) && std::min(ay, by) <= cy && cy <= std::max(ay, by);
  };
  return (d1 == 0 && within(q1x, q1y, q2x, q2y, p1x, p1y)) || (d2 == 0 && within(q1x, q1y, q2x, q2y, p2x, p2y)) ||
         (d3 == 0 && within(p1x, p1y, p2x, p2y, q1x, q1y)) || (d4 == 0 && within(p1x, p1y, p2x, p2y, q2x, q2y));
}

// A segment crosses an edge of the hit polygon.
bool crosses_polygon(const SearchState& s, int x1, int y1, int x2, int y2) {
  if (std::max(x1, x2) < s.box[0] || std::min(x1, x2) > s.box[1] || std::max(y1, y2) < s.box[2] ||
      std::min(y1, y2) > s.box[3])
    return false;
  const auto& v = s.polygon;
  for (std::size_t i = 0; i + 1 < v.size(); ++i)
    if (segments_meet(x1, y1, x2, y2, v[i][0], v[i][1], v[i + 1][0], v[i + 1][1])) return true;
  return false;
}

// What a primitive is in a search: a hit, inside (the third kind), outside, or nothing.
enum class Verdict { None, Hit, Inside, Outside };

// A drawn segment in a polygon search.
Verdict polygon_segment(const SearchState& s, int x1, int y1, int x2, int y2) {
  const int c1 = region(s, x1, y1);
  const int c2 = region(s, x2, y2);
  if (!s.below20) {
    if ((c1 & c2) != 0) return Verdict::None;
    if (c1 * c2 == 8) return Verdict::Hit;
    if (c1 != 0 && c2 != 0 && !near_line(s, x1, y1, x2, y2)) return Verdict::None;
    if (crosses_polygon(s, x1, y1, x2, y2)) return Verdict::Hit;
    return c1 == 0 && c2 == 0 && in_polygon(s, x2, y2) ? Verdict::Hit : Verdict::None;
  }
  const bool inside = c1 == 0 && c2 == 0 && !crosses_polygon(s, x1, y1, x2, y2) && in_polygon(s, x2, y2);
  if (!inside) return Verdict::Outside;
  return s.below30 ? Verdict::Inside : Verdict::Hit;
}

// A drawn point tested alone.
Verdict single_point(const SearchState& s, int x, int y) {
  if (s.point) return region(s, x, y) == 0 ? Verdict::Hit : Verdict::None;
  if (in_polygon(s, x, y)) return s.below30 ? Verdict::Inside : Verdict::Hit;
  return s.below20 ? Verdict::Outside : Verdict::None;
}

// A text's parallelogram as the device measures it ('J'): corners from the current position (cx, cy)
// spanned by the answered vectors, the first corner repeated, and its bounding box. dx, dy and ux, uy
// are the ends of the text's direction and up vectors; stored units throughout.
struct TextBox {
  std::array<std::array<int, 2>, 5> corner;
  int x0, x1, y0, y1;
  // (x, y) inside the box and the parallelogram (the crossing number over its edges).
  bool holds(int x, int y) const {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    bool odd = false;
    for (std::size_t i = 0; i + 1 < corner.size(); ++i)
      if (edge_counts(corner[i][0], corner[i][1], corner[i + 1][0], corner[i + 1][1], x, y)) odd = !odd;
    return odd;
  }
};

// Asks the device for the extent of text codes (chars of them) with the vectors words 1-4 hold.
void ask_extent(int chars) {
  DriverBlock& b = driver_block();
  b.status = chars;
  b.control = control_word(kExtentValue, kTextExtentLetter);
  DRVDSP(kControlRequest);
}

// The box of text order o at (cx, cy); the first text measured for a walk's extents becomes its
// probe (when probe is given and not set).
TextBox measure_text(const StoredOrder& o, int cx, int cy, int dx, int dy, int ux, int uy,
                     TextProbe* probe = nullptr) {
  DriverBlock& b = driver_block();
  const int chars = std::min(o.value, 2 * o.count);
  for (int k = 0; k < chars; ++k) {
    const std::uint32_t pair = o.items[static_cast<std::size_t>(k / 2)];
    b.item(k + 1) = static_cast<std::int32_t>(k % 2 == 0 ? (pair >> 8) & 127u : pair & 127u);
  }
  if (probe != nullptr && !probe->set) probe->codes.assign(&b.item(1), &b.item(1) + chars);
  b.word(1) = word_of(static_cast<float>(dx - cx) / kUnits);
  b.word(2) = word_of(static_cast<float>(dy - cy) / kUnits);
  b.word(3) = word_of(static_cast<float>(ux - cx) / kUnits);
  b.word(4) = word_of(static_cast<float>(uy - cy) / kUnits);
  const std::array<std::int32_t, 4> asked = {b.word(1), b.word(2), b.word(3), b.word(4)};
  ask_extent(chars);
  if (probe != nullptr && !probe->set) {
    probe->set = true;
    probe->asked = asked;
    probe->answer = {b.word(1), b.word(2), b.word(3), b.word(4)};
  }
  const auto at = [&](int n) { return static_cast<int>(std::lround(real_of(b.word(n)) * kUnits)); };
  const int vx = at(1), vy = at(2), wx = at(3), wy = at(4);
  TextBox t;
  t.corner = {{{cx, cy}, {cx + vx, cy + vy}, {cx + vx + wx, cy + vy + wy}, {cx + wx, cy + wy}, {cx, cy}}};
  t.x0 = t.x1 = cx;
  t.y0 = t.y1 = cy;
  for (const auto& c : t.corner) {
    t.x0 = std::min(t.x0, c[0]);
    t.x1 = std::max(t.x1, c[0]);
    t.y0 = std::min(t.y0, c[1]);
    t.y1 = std::max(t.y1, c[1]);
  }
  return t;
}

// Tests the pictures of a walk.
class Tester {
 public:
  explicit Tester(SearchState& s) : s_(s), levels_(s.levels) {}

  // Tests one picture; resume (an order number, 0 none) leaves testing off until the first
  // pick-name order at or after it. -1 a hit (the hit record set), 1 none, 0 the picture's stream
  // broke off.
  int run(const PictureEntry& e, int resume) {
    levels_.clear();
    sensitivity_ = 1;
    testing_ = resume == 0;
    points_ = false;
    area_ = 0;
    have_pixels_ = false;
    have_code_ = false;
    cx_ = cy_ = dir_x_ = dir_y_ = up_x_ = up_y_ = 0;
    entry_ = &e;
    ItemReader reader;
    reader.start(e.record.base, e.record.index + kPictureHeaderWords, e.last);
    StoredOrder o;
    std::uint32_t t = 0;
    bool have_t = false;  // t holds the next order word already
    for (int n = 1;;) {
      if (!have_t && !reader.item(t)) return 1;
      have_t = false;
      if (t == 0) continue;  // the empty half of a picture's last word
      if ((t & 15u) == kPointOrder && t < kLongPoint) {
        // A short point, the common order.
        std::uint32_t x = 0, y = 0;
        if (!reader.item(x) || !reader.item(y)) return 0;
        const int subtype = static_cast<int>((t >> 4) & 15u);
        if (subtype != kDrawPoint || !s_.point || points_ || area_ != 0 || !active()) {
          if (point(subtype, static_cast<int>(x) + e.tx, static_cast<int>(y) + e.ty, n)) return -1;
          ++n;
          continue;
        }
        // A run of draws tested in a point search, the commonest work, kept in registers and read
        // in place (nothing is called in it): each segment's start has the region code of the end
        // before.
        const Box box{s_.xmin, s_.xmax, s_.ymin, s_.ymax};
        const std::int32_t* words = reader.words();
        const int end = reader.end();
        int k = reader.position();
        int cx = cx_, cy = cy_;
        int c1 = have_code_ ? code_ : box.code(cx, cy);
        for (;;) {
          const int px = static_cast<int>(x) + e.tx, py = static_cast<int>(y) + e.ty;
          const int c2 = box.code(px, py);
          if ((c1 & c2) == 0 && (c1 == 0 || c2 == 0 || c1 * c2 == 8 || near_line(s_, cx, cy, px, py))) {
            hit(n);
            return -1;
          }
          cx = px;
          cy = py;
          c1 = c2;
          ++n;
          if (k + 3 > end) {
            if (k == end) return 1;
            t = ItemReader::item_of(words, k++);
            if (t != static_cast<std::uint32_t>(order_csv(kPointOrder, kDrawPoint, 0))) break;
            return 0;  // a draw cut short
          }
          ItemReader::three_of(words, k, t, x, y);
          ++k;
          if (t != static_cast<std::uint32_t>(order_csv(kPointOrder, kDrawPoint, 0))) break;
          k += 2;
        }
        reader.seek(k);
        cx_ = cx;
        cy_ = cy;
        code_ = c1;
        have_code_ = true;
        have_t = true;
        continue;
      }
      const ReadResult got = reader.order_after(t, o);
      if (got != ReadResult::Order) return got == ReadResult::End ? 1 : 0;
      if (!testing_ && o.order_class == kPickNameOrder && n >= resume) testing_ = true;
      if (take(o, n)) return -1;
      ++n;
    }
  }

 private:
  bool active() const { return testing_ && !levels_.empty() && sensitivity_ == 1 && levels_.back().testable; }

  // Keeps the hit: the picture's identifier and the names open (with the closing level).
  bool hit(int order) {
    s_.hit.fill(0);
    s_.hit[0] = static_cast<int>(entry_->word & static_cast<std::uint32_t>(kPictureIdentifierBits));
    const std::size_t names = std::min<std::size_t>(levels_.size(), kPathNames);
    for (std::size_t i = 0; i < names; ++i) s_.hit[i + 1] = levels_[i].name;
    s_.hit_order = order;
    return true;
  }

  // Acts on a primitive's verdict; true on a hit.
  bool judge(Verdict v, int order) {
    if (!active()) return false;
    switch (v) {
      case Verdict::Hit:
        return hit(order);
      case Verdict::Inside:
        levels_.back().inside = true;
        return false;
      case Verdict::Outside:
        levels_.back().outside = true;
        return false;
      default:
        return false;
    }
  }

  // The test point of an area: the position, or the polygon's first vertex.
  void test_point(int& x, int& y) const {
    if (s_.point || s_.polygon.empty()) {
      x = s_.x;
      y = s_.y;
    } else {
      x = s_.polygon[0][0];
      y = s_.polygon[0][1];
    }
  }

  bool draw(int x, int y, int order) {
    const int x1 = cx_, y1 = cy_;
    cx_ = x;
    cy_ = y;
    if (s_.point && !points_ && area_ == 0) {
      // The common test, a segment against the rectangle; its start's region code is the end's of
      // the draw before.
      const int c1 = have_code_ ? code_ : region(s_, x1, y1);
      const int c2 = region(s_, x, y);
      code_ = c2;
      have_code_ = true;
      if ((c1 & c2) != 0 || !active()) return false;
      if (c1 == 0 || c2 == 0 || c1 * c2 == 8 || near_line(s_, x1, y1, x, y)) return hit(order);
      return false;
    }
    have_code_ = false;
    if (area_ != 0 && area_ != 2) {
      int tx = 0, ty = 0;
      test_point(tx, ty);
      if (edge_counts(x1, y1, x, y, tx, ty)) crossings_ = !crossings_;
    }
    if (!active()) return false;
    if (points_) return judge(single_point(s_, x, y), order);
    if (s_.point) return judge(segment_hit(s_, x1, y1, x, y) ? Verdict::Hit : Verdict::None, order);
    return judge(polygon_segment(s_, x1, y1, x, y), order);
  }

  bool area(int value, int order) {
    if (value != 0) {
      area_ = value;
      crossings_ = false;
      ax_ = cx_;
      ay_ = cy_;
      return false;
    }
    const bool odd = crossings_ && area_ != 2;
    area_ = 0;
    if (!active()) return false;
    if (s_.point) return odd && hit(order);
    if (odd && !s_.below30) return hit(order);
    if (in_polygon(s_, ax_, ay_)) return judge(s_.below30 ? Verdict::Inside : Verdict::Hit, order);
    return false;
  }

  bool text(const StoredOrder& o, int order) {
    if (!active()) return false;
    const TextBox box = measure_text(o, cx_, cy_, dir_x_, dir_y_, up_x_, up_y_);
    const auto& corner = box.corner;
    const int x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1;
    const auto inside = [&](int x, int y) { return box.holds(x, y); };
    if (s_.point) return judge(inside(s_.x, s_.y) ? Verdict::Hit : Verdict::None, order);
    const bool first_kind = !s_.below20;
    if (x1 < s_.box[0] || x0 > s_.box[1] || y1 < s_.box[2] || y0 > s_.box[3])
      return judge(first_kind ? Verdict::None : Verdict::Outside, order);
    for (std::size_t i = 0; i + 1 < corner.size(); ++i)
      if (crosses_polygon(s_, corner[i][0], corner[i][1], corner[i + 1][0], corner[i + 1][1]))
        return judge(first_kind ? Verdict::Hit : Verdict::Outside, order);
    if (in_polygon(s_, cx_, cy_)) return judge(s_.below30 ? Verdict::Inside : Verdict::Hit, order);
    if (first_kind && !s_.polygon.empty() && inside(s_.polygon[0][0], s_.polygon[0][1])) return hit(order);
    return judge(first_kind ? Verdict::None : Verdict::Outside, order);
  }

  bool cells(const StoredOrder& o, int order) {
    if (!active() || o.count < 2) return false;
    if (!have_pixels_) {
      pixel_size(px_, py_);
      have_pixels_ = true;
    }
    const auto pixels = [](int units, float size) {
      return static_cast<int>(std::floor(units / kUnits / size));
    };
    const int first = static_cast<int>(o.items[0]) + pixels(entry_->tx, px_);
    const int row = static_cast<int>(o.items[1]) + pixels(entry_->ty, py_);
    const int last = first + std::max(o.count - 2, 1) - 1;
    const int xmin = pixels(s_.xmin, px_), xmax = pixels(s_.xmax, px_);
    const int ymin = pixels(s_.ymin, py_), ymax = pixels(s_.ymax, py_);
    const bool overlaps = last >= xmin && first <= xmax && row >= ymin && row <= ymax;
    if (s_.point || !s_.below20) return judge(overlaps ? Verdict::Hit : Verdict::None, order);
    return judge(overlaps ? (s_.below30 ? Verdict::Inside : Verdict::Hit) : Verdict::Outside, order);
  }

  // A point of subtype at (x, y), order number n; true on a hit.
  bool point(int subtype, int x, int y, int n) {
    if (subtype == kDrawPoint) return draw(x, y, n);
    if (subtype == kBaselinePoint) {
      dir_x_ = x;
      dir_y_ = y;
    } else if (subtype == kUpVectorPoint) {
      up_x_ = x;
      up_y_ = y;
    } else if (subtype <= 2) {
      cx_ = x;
      cy_ = y;
      have_code_ = false;
    }
    return false;
  }

  // Takes order number n; true on a hit.
  bool take(const StoredOrder& o, int n) {
    switch (o.order_class) {
      case kPickNameOrder: {
        if (o.value != 0) {
          levels_.push_back(PickLevel{o.value, sensitivity_ == 1, false, false});
          return false;
        }
        if (levels_.empty()) return false;
        const bool closing_hit = testing_ && s_.below30 && !s_.point && levels_.back().testable &&
                                 levels_.back().inside && !levels_.back().outside;
        if (closing_hit) return hit(n);
        const PickLevel done = levels_.back();
        levels_.pop_back();
        if (!levels_.empty()) {
          levels_.back().inside |= done.inside;
          levels_.back().outside |= done.outside;
        }
        return false;
      }
      case kPointOrder:
        return point(o.subtype, o.x + entry_->tx, o.y + entry_->ty, n);
      case kTextOrder:
        return text(o, n);
      case kAttributeOrder:
        if (o.subtype == kLineTypeAttribute)
          points_ = o.value == 2;
        else if (o.subtype == kPickControlAttribute)
          sensitivity_ = o.value;
        else if (o.subtype == kFillStyleAttribute)
          return area(o.value, n);
        return false;
      case kColourOrder:
        return o.subtype >= 4 && o.subtype <= 8 && cells(o, n);
      default:
        return false;
    }
  }

  SearchState& s_;
  const PictureEntry* entry_ = nullptr;
  std::vector<PickLevel>& levels_;
  int sensitivity_ = 1;
  bool testing_ = true;
  bool points_ = false;
  int area_ = 0;
  bool crossings_ = false;
  int ax_ = 0, ay_ = 0;
  int cx_ = 0, cy_ = 0;
  int code_ = 0;            // the region code of (cx_, cy_) in a point search
  bool have_code_ = false;  //   when it is known
  int dir_x_ = 0, dir_y_ = 0, up_x_ = 0, up_y_ = 0;
  bool have_pixels_ = false;
  float px_ = 1.0F, py_ = 1.0F;
};

// The rectangle holding every point at which a point search can find picture e: the ends of its
// segments (a segment whose ends lie beyond one side of the search rectangle never hits), its single
// points and the boxes of its texts as the device measures them, translated. False when a point
// search can find it elsewhere (cell arrays and areas hit by what they cover) or its stream breaks
// off.
bool extent_of(const PictureEntry& e, std::array<int, 4>& box) {
  box = {INT_MAX, INT_MIN, INT_MAX, INT_MIN};
  const auto take = [&box](int x, int y) {
    box = {std::min(box[0], x), std::max(box[1], x), std::min(box[2], y), std::max(box[3], y)};
  };
  ItemReader reader;
  reader.start(e.record.base, e.record.index + kPictureHeaderWords, e.last);
  StoredOrder o;
  int cx = 0, cy = 0;                  // the current position, as the tester keeps it
  int dx = 0, dy = 0, ux = 0, uy = 0;  // the ends of the text vectors
  for (;;) {
    const ReadResult got = reader.order(o);
    if (got == ReadResult::End) return true;
    if (got != ReadResult::Order) return false;
    switch (o.order_class) {
      case kPointOrder: {
        const int x = o.x + e.tx, y = o.y + e.ty;
        if (o.subtype == kDrawPoint) {
          take(cx, cy);
          take(x, y);
          cx = x;
          cy = y;
        } else if (o.subtype == kBaselinePoint) {
          dx = x;
          dy = y;
        } else if (o.subtype == kUpVectorPoint) {
          ux = x;
          uy = y;
        } else if (o.subtype <= 2) {
          cx = x;
          cy = y;
        }
        break;
      }
      case kTextOrder: {
        WalkCache* kept = search().kept;
        const TextBox t = measure_text(o, cx, cy, dx, dy, ux, uy, kept != nullptr ? &kept->probe : nullptr);
        take(t.x0, t.y0);
        take(t.x1, t.y1);
        break;
      }
      case kColourOrder:
        if (o.subtype >= 4 && o.subtype <= 8) return false;
        break;
      case kAttributeOrder:
        if (o.subtype == kFillStyleAttribute && o.value != 0) return false;
        break;
      default:
        break;
    }
  }
}

// Whether a point search can find picture e by its extent: 1 when it has one, 2 when it is always
// tested.
int extent_kind(const PictureEntry& e) {
  if (e.extent_known == 0) e.extent_known = extent_of(e, e.extent) ? 1 : 2;
  return e.extent_known;
}

// A point search cannot find picture e: its extent lies off the search rectangle.
bool off_search(const SearchState& s, const PictureEntry& e) {
  return extent_kind(e) == 1 &&
         (e.extent[1] < s.xmin || e.extent[0] > s.xmax || e.extent[3] < s.ymin || e.extent[2] > s.ymax);
}

// Asks the device again for the extent of the walk's probe text; another answer than before drops
// every extent found and the grid.
void check_measures(WalkCache& walk) {
  TextProbe& p = walk.probe;
  if (!p.set) return;
  DriverBlock& b = driver_block();
  for (std::size_t k = 0; k < p.codes.size(); ++k) b.item(static_cast<int>(k) + 1) = p.codes[k];
  for (int n = 1; n <= 4; ++n) b.word(n) = p.asked[static_cast<std::size_t>(n - 1)];
  ask_extent(static_cast<int>(p.codes.size()));
  if (std::array<std::int32_t, 4>{b.word(1), b.word(2), b.word(3), b.word(4)} == p.answer) return;
  p.set = false;
  walk.grid.built = false;
  for (const PictureEntry& e : walk.pictures) e.extent_known = 0;
}

// A picture whose extent covers more cells than this is always tested.
constexpr long long kMostCells = 64;

// The cell of a coordinate along an axis from lower in cells of size, clamped to 0 to count - 1.
int cell_of(long long v, int lower, int size, int count) {
  const long long c = (v - lower) / size;
  return static_cast<int>(std::clamp<long long>(v < lower ? -1 : c, 0, count - 1));
}

// Builds the grid of a walk: every picture's extent found, cells about the size of an average
// extent and about as many as the pictures that have one (at most 4096 a side).
void build_grid(WalkCache& walk) {
  ExtentGrid& g = walk.grid;
  g.built = true;
  g.nx = g.ny = 0;
  g.starts.clear();
  g.members.clear();
  g.always.clear();
  const std::vector<PictureEntry>& pictures = walk.pictures;
  long long known = 0, width = 0, height = 0;
  int xmin = INT_MAX, xmax = INT_MIN, ymin = INT_MAX, ymax = INT_MIN;
  for (const PictureEntry& e : pictures) {
    if (extent_kind(e) != 1) continue;
    ++known;
    width += static_cast<long long>(e.extent[1]) - e.extent[0] + 1;
    height += static_cast<long long>(e.extent[3]) - e.extent[2] + 1;
    xmin = std::min(xmin, e.extent[0]);
    xmax = std::max(xmax, e.extent[1]);
    ymin = std::min(ymin, e.extent[2]);
    ymax = std::max(ymax, e.extent[3]);
  }
  if (known > 0) {
    const double w = static_cast<double>(xmax) - xmin + 1, h = static_cast<double>(ymax) - ymin + 1;
    const double side = std::sqrt(w * h / static_cast<double>(known));
    constexpr double kMostSide = 4096;
    const double cw = std::max({side, static_cast<double>(width / known), w / kMostSide, 1.0});
    const double ch = std::max({side, static_cast<double>(height / known), h / kMostSide, 1.0});
    g.cell_w = static_cast<int>(std::min(std::ceil(cw), 2.0e9));
    g.cell_h = static_cast<int>(std::min(std::ceil(ch), 2.0e9));
    g.x0 = xmin;
    g.y0 = ymin;
    g.nx = static_cast<int>((static_cast<long long>(xmax) - xmin) / g.cell_w + 1);
    g.ny = static_cast<int>((static_cast<long long>(ymax) - ymin) / g.cell_h + 1);
  }
  const auto cells = [&g](const PictureEntry& e, int& i0, int& i1, int& j0, int& j1) {
    i0 = cell_of(e.extent[0], g.x0, g.cell_w, g.nx);
    i1 = cell_of(e.extent[1], g.x0, g.cell_w, g.nx);
    j0 = cell_of(e.extent[2], g.y0, g.cell_h, g.ny);
    j1 = cell_of(e.extent[3], g.y0, g.cell_h, g.ny);
    return static_cast<long long>(i1 - i0 + 1) * (j1 - j0 + 1) <= kMostCells;
  };
  // Two passes: the count of each cell, then its members in walk order.
  g.starts.assign(static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny) + 1, 0);
  int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    const PictureEntry& e = pictures[k];
    if (e.extent_known != 1 || !cells(e, i0, i1, j0, j1)) {
      g.always.push_back(static_cast<std::uint32_t>(k));
      continue;
    }
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) ++g.starts[static_cast<std::size_t>(j) * g.nx + i + 1];
  }
  for (std::size_t c = 1; c < g.starts.size(); ++c) g.starts[c] += g.starts[c - 1];
  g.members.resize(g.starts.back());
  std::vector<std::uint32_t> fill(g.starts.begin(), g.starts.end() - 1);
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    const PictureEntry& e = pictures[k];
    if (e.extent_known != 1 || !cells(e, i0, i1, j0, j1)) continue;
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i)
        g.members[fill[static_cast<std::size_t>(j) * g.nx + i]++] = static_cast<std::uint32_t>(k);
  }
}

// The walk positions a point search tests, ascending: the pictures listed in the cells its rectangle
// touches and those always tested.
void find_candidates(SearchState& s, WalkCache& walk) {
  if (!walk.grid.built) build_grid(walk);
  const ExtentGrid& g = walk.grid;
  std::vector<std::uint32_t>& found = s.candidates;
  found.clear();
  const bool touches = g.nx > 0 && s.xmax >= g.x0 && s.ymax >= g.y0 &&
                       (static_cast<long long>(s.xmin) - g.x0) / g.cell_w < g.nx &&
                       (static_cast<long long>(s.ymin) - g.y0) / g.cell_h < g.ny;
  if (touches) {
    const int i0 = cell_of(s.xmin, g.x0, g.cell_w, g.nx), i1 = cell_of(s.xmax, g.x0, g.cell_w, g.nx);
    const int j0 = cell_of(s.ymin, g.y0, g.cell_h, g.ny), j1 = cell_of(s.ymax, g.y0, g.cell_h, g.ny);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const std::size_t c = static_cast<std::size_t>(j) * g.nx + i;
        found.insert(found.end(), g.members.begin() + g.starts[c], g.members.begin() + g.starts[c + 1]);
      }
  }
  found.insert(found.end(), g.always.begin(), g.always.end());
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
}

// Walks the pictures at walk positions position(from) to position(count - 1), resuming inside the
// first after order resume; true on a hit (s.at its walk position, s.candidate_at its number).
template <typename Position>
bool walk_over(std::size_t from, std::size_t count, Position position, int resume) {
  SearchState& s = search();
  Tester tester(s);
  const std::vector<PictureEntry>& walk = *s.walk;
  for (std::size_t c = from; c < count; ++c) {
    const std::size_t i = position(c);
    if (s.point && off_search(s, walk[i])) continue;
    const int result = tester.run(walk[i], c == from ? resume : 0);
    if (result < 0) {
      s.at = i;
      s.candidate_at = c;
      s.running = true;
      return true;
    }
    if (result == 0) break;
  }
  s.running = false;
  return false;
}

// Walks on from picture at of the walk.
bool walk_from(std::size_t at, int resume) {
  return walk_over(at, search().walk->size(), [](std::size_t c) { return c; }, resume);
}

// The same walk over the candidates from the one at on: it finds what walk_from finds, as the
// pictures left out cannot be found.
bool walk_candidates(std::size_t at, int resume) {
  const std::vector<std::uint32_t>& candidates = search().candidates;
  return walk_over(at, candidates.size(), [&](std::size_t c) { return std::size_t{candidates[c]}; }, resume);
}

// Selects the window searched when it is not the slot's.
void select(int window) {
  if (window > 0 && window != current_window(current_slot()))
    send_word(order_csv(kDeviceWindowOrder, 3, window));
}

// Selects the slot's window again after the search.
void reselect(int window) {
  const int own = current_window(current_slot());
  if (window > 0 && window != own) send_word(order_csv(kDeviceWindowOrder, 3, own));
}

// The hit record, or zeros, into the order buffer from the order word on.
void answer(bool found) {
  DriverBlock& b = driver_block();
  const SearchState& s = search();
  for (int k = 1; k <= 10; ++k) b.item(k) = found ? s.hit[static_cast<std::size_t>(k - 1)] : 0;
}

}  // namespace

void hit_polygon() {
  SearchState& s = search();
  DriverBlock& b = driver_block();
  const int first = std::max(b.item(3), 1);
  const int given = b.item(4);
  const int count = std::min(std::abs(given), 58);
  if (first == 1) {
    s.polygon.clear();
    s.box = kEmptyBox;
    s.closed = false;
    s.vertices = 0;
    s.running = false;
  }
  for (int k = 0; k < count; ++k) {
    const int index = first - 1 + k;
    if (index >= kMostVertices) break;
    const int x = static_cast<int>(real_of(b.item(5 + 2 * k)) * kUnits);
    const int y = static_cast<int>(real_of(b.item(6 + 2 * k)) * kUnits);
    if (static_cast<int>(s.polygon.size()) <= index) s.polygon.resize(static_cast<std::size_t>(index) + 1);
    s.polygon[static_cast<std::size_t>(index)] = {x, y};
    s.box = {std::min(s.box[0], x), std::max(s.box[1], x), std::min(s.box[2], y), std::max(s.box[3], y)};
  }
  if (given > 0 && !s.polygon.empty()) {
    s.vertices = std::min(first + given - 1, static_cast<int>(s.polygon.size()));
    s.polygon.resize(static_cast<std::size_t>(s.vertices));
    s.polygon.push_back(s.polygon.front());
    s.closed = true;
    s.have_last = false;
  }
}

void search_hit() {
  SearchState& s = search();
  DriverBlock& b = driver_block();
  const float position_x = b.cap(1), position_y = b.cap(2);
  const float aperture_x = b.cap(3), aperture_y = b.cap(4);
  s.window = b.order_word() > 0 ? b.order_word() : -1;
  s.running = false;
  const int x = static_cast<int>(position_x * kUnits);
  const int y = static_cast<int>(position_y * kUnits);
  if (aperture_x >= kPointSearch) {
    s.point = true;
    s.x = x;
    s.y = y;
    s.ax = static_cast<int>(aperture_x * kHalfUnits);
    s.ay = static_cast<int>(aperture_y * kHalfUnits);
    s.xmin = s.x - s.ax;
    s.xmax = s.x + s.ax;
    s.ymin = s.y - s.ay;
    s.ymax = s.y + s.ay;
  } else {
    if (!s.closed) {
      answer(false);
      return;
    }
    s.point = false;
    if (s.have_last) {
      const int dx = x - s.last_x, dy = y - s.last_y;
      for (auto& v : s.polygon) v = {v[0] + dx, v[1] + dy};
      s.box = {s.box[0] + dx, s.box[1] + dx, s.box[2] + dy, s.box[3] + dy};
    }
    s.have_last = true;
    s.last_x = x;
    s.last_y = y;
    s.xmin = s.box[0];
    s.xmax = s.box[1];
    s.ymin = s.box[2];
    s.ymax = s.box[3];
    s.x = (s.xmin + s.xmax) / 2;
    s.y = (s.ymin + s.ymax) / 2;
    s.ax = (s.xmax - s.xmin) / 2;
    s.ay = (s.ymax - s.ymin) / 2;
    s.below20 = aperture_x < kSecondKind;
    s.below30 = aperture_x < kThirdKind;
  }
  select(s.window);
  WalkCache& walk = slot_walk(current_slot(), 3, s.window);
  s.walk = &walk.pictures;
  s.kept = &walk;
  s.generation = walk.generation;
  if (s.point) check_measures(walk);
  s.by_grid = s.point && !display_file().plain_search;
  if (s.by_grid) find_candidates(s, walk);
  const bool found = s.by_grid ? walk_candidates(0, 0) : walk_from(0, 0);
  reselect(s.window);
  answer(found);
}

void next_hit() {
  SearchState& s = search();
  if (!s.running || s.walk == nullptr) {
    driver_block().order_word() = -1;
    return;
  }
  select(s.window);
  // The candidates serve while the walk they came from is kept.
  const WalkCache& kept = display_file().walks[1];
  const bool by_grid = s.by_grid && s.walk == &kept.pictures && kept.generation == s.generation;
  const bool found = by_grid ? walk_candidates(s.candidate_at, s.hit_order) : walk_from(s.at, s.hit_order);
  reselect(s.window);
  answer(found);
}

void end_search() {
  search().running = false;
}

}  // namespace korval::detail
