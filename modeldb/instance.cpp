// Data instances of the file system: creation and deletion of instance
// blocks in a type's data space, their accessors, the walk over them, and the
// sorted key lists.
//
// A type's data space is the row of its data records; a block never crosses
// a record. Types with a header chain their blocks by size words from the
// dummy at pointer 1 to the high-water mark. A key list is an array of
// 2-word entries (key, pointer), 8,192 to a record: the live entries sorted
// by key, then the free blocks (in key list 1 sorted by block size). Types
// with a header but no keys keep their free blocks in size classes.
//
// Everything read from the file (slots, counts, sizes, pointers, links) is
// checked before it is used as an index; a check that fails stops with a
// system error naming the routine. Pool addresses are resolved again after
// every call that may take a buffer, so no address is held across one.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modeldb/fsstate.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/text.h"

namespace korval {

namespace {

constexpr int kWords = kRecordWords;            // words per record
constexpr int kEntryWords = 2;                  // words per key-list entry
constexpr int kEntries = kWords / kEntryWords;  // key-list entries per record
constexpr int kMaxKeys = 63;
constexpr int kMaxCreated = kEntries * kWords;  // more entries than any slot range can hold

// The layout of one data type in the current directory.
struct Type {
  int id = 0;
  int offset = 0;  // directory word before the type's entry
  bool length_word = false, pointer_word = false, links = false;
  int keys = 0;
  int h = 0;           // header words after the size word
  int length_at = 0;   // block word of the length word
  int pointer_at = 0;  // block word of the pointer word
  int keys_at = 0;     // block word of key 1
  int data_at = 0;     // block word of data word 0
};

// Word j of the type's directory entry.
std::int32_t& entry(const Type& t, int j) {
  return dir_word(t.offset + j);
}

// Sets word j of the type's directory entry and marks the directory modified.
void set_entry(const Type& t, int j, int value) {
  entry(t, j) = value;
  fs_changed(fs_state().current_base + t.offset + j, 1);
}

// The type's created count, deleted count and high-water mark.
int created_of(const Type& t) {
  return entry(t, 3);
}
int deleted_of(const Type& t) {
  return entry(t, 5);
}
int hwm_of(const Type& t) {
  return entry(t, 7);
}

// Puts the message of code with the type filled in and stops naming routine.
[[noreturn]] void stop(std::string_view routine, int code, int type) {
  FILMSG(code);
  MSGINT(type);
  SYSERR(routine);
}

constexpr int kAttributes = 16 * (kMaxKeys + 1);  // attributes 0 to 15 + 16 * kMaxKeys

// The layout that an attribute gives, without the type and its entry.
constexpr Type layout_of(int attribute) {
  Type t;
  t.length_word = (attribute & 1) != 0;
  t.pointer_word = (attribute & 2) != 0;
  t.links = (attribute & 4) != 0;
  t.keys = attribute / 16;
  t.h = (t.length_word ? 1 : 0) + (t.pointer_word ? 1 : 0) + t.keys + (t.links ? 2 : 0);
  t.length_at = 1 + (t.links ? 2 : 0);
  t.pointer_at = t.length_at + (t.length_word ? 1 : 0);
  t.keys_at = t.pointer_at + (t.pointer_word ? 1 : 0);
  t.data_at = t.keys_at + t.keys;
  return t;
}

// Every attribute's layout, worked out once: a lookup decodes by copying one.
constexpr std::array<Type, kAttributes> kLayouts = [] {
  std::array<Type, kAttributes> layouts{};
  for (int a = 0; a < kAttributes; ++a) layouts[static_cast<std::size_t>(a)] = layout_of(a);
  return layouts;
}();

// Decodes the attribute of the type whose entry follows directory word offset; false when the
// attribute cannot be.
bool decode(int type, int offset, Type& t) {
  const int attribute = dir_word(offset + 2);
  if (attribute < 0 || attribute >= kAttributes) {
    t.id = type;
    t.offset = offset;
    return false;
  }
  t = kLayouts[static_cast<std::size_t>(attribute)];
  t.id = type;
  t.offset = offset;
  return true;
}

// Looks the type up in the current directory and decodes its attribute. False with status -35
// (message issued by the lookup) or after the exit of -9 or -13.
bool lookup(std::string_view routine, bool saved, int type, Type& t, int& status) {
  bool found = false;
  int offset = 0;
  status = 0;
  FNDTYP(type, found, offset, status);
  if (status != 0) return false;
  if (!found) {
    fs_exit(routine, saved, -9, {type});
    status = -9;
    return false;
  }
  if (!decode(type, offset, t)) {
    fs_exit(routine, saved, -13, {type});
    status = -13;
    return false;
  }
  return true;
}

// The lookup without a message: false when there is no current directory, no such type or an
// attribute that cannot be.
bool quiet_lookup(int type, Type& t) {
  if (fs_state().current_buffer < 1) return false;
  bool found = false;
  int offset = 0, status = 0;
  FNDTYP(type, found, offset, status);
  return status == 0 && found && decode(type, offset, t);
}

// A type's data space (key 0) or one of its key lists, as GTRNGE gives it.
struct Space {
  int first = 0, last = -1, highest = 0;
};

Space space_of(const Type& t, int key) {
  Space s;
  int created = 0, deleted = 0;
  GTRNGE(t.offset, key, s.first, s.last, s.highest, created, deleted);
  return s;
}

// The pool word at position of a space.
std::int32_t* word_at(const Space& s, int position) {
  int address = 0, buffer = 0;
  GDAREC(position, s.first, s.last, s.highest, address, buffer);
  return &fs_word(address);
}

// The pool address of position of a space.
int address_at(const Space& s, int position) {
  int address = 0, buffer = 0;
  GDAREC(position, s.first, s.last, s.highest, address, buffer);
  return address;
}

// The position of the word after pointer p's record.
int record_end(int p) {
  return ((p - 1) / kWords + 1) * kWords;
}

// Checks that a block of size words (live or free; at least the 4 of the smallest block) at
// pointer p lies inside its record and the used data space.
bool block_fits(int p, int size, int hwm) {
  if (size == std::numeric_limits<int>::min() || std::abs(size) < 4) return false;
  return p >= 1 && p <= hwm && static_cast<long long>(p) - 1 + std::abs(size) <= std::min(record_end(p), hwm);
}

// The size word of the block at p, checked: a pointer outside the data space gives -20, a size
// that leaves the record or the used space -15 (both through the exit). 0 after a failed exit.
int block_size(std::string_view routine, bool saved, const Type& t, const Space& data, int p) {
  int hwm = hwm_of(t);
  if (p < 1 || p > hwm) {
    fs_exit(routine, saved, -20, {t.id, p});
    return 0;
  }
  int size = *word_at(data, p);
  if (!block_fits(p, size, hwm)) {
    fs_exit(routine, saved, -15, {t.id});
    return 0;
  }
  return size;
}

// The failure of the live-block checks at p (0 when the block is live), with the fields of its
// message in fields and the address of word 0 in address: a pointer outside the data space -20, a
// free block -19, a pointer word other than p -20; then a size that leaves the record or the used
// space or leaves no data word -15, and a length word that leaves the block -14.
int check_live(const Type& t, int p, int& address, std::array<int, 2>& fields) {
  int hwm = hwm_of(t);
  fields = {t.id, p};
  if (p < 1 || p > hwm) return -20;
  address = address_at(space_of(t, 0), p);
  int size = fs_word(address);
  if (size < 0) return -19;
  int end = std::min(record_end(p), hwm);
  if (t.pointer_word && (p + t.pointer_at > end || fs_word(address + t.pointer_at) != p)) return -20;
  if (!block_fits(p, size, hwm) || size < t.h + 2) {
    fields = {t.id, 0};
    return -15;
  }
  if (t.length_word) {
    int n = fs_word(address + t.length_at);
    fields = {t.id, n};
    if (n < 1 || n > size - t.h - 1) return -14;
  }
  return 0;
}

// The address of word 0 of the live block at p with BUFDAT's checks (check_live); -1 after a
// failed exit.
int live_block(std::string_view routine, bool saved, const Type& t, int p) {
  int address = -1;
  std::array<int, 2> fields{};
  int code = check_live(t, p, address, fields);
  if (code == 0) return address;
  if (code == -15)
    fs_exit(routine, saved, code, {fields[0]});
  else
    fs_exit(routine, saved, code, {fields[0], fields[1]});
  return -1;
}

// ---- Key lists ----

// The entry position: where entry e of a list of s-word entries starts, entries never crossing
// a record.
int entry_position(int e, int s) {
  int r = kWords / s;
  return (e - 1) / r * (kWords - s * r) + s * (e - 1) + 1;
}

// Reads the entries of one key list, keeping the record last touched; valid while no other call
// takes a buffer.
class Entries {
 public:
  explicit Entries(const Space& list) : list_(list) {}
  // The two words of entry e.
  std::int32_t* operator()(int e) {
    int record = (e - 1) / kEntries;
    if (record != record_) {
      first_ = word_at(list_, entry_position(record * kEntries + 1, kEntryWords));
      record_ = record;
    }
    return first_ + kEntryWords * ((e - 1) % kEntries);
  }

 private:
  Space list_;
  int record_ = -1;
  std::int32_t* first_ = nullptr;
};

// Reads and writes the words of a data space, keeping the two records last touched while no
// buffer of the pool changes hands (a record is looked up again after that). Word j of the block at
// position p is block(p)[j] (a block never crosses a record).
class Blocks {
 public:
  explicit Blocks(const Space& data) : data_(data) {}
  // The space grew to highest inside its data records.
  void reach(int highest) { data_.highest = highest; }
  // The words of the block at position p.
  std::int32_t* block(int p) { return fs_state().pool.data() + address(p); }
  // The pool address of word 0 of the block at p.
  int address(int p) {
    const int record = (p - 1) / kWords;
    const TogrimState& s = fs_state();
    if (s.turnover != turnover_) {
      held_[0].record = held_[1].record = -1;
      turnover_ = s.turnover;
    }
    for (Held& h : held_)
      if (h.record == record) return h.base + (p - 1) % kWords;
    const int found = address_at(data_, p);
    if (s.turnover != turnover_) {  // the search took a buffer: the other record may be elsewhere now
      held_[0].record = held_[1].record = -1;
      turnover_ = s.turnover;
    }
    Held& h = held_[next_];
    next_ = 1 - next_;
    h.record = record;
    h.base = found - (p - 1) % kWords;
    return found;
  }
  // Sets word j of the block at p and marks it modified.
  void put(int p, int j, int value) {
    const int a = address(p) + j;
    fs_word(a) = value;
    fs_changed(a, 1);
  }

 private:
  struct Held {
    int record = -1, base = 0;
  };
  Space data_;
  std::array<Held, 2> held_{};
  int next_ = 0;
  std::uint64_t turnover_ = fs_state().turnover;
};

// The pool address of data-space positions in one record, found through GDAREC and kept while no
// buffer of the pool changes hands: the blocks of a run of creations are reached without a search
// of the directory each.
class HeldRecord {
 public:
  int address(const Space& data, int p) {
    const int record = (p - 1) / kWords;
    const std::uint64_t turnover = fs_state().turnover;
    if (record != record_ || turnover != turnover_) {
      const int found = address_at(data, p);
      record_ = record;
      turnover_ = fs_state().turnover;  // after the search, which may have taken a buffer
      base_ = found - (p - 1) % kWords;
    }
    return base_ + (p - 1) % kWords;
  }

 private:
  int record_ = -1;
  std::uint64_t turnover_ = 0;
  int base_ = 0;
};

// The binary search: the last entry of lo..hi whose key is at most value (lo - 1 when none);
// equal tells whether its key is value.
int search(const Space& list, int lo, int hi, int value, bool& equal) {
  Entries at(list);
  int a = lo, b = hi + 1;
  while (a < b) {
    int mid = a + (b - a) / 2;
    if (at(mid)[0] <= value)
      a = mid + 1;
    else
      b = mid;
  }
  int found = a - 1;
  equal = found >= lo && at(found)[0] == value;
  return found;
}

// The entry of lo..hi with key value and pointer p (0 when none): the last one with that key,
// then backwards over equal keys.
int find_entry(const Space& list, int lo, int hi, int value, int p) {
  bool equal = false;
  int e = search(list, lo, hi, value, equal);
  Entries at(list);
  for (; e >= lo; --e) {
    const std::int32_t* w = at(e);
    if (w[0] != value) break;
    if (w[1] == p) return e;
  }
  return 0;
}

// The entry shift: entry from goes to position to, the entries between moving one place towards
// from. Each record is resolved once and its run moved in one piece; the entry that crosses into
// the neighbour record is carried over.
void shift(const Space& list, int from, int to) {
  if (from == to) return;
  std::array<std::int32_t, 2> carry{};
  {
    const std::int32_t* w = word_at(list, entry_position(from, kEntryWords));
    carry = {w[0], w[1]};
  }
  if (from > to) {
    // Entries to..from-1 move up; walk the records upwards from the one holding to.
    for (int e = to; e <= from;) {
      int hi = std::min(from, ((e - 1) / kEntries + 1) * kEntries);
      int address = address_at(list, entry_position(e, kEntryWords));
      std::int32_t* w = &fs_word(address);
      int run = hi - e;  // entries that move inside this record
      std::array<std::int32_t, 2> out = {w[kEntryWords * run], w[kEntryWords * run + 1]};
      std::memmove(w + kEntryWords, w, sizeof(std::int32_t) * kEntryWords * static_cast<std::size_t>(run));
      w[0] = carry[0];
      w[1] = carry[1];
      fs_changed(address, kEntryWords * (run + 1));
      carry = out;
      e = hi + 1;
    }
  } else {
    // Entries from+1..to move down; walk the records downwards from the one holding to.
    for (int e = to; e >= from;) {
      int lo = std::max(from, (e - 1) / kEntries * kEntries + 1);
      int address = address_at(list, entry_position(lo, kEntryWords));
      std::int32_t* w = &fs_word(address);
      int run = e - lo;
      std::array<std::int32_t, 2> out = {w[0], w[1]};
      std::memmove(w, w + kEntryWords, sizeof(std::int32_t) * kEntryWords * static_cast<std::size_t>(run));
      w[kEntryWords * run] = carry[0];
      w[kEntryWords * run + 1] = carry[1];
      fs_changed(address, kEntryWords * (run + 1));
      carry = out;
      e = lo - 1;
    }
  }
}

// Writes both words of entry e.
void put_entry(const Space& list, int e, int key, int pointer) {
  int address = address_at(list, entry_position(e, kEntryWords));
  fs_word(address) = key;
  fs_word(address + 1) = pointer;
  fs_changed(address, kEntryWords);
}

// Sets word j of the block at p (word 0 at data position p) and marks it modified.
void put_block_word(const Space& data, int p, int j, int value) {
  int address = address_at(data, p) + j;
  fs_word(address) = value;
  fs_changed(address, 1);
}

// Word j of the block at p.
int block_word(const Space& data, int p, int j) {
  return *(word_at(data, p) + j);
}

// Wrapping increment of a key value.
int next_key(int key) {
  return static_cast<int>(static_cast<std::uint32_t>(key) + 1u);
}

// ---- Size classes (types with a header and no keys) ----

// A link of the class chain: the dummy's word 3 or a class head's word 2.
struct ClassLink {
  int block = 1;
  int word = 3;
};

// Checks that p is a free block of the class chain and returns its class size (word 1, the size it
// was freed with); extent is its size from word 0, which has grown to the record end when the next
// block had to start a new record. -37 stops.
int free_size(std::string_view routine, const Type& t, const Space& data, int p, int& extent) {
  int hwm = hwm_of(t);
  if (p < 1 || p > hwm) stop(routine, -37, t.id);
  int size = block_word(data, p, 0);
  if (size >= 0 || !block_fits(p, size, hwm)) stop(routine, -37, t.id);
  extent = -size;
  int class_size = block_word(data, p, 1);
  if (class_size < 4 || class_size > extent) stop(routine, -37, t.id);
  return class_size;
}

// Walks the classes to the first one of size >= e: its head (-1 none), its size, the head's extent
// and the link that names it. The walk ends after as many classes as there are free blocks (a loop
// stops).
int find_class(std::string_view routine, const Type& t, const Space& data, int e, int& size, int& extent,
               ClassLink& link) {
  int deleted = deleted_of(t);
  link = ClassLink{};
  int head = block_word(data, 1, 3);
  int below = 0;
  for (int steps = 0; head != -1; ++steps) {
    if (steps >= deleted) stop(routine, -37, t.id);
    size = free_size(routine, t, data, head, extent);
    if (size <= below) stop(routine, -37, t.id);  // classes ascend strictly
    if (size >= e) return head;
    below = size;
    link = ClassLink{head, 2};
    head = block_word(data, head, 2);
  }
  size = 0;
  extent = 0;
  return -1;
}

// Takes the first free block of class size >= e out of the classes, whole; -1 when there is none.
int take_from_classes(const Type& t, int e) {
  Space data = space_of(t, 0);
  int size = 0, extent = 0;
  ClassLink link;
  int head = find_class("NEWDAT", t, data, e, size, extent, link);
  if (head == -1) return -1;
  int next_class = block_word(data, head, 2);
  int same = block_word(data, head, 3);
  int replacement = next_class;
  if (same != -1) {
    int same_extent = 0;
    if (free_size("NEWDAT", t, data, same, same_extent) != size) stop("NEWDAT", -37, t.id);
    put_block_word(data, same, 2, next_class);
    replacement = same;
  }
  put_block_word(data, link.block, link.word, replacement);
  put_block_word(data, head, 0, extent);
  return head;
}

// Puts the free block p of size e into the classes.
void put_into_classes(const Type& t, int p, int e) {
  Space data = space_of(t, 0);
  int size = 0, extent = 0;
  ClassLink link;
  int head = find_class("DELDAT", t, data, e, size, extent, link);
  put_block_word(data, p, 1, e);
  if (head != -1 && size == e) {
    put_block_word(data, p, 2, -1);
    put_block_word(data, p, 3, block_word(data, head, 3));
    put_block_word(data, head, 3, p);
  } else {
    put_block_word(data, p, 2, head);
    put_block_word(data, p, 3, -1);
    put_block_word(data, link.block, link.word, p);
  }
}

// The type's key number m checked against its key count (-36 through the exit).
bool key_ok(std::string_view routine, bool saved, const Type& t, int key) {
  if (key >= 1 && key <= t.keys) return true;
  fs_exit(routine, saved, -36, {t.id});
  return false;
}

// The data records of a data space with high-water mark hwm.
int data_records(int hwm) {
  return hwm == 0 ? 0 : (hwm - 1) / kWords + 1;
}

// Whether a type's created and deleted counts and high-water mark can be (a type without header
// deletes nothing).
bool counts_ok(int attribute, int created, int deleted, int hwm) {
  bool header = (attribute & 7) != 0 || attribute >= 16;
  return created >= 0 && created <= kMaxCreated && deleted >= 0 && deleted <= created && hwm >= 0 &&
         (header || deleted == 0);
}

// The stop of a failed range check, out of line so that the check itself stays small.
[[noreturn, gnu::noinline, gnu::cold]] void range_stop(std::string_view routine) {
  FPGMSG(-1);
  SYSERR(routine);
}

// The range check of the accessors: words position to position + count - 1 of the instance whose
// data word 0 is at address must lie below length and inside the record of address.
inline void check_range(std::string_view routine, int address, int position, int count, int length) {
  const TogrimState& st = fs_state();
  long long first = static_cast<long long>(address) + position;
  long long last = first + count - 1;
  long long pool_end = static_cast<long long>(st.nbuf) * kWords;
  bool inside = position >= 0 && static_cast<long long>(position) + count <= length && address >= 1 &&
                last <= pool_end && (address - 1) / kWords == (last - 1) / kWords;
  if (!inside) [[unlikely]]
    range_stop(routine);
}

// The callers' array must hold count values.
void check_array(std::string_view routine, std::size_t size, int count) {
  if (static_cast<std::size_t>(count) > size) SYSERR(routine);
}

}  // namespace

// ---- Ranges and addressing ----

namespace {

// GTRNGE with directory word k read as word(k).
template <typename Word>
void range_of(Word word, int offset, int key, int& first_slot, int& last_slot, int& highest, int& created,
              int& deleted) {
  int type = word(offset + 1);
  int attribute = word(offset + 2);
  int keys = attribute >= 0 ? attribute / 16 : 0;
  created = word(offset + 3);
  deleted = word(offset + 5);
  int hwm = word(offset + 7);
  if (key < 0 || key > keys) fs_stop("GTRNGE", -27);
  if (!counts_ok(attribute, created, deleted, hwm)) stop("GTRNGE", -15, type);
  int begin = word(offset);
  int end = word(offset + 9);
  int area_first = word(3), area_last = word(4);
  if (area_first < 12 || area_last > kWords || begin < area_first || end < begin || end > area_last + 1)
    fs_stop("GTRNGE", -28);
  int data_slots = data_records(hwm);
  if (data_slots > end - begin) fs_stop("GTRNGE", -28);
  if (key == 0) {
    first_slot = end - data_slots;
    last_slot = end - 1;
    highest = hwm;
    return;
  }
  int share = (end - begin - data_slots) / keys;
  first_slot = begin + (key - 1) * share;
  last_slot = first_slot + share - 1;
  highest = entry_position(created, kEntryWords) + kEntryWords - 1;
  if (created == 0) highest = 0;
}

}  // namespace

// A type's slot range for key number key (0 the data slots), its highest position and counts. With
// a current directory and the entry inside it, the words are read straight from it (dir_word would
// stop on none of them); otherwise through dir_word, which stops as it does.
void GTRNGE(int offset, int key, int& first_slot, int& last_slot, int& highest, int& created, int& deleted) {
  const TogrimState& s = fs_state();
  if (s.current_buffer >= 1 && offset >= 1 && offset + 9 <= kWords) {
    const std::int32_t* d = s.pool.data() + s.current_base;  // d[k] is directory word k
    range_of([d](int k) { return d[k]; }, offset, key, first_slot, last_slot, highest, created, deleted);
  } else {
    range_of([](int k) { return dir_word(k); }, offset, key, first_slot, last_slot, highest, created,
             deleted);
  }
}

// The pool address of a position of a type's data space or key list, reading its record if need be.
void GDAREC(int position, int first_slot, int last_slot, int highest, int& address, int& buffer) {
  TogrimState& st = fs_state();
  if (position < 1 || position > highest) fs_stop("GDAREC", -18);
  int slot = first_slot + (position - 1) / kWords;
  if (slot > last_slot || slot < 12 || slot > kWords) fs_stop("GDAREC", -28);
  int value = dir_word(slot);
  if (value < 0) {
    buffer = -value;
    if (buffer > st.nbuf || st.kind[static_cast<std::size_t>(buffer)] != st.current_buffer ||
        st.slot[static_cast<std::size_t>(buffer)] != slot || st.record[static_cast<std::size_t>(buffer)] < 2)
      fs_stop("GDAREC", -6);
  } else {
    int unit = st.unit[static_cast<std::size_t>(st.current_buffer)];
    // A record held as a directory (the current one among them) is no data record.
    int held = find_buffer(unit, value);
    if (value < 2 || (held != 0 && st.kind[static_cast<std::size_t>(held)] == 0)) fs_stop("GDAREC", -28);
    int base = 0, base_copy = 0, status = 1;
    GFIREC(unit, value, st.current_buffer, buffer, base, base_copy, status);
    st.slot[static_cast<std::size_t>(buffer)] = slot;
    dir_word(slot) = -buffer;
  }
  address = buffer_base(buffer) + (position - 1) % kWords + 1;
}

// ---- Creation and deletion ----

namespace {
void remember_instance(const Type& t, int pointer, int block, int address, int length);
}  // namespace

namespace {

// Whether the range routine takes the type entry behind directory word offset of d (d[k] is
// directory word k) for any of its keys without a stop: range_of's checks.
bool range_passes(const std::int32_t* d, int offset) {
  const int hwm = d[offset + 7];
  if (!counts_ok(d[offset + 2], d[offset + 3], d[offset + 5], hwm)) return false;
  const int begin = d[offset], end = d[offset + 9];
  if (d[3] < 12 || d[4] > kWords || begin < d[3] || end < begin || end > d[4] + 1) return false;
  return data_records(hwm) <= end - begin;
}

// The type's creation memo entry.
CreationMemo& creation_memo_of(int type) {
  return fs_state().creation_memos[static_cast<std::uint32_t>(type) % kCreationMemos];
}

// Whether GDAREC finds the record behind slot resident in buffer (its checks, without the stop).
bool resident_in(const TogrimState& s, const std::int32_t* d, int slot, int buffer) {
  return d[slot] == -buffer && buffer <= s.nbuf && s.kind[ix(buffer)] == s.current_buffer &&
         s.slot[ix(buffer)] == slot && s.record[ix(buffer)] >= 2;
}

// Notes for the next creation of the type what this one, which made block p, leaves: only for a
// type with a header, few keys and no free block, when p is the newest and last block and every
// record the next creation reads is resident; otherwise the type has no memo.
void note_creation(const Type& t, int p) {
  TogrimState& s = fs_state();
  CreationMemo& m = creation_memo_of(t.id);
  m.type = 0;
  const std::int32_t* d = s.pool.data() + s.current_base;
  if (t.h == 0 || t.keys > kCreationKeys || t.offset < 1 || t.offset + 9 > kWords || d[t.offset + 5] != 0 ||
      !range_passes(d, t.offset))
    return;
  const int created = d[t.offset + 3], hwm = d[t.offset + 7];
  const int begin = d[t.offset], end = d[t.offset + 9], records = data_records(hwm);
  if (created < 1 || p < 1 || p > hwm || (p - 1) / kWords != records - 1) return;
  auto resident = [&](int slot, int k) {
    if (slot < 12 || slot > kWords || d[slot] >= 0) return false;
    const int b = -d[slot];
    if (!resident_in(s, d, slot, b)) return false;
    m.slot[ix(k)] = slot;
    m.buffer[ix(k)] = b;
    return true;
  };
  if (!resident(end - records, 0) || !resident(end - 1, 1)) return;
  const std::int32_t* dummy = buffer_words(m.buffer[0]) + 1;
  const std::int32_t* block = buffer_words(m.buffer[1]) + (p - 1) % kWords + 1;
  if (dummy[4] != p || block[0] < 4 || p - 1 + block[0] != hwm || (t.links && (dummy[1] != p || block[2] != 1)))
    return;
  if (t.keys > 0) {
    const int share = (end - begin - records) / t.keys;
    const int position = entry_position(created, kEntryWords);
    for (int k = 1; k <= t.keys; ++k) {
      const int first = begin + (k - 1) * share;
      const int slot = first + (position - 1) / kWords;
      if (slot > first + share - 1 || !resident(slot, 1 + k)) return;
      m.key_entry[ix(k)] = buffer_base(m.buffer[ix(1 + k)]) + (position - 1) % kWords + 1;
    }
  }
  m.directory = s.current_buffer;
  m.directory_record = s.current_word;
  m.offset = t.offset;
  m.type_index = (t.offset - 11) / 9;
  for (int j = 0; j < 10; ++j) m.entry[ix(j)] = d[t.offset + j];
  m.header = {d[3], d[4], d[10]};
  m.newest = p;
  m.size = block[0];
  m.type = t.id;
}

// A creation of n words behind the newest block from the type's memo, when every word that the
// full creation reads is as noted and the block, its key entries and the type's counts stay
// inside the records and ranges there are: it writes what the full creation writes. -1, with
// nothing changed, when the memo does not hold.
int append_noted(int type, int n, MadeInstance* made) {
  TogrimState& s = fs_state();
  CreationMemo& m = creation_memo_of(type);
  if (m.type != type || m.directory != s.current_buffer || m.directory < 1 ||
      m.directory_record != s.current_word)
    return -1;
  std::int32_t* d = s.pool.data() + s.current_base;
  if (!std::equal(m.entry.begin(), m.entry.end(), d + m.offset)) return -1;
  if (d[3] != m.header[0] || d[4] != m.header[1] || d[10] != m.header[2]) return -1;
  Type t;
  decode(type, m.offset, t);  // the attribute was decoded when the memo was noted
  const int e = std::max(4, n + t.h + 1);
  if (n < 1 || n > kWords || e > kWords) return -1;
  const int created = m.entry[3], hwm = m.entry[7];
  // The block fits the last data record, the key entries the records of the last ones.
  if ((hwm + e - 1) / kWords + 1 > data_records(hwm)) return -1;
  if (t.keys > 0) {
    const int share = (m.entry[9] - m.entry[0] - data_records(hwm)) / t.keys;
    if (created % kEntries == 0 || (kEntryWords * created + 1) / kWords + 1 > share) return -1;
  }
  if (!counts_ok(m.entry[2], created + 1, 0, hwm + e)) return -1;
  for (int k = 0; k < 2 + t.keys; ++k)
    if (!resident_in(s, d, m.slot[ix(k)], m.buffer[ix(k)])) return -1;
  std::int32_t* dummy = buffer_words(m.buffer[0]) + 1;
  std::int32_t* newest = buffer_words(m.buffer[1]) + (m.newest - 1) % kWords + 1;
  if (dummy[4] != m.newest || newest[0] != m.size || (t.links && (dummy[1] != m.newest || newest[2] != 1)))
    return -1;

  // Every word written lies in the directory or in one of the noted records (the new block in the
  // last data record, each key entry behind the last one in its record): those buffers are marked.
  s.last_lookup = m.type_index;  // what the lookup would note
  const int p = hwm + 1;
  d[m.offset + 7] = hwm + e;
  d[m.offset + 3] = created + 1;
  mark_modified(s.current_buffer);
  // The newest block reaches the new one already (p - newest is its size).
  dummy[4] = p;
  mark_modified(m.buffer[0]);
  mark_modified(m.buffer[1]);
  std::array<int, kCreationKeys + 1> values{};
  for (int k = 1; k <= t.keys; ++k) {
    std::int32_t* w = &s.pool[ix(m.key_entry[ix(k)])];
    values[ix(k)] = next_key(w[0]);
    w[2] = values[ix(k)];
    w[3] = p;
    mark_modified(m.buffer[ix(1 + k)]);
    m.key_entry[ix(k)] += kEntryWords;
  }
  std::int32_t* w = newest + m.size;  // the new block's word 0
  if (t.links) {
    newest[2] = p;
    dummy[1] = p;
  }
  w[0] = e;
  std::fill_n(w + 1, e - 1, 0);
  if (t.links) {
    w[1] = m.newest;
    w[2] = 1;
  }
  if (t.length_word) w[t.length_at] = n;
  if (t.pointer_word) w[t.pointer_at] = p;
  for (int k = 1; k <= t.keys; ++k) w[t.keys_at + k - 1] = values[ix(k)];
  const int address = static_cast<int>(w - s.pool.data());
  const int length = t.length_word ? n : -1;
  remember_instance(t, p, address, address + t.data_at, length);
  if (made != nullptr) *made = MadeInstance{address + t.data_at, length, t.keys > 0 ? values[1] : 0};
  m.entry[3] = created + 1;
  m.entry[7] = hwm + e;
  m.newest = p;
  m.size = e;
  return p;
}

// NEWDAT, giving what it made in made when made is not null.
int new_instance(int type, int n, int& status, MadeInstance* made) {
  bool saved = false;
  fs_enter(saved);
  if (const int p = append_noted(type, n, made); p > 0) {
    status = 0;
    return p;
  }
  Type t;
  if (!lookup("NEWDAT", saved, type, t, status)) return -1;
  int e = t.h > 0 ? std::max(4, n + t.h + 1) : n;
  // A block may not pass a record: it would overwrite the record behind it.
  if (n < 1 || n > kWords || e > kWords) {
    fs_exit("NEWDAT", saved, -14, {type, n});
    status = -14;
    return -1;
  }
  Space data = space_of(t, 0);  // the range routine checks the counts before they are used
  Blocks at(data);
  int created = created_of(t), deleted = deleted_of(t);
  int live = created - deleted;
  int p = -1;
  int size = e;

  // The newest instance, which the new one goes in front of, checked before anything changes.
  int forward = 1;
  if (t.links && hwm_of(t) > 0) {
    int hwm = hwm_of(t);
    forward = at.block(1)[1];
    if (forward != 1) {
      if (forward < 1 || forward > hwm) stop("NEWDAT", -15, type);
      int fs = at.block(forward)[0];
      if (fs <= 0 || !block_fits(forward, fs, hwm)) stop("NEWDAT", -15, type);
    }
    if (at.block(forward)[2] != 1) stop("NEWDAT", -15, type);
  }

  if (deleted > 0 && t.keys > 0) {
    // The smallest free block of size >= e: the entry behind the last one of size e - 1 or less.
    Space first = space_of(t, 1);
    bool equal = false;
    int f = search(first, live + 1, created, e - 1, equal) + 1;
    if (f <= created) {
      int q = Entries(first)(f)[1];
      if (q < 1 || q > hwm_of(t)) stop("NEWDAT", -37, type);
      int word0 = block_word(data, q, 0);
      if (word0 >= 0 || !block_fits(q, word0, hwm_of(t)) || -word0 < e) stop("NEWDAT", -37, type);
      size = -word0;
      put_block_word(data, q, 0, size);
      for (int m = 1; m <= t.keys; ++m) shift(space_of(t, m), f, live + 1);
      set_entry(t, 5, deleted - 1);
      p = q;
    }
  } else if (deleted > 0 && t.h > 0) {
    p = take_from_classes(t, e);
    if (p != -1) {
      size = block_word(space_of(t, 0), p, 0);
      set_entry(t, 5, deleted - 1);
    }
  }

  if (p == -1) {
    // New space behind the high-water mark; the dummy comes first in a type's first record.
    int hwm = hwm_of(t);
    bool dummy = hwm == 0 && t.h > 0;
    int from = dummy ? 5 : hwm;
    int data_needed = (from + e - 1) / kWords + 1;
    int key_needed = t.keys > 0 ? (kEntryWords * created + 1) / kWords + 1 : 0;
    // Records are added only when the block or the key entry would pass the last one there is.
    bool grows = data_needed > data_records(hwm);
    if (!grows && t.keys > 0) {
      const Space first = space_of(t, 1);
      grows = key_needed > first.last - first.first + 1;
    }
    const TogrimState& fs = fs_state();
    const bool failed_before =
        grows && fs.current_buffer >= 1 && transfer_failure(fs.unit[ix(fs.current_buffer)]) != 0;
    if (grows) INSREC(t.offset, data_needed, key_needed, status);
    if (status != 0) {
      // Once the file has failed a transfer, the creations that fail after it say nothing more.
      if (!failed_before) {
        FILMSG(-34);
        MSGUSE(2);
      }
      return -1;
    }
    int start = std::max(from, (from + e - 1) / kWords * kWords);
    p = start + 1;
    set_entry(t, 7, start + e);
    set_entry(t, 3, created + 1);
    if (grows) {
      data = space_of(t, 0);
      at = Blocks(data);
    } else {
      // The high-water mark moved inside the data records there were: the range is the same.
      data.highest = start + e;
      at.reach(start + e);
    }
    if (dummy) {
      const int words[5] = {5, 1, 1, -1, 1};
      int address = address_at(data, 1);
      for (int j = 0; j < 5; ++j) fs_word(address + j) = words[j];
      fs_changed(address, 5);
    }
    if (t.h > 0) {
      // The previous last block grows to reach the new one.
      int previous = at.block(1)[4];
      if (previous < 1 || previous > from) stop("NEWDAT", -15, type);
      int old = at.block(previous)[0];
      if (!block_fits(previous, old, from) || previous - 1 + std::abs(old) != from) stop("NEWDAT", -15, type);
      at.put(previous, 0, old > 0 ? p - previous : previous - p);
      at.put(1, 4, p);
      at.put(p, 0, e);
    }
    // The new last entry goes behind the live ones (where it is already without free entries).
    if (created != live)
      for (int m = 1; m <= t.keys; ++m) shift(space_of(t, m), created + 1, live + 1);
  }

  // The header: key values continue from the last live entry.
  live = created_of(t) - deleted_of(t);
  std::array<int, kMaxKeys + 1> values;  // 1 ... keys set below
  for (int m = 1; m <= t.keys; ++m) {
    Entries entries(space_of(t, m));
    const int value = live == 1 ? 1 : next_key(entries(live - 1)[0]);
    values[static_cast<std::size_t>(m)] = value;
    std::int32_t* w = entries(live);
    w[0] = value;
    w[1] = p;
    fs_changed(static_cast<int>(w - fs_state().pool.data()), kEntryWords);
  }
  // The data space is as the branch above left it (the key lists are records of their own).
  if (t.links) {
    at.put(forward, 2, p);
    at.put(1, 1, p);
  }
  int address = at.address(p);
  int words = t.h > 0 ? size : n;
  int first = t.h > 0 ? 1 : 0;
  std::fill_n(&fs_word(address + first), words - first, 0);
  if (t.links) {
    fs_word(address + 1) = forward;
    fs_word(address + 2) = 1;
  }
  if (t.length_word) fs_word(address + t.length_at) = n;
  if (t.pointer_word) fs_word(address + t.pointer_at) = p;
  for (int m = 1; m <= t.keys; ++m)
    fs_word(address + t.keys_at + m - 1) = values[static_cast<std::size_t>(m)];
  fs_changed(address, words);
  const int data_address = t.h > 0 ? address + t.data_at : address;
  const int length = t.length_word ? n : -1;
  remember_instance(t, p, address, data_address, length);
  if (made != nullptr) *made = MadeInstance{data_address, length, t.keys > 0 ? values[1] : 0};
  note_creation(t, p);
  status = 0;
  return p;
}

}  // namespace

// Creates an instance of n data words: reuses a free block or places a new one behind the
// high-water mark; returns its pointer (-1 with status on failure). What BUFDAT would find for it
// is kept, since a new instance is mostly filled next.
int NEWDAT(int type, int n, int& status) {
  return new_instance(type, n, status, nullptr);
}

int NEWDAT(int type, int n, int& status, MadeInstance& made) {
  return new_instance(type, n, status, &made);
}

// Creates instances of n words in a row: the blocks of a type with a header, no keys, no list links
// and no free block go behind the high-water mark here, as NEWDAT places them, as long as they fit
// the last data record; the others, and the first block of a record, come from NEWDAT itself.
int NEWDTS(int type, int n, std::span<int> pointers, int& status) {
  return NEWDTS(type, n, pointers, status, {});
}

int NEWDTS(int type, int n, std::span<int> pointers, int& status, std::span<InstancePlace> places) {
  // The place of the instance just made, when the caller asked for it.
  auto answered = [&](int k, const MadeInstance& made) {
    if (static_cast<std::size_t>(k) < places.size())
      places[static_cast<std::size_t>(k)] = pool_place(made.address, made.length);
  };
  bool saved = false;
  fs_enter(saved);
  status = 0;
  int made = 0;
  const int count = static_cast<int>(pointers.size());
  while (made < count) {
    Type t;
    const bool placed_here = quiet_lookup(type, t) && t.h > 0 && t.keys == 0 && !t.links && n >= 1 &&
                             n + t.h + 1 <= kWords && deleted_of(t) == 0 && hwm_of(t) > 0;
    if (!placed_here) {
      MadeInstance one;
      int p = NEWDAT(type, n, status, one);
      if (p < 0) return made;
      answered(made, one);
      pointers[static_cast<std::size_t>(made++)] = p;
      continue;
    }
    const int e = std::max(4, n + t.h + 1);
    Space data = space_of(t, 0);
    HeldRecord first, last;  // the records of block 1 and of the blocks behind the high-water mark
    // The first block of a run is placed with every check of the words it follows. The blocks behind
    // it follow the one made just before: the head names that one, its size word reaches the
    // high-water mark, and all lie in the high-water mark's record (a block that does not fit it
    // goes to NEWDAT). So only their own words are written as they are made, in the buffer that
    // the first one marked; the counts and the head are written once for the run, before anything
    // else reads them. BUFDAT notes only the first: the caller reaches the others by the places
    // handed back.
    int hwm = hwm_of(t);
    const int run_from = made;
    InstancePlace place;  // where the run's first block is
    int next_address = 0;  // the pool address right behind the block made last
    // The words of a new block at pool address: its size, zeros, the length and pointer words.
    auto fill_block = [&](int address, int p) {
      std::int32_t* w = &fs_word(address);
      w[0] = e;
      std::fill_n(w + 1, e - 1, 0);
      if (t.length_word) w[t.length_at] = n;
      if (t.pointer_word) w[t.pointer_at] = p;
    };
    bool open = true;
    auto close_run = [&] {
      const int behind = made - run_from - 1;  // blocks made behind the first
      if (!open) return;
      open = false;
      if (behind <= 0) return;
      set_entry(t, 7, hwm);
      set_entry(t, 3, created_of(t) + behind);
      const int head_address = first.address(data, 1) + 4;
      fs_word(head_address) = pointers[static_cast<std::size_t>(made - 1)];
      fs_changed(head_address, 1);
    };
    while (made < count) {
      if ((hwm + e - 1) / kWords + 1 > data_records(hwm)) {
        // A new record: NEWDAT's.
        close_run();
        MadeInstance one;
        int p = NEWDAT(type, n, status, one);
        if (p < 0) return made;
        answered(made, one);
        pointers[static_cast<std::size_t>(made++)] = p;
        break;
      }
      const int start = std::max(hwm, (hwm + e - 1) / kWords * kWords);
      const int p = start + 1;
      if (made > run_from) {
        // Right behind the block made just before, in its record (start is hwm here).
        const int address = next_address;
        fill_block(address, p);
        next_address += e;
        hwm = data.highest = start + e;
        if (static_cast<std::size_t>(made) < places.size()) {
          InstancePlace& at = places[static_cast<std::size_t>(made)];
          at = place;
          at.address = address + t.data_at;
        }
        pointers[static_cast<std::size_t>(made++)] = p;
        continue;
      }
      set_entry(t, 7, start + e);
      set_entry(t, 3, created_of(t) + 1);
      data.highest = start + e;
      const int previous = fs_word(first.address(data, 1) + 4);
      if (previous < 1 || previous > hwm) stop("NEWDAT", -15, type);
      const int previous_address = last.address(data, previous);
      const int old = fs_word(previous_address);
      if (!block_fits(previous, old, hwm) || previous - 1 + std::abs(old) != hwm) stop("NEWDAT", -15, type);
      fs_word(previous_address) = old > 0 ? p - previous : previous - p;
      fs_changed(previous_address, 1);
      const int head_address = first.address(data, 1) + 4;
      fs_word(head_address) = p;
      fs_changed(head_address, 1);
      const int address = last.address(data, p);
      fill_block(address, p);
      fs_changed(address, e);
      next_address = address + e;
      hwm = start + e;
      remember_instance(t, p, address, address + t.data_at, t.length_word ? n : -1);
      place = pool_place(address + t.data_at, t.length_word ? n : -1);
      if (static_cast<std::size_t>(made) < places.size()) places[static_cast<std::size_t>(made)] = place;
      pointers[static_cast<std::size_t>(made++)] = p;
    }
    close_run();
  }
  return made;
}

namespace {

// An instance about to be deleted: its type and what the deletion needs of its block.
struct Doomed {
  Type t;
  bool saved = false;
  int pointer = 0;
  int e = 0;                               // the block size
  std::array<int, kMaxKeys + 1> values{};  // key values 1 ... keys
  int forward = 0, backward = 0;           // list links (types with links)
};

// Key values 1 ... keys of the live block whose word 0 is at address.
std::array<int, kMaxKeys + 1> key_values(const Type& t, int address) {
  std::array<int, kMaxKeys + 1> values{};
  for (int m = 1; m <= t.keys; ++m)
    values[static_cast<std::size_t>(m)] = fs_word(address + t.keys_at + m - 1);
  return values;
}

// The first steps of a deletion: the guard, the type (one with a header) and the live block at
// pointer, read into d. False after a failed exit.
bool take_doomed(std::string_view routine, int type, int pointer, Doomed& d) {
  ABCHEC(d.saved);
  int status = 0;
  if (!lookup(routine, d.saved, type, d.t, status)) return false;
  if (d.t.h == 0) {
    fs_exit(routine, d.saved, -16, {type});
    return false;
  }
  int address = live_block(routine, d.saved, d.t, pointer);
  if (address < 0) return false;
  d.pointer = pointer;
  d.e = fs_word(address);
  d.values = key_values(d.t, address);
  d.forward = d.t.links ? static_cast<int>(fs_word(address + 1)) : 0;
  d.backward = d.t.links ? static_cast<int>(fs_word(address + 2)) : 0;
  return true;
}

// Checks, before anything changes, that the doomed block's list neighbours are live blocks that
// name it; a broken list stops with -15.
void check_neighbours(std::string_view routine, const Doomed& d) {
  if (!d.t.links) return;
  Space data = space_of(d.t, 0);
  int hwm = hwm_of(d.t);
  for (int q : {d.forward, d.backward}) {
    if (q < 1 || q > hwm || q == d.pointer) stop(routine, -15, d.t.id);
    int size = block_word(data, q, 0);
    if (size <= 0 || !block_fits(q, size, hwm)) stop(routine, -15, d.t.id);
  }
  if (block_word(data, d.forward, 2) != d.pointer || block_word(data, d.backward, 1) != d.pointer)
    stop(routine, -15, d.t.id);
}

// The entry of each key list, among the live ones, that holds pointer under its value; a missing
// one stops with -17. A pointer stands in a list once, so an entry holding both is the one: the
// entry at the position equal to the value is tried first (the place of every entry in a list of
// the keys 1 ... n, as the node numbers are), then the binary search.
std::array<int, kMaxKeys + 1> live_entries(std::string_view routine, const Type& t, int live,
                                           const std::array<int, kMaxKeys + 1>& values, int pointer) {
  std::array<int, kMaxKeys + 1> at{};
  for (int m = 1; m <= t.keys; ++m) {
    std::size_t k = static_cast<std::size_t>(m);
    Space list = space_of(t, m);
    int value = values[k];
    if (value >= 1 && value <= live) {
      const std::int32_t* w = Entries(list)(value);
      if (w[0] == value && w[1] == pointer) {
        at[k] = value;
        continue;
      }
    }
    at[k] = find_entry(list, 1, live, value, pointer);
    if (at[k] == 0) stop(routine, -17, t.id);
  }
  return at;
}

// The last steps of a deletion, once its key lists are done: the block leaves its list, becomes
// free (size word negated, words cleared), goes into its size class when the type has no keys, and
// is counted as deleted.
void free_doomed(const Doomed& d) {
  ++fs_state().deletions;
  Space data = space_of(d.t, 0);
  if (d.t.links) {
    put_block_word(data, d.forward, 2, d.backward);
    put_block_word(data, d.backward, 1, d.forward);
  }
  int address = address_at(data, d.pointer);
  fs_word(address) = -d.e;
  std::fill_n(&fs_word(address + 1), d.e - 1, 0);
  fs_changed(address, d.e);
  if (d.t.keys == 0) put_into_classes(d.t, d.pointer, d.e);
  set_entry(d.t, 5, deleted_of(d.t) + 1);
}

}  // namespace

// Deletes an instance: its block becomes free, with its entries moved among the free ones or the
// block put into its size class.
void DELDAT(int type, int pointer) {
  Doomed d;
  if (!take_doomed("DELDAT", type, pointer, d)) return;
  const Type& t = d.t;
  // Everything is checked before anything changes, so that a stop leaves the type as it was.
  check_neighbours("DELDAT", d);
  int created = created_of(t);
  int live = created - deleted_of(t);
  std::array<int, kMaxKeys + 1> at = live_entries("DELDAT", t, live, d.values, pointer);
  if (t.keys > 0) {
    // Among the free entries behind the last one of a size below e; in every list the same place.
    bool equal = false;
    int to = search(space_of(t, 1), live + 1, created, d.e - 1, equal);
    for (int m = 1; m <= t.keys; ++m) shift(space_of(t, m), at[static_cast<std::size_t>(m)], to);
    put_entry(space_of(t, 1), to, d.e, pointer);
  }
  free_doomed(d);
}

namespace {

// Reads the entries of a key list from one position to another in order, the rest of one record
// at a time copied out, so that no pool address is held across a call that may take a buffer.
class ListReader {
 public:
  ListReader(const Space& list, int from, int to) : list_(list), next_(from), to_(to) {}
  // The next entry; false past the last position.
  bool next(std::array<std::int32_t, 2>& out) {
    if (taken_ == held_.size()) {
      if (next_ > to_) return false;
      const int last = std::min(to_, ((next_ - 1) / kEntries + 1) * kEntries);
      held_.resize(ix(last - next_ + 1));
      std::memcpy(held_.data(), word_at(list_, entry_position(next_, kEntryWords)),
                  sizeof(std::int32_t) * kEntryWords * held_.size());
      taken_ = 0;
      next_ = last + 1;
    }
    out = held_[taken_++];
    return true;
  }

 private:
  Space list_;
  int next_, to_;
  std::vector<std::array<std::int32_t, 2>> held_;
  std::size_t taken_ = 0;
};

// Writes the entries of a key list in order from a position on, one record's part at a time. A
// writer that follows a reader of the same list at or behind its position overwrites only entries
// the reader has taken.
class ListWriter {
 public:
  ListWriter(const Space& list, int from) : list_(list), first_(from) {}
  ListWriter(const ListWriter&) = delete;
  ListWriter& operator=(const ListWriter&) = delete;
  ~ListWriter() { flush(); }
  void put(std::int32_t key, std::int32_t pointer) {
    const int at = first_ + static_cast<int>(held_.size());
    if (!held_.empty() && (at - 1) % kEntries == 0) flush();
    held_.push_back({key, pointer});
  }
  // Writes what is held.
  void flush() {
    if (held_.empty()) return;
    const int address = address_at(list_, entry_position(first_, kEntryWords));
    std::memcpy(&fs_word(address), held_.data(), sizeof(std::int32_t) * kEntryWords * held_.size());
    fs_changed(address, kEntryWords * static_cast<int>(held_.size()));
    first_ += static_cast<int>(held_.size());
    held_.clear();
  }

 private:
  Space list_;
  int first_;
  std::vector<std::array<std::int32_t, 2>> held_;
};

// A batch of deletions: per instance its pointer and block size, and per instance and key its
// key value and the place of its entry in the live key list (instance i, key m at i x keys + m - 1).
struct Batch {
  int keys = 0;
  std::vector<int> pointers, sizes, values, at;
  int& value(std::size_t i, int m) { return values[i * ix(keys) + ix(m - 1)]; }
  int& place(std::size_t i, int m) { return at[i * ix(keys) + ix(m - 1)]; }
  int value(std::size_t i, int m) const { return values[i * ix(keys) + ix(m - 1)]; }
  int place(std::size_t i, int m) const { return at[i * ix(keys) + ix(m - 1)]; }
};

// The checks of DELDAT for every instance of a batch, made quietly before anything changes: each
// is a distinct live instance whose list neighbours are live and name it and whose entries stand in
// the live key lists, and key list 1 holds its free entries in ascending size. False when one
// fails; DELDAT of each in turn then meets the failure where it lies.
bool batch_checks(const Type& t, std::span<const int> pointers, Batch& batch) {
  const int created = created_of(t);
  const int live = created - deleted_of(t);
  const int hwm = hwm_of(t);
  std::vector<int> sorted(pointers.begin(), pointers.end());
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
  Space data = space_of(t, 0);
  auto names = [&](int q, int word, int p) {
    if (q < 1 || q > hwm || q == p) return false;
    int size = block_word(data, q, 0);
    return size > 0 && block_fits(q, size, hwm) && block_word(data, q, word) == p;
  };
  const std::size_t n = pointers.size();
  batch.keys = t.keys;
  batch.pointers.assign(pointers.begin(), pointers.end());
  batch.sizes.assign(n, 0);
  batch.values.assign(n * ix(t.keys), 0);
  batch.at.assign(n * ix(t.keys), 0);
  for (std::size_t i = 0; i < n; ++i) {
    const int p = pointers[i];
    int address = -1;
    std::array<int, 2> fields{};
    if (check_live(t, p, address, fields) != 0) return false;
    batch.sizes[i] = fs_word(address);
    for (int m = 1; m <= t.keys; ++m) batch.value(i, m) = fs_word(address + t.keys_at + m - 1);
    if (t.links) {
      int forward = fs_word(address + 1), backward = fs_word(address + 2);
      if (!names(forward, 2, p) || !names(backward, 1, p)) return false;
    }
    for (int m = 1; m <= t.keys; ++m) {
      const int value = batch.value(i, m);
      Space list = space_of(t, m);
      int& at = batch.place(i, m);
      if (value >= 1 && value <= live) {
        const std::int32_t* w = Entries(list)(value);
        if (w[0] == value && w[1] == p) {
          at = value;
          continue;
        }
      }
      at = find_entry(list, 1, live, value, p);
      if (at == 0) return false;
    }
  }
  ListReader free_entries(space_of(t, 1), live + 1, created);
  std::array<std::int32_t, 2> entry{};
  std::int32_t below = std::numeric_limits<std::int32_t>::min();
  while (free_entries.next(entry)) {
    if (entry[0] < below) return false;
    below = entry[0];
  }
  return true;
}

// Deletes the instances of a batch that passed its checks, as DELDAT of each in turn does: blocks
// and list links one after the other, then each key list rewritten once from the first place that
// changes. The live entries close up in their order; the freed ones join the free entries where
// DELDAT would have put each, in key list 1 by block size: among equal sizes the last freed
// first, then those free before. The other lists keep the places of key list 1 in their free part.
void delete_batch(const Type& t, const Batch& batch) {
  ++fs_state().deletions;
  const int created = created_of(t);
  const int live = created - deleted_of(t);
  const std::size_t n = batch.pointers.size();
  Space data = space_of(t, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const int p = batch.pointers[i];
    if (t.links) {
      int forward = block_word(data, p, 1), backward = block_word(data, p, 2);
      put_block_word(data, forward, 2, backward);
      put_block_word(data, backward, 1, forward);
    }
    int address = address_at(data, p);
    fs_word(address) = -batch.sizes[i];
    std::fill_n(&fs_word(address + 1), batch.sizes[i] - 1, 0);
    fs_changed(address, batch.sizes[i]);
  }

  // The freed entries in the order they join the free ones.
  std::vector<std::size_t> joining(n);
  std::iota(joining.begin(), joining.end(), std::size_t{0});
  std::sort(joining.begin(), joining.end(), [&](std::size_t a, std::size_t b) {
    return batch.sizes[a] != batch.sizes[b] ? batch.sizes[a] < batch.sizes[b] : a > b;
  });
  // Per free place of the result: whether a freed entry (1) or one free before (0) stands there.
  std::vector<char> freed_here;
  std::vector<int> gone(n);
  for (int m = 1; m <= t.keys; ++m) {
    for (std::size_t i = 0; i < n; ++i) gone[i] = batch.place(i, m);
    std::sort(gone.begin(), gone.end());
    Space list = space_of(t, m);
    const int first = gone.front();
    ListReader reader(list, first, created);
    ListWriter writer(list, first);
    std::array<std::int32_t, 2> entry{};
    std::size_t next_gone = 0;
    for (int position = first; position <= live && reader.next(entry); ++position) {
      if (next_gone < n && gone[next_gone] == position) {
        ++next_gone;
        continue;
      }
      writer.put(entry[0], entry[1]);
    }
    std::size_t next_freed = 0, place = 0;
    auto put_freed = [&] {
      const std::size_t i = joining[next_freed++];
      writer.put(m == 1 ? batch.sizes[i] : batch.value(i, m), batch.pointers[i]);
    };
    while (reader.next(entry)) {
      if (m == 1) {
        while (next_freed < n && batch.sizes[joining[next_freed]] <= entry[0]) {
          put_freed();
          freed_here.push_back(1);
        }
        freed_here.push_back(0);
      } else {
        for (; place < freed_here.size() && freed_here[place] == 1; ++place) put_freed();
        ++place;
      }
      writer.put(entry[0], entry[1]);
    }
    while (next_freed < n) put_freed();
  }
  set_entry(t, 5, deleted_of(t) + static_cast<int>(n));
}

}  // namespace

// Deletes the instances of pointers in their order as DELDAT of each in turn does, rewriting each
// key list once for the whole batch, so that the cost does not grow with the live entries behind
// each instance. False, with nothing changed, for fewer than two instances, a type without keys
// or when one of DELDAT's checks would fail on the way.
bool DELDTS(int type, std::span<const int> pointers) {
  Type t;
  if (pointers.size() < 2 || !quiet_lookup(type, t) || t.h == 0 || t.keys == 0) return false;
  bool saved = false;
  fs_enter(saved);
  Batch batch;
  if (!batch_checks(t, pointers, batch)) return false;
  delete_batch(t, batch);
  return true;
}

namespace {

// The directory-entry words that a recall finds unchanged: slot-range begin, type, attribute and
// slot-range end. The counts need only pass their checks again; the high-water mark may have grown
// inside the same data records, which keeps every check of the instance passing and its slot where
// it was.
constexpr std::array<int, 4> kEntryWordsRead = {0, 1, 2, 9};

// The memo entry of (type, pointer).
InstanceMemo& memo_of(int type, int pointer) {
  auto h = static_cast<std::uint32_t>(pointer) * 0x9E3779B1u ^ static_cast<std::uint32_t>(type);
  return fs_state().instance_memos[(h >> 16) % kInstanceMemos];
}

// Keeps BUFDAT's answer for an instance whose block (its data position for a type without header)
// is at pool address block, with the words its checks read.
void note_instance(InstanceMemo& m, const Type& t, int pointer, int block, int address, int length) {
  const TogrimState& s = fs_state();
  m.type = t.id;
  m.pointer = pointer;
  m.directory = s.current_buffer;
  m.directory_record = s.current_word;
  m.offset = t.offset;
  const std::int32_t* d = s.pool.data() + s.current_base;  // d[k] is directory word k
  for (std::size_t j = 0; j < kEntryWordsRead.size(); ++j) m.entry[j] = d[t.offset + kEntryWordsRead[j]];
  m.header = {d[3], d[4], d[10]};
  m.hwm = d[t.offset + 7];
  m.buffer = (block - 1) / kWords + 1;
  m.slot = s.slot[ix(m.buffer)];
  m.block = block;
  m.header_words = t.h > 0;
  // Word 0 stands in for a pointer or length word that the type has not.
  m.at = {0, t.pointer_word ? t.pointer_at : 0, t.length_word ? t.length_at : 0};
  for (std::size_t k = 0; k < m.at.size(); ++k) m.held[k] = s.pool[ix(block + m.at[k])];
  m.type_index = (t.offset - 11) / 9;
  m.address = address;
  m.length = length;
}

void remember_instance(const Type& t, int pointer, int block, int address, int length) {
  note_instance(memo_of(t.id, pointer), t, pointer, block, address, length);
}

// BUFDAT's answer from the memo when every word its checks read is as it was then: the same
// current directory, entry and header words, counts that pass their checks, a high-water mark that
// has not left the data records it was in, the data record still in the same buffer behind the
// same slot, the same block header. (The type's entry is where the lookup finds it while the
// directory's types stay in ascending order, which every change of the type table keeps.)
bool memo_holds(const InstanceMemo& m, int type, int pointer) {
  TogrimState& s = fs_state();
  if (m.type != type || m.pointer != pointer || m.directory != s.current_buffer || m.directory < 1 ||
      m.directory_record != s.current_word)
    return false;
  const std::int32_t* d = s.pool.data() + s.current_base;  // d[k] is directory word k
  for (std::size_t j = 0; j < kEntryWordsRead.size(); ++j)
    if (d[m.offset + kEntryWordsRead[j]] != m.entry[j]) return false;
  int hwm = d[m.offset + 7];
  if (hwm < m.hwm || data_records(hwm) != data_records(m.hwm) ||
      !counts_ok(m.entry[2], d[m.offset + 3], d[m.offset + 5], hwm))
    return false;
  if (d[3] != m.header[0] || d[4] != m.header[1] || d[10] != m.header[2]) return false;
  if (m.buffer > s.nbuf || d[m.slot] != -m.buffer || s.kind[ix(m.buffer)] != m.directory ||
      s.slot[ix(m.buffer)] != m.slot || s.record[ix(m.buffer)] < 2)
    return false;
  if (m.header_words) {
    const std::int32_t* w = s.pool.data() + m.block;
    if (w[m.at[0]] != m.held[0] || w[m.at[1]] != m.held[1] || w[m.at[2]] != m.held[2]) return false;
  }
  s.last_lookup = m.type_index;  // what the lookup would note
  return true;
}

bool recall_instance(int type, int pointer, int& address, int& length) {
  const InstanceMemo& m = memo_of(type, pointer);
  if (!memo_holds(m, type, pointer)) return false;
  address = m.address;
  length = m.length;
  return true;
}

// The instance behind pointer in storage order, from pointer's memo: while it holds, every check
// of pointer's block passes as it did, and its size word places the next block. Answered only when
// that block lies in the same record and is live or is past the high-water mark (none); a free
// block or one in the next record is left to the walk itself, as is any check that fails. t receives
// the type as decoded when there is a next instance.
bool recall_next(int type, int pointer, int& next, Type& t) {
  const InstanceMemo& m = memo_of(type, pointer);
  if (!m.header_words || !memo_holds(m, type, pointer)) return false;
  const TogrimState& s = fs_state();
  const int hwm = s.pool[ix(s.current_base + m.offset + 7)];
  const int candidate = pointer + m.held[0];
  if (candidate > hwm) {
    next = -1;
    return true;
  }
  if (candidate > record_end(pointer)) return false;
  const std::int32_t* w = s.pool.data() + m.block + m.held[0];  // the candidate's word 0
  if (!decode(type, m.offset, t) || !block_fits(candidate, w[0], hwm) || w[0] < t.h + 2) return false;
  if (t.pointer_word && w[t.pointer_at] != candidate) return false;
  next = candidate;
  return true;
}

// BUFDAT's answer for next, the instance that recall_next placed right behind m's, noted for it
// when its length word passes the lookup's last check; false, with nothing noted, when it does not.
bool note_behind(const InstanceMemo& m, const Type& t, int next, int& address, int& length) {
  const TogrimState& s = fs_state();
  const int block = m.block + m.held[0];
  const std::int32_t* w = s.pool.data() + block;
  int n = -1;
  if (t.length_word) {
    n = w[t.length_at];
    if (n < 1 || n > w[0] - t.h - 1) return false;
  }
  address = block + t.data_at;
  length = n;
  // What note_instance would note: the directory, entry, header, buffer and slot are m's, which
  // memo_holds has just found current, and the block lies in m's record.
  InstanceMemo b = m;
  b.pointer = next;
  b.hwm = s.pool[ix(s.current_base + m.offset + 7)];
  b.block = block;
  for (std::size_t k = 0; k < b.at.size(); ++k) b.held[k] = w[b.at[k]];
  b.address = address;
  b.length = length;
  memo_of(t.id, next) = b;
  return true;
}

// BUFDAT's answer for the instance right behind the one it answered last for the type (last), in
// the same record: while that one's memo holds, its block places the next one, which passes every
// check of the full lookup here (recall_next's, then the length word's) or is left to the lookup.
bool recall_behind(int type, const std::array<int, 2>& last, int pointer, int& address, int& length) {
  if (last[0] != type || last[1] >= pointer) return false;
  int next = 0;
  Type t;
  if (!recall_next(type, last[1], next, t) || next != pointer) return false;
  return note_behind(memo_of(type, last[1]), t, pointer, address, length);
}

// The first instance of a type as GPTNXT found it last (noted only when it lies in the type's
// first data record, behind the dummy): it is still the first while its memo holds and the
// dummy's size word, which places it, is unchanged. Blocks tile the data space, so no other
// instance can come in between.
FirstMemo& first_memo_of(int type) {
  return fs_state().first_memos[static_cast<std::uint32_t>(type) % kFirstMemos];
}

bool recall_first(int type, int& first) {
  const FirstMemo& f = first_memo_of(type);
  const InstanceMemo& m = f.head;
  if (!memo_holds(m, type, m.pointer)) return false;
  if (fs_state().pool[ix(m.block - (m.pointer - 1))] != f.dummy) return false;  // position 1
  first = m.pointer;
  return true;
}

void remember_first(const Type& t, int first, int block, std::int32_t dummy) {
  if (first > kWords) return;
  FirstMemo& f = first_memo_of(t.id);
  note_instance(f.head, t, first, block, block + t.data_at, -1);
  f.dummy = dummy;
}

}  // namespace

// Makes an instance addressable: the address of its data word 0 and its length (-1 without a
// length word). An instance asked for again with nothing its checks read changed comes from the
// memo.
void BUFDAT(int type, int pointer, int& address, int& length) {
  bool saved = false;
  fs_enter(saved);
  std::array<int, 2>& last = fs_state().last_answered[static_cast<std::uint32_t>(type) % kFirstMemos];
  if (recall_instance(type, pointer, address, length) || recall_behind(type, last, pointer, address, length)) {
    last = {type, pointer};
    return;
  }
  address = -1;
  length = -1;
  Type t;
  int status = 0;
  if (!lookup("BUFDAT", saved, type, t, status)) return;
  if (t.h == 0) {
    if (pointer < 1 || pointer > hwm_of(t)) {
      fs_exit("BUFDAT", saved, -20, {type, pointer});
      return;
    }
    address = address_at(space_of(t, 0), pointer);
    remember_instance(t, pointer, address, address, length);
    last = {type, pointer};
    return;
  }
  int block = live_block("BUFDAT", saved, t, pointer);
  if (block < 0) return;
  if (t.length_word) length = fs_word(block + t.length_at);
  address = block + t.data_at;
  remember_instance(t, pointer, block, address, length);
  last = {type, pointer};
}

bool known_first_instance(int type, int& first) {
  bool saved = false;
  fs_enter(saved);
  return recall_first(type, first);
}

// Whether pointer addresses a live instance of type in the current directory, by BUFDAT's checks
// but without a message or a stop.
bool LIVDAT(int type, int pointer) {
  bool found = false;
  int offset = 0, status = 0;
  FNDTYP(type, found, offset, status);
  if (status != 0 || !found) return false;
  bool saved = false;
  fs_enter(saved);
  Type t;
  if (!lookup("LIVDAT", saved, type, t, status)) return false;
  if (t.h == 0) return pointer >= 1 && pointer <= hwm_of(t);
  int address = -1;
  std::array<int, 2> fields{};
  return check_live(t, pointer, address, fields) == 0;
}

// ---- Accessors ----

// Gets an integer data word.
void GEINVA(int address, int position, int length, std::int32_t& value) {
  check_range("GEINVA", address, position, 1, length);
  value = fs_word(address + position);
}

// Puts an integer data word.
void PUINVA(int address, int position, int length, std::int32_t value) {
  check_range("PUINVA", address, position, 1, length);
  fs_word(address + position) = value;
  fs_changed(address + position, 1);
}

// Gets a real data word, bit for bit.
void GEREVA(int address, int position, int length, float& value) {
  check_range("GEREVA", address, position, 1, length);
  value = std::bit_cast<float>(fs_word(address + position));
}

// Puts a real data word, bit for bit.
void PUREVA(int address, int position, int length, float value) {
  check_range("PUREVA", address, position, 1, length);
  fs_word(address + position) = std::bit_cast<std::int32_t>(value);
  fs_changed(address + position, 1);
}

// Gets a 4-byte integer data word.
void GEI4VA(int address, int position, int length, std::int32_t& value) {
  check_range("GEI4VA", address, position, 1, length);
  value = fs_word(address + position);
}

// Puts a 4-byte integer data word.
void PUI4VA(int address, int position, int length, std::int32_t value) {
  check_range("PUI4VA", address, position, 1, length);
  fs_word(address + position) = value;
  fs_changed(address + position, 1);
}

// Gets count integer words from position on.
void GEINAR(int address, int position, int length, std::span<std::int32_t> values, int count) {
  if (count <= 0) return;
  check_range("GEINAR", address, position, count, length);
  check_array("GEINAR", values.size(), count);
  std::memcpy(values.data(), &fs_word(address + position),
              sizeof(std::int32_t) * static_cast<std::size_t>(count));
}

// Puts count integer words from position on.
void PUINAR(int address, int position, int length, std::span<const std::int32_t> values, int count) {
  if (count <= 0) return;
  check_range("PUINAR", address, position, count, length);
  check_array("PUINAR", values.size(), count);
  std::memcpy(&fs_word(address + position), values.data(),
              sizeof(std::int32_t) * static_cast<std::size_t>(count));
  fs_changed(address + position, count);
}

// Gets count real words from position on.
void GEREAR(int address, int position, int length, std::span<float> values, int count) {
  if (count <= 0) return;
  check_range("GEREAR", address, position, count, length);
  check_array("GEREAR", values.size(), count);
  std::memcpy(values.data(), &fs_word(address + position), sizeof(float) * static_cast<std::size_t>(count));
}

// Puts count real words from position on.
void PUREAR(int address, int position, int length, std::span<const float> values, int count) {
  if (count <= 0) return;
  check_range("PUREAR", address, position, count, length);
  check_array("PUREAR", values.size(), count);
  std::memcpy(&fs_word(address + position), values.data(), sizeof(float) * static_cast<std::size_t>(count));
  fs_changed(address + position, count);
}

// Gets count 4-byte integer words from position on.
void GEI4AR(int address, int position, int length, std::span<std::int32_t> values, int count) {
  if (count <= 0) return;
  check_range("GEI4AR", address, position, count, length);
  check_array("GEI4AR", values.size(), count);
  std::memcpy(values.data(), &fs_word(address + position),
              sizeof(std::int32_t) * static_cast<std::size_t>(count));
}

// Puts count 4-byte integer words from position on.
void PUI4AR(int address, int position, int length, std::span<const std::int32_t> values, int count) {
  if (count <= 0) return;
  check_range("PUI4AR", address, position, count, length);
  check_array("PUI4AR", values.size(), count);
  std::memcpy(&fs_word(address + position), values.data(),
              sizeof(std::int32_t) * static_cast<std::size_t>(count));
  fs_changed(address + position, count);
}

// Packs text four characters to a word (first in the high byte, 7 bits each, blank-padded).
void PUCHVA(int address, int position, int length, std::string_view text) {
  int chars = static_cast<int>(text.size());
  int words = (std::max(chars, 1) - 1) / 4 + 1;
  check_range("PUCHVA", address, position, words, length);
  for (int w = 0; w < words; ++w) {
    std::string_view four = text.substr(std::min(text.size(), static_cast<std::size_t>(4 * w)));
    fs_word(address + position + w) = CHRINT(four) & 0x7F7F7F7F;  // 7 bits per character
  }
  fs_changed(address + position, words);
}

// Blanks text and unpacks min(requested, its width) characters from position on.
void GECHVA(int address, int position, int length, std::string& text, int requested) {
  int chars = std::max(0, std::min(requested, static_cast<int>(text.size())));
  int words = (std::max(chars, 1) - 1) / 4 + 1;
  check_range("GECHVA", address, position, words, length);
  std::fill(text.begin(), text.end(), ' ');
  for (int k = 0; k < chars; ++k) {
    auto word = static_cast<std::uint32_t>(fs_word(address + position + k / 4));
    text[static_cast<std::size_t>(k)] = static_cast<char>(word >> (24 - 8 * (k % 4)) & 0x7Fu);
  }
}

// ---- Walks and counts ----

// The next live instance after pointer (1 asks for the first), skipping free blocks; -1 when none.
int GPTNXT(int type, int pointer) {
  bool saved = false;
  fs_enter(saved);
  if (int first = 0; pointer == 1 && recall_first(type, first)) return first;
  Type t;
  if (int next = 0; pointer != 1 && recall_next(type, pointer, next, t)) {
    // A walk mostly reads the instance it steps to: BUFDAT then finds its answer noted.
    int address = 0, length = 0;
    if (next > 0) note_behind(memo_of(type, pointer), t, next, address, length);
    return next;
  }
  int status = 0;
  if (!lookup("GPTNXT", saved, type, t, status)) return -1;
  if (t.h == 0) {
    fs_exit("GPTNXT", saved, -16, {type});
    return -1;
  }
  int hwm = hwm_of(t);
  Space data = space_of(t, 0);
  int candidate = 0;
  std::int32_t dummy = 0;
  if (pointer == 1) {
    if (hwm == 0) return -1;
    // Behind the dummy, which covers the rest of the first record when the next block did not fit.
    dummy = block_size("GPTNXT", saved, t, data, 1);
    if (dummy == 0) return -1;
    candidate = 1 + std::abs(dummy);
  } else {
    if (live_block("GPTNXT", saved, t, pointer) < 0) return -1;
    candidate = pointer + block_word(data, pointer, 0);
  }
  while (candidate <= hwm) {
    int size = block_size("GPTNXT", saved, t, data, candidate);
    if (size == 0) return -1;
    if (size > 0) {
      if (size < t.h + 2) {  // no room for its header and a data word
        fs_exit("GPTNXT", saved, -15, {type});
        return -1;
      }
      if (t.pointer_word && block_word(data, candidate, t.pointer_at) != candidate) {
        fs_exit("GPTNXT", saved, -20, {type, candidate});
        return -1;
      }
      if (pointer == 1 && candidate == 1 + std::abs(dummy))
        remember_first(t, candidate, address_at(data, candidate), dummy);
      return candidate;
    }
    candidate -= size;
  }
  return -1;
}

// The number of live instances (0 without a current directory).
void ANTDAT(int type, int& count) {
  bool saved = false;
  fs_enter(saved);
  count = 0;
  Type t;
  int status = 0;
  if (!lookup("ANTDAT", saved, type, t, status)) return;
  space_of(t, 0);  // checks the counts
  count = created_of(t) - deleted_of(t);
}

// ---- Key operations ----

// The instance with key value (the last of equal ones; -1 none) and its position in key order
// (the position of the last entry below the value when there is none).
int GPTKEY(int type, int key, int value, int& sequence) {
  bool saved = false;
  fs_enter(saved);
  sequence = 0;
  Type t;
  int status = 0;
  if (!lookup("GPTKEY", saved, type, t, status)) return -1;
  if (!key_ok("GPTKEY", saved, t, key)) return -1;
  Space list = space_of(t, key);
  bool equal = false;
  int live = created_of(t) - deleted_of(t);
  if (live >= 1 && Entries(list)(live)[0] < value) {
    sequence = live;  // beyond the largest key, as the search would find
    return -1;
  }
  sequence = search(list, 1, live, value, equal);
  return equal ? static_cast<int>(Entries(list)(sequence)[1]) : -1;
}

// The instance at position sequence in key order and its key value; -1 outside 1 to the live count.
int GPTSEQ(int type, int key, int sequence, int& value) {
  bool saved = false;
  fs_enter(saved);
  Type t;
  int status = 0;
  if (!lookup("GPTSEQ", saved, type, t, status)) return -1;
  if (!key_ok("GPTSEQ", saved, t, key)) return -1;
  Space list = space_of(t, key);
  if (sequence < 1 || sequence > created_of(t) - deleted_of(t)) return -1;
  const std::int32_t* w = Entries(list)(sequence);
  value = w[0];
  return w[1];
}

// The value of key number key of an instance.
void GVAKEY(int type, int pointer, int key, int& value) {
  bool saved = false;
  fs_enter(saved);
  Type t;
  int status = 0;
  if (!lookup("GVAKEY", saved, type, t, status)) return;
  if (!key_ok("GVAKEY", saved, t, key)) return;
  int block = live_block("GVAKEY", saved, t, pointer);
  if (block < 0) return;
  value = fs_word(block + t.keys_at + key - 1);
}

// Changes key number key of an instance and moves its entry behind the entries of equal key.
void CNGKEY(int type, int pointer, int key, int value) {
  bool saved = false;
  fs_enter(saved);
  Type t;
  int status = 0;
  if (!lookup("CNGKEY", saved, type, t, status)) return;
  if (!key_ok("CNGKEY", saved, t, key)) return;
  int block = live_block("CNGKEY", saved, t, pointer);
  if (block < 0) return;
  int old = fs_word(block + t.keys_at + key - 1);
  fs_word(block + t.keys_at + key - 1) = value;
  fs_changed(block + t.keys_at + key - 1, 1);
  Space list = space_of(t, key);
  int live = created_of(t) - deleted_of(t);
  if (live >= 1) {
    // The last entry (a new instance's) keeps its place when no entry before it has a larger key:
    // the searches below would find it and leave it there.
    Entries entries(list);
    const std::int32_t* last = entries(live);
    if (last[0] == old && last[1] == pointer && (live == 1 || entries(live - 1)[0] <= value)) {
      put_entry(list, live, value, pointer);
      return;
    }
  }
  int at = find_entry(list, 1, live, old, pointer);
  if (at == 0) stop("CNGKEY", -17, type);
  bool equal = false;
  int to = search(list, 1, live, value, equal);
  if (to < at) ++to;
  shift(list, at, to);
  put_entry(list, to, value, pointer);
}

// Changes key number key of the instances pointers[i] to values[i] in one pass: the key words are
// written and the key list is rebuilt once, sorted, in the order that CNGKEY of each pair in turn
// would leave it (entries of equal key: those not changed in their old order, then the changed
// ones in the order of their last pair). Every pointer and every old entry is checked before
// anything changes; the first dead pointer in the given order is the one reported.
void CNGKYS(int type, int key, std::span<const int> pointers, std::span<const int> values) {
  bool saved = false;
  fs_enter(saved);
  if (pointers.size() != values.size()) SYSERR("CNGKYS");
  Type t;
  int status = 0;
  if (!lookup("CNGKYS", saved, type, t, status)) return;
  if (!key_ok("CNGKYS", saved, t, key)) return;
  const std::size_t count = pointers.size();
  if (count == 0) return;

  // The distinct pointers, ascending, each with its pair of last mention, so that the data
  // records are visited in storage order.
  struct Changed {
    int pointer = 0;
    int last = 0;  // index of its last pair
    int old = 0;   // its key value before the change
    int at = 0;    // its entry in the list
  };
  std::vector<int> by_pointer(count);
  std::iota(by_pointer.begin(), by_pointer.end(), 0);
  std::stable_sort(by_pointer.begin(), by_pointer.end(),
                   [&](int a, int b) { return pointers[ix(a)] < pointers[ix(b)]; });
  std::vector<Changed> changed;
  changed.reserve(count);
  for (int i : by_pointer) {
    if (!changed.empty() && changed.back().pointer == pointers[ix(i)])
      changed.back().last = i;
    else
      changed.push_back({pointers[ix(i)], i, 0, 0});
  }

  // The live-block checks, quietly in storage order; a failure is then reported for the first
  // failing pair in the given order, as a sequence of CNGKEY calls would meet it.
  bool dead = false;
  for (Changed& c : changed) {
    int address = -1;
    std::array<int, 2> fields{};
    if (check_live(t, c.pointer, address, fields) != 0) {
      dead = true;
      continue;
    }
    c.old = fs_word(address + t.keys_at + key - 1);
  }
  if (dead) {
    for (std::size_t i = 0; i < count; ++i) {
      int address = -1;
      std::array<int, 2> fields{};
      if (check_live(t, pointers[i], address, fields) != 0) {
        live_block("CNGKYS", saved, t, pointers[i]);
        return;
      }
    }
  }

  // The live entries, read once; each changed instance's entry is the one with its pointer under
  // its old value.
  Space list = space_of(t, key);
  const int live = created_of(t) - deleted_of(t);
  std::vector<std::array<std::int32_t, 2>> before(ix(live));
  {
    Entries at(list);
    for (int e = 1; e <= live; ++e) {
      const std::int32_t* w = at(e);
      before[ix(e - 1)] = {w[0], w[1]};
    }
  }
  auto find = [&](int pointer) {
    auto it = std::lower_bound(changed.begin(), changed.end(), pointer,
                               [](const Changed& c, int p) { return c.pointer < p; });
    return it != changed.end() && it->pointer == pointer ? it : changed.end();
  };
  for (int e = 1; e <= live; ++e) {
    auto it = find(before[ix(e - 1)][1]);
    if (it != changed.end() && it->at == 0 && it->old == before[ix(e - 1)][0]) it->at = e;
  }
  for (const Changed& c : changed)
    if (c.at == 0) stop("CNGKYS", -17, type);

  // The new order: by key, then by rank; an unchanged entry ranks by its old place, a changed one
  // behind all of those by its last pair, which is where CNGKEY puts an entry among equal keys.
  struct Sorted {
    std::int32_t key, pointer;
    long long rank;
  };
  std::vector<Sorted> after(ix(live));
  for (int e = 1; e <= live; ++e) {
    const auto& w = before[ix(e - 1)];
    after[ix(e - 1)] = {w[0], w[1], e};
  }
  for (const Changed& c : changed)
    after[ix(c.at - 1)] = {values[ix(c.last)], c.pointer, static_cast<long long>(live) + 1 + c.last};
  std::sort(after.begin(), after.end(), [](const Sorted& a, const Sorted& b) {
    return a.key != b.key ? a.key < b.key : a.rank < b.rank;
  });

  // The key words, in storage order.
  Space data = space_of(t, 0);
  for (const Changed& c : changed) {
    int address = address_at(data, c.pointer) + t.keys_at + key - 1;
    fs_word(address) = values[ix(c.last)];
    fs_changed(address, 1);
  }

  // The list, record by record; a record whose entries stay as they were is not touched.
  for (int first = 1; first <= live; first += kEntries) {
    const int last = std::min(live, first + kEntries - 1);
    bool same = true;
    for (int e = first; e <= last && same; ++e) {
      const Sorted& s = after[ix(e - 1)];
      same = s.key == before[ix(e - 1)][0] && s.pointer == before[ix(e - 1)][1];
    }
    if (same) continue;
    int address = address_at(list, entry_position(first, kEntryWords));
    std::int32_t* w = &fs_word(address);
    for (int e = first; e <= last; ++e) {
      const Sorted& s = after[ix(e - 1)];
      w[kEntryWords * (e - first)] = s.key;
      w[kEntryWords * (e - first) + 1] = s.pointer;
    }
    fs_changed(address, kEntryWords * (last - first + 1));
  }
}

// Deletes an instance whose key values 1 ... taken heir takes over (all of them when taken is
// negative or above the type's keys). In each of those key lists heir's own entry goes to where
// DELDAT puts the freed block's entry among the free ones and is overwritten by it; the deleted
// instance's live entry is then heir's, moved behind the entries of equal key as CNGKEY would move
// it. In the other lists the deleted entry leaves as in DELDAT and heir's stays where it is. With
// unique keys and heir last in the lists it takes over, nothing but those few entries moves there.
void DELHEIR(int type, int pointer, int heir, int taken) {
  Doomed d;
  if (!take_doomed("DELHEIR", type, pointer, d)) return;
  const Type& t = d.t;
  // The heir must stay live: the deleted instance cannot take over its own keys.
  if (heir == pointer) {
    fs_exit("DELHEIR", d.saved, -19, {type, heir});
    return;
  }
  int heir_address = live_block("DELHEIR", d.saved, t, heir);
  if (heir_address < 0) return;
  std::array<int, kMaxKeys + 1> heir_values = key_values(t, heir_address);
  if (taken < 0 || taken > t.keys) taken = t.keys;

  // Everything is checked before anything changes, as in DELDAT.
  check_neighbours("DELHEIR", d);
  int created = created_of(t);
  int live = created - deleted_of(t);
  std::array<int, kMaxKeys + 1> at = live_entries("DELHEIR", t, live, d.values, pointer);
  std::array<int, kMaxKeys + 1> heir_at{};
  if (taken > 0) heir_at = live_entries("DELHEIR", t, live, heir_values, heir);

  if (t.keys > 0) {
    bool equal = false;
    int to = search(space_of(t, 1), live + 1, created, d.e - 1, equal);
    for (int m = 1; m <= t.keys; ++m) {
      std::size_t k = static_cast<std::size_t>(m);
      Space list = space_of(t, m);
      if (m > taken) {
        // Kept by heir: the deleted entry goes among the free ones as DELDAT moves it.
        shift(list, at[k], to);
        if (m == 1) put_entry(list, to, d.e, pointer);
        continue;
      }
      // Heir's entry leaves the live part and becomes the freed block's.
      shift(list, heir_at[k], to);
      put_entry(list, to, m == 1 ? d.e : d.values[k], pointer);
      // The deleted instance's entry, one place further down when heir's stood before it, goes to
      // heir behind every entry of equal key.
      int from = at[k] > heir_at[k] ? at[k] - 1 : at[k];
      int behind = search(list, 1, live - 1, d.values[k], equal);
      shift(list, from, behind);
      put_entry(list, behind, d.values[k], heir);
    }
    if (taken > 0) {
      int heir_block = address_at(space_of(t, 0), heir);
      for (int m = 1; m <= taken; ++m)
        fs_word(heir_block + t.keys_at + m - 1) = d.values[static_cast<std::size_t>(m)];
      fs_changed(heir_block + t.keys_at, taken);
    }
  }
  free_doomed(d);
}

// Updates key number key used as a table index: entry v belongs to key value v.
void UPDKEY(int type, int pointer, int key, int value, int mode) {
  bool saved = false;
  fs_enter(saved);
  Type t;
  int status = 0;
  if (!lookup("UPDKEY", saved, type, t, status)) return;
  if (!key_ok("UPDKEY", saved, t, key)) return;
  if (mode != 0 && mode != 1) {
    fs_exit("UPDKEY", saved, -32, {mode});
    return;
  }
  int block = live_block("UPDKEY", saved, t, pointer);
  if (block < 0) return;
  int old = fs_word(block + t.keys_at + key - 1);
  if (old == value) return;
  int created = created_of(t);
  int entry_of = mode == 0 ? value : old;  // the table entry that must exist
  if (entry_of < 1 || entry_of > created) fs_stop("UPDKEY", -18);
  fs_word(block + t.keys_at + key - 1) = value;
  fs_changed(block + t.keys_at + key - 1, 1);
  Space list = space_of(t, key);
  if (mode == 0) {
    int address = address_at(list, entry_position(value, kEntryWords) + 1);
    fs_word(address) = pointer;
    fs_changed(address, 1);
    if (old >= 1 && old <= created) {
      address = address_at(list, entry_position(old, kEntryWords) + 1);
      if (fs_word(address) == pointer) {
        fs_word(address) = -1;
        fs_changed(address, 1);
      }
    }
  } else {
    put_entry(list, old, value, -pointer);
  }
}

}  // namespace korval
