// The graphics library KOLP: its start-up and its error reporting.
//
// Every error the library finds is reported through ERRREP with an error code
// (message number times 10 plus severity) and the offending value. ERRREP
// fills the call state (message number, routine number, argument number,
// severity, call number, value, library version 9408), hands it to the
// program's error exit, which may print it (ERRPRT), lower the severity or end
// the program itself, and then acts on the larger of the two severities: 4, or
// 3 that the exit left at 3 or more, shuts the library down and ends the
// program with status 1; 3 that the exit lowered gives the caller the exit's
// value back; anything lower just returns.
//
// This build has no drawing library behind these routines: KOLP marks the
// library started and counts itself as call 1 (routine 17); kolp_enter is the
// entry check that every library routine runs first, so the routine and
// argument numbers of the call state are those of the last kolp_enter.
#pragma once

#include <array>
#include <string_view>

namespace korval {

// The call state: message, routine, argument, severity, call number, value, library version.
using GraphicsCallState = std::array<int, 7>;

// Positions of the call state's words.
namespace callstate {
inline constexpr int kMessage = 0;
inline constexpr int kRoutine = 1;
inline constexpr int kArgument = 2;
inline constexpr int kSeverity = 3;
inline constexpr int kCallNumber = 4;
inline constexpr int kValue = 5;
inline constexpr int kVersion = 6;
}  // namespace callstate

// The library version that every call state carries.
inline constexpr int kKolpVersion = 9408;

// The routine number of KOLP itself.
inline constexpr int kKolpRoutine = 17;

// The program's graphics error exit; it may change the severity (word 4) and the value (word 6).
using GraphicsErrorExit = void (*)(GraphicsCallState& state);

// Sets the error exit that ERRREP calls (nullptr: none).
void set_graphics_error_exit(GraphicsErrorExit exit);

// The graphics library's start-up: clears the library state, initialises it afresh and counts
// itself as a call of routine 17. Calling it again starts the library over.
void KOLP();

// True once the library has been initialised (by KOLP or the first kolp_enter) and not shut down.
bool kolp_started();

// Enters a library routine: initialises the library on first use, counts the call and sets the
// call state's routine and argument numbers (the message number becomes 0).
void kolp_enter(int routine, int argument);

// Reports a graphics error of code (message * 10 + severity) with the value variable; a severity-3
// error that the exit lowered below 3 writes the exit's value back into value.
void ERRREP(int code, int& value);

// Writes one line to the program's output unit (IOUNIT): the label (at most 48 characters) and,
// when digits is above 0, the value right-justified in that many columns.
void ERRLIN(std::string_view label, int value, int digits);

// Prints one graphics error to the output unit: seven lines of a 15-character label and a number,
// "**KOLP ERROR   ", "* SEVERITY     ", "* CALL NO.     ", "* ROUTINE NO.  ", "* ARGUMENT NO. ",
// "* VALUE        ", "**KOLP VERSION ".
void ERRPRT(const GraphicsCallState& state);

// The call state as the last kolp_enter or ERRREP left it.
const GraphicsCallState& graphics_call_state();

// Returns the library to its load state (not started, no exit, call state cleared); for tests.
void reset_kolp();

}  // namespace korval
