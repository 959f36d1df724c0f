// The button panels of the graphics window: the button panel table and the
// drawing of the two panels in the panel column.
//
// The first panel (window 6) shows the bar's view buttons under "View:", then
// "Misc:" with LEARN and the built-in command buttons ";", ".." and "//", and,
// when pickable kinds are registered, "Select:" with one line per kind. The
// second panel (window 7) shows the program's buttons, toggles and labels and
// the buttons the user has learned; while a command's arguments are read (the
// prompt does not begin with "#") they stay pickable but are drawn in the
// marked-text colour. The table holds 60 entries and 200 command lines; a
// button that does not fit is refused with "Button table full" in the
// command-line area and nothing is overwritten. PWDBAR, PANLAB, PANBUT and
// PANTGL are declared in picture/picture.h.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korval {

// Appends a bar button (kind 1) with its name (8 characters) and code.
void PWDBTN(std::string_view name, int code);

// LEARN and the built-in command buttons ";", ".." and "//" after the bar.
void PWDLRN();

// Draws both panels.
void PWDPNL();

// Advances one line and draws a separator; later lines move down by five device units.
void PWDSEP(int& line, float& offset, float pitch);

// The command lines of entry (from 1): the first line's number and the count.
void panel_lines(int entry, int& first, int& count);

// Command line n (from 1) of the panel table.
const std::string& panel_line(int n);

// Makes a learned button of name with lines; false (and "Button table full") when it does not fit.
bool learned_button(std::string_view name, std::span<const std::string> lines);

}  // namespace korval
