// The fixture of the graphics core's tests: every module at its load state,
// the recording exit in place (it lowers every error to severity 1 unless a
// test says otherwise, so that the library goes on and the test sees what was
// reported), the output unit on a file whose lines output() returns, and the
// library started with KOLP.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "graphics/core/dispatch.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/segstore.h"
#include "graphics/core/transform.h"
#include "support/files.h"
#include "support/units.h"
#include "tests/graphics/recdrv.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

namespace korval::testkit {

// The lines of a golden stream of tests/graphics/golden/ without its comments, CHAIN standing for
// the address of the segment-buffer chain word.
inline std::vector<std::string> golden_stream(const std::string& name) {
  std::vector<std::string> lines;
  const std::string chain = std::to_string(picture_state().chain_address);
  for (std::string line : lines_of(std::string(KORVAL_GRAPHICS_GOLDEN) + "/" + name)) {
    if (line.starts_with("#")) continue;
    if (auto at = line.find("CHAIN"); at != std::string::npos) line.replace(at, 5, chain);
    lines.push_back(line);
  }
  return lines;
}

// A matrix from its rows (the library keeps it in column order).
inline Matrix4 from_rows(const std::array<std::array<float, 4>, 4>& rows) {
  Matrix4 m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[static_cast<std::size_t>(4 * c + r)] = rows[r][c];
  return m;
}

// Sends an order given as its words from the order word on.
inline void send_order(const std::vector<std::int32_t>& words) {
  DriverBlock& b = driver_block();
  for (std::size_t k = 0; k < words.size(); ++k) b.item(static_cast<int>(k) + 1) = words[k];
  b.order_length() = static_cast<int>(words.size());
  ORDOUT();
}

// A segment from (x1, y1) to (x2, y2), and one inside pick name name.
inline void segment(float x1, float y1, float x2, float y2) {
  LINE(x1, y1, 0);
  LINE(x2, y2, 1);
}
inline void named(int name, float x1, float y1, float x2, float y2) {
  BGNNAM(name);
  segment(x1, y1, x2, y2);
  ENDNAM();
}

// Composes m into the current transformation through the pending matrix.
inline void compose(const Matrix4& m) {
  transformation_state().pending = m;
  TRNCAT();
}

class GraphicsCore : public ::testing::Test {
 protected:
  static constexpr int kOutputUnit = 43;
  // A device type and code for the recording driver (the type of the HPGL plotter of code 83).
  static constexpr int kRecType = 47;
  static constexpr int kRecCode = 83;
  // A second one (the type of the plotter of code 80).
  static constexpr int kRecType2 = 44;
  static constexpr int kRecCode2 = 80;

  void SetUp() override {
    reset_base();
    ASSERT_EQ(unit_open(kOutputUnit, dir_.file("out.txt"), UnitOpen{}), 0);
    int input = 5, output = kOutputUnit;
    IOUNIT(1, input, output);
    restart();
  }
  // The library afresh: every module at its load state, the recording exit in place, KOLP.
  void restart() {
    reset_kolp();
    reset_recording();
    recording_exit() = RecordingExit{};
    recording_exit().severity = 1;
    set_graphics_error_exit(record_exit);
    KOLP();
  }
  void TearDown() override {
    unit_close(kOutputUnit);
    reset_kolp();
    reset_recording();
    reset_base();
  }

  // The lines written to the output unit so far.
  std::vector<std::string> output() {
    unit_flush(kOutputUnit);
    return lines_of(dir_.file("out.txt"));
  }

  // Puts the recording driver at type and opens device number, forgetting the open's requests.
  void open_recorder(int type, int number) {
    set_driver(type, record_driver);
    NITDEV(number);
    recording().requests.clear();
  }

  // Opens the recording driver as a device redrawn from the display file (storage class 4) with its
  // second and capability words, segment buffers of areas of area words and pictures retained,
  // forgetting the requests so far.
  void open_display_device(int second, int capability, int area) {
    recording().script.features = {4, second, capability};
    open_recorder(kRecType, kRecCode);
    std::int32_t buffer = 0;
    ALOBUF(area, area, 10, buffer);
    RETAIN(1);
    recording().requests.clear();
  }

  // Opens the recording driver as a device of storage class 0 with its capability and second
  // words and begins picture 1, forgetting the requests so far.
  void open_drawing(int capability, int second = 0) {
    recording().script.features = {0, second, capability};
    open_recorder(kRecType, kRecCode);
    BGNPIC(1);
    recording().requests.clear();
  }

  TempDir dir_{"graphics"};
};

}  // namespace korval::testkit
