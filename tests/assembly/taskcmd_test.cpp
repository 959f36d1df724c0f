// TASK and the sub-modelling loop through the command loop on a real model: switching tasks and
// its messages, the end of the program from the sub-modelling loop, the scope dialogue with its
// refusals, the settings, the command-input file read by "#", what the command log keeps, and the
// defaults set again with the program's.
#include "assembly/taskcmd.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "assembly/cmdloop.h"
#include "assembly/mainprog.h"
#include "assembly/params.h"
#include "tests/assembly/session.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_line;
using testkit::has_text;
using testkit::spill;

using Pairs = std::vector<std::pair<int, int>>;

// The listing line of a scope pair: both integers right-aligned in 8 columns.
std::string pair_line(int type, int index) {
  auto field = [](int value) {
    std::string digits = std::to_string(value);
    return std::string(8 - digits.size(), ' ') + digits;
  };
  return std::string(13, ' ') + field(type) + "   " + field(index);
}

class TaskCommand : public testkit::LoopSession {
 protected:
  static int integer(int number) {
    int value = 0;
    return GETI(number, value);
  }
  static float real(int number) {
    float value = 0.0F;
    GETR(number, value);
    return value;
  }
  const SubmodellingSettings& settings() const { return submodelling_settings(); }
};

// TASK offers the other task as its default; each choice in each task gives its message, and only
// a change of task enters or leaves the sub-modelling loop (a main command after TASK ASSEMBLY
// runs in the command loop again).
TEST_F(TaskCommand, TaskSwitchesBetweenTheTasksWithItsMessages) {
  start({"TASK", "ASSEMBLY", "TASK", ",", "TASK", "SUB-MODELLING", "TASK", ",", "SET ANGLE-TOLERANCE 2 END",
         "EXIT"});
  run();
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "Task? /SUB-MODELLING/"), 2);
  EXPECT_EQ(count_holding(out, "Task? /ASSEMBLY/"), 2);
  EXPECT_EQ(count_holding(out, "** No change in task requested."), 2);
  EXPECT_EQ(count_holding(out, "Task ASSEMBLY is kept"), 1);
  EXPECT_EQ(count_holding(out, "** Task is switched to SUB-MODELLING"), 1);
  EXPECT_EQ(count_holding(out, "** Task is switched to ASSEMBLY"), 1);
  EXPECT_FLOAT_EQ(real(204), 2.0F) << "the command loop did not go on after TASK ASSEMBLY";
  EXPECT_FALSE(has_text(out, "ILLEGAL"));
}

// EXIT in the sub-modelling loop, and the end of input there, end the program: the command loop
// returns without reading another command.
TEST_F(TaskCommand, ExitAndEndOfInputInTheSubmodellingLoopEndTheProgram) {
  for (bool exit : {true, false}) {
    SCOPED_TRACE(exit ? "EXIT" : "end of input");
    std::vector<std::string> terminal = {"TASK ,"};
    if (exit) terminal.insert(terminal.end(), {"EXIT", "SET ANGLE-TOLERANCE 2 END", "EXIT"});
    start(terminal);
    run();
    EXPECT_NE(real(204), 2.0F) << "a command after the sub-modelling loop ran";
    EXPECT_FALSE(has_text(output(), "ILLEGAL"));
  }
}

// A mistyped command word at "# " is refused and the next one read; the loop is not left.
TEST_F(TaskCommand, AnIllegalCommandIsRefusedAndTheLoopGoesOn) {
  start({"TASK ,", "DEFFY", "SET MATCH NODE", "EXIT"});
  run();
  EXPECT_EQ(count_holding(output(), "ILLEGAL COMMAND"), 1);
  EXPECT_EQ(settings().match, 2);
}

// DEFINE SCOPE SUPER-ELEMENT: each sequence leaves its flag and list and gives its messages.
TEST_F(TaskCommand, ScopeDialogue) {
  struct Case {
    const char* words;              // after "DEFINE SCOPE SUPER-ELEMENT"
    std::vector<const char*> next;  // further lines (a refusal takes the rest of its line)
    bool all_included;
    Pairs scope;
    std::vector<const char*> messages;  // lines that come once each
  };
  const Case cases[] = {
      {"INCLUDE ALL END EXCLUDE 3 1 END LIST END",
       {},
       true,
       {{3, 1}},
       {"** All super-elements are included in scope, except:", "Super-element   type:     index:"}},
      {"EXCLUDE ALL END END INCLUDE 2 5 END LIST END",
       {},
       false,
       {{2, 5}},
       {"** No super-elements are included in scope",
        "** The following super-elements are included in scope:"}},
      {"LIST END", {}, true, {}, {"** All super-elements are included in scope."}},
      {"EXCLUDE ALL END LIST INCLUDE 4 7 END LIST END",
       {},
       false,
       {{4, 7}},
       {"** No super-elements are included in scope."}},
      {"INCLUDE 3",
       {"END END"},
       true,
       {},
       {"** All super-elements are already defined in scope.", "Please use the EXCLUDE option"}},
      {"EXCLUDE ALL 3",
       {"END INCLUDE 9 9 END END"},
       false,
       {{9, 9}},
       {"** No super-elements are defined in scope.", "Please use the INCLUDE option"}},
      {"EXCLUDE 0", {"END END"}, true, {}, {"** Super-element type number must be given positive"}},
      {"EXCLUDE -2", {"END END"}, true, {}, {"** Super-element type number must be given positive"}},
      {"EXCLUDE 3 1 3 1 END END", {}, true, {{3, 1}}, {"** This super-element has already been defined"}},
      {"EXCLUDE 3 1 END INCLUDE 4 1 END END",
       {},
       true,
       {{3, 1}},
       {"** This super-element has not been selected previously"}},
      {"EXCLUDE 1 1 2 1 3 1 END INCLUDE 2 1 END END", {}, true, {{1, 1}, {3, 1}}, {}},
      {"EXCLUDE 3", {",", "END END"}, true, {{3, 1}}, {}},  // the index offered
      {"EXCLUDE 3 1 END INCLUDE ALL END END", {}, true, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    std::vector<std::string> terminal = {"TASK SUB-MODELLING",
                                         std::string("DEFINE SCOPE SUPER-ELEMENT ") + c.words};
    terminal.insert(terminal.end(), c.next.begin(), c.next.end());
    terminal.push_back("EXIT");
    start(terminal);
    run();
    EXPECT_EQ(settings().all_included, c.all_included);
    EXPECT_EQ(settings().scope, c.scope);
    const std::vector<std::string> out = output();
    for (const char* message : c.messages) EXPECT_EQ(count_holding(out, message), 1) << message;
    if (std::string(c.words).find("LIST") != std::string::npos) {
      for (const auto& [type, index] : c.scope) EXPECT_EQ(count_holding(out, pair_line(type, index)), 1);
    }
    EXPECT_FALSE(has_text(out, "ILLEGAL"));
  }
}

// The scope list holds 998 pairs; a further one is refused and the list kept. A long list comes out
// whole, over several messages.
TEST_F(TaskCommand, TheScopeListHoldsItsMostPairs) {
  std::vector<std::string> terminal = {"TASK SUB-MODELLING", "DEFINE SCOPE SUPER-ELEMENT EXCLUDE"};
  for (int n = 1; n <= kMostScopePairs + 1; ++n) terminal.push_back(std::to_string(n) + " 2");
  terminal.insert(terminal.end(), {"END LIST END", "EXIT"});
  start(terminal);
  run();
  ASSERT_EQ(static_cast<int>(settings().scope.size()), kMostScopePairs);
  EXPECT_EQ(settings().scope.back(), std::make_pair(kMostScopePairs, 2));
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "** The scope list is full"), 1);
  EXPECT_EQ(count_holding(out, pair_line(998, 2)), 1);
  EXPECT_EQ(count_holding(out, pair_line(1, 2)), 1);
  EXPECT_EQ(count_holding(out, pair_line(999, 2)), 0);
}

// SET stores each setting; a negative tolerance and a blank name are refused and asked again.
TEST_F(TaskCommand, SetStoresTheSettings) {
  start({"TASK ,", "SET COORDINATE-TOLERANCE -1", "0", "SET MATCH NODE", "SET MIX-3-6-DOF", ",",
         "SET GLOBAL-RESULTS-FILE PRE ''", "GLOBAL", "SET SUB-MODEL-INTERFACE-FILE ,", "SUB", "EXIT"});
  run();
  const SubmodellingSettings& s = settings();
  EXPECT_FLOAT_EQ(s.coordinate_tolerance, 0.0F);
  EXPECT_EQ(s.match, 2);
  EXPECT_EQ(s.mixed_dofs, 2) << "the default offered is the setting not stored";
  EXPECT_EQ(s.global_prefix, "PRE");
  EXPECT_EQ(s.global_name, "GLOBAL");
  EXPECT_EQ(s.submodel_prefix, "");
  EXPECT_EQ(s.submodel_name, "SUB");
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "** Coordinate tolerance must be given positive"), 1);
  EXPECT_EQ(count_holding(out, "** No name specified, blank is illegal"), 1);
  EXPECT_TRUE(has_text(out, "Set mixed 3/6 degrees of freedom? /ON/"));
  EXPECT_TRUE(has_text(out, "Global results file name? /R1/"));
  EXPECT_TRUE(has_text(out, "Sub-model interface file name? /T1/"));
}

// From the terminal SET COMMAND-INPUT-FILE opens the file for "#" of the sub-modelling loop; the
// model file's name and a missing file are refused and asked again. The save closes the file.
TEST_F(TaskCommand, CommandInputFileIsReadByHash) {
  spill(folder.file("SUBCI.JNL"), "SET MATCH NODE\nSET MIX-3-6-DOF ON\n");
  start({"TASK ,", "SET COMMAND-INPUT-FILE ,", "M", "NOSUCH", "SUBCI", "# ALL", "EXIT"});
  MS5820(true);
  EXPECT_EQ(integer(147), 1);
  EXPECT_EQ(settings().match, 2) << "\"#\" did not read the file";
  EXPECT_EQ(settings().mixed_dofs, 2);
  save_model();
  EXPECT_EQ(integer(147), 0);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "COMMAND-INPUT-FILE IS SAME AS COMMAND-LOG-FILE"), 1);
  EXPECT_EQ(count_holding(out, "ERROR WHEN OPENING INPUT"), 1);
  EXPECT_FALSE(has_text(logged(), "#")) << "\"#\" reached the command log";
}

// DEFINE, RUN, SET and TASK reach the command log; EXIT does not.
TEST_F(TaskCommand, TheCommandLogKeepsTheSubmodellingCommands) {
  start({"TASK ,", "SET MATCH NODE", "DEFINE SCOPE SUPER-ELEMENT EXCLUDE ALL END ..", "RUN SUB-MODELLING",
         "TASK ASSEMBLY", "TASK ,", "EXIT"});
  run();
  const std::vector<std::string> log = logged();
  EXPECT_TRUE(has_line(log, " TASK, SUB-MODELLING"));
  EXPECT_TRUE(has_line(log, " SET MATCH NODE"));
  EXPECT_TRUE(has_line(log, " RUN SUB-MODELLING"));
  EXPECT_TRUE(has_line(log, " TASK ASSEMBLY"));
  EXPECT_FALSE(has_text(log, "EXIT"));
  // The ended DEFINE left nothing included: RUN writes nothing and says why.
  EXPECT_EQ(count_holding(output(), "** No super-elements are included in scope."), 1);
}

// The program's defaults set the sub-modelling settings to theirs (at start-up and SET MODEL-FILE).
TEST_F(TaskCommand, ProgramDefaultsResetTheSettings) {
  start({"EXIT"});
  SubmodellingSettings& s = submodelling_settings();
  s.global_name = "G";
  s.match = 2;
  s.coordinate_tolerance = 5.0F;
  s.all_included = false;
  s.scope = {{1, 1}};
  set_program_defaults();
  EXPECT_EQ(s.global_prefix, "");
  EXPECT_EQ(s.global_name, "R1");
  EXPECT_EQ(s.submodel_name, "T1");
  EXPECT_EQ(s.match, 1);
  EXPECT_EQ(s.mixed_dofs, 1);
  EXPECT_FLOAT_EQ(s.coordinate_tolerance, 0.001F);
  EXPECT_TRUE(s.all_included);
  EXPECT_TRUE(s.scope.empty());
  run();
}

}  // namespace
}  // namespace korval
