// The sub-area redraw: the counter, the window of a sub-area, the hidden-line record and the depth
// limit; and the picture-element store.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/transform.h"
#include "picture/picture.h"
#include "tests/picture/fixture.h"

namespace korval {
namespace {

using testkit::PictureTest;
using testkit::recording;

class Subareas : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    start();
  }
  // Runs NXTSUB steps: 'R' reset, 'S' split, 'A' advance; the counter after each and the last done.
  static std::vector<int> steps(std::string_view ops, bool& done) {
    std::vector<int> counters;
    for (char op : ops) {
      NXTSUB(op == 'R' ? 1 : 0, op == 'S' ? 1 : 0, done);
      counters.push_back(subarea_counter());
    }
    return counters;
  }
};

TEST_F(Subareas, NxtsubWalksTheQuartersInBaseFive) {
  struct Case {
    const char* ops;
    std::vector<int> counters;
    bool done;
  };
  const Case cases[] = {
      {"RA", {0, 0}, true},                           // no error: one pass
      {"RS", {0, 1}, false},                          // an overflow: the first quarter
      {"RSAAAA", {0, 1, 2, 3, 4, 0}, true},           // counter 4 advanced is done
      {"RSASAAAA", {0, 1, 2, 11, 12, 13, 14, 3}, false},  // 14 advanced drops to 2, then 3
      {"RSSA", {0, 1, 6, 7}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ops);
    bool done = false;
    EXPECT_EQ(steps(c.ops, done), c.counters);
    EXPECT_EQ(done, c.done);
  }
}

TEST_F(Subareas, TheFifthLevelIsDrawnOnceWithoutHiddenLineRemoval) {
  bool done = false;
  // Five splits reach level 5 (781 = digits 1, 1, 1, 1, 1); a sixth draws that sub-area unhidden.
  EXPECT_EQ(steps("RSSSSS", done), (std::vector<int>{0, 1, 6, 31, 156, 781}));
  EXPECT_FALSE(subarea_unhidden());
  EXPECT_EQ(steps("S", done), (std::vector<int>{781}));
  EXPECT_FALSE(done);
  EXPECT_TRUE(subarea_unhidden());
  // Still noted: the sub-area is given up and the next one drawn, hidden again.
  EXPECT_EQ(steps("S", done), (std::vector<int>{782}));
  EXPECT_FALSE(subarea_unhidden());
  // The next overflow at level 5 is drawn unhidden too, and the user is told once per drawing.
  steps("S", done);
  EXPECT_TRUE(subarea_unhidden());
  int told = 0;
  for (const std::string& line : testkit::issued_lines())
    told += line.find("PART OF THE PICTURE DRAWN WITHOUT HIDDEN-LINE REMOVAL") != std::string::npos ? 1 : 0;
  EXPECT_EQ(told, 1);
  // An overflow that every hidden-line pass meets ends: each area of levels 0 to 4 is drawn once
  // and split (1 + 4 + 16 + 64 + 256), each of the 4^5 areas of level 5 twice, the second time
  // unhidden, which notes nothing.
  steps("R", done);
  int passes = 0;
  for (done = false; !done && passes < 100000; ++passes) {
    const bool noted = !subarea_unhidden();
    NXTSUB(0, noted ? 1 : 0, done);
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(passes, 341 + 2 * 1024);
}

TEST_F(Subareas, SubwinSetsTheWindowAndViewportOfTheSubarea) {
  answer(0, 0, 16);
  open_device(90);
  const std::vector<float> eye = {0, 0, 1};
  const std::vector<int> axis = {3};
  SETCTB(eye, axis, 1);
  struct Case {
    const char* ops;
    std::array<float, 4> bounds;  // xmin, xmax, ymin, ymax
    bool clipping;
  };
  const Case cases[] = {
      {"R", {0.001F, 0.999F, 0.001F, 0.999F}, false},
      {"RS", {0.001F, 0.5F, 0.001F, 0.5F}, true},
      {"RSA", {0.001F, 0.5F, 0.5F, 0.999F}, true},
      {"RSAAA", {0.5F, 0.999F, 0.5F, 0.999F}, true},
      // 7: the upper-left quarter of the lower-left quarter.
      {"RSSA", {0.001F, 0.2505F, 0.2505F, 0.5F}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ops);
    bool done = false;
    steps(c.ops, done);
    SUBWIN(1);
    const WindowState& w = window_state();
    const ViewportState& v = viewport_state();
    EXPECT_NEAR(w.axis[0].lower, c.bounds[0], 1e-6F);
    EXPECT_NEAR(w.axis[0].upper, c.bounds[1], 1e-6F);
    EXPECT_NEAR(w.axis[1].lower, c.bounds[2], 1e-6F);
    EXPECT_NEAR(w.axis[1].upper, c.bounds[3], 1e-6F);
    EXPECT_NEAR(v.extent[0], c.bounds[1] - c.bounds[0], 1e-6F);
    EXPECT_NEAR(v.centre[1], 0.5F * (c.bounds[2] + c.bounds[3]), 1e-6F);
    EXPECT_EQ(w.clipping, c.clipping);
  }
}

TEST_F(Subareas, HidmodSetsTheRecordModeAndKind) {
  struct Case {
    bool hidden, fill, caller;
    int device_class;
    int mode, kind, first;
  };
  const Case cases[] = {
      {true, false, false, 0, 4, 3, 99},  {true, false, true, 0, 5, 3, 99},
      {false, false, true, 0, 1, 3, 99},  {false, true, false, 0, 2, 3, 99},
      {false, true, true, 2, 3, 1, 0},    {true, true, false, 2, 4, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hidden << c.fill << c.caller << c.device_class);
    restart();
    start();
    answer(0, c.device_class, 16, 1.0F, 1.0F);
    record_at(90);
    ACTDEV(90);
    INIDEV();
    int mode = -1, kind = -1;
    HIDMOD(c.hidden, c.fill, c.caller, mode, kind);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(kind, c.kind);
    int first = 0, second = -1, word = 0;
    hidden_line_record(first, second, word);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(word, 2);
  }
}

TEST_F(Subareas, TheNoteIsReadAndCleared) {
  graphics_error_note()[0] = 92;
  int message = 0;
  EXPECT_EQ(GETERR(message), 92);
  EXPECT_EQ(message, 92);
  CLRERR();
  EXPECT_EQ(GETERR(message), 0);
}

// The program's drawing loop over the sub-areas of view 1 (run by the model drawing), with draw as
// the drawing of one pass; the passes it took.
int drawing_loop(int device, const std::function<void(int pass)>& draw) {
  bool done = false;
  NXTSUB(1, 0, done);
  SUBWIN(1);
  int mode = 0, kind = 0;
  HIDMOD(true, false, false, mode, kind);
  int passes = 0;
  while (!done && passes < 100) {
    HIDBEG(true);
    CLRERR();
    draw(passes++);
    int message = 0;
    if (GETERR(message) != 0) {
      NXTSUB(0, 1, done);
    } else {
      HIDEND(device, true);
      NXTSUB(0, 0, done);
    }
    if (!done) SUBWIN(1);
  }
  return passes;
}

// A square at depth 0.5 in front of a line at depth 0.1 that runs across it.
void square_before_line() {
  BGNPIC(1);
  const std::array<float, 4> x = {0.4F, 0.6F, 0.6F, 0.4F}, y = {0.4F, 0.4F, 0.6F, 0.6F}, z = {0.5F, 0.5F, 0.5F, 0.5F};
  POLY3(x, y, z, 4, 1);
  LINE3(0.1F, 0.5F, 0.1F, 0);
  LINE3(0.9F, 0.5F, 0.1F, 1);
  ENDPIC();
}

TEST_F(Subareas, AnErrorFreeDrawingRunsOnceAndTheDeviceGetsOnlyWhatIsVisible) {
  answer(0, 0, 16);
  open_device(90);
  const std::vector<float> eye = {0, 0, 1};
  const std::vector<int> axis = {3};
  SETCTB(eye, axis, 1);
  recording().requests.clear();
  EXPECT_EQ(drawing_loop(90, [](int) { square_before_line(); }), 1);
  // The collecting pass went to the dummy device; the device got the line's two visible pieces.
  std::vector<testkit::Segment> line;
  for (const testkit::Segment& g : segments())
    if (std::abs(g.y0 - 0.5F) < 1e-4F && std::abs(g.y1 - 0.5F) < 1e-4F) line.push_back(g);
  // The pieces (cut at the module's cells) cover 0.1 to 0.4 and 0.6 to 0.9, nothing under the square.
  float covered = 0.0F;
  for (const testkit::Segment& g : line) {
    const float a = std::min(g.x0, g.x1), b = std::max(g.x0, g.x1);
    EXPECT_TRUE((a >= 0.1F - 1e-4F && b <= 0.4F + 1e-4F) || (a >= 0.6F - 1e-4F && b <= 0.9F + 1e-4F)) << a;
    covered += b - a;
  }
  EXPECT_NEAR(covered, 0.6F, 1e-3F);
  EXPECT_EQ(device_slots()[0].number, 90);
  EXPECT_EQ(device_slots()[0].state, 3);
  EXPECT_EQ(segment_of_kind(0), 100);
}

TEST_F(Subareas, ANotedOverflowDrawsTheQuartersInstead) {
  answer(0, 0, 16);
  open_device(90);
  const std::vector<float> eye = {0, 0, 1};
  const std::vector<int> axis = {3};
  SETCTB(eye, axis, 1);
  std::vector<int> counters;
  const int passes = drawing_loop(90, [&](int pass) {
    counters.push_back(subarea_counter());
    square_before_line();
    if (pass == 0) graphics_error_note()[0] = 92;  // the whole area overflows
  });
  EXPECT_EQ(passes, 5);
  EXPECT_EQ(counters, (std::vector<int>{0, 1, 2, 3, 4}));
}

// ---- The picture-element store

class Elements : public Subareas {};

TEST_F(Elements, BoxesAreCollectedReplacedMergedAndRemoved) {
  std::array<float, 6> box{};
  PESXYZ(5, 5, 5);  // not collecting: nothing
  EXPECT_FALSE(element_box(1, 2, box));
  PESBEG(1, 2);
  PESPNT({1, 2, 3});
  PESXYZ(-1, 4, 0);
  PESEND();
  ASSERT_TRUE(element_box(1, 2, box));
  EXPECT_EQ(box, (std::array<float, 6>{1, 4, 3, -1, 2, 0}));
  PESXYZ(100, 100, 100);  // stopped: nothing
  ASSERT_TRUE(element_box(1, 2, box));
  EXPECT_EQ(box[0], 1.0F);
  // The same key again replaces the box.
  PESBEG(1, 2);
  PESXYZ(7, 7, 7);
  PESEND();
  ASSERT_TRUE(element_box(1, 2, box));
  EXPECT_EQ(box, (std::array<float, 6>{7, 7, 7, 7, 7, 7}));
  // A merge widens by a stored box; a key not stored adds nothing.
  PESBEG(3, 0);
  PESXYZ(0, 0, 0);
  PESMRG(1, 2);
  PESMRG(9, 9);
  PESEND();
  ASSERT_TRUE(element_box(3, 0, box));
  EXPECT_EQ(box, (std::array<float, 6>{7, 7, 7, 0, 0, 0}));
  PESDEL(1, 2);
  EXPECT_FALSE(element_box(1, 2, box));
  // Model points drawn through the views widen the element being collected.
  PESBEG(4, 4);
  EXTADD(2, -3, 1);
  PESEND();
  ASSERT_TRUE(element_box(4, 4, box));
  EXPECT_EQ(box, (std::array<float, 6>{2, -3, 1, 2, -3, 1}));
  PESNEW();
  EXPECT_FALSE(element_box(3, 0, box));
}

TEST_F(Elements, VisibilityAndSizeInTheViews) {
  draw_views(1);
  EXPECT_TRUE(PESVIS(1, 1));  // no tree
  PESBEG(1, 1);
  PESXYZ(0.5F, 0.5F, 0.5F);
  PESXYZ(1.5F, 1.5F, 1.5F);
  PESEND();
  PESBEG(2, 2);
  PESXYZ(40, 40, 0);
  PESXYZ(41, 41, 0);
  PESEND();
  EXPECT_TRUE(PESVIS(1, 1));
  EXPECT_FALSE(PESVIS(2, 2));  // far outside the view
  EXPECT_TRUE(PESVIS(7, 7));   // never stored
  EXPECT_EQ(PESSIZ(7, 7), 0);
  PESFGT();
  EXPECT_TRUE(PESVIS(2, 2));  // forgotten: no tree
}

}  // namespace
}  // namespace korval
