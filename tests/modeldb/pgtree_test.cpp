// Search trees kept in the model file: node splits, duplicate numbering,
// deletion without merging, emptying, directory overflow during a split,
// and a randomized run against std::multimap across a save and a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "tests/modeldb/fsfixture.h"

using namespace korval;
using namespace korval::fstest;

namespace {

constexpr int kType = 191;
constexpr int kHeader = 7;

// The data words of an instance of the tree type.
std::vector<std::int32_t> node(int pointer) {
  int address = 0, length = 0;
  BUFDAT(kType, pointer, address, length);
  std::vector<std::int32_t> words(static_cast<std::size_t>(length));
  GEINAR(address, 0, length, words, length);
  return words;
}

// Entry j (from 1) of a node image: its first word.
const std::int32_t* entry(const std::vector<std::int32_t>& n, int j) {
  int k = n[2];
  int size = n[0] == 1 ? k + 1 + n[5] + n[6] : k + 2;
  return n.data() + kHeader + (j - 1) * size;
}

using Key = std::vector<std::int32_t>;
using Walk = std::vector<std::pair<Key, int>>;

// Every entry in key order through NXTBTR, from below the lowest possible key.
Walk walk(int root, int k) {
  Walk out;
  Key key(static_cast<std::size_t>(k), INT_MIN);
  int duplicate = -2;
  bool found = true;
  for (;;) {
    NXTBTR(kType, root, key, duplicate, found);
    if (!found) break;
    out.emplace_back(key, duplicate);
  }
  return out;
}

// Checks the structure under root: counts within the order (empty only at the root), every leaf at
// one depth, every separator equal to its child's first key and number, and the node chain from
// the root holding exactly the tree's nodes with consistent back links. Returns the entry count.
int check_tree(int root) {
  std::set<int> nodes;
  int leaf_depth = -1;
  int entries = 0;
  // Returns the first entry's key words and number of the subtree at pointer.
  auto visit = [&](auto& self, int pointer, int depth) -> std::vector<std::int32_t> {
    EXPECT_TRUE(nodes.insert(pointer).second) << "node reached twice: " << pointer;
    std::vector<std::int32_t> n = node(pointer);
    int k = n[2], count = n[1];
    EXPECT_LE(count, kTreeOrder);
    EXPECT_TRUE(count > 0 || pointer == root) << "empty node " << pointer;
    if (count == 0) return {};
    std::vector<std::int32_t> first(entry(n, 1), entry(n, 1) + k + 1);
    if (n[0] == 1) {
      if (leaf_depth < 0) leaf_depth = depth;
      EXPECT_EQ(depth, leaf_depth) << "leaf " << pointer;
      entries += count;
      return first;
    }
    for (int j = 1; j <= count; ++j) {
      std::vector<std::int32_t> child_first = self(self, entry(n, j)[k + 1], depth + 1);
      EXPECT_TRUE(std::equal(child_first.begin(), child_first.end(), entry(n, j)))
          << "separator " << j << " of node " << pointer;
    }
    return first;
  };
  visit(visit, root, 0);
  std::set<int> chain;
  int previous = -1;
  for (int p = root; p != -1; p = node(p)[4]) {
    EXPECT_EQ(node(p)[3], previous) << "back link of " << p;
    if (!chain.insert(p).second) {
      ADD_FAILURE() << "cycle in the node chain at " << p;
      break;
    }
    previous = p;
  }
  EXPECT_EQ(chain, nodes);
  return entries;
}

class SearchTrees : public FileSystem {
 protected:
  void TearDown() override {
    EXPECT_EQ(put_status, 0) << "an insert reported a failure";
    FileSystem::TearDown();
  }

  int put_status = 0;  // status of the inserts made in a test body
  void SetUp() override {
    FileSystem::SetUp();
    new_model();
    int status = -99;
    NTPBTR(kType, status);
    ASSERT_EQ(status, 0);
  }

  static int make_tree(int k, int i, int r) {
    int root = IPNONE, status = -99;
    NEWBTR(kType, root, k, i, r, status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(root, IPNONE);
    return root;
  }

  // Inserts key (one word) with integer value key * 10.
  static void put(int root, int key) {
    std::array<std::int32_t, 1> k{key}, v{key * 10};
    int status = -1;
    PUTBTR(kType, root, k, v, {}, status);
    EXPECT_EQ(status, 0);
  }

  static int live_nodes() {
    int count = 0;
    ANTDAT(kType, count);
    return count;
  }
};

TEST_F(SearchTrees, NewTreeIsAnEmptyRootLeaf) {
  int root = make_tree(3, 2, 1);
  std::vector<std::int32_t> n = node(root);
  EXPECT_EQ(static_cast<int>(n.size()), tree_node_words(3, 2, 1));
  EXPECT_EQ(tree_node_words(3, 2, 1), (3 + 3) * 22 + 29);
  EXPECT_EQ(tree_node_words(2, 0, 0), (1 + 2) * 22 + 29);  // room for inner entries without values
  EXPECT_EQ(std::vector<std::int32_t>(n.begin(), n.begin() + kHeader),
            (std::vector<std::int32_t>{1, 0, 3, -1, -1, 2, 1}));
  EXPECT_TRUE(walk(root, 3).empty());
}

// A 23rd entry splits the full root leaf 11/11 into two new nodes chained after the root; later a
// full leaf below the root splits the same way into a node linked directly after the root.
TEST_F(SearchTrees, FullLeafSplitsElevenEleven) {
  struct Case {
    int key;        // the 23rd key; the first 22 are 10, 20, ..., 220
    int low, high;  // entry counts of the two halves afterwards
  } cases[] = {{5, 12, 11}, {115, 12, 11}, {125, 11, 12}, {999, 11, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    int root = make_tree(1, 1, 0);
    for (int j = 1; j <= 22; ++j) put(root, 10 * j);
    EXPECT_EQ(node(root)[1], 22);
    EXPECT_EQ(node(root)[0], 1);
    put(root, c.key);
    std::vector<std::int32_t> r = node(root);
    ASSERT_EQ(r[0], 0) << "root became inner";
    ASSERT_EQ(r[1], 2);
    int low = entry(r, 1)[2], high = entry(r, 2)[2];
    std::vector<std::int32_t> a = node(low), b = node(high);
    EXPECT_EQ(a[1], c.low);
    EXPECT_EQ(b[1], c.high);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(r[4], low);  // chain: root, first half, second half
    EXPECT_EQ(a[3], root);
    EXPECT_EQ(a[4], high);
    EXPECT_EQ(b[3], low);
    EXPECT_EQ(b[4], -1);
    EXPECT_EQ(check_tree(root), 23);

    // Fill the upper half to 22 and split it: the new node comes directly after the root.
    int next = 1000;
    while (node(high)[1] < 22) put(root, next++);
    put(root, next);
    r = node(root);
    ASSERT_EQ(r[1], 3);
    int added = entry(r, 3)[2];
    EXPECT_EQ(node(high)[1], 11);
    EXPECT_EQ(node(added)[1], 12);
    EXPECT_EQ(r[4], added);
    EXPECT_EQ(node(added)[4], low);
    EXPECT_EQ(node(low)[3], added);
    EXPECT_EQ(check_tree(root), 23 + (next - 1000) + 1);
    DELTRE(kType, root);
    EXPECT_EQ(root, IPNONE);
    EXPECT_EQ(live_nodes(), 0);
  }
}

TEST_F(SearchTrees, DuplicatesAreNumberedInInsertionOrder) {
  int root = make_tree(2, 1, 1);
  std::array<std::int32_t, 2> key{7, -3}, other{7, -2};
  for (int j = 1; j <= 30; ++j) {
    std::array<std::int32_t, 1> v{100 + j};
    std::array<float, 1> x{0.5f * static_cast<float>(j)};
    PUTBTR(kType, root, key, v, x, put_status);
    if (j == 15) PUTBTR(kType, root, other, v, x, put_status);
  }
  Walk w = walk(root, 2);
  ASSERT_EQ(w.size(), 31u);
  for (int j = 1; j <= 30; ++j) {
    EXPECT_EQ(w[static_cast<std::size_t>(j - 1)], (std::pair<Key, int>{{7, -3}, j}));
    int duplicate = j;
    std::array<std::int32_t, 1> v{};
    std::array<float, 1> x{};
    bool found = false;
    GETBTR(kType, root, key, duplicate, v, x, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(duplicate, j);
    EXPECT_EQ(v[0], 100 + j);
    EXPECT_EQ(x[0], 0.5f * static_cast<float>(j));
  }
  EXPECT_EQ(w.back(), (std::pair<Key, int>{{7, -2}, 1}));
  // Number -2 sorts before every equal entry, -1 behind every one, 0 matches any.
  struct Step {
    int from;
    std::pair<Key, int> next;
  } steps[] = {{-2, {{7, -3}, 1}}, {-1, {{7, -2}, 1}}, {12, {{7, -3}, 13}}};
  for (const Step& s : steps) {
    Key k(key.begin(), key.end());
    int duplicate = s.from;
    bool found = false;
    NXTBTR(kType, root, k, duplicate, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(std::make_pair(k, duplicate), s.next) << s.from;
  }
  TreePath path;
  bool found = false;
  SRCBTR(kType, root, key, 0, path, found);
  EXPECT_TRUE(found);
  SRCBTR(kType, root, key, 31, path, found);
  EXPECT_FALSE(found);

  int inserted = -1;
  std::array<std::int32_t, 1> v{1};
  std::array<float, 1> x{1};
  PNWBTR(kType, root, key, v, x, inserted, put_status);
  EXPECT_EQ(inserted, 0);
  std::array<std::int32_t, 2> fresh{7, -1};
  PNWBTR(kType, root, fresh, v, x, inserted, put_status);
  EXPECT_EQ(inserted, 1);
  w = walk(root, 2);
  EXPECT_EQ(w.size(), 32u);
  EXPECT_EQ(w.back(), (std::pair<Key, int>{{7, -1}, 1}));
  // After the highest number is deleted, the next insertion takes it again; a lower gap stays.
  EXPECT_TRUE(DLFBTR(kType, root, key, 30));
  EXPECT_TRUE(DLFBTR(kType, root, key, 3));
  PUTBTR(kType, root, key, v, x, put_status);
  int duplicate = 30;
  GETBTR(kType, root, key, duplicate, v, x, found);
  EXPECT_TRUE(found);
  duplicate = 3;
  GETBTR(kType, root, key, duplicate, v, x, found);
  EXPECT_FALSE(found);
  EXPECT_EQ(check_tree(root), 31);
}

TEST_F(SearchTrees, RealsAndSignedKeysAreKeptExactly) {
  int root = make_tree(1, 0, 4);
  const std::array<float, 4> values{-0.0f, std::numeric_limits<float>::denorm_min(),
                                    std::bit_cast<float>(0x7fc12345u),
                                    -std::numeric_limits<float>::infinity()};
  for (std::int32_t k : {INT_MAX, 0, -1, INT_MIN}) {
    std::array<std::int32_t, 1> key{k};
    PUTBTR(kType, root, key, {}, values, put_status);
  }
  EXPECT_EQ(walk(root, 1), (Walk{{{INT_MIN}, 1}, {{-1}, 1}, {{0}, 1}, {{INT_MAX}, 1}}));
  std::array<std::int32_t, 1> key{-1};
  std::array<float, 4> got{};
  int duplicate = 0;
  bool found = false;
  GETBTR(kType, root, key, duplicate, {}, got, found);
  ASSERT_TRUE(found);
  for (std::size_t j = 0; j < values.size(); ++j)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got[j]), std::bit_cast<std::uint32_t>(values[j])) << j;
}

// Deleting never merges: a node goes only when it is empty, separators follow a changed first
// entry, and deleting everything leaves the root as an empty leaf of the same pointer.
// A tree's nodes in the order of its node chain, each with its child pointers given as places in
// that chain: two trees built alike give the same list, wherever their nodes lie.
std::vector<std::int32_t> shape(int root) {
  std::map<int, int> place;
  std::vector<int> chain;
  for (int p = root; p != -1; p = node(p)[4]) {
    place[p] = static_cast<int>(chain.size());
    chain.push_back(p);
  }
  std::vector<std::int32_t> out;
  for (int p : chain) {
    std::vector<std::int32_t> n = node(p);
    const int k = n[2], count = n[1];
    out.insert(out.end(), {n[0], count, k, n[5], n[6]});
    for (int j = 1; j <= count; ++j) {
      const std::int32_t* e = entry(n, j);
      const int size = n[0] == 1 ? k + 1 + n[5] + n[6] : k + 2;
      out.insert(out.end(), e, e + size);
      if (n[0] != 1) out.back() = place.at(e[k + 1]);
    }
  }
  return out;
}

// PUTBTS leaves the tree that PUTBTR of each entry in turn leaves: sorted runs with duplicates go
// in behind each other, leaves split as they fill, and a key below the last one takes the search.
TEST_F(SearchTrees, EntriesPutTogetherBuildTheTreeThatPuttingEachBuilds) {
  const int one = make_tree(1, 1, 1), together = make_tree(1, 1, 1);
  std::vector<std::int32_t> keys, integers;
  std::vector<float> reals;
  for (int e = 0; e < 3000; ++e) keys.push_back(e / 3);              // sorted, three of each
  for (int e = 0; e < 200; ++e) keys.push_back(1500 - 7 * e);        // descending into the tree
  for (int e = 0; e < 500; ++e) keys.push_back(5000 + e * (e % 2));  // sorted again, with repeats of 5000
  for (std::size_t e = 0; e < keys.size(); ++e) {
    integers.push_back(static_cast<std::int32_t>(e));
    reals.push_back(static_cast<float>(e) / 4);
  }
  for (std::size_t e = 0; e < keys.size(); ++e) {
    int status = -1;
    PUTBTR(kType, one, std::span(&keys[e], 1), std::span(&integers[e], 1), std::span(&reals[e], 1), status);
    ASSERT_EQ(status, 0);
  }
  for (std::size_t from = 0; from < keys.size();) {
    const std::size_t n = std::min<std::size_t>(keys.size() - from, 1 + from % 977);
    int status = -1;
    PUTBTS(kType, together, static_cast<int>(n), std::span(keys).subspan(from, n), std::span(integers).subspan(from, n),
           std::span(reals).subspan(from, n), status);
    ASSERT_EQ(status, 0);
    from += n;
  }
  EXPECT_EQ(check_tree(together), static_cast<int>(keys.size()));
  EXPECT_EQ(shape(together), shape(one));
}

// PUTBTS keeps the nodes it goes through in memory and writes each back once: the model file it
// leaves is the one that PUTBTR of each entry in turn leaves, byte for byte, with the node
// pointers, the chain links and the entry words that a split leaves behind a node's count. The
// second case reuses freed blocks of the type and runs out of room for nodes part of the way:
// both stop at the same entry with the directory full.
TEST_F(SearchTrees, EntriesPutTogetherWriteTheFileThatPuttingEachWrites) {
  struct Case {
    const char* name;
    int k, i, r;
    bool overflow;
  } cases[] = {{"sorted, descending and sorted again", 1, 1, 1, false},
               {"two key words, overflow into freed blocks", 2, 1, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int32_t> keys, integers;
    std::vector<float> reals;
    const int entries = 4000;
    for (int e = 0; e < entries; ++e) {
      const int value = e < 2500 ? e / 3 : e < 2700 ? 1500 - 7 * (e - 2500) : 5000 + e % 5;
      for (int w = 0; w < c.k; ++w) keys.push_back(w == 0 ? value : e % 2);
      for (int w = 0; w < c.i; ++w) integers.push_back(e * 10 + w);
      for (int w = 0; w < c.r; ++w) reals.push_back(static_cast<float>(e) / 4 + static_cast<float>(w));
    }
    // A fresh model file with the tree; with overflow the directory full but for 30 freed nodes.
    auto make = [&] {
      FileSystem::TearDown();
      std::filesystem::remove(path());
      std::filesystem::remove(journal());
      SetUp();
      int root = make_tree(c.k, c.i, c.r);
      if (!c.overflow) return root;
      int status = 0;
      for (int type = 1000; status != -12; ++type) NEWTYP(type, 1, true, false, false, false, 0, false, status);
      std::vector<int> fillers;
      for (int p; (p = NEWDAT(kType, tree_node_words(c.k, c.i, c.r), status)) != -1;) fillers.push_back(p);
      EXPECT_EQ(status, -12);
      EXPECT_GE(fillers.size(), 30u);
      for (std::size_t f = 0; f < 30 && f < fillers.size(); ++f) DELDAT(kType, fillers[3 * f % fillers.size()]);
      return root;
    };
    auto file_after = [&](bool together) {
      const int root = make();
      int status = 0, stopped = -1;
      const auto k = static_cast<std::size_t>(c.k), i = static_cast<std::size_t>(c.i),
                 r = static_cast<std::size_t>(c.r);
      for (std::size_t from = 0; from < entries && status == 0;) {
        const std::size_t n = together ? std::min<std::size_t>(entries - from, 1 + from % 1777) : 1;
        PUTBTS(kType, root, static_cast<int>(n), std::span(keys).subspan(from * k, n * k),
               std::span(integers).subspan(from * i, n * i), std::span(reals).subspan(from * r, n * r), status);
        if (status != 0) stopped = static_cast<int>(walk(root, c.k).size());
        from += n;
      }
      EXPECT_EQ(status, c.overflow ? -12 : 0);
      EXPECT_EQ(check_tree(root), c.overflow ? stopped : entries);
      SAVFIL();
      int iostat = 0;
      CLSUNI(kUnit, iostat);
      return std::make_pair(stopped, bytes());
    };
    const auto one = file_after(false);
    const auto together = file_after(true);
    EXPECT_EQ(one.first, together.first) << "entries in the tree when the directory was full";
    if (c.overflow) {
      EXPECT_GT(one.first, 100) << "the directory filled before the tree grew";
    }
    ASSERT_EQ(one.second.size(), together.second.size());
    EXPECT_TRUE(one.second == together.second) << "the model files differ";
  }
}

TEST_F(SearchTrees, DeletionFreesOnlyEmptyNodes) {
  int root = make_tree(1, 1, 0);
  for (int j = 1; j <= 200; ++j) put(root, j);
  EXPECT_EQ(check_tree(root), 200);
  std::vector<std::int32_t> r = node(root);
  ASSERT_EQ(r[0], 0);
  int nodes = live_nodes();
  // Empty the second child of the root up to its last entry: nothing is freed, and the separator
  // follows its first key.
  int second = entry(r, 2)[2];
  std::vector<std::int32_t> s = node(second);
  int first = entry(s, 1)[0], count = s[1];
  std::array<std::int32_t, 1> key{};
  for (int j = 0; j < count - 1; ++j) {
    key[0] = first + j;
    EXPECT_TRUE(DLFBTR(kType, root, key, 1));
    EXPECT_EQ(entry(node(root), 2)[0], first + j + 1) << "separator of the second child";
  }
  EXPECT_EQ(node(second)[1], 1);
  EXPECT_EQ(live_nodes(), nodes);
  key[0] = first + count - 1;
  EXPECT_TRUE(DLFBTR(kType, root, key, 1));
  EXPECT_EQ(live_nodes(), nodes - 1);
  EXPECT_EQ(node(root)[1], r[1] - 1);
  EXPECT_FALSE(DLFBTR(kType, root, key, 1));
  DELBTR(kType, root, key, 1);  // absent: no effect
  EXPECT_EQ(check_tree(root), 200 - count);

  for (int j = 200; j >= 1; --j) {
    key[0] = j;
    DELBTR(kType, root, key, 0);
  }
  EXPECT_EQ(live_nodes(), 1);
  r = node(root);
  EXPECT_EQ(std::vector<std::int32_t>(r.begin(), r.begin() + kHeader),
            (std::vector<std::int32_t>{1, 0, 1, -1, -1, 1, 0}));
  put(root, 5);
  EXPECT_EQ(walk(root, 1), (Walk{{{5}, 1}}));
}

TEST_F(SearchTrees, EmptyingOneTreeLeavesAnotherOfTheType) {
  int first = make_tree(1, 1, 0), second = make_tree(1, 1, 0);
  for (int j = 0; j < 300; ++j) {
    put(first, j);
    put(second, 1000 - j);
  }
  Walk before = walk(second, 1);
  EMPBTR(kType, first);
  EXPECT_EQ(check_tree(first), 0);
  EXPECT_EQ(node(first)[0], 1);
  EXPECT_EQ(node(first)[4], -1);
  EXPECT_EQ(walk(second, 1), before);
  EXPECT_EQ(check_tree(second), 300);
  put(first, 1);
  EXPECT_EQ(walk(first, 1), (Walk{{{1}, 1}}));
  DELTRE(kType, second);
  EXPECT_EQ(live_nodes(), 1);
}

// A split that finds the directory full keeps the tree as it was without the new entry, after the
// file system's message; the program goes on.
TEST_F(SearchTrees, DirectoryOverflowDuringSplitKeepsTheTree) {
  struct Case {
    int integers;    // node size: two (300) or three (245) nodes fit the type's record
    int kept;        // entries held when the split fails
    bool root_leaf;  // the failing split is the root's
  } cases[] = {{300, 22, true}, {245, 33, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.integers);
    int status = 0;
    CLSUNI(kUnit, status);
    std::filesystem::remove(path());
    std::filesystem::remove(journal());
    start();
    new_model();
    NTPBTR(kType, status);
    ASSERT_EQ(status, 0);
    NEWTYP(500, 1, true, false, false, false, 0, false, status);
    ASSERT_EQ(status, 0);
    int root = make_tree(1, c.integers, 0);
    for (int type = 1000; status != -12; ++type) {
      NEWTYP(type, 1, true, false, false, false, 0, false, status);
      ASSERT_TRUE(status == 0 || status == -12);
    }
    while (NEWDAT(500, 16000, status) != -1) ASSERT_EQ(status, 0);
    ASSERT_EQ(status, -12);
    issued().clear();
    std::vector<std::int32_t> values(static_cast<std::size_t>(c.integers), 3);
    int key = 1, put = 0;
    for (; key <= 100 && put == 0; ++key) {
      std::array<std::int32_t, 1> k{key};
      PUTBTR(kType, root, k, values, {}, put);
    }
    int failed = key - 1;
    EXPECT_EQ(put, -12) << "the failed insert is reported";
    EXPECT_TRUE(was_issued("DIRECTORY OVERFLOW."));
    EXPECT_EQ(failed, c.kept + 1);
    // A unique insert that needs the same split reports the overflow, not an existing key.
    std::array<std::int32_t, 1> again{failed};
    int inserted = -1;
    PNWBTR(kType, root, again, values, {}, inserted, put);
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(put, -12);
    Walk expected;
    for (int j = 1; j <= c.kept; ++j) expected.push_back({{j}, 1});
    EXPECT_EQ(walk(root, 1), expected);
    EXPECT_EQ(check_tree(root), c.kept);
    EXPECT_EQ(node(root)[0] == 1, c.root_leaf);
    EXPECT_EQ(live_nodes(), c.root_leaf ? 1 : 3) << "a node of the failed split left behind";
    // The tree still serves lookups and deletions.
    std::array<std::int32_t, 1> k{c.kept};
    EXPECT_TRUE(DLFBTR(kType, root, k, 1));
    EXPECT_EQ(check_tree(root), c.kept - 1);
  }
}

// A leaf and a root that are both full need three nodes for one insertion (the root's two and the
// leaf's one); with room for only two the insertion reports the overflow and changes no node.
TEST_F(SearchTrees, OverflowInACascadeOfSplitsChangesNothing) {
  int root = make_tree(1, 0, 0);
  int key = 0;
  auto last_leaf = [&] {
    std::vector<std::int32_t> r = node(root);
    return node(entry(r, r[1])[2]);
  };
  while (node(root)[0] == 1 || node(root)[1] < kTreeOrder || last_leaf()[1] < kTreeOrder) put(root, ++key);
  int status = 0;
  NEWTYP(500, 1, true, false, false, false, 0, false, status);
  for (int type = 1000; status != -12; ++type) NEWTYP(type, 1, true, false, false, false, 0, false, status);
  while (NEWDAT(500, 16000, status) != -1) ASSERT_EQ(status, 0);
  std::vector<int> fillers;
  for (int p; (p = NEWDAT(kType, tree_node_words(1, 0, 0), status)) != -1;) fillers.push_back(p);
  ASSERT_EQ(status, -12);
  ASSERT_GE(fillers.size(), 3u);
  DELDAT(kType, fillers[0]);
  DELDAT(kType, fillers[1]);
  auto nodes = [&] {
    std::map<int, std::vector<std::int32_t>> out;
    for (int p = root; p != -1; p = node(p)[4]) out[p] = node(p);
    return out;
  };
  std::map<int, std::vector<std::int32_t>> before = nodes();
  int live = live_nodes();
  issued().clear();
  std::array<std::int32_t, 1> k{key + 1}, v{0};
  PUTBTR(kType, root, k, v, {}, status);
  EXPECT_EQ(status, -12);
  EXPECT_TRUE(was_issued("DIRECTORY OVERFLOW."));
  EXPECT_EQ(nodes(), before);
  EXPECT_EQ(live_nodes(), live);
  // Room for the third node: the same insertion splits both.
  DELDAT(kType, fillers[2]);
  PUTBTR(kType, root, k, v, {}, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(node(root)[1], 2);
  EXPECT_EQ(nodes().size(), before.size() + 3);
  EXPECT_EQ(check_tree(root), key + 1);
}

TEST_F(SearchTrees, DamagedNodeStops) {
  int root = make_tree(1, 1, 0);
  for (int j = 1; j <= 40; ++j) put(root, j);
  std::vector<std::int32_t> r = node(root);
  int child = entry(r, r[1])[2];  // the leaf that key 40 goes to
  struct Case {
    bool at_root;
    int word, value;
    const char* text;
  } cases[] = {
      {false, 1, 23, "ILLEGAL VALUE OF NENTRY ="},
      {false, 1, 0, "ILLEGAL VALUE OF NENTRY ="},
      {false, 2, 2, "KEYLEN =.*<> ROOTKL ="},
      {false, 0, 7, "ILLEGAL VALUE OF LEAF"},
      // Sizes in the root whose node would not fit any record.
      {true, 2, INT_MAX, "ILLEGAL SIZE OF DATA INSTANCE"},
      {true, 5, INT_MAX, "ILLEGAL SIZE OF DATA INSTANCE"},
  };
  // Damages word of the leaf (or the root), then inserts into the leaf.
  auto damage_and_insert = [&](bool at_root, int word, int value) {
    int address = 0, length = 0;
    BUFDAT(kType, at_root ? root : child, address, length);
    PUINVA(address, word, length, value);
    put(root, 41);
  };
  for (const Case& c : cases)
    EXPECT_EXIT(damage_and_insert(c.at_root, c.word, c.value), ::testing::ExitedWithCode(1),
                std::string("SYSTEM ERROR IN ROUTINE: PUTBTR(.|\n)*") + c.text);
}

// Random insertions, deletions, lookups and walks against std::multimap, with a save point in the
// middle; after a crash the reopened file holds the tree as it was at the save.
TEST_F(SearchTrees, AgreesWithMultimapAcrossSaveAndCrash) {
  struct Value {
    int duplicate;
    std::int32_t integer;
    float real;
  };
  using Model = std::multimap<Key, Value>;
  Model model, saved;
  int root = make_tree(2, 1, 1);
  std::mt19937 rng(2107);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto random_key = [&]() -> Key {
    static constexpr std::int32_t kFirst[] = {INT_MIN, -40, -1, 0, 3, 17, INT_MAX};
    std::int32_t a = pick(4) == 0 ? kFirst[pick(7)] : pick(400) - 200;
    return {a, pick(3) - 1};
  };
  // The model's entry with key and number, or end.
  auto find = [&](const Key& key, int duplicate) {
    auto [from, to] = model.equal_range(key);
    for (auto it = from; it != to; ++it)
      if (it->second.duplicate == duplicate) return it;
    return model.end();
  };
  auto expect_equal = [&](const Model& m) {
    Walk expected;
    for (const auto& [key, value] : m) expected.emplace_back(key, value.duplicate);
    ASSERT_EQ(walk(root, 2), expected);
    EXPECT_EQ(check_tree(root), static_cast<int>(m.size()));
    for (const auto& [key, value] : m) {
      int duplicate = value.duplicate;
      std::array<std::int32_t, 1> v{};
      std::array<float, 1> x{};
      bool found = false;
      GETBTR(kType, root, key, duplicate, v, x, found);
      ASSERT_TRUE(found) << key[0] << "," << key[1] << " #" << value.duplicate;
      EXPECT_EQ(v[0], value.integer);
      EXPECT_EQ(x[0], value.real);
    }
  };

  // The tree grows to some hundred entries (three levels), shrinks to nothing and grows again.
  constexpr int kOps = 3000, kSaveAt = 2000;
  for (int op = 1; op <= kOps; ++op) {
    bool growing = op <= 1500 || op > 2700;
    int roll = pick(100);
    std::array<std::int32_t, 1> integer{static_cast<std::int32_t>(rng())};
    std::array<float, 1> real{static_cast<float>(pick(1000)) / 8.0f};
    if (roll < (growing ? 50 : 5)) {
      Key key = random_key();
      auto [from, to] = model.equal_range(key);
      int duplicate = from == to ? 1 : std::prev(to)->second.duplicate + 1;
      PUTBTR(kType, root, key, integer, real, put_status);
      model.insert(to, {key, {duplicate, integer[0], real[0]}});
    } else if (roll < (growing ? 60 : 8)) {
      Key key = random_key();
      int inserted = -1;
      PNWBTR(kType, root, key, integer, real, inserted, put_status);
      EXPECT_EQ(inserted, model.count(key) == 0 ? 1 : 0);
      if (inserted == 1) model.insert({key, {1, integer[0], real[0]}});
    } else if (roll < 75 && !model.empty()) {
      auto it = std::next(model.begin(), pick(static_cast<int>(model.size())));
      EXPECT_TRUE(DLFBTR(kType, root, it->first, it->second.duplicate));
      model.erase(it);
    } else if (roll < (growing ? 80 : 85)) {
      // Delete any entry of a key: the one that a lookup with number 0 finds goes.
      Key key = random_key();
      int duplicate = 0;
      std::array<std::int32_t, 1> v{};
      std::array<float, 1> x{};
      bool found = false;
      GETBTR(kType, root, key, duplicate, v, x, found);
      ASSERT_EQ(found, model.count(key) > 0);
      if (found) {
        auto it = find(key, duplicate);
        ASSERT_NE(it, model.end());
        EXPECT_TRUE(DLFBTR(kType, root, key, 0));
        model.erase(it);
      } else {
        EXPECT_FALSE(DLFBTR(kType, root, key, 0));
      }
    } else {
      Key key = random_key();
      int duplicate = pick(4);
      if (pick(2) == 0 && !model.empty()) {
        auto it = std::next(model.begin(), pick(static_cast<int>(model.size())));
        key = it->first;
        duplicate = it->second.duplicate;
      }
      std::array<std::int32_t, 1> v{};
      std::array<float, 1> x{};
      bool found = false;
      int asked = duplicate;
      GETBTR(kType, root, key, duplicate, v, x, found);
      auto it = asked == 0 ? model.find(key) : find(key, asked);
      ASSERT_EQ(found, it != model.end()) << key[0] << "," << key[1] << " #" << asked;
      if (found) {
        if (asked == 0) it = find(key, duplicate);
        ASSERT_NE(it, model.end());
        EXPECT_EQ(v[0], it->second.integer);
        EXPECT_EQ(x[0], it->second.real);
      }
    }
    if (op % 300 == 0) expect_equal(model);
    if (op == kSaveAt) {
      SAVFIL();
      saved = model;
    }
  }
  expect_equal(model);
  crash();
  open("OLD");
  make_current(1);
  expect_equal(saved);
}

}  // namespace
