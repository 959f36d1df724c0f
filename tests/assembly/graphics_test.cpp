#include "assembly/graphics.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "assembly/mainprog.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "platform/windows.h"
#include "shell/registry.h"
#include "support/fixtext.h"
#include "support/utility.h"
#include "graphics/core/hidden.h"
#include "graphics/core/lines.h"
#include "graphics/core/segstore.h"
#include "tests/graphics/recdrv.h"
#include "tests/modeldb/pgfixture.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

constexpr int kOutputUnit = 41;

constexpr std::array<int, 25> kIntegers = {8, 19, 11, 17, 19, 19, 2, 11, 8, 5, 5, 5};
constexpr std::array<float, 25> kReals = {4.0f, 7.5f, 20.0f, 10.0f, 4.0f, 10.0f, 0.0f, 4.0f};
constexpr std::array<int, 10> kLineTypes = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

void start_picture() {
  PICNIT(1, {0.5f, -1.0f, 0.5f}, kIntegers, kLineTypes, 3, kReals, 1);
}

// The recorded calls from the last one named first on.
std::vector<std::string> calls_from(std::string_view first) {
  auto calls = picture_calls();
  std::size_t at = calls.size();
  while (at > 0 && !calls[at - 1].starts_with(first)) --at;
  EXPECT_GT(at, 0u) << first << " not recorded";
  return {calls.begin() + static_cast<std::ptrdiff_t>(at == 0 ? calls.size() : at - 1), calls.end()};
}

// ---- Model display record and button panels

TEST(GraphicsHooks, TheDisplayRecordStartsWithNothingToDraw) {
  reset_picture();
  ModelDisplayState& d = model_display_state();
  d.draw_type = 4;
  d.draw_index = 2;
  d.included_type = 9;
  d.drawing_enabled = true;
  d.transformation.fill(3.0f);
  construct_model_display_state();
  EXPECT_EQ(d.draw_type, 0);
  EXPECT_EQ(d.draw_index, 0);
  EXPECT_EQ(d.included_type, 0);
  EXPECT_FALSE(d.drawing_enabled);
  EXPECT_EQ(d.transformation, (std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  reset_picture();
}

TEST(GraphicsHooks, ThePanelsHoldTheirButtonsAndCommandLines) {
  testkit::reset_base();
  reset_picture();
  PWDBAR(KRVRDW);
  const std::size_t built_in = button_panels().size();
  define_button_panels();

  struct Row {
    const char* name;
    int kind;
    std::vector<std::string> lines;
  };
  const Row expected[] = {
      {"Label:  ", 7, {}},
      {"NODE SYM", 3, {"LABEL NODE-SYMBOLS ALL-NODES;;"}},
      {"SUPN SYM", 3, {"LABEL NODE-SYMBOLS SUPER-NODES-ONLY;;"}},
      {"NODE TRI", 3, {"LABEL NODE-NUMBERS NODE-NUMB-TRIP ONE-NODE-NUMBER;;"}},
      {"BOUNDARY", 3, {"LABEL BOUNDARY-CONDITION;;"}},
      {"COUPLED ", 3, {"LABEL COUPLED-NODES;;"}},
      {"NONCOUPL", 3, {"LABEL NON-COUPLED-NODES;;"}},
      {"DispMod:", 8, {}},
      {"Col Sup ", 5, {"SET GRAP PRES COL-SUP ON;;;", "DISPLAY;"}},
      {"Col Sup ", -6, {"SET GRAP PRES COL-SUP OFF;;;"}},
      {"Sel node", -5, {"SET GRAP NODE-SELECTION ON;;", "DISPLAY;"}},
      {"Sel node", 6, {"SET GRAP NODE-SELECTION OFF;;"}},
      {"Filled  ", 5, {"SET GRAP PRES FILLED ON;;;", "DISPLAY;"}},
      {"Wire    ", -6, {"SET GRAP PRES FILLED OFF;;;", "DISPLAY;"}},
      {"Hidden  ", 5, {"SET GRAP HIDDEN ON;;;", "DISPLAY;"}},
      {"Not hidd", -6, {"SET GRAP HIDDEN OFF;;;", "DISPLAY;"}},
      {"Display:", 8, {}},
      {"Current ", 3, {"DISPLAY;"}},
      {"Specify ", 3, {"DISPLAY SPEC"}},
      {"Locate  ", 3, {"DISPLAY loc"}},
      {"        ", 4, {}},
  };
  const auto& table = button_panels();
  ASSERT_EQ(table.size(), built_in + std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ButtonPanelEntry& e = table[built_in + i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(e.name, expected[i].name);
    EXPECT_EQ(e.kind, expected[i].kind);
    std::vector<std::string> lines;
    for (const std::string& l : e.lines) {
      EXPECT_EQ(l.size(), 80u);
      lines.emplace_back(fixtext::trim(l));
    }
    EXPECT_EQ(lines, expected[i].lines);
  }
  // Each toggle's halves are partners.
  for (std::size_t i = 8; i < 16; i += 2) {
    EXPECT_EQ(table[built_in + i].partner, static_cast<int>(built_in + i + 2));
    EXPECT_EQ(table[built_in + i + 1].partner, static_cast<int>(built_in + i + 1));
  }
  reset_picture();
  testkit::reset_base();
}

// ---- The redraw callback on a real model

class Redraw : public pgtest::PutGet {
 protected:
  void SetUp() override {
    PutGet::SetUp();
    reset_picture();
    reset_graphics_hooks();
    new_model();
    int status = 0;
    NEWSEL(3, 0, status);
    ASSERT_EQ(status, 0);
    NEWSEL(5, 1, status);
    ASSERT_EQ(status, 0);
    CURSEL(3, 0, status);
    ASSERT_EQ(status, 0);
    start_picture();
  }
  void TearDown() override {
    set_picture_call_observer(nullptr);
    reset_picture();
    PutGet::TearDown();
  }

  // The drawing walks the hierarchy and leaves another superelement current.
  static void drawing_moves_current(std::string_view line) {
    if (!line.starts_with("DRWMOD")) return;
    int status = 0;
    CURSEL(5, 1, status);
  }
};

TEST_F(Redraw, DrawsOnTheCurrentDeviceAndPutsTheSuperelementBack) {
  struct Case {
    bool hidden;
    int type, index;  // current before the redraw (-1: the main directory)
    std::vector<std::string> sequence;
  };
  const std::vector<std::string> plain = {"NXTSUB -1 0 F", "IGDEV",  "INIDEV", "SETDSM 5",
                                          "DRWMOD T 1 T",  "GHIDDN", "PICEND", "WRILIN 0 1 20"};
  const Case cases[] = {
      {false, 3, 0, plain},
      {true,
       3,
       0,
       {"NXTSUB -1 0 F", "IGDEV", "INIDEV", "SETDSM 5", "DRWMOD T 1 T", "GHIDDN", "ACTDEV 1", "INIDEV",
        "PICEND", "WRILIN 0 1 20"}},
      {false, -1, -1, plain},
  };
  PWDBAR(KRVRDW);
  set_picture_call_observer(drawing_moves_current);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hidden) + " " + std::to_string(c.type));
    SHIDDN(c.hidden);
    int type = 0, index = 0, status = 0;
    CURSEL(c.type, c.index, status);
    ASSERT_EQ(status, 0);
    CallRoutine("VIMO-REDRAW");
    EXPECT_EQ(calls_from("NXTSUB"), c.sequence);
    WHCSEL(type, index, status);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(device_slots()[0].state, 3);  // the display is open and current
  }
}

// ---- The graphics error exit

class ErrorExit : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    reset_picture();
    reset_kolp();
    reset_graphics_hooks();
    ASSERT_EQ(unit_open(kOutputUnit, out(), UnitOpen{}), 0);
    int input = 5, output = kOutputUnit;
    IOUNIT(1, input, output);
    set_graphics_error_exit(GRFERR);
    KOLP();
  }
  void TearDown() override {
    int iostat = 0;
    CLSUNI(kOutputUnit, iostat);
    reset_kolp();
    reset_graphics_hooks();
    reset_picture();
    testkit::reset_base();
  }

  std::string out() const { return dir_.file("out.txt"); }

  // The lines written to the output unit so far.
  std::vector<std::string> output() {
    int iostat = 0;
    CLSUNI(kOutputUnit, iostat);
    auto lines = testkit::lines_of(out());
    UnitOpen append;
    append.status = UnitStatus::Old;
    append.append = true;
    EXPECT_EQ(unit_open(kOutputUnit, out(), append), 0);
    return lines;
  }

  static int reports(const std::vector<std::string>& lines) {
    int n = 0;
    for (const std::string& l : lines) n += l.starts_with("**KOLP ERROR");
    return n;
  }

  testkit::TempDir dir_{"grferr"};
};

// The overflows that the drawing mends by redrawing in sub-areas go on as warnings, unprinted and
// uncounted, with their six words left for the drawing.
TEST_F(ErrorExit, OverflowsAreNotedAndLowered) {
  for (int message : {23, 91, 92, 93, 96}) {
    for (int severity = 0; severity <= 3; ++severity) {
      SCOPED_TRACE(message * 10 + severity);
      graphics_error_note() = {};
      GraphicsCallState state = {message, 611, 2, severity, 40 + severity, -5, kKolpVersion};
      GRFERR(state);
      EXPECT_EQ(state[callstate::kSeverity], 1);
      EXPECT_EQ(state[callstate::kValue], -5);
      EXPECT_EQ(graphics_error_note(), (GraphicsErrorNote{message, 611, 2, severity, 40 + severity, -5}));
      EXPECT_EQ(graphics_error_count(message), 0);
    }
  }
  EXPECT_EQ(last_graphics_message(), 0);
  EXPECT_EQ(reports(output()), 0);
}

// The hidden-line module's own overflow, a polygon past the table, is noted for the redraw in
// sub-areas and goes on unprinted.
TEST_F(ErrorExit, TheHiddenLineModulesOverflowIsNotedForTheRedraw) {
  NITHID();
  const std::vector<std::array<float, 3>> triangle = {{0.1F, 0.1F, 0}, {0.3F, 0.1F, 0}, {0.3F, 0.3F, 0}};
  for (int k = 0; k <= kHlhsPolygonLimit; ++k) hidden_polygon(triangle, 1);
  EXPECT_EQ(hlhs_state().polygon_count, kHlhsPolygonLimit);
  const GraphicsErrorNote& note = graphics_error_note();
  EXPECT_EQ(note[callstate::kMessage], 91);
  EXPECT_EQ(note[callstate::kRoutine], kNithidRoutine);
  EXPECT_EQ(reports(output()), 0);
}

// A hidden-line overflow of severity 3 reported by the library goes on, its value untouched.
TEST_F(ErrorExit, TheLibraryGoesOnAfterAHiddenLineOverflow) {
  kolp_enter(480, 1);
  int value = 77;
  ERRREP(913, value);
  EXPECT_EQ(value, 77);
  EXPECT_EQ(graphics_error_note(), (GraphicsErrorNote{91, 480, 1, 3, 2, 77}));
  EXPECT_EQ(reports(output()), 0);
}

TEST_F(ErrorExit, OtherMessagesArePrintedTheFirstTimeTheirNumberOccurs) {
  struct Case {
    int message;
    int severity;
    int times;
    int printed;
  };
  const Case cases[] = {{11, 2, 2, 1},  {16, 1, 3, 1},  {200, 0, 2, 1},
                        {201, 2, 2, 2}, {250, 1, 3, 3}, {0, 2, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::size_t before = output().size();
    for (int i = 0; i < c.times; ++i) {
      GraphicsCallState state = {c.message, 12, 1, c.severity, 3, 4, kKolpVersion};
      GRFERR(state);
      EXPECT_EQ(state[callstate::kSeverity], c.severity);
    }
    auto lines = output();
    EXPECT_EQ(lines.size() - before, static_cast<std::size_t>(7 * c.printed));
    EXPECT_EQ(last_graphics_message(), c.message);
    EXPECT_EQ(graphics_error_count(c.message), c.message >= 1 && c.message <= 200 ? c.times : 0);
  }
  EXPECT_EQ(graphics_error_note(), GraphicsErrorNote{});
}

// A device that NITDEV cannot open and a full segment buffer go on as errors of severity 2, printed
// the first time; message 013 from any other routine still stops.
TEST_F(ErrorExit, DeviceRefusalsAndFullBuffersGoOn) {
  struct Case {
    int message;
    int routine;
    int severity;
    int left;
  };
  const Case cases[] = {{13, 1, 3, 2}, {13, 1, 3, 2}, {1, 60, 3, 2}, {13, 1, 1, 1}};
  for (const Case& c : cases) {
    GraphicsCallState state = {c.message, c.routine, 1, c.severity, 2, 8, kKolpVersion};
    GRFERR(state);
    EXPECT_EQ(state[callstate::kSeverity], c.left);
  }
  EXPECT_EQ(reports(output()), 2);
  for (const GraphicsCallState& stops : {GraphicsCallState{13, 2, 1, 3, 2, 8, kKolpVersion},
                                         GraphicsCallState{1, 60, 1, 4, 2, 8, kKolpVersion}}) {
    GraphicsCallState state = stops;
    EXPECT_EXIT(GRFERR(state), ::testing::ExitedWithCode(1), "");
  }
}

// The whole road of a full segment buffer: a retained picture larger than every area its buffer may
// have, on a device redrawn from the display file, is reported once (message 001, printed, lowered to
// severity 2); the picture is not stored, the device gets its orders from the report on, and the next
// picture is stored again.
TEST_F(ErrorExit, AFullSegmentBufferEndsStoringNotTheRun) {
  testkit::reset_recording();
  testkit::recording().script.features = {4, 32, 1};
  constexpr int kType = 47, kCode = 83;
  set_driver(kType, testkit::record_driver);
  NITDEV(kCode);
  std::int32_t buffer = 0;
  ALOBUF(500, 0, 10, buffer);
  RETAIN(1);
  BGNPIC(9);
  for (int k = 0; k < 500; ++k) LINE(static_cast<float>(k) / 512.0F, 0.25F, k == 0 ? 0 : 1);
  ENDPIC();
  const std::vector<std::string> lines = output();
  ASSERT_EQ(reports(lines), 1);
  EXPECT_EQ(lines[0], "**KOLP ERROR            1");
  EXPECT_EQ(lines[1], "* SEVERITY              3");
  EXPECT_EQ(lines[5], "* VALUE                 9");
  EXPECT_EQ(graphics_error_count(1), 1);
  StoredRecord record;
  EXPECT_FALSE(find_segment(1, 9, record));
  int draws = 0;
  for (const auto& o : testkit::recorded_orders()) draws += o.size() == 4 && o[0] == order_csv(kPointOrder, 3, 0);
  EXPECT_GT(draws, 200);
  BGNPIC(10);
  LINE(0.5F, 0.5F, 1);
  ENDPIC();
  EXPECT_TRUE(find_segment(1, 10, record));
  EXPECT_EQ(reports(output()), 1);
  set_driver(kType, nullptr);
}

// A stop shows the Error box, runs the emergency save and the walkback and ends with status 1.
TEST_F(ErrorExit, SevereErrorsStopTheProgram) {
  struct Case {
    int code;
    bool save_fails;  // the emergency save finds the wind-up flag set and stops on its own
  };
  const Case cases[] = {{113, false}, {134, false}, {914, false}, {43, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string log = dir_.file("windows-" + std::to_string(c.code) + ".log");
    const std::size_t before = output().size();
    EXPECT_EXIT(
        {
          testkit::ScopedEnv env;
          env.set("KORVAL_WINDOW_LOG", log);
          platform::reset_windows();
          if (c.save_fails) WUPSET();
          kolp_enter(310, 2);
          int value = 5;
          ERRREP(c.code, value);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_NE(testkit::slurp(log).find("box Error \"KOLP error, see .MSG file"), std::string::npos);
    auto all = output();
    const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(reports(lines), 1);  // the log holds what the box points to
    bool walkback = false, save_failed = false;
    for (const std::string& l : lines) {
      walkback |= l.find("%PROGRAM WALKBACK BY PELDOR:WALK:") != std::string::npos;
      save_failed |= l.find("ERROR WHEN SAVING FILES") != std::string::npos;
    }
    EXPECT_TRUE(walkback);
    EXPECT_EQ(save_failed, c.save_fails);
  }
}

}  // namespace
}  // namespace korval
