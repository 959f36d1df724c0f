// The program's command loop and its command table.
//
// MS5820 reads one command at a time over the 27 names of the command table,
// decides by the command's journal class whether its words reach the command
// log, keeps the two display flags that the graphics commands share, checks
// the current superelement where the command needs one (CURCHK), runs the
// command and writes the pending command-log line after it. It returns at
// EXIT or at the end of input.
//
// Commands whose routines this build does not have yet answer
// not_available(<command>) and read no further words, so that a command file
// runs through; the graphics commands go to the picture module. CHANGE,
// DEFINE and DELETE show their menus and check the current superelement for the
// chosen alternative; an alternative this build does not have answers
// not_available(<command> <alternative>) after a passing check and ends the
// command. A DELETE alternative whose check fails is taken back and the menu
// offered again.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace korval {

// The main command prompt.
inline constexpr std::string_view kMainPrompt = "> ";

// Width of a command name in the table.
inline constexpr int kCommandNameWidth = 17;

// One row of the command table.
struct CommandRow {
  std::string_view name;  // shown and matched in 17 characters
  int journal_class;      // 1 model commands, 2 "#" and EXIT, 3 graphics, 4 PRINT
  int display_effect;     // 1 clears zoom-valid, 2 sets it, 0 leaves it
};

// The 27 rows in their fixed order (DISPLAY is row 15, EXIT row 27).
std::span<const CommandRow> command_table();

// What the loop keeps from its entry to its return.
struct CommandLoopState {
  std::array<bool, 4> journal{};  // switches by journal class 1-4
  bool zoom_valid = false;
  bool picture_exists = false;
  int display_word = 1;           // handed to TRANSFORMATION and COORDINATE-SYSTEM
};

// The loop's state (rebuilt at every entry).
CommandLoopState& command_loop_state();

// The command loop; started must be true (else a system error naming "MS5820").
void MS5820(bool started);

// Returns the loop's state to its load state; for tests.
void reset_cmdloop();

}  // namespace korval
