// The snapshots of the whole runs tests/e2e/cases/graphics_window_*, read by
// pngcheck and a plain PNG reader. graphics_window_input: the first wait shows
// the command line, both panels and the sorted command list on the panel grey
// beside the black picture area; the last shows the model and the learned
// button. graphics_window_node_pick: the middle button's label in the picture,
// gone after REFRESH, in the view along z. graphics_window_set_pick: the SET
// pick-table window scrolled to members 3-12 and to 16-25.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/drivers/pngread.h"
#include "tests/drivers/validators.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

namespace fs = std::filesystem;

// The layout of the 883 x 614 graphics window: a 38-pixel command line, the picture area 657 wide,
// two panels of 57 and 56 and the list area of 113.
constexpr int kTop = 38, kPanels = 657, kSecondPanel = 714, kList = 770;

std::string snapshot(const char* name, const char* run = "graphics_window_input") {
  return (fs::path(KORVAL_E2E_CASES) / run / "expected" / name).string();
}

// The pixels of the rectangle that are dark (text ink on the panel grey).
int ink(const testkit::Raster& r, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto p = r.at(x, y);
      if (p[0] < 60 && p[1] < 60 && p[2] < 60) ++n;
    }
  return n;
}

// The pixels of the rectangle in the colour c.
int pixels(const testkit::Raster& r, int x0, int y0, int x1, int y1, std::array<int, 3> c) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += r.at(x, y) == c ? 1 : 0;
  return n;
}

constexpr std::array<int, 3> kGreen = {0, 255, 0}, kRed = {255, 0, 0};

// Rows of the picture area with more than 150 red pixels: in the view along z the grid's rows of
// element edges along x, which a slanted view spreads over many rows.
int level_rows(const testkit::Raster& r) {
  int level = 0;
  for (int y = kTop; y < r.height; ++y) level += pixels(r, 0, y, kPanels, y + 1, kRed) > 150 ? 1 : 0;
  return level;
}

TEST(WindowRun, SnapshotsAreValidPngs) {
  KORVAL_NEED_PROGRAM("pngcheck");
  const std::pair<const char*, const char*> shots[] = {
      {"graphics_window_input", "screen-0001.png"},     {"graphics_window_input", "screen-0022.png"},
      {"graphics_window_node_pick", "screen-0025.png"}, {"graphics_window_node_pick", "screen-0026.png"},
      {"graphics_window_set_pick", "screen-0005.png"},  {"graphics_window_set_pick", "screen-0006.png"}};
  for (const auto& [run, name] : shots) {
    const testkit::ProgramRun check = testkit::run_program({"pngcheck", "-q", snapshot(name, run)}, ".");
    EXPECT_EQ(check.status, 0) << run << "/" << name << check.out << check.err;
  }
}

TEST(WindowRun, FirstWaitShowsPanelsListAndPrompt) {
  const testkit::Raster r = testkit::read_png(snapshot("screen-0001.png"));
  ASSERT_EQ(r.width, 883);
  ASSERT_EQ(r.height, 614);
  const auto grey = r.at(kList + 100, 600);
  EXPECT_EQ(grey, r.at(kPanels + 3, 600));  // one panel grey below the lists
  EXPECT_GT(grey[0], 150);
  EXPECT_EQ(r.at(300, 300), (std::array<int, 3>{0, 0, 0}));  // the empty picture area
  // The prompt "#" on the command line, text in each panel and on the 26 lines of the list.
  EXPECT_GT(ink(r, 0, 0, 40, kTop), 5);
  EXPECT_GT(ink(r, kPanels, kTop, kSecondPanel, 300), 100);
  EXPECT_GT(ink(r, kSecondPanel, kTop, kList, 300), 100);
  const float pitch = 576.0F / 35.0F;
  for (int line = 1; line <= 26; ++line) {
    const int y = kTop + static_cast<int>((static_cast<float>(line) - 0.5F) * pitch);
    EXPECT_GT(ink(r, kList + 6, y - 5, kList + 107, y + 5), 3) << "list line " << line;
  }
  // Nothing below the list's last line but its empty region.
  EXPECT_EQ(ink(r, kList + 6, kTop + 28 * 17, kList + 107, 610), 0);
}

TEST(WindowRun, LastWaitShowsTheModelAndTheLearnedButton) {
  const testkit::Raster r = testkit::read_png(snapshot("screen-0022.png"));
  ASSERT_EQ(r.width, 883);
  int red = 0;
  for (int y = kTop; y < r.height; ++y)
    for (int x = 0; x < kPanels; ++x) {
      const auto p = r.at(x, y);
      if (p[0] > 150 && p[1] < 90 && p[2] < 90) ++red;
    }
  EXPECT_GT(red, 500);
  EXPECT_GE(level_rows(r), 3);  // Z-AXIS turned the view, and the later DISPLAYs kept it
  // The learned TWO on line 20 of the second panel (three separators above it: 15 pixels).
  const int y = kTop + static_cast<int>(19.5F * 576.0F / 35.0F) + 15;
  EXPECT_GT(ink(r, kSecondPanel + 3, y - 5, kList - 3, y + 5), 5);
  EXPECT_EQ(ink(r, kSecondPanel + 3, y + 20, kList - 3, y + 40), 0);
}

// The middle button over node 1.1.7 (the pointer at 150, 124 of the picture area) labels it "1 1 7"
// in the node kind's green over the node's own label; REFRESH draws the picture again, the node
// labels with it, without that label. The picture is seen along z: the grid's rows are level.
TEST(WindowRun, RefreshDropsTheMiddleButtonsLabelInTheViewAlongZ) {
  const testkit::Raster labelled = testkit::read_png(snapshot("screen-0025.png", "graphics_window_node_pick"));
  const testkit::Raster refreshed = testkit::read_png(snapshot("screen-0026.png", "graphics_window_node_pick"));
  ASSERT_EQ(labelled.width, 883);
  ASSERT_EQ(refreshed.width, 883);
  const int x0 = 140, y0 = kTop + 124 - 27, x1 = 230, y1 = kTop + 124 + 13;
  const int own = pixels(refreshed, x0, y0, x1, y1, kGreen);
  EXPECT_GT(own, 20);  // the node label 1.1.7
  EXPECT_GE(pixels(labelled, x0, y0, x1, y1, kGreen), own + 15);
  EXPECT_GE(level_rows(refreshed), 4);
}

// The SET pick-table window (window 8: 154 x 307 pixels at 429, 62) on the panel grey, ten member
// lines 306 / 11 pixels apart with their baselines at k pitches, and its scroll bar 22 pixels in
// from the right edge, from 22 to 284 pixels down. The thumb's top and bottom edges stand at
// (first - 1) / 24 and (last - 1) / 24 of the bar for 25 members.
TEST(WindowRun, SetPickTableWindowScrolls) {
  constexpr int kLeft = 429, kWindowTop = 62, kBarX = kLeft + 131, kBarTop = kWindowTop + 22, kBar = 262;
  const float pitch = 306.0F / 11.0F;
  // The rows of the bar's middle column, inside its frame, that are not panel grey.
  auto thumb_edges = [&](const testkit::Raster& r, std::array<int, 3> grey) {
    std::vector<int> rows;
    for (int y = kBarTop + 2; y < kBarTop + kBar - 1; ++y)
      if (r.at(kBarX, y) != grey) rows.push_back(y);
    return rows;
  };
  auto at_fraction = [&](int member) { return kBarTop + kBar * (member - 1) / 24; };
  for (const auto& [name, first, last] : {std::tuple{"screen-0005.png", 3, 12}, std::tuple{"screen-0006.png", 16, 25}}) {
    SCOPED_TRACE(name);
    const testkit::Raster r = testkit::read_png(snapshot(name, "graphics_window_set_pick"));
    ASSERT_EQ(r.width, 883);
    const auto grey = r.at(kList + 100, 600);
    EXPECT_EQ(r.at(kLeft + 100, kWindowTop + 150), grey);  // the window's own fill, not the picture's black
    for (int k = 1; k <= 10; ++k) {
      const int baseline = kWindowTop + static_cast<int>(static_cast<float>(k) * pitch);
      EXPECT_GT(ink(r, kLeft + 3, baseline - 10, kLeft + 100, baseline + 3), 10) << "member line " << k;
    }
    const std::vector<int> edges = thumb_edges(r, grey);
    ASSERT_FALSE(edges.empty());
    EXPECT_NEAR(edges.front(), at_fraction(first), 2);
    if (last < 25) {
      EXPECT_NEAR(edges.back(), at_fraction(last), 2);
    } else {
      EXPECT_EQ(edges.size(), 1u);  // its bottom edge lies on the bar's foot
    }
  }
}

}  // namespace
}  // namespace korval
