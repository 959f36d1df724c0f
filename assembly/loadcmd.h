// The LOAD, CHANGE LOAD and DELETE LOAD commands: the load cases of the
// current assembly superelement.
//
// LOAD gives the assembly its loads in three ways: node loads on chosen nodes
// (NODE: forces and moments, prescribed displacements, prescribed
// accelerations, real or complex), combinations of the load cases of included
// lower-level superelements into assembly load cases (COMBINATION), and the
// load assembly through the named locations that INCLUDE made (ASSEMBLY,
// LOADAS). CHANGE LOAD rewrites node loads; DELETE LOAD removes combinations
// or node loads.
//
// How the loads are stored (load kinds and records of modeldb/harpen.h):
// - A node load is a record of load kind 2 on the node, with two index values:
//   the load type (1 prescribed, 3 force and moment) and the load's index, its
//   position among the node's loads of that type in the load case. Its
//   integers are the complex kind (0 real, 1 imaginary parts, 2 phase angles
//   in degrees) and, for a prescribed load, the sub-kind (1 displacement, 3
//   acceleration); its 12 reals are the six components TX ... RZ and the six
//   second components (imaginary parts or phase angles; 0 for a real load), so
//   that CHANGE LOAD can turn a real load complex in place. The components are
//   global: a load record cannot name a system of its own, so components given
//   in a transformation are turned into global ones when the load is stored.
// - A combination entry, and each link that LOAD ASSEMBLY makes, is a record of
//   load kind 9 on the superelement element of the included instance, in the
//   assembly load case, with one index value, one integer (the load case of the
//   included superelement) and one real (the factor).
//
// Load-case numbers run from 1 to program parameter 118. The load case and the
// load subtype chosen last are the defaults of the next node load, for the
// rest of the run.
#pragma once

#include <array>

namespace korval {

// The components of one node load: six values TX, TY, TZ, RX, RY, RZ, then the six second
// values (imaginary parts or phase angles in degrees).
using LoadValues = std::array<float, 12>;

// Node-load subtypes of the LOAD SUBTYPE menus.
enum class LoadSubtype { kForce = 1, kDisplacement = 2, kAcceleration = 3 };

// The state the load commands keep between commands.
struct LoadCommandState {
  int last_case = 0;     // the load case used last; 0 before the first
  int last_subtype = 1;  // the subtype used last (LoadSubtype)
};

// The module's state.
const LoadCommandState& load_command_state();

// LOAD (change false) and CHANGE LOAD (change true): their menus until END or an ended command.
void LOADCM(bool change);

// LOAD ASSEMBLY: superelement-element loads along the located chains of occurrences, from a
// lower load case up to an assembly load case; the current superelement is current again after.
void LOADAS();

// DELETE LOAD; input_mode 3 (from the DELETE menu) reads the answers from command input.
void DLOADC(int input_mode);

// Reads the components of a node load of subtype: with change false all values start at 0.0,
// otherwise values and complex_kind hold the present load and are the defaults. On return values
// and complex_kind (0 real, 1 imaginary, 2 phase angles) hold the answer and all_zero tells that
// every value is zero. False when the command ended.
bool LODINP(LoadSubtype subtype, bool change, LoadValues& values, int& complex_kind, bool& all_zero);

// Returns the module to its load state; for tests.
void reset_loadcmd();

}  // namespace korval
