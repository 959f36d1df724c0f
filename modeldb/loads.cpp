// Loads of the current superelement directory: load cases, load heads,
// load-data index entries and load-data records, and the node pointer setter
// through which the load routines keep a node's first load heads.
//
// Load case (type 110, 28 words, search key 1 = its number; positions from
// pg_layouts().load): 0 number (data item 218), 1 selection mark (217), 2-19
// first heads of load kinds 1-18 (pointer codes 51-68), 20-24 of kinds 20-24
// (70-74), 25 of kind 30 (75), 26 of kind 31 (76), 27 a further head slot
// (14). A load case lives while one of its 26 slots holds a head.
//
// Load head (type 111, 9 words): 0 load kind, 1 NIDX (1-10), 2 the load case,
// 3 and 4 next and previous head of the kind in the load case, 5 and 6 next
// and previous head of the kind at the object, 7 the object, 8 for NIDX 1 the
// first load-data record, else the head of its index tree. The object keeps
// its first head of the kind under the kind's pointer code; kinds 1 and 30
// have no object and kinds 20-24 no object chain.
//
// Index entry (type 112): an AVL entry keyed by NIDX - 1 integers; its one
// own word is the first record with that key. Emptied entries are removed.
//
// Load-data record (type 113, 11 + NI + NR words): 0 load case, 1 head, 2
// index entry (none for NIDX 1), 3 and 4 next and previous record with the
// same key, 5 item integer, 6 and 7 item pointers, 8 NI, 9 zero, 10 NR, then
// NI integers and NR reals.
//
// The head search walks the shorter of two chains: the object's heads of the
// kind (at most one per load case) when there are fewer load cases than
// objects of the kind, else the load case's heads of the kind (at most one
// per object), so neither many objects in one load case nor one object in
// many load cases makes it slow.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kMaxIndexValues = 10;
constexpr int kNumberItem = 218;
constexpr int kMarkItem = 217;
constexpr int kLinkCode = 22;

// The number of instances of type, 0 when the current directory does not declare it.
int instances_of(int type) {
  if (pg_declared_keys(type) < 0) return 0;
  int count = 0;
  ANTDAT(type, count);
  return count;
}

// The routines through which the objects of a load kind keep their first head of the kind: get
// and set it under the kind's pointer code, and count the objects.
struct ObjectRoutines {
  void (*get)(int object, int lip, int& head);
  void (*set)(int object, int lip, int head);
  void (*count)(int& count);
};

constexpr ObjectRoutines kNodeRoutines{
    [](int node, int lip, int& head) { GNODIP(node, 0, lip, head); },
    [](int node, int lip, int head) { SNODIP(node, 0, lip, head); },
    [](int& count) { count = instances_of(pg_layouts().node.type); },
};
constexpr ObjectRoutines kElementRoutines{
    [](int element, int lip, int& head) { GELIP(element, 0, lip, head); },
    [](int element, int lip, int head) { SELIP(element, 0, lip, head); },
    [](int& count) { count = instances_of(pg_layouts().element.type); },
};
constexpr ObjectRoutines kAcfdRoutines{GACFIP, SACFIP, CNTACF};
// Kinds 10-17, whose routines this program lacks (each stops with message -116); kind 11 goes with
// kind 10.
constexpr std::array<ObjectRoutines, 8> kMissingRoutines{{
    {GPNTIP, SPNTIP, CNTPNT},
    {GPNTIP, SPNTIP, CNTPNT},
    {GLINIP, SLINIP, CNTLIN},
    {GSURIP, SSURIP, CNTSUR},
    {GBODIP, SBODIP, CNTBOD},
    {GTUBIP, STUBIP, NUMTUB},
    {GPCHIP, SPCHIP, NUMPCH},
    {GPBSIP, SPBSIP, NUMPBS},
}};

// What a load kind is: whether GIPLHH can search heads of it, the routines of its objects (none
// for kinds without an object chain) and the objects' pointer code of their first head.
struct KindInfo {
  bool valid;     // a kind of the load-case table
  bool searched;  // a kind whose heads GIPLHH finds (not 20-24)
  const ObjectRoutines* objects;
  int lip;
};

// The description of a load kind: 1 and 30 have no object; 2, 3, 5, 6 load nodes; 4, 7, 8, 31
// ordinary elements and 9 superelement elements; 10-17 objects of the missing routines; 18 ACFD
// records; 20-24 have load-case slots only.
KindInfo kind_info(int kind) {
  if (kind == 1 || kind == 30) return {true, true, nullptr, 0};
  if (kind == 2 || kind == 3 || kind == 5 || kind == 6) return {true, true, &kNodeRoutines, 50 + kind};
  if (kind == 4 || kind == 7 || kind == 8 || kind == 9) return {true, true, &kElementRoutines, 50 + kind};
  if (kind == 31) return {true, true, &kElementRoutines, 76};
  if (kind >= 10 && kind <= 17)
    return {true, true, &kMissingRoutines[static_cast<std::size_t>(kind - 10)], 50 + kind};
  if (kind == 18) return {true, true, &kAcfdRoutines, 68};
  if (kind >= 20 && kind <= 24) return {true, false, nullptr, 0};
  return {false, false, nullptr, 0};
}

const LoadLayout& layout() {
  return pg_layouts().load;
}

// One word of an instance of type.
std::int32_t word(int type, int pointer, int position, std::string_view routine) {
  return pg_word(type, pointer, position, routine);
}

// Puts one word of an instance of type.
void put(int type, int pointer, int position, std::int32_t value, std::string_view routine) {
  pg_put_word(type, pointer, position, value, routine);
}

std::int32_t head_word(int head, int position, std::string_view routine) {
  return word(layout().head_type, head, position, routine);
}

void put_head_word(int head, int position, std::int32_t value, std::string_view routine) {
  put(layout().head_type, head, position, value, routine);
}

std::int32_t data_word(int record, int position, std::string_view routine) {
  return word(layout().data_type, record, position, routine);
}

void put_data_word(int record, int position, std::int32_t value, std::string_view routine) {
  put(layout().data_type, record, position, value, routine);
}

// The first record of an index entry.
int entry_first(int entry) {
  return pg_entry_word(layout().index_type, entry, layout().index_first_record);
}

// Puts the first record of an index entry.
void put_entry_first(int entry, int record) {
  pg_put_entry_word(layout().index_type, entry, layout().index_first_record, record);
}

// The number of objects that loads of kind can be on (0 for kinds without objects).
int object_count(int kind) {
  const KindInfo info = kind_info(kind);
  int count = 0;
  if (info.objects != nullptr) info.objects->count(count);
  return count;
}

// The first head of kind at object (IPNONE for kinds without an object chain).
int object_head(int kind, int object) {
  const KindInfo info = kind_info(kind);
  int head = IPNONE;
  if (info.objects != nullptr) info.objects->get(object, info.lip, head);
  return head;
}

// Makes head the first head of kind at object (nothing for kinds without an object chain).
void set_object_head(int kind, int object, int head) {
  const KindInfo info = kind_info(kind);
  if (info.objects != nullptr) info.objects->set(object, info.lip, head);
}

// Whether heads of kind are chained at their object.
bool has_object_chain(int kind) {
  return kind_info(kind).objects != nullptr;
}

// GIPLHH's checks of kind and object: a kind it cannot search stops with "LODKD", an object for a
// kind without objects with "IPNOE".
void check_head_search(int kind, int object) {
  const KindInfo info = kind_info(kind);
  if (!info.searched) pg_illegal_value("LODKD", kind, "GIPLHH");
  if (info.objects == nullptr && object != IPNONE) pg_illegal_value("IPNOE", object, "GIPLHH");
}

// The head's NIDX, which must be 1-10 (else message -12 with "NIDX" naming routine).
int head_nidx(int head, std::string_view routine) {
  int nidx = head_word(head, layout().head_nidx, routine);
  if (nidx < 1 || nidx > kMaxIndexValues) pg_illegal_value("NIDX", nidx, routine);
  return nidx;
}

// The first record of the list a record of head with index entry belongs to.
int list_first(int head, int entry, std::string_view routine) {
  return entry == IPNONE ? head_word(head, layout().head_data, routine) : entry_first(entry);
}

// Makes record the first of the list of head with index entry.
void put_list_first(int head, int entry, int record, std::string_view routine) {
  if (entry == IPNONE)
    put_head_word(head, layout().head_data, record, routine);
  else
    put_entry_first(entry, record);
}

// The index entry with key in a head's tree; IPNONE when absent.
int find_entry(int tree, std::span<const std::int32_t> key) {
  int last = IPNONE, found = IPNONE;
  AVLSRC(layout().index_type, key, static_cast<int>(key.size()), last, found, tree);
  return found;
}

// The first index entry in key order at or after entry whose list holds a record; its first record,
// IPNONE when none.
int first_record_from(int entry) {
  for (; entry != IPNONE; AVLNXT(layout().index_type, entry, entry)) {
    int first = entry_first(entry);
    if (first != IPNONE) return first;
  }
  return IPNONE;
}

// Whether every head slot of a load case is none.
bool case_empty(int load_case) {
  const LoadLayout& l = layout();
  int length = 0;
  int address = pg_buffer(l.case_type, load_case, length, "DELLOD");
  std::array<std::int32_t, 32> slots{};
  GEINAR(address, l.case_heads, length, slots, l.case_slots);
  return std::all_of(slots.begin(), slots.begin() + l.case_slots, [](std::int32_t p) { return p == IPNONE; });
}

// Takes head out of its load case's chain and its object's chain.
void unlink_head(int head, int kind) {
  const LoadLayout& l = layout();
  int length = 0;
  int address = pg_buffer(l.head_type, head, length, "DELLOD");
  std::array<std::int32_t, 9> w{};
  GEINAR(address, 0, length, w, l.head_length);
  const int load_case = w[static_cast<std::size_t>(l.head_case)];
  const int next = w[static_cast<std::size_t>(l.head_next_in_case)];
  const int previous = w[static_cast<std::size_t>(l.head_previous_in_case)];
  const int next_at = w[static_cast<std::size_t>(l.head_next_at_object)];
  const int previous_at = w[static_cast<std::size_t>(l.head_previous_at_object)];
  const int object = w[static_cast<std::size_t>(l.head_object)];

  if (previous == IPNONE)
    put(l.case_type, load_case, l.head_slot(kind), next, "DELLOD");
  else
    put_head_word(previous, l.head_next_in_case, next, "DELLOD");
  if (next != IPNONE) put_head_word(next, l.head_previous_in_case, previous, "DELLOD");

  if (!has_object_chain(kind)) return;
  if (previous_at == IPNONE)
    set_object_head(kind, object, next_at);
  else
    put_head_word(previous_at, l.head_next_at_object, next_at, "DELLOD");
  if (next_at != IPNONE) put_head_word(next_at, l.head_previous_at_object, previous_at, "DELLOD");
}

// Creates a load case with number: selection mark 0, every slot none, key = number.
int new_case(int number, int& status) {
  const LoadLayout& l = layout();
  int load_case = pg_new_instance(l.case_type, l.case_length, status, "NEWLOD");
  if (load_case == IPNONE) return IPNONE;
  int length = 0;
  int address = pg_buffer(l.case_type, load_case, length, "NEWLOD");
  for (int k = 0; k < l.case_slots; ++k) PUINVA(address, l.case_heads + k, length, IPNONE);
  PUINVA(address, l.case_number, length, number);
  PUINVA(address, l.case_integer, length, 0);
  pg_rekey(l.case_type, load_case, number);
  return load_case;
}

// What NEWLOD made before a creation failed, deleted again; each may be none. Nothing of it is
// linked yet.
void undo_new(int load_case, int head, int tree, int entry) {
  const LoadLayout& l = layout();
  if (entry != IPNONE) AVLDEL(l.index_type, entry);
  if (tree != IPNONE) AVLDTR(l.index_type, tree);
  if (head != IPNONE) DELDAT(l.head_type, head);
  if (load_case != IPNONE) DELDAT(l.case_type, load_case);
}

// The pointer field of a node for code lip (kNoPosition when the layout lacks it); another code
// stops with message -12 ("LIP") naming SNODIP.
int node_pointer_position(int lip) {
  const NodeLayout& n = pg_layouts().node;
  switch (lip) {
    case 2:
      return n.pointer_bnd;
    case 3:
      return n.pointer_transformation;
    case 4:
      return n.pointer_code4;
    case 52:
      return n.pointer_load_kind2;
    case 53:
      return n.pointer_load_kind3;
    case 55:
      return n.pointer_load_kind5;
    case 56:
      return n.pointer_load_kind6;
    case 120:
      return n.pointer_code120;
    case 121:
      return n.pointer_code121;
    case 122:
      return n.pointer_code122;
    case 123:
      return n.pointer_code123;
    case 135:
      return n.pointer_initial_displacement;
    case 136:
      return n.pointer_initial_velocity;
    default:
      pg_illegal_value("LIP", lip, "SNODIP");
  }
}

}  // namespace

// ---- Node pointer setter ----

// Sets a pointer field of a node by code; code 22 (with n above 0) sets the element of the node's
// n-th element link, and reaching the chain's header first stops with message -14.
void SNODIP(int node, int n, int lip, int pointer) {
  const NodeLayout& l = pg_layouts().node;
  if (lip == kLinkCode && n > 0) {
    int header = pg_word(l.type, node, l.pointer_link_header, "SNODIP");
    int link = header;
    for (int k = 1; k <= n; ++k) {
      link = link == IPNONE ? IPNONE : pg_word(l.link_type, link, l.link_next, "SNODIP");
      if (link == header || link == IPNONE) {
        SPGMSG(-14);
        SYSERR("SNODIP");
      }
    }
    pg_put_word(l.link_type, link, l.link_element, pointer, "SNODIP");
    return;
  }
  int position = node_pointer_position(lip);
  if (position == kNoPosition) pg_illegal_value("LIP", lip, "SNODIP");
  pg_put_word(l.type, node, position, pointer, "SNODIP");
}

// ---- Load data ----

// Creates a load-data record under load case number for kind, object and index key; see harpen.h.
void NEWLOD(int number, int kind, int object, int nidx, std::span<const std::int32_t> index_key, int ni,
            int nr, int& record, int& status) {
  const LoadLayout& l = layout();
  record = IPNONE;
  status = 0;
  int load_case = IPNONE;
  GIPLCA(number, load_case);
  if (kind == 0) {
    if (load_case == IPNONE) new_case(number, status);
    return;
  }
  if (nidx < 1 || nidx > kMaxIndexValues || (kind == 30 && nidx != 1))
    pg_illegal_value("NIDX", nidx, "NEWLOD");
  const int key_words = nidx - 1;
  if (index_key.size() < static_cast<std::size_t>(key_words))
    pg_illegal_value("NIDX", static_cast<int>(index_key.size()) + 1, "NEWLOD");
  if (ni < 0) pg_illegal_value("NI", ni, "NEWLOD");
  if (nr < 0) pg_illegal_value("NR", nr, "NEWLOD");
  // The head search refuses a kind or object before anything is made, so that a stop leaves no
  // empty load case behind.
  check_head_search(kind, object);
  const std::span<const std::int32_t> key = index_key.first(static_cast<std::size_t>(key_words));

  // In a load case that is still to be made the head search finds nothing; it still counts the
  // kind's objects, where the kinds without routines stop.
  int head = IPNONE, entry = IPNONE;
  if (load_case != IPNONE)
    GIPLHH(load_case, kind, object, head);
  else
    object_count(kind);
  if (head != IPNONE) {
    int stored = head_word(head, l.head_nidx, "NEWLOD");
    if (stored != nidx) pg_illegal_value("NIDX", nidx, "NEWLOD");
    if (nidx > 1) entry = find_entry(head_word(head, l.head_data, "NEWLOD"), key);
  }
  // A new head goes in front of the object's first head of the kind. Reading it here also stops on
  // an object that cannot hold loads of the kind (a deleted node, an element of the other kind)
  // while nothing is made yet.
  const int first_at_object = head == IPNONE ? object_head(kind, object) : IPNONE;

  // Everything that is missing is made first and linked only when all of it could be made.
  int made_case = IPNONE, made_head = IPNONE, made_tree = IPNONE, made_entry = IPNONE;
  // A failure of the AVL routines comes back in status (-34 when they report none).
  auto avl_failed = [&](int& made) {
    if (status == 0 && made != IPNONE) return false;
    status = pg_status_exit(status != 0 ? status : -34, "NEWLOD");
    made = IPNONE;
    return true;
  };
  auto undo = [&] { undo_new(made_case, made_head, made_tree, made_entry); };
  if (load_case == IPNONE) {
    made_case = new_case(number, status);
    if (made_case == IPNONE) return;
  }
  if (head == IPNONE) {
    made_head = pg_new_instance(l.head_type, l.head_length, status, "NEWLOD");
    if (made_head == IPNONE) return undo();
    if (nidx > 1) {
      AVLTRE(l.index_type, made_tree, status);
      if (avl_failed(made_tree)) return undo();
    }
  }
  if (nidx > 1 && entry == IPNONE) {
    AVLNOD(l.index_type, key, key_words, l.index_words, made_entry, status);
    if (avl_failed(made_entry)) return undo();
  }
  const int made_record = pg_new_instance(l.data_type, l.data_length_base + ni + nr, status, "NEWLOD");
  if (made_record == IPNONE) return undo();

  if (made_case != IPNONE) load_case = made_case;
  if (made_head != IPNONE) {
    head = made_head;
    const int slot = l.head_slot(kind);
    const int first_in_case = word(l.case_type, load_case, slot, "NEWLOD");
    int length = 0;
    int address = pg_buffer(l.head_type, head, length, "NEWLOD");
    PUINVA(address, l.head_kind, length, kind);
    PUINVA(address, l.head_nidx, length, nidx);
    PUINVA(address, l.head_case, length, load_case);
    PUINVA(address, l.head_next_in_case, length, first_in_case);
    PUINVA(address, l.head_previous_in_case, length, IPNONE);
    PUINVA(address, l.head_next_at_object, length, first_at_object);
    PUINVA(address, l.head_previous_at_object, length, IPNONE);
    PUINVA(address, l.head_object, length, object);
    PUINVA(address, l.head_data, length, nidx > 1 ? made_tree : IPNONE);
    if (first_in_case != IPNONE) put_head_word(first_in_case, l.head_previous_in_case, head, "NEWLOD");
    put(l.case_type, load_case, slot, head, "NEWLOD");
    if (has_object_chain(kind)) {
      if (first_at_object != IPNONE)
        put_head_word(first_at_object, l.head_previous_at_object, head, "NEWLOD");
      set_object_head(kind, object, head);
    }
  }
  if (made_entry != IPNONE) {
    entry = made_entry;
    put_entry_first(entry, IPNONE);
    int inserted = 0;
    AVLINI(l.index_type, entry, head_word(head, l.head_data, "NEWLOD"), inserted);
    if (inserted != 0) SYSERR("NEWLOD");  // the key was looked up just before
  }

  // The record goes to the end of the list of its key.
  int last = IPNONE;
  for (int next = list_first(head, entry, "NEWLOD"); next != IPNONE;
       next = data_word(next, l.data_next, "NEWLOD"))
    last = next;
  int length = 0;
  int address = pg_buffer(l.data_type, made_record, length, "NEWLOD");
  PUINVA(address, l.data_case, length, load_case);
  PUINVA(address, l.data_head, length, head);
  PUINVA(address, l.data_index_entry, length, entry);
  PUINVA(address, l.data_next, length, IPNONE);
  PUINVA(address, l.data_previous, length, last);
  PUINVA(address, l.data_item_integer, length, 0);
  PUINVA(address, l.data_item_pointer, length, IPNONE);
  PUINVA(address, l.data_item_pointer2, length, IPNONE);
  PUINVA(address, l.data_ni, length, ni);
  PUINVA(address, l.data_zero, length, 0);
  PUINVA(address, l.data_nr, length, nr);
  if (last == IPNONE)
    put_list_first(head, entry, made_record, "NEWLOD");
  else
    put_data_word(last, l.data_next, made_record, "NEWLOD");
  record = made_record;
}

// Deletes a load-data record and what it leaves empty: its index entry, its head, its load case.
void DELLOD(int record) {
  const LoadLayout& l = layout();
  int length = 0;
  int address = pg_buffer(l.data_type, record, length, "DELLOD");
  std::array<std::int32_t, 11> w{};
  GEINAR(address, 0, length, w, l.data_length_base);
  const int load_case = w[static_cast<std::size_t>(l.data_case)];
  const int head = w[static_cast<std::size_t>(l.data_head)];
  const int entry = w[static_cast<std::size_t>(l.data_index_entry)];
  const int next = w[static_cast<std::size_t>(l.data_next)];
  const int previous = w[static_cast<std::size_t>(l.data_previous)];
  const int kind = head_word(head, l.head_kind, "DELLOD");
  if (!kind_info(kind).valid) pg_illegal_value("LODKD", kind, "DELLOD");
  const int nidx = head_nidx(head, "DELLOD");

  if (previous == IPNONE)
    put_list_first(head, entry, next, "DELLOD");
  else
    put_data_word(previous, l.data_next, next, "DELLOD");
  if (next != IPNONE) put_data_word(next, l.data_previous, previous, "DELLOD");
  DELDAT(l.data_type, record);

  int tree = nidx > 1 ? head_word(head, l.head_data, "DELLOD") : IPNONE;
  if (entry != IPNONE && entry_first(entry) == IPNONE) {
    int emptied = entry;
    AVLREM(l.index_type, emptied, tree);
    AVLDEL(l.index_type, emptied);
  }
  bool head_empty = false;
  if (nidx == 1) {
    head_empty = head_word(head, l.head_data, "DELLOD") == IPNONE;
  } else {
    int first = IPNONE;
    AVLFST(l.index_type, first, tree);
    head_empty = first == IPNONE;
  }
  if (!head_empty) return;
  unlink_head(head, kind);
  if (tree != IPNONE) AVLDTR(l.index_type, tree);
  DELDAT(l.head_type, head);
  if (case_empty(load_case)) DELDAT(l.case_type, load_case);
}

// The head of kind for object in load case, by the shorter chain; IPNONE when absent.
void GIPLHH(int load_case, int kind, int object, int& head) {
  const LoadLayout& l = layout();
  check_head_search(kind, object);
  head = IPNONE;
  int cases = 0;
  ANTDAT(l.case_type, cases);
  // The object's chain holds at most one head per load case, the load case's chain at most one
  // per object: the first is searched for the load case, the second for the object.
  const bool at_object = cases < object_count(kind);
  const int wanted = at_object ? load_case : object;
  const int match = at_object ? l.head_case : l.head_object;
  const int link = at_object ? l.head_next_at_object : l.head_next_in_case;
  int at = at_object ? object_head(kind, object) : word(l.case_type, load_case, l.head_slot(kind), "GIPLHH");
  while (at != IPNONE) {
    int length = 0;
    const int address = pg_buffer(l.head_type, at, length, "GIPLHH");
    std::int32_t value = 0, next = IPNONE;
    GEINVA(address, match, length, value);
    if (value == wanted) {
      head = at;
      return;
    }
    GEINVA(address, link, length, next);
    at = next;
  }
}

// ---- Load cases ----

// The load case with number, through search key 1; IPNONE when absent.
void GIPLCA(int number, int& load_case) {
  int sequence = 0;
  load_case = GPTKEY(layout().case_type, 1, number, sequence);
}

// The first load case in storage order.
void GFILCA(int& load_case) {
  load_case = GPTNXT(layout().case_type, 1);
}

// The load case after load_case in storage order.
void GNXLCA(int load_case, int& next) {
  int length = 0;
  pg_buffer(layout().case_type, load_case, length, "GNXLCA");
  next = GPTNXT(layout().case_type, load_case);
}

// The load case at position sequence of search key 1 (the number order).
void GSQLCA(int sequence, int& load_case) {
  int number = 0;
  load_case = GPTSEQ(layout().case_type, 1, sequence, number);
}

// Data item 218 or 217 of a load case; another code stops with message -12 ("LIDATA").
void GLCADT(int load_case, int lidata, int& value) {
  const LoadLayout& l = layout();
  if (lidata != kNumberItem && lidata != kMarkItem) pg_illegal_value("LIDATA", lidata, "GLCADT");
  value = word(l.case_type, load_case, lidata == kNumberItem ? l.case_number : l.case_integer, "GLCADT");
}

// Puts data item 218 (and search key 1 with it) or 217 of a load case.
void PLCADT(int load_case, int lidata, int value) {
  const LoadLayout& l = layout();
  if (lidata != kNumberItem && lidata != kMarkItem) pg_illegal_value("LIDATA", lidata, "PLCADT");
  put(l.case_type, load_case, lidata == kNumberItem ? l.case_number : l.case_integer, value, "PLCADT");
  if (lidata != kNumberItem) return;
  pg_rekey(l.case_type, load_case, value);
}

// The first head of a load case under code 14, 51-68 or 70-76; another stops with "LIP".
void GLCAIP(int load_case, int lip, int& head) {
  const LoadLayout& l = layout();
  int position = kNoPosition;
  if (lip == 14) position = l.case_head_code14;
  if ((lip >= 51 && lip <= 68) || (lip >= 70 && lip <= 74)) position = l.head_slot(lip - 50);
  if (lip == 75) position = l.head_slot(30);
  if (lip == 76) position = l.head_slot(31);
  if (position == kNoPosition) pg_illegal_value("LIP", lip, "GLCAIP");
  head = word(l.case_type, load_case, position, "GLCAIP");
}

// A pointer field of a load head, codes 15 to 20; another stops with "LIP".
void GLHDIP(int head, int lip, int& pointer) {
  const LoadLayout& l = layout();
  if (lip < 15 || lip > 20) pg_illegal_value("LIP", lip, "GLHDIP");
  pointer = head_word(head, l.head_case + (lip - 15), "GLHDIP");
}

// ---- Walking and reading load data ----

// The first record of a head; a head whose NIDX is not 1-10 stops with "NIDX".
void GIPLDF(int head, int& record) {
  const LoadLayout& l = layout();
  const int nidx = head_nidx(head, "GIPLDF");
  const int data = head_word(head, l.head_data, "GIPLDF");
  if (nidx == 1) {
    record = data;
    return;
  }
  int first = IPNONE;
  AVLFST(l.index_type, first, data);
  record = first_record_from(first);
}

// The next record of the same head.
void GNXLOD(int record, int& next) {
  const LoadLayout& l = layout();
  int length = 0;
  int address = pg_buffer(l.data_type, record, length, "GNXLOD");
  std::int32_t following = IPNONE, entry = IPNONE;
  GEINVA(address, l.data_next, length, following);
  GEINVA(address, l.data_index_entry, length, entry);
  if (following != IPNONE || entry == IPNONE) {
    next = following;
    return;
  }
  int after = IPNONE;
  AVLNXT(l.index_type, entry, after);
  next = first_record_from(after);
}

// The index values of a record: the key of its entry and its position in the entry's list.
void GLODIX(int record, int nidx, std::span<std::int32_t> values) {
  const LoadLayout& l = layout();
  const int head = data_word(record, l.data_head, "GLODIX");
  const int entry = data_word(record, l.data_index_entry, "GLODIX");
  const int stored = head_word(head, l.head_nidx, "GLODIX");
  if (nidx != stored) pg_mismatch("NIDX", nidx, "NIDX2", stored, "GLODIX");
  if (values.size() < static_cast<std::size_t>(nidx)) pg_illegal_value("NIDX", nidx, "GLODIX");
  int position = 1;
  int at = list_first(head, entry, "GLODIX");
  for (; at != IPNONE && at != record; at = data_word(at, l.data_next, "GLODIX")) ++position;
  if (at == IPNONE) pg_illegal_value("IPNXT", record, "GLODIX");
  if (nidx > 1) {
    int count = nidx - 1;
    AVLKEY(l.index_type, entry, values, count);
  }
  values[static_cast<std::size_t>(nidx - 1)] = position;
}

// The record of a head at index values; IPNONE when the key is absent.
void GIPLDI(int head, int nidx, std::span<const std::int32_t> values, int& record) {
  const LoadLayout& l = layout();
  const int stored = head_word(head, l.head_nidx, "GIPLDI");
  if (nidx != stored) pg_mismatch("NIDX", nidx, "NIDX2", stored, "GIPLDI");
  if (values.size() < static_cast<std::size_t>(nidx)) pg_illegal_value("NIDX", nidx, "GIPLDI");
  record = IPNONE;
  int entry = IPNONE;
  if (nidx > 1) {
    entry =
        find_entry(head_word(head, l.head_data, "GIPLDI"), values.first(static_cast<std::size_t>(nidx - 1)));
    if (entry == IPNONE) return;
  }
  int at = list_first(head, entry, "GIPLDI");
  for (int position = values[static_cast<std::size_t>(nidx - 1)]; at != IPNONE && position > 1; --position) {
    int next = data_word(at, l.data_next, "GIPLDI");
    if (next == IPNONE) break;
    at = next;
  }
  record = at;
}

// At most ni integers and nr reals of a record; ni and nr become the stored counts.
void GLODAR(int record, int& ni, std::span<std::int32_t> integers, int& nr, std::span<float> reals) {
  const LoadLayout& l = layout();
  int length = 0;
  int address = pg_buffer(l.data_type, record, length, "GLODAR");
  std::int32_t stored_ni = 0, stored_nr = 0;
  GEINVA(address, l.data_ni, length, stored_ni);
  GEINVA(address, l.data_nr, length, stored_nr);
  auto wanted = [](int asked, int stored, std::size_t room) {
    return std::max(0, std::min({asked, stored, static_cast<int>(std::min<std::size_t>(room, 1 << 30))}));
  };
  const int n_integers = wanted(ni, stored_ni, integers.size());
  const int n_reals = wanted(nr, stored_nr, reals.size());
  GEINAR(address, l.data_values, length, integers, n_integers);
  GEREAR(address, l.data_values + stored_ni, length, reals, n_reals);
  ni = stored_ni;
  nr = stored_nr;
}

// Puts the integers and reals of a record; counts that differ from the stored ones stop.
void PLODAR(int record, int ni, std::span<const std::int32_t> integers, int nr,
            std::span<const float> reals) {
  const LoadLayout& l = layout();
  int length = 0;
  int address = pg_buffer(l.data_type, record, length, "PLODAR");
  std::int32_t stored_ni = 0, stored_nr = 0;
  GEINVA(address, l.data_ni, length, stored_ni);
  GEINVA(address, l.data_nr, length, stored_nr);
  if (ni != stored_ni) pg_mismatch("NI", ni, "NI2", stored_ni, "PLODAR");
  if (nr != stored_nr) pg_mismatch("NR", nr, "NR2", stored_nr, "PLODAR");
  if (integers.size() < static_cast<std::size_t>(ni)) pg_illegal_value("NI", ni, "PLODAR");
  if (reals.size() < static_cast<std::size_t>(nr)) pg_illegal_value("NR", nr, "PLODAR");
  PUINAR(address, l.data_values, length, integers, ni);
  PUREAR(address, l.data_values + ni, length, reals, nr);
}

// The item words of a record and, with nidx above 0, its index values.
void GLODIT(int record, int& item_integer, int& item_pointer, int& item_pointer2, int nidx,
            std::span<std::int32_t> index_values) {
  const LoadLayout& l = layout();
  int length = 0;
  int address = pg_buffer(l.data_type, record, length, "GLODIT");
  std::int32_t value = 0;
  GEINVA(address, l.data_item_integer, length, value);
  item_integer = value;
  GEINVA(address, l.data_item_pointer, length, value);
  item_pointer = value;
  GEINVA(address, l.data_item_pointer2, length, value);
  item_pointer2 = value;
  if (nidx > 0) GLODIX(record, nidx, index_values);
}

// The number of load cases (213), heads (214), index-type instances (215) or records (216).
void CNTLOD(int ln, int& count) {
  const LoadLayout& l = layout();
  int type = 0;
  if (ln == 213) type = l.case_type;
  if (ln == 214) type = l.head_type;
  if (ln == 215) type = l.index_type;
  if (ln == 216) type = l.data_type;
  if (type == 0) pg_illegal_value("LN", ln, "CNTLOD");
  ANTDAT(type, count);
}

}  // namespace korval
