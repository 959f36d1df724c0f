// The model drawing on small models made through the put/get library: the
// display records, the hierarchy walk with its accumulated transformations,
// the model extent, the elements, the node labels, the symbols, the outlines,
// the title block and the load display.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/core/pictures.h"
#include "graphics/core/text.h"
#include "modeldb/layouts.h"
#include "picture/model/model.h"
#include "tests/picture/model/fixture.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;
using testkit::ModelSession;
using testkit::recording;
using testkit::turned_z;

constexpr float kNear = 1e-4F;

void expect_matrix(const TransformationMatrix& got, const TransformationMatrix& want) {
  for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(got[k], want[k], kNear) << "word " << k;
}

// ---- Display records

TEST(ModelDisplayRecords, SetdsmFollowsItsTable) {
  struct Row {
    int mode;
    bool found;  // instance-found flag before
    int kind, redraw, low;
  };
  const Row rows[] = {
      {2, false, 1, 0, 0}, {2, true, 1, 0, 7},  {3, true, 2, 0, 7},  {4, true, 3, 0, 0},
      {6, false, 5, 0, 0}, {5, false, 9, 1, 4}, {7, false, 9, 3, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    reset_model_display();
    DisplayModeState& m = display_mode_state();
    m.kind = 9, m.redraw = 3, m.class_low = 4, m.class_high = 5, m.shared_class = 6, m.saved_first = 7;
    m.instance_found = r.found;
    SETDSM(r.mode);
    EXPECT_EQ(m.kind, r.kind);
    EXPECT_EQ(m.redraw, r.redraw);
    EXPECT_EQ(m.class_low, r.low);
  }
  // Mode 1 clears the six class and load-case words and leaves the kind and the redraw flag.
  reset_model_display();
  DisplayModeState& m = display_mode_state();
  m = {std::string(10, ' '), 3, 1, 4, 5, 6, 7, 8, 9, true, true, true};
  SETDSM(1);
  EXPECT_EQ(m.kind, 3);
  EXPECT_EQ(m.redraw, 1);
  EXPECT_EQ(std::vector<int>({m.class_low, m.class_high, m.shared_class, m.saved_first, m.active_case,
                              m.contributing_case}),
            std::vector<int>(6, 0));
  EXPECT_TRUE(m.colour_superelements);
  CLRDSM();
  EXPECT_FALSE(m.colour_superelements);
  EXPECT_FALSE(m.instance_found);
  reset_model_display();
}

TEST(ModelDisplayRecords, DrwiniEnablesTheDrawingWithTheUnitTransformation) {
  reset_model_display();
  ModelDisplayState& d = model_display_state();
  d.transformation.fill(2.0F);
  DRWINI(3, 1, 12);
  EXPECT_TRUE(d.drawing_enabled);
  EXPECT_EQ(d.draw_type, 3);
  EXPECT_EQ(d.included_type, 12);
  EXPECT_EQ(d.transformation, kUnitTransformation);
  DWESIN(13, 3);
  EXPECT_EQ(drawing_switch(13), 3);
  EXPECT_DEATH(DWESIN(16, 1), "");
  reset_model_display();
}

// ---- Symbols, outlines, scale

TEST(ModelSymbols, StrokeTablesAsDrawnByHand) {
  struct Want {
    int kind;
    std::vector<SymbolStroke> strokes;
  };
  const Want wants[] = {
      {1, {{0, 0.6667F, 0}, {0.5774F, -0.3333F, 1}, {-0.5774F, -0.3333F, 1}, {0, 0.6667F, 1}}},
      {2, {{0.5F, 0.5F, 0}, {0.5F, -0.5F, 1}, {-0.5F, -0.5F, 1}, {-0.5F, 0.5F, 1}, {0.5F, 0.5F, 1}}},
      {3, {{0, 0.5F, 0}, {0.5F, 0, 1}, {0, -0.5F, 1}, {-0.5F, 0, 1}, {0, 0.5F, 1}}},
      {4, {{0, 0.5F, 1}, {0.5F, 0, 1}, {0, -0.5F, 1}, {-0.5F, 0, 1}, {0, 0.5F, 1}}},
      {6, {{0, 0.6667F, 1}, {0.5774F, -0.3333F, 1}, {-0.5774F, -0.3333F, 1}, {0, 0.6667F, 1}}},
      {7, {{0, -0.5F, 0}, {0, 0.5F, 1}, {-0.5F, 0, 0}, {0.5F, 0, 1}}},
      {101, {{0.4F, 0, 1}, {0.4F, 0.15F, 0}, {0.4F, -0.15F, 1}}},
      {103, {{0, 0, 1}, {0, 0.1F, 0}, {0, -0.1F, 1}, {0.2F, 0, 1}, {0, 0.1F, 1}}},
      {109, {{1.0F, 0, 1}}},
      {112, {{-0.1F, 0.1F, 1}, {-0.1F, -0.1F, 1}, {0, 0, 1}}},
      {202,
       {{0.5F, 0, 1},
        {0.3333F, -0.0667F, 0},
        {0.6667F, -0.0667F, 1},
        {0.6667F, 0.0667F, 1},
        {0.3333F, 0.0667F, 1},
        {0.6667F, 0, 0},
        {1.0F, 0, 1}}},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.kind);
    const std::span<const SymbolStroke> got = symbol_strokes(w.kind);
    ASSERT_EQ(got.size(), w.strokes.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_FLOAT_EQ(got[k].x, w.strokes[k].x);
      EXPECT_FLOAT_EQ(got[k].y, w.strokes[k].y);
      EXPECT_EQ(got[k].pen, w.strokes[k].pen);
    }
  }
  EXPECT_EQ(symbol_strokes(5).size(), 10u);
  EXPECT_EQ(symbol_strokes(107).size(), 13u);
  EXPECT_EQ(symbol_strokes(201).size(), 8u);
  EXPECT_TRUE(symbol_strokes(8).empty());
  EXPECT_TRUE(symbol_strokes(203).empty());
}

TEST(ModelSymbols, OutlinesInTheirNodeOrder) {
  struct Want {
    int type;
    std::vector<int> order;
    std::vector<int> moves;  // positions (from 0) that move
  };
  const Want wants[] = {
      {2, {1, 2}, {0}},
      {6, {1, 4, 2, 5, 3, 6, 1}, {0}},
      {21, {1, 2, 3, 4, 1, 5, 6, 7, 8, 5, 6, 2, 3, 7, 8, 4}, {0, 10, 12, 14}},
      {33, {1, 2, 3, 1, 4, 2, 3, 4}, {0, 6}},
      {38, {1, 2, 5, 11, 10, 4, 1, 3, 9, 12, 10, 5, 6, 7, 8, 9}, {0, 11}},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.type);
    std::span<const int> order, flags;
    ASSERT_TRUE(element_outline(w.type, order, flags));
    EXPECT_EQ(std::vector<int>(order.begin(), order.end()), w.order);
    std::vector<int> moves;
    for (std::size_t k = 0; k < flags.size(); ++k)
      if (flags[k] == 0) moves.push_back(static_cast<int>(k));
    EXPECT_EQ(moves, w.moves);
  }
  std::span<const int> order, flags;
  EXPECT_FALSE(element_outline(11, order, flags));
  EXPECT_FALSE(element_outline(4, order, flags));
}

TEST(ModelSymbols, TheScaleOfTheTitleBlock) {
  struct Case {
    float scale;
    bool value_form;
    const char* text;
    int label_width;
  };
  // 1:n in |n| digits, n = e + 3 (e = the integer part of log10); as a value: n >= 4 two decimals
  // in n + 2, n = 3 three in 6, n < 3 -n decimals in -n + 3, the label one shorter in the last two.
  const Case cases[] = {
      {500.0F, false, "1:  500", 20}, {25.4F, false, "1:  25", 20},  {12345.0F, true, "12345.00", 20},
      {2.5F, true, "2.500", 19},      {0.002F, true, "0.00200", 19}, {0.0F, false, "", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    int width = 0;
    EXPECT_EQ(scale_text(c.scale, c.value_form, width), c.text);
    EXPECT_EQ(width, c.label_width);
  }
}

// ---- On a model

class ModelDrawing : public ModelSession {
 protected:
  void SetUp() override { start({"EXIT"}); }
};

TEST_F(ModelDrawing, WithoutNodesTheExtentIsOneAtTheOrigin) {
  assembly(3);
  float extent = 0.0F;
  std::array<float, 3> centre = {9, 9, 9};
  int status = -1;
  DRWEXT(3, 0, 0, extent, centre, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(extent, 1.0F);
  EXPECT_EQ(centre, (std::array<float, 3>{0, 0, 0}));
}

// Assembly 3 holds type 1 twice (once moved by 10 along x) and type 2 once: the extent is the box
// of all three, the box of type 1 is kept for the visibility test and type 2 gets none.
TEST_F(ModelDrawing, TheExtentCoversEveryPlacedInstance) {
  first_level(1, {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}, {});
  first_level(2, {{0, -3, 0}, {0, -3, 1}}, {});
  assembly(3);
  include(3, 1, kUnitTransformation);
  include(3, 1, turned_z(0.0F, 10.0F));
  include(3, 2, kUnitTransformation);
  float extent = 0.0F;
  std::array<float, 3> centre{};
  int status = 0;
  DRWEXT(3, 0, 0, extent, centre, status);
  ASSERT_EQ(status, 0);
  // x 0..11, y -3..2, z 0..1.
  EXPECT_NEAR(extent, std::sqrt(121.0F + 25.0F + 1.0F), kNear);
  EXPECT_NEAR(centre[0], 5.5F, kNear);
  EXPECT_NEAR(centre[1], -0.5F, kNear);
  EXPECT_NEAR(centre[2], 0.5F, kNear);
  std::array<float, 3> low{}, high{};
  bool known = false;
  GCOSEL(1, 0, low, high, known, status);
  EXPECT_TRUE(known);
  EXPECT_EQ(high, (std::array<float, 3>{1, 2, 0}));
  GCOSEL(2, 0, low, high, known, status);
  EXPECT_FALSE(known);
}

// Assembly 5 holds assembly 4 moved up by 5, which holds type 1 turned by 90 degrees and type 2: the
// walk reports the first-level instances in pre-order with their accumulated transformations and
// keeps them on the instances; a first-level start reports itself with the unit matrix.
TEST_F(ModelDrawing, TheWalkAccumulatesTheTransformationsDownTheTree) {
  first_level(1, {{0, 0, 0}}, {});
  first_level(2, {{0, 0, 0}}, {});
  assembly(4);
  include(4, 1, turned_z(90.0F));
  include(4, 2, turned_z(0.0F, 1.0F));
  assembly(5);
  include(5, 4, turned_z(0.0F, 0.0F, 0.0F, 5.0F));
  int start = IPNONE, status = 0;
  GIPASU(5, 1, start, status);
  struct Seen {
    int type;
    TransformationMatrix t;
  };
  std::vector<Seen> seen;
  bool done = false, first = true;
  int next = start, type = 0, index = 0;
  TransformationMatrix t{};
  for (;;) {
    DRWLOP(first, true, 0, 0, next, done, next, type, index, t, status);
    first = false;
    ASSERT_EQ(status, 0);
    if (done) break;
    seen.push_back({type, t});
    std::array<float, 12> kept{};
    GASUTM(next, kept, status);
    expect_matrix(kept, t);
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, 1);
  expect_matrix(seen[0].t, turned_z(90.0F, 0.0F, 0.0F, 5.0F));
  EXPECT_EQ(seen[1].type, 2);
  expect_matrix(seen[1].t, turned_z(0.0F, 1.0F, 0.0F, 5.0F));

  GIPASU(1, 1, start, status);
  DRWLOP(true, true, 0, 0, start, done, next, type, index, t, status);
  EXPECT_FALSE(done);
  EXPECT_EQ(next, start);
  EXPECT_EQ(t, kUnitTransformation);
  DRWLOP(false, true, 0, 0, next, done, next, type, index, t, status);
  EXPECT_TRUE(done);
}

TEST_F(ModelDrawing, BoxesTurnWithAllEightCorners) {
  std::array<float, 6> box{};
  bool first = true;
  BOXTRN(first, turned_z(45.0F), {0, 0, 0, 1, 1, 1}, box);
  EXPECT_FALSE(first);
  const float h = std::sqrt(0.5F);
  const std::array<float, 6> want = {-h, 0, 0, h, 2 * h, 1};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(box[k], want[k], kNear) << k;
}

// Elements by type: a three-node beam is one straight line in the simple mode and two segments
// otherwise; a quadrilateral is its four edges; an element over 27 nodes and an undefined type are
// left out, the undefined one said once however many there are.
TEST_F(ModelDrawing, ElementsDrawByTheirTypes) {
  std::vector<std::array<float, 3>> points;
  for (int k = 0; k < 30; ++k)
    points.push_back({static_cast<float>(k % 3) * 0.1F, static_cast<float>(k / 3) * 0.1F, 0});
  std::vector<int> many;
  for (int k = 1; k <= 28; ++k) many.push_back(k);
  struct Case {
    std::vector<std::pair<int, std::vector<int>>> elements;
    int presentation;
    int draws;
  };
  const Case cases[] = {
      {{{23, {1, 2, 3}}}, 1, 1},
      {{{23, {1, 2, 3}}}, 0, 2},
      {{{5, {1, 2, 5, 4}}}, 1, 4},
      {{{2, many}}, 0, 0},
      {{{99, {1, 2}}, {99, {2, 3}}, {2, {1, 2}}}, 0, 1},
  };
  int type = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(type);
    first_level(type, points, c.elements);
    record();
    int status = 0;
    CURSEL(type, 0, status);
    DRWSEL(kUnitTransformation, 0, 0, 1.0F, 1, 3, 4, 6, c.presentation, 0, 5.0F);
    EXPECT_EQ(draws(), c.draws);
    ++type;
  }
  EXPECT_EQ(count_holding(output(), "UNKNOWN ELEMENT TYPE = 99"), 1);
}

// LABEL's node symbols at a node whose six codes are all -1: class 1, the stemmed diamond.
TEST_F(ModelDrawing, ANodeWithAllCodesUnsetIsAnOrdinaryNode) {
  std::vector<int> nodes;
  first_level(1, {{0, 0, 0}}, {}, &nodes);
  int record_pointer = IPNONE, status = 0;
  NEWBND(0, {-1, -1, -1, -1, -1, -1}, nodes[0], IPNONE, record_pointer, status);
  PNODIP(nodes[0], 0, 2, record_pointer);
  record();
  LabelOptions l;
  l.node_symbol_kind = 1;
  l.node_symbol_size = 5.0F;
  DWNNSY(kUnitTransformation, 0, 0, l, 8);
  EXPECT_EQ(draws(), 5);  // symbol 4: five strokes, the first from the node
}

// Boundary-condition symbols: one bar per fixed translation, one double arrow per fixed rotation.
TEST_F(ModelDrawing, BoundaryConditionsDrawPerFixedFreedom) {
  std::vector<int> nodes;
  first_level(1, {{0, 0, 0}}, {}, &nodes);
  int record_pointer = IPNONE, status = 0;
  NEWBND(0, {1, 0, 1, 0, 0, 1}, nodes[0], IPNONE, record_pointer, status);
  PNODIP(nodes[0], 0, 2, record_pointer);
  record();
  LabelOptions l;
  l.bc_symbols = 1;
  l.bc_symbol_size = 5.0F;
  DWNNSY(kUnitTransformation, 0, 0, l, 8);
  // 101: 2 drawn strokes each (TX, TZ); 102: 6 (RZ), as far as each shows in the view.
  EXPECT_LE(draws(), 2 + 2 + 6);
  EXPECT_GE(draws(), 2 + 6);
}

TEST_F(ModelDrawing, TheOneNodeElementIsACircleOf36Steps) {
  record();
  BGNPIC(1);
  ELSYMB(203, {0, 0, 0}, {0, 0, 0}, 5.0F);
  ENDPIC();
  EXPECT_EQ(draws(), 1 + 36);
}

// The direction symbols' offset moves 103 along the direction and leaves 101 where it is.
TEST_F(ModelDrawing, TheOffsetMovesOnlySymbols103To106) {
  const auto drawn = [&](int kind, float offset) {
    record();
    BGNPIC(1);
    DISYMB(kind, 5.0F, offset, {0, 0, 0}, {1, 0, 0});
    ENDPIC();
    return drawn_points();
  };
  const auto same = [](const std::vector<std::array<float, 2>>& a,
                       const std::vector<std::array<float, 2>>& b) {
    if (a.size() != b.size() || a.empty()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
      if (std::abs(a[k][0] - b[k][0]) > 1e-6F || std::abs(a[k][1] - b[k][1]) > 1e-6F) return false;
    return true;
  };
  EXPECT_TRUE(same(drawn(101, 0.0F), drawn(101, 0.5F)));
  const auto plain = drawn(103, 0.0F), moved = drawn(103, 0.5F);
  ASSERT_EQ(plain.size(), moved.size());
  ASSERT_FALSE(plain.empty());
  EXPECT_FALSE(same(plain, moved));
  // Along x: every point moves the same way, by half the symbol's length unit.
  const float dx = moved[0][0] - plain[0][0];
  EXPECT_GT(std::abs(dx), 1e-4F);
  for (std::size_t k = 0; k < plain.size(); ++k) EXPECT_NEAR(moved[k][0] - plain[k][0], dx, 1e-5F);
}

// An empty title block: the frame, the family name, the program and version, DATE and TIME; texts
// beyond the fourth line are not shown; the boxes by orientation.
TEST_F(ModelDrawing, TheTitleBlockShowsWhatItIsGiven) {
  record();
  std::array<float, 3> box{};
  std::array<float, 4> area{};
  const std::vector<std::string> none(4, std::string(24, ' '));
  SOFCHA(0);  // the device's characters: one text order a text
  BGNPIC(1);
  PLTBLK(0.1F, 0.0F, false, 0, 0, 0, 0, none, 4, "TAVEX", "KORVAL", "7.5-01", true, box, area);
  ENDPIC();
  EXPECT_EQ(texts(), 4);
  EXPECT_EQ(draws(), 4 + 1 + 1 + 1);  // the outline and three separators
  recording().requests.clear();
  const std::vector<std::string> six = {"A@B", "B", "C", "D", "E", "F"};
  BGNPIC(1);
  PLTBLK(0.1F, 500.0F, false, 3, 1, 2, 4, six, 6, "TAVEX", "KORVAL", "7.5-01", false, box, area);
  ENDPIC();
  EXPECT_EQ(texts(), 4 + 4 + 5) << "four lines and SCALE, type, index, level, load case";
  const std::vector<int> lengths = text_lengths();
  EXPECT_NE(std::find(lengths.begin(), lengths.end(), 3), lengths.end()) << "an '@' cut \"A@B\"";
  EXPECT_NEAR(box[0], 0.03F, kNear);
  EXPECT_NEAR(area[1], 0.14F, kNear);
  PLTBLK(0.1F, 0.0F, false, 0, 0, 0, 0, none, 4, "TAVEX", "KORVAL", "7.5-01", true, box, area);
  EXPECT_NEAR(box[1], 0.03F, kNear);
  EXPECT_NEAR(area[3], 0.14F, kNear);
}

// ---- Load display

// First-level 1 has load cases 1 and 2; assembly 4 holds it twice (a, b) and its load case 10 takes
// 1 x 2 and again 1 x 1 on a, and 1 x 3 and 2 x 1 on b; assembly 5 holds 4 once and its load case
// 20 takes 10 x 0.5. The factors multiply down both levels and what reaches an instance twice is
// summed; the next contributing load case after the highest is the lowest again.
TEST_F(ModelDrawing, LoadFactorsMultiplyDownTheLevels) {
  first_level(1, {{0, 0, 0}}, {});
  int status = 0, record_pointer = IPNONE;
  for (int lc : {1, 2}) NEWLOD(lc, 0, IPNONE, 1, {}, 0, 0, record_pointer, status);
  assembly(4);
  int ea = IPNONE, eb = IPNONE, e4 = IPNONE;
  include(4, 1, kUnitTransformation, &ea);
  include(4, 1, turned_z(0.0F, 5.0F), &eb);
  const auto load = [&](int lc, int element, int below, float factor) {
    int r = IPNONE, st = 0;
    NEWLOD(lc, 9, element, 1, {}, 1, 1, r, st);
    ASSERT_EQ(st, 0);
    const std::int32_t ints[] = {below};
    const float reals[] = {factor};
    PLODAR(r, 1, ints, 1, reals);
  };
  CURSEL(4, 0, status);
  load(10, ea, 1, 2.0F);
  load(10, ea, 1, 1.0F);
  load(10, eb, 1, 3.0F);
  load(10, eb, 2, 1.0F);
  assembly(5);
  include(5, 4, kUnitTransformation, &e4);
  CURSEL(5, 0, status);
  load(20, e4, 10, 0.5F);
  CURSEL(5, 0, status);

  DisplayModeState& m = display_mode_state();
  m.kind = 3;
  m.redraw = 0;
  m.active_case = 20;
  LDSINI();
  ASSERT_TRUE(m.loads_collected);
  EXPECT_EQ(m.contributing_case, 1);
  // The instances of 1 under 5, in the walk's order: a's copy, then b's.
  std::vector<int> indexes;
  int start = IPNONE;
  GIPASU(5, 1, start, status);
  bool done = false, first = true;
  int next = start, type = 0, index = 0;
  TransformationMatrix t{};
  for (DRWLOP(first, true, 0, 0, next, done, next, type, index, t, status); !done;
       DRWLOP(false, true, 0, 0, next, done, next, type, index, t, status))
    indexes.push_back(index);
  ASSERT_EQ(indexes.size(), 2u);
  CURSEL(5, 0, status);  // the walk leaves the parent of the last instance current
  float value = 0.0F;
  ASSERT_TRUE(load_value(1, indexes[0], value));
  EXPECT_FLOAT_EQ(value, 1.5F);
  ASSERT_TRUE(load_value(1, indexes[1], value));
  EXPECT_FLOAT_EQ(value, 1.5F);

  m.kind = 5;
  LDSINI();
  EXPECT_EQ(m.contributing_case, 2);
  EXPECT_FALSE(load_value(1, indexes[0], value));
  ASSERT_TRUE(load_value(1, indexes[1], value));
  EXPECT_FLOAT_EQ(value, 0.5F);
  LDSCOL();
  std::vector<std::string> names;
  std::vector<int> values;
  load_legend(names, values);
  EXPECT_EQ(names, (std::vector<std::string>{"Not     ", "LC2     "}));
  EXPECT_EQ(m.legend_title, "LC20      ");
  LDSINI();
  EXPECT_EQ(m.contributing_case, 1) << "after the highest the lowest";

  m.kind = 2;
  LDSINI();
  ASSERT_TRUE(load_value(1, indexes[0], value));
  EXPECT_FLOAT_EQ(value, 2.0F) << "two contributions reach a";
  ASSERT_TRUE(load_value(1, indexes[1], value));
  EXPECT_FLOAT_EQ(value, 2.0F);
  LDSCOL();
  load_legend(names, values);
  EXPECT_EQ(names, (std::vector<std::string>{"2 loads "}));

  m.active_case = 21;
  m.kind = 3;
  LDSINI();
  EXPECT_FALSE(m.loads_collected) << "a missing load case collects nothing";
}

// ---- Picking set-up

TEST_F(ModelDrawing, TheSetTableHoldsTheNamedSetsOfTheCurrentSuperelement) {
  first_level(1, {{0, 0, 0}}, {});
  int status = 0;
  CURSEL(1, 0, status);
  for (const char* name : {"LEFT", "", "RIGHT"}) {
    int set = IPNONE;
    NEWSET(set);
    DMPNAM(set, name, static_cast<int>(std::string_view(name).size()));
  }
  PCKDEF("SET", 8, 170);
  PCKSET(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pick_table_count("SET"), 2);
  EXPECT_TRUE(pick_table_holds("SET", "RIGHT"));
  CURSEL(-1, 0, status);
  PCKCLR("SET");
  PCKADD("SET", "KEPT");
  PCKSET(status);
  EXPECT_EQ(pick_table_count("SET"), 1) << "the main directory leaves the table alone";
}

}  // namespace
}  // namespace korval
