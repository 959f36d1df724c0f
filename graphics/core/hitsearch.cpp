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
  return d1 == 0 || d2 == 0 || d3 == 0 || d4 == 0;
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

// One open pick-name level of a picture under test.
struct Level {
  int name = 0;
  bool testable = true;  // opened while the pick sensitivity was 1
  bool inside = false;   // the third kind: a primitive of it lay inside the polygon
  bool outside = false;  //   and one lay outside
};

// Tests the pictures of a walk.
class Tester {
 public:
  explicit Tester(SearchState& s) : s_(s) {}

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
    DriverBlock& b = driver_block();
    const int chars = std::min(o.value, 2 * o.count);
    for (int k = 0; k < chars; ++k) {
      const std::uint32_t pair = o.items[static_cast<std::size_t>(k / 2)];
      b.item(k + 1) = static_cast<std::int32_t>(k % 2 == 0 ? (pair >> 8) & 127u : pair & 127u);
    }
    b.status = chars;
    b.word(1) = word_of(static_cast<float>(dir_x_ - cx_) / kUnits);
    b.word(2) = word_of(static_cast<float>(dir_y_ - cy_) / kUnits);
    b.word(3) = word_of(static_cast<float>(up_x_ - cx_) / kUnits);
    b.word(4) = word_of(static_cast<float>(up_y_ - cy_) / kUnits);
    b.control = control_word(kExtentValue, kTextExtentLetter);
    DRVDSP(kControlRequest);
    const auto at = [&](int n) { return static_cast<int>(std::lround(real_of(b.word(n)) * kUnits)); };
    const int ux = at(1), uy = at(2), vx = at(3), vy = at(4);
    const std::array<std::array<int, 2>, 5> corner = {
        {{cx_, cy_}, {cx_ + ux, cy_ + uy}, {cx_ + ux + vx, cy_ + uy + vy}, {cx_ + vx, cy_ + vy}, {cx_, cy_}}};
    int x0 = corner[0][0], x1 = x0, y0 = corner[0][1], y1 = y0;
    for (const auto& c : corner) {
      x0 = std::min(x0, c[0]);
      x1 = std::max(x1, c[0]);
      y0 = std::min(y0, c[1]);
      y1 = std::max(y1, c[1]);
    }
    const auto inside = [&](int x, int y) {
      if (x < x0 || x > x1 || y < y0 || y > y1) return false;
      bool odd = false;
      for (std::size_t i = 0; i + 1 < corner.size(); ++i)
        if (edge_counts(corner[i][0], corner[i][1], corner[i + 1][0], corner[i + 1][1], x, y)) odd = !odd;
      return odd;
    };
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
          levels_.push_back(Level{o.value, sensitivity_ == 1, false, false});
          return false;
        }
        if (levels_.empty()) return false;
        const bool closing_hit = testing_ && s_.below30 && !s_.point && levels_.back().testable &&
                                 levels_.back().inside && !levels_.back().outside;
        if (closing_hit) return hit(n);
        const Level done = levels_.back();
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
  std::vector<Level> levels_;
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
// segments (a segment whose ends lie beyond one side of the search rectangle never hits) and its
// single points, translated. False when a point search can find it elsewhere (text, cell arrays
// and areas hit by what they cover) or its stream breaks off.
bool extent_of(const PictureEntry& e, std::array<int, 4>& box) {
  box = {INT_MAX, INT_MIN, INT_MAX, INT_MIN};
  const auto take = [&box](int x, int y) {
    box = {std::min(box[0], x), std::max(box[1], x), std::min(box[2], y), std::max(box[3], y)};
  };
  ItemReader reader;
  reader.start(e.record.base, e.record.index + kPictureHeaderWords, e.last);
  StoredOrder o;
  int cx = 0, cy = 0;  // the current position, as the tester keeps it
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
        } else if (o.subtype <= 2) {
          cx = x;
          cy = y;
        }
        break;
      }
      case kTextOrder:
        return false;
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

// A point search cannot find picture e: its extent lies off the search rectangle.
bool off_search(const SearchState& s, const PictureEntry& e) {
  if (e.extent_known == 0) e.extent_known = extent_of(e, e.extent) ? 1 : 2;
  return e.extent_known == 1 &&
         (e.extent[1] < s.xmin || e.extent[0] > s.xmax || e.extent[3] < s.ymin || e.extent[2] > s.ymax);
}

// Walks on from picture at (resuming inside it after order resume); true on a hit.
bool walk_from(std::size_t at, int resume) {
  SearchState& s = search();
  Tester tester(s);
  const std::vector<PictureEntry>& walk = *s.walk;
  for (std::size_t i = at; i < walk.size(); ++i) {
    if (s.point && off_search(s, walk[i])) continue;
    const int result = tester.run(walk[i], i == at ? resume : 0);
    if (result < 0) {
      s.at = i;
      s.running = true;
      return true;
    }
    if (result == 0) break;
  }
  s.running = false;
  return false;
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
  s.walk = &slot_pictures(current_slot(), 3, s.window);
  const bool found = walk_from(0, 0);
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
  const bool found = walk_from(s.at, s.hit_order);
  reselect(s.window);
  answer(found);
}

void end_search() {
  search().running = false;
}

}  // namespace korval::detail
