// The picture module VIMO: the layer between the program and the graphics
// library KOLP. Its parts, each with its own header: start, settings and
// messages (picture/settings.h), devices and device lists (picture/devices.h),
// views (picture/views.h), colours, lines, faces and texts in model
// coordinates (picture/primitives.h), symbols (picture/symbols.h), picking and
// two-point input (picture/picks.h), the sub-area redraw (picture/subarea.h)
// and the picture-element store (picture/elements.h). This header brings them
// together with what the program shares with the module: the graphics error
// note, the button panel table and the progress display. The model drawing
// and the graphics commands are in picture/model/model.h.
//
// The button panel table and the progress display are still a recording
// stand-in in this build.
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

// ---- Progress display ----

// The progress display of a long loop, drawn only while the graphics window is shown and total
// exceeds threshold. Mode 1 starts it (counter 1, mode 2), mode 2 steps it (counter + 1), mode 3
// ends it; modes 11 to 13 the same in the second layout. With no graphics window in this build it
// only keeps the counter and mode; the start and the end are recorded (with the counter as it came
// in), the steps are not, so that a loop over a large model does not fill the record.
void PRGBAR(std::string_view text, int& counter, int total, int threshold, int& mode);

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
