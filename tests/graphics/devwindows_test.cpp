// Device windows on the recording driver acting as a window driver (a device
// of storage class 4 that answers each device-window order at 'C'): each
// routine's stream, the driver's verdicts, the current window, the options
// used up by NITDWI, and the stored pictures CLRDWI drops.
#include "graphics/core/devwindows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/segstore.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using testkit::golden_stream;
using testkit::recorded_lines;
using testkit::recording;
using testkit::recording_exit;
using testkit::seen_codes;

class DeviceWindows : public testkit::GraphicsCore {
 public:
  void SetUp() override {
    GraphicsCore::SetUp();
    start();
  }
  // The library afresh with the recording driver as a window driver of storage class 4 (selective
  // erase, its own colour table), segment buffers and pictures retained.
  void start() {
    restart();
    recording().script.window_driver = true;
    open_display_device(32, 1, 2000);
  }
  static void line(int identifier, float x1, float y1, float x2, float y2) {
    BGNPIC(identifier);
    testkit::segment(x1, y1, x2, y2);
    ENDPIC();
  }
  static bool stored(int identifier) {
    StoredRecord r;
    return find_segment(1, identifier, r);
  }
  // The code, value and argument number of each error reported.
  static std::vector<std::array<int, 3>> reports() {
    std::vector<std::array<int, 3>> out;
    for (const GraphicsCallState& s : recording_exit().seen)
      out.push_back({s[callstate::kMessage] * 10 + s[callstate::kSeverity], s[callstate::kValue],
                     s[callstate::kArgument]});
    return out;
  }
};

// One stream per routine, each taken alone.
TEST_F(DeviceWindows, EachRoutineSendsItsOrderAndClear) {
  struct Case {
    const char* golden;
    std::function<void()> before;
    std::function<void()> call;
  };
  const auto window2 = [] { NITDWI(2, 1, 0); };
  // Picture 1 in window 2, picture 2 in window 1.
  const auto two_windows = [] {
    NITDWI(2, 1, 0);
    line(1, 0.25F, 0.25F, 0.75F, 0.5F);
    SELDWI(1);
    line(2, 0.5F, 0.5F, 0.5F, 0.75F);
  };
  const std::vector<Case> cases = {
      {"dwi_nitdwi.txt", [] {}, window2},
      {"dwi_seldwi.txt", window2, [] { SELDWI(2); }},
      {"dwi_visdwi.txt", window2, [] { VISDWI(2, 0); }},
      {"dwi_movdwi.txt", window2, [] { MOVDWI(2, 10, 20, 1, 3); }},
      {"dwi_rszdwi.txt", window2, [] { RSZDWI(2, 300, 200, 1); }},
      {"dwi_inpdwi.txt", window2, [] { INPDWI(2, 1); }},
      {"dwi_clrdwi.txt", two_windows, [] { CLRDWI(2); }},
      {"dwi_rdrdwi.txt", two_windows, [] { RDRDWI(2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    start();
    c.before();
    recording().requests.clear();
    c.call();
    EXPECT_EQ(recorded_lines(), golden_stream(c.golden));
    EXPECT_TRUE(seen_codes().empty());
  }
}

// A created or selected window becomes the slot's current one; a refused one leaves it.
TEST_F(DeviceWindows, TheCurrentWindowFollowsTheDriversVerdict) {
  NITDWI(2, 1, 0);
  EXPECT_EQ(current_window(1), 2);
  SELDWI(1);
  EXPECT_EQ(current_window(1), 1);
  NITDWI(2, 1, 0);  // exists: 1011, window 1 stays current
  EXPECT_EQ(current_window(1), 1);
  SELDWI(5);  // missing: 1001
  EXPECT_EQ(current_window(1), 1);
  NITDWI(3, 2, 2);  // a child of window 2
  EXPECT_EQ(current_window(1), 3);
  EXPECT_EQ(seen_codes(), (std::vector<int>{1011, 1001}));
}

// Each verdict is reported with the window (argument 1), the parent (parameter 1, argument 2) for
// message 103 and the referenced window (parameter 2, argument 3) for message 107.
TEST_F(DeviceWindows, VerdictsAreReportedWithTheirValue) {
  struct Case {
    const char* what;
    std::function<void()> call;
    int scripted;  // a verdict the driver is told to answer, 0: the window driver's own
    std::array<int, 3> report;
  };
  const std::vector<Case> cases = {
      {"an existing window", [] { NITDWI(1, 1, 0); }, 0, {1011, 1, 1}},
      {"window 31", [] { NITDWI(31, 1, 0); }, 0, {1051, 31, 1}},
      {"a child of a missing parent", [] { NITDWI(4, 2, 7); }, 0, {1071, 7, 3}},
      {"a missing window", [] { VISDWI(6, 1); }, 0, {1001, 6, 1}},
      {"a missing parent", [] { MOVDWI(1, 9, 10, 0, 1); }, 1031, {1031, 9, 2}},
      {"an illegal operation", [] { RSZDWI(1, 5, 6, 1); }, 1061, {1061, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    if (c.scripted != 0) recording().script.clear_answers = {c.scripted};
    c.call();
    EXPECT_EQ(reports(), (std::vector<std::array<int, 3>>{c.report}));
    EXPECT_EQ(current_window(1), 1);
  }
}

// Arguments are checked before anything is sent: a kind of 5 is error 113 for argument 2, and the
// order then carries the nearer bound; MOVDWI checks its third and fourth integers.
TEST_F(DeviceWindows, ArgumentsAreCheckedBeforeTheOrder) {
  std::size_t reported_before_order = 99;
  recording().script.hook = [&](const testkit::DriverRequest&) {
    if (reported_before_order == 99) reported_before_order = seen_codes().size();
  };
  NITDWI(2, 5, 0);
  EXPECT_EQ(reported_before_order, 1U);
  EXPECT_EQ(reports(), (std::vector<std::array<int, 3>>{{113, 5, 2}}));
  EXPECT_EQ(recording().requests.front().words, (std::vector<std::int32_t>{514, 4, 0}));
  recording_exit().seen.clear();
  MOVDWI(2, 0, 0, 2, 0);
  EXPECT_EQ(reports(), (std::vector<std::array<int, 3>>{{113, 2, 4}, {113, 0, 5}}));
  recording_exit().seen.clear();
  VISDWI(2, -1);
  RSZDWI(2, 1, 1, 7);
  EXPECT_EQ(reports(), (std::vector<std::array<int, 3>>{{113, -1, 2}, {113, 7, 4}}));
  recording().script.hook = nullptr;
}

// The options given for a window are used up by its NITDWI, whether the driver made it or not, so
// they never reach the next window or device.
TEST_F(DeviceWindows, NitdwiUsesUpTheOptions) {
  const std::vector<std::string> title = {"PANEL"};
  DEVOPT(2, std::vector<int>{1, 5}, 0, {}, 1, title);
  NITDWI(1, 1, 0);  // refused: 1011
  EXPECT_EQ(seen_codes(), (std::vector<int>{1011}));
  EXPECT_EQ(device_options().integers[0], 0);
  EXPECT_EQ(device_options().texts[0], "");
  DEVOPT(1, std::vector<int>{3}, 0, {}, 0, {});
  NITDWI(2, 1, 0);
  EXPECT_EQ(device_options().integers[0], 0);
}

// CLRDWI drops the stored pictures of its window only; without stored pictures it sends the order
// and 'C' alone; a refused clear keeps them.
TEST_F(DeviceWindows, ClrdwiDropsTheWindowsPictures) {
  NITDWI(2, 1, 0);
  line(1, 0.1F, 0.1F, 0.2F, 0.2F);
  line(2, 0.3F, 0.3F, 0.4F, 0.4F);
  SELDWI(1);
  line(3, 0.5F, 0.5F, 0.6F, 0.6F);
  recording().script.clear_answers = {1001};
  CLRDWI(2);
  EXPECT_TRUE(stored(1) && stored(2) && stored(3));
  CLRDWI(2);
  EXPECT_FALSE(stored(1));
  EXPECT_FALSE(stored(2));
  EXPECT_TRUE(stored(3));
  // The dropped pictures are no longer redrawn with the window.
  recording().requests.clear();
  RDRDWI(2);
  EXPECT_EQ(recorded_lines(), (std::vector<std::string>{"order 1: 546", "order 1: 562", "order 1: 306",
                                                        "ctl G 0 status 0 | 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"}));

  start();
  CLRDWI(1);
  EXPECT_EQ(testkit::recorded_orders(), (std::vector<std::vector<std::int32_t>>{{290}}));
  EXPECT_EQ(testkit::recorded_letters(), "C");
}

// Inside a picture a device-window routine closes the picture first (error 72); with no device it
// is refused and sends nothing.
TEST_F(DeviceWindows, EntryStateTwo) {
  BGNPIC(9);
  recording().requests.clear();
  SELDWI(1);
  EXPECT_EQ(seen_codes(), (std::vector<int>{72}));
  EXPECT_EQ(picture_state().open_picture, 0);
  RLSDEV(kRecCode);
  recording().requests.clear();
  recording_exit().seen.clear();
  SELDWI(1);
  NITDWI(2, 1, 0);
  EXPECT_TRUE(recording().requests.empty());
  EXPECT_EQ(seen_codes(), (std::vector<int>{43}));
}

}  // namespace
}  // namespace korval
