// The graphics library KOLP: the frame every public routine runs in.
//
// The library starts with the program (KOLP, routine 17) or at its first
// public call, whichever comes first: the entry check ENTCHK initialises it
// (NITSTA) when its initialised flag is clear. KOLP clears the flag and the
// nine run switches after it and runs the entry check, so a second KOLP starts
// the whole library over, without releasing devices.
//
// Every public routine calls ENTCHK first with its routine number and its
// entry state, and returns at once when ENTCHK refuses:
//   state < 0  no check;
//   state 0    a picture must be open: refused otherwise, error 82 (message
//              008) on the first refusal until the next picture opens;
//   state 1    a device must be current; state 2 also closes an open picture
//              with error 72 (message 007); with no current device both are
//              refused, error 43 (message 004) once until a device is current;
//   state 3    like 2, but never refused for want of a device (NITDEV).
// The call state counts the calls and holds the routine now running; a
// routine sets its argument number before each argument check ARGCHK.
//
// Errors: ERRREP(code, value) with code = message number * 10 + severity. It
// fills the call state (message, routine, argument, severity, call number,
// value, library version 9408); inside a picture it first has the current
// driver bring its surface up to date ('G'); it then hands the call state to
// the program's graphics error exit, which may print it (ERRPRT), change the
// severity and the value, or end the program itself. The larger of the given
// severity and the one the exit left decides (kSeverityRule): up to 2 the
// caller goes on; 3 goes on with the exit's value written back into the
// caller's variable when the exit lowered it below 3; 3 left at 3 or more, and
// 4 or more, shut the library down (CLSLIB) and end the program with status 1.
// While the library shuts down, errors are not reported at all.
//
// The message texts 001-107 are in graphics/core/kolpmsg.h.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>

#include "graphics/core/pictures.h"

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

// What ERRREP does once the exit has returned.
enum class ErrorAction { Return, WriteBack, Stop };

// The rule: by the deciding severity (the larger of the given one and the one the exit left), the
// action when the exit left the severity below 3 and when it left it at 3 or more.
struct SeverityRule {
  int severity;
  ErrorAction exit_lowered;
  ErrorAction exit_kept;
};
inline constexpr std::array<SeverityRule, 5> kSeverityRule = {{
    {0, ErrorAction::Return, ErrorAction::Return},  // note
    {1, ErrorAction::Return, ErrorAction::Return},  // warning
    {2, ErrorAction::Return, ErrorAction::Return},  // error, the routine goes on
    {3, ErrorAction::WriteBack, ErrorAction::Stop}, // correctable value
    {4, ErrorAction::Stop, ErrorAction::Stop},      // fatal (and every severity above)
}};

// The action for an error of given severity after the exit left left.
ErrorAction error_action(int given, int left);

// The program's graphics error exit; it may change the severity (word 4) and the value (word 6).
using GraphicsErrorExit = void (*)(GraphicsCallState& state);

// Sets the error exit that ERRREP calls (nullptr: none).
void set_graphics_error_exit(GraphicsErrorExit exit);

// The library's start-up: clears the initialised flag and the run switches and runs the entry check
// with state -1, which initialises the library.
void KOLP();

namespace detail {
// The entry check beyond its common case.
bool entry_check(int routine, int state);
}  // namespace detail

// The entry check; true: go on, false: the routine returns at once. Its common case, a drawing
// routine inside a picture, is inline (every point of a line passes it).
inline bool ENTCHK(int routine, int state);

// The value when lower <= value <= upper; otherwise error 113 (message 011) with the value, and the
// value the error routine hands back, taken to the nearer bound when it is still out of range.
int ARGCHK(int value, int lower, int upper);

// The error routine (see the comment at the top).
void ERRREP(int code, int& value);

// ERRREP with a value the caller does not take back.
void ERRREP(int code, int&& value);

// Prints one error as seven lines of a 15-character label and a number: "**KOLP ERROR   ",
// "* SEVERITY     ", "* CALL NO.     ", "* ROUTINE NO.  ", "* ARGUMENT NO. ", "* VALUE        ",
// "**KOLP VERSION ".
void ERRPRT(const GraphicsCallState& state);

// Writes one line to the program's output unit (IOUNIT): the label (at most 48 characters) and,
// when digits is above 0, the value right-justified in that many columns.
void ERRLIN(std::string_view label, int value, int digits);

// The initialisation that the entry check runs on the first call after start-up or KOLP.
void NITSTA();

// Sets the call state's argument number (before an argument check).
void set_argument_number(int argument);

// The call state as the last entry check or error left it.
const GraphicsCallState& graphics_call_state();

// True once the library has been initialised and not shut down since.
bool kolp_started();

// Enters a library routine without a state check and sets the argument number.
void kolp_enter(int routine, int argument);

// Puts the call state's routine and call number back (a routine that calls public routines for its
// own work keeps them as they were at its entry).
void restore_call(int routine, int call_number);

// Clears the initialised flag (the end of the library shut-down).
void clear_initialised();

// While set, ERRREP neither reports nor stops (the library shut-down sets it).
void set_errors_quiet(bool quiet);

// ---- Start-up words that the library's routines share ----

// The run switches that KOLP clears with the initialised flag.
inline constexpr int kRunSwitches = 9;
inline constexpr int kHiddenLineSwitch = 0;  // hidden-line collection is on
inline constexpr int kInputStarted = 1;      // the input routines have cleared their state
int& run_switch(int index);

// The character-code table: code c at entry c (0-127). The drivers take the characters of the
// command texts they write from it.
const std::array<int, 128>& character_codes();

// The text state words in their order: the escape character, seven reals (character width and
// height, body-width and body-height fractions, rotation sine and cosine, shear) and twelve integers.
struct TextStateWords {
  int escape = 0;
  std::array<float, 7> reals{};
  std::array<int, 12> integers{};
};
TextStateWords& text_state_words();

// Places in the text state that the window routine uses: the character width and height among the
// reals, and among the integers the size-set flag (1 once CSIZES has set the size).
inline constexpr int kTextWidthReal = 0;
inline constexpr int kTextHeightReal = 1;
inline constexpr int kTextSizeSet = 0;

// The fill routines' flag array of 16 rows by 256 columns; true at (row, column), both from 1.
bool fill_flag(int row, int column);

namespace detail {
// The fill routines' flag array: rows and columns.
inline constexpr int kFillRows = 16;
inline constexpr int kFillColumns = 256;

// The frame's module state, reached through the routines above.
struct KolpState {
  bool initialised = false;
  std::array<int, kRunSwitches> run{};  // the switches KOLP clears with the flag
  bool quiet = false;                   // the shut-down is running: errors are not reported
  GraphicsErrorExit exit = nullptr;
  GraphicsCallState call{};
  std::array<int, 128> codes{};
  TextStateWords text{};
  std::bitset<kFillRows * kFillColumns> fill;
};
extern KolpState kolp_state;
}  // namespace detail

inline bool ENTCHK(int routine, int state) {
  detail::KolpState& s = detail::kolp_state;
  if (state == 0 && s.initialised && picture_state().open_picture > 0) [[likely]] {
    ++s.call[callstate::kCallNumber];
    s.call[callstate::kRoutine] = routine;
    s.call[callstate::kArgument] = 0;
    s.call[callstate::kMessage] = 0;
    return true;
  }
  return detail::entry_check(routine, state);
}

// Returns the whole graphics core to its load state (not started, no exit, every driver in its own
// place, no device, no dynamic memory); for tests.
void reset_kolp();

}  // namespace korval
