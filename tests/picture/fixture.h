// The fixture of the picture module's tests: every module at its load state,
// the graphics core started over the recording driver with an error exit that
// notes what the program's exit notes (driver errors and hidden-line
// overflows) and lowers every error to severity 1, so that the tests see what
// was reported; the issued message lines kept; and the module started as the
// program starts it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"
#include "picture/cmdline.h"
#include "picture/picture.h"
#include "support/messages.h"
#include "tests/graphics/recdrv.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

namespace korval::testkit {

// The start values the program hands to PICNIT.
inline constexpr std::array<int, 25> kStartIntegers = {8, 19, 11, 17, 19, 19, 2, 11, 8, 5, 5, 5};
inline constexpr std::array<float, 25> kStartReals = {1.5F, 7.5F, 20.0F, 10.0F, 4.0F, 10.0F, 0.0F, 2.0F, 2.0F};
inline constexpr std::array<int, 10> kStartLineTypes = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
inline constexpr std::array<float, 3> kStartEye = {0.5F, -1.0F, 0.5F};

// The message lines issued so far.
inline std::vector<std::string>& issued_lines() {
  static std::vector<std::string> lines;
  return lines;
}

// The log-comment hook that keeps each issued line (and echoes it for death tests).
inline void keep_issued(int kind, std::string_view text) {
  issued_lines().emplace_back(text);
  echo_to_stderr(kind, text);
}

// The error exit of these tests: the recording exit, and the note the program's exit keeps.
inline void picture_exit(GraphicsCallState& state) {
  const int message = state[callstate::kMessage];
  if (message == 23 || message == 91 || message == 92 || message == 93 || message == 96)
    for (std::size_t i = 0; i < 6; ++i) graphics_error_note()[i] = state[i];
  record_exit(state);
}

// One line segment the driver got: from the point before (move or draw) to a drawn point.
struct Segment {
  float x0, y0, x1, y1;
};

class PictureTest : public ::testing::Test {
 protected:
  static constexpr int kLogUnit = 40;

  void SetUp() override { restart(); }

  // Everything at its load state and the core started again.
  void restart() {
    reset_base();
    start_messages(kLogUnit, kLogUnit);
    set_log_comment_hook(keep_issued);
    issued_lines().clear();
    reset_picture();
    reset_pwd();
    reset_kolp();
    reset_recording();
    recording_exit() = RecordingExit{};
    recording_exit().severity = 1;
    set_graphics_error_exit(picture_exit);
    KOLP();
  }
  void TearDown() override {
    reset_picture();
    reset_pwd();
    reset_kolp();
    reset_recording();
    set_log_comment_hook(nullptr);
    reset_base();
  }

  // PICNIT with the program's start values and display device.
  static void start(int device = 1) {
    PICNIT(device, kStartEye, kStartIntegers, kStartLineTypes, 3, kStartReals, 1);
  }

  // Puts the recording driver at the device type of number's code.
  static void record_at(int number) { set_driver(device_type_of(number % 100), record_driver); }

  // The capability answers of the recording driver: items 2, 16 and 18 (text area, device class,
  // colour capacity) and the reals R1, R2, R4, R5.
  static void answer(int text_area, int device_class, int capacity, float width = 1.0F, float height = 1.0F,
                     float scale = 1.0F, float resolution = 0.001F) {
    DriverScript& s = recording().script;
    s.items.assign(18, 0);
    s.items[1] = text_area;
    s.items[15] = device_class;
    s.items[17] = capacity;
    s.reals = {width, height, 10000.0F, scale, resolution, 1.0F};
  }

  // Makes device number current and opens it with the recording driver at its type, the requests
  // of the open forgotten unless keep.
  static void open_device(int number, bool keep = false) {
    record_at(number);
    ACTDEV(number);
    INIDEV();
    if (!keep) recording().requests.clear();
  }

  // PostScript (90) open on the recording driver with a square picture area of side 1 (device
  // class 0, 16 colours), count views with the eye direction eye (z up) fitted to the model box
  // from the origin to (2, 2, 2) (centre (1, 1, 1), scale 1.1 x sqrt(12)), and a picture begun.
  static void draw_views(int count, const std::array<float, 3>& eye = {0.0F, 0.0F, 1.0F}) {
    answer(0, 0, 16);
    open_device(90);
    std::vector<float> eyes;
    std::vector<int> axes;
    for (int k = 0; k < count; ++k) {
      eyes.insert(eyes.end(), eye.begin(), eye.end());
      axes.push_back(3);
    }
    SETCTB(eyes, axes, count);
    EXTADD(0.0F, 0.0F, 0.0F);
    EXTADD(2.0F, 2.0F, 2.0F);
    RESCAL();
    BGNPIC(1);
    recording().requests.clear();
  }

  // The order words that open and close a filled polygon's outline (the fill attribute on and off).
  static constexpr std::int32_t kFillOn = 440, kFillOff = 184;

  // The segments of the point orders recorded so far, outside filled polygons (text baselines and
  // up vectors left out).
  static std::vector<Segment> segments() {
    std::vector<Segment> out;
    float x = 0.0F, y = 0.0F;
    bool in_fill = false;
    for (const DriverRequest& q : recording().requests) {
      if (q.code != kExecuteOrder || q.words.empty()) continue;
      if (q.words[0] == kFillOn || q.words[0] == kFillOff) in_fill = q.words[0] == kFillOn;
      if (in_fill || q.words.size() < 4 || order_class_of(q.words[0]) != kPointOrder) continue;
      const int subtype = (q.words[0] >> 4) & 15;
      if (subtype != kMovePoint && subtype != kDrawPoint) continue;
      const float px = std::bit_cast<float>(q.words[1]), py = std::bit_cast<float>(q.words[2]);
      if (subtype == kDrawPoint) out.push_back({x, y, px, py});
      x = px;
      y = py;
    }
    return out;
  }

  // The filled polygons recorded so far, each as its points (x, y), the closing point left out.
  static std::vector<std::vector<std::array<float, 2>>> polygons() {
    std::vector<std::vector<std::array<float, 2>>> out;
    bool in_fill = false;
    for (const DriverRequest& q : recording().requests) {
      if (q.code != kExecuteOrder || q.words.empty()) continue;
      if (q.words[0] == kFillOn) {
        out.emplace_back();
        in_fill = true;
      } else if (q.words[0] == kFillOff) {
        if (in_fill && out.back().size() > 1) out.back().pop_back();
        in_fill = false;
      } else if (in_fill && q.words.size() >= 4 && order_class_of(q.words[0]) == kPointOrder) {
        out.back().push_back({std::bit_cast<float>(q.words[1]), std::bit_cast<float>(q.words[2])});
      }
    }
    return out;
  }

  // Expects the segments to be these, each end within tolerance.
  static void expect_segments(const std::vector<Segment>& got, const std::vector<Segment>& want,
                              float tolerance = 1e-5F) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(got[k].x0, want[k].x0, tolerance);
      EXPECT_NEAR(got[k].y0, want[k].y0, tolerance);
      EXPECT_NEAR(got[k].x1, want[k].x1, tolerance);
      EXPECT_NEAR(got[k].y1, want[k].y1, tolerance);
    }
  }

  // True when a line holding text has been issued.
  static bool was_issued(std::string_view text) {
    for (const std::string& line : issued_lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace korval::testkit
