// Lines through the output pipeline: lazy moves, line types, relative steps,
// clipping in two and three dimensions with a perspective transformation,
// the outcodes, and what never reaches a driver; against the recording
// driver, with every point worked out by hand.
#include "graphics/core/lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"
#include "graphics/core/transform.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using testkit::compose;
using testkit::from_rows;
using testkit::recorded_orders;
using testkit::recording;
using testkit::seen_codes;
using Words = std::vector<std::int32_t>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The point order of subtype to (x, y, z).
Words point(int subtype, float x, float y, float z) {
  return {subtype * 16 + 5, word_of(x), word_of(y), word_of(z)};
}
Words move(float x, float y, float z) {
  return point(1, x, y, z);
}
Words draw(float x, float y, float z) {
  return point(3, x, y, z);
}
// The line-type order of pen.
Words line_type(int pen) {
  return {pen * 256 + 16 + 8};
}

// A point given to the pipeline: through LINE3 (relative -1) or as a point record (0 a point, 1-3
// a relative step, weight 0).
struct Call {
  float x, y, z;
  int pen;
  int relative = -1;
};

void run(const Call& c) {
  if (c.relative < 0) {
    LINE3(c.x, c.y, c.z, c.pen);
    return;
  }
  PointRecord r;
  r.p = {c.x, c.y, c.z, c.relative == 0 ? 1.0F : 0.0F};
  r.pen = c.pen;
  r.relative = c.relative;
  PIPOUT(r);
}

// The unit window of two axes with clipping on.
void unit_window_clipped() {
  WINDW(std::array<float, 4>{0, 1, 0, 1});
  CLICTL(1);
}

struct LineCase {
  std::string name;
  void (*setup)();
  std::vector<Call> calls;
  std::vector<Words> orders;
};

std::ostream& operator<<(std::ostream& out, const LineCase& c) {
  return out << c.name;
}

class Lines : public testkit::GraphicsCore {
 protected:
  void SetUp() override {
    GraphicsCore::SetUp();
    recording().script.features = {0, 0, 1};
    open_recorder(kRecType, kRecCode);
  }
  // Opens a picture and forgets what its begin sent.
  void begin() {
    BGNPIC(1);
    recording().requests.clear();
  }
};

class LineCases : public Lines, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineCases, SendWhatTheyShould) {
  const LineCase& c = GetParam();
  if (c.setup != nullptr) c.setup();
  begin();
  for (const Call& call : c.calls) run(call);
  EXPECT_EQ(recorded_orders(), c.orders);
  EXPECT_TRUE(seen_codes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, LineCases,
    ::testing::Values(
        LineCase{"two moves and a draw send the last move only",
                 nullptr,
                 {{0.1F, 0.1F, 0, 0}, {0.2F, 0.3F, 0, 0}, {0.5F, 0.5F, 0, 1}},
                 {move(0.2F, 0.3F, 0), draw(0.5F, 0.5F, 0)}},
        // Outside, the next segment enters at x = 1: t = (2 - 1) / (2 - 0) = 0.5.
        LineCase{"a segment wholly outside sends nothing and leaves the pen up",
                 unit_window_clipped,
                 {{2, 0.5F, 0, 0}, {2, 0.75F, 0, 1}, {0, 0.25F, 0, 1}},
                 {move(1, 0.5F, 0), draw(0, 0.25F, 0)}},
        // In at x = 0, out at x = 1, in again at x = 1 with t = 0.5: y = 0.5 + 0.25 * 0.5.
        LineCase{"entering moves to the entry point, leaving draws to the exit point",
                 unit_window_clipped,
                 {{-1, 0.5F, 0, 0}, {0.5F, 0.5F, 0, 1}, {1.5F, 0.5F, 0, 1}, {0.5F, 0.75F, 0, 1}},
                 {move(0, 0.5F, 0), draw(0.5F, 0.5F, 0), draw(1, 0.5F, 0), move(1, 0.625F, 0),
                  draw(0.5F, 0.75F, 0)}},
        // The start-up window has three axes, 0 to 1 each.
        LineCase{"points on the faces are inside", [] { CLICTL(1); },
                 {{0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 1}},
                 {move(0, 0, 0), draw(1, 1, 1), draw(1, 0, 0)}},
        LineCase{"a new pen sends one line-type order, a repeated one none",
                 nullptr,
                 {{0, 0, 0, 0}, {0.5F, 0, 0, 2}, {0.5F, 0.5F, 0, 2}, {0, 0.5F, 0, 1}},
                 {move(0, 0, 0), line_type(2), draw(0.5F, 0, 0), draw(0.5F, 0.5F, 0), line_type(1),
                  draw(0, 0.5F, 0)}},
        LineCase{"clipping off sends outside points unchanged",
                 [] { WINDW(std::array<float, 4>{0, 1, 0, 1}); },
                 {{-1, -1, 0, 0}, {2, 3, 0, 1}},
                 {move(-1, -1, 0), draw(2, 3, 0)}},
        // Relative steps are added to Q; flag 2 is the baseline point (subtype 5), flag 3 the
        // up-vector point (subtype 9), which leaves Q where it was.
        LineCase{"relative steps",
                 nullptr,
                 {{0.5F, 0.5F, 0, 0}, {0.25F, 0, 0, 1, 1}, {0, 0.25F, 0, 1, 2}, {0.5F, 0, 0, 1, 3},
                  {0, -0.25F, 0, 1, 1}},
                 {move(0.5F, 0.5F, 0), draw(0.75F, 0.5F, 0), point(5, 0.75F, 0.75F, 0), point(9, 1.25F, 0.75F, 0),
                  draw(0.75F, 0.5F, 0)}},
        // A step has weight 0: the translation column does not move it.
        LineCase{"a relative step is not translated",
                 [] {
                   compose(from_rows({{{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
                 },
                 {{0, 0, 0, 0}, {0.5F, 0, 0, 1, 1}},
                 {move(1, 0, 0), draw(1.5F, 0, 0)}},
        // T = (scale x by 2) * (weight 1 - z), window -1 to 1 on three axes. The draw to z = 2
        // (T gives (0.4, 0.25, 2, -1)) from (0.4, 0.25, 0, 1): t = (-1 - 2) / ((0 - 1) + (-1 - 2))
        // = 0.75, w' = -1 + 2 * 0.75 = 0.5: the end (0.8, 0.5, 1), cut, so the pen is up. Back to
        // (0.4, -0.25, 0, 1): t = 1 / ((2 + 1) + 1) = 0.25, w' = 0.5, y' = (-0.25 + 0.5 * 0.25) /
        // 0.5: the start (0.8, -0.25, 1) gets its move. Two ends behind the eye: nothing. From
        // (0, 0, 3, -2) to (0, 0, 0, 1): t = 1 / 6, w' = 0.5: the start (0, 0, 1).
        LineCase{"ends behind the eye are cut at zmax",
                 [] {
                   STOWIN(3, std::array<float, 6>{-1, 1, -1, 1, -1, 1});
                   CLICTL(1);
                   compose(from_rows({{{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
                   compose(from_rows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 1}}}));
                 },
                 {{0.2F, 0.25F, 0, 0},
                  {0.2F, 0.25F, 2, 1},
                  {0.2F, -0.25F, 0, 1},
                  {0.2F, 0.25F, 2, 0},
                  {0, 0, 3, 1},
                  {0, 0, 0, 1}},
                 {move(0.4F, 0.25F, 0), draw(0.8F, 0.5F, 1), move(0.8F, -0.25F, 1), draw(0.4F, -0.25F, 0),
                  move(0, 0, 1), draw(0, 0, 0)}},
        // A NaN drops the segments to and from it; the pen is up after them.
        LineCase{"a NaN from the caller reaches no driver",
                 nullptr,
                 {{0, 0, 0, 0}, {kNaN, 0.5F, 0, 1}, {0.5F, 0.5F, 0, 1}, {0.75F, 0.5F, 0, 1}},
                 {move(0.5F, 0.5F, 0), draw(0.75F, 0.5F, 0)}},
        LineCase{"a NaN reaches no driver through clipping either",
                 unit_window_clipped,
                 {{0, 0, 0, 0}, {0.5F, kNaN, 0, 1}, {0.5F, 0.5F, 0, 1}, {0.75F, 0.5F, 0, 1}},
                 {move(0.5F, 0.5F, 0), draw(0.75F, 0.5F, 0)}},
        // The weight is z: z = 0 gives weight 0 under a window of two axes.
        LineCase{"a weight of 0 under a two-dimensional window reaches no driver",
                 [] {
                   unit_window_clipped();
                   compose(from_rows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}}}));
                 },
                 {{0.5F, 0.5F, 1, 0}, {0.25F, 0.25F, 0, 1}, {0.75F, 0.5F, 1, 1}, {0.5F, 0.75F, 1, 1}},
                 {move(0.75F, 0.5F, 1), draw(0.5F, 0.75F, 1)}},
        LineCase{"a weight of 0 reaches no driver with clipping off",
                 [] {
                   WINDW(std::array<float, 4>{0, 1, 0, 1});
                   compose(from_rows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}}}));
                 },
                 {{0.5F, 0.5F, 1, 0}, {0.25F, 0.25F, 0, 1}, {0.75F, 0.5F, 1, 1}, {0.5F, 0.75F, 1, 1}},
                 {move(0.75F, 0.5F, 1), draw(0.5F, 0.75F, 1)}}),
    [](const ::testing::TestParamInfo<LineCase>& info) {
      std::string name;
      for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// The viewport, window and clipping set before the picture, a square half outside the window with
// a pen change inside, and a segment wholly outside.
TEST_F(Lines, AClippedSquareGolden) {
  VPORT(std::array<float, 4>{0.25F, 0.75F, 0, 0.5F});
  WINDW(std::array<float, 4>{0, 4, 0, 2});
  CLICTL(1);
  EXPECT_TRUE(recording().requests.empty());
  BGNPIC(5);
  LINE(3.5F, 0.5F, 0);
  LINE(4.5F, 0.5F, 1);
  LINE(4.5F, 1.5F, 1);
  LINE(3.5F, 1.5F, 2);
  LINE(3.5F, 0.5F, 2);
  LINE(-1, 3, 0);
  LINE(5, 3, 1);
  LINE(2, 1, 1);
  ENDPIC();
  EXPECT_EQ(testkit::recorded_lines(), testkit::golden_stream("lines_window.txt"));
  EXPECT_TRUE(seen_codes().empty());
}

// The current point moves even when the call is refused; LINE keeps the current z.
TEST_F(Lines, TheCurrentPointMovesWhenTheCallIsRefused) {
  LINE3(1, 2, 3, 1);
  LINE(4, 5, 1);
  EXPECT_EQ(current_point_state().point, (std::array<float, 3>{4, 5, 3}));
  EXPECT_EQ(seen_codes(), std::vector<int>{82});
  EXPECT_TRUE(recording().requests.empty());
}

// A pen outside 0-255 is argument 3 of LINE and 4 of LINE3; it is drawn with the nearer bound.
TEST_F(Lines, PensAreChecked) {
  begin();
  LINE(0.5F, 0.5F, 256);
  LINE3(0.25F, 0.5F, 0, -1);
  const auto& seen = testkit::recording_exit().seen;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0][callstate::kArgument], 3);
  EXPECT_EQ(seen[0][callstate::kValue], 256);
  EXPECT_EQ(seen[1][callstate::kArgument], 4);
  EXPECT_EQ(seen[1][callstate::kValue], -1);
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{move(0, 0, 0), line_type(255), draw(0.5F, 0.5F, 0)}));
}

// Strict comparisons: a point on a face is inside; z counts unless the window has two axes.
TEST_F(Lines, Outcodes) {
  STOWIN(3, std::array<float, 6>{0, 1, 0, 1, 0, 1});
  const std::vector<std::pair<std::array<float, 3>, int>> cases = {
      {{0, 0, 0}, 0},        {{1, 1, 1}, 0},       {{-0.1F, 0.5F, 0.5F}, 1}, {{1.1F, 0.5F, 0.5F}, 2},
      {{0.5F, -1, 0.5F}, 4}, {{0.5F, 2, 0.5F}, 8}, {{0.5F, 0.5F, -1}, 16},   {{0.5F, 0.5F, 2}, 32},
      {{2, 2, 2}, 42},       {{-1, -1, -1}, 21}};
  for (const auto& [p, code] : cases) EXPECT_EQ(CLPCOD(p), code) << p[0] << " " << p[1] << " " << p[2];
  WINDW(std::array<float, 4>{0, 1, 0, 1});
  EXPECT_EQ(CLPCOD({0.5F, 0.5F, 7}), 0);
  EXPECT_EQ(CLPCOD({2, 2, 2}), 10);
}

// The highest bit first: far z before x, so a point beyond both lands on z = zmax.
TEST_F(Lines, BoundaryStepsTakeTheHighestBitFirst) {
  STOWIN(3, std::array<float, 6>{0, 1, 0, 1, 0, 1});
  std::array<float, 3> a = {2, 0.5F, 3};
  CLPBND(a, {0.5F, 0.5F, 0.5F}, CLPCOD(a));
  // t = (3 - 1) / (3 - 0.5) = 0.8.
  EXPECT_NEAR(a[0], 0.8F, 1e-6F);
  EXPECT_EQ(a[1], 0.5F);
  EXPECT_EQ(a[2], 1);
  EXPECT_EQ(CLPCOD(a), 0);
}

// An end cut at z = zmax counts as moved: a cut start gets its move, a cut end leaves the pen up.
TEST_F(Lines, CutEndsCountAsMoved) {
  STOWIN(3, std::array<float, 6>{-1, 1, -1, 1, -1, 1});
  struct Case {
    Point4 q, p;
    int result;
    std::array<float, 3> start, end;
  };
  // The segments of the perspective case above, in homogeneous window coordinates.
  const std::vector<Case> cases = {
      {{0.4F, 0.25F, 0, 1}, {0.4F, 0.25F, 2, -1}, kClipEndMoved, {0.4F, 0.25F, 0}, {0.8F, 0.5F, 1}},
      {{0.4F, 0.25F, 2, -1}, {0.4F, -0.25F, 0, 1}, kClipStartMoved, {0.8F, -0.25F, 1}, {0.4F, -0.25F, 0}},
      {{0.4F, 0.25F, 2, -1}, {0, 0, 3, -2}, kClipOutside, {}, {}},
  };
  for (const Case& c : cases) {
    current_point_state().last = c.q;
    PointRecord r;
    r.p = c.p;
    for (std::size_t i = 0; i < 3; ++i) {
      r.start[i] = c.q[i] / c.q[3];
      r.end[i] = c.p[i] / c.p[3];
    }
    EXPECT_EQ(CLPSEG(r), c.result);
    if (c.result == kClipOutside) continue;
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.end, c.end);
  }
}

// The outcode of a point reached from Q by its offset from the current point, through T.
TEST_F(Lines, RelativeOutcodes) {
  WINDW(std::array<float, 4>{0, 2, 0, 1});
  compose(from_rows({{{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  begin();
  LINE(0.5F, 0.5F, 0);
  // Q = (1.5, 0.5): the offset (1, 0) reaches (2.5, 0.5), (-0.5, -0.5) reaches (1, 0).
  EXPECT_EQ(CLPREL(1.5F, 0.5F, 0), 2);
  EXPECT_EQ(CLPREL(0, 0, 0), 0);
  EXPECT_EQ(CLPREL(0, -1, 0), 4);
  // Behind the eye of a three-dimensional window: all six bits.
  STOWIN(3, std::array<float, 6>{-1, 1, -1, 1, -1, 1});
  compose(from_rows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 1}}}));
  EXPECT_EQ(CLPREL(0.5F, 0.5F, 2), 63);
  EXPECT_EQ(CLPREL(0, 0.5F, 0), 0);
}

// While collection is on, the hidden-line module gets each move's point with code 0 and each drawn
// end with code 1; text-position points are not lines.
std::vector<std::pair<std::array<float, 3>, int>> collected;
void collect(const std::array<float, 3>& p, int code) {
  collected.emplace_back(p, code);
}

TEST_F(Lines, HiddenLinesGetTheMovesAndDrawnEnds) {
  collected.clear();
  set_hidden_line_point(collect);
  unit_window_clipped();
  begin();
  LINE(0.5F, 0.5F, 0);
  LINE(0.75F, 0.5F, 1);
  EXPECT_TRUE(collected.empty());
  run_switch(kHiddenLineSwitch) = 1;
  LINE(2, 0.5F, 1);
  LINE(0, 0.25F, 1);
  run(Call{0, 0.25F, 0, 1, 2});
  using Seen = std::vector<std::pair<std::array<float, 3>, int>>;
  EXPECT_EQ(collected, (Seen{{{1, 0.5F, 0}, 1}, {{1, 0.375F, 0}, 0}, {{0, 0.25F, 0}, 1}}));
}

}  // namespace
}  // namespace korval
