// The INCLUDE command: places lower-level superelements into the current
// assembly superelement.
//
// INCLUD asks for the type to include ("INCLUDE: SUPER ELEMENT TYPE"), then
// offers the INCLUDE menu, on which the user builds the transformation T that
// maps a point p of the included superelement to R p + t in the assembly
// (TRANSLATE, MIRROR, ROTATE, POSITION, RESET-T-MATRIX), inspects it
// (DECODE-T-MATRIX, PRINT-T-MATRIX, PRINT-INV-T-MATRIX, DISTANCE-CHECK,
// DISPLAY), renames the named locations (LOCATION), checks the include and
// performs it (incchk.h). After each include, and after END-DO-NOT-INCLUDE,
// the next type is asked for; END there ends the command.
//
// Every change of T clears the passed check, so PERFORM-INCLUDE always follows
// a check of the present T. POSITION matches the included superelement's own
// points and is offered only before any other change of T (or after
// RESET-T-MATRIX). END in a sub-menu of a step returns to the INCLUDE menu and
// leaves T and the flags as they were.
//
// Locations: at the start of each type the included superelement's used
// locations are copied into the assembly as pending locations (use count 0);
// LOCATION CREATE adds more. The command remembers exactly the locations it
// copied or created: an include takes over those whose names hold "."; the
// ones still pending are deleted again (with their names) at
// END-DO-NOT-INCLUDE, at an abort and at the wind-up, so that no other
// location of the assembly is touched and END-DO-NOT-INCLUDE leaves the model
// as it was.
#pragma once

#include <array>
#include <vector>

#include "assembly/incchk.h"
#include "support/btree.h"
#include "support/numbra.h"

namespace korval {

// The state of one running INCLUDE command.
struct IncludeState {
  int assembly = 0;  // the current superelement at the start (index 0)
  int included = 0;  // the type being included; 0 while the type is asked for
  TransformationMatrix t{};
  bool positioning = true;       // POSITION allowed (at the start and after RESET-T-MATRIX)
  bool check_passed = false;     // the last check of the present T passed
  float tolerance = 0.0F;        // coordinate tolerance (real parameter 201)
  float unit_tolerance = 0.0F;   // unit-vector tolerance (202)
  float angle_tolerance = 0.0F;  // angle tolerance in degrees (204)
  int largest_type = 0;          // integer parameter 118
  IncludeLists lists;            // the check's work lists and grant
  BTreeHandle instance_map = 0;  // (type, source instance) -> (type, new instance) of the include
  std::vector<int> locations;    // pending locations this command copied or created
  // Names that a copied location found in the assembly already and took over: (name record, its
  // former owner's data type and pointer), given back when the location is deleted.
  std::vector<std::array<int, 3>> borrowed_names;
  int status = 0;  // the put/get status that ends the command
};

// The running command's state (also after its return, for inspection).
const IncludeState& include_state();

// The INCLUDE command. words is the command loop's word count so far; status is 0 on a normal
// return, else the put/get status that ended the command.
void INCLUD(int words, int& status);

// Copies the used locations of the included superelement into the assembly as pending locations
// (CPYLOC), remembering them in the state; the assembly is current afterwards.
void CPYLOC(IncludeState& state);

// The LOCATION dialogue (CREATE, USE, CHANGE, DELETE) on the assembly's pending locations.
void include_location(IncludeState& state);

// Deletes the pending locations of the state (each with its name record) and forgets them.
void delete_pending_locations(IncludeState& state);

// Returns the module to its load state; for tests.
void reset_include();

}  // namespace korval
