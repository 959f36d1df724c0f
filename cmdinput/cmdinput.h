// Command-input library BELTUR.
//
// Every command word, menu alternative, number and text that the program asks
// for is read through this library: from the terminal, from a command-input
// file, or from the graphics window's command line. Words are taken from input
// lines by the rules of the command language (blanks and commas separate,
// quotes group, ";" accepts as many defaults as possible, ".." and "$" abort,
// "?" asks for help, "%" lines are comments, "!" lines run a system command),
// matched against lists by the abbreviation rule, and every accepted word goes
// in full, quoted where needed, to the command log, which replays as a
// command-input file.
//
// Reading protocol of every command: build the prompt, optionally DEFOFF or
// INTON/REAON/TXTON, call a reader (NXTCOM, NXTALT, NXTINT, NXTREA, NXTTXT),
// then TRMNAT; when TRMNAT is true the command has ended and returns to the
// command loop. After a refused answer NEWTRY takes the words back.
//
// Lists are spans of blank-padded texts; an entry's trailing blanks do not
// count. Texts handed out are blank-padded fields whose size() is their width.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/registry.h"

namespace korval {

// ---- Start-up, letter case, lines shown ----

// Puts the library into its start state and installs the four help topics.
void TRMINI(int retry_limit, int largest_integer, int terminal_unit, int output_unit);

// Sets the letter-case option: "UPPER" or "INPUT"; anything else stops the program.
void TXTCAS(std::string_view option);

// Shows one line in the terminal window (never echoed to the command log).
void SHOWLN(std::string_view text);

// The library's version routine.
void VRSINP(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

// Returns the library to its load state (no TRMINI run yet); for tests.
void reset_cmdinput();

// ---- Matching and alternatives ----

// True when word designates candidate by the abbreviation rule.
bool ABBMAT(std::string_view word, std::string_view candidate);

// Index (from 1) of the entry word designates; 0 none; minus the count of candidates when not unique.
int ABBLST(std::string_view word, std::span<const std::string> list);

// Reads one command word; index of the command, -1 to end the program.
void NXTCOM(int& index, std::string_view prompt, std::span<const std::string> list);

// Reads one alternative (index from 1); 0 when an integer, real or text was given instead.
void NXTALT(int& alternative, int default_alternative, std::string_view prompt,
            std::span<const std::string> list);

// The variant with a mode, a number and a flag word per alternative.
void NXTALT(int& alternative, int default_alternative, int mode, std::string_view prompt,
            std::span<const std::string> list, std::span<const int> numbers, std::span<const int> flags);

// Integer accepted in place of an alternative; real off.
void INTON();
// Real accepted in place of an alternative; integer off.
void REAON();
// Text accepted in place of an alternative; integer and real off.
void TXTON();
// Integer no longer accepted.
void INTOFF();
// Real no longer accepted.
void REAOFF();
// Text no longer accepted.
void TXTOFF();
// Sets the integer default used when the default alternative is 0.
void DEFINT(int value);
// Sets the real default used when the default alternative is 0.
void DEFREA(double value);
// The integer answer (or default) of the last NXTALT.
int ALTINT();
// The real answer (or default) of the last NXTALT.
double ALTREA();
// The text answer of the last NXTALT (80 characters) and its length.
void ALTTXT(std::string& text, int& length);

// ---- Readers ----

// Reads an integer.
void NXTINT(int& value, int default_value, std::string_view prompt);

// Reads a real.
void NXTREA(float& value, float default_value, std::string_view prompt);

// Reads a text into the caller's field of text_width characters (blank-padded, cut at the width).
void NXTTXT(std::string& text, int& length, std::string_view default_text, std::string_view prompt,
            int text_width);

// Offers a default for the next read.
void DEFON();
// Refuses a default for the next read.
void DEFOFF();

// Integer value of a word; status 0 good, -1 too large, -2 a fraction, -3 no digit, above 0 illegal.
int INTPAR(std::string_view word, int& status);

// Real value of a word; status as NUMPAR, and above 0 for a number beyond the 32-bit real range.
float REAPAR(std::string_view word, int& status);

// Number value of a word by the command language's number grammar; status 0 good, -3 no digit,
// above 0 the conversion failed.
double NUMPAR(std::string_view word, int& status);

// The 24-character written form of a real.
std::string REAFMT(float value);

// ---- Command log ----

// Attaches the command log to unit; writing stays suspended until LOGRES.
void LOGON(int unit);
// Detaches the command log.
void LOGOFF();
// Resumes writing to the command log.
void LOGRES();
// Suspends writing to the command log.
void LOGSUS();
// Writes the accepted part of the log line and the buffered comment lines.
void FLULOG();
// Message-module hook: adds a message line to the command log as a comment.
void LOGCMT(int kind, std::string_view text);
// Picture-module hook: adds the first word of text to the log line as an accepted word.
void LOGTXT(std::string_view text);

// ---- Abort test, retry, command-input files ----

// Abort test; true when the current command has ended.
bool TRMNAT();
// Sets the program's test that TRMNAT asks before it polls for an abort (nullptr: none): while it
// says true, every command ends at its next abort test, as after an abort but without its message.
void set_command_end_test(bool (*test)());
// Ends the current command.
void ENDCOM();
// The current subcommand is done: its remaining words up to the next ";" are skipped.
void SKPCOM();
// Takes the last n words off the log line and discards the rest of the input line; returns the
// new log length.
int NEWTRY(int n);
// True when input comes from the terminal.
bool INPTRM();
// True when a person answers at the terminal: the terminal stands in for the screen and its input
// is the program's standard input (no /INPUT file took its place). Without one, an input error that
// leaves a command undone fails the run (shell/console.h); only a person is asked to go on at a
// full screen page.
bool person_at_terminal();
// Reads the next count commands from unit.
void CIFSET(int unit, int count);
// Reads the next count commands from unit once the command-input file being read ends (at once
// when input comes from the terminal).
void CIFQUE(int unit, int count);
// The command-input file being read is done: input goes on with the file queued next, else
// returns to the terminal.
void CIFEND();
// The "#" command: at the terminal reads the next commands from unit; in a file stops it.
void STPCIF(int unit);
// The command-input file that the command line names (/INPUT, else /COMMAND-FILE with extension
// appended unless it ends with it); empty when none is named.
std::string command_line_input_file(std::string_view extension);
// Opens the command-input file named on the command line (/INPUT or /COMMAND-FILE) on unit; while
// another command-input file (the start-up file, on a unit of its own) is being read, the named
// file is read once that one ends.
void OPNCIF(int unit, std::string_view extension);
// The /FORCED-EXIT switch: "ON" or "OFF" sets it; returns it.
bool FRCEXT(std::string_view text);
// Model-file prefix, name and status from the options or from questions; the STATUS option is
// looked up among OLD, NEW and UNKNOWN, the question offers OLD and NEW.
void ASKDBF(std::string& prefix, std::string& name, std::string& status, std::string_view prompt,
            bool& options_given, int& result);
// Makes the graphics window the input source (on) or not.
void GRFINP(bool on);
// The graphics window's input mode.
void GRFMOD(int& mode);
// Clears a pending abort before the command loop starts.
void ABOCLR(int value);

// ---- Help ----

// Installs a help topic; status 0 done, 1 the name exists, 2 the table is full, -1 not registered.
void HLPINS(std::string_view topic, TextRoutine routine, int& status);
// The HELP dialogue.
void HLPMNU();

}  // namespace korval
