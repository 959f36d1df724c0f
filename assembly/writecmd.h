// The WRITE command: writes assembly superelements as interface files for
// the solver.
//
// WRITE takes one superelement type, of level 2 or more, and writes it and
// every assembly below it in the instance tree, each type once (an assembly
// included twice is written once): the mark of a type's first instance says
// it is written. Each goes to the interface file prefix + "T" + type +
// extension (program parameters 4, 7 and 14), opened NEW on the write unit
// (parameter 107) in the form of parameter 12, so that an earlier file of the
// name is kept as name + ".bak". The superelement current before WRITE is
// current again afterwards.
//
// A file whose writing was aborted or failed is deleted, never left behind
// looking complete; the earlier file stays in the ".bak". WRITE then reports
// "WRITING OF SUPER ELEMENTS ABORTED" and writes no further superelement.
#pragma once

namespace korval {

// The WRITE command. From the command loop (exit_time false) the type is asked for (prompt -5403)
// until one is accepted; at EXIT (exit_time true) it is the /WRITE-SUPERELEMENT option's, and a
// refused type writes nothing. input_mode 2 reads the answers from command input. status gets the
// database status that abandoned the command, 0 otherwise.
void WRITCM(int input_mode, bool exit_time, int& status);

}  // namespace korval
