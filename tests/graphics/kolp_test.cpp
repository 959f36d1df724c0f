#include "graphics/core/kolp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/kolpmsg.h"
#include "graphics/core/pictures.h"
#include "support/files.h"
#include "support/units.h"
#include "tests/graphics/fixture.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

constexpr int kOutputUnit = 41;

// What the test exit saw and what it does to the call state.
struct ExitScript {
  int severity = -1;  // severity to leave (-1: leave it)
  int value = 0;      // added to the value
  std::vector<GraphicsCallState> seen;
};

ExitScript& script() {
  static ExitScript s;
  return s;
}

void scripted_exit(GraphicsCallState& state) {
  script().seen.push_back(state);
  if (script().severity >= 0) state[callstate::kSeverity] = script().severity;
  state[callstate::kValue] += script().value;
}

class Kolp : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    reset_kolp();
    script() = ExitScript{};
  }
  void TearDown() override {
    reset_kolp();
    testkit::reset_base();
  }

  // Sends the output unit to a file and returns its lines after act.
  template <typename Act>
  std::vector<std::string> output_of(Act&& act) {
    const std::string path = dir_.file("out.txt");
    EXPECT_EQ(unit_open(kOutputUnit, path, UnitOpen{}), 0);
    int input = 5, output = kOutputUnit;
    IOUNIT(1, input, output);
    act();
    int iostat = 0;
    CLSUNI(kOutputUnit, iostat);
    return testkit::lines_of(path);
  }

  testkit::TempDir dir_{"kolp"};
};

TEST_F(Kolp, KolpStartsTheLibraryAfreshAsCallOne) {
  EXPECT_FALSE(kolp_started());
  KOLP();
  EXPECT_TRUE(kolp_started());
  kolp_enter(250, 3);
  kolp_enter(251, 2);
  EXPECT_EQ(graphics_call_state(), (GraphicsCallState{0, 251, 2, 0, 3, 0, kKolpVersion}));
  KOLP();
  EXPECT_EQ(graphics_call_state(), (GraphicsCallState{0, kKolpRoutine, 0, 0, 1, 0, kKolpVersion}));
}

// The exit gets the whole call state; a correctable error that it lowered takes its value back,
// any other error leaves the caller's variable alone.
TEST_F(Kolp, ErrrepHandsTheCallStateToTheExitAndActsOnWhatItLeft) {
  struct Case {
    int code;
    int exit_severity;  // -1 leaves it
    int exit_adds;
    int value_after;
  };
  const Case cases[] = {
      {113, 1, 5, 12},                  // lowered: corrected value comes back
      {113, 2, 0, 7},  {72, -1, 5, 7},  // severity 2: the exit's value is not taken
      {161, -1, 5, 7}, {80, 0, 5, 7},
  };
  set_graphics_error_exit(scripted_exit);
  KOLP();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    script().severity = c.exit_severity;
    script().value = c.exit_adds;
    script().seen.clear();
    kolp_enter(300, 4);
    int value = 7;
    ERRREP(c.code, value);
    EXPECT_EQ(value, c.value_after);
    ASSERT_EQ(script().seen.size(), 1u);
    const GraphicsCallState& seen = script().seen[0];
    EXPECT_EQ(seen[callstate::kMessage], c.code / 10);
    EXPECT_EQ(seen[callstate::kSeverity], c.code % 10);
    EXPECT_EQ(seen[callstate::kRoutine], 300);
    EXPECT_EQ(seen[callstate::kArgument], 4);
    EXPECT_EQ(seen[callstate::kValue], 7);
    EXPECT_EQ(seen[callstate::kVersion], kKolpVersion);
    EXPECT_EQ(seen[callstate::kCallNumber], graphics_call_state()[callstate::kCallNumber]);
  }
  EXPECT_TRUE(kolp_started());
}

// The larger of the given severity and the one the exit left decides: a fatal error stops whatever
// the exit does, a correctable one stops unless the exit lowered it.
TEST_F(Kolp, ErrrepStopsOnTheLargerSeverity) {
  struct Case {
    int code;
    int exit_severity;
    bool with_exit;
  };
  const Case cases[] = {{134, 0, true}, {113, 3, true}, {72, 3, true}, {51, 4, true}, {113, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EXIT(
        {
          set_graphics_error_exit(c.with_exit ? scripted_exit : nullptr);
          script().severity = c.exit_severity;
          KOLP();
          int value = 0;
          ERRREP(c.code, value);
        },
        ::testing::ExitedWithCode(1), "");
  }
}

TEST_F(Kolp, ErrprtWritesSevenLabelledLines) {
  const GraphicsCallState state = {91, 423, 2, 3, 1234, -17, kKolpVersion};
  auto lines = output_of([&] { ERRPRT(state); });
  const std::vector<std::string> expected = {
      "**KOLP ERROR           91", "* SEVERITY              3", "* CALL NO.           1234",
      "* ROUTINE NO.         423", "* ARGUMENT NO.          2", "* VALUE               -17",
      "**KOLP VERSION       9408",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(Kolp, ErrlinCutsTheLabelAndOmitsTheNumberWithoutDigits) {
  auto lines = output_of([] {
    ERRLIN(std::string(60, 'L'), 5, 3);
    ERRLIN("13-Driver not impl. or at least not loaded", 99, 0);
  });
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(48, 'L') + "  5",
                                             "13-Driver not impl. or at least not loaded"}));
}

}  // namespace
}  // namespace korval

// ---- The frame over the library's state ----

namespace korval {
namespace {

using testkit::recorded_lines;
using testkit::recording;
using testkit::seen_codes;

class Frame : public testkit::GraphicsCore {};

// A routine that needs a picture is refused without one, reported once until a picture opens; one
// that needs a device is refused without one, reported once until a device is current; NITDEV's
// state 3 is never refused for want of a device.
TEST_F(Frame, TheEntryCheckRefusesAndReportsOnce) {
  EXPECT_FALSE(ENTCHK(106, 0));
  EXPECT_FALSE(ENTCHK(106, 0));
  picture_state().open_picture = 5;
  picture_state().reported = 0;
  EXPECT_TRUE(ENTCHK(106, 0));
  picture_state().open_picture = 0;
  picture_state().reported = -1;  // as a close leaves it
  EXPECT_FALSE(ENTCHK(106, 0));
  EXPECT_EQ(seen_codes(), (std::vector<int>{82, 82}));
  testkit::recording_exit().seen.clear();
  EXPECT_FALSE(ENTCHK(300, 1));
  EXPECT_FALSE(ENTCHK(60, 2));
  EXPECT_TRUE(ENTCHK(1, 3));
  EXPECT_TRUE(ENTCHK(20, -1));
  EXPECT_EQ(seen_codes(), (std::vector<int>{43}));
  EXPECT_EQ(testkit::recording_exit().seen[0][callstate::kRoutine], 300);
  open_recorder(kRecType, kRecCode);
  EXPECT_TRUE(ENTCHK(300, 1));
  EXPECT_EQ(graphics_call_state()[callstate::kCallNumber], 11);  // KOLP, ten checks and the open
}

// State 2 and 3 close an open picture with error 72 first; inside the picture the error has the
// device bring its surface up to date before the exit sees it.
TEST_F(Frame, AnOpenPictureIsClosedWithError72) {
  open_recorder(kRecType, kRecCode);
  static std::size_t seen_at_update = 99;
  recording().script.hook = [](const testkit::DriverRequest& q) {
    if (q.letter == kUpdateLetter && seen_at_update == 99) seen_at_update = testkit::recording_exit().seen.size();
  };
  picture_state().open_picture = 77;
  picture_state().pick_depth = 2;
  EXPECT_TRUE(ENTCHK(60, 2));
  EXPECT_EQ(seen_at_update, 0u);
  EXPECT_EQ(seen_codes(), (std::vector<int>{72, 161}));
  EXPECT_EQ(testkit::recording_exit().seen[0][callstate::kValue], 77);
  const std::string update =
      "ctl G 0 status 0 | " + std::to_string(picture_state().chain_address) + " 21250 0 0 0 0 0 0 0 0 0 0 0 0 0";
  EXPECT_EQ(recorded_lines(), (std::vector<std::string>{
                                  update,
                                  update,
                                  "order 1: 3",
                                  "order 1: 3",
                                  "order 1: 10",
                                  "ctl B 6 status 0 | 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
                              }));
  EXPECT_EQ(picture_state().open_picture, 0);
  EXPECT_EQ(picture_state().reported, -1);
  EXPECT_EQ(picture_state().pick_depth, 0);
}

// The exit may correct a value; a value it leaves out of range becomes the nearer bound.
TEST_F(Frame, ArgchkTakesTheCorrectedValueOrTheNearerBound) {
  struct Case {
    int value;
    bool exit_corrects;
    int corrected;
    int result;
  };
  const Case cases[] = {{5, false, 0, 5}, {12, false, 0, 10}, {-3, false, 0, 1}, {12, true, 7, 7}, {12, true, 40, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    testkit::recording_exit().use_value = c.exit_corrects;
    testkit::recording_exit().value = c.corrected;
    EXPECT_EQ(ARGCHK(c.value, 1, 10), c.result);
  }
  EXPECT_EQ(seen_codes(), (std::vector<int>{113, 113, 113, 113}));
}

TEST_F(Frame, TheStartUpValues) {
  const TextStateWords& t = text_state_words();
  EXPECT_EQ(t.escape, 42);
  EXPECT_EQ(t.reals, (std::array<float, 7>{0.0125F, 0.025F, 0.7F, 0.5F, 0.0F, 1.0F, 0.0F}));
  EXPECT_EQ(t.integers, (std::array<int, 12>{0, 1, 0, 0, 0, 0, 2, 2, 0, 0, 0, 1}));
  int set = 0;
  for (int row = 1; row <= 16; ++row)
    for (int column = 1; column <= 256; ++column) set += fill_flag(row, column);
  EXPECT_EQ(set, 26);
  for (auto [row, column] : {std::pair{3, 2}, {6, 11}, {8, 15}, {10, 14}}) EXPECT_TRUE(fill_flag(row, column));
  for (auto [row, column] : {std::pair{2, 3}, {8, 8}, {10, 15}, {17, 1}}) EXPECT_FALSE(fill_flag(row, column));
  for (int c = 0; c < 128; ++c) EXPECT_EQ(character_codes()[static_cast<std::size_t>(c)], c);
  EXPECT_EQ(current_slot(), 0);
  EXPECT_EQ(current_device_code(), -1);
  EXPECT_EQ(picture_state().reported, -1);
  EXPECT_EQ(picture_state().background_code, -1);
  EXPECT_EQ(picture_state().lpsctl, 1);
  EXPECT_TRUE(output_routing().send_to_device);
  EXPECT_FALSE(output_routing().record);
}

// KOLP again starts every word over, without releasing the devices.
TEST_F(Frame, KolpAgainResetsEverything) {
  open_recorder(kRecType, kRecCode);
  NITOPT(2, std::vector<int>{3, 4});
  picture_state().open_picture = 4;
  picture_state().retain = 1;
  output_routing().record = true;
  text_state_words().escape = 35;
  run_switch(kHiddenLineSwitch) = 1;
  ENTCHK(300, 1);
  KOLP();
  EXPECT_TRUE(recording().requests.empty());
  EXPECT_EQ(current_slot(), 0);
  EXPECT_EQ(slot_type(1), 0);
  EXPECT_EQ(picture_state().open_picture, 0);
  EXPECT_EQ(picture_state().retain, 0);
  EXPECT_FALSE(output_routing().record);
  EXPECT_EQ(text_state_words().escape, 42);
  EXPECT_EQ(run_switch(kHiddenLineSwitch), 0);
  EXPECT_EQ(device_options().integers[0], 0);
  EXPECT_EQ(graphics_call_state(), (GraphicsCallState{0, kKolpRoutine, 0, 0, 1, 0, kKolpVersion}));
  EXPECT_EQ(driver_entry(kRecType), &testkit::record_driver);  // the drivers stay in their places
}

TEST(KolpMessages, TheTextsByNumber) {
  EXPECT_EQ(std::vector<std::string_view>(kolp_message(13).begin(), kolp_message(13).end()),
            (std::vector<std::string_view>{"Illegal device number, unknown or not usable"}));
  EXPECT_EQ(kolp_message(4).size(), 2u);
  EXPECT_EQ(kolp_message(4)[1], "Graphical output generated but no device is \"current\".");
  EXPECT_EQ(kolp_message(26).size(), 3u);
  EXPECT_EQ(kolp_message(64)[1], "\"next to previous\".");
  EXPECT_EQ(kolp_message(66).size(), 4u);
  EXPECT_EQ(kolp_message(66)[1], kolp_message(67)[0]);
  EXPECT_EQ(kolp_message(107)[0], "Referenced Device Window does not exist.");
  for (int none : {0, 28, 43, 77, 99, 108}) EXPECT_TRUE(kolp_message(none).empty()) << none;
  int texts = 0;
  for (int n = 1; n <= kLastKolpMessage; ++n) texts += !kolp_message(n).empty();
  EXPECT_EQ(texts, 79);
}

}  // namespace
}  // namespace korval
