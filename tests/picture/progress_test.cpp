// The progress bar in the command-line area: its two layouts, the redraw of
// mode 4, what a step and a finish leave, and the cost of a step that draws
// nothing.

#include <gtest/gtest.h>

#include "graphics/core/devwindows.h"
#include "tests/picture/window.h"

namespace korval::testkit {
namespace {

// The command-line area is 800 x 38 pixels: 800 / 38 window units wide, 1 high; a device unit is
// 1 / 38.1.
constexpr float kUnit = 1.0F / 38.1F;
constexpr float kWidth = 800.0F / 38.0F;

using Box = std::array<float, 4>;  // x0, x1, y0, y1

class ProgressBar : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    switch_on();
    recording().requests.clear();
  }

  static void bar(int& counter, int total, int& mode) { PRGBAR("Writing GNODE", counter, total, 100, mode); }

  // The filled boxes drawn since the requests were last cleared.
  static std::vector<Box> boxes() {
    std::vector<Box> out;
    for (const auto& p : polygons()) {
      Box b = {1e9F, -1e9F, 1e9F, -1e9F};
      for (const auto& q : p) b = {std::min(b[0], q[0]), std::max(b[1], q[0]), std::min(b[2], q[1]), std::max(b[3], q[1])};
      out.push_back(b);
    }
    return out;
  }

  static void expect_boxes(const std::vector<Box>& got, const std::vector<Box>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k)
      for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(got[k][c], want[k][c], 2e-4F) << "box " << k << " edge " << c;
  }

  // Rows in device units below the top (y = 1 - n u) and columns from the left edge.
  static float below(float n) { return 1.0F - n * kUnit; }
  static float across(float n) { return n * kUnit; }
};

// The start draws the background, the bar's frame and the fill of counter 1 of 1000 (0.2 device
// units): the flat bar 3 to 13 units below the top, the tall one 23 to 53, both from 10 to 210
// across. The tall background starts 20 below the top and reaches down over the whole bar.
TEST_F(ProgressBar, FlatAndTallLayouts) {
  struct Case {
    int mode;
    float bar_top, bar_bottom, back_top, back_bottom;
  };
  for (const Case& c : {Case{1, 3, 13, 0, 13}, Case{11, 23, 53, 20, 53}}) {
    SCOPED_TRACE(c.mode);
    recording().requests.clear();
    int counter = 0, mode = c.mode;
    bar(counter, 1000, mode);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(mode, c.mode + 1);
    expect_boxes(boxes(), {{across(10), kWidth, below(c.back_bottom), below(c.back_top)},
                           {across(10), across(210), below(c.bar_bottom), below(c.bar_top)},
                           {across(10), across(10.2F), below(c.bar_bottom), below(c.bar_top)}});
  }
}

// Mode 4 steps and draws everything again, the fill only when the bar was not finished last; the
// finish draws the background alone, over the whole bar.
TEST_F(ProgressBar, RedrawAndStepThenFinish) {
  for (int tall : {0, 10}) {
    SCOPED_TRACE(tall);
    const float top = tall ? 23 : 3, bottom = tall ? 53 : 13, back = tall ? 20 : 0;
    int counter = 0, mode = 1 + tall;
    bar(counter, 1000, mode);
    for (int k = 0; k < 5; ++k) bar(counter, 1000, mode);
    EXPECT_EQ(counter, 6);
    recording().requests.clear();
    mode = 4 + tall;
    bar(counter, 1000, mode);
    EXPECT_EQ(counter, 7);
    EXPECT_EQ(mode, 2 + tall);
    expect_boxes(boxes(), {{across(10), kWidth, below(bottom), below(back)},
                           {across(10), across(210), below(bottom), below(top)},
                           {across(10), across(11.4F), below(bottom), below(top)}});
    recording().requests.clear();
    mode = 3 + tall;
    bar(counter, 1000, mode);
    expect_boxes(boxes(), {{across(10), kWidth, below(bottom), below(back)}});
    recording().requests.clear();
    mode = 4 + tall;
    bar(counter, 1000, mode);
    EXPECT_EQ(counter, 8);
    expect_boxes(boxes(), {{across(10), kWidth, below(bottom), below(back)},
                           {across(10), across(210), below(bottom), below(top)}});
  }
}

// A step that redraws the fill draws it over the bar: the label and frame stay, and a redraw of the
// area from its stored pictures shows them with the start's fill (mode 4 draws the whole again).
TEST_F(ProgressBar, StepDrawsTheFillOverTheBar) {
  int counter = 0, mode = 1;
  bar(counter, 1000, mode);
  for (int k = 0; k < 10; ++k) bar(counter, 1000, mode);
  ASSERT_EQ(counter, 11);
  recording().requests.clear();
  bar(counter, 1000, mode);
  bar(counter, 1000, mode);
  EXPECT_TRUE(boxes().empty());  // 12 and 13 draw nothing
  for (int k = 0; k < 8; ++k) bar(counter, 1000, mode);
  ASSERT_EQ(counter, 21);
  expect_boxes(boxes(), {{across(10), across(14.2F), below(13), below(3)}});
  recording().requests.clear();
  RDRDWI(2);
  expect_boxes(boxes(), {{across(10), kWidth, below(13), below(0)},
                         {across(10), across(210), below(13), below(3)},
                         {across(10), across(10.2F), below(13), below(3)}});
}

// A step between two redraws of the fill asks nothing of the device, whatever the total.
TEST_F(ProgressBar, StepThatDrawsNothingCallsNoDevice) {
  for (int total : {1000, 1000000}) {
    SCOPED_TRACE(total);
    int counter = 0, mode = 1;
    bar(counter, total, mode);
    const int step = total / 100;
    recording().requests.clear();
    for (int k = 1; k < step; ++k) bar(counter, total, mode);
    EXPECT_EQ(counter, step);
    EXPECT_TRUE(recording().requests.empty()) << recording().requests.size();
    bar(counter, total, mode);
    EXPECT_EQ(counter, step + 1);
    EXPECT_FALSE(recording().requests.empty());
  }
}

}  // namespace
}  // namespace korval::testkit
