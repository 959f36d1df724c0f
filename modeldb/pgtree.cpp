// Multi-way search trees kept in the model file: names, set members,
// composite data and node coordinates are indexed by them.
//
// Every node is a data instance of the tree's type: a header of 7 words
// (leaf flag, entry count, key length, the backward and forward link of the
// tree's node chain, integers and reals per entry) and up to 22 entries. A
// node is read into a local image whole and written back from it, each time
// through BUFDAT, so no pool address is held across a call that may take a
// buffer. The chain links (words 3 and 4) are changed only by INSTWL and
// REMTWL; writing a node back leaves them alone, so an image read before a
// link change can still be written.
//
// PUTBTS holds the few nodes it goes through in memory, each a copy of its
// words as the file would hold them, and writes what changed of one (leaf
// flag, count, entry words) when it leaves the copies or the call ends: a run
// of entries in key order then writes each node once, and the file ends as
// the same entries put one by one leave it.
//
// The nodes that the splits of one insertion need are created before any
// node changes, so a directory overflow (-12) leaves the tree as it was.
//
// Every word read from a node is checked before it is used: the leaf flag
// (0 or 1), counts against the order, key length and value counts against
// the root's (and the root's against its record length), child pointers
// against the path they were reached by. Descents are bounded, so a cycle in
// a damaged file ends in a stop.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/btree.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kLeafWord = 0;
constexpr int kCountWord = 1;
constexpr int kKeyWord = 2;
constexpr int kBackWord = 3;
constexpr int kForwardWord = 4;
constexpr int kIntegersWord = 5;
constexpr int kRealsWord = 6;
constexpr int kHeaderWords = 7;
constexpr int kLeaf = 1;
constexpr int kInner = 0;
// Nodes that PUTBTS holds in memory: more than a path from the root to a leaf of any tree of a
// model and the nodes that its splits make.
constexpr std::size_t kHeldNodes = 16;

// Compares a search key and duplicate number with an entry's key words and number in the order of
// the in-memory B-tree: -1 when the search key is smaller, 1 when larger, 0 equal (0 matches any
// number, -2 sorts before every equal entry, -1 after every one).
int compare(const std::int32_t* key, int duplicate, const std::int32_t* entry, int k) {
  std::size_t words = static_cast<std::size_t>(k);
  return BTRCMP(std::span(entry, words), entry[k], std::span(key, words), duplicate, k);
}

// One node read from the file.
struct Image {
  int pointer = IPNONE;
  std::vector<std::int32_t> words;

  bool leaf() const { return words[kLeafWord] == kLeaf; }
  int count() const { return words[kCountWord]; }
  std::int32_t* entry(int j, int size) { return words.data() + kHeaderWords + (j - 1) * size; }
  const std::int32_t* entry(int j, int size) const { return words.data() + kHeaderWords + (j - 1) * size; }
};

// One tree, its shape read from its root, for the length of one call.
class Tree {
 public:
  Tree(int type, int root, std::string_view routine) : type_(type), root_(root), routine_(routine) {
    int address = 0, length = 0;
    BUFDAT(type_, root_, address, length);
    std::int32_t header[kHeaderWords];
    GEINAR(address, 0, length, header, kHeaderWords);
    k_ = header[kKeyWord];
    i_ = header[kIntegersWord];
    r_ = header[kRealsWord];
    if (k_ < 1) pg_illegal_value("KEYLEN", k_, routine_);
    if (i_ < 0) pg_illegal_value("NINT", i_, routine_);
    if (r_ < 0) pg_illegal_value("NREAL", r_, routine_);
    words_ = tree_node_words(k_, i_, r_);
    if (words_ == INT_MAX || length < words_) {
      SPGMSG(-4);
      MSGINT(length);
      SYSERR(routine_);
    }
    leaf_size_ = k_ + 1 + i_ + r_;
    inner_size_ = k_ + 2;
  }

  int k() const { return k_; }
  int integers() const { return i_; }
  int reals() const { return r_; }

  int size(const Image& node) const { return node.leaf() ? leaf_size_ : inner_size_; }

  // Stops when a node's record is too short for a node of this tree.
  void check_length(int length) const {
    if (length < words_) {
      SPGMSG(-4);
      MSGINT(length);
      SYSERR(routine_);
    }
  }

  // Checks the header words of node pointer, read into image, against the root's.
  void check_header(int pointer, const Image& image) const {
    if (image.words[kKeyWord] != k_) pg_mismatch("KEYLEN", image.words[kKeyWord], "ROOTKL", k_, routine_);
    if (image.words[kIntegersWord] != i_)
      pg_mismatch("NINT", image.words[kIntegersWord], "ROOTNI", i_, routine_);
    if (image.words[kRealsWord] != r_) pg_mismatch("NREAL", image.words[kRealsWord], "ROOTNR", r_, routine_);
    if (image.words[kLeafWord] != kLeaf && image.words[kLeafWord] != kInner)
      pg_illegal_value("LEAF", image.words[kLeafWord], routine_);
    int count = image.count();
    if (count < 0 || count > kTreeOrder || (count == 0 && pointer != root_))
      pg_illegal_value("NENTRY", count, routine_);
  }

  // The child pointer of entry j of an inner node.
  int child(const Image& node, int j) const { return node.entry(j, inner_size_)[k_ + 1]; }

  // Reads node pointer into image, checking its header against the root's.
  void load(int pointer, Image& image) {
    image.pointer = pointer;
    image.words.resize(static_cast<std::size_t>(words_));
    if (Held* held = hold(pointer)) {
      std::copy_n(held->words.begin(), kHeaderWords, image.words.begin());
      check_header(pointer, image);
      const auto entries = static_cast<std::size_t>(image.count() * size(image));
      std::copy_n(held->words.begin() + kHeaderWords, entries, image.words.begin() + kHeaderWords);
      return;
    }
    int address = 0, length = 0;
    BUFDAT(type_, pointer, address, length);
    check_length(length);
    GEINAR(address, 0, length, image.words, kHeaderWords);
    check_header(pointer, image);
    GEINAR(address, kHeaderWords, length, std::span(image.words).subspan(kHeaderWords), image.count() * size(image));
  }

  // Writes back the leaf flag, the count and the entries of image (not the chain links); from
  // entry first on only, when the entries before it are as stored.
  void store(const Image& image, int first = 1) {
    const int entries = image.count() * size(image);
    const int from = std::min((first - 1) * size(image), entries);
    if (Held* held = hold(image.pointer)) {
      std::copy_n(image.words.begin(), 2, held->words.begin());
      std::copy(image.words.begin() + kHeaderWords + from, image.words.begin() + kHeaderWords + entries,
                held->words.begin() + kHeaderWords + from);
      held->extent = std::max(held->extent, entries);
      return;
    }
    int address = 0, length = 0;
    BUFDAT(type_, image.pointer, address, length);
    std::span<const std::int32_t> words(image.words);
    PUINAR(address, 0, length, words, 2);
    PUINAR(address, kHeaderWords + from, length, words.subspan(static_cast<std::size_t>(kHeaderWords + from)),
           entries - from);
  }

  // Writes a new node whole: header with links -1, then the entries.
  void store_new(Image& image) {
    image.words[kKeyWord] = k_;
    image.words[kBackWord] = -1;
    image.words[kForwardWord] = -1;
    image.words[kIntegersWord] = i_;
    image.words[kRealsWord] = r_;
    int address = 0, length = 0;
    BUFDAT(type_, image.pointer, address, length);
    PUINAR(address, 0, length, image.words, kHeaderWords + image.count() * size(image));
  }

  // Keeps up to count nodes in memory from now on: what a call writes to them reaches the file when
  // they leave or write_back() is called, each node written once however often it changed.
  void hold_nodes(std::size_t count) { hold_limit_ = count; }

  // Writes every held node that changed to the file and forgets them all.
  void write_back() {
    for (Held& held : held_) write_back(held);
    held_.clear();
  }

  // Deletes node pointer, writing it back first when it is held.
  void delete_node(int pointer) {
    auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.pointer == pointer; });
    if (it != held_.end()) {
      write_back(*it);
      held_.erase(it);
    }
    DELDAT(type_, pointer);
  }

  // A node for a split: one reserved beforehand, else a new instance.
  int create() {
    if (reserved_.empty()) return make_node();
    int pointer = reserved_.back();
    reserved_.pop_back();
    return pointer;
  }

  // Creates an empty node instance; IPNONE when the directory overflows (-12 comes back from the
  // status exit, every other failure stops).
  int make_node() {
    int status = 0;
    int pointer = pg_new_instance(type_, words_, status, routine_);
    if (pointer == IPNONE) overflow_ = status;
    return pointer;
  }

  // Creates beforehand the nodes that the splits for an insertion along path take: one for every
  // full node from the leaf up, two for a full root. False when the directory overflows; the nodes
  // created so far are deleted again, so the tree and the directory stay as they were.
  bool reserve(const TreePath& path) {
    int needed = 0;
    for (int l = path.levels - 1; l >= 0 && path.count[static_cast<std::size_t>(l)] >= kTreeOrder; --l)
      needed += l == 0 ? 2 : 1;
    while (static_cast<int>(reserved_.size()) < needed) {
      int pointer = make_node();
      if (pointer == IPNONE) {
        release();
        return false;
      }
      reserved_.push_back(pointer);
    }
    std::reverse(reserved_.begin(), reserved_.end());  // taken from the back in creation order
    return true;
  }

  // Deletes the reserved nodes that no split took.
  void release() {
    for (int pointer : reserved_) delete_node(pointer);
    reserved_.clear();
  }

  // The entry position of key in a node of count >= 1: the last entry that the key does not sort
  // before (entry 1 when there is none).
  int locate(const Image& node, const std::int32_t* key, int duplicate) const {
    int s = size(node);
    int lo = 1, hi = node.count() + 1;
    while (lo < hi - 1) {
      int mid = (lo + hi) / 2;
      if (compare(key, duplicate, node.entry(mid, s), k_) < 0)
        hi = mid;
      else
        lo = mid;
    }
    return lo;
  }

  // Searches from the root; image holds the leaf afterwards.
  void search(const std::int32_t* key, int duplicate, TreePath& path, bool& found, Image& image) {
    path.levels = 0;
    found = false;
    int pointer = root_;
    for (;;) {
      if (path.levels == kTreeMaxLevels) pg_illegal_value("LEVELS", path.levels, routine_);
      load(pointer, image);
      int level = path.levels++;
      std::size_t l = static_cast<std::size_t>(level);
      int count = image.count();
      path.node[l] = pointer;
      path.count[l] = count;
      if (image.leaf()) {
        int position = 0;
        if (count > 0) {
          position = locate(image, key, duplicate);
          int c = compare(key, duplicate, image.entry(position, leaf_size_), k_);
          found = c == 0;
          if (c < 0) --position;
        }
        path.index[l] = position;
        return;
      }
      if (count == 0) pg_illegal_value("NENTRY", count, routine_);
      int position = locate(image, key, duplicate);
      path.index[l] = position;
      pointer = child(image, position);
    }
  }

  // Reads the parent at level - 1 of path and checks that its path entry names the node at level.
  void load_parent(const TreePath& path, int level, Image& parent) {
    std::size_t l = static_cast<std::size_t>(level);
    load(path.node[l - 1], parent);
    int position = path.index[l - 1];
    if (parent.leaf() || position < 1 || position > parent.count()) pg_illegal_value("INDEX", position, routine_);
    if (child(parent, position) != path.node[l])
      pg_mismatch("IPNODE", path.node[l], "IPPATH", child(parent, position), routine_);
  }

  // Copies first (key words and duplicate number) into the separating entries of the ancestors of
  // the node at level, as long as the entry changed is the first of its node.
  void refresh_separators(const TreePath& path, int level, const std::int32_t* first) {
    Image& parent = spare(0);
    for (int l = level; l > 0; --l) {
      load_parent(path, l, parent);
      int position = path.index[static_cast<std::size_t>(l - 1)];
      std::copy(first, first + k_ + 1, parent.entry(position, inner_size_));
      store(parent);
      if (position != 1) break;
    }
  }

  // Inserts an inner entry for node pointer with the given first entry behind entry position of
  // the (non-full) parent image, and writes the parent.
  void insert_separator(Image& parent, int position, const std::int32_t* first, int pointer) {
    int count = parent.count();
    std::int32_t* at = parent.entry(position + 1, inner_size_);
    std::memmove(at + inner_size_, at,
                 sizeof(std::int32_t) * static_cast<std::size_t>((count - position) * inner_size_));
    std::copy(first, first + k_ + 1, at);
    at[k_ + 1] = pointer;
    parent.words[kCountWord] = count + 1;
    store(parent);
  }

  // Splits the root: its entries move into two new nodes, and it becomes an inner node naming them.
  bool split_root() {
    int first = create();
    if (first == IPNONE) return false;
    int second = create();
    if (second == IPNONE) {
      delete_node(first);
      return false;
    }
    Image& root = spare(0);
    Image& low = spare(1);
    Image& high = spare(2);
    load(root_, root);
    int s = size(root);
    int count = root.count();
    int keep = (count + 1) / 2;
    for (Image* half : {&low, &high}) {
      half->words.assign(static_cast<std::size_t>(words_), 0);
      half->words[kLeafWord] = root.words[kLeafWord];
    }
    low.pointer = first;
    low.words[kCountWord] = keep;
    std::copy(root.entry(1, s), root.entry(keep + 1, s), low.entry(1, s));
    high.pointer = second;
    high.words[kCountWord] = count - keep;
    std::copy(root.entry(keep + 1, s), root.entry(count + 1, s), high.entry(1, s));
    store_new(low);
    store_new(high);
    INSTWL(type_, kForwardWord, kBackWord, root_, first);
    INSTWL(type_, kForwardWord, kBackWord, first, second);
    root.words[kLeafWord] = kInner;
    root.words[kCountWord] = 2;
    std::int32_t* entry = root.entry(1, inner_size_);
    std::copy(low.entry(1, s), low.entry(1, s) + k_ + 1, entry);
    entry[k_ + 1] = first;
    entry = root.entry(2, inner_size_);
    std::copy(high.entry(1, s), high.entry(1, s) + k_ + 1, entry);
    entry[k_ + 1] = second;
    store(root);
    return true;
  }

  // Splits the full node at level of path (found for key and duplicate): the first half stays, the
  // rest moves to a new node linked after the root, whose first key enters the parent; a full parent
  // is split first. False when a node cannot be created (the tree stays valid).
  bool split(TreePath& path, int level, const std::int32_t* key, int duplicate) {
    if (level == 0) return split_root();
    std::size_t l = static_cast<std::size_t>(level);
    int pointer = path.node[l];
    if (path.count[l - 1] >= kTreeOrder) {
      if (!split(path, level - 1, key, duplicate)) return false;
      TreePath again;
      bool found = false;
      search(key, duplicate, again, found, spare(0));
      int found_at = 0;
      for (int m = 1; m < again.levels; ++m)
        if (again.node[static_cast<std::size_t>(m)] == pointer) found_at = m;
      if (found_at == 0) {
        int near = std::min(level, again.levels - 1);
        pg_mismatch("IPNODE", pointer, "IPPATH", again.node[static_cast<std::size_t>(near)], routine_);
      }
      path = again;
      level = found_at;
      l = static_cast<std::size_t>(level);
    }
    Image& parent = spare(1);
    load_parent(path, level, parent);
    if (parent.count() >= kTreeOrder) pg_illegal_value("NENTRY", parent.count(), routine_);
    int added = create();
    if (added == IPNONE) return false;
    Image& node = spare(0);
    Image& upper = spare(2);
    load(pointer, node);
    int s = size(node);
    int count = node.count();
    int keep = (count + 1) / 2;
    upper.pointer = added;
    upper.words.assign(static_cast<std::size_t>(words_), 0);
    upper.words[kLeafWord] = node.words[kLeafWord];
    upper.words[kCountWord] = count - keep;
    std::copy(node.entry(keep + 1, s), node.entry(count + 1, s), upper.entry(1, s));
    store_new(upper);
    node.words[kCountWord] = keep;
    store(node);
    INSTWL(type_, kForwardWord, kBackWord, root_, added);
    insert_separator(parent, path.index[l - 1], upper.entry(1, s), added);
    return true;
  }

  // Inserts an entry (unique: only when the key is absent); returns whether it was inserted.
  bool insert(std::span<const std::int32_t> key, std::span<const std::int32_t> integers,
              std::span<const float> reals, bool unique) {
    check_size("NKEY", key.size(), k_);
    check_size("NINT", integers.size(), i_);
    check_size("NREAL", reals.size(), r_);
    int duplicate = unique ? 0 : -1;
    TreePath path;
    bool found = false;
    Image& leaf = current_;
    // A key that no entry exceeds, after an insertion at the right end: the search would go down
    // the last entry of every node to the leaf in current_, the path noted then.
    bool known = at_right_end_ && !unique && leaf.count() >= 1 &&
                 compare(key.data(), -1, leaf.entry(leaf.count(), leaf_size_), k_) >= 0;
    at_right_end_ = false;
    for (int attempt = 0;; ++attempt) {
      if (known)
        path = right_path_;
      else
        search(key.data(), duplicate, path, found, leaf);
      if (unique && found) return false;
      const auto l = static_cast<std::size_t>(path.levels - 1);
      if (path.count[l] < kTreeOrder) break;
      // One split makes room in the leaf; a leaf still full after it means a damaged tree.
      if (attempt > 0) pg_illegal_value("NENTRY", kTreeOrder, routine_);
      if (!reserve(path)) return false;
      // A leaf at the right end whose parent has room splits alone: the key then goes behind the
      // last entry of the new leaf, the parent's new last child.
      const bool alone = known && l > 0 && path.count[l - 1] < kTreeOrder;
      bool split_done = split(path, path.levels - 1, key.data(), duplicate);
      release();
      if (!split_done) return false;
      known = alone;
      if (!alone) continue;
      const Image& upper = spare(2);  // the new leaf as split wrote it
      leaf = upper;
      right_path_ = path;
      right_path_.node[l] = upper.pointer;
      right_path_.count[l] = right_path_.index[l] = upper.count();
      right_path_.count[l - 1] += 1;
      right_path_.index[l - 1] += 1;
    }
    int level = path.levels - 1;
    int position = path.index[static_cast<std::size_t>(level)];
    int count = leaf.count();
    // The entry goes to the right end of the tree when it ends its leaf and every node above leads
    // down through its last entry: the next larger key may follow it there without a search.
    at_right_end_ = position == count;
    for (int l = 0; l < level && at_right_end_; ++l)
      at_right_end_ = path.index[static_cast<std::size_t>(l)] == path.count[static_cast<std::size_t>(l)];
    if (at_right_end_) {
      right_path_ = path;
      right_path_.count[static_cast<std::size_t>(level)] = count + 1;
      right_path_.index[static_cast<std::size_t>(level)] = count + 1;
    }
    int number = 1;
    if (position >= 1) {
      const std::int32_t* before = leaf.entry(position, leaf_size_);
      if (std::equal(before, before + k_, key.data())) number = before[k_] + 1;
    }
    std::int32_t* at = leaf.entry(position + 1, leaf_size_);
    std::memmove(at + leaf_size_, at,
                 sizeof(std::int32_t) * static_cast<std::size_t>((count - position) * leaf_size_));
    std::copy(key.begin(), key.begin() + k_, at);
    at[k_] = number;
    std::copy(integers.begin(), integers.begin() + i_, at + k_ + 1);
    for (int j = 0; j < r_; ++j)
      at[k_ + 1 + i_ + j] = std::bit_cast<std::int32_t>(reals[static_cast<std::size_t>(j)]);
    leaf.words[kCountWord] = count + 1;
    store(leaf);
    if (position == 0 && level > 0) refresh_separators(path, level, leaf.entry(1, leaf_size_));
    return true;
  }

  // Puts an entry behind the last one of the tree, as insert does with a key that no entry exceeds,
  // when the last insertion went to the right end of the tree and its leaf has room; false, with
  // nothing changed, otherwise.
  bool append(std::span<const std::int32_t> key, std::span<const std::int32_t> integers,
              std::span<const float> reals) {
    Image& leaf = current_;
    const int count = at_right_end_ ? leaf.count() : 0;
    if (count < 1 || count >= kTreeOrder) return false;
    const std::int32_t* last = leaf.entry(count, leaf_size_);
    if (compare(key.data(), -1, last, k_) < 0) return false;
    std::int32_t* at = leaf.entry(count + 1, leaf_size_);
    std::copy(key.begin(), key.begin() + k_, at);
    at[k_] = std::equal(last, last + k_, key.data()) ? last[k_] + 1 : 1;
    std::copy(integers.begin(), integers.begin() + i_, at + k_ + 1);
    for (int j = 0; j < r_; ++j)
      at[k_ + 1 + i_ + j] = std::bit_cast<std::int32_t>(reals[static_cast<std::size_t>(j)]);
    leaf.words[kCountWord] = count + 1;
    store(leaf, count + 1);
    const auto level = static_cast<std::size_t>(right_path_.levels - 1);
    right_path_.count[level] = count + 1;
    right_path_.index[level] = count + 1;
    return true;
  }

  // Searches key and duplicate; the leaf is in current() afterwards.
  void find(std::span<const std::int32_t> key, int duplicate, TreePath& path, bool& found) {
    check_size("NKEY", key.size(), k_);
    search(key.data(), duplicate, path, found, current_);
  }

  Image& current() { return current_; }

  // -12 when a node could not be created because the directory overflowed, else 0.
  int overflow() const { return overflow_; }

  // Removes the entry with key and duplicate; empty nodes other than the root leave the tree, an
  // emptied root becomes an empty leaf. Returns whether an entry was removed.
  bool remove(std::span<const std::int32_t> key, int duplicate) {
    TreePath path;
    bool found = false;
    find(key, duplicate, path, found);
    if (!found) return false;
    Image& node = current_;
    int level = path.levels - 1;
    int position = path.index[static_cast<std::size_t>(level)];
    for (;;) {
      int s = size(node);
      int count = node.count();
      std::int32_t* at = node.entry(position, s);
      std::memmove(at, at + s, sizeof(std::int32_t) * static_cast<std::size_t>((count - position) * s));
      node.words[kCountWord] = count - 1;
      if (count > 1 || level == 0) break;
      int emptied = node.pointer;
      REMTWL(type_, kForwardWord, kBackWord, emptied);
      delete_node(emptied);
      load_parent(path, level, node);
      --level;
      position = path.index[static_cast<std::size_t>(level)];
    }
    if (node.count() == 0) node.words[kLeafWord] = kLeaf;  // only the root comes here empty
    store(node);
    if (position == 1 && level > 0 && node.count() > 0)
      refresh_separators(path, level, node.entry(1, size(node)));
    return true;
  }

  // The entry after the position of path in the leaf in current(); false after the last.
  bool next(const TreePath& path, std::span<std::int32_t> key, int& duplicate) {
    int level = path.levels - 1;
    std::size_t l = static_cast<std::size_t>(level);
    const std::int32_t* entry = nullptr;
    Image& node = current_;
    if (path.index[l] < path.count[l]) {
      entry = node.entry(path.index[l] + 1, leaf_size_);
    } else {
      int up = level - 1;
      while (up >= 0 && path.index[static_cast<std::size_t>(up)] >= path.count[static_cast<std::size_t>(up)])
        --up;
      if (up < 0) return false;
      load(path.node[static_cast<std::size_t>(up)], node);
      int pointer = child(node, path.index[static_cast<std::size_t>(up)] + 1);
      for (int depth = up + 1;; ++depth) {
        if (depth >= kTreeMaxLevels) pg_illegal_value("LEVELS", depth, routine_);
        load(pointer, node);
        if (node.count() == 0) pg_illegal_value("NENTRY", 0, routine_);
        if (node.leaf()) break;
        pointer = child(node, 1);
      }
      entry = node.entry(1, leaf_size_);
    }
    std::copy(entry, entry + k_, key.begin());
    duplicate = entry[k_];
    return true;
  }

  // Deletes every node of the chain after the root and makes the root an empty leaf.
  void empty() {
    int live = 0;
    ANTDAT(type_, live);
    for (int removed = 0;; ++removed) {
      int address = 0, length = 0;
      BUFDAT(type_, root_, address, length);
      std::int32_t forward = 0;
      GEINVA(address, kForwardWord, length, forward);
      if (forward == -1) break;
      if (removed >= live) pg_illegal_value("IPNEXT", forward, routine_);
      REMTWL(type_, kForwardWord, kBackWord, forward);
      delete_node(forward);
    }
    int address = 0, length = 0;
    BUFDAT(type_, root_, address, length);
    const std::int32_t header[2] = {kLeaf, 0};
    PUINAR(address, 0, length, header, 2);
  }

  void check_size(std::string_view field, std::size_t given, int needed) const {
    if (given < static_cast<std::size_t>(needed)) pg_illegal_value(field, static_cast<int>(given), routine_);
  }

 private:
  // A node kept in memory: its words as the file would hold them now, and how many entry words
  // behind the header the call has written (-1: none, the copy is as read).
  struct Held {
    int pointer = IPNONE;
    int extent = -1;
    std::uint64_t used = 0;
    std::vector<std::int32_t> words;
  };

  Image& spare(int n) { return spares_[static_cast<std::size_t>(n)]; }

  // The held copy of node pointer; nullptr when it is not held.
  Held* held_copy(int pointer) {
    if (last_held_ < held_.size() && held_[last_held_].pointer == pointer) {
      held_[last_held_].used = ++clock_;
      return &held_[last_held_];
    }
    for (std::size_t h = 0; h < held_.size(); ++h) {
      if (held_[h].pointer != pointer) continue;
      held_[h].used = ++clock_;
      last_held_ = h;
      return &held_[h];
    }
    return nullptr;
  }

  // The held copy of node pointer, read from the file when missing (the copy used longest ago
  // written back to make room); nullptr when no nodes are held.
  Held* hold(int pointer) {
    if (hold_limit_ == 0) return nullptr;
    if (Held* held = held_copy(pointer)) return held;
    int address = 0, length = 0;
    BUFDAT(type_, pointer, address, length);
    check_length(length);
    Held* slot = nullptr;
    if (held_.size() < hold_limit_) {
      slot = &held_.emplace_back();
    } else {
      slot = &*std::min_element(held_.begin(), held_.end(),
                                [](const Held& a, const Held& b) { return a.used < b.used; });
      write_back(*slot);
      BUFDAT(type_, pointer, address, length);  // the write may have taken the buffer
    }
    last_held_ = static_cast<std::size_t>(slot - held_.data());
    slot->pointer = pointer;
    slot->extent = -1;
    slot->used = ++clock_;
    slot->words.resize(static_cast<std::size_t>(words_));
    GEINAR(address, 0, length, slot->words, words_);
    return slot;
  }

  // Writes what the call changed of a held node: the leaf flag and count, and the entry words.
  void write_back(Held& held) {
    if (held.extent < 0) return;
    int address = 0, length = 0;
    BUFDAT(type_, held.pointer, address, length);
    std::span<const std::int32_t> words(held.words);
    PUINAR(address, 0, length, words, 2);
    PUINAR(address, kHeaderWords, length, words.subspan(kHeaderWords), held.extent);
    held.extent = -1;
  }

  int type_;
  int root_;
  std::string_view routine_;
  int k_ = 0, i_ = 0, r_ = 0;
  int words_ = 0;
  int overflow_ = 0;  // -12 once a node creation overflowed the directory
  bool at_right_end_ = false;  // the last insertion ended the tree, its leaf in current_
  TreePath right_path_;        // while at_right_end_: the path a search for a larger key takes
  int leaf_size_ = 0, inner_size_ = 0;
  std::vector<int> reserved_;  // nodes created for the splits of one insertion
  std::size_t hold_limit_ = 0;  // nodes held in memory at most; 0: every change goes to the file
  std::vector<Held> held_;
  std::size_t last_held_ = 0;  // the held node found last
  std::uint64_t clock_ = 0;  // counts uses of held nodes, for the choice of one to write back
  Image current_;
  std::array<Image, 3> spares_;
};

}  // namespace

// The data words of a node: room for 22 entries of the larger kind and the header (INT_MAX for
// counts whose node would not fit in an int, which no record is long enough for).
int tree_node_words(int k, int i, int r) {
  long long words = (std::max(1LL, static_cast<long long>(i) + r) + k) * kTreeOrder + 29;
  return words > INT_MAX ? INT_MAX : static_cast<int>(words);
}

// Declares a tree node type: length word and pointer word, no list links, no keys.
void NTPBTR(int type, int& status) {
  NEWTYP(type, 2, true, true, false, false, 0, false, status);
}

// Creates an empty tree of key length k with i integers and r reals per entry.
void NEWBTR(int type, int& root, int k, int i, int r, int& status) {
  root = IPNONE;
  if (k < 1) pg_illegal_value("KEYLEN", k, "NEWBTR");
  if (i < 0) pg_illegal_value("NINT", i, "NEWBTR");
  if (r < 0) pg_illegal_value("NREAL", r, "NEWBTR");
  int pointer = pg_new_instance(type, tree_node_words(k, i, r), status, "NEWBTR");
  if (pointer == IPNONE) return;
  int address = 0, length = 0;
  BUFDAT(type, pointer, address, length);
  const std::int32_t header[kHeaderWords] = {kLeaf, 0, k, -1, -1, i, r};
  PUINAR(address, 0, length, header, kHeaderWords);
  root = pointer;
}

// Searches key with duplicate number; the path ends at the leaf position found.
void SRCBTR(int type, int root, std::span<const std::int32_t> key, int duplicate, TreePath& path,
            bool& found) {
  Tree tree(type, root, "SRCBTR");
  tree.find(key, duplicate, path, found);
}

// Inserts an entry behind all equal keys, numbering it one above the last of them.
void PUTBTR(int type, int root, std::span<const std::int32_t> key, std::span<const std::int32_t> integers,
            std::span<const float> reals, int& status) {
  Tree tree(type, root, "PUTBTR");
  tree.insert(key, integers, reals, false);
  status = tree.overflow();
}

// Inserts count entries in turn, as PUTBTR of each: keys, integers and reals hold them one after
// the other. An entry whose key no entry exceeds goes behind the one inserted before it without a
// search while that one ended the tree: into its leaf while it has room, else down the path noted
// for it, and a leaf that splits alone hands on its new half.
void PUTBTS(int type, int root, int count, std::span<const std::int32_t> keys,
            std::span<const std::int32_t> integers, std::span<const float> reals, int& status) {
  Tree tree(type, root, "PUTBTR");
  status = 0;
  const auto k = static_cast<std::size_t>(tree.k()), i = static_cast<std::size_t>(tree.integers()),
             r = static_cast<std::size_t>(tree.reals());
  const auto n = static_cast<std::size_t>(std::max(count, 0));
  if (keys.size() < n * k || integers.size() < n * i || reals.size() < n * r) SYSERR("PUTBTR");
  // The nodes that the entries go through are held in memory: a run of entries in key order
  // changes its leaf and the path above it many times, and each node then reaches the file once.
  tree.hold_nodes(kHeldNodes);
  for (std::size_t e = 0; e < n; ++e) {
    const auto key = keys.subspan(e * k, k);
    const auto values = integers.subspan(e * i, i);
    const auto real_values = reals.subspan(e * r, r);
    if (tree.append(key, values, real_values)) continue;
    tree.insert(key, values, real_values, false);
    status = tree.overflow();
    if (status != 0) break;
  }
  tree.write_back();
}

// Inserts an entry only when no entry has the key; inserted 1 or 0.
void PNWBTR(int type, int root, std::span<const std::int32_t> key, std::span<const std::int32_t> integers,
            std::span<const float> reals, int& inserted, int& status) {
  Tree tree(type, root, "PNWBTR");
  inserted = tree.insert(key, integers, reals, true) ? 1 : 0;
  status = tree.overflow();
}

// Looks up key with duplicate (0 any); the entry's number and values when found.
void GETBTR(int type, int root, std::span<const std::int32_t> key, int& duplicate,
            std::span<std::int32_t> integers, std::span<float> reals, bool& found) {
  Tree tree(type, root, "GETBTR");
  TreePath path;
  tree.find(key, duplicate, path, found);
  if (!found) return;
  tree.check_size("NINT", integers.size(), tree.integers());
  tree.check_size("NREAL", reals.size(), tree.reals());
  int k = tree.k(), i = tree.integers();
  const std::int32_t* entry =
      tree.current().entry(path.index[static_cast<std::size_t>(path.levels - 1)], k + 1 + i + tree.reals());
  duplicate = entry[k];
  std::copy(entry + k + 1, entry + k + 1 + i, integers.begin());
  for (int j = 0; j < tree.reals(); ++j)
    reals[static_cast<std::size_t>(j)] = std::bit_cast<float>(entry[k + 1 + i + j]);
}

// The entry after key and duplicate in key order; found false after the last.
void NXTBTR(int type, int root, std::span<std::int32_t> key, int& duplicate, bool& found) {
  Tree tree(type, root, "NXTBTR");
  TreePath path;
  bool exact = false;
  tree.find(key, duplicate, path, exact);
  found = tree.next(path, key, duplicate);
}

// Deletes the entry with key and duplicate; nothing happens when there is none.
void DELBTR(int type, int root, std::span<const std::int32_t> key, int duplicate) {
  Tree tree(type, root, "DELBTR");
  tree.remove(key, duplicate);
}

// Deletes the entry with key and duplicate; true when one was deleted.
bool DLFBTR(int type, int root, std::span<const std::int32_t> key, int duplicate) {
  Tree tree(type, root, "DLFBTR");
  return tree.remove(key, duplicate);
}

// Deletes every node after the root and resets the root to an empty leaf.
void EMPBTR(int type, int root) {
  Tree tree(type, root, "EMPBTR");
  tree.empty();
}

// Empties the tree and deletes its root; root becomes IPNONE.
void DELTRE(int type, int& root) {
  if (root == IPNONE) return;
  Tree tree(type, root, "DELTRE");
  tree.empty();
  DELDAT(type, root);
  root = IPNONE;
}

}  // namespace korval
