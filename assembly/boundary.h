// The BOUNDARY and DELETE BOUNDARY commands: the status of the six degrees of
// freedom (TX, TY, TZ, RX, RY, RZ) of chosen nodes of the current assembly.
//
// BOUNDARY (BOUND) asks one status per degree of freedom (FREE 0, FIXED 1,
// PRESCRIBED 2, SUPER 4, or the code as an integer), then the coordinate
// system of the nodes (GLOBAL; TRANSFORMATION: the nodes point to a numbered
// transformation; LOCAL-COORDINATE-SYSTEM: a named cylindrical system, in
// which every node gets a transformation of its own with its x axis radial,
// its y axis tangential and its z axis along the system's axis) and which
// nodes (tagged, untagged or selected). The codes are merged into each node's
// boundary-condition record: a degree of freedom the node lacks (-1) stays
// -1, a free one takes the new code, and a node with any degree of freedom
// already constrained is refused as a whole. A node that lies on the axis of
// the cylindrical system (within the coordinate tolerance) has no radial
// direction and is refused as well.
//
// DELETE BOUNDARY (DBOUND) frees the fixed and super degrees of freedom of
// the chosen nodes and takes their transformation away. A record is deleted
// only when every code is then 0 and it carries no linear-dependency chain;
// codes -1, 3 (linearly dependent), 100 and up (independent) and any other
// code the command does not know stay as they are and keep the record. A node
// with a prescribed degree of freedom keeps its whole record unchanged.
//
// Both commands leave a node's linear-dependency chain (in its record) and
// its inequality-constraint chain (node pointer 124) untouched, and each is
// one pass over the nodes of the current superelement in storage order.
// Refused nodes are listed by their triplets for the first five of each kind,
// with a count when there are more.
#pragma once

namespace korval {

// The BOUNDARY command; the command loop has checked that the current superelement is an assembly
// included nowhere. A database status from creating a record ends the command; what was written
// for earlier nodes stays.
void BOUND();

// The DELETE BOUNDARY sub-command; checked as BOUND.
void DBOUND();

}  // namespace korval
