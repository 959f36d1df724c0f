// One picture script through the real graphics core into the SVG, HP-GL/2
// and pen-plotter drivers: the devices opened with NITDEV; lines through the
// core's pipeline in a colour of the core's table; text in the library's
// stroke characters and in the device's own; polygons of fill types 1, 3-10
// and 130; markers, an arc and a row of pixels sent by ORDOUT to the current
// device; a second page after a clear; the release. Each output passes its
// validator (xmllint and rsvg-convert, hp2xx) and shows the lines, texts and
// figures where the mapping puts them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "graphics/core/colours.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/text.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/drvio.h"
#include "graphics/drivers/hpgl/hpgl2.h"
#include "graphics/drivers/hpgl/plotter.h"
#include "graphics/drivers/svg/svg.h"
#include "tests/drivers/corefile.h"
#include "tests/drivers/renderers.h"
#include "tests/graphics/recdrv.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

// A device of the script: its code, its open options after the descriptor, and where a
// normalised point lands in its units.
struct Device {
  std::string name;
  int code;
  std::vector<int> options;
  double s;  // device units of a normalised unit
};

class ThroughCore : public testkit::CoreFile<Device> {
 protected:
  void SetUp() override {
    CoreFile::SetUp();
    testkit::recording_exit() = testkit::RecordingExit{};
    testkit::recording_exit().severity = 1;  // every report kept, none stops the run
    set_graphics_error_exit(testkit::record_exit);
  }
  // The script: two pictures on two pages.
  void draw() {
    const Device& d = GetParam();
    open_device(d.code, d.code, d.options);
    BGNPIC(1);
    // A square and a dashed diagonal through the pipeline.
    LINE(0.1F, 0.1F, 0);
    LINE(0.5F, 0.1F, 1);
    LINE(0.5F, 0.5F, 1);
    LINE(0.1F, 0.5F, 1);
    LINE(0.1F, 0.1F, 1);
    LINE(0.6F, 0.1F, 0);
    LINE(0.9F, 0.4F, 4);
    // Solid again; markers 0-8 along y = 0.7, a circle around (0.75, 0.85), a row of pixels, each
    // at a point moved to by its own order (the pipeline sends a move only with the next draw).
    ORDCSV(kAttributeOrder, kLineTypeAttribute, 1);
    ORDPAR(kSetupOrder, 6, std::array<float, 1>{0.02F});
    for (int m = 0; m <= 8; ++m) {
      ORDPAR(kPointOrder, kMovePoint, std::array<float, 3>{marker_x(m), 0.7F, 0.0F});
      ORDCSV(kAttributeOrder, 0, m);
    }
    ORDPAR(kPointOrder, kMovePoint, std::array<float, 3>{0.85F, 0.85F, 0.0F});
    ORDPAR(kPointOrder, kUpVectorPoint, std::array<float, 3>{0.75F, 0.85F, 0.0F});
    ORDPAR(kPointOrder, kBaselinePoint, std::array<float, 3>{0.85F, 0.85F, 0.0F});
    ORDCSV(kAttributeOrder, 8, 0);
    std::array<std::int32_t, 12> pixels = {10, 10, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    ORDPAR(kColourOrder, 6, pixels.data(), static_cast<int>(pixels.size()));
    // Texts along y = 0.92: the library's strokes, then the device's characters.
    CSIZES(0.025F, 0.04F);
    SOFCHA(1);
    LINE(0.05F, 0.92F, 0);
    CHARC("SOFT", 4);
    SOFCHA(0);
    LINE(0.3F, 0.92F, 0);
    CHARC("HARD", 4);
    // Polygons along y = 0.52 to 0.62: a solid triangle in red (entry 2 redefined), a pattern and
    // a hatch square in black.
    const std::array<float, 1> red = {1.0F}, none = {0.0F};
    COTRGB(2, 1, red, none, none);
    COTIND(2);
    POLY(std::array<float, 3>{0.05F, 0.25F, 0.15F}, std::array<float, 3>{0.52F, 0.52F, 0.62F}, 3, 1);
    COTIND(1);
    POLY(std::array<float, 4>{0.35F, 0.5F, 0.5F, 0.35F}, std::array<float, 4>{0.52F, 0.52F, 0.62F, 0.62F}, 4,
         5);
    // Types 3-10 in a row of small squares at y = 0.45 to 0.5.
    for (int type = 3; type <= 10; ++type) {
      const float x = 0.55F + 0.05F * static_cast<float>(type - 3);
      POLY(std::array<float, 4>{x, x + 0.04F, x + 0.04F, x}, std::array<float, 4>{0.45F, 0.45F, 0.5F, 0.5F},
           4, type);
    }
    // Types from 128 go to the device only while the hidden-line module lets it fill: its orders
    // as the core sends them then, through the core's order output.
    ORDCSV(kClass12Order, 1, 2);
    ORDCSV(kAttributeOrder, kFillStyleAttribute, 130);
    const std::array<std::array<float, 2>, 5> square = {
        {{0.6F, 0.52F}, {0.75F, 0.52F}, {0.75F, 0.62F}, {0.6F, 0.62F}, {0.6F, 0.52F}}};
    for (std::size_t i = 0; i < square.size(); ++i)
      ORDPAR(kPointOrder, i == 0 ? kMovePoint : kDrawPoint,
             std::array<float, 3>{square[i][0], square[i][1], 0.0F});
    ORDCSV(kAttributeOrder, kFillStyleAttribute, 0);
    ENDPIC();
    CLRDEV(d.code, 0);
    BGNPIC(2);  // the small plotters in a file draw it on the same sheet: away from page 1's probes
    LINE(0.2F, 0.6F, 0);
    LINE(0.4F, 0.6F, 1);
    ENDPIC();
    RLSDEV(d.code);
    EXPECT_EQ(current_device_code(), -1);
    for (const GraphicsCallState& e : testkit::recording_exit().seen)
      ADD_FAILURE() << "graphics error " << e[callstate::kMessage] * 10 + e[callstate::kSeverity]
                    << " in routine " << e[callstate::kRoutine] << ", argument " << e[callstate::kArgument]
                    << ", value " << e[callstate::kValue];
  }
  static float marker_x(int m) { return 0.05F + 0.1F * static_cast<float>(m); }
};

// The probes of page 1 on a raster, given where a normalised point lands.
void expect_page_one(const testkit::Raster& r, const std::function<std::pair<int, int>(double, double)>& at) {
  ASSERT_GT(r.width, 0);
  for (const auto& [x, y] :
       std::vector<std::pair<double, double>>{{0.3, 0.1}, {0.5, 0.3}, {0.3, 0.5}, {0.1, 0.3}}) {
    const auto [px, py] = at(x, y);
    EXPECT_TRUE(r.dark_near(px, py, 2, 200)) << "the square at " << x << ", " << y;
  }
  const auto [ix, iy] = at(0.3, 0.3);
  EXPECT_EQ(r.ink(ix - 5, iy - 5, ix + 6, iy + 6, 250), 0) << "inside the square";
  const auto [dx, dy] = at(0.75, 0.25);
  EXPECT_GT(r.ink(dx - 20, dy - 20, dx + 21, dy + 21, 250), 3) << "the dashed diagonal";
  for (int m = 0; m <= 8; ++m) {
    const auto [mx, my] = at(0.05 + 0.1 * m, 0.7);
    EXPECT_GT(r.ink(mx - 8, my - 8, mx + 9, my + 9, 250), 0) << "marker " << m;
  }
  const auto [cx, cy] = at(0.65, 0.85);
  EXPECT_TRUE(r.dark_near(cx, cy, 2, 200)) << "the circle's left";
  const auto [zx, zy] = at(0.75, 0.85);
  EXPECT_EQ(r.ink(zx - 4, zy - 4, zx + 5, zy + 5, 250), 0) << "inside the circle";
  // The texts: the stroked "SOFT" from x = 0.05, the device's "HARD" from x = 0.3.
  for (const double x : {0.1, 0.35}) {
    const auto [tx, ty] = at(x, 0.935);
    EXPECT_GT(r.ink(tx - 15, ty - 12, tx + 16, ty + 13, 200), 10) << "the text at " << x;
  }
  // Types 3-10: hatched by the library, or outlined where the device takes patterns it cannot draw.
  for (int type = 3; type <= 10; ++type) {
    const auto [qx0, qy1] = at(0.55 + 0.05 * (type - 3), 0.45);
    const auto [qx1, qy0] = at(0.59 + 0.05 * (type - 3), 0.5);
    EXPECT_GT(r.ink(qx0 - 1, qy0 - 1, qx1 + 2, qy1 + 2, 250), 10) << "fill type " << type;
  }
  // Each polygon's outline, at least.
  for (const auto& [x, y] :
       std::vector<std::pair<double, double>>{{0.15, 0.52}, {0.425, 0.52}, {0.675, 0.52}}) {
    const auto [px, py] = at(x, y);
    EXPECT_GT(r.ink(px - 2, py - 2, px + 3, py + 3, 250), 0) << "the polygon's edge at " << x;
  }
}

TEST_P(ThroughCore, TheScriptPassesTheValidator) {
  draw();
  const Device& d = GetParam();
  const std::string all = testkit::slurp(path_);
  ASSERT_FALSE(all.empty());
  if (d.code == kSvgCode) {
    KORVAL_NEED_PROGRAM("xmllint");
    KORVAL_NEED_PROGRAM("rsvg-convert");
    // Two documents, one per page.
    const std::size_t end = all.find("</svg>\n");
    ASSERT_NE(end, std::string::npos);
    const std::string one = all.substr(0, end + 7), two = all.substr(end + 7);
    EXPECT_EQ(two.find("</svg>\n"), two.size() - 7);
    for (const auto& [name, text] : {std::pair{"one.svg", one}, std::pair{"two.svg", two}}) {
      testkit::spill(dir_.file(name), text);
      const testkit::ProgramRun lint = testkit::xmllint(dir_.file(name), dir_.path());
      EXPECT_EQ(lint.status, 0) << lint.err;
      EXPECT_EQ(lint.err, "");
    }
    const testkit::Raster r =
        testkit::rsvg_render(dir_.file("one.svg"), dir_.path(), 600, dir_.file("core-svg.png"));
    const auto at = [](double x, double y) {
      return std::pair{static_cast<int>(std::lround(x * 600)), static_cast<int>(std::lround((1 - y) * 600))};
    };
    expect_page_one(r, at);
    // The triangle filled in the redefined red; the hatch 130 as the driver's pattern p3.
    const auto [tx, ty] = at(0.15, 0.56);
    EXPECT_TRUE(r.colour_near(tx, ty, 1, {255, 0, 0})) << "inside the triangle";
    EXPECT_NE(one.find("url(#p3)"), std::string::npos);
    const auto [hx, hy] = at(0.675, 0.57);
    EXPECT_GT(r.ink(hx - 10, hy - 10, hx + 11, hy + 11, 200), 10) << "inside the hatch";
    return;
  }
  KORVAL_NEED_PROGRAM("hp2xx");
  // hp2xx draws every page of a file on one picture: page 1 is what comes before the first form
  // feed (HP-GL/2) or the first page advance.
  std::string page = all;
  for (const char* end : {"\x0c", "PG1;"}) {
    const std::size_t at = page.find(end);
    if (at != std::string::npos) page = page.substr(0, at);
  }
  const std::string file = dir_.file("page1.hpgl");
  testkit::spill(file, page);
  const double extent = d.s * 1.0;
  testkit::PlotWindow w{0, extent, 0, extent, 150, 150, 100};
  testkit::ProgramRun run;
  const testkit::Raster r =
      testkit::hp2xx_render(file, dir_.path(), w, dir_.file("core-" + d.name + ".png"), &run);
  EXPECT_EQ(run.status, 0) << run.err;
  expect_page_one(r, [&](double x, double y) { return w.pixel(x * d.s, y * d.s, r); });
  // The plotters fill nothing themselves, but the library hatches the pattern type 5 for them;
  // HP-GL/2 fills the triangle solid and the others with its patterns and shadings.
  const auto [px, py] = w.pixel(0.425 * d.s, 0.57 * d.s, r);
  EXPECT_GT(r.ink(px - 10, py - 10, px + 11, py + 11, 250), 5) << "inside the pattern square";
  if (d.code == kHpgl2Code) {
    const auto [tx, ty] = w.pixel(0.15 * d.s, 0.56 * d.s, r);
    EXPECT_TRUE(r.colour_near(tx, ty, 1, {255, 0, 0})) << "inside the triangle";
  }
  // The whole file renders too.
  testkit::ProgramRun whole;
  testkit::hp2xx_render(path_, dir_.path(), w, dir_.file("whole.png"), &whole);
  EXPECT_EQ(whole.status, 0) << whole.err;
}

INSTANTIATE_TEST_SUITE_P(Drivers, ThroughCore,
                         ::testing::Values(Device{"svg", kSvgCode, {}, 8191},
                                           Device{"hpgl2", kHpgl2Code, {0, 0, 0, 1, 297, 210, 0}, 7800},
                                           Device{"hp7550", k7550Code, {0, 1, 4}, 7600},
                                           Device{"hp7475", k7475Code, {0, 1, 4}, 7721}),
                         [](const ::testing::TestParamInfo<Device>& info) { return info.param.name; });

}  // namespace
}  // namespace korval
