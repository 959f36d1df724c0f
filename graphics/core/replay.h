// Stored pictures drawn again: INSERT replays a picture of the buffer device
// into the open picture, REDRAW redraws every stored picture of the current
// device, HGHPIC highlights one, and the picture-store walker hands every
// stored picture of the current buffer to its device.
//
// INSERT reads the picture through two routines of the caller (the segment
// store's open_stored_picture and read_stored_word serve the buffer device)
// and interprets its orders as the buffer driver stored them
// (graphics/core/storedrv.h): each order's length follows from its word, and
// a compacted point takes the coordinates it left out from the previous
// point (0, 0, 0 at the start and after every picture reference). Moves and
// draws go through the output pipeline, so the current transformation and
// clipping apply; a stored matrix (set-up orders 12 and 13) is composed with
// the current transformation for its group (BGNTRN, TRNCAT, ENDTRN); a stored
// circle is drawn again as segments, enough for a chord error below 1/1000 of
// the window's larger extent (at least 3). A picture reference replays the
// referenced picture one level deeper, up to 10 levels: a reference to a
// picture already being replayed is error 222 (message 022), an eleventh
// level error 162 (message 016), and the reference is skipped. Each level
// keeps its own attributes (line type 1; the colour of the level above while
// INSCOL is 1, else colour 1) and sends them before its first drawing order;
// the open picture's attributes and current point come back at the end. A
// colour index becomes the slot's colour level on a device without its own
// colour table. An order class the replay does not know is error 252
// (message 025) and ends the level; stored words that end inside an order
// are error 262 (message 026); a picture that is not stored, or no buffer
// device open, is error 92 (message 009).
//
// REDRAW sends the regeneration-level order (class 8, subtype 10) with value
// 1, then 0 (which redraws), and once more 1 in update mode 1, through the
// redraw worker (to the display file on a device of storage class 4), then
// 'G'.
#pragma once

#include <cstdint>

namespace korval {

// Routine numbers.
inline constexpr int kRedrawRoutine = 18;
inline constexpr int kHghpicRoutine = 69;
inline constexpr int kInsertRoutine = 161;

// The deepest nesting of picture references in a replay.
inline constexpr int kReplayLevels = 10;

// INSERT's two routines: the first opens a picture and answers whether it exists, the second gives
// its next word (false at its end).
using PictureOpener = bool (*)(int identifier);
using PictureWordReader = bool (*)(std::int32_t& word);

// Replays stored picture identifier of the buffer device into the open picture (routine 161, entry
// state 0).
void INSERT(int identifier, PictureOpener open, PictureWordReader read);

// Redraws the stored pictures of the current device (routine 18, entry state 1).
void REDRAW();

// REDRAW's work without its entry check (the wait for input redraws first in update mode 1).
void redraw_stored_pictures();

// Highlights picture identifier with value highlight (0-32767) (routine 69, entry state 1): on a
// device of storage class 4 with segment buffers in use, the display file draws the stored picture
// between the orders 333 (the value its parameter) and 77. Elsewhere nothing happens.
void HGHPIC(int identifier, int highlight);

// The picture-store walker: for each stored picture of the current buffer, its device (the slot in
// its picture word) made current and 'D' sent with word 1 the record's length, word 2 its area's
// base address, word 3 its index and the status word its byte address; for a device of storage
// class 4 the display file records and nothing goes to the device, for class 2 with a background
// device both. The routing switches and the current device are restored at the end.
void walk_picture_store();

// The length of a stored order of the buffer driver from its order word (0: a class it never
// stores).
int stored_order_length(std::int32_t word);

}  // namespace korval
