#include "graphics/drivers/postscript/postscript.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "graphics/drivers/drvio.h"
#include "tests/drivers/script.h"
#include "tests/drivers/validators.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using testkit::OrderScript;

class PostScript : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("KORVAL_TEST_FACTS", "clock=2014-12-13 10:20:30");
    reset_drvio();
    path_ = dir_.file("plot.ps");
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    reset_drvio();
  }
  // Opens the device on the file with open options 2 on.
  void open(std::initializer_list<int> options = {}) {
    std::vector<int> all = {fd_};
    all.insert(all.end(), options);
    DriverBlock& b = driver_block();
    b.param.fill(0);
    b.P(1) = kPostScriptCode * 256 + 2;
    for (std::size_t i = 0; i < all.size(); ++i) b.P(5 + static_cast<int>(i)) = all[i];
    b.control = control_word(16, kOpenLetter);
    b.status = 0;
    ps.run(kInitialise);
    ps.run(kControlRequest);
  }
  std::string text() { return testkit::slurp(path_); }

  testkit::ScopedEnv env_;
  testkit::TempDir dir_{"postscript"};
  std::string path_;
  int fd_ = -1;
  OrderScript ps{DVPOST};
};

TEST_F(PostScript, Explore) {
  open({0, 1, 0});
  ps.picture(1);
  ps.move(0.1F, 0.1F);
  ps.draw(0.9F, 0.1F);
  ps.draw(0.9F, 0.9F);
  ps.draw(0.1F, 0.9F);
  ps.csv(11, 0, 1, {2});
  ps.move(0.2F, 0.2F);
  ps.draw(0.8F, 0.8F);
  ps.csv(4, 7, 2, {0.7F, 0.5F});
  ps.move(0.2F, 0.5F);
  ps.point(9, 0.2F, 0.55F);
  ps.point(5, 0.6F, 0.5F);
  ps.text("Hello (x)");
  ps.csv(8, 11, 1);
  ps.move(0.3F, 0.3F);
  ps.draw(0.5F, 0.3F);
  ps.draw(0.4F, 0.45F);
  ps.draw(0.3F, 0.3F);
  ps.csv(8, 11, 0);
  ps.move(0.7F, 0.3F);
  ps.point(9, 0.6F, 0.3F);
  ps.point(5, 0.7F, 0.3F);
  ps.csv(8, 8, 0);
  ps.csv(4, 6, 1, {0.02F});
  for (int m = 0; m <= 8; ++m) {
    ps.move(0.1F + 0.08F * m, 0.05F);
    ps.csv(8, 0, m);
  }
  ps.picture(0);
  ps.csv(8, 4, 255);
  ::fsync(fd_);
  std::system(("cp " + path_ + " /tmp/psx/explore.ps").c_str());
}

}  // namespace
}  // namespace korval
