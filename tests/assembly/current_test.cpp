// The current-superelement check that the command loop runs before the model commands, and the
// ASSEMBLY command that creates and chooses the current superelement.
#include "assembly/current.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assembly/mainprog.h"
#include "assembly/params.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "tests/assembly/session.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;
using testkit::ModelState;

using Current = testkit::LoopSession;

constexpr const char* kNoCurrent = "NO CURRENT SUPER ELEMENT";
constexpr const char* kFirstLevel = "SUPER ELEMENT IS FIRST LEVEL SUPER ELEMENT";
constexpr const char* kIncluded = "ASSEMBLIES AND CAN THUS NOT BE CHANGED";

// Each command and sub-command runs against every model state: the check it makes (or none)
// decides whether it is refused, with which message, or runs (here: answers that it is not
// available, or that DISPLAY must come first). A DELETE alternative that is refused is taken back
// and the DELETE menu offered again, which the next line ends.
TEST_F(Current, EveryCommandChecksTheCurrentSuperelementAsItNeeds) {
  struct Row {
    const char* line;
    bool checked, need_assembly, need_free;
    const char* runs;  // a line of the command's answer once it runs
  };
  const Row rows[] = {
      {"INCLUDE", true, true, true, "INCLUDE: SUPER ELEMENT TYPE"},
      {"TRANSFORMATION", true, true, true, "TRANSFORMATION NUMBER"},
      {"COORDINATE-SYSTEM", true, true, true, "Give name of coordinate system"},
      {"BOUNDARY", true, true, true, "BOUNDARY CONDITION IN DEGREE OF FREEDOM TX"},
      {"LINEAR-DEPENDENCY", true, true, true, "LINEAR DEPENDECY TYPE"},
      {"NODE", true, true, true, "Node option"},
      {"DELETE INCLUDED", true, true, true, "DELETE INCLUDED: SUPER ELEMENT TYPE"},
      {"DELETE TRANSFORMATION", true, true, true, "TRANSFORMATION NUMBER"},
      {"DELETE BOUNDARY", true, true, true, "WHICH NODES"},
      {"DELETE LINEAR-DEPENDENT", true, true, true, "WHICH NODES"},
      {"LOAD", true, true, false, "LOAD? /END/"},
      {"DELETE LOAD", true, true, false, "DELETE LOAD? /END/"},
      {"CHANGE LOAD", true, true, false, "CHANGE LOAD? /END/"},
      {"CHANGE TRANSFORMATION", true, true, false, "TRANSFORMATION NUMBER"},
      {"CHANGE LINEAR-DEPENDENCY", true, true, false, "DEPENDENT NODE: SUPER ELEMENT TYPE"},
      {"CHANGE SET", true, true, false, "NAME OF SET TO CHANGE"},
      {"DEFINE SET", true, false, false, "NAME OF SET TO DEFINE"},
      {"DELETE SET", true, false, false, "NAME OF SET TO CHANGE"},
      {"TAG", true, false, false, "SELECT NODES"},
      {"UNTAG", true, false, false, "SELECT NODES"},
      {"DISPLAY", true, false, false, "Display what?"},
      {"LABEL", true, false, false, "USE \"DISPLAY\" COMMAND FIRST"},
      {"ROTATE", true, false, false, "DISPLAY: ROTATION AXIS?"},
      {"ZOOM", true, false, false, "USE \"DISPLAY\" COMMAND FIRST"},
      {"PLOT", true, false, false, "MESH?"},
      {"DELETE ASSEMBLY", false, false, false, "DELETE ASSEMBLY: SUPER ELEMENT TYPE"},
      {"WRITE", false, false, false, "WRITE: SUPER ELEMENT TYPE"},
      {"OPTIMIZE", false, false, false, "OPTIMIZE: SUPER ELEMENT TYPE"},
      {"SET", false, false, false, "SET? /END/"},
      {"TASK", false, false, false, "Task? /SUB-MODELLING/"},
      {"NAME", true, false, false, "Name? /CREATE/"},
  };
  const ModelState states[] = {ModelState::kNoCurrent, ModelState::kFirstLevel, ModelState::kUsedAssembly,
                               ModelState::kFreeAssembly};
  for (ModelState state : states) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.line) + " in state " + std::to_string(static_cast<int>(state)));
      const char* refusal = nullptr;
      if (row.checked && state == ModelState::kNoCurrent) {
        refusal = kNoCurrent;
      } else if (row.need_assembly && state == ModelState::kFirstLevel) {
        refusal = kFirstLevel;
      } else if (row.need_free && state == ModelState::kUsedAssembly) {
        refusal = kIncluded;
      }
      const std::string line = row.line;
      const bool is_delete = line.starts_with("DELETE");
      std::vector<std::string> terminal = {line};
      if (refusal != nullptr && is_delete) terminal.push_back("END");
      start(terminal);
      prepare(state);
      run();
      std::vector<std::string> out = output();
      for (const char* message : {kNoCurrent, kFirstLevel, kIncluded})
        EXPECT_EQ(count_holding(out, message), message == refusal ? 1 : 0) << message;
      EXPECT_EQ(count_holding(out, row.runs), refusal == nullptr ? 1 : 0);
      EXPECT_FALSE(has_text(out, "ILLEGAL")) << "a line was not read as it should be";
      if (refusal != nullptr && is_delete) {
        EXPECT_EQ(logged(), std::vector<std::string>{" DELETE END"});
      }
    }
  }
}

// ASSEMBLY NEW creates an assembly superelement with its first instance marked as made by
// ASSEMBLY, makes it current, asks for a rescale and keeps the type for the next run; OLD makes an
// existing superelement current, asking for a rescale only under automatic scaling.
TEST_F(Current, AssemblyMakesItsSuperelementCurrentAndKeepsItForTheNextRun) {
  struct Case {
    const char* line;
    int automatic_scaling;
    int origin;  // of superelement 4's first instance afterwards
    bool rescale;
  };
  const Case cases[] = {
      {"ASSEMBLY NEW 4", 1, kOriginAssembly, true},
      {"ASSEMBLY OLD 4", 1, kOriginRead, true},
      {"ASSEMBLY OLD 4", 0, kOriginRead, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " scaling " + std::to_string(c.automatic_scaling));
    start({c.line});
    PUTI(159, c.automatic_scaling);
    if (std::string(c.line).find("OLD") != std::string::npos) {
      ASSERT_EQ(create_superelement(4, kOriginRead), 0);
    }
    const std::size_t before = picture_calls().size();
    MS5820(true);
    int type = 0, index = 0, status = 0;
    WHCSEL(type, index, status);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(index, 0);
    int pointer = IPNONE, origin = 0;
    GIPASU(4, 1, pointer, status);
    ASSERT_NE(pointer, IPNONE);
    GASUDT(pointer, kOriginItem, origin, status);
    EXPECT_EQ(origin, c.origin);
    std::int32_t stored = 0;
    float unused = 0.0F;
    GDBVDT(stored, globals::kCurrentSelement, unused, 0, status);
    EXPECT_EQ(stored, 4);
    std::vector<std::string> calls(picture_calls().begin() + static_cast<std::ptrdiff_t>(before),
                                   picture_calls().end());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "PCKSET"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SCLREQ T"), c.rescale ? 1 : 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SETDSM 1"), 1);
    save_model();
  }
}

// A refused answer gives its message and the question again; the next line's answer is taken, and
// the command log keeps only the answers that stood.
TEST_F(Current, AssemblyRefusesBadTypesAndAsksAgain) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::function<void()> prepare;
    const char* message;
    int current;         // the current superelement type afterwards
    const char* logged;  // the command-log line
  };
  auto with = [](int type) { return [type] { ASSERT_EQ(create_superelement(type, kOriginAssembly), 0); }; };
  const std::vector<Case> cases = {
      {"type 0", {"ASSEMBLY NEW 0", "5"}, [] {}, "MUST BE BETWEEN 1 AND  10000000", 5, " ASSEMBLY NEW 5"},
      {"a negative type",
       {"ASSEMBLY OLD -3", "1"},
       with(1),
       "MUST BE BETWEEN 1 AND  10000000",
       1,
       " ASSEMBLY OLD 1"},
      {"NEW of an existing type",
       {"ASSEMBLY NEW 1", "NEW 2"},
       with(1),
       "SUPER ELEMENT TYPE      1 ALREADY EXISTS",
       2,
       " ASSEMBLY NEW 2"},
      {"NEW of a type whose instance is left",
       {"ASSEMBLY NEW 3", "NEW 2"},
       [] {
         int status = 0, instance = 0;
         NEWSEL(3, 0, status);
         NEWASU(0, 3, instance, status);
         DELSEL(3, 0, status);
         ASSERT_EQ(status, 0);
       },
       "THIS SUPER ELEMENT TYPE NUMBER CANNOT BE REUSED",
       2,
       " ASSEMBLY NEW 2"},
      {"OLD of a missing type",
       {"ASSEMBLY OLD 7", "OLD 1"},
       with(1),
       "SUPER ELEMENT TYPE      7 DONOT EXIST",
       1,
       " ASSEMBLY OLD 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.lines);
    c.prepare();
    MS5820(true);
    std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, c.message), 1);
    int type = 0, index = 0, status = 0;
    WHCSEL(type, index, status);
    EXPECT_EQ(type, c.current);
    save_model();
    EXPECT_EQ(logged(), std::vector<std::string>{c.logged});
  }
}

}  // namespace
}  // namespace korval
