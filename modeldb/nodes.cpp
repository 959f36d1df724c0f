// The nodes of the current superelement directory: node records, the
// node-pointer entries that find a node by its key (superelement type,
// superelement index, external number), and the chain of node-element links
// of each node.
//
// Node record (type 10, search key 1 = internal number 1 ... n without gaps;
// positions from pg_layouts().node, here for this program's switches): 0
// first node-pointer entry, 1 internal number, 2-4 coordinates, 5 boundary
// condition, 6 and 7 initial conditions (codes 135, 136), 8 local
// transformation (code 3), 9-12 first load heads of load kinds 2, 3, 5, 6,
// 13 pointer code 4, 14 tag word (five one-digit tags), 15 node mass, 16
// header of the element-link chain, 17 number of element links, 18
// inequality-constraint chain (code 124).
//
// Node-pointer entry (type 11): an AVL node keyed by the 3-word node key, its
// own words next and previous entry of the same node and the node. The
// entries of a node form a chain from the node's word 0; the tree's head is
// the first instance of the type.
//
// Node-element link (type 13, 3 words): next, previous, element. Each node's
// links form a circular chain through a header link (element none) made with
// the node; word 17 counts the links other than the header.
//
// Node mass (type 12, switch 2 only): six reals.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <span>
#include <string_view>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/nodeindex.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kNodeTags = 5;
constexpr int kDuplicateKey = -1020;
constexpr int kNodeHasElements = -1000;
constexpr int kOnlyKey = -1002;
constexpr int kTagItem = 200;
constexpr int kNumberItem = 201;
constexpr int kLinkCountItem = 202;
constexpr int kItem220 = 220;
constexpr int kLinkCode = 22;

// The node layouts.
const NodeLayout& layout() {
  return pg_layouts().node;
}

// The pool address and length of a node record: where NEWNOD made it while that place holds,
// else through pg_buffer.
int node_buffer(int node, int& length, std::string_view routine) {
  const HarpenState& s = pg_state();
  if (node == s.made_node && node != IPNONE && place_holds(s.made_node_place)) {
    length = s.made_node_place.length;
    return s.made_node_place.address;
  }
  return pg_buffer(layout().type, node, length, routine);
}

// One integer word of a node record.
std::int32_t node_word(int node, int position, std::string_view routine) {
  int length = 0;
  const int address = node_buffer(node, length, routine);
  std::int32_t value = 0;
  GEINVA(address, position, length, value);
  return value;
}

// Puts one integer word of a node record.
void put_node_word(int node, int position, std::int32_t value, std::string_view routine) {
  int length = 0;
  const int address = node_buffer(node, length, routine);
  PUINVA(address, position, length, value);
}

// One of the own words of a node-pointer entry.
std::int32_t entry_word(int entry, int word) {
  return pg_entry_word(layout().pointer_type, entry, word);
}

// Puts one of the own words of a node-pointer entry.
void put_entry_word(int entry, int word, std::int32_t value) {
  pg_put_entry_word(layout().pointer_type, entry, word, value);
}

// One word of a node-element link.
std::int32_t link_word(int link, int word, std::string_view routine) {
  return pg_word(layout().link_type, link, word, routine);
}

// Puts one word of a node-element link.
void put_link_word(int link, int word, std::int32_t value, std::string_view routine) {
  pg_put_word(layout().link_type, link, word, value, routine);
}

// Checks that link's neighbour on the other side names it back; a broken chain stops with the
// two-way list message naming routine.
void check_back_link(int neighbour, int word, int link, std::string_view routine) {
  if (link_word(neighbour, word, routine) == link) return;
  FAXMSG(-1);
  SYSERR(routine);
}

// Takes a node-pointer entry out of the tree and deletes it.
void drop_entry(int entry) {
  const int type = layout().pointer_type;
  AVLREM(type, entry, GNPTR());
  AVLDEL(type, entry);
}

// Makes a node-pointer entry with key and inserts it into the tree: the entry, or IPNONE with status
// -1020 (no entry made) when the key exists, or with the creation failure after the status exit
// naming routine.
// made receives what the creation answered for the entry and turnover the pool's turnover count
// right after it.
int insert_entry(const NodeKey& key, int& status, std::string_view routine, MadeInstance& made,
                 std::uint64_t& turnover) {
  const NodeLayout& l = layout();
  int entry = IPNONE;
  AVLNOD(l.pointer_type, key, l.entry_key_words, l.entry_words, entry, status, made);
  turnover = pool_turnover();
  if (entry == IPNONE) {
    status = pg_status_exit(status != 0 ? status : -34, routine);
    return IPNONE;
  }
  int inserted = 0;
  AVLINI(l.pointer_type, entry, GNPTR(), inserted);
  if (inserted == kAvlDuplicate) {
    AVLDEL(l.pointer_type, entry);
    status = kDuplicateKey;
    return IPNONE;
  }
  return entry;
}

int insert_entry(const NodeKey& key, int& status, std::string_view routine) {
  MadeInstance made;
  std::uint64_t turnover = 0;
  return insert_entry(key, status, routine, made, turnover);
}

// A pointer code of the node record: the field it names (kNoPosition where the layout has none)
// and whether PNODIP may put it.
struct PointerCode {
  int lip;
  int NodeLayout::*field;
  bool put;
};

constexpr PointerCode kPointerCodes[] = {
    {1, &NodeLayout::pointer_first_entry, false},
    {2, &NodeLayout::pointer_bnd, true},
    {3, &NodeLayout::pointer_transformation, true},
    {4, &NodeLayout::pointer_code4, true},
    {52, &NodeLayout::pointer_load_kind2, false},
    {53, &NodeLayout::pointer_load_kind3, false},
    {55, &NodeLayout::pointer_load_kind5, false},
    {56, &NodeLayout::pointer_load_kind6, false},
    {120, &NodeLayout::pointer_code120, true},
    {121, &NodeLayout::pointer_code121, true},
    {122, &NodeLayout::pointer_code122, true},
    {123, &NodeLayout::pointer_code123, true},
    {124, &NodeLayout::pointer_ieq, true},
    {135, &NodeLayout::pointer_initial_displacement, true},
    {136, &NodeLayout::pointer_initial_velocity, true},
};

// The word of pointer code lip (kNoPosition for a code whose field this layout lacks); an unknown
// code, or one that a put may not change, stops with message -12 ("LIP") naming routine.
int pointer_position(int lip, bool put, std::string_view routine) {
  for (const PointerCode& code : kPointerCodes) {
    if (code.lip != lip || (put && !code.put)) continue;
    return layout().*code.field;
  }
  pg_illegal_value("LIP", lip, routine);
}

// Every pointer field of the node record, for a new node to set them to none.
constexpr int NodeLayout::*kPointerFields[] = {
    &NodeLayout::pointer_first_entry,
    &NodeLayout::pointer_bnd,
    &NodeLayout::pointer_initial_displacement,
    &NodeLayout::pointer_initial_velocity,
    &NodeLayout::pointer_transformation,
    &NodeLayout::pointer_load_kind2,
    &NodeLayout::pointer_load_kind3,
    &NodeLayout::pointer_load_kind5,
    &NodeLayout::pointer_load_kind6,
    &NodeLayout::pointer_code4,
    &NodeLayout::pointer_code120,
    &NodeLayout::pointer_code121,
    &NodeLayout::pointer_code122,
    &NodeLayout::pointer_code123,
    &NodeLayout::pointer_mass,
    &NodeLayout::pointer_link_header,
    &NodeLayout::pointer_ieq,
};

// Puts data item 200 (the tag word) or, in layouts that have it, 220 of a node; another code stops
// with message -12 ("LIDATA").
void PNODID(int node, int lidata, int value) {
  const NodeLayout& l = layout();
  int position = kNoPosition;
  if (lidata == kTagItem) position = l.tags;
  if (lidata == kItem220) position = l.item_220;
  if (position == kNoPosition) pg_illegal_value("LIDATA", lidata, "PNODID");
  put_node_word(node, position, value, "PNODID");
}

// What linking elements noted of node: its slot by node pointer, emptied for it when another
// node had the slot.
NodeLinkPlace& link_place(int node) {
  std::vector<NodeLinkPlace>& places = pg_state().link_places;
  if (places.empty()) places.resize(kNodeLinkPlaces);
  NodeLinkPlace& seen = places[(static_cast<std::uint32_t>(node) * 0x9E3779B1u >> 20) % kNodeLinkPlaces];
  if (seen.node != node) {
    seen = NodeLinkPlace{};
    seen.node = node;
  }
  return seen;
}

// Deletes what NEWNOD made before a creation failed: mass, link header, node record (the newest,
// so no number needs taking over) and entry; any of them may be none.
void undo_node(int entry, int node, int header, int mass) {
  const NodeLayout& l = layout();
  if (mass != IPNONE) DELDAT(l.mass_type, mass);
  if (header != IPNONE) DELDAT(l.link_type, header);
  if (node != IPNONE) DELDAT(l.type, node);
  if (entry != IPNONE) drop_entry(entry);
}

}  // namespace

// The head of the node-pointer tree: the first instance of its type; none stops with message -13.
int GNPTR() {
  const int type = layout().pointer_type;
  int head = pg_first_instance(type);
  if (head == IPNONE) {
    SPGMSG(-13);
    SYSERR("GNPTR");
  }
  return head;
}

// Adds a link to element at the front of the node's element-link chain (behind the header) and
// counts it; nothing without switch 3. A failed creation comes back in status (-12).
void NEWNEL(int node, int element, int& status) {
  const NodeLayout& l = layout();
  status = 0;
  if (!pg_switch_on(3)) return;
  int length = 0;
  int address = pg_buffer(l.type, node, length, "NEWNEL");
  std::int32_t header = 0, count = 0;
  GEINVA(address, l.pointer_link_header, length, header);
  GEINVA(address, l.link_count, length, count);
  int next = link_word(header, l.link_next, "NEWNEL");
  check_back_link(next, l.link_previous, header, "NEWNEL");
  int link = pg_new_instance(l.link_type, l.link_length, status, "NEWNEL");
  if (link == IPNONE) return;
  address = pg_buffer(l.link_type, link, length, "NEWNEL");
  PUINVA(address, l.link_next, length, next);
  PUINVA(address, l.link_previous, length, header);
  PUINVA(address, l.link_element, length, element);
  put_link_word(header, l.link_next, link, "NEWNEL");
  put_link_word(next, l.link_previous, link, "NEWNEL");
  put_node_word(node, l.link_count, count + 1, "NEWNEL");
}

// Links element at its nodes: the links are made in one go, then each is put in front of its
// node's chain (a node named twice gets two links, as NEWNEL twice gives). A chain found broken
// stops as NEWNEL stops, with the links not yet in a chain deleted first. Nothing without switch 3.
void link_element_nodes(std::span<const int> nodes, int element, int& status) {
  const NodeLayout& l = layout();
  status = 0;
  if (!pg_switch_on(3)) return;
  HarpenState& s = pg_state();
  // The room is kept from call to call and only grows: no allocation for an element of a size met
  // before.
  if (s.linking_nodes.size() < nodes.size()) {
    s.linking_nodes.resize(nodes.size());
    s.new_links.resize(nodes.size());
    s.new_link_places.resize(nodes.size());
  }
  std::size_t n = 0;
  for (int node : nodes)
    if (node != IPNONE) s.linking_nodes[n++] = node;
  if (n == 0) return;
  const std::span<const int> linked(s.linking_nodes.data(), n);
  const std::span<int> links(s.new_links.data(), n);
  const std::span<InstancePlace> link_at(s.new_link_places.data(), n);
  std::fill(links.begin(), links.end(), IPNONE);
  const int made = NEWDTS(l.link_type, l.link_length, links, status, link_at);
  auto drop_from = [&](std::size_t k, std::size_t end) {
    for (; k < end; ++k) DELDAT(l.link_type, links[k]);
  };
  if (made < static_cast<int>(links.size())) {
    status = pg_status_exit(status != 0 ? status : -34, "NEWNEL");
    drop_from(0, static_cast<std::size_t>(made));
    return;
  }
  // An instance from what was noted of it while its place holds, else through pg_buffer (noted).
  auto reach = [](int type, int pointer, int noted, InstancePlace& place, int& length) {
    if (noted == pointer && place_holds(place)) {
      length = place.length;
      return place.address;
    }
    const int address = pg_buffer(type, pointer, length, "NEWNEL");
    place = pool_place(address, length);
    return address;
  };
  for (std::size_t k = 0; k < linked.size(); ++k) {
    const int node = linked[k], link = links[k];
    NodeLinkPlace& seen = link_place(node);
    // The node and the chain's header are found once: they are found again below only when a
    // buffer changed hands on the way (nothing is made or deleted in between).
    const std::uint64_t turnover = pool_turnover();
    int length = 0;
    int address = reach(l.type, node, node, seen.record, length);
    // The record keeps the link count right behind the chain's header.
    std::array<std::int32_t, 2> held{};
    GEINAR(address, l.pointer_link_header, length, held, 2);
    const std::int32_t header = held[0], count = held[1];
    // The chain is checked as NEWNEL checks it: the header's next link names the header back.
    int header_length = 0;
    int header_address = reach(l.link_type, header, seen.header, seen.head, header_length);
    seen.header = header;
    std::array<std::int32_t, 3> head{};
    GEINAR(header_address, 0, header_length, head, 3);
    const std::int32_t next = head[static_cast<std::size_t>(l.link_next)];
    std::int32_t back = 0;
    if (next == header) {
      back = head[static_cast<std::size_t>(l.link_previous)];
    } else {
      int next_length = 0;
      const int next_address = reach(l.link_type, next, seen.first, seen.first_place, next_length);
      seen.first = next;
      GEINVA(next_address, l.link_previous, next_length, back);
      if (back == header) PUINVA(next_address, l.link_previous, next_length, link);
    }
    if (back != header) {
      drop_from(k, links.size());
      FAXMSG(-1);
      SYSERR("NEWNEL");
    }
    const bool moved = pool_turnover() != turnover;
    if (moved) {
      header_address = pg_buffer(l.link_type, header, header_length, "NEWNEL");
      seen.head = pool_place(header_address, header_length);
    }
    if (next == header) {
      // A chain of the header alone: both its words name the new link.
      head[static_cast<std::size_t>(l.link_next)] = link;
      head[static_cast<std::size_t>(l.link_previous)] = link;
      PUINAR(header_address, 0, header_length, head, 3);
    } else {
      PUINVA(header_address, l.link_next, header_length, link);
    }
    if (moved) {
      address = pg_buffer(l.type, node, length, "NEWNEL");
      seen.record = pool_place(address, length);
    }
    PUINVA(address, l.link_count, length, count + 1);
    // The new link, where its creation put it unless its buffer changed hands since.
    if (place_holds(link_at[k])) {
      seen.first_place = link_at[k];
    } else {
      address = pg_buffer(l.link_type, link, length, "NEWNEL");
      seen.first_place = pool_place(address, length);
    }
    std::array<std::int32_t, 3> words{};
    words[static_cast<std::size_t>(l.link_next)] = next;
    words[static_cast<std::size_t>(l.link_previous)] = header;
    words[static_cast<std::size_t>(l.link_element)] = element;
    PUINAR(seen.first_place.address, 0, seen.first_place.length, words, 3);
    // The new link is the one behind the header now.
    seen.first = link;
  }
}

// Removes the node's link to element and uncounts it; a link that is not among the counted ones
// stops with message -12 ("IPEL"). Nothing without switch 3.
void DELNEL(int node, int element) {
  const NodeLayout& l = layout();
  if (!pg_switch_on(3)) return;
  int header = node_word(node, l.pointer_link_header, "DELNEL");
  int count = node_word(node, l.link_count, "DELNEL");
  int link = link_word(header, l.link_next, "DELNEL");
  for (int k = 0; k < count && link != header; ++k) {
    if (link_word(link, l.link_element, "DELNEL") == element) {
      int next = link_word(link, l.link_next, "DELNEL");
      int previous = link_word(link, l.link_previous, "DELNEL");
      check_back_link(next, l.link_previous, link, "DELNEL");
      check_back_link(previous, l.link_next, link, "DELNEL");
      put_link_word(previous, l.link_next, next, "DELNEL");
      put_link_word(next, l.link_previous, previous, "DELNEL");
      DELDAT(l.link_type, link);
      put_node_word(node, l.link_count, count - 1, "DELNEL");
      return;
    }
    link = link_word(link, l.link_next, "DELNEL");
  }
  pg_illegal_value("IPEL", element, "DELNEL");
}

// Creates a node with key and three coordinates: its node-pointer entry, the record, the header of
// its element-link chain, its mass record, its coordinate-index entry. A key that exists gives
// status -1020 and node IPNONE; a creation failure (-12) undoes what was made.
void NEWNOD(const NodeKey& key, std::span<const float> coordinates, int& node, int& status) {
  const NodeLayout& l = layout();
  node = IPNONE;
  status = 0;
  // What each creation answered for its instance, with the pool's turnover count right after it:
  // the words are put through those addresses while no buffer has changed hands since.
  MadeInstance made_entry, made_record, made_header;
  std::uint64_t entry_turnover = 0;
  int entry = IPNONE;
  if (pg_switch_on(6)) {
    entry = insert_entry(key, status, "NEWNOD", made_entry, entry_turnover);
    if (entry == IPNONE) return;
  }
  int record = pg_new_instance(l.type, l.length, status, made_record, "NEWNOD");
  const std::uint64_t record_turnover = pool_turnover();
  int header = IPNONE, mass = IPNONE;
  std::uint64_t header_turnover = 0;
  if (record != IPNONE && pg_switch_on(3)) {
    header = pg_new_instance(l.link_type, l.link_length, status, made_header, "NEWNOD");
    header_turnover = pool_turnover();
  }
  if (status == 0 && pg_switch_on(2)) mass = pg_new_instance(l.mass_type, l.mass_length, status, "NEWNOD");
  if (status != 0) {
    undo_node(entry, record, header, mass);
    return;
  }
  if (header != IPNONE) {
    int length = 0;
    const int address = pg_made_buffer(l.link_type, header, made_header, header_turnover, length, "NEWNOD");
    PUINVA(address, l.link_next, length, header);
    PUINVA(address, l.link_previous, length, header);
    PUINVA(address, l.link_element, length, IPNONE);
  }

  // Every pointer none, tags and link count 0 (the new record is zero already), the number as the
  // file system gave it as search key 1.
  const int number = made_record.key1;
  int length = 0;
  int address = pg_made_buffer(l.type, record, made_record, record_turnover, length, "NEWNOD");
  // A failed creation below deletes the record, and a deletion lets no noted place hold.
  pg_state().made_node = record;
  pg_state().made_node_place = pool_place(address, length);
  // The whole record in one put: the words above on zeros (reals are kept bit for bit).
  std::array<std::int32_t, 64> held{};
  std::vector<std::int32_t> more(length > 64 ? static_cast<std::size_t>(length) : 0, 0);
  const std::span<std::int32_t> words = length > 64 ? std::span<std::int32_t>(more) : std::span<std::int32_t>(held);
  auto put = [&](int position, std::int32_t value) {
    if (position < 0 || position >= length) PUINVA(address, position, length, value);  // stops
    words[static_cast<std::size_t>(position)] = value;
  };
  if (coordinates.size() < 3) PUREAR(address, l.coordinates, length, coordinates, 3);  // stops
  for (int NodeLayout::*field : kPointerFields)
    if (l.*field != kNoPosition) put(l.*field, IPNONE);
  put(l.pointer_first_entry, entry);
  put(l.pointer_mass, mass);
  put(l.pointer_link_header, header);
  put(l.number, number);
  for (int k = 0; k < 3; ++k)
    put(l.coordinates + k, std::bit_cast<std::int32_t>(coordinates[static_cast<std::size_t>(k)]));
  PUINAR(address, 0, length, words, length);

  int entered = 0;
  xyz_enter(record, coordinates, entered, "NEWNOD");
  if (entered != 0) {
    status = pg_status_exit(entered, "NEWNOD");
    undo_node(entry, record, header, mass);
    return;
  }
  if (entry != IPNONE) {
    int entry_address = 0, entry_length = 0, own = 0;
    if (entry_turnover == pool_turnover() && made_entry.length >= 0) {
      // The node's word 0 where AVLNOD made it; its own data behind the 8 header and the key words.
      entry_address = made_entry.address;
      entry_length = made_entry.length;
      own = kAvlHeaderWords + l.entry_key_words;
    } else {
      AVLDAT(l.pointer_type, entry, entry_address, entry_length, own);
    }
    PUINVA(entry_address, own + l.entry_next, entry_length, IPNONE);
    PUINVA(entry_address, own + l.entry_previous, entry_length, IPNONE);
    PUINVA(entry_address, own + l.entry_node, entry_length, record);
  }
  node = record;
}

// Adds key to node at the end of its entry chain; status -1020 and node IPNONE when the key exists.
// Nothing without switch 6.
void NEWNTP(const NodeKey& key, int& node, int& status) {
  const NodeLayout& l = layout();
  status = 0;
  if (!pg_switch_on(6)) return;
  int last = node_word(node, l.pointer_first_entry, "NEWNTP");
  int entry = insert_entry(key, status, "NEWNTP");
  if (entry == IPNONE) {
    if (status == kDuplicateKey) node = IPNONE;
    return;
  }
  if (last == IPNONE) {
    put_node_word(node, l.pointer_first_entry, entry, "NEWNTP");
  } else {
    for (int next = entry_word(last, l.entry_next); next != IPNONE; next = entry_word(last, l.entry_next))
      last = next;
    put_entry_word(last, l.entry_next, entry);
  }
  put_entry_word(entry, l.entry_next, IPNONE);
  put_entry_word(entry, l.entry_previous, last);
  put_entry_word(entry, l.entry_node, node);
}

// Deletes a node without element links (status -1000 otherwise, nothing changed): its
// coordinate-index entry, mass, node-pointer entries, link chain and record. The node with the
// highest number takes over the deleted one's number and search key in the same step, so that
// numbers stay 1 ... n at a cost that does not grow with the number of nodes.
void DELNOD(int node, int& status) {
  const NodeLayout& l = layout();
  status = 0;
  if (node_word(node, l.link_count, "DELNOD") != 0) {
    status = kNodeHasElements;
    return;
  }
  std::array<float, 3> coordinates{};
  GNODCO(node, coordinates);
  xyz_remove(node, coordinates, "DELNOD");

  int mass = node_word(node, l.pointer_mass, "DELNOD");
  if (mass != IPNONE) DELDAT(l.mass_type, mass);
  for (int entry = node_word(node, l.pointer_first_entry, "DELNOD"); entry != IPNONE;) {
    int next = entry_word(entry, l.entry_next);
    drop_entry(entry);
    entry = next;
  }
  int header = node_word(node, l.pointer_link_header, "DELNOD");
  if (header != IPNONE) {
    for (int link = link_word(header, l.link_next, "DELNOD"); link != header;) {
      int next = link_word(link, l.link_next, "DELNOD");
      DELDAT(l.link_type, link);
      link = next;
    }
    DELDAT(l.link_type, header);
  }

  int number = node_word(node, l.number, "DELNOD");
  int count = 0, highest = 0;
  ANTDAT(l.type, count);
  int heir = GPTSEQ(l.type, 1, count, highest);
  if (heir == node || heir == IPNONE) {
    DELDAT(l.type, node);
    return;
  }
  DELHEIR(l.type, node, heir);
  put_node_word(heir, l.number, number, "DELNOD");
}

// Removes one key of a node; the node's only key stays (status -1002).
void DELNPT(int entry, int& status) {
  const NodeLayout& l = layout();
  status = 0;
  int next = entry_word(entry, l.entry_next);
  int previous = entry_word(entry, l.entry_previous);
  if (next == IPNONE && previous == IPNONE) {
    status = kOnlyKey;
    return;
  }
  if (previous == IPNONE)
    put_node_word(entry_word(entry, l.entry_node), l.pointer_first_entry, next, "DELNPT");
  else
    put_entry_word(previous, l.entry_next, next);
  if (next != IPNONE) put_entry_word(next, l.entry_previous, previous);
  drop_entry(entry);
}

// The node with key; IPNONE when absent.
void GIPNOD(const NodeKey& key, int& node) {
  int entry = IPNONE;
  SRCNPT(key, entry);
  node = entry == IPNONE ? IPNONE : entry_word(entry, layout().entry_node);
}

// The node-pointer entry with key; IPNONE when absent (always without switch 6, which keeps no keys).
void SRCNPT(const NodeKey& key, int& entry) {
  entry = IPNONE;
  if (!pg_switch_on(6)) return;
  const NodeLayout& l = layout();
  int last = IPNONE;
  AVLSRC(l.pointer_type, key, l.entry_key_words, last, entry, GNPTR());
}

// The first node-pointer entry in key order; IPNONE when there is none (or no switch 6).
void GIPNDF(int& entry) {
  entry = IPNONE;
  if (pg_switch_on(6)) AVLFST(layout().pointer_type, entry, GNPTR());
}

// The node-pointer entry after entry in key order; IPNONE at the end.
void GIPNPN(int entry, int& next) {
  AVLNXT(layout().pointer_type, entry, next);
}

// The key of a node-pointer entry.
void GNPTKY(int entry, NodeKey& key) {
  key = {0, 0, 0};
  int count = static_cast<int>(key.size());
  AVLKEY(layout().pointer_type, entry, key, count);
}

// A pointer of a node-pointer entry: 5 the node, 23 the next and 24 the previous entry of the node.
void GNPTIP(int entry, int lip, int& pointer) {
  const NodeLayout& l = layout();
  int word = lip == 5 ? l.entry_node : lip == 23 ? l.entry_next : lip == 24 ? l.entry_previous : kNoPosition;
  if (word == kNoPosition) pg_illegal_value("LIP", lip, "GNPTIP");
  pointer = entry_word(entry, word);
}

// The key of a node's first entry; (0, 0, internal number) for a node without one.
void GNODKY(int node, NodeKey& key) {
  const NodeLayout& l = layout();
  int first = node_word(node, l.pointer_first_entry, "GNODKY");
  if (first == IPNONE)
    key = {0, 0, node_word(node, l.number, "GNODKY")};
  else
    GNPTKY(first, key);
}

// The first node in storage order; IPNONE when there is none.
void GFINOD(int& node) {
  node = GPTNXT(layout().type, 1);
}

// The node after node in storage order; IPNONE at the end.
void GNXNOD(int node, int& next) {
  int length = 0;
  pg_buffer(layout().type, node, length, "GNXNOD");
  next = GPTNXT(layout().type, node);
}

// The node whose internal number is sequence: position sequence of key 1; IPNONE outside 1 to the
// node count.
void GSQNOD(int sequence, int& node) {
  int number = 0;
  node = GPTSEQ(layout().type, 1, sequence, number);
}

// The number of nodes and of node-pointer entries, the tree's head not counted (0 without switch 6).
void CNTNOD(int& nodes, int& keys) {
  const NodeLayout& l = layout();
  ANTDAT(l.type, nodes);
  keys = 0;
  if (!pg_switch_on(6)) return;
  int instances = 0;
  ANTDAT(l.pointer_type, instances);
  keys = std::max(0, instances - 1);
}

// The three coordinates of a node.
void GNODCO(int node, std::span<float> coordinates) {
  int length = 0;
  int address = pg_buffer(layout().type, node, length, "GNODCO");
  GEREAR(address, layout().coordinates, length, coordinates, 3);
}

// The pair of extra reals selected by which (1 or 2; another value stops with message -12,
// "IWHICH"). A layout without them (no switch 4, as in this program) gives two zeros.
void GNODXD(int node, int which, std::span<float> values) {
  if (which != 1 && which != 2) pg_illegal_value("IWHICH", which, "GNODXD");
  const NodeLayout& l = layout();
  int length = 0;
  int address = pg_buffer(l.type, node, length, "GNODXD");
  if (l.extra_reals == kNoPosition) {
    std::fill_n(values.begin(), std::min<std::size_t>(values.size(), 2), 0.0f);
    return;
  }
  GEREAR(address, l.extra_reals + 2 * (which - 1), length, values, 2);
}

// Data item 200 (tag word), 201 (internal number), 202 (element links) or 220 of a node; 220 is 0
// in a layout without it (no switch 5, as in this program). Another code stops with message -12.
void GNODID(int node, int lidata, int& value) {
  const NodeLayout& l = layout();
  int position = kNoPosition;
  if (lidata == kTagItem) position = l.tags;
  if (lidata == kNumberItem) position = l.number;
  if (lidata == kLinkCountItem) position = l.link_count;
  if (lidata == kItem220) position = l.item_220;
  if (position == kNoPosition && lidata != kItem220) pg_illegal_value("LIDATA", lidata, "GNODID");
  if (position != kNoPosition) {
    value = node_word(node, position, "GNODID");
    return;
  }
  int length = 0;
  pg_buffer(l.type, node, length, "GNODID");  // the node must exist all the same
  value = 0;
}

// Sets the internal number of a node and its search key 1.
void PNODNO(int node, int number) {
  const NodeLayout& l = layout();
  put_node_word(node, l.number, number, "PNODNO");
  CNGKEY(l.type, node, 1, number);
}

// Sets the internal numbers of many nodes and their search key 1 with one re-keying. CNGKYS checks
// every node first; the numbers are then written in storage order (the last one given for a node
// that is given twice).
void PNODNS(std::span<const int> nodes, std::span<const int> numbers) {
  const NodeLayout& l = layout();
  if (nodes.size() != numbers.size()) SYSERR("PNODNS");
  CNGKYS(l.type, 1, nodes, numbers);
  std::vector<std::size_t> order(nodes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return nodes[a] < nodes[b]; });
  for (std::size_t i : order) put_node_word(nodes[i], l.number, numbers[i], "PNODNS");
}

// A pointer field of a node by code. With n above 0 only code 22: the element of the n-th link
// behind the header of the node's element-link chain; reaching the header first stops with message
// -14. Codes whose field this layout lacks (120-123 here) give IPNONE.
void GNODIP(int node, int n, int lip, int& pointer) {
  const NodeLayout& l = layout();
  if (n > 0) {
    if (lip != kLinkCode) pg_illegal_value("LIP", lip, "GNODIP");
    int header = node_word(node, l.pointer_link_header, "GNODIP");
    int link = header;
    for (int k = 1; k <= n; ++k) {
      link = link == IPNONE ? IPNONE : link_word(link, l.link_next, "GNODIP");
      if (link == header || link == IPNONE) {
        SPGMSG(-14);
        SYSERR("GNODIP");
      }
    }
    pointer = link_word(link, l.link_element, "GNODIP");
    return;
  }
  int position = pointer_position(lip, false, "GNODIP");
  if (position != kNoPosition) {
    pointer = node_word(node, position, "GNODIP");
    return;
  }
  int length = 0;
  pg_buffer(l.type, node, length, "GNODIP");  // the node must exist all the same
  pointer = IPNONE;
}

// Puts a pointer field of a node: codes 2, 3, 4, 120-124, 135, 136 (n is not used). A code whose
// field this layout lacks (120-123 here) stops like an unknown one, with message -12 ("LIP").
void PNODIP(int node, int /*n*/, int lip, int pointer) {
  int position = pointer_position(lip, true, "PNODIP");
  if (position == kNoPosition) pg_illegal_value("LIP", lip, "PNODIP");
  put_node_word(node, position, pointer, "PNODIP");
}

// Tag tag_number (1-5) of a node.
void GNODTG(int node, int tag_number, int& tag) {
  tag = pg_get_tag(node_word(node, layout().tags, "GNODTG"), tag_number, kNodeTags, "GNODTG");
}

// Puts tag tag_number (1-5) of a node; putting tag 4 or 5 drops the digits above it.
void PNODTG(int node, int tag_number, int tag) {
  std::int32_t word = node_word(node, layout().tags, "PNODTG");
  PNODID(node, kTagItem, pg_put_tag(word, tag_number, tag, kNodeTags, "ITAGN", "PNODTG"));
}

}  // namespace korval
