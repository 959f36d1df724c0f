// The program's own pieces of the graphics: the model display record that the
// drawing reads, the redraw callback that the picture module calls to open a
// device and draw the current superelement, the label and display button
// panels of the graphics window, and the error exit that the graphics library
// calls for every error it reports.
//
// The main program sets them up in this order: construct_model_display_state(),
// PWDBAR(KRVRDW) (which registers the callback under "VIMO-REDRAW"), then
// define_button_panels(). The initialisation hands GRFERR to the graphics
// library with set_graphics_error_exit(GRFERR) before it starts it with KOLP().
//
// GRFERR: the overflow messages 23, 91, 92, 93 and 96 leave their six words in
// the graphics error note for the drawing; of severity 3 or less they are
// lowered to severity 1 so that the library goes on. Every other message is
// printed with ERRPRT the first time its number (1-200) occurs, and every
// time for numbers outside 1-200, which have no counter. Two of them go on at
// severity 2 when they came at 3: message 013 from NITDEV (a device that
// cannot be opened, so that a bad file name is asked again) and message 001
// (a full segment buffer ends the storing of the picture, not the run). Any
// error that is still of severity 3 or more shuts the graphics library down,
// shows the Error box "KOLP error, see .MSG file", runs the emergency save and
// the walkback, and ends the program with status 1; an overflow of severity 4
// is printed first, so that the log holds what the box points to.
#pragma once

#include <string_view>

#include "graphics/core/kolp.h"

namespace korval {

// Sets the model display record to its start: nothing to draw (0, 0), no included superelement,
// drawing not enabled, transformation the identity.
void construct_model_display_state();

// Hands the drawing and the graphics commands the program's parameters, dialogue texts and redraw;
// the initialisation does it before the picture module starts.
void install_drawing_services();

// Defines the label ("Label:"), display-mode ("DispMod:") and display ("Display:") button panels,
// ending with a separator.
void define_button_panels();

// The redraw callback: draws the current superelement on the picture module's current device.
void KRVRDW();

// The graphics error exit; may lower the severity (word 4 of the call state, index 3).
void GRFERR(GraphicsCallState& state);

// How often graphics message number message (1-200) has occurred; 0 for any other number.
int graphics_error_count(int message);

// The last message number GRFERR saw other than the overflow messages; 0 before any.
int last_graphics_message();

// The graphics faults of the test-only fault hook (tests/e2e/README.md), by its value: "graphics-
// command-file" writes a picture of two points to the graphics command file "KOLP.CMD",
// "graphics-stub-device" opens device 2, whose driver is not loaded, and "graphics-fatal" writes
// the start of such a picture and then copies a word past the end of a block of dynamic memory
// (fatal error 194). Any other value does nothing.
void graphics_test_fault(std::string_view what);

// Returns the counters, the last message number and the redraw text position to their load state;
// for tests.
void reset_graphics_hooks();

}  // namespace korval
