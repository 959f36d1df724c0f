// The segment store: pictures kept for later in segment buffers of dynamic
// memory.
//
// A segment buffer is a chain of areas of dynamic memory. ALOBUF makes one
// (its first area, and the size of every further area it may get) and makes
// it current; SELBUF makes another current again. Each area holds the records
// of its segments (pictures) from word 9 up and, in a small heap at its top,
// a B-tree index of them; its last word always holds the marker 12345. The
// core reaches the store through BUFDSP (graphics/core/pictures.h), whose
// operations this module carries out: 1 begin storing a picture, 2 end it,
// 3 delete one, 4 drop a device slot's pictures, 5 pass a request to the
// display file, 6 continue the picture being stored in a further area when
// the storage driver reports its room used up. The orders themselves are
// written into the area by the storage driver of the device (the buffer
// driver, or the display file for devices redrawn from it), which the store
// tells where to write with 'B': the status word the byte address of the
// record, word 1 the words the record may take, word 2 the words already
// used (2 at a begin: the length and the picture word), word 3 = 2 (segment
// buffer), word 4 the area's base address, word 5 the record's word index.
// 'E' answers the words the driver used, which become the record's length.
//
// An area of S words (word indices from 1, the base address the area's):
//   1  the next area of the buffer (its address; 0 at the end)
//   2  S
//   3  the first free position F: the records lie below it, the gap from it
//   4  the free words: the gap and the records deleted below F
//   5  the minimum gap; below it the area is compacted before a begin
//   6  the size of a further area (0: the buffer gets none)
//   7  the number of areas of the buffer (in its first area)
//   8  the next buffer on the segment-buffer chain (in its first area)
//   9  ... the records: the length, the picture word (0 for a deleted
//      record: (slot + 3) * 2^28 + identifier for a stored one, whose bits
//      30 and 31 VISPIC and LPSPIC set and clear), the orders
//   the gap: from F up to the heap's low-water mark
//   the heap, blocks taken from its free list or carved below the low-water
//      mark: H(1) = word S - 1 the index's descriptor, H(2) = word S - 2 the
//      head of the free list (0 empty), H(3) = word S - 3 the low-water mark
//      (the first heap block starts at H(3) + 1; S - 4 while it is empty)
//   S  the marker 12345
//
// The index: a B-tree of 53-word nodes of 24 entries. A node: word 1 and 2
// the neighbours on its level (the leaves form a chain closed through the
// descriptor; inner levels end in 0), 3 its level (1 a leaf), 4 its entry
// count, from 5 the entries, a key and a data word each: in a leaf the
// record's position, in an inner node the child's position (the first key of
// an inner node is -1, below every key). The descriptor (10 words): 1 and 2
// the first and last leaf, 3 the keys, 4 the levels, 5 the nodes, 6 the root,
// 7 the nodes on the heap's free list. A key is (slot - 1) * 2^28 +
// identifier, so two device slots keep equal identifiers apart. A full node
// splits 12 + 12 before an entry goes in; a full root keeps its place and
// moves its entries into two new nodes one level down. A node that becomes
// empty goes back to the free list; nodes are not merged otherwise.
//
// A begin takes the area with the most free words (the gap less a reserve of
// a node per level the index may have to split) and compacts it first when
// its gap is below its minimum; with less than 10 free words anywhere it adds
// a further area, or reports error 13 (message 001) and stores nothing. A
// picture whose identifier is stored already replaces the old one (error
// 102, message 010). A continuation moves the picture being stored whole into
// a new area; when there is none, or it is too small, the picture is dropped
// and the order output reports error 13.
//
// Everything read back from an area is checked against it: a missing marker,
// a heap or node word outside the heap is error 194 (message 019); a record
// length outside the area is error 262 (message 026). No word outside an area
// is ever read or written.
//
// No picture-library file is ever opened: LIBDSP's code 6 writes
// " G1LIB: Illegal code", its other codes do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace korval {

// Routine numbers.
inline constexpr int kSelbufRoutine = 8;
inline constexpr int kAlobufRoutine = 9;
inline constexpr int kDatbufRoutine = 303;

// The area layout (word indices from 1).
inline constexpr int kAreaMarker = 12345;
inline constexpr int kSmallestArea = 500;
inline constexpr int kAreaHeaderWords = 8;
inline constexpr int kFirstRecord = kAreaHeaderWords + 1;
inline constexpr int kAreaNextWord = 1;
inline constexpr int kAreaSizeWord = 2;
inline constexpr int kAreaFirstFreeWord = 3;
inline constexpr int kAreaFreeWord = 4;
inline constexpr int kAreaGapWord = 5;
inline constexpr int kAreaFurtherWord = 6;
inline constexpr int kAreaCountWord = 7;
inline constexpr int kAreaBufferWord = 8;

// The index's nodes and descriptor.
inline constexpr int kNodeEntries = 24;
inline constexpr int kNodeWords = 2 * kNodeEntries + 5;  // 53
inline constexpr int kDescriptorWords = 10;
inline constexpr int kFirstKeyOfInner = -1;

// The picture word's bits.
inline constexpr std::int32_t kPictureIdentifierBits = 0x0FFFFFFF;
inline constexpr int kPictureSlotShift = 28;
inline constexpr std::uint32_t kVisibleFlag = 1u << 30;
inline constexpr std::uint32_t kPickSensitiveFlag = 1u << 31;

// The key of a segment: (slot - 1) * 2^28 + identifier.
constexpr std::int32_t segment_key(int slot, int identifier) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(slot - 1) << kPictureSlotShift) |
                                   static_cast<std::uint32_t>(identifier & kPictureIdentifierBits));
}

// The picture word the store writes for a new record: (slot + 3) * 2^28 + identifier, visible and
// not pick-sensitive.
constexpr std::int32_t new_picture_word(int slot, int identifier) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(slot + 3) << kPictureSlotShift) +
                                   static_cast<std::uint32_t>(identifier & kPictureIdentifierBits));
}

// The key of a record's picture word.
constexpr std::int32_t key_of_picture_word(std::int32_t word) {
  const auto w = static_cast<std::uint32_t>(word);
  return static_cast<std::int32_t>(w & 0x3FFFFFFFu);
}

// The device slot (1-4) of a picture word or a key.
constexpr int slot_of_picture_word(std::int32_t word) {
  return static_cast<int>((static_cast<std::uint32_t>(word) >> kPictureSlotShift) & 3u) + 1;
}

// Makes buffer current (routine 8, entry state 3): kind 0 is error 22 (message 002) with 0; kind 1
// takes the argument's own address, any other kind its value as the buffer's address. A buffer that
// is not on the segment-buffer chain is error 22; the one found moves to the chain's head, and the
// storage kind becomes 1 (segment buffers).
void SELBUF(int kind, std::int32_t& buffer);

// Allocates a segment buffer (routine 9, entry state 3): its first area of size words (at least
// 500), further areas of further words (0: none; else at least 500), compacted below gap free words
// (0 or more). The buffer goes first on the chain and becomes current (storage kind 1, buffer mode
// 2); its handle, the first area's address, comes back in buffer. After NITBUF (buffer mode 1):
// error 202 (message 020). A bad size: error 113 with it as argument 1, 2 or 3; no memory: error
// 13 with 0.
void ALOBUF(int size, int further, int gap, std::int32_t& buffer);

// The current buffer's figures (routine 303, entry state 3): results[0] the free words of its
// roomiest area, [1] the words its records use, [2] the size of its first area, [3] its areas; the
// first n of them. n at most 0: error 112 (message 011); no current buffer: error 32 (message 003).
void DATBUF(int n, std::span<int> results);

// The size of the further areas the current buffer takes when its areas run out of room (0 when it
// takes none or no buffer is current).
int further_area_words();

// The picture-library store, which is never opened: code 6 writes " G1LIB: Illegal code".
void LIBDSP(int operation, int& data);

// The segment store's operations (the store BUFDSP calls; see above).
void segment_store(int operation, int& data);

// Deletes device slot's picture identifier from the current buffer without telling the device (a
// device window that was cleared has lost it already).
void delete_segment(int slot, int identifier);

// The segment store's side of VISPIC, LPSPIC and PRIPIC: finds the current device's stored picture
// identifier, sets (value 1) or clears (0) bit 30 or 31 of its picture word (bit 0: finds it only)
// and makes it the display file's selected picture. False when it is not stored.
bool stored_picture_flag(int identifier, int bit, int value);

// Converts an address of dynamic memory into a word index from the segment-buffer chain word; an
// address off the word boundary writes " IG2RIX : Address error " with it and gives 0.
int IG2RIX(std::int32_t address);

// Where a stored record lies: its area's base address, its first word's index, and the index
// after the last word it may take (the area's first free position; for the picture being stored,
// the end of the room it was given).
struct StoredRecord {
  std::int32_t base = 0;
  int index = 0;
  int limit = 0;
};

// The current buffer's record of device slot's picture identifier, found through the segment index
// (the B-tree of its area, searched from the root keeping the path); false when none.
bool find_segment(int slot, int identifier, StoredRecord& record);

// Completes a record given by its base and index with its limit; false when the base is no area of
// the current buffer or the index no record of it.
bool complete_record(StoredRecord& record);

// Visits the current buffer's records whose keys lie in [first, last], area by area along the chain
// and in key order within an area (the in-order walk of each index); visit returns false to stop.
void walk_segments(std::int32_t first, std::int32_t last,
                   const std::function<bool(std::int32_t key, const StoredRecord& record)>& visit);

// Reading a stored picture of the buffer device word by word (INSERT's two routines). The open
// routine starts the picture of the buffer device's slot with identifier from its first order on
// and answers whether it exists; the read routine gives its next word, false at its end. Opens
// nest: the picture opened last is read until its end, then the one before it goes on.
bool open_stored_picture(int identifier);
bool read_stored_word(std::int32_t& word);

// A count that grows whenever a record of any buffer appears, moves, ends, goes, or changes its
// picture word's flags, and when another buffer becomes current: walks over the records may be
// kept while it stays.
std::uint64_t segment_store_changes();

// The store's change count at the last change to the records of the buffer whose handle is given
// (a record appearing, moving, ending, going or changing its flags; the buffer's making): walks over
// its records may be kept while it stays, whatever happens to other buffers. 0 when no buffer has
// that handle.
std::uint64_t buffer_changes(std::int32_t handle);

// Counts a change made elsewhere (the display file's header words) to a record of the area at base
// as a change to its buffer; nothing when no buffer holds the area.
void record_changed(std::int32_t base);

// The handle (first area address) of the current buffer; 0 none.
std::int32_t current_buffer();

// The marker 12345 of the area at base, checked: false after error 194 when it is missing.
bool area_marker_holds(std::int32_t base);

// Frees every area of every buffer and empties the chain (the library shut-down).
void release_segment_buffers();

// Start-up values (run by the library's initialisation): areas left by an earlier start freed, the
// store, its VISPIC side and nothing current.
void start_segment_store();

// The store back to its load state, its areas forgotten; for tests.
void reset_segment_store();

}  // namespace korval
