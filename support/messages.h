// Message module SULVAN.
//
// Every module tells the user something through this module. A message is
// composed in the message buffer: up to 24 lines of 80 columns whose '$'
// fields are filled with texts, integers and reals in turn; it is then issued
// with a severity, which chooses its star level, its kind (information,
// warning, error, help) and whether it also gets a message box. An issued
// line goes to the command log as a comment (when echoing is on), to the
// message window, to the box copy, to the message log, and to the standard
// streams (shell/console.h: standard output without a terminal, standard error
// for the lines of an error, level IERR and above).
//
// Fields: a run of '$' is an integer field (kind I) of the run's length; a
// run followed by '.', 'E', 'F' or 'G' and a further run is a real field of
// kind F (for '.'), E, F or G, whose width counts both runs and the marker
// and whose decimals are the second run's length; a field may also begin with
// the marker ("E$$$$": kind E, width 5, 4 decimals; ".$$": kind F, width 3,
// 2 decimals). Fields are found from the field cursor onwards, over the lines
// in use, so successive fills take successive fields; a fill without a field
// appends the value after one blank and reports "$$ FIELD NOT FOUND, J="
// without stopping. A value that does not fit its field fills it with '*'.
//
// Severity (MSGUSE): 0-98 that level (at most MSTARU); -1 and 99 the default
// level LSTARU; 100 + n level n with a message box asked for; -100 help
// (level 0, never echoed); any other negative value the default level after a
// report. A level at least IERR is an error, at least IWAR a warning, else
// information; only an error with a box request shows the "Error" box.
//
// Misuse is reported through MSGILL (support/stops.h): with "NO ABORT" first
// for the reports that go on, without it for those that stop the program.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace korval {

inline constexpr int kMessageLines = 24;
inline constexpr int kMessageWidth = 80;
inline constexpr int kMessageArea = kMessageLines * kMessageWidth;

// The message buffer and the module's settings.
struct MessageBuffer {
  int log_unit = 0;          // message-log unit; 0 or less: no message log
  int echo = 0;              // command-log echo switch (0 off)
  int max_lines = kMessageLines;
  int width = kMessageWidth;
  int count = 0;             // lines in use, 0 to 24
  int cursor = 1;            // position in the line area where the next field is searched, 1 to 1920
  int area = kMessageArea;
  int nstars = 0;            // width of the star prefix
  int mstaru = 0;            // highest star level, at most 10
  int lstaru = 0;            // the default level
  int lowest_echoed = 0;     // messages below this level are not echoed; -1 echoes all
  std::array<int, 11> level_switch{};  // per level 0..MSTARU: 0 on, above 0 off
  int iwar = 2, ierr = 4;    // lowest warning and lowest error level
  std::array<std::string, kMessageLines> lines;  // 80 characters each, blank padded
};

// The module's buffer and settings (read only: the system-error stop writes them out).
const MessageBuffer& message_buffer();

// The command log's comment writer: called with the echo kind (2: a "%% " comment) and one output
// line without its trailing blanks (at least one character).
using LogCommentHook = void (*)(int echo_kind, std::string_view text);

// Sets the routine that MSGOUT gives echoed lines to (nullptr: echoed lines go nowhere).
void set_log_comment_hook(LogCommentHook hook);

// Initialises the module with the message-log unit; NSTARS and MSTARU are corrected in place.
void SULVAN(int log_unit, int& nstars, int& mstaru);

// Mode 0 marks the module initialised; any other mode stops the program when it is not.
void MSGICK(int mode);

// Sets the default level, clamped into 0..MSTARU (a clamp is reported).
void MSGDSU(int lstaru);

// Sets the command-log echo switch and the lowest echoed level (-1: all).
void MSGLOG(int echo, int lowest_level);

// Sets the error and warning thresholds when iwar < ierr; otherwise reports and changes nothing.
void MSGSEV(int ierr, int iwar);

// "OFF" switches levels 0..level off once more, "ON" back on once, "RESET" all on; another option stops.
void MSGLVL(std::string_view option, int level);

// Appends text as a new line, continued over further lines with " &" / "& " when longer than 80.
void MSGPUT(std::string_view text);

// Appends a new line holding the text of an I/O status number.
void MSGOPR(int iostat);

// Fills the next field with text, left-justified.
void MSGTXT(std::string_view text);

// Fills the next field with an integer, right-justified.
void MSGINT(int value);

// Fills the next field with an integer, right-justified (the variable form of MSGINT).
void MSGIVL(int value);

// Fills the next field with a real in the field's form (E scaled 1P, F, G).
void MSGREA(double value);

// Appends the trimmed text to the last line after blanks, breaking the line at a blank.
void MSGADD(int blanks, std::string_view text);

// Appends an integer without leading blanks to the last line after blanks.
void MSGADI(int blanks, int value);

// Appends a real in its pretty form to the last line after blanks.
void MSGADR(int blanks, double value);

// Takes the first line out of the buffer into the field text (cut or padded); length its trimmed
// length there; on an empty buffer the field is blanked and length is -1.
void MSGGET(std::string& text, int& length);

// Empties the buffer: no lines, cursor 1.
void MSGCLR();

// Finds the next '$' field from the cursor: its line, column, width, decimals and kind ('I', 'E',
// 'F', 'G'; ' ' when there is none), leaving the cursor after it.
void FINDLC(int& line, int& column, int& width, int& decimals, char& kind);

// Issues the buffered message with severity and empties the buffer.
void MSGUSE(int severity);

// The next message issued explains a failed run: its lines go to standard error as well, as the
// lines of an error do (shell/console.h).
void next_message_explains_failure();

// Issues "<what> IS NOT AVAILABLE IN THIS VERSION" as a warning: the answer of a command or a
// dialogue whose routine this build does not have.
void not_available(std::string_view what);

// Output of one line (kind -1) to the command log, message window, box copy and message log, or the
// end of a message (kinds 0-2, 100-102, 110: kind 102 shows the Error box with the first saved line).
void MSGOUT(int kind, int echo_kind, std::string_view text);

// Writes a line to the message log: trimmed, one record per piece between line feeds; an empty
// piece (or an all-blank line) as a single blank. Whether the log unit is open is asked once, at
// the first call, and remembered.
void MSGWRU(std::string_view text);

// The module's version record: SULVAN, "Message and simple error handling", "6.1-07".
void VRSMSG(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

// Returns the module to its load state: not initialised, empty buffer, no hook.
void reset_messages();

}  // namespace korval
