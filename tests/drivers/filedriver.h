// A byte-stream driver on a file of its own in a fresh folder, driven by an
// order script: open it with its device code and the options from option 2 on
// (option 1 is the file's descriptor), send orders, and read back what the
// file holds.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/core/drvblock.h"
#include "graphics/core/kolp.h"
#include "graphics/drivers/drvio.h"
#include "tests/drivers/script.h"
#include "tests/testkit/testkit.h"

namespace korval::testkit {

class DriverFile : public ::testing::Test {
 protected:
  DriverFile(DriverEntry entry, std::string name) : script(entry), name_(std::move(name)) {}
  void SetUp() override {
    reset_drvio();
    reset_kolp();
    KOLP();
    path_ = dir_.file(name_);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    reset_drvio();
    reset_kolp();
  }
  // Opens the device of code on the file, with the options from option 2 on.
  void open(int code, std::initializer_list<int> options = {}) {
    std::vector<int> all = {fd_};
    all.insert(all.end(), options);
    DriverBlock& b = driver_block();
    b.param.fill(0);
    b.P(1) = code * 256 + 2;
    for (std::size_t i = 0; i < all.size() && i < 10; ++i) b.P(5 + static_cast<int>(i)) = all[i];
    b.control = control_word(16, kOpenLetter);
    b.status = 0;
    script.run(kInitialise);
    script.run(kControlRequest);
  }
  // Empties the file for a new open.
  void rewind() {
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
  }
  // The file so far, after 'G'.
  std::string contents() {
    script.control(kUpdateLetter);
    return slurp(path_);
  }
  // The file without its first n bytes.
  std::string after(std::size_t n) {
    const std::string all = contents();
    return all.size() >= n ? all.substr(n) : std::string();
  }
  void text_at(float x, float y, float ax, float ay, float bx, float by, const std::string& chars) {
    script.text_at(x, y, ax, ay, bx, by, chars);
  }
  void define_pattern(int number, int rows, int columns, const std::vector<int>& cells,
                      std::size_t piece = 119) {
    script.define_pattern(number, rows, columns, cells, piece);
  }
  void polygon(int style, const std::vector<std::pair<float, float>>& points) {
    script.polygon(style, points);
  }
  // An arc from the current point around the centre to the end point.
  void arc(float cx, float cy, float ex, float ey, int value) {
    script.point(kUpVectorPoint, cx, cy);
    script.point(kBaselinePoint, ex, ey);
    script.csv(kAttributeOrder, 8, value);
  }
  // The window order that maps window units onto device units one to one, on a shorter side of s.
  void identity(float s) { script.csv(kSetupOrder, 11, 6, {s, s / 2, s, s / 2, 1.0F, 0.0F}); }

  OrderScript script;
  TempDir dir_{"drvfile"};
  std::string name_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace korval::testkit
