// The graphics window's command line. This program has no graphics window
// that could take the terminal's place as the input source, so
// graphics_command_line_built() is false: the window never becomes the
// source, never delivers a line, and the prompts and lists meant for it have
// nowhere to go. Everything else here follows from that one switch.

#include "picture/cmdline.h"

namespace korval {

namespace {

// What the command line keeps: the unit that stands for the window and whether it is the source.
struct CommandLineState {
  int unit = 5;
  bool source = false;
  bool forced = false;  // the tests' switch
};

CommandLineState command_line;

}  // namespace

// True when this program has a graphics window whose command line can be the input source.
bool graphics_command_line_built() {
  return false;
}

// Sets the window's prompt line; there is no window to show it in.
void PWDPRM(std::string_view, std::string_view, std::string_view) {}

// Shows a command or alternative list; there is no window to show it in.
void PWDALT(int, std::span<const std::string>, std::string_view, bool, bool, int) {}

// Starts an alternative list of the numbered variant; there is no window to show it in.
void PWDALS(int, std::string_view, bool, bool, int) {}

// Clears the window's alternative counters; there are none.
void PWDCLR() {}

// Adds one alternative to the window's list; there is no list.
void PWDADD(std::string_view, int) {}

// Marks the alternative just added as the default; there is no list.
void PWDDFL(int) {}

// Adds an old alternative to the window's second list; there is no list.
void PWDOLD(std::string_view) {}

// List-update hook, called when a command or alternative read ends; does nothing.
void PWDUPD() {}

// Asks the window for the next input line: status 0 while it is not the input source.
void PWDINP(int, std::string&, int& status) {
  status = 0;
}

// Shows a value prompt and its default; there is no window to show it in.
void PWDASK(int, std::string_view, bool, std::string_view) {}

// Stores the unit that stands for the graphics window.
void PWDUNT(int unit) {
  command_line.unit = unit;
}

// 1 switches the window's command line on as input source, 2 off; nothing while it is not built.
void PWDMOD(int mode) {
  if (!graphics_command_line_built()) return;
  if (mode == 1) command_line.source = true;
  if (mode == 2) command_line.source = false;
}

// True while the window's command line is the input source.
bool PWDINQ() {
  return command_line.forced || (graphics_command_line_built() && command_line.source);
}

// Returns the command line to its load state; for tests.
void reset_pwd() {
  command_line = CommandLineState{};
}

// Makes the window's command line the input source whatever is built; for tests.
void force_window_input(bool on) {
  command_line.forced = on;
}

}  // namespace korval
