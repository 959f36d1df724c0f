// The plot-file writer and driver. The files are compared byte for byte with
// records made here from the format's description, and read back by a Fortran
// program as unformatted sequential records; the driver is driven by order
// scripts and through the graphics core, which draws the scene of
// tests/drivers/scene.h into it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/plotfile/dvplot.h"
#include "graphics/drivers/plotfile/pltwriter.h"
#include "support/units.h"
#include "tests/drivers/scene.h"
#include "tests/drivers/script.h"
#include "tests/drivers/validators.h"
#include "tests/graphics/recdrv.h"
#include "tests/testkit/png.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using testkit::OrderScript;

// A triple as the reader prints it.
using Triple = std::array<double, 3>;

// One record of 200 values in its framing, little-endian.
std::string record_bytes(const std::vector<float>& values) {
  EXPECT_EQ(values.size(), 200u);
  std::string bytes;
  const auto put32 = [&](std::uint32_t w) {
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>((w >> (8 * k)) & 0xff);
  };
  put32(800);
  for (float v : values) {
    std::uint32_t w = 0;
    std::memcpy(&w, &v, 4);
    put32(w);
  }
  put32(800);
  return bytes;
}

// A record that begins with the values and is filled with zeros.
std::vector<float> padded(std::vector<float> values) {
  values.resize(200, 0.0F);
  return values;
}

// An end record: -1 ... -200.
std::vector<float> end_record() {
  std::vector<float> v;
  for (int k = 1; k <= 200; ++k) v.push_back(-static_cast<float>(k));
  return v;
}

class PlotFile : public ::testing::Test {
 protected:
  static constexpr int kUnit = 15;

  void SetUp() override {
    close_all_units();
    reset_plot_writer();
    path_ = dir_.file("plot.plo");
    ASSERT_EQ(open_unit(kUnit, path_), kIoOk);
    ASSERT_EQ(unit_open(kStdOutputUnit, dir_.file("terminal.txt"), UnitOpen{}), kIoOk);
  }
  void TearDown() override {
    close_all_units();
    reset_plot_writer();
  }
  static int open_unit(int unit, const std::string& path) {
    UnitOpen how;
    how.form = UnitForm::Unformatted;
    how.status = UnitStatus::Unknown;
    return unit_open(unit, path, how);
  }
  std::vector<std::string> terminal() {
    unit_flush(kStdOutputUnit);
    return testkit::lines_of(dir_.file("terminal.txt"));
  }
  std::string bytes(const std::string& path) {
    unit_flush(kUnit);
    return testkit::slurp(path);
  }

  // The Fortran reader's view of a file: its record count and its stream of triples.
  struct Read {
    int records = 0;
    std::vector<Triple> triples;
  };
  Read fortran_read(const std::string& path) {
    Read r;
    const std::string reader = dir_.file("reader");
    static std::string built;
    if (built.empty() || !std::filesystem::exists(built)) {
      const testkit::ProgramRun compile = testkit::run_program(
          {"gfortran", "-o", reader, std::string(KORVAL_DRIVER_TESTS) + "/plotfile_reader.f90"}, dir_.path());
      EXPECT_EQ(compile.status, 0) << compile.err;
      built = reader;
    }
    unit_flush(kUnit);
    const testkit::ProgramRun run = testkit::run_program({built, path}, dir_.path());
    EXPECT_EQ(run.status, 0) << run.out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("record ")) {
        ++r.records;
        continue;
      }
      std::istringstream fields(line);
      Triple t{};
      int n = 0;
      while (n < 3 && fields >> t[static_cast<std::size_t>(n)]) ++n;
      if (n == 3) r.triples.push_back(t);
    }
    return r;
  }
  // The triples of the file up to and including the end triple.
  std::vector<Triple> plot_triples(const std::string& path) {
    std::vector<Triple> all = fortran_read(path).triples;
    std::vector<Triple> plot;
    for (const Triple& t : all) {
      plot.push_back(t);
      if (t[2] >= 32) break;
    }
    return plot;
  }
  static void expect_triples(const std::vector<Triple>& got, const std::vector<Triple>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(got[i][k], want[i][k], 2e-4) << "triple " << i << " value " << k;
  }

  testkit::TempDir dir_{"plotfile"};
  std::string path_;
};

// ---- The writer ----

TEST_F(PlotFile, AnEmptyPlotIsThreeRecordsLeftBeforeTheLast) {
  PLOTS(0, kUnit);
  PLTMOV(0.0F, 0.0F, kPlotEnd);
  const std::string first = record_bytes(padded({0, 15, 6, 0, 0, 999}));
  const std::string end = record_bytes(end_record());
  EXPECT_EQ(bytes(path_), first + end + end);
  EXPECT_EQ(bytes(path_).size(), 2424u);
  KORVAL_NEED_PROGRAM("gfortran");
  EXPECT_EQ(fortran_read(path_).records, 3);

  // The unit stands before the second end record: a plot that goes on there replaces it.
  PLOTS(0, kUnit);
  PLTMOV(1.0F, 2.0F, kPlotMove);
  PLTMOV(0.0F, 0.0F, kPlotEnd);
  EXPECT_EQ(bytes(path_), first + end + record_bytes(padded({1, 2, 3, 0, 0, 999})) + end + end);
  EXPECT_EQ(plot_file_status(kUnit), 0);
}

// After 66 triples and two values, the 67th triple's last value opens the second record; a plot of
// 200 triples ends exactly on its third record, which gets no padding.
TEST_F(PlotFile, TriplesStraddleRecordsAndAnEndOnTheBoundaryIsNotPadded) {
  PLOTS(0, kUnit);
  for (int k = 1; k <= 198; ++k) PLTMOV(static_cast<float>(k), 0.5F, kPlotDraw);
  PLTMOV(0.0F, 0.0F, kPlotEnd);
  std::vector<float> stream = {0, 15, 6};
  for (int k = 1; k <= 198; ++k) stream.insert(stream.end(), {static_cast<float>(k), 0.5F, 2.0F});
  stream.insert(stream.end(), {0, 0, 999});
  ASSERT_EQ(stream.size(), 600u);
  // 66 triples and the first two values of the 67th (x = 66) fill record 1; its code opens record 2.
  EXPECT_EQ(stream[198], 66.0F);
  EXPECT_EQ(stream[200], 2.0F);
  std::string want;
  for (int r = 0; r < 3; ++r)
    want += record_bytes(std::vector<float>(stream.begin() + 200 * r, stream.begin() + 200 * (r + 1)));
  want += record_bytes(end_record()) + record_bytes(end_record());
  EXPECT_EQ(bytes(path_), want);
  KORVAL_NEED_PROGRAM("gfortran");
  const Read read = fortran_read(path_);
  EXPECT_EQ(read.records, 5);
  EXPECT_EQ(read.triples[66][0], 66.0);
  EXPECT_EQ(read.triples[66][2], 2.0);
}

TEST_F(PlotFile, StartsOnTheSameOrAnotherUnit) {
  PLOTS(0, kUnit);
  PLOTS(0, kUnit);  // a repeat: one begin triple
  PLTPEN(0);        // pens are written as given
  PLTPEN(-2);
  PLTFRM();
  const std::string other = dir_.file("other.plo");
  ASSERT_EQ(open_unit(16, other), kIoOk);
  PLOTS(0, 16);
  PLTMOV(0.0F, 0.0F, kPlotEnd);
  EXPECT_EQ(terminal(), std::vector<std::string>{" **IRREGULAR OPEN CALL ENCOUNTERED TO PLOT FILE:   16"});
  const std::string end = record_bytes(end_record());
  EXPECT_EQ(bytes(path_),
            record_bytes(padded({0, 15, 6, 0, 0, 12, -2, 0, 12, 0, 0, 16, 0, 0, 999})) + end + end);
  unit_flush(16);
  EXPECT_EQ(testkit::slurp(other), record_bytes(padded({0, 16, 6, 0, 0, 999})) + end + end);
}

// A full disk: the writer keeps the unit's first failure and writes nothing more there.
TEST_F(PlotFile, AFailedWriteIsKeptAsTheUnitsStatus) {
  ASSERT_EQ(open_unit(kUnit, "/dev/full"), kIoOk);
  PLOTS(0, kUnit);
  for (int k = 0; k < 10; ++k) PLTMOV(1.0F, 1.0F, kPlotDraw);
  EXPECT_EQ(plot_file_status(kUnit), 0);  // nothing has reached the device yet
  PLTMOV(0.0F, 0.0F, kPlotEnd);
  EXPECT_EQ(plot_file_status(kUnit), kIoNoSpace);
  EXPECT_EQ(plot_file_status(16), 0);
  // A new plot on the unit starts with a clean status.
  ASSERT_EQ(open_unit(kUnit, path_), kIoOk);
  PLOTS(0, kUnit);
  EXPECT_EQ(plot_file_status(kUnit), 0);
}

// ---- The driver by order scripts ----

class PlotDriverTest : public PlotFile {
 protected:
  void SetUp() override {
    PlotFile::SetUp();
    KORVAL_NEED_PROGRAM("gfortran");  // the triples are read back by the Fortran reader
    plot.open(kPlotFileCode, {kUnit});
    ASSERT_EQ(plot.status(), 0);
  }
  // One plot unit per picture unit: window 80 x 80 centred on (40, 40).
  void identity_window() { plot.csv(kSetupOrder, 11, 6, {80.0F, 40.0F, 80.0F, 40.0F, 1.0F, 0.0F}); }
  std::vector<Triple> finish() {
    plot.release();
    return plot_triples(path_);
  }
  OrderScript plot{DVPLOT};
};

TEST_F(PlotDriverTest, OpenAnswersAndCapabilities) {
  DriverBlock& b = driver_block();
  EXPECT_EQ(b.P(2), 0);
  EXPECT_EQ(b.P(3), 0);
  EXPECT_EQ(b.P(4), 1);
  b.status = 30;  // more words than the table holds: the rest stays as the core set it
  b.P(1) = 8;     // more reals than six
  for (int k = 1; k <= 30; ++k) b.item(k) = -7;
  for (int k = 1; k <= 8; ++k) b.set_cap(k, 1.0F);
  plot.control(kCapabilityLetter, 30, {1, 8, 81});
  std::vector<int> words;
  for (int k = 1; k <= 26; ++k) words.push_back(b.item(k));
  std::vector<int> want(24, 0);
  want[12] = 33;
  want[13] = 1;
  want[15] = 1;
  want[17] = 7;
  want.insert(want.end(), {-7, -7});
  EXPECT_EQ(words, want);
  const std::array<float, 8> reals = {45.0F, 1.0F, 10000.0F, 0.8F, 0.0000625F, 1.0F, 1.0F, 1.0F};
  for (int k = 1; k <= 8; ++k) EXPECT_FLOAT_EQ(b.cap(k), reals[static_cast<std::size_t>(k - 1)]) << k;
}

TEST_F(PlotDriverTest, AUnitThatIsNotOpenFailsTheOpen) {
  OrderScript other{DVPLOT};
  other.open(kPlotFileCode, {44});
  EXPECT_EQ(other.status(), 234);
  EXPECT_EQ(other.status(), 0);  // handed over once
}

TEST_F(PlotDriverTest, PenAndFrameTriplesWaitForTheNextLine) {
  identity_window();
  plot.picture(1);
  plot.move(1.0F, 2.0F);
  plot.draw(3.0F, 4.0F);
  plot.csv(kAttributeOrder, kClearAttribute, 0);  // a new frame
  plot.csv(kColourOrder, 0, 1, {3});              // pen 3
  plot.move(5.0F, 6.0F);
  plot.csv(kColourOrder, 0, 1, {8});  // pen 8 is pen 1
  plot.draw(7.0F, 8.0F);
  plot.csv(kAttributeOrder, kClearAttribute, 255);  // no frame
  plot.draw(9.0F, 8.0F);
  expect_triples(finish(), {{0, 15, 6},
                            {1, 0, 12},
                            {1, 2, 3},
                            {3, 4, 2},
                            {0, 0, 16},
                            {3, 0, 12},
                            {1, 0, 12},
                            {5, 6, 3},
                            {7, 8, 2},
                            {9, 8, 2},
                            {0, 0, 999}});
}

// Style 4 along x: 0 to 0.3 draws to 0.25 and moves to 0.3 (0.2 of the gap left); 0.3 to 0.6
// moves to 0.5 and draws to 0.6. Style 2 puts a dot at each end point; a zero-length dashed line
// writes only the move to its start.
TEST_F(PlotDriverTest, DashesGoOnFromLineToLineAndDotsMarkEndPoints) {
  identity_window();
  plot.picture(1);
  plot.csv(kAttributeOrder, kLineTypeAttribute, 4);
  plot.move(0.0F, 1.0F);
  plot.draw(0.3F, 1.0F);
  plot.draw(0.6F, 1.0F);
  plot.csv(kAttributeOrder, kLineTypeAttribute, 2);
  plot.move(2.0F, 2.0F);
  plot.draw(3.0F, 2.0F);
  plot.draw(3.0F, 3.0F);
  plot.csv(kAttributeOrder, kLineTypeAttribute, 3);
  plot.move(4.0F, 4.0F);
  plot.draw(4.0F, 4.0F);
  expect_triples(finish(), {{0, 15, 6},
                            {1, 0, 12},
                            {0, 1, 3},
                            {0.25, 1, 2},
                            {0.3, 1, 3},
                            {0.5, 1, 3},
                            {0.6, 1, 2},
                            {3, 2, 3},
                            {3, 2, 2},
                            {3, 3, 3},
                            {3, 3, 2},
                            {4, 4, 3},
                            {0, 0, 999}});
}

// The dash scale from the escape 2317 with one real; dash-dot runs down, up, a dot, up.
TEST_F(PlotDriverTest, DashScaleAndDashDot) {
  identity_window();
  plot.picture(1);
  DriverBlock& b = driver_block();
  b.set_cap(1, 2.0F);
  plot.control(kEscapeGiveLetter, 2317, {0, 1, 1, 81});
  plot.csv(kAttributeOrder, kLineTypeAttribute, 5);
  plot.move(0.0F, 0.0F);
  plot.draw(1.2F, 0.0F);
  expect_triples(finish(), {{0, 15, 6},
                            {1, 0, 12},
                            {0, 0, 3},
                            {0.5, 0, 2},
                            {0.75, 0, 3},
                            {0.75, 0, 2},
                            {1.0, 0, 3},
                            {1.2, 0, 2},
                            {0, 0, 999}});
}

// Markers on the 5 x 5 grid of step s/2 around the current point (s = 0.1 at the start).
TEST_F(PlotDriverTest, MarkersFromTheStrokeTable) {
  identity_window();
  plot.picture(1);
  plot.move(10.0F, 10.0F);
  plot.csv(kAttributeOrder, 0, 9);         // type 9 draws the small square
  plot.csv(kSetupOrder, 6, 1, {0.0125F});  // s = 0.5 x 0.0125 x 80 = 0.5
  plot.move(20.0F, 20.0F);
  plot.csv(kAttributeOrder, 0, 8);  // the asterisk: plus, then cross
  plot.csv(kAttributeOrder, 0, 1);
  const double b = 10.0 - 0.05, c = 10.0 + 0.05;
  const double l = 19.5, m = 20.0, r = 20.5;
  expect_triples(finish(), {{0, 15, 6}, {1, 0, 12}, {b, b, 3}, {b, c, 2}, {c, c, 2}, {c, b, 2},  {b, b, 2},
                            {m, l, 3},  {m, r, 2},  {l, m, 3}, {r, m, 2}, {l, l, 3}, {r, r, 2},  {l, r, 3},
                            {r, l, 2},  {l, l, 3},  {r, l, 2}, {m, r, 2}, {l, l, 2}, {0, 0, 999}});
}

// Every marker type by its strokes on the 5 x 5 grid: M moves and D draws to grid point (column,
// row), each a step of s/2 = 0.05 from (current - s); types 9 and above draw type 0.
TEST_F(PlotDriverTest, EveryMarkerType) {
  const std::vector<std::string> strokes = {
      "M11 D13 D33 D31 D11",
      "M00 D40 D24 D00",
      "M20 D44 D04 D20",
      "M20 D24 M02 D42",
      "M00 D44 M04 D40",
      "M00 D40 D44 D04 D00",
      "M20 D42 D24 D02 D20",
      "M10 D30 D41 D43 D34 D14 D03 D01 D10",
      "M20 D24 M02 D42 M00 D44 M04 D40",
      "M11 D13 D33 D31 D11",
  };
  identity_window();
  plot.picture(1);
  std::vector<Triple> want = {{0, 15, 6}, {1, 0, 12}};
  for (int type = 0; type <= 9; ++type) {
    const double x = 10.0 + 2.0 * type, y = 20.0;
    plot.move(static_cast<float>(x), static_cast<float>(y));
    plot.csv(kAttributeOrder, 0, type);
    std::istringstream list(strokes[static_cast<std::size_t>(type)]);
    for (std::string s; list >> s;)
      want.push_back({x - 0.1 + (s[1] - '0') * 0.05, y - 0.1 + (s[2] - '0') * 0.05, s[0] == 'D' ? 2.0 : 3.0});
  }
  want.push_back({0, 0, 999});
  expect_triples(finish(), want);
}

// "A" on a baseline of 3 units with the up point 2 units above: pitch 3, glyph 2.1 wide and 1
// tall, so x units of 0.525 and y units of 1/6: a move to the origin, draws to (2, 6) and (4, 0),
// a move to (3, 3) and a draw to (1, 3) in grid units. The same glyph slanted by 0.5 (the up point
// one unit to the right), and a text of no characters, which only moves the current point.
TEST_F(PlotDriverTest, GlyphsFromTheStrokeFont) {
  identity_window();
  plot.picture(1);
  plot.move(10.0F, 10.0F);
  plot.point(5, 13.0F, 10.0F);
  plot.point(9, 10.0F, 12.0F);
  plot.text("A");
  plot.move(20.0F, 10.0F);
  plot.point(5, 23.0F, 10.0F);
  plot.point(9, 21.0F, 12.0F);
  plot.text("A");
  plot.point(5, 40.0F, 40.0F);
  plot.text("");
  plot.draw(41.0F, 40.0F);
  expect_triples(finish(), {{0, 15, 6},
                            {1, 0, 12},
                            {10, 10, 3},
                            {11.05, 11, 2},
                            {12.1, 10, 2},
                            {11.575, 10.5, 3},
                            {10.525, 10.5, 2},
                            {20, 10, 3},
                            {21.55, 11, 2},
                            {22.1, 10, 2},
                            {21.825, 10.5, 3},
                            {20.775, 10.5, 2},
                            {40, 40, 3},
                            {41, 40, 2},
                            {0, 0, 999}});
}

// A glyph built of a sub-glyph ("O" draws a shared outline) comes out closed; a vertical baseline
// turns the glyph.
TEST_F(PlotDriverTest, SubGlyphsAndTurnedText) {
  identity_window();
  plot.picture(1);
  plot.move(10.0F, 10.0F);
  plot.point(5, 10.0F, 13.0F);
  plot.point(9, 8.0F, 10.0F);
  plot.text("O");
  std::vector<Triple> t = finish();
  ASSERT_GE(t.size(), 11u);
  std::vector<Triple> glyph(t.begin() + 2, t.end() - 1);  // after the begin and pen triples
  EXPECT_EQ(glyph.front()[2], 3.0);
  EXPECT_GE(glyph.size(), 8u);
  EXPECT_NEAR(glyph.front()[0], glyph.back()[0], 1e-4);
  EXPECT_NEAR(glyph.front()[1], glyph.back()[1], 1e-4);
  for (const Triple& p : glyph) {  // the glyph lies left of the upward baseline, within its box
    EXPECT_GE(p[0], 10.0 - 1.0 - 1e-4);
    EXPECT_LE(p[0], 10.0 + 1e-4);
    EXPECT_GE(p[1], 10.0 - 1e-4);
    EXPECT_LE(p[1], 10.0 + 2.1 + 1e-4);
  }
}

// Points outside the plot are held inside it: x at least 0, y from 0 to 80; targets are cut to the
// x limit of 160.
TEST_F(PlotDriverTest, PointsAreHeldInsideThePlot) {
  identity_window();
  plot.picture(1);
  plot.move(-5.0F, 90.0F);
  plot.draw(200.0F, -3.0F);
  plot.csv(kAttributeOrder, kLineTypeAttribute, 2);
  plot.draw(-1.0F, 81.0F);
  expect_triples(finish(),
                 {{0, 15, 6}, {1, 0, 12}, {0, 80, 3}, {160, 0, 2}, {0, 80, 3}, {0, 80, 2}, {0, 0, 999}});
}

// ---- Through the graphics core ----

class PlotThroughCore : public PlotFile {
 protected:
  void SetUp() override {
    PlotFile::SetUp();
    reset_kolp();
    KOLP();
    put_drivers_in_place();
  }
  void TearDown() override {
    reset_kolp();
    PlotFile::TearDown();
  }
};

TEST_F(PlotThroughCore, APictureOnTheNeutralDevice) {
  const int unit = kUnit;
  NITOPT(1, std::span<const int>(&unit, 1));
  NITDEV(kPlotFileCode);
  ASSERT_EQ(current_device_code(), kPlotFileCode);
  EXPECT_EQ(device_entry(current_slot()).capability, 1);
  int loaded = 0;
  INQDRV(kPlotFileCode, loaded);
  EXPECT_EQ(loaded, 1);
  std::array<int, 24> words{};
  std::array<float, 6> reals{};
  DATDEV(words, 24, reals, 6);
  EXPECT_EQ(words[17], 7);
  EXPECT_FLOAT_EQ(reals[3], 0.8F);
  // Two pictures of lines through the pipeline on two frames: a solid line, dots, a line on the
  // new frame.
  BGNPIC(1);
  LINE(0.25F, 0.25F, 0);
  LINE(0.75F, 0.5F, 1);
  LINE(0.75F, 0.75F, 2);
  ENDPIC();
  CLRDEV(kPlotFileCode, 0);
  BGNPIC(2);
  LINE(0.5F, 0.5F, 0);
  LINE(0.5F, 1.0F, 1);
  ENDPIC();
  RLSDEV(kPlotFileCode);
  KORVAL_NEED_PROGRAM("gfortran");
  expect_triples(plot_triples(path_), {{0, 15, 6},
                                       {1, 0, 12},
                                       {20, 20, 3},
                                       {60, 40, 2},
                                       {60, 60, 3},
                                       {60, 60, 2},
                                       {0, 0, 16},
                                       {40, 40, 3},
                                       {40, 80, 2},
                                       {0, 0, 999}});
  EXPECT_EQ(fortran_read(path_).records, 3);
}

}  // namespace
}  // namespace korval

namespace korval {
namespace {

// ---- The scene through the graphics core ----

namespace scene = testkit::scene;

// A stroke of the plot: from the pen's point to a drawn point.
struct Stroke {
  double x0, y0, x1, y1;
  double length() const { return std::hypot(x1 - x0, y1 - y0); }
};

// Plot units per scene unit: the plot is 80 by 80.
constexpr double kPlot = 80.0;

class PlotScene : public PlotThroughCore {
 protected:
  void SetUp() override {
    PlotThroughCore::SetUp();
    KORVAL_NEED_PROGRAM("gfortran");
    testkit::recording_exit() = testkit::RecordingExit{};
    testkit::recording_exit().severity = 1;
    set_graphics_error_exit(testkit::record_exit);
    const int unit = kUnit;
    NITOPT(1, std::span<const int>(&unit, 1));
    NITDEV(kPlotFileCode);
    ASSERT_EQ(current_device_code(), kPlotFileCode);
    scene::draw(kPlotFileCode);
    RLSDEV(kPlotFileCode);
    EXPECT_EQ(testkit::seen_codes(), std::vector<int>{});
    triples_ = plot_triples(path_);
    ASSERT_FALSE(triples_.empty());
    // The strokes of each frame, the frame triple dividing them.
    double x = 0, y = 0;
    frames_.resize(1);
    for (const Triple& t : triples_) {
      if (t[2] == 16) frames_.emplace_back();
      if (t[2] == 2) frames_.back().push_back({x, y, t[0], t[1]});
      if (t[2] == 2 || t[2] == 3) x = t[0], y = t[1];
    }
  }
  // The place of the run of triples in the plot; -1 when it is not there.
  long find(const std::vector<Triple>& run) const {
    for (std::size_t i = 0; i + run.size() <= triples_.size(); ++i) {
      bool same = true;
      for (std::size_t k = 0; k < run.size() && same; ++k)
        for (std::size_t v = 0; v < 3; ++v) same = same && std::abs(triples_[i + k][v] - run[k][v]) < 1e-3;
      if (same) return static_cast<long>(i);
    }
    return -1;
  }
  // The strokes of frame f lying within the scene box b (plot units, with a margin of 1e-3).
  std::vector<Stroke> inside(int f, const scene::Box& b) const {
    const auto in = [&](double x, double y) {
      return x >= b.x0 * kPlot - 1e-3 && x <= b.x1 * kPlot + 1e-3 && y >= b.y0 * kPlot - 1e-3 &&
             y <= b.y1 * kPlot + 1e-3;
    };
    std::vector<Stroke> all;
    for (const Stroke& s : frames_[static_cast<std::size_t>(f)])
      if (in(s.x0, s.y0) && in(s.x1, s.y1)) all.push_back(s);
    return all;
  }
  // The closed outline of a scene box: a move to its lower left, draws round it.
  static std::vector<Triple> outline(const scene::Box& b) {
    const double x0 = b.x0 * kPlot, y0 = b.y0 * kPlot, x1 = b.x1 * kPlot, y1 = b.y1 * kPlot;
    return {{x0, y0, 3}, {x1, y0, 2}, {x1, y1, 2}, {x0, y1, 2}, {x0, y0, 2}};
  }

  std::vector<Triple> triples_;
  std::vector<std::vector<Stroke>> frames_;
};

// The plot begins with the red line's pen and the line, the orange one's pen (20 is above 7: pen
// 1) and line, then the solid square's outline (its colour 21 is pen 1 too); the only frame
// triple comes after page 1, and page 2 begins with its cross; the end triple is the last, its
// record padded, then the two end records. Every point lies on the plot. The plot is left as a
// PNG file in the render folder, a frame an image, 10 pixels a plot unit.
TEST_F(PlotScene, TheSceneOnTwoFrames) {
  const std::vector<Triple> head = {{0, 15, 6}, {2, 0, 12}, {4, 4, 3}, {36, 4, 2},
                                    {1, 0, 12}, {44, 4, 3}, {76, 4, 2}};
  ASSERT_GE(triples_.size(), head.size());
  expect_triples(std::vector<Triple>(triples_.begin(), triples_.begin() + 7), head);
  EXPECT_EQ(find(outline(scene::solid_square())), 7);
  std::vector<double> pens;
  int frames = 0;
  for (const Triple& t : triples_) {
    if (t[2] == 12) pens.push_back(t[0]);
    if (t[2] == 16) ++frames;
    if (t[2] == 2 || t[2] == 3) {
      EXPECT_GE(t[0], 0);
      EXPECT_GE(t[1], 0);
      EXPECT_LE(t[1], 80);
    }
  }
  EXPECT_EQ(pens, (std::vector<double>{2, 1}));
  EXPECT_EQ(frames, 1);
  const long frame = find({{0, 0, 16}, {16, 16, 3}, {64, 64, 2}, {16, 64, 3}, {64, 16, 2}});
  EXPECT_GT(frame, 7);
  EXPECT_EQ(triples_.back(), (Triple{0, 0, 999}));
  // The stream up to the end triple fills its records, the last one padded; two end records follow.
  EXPECT_EQ(fortran_read(path_).records, static_cast<int>((3 * triples_.size() + 199) / 200) + 2);

  const std::filesystem::path folder = scene::render_folder();
  for (std::size_t f = 0; f < frames_.size(); ++f) {
    testkit::GreyImage image(800, 800);
    for (const Stroke& s : frames_[f])
      image.line(10 * s.x0, 10 * (80 - s.y0), 10 * s.x1, 10 * (80 - s.y1), 0);
    EXPECT_TRUE(image.write_png((folder / ("plotfile-" + std::to_string(f + 1) + ".png")).string()));
  }
}

// The core hatches for a device that fills nothing itself: in each square of types 3-10 every
// stroke runs at the type's angle, and together they are as long as the square's area over the
// spacing of 0.01 (0.8 plot units), give or take one line across the square; the types of 128 and
// up, which go to the device in the device-fill sub-style, are only outlined.
TEST_F(PlotScene, FillsAreHatchedAtTheirAnglesOrOutlined) {
  const std::array<double, 8> degrees = {135, 90, 45, 0, 157.5, 112.5, 67.5, 22.5};  // types 3-10
  const double side = scene::kSquare * kPlot, spacing = 0.01 * kPlot;
  for (int type = 3; type <= 10; ++type) {
    const std::vector<Stroke> strokes = inside(0, scene::library_square(type));
    EXPECT_GE(strokes.size(), 6u) << "type " << type;
    double total = 0;
    for (const Stroke& s : strokes) {
      total += s.length();
      if (s.length() < 0.5) continue;  // too short to tell its direction
      double a = std::atan2(s.y1 - s.y0, s.x1 - s.x0) * 180.0 / 3.14159265358979;
      if (a < 0) a += 180;
      if (a >= 180 - 0.05) a -= 180;
      EXPECT_NEAR(a, degrees[static_cast<std::size_t>(type - 3)], 0.05) << "type " << type;
    }
    EXPECT_NEAR(total, side * side / spacing, side * std::sqrt(2.0)) << "type " << type;
  }
  for (std::size_t i = 0; i < scene::kHighTypes.size(); ++i) {
    const scene::Box b = scene::high_square(static_cast<int>(i));
    EXPECT_GE(find(outline(b)), 0) << scene::kHighTypes[i];
    EXPECT_EQ(inside(0, b).size(), 4u) << scene::kHighTypes[i];
  }
}

// Markers from the stroke table around their points (type 5 the square of half-size s = 0.5 *
// 0.01 * 80 = 0.4); no arc (the driver draws none); the dashed line half drawn (0.25 down, 0.25
// up); the texts in the plot's stroke font: hardware text by the driver, software text by the
// core, each "H" drawn to (0, 6), to (4, 0) from (4, 6) and to (0, 3) from (4, 3) on its grid of x
// units 0.7 * 3.2 / 4 = 0.56 and y units 0.5 * 6.4 / 6, and every stroke of a text in its box.
TEST_F(PlotScene, MarkersDashesAndTextsInStrokes) {
  const double mx = scene::marker_x(5) * kPlot, my = scene::kMarkerY * kPlot, half = 0.4;
  EXPECT_GE(find({{mx - half, my - half, 3},
                  {mx + half, my - half, 2},
                  {mx + half, my + half, 2},
                  {mx - half, my + half, 2},
                  {mx - half, my - half, 2}}),
            0)
      << "marker 5";
  for (int m = 0; m <= 8; ++m) {
    const float x = scene::marker_x(m);
    EXPECT_GE(inside(0, {x - 0.005F, scene::kMarkerY - 0.005F, x + 0.005F, scene::kMarkerY + 0.005F}).size(),
              2u)
        << "marker " << m;
  }
  const float r = scene::kCircleRadius;
  const scene::Box circle = {scene::kCircleCentre[0] - r, scene::kCircleCentre[1] - r,
                             scene::kCircleCentre[0] + r, scene::kCircleCentre[1] + r};
  EXPECT_TRUE(inside(0, circle).empty());
  double dashes = 0;
  for (const Stroke& s :
       inside(0, {scene::kDashedLine[0], scene::kMarkerY, scene::kDashedLine[1], scene::kMarkerY}))
    dashes += s.length();
  EXPECT_NEAR(dashes, (scene::kDashedLine[1] - scene::kDashedLine[0]) * kPlot / 2, 0.25);

  const auto h_at = [](std::array<float, 2> start) {
    const double x = start[0] * kPlot, y = start[1] * kPlot, xu = 0.56, yu = 3.2 / 6;
    return std::vector<Triple>{{x, y, 3},          {x, y + 6 * yu, 2},          {x + 4 * xu, y + 6 * yu, 3},
                               {x + 4 * xu, y, 2}, {x + 4 * xu, y + 3 * yu, 3}, {x, y + 3 * yu, 2}};
  };
  EXPECT_GE(find(h_at(scene::kHardwareCodes0)), 0) << "the hardware H";
  EXPECT_GE(find(h_at(scene::kSoftwareCodes0)), 0) << "the software H";
  struct Text {
    int frame;
    std::array<float, 2> start;
    int n;
  };
  for (const Text& t : {Text{0, scene::kHardwareString0, 6}, Text{0, scene::kHardwareCodes0, 2},
                        Text{0, scene::kSoftwareString0, 4}, Text{0, scene::kSoftwareCodes0, 2},
                        Text{1, scene::kPage2Text0, 2}}) {
    const scene::Box box = scene::text_box(t.start, t.n);
    const scene::Box row = {0.0F, box.y0 - 0.01F, 1.0F, box.y1 + 0.01F};
    const std::size_t in_box = inside(t.frame, box).size();
    EXPECT_GE(in_box, static_cast<std::size_t>(2 * t.n)) << t.start[0] << " " << t.start[1];
    // Every stroke of the text's row near the text lies in its box.
    std::size_t near = 0;
    for (const Stroke& s : inside(t.frame, row))
      if (std::max(s.x0, s.x1) >= box.x0 * kPlot - 1e-3 && std::min(s.x0, s.x1) <= box.x1 * kPlot + 1e-3)
        ++near;
    EXPECT_EQ(near, in_box) << t.start[0] << " " << t.start[1];
  }
}

}  // namespace
}  // namespace korval
