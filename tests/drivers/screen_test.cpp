#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "graphics/core/colours.h"
#include "graphics/core/polygons.h"
#include "graphics/core/text.h"
#include "graphics/drivers/drvbase.h"
#include "platform/png.h"
#include "tests/drivers/pngread.h"
#include "tests/drivers/screen.h"
#include "tests/drivers/validators.h"

namespace korval::testkit {
namespace {

// A picture of the common figures: a red line, a blue triangle filled solid, a text.
void picture() {
  BGNPIC(1);
  COTIND(2);
  LINE(0.1F, 0.1F, 0);
  LINE(0.9F, 0.1F, 1);
  COTIND(4);
  POLY(std::array<float, 3>{0.1F, 0.5F, 0.3F}, std::array<float, 3>{0.2F, 0.2F, 0.5F}, 3, 1);
  COTIND(1);
  CSIZES(0.05F, 0.08F);
  SOFCHA(0);
  LINE(0.55F, 0.3F, 0);
  CHARC("KORVAL", 6);
  ENDPIC();
}

TEST_F(Screen, OpensWindowOneAndDrawsTheFigures) {
  open();
  picture();
  const std::string path = (scene::render_folder() / "screen.png").string();
  ASSERT_TRUE(GwSnapshot(path));
  const auto [w, h] = size();
  EXPECT_EQ(w, 613);
  EXPECT_EQ(h, 459);  // 60 % of 768 is 460.8: 460 rows
  // The red line along y = 0.1 from x = 0.1 to 0.9.
  const platform::Pixel a = pixel_of(0.1F, 0.1F), b = pixel_of(0.9F, 0.1F);
  EXPECT_GE(count_in({a.x, a.y - 1}, {b.x, b.y + 1}, kRed), b.x - a.x);
  // The triangle inside its outline.
  const platform::Pixel c = pixel_of(0.3F, 0.3F);
  EXPECT_EQ(colour_at(c.x, c.y), kBlue);
}

}  // namespace
}  // namespace korval::testkit

namespace korval::testkit {
namespace {

// The window orders' answers, each from a fresh open: the order, its window, operands, the status.
TEST_F(Screen, WindowOrdersAnswerTheirStatuses) {
  struct Case {
    const char* what;
    int kind, n;
    std::vector<int> operands;
    int expected;
  };
  const std::vector<Case> cases = {
      {"create 31", 0, 31, {2, 1}, 1051},
      {"create existing 1", 0, 1, {1, 0}, 1011},
      {"create under a missing parent", 0, 2, {2, 5}, 1071},
      {"create under a handle of no window", 0, 2, {3, 987654}, 1071},
      {"adopt a handle of no window", 0, 2, {4, 987654}, 1071},
      {"create a child", 0, 2, {2, 1}, 0},
      {"close window 1", 1, 1, {}, 1021},
      {"close a missing window", 1, 3, {}, 1001},
      {"select a missing window", 3, 9, {}, 1001},
      {"reparent window 1", 9, 1, {1, 0}, 1041},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    open();
    std::vector<Operand> ops(c.operands.begin(), c.operands.end());
    script.order(order_csv(kDeviceWindowOrder, c.kind, c.n), std::span<const Operand>(ops));
    EXPECT_EQ(status(), c.expected);
  }
}

TEST_F(Screen, ClosingAWindowClosesItsChildrenAndForgetsAnAdoptedOne) {
  open();
  ASSERT_EQ(window_order(0, 2, {2, 1}), 0);
  ASSERT_EQ(window_order(0, 3, {2, 2}), 0);
  ASSERT_EQ(window_order(0, 4, {2, 3}), 0);
  const platform::WindowHandle foreign =
      platform::create_window("kolp_windows01", "foreign", gw_handle(4), {0, 0, 50, 40}, platform::ShowState::Normal);
  ASSERT_EQ(window_order(0, 5, {4, static_cast<int>(foreign)}), 0);
  // Window 5 adopted the foreign window; it is not a child of 4 in the window table.
  const platform::WindowHandle two = gw_handle(2), three = gw_handle(3), four = gw_handle(4);
  EXPECT_EQ(window_order(3, 4), 0);  // select 4: closing it makes window 1 current again
  EXPECT_EQ(window_order(1, 2), 0);
  EXPECT_FALSE(platform::window_exists(two));
  EXPECT_FALSE(platform::window_exists(three));
  EXPECT_FALSE(platform::window_exists(four));
  EXPECT_EQ(gw_handle(3), 0);
  EXPECT_EQ(window_order(1, 5), 0);
  EXPECT_TRUE(platform::window_exists(foreign));  // forgotten, not destroyed
  EXPECT_EQ(gw_handle(5), 0);
  EXPECT_EQ(window_order(2, 4), 1001);
}

TEST_F(Screen, CapabilitiesDefaultColoursAndFeatureWords) {
  open();
  const DeviceEntry& e = device_entry(current_slot());
  EXPECT_EQ(e.storage_class, 4);
  EXPECT_EQ(e.second_word, 417);
  EXPECT_EQ(e.capability, 37);
  std::array<int, 30> words{};
  std::array<float, 6> reals{};
  DATDEV(words, 30, reals, 6);
  const std::array<int, 27> expected = {0, 1, 10, 0, 1, 0, 12, 4, 1, 1, 0, 1, 33, 16, 1, 2, 0, 255, 2, 2, 0, 0, 1,
                                        4095, 0, 30, 235};
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(words[k], expected[k]) << "word " << k + 1;
  EXPECT_EQ(words[27], 0);
  // 613 x 459 drawing pixels: S = 459.
  EXPECT_FLOAT_EQ(reals[0], 613.0F / 459.0F);
  EXPECT_FLOAT_EQ(reals[1], 1.0F);
  EXPECT_FLOAT_EQ(reals[3], static_cast<float>(271.0 * 459 / 1023 / 1000));
  EXPECT_FLOAT_EQ(reals[4], static_cast<float>(1 / 459.1));
  const platform::Palette& p = gw_palette();
  EXPECT_EQ(p[0], kBlack);
  EXPECT_EQ(p[1], kWhite);
  EXPECT_EQ(p[2], kRed);
  EXPECT_EQ(p[8], (platform::Rgb{219, 147, 112}));
  EXPECT_EQ(p[17], (platform::Rgb{192, 192, 192}));
  EXPECT_EQ(p[19], kWhite);
}

TEST_F(Screen, AfterAResizeTheCapabilitiesFollowTheWindow) {
  open();
  platform::user_resize(gw_handle(1), 301, 201);
  std::array<int, 1> words{};
  std::array<float, 6> reals{};
  DATDEV(words, 1, reals, 6);
  EXPECT_FLOAT_EQ(reals[0], 1.5F);  // 300 x 200 drawing pixels
  EXPECT_FLOAT_EQ(reals[1], 1.0F);
  EXPECT_FLOAT_EQ(reals[4], static_cast<float>(1 / 200.1));
}

// Raster of a text drawn alone in a fresh window, for comparing what two texts drew.
std::vector<std::uint8_t> pixels_of(const platform::Raster& r) {
  std::vector<std::uint8_t> v;
  for (int y = 0; y < r.height(); ++y) v.insert(v.end(), r.row(y), r.row(y) + r.width());
  return v;
}

TEST_F(Screen, NationalSetsMarkersAndCircles) {
  open();
  auto text = [&](int set, const std::string& chars) {
    GwClearWindow(1);
    script.csv(kAttributeOrder, 12, set);
    script.text_at(0.2F, 0.2F, 0.5F, 0.2F, 0.2F, 0.4F, chars);
    return pixels_of(surface());
  };
  const std::vector<std::uint8_t> bracket = text(2, "["), ae = text(1, "\xC6"), plain = text(1, "[");
  EXPECT_EQ(bracket, ae);  // "[" under set 2 is the letter of code 198
  EXPECT_NE(bracket, plain);
  EXPECT_GT(count_all(kWhite), 0);
  auto marker = [&](int type) {
    GwClearWindow(1);
    script.csv(kSetupOrder, 6, 0, {0.1F});
    script.move(0.5F, 0.5F);
    script.csv(kAttributeOrder, 0, type);
    return pixels_of(surface());
  };
  EXPECT_EQ(marker(12), marker(8));
  EXPECT_NE(marker(8), marker(3));
  // A circle draws nothing and leaves the current position at point A: the next draw starts there.
  GwClearWindow(1);
  script.move(0.6F, 0.5F);
  script.point(kBaselinePoint, 0.2F, 0.2F);
  script.point(kUpVectorPoint, 0.5F, 0.5F);
  script.csv(kAttributeOrder, 8, 0);
  script.control(kUpdateLetter);
  EXPECT_EQ(count_all(kWhite), 0);
  script.draw(0.2F, 0.3F);
  script.control(kUpdateLetter);
  const platform::Pixel a = pixel_of(0.2F, 0.2F), b = pixel_of(0.2F, 0.3F);
  EXPECT_EQ(count_in(a, b, kWhite), a.y - b.y + 1);
  EXPECT_EQ(count_all(kWhite), a.y - b.y + 1);
}

TEST_F(Screen, TextInkStaysInsideItsMeasuredBox) {
  open();
  for (int escapement : {0, 900}) {
    SCOPED_TRACE(escapement);
    GwClearWindow(1);
    const std::array<int, 4> codes = {'K', 'O', 'L', 'P'};
    const int w = GwText(codes, 100, 200, 1, 40, escapement, false, 0, true);
    EXPECT_EQ(w, 4 * 24);  // round(0.6 * 40)
    const int h = size()[1];
    // The box from the start along the baseline by w, up by the ascent 30, down by the descent 10.
    const platform::Pixel start{100, h - 200};
    const platform::Pixel lo = escapement == 0 ? platform::Pixel{start.x, start.y - 30} : platform::Pixel{start.x - 30, start.y - w};
    const platform::Pixel hi = escapement == 0 ? platform::Pixel{start.x + w, start.y + 10} : platform::Pixel{start.x + 10, start.y};
    const int inside = count_in(lo, hi, kWhite);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(inside, count_all(kWhite));
  }
}

TEST_F(Screen, APolygonKeepsEveryVertex) {
  open();
  // A comb of 300 vertices: teeth pointing up from y = 0.2 to 0.6; the last vertex well away from
  // where a 200-vertex cut would close it.
  std::vector<std::pair<float, float>> comb;
  for (int k = 0; k < 150; ++k) {
    const float x = 0.1F + 0.005F * static_cast<float>(k);
    comb.emplace_back(x, k % 2 == 0 ? 0.6F : 0.2F);
    comb.emplace_back(x + 0.0025F, k % 2 == 0 ? 0.6F : 0.2F);
  }
  comb.emplace_back(0.85F, 0.1F);
  comb.emplace_back(0.1F, 0.1F);
  script.picture(1);
  script.polygon(1, comb);
  script.control(kUpdateLetter);
  // The strip below the teeth runs under all of them, to x = 0.85.
  const platform::Pixel p = pixel_of(0.8F, 0.15F);
  EXPECT_EQ(colour_at(p.x, p.y), kWhite);
}

TEST_F(Screen, ClearsEveryWindowOrOnlyTheOneNamed) {
  open();
  ASSERT_EQ(window_order(0, 2, {2, 1}), 0);
  for (int n : {1, 2}) {
    platform::Raster& r = *platform::window_surface(gw_handle(n));
    r.fill(1);
  }
  script.csv(kClass13Order, 0, 2);
  EXPECT_EQ(surface(1).at(5, 5), 1);
  EXPECT_EQ(surface(2).at(5, 5), 0);
  script.csv(kClass13Order, 0, 0);
  EXPECT_EQ(surface(1).at(5, 5), 0);
}

TEST_F(Screen, SnapshotIsWindowOneWithItsChildrenAsAPng) {
  open();
  // Window 2: background red, x from 10 to 60 and y from 10 to 50 per cent of window 1's shorter
  // side (460): pixels 46 to 276 across, 46 to 230 up from the bottom (rows 230 to 414).
  DEVOPT(6, std::vector<int>{0, 2, 10, 60, 10, 50}, 0, {}, 0, {});
  ASSERT_EQ(window_order(0, 2, {2, 1}), 0);
  const std::string path = dir_.file("shot.png");
  ASSERT_TRUE(GwSnapshot(path));
  ASSERT_TRUE(have_program("pngcheck") && have_program("convert"));
  EXPECT_EQ(run_program({"pngcheck", "-q", path}, dir_.path().string()).status, 0);
  // ImageMagick reads it back.
  const std::string ppm = dir_.file("shot.ppm");
  ASSERT_EQ(run_program({"convert", path, "-depth", "8", ppm}, dir_.path().string()).status, 0);
  const Raster png = read_ppm(ppm);
  ASSERT_EQ(png.width, 614);
  ASSERT_EQ(png.height, 460);
  using C = std::array<int, 3>;
  EXPECT_EQ(png.at(46, 230), (C{255, 0, 0}));
  EXPECT_EQ(png.at(275, 413), (C{255, 0, 0}));
  EXPECT_EQ(png.at(45, 230), (C{0, 0, 0}));
  EXPECT_EQ(png.at(276, 413), (C{0, 0, 0}));
  EXPECT_EQ(png.at(100, 229), (C{0, 0, 0}));
  EXPECT_EQ(png.at(100, 414), (C{0, 0, 0}));
}

}  // namespace
}  // namespace korval::testkit

namespace korval::testkit {
namespace {

// Line widths and types as the orders set them, measured across and along a horizontal line.
TEST_F(Screen, LineWidthsAndTypes) {
  open();
  struct Case {
    const char* what;
    std::int32_t order;  // the attribute order before the line
    int rows;            // rows the line covers across
    int along;           // pixels set along its row, of 101
  };
  const std::vector<Case> cases = {
      {"normal", order_csv(kAttributeOrder, 2, 128), 1, 101},
      {"widest of class 8", order_csv(kAttributeOrder, 2, 255), 2, 101},
      {"four times normal", order_csv(kClass12Order, 2, 40), 4, 101},
      {"dotted", order_csv(kAttributeOrder, 1, 3), 1, 34},
      {"dashed", order_csv(kAttributeOrder, 1, 4), 1, 68},
      {"only its last point", order_csv(kAttributeOrder, 1, 2), 1, 1},
      {"none", order_csv(kAttributeOrder, 1, 0), 0, 0},
  };
  const auto [w, h] = size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GwClearWindow(1);
    script.picture(1);
    script.order(c.order);
    // 100 pixels from x = 100 to 200 at device y = 200.
    script.move(100.0F / h, 200.0F / h);
    script.draw(200.0F / h, 200.0F / h);
    script.control(kUpdateLetter);
    int rows = 0;
    for (int x = 100; x <= 200; ++x) rows = std::max(rows, count_in({x, 0}, {x, h}, kWhite));
    EXPECT_EQ(rows, c.rows);
    int along = 0;
    for (int y = 0; y <= h; ++y) along = std::max(along, count_in({100, y}, {200, y}, kWhite));
    EXPECT_EQ(along, c.along);
  }
}

}  // namespace
}  // namespace korval::testkit

namespace korval::testkit {
namespace {

// The screen's driver with a snapshot of window 1 taken at every clear, before it clears.
std::vector<platform::Raster> pages;
void snapshotting_screen(int& request) {
  if (request == kExecuteOrder) {
    const Order o = read_order(driver_block());
    if ((o.cls == kAttributeOrder && o.kind == 4) || (o.cls == kClass13Order && o.kind == 0)) {
      int update = kControlRequest;
      driver_block().control = control_word(0, kUpdateLetter);
      DVWIND(update);
      pages.push_back(gw_composite());
    }
  }
  DVWIND(request);
}

// The drivers' shared scene on the screen: page 1 probed for a line in its colour, a fill inside
// its outline and text ink inside the text's measured box.
TEST_F(Screen, TheSceneOnTheScreen) {
  pages.clear();
  set_driver(kWindowsType, snapshotting_screen);
  open();
  scene::draw(kWindowsCode);
  ASSERT_GE(pages.size(), 1U);
  const platform::Raster& page = pages[0];
  platform::write_png((scene::render_folder() / "screen-scene.png").string(), page, page.width(), page.height(),
                      gw_palette());
  const double s = 459.0;
  auto at = [&](float x, float y) {
    return platform::Pixel{static_cast<int>(s * x + 0.5), 459 - static_cast<int>(s * y + 0.5)};
  };
  auto rgb = [&](platform::Pixel p) { return gw_palette()[page.at(p.x, p.y)]; };
  EXPECT_EQ(rgb(at(0.25F, scene::kLineY)), kRed);
  const scene::Box sq = scene::solid_square();
  EXPECT_EQ(rgb(at((sq.x0 + sq.x1) / 2, (sq.y0 + sq.y1) / 2)), (platform::Rgb{0, 127, 0}));
  EXPECT_EQ(rgb(at(sq.x1 + 0.01F, (sq.y0 + sq.y1) / 2)), kBlack);
  // "KORVAL" at 0.08 of 459 = 36.72: 37 pixels high, pitch round(22.2) = 22, rising 28, 9 below.
  const platform::Pixel start = at(scene::kHardwareString0[0], scene::kHardwareString0[1]);
  int in = 0, out = 0;
  for (int y = start.y - 28 - 20; y <= start.y + 9 + 20; ++y)
    for (int x = start.x - 20; x <= start.x + 6 * 22 - 20; ++x) {
      if (rgb({x, y}) != kWhite) continue;
      (x >= start.x - 1 && x <= start.x + 6 * 22 + 1 && y >= start.y - 29 && y <= start.y + 10 ? in : out)++;
    }
  EXPECT_GT(in, 50);
  EXPECT_EQ(out, 0);
}

}  // namespace
}  // namespace korval::testkit
