// The snapshots of the whole run tests/e2e/cases/graphics_window_input, read
// by pngcheck and a plain PNG reader: the first wait shows the command line,
// both panels and the sorted command list on the panel grey beside the black
// picture area; the last shows the model and the learned button.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/drivers/pngread.h"
#include "tests/drivers/validators.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

namespace fs = std::filesystem;

// The layout of the 883 x 614 graphics window: a 38-pixel command line, the picture area 657 wide,
// two panels of 57 and 56 and the list area of 113.
constexpr int kTop = 38, kPanels = 657, kSecondPanel = 714, kList = 770;

std::string snapshot(const char* name) {
  return (fs::path(KORVAL_E2E_CASES) / "graphics_window_input" / "expected" / name).string();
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

TEST(WindowRun, SnapshotsAreValidPngs) {
  KORVAL_NEED_PROGRAM("pngcheck");
  for (const char* name : {"screen-0001.png", "screen-0022.png"}) {
    const testkit::ProgramRun check = testkit::run_program({"pngcheck", "-q", snapshot(name)}, ".");
    EXPECT_EQ(check.status, 0) << name << check.out << check.err;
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
  // The learned TWO on line 20 of the second panel (three separators above it: 15 pixels).
  const int y = kTop + static_cast<int>(19.5F * 576.0F / 35.0F) + 15;
  EXPECT_GT(ink(r, kSecondPanel + 3, y - 5, kList - 3, y + 5), 5);
  EXPECT_EQ(ink(r, kSecondPanel + 3, y + 20, kList - 3, y + 40), 0);
}

}  // namespace
}  // namespace korval
