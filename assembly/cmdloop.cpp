// The command loop MS5820 and the command table.
#include "assembly/cmdloop.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assembly/dialogue.h"
#include "assembly/mainprog.h"
#include "assembly/params.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "picture/picture.h"
#include "shell/args.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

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
  kChange = 8,
  kDefine = 9,
  kDelete = 10,
  kDisplay = 15,
  kLabel = 16,
  kRotate = 17,
  kZoom = 18,
  kPlot = 19,
  kStep = 24,
  kExit = 27,
};

// Menu buffers of the loop's own menus.
constexpr int kMenuTitleWidth = 40;
constexpr int kMenuAlternativeWidth = 27;
constexpr int kMenuAlternatives = 11;
constexpr int kInputMode = 2;

// The program parameter that holds the command-input unit.
constexpr int kCommandInputUnit = 104;

CommandLoopState loop_state;

// A numbered menu read with NXTALT; 0 when the command ended (abort).
struct Menu {
  std::string title = std::string(kMenuTitleWidth, ' ');
  std::vector<std::string> alternatives =
      std::vector<std::string>(kMenuAlternatives, std::string(kMenuAlternativeWidth, ' '));
  int count = 0;
  int default_index = 0;

  explicit Menu(int number) {
    KRVNXA(number, kMenuAlternatives, default_index, title, alternatives, count, kMenuTitleWidth,
           kMenuAlternativeWidth);
    alternatives.resize(static_cast<std::size_t>(count));
  }

  // The chosen alternative, or 0 when the abort test ended the command.
  int read() const {
    int choice = default_index;
    NXTALT(choice, default_index, title, alternatives);
    if (TRMNAT()) return 0;
    return choice;
  }

  // The alternative's name without its padding.
  std::string name(int choice) const {
    return std::string(fixtext::trim(alternatives[static_cast<std::size_t>(choice - 1)]));
  }
};

// The answer of a menu alternative that this build does not have.
void alternative_not_available(std::string_view command, const Menu& menu, int choice) {
  not_available(std::string(command) + " " + menu.name(choice));
}

// CHANGE: one alternative of menu -123; END does nothing.
void change_command() {
  Menu menu(-123);
  int choice = menu.read();
  if (choice <= 0) return;
  if (choice != menu.count) alternative_not_available("CHANGE", menu, choice);
}

// DEFINE: the one alternative SET of menu -707.
void define_command() {
  Menu menu(-707);
  int choice = menu.read();
  if (choice <= 0) return;
  alternative_not_available("DEFINE", menu, choice);
}

// DELETE: menu -102 until END, an abort, or an alternative that fails. Every alternative but END
// comes with a later build and fails, so the command ends after it.
void delete_command() {
  Menu menu(-102);
  int choice = menu.read();
  if (choice <= 0 || choice == menu.count) return;
  alternative_not_available("DELETE", menu, choice);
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
  CURSEL(type, 0, status);
  if (status != 0) return true;
  int pick = 0;
  PCKSET(pick);
  if (pick != 0) return false;
  SCLREQ(true);
  SETDSM(1);
  return true;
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
  if (status == 0) not_available("WRITE");
}

// Runs command row number (not EXIT).
void run_command(int number) {
  CommandLoopState& s = loop_state;
  switch (number) {
    case kChange:
      change_command();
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
    case kStep: {
      int unit = 0;
      STPCIF(GETI(kCommandInputUnit, unit));
      break;
    }
    default:
      not_available(kCommands[static_cast<std::size_t>(number - 1)].name);
      break;
  }
  FLULOG();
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

  if (interface_is_pick()) INIPCK(-1);
  if (!restore_current_superelement()) return;

  for (;;) {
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
    run_command(index);
  }
  exit_command();
}

void reset_cmdloop() {
  loop_state = CommandLoopState{};
}

}  // namespace korval
