// The byte-stream drivers on a regular file, whose bytes DrvWrite holds back:
// the shared scene and a long picture through the real core give the same
// bytes as when every piece goes out as it comes (a piece writer in place, no
// bytes held), in a few system calls; everything is in the file after 'G'
// and after the release, with no DrvCloseFile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/drivers/cgm/cgm.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/drvio.h"
#include "graphics/drivers/hpgl/hpgl2.h"
#include "graphics/drivers/hpgl/plotter.h"
#include "graphics/drivers/postscript/postscript.h"
#include "graphics/drivers/svg/svg.h"
#include "tests/drivers/corefile.h"
#include "tests/drivers/scene.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

// A driver: the device number NITDEV opens, the code it then has, and its open options after the
// descriptor.
struct Device {
  std::string name;
  int number;
  int code;
  std::vector<int> options;
};

void PrintTo(const Device& d, std::ostream* os) {
  *os << d.name;
}

// What went out: the pieces one by one, or the system calls on their way to the file.
std::string& pieces() {
  static std::string all;
  return all;
}
long take_piece(int /*descriptor*/, const unsigned char* bytes, std::size_t n) {
  pieces().append(reinterpret_cast<const char*>(bytes), n);
  return static_cast<long>(n);
}
long& calls() {
  static long n = 0;
  return n;
}
long count_call(int descriptor, const iovec* parts, int count) {
  ++calls();
  const ssize_t written = ::writev(descriptor, parts, count);
  return written < 0 ? -static_cast<long>(errno) : static_cast<long>(written);
}

class WriteBehind : public testkit::CoreFile<Device> {
 protected:
  void SetUp() override {
    // A standing clock: two drawings compared byte for byte must not differ in a creation date
    // that crossed a second between them.
    env_.set("KORVAL_TEST_FACTS", "clock=2014-12-13 10:20:30");
    CoreFile::SetUp();
    pieces().clear();
    calls() = 0;
  }
  // The scene, then a picture of n segments (more than one buffer of held bytes) and 'G' before
  // its end: the file then holds everything so far. The release follows.
  void draw(long n, std::string* at_update) {
    const Device& d = GetParam();
    const int code = d.code;
    open_device(d.number, code, d.options);
    testkit::scene::draw(code);
    CLRDEV(code, 0);
    BGNPIC(3);
    LINE(0.0F, 0.0F, 0);
    for (long i = 1; i <= n; ++i)
      LINE(static_cast<float>((i * 37) % 997) * 1.0e-3F, static_cast<float>((i * 53) % 991) * 1.0e-3F, 1);
    CTLOUT(kControlValue[kUpdateLetter - kOpenLetter], kUpdateLetter);
    if (at_update != nullptr) *at_update = testkit::slurp(path_);
    ENDPIC();
    RLSDEV(code);
  }
  testkit::ScopedEnv env_;
};

TEST_P(WriteBehind, TheBytesAreThoseWrittenAsTheyCome) {
  constexpr long kSegments = 40000;
  set_piece_writer(take_piece);
  draw(kSegments, nullptr);
  const std::string direct = pieces();
  ASSERT_GT(direct.size(), static_cast<std::size_t>(2 * kWriteBehind));

  reset_kolp();
  reset_drvio();
  KOLP();
  put_drivers_in_place();
  ASSERT_EQ(::ftruncate(fd_, 0), 0);
  ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
  set_system_writer(count_call);
  std::string at_update;
  draw(kSegments, &at_update);
  // Released, not closed: nothing is held back any more.
  const std::string held = testkit::slurp(path_);
  EXPECT_EQ(held.size(), direct.size());
  EXPECT_TRUE(held == direct) << "the bytes differ from the first at "
                              << std::mismatch(held.begin(), held.end(), direct.begin(), direct.end()).first -
                                     held.begin();
  // 'G' brought the file up to the drawing's last segment: only the picture's end and the release
  // came after it.
  ASSERT_GT(at_update.size(), static_cast<std::size_t>(2 * kWriteBehind));
  EXPECT_EQ(direct.substr(0, at_update.size()), at_update);
  EXPECT_LT(direct.size() - at_update.size(), 300u);
  // One system call per full buffer, and one at each point where the drivers complete their output
  // (the open, pages, 'G', the release): far fewer than one per driver buffer of a few hundred bytes.
  EXPECT_GE(calls(), static_cast<long>(direct.size() / kWriteBehind));
  EXPECT_LE(calls(), static_cast<long>(direct.size() / kWriteBehind) + 12) << direct.size();
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, WriteBehind,
    ::testing::Values(Device{"svg", kSvgCode, kSvgCode, {}},
                      Device{"hpgl2", kHpgl2Code, kHpgl2Code, {0, 0, 0, 1, 297, 210, 0}},
                      Device{"hp7550", k7550Code, k7550Code, {0, 1, 4}},
                      Device{"hp7475", k7475Code, k7475Code, {0, 1, 4}},
                      Device{"postscript", kPostScriptCode, kPostScriptCode, {}},
                      Device{"cgmcharacter", 200 + kCgmCode, kCgmCode, {1, 2, 0, 0, 29, 21, 1}},
                      Device{"cgmbinary", 300 + kCgmCode, kCgmCode, {1, 3, 0, 0, 29, 21, 1}}),
    [](const ::testing::TestParamInfo<Device>& info) { return info.param.name; });

}  // namespace
}  // namespace korval
