// The SET command: changes the program parameters that the user may set
// (print settings, the coordinate, angle and unit-vector tolerances, the
// command-input file), switches to another model file, sets the journalling
// switches of the command loop, and hands the graphics and plot settings to
// the picture module.
//
// A tolerance outside its range is refused ("ILLEGAL TOLERANCE") and asked
// again. A new coordinate tolerance rebuilds the node-coordinate index of
// every assembly that includes something, once per superelement, with the
// current superelement kept. COMMAND-INPUT-FILE and MODEL-FILE act only when
// the input comes from the terminal: a command-input file does not switch
// files under itself. MODEL-FILE ends the command, so that a command log
// that ends in it replays.
#pragma once

namespace korval {

// The SET command; input_mode 2 reads the answers from command input. model_changed is set when
// the model file was switched (the picture and the zoom no longer fit), picture_changed when the
// graphics settings changed the picture. journal_graphics and journal_print are the command loop's
// journalling switches 3 and 4.
void SETCMD(int input_mode, bool& model_changed, bool& picture_changed, bool& journal_graphics,
            bool& journal_print);

// Rebuilds the node-coordinate index under the present tolerance in every superelement whose first
// instance has a level above 1, each once; the current superelement stays current.
void rebuild_coordinate_indexes();

}  // namespace korval
