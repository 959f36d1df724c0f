// Sets of model objects in the current superelement directory: set headers
// with their member-type lists, members, the open-set slots, the scan of an
// open set, naming, the set operations and deletion.
//
// Set header (type 170, 4 words): word 0 the name record (none when unnamed),
// word 1 the member-type list (a virtual array, none while the set has no
// member type), word 2 the number of member types, word 3 the kind word.
//
// Member-type list: one 9-word entry per (data type, superelement type,
// superelement index); entry e holds its word w at array index 9 (e - 1) + w:
//   1 data type, 2 superelement type (-1: every superelement), 3 superelement
//   index, 4 number of members, 5 -1, 6 entry number, 7 root of the entry's
//   member tree (type 171), 8 the entry's member list (a virtual array).
// The member tree is keyed by the member pointer and holds the member's place
// in the member list (1 to the number of members); tree and list are none
// while the entry has no member. Removing a member moves another into its
// place, so the list stays dense. A member (superelement type, index, data
// type, pointer) goes into the entry of exactly its identification, else into
// an entry of its data type that stands for every superelement, and is looked
// for in both; a set holds it once.
//
// An open set occupies one of 3 slots: its member-type list stays fixed in a
// virtual-array slot and the header is written whenever the list changes. A
// set is open in the directory that was current when it was opened: another
// directory's set with the same pointer is another set, and a directory that
// is deleted takes its open sets with it. The slot keeps a lookup of the
// entries by identification, so that finding a member's entry does not read
// the whole list. Routines that need a set that is not open open it for the
// time of the call.
// The set errors are issued as error messages and the call returns.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kErrorSeverity = 4;  // the level of an error message

// Member trees: one key word (the member), one integer (its place in the member list), no reals;
// a leaf entry is the key, the duplicate number and the integer, entries from node word 7.
constexpr int kTreeKeys = 1;
constexpr int kTreeIntegers = 1;
constexpr int kTreeReals = 0;
constexpr int kTreeFirstEntry = 7;
constexpr int kTreeLeafEntry = kTreeKeys + 1 + kTreeIntegers + kTreeReals;

// The set layout fixed at start-up.
const SetLayout& layout() {
  return pg_layouts().set;
}

// Issues a set error.
void issue(std::string_view text) {
  MSGPUT(text);
  MSGUSE(kErrorSeverity);
}

// Open-set slot 1 to 3.
OpenSetSlot& slot_at(int slot) {
  return pg_state().open_sets[static_cast<std::size_t>(slot)];
}

// One word of a set header.
std::int32_t header_word(int set, int position, std::string_view routine) {
  return pg_word(TYPSET, set, position, routine);
}

// Puts one word of a set header.
void put_header_word(int set, int position, std::int32_t value, std::string_view routine) {
  pg_put_word(TYPSET, set, position, value, routine);
}

// ---- Open-set slots ----

// The slot of an open set of the current directory; 0 when it is not open.
int slot_of(int set) {
  if (set == IPNONE) return 0;
  const int here = pg_state().current_directory;
  for (int s = 1; s <= kOpenSetSlots; ++s)
    if (slot_at(s).in_use && slot_at(s).set == set && slot_at(s).directory == here) return s;
  return 0;
}

// Loads a set into the first free slot, fixing its member-type list; 0 when no slot is free.
int load_slot(int set, std::string_view routine) {
  int free = 0;
  for (int s = kOpenSetSlots; s >= 1; --s)
    if (!slot_at(s).in_use) free = s;
  if (free == 0) return 0;
  const SetLayout& t = layout();
  int list = header_word(set, t.pointer_member_types, routine);
  int entries = header_word(set, t.member_type_count, routine);
  if (entries < 0) pg_illegal_value("NTYPES", entries, routine);
  int array = 0, status = 0;
  FIXARR(-1, list, array, status);
  OpenSetSlot& s = slot_at(free);
  s = OpenSetSlot{};
  s.in_use = true;
  s.set = set;
  s.directory = pg_state().current_directory;
  s.member_types = array;
  s.entries = entries;
  return free;
}

// Stores the member-type list's root and its entry count in the set header.
void store_header(const OpenSetSlot& s, std::string_view routine) {
  const SetLayout& t = layout();
  put_header_word(s.set, t.pointer_member_types,
                  pg_state().arrays[static_cast<std::size_t>(s.member_types)].root, routine);
  put_header_word(s.set, t.member_type_count, s.entries, routine);
}

// Writes a slot back into its set header and frees it.
void unload_slot(int slot, std::string_view routine) {
  OpenSetSlot& s = slot_at(slot);
  store_header(s, routine);
  int root = IPNONE, status = 0;
  RELARR(root, s.member_types, status);
  s = OpenSetSlot{};
}

// A set made open for one call: the slot of an open set, or a slot taken for the call and freed at
// its end. When no slot is free, "TOO MANY OPEN SETS" is issued and ok() is false.
class SetInUse {
 public:
  SetInUse(int set, std::string_view routine) : routine_(routine) {
    slot_ = slot_of(set);
    if (slot_ != 0) return;
    pg_buffer(TYPSET, set, length_, routine);
    slot_ = load_slot(set, routine);
    if (slot_ == 0) {
      issue("TOO MANY OPEN SETS");
      return;
    }
    temporary_ = true;
  }
  ~SetInUse() {
    if (temporary_) unload_slot(slot_, routine_);
  }
  SetInUse(const SetInUse&) = delete;
  SetInUse& operator=(const SetInUse&) = delete;

  bool ok() const { return slot_ != 0; }
  OpenSetSlot& slot() const { return slot_at(slot_); }

 private:
  std::string_view routine_;
  int slot_ = 0;
  int length_ = 0;
  bool temporary_ = false;
};

// Runs a set operation on the slots of two sets, each opened for the call when it is not open; when
// either cannot be opened the operation does not run.
template <typename Operation>
void with_both(int first, int second, std::string_view routine, Operation operation) {
  SetInUse a(first, routine);
  if (!a.ok()) return;
  SetInUse b(second, routine);
  if (!b.ok()) return;
  operation(a.slot(), b.slot());
}

// ---- Member-type entries ----

// One member-type entry.
struct Entry {
  int data_type = 0;
  int superelement_type = 0;
  int superelement_index = 0;
  int count = 0;
  int number = 0;
  int tree = IPNONE;
  int list = IPNONE;
};

// The array index of word offset of entry e.
int entry_index(int e, int offset) {
  return layout().entry_words * (e - 1) + offset;
}

// The word at offset of entry e.
std::int32_t entry_word(const OpenSetSlot& s, int e, int offset) {
  std::int32_t value = 0;
  GEIARR(s.member_types, entry_index(e, offset), value);
  return value;
}

// Puts a word of an existing entry (its words exist, so the array does not grow).
void put_entry_word(const OpenSetSlot& s, int e, int offset, std::int32_t value) {
  int status = 0;
  PUIARR(s.member_types, entry_index(e, offset), value, status);
}

// Entry e of an open set.
Entry read_entry(const OpenSetSlot& s, int e) {
  const SetLayout& t = layout();
  Entry entry;
  entry.data_type = entry_word(s, e, t.entry_data_type);
  entry.superelement_type = entry_word(s, e, t.entry_superelement_type);
  entry.superelement_index = entry_word(s, e, t.entry_superelement_index);
  entry.count = entry_word(s, e, t.entry_word4);
  entry.number = entry_word(s, e, t.entry_number);
  entry.tree = entry_word(s, e, t.entry_member_tree);
  entry.list = entry_word(s, e, t.entry_member_list);
  return entry;
}

// Brings the slot's entry lookup up to its entry count, reading the entries added since.
void index_entries(OpenSetSlot& s) {
  const SetLayout& t = layout();
  for (int e = s.indexed + 1; e <= s.entries; ++e) {
    const int data_type = entry_word(s, e, t.entry_data_type);
    const int superelement_type = entry_word(s, e, t.entry_superelement_type);
    const int superelement_index = entry_word(s, e, t.entry_superelement_index);
    s.by_identification.try_emplace({data_type, superelement_type, superelement_index}, e);
    if (superelement_type == -1) s.every_superelement[data_type].push_back(e);
    s.largest_number = std::max(s.largest_number, entry_word(s, e, t.entry_number));
  }
  s.indexed = s.entries;
}

// The entry of exactly (superelement type, index, data type); 0 when there is none.
int exact_entry(OpenSetSlot& s, int superelement_type, int superelement_index, int data_type) {
  index_entries(s);
  auto found = s.by_identification.find({data_type, superelement_type, superelement_index});
  return found == s.by_identification.end() ? 0 : found->second;
}

// The entries of a data type that stand for every superelement, in list order.
std::span<const int> every_superelement_entries(OpenSetSlot& s, int data_type) {
  index_entries(s);
  auto found = s.every_superelement.find(data_type);
  if (found == s.every_superelement.end()) return {};
  return found->second;
}

// The entry that holds members of (superelement type, index, data type): the exact one, else the
// first of the data type that stands for every superelement; 0 when there is none.
int member_entry(OpenSetSlot& s, int superelement_type, int superelement_index, int data_type) {
  int e = exact_entry(s, superelement_type, superelement_index, data_type);
  if (e != 0) return e;
  std::span<const int> every = every_superelement_entries(s, data_type);
  return every.empty() ? 0 : every.front();
}

// The first entry from e on with the data type; 0 when there is none.
int next_entry_of_type(const OpenSetSlot& s, int e, int data_type) {
  for (; e <= s.entries; ++e)
    if (entry_word(s, e, layout().entry_data_type) == data_type) return e;
  return 0;
}

// Adds an empty entry and writes the header; its number, or 0 when the directory is full.
int add_entry(OpenSetSlot& s, int superelement_type, int superelement_index, int data_type,
              std::string_view routine) {
  const SetLayout& t = layout();
  index_entries(s);
  const int number = s.largest_number;
  int e = s.entries + 1;
  const std::array<std::pair<int, std::int32_t>, 8> words{{{t.entry_member_list, IPNONE},
                                                           {t.entry_data_type, data_type},
                                                           {t.entry_superelement_type, superelement_type},
                                                           {t.entry_superelement_index, superelement_index},
                                                           {t.entry_word4, 0},
                                                           {t.entry_word5, -1},
                                                           {t.entry_number, number + 1},
                                                           {t.entry_member_tree, IPNONE}}};
  for (const auto& [offset, value] : words) {  // the last word first: the array grows once
    int status = 0;
    PUIARR(s.member_types, entry_index(e, offset), value, status);
    if (status != 0) return 0;
  }
  s.entries = e;
  store_header(s, routine);
  return e;
}

// ---- Members ----

// The members of a member list, in list order.
std::vector<int> read_members(int list, int count) {
  std::vector<int> members;
  if (list == IPNONE || count <= 0) return members;
  members.reserve(static_cast<std::size_t>(count));
  int array = 0, status = 0;
  FIXARR(-1, list, array, status);
  for (int j = 1; j <= count; ++j) {
    int member = IPNONE;
    GEPARR(array, j, member);
    members.push_back(member);
  }
  RELARR(list, array, status);
  return members;
}

// Whether an entry holds a member.
bool holds(const Entry& entry, int member) {
  if (entry.tree == IPNONE) return false;
  const std::array<std::int32_t, 1> key{member};
  std::array<std::int32_t, 1> place{};
  int duplicate = 0;
  bool found = false;
  GETBTR(TYPSMB, entry.tree, key, duplicate, place, std::span<float>{}, found);
  return found;
}

// The entry that holds a member of (superelement type, index, data type): the exact entry when it
// holds it, else the first entry of the data type for every superelement that does; 0 when none.
int holding_entry(OpenSetSlot& s, int superelement_type, int superelement_index, int data_type, int member) {
  int exact = exact_entry(s, superelement_type, superelement_index, data_type);
  if (exact != 0 && holds(read_entry(s, exact), member)) return exact;
  for (int e : every_superelement_entries(s, data_type))
    if (e != exact && holds(read_entry(s, e), member)) return e;
  return 0;
}

// Sets the list place kept in a member's tree entry.
void set_place(int tree, int member, int place, std::string_view routine) {
  const std::array<std::int32_t, 1> key{member};
  TreePath path;
  bool found = false;
  SRCBTR(TYPSMB, tree, key, 0, path, found);
  if (!found) pg_illegal_value("IPMBR", member, routine);
  std::size_t leaf = static_cast<std::size_t>(path.levels - 1);
  int n = 0;
  int a = pg_buffer(TYPSMB, path.node[leaf], n, routine);
  PUINVA(a, kTreeFirstEntry + (path.index[leaf] - 1) * kTreeLeafEntry + kTreeKeys + 1, n, place);
}

// Adds a member to entry e (nothing when it is there already or the directory is full).
void add_member(const OpenSetSlot& s, int e, int member) {
  const SetLayout& t = layout();
  Entry entry = read_entry(s, e);
  int status = 0;
  if (entry.tree == IPNONE) {
    NEWBTR(TYPSMB, entry.tree, kTreeKeys, kTreeIntegers, kTreeReals, status);
    if (entry.tree == IPNONE) return;
    put_entry_word(s, e, t.entry_member_tree, entry.tree);
  }
  const std::array<std::int32_t, 1> key{member};
  const std::array<std::int32_t, 1> place{entry.count + 1};
  int inserted = 0;
  PNWBTR(TYPSMB, entry.tree, key, place, std::span<const float>{}, inserted, status);
  if (inserted == 1) {
    int array = 0, released = 0;
    FIXARR(-1, entry.list, array, released);
    PUPARR(array, entry.count + 1, member, status);
    RELARR(entry.list, array, released);
    put_entry_word(s, e, t.entry_member_list, entry.list);
    if (status == 0) {
      put_entry_word(s, e, t.entry_word4, entry.count + 1);
      return;
    }
    DLFBTR(TYPSMB, entry.tree, key, 0);  // the list could not grow: the member stays out
  }
  if (entry.count == 0) {  // an entry without members keeps neither tree nor list
    DELTRE(TYPSMB, entry.tree);
    delete_virtual_array(-1, entry.list, status);
    put_entry_word(s, e, t.entry_member_tree, IPNONE);
    put_entry_word(s, e, t.entry_member_list, IPNONE);
  }
}

// Adds a member of (superelement type, index, data type) unless the set holds it already: into the
// entry that takes it, added first when the set has none.
void add_to_set(OpenSetSlot& s, int superelement_type, int superelement_index, int data_type, int member,
                std::string_view routine) {
  if (holding_entry(s, superelement_type, superelement_index, data_type, member) != 0) return;
  int e = member_entry(s, superelement_type, superelement_index, data_type);
  if (e == 0) e = add_entry(s, superelement_type, superelement_index, data_type, routine);
  if (e != 0) add_member(s, e, member);
}

// Empties entry e: its member tree and member list are deleted.
void clear_entry(OpenSetSlot& s, int e) {
  const SetLayout& t = layout();
  Entry entry = read_entry(s, e);
  int status = 0;
  DELTRE(TYPSMB, entry.tree);
  delete_virtual_array(-1, entry.list, status);
  put_entry_word(s, e, t.entry_member_tree, IPNONE);
  put_entry_word(s, e, t.entry_member_list, IPNONE);
  put_entry_word(s, e, t.entry_word4, 0);
  if (s.current_entry == e) s.position = 0;
}

// Removes a member from entry e. The list stays dense, and a scan of the entry still returns every
// member it has not returned yet: when the member removed was already returned, the last returned
// member takes its place and the list's last member the place of the last returned one.
void remove_member(OpenSetSlot& s, int e, int member, std::string_view routine) {
  const SetLayout& t = layout();
  Entry entry = read_entry(s, e);
  if (entry.tree == IPNONE) return;
  const std::array<std::int32_t, 1> key{member};
  std::array<std::int32_t, 1> place{};
  int duplicate = 0;
  bool found = false;
  GETBTR(TYPSMB, entry.tree, key, duplicate, place, std::span<float>{}, found);
  if (!found) return;
  int j = place[0], last = entry.count;
  if (j < 1 || j > last) pg_illegal_value("IXMBR", j, routine);
  if (last == 1) {
    clear_entry(s, e);
    return;
  }
  DLFBTR(TYPSMB, entry.tree, key, duplicate);
  int array = 0, status = 0;
  FIXARR(-1, entry.list, array, status);
  auto move = [&](int from, int to) {
    int moved = IPNONE;
    GEPARR(array, from, moved);
    PUPARR(array, to, moved, status);
    set_place(entry.tree, moved, to, routine);
  };
  bool scanned = s.current_entry == e && j <= s.position;
  if (scanned) {
    int p = s.position;
    if (j != p) move(p, j);
    if (p != last) move(last, p);
    s.position = p - 1;
  } else if (j != last) {
    move(last, j);
  }
  PUPARR(array, last, IPNONE, status);
  RELARR(entry.list, array, status);
  put_entry_word(s, e, t.entry_word4, last - 1);
}

// The name record of a set is deleted only while the set owns it; a name handed to another object,
// or one that the set only refers to, is merely dropped.
void drop_name(int set, int name) {
  int owner_type = 0, owner = IPNONE;
  GNAMP(name, owner_type, owner);
  if (owner_type == TYPSET && owner == set) DELNAM(name);
}

}  // namespace

// Frees the slots of the open sets of a directory, releasing their member-type lists.
void release_open_sets(int directory) {
  for (int slot = 1; slot <= kOpenSetSlots; ++slot) {
    OpenSetSlot& s = slot_at(slot);
    if (!s.in_use || s.directory != directory) continue;
    int root = IPNONE, status = 0;
    RELARR(root, s.member_types, status);
    s = OpenSetSlot{};
  }
}

// ---- Sets ----

// Creates an empty set header.
void NEWSET(int& set) {
  const SetLayout& t = layout();
  int status = 0;
  set = pg_new_instance(TYPSET, t.length, status, "NEWSET");
  if (set == IPNONE) return;
  int n = 0;
  int a = pg_buffer(TYPSET, set, n, "NEWSET");
  PUINVA(a, t.pointer_name, n, IPNONE);
  PUINVA(a, t.pointer_member_types, n, IPNONE);
  PUINVA(a, t.member_type_count, n, 0);
  PUINVA(a, t.kind, n, 0);
}

// The set after a set in storage order (none gives the first); IPNONE at the end.
void GNXSET(int set, int& next) {
  if (set == IPNONE) {
    next = GPTNXT(TYPSET, 1);
    return;
  }
  int n = 0;
  pg_buffer(TYPSET, set, n, "GNXSET");
  next = GPTNXT(TYPSET, set);
}

// Names a set (length 0: unnamed): its old name goes, the name's record is found or created and
// owned by the set. A name that another set owned is taken from that set. A name that an object of
// another kind owns stays that object's: the set refers to it without owning it, so that deleting
// or renaming the set never deletes a record that the other object still names.
void DMPNAM(int set, std::string_view text, int length) {
  const SetLayout& t = layout();
  int old = header_word(set, t.pointer_name, "DMPNAM");
  if (old != IPNONE) {
    put_header_word(set, t.pointer_name, IPNONE, "DMPNAM");
    drop_name(set, old);
  }
  if (length <= 0) return;
  int record = IPNONE, status = 0;
  bool found = false;
  NEWNAM(text, length, record, found, status);
  if (record == IPNONE) return;
  int owner_type = -1, owner = IPNONE;
  if (found) GNAMP(record, owner_type, owner);
  if (owner_type == TYPSET && owner != set && owner != IPNONE &&
      header_word(owner, t.pointer_name, "DMPNAM") == record)
    put_header_word(owner, t.pointer_name, IPNONE, "DMPNAM");
  if (owner == IPNONE || owner_type == TYPSET) PNAMP(record, TYPSET, set);
  put_header_word(set, t.pointer_name, record, "DMPNAM");
}

// The set's name blank-padded to the text's width and its length (0 and blanks when unnamed).
void DMGNAM(int set, std::string& text, int& length) {
  int name = header_word(set, layout().pointer_name, "DMGNAM");
  if (name == IPNONE) {
    fixtext::blank(text);
    length = 0;
    return;
  }
  GDANAM(name, text, length);
}

// Adds a member-type entry; "TYPES TWICE IN ITYPS" when the set has it already.
void PTYSET(int set, int superelement_type, int superelement_index, int data_type) {
  SetInUse use(set, "PTYSET");
  if (!use.ok()) return;
  if (exact_entry(use.slot(), superelement_type, superelement_index, data_type) != 0) {
    issue("TYPES TWICE IN ITYPS");
    return;
  }
  add_entry(use.slot(), superelement_type, superelement_index, data_type, "PTYSET");
}

// Adds a member unless the set holds it, adding its member-type entry first when none takes it.
void NEWMBR(int set, int superelement_type, int superelement_index, int data_type, int member) {
  SetInUse use(set, "NEWMBR");
  if (!use.ok()) return;
  add_to_set(use.slot(), superelement_type, superelement_index, data_type, member, "NEWMBR");
}

// Removes a member from the entry that holds it.
void DELMBR(int set, int superelement_type, int superelement_index, int data_type, int member) {
  SetInUse use(set, "DELMBR");
  if (!use.ok()) return;
  int e = holding_entry(use.slot(), superelement_type, superelement_index, data_type, member);
  if (e != 0) remove_member(use.slot(), e, member, "DELMBR");
}

// Opens a set in a free slot.
void OPNSET(int set) {
  if (set == IPNONE) {
    issue("CANNOT OPEN NONE-SET");
    return;
  }
  int n = 0;
  pg_buffer(TYPSET, set, n, "OPNSET");
  if (slot_of(set) != 0) {
    issue("SET ALREADY OPENED");
    return;
  }
  if (load_slot(set, "OPNSET") == 0) issue("TOO MANY OPENED SETS");
}

// Positions an open set's scan at the first member of the first entry of a data type.
void POSSET(int set, int data_type) {
  int slot = slot_of(set);
  if (slot == 0) {
    issue("SET NOT OPEN");
    return;
  }
  OpenSetSlot& s = slot_at(slot);
  s.scan_type = data_type;
  s.current_entry = next_entry_of_type(s, 1, data_type);
  s.position = 0;
}

// The next member of an open set's scan, through the entries of the scan's data type, with its
// entry's identification; member IPNONE at the end.
void NXMSET(int set, int& superelement_type, int& superelement_index, int& data_type, int& member) {
  member = IPNONE;
  int slot = slot_of(set);
  if (slot == 0) {
    issue("SET NOT OPEN");
    return;
  }
  OpenSetSlot& s = slot_at(slot);
  while (s.current_entry != 0) {
    Entry entry = read_entry(s, s.current_entry);
    if (s.position < entry.count) {
      ++s.position;
      int array = 0, status = 0;
      FIXARR(-1, entry.list, array, status);
      GEPARR(array, s.position, member);
      RELARR(entry.list, array, status);
      superelement_type = entry.superelement_type;
      superelement_index = entry.superelement_index;
      data_type = entry.data_type;
      return;
    }
    s.current_entry = next_entry_of_type(s, s.current_entry + 1, s.scan_type);
    s.position = 0;
  }
}

// Writes an open set back and frees its slot.
void CLSSET(int set) {
  int slot = slot_of(set);
  if (slot == 0) {
    issue("SET NOT OPEN");
    return;
  }
  unload_slot(slot, "CLSSET");
}

// Removes from the first set every member that the second holds for the same identification; an
// entry of the second set for every superelement stands for its whole data type and empties every
// entry of the first set of that data type.
void DIFSET(int first, int second) {
  with_both(first, second, "DIFSET", [](OpenSetSlot& target, OpenSetSlot& source) {
    for (int e2 = 1; e2 <= source.entries; ++e2) {
      Entry given = read_entry(source, e2);
      if (given.superelement_type == -1) {
        for (int e1 = 1; e1 <= target.entries; ++e1)
          if (entry_word(target, e1, layout().entry_data_type) == given.data_type) clear_entry(target, e1);
        continue;
      }
      for (int member : read_members(given.list, given.count)) {
        int e1 =
            holding_entry(target, given.superelement_type, given.superelement_index, given.data_type, member);
        if (e1 != 0) remove_member(target, e1, member, "DIFSET");
      }
    }
  });
}

// Keeps in the first set only the members that the second holds for the same identification. The
// flag is not used.
void ISCSET(int first, int second, int) {
  with_both(first, second, "ISCSET", [](OpenSetSlot& target, OpenSetSlot& source) {
    for (int e1 = 1; e1 <= target.entries; ++e1) {
      Entry kept = read_entry(target, e1);
      for (int member : read_members(kept.list, kept.count))
        if (holding_entry(source, kept.superelement_type, kept.superelement_index, kept.data_type, member) ==
            0)
          remove_member(target, e1, member, "ISCSET");
    }
  });
}

// Adds the entries of the second set to the first, then every member of the second.
void UNISET(int first, int second) {
  with_both(first, second, "UNISET", [](OpenSetSlot& target, OpenSetSlot& source) {
    int entries = source.entries;
    for (int e2 = 1; e2 <= entries; ++e2) {
      Entry given = read_entry(source, e2);
      if (exact_entry(target, given.superelement_type, given.superelement_index, given.data_type) == 0 &&
          add_entry(target, given.superelement_type, given.superelement_index, given.data_type, "UNISET") == 0)
        return;
    }
    for (int e2 = 1; e2 <= entries; ++e2) {
      Entry given = read_entry(source, e2);
      for (int member : read_members(given.list, given.count))
        add_to_set(target, given.superelement_type, given.superelement_index, given.data_type, member,
                   "UNISET");
    }
  });
}

// Deletes a set: every entry's member tree and member list, the member-type list, the name record
// (while the set owns it) and the header; set becomes IPNONE (none does nothing).
void DMDEL(int& set) {
  if (set == IPNONE) return;
  const SetLayout& t = layout();
  int n = 0;
  pg_buffer(TYPSET, set, n, "DMDEL ");
  int slot = slot_of(set);
  int array = 0, entries = 0, status = 0;
  if (slot != 0) {
    array = slot_at(slot).member_types;
    entries = slot_at(slot).entries;
  } else {
    FIXARR(-1, header_word(set, t.pointer_member_types, "DMDEL "), array, status);
    entries = header_word(set, t.member_type_count, "DMDEL ");
  }
  for (int e = 1; e <= entries; ++e) {
    std::int32_t tree = IPNONE, list = IPNONE;
    GEIARR(array, entry_index(e, t.entry_member_tree), tree);
    GEIARR(array, entry_index(e, t.entry_member_list), list);
    int root = tree, members = list;
    DELTRE(TYPSMB, root);
    delete_virtual_array(-1, members, status);
  }
  DELARR(array, status);
  if (slot != 0) slot_at(slot) = OpenSetSlot{};
  int name = header_word(set, t.pointer_name, "DMDEL ");
  if (name != IPNONE) drop_name(set, name);
  DELDAT(TYPSET, set);
  set = IPNONE;
}

}  // namespace korval
