// Views: eye directions, layouts, scaling, rotation, zoom and the picture set-up, over the real core
// and its recording driver.

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/core/pictures.h"
#include "picture/picture.h"
#include "support/numbra.h"
#include "tests/picture/fixture.h"

namespace korval {
namespace {

using testkit::PictureTest;
using testkit::recording;
using testkit::Segment;
using Segments = std::vector<Segment>;

class Views : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    start();
  }
};

// Row r (from 0) of the rotation's 3 x 3 part.
std::array<float, 3> row(const Matrix4& m, int r) {
  return {m[static_cast<std::size_t>(r)], m[static_cast<std::size_t>(4 + r)], m[static_cast<std::size_t>(8 + r)]};
}

TEST_F(Views, AxonyTurnsTheEyeDirectionIntoScreenAxes) {
  struct Case {
    std::array<float, 3> eye;
    int up;
    std::array<float, 3> u, v, w;
  };
  const Case cases[] = {
      // From above: x to the right, y up.
      {{0, 0, 1}, 3, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      // From below: the eye along -z fixes screen up as +y, so x runs to the left.
      {{0, 0, -2}, 3, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      // From the front (-y), z up.
      {{0, -1, 0}, 3, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      // From +x with -y up.
      {{3, 0, 0}, -2, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
      // Along the up axis +x: screen up fixed as +z.
      {{1, 0, 0}, 1, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.up);
    Matrix4 r{};
    AXONY(c.eye, 1e-6F, c.up, r);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(row(r, 0)[k], c.u[k], 1e-6F);
      EXPECT_NEAR(row(r, 1)[k], c.v[k], 1e-6F);
      EXPECT_NEAR(row(r, 2)[k], c.w[k], 1e-6F);
    }
    EXPECT_EQ(r[15], 1.0F);
    EXPECT_EQ(r[3] + r[7] + r[11] + r[12] + r[13] + r[14], 0.0F);
  }
}

TEST_F(Views, AZeroEyeDirectionLeavesTheRotationAndAWrongAxisStops) {
  Matrix4 r{};
  r.fill(7.0F);
  AXONY({0.0F, 0.0F, 1e-7F}, 1e-6F, 3, r);
  for (float x : r) EXPECT_EQ(x, 7.0F);
  EXPECT_TRUE(was_issued("LENGTH OF VECTOR FOR EYEPOINT"));
  EXPECT_TRUE(was_issued("DIRECTION IS ZERO"));
  EXPECT_EXIT(AXONY({0, 0, 1}, 1e-6F, 4, r), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: AXONY(.|\n)*WRONG IAX ARRAY VALUE");
}

// The frame of a rectangle as PICFRM draws it: from the lower right round by the lower left.
void add_frame(Segments& s, float x0, float y0, float x1, float y1) {
  s.push_back({x1, y0, x0, y0});
  s.push_back({x0, y0, x0, y1});
  s.push_back({x0, y1, x1, y1});
  s.push_back({x1, y1, x1, y0});
}

TEST_F(Views, LayoutsOfOneTwoAndFourViewsFillTheSquareOfTheArea) {
  // A square area of side 1 and margin 0.001: one view inside the margins; two side by side in the
  // lower half; four in the quarters.
  constexpr float t = 0.001F;
  Segments one, two, four;
  add_frame(one, t, t, 1 - t, 1 - t);
  add_frame(two, t, t, 0.5F, 0.5F);
  add_frame(two, 0.5F, t, 1 - t, 0.5F);
  add_frame(four, 0, 0.5F, 0.5F, 1 - t);
  add_frame(four, 0.5F, 0.5F, 1 - t, 1 - t);
  add_frame(four, 0, t, 0.5F, 0.5F);
  add_frame(four, 0.5F, t, 1 - t, 0.5F);
  const std::pair<int, Segments> cases[] = {{1, one}, {2, two}, {4, four}};
  for (const auto& [count, frames] : cases) {
    SCOPED_TRACE(count);
    restart();
    start();
    draw_views(count);
    ENDPIC();
    recording().requests.clear();
    PICFRM();
    expect_segments(segments(), frames);
    EXPECT_EQ(GNVIEW(), count);
  }
}

TEST_F(Views, TheAxisCrossIsShorterInFourViews) {
  // Seen from above each view's x axis runs right and its y axis up; the z axis is seen end-on.
  // Real setting 6 is 10 mm: 0.01 picture units, 0.006 in views 4 to 7. Each cross starts 6 % of
  // the view's sides inside its lower-left corner.
  for (int count : {1, 4}) {
    SCOPED_TRACE(count);
    restart();
    start();
    draw_views(count);
    ENDPIC();
    TXTPOS();
    recording().requests.clear();
    PICAXS();
    const float length = count == 1 ? 0.01F : 0.006F;
    const float x0 = count == 1 ? 0.001F + 0.06F * 0.998F : 0.06F * 0.5F;
    const float y0 = count == 1 ? 0.001F + 0.06F * 0.998F : 0.5F + 0.06F * 0.499F;
    const Segments got = segments();
    ASSERT_FALSE(got.empty());
    // The first view's x axis, then its y axis among the strokes that follow (the labels' strokes).
    expect_segments({got[0]}, {{x0, y0, x0 + length, y0}});
    bool y_axis = false;
    for (const Segment& s : got)
      if (std::abs(s.x0 - x0) < 1e-6F && std::abs(s.y0 - y0) < 1e-6F && std::abs(s.x1 - x0) < 1e-6F &&
          std::abs(s.y1 - (y0 + length)) < 1e-6F)
        y_axis = true;
    EXPECT_TRUE(y_axis);
  }
}

TEST_F(Views, ScalingStopsOnAZeroScale) {
  // Before any device the rectangles are empty; before any rescale view 1 has no scale.
  EXPECT_EXIT(SCLPIC(), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: SCLPIC(.|\n)*DIVISION BY ZERO");
  EXPECT_EXIT(CMPSCL(1.0F, 1), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: CMPSCL(.|\n)*DIVISION BY ZERO");
  EXPECT_EXIT(SCLTRN(2.0F, {0, 0, 0}, 3), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: SCLTRN(.|\n)*DIVISION BY ZERO");
}

TEST_F(Views, SclTrnSharesViewOnesCentreAndScaleAndFitsEachView) {
  answer(0, 0, 16);
  open_device(1);
  const std::vector<float> eyes = {0, 0, 1, 0, 0, 1};
  const std::vector<int> axes = {3, 3};
  SETCTB(eyes, axes, 2);
  SCLTRN(4.0F, {1.0F, 2.0F, 3.0F}, 1);
  SCLTRN(99.0F, {9.0F, 9.0F, 9.0F}, 3);  // another view takes view 1's
  SCLTRN(99.0F, {9.0F, 9.0F, 9.0F}, 2);
  float scale = 0;
  std::array<float, 3> centre{};
  GSPHRE(2, scale, centre);
  EXPECT_EQ(scale, 4.0F);
  EXPECT_EQ(centre, (std::array<float, 3>{1.0F, 2.0F, 3.0F}));
  float f1 = 0, f3 = 0;
  GVWSCL(1, f1);
  GVWSCL(3, f3);
  EXPECT_FLOAT_EQ(f1, 0.998F / 4.0F);  // view 1's smaller side over the scale
  EXPECT_FLOAT_EQ(f3, 0.499F / 4.0F);
  CMPSCL(2.0F, 3);
  GVWSCL(3, f3);
  EXPECT_FLOAT_EQ(f3, 0.5F);
  EXPECT_EXIT(GSPHRE(3, scale, centre), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: GSPHRE");
}

TEST_F(Views, RescalBeforeAnyDrawingDoesNothing) {
  answer(0, 0, 16);
  open_device(1);
  ASSERT_TRUE(GSCLRQ());
  RESCAL();
  float scale = -1;
  std::array<float, 3> centre = {5, 5, 5};
  GSPHRE(1, scale, centre);
  EXPECT_EQ(scale, 0.0F);
  EXPECT_EQ(centre, (std::array<float, 3>{0, 0, 0}));
  EXPECT_FALSE(GSCLRQ());
}

TEST_F(Views, RescalCentresTheExtentAtATenthMoreThanItsDiagonal) {
  draw_views(1);
  float scale = 0;
  std::array<float, 3> centre{};
  GSPHRE(1, scale, centre);
  EXPECT_FLOAT_EQ(scale, 1.1F * std::sqrt(12.0F));
  EXPECT_EQ(centre, (std::array<float, 3>{1.0F, 1.0F, 1.0F}));
  // The model centre lands on the view's centre.
  MOVDRW({1.0F, 1.0F, 1.0F}, 0);
  MOVDRW({1.0F, 1.0F + 1.1F * std::sqrt(12.0F) / 4, 1.0F}, 1);
  expect_segments(segments(), {{0.5F, 0.5F, 0.5F, 0.5F + 0.998F / 4}});
}

TEST_F(Views, RotmatTurnsItsAngleToRadians) {
  struct Case {
    int axis;
    Rotation3 rotation;  // by columns, of 90 degrees
  };
  const Case cases[] = {
      {1, {1, 0, 0, 0, 0, 1, 0, -1, 0}},
      {2, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
      {3, {0, 1, 0, -1, 0, 0, 0, 0, 1}},
      {7, {1, 0, 0, 0, 0, 1, 0, -1, 0}},  // any other axis is x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    float angle = 90.0F;
    Rotation3 r{};
    ROTMAT(c.axis, angle, r);
    EXPECT_FLOAT_EQ(angle, 3.14159265F / 2);
    for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(r[k], c.rotation[k], 1e-6F);
  }
}

TEST_F(Views, VwrotTurnsAboutTheModelAxes) {
  // From above, a quarter turn about model z: model x now runs up the screen.
  draw_views(1);
  float angle = 90.0F;
  Rotation3 r{};
  ROTMAT(3, angle, r);
  VWROT(1, r, true);
  MOVDRW({1.0F, 1.0F, 1.0F}, 0);
  MOVDRW({2.0F, 1.0F, 1.0F}, 1);
  const float step = 0.998F / (1.1F * std::sqrt(12.0F));
  expect_segments(segments(), {{0.5F, 0.5F, 0.5F, 0.5F + step}});
}

TEST_F(Views, ZoomInViewThreeChangesViewsOneThreeAndSeven) {
  draw_views(2);
  std::array<float, 10> before{};
  for (int v = 1; v <= 10; ++v) GVWSCL(v, before[static_cast<std::size_t>(v - 1)]);
  // View 3 is 0.499 wide: a square of half that is a zoom by 2.
  ZOOMIN(3, 0.2495F, 0.5F, 0.5F);
  for (int v = 1; v <= 10; ++v) {
    SCOPED_TRACE(v);
    float f = 0;
    GVWSCL(v, f);
    const float was = before[static_cast<std::size_t>(v - 1)];
    EXPECT_FLOAT_EQ(f, v == 1 || v == 3 || v == 7 ? 2 * was : was);
  }
  EXPECT_EQ(linked_views(3), (std::array<int, 3>{1, 3, 7}));
  EXPECT_EQ(linked_views(2), (std::array<int, 3>{2, 0, 0}));
}

TEST_F(Views, ZomboxDrawsViewThreesAreaInViewTwo) {
  // Two views of the same model centre and factor; view 3 zoomed in by 2 about its centre shows the
  // middle half of what view 2 shows: in view 2 the square about its centre (0.2505, 0.2505) with
  // half side 0.499 / 4.
  draw_views(2);
  ENDPIC();
  recording().requests.clear();
  ZOMBOX();
  EXPECT_TRUE(segments().empty());  // not zoomed: nothing
  ZOOMIN(3, 0.2495F, 0.5F, 0.5F);
  ZOMBOX();
  Segments box;
  const float c = 0.2505F, h = 0.499F / 4;
  add_frame(box, c - h, c - h, c + h, c + h);
  expect_segments(segments(), box);
}

TEST_F(Views, ZoomOutShrinksTheViewIntoTheSquare) {
  // Zoom out of view 1 into the square of side 0.499 about its centre: the factor halves and the
  // model centre stays at the view's centre.
  draw_views(1);
  float before = 0, after = 0;
  GVWSCL(1, before);
  ZOOMOUT(1, 0.499F, 0.5F, 0.5F);
  GVWSCL(1, after);
  EXPECT_FLOAT_EQ(after, before / 2);
  MOVDRW({1.0F, 1.0F, 1.0F}, 0);
  MOVDRW({2.0F, 1.0F, 1.0F}, 1);
  expect_segments(segments(), {{0.5F, 0.5F, 0.5F + before / 2, 0.5F}});
}

TEST_F(Views, PltsclRoundsTheScaleToANiceNumberOnlyWhenFitted) {
  draw_views(1);
  float f = 0;
  GVWSCL(1, f);
  // z = f x 0.1 / 1 (about 0.026); 1 / z rounded up to a nice number.
  const float z = f * 0.1F;
  int status = 0;
  float scale = 0, factor = 0;
  PLTSCL(0.1F, 1.0F, 1, status, scale, factor);
  float nice = 0;
  NICNUM(1.0F / z, nice);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(scale, nice);
  EXPECT_FLOAT_EQ(factor, (1.0F / z) / nice);
  EXPECT_GE(nice, 1.0F / z);
  // Zoomed: the scale itself, status -1.
  SETZOM(true);
  PLTSCL(0.1F, 1.0F, 1, status, scale, factor);
  EXPECT_EQ(status, -1);
  EXPECT_FLOAT_EQ(scale, z);
  // A large z (a small model on a large sheet) is not rounded.
  SETZOM(false);
  PLTSCL(1000.0F, 1.0F, 1, status, scale, factor);
  EXPECT_EQ(status, -1);
}

TEST_F(Views, BoxvisTellsWhetherABoxOverlapsTheWindow) {
  draw_views(1);
  const std::array<std::pair<std::array<float, 6>, bool>, 4> cases = {{
      {{2, 2, 2, 0, 0, 0}, true},           // the model
      {{1.1F, 1.1F, 1, 0.9F, 0.9F, 1}, true},  // a small box at the centre
      {{50, 50, 1, 40, 40, 0}, false},      // far to the upper right
      {{-30, 1, 1, -40, 0, 0}, false},      // far to the left
  }};
  for (const auto& [box, visible] : cases) {
    SCOPED_TRACE(box[0]);
    EXPECT_EQ(BOXVIS({box[0], box[1], box[2]}, {box[3], box[4], box[5]}), visible);
  }
}

TEST_F(Views, InquiriesOfRatiosAndSizesStopOnOtherItems) {
  EXPECT_EQ(GRATIO(1), 0.5F);
  EXPECT_EQ(GRATIO(2), 0.7F);
  SCRSIZ(2, 0.25F);
  EXPECT_EQ(GCRSIZ(2), 0.25F);
  EXPECT_EXIT(GRATIO(3), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: GRATIO");
  EXPECT_EXIT(SCRSIZ(0, 1.0F), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: SCRSIZ");
  EXPECT_EXIT(GCRSIZ(3), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: GCRSIZ");
}

TEST_F(Views, DevelopModeRefusesFourViews) {
  draw_views(4);
  SPIINT(0, 1);  // the develop-mode flag
  int status = 0;
  PICVWS(status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(was_issued("ONLY 1 OR 2 VIEWPORTS ALLOWED IN DEVELOP MODE"));
}

}  // namespace
}  // namespace korval
