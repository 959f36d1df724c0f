// The hidden-line module allocates its tables once, at NITHID: collecting
// lines and polygons and resolving them with INSHID, in every mode and again
// after more polygons, allocate nothing. Its own executable, because it counts
// every operator new of the process; the drawing goes to a device that does
// nothing, and the core's polygon routines, whose working lists grow to the
// largest polygon met, have met a larger one before.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/hidden.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/transform.h"
#include "tests/graphics/hidden_fixture.h"

namespace {

long allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace korval {
namespace {

using testkit::Point3;

constexpr int kNoopType = 47;  // the type of device code 83
constexpr int kNoopCode = 83;

void noop_driver(int&) {}

class HiddenMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_kolp();
    set_driver(kNoopType, noop_driver);
    KOLP();
    NITDEV(kNoopCode);
    ASSERT_EQ(current_device_code(), kNoopCode);
    WINDW(std::array<float, 4>{0, 1, 0, 1});
    BGNPIC(1);
    // A star of 2000 vertices, solid and hatched, clipped and not: more vertices, and more crossings
    // of a hatch line, than any piece of the scenes.
    std::vector<float> x(2000), y(2000), z(2000, 0.5F);
    for (std::size_t k = 0; k < x.size(); ++k) {
      const double a = 2 * 3.14159265358979 * static_cast<double>(k) / static_cast<double>(x.size());
      const double r = k % 2 == 0 ? 0.45 : 0.1;
      x[k] = static_cast<float>(0.5 + r * std::cos(a));
      y[k] = static_cast<float>(0.5 + r * std::sin(a));
    }
    const bool clipping = window_state().clipping;
    for (const bool on : {true, false}) {
      window_state().clipping = on;
      for (const int fill_type : {1, 4}) POLY3(x, y, z, static_cast<int>(x.size()), fill_type);
    }
    window_state().clipping = clipping;
    NITHID();
  }
  void TearDown() override { reset_kolp(); }

  // Collects the faces (solid, then hatched with the library's type 4) and their edges.
  static void collect(const std::vector<std::vector<Point3>>& faces) {
    std::array<float, 4> x{}, y{}, z{};
    for (std::size_t f = 0; f < faces.size(); ++f) {
      const std::vector<Point3>& p = faces[f];
      for (std::size_t k = 0; k < 4; ++k) x[k] = p[k].x / 1000, y[k] = p[k].y / 1000, z[k] = p[k].z / 1000;
      POLY3(x, y, z, 4, f % 2 == 0 ? 1 : 4);
    }
    for (const std::vector<Point3>& p : faces)
      for (std::size_t k = 0; k <= 4; ++k)
        LINE3(p[k % 4].x / 1000, p[k % 4].y / 1000, p[k % 4].z / 1000, k == 0 ? 0 : 1);
  }
};

TEST_F(HiddenMemory, CollectingAndResolvingAllocateNothing) {
  const std::vector<std::vector<Point3>> faces = testkit::panel(10, 0.45, 0.55);
  const std::vector<std::vector<Point3>> more = testkit::panel(9, -0.3, 0.4);
  const std::vector<std::vector<int>> modes = {{0}, {1, 2}, {2}, {12}, {99, 0}, {0, 1, 3}};
  const std::array<int, 1> mode0{0}, mode98{98};
  const long before = allocations;
  BFACEV(1);
  collect(faces);
  for (const std::vector<int>& options : modes) INSHID(options, static_cast<int>(options.size()));
  collect(more);
  INSHID(mode0, 1);
  INSHID(mode98, 1);
  BFACEV(0);
  const long made = allocations - before;
  EXPECT_EQ(made, 0);
  // The scene was worth resolving: its polygons and lines were kept.
  EXPECT_GT(hlhs_state().polygon_count, 200);
  EXPECT_EQ(hlhs_state().line_count, 0);
}

}  // namespace
}  // namespace korval
