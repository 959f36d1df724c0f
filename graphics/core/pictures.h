// The picture state that the library's frame works with: which picture is
// open, whether a refusal for want of one (error 82) or a storage overflow
// (error 13) has been reported in it, the storing choices (retain flag,
// storage kind), the picture-name depth, the background device, the update
// mode and the segment-buffer chain word; the close of a picture (CLSPIC);
// and the way to the segment store (BUFDSP).
//
// The reported flag is shared by errors 82 and 13: 0 after a picture opens,
// 1 once either has been reported, -1 after a picture closes and at start-up.
//
// The segment-buffer chain word lives in dynamic memory (graphics/core/
// drvsupport.h): its address is the base from which the storage drivers
// address dynamic memory, handed to every driver at open.
#pragma once

#include <cstdint>

namespace korval {

// The picture state (core state; the start-up values are those of start_pictures).
struct PictureState {
  int open_picture = 0;         // identifier of the open picture (1-268435455), 0 none
  int reported = -1;            // errors 82 and 13 reported in this picture (see above)
  int retain = 0;               // 1: pictures are stored as well as drawn
  int storage_kind = 0;         // 0 none chosen, 1 segment buffers
  int buffer_mode = 0;          // 0, 1 set up, 2 allocated
  int pick_depth = 0;           // open picture-name groups, 0-10
  int pick_name = 0;            // the current picture name
  int lpsctl = 1;               // the picture-control value
  int insert_colour = 0;        // an inserted picture keeps its own colours
  int background_code = -1;     // the background device's code, -1 none
  int update_mode = 0;          // 1: stored pictures are redrawn once more
  std::int32_t chain_address = 0;  // address of the segment-buffer chain word
};

// The picture state.
PictureState& picture_state();

// The segment-buffer chain word: the address of the first buffer area, 0 none.
std::int32_t segment_chain();

// True when the current device stores the open picture: storage class 1; class 2 while pictures are
// retained and a background device is selected; class 3 or more while pictures are retained.
bool picture_is_stored();

// Closes the open picture: open picture-name groups closed (error 161 with the depth, one
// picture-name order 0 each), the picture-boundary order 0, the end of storing ('E') when the
// picture was stored, the picture words reset, and 'B' with the storage words 0 (storing stops).
void CLSPIC();

// The segment store's operations: 1 begin storing (identifier), 2 end storing, 3 delete (identifier),
// 4 drop a device slot's pictures (slot), 5 pass a request to the display file, 6 supply a further
// area for the picture being stored (data: 0 done, -1 none).
using SegmentStore = void (*)(int operation, int& data);

// Sets the segment store (nullptr: none, which stores nothing and has no further area).
void set_segment_store(SegmentStore store);

// Calls the segment store with an operation.
void BUFDSP(int operation, int& data);

// Start-up values of the picture state (run by the library's initialisation).
void start_pictures();

// The picture state and the segment store back to their load state; for tests.
void reset_pictures();

}  // namespace korval
