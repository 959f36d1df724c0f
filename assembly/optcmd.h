// The OPTIMIZE command: renumbers the nodes of an assembly superelement for a
// smaller bandwidth or profile of its stiffness matrix.
//
// OPTIMIZE takes one superelement type: an assembly that no higher-level
// assembly includes yet (first-level superelements come with the numbering of
// their pre-processor, and an included assembly's numbering is already used
// above it). BANDWIDTH and PROFILE run the element-based methods (OPTSEL);
// OPTIONS asks for the criterion, the connectivity, the number of iterations
// and the fill-ratio limit and runs GPSKCA on the node graph (OPTGPS) in work
// storage of the WORK memory size (integer words; 250,000 when unset). The
// superelement current before OPTIMIZE is current again afterwards.
#pragma once

namespace korval {

// The OPTIMIZE command; input_mode 2 reads the answers from command input. status gets the
// database status that abandoned the command, 0 otherwise.
void OPTICM(int input_mode, int& status);

}  // namespace korval
