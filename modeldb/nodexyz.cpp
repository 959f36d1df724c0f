// The node-coordinate index of a superelement directory and the search for
// the nodes near a point.
//
// Index (data type 14): a search tree of the directory with one key word, the
// node's distance bucket (XYZKEY under the tolerance in force when the node
// was entered), and one integer per entry, the node pointer; entries of one
// bucket are told apart by their duplicate numbers, 1, 2, 3 ... in insertion
// order. Its root is the directory's first type-14 instance. A search goes
// through the buckets of the point's range from the highest down, each in
// duplicate order, and returns the nodes whose current coordinates (node
// record, three reals) lie within the tolerance of the point.
//
// Companion: for each directory and tree root, in memory, node -> (bucket,
// duplicate, coordinates) and a spatial hash of those nodes by cells a little
// larger than four times the tolerance (by exact coordinates for tolerance 0). A
// search takes the few nodes of the cells that the tolerance around the point
// reaches and answers in the scan's order; a removal finds the node's entry without scanning its bucket. It is
// built from one walk of the tree when a directory is first searched or has
// an entry removed, kept in step by every change made here, and forgotten
// when its directory goes or another model file is taken on. Every node it
// returns or removes is first checked against the tree entry that it names;
// a mismatch forgets it and the call is answered by the scan instead.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/nodeindex.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "modeldb/xyzcache.h"
#include "support/stops.h"

namespace korval {

namespace {

// Tree node words (see pgstate.h): header, then entries of key, duplicate number and node (in a
// leaf) or child (in an inner node).
constexpr int kLeafWord = 0;
constexpr int kCountWord = 1;
constexpr int kKeyWord = 2;
constexpr int kIntegersWord = 5;
constexpr int kRealsWord = 6;
constexpr int kHeaderWords = 7;
constexpr int kEntryWords = 3;
constexpr int kLeaf = 1;
constexpr int kInner = 0;
// Duplicate number that sorts before every entry of a key.
constexpr int kBeforeEqual = -2;
// Duplicate number that sorts after every entry of a key.
constexpr int kAfterEqual = -1;

using Point = std::array<float, 3>;
using Cell = std::array<std::int64_t, 3>;

// A cell hash that mixes all three indexes.
struct CellHash {
  std::size_t operator()(const Cell& cell) const noexcept {
    std::uint64_t h = 0;
    for (std::int64_t v : cell) {
      std::uint64_t x = static_cast<std::uint64_t>(v) + 0x9E3779B97F4A7C15ULL + h;
      x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
      x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
      h = x ^ (x >> 31);
    }
    return static_cast<std::size_t>(h);
  }
};

// The first node of each cell's list: an open-addressing table with linear probing, so that a
// lookup, present or not, touches one run of neighbouring slots of one array. A slot holds the
// first node and 32 bits of its cell's hash, not the cell: a slot whose hash bits match is
// confirmed by the cell of its first node, which the caller's cell_of_node gives. Eight bytes a
// slot keep the table small beside the nodes.
class CellTable {
 public:
  // The first node of cell; nullptr when the cell has no list.
  template <typename CellOfNode>
  int* find(const Cell& cell, const CellOfNode& cell_of_node) {
    if (slots_.empty()) return nullptr;
    const std::uint32_t bits = hash_bits(cell);
    for (std::size_t i = bits & mask();; i = (i + 1) & mask()) {
      Slot& slot = slots_[i];
      if (slot.node == IPNONE) return nullptr;
      if (slot.bits == bits && cell_of_node(slot.node) == cell) return &slot.node;
    }
  }

  // The first node of cell, entered as node when the cell has no list (added true).
  template <typename CellOfNode>
  std::pair<int*, bool> try_emplace(const Cell& cell, int node, const CellOfNode& cell_of_node) {
    if (2 * (used_ + 1) > slots_.size()) grow(std::max<std::size_t>(16, 2 * slots_.size()));
    const std::uint32_t bits = hash_bits(cell);
    std::size_t i = bits & mask();
    for (; slots_[i].node != IPNONE; i = (i + 1) & mask())
      if (slots_[i].bits == bits && cell_of_node(slots_[i].node) == cell) return {&slots_[i].node, false};
    slots_[i] = Slot{bits, node};
    ++used_;
    return {&slots_[i].node, true};
  }

  // Removes the entry whose first node is node (of cell), moving later entries of its run back so
  // that no probe run breaks.
  void erase(const Cell& cell, int node) {
    if (slots_.empty()) return;
    const std::uint32_t bits = hash_bits(cell);
    std::size_t i = bits & mask();
    for (; slots_[i].node != IPNONE && slots_[i].node != node; i = (i + 1) & mask()) {
    }
    if (slots_[i].node == IPNONE) return;
    slots_[i].node = IPNONE;
    --used_;
    for (std::size_t j = (i + 1) & mask(); slots_[j].node != IPNONE; j = (j + 1) & mask()) {
      std::size_t k = slots_[j].bits & mask();
      // The entry at j may move to the hole at i when its home does not lie in (i, j] cyclically.
      bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      slots_[j].node = IPNONE;
      i = j;
    }
  }

  void clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    used_ = 0;
  }

  // Room for count cells without growing.
  void reserve(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    if (size > slots_.size()) grow(size);
  }

 private:
  struct Slot {
    std::uint32_t bits = 0;
    int node = IPNONE;  // IPNONE: an empty slot
  };

  static std::uint32_t hash_bits(const Cell& cell) {
    const std::uint64_t h = CellHash{}(cell);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
  }
  std::size_t mask() const { return slots_.size() - 1; }

  void grow(std::size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    for (const Slot& slot : old) {
      if (slot.node == IPNONE) continue;
      std::size_t i = slot.bits & mask();
      while (slots_[i].node != IPNONE) i = (i + 1) & mask();
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;  // a power of two, at most half used
  std::size_t used_ = 0;
};

// One node of a companion: its entry and coordinates, and its neighbours in its cell's list.
struct Entry {
  int node = IPNONE;  // IPNONE: a free entry
  int bucket = 0;
  int duplicate = 0;
  Point xyz{};
  int previous = IPNONE;
  int next = IPNONE;
};

// The entries of a companion by node: a place per node record of the directory (node pointer
// divided by the record length, so that no two nodes share one) naming the node's entry, and the
// entries themselves, held together in blocks that never move. A pointer that cannot be a node's
// (not positive, or its place taken by another) is refused like a node named twice.
class NodeEntries {
 public:
  // The entry of node; nullptr when it has none.
  Entry* find(int node) {
    const std::size_t at = place_of(node);
    if (node < 1 || at >= places_.size() || places_[at] == 0) return nullptr;
    Entry& entry = entry_at(places_[at] - 1);
    return entry.node == node ? &entry : nullptr;
  }
  // The entry of node, which must have one.
  Entry& at(int node) {
    Entry* entry = find(node);
    if (entry == nullptr) SYSERR("NXZCMP");
    return *entry;
  }
  // A new entry for node; false when the node or another has its place.
  std::pair<Entry*, bool> try_emplace(int node) {
    if (node < 1) return {nullptr, false};
    const std::size_t at = place_of(node);
    if (at >= places_.size()) places_.resize(std::max(at + 1, places_.size() + places_.size() / 2));
    if (places_[at] != 0) return {&entry_at(places_[at] - 1), false};
    std::size_t index = 0;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = made_++;
      if (index % kBlock == 0) blocks_.push_back(std::make_unique<Entry[]>(kBlock));
    }
    places_[at] = static_cast<std::uint32_t>(index + 1);
    Entry& entry = entry_at(index);
    entry = Entry{};
    entry.node = node;
    ++count_;
    return {&entry, true};
  }
  // Removes node's entry.
  void erase(int node) {
    if (find(node) == nullptr) return;
    const std::size_t at = place_of(node);
    const std::size_t index = places_[at] - 1;
    entry_at(index) = Entry{};
    free_.push_back(index);
    places_[at] = 0;
    --count_;
  }
  std::size_t size() const { return count_; }
  // Room for nodes of pointers up to highest.
  void reserve_to(int highest) {
    if (highest >= 1) places_.reserve(place_of(highest) + 1);
  }
  // Calls visit(node, entry) for every entry, in node pointer order.
  template <typename Visit>
  void each(Visit visit) {
    for (std::uint32_t place : places_)
      if (place != 0) {
        Entry& entry = entry_at(place - 1);
        visit(entry.node, entry);
      }
  }

 private:
  static constexpr std::size_t kBlock = 4096;

  static std::size_t place_of(int node) {
    return static_cast<std::size_t>(node - 1) / static_cast<std::size_t>(std::max(1, pg_layouts().node.length));
  }
  Entry& entry_at(std::size_t index) { return blocks_[index / kBlock][index % kBlock]; }

  std::vector<std::uint32_t> places_;             // entry index + 1 by place; 0 for none
  std::vector<std::unique_ptr<Entry[]>> blocks_;  // the entries, kBlock to a block
  std::size_t made_ = 0;                          // entries handed out so far
  std::vector<std::size_t> free_;                 // entries given back, for reuse
  std::size_t count_ = 0;
};

// A node within the tolerance of a point: its entry, in the scan's order.
struct Candidate {
  int bucket = 0;
  int duplicate = 0;
  int node = IPNONE;
};

// The companion of one directory's index.
struct Companion {
  bool usable = true;  // false: the tree names a node twice, and only the scan is used
  NodeEntries nodes;
  CellTable cells;  // first node of each cell
  bool cells_made = false;
  float cell_tolerance = 0.0f;   // the tolerance the cells are made for
  std::uint64_t generation = 0;  // changes with every change of nodes or cells
  // The last search: point, tolerance and generation it was made for, and the nodes it found.
  bool last_valid = false;
  Point last_point{};
  float last_tolerance = 0.0f;
  std::uint64_t last_generation = 0;
  std::vector<Candidate> last_found;
};

}  // namespace

// The companions of the node-coordinate indexes, their switch and the count of wrong hints.
struct CoordinateCache {
  bool enabled = true;
  int fallbacks = 0;
  std::map<std::pair<int, int>, Companion> companions;  // by (directory, tree root)
  // The index that a node move found empty while maintenance was off, and the instance mark then: it
  // stays empty while the mark holds and nothing is entered (entering forgets it).
  int empty_root = IPNONE;
  InstanceMark empty_mark;
};

namespace {

// The node record layout.
const NodeLayout& layout() {
  return pg_layouts().node;
}

// The data type of the index (14).
int tree_type() {
  return layout().coordinate_type;
}

// The companions, made at first use.
CoordinateCache& cache() {
  std::shared_ptr<CoordinateCache>& held = pg_state().coordinate_cache;
  if (!held) held = std::make_shared<CoordinateCache>();
  return *held;
}

// The key of the current directory's companion for the tree with root.
std::pair<int, int> here(int root) {
  return {pg_state().current_directory, root};
}

// Forgets one companion.
void forget(const std::pair<int, int>& key) {
  if (pg_state().coordinate_cache) pg_state().coordinate_cache->companions.erase(key);
}

// Whether two reals are the same bit for bit.
bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Whether two points are the same bit for bit.
bool same_point(const Point& a, const Point& b) {
  return same_bits(a[0], b[0]) && same_bits(a[1], b[1]) && same_bits(a[2], b[2]);
}

// The first three values of a point or coordinate argument; fewer stop with message -12 naming
// routine.
Point point_of(std::span<const float> values, std::string_view field, std::string_view routine) {
  if (values.size() < 3) pg_illegal_value(field, static_cast<int>(values.size()), routine);
  return {values[0], values[1], values[2]};
}

// The Euclidean distance of two points.
double distance_of(const Point& a, const Point& b) {
  double dx = static_cast<double>(a[0]) - b[0];
  double dy = static_cast<double>(a[1]) - b[1];
  double dz = static_cast<double>(a[2]) - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Whether a distance lies within the tolerance.
bool within(double distance, float tolerance) {
  return distance <= static_cast<double>(tolerance);
}

// The bucket under which a point is entered with the present tolerance.
int bucket_of(const Point& xyz) {
  return xyz_bucket(xyz, pg_tolerance());
}

// The coordinates stored in a node.
Point coordinates_of(int node) {
  Point xyz{};
  GNODCO(node, xyz);
  return xyz;
}

// ---- Cells ----

// Whether a tolerance can have nodes within it (not negative, not undefined).
bool searchable(float tolerance) {
  return tolerance >= 0.0f;
}

// The cell index of one coordinate for cells of size; cells a little larger than the tolerance
// keep two values within it in the same or neighbouring cells despite rounding. Quotients beyond
// 2^62 share the outermost cell, which keeps that property.
std::int64_t cell_index(double x, double size) {
  double q = x / size;
  if (std::isnan(q)) return 0;
  constexpr double kLimit = 0x1p62;
  return static_cast<std::int64_t>(std::floor(std::clamp(q, -kLimit, kLimit)));
}

// The edge of the cells for a positive tolerance: a little more than four times the tolerance, so
// that a ball of the tolerance reaches into one or two cells along each axis, two for half of the
// points (the search takes only the cells it reaches: 3.4 on average).
double cell_size(float tolerance) {
  return 4.0 * static_cast<double>(tolerance) * (1.0 + 0x1p-20);
}

// The cell of a point for tolerance; for tolerance 0 the coordinates themselves (-0 as +0), so
// that only equal points share a cell.
Cell cell_of(const Point& xyz, float tolerance) {
  Cell cell{};
  if (tolerance == 0.0f) {
    for (std::size_t i = 0; i < 3; ++i) cell[i] = std::bit_cast<std::int32_t>(xyz[i] == 0.0f ? 0.0f : xyz[i]);
    return cell;
  }
  double size = cell_size(tolerance);
  for (std::size_t i = 0; i < 3; ++i) cell[i] = cell_index(xyz[i], size);
  return cell;
}

// The cell of a node of the companion, for its cell table.
auto cell_of_node(Companion& c) {
  return [&c](int node) { return cell_of(c.nodes.at(node).xyz, c.cell_tolerance); };
}

// Puts a node at the head of its cell's list.
void link_cell(Companion& c, int node, Entry& entry) {
  auto [first, added] = c.cells.try_emplace(cell_of(entry.xyz, c.cell_tolerance), node, cell_of_node(c));
  entry.previous = IPNONE;
  entry.next = added ? IPNONE : *first;
  if (!added) {
    c.nodes.at(*first).previous = node;
    *first = node;
  }
}

// Takes a node out of its cell's list.
void unlink_cell(Companion& c, int node, const Entry& entry) {
  if (entry.previous != IPNONE) {
    c.nodes.at(entry.previous).next = entry.next;
  } else {
    Cell cell = cell_of(entry.xyz, c.cell_tolerance);
    int* first = c.cells.find(cell, cell_of_node(c));
    if (first == nullptr || *first != node) return;
    if (entry.next == IPNONE)
      c.cells.erase(cell, node);
    else
      *first = entry.next;
  }
  if (entry.next != IPNONE) c.nodes.at(entry.next).previous = entry.previous;
}

// Makes the cells for tolerance (all nodes again when it changed); none for a tolerance that no
// node can be within.
void make_cells(Companion& c, float tolerance) {
  if (c.cells_made && same_bits(c.cell_tolerance, tolerance)) return;
  c.cells.clear();
  c.cells_made = searchable(tolerance);
  c.cell_tolerance = tolerance;
  ++c.generation;
  if (!c.cells_made) return;
  c.cells.reserve(c.nodes.size());
  c.nodes.each([&](int node, Entry& entry) { link_cell(c, node, entry); });
}

// Adds a node's entry; false when the node is there already (the tree would name it twice).
bool add(Companion& c, int node, int bucket, int duplicate, const Point& xyz) {
  auto [slot, added] = c.nodes.try_emplace(node);
  if (!added) return false;
  slot->bucket = bucket;
  slot->duplicate = duplicate;
  slot->xyz = xyz;
  if (c.cells_made) link_cell(c, node, *slot);
  ++c.generation;
  return true;
}

// Removes a node's entry.
void drop(Companion& c, int node) {
  Entry* slot = c.nodes.find(node);
  if (slot == nullptr) return;
  if (c.cells_made) unlink_cell(c, node, *slot);
  c.nodes.erase(node);
  ++c.generation;
}

// ---- The tree in the file ----

// Whether the tree holds no entry.
bool tree_empty(int root, std::string_view routine) {
  int length = 0;
  int address = pg_buffer(tree_type(), root, length, routine);
  std::int32_t count = 0;
  GEINVA(address, kCountWord, length, count);
  return count == 0;
}

// Calls visit(bucket, duplicate, node) for every entry of the tree, reading each tree node once.
// A node header that does not fit an index, or more nodes than the type has, stops naming routine.
template <typename Visit>
void walk_tree(int root, std::string_view routine, Visit&& visit) {
  int type = tree_type();
  int live = 0;
  ANTDAT(type, live);
  std::vector<int> pending{root};
  std::vector<std::int32_t> words(static_cast<std::size_t>(kHeaderWords + kTreeOrder * kEntryWords));
  for (int visited = 0; !pending.empty();) {
    int pointer = pending.back();
    pending.pop_back();
    if (++visited > live) pg_illegal_value("IPNODE", pointer, routine);
    int length = 0;
    int address = pg_buffer(type, pointer, length, routine);
    GEINAR(address, 0, length, words, kHeaderWords);
    if (words[kKeyWord] != 1) pg_illegal_value("KEYLEN", words[kKeyWord], routine);
    if (words[kIntegersWord] != 1) pg_illegal_value("NINT", words[kIntegersWord], routine);
    if (words[kRealsWord] != 0) pg_illegal_value("NREAL", words[kRealsWord], routine);
    int flag = words[kLeafWord];
    int count = words[kCountWord];
    if (flag != kLeaf && flag != kInner) pg_illegal_value("LEAF", flag, routine);
    if (count < 0 || count > kTreeOrder || (count == 0 && (pointer != root || flag != kLeaf)))
      pg_illegal_value("NENTRY", count, routine);
    GEINAR(address, kHeaderWords, length, std::span(words).subspan(kHeaderWords), count * kEntryWords);
    const std::int32_t* entry = words.data() + kHeaderWords;
    if (flag == kInner) {
      for (int j = count - 1; j >= 0; --j) pending.push_back(entry[j * kEntryWords + 2]);
      continue;
    }
    for (int j = 0; j < count; ++j)
      visit(entry[j * kEntryWords], entry[j * kEntryWords + 1], entry[j * kEntryWords + 2]);
  }
}

// Whether the entry (bucket, duplicate) exists and names node.
bool entry_holds(int root, int bucket, int duplicate, int node) {
  std::array<std::int32_t, 1> key{bucket};
  std::array<std::int32_t, 1> value{IPNONE};
  bool found = false;
  GETBTR(tree_type(), root, key, duplicate, value, {}, found);
  return found && value[0] == node;
}

// The entry after (bucket, duplicate) within bucket (duplicate 0: the bucket's first): true with
// its duplicate number and node, false when the bucket has no more.
bool next_in_bucket(int root, int bucket, int& duplicate, int& node) {
  std::array<std::int32_t, 1> key{bucket};
  int number = duplicate == 0 ? kBeforeEqual : duplicate;
  bool found = false;
  NXTBTR(tree_type(), root, key, number, found);
  if (!found || key[0] != bucket) return false;
  std::array<std::int32_t, 1> value{IPNONE};
  GETBTR(tree_type(), root, key, number, value, {}, found);
  if (!found) return false;
  duplicate = number;
  node = value[0];
  return true;
}

// The duplicate number of the last entry of bucket when it names node (the one just inserted),
// else 0.
int last_duplicate(int root, int bucket, int node, std::string_view routine) {
  std::array<std::int32_t, 1> key{bucket};
  TreePath path;
  bool found = false;
  SRCBTR(tree_type(), root, key, kAfterEqual, path, found);
  std::size_t level = static_cast<std::size_t>(path.levels - 1);
  int position = path.index[level];
  if (position < 1) return 0;
  int length = 0;
  int address = pg_buffer(tree_type(), path.node[level], length, routine);
  std::array<std::int32_t, kEntryWords> entry{};
  GEINAR(address, kHeaderWords + (position - 1) * kEntryWords, length, entry, kEntryWords);
  return entry[0] == bucket && entry[2] == node ? entry[1] : 0;
}

// ---- Companions ----

// The current directory's companion for the tree with root, built from the tree when missing;
// nullptr when companions are switched off or the tree names a node twice.
Companion* companion(int root, std::string_view routine) {
  CoordinateCache& held = cache();
  if (!held.enabled) return nullptr;
  auto key = here(root);
  auto found = held.companions.find(key);
  if (found != held.companions.end()) return found->second.usable ? &found->second : nullptr;
  // Two walks of the tree, so that nothing but the companion grows with the index: the first finds
  // the highest node named, the second enters the nodes.
  int highest = 0;
  walk_tree(root, routine, [&](int, int, int node) { highest = std::max(highest, node); });
  Companion& made = held.companions[key];
  // The places go up to the highest node named; a pointer there that is no node's would make a
  // table of any size, and leaves the companion to the scan.
  if (highest > 0 && !LIVDAT(layout().type, highest)) {
    made.usable = false;
    return nullptr;
  }
  made.nodes.reserve_to(highest);
  walk_tree(root, routine, [&](int bucket, int duplicate, int node) {
    if (!add(made, node, bucket, duplicate, coordinates_of(node))) made.usable = false;
  });
  return made.usable ? &made : nullptr;
}

// The current directory's companion for the tree with root when one is built and usable.
Companion* built_companion(int root) {
  std::shared_ptr<CoordinateCache>& held = pg_state().coordinate_cache;
  if (!held) return nullptr;
  auto found = held->companions.find(here(root));
  return found != held->companions.end() && found->second.usable ? &found->second : nullptr;
}

// A companion hint that the file contradicts: counted, and the companion forgotten.
void wrong_hint(int root) {
  ++cache().fallbacks;
  forget(here(root));
}

// The nodes of the companion within tolerance of point, in the scan's order: bucket descending,
// duplicate number ascending.
const std::vector<Candidate>& nodes_near(Companion& c, const Point& point, float tolerance) {
  make_cells(c, tolerance);
  if (c.last_valid && c.last_generation == c.generation && same_bits(c.last_tolerance, tolerance) &&
      same_point(c.last_point, point))
    return c.last_found;
  std::vector<Candidate>& found = c.last_found;
  found.clear();
  auto take = [&](const Cell& cell) {
    int* first = c.cells.find(cell, cell_of_node(c));
    if (first == nullptr) return;
    for (int node = *first; node != IPNONE;) {
      const Entry& e = c.nodes.at(node);
      if (within(distance_of(point, e.xyz), tolerance)) found.push_back({e.bucket, e.duplicate, node});
      node = e.next;
    }
  };
  Cell centre = cell_of(point, tolerance);
  if (tolerance == 0.0f) {
    take(centre);
  } else {
    // Along each axis the cells that the ball of the tolerance (widened against rounding) reaches,
    // at most the centre's neighbours; outermost cells stand for everything beyond them.
    constexpr std::int64_t kLimit = std::int64_t{1} << 62;
    double size = cell_size(tolerance);
    double reach = static_cast<double>(tolerance) * (1.0 + 0x1p-19);
    Cell low{}, high{};
    for (std::size_t i = 0; i < 3; ++i) {
      low[i] = std::max(centre[i] - 1, cell_index(static_cast<double>(point[i]) - reach, size));
      high[i] = std::min(centre[i] + 1, cell_index(static_cast<double>(point[i]) + reach, size));
    }
    for (std::int64_t x = low[0]; x <= high[0]; ++x)
      for (std::int64_t y = low[1]; y <= high[1]; ++y)
        for (std::int64_t z = low[2]; z <= high[2]; ++z) {
          Cell cell{x, y, z};
          if (std::any_of(cell.begin(), cell.end(), [](std::int64_t v) { return v < -kLimit || v > kLimit; }))
            continue;
          take(cell);
        }
  }
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return a.bucket != b.bucket ? a.bucket > b.bucket : a.duplicate < b.duplicate;
  });
  c.last_valid = true;
  c.last_generation = c.generation;
  c.last_tolerance = tolerance;
  c.last_point = point;
  return found;
}

// Answers a search step from the companion; false (the companion forgotten) when the node it
// would return does not match the file.
bool companion_search(Companion& c, int root, const Point& point, float tolerance, CoordinateScan& scan,
                      float& distance, int& node) {
  if (!searchable(tolerance)) {
    scan.finished = true;
    return true;
  }
  const std::vector<Candidate>& found = nodes_near(c, point, tolerance);
  auto next = std::partition_point(found.begin(), found.end(), [&](const Candidate& x) {
    return x.bucket > scan.bucket || (x.bucket == scan.bucket && x.duplicate <= scan.duplicate);
  });
  if (next == found.end() || next->bucket < scan.low_bucket) {
    scan.finished = true;
    return true;
  }
  Candidate hit = *next;
  Point cached = c.nodes.at(hit.node).xyz;
  Point stored = coordinates_of(hit.node);
  if (!same_point(cached, stored) || !entry_holds(root, hit.bucket, hit.duplicate, hit.node)) {
    wrong_hint(root);
    return false;
  }
  scan.bucket = hit.bucket;
  scan.duplicate = hit.duplicate;
  distance = static_cast<float>(distance_of(point, stored));
  node = hit.node;
  return true;
}

// A search step by the scan of the tree: the rest of the current bucket, then each lower bucket of
// the range.
void scan_search(int root, const Point& point, float tolerance, CoordinateScan& scan, float& distance,
                 int& node) {
  for (std::int64_t b = scan.bucket; b >= scan.low_bucket; --b) {
    int bucket = static_cast<int>(b);
    int duplicate = bucket == scan.bucket ? scan.duplicate : 0;
    int candidate = IPNONE;
    while (next_in_bucket(root, bucket, duplicate, candidate)) {
      double d = distance_of(point, coordinates_of(candidate));
      if (!within(d, tolerance)) continue;
      scan.bucket = bucket;
      scan.duplicate = duplicate;
      distance = static_cast<float>(d);
      node = candidate;
      return;
    }
  }
  scan.finished = true;
}

// Removes node's entry by the scan: in the bucket of xyz first, then (an entry made under another
// tolerance) anywhere in the tree. Returns whether one was removed.
bool scan_remove(int root, int node, const Point& xyz, std::string_view routine) {
  int bucket = bucket_of(xyz);
  int duplicate = 0, candidate = IPNONE;
  bool found = false;
  while (!found && next_in_bucket(root, bucket, duplicate, candidate)) found = candidate == node;
  if (!found) {
    walk_tree(root, routine, [&](int b, int d, int n) {
      if (found || n != node) return;
      found = true;
      bucket = b;
      duplicate = d;
    });
  }
  if (!found) return false;
  std::array<std::int32_t, 1> key{bucket};
  return DLFBTR(tree_type(), root, key, duplicate);
}

// Removes node's entry (made for coordinates xyz) from the tree with root; returns whether there
// was one.
bool remove_entry(int root, int node, const Point& xyz, std::string_view routine) {
  if (tree_empty(root, routine)) return false;
  if (Companion* c = companion(root, routine)) {
    const Entry* found = c->nodes.find(node);
    if (found == nullptr) return false;
    int bucket = found->bucket;
    int duplicate = found->duplicate;
    if (entry_holds(root, bucket, duplicate, node)) {
      std::array<std::int32_t, 1> key{bucket};
      DLFBTR(tree_type(), root, key, duplicate);
      drop(*c, node);
      return true;
    }
    wrong_hint(root);
  }
  return scan_remove(root, node, xyz, routine);
}

// Enters node under the bucket of xyz; the status of the insertion (-12: the directory is full and
// nothing was entered).
int enter_entry(int root, int node, const Point& xyz, std::string_view routine) {
  cache().empty_root = IPNONE;
  int bucket = bucket_of(xyz);
  std::array<std::int32_t, 1> key{bucket};
  std::array<std::int32_t, 1> value{node};
  int status = 0;
  PUTBTR(tree_type(), root, key, value, {}, status);
  if (status != 0) return status;
  if (Companion* c = built_companion(root)) {
    int duplicate = last_duplicate(root, bucket, node, routine);
    if (duplicate == 0 || !add(*c, node, bucket, duplicate, xyz)) forget(here(root));
  }
  return 0;
}

// A node that should have an entry and has none: an inconsistent index.
[[noreturn]] void missing_entry(std::string_view routine) {
  SPGMSG(-14);
  SYSERR(routine);
}

}  // namespace

// The first type-14 instance of the current directory; none without switch 1 or without the type.
int coordinate_tree_root() {
  if (!pg_switch_on(1)) return IPNONE;
  int type = tree_type();
  if (type == 0) return IPNONE;
  int root = pg_first_instance(type);
  return root < 0 ? IPNONE : root;
}

// Enters a new node while maintenance is on; status -12 when the directory is full.
void xyz_enter(int node, std::span<const float> coordinates, int& status, std::string_view routine) {
  status = 0;
  if (!pg_state().coordinates_maintained) return;
  int root = coordinate_tree_root();
  if (root == IPNONE) return;
  status =
      pg_status_exit(enter_entry(root, node, point_of(coordinates, "NCOORD", routine), routine), routine);
}

// Removes a node's entry; a node without one stops while maintenance is on.
bool xyz_remove(int node, std::span<const float> coordinates, std::string_view routine) {
  int root = coordinate_tree_root();
  if (root == IPNONE) return false;
  bool removed = remove_entry(root, node, point_of(coordinates, "NCOORD", routine), routine);
  if (!removed && pg_state().coordinates_maintained) missing_entry(routine);
  return removed;
}

// Forgets the companions of a directory, or all of them.
void xyz_forget(int directory) {
  std::shared_ptr<CoordinateCache>& held = pg_state().coordinate_cache;
  if (!held) return;
  held->empty_root = IPNONE;
  if (directory == IPNONE) {
    held->companions.clear();
    return;
  }
  std::erase_if(held->companions, [directory](const auto& item) { return item.first.first == directory; });
}

// Switches the companions on or off; off forgets them.
void xyz_use_companion(bool on) {
  CoordinateCache& held = cache();
  held.enabled = on;
  if (!on) held.companions.clear();
}

// Whether the current directory's index has a usable companion.
bool xyz_companion_built() {
  int root = coordinate_tree_root();
  return root != IPNONE && built_companion(root) != nullptr;
}

// The number of companions held.
int xyz_companions() {
  std::shared_ptr<CoordinateCache>& held = pg_state().coordinate_cache;
  return held ? static_cast<int>(held->companions.size()) : 0;
}

// The number of calls sent back to the scan by a wrong hint.
int xyz_fallbacks() {
  std::shared_ptr<CoordinateCache>& held = pg_state().coordinate_cache;
  return held ? held->fallbacks : 0;
}

namespace {

// The most nodes one range of buckets gathers in memory (8 bytes each) while the index is built,
// and the most groups of buckets the count of a range keeps (xyz_build_limits changes them for
// tests).
constexpr std::size_t kBuildChunk = std::size_t{1} << 20;
constexpr std::size_t kBuildGroups = 1024;
std::size_t build_chunk = kBuildChunk;
std::size_t build_groups = kBuildGroups;

// Calls visit(node, bucket) for every node of the current superelement in storage order. Each
// node's record is found once, with the checks and the routine name of GNODCO; the step to the
// next node is GNXNOD's without finding the node again.
template <typename Visit>
void each_node_bucket(Visit visit) {
  const NodeLayout& l = layout();
  int node = IPNONE;
  for (GFINOD(node); node != IPNONE; node = GPTNXT(l.type, node)) {
    int length = 0;
    Point xyz{};
    const int address = pg_buffer(l.type, node, length, "GNODCO");
    GEREAR(address, l.coordinates, length, xyz, 3);
    visit(node, bucket_of(xyz));
  }
}

// Sorts buckets and the nodes beside them by bucket, keeping the order of equal buckets: a radix
// sort of the buckets by 11 bits at a time, a pass left out where every bucket has the same digit.
void sort_by_bucket(std::vector<std::int32_t>& buckets, std::vector<std::int32_t>& nodes) {
  constexpr int kBits = 11;
  constexpr std::size_t kDigits = std::size_t{1} << kBits;
  const std::size_t n = buckets.size();
  std::vector<std::int32_t> other_buckets(n), other_nodes(n);
  std::vector<std::size_t> counts(kDigits);
  auto digit = [](std::int32_t bucket, int shift) {
    return ((static_cast<std::uint32_t>(bucket) ^ 0x80000000u) >> shift) & (kDigits - 1);
  };
  for (int shift = 0; shift < 32 && n > 0; shift += kBits) {
    std::fill(counts.begin(), counts.end(), 0);
    for (std::int32_t bucket : buckets) ++counts[digit(bucket, shift)];
    if (counts[digit(buckets.front(), shift)] == n) continue;
    std::size_t start = 0;
    for (std::size_t& count : counts) start += std::exchange(count, start);
    for (std::size_t e = 0; e < n; ++e) {
      const std::size_t to = counts[digit(buckets[e], shift)]++;
      other_buckets[to] = buckets[e];
      other_nodes[to] = nodes[e];
    }
    buckets.swap(other_buckets);
    nodes.swap(other_nodes);
  }
}

// Enters the nodes beside buckets sorted by bucket, as PUTBTR of each in turn.
void enter_sorted(const std::vector<std::int32_t>& buckets, const std::vector<std::int32_t>& nodes, int root) {
  int status = 0;
  PUTBTS(tree_type(), root, static_cast<int>(buckets.size()), buckets, nodes, {}, status);
  if (status != 0) {
    pg_status_exit(status, "BLDNXZ");
    SYSERR("BLDNXZ");
  }
}

// Enters the nodes of buckets lo to hi into the index in bucket order, each bucket's in storage
// order, gathering at most about kBuildChunk of them at a time: a walk counts them by groups of
// buckets (the groups widened as needed to stay few; not needed when the superelement has no more
// nodes), then each run of groups that holds no more is gathered in one walk, sorted and entered;
// a single bucket with more is entered as the walk meets its nodes, and a group of several buckets
// with more is split by a count of its own.
void enter_buckets(long long lo, long long hi, int root) {
  cache().empty_root = IPNONE;
  std::map<long long, std::size_t> groups;  // group (bucket / width) -> nodes
  long long width = 1;
  int nodes = 0, keys = 0;
  CNTNOD(nodes, keys);
  if (static_cast<std::size_t>(std::max(nodes, 0)) <= build_chunk) {
    groups[0] = static_cast<std::size_t>(nodes);  // one range holds them all: no count needed
    width = hi - lo + 1;
  }
  if (groups.empty()) {
    each_node_bucket([&](int, int bucket) {
      if (bucket < lo || bucket > hi) return;
      ++groups[(bucket - lo) / width];
      if (groups.size() <= build_groups) return;
      std::map<long long, std::size_t> wider;
      for (const auto& [group, count] : groups) wider[group / 2] += count;
      groups.swap(wider);
      width *= 2;
    });
  }
  auto enter = [root](int bucket, int node) {
    std::array<std::int32_t, 1> word{bucket};
    std::array<std::int32_t, 1> value{node};
    int status = 0;
    PUTBTR(tree_type(), root, word, value, {}, status);
    if (status != 0) {
      pg_status_exit(status, "BLDNXZ");
      SYSERR("BLDNXZ");
    }
  };
  std::vector<std::int32_t> buckets, nodes_gathered;  // in storage order, then by bucket
  for (auto it = groups.begin(); it != groups.end();) {
    const long long first = lo + it->first * width;
    std::size_t count = 0;
    auto end = it;
    for (; end != groups.end() && (end == it || count + end->second <= build_chunk); ++end) count += end->second;
    const long long last = std::min(hi, lo + std::prev(end)->first * width + width - 1);
    if (count > build_chunk && first < last) {
      enter_buckets(first, last, root);
    } else if (count > build_chunk) {
      each_node_bucket([&](int node, int bucket) {
        if (bucket == first) enter(bucket, node);
      });
    } else {
      buckets.clear();
      nodes_gathered.clear();
      buckets.reserve(count);
      nodes_gathered.reserve(count);
      each_node_bucket([&](int node, int bucket) {
        if (bucket < first || bucket > last) return;
        buckets.push_back(bucket);
        nodes_gathered.push_back(node);
      });
      sort_by_bucket(buckets, nodes_gathered);
      enter_sorted(buckets, nodes_gathered, root);
    }
    it = end;
  }
}

}  // namespace

// Sets the limits of the index's building.
void xyz_build_limits(std::size_t chunk, std::size_t groups) {
  build_chunk = chunk == 0 ? kBuildChunk : chunk;
  build_groups = groups == 0 ? kBuildGroups : std::max<std::size_t>(groups, 2);  // a split must split
}

// Marks the index maintained, empties it and enters every node. The nodes go in bucket order
// (storage order within a bucket, so that every bucket numbers its duplicates as a storage-order
// walk would): entering them in storage order touches the tree's blocks at random and thrashes
// the buffer pool on a large model. They are gathered a range of buckets at a time, so that the
// memory taken does not grow with the model.
void BLDNXZ() {
  if (!pg_switch_on(1)) return;
  pg_state().coordinates_maintained = true;
  int root = coordinate_tree_root();
  if (root == IPNONE) return;
  forget(here(root));
  EMPBTR(tree_type(), root);
  enter_buckets(INT_MIN, INT_MAX, root);
}

// Switches the maintenance of the index; without switch 1 message -19 and a stop.
void NODDST(bool flag) {
  if (!pg_switch_on(1)) {
    SPGMSG(-19);
    SYSERR("NODDST");
  }
  pg_state().coordinates_maintained = flag;
}

// Starts a search at the highest bucket of the point's range and returns its first node.
void GIPNXZ(std::span<const float> point, int& node, float& distance, CoordinateScan& scan) {
  node = IPNONE;
  Point p = point_of(point, "NPOINT", "GIPNXZ");
  int low = 0, key = 0, high = 0;
  XYZKEY(p, pg_tolerance(), low, key, high);
  scan = CoordinateScan{};
  scan.bucket = high;
  scan.low_bucket = low;
  scan.duplicate = 0;
  scan.finished = false;
  SRCNXZ(p, scan, distance, node);
}

// The next node within the tolerance of point after the scan position; IPNONE when exhausted.
void SRCNXZ(std::span<const float> point, CoordinateScan& scan, float& distance, int& node) {
  node = IPNONE;
  Point p = point_of(point, "NPOINT", "SRCNXZ");
  if (scan.finished) return;
  int root = coordinate_tree_root();
  if (root == IPNONE) {
    scan.finished = true;
    return;
  }
  float tolerance = pg_tolerance();
  if (Companion* c = companion(root, "SRCNXZ"))
    if (companion_search(*c, root, p, tolerance, scan, distance, node)) return;
  scan_search(root, p, tolerance, scan, distance, node);
}

// Puts a node's coordinates; an entry in the index moves to the new bucket, and while maintenance
// is on a node without entry stops.
void PNODXZ(int node, std::span<const float> coordinates) {
  Point xyz = point_of(coordinates, "NCOORD", "PNODXZ");
  const NodeLayout& l = layout();
  int length = 0;
  const bool maintained = pg_state().coordinates_maintained;
  CoordinateCache& held = cache();
  if (!maintained && held.empty_root != IPNONE && held.empty_mark == instance_mark()) {
    // The index holds no entry to take out: only the node's words change.
    int address = pg_buffer(l.type, node, length, "PNODXZ");
    PUREAR(address, l.coordinates, length, xyz, 3);
    return;
  }
  const std::uint64_t turnover = pool_turnover();
  int address = pg_buffer(l.type, node, length, "PNODXZ");
  Point old{};
  GEREAR(address, l.coordinates, length, old, 3);
  int root = coordinate_tree_root();
  const bool empty = root != IPNONE && !maintained && tree_empty(root, "PNODXZ");
  if (empty) {
    held.empty_root = root;
    held.empty_mark = instance_mark();
  }
  bool had = root != IPNONE && !empty && remove_entry(root, node, old, "PNODXZ");
  if (root != IPNONE && !had && maintained) missing_entry("PNODXZ");
  // The node is found again only when a buffer changed hands: the index's entries are another
  // type's instances, whose removal leaves the node record where it was.
  if (pool_turnover() != turnover) address = pg_buffer(l.type, node, length, "PNODXZ");
  PUREAR(address, l.coordinates, length, xyz, 3);
  if (root == IPNONE || !(had || maintained)) return;
  int status = enter_entry(root, node, xyz, "PNODXZ");
  if (status != 0) {
    pg_status_exit(status, "PNODXZ");
    SYSERR("PNODXZ");
  }
}

}  // namespace korval
