#include "support/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/osfacts.h"
#include "shell/args.h"
#include "support/fixtext.h"
#include "support/ident.h"
#include "tests/testkit/testkit.h"

using namespace korval;
namespace fs = std::filesystem;

namespace {

// Gives each test its own folder, seam and settings, and puts the environment back afterwards.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    env_.unset("KORVAL_TEST_FACTS").unset("KORVAL_SETTINGS").set("KORVAL_INIDIR", dir_.string());
    start_over();
    std::string name = "KORVAL";
    PRGNAM("PUT", name);
  }
  void TearDown() override {
    start_over();
    reset_ident();
  }
  void start_over() {
    platform::reset_facts();
    reset_settings();
    ResetArguments();
  }
  void facts(const std::string& text) {
    env_.set("KORVAL_TEST_FACTS", text);
    reset_settings();
  }
  // Writes text as the settings file and loads it; returns the number of lines kept.
  int settings(const std::string& text) {
    fs::path path = dir_ / "test.set";
    std::ofstream(path, std::ios::binary) << text;
    return load_settings_file(path.string());
  }
  static std::vector<std::string> fields(std::size_t n, std::size_t w) {
    return std::vector<std::string>(n, std::string(w, '#'));
  }
  static std::vector<std::string> padded(std::vector<std::string> values, std::size_t w) {
    for (std::string& v : values) v = fixtext::pad(v, w);
    return values;
  }

  testkit::TempDir tmp_{"settings"};
  fs::path dir_ = tmp_.path();
  testkit::ScopedEnv env_;
};

std::string lookup_file() {
  return "INSTALLATION Test Site  Oslo\n"
         "KEYA v1 v2\n"
         " v3   v4\n"
         "    v5\n"
         "KEYB x\n"
         "MSIZEX 5\n"
         "MSIZE 7\n"
         "TAIL:word rest\n"
         "TAIL2: the rest of it\r\n"
         "CUT " +
         std::string(80, 'x') + "\n";
}

}  // namespace

TEST_F(SettingsTest, GetWithContinuationLines) {
  ASSERT_EQ(settings(lookup_file()), 10);
  struct Case {
    const char* key;
    std::size_t n, w;
    int count;
    std::vector<std::string> expect;
  } cases[] = {
      {"KEYA", 3, 2, 3, {"v1", "v2", "v3"}},
      {"KEYA", 7, 4, 5, {"v1", "v2", "v3", "v4", "v5", ",", ","}},
      {"KEYB   ", 1, 3, 1, {"x"}},
      {"INSTALLATION", 4, 3, 3, {"Tes", "Sit", "Osl", ","}},
      {"MSIZE", 2, 5, 1, {"7", ","}},  // MSIZEX is no match
      {"MSIZ", 1, 5, 0, {","}},
      {"keya", 1, 5, 0, {","}},  // keys are compared exactly
      {"NOWHERE", 1, 8, 0, {","}},
      {"CUT", 1, 100, 1, {std::string(66, 'x')}},  // the line was cut at 70
  };
  for (const Case& c : cases) {
    auto out = fields(c.n, c.w);
    EXPECT_EQ(CFGGET("GET", c.key, out), c.count) << c.key;
    EXPECT_EQ(out, padded(c.expect, c.w)) << c.key;
  }
}

TEST_F(SettingsTest, IdentsTailAndUnknownOperation) {
  settings(lookup_file());
  struct Case {
    const char* op;
    const char* key;
    std::size_t n, w;
    int count;
    std::vector<std::string> expect;
  } cases[] = {
      {"IDENTS", "MSIZE", 3, 8, 2, {"MSIZEX", "MSIZE", ","}},
      {"IDENTS", "KEY", 1, 8, 1, {"KEYA"}},
      {"IDENTS", "CUT", 1, 80, 1, {"CUT"}},
      {"GET-TAIL", "TAIL", 2, 20, 1, {"word", ","}},
      {"GET-TAIL", "TAIL2", 1, 20, 1, {" the rest of it"}},
      {"GET-TAIL", "KEYA", 1, 20, 0, {","}},
      {"get", "KEYA", 2, 4, 0, {",", ","}},
  };
  for (const Case& c : cases) {
    auto out = fields(c.n, c.w);
    EXPECT_EQ(CFGGET(c.op, c.key, out), c.count) << c.op << " " << c.key;
    EXPECT_EQ(out, padded(c.expect, c.w)) << c.op << " " << c.key;
  }
}

TEST_F(SettingsTest, LoadingLimitsAndLocation) {
  std::string many;
  for (int i = 1; i <= 2100; ++i) many += "L" + std::to_string(i) + " v\n";
  EXPECT_EQ(settings(many), 1999);
  auto out = fields(1, 4);
  EXPECT_EQ(CFGGET("GET", "L1999", out), 1);
  EXPECT_EQ(CFGGET("GET", "L2000", out), 0);

  EXPECT_EQ(load_settings_file((dir_ / "missing.set").string()), 0);
  EXPECT_EQ(CFGGET("GET", "L1", out), 0);

  EXPECT_EQ(load_settings(), 0);  // no variable, no family home
  std::ofstream(dir_ / "tavex.ini") << "[Tavex]\nTAVEX_HOME=" << dir_.string() << "\n";
  std::ofstream(dir_ / "tavex.set") << "HOME 1\n";
  platform::reset_facts();
  EXPECT_EQ(load_settings(), 1);
  EXPECT_EQ(CFGGET("GET", "HOME", out), 1);

  std::ofstream(dir_ / "other.set") << "A 1\nB 2\n";
  env_.set("KORVAL_SETTINGS", (dir_ / "other.set").string());
  EXPECT_EQ(load_settings(), 2);
}

TEST_F(SettingsTest, MemorySizes) {
  struct Case {
    const char* settings;
    const char* computer;
    const char* purpose;
    int size;
  } cases[] = {
      {"MSIZE-KORVAL-WORK 400000\nMSIZE 100000\n", "PC17", "WORK", 400000},
      {"MSIZE-KORVAL-WORK 400000\nMSIZE 100000\n", "PC17", "BUFFER", 100000},
      {"MSIZE-KORVAL-WORK 300000 PC17=900000\n", "PC17", "WORK", 900000},
      {"MSIZE-KORVAL-WORK 300000 PC17=900000\n", "PC18", "WORK", 300000},
      {"MSIZE-KORVAL-WORK 300000 PC17=900000\n", "PC1", "WORK", 300000},
      {"MSIZE-KORVAL-WORK PC17=900000\nMSIZE-KORVAL 5000\nMSIZE 100\n", "OTHER", "WORK", 5000},
      {"MSIZE-KORVAL-WORK PC17=900000\nMSIZE 100 OTHER=7\n", "OTHER", "WORK", 7},
      {"MSIZE-KORVAL-WORK PC17=900000\nMSIZE 100 OTHER=7\n", "PC18", "WORK", 100},
      {"MSIZE-KORVAL-WORK\n PC17=900000\n", "PC17", "WORK", 900000},  // continuation line
      {"MSIZE PC17=1 PC17=2\n", "PC17", "", 2},                       // a later match replaces
      {"MSIZE-KORVAL- 7\nMSIZE-KORVAL 8\n", "PC17", "", 8},           // blank purpose: no key 1
      {"MSIZE 4.0E3\n", "PC17", "WORK", 4000},
      {"MSIZE 1.5\n", "PC17", "WORK", 0},
      {"MSIZE 3000000000\n", "PC17", "WORK", 0},  // beyond the int range
      {"MSIZE PC17=abc 9\n", "PC17", "WORK", 0},
      {"MSIZE-KORVAL-WORK , PC17=0\nMSIZE -5\n", "PC17", "WORK", -5},
      {"", "PC17", "WORK", 0},
  };
  for (const Case& c : cases) {
    facts(std::string("computer=") + c.computer);
    settings(c.settings);
    EXPECT_EQ(GETMSZ(c.purpose), c.size) << c.settings << " on " << c.computer << " for " << c.purpose;
  }
}

TEST_F(SettingsTest, NamedParameters) {
  std::string v = "ONE";
  NAMPAR("PUT", "NAME-A", v);
  v = "TWO";
  NAMPAR("PUT", "NAME-B", v);
  v = "THREE";
  NAMPAR("PUT", "NAME-A", v);  // replaces

  std::string out(8, '#');
  NAMPAR("GET", "NAME-A", out);
  EXPECT_EQ(out, "THREE   ");
  NAMPAR("GET", "name-a", out);  // names are compared exactly
  EXPECT_EQ(out, "        ");
  std::string narrow(2, '#');
  NAMPAR("GET", "NAME-B", narrow);
  EXPECT_EQ(narrow, "TW");

  std::string long_value(120, 'v');
  NAMPAR("PUT", std::string(90, 'N') + "EXTRA", long_value);  // compared over 90 characters
  std::string wide(100, '#');
  NAMPAR("GET", std::string(90, 'N'), wide);
  EXPECT_EQ(wide, std::string(90, 'v') + std::string(10, ' '));

  for (int i = 4; i <= 100; ++i) {
    v = "V" + std::to_string(i);
    NAMPAR("PUT", "NAME-" + std::to_string(i), v);
  }
  v = "LOST";
  NAMPAR("PUT", "NAME-101", v);  // the 101st name is dropped
  NAMPAR("GET", "NAME-101", out);
  EXPECT_EQ(out, "        ");
  NAMPAR("GET", "NAME-100", out);
  EXPECT_EQ(out, "V100    ");
  v = "FOUR";
  NAMPAR("PUT", "NAME-A", v);  // a known name still takes a new value
  NAMPAR("GET", "NAME-A", out);
  EXPECT_EQ(out, "FOUR    ");
}

TEST_F(SettingsTest, InstallationName) {
  std::string out(80, '#');
  INSTPR();
  NAMPAR("GET", "INSTALLATION", out);
  EXPECT_TRUE(fixtext::is_blank(out));  // no setting, nothing stored

  settings("INSTALLATION Test Site\n Oslo\n");
  INSTPR();
  NAMPAR("GET", "INSTALLATION", out);
  EXPECT_EQ(fixtext::trim(out), "Test Site Oslo");

  settings("INSTALLATION " + std::string(50, 'a') + "\n " + std::string(40, 'b') + "\n C\n");
  INSTPR();
  NAMPAR("GET", "INSTALLATION", out);
  EXPECT_EQ(out, std::string(50, 'a') + " " + std::string(29, 'b'));  // cut at 80, then no more
}

TEST_F(SettingsTest, SystemIdentificationFromTheSeam) {
  facts(
      "clock=2014-12-13 10:20:30;computer=PC17;user=ABCDEFGHIJKLMNOPQRSTUVWXYZ;processor=586;"
      "os=Linux 6.1.0;adapter=00:11:22:33:44:55");
  std::string inst(50, '#'), proc(50, '#'), os(50, '#');
  int id = 0;
  bool upper = true;
  SYSIDN(inst, proc, os, id, upper);
  EXPECT_EQ(fixtext::trim(inst), ", PC17");
  EXPECT_EQ(fixtext::trim(proc), "586");
  EXPECT_EQ(fixtext::trim(os), "Linux 6.1.0");
  EXPECT_EQ(id, 0x33225544);
  EXPECT_FALSE(upper);

  std::string name(30, '#');
  USRNAM(name);
  EXPECT_EQ(name, "ABCDEFGHIJKLMNOPQRST          ");
  ACCNAM(name);
  EXPECT_TRUE(fixtext::is_blank(name));

  // Kept from the first call, whatever the system says later.
  env_.set("KORVAL_TEST_FACTS", "computer=OTHER;adapter=none");
  settings("INSTALLATION Site\nLETTER-CASE UPPER\n");
  std::string narrow(4, '#');
  SYSIDN(narrow, proc, os, id, upper);
  EXPECT_EQ(narrow, ", PC");
  EXPECT_EQ(id, 0x33225544);
  EXPECT_FALSE(upper);

  CMPNAM(name);
  EXPECT_EQ(fixtext::trim(name), "PC17");
  USRNAM(name);
  EXPECT_EQ(fixtext::trim(name), "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(SettingsTest, MachineIdAndInstallationText) {
  struct Case {
    const char* facts;
    std::string settings;
    const char* installation;
    int id;
    bool upper;
  } cases[] = {
      // the last adapter counts; the top bit is cleared
      {"computer=PC17;adapter=00:11:22:33:44:55,00:00:00:ff:01:00", "", ", PC17", 0x7F000001, false},
      // the last adapter does not answer: the first that does counts
      {"computer=PC17;adapter=00:00:00:00:00:00,00:11:22:33:44:55,00:00:00:ff:01:00,00:00:00:00:00:00", "",
       ", PC17", 0x33225544, false},
      {"computer=PC17;adapter=00:00:00:00:00:00;clock=2014-12-13 10:20:30", "", ", PC17", 20141213, false},
      {"computer=PC17;adapter=none;clock=2014-12-13 10:20:30", "", ", PC17", 20141213, false},
      {"computer=PC17;adapter=none;clock=2014-12-13 10:20:30", "INSTALLATION Main Site\nLETTER-CASE UPPER\n",
       "Main PC17", 20141213, true},
      {"computer=PC17;adapter=none;clock=2014-12-13 10:20:30",
       "INSTALLATION " + std::string(46, 's') + "\nLETTER-CASE upper\n", nullptr, 20141213, false},
  };
  for (const Case& c : cases) {
    facts(c.facts);
    settings(c.settings);
    std::string inst(50, '#'), proc(50, '#'), os(50, '#');
    int id = 0;
    bool upper = !c.upper;
    SYSIDN(inst, proc, os, id, upper);
    // the computer name is added only when it fits in the 50 characters
    EXPECT_EQ(fixtext::trim(inst), c.installation ? std::string(c.installation) : std::string(46, 's'));
    EXPECT_EQ(id, c.id) << c.facts;
    EXPECT_EQ(upper, c.upper) << c.settings;
    EXPECT_EQ(LETCAS(), c.upper);
  }
}

TEST_F(SettingsTest, BatchModeFromRunMode) {
  EXPECT_FALSE(BATCHM());

  reset_settings();
  ParseArguments("KORVAL", "/RUN-MODE=batch");
  EXPECT_TRUE(BATCHM());

  reset_settings();
  ResetArguments();
  ParseArguments("KORVAL", "/RUN-MODE=INTERACTIVE");
  EXPECT_FALSE(BATCHM());
}

TEST(SettingsProgramName, PutAndGet) {
  reset_ident();
  std::string name(20, '#');
  PRGNAM("GET", name);
  EXPECT_TRUE(fixtext::is_blank(name));

  std::string put = "KORVAL";
  PRGNAM("PUT", put);
  put = "OTHER";
  PRGNAM("p", put);  // a second PUT replaces the first
  put = "      ";
  PRGNAM("PUT", put);  // a blank name is ignored
  std::string got(8, '#');
  PRGNAM("GET", got);
  EXPECT_EQ(got, "OTHER   ");
  std::string wide(30, '#');
  put = std::string(25, 'N');
  PRGNAM("PUT", put);  // kept to 20 characters
  PRGNAM("anything", wide);
  EXPECT_EQ(wide, std::string(20, 'N') + std::string(10, ' '));
  reset_ident();
}
