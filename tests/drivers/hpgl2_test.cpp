// The HP-GL/2 printer driver by order scripts: byte goldens worked out by hand
// (the PCL prefix, the pens by colour mode, polyline-encoded steps, attributes,
// fills, patterns, markers, arcs, labels, page ends), the number formats of
// the shared writer, and hp2xx rendering every fixture.
#include "graphics/drivers/hpgl/hpgl2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/drivers/hpgl/hpglout.h"
#include "tests/drivers/filedriver.h"
#include "tests/drivers/renderers.h"

namespace korval {
namespace {

const std::string E = "\x1b";
const std::string BEL = "\x07";

// A4 landscape, 297 x 210 mm: 11280 x 7800 plotter units, S = 7800, frame 8178 x 5710 decipoints.
const std::string kPrefix = E + "E" + E + "&l26a1o1h0E" + E + "*p0x0Y" + E + "*c8178x5710y0T" + E + "%0B";
const std::string kGreyStart = kPrefix + "INTR0AC;DT" + BEL;
const std::string kColourPens =
    "PC0,255,255,255PC1,0,0,0PC2,255,0,0PC3,0,255,0PC4,0,0,255PC5,0,255,255PC6,255,0,255PC7,255,255,0";
const std::string kColourStart = kPrefix + "INNP256TR0AC;DT" + BEL + kColourPens;
// The attributes the first draw of a picture writes.
const std::string kAttributes = "SP1LTPW.2";

constexpr float kS = 7800.0F;

class Hpgl2 : public testkit::DriverFile {
 protected:
  Hpgl2() : DriverFile(DVHPG2, "plot.hpg2") {}
  // A4 landscape in a colour mode; the other options from option 2 on as given.
  void open_a4(int mode = 0, bool portrait = false) {
    open(kHpgl2Code, {0, 0, 0, mode, 297, 210, portrait ? 1 : 0});
  }
  // Opened, one plotter unit per window unit, a picture begun; what follows the open.
  void start(int mode = 0) {
    open_a4(mode);
    opened_ = contents().size();
    identity(kS);
    script.picture(1);
  }
  std::string drawn() { return after(opened_); }
  std::size_t opened_ = 0;
};

// ---- The number formats of the shared writer ----

TEST(HpglWriter, IntegersRealsAndEncodedCoordinates) {
  testkit::TempDir dir{"hpglwriter"};
  const std::string path = dir.file("numbers");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  reset_kolp();
  KOLP();  // the character-code table
  HpglWriter out;
  out.start(fd);
  for (const long long v : {0LL, 7LL, -42LL, 123456789LL, -100000000LL}) {
    out.integer(v);
    out.text(" ");
  }
  for (const double v : {2.0, 2.05, 2.125, 0.5, 0.0004, -0.25, 0.36, 1.0 / 3.0, 12.0, 5.9996}) {
    out.real(v);
    out.text(" ");
  }
  // 2|v| (+1 when negative) in base 32: 63 + each low five bits, 95 + the last.
  for (const long long v : {0LL, 1LL, -1LL, 15LL, 16LL, 300LL, -300LL, 400LL, 512LL}) {
    out.encoded(v);
    out.text(" ");
  }
  out.flush();
  ::close(fd);
  reset_kolp();
  EXPECT_EQ(testkit::slurp(path),
            "0 7 -42 23456789 -0 "
            "2.0 2.05 2.125 .5 .0 -.25 .36 .333 12.0 6.0 "
            "_ a b } ?` Wq Xq ?x ??` ");
}

// ---- The open ----

TEST_F(Hpgl2, TheOpenWritesThePrefixThePensAndTheColours) {
  struct Case {
    int mode;
    bool portrait;
    bool pcl;
    std::string want;
  };
  const std::string portrait_prefix =
      E + "E" + E + "&l26a0o1h0E" + E + "*p0x0Y" + E + "*c5710x8178y0T" + E + "%0B";
  const std::vector<Case> cases = {
      {0, false, true, kGreyStart},
      {1, false, true, kColourStart},
      {3, false, true, kPrefix + "INNP256TR0AC;DT" + BEL + kColourPens},
      {2, false, true, kPrefix + "INNP8;DT" + BEL},
      {0, true, true, portrait_prefix + "INTR0AC;DT" + BEL},
      {9, false, true, kGreyStart},  // a colour mode outside 0-3 is 0
      {2, true, false, "INRO90;IP;NP8;DT" + BEL},
      {2, false, false, "INNP8;DT" + BEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.portrait ? " portrait" : " landscape")
                                    << (c.pcl ? " PCL" : " plain"));
    rewind();
    open(kHpgl2Code, {0, c.pcl ? 0 : 1, 0, c.mode, 297, 210, c.portrait ? 1 : 0});
    EXPECT_EQ(contents(), c.want);
    EXPECT_EQ(driver_block().P(4), c.mode == 2 ? 1 : 1033);
  }
  // The prefix proper is 24 bytes; manual feed writes "2h".
  EXPECT_EQ(kPrefix.find("*c"), 22u);
  rewind();
  open(kHpgl2Code, {1, 0, 0, 0, 297, 210, 0});
  EXPECT_EQ(contents().substr(0, 24), E + "E" + E + "&l26a1o2h0E" + E + "*p0x0Y" + E + "*c");
  // No descriptor in option 1: the option digit of the status word is the descriptor.
  rewind();
  DriverBlock& b = driver_block();
  b.param.fill(0);
  b.P(1) = kHpgl2Code * 256 + 2;
  b.P(9) = 2;  // options 5-7: colour mode 2 on A4
  b.P(10) = 297;
  b.P(11) = 210;
  b.control = control_word(16, kOpenLetter);
  b.status = fd_ + 4096;  // the second slot
  script.run(kControlRequest);
  EXPECT_EQ(contents(), kPrefix + "INNP8;DT" + BEL);
}

TEST_F(Hpgl2, PageSizesCapabilitiesAndReals) {
  struct Case {
    std::vector<int> options;  // from option 2 on
    float r1, r2, s;
    std::vector<int> words;  // capability words 16-19
  };
  const std::vector<Case> cases = {
      {{0, 0, 0, 0, 297, 210, 0}, 11280.0F / 7800, 1.0F, 7800, {3, 1, 1, 1}},
      {{0, 0, 0, 1, 297, 210, 1}, 1.0F, 11280.0F / 7800, 7800, {3, 0, 255, 1}},
      {{0, 0, 10, 2}, 46080.0F / 33200, 1.0F, 33200, {1, 0, 7, 0}},
      {{0, 0, 1, 3}, 32160.0F / 22280, 1.0F, 22280, {3, 1, 255, 1}},
      {{0, 0, 2, 0}, 23320.0F / 15320, 1.0F, 15320, {3, 1, 1, 1}},
      {{0, 0, 3, 0}, 16000.0F / 11200, 1.0F, 11200, {3, 1, 1, 1}},
      {{0, 0, 3, 2}, 15320.0F / 11440, 1.0F, 11440, {1, 0, 7, 0}},
      {{0, 0, 7, 0}, 11200.0F / 7800, 1.0F, 7800, {3, 1, 1, 1}},
      {{0, 0, 7, 2}, 10440.0F / 7800, 1.0F, 7800, {1, 0, 7, 0}},
      {{0, 0, 0, 0, 297, 0}, 11200.0F / 7800, 1.0F, 7800, {3, 1, 1, 1}},  // both sizes or none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "options " << testing::PrintToString(c.options));
    rewind();
    std::vector<int> all = {fd_};
    all.insert(all.end(), c.options.begin(), c.options.end());
    DriverBlock& b = driver_block();
    b.param.fill(0);
    b.P(1) = kHpgl2Code * 256 + 2;
    for (std::size_t i = 0; i < all.size(); ++i) b.P(5 + static_cast<int>(i)) = all[i];
    b.control = control_word(16, kOpenLetter);
    script.run(kControlRequest);
    b.order.fill(0);
    for (int k = 1; k <= 8; ++k) b.set_cap(k, 1.0F);
    script.control(kCapabilityLetter, 30, {1, 8, 81});
    const std::vector<int> want_head = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 33, 8, 1};
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(b.item(k), want_head[static_cast<std::size_t>(k - 1)]) << k;
    for (int k = 16; k <= 19; ++k) EXPECT_EQ(b.item(k), c.words[static_cast<std::size_t>(k - 16)]) << k;
    EXPECT_EQ(b.item(20), 1);
    EXPECT_EQ(b.item(21), 8);
    EXPECT_EQ(b.item(25), 0);  // beyond the 24 words
    EXPECT_FLOAT_EQ(b.cap(1), c.r1);
    EXPECT_FLOAT_EQ(b.cap(2), c.r2);
    EXPECT_FLOAT_EQ(b.cap(3), 10000.0F);
    EXPECT_FLOAT_EQ(b.cap(4), c.s / 40000.0F);
    EXPECT_FLOAT_EQ(b.cap(5), 1.0F / c.s);
    EXPECT_FLOAT_EQ(b.cap(6), 5.0F);
    EXPECT_FLOAT_EQ(b.cap(7), 1.0F);  // six reals only
  }
  EXPECT_EQ(script.status(), 0);
}

// ---- Lines ----

TEST_F(Hpgl2, LinesInPolylineEncodedSteps) {
  start();
  script.move(100, 200);
  script.draw(400, 200);  // +300, 0: "Wq" "_"
  script.draw(400, 600);  // 0, +400: "_" "?x"
  script.move(500, 600);  // a move followed by a draw to the same point: only the pen-up step
  script.draw(500, 600);  // +100, 0 pen up: "<" "Ge" "_" "__"
  script.draw(200, 600);  // -300, 0: "Xq" "_"
  script.picture(0);
  EXPECT_EQ(drawn(), kAttributes + "PA100,200PE7Wq__?x<Ge___Xq_;PU;");
}

TEST_F(Hpgl2, LineTypesWithTheirPatternsAndTheOneOffWidth) {
  start();
  script.move(100, 200);
  script.csv(kAttributeOrder, kLineTypeAttribute, 13);
  script.draw(400, 200);
  script.draw(400, 600);  // the requested 0.2 mm again
  script.csv(kAttributeOrder, kLineTypeAttribute, 4);
  script.draw(100, 600);
  script.picture(0);
  EXPECT_EQ(drawn(), "SP1LA1,4LT1,.5,0PW.36PA100,200PE7Wq_;PW.2PE7_?x;LALT2,5.0,1PE7Xq_;PU;");

  struct Case {
    int type;
    std::string want;
  };
  const std::vector<Case> cases = {
      {25, "LT5,2.0,0"},                 // h = 2, relative to the diagonal
      {28, "LT6,4.0,0"},                 // pattern 6 doubled
      {109, "LT-8,10.0,1"},              // h of 10 or more: "-", h - 10 = 0: 5 x the scale, doubled, absolute
      {7, "LT4,5.0,1"},     {11, "LT"},  // last digit 1: solid
      {-4, "LT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    rewind();
    start();
    script.move(100, 200);
    script.csv(kAttributeOrder, kLineTypeAttribute, c.type);
    script.draw(400, 200);
    EXPECT_EQ(drawn(), "SP1" + c.want + "PW.2PA100,200PE7Wq_");
  }
}

// Line type 2 is dots: each point is reached with the pen up and dotted by a zero-length step.
TEST_F(Hpgl2, DotsAreZeroLengthStepsAtThePoints) {
  start();
  script.csv(kAttributeOrder, kLineTypeAttribute, 2);
  script.move(100, 200);
  script.draw(400, 200);
  script.draw(400, 600);
  EXPECT_EQ(drawn(), "SP1LA1,4LTPW.36PA400,200PW.2PE7<_?x__");
}

TEST_F(Hpgl2, WidthsScalesAndPensWhenTheyChange) {
  start(1);
  script.move(100, 200);
  script.csv(kClass12Order, 2, 20);  // 0.4 mm
  script.csv(kColourOrder, 0, 1, {5});
  script.draw(400, 200);
  script.csv(kClass12Order, 2, 300);      // at most 5 mm
  script.csv(kColourOrder, 0, 1, {300});  // above the pens: 1
  script.draw(400, 600);
  script.csv(kClass12Order, 2, 0);   // 0.2 mm
  script.csv(kClass12Order, 3, 20);  // pattern scale 2
  script.csv(kAttributeOrder, kLineTypeAttribute, 5);
  script.draw(100, 600);
  EXPECT_EQ(drawn(), "SP5LTPW.4PA100,200PE7Wq_;SP1PW5.0PE7_?x;LT5,10.0,1PW.2PE7Xq_");
}

// ---- Colours, fills and patterns ----

TEST_F(Hpgl2, ColourTablesByMode) {
  start(1);
  // Entries from -2: the two below 0 are dropped.
  script.csv(kColourOrder, 1, 13, {-2, 1, 1, 1, 2, 2, 2, 10, 20, 30, 40, 50, 60});
  script.csv(kColourOrder, 1, 4, {254, 9, 8, 7, 6, 5, 4});  // up to 255
  EXPECT_EQ(drawn(), "PC0,10,20,30PC1,40,50,60PC254,9,8,7PC255,6,5,4");

  // Grey mode keeps a grey table: 100 - (30 r + 59 g + 11 b) / 255, used by the solid fill.
  rewind();
  start(0);
  script.csv(kColourOrder, 1, 4, {1, 255, 0, 0});
  script.csv(kAttributeOrder, kFillStyleAttribute, 1);
  script.csv(kAttributeOrder, kFillStyleAttribute, 0);
  EXPECT_EQ(drawn(), "SP1LTPW.2FT10,70;PM2FP");

  // Mode 2 has neither tables nor fills: the polygon is an outline.
  rewind();
  start(2);
  script.csv(kColourOrder, 1, 4, {1, 255, 0, 0});
  polygon(1, {{100, 100}, {400, 100}, {400, 400}});
  EXPECT_EQ(drawn(), kAttributes + "PA100,100PE7Wq__WqXqXq");
}

TEST_F(Hpgl2, FillsAsPolygonsWithTheirFillTypes) {
  start(1);
  polygon(1, {{100, 100}, {400, 100}, {400, 400}});
  EXPECT_EQ(drawn(), kAttributes + "FT1PA100,100PMPE7Wq__WqXqXq;PM2FP");

  struct Case {
    int mode;
    int style;
    std::string head;  // what the fill order writes
    std::string tail;  // what its end writes
  };
  const std::vector<Case> cases = {
      {1, 5, "SP1LTPW.2FT11,3", ";PM2FP"},
      {1, 130, "SP1LTPW.2FT10,15", ";PM2FP"},  // hatch 128 + 2: pen 1, level 2
      {1, 140, "SP2LTPW.2FT10,60", ";PM2FP"},  // 128 + 12: pen 2, level 5
      {0, 134, "SP1LTPW.2FT10,90", ";PM2FP"},  // grey: the seven hatches of pen 1
      {0, 1, "SP1LTPW.2FT10,100", ";PM2FP"},   // grey: black shades 100 %
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " style " << c.style);
    rewind();
    start(c.mode);
    script.csv(kAttributeOrder, kFillStyleAttribute, c.style);
    EXPECT_EQ(drawn(), c.head);
    script.csv(kAttributeOrder, kFillStyleAttribute, 0);
    EXPECT_EQ(drawn(), c.head + c.tail);
  }
  // No fill: 2, 11-127 and a hatch beyond the limit (grey mode: 7) leave the draws an outline.
  for (const int style : {2, 11, 127, 135}) {
    SCOPED_TRACE(style);
    rewind();
    start(0);
    script.csv(kAttributeOrder, kFillStyleAttribute, style);
    EXPECT_EQ(drawn(), "");
  }
  // The hatch's pen is put back after the fill: the next draw selects pen 1 again.
  rewind();
  start(1);
  polygon(140, {{100, 100}, {400, 100}, {400, 400}});
  script.draw(100, 100);
  EXPECT_EQ(drawn(), "SP2LTPW.2FT10,60PA100,100PMPE7Wq__WqXqXq;PM2FPSP1PUPA100,100");
}

TEST_F(Hpgl2, RasterPatternsInTheCoresLayout) {
  start(1);
  define_pattern(3, 2, 3, {1, 2, 3, 4, 5, 300});  // a pen above the count is 1
  EXPECT_EQ(drawn(), "RF1,3,2,1,2,3,4,5,1;");
  // The same in pieces of two cells: one RF.
  rewind();
  start(1);
  define_pattern(10, 2, 3, {1, 2, 3, 4, 5, 6}, 5);
  EXPECT_EQ(drawn(), "RF8,3,2,1,2,3,4,5,6;");
  // Ignored: pattern numbers above 10, a piece of no definition, colour mode 2.
  rewind();
  start(1);
  define_pattern(11, 1, 1, {1});
  script.csv(kColourOrder, 2, 2, {259, 1});
  EXPECT_EQ(drawn(), "");
  rewind();
  start(2);
  define_pattern(3, 1, 1, {1});
  EXPECT_EQ(drawn(), "");
}

// ---- Markers, arcs, texts ----

TEST_F(Hpgl2, MarkersInStrokes) {
  start();
  script.csv(kSetupOrder, 6, 1, {0.015625F});  // 121.875 units: half 60, grid step 30
  script.move(1000, 1000);
  script.csv(kAttributeOrder, 0, 3);  // plus: (2,0) up, (2,4) down, (0,2) up, (4,2) down
  EXPECT_EQ(drawn(), kAttributes + "PA1000,940PE7_Of<XbXb__Of_");
  // A marker number above 8 is the small square; the marker keeps the line type in force.
  rewind();
  start();
  script.csv(kSetupOrder, 6, 1, {0.015625F});
  script.csv(kAttributeOrder, kLineTypeAttribute, 4);
  script.move(1000, 1000);
  script.csv(kAttributeOrder, 0, 9);  // (1,1) up, (1,3), (3,3), (3,1), (1,1) down
  script.draw(2000, 1000);
  EXPECT_EQ(drawn(), kAttributes + "PA970,970PE7_WbWb__XbXb_;LT2,5.0,1PE7<[`[`__O]`_");
}

TEST_F(Hpgl2, ArcsWithTheirSweeps) {
  struct Case {
    float ex, ey;
    int value;
    std::string aa;
  };
  // From (1000, 1000) around (1000, 1500): chord angle 8000 / 500 = 16, at most 5.
  const std::vector<Case> cases = {
      {1500, 1500, 0, "AA1000,1500,90.0,5.0;"},  {1500, 1500, 1, "AA1000,1500,-270.0,5.0;"},
      {1000, 2000, 0, "AA1000,1500,180.0,5.0;"}, {500, 1500, 0, "AA1000,1500,270.0,5.0;"},
      {1000, 1000, 0, "AA1000,1500,360.0,5.0;"},  // ending at its start: a full circle
      {1000, 1000, 1, "AA1000,1500,360.0,5.0;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aa);
    rewind();
    start();
    script.move(1000, 1000);
    arc(1000, 1500, c.ex, c.ey, c.value);
    EXPECT_EQ(drawn(), kAttributes + "PA1000,1000PD" + c.aa);
  }
  // A draw after the arc goes on from its end; a large radius lowers the chord angle.
  rewind();
  start();
  script.move(1000, 1000);
  arc(1000, 5000, 1000, 9000, 0);
  script.draw(1000, 9500);
  EXPECT_EQ(drawn(), kAttributes + "PA1000,1000PDAA1000,5000,180.0,2.0;PE7_G~");
  // A centre within a unit of the start: no arc, the position moves to the end.
  rewind();
  start();
  script.move(1000, 1000);
  arc(1000.5F, 1000.5F, 3000, 3000, 0);
  script.draw(3000, 3500);
  EXPECT_EQ(drawn(), kAttributes + "PA3000,3000PE7_G~");
}

TEST_F(Hpgl2, LabelsWithFontSizeDirectionSpacingAndSlant) {
  start();
  text_at(1000, 1000, 1400, 1000, 1000, 1200, "AB");
  EXPECT_EQ(drawn(), kAttributes + "PA1000,1000SD1,4,2,1,5,0,6,0,7,48SSSI.335,.25DI127.0,.0ES.045LBAB" + BEL);
  // The same text again: only the label; another font, a slant and a new direction.
  script.move(1000, 2000);
  script.point(kUpVectorPoint, 1000, 2200);
  script.point(kBaselinePoint, 1400, 2000);
  script.text("CD");
  script.csv(kAttributeOrder, kFontAttribute, 7);
  script.csv(kAttributeOrder, kLanguageAttribute, 13);  // outside the table: the open's set
  script.move(3000, 3000);
  script.point(kUpVectorPoint, 2800, 3100);  // up (-200, 100) to a baseline (0, 400): slant 0.5
  script.point(kBaselinePoint, 3000, 3400);
  script.text("E");
  const std::string second = "PA1000,2000LBCD" + BEL;
  const std::string third = "PA3000,3000SD1,4,2,0,5,0,6,0,7,3SSSI.67,.25DI.0,127.0SL.5LBE" + BEL;
  EXPECT_EQ(drawn(), kAttributes + "PA1000,1000SD1,4,2,1,5,0,6,0,7,48SSSI.335,.25DI127.0,.0ES.045LBAB" + BEL +
                         second + third);
}

// Characters are written in 7 bits; one that comes to the label terminator is a blank, or the
// label would end there and the rest be read as instructions.
TEST_F(Hpgl2, LabelCharactersInSevenBits) {
  start();
  text_at(1000, 1000, 1400, 1000, 1000, 1200, "A\x07\xc1\x87");
  const std::string all = drawn();
  EXPECT_EQ(all.substr(all.find("LB")), "LBA A " + BEL);
}

TEST_F(Hpgl2, ATextOfNoCharactersOrNoLengthOnlyMoves) {
  start();
  script.move(1000, 1000);
  script.point(kBaselinePoint, 1400, 1000);
  script.point(kUpVectorPoint, 1000, 1200);
  script.order(order_csv(kTextOrder, 1, 0));
  EXPECT_EQ(drawn(), "");
  script.draw(1400, 1500);  // from the end point
  EXPECT_EQ(drawn(), kAttributes + "PA1400,1000PE7_G~");
  // A baseline below one unit writes the font but no label.
  rewind();
  start();
  text_at(1000, 1000, 1000.5F, 1000, 1000, 1200, "AB");
  EXPECT_EQ(drawn(), kAttributes + "PA1000,1000SD1,4,2,1,5,0,6,0,7,48SS");
}

// ---- Page ends, escapes ----

TEST_F(Hpgl2, PageEndsInAndOutOfThePclJob) {
  start();
  script.move(100, 200);
  script.draw(400, 200);
  script.csv(kAttributeOrder, kClearAttribute, 0);
  script.picture(2);
  script.move(100, 200);
  script.draw(400, 200);
  script.csv(kAttributeOrder, kClearAttribute, 255);
  EXPECT_EQ(drawn(), kAttributes + "PA100,200PE7Wq_" + E + "%0A\x0c" + E + "%0B\r\n" +
                         ";SP1LTPW.2PUPA100,200PE7Wq_" + E + "%0A" + E + "E\r\n");
  // Plain HP-GL/2: the pen goes up to the origin, "SP" at the end of the job, the page advanced.
  rewind();
  open(kHpgl2Code, {0, 1, 0, 0, 297, 210, 0});
  opened_ = contents().size();
  identity(kS);
  script.picture(1);
  script.move(100, 200);
  script.draw(400, 200);
  script.csv(kAttributeOrder, kClearAttribute, 0);
  script.csv(kAttributeOrder, kClearAttribute, 255);
  EXPECT_EQ(drawn(), kAttributes + "PA100,200PE7Wq_<@xPk__;PG;\r\n;SPPG;\r\n");
}

TEST_F(Hpgl2, RawBytesOfTheEscapeWithinTheOrderBuffer) {
  start();
  script.move(100, 200);
  script.draw(400, 200);
  DriverBlock& b = driver_block();
  const std::string raw = E + "%-12345X";
  for (std::size_t i = 0; i < raw.size(); ++i) b.item(static_cast<int>(i) + 1) = raw[i];
  script.control(kEscapeGiveLetter, 2324, {static_cast<int>(raw.size()), 1, 0, 81});
  script.draw(400, 600);  // the next point is absolute: a positioning
  // Another tool only ends the encoded run; a count beyond the buffer is held to its 120 words.
  script.control(kEscapeGiveLetter, 2317, {1, 1, 0, 81});
  for (int k = 1; k <= 120; ++k) b.item(k) = 'x';
  script.control(kEscapeGiveLetter, 2324, {100000, 1, 0, 81});
  EXPECT_EQ(drawn(), kAttributes + "PA100,200PE7Wq_;" + raw + "PUPA400,200PE7_?x;" + std::string(120, 'x'));
  EXPECT_EQ(script.status(), 0);
}

// ---- Fixtures rendered by hp2xx ----

// Plotter units are device units one to one: an A4 landscape page of 11280 x 7800.
class Hpgl2Fixture : public Hpgl2 {
 protected:
  // Two pages of what the driver draws, in plotter units.
  void draw_fixture() {
    identity(kS);
    script.picture(1);
    // A wide red line.
    script.csv(kColourOrder, 0, 1, {2});
    script.csv(kClass12Order, 2, 30);
    script.move(200, 200);
    script.draw(3000, 200);
    script.csv(kClass12Order, 2, 0);
    // A green triangle, a raster pattern of red and blue, a hatch.
    script.csv(kColourOrder, 0, 1, {3});
    polygon(1, {{200, 600}, {1800, 600}, {1000, 1800}});
    define_pattern(3, 2, 2, {2, 4, 4, 2});
    polygon(3, {{2200, 600}, {3400, 600}, {3400, 1800}, {2200, 1800}});
    polygon(141, {{3800, 600}, {5000, 600}, {5000, 1800}, {3800, 1800}});
    // Markers 0-8 in blue.
    script.csv(kColourOrder, 0, 1, {4});
    script.csv(kSetupOrder, 6, 1, {0.03125F});  // 243 units
    for (int m = 0; m <= 8; ++m) {
      script.move(marker_x(m), 2500);
      script.csv(kAttributeOrder, 0, m);
    }
    // A magenta circle of radius 600 around (6500, 1200), a quarter arc.
    script.csv(kColourOrder, 0, 1, {6});
    script.move(7100, 1200);
    arc(6500, 1200, 7100, 1200, 0);
    script.move(9000, 600);
    arc(9000, 1200, 9600, 1200, 0);
    // Dots and dashes in black; a label.
    script.csv(kColourOrder, 0, 1, {1});
    script.csv(kAttributeOrder, kLineTypeAttribute, 2);
    script.move(6000, 2500);
    for (int i = 1; i <= 5; ++i) script.draw(6000 + 300.0F * i, 2500);
    script.csv(kAttributeOrder, kLineTypeAttribute, 4);
    script.move(6000, 3000);
    script.draw(9000, 3000);
    script.csv(kAttributeOrder, kLineTypeAttribute, 1);
    text_at(400, 3500, 3000, 3500, 400, 4300, "HPGL");
    script.picture(0);
    // Page 2: a cross.
    script.csv(kAttributeOrder, kClearAttribute, 0);
    script.picture(2);
    script.move(2000, 2000);
    script.draw(6000, 6000);
    script.move(2000, 6000);
    script.draw(6000, 2000);
    script.picture(0);
    script.csv(kAttributeOrder, kClearAttribute, 255);
  }
  static float marker_x(int m) { return 400.0F + 600.0F * static_cast<float>(m); }
  // Renders page (from 1) of the file.
  testkit::Raster render(const std::string& tag, int page = 1) {
    testkit::PlotWindow w{0, 11280, 0, 7800, 282, 195, 50};
    window_ = w;
    const std::string file = dir_.file(tag + ".hpg2");
    testkit::spill(file, page == 1 ? first_page() : second_page());
    testkit::ProgramRun run;
    const testkit::Raster r = testkit::hp2xx_render(file, dir_.path(), w, dir_.file(tag + ".png"), &run);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return r;
  }
  // The file up to its first page end, and the file without its first page (hp2xx draws every
  // page of a file on one picture).
  std::string first_page() {
    const std::string all = testkit::slurp(path_);
    const std::size_t at = all.find("\x0c");
    return at == std::string::npos ? all : all.substr(0, at);
  }
  std::string second_page() {
    const std::string all = testkit::slurp(path_);
    const std::size_t at = all.find("\x0c");
    return at == std::string::npos ? std::string() : all.substr(at + 1);
  }
  std::pair<int, int> at(double x, double y, const testkit::Raster& r) const {
    return window_.pixel(x, y, r);
  }
  testkit::PlotWindow window_;
};

TEST_F(Hpgl2Fixture, Hp2xxRendersEveryFigureWhereItBelongs) {
  KORVAL_NEED_PROGRAM("hp2xx");
  for (const int mode : {1, 0}) {
    SCOPED_TRACE(mode == 1 ? "colour" : "grey");
    rewind();
    open_a4(mode);
    draw_fixture();
    const std::string tag = mode == 1 ? "colour" : "grey";
    const testkit::Raster r = render(tag);
    ASSERT_GT(r.width, 0);
    const auto [lx, ly] = at(1600, 200, r);
    EXPECT_TRUE(mode == 1 ? r.colour_near(lx, ly, 2, {255, 0, 0}) : r.dark_near(lx, ly, 2)) << "the red line";
    const auto [tx, ty] = at(1000, 1000, r);
    EXPECT_GT(r.ink(tx - 3, ty - 3, tx + 4, ty + 4, 250), 20) << "inside the triangle";
    const auto [ox, oy] = at(2000, 1200, r);
    EXPECT_EQ(r.ink(ox - 2, oy - 2, ox + 3, oy + 3, 250), 0) << "between the fills";
    const auto [px, py] = at(2800, 1200, r);
    EXPECT_GT(r.ink(px - 5, py - 5, px + 6, py + 6, 250), 10) << "inside the pattern";
    // Hatch 141 (pen 2, 90 %) is beyond the seven hatches of grey mode: an outline there.
    const auto [hx0, hy0] = at(4400, 1200, r);
    if (mode == 1)
      EXPECT_GT(r.ink(hx0 - 5, hy0 - 5, hx0 + 6, hy0 + 6, 250), 10) << "inside the hatch";
    else
      EXPECT_EQ(r.ink(hx0 - 5, hy0 - 5, hx0 + 6, hy0 + 6, 250), 0) << "inside the outline";
    const auto [ux, uy] = at(5000, 1200, r);
    EXPECT_GT(r.ink(ux - 1, uy - 3, ux + 2, uy + 4, 250), 0) << "the hatch's right edge";
    // Markers of 243 units: half a marker is 6 pixels.
    for (int m = 0; m <= 8; ++m) {
      const auto [mx, my] = at(marker_x(m), 2500, r);
      EXPECT_GT(r.ink(mx - 7, my - 7, mx + 8, my + 8, 250), 0) << "marker " << m;
      EXPECT_EQ(r.ink(mx - 20, my - 20, mx - 10, my - 10, 250), 0) << "beside marker " << m;
    }
    const auto [cx, cy] = at(6500, 1800, r);
    EXPECT_GT(r.ink(cx - 2, cy - 2, cx + 3, cy + 3, 250), 0) << "the top of the circle";
    const auto [zx, zy] = at(6500, 1200, r);
    EXPECT_EQ(r.ink(zx - 3, zy - 3, zx + 4, zy + 4, 250), 0) << "inside the circle";
    const auto [qx, qy] = at(9000 + 600 * std::cos(0.7854), 1200 - 600 * std::sin(0.7854), r);
    EXPECT_GT(r.ink(qx - 2, qy - 2, qx + 3, qy + 3, 250), 0) << "the quarter arc";
    const auto [hx, hy] = at(1000, 3700, r);
    EXPECT_GT(r.ink(hx - 20, hy - 10, hx + 40, hy + 10, 250), 5) << "the label";
  }
  const testkit::Raster second = render("page2", 2);
  ASSERT_GT(second.width, 0);
  const auto [sx, sy] = at(4000, 4000, second);
  EXPECT_TRUE(second.dark_near(sx, sy, 2)) << "page 2's cross";
  const auto [ex, ey] = at(1000, 1000, second);
  EXPECT_EQ(second.ink(ex - 5, ey - 5, ex + 6, ey + 6, 250), 0) << "page 2 holds only the cross";
}

// The plain HP-GL/2 of colour mode 2 (no PCL job): outlines only, and hp2xx reads it.
TEST_F(Hpgl2Fixture, PlainHpgl2OfColourModeTwoRenders) {
  KORVAL_NEED_PROGRAM("hp2xx");
  open(kHpgl2Code, {0, 1, 0, 2, 297, 210, 0});
  draw_fixture();
  const testkit::Raster r = render("plain");
  ASSERT_GT(r.width, 0);
  const auto [tx, ty] = at(1000, 1000, r);
  EXPECT_EQ(r.ink(tx - 3, ty - 3, tx + 4, ty + 4, 250), 0) << "the triangle is an outline";
  const auto [ex, ey] = at(1000, 600, r);
  EXPECT_GT(r.ink(ex - 2, ey - 2, ex + 3, ey + 3, 250), 0) << "its edge";
}

}  // namespace
}  // namespace korval
