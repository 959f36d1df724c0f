// The TASK command and the sub-modelling task: switching between the tasks
// ASSEMBLY and SUB-MODELLING, the sub-modelling command loop with its DEFINE
// SCOPE, SET and RUN commands, and the RUN step that writes the sub-modelling
// data file TERLIX.INP and runs the family's sub-modelling program TERLIX.
//
// The sub-modelling settings are one module record; the program-state
// defaults (start-up and SET MODEL-FILE) set them through
// set_submodelling_defaults.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korval {

// The tasks.
inline constexpr int kTaskAssembly = 1;
inline constexpr int kTaskSubmodelling = 2;

// The most (type, index) pairs the scope list holds.
inline constexpr int kMostScopePairs = 998;

// The sub-modelling settings.
struct SubmodellingSettings {
  std::string global_prefix;            // prefix of the global results file (260 characters on file)
  std::string global_name = "R1";       // name of the global results file
  std::string submodel_prefix;          // prefix of the sub-model's interface file
  std::string submodel_name = "T1";     // name of the sub-model's interface file
  int match = 1;                        // 1 node/element (ELEMENT), 2 node/node (NODE)
  int mixed_dofs = 1;                   // 1 OFF, 2 ON
  float coordinate_tolerance = 0.001F;  // not negative
  bool all_included = true;             // the scope starts from all superelements
  std::vector<std::pair<int, int>> scope;  // (type, index): excluded when all_included, else included
};

// The module's settings record.
SubmodellingSettings& submodelling_settings();

// Sets the sub-modelling settings to their defaults.
void set_submodelling_defaults();

// TASK: the menu "Task" (ASSEMBLY, SUB-MODELLING; default the other task); task in/out.
void TASK(int& task);

// The sub-modelling command loop (DEFINE, RUN, SET, TASK, #, EXIT at the prompt "# "); task in/out;
// exit is set when the program is to end as after EXIT.
void SUBMOD(int& task, bool& exit);

// The RUN step: writes TERLIX.INP from the settings and runs TERLIX; status 0 good, -1 failure.
void SMRUN(int& status);

// Returns the module to its load state; for tests.
void reset_taskcmd();

}  // namespace korval
