#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "modeldb/togrim.h"
#include "support/files.h"
#include "support/units.h"
#include "support/utility.h"
#include "tests/modeldb/fsfixture.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;

namespace {

constexpr int kLogUnit = fstest::kLogUnit;
constexpr int kModelUnit = fstest::kUnit;
constexpr int kType = 11;  // the AVL-node type; tree heads are one-word instances of it

using Key = std::vector<std::int32_t>;

// Opens the model file in dir with the message log beside it: a new file gets the main directory
// and the AVL type; an old one has its main directory made current. Used in death-test children
// too, so it reports through return values only.
bool open_model(const testkit::TempDir& dir, bool fresh) {
  if (!fstest::open_main_directory(dir, fresh)) return false;
  int status = 0;
  if (fresh) NEWAVT(kType, 1, status);
  return status == 0;
}

// Writes the model file back, closes it, forgets the whole pool and opens the file again.
bool reopen_model(const testkit::TempDir& dir) {
  int iostat = 0, status = 0, owner = 0, previous = 0, next = 0;
  SAVFIL();
  CLSFIL(kModelUnit, -1);
  CLSUNI(kModelUnit, iostat);
  reset_togrim();
  TOGRIM(4, 4, 4, 4, 4, 8);
  OPNDAF(kModelUnit, dir.prefix(), "MODEL", ".DAT", "OLD", kRecordWords, iostat);
  if (iostat != 0) return false;
  CURDIR(kModelUnit, -1, 1, owner, previous, next, status);
  return status == 0;
}

// A node's words as they are in the file.
struct Raw {
  std::array<std::int32_t, 8> w{};
  Key key;
  int length = 0;
  int parent() const { return w[0]; }
  int side() const { return w[1]; }
  int left() const { return w[2]; }
  int right() const { return w[3]; }
};

Raw raw(int handle) {
  Raw r;
  int address = 0;
  BUFDAT(kType, handle - 8, address, r.length);
  GEINAR(address, 0, r.length, r.w, 8);
  r.key.resize(static_cast<std::size_t>(std::max(0, std::min(r.w[6], r.length - 8))));
  GEINAR(address, 8, r.length, r.key, static_cast<int>(r.key.size()));
  return r;
}

void put_word(int handle, int word, std::int32_t value) {
  int address = 0, length = 0;
  BUFDAT(kType, handle - 8, address, length);
  PUINVA(address, word, length, value);
}

int root_of(int tree) {
  int address = 0, length = 0;
  BUFDAT(kType, tree, address, length);
  std::int32_t root = 0;
  GEINVA(address, 0, length, root);
  return root;
}

std::string text(const Key& key) {
  std::string t;
  for (std::size_t i = 0; i < key.size(); ++i) t += (i ? "," : "") + std::to_string(key[i]);
  return t;
}

// The tree as nested text: "(" left subtree, key, right subtree ")".
std::string shape(int handle) {
  if (handle == -1) return "";
  Raw r = raw(handle);
  return "(" + shape(r.left()) + text(r.key) + shape(r.right()) + ")";
}

// Checks a subtree against the rules of the tree words: links, sides, exact heights, balance;
// appends its keys in order. Returns the subtree's height, or -1 after noting a fault in error.
int check_subtree(int handle, int parent, int side, std::vector<Key>& keys, std::string& error) {
  if (handle == -1) return 0;
  Raw r = raw(handle);
  std::string at = "node " + text(r.key) + ": ";
  if (r.parent() != parent || r.side() != side) {
    error = at + "parent/side";
    return -1;
  }
  if (r.length != 8 + r.w[6] + r.w[7]) {
    error = at + "length";
    return -1;
  }
  int hl = check_subtree(r.left(), handle, -1, keys, error);
  if (hl < 0) return -1;
  keys.push_back(r.key);
  int hr = check_subtree(r.right(), handle, 1, keys, error);
  if (hr < 0) return -1;
  if (r.w[4] != hl || r.w[5] != hr) {
    error = at + "heights " + std::to_string(r.w[4]) + "," + std::to_string(r.w[5]) + " real " +
            std::to_string(hl) + "," + std::to_string(hr);
    return -1;
  }
  if (std::abs(hl - hr) > 1) {
    error = at + "unbalanced";
    return -1;
  }
  return 1 + std::max(hl, hr);
}

// Everything a tree must satisfy, compared with the keys it should hold; empty when all holds.
std::string verify(int tree, const std::set<Key>& expected) {
  std::vector<Key> keys;
  std::string error;
  if (check_subtree(root_of(tree), -1, 0, keys, error) < 0) return error;
  if (!std::equal(keys.begin(), keys.end(), expected.begin(), expected.end())) return "in-order keys";
  // First/next in key order, with the keys as AVLKEY gives them.
  std::vector<Key> walked;
  int node = -1;
  AVLFST(kType, node, tree);
  for (; node != -1 && walked.size() <= expected.size(); AVLNXT(kType, node, node)) {
    Key key(3);
    int count = 3;
    AVLKEY(kType, node, key, count);
    key.resize(static_cast<std::size_t>(count));
    walked.push_back(key);
  }
  if (!std::equal(walked.begin(), walked.end(), expected.begin(), expected.end())) return "first/next";
  // The walk of the whole tree, with each node's own data.
  std::vector<Key> visited;
  bool data_ok = true;
  AVLWLK(kType, tree, [&](int handle, std::span<const std::int32_t> key, std::span<const std::int32_t> data) {
    visited.emplace_back(key.begin(), key.end());
    int address = 0, length = 0, position = 0;
    AVLDAT(kType, handle, address, length, position);
    for (std::size_t k = 0; k < data.size(); ++k) {
      std::int32_t word = 0;
      GEINVA(address, position + static_cast<int>(k), length, word);
      data_ok = data_ok && word == data[k];
    }
  });
  if (!std::equal(visited.begin(), visited.end(), expected.begin(), expected.end())) return "walk";
  if (!data_ok) return "walk data";
  return "";
}

int make_node(const Key& key, int s = 1) {
  int handle = -1, status = -1;
  AVLNOD(kType, key, static_cast<int>(key.size()), s, handle, status);
  EXPECT_EQ(status, 0);
  return handle;
}

int make_tree() {
  int tree = -1, status = -1;
  AVLTRE(kType, tree, status);
  EXPECT_EQ(status, 0);
  return tree;
}

int insert(int tree, const Key& key) {
  int node = make_node(key);
  int status = -1;
  AVLINI(kType, node, tree, status);
  EXPECT_EQ(status, 0) << text(key);
  return node;
}

int find(int tree, const Key& key) {
  int last = -1, found = -1;
  AVLSRC(kType, key, static_cast<int>(key.size()), last, found, tree);
  return found;
}

class AvlTree : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(open_model(dir_, true)); }
  void TearDown() override {
    int iostat = 0;
    CLSFIL(kModelUnit, -1);
    CLSUNI(kModelUnit, iostat);
    unit_close(kLogUnit);
    reset_togrim();
    testkit::reset_base();
  }
  testkit::TempDir dir_{"avl"};
};

}  // namespace

TEST_F(AvlTree, InsertionsAndRemovalsGiveTheseShapes) {
  struct Case {
    std::vector<int> inserted;
    int removed;  // 0: none
    std::string shape;
  } cases[] = {
      {{1, 2, 3}, 0, "((1)2(3))"},  // single rotations at the root, either way
      {{3, 2, 1}, 0, "((1)2(3))"},
      {{1, 3, 2}, 0, "((1)2(3))"},  // double rotations
      {{3, 1, 2}, 0, "((1)2(3))"},
      {{2, 1, 3}, 2, "((1)3)"},              // equal heights: the replacement comes from the right
      {{5, 3, 7, 2, 4}, 5, "(((2)3)4(7))"},  // left taller: the rightmost node of the left subtree
      // The replacement (50) leaves its own child (55) in its old place.
      {{40, 20, 60, 10, 50, 80, 55, 70}, 40, "(((10)20)50((55)60((70)80)))"},
      {{2, 1, 3, 4}, 1, "((2)3(4))"},  // a leaf removed, single rotation above it
      {{2, 1, 4, 3}, 1, "((2)3(4))"},  // double rotation
      {{1}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.inserted) + " - " + std::to_string(c.removed));
    int tree = make_tree();
    std::set<Key> keys;
    for (int k : c.inserted) {
      insert(tree, {k});
      keys.insert({k});
    }
    if (c.removed != 0) {
      int node = find(tree, {c.removed});
      ASSERT_NE(node, -1);
      AVLREM(kType, node, tree);
      keys.erase({c.removed});
      Raw r = raw(node);
      EXPECT_EQ(r.w, (std::array<std::int32_t, 8>{-1, 0, -1, -1, 0, 0, 1, 1}));
      AVLDEL(kType, node);
      EXPECT_EQ(node, -1);
    }
    EXPECT_EQ(shape(root_of(tree)), c.shape);
    EXPECT_EQ(verify(tree, keys), "");
    if (c.inserted == std::vector<int>{1, 2, 3}) {
      Raw root = raw(root_of(tree));
      EXPECT_EQ(root.w[4], 1);
      EXPECT_EQ(root.w[5], 1);
    }
    AVLDTR(kType, tree);
  }
}

// A tree that grows at its right end, or at one place inside, takes each key behind the node it
// took last; it must come out as the descent from the root builds it, which five trees grown in
// turn always take (more trees than the file system keeps last nodes for), through removals, keys
// put elsewhere and a repeated key.
TEST_F(AvlTree, GrowingAtOnePlaceGivesTheTreeADescentGives) {
  std::vector<std::function<void(int)>> steps;
  std::set<Key> keys;
  auto put = [&](int k) {
    keys.insert({k});
    steps.emplace_back([k](int tree) { insert(tree, {k}); });
  };
  for (int k = 1; k <= 200; ++k) put(k);
  keys.erase({150});
  steps.emplace_back([](int tree) {
    int node = find(tree, {150});
    AVLREM(kType, node, tree);
    AVLDEL(kType, node);
  });
  for (int k = 201; k <= 260; ++k) put(k);
  put(150);
  steps.emplace_back([](int tree) {
    int node = make_node({260}), status = 0;
    AVLINI(kType, node, tree, status);
    EXPECT_EQ(status, kAvlDuplicate);
    AVLDEL(kType, node);
  });
  for (int k = 261; k <= 330; ++k) put(k);
  // Growing at one place inside: every key below the one put first.
  put(10000);
  for (int k = 400; k <= 470; ++k) put(k);

  const int grown = make_tree();
  for (const auto& step : steps) step(grown);
  EXPECT_EQ(verify(grown, keys), "");
  std::array<int, 5> turns{};
  for (int& t : turns) t = make_tree();
  for (const auto& step : steps)
    for (int t : turns) step(t);
  for (int t : turns) EXPECT_EQ(shape(root_of(t)), shape(root_of(grown)));
  // A search for a key behind the node taken last ends at that node, found or not.
  for (int tree : {grown, turns[0]}) {
    int last = -1, found = 0;
    AVLSRC(kType, Key{471}, 1, last, found, tree);
    EXPECT_EQ(found, -1);
    ASSERT_NE(last, -1);
    EXPECT_EQ(raw(last).key, Key{470});
  }
}

// Keys of more words than a node's key is usually read into take the same places, at the tree's
// right end (without descents) as through descents (five trees in turn, more than are remembered).
TEST_F(AvlTree, LongKeysGrowAtTheEndAsADescentPutsThem) {
  auto walk = [](int tree) {
    std::vector<Key> walked;
    int node = -1;
    for (AVLFST(kType, node, tree); node != -1; AVLNXT(kType, node, node)) walked.push_back(raw(node).key);
    return walked;
  };
  std::vector<Key> ascending;
  for (int k = 1; k <= 120; ++k) {
    Key key(12, 7);
    key[11] = k;
    key[3] = 7 + k / 50;  // a change inside the key as well as at its end
    ascending.push_back(key);
  }
  const int grown = make_tree();
  for (const Key& key : ascending) insert(grown, key);
  std::array<int, 5> turns{};
  for (int& t : turns) t = make_tree();
  for (const Key& key : ascending)
    for (int t : turns) insert(t, key);
  EXPECT_EQ(walk(grown), ascending);
  for (int t : turns) EXPECT_EQ(shape(root_of(t)), shape(root_of(grown)));
  // Below every key: no place at the end, a descent.
  Key below(12, 7);
  below[11] = 0;
  insert(grown, below);
  ascending.insert(ascending.begin(), below);
  EXPECT_EQ(walk(grown), ascending);
}

TEST_F(AvlTree, KeysOrderWordByWordWithThePrefixFirst) {
  int tree = make_tree();
  std::vector<Key> inserted = {{5, 0}, {5}, {6}, {4, 100}, {5, -1}, {-7, 2, 2}, {5, 0, -3}};
  for (const Key& k : inserted) insert(tree, k);
  std::vector<Key> walked;
  int node = -1;
  for (AVLFST(kType, node, tree); node != -1; AVLNXT(kType, node, node)) walked.push_back(raw(node).key);
  EXPECT_EQ(walked, (std::vector<Key>{{-7, 2, 2}, {4, 100}, {5}, {5, -1}, {5, 0}, {5, 0, -3}, {6}}));
  // A key is found only with its own length.
  EXPECT_NE(find(tree, {5}), -1);
  EXPECT_EQ(find(tree, {5, 0, 0}), -1);
  EXPECT_EQ(find(tree, {}), -1);
}

TEST_F(AvlTree, AnEqualKeyIsRefusedAndChangesNothing) {
  int tree = make_tree();
  for (int k : {1, 2, 3, 4, 5}) insert(tree, {k, 9});
  auto snapshot = [&] {
    std::vector<std::array<std::int32_t, 8>> words;
    int node = -1;
    for (AVLFST(kType, node, tree); node != -1; AVLNXT(kType, node, node)) words.push_back(raw(node).w);
    return std::make_pair(root_of(tree), words);
  };
  auto before = snapshot();
  int twin = make_node({3, 9});
  int status = 0;
  AVLINI(kType, twin, tree, status);
  EXPECT_EQ(status, kAvlDuplicate);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(raw(twin).w, (std::array<std::int32_t, 8>{-1, 0, -1, -1, 0, 0, 2, 1}));
  AVLDEL(kType, twin);
  EXPECT_EQ(twin, -1);
  int count = 0;
  ANTDAT(kType, count);
  EXPECT_EQ(count, 6);  // the head and five nodes
}

TEST_F(AvlTree, NodeDataKeysAndSearchResults) {
  int tree = make_tree();
  int node = make_node({7, -8, 9}, 2);
  int status = -1;
  AVLINI(kType, node, tree, status);
  ASSERT_EQ(status, 0);
  int address = 0, length = 0, position = 0;
  AVLDAT(kType, node, address, length, position);
  EXPECT_EQ(length, 13);
  EXPECT_EQ(position, 11);
  PUINVA(address, position, length, 4711);
  PUINVA(address, position + 1, length, -4712);

  Key key(3, 0);
  int count = 3;
  AVLKEY(kType, node, key, count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(key, (Key{7, -8, 9}));

  insert(tree, {7});
  insert(tree, {8});
  int last = -1, found = -1;
  AVLSRC(kType, Key{7, -8, 9}, 3, last, found, tree);
  EXPECT_EQ(found, node);
  EXPECT_EQ(last, node);
  AVLDAT(kType, found, address, length, position);
  std::array<std::int32_t, 2> data{};
  GEINAR(address, position, length, data, 2);
  EXPECT_EQ(data, (std::array<std::int32_t, 2>{4711, -4712}));
  // A missing key: last is the node below which it would hang, on a free side.
  AVLSRC(kType, Key{7, 0}, 2, last, found, tree);
  EXPECT_EQ(found, -1);
  ASSERT_NE(last, -1);
  Raw r = raw(last);
  EXPECT_EQ(r.key < Key({7, 0}) ? r.right() : r.left(), -1);

  int empty = make_tree();
  AVLSRC(kType, Key{1}, 1, last, found, empty);
  EXPECT_EQ(last, -1);
  EXPECT_EQ(found, -1);
  AVLFST(kType, found, empty);
  EXPECT_EQ(found, -1);
}

TEST_F(AvlTree, TreeDeleterRemovesEveryNodeOfItsTreeOnly) {
  int doomed = make_tree(), kept = make_tree();
  std::set<Key> kept_keys;
  for (int k = 0; k < 40; ++k) {
    insert(doomed, {(k * 17) % 40});
    if (k % 3 == 0) {
      insert(kept, {k});
      kept_keys.insert({k});
    }
  }
  int count = 0;
  ANTDAT(kType, count);
  EXPECT_EQ(count, 2 + 40 + 14);
  AVLDTR(kType, doomed);
  EXPECT_EQ(doomed, -1);
  ANTDAT(kType, count);
  EXPECT_EQ(count, 1 + 14);
  EXPECT_EQ(verify(kept, kept_keys), "");
  AVLDTR(kType, doomed);  // a none tree: nothing to do
  AVLDTR(kType, kept);
  ANTDAT(kType, count);
  EXPECT_EQ(count, 0);
}

// Random inserts, removes and searches against a std::set, with every invariant checked after
// each step; the model file is closed and opened again half-way. Large node data spreads the
// nodes over many records, so that rotations touch nodes of different buffers.
TEST_F(AvlTree, BehavesAsAnOrderedSetOfKeys) {
  struct Run {
    int data_words, steps;
    unsigned seed;
  } runs[] = {{1, 1500, 7u}, {3000, 300, 11u}};
  for (const Run& run : runs) {
    SCOPED_TRACE("data words " + std::to_string(run.data_words));
    std::mt19937 rng(run.seed);
    auto random_key = [&] {
      Key key(1 + rng() % 3);
      for (auto& w : key) w = static_cast<std::int32_t>(rng() % 5) - 2;
      return key;
    };
    // The first data word of a node holds a code of its key: it must stay with its node.
    auto code = [](const Key& key) {
      std::int32_t c = 17;
      for (auto w : key) c = c * 31 + w;
      return c;
    };
    auto data_code = [&](int node) {
      int address = 0, length = 0, position = 0;
      AVLDAT(kType, node, address, length, position);
      std::int32_t value = 0;
      GEINVA(address, position, length, value);
      return value;
    };
    int tree = make_tree();
    std::set<Key> model;
    for (int step = 0; step < run.steps; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      if (step == run.steps / 2) {
        ASSERT_TRUE(reopen_model(dir_));
      }
      unsigned op = rng() % 10;
      if (op < 5) {
        Key key = random_key();
        int node = make_node(key, run.data_words);
        int address = 0, length = 0, position = 0;
        AVLDAT(kType, node, address, length, position);
        PUINVA(address, position, length, code(key));
        int status = -1;
        AVLINI(kType, node, tree, status);
        if (model.count(key)) {
          ASSERT_EQ(status, kAvlDuplicate);
          AVLDEL(kType, node);
        } else {
          ASSERT_EQ(status, 0);
          model.insert(key);
        }
      } else if (op < 8 && !model.empty()) {
        auto it = std::next(model.begin(), static_cast<long>(rng() % model.size()));
        int node = find(tree, *it);
        ASSERT_NE(node, -1);
        AVLREM(kType, node, tree);
        ASSERT_EQ(raw(node).w[0], -1);
        AVLDEL(kType, node);
        model.erase(it);
      } else {
        Key key = random_key();
        int found = find(tree, key);
        ASSERT_EQ(found != -1, model.count(key) == 1) << text(key);
        if (found != -1) {
          ASSERT_EQ(data_code(found), code(key));
        }
      }
      ASSERT_EQ(verify(tree, model), "");
      int count = 0;
      ANTDAT(kType, count);
      ASSERT_EQ(count, static_cast<int>(model.size()) + 1);
    }
    for (const Key& key : model) ASSERT_EQ(data_code(find(tree, key)), code(key));
    AVLDTR(kType, tree);
  }
}

namespace {

// A model file opened in a child process, with a tree of keys 10, 20, ..., 70 in it.
struct Corner {
  testkit::TempDir dir{"avlstop"};
  int tree = -1;
  std::vector<int> nodes;  // by key order
};

// Runs body on a fresh model file in a child process, which must stop with a system error naming
// routine after text; the message log tells.
void expect_stop(const std::function<void(Corner&)>& body, const std::string& routine,
                 const std::string& text) {
  SCOPED_TRACE(routine + ": " + text);
  Corner corner;
  EXPECT_EXIT(
      {
        if (!open_model(corner.dir, true)) PGSTOP(0);
        corner.tree = make_tree();
        for (int k = 10; k <= 70; k += 10) corner.nodes.push_back(insert(corner.tree, {k}));
        body(corner);
        PGSTOP(0);
      },
      ::testing::ExitedWithCode(1), "");
  auto log = testkit::lines_of(corner.dir.file("KORVAL.MLG"));
  EXPECT_NE(std::find(log.begin(), log.end(), "***** SYSTEM ERROR IN ROUTINE: " + routine + " *****"),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "      " + text), log.end());
}

}  // namespace

TEST(AvlStops, MisuseStopsNamingTheRoutine) {
  struct Case {
    std::function<void(Corner&)> body;
    std::string routine, text;
  } cases[] = {
      {[](Corner& c) { AVLDEL(kType, c.nodes[3]); }, "AVLDEL", "AVL NODE IS PART OF TREE"},
      {[](Corner& c) { AVLDEL(kType, c.nodes[0]); }, "AVLDEL", "AVL NODE IS PART OF TREE"},  // a leaf
      {[](Corner&) {
         std::array<std::int32_t, 1> key{};
         int count = 1;
         AVLKEY(kType, make_node({1, 2}), key, count);
       },
       "AVLKEY", "TOO MANY KEYS IN NODE"},
      {[](Corner& c) { AVLREM(kType, -1, c.tree); }, "AVLREM", "ARGUMENT TO AVL ROUTINE NONE"},
      {[](Corner& c) { AVLREM(kType, c.nodes[2], -1); }, "AVLREM", "AVL TREE DOES NOT EXIST"},
      {[](Corner& c) {
         int status = 0;
         AVLINI(kType, -1, c.tree, status);
       },
       "AVLINI", "ARGUMENT TO AVL ROUTINE NONE"},
      // A node of another tree would be linked into two.
      {[](Corner& c) {
         int other = make_tree(), status = 0;
         AVLINI(kType, c.nodes[5], other, status);
       },
       "AVLINI", "AVL NODE IS PART OF TREE"},
      // A node of no tree (or another tree) must not empty or damage this one.
      {[](Corner& c) { AVLREM(kType, make_node({99}), c.tree); }, "AVLREM", "TOGRIM ERROR"},
      {[](Corner& c) {
         int other = make_tree();
         AVLREM(kType, c.nodes[0], other);
       },
       "AVLREM", "TOGRIM ERROR"},
  };
  for (const Case& c : cases) expect_stop(c.body, c.routine, c.text);
}

TEST(AvlStops, CorruptNodesStopInsteadOfLooping) {
  // The tree of keys 10 .. 70 is (((10)20(30))40((50)60(70))).
  struct Case {
    std::function<void(Corner&)> body;
    std::string routine, text;
  } cases[] = {
      {[](Corner& c) {  // a left child naming its own parent: a cycle
         put_word(c.nodes[1], 2, c.nodes[3]);
         int first = 0;
         AVLFST(kType, first, c.tree);
       },
       "AVLFST", "TOGRIM ERROR"},
      {[](Corner& c) {  // a parent word naming another node
         put_word(c.nodes[4], 0, c.nodes[1]);
         AVLREM(kType, c.nodes[4], c.tree);
       },
       "AVLREM", "TOGRIM ERROR"},
      {[](Corner& c) {  // a key longer than the node
         put_word(c.nodes[2], 6, 1000);
         std::array<std::int32_t, 3> key{};
         int count = 3;
         AVLKEY(kType, c.nodes[2], key, count);
       },
       "AVLKEY", "TOGRIM ERROR"},
      {[](Corner& c) {  // a side word out of range
         put_word(c.nodes[2], 1, 7);
         int next = 0;
         AVLNXT(kType, c.nodes[2], next);
       },
       "AVLNXT", "TOGRIM ERROR"},
      {[](Corner& c) {  // a height that does not match a missing child
         put_word(c.nodes[6], 5, 3);
         int last = 0, found = 0;
         AVLSRC(kType, Key{75}, 1, last, found, c.tree);
       },
       "AVLSRC", "TOGRIM ERROR"},
      {[](Corner& c) {  // a child handle outside the type's data
         put_word(c.nodes[6], 3, 9999999);
         put_word(c.nodes[6], 5, 1);
         int status = 0;
         AVLINI(kType, make_node({80}), c.tree, status);
       },
       "BUFDAT", "ILLEGAL POINTER VALUE."},
      {[](Corner& c) {  // a tree head naming a node that is not the root
         int address = 0, length = 0;
         BUFDAT(kType, c.tree, address, length);
         PUINVA(address, 0, length, c.nodes[0]);
         int first = 0;
         AVLFST(kType, first, c.tree);
       },
       "AVLFST", "TOGRIM ERROR"},
  };
  for (const Case& c : cases) expect_stop(c.body, c.routine, c.text);
}
