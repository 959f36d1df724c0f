#include "graphics/core/kolp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/units.h"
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
