/*
 * Fills an emptied registry through KRVREG and reads the records back with GetVersionField, where
 * the first argument picks the field and VERSION_n picks the module by its place in the order.
 * KRVVER is also called directly, to see how the program's own texts fill the caller's strings.
 */
#include "assembly/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/registry.h"
#include "support/utility.h"

namespace korval {
namespace {

// The registry outlives a single test, so it is emptied before each one and again afterwards,
// which keeps these records from reaching later tests in the same process.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRegistry();
    reset_utility();
  }
  void TearDown() override {
    ResetRegistry();
    reset_utility();
  }
};

// Every module's record lands under its fixed number.
TEST_F(Startup, RegistersTheModulesInTheirFixedOrder) {
  const char* order[] = {"KORVAL", "RANKO",  "BELTUR", "VIMO",   "HARPEN", "TOGRIM", "SULVAN",
                         "OKTENA", "NUMBRA", "QUIRNA", "PELDOR", "KARVIN", "MOSKEL", "FALDOR"};
  KRVREG();
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(GetVersionField("P", "VERSION_" + std::to_string(i)), order[i]);
  }
  // Numbering starts at 0, so 14 modules end at VERSION_13; a fifteenth registration would fail
  // here.
  EXPECT_FALSE(GetVersionField("P", "VERSION_14").has_value());
}

TEST_F(Startup, TheProgramsOwnRecordIsVersionZero) {
  KRVREG();
  EXPECT_EQ(GetVersionField("Version", "VERSION_0"), "7.5-01");
  EXPECT_EQ(GetVersionField("S", "VERSION_0"), "Preprocessor for Assembly of Super Elements");
  EXPECT_EQ(GetVersionField("D", "VERSION_0"), "13-MAY-2014");
  EXPECT_EQ(GetVersionField("V", "VERSION_6"), "6.1-07");  // the message module's own record
  EXPECT_EQ(GetVersionField("S", "VERSION_2"), "HBXS Command Input Library");
  EXPECT_EQ(GetVersionField("V", "VERSION_2"), "7.1-03");
  EXPECT_EQ(GetVersionField("V", "VERSION_5"), "5.5-02");  // the file system
  EXPECT_EQ(GetVersionField("S", "VERSION_4"), "TAVEX PUT/GET library");
  EXPECT_EQ(GetVersionField("V", "VERSION_4"), "7.4-02");
  EXPECT_EQ(GetVersionField("V", "VERSION_9"), "2.1-04");  // the in-memory B-tree
  EXPECT_EQ(GetVersionField("D", "VERSION_9"), "13-MAY-2014");
  EXPECT_EQ(GetVersionField("S", "VERSION_8"), "HBXS Mathematical Library");
  EXPECT_EQ(GetVersionField("V", "VERSION_8"), "5.3-10");
  EXPECT_EQ(GetVersionField("S", "VERSION_3"), "TAVEX Picture Module");  // the picture module's own record
  EXPECT_EQ(GetVersionField("S", "VERSION_7"), "TAVEX low-level print module");
}

// Fields narrower than the texts get them cut, wider ones blank-padded.
TEST_F(Startup, KrvverCutsAndPadsToTheCallersFields) {
  // Each string's length on entry is its field width, and the '?' filler exposes positions left
  // unwritten: "7.5-01" in 10 columns must end in four blanks.
  std::string name(4, '?'), description(10, '?'), version(10, '?'), f4(3, '?'), f5(3, '?'), date(11, '?');
  KRVVER(name, description, version, f4, f5, date);
  EXPECT_EQ(name, "KORV");
  EXPECT_EQ(description, "Preprocess");
  EXPECT_EQ(version, "7.5-01    ");
  EXPECT_EQ(f4, "   ");
  EXPECT_EQ(f5, "   ");
  EXPECT_EQ(date, "13-MAY-2014");
}

TEST_F(Startup, RegistrationClearsTheWindUpFlag) {
  // Set first, so that the false read below comes from KRVREG and not from the fixture's reset.
  WUPSET();
  KRVREG();
  EXPECT_FALSE(WUPGET());
}

}  // namespace
}  // namespace korval
