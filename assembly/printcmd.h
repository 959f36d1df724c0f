// The PRINT command: listings of the model on the screen or in the print file.
//
// PRINT offers menu -113 until END: ALL, STATUS, OVERVIEW-OF-SUPER-ELEMENTS,
// CPU-TIME-ESTIMATES-IN-REDUCTION, SUPER-ELEMENT-HIERARCHY, NODE,
// TRANSFORMATION, ELEMENT, LOAD, SET. Each alternative asks what to list and
// calls the model listings (interface/listings.h); STATUS and SET are printed
// here. NODE, TRANSFORMATION, ELEMENT, LOAD and SET list the current
// superelement and pass CURCHK (false, false) first; a failing check takes
// the word back and offers the menu again.
//
// Destination: program parameter 142 = 1 the print window (pages of
// parameters 137 x 138), otherwise the print file (printset.h), opened at
// the first listing of the command and closed at its end; a print file that
// does not open gives message -5 and ends the command. ALL goes to the same
// destination: the banner page, the STATUS page, the hierarchy, the
// superelement table and the reduction estimates, then for every
// superelement (in the print file named in the main heading) its node coordinates, boundary
// conditions, node numbers, linear dependencies, inequalities,
// transformations, assembly table, node-load overview, node loads and
// load-case combinations; the superelement current before is current again.
//
// Numbers: reals go out in the letter of parameter 28 (E, F, G) with the
// smaller decimal count for F: loads 4 or 7, coordinates 6 or 7 (also the
// STATUS tolerances and the SET listing), the assembly origin 3 or 4.
// Factors, dependencies, inequalities and transformations use F with 3.
//
// LOAD: menu -151 (ALL-LOADCASES, OVERVIEW, END). ALL-LOADCASES asks the load
// cases with menu -154 until END: ALL-LOADCASES takes all, a number marks
// that load case (load-case item 217 = 1; the marks of the others are
// cleared first), a number without load case gives -7001 and is asked again;
// then menu -152 chooses node forces (kind 3), prescribed node loads (kind 1),
// combinations or all three, node loads on the nodes of menu -111. OVERVIEW
// asks menu -153 (GENERAL, INERTIA, NODE, ELEMENT) for the overview's mode.
//
// SET: menu -157 (ALL-SETS, END) or a set name of up to 64 characters, every
// one of them tested as NAMINP tests a name; "*" (any run) and "&" (any one
// character) match the names of the sets, in letters of either case.
#pragma once

namespace korval {

// The PRINT command; input_mode 2 reads the answers from command input.
void PRINT(int input_mode);

}  // namespace korval
