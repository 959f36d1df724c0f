// The node-coordinate index of a superelement directory (data type 14): a
// search tree keyed by distance bucket, one entry per node holding the node
// pointer, and its in-memory companion that answers coordinate searches and
// finds a node's entry without scanning its bucket. Shared by the node
// routines and the coordinate search of HARPEN.
//
// The index of a directory exists once its tree holds entries. New nodes are
// entered only while maintenance is on (NODDST, BLDNXZ); once an index exists
// it is kept up to date whenever a node of it is deleted or moved, whether
// maintenance is on or not, so that it never names a deleted node.
#pragma once

#include <span>
#include <string_view>

namespace korval {

// The root of the coordinate tree of the current directory (its first type-14 instance); IPNONE
// without switch 1 or when the directory has no such tree.
int coordinate_tree_root();

// Enters node with coordinates into the current directory's index when maintenance is on; status
// -12 (nothing entered) when the directory is full.
void xyz_enter(int node, std::span<const float> coordinates, int& status, std::string_view routine);

// Removes node's entry, which was made for coordinates, from the current directory's index. With
// maintenance on a missing entry stops with a system error naming routine; with it off a missing
// entry is no error. Returns whether an entry was removed.
bool xyz_remove(int node, std::span<const float> coordinates, std::string_view routine);

// Forgets the in-memory companion of directory (deleted or emptied); IPNONE forgets all of them
// (another model file).
void xyz_forget(int directory);

}  // namespace korval
