// The transformation commands: numbered nodal transformations (local axis
// systems for boundary conditions and loads) and named cylindrical
// coordinate systems of the current assembly superelement.
//
// TRANSF defines transformations (or, in change mode, redefines existing
// ones) until END: each is a rotation whose local x axis runs along a "second
// point delta" and whose local xz-plane holds a "guiding point delta" on the
// side of positive z; the translation is 0. COOSYS defines a named
// cylindrical coordinate system by three points (origin, a point on the z
// axis, a point in the phi=0 half-plane) and stores the matrix that maps
// local to global coordinates, with kind 2 and its name record. DTRANS
// deletes a transformation that no node of the current superelement points
// to, together with its name.
//
// The module keeps one next-number counter for the run: the number offered
// for a new transformation, raised past every number that TRANSF or COOSYS
// gives out. The command loop resets it to 1 when it starts.
//
// The command loop runs these after its current-superelement check; they
// follow the command-input protocol (a refused answer is reported, taken back
// and asked again; an ended command returns at once).
#pragma once

namespace korval {

// TRANSFORMATION (change false) or CHANGE TRANSFORMATION (change true): transformations until END.
// status gets a database status that ended the command (0 otherwise).
void TRANSF(bool change, int& status);

// COORDINATE-SYSTEM: one named cylindrical coordinate system. status gets a database status that
// ended the command (0 otherwise).
void COOSYS(int& status);

// DELETE TRANSFORMATION: asks for a number until a transformation that no node uses is deleted or
// the command ends.
void DTRANS();

// The number offered for the next new transformation.
int next_transformation_number();

// Puts the next-number counter back to 1: at the start of every command loop.
void reset_transformation_counter();

}  // namespace korval
