// A built driver on a file of its own, reached through the real graphics
// core: a fresh library with the drivers in place, the file made afresh under
// the parameter's name, and the device opened on it by NITOPT and NITDEV.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/kolp.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/drvio.h"
#include "tests/testkit/testkit.h"

namespace korval::testkit {

// Param names the file (its member name).
template <class Param>
class CoreFile : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    reset_drvio();
    reset_kolp();
    KOLP();
    put_drivers_in_place();
    path_ = dir_.file(this->GetParam().name);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    reset_kolp();
    reset_drvio();
    if (fd_ >= 0) ::close(fd_);
  }
  // Opens device number on the file with the options after its descriptor; the device of code is
  // then the current one.
  void open_device(int number, int code, const std::vector<int>& options) {
    std::vector<int> all = {fd_};
    all.insert(all.end(), options.begin(), options.end());
    NITOPT(static_cast<int>(all.size()), all);
    NITDEV(number);
    ASSERT_EQ(current_device_code(), code);
  }

  TempDir dir_{"corefile"};
  std::string path_;
  int fd_ = -1;
};

}  // namespace korval::testkit
