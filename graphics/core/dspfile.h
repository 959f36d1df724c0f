// The display file: a compact copy of every picture stored for a device that
// cannot redraw by itself (storage class 4), from which the core redraws a
// device window, erases, moves or highlights one picture, redraws everything
// after a clear, and searches the pictures for a hit (graphics/core/
// hitsearch.h).
//
// DSPFIL is entered like a driver, with a request code, and works on the
// driver interface block beside the device's own driver:
//   2  the order in the order buffer is stored, or acted on (below); ignored
//      once after pending items were completed by a 'B'
//   4  control: 'B' begin storing, 'D' select a picture, 'E' end storing
//   5  hit search from a position        7  the next hit
//   6  redraw every picture of the current device (background drawing while
//      control requests are kept out of the display file)
//   8  highlight: the picture at base order-buffer word 5, index word 6 is
//      drawn between the orders 333 (with the highlight value of word 4 as
//      its parameter) and 77
//   9  the hit polygon
// It serves the current device only while that is a device of storage class
// 4, or of class 2 while a background device is selected (a device that
// draws by itself: orders are recorded and sent, and the display file draws
// and erases nothing). At every 'B' on such a device it sets the output-
// routing switches: the orders of a class-4 device are recorded, and while a
// picture is stored on it they are not sent (the picture is drawn from the
// display file when it ends); those of a class-2 device are recorded and sent.
//
// A picture is a record of the segment store (graphics/core/segstore.h): the
// length, the picture word, then words written here when the picture begins:
// its device window, its priority (0), its translation x and y (0, 0), and
// from the seventh word the item stream: 16-bit items, two to a word, low
// half first. Coordinates are kept in stored units, 1/8192 of the normalised
// device space (x * sx + ox, truncated, with sx and ox from the window and
// the viewport current when the picture began): a point whose two stored
// coordinates lie in 0-32767 is its order word and x and y; any other is its
// order word + 1024 and x and y each as a signed high item (value div 16384)
// and a low one (value mod 16384). Pick names, attribute orders, class-12
// orders and the marker size, justification and character proportions are
// stored by their words; hardware text and colour orders every word.
//
// Orders that act: a redraw of device window w (class 2, subtype 5); the
// scale again (class 4, subtypes 10 and 11); a move of the selected picture
// (class 6); the regeneration level (class 8, subtype 10: value 0 with a
// level above 0 clears the device and redraws everything); a delete of the
// selected picture (class 9: it becomes invisible and is erased); the begin
// and end of a picture (class 10); visibility (class 14: drawn or erased);
// priority (class 15). Drawing or erasing waits (the level becomes 3) while
// the slot's level is above the mode; an erase on a device without selective
// erase clears the picture's window and redraws the others. Redraws go in
// ascending priority, pictures of equal priority in key order.
//
// The selected picture, on which classes 6, 9, 14 and 15 act, is set by 'D',
// request 8, and by the segment store whenever it finds a stored picture for
// a picture operation (select_display_picture).
//
// A point search tests only the pictures near the position, finding what a
// test of every picture in turn finds: each kept walk (the visible, pick-
// sensitive pictures of a slot and window, kept while nothing stored changes)
// gets at its first point search the extent of every picture (the ends of its
// segments, its points and the boxes the device measures for its texts) and a
// bucket grid over them; pictures with areas or cell arrays are always
// tested. The first text measured is asked again at every point search, and
// another answer (the device measures anew) drops the extents, as does the
// making, moving or resizing of a device window. A walk is kept while the
// records of its buffer stay as they were, whatever is drawn in other buffers.
// Polygon searches test every picture.
//
// A replay that meets the end of a picture inside an order, or an order it
// cannot rebuild, is error 233 (message 023) with 1 or 0 and stops.
#pragma once

#include <cstdint>

#include "graphics/core/segstore.h"

namespace korval {

// The display file's entry.
void DSPFIL(int& request);

// True while the current device is one the display file serves (storage class 4, or class 2 while a
// background device is selected).
bool display_file_serves_current();

// Drops the stored pictures of device window window of the current device from the segment store,
// found through the segment index; nothing on a device the display file does not serve (only its
// records know their window).
void drop_window_pictures(int window);

// Makes a stored record the selected picture.
void select_display_picture(const StoredRecord& record);

// The stored-unit scale in force: stored x = x * sx + ox, stored y = y * sy + oy.
struct StoredScale {
  float sx = 8192.0F;
  float ox = 0.5F;
  float sy = 8192.0F;
  float oy = 0.5F;
};

// The scale of the current window and viewport.
StoredScale stored_scale();

// A device slot's regeneration level (-1 unset).
int regeneration_level(int slot);

// Start-up values (run by the library's initialisation): nothing stored, no pending items,
// regeneration levels -1; the display file becomes the core's.
void start_display_file();

// The display file back to its load state; for tests.
void reset_display_file();

// Whether the hit search tests every picture of its walk in turn (true) or only those its grid
// finds near the position (false, the start-up value); for tests that compare the two.
void set_plain_hit_search(bool plain);

}  // namespace korval
