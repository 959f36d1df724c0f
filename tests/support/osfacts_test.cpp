#include "platform/osfacts.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace korval::platform;
namespace fs = std::filesystem;

namespace {

// Gives each test its own ini folder and seam, and puts the environment back afterwards.
class PlatformFacts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    env_.set("KORVAL_INIDIR", dir_.string()).unset("KORVAL_TEST_FACTS");
  }
  void seam(const std::string& text) { env_.set("KORVAL_TEST_FACTS", text); }
  void ini(const std::string& file, const std::string& text) {
    std::ofstream(dir_ / file) << text;
    reset_facts();
  }

  korval::testkit::TempDir tmp_{"facts"};
  fs::path dir_ = tmp_.path();
  korval::testkit::ScopedEnv env_;
};

}  // namespace

TEST_F(PlatformFacts, SeamFixesEveryFact) {
  seam(
      "clock=2014-12-13 10:20:30; computer=PC17;user=TESTER;processor=586;os=Linux 6.1.0;"
      "adapter=00:11:22:33:44:55,0a:0B:0c:0d:0e:ff");
  LocalTime t = local_time();
  EXPECT_EQ(t.year, 2014);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 13);
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 20);
  EXPECT_EQ(t.second, 30);
  EXPECT_EQ(t.hundredths, 0);
  EXPECT_EQ(process_seconds(), 0.0);
  EXPECT_EQ(elapsed_seconds(), 0.0);
  EXPECT_EQ(computer_name(), "PC17");
  EXPECT_EQ(user_name(), "TESTER");
  EXPECT_EQ(processor_text(), "586");
  EXPECT_EQ(os_text(), "Linux 6.1.0");
  auto a = adapter_addresses();
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], (std::array<std::uint8_t, 6>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(a[1], (std::array<std::uint8_t, 6>{0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0xff}));

  seam("adapter=none");
  EXPECT_TRUE(adapter_addresses().empty());
}

TEST_F(PlatformFacts, UnreadableSeamValuesKeepTheRealFacts) {
  seam("");
  const std::string real_computer = computer_name();
  const std::string real_os = os_text();
  const auto real_adapters = adapter_addresses();
  for (const auto& a : real_adapters) {
    EXPECT_FALSE(a == (std::array<std::uint8_t, 6>{}));  // all-zero addresses are skipped
  }
  seam("clock=2014-13-01 10:20:30;adapter=00:11:22;bogus;os");
  EXPECT_EQ(computer_name(), real_computer);
  EXPECT_EQ(os_text(), real_os);
  EXPECT_EQ(adapter_addresses(), real_adapters);
  LocalTime t = local_time();
  EXPECT_GE(t.year, 2020);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.hundredths, 99);
}

TEST_F(PlatformFacts, RealFactsOfThisSystem) {
  EXPECT_EQ(elapsed_seconds(), 0.0);  // the elapsed clock counts from its first reading
  EXPECT_GE(elapsed_seconds(), 0.0);
  EXPECT_GE(process_seconds(), 0.0);
  EXPECT_EQ(os_text().rfind("Linux ", 0), 0u) << os_text();
  EXPECT_LE(computer_name().size(), 50u);
}

TEST_F(PlatformFacts, ProfileStringReadsIniFiles) {
  ini("test.ini",
      "; comment\n"
      "[Other]\n"
      "Key=wrong\n"
      "[ general ]\r\n"
      "  key  =  first value  \r\n"
      "KEY=second\n"
      "Quoted=\"a b\"\n"
      "Empty=\n");
  EXPECT_EQ(profile_string("test.ini", "GENERAL", "Key", "notfound"), "first value");
  EXPECT_EQ(profile_string("test.ini", "General", "quoted", "notfound"), "a b");
  EXPECT_EQ(profile_string("test.ini", "General", "Empty", "notfound"), "");
  EXPECT_EQ(profile_string("test.ini", "General", "Missing", "notfound"), "notfound");
  EXPECT_EQ(profile_string("test.ini", "Nowhere", "Key", "dflt"), "dflt");
  EXPECT_EQ(profile_string("absent.ini", "General", "Key", "dflt"), "dflt");
}

TEST_F(PlatformFacts, FamilyHomeFromMeridolaElseTavex) {
  EXPECT_FALSE(family_home().has_value());

  ini("tavex.ini", "[Tavex]\nTAVEX_HOME=\n");
  EXPECT_FALSE(family_home().has_value());  // a blank home would put files at the root

  ini("tavex.ini", "[Tavex]\nTAVEX_HOME=/opt/tavex\n");
  EXPECT_EQ(family_home(), "/opt/tavex");

  ini("meridola.ini", "[General]\nMERIDOLA_HOME=notfound\n");
  EXPECT_EQ(family_home(), "/opt/tavex");  // "notfound" is the missing value

  ini("meridola.ini", "[General]\nmeridola_home=/opt/meridola/\n");
  EXPECT_EQ(family_home(), "/opt/meridola/");

  ini("meridola.ini", "[General]\nMERIDOLA_HOME=/" + std::string(300, 'x') + "\n");
  EXPECT_EQ(family_home()->size(), 255u);
}

TEST_F(PlatformFacts, ResolveLogicalName) {
  EXPECT_EQ(resolve_logical_name("TAVEX:KORVAL.MSG"), "TAVEX:KORVAL.MSG");  // no home known

  ini("tavex.ini", "[Tavex]\nTAVEX_HOME=/opt/tavex\n");
  struct Case {
    const char* name;
    const char* expect;
  } cases[] = {
      {"TAVEX:KORVAL.MSG", "/opt/tavex/KORVAL.MSG"},
      {"tavex:/KORVAL.MSG", "/opt/tavex/KORVAL.MSG"},
      {"T_X-1:a:b", "/opt/tavex/a:b"},
      {"C:\\DATA\\X.MOD", "C:\\DATA\\X.MOD"},  // a drive letter stays
      {"KORVAL.MSG", "KORVAL.MSG"},
      {"/tmp/a:b", "/tmp/a:b"},
      {":X", ":X"},
      {"TAVEX", "TAVEX"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_logical_name(c.name), c.expect) << c.name;

  ini("tavex.ini", "[Tavex]\nTAVEX_HOME=/opt/tavex/\n");
  EXPECT_EQ(resolve_logical_name("TAVEX:KORVAL.MSG"), "/opt/tavex/KORVAL.MSG");
}
