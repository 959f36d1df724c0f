// The picture module VIMO: the layer between the program and the graphics
// library KOLP. Its parts, each with its own header: start, settings and
// messages (picture/settings.h), devices and device lists (picture/devices.h),
// views (picture/views.h), colours, lines, faces and texts in model
// coordinates (picture/primitives.h), symbols (picture/symbols.h), picking and
// two-point input (picture/picks.h), the sub-area redraw (picture/subarea.h)
// and the picture-element store (picture/elements.h). This header brings them
// together with what the program shares with the module: the model display
// record, the graphics error note, the button panel table, the model drawing,
// the graphics commands and the progress display.
//
// The model drawing (SETDSM, CLRDSM, DRWINI, DRWMOD, DRWEXT), the picking
// set-up (INIPCK, PCKSET), the button panel table, the progress display and
// the graphics commands (DISPLAY, LABEL, ROTATE, ZOOM, PLOT, SET GRAPHICS,
// SET PLOT) are still a recording stand-in in this build: they keep what they
// are given and draw nothing, and each command answers that it is not
// available.
//
// The call record, a test seam: every call the program makes to the module is
// kept as one line, the routine's name followed by its arguments, each after
// one blank: integers in decimal, reals in their shortest form (%g),
// logicals as T or F, texts in double quotes without their trailing blanks,
// arrays and lists element by element. Arguments that only receive a result
// (counts, statuses, returned names) are left out; those that are also read
// are recorded as they came in, and DEVLST records the number it is given (0
// when none). Calls the module makes to itself, and the routines the program
// does not call, are not recorded. The record keeps the latest 50000 lines:
// when it is full the older half is dropped. The observer
// (set_picture_call_observer) is handed each line after it is recorded and
// may call the module itself.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture/devices.h"
#include "picture/elements.h"
#include "picture/picks.h"
#include "picture/primitives.h"
#include "picture/settings.h"
#include "picture/subarea.h"
#include "picture/symbols.h"
#include "picture/views.h"

namespace korval {

// The model display record shared by the program and the drawing.
struct ModelDisplayState {
  std::array<int, 7> options{};            // display option words; words 1 and 2 are cleared by CLRDSM
  int draw_type = 0;                       // superelement to draw: type
  int draw_index = 0;                      // and index
  int load_word = 0;                       // not 0: the drawing adds a "Loads" sub-picture
  bool flag = false;                       // used by the drawing
  bool drawing_set_up = false;             // the drawing draws nothing while false (DRWINI sets it)
  std::array<int, 3> further{};            // used by the drawing and LABEL
  std::array<float, 12> transformation{};  // 3 x 4 by columns: rotation, then translation
};

// The model display record.
ModelDisplayState& model_display_state();

// Six words of the last graphics error the program's error exit kept for the drawing: message
// number, routine number, argument number, severity, call number, value (all 0: none).
using GraphicsErrorNote = std::array<int, 6>;

// The graphics error note.
GraphicsErrorNote& graphics_error_note();

// ---- The button panel table ----

// Registers the redraw routine under "VIMO-REDRAW" and puts the button bar, LEARN and the three
// built-in command buttons into the button panel table.
void PWDBAR(void (*redraw)());
// Adds a panel entry once the bar is complete: kind 1 a separator, 2 a separator and a label, 3 a
// label (8 characters); any other kind adds nothing.
void PANLAB(std::string_view text, int kind);
// Adds a button (name of 8 characters) that sends its command lines (80 characters each).
void PANBUT(std::string_view name, std::span<const std::string> lines);
// Adds a toggle pair of buttons once the bar is complete, each with its command lines; with on true
// the second button is the one shown, else the first.
void PANTGL(std::string_view on_name, std::span<const std::string> on_lines, std::string_view off_name,
            std::span<const std::string> off_lines, bool on);

// ---- Drawing ----

// The model display mode (1-6) for the drawing; with no drawing in this build only recorded.
void SETDSM(int mode);
// Clears display option words 1 and 2 of the model display record.
void CLRDSM();
// Sets the superelement to draw and the third word, sets the drawing-set-up flag, and resets the
// drawing transformation to the identity.
void DRWINI(int type, int index, int third);
// Draws the model on the current devices from the model display record (nothing in this build).
void DRWMOD(bool draw, int mode, bool picture);
// Centre and size (the diagonal, at least 1.0) of the bounding box of superelement type's model;
// with no model drawing in this build every extent is size 1.0 about the origin, status 0.
void DRWEXT(int type, int index, int third, float& size, std::array<float, 3>& centre, int& status);

// ---- Picking set-up ----

// Picking for /INTERFACE=PICK; there are no pick tables in this build, so it is only recorded.
void INIPCK(int mode);
// Would fill the SET pick table with the current superelement's sets; with no pick tables it only
// sets status 0.
void PCKSET(int& status);

// ---- Progress display ----

// The progress display of a long loop, drawn only while the graphics window is shown and total
// exceeds threshold. Mode 1 starts it (counter 1, mode 2), mode 2 steps it (counter + 1), mode 3
// ends it; modes 11 to 13 the same in the second layout. With no graphics window in this build it
// only keeps the counter and mode; the start and the end are recorded (with the counter as it came
// in), the steps are not, so that a loop over a large model does not fill the record.
void PRGBAR(std::string_view text, int& counter, int total, int threshold, int& mode);

// ---- Graphics commands ----
// Each records its call and answers not_available(); none reads words, draws or changes its
// arguments.

// The DISPLAY command; sets picture_exists when it has drawn.
void DISPCM(bool& picture_exists);
// The LABEL command.
void ANNSYM(int input_mode);
// The ROTATE command; spoilt tells that the picture shown is no longer valid.
void ROTACM(int input_mode, bool& spoilt);
// The ZOOM command.
void ZOOMCM(int input_mode, bool& zoom_valid);
// The PLOT command.
void PLOTCM(bool& picture_exists);
// The SET GRAPHICS dialogue; true when the picture changed.
bool KRVSEG();
// The SET PLOT dialogue.
void KRVSPL();

// ---- Inspection, for tests ----

// One device slot: the device number (-1 free) and its state (0 free, 1 open, 2 chosen as current
// but not yet opened, 3 open and current).
struct DeviceSlot {
  int number = -1;
  int state = 0;
};

// The four device slots.
std::array<DeviceSlot, 4> device_slots();

// One entry of the button panel table. Kinds: 1 bar button or LEARN, 2 built-in command button, 3
// program-defined button, 4 separator, 5 and 6 the shown first or second half of a toggle pair, -5
// and -6 the hidden half, 7 label, 8 separator and label. Codes: 4074-4092 the bar's view actions,
// 4085 toggle, 4086 LEARN, 4093 command button, 0 none.
struct ButtonPanelEntry {
  std::string name;  // 8 characters
  int kind = 0;
  int code = 0;
  std::vector<std::string> lines;  // the command lines, 80 characters each
  int partner = 0;                 // toggles: the other half's entry number (from 1)
};

// The button panel table in order of definition.
const std::vector<ButtonPanelEntry>& button_panels();

// The calls recorded since the last reset, one line each: the routine's name, then its arguments.
std::span<const std::string> picture_calls();

// Called with each line as it is recorded (nullptr: none); lets a test act in the middle of a call
// sequence.
void set_picture_call_observer(void (*observer)(std::string_view line));

// Returns the module to its load state: no calls, settings 0, every slot free, the panel table
// empty, the records cleared, no observer.
void reset_picture();

}  // namespace korval
