// The command loop over a real model: what each command of the table answers, which commands reach
// the command log, the loop's own menus, EXIT and the superelement made current again at entry.
#include "assembly/cmdloop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assembly/graphics.h"
#include "assembly/mainprog.h"
#include "assembly/params.h"
#include "assembly/startup.h"
#include "cmdinput/cmdinput.h"
#include "graphics/core/kolp.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/cmdline.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "shell/args.h"
#include "shell/entry.h"
#include "support/print.h"
#include "support/units.h"
#include "tests/assembly/session.h"
#include "tests/cmdinput/feed.h"
#include "tests/testkit/program.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_line;
using testkit::has_text;
using testkit::lines_of;
using testkit::reset_program;
using testkit::TempDir;

using CommandLoop = testkit::LoopSession;
using testkit::ModelState;

// Every command whose routine comes with a later build answers that it is not available (with a free
// assembly current, so that every check passes), reads none of the words behind it, and reaches the
// command log when its journal class is logged.
TEST_F(CommandLoop, CommandsOfLaterBuildsAnswerNotAvailableAndAreLoggedByTheirClass) {
  std::vector<std::string> terminal;
  std::vector<const CommandRow*> rows;
  for (const CommandRow& row : command_table()) {
    std::string name(row.name);
    if (name == "ASSEMBLY" || name == "INCLUDE" || name == "NODE" || name == "READ" || name == "WRITE" || name == "OPTIMIZE" || name == "BOUNDARY" || name == "CHANGE" || name == "DEFINE" || name == "DELETE" || name == "TAG" || name == "UNTAG" || name == "NAME" || name == "SET" || name == "TASK" ||
        name == "PRINT" || name == "TRANSFORMATION" || name == "COORDINATE-SYSTEM" || name == "LINEAR-DEPENDENCY" ||
        name == "LOAD" || name == "LABEL" || name == "DISPLAY" || name == "ROTATE" || name == "ZOOM" ||
        name == "PLOT" || name == "#" || name == "EXIT")
      continue;
    terminal.push_back(name + " 1 2 ABC");
    rows.push_back(&row);
  }
  terminal.push_back("EXIT");
  start(terminal);
  prepare(ModelState::kFreeAssembly);
  run();
  std::vector<std::string> out = output();
  std::vector<std::string> log = logged();
  EXPECT_FALSE(has_text(out, "ILLEGAL COMMAND")) << "words behind a command were read as commands";
  for (const CommandRow* row : rows) {
    std::string name(row->name);
    SCOPED_TRACE(name);
    EXPECT_EQ(count_holding(out, "** " + name + " IS NOT AVAILABLE IN THIS VERSION"), 1);
    EXPECT_EQ(has_line(log, " " + name), row->journal_class == 1);
  }
  EXPECT_EQ(log.size(), static_cast<std::size_t>(std::count_if(
                            rows.begin(), rows.end(), [](const CommandRow* r) { return r->journal_class == 1; })));
}

// The loop's own commands and menus (with a free assembly current): what each line answers and what
// the command log keeps.
TEST_F(CommandLoop, MenusLabelAndTheUnloggedCommands) {
  struct Case {
    const char* line;
    const char* answer;  // a line of the answer; nullptr: no message
    const char* logged;  // the command-log line; nullptr: nothing logged
  };
  const Case cases[] = {
      {"CHANGE END", nullptr, " CHANGE END"},
      {"CHANGE ,", nullptr, " CHANGE, END"},  // the default alternative, without any check
      {"CHANGE LOAD END", nullptr, " CHANGE LOAD END"},
      {"CHANGE L-D END", nullptr, " CHANGE LINEAR-DEPENDENCY END"},
      {"DEFINE SET A END", nullptr, " DEFINE SET A END"},
      {"DELETE END", nullptr, " DELETE END"},
      {"DELETE BOUNDARY ..", nullptr, " DELETE BOUNDARY .."},  // an ended sub-command ends DELETE
      {"DELETE ASSEMBLY ..", nullptr, " DELETE ASSEMBLY .."},
      {"LABEL", "USE \"DISPLAY\" COMMAND FIRST", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    start({c.line, "EXIT"});
    prepare(ModelState::kFreeAssembly);
    run();
    std::vector<std::string> out = output();
    std::vector<std::string> log = logged();
    if (c.answer != nullptr) {
      EXPECT_EQ(count_holding(out, c.answer), 1);
    } else {
      EXPECT_FALSE(has_text(out, "** ")) << "an answer where none was due";
    }
    if (c.logged != nullptr) {
      EXPECT_EQ(log, std::vector<std::string>{c.logged});
    } else {
      EXPECT_TRUE(log.empty());
    }
  }
}

// EXIT ends the loop unlogged; the lines after it are not read. /WRITE-SUPERELEMENT asks EXIT for
// the write of that superelement, which answers here that it does not exist.
TEST_F(CommandLoop, ExitEndsTheLoopAndAsksForTheWriteOfWriteSuperelement) {
  struct Case {
    std::vector<std::string> options;
    int write_answers;
  };
  const Case cases[] = {{{}, 0}, {{"/WRITE-SUPERELEMENT=5"}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write_answers);
    start({"CHANGE END", "EXIT", "BOUNDARY"}, c.options);
    run();
    std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, "SUPER ELEMENT TYPE        5 DO NOT EXSITS"), c.write_answers);
    EXPECT_FALSE(has_text(out, "BOUNDARY IS NOT AVAILABLE"));
    EXPECT_EQ(logged(), std::vector<std::string>{" CHANGE END"});
  }
}

// "#" never reads the command log: when the file open on the command-input unit is the log (as after
// SET MODEL-FILE to the model whose log SET COMMAND-INPUT-FILE had opened), it is refused with both
// files named and nothing is read from it.
TEST_F(CommandLoop, NumberSignRefusesTheCommandLog) {
  start({"# ALL", "EXIT"});
  UnitOpen how;
  how.status = UnitStatus::Old;
  how.read_only = true;
  ASSERT_EQ(unit_open(8, folder.file("M.JNL"), how), kIoOk);
  run();
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "COMMAND-INPUT-FILE IS SAME AS COMMAND-LOG-FILE"), 1);
  EXPECT_TRUE(has_text(out, "COMMAND LOG FILE:   " + folder.file("M.JNL")));
  EXPECT_FALSE(has_text(out, "END OF COMMAND INPUT FILE"));  // nothing was read from the log
}

// The superelement stored as current at the last run is made current at entry when it exists; a
// stored one that is gone leaves the main directory current.
TEST_F(CommandLoop, TheStoredCurrentSuperelementBecomesCurrentAgain) {
  struct Case {
    int stored;
    int current;  // the current superelement type after the loop's entry
  };
  const Case cases[] = {{7, 7}, {8, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    start({"EXIT"});
    int status = 0;
    NEWSEL(7, 0, status);
    ASSERT_EQ(status, 0);
    CURSEL(-1, 0, status);
    PDBVDT(c.stored, globals::kCurrentSelement, 0.0F, 0, status);
    ASSERT_EQ(status, 0);
    MS5820(true);
    int type = 0, index = 0;
    WHCSEL(type, index, status);
    EXPECT_EQ(type, c.current);
    save_model();
  }
}

// The program's type definer declares the data types of every new superelement, the virtual arrays
// under their fixed identifier among them.
TEST_F(CommandLoop, ANewSuperelementHoldsTheTypesOfTheTypeDefiner) {
  start({"EXIT"});
  int status = 0;
  NEWSEL(3, 1, status);
  ASSERT_EQ(status, 0);
  CURSEL(3, 1, status);
  ASSERT_EQ(status, 0);
  for (int type : {TYPDEP, TYPMAT, TYPARR, TYPGSW, TYPNAM, TYPDES, TYPSET, TYPBLB, TYPSOC, TYPIEQ}) {
    SCOPED_TRACE(type);
    int not_found = -1, keys = 0, zero = 0;
    bool length_word = false, pointer_word = false, links = false, flag4 = false;
    INFTYP(type, not_found, length_word, pointer_word, links, flag4, keys, zero);
    EXPECT_EQ(not_found, 0);
  }
  CURSEL(-1, 0, status);
  save_model();
}

}  // namespace
}  // namespace korval
