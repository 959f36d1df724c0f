// The window shell's state.
//
// One record holds what the shell's modules share: the stored command-line
// arguments and the option-name list of the argument parser (shell/args.h) and
// the named-call registry (shell/registry.h); the text windows add their fields
// here. There is one instance, reached through shell_state(). Each field
// belongs to one module, which alone changes it through its own routines; the
// others read it only through that module's routines.
//
// The shell's routines report through an integer status; the values are the
// same in every shell module and are named here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "shell/registry.h"

namespace korval {

// Status: success (found, registered, called).
inline constexpr int kShellOk = 0;
// Status: not found, not given, or given without a value; an empty name.
inline constexpr int kShellNotFound = 1;
// Status: the name matches more than one stored name.
inline constexpr int kShellAmbiguous = 2;
// Status: a value that is not a number.
inline constexpr int kShellNotNumber = -1;
// Status: a text cut to the caller's field.
inline constexpr int kShellCut = -4;
// Status: no memory. Memory exhaustion ends the program in the standard
// library's allocator before a routine could report it, so no routine returns
// this status; it is named for callers that test for it.
inline constexpr int kShellNoMemory = -99;

// One stored command-line argument.
struct StoredArgument {
  std::string name;                 // the table's full name of a known option, else the name as typed
  int type = 0;                     // 1 switch, 2 keyword, 3 file or name, 4 text, 5 integer, 6 real
  int int_value = 0;                // switch 1/0, keyword index (-1 not in the list), integer value
  double real_value = 0.0;          // real value (an integer option's value too)
  std::optional<std::string> text;  // absent for a negated text, integer or real option
};

// One entry of the option-name list: an option name or "NO" + name.
struct OptionName {
  std::string name;
  int row = 0;           // row of the option table (0-based)
  bool negated = false;  // the "NO" + name form
};

// A push button of a text window: label, tool tip, control identifier (1000 +
// its index) and the routine called with the window record when it is pressed.
struct TextWindow;
using TextWindowButtonRoutine = void (*)(TextWindow& window);
struct TextWindowButton {
  std::string label;
  std::string tip;
  int id = 0;
  TextWindowButtonRoutine routine = nullptr;
};

// A text window record (shell/textwin.h): a read-only scrolling text with an
// optional row of buttons under it.
struct TextWindow {
  std::string name;       // "Message" or "Print"
  std::string title;
  std::string icon;       // "MSGWIN" or "PRINTWIN"; empty: the standard application icon
  int window = 0;         // platform window handle, 0 when there is none (not made yet, or closed)
  int owner = 0;          // the main window
  bool shown = false;     // set the first time the window is shown
  int text_limit = 10000; // characters the text may hold
  bool trim = false;      // drop the oldest whole lines instead of passing the limit
  int rows = 0, columns = 80;
  int rect[4] = {10, 10, 10, 10};  // left, top, right, bottom; remembered when the window is destroyed
  std::vector<TextWindowButton> buttons;  // at most 10
  static constexpr int kEditId = 900;
};

// One entry of the named-call registry.
struct RegistryEntry {
  std::string name;  // without trailing blanks
  NamedRoutine routine;
};

struct ShellState {
  std::array<int, 3> driver_words{};  // kept for the screen and printer drivers; unused by the shell

  // Argument parser (shell/args.h).
  std::vector<StoredArgument> arguments;  // the stored-argument table, at most 100 entries
  int positional_count = 0;               // words of the argument string that were not options
  std::string raw_argument_line;          // two blanks, program name, one blank, argument string
  int known_option_rows = 0;              // 34 once the option-name list is built, 0 before
  std::vector<OptionName> option_names;   // the 34 names, then "NO" + name of each negatable row

  // Named-call registry (shell/registry.h), in registration order.
  std::vector<RegistryEntry> registry;

  // Text windows (shell/textwin.h). The message and print windows are
  // indices into text_windows, -1 when there is none (batch mode).
  int message_window = -1;
  int print_window = -1;
  bool print_stop = false;                        // set when the user stops the print window; never cleared
  std::vector<TextWindow> text_windows;           // at most 10, in creation order
  std::vector<TextWindowButton> pending_buttons;  // taken over by the next text window created
  bool text_class_failed = false;                 // "TextWClass" could not be registered: not tried again

  // Program entry (shell/entry.h).
  int main_window = 0;            // platform window handle of the main window, 0 when none
  int instance = 0;               // the program's instance handle
  bool restore_print_window = true;  // restore the print window at its first line
  bool batch_mode = false;           // the last StartShell decided batch mode
};

// The shell's one state record.
inline ShellState& shell_state() {
  static ShellState state;
  return state;
}

}  // namespace korval
