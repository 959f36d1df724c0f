// One picture script through the real graphics core into the SVG, HP-GL/2
// and pen-plotter drivers: the devices opened with NITDEV, lines through the
// core's pipeline, markers, an arc and a row of pixels sent by ORDOUT to the
// current device, a second page after a clear, the release. Each output
// passes its validator (xmllint and rsvg-convert, hp2xx) and shows the lines
// and figures where the mapping puts them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/drvio.h"
#include "graphics/drivers/hpgl/hpgl2.h"
#include "graphics/drivers/hpgl/plotter.h"
#include "graphics/drivers/svg/svg.h"
#include "tests/drivers/renderers.h"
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

class ThroughCore : public ::testing::TestWithParam<Device> {
 protected:
  void SetUp() override {
    reset_drvio();
    reset_kolp();
    KOLP();
    put_drivers_in_place();
    path_ = dir_.file(GetParam().name);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    reset_kolp();
    reset_drvio();
    if (fd_ >= 0) ::close(fd_);
  }
  // The script: two pictures on two pages.
  void draw() {
    const Device& d = GetParam();
    std::vector<int> options = {fd_};
    options.insert(options.end(), d.options.begin(), d.options.end());
    NITOPT(static_cast<int>(options.size()), options);
    NITDEV(d.code);
    ASSERT_EQ(current_device_code(), d.code);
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
    ENDPIC();
    CLRDEV(d.code, 0);
    BGNPIC(2);  // the small plotters in a file draw it on the same sheet: away from page 1's probes
    LINE(0.2F, 0.6F, 0);
    LINE(0.4F, 0.6F, 1);
    ENDPIC();
    RLSDEV(d.code);
    EXPECT_EQ(current_device_code(), -1);
  }
  static float marker_x(int m) { return 0.05F + 0.1F * static_cast<float>(m); }

  testkit::TempDir dir_{"throughcore"};
  std::string path_;
  int fd_ = -1;
};

// The probes of page 1 on a raster, given where a normalised point lands.
void expect_page_one(const testkit::Raster& r, const std::function<std::pair<int, int>(double, double)>& at) {
  ASSERT_GT(r.width, 0);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0.3, 0.1}, {0.5, 0.3}, {0.3, 0.5}, {0.1, 0.3}}) {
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
    const testkit::Raster r = testkit::rsvg_render(dir_.file("one.svg"), dir_.path(), 600, dir_.file("core-svg.png"));
    expect_page_one(r, [](double x, double y) {
      return std::pair{static_cast<int>(std::lround(x * 600)), static_cast<int>(std::lround((1 - y) * 600))};
    });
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
  const testkit::Raster r = testkit::hp2xx_render(file, dir_.path(), w, dir_.file("core-" + d.name + ".png"), &run);
  EXPECT_EQ(run.status, 0) << run.err;
  expect_page_one(r, [&](double x, double y) { return w.pixel(x * d.s, y * d.s, r); });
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
