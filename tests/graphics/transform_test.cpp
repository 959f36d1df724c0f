// The transformation with its nesting, the window and viewport with their
// conversions, and the matrix routines against matrices inverted by hand.
#include "graphics/core/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using testkit::compose;
using testkit::from_rows;
using testkit::recorded_orders;
using testkit::recording;
using testkit::seen_codes;
using testkit::seen_with_values;
using Words = std::vector<std::int32_t>;

// The translation by (x, y, z).
Matrix4 translation(float x, float y, float z) {
  return from_rows({{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}, {0, 0, 0, 1}}});
}

void expect_near(const Matrix4& actual, const Matrix4& expected, float tolerance, const std::string& what) {
  for (std::size_t i = 0; i < 16; ++i)
    EXPECT_NEAR(actual[i], expected[i], tolerance)
        << what << ": row " << i % 4 + 1 << ", column " << i / 4 + 1;
}

using Transformations = testkit::GraphicsCore;

TEST_F(Transformations, StartUpValues) {
  const TransformationState& t = transformation_state();
  Matrix4 identity{};
  IDNMAT(identity);
  EXPECT_EQ(t.matrix, identity);
  EXPECT_FALSE(t.active);
  EXPECT_EQ(t.depth, 0);
  const WindowState& w = window_state();
  EXPECT_EQ(w.count, 0);
  EXPECT_FALSE(w.clipping);
  EXPECT_FLOAT_EQ(w.tolerance, 1e-6F);
  EXPECT_EQ(window_payload(), (std::array<float, 6>{1, 0.5F, 1, 0.5F, 1, 0.5F}));
  EXPECT_EQ(viewport_payload(), (std::array<float, 6>{1, 0.5F, 1, 0.5F, 1, 0.5F}));
  std::array<float, 6> bounds{};
  DATWIN(bounds);
  EXPECT_EQ(bounds, (std::array<float, 6>{0, 1, 0, 1, 0, 1}));
}

// Ten nested levels are saved; the eleventh BGNTRN reports 162 with the depth and saves nothing.
// Eleven ENDTRN calls bring back the ten levels, innermost first, and report 162 once.
TEST_F(Transformations, TenLevelsNest) {
  for (int level = 1; level <= 11; ++level) {
    compose(translation(static_cast<float>(level), 0, 0));
    BGNTRN();
  }
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{162, 10}}));
  EXPECT_EQ(transformation_state().depth, 10);
  for (int level = 10; level >= 1; --level) {
    ENDTRN();
    // Level k was saved after k translations: x moved by 1 + 2 + ... + k.
    EXPECT_FLOAT_EQ(transformation_state().matrix[12], static_cast<float>(level * (level + 1) / 2)) << level;
  }
  ENDTRN();
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{162, 10}, {162, 0}}));
  EXPECT_EQ(transformation_state().depth, 0);
}

TEST_F(Transformations, IdenInsideABlockIsUndoneByEndtrn) {
  compose(translation(1, 2, 3));
  transformation_state().after = true;
  BGNTRN();
  IDEN();
  transformation_state().after = false;
  EXPECT_FALSE(transformation_state().active);
  Matrix4 saved{};
  SAVTRN(saved);
  Matrix4 identity{};
  IDNMAT(identity);
  EXPECT_EQ(saved, identity);
  ENDTRN();
  EXPECT_TRUE(transformation_state().active);
  EXPECT_TRUE(transformation_state().after);
  SAVTRN(saved);
  EXPECT_EQ(saved, translation(1, 2, 3));
}

// TRNCAT: the first matrix becomes T; then N applies before T (T * N), or after it (N * T).
TEST_F(Transformations, TrncatComposesByTheOrderFlag) {
  const Matrix4 scale = from_rows({{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  compose(scale);
  EXPECT_EQ(transformation_state().matrix, scale);
  EXPECT_TRUE(transformation_state().active);
  BGNTRN();
  compose(translation(1, 1, 0));
  // The translation first, then the scale: (x + 1) * 2, (y + 1) * 3.
  EXPECT_EQ(transformation_state().matrix,
            from_rows({{{2, 0, 0, 2}, {0, 3, 0, 3}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  ENDTRN();
  transformation_state().after = true;
  compose(translation(1, 1, 0));
  // The scale first: 2x + 1, 3y + 1.
  EXPECT_EQ(transformation_state().matrix,
            from_rows({{{2, 0, 0, 1}, {0, 3, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  float x = 0, y = 0, z = 0;
  USRWIN(1, 2, 5, x, y, z);
  EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{3, 7, 5}));
}

TEST_F(Transformations, UsrwinPassesPointsWhileInactiveAndDividesByTheWeight) {
  float x = 0, y = 0, z = 0;
  USRWIN(0.3F, -7, 2, x, y, z);
  EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{0.3F, -7, 2}));
  // The weight 1 - z / 2.
  compose(from_rows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -0.5F, 1}}}));
  USRWIN(1, 2, 1, x, y, z);
  EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{2, 4, 2}));
}

// A zero component of the vector skips its column, so what that column holds does not matter.
TEST_F(Transformations, VecmatSkipsZeroComponents) {
  Matrix4 m = translation(1, 2, 3);
  m[12] = std::numeric_limits<float>::quiet_NaN();
  Point4 out{};
  VECMAT(Point4{1, 2, 3, 0}, m, out);
  EXPECT_EQ(out, (Point4{1, 2, 3, 0}));
}

// A window of xmin = xmax reports 152 with 1; a bad y pair 3, the x bounds already changed and the
// count already 2; neither sends the window order, which a good one sends inside a picture.
TEST_F(Transformations, WindowsAreCheckedAxisByAxis) {
  testkit::recording().script.features = {0, 0, 1};
  open_recorder(kRecType, kRecCode);
  BGNPIC(1);
  recording().requests.clear();
  WINDW(std::array<float, 4>{2, 2, 0, 1});
  WINDW(std::array<float, 4>{-1, 3, 5, 4});
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{152, 1}, {152, 3}}));
  const WindowState& w = window_state();
  EXPECT_EQ(w.count, 2);
  EXPECT_EQ(w.axis[0].lower, -1);
  EXPECT_EQ(w.axis[0].upper, 3);
  EXPECT_EQ(w.axis[0].extent, 4);
  EXPECT_EQ(w.axis[0].centre, 1);
  EXPECT_EQ(w.axis[1].upper, 1);
  EXPECT_FLOAT_EQ(w.tolerance, 1e-6F);
  EXPECT_TRUE(recorded_orders().empty());
  WINDW(std::array<float, 4>{-1, 3, 4, 5});
  EXPECT_FLOAT_EQ(w.tolerance, 4e-6F);
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{1716, word_of(4), word_of(1), word_of(1), word_of(4.5F),
                                                    word_of(1), word_of(0.5F)}}));
  // A NaN bound is no extent either.
  WINDW(std::array<float, 4>{0, std::nanf(""), 0, 1});
  EXPECT_EQ(seen_with_values().back(), (std::pair<int, int>{152, 1}));
}

// Until CSIZES the window sets the character size to 1/80 of its width and 1/40 of its height.
TEST_F(Transformations, WindowsSetTheCharacterSizeUntilItIsSet) {
  TextStateWords& text = text_state_words();
  WINDW(std::array<float, 4>{0, 4, 1, 3});
  EXPECT_FLOAT_EQ(text.reals[kTextWidthReal], 0.05F);
  EXPECT_FLOAT_EQ(text.reals[kTextHeightReal], 0.05F);
  text.integers[kTextSizeSet] = 1;
  WINDW(std::array<float, 4>{0, 8, 0, 8});
  EXPECT_FLOAT_EQ(text.reals[kTextWidthReal], 0.05F);
  EXPECT_FLOAT_EQ(text.reals[kTextHeightReal], 0.05F);
}

// VPORT closes an open picture first (error 72); a bad axis keeps the count; nothing is sent.
TEST_F(Transformations, ViewportsAreKeptForTheNextPicture) {
  testkit::recording().script.features = {0, 0, 1};
  open_recorder(kRecType, kRecCode);
  BGNPIC(4);
  recording().requests.clear();
  VPORT(std::array<float, 4>{0, 0.5F, 0.25F, 0.75F});
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{72, 4}}));
  EXPECT_EQ(picture_state().open_picture, 0);
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{10}}));
  EXPECT_EQ(viewport_state().count, 2);
  EXPECT_EQ(viewport_payload(), (std::array<float, 6>{0.5F, 0.25F, 0.5F, 0.5F, 1, 0.5F}));
  STOVPT(3, std::array<float, 6>{0, 1, 0, 1, 1, 1});
  EXPECT_EQ(seen_with_values().back(), (std::pair<int, int>{152, 5}));
  EXPECT_EQ(viewport_state().count, 2);
  EXPECT_EQ(viewport_payload(), (std::array<float, 6>{1, 0.5F, 1, 0.5F, 1, 0.5F}));
}

// WINNDC then NDCWIN gives the point back, for random windows and viewports of three axes.
TEST_F(Transformations, NdcAndWindowCoordinatesAreInverse) {
  std::mt19937 random(20141213);
  std::uniform_real_distribution<float> place(-1000, 1000), size(0.01F, 500), unit(0, 1), fraction(0.05F, 1);
  for (int trial = 0; trial < 2000; ++trial) {
    std::array<float, 6> window{}, viewport{};
    for (std::size_t a = 0; a < 3; ++a) {
      window[2 * a] = place(random);
      window[2 * a + 1] = window[2 * a] + size(random);
      viewport[2 * a] = unit(random) * 0.5F;
      viewport[2 * a + 1] = viewport[2 * a] + fraction(random) * 0.5F;
    }
    STOWIN(3, window);
    STOVPT(3, viewport);
    const float x = place(random), y = place(random), z = place(random);
    float xn = 0, yn = 0, zn = 0, xw = 0, yw = 0, zw = 0;
    WINNDC(x, y, z, xn, yn, zn);
    NDCWIN(xn, yn, zn, xw, yw, zw);
    const float scale = 1e-4F * (std::fabs(x) + std::fabs(y) + std::fabs(z) + 1000);
    ASSERT_NEAR(xw, x, scale) << trial;
    ASSERT_NEAR(yw, y, scale) << trial;
    ASSERT_NEAR(zw, z, scale) << trial;
  }
  EXPECT_TRUE(seen_codes().empty());
  // The window's lower corner goes to the viewport's.
  STOWIN(3, std::array<float, 6>{2, 6, -1, 1, 0, 10});
  STOVPT(3, std::array<float, 6>{0.5F, 1, 0, 0.25F, 0, 1});
  float xn = 0, yn = 0, zn = 0;
  WINNDC(2, -1, 5, xn, yn, zn);
  EXPECT_EQ((std::array<float, 3>{xn, yn, zn}), (std::array<float, 3>{0.5F, 0, 0.5F}));
}

// MATINV against matrices inverted by hand.
TEST_F(Transformations, MatinvInvertsBadlyScaledAndPermutedMatrices) {
  struct Case {
    std::string name;
    Matrix4 matrix;
    Matrix4 inverse;
  };
  const std::vector<Case> cases = {
      {"badly scaled diagonal", from_rows({{{1e4F, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1e-3F, 0}, {0, 0, 0, 5}}}),
       from_rows({{{1e-4F, 0, 0, 0}, {0, 0.5F, 0, 0}, {0, 0, 1e3F, 0}, {0, 0, 0, 0.2F}}})},
      {"permuted", from_rows({{{0, 0, 2, 0}, {0, 3, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 1}}}),
       from_rows({{{0, 0, 0.25F, 0}, {0, 1.0F / 3, 0, 0}, {0.5F, 0, 0, 0}, {0, 0, 0, 1}}})},
      {"rotation and translation", from_rows({{{0, -1, 0, 5}, {1, 0, 0, -2}, {0, 0, 1, 3}, {0, 0, 0, 1}}}),
       from_rows({{{0, 1, 0, 2}, {-1, 0, 0, 5}, {0, 0, 1, -3}, {0, 0, 0, 1}}})},
      {"scales far apart with a translation",
       from_rows({{{1e3F, 0, 0, 1e3F}, {0, 1e-3F, 0, 0}, {0, 0, 2, 4}, {0, 0, 0, 1}}}),
       from_rows({{{1e-3F, 0, 0, -1}, {0, 1e3F, 0, 0}, {0, 0, 0.5F, -2}, {0, 0, 0, 1}}})},
      {"perspective", from_rows({{{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 1}}}),
       from_rows({{{0.5F, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}}})},
      {"full", from_rows({{{2, 1, 0, 0}, {1, 2, 1, 0}, {0, 1, 2, 1}, {0, 0, 1, 2}}}),
       from_rows({{{0.8F, -0.6F, 0.4F, -0.2F},
                   {-0.6F, 1.2F, -0.8F, 0.4F},
                   {0.4F, -0.8F, 1.2F, -0.6F},
                   {-0.2F, 0.4F, -0.6F, 0.8F}}})},
  };
  for (const Case& c : cases) {
    Matrix4 m = c.matrix;
    int singular = -1;
    MATINV(m, singular);
    EXPECT_EQ(singular, 0) << c.name;
    float largest = 0;
    for (float v : c.inverse) largest = std::max(largest, std::fabs(v));
    expect_near(m, c.inverse, 1e-5F * largest, c.name);
  }
}

// A zero row: the first three pivots reduce the scaled matrix, the fourth is 0. The result is the
// scaled matrix partly reduced: columns 1 and 2 scaled by 4 and the rows by 1 give the block
// (1, 0.5; 0.5, 1), whose inverse (4/3, -2/3; -2/3, 4/3) stands in place, unscaled.
TEST_F(Transformations, MatinvLeavesASingularMatrixPartlyReduced) {
  Matrix4 m = from_rows({{{4, 2, 0, 0}, {2, 4, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}});
  int singular = 0;
  MATINV(m, singular);
  EXPECT_EQ(singular, 4);
  expect_near(
      m, from_rows({{{4.0F / 3, -2.0F / 3, 0, 0}, {-2.0F / 3, 4.0F / 3, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}}),
      1e-6F, "zero row");
}

// WINUSR inverts T at mode 1 and keeps the inverse for mode 0; mode 0 first makes it too. A
// singular T is error 503 with the failing step, and the partly reduced inverse is used.
TEST_F(Transformations, WinusrUsesTheInverseOfT) {
  float x = 0, y = 0, z = 0;
  compose(translation(1, 2, 3));
  WINUSR(0, 1, 2, 3, x, y, z);
  EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{0, 0, 0}));
  compose(from_rows({{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}}));
  WINUSR(0, 1, 2, 3, x, y, z);
  EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{0, 0, 0}));
  // T is now 2p + (1, 2, 3).
  WINUSR(1, 3, 4, 5, x, y, z);
  EXPECT_NEAR(x, 1, 1e-6F);
  EXPECT_NEAR(y, 1, 1e-6F);
  EXPECT_NEAR(z, 1, 1e-6F);
  EXPECT_TRUE(seen_codes().empty());
  transformation_state().matrix = from_rows({{{4, 2, 0, 0}, {2, 4, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}});
  WINUSR(1, 1, 1, 1, x, y, z);
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{503, 4}}));
  EXPECT_NEAR(x, 2.0F / 3, 1e-6F);
  EXPECT_NEAR(y, 2.0F / 3, 1e-6F);
  EXPECT_EQ(z, 0);
  testkit::recording_exit().seen.clear();
  WINUSR(2, 1, 1, 1, x, y, z);
  EXPECT_EQ(seen_codes(), (std::vector<int>{113, 503}));
}

// A new window or viewport reaches the hidden-line module only while collection is on: at once
// from STOWIN, and at the next picture's begin that sends it.
int refreshes = 0;
void count_refresh() {
  ++refreshes;
}

TEST_F(Transformations, HiddenLinesAreToldOfNewWindows) {
  refreshes = 0;
  set_hidden_line_refresh(count_refresh);
  testkit::recording().script.features = {0, 0, 1};
  open_recorder(kRecType, kRecCode);
  WINDW(std::array<float, 4>{0, 2, 0, 2});
  BGNPIC(1);
  EXPECT_EQ(refreshes, 0);
  run_switch(kHiddenLineSwitch) = 1;
  WINDW(std::array<float, 4>{0, 3, 0, 3});
  EXPECT_EQ(refreshes, 1);
  BGNPIC(2);
  EXPECT_EQ(refreshes, 2);
  BGNPIC(3);
  EXPECT_EQ(refreshes, 2);
  VPORT(std::array<float, 4>{0, 1, 0, 0.5F});
  BGNPIC(4);
  EXPECT_EQ(refreshes, 3);
}

}  // namespace
}  // namespace korval
