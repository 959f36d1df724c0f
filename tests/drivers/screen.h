// The screen window driver opened through the real core: a fresh program
// with the drivers in place, device 72 opened by NITDEV, window snapshots
// read back from the layer's rasters, and the PNG files the snapshots write
// read with the tests' own PNG reader.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/drvio.h"
#include "graphics/drivers/windows/dvwind.h"
#include "graphics/drivers/windows/gwindow.h"
#include "graphics/drivers/windows/gwlayer.h"
#include "platform/windows.h"
#include "tests/drivers/scene.h"
#include "tests/drivers/script.h"
#include "tests/graphics/recdrv.h"
#include "tests/testkit/testkit.h"

namespace korval::testkit {

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.unset("DISPLAY");  // headless, also where a display server runs
    env_.set("KORVAL_GW_EVENTS", "");
    env_.set("KORVAL_SNAPSHOT_DIR", "");
    platform::reset_windows();
    platform::set_terminal_is_screen(false);
    reset_gwlayer();
    reset_gwindow();
    reset_drvio();
    reset_kolp();
    KOLP();
    put_drivers_in_place();
    recording_exit() = RecordingExit{};
    recording_exit().severity = 1;  // every report kept, none stops the run
    set_graphics_error_exit(record_exit);
  }
  void TearDown() override {
    reset_kolp();
    reset_drvio();
    reset_gwlayer();
    reset_gwindow();
    platform::reset_windows();
  }
  // Opens the screen with device options (integers from option 1 on).
  void open(std::vector<int> options = {}) {
    if (!options.empty()) DEVOPT(static_cast<int>(options.size()), options, 0, {}, 0, {});
    NITDEV(kWindowsCode);
    ASSERT_EQ(current_device_code(), kWindowsCode);
  }
  // Window n's surface as the layer keeps it.
  const platform::Raster& surface(int n = 1) {
    const platform::Raster* r = platform::window_surface(gw_handle(n));
    EXPECT_NE(r, nullptr);
    static const platform::Raster none;
    return r != nullptr ? *r : none;
  }
  // The colour of raster pixel (x, y) of window n.
  platform::Rgb colour_at(int x, int y, int n = 1) { return gw_palette()[surface(n).at(x, y)]; }
  // Window n's drawing size.
  std::array<int, 2> size(int n = 1) {
    std::array<int, 2> s{};
    GwWindowSize(n, s[0], s[1]);
    return s;
  }
  // The raster pixel of a normalised point of window n (default window and viewport).
  platform::Pixel pixel_of(float x, float y, int n = 1) {
    const auto [w, h] = size(n);
    const double s = std::min(w, h);
    return {static_cast<int>(std::floor(s * x + 0.5)), h - static_cast<int>(std::floor(s * y + 0.5))};
  }
  // Pixels of window n's raster within the rectangle (raster pixels, both corners in) of colour.
  int count_in(platform::Pixel a, platform::Pixel b, platform::Rgb colour, int n = 1) {
    int c = 0;
    for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
      for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
        if (colour_at(x, y, n) == colour) ++c;
    return c;
  }
  int count_all(platform::Rgb colour, int n = 1) {
    const platform::Raster& r = surface(n);
    return count_in({0, 0}, {r.width() - 1, r.height() - 1}, colour, n);
  }
  // 'C': the driver's pending status.
  int status() { return script.status(); }
  // A device-window order of kind for window n with operands; the pending status it leaves.
  int window_order(int kind, int n, std::initializer_list<Operand> operands = {}) {
    script.csv(kDeviceWindowOrder, kind, n, operands);
    return status();
  }
  OrderScript script{DVWIND};
  ScopedEnv env_;
  TempDir dir_;
};

inline constexpr platform::Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0},
    kBlue{0, 0, 255};

}  // namespace korval::testkit
