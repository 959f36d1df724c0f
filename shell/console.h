// The standard streams of a run, and its input failures.
//
// When the terminal does not stand in for the screen (platform/windows.h),
// standard output takes its place: it receives every line the screen would
// show, as the message log writes it: the lines of the message window and of
// the listings sent to the screen, never a prompt. Standard error receives
// every error line: the lines of messages of error severity, the command-line
// diagnostics, and what explains a run that ends with a status other than 0;
// it is left alone only when it is a terminal that shows those lines already
// (the one that stands in for the screen, or the one standard output goes to).
//
// Input failures. A command whose input failed (a command-input file
// abandoned, a refused answer that no person at a terminal will correct)
// sends its lines, from the start of the command on, to standard error as
// well, and marks the run as failed; the main program then ends with status
// 2. The lines of the command in hand are kept (the last 200) until the next
// command starts.
//
// The streams are written only once the program has switched them on (the
// entry does, before anything else): the modules' tests stay quiet.
#pragma once

#include <string_view>

namespace korval {

// Switches the standard streams on (the program) or off (the start state).
void SetStandardStreams(bool on);

// A line the screen shows; error lines also go to standard error.
void WriteScreenLine(std::string_view text, bool error);

// A line for standard error alone (the screen does not show it; the message log may).
void WriteErrorLine(std::string_view text);

// A new command starts: the lines kept of the one before are forgotten.
void StartCommandLines();

// The input of the command in hand failed: its lines so far and the rest of them go to standard
// error too, and the run is marked failed.
void FailCommandInput();

// The run is marked failed (the caller has put the reason on standard error itself).
void FailRun();

// True when the run was marked failed.
bool RunFailed();

// Returns the module to its start state: streams off, nothing kept, the run not failed.
void ResetConsole();

}  // namespace korval
