// The pen-plotter driver by order scripts: the file setting byte by byte for
// the 7550 and the 7475 (models by device code, coordinate lists, line types,
// arcs, labels with their national character sets, marker letters, no pause
// and no question), the direct setting against a fake plotter on a
// pseudo-terminal (its questions, polling, digitising, a plotter that never
// answers), and hp2xx rendering what the file setting writes.
#include "graphics/drivers/hpgl/plotter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/settings.h"
#include "tests/drivers/fakeplotter.h"
#include "tests/drivers/filedriver.h"
#include "tests/drivers/renderers.h"

namespace korval {
namespace {

const std::string E = "\x1b";
const std::string BEL = "\x07";

// The open's common part: the plotter on, the handshake, the defaults.
const std::string kOpen = E + ".(" + E + ".I30;;17:" + E + ".N;19:" + E + ".M;0;10:DFAP7CA5DT" + BEL + "VS;";

// The pauses the driver made, in milliseconds.
std::vector<int>& pauses() {
  static std::vector<int> all;
  return all;
}
void count_pause(int ms) {
  pauses().push_back(ms);
}

class Plotter : public testkit::DriverFile {
 protected:
  Plotter() : DriverFile(DV7550, "plot.hp70") {}
  void SetUp() override {
    DriverFile::SetUp();
    pauses().clear();
    set_sleeper(count_pause);
  }
  void TearDown() override {
    reset_settings();
    DriverFile::TearDown();
  }
  // The driver of a device code.
  static DriverEntry entry_of(int code) {
    switch (code) {
      case k7475Code:
        return DV7475;
      case k7470Code:
        return DV7470;
      case k7580Code:
        return DV7580;
      case k7440Code:
        return DV7440;
      default:
        return DV7550;
    }
  }
  // The file setting on A4 (paper code 4) with the pen-change option 6 = 0.
  void open_file(int code, int paper = 4, int model = 0) {
    script = testkit::OrderScript(entry_of(code));
    open(code, {0, 1, paper, model, 0});
  }
  // Opened in the file setting, one plotter unit per window unit, a picture begun.
  void start(int code, float s) {
    open_file(code);
    opened_ = contents().size();
    identity(s);
    script.picture(1);
  }
  std::string drawn() { return after(opened_); }
  std::size_t opened_ = 0;
};

// ---- The file setting ----

TEST_F(Plotter, The7550InAFileByteByByte) {
  start(k7550Code, 7600);
  EXPECT_EQ(testkit::slurp(path_), kOpen + "CV0;");
  script.move(1000, 1000);
  script.draw(3000, 1000);
  script.draw(3000, 3000);  // the second point of the list: a comma, dx, a comma, dy
  script.csv(kAttributeOrder, kLineTypeAttribute, 4);
  script.draw(1000, 3000);  // the line type breaks the list: a new "PR"
  script.picture(0);
  script.release();
  EXPECT_EQ(drawn(), "SP1PA1000,1000LTPDPR2000,0,0,2000LT2,1.623PR-2000,0PU;SPPG;" + E + ".)");
  EXPECT_TRUE(pauses().empty());
  DriverBlock& b = driver_block();
  EXPECT_EQ(b.P(2), 0);
  EXPECT_EQ(b.P(3), 1);
  EXPECT_EQ(b.P(4), 1);
}

TEST_F(Plotter, The7475InAFileNeitherPausesNorChangesTheSheet) {
  start(k7475Code, 7721);
  EXPECT_EQ(testkit::slurp(path_), kOpen);
  script.move(1000, 1000);
  script.draw(3000, 1000);
  script.picture(0);
  script.csv(kAttributeOrder, kClearAttribute, 0);  // a new frame: none in a file
  script.picture(2);
  script.move(1000, 2000);
  script.draw(1000, 3000);
  script.picture(0);
  script.release();
  EXPECT_EQ(drawn(),
            "PA0,0SP1PR1000,1000LTPDPR2000,0PU;"
            "PA1000,2000PDPR0,1000PU;"
            "SPPR-1000,-3000;" +
                E + ".)");
  EXPECT_TRUE(pauses().empty());
}

TEST_F(Plotter, ModelsPlottingAreasAndCapabilities) {
  struct Case {
    int code, paper, model;
    float r1, r2, r4, r5;
    int pens, w15;
  };
  const std::vector<Case> cases = {
      {k7550Code, 4, 0, 10870.0F / 7600, 1.0F, 7600.0F / 40000, 1.0F / 7600, 8, 1},
      {k7550Code, 3, 0, 15970.0F / 10870, 1.0F, 10870.0F / 40000, 1.0F / 10870, 8, 1},
      {k7550Code, 1, 0, 15970.0F / 10870, 1.0F, 10870.0F / 40000, 1.0F / 10870, 8, 1},  // held to 3-4
      {k7475Code, 4, 0, 11040.0F / 7721, 1.0F, 7721.0F / 40200, 1.0F / 7721, 6, 1},
      {k7475Code, 3, 0, 16158.0F / 11040, 1.0F, 11040.0F / 40200, 1.0F / 11040, 6, 1},
      {k7580Code, 0, 0, 15720.0F / 11360, 1.0F, 22720.0F / 40000, 1.0F / 22720, 8, 1},  // 0 is 1 on the 7580
      {k7580Code, 2, 7585, 1.0F, 11385.0F / 7475, 14950.0F / 40000, 1.0F / 14950, 8, 1},
      {k7580Code, 1234, 9001, 1.0F, 6800.0F / 2400, 4800.0F / 40000, 1.0F / 4800, 8, 1},  // 200 x (12, 34)
      {k7470Code, 4, 0, 1.424F, 1.0F, 0.19125F, 0.0001307F, 2, 0},
      {k7440Code, 4, 0, 1.424F, 1.0F, 0.19125F, 0.0001307F, 8, 0},
      {k7440Code, 1, 0, 1.424F, 1.0F, 0.19125F, 0.0001307F, 8, 1},  // the sheet-size flag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " paper " << c.paper << " model " << c.model);
    rewind();
    open_file(c.code, c.paper, c.model);
    DriverBlock& b = driver_block();
    b.order.fill(0);
    for (int k = 1; k <= 7; ++k) b.set_cap(k, 1.0F);
    script.control(kCapabilityLetter, 24, {1, 7, 81});
    EXPECT_EQ(b.item(5), 1);
    EXPECT_EQ(b.item(13), 33);
    EXPECT_EQ(b.item(15), c.w15);
    EXPECT_EQ(b.item(18), c.pens);
    EXPECT_FLOAT_EQ(b.cap(1), c.r1);
    EXPECT_FLOAT_EQ(b.cap(2), c.r2);
    EXPECT_FLOAT_EQ(b.cap(4), c.r4);
    EXPECT_FLOAT_EQ(b.cap(5), c.r5);
    EXPECT_FLOAT_EQ(b.cap(6), 0.6F);
    EXPECT_FLOAT_EQ(b.cap(7), 1.0F);
  }
}

TEST_F(Plotter, ArcsOnTheLargeModelsOnlyMovesOnThe7470) {
  start(k7550Code, 7600);
  script.move(1000, 1000);
  arc(1000, 1500, 1500, 1500, 0);
  script.draw(1500, 2000);
  EXPECT_EQ(drawn(), "SP1LTPA1000,1000PDAA1000,1500,90.0,5.0PA1500,2000");

  rewind();
  start(k7470Code, 7649);
  script.move(1000, 1000);
  arc(1000, 1500, 1500, 1500, 0);
  script.draw(2000, 1500);
  EXPECT_EQ(drawn(), "PA0,3820SP1PR1500,-2320LTPDPR500,0");
}

TEST_F(Plotter, LabelsWithTheirNationalCharacterSets) {
  struct Case {
    int code;
    float s;
    int national;  // 0: the open's
    std::string chars;
    std::string want;
  };
  const std::vector<Case> cases = {
      // The 7475 has the large table: index 2 is set 32, and nothing is replaced.
      {k7475Code, 7721, 0, "a[b", "PA0,0SP1CS32PR1000,1000SI.223,.25DI127.0,.0LBa[b" + BEL},
      // The 7470: index 2 is set 3, row 1 ("[" is written as "\"); "_" gets a blank before it.
      {k7470Code, 7649, 0, "a[b_", "PA0,3820SP1CS3PR1000,-2820SI.168,.25DI127.0,.0LBa\\b _" + BEL},
      // Index 8 is set 4, row 6: "#" a blank, "}" a "c", "~" a blank and "~".
      {k7470Code, 7649, 8, "#@}~", "PA0,3820SP1CS4PR1000,-2820SI.168,.25DI127.0,.0LB @c ~" + BEL},
      // Outside 1-11: the open's index 2.
      {k7470Code, 7649, 12, "a[b_", "PA0,3820SP1CS3PR1000,-2820SI.168,.25DI127.0,.0LBa\\b _" + BEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars);
    rewind();
    start(c.code, c.s);
    if (c.national != 0) script.csv(kAttributeOrder, kLanguageAttribute, c.national);
    text_at(1000, 1000, 1400, 1000, 1000, 1200, c.chars);
    EXPECT_EQ(drawn(), c.want);
  }
}

TEST_F(Plotter, MarkerLettersOfTheLargePlottersAndStrokesOfTheSmall) {
  start(k7550Code, 7600);
  script.csv(kSetupOrder, 6, 1, {0.05F});  // 0.05 x 100 x R4 (0.19 m): 0.95 cm
  script.move(1000, 1000);
  script.csv(kAttributeOrder, 0, 2);
  script.csv(kAttributeOrder, 0, 20);  // above 14: marker 0, the letter "O"
  text_at(2000, 1000, 2400, 1000, 2000, 1200, "A");
  EXPECT_EQ(drawn(), "SP1PA1000,1000SASI.95,1.267DI20.0,.0LBH" + BEL + "PA1000,1000LBO" + BEL +
                         "CS32PA2000,1000SSSI.67,.25DI127.0,.0ES-.005,.0LBA" + BEL);

  // The 7475 draws marker strokes: 0.015625 x S = 120.64 units, half 60, step 30.
  rewind();
  start(k7475Code, 7721);
  script.csv(kSetupOrder, 6, 1, {0.015625F});
  script.move(1000, 1000);
  script.csv(kAttributeOrder, 0, 4);  // cross: (0,0) up, (4,4) down, (0,4) up, (4,0) down
  EXPECT_EQ(drawn(), "PA0,0SP1LTPR940,940PDPR120,120PUPR-120,0PDPR120,-120");
}

TEST_F(Plotter, ATextOfNoCharactersOnlyMoves) {
  start(k7550Code, 7600);
  script.move(1000, 1000);
  script.point(kBaselinePoint, 1400, 1000);
  script.order(order_csv(kTextOrder, 1, 0));
  script.draw(1400, 2000);
  EXPECT_EQ(drawn(), "SP1PA1400,1000LTPDPR0,1000");
}

TEST_F(Plotter, NewFramesOnTheLargeModels) {
  start(k7550Code, 7600);
  script.move(1000, 1000);
  script.draw(2000, 1000);
  script.picture(0);
  script.csv(kAttributeOrder, kClearAttribute, 0);
  script.picture(2);
  script.move(1000, 2000);
  script.draw(1000, 3000);
  // The plotting area again: with the pen-change option the line type is written again.
  EXPECT_EQ(drawn(), "SP1PA1000,1000LTPDPR1000,0PU;PG1;PA1000,2000LTPDPR0,1000");

  // The 7580 family by open option 5: a new sheet, or a page of the roll.
  struct Case {
    int model;
    std::string frame, release;
  };
  const std::vector<Case> cases = {
      {0, "NR;", "SPNR;"},    {7585, "NR;", "SPNR;"}, {-7586, "NR;", "SPNR;"},
      {7586, "PG;", "SPPG;"}, {9001, "AH;", "SPAH;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    rewind();
    open_file(k7580Code, 4, c.model);
    opened_ = contents().size();
    script.picture(1);
    script.move(0.1F, 0.1F);
    script.draw(0.2F, 0.1F);
    script.picture(0);
    script.csv(kAttributeOrder, kClearAttribute, 0);
    script.picture(2);
    script.move(0.1F, 0.2F);
    script.draw(0.2F, 0.2F);
    script.picture(0);
    script.release();
    const std::string all = drawn();
    EXPECT_NE(all.find("PU;" + c.frame + "PA"), std::string::npos) << all;
    EXPECT_EQ(all.substr(all.size() - c.release.size() - 3), c.release + E + ".)");
  }
}

TEST_F(Plotter, EscapesForSpeedAndRawBytes) {
  start(k7550Code, 7600);
  DriverBlock& b = driver_block();
  b.set_cap(1, 10.0F);
  b.set_cap(2, 4.0F);
  script.control(kEscapeGiveLetter, 9 * 256 + 12, {0, 1, 2, 81});
  for (int k = 1; k <= 120; ++k) b.item(k) = 'z';
  script.control(kEscapeGiveLetter, 9 * 256 + 20, {100000, 1, 0, 81});  // held to the buffer's 120
  script.move(1000, 1000);
  script.draw(2000, 1000);
  EXPECT_EQ(drawn(), "VS10AS4;" + std::string(120, 'z') + "SP1PA1000,1000LTPDPR1000,0");
  EXPECT_TRUE(pauses().empty());
}

// ---- The direct setting ----

class PlotterDirect : public Plotter {
 protected:
  void SetUp() override {
    Plotter::SetUp();
    ASSERT_GE(plotter_.line(), 0) << "no pseudo-terminal";
  }
  // Opens the model of code on the fake plotter's line.
  void open_direct(int code, int model = 0) {
    script = testkit::OrderScript(entry_of(code));
    DriverBlock& b = driver_block();
    b.param.fill(0);
    b.P(1) = code * 256 + 2;
    b.P(5) = plotter_.line();
    b.P(9) = model;
    b.control = control_word(16, kOpenLetter);
    b.status = 0;
    script.run(kControlRequest);
  }
  // The settings key PLOTTER-TIMEOUT.
  void timeout(int seconds) {
    const std::string file = dir_.file("tavex.set");
    testkit::spill(file, "PLOTTER-TIMEOUT " + std::to_string(seconds) + "\n");
    load_settings_file(file);
  }
  static int total(const std::vector<int>& ms) {
    int t = 0;
    for (int m : ms) t += m;
    return t;
  }
  testkit::FakePlotter plotter_;
};

TEST_F(PlotterDirect, The7475AsksItsLimitsAndDigitisesANewSheet) {
  plotter_.answer("OH;", {"0,0,11040,7721"});
  plotter_.answer("OS;", {"0", "8", "12"});  // ready (bit value 4) at the third answer
  plotter_.answer("OD;", {"1234,5678,1"});
  open_direct(k7475Code);
  EXPECT_EQ(plotter_.received(), kOpen + "OH;");
  EXPECT_EQ(pauses(), (std::vector<int>{500, 500, 500}));
  DriverBlock& b = driver_block();
  script.control(kCapabilityLetter, 0, {1, 2, 81});
  EXPECT_FLOAT_EQ(b.cap(1), 11040.0F / 7721);
  EXPECT_EQ(script.status(), 0);
  // The first point of a drawing loads the sheet: the pen to the corner, the operator's point.
  identity(7721);
  script.picture(1);
  script.move(1000, 1000);
  script.draw(3000, 1000);
  script.picture(0);
  EXPECT_EQ(plotter_.received(), kOpen + "OH;PA0,0DP;OS;OS;OS;OD;PR0,0SP1PR1000,1000LTPDPR2000,0PU;");
  EXPECT_EQ(pauses().size(), 6u);  // three more while the status was polled
  b.status = 2 * 256 + 1;
  script.control(kEscapeReturnLetter, 2 * 256 + 1, {1, 1, 2, 81});
  EXPECT_FLOAT_EQ(b.cap(1), 1234.0F / 7721);
  EXPECT_FLOAT_EQ(b.cap(2), 5678.0F / 7721);
  EXPECT_EQ(b.item(1), 1);
}

TEST_F(PlotterDirect, The7550PollsItsStatusBeforeAskingItsLimits) {
  plotter_.answer("\x1b.L", {"1024"});
  plotter_.answer("\x1b.O", {"0", "24", "8"});  // bit value 8 without 16 and 32 at the third
  plotter_.answer("OH;", {"-50,-40,15950,10830"});
  open_direct(k7550Code);
  EXPECT_EQ(plotter_.received(), kOpen.substr(0, kOpen.find("DF")) + E + ".T;;;;1000:" + E + ".L" +
                                     "DFAP7CA5DT" + BEL + "VS;CV0;" + E + ".L" + E + ".O" + E + ".O" + E +
                                     ".OOH;");
  EXPECT_EQ(pauses(), (std::vector<int>{500, 500, 500, 500, 500}));
  DriverBlock& b = driver_block();
  script.control(kCapabilityLetter, 0, {1, 2, 81});
  EXPECT_FLOAT_EQ(b.cap(1), 16000.0F / 10870);
  EXPECT_EQ(script.status(), 0);
}

TEST_F(PlotterDirect, ReplyFieldsKeepNineDigits) {
  plotter_.answer("OH;", {"0,0,123456789012345,7721"});
  open_direct(k7475Code);
  DriverBlock& b = driver_block();
  script.control(kCapabilityLetter, 0, {1, 2, 81});
  EXPECT_FLOAT_EQ(b.cap(1), 123456789.0F / 7721);
  EXPECT_EQ(script.status(), 0);
}

// A plotter whose status never turns ready is given up after the time the settings give; the
// next 'C' says so, and it is not asked again.
TEST_F(PlotterDirect, PollingGivesUpAfterTheTimeout) {
  timeout(2);
  plotter_.answer("\x1b.L", {"1024"});
  plotter_.answer("\x1b.O", {"0"});
  plotter_.answer("OH;", {"0,0,15970,10870"});
  open_direct(k7550Code);
  EXPECT_EQ(plotter_.asked("\x1b.O"), 4);  // four pauses of 500 ms use up two seconds
  EXPECT_EQ(plotter_.asked("OH;"), 1);
  EXPECT_EQ(total(pauses()), 1500 + 2000);
  EXPECT_EQ(script.status(), 233);
  EXPECT_EQ(script.status(), 0);
}

TEST_F(PlotterDirect, ASilentPlotterEndsWithinTheTimeout) {
  timeout(1);
  const auto start = std::chrono::steady_clock::now();
  open_direct(k7550Code);
  identity(7600);
  script.picture(1);
  script.move(1000, 1000);
  script.draw(2000, 1000);
  script.picture(0);
  script.csv(kAttributeOrder, kClearAttribute, 0);
  script.picture(2);
  script.draw(2000, 2000);
  script.picture(0);
  script.release();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.5);
  EXPECT_GE(seconds, 0.9);
  EXPECT_EQ(script.status(), 233);
  EXPECT_NE(plotter_.received().find("PG;"), std::string::npos);  // the output still went out
}

// The 7470's pens above its two carousel pens are put in by hand; the release with one still in
// writes out what is buffered and nothing more.
TEST_F(PlotterDirect, The7470sHandHeldPenAndItsRelease) {
  plotter_.answer("OH;", {"0,0,10300,7650"});
  plotter_.answer("OS;", {"4"});
  plotter_.answer("OD;", {"0,0,0"});
  open_direct(k7470Code);
  identity(7649);
  script.picture(1);
  script.csv(kColourOrder, 0, 1, {3});
  script.move(1000, 1000);  // the pen put away, the operator puts pen 3 in
  script.draw(2000, 1000);
  script.release();
  const std::string got = plotter_.received();
  const std::string drawing = got.substr(got.find("VS;") + 3);
  EXPECT_EQ(drawing, "PA0,0DP;OS;OD;PR0,3820SPDP;OS;OD;PR1000,-2820LTPDPR1000,0");
}

// ---- Rendered by hp2xx ----

TEST_F(Plotter, Hp2xxRendersTheFileSetting) {
  KORVAL_NEED_PROGRAM("hp2xx");
  for (const int code : {k7550Code, k7475Code}) {
    SCOPED_TRACE(code);
    rewind();
    const float s = code == k7550Code ? 7600 : 7721;
    start(code, s);
    script.csv(kColourOrder, 0, 1, {2});
    script.move(500, 500);
    script.draw(5000, 500);
    script.draw(5000, 4000);
    script.csv(kAttributeOrder, kLineTypeAttribute, 4);
    script.draw(500, 4000);
    script.csv(kAttributeOrder, kLineTypeAttribute, 1);
    script.csv(kSetupOrder, 6, 1, {0.05F});
    for (int m = 0; m <= 4; ++m) {
      script.move(1000 + 700.0F * m, 2000);
      script.csv(kAttributeOrder, 0, m);
    }
    script.move(7000, 2000);
    arc(7000, 2600, 7000, 2000, 0);
    text_at(1000, 5000, 4000, 5000, 1000, 5600, "PLOT");
    script.picture(0);
    script.release();
    testkit::PlotWindow w{0, 11000, 0, 7600, 220, 152, 50};
    const std::string tag = code == k7550Code ? "hp7550" : "hp7475";
    testkit::ProgramRun run;
    const testkit::Raster r = testkit::hp2xx_render(path_, dir_.path(), w, dir_.file(tag + ".png"), &run);
    ASSERT_GT(r.width, 0) << run.out << run.err;
    const auto [lx, ly] = w.pixel(2500, 500, r);
    EXPECT_TRUE(r.colour_near(lx, ly, 2, {255, 0, 0})) << "the red line";
    const auto [dx, dy] = w.pixel(2500, 4000, r);
    EXPECT_GT(r.ink(dx - 30, dy - 2, dx + 30, dy + 3, 250), 5) << "the dashed line";
    for (int m = 0; m <= 4; ++m) {
      const auto [mx, my] = w.pixel(1000 + 700 * m, 2000, r);
      EXPECT_GT(r.ink(mx - 8, my - 8, mx + 9, my + 9, 250), 0) << "marker " << m;
    }
    const auto [cx, cy] = w.pixel(7000, 3200, r);
    EXPECT_GT(r.ink(cx - 2, cy - 2, cx + 3, cy + 3, 250), 0) << "the top of the circle";
    const auto [tx, ty] = w.pixel(2000, 5200, r);
    EXPECT_GT(r.ink(tx - 30, ty - 10, tx + 30, ty + 10, 250), 5) << "the label";
    const auto [ex, ey] = w.pixel(8000, 6500, r);
    EXPECT_EQ(r.ink(ex - 10, ey - 10, ex + 10, ey + 10, 250), 0) << "nothing there";
  }
}

}  // namespace
}  // namespace korval
