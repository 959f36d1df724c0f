// Element-type data FALDOR.
//
// Answers questions about finite-element types by their element-type number:
// whether the type exists, its dimension class, its number of nodes, its kind
// code, how many faces it is drawn with, and which of its local nodes lie on a
// side (lines and surfaces) or a face (solids). Everything comes from fixed
// tables; the module keeps no state.
//
// Valid types are those of 1..70 that the tables mark valid, and every type
// 100..163, one family of solids that shares one table row (index 71). A type
// 100 + b of that family has 21 nodes plus one for every set bit of b, and is
// drawn with the faces of type 20.
//
// Dimension classes: 0 point, 1 line, 2 surface, 3 solid, -1 none (type 70).
// Statuses: 0 good, -1 invalid type, -2 no face count (ELMFCS), 1 no side list
// for the type (ELBNSD).
//
// ELBNSD stops the program through SYSERR when asked for a face that a solid
// does not have, or for a solid that has no face lists; an invalid type
// returns status -1 first.
#pragma once

#include <array>
#include <string>

namespace korval {

// The most local nodes that lie on one side or face.
inline constexpr int kMaxSideNodes = 8;

// The local nodes on a side or face, counted from 1; entries past the count are 0.
using SideNodes = std::array<int, kMaxSideNodes>;

// Table index of the type: the type for 1..70, 71 for 100..163; status -1 (index 0) when invalid.
void ELMIDX(int type, int& index, int& status);

// Status 0 for a valid type, -1 for an invalid one.
void ELMCHK(int type, int& status);

// The family of the type: the type itself up to 70, 100 for 100..163; others leave family unchanged.
void ELMFAM(int type, int& family);

// Dimension class of the type (0 for an invalid type).
void ELMDIM(int type, int& dimension, int& status);

// Number of nodes of the type (0 for an invalid type; -1 for type 70, which has none fixed).
void ELMNOD(int type, int& nodes, int& status);

// Kind code of the type, 0..14 (0 for an invalid type).
void ELMKND(int type, int& kind, int& status);

// Solid face count of the type; a count of 0 or less gives faces 0 and status -2.
void ELMFCS(int type, int& faces, int& status);

// Number of faces the type is drawn with (0 for an invalid type, points and lines).
void ELMFAC(int type, int& faces);

// Local nodes on side (lines, surfaces) or face 1..6 (solids) of the type, their number in count.
void ELBNSD(int type, int side, int& count, SideNodes& nodes, int& status);

// The module's version record: FALDOR, "TAVEX data definitions", "5.5-04".
void VRSELT(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

}  // namespace korval
