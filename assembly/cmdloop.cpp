// The command loop MS5820 and the command table.
#include "assembly/cmdloop.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assembly/boundary.h"
#include "assembly/current.h"
#include "assembly/delcmd.h"
#include "assembly/dialogue.h"
#include "assembly/include.h"
#include "assembly/lindep.h"
#include "assembly/loadcmd.h"
#include "assembly/mainprog.h"
#include "assembly/menu.h"
#include "assembly/namecmd.h"
#include "assembly/nodesel.h"
#include "assembly/optcmd.h"
#include "assembly/params.h"
#include "assembly/printcmd.h"
#include "assembly/readcmd.h"
#include "assembly/setcmd.h"
#include "assembly/taskcmd.h"
#include "assembly/transcmd.h"
#include "assembly/writecmd.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "shell/args.h"
#include "shell/console.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/units.h"

namespace korval {

namespace {

constexpr std::array<CommandRow, 27> kCommands = {{
    {"ASSEMBLY", 1, 1},          {"INCLUDE", 1, 1},   {"TRANSFORMATION", 1, 0}, {"COORDINATE-SYSTEM", 1, 0},
    {"BOUNDARY", 1, 0},          {"LINEAR-DEPENDENCY", 1, 0}, {"LOAD", 1, 0},   {"CHANGE", 1, 1},
    {"DEFINE", 1, 1},            {"DELETE", 1, 1},    {"OPTIMIZE", 1, 0},       {"READ", 1, 0},
    {"WRITE", 1, 0},             {"PRINT", 4, 0},     {"DISPLAY", 3, 2},        {"LABEL", 3, 0},
    {"ROTATE", 3, 0},            {"ZOOM", 3, 0},      {"PLOT", 3, 0},           {"TAG", 1, 0},
    {"UNTAG", 1, 0},             {"SET", 1, 0},       {"TASK", 1, 0},           {"#", 2, 0},
    {"NAME", 1, 0},              {"NODE", 1, 0},      {"EXIT", 2, 0},
}};

// Row numbers of the commands the loop treats itself.
enum Command {
  kAssembly = 1,
  kInclude = 2,
  kTransformation = 3,
  kCoordinateSystem = 4,
  kBoundary = 5,
  kLinearDependency = 6,
  kLoad = 7,
  kChange = 8,
  kDefine = 9,
  kDelete = 10,
  kOptimize = 11,
  kRead = 12,
  kWrite = 13,
  kPrint = 14,
  kDisplay = 15,
  kLabel = 16,
  kRotate = 17,
  kZoom = 18,
  kPlot = 19,
  kTag = 20,
  kUntag = 21,
  kSet = 22,
  kTask = 23,
  kStep = 24,
  kName = 25,
  kNode = 26,
  kExit = 27,
};

constexpr int kInputMode = 2;

// The program parameter that holds the command-input unit.
constexpr int kCommandInputUnit = 104;

// The current-superelement check a command passes before it runs.
struct Check {
  bool checked;        // false: the command runs without a check
  bool need_assembly;  // an assembly created by ASSEMBLY
  bool need_free;      // not included in a higher-level assembly
};

constexpr Check kNoCheck{false, false, false};
constexpr Check kFreeAssembly{true, true, true};  // an assembly included nowhere
constexpr Check kAnyAssembly{true, true, false};  // an assembly, included or not
constexpr Check kAnyCurrent{true, false, false};  // any current superelement

// The checks of the command rows, in table order; CHANGE, DEFINE and DELETE check their alternatives
// instead.
constexpr std::array<Check, 27> kCommandChecks = {{
    kNoCheck,       // ASSEMBLY
    kFreeAssembly,  // INCLUDE
    kFreeAssembly,  // TRANSFORMATION
    kFreeAssembly,  // COORDINATE-SYSTEM
    kFreeAssembly,  // BOUNDARY
    kFreeAssembly,  // LINEAR-DEPENDENCY
    kAnyAssembly,   // LOAD
    kNoCheck,       // CHANGE
    kNoCheck,       // DEFINE
    kNoCheck,       // DELETE
    kNoCheck,       // OPTIMIZE
    kNoCheck,       // READ
    kNoCheck,       // WRITE
    kNoCheck,       // PRINT (checks itself)
    kAnyCurrent,    // DISPLAY
    kAnyCurrent,    // LABEL
    kAnyCurrent,    // ROTATE
    kAnyCurrent,    // ZOOM
    kAnyCurrent,    // PLOT
    kAnyCurrent,    // TAG
    kAnyCurrent,    // UNTAG
    kNoCheck,       // SET
    kNoCheck,       // TASK
    kNoCheck,       // #
    kAnyCurrent,    // NAME
    kFreeAssembly,  // NODE
    kNoCheck,       // EXIT
}};

// The checks of the DELETE alternatives (menu -102) in their order: ASSEMBLY, INCLUDED,
// TRANSFORMATION, BOUNDARY, LINEAR-DEPENDENT, LOAD, SET, END.
constexpr std::array<Check, 8> kDeleteChecks = {{kNoCheck, kFreeAssembly, kFreeAssembly, kFreeAssembly,
                                                 kFreeAssembly, kAnyAssembly, kAnyCurrent, kNoCheck}};

// True when the check passes (or there is none).
bool passes(const Check& check) {
  return !check.checked || CURCHK(check.need_assembly, check.need_free);
}

CommandLoopState loop_state;

// The answer of a menu alternative that this build does not have.
void alternative_not_available(std::string_view command, const Menu& menu, int choice) {
  not_available(std::string(command) + " " + menu.name(choice));
}

// CHANGE: one alternative of menu -123; every alternative but END passes check (true, false) first.
void change_command() {
  Menu menu(-123);
  int choice = menu.read();
  if (choice <= 0 || choice == menu.count) return;
  if (!passes(kAnyAssembly)) return;
  // Alternatives: 1 LOAD, 2 TRANSFORMATION, 3 LINEAR-DEPENDENCY, 4 SET.
  switch (choice) {
    case 1:
      LOADCM(true);
      break;
    case 2: {
      int status = 0;
      TRANSF(true, status);
      break;
    }
    case 3:
      LINDEP(false);
      break;
    case 4:
      CHGSET();
      break;
    default:
      alternative_not_available("CHANGE", menu, choice);
      break;
  }
}

// DEFINE: the one alternative SET of menu -707, after check (false, false).
void define_command() {
  Menu menu(-707);
  int choice = menu.read();
  if (choice <= 0) return;
  if (passes(kAnyCurrent)) DEFSET();
}

// DELETE: menu -102 until END or an ended command. An alternative whose check fails is taken back
// and the menu offered again; an alternative this build lacks ends the command.
void delete_command() {
  Menu menu(-102);
  for (;;) {
    int choice = menu.read();
    if (choice <= 0 || choice == menu.count) return;
    if (!passes(kDeleteChecks[static_cast<std::size_t>(choice - 1)])) {
      NEWTRY(1);
      continue;
    }
    // Alternatives: 1 ASSEMBLY, 2 INCLUDED, 3 TRANSFORMATION, 4 BOUNDARY, 5 LINEAR-DEPENDENT, 6 LOAD,
    // 7 SET.
    switch (choice) {
      case 1:
        delete_assembly();
        break;
      case 2:
        delete_included();
        break;
      case 3:
        DTRANS();
        break;
      case 4:
        DBOUND();
        break;
      case 5:
        DLDEP();
        break;
      case 6:
        DLOADC(3);
        break;
      case 7:
        DELSET();
        break;
      default:
        alternative_not_available("DELETE", menu, choice);
        return;
    }
    // After a sub-command an ended command ends DELETE; otherwise the rest of the line goes.
    if (TRMNAT()) return;
    SKPCOM();
  }
}

// The superelement stored as current at the last run becomes current again; false when the SET pick
// table cannot be refilled (the loop then ends).
bool restore_current_superelement() {
  std::int32_t type = 0;
  float unused = 0.0F;
  int status = 0;
  GDBVDT(type, globals::kCurrentSelement, unused, 0, status);
  if (status != 0 || type <= 0) return true;
  int exists = 0;
  EXSSEL(type, 0, exists, status);
  if (status != 0 || exists == 0) return true;
  return make_current(type, true, status);
}

// True when /INTERFACE holds PICK (upper-cased).
bool interface_is_pick() {
  std::string value(20, ' ');
  int status = 0;
  GetArgText("INTERFACE", value, status);
  return fixtext::upper(fixtext::strip(value)) == "PICK";
}

// EXIT: the pending line goes to the log; /WRITE-SUPERELEMENT asks for the EXIT-time WRITE.
void exit_command() {
  FLULOG();
  int type = 0, status = 0;
  GetArgInt("WRITE-SUPERELEMENT", type, status);
  if (status == 0) WRITCM(kInputMode, true, status);
}

// Runs command row number (not EXIT) after its check; false when the loop must end.
bool run_command(int number) {
  CommandLoopState& s = loop_state;
  if (!passes(kCommandChecks[static_cast<std::size_t>(number - 1)])) {
    FLULOG();
    return true;
  }
  switch (number) {
    case kAssembly:
      if (!assembly_command()) {
        FLULOG();
        return false;
      }
      break;
    case kInclude: {
      int status = 0;
      INCLUD(1, status);
      if (status != 0) return true;  // the log line stays pending
      break;
    }
    case kTransformation:
    case kCoordinateSystem: {
      int status = 0;
      if (number == kTransformation)
        TRANSF(false, status);
      else
        COOSYS(status);
      if (status != 0) return true;  // the log line stays pending
      break;
    }
    case kBoundary:
      BOUND();
      break;
    case kLinearDependency:
      LINDEP(true);
      break;
    case kLoad:
      LOADCM(false);
      break;
    case kChange:
      change_command();
      break;
    case kOptimize: {
      int status = 0;
      OPTICM(kInputMode, status);
      break;
    }
    case kRead: {
      int status = 0;
      READCM(kInputMode, status);
      break;
    }
    case kWrite: {
      int status = 0;
      WRITCM(kInputMode, false, status);
      break;
    }
    case kPrint:
      PRINT(kInputMode);
      break;
    case kDefine:
      define_command();
      break;
    case kDelete:
      delete_command();
      break;
    case kDisplay:
      DISPCM(s.picture_exists);
      break;
    case kLabel:
      if (s.picture_exists) {
        ANNSYM(kInputMode);
      } else {
        KRVMSG(-707);
        MSGUSE(-1);
      }
      break;
    case kRotate: {
      bool spoilt = false;
      ROTACM(kInputMode, spoilt);
      if (spoilt) s.picture_exists = false;
      break;
    }
    case kZoom:
      ZOOMCM(kInputMode, s.zoom_valid);
      break;
    case kPlot:
      PLOTCM(s.picture_exists);
      break;
    case kNode: {
      int status = 0;
      CMNODE(status);
      break;
    }
    case kTag:
    case kUntag:
      TAGCMD(number == kTag);
      break;
    case kName:
      NAMECM();
      break;
    case kSet: {
      // A new model invalidates the zoom and the picture; changed graphics settings the picture.
      bool model_changed = false, picture_changed = false;
      SETCMD(kInputMode, model_changed, picture_changed, s.journal[2], s.journal[3]);
      if (model_changed) s.zoom_valid = false;
      if (model_changed || picture_changed) s.picture_exists = false;
      break;
    }
    case kStep: {
      int unit = 0;
      GETI(kCommandInputUnit, unit);
      // "#" at the terminal reads the file open on the command-input unit: never the command log.
      UnitInfo info;
      if (INPTRM() && unit_inquire(unit, info) && !info.path.empty() && is_command_log(info.path)) {
        refuse_log_as_input(info.path, -1);
        if (!person_at_terminal()) FailCommandInput();
        break;
      }
      STPCIF(unit);
      break;
    }
    case kTask: {
      // The loop runs in the assembly task; the sub-modelling task has its own loop, whose EXIT
      // ends the program.
      int task = kTaskAssembly;
      TASK(task);
      if (task == kTaskSubmodelling && !TRMNAT()) {
        bool exit = false;
        SUBMOD(task, exit);
        if (exit) {
          exit_command();  // the program ends as after EXIT, with its EXIT-time write
          return false;
        }
      }
      break;
    }
    default:
      not_available(kCommands[static_cast<std::size_t>(number - 1)].name);
      break;
  }
  FLULOG();
  return true;
}

}  // namespace

std::span<const CommandRow> command_table() {
  return kCommands;
}

CommandLoopState& command_loop_state() {
  return loop_state;
}

// The command loop: commands until EXIT or the end of input.
void MS5820(bool started) {
  if (!started) SYSERR("MS5820");
  CommandLoopState& s = loop_state;
  s = CommandLoopState{};
  s.journal = {true, false, false, false};
  std::vector<std::string> names;
  names.reserve(kCommands.size());
  for (const CommandRow& row : kCommands) names.push_back(fixtext::pad(row.name, kCommandNameWidth));
  ABOCLR(0);
  reset_transformation_counter();

  if (interface_is_pick()) INIPCK(-1);
  if (!restore_current_superelement()) return;

  for (;;) {
    // A model whose file has failed cannot take a further command.
    if (model_file_failed()) return;
    int index = 0;
    NXTCOM(index, kMainPrompt, names);
    if (index == -1) {
      // The end of input ends the loop as EXIT does, unlogged.
      LOGSUS();
      break;
    }
    if (TRMNAT()) continue;
    if (index < 1 || index > static_cast<int>(kCommands.size())) continue;
    const CommandRow& row = kCommands[static_cast<std::size_t>(index - 1)];
    if (s.journal[static_cast<std::size_t>(row.journal_class - 1)])
      LOGRES();
    else
      LOGSUS();
    if (row.display_effect == 1) s.zoom_valid = false;
    if (row.display_effect == 2) s.zoom_valid = true;
    if (index == kExit) break;
    if (!run_command(index)) return;
  }
  exit_command();
}

void reset_cmdloop() {
  loop_state = CommandLoopState{};
}

}  // namespace korval
