// Re-keying and deleting many instances at once: CNGKYS leaves the key list, the key words and
// the data space word for word as CNGKEY of each pair in turn leaves them (swaps, numbers that
// collide on the way, equal keys, pairs given twice, lists across records with free entries behind
// the live ones), keeps that through a save and reopen and rolls back after a crash; its stops;
// DELDTS leaves what DELDAT of each instance in turn leaves, and stops where that sequence stops;
// NEWDTS leaves what NEWDAT of each instance in turn leaves; PNODNS leaves the node sequence as
// PNODNO of each node in turn does, and linking an element at its nodes in one go leaves what
// NEWNEL at each node in turn leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "modeldb/fsstate.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/stops.h"
#include "tests/modeldb/fsfixture.h"
#include "tests/modeldb/pgfixture.h"

using namespace korval;

namespace {

using Order = std::vector<std::pair<int, int>>;

// The directory word before a type's entry in the current directory.
int entry_offset(int type) {
  bool found = false;
  int offset = 0, status = 0;
  FNDTYP(type, found, offset, status);
  EXPECT_TRUE(found);
  return offset;
}

// The counts, every word of each key list and every word of the data space of a type, read
// record by record.
std::vector<std::int32_t> image(int type, int keys) {
  const int offset = entry_offset(type);
  std::vector<std::int32_t> out;
  for (int j : {3, 5, 7}) out.push_back(dir_word(offset + j));
  for (int key = 0; key <= keys; ++key) {
    int first = 0, last = 0, highest = 0, created = 0, deleted = 0;
    GTRNGE(offset, key, first, last, highest, created, deleted);
    for (int position = 1; position <= highest; position += kRecordWords) {
      int address = 0, buffer = 0;
      GDAREC(position, first, last, highest, address, buffer);
      const int words = std::min(kRecordWords, highest - position + 1);
      out.insert(out.end(), &pool_word(address), &pool_word(address) + words);
    }
  }
  return out;
}

// The (key, pointer) pairs of key list key in key order.
Order in_key_order(int type, int key) {
  int count = 0;
  ANTDAT(type, count);
  Order out;
  for (int s = 1; s <= count; ++s) {
    int value = 0;
    int p = GPTSEQ(type, key, s, value);
    out.emplace_back(value, p);
  }
  return out;
}

int key_of(int type, int pointer, int key) {
  int value = 0;
  GVAKEY(type, pointer, key, value);
  return value;
}

class Rekey : public fstest::FileSystem {
 protected:
  void SetUp() override {
    start();
    new_model();
  }

  // Writes everything back, closes the file and opens it again in a fresh program.
  void reopen() {
    CLSFIL(fstest::kUnit, -1);
    int iostat = 0;
    CLSUNI(fstest::kUnit, iostat);
    start();
    open("OLD");
    make_current(1);
  }

  void declare(int type, int keys, bool links) {
    int status = -99;
    NEWTYP(type, 1, true, true, links, false, keys, false, status);
    ASSERT_EQ(status, 0);
  }

  int create(int type, int n) {
    int status = -99;
    int p = NEWDAT(type, n, status);
    EXPECT_EQ(status, 0);
    return p;
  }

  // Twin types a and b declared alike, each with the same count instances of 1 to 4 data words;
  // their pointers shuffled, of which the first deleted ones are deleted in both again.
  std::vector<int> twins(int a, int b, int keys, bool links, int count, int deleted, std::mt19937& rng) {
    declare(a, keys, links);
    declare(b, keys, links);
    std::vector<int> made;
    for (int i = 0; i < count; ++i) {
      int n = 1 + static_cast<int>(rng() % 4);  // blocks of four sizes
      made.push_back(create(a, n));
      EXPECT_EQ(create(b, n), made.back());
    }
    std::shuffle(made.begin(), made.end(), rng);
    for (int i = 0; i < deleted; ++i) {
      DELDAT(a, made[static_cast<std::size_t>(i)]);
      DELDAT(b, made[static_cast<std::size_t>(i)]);
    }
    return made;
  }
};

// The shapes of a batch of changes.
enum class Shape {
  kSwaps,        // pairs of instances swap their keys
  kPermutation,  // every live instance gets a new place in 1 ... live
  kSubset,       // a tenth of them shuffle their keys among themselves
  kSmallRange,   // keys from 0 to 5, some instances given twice, some their own key again
};

// The batch of a shape for the live instances of type in key list key.
void batch(Shape shape, int type, int key, std::mt19937& rng, std::vector<int>& pointers,
           std::vector<int>& values) {
  Order order = in_key_order(type, key);
  std::vector<int> live;
  for (const auto& [value, p] : order) live.push_back(p);
  std::shuffle(live.begin(), live.end(), rng);
  const std::size_t n = live.size();
  auto add = [&](int p, int v) {
    pointers.push_back(p);
    values.push_back(v);
  };
  switch (shape) {
    case Shape::kSwaps:
      for (std::size_t i = 0; i + 1 < n; i += 2) {
        int a = live[i], b = live[i + 1];
        int ka = key_of(type, a, key), kb = key_of(type, b, key);
        add(a, kb);
        add(b, ka);
      }
      break;
    case Shape::kPermutation: {
      std::vector<int> numbers(n);
      std::iota(numbers.begin(), numbers.end(), 1);
      std::shuffle(numbers.begin(), numbers.end(), rng);
      for (std::size_t i = 0; i < n; ++i) add(live[i], numbers[i]);
      break;
    }
    case Shape::kSubset: {
      std::vector<int> subset(live.begin(), live.begin() + static_cast<long>(n / 10));
      std::vector<int> keys;
      for (int p : subset) keys.push_back(key_of(type, p, key));
      std::shuffle(keys.begin(), keys.end(), rng);
      for (std::size_t i = 0; i < subset.size(); ++i) add(subset[i], keys[i]);
      break;
    }
    case Shape::kSmallRange: {
      std::vector<int> given;
      for (std::size_t i = 0; i < n; ++i) {
        given.push_back(live[i]);
        if (i % 4 == 0) given.push_back(live[i]);  // given twice: the last one counts
      }
      std::shuffle(given.begin(), given.end(), rng);
      // A third keep their key, which still moves them behind their equals.
      for (int p : given) add(p, rng() % 3 == 0 ? key_of(type, p, key) : static_cast<int>(rng() % 6));
      break;
    }
  }
}

TEST_F(Rekey, BatchLeavesWhatKeyChangesOneByOneLeave) {
  struct Case {
    const char* name;
    int keys;
    bool links;
    int count, deleted, key;
    Shape shape;
  } cases[] = {
      {"swaps", 1, false, 50, 5, 1, Shape::kSwaps},
      {"equal keys, repeats, own keys, second list", 2, true, 60, 8, 2, Shape::kSmallRange},
      {"a permutation across two records", 1, false, 12000, 300, 1, Shape::kPermutation},
      {"a shuffled subset across records", 2, true, 12000, 0, 1, Shape::kSubset},
  };
  int a = 400, b = 401;
  unsigned seed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a += 2;
    b += 2;
    std::mt19937 rng(++seed);
    twins(a, b, c.keys, c.links, c.count, c.deleted, rng);
    if (c.shape == Shape::kSmallRange) {  // equal keys before the batch too
      for (const auto& [value, p] : in_key_order(a, c.key)) {
        int v = static_cast<int>(rng() % 6);
        CNGKEY(a, p, c.key, v);
        CNGKEY(b, p, c.key, v);
      }
    }
    SAVFIL();  // clean buffers: what the batch changes must be marked to reach the file
    std::vector<int> pointers, values;
    batch(c.shape, a, c.key, rng, pointers, values);
    ASSERT_FALSE(pointers.empty());
    const Order untouched = c.keys > 1 ? in_key_order(b, 3 - c.key) : Order{};

    for (std::size_t i = 0; i < pointers.size(); ++i) CNGKEY(a, pointers[i], c.key, values[i]);
    CNGKYS(b, c.key, pointers, values);
    ASSERT_EQ(image(a, c.keys), image(b, c.keys));

    // Not two no-ops that agree: the keys are the last ones given, in order.
    Order order = in_key_order(b, c.key);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(),
                               [](const auto& x, const auto& y) { return x.first < y.first; }));
    std::set<int> later;
    for (std::size_t i = pointers.size(); i-- > 0;) {
      if (later.insert(pointers[i]).second) {
        EXPECT_EQ(key_of(b, pointers[i], c.key), values[i]);
      }
    }
    if (c.keys > 1) {
      EXPECT_EQ(in_key_order(b, 3 - c.key), untouched);
    }

    reopen();
    EXPECT_EQ(in_key_order(b, c.key), order);
    ASSERT_EQ(image(a, c.keys), image(b, c.keys));
    // Lookup by key finds the last of equal keys, as in a list that CNGKEY built.
    for (const auto& [value, p] : order) {
      int sequence = 0;
      EXPECT_EQ(GPTKEY(b, c.key, value, sequence), GPTKEY(a, c.key, value, sequence));
    }
  }
}

TEST_F(Rekey, ACrashAfterABatchRollsBackToTheSavePoint) {
  declare(420, 1, false);
  std::vector<int> made;
  for (int i = 0; i < 12000; ++i) made.push_back(create(420, 1));
  SAVFIL();
  const std::vector<std::int32_t> saved = image(420, 1);
  std::vector<int> numbers(made.size());
  std::iota(numbers.begin(), numbers.end(), 1);
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
  CNGKYS(420, 1, made, numbers);
  ASSERT_NE(image(420, 1), saved);
  // A pool of a few buffers has written changed records over saved ones by now.
  if (fs_state().nbuf < 8) {
    EXPECT_TRUE(std::filesystem::exists(journal()));
  }
  crash();
  open("OLD");
  make_current(1);
  EXPECT_EQ(image(420, 1), saved);
}

// What the emergency save of a stopping batch compares the type with.
std::vector<std::int32_t> image_before;

// The emergency save of the stop cases: says whether type 430 is as it was before the batch.
void report_unchanged() {
  std::fprintf(stderr, image(430, 1) == image_before ? "KEYS UNCHANGED\n" : "KEYS CHANGED\n");
}

TEST_F(Rekey, BatchStopsAsKeyChangesStopAndBeforeAnythingChanges) {
  declare(430, 1, false);
  declare(431, 0, false);
  std::vector<int> p;
  for (int i = 0; i < 5; ++i) p.push_back(create(430, 2));
  const int bare = create(431, 2);
  DELDAT(430, p[3]);
  DELDAT(430, p[1]);
  const std::string dead = std::to_string(p[3]);
  const std::vector<int> one = {p[0]};
  struct Stop {
    const char* name;
    std::function<void()> spoil;
    std::function<void()> act;
    std::string pattern;
  };
  const std::vector<int> none = {};
  // The live entries are p0, p2, p4; p2's entry (the second) is made to name another pointer.
  auto spoil_entry = [] {
    int first = 0, last = 0, highest = 0, created = 0, deleted = 0, address = 0, buffer = 0;
    GTRNGE(entry_offset(430), 1, first, last, highest, created, deleted);
    GDAREC(2 * 2, first, last, highest, address, buffer);
    pool_word(address) = 77;
  };
  const Stop stops[] = {
      {"missing type", [] {}, [&] { CNGKYS(99, 1, one, one); },
       "ROUTINE: CNGKYS .*DATA-TYPE +99 DOES NOT EXIST"},
      {"key number", [] {}, [&] { CNGKYS(430, 2, one, one); },
       "ROUTINE: CNGKYS .*DATA-TYPE +430: ILLEGAL SEARCH-KEY."},
      {"key of a keyless type", [] {}, [&] { CNGKYS(431, 1, std::vector<int>{bare}, one); },
       "ROUTINE: CNGKYS .*DATA-TYPE +431: ILLEGAL SEARCH-KEY."},
      // The first dead pointer in the given order, not the lowest, behind live ones that come first.
      {"dead pointers", [] {},
       [&] {
         CNGKYS(430, 1, std::vector<int>{p[4], p[0], p[3], p[1]}, std::vector<int>{1, 2, 3, 4});
       },
       "ROUTINE: CNGKYS .*POINTER +" + dead + ":.*ATTEMPT TO ACCESS DELETED DATA-INSTANCE."},
      {"pointer inside a block", [] {},
       [&] {
         CNGKYS(430, 1, std::vector<int>{p[2], p[0] + 1}, std::vector<int>{1, 2});
       },
       "ROUTINE: CNGKYS .*ILLEGAL POINTER VALUE."},
      {"key entry lost", spoil_entry,
       [&] {
         CNGKYS(430, 1, std::vector<int>{p[4], p[2]}, std::vector<int>{9, 1});
       },
       "ROUTINE: CNGKYS.*DATA-TYPE +430: ERROR IN SEARCH-KEY"},
      {"pairs of unequal length", [] {},
       [&] {
         CNGKYS(430, 1, std::vector<int>{p[0], p[2]}, one);
       },
       "ROUTINE: CNGKYS"},
  };
  for (const Stop& c : stops) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(fstest::must_stop([&] {
                  c.spoil();
                  image_before = image(430, 1);
                  set_emergency_save_hook(report_unchanged);
                  c.act();
                }),
                ::testing::ExitedWithCode(1), c.pattern + ".*KEYS UNCHANGED");
  }
  // No pairs: nothing to do.
  const std::vector<std::int32_t> before = image(430, 1);
  CNGKYS(430, 1, none, none);
  EXPECT_EQ(image(430, 1), before);
}

// ---- Deleting many ----

TEST_F(Rekey, BatchDeletionLeavesWhatDeletingOneByOneLeaves) {
  struct Case {
    const char* name;
    int keys;
    bool links;
    int count, freed_before, deleted;
    bool in_storage_order;
  } cases[] = {
      {"a few of one list, free blocks of several sizes before", 1, true, 60, 10, 7, false},
      {"most of two lists across records, in storage order", 2, false, 12000, 0, 9000, true},
      {"a shuffled half across records, free blocks before", 1, false, 12000, 500, 6000, false},
      {"every instance", 2, true, 300, 20, 280, false},
      {"a type without keys", 0, true, 200, 10, 100, false},
  };
  int a = 440, b = 441;
  unsigned seed = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a += 2;
    b += 2;
    std::mt19937 rng(++seed);
    const std::vector<int> made = twins(a, b, c.keys, c.links, c.count, c.freed_before, rng);
    std::vector<int> doomed(made.begin() + c.freed_before, made.begin() + c.freed_before + c.deleted);
    if (c.in_storage_order) std::sort(doomed.begin(), doomed.end());
    SAVFIL();  // clean buffers: what the batch changes must be marked to reach the file

    for (int p : doomed) DELDAT(a, p);
    if (!DELDTS(b, doomed)) {
      EXPECT_EQ(c.keys, 0);  // one by one is as fast there
      for (int p : doomed) DELDAT(b, p);
    }
    ASSERT_EQ(image(a, c.keys), image(b, c.keys));
    int live = 0;
    ANTDAT(b, live);
    EXPECT_EQ(live, c.count - c.freed_before - c.deleted);
    for (int p : doomed) EXPECT_FALSE(LIVDAT(b, p));
    // The freed blocks are taken again in the same order.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(create(b, 1 + i % 3), create(a, 1 + i % 3));

    reopen();
    ASSERT_EQ(image(a, c.keys), image(b, c.keys));
  }
}

// ---- Creating many ----

TEST_F(Rekey, BatchCreationLeavesWhatCreatingOneByOneLeaves) {
  struct Case {
    const char* name;
    int keys;
    bool links;
    int words, count, freed_before;
  } cases[] = {
      {"no keys: blocks behind the high-water mark across records", 0, false, 3, 12000, 0},
      {"no keys, free blocks taken first", 0, false, 2, 3000, 40},
      {"keys", 1, false, 4, 5000, 0},
      {"list links", 0, true, 1, 5000, 0},
  };
  int a = 460, b = 461;
  unsigned seed = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a += 2;
    b += 2;
    std::mt19937 rng(++seed);
    const std::vector<int> before = twins(a, b, c.keys, c.links, c.freed_before + 10, c.freed_before, rng);
    SAVFIL();
    std::vector<int> one_by_one;
    for (int i = 0; i < c.count; ++i) one_by_one.push_back(create(a, c.words));
    std::vector<int> batched;
    while (static_cast<int>(batched.size()) < c.count) {
      std::vector<int> some(std::min<std::size_t>(1 + rng() % 7, c.count - batched.size()), -2);
      std::vector<InstancePlace> places(some.size());
      int status = -99;
      ASSERT_EQ(NEWDTS(b, c.words, some, status, places), static_cast<int>(some.size()));
      EXPECT_EQ(status, 0);
      // Each place handed back that still holds is where BUFDAT finds the instance.
      for (std::size_t i = 0; i < some.size(); ++i) {
        if (!place_holds(places[i])) continue;
        int address = 0, length = 0;
        BUFDAT(b, some[i], address, length);
        ASSERT_EQ(address, places[i].address) << some[i];
        ASSERT_EQ(length, places[i].length) << some[i];
      }
      batched.insert(batched.end(), some.begin(), some.end());
    }
    EXPECT_EQ(batched, one_by_one);
    ASSERT_EQ(image(a, c.keys), image(b, c.keys));
    for (int p : batched) {
      int address = 0, length = 0;
      BUFDAT(b, p, address, length);  // what NEWDTS left for BUFDAT is the instance's
      EXPECT_EQ(length, c.words);
      if (c.keys == 0) {
        EXPECT_EQ(pool_word(address - 1), p);  // the pointer word before data word 0
      }
    }
    reopen();
    ASSERT_EQ(image(a, c.keys), image(b, c.keys));
  }
}

// What the emergency save of a stopping batch reports: which of the given instances are gone.
std::vector<int> batch_given;

void report_gone() {
  std::string gone;
  for (int p : batch_given) gone += LIVDAT(450, p) ? "-" : "X";
  std::fprintf(stderr, "GONE %s\n", gone.c_str());
}

TEST_F(Rekey, BatchDeletionStopsWhereDeletingOneByOneStops) {
  declare(450, 1, true);
  std::vector<int> p;
  for (int i = 0; i < 6; ++i) p.push_back(create(450, 2));
  DELDAT(450, p[5]);
  struct Stop {
    const char* name;
    std::vector<int> given;
    std::string pattern;
  };
  const Stop stops[] = {
      {"an instance given twice",
       {p[0], p[2], p[0], p[3]},
       "ROUTINE: DELDAT.*DELETED DATA-INSTANCE.*GONE XXX-"},
      {"a dead instance last", {p[1], p[3], p[5]}, "ROUTINE: DELDAT.*DELETED DATA-INSTANCE.*GONE XXX"},
      {"a pointer inside a block", {p[4], p[1] + 1, p[2]}, "ROUTINE: DELDAT.*GONE XX-"},
  };
  for (const Stop& c : stops) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(fstest::must_stop([&] {
                  batch_given = c.given;
                  set_emergency_save_hook(report_gone);
                  if (!DELDTS(450, c.given))
                    for (int q : c.given) DELDAT(450, q);
                }),
                ::testing::ExitedWithCode(1), c.pattern);
  }
}

// ---- Nodes ----

class NodeNumbers : public pgtest::InSuperelement<7> {
 protected:
  // n nodes made in superelement type, which is current afterwards.
  static std::vector<int> make_nodes(int type, int n) {
    int status = -99;
    if (type != 7) {
      NEWSEL(type, 0, status);
      EXPECT_EQ(status, 0);
    }
    select(type);
    std::vector<int> nodes;
    for (int k = 1; k <= n; ++k) {
      int node = IPNONE;
      const std::array<float, 3> xyz = {static_cast<float>(k), 0.0F, 0.0F};
      NEWNOD({1, 0, k}, xyz, node, status);
      EXPECT_EQ(status, 0);
      nodes.push_back(node);
    }
    return nodes;
  }

  // The current superelement's nodes: (number, node) in sequence order, then the storage order
  // and the node found by each key.
  static std::vector<int> view(int n) {
    std::vector<int> out;
    for (int k = 1; k <= n; ++k) {
      int node = IPNONE, number = 0;
      GSQNOD(k, node);
      GNODID(node, 201, number);
      out.push_back(number);
      out.push_back(node);
    }
    int node = IPNONE;
    for (GFINOD(node); node != IPNONE; GNXNOD(node, node)) out.push_back(node);
    for (int k = 1; k <= n; ++k) {
      GIPNOD({1, 0, k}, node);
      out.push_back(node);
    }
    return out;
  }
};

TEST_F(NodeNumbers, BatchNumbersAsNumberingEachNodeInTurn) {
  constexpr int kNodes = 3000;
  const std::vector<int> nodes = make_nodes(7, kNodes);
  ASSERT_EQ(make_nodes(8, kNodes), nodes);
  std::mt19937 rng(11);
  // The optimiser's case, a permutation; then swaps with one node given twice and a number
  // shared by two nodes.
  std::vector<int> permutation(kNodes);
  std::iota(permutation.begin(), permutation.end(), 1);
  std::shuffle(permutation.begin(), permutation.end(), rng);
  std::vector<int> given = nodes, numbers = permutation;
  given.insert(given.end(), {nodes[5], nodes[9], nodes[9], nodes[17], nodes[100]});
  numbers.insert(numbers.end(), {permutation[9], permutation[5], 4, permutation[100], 4});
  for (std::size_t size : {static_cast<std::size_t>(kNodes), given.size()}) {
    SCOPED_TRACE(size);
    const std::span<const int> g(given.data(), size), v(numbers.data(), size);
    select(7);
    for (std::size_t i = 0; i < size; ++i) PNODNO(g[i], v[i]);
    const std::vector<int> one_by_one = view(kNodes);
    select(8);
    PNODNS(g, v);
    EXPECT_EQ(view(kNodes), one_by_one);
  }
  int number = 0;
  GNODID(nodes[9], 201, number);
  EXPECT_EQ(number, 4);
  const std::vector<int> kept = view(kNodes);
  reopen_here();
  select(8);
  EXPECT_EQ(view(kNodes), kept);
}

TEST_F(NodeNumbers, LinkingAnElementAtItsNodesAsLinkingEachNodeInTurn) {
  constexpr int kNodes = 4000;
  const std::vector<int> nodes = make_nodes(7, kNodes);
  ASSERT_EQ(make_nodes(8, kNodes), nodes);
  const NodeLayout& l = pg_layouts().node;
  std::mt19937 rng(3);
  // Elements of 1 to 8 nodes, some named twice in one element, some lists with gaps (IPNONE).
  std::vector<std::vector<int>> elements;
  for (int e = 0; e < 3000; ++e) {
    std::vector<int> list;
    for (std::size_t k = 1 + rng() % 8; k > 0; --k) list.push_back(nodes[rng() % kNodes]);
    if (e % 5 == 0) list.push_back(list.front());
    if (e % 7 == 0) list.insert(list.begin() + 1, IPNONE);
    elements.push_back(list);
  }
  int status = -99;
  select(7);
  for (std::size_t e = 0; e < elements.size(); ++e)
    for (int node : elements[e])
      if (node != IPNONE) {
        NEWNEL(node, 100 + static_cast<int>(e), status);
        ASSERT_EQ(status, 0);
      }
  const std::vector<std::int32_t> node_words = image(l.type, 1), link_words = image(l.link_type, 0);
  select(8);
  for (std::size_t e = 0; e < elements.size(); ++e) {
    link_element_nodes(elements[e], 100 + static_cast<int>(e), status);
    ASSERT_EQ(status, 0);
  }
  EXPECT_EQ(image(l.type, 1), node_words);
  EXPECT_EQ(image(l.link_type, 0), link_words);
  // Each node's chain names its elements, newest first.
  int element = IPNONE;
  GNODIP(elements.back().front(), 1, 22, element);
  EXPECT_EQ(element, 100 + static_cast<int>(elements.size()) - 1);
}

}  // namespace
