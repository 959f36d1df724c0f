// The pick-table windows: each named pick table shown in a small window of
// its own (device windows 8 and 9) while the program waits for an item of a
// kind the table belongs to; ten members at a time, with scroll arrows and a
// scroll bar when there are more. Picking a member gives its name as the next
// input line. A table without members gets no window, and the windows are
// hidden while the program asks for something other than an item.
#pragma once

#include <string>
#include <vector>

namespace korval {

// Draws the window of pick table t (1-2), or of both for 0, creating it at its first members.
void PWDPTW(int table);

// A pick in table t's window on line (1-10 a member, 100 the scroll bar at height y in the window,
// 101 up, 102 down): the member's name, blank when the pick only scrolled or showed the window.
std::string PWDPTP(int table, int line, float y);

// Shows the windows of the tables linked with a kind whose picked value is true, hides the others.
void show_pick_tables();

// Pick-table window t's state (1 not created, 2 hidden, 3 shown, 4 shown again at the next pick),
// its first member shown and the names on its lines; for tests.
int pick_table_window(int table, int& first, std::vector<std::string>& shown);

}  // namespace korval
