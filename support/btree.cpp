// In-memory B-tree QUIRNA.
//
// Word layout (positions counted from 0 within each work-storage block; every
// link is a block index, 0 for none):
//
//   Header block, 10 words:
//     0  ring link: next block of the ring
//     1  ring link: previous block of the ring
//     2  root node
//     3  key words k
//     4  record words r
//     5  unique-key flag (-1 unique, 0 duplicate keys allowed)
//     6  node order (entries per node)
//     7-9  reserved, 0
//
//   Node block, order x (k + max(r, 1) + 1) + 5 words:
//     0  ring link: next block of the ring
//     1  ring link: previous block of the ring
//     2  level link: the next node to the right on the same level (0 for the last)
//     3  level (1 = leaf)
//     4  entry count
//     5...  the entries, each k + max(r, 1) + 1 words (the stride):
//       leaf:  k key words, sequence, r record words (one unused word when r = 0)
//       inner: k key words, sequence, child link, unused words (0)
//
// The ring runs through the header and every node, doubly linked so that a
// freed node leaves it at once; new nodes go in right after the header. The
// level link serves the walk from leaf to leaf; the predecessor that must
// skip a freed node is found through the search path. The first entry of
// every inner node has all key words LOWINT and sequence 0; the binary search
// never compares it, so the true lower bound of a subtree is kept by the
// nearest ancestor entry that is not the first of its node.
#include "support/btree.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "shell/registry.h"
#include "shell/workstore.h"
#include "support/stops.h"
#include "support/utility.h"

namespace korval {

namespace {

constexpr int kHeaderWords = 10;

// Words common to the header and the nodes.
constexpr int kRingNext = 0;
constexpr int kRingPrev = 1;

// Header words.
constexpr int kRoot = 2;
constexpr int kKeyWords = 3;
constexpr int kRecordWords = 4;
constexpr int kUnique = 5;
constexpr int kOrder = 6;

// Node words.
constexpr int kLevelNext = 2;
constexpr int kLevel = 3;
constexpr int kCount = 4;
constexpr int kEntries = 5;

// The shape of a tree, read from its header.
struct Tree {
  int header = 0;
  int root = 0;
  int k = 0;
  int r = 0;
  bool unique = false;
  int order = 0;
  int stride = 0;  // words per entry
};

// The tree named by handle; a handle that names no header block stops routine.
Tree open_tree(BTreeHandle handle, std::string_view routine) {
  if (handle <= 0) SYSERR(routine);
  auto h = WorkBlock(handle);
  if (h.size() != kHeaderWords) SYSERR(routine);
  Tree t;
  t.header = handle;
  t.root = h[kRoot];
  t.k = h[kKeyWords];
  t.r = h[kRecordWords];
  t.unique = (h[kUnique] & 1) != 0;
  t.order = h[kOrder];
  t.stride = t.k + std::max(t.r, 1) + 1;
  return t;
}

// Stops routine when a caller's span is shorter than the tree needs.
void need(std::size_t size, int words, std::string_view routine) {
  if (size < static_cast<std::size_t>(words)) SYSERR(routine);
}

// Entry p (from 1) of a node block.
std::int32_t* entry(std::span<std::int32_t> node, const Tree& t, int p) {
  return node.data() + kEntries + static_cast<std::ptrdiff_t>(p - 1) * t.stride;
}

// The child link of entry p of an inner node.
int child(const Tree& t, int node, int p) {
  return entry(WorkBlock(node), t, p)[t.k + 1];
}

// BTRCMP over raw words; K is the key width when known at compile time (0: k words).
template <int K = 0>
int compare(const std::int32_t* entry_key, int entry_sequence, const std::int32_t* search_key,
            int search_sequence, int k) {
  const int words = K > 0 ? K : k;
  for (int i = 0; i < words; ++i) {
    if (search_key[i] != entry_key[i]) return search_key[i] < entry_key[i] ? -1 : 1;
  }
  if (search_sequence == 0) return 0;
  if (search_sequence == -2) return -1;
  if (search_sequence == -1) return 1;
  if (search_sequence == entry_sequence) return 0;
  return search_sequence < entry_sequence ? -1 : 1;
}

// Asks the processor for every cache line of a node at once. The binary search reads a few lines
// scattered over the node one after the other; fetched together, a node that is not in the caches
// costs about one wait instead of one per line read.
void fetch_node(std::span<const std::int32_t> node) {
  constexpr std::size_t kLine = 64 / sizeof(std::int32_t);
  for (std::size_t w = 0; w < node.size(); w += kLine) __builtin_prefetch(node.data() + w);
  __builtin_prefetch(node.data() + node.size() - 1);
}

// The search down from the root (see BTRSRC) for keys of K words (0: t.k words); returns the
// leaf's words, valid until the next allocation.
template <int K>
std::span<std::int32_t> search_words(const Tree& t, const std::int32_t* key, int sequence, BTreePath& path,
                                     int& position, bool& found) {
  found = false;
  position = 0;
  int node = t.root;
  auto w = WorkBlock(node);
  fetch_node(w);
  const int levels = w[kLevel];
  if (levels < 1 || levels > kBTreeMaxLevels) SYSERR("BTRSRC");
  path.levels = levels;
  for (int i = 0;; ++i) {
    path.node[i] = node;
    const int count = w[kCount];
    if (count == 0) {  // only an empty root
      path.position[i] = 0;
      return w;
    }
    // The last entry not above the key; the first entry is never compared (in an inner node it
    // holds the lowest key).
    int low = 1, high = count + 1;
    while (high - low > 1) {
      const int middle = (low + high) / 2;
      const std::int32_t* e = entry(w, t, middle);
      const bool below = compare<K>(e, e[t.k], key, sequence, t.k) < 0;
      (below ? high : low) = middle;
    }
    if (i == levels - 1) {
      const std::int32_t* e = entry(w, t, low);
      const int c = compare<K>(e, e[t.k], key, sequence, t.k);
      found = c == 0;
      position = c < 0 ? low - 1 : low;
      path.position[i] = position;
      return w;
    }
    path.position[i] = low;
    node = entry(w, t, low)[t.k + 1];
    w = WorkBlock(node);
    fetch_node(w);
  }
}

// The search for the tree's key width, with the common widths compiled apart.
std::span<std::int32_t> search(const Tree& t, const std::int32_t* key, int sequence, BTreePath& path,
                               int& position, bool& found) {
  switch (t.k) {
    case 1:
      return search_words<1>(t, key, sequence, path, position, found);
    case 2:
      return search_words<2>(t, key, sequence, path, position, found);
    default:
      return search_words<0>(t, key, sequence, path, position, found);
  }
}

// The words of an entry being built, on the stack unless the entry is long.
class EntryWords {
 public:
  explicit EntryWords(int stride) {
    if (stride > kShort) long_.assign(static_cast<std::size_t>(stride), 0);
  }
  std::int32_t* data() { return long_.empty() ? short_.data() : long_.data(); }

 private:
  static constexpr int kShort = 32;
  std::array<std::int32_t, kShort> short_{};
  std::vector<std::int32_t> long_;
};

// Links a new block into the ring right after the header.
void link_ring(const Tree& t, int block) {
  auto h = WorkBlock(t.header);
  int next = h[kRingNext];
  auto b = WorkBlock(block);
  b[kRingNext] = next;
  b[kRingPrev] = t.header;
  WorkBlock(next)[kRingPrev] = block;
  h[kRingNext] = block;
}

// Takes a block out of the ring.
void unlink_ring(int block) {
  auto b = WorkBlock(block);
  int next = b[kRingNext], prev = b[kRingPrev];
  WorkBlock(prev)[kRingNext] = next;
  WorkBlock(next)[kRingPrev] = prev;
}

// Puts entry e after position p of a node (its words w) that has room; returns the node's new count.
int put_entry(const Tree& t, std::span<std::int32_t> w, int p, const std::int32_t* e) {
  int count = w[kCount];
  std::copy_backward(entry(w, t, p + 1), entry(w, t, count + 1), entry(w, t, count + 2));
  std::copy_n(e, t.stride, entry(w, t, p + 1));
  w[kCount] = count + 1;
  return count + 1;
}

// The same for the node at block index node.
int put_entry(const Tree& t, int node, int p, const std::int32_t* e) {
  return put_entry(t, WorkBlock(node), p, e);
}

// Moves the entries after position keep of src to the front of the empty node dst, which takes
// src's level.
void move_tail(const Tree& t, int src, int dst, int keep) {
  auto s = WorkBlock(src);
  auto d = WorkBlock(dst);
  int count = s[kCount];
  std::copy(entry(s, t, keep + 1), entry(s, t, count + 1), entry(d, t, 1));
  std::fill(entry(s, t, keep + 1), entry(s, t, count + 1), 0);
  d[kCount] = count - keep;
  d[kLevel] = s[kLevel];
  s[kCount] = keep;
}

// The entry that bounds a node from above: its first key and sequence with a link to it. An inner
// node's first entry then takes the lowest key.
std::vector<std::int32_t> separator(const Tree& t, int node) {
  auto w = WorkBlock(node);
  std::int32_t* first = entry(w, t, 1);
  std::vector<std::int32_t> sep(static_cast<std::size_t>(t.stride), 0);
  std::copy_n(first, t.k + 1, sep.begin());
  sep[static_cast<std::size_t>(t.k) + 1] = node;
  if (w[kLevel] > 1) {
    std::fill_n(first, t.k, LOWINT());
    first[t.k] = 0;
  }
  return sep;
}

// Puts entry e after position p of the node at level i of the path, splitting the node first when
// it is full; returns the count of the node that received the entry. Blocks for the splits come
// from pool, allocated beforehand.
int place(const Tree& t, const BTreePath& path, int i, int p, const std::int32_t* e, const int* pool,
          int& used) {
  int node = path.node[i];
  int count = WorkBlock(node)[kCount];
  if (count < t.order) return put_entry(t, node, p, e);
  int keep = (count + 1) / 2;
  if (i == 0) {
    // The root block stays the root: its halves go to two new nodes, and it becomes an inner node
    // one level higher over them.
    int a = pool[used++], b = pool[used++];
    move_tail(t, node, b, keep);
    move_tail(t, node, a, 0);
    WorkBlock(a)[kLevelNext] = b;
    link_ring(t, a);
    link_ring(t, b);
    std::vector<std::int32_t> second = separator(t, b);
    std::vector<std::int32_t> first(static_cast<std::size_t>(t.stride), 0);
    std::fill_n(first.begin(), t.k, LOWINT());
    first[static_cast<std::size_t>(t.k) + 1] = a;
    auto w = WorkBlock(node);
    w[kLevel] += 1;
    put_entry(t, node, 0, first.data());
    put_entry(t, node, 1, second.data());
    return p <= keep ? put_entry(t, a, p, e) : put_entry(t, b, p - keep, e);
  }
  int n = pool[used++];
  move_tail(t, node, n, keep);
  auto w = WorkBlock(node);
  WorkBlock(n)[kLevelNext] = w[kLevelNext];
  w[kLevelNext] = n;
  link_ring(t, n);
  std::vector<std::int32_t> sep = separator(t, n);
  place(t, path, i - 1, path.position[i - 1], sep.data(), pool, used);
  return p <= keep ? put_entry(t, node, p, e) : put_entry(t, n, p - keep, e);
}

// After the first entry of the node at level i of the path changed: an inner node's new first
// entry takes the lowest key, and its key goes to the nearest ancestor entry that bounds the
// subtree (none for the leftmost nodes).
void renew_first(const Tree& t, const BTreePath& path, int i) {
  std::vector<std::int32_t> sep = separator(t, path.node[i]);
  for (int j = i - 1; j >= 0; --j) {
    if (path.position[j] > 1) {
      std::copy_n(sep.begin(), t.k + 1, entry(WorkBlock(path.node[j]), t, path.position[j]));
      return;
    }
  }
}

// Makes the level link that points at the node at level i of the path skip it. Its left
// neighbour hangs below the nearest ancestor entry that is not the first of its node.
void unlink_level(const Tree& t, const BTreePath& path, int i) {
  int next = WorkBlock(path.node[i])[kLevelNext];
  int j = i - 1;
  while (j >= 0 && path.position[j] == 1) --j;
  if (j < 0) return;  // the leftmost node of its level
  int left = child(t, path.node[j], path.position[j] - 1);
  for (int l = j + 1; l < i; ++l) left = child(t, left, WorkBlock(left)[kCount]);
  WorkBlock(left)[kLevelNext] = next;
}

// Copies entry p of a leaf out to key, sequence and record.
void copy_out(const Tree& t, int leaf, int p, std::span<std::int32_t> key, int& sequence,
              std::span<std::int32_t> record) {
  const std::int32_t* e = entry(WorkBlock(leaf), t, p);
  std::copy_n(e, t.k, key.begin());
  sequence = e[t.k];
  std::copy_n(e + t.k + 1, t.r, record.begin());
}

}  // namespace

// Creates an empty tree: a header and one empty leaf as its root.
void BTRNEW(BTreeHandle& handle, int key_words, int record_words, bool unique, int order) {
  handle = 0;
  if (key_words < 0 || record_words < 0) SYSERR("BTRNEW");
  if (order < 3) order = kBTreeOrder;
  long long words =
      static_cast<long long>(order) * (static_cast<long long>(key_words) + std::max(record_words, 1) + 1) +
      kEntries;
  if (words > kWorkStorageMaxWords) return;
  int header = 0, root = 0;
  AllocWords(kHeaderWords, header);
  if (header == 0) return;
  AllocWords(static_cast<int>(words), root);
  if (root == 0) {
    FreeWords(header);
    return;
  }
  auto h = WorkBlock(header);
  h[kRingNext] = root;
  h[kRingPrev] = root;
  h[kRoot] = root;
  h[kKeyWords] = key_words;
  h[kRecordWords] = record_words;
  h[kUnique] = unique ? -1 : 0;
  h[kOrder] = order;
  auto w = WorkBlock(root);
  w[kRingNext] = header;
  w[kRingPrev] = header;
  w[kLevel] = 1;
  handle = header;
}

// Inserts an entry; a duplicate-key tree numbers it after the equal entries before it.
int BTRINS(BTreeHandle handle, std::span<const std::int32_t> key, std::span<const std::int32_t> record,
           bool& inserted) {
  inserted = false;
  Tree t = open_tree(handle, "BTRINS");
  need(key.size(), t.k, "BTRINS");
  need(record.size(), t.r, "BTRINS");
  BTreePath path;
  int position = 0;
  bool found = false;
  std::span<std::int32_t> leaf_words = search(t, key.data(), t.unique ? 0 : -1, path, position, found);
  if (found) return 0;
  const int leaf = path.levels - 1;
  int sequence = 1;
  if (!t.unique && position >= 1) {
    const std::int32_t* before = entry(leaf_words, t, position);
    if (std::equal(key.begin(), key.begin() + t.k, before)) sequence = before[t.k] + 1;
  }
  EntryWords e(t.stride);
  std::copy_n(key.begin(), t.k, e.data());
  e.data()[t.k] = sequence;
  std::copy_n(record.begin(), t.r, e.data() + t.k + 1);
  // The common case: the leaf has room, and the words the search found are still valid.
  if (leaf_words[kCount] < t.order) {
    inserted = true;
    return put_entry(t, leaf_words, position, e.data());
  }
  // The blocks the splits will take: one per full node from the leaf up, two for a full root.
  int needed = 0;
  for (int i = leaf; i >= 0 && WorkBlock(path.node[i])[kCount] == t.order; --i) needed += i == 0 ? 2 : 1;
  if (needed == path.levels + 1 && path.levels == kBTreeMaxLevels) return 0;
  std::array<int, kBTreeMaxLevels + 1> pool{};
  const int words = t.order * t.stride + kEntries;
  for (int n = 0; n < needed; ++n) {
    AllocWords(words, pool[n]);
    if (pool[n] == 0) {
      for (int m = 0; m < n; ++m) FreeWords(pool[m]);
      return 0;
    }
  }
  int used = 0;
  const int count = place(t, path, leaf, position, e.data(), pool.data(), used);
  inserted = true;
  return count;
}

// Exact search; a negative sequence matches any equal entry.
void BTRGET(BTreeHandle handle, std::span<const std::int32_t> key, int& sequence,
            std::span<std::int32_t> record, bool& found) {
  Tree t = open_tree(handle, "BTRGET");
  need(key.size(), t.k, "BTRGET");
  need(record.size(), t.r, "BTRGET");
  BTreePath path;
  int position = 0;
  std::span<std::int32_t> leaf = search(t, key.data(), std::max(sequence, 0), path, position, found);
  if (!found) return;
  const std::int32_t* e = entry(leaf, t, position);
  sequence = e[t.k];
  std::copy_n(e + t.k + 1, t.r, record.begin());
}

// The lowest entry: the first of the leftmost leaf.
void BTRFST(BTreeHandle handle, std::span<std::int32_t> key, int& sequence, std::span<std::int32_t> record,
            bool& found) {
  Tree t = open_tree(handle, "BTRFST");
  need(key.size(), t.k, "BTRFST");
  need(record.size(), t.r, "BTRFST");
  int node = t.root;
  for (int level = WorkBlock(node)[kLevel]; level > 1; --level) node = child(t, node, 1);
  found = WorkBlock(node)[kCount] > 0;
  if (found) copy_out(t, node, 1, key, sequence, record);
}

// The entry after key and sequence, from the next leaf when this one has no more.
void BTRNXT(BTreeHandle handle, std::span<std::int32_t> key, int& sequence, std::span<std::int32_t> record,
            bool& found) {
  Tree t = open_tree(handle, "BTRNXT");
  need(key.size(), t.k, "BTRNXT");
  need(record.size(), t.r, "BTRNXT");
  BTreePath path;
  int position = 0;
  search(t, key.data(), sequence, path, position, found);
  int leaf = path.node[path.levels - 1];
  int next = position + 1;
  if (next > WorkBlock(leaf)[kCount]) {
    leaf = WorkBlock(leaf)[kLevelNext];
    next = 1;
  }
  found = leaf != 0;
  if (found) copy_out(t, leaf, next, key, sequence, record);
}

// Removes one entry; nodes that become empty are freed (all but the root).
bool BTRDEL(BTreeHandle handle, std::span<const std::int32_t> key, int sequence) {
  Tree t = open_tree(handle, "BTRDEL");
  need(key.size(), t.k, "BTRDEL");
  BTreePath path;
  int position = 0;
  bool found = false;
  search(t, key.data(), sequence, path, position, found);
  if (!found) return false;
  for (int i = path.levels - 1, p = position;; p = path.position[--i]) {
    int node = path.node[i];
    auto w = WorkBlock(node);
    int count = w[kCount];
    std::copy(entry(w, t, p + 1), entry(w, t, count + 1), entry(w, t, p));
    std::fill(entry(w, t, count), entry(w, t, count + 1), 0);
    w[kCount] = --count;
    if (count > 0) {
      if (p == 1) renew_first(t, path, i);
      return true;
    }
    if (i == 0) {
      w[kLevel] = 1;
      return true;
    }
    unlink_level(t, path, i);
    unlink_ring(node);
    FreeWords(node);
  }
}

// The search that the others use.
void BTRSRC(BTreeHandle handle, std::span<const std::int32_t> key, int sequence, BTreePath& path,
            int& position, bool& found) {
  Tree t = open_tree(handle, "BTRSRC");
  need(key.size(), t.k, "BTRSRC");
  search(t, key.data(), sequence, path, position, found);
}

// Compares a search key and sequence with an entry's.
int BTRCMP(std::span<const std::int32_t> entry_key, int entry_sequence,
           std::span<const std::int32_t> search_key, int search_sequence, int k) {
  k = std::max(k, 0);
  need(entry_key.size(), k, "BTRCMP");
  need(search_key.size(), k, "BTRCMP");
  return compare(entry_key.data(), entry_sequence, search_key.data(), search_sequence, k);
}

// Frees the nodes along the ring, then the header.
void BTRFRE(BTreeHandle& handle) {
  if (handle == 0) return;
  Tree t = open_tree(handle, "BTRFRE");
  for (int block = WorkBlock(t.header)[kRingNext]; block != t.header;) {
    int next = WorkBlock(block)[kRingNext];
    FreeWords(block);
    block = next;
  }
  FreeWords(handle);
}

// The module's version routine.
void VRSBTR(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "QUIRNA", " ", "2.1-04",
                    "May 13 2014");
}

}  // namespace korval
