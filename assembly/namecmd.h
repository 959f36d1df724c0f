// Named node sets and location names of the current superelement: DEFINE
// SET, CHANGE SET and DELETE SET, the set operations, NAME, TAG and UNTAG.
//
// A set made here is named (up to 64 characters), declares the member types
// nodes (10) and elements (20) of the current superelement and receives node
// members. Its contents change through the set operations (menu -705,
// repeated until END): each one selects nodes with SELNOD under tag 3, puts
// them into a temporary set, and unites the set with it (UNION-WITH), removes
// its members (SUBTRACT-BY) or keeps only the common members
// (INTERSECTION-WITH); the temporary set is deleted again. A selection that
// chooses nothing is an empty set: INTERSECTION-WITH it empties the set.
//
// Names are one index per superelement, matched regardless of letter case,
// and a name names one thing: DEFINE SET refuses a name that anything of the
// current superelement already has, and NAME refuses an existing name rather
// than take it from its owner. The SET pick table of the picture module
// follows the sets that are defined and deleted.
//
// The command loop runs these after its current-superelement check (any
// current superelement). Input errors give their message, take the words back
// and ask again; an empty name ends the command; an ended command (TRMNAT)
// returns at once, keeping what was done before.
#pragma once

namespace korval {

// DEFINE SET: reads the name of a new set ("NAME OF SET TO DEFINE"), creates and names the set,
// adds it to the SET pick table, then runs the set operations on it.
void DEFSET();

// CHANGE SET: reads the name of an existing set ("NAME OF SET TO CHANGE") and runs the set
// operations on it.
void CHGSET();

// DELETE SET: reads the name of an existing set ("NAME OF SET TO CHANGE"), deletes the set with
// its members and name and removes it from the SET pick table.
void DELSET();

// NAME: menu -129 (CREATE), then a new location name of up to 8 characters; the location holds one
// entry for the current superelement and owns its name record.
void NAMECM();

// TAG (tag true) and UNTAG: the SELECT NODES dialogue sets (or clears) the user's tag 1 of the
// chosen nodes.
void TAGCMD(bool tag);

}  // namespace korval
