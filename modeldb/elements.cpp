// The elements of the current superelement directory and their sub-records.
//
// Element record (type 20, positions from pg_layouts().element). Words 0-7
// mean the same in both kinds: 0 kind (1 superelement element, 2 ordinary
// element), 1 sequence number (a copy of search key 1, kept 1 ... n without
// gaps), 2 node count, 3 root of the sub-record tree, 4 pointer code 6, 5 tag
// word (four one-digit tags), 7 the second identifying word.
// - Kind 1 (21 words): 6 superelement type, 7 instance, 8 load head of load
//   kind 9 (code 59), 9-20 the TransformationMatrix. Search key 2 = the type.
//   Its nodes are kept in the sub-record tree, one entry per node position.
// - Kind 2: 6 element number IELNX, 7 number value, 8 further number word,
//   9 material (code 7), 10 composite (138), 11 transformation (3), 12 code
//   31, 13-16 load heads of load kinds 4, 7, 8, 31 (codes 54, 57, 58, 76),
//   then one node pointer per node. Search key 2 = IELNX less the
//   element-number limit, so that it never meets a superelement type.
//
// Sub-record entry (type 21): an AVL node keyed by the node position. Kind 1:
// the node of that position. Kind 2: the z-vector (3 reals) and pointer codes
// 8-12 of that position; the entry of position 0 holds the element's own
// section (code 8). A kind-2 element gets its tree when the first entry is
// made.
//
// With the node-element links switched on (program switch 3) every node of an
// element, of either kind, has a link to it, made and removed with the node
// pointer.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/utility.h"

namespace korval {

namespace {

constexpr int kSuperelementKind = 1;
constexpr int kOrdinaryKind = 2;
constexpr int kElementTags = 4;
constexpr int kSuperelementExists = -1002;
constexpr int kNumberExists = -1001;
constexpr int kMatrixReals = 12;
constexpr int kVectorReals = 3;
constexpr int kNodeCode = 5;
constexpr int kSectionCode = 8;
constexpr int kFirstSubCode = 8;
constexpr int kLastSubCode = 12;
constexpr int kNewelbTimer = 20;

// Data items.
constexpr int kKindItem = 203;
constexpr int kSuperelementTypeItem = 204;
constexpr int kInstanceItem = 205;
constexpr int kNumberItem = 206;
constexpr int kNumberValueItem = 207;
constexpr int kSequenceItem = 208;
constexpr int kNodeCountItem = 209;
constexpr int kTagItem = 210;
constexpr int kFurtherNumberItem = 211;

// The element layouts.
const ElementLayout& layout() {
  return pg_layouts().element;
}

// One integer word of an element record.
std::int32_t element_word(int element, int position, std::string_view routine) {
  return pg_word(layout().type, element, position, routine);
}

// Puts one integer word of an element record.
void put_element_word(int element, int position, std::int32_t value, std::string_view routine) {
  pg_put_word(layout().type, element, position, value, routine);
}

// The kind word of an element.
int kind_of(int element, std::string_view routine) {
  return element_word(element, layout().kind, routine);
}

// Stops unless the element is of kind wanted: message -12 with "IELKD" and its kind.
void require_kind(int element, int wanted, std::string_view routine) {
  int kind = kind_of(element, routine);
  if (kind != wanted) pg_illegal_value("IELKD", kind, routine);
}

// Stops with message -12 (field and size) when a caller's array holds fewer than needed values.
void require_size(std::string_view field, std::size_t given, int needed, std::string_view routine) {
  if (given < static_cast<std::size_t>(needed)) pg_illegal_value(field, static_cast<int>(given), routine);
}

// Ends a routine that carries no status after a failed creation: the status exit, then a system
// error for the directory overflow that it hands back.
[[noreturn]] void creation_failed(int status, std::string_view routine) {
  pg_status_exit(status != 0 ? status : -34, routine);
  SYSERR(routine);
}

// Search key 2 of an ordinary element with element number IELNX.
int ordinary_key(int element_number) {
  return element_number - layout().largest_integer;
}

// Whether IELNX lies in 0 to the element-number limit less 1.
bool valid_number(int element_number) {
  return element_number >= 0 && element_number < layout().largest_integer;
}

// ---- Pointer codes of the record ----

// A pointer code with index 0: the kind that has it and its field.
struct PointerCode {
  int lip;
  int kind;
  int ElementLayout::*field;
};

constexpr PointerCode kPointerCodes[] = {
    {6, kSuperelementKind, &ElementLayout::pointer_code6},
    {59, kSuperelementKind, &ElementLayout::pointer_load_kind9},
    {3, kOrdinaryKind, &ElementLayout::pointer_transformation},
    {6, kOrdinaryKind, &ElementLayout::pointer_code6},
    {7, kOrdinaryKind, &ElementLayout::pointer_material},
    {31, kOrdinaryKind, &ElementLayout::pointer_code31},
    {54, kOrdinaryKind, &ElementLayout::pointer_load_kind4},
    {57, kOrdinaryKind, &ElementLayout::pointer_load_kind7},
    {58, kOrdinaryKind, &ElementLayout::pointer_load_kind8},
    {76, kOrdinaryKind, &ElementLayout::pointer_load_kind31},
    {138, kOrdinaryKind, &ElementLayout::pointer_composite},
};

// The load-head codes that only the load routines set.
constexpr int kLoadHeadCodes[] = {54, 57, 58, 59, 76};

// The word of pointer code lip (index 0) in an element of kind; an unknown code stops with
// message -12 ("LIP").
int record_pointer(int kind, int lip, std::string_view routine) {
  for (const PointerCode& code : kPointerCodes)
    if (code.lip == lip && code.kind == kind) return layout().*code.field;
  pg_illegal_value("LIP", lip, routine);
}

// The load heads of an ordinary element, by field.
constexpr int ElementLayout::*kOrdinaryHeads[] = {
    &ElementLayout::pointer_load_kind4, &ElementLayout::pointer_load_kind7,
    &ElementLayout::pointer_load_kind8, &ElementLayout::pointer_load_kind31};

// ---- Sub-record entries ----

// One word of the own data of a sub-record entry.
std::int32_t sub_word(int entry, int word) {
  return pg_entry_word(layout().sub_type, entry, word);
}

// Puts one word of the own data of a sub-record entry.
void put_sub_word(int entry, int word, std::int32_t value) {
  pg_put_entry_word(layout().sub_type, entry, word, value);
}

// The entry of node position ixnod in the element's sub-record tree; IPNONE without tree or entry.
int find_entry(int element, int ixnod, std::string_view routine) {
  int tree = element_word(element, layout().pointer_subrecords, routine);
  if (tree == IPNONE) return IPNONE;
  const std::array<std::int32_t, 1> key{ixnod};
  int last = IPNONE, found = IPNONE;
  AVLSRC(layout().sub_type, key, layout().sub_key_words, last, found, tree);
  return found;
}

// The entry of node position ixnod, made when missing (with the element's tree when it has none):
// a kind-1 entry names no node, a kind-2 entry holds a zero vector and no pointers. A failed
// creation stops naming routine.
int find_or_make_entry(int element, int kind, int ixnod, std::string_view routine) {
  const ElementLayout& l = layout();
  int found = find_entry(element, ixnod, routine);
  if (found != IPNONE) return found;
  int status = 0;
  int tree = element_word(element, l.pointer_subrecords, routine);
  if (tree == IPNONE) {
    AVLTRE(l.sub_type, tree, status);
    if (tree == IPNONE || status != 0) creation_failed(status, routine);
    put_element_word(element, l.pointer_subrecords, tree, routine);
  }
  const std::array<std::int32_t, 1> key{ixnod};
  int words = kind == kSuperelementKind ? l.sub_node_words : l.sub_ordinary_words;
  int entry = IPNONE;
  AVLNOD(l.sub_type, key, l.sub_key_words, words, entry, status);
  if (entry == IPNONE || status != 0) creation_failed(status, routine);
  if (kind == kSuperelementKind) {
    put_sub_word(entry, l.sub_node, IPNONE);
  } else {
    for (int code = kFirstSubCode; code <= kLastSubCode; ++code)
      put_sub_word(entry, l.sub_pointers + code - kFirstSubCode, IPNONE);
  }
  AVLINI(l.sub_type, entry, tree, status);
  if (status != 0) SYSERR(routine);  // the search found no equal key
  return entry;
}

// Deletes the element's sub-record tree (the caller has unlinked its nodes).
void drop_tree(int element, std::string_view routine) {
  int tree = element_word(element, layout().pointer_subrecords, routine);
  AVLDTR(layout().sub_type, tree);
}

// ---- Node pointers ----

// Stops with message -12 ("IXNOD") unless ixnod is 1 to the element's node count.
void require_position(int element, int ixnod, std::string_view routine) {
  int count = element_word(element, layout().node_count, routine);
  if (ixnod < 1 || ixnod > count) pg_illegal_value("IXNOD", ixnod, routine);
}

// Replaces a node pointer of element, moving its node-element link from old to node.
void move_link(int element, int old, int node, std::string_view routine) {
  if (old == node) return;
  if (node != IPNONE) {
    int status = 0;
    NEWNEL(node, element, status);
    if (status != 0) creation_failed(status, routine);
  }
  if (old != IPNONE) DELNEL(old, element);
}

// The nodes of a kind-1 element held in its sub-record entries, in position order.
void unlink_superelement_nodes(int element, std::string_view routine) {
  const ElementLayout& l = layout();
  int tree = element_word(element, l.pointer_subrecords, routine);
  if (tree == IPNONE) return;
  int entry = IPNONE;
  for (AVLFST(l.sub_type, entry, tree); entry != IPNONE; AVLNXT(l.sub_type, entry, entry)) {
    int node = sub_word(entry, l.sub_node);
    if (node != IPNONE) DELNEL(node, element);
  }
}

// Sets a pointer field by code (the work of SELIP and PELIP, stops naming routine).
void set_pointer(int element, int n, int lip, int pointer, std::string_view routine) {
  const ElementLayout& l = layout();
  int kind = kind_of(element, routine);
  if (n == 0) {
    if (kind == kOrdinaryKind && lip == kSectionCode) {
      put_sub_word(find_or_make_entry(element, kind, 0, routine), l.sub_pointers, pointer);
      return;
    }
    put_element_word(element, record_pointer(kind, lip, routine), pointer, routine);
    return;
  }
  bool sub_code = kind == kOrdinaryKind && lip >= kFirstSubCode && lip <= kLastSubCode;
  if (lip != kNodeCode && !sub_code) pg_illegal_value("LIP", lip, routine);
  require_position(element, n, routine);
  if (sub_code) {
    int entry = find_or_make_entry(element, kind, n, routine);
    put_sub_word(entry, l.sub_pointers + lip - kFirstSubCode, pointer);
    return;
  }
  if (kind == kOrdinaryKind) {
    int word = l.nodes + (n - 1) * l.words_per_node;
    move_link(element, element_word(element, word, routine), pointer, routine);
    put_element_word(element, word, pointer, routine);
    return;
  }
  int entry = find_or_make_entry(element, kind, n, routine);
  move_link(element, sub_word(entry, l.sub_node), pointer, routine);
  put_sub_word(entry, l.sub_node, pointer);
}

// The element of search key 2 equal to value whose word at position holds word: the last entry
// with that key first, then back over the equal ones. IPNONE when none.
int find_by_key2(int value, int position, std::int32_t word) {
  const int type = layout().type;
  int sequence = 0;
  if (GPTKEY(type, 2, value, sequence) == IPNONE) return IPNONE;
  for (int q = sequence; q >= 1; --q) {
    int key = 0;
    int record = GPTSEQ(type, 2, q, key);
    if (record == IPNONE || key != value) break;
    if (element_word(record, position, "GIPEL") == word) return record;
  }
  return IPNONE;
}

// Creates an element record of words words. IPNONE after a failed creation, with the status the
// status exit handed back. sequence receives its sequence number (search key 1), address and length
// what pg_buffer gives for the record, good until a call that may take a buffer.
int new_element(int words, int& status, std::string_view routine, int& sequence, int& address, int& length) {
  const ElementLayout& l = layout();
  MadeInstance made;
  const int record = pg_new_instance(l.type, words, status, made, routine);
  if (record == IPNONE) return IPNONE;
  sequence = made.key1;
  address = pg_made_buffer(l.type, record, made, pool_turnover(), length, routine);
  return record;
}

// The words both kinds share, each given to put(position, value): kind, the sequence number, node
// count, no sub-record tree, pointer code 6 none and tag word 0.
template <class Put>
void shared_words(int kind, int sequence, int node_count, Put put) {
  const ElementLayout& l = layout();
  put(l.kind, kind);
  put(l.sequence, sequence);
  put(l.node_count, node_count);
  put(l.pointer_subrecords, IPNONE);
  put(l.pointer_code6, IPNONE);
  put(l.tags, 0);
}

// Times a routine under its own name for the time of a scope.
class Timed {
 public:
  Timed(int index, std::string_view name) : index_(index), name_(name) { TIMBGN(index_, name_); }
  ~Timed() { TIMEND(index_, name_); }
  Timed(const Timed&) = delete;
  Timed& operator=(const Timed&) = delete;

 private:
  int index_;
  std::string_view name_;
};

}  // namespace

// ---- Creation ----

// Creates the superelement element of (type, instance): the 21-word record with the unit matrix
// and an empty sub-record tree; -1002 when it exists. A failed creation leaves nothing behind.
void NEWELS(int type, int instance, int /*flag*/, int /*third*/, int node_count, int& element, int& status) {
  const ElementLayout& l = layout();
  element = IPNONE;
  status = 0;
  if (node_count < 0) pg_illegal_value("NNODES", node_count, "NEWELS");
  int existing = IPNONE;
  GIPEL(type, instance, existing);
  if (existing != IPNONE) {
    status = kSuperelementExists;
    return;
  }
  int length = 0, address = 0, sequence = 0;
  int record = new_element(l.superelement_length, status, "NEWELS", sequence, address, length);
  if (record == IPNONE) return;
  shared_words(kSuperelementKind, sequence, node_count,
               [&](int position, std::int32_t value) { PUINVA(address, position, length, value); });
  int tree = IPNONE;
  AVLTRE(l.sub_type, tree, status);
  if (tree == IPNONE || status != 0) {
    DELDAT(l.type, record);
    status = pg_status_exit(status != 0 ? status : -34, "NEWELS");
    return;
  }
  std::array<float, kMatrixReals> unit{};
  unit[0] = unit[4] = unit[8] = 1.0f;
  address = pg_buffer(l.type, record, length, "NEWELS");
  PUINVA(address, l.pointer_subrecords, length, tree);
  PUINVA(address, l.superelement_type, length, type);
  PUINVA(address, l.instance, length, instance);
  PUINVA(address, l.pointer_load_kind9, length, IPNONE);
  PUREAR(address, l.matrix, length, unit, kMatrixReals);
  CNGKEY(l.type, record, 2, type);
  element = record;
}

// Creates an ordinary element for the interface-file reader; -1001 when the number exists. The
// node pointers given are linked from their nodes; a failed link undoes the creation.
void NEWELB(int number_value, int element_number, bool nodes_given, std::span<const int> nodes,
            int node_count, int& element, int& status) {
  Timed timed(kNewelbTimer, "NEWELB");
  const ElementLayout& l = layout();
  element = IPNONE;
  status = 0;
  if (!valid_number(element_number)) pg_illegal_value("IELNX", element_number, "NEWELB");
  if (node_count < 0) pg_illegal_value("NNODES", node_count, "NEWELB");
  if (nodes_given) require_size("NNODES", nodes.size(), node_count, "NEWELB");
  int existing = IPNONE;
  GIPELB(element_number, existing);
  if (existing != IPNONE) {
    status = kNumberExists;
    return;
  }
  int length = 0, address = 0, sequence = 0;
  int record =
      new_element(l.ordinary_length_base + node_count * l.words_per_node, status, "NEWELB", sequence, address, length);
  if (record == IPNONE) return;
  {
    // The record's words in one get and one put, its words set in between.
    std::array<std::int32_t, 64> held{};
    std::vector<std::int32_t> more(length > 64 ? static_cast<std::size_t>(length) : 0, 0);
    const std::span<std::int32_t> words = length > 64 ? std::span(more) : std::span(held);
    GEINAR(address, 0, length, words, length);
    auto put = [&](int position, std::int32_t value) {
      if (position < 0 || position >= length) PUINVA(address, position, length, value);  // stops
      words[static_cast<std::size_t>(position)] = value;
    };
    shared_words(kOrdinaryKind, sequence, node_count, put);
    put(l.element_number, element_number);
    put(l.number_value, number_value);
    put(l.further_number, 0);
    for (const PointerCode& code : kPointerCodes)
      if (code.kind == kOrdinaryKind) put(l.*code.field, IPNONE);
    if (l.switch7_word != kNoPosition) put(l.switch7_word, 0);
    if (l.switch8_word != kNoPosition) put(l.switch8_word, 0);
    for (int i = 0; i < node_count; ++i)
      put(l.nodes + i * l.words_per_node, nodes_given ? nodes[static_cast<std::size_t>(i)] : IPNONE);
    PUINAR(address, 0, length, words, length);
  }
  CNGKEY(l.type, record, 2, ordinary_key(element_number));
  if (nodes_given) {
    link_element_nodes(nodes.first(static_cast<std::size_t>(node_count)), record, status);
    if (status != 0) {
      DELDAT(l.type, record);  // the newest element: no number to take over
      return;
    }
  }
  element = record;
}

// ---- Lookups ----

// The element with search key 2 number whose second identifying word is second_word.
void GIPEL(int number, int second_word, int& element) {
  element = find_by_key2(number, layout().second_word, second_word);
}

// The ordinary element with element number IELNX; IPNONE for a number outside 0 to the limit.
void GIPELB(int element_number, int& element) {
  element = IPNONE;
  if (!valid_number(element_number)) return;
  int sequence = 0;
  element = GPTKEY(layout().type, 2, ordinary_key(element_number), sequence);
}

// The element at position sequence of search-key-2 order and what identifies it.
void GSQELN(int sequence, int& type, int& instance, int& element_number, int& element) {
  const ElementLayout& l = layout();
  type = instance = element_number = 0;
  int key = 0;
  element = GPTSEQ(l.type, 2, sequence, key);
  if (element == IPNONE) return;
  if (kind_of(element, "GSQELN") == kSuperelementKind) {
    type = key;
    instance = element_word(element, l.instance, "GSQELN");
  } else {
    element_number = key + l.largest_integer;
  }
}

// The element with sequence number sequence.
void GSQEL(int sequence, int& element) {
  int key = 0;
  element = GPTSEQ(layout().type, 1, sequence, key);
}

// The first element in storage order.
void GFIEL(int& element) {
  element = GPTNXT(layout().type, 1);
}

// The element after element in storage order.
void GNXEL(int element, int& next) {
  int length = 0;
  pg_buffer(layout().type, element, length, "GNXEL");
  next = GPTNXT(layout().type, element);
}

// The number of elements.
void CNTEL(int& count) {
  ANTDAT(layout().type, count);
}

// ---- Data items ----

// A data item of an element; an item its kind lacks stops with message -12 ("LIDATA").
void GELIDT(int element, int lidata, int& value) {
  const ElementLayout& l = layout();
  int kind = kind_of(element, "GELIDT");
  int position = kNoPosition;
  switch (lidata) {
    case kKindItem:
      position = l.kind;
      break;
    case kSequenceItem:
      position = l.sequence;
      break;
    case kNodeCountItem:
      position = l.node_count;
      break;
    case kTagItem:
      position = l.tags;
      break;
    case kSuperelementTypeItem:
      position = kind == kSuperelementKind ? l.superelement_type : kNoPosition;
      break;
    case kInstanceItem:
      position = kind == kSuperelementKind ? l.instance : kNoPosition;
      break;
    case kNumberItem:
      position = kind == kOrdinaryKind ? l.element_number : kNoPosition;
      break;
    case kNumberValueItem:
      position = kind == kOrdinaryKind ? l.number_value : kNoPosition;
      break;
    case kFurtherNumberItem:
      position = kind == kOrdinaryKind ? l.further_number : kNoPosition;
      break;
    default:
      break;
  }
  if (position == kNoPosition) pg_illegal_value("LIDATA", lidata, "GELIDT");
  value = element_word(element, position, "GELIDT");
}

// Puts data item 210 of any element, or 206, 207, 211 of an ordinary element; 206 re-keys the
// element and must lie in 0 to the element-number limit ("IELNX" otherwise).
void PELIDT(int element, int lidata, int value) {
  const ElementLayout& l = layout();
  if (lidata == kTagItem) {
    put_element_word(element, l.tags, value, "PELIDT");
    return;
  }
  bool ordinary_item = lidata == kNumberItem || lidata == kNumberValueItem || lidata == kFurtherNumberItem;
  if (!ordinary_item || kind_of(element, "PELIDT") != kOrdinaryKind)
    pg_illegal_value("LIDATA", lidata, "PELIDT");
  if (lidata == kNumberItem) {
    if (!valid_number(value)) pg_illegal_value("IELNX", value, "PELIDT");
    put_element_word(element, l.element_number, value, "PELIDT");
    CNGKEY(l.type, element, 2, ordinary_key(value));
    return;
  }
  put_element_word(element, lidata == kNumberValueItem ? l.number_value : l.further_number, value, "PELIDT");
}

// ---- Pointer fields ----

// A pointer field of an element by code: with n 0 a field of the record (kind 2 code 8: the
// element's own section); with n above 0 code 5, the node of position n (kind 1: a missing entry
// stops with message -14), or for kind 2 codes 8-12 of position n (IPNONE when unset).
void GELIP(int element, int n, int lip, int& pointer) {
  const ElementLayout& l = layout();
  int kind = kind_of(element, "GELIP");
  if (n < 0) pg_illegal_value("IXNOD", n, "GELIP");
  if (n == 0) {
    if (kind == kOrdinaryKind && lip == kSectionCode) {
      int entry = find_entry(element, 0, "GELIP");
      pointer = entry == IPNONE ? IPNONE : sub_word(entry, l.sub_pointers);
      return;
    }
    pointer = element_word(element, record_pointer(kind, lip, "GELIP"), "GELIP");
    return;
  }
  if (kind == kSuperelementKind) {
    if (lip != kNodeCode) pg_illegal_value("LIP", lip, "GELIP");
    int entry = find_entry(element, n, "GELIP");
    if (entry == IPNONE) {
      SPGMSG(-14);
      SYSERR("GELIP");
    }
    pointer = sub_word(entry, l.sub_node);
    return;
  }
  bool sub_code = kind == kOrdinaryKind && lip >= kFirstSubCode && lip <= kLastSubCode;
  if (kind != kOrdinaryKind || (lip != kNodeCode && !sub_code)) pg_illegal_value("LIP", lip, "GELIP");
  require_position(element, n, "GELIP");
  if (lip == kNodeCode) {
    pointer = element_word(element, l.nodes + (n - 1) * l.words_per_node, "GELIP");
    return;
  }
  int entry = find_entry(element, n, "GELIP");
  pointer = entry == IPNONE ? IPNONE : sub_word(entry, l.sub_pointers + lip - kFirstSubCode);
}

// The node pointers of a superelement element by position, from one in-order walk of its
// position entries.
void GELSNP(int element, std::span<int> nodes, int& count) {
  const ElementLayout& l = layout();
  if (kind_of(element, "GELSNP") != kSuperelementKind) pg_illegal_value("LIP", kNodeCode, "GELSNP");
  GELIDT(element, kNodeCountItem, count);
  std::fill(nodes.begin(), nodes.end(), IPNONE);
  int tree = element_word(element, l.pointer_subrecords, "GELSNP");
  if (tree == IPNONE) return;
  AVLWLK(l.sub_type, tree,
         [&](int entry, std::span<const std::int32_t> key, std::span<const std::int32_t> data) {
           std::array<std::int32_t, 1> position{};
           if (key.size() == 1) {
             position[0] = key[0];
           } else {  // not an entry of this layout: read as the entry routines read it (and stop)
             int words = 1;
             AVLKEY(l.sub_type, entry, position, words);
           }
           if (position[0] < 1 || position[0] > count || static_cast<std::size_t>(position[0]) > nodes.size())
             return;
           const auto word = static_cast<std::size_t>(l.sub_node);
           nodes[static_cast<std::size_t>(position[0] - 1)] =
               word < data.size() ? data[word] : sub_word(entry, l.sub_node);
         });
}

// Puts a pointer field of an element; the load-head codes stop with message -12 ("LIP").
void PELIP(int element, int n, int lip, int pointer) {
  if (n == 0 && std::ranges::find(kLoadHeadCodes, lip) != std::ranges::end(kLoadHeadCodes))
    pg_illegal_value("LIP", lip, "PELIP");
  set_pointer(element, n, lip, pointer, "PELIP");
}

// Sets a pointer field of an element by code, the load heads included.
void SELIP(int element, int n, int lip, int pointer) {
  set_pointer(element, n, lip, pointer, "SELIP");
}

// The node pointers of an ordinary element; another kind stops with message -12 ("IELKD").
void GELBIP(int element, int capacity, std::span<int> nodes, int& count) {
  const ElementLayout& l = layout();
  require_kind(element, kOrdinaryKind, "GELBIP");
  int length = 0;
  int address = pg_buffer(l.type, element, length, "GELBIP");
  std::int32_t n = 0;
  GEINVA(address, l.node_count, length, n);
  count = n;
  int copied = std::min({capacity, static_cast<int>(nodes.size()), static_cast<int>(n)});
  for (int i = 0; i < copied; ++i) {
    std::int32_t node = 0;
    GEINVA(address, l.nodes + i * l.words_per_node, length, node);
    nodes[static_cast<std::size_t>(i)] = node;
  }
}

// ---- Transformation matrix and tags ----

// The 12 reals of a superelement element's matrix; another kind stops ("IELKD").
void GELTMT(int element, std::span<float> matrix) {
  require_kind(element, kSuperelementKind, "GELTMT");
  require_size("NMAT", matrix.size(), kMatrixReals, "GELTMT");
  int length = 0;
  int address = pg_buffer(layout().type, element, length, "GELTMT");
  GEREAR(address, layout().matrix, length, matrix, kMatrixReals);
}

// Puts the 12 reals of a superelement element's matrix; another kind stops ("IELKD").
void PELTMT(int element, std::span<const float> matrix) {
  require_kind(element, kSuperelementKind, "PELTMT");
  require_size("NMAT", matrix.size(), kMatrixReals, "PELTMT");
  int length = 0;
  int address = pg_buffer(layout().type, element, length, "PELTMT");
  PUREAR(address, layout().matrix, length, matrix, kMatrixReals);
}

// Tag tag_number (1-4) of an element; the stop of a bad tag number names "GELTG ".
void GELTG(int element, int tag_number, int& tag) {
  tag = pg_get_tag(element_word(element, layout().tags, "GELTG "), tag_number, kElementTags, "GELTG ");
}

// ---- Z-vectors ----

// Puts the z-vector of node position ixnod of an ordinary element, making its entry as needed.
void PELZVC(int element, int ixnod, std::span<const float> vector) {
  require_kind(element, kOrdinaryKind, "PELZVC");
  require_position(element, ixnod, "PELZVC");
  require_size("NVEC", vector.size(), kVectorReals, "PELZVC");
  int entry = find_or_make_entry(element, kOrdinaryKind, ixnod, "PELZVC");
  int address = 0, length = 0, position = 0;
  AVLDAT(layout().sub_type, entry, address, length, position);
  PUREAR(address, position + layout().sub_zvector, length, vector, kVectorReals);
}

// The z-vector of node position ixnod of an ordinary element; zeros when none was put.
void GELZVC(int element, int ixnod, std::span<float> vector) {
  require_kind(element, kOrdinaryKind, "GELZVC");
  require_position(element, ixnod, "GELZVC");
  require_size("NVEC", vector.size(), kVectorReals, "GELZVC");
  int entry = find_entry(element, ixnod, "GELZVC");
  if (entry == IPNONE) {
    std::fill_n(vector.begin(), kVectorReals, 0.0f);
    return;
  }
  int address = 0, length = 0, position = 0;
  AVLDAT(layout().sub_type, entry, address, length, position);
  GEREAR(address, position + layout().sub_zvector, length, vector, kVectorReals);
}

// ---- Deletion ----

// Deletes an element: one with a load head, or of an unknown kind, stops with message -12
// ("IELKD"). Its nodes lose their links to it (both kinds), its sub-record tree goes, and the
// element with the highest sequence number takes over its sequence number and search key 1.
void DELEL(int element, int& status) {
  const ElementLayout& l = layout();
  status = 0;
  if (element == IPNONE) return;
  int kind = kind_of(element, "DELEL");
  if (kind != kSuperelementKind && kind != kOrdinaryKind) pg_illegal_value("IELKD", kind, "DELEL");
  auto loaded = [&](int ElementLayout::*head) { return element_word(element, l.*head, "DELEL") != IPNONE; };
  if (kind == kSuperelementKind ? loaded(&ElementLayout::pointer_load_kind9)
                                : std::ranges::any_of(kOrdinaryHeads, loaded))
    pg_illegal_value("IELKD", kind, "DELEL");

  if (kind == kSuperelementKind) {
    unlink_superelement_nodes(element, "DELEL");
  } else {
    int count = element_word(element, l.node_count, "DELEL");
    for (int i = 0; i < count; ++i) {
      int node = element_word(element, l.nodes + i * l.words_per_node, "DELEL");
      if (node != IPNONE) DELNEL(node, element);
    }
  }
  drop_tree(element, "DELEL");

  int sequence = element_word(element, l.sequence, "DELEL");
  int count = 0, highest = 0;
  ANTDAT(l.type, count);
  int heir = GPTSEQ(l.type, 1, count, highest);
  if (heir == element || heir == IPNONE) {
    DELDAT(l.type, element);
    return;
  }
  // The heir takes over search key 1 only; its search key 2 stays its own.
  DELHEIR(l.type, element, heir, 1);
  put_element_word(heir, l.sequence, sequence, "DELEL");
}

}  // namespace korval
