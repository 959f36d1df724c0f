// DELETE ASSEMBLY and DELETE INCLUDED with DINCLD.
#include "assembly/delcmd.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembly/current.h"
#include "assembly/dialogue.h"
#include "assembly/lindep.h"
#include "assembly/menu.h"
#include "assembly/params.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "picture/picture.h"
#include "support/btree.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

// Menus and prompts.
constexpr int kAssemblyTypeMenu = -117;
constexpr int kIncludedTypeMenu = -116;
constexpr int kIndexPrompt = -5204;

// Program parameter: automatic scaling of the display.
constexpr int kAutomaticScaling = 159;

// The instance number of a superelement's first instance.
constexpr int kFirstInstance = 1;

// Instance items: superelement type, instance number, level (1 = first level).
constexpr int kTypeItem = 204;
constexpr int kIndexItem = 205;
constexpr int kLevelItem = 312;

// Element item and pointer code: the node count, the first load head of the superelement element.
constexpr int kNodeCountItem = 209;
constexpr int kElementLoadCode = 59;

// Node data item: the internal number.
constexpr int kNumberItem = 201;

// Node pointer codes: first key, boundary-condition record, inequality chain, first load heads of
// load kinds 2, 3, 5 and 6.
constexpr int kFirstKeyCode = 1;
constexpr int kBoundaryCode = 2;
constexpr int kInequalityCode = 124;
constexpr std::array<int, 4> kNodeLoadCodes = {52, 53, 55, 56};

// Node-key pointer code: the next key of the same node.
constexpr int kNextKeyCode = 23;

// Load-head pointer code: the next head of the kind at the same object.
constexpr int kNextHeadAtObject = 18;

// DELNPT's status for a node's only key.
constexpr int kOnlyKey = -1002;

// Terms read from a dependency record.
constexpr int kTerms = 8;

// Inequality-constraint values per record.
constexpr std::size_t kIeqValues = 42;

constexpr int kError = -1;

// The SET pick table and the width of a set name.
constexpr std::string_view kSetTable = "SET";
constexpr int kSetNameWidth = 64;

// An in-memory B-tree of unique keys of a fixed number of words, without records, freed with the
// object. Running out of work storage is a system error of DINCLD: a key that is not remembered
// would leave the model inconsistent.
class KeySet {
 public:
  explicit KeySet(int words) {
    BTRNEW(handle_, words, 0, true);
    if (handle_ == 0) SYSERR("DINCLD");
  }
  KeySet(const KeySet&) = delete;
  KeySet& operator=(const KeySet&) = delete;
  ~KeySet() { BTRFRE(handle_); }

  // Adds key (nothing when present).
  void insert(std::span<const std::int32_t> key) {
    bool inserted = false;
    BTRINS(handle_, key, {}, inserted);
    if (!inserted && !has(key)) SYSERR("DINCLD");
  }
  // Adds a one-word key.
  void insert(std::int32_t key) { insert(std::span<const std::int32_t>(&key, 1)); }

  // Whether key is present.
  bool has(std::span<const std::int32_t> key) const {
    int sequence = 0;
    bool found = false;
    BTRGET(handle_, key, sequence, {}, found);
    return found;
  }
  // Whether a one-word key is present.
  bool has(std::int32_t key) const { return has(std::span<const std::int32_t>(&key, 1)); }

  // Calls visit with the first word of every key in ascending order; visit may not change the set.
  template <typename Visit>
  void each(Visit visit) const {
    std::array<std::int32_t, 2> key{};
    int sequence = 0;
    bool found = false;
    for (BTRFST(handle_, key, sequence, {}, found); found; BTRNXT(handle_, key, sequence, {}, found))
      visit(key[0]);
  }

  // Whether the set holds no key.
  bool empty() const {
    std::array<std::int32_t, 2> key{};
    int sequence = 0;
    bool found = false;
    BTRFST(handle_, key, sequence, {}, found);
    return !found;
  }

 private:
  BTreeHandle handle_ = 0;
};

// The nodes going with an included superelement: a bit per node record of the current
// superelement (node pointer divided by the record length, so no two nodes share one) for the
// membership tests of every set member and dependency term, and the nodes themselves for the
// walks, in ascending pointer order.
class NodeSet {
 public:
  NodeSet() : stride_(std::max(1, pg_layouts().node.length)) {}

  // Adds a node (nothing when present).
  void insert(int node) {
    const std::size_t bit = bit_of(node);
    if (bit / 64 >= bits_.size()) bits_.resize(bit / 64 + 1, 0);
    std::uint64_t& word = bits_[bit / 64];
    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    if ((word & mask) != 0) return;
    word |= mask;
    nodes_.push_back(node);
    sorted_ = false;
  }
  // Whether node is present.
  bool has(int node) const {
    if (node < 1) return false;
    const std::size_t bit = bit_of(node);
    return bit / 64 < bits_.size() && (bits_[bit / 64] >> (bit % 64) & 1) != 0;
  }
  // Calls visit with every node in ascending pointer order; visit may not change the set.
  template <typename Visit>
  void each(Visit visit) {
    if (!sorted_) std::sort(nodes_.begin(), nodes_.end());
    sorted_ = true;
    for (int node : nodes_) visit(node);
  }
  // Whether the set holds no node.
  bool empty() const { return nodes_.empty(); }

 private:
  std::size_t bit_of(int node) const { return static_cast<std::size_t>((node - 1) / stride_); }

  int stride_;
  std::vector<std::uint64_t> bits_;
  std::vector<int> nodes_;
  bool sorted_ = true;
};

// Enters the (type, index) of every first-level instance of the subtree of instance (type, index),
// the instance itself included, into instances. False when the instance is missing or on a
// database status (in status).
bool first_level_instances(int type, int index, KeySet& instances, int& status) {
  int record = IPNONE;
  GIPASU(type, index, record, status);
  if (status != 0 || record == IPNONE) return false;
  int end = IPNONE;
  SPRASU(record, end, status);
  for (int p = record; status == 0 && p != IPNONE && p != end; PREASU(p, p, status)) {
    int level = 0, t = 0, i = 0;
    GASUDT(p, kLevelItem, level, status);
    if (status != 0 || level != 1) continue;
    GASUDT(p, kTypeItem, t, status);
    GASUDT(p, kIndexItem, i, status);
    instances.insert(std::array<std::int32_t, 2>{t, i});
  }
  return status == 0;
}

// Appends the load-data records of the chain of load heads from head (heads at one object) to
// records; a head without data stops when required.
void collect_loads(int head, bool require_data, std::vector<int>& records) {
  for (; head != IPNONE; GLHDIP(head, kNextHeadAtObject, head)) {
    int record = IPNONE;
    GIPLDF(head, record);
    if (record == IPNONE && require_data) SYSERR("DINCLD");
    for (; record != IPNONE; GNXLOD(record, record)) records.push_back(record);
  }
}

// Deletes the loads of a superelement element: combination entries and load-assembly links.
void delete_element_loads(int element) {
  int head = IPNONE;
  GELIP(element, 0, kElementLoadCode, head);
  std::vector<int> records;
  collect_loads(head, true, records);
  for (int record : records) DELLOD(record);
}

// Removes the keys of node that first-level instances of the deleted subtree gave it; true when
// its only key left is one of them, so that the node itself goes.
bool drop_keys(int node, const KeySet& instances) {
  int entry = IPNONE;
  GNODIP(node, 0, kFirstKeyCode, entry);
  while (entry != IPNONE) {
    int next = IPNONE;
    GNPTIP(entry, kNextKeyCode, next);
    NodeKey key{};
    GNPTKY(entry, key);
    if (instances.has(std::array<std::int32_t, 2>{key[0], key[1]})) {
      int status = 0;
      DELNPT(entry, status);
      if (status == kOnlyKey) return true;
    }
    entry = next;
  }
  return false;
}

// Deletes the node loads of the nodes.
void delete_node_loads(NodeSet& gone) {
  std::vector<int> records;
  gone.each([&](int node) {
    for (int code : kNodeLoadCodes) {
      int head = IPNONE;
      GNODIP(node, 0, code, head);
      collect_loads(head, false, records);
    }
  });
  for (int record : records) DELLOD(record);
}

// The dependency chain of node's boundary-condition record; IPNONE without record or chain.
int dependency_chain(int node) {
  int record = IPNONE;
  GNODIP(node, 0, kBoundaryCode, record);
  if (record == IPNONE) return IPNONE;
  int number = 0, owner = IPNONE, head = IPNONE;
  DofCodes codes{};
  GBNDP(record, number, codes, owner, head);
  return head;
}

// True when a record of the dependency chain from head names one of the nodes as independent node.
bool names_any(int head, const NodeSet& nodes) {
  for (int record = head; record != IPNONE; GLKDEP(record, record)) {
    std::array<int, kTerms> pointers{};
    pointers.fill(IPNONE);
    std::array<std::int32_t, kTerms> integers{};
    std::array<float, 36> factors{};
    int pointer = IPNONE, second = 0, first = 0, terms = kTerms, count = 0;
    GDEPP(record, pointer, second, pointers, integers, first, factors, terms, count);
    for (int t = 0; t < terms && t < kTerms; ++t)
      if (nodes.has(pointers[static_cast<std::size_t>(t)])) return true;
  }
  return false;
}

// Deletes the boundary conditions and linear dependencies of the nodes, and every dependency of
// another node that names one of them as independent node, bringing the codes of the independent
// nodes back as DELETE LINEAR-DEPENDENT does.
void delete_node_conditions(NodeSet& gone) {
  // The records emptied by the dependencies go first, then the nodes' own last-made first.
  std::vector<int> records;
  int dependencies = 0;
  ANTDAT(TYPDEP, dependencies);
  if (dependencies > 0) {
    gone.each([&](int node) { delete_node_dependencies(node, records); });
    // One pass over the other nodes: a dependency on a deleted node goes as a whole.
    int node = IPNONE;
    for (GFINOD(node); node != IPNONE; GNXNOD(node, node)) {
      if (gone.has(node)) continue;
      const int head = dependency_chain(node);
      if (head != IPNONE && names_any(head, gone)) delete_node_dependencies(node, records);
    }
  }
  const auto own = static_cast<std::ptrdiff_t>(records.size());
  gone.each([&](int node) {
    int record = IPNONE;
    GNODIP(node, 0, kBoundaryCode, record);
    if (record == IPNONE) return;
    records.push_back(record);
    PNODIP(node, 0, kBoundaryCode, IPNONE);
  });
  std::sort(records.begin() + own, records.end(), std::greater<>());
  DELBNS(records);
}

// Deletes every inequality constraint of or on one of the nodes, unlinking it from the chain of its
// dependent node when that node stays.
void delete_inequalities(const NodeSet& gone) {
  int count = 0;
  CNTIEQ(count);
  if (count == 0) return;
  KeySet doomed(1), owners(1);
  std::vector<int> records;
  int record = IPNONE;
  for (GFIIEQ(record); record != IPNONE; GNXIEQ(record, record)) {
    std::array<float, kIeqValues> reals{};
    std::array<std::int32_t, kIeqValues> integers{};
    int dependent = IPNONE, independent = IPNONE, invalid = 0;
    GIEQP(record, dependent, independent, reals, integers, invalid);
    if (invalid != 0 || (!gone.has(dependent) && !gone.has(independent))) continue;
    records.push_back(record);
    doomed.insert(record);
    if (!gone.has(dependent)) owners.insert(dependent);
  }
  owners.each([&](int node) {
    int head = IPNONE;
    GNODIP(node, 0, kInequalityCode, head);
    int first = IPNONE, last = IPNONE;
    for (int r = head; r != IPNONE;) {
      int next = IPNONE;
      GLKIEQ(r, next);
      if (!doomed.has(r)) {
        if (last == IPNONE) {
          first = r;
        } else {
          PLKIEQ(last, r);
        }
        last = r;
      }
      r = next;
    }
    if (last != IPNONE) PLKIEQ(last, IPNONE);
    PNODIP(node, 0, kInequalityCode, first);
  });
  for (int r : records) DELIEQ(r);
}

// True when the open set holds a member of data_type.
bool holds_any(int set, int data_type) {
  POSSET(set, data_type);
  int type = 0, index = 0, kind = 0, member = IPNONE;
  NXMSET(set, type, index, kind, member);
  return member != IPNONE;
}

// Scans the open set from its node members to its end, as the removal below scans it.
void scan_nodes(int set, int node_type) {
  POSSET(set, node_type);
  for (int member = 0; member != IPNONE;) {
    int type = 0, index = 0, data_type = 0;
    NXMSET(set, type, index, data_type, member);
  }
}

// Removes the nodes from every set of the current superelement in one pass over the sets' node
// members. A set that this loses its last node member, and that holds no element, is deleted and
// its name leaves the SET pick table.
void remove_from_sets(const NodeSet& gone) {
  const int node_type = pg_layouts().node.type;
  const int element_type = pg_layouts().element.type;
  struct Member {
    int type;
    int index;
    int pointer;
  };
  std::vector<int> emptied;
  int set = IPNONE;
  for (GNXSET(IPNONE, set); set != IPNONE; GNXSET(set, set)) {
    std::vector<Member> members;
    std::size_t node_members = 0;
    OPNSET(set);
    POSSET(set, node_type);
    for (;;) {
      int type = 0, index = 0, data_type = 0, member = IPNONE;
      NXMSET(set, type, index, data_type, member);
      if (member == IPNONE) break;
      if (data_type != node_type) continue;
      ++node_members;
      if (gone.has(member)) members.push_back({type, index, member});
    }
    // A set left without a node and without an element is deleted whole below: its members go
    // with it.
    const bool all_gone = !members.empty() && members.size() == node_members;
    if (all_gone && !holds_any(set, element_type)) {
      emptied.push_back(set);
    } else {
      if (all_gone) scan_nodes(set, node_type);  // back where the scan above left the set
      for (const Member& m : members) DELMBR(set, m.type, m.index, node_type, m.pointer);
    }
    CLSSET(set);
  }
  for (int doomed : emptied) {
    std::string name(kSetNameWidth, ' ');
    int length = 0;
    DMGNAM(doomed, name, length);
    DMDEL(doomed);
    if (length > 0) PCKDEL(kSetTable, name.substr(0, static_cast<std::size_t>(length)));
  }
}

// Takes back words of a refused answer before its message: with more than one word the message's
// lines in the command log could write out the log line first.
void refuse(int words, int number, std::initializer_list<int> values) {
  NEWTRY(words);
  KRVMSG(number);
  for (int v : values) MSGINT(v);
  MSGUSE(kError);
}

// Reads the index of DELETE INCLUDED until it is in range; false when the command ended.
bool read_index(int& index) {
  for (;;) {
    if (!read_integer(kIndexPrompt, index)) return false;
    if (type_in_range(index)) return true;
    NEWTRY(1);
  }
}

}  // namespace

// DELETE ASSEMBLY.
void delete_assembly() {
  const Menu menu(kAssemblyTypeMenu);
  for (;;) {
    INTON();
    if (menu.read() != 0) return;  // END, or the command ended
    const int type = ALTINT();
    if (!type_in_range(type)) {
      NEWTRY(1);
      continue;
    }
    int exists = 0, status = 0;
    EXSSEL(type, 0, exists, status);
    if (status != 0) return;
    if (exists == 0) {
      type_message(-204, type);
      NEWTRY(1);
      continue;
    }
    int count = 0;
    bool used = false;
    USEASU(type, count, used, status);
    if (status != 0) return;
    if (used) {
      refuse(2, -206, {});
      return;
    }
    int current = -1, index = -1;
    WHCSEL(current, index, status);
    if (status != 0) return;
    DELSEL(type, 0, status);
    if (status != 0) return;
    bool moved = false;
    DELASU(type, kFirstInstance, moved, status);
    if (moved) SYSERR("MS5820");
    if (status != 0) return;
    if (current == type) CURSEL(-1, -1, status);
    SKPCOM();
    store_current(0);
    return;
  }
}

// DELETE INCLUDED.
void delete_included() {
  const Menu menu(kIncludedTypeMenu);
  for (;;) {
    INTON();
    if (menu.read() != 0) return;  // END, or the command ended
    const int type = ALTINT();
    if (!type_in_range(type)) {
      NEWTRY(1);
      continue;
    }
    int index = 0;
    if (!read_index(index)) return;
    int element = IPNONE;
    GIPEL(type, index, element);
    if (element == IPNONE) {
      refuse(2, -317, {type, index});
      continue;
    }
    int status = 0;
    DINCLD(type, index, status);
    if (status != 0) return;
    int scaling = 0;
    GETI(kAutomaticScaling, scaling);
    if (scaling == 1) SCLREQ(true);
  }
}

// Deletes an included instance with what belongs to it only.
void DINCLD(int type, int index, int& status) {
  status = 0;
  int element = IPNONE;
  GIPEL(type, index, element);
  if (element == IPNONE) return;
  KeySet instances(2);
  if (!first_level_instances(type, index, instances, status)) return;
  delete_element_loads(element);

  int count = 0;
  GELIDT(element, kNodeCountItem, count);
  std::vector<int> nodes(static_cast<std::size_t>(count > 0 ? count : 0), IPNONE);
  GELSNP(element, nodes, count);
  NodeSet gone;
  for (int node : nodes)
    if (node != IPNONE && drop_keys(node, instances)) gone.insert(node);

  // What refers to the nodes goes before them.
  if (!gone.empty()) {
    delete_node_loads(gone);
    delete_node_conditions(gone);
    delete_inequalities(gone);
    remove_from_sets(gone);
  }

  DELEL(element, status);
  if (status != 0) return;
  // Highest internal number first: no node then takes over a deleted one's number, and no key moves.
  std::vector<std::pair<int, int>> numbered;
  gone.each([&](int node) {
    int number = 0;
    GNODID(node, kNumberItem, number);
    numbered.emplace_back(number, node);
  });
  std::sort(numbered.begin(), numbered.end(), std::greater<>());
  for (const auto& [number, node] : numbered) {
    int deleted = 0;
    DELNOD(node, deleted);
    if (status == 0) status = deleted;
  }
  bool moved = false;
  int deleted = 0;
  DELASU(type, index, moved, deleted);
  if (status == 0) status = deleted;
}

}  // namespace korval
