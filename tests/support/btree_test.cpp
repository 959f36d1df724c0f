/*
 * Tests a B-tree whose header and nodes are blocks of words in work storage. A test creates a tree
 * with BTRNEW, changes it with BTRINS and BTRDEL, and judges it in two ways: walk reads the
 * entries back through the public calls, while check reads the raw words and returns a text that
 * must be empty. The second view matters because a tree can still answer correctly with a bad link
 * or separator. The last test repeats this over long random runs against a std::map. Storage
 * limits and message hooks outlast a single call, so the fixture resets around each test.
 */
#include "support/btree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "shell/workstore.h"
#include "support/messages.h"
#include "support/units.h"
#include "support/utility.h"
#include "tests/testkit/reset.h"

using namespace korval;

namespace {

using Words = std::vector<std::int32_t>;

// Word positions of the blocks (see btree.cpp).
constexpr int kHdrRoot = 2, kHdrKeyWords = 3, kHdrRecordWords = 4, kHdrOrder = 6;
// Entries start at word 5. Each has k key words, the sequence number and at least one more word,
// which in an inner node holds the child's position. With k = 1 and r = 1 an entry takes 3 words,
// so a node of 22 entries takes 5 + 66 = 71.
constexpr int kRingNext = 0, kRingPrev = 1, kLevelNext = 2, kLevel = 3, kCount = 4, kEntries = 5;

// The defaulted comparison covers key, sequence and record together, so comparing two walks also
// checks the numbering of equal keys.
struct Entry {
  Words key;
  int sequence = 0;
  Words record;
  bool operator==(const Entry&) const = default;
};

std::string show(const Entry& e) {
  std::string s = "(";
  for (auto w : e.key) s += std::to_string(w) + " ";
  s += "#" + std::to_string(e.sequence) + " :";
  for (auto w : e.record) s += " " + std::to_string(w);
  return s + ")";
}

// Every entry through BTRFST and BTRNXT.
std::vector<Entry> walk(BTreeHandle h, int k, int r) {
  std::vector<Entry> out;
  // The vectors must already have k and r words, because the calls write into them and stop the
  // program when a span is too short. The same entry then carries the position: BTRNXT reads key
  // and sequence as its starting point and overwrites them with the next entry.
  Entry e{Words(k), 0, Words(r)};
  bool found = false;
  BTRFST(h, e.key, e.sequence, e.record, found);
  while (found) {
    out.push_back(e);
    BTRNXT(h, e.key, e.sequence, e.record, found);
  }
  return out;
}

// A block is named by its position in work storage, so a field is found by plain addition.
int word(int block, int position) {
  return WorkWord(block + position);
}

// Checks the blocks of a tree: levels, counts, the lowest key in the first entry of each inner
// node, every other inner entry equal to the first entry of its child's subtree, leaf entries in
// strict order, the level links and the ring. Returns the first fault found, "" for none.
struct Checker {
  BTreeHandle h;
  int k, r, order, stride;
  // These three members only grow during visit, so a Checker is good for a single run; check
  // therefore builds a new one for each call.
  std::map<int, std::vector<int>> levels;  // nodes per level, left to right
  std::vector<std::pair<Words, int>> leaf_entries;
  int nodes = 0;

  explicit Checker(BTreeHandle handle)
      : h(handle),
        k(word(h, kHdrKeyWords)),
        r(word(h, kHdrRecordWords)),
        order(word(h, kHdrOrder)),
        stride(k + std::max(r, 1) + 1) {}

  // Entries count from 1 and words from 0: w below k is a key word, w = k the sequence and w = k +
  // 1 the child. With k = 1 and stride 3, the child of entry 2 is at word 5 + 3 + 1 + 1 = 10.
  int at(int node, int p, int w) { return word(node, kEntries + (p - 1) * stride + w); }
  std::pair<Words, int> key_of(int node, int p) {
    Words key(k);
    for (int i = 0; i < k; ++i) key[i] = at(node, p, i);
    return {key, at(node, p, k)};
  }
  // Follows the first child down to a leaf, because the first entry of an inner node holds a fixed
  // low mark and not a real key.
  std::pair<Words, int> lowest(int node) {
    while (word(node, kLevel) > 1) node = at(node, 1, k + 1);
    return key_of(node, 1);
  }

  // Goes depth first and left to right, so leaf_entries fills in tree order and each list in
  // levels runs from left to right, as run needs. The level must drop by exactly one per step,
  // which also proves that all leaves are equally deep.
  std::string visit(int node, int level, bool root) {
    ++nodes;
    if (word(node, kLevel) != level) return "level of node " + std::to_string(node);
    int count = word(node, kCount);
    // Only the root may be empty, and the next line allows that only while it is a leaf. Other
    // nodes need just one entry, since deletion does not merge sparse nodes.
    if (count > order || count < (root ? 0 : 1)) return "count " + std::to_string(count);
    if (count == 0 && level != 1) return "empty inner root";
    levels[level].push_back(node);
    for (int p = 1; p <= count; ++p) {
      if (level == 1) {
        leaf_entries.push_back(key_of(node, p));
        continue;
      }
      int c = at(node, p, k + 1);
      if (p == 1) {
        // Only the key words are compared here; the sequence of this entry is left open.
        for (int i = 0; i < k; ++i)
          if (at(node, 1, i) != LOWINT()) return "first inner entry not lowest";
      } else if (key_of(node, p) != lowest(c)) {
        return "stale separator in node " + std::to_string(node);
      }
      if (std::string f = visit(c, level - 1, false); !f.empty()) return f;
    }
    return "";
  }

  std::string run() {
    int root = word(h, kHdrRoot);
    if (std::string f = visit(root, word(root, kLevel), true); !f.empty()) return f;
    // Starting at 1 lets an empty tree or a single entry pass without a comparison. The order is
    // by signed key words and then by sequence, so (5, 7) number 1 comes before (5, 7) number 2,
    // and an exact repeat is an error.
    for (std::size_t i = 1; i < leaf_entries.size(); ++i) {
      const auto& [a, sa] = leaf_entries[i - 1];
      const auto& [b, sb] = leaf_entries[i];
      if (!(a < b || (a == b && sa < sb))) return "leaf entries out of order";
    }
    for (const auto& [level, list] : levels) {
      // The link of the rightmost node on a level must be 0.
      for (std::size_t i = 0; i < list.size(); ++i)
        if (word(list[i], kLevelNext) != (i + 1 < list.size() ? list[i + 1] : 0))
          return "level link at level " + std::to_string(level);
    }
    int ring = 0;
    // The ring starts and ends at the header, which is not counted. The bound on ring ends the
    // loop when the links never lead back to the header; the count then stands at nodes + 1 and
    // fails the comparison below.
    for (int b = word(h, kRingNext); b != h && ring <= nodes; b = word(b, kRingNext)) {
      if (word(word(b, kRingNext), kRingPrev) != b) return "ring back link";
      ++ring;
    }
    if (ring != nodes) return "ring holds " + std::to_string(ring) + " nodes of " + std::to_string(nodes);
    return "";
  }
};

std::string check(BTreeHandle h) {
  return Checker(h).run();
}

// True when all of the work storage (limited to limit words) is free again.
bool all_free(int limit) {
  // One block as large as the whole limit can only be had when nothing else is held, so a single
  // allocation answers the question. An index of 0 means it failed. The block is given back at
  // once, and limit must equal the value set with SetWorkStorageLimit.
  int index = 0;
  AllocWords(limit, index);
  if (index == 0) return false;
  FreeWords(index);
  return true;
}

class BTree : public ::testing::Test {
 protected:
  // Resets on both sides, so that a lowered storage limit or a message hook does not reach the
  // next test, and nothing left by an earlier one reaches this one.
  void SetUp() override { testkit::reset_base(); }
  void TearDown() override { testkit::reset_base(); }
};

}  // namespace

TEST_F(BTree, UniqueAndDuplicateKeys) {
  for (bool unique : {true, false}) {
    SCOPED_TRACE(unique ? "unique" : "duplicates");
    BTreeHandle h = 0;
    BTRNEW(h, 2, 1, unique);
    ASSERT_NE(h, 0);
    bool inserted = false;
    std::vector<int> counts;
    for (int rec : {10, 20, 30}) {
      // The result is the number of entries in the leaf that took the new one, or 0 when nothing
      // was inserted. With unique keys the second and third calls are refused and the first
      // record, 10, stays.
      counts.push_back(BTRINS(h, Words{5, 7}, Words{rec}, inserted));
      EXPECT_EQ(inserted, unique ? rec == 10 : true) << rec;
    }
    EXPECT_EQ(counts, (unique ? std::vector<int>{1, 0, 0} : std::vector<int>{1, 2, 3}));
    std::vector<Entry> expect = {{{5, 7}, 1, {10}}};
    if (!unique) expect.insert(expect.end(), {{{5, 7}, 2, {20}}, {{5, 7}, 3, {30}}});
    EXPECT_EQ(walk(h, 2, 1), expect);

    // A positive sequence must match exactly, so 2 is found only with duplicates and 4 not at all.
    // For BTRGET the values 0, -1 and -2 each accept an equal entry, and the test does not fix
    // which one.
    struct Get {
      int sequence;
      bool found;
      int got_sequence;  // 0: any equal entry
    } gets[] = {{2, !unique, 2}, {1, true, 1}, {4, false, 4}, {0, true, 0}, {-1, true, 0}, {-2, true, 0}};
    for (const Get& g : gets) {
      int sequence = g.sequence;
      Words record{-99};
      bool found = false;
      BTRGET(h, Words{5, 7}, sequence, record, found);
      EXPECT_EQ(found, g.found) << g.sequence;
      if (!found) continue;
      if (g.got_sequence != 0) {
        EXPECT_EQ(sequence, g.got_sequence) << g.sequence;
      }
      // These must be assertions that end the test, as sequence is used as an index into expect
      // just below.
      ASSERT_GE(sequence, 1);
      ASSERT_LE(sequence, static_cast<int>(expect.size()));
      EXPECT_EQ(record, expect[sequence - 1].record) << g.sequence;
    }
    int sequence = 0;
    Words record{-99};
    // Starts as true so that a call which leaves the flag alone is noticed.
    bool found = true;
    BTRGET(h, Words{5, 8}, sequence, record, found);
    EXPECT_FALSE(found);
    BTRFRE(h);
  }
}

// A new duplicate gets the highest number present plus one, and gaps are not filled. From 1, 2, 3
// without 2 the next is 4; once 4 and 3 are gone as well, the next is 2.
TEST_F(BTree, DuplicatesNumberAfterTheLastEqualEntry) {
  BTreeHandle h = 0;
  BTRNEW(h, 1, 0, false);
  bool inserted = false;
  for (int i = 0; i < 3; ++i) BTRINS(h, Words{4}, {}, inserted);
  EXPECT_TRUE(BTRDEL(h, Words{4}, 2));
  BTRINS(h, Words{4}, {}, inserted);  // after number 3
  EXPECT_TRUE(BTRDEL(h, Words{4}, 4));
  EXPECT_TRUE(BTRDEL(h, Words{4}, 3));
  BTRINS(h, Words{4}, {}, inserted);  // after number 1
  std::vector<Entry> expect = {{{4}, 1, {}}, {{4}, 2, {}}};
  EXPECT_EQ(walk(h, 1, 0), expect);
  EXPECT_FALSE(BTRDEL(h, Words{4}, 3));
  // Unlike BTRGET, BTRDEL matches nothing for -1 and -2. Only 0 stands for some equal entry, and
  // it removes exactly one.
  EXPECT_FALSE(BTRDEL(h, Words{4}, -1));
  EXPECT_FALSE(BTRDEL(h, Words{4}, -2));
  EXPECT_TRUE(BTRDEL(h, Words{4}, 0));
  EXPECT_EQ(walk(h, 1, 0).size(), 1u);
  BTRFRE(h);
}

// The result tells where the search lies relative to the entry: 1 after it, -1 before it, 0 equal.
// With equal keys, search sequence -2 lies before all entries, -1 after all, and 0 equals each.
// The cases with INT_MIN and INT_MAX need a true comparison, as a difference of the words would
// overflow.
TEST_F(BTree, Comparison) {
  struct Case {
    Words entry;
    int entry_sequence;
    Words search;
    int search_sequence;
    int expect;
  } cases[] = {
      {{5, 7}, 2, {5, 7}, 0, 0},
      {{5, 7}, 2, {5, 7}, -2, -1},
      {{5, 7}, 2, {5, 7}, -1, 1},
      {{5, 7}, 2, {5, 7}, 2, 0},
      {{5, 7}, 2, {5, 7}, 1, -1},
      {{5, 7}, 2, {5, 7}, 3, 1},
      {{5, 7}, 2, {5, 6}, 9, -1},
      {{5, 7}, 2, {5, 8}, -2, 1},
      {{5, 7}, 2, {4, 100}, 0, -1},
      {{0}, 1, {-1}, 1, -1},
      {{-1}, 1, {0}, 1, 1},
      {{INT_MIN}, 1, {INT_MAX}, 1, 1},
      {{INT_MAX, 0}, 1, {INT_MIN, 9}, 1, -1},
  };
  for (const Case& c : cases) {
    int k = static_cast<int>(c.entry.size());
    EXPECT_EQ(BTRCMP(c.entry, c.entry_sequence, c.search, c.search_sequence, k), c.expect)
        << c.search[0] << " " << c.search_sequence;
  }
}

TEST_F(BTree, SearchSequencesAndWalkFromAnyPoint) {
  BTreeHandle h = 0;
  BTRNEW(h, 2, 1, false);
  bool inserted = false;
  for (const auto& [key, rec] :
       std::vector<std::pair<Words, int>>{{{4, 0}, 1}, {{5, 7}, 2}, {{5, 7}, 3}, {{5, 7}, 4}, {{6, 0}, 5}})
    BTRINS(h, key, Words{rec}, inserted);
  // BTRSRC gives the position of the last entry that is not after the search. The leaf holds (4,
  // 0), three times (5, 7), then (6, 0), so -2 gives 1, -1 gives 4, and the absent number 4 also
  // gives 4. BTRNXT does not need its starting point to exist.
  struct Case {
    int sequence;
    bool found;
    int position;  // in the (single) leaf
    Entry next;    // BTRNXT from (5, 7) and the sequence
  } cases[] = {
      {-2, false, 1, {{5, 7}, 1, {2}}}, {-1, false, 4, {{6, 0}, 1, {5}}}, {1, true, 2, {{5, 7}, 2, {3}}},
      {3, true, 4, {{6, 0}, 1, {5}}},   {4, false, 4, {{6, 0}, 1, {5}}},  {0, true, 4, {{6, 0}, 1, {5}}},
  };
  for (const Case& c : cases) {
    BTreePath path;
    // Both results start with values that no case expects, so an output that was not written shows
    // up.
    int position = -9;
    bool found = !c.found;
    BTRSRC(h, Words{5, 7}, c.sequence, path, position, found);
    EXPECT_EQ(found, c.found) << c.sequence;
    if (c.sequence != 0) {  // 0: any equal entry
      EXPECT_EQ(position, c.position) << c.sequence;
    }
    // Five entries fit in one leaf, so the path is the root alone.
    EXPECT_EQ(path.levels, 1);
    EXPECT_EQ(path.node[0], word(h, kHdrRoot));
    Entry e{{5, 7}, c.sequence, {-99}};
    BTRNXT(h, e.key, e.sequence, e.record, found);
    EXPECT_TRUE(found) << c.sequence;
    EXPECT_EQ(e, c.next) << c.sequence << " " << show(e);
  }
  Entry e{{6, 0}, 1, {-99}};
  bool found = true;
  BTRNXT(h, e.key, e.sequence, e.record, found);
  EXPECT_FALSE(found);
  BTRFRE(h);
}

// LOWINT() sorts between INT_MIN and -1, so a real key can lie below the low mark that inner nodes
// carry in their first entry. Such keys must still sort by their signed value.
TEST_F(BTree, SignedKeysAndTheLowestWords) {
  BTreeHandle h = 0;
  BTRNEW(h, 1, 0, true);
  bool inserted = false;
  for (int key : {0, INT_MAX, -1, LOWINT(), INT_MIN, 1}) BTRINS(h, Words{key}, {}, inserted);
  std::vector<Words> keys;
  for (const Entry& e : walk(h, 1, 0)) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<Words>{{INT_MIN}, {LOWINT()}, {-1}, {0}, {1}, {INT_MAX}}));
  BTRFRE(h);
}

TEST_F(BTree, TwentyThirdInsertSplitsTheRoot) {
  // The order arguments 0, -1 and 1 all give 22 entries per node. A full leaf is halved into 11
  // and 11, and the new key makes one half 12: the right one for ascending keys, the left one for
  // descending keys.
  struct Case {
    int order_argument;
    bool ascending;
    int first_half, second_half;
  } cases[] = {{0, true, 11, 12}, {-1, false, 12, 11}, {1, true, 11, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order_argument);
    BTreeHandle h = 0;
    BTRNEW(h, 1, 1, true, c.order_argument);
    // Read once, since the root keeps its block for the life of the tree. A root split moves the
    // entries into two new nodes and turns this block into their parent.
    int root = word(h, kHdrRoot);
    EXPECT_EQ(word(h, kHdrOrder), 22);
    bool inserted = false;
    int count = 0;
    for (int i = 1; i <= 23; ++i) {
      int key = c.ascending ? i : 24 - i;
      if (i == 23) {
        EXPECT_EQ(word(root, kCount), 22);
      }
      count = BTRINS(h, Words{key}, Words{-key}, inserted);
      EXPECT_TRUE(inserted);
    }
    EXPECT_EQ(count, std::max(c.first_half, c.second_half));
    EXPECT_EQ(word(h, kHdrRoot), root);
    EXPECT_EQ(word(root, kLevel), 2);
    ASSERT_EQ(word(root, kCount), 2);
    // With three words per entry, the children are at words 7 and 10 of the root.
    int a = word(root, kEntries + 2), b = word(root, kEntries + 3 + 2);
    EXPECT_EQ(word(root, kEntries), LOWINT());
    // The separator is the lowest key of the right leaf: 12 after ascending inserts, 13 after
    // descending ones.
    EXPECT_EQ(word(root, kEntries + 3), c.first_half + 1);
    EXPECT_EQ(word(a, kCount), c.first_half);
    EXPECT_EQ(word(b, kCount), c.second_half);
    EXPECT_EQ(check(h), "");
    std::vector<Entry> got = walk(h, 1, 1);
    ASSERT_EQ(got.size(), 23u);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(got[i], (Entry{{i + 1}, 1, {-(i + 1)}}));
    BTRFRE(h);
  }
}

TEST_F(BTree, DeletionFreesOnlyEmptyNodes) {
  BTreeHandle h = 0;
  BTRNEW(h, 1, 1, true);
  int root = word(h, kHdrRoot);
  bool inserted = false;
  for (int i = 1; i <= 23; ++i) BTRINS(h, Words{i}, Words{i}, inserted);  // leaves 1-11, 12-23
  for (int i = 1; i <= 10; ++i) EXPECT_TRUE(BTRDEL(h, Words{i}, 0));
  EXPECT_EQ(word(root, kCount), 2);      // a leaf of one entry is kept, not merged
  EXPECT_TRUE(BTRDEL(h, Words{12}, 1));  // the right leaf's first key: the separator follows
  EXPECT_EQ(check(h), "");
  EXPECT_EQ(word(root, kEntries + 3), 13);
  EXPECT_TRUE(BTRDEL(h, Words{11}, 0));  // the left leaf empties and goes
  // Losing a child does not lower the tree: the root stays at level 2 with one child. That child's
  // entry has now become the first one, so check also requires its key to hold the lowest words.
  EXPECT_EQ(word(root, kCount), 1);
  EXPECT_EQ(word(root, kLevel), 2);
  EXPECT_EQ(check(h), "");
  EXPECT_FALSE(BTRDEL(h, Words{11}, 0));
  std::vector<Entry> got = walk(h, 1, 1);
  ASSERT_EQ(got.size(), 11u);
  EXPECT_EQ(got.front().key, Words{13});

  // Many levels, emptied in a random order.
  std::mt19937 rng(7);
  std::vector<int> keys(3000);
  // The keys run from -9001 to -4 in steps of 3, so none of them meets the 13 to 23 still in the
  // tree, and each insert succeeds.
  for (int i = 0; i < 3000; ++i) keys[i] = i * 3 - 9001;
  std::shuffle(keys.begin(), keys.end(), rng);
  for (int key : keys) BTRINS(h, Words{key}, Words{key}, inserted);
  // Two levels hold at most 22 x 22 = 484 entries, so 3011 need a third.
  EXPECT_GE(word(root, kLevel), 3);
  std::shuffle(keys.begin(), keys.end(), rng);
  // Added after the shuffle, so the 11 older keys are deleted last.
  for (int i = 13; i <= 23; ++i) keys.push_back(i);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(BTRDEL(h, Words{keys[i]}, 0)) << keys[i];
    // check visits the whole tree, so it runs only at 0, 500 and so on up to 3000.
    if (i % 500 == 0) {
      ASSERT_EQ(check(h), "") << i;
    }
  }
  EXPECT_EQ(word(h, kHdrRoot), root);
  // Only when its last entry goes does the root become a leaf again.
  EXPECT_EQ(word(root, kLevel), 1);
  EXPECT_EQ(word(root, kCount), 0);
  EXPECT_EQ(word(h, kRingNext), root);  // every other node freed
  Entry e{{0}, 0, {0}};
  bool found = true;
  BTRFST(h, e.key, e.sequence, e.record, found);
  EXPECT_FALSE(found);
  found = true;
  BTRNXT(h, e.key, e.sequence, e.record, found);
  EXPECT_FALSE(found);
  EXPECT_FALSE(BTRDEL(h, Words{0}, 0));
  BTRINS(h, Words{8}, Words{9}, inserted);  // the empty root takes entries again
  EXPECT_EQ(walk(h, 1, 1), (std::vector<Entry>{{{8}, 1, {9}}}));
  BTRFRE(h);
}

TEST_F(BTree, FreeReleasesEveryBlock) {
  constexpr int kLimit = 1 << 20;
  SetWorkStorageLimit(kLimit);
  BTreeHandle none = 0;
  // A handle of 0 is accepted and left at 0.
  BTRFRE(none);
  EXPECT_EQ(none, 0);
  BTreeHandle h = 0;
  BTRNEW(h, 3, 2, false);
  bool inserted = false;
  // The second word differs for each i, so all 2000 keys are distinct although the other two
  // repeat.
  for (int i = 0; i < 2000; ++i) BTRINS(h, Words{i % 37, -i, i % 5}, Words{i, i}, inserted);
  // Shows that all_free does notice a living tree, without which the last check would prove
  // little.
  EXPECT_FALSE(all_free(kLimit));
  BTRFRE(h);
  EXPECT_EQ(h, 0);
  EXPECT_TRUE(all_free(kLimit));
}

TEST_F(BTree, StorageRunningOut) {
  // k = 1, r = 1: nodes of 22 x 3 + 5 = 71 words, the header 10.
  struct Create {
    // With 9 words the header does not fit. With 80 it fits but the first node does not, and the
    // header must then be given back. 10 + 71 = 81 is enough for both.
    int limit;
    bool made;
  } creates[] = {{9, false}, {80, false}, {81, true}};
  for (const Create& c : creates) {
    testkit::reset_base();
    SetWorkStorageLimit(c.limit);
    BTreeHandle h = -5;
    BTRNEW(h, 1, 1, true);
    EXPECT_EQ(h != 0, c.made) << c.limit;
    if (h == 0) {
      EXPECT_TRUE(all_free(c.limit)) << c.limit;
    }
  }

  // The root split needs two nodes: room for none or only one. Then a leaf split below a root
  // with room needs one node: room for one word less.
  constexpr int kTree = 81, kNode = 71;
  // The limits are 81, 152 and 222 words; the split needs 223. The 22 inserts fill the root leaf
  // and take no further storage.
  for (int limit : {kTree, kTree + kNode, kTree + 2 * kNode - 1}) {
    SCOPED_TRACE(limit);
    testkit::reset_base();
    SetWorkStorageLimit(limit);
    BTreeHandle h = 0;
    BTRNEW(h, 1, 1, true);
    ASSERT_NE(h, 0);
    bool inserted = false;
    for (int i = 1; i <= 22; ++i) BTRINS(h, Words{i}, Words{i}, inserted);
    // A refused insert returns 0 and must leave the tree as it was, so the nodes have to be
    // secured before entries move.
    EXPECT_EQ(BTRINS(h, Words{0}, Words{0}, inserted), 0);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(check(h), "");
    EXPECT_EQ(walk(h, 1, 1).size(), 22u);
    SetWorkStorageLimit(kTree + 2 * kNode);  // just enough: the failed split kept nothing
    // The keys 0 to 11 are now in the left leaf, hence 12; the right one keeps 12 to 22.
    EXPECT_EQ(BTRINS(h, Words{0}, Words{0}, inserted), 12);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(walk(h, 1, 1).front().key, Words{0});

    SetWorkStorageLimit(kTree + 3 * kNode - 1);
    // These 11 keys fill the right leaf to 22 while the root still has room, so key 34 needs just
    // one node more: 223 + 71 = 294 words.
    for (int i = 23; i <= 33; ++i) BTRINS(h, Words{i}, Words{i}, inserted);
    EXPECT_EQ(BTRINS(h, Words{34}, Words{34}, inserted), 0);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(check(h), "");
    EXPECT_EQ(walk(h, 1, 1).size(), 34u);
    SetWorkStorageLimit(kTree + 3 * kNode);
    EXPECT_EQ(BTRINS(h, Words{34}, Words{34}, inserted), 12);
    EXPECT_EQ(check(h), "");
    EXPECT_EQ(walk(h, 1, 1).size(), 35u);
    BTRFRE(h);
    EXPECT_TRUE(all_free(kTree + 3 * kNode));
  }

  // A full leaf below a full root needs three nodes: with room for two nothing changes.
  testkit::reset_base();
  SetWorkStorageLimit(kTree + 24 * kNode);
  BTreeHandle h = 0;
  BTRNEW(h, 1, 1, true);
  int root = word(h, kHdrRoot);
  // Valid only while the root is at level 2, since it takes the word after the sequence as a
  // child. The loop condition tests the level first and so keeps it from running on a leaf root.
  auto last_leaf_count = [&] { return word(word(root, kEntries + (word(root, kCount) - 1) * 3 + 2), kCount); };
  bool inserted = false;
  int n = 0;
  while (word(root, kLevel) == 1 || word(root, kCount) < 22 || last_leaf_count() < 22) {
    ++n;
    BTRINS(h, Words{n}, Words{n}, inserted);
  }
  // Ascending splits leave 11 entries behind, so 21 leaves of 11 and a last one of 22 make 231 +
  // 22 = 253. Of the 24 extra nodes allowed, 22 are in use. The next insert needs one for the leaf
  // and two for the root.
  ASSERT_EQ(n, 253);  // the root and 22 leaves
  EXPECT_EQ(BTRINS(h, Words{n + 1}, Words{0}, inserted), 0);
  EXPECT_FALSE(inserted);
  EXPECT_EQ(word(root, kLevel), 2);
  EXPECT_EQ(check(h), "");
  EXPECT_EQ(walk(h, 1, 1).size(), 253u);
  SetWorkStorageLimit(kTree + 25 * kNode);
  EXPECT_EQ(BTRINS(h, Words{n + 1}, Words{0}, inserted), 12);
  EXPECT_EQ(word(root, kLevel), 3);
  EXPECT_EQ(check(h), "");
  EXPECT_EQ(walk(h, 1, 1).size(), 254u);
  BTRFRE(h);
}

TEST_F(BTree, ShortSpansStop) {
  // EXPECT_EXIT matches its pattern against standard error, so messages must be running and echoed
  // there before the calls that stop the program.
  testkit::start_messages(0, kStdOutputUnit);
  set_log_comment_hook(testkit::echo_to_stderr);
  BTreeHandle h = 0;
  BTRNEW(h, 2, 2, true);
  bool inserted = false;
  // The key has one word where the tree needs two. The statement runs in a child process, so the
  // tree here is untouched.
  EXPECT_EXIT(BTRINS(h, Words{1}, Words{1, 2}, inserted), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: BTRINS");
  // Now the key is long enough and the record is short. The tree is empty, so the stop comes from
  // checking the length and not from copying an entry.
  Words key{1, 2}, record{0};
  int sequence = 0;
  bool found = false;
  EXPECT_EXIT(BTRGET(h, key, sequence, record, found), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: BTRGET");
}

TEST_F(BTree, VersionRecord) {
  // Filling with '#' shows that the call pads each field with blanks: a character left over would
  // fail the checks below.
  std::string p(20, '#'), d(255, '#'), v(20, '#'), f4(20, '#'), f5(100, '#'), date(20, '#');
  VRSBTR(p, d, v, f4, f5, date);
  EXPECT_EQ(p.substr(0, 7), "QUIRNA ");
  EXPECT_EQ(v.substr(0, 7), "2.1-04 ");
  EXPECT_EQ(date.substr(0, 12), "13-MAY-2014 ");
  EXPECT_EQ(d.find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(f4.find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(f5.find_first_not_of(' '), std::string::npos);
}

// Random inserts, deletes, searches and walks against a model: a map from key to the equal
// entries in their order.
TEST_F(BTree, AgreesWithAModel) {
  struct Case {
    int k;
    int r;
    bool unique;
    int order;
    // A small span makes equal keys frequent: two words from -5 to 5 give only 121 ordinary keys
    // for thousands of operations.
    int span;  // key words drawn from -span .. span
  } cases[] = {{2, 0, true, 0, 30}, {2, 2, true, 0, 30}, {2, 0, false, 0, 5},  {2, 2, false, 0, 5},
               {2, 2, true, 4, 30}, {2, 0, false, 3, 5}, {1, 1, true, 0, 900}, {1, 0, false, 0, 40},
               {3, 2, false, 0, 3}, {3, 0, true, 4, 6}};
  constexpr int kLimit = 1 << 22;
  for (const Case& c : cases) {
    const int k = c.k;
    SCOPED_TRACE(std::to_string(k) + " key words, " + std::to_string(c.r) +
                 (c.unique ? " unique order " : " duplicates order ") + std::to_string(c.order));
    testkit::reset_base();
    SetWorkStorageLimit(kLimit);
    // The seed depends only on the case, so a failure comes back on the next run.
    std::mt19937 rng(1234 + c.r + 10 * c.order + (c.unique ? 100 : 0) + 1000 * k);
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto key_word = [&]() -> std::int32_t {
      // Three picks in 41 give an extreme word, so that keys equal to or below the low mark of
      // inner nodes occur too.
      int pick = draw(0, 40);
      if (pick == 0) return INT_MIN;
      if (pick == 1) return INT_MAX;
      if (pick == 2) return LOWINT();
      return draw(-c.span, c.span);
    };
    // std::map orders the vectors by signed words, just as the tree does, and each list stays in
    // rising sequence. No key keeps an empty list between operations; the calls to front() below
    // rely on that.
    std::map<Words, std::vector<std::pair<int, Words>>> model;
    int entries = 0;
    auto expected = [&] {
      std::vector<Entry> out;
      for (const auto& [key, list] : model)
        for (const auto& [s, rec] : list) out.push_back({key, s, rec});
      return out;
    };
    // The equal entries of key in the tree, walked from sequence -2.
    auto tree_sequences = [&](BTreeHandle h, const Words& key) {
      // Sequence -2 lies before all equal entries, so the first step lands on the lowest one if
      // there is any. The loop ends at the first other key.
      std::vector<int> out;
      Entry e{key, -2, Words(c.r)};
      bool found = false;
      for (BTRNXT(h, e.key, e.sequence, e.record, found); found && e.key == key;
           BTRNXT(h, e.key, e.sequence, e.record, found))
        out.push_back(e.sequence);
      return out;
    };

    BTreeHandle h = 0;
    BTRNEW(h, k, c.r, c.unique, c.order);
    ASSERT_NE(h, 0);
    for (int op = 1; op <= 6000; ++op) {
      // Out of 100 operations about 55 insert, 30 delete and 15 search, so the tree tends to grow
      // while it is also being thinned.
      int kind = draw(0, 99);
      Words key(static_cast<std::size_t>(k));
      for (auto& w : key) w = key_word();
      if (kind < 55) {
        Words record(c.r);
        for (auto& w : record) w = draw(INT_MIN, INT_MAX);
        bool inserted = false;
        int count = BTRINS(h, key, record, inserted);
        // This creates an empty list for a new key, but an insert is only refused when the list
        // already has entries, so the list is filled before the step ends.
        auto& list = model[key];
        bool expect = !(c.unique && !list.empty());
        ASSERT_EQ(inserted, expect) << op;
        if (inserted) {
          ASSERT_GE(count, 1);
          list.emplace_back(list.empty() ? 1 : list.back().first + 1, record);
          ++entries;
        } else {
          ASSERT_EQ(count, 0);
        }
      } else if (kind < 85) {
        // Mostly an existing entry, by its number or by 0.
        int sequence = draw(1, 3);
        // Nine in ten deletions aim at a key that exists, and a third of those pass 0. The test on
        // entries keeps the range of draw from being empty.
        if (entries > 0 && draw(0, 9) > 0) {
          auto it = std::next(model.begin(), draw(0, static_cast<int>(model.size()) - 1));
          key = it->first;
          sequence = draw(0, 2) == 0 ? 0 : it->second[draw(0, static_cast<int>(it->second.size()) - 1)].first;
        }
        auto it = model.find(key);
        bool present = it != model.end() &&
                       (sequence == 0 || std::any_of(it->second.begin(), it->second.end(),
                                                     [&](const auto& e) { return e.first == sequence; }));
        ASSERT_EQ(BTRDEL(h, key, sequence), present) << op;
        if (present) {
          --entries;
          auto& list = it->second;
          if (sequence == 0) {
            // With 0 the tree chooses which equal entry goes, so the model learns it from what is
            // left: from 1, 2, 4 with 1, 4 remaining, it drops 2. The size check ensures that
            // there is one to find.
            std::vector<int> left = tree_sequences(h, key);
            ASSERT_EQ(left.size() + 1, list.size()) << op;
            list.erase(std::find_if(list.begin(), list.end(), [&](const auto& e) {
              return std::find(left.begin(), left.end(), e.first) == left.end();
            }));
          } else {
            list.erase(
                std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == sequence; }));
          }
          if (list.empty()) model.erase(it);
        }
      } else {
        // BTRGET and BTRNXT from a key that is present or not, with any kind of sequence.
        if (!model.empty() && draw(0, 1) == 0)
          key = std::next(model.begin(), draw(0, static_cast<int>(model.size()) - 1))->first;
        int sequence = draw(-2, 4);
        auto it = model.find(key);
        // A copy, because BTRGET writes the number it found and the requested one is still needed
        // below.
        int got_sequence = sequence;
        Words record(c.r, -7);
        bool found = false;
        BTRGET(h, key, got_sequence, record, found);
        const std::vector<std::pair<int, Words>> none;
        const auto& list = it == model.end() ? none : it->second;
        auto match = std::find_if(list.begin(), list.end(), [&](const auto& e) {
          return sequence <= 0 ? e.first == got_sequence : e.first == sequence;
        });
        ASSERT_EQ(found, match != list.end()) << op;
        if (found) {
          ASSERT_EQ(got_sequence, match->first) << op;
          ASSERT_EQ(record, match->second) << op;
        }
        // The model's next entry in the comparison order: a later equal entry, else the first of
        // the next key.
        std::optional<Entry> after;
        // Sequences 0 and -1 both step past all equal entries: -1 is excluded here, and for 0 the
        // condition below matches nothing.
        if (it != model.end() && sequence != -1) {
          auto later = std::find_if(list.begin(), list.end(), [&](const auto& e) {
            return sequence == -2 || (sequence > 0 && e.first > sequence);
          });
          if (later != list.end()) after = Entry{key, later->first, later->second};
        }
        // upper_bound looks for a strictly greater key, so it also works when key itself is
        // absent.
        if (auto next = model.upper_bound(key); !after && next != model.end())
          after = Entry{next->first, next->second.front().first, next->second.front().second};
        Entry e{key, sequence, Words(c.r, -7)};
        BTRNXT(h, e.key, e.sequence, e.record, found);
        ASSERT_EQ(found, after.has_value()) << op;
        if (found) {
          ASSERT_EQ(e, *after) << op << " " << show(e) << " " << show(*after);
        }
      }
      if (op % 250 == 0) {
        ASSERT_EQ(check(h), "") << op;
        ASSERT_EQ(walk(h, k, c.r), expected()) << op;
      }
    }
    // Emptied in a random order.
    std::vector<Entry> rest = expected();
    std::shuffle(rest.begin(), rest.end(), rng);
    // Each entry is deleted by its own number, so a wrong number anywhere makes a deletion fail.
    for (const Entry& e : rest) ASSERT_TRUE(BTRDEL(h, e.key, e.sequence)) << show(e);
    EXPECT_EQ(check(h), "");
    EXPECT_TRUE(walk(h, k, c.r).empty());
    BTRFRE(h);
    EXPECT_TRUE(all_free(kLimit));
  }
}
