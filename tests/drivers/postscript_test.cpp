// The PostScript driver by order scripts: byte goldens worked out from the
// driver's rules (page geometry, paths, attributes, numbers, text, figures),
// the prolog's procedures run under ghostscript and checked by what they
// leave, and every fixture run, measured and rendered by ghostscript; then
// the scene of tests/drivers/scene.h drawn through the graphics core, run,
// measured, rendered and probed.
#include "graphics/drivers/postscript/postscript.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/hidden.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/drvio.h"
#include "support/units.h"
#include "tests/drivers/scene.h"
#include "tests/drivers/script.h"
#include "tests/drivers/validators.h"
#include "tests/graphics/recdrv.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using testkit::OrderScript;

// S of an A4 page with the default margins: the shorter drawable side, 555 points, in 1/300 inch.
constexpr float kS = 2313.0F;

// n copies of a text.
std::string rep(const std::string& text, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += text;
  return all;
}

// The page start and the attributes a picture begins with (grey mode).
const std::string kPage1 = "%%Page: ? 1 \nPgSta\n0 SlC 0 SlJ 2.613 SmL\n";
const std::string kBegin = "0 Gv\nLt1\n1.5 SlW\n";

class PostScript : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("KORVAL_TEST_FACTS", "clock=2014-12-13 10:20:30");
    reset_drvio();
    path_ = dir_.file("plot.ps");
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    reset_drvio();
  }
  // Opens the device on the file; the options from option 2 on.
  void open(std::initializer_list<int> options = {}) {
    std::vector<int> all = {fd_};
    all.insert(all.end(), options);
    DriverBlock& b = driver_block();
    b.param.fill(0);
    b.P(1) = kPostScriptCode * 256 + 2;
    for (std::size_t i = 0; i < all.size(); ++i) b.P(5 + static_cast<int>(i)) = all[i];
    b.control = control_word(16, kOpenLetter);
    b.status = 0;
    ps.run(kInitialise);
    ps.run(kControlRequest);
  }
  // One device unit per picture unit.
  void identity() { ps.csv(kSetupOrder, 11, 6, {kS, kS / 2, kS, kS / 2, 1.0F, 0.0F}); }
  // Opened (grey, A4 landscape), one unit per picture unit, a picture begun.
  void start(std::initializer_list<int> options = {}) {
    open(options);
    identity();
    ps.picture(1);
  }
  // The file so far (after 'G').
  std::string text() {
    ps.control(kUpdateLetter);
    return testkit::slurp(path_);
  }
  // What follows the prolog.
  std::string body() {
    const std::string all = text();
    const std::size_t at = all.find("%%EndProlog\n");
    return at == std::string::npos ? all : all.substr(at + 12);
  }
  // What follows the page start and the picture's attributes.
  std::string drawing() {
    const std::string b = body();
    const std::string head = kPage1 + kBegin;
    EXPECT_EQ(b.substr(0, head.size()), head);
    return b.substr(std::min(head.size(), b.size()));
  }
  // Ends the file (the trailer) and checks that ghostscript runs it without a word.
  void expect_runs() {
    ps.csv(kAttributeOrder, kClearAttribute, 255);
    KORVAL_NEED_PROGRAM("gs");
    const testkit::ProgramRun run = testkit::gs_run(path_, dir_.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
  }
  void define_pattern(int number, int rows, int columns, const std::vector<int>& cells) {
    ps.define_pattern(number, rows, columns, cells);
  }
  void polygon(int style, const std::vector<std::pair<float, float>>& points) { ps.polygon(style, points); }
  void text_at(float x, float y, float ax, float ay, float bx, float by, const std::string& chars) {
    ps.text_at(x, y, ax, ay, bx, by, chars);
  }

  testkit::ScopedEnv env_;
  testkit::TempDir dir_{"postscript"};
  std::string path_;
  int fd_ = -1;
  OrderScript ps{DVPOST};
};

// ---- Opening, pages and the trailer ----

TEST_F(PostScript, HeaderPageAndTrailerOfAnEmptyFile) {
  open();
  DriverBlock& b = driver_block();
  EXPECT_EQ(b.P(2), 0);
  EXPECT_EQ(b.P(3), 0);
  EXPECT_EQ(b.P(4), 681);  // no stroke text of its own: bit value 2 clear
  EXPECT_EQ(ps.status(), 0);
  ps.csv(kAttributeOrder, kClearAttribute, 255);
  const std::string all = testkit::slurp(path_);
  EXPECT_TRUE(all.starts_with(
      "%!PS-Adobe-2.0 EPSF-1.2\n%%Title: KOLP-F PostScript file\n%%Creator: TAVEX(KOLP-F)\n"
      "%%CreationDate: Sat Dec 13 10:20:30 2014\n%%For: ?\n%%Pages: (atend)\n%%BoundingBox: (atend)\n"
      "%%EndComments\nsave/Ko$Ps exch def/Ko$Sta{Ko$Dict begin}def\n"
      "/Ko$Dict 52 dict def Ko$Dict begin/Ko$End{end}def\n"
      "/PgSta{/gpag save def 20 816 translate -90 rotate 0.24 dup scale}def\n"
      "/PgEnd{gpag restore showpage}def\n"));
  EXPECT_TRUE(
      all.ends_with("end\nKo$Sta\n%%EndProlog\n" + kPage1 +
                    "PgEnd\n%%Trailer\nKo$End Ko$Ps restore\n%%BoundingBox: 0 0 0 0 \n%%Pages: 1 \n"));
  // Grey mode defines Gv only; the pixel resolution is 150 dpi.
  EXPECT_NE(all.find("/Gv{setgray}def\n"), std::string::npos);
  EXPECT_EQ(all.find("/RGB{"), std::string::npos);
  EXPECT_NE(all.find("\n/PxR 300 150 div def\n"), std::string::npos);
}

// A4 landscape: W 841, H 595, DW 791, DH 555, S 2313; the capability reals and words.
TEST_F(PostScript, PageGeometryAndCapabilities) {
  struct Case {
    std::initializer_list<int> options;
    std::string pgsta;
    float r1, r2;
    std::string pxr;
  };
  const Case cases[] = {
      {{0, 0, 0}, "20 816 translate -90 rotate 0.24", 791.0F / 555.0F, 1.0F, "150"},
      {{0, 0, 5}, "20 816 translate -90 rotate 0.24", 791.0F / 555.0F, 1.0F, "150"},  // page 5 is 0
      {{0, 0, 1, 300}, "20 25 translate 0.24", 1.0F, 791.0F / 555.0F, "300"},         // A4 portrait
      {{0, 0, 3, 72}, "20 25 translate 0.24", 1.0F, 1140.0F / 801.0F, "72"},          // A3 portrait
      {{0, 0, 1, 0, 100, 0}, "20 25 translate 0.24", 1.0F, 791.0F / 555.0F, "150"},   // one size alone
      {{0, 0, 1, 0, 100, 100, 10, 5}, "28 14 translate 0.24", 1.0F, 255.0F / 227.0F, "150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pgsta + " " + c.pxr);
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    open(c.options);
    const std::string all = testkit::slurp(path_);
    EXPECT_NE(all.find("/PgSta{/gpag save def " + c.pgsta + " dup scale}def"), std::string::npos);
    EXPECT_NE(all.find("/PxR 300 " + c.pxr + " div def"), std::string::npos);
    DriverBlock& b = driver_block();
    b.P(1) = 8;
    for (int k = 1; k <= 8; ++k) b.set_cap(k, 1.0F);
    ps.control(kCapabilityLetter, 26, {1, 8, 81});
    EXPECT_FLOAT_EQ(b.cap(1), c.r1);
    EXPECT_FLOAT_EQ(b.cap(2), c.r2);
    EXPECT_FLOAT_EQ(b.cap(3), 10000.0F);
    EXPECT_FLOAT_EQ(b.cap(6), 5.0F);
    EXPECT_FLOAT_EQ(b.cap(7), 1.0F);  // six reals only
    std::vector<int> words;
    for (int k = 1; k <= 24; ++k) words.push_back(b.item(k));
    EXPECT_EQ(words,
              (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 33, 20, 1, 3, 1, 255, 1, 2, 5, 0, 1, 0}));
  }
  // S = 2313 on A4: one normalised unit is 2313 units, 0.195834 m; a pixel is 2 units.
  open();
  DriverBlock& b = driver_block();
  ps.control(kCapabilityLetter, 0, {1, 6, 81});
  EXPECT_FLOAT_EQ(b.cap(4), 2313.0F / 300.0F * 0.0254F);
  EXPECT_FLOAT_EQ(b.cap(5), 2.0F / 2313.1F);
}

// Each clear below 255 ends the page and starts the next; the page control first ends the open
// path, so that nothing lands after PgEnd.
TEST_F(PostScript, PagesEndTheOpenPathFirst) {
  start();
  ps.move(100, 100);
  ps.draw(200, 100);
  ps.csv(kAttributeOrder, kClearAttribute, 0);
  ps.move(100, 100);
  ps.draw(100, 300);
  ps.csv(kAttributeOrder, kClearAttribute, 255);
  const std::string all = testkit::slurp(path_);
  const std::string b = all.substr(all.find("%%EndProlog\n") + 12);
  EXPECT_EQ(b, kPage1 + kBegin +
                   "100 100 KoS\n1 100 0 1 KoV\nPgEnd\n"
                   "%%Page: ? 2 \nPgSta\n0 SlC 0 SlJ 2.613 SmL\n"
                   "100 100 KoS\n1 0 200 1 KoV\nPgEnd\n"
                   "%%Trailer\nKo$End Ko$Ps restore\n%%BoundingBox: 44 768 93 793 \n%%Pages: 2 \n");
}

// ---- Paths ----

// After a move, 99 draws fill the buffer of 100 points and go out as one KoS and one KoV of 99
// pairs; a 100th first writes that batch unstroked and starts a second at point 100, without KoS.
TEST_F(PostScript, PathsInBatchesOfAHundredPoints) {
  start();
  ps.move(100, 100);
  for (int i = 1; i <= 99; ++i) ps.draw(100.0F + 10.0F * i, 100);
  const std::string pairs =
      "1 " + rep("10 0 ", 13) + "\n" + rep(rep("10 0 ", 13) + "\n", 6) + rep("10 0 ", 8);
  EXPECT_EQ(drawing(), "100 100 KoS\n" + pairs + "99 KoV\n");

  ASSERT_EQ(::ftruncate(fd_, 0), 0);
  ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
  start();
  ps.move(100, 100);
  for (int i = 1; i <= 100; ++i) ps.draw(100.0F + 10.0F * i, 100);
  std::string unstroked = pairs;
  unstroked[0] = '0';
  EXPECT_EQ(drawing(), "100 100 KoS\n" + unstroked + "99 KoV\n1 10 0 1 KoV\n");
}

// The batches of one path: they join unstroked until more than 500 points have gone into it; the
// batch after that is stroked and the next path starts with KoS.
TEST_F(PostScript, APathIsStrokedAfterFiveHundredPoints) {
  start();
  ps.move(0, 0);
  for (int i = 1; i <= 800; ++i) ps.draw(static_cast<float>(i % 2), static_cast<float>(i / 2));
  std::istringstream tokens(drawing());
  std::vector<std::string> batches;  // "S" for a KoS, then close digit and count of every batch
  std::string previous, close;
  bool expect_close = false;
  for (std::string t; tokens >> t; previous = t) {
    if (t == "KoS" || t == "KoV") {
      batches.push_back(t == "KoS" ? "S" : close + ":" + previous);
      expect_close = true;
    } else if (expect_close) {
      close = t;
      expect_close = false;
    }
  }
  EXPECT_EQ(batches, (std::vector<std::string>{"S", "0:99", "0:99", "0:99", "0:99", "0:99", "0:99", "1:99",
                                               "S", "0:99", "1:8"}));
}

// Line type 2 strokes every batch at once with dots and no close digit; a solid dot becomes a
// segment one line width long around its point, a short segment one line width long; a move
// between two polylines joins them with KoR.
TEST_F(PostScript, DotsShortSegmentsAndRelativeMoves) {
  start();
  ps.csv(kAttributeOrder, kLineTypeAttribute, 2);
  ps.move(100, 100);
  ps.draw(110, 100);
  ps.draw(120, 100);
  ps.csv(kAttributeOrder, kLineTypeAttribute, 1);
  ps.move(100, 100);
  ps.draw(100, 100);
  ps.move(200, 200);
  ps.draw(201, 200);
  EXPECT_EQ(drawing(),
            "1 SlC\n"
            "100 100 KoS\n10 0 10 0 2 Ko2\n"
            "0 SlC\n"
            "99.2 100 KoS\n0 1.5 0 1 KoV\n"
            "1 1.6 0 1 99 100 KoR\n");
}

// Numbers: one decimal for coordinates, trailing zeros dropped, the lowest six digits of the whole
// part; the column counts on across the writes of the 300-byte buffer.
TEST_F(PostScript, NumbersAndLineBreaks) {
  start({0, 0, 1});  // portrait
  ps.move(1234567, 0.04F);
  ps.draw(1234577.25F, -0.06F);
  EXPECT_EQ(drawing(), "234567 0 KoS\n1 10.3 -0.1 1 KoV\n");
  // Pairs of many widths: every line of pairs breaks after the first pair that takes it past
  // column 63.
  ps.move(0, 0);
  float x = 0;
  for (int i = 1; i <= 99; ++i) {
    x += i % 3 == 0 ? -123.4F : i % 3 == 1 ? 1.5F : 10;
    ps.draw(x, static_cast<float>(i % 7));
  }
  std::string all = drawing();
  all = all.substr(all.find("0 0 KoS\n") + 8);
  std::istringstream lines(all);
  std::vector<std::string> batch;
  for (std::string line; std::getline(lines, line) && !line.ends_with("KoV");) batch.push_back(line);
  ASSERT_GT(batch.size(), 5u);
  for (const std::string& line : batch) {
    EXPECT_GT(line.size(), 63u) << line;
    std::istringstream fields(line);
    std::vector<std::string> t;
    for (std::string f; fields >> f;) t.push_back(f);
    const std::size_t last_pair = line.size() - t[t.size() - 1].size() - t[t.size() - 2].size() - 2;
    EXPECT_LE(last_pair, 63u) << line;
  }
  // Integers too keep their lowest six digits: the box's upper corner at 1200021 and 1200026.
  ps.move(5.0e6F, 5.0e6F);
  ps.csv(kAttributeOrder, kClearAttribute, 255);
  EXPECT_TRUE(testkit::slurp(path_).ends_with(" 200021 200026 \n%%Pages: 1 \n"));
}

// A descriptor that takes no bytes: the open's writes fail, and the following 'C' answers 234; so
// does a regular file whose held bytes fail when they go out.
TEST_F(PostScript, AnOutputThatCannotBeWrittenFailsTheOpen) {
  ::close(fd_);
  fd_ = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd_, 0);
  open();
  EXPECT_EQ(DrvWriteStatus(fd_), kIoNoSpace);
  EXPECT_EQ(ps.status(), 234);
  EXPECT_EQ(ps.status(), 0);
  ::close(fd_);
  fd_ = ::open(path_.c_str(), O_RDWR | O_TRUNC);
  ASSERT_GE(fd_, 0);
  set_system_writer([](int, const iovec*, int) -> long { return -ENOSPC; });
  open();
  EXPECT_EQ(ps.status(), 234);
  EXPECT_EQ(DrvWriteStatus(fd_), kIoNoSpace);
}

// ---- Attributes and colour ----

TEST_F(PostScript, AttributesAreWrittenWhenTheyChange) {
  start();
  ps.move(0, 0);
  ps.draw(100, 0);
  ps.csv(kColourOrder, 0, 1, {1});                    // the current colour: nothing
  ps.csv(kColourOrder, 0, 1, {2});                    // red, weight 7650
  ps.csv(kAttributeOrder, kLineTypeAttribute, 6);     // half the dash length, written as 4
  ps.csv(kClass12Order, 3, 20);                       // dash scale 2 with a dash type: Ldef again
  ps.csv(kAttributeOrder, kLineWidthAttribute, 255);  // the widest: 12
  ps.csv(kAttributeOrder, kLineWidthAttribute, 255);  // no change
  ps.csv(kClass12Order, 2, 30);                       // 3 x the nominal width
  ps.csv(kAttributeOrder, kLineTypeAttribute, 12);    // above 9: solid
  ps.csv(kColourOrder, 1, 4, {2, 0, 0, 255});         // entry 2 becomes blue: written again at once
  ps.csv(kColourOrder, 1, 7, {5, 1, 2, 3, 4, 5, 6});  // entries 5 and 6: nothing written
  EXPECT_EQ(drawing(),
            "0 0 KoS\n1 100 0 1 KoV\n"
            "0.3 Gv\n"
            "4 15 Ldef\n"
            "4 30 Ldef\n"
            "12 SlW\n"
            "4.5 SlW\n"
            "Lt1\n"
            "0.11 Gv\n");
}

TEST_F(PostScript, RgbColoursAndTheCapsAndJoinsOfTheEscapes) {
  start({0, 1});
  DriverBlock& b = driver_block();
  ps.csv(kColourOrder, 0, 1, {10});
  b.item(1) = 1;
  ps.control(kEscapeGiveLetter, 2335, {1, 1, 0, 81});
  b.item(1) = 7;  // clamped to 2
  b.set_cap(1, 4.0F);
  ps.control(kEscapeGiveLetter, 2336, {1, 1, 1, 81});
  ps.csv(kAttributeOrder, kClearAttribute, 0);
  const std::string all = text();
  EXPECT_NE(all.find("/RGB{setrgbcolor}def\n"), std::string::npos);
  EXPECT_EQ(all.find("/Gv{"), std::string::npos);
  const std::string rest = all.substr(all.find("%%EndProlog\n") + 12);
  EXPECT_EQ(rest, kPage1 +
                      "0 0 0 RGB\nLt1\n1.5 SlW\n"
                      "1 0.5 0 RGB\n"
                      "1 SlC\n2 SlJ\n4 SmL\n"
                      "PgEnd\n%%Page: ? 2 \nPgSta\n1 SlC 2 SlJ 4 SmL\n");
}

// ---- Text ----

// "ABCD" from (1000, 1000) to (1400, 1000), up to 80 units above: pitch 100, width 70, height 40;
// Courier (D 1.7153): the matrix [171.53 0 0 68.61 0 0]. A second text from where it ended goes on
// with Gtx2; a justified one moves back from its anchor; other widths write extra spacing.
TEST_F(PostScript, TextSelectionPlacementAndSpacing) {
  start();
  text_at(1000, 1000, 1400, 1000, 1000, 1080, "ABCD");
  ps.point(kUpVectorPoint, 1400, 1080);
  ps.point(kBaselinePoint, 1800, 1000);
  ps.text("EFGH");
  ps.csv(kSetupOrder, 4, 2, {0.5F, 0.0F});
  text_at(1000, 1000, 1400, 1000, 1020, 1080, "ABCD");  // slanted by 0.25
  ps.csv(kSetupOrder, 7, 2, {0.5F, 0.5F});
  ps.csv(kSetupOrder, 4, 2, {0.0F, 0.0F});
  text_at(1000, 1000, 1400, 1000, 1000, 1080, "ABCD");
  EXPECT_EQ(drawing(),
            "/Courier /GfA 0 Cfont\n"
            "[171.53 0 0 68.61 0 0] 0 Sfont\n"
            "(ABCD) 0 1000 1000 GtX\n"
            "(EFGH) 0 0 Gtx2\n"
            "[171.53 0 17.15 68.61 0 0] 0 Sfont\n"
            "(ABCD) 0 0.5 1185 1000 GtxJ\n"
            "[122.52 0 0 68.61 0 0] 0 Sfont\n"
            "29.85 (ABCD) 0 1000 1000 GaX\n");
}

// Font 7 defines font 4 first, in its line; fonts 18 and 19 are selected by findfont; characters
// above 128 are octal escapes, 128 is not; under stroke font 2 "[" and "~" are replaced, under 1
// nothing is; a text too small is only the font's definition; a text of no characters writes
// nothing.
TEST_F(PostScript, FontsEscapesAndNationalCharacters) {
  start();
  ps.csv(kAttributeOrder, kFontAttribute, 7);
  text_at(1000, 1000, 1400, 1000, 1000, 1080, "[\xe9\x80~");
  ps.csv(kAttributeOrder, kFontAttribute, 18);
  ps.move(0, 0);
  text_at(1000, 1000, 1400, 1000, 1000, 1080, "a[");
  ps.csv(kAttributeOrder, kFontAttribute, 20);  // above 19: font 0
  ps.csv(kAttributeOrder, kLanguageAttribute, 1);
  text_at(1000, 1000, 1001, 1000, 1000, 1080, "(\\)");  // 0.33 units a character: nothing shown
  text_at(1000, 1000, 1400, 1000, 1000, 1080, "");
  ps.move(0, 0);
  text_at(1000, 1000, 1400, 1000, 1000, 1080, "[(\\)");
  EXPECT_EQ(drawing(),
            "/Helvetica-Bold /GfE 4 Cfont /GfH 7 4 MfO\n"
            "[137.17 0 0 54.87 0 0] 7 Sfont\n"
            "(\\306\\351\x80\\257) 0 1000 1000 GtX\n"
            "/Symbol findfont [297.18 0 0 59.44 0 0] makefont setfont\n"
            "(a[) 0 1000 1000 GtX\n"
            "/Courier /GfA 0 Cfont\n"
            "[171.53 0 0 68.61 0 0] 0 Sfont\n"
            "([\\(\\\\\\)) 0 1000 1000 GtX\n");
}

// ---- Markers, arcs, fills and pixels ----

TEST_F(PostScript, MarkersAndArcs) {
  start();
  ps.move(100, 200);
  ps.csv(kAttributeOrder, 0, 3);
  ps.csv(kSetupOrder, 6, 1, {0.01F});  // 0.5 x 0.01 x 2313 = 11.565
  ps.csv(kAttributeOrder, 0, 9);       // type 9 is the dot
  // A quarter counter-clockwise from (1100, 1000) around (1000, 1000), then a line on from it, then
  // a clockwise full circle (its end within 2 units of its start), then an arc on its centre.
  ps.move(1100, 1000);
  ps.point(kUpVectorPoint, 1000, 1000);
  ps.point(kBaselinePoint, 1000, 1100);
  ps.csv(kAttributeOrder, 8, 0);
  ps.draw(900, 1100);
  ps.move(1100, 1000);
  ps.point(kBaselinePoint, 1101, 1001);
  ps.csv(kAttributeOrder, 9, 1);
  ps.move(1000.5F, 1000.5F);
  ps.csv(kAttributeOrder, 8, 0);
  EXPECT_EQ(drawing(),
            "3 14.7 100 200 Mark\n"
            "0 11.6 100 200 Mark\n"
            "1000 1000 100 0 90 0 1 GcA\n"
            "1 -100 0 1 KoV\n"
            "1000 1000 100 0 -360 1 1 GcA\n"
            "KoE\nKoE\n");
}

// A solid triangle; a polygon of 150 vertices as one KoS, one unfilled KoP batch and one that
// fills; styles 2 and 9 open nothing, so the vertices make an outline.
TEST_F(PostScript, SolidFillsAndOutlines) {
  start();
  polygon(1, {{100, 100}, {300, 100}, {200, 300}});
  std::vector<std::pair<float, float>> many;
  for (int i = 0; i < 150; ++i)
    many.emplace_back(static_cast<float>(1000 + i), i % 2 == 0 ? 1000.0F : 1100.0F);
  polygon(1, many);
  polygon(2, {{100, 100}, {300, 100}, {200, 300}});
  polygon(9, {{100, 100}, {300, 100}, {200, 300}});
  const std::string d = drawing();
  const std::string triangle = "100 100 KoS\n1 -100 -200 -100 200 200 0 3 KoP\n";
  EXPECT_TRUE(d.starts_with(triangle));
  std::size_t at = triangle.size();
  EXPECT_EQ(d.substr(at, 15), "1000 1000 KoS\n0");
  const std::size_t first = d.find("99 KoP\n", at);
  ASSERT_NE(first, std::string::npos);
  const std::size_t second = d.find("51 KoP\n", first);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(d[first + 7], '1');  // the second batch closes and fills
  EXPECT_EQ(d.substr(first, second - first).find("KoS"), std::string::npos);
  const std::string outline =
      "100 100 KoS\n0 -100 -200 -100 200 200 0 3 KoV\n1 -100 -200 -100 200 200 0 3 0 0 KoR\n";
  EXPECT_EQ(d.substr(second + 7), outline);
}

// Patterns of the core's layout: a 12 x 12 pattern in two orders is sent with UdP at its first use
// on a page and after a colour-table change; 300 cells of one value are one value byte, ff, ff and
// 128 + 45; an undefined pattern, a definition without rows, and a predefined pattern past the grey
// table outline their polygons; a predefined pattern fills in bands of 8 pixels.
TEST_F(PostScript, PatternFillsAndTheirDefinitions) {
  start();
  define_pattern(3, 12, 12, std::vector<int>(144, 1));
  define_pattern(4, 15, 20, std::vector<int>(300, 1));
  define_pattern(5, 0, 4, {});  // ignored
  const std::vector<std::pair<float, float>> square = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};
  polygon(3, square);
  polygon(3, square);
  ps.csv(kColourOrder, 1, 4, {7, 0, 0, 0});
  polygon(4, square);
  polygon(5, square);         // never defined
  polygon(128 + 24, square);  // past the 24 grey patterns
  ps.csv(kClass12Order, 1, 0);
  polygon(128 + 5, square);
  const std::string d = drawing();
  const std::string pairs = "0 -200 -200 0 0 200 200 0 4 ";
  const std::string path = "100 100 KoS\n0 " + pairs + "KoP\n";
  const std::string udp3 = "0 <00ff90> 144 UdP\n";  // 144 equal cells: a value, 127 and 16 repeats
  const std::string fill3 = "ClP 9 96 336 0 12 119 Fudf\n";
  const std::string udp4 = "1 <00ffffad> 300 UdP\n";
  const std::string fill4 = "ClP 6 80 330 1 20 116 Fudf\n";
  const std::string outline = "100 100 KoS\n0 " + pairs + "KoV\n";
  EXPECT_EQ(d, udp3 + path + fill3 + path + fill3 + udp4 + path + fill4 + outline + "1 " + pairs +
                   "0 0 KoR\n" + path + "ClP 13 96 96 5 103 Fpdf\n");
}

// The bands of cells start at the cell boundary at or below the polygon's lowest x (and, for
// predefined patterns, y), so that no strip inside it stays unfilled: from 110, 96 and not 112. A
// polygon drawn while the line type is 2 keeps its close digit.
TEST_F(PostScript, PatternBandsCoverThePolygon) {
  start();
  ps.csv(kClass12Order, 1, 0);
  polygon(128 + 23, {{110, 110}, {300, 110}, {300, 300}, {110, 300}});
  ps.csv(kAttributeOrder, kLineTypeAttribute, 2);
  polygon(1, {{100, 100}, {300, 100}, {200, 300}});
  EXPECT_EQ(drawing(),
            "110 110 KoS\n0 0 -190 -190 0 0 190 190 0 4 KoP\n"
            "ClP 13 96 96 23 103 Fpdf\n"
            "1 SlC\n"
            "100 100 KoS\n1 -100 -200 -100 200 200 0 3 KoP\n");
}

// A text too small to show writes nothing, so the next one, with no move between, does not go on
// from it: it is placed at its own start.
TEST_F(PostScript, ATextAfterOneNotShownStartsAfresh) {
  start();
  text_at(1000, 1000, 1000.5F, 1000, 1000, 1080, "AB");
  ps.point(kUpVectorPoint, 1000.5F, 1080);
  ps.point(kBaselinePoint, 1400.5F, 1000);
  ps.text("CD");
  EXPECT_EQ(drawing(),
            "/Courier /GfA 0 Cfont\n"
            "[343.06 0 0 68.61 0 0] 0 Sfont\n"
            "(CD) 0 1000.5 1000 GtX\n");
}

// Pixel rows: a PsS save opens before the first, rows of equal values are runs; in RGB each
// component codes its own runs; a pixel block closes its rows at nx pixels, an order running past
// them starts the next row, and a row the block's end finds short is completed with white (index
// 0), so that the decoder finds its nx pixels.
TEST_F(PostScript, PixelRowsAndBlocks) {
  start();
  std::vector<testkit::Operand> row = {10, 20};
  for (int i = 0; i < 117; ++i) row.emplace_back(1);
  ps.order(order_csv(kColourOrder, 6, 119), std::span<const testkit::Operand>(row));
  ps.csv(kColourOrder, 6, 5, {0, 21, 2, 2, 4});
  ps.move(0, 0);
  ps.draw(10, 0);
  ps.csv(kColourOrder, 4, 6, {5, 6, 4, 2, 1, 1});  // a block of 2 rows of 4 pixels at (5, 6)
  ps.csv(kColourOrder, 6, 8, {0, 0, 1, 1, 1, 0, 0, 0});
  ps.csv(kColourOrder, 5, 0);
  EXPECT_EQ(drawing(),
            "PsS\n20 40 <00f4> 117 PxW\n"
            "0 42 <26810e> 3 PxW\n"
            "PxE\n0 0 KoS\n1 10 0 1 KoV\n"
            "8 2 10 14 4 PhS\n<00827f> PhP\n<7f817f81> PhP\nPxE\n");
  ASSERT_EQ(::ftruncate(fd_, 0), 0);
  ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
  start({0, 1});
  ps.csv(kColourOrder, 6, 5, {0, 21, 2, 2, 4});
  std::string b = body();
  EXPECT_NE(b.find("PsS\n0 42 <7f0000818281007f> 3 PxW\n"), std::string::npos) << b;
  // The short block in RGB: black, black, black, white; white, white and the two of the end.
  ps.csv(kColourOrder, 4, 6, {5, 6, 4, 2, 1, 1});
  ps.csv(kColourOrder, 6, 8, {0, 0, 1, 1, 1, 0, 0, 0});
  ps.csv(kColourOrder, 5, 0);
  b = body();
  EXPECT_NE(b.find("8 2 10 14 4 PhS\n<0000008282827f7f7f> PhP\n<7f7f7f8181817f7f7f818181> PhP\nPxE\n"),
            std::string::npos)
      << b;
  expect_runs();
}

// ---- The prolog by what its procedures leave ----

TEST_F(PostScript, PrologProceduresByTheirEffects) {
  KORVAL_NEED_PROGRAM("gs");
  for (int rgb = 0; rgb <= 1; ++rgb) {
    SCOPED_TRACE(rgb ? "RGB" : "grey");
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    open({0, rgb});
    std::string prolog = testkit::slurp(path_);
    prolog = prolog.substr(0, prolog.find("%%EndProlog"));
    std::string probe =
        "1.5 setlinewidth\n"
        "3 30 Ldef currentdash exch ==only ( ) print ==\n"
        "4 30 Ldef currentdash pop ==\n"
        "5 30 Ldef currentdash pop ==\n"
        "7 30 Ldef currentdash pop ==\n"
        "8 30 Ldef currentdash pop ==\n"
        "9 30 Ldef currentdash pop ==\n"
        "Lt1 currentdash exch ==only ( ) print ==\n"
        "newpath 0 0 KoS 0 0 10 10 0 2 KoV {2 array astore ==only ( ) print}dup{}{}pathforall () =\n"
        "newpath 0 0 moveto 0 5 5 1 7 8 KoR currentpoint exch ==only ( ) print ==\n"
        "/Helvetica-Bold /GfE 4 Cfont /GfH 7 4 MfO\n"
        "/GfH findfont /PaintType get ==\n"
        "/GfE findfont /Encoding get 233 get ==\n"
        "[10 0 0 10 0 0] 7 Sfont currentfont /FontName get ==\n";
    if (rgb == 0)
      probe +=
          "PdB <7fffffad> UnP rpat 0 get == rpat 299 get == rpat 300 get == <05> UnP rpat 0 get == "
          "<41> UnP rpat 0 get == end\n";
    else
      probe +=
          "PdB /nx 3 def <7f0000818281007f> UnP [rpat 0 3 getinterval{}forall] ==only ( ) print "
          "[gpat 0 3 getinterval{}forall] ==only ( ) print [bpat 0 3 getinterval{}forall] == end\n";
    const std::string program = dir_.file("probe.ps");
    testkit::spill(program, prolog + probe + "Ko$End Ko$Ps restore\n");
    const testkit::ProgramRun run = testkit::run_program(
        {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNODISPLAY", program}, dir_.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string want =
        "[1.5 28.5] 0.0\n[30]\n[30 14.25 1.5 14.25]\n[30 9.0 1.5 9.0 1.5 9.0]\n[15.0 7.5 15.0 22.5]\n"
        "[45.0 15.0]\n[] 0.0\n[0.0 0.0] [10.0 0.0] [10.0 10.0] \n12.0 13.0\n2\n/eacute\n/GfH\n";
    want += rgb == 0 ? "255\n255\n0\n10\n131\n" : "[255 255 0] [0 0 0] [0 0 255]\n";
    EXPECT_EQ(run.out, want);
  }
}

}  // namespace
}  // namespace korval

namespace korval {
namespace {

// ---- Fixtures run, measured and rendered by ghostscript ----

// Where a device point lands on the rendered A4 page (72 dpi unless given, row 0 at the top).
struct Page {
  bool landscape = true;
  int margin_x = 20, margin_y = 25, draw_w = 791;
  double dpi = 72;
  std::pair<int, int> pixel(double nx, double ny) const {
    const double x = nx * kS, y = ny * kS;
    const double px = landscape ? margin_x + 0.24 * y : margin_x + 0.24 * x;
    const double py = landscape ? draw_w + margin_y - 0.24 * x : margin_y + 0.24 * y;
    const double k = dpi / 72.0;
    return {static_cast<int>(std::lround(px * k)), static_cast<int>(std::lround((842 - py) * k))};
  }
};

class PostScriptFixture : public PostScript {
 protected:
  // The fixture: two pages of everything the driver draws (the texts when with_text is set), in
  // normalised coordinates.
  void draw_fixture(bool with_text, bool end = true) {
    ps.picture(1);
    // A wide red line.
    ps.csv(kColourOrder, 0, 1, {2});
    ps.csv(kAttributeOrder, kLineWidthAttribute, 255);
    ps.move(0.05F, 0.05F);
    ps.draw(0.45F, 0.05F);
    ps.csv(kAttributeOrder, kLineWidthAttribute, 128);
    // A green triangle; a user pattern of red and blue cells; a predefined pattern.
    ps.csv(kColourOrder, 0, 1, {3});
    polygon(1, {{0.05F, 0.1F}, {0.25F, 0.1F}, {0.15F, 0.25F}});
    ps.csv(kColourOrder, 0, 1, {1});
    define_pattern(3, 12, 12, checker());
    polygon(3, {{0.3F, 0.1F}, {0.45F, 0.1F}, {0.45F, 0.25F}, {0.3F, 0.25F}});
    ps.csv(kClass12Order, 1, 0);
    polygon(128 + 5, {{0.5F, 0.1F}, {0.65F, 0.1F}, {0.65F, 0.25F}, {0.5F, 0.25F}});
    // Markers 0-8 in blue; a magenta circle.
    ps.csv(kColourOrder, 0, 1, {4});
    ps.csv(kSetupOrder, 6, 1, {0.01F});
    for (int m = 0; m <= 8; ++m) {
      ps.move(marker_x(m), 0.32F);
      ps.csv(kAttributeOrder, 0, m);
    }
    ps.csv(kColourOrder, 0, 1, {6});
    ps.move(0.87F, 0.15F);
    ps.point(kUpVectorPoint, 0.8F, 0.15F);
    ps.point(kBaselinePoint, 0.87F, 0.15F);
    ps.csv(kAttributeOrder, 8, 0);
    // Twenty rows of 100 blue pixels (pixels of 2 units), and a block of 2 rows of 4 pixels of
    // 20 units.
    for (int r = 0; r < 20; ++r) {
      std::vector<testkit::Operand> row = {600, 400 + r};
      for (int i = 0; i < 100; ++i) row.emplace_back(4);
      ps.order(order_csv(kColourOrder, 6, 102), std::span<const testkit::Operand>(row));
    }
    ps.csv(kColourOrder, 4, 6, {800, 400, 4, 2, 10, 10});
    ps.csv(kColourOrder, 6, 10, {0, 0, 2, 3, 4, 5, 6, 7, 4, 2});
    ps.csv(kColourOrder, 5, 0);
    // A text in each of the 20 fonts.
    ps.csv(kColourOrder, 0, 1, {1});
    for (int f = 0; with_text && f < 20; ++f) {
      ps.csv(kAttributeOrder, kFontAttribute, f);
      text_at(font_x(f), font_y(f), font_x(f) + 0.15F, font_y(f), font_x(f), font_y(f) + 0.05F, "HIH");
    }
    ps.picture(0);
    // Page 2: a black cross.
    ps.csv(kAttributeOrder, kClearAttribute, 0);
    ps.picture(2);
    ps.move(0.2F, 0.2F);
    ps.draw(0.8F, 0.8F);
    ps.move(0.2F, 0.8F);
    ps.draw(0.8F, 0.2F);
    ps.picture(0);
    if (end) ps.csv(kAttributeOrder, kClearAttribute, 255);
  }
  static float marker_x(int m) { return 0.05F + 0.05F * m; }
  static float font_x(int f) { return 0.05F + 0.24F * (f % 4); }
  static float font_y(int f) { return 0.45F + 0.1F * (f / 4); }
  // A 12 x 12 pattern of 6 x 6 blocks of red and blue.
  static std::vector<int> checker() {
    std::vector<int> cells;
    for (int r = 0; r < 12; ++r)
      for (int c = 0; c < 12; ++c) cells.push_back((r / 6 + c / 6) % 2 == 0 ? 2 : 4);
    return cells;
  }
  // Writes the fixture afresh in a colour mode and orientation.
  void write_fixture(bool rgb, bool landscape, bool with_text) {
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    open({0, rgb ? 1 : 0, landscape ? 0 : 1});
    draw_fixture(with_text);
  }
  // The trailer's box.
  std::vector<int> trailer_box() {
    const std::string all = testkit::slurp(path_);
    const std::size_t at = all.rfind("%%BoundingBox: ");
    std::istringstream fields(all.substr(at + 15));
    std::vector<int> box(4);
    for (int& v : box) fields >> v;
    return box;
  }
  // The colour that colour index c of the default table shows in the mode.
  static std::array<int, 3> shown(int c, bool rgb) {
    static const std::array<std::array<int, 3>, 8> kColours = {{{255, 255, 255},
                                                                {0, 0, 0},
                                                                {255, 0, 0},
                                                                {0, 255, 0},
                                                                {0, 0, 255},
                                                                {0, 255, 255},
                                                                {255, 0, 255},
                                                                {255, 255, 0}}};
    const std::array<int, 3> rgb_colour = kColours[static_cast<std::size_t>(c)];
    if (rgb) return rgb_colour;
    const int grey = (30 * rgb_colour[0] + 59 * rgb_colour[1] + 11 * rgb_colour[2]) / 100;
    return {grey, grey, grey};
  }
  // Probes on the rendered pages of the fixture, at places computed from the margins and the
  // mapping.
  void expect_figures(bool rgb, bool landscape) {
    Page page;
    page.landscape = landscape;
    const testkit::Raster r = testkit::gs_render(path_, dir_.path(), 1, 72);
    ASSERT_GT(r.width, 0);
    const auto at = [&](double x, double y) { return page.pixel(x, y); };
    const auto [lx, ly] = at(0.25, 0.05);
    EXPECT_TRUE(r.colour_near(lx, ly, 1, shown(2, rgb))) << "the red line";
    const auto [tx, ty] = at(0.15, 0.15);
    EXPECT_TRUE(r.colour_near(tx, ty, 0, shown(3, rgb))) << "inside the triangle";
    const auto [ox, oy] = at(0.275, 0.15);
    EXPECT_TRUE(r.colour_near(ox, oy, 2, shown(0, rgb), 10)) << "between the fills";
    for (const double x : {0.375, 0.575}) {
      const auto [px, py] = at(x, 0.175);
      EXPECT_GT(r.ink(px - 5, py - 5, px + 5, py + 5, 250), 5) << "inside the pattern at " << x;
      const auto [qx, qy] = at(x, 0.265);
      EXPECT_EQ(r.ink(qx - 3, qy - 2, qx + 3, qy + 2, 250), 0) << "above the pattern at " << x;
    }
    for (int m = 0; m <= 8; ++m) {
      const auto [mx, my] = at(marker_x(m), 0.32);
      EXPECT_GT(r.ink(mx - 3, my - 3, mx + 4, my + 4, 240), 0) << "marker " << m;
    }
    const auto [cx, cy] = at(0.87, 0.15);
    EXPECT_GT(r.ink(cx - 1, cy - 1, cx + 2, cy + 2, 250), 0) << "the circle";
    const auto [zx, zy] = at(0.8, 0.15);
    EXPECT_EQ(r.ink(zx - 3, zy - 3, zx + 4, zy + 4, 250), 0) << "inside the circle";
    const auto [bx, by] = at(1300.0 / kS, 820.0 / kS);
    EXPECT_TRUE(r.colour_near(bx, by, 0, shown(4, rgb))) << "the pixel rows";
    const std::array<int, 8> block = {2, 3, 4, 5, 6, 7, 4, 2};
    for (int i = 0; i < 8; ++i) {
      const int c = block[static_cast<std::size_t>(i)];
      if (!rgb && (c == 5 || c == 7)) continue;
      const auto [kx, ky] = at((1610.0 + 20 * (i % 4)) / kS, (i < 4 ? 830.0 : 810.0) / kS);
      EXPECT_TRUE(r.colour_near(kx, ky, 0, shown(c, rgb), 50)) << "block pixel " << i;
    }
    const testkit::Raster second = testkit::gs_render(path_, dir_.path(), 2, 72);
    const auto [sx, sy] = at(0.5, 0.5);
    EXPECT_TRUE(second.dark_near(sx, sy, 1)) << "page 2's cross";
    const auto [ex, ey] = at(0.5, 0.25);
    EXPECT_EQ(second.ink(ex - 3, ey - 3, ex + 4, ey + 4, 250), 0) << "page 2 holds only the cross";
  }
};

TEST_F(PostScriptFixture, EveryFixtureRunsUnderGhostscript) {
  KORVAL_NEED_PROGRAM("gs");
  for (int rgb = 0; rgb <= 1; ++rgb)
    for (int landscape = 0; landscape <= 1; ++landscape) {
      SCOPED_TRACE(std::string(rgb ? "RGB " : "grey ") + (landscape ? "landscape" : "portrait"));
      write_fixture(rgb == 1, landscape == 1, true);
      const testkit::ProgramRun run = testkit::gs_run(path_, dir_.path());
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, "");
    }
}

// The ink of every figure but text lies within 1 point of the trailer's box (a text's box is its
// character box, from the baseline to the up point, which the glyphs' own shapes do not fill).
TEST_F(PostScriptFixture, TheTrailersBoxIsTheInksBox) {
  KORVAL_NEED_PROGRAM("gs");
  for (int rgb = 0; rgb <= 1; ++rgb)
    for (int landscape = 0; landscape <= 1; ++landscape) {
      SCOPED_TRACE(std::string(rgb ? "RGB " : "grey ") + (landscape ? "landscape" : "portrait"));
      write_fixture(rgb == 1, landscape == 1, false);
      const std::vector<int> ink = testkit::gs_bbox(path_, dir_.path());
      const std::vector<int> box = trailer_box();
      ASSERT_EQ(ink.size(), 4u);
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(ink[static_cast<std::size_t>(k)], box[static_cast<std::size_t>(k)], 1) << k;
    }
}

TEST_F(PostScriptFixture, RenderedPagesShowEachFigureWhereItBelongs) {
  KORVAL_NEED_PROGRAM("gs");
  for (int rgb = 0; rgb <= 1; ++rgb)
    for (int landscape = 0; landscape <= 1; ++landscape) {
      SCOPED_TRACE(std::string(rgb ? "RGB " : "grey ") + (landscape ? "landscape" : "portrait"));
      write_fixture(rgb == 1, landscape == 1, true);
      expect_figures(rgb == 1, landscape == 1);
    }
}

// A 12 x 12 pattern sent in two orders fills right: its last 28 cells come in the second order,
// so its bottom three rows (blue under nine red ones) show in a quarter of the fill.
TEST_F(PostScriptFixture, ATwelveByTwelvePatternInTwoOrdersFillsRight) {
  KORVAL_NEED_PROGRAM("gs");
  start({0, 1, 1});
  std::vector<int> cells;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) cells.push_back(r < 9 ? 2 : 4);
  define_pattern(3, 12, 12, cells);
  polygon(3, {{240, 240}, {1200, 240}, {1200, 1200}, {240, 1200}});
  ps.csv(kAttributeOrder, kClearAttribute, 255);
  const testkit::Raster r = testkit::gs_render(path_, dir_.path(), 1, 150);
  ASSERT_GT(r.width, 0);
  // 150 dpi: one cell is one pixel; the square from 240 to 1200 units is 80 to 400 pixels.
  const auto px = [](double units) {
    return static_cast<int>(std::lround((20 + 0.24 * units) * 150.0 / 72.0));
  };
  const auto py = [](double units) {
    return static_cast<int>(std::lround((842 - 25 - 0.24 * units) * 150.0 / 72.0));
  };
  int red = 0, blue = 0, other = 0;
  for (int y = py(1190); y <= py(250); ++y)
    for (int x = px(250); x <= px(1190); ++x) {
      const auto c = r.at(x, y);
      if (c[0] > 200 && c[1] < 60 && c[2] < 60)
        ++red;
      else if (c[2] > 200 && c[0] < 60 && c[1] < 60)
        ++blue;
      else
        ++other;
    }
  const double share = static_cast<double>(blue) / (red + blue);
  EXPECT_NEAR(share, 0.25, 0.03);
  EXPECT_LT(other, (red + blue) / 20);
}

// Every font shows ink in its text's box.
TEST_F(PostScriptFixture, InkForEachOfTheTwentyFonts) {
  KORVAL_NEED_PROGRAM("gs");
  write_fixture(true, false, true);
  const testkit::Raster r = testkit::gs_render(path_, dir_.path(), 1, 144);
  ASSERT_GT(r.width, 0);
  Page page;
  page.landscape = false;
  for (int f = 0; f < 20; ++f) {
    auto [x0, y1] = page.pixel(font_x(f), font_y(f));
    auto [x1, y0] = page.pixel(font_x(f) + 0.15, font_y(f) + 0.05);
    EXPECT_GT(r.ink(2 * x0, 2 * y0, 2 * x1, 2 * y1, 200), 150) << "font " << f;
  }
}

// The outline variants 7, 15 and 16 are hollow where their bases 4, 11 and 12 are filled: "HIH"
// centred on its anchor (justification 0.5) has the middle of its I there, half a capital high.
TEST_F(PostScript, OutlineFontsAreHollow) {
  KORVAL_NEED_PROGRAM("gs");
  start({0, 0, 1});
  ps.csv(kSetupOrder, 4, 2, {0.5F, 0.0F});
  const std::array<std::pair<int, int>, 3> pairs = {{{4, 7}, {11, 15}, {12, 16}}};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const float y = 300.0F + 1000.0F * static_cast<float>(i);
    for (int k = 0; k < 2; ++k) {
      ps.csv(kAttributeOrder, kFontAttribute, k == 0 ? pairs[i].first : pairs[i].second);
      const float x = k == 0 ? 100.0F : 1200.0F;  // baseline 1200 long, up point 800 above
      text_at(x, y, x + 1200, y, x, y + 800, "HIH");
    }
  }
  ps.csv(kAttributeOrder, kClearAttribute, 255);
  const testkit::Raster r = testkit::gs_render(path_, dir_.path(), 1, 72);
  ASSERT_GT(r.width, 0);
  Page page;
  page.landscape = false;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // The anchor: P + 0.5 u (L - p + t) / L = P.x + 540; the capital is h = 400 units high.
    const double y = (500.0 + 1000.0 * static_cast<double>(i)) / kS;
    const auto [fx, fy] = page.pixel(640.0 / kS, y);
    const auto [ox, oy] = page.pixel(1740.0 / kS, y);
    EXPECT_TRUE(r.dark_near(fx, fy, 0)) << "font " << pairs[i].first << " is filled";
    EXPECT_FALSE(r.dark_near(ox, oy, 1, 250)) << "font " << pairs[i].second << " is hollow";
    EXPECT_GT(r.ink(ox - 40, oy - 40, ox + 40, oy + 40, 200), 100)
        << "font " << pairs[i].second << " has ink";
  }
}

}  // namespace
}  // namespace korval

namespace korval {
namespace {

// ---- Through the graphics core ----

class PostScriptThroughCore : public PostScriptFixture {
 protected:
  void SetUp() override {
    PostScriptFixture::SetUp();
    reset_kolp();
    KOLP();
    put_drivers_in_place();
    ps = OrderScript{nullptr};  // every order through ORDOUT to the current device
  }
  void TearDown() override {
    reset_kolp();
    PostScriptFixture::TearDown();
  }
  void open_device(bool rgb, bool landscape) {
    const std::array<int, 4> options = {fd_, 0, rgb ? 1 : 0, landscape ? 0 : 1};
    NITOPT(4, options);
    NITDEV(kPostScriptCode);
  }
};

TEST_F(PostScriptThroughCore, OpenedSelectedAndAsked) {
  open_device(true, true);
  ASSERT_EQ(current_device_code(), kPostScriptCode);
  EXPECT_EQ(device_entry(current_slot()).capability, 681);
  EXPECT_EQ(device_entry(current_slot()).storage_class, 0);
  int loaded = 0;
  INQDRV(kPostScriptCode, loaded);
  EXPECT_EQ(loaded, 1);
  std::array<int, 24> words{};
  std::array<float, 7> reals{};
  DATDEV(words, 24, reals, 7);
  EXPECT_EQ(words[16], 0);  // RGB
  EXPECT_EQ(words[17], 255);
  EXPECT_FLOAT_EQ(reals[0], 791.0F / 555.0F);
  EXPECT_FLOAT_EQ(reals[6], reals[4]);  // the core gives R5 for an R7 left at 1
  // The line cap through the escape of a text tool on the device (class 9, number 31).
  const std::array<int, 1> cap = {1};
  WRITOL(kPostScriptCode * 1024 + 931, cap, 1, {}, 0);
  ORDCV(kPictureBoundary, 1);
  ORDPAR(kPointOrder, kMovePoint, std::array<float, 3>{0.1F, 0.1F, 0.0F});
  ORDPAR(kPointOrder, kDrawPoint, std::array<float, 3>{0.2F, 0.1F, 0.0F});
  ORDCV(kPictureBoundary, 0);
  CLRDEV(kPostScriptCode, 0);
  RLSDEV(kPostScriptCode);
  const std::string all = testkit::slurp(path_);
  const std::string body = all.substr(all.find("%%EndProlog\n") + 12);
  EXPECT_EQ(body, kPage1 +
                      "1 SlC\n0 0 0 RGB\nLt1\n1.5 SlW\n231.3 231.3 KoS\n1 231.3 0 1 KoV\nPgEnd\n"
                      "%%Page: ? 2 \nPgSta\n1 SlC 0 SlJ 2.613 SmL\nPgEnd\n%%Trailer\nKo$End Ko$Ps restore\n"
                      "%%BoundingBox: 75 704 76 761 \n%%Pages: 2 \n");
}

// Lines through the core's pipeline: a picture of a line and a dashed one (its line-type order
// ends the open path), a clear, a second picture on page 2 that writes its attributes again.
TEST_F(PostScriptThroughCore, LinesThroughThePipelineOnTwoPages) {
  open_device(false, false);
  BGNPIC(1);
  LINE(0.1F, 0.1F, 0);
  LINE(0.5F, 0.1F, 1);
  LINE(0.5F, 0.5F, 4);
  ENDPIC();
  CLRDEV(kPostScriptCode, 0);
  BGNPIC(2);
  LINE(0.2F, 0.2F, 0);
  LINE(0.3F, 0.2F, 1);
  ENDPIC();
  RLSDEV(kPostScriptCode);
  const std::string all = testkit::slurp(path_);
  EXPECT_EQ(all.substr(all.find("%%EndProlog\n") + 12),
            kPage1 + kBegin +
                "231.3 231.3 KoS\n1 925.2 0 1 KoV\n"
                "4 30 Ldef\n"
                "1156.5 231.3 KoS\n1 0 925.2 1 KoV\n"
                "PgEnd\n%%Page: ? 2 \nPgSta\n0 SlC 0 SlJ 2.613 SmL\n" +
                kBegin +
                "462.6 462.6 KoS\n1 231.3 0 1 KoV\n"
                "PgEnd\n%%Trailer\nKo$End Ko$Ps restore\n%%BoundingBox: 75 80 298 303 \n%%Pages: 2 \n");
  KORVAL_NEED_PROGRAM("gs");
  const testkit::ProgramRun run = testkit::gs_run(path_, dir_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

// A file that takes no bytes: the core drops the device and reports the driver error at severity 3.
TEST_F(PostScriptThroughCore, AFailedOpenDropsTheDevice) {
  testkit::recording_exit() = testkit::RecordingExit{};
  testkit::recording_exit().severity = 1;
  set_graphics_error_exit(testkit::record_exit);
  ::close(fd_);
  fd_ = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd_, 0);
  open_device(false, true);
  EXPECT_EQ(testkit::seen_codes(), std::vector<int>{233});
  EXPECT_EQ(current_device_code(), -1);
  EXPECT_EQ(slot_type(1), 0);
}

// The fixture's orders through the core, in both colour modes and orientations: the files run,
// and their pages show every figure.
TEST_F(PostScriptThroughCore, TheFixtureThroughTheCore) {
  KORVAL_NEED_PROGRAM("gs");
  for (int rgb = 0; rgb <= 1; ++rgb)
    for (int landscape = 0; landscape <= 1; ++landscape) {
      SCOPED_TRACE(std::string(rgb ? "RGB " : "grey ") + (landscape ? "landscape" : "portrait"));
      ASSERT_EQ(::ftruncate(fd_, 0), 0);
      ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
      open_device(rgb == 1, landscape == 1);
      draw_fixture(true, false);
      RLSDEV(kPostScriptCode);
      EXPECT_EQ(current_device_code(), -1);
      const testkit::ProgramRun run = testkit::gs_run(path_, dir_.path());
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      expect_figures(rgb == 1, landscape == 1);
    }
}

}  // namespace
}  // namespace korval

namespace korval {
namespace {

// ---- The scene through the graphics core ----

namespace scene = testkit::scene;

class PostScriptScene : public PostScriptThroughCore {
 protected:
  void SetUp() override {
    PostScriptThroughCore::SetUp();
    testkit::recording_exit() = testkit::RecordingExit{};
    testkit::recording_exit().severity = 1;
    set_graphics_error_exit(testkit::record_exit);
  }
  // Writes the scene afresh in a colour mode and orientation; the core reports nothing on the way.
  void write_scene(bool rgb, bool landscape) {
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    open_device(rgb, landscape);
    ASSERT_EQ(current_device_code(), kPostScriptCode);
    scene::draw(kPostScriptCode);
    RLSDEV(kPostScriptCode);
    EXPECT_EQ(current_device_code(), -1);
    EXPECT_EQ(testkit::seen_codes(), std::vector<int>{});
  }
  static std::string variant(bool rgb, bool landscape) {
    return std::string(rgb ? "rgb" : "grey") + (landscape ? "-landscape" : "-portrait");
  }
  // The pixels of a scene box shrunk by inset on each side: x0, y0, x1, y1 (rows from the top).
  static std::array<int, 4> pixels(const Page& page, const scene::Box& b, float inset = 0.0F) {
    const auto [ax, ay] = page.pixel(b.x0 + inset, b.y0 + inset);
    const auto [bx, by] = page.pixel(b.x1 - inset, b.y1 - inset);
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
  }
  static int ink(const testkit::Raster& r, const std::array<int, 4>& p, int limit = 200) {
    return r.ink(p[0], p[1], p[2], p[3], limit);
  }
  // The share of the box's pixels within tolerance of the colour.
  static double share(const testkit::Raster& r, const std::array<int, 4>& p, std::array<int, 3> colour) {
    int n = 0, all = 0;
    for (int y = p[1]; y < p[3]; ++y)
      for (int x = p[0]; x < p[2]; ++x, ++all) n += r.colour_near(x, y, 0, colour, 60) ? 1 : 0;
    return all == 0 ? 0.0 : static_cast<double>(n) / all;
  }
  // A colour as the mode shows it: grey mode by the weights 30, 59 and 11.
  static std::array<int, 3> in_mode(std::array<int, 3> c, bool rgb) {
    if (rgb) return c;
    const int grey = (30 * c[0] + 59 * c[1] + 11 * c[2]) / 100;
    return {grey, grey, grey};
  }
};

constexpr std::array<int, 3> kOrangeRgb = {255, 127, 0};   // COTRGB 1, 0.5, 0: 127 is 0.5 * 255 cut
constexpr std::array<int, 3> kDarkGreenRgb = {0, 127, 0};  // COTHLS 120, 0.25, 1: m2 = 0.5, m1 = 0

// Every variant of the scene runs under ghostscript without a word; its ink lies within 1 point of
// the trailer's box (the hardware texts lie inside the box the other figures make, so their
// character boxes, which the glyphs do not fill, decide no edge); the colours defined by RGB and
// HLS are written as the mode writes colours; hardware text reaches the file as strings, software
// text only as strokes.
TEST_F(PostScriptScene, TheSceneRunsCleanlyWithItsBoxAndItsColours) {
  KORVAL_NEED_PROGRAM("gs");
  for (int rgb = 0; rgb <= 1; ++rgb)
    for (int landscape = 0; landscape <= 1; ++landscape) {
      SCOPED_TRACE(variant(rgb == 1, landscape == 1));
      write_scene(rgb == 1, landscape == 1);
      const testkit::ProgramRun run = testkit::gs_run(path_, dir_.path());
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, "");
      const std::vector<int> ink = testkit::gs_bbox(path_, dir_.path());
      const std::vector<int> box = trailer_box();
      ASSERT_EQ(ink.size(), 4u);
      for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(ink[k], box[k], 1) << k;
      const std::string all = testkit::slurp(path_);
      EXPECT_NE(all.find("%%Pages: 2 \n"), std::string::npos);
      // Red 255, 0, 0 (grey 7650 / 25500); orange 255, 127, 0 (15143 / 25500 = 0.5938); dark
      // green 0, 127, 0 (7493 / 25500 = 0.2938); each before the figure drawn in it.
      const std::array<std::string, 3> colours =
          rgb == 1 ? std::array<std::string, 3>{"1 0 0 RGB\n", "1 0.5 0 RGB\n", "0 0.5 0 RGB\n"}
                   : std::array<std::string, 3>{"0.3 Gv\n", "0.594 Gv\n", "0.294 Gv\n"};
      std::size_t at = 0;
      for (const std::string& c : colours) {
        at = all.find(c, at);
        ASSERT_NE(at, std::string::npos) << c;
      }
      for (const std::string_view t : {"(KORVAL) ", "(HW) "}) EXPECT_NE(all.find(t), std::string::npos) << t;
      for (const std::string_view t : {"(SOFT", "(HI", "(P2"}) EXPECT_EQ(all.find(t), std::string::npos) << t;
    }
}

// The rendered pages show every figure at the place the mapping gives it (page 2 is left as a PNG
// file in the render folder): the lines in their colours, the solid fill in its colour, each
// patterned fill inside its square and nothing between the squares, the markers, the circle, the
// dashes at half the ink of a solid line, the pixels, ink for each text, the strokes of a software
// "H" where its glyph puts them; page 2 holds the cross and its text only.
TEST_F(PostScriptScene, ThePagesShowEachFigureWhereTheSceneDrewIt) {
  KORVAL_NEED_PROGRAM("gs");
  const std::filesystem::path folder = scene::render_folder();
  for (int rgb = 0; rgb <= 1; ++rgb)
    for (int landscape = 0; landscape <= 1; ++landscape) {
      const bool colour = rgb == 1;
      SCOPED_TRACE(variant(colour, landscape == 1));
      write_scene(colour, landscape == 1);
      const std::string name = "postscript-" + variant(colour, landscape == 1);
      const testkit::Raster r = testkit::gs_render(path_, dir_.path(), 1, 72);
      ASSERT_GT(r.width, 0);
      Page page;
      page.landscape = landscape == 1;
      const auto at = [&](double x, double y) { return page.pixel(x, y); };

      const auto [lx, ly] = at(0.25, scene::kLineY);
      EXPECT_TRUE(r.colour_near(lx, ly, 1, shown(2, colour))) << "the red line";
      const auto [ox, oy] = at(0.75, scene::kLineY);
      EXPECT_TRUE(r.colour_near(ox, oy, 1, in_mode(kOrangeRgb, colour))) << "the orange line";
      const scene::Box solid = scene::solid_square();
      const auto [gx, gy] = at((solid.x0 + solid.x1) / 2, (solid.y0 + solid.y1) / 2);
      EXPECT_TRUE(r.colour_near(gx, gy, 0, in_mode(kDarkGreenRgb, colour))) << "the solid fill";

      // Each patterned square has ink inside; the gap of 0.02 after it (0.004 to 0.016 beyond its
      // right side) has none. In grey mode type 300 (pattern pair 8) is past the 24 patterns: only
      // its outline is drawn.
      std::vector<std::pair<int, scene::Box>> squares;
      for (int type = 3; type <= 10; ++type) squares.emplace_back(type, scene::library_square(type));
      for (std::size_t i = 0; i < scene::kHighTypes.size(); ++i)
        squares.emplace_back(scene::kHighTypes[i], scene::high_square(static_cast<int>(i)));
      for (const auto& [type, b] : squares) {
        const int inside = ink(r, pixels(page, b, 0.01F));
        if (type == 300 && !colour) {
          EXPECT_EQ(inside, 0) << "type 300 in grey";
        } else {
          EXPECT_GT(inside, 20) << "inside type " << type;
        }
        const scene::Box gap = {b.x1 + 0.004F, b.y0 + 0.01F, b.x1 + 0.016F, b.y1 - 0.01F};
        EXPECT_EQ(ink(r, pixels(page, gap), 250), 0) << "after type " << type;
      }

      for (int m = 0; m <= 8; ++m) {
        const auto [mx, my] = at(scene::marker_x(m), scene::kMarkerY);
        EXPECT_GT(r.ink(mx - 3, my - 3, mx + 4, my + 4, 240), 0) << "marker " << m;
      }
      const auto [cx, cy] = at(scene::kCircleCentre[0] + scene::kCircleRadius, scene::kCircleCentre[1]);
      EXPECT_TRUE(r.dark_near(cx, cy, 1)) << "the circle";
      const auto [zx, zy] = at(scene::kCircleCentre[0], scene::kCircleCentre[1]);
      EXPECT_EQ(r.ink(zx - 3, zy - 3, zx + 4, zy + 4, 250), 0) << "inside the circle";
      // Line type 4 dashes [s] with s = 30 units: on and off alike.
      const double band = 0.004;
      const double solid_ink = ink(r, pixels(page, {scene::kRedLine[0], scene::kLineY - band,
                                                    scene::kRedLine[1], scene::kLineY + band}));
      const double dashed_ink = ink(r, pixels(page, {scene::kDashedLine[0], scene::kMarkerY - band,
                                                     scene::kDashedLine[1], scene::kMarkerY + band}));
      const double per_length = (dashed_ink / (scene::kDashedLine[1] - scene::kDashedLine[0])) /
                                (solid_ink / (scene::kRedLine[1] - scene::kRedLine[0]));
      EXPECT_NEAR(per_length, 0.5, 0.15) << "the dashes";

      // A pixel is 2 device units (150 dpi): the rows' middle, the block's pixels of 20 units from
      // its top row down.
      const auto [px, py] = at((scene::kRowsX + scene::kRowWidth / 2) * 2.0 / kS,
                               (scene::kRowsY + scene::kRows / 2) * 2.0 / kS);
      EXPECT_TRUE(r.colour_near(px, py, 0, shown(4, colour))) << "the pixel rows";
      for (int i = 0; i < 8; ++i) {
        const int c = scene::kBlockColours[static_cast<std::size_t>(i)];
        if (!colour && (c == 5 || c == 7)) continue;  // too light to tell from white in grey
        const double x = scene::kBlockX * 2.0 + 2.0 * scene::kBlockPixel * (i % 4 + 0.5);
        const double y = scene::kBlockY * 2.0 + 2.0 * scene::kBlockPixel * (i < 4 ? 1.5 : 0.5);
        const auto [kx, ky] = at(x / kS, y / kS);
        EXPECT_TRUE(r.colour_near(kx, ky, 0, shown(c, colour), 50)) << "block pixel " << i;
      }

      const std::array<std::pair<std::array<float, 2>, int>, 4> texts = {{{scene::kHardwareString0, 6},
                                                                          {scene::kHardwareCodes0, 2},
                                                                          {scene::kSoftwareString0, 4},
                                                                          {scene::kSoftwareCodes0, 2}}};
      for (const auto& [start, n] : texts)
        EXPECT_GT(ink(r, pixels(page, scene::text_box(start, n))), 15 * n)
            << "text at " << start[0] << " " << start[1];
      // The software "H" of "HI": draws to (0, 6), (4, 0) from (4, 6), (0, 3) from (4, 3) on its
      // grid of x units 0.7 w / 4 and y units 0.5 h / 6: its left stem, its bar, and nothing
      // between its stems above the bar.
      const double hx = scene::kSoftwareCodes0[0], hy = scene::kSoftwareCodes0[1];
      const double xu = 0.7 * scene::kCharWidth / 4, yu = 0.5 * scene::kCharHeight / 6;
      const auto [sx, sy] = at(hx, hy + 1.5 * yu);
      EXPECT_TRUE(r.dark_near(sx, sy, 1)) << "the stem of the software H";
      const auto [bx, by] = at(hx + 2 * xu, hy + 3 * yu);
      EXPECT_TRUE(r.dark_near(bx, by, 1)) << "the bar of the software H";
      const auto [ex, ey] = at(hx + 2 * xu, hy + 5 * yu);
      EXPECT_FALSE(r.dark_near(ex, ey, 1, 250)) << "between the stems of the software H";

      const testkit::Raster second =
          testkit::gs_render(path_, dir_.path(), 2, 72, (folder / (name + "-2.png")).string());
      const auto [qx, qy] = at(0.5, 0.5);
      EXPECT_TRUE(second.dark_near(qx, qy, 1)) << "page 2's cross";
      EXPECT_GT(ink(second, pixels(page, scene::text_box(scene::kPage2Text0, 2))), 15) << "page 2's text";
      EXPECT_EQ(ink(second, pixels(page, solid)), 0) << "page 2 holds nothing of page 1";
    }
}

// At 150 dpi one pattern cell or pixel is one pixel of the render (page 1 is left as a PNG file in
// the render folder, free of the beats that coarser renders make): each patterned square's inside
// is dark in the share its pattern sets. Library types 3-7 are the device's own patterns (UdP),
// 8-10 the core's fill in the device's pixels: 3 and 4 set 2 of their 2 x 2 cells, 6 and 7 4 of
// 16, 8 7, 9 2 and 10 5; type 5's four cells are colours 1-4, all dark. The predefined 128 and 133
// (patterns 0 and 5 of the prolog, black where a bit is clear) have 12 and 14 of their 64 bits
// clear; 300 in RGB is pattern pair 8, blue and black: all dark, blue where Ppat 16
// (08083e22e3223e08) has its 22 bits set; in grey it is not filled.
TEST_F(PostScriptScene, PatternsFillTheirSharesOfTheirSquares) {
  KORVAL_NEED_PROGRAM("gs");
  struct Case {
    int type;
    double grey, rgb;
  };
  const std::vector<Case> cases = {{3, 0.5, 0.5},
                                   {4, 0.5, 0.5},
                                   {5, 1, 1},
                                   {6, 0.25, 0.25},
                                   {7, 0.25, 0.25},
                                   {8, 7.0 / 16, 7.0 / 16},
                                   {9, 2.0 / 16, 2.0 / 16},
                                   {10, 5.0 / 16, 5.0 / 16},
                                   {128, 12.0 / 64, 12.0 / 64},
                                   {133, 14.0 / 64, 14.0 / 64},
                                   {300, 0, 1}};
  for (int rgb = 0; rgb <= 1; ++rgb)
    for (int landscape = 0; landscape <= 1; ++landscape) {
      const bool colour = rgb == 1;
      SCOPED_TRACE(variant(colour, landscape == 1));
      write_scene(colour, landscape == 1);
      const std::string png = "postscript-" + variant(colour, landscape == 1) + "-1.png";
      const testkit::Raster r =
          testkit::gs_render(path_, dir_.path(), 1, 150, (scene::render_folder() / png).string());
      ASSERT_GT(r.width, 0);
      Page page;
      page.landscape = landscape == 1;
      page.dpi = 150;
      for (const Case& c : cases) {
        const scene::Box b = c.type <= 10    ? scene::library_square(c.type)
                             : c.type == 128 ? scene::high_square(0)
                             : c.type == 133 ? scene::high_square(1)
                                             : scene::high_square(2);
        const auto p = pixels(page, b, 0.01F);
        const double all = static_cast<double>(p[2] - p[0]) * (p[3] - p[1]);
        EXPECT_NEAR(ink(r, p) / all, colour ? c.rgb : c.grey, 0.02) << "type " << c.type;
      }
      if (colour) {
        const auto five = pixels(page, scene::library_square(5), 0.01F);
        for (const int c : {1, 2, 3, 4})
          EXPECT_NEAR(share(r, five, shown(c, true)), 0.25, 0.04) << "type 5 colour " << c;
        EXPECT_NEAR(share(r, pixels(page, scene::high_square(2), 0.01F), {0, 0, 255}), 22.0 / 64, 0.04)
            << "type 300 blue";
      }
    }
}

// ---- Hidden surfaces through the graphics core ----

class PostScriptHidden : public PostScriptScene {
 protected:
  // A square of colour c from (x, y), side a, at depth z, collected and drawn on the first page.
  static void square(float x, float y, float a, float z, int c) {
    COTIND(c);
    const std::array<float, 4> xs = {x, x + a, x + a, x}, ys = {y, y, y + a, y + a}, zs = {z, z, z, z};
    POLY3(xs, ys, zs, 4, 1);
  }
  // Collects on page 1 what draw() draws, resolves it in mode 0 on page 2 and renders page 2 (kept
  // as a PNG file in the render folder).
  testkit::Raster resolved(const std::string& name, void (*draw)()) {
    open_device(true, true);
    BGNPIC(1);
    NITHID();
    draw();
    ENDPIC();
    CLRDEV(kPostScriptCode, 0);
    BGNPIC(2);
    const std::array<int, 1> mode0{0};
    INSHID(mode0, 1);
    ENDPIC();
    RLSDEV(kPostScriptCode);
    EXPECT_EQ(testkit::seen_codes(), std::vector<int>{});
    const testkit::ProgramRun run = testkit::gs_run(path_, dir_.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return testkit::gs_render(path_, dir_.path(), 2, 72, (scene::render_folder() / (name + ".png")).string());
  }
};

// A red square behind a green one that overlaps its upper right quarter, a black line in between
// (z 0.4) across both at y = 0.5, and a blue square wholly behind the red one: the overlap shows
// green, the rest of the red square red, nothing blue; the line is drawn over the red square and
// beyond the green one, and not where the green one covers it.
TEST_F(PostScriptHidden, TheNearerSquareCoversAndHidesTheLineBehindIt) {
  KORVAL_NEED_PROGRAM("gs");
  const testkit::Raster r = resolved("postscript-hidden-squares", [] {
    square(0.25F, 0.25F, 0.2F, 0.1F, 4);
    square(0.2F, 0.2F, 0.4F, 0.3F, 2);
    square(0.4F, 0.4F, 0.4F, 0.5F, 3);
    COTIND(1);
    LINE3(0.1F, 0.5F, 0.4F, 0);
    LINE3(0.9F, 0.5F, 0.4F, 1);
  });
  ASSERT_GT(r.width, 0);
  Page page;
  const auto colour_at = [&](double x, double y, int c) {
    const auto [px, py] = page.pixel(x, y);
    return r.colour_near(px, py, c == 1 ? 1 : 0, shown(c, true));
  };
  EXPECT_TRUE(colour_at(0.5, 0.45, 3)) << "the overlap";
  EXPECT_TRUE(colour_at(0.7, 0.7, 3)) << "the green square";
  EXPECT_TRUE(colour_at(0.3, 0.3, 2)) << "the red square over the blue one";
  EXPECT_TRUE(colour_at(0.3, 0.5, 1)) << "the line over the red square";
  EXPECT_TRUE(colour_at(0.15, 0.5, 1)) << "the line left of the squares";
  EXPECT_TRUE(colour_at(0.85, 0.5, 1)) << "the line right of the squares";
  EXPECT_TRUE(colour_at(0.6, 0.5, 3) && !colour_at(0.6, 0.5, 1)) << "the line hidden by the green square";
  EXPECT_TRUE(colour_at(0.5, 0.3, 2)) << "the red square below the line";
  for (double x = 0.22; x < 0.6; x += 0.02)
    for (double y = 0.22; y < 0.6; y += 0.02) EXPECT_FALSE(colour_at(x, y, 4)) << x << " " << y;
}

}  // namespace
}  // namespace korval
