// Device windows: a device that supports them (the screen window driver)
// shows several numbered windows; window 1 is the device's own, created with
// the device. Each routine of kWindowOperations becomes one device-window
// order to the current device (class 2: window * 256 + operation * 16 + 2,
// its parameters from order-buffer word 4 on), followed by 'C' with value 1,
// whose answer is the driver's verdict: 0, or message * 10 + 1 for messages
// 100-107 (window missing, already existing, window 1 or a foreign one to be
// closed, parent missing, illegal reparent, illegal identifier, illegal
// operation, referenced window missing). A verdict is reported with the
// parent (parameter 1, argument 2) for message 103, the referenced window
// (parameter 2, argument 3) for 107, else the window (argument 1); the
// window state stays as it was. On success NITDWI and SELDWI make the window
// the slot's current one and CLRDWI drops the window's stored pictures (the
// records of the display file, found through the segment index). NITDWI uses
// up the device options given for its window, also when the window is
// refused.
//
// RDRDWI redraws a window from the stored pictures: the order class 2
// subtype 5, to the display file on a device redrawn from it, then 'G'.
// INPDWI switches a window's input on or off through the device-window
// function 802 (escape 'I' with the window and the value).
#pragma once

#include <array>
#include <span>

namespace korval {

// Routine numbers.
inline constexpr int kNitdwiRoutine = 400;
inline constexpr int kClrdwiRoutine = 402;
inline constexpr int kSeldwiRoutine = 403;
inline constexpr int kVisdwiRoutine = 404;
inline constexpr int kRdrdwiRoutine = 405;
inline constexpr int kMovdwiRoutine = 407;
inline constexpr int kRszdwiRoutine = 408;
inline constexpr int kInpdwiRoutine = 412;

// One checked parameter of a device-window order: its index (from 0), its range and its argument.
struct WindowCheck {
  int parameter;
  int lower;
  int upper;
  int argument;
};

// A routine of the device-window orders: its operation, its parameter count and their checks.
struct WindowOperation {
  int routine;
  int operation;
  int parameters;
  int checks;
  std::array<WindowCheck, 2> check;
};

inline constexpr std::array<WindowOperation, 6> kWindowOperations = {{
    {kNitdwiRoutine, 0, 2, 1, {{{0, 1, 4, 2}, {}}}},            // kind 1-4, parent
    {kClrdwiRoutine, 2, 0, 0, {}},                              // clear
    {kSeldwiRoutine, 3, 0, 0, {}},                              // select
    {kVisdwiRoutine, 4, 1, 1, {{{0, 0, 1, 2}, {}}}},            // visibility 0-1
    {kMovdwiRoutine, 7, 4, 2, {{{2, 0, 1, 4}, {3, 1, 4, 5}}}},  // x, y, units 0-1, corner 1-4
    {kRszdwiRoutine, 8, 3, 1, {{{2, 0, 1, 4}, {}}}},            // width, height, units 0-1
}};

// The common work of the routines of kWindowOperations (entry state 2): the checks, the order, 'C'
// and the verdict. status: 0 done, 1 refused or failed.
void DWIWRK(int routine, int window, int operation, std::span<const int> parameters, int& status);

// Creates device window window of kind (1-4) under parent (routine 400); on success it becomes the
// slot's current window. The device options are cleared afterwards.
void NITDWI(int window, int kind, int parent);

// Clears device window window (routine 402) and drops its stored pictures.
void CLRDWI(int window);

// Selects device window window (routine 403): the slot's current window.
void SELDWI(int window);

// Shows (1) or hides (0) device window window (routine 404).
void VISDWI(int window, int visibility);

// Moves device window window to (x, y) in units (0 per cent of the parent's shorter side, 1
// pixels) from reference corner (1-4) (routine 407).
void MOVDWI(int window, int x, int y, int units, int corner);

// Resizes device window window to width by height in units (0-1) (routine 408).
void RSZDWI(int window, int width, int height, int units);

// Redraws device window window from the stored pictures (routine 405, entry state 2).
void RDRDWI(int window);

// Switches the input of device window window on (1) or off (0) (routine 412, entry state 1).
void INPDWI(int window, int value);

}  // namespace korval
