// Symbols: the call order, the frames of SYMSIZ, SYMEND and SYMDIR, and strokes in every view.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "picture/picture.h"
#include "tests/picture/fixture.h"

namespace korval {
namespace {

using testkit::PictureTest;
using testkit::Segment;
using Segments = std::vector<Segment>;

class Symbols : public PictureTest {
 protected:
  // The last n segments recorded.
  static Segments tail(std::size_t n) {
    const Segments all = segments();
    return Segments(all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end());
  }

  void SetUp() override {
    PictureTest::SetUp();
    start();
  }
};

TEST_F(Symbols, EachCallOrderViolationStopsWithItsMessage) {
  draw_views(1);
  const std::array<float, 3> p = {1, 1, 1};
  struct Case {
    std::function<void()> calls;
    const char* stop;  // the routine named, then the message's first line
  };
  const Case cases[] = {
      {[&] { SYMNIT(); SYMSTR(p); SYMSTR(p); }, "SYMSTR(.|\n)*NOT CALLED SYMNIT"},
      {[&] { SYMNIT(); SYMSIZ(2); }, "SYMSIZ(.|\n)*SYMSTR HAS NOT BEEN CALLED"},
      {[&] { SYMNIT(); SYMEND(p); }, "SYMEND(.|\n)*SYMSTR HAS NOT BEEN CALLED"},
      {[&] { SYMNIT(); SYMSTR(p); SYMEND(p); SYMSIZ(2); }, "SYMSIZ(.|\n)*SYMEND MUST NOT BE CALLED AFTER:"},
      {[&] { SYMNIT(); SYMSTR(p); SYMSIZ(2); SYMEND(p); }, "SYMEND(.|\n)*SYMDIR, SYMDRW, SYMEND OR SYMSIZ"},
      {[&] { SYMNIT(); SYMSTR(p); SYMDIR(p); }, "SYMDIR(.|\n)*NOT CALLED SYMSTR OR SYMSIZ"},
      {[&] { SYMNIT(); SYMSTR(p); SYMSIZ(2); SYMDIR(p); SYMDIR(p); }, "SYMDIR(.|\n)*SYMDIR MUST NOT BE CALLED AFTER:"},
      {[&] { SYMNIT(); SYMSTR(p); SYMEND(p); SYMDIR(p); }, "SYMDIR(.|\n)*SYMDIR, SYMDRW OR SYMEND"},
      {[&] { SYMNIT(); SYMSTR(p); SYMDRW(0, 0, 0); }, "SYMDRW(.|\n)*SYMDRW MUST ONLY BE CALLED AFTER:"},
      {[&] { SYMNIT(); SYMDRW(0, 0, 0); }, "SYMDRW(.|\n)*SYMSTR AND EITHER SYMDIR, SYMEND OR SYMSIZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    EXPECT_EXIT(c.calls(), ::testing::ExitedWithCode(1), std::string("SYSTEM ERROR IN ROUTINE: ") + c.stop);
  }
  // The orders that are allowed run through.
  SYMNIT();
  SYMSTR(p);
  SYMSIZ(2);
  SYMDIR(p);
  SYMDRW(0, 0, 0);
  SYMDRW(1, 0, 1);
  SYMNIT();
  SYMSTR(p);
  SYMEND(p);
  SYMDRW(0, 0, 0);
}

TEST_F(Symbols, OneStrokeDrawsAtMostOneLineInEachShownView) {
  // Four views from above, the symbol at the model centre, which each view shows at its centre; a
  // 10 mm symbol is 0.01 picture units. The third stroke lies outside every view: nothing drawn.
  draw_views(4);
  SYMNIT();
  SYMSTR({1, 1, 1});
  SYMSIZ(10.0F);
  SYMDRW(0, 0, 0);
  SYMDRW(1, 0, 1);
  SYMDRW(100, 0, 0);
  SYMDRW(100, 1, 1);
  Segments want;
  for (const auto& [x, y] : std::array<std::pair<float, float>, 4>{{{0.25F, 0.7495F}, {0.7495F, 0.7495F},
                                                                     {0.25F, 0.2505F}, {0.7495F, 0.2505F}}})
    want.push_back({x, y, x + 0.01F, y});
  expect_segments(segments(), want);
}

TEST_F(Symbols, SymendSpansTheSymbolAndSymdirTurnsIt) {
  // From above, the model point (x, y, 1) lands at (0.5 + (x - 1) k, 0.5 + (y - 1) k).
  draw_views(1);
  const float k = 0.998F / (1.1F * std::sqrt(12.0F));
  // SYMEND from the centre to (1, 1.5, 1): u runs up the screen over 0.5 k, v to its left.
  SYMNIT();
  SYMSTR({1, 1, 1});
  SYMEND({1, 1.5F, 1});
  SYMDRW(0, 0, 0);
  SYMDRW(1, 0, 1);
  SYMDRW(1, 1, 1);
  expect_segments(segments(), {{0.5F, 0.5F, 0.5F, 0.5F + 0.5F * k}, {0.5F, 0.5F + 0.5F * k, 0.5F - 0.5F * k, 0.5F + 0.5F * k}});
  // An end at the start collapses every stroke to the start.
  SYMNIT();
  SYMSTR({1, 1, 1});
  SYMEND({1, 1, 1});
  SYMDRW(0, 0, 0);
  SYMDRW(3, 2, 1);
  expect_segments(tail(1), {{0.5F, 0.5F, 0.5F, 0.5F}});
  // SYMDIR along model -x: u runs to the left at the size's scale (5 mm).
  SYMNIT();
  SYMSTR({1, 1, 1});
  SYMSIZ(5.0F);
  SYMDIR({-1, 0, 0});
  SYMDRW(0, 0, 0);
  SYMDRW(1, 0, 1);
  SYMDRW(1, 1, 1);
  expect_segments(tail(2), {{0.5F, 0.5F, 0.495F, 0.5F}, {0.495F, 0.5F, 0.495F, 0.495F}});
}

}  // namespace
}  // namespace korval
