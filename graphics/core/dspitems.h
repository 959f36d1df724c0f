// The display file's insides, shared by its storing and replay (dspfile.cpp)
// and its hit search (hitsearch.cpp): the record of the module, the item
// stream reader and the walk over a device slot's pictures. Only those two
// sources include this header; the contract is graphics/core/dspfile.h.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <vector>

#include "graphics/core/drvsupport.h"
#include "graphics/core/dspfile.h"
#include "graphics/core/segstore.h"

namespace korval::detail {

// The header words of a picture record before its items.
inline constexpr int kPictureHeaderWords = 6;
// Offsets in a record: the picture word, the window, the priority, the translation.
inline constexpr int kPictureWordAt = 1;
inline constexpr int kWindowAt = 2;
inline constexpr int kPriorityAt = 3;
inline constexpr int kTranslationAt = 4;

// Words staged before they go to memory.
inline constexpr int kStagingWords = 50;

// The order word of a point in the long form carries 1024.
inline constexpr std::uint32_t kLongPoint = 1024;

// One order read back from an item stream.
struct StoredOrder {
  std::uint32_t word = 0;  // the order word as stored (a long point's without 1024)
  int order_class = 0;
  int subtype = 0;
  int value = 0;  // bits 8 up (classes with a subtype) or 4 up
  bool long_point = false;
  int x = 0;  // a point's stored coordinates
  int y = 0;
  int count = 0;                         // the items after the order word (points: none here, x and y above)
  std::array<std::uint32_t, 256> items;  // the first count are set
};

// What reading the next order found.
enum class ReadResult { Order, End, Cut, Unknown };

// Reads the items of words first to last of an area, in place: item k is the low half of word k / 2
// for even k, the high half for odd k. The words are checked once, at the start; should a block of
// dynamic memory be freed while the items are read (a driver called in between), they are found
// again, and reading ends when they are gone.
class ItemReader {
 public:
  void start(std::int32_t base, int first, int last) {
    base_ = base;
    first_ = first;
    at_ = 0;
    end_ = 0;
    words_ = nullptr;
    frees_ = dynamic_memory_frees();
    if (last < first) return;
    words_ = DynWordsAt(base, first, last - first + 1);
    if (words_ != nullptr) end_ = 2 * (last - first + 1);
  }
  // The next item; false at the end.
  bool item(std::uint32_t& out) {
    if (at_ == end_ || !refresh()) return false;
    out = item_of(words_, at_++);
    return true;
  }
  // Item k of words.
  static std::uint32_t item_of(const std::int32_t* words, int k) {
    return (static_cast<std::uint32_t>(words[k >> 1]) >> ((k & 1) << 4)) & 0xFFFFu;
  }
  // Items k, k + 1 and k + 2 of words (all three there): a short point's order word, x and y, from
  // the two words that hold them.
  static void three_of(const std::int32_t* words, int k, std::uint32_t& a, std::uint32_t& b,
                       std::uint32_t& c) {
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t two = 0;
    std::memcpy(&two, words + (k >> 1), sizeof two);
    two >>= (k & 1) << 4;
    a = static_cast<std::uint32_t>(two) & 0xFFFFu;
    b = static_cast<std::uint32_t>(two >> 16) & 0xFFFFu;
    c = static_cast<std::uint32_t>(two >> 32) & 0xFFFFu;
  }
  // For loops that read items themselves: the words (good while dynamic_memory_frees() stays as
  // it was at the last item read), the next item's number and the number of items; seek moves to
  // item k (at most the end).
  const std::int32_t* words() const { return words_; }
  int position() const { return at_; }
  int end() const { return end_; }
  void seek(int k) { at_ = k; }
  // Finds the words again when a block of dynamic memory was freed since they were found; false
  // (reading ends) when they are gone.
  bool refresh() { return frees_ == dynamic_memory_frees() || reseat(); }
  // The next order (see ReadResult).
  ReadResult order(StoredOrder& o);
  // The order whose first item, its order word t (not 0), was read already.
  ReadResult order_after(std::uint32_t t, StoredOrder& o);

 private:
  bool reseat() {
    frees_ = dynamic_memory_frees();
    if (end_ == 0) return false;  // nothing to read
    words_ = DynWordsAt(base_, first_, end_ / 2);
    if (words_ == nullptr) at_ = end_ = 0;
    return words_ != nullptr;
  }
  std::int32_t base_ = 0;
  int first_ = 0;
  const std::int32_t* words_ = nullptr;
  int at_ = 0;
  int end_ = 0;
  std::uint64_t frees_ = 0;
};

// A picture of a walk: where its record is and its header words.
struct PictureEntry {
  StoredRecord record;
  std::int32_t key = 0;
  std::uint32_t word = 0;  // the picture word
  int window = 0;
  int priority = 0;
  int tx = 0;
  int ty = 0;
  int last = 0;  // the index of its last word
  // What a point search can find of it lies in extent (xmin, xmax, ymin, ymax, in stored units):
  // found at its first point search while the walk is kept; 0 not yet, 1 found, 2 none (it has
  // text, cell arrays or areas, or a broken stream, and is always tested).
  mutable int extent_known = 0;
  mutable std::array<int, 4> extent{};
};

// One open pick-name level of a picture under test.
struct PickLevel {
  int name = 0;
  bool testable = true;  // opened while the pick sensitivity was 1
  bool inside = false;   // the third kind: a primitive of it lay inside the polygon
  bool outside = false;  //   and one lay outside
};

// A bucket grid over the extents of a kept walk's pictures, built at the first point search on the
// walk: a point search tests only the pictures listed in the cells its rectangle touches and those
// always tested (no extent, or one covering many cells), in walk order. Cell (i, j) covers x from
// x0 + i * cell_w and y from y0 + j * cell_h, stored units.
struct ExtentGrid {
  bool built = false;
  int x0 = 0, y0 = 0;
  int cell_w = 1, cell_h = 1;
  int nx = 0, ny = 0;  // no cells when no picture has an extent
  std::vector<std::uint32_t> starts;   // cell c lists members[starts[c]] up to members[starts[c + 1]]
  std::vector<std::uint32_t> members;  // walk positions, ascending within a cell
  std::vector<std::uint32_t> always;   // walk positions, ascending
};

struct WalkCache;

// The first text a kept walk had measured ('J') for the extents of its pictures: what was asked and
// the answer. Each point search asks again; another answer (the device measures text anew, say in a
// resized window) drops the extents found.
struct TextProbe {
  bool set = false;
  std::vector<std::int32_t> codes;  // the characters
  std::array<std::int32_t, 4> asked{};
  std::array<std::int32_t, 4> answer{};
};

// The hit search's state.
struct SearchState {
  bool running = false;
  bool point = true;     // a point search; else a polygon search of a kind:
  bool below20 = false;  //   the second kind (aperture below -20)
  bool below30 = false;  //   the third kind (below -30)
  int x = 0, y = 0;      // the position
  int ax = 0, ay = 0;    // the half sizes
  int xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  std::vector<std::array<int, 2>> polygon;  // the vertices, vertex 1 repeated after the last
  int vertices = 0;
  bool closed = false;
  std::array<int, 4> box{};  // xmin, xmax, ymin, ymax of the polygon
  bool have_last = false;    // the position of the last polygon search
  int last_x = 0, last_y = 0;
  std::array<int, 10> hit{};                        // the identifier and the pick path
  int hit_order = 0;                                // the number of the order hit in its picture
  const std::vector<PictureEntry>* walk = nullptr;  // the pictures of the running walk, in visiting order
  std::size_t at = 0;                               // the picture of the last hit
  int window = -1;
  // A point search through the walk's grid: the walk positions it tests, the one of the last hit,
  // and the walk's generation they belong to.
  bool by_grid = false;
  std::vector<std::uint32_t> candidates;
  std::size_t candidate_at = 0;
  std::uint64_t generation = 0;
  std::vector<PickLevel> levels;  // the tester's open levels, kept to spare an allocation a search
  WalkCache* kept = nullptr;       // the walk of the search, whose probe the extents set
};

// A walk's pictures kept while nothing they came from changed.
struct WalkCache {
  bool valid = false;
  std::uint64_t store_changes = 0;
  std::uint64_t own_changes = 0;
  int slot = 0;
  int window = 0;
  std::int32_t buffer = 0;
  std::uint64_t generation = 0;  // grows at every rebuild
  std::vector<PictureEntry> pictures;
  ExtentGrid grid;
  TextProbe probe;
};

// The module's record.
struct DisplayFileRecord {
  // The storing area.
  std::int32_t base = 0;
  int start = 0;    // the record's first word
  int last = 0;     // the last word it may take
  int current = 0;  // the last word written
  int mode = 0;     // 0: not storing
  // The staging of items: staging[0] goes to word staging_index.
  std::array<std::int32_t, kStagingWords> staging{};
  int staged = 0;
  int staging_index = 0;
  bool new_word = true;  // the next item opens a new word
  // Items of an order that did not fit in the area.
  std::array<std::uint32_t, 122> pending{};
  int pending_count = 0;
  int pending_at = 0;
  bool skip = false;  // the next order request is the repetition of the completed one
  StoredScale scale;
  int storing = 0;            // the identifier of the picture being stored
  int begin_mode = 0;         // its storing mode, negated
  int words_used = 0;         // answered at 'E'
  bool holding_send = false;  // sending was switched off for the picture being stored
  bool saved_send = true;
  StoredRecord selected;
  std::array<int, 4> regeneration = {-1, -1, -1, -1};
  int window = -1;  // the display file's current device window (-1 every window)
  int slot = 0;     // the device slot storing began on
  SearchState search;
  std::uint64_t changes = 0;       // grows at a device-window order that may change what walks hold
  std::array<WalkCache, 2> walks;  // of mode 1 and of mode 3
  bool plain_search = false;       // the hit search tests every picture, without the grid
};

DisplayFileRecord& display_file();

// True while the current device is one the display file serves.
bool display_file_serves();

// Reads a picture's header into an entry; false (error 262 for a length outside the area) when it
// has no items to read.
bool read_picture(const StoredRecord& record, std::int32_t key, PictureEntry& entry);

// The pictures of device slot whose picture word has bit 30 (mode 1) or bits 30 and 31 (mode 3), of
// window (-1 every window), in visiting order: ascending priority (mode 1) or descending (mode 3),
// equal priorities in key order. The list stays until the next walk of the same mode.
const std::vector<PictureEntry>& slot_pictures(int slot, int mode, int window);

// The kept walk behind slot_pictures, with its grid.
WalkCache& slot_walk(int slot, int mode, int window);

// Sends a one-word order to the current device's driver.
void send_word(std::int32_t word);

// The device's pixel size in normalised units (control word 1089: capability reals 5 and 7; a
// real 7 above 0.99 is real 5's).
void pixel_size(float& px, float& py);

// The hit search's requests.
void hit_polygon();
void search_hit();
void next_hit();
void end_search();

}  // namespace korval::detail
