// The graphics window's command line.
//
// The picture module can take the terminal's place as the source of command
// input: its window shows the prompt, the lists of commands and alternatives
// and a line the user types or a button sends. Command input asks it first for
// every line, shows it every prompt and list, and reads the terminal itself
// when the window answers that it is not the input source.
//
// This program has no picture module yet, so the window is never the input
// source: PWDINQ is false, PWDINP answers "not the source", and the routines
// that show prompts and lists have nothing to show them in. The one switch
// that decides it is graphics_command_line_built() in cmdline.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korval {

// True when this program has a graphics window whose command line can be the input source.
bool graphics_command_line_built();

// Sets the window's prompt line (prompt + suffix) and the text typed so far.
void PWDPRM(std::string_view prompt, std::string_view suffix, std::string_view typed);

// Shows a command or alternative list with its default.
void PWDALT(int unit, std::span<const std::string> list, std::string_view default_text, bool no_default,
            bool value_default, int mode);

// Starts an alternative list of the numbered variant.
void PWDALS(int unit, std::string_view default_text, bool no_default, bool value_default, int mode);

// Clears the window's alternative counters.
void PWDCLR();
// Adds one alternative to the window's list.
void PWDADD(std::string_view text, int flags);
// Marks the alternative just added as the default.
void PWDDFL(int count);
// Adds an old alternative to the window's second list.
void PWDOLD(std::string_view text);
// List-update hook, called when a command or alternative read ends; does nothing.
void PWDUPD();

// Asks the window for the next input line: status -1 end of input, 0 the window is not the input
// source, any other value the line was delivered.
void PWDINP(int unit, std::string& line, int& status);

// Shows a value prompt and its default; kind "Integer", "Real" or "Text".
void PWDASK(int unit, std::string_view default_text, bool no_default, std::string_view kind);

// Stores the unit that stands for the graphics window.
void PWDUNT(int unit);
// 1 switches the window's command line on as input source, 2 off.
void PWDMOD(int mode);
// True while the window's command line is the input source.
bool PWDINQ();

// Returns the command line to its load state; for tests.
void reset_pwd();

// Makes the window's command line the input source (or not) whether or not it is built; for the
// tests of what follows it.
void force_window_input(bool on);

}  // namespace korval
