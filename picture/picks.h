// Picking: the registry of pickable kinds, two named pick tables, the pick
// filter, the pickable picture groups and pictures, and the two-point input
// of ZOOM.
//
// Kinds (at most 10, in registration order) are registered only while the
// graphics window is the input source; each has a name, the colour of its
// picked items, a flag that it opens named picture groups, a picked value and
// a selected flag. A pick table has a name of 8 characters and an index of
// its items, each item name kept as two words of four characters (CHRINT);
// defining a name that is defined already starts that table afresh.
//
// Every pickable item is drawn inside named KOLP groups: the kind's registry
// position (3999 for a kind not registered), then the item's running count
// as one nested name, or two when it passes 4095 (high part first). Pictures
// of picture kinds 1-9 are segments 3, 2, 5, 6, 7, 8, 9, 10 and 11; any other
// kind takes the next number from 100 that no stored picture of the current
// device holds; the picture clear and the end of a drawing pass restart the
// count at 100. On an interactive device with room in KOLP's segment buffer a
// pickable picture is recorded on the buffer device and, at its end, replayed
// on the device as a visible, coloured, pick-sensitive copy, stored for the
// hit search; without room it is drawn as an ordinary picture, and "Not
// sufficient memory for graphic interaction" is said once until room is found
// again.
//
// TWOPNT reads two positions and zooms. While the graphics window is the
// input source (and always in modes 3 and 4, which the window reader uses)
// they come from the cross-hair, and in modes 1 and 2 each coordinate is also
// written to the command log as a text of 24 characters, so that a replayed
// log zooms the same; otherwise the four coordinates are read from command
// input, in picture units. The retry after a refused pair is asked only in
// modes 1 and 2: in modes 3 and 4 the window reader owns the log line.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace korval {

// Registers a kind (replacing the name and integers of one registered already, its value reset);
// nothing while the graphics window is not the input source.
void PCKREG(int kind, std::string_view name, int colour, int named);

// Stores the picked value of a kind: its registry position; the count + 1 when not registered
// (nothing stored); 0 while the window is not the input source or nothing is registered.
int PCKVAL(int kind, int value);

// Defines a named pick table with two integers, its index empty; a defined name starts it afresh,
// a third name is ignored.
void PCKDEF(std::string_view table, int first, int second);

// Empties the table of that name (none: nothing).
void PCKCLR(std::string_view table);

// Adds an item (its first 8 characters) to the table of that name (none: nothing); the count grows
// when it is new.
void PCKADD(std::string_view table, std::string_view item);

// Removes an item from the table of that name.
void PCKDEL(std::string_view table, std::string_view item);

// Sets the pick filter to a table and an item name (on) or makes it inactive and blank (off).
void PCKFLT(bool on, std::string_view table, std::string_view item);

// Keeps a value (code 1) or gives it back (code 2).
void PCKKEP(int code, int& value);

// Opens the named groups of one item of a kind (which must open named groups, else a system error
// naming "PBNAMN") and enters it in the pickable-segment index with its data (form 3: two more
// words); nothing while the window is not the input source.
void PBNAMN(int kind, std::string_view item, std::span<const int> data, int form);

// Closes the groups PBNAMN opened.
void PENAMN();

// Begins a pickable picture of picture kind with the colour (see the comment at the top); first 1
// restarts the item count.
void PSGBEG(int kind, int item, int first, int colour, std::span<const int> data);

// Ends the pickable picture.
void PSGEND();

// PSGBEG for the selectable pictures of the element selection, without the pickable-segment index.
void PSLBEG(int kind, int item, int first, int colour);

// Ends a selectable picture.
void PSLEND();

// Reads two positions and zooms: mode 1 in, 2 out (typed), 3 in, 4 out (from the window reader).
// Status 0 good; -1 a position outside every view; -2 in different views; -3 they coincide; -4 no
// device open.
void TWOPNT(int mode, int& status);

// Reads two cross-hair positions (picture units) with the current device's locator, the second
// echoed as a rubber band from the first; each accepted position is marked by a cross of two
// full-length lines in a picture of its own. False when the locator gave no position.
bool XHAIR(std::array<float, 2>& first, std::array<float, 2>& second);

// The segment number of a picture kind (see the comment at the top).
int segment_of_kind(int kind);

// Empties the pickable-segment index.
void clear_pickable_index();

// The item count of a pick table; -1 when no table has that name.
int pick_table_count(std::string_view table);

// True when the pick table holds the item.
bool pick_table_holds(std::string_view table, std::string_view item);

// The pick filter: whether it is on, its table and its item.
bool pick_filter(std::string& table, std::string& item);

// The registry position (from 1) of a kind, 0 when not registered.
int pick_kind_position(int kind);

}  // namespace korval
