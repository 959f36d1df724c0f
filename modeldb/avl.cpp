// AVL trees built from data instances.
//
// A node is an instance of r + s + 8 data words: parent, side (-1 left, 1
// right, 0 root or outside a tree), left child, right child, left height,
// right height, key length r, data length s, then the r key words and the s
// words of the node's own data. A node is named by its handle, the instance
// pointer + 8. A tree head is an instance of one word holding the root handle.
//
// No pool address is kept across a call that may take a buffer: every node is
// read and written through BUFDAT at the moment it is needed, so that a
// rotation never needs more than one data buffer at a time and the routines
// run in the smallest pool.
//
// Every word read from a node is checked before it is used: handles by
// BUFDAT and by the parent/child links they must match, side words, heights
// and key lengths against the node's length. Descents and climbs are bounded
// by the height an AVL tree can reach, so a corrupt file ends in a stop.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "modeldb/fsstate.h"
#include "modeldb/togrim.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kHeaderWords = kAvlHeaderWords;
// No AVL tree that fits a directory reaches this height; a longer path is a corrupt file.
constexpr int kMaxHeight = 64;
// The smallest valid handle: the pointer of an instance starts at 1.
constexpr int kMinHandle = 1 + kHeaderWords;

// The slot of the cross-call table that remembers where the node with handle h was.
AvlPlace& known_place(int h) {
  return fs_state().avl_places[(static_cast<std::uint32_t>(h) * 0x9E3779B1u >> 16) % kAvlPlaces];
}

// The AVL message, then a system error naming the routine.
[[noreturn]] void avl_stop(int code, std::string_view routine) {
  AVLMSG(code);
  SYSERR(routine);
}

// Whether words position to position + count - 1 of the instance whose data word 0 is at address
// (length words) pass the accessors' range check.
[[gnu::always_inline]] inline bool words_inside(int address, int position, int count, int length) {
  if (count <= 0 || position < 0 || address < 1 || static_cast<long long>(position) + count > length) return false;
  // Both ends are at least 1 here: the record of each is a shift of the unsigned word offset.
  const auto first = static_cast<std::uint64_t>(address) - 1;
  const std::uint64_t last = first + static_cast<std::uint64_t>(position) + static_cast<std::uint64_t>(count) - 1;
  return last < static_cast<std::uint64_t>(fs_state().nbuf) * kRecordWords &&
         first / kRecordWords == last / kRecordWords;
}

// GEINAR of a node's words, copied here when they pass its check (GEINAR itself meets a failure).
// Inlined so that a call with a constant count copies without a library call.
[[gnu::always_inline]] inline void get_words(int address, int position, int length, std::span<std::int32_t> values,
                                             int count) {
  if (!words_inside(address, position, count, length) || values.size() < static_cast<std::size_t>(count)) {
    GEINAR(address, position, length, values, count);
    return;
  }
  std::copy_n(fs_state().pool.data() + address + position, count, values.data());
}

// PUINAR of a node's words, written here when they pass its check (PUINAR itself meets a failure).
[[gnu::always_inline]] inline void put_words(int address, int position, int length,
                                             std::span<const std::int32_t> values, int count) {
  if (!words_inside(address, position, count, length) || values.size() < static_cast<std::size_t>(count)) {
    PUINAR(address, position, length, values, count);
    return;
  }
  std::copy_n(values.data(), count, fs_state().pool.data() + address + position);
  mark_modified((address + position - 1) / kRecordWords + 1);
}

// Compares two keys word by word as signed integers; a prefix is smaller.
int compare_keys(std::span<const std::int32_t> a, std::span<const std::int32_t> b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] < b[i]) return -1;
    if (a[i] > b[i]) return 1;
  }
  if (a.size() < b.size()) return -1;
  if (a.size() > b.size()) return 1;
  return 0;
}

// The key words of one node: on the stack for keys of up to kShortKey words, so that inserting a
// node takes no heap memory.
class KeyWords {
 public:
  static constexpr std::size_t kShortKey = 8;
  void resize(std::size_t n) {
    if (n > kShortKey) long_.resize(n);
    size_ = n;
  }
  std::span<std::int32_t> words() { return {size_ > kShortKey ? long_.data() : short_.data(), size_}; }
  std::span<const std::int32_t> words() const {
    return {size_ > kShortKey ? long_.data() : short_.data(), size_};
  }

 private:
  std::array<std::int32_t, kShortKey> short_{};
  std::vector<std::int32_t> long_;
  std::size_t size_ = 0;
};

// The header words of one node as read from the file.
struct Node {
  int handle = -1;
  int length = 0;
  std::array<std::int32_t, kHeaderWords> w{};

  int parent() const { return w[0]; }
  int side() const { return w[1]; }
  int left() const { return w[2]; }
  int right() const { return w[3]; }
  int key_length() const { return w[6]; }
  int data_length() const { return w[7]; }
  std::int32_t& child(int s) { return w[s < 0 ? 2 : 3]; }
  int child(int s) const { return w[s < 0 ? 2 : 3]; }
  std::int32_t& height(int s) { return w[s < 0 ? 4 : 5]; }
  int height(int s) const { return w[s < 0 ? 4 : 5]; }
  // The height of the subtree this node heads.
  int tall() const { return 1 + std::max(w[4], w[5]); }
  void set_up(int parent, int side) {
    w[0] = parent;
    w[1] = side;
  }
};

// The node and tree operations of one routine call: the type and the routine named in stops.
class Avl {
 public:
  Avl(int type, std::string_view routine) : type_(type), routine_(routine) {}

  [[noreturn]] void corrupt() const { avl_stop(-6, routine_); }

  // Reads and checks the header of the node with handle h; key receives its key words and at the
  // pool address of its word 0.
  Node load(int h, std::vector<std::int32_t>* key = nullptr, int* at = nullptr) const {
    if (h < kMinHandle) corrupt();
    Node n;
    n.handle = h;
    const int address = locate(h, n.length);
    if (at != nullptr) *at = address;
    if (n.length < kHeaderWords) corrupt();
    get_words(address, 0, n.length, n.w, kHeaderWords);
    check(n);
    if (key != nullptr) {
      key->resize(static_cast<std::size_t>(n.key_length()));
      get_words(address, kHeaderWords, n.length, *key, n.key_length());
    }
    return n;
  }

  // Reads and checks the header of the node with handle h, and its key words into key.
  Node load(int h, KeyWords& key) const {
    int address = 0;
    Node n = load(h, nullptr, &address);
    key.resize(static_cast<std::size_t>(n.key_length()));
    get_words(address, kHeaderWords, n.length, key.words(), n.key_length());
    return n;
  }

  // Reads and checks the header of the node with handle h, and appends its key and own data words
  // to words.
  Node load_with_words(int h, std::vector<std::int32_t>& words) const {
    if (h < kMinHandle) corrupt();
    Node n;
    n.handle = h;
    const int address = locate(h, n.length);
    if (n.length < kHeaderWords) corrupt();
    GEINAR(address, 0, n.length, n.w, kHeaderWords);
    check(n);
    const std::size_t at = words.size();
    const int count = n.key_length() + n.data_length();
    words.resize(at + static_cast<std::size_t>(std::max(count, 0)));
    GEINAR(address, kHeaderWords, n.length, std::span<std::int32_t>(words).subspan(at), count);
    return n;
  }

  // Loads the child of p on side s and checks that it names p as its parent on that side.
  Node load_child(const Node& p, int s, std::vector<std::int32_t>* key = nullptr) const {
    Node c = load(p.child(s), key);
    if (c.parent() != p.handle || c.side() != s) corrupt();
    return c;
  }

  // Loads the parent of c and checks that it has c as its child on c's side.
  Node load_parent(const Node& c) const {
    Node p = load(c.parent());
    if (p.child(c.side()) != c.handle) corrupt();
    return p;
  }

  // Writes the link and height words 0-5 of a node.
  void store(const Node& n) const {
    int length = 0;
    const int address = locate(n.handle, length);
    put_words(address, 0, length, std::span<const std::int32_t>(n.w.data(), 6), 6);
  }

  // Sets the parent and side words of node h.
  void set_up(int h, int parent, int side) const {
    Node n = load(h);
    n.set_up(parent, side);
    store(n);
  }

  // The root handle held by a tree head.
  int root(int tree) const {
    int address = 0, length = 0;
    BUFDAT(type_, tree, address, length);
    std::int32_t value = 0;
    GEINVA(address, 0, length, value);
    if (value != -1 && value < kMinHandle) corrupt();
    return value;
  }

  void set_root(int tree, int value) const {
    int address = 0, length = 0;
    BUFDAT(type_, tree, address, length);
    PUINVA(address, 0, length, value);
  }

  // Loads the root and checks that it is one.
  Node load_root(int h) const {
    Node n = load(h);
    if (n.parent() != -1) corrupt();
    return n;
  }

  // Puts replacement where old was below parent (or at the root when parent is -1).
  void relink(int tree, int parent, int side, int old, int replacement) const {
    if (parent == -1) {
      if (root(tree) != old) corrupt();
      set_root(tree, replacement);
      return;
    }
    Node p = load(parent);
    if (p.child(side) != old) corrupt();
    p.child(side) = replacement;
    store(p);
  }

  // Walks down from the root: found is the node with an equal key, last the last node visited,
  // last_side the side below last where the key would hang.
  // Searches the tree for key: found the node with an equal key or -1, last the last node visited
  // and last_side the side taken there; next (when given) receives the key of the last node where
  // the descent went left, the smallest key above key's place, and bounded whether there is one.
  void search(std::span<const std::int32_t> key, int tree, int& last, int& found, int& last_side,
              std::vector<std::int32_t>* next = nullptr, bool* bounded = nullptr) const {
    last = -1;
    found = -1;
    last_side = 0;
    if (bounded != nullptr) *bounded = false;
    int h = root(tree);
    int parent = -1, side = 0;
    std::vector<std::int32_t> node_key;
    for (int depth = 0; h != -1; ++depth) {
      if (depth >= kMaxHeight) corrupt();
      Node n = load(h, &node_key);
      if (n.parent() != parent || n.side() != side) corrupt();
      last = h;
      int c = compare_keys(key, node_key);
      if (c == 0) {
        found = h;
        return;
      }
      side = c < 0 ? -1 : 1;
      last_side = side;
      if (side < 0 && next != nullptr && bounded != nullptr) {
        *next = node_key;
        *bounded = true;
      }
      parent = h;
      h = n.child(side);
    }
  }

  // The leftmost node of the subtree headed by n.
  int leftmost(Node n) const {
    for (int depth = 0; n.left() != -1; ++depth) {
      if (depth >= kMaxHeight) corrupt();
      n = load_child(n, -1);
    }
    return n.handle;
  }

  // Rotates at node x, whose two heights differ by 2; returns the new top of the subtree and
  // its height.
  std::pair<int, int> rotate(int tree, int x) const { return rotate(tree, load(x)); }

  // The rotation at a node as it is to be written. below, when given, is a node as it was just
  // written; it stands in for x's taller child when it is that child, which then is not read again.
  std::pair<int, int> rotate(int tree, Node X, const Node* below = nullptr) const {
    const int x = X.handle;
    int S = X.height(-1) > X.height(1) ? -1 : 1;
    int T = -S;
    if (X.height(S) - X.height(T) != 2) corrupt();
    Node C;
    if (below != nullptr && below->handle == X.child(S)) {
      C = *below;
      if (C.parent() != x || C.side() != S) corrupt();
    } else {
      C = load_child(X, S);
    }
    int parent = X.parent(), xside = X.side();
    int top = -1;
    if (C.height(S) >= C.height(T)) {
      // Single rotation: c takes x's place, x becomes c's T-child.
      int moved = C.child(T);
      X.child(S) = moved;
      X.height(S) = C.height(T);
      X.set_up(C.handle, T);
      C.child(T) = x;
      C.height(T) = X.tall();
      C.set_up(parent, xside);
      store(X);
      store(C);
      if (moved != -1) set_up(moved, x, S);
      top = C.handle;
      relink(tree, parent, xside, x, top);
      return {top, C.tall()};
    }
    // Double rotation: c's T-child g takes x's place with x and c as its children.
    Node G = load_child(C, T);
    int g_s = G.child(S), g_t = G.child(T);
    X.child(S) = g_t;
    X.height(S) = G.height(T);
    X.set_up(G.handle, T);
    C.child(T) = g_s;
    C.height(T) = G.height(S);
    C.set_up(G.handle, S);
    G.child(T) = x;
    G.height(T) = X.tall();
    G.child(S) = C.handle;
    G.height(S) = C.tall();
    G.set_up(parent, xside);
    store(X);
    store(C);
    store(G);
    if (g_t != -1) set_up(g_t, x, S);
    if (g_s != -1) set_up(g_s, C.handle, T);
    top = G.handle;
    relink(tree, parent, xside, x, top);
    return {top, G.tall()};
  }

  // After an insertion below x on side: x's child there becomes child with height h; the heights
  // above are brought up to date, with at most one rotation.
  // at_x, when given, is x as it was just read. Each node climbed through is written once: its
  // words are held until the step above has decided whether a rotation changes them again.
  void rebalance_insert(int tree, int x, int side, int child, int h, const Node* at_x = nullptr) const {
    bool first = true;
    Node below;  // the node climbed through last, not yet written (handle -1: none)
    for (int step = 0;; ++step) {
      if (step >= kMaxHeight) corrupt();
      Node X = first && at_x != nullptr ? *at_x : load(x);
      if (first) {
        if (X.child(side) != -1) corrupt();
        X.child(side) = child;
        first = false;
      } else if (X.child(side) != child) {
        corrupt();
      }
      X.height(side) = h;
      int l = X.height(-side);
      if (h > l + 1) {
        // The rotation writes x and, when it is the child it moves, the node below.
        if (below.handle != -1 && below.handle != X.child(side)) store(below);
        rotate(tree, X, below.handle != -1 ? &below : nullptr);
        return;
      }
      if (below.handle != -1) store(below);
      if (l >= h || X.parent() == -1) {
        store(X);
        return;
      }
      h += 1;
      below = X;
      child = x;
      side = X.side();
      x = X.parent();
    }
  }

  // After a removal below x on side: x's child there, old_child, becomes child with height h
  // (old_first, when above 0, is x's height before the change); rotates where needed and goes on
  // upward while a subtree's height changed.
  void rebalance_remove(int tree, int x, int side, int old_child, int child, int h, int old_first) const {
    bool first = true;
    for (int step = 0;; ++step) {
      if (step >= kMaxHeight) corrupt();
      Node X = load(x);
      int old = X.tall();
      if (first) {
        if (X.child(side) != old_child) corrupt();
        X.child(side) = child;
        if (old_first > 0) old = old_first;
        first = false;
      } else if (X.child(side) != child) {
        corrupt();
      }
      X.height(side) = h;
      store(X);
      int top = x, now = X.tall();
      if (std::abs(X.height(-1) - X.height(1)) >= 2) std::tie(top, now) = rotate(tree, X);
      if (now == old || X.parent() == -1) return;
      child = top;
      h = now;
      side = X.side();
      x = X.parent();
    }
  }

  // Climbs from node n to the top of its tree and checks that the top is the root of tree.
  void check_member(Node n, int tree) const {
    for (int step = 0; n.parent() != -1; ++step) {
      if (step >= kMaxHeight) corrupt();
      n = load_parent(n);
    }
    if (root(tree) != n.handle) corrupt();
  }

  // Forgets the addresses kept by locate (after a call that may make or delete instances).
  void forget_places() const {
    for (Place& p : places_) p.handle = -1;
  }

 private:
  // The pool address and length of the node with handle h, as BUFDAT gives them. The nodes one call
  // reached last are kept with their addresses while no buffer of the pool changes hands (the
  // routines here make and delete no instance between their reads), so that a rotation does not ask
  // BUFDAT again for the nodes it has just read.
  int locate(int h, int& length) const {
    if (turnover_ != fs_state().turnover) {
      forget_places();
      turnover_ = fs_state().turnover;
    }
    for (const Place& p : places_)
      if (p.handle == h) {
        length = p.length;
        return p.address;
      }
    int address = 0;
    // A node that an earlier call reached is where it was while its place holds.
    AvlPlace& known = known_place(h);
    if (known.type == type_ && known.handle == h && place_holds(known.place)) {
      address = known.place.address;
      length = known.place.length;
    } else {
      BUFDAT(type_, h - kHeaderWords, address, length);
      if (turnover_ != fs_state().turnover) {  // the lookup took a buffer: what was kept may be elsewhere now
        forget_places();
        turnover_ = fs_state().turnover;
      }
      known = {type_, h, pool_place(address, length)};
    }
    places_[next_place_] = {h, address, length};
    next_place_ = (next_place_ + 1) % places_.size();
    return address;
  }

  struct Place {
    int handle = -1, address = 0, length = 0;
  };
  mutable std::array<Place, 8> places_{};
  mutable std::size_t next_place_ = 0;
  mutable std::uint64_t turnover_ = 0;

  // The consistency rules of a node's header words.
  void check(const Node& n) const {
    const auto& w = n.w;
    for (int k : {0, 2, 3})
      if ((w[k] != -1 && w[k] < kMinHandle) || w[k] == n.handle) corrupt();
    if (w[1] < -1 || w[1] > 1 || (w[0] == -1) != (w[1] == 0)) corrupt();
    for (int s : {-1, 1}) {
      int h = n.height(s);
      if (h < 0 || h > kMaxHeight || (n.child(s) == -1) != (h == 0)) corrupt();
    }
    if (w[6] < 0 || w[7] < 0 || std::int64_t{kHeaderWords} + w[6] + w[7] > std::int64_t{n.length}) corrupt();
  }

  int type_;
  std::string_view routine_;
};

}  // namespace

// Creates an empty AVL tree head: one data word holding the root handle -1.
void AVLTRE(int type, int& tree, int& status) {
  tree = NEWDAT(type, 1, status);
  if (tree == -1) return;
  int address = 0, length = 0;
  BUFDAT(type, tree, address, length);
  PUINVA(address, 0, length, -1);
}

// Creates a node outside any tree with its key words and s zeroed data words.
void AVLNOD(int type, std::span<const std::int32_t> keys, int r, int s, int& handle, int& status,
            MadeInstance& made) {
  handle = -1;
  if (r < 0 || s < 0 || static_cast<std::size_t>(r) > keys.size() || r > kRecordWords || s > kRecordWords)
    avl_stop(-6, "AVLNOD");
  int pointer = NEWDAT(type, r + s + kHeaderWords, status, made);
  if (pointer == -1) return;
  const std::array<std::int32_t, kHeaderWords> header{-1, 0, -1, -1, 0, 0, r, s};
  put_words(made.address, 0, made.length, header, kHeaderWords);
  put_words(made.address, kHeaderWords, made.length, keys.first(static_cast<std::size_t>(r)), r);
  handle = pointer + kHeaderWords;
  // The node is mostly put into a tree next: that finds it here while the place holds.
  known_place(handle) = {type, handle, pool_place(made.address, made.length)};
}

void AVLNOD(int type, std::span<const std::int32_t> keys, int r, int s, int& handle, int& status) {
  MadeInstance made;
  AVLNOD(type, keys, r, s, handle, status, made);
}

namespace {

// The entry of the current directory's tree of type, or nullptr.
AvlTail* tail_of(int type, int tree) {
  TogrimState& s = fs_state();
  if (s.current_buffer < 1) return nullptr;
  for (AvlTail& t : s.avl_tails)
    if (t.tree == tree && t.type == type && t.directory == s.current_word &&
        t.unit == s.unit[ix(s.current_buffer)])
      return &t;
  return nullptr;
}

// Notes node, with key, as the one the current directory's tree of type took last, and the key
// that follows it there (bounded false: none).
void note_tail(int type, int tree, int node, std::span<const std::int32_t> key, bool bounded,
               const std::vector<std::int32_t>& next) {
  TogrimState& s = fs_state();
  if (s.current_buffer < 1) return;
  AvlTail* t = tail_of(type, tree);
  if (t == nullptr) {
    t = &s.avl_tails[ix(s.next_avl_tail)];
    s.next_avl_tail = (s.next_avl_tail + 1) % kAvlTails;
  }
  t->unit = s.unit[ix(s.current_buffer)];
  t->directory = s.current_word;
  t->type = type;
  t->tree = tree;
  t->node = node;
  t->key.assign(key.begin(), key.end());
  t->bounded = bounded;
  t->next.assign(next.begin(), next.end());
}

// The node behind which key goes, from the tree's last node: that node when key lies between its
// key and the one that follows it and the node has no right child, as a descent would find it;
// -1 otherwise. last (when given) receives that node as read.
int place_behind_tail(const Avl& avl, const AvlTail* tail, std::span<const std::int32_t> key,
                      Node* last = nullptr) {
  if (tail == nullptr || compare_keys(key, tail->key) <= 0) return -1;
  if (tail->bounded && compare_keys(key, tail->next) >= 0) return -1;
  KeyWords last_key;
  Node read = avl.load(tail->node, last_key);
  if (last != nullptr) *last = read;
  return read.right() == -1 && std::ranges::equal(last_key.words(), tail->key) ? tail->node : -1;
}

// Forgets the largest node of the tree of type (its links are about to change otherwise).
void forget_tail(int type, int tree) {
  if (AvlTail* t = tail_of(type, tree)) t->tree = -1;
}

}  // namespace

// Inserts a node into a tree; status -100 leaves the tree unchanged when its key is there. A key
// between the key of the node the tree took last and the key that follows it goes in behind that
// node at once, where the descent from the root would put it: a tree that grows at its right end
// or at one place inside takes its nodes without descents.
void AVLINI(int type, int node, int tree, int& status) {
  status = 0;
  if (node == -1) avl_stop(-1, "AVLINI");
  if (tree == -1) avl_stop(-2, "AVLINI");
  const Avl avl(type, "AVLINI");
  KeyWords key_words;
  Node n = avl.load(node, key_words);
  const std::span<const std::int32_t> key = key_words.words();
  // A node still linked would leave its old tree pointing at it.
  if (n.parent() != -1 || n.left() != -1 || n.right() != -1) avl_stop(-3, "AVLINI");
  Node last_node;
  if (const int behind = place_behind_tail(avl, tail_of(type, tree), key, &last_node); behind != -1) {
    n.set_up(behind, 1);
    avl.store(n);
    avl.rebalance_insert(tree, behind, 1, node, 1, &last_node);
    // The new node is the tree's last one now; the key that follows it is the one that followed
    // the node it went in behind. (The rebalancing reads and writes nodes only: the entry stays.)
    if (AvlTail* tail = tail_of(type, tree)) {
      tail->node = node;
      tail->key.assign(key.begin(), key.end());
    }
    return;
  }
  int last = -1, found = -1, side = 0;
  bool bounded = false;
  std::vector<std::int32_t> next;
  avl.search(key, tree, last, found, side, &next, &bounded);
  if (found != -1) {
    status = kAvlDuplicate;
    return;
  }
  note_tail(type, tree, node, key, bounded, next);
  if (last == -1) {
    avl.set_root(tree, node);
    return;
  }
  n.set_up(last, side);
  avl.store(n);
  avl.rebalance_insert(tree, last, side, node, 1);
}

// Copies a node's key words; count is the capacity on entry and the key length on return.
void AVLKEY(int type, int node, std::span<std::int32_t> keys, int& count) {
  if (node == -1) avl_stop(-1, "AVLKEY");
  const Avl avl(type, "AVLKEY");
  std::vector<std::int32_t> key;
  Node n = avl.load(node, &key);
  int r = n.key_length();
  if (count < r || keys.size() < static_cast<std::size_t>(r)) avl_stop(-4, "AVLKEY");
  std::copy(key.begin(), key.end(), keys.begin());
  count = r;
}

// Removes a node from its tree, replacing it from its taller side, and rebalances.
void AVLREM(int type, int node, int tree) {
  if (node == -1) avl_stop(-1, "AVLREM");
  if (tree == -1) avl_stop(-2, "AVLREM");
  forget_tail(type, tree);
  const Avl avl(type, "AVLREM");
  Node n = avl.load(node);
  // A node of another tree, or of none, must not empty or damage this one.
  avl.check_member(n, tree);
  if (n.left() == -1 && n.right() == -1) {
    if (n.parent() == -1)
      avl.set_root(tree, -1);
    else
      avl.rebalance_remove(tree, n.parent(), n.side(), node, -1, 0, 0);
  } else {
    int d = n.height(-1) > n.height(1) ? -1 : 1;  // the taller side gives the replacement
    int o = -d;
    Node y = avl.load_child(n, d);
    for (int depth = 0; y.child(o) != -1; ++depth) {
      if (depth >= kMaxHeight) avl.corrupt();
      y = avl.load_child(y, o);
    }
    int own = y.child(d), own_height = y.height(d);
    bool direct = y.parent() == node;
    int y_parent = y.parent(), y_side = y.side();
    // The replacement takes the node's place.
    y.set_up(n.parent(), n.side());
    y.child(o) = n.child(o);
    y.height(o) = n.height(o);
    y.child(d) = direct ? own : n.child(d);
    y.height(d) = direct ? own_height : n.height(d);
    avl.store(y);
    if (n.child(o) != -1) avl.set_up(n.child(o), y.handle, o);
    if (!direct) avl.set_up(n.child(d), y.handle, d);
    avl.relink(tree, n.parent(), n.side(), node, y.handle);
    if (direct) {
      avl.rebalance_remove(tree, y.handle, d, own, own, own_height, n.tall());
    } else {
      // The replacement's own child takes the replacement's old place.
      if (own != -1) avl.set_up(own, y_parent, y_side);
      avl.rebalance_remove(tree, y_parent, y_side, y.handle, own, own_height, 0);
    }
  }
  n.w = {-1, 0, -1, -1, 0, 0, n.key_length(), n.data_length()};
  avl.store(n);
}

// Deletes a node that is in no tree; a none handle does nothing.
void AVLDEL(int type, int& node) {
  if (node == -1) return;
  const Avl avl(type, "AVLDEL");
  Node n = avl.load(node);
  if (n.parent() != -1 || n.left() != -1 || n.right() != -1) avl_stop(-3, "AVLDEL");
  DELDAT(type, node - kHeaderWords);
  node = -1;
}

// Deletes every node of a tree, children first, then its head; a none tree does nothing.
void AVLDTR(int type, int& tree) {
  if (tree == -1) return;
  forget_tail(type, tree);
  const Avl avl(type, "AVLDTR");
  int h = avl.root(tree);
  int parent = -1, side = 0;
  while (h != -1) {
    Node n = avl.load(h);
    if (n.parent() != parent || n.side() != side) avl.corrupt();
    if (n.left() != -1 || n.right() != -1) {
      parent = h;
      side = n.left() != -1 ? -1 : 1;
      h = n.child(side);
      continue;
    }
    DELDAT(type, h - kHeaderWords);
    if (n.parent() == -1) break;
    // Unhook the deleted leaf and go on from its parent.
    Node p = avl.load_parent(n);
    p.child(n.side()) = -1;
    p.height(n.side()) = 0;
    avl.store(p);
    h = p.handle;
    parent = p.parent();
    side = p.side();
  }
  DELDAT(type, tree);
  tree = -1;
}

// Searches a tree for a key: found the node with an equal key or -1, last the last node visited.
void AVLSRC(int type, std::span<const std::int32_t> keys, int r, int& last, int& found, int tree) {
  if (tree == -1) avl_stop(-2, "AVLSRC");
  if (r < 0 || static_cast<std::size_t>(r) > keys.size()) avl_stop(-6, "AVLSRC");
  const Avl avl(type, "AVLSRC");
  const std::span<const std::int32_t> key = keys.first(static_cast<std::size_t>(r));
  // A key that would go in behind the tree's last node is not there: the descent would end there.
  if (const int behind = place_behind_tail(avl, tail_of(type, tree), key); behind != -1) {
    last = behind;
    found = -1;
    return;
  }
  int side = 0;
  avl.search(key, tree, last, found, side);
}

// The first node of a tree in key order (-1 for an empty tree).
void AVLFST(int type, int& first, int tree) {
  if (tree == -1) avl_stop(-2, "AVLFST");
  const Avl avl(type, "AVLFST");
  int h = avl.root(tree);
  first = h == -1 ? -1 : avl.leftmost(avl.load_root(h));
}

// The next node in key order (-1 after the last).
void AVLNXT(int type, int node, int& next) {
  if (node == -1) avl_stop(-1, "AVLNXT");
  const Avl avl(type, "AVLNXT");
  Node n = avl.load(node);
  if (n.right() != -1) {
    next = avl.leftmost(avl.load_child(n, 1));
    return;
  }
  for (int step = 0; n.side() == 1; ++step) {
    if (step >= kMaxHeight) avl.corrupt();
    n = avl.load_parent(n);
  }
  next = n.side() == 0 ? -1 : avl.load_parent(n).handle;
}

// Walks a tree in key order: down the left links, keeping the path, each node read once with its
// key and data and checked against its parent as the other walks check it.
void AVLWLK(
    int type, int tree,
    const std::function<void(int, std::span<const std::int32_t>, std::span<const std::int32_t>)>& visit) {
  if (tree == -1) avl_stop(-2, "AVLWLK");
  const Avl avl(type, "AVLWLK");
  struct Held {
    int handle;
    int right;
    std::size_t at;  // where its key and own data begin in words
    int key_length;
  };
  std::vector<Held> path;
  std::vector<std::int32_t> words;  // the key and own data of the nodes on the path, in path order
  auto descend = [&](int h, int parent, int side) {
    for (; h != -1; side = -1) {
      if (path.size() >= static_cast<std::size_t>(kMaxHeight)) avl.corrupt();
      const std::size_t at = words.size();
      Node n = avl.load_with_words(h, words);
      if (n.parent() != parent || n.side() != side) avl.corrupt();
      path.push_back(Held{h, n.right(), at, n.key_length()});
      parent = h;
      h = n.left();
    }
  };
  descend(avl.root(tree), -1, 0);
  while (!path.empty()) {
    const Held held = path.back();
    path.pop_back();
    const std::span<const std::int32_t> all = std::span<const std::int32_t>(words).subspan(held.at);
    visit(held.handle, all.first(static_cast<std::size_t>(held.key_length)),
          all.subspan(static_cast<std::size_t>(held.key_length)));
    avl.forget_places();  // the visit may have made or deleted instances
    words.resize(held.at);
    // The right subtree comes next.
    if (held.right != -1) descend(held.right, held.handle, 1);
  }
}

// The address and length of a node (as BUFDAT gives them) and the position of its own data.
void AVLDAT(int type, int node, int& address, int& length, int& position) {
  if (node == -1) avl_stop(-1, "AVLDAT");
  Node n = Avl(type, "AVLDAT").load(node, nullptr, &address);
  length = n.length;
  position = kHeaderWords + n.key_length();
}

}  // namespace korval
