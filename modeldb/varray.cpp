// Virtual arrays: integer or pointer arrays of any length kept in the model
// file as a tree of instances of one data type (230 unless the caller names
// another), reached through 25 slots.
//
// Instance layout (data words from 0; record length = capacity + 3):
//   word 0    reserved, 0
//   word 1    first index e covered by the instance
//   word 2    step g: the indexes one entry covers (1 in a leaf, capacity^level above)
//   word 3..  the capacity k entries: values in a leaf, pointers to lower instances in an
//             inner instance (IPNONE where no lower instance exists yet)
// Entry j (from 0) covers the indexes e + j g to e + (j + 1) g - 1, so the value of index i in a
// leaf is word i - e + 3.
//
// Index arithmetic works on the offset u = i - 1 taken modulo 2^32, so that every int index can be
// reached without overflow: an instance of step g starts at a multiple of g k in u (index 1 opens
// the first leaf), and an instance whose coverage g k reaches 2^32 covers every index. The step is
// kept as the unsigned bit pattern of its word (with the capacity of 50 it stays below 2^31).
//
// Growth: an index outside the root's range puts a new level above the root. The root pointer is
// the array's handle (the slot keeps it, RELARR returns it, callers store it), so the root's words
// move into a new child instance and the root instance itself becomes the new top. Lower levels
// are created only along the path to the index put, so sparse arrays stay small.
//
// The root stays fixed in the buffer pool while its slot is in use, so its address is held in
// the slot; every other instance is addressed again after each call that may take a buffer. The
// slot's two working words remember the last leaf reached (its pointer, 0 for none, and its first
// index), checked against the leaf's own words before it is used.
#include <cstdint>
#include <string_view>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kNewCapacity = kArrayNewCapacity;  // values of an instance of a new array
constexpr int kHeaderWords = kArrayEntryWord;    // record length - capacity
constexpr int kFirstWord = kArrayFirstWord;
constexpr int kStepWord = kArrayStepWord;
constexpr int kEntryWord = kArrayEntryWord;

// The offset of an index: index - 1 modulo 2^32.
std::uint64_t offset_of(int index) {
  return static_cast<std::uint32_t>(static_cast<std::uint32_t>(index) - 1u);
}

// The index of an offset.
std::int32_t index_of(std::uint64_t offset) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(offset + 1));
}

// An instance made addressable, with its first offset and step.
struct Node {
  int pointer = IPNONE;
  int address = 0;
  int length = 0;
  std::uint64_t first = 0;
  std::uint64_t step = 0;
};

// The slot of a routine's call: a slot outside 1-25 or not in use stops naming the routine.
ArraySlot& used_slot(int slot, std::string_view routine) {
  if (slot < 1 || slot > kArraySlots) {
    MSGPUT("ILLEGAL INDEX. OUTSIDE SCOPE");
    SYSERR(routine);
  }
  ArraySlot& s = pg_state().arrays[static_cast<std::size_t>(slot)];
  if (!s.in_use) {
    MSGPUT("ILLEGAL INDEX. NOT USED");
    SYSERR(routine);
  }
  return s;
}

// Addresses an instance of the slot's array and reads its first index and step; a step of 0 (a
// damaged instance) stops naming routine.
Node address(const ArraySlot& s, int pointer, std::string_view routine) {
  Node n;
  n.pointer = pointer;
  if (pointer == s.root) {
    n.address = s.root_address;
    n.length = s.root_length;
  } else {
    BUFDAT(s.type, pointer, n.address, n.length);
  }
  std::int32_t first = 0, step = 0;
  GEINVA(n.address, kFirstWord, n.length, first);
  GEINVA(n.address, kStepWord, n.length, step);
  n.first = offset_of(first);
  n.step = static_cast<std::uint32_t>(step);
  if (n.step == 0) pg_illegal_value("ISTEP", step, routine);
  return n;
}

// Whether an instance covers an offset.
bool covers(const Node& n, std::uint64_t u, int capacity) {
  return u >= n.first && u - n.first < n.step * static_cast<std::uint64_t>(capacity);
}

// The words of a new instance: first offset, step and every entry set to fill.
std::vector<std::int32_t> fresh_words(int length, std::uint64_t first, std::uint64_t step, int fill) {
  std::vector<std::int32_t> words(static_cast<std::size_t>(length), fill);
  words[0] = 0;
  words[kFirstWord] = index_of(first);
  words[kStepWord] = static_cast<std::int32_t>(static_cast<std::uint32_t>(step));
  return words;
}

// Creates an instance of the slot's array holding words; IPNONE with the status (-12, which comes
// back through the status exit) on failure.
int create(const ArraySlot& s, const std::vector<std::int32_t>& words, int& status,
           std::string_view routine) {
  int length = s.capacity + kHeaderWords;
  int pointer = pg_new_instance(s.type, length, status, routine);
  if (pointer == IPNONE) return IPNONE;
  int a = 0, n = 0;
  BUFDAT(s.type, pointer, a, n);
  PUINAR(a, 0, n, words, length);
  return pointer;
}

// The first put of a new array: its root, a leaf holding the offset, filled with the empty value.
bool create_root(ArraySlot& s, std::uint64_t u, int empty, int& status, std::string_view routine) {
  std::uint64_t k = static_cast<std::uint64_t>(s.capacity);
  int pointer = create(s, fresh_words(s.capacity + kHeaderWords, u / k * k, 1, empty), status, routine);
  if (pointer == IPNONE) return false;
  BUFDAT(s.type, pointer, s.root_address, s.root_length);
  FIXBUF(s.root_address, s.root_length);
  s.root = pointer;
  return true;
}

// Puts levels above the root until it covers the offset: the root's words go to a new child and
// the root becomes the top with that child as its only entry.
bool grow(ArraySlot& s, std::uint64_t u, int& status, std::string_view routine) {
  std::uint64_t k = static_cast<std::uint64_t>(s.capacity);
  Node root = address(s, s.root, routine);
  while (!covers(root, u, s.capacity)) {
    std::vector<std::int32_t> words(static_cast<std::size_t>(root.length));
    GEINAR(root.address, 0, root.length, words, root.length);
    int child = create(s, words, status, routine);
    if (child == IPNONE) return false;
    std::uint64_t step = root.step * k;
    std::uint64_t first = root.first / (step * k) * (step * k);
    std::vector<std::int32_t> top = fresh_words(root.length, first, step, IPNONE);
    top[static_cast<std::size_t>(kEntryWord + (root.first - first) / step)] = child;
    PUINAR(s.root_address, 0, s.root_length, top, s.root_length);
    s.work1 = 0;  // a remembered leaf may have been the root
    root = address(s, s.root, routine);
  }
  return true;
}

// The leaf that holds an offset: found from the remembered leaf or by descent from the root,
// creating the missing instances on the way when asked (new leaves filled with empty). Pointer
// IPNONE when no leaf holds it (or, when creating, with the status of a failed creation).
Node find_leaf(ArraySlot& s, std::uint64_t u, bool creating, int empty, int& status,
               std::string_view routine) {
  status = 0;
  Node none;
  if (s.root == IPNONE && !(creating && create_root(s, u, empty, status, routine))) return none;
  if (s.work1 > 0) {
    Node leaf = address(s, s.work1, routine);
    if (leaf.step == 1 && leaf.first == offset_of(s.work2) && covers(leaf, u, s.capacity)) return leaf;
  }
  Node node = address(s, s.root, routine);
  if (!covers(node, u, s.capacity)) {
    if (!creating || !grow(s, u, status, routine)) return none;
    node = address(s, s.root, routine);
  }
  std::uint64_t k = static_cast<std::uint64_t>(s.capacity);
  while (node.step > 1) {
    // An inner instance's step is a multiple of the capacity, and each entry holds an instance
    // of the next lower step that covers the entry's indexes: checked, so that a damaged file
    // can neither loop nor reach outside a leaf.
    if (node.step % k != 0) pg_illegal_value("ISTEP", static_cast<std::int32_t>(node.step), routine);
    int entry = kEntryWord + static_cast<int>((u - node.first) / node.step);
    std::int32_t child = IPNONE;
    GEINVA(node.address, entry, node.length, child);
    if (child == IPNONE) {
      if (!creating) return none;
      std::uint64_t step = node.step / k;
      std::uint64_t first = node.first + (u - node.first) / node.step * node.step;
      child = create(s, fresh_words(s.capacity + kHeaderWords, first, step, step == 1 ? empty : IPNONE),
                     status, routine);
      if (child == IPNONE) return none;
      node = address(s, node.pointer, routine);
      PUINVA(node.address, entry, node.length, child);
    }
    std::uint64_t step = node.step / k;
    node = address(s, child, routine);
    if (node.step != step) pg_illegal_value("ISTEP", static_cast<std::int32_t>(node.step), routine);
    if (!covers(node, u, s.capacity)) pg_illegal_value("IFIRST", index_of(node.first), routine);
  }
  s.work1 = node.pointer;
  s.work2 = index_of(node.first);
  return node;
}

// Stores a value at an index of the array in a slot, growing the array as needed.
void put_value(int slot, int index, std::int32_t value, int empty, int& status, std::string_view routine) {
  ArraySlot& s = used_slot(slot, routine);
  std::uint64_t u = offset_of(index);
  Node leaf = find_leaf(s, u, true, empty, status, routine);
  if (leaf.pointer == IPNONE) return;
  PUINVA(leaf.address, kEntryWord + static_cast<int>(u - leaf.first), leaf.length, value);
}

// The value at an index of the array in a slot; empty for an index that no leaf holds.
std::int32_t get_value(int slot, int index, int empty, std::string_view routine) {
  ArraySlot& s = used_slot(slot, routine);
  std::uint64_t u = offset_of(index);
  int status = 0;
  Node leaf = find_leaf(s, u, false, empty, status, routine);
  if (leaf.pointer == IPNONE) return empty;
  std::int32_t value = empty;
  GEINVA(leaf.address, kEntryWord + static_cast<int>(u - leaf.first), leaf.length, value);
  return value;
}

// Deletes an instance and every instance below it, the lower ones first. Each level's step is the
// one above divided by the capacity (step 0: the root, any step); a damaged step stops, so that a
// cycle cannot recurse without end.
void delete_below(int type, int pointer, int capacity, std::uint64_t step) {
  int a = 0, n = 0;
  BUFDAT(type, pointer, a, n);
  std::int32_t word = 0;
  GEINVA(a, kStepWord, n, word);
  std::uint64_t own = static_cast<std::uint32_t>(word);
  std::uint64_t k = static_cast<std::uint64_t>(capacity);
  if (own == 0 || (step != 0 && own != step) || (own > 1 && own % k != 0))
    pg_illegal_value("ISTEP", word, "DELARR");
  if (own != 1) {
    std::vector<std::int32_t> children(static_cast<std::size_t>(capacity));
    GEINAR(a, kEntryWord, n, children, capacity);
    for (std::int32_t child : children)
      if (child != IPNONE) delete_below(type, child, capacity, own / k);
  }
  DELDAT(type, pointer);
}

}  // namespace

// Takes the first free slot for the array of a data type (-1 for 230) with a root (or none).
void FIXARR(int type, int root, int& slot, int& status) {
  HarpenState& state = pg_state();
  int free = 0;
  for (int i = 1; i <= kArraySlots && free == 0; ++i)
    if (!state.arrays[static_cast<std::size_t>(i)].in_use) free = i;
  if (free == 0) {
    MSGPUT("MAX NUMBER OF VIRTUAL ARRAYS EXEEDED");
    SYSERR("FIXARR");
  }
  ArraySlot s;
  s.in_use = true;
  s.type = type == -1 ? TYPARR : type;
  s.root = root;
  if (root == IPNONE) {
    s.capacity = kNewCapacity;
  } else {
    BUFDAT(s.type, root, s.root_address, s.root_length);
    s.capacity = s.root_length - kHeaderWords;
    if (s.capacity < 2) {  // no length word, or too short to hold a tree
      SPGMSG(-10);
      SYSERR("FIXARR");
    }
    FIXBUF(s.root_address, s.root_length);
  }
  state.arrays[static_cast<std::size_t>(free)] = s;
  slot = free;
  status = 0;
}

// Stores an integer at an index, growing the array as needed.
void PUIARR(int slot, int index, std::int32_t value, int& status) {
  put_value(slot, index, value, 0, status, "PUIARR");
}

// The integer at an index; 0 for an index never stored.
void GEIARR(int slot, int index, std::int32_t& value) {
  value = get_value(slot, index, 0, "GEIARR");
}

// Stores a pointer at an index, growing the array as needed.
void PUPARR(int slot, int index, int pointer, int& status) {
  put_value(slot, index, pointer, IPNONE, status, "PUPARR");
}

// The pointer at an index; IPNONE for an index never stored.
void GEPARR(int slot, int index, int& pointer) {
  pointer = get_value(slot, index, IPNONE, "GEPARR");
}

// Frees a slot, unfixing its root, and returns the root pointer.
void RELARR(int& root, int slot, int& status) {
  // A slot outside 1-25 is reported as not in use.
  if (slot < 1 || slot > kArraySlots || !pg_state().arrays[static_cast<std::size_t>(slot)].in_use) {
    MSGPUT("ILLEGAL INDEX. NOT USED");
    SYSERR("RELARR");
  }
  ArraySlot& s = pg_state().arrays[static_cast<std::size_t>(slot)];
  s.in_use = false;
  if (s.root != IPNONE) RELBUF(s.root_address, s.root_length);
  root = s.root;
  status = 0;
}

// Deletes every instance of the array in a slot and frees the slot.
void DELARR(int slot, int& status) {
  ArraySlot& s = used_slot(slot, "DELARR");
  s.in_use = false;
  if (s.root != IPNONE) {
    RELBUF(s.root_address, s.root_length);
    delete_below(s.type, s.root, s.capacity, 0);
  }
  s.root = IPNONE;
  s.capacity = 0;
  status = 0;
}

// Fixes and deletes the virtual array of a data type (-1 for 230) with a root; the root becomes none.
void delete_virtual_array(int type, int& pointer, int& status) {
  int slot = 0;
  FIXARR(type, pointer, slot, status);
  DELARR(slot, status);
  pointer = IPNONE;
}

}  // namespace korval
