// The SET command through the command loop on a real model: the limits of the tolerances, the
// print settings, the command-input file (from the terminal only), the journalling switches, the
// coordinate index rebuilt under a new tolerance, and the switch to another model file and back.
#include "assembly/setcmd.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "assembly/cmdloop.h"
#include "assembly/current.h"
#include "assembly/mainprog.h"
#include "assembly/params.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "tests/assembly/session.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;
using testkit::spill;

class SetCommand : public testkit::LoopSession {
 protected:
  static float real(int number) {
    float value = 0.0F;
    GETR(number, value);
    return value;
  }
  static int integer(int number) {
    int value = 0;
    return GETI(number, value);
  }
  static std::string text(int number) {
    std::string value(260, ' ');
    GETC(number, value, 260);
    return std::string(fixtext::trim(value));
  }
  static bool exists(int type) {
    int found = 0, status = 0;
    EXSSEL(type, 0, found, status);
    return status == 0 && found != 0;
  }
  // The folder as a quoted answer to the prefix question (read in its letter case after
  // TXTCAS("INPUT")).
  std::string quoted_prefix() const { return "'" + folder.prefix() + "'"; }
};

// Each tolerance keeps its range: a value outside it gives "ILLEGAL TOLERANCE" and is asked
// again (the answer on the next line is then stored); a value inside it is stored at once.
TEST_F(SetCommand, TolerancesOutsideTheirRangesAreRefusedAndAskedAgain) {
  struct Case {
    const char* alternative;
    const char* value;
    bool accepted;
    int parameter;
    float stored;
  };
  const Case cases[] = {
      {"ANGLE-TOLERANCE", "45", false, 204, 0.25F},
      {"ANGLE-TOLERANCE", "44.9", true, 204, 44.9F},
      {"ANGLE-TOLERANCE", "0", true, 204, 0.0F},
      {"ANGLE-TOLERANCE", "-0.001", false, 204, 0.25F},
      {"UNIT-VECTOR-TOLERANCE", "0.5", false, 202, 0.25F},
      {"UNIT-VECTOR-TOLERANCE", "0.499", true, 202, 0.499F},
      {"COORDINATE-TOLERANCE", "0", true, 201, 0.0F},
      {"COORDINATE-TOLERANCE", "1000", true, 201, 1000.0F},
      {"COORDINATE-TOLERANCE", "-1", false, 201, 0.25F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alternative) + " " + c.value);
    const std::string first = std::string("SET ") + c.alternative + " " + c.value;
    if (c.accepted)
      start({first + " END", "EXIT"});
    else
      start({first, "0.25 END", "EXIT"});
    run();
    EXPECT_EQ(count_holding(output(), "ILLEGAL TOLERANCE"), c.accepted ? 0 : 1);
    EXPECT_FLOAT_EQ(real(c.parameter), c.stored);
  }
}

// SET PRINT stores each setting in its parameter; a column width below 6 becomes 5 and a page
// size below 1 becomes 0. After each change the rest of the line is skipped.
TEST_F(SetCommand, PrintSettingsAreStoredWithTheirLowerLimits) {
  struct Case {
    const char* words;
    int parameter;  // an integer parameter, or a text one for format and file name
    int value;
    const char* text;  // the text parameter's value; nullptr for an integer
  };
  const Case cases[] = {
      {"TABLE SUPER-ELEMENT-HIERARCHY 3", 145, 5, nullptr},
      {"TABLE SUPER-ELEMENT-HIERARCHY 6", 145, 6, nullptr},
      {"TABLE NODE-BOUNDARY-TABLE DIGITS", 144, 2, nullptr},
      {"PAGESIZE SCREEN 0", 137, 0, nullptr},
      {"PAGESIZE FILE -3", 139, 0, nullptr},
      {"PAGESIZE FILE 70", 139, 70, nullptr},
      {"DESTINATION FILE", 142, 0, nullptr},
      {"FILE LINEPRINTER", 143, 0, nullptr},
      {"FILE NAME LISTING", 5, 0, "LISTING"},
      {"FORMAT G FORMAT E", 28, 0, "G"},  // the second FORMAT is skipped with the rest of the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    start({std::string("SET PRINT ") + c.words, "END END", "EXIT"});
    run();
    if (c.text != nullptr)
      EXPECT_EQ(text(c.parameter), c.text);
    else
      EXPECT_EQ(integer(c.parameter), c.value);
  }
  start({"SET PRINT FILE NAME ,", "END END", "EXIT"});  // the name's default: the present name
  run();
  EXPECT_EQ(text(5), "M");
  EXPECT_EQ(integer(143), 1);
}

// From the terminal SET COMMAND-INPUT-FILE opens the named file for "#"; the command log's name
// and a missing file are refused and asked again. The present name is the prompt's default.
TEST_F(SetCommand, CommandInputFileFromTheTerminalOpensTheFileForHash) {
  spill(folder.file("CI.JNL"), "SET ANGLE-TOLERANCE 2 END\n");
  start({"SET COMMAND-INPUT-FILE M", "NOSUCH", "CI END", "# ALL", "SET COMMAND-INPUT-FILE ,", "END", "EXIT"});
  MS5820(true);
  EXPECT_EQ(integer(147), 1);
  EXPECT_EQ(text(9), "CI");
  EXPECT_FLOAT_EQ(real(204), 2.0F) << "\"#\" did not read the file";
  save_model();
  EXPECT_EQ(integer(147), 0) << "the save leaves the file open";
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "COMMAND-INPUT-FILE IS SAME AS COMMAND-LOG-FILE"), 1);
  EXPECT_EQ(count_holding(out, "ERROR WHEN OPENING INPUT"), 1);
  EXPECT_EQ(count_holding(out, "FILE NAME? /KORVAL/"), 1);
  EXPECT_EQ(count_holding(out, "FILE NAME? /NOSUCH/"), 1);
}

// Inside a command-input file SET COMMAND-INPUT-FILE and SET MODEL-FILE do nothing, and the file
// runs on; SET MODEL-FILE ends the command, as the command log that it closed has it last.
TEST_F(SetCommand, CommandInputFileAndModelFileDoNothingInACommandFile) {
  spill(folder.file("CI.JNL"), "SET ANGLE-TOLERANCE 1 END\n");
  spill(folder.file("RUN.JNL"),
        "ASSEMBLY NEW 3\nSET COMMAND-INPUT-FILE CI END\nSET MODEL-FILE\nSET MODEL-FILE END\n"
        "SET ANGLE-TOLERANCE 3 END\n");
  start({"EXIT"}, {"/COMMAND-FILE=" + folder.file("RUN")});
  MS5820(true);
  EXPECT_EQ(integer(147), 0);
  EXPECT_EQ(text(9), "KORVAL");
  EXPECT_FLOAT_EQ(real(204), 3.0F) << "the command file stopped";
  EXPECT_TRUE(exists(3)) << "the model was switched";
  save_model();
  const std::vector<std::string> out = output();
  EXPECT_FALSE(has_text(out, "Database File"));
  EXPECT_FALSE(has_text(out, "ILLEGAL"));
}

// JOURNALLING sets the loop's switches 3 and 4, offering the present state as the default; with
// graphics journalling on, DISPLAY reaches the command log.
TEST_F(SetCommand, JournallingSetsTheLoopsSwitches) {
  start({"SET JOURNALLING PRINT", "ON PRINT ,", "GRAPHICS", "ON GRAPHICS OFF GRAPHICS ON END END",
         "DISPLAY CURRENT-SUPERELEMENT", "EXIT"});
  prepare(testkit::ModelState::kFreeAssembly);
  run();
  const CommandLoopState& s = command_loop_state();
  EXPECT_TRUE(s.journal[2]);
  EXPECT_TRUE(s.journal[3]) << "the default was not the present state";
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "Set journalling graphics? /OFF/"));
  EXPECT_TRUE(has_text(out, "Set journalling print? /OFF/"));
  EXPECT_TRUE(testkit::has_line(logged(), " DISPLAY CURRENT-SUPERELEMENT"));
}

// A new coordinate tolerance rebuilds the coordinate index of the assemblies above the first level
// (one of them included twice in the other), with the current superelement kept: under a larger
// tolerance each assembly's search finds the node that the index made for the old tolerance
// misses. A first-level superelement keeps its index.
TEST_F(SetCommand, CoordinateToleranceRebuildsTheIndexOfEachAssembly) {
  const std::array<float, 3> at = {10.0F, 0.0F, 0.0F};
  const std::array<float, 3> near = {10.5F, 0.0F, 0.0F};
  start({"SET COORDINATE-TOLERANCE 1 END", "EXIT"});
  std::vector<int> nodes;
  assembly_with_nodes({at}, nodes);  // assembly 1 (level 2) holds superelement 12
  int status = 0, node = IPNONE;
  BLDNXZ();
  CURSEL(12, 0, status);
  NEWNOD({12, 0, 1}, at, node, status);
  BLDNXZ();
  // Assembly 2 (level 3) includes assembly 1 twice.
  ASSERT_EQ(create_superelement(2, kOriginAssembly), 0);
  int instance = 0;
  NEWASU(2, 1, instance, status);
  NEWASU(2, 1, instance, status);
  CURSEL(2, 0, status);
  NEWNOD({1, 1, 1}, at, node, status);
  BLDNXZ();
  ASSERT_EQ(status, 0);
  auto finds = [&](int type) {
    CURSEL(type, 0, status);
    int found = IPNONE;
    float distance = 0.0F;
    CoordinateScan scan;
    GIPNXZ(near, found, distance, scan);
    return found != IPNONE;
  };
  PUTR(201, 1.0F);
  ASSERT_FALSE(finds(1) || finds(2)) << "an index made for 0.1 finds under 1.0: the test shows nothing";
  PUTR(201, 0.1F);
  MS5820(true);  // makes assembly 1 current (the stored one), then SET
  int type = 0, index = 0;
  WHCSEL(type, index, status);
  EXPECT_EQ(type, 1) << "the current superelement was not restored";
  EXPECT_FLOAT_EQ(real(201), 1.0F);
  EXPECT_TRUE(finds(1));
  EXPECT_TRUE(finds(2));
  EXPECT_FALSE(finds(12));
  save_model();
}

// SET MODEL-FILE asks for the new model whatever the command line said (/STATUS=NEW there does not
// move the model just saved aside), leaves the command line's command file unread, and switches
// back with each model as it was left.
TEST_F(SetCommand, ModelFileSwitchesToASecondModelAndBack) {
  spill(folder.file("RUN.JNL"), "ASSEMBLY NEW 7\n");
  start({"SET MODEL-FILE " + quoted_prefix() + " N NEW END", "ASSEMBLY NEW 4",
         "SET MODEL-FILE " + quoted_prefix() + " M OLD END", "EXIT"},
        {"/COMMAND-FILE=" + folder.file("RUN")});
  TXTCAS("INPUT");
  MS5820(true);
  EXPECT_EQ(text(8), "M");
  EXPECT_TRUE(exists(7));
  EXPECT_FALSE(exists(4));
  save_model();
  EXPECT_FALSE(std::filesystem::exists(folder.file("M.MOD.bak"))) << "/STATUS=NEW applied again";
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "READING COMMAND INPUT FILE:"), 1) << "the command file was read again";
  EXPECT_FALSE(has_text(out, "ABNORMALLY CLOSED"));

  // N holds superelement 4 only.
  start({"EXIT"}, {"/NAME=N", "/STATUS=OLD"});
  EXPECT_TRUE(exists(4));
  EXPECT_FALSE(exists(7));
  save_model();
}

// An open of another model that fails and is then aborted opens the model saved before again.
TEST_F(SetCommand, FailedModelFileOpenReturnsToThePreviousModel) {
  start({"ASSEMBLY NEW 3", "SET MODEL-FILE " + quoted_prefix() + " NOSUCH OLD", "..", "ASSEMBLY NEW 5",
         "EXIT"});
  TXTCAS("INPUT");
  MS5820(true);
  EXPECT_TRUE(model_is_open());
  EXPECT_EQ(text(8), "M");
  EXPECT_TRUE(exists(3));
  EXPECT_TRUE(exists(5));
  save_model();
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "ERROR WHEN OPENING MODEL"), 1);
  EXPECT_FALSE(has_text(out, "ABNORMALLY CLOSED"));
  EXPECT_FALSE(std::filesystem::exists(folder.file("NOSUCH.MOD")));
}

}  // namespace
}  // namespace korval
