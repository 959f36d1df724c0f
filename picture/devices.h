// The picture module's devices: four device slots, the device lists, the
// hardcopy paper and the hardcopy output file.
//
// A slot holds a device number (option * 100 + device code, -1 free) and a
// state: 0 free, 1 open but not current, 2 chosen as current but not yet
// opened, 3 open and current. ACTDEV chooses a device, INIDEV opens or selects
// the device of the first slot in state 2 or 3 with its open options and
// colour type, and makes it current; ENDDEV releases. A screen window (72)
// that cannot be opened gives the dummy device (1) in its place; any other
// device that cannot be opened frees its slot, leaves the device that was
// current before, and keeps the driver error (23) in the graphics error note
// for the caller.
//
// The device lists hold the displays WINDOWS (72) and DUMMY (1) and the
// hardcopy devices TAVEX-NEUTRAL (13), POSTSCRIPT (90), HPGL-7550 (80),
// WINDOWS-PRINTER (6), HPGL-2 (93), LN03-PLUS (87) and CGM-BINARY (335),
// each only when KOLP has its driver loaded (INQDRV); they are built at the
// first DEVLST. The character encoding (235) and the clear-text encoding
// (435) of CGM have no name and are reached by number only.
//
// The hardcopy file: OPNPLT opens it by device code and hands the driver its
// descriptor or unit as open option 1 (NITOPT); the named parameter
// "HCPY-DEVICE" tells which is open ("N", "C" and the descriptor, "F" and the
// unit); CLSPLT closes it.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korval {

// Makes device number the current one (its code's slot goes to state 2 or 3, the current one to
// state 1); message -1012 (severity 4) when no slot can take it.
void ACTDEV(int device);

// Opens or selects the device of the first slot in state 2 or 3 and makes it current; with none,
// message -1013 and a system error naming "INIDEV".
void INIDEV();

// The device number of the first slot in state 2 or 3; with none, message -1013 and a system error
// naming "IGDEV".
int IGDEV();

// Sets the graphics window's placement in per cent of the screen (left, right, lower, upper edge);
// a change moves and resizes an open screen window at the next INIDEV.
void set_window_placement(const std::array<int, 4>& placement);

// Releases every open slot whose device code is number modulo 100 (0: all of them).
void ENDDEV(int number);

// The hidden-line presentation flag.
bool GHIDDN();

// Sets the hidden-line presentation flag.
void SHIDDN(bool flag);

// The current device's capability reals (width, height, ..., the fourth the device scale).
void DEVARE(std::span<float> reals);

// End-of-drawing hook; does nothing.
void PICEND();

// A text line in the current device's text area: the position (x, y) of the line; x of -1 starts at
// the device's text position, else the line goes (view 1's ymax - view 1's xmin) / lines below.
void WRILIN(float& x, float& y, int lines);

// Device-list inquiry. numbers[0] is the input of the default and name functions; names and numbers
// grow to hold what is returned, and a name goes into an element of non-zero size as a field (cut or
// padded to it), else as 20 characters.
//   "DISPLAY-LIST", "HARDCOPY-LIST": at most capacity entries; count the number returned; status the
//       position of the list's default (1 when it is not in the list), -1 when capacity is too small.
//   "DISPLAY-DEFAULT", "HARDCOPY-DEFAULT": a number above 0 becomes the default; returns the default's
//       name and number with status 0, or "UNKNOWN" and status -2 when the default is not listed.
//   "DEVICE-NAME": the name of device numbers[0], status 1 a display, 2 a hardcopy device, or
//       "UNKNOWN" and status -3.
//   Any other function: status -99.
void DEVLST(std::string_view function, std::vector<std::string>& names, std::vector<int>& numbers,
            int capacity, int& count, int& status);

// The paper sizes of the hardcopy default device, their count and the default's position; a system
// error naming "GPISIZ" when capacity is too small for PostScript's five.
void GPISIZ(std::vector<std::string>& names, int& count, int& default_position, int capacity);

// The orientations of the hardcopy default device, their count and the default's position; a
// system error naming "GPIORI" when capacity is too small for two.
void GPIORI(std::vector<std::string>& names, int& count, int& default_position, int capacity);

// Sets the orientation ("P" portrait, "L" landscape; a change swaps width and height) and the paper
// size (A0-A5, US-LETTER); anything else leaves that one.
void SETPAG(std::string_view orientation, std::string_view paper);

// The paper width and height in millimetres and the orientation (1 portrait, 0 landscape).
void hardcopy_paper(int& width, int& height, int& orientation);

// The text size of a plot: on TAVEX-NEUTRAL by paper position 1-5, else 0.92 x the paper's
// smaller side / 1000.
void GPIPSZ(int position, float& size);

// Opens the output file of hardcopy device number (prefix + name + the device's extension, which
// comes back in extension): unit is the unit of a file opened as a unit and receives the descriptor
// of one opened through KOLP's OPNFIL. Status 0 good, -1 not opened, -3 no such hardcopy device.
void OPNPLT(int number, int& unit, std::string_view prefix, std::string_view name, std::string& extension,
            int& status);

// Closes the output file of device number: a unit for TAVEX-NEUTRAL and the clear-text CGM (435),
// else the descriptor "HCPY-DEVICE" names; "HCPY-DEVICE" becomes blank. status the close's I/O status.
void CLSPLT(int number, int unit, int& status);

}  // namespace korval
