// Program entry and window-shell start-up.
//
// WinMain is the first code of the program: it registers the version
// routines of every module (the program's registration routine), builds the
// argument string "/INTERFACE=PICK /STATUS=OLD /NAME=KORVAL" + " " + the
// command line, starts the shell (arguments, argument file, batch decision,
// main window, message and print windows), calls the program's
// initialisation and main program, and ends the program with status 0.
//
// The three program routines are registered by the program (SetEntryRoutines);
// one that is not registered is skipped.
//
// On Linux the command line comes as argv: CommandLineFromArgv joins the words
// with one blank; the value of a "/OPTION=VALUE" word is quoted when it holds a
// blank, a quote or a '/' (with '"', or with '\'' when it holds a '"'), so that
// "/PREFIX=/home/me/run/" stays one value. Argument files keep their own
// grammar.
//
// The entry switches the standard streams on (shell/console.h) before anything
// else: a line for the print window also goes to standard output when the
// terminal does not stand in for the screen, in batch mode too.
//
// Batch mode holds when INTERFACE matches "COMMAND", or matches "LINE" with
// FORCED-EXIT stored in either form, or when the stored RUN-MODE matches
// "BATCH" (each a word or its abbreviation, without regard to case). In batch
// mode the main window is titled "KORVAL: Batch mode" and shown minimised, and
// there is no message or print window; otherwise it is titled
// "KORVAL: System window" and the two text windows are titled with the program
// name, two blanks and the version of "VERSION_0".
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korval {

// The name the shell uses for window titles, argument-file sections and /NAME.
inline constexpr std::string_view kShellProgramName = "KORVAL";

// A program routine called by the entry.
using EntryRoutine = void (*)();

// The program's routines that the entry calls, in this order.
struct EntryRoutines {
  EntryRoutine registration = nullptr;    // registers the version routines
  EntryRoutine initialisation = nullptr;  // initialises every module
  EntryRoutine main_program = nullptr;    // the main program (normally ends the program itself)
};

// Registers the program's routines for WinMain.
void SetEntryRoutines(const EntryRoutines& routines);

// The command line built from argv words (without the program's own name).
std::string CommandLineFromArgv(std::span<const std::string> words);

// The argument string of the entry: "/INTERFACE=PICK /STATUS=OLD /NAME=" + program_name, then one
// blank and the command line when it is not empty.
std::string EntryArguments(std::string_view program_name, std::string_view command_line);

// The program entry; ends the program through PGSTOP with status 0 (never returns).
[[noreturn]] void WinMain(int instance, int previous_instance, std::string_view command_line, int show_mode);

// Reads the arguments and the argument file, decides batch mode and starts the windows.
void StartShell(int instance, std::string_view program_name, std::string_view arguments);

// True when the last StartShell decided batch mode.
bool ShellBatchMode();

// Registers "BelMainClass" and creates the main window; 0 when the class cannot be registered
// (after the message box "Belmain: Could not register main window").
int CreateMainWindow(std::string_view program_name, int instance, bool batch);

// One line to the message window (trailing blanks, white space and NULs of text dropped, CR LF added).
void WriteMessageWindow(std::string_view text);

// One line to the print window, dropped once the user has stopped it.
void WritePrintWindow(std::string_view text);

// Sets flag to 1 when the message window record exists, else 0.
void MessageWindowExists(int& flag);

// Returns the entry and the shell's window fields to their start state (tests).
void ResetEntry();

}  // namespace korval
