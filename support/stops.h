// The system-error stop and the illegal-use reports.
//
// Three stops end the program when a module finds that it cannot go on:
// SYSERR, which any routine calls with its own name; MSGILL, the report of a
// misuse of the message module, which can be asked to go on once; and PRTILL,
// the report of a misuse of the print module. Each ends with the program's
// emergency save (a hook the main program registers), the walkback report
// and exit status 1.
//
// The emergency save is entered at most once per misuse path: a misuse
// reported again from inside the emergency save that MSGILL started leaves
// the wind-up flag set, so that the save takes its own failure path
// (" ***** ERROR WHEN SAVING FILES") instead of running again without end.
//
// The stops remember whether the code that called them belongs to the model
// database (a source file under the tree's modeldb/ folder, the status exits
// included, whoever called the routine that stopped): such a stop means that
// the database found its own data inconsistent, and the emergency save then
// must not write the buffer pool back. A stop raised by a support routine
// that the database called carries that routine's place and does not count.
#pragma once

#include <source_location>
#include <string_view>

namespace korval {

// The program's emergency save.
using EmergencySaveHook = void (*)();

// Sets the emergency save that the stops run (nullptr: none).
void set_emergency_save_hook(EmergencySaveHook hook);

// Writes the framed system-error line, the message buffer's lines and a blank line, shows the Error
// box, runs the emergency save and the walkback, and ends the program with status 1.
[[noreturn]] void SYSERR(std::string_view routine, std::source_location caller = std::source_location::current());

// Reports a misuse of the message module; name "NO ABORT" lets the next report go on. Stops unless
// the call before it was "NO ABORT".
void MSGILL(std::string_view routine, std::string_view text, int number,
            std::source_location caller = std::source_location::current());

// Reports a misuse of the print module and stops.
[[noreturn]] void PRTILL(std::string_view routine, std::string_view text, int number);

// True when the stop that is running (SYSERR or MSGILL) was called from the model database.
bool stop_came_from_model_database();

// Returns the module to its load state: stop flag set, no hook, no save running.
void reset_stops();

}  // namespace korval
