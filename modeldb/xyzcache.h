// The seams of the node-coordinate index's in-memory companion that tests
// use: switching the companion off (every search and removal then scans the
// index in the file), telling whether the current directory has one and how
// many are held, and the count of calls that found a companion's hint wrong
// and went back to the file; and the limits of the index's building, so that
// a small model takes every way a large one takes. The companions, the switch and the count live in
// the put/get state and return to their load state with reset_harpen.
#pragma once

#include <cstddef>

namespace korval {

// Uses the companion (true, the default) or only the scan of the index in the file (false); a
// switch to false forgets every companion.
void xyz_use_companion(bool on);

// Whether the current directory's index has a companion built.
bool xyz_companion_built();

// The number of companions held, over all directories.
int xyz_companions();

// The number of calls whose companion hint did not match the file and that were answered by the
// scan instead.
int xyz_fallbacks();

// How many nodes BLDNXZ gathers at most for one range of buckets and how many groups of buckets
// its counts keep (at least 2); 0 for either puts back the program's figure (2^20 nodes, 1,024
// groups).
void xyz_build_limits(std::size_t chunk, std::size_t groups);

}  // namespace korval
