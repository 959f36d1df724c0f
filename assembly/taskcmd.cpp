// The TASK command and the sub-modelling command loop with DEFINE SCOPE, SET and RUN.
#include "assembly/taskcmd.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembly/dialogue.h"
#include "assembly/menu.h"
#include "assembly/params.h"
#include "cmdinput/cmdinput.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/messages.h"

namespace korval {

namespace {

// Program parameters used here.
constexpr int kFilePrefix = 4;
constexpr int kModelFileName = 8;
constexpr int kCommandInputName = 9;
constexpr int kCommandInputExtension = 17;
constexpr int kCommandInputUnit = 104;
constexpr int kCommandInputOpen = 147;

// Dialogue numbers.
constexpr int kFileNamePrompt = -5303;
constexpr int kSameAsLog = -28;

// Field widths.
constexpr int kTaskWidth = 35;
constexpr int kCommandWidth = 10;
constexpr int kNameWidth = 260;
constexpr int kExtensionWidth = 10;

// The default superelement index offered.
constexpr int kDefaultIndex = 1;

// The sub-modelling prompt and its commands.
constexpr std::string_view kPrompt = "# ";
enum SubmodCommand { kDefine = 1, kRun, kSet, kTask, kStep, kExit };

// Alternatives of the scope menu.
enum ScopeAlternative { kExclude = 1, kInclude, kList, kEnd };

// Alternatives of the SET menu.
enum SetAlternative {
  kCoordinateTolerance = 1,
  kCommandInputFile,
  kGlobalResultsFile,
  kMatch,
  kMixedDofs,
  kSubmodelFile,
};

// The module's record: the sub-modelling settings.
struct TaskState {
  SubmodellingSettings settings;
};

TaskState state;

// Blank-padded fields of width for the texts.
template <std::size_t N>
std::array<std::string, N> fields(const std::array<std::string_view, N>& texts, int width) {
  std::array<std::string, N> list;
  for (std::size_t i = 0; i < N; ++i) list[i] = fixtext::pad(texts[i], static_cast<std::size_t>(width));
  return list;
}

// Reads one alternative of list under title with default (0 none); -1 when the command ended.
int choose(std::string_view title, std::span<const std::string> list, int default_index) {
  int choice = default_index;
  NXTALT(choice, default_index, title, list);
  if (TRMNAT()) return -1;
  return choice;
}

// Issues the lines as one message at the default level.
void tell(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) MSGPUT(line);
  MSGUSE(-1);
}

// Reads a text answer into field (trimmed) with its present value as default; false when the
// command ended.
bool read_text(std::string_view prompt, std::string& field) {
  std::string answer(kNameWidth, ' ');
  int length = 0;
  NXTTXT(answer, length, field, prompt, kNameWidth);
  if (TRMNAT()) return false;
  field = std::string(fixtext::trim(answer));
  return true;
}

// The position of pair in the scope list, or end.
std::vector<std::pair<int, int>>::iterator find_pair(std::pair<int, int> pair) {
  std::vector<std::pair<int, int>>& scope = state.settings.scope;
  return std::find(scope.begin(), scope.end(), pair);
}

// LIST: how the scope stands, with the listed pairs (in messages of at most a buffer's lines).
void list_scope() {
  const SubmodellingSettings& s = state.settings;
  const bool empty = s.scope.empty();
  if (s.all_included)
    MSGPUT(empty ? "All super-elements are included in scope."
                 : "All super-elements are included in scope, except:");
  else
    MSGPUT(empty ? "No super-elements are included in scope."
                 : "The following super-elements are included in scope:");
  if (!empty) MSGPUT("Super-element   type:     index:");
  int lines = empty ? 1 : 2;
  for (const auto& [type, index] : s.scope) {
    if (lines == kMessageLines) {
      MSGUSE(-1);
      lines = 0;
    }
    MSGPUT("             $$$$$$$$   $$$$$$$$");
    MSGINT(type);
    MSGINT(index);
    ++lines;
  }
  MSGUSE(-1);
}

// EXCLUDE or INCLUDE: types and indexes until END; false when the command ended.
bool change_scope(bool include) {
  SubmodellingSettings& s = state.settings;
  static const std::array<std::string, 2> kAllEnd = fields<2>({"ALL", "END"}, kMenuAlternativeWidth);
  const std::string_view title = include ? "Select type to be included in defined scope"
                                         : "Select type to be excluded from defined scope";
  for (;;) {
    INTON();
    const int choice = choose(title, kAllEnd, 0);
    if (choice < 0) return false;
    if (choice == 1) {
      s.scope.clear();
      s.all_included = include;
      continue;
    }
    if (choice == 2) return true;
    const int type = ALTINT();
    if (type <= 0) {
      tell({"Super-element type number must be given positive"});
      NEWTRY(1);
      continue;
    }
    if (s.scope.empty() && include && s.all_included) {
      tell({"All super-elements are already defined in scope.", "Please use the EXCLUDE option"});
      NEWTRY(1);
      continue;
    }
    if (s.scope.empty() && !include && !s.all_included) {
      tell({"No super-elements are defined in scope.", "Please use the INCLUDE option"});
      NEWTRY(1);
      continue;
    }
    int index = kDefaultIndex;
    NXTINT(index, kDefaultIndex, "Super-element index");
    if (TRMNAT()) return false;
    const std::pair<int, int> pair{type, index};
    const auto at = find_pair(pair);
    if (include != s.all_included) {
      // Adds the pair: an exclusion while all are included, an inclusion while not.
      if (at != s.scope.end())
        tell({"This super-element has already been defined"});
      else if (static_cast<int>(s.scope.size()) >= kMostScopePairs)
        tell({"The scope list is full"});
      else
        s.scope.push_back(pair);
    } else if (s.scope.empty()) {
      tell({"No super-elements have been selected"});
    } else if (at == s.scope.end()) {
      tell({"This super-element has not been selected previously"});
    } else {
      s.scope.erase(at);
    }
  }
}

// DEFINE SCOPE SUPER-ELEMENT: the scope menu until END.
void define_scope() {
  static const std::array<std::string, 1> kScope = fields<1>({"SCOPE"}, kMenuAlternativeWidth);
  static const std::array<std::string, 1> kSuperelement = fields<1>({"SUPER-ELEMENT"}, kMenuAlternativeWidth);
  static const std::array<std::string, 4> kScopeMenu =
      fields<4>({"EXCLUDE", "INCLUDE", "LIST", "END"}, kMenuAlternativeWidth);
  if (choose("Define", kScope, 1) < 0) return;
  if (choose("Define scope", kSuperelement, 1) < 0) return;
  for (;;) {
    const int choice = choose("Define scope of super-elements", kScopeMenu, kList);
    if (choice < 0) return;
    switch (choice) {
      case kExclude:
      case kInclude:
        if (!change_scope(choice == kInclude)) return;
        break;
      case kList:
        list_scope();
        break;
      case kEnd:
        if (state.settings.all_included || !state.settings.scope.empty()) return;
        tell({"No super-elements are included in scope"});
        break;
      default:
        return;
    }
  }
}

// SET COORDINATE-TOLERANCE: a value not negative.
void set_tolerance() {
  float& tolerance = state.settings.coordinate_tolerance;
  for (;;) {
    float value = tolerance;
    if (!read_real("Coordinate tolerance", tolerance, value)) return;
    if (value >= 0.0F) {
      tolerance = value;
      return;
    }
    tell({"Coordinate tolerance must be given positive"});
    NEWTRY(1);
  }
}

// SET COMMAND-INPUT-FILE: prefix and name of a file that "#" reads; opened only when input comes from
// the terminal.
void set_command_input_file() {
  std::string prefix = text_parameter(kFilePrefix, kNameWidth);
  if (!read_text("Command input file prefix", prefix)) return;
  const std::string prompt = prompt_text(kFileNamePrompt);
  for (;;) {
    std::string name = text_parameter(kCommandInputName, kNameWidth);
    if (!read_text(prompt, name)) return;
    if (!INPTRM()) return;
    if (name == text_parameter(kModelFileName, kNameWidth)) {
      KRVMSG(kSameAsLog);
      MSGUSE(-1);
      NEWTRY(1);
      continue;
    }
    PUTC(kCommandInputName, name);
    SKPCOM();
    const int unit = integer_parameter(kCommandInputUnit);
    int iostat = 0;
    if (integer_parameter(kCommandInputOpen) == 1) {
      CLSUNT(unit, iostat);
      PUTI(kCommandInputOpen, 0);
    }
    const std::string extension = text_parameter(kCommandInputExtension, kExtensionWidth);
    FILREG("PUT-IDENT", "TERLIX-COM-INPUT", prefix, name);
    OPNUNI(unit, prefix, name, extension, "READ", "FORMATTED", iostat);
    if (iostat == 0) {
      PUTI(kCommandInputOpen, 1);
      return;
    }
    report_open_failure("INPUT", prefix, name, extension, iostat);
    NEWTRY(1);
  }
}

// SET GLOBAL-RESULTS-FILE or SUB-MODEL-INTERFACE-FILE: a prefix and a name that is not blank.
void set_file(std::string_view what, std::string& prefix, std::string& name) {
  if (!read_text(std::string(what) + " prefix", prefix)) return;
  for (;;) {
    std::string answer = name;
    if (!read_text(std::string(what) + " name", answer)) return;
    if (!answer.empty()) {
      name = answer;
      return;
    }
    tell({"No name specified, blank is illegal"});
    NEWTRY(1);
  }
}

// SET: one sub-modelling setting.
void set_command() {
  SubmodellingSettings& s = state.settings;
  static const std::array<std::string, 6> kSetMenu =
      fields<6>({"COORDINATE-TOLERANCE", "COMMAND-INPUT-FILE", "GLOBAL-RESULTS-FILE", "MATCH", "MIX-3-6-DOF",
                 "SUB-MODEL-INTERFACE-FILE"},
                kMenuAlternativeWidth);
  static const std::array<std::string, 2> kMatchMenu = fields<2>({"ELEMENT", "NODE"}, kMenuAlternativeWidth);
  static const std::array<std::string, 2> kOnOff = fields<2>({"OFF", "ON"}, kMenuAlternativeWidth);
  DEFOFF();
  const int choice = choose("Set", kSetMenu, kCoordinateTolerance);
  switch (choice) {
    case kCoordinateTolerance:
      set_tolerance();
      break;
    case kCommandInputFile:
      set_command_input_file();
      break;
    case kGlobalResultsFile:
      set_file("Global results file", s.global_prefix, s.global_name);
      break;
    case kSubmodelFile:
      set_file("Sub-model interface file", s.submodel_prefix, s.submodel_name);
      break;
    case kMatch: {
      const int match = choose("Set match node/node or node/element", kMatchMenu, s.match);
      if (match > 0) s.match = match;
      break;
    }
    case kMixedDofs: {
      // The default offered is the setting other than the stored one.
      const int mixed = choose("Set mixed 3/6 degrees of freedom", kOnOff, s.mixed_dofs == 2 ? 1 : 2);
      if (mixed > 0) s.mixed_dofs = mixed;
      break;
    }
    default:
      break;
  }
}

// RUN SUB-MODELLING: the RUN step.
void run_command() {
  static const std::array<std::string, 1> kRunMenu = fields<1>({"SUB-MODELLING"}, kMenuAlternativeWidth);
  if (choose("Run", kRunMenu, 1) < 0) return;
  int status = 0;
  SMRUN(status);
}

}  // namespace

// The module's settings record.
SubmodellingSettings& submodelling_settings() {
  return state.settings;
}

// Sets the sub-modelling settings to their defaults.
void set_submodelling_defaults() {
  state.settings = SubmodellingSettings{};
}

// TASK: the task menu, offering the other task; the change (or none) is told in one message.
void TASK(int& task) {
  static const std::array<std::string, 2> kTasks = fields<2>({"ASSEMBLY", "SUB-MODELLING"}, kTaskWidth);
  const int other = task == kTaskAssembly ? kTaskSubmodelling : kTaskAssembly;
  int choice = other;
  NXTALT(choice, other, "Task", kTasks);
  if (TRMNAT()) return;
  if (choice == kTaskAssembly && task == kTaskAssembly) {
    tell({"No change in task requested.", "Task ASSEMBLY is kept"});
  } else if (choice == kTaskAssembly) {
    task = kTaskAssembly;
    tell({"Task is switched to ASSEMBLY"});
  } else if (choice == kTaskSubmodelling && task == kTaskAssembly) {
    task = kTaskSubmodelling;
    tell({"Task is switched to SUB-MODELLING"});
  } else if (choice == kTaskSubmodelling) {
    tell({"No change in task requested."});
  }
}

// The sub-modelling command loop: commands at "# " until EXIT, TASK ASSEMBLY or the end of input.
void SUBMOD(int& task, bool& exit) {
  static const std::array<std::string, 6> kCommands =
      fields<6>({"DEFINE", "RUN", "SET", "TASK", "#", "EXIT"}, kCommandWidth);
  exit = true;
  task = kTaskSubmodelling;
  for (;;) {
    int index = 0;
    NXTCOM(index, kPrompt, kCommands);
    if (index < 0) break;
    if (TRMNAT()) continue;
    // A refused or empty command word: the next one is read.
    if (index == 0) continue;
    if (index == kStep || index == kExit)
      LOGSUS();
    else
      LOGRES();
    bool done = false;
    switch (index) {
      case kDefine:
        define_scope();
        break;
      case kRun:
        run_command();
        break;
      case kSet:
        set_command();
        break;
      case kTask:
        TASK(task);
        if (task == kTaskAssembly) {
          exit = false;
          done = true;
        }
        break;
      case kStep: {
        int unit = 0;
        STPCIF(GETI(kCommandInputUnit, unit));
        break;
      }
      case kExit:
        done = true;
        break;
      default:
        MSGPUT("Illegal operation mode no $$$$$$");
        MSGINT(index);
        MSGUSE(-1);
        done = true;
        break;
    }
    if (done) break;
    FLULOG();
  }
  FLULOG();
}

// Returns the module to its load state.
void reset_taskcmd() {
  state = TaskState{};
}

}  // namespace korval
