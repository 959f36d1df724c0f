// The graphics library KOLP: its start-up and its error reporting.
//
// Every error the library finds is reported through ERRREP with an error code
// (message number times 10 plus severity) and the offending value. ERRREP
// fills the call state (message number, routine number, argument number,
// severity, call number, value, library version 9408), hands it to the
// program's error exit, which may print it (ERRPRT), lower the severity or end
// the program itself, and then acts on the larger of the two severities: 4, or
// 3 that the exit left at 3 or more, ends the program with status 1; 3 that
// the exit lowered gives the caller the exit's value back.
//
// This build has no graphics library behind these routines: KOLP only marks
// the library started, the routine and argument numbers of the call state
// are those of the last kolp_enter, and nothing draws.
#pragma once

#include <array>

namespace korval {

// The call state: message, routine, argument, severity, call number, value, library version.
using GraphicsCallState = std::array<int, 7>;

// The program's graphics error exit; it may change the severity (word 3) and value (word 5).
using GraphicsErrorExit = void (*)(GraphicsCallState& state);

// Sets the error exit that ERRREP calls (nullptr: none).
void set_graphics_error_exit(GraphicsErrorExit exit);

// The graphics library's start-up: clears and initialises the library state.
void KOLP();

// True once KOLP has run.
bool kolp_started();

// Enters a library routine: counts the call and sets the call state's routine and argument numbers.
void kolp_enter(int routine, int argument);

// Reports a graphics error of code (message * 10 + severity) with the value variable.
void ERRREP(int code, int& value);

// Prints one graphics error to the output unit: seven lines of a 15-character label and a number,
// "**KOLP ERROR   ", "* SEVERITY     ", "* CALL NO.     ", "* ROUTINE NO.  ", "* ARGUMENT NO. ",
// "* VALUE        ", "**KOLP VERSION ".
void ERRPRT(const GraphicsCallState& state);

// Returns the library to its load state (not started, no exit, call number 0); for tests.
void reset_kolp();

}  // namespace korval
