// The hidden-line and hidden-surface resolution against a brute-force
// reference: random scenes of triangles, quadrilaterals and lines (fixed seeds),
// and a curved mesh with webs in front of it and its element edges, resolved
// and compared at a fine grid of sample points and along the lines. No sample
// inside a drawn piece may be covered by a nearer polygon, and every sample
// whose nearest polygon is clear must lie in a drawn piece of it; a line is
// drawn exactly where no polygon lies in front of it. Samples within 0.1 of an
// outline, or where two depths are within 0.1, are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <random>
#include <sstream>
#include <vector>

#include "graphics/core/hidden.h"
#include "tests/graphics/hidden_fixture.h"

namespace korval {
namespace {

using testkit::drawn;
using testkit::DrawnPiece;
using testkit::hand_over;
using testkit::Point3;
using testkit::seen_codes;

constexpr double kPi = 3.14159265358979323846;

// The sample grid and its tolerances.
constexpr double kStep = 2.0;
constexpr double kOffset = 0.37;
constexpr double kNearOutline = 0.1;
constexpr double kNearDepth = 0.1;

// A polygon of the reference: its vertices and plane.
struct Outline {
  std::vector<std::array<double, 2>> points;
  double a = 0, b = 0, c = 1, d = 0;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  int polygon = 0;  // the collected polygon it is or belongs to
};

Outline outline_of(const std::vector<Point3>& points, int polygon) {
  Outline o;
  o.polygon = polygon;
  o.xmin = o.ymin = 1e30;
  o.xmax = o.ymax = -1e30;
  for (const Point3& p : points) {
    o.points.push_back({p.x, p.y});
    o.xmin = std::min<double>(o.xmin, p.x), o.xmax = std::max<double>(o.xmax, p.x);
    o.ymin = std::min<double>(o.ymin, p.y), o.ymax = std::max<double>(o.ymax, p.y);
  }
  return o;
}

bool inside(const Outline& o, double x, double y) {
  if (x < o.xmin || x > o.xmax || y < o.ymin || y > o.ymax) return false;
  bool in = false;
  const std::size_t n = o.points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& a = o.points[i];
    const auto& b = o.points[(i + 1) % n];
    if ((a[1] > y) == (b[1] > y)) continue;
    const double at = a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
    if (at > x) in = !in;
  }
  return in;
}

bool near_outline(const Outline& o, double x, double y) {
  if (x < o.xmin - kNearOutline || x > o.xmax + kNearOutline || y < o.ymin - kNearOutline ||
      y > o.ymax + kNearOutline)
    return false;
  const std::size_t n = o.points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& a = o.points[i];
    const auto& b = o.points[(i + 1) % n];
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double l = dx * dx + dy * dy;
    const double t = l > 0 ? std::clamp(((x - a[0]) * dx + (y - a[1]) * dy) / l, 0.0, 1.0) : 0.0;
    if (std::hypot(x - a[0] - t * dx, y - a[1] - t * dy) < kNearOutline) return true;
  }
  return false;
}

// Outlines in buckets of 40 x 40 units over -200 to 1200.
class Buckets {
 public:
  static constexpr int kSide = 35;
  static constexpr double kSize = 40.0, kOrigin = -200.0;
  void add(int index, const Outline& o) {
    for (int i = cell(o.xmin - 1); i <= cell(o.xmax + 1); ++i)
      for (int j = cell(o.ymin - 1); j <= cell(o.ymax + 1); ++j)
        lists_[static_cast<std::size_t>(i * kSide + j)].push_back(index);
  }
  const std::vector<int>& at(double x, double y) const {
    return lists_[static_cast<std::size_t>(cell(x) * kSide + cell(y))];
  }

 private:
  static int cell(double v) { return std::clamp(static_cast<int>((v - kOrigin) / kSize), 0, kSide - 1); }
  std::vector<std::vector<int>> lists_ = std::vector<std::vector<int>>(kSide * kSide);
};

// Compares the drawn pieces with the collected polygons at the samples of a grid, and the drawn
// parts of the lines with the collected line pieces at samples along them; the first failures are
// described in the result.
::testing::AssertionResult agrees(const std::string& scene) {
  const HlhsState& s = hlhs_state();
  std::vector<Outline> polygons, pieces;
  Buckets polygon_buckets, piece_buckets;
  for (int p = 1; p <= s.polygon_count; ++p) {
    const HlhsPolygon& g = s.polygons[static_cast<std::size_t>(p)];
    std::vector<Point3> points;
    for (int i = g.first; i < g.first + g.entries - 1; ++i) {
      const HlhsVertex& v = s.vertices[static_cast<std::size_t>(i)];
      points.push_back({v.x, v.y, v.z});
    }
    Outline o = outline_of(points, p);
    o.a = g.a, o.b = g.b, o.c = g.c, o.d = g.d;
    polygon_buckets.add(static_cast<int>(polygons.size()), o);
    polygons.push_back(o);
  }
  for (const DrawnPiece& d : drawn().pieces) {
    Outline o = outline_of(d.points, d.polygon);
    piece_buckets.add(static_cast<int>(pieces.size()), o);
    pieces.push_back(o);
  }
  std::ostringstream failures;
  int failed = 0, checked = 0;
  for (double x = kOffset; x < 1000; x += kStep) {
    for (double y = kOffset; y < 1000; y += kStep) {
      const std::vector<int>& near_polygons = polygon_buckets.at(x, y);
      const std::vector<int>& near_pieces = piece_buckets.at(x, y);
      bool near = false;
      for (int k : near_polygons) near = near || near_outline(polygons[static_cast<std::size_t>(k)], x, y);
      for (int k : near_pieces) near = near || near_outline(pieces[static_cast<std::size_t>(k)], x, y);
      if (near) continue;
      // The depths of the polygons over the sample, nearest first.
      std::vector<std::pair<double, int>> depths;
      for (int k : near_polygons) {
        const Outline& o = polygons[static_cast<std::size_t>(k)];
        if (inside(o, x, y)) depths.emplace_back(-(o.a * x + o.b * y + o.d) / o.c, o.polygon);
      }
      std::sort(depths.rbegin(), depths.rend());
      if (depths.size() >= 2 && depths[0].first - depths[1].first < kNearDepth) continue;
      std::vector<int> covering;
      for (int k : near_pieces)
        if (inside(pieces[static_cast<std::size_t>(k)], x, y))
          covering.push_back(pieces[static_cast<std::size_t>(k)].polygon);
      ++checked;
      const int nearest = depths.empty() ? 0 : depths[0].second;
      bool bad = false;
      for (int p : covering) bad = bad || p != nearest;
      if (nearest != 0 && std::find(covering.begin(), covering.end(), nearest) == covering.end()) bad = true;
      if (bad && ++failed <= 5) {
        failures << "\n  at (" << x << ", " << y << ") the nearest is " << nearest << ", drawn:";
        for (int p : covering) failures << " " << p;
      }
    }
  }
  // The line pieces at samples 0.5 apart: visible where no polygon is nearer, and drawn there.
  for (int k = 1; k <= s.line_count; ++k) {
    const HlhsLine& l = s.lines[static_cast<std::size_t>(k)];
    const double dx = l.x2 - l.x1, dy = l.y2 - l.y1, dz = l.z2 - l.z1;
    const double length = std::hypot(dx, dy);
    if (length < 1) continue;
    // The parameter ranges of the parts drawn of this piece.
    std::vector<std::array<double, 2>> parts;
    for (const testkit::DrawnLine& d : drawn().lines) {
      if (d.line != k) continue;
      const auto at = [&](const std::array<float, 3>& p) {
        return ((p[0] - l.x1) * dx + (p[1] - l.y1) * dy) / (length * length);
      };
      parts.push_back({std::min(at(d.start), at(d.end)), std::max(at(d.start), at(d.end))});
    }
    const int samples = static_cast<int>(length / 0.5);
    for (int j = 0; j < samples; ++j) {
      const double t = (j + 0.5) / samples;
      const double x = l.x1 + t * dx, y = l.y1 + t * dy, z = l.z1 + t * dz;
      const std::vector<int>& near_polygons = polygon_buckets.at(x, y);
      bool near = false, hidden = false;
      for (int n : near_polygons) {
        const Outline& o = polygons[static_cast<std::size_t>(n)];
        near = near || near_outline(o, x, y);
        if (!inside(o, x, y)) continue;
        const double depth = -(o.a * x + o.b * y + o.d) / o.c;
        near = near || std::fabs(depth - z) < kNearDepth;
        hidden = hidden || depth > z;
      }
      if (near) continue;
      bool shown = false;
      for (const auto& part : parts) shown = shown || (t >= part[0] - 1e-4 && t <= part[1] + 1e-4);
      ++checked;
      if (shown == hidden && ++failed <= 5)
        failures << "\n  line " << k << " at (" << x << ", " << y << ", " << z << ") is " << (hidden ? "hidden" : "visible")
                 << " but " << (shown ? "drawn" : "not drawn");
    }
  }
  if (failed == 0 && checked > 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << scene << ": " << failed << " of " << checked << " samples wrong"
                                       << failures.str();
}

// A random scene: triangles and quadrilaterals star-shaped about their centres (simple, convex or
// not), in random planes, about half of them given clockwise.
std::vector<std::vector<Point3>> random_scene(unsigned seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::vector<Point3>> scene;
  for (int k = 0; k < count; ++k) {
    const int n = unit(rng) < 0.5 ? 3 : 4;
    const double cx = 100 + 800 * unit(rng), cy = 100 + 800 * unit(rng);
    const double r = 40 + 260 * unit(rng);
    const double z0 = 100 + 800 * unit(rng), gx = 2.4 * unit(rng) - 1.2, gy = 2.4 * unit(rng) - 1.2;
    // Angles spaced about evenly, so that no gap reaches half a turn and the outline is simple.
    const double base = 2 * kPi * unit(rng);
    std::vector<Point3> p;
    for (int i = 0; i < n; ++i) {
      const double a = base + 2 * kPi * (i + 0.4 * (unit(rng) - 0.5)) / n;
      const double rr = r * (0.3 + 0.7 * unit(rng));
      const double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
      p.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z0 + gx * (x - cx) + gy * (y - cy))});
    }
    if (unit(rng) < 0.5) std::reverse(p.begin(), p.end());
    scene.push_back(p);
  }
  return scene;
}

class HiddenScenes : public testkit::HiddenLines, public ::testing::WithParamInterface<unsigned> {};

TEST_P(HiddenScenes, DrawOnlyWhatIsVisible) {
  const unsigned seed = GetParam();
  BFACEV(1);
  const int count = 10 + static_cast<int>(seed % 6) * 10;
  for (const std::vector<Point3>& p : random_scene(seed, count)) hand_over(p);
  // Lines at random depths, through and behind the polygons.
  std::mt19937 rng(seed + 1000);
  std::uniform_real_distribution<float> unit(0.0F, 1.0F);
  for (int k = 0; k < count / 2; ++k)
    testkit::draw_line({100 + 800 * unit(rng), 100 + 800 * unit(rng), 100 + 800 * unit(rng)},
                       {100 + 800 * unit(rng), 100 + 800 * unit(rng), 100 + 800 * unit(rng)});
  resolve({seed % 2 == 0 ? 0 : 1});
  EXPECT_TRUE(agrees("seed " + std::to_string(seed) + ", " + std::to_string(count) + " polygons"));
  EXPECT_EQ(seen_codes(), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Seeds, HiddenScenes, ::testing::Range(1U, 25U));

struct PanelView {
  double turn, tilt;
  int mode;
};

class PanelScenes : public testkit::HiddenLines, public ::testing::WithParamInterface<PanelView> {};

TEST_P(PanelScenes, DrawOnlyWhatIsVisible) {
  const PanelView view = GetParam();
  BFACEV(1);
  // The faces, and their edges as lines.
  for (const std::vector<Point3>& p : testkit::panel(10, view.turn, view.tilt)) {
    hand_over(p);
    for (std::size_t k = 0; k < p.size(); ++k) testkit::draw_line(p[k], p[(k + 1) % p.size()]);
  }
  resolve({view.mode});
  EXPECT_TRUE(agrees("turn " + std::to_string(view.turn) + ", tilt " + std::to_string(view.tilt)));
  EXPECT_EQ(seen_codes(), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Views, PanelScenes,
                         ::testing::Values(PanelView{0.5, 0.6, 0}, PanelView{-0.9, 0.3, 1}, PanelView{1.3, -0.8, 0},
                                           PanelView{0.0, 0.0, 0}, PanelView{0.2, 1.2, 1}));

}  // namespace
}  // namespace korval
