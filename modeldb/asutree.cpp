// The tree of superelement instances in the main directory: attaching an
// instance below the single instance of a parent type (a new prototype below
// the root, a prototype moved from the root, or a copy of an included
// prototype's whole subtree), deleting instances, the accessors of a record's
// links, items, tags and matrix, the preorder walks, the use test and the
// translation of instance numbers between a prototype's subtree and a copy.
//
// Record (type 1010, search key 1 = superelement type; ni words per integer,
// nr per real): link back at word 0 (the parent for a first child, else the
// previous sibling; none for the root and for a record not yet attached),
// first child at ni, next sibling at 2 ni; from 3 ni six integer words:
// superelement type, instance number, sequence among the parent's children
// (from 1; 0 for the root), height (1 without children, else 1 + the largest
// child height), kind word, tag word (four one-digit tags); from 3 ni + 6 the
// 12 reals of the transformation matrix, nr words apart. The children of a
// record form a chain in the order in which they were attached. The root
// (type 0, instance 1) is made with the model file and is never deleted.
//
// A new record, also a copied one, starts with tags 0 and a zero matrix: the
// include stores the matrix it needs.
//
// The links are read through BUFDAT at the moment they are needed, so no pool
// address is held across a call that may take a buffer. Chain walks are
// bounded by the number of records, so that a cycle in a damaged file ends in
// a stop instead of a hang.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/btree.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kTags = 4;
constexpr int kMatrixReals = 12;
constexpr int kMissingInstanceStatus = -34;  // a creation that failed without a status

// Word positions of a record, from the words per integer and per real.
struct Positions {
  int back, child, sibling;
  int type, instance, sequence, height, kind, tag;
  int matrix, real_step;
};

// The positions for the present word sizes.
Positions at() {
  const HarpenState& s = pg_state();
  int items = 3 * s.ni;
  return {0, s.ni, 2 * s.ni, items, items + 1, items + 2, items + 3, items + 4, items + 5, items + 6, s.nr};
}

// Data word position of a record.
std::int32_t word(int record, int position) {
  int a = 0, n = 0;
  BUFDAT(TYPASU, record, a, n);
  std::int32_t value = 0;
  GEINVA(a, position, n, value);
  return value;
}

// Sets data word position of a record.
void put(int record, int position, std::int32_t value) {
  int a = 0, n = 0;
  BUFDAT(TYPASU, record, a, n);
  PUINVA(a, position, n, value);
}

// The three links of a record.
int back(int record) { return word(record, at().back); }
int child(int record) { return word(record, at().child); }
int sibling(int record) { return word(record, at().sibling); }

// Message number with a type and an instance number, then a system error naming routine.
[[noreturn]] void instance_stop(int message, std::string_view routine, int type, int instance) {
  SPGMSG(message);
  MSGINT(type);
  MSGINT(instance);
  SYSERR(routine);
}

// Message -108 with the record where the tree is broken, then a system error naming routine.
[[noreturn]] void inconsistency(std::string_view routine, int record) {
  SPGMSG(-108);
  MSGINT(record);
  SYSERR(routine);
}

// The number of steps after which a walk over the tree's records must have ended.
int step_limit() {
  int count = 0;
  ANTDAT(TYPASU, count);
  return count + 1;
}

// ASU lookup: the record of (type, instance); the last record of the type through key 1, then
// back over the records of equal key. IPNONE when absent.
int find_instance(int type, int instance) {
  return pg_find_keyed(TYPASU, type, at().instance, instance);
}

// The number of records of type; last receives the one that comes last in key order.
int instances_of(int type, int& last) {
  int sequence = 0;
  last = GPTKEY(TYPASU, 1, type, sequence);
  if (last == IPNONE) return 0;
  int count = 0;
  for (int q = sequence; q >= 1; --q) {
    int value = 0;
    if (GPTSEQ(TYPASU, 1, q, value) == IPNONE || value != type) break;
    ++count;
  }
  return count;
}

// The number a new instance of type gets: that of the type's last record in key order plus 1.
int next_instance_number(int type) {
  int sequence = 0;
  int last = GPTKEY(TYPASU, 1, type, sequence);
  return last == IPNONE ? 1 : word(last, at().instance) + 1;
}

// The parent of a record: the links back are followed until a record whose first child is the one
// come from. IPNONE for the root.
int parent_of(int record, std::string_view routine) {
  int limit = step_limit();
  int from = record;
  for (int step = 0;; ++step) {
    int up = back(from);
    if (up == IPNONE) {
      if (from != record) inconsistency(routine, from);  // a chain whose head has no parent
      return IPNONE;
    }
    if (child(up) == from) return up;
    if (sibling(up) != from || step > limit) inconsistency(routine, from);
    from = up;
  }
}

// The root: the record without a link back.
bool is_root(int record) {
  return back(record) == IPNONE;
}

// The end of a record's chain of children: the last child (IPNONE without children) and the count.
struct Chain {
  int parent = IPNONE;
  int last = IPNONE;
  int count = 0;
};

// Child search: walks the children of parent to the last one, checking each link back.
Chain chain_of(int parent, std::string_view routine) {
  Chain chain{parent, IPNONE, 0};
  int limit = step_limit();
  for (int c = child(parent), up = parent; c != IPNONE; up = c, c = sibling(c)) {
    if (back(c) != up || ++chain.count > limit) inconsistency(routine, c);
    chain.last = c;
  }
  return chain;
}

// Links a record that belongs to no chain behind the chain's last child.
void append(Chain& chain, int record) {
  const Positions p = at();
  if (chain.last == IPNONE)
    put(chain.parent, p.child, record);
  else
    put(chain.last, p.sibling, record);
  put(record, p.back, chain.last == IPNONE ? chain.parent : chain.last);
  put(record, p.sibling, IPNONE);
  put(record, p.sequence, ++chain.count);
  chain.last = record;
}

// Takes a record out of its parent's chain: the following siblings' sequence numbers drop by 1.
// A link back that neither starts nor continues the chain stops with message -108.
void unlink(int record, std::string_view routine) {
  const Positions p = at();
  int up = back(record);
  int next = sibling(record);
  if (up == IPNONE) inconsistency(routine, record);
  if (child(up) == record)
    put(up, p.child, next);
  else if (sibling(up) == record)
    put(up, p.sibling, next);
  else
    inconsistency(routine, record);
  if (next != IPNONE) put(next, p.back, up);
  int limit = step_limit();
  for (int s = next, step = 0; s != IPNONE; s = sibling(s)) {
    if (++step > limit) inconsistency(routine, s);
    put(s, p.sequence, word(s, p.sequence) - 1);
  }
  put(record, p.back, IPNONE);
  put(record, p.sibling, IPNONE);
}

// Deletes a record that belongs to no chain with everything below it.
void delete_subtree(int record) {
  const Positions p = at();
  DELPOS(TYPASU, p.back, p.child, p.sibling, record);
}

// Instance creator: a record of (type, instance) with sequence, height and kind, no links, tags 0
// and a zero matrix, key 1 = type. IPNONE with the file system's status when the creation fails.
int create_instance(int type, int instance, int sequence, int height, int kind, int& status) {
  status = 0;
  int record = NEWDAT(TYPASU, pg_state().asu_length, status);
  if (record < 0 || status != 0) {
    if (status == 0) status = kMissingInstanceStatus;
    return IPNONE;
  }
  const Positions p = at();
  int a = 0, n = 0;
  BUFDAT(TYPASU, record, a, n);
  for (int link : {p.back, p.child, p.sibling}) PUINVA(a, link, n, IPNONE);
  const std::int32_t items[6] = {type, instance, sequence, height, kind, 0};
  PUINAR(a, p.type, n, items, 6);
  for (int k = 0; k < kMatrixReals; ++k) PUREVA(a, p.matrix + k * p.real_step, n, 0.0F);
  CNGKEY(TYPASU, record, 1, type);
  return record;
}

// A pair of the instance map: the type, the source's instance number and the copy's.
struct CopiedPair {
  int type, source, copy;
};

// Preorder copy of the subtree of top, not linked anywhere: the source and the copy are walked in
// step; at each source record its first child is copied as the copy's first child and, below the
// top, its next sibling as the copy's next sibling. Each copy gets its source's type, sequence,
// height and kind and the next instance number of its type. A failed creation deletes what was
// copied and returns IPNONE with the status.
int copy_subtree(int top, std::vector<CopiedPair>& pairs, int& status) {
  const Positions p = at();
  auto copy_of = [&](int source) {
    int type = word(source, p.type);
    int number = next_instance_number(type);
    int made = create_instance(type, number, word(source, p.sequence), word(source, p.height),
                               word(source, p.kind), status);
    if (made != IPNONE) pairs.push_back({type, word(source, p.instance), number});
    return made;
  };
  int copy_top = copy_of(top);
  if (copy_top == IPNONE) return IPNONE;
  int end = IPNONE;
  WLKSKP(TYPASU, p.back, p.child, p.sibling, top, end);
  int source = top, copy = copy_top;
  for (;;) {
    std::array<std::pair<int, int>, 2> links{{{child(source), p.child}, {IPNONE, p.sibling}}};
    if (source != top) links[1].first = sibling(source);
    for (auto [from, link] : links) {
      if (from == IPNONE) continue;
      int made = copy_of(from);
      if (made == IPNONE) {
        delete_subtree(copy_top);
        return IPNONE;
      }
      put(copy, link, made);
      put(made, p.back, copy);
    }
    int next = IPNONE;
    WLKNXT(TYPASU, p.back, p.child, p.sibling, source, next);
    if (next == end) return copy_top;
    source = next;
    WLKNXT(TYPASU, p.back, p.child, p.sibling, copy, copy);
  }
}

// Stops with message -108 when parent lies in the subtree of record (or is the record): attaching
// there would make the tree a cycle.
void check_outside(int record, int parent, std::string_view routine) {
  for (int r = parent; r != IPNONE; r = parent_of(r, routine))
    if (r == record) inconsistency(routine, parent);
}

// Height update: the record's height becomes 1 + the largest height of its children (1 without),
// then its parent's, up to the root or to a height that comes out unchanged. Growing, a height that
// would decrease, and shrinking, one that would increase, stops with message -108.
void UPDASU(bool growing, int record) {
  const Positions p = at();
  int limit = step_limit();
  for (int r = record; r != IPNONE; r = parent_of(r, "UPDASU")) {
    int highest = 0, steps = 0;
    for (int c = child(r); c != IPNONE; c = sibling(c)) {
      if (++steps > limit) inconsistency("UPDASU", c);
      highest = std::max(highest, word(c, p.height));
    }
    int height = highest + 1;
    int old = word(r, p.height);
    if (height == old) return;
    if (growing ? height < old : height > old) inconsistency("UPDASU", r);
    put(r, p.height, height);
  }
}

// NEWASU and NW2ASU: attaches an instance of type below the single instance of parent_type; map,
// when given, receives the pairs of a copy.
void attach(std::string_view routine, int parent_type, int type, int& instance, BTreeHandle* map, int& status) {
  MainDirectoryScope main(routine);
  int parent = IPNONE;
  int parents = instances_of(parent_type, parent);
  if (parents == 0) instance_stop(-101, routine, parent_type, 1);
  if (parents > 1) {
    SPGMSG(-106);
    MSGINT(parent_type);
    SYSERR(routine);
  }
  int st = 0;
  if (parent_type == 0) {
    if (find_instance(type, 1) != IPNONE) instance_stop(-102, routine, type, 1);
    int record = create_instance(type, 1, 0, 1, 0, st);
    if (record == IPNONE) {
      status = pg_status_exit(st, routine);
      return;
    }
    Chain chain = chain_of(parent, routine);
    append(chain, record);
    instance = 1;
  } else {
    int prototype = find_instance(type, 1);
    if (prototype == IPNONE) instance_stop(-101, routine, type, 1);
    check_outside(prototype, parent, routine);
    if (is_root(parent_of(prototype, routine))) {
      unlink(prototype, routine);
      Chain chain = chain_of(parent, routine);
      append(chain, prototype);
      instance = 1;
    } else {
      std::vector<CopiedPair> pairs;
      int copy = copy_subtree(prototype, pairs, st);
      if (copy == IPNONE) {
        status = pg_status_exit(st, routine);
        return;
      }
      Chain chain = chain_of(parent, routine);
      append(chain, copy);
      instance = word(copy, at().instance);
      if (map != nullptr) {
        for (const CopiedPair& pair : pairs) {
          const std::int32_t key[2] = {pair.type, pair.source};
          const std::int32_t value[2] = {pair.type, pair.copy};
          bool inserted = false;
          BTRINS(*map, key, value, inserted);
        }
      }
    }
  }
  UPDASU(true, parent);
  status = 0;
}

// The word position of data item lidata; -1 for an unknown code.
int item_position(int lidata) {
  const Positions p = at();
  switch (lidata) {
    case 204: return p.type;
    case 205: return p.instance;
    case 311: return p.sequence;
    case 312: return p.height;
    case 313: return p.kind;
    case 314: return p.tag;
    default: return -1;
  }
}

// Calls access(address, position, length, k) for the 12 matrix reals of a record, k from 0; a
// matrix argument of fewer than 12 reals stops naming routine.
template <typename Access>
void matrix_words(int pointer, std::size_t size, std::string_view routine, Access access) {
  if (size < kMatrixReals) pg_illegal_value("NMATRX", static_cast<int>(size), routine);
  const Positions p = at();
  int a = 0, n = 0;
  BUFDAT(TYPASU, pointer, a, n);
  for (int k = 0; k < kMatrixReals; ++k) access(a, p.matrix + k * p.real_step, n, static_cast<std::size_t>(k));
}

}  // namespace

// Attaches an instance of type as the last child of the single instance of parent_type.
void NEWASU(int parent_type, int type, int& instance, int& status) {
  attach("NEWASU", parent_type, type, instance, nullptr, status);
}

// NEWASU that enters (type, source instance) -> (type, copy instance) into map for every copy.
void NW2ASU(int parent_type, int type, int& instance, BTreeHandle& map, int& status) {
  attach("NW2ASU", parent_type, type, instance, &map, status);
}

// Deletes an instance with its subtree; an included prototype goes back below the root instead.
void DELASU(int type, int instance, bool& moved, int& status) {
  MainDirectoryScope main("DELASU");
  if (type == 0) {
    SPGMSG(-107);
    SYSERR("DELASU");
  }
  int record = find_instance(type, instance);
  if (record == IPNONE) instance_stop(-101, "DELASU", type, instance);
  const Positions p = at();
  int parent = parent_of(record, "DELASU");
  unlink(record, "DELASU");
  moved = false;
  if (instance != 1) {
    delete_subtree(record);
  } else if (is_root(parent)) {
    // The prototype's prototype children go back below the root; its copies go with it.
    Chain root = chain_of(parent, "DELASU");
    int limit = step_limit();
    for (int c = child(record), step = 0; c != IPNONE; ++step) {
      if (step > limit) inconsistency("DELASU", c);
      int next = sibling(c);
      put(c, p.back, IPNONE);
      put(c, p.sibling, IPNONE);
      if (word(c, p.instance) == 1)
        append(root, c);
      else
        delete_subtree(c);
      c = next;
    }
    DELDAT(TYPASU, record);
  } else {
    int root = find_instance(0, 1);
    if (root == IPNONE || child(root) == IPNONE) SYSERR("DELASU");
    Chain chain = chain_of(root, "DELASU");
    append(chain, record);
    moved = true;
  }
  UPDASU(false, parent);
  status = 0;
}

// The record of (type, instance); IPNONE when absent.
void GIPASU(int type, int instance, int& pointer, int& status) {
  MainDirectoryScope main("GIPASU");
  pointer = find_instance(type, instance);
  status = 0;
}

// The parent of a record; IPNONE for the root.
void PARASU(int pointer, int& parent, int& status) {
  MainDirectoryScope main("PARASU");
  parent = parent_of(pointer, "PARASU");
  status = 0;
}

// A link of a record by pointer code 301 (back), 302 (first child) or 303 (next sibling).
void GASUIP(int pointer, int lip, int& result, int& status) {
  MainDirectoryScope main("GASUIP");
  const Positions p = at();
  int position = lip == 301 ? p.back : lip == 302 ? p.child : lip == 303 ? p.sibling : -1;
  if (position < 0) pg_illegal_value("LIP", lip, "GASUIP");
  result = word(pointer, position);
  status = 0;
}

// A data item of a record: 204, 205, 311, 312, 313, 314.
void GASUDT(int pointer, int lidata, int& value, int& status) {
  MainDirectoryScope main("GASUDT");
  int position = item_position(lidata);
  if (position < 0) pg_illegal_value("LIDATA", lidata, "GASUDT");
  value = word(pointer, position);
  status = 0;
}

// Puts data item 313 (kind word) or 314 (tag word) of a record.
void PASUDT(int pointer, int lidata, int value, int& status) {
  MainDirectoryScope main("PASUDT");
  if (lidata != 313 && lidata != 314) pg_illegal_value("LIDATA", lidata, "PASUDT");
  put(pointer, item_position(lidata), value);
  status = 0;
}

// Tag tag_number (1-4) of a record.
void GASUTG(int pointer, int tag_number, int& tag, int& status) {
  MainDirectoryScope main("GASUTG");
  tag = pg_get_tag(word(pointer, at().tag), tag_number, kTags, "GASUTG");
  status = 0;
}

// Puts tag tag_number (1-4) of a record; the tag must be 0-9.
void PASUTG(int pointer, int tag_number, int tag, int& status) {
  MainDirectoryScope main("PASUTG");
  int position = at().tag;
  put(pointer, position, pg_put_tag(word(pointer, position), tag_number, tag, kTags, "ITAGA", "PASUTG"));
  status = 0;
}

// The 12 reals of a record's transformation matrix.
void GASUTM(int pointer, std::span<float> matrix, int& status) {
  MainDirectoryScope main("GASUTM");
  matrix_words(pointer, matrix.size(), "GASUTM",
               [&](int a, int position, int n, std::size_t k) { GEREVA(a, position, n, matrix[k]); });
  status = 0;
}

// Puts the 12 reals of a record's transformation matrix.
void PASUTM(int pointer, std::span<const float> matrix, int& status) {
  MainDirectoryScope main("PASUTM");
  matrix_words(pointer, matrix.size(), "PASUTM",
               [&](int a, int position, int n, std::size_t k) { PUREVA(a, position, n, matrix[k]); });
  status = 0;
}

// The successor in preorder of the whole tree: first child, else the skip step; IPNONE at the end.
void PREASU(int pointer, int& next, int& status) {
  MainDirectoryScope main("PREASU");
  const Positions p = at();
  WLKNXT(TYPASU, p.back, p.child, p.sibling, pointer, next);
  status = 0;
}

// The successor in preorder that skips the record's subtree; IPNONE at the end.
void SPRASU(int pointer, int& next, int& status) {
  MainDirectoryScope main("SPRASU");
  const Positions p = at();
  WLKSKP(TYPASU, p.back, p.child, p.sibling, pointer, next);
  status = 0;
}

// The number of instances of type; used when there is more than one or the single one is not
// directly below the root.
void USEASU(int type, int& count, bool& used, int& status) {
  MainDirectoryScope main("USEASU");
  int last = IPNONE;
  count = instances_of(type, last);
  used = count > 1;
  if (count == 1) {
    int parent = parent_of(last, "USEASU");
    used = parent != IPNONE && !is_root(parent);
  }
  status = 0;
}

// Translates an instance number of wanted_type between the prototype of reference_type and its
// instance reference_instance by walking both subtrees in preorder side by side.
void REFASU(bool direction, int reference_type, int reference_instance, int wanted_type, int& prototype_instance,
            int& actual_instance, int& status) {
  MainDirectoryScope main("REFASU");
  int prototype = find_instance(reference_type, 1);
  if (prototype == IPNONE) instance_stop(-110, "REFASU", reference_type, 1);
  int actual = find_instance(reference_type, reference_instance);
  if (actual == IPNONE) instance_stop(-110, "REFASU", reference_type, reference_instance);
  status = 0;
  if (wanted_type == reference_type) {
    if (direction) {
      if (prototype_instance != 1) instance_stop(-111, "REFASU", wanted_type, prototype_instance);
      actual_instance = reference_instance;
    } else {
      if (actual_instance != reference_instance) instance_stop(-111, "REFASU", wanted_type, actual_instance);
      prototype_instance = 1;
    }
    return;
  }
  const Positions p = at();
  int searched = direction ? prototype : actual;
  int partner = direction ? actual : prototype;
  int target = direction ? prototype_instance : actual_instance;
  int searched_end = IPNONE, partner_end = IPNONE;
  WLKSKP(TYPASU, p.back, p.child, p.sibling, searched, searched_end);
  WLKSKP(TYPASU, p.back, p.child, p.sibling, partner, partner_end);
  while (word(searched, p.type) != wanted_type || word(searched, p.instance) != target) {
    WLKNXT(TYPASU, p.back, p.child, p.sibling, searched, searched);
    if (searched == searched_end) instance_stop(-110, "REFASU", wanted_type, target);
    if (partner != partner_end) WLKNXT(TYPASU, p.back, p.child, p.sibling, partner, partner);
  }
  if (partner == partner_end || word(partner, p.type) != wanted_type) inconsistency("REFASU", searched);
  (direction ? actual_instance : prototype_instance) = word(partner, p.instance);
}

}  // namespace korval
