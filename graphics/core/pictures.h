// Pictures: all drawing happens inside one. BGNPIC opens a picture with an
// identifier (1-268435455) on the current device, ENDPIC closes it (CLSPIC);
// a drawing routine outside a picture is refused (error 82, message 008, once
// until the next picture opens). A picture is drawn as it is built and, by the
// current device's storage class, also stored:
//   0      never;
//   1      always (the buffer device): in the segment buffers, or error 53
//          (message 005) when none were chosen (storage kind 0);
//   2      while pictures are retained (RETAIN): the device is told to keep
//          the picture itself (store-begin word 3 = 2, then 'C'), and the
//          segment buffers keep a copy only while a background device is
//          selected;
//   3 up   while pictures are retained, as for class 1.
// Storing goes through the segment store (BUFDSP): 'B' tells the device where
// the store puts the picture's orders (mode 0: nothing is stored), 'E' ends
// it. A window or viewport set since the last picture goes out at its begin
// (the set-up orders 4/11 and 4/9), and so does the slot's colour (its second
// colour level) unless the device keeps its own colour table or the level is 0.
//
// Pick names: BGNNAM opens a group (at most 10 nested; the 11th is error 212,
// message 021, and its ENDNAM closes nothing), ENDNAM closes the innermost
// (error 161, message 016, when none is open); a picture that closes with
// groups open reports 161 and closes them. DELPIC, VISPIC, LPSPIC and PRIPIC
// act on a stored picture: on a device that keeps pictures itself (class 2)
// they go to the device as orders; elsewhere they need the picture in the
// segment store.
//
// The picture state also holds what the frame works with: whether a refusal
// for want of a picture (error 82) or a storage overflow (error 13) has been
// reported in it, the storing choices, the background device, the update mode
// and the segment-buffer chain word. The reported flag is shared by errors 82
// and 13: 0 after a picture opens, 1 once either has been reported, -1 after a
// picture closes and at start-up.
//
// The segment-buffer chain word lives in dynamic memory (graphics/core/
// drvsupport.h): its address is the base from which the storage drivers
// address dynamic memory, handed to every driver at open.
#pragma once

#include <array>
#include <cstdint>

namespace korval {

// Routine numbers.
inline constexpr int kBgnpicRoutine = 60;
inline constexpr int kEndpicRoutine = 61;
inline constexpr int kPripicRoutine = 62;
inline constexpr int kDelpicRoutine = 64;
inline constexpr int kVispicRoutine = 65;
inline constexpr int kLpspicRoutine = 66;
inline constexpr int kInscolRoutine = 163;
inline constexpr int kRetainRoutine = 166;
inline constexpr int kLpsctlRoutine = 180;
inline constexpr int kBgnnamRoutine = 186;
inline constexpr int kEndnamRoutine = 187;

// The largest picture identifier (28 bits), pick name and priority.
inline constexpr int kLastPicture = 268435455;
inline constexpr int kLastPickName = 4095;
inline constexpr int kLastPriority = 32767;

// The deepest nesting of pick-name groups.
inline constexpr int kPickLevels = 10;

// The picture state (core state; the start-up values are those of start_pictures).
struct PictureState {
  int open_picture = 0;                       // identifier of the open picture (1-268435455), 0 none
  int reported = -1;                          // errors 82 and 13 reported in this picture (see above)
  int retain = 0;                             // 1: pictures are stored as well as drawn
  int storage_kind = 0;                       // 0 none chosen, 1 segment buffers
  int buffer_mode = 0;                        // 0, 1 set up, 2 allocated
  int pick_depth = 0;                         // open pick-name groups, 0-10
  std::array<int, kPickLevels> pick_names{};  // the open groups' names, outermost first
  int refused_names = 0;                      // groups refused at depth 10 whose ENDNAM is still to come
  int pick_name = 0;                          // the current pick name: the innermost open group's, 0 none
  int lpsctl = 1;                             // the picture-control value
  int insert_colour = 0;                      // an inserted picture keeps its own colours
  int background_code = -1;                   // the background device's code, -1 none
  int update_mode = 0;                        // 1: stored pictures are redrawn once more
  std::int32_t chain_address = 0;             // address of the segment-buffer chain word
};

// The segment store's operations: 1 begin storing (identifier), 2 end storing, 3 delete (identifier),
// 4 drop a device slot's pictures (slot), 5 pass a request to the display file, 6 supply a further
// area for the picture being stored (data: 0 done, -1 none).
using SegmentStore = void (*)(int operation, int& data);

// The segment store's side of VISPIC, LPSPIC and PRIPIC: finds the current device's stored picture
// (the open one directly, any other through the segment index) and sets (value 1) or clears
// (value 0) bit 30 or 31 of its picture word; bit 0 only finds it. False when it is not stored.
using StoredPictureFlag = bool (*)(int identifier, int bit, int value);

namespace detail {
// The module's record, reached through picture_state (inline: every entry check reads it).
struct PicturesRecord {
  PictureState state;
  SegmentStore store = nullptr;
  StoredPictureFlag flag = nullptr;
};
extern PicturesRecord pictures_record;
}  // namespace detail

// The picture state.
inline PictureState& picture_state() {
  return detail::pictures_record.state;
}

// The segment-buffer chain word: the address of the first buffer area, 0 none.
std::int32_t segment_chain();

// True when the current device stores the open picture: storage class 1; class 2 while pictures are
// retained and a background device is selected; class 3 or more while pictures are retained.
bool picture_is_stored();

// Opens picture identifier (routine 60, entry state 2); an open picture is closed first with error
// 72. Sends the set-up orders of a window or viewport set since the last picture, makes the storing
// decision by storage class and sends 'B' (value 6) and the picture-boundary order (identifier * 16
// + 10); on a class-2 device that keeps the picture 'C' follows. Then the picture defaults and the
// slot's colour.
void BGNPIC(int identifier);

// Closes the open picture (routine 61, entry state 0).
void ENDPIC();

// Closes the open picture: open pick-name groups closed (error 161 with the depth, one pick-name
// order 0 each), the picture-boundary order 0, the end of storing ('E') when the picture was
// stored, the picture words and defaults reset, and 'B' with the storage words 0 (storing stops).
void CLSPIC();

// Pictures are stored as well as drawn (1) or not (0) (routine 166, entry state 3).
void RETAIN(int flag);

// Opens a pick-name group with name 1-4095 (routine 186, entry state 0): the pick-name order.
void BGNNAM(int name);

// Closes the innermost pick-name group (routine 187, entry state 0): the pick-name order 0.
void ENDNAM();

// The picture-control value 0 or 1 (routine 180, entry state 0): the attribute order 8/7.
void LPSCTL(int value);

// With 1 an inserted picture keeps its own colours (routine 163).
void INSCOL(int flag);

// Deletes picture identifier (routine 64, entry state 1): on a class-2 device the picture-delete
// order and 'C'; the stored copy from the segment store (error 92 with storage kind 0).
void DELPIC(int identifier);

// Makes a picture visible (1) or invisible (0) (routine 65, entry state 1).
void VISPIC(int identifier, int visibility);

// Makes a picture pick-sensitive (1) or not (0) (routine 66, entry state 1).
void LPSPIC(int identifier, int value);

// Gives a picture a priority 0-32767 (routine 62, entry state 1).
void PRIPIC(int identifier, int priority);

// What PICWRK carries out.
enum class PictureOperation { Visibility, PickSensitivity, Priority };

// The worker of VISPIC, LPSPIC and PRIPIC, its arguments checked: the stored picture's flag bit, the
// picture-attribute (class 14) or picture-control (class 15) order, and 'C' on class 2.
void PICWRK(PictureOperation operation, int identifier, int value);

// The redraw worker: the one-word order value, to the display file on a storage-class-4 device and
// out to the device otherwise; 'G' after value 0.
void redraw_worker(int value);

// Sets the segment store's side of the picture operations (nullptr: no picture is stored).
void set_stored_picture_flag(StoredPictureFlag flag);

// Sets the segment store (nullptr: none, which stores nothing and has no further area).
void set_segment_store(SegmentStore store);

// Calls the segment store with an operation.
void BUFDSP(int operation, int& data);

// Start-up values of the picture state (run by the library's initialisation); the hooks stay.
void start_pictures();

// The picture state and the segment store back to their load state; for tests.
void reset_pictures();

}  // namespace korval
