#include "graphics/core/segstore.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/dspfile.h"
#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"

namespace korval {

namespace {

// Error codes.
constexpr int kEndOfMedium = 13;    // message 001: no room for the picture
constexpr int kNoBuffer = 22;       // message 002: not a buffer of the chain
constexpr int kNoCurrent = 32;      // message 003: no current buffer
constexpr int kReplaced = 102;      // message 010: the identifier was stored already
constexpr int kBadCount = 112;      // message 011, an error: DATBUF's count
constexpr int kCorrupt = 194;       // message 019, fatal: a marker, heap or node word is wrong
constexpr int kMixedBuffers = 202;  // message 020: ALOBUF after NITBUF
constexpr int kBadRecord = 262;     // message 026: a record length outside its area

// The storage mode of 'B' for a segment buffer, and the header words of a record.
constexpr int kSegmentBufferMode = 2;
constexpr int kRecordHeader = 2;

// The words of a record fetched ahead when it is looked up (its header and first orders).
constexpr int kRecordPrefetch = 160;

// The fewest free words a begin takes.
constexpr int kFewestFree = 10;

// The largest area, in words.
constexpr int kLargestArea = 1 << 24;

// The words of a continuation copied at a time.
constexpr int kCopyWords = 30;

// The heap words, counted down from the marker (word S).
constexpr int kDescriptorHeapWord = 1;  // H(1) = word S - 1
constexpr int kFreeListHeapWord = 2;    // H(2)
constexpr int kLowWaterHeapWord = 3;    // H(3)

// Descriptor words.
constexpr int kFirstLeaf = 0;
constexpr int kLastLeaf = 1;
constexpr int kKeyCount = 2;
constexpr int kLevels = 3;
constexpr int kNodeCount = 4;
constexpr int kRoot = 5;
constexpr int kFreeNodes = 6;

constexpr std::string_view kIllegalLibraryCode = " G1LIB: Illegal code";
constexpr std::string_view kAddressError = " IG2RIX : Address error ";

// One node of an index, as read from its area.
struct Node {
  std::array<std::int32_t, kNodeWords> w{};
  std::int32_t& left() { return w[0]; }
  std::int32_t& right() { return w[1]; }
  std::int32_t& level() { return w[2]; }
  std::int32_t& count() { return w[3]; }
  std::int32_t& key(int i) { return w[static_cast<std::size_t>(4 + 2 * i)]; }
  std::int32_t& data(int i) { return w[static_cast<std::size_t>(5 + 2 * i)]; }
  // The first entry whose key is above k (0 to count).
  int upper(std::int32_t k) {
    int lo = 0, hi = count();
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (key(mid) <= k)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
  // Opens a gap at entry i.
  void open_at(int i) {
    for (int j = count(); j > i; --j) {
      key(j) = key(j - 1);
      data(j) = data(j - 1);
    }
    ++count();
  }
  // Closes the gap of entry i.
  void close_at(int i) {
    for (int j = i; j + 1 < count(); ++j) {
      key(j) = key(j + 1);
      data(j) = data(j + 1);
    }
    --count();
    key(count()) = 0;
    data(count()) = 0;
  }
};

// What the store keeps of an area beside its words in memory.
struct Area {
  std::int32_t base = 0;
  int size = 0;
  int first_free = kFirstRecord;  // F
  int free_words = 0;             // the gap and the deleted records below F
  int low = 0;                    // H(3)
  int descriptor = 0;             // H(1)
  int free_list = 0;              // H(2)
  std::array<std::int32_t, kDescriptorWords> desc{};
  // The gap: from F up to the low-water mark.
  int gap() const { return low - first_free + 1; }
  // The reserve for the index: a node for each split an insertion may need.
  int reserve() const {
    const int levels = desc[kLevels];
    const int on_list = desc[kFreeNodes];
    return on_list > levels ? 0 : (levels + 1 - on_list) * kNodeWords;
  }
};

// Where a segment's record is: its area (the position in its buffer's list) and first word.
struct Place {
  int area = 0;
  int record = 0;
};

// The core's own index of a buffer's segments, key to place: open addressing with linear probing,
// at most half full, so that a look-up is mostly one slot of one array (keys are never negative;
// -1 marks a free slot).
class PlaceTable {
 public:
  // The place of key; nullptr when it has none.
  Place* find(std::int32_t key) {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.key == key) return &slot.place;
      if (slot.key == kFree) return nullptr;
    }
  }
  bool contains(std::int32_t key) { return find(key) != nullptr; }
  // Gives key its place, a new entry or the old one's.
  void set(std::int32_t key, Place place) {
    if (Place* at = find(key)) {
      *at = place;
      return;
    }
    if (2 * (count_ + 1) > slots_.size()) grow();
    std::size_t i = home(key);
    while (slots_[i].key != kFree) i = (i + 1) & mask_;
    slots_[i] = Slot{key, place};
    ++count_;
  }
  // Takes key out, moving the entries after it back over the gap.
  void erase(std::int32_t key) {
    if (slots_.empty()) return;
    std::size_t i = home(key);
    while (slots_[i].key != key) {
      if (slots_[i].key == kFree) return;
      i = (i + 1) & mask_;
    }
    for (std::size_t j = (i + 1) & mask_; slots_[j].key != kFree; j = (j + 1) & mask_) {
      // The entry at j stays when its home lies cyclically in (i, j].
      const std::size_t h = home(slots_[j].key);
      const bool stays = i < j ? (h > i && h <= j) : (h > i || h <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i].key = kFree;
    --count_;
  }
  // Visits every entry, in no order.
  template <class Visit>
  void for_each(Visit visit) const {
    for (const Slot& slot : slots_)
      if (slot.key != kFree) visit(slot.key, slot.place);
  }

 private:
  static constexpr std::int32_t kFree = -1;
  struct Slot {
    std::int32_t key = kFree;
    Place place;
  };
  std::size_t home(std::int32_t key) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(key)) *
                                     0x9E3779B97F4A7C15ull) >> shift_);
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t size = old.empty() ? 64 : 2 * old.size();
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    shift_ = 64 - std::countr_zero(size);
    for (const Slot& slot : old)
      if (slot.key != kFree) {
        std::size_t i = home(slot.key);
        while (slots_[i].key != kFree) i = (i + 1) & mask_;
        slots_[i] = slot;
      }
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::size_t mask_ = 0;
  int shift_ = 64;
};

// One segment buffer: its areas in chain order and the core's own index of its segments.
struct Buffer {
  std::int32_t handle = 0;
  int gap_min = 0;
  int further = 0;
  std::vector<Area> areas;
  PlaceTable places;
  // The room a begin would find in each area (compacted when its gap is below the minimum), and a
  // tournament over them: best[1] is the first area with the most room.
  std::vector<int> rooms;
  std::vector<int> best;
  std::size_t leaves = 0;
  std::uint64_t stamp = 0;  // the store's change count at the last change to its records
};

// The segment being stored.
struct OpenSegment {
  bool open = false;
  int buffer = 0;
  int area = 0;
  int record = 0;
  std::int32_t key = 0;
  int capacity = 0;
};

// One picture being read back: its words up to the end, 50 at a time.
struct Reader {
  std::int32_t base = 0;
  int next = 0;  // index of the next word to fetch from memory
  int end = 0;   // index of the last word
  std::array<std::int32_t, 50> words{};
  int have = 0;
  int at = 0;
};

// The module's record.
struct SegmentStoreRecord {
  std::vector<Buffer> buffers;
  int current = -1;  // position in buffers; -1 none
  OpenSegment segment;
  std::vector<Reader> readers;
  std::uint64_t changes = 0;
};

SegmentStoreRecord& store() {
  static SegmentStoreRecord r;
  return r;
}

void changed() {
  ++store().changes;
}

// A change to the records of buffer b.
void changed(Buffer& b) {
  b.stamp = ++store().changes;
}

// ---- Words of an area ----

bool read_words(std::int32_t base, int index, std::int32_t* words, int count) {
  return CopyDynWords(base, index, words, count, 0);
}

bool write_words(std::int32_t base, int index, const std::int32_t* words, int count) {
  return CopyDynWords(base, index, const_cast<std::int32_t*>(words), count, 1);
}

std::int32_t read_word(std::int32_t base, int index) {
  std::int32_t w = 0;
  read_words(base, index, &w, 1);
  return w;
}

void write_word(std::int32_t base, int index, std::int32_t value) {
  write_words(base, index, &value, 1);
}

// Reports a broken area once per operation: error 194 with the area's address.
bool corrupt(const Area& a) {
  ERRREP(kCorrupt, int{a.base});
  return false;
}

// The room a begin finds in area a of buffer b.
int room_of(const Buffer& b, const Area& a) {
  const int gap = a.gap() < b.gap_min && a.free_words > a.gap() ? a.free_words : a.gap();
  return gap - a.reserve();
}

// The better of areas i < j: the one with more room, the first of equal ones.
int better(const Buffer& b, int i, int j) {
  if (i < 0) return j;
  if (j < 0) return i;
  return b.rooms[static_cast<std::size_t>(j)] > b.rooms[static_cast<std::size_t>(i)] ? j : i;
}

// Keeps area i's room and the tournament up to date.
void update_room(Buffer& b, std::size_t i) {
  if (b.rooms.size() < b.areas.size()) b.rooms.resize(b.areas.size());
  b.rooms[i] = room_of(b, b.areas[i]);
  if (b.areas.size() > b.leaves) {
    b.leaves = std::bit_ceil(b.areas.size());
    b.best.assign(2 * b.leaves, -1);
    for (std::size_t k = 0; k < b.areas.size(); ++k) b.best[b.leaves + k] = static_cast<int>(k);
    for (std::size_t k = b.leaves - 1; k >= 1; --k) b.best[k] = better(b, b.best[2 * k], b.best[2 * k + 1]);
    return;
  }
  // Area i in its leaf (a new area takes a leaf that was empty), then up the path from it; a node
  // whose winner stays another area leaves every node above as it was.
  b.best[b.leaves + i] = static_cast<int>(i);
  for (std::size_t k = (b.leaves + i) / 2; k >= 1; k /= 2) {
    const int was = b.best[k];
    b.best[k] = better(b, b.best[2 * k], b.best[2 * k + 1]);
    if (b.best[k] == was && was != static_cast<int>(i)) break;
  }
}

// Writes the area's header words 3-6 and heap words back.
void write_header(Buffer& b, const Area& a) {
  const std::array<std::int32_t, 4> head = {a.first_free, a.free_words, b.gap_min, b.further};
  write_words(a.base, kAreaFirstFreeWord, head.data(), 4);
  const std::array<std::int32_t, 3> heap = {a.low, a.free_list, a.descriptor};  // H(3), H(2), H(1)
  write_words(a.base, a.size - kLowWaterHeapWord, heap.data(), 3);
  update_room(b, static_cast<std::size_t>(&a - b.areas.data()));
}

void write_descriptor(const Area& a) {
  write_words(a.base, a.descriptor, a.desc.data(), kDescriptorWords);
}

// True when a block of n words at position p lies in the area's heap.
bool in_heap(const Area& a, int p, int n) {
  return p > a.low && p + n - 1 <= a.size - 4;
}

// ---- The index of one area ----

// Reads node p; false after error 194 when p or the node's words are outside what the heap holds.
bool read_node(Area& a, int p, Node& n) {
  if (!in_heap(a, p, kNodeWords)) return corrupt(a);
  if (!read_words(a.base, p, n.w.data(), kNodeWords)) return false;
  if (n.count() < 0 || n.count() > kNodeEntries || n.level() < 1 || n.level() > 32) return corrupt(a);
  return true;
}

void write_node(Area& a, int p, const Node& n) {
  write_words(a.base, p, n.w.data(), kNodeWords);
}

// A block for a node: from the free list, else carved below the low-water mark; 0 when the gap has
// no room for it.
int take_node(Area& a) {
  if (a.free_list != 0) {
    const int p = a.free_list;
    if (!in_heap(a, p, kNodeWords)) {
      corrupt(a);
      return 0;
    }
    a.free_list = read_word(a.base, p + 1);
    --a.desc[kFreeNodes];
    ++a.desc[kNodeCount];
    return p;
  }
  if (a.gap() < kNodeWords) {
    corrupt(a);
    return 0;
  }
  a.low -= kNodeWords;
  a.free_words -= kNodeWords;
  ++a.desc[kNodeCount];
  return a.low + 1;
}

// Pushes node p on the heap's free list (its word 2 holds the next free node).
void give_node(Area& a, int p) {
  Node n;
  n.right() = a.free_list;
  write_node(a, p, n);
  a.free_list = p;
  ++a.desc[kFreeNodes];
  --a.desc[kNodeCount];
}

// A new index in a fresh area: the descriptor and one empty leaf linked to it.
void new_index(Area& a) {
  a.low = a.size - 4;
  a.free_list = 0;
  a.low -= kDescriptorWords;
  a.descriptor = a.low + 1;
  a.desc = {};
  a.desc[kLevels] = 1;
  a.desc[kFreeNodes] = 0;
  a.low -= kNodeWords;
  const int leaf = a.low + 1;
  a.desc[kNodeCount] = 1;
  a.desc[kRoot] = leaf;
  a.desc[kFirstLeaf] = leaf;
  a.desc[kLastLeaf] = leaf;
  Node n;
  n.left() = a.descriptor;
  n.right() = a.descriptor;
  n.level() = 1;
  write_node(a, leaf, n);
  write_descriptor(a);
}

// The path from the root down to the node of level that covers key: the nodes and the entry taken
// in each; false after an error.
struct Path {
  std::array<int, 34> node{};
  std::array<int, 34> entry{};
  int depth = 0;
};

bool descend(Area& a, std::int32_t key, int level, Path& path, Node& n) {
  int p = a.desc[kRoot];
  path.depth = 0;
  for (;;) {
    if (!read_node(a, p, n)) return false;
    path.node[static_cast<std::size_t>(path.depth)] = p;
    if (n.level() <= level) {
      ++path.depth;
      return n.level() == level || corrupt(a);
    }
    if (n.count() == 0 || path.depth >= 32) return corrupt(a);
    const int i = std::max(n.upper(key) - 1, 0);
    path.entry[static_cast<std::size_t>(path.depth)] = i;
    ++path.depth;
    p = n.data(i);
  }
}

// Points the neighbour of a node on its level (a leaf's may be the descriptor) at another node.
void relink(Area& a, int neighbour, bool leaf, bool left_side, int to) {
  if (neighbour == 0) return;
  if (leaf && neighbour == a.descriptor) {
    a.desc[left_side ? kFirstLeaf : kLastLeaf] = to;
    return;
  }
  Node m;
  if (!read_node(a, neighbour, m)) return;
  (left_side ? m.right() : m.left()) = to;
  write_node(a, neighbour, m);
}

bool insert_at(Area& a, std::int32_t key, std::int32_t data, int level);

// Splits the full root, which keeps its place: its entries go into two new nodes of 12 one level
// down, and it holds (-1, first) and (first key of the second, second).
bool split_root(Area& a) {
  const int root = a.desc[kRoot];
  Node r;
  if (!read_node(a, root, r)) return false;
  const int first = take_node(a);
  const int second = first != 0 ? take_node(a) : 0;
  if (second == 0) return false;
  const bool leaf = r.level() == 1;
  constexpr int kHalf = kNodeEntries / 2;
  Node x, y;
  x.level() = y.level() = r.level();
  for (int i = 0; i < kHalf; ++i) {
    x.key(i) = r.key(i);
    x.data(i) = r.data(i);
    y.key(i) = r.key(i + kHalf);
    y.data(i) = r.data(i + kHalf);
  }
  x.count() = y.count() = kHalf;
  x.left() = leaf ? a.descriptor : 0;
  x.right() = second;
  y.left() = first;
  y.right() = leaf ? a.descriptor : 0;
  const std::int32_t separator = y.key(0);
  if (!leaf) y.key(0) = kFirstKeyOfInner;
  if (leaf) {
    a.desc[kFirstLeaf] = first;
    a.desc[kLastLeaf] = second;
  }
  write_node(a, first, x);
  write_node(a, second, y);
  Node top;
  top.level() = r.level() + 1;
  top.count() = 2;
  top.key(0) = kFirstKeyOfInner;
  top.data(0) = first;
  top.key(1) = separator;
  top.data(1) = second;
  write_node(a, root, top);
  ++a.desc[kLevels];
  return true;
}

// Splits full node p (not the root): its upper 12 entries move to a new node beside it, whose first
// key goes into the parent with its position.
bool split_node(Area& a, int p) {
  Node x;
  if (!read_node(a, p, x)) return false;
  const int q = take_node(a);
  if (q == 0) return false;
  const bool leaf = x.level() == 1;
  constexpr int kHalf = kNodeEntries / 2;
  Node y;
  y.level() = x.level();
  for (int i = 0; i < kHalf; ++i) {
    y.key(i) = x.key(i + kHalf);
    y.data(i) = x.data(i + kHalf);
    x.key(i + kHalf) = 0;
    x.data(i + kHalf) = 0;
  }
  x.count() = y.count() = kHalf;
  y.left() = p;
  y.right() = x.right();
  relink(a, x.right(), leaf, false, q);
  x.right() = q;
  const std::int32_t separator = y.key(0);
  if (!leaf) y.key(0) = kFirstKeyOfInner;
  write_node(a, p, x);
  write_node(a, q, y);
  return insert_at(a, separator, q, x.level() + 1);
}

// Inserts (key, data) in key order into the node of level that covers key, splitting it first when
// it is full; an equal key in a leaf gets the new data.
bool insert_at(Area& a, std::int32_t key, std::int32_t data, int level) {
  for (int round = 0; round < 40; ++round) {
    Path path;
    Node n;
    if (!descend(a, key, level, path, n)) return false;
    const int p = path.node[static_cast<std::size_t>(path.depth - 1)];
    const int i = n.upper(key);
    if (level == 1 && i > 0 && n.key(i - 1) == key) {
      n.data(i - 1) = data;
      write_node(a, p, n);
      return true;
    }
    if (n.count() < kNodeEntries) {
      n.open_at(i);
      n.key(i) = key;
      n.data(i) = data;
      write_node(a, p, n);
      if (level == 1) ++a.desc[kKeyCount];
      return true;
    }
    if (!(p == a.desc[kRoot] ? split_root(a) : split_node(a, p))) return false;
  }
  return corrupt(a);
}

bool index_insert(Area& a, std::int32_t key, std::int32_t data) {
  const bool done = insert_at(a, key, data, 1);
  write_descriptor(a);
  return done;
}

// The data of key in the area's index; 0 when it is not there.
int index_find(Area& a, std::int32_t key) {
  Path path;
  Node n;
  if (!descend(a, key, 1, path, n)) return 0;
  const int i = n.upper(key);
  return i > 0 && n.key(i - 1) == key ? n.data(i - 1) : 0;
}

// Gives key new data in the area's index.
void index_update(Area& a, std::int32_t key, std::int32_t data) {
  Path path;
  Node n;
  if (!descend(a, key, 1, path, n)) return;
  const int i = n.upper(key);
  if (i > 0 && n.key(i - 1) == key) {
    n.data(i - 1) = data;
    write_node(a, path.node[static_cast<std::size_t>(path.depth - 1)], n);
  }
}

// Takes a node that became empty off its level's chain.
void unlink(Area& a, Node& n) {
  const bool leaf = n.level() == 1;
  relink(a, n.left(), leaf, true, n.right());
  relink(a, n.right(), leaf, false, n.left());
}

// Removes key from the area's index: a node that becomes empty goes back to the heap and leaves its
// parent, upward; a root that becomes empty turns into an empty leaf.
bool index_remove(Area& a, std::int32_t key) {
  Path path;
  Node n;
  if (!descend(a, key, 1, path, n)) return false;
  int level = path.depth - 1;
  int p = path.node[static_cast<std::size_t>(level)];
  const int i = n.upper(key);
  if (i == 0 || n.key(i - 1) != key) return false;
  n.close_at(i - 1);
  --a.desc[kKeyCount];
  while (n.count() == 0 && p != a.desc[kRoot]) {
    unlink(a, n);
    give_node(a, p);
    --level;
    p = path.node[static_cast<std::size_t>(level)];
    if (!read_node(a, p, n)) return false;
    const int entry = path.entry[static_cast<std::size_t>(level)];
    n.close_at(entry);
    if (entry == 0 && n.count() > 0) n.key(0) = kFirstKeyOfInner;
  }
  if (n.count() == 0 && n.level() != 1) {
    n = Node{};
    n.level() = 1;
    n.left() = a.descriptor;
    n.right() = a.descriptor;
    a.desc[kFirstLeaf] = p;
    a.desc[kLastLeaf] = p;
    a.desc[kLevels] = 1;
  }
  write_node(a, p, n);
  write_descriptor(a);
  return true;
}

// The in-order walk of the area's index from the first key at or above first to last.
bool index_walk(Area& a, std::int32_t first, std::int32_t last,
                const std::function<bool(std::int32_t, const StoredRecord&)>& visit) {
  Path path;
  Node n;
  if (!descend(a, first, 1, path, n)) return true;
  int p = path.node[static_cast<std::size_t>(path.depth - 1)];
  int i = n.upper(first - 1);
  for (int hops = 0; hops <= a.desc[kNodeCount]; ++hops) {
    for (; i < n.count(); ++i) {
      if (n.key(i) > last) return true;
      if (!visit(n.key(i), StoredRecord{a.base, n.data(i), 0})) return false;
    }
    p = n.right();
    if (p == a.descriptor || p == 0) return true;
    if (!read_node(a, p, n)) return true;
    i = 0;
  }
  return corrupt(a);
}

// ---- Areas and buffers ----

// Completes a record found in area a of buffer b with its limit; false after error 194 when the
// index's data word does not point at a record of the area.
bool checked_record(const Area& a, int buffer, std::int32_t key, StoredRecord& r) {
  const OpenSegment& o = store().segment;
  r.base = a.base;
  r.limit = o.open && o.key == key && o.buffer == buffer && o.record == r.index ? r.index + o.capacity
                                                                                : a.first_free;
  if (r.index >= kFirstRecord && r.index + 2 <= r.limit && r.limit <= a.low + 1) return true;
  return corrupt(a);
}

Buffer* current() {
  SegmentStoreRecord& s = store();
  return s.current >= 0 ? &s.buffers[static_cast<std::size_t>(s.current)] : nullptr;
}

// The buffer of a handle; -1 when it is none of the store's.
int buffer_of(std::int32_t handle) {
  const SegmentStoreRecord& s = store();
  for (std::size_t i = 0; i < s.buffers.size(); ++i)
    if (s.buffers[i].handle == handle) return static_cast<int>(i);
  return -1;
}

// Allocates and sets up an area of size words for buffer b, linked behind its last one; false when
// no memory could be had.
bool add_area(Buffer& b, int size) {
  std::int32_t base = 0;
  DynAlloc(size * 4, base);
  if (base == 0) return false;
  Area a;
  a.base = base;
  a.size = size;
  a.first_free = kFirstRecord;
  write_word(base, kAreaSizeWord, size);
  write_word(base, size, kAreaMarker);
  new_index(a);
  a.free_words = a.gap();
  if (!b.areas.empty()) {
    write_word(b.areas.back().base, kAreaNextWord, base);
  } else {
    b.handle = base;
  }
  b.areas.push_back(a);
  write_header(b, b.areas.back());
  write_word(b.handle, kAreaCountWord, static_cast<std::int32_t>(b.areas.size()));
  return true;
}

bool marker_holds(const Area& a) {
  return read_word(a.base, a.size) == kAreaMarker || corrupt(a);
}

// The record's length and picture word at position r of area a, the length checked against the
// area's used part: false after error 262.
bool record_head(const Area& a, int r, std::int32_t& length, std::int32_t& word) {
  std::array<std::int32_t, 2> head{};
  if (r < kFirstRecord || r + 1 >= a.first_free || !read_words(a.base, r, head.data(), 2)) {
    ERRREP(kBadRecord, int{r});
    return false;
  }
  length = head[0];
  word = head[1];
  if (length < kRecordHeader || length > a.first_free - r) {
    ERRREP(kBadRecord, int{r});
    return false;
  }
  return true;
}

// Moves the live records of area ai down over the deleted ones.
void compact(Buffer& b, int ai) {
  Area& a = b.areas[static_cast<std::size_t>(ai)];
  std::array<std::int32_t, kCopyWords> chunk{};
  int dest = kFirstRecord;
  int r = kFirstRecord;
  while (r < a.first_free) {
    std::int32_t length = 0, word = 0;
    if (!record_head(a, r, length, word)) break;
    if (word != 0) {
      if (dest != r) {
        for (int done = 0; done < length; done += kCopyWords) {
          const int n = std::min(kCopyWords, length - done);
          read_words(a.base, r + done, chunk.data(), n);
          write_words(a.base, dest + done, chunk.data(), n);
        }
        const std::int32_t key = key_of_picture_word(word);
        changed(b);
        index_update(a, key, dest);
        if (Place* at = b.places.find(key)) at->record = dest;
      }
      dest += length;
    }
    r += length;
  }
  if (r < a.first_free) return;  // a broken record stops the compaction, the area as it was after it
  a.first_free = dest;
  a.free_words = a.gap();
  write_header(b, a);
}

// Frees the record at r of area ai: its second word 0, its words free; a record just below F gives
// its words back to the gap.
void free_record(Buffer& b, int ai, int r, int length) {
  Area& a = b.areas[static_cast<std::size_t>(ai)];
  write_word(a.base, r + 1, 0);
  if (r + length == a.first_free) a.first_free = r;
  a.free_words += length;
  write_header(b, a);
}

// Sets the storage driver's words for a record at r of area a with capacity words, used so far.
void tell_driver(const Area& a, int r, int capacity, int used) {
  DriverBlock& block = driver_block();
  block.status = a.base + 4 * (r - 1);
  block.word(1) = capacity;
  block.word(2) = used;
  block.word(3) = kSegmentBufferMode;
  block.word(4) = a.base;
  block.word(5) = r;
}

// The current device's slot, 1 when none (a key needs one).
int slot_now() {
  return std::max(current_slot(), 1);
}

// Finds key in buffer b: the core's own index gives the area, whose segment index gives the record.
bool find_key(Buffer& b, std::int32_t key, Place& place) {
  const Place* at = b.places.find(key);
  if (at == nullptr) return false;
  const int area = at->area;
  Area& a = b.areas[static_cast<std::size_t>(area)];
  // The index's root and the record's first words are wanted next: their fetches go on together.
  DynPrefetch(a.base, a.desc[kRoot], kNodeWords);
  DynPrefetch(a.base, at->record, std::min(kRecordPrefetch, a.first_free - at->record));
  const int r = index_find(a, key);
  if (r == 0) return false;
  place = Place{area, r};
  return true;
}

// The buffer of the segment being stored.
Buffer& open_buffer() {
  SegmentStoreRecord& s = store();
  return s.buffers[static_cast<std::size_t>(s.segment.buffer)];
}

// Drops the segment being stored: its record freed and its key gone.
void drop_open_segment() {
  OpenSegment& o = store().segment;
  if (!o.open) return;
  Buffer& b = open_buffer();
  Area& a = b.areas[static_cast<std::size_t>(o.area)];
  changed(b);
  write_word(a.base, o.record + 1, 0);
  index_remove(a, o.key);
  b.places.erase(o.key);
  write_header(b, a);
  o = OpenSegment{};
}

// Deletes the segment of key from buffer b, telling the device first.
void delete_key(Buffer& b, std::int32_t key, bool tell_device) {
  Place place;
  if (!find_key(b, key, place)) return;
  SegmentStoreRecord& s = store();
  const bool is_open =
      s.segment.open && s.segment.key == key && &s.buffers[static_cast<std::size_t>(s.segment.buffer)] == &b;
  Area& a = b.areas[static_cast<std::size_t>(place.area)];
  if (tell_device) {
    select_display_picture(StoredRecord{a.base, place.record, a.first_free});
    ORDCV(kPictureDelete, key & kPictureIdentifierBits);
  }
  if (is_open) {
    // The picture being stored goes: its driver stops storing.
    drop_open_segment();
    DriverBlock& block = driver_block();
    block.status = 0;
    for (int n = 1; n <= 5; ++n) block.word(n) = 0;
    block.word(2) = kRecordHeader;
    CTLOUT(kControlValue[2], kStoreBeginLetter);
    return;
  }
  std::int32_t length = 0, word = 0;
  const bool good = record_head(a, place.record, length, word);
  if (!marker_holds(a)) return;
  changed(b);
  index_remove(a, key);
  b.places.erase(key);
  if (good)
    free_record(b, place.area, place.record, length);
  else
    write_header(b, a);
}

// ---- The operations ----

void begin_segment(int identifier, int& data) {
  SegmentStoreRecord& s = store();
  Buffer* b = current();
  if (b == nullptr || b->areas.empty()) return;
  const int slot = slot_now();
  const std::int32_t key = segment_key(slot, identifier);
  if (b->places.contains(key)) {
    ERRREP(kReplaced, int{identifier});
    delete_key(*b, key, true);
  }
  int best = b->best.size() > 1 ? b->best[1] : 0;
  {
    Area& a = b->areas[static_cast<std::size_t>(best)];
    if (a.gap() < b->gap_min && a.free_words > a.gap()) compact(*b, best);
  }
  const Area& chosen = b->areas[static_cast<std::size_t>(best)];
  if (chosen.gap() - chosen.reserve() < kFewestFree) {
    if (b->further <= 0 || !add_area(*b, b->further)) {
      ERRREP(kEndOfMedium, int{identifier});
      return;
    }
    best = static_cast<int>(b->areas.size()) - 1;
  }
  Area& a = b->areas[static_cast<std::size_t>(best)];
  if (!marker_holds(a)) return;
  const int r = a.first_free;
  const std::array<std::int32_t, 2> head = {kRecordHeader, new_picture_word(slot, identifier)};
  write_words(a.base, r, head.data(), 2);
  if (!index_insert(a, key, r)) return;
  b->places.set(key, Place{best, r});
  write_header(*b, a);
  changed(*b);
  const int capacity = a.gap();
  tell_driver(a, r, capacity, kRecordHeader);
  s.segment = OpenSegment{true, s.current, best, r, key, capacity};
  data = device_entry(slot).storage_class;
}

void end_segment() {
  OpenSegment& o = store().segment;
  if (!o.open) return;
  Buffer& b = open_buffer();
  Area& a = b.areas[static_cast<std::size_t>(o.area)];
  int n = driver_block().status;
  if (n < kRecordHeader) n = kRecordHeader;
  if (n > o.capacity) {
    ERRREP(kBadRecord, int{n});
    n = o.capacity;
  }
  write_word(a.base, o.record, n);
  changed(b);
  a.first_free = o.record + n;
  a.free_words -= n;
  write_header(b, a);
  o = OpenSegment{};
}

void continue_segment(int& data) {
  data = -1;
  SegmentStoreRecord& s = store();
  OpenSegment o = s.segment;
  if (!o.open) return;
  Buffer& b = s.buffers[static_cast<std::size_t>(o.buffer)];
  const int length = o.capacity;
  if (b.further <= 0 || !add_area(b, b.further)) {
    drop_open_segment();
    return;
  }
  Area& old = b.areas[static_cast<std::size_t>(o.area)];
  const std::int32_t word = read_word(old.base, o.record + 1);
  drop_open_segment();
  const int ai = static_cast<int>(b.areas.size()) - 1;
  Area& a = b.areas[static_cast<std::size_t>(ai)];
  const int r = a.first_free;
  if (!index_insert(a, o.key, r)) return;
  if (a.gap() <= length) {
    index_remove(a, o.key);
    write_header(b, a);
    return;
  }
  Area& from = b.areas[static_cast<std::size_t>(o.area)];
  std::array<std::int32_t, kCopyWords> chunk{};
  for (int done = 0; done < length; done += kCopyWords) {
    const int n = std::min(kCopyWords, length - done);
    read_words(from.base, o.record + done, chunk.data(), n);
    write_words(a.base, r + done, chunk.data(), n);
  }
  write_word(a.base, r + 1, word);
  b.places.set(o.key, Place{ai, r});
  write_header(b, a);
  changed(b);
  const int capacity = a.gap();
  s.segment = OpenSegment{true, o.buffer, ai, r, o.key, capacity};
  tell_driver(a, r, capacity, length);
  CTLOUT(kControlValue[2], kStoreBeginLetter);
  data = 0;
}

// Drops every picture of device slot from every buffer.
void release_slot(int slot) {
  SegmentStoreRecord& s = store();
  const std::int32_t first = segment_key(slot, 0);
  const std::int32_t last = segment_key(slot, kPictureIdentifierBits);
  if (s.segment.open && s.segment.key >= first && s.segment.key <= last) drop_open_segment();
  for (Buffer& b : s.buffers) {
    std::vector<std::int32_t> keys;
    b.places.for_each([&](std::int32_t key, const Place&) {
      if (key >= first && key <= last) keys.push_back(key);
    });
    std::sort(keys.begin(), keys.end());
    for (std::int32_t key : keys) delete_key(b, key, false);
  }
}

}  // namespace

int IG2RIX(std::int32_t address) {
  const std::int32_t base = picture_state().chain_address;
  const std::int64_t offset = static_cast<std::int64_t>(address) - base;
  if (offset % 4 != 0) {
    ERRLIN(kAddressError, address, 12);
    return 0;
  }
  return static_cast<int>(offset / 4 + 1);
}

void SELBUF(int kind, std::int32_t& buffer) {
  if (!ENTCHK(kSelbufRoutine, 3)) return;
  SegmentStoreRecord& s = store();
  // Kind 1 names a buffer array of the caller's own, which no buffer of the chain is.
  const std::int32_t address = kind == 0 || kind == 1 ? 0 : buffer;
  const int found = address != 0 && IG2RIX(address) != 0 ? buffer_of(address) : -1;
  if (found < 0) {
    ERRREP(kNoBuffer, 0);
    return;
  }
  const std::int32_t head = segment_chain();
  if (head != address) {
    // Takes the buffer off the chain and puts it first.
    std::int32_t previous = 0;
    for (std::int32_t at = head; at != 0 && at != address; at = read_word(at, kAreaBufferWord)) previous = at;
    if (previous != 0) write_word(previous, kAreaBufferWord, read_word(address, kAreaBufferWord));
    write_word(address, kAreaBufferWord, head);
    write_word(picture_state().chain_address, 1, address);
  }
  s.current = found;
  changed();
  picture_state().storage_kind = 1;
}

void ALOBUF(int size, int further, int gap, std::int32_t& buffer) {
  if (!ENTCHK(kAlobufRoutine, 3)) return;
  PictureState& p = picture_state();
  if (p.buffer_mode == 1) {
    ERRREP(kMixedBuffers, 0);
    return;
  }
  set_argument_number(1);
  size = ARGCHK(size, kSmallestArea, kLargestArea);
  set_argument_number(2);
  if (further < 0) further = ARGCHK(further, 0, kLargestArea);
  if (further != 0) further = ARGCHK(further, kSmallestArea, kLargestArea);
  set_argument_number(3);
  gap = ARGCHK(gap, 0, kLargestArea);
  SegmentStoreRecord& s = store();
  Buffer b;
  b.gap_min = gap;
  b.further = further;
  if (!add_area(b, size)) {
    ERRREP(kEndOfMedium, 0);
    buffer = 0;
    return;
  }
  IG2RIX(b.handle);
  write_word(b.handle, kAreaBufferWord, segment_chain());
  write_word(p.chain_address, 1, b.handle);
  write_header(b, b.areas.front());
  s.buffers.push_back(std::move(b));
  s.current = static_cast<int>(s.buffers.size()) - 1;
  changed(s.buffers.back());
  p.storage_kind = 1;
  p.buffer_mode = 2;
  buffer = s.buffers.back().handle;
}

void DATBUF(int n, std::span<int> results) {
  if (!ENTCHK(kDatbufRoutine, 3)) return;
  if (n <= 0) {
    ERRREP(kBadCount, int{n});
    return;
  }
  const Buffer* b = current();
  if (b == nullptr) {
    ERRREP(kNoCurrent, 0);
    return;
  }
  std::array<int, 4> figures{};
  figures[0] = 0;
  for (const Area& a : b->areas) {
    figures[0] = std::max(figures[0], a.free_words - a.reserve());
    figures[1] += a.first_free - kFirstRecord - (a.free_words - a.gap());
  }
  figures[2] = b->areas.empty() ? 0 : b->areas.front().size;
  figures[3] = static_cast<int>(b->areas.size());
  const std::size_t count = std::min({static_cast<std::size_t>(n), results.size(), figures.size()});
  std::copy_n(figures.begin(), count, results.begin());
}

int further_area_words() {
  const Buffer* b = current();
  return b != nullptr ? b->further : 0;
}

void LIBDSP(int operation, int& data) {
  (void)data;
  if (operation == 6) ERRLIN(kIllegalLibraryCode, 0, 0);
}

void segment_store(int operation, int& data) {
  switch (operation) {
    case 2:
      end_segment();
      return;
    case 3: {
      Buffer* b = current();
      if (b != nullptr)
        delete_key(*b, segment_key(slot_now(), data), device_entry(slot_now()).storage_class != 2);
      return;
    }
    case 4:
      release_slot(data);
      return;
    case 5:
      display_file_request(data);
      return;
    case 6:
      continue_segment(data);
      return;
    default:
      begin_segment(data, data);
      return;
  }
}

void delete_segment(int slot, int identifier) {
  Buffer* b = current();
  if (b != nullptr) delete_key(*b, segment_key(slot, identifier), false);
}

bool stored_picture_flag(int identifier, int bit, int value) {
  StoredRecord record;
  if (!find_segment(slot_now(), identifier, record)) return false;
  if (bit == 30 || bit == 31) {
    auto word = static_cast<std::uint32_t>(read_word(record.base, record.index + 1));
    const std::uint32_t mask = 1u << bit;
    word = value == 1 ? word | mask : word & ~mask;
    write_word(record.base, record.index + 1, static_cast<std::int32_t>(word));
    changed(*current());
  }
  select_display_picture(record);
  return true;
}

bool find_segment(int slot, int identifier, StoredRecord& record) {
  SegmentStoreRecord& s = store();
  Buffer* b = current();
  if (b == nullptr) return false;
  const std::int32_t key = segment_key(slot, identifier);
  if (s.segment.open && s.segment.key == key && s.segment.buffer == s.current) {
    const Area& a = b->areas[static_cast<std::size_t>(s.segment.area)];
    record = StoredRecord{a.base, s.segment.record, s.segment.record + s.segment.capacity};
    return true;
  }
  Place place;
  if (!find_key(*b, key, place)) return false;
  record.index = place.record;
  return checked_record(b->areas[static_cast<std::size_t>(place.area)], s.current, key, record);
}

bool complete_record(StoredRecord& record) {
  Buffer* b = current();
  if (b == nullptr) return false;
  for (const Area& a : b->areas) {
    if (a.base != record.base) continue;
    const OpenSegment& o = store().segment;
    if (o.open && o.buffer == store().current && a.base == b->areas[static_cast<std::size_t>(o.area)].base &&
        o.record == record.index) {
      record.limit = o.record + o.capacity;
      return true;
    }
    record.limit = a.first_free;
    return record.index >= kFirstRecord && record.index + 2 <= record.limit;
  }
  return false;
}

void walk_segments(std::int32_t first, std::int32_t last,
                   const std::function<bool(std::int32_t key, const StoredRecord& record)>& visit) {
  Buffer* b = current();
  if (b == nullptr) return;
  const int buffer = store().current;
  for (Area& a : b->areas) {
    if (!marker_holds(a)) return;
    const bool whole = index_walk(a, first, last, [&](std::int32_t key, const StoredRecord& found) {
      StoredRecord r = found;
      return checked_record(a, buffer, key, r) && visit(key, r);
    });
    if (!whole) return;
  }
}

bool open_stored_picture(int identifier) {
  int slot = 0;
  for (int s = kDeviceSlots; s >= 1; --s)
    if (slot_type(s) == kBufferType) slot = s;
  if (slot == 0) return false;
  SegmentStoreRecord& s = store();
  Buffer* b = current();
  if (b == nullptr) return false;
  const std::int32_t key = segment_key(slot, identifier);
  if (s.segment.open && s.segment.key == key) return false;  // still being stored: no length yet
  Place place;
  if (!find_key(*b, key, place)) return false;
  const Area& a = b->areas[static_cast<std::size_t>(place.area)];
  std::int32_t length = 0, word = 0;
  if (!record_head(a, place.record, length, word)) return false;
  Reader r;
  r.base = a.base;
  r.next = place.record + kRecordHeader;
  r.end = place.record + length - 1;
  s.readers.push_back(r);
  return true;
}

bool read_stored_word(std::int32_t& word) {
  SegmentStoreRecord& s = store();
  if (s.readers.empty()) return false;
  Reader& r = s.readers.back();
  if (r.at == r.have) {
    const int n = std::min(static_cast<int>(r.words.size()), r.end - r.next + 1);
    if (n <= 0 || !read_words(r.base, r.next, r.words.data(), n)) {
      s.readers.pop_back();
      return false;
    }
    r.next += n;
    r.have = n;
    r.at = 0;
  }
  word = r.words[static_cast<std::size_t>(r.at++)];
  return true;
}

std::uint64_t segment_store_changes() {
  return store().changes;
}

std::uint64_t buffer_changes(std::int32_t handle) {
  for (const Buffer& b : store().buffers)
    if (b.handle == handle) return b.stamp;
  return 0;
}

void record_changed(std::int32_t base) {
  for (Buffer& b : store().buffers)
    for (const Area& a : b.areas)
      if (a.base == base) {
        changed(b);
        return;
      }
}

std::int32_t current_buffer() {
  const Buffer* b = current();
  return b != nullptr ? b->handle : 0;
}

bool area_marker_holds(std::int32_t base) {
  for (const Buffer& b : store().buffers)
    for (const Area& a : b.areas)
      if (a.base == base) return marker_holds(a);
  return false;
}

void release_segment_buffers() {
  SegmentStoreRecord& s = store();
  for (const Buffer& b : s.buffers)
    for (const Area& a : b.areas) DynFree(a.base);
  const std::uint64_t changes = s.changes + 1;
  s = SegmentStoreRecord{};
  s.changes = changes;
  const std::int32_t chain = picture_state().chain_address;
  if (chain != 0) write_word(chain, 1, 0);
}

void start_segment_store() {
  release_segment_buffers();
  set_segment_store(segment_store);
  set_stored_picture_flag(stored_picture_flag);
}

void reset_segment_store() {
  store() = SegmentStoreRecord{};
}

}  // namespace korval
