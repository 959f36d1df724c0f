// The plot files of the whole run tests/e2e/cases/graphics_display_plot,
// written again by the program and checked by readers that know nothing of
// KORVAL: ghostscript runs and renders the PostScript page, hp2xx the HP-GL/2
// file, the CGM decoder both CGM encodings, the Fortran reader the plot file
// and pngcheck the screen's last snapshot. Probes on the rendered page and on
// the snapshot find the title block's frame, element edges in the element
// colour and the axis cross.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/drivers/cgm_decoder.h"
#include "tests/drivers/pngread.h"
#include "tests/drivers/renderers.h"
#include "tests/drivers/validators.h"
#include "tests/testkit/testkit.h"

extern char** environ;

namespace korval {
namespace {

namespace fs = std::filesystem;

// Runs the program as the case describes it (its args, its stdin, its files) in a fresh folder, in
// the fixed environment of the whole runs.
class CasePlots : public ::testing::Test {
 protected:
  static inline testkit::TempDir* folder = nullptr;
  static inline int status = -1;

  static void SetUpTestSuite() {
    folder = new testkit::TempDir("plots");
    const fs::path cases = KORVAL_E2E_CASES;
    const fs::path the_case = cases / "graphics_display_plot";
    for (const auto& e : fs::directory_iterator(the_case / "files"))
      fs::copy_file(e.path(), fs::path(folder->path()) / e.path().filename());
    std::vector<std::string> argv = {KORVAL_PROGRAM};
    std::ifstream args(the_case / "args");
    for (std::string line; std::getline(args, line);) argv.push_back(line);
    const std::string home = folder->file("home");
    fs::create_directories(home);
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "HOME=" + home,
        "KORVAL_INIDIR=" + home,
        "KORVAL_WINDOW_LOG=" + folder->file("windows.log"),
        "KORVAL_TEST_FACTS=clock=2014-12-13 10:20:30;computer=PC17;user=TESTER;processor=586;os=Linux "
        "6.1.0;adapter=00:11:22:33:44:55",
        "LC_ALL=C", "KORVAL_SNAPSHOT_DIR=."};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (the_case / "stdin").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, folder->file("stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, folder->file("stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder->path().c_str());
    std::vector<char*> a, e;
    for (std::string& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (std::string& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()) == 0) {
      int w = 0;
      waitpid(pid, &w, 0);
      status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }

  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }

  static std::string file(std::string_view name) { return folder->file(name); }
};

TEST_F(CasePlots, TheRunEndsWell) {
  EXPECT_EQ(status, 0) << testkit::slurp(file("stderr"));
  for (const char* name : {"M.PLO", "M.PS", "M.HPG2", "M.CGM", "M.CGMT"})
    EXPECT_TRUE(fs::exists(file(name))) << name;
}

// The landscape page: ghostscript runs it without a word, and its rendering shows the title block
// (its frame along the sheet), the mesh in its colour and the block's axis cross.
TEST_F(CasePlots, ThePostScriptPageShowsBlockMeshAndAxes) {
  KORVAL_NEED_PROGRAM("gs");
  const testkit::ProgramRun run = testkit::gs_run(file("M.PS"), folder->path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::vector<int> box = testkit::gs_bbox(file("M.PS"), folder->path());
  ASSERT_EQ(box.size(), 4u);
  const testkit::Raster page = testkit::gs_render(file("M.PS"), folder->path(), 1, 50, file("page.png"));
  testkit::keep_for_a_look(file("page.png"));
  ASSERT_GT(page.width, 0);
  // A4 at 50 dpi: 413 x 585. The block lies turned along the top of the sheet: its long frame line
  // below it crosses the sheet at about a third of the height.
  int frame_rows = 0;
  for (int y = 100; y < 260; ++y)
    if (page.ink(30, y, page.width - 30, y + 1) > page.width * 3 / 4) ++frame_rows;
  EXPECT_GE(frame_rows, 1) << "no frame line across the sheet";
  // The mesh below the block: element edges in the element colour (a red), none of it above.
  int red = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const auto p = page.at(x, y);
      if (p[0] > 150 && p[1] < 90 && p[2] < 90) ++red;
    }
  EXPECT_GT(red, 100);
  EXPECT_FALSE(page.colour_near(page.width / 2, 40, 30, {200, 0, 0}, 60)) << "mesh inside the block";
  // The axis cross sits in the block's text box, in the upper right quarter of the sheet.
  EXPECT_GT(page.ink(page.width / 2, 0, page.width, page.height / 3), 50);
}

// The screen at the end of the run: the last DISPLAY, rotated, with its axis cross in the lower left.
TEST_F(CasePlots, TheSnapshotShowsTheLastDisplay) {
  KORVAL_NEED_PROGRAM("pngcheck");
  const std::string png = file("screen-0001.png");
  const testkit::ProgramRun check = testkit::run_program({"pngcheck", "-q", png}, folder->path());
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  testkit::keep_for_a_look(png);
  const testkit::Raster r = testkit::read_png(png);
  ASSERT_GT(r.width, 0);
  // Element edges in a red, in the middle band of the window.
  int red = 0;
  for (int y = r.height / 4; y < 3 * r.height / 4; ++y)
    for (int x = 0; x < r.width; ++x) {
      const auto p = r.at(x, y);
      if (p[0] > 150 && p[1] < 90 && p[2] < 90) ++red;
    }
  EXPECT_GT(red, 200);
  // The axis cross: light strokes near the lower-left corner on the black ground.
  int light = 0;
  for (int y = 3 * r.height / 4; y < r.height - 5; ++y)
    for (int x = 5; x < r.width / 4; ++x) {
      const auto p = r.at(x, y);
      if (p[0] > 150 && p[1] > 150 && p[2] > 150) ++light;
    }
  EXPECT_GT(light, 20);
}

TEST_F(CasePlots, TheHpgl2FileRenders) {
  KORVAL_NEED_PROGRAM("hp2xx");
  testkit::PlotWindow w;
  w.x0 = 0, w.x1 = 8400, w.y0 = 0, w.y1 = 11880;
  w.width_mm = 210, w.height_mm = 297, w.dpi = 50;
  testkit::ProgramRun run;
  const testkit::Raster r = testkit::hp2xx_render(file("M.HPG2"), folder->path(), w, file("hpgl2.png"), &run);
  ASSERT_GT(r.width, 0) << run.err;
  EXPECT_GT(r.ink(0, 0, r.width, r.height), 200);
}

TEST_F(CasePlots, BothCgmEncodingsDecode) {
  for (const auto& [name, encoding] : {std::pair{"M.CGM", testkit::cgm::Encoding::Binary},
                                       std::pair{"M.CGMT", testkit::cgm::Encoding::ClearText}}) {
    SCOPED_TRACE(name);
    const testkit::cgm::Metafile m = testkit::cgm::decode(encoding, testkit::slurp(file(name)));
    EXPECT_TRUE(m.valid()) << m.report();
    // The plot, and the picture the clear after it begins, which the end leaves empty.
    EXPECT_EQ(m.all(0, testkit::cgm::detail::kBeginPicture).size(), 2u);
    EXPECT_GT(m.all(4, 1).size(), 20u) << "the mesh and the block as polylines";
  }
}

TEST_F(CasePlots, ThePlotFileReadsBack) {
  KORVAL_NEED_PROGRAM("gfortran");
  const std::string reader = file("reader");
  const testkit::ProgramRun compile = testkit::run_program(
      {"gfortran", "-o", reader, std::string(KORVAL_DRIVER_TESTS) + "/plotfile_reader.f90"}, folder->path());
  ASSERT_EQ(compile.status, 0) << compile.err;
  const testkit::ProgramRun run = testkit::run_program({reader, file("M.PLO")}, folder->path());
  EXPECT_EQ(run.status, 0) << run.out;
  int records = 0;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("record ")) ++records;
  EXPECT_GT(records, 1);
}

}  // namespace
}  // namespace korval
