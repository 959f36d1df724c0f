// The graphics window as the command source.
//
// While graphics-window input is on, command input hands the window every
// prompt (PWDPRM), the words of the command so far, the default and every list
// of commands or alternatives (PWDALT, PWDALS + PWDADD + PWDDFL, PWDOLD,
// PWDASK), and takes every line of the terminal unit from the window command
// reader PWDINP: a button's command lines one per read, a list entry's text,
// a picked item's identification, a pick-table member, typed keys, ".." for
// the right button. The routines serve only while input is on, the layout is
// built and the unit is the window's (PWDUNT); otherwise the list routines
// clear the list and the reader declines (status 0).
//
// The first PWDMOD(1) builds the layout of the graphics window once: window 1
// the whole window, 2 the command-line area along the top, below it 3 the
// picture area, 4 the panel column with the two button panels 6 and 7, and 5
// the list area. Later switch-ons only redraw; switching off keeps the
// registry of pickable kinds aside so that nothing can be picked while the
// terminal is the input.
//
// The reader's status: 1 a typed or button line, 2 a data line (a model
// item's or pick-table member's name, quoted as one word: command input takes
// it as plain words, never as a system command, a comment or an abort), -1
// the end of input (the window closed, or a wait with nothing left to read),
// 0 the window does not serve this request.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korval {

// ---- What command input calls

// Prompt := prompt up to its last non-blank, then suffix (50 characters); so-far := so_far (72).
void PWDPRM(std::string_view prompt, std::string_view suffix, std::string_view so_far);

// A value prompt: value text (the default as text, "?" when none), default mark (0 a default is
// offered, -1 none) and kind word ("Integer", "Real", "Text").
void PWDASK(int unit, std::string_view value_text, int default_mark, std::string_view kind);

// A list of entries (30 characters each, at most 100 kept): title the value that may be typed in
// place of an entry, default the default entry's number (-1 none, 0 the value), value_allowed,
// sort (ordinary entries by text, then END, "#", DELETE, EXIT).
void PWDALT(int unit, std::span<const std::string> entries, std::string_view title, int default_entry,
            bool value_allowed, bool sort);

// Starts a list that PWDADD fills; the default mark is the default when negative, else 0.
void PWDALS(int unit, std::string_view title, int default_entry, bool value_allowed, bool sort);

// Appends an entry with its mark (0 pickable, else drawn in the marked-text colour, not pickable).
void PWDADD(std::string_view text, int mark);

// Makes entry number the default of the active list.
void PWDDFL(int entry);

// Appends an old alternative (at most 10).
void PWDOLD(std::string_view text);

// Clears the old alternatives.
void PWDCLR();

// Called after every alternative or command read; does nothing.
void PWDUPD();

// The unit that stands for the graphics window.
void PWDUNT(int unit);

// True while graphics-window input is on.
bool PWDINQ();

// Mode 1 switches graphics-window input on (building the layout the first time), any other off.
void PWDMOD(int mode);

// The next input line of unit from the window: status as in the comment at the top.
void PWDINP(int unit, std::string& line, int& status);

// Forgets the items delivered from the picture and the highlight: the picture clear drops their
// pictures, and the items drawn next are new.
void forget_picked_items();

// The reader's hover: the items of the selected kinds under the pointer in the picture area,
// their identifications shown in the command-line area; their number.
int hover_items();

// ---- The layout

// One row of the window layout table.
struct LayoutRow {
  bool defined = false;
  int parent = 0, previous = 0, anchor = 0, placement = 0, colour = 0, unit = 0;
  int width_rule = 0, height_rule = 0, width = 0, height = 0, x_offset = 0, y_offset = 0;
};

// Where the layout resolver put a window: left, top, width, height in pixels of its parent.
struct PlacedWindow {
  int x = 0, y = 0, width = 0, height = 0;
};

// Stores layout row window; a previous sibling with another parent stops naming "PWDDEF".
void PWDDEF(int window, int parent, int previous, int anchor, int placement, int colour, int unit,
            int width_rule, int height_rule, int width, int height, int x_offset, int y_offset);

// Releases the screen window (device 72) when it is open and current, so that the next drawing
// opens it again with the layout.
void PWDREL(int device);

// Places the layout windows 2-7 in the graphics window and switches their input on. Sizes: unit 1
// pixels, 2 millimetres of the display, 3 per cent of the parent; width and height rules 1 per cent
// of the room from the window's corner to the parent's far edge (of the previous sibling's extent
// when that one fills its line), 2 fills the line, 3 the value in the row's unit. Placement 1 the
// parent's top-left corner, 2 right of the previous sibling, 4 below it.
void PWDSIZ();

// The screen window's extras after it was opened: the layout windows created with the panel
// colours and placed (PWDSIZ).
void screen_window_opened();

// The window placement in per cent of the screen (left, right, lower, upper) that WINDOW-SIZE gives
// for size b (clamped to 40-100).
std::array<int, 4> window_placement(int b);

// ---- Drawing

// The command-line area with the typed text (count characters).
void PWDCMD(std::string_view typed, int count);

// The list area; shows or hides nothing else.
void PWDLST();

// The entry numbers of the list in display order.
std::vector<int> list_display_order();

// Draws line n (from 1; negative: the frame from line |n| to the bottom) of a list or panel with its
// text and style code (32 and up the marked-text colour; below 10 hyphens shown as blanks; then 1
// double frame, 2 single, 3 single of the other look, 0 none); pitch and offset in window units.
void PWDLIN(int n, std::string_view text, int style, float pitch, float offset);

// Draws the rectangle x0-x1 by y0-y1 in style 1-5 (edges light-dark, dark-light, filled with each,
// filled only) in the panel colours.
void PWDFRM(float x0, float x1, float y0, float y1, int style);

// The text size for panel and list texts of size (millimetres).
void PWDCHR(float size);

// The current device window's width and height, resolution figure and device unit in x and y.
void PWDEXT(float& width, float& height, float& resolution, float& unit_x, float& unit_y);

// Shows text in the command-line area at three quarters of its width, beside a filled box.
void PWDMSG(std::string_view text);

// ---- Inspection, for tests

// The window command state as command input filled it.
struct WindowCommandView {
  bool input_on = false;
  int layout_ready = 0;
  std::string prompt, so_far;
  bool list_active = false, value_prompt = false, value_allowed = false, sort = false;
  std::string title;
  std::vector<std::string> entries;
  std::vector<int> marks;
  int default_mark = 0;
  std::string value_text, value_kind;
  bool old_flag = false;
  std::vector<std::string> old;
  std::vector<std::string> hits;  // the hit texts of the list area as drawn, from the first hit
  std::array<int, 4> placement{};
  std::vector<LayoutRow> layout;  // rows 1-7 (index 0 is row 1)
  std::vector<PlacedWindow> placed;  // windows 1-7
  int kind_count = 0;  // the registry count of pickable kinds
  std::string message;  // the last PWDMSG text
};

// A copy of the state.
WindowCommandView window_command_state();

// Returns the window's state to its load state; for tests.
void reset_pwd();

// Makes PWDINQ true (or no longer forced) whatever is built; for the tests of what follows it.
void force_window_input(bool on);

}  // namespace korval
