#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/core/text.h"
#include "graphics/drivers/windows/dvwprn.h"
#include "graphics/drivers/windows/prlayer.h"
#include "tests/drivers/screen.h"
#include "tests/drivers/validators.h"

namespace korval::testkit {
namespace {

namespace fs = std::filesystem;

// The printer opened through the core in a working folder of its own, with the profile there and a
// fake lpr on PATH that records its arguments.
class Printer : public Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    reset_prlayer();
    cwd_ = fs::current_path();
    render_folder_ = scene::render_folder();
    fs::current_path(dir_.path());
    env_.set("KORVAL_INIDIR", dir_.path().string());
    fs::create_directories(dir_.file("bin"));
    const std::string lpr = dir_.file("bin/lpr");
    std::ofstream(lpr) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " << dir_.file("lpr.args")
                       << "\nexit ${FAKE_LPR_STATUS:-0}\n";
    fs::permissions(lpr, fs::perms::owner_all);
    env_.set("PATH", dir_.file("bin") + ":" + std::string(std::getenv("PATH")));
  }
  void TearDown() override {
    reset_prlayer();
    fs::current_path(cwd_);
    Screen::TearDown();
  }
  void profile(const std::string& device) { std::ofstream(dir_.file("win.ini")) << "[windows]\ndevice=" << device << "\n"; }
  // Opens the printer with open options 1 to 10.
  void open_printer(std::vector<int> options = {}) {
    options.resize(10, 0);
    NITOPT(10, options);
    NITDEV(kPrinterCode);
  }
  void picture(int id) {
    BGNPIC(id);
    LINE(0.1F, 0.1F, 0);
    LINE(0.9F, 0.1F, 1);
    ENDPIC();
  }
  std::vector<std::string> lpr_arguments() { return lines_of(dir_.file("lpr.args")); }
  fs::path cwd_, render_folder_;
};

TEST_F(Printer, WithoutANamedPrinterTheOpenFailsAndTheDeviceIsDropped) {
  for (const char* device : {",,,", "Office,winspool", ""}) {
    SCOPED_TRACE(device);
    profile(device);
    open_printer();
    EXPECT_NE(current_device_code(), kPrinterCode);
  }
}

TEST_F(Printer, EachClearedPictureIsADocumentOfItsOwn) {
  profile("Office,winspool,LPT1:");
  std::ofstream("KOLP-Printer-001.png") << "kept";  // a name that exists is skipped
  open_printer();
  ASSERT_EQ(current_device_code(), kPrinterCode);
  const DeviceEntry& e = device_entry(current_slot());
  EXPECT_EQ((std::array<int, 3>{e.storage_class, e.second_word, e.capability}), (std::array<int, 3>{4, 289, 37}));
  picture(1);
  CLRDEV(kPrinterCode, 0);
  CLRDEV(kPrinterCode, 0);  // an empty page prints nothing
  picture(2);
  RLSDEV(kPrinterCode);
  EXPECT_EQ(pr_documents(), (std::vector<std::string>{"KOLP-Printer-002.png", "KOLP-Printer-003.png"}));
  EXPECT_EQ(slurp("KOLP-Printer-001.png"), "kept");
  EXPECT_FALSE(fs::exists("KOLP-Printer-004.png"));
  ASSERT_TRUE(have_program("pngcheck") && have_program("convert"));
  for (const std::string& f : pr_documents()) {
    EXPECT_EQ(run_program({"pngcheck", "-q", f}, dir_.path().string()).status, 0) << f;
  }
  // The page read back: A4 at 150 dpi; the line along 0.1 of the shorter side (1228 pixels) lies
  // on row 1754 - 1 mm - 123 = 1625 and runs from x 6 + 123.
  ASSERT_EQ(run_program({"convert", "KOLP-Printer-002.png", "-depth", "8", "page.ppm"}, dir_.path().string()).status, 0);
  const Raster page = read_ppm("page.ppm");
  ASSERT_EQ(page.width, 1240);
  ASSERT_EQ(page.height, 1754);
  EXPECT_TRUE(page.dark_near(6 + 123 + 10, 1754 - 6 - 123, 1));
  EXPECT_TRUE(page.dark_near(6 + 1105 - 10, 1754 - 6 - 123, 1));
  EXPECT_FALSE(page.dark_near(620, 877, 20));
  // For a person to look at, beside the other drivers' renders.
  fs::create_directories(render_folder_);
  fs::copy_file("KOLP-Printer-002.png", render_folder_ / "printer.png", fs::copy_options::overwrite_existing);
}

TEST_F(Printer, LandscapeOnAPortraitPageTurnsTheDrawing) {
  profile("Office,winspool,LPT1:");
  for (int option : {1, 2}) {
    SCOPED_TRACE(option);
    reset_prlayer();
    open_printer({0, 0, 0, 0, 0, 0, 0, 0, option});
    ASSERT_EQ(current_device_code(), kPrinterCode);
    std::array<int, 1> words{};
    std::array<float, 2> reals{};
    DATDEV(words, 1, reals, 2);
    // Option 2: the axes exchanged, the drawing 1742 wide and 1228 high.
    EXPECT_FLOAT_EQ(reals[0], option == 2 ? 1741.0F / 1227.0F : 1.0F);
    EXPECT_FLOAT_EQ(reals[1], option == 2 ? 1.0F : 1741.0F / 1227.0F);
    BGNPIC(1);
    LINE(0.1F, 0.1F, 0);
    LINE(0.9F, 0.1F, 1);
    CSIZES(0.03F, 0.05F);
    SOFCHA(0);
    LINE(0.1F, 0.5F, 0);
    CHARC("TEXT", 4);
    ENDPIC();
    const platform::Raster& page = pr_page();
    int ink_w = 0, ink_h = 0;
    // The line's extent on the page: across for option 1, down for option 2 (x to page y).
    int x0 = 1240, x1 = 0, y0 = 1754, y1 = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (page.at(x, y) != 0 && (option == 2 ? x < 6 + 200 : y > 1754 - 6 - 200)) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    ink_w = x1 - x0;
    ink_h = y1 - y0;
    if (option == 1) {
      EXPECT_GT(ink_w, 900);
      EXPECT_LT(ink_h, 5);
    } else {
      EXPECT_LT(ink_w, 5);
      EXPECT_GT(ink_h, 900);
    }
    // The text: along the page for option 1, turned by -90 degrees (running down) for option 2.
    int tx0 = 1240, tx1 = 0, ty0 = 1754, ty1 = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (page.at(x, y) != 0 && (option == 2 ? x > 500 && x < 700 : y > 1000 && y < 1200)) {
          tx0 = std::min(tx0, x), tx1 = std::max(tx1, x), ty0 = std::min(ty0, y), ty1 = std::max(ty1, y);
        }
    if (option == 1) {
      EXPECT_GT(tx1 - tx0, ty1 - ty0);
    } else {
      EXPECT_GT(ty1 - ty0, tx1 - tx0);
    }
    RLSDEV(kPrinterCode);
  }
}

TEST_F(Printer, AnLprPortHandsEachFileToTheSpoolerByArgumentVector) {
  profile("office-1,winspool,lpr");
  open_printer();
  picture(1);
  RLSDEV(kPrinterCode);
  EXPECT_EQ(lpr_arguments(), (std::vector<std::string>{"-P", "office-1", "--", "KOLP-Printer-001.png"}));
  // A spooler that fails is a warning naming the file, and the file stays.
  env_.set("FAKE_LPR_STATUS", "3");
  reset_prlayer();
  open_printer();
  picture(1);
  ::testing::internal::CaptureStderr();
  RLSDEV(kPrinterCode);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("lpr failed for KOLP-Printer-002.png"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists("KOLP-Printer-002.png"));
}

TEST_F(Printer, ANameThatIsNotPlainIsNotHandedOver) {
  for (const char* name : {"Office Laser", "a;rm -rf x", "$(id)"}) {
    SCOPED_TRACE(name);
    profile(std::string(name) + ",winspool,lpr");
    reset_prlayer();
    open_printer();
    ASSERT_EQ(current_device_code(), kPrinterCode);
    picture(1);
    ::testing::internal::CaptureStderr();
    RLSDEV(kPrinterCode);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is not handed to lpr"), std::string::npos) << err;
  }
  EXPECT_FALSE(fs::exists(dir_.file("lpr.args")));
}

TEST_F(Printer, APageThatCannotBeWrittenIsAWarning) {
  profile("Office,winspool,LPT1:");
  open_printer();
  picture(1);
  // Files of this process may grow to 1000 bytes only: the page's write falls short.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ::testing::internal::CaptureStderr();
  RLSDEV(kPrinterCode);
  const std::string err = ::testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_NE(err.find("could not be written whole to KOLP-Printer-001.png"), std::string::npos) << err;
  EXPECT_TRUE(pr_documents().empty());
}

// The drivers' shared scene printed: page 1 probed for a line in its colour, a fill inside its
// outline and text ink inside the text's box; page 2 is a document of its own.
TEST_F(Printer, TheSceneIsPrintedOnTwoPages) {
  profile("Office,winspool,LPT1:");
  open_printer();
  scene::draw(kPrinterCode);
  RLSDEV(kPrinterCode);
  ASSERT_EQ(pr_documents().size(), 2U);
  ASSERT_EQ(run_program({"convert", pr_documents()[0], "-depth", "8", "scene.ppm"}, dir_.path().string()).status, 0);
  fs::create_directories(render_folder_);
  fs::copy_file(pr_documents()[0], render_folder_ / "printer-scene.png", fs::copy_options::overwrite_existing);
  const Raster page = read_ppm("scene.ppm");
  const double s = 1227.0;  // the shorter side of the drawing, in pixels
  auto at = [&](float x, float y) {
    return std::array<int, 2>{6 + static_cast<int>(s * x + 0.5), 1754 - 6 - static_cast<int>(s * y + 0.5)};
  };
  using C = std::array<int, 3>;
  const auto red = at(0.25F, scene::kLineY);
  EXPECT_EQ(page.at(red[0], red[1]), (C{255, 0, 0}));
  const scene::Box sq = scene::solid_square();
  const auto inside = at((sq.x0 + sq.x1) / 2, (sq.y0 + sq.y1) / 2);
  EXPECT_EQ(page.at(inside[0], inside[1]), (C{0, 127, 0}));
  const auto outside = at(sq.x1 + 0.005F, (sq.y0 + sq.y1) / 2);
  EXPECT_EQ(page.at(outside[0], outside[1]), (C{255, 255, 255}));
  // The hardware text's ink lies within its measured box: the height asked is the character height
  // 0.08 (98 pixels), each of the six characters advances round(0.6 x 98) = 59, capitals rise 74 and
  // descenders go 24 below the baseline.
  const auto start = at(scene::kHardwareString0[0], scene::kHardwareString0[1]);
  const std::array<int, 2> lo = {start[0], start[1] - 74}, hi = {start[0] + 6 * 59, start[1] + 24};
  int in = 0, out = 0;
  for (int y = lo[1] - 40; y <= hi[1] + 40; ++y)
    for (int x = lo[0] - 40; x <= hi[0] - 40; ++x) {
      const C p = page.at(x, y);
      if (p[0] > 100 || p[1] > 100 || p[2] > 100) continue;
      (x >= lo[0] - 1 && x <= hi[0] + 1 && y >= lo[1] - 1 && y <= hi[1] + 1 ? in : out)++;
    }
  EXPECT_GT(in, 100);
  EXPECT_EQ(out, 0);
}

}  // namespace
}  // namespace korval::testkit
