// The protocol base: a driver built on ProtocolDriver that records what it is
// asked to draw, driven by order scripts; and the shared parts on their own
// (capability answer, status, arc rule, patterns, text extent).
#include "graphics/drivers/drvbase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/drivers/drvio.h"
#include "tests/drivers/script.h"

namespace korval {
namespace {

using testkit::OrderScript;

// A driver on the base with a shorter side of 1000 units, 4 units to the millimetre, colours
// 0-15 and patterns 1-3 (of bank 0); it writes one line per figure.
class RecordingDriver : public ProtocolDriver {
 public:
  std::vector<std::string> lines;
  std::vector<std::vector<DevicePoint>> polylines;
  std::vector<std::int32_t> table = {10, 20, 30, 40};
  std::vector<float> reals = {1.5F, 1.0F, 3.0F, 4.0F, 5.0F, 6.0F, 7.0F};

 protected:
  void open(DriverBlock& block) override {
    st().shorter_side = 1000.0;
    st().units_per_mm = 4.0;
    answer_features(block, 0, 0, 1);
  }
  std::span<const std::int32_t> capability_words() override { return table; }
  std::span<const float> capability_reals() override { return reals; }
  int highest_colour() const override { return 15; }
  bool pattern_exists(int number) const override { return number >= 1 && number <= 3; }
  void draw_polyline(std::span<const DevicePoint> points, const DrawAttributes& a) override {
    polylines.emplace_back(points.begin(), points.end());
    lines.push_back("polyline " + std::to_string(points.size()) + " colour " + std::to_string(a.colour) +
                    " type " + std::to_string(a.line_type) + " width " + std::to_string(a.line_width) +
                    " from " + point(points.front()) + " to " + point(points.back()));
  }
  void fill_polygon(std::span<const DevicePoint> vertices, int fill) override {
    lines.push_back("polygon " + std::to_string(vertices.size()) + " fill " + std::to_string(fill) +
                    " from " + point(vertices.front()) + " to " + point(vertices.back()));
  }
  void draw_marker(int type, DevicePoint at) override {
    lines.push_back("marker " + std::to_string(type) + " at " + point(at) + " size " +
                    number(st().marker_size));
  }
  void draw_arc(DevicePoint centre, const ArcFigure& f) override {
    lines.push_back(std::string(f.kind == ArcFigure::Kind::Circle ? "circle" : "arc") + " at " +
                    point(centre) + " radius " + number(f.radius) + " start " + number(f.start) + " sweep " +
                    number(f.sweep));
  }
  void draw_text(std::span<const int> codes, DevicePoint p, DevicePoint a, DevicePoint) override {
    lines.push_back("text " + std::string(codes.begin(), codes.end()) + " from " + point(p) + " to " +
                    point(a));
  }
  void draw_pixels(int x, int y, std::span<const int> colours) override {
    std::string l = "pixels at " + std::to_string(x) + " " + std::to_string(y) + ":";
    for (int c : colours) l += " " + std::to_string(c);
    lines.push_back(l);
  }
  void set_colour_table(int first, std::span<const std::int32_t> triples) override {
    lines.push_back("colours from " + std::to_string(first) + " count " + std::to_string(triples.size() / 3));
  }
  void clear_surface(int value) override { lines.push_back("clear " + std::to_string(value)); }
  void close_windows() override { lines.push_back("close windows"); }
  void begin_drawing() override { lines.push_back("begin " + std::to_string(st().begin_operand)); }
  void end_drawing() override { lines.push_back("end"); }
  void flush_output() override { lines.push_back("flush"); }

 private:
  static std::string number(double v) {
    std::ostringstream out;
    out << std::round(v * 1000.0) / 1000.0;
    return out.str();
  }
  static std::string point(DevicePoint p) { return "(" + number(p.x) + ", " + number(p.y) + ")"; }
};

RecordingDriver& recorder() {
  static RecordingDriver d;
  return d;
}

void recorder_entry(int& request) {
  recorder().entry(request);
}

class ProtocolBase : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder().lines.clear();
    recorder().polylines.clear();
    drv.open(13, {});
    drv.picture(1);
    recorder().lines.clear();
  }
  std::vector<std::string>& lines() { return recorder().lines; }
  const ProtocolState& state() { return recorder().state(); }
  OrderScript drv{recorder_entry};
};

TEST_F(ProtocolBase, OrderWordZeroChangesNothing) {
  drv.move(0.5F, 0.5F);
  drv.draw(0.6F, 0.5F);
  const ProtocolState before = state();
  drv.order(0, {1, 2, 3});
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(state().polyline.size(), before.polyline.size());
  EXPECT_EQ(state().attributes, before.attributes);
  EXPECT_EQ(state().current.x, before.current.x);
  EXPECT_EQ(driver_block().order_word(), 0);
  EXPECT_EQ(driver_block().return_flag(), 0);
}

// Class 10 takes the word shifted right by 4: a picture identifier of 28 bits begins drawing, 0
// ends it; other classes take the word shifted right by 8, keeping a negative value.
TEST_F(ProtocolBase, OrderDecoding) {
  drv.picture(268435455);
  drv.picture(0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"begin 268435455", "end"}));
  const Order o = [] {
    driver_block().order_word() = order_csv(kAttributeOrder, 4, -3);
    driver_block().order_length() = 500;  // held within the longest order
    return read_order(driver_block());
  }();
  EXPECT_EQ(o.cls, kAttributeOrder);
  EXPECT_EQ(o.kind, 4);
  EXPECT_EQ(o.value, -3);
  EXPECT_EQ(o.length, kLongestOrder);
  EXPECT_EQ(o.integer(kOrderWord + kLongestOrder), 0);  // beyond the order
  EXPECT_EQ(kFirstOperand, 3);
  EXPECT_EQ(kOrderWord, 2);
}

// x = S (u + v (x - c) / w) + 0.5: window 2 x 2 about (1, 1), viewport 0.5 x 0.5 about (0.25,
// 0.25). A viewport alone waits for the next window or picture begin.
TEST_F(ProtocolBase, TheMapping) {
  drv.move(1.0F, 1.0F);
  EXPECT_DOUBLE_EQ(state().current.x, 1000.5);
  drv.csv(kSetupOrder, 9, 6, {0.5F, 0.25F, 0.5F, 0.25F, 1.0F, 0.0F});
  drv.move(1.0F, 1.0F);
  EXPECT_DOUBLE_EQ(state().current.x, 1000.5);
  drv.csv(kSetupOrder, 11, 6, {2.0F, 1.0F, 2.0F, 1.0F, 1.0F, 0.0F});
  drv.move(2.0F, 0.0F);
  EXPECT_DOUBLE_EQ(state().current.x, 500.5);
  EXPECT_DOUBLE_EQ(state().current.y, 0.5);
  drv.move(1.0F, 1.0F);
  EXPECT_DOUBLE_EQ(state().current.x, 250.5);
}

// 450 draws after a move with the same attributes: polylines of 200, 200 and 53 points, each
// from the last point of the one before.
TEST_F(ProtocolBase, PolylinesOfAtMostTwoHundredPoints) {
  drv.csv(kSetupOrder, 11, 6, {1000.0F, 500.0F, 1000.0F, 500.0F, 1.0F, 0.0F});  // one unit a unit
  drv.move(0.0F, 0.0F);
  for (int i = 1; i <= 450; ++i) drv.draw(static_cast<float>(i), 0.0F);
  drv.control(kUpdateLetter);
  const auto& p = recorder().polylines;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].size(), 200u);
  EXPECT_EQ(p[1].size(), 200u);
  EXPECT_EQ(p[2].size(), 53u);
  EXPECT_EQ(p[0].front().x, 0.5);
  EXPECT_EQ(p[1].front().x, p[0].back().x);
  EXPECT_EQ(p[2].front().x, p[1].back().x);
  EXPECT_EQ(p[2].back().x, 450.5);
  EXPECT_EQ(lines().back(), "flush");
}

// A change of colour, line type or width with two points pending outputs them; the next draw
// starts at the current position. A move starts a new polyline; one point alone is never drawn.
TEST_F(ProtocolBase, PolylinesAreCutWhereTheirAttributesChange) {
  drv.csv(kSetupOrder, 11, 6, {1000.0F, 500.0F, 1000.0F, 500.0F, 1.0F, 0.0F});
  drv.move(0, 0);
  drv.draw(10, 0);
  drv.csv(kColourOrder, 0, 1, {3});
  drv.draw(20, 0);
  drv.csv(kColourOrder, 0, 1, {16});                 // above the highest colour: 1
  drv.csv(kAttributeOrder, kLineTypeAttribute, 11);  // above 10: solid
  drv.csv(kAttributeOrder, kLineTypeAttribute, 4);
  drv.draw(30, 0);
  drv.csv(kClass12Order, 2, 40);  // four times the normal width
  drv.draw(40, 0);
  drv.move(50, 50);
  drv.move(60, 60);
  drv.draw(70, 60);
  drv.csv(kAttributeOrder, kLineWidthAttribute, 200);
  drv.move(80, 80);
  drv.picture(0);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "polyline 2 colour 1 type 1 width 128 from (0.5, 0.5) to (10.5, 0.5)",
                         "polyline 2 colour 3 type 1 width 128 from (10.5, 0.5) to (20.5, 0.5)",
                         "polyline 2 colour 1 type 4 width 128 from (20.5, 0.5) to (30.5, 0.5)",
                         "polyline 2 colour 1 type 4 width 512 from (30.5, 0.5) to (40.5, 0.5)",
                         "polyline 2 colour 1 type 4 width 512 from (60.5, 60.5) to (70.5, 60.5)",
                         "end",
                     }));
}

// A polygon is collected from its draws (moves only move) and output at the next fill-style order
// whatever its value; value 2 draws the outline, a pattern value that does not exist too.
TEST_F(ProtocolBase, PolygonCollection) {
  drv.csv(kSetupOrder, 11, 6, {1000.0F, 500.0F, 1000.0F, 500.0F, 1.0F, 0.0F});
  drv.move(0, 0);
  drv.draw(5, 0);
  drv.csv(kAttributeOrder, kFillStyleAttribute, 1);  // the pending line goes out first
  drv.move(10, 10);
  for (int i = 0; i < 10500; ++i) drv.draw(static_cast<float>(20 + i % 7), 10);
  drv.draw(10, 10);
  drv.csv(kAttributeOrder, kFillStyleAttribute, 9);  // ends it whatever the value
  drv.csv(kAttributeOrder, kFillStyleAttribute, 2);
  drv.move(0, 0);
  drv.draw(1, 0);
  drv.draw(1, 1);
  drv.csv(kAttributeOrder, kFillStyleAttribute, 0);
  drv.csv(kAttributeOrder, kFillStyleAttribute, 128 + 4);  // pattern 5 does not exist
  drv.csv(kAttributeOrder, kFillStyleAttribute, 128 + 2);  // pattern 3 does
  drv.draw(3, 3);
  drv.draw(4, 3);
  drv.draw(1, 1);
  drv.csv(kAttributeOrder, kFillStyleAttribute, 0);
  drv.control(kUpdateLetter);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "polyline 2 colour 1 type 1 width 128 from (0.5, 0.5) to (5.5, 0.5)",
                         "polygon 10000 fill 1 from (20.5, 10.5) to (10.5, 10.5)",
                         "polyline 3 colour 1 type 1 width 128 from (0.5, 0.5) to (1.5, 1.5)",
                         "polygon 3 fill 3 from (3.5, 3.5) to (1.5, 1.5)",
                         "flush",
                     }));
}

TEST(ArcRule, CirclesArcsAndNothing) {
  struct Case {
    DevicePoint p, a, b;
    int value;
    ArcFigure::Kind kind;
    double start, end, sweep;
  };
  using K = ArcFigure::Kind;
  const Case cases[] = {
      {{10, 0}, {0, 10}, {0, 0}, 0, K::Arc, 0.0, 90.0, 90.0},    // counter-clockwise
      {{10, 0}, {0, 10}, {0, 0}, 1, K::Arc, 0.0, 90.0, -270.0},  // clockwise
      {{0, 10}, {10, 0}, {0, 0}, 0, K::Arc, 90.0, 0.0, 270.0},
      {{0, 10}, {10, 0}, {0, 0}, 1, K::Arc, 90.0, 0.0, -90.0},
      {{10, 0}, {11.9, 1.9}, {0, 0}, 0, K::Circle, 0.0, 360.0, 360.0},  // A within 2 of P
      {{10, 0}, {12, -2}, {0, 0}, 1, K::Circle, 0.0, 360.0, -360.0},
      {{0.9, -0.9}, {5, 5}, {0, 0}, 0, K::None, 0, 0, 0},                    // P within 1 of B
      {{10, -0.0001}, {-10, -1}, {0, 0}, 0, K::Arc, 0.0, 185.711, 185.711},  // 359.9994 counts as 0
  };
  for (const Case& c : cases) {
    const ArcFigure f = arc_rule(c.p, c.a, c.b, c.value);
    EXPECT_EQ(f.kind, c.kind);
    if (c.kind == K::None) continue;
    EXPECT_NEAR(f.start, c.start, 1e-3);
    EXPECT_NEAR(f.end, c.end, 1e-3);
    EXPECT_NEAR(f.sweep, c.sweep, 1e-3);
  }
  EXPECT_NEAR(arc_rule({0, 10}, {10, 0}, {0, 0}, 0).radius, 10.0, 1e-9);
}

// Markers, circles and arcs, text and pixel rows complete the pending line first; afterwards a
// circle, an arc and a text leave the current position at point A. A text of no characters draws
// nothing.
TEST_F(ProtocolBase, FiguresCompleteThePendingLine) {
  drv.csv(kSetupOrder, 11, 6, {1000.0F, 500.0F, 1000.0F, 500.0F, 1.0F, 0.0F});
  drv.csv(kSetupOrder, 6, 1, {0.0001F});  // 0.1 units, below half a millimetre: 2.5 mm
  drv.move(0, 0);
  drv.draw(5, 0);
  drv.csv(kAttributeOrder, 0, 3);
  drv.point(kUpVectorPoint, 0, 0);
  drv.point(kBaselinePoint, 0, 10);
  drv.draw(10, 0);
  drv.csv(kAttributeOrder, 8, 0);
  drv.draw(20, 10);
  drv.text("");
  drv.point(kBaselinePoint, 40, 10);
  drv.text("AB");
  drv.csv(kColourOrder, 6, 5, {7, 8, 2, 99, 15});
  drv.csv(kColourOrder, 1, 10, {14, 1, 1, 1, 2, 2, 2, 3, 3, 3});  // three entries from 14: two kept
  drv.csv(kColourOrder, 1, 4, {16, 1, 1, 1});                     // above the highest: nothing
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "polyline 2 colour 1 type 1 width 128 from (0.5, 0.5) to (5.5, 0.5)",
                         "marker 3 at (5.5, 0.5) size 10",
                         "polyline 2 colour 1 type 1 width 128 from (5.5, 0.5) to (10.5, 0.5)",
                         "arc at (0.5, 0.5) radius 10 start 0 sweep 90",
                         "polyline 2 colour 1 type 1 width 128 from (0.5, 10.5) to (20.5, 10.5)",
                         "text AB from (0.5, 10.5) to (40.5, 10.5)",  // the empty text went to A
                         "pixels at 7 8: 2 1 15",
                         "colours from 14 count 2",
                     }));
  EXPECT_DOUBLE_EQ(state().current.x, 40.5);
}

// Clears: class 8 kind 4 below 255 and class 13 kind 0; 255 and above close the windows; 'C'
// only hands over the pending status.
TEST_F(ProtocolBase, ClearsCloseAndStatus) {
  drv.csv(kAttributeOrder, kClearAttribute, 3);
  drv.csv(kAttributeOrder, kClearAttribute, 255);
  drv.csv(kClass13Order, 0, 0);
  drv.control(kClearLetter);
  EXPECT_EQ(lines(), (std::vector<std::string>{"clear 3", "close windows", "clear 0"}));
  int pending = 234;
  hand_over_status(driver_block(), pending);
  EXPECT_EQ(driver_block().status, 234);
  hand_over_status(driver_block(), pending);
  EXPECT_EQ(driver_block().status, 0);
}

// Class 13: kind 1 begins again keeping the begin operand, kind 2 saves and restores the state,
// kinds 3 and 4 set the drawing mode and the highlight.
TEST_F(ProtocolBase, BeginAgainSaveRestoreAndDrawingModes) {
  drv.picture(42);
  drv.csv(kClass13Order, 1, 0);
  EXPECT_EQ(state().begin_operand, 42);
  drv.csv(kColourOrder, 0, 1, {5});
  drv.csv(kAttributeOrder, kFontAttribute, 7);
  drv.csv(kAttributeOrder, kLanguageAttribute, 30);  // above 11: 11
  drv.csv(kClass13Order, 2, 1);
  drv.csv(kColourOrder, 0, 1, {6});
  drv.csv(kAttributeOrder, kFontAttribute, 16);  // 16 and above: 0
  drv.csv(kAttributeOrder, kLanguageAttribute, 3);
  EXPECT_EQ(state().font, 0);
  drv.csv(kClass13Order, 2, 0);
  EXPECT_EQ(state().attributes.colour, 5);
  EXPECT_EQ(state().font, 7);
  EXPECT_EQ(state().national, 11);
  drv.csv(kClass13Order, 3, 1);
  drv.csv(kClass13Order, 4, 1, {9});
  drv.csv(kClass12Order, 1, 4 * 3);  // word >> 10: bank 3
  EXPECT_EQ(state().drawing_mode, 1);
  EXPECT_TRUE(state().highlight);
  EXPECT_EQ(state().highlight_colour, 9);
  EXPECT_EQ(state().bank, 3);
}

// 'A' copies min(N, table) words and min(M, 6) reals: the rest stays as the core set it.
TEST_F(ProtocolBase, CapabilityAnswer) {
  DriverBlock& b = driver_block();
  const auto ask = [&](int n, int m) {
    for (int k = 1; k <= 8; ++k) b.item(k) = 0;
    for (int k = 1; k <= 8; ++k) b.set_cap(k, 1.0F);
    drv.control(kCapabilityLetter, n, {1, m, 81});
  };
  ask(0, 0);
  EXPECT_EQ(b.item(1), 0);
  EXPECT_FLOAT_EQ(b.cap(1), 1.0F);
  ask(6, 8);
  EXPECT_EQ((std::vector<int>{b.item(1), b.item(2), b.item(3), b.item(4), b.item(5), b.item(6)}),
            (std::vector<int>{10, 20, 30, 40, 0, 0}));
  EXPECT_FLOAT_EQ(b.cap(6), 6.0F);
  EXPECT_FLOAT_EQ(b.cap(7), 1.0F);
  EXPECT_FLOAT_EQ(b.cap(8), 1.0F);
  ask(2, 3);
  EXPECT_EQ(b.item(3), 0);
  EXPECT_FLOAT_EQ(b.cap(4), 1.0F);
}

// Patterns in the core's layout: number, rows, columns, cells by rows; pieces go on with the
// number + 256 and cells only, complete at rows x columns cells.
TEST(Patterns, DefinitionsInPieces) {
  PatternStore store(3, 7, 1024);
  DriverBlock& b = driver_block();
  const auto send = [&](std::vector<int> words) {
    b.order_word() = order_csv(kColourOrder, 2, static_cast<int>(words.size()));
    b.order_length() = 1 + static_cast<int>(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) b.order[3 + i] = words[i];
    return store.define(read_order(b));
  };
  std::vector<int> first = {3, 12, 12};
  for (int i = 0; i < 116; ++i) first.push_back(i % 3);
  EXPECT_EQ(send(first), 3);
  EXPECT_FALSE(store.pattern(3)->complete());
  std::vector<int> rest = {3 + 256};
  for (int i = 0; i < 28; ++i) rest.push_back(i == 27 ? 300 : 2);
  EXPECT_EQ(send(rest), 3);
  EXPECT_TRUE(store.pattern(3)->complete());
  EXPECT_EQ(store.pattern(3)->cells[143], 1);  // above 255: 1
  EXPECT_EQ(store.pattern(3)->cells[116], 2);
  EXPECT_EQ(send({3 + 256, 5}), 0);  // no definition under way
  EXPECT_EQ(send({4, 0, 5}), 0);     // no rows: ignored
  EXPECT_EQ(send({5, 4, 0}), 0);     // no columns: ignored
  EXPECT_EQ(send({8, 1, 1, 1}), 0);  // outside the store
  EXPECT_FALSE(store.defined(4));
  EXPECT_EQ(send({6, 100, 100, 1}), 6);  // 100 columns leave room for 10 rows
  EXPECT_EQ(store.pattern(6)->rows, 10);
  EXPECT_EQ(store.pattern(6)->columns, 100);
}

// 'J' in the core's form: the count in the status word, the characters one per word from the
// order word's place; the answer is the baseline times the advances and the up vector times the
// height.
TEST(TextExtent, TheCoresForm) {
  DriverBlock& b = driver_block();
  b.status = 3;
  for (int k = 1; k <= 3; ++k) b.item(k) = 'A' + k - 1;
  b.P(0) = word_of(0.01F);
  b.P(1) = word_of(0.0F);
  b.P(2) = word_of(0.0F);
  b.P(3) = word_of(0.02F);
  const TextExtentRequest r = read_text_extent(b);
  ASSERT_EQ(r.count, 3);
  EXPECT_EQ(r.codes[2], 'C');
  answer_text_extent(b, r, 2.5, 0.5);
  EXPECT_FLOAT_EQ(real_of(b.P(0)), 0.025F);
  EXPECT_FLOAT_EQ(real_of(b.P(1)), 0.0F);
  EXPECT_FLOAT_EQ(real_of(b.P(2)), 0.0F);
  EXPECT_FLOAT_EQ(real_of(b.P(3)), 0.01F);
  b.status = -2;
  EXPECT_EQ(read_text_extent(b).count, 0);
}

}  // namespace
}  // namespace korval
