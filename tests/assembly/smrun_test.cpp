// The RUN step of the sub-modelling task on a started program: the data file TERLIX.INP of each
// scope against golden files worked out by hand, the file kept as a backup when run again, the
// refused empty scope, a stand-in TERLIX that records what it got and ends as told, the missing
// program, the removal of the scratch model (never the open model file), and data files that
// cannot be opened or written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assembly/mainprog.h"
#include "assembly/taskcmd.h"
#include "tests/assembly/session.h"

namespace korval {
namespace {

namespace fs = std::filesystem;
using testkit::has_text;
using testkit::lines_of;
using testkit::slurp;

constexpr const char* kFacts =
    "clock=2014-12-13 10:20:30;computer=PC17;user=TESTER;processor=586;os=Linux 6.1.0;"
    "adapter=00:11:22:33:44:55";

const std::string kNotFound[] = {
    "Cannot find TERLIX executable file.",
    "The file can be located on the official TAVEX directory, or defined through an",
    "environment variable named TAVEX_TERLIX."};

std::string golden(const std::string& name) {
  return slurp(std::string(KORVAL_GOLDEN_DIR) + "/" + name);
}

class SubmodellingRun : public testkit::LoopSession {
 protected:
  testkit::ScopedEnv env;
  fs::path before = fs::current_path();

  void SetUp() override {
    // No family home: the program is found only through TAVEX_TERLIX.
    env.set("KORVAL_TEST_FACTS", kFacts).set("KORVAL_INIDIR", folder.path().string()).unset("TAVEX_TERLIX");
    env.unset("TERLIX_STANDIN_EXIT").unset("TERLIX_STANDIN_SIGNAL");
    fs::current_path(folder.path());
  }
  void TearDown() override {
    fs::current_path(before);
    reset_taskcmd();
    LoopSession::TearDown();
  }

  // Starts the program (model M in the folder, the working folder) with default sub-modelling settings.
  void begin(const std::vector<std::string>& options = {}) {
    start({}, options);
    reset_taskcmd();
  }

  // Puts the stand-in TERLIX into the folder and names it in TAVEX_TERLIX; its path.
  std::string standin() {
    const std::string path = folder.file("terlix");
    fs::copy_file(KORVAL_TERLIX_STANDIN, path, fs::copy_options::overwrite_existing);
    chmod(path.c_str(), 0755);
    env.set("TAVEX_TERLIX", path);
    return path;
  }

  // Runs the step; its status.
  int run_step() {
    seen_ = output().size();
    int status = -7;
    SMRUN(status);
    return status;
  }

  // The lines the step wrote to the terminal, without their star prefix and indent.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    const std::vector<std::string> lines = output();
    for (std::size_t i = seen_; i < lines.size(); ++i) {
      std::size_t text = lines[i].find_first_not_of(" *");
      out.push_back(text == std::string::npos ? std::string() : lines[i].substr(text));
    }
    return out;
  }

  bool has(const std::string& name) const { return fs::exists(folder.file(name)); }

 private:
  std::size_t seen_ = 0;
};

// Each scope's data file, byte for byte; TERLIX runs on the closed, complete file with no
// arguments; running again keeps the previous file as TERLIX.INP.bak.
TEST_F(SubmodellingRun, WritesTheDataFileOfEachScopeAndRunsTerlix) {
  struct Case {
    const char* what;
    std::function<void(SubmodellingSettings&)> set;
    const char* golden;
  } cases[] = {
      {"defaults: every superelement", [](SubmodellingSettings&) {}, "terlix_scope0.inp"},
      {"only the listed superelements",
       [](SubmodellingSettings& s) {
         s.global_prefix = "/data/glob/";
         s.global_name = "RUN7";
         s.submodel_prefix = "sub/";
         s.submodel_name = "T12";
         s.match = 2;
         s.mixed_dofs = 2;
         s.coordinate_tolerance = 0.0F;
         s.all_included = false;
         s.scope = {{3, 1}, {12, 4}};
       },
       "terlix_scope1.inp"},
      {"all but the listed superelements",
       [](SubmodellingSettings& s) {
         s.coordinate_tolerance = 2.5F;
         s.scope = {{3, 1}};
       },
       "terlix_scope2.inp"},
  };
  std::string previous;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    begin();
    const std::string program = standin();
    c.set(submodelling_settings());
    EXPECT_EQ(run_step(), 0);
    const std::string want = golden(c.golden);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(slurp(folder.file("TERLIX.INP")), want);
    EXPECT_EQ(slurp(folder.file("TERLIX.SEEN")), want);
    EXPECT_EQ(lines_of(folder.file("TERLIX.ARGS")), std::vector<std::string>{program});
    EXPECT_FALSE(has("TERLIXEL.MOD"));  // the stand-in's scratch model is gone
    EXPECT_EQ(messages(), std::vector<std::string>{});
    if (!previous.empty()) {
      EXPECT_EQ(slurp(folder.file("TERLIX.INP.bak")), previous);
    }
    previous = want;
    fs::remove(folder.file("TERLIX.SEEN"));
    fs::remove(folder.file("TERLIX.ARGS"));
  }
}

// The tolerance in its 16 columns with six decimals; too large for the fixed form, the exponent form.
TEST_F(SubmodellingRun, ToleranceField) {
  struct Case {
    float tolerance;
    const char* field;
  } cases[] = {
      {0.001F, "        0.001000"}, {0.0F, "        0.000000"},    {123456.5F, "   123456.500000"},
      {6e-7F, "        0.000001"},  {4e-7F, "        0.000000"},   {123456792.0F, "123456792.000000"},
      {1e9F, "    1.000000E+09"},   {3.5e20F, "    3.500000E+20"},
  };
  begin();
  standin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    submodelling_settings().coordinate_tolerance = c.tolerance;
    EXPECT_EQ(run_step(), 0);
    const auto lines = lines_of(folder.file("TERLIX.INP"));
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[1], std::string(" SMCOOTOL         1") + c.field);
  }
}

// No superelement in the scope: refused before anything is written or run.
TEST_F(SubmodellingRun, EmptyScopeIsRefused) {
  begin();
  standin();
  testkit::spill(folder.file("TERLIX.INP"), "earlier\n");
  testkit::spill(folder.file("TERLIXEL.MOD"), "scratch\n");
  submodelling_settings().all_included = false;
  EXPECT_EQ(run_step(), -1);
  EXPECT_EQ(messages(), std::vector<std::string>{"No super-elements are included in scope."});
  EXPECT_EQ(slurp(folder.file("TERLIX.INP")), "earlier\n");
  EXPECT_FALSE(has("TERLIX.INP.bak"));
  EXPECT_FALSE(has("TERLIX.ARGS"));
  EXPECT_TRUE(has("TERLIXEL.MOD"));
}

// A TERLIX that fails is reported as a warning and the step as failed; the scratch model goes in
// every case.
TEST_F(SubmodellingRun, HowTerlixEndedIsReported) {
  struct Case {
    const char* exit_status;
    const char* signal;
    int status;
    std::vector<std::string> messages;
  } cases[] = {
      {"0", "", 0, {}},
      {"3", "", -1, {"TERLIX ended with exit status 3.", "Its results may be missing or incomplete."}},
      {"0", "KILL", -1, {"TERLIX was ended by signal 9.", "Its results may be missing or incomplete."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.exit_status) + c.signal);
    begin();
    standin();
    env.set("TERLIX_STANDIN_EXIT", c.exit_status).set("TERLIX_STANDIN_SIGNAL", c.signal);
    EXPECT_EQ(run_step(), c.status);
    EXPECT_TRUE(has("TERLIX.ARGS"));
    EXPECT_EQ(messages(), c.messages);
    EXPECT_FALSE(has("TERLIXEL.MOD"));
    fs::remove(folder.file("TERLIX.ARGS"));
  }
}

// A TERLIX that is not found (no variable, a missing file, a file that may not be executed, no
// family home): the message; the data file is written and the scratch model removed all the same.
TEST_F(SubmodellingRun, MissingProgram) {
  const std::string plain = folder.file("plain");
  testkit::spill(plain, "#!/bin/sh\nexit 0\n");
  chmod(plain.c_str(), 0644);
  for (const std::string& variable : {std::string(), folder.file("nothing"), plain}) {
    SCOPED_TRACE(variable);
    begin();
    if (variable.empty())
      env.unset("TAVEX_TERLIX");
    else
      env.set("TAVEX_TERLIX", variable);
    testkit::spill(folder.file("TERLIXEL.MOD"), "scratch\n");
    EXPECT_EQ(run_step(), -1);
    EXPECT_EQ(messages(), std::vector<std::string>(std::begin(kNotFound), std::end(kNotFound)));
    EXPECT_EQ(slurp(folder.file("TERLIX.INP")), golden("terlix_scope0.inp"));
    EXPECT_FALSE(has("TERLIXEL.MOD"));
  }
}

// Only the file TERLIXEL.MOD in the working folder goes: not others like it, not a folder of that
// name, and never the open model file of that name.
TEST_F(SubmodellingRun, RemovesOnlyTheScratchModel) {
  begin();
  standin();
  for (const char* name : {"terlixel.mod", "TERLIXEL.MOD.bak", "XTERLIXEL.MOD"})
    testkit::spill(folder.file(name), "keep\n");
  EXPECT_EQ(run_step(), 0);
  EXPECT_FALSE(has("TERLIXEL.MOD"));
  for (const char* name : {"terlixel.mod", "TERLIXEL.MOD.bak", "XTERLIXEL.MOD"})
    EXPECT_TRUE(has(name)) << name;

  fs::create_directory(folder.file("TERLIXEL.MOD"));
  EXPECT_EQ(run_step(), 0);
  EXPECT_TRUE(fs::is_directory(folder.file("TERLIXEL.MOD")));
  fs::remove(folder.file("TERLIXEL.MOD"));

  // The model itself is TERLIXEL.MOD in the working folder.
  begin({"/NAME=TERLIXEL"});
  standin();
  ASSERT_TRUE(model_is_open());
  const auto bytes = fs::file_size(folder.file("TERLIXEL.MOD"));
  EXPECT_EQ(run_step(), 0);
  ASSERT_TRUE(has("TERLIXEL.MOD"));
  EXPECT_EQ(fs::file_size(folder.file("TERLIXEL.MOD")), bytes);
  save_model();
  start({}, {"/NAME=TERLIXEL", "/STATUS=OLD"});  // the saved model opens again
}

// A data file that cannot be opened (its backup name is taken by a folder): the message, and
// nothing else changes.
TEST_F(SubmodellingRun, DataFileThatCannotBeOpened) {
  begin();
  standin();
  testkit::spill(folder.file("TERLIX.INP"), "earlier\n");
  fs::create_directories(folder.file("TERLIX.INP.bak/full"));
  testkit::spill(folder.file("TERLIXEL.MOD"), "scratch\n");
  EXPECT_EQ(run_step(), -1);
  EXPECT_EQ(messages(), std::vector<std::string>{"Error opening data inpu file to TERLIX."});
  EXPECT_EQ(slurp(folder.file("TERLIX.INP")), "earlier\n");
  EXPECT_FALSE(has("TERLIX.ARGS"));
  EXPECT_TRUE(has("TERLIXEL.MOD"));
}

// A data file that cannot be written whole (the file-size limit stops it): TERLIX does not run on
// an incomplete file, and the file is not left behind.
TEST_F(SubmodellingRun, DataFileThatCannotBeWrittenWhole) {
  begin();
  standin();
  auto& s = submodelling_settings();
  for (int i = 1; i <= kMostScopePairs; ++i) s.scope.emplace_back(i, i);  // about 30 KB of pairs
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 16384;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  const int status = run_step();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"Error writing data input file to TERLIX.", "38:ERROR DURING WRITE"}));
  EXPECT_FALSE(has("TERLIX.INP"));
  EXPECT_FALSE(has("TERLIX.ARGS"));
}

}  // namespace
}  // namespace korval
