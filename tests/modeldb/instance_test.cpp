// Data instances: creation, deletion and reuse of blocks, size classes, walks,
// key lists, accessors, the status stops, corrupt files, deletion with an
// heir, and a random mix of operations checked against a model across saves
// and reopens.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "modeldb/fsstate.h"
#include "modeldb/togrim.h"
#include "support/files.h"
#include "support/messages.h"
#include "tests/modeldb/fsfixture.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;

namespace {

constexpr int kUnit = 12;
constexpr int kLogUnit = 40;

// Echoed message lines: kept for the test and written to standard error, where a death test
// finds them.
std::vector<std::string> echoed;
void note_line(int, std::string_view text) {
  echoed.emplace_back(text);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

// A header layout: length word, pointer word, list links, key count.
struct Layout {
  bool length_word = true, pointer_word = true, links = false;
  int keys = 0;
  int h() const { return (length_word ? 1 : 0) + (pointer_word ? 1 : 0) + keys + (links ? 2 : 0); }
  int block(int n) const { return h() > 0 ? std::max(4, n + h() + 1) : n; }
};

class Instances : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    testkit::start_messages(kLogUnit, kLogUnit);
    set_log_comment_hook(note_line);
    echoed.clear();
    reset_togrim();
    TOGRIM(4, 4, 4, 4, 4, 8);
    open("NEW");
    int status = -99;
    NITFIL(kUnit, -1, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(NEWDIR(kUnit, -1, 0, status), 1);
    current();
  }
  void TearDown() override {
    int iostat = 0;
    CLSUNI(kUnit, iostat);
    reset_togrim();
    set_log_comment_hook(nullptr);
    testkit::reset_base();
  }

  void open(std::string_view status) {
    int iostat = -1;
    OPNDAF(kUnit, dir_.prefix(), "MODEL", ".MOD", status, kRecordWords, iostat);
    ASSERT_EQ(iostat, 0);
  }
  void current() {
    int owner = 0, previous = 0, next = 0, status = -99;
    CURDIR(kUnit, -1, 1, owner, previous, next, status);
    ASSERT_EQ(status, 0);
  }
  // Writes everything back, closes the file and opens it again as an old one.
  void reopen() {
    CLSFIL(kUnit, -1);
    int iostat = 0;
    CLSUNI(kUnit, iostat);
    open("OLD");
    current();
  }
  void declare(int type, const Layout& l) {
    int status = -99;
    NEWTYP(type, 1, l.length_word, l.pointer_word, l.links, false, l.keys, false, status);
    ASSERT_EQ(status, 0);
  }
  int create(int type, int n) {
    int status = -99;
    int p = NEWDAT(type, n, status);
    EXPECT_EQ(status, 0);
    return p;
  }

  testkit::TempDir dir_{"instance"};
};

// The directory word before a type's entry.
int entry_offset(int type) {
  bool found = false;
  int offset = 0, status = 0;
  FNDTYP(type, found, offset, status);
  EXPECT_TRUE(found);
  return offset;
}

// Word j of a type's directory entry (3 created, 5 deleted, 7 high-water mark).
std::int32_t& entry_word(int type, int j) {
  return dir_word(entry_offset(type) + j);
}

// The pool word at a position of a type's data space (key 0) or key list; valid until the next call.
std::int32_t& space_word(int type, int key, int position) {
  int first = 0, last = 0, highest = 0, created = 0, deleted = 0, address = 0, buffer = 0;
  GTRNGE(entry_offset(type), key, first, last, highest, created, deleted);
  GDAREC(position, first, last, highest, address, buffer);
  return pool_word(address);
}

// The live pointers in walk order.
std::vector<int> walk(int type) {
  std::vector<int> out;
  for (int p = GPTNXT(type, 1); p != -1; p = GPTNXT(type, p)) out.push_back(p);
  return out;
}

// The (key, pointer) pairs of key list key in key order.
std::vector<std::pair<int, int>> in_key_order(int type, int key) {
  int count = 0;
  ANTDAT(type, count);
  std::vector<std::pair<int, int>> out;
  for (int s = 1; s <= count; ++s) {
    int value = 0;
    int p = GPTSEQ(type, key, s, value);
    out.emplace_back(value, p);
  }
  return out;
}

// ---- Creation, deletion and reuse ----

TEST_F(Instances, BlocksFollowTheDummyAndADeletedBlockIsReusedWhole) {
  const Layout l{true, true, true, 2};  // h = 6
  declare(10, l);
  EXPECT_EQ(walk(10), std::vector<int>{});  // no data yet
  int a = create(10, 3);
  int b = create(10, 3);
  int c = create(10, 10);
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, 6 + l.block(3));
  EXPECT_EQ(c, b + l.block(3));
  EXPECT_EQ(entry_word(10, 7), c + l.block(10) - 1);  // high-water mark
  EXPECT_EQ(space_word(10, 0, 1 + 4), c);             // the dummy names the last block

  int address = 0, length = 0;
  BUFDAT(10, b, address, length);
  EXPECT_EQ(length, 3);
  PUINVA(address, 0, length, 77);

  DELDAT(10, b);
  int count = -1;
  ANTDAT(10, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(walk(10), (std::vector<int>{a, c}));
  EXPECT_EQ(space_word(10, 0, b), -l.block(3));

  // A smaller request takes the freed block whole, with zeroed data and keys that continue.
  int d = create(10, 1);
  EXPECT_EQ(d, b);
  EXPECT_EQ(space_word(10, 0, d), l.block(3));
  EXPECT_EQ(walk(10), (std::vector<int>{a, d, c}));
  BUFDAT(10, d, address, length);
  EXPECT_EQ(length, 1);
  std::int32_t v = -1;
  GEINVA(address, 0, length, v);
  EXPECT_EQ(v, 0);
  for (int key : {1, 2}) {
    int value = 0;
    GVAKEY(10, d, key, value);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(in_key_order(10, key), (std::vector<std::pair<int, int>>{{1, a}, {3, c}, {4, d}}));
  }
  // No free block is large enough: new space.
  EXPECT_EQ(create(10, 5), c + l.block(10));

  // The instance list runs from the newest to the oldest through the dummy.
  std::vector<int> forward;
  for (int p = space_word(10, 0, 1 + 1); p != 1 && forward.size() < 5; p = space_word(10, 0, p + 1))
    forward.push_back(p);
  EXPECT_EQ(forward, (std::vector<int>{c + l.block(10), d, c, a}));
  std::vector<int> backward;
  for (int p = space_word(10, 0, 1 + 2); p != 1 && backward.size() < 5; p = space_word(10, 0, p + 2))
    backward.push_back(p);
  EXPECT_EQ(backward, (std::vector<int>{a, c, d, c + l.block(10)}));
}

TEST_F(Instances, WalkSkipsFreeBlocksAndEndsAtTheHighWaterMark) {
  declare(20, Layout{true, false, false, 0});
  EXPECT_EQ(GPTNXT(20, 1), -1);
  std::vector<int> p;
  for (int i = 0; i < 6; ++i) p.push_back(create(20, 1 + i));
  DELDAT(20, p[0]);
  DELDAT(20, p[2]);
  DELDAT(20, p[3]);
  DELDAT(20, p[5]);
  EXPECT_EQ(walk(20), (std::vector<int>{p[1], p[4]}));
  EXPECT_EQ(GPTNXT(20, p[4]), -1);
  DELDAT(20, p[1]);
  DELDAT(20, p[4]);
  EXPECT_EQ(GPTNXT(20, 1), -1);  // only the dummy and free blocks
  int count = -1;
  ANTDAT(20, count);
  EXPECT_EQ(count, 0);
}

TEST_F(Instances, ABlockThatDoesNotFitStartsTheNextRecordAndTheBlockBeforeItGrows) {
  const Layout l{true, false, false, 0};  // h = 1: e = n + 2
  declare(30, l);
  // The first instance takes a whole record: the dummy covers record 1 behind its 5 words.
  int a = create(30, kRecordWords - 2);
  EXPECT_EQ(a, kRecordWords + 1);
  EXPECT_EQ(space_word(30, 0, 1), kRecordWords);
  EXPECT_EQ(GPTNXT(30, 1), a);
  int address = 0, length = 0;
  BUFDAT(30, a, address, length);
  PUINVA(address, length - 1, length, 123);  // the record's last word
  // The next block fits behind it; the one after that does not and pushes its size to the end.
  int b = create(30, 100);
  EXPECT_EQ(b, 2 * kRecordWords + 1);
  EXPECT_EQ(space_word(30, 0, a), kRecordWords);
  int c = create(30, kRecordWords - 100);
  EXPECT_EQ(c, 3 * kRecordWords + 1);
  EXPECT_EQ(space_word(30, 0, b), kRecordWords);
  EXPECT_EQ(entry_word(30, 7), c + kRecordWords - 100 + 1);
  reopen();
  EXPECT_EQ(walk(30), (std::vector<int>{a, b, c}));
  BUFDAT(30, a, address, length);
  std::int32_t v = 0;
  GEINVA(address, length - 1, length, v);
  EXPECT_EQ(v, 123);
  EXPECT_EQ(space_word(30, 0, 1 + 4), c);
}

// ---- Size classes ----

// The free blocks of a keyless type by class: (size, blocks head first), read from the dummy on.
std::vector<std::pair<int, std::vector<int>>> size_classes(int type) {
  std::vector<std::pair<int, std::vector<int>>> out;
  for (int head = space_word(type, 0, 1 + 3); head != -1 && out.size() < 50;
       head = space_word(type, 0, head + 2)) {
    int size = space_word(type, 0, head + 1);
    std::vector<int> blocks;
    for (int b = head; b != -1 && blocks.size() < 50; b = space_word(type, 0, b + 3)) {
      EXPECT_EQ(space_word(type, 0, b), -size) << b;
      EXPECT_EQ(space_word(type, 0, b + 1), size) << b;
      blocks.push_back(b);
    }
    out.emplace_back(size, blocks);
  }
  return out;
}

TEST_F(Instances, FreeBlocksOfAKeylessTypeFormAscendingSizeClasses) {
  const Layout l{true, false, false, 0};  // e = max(4, n + 2)
  declare(40, l);
  std::map<int, int> at;  // instance number -> pointer
  const int sizes[] = {2, 5, 2, 10, 5, 2, 1};
  for (int i = 0; i < 7; ++i) at[i + 1] = create(40, sizes[i]);
  EXPECT_EQ(at[2], 10);
  EXPECT_EQ(at[4], 21);
  using Classes = std::vector<std::pair<int, std::vector<int>>>;
  struct Step {
    int deleted;
    Classes expected;
  };
  const Step deletes[] = {
      {2, {{7, {10}}}},
      {4, {{7, {10}}, {12, {21}}}},
      {1, {{4, {6}}, {7, {10}}, {12, {21}}}},      // a new smallest class
      {5, {{4, {6}}, {7, {10, 33}}, {12, {21}}}},  // second block of its class
      {3, {{4, {6, 17}}, {7, {10, 33}}, {12, {21}}}},
      {6, {{4, {6, 40, 17}}, {7, {10, 33}}, {12, {21}}}},  // again right behind the head
  };
  for (const Step& s : deletes) {
    SCOPED_TRACE(s.deleted);
    DELDAT(40, at[s.deleted]);
    EXPECT_EQ(size_classes(40), s.expected);
  }
  struct Take {
    int n, pointer;
    Classes expected;
  };
  const Take takes[] = {
      {2, 6, {{4, {40, 17}}, {7, {10, 33}}, {12, {21}}}},  // the head goes, the next inherits the chain
      {3, 10, {{4, {40, 17}}, {7, {33}}, {12, {21}}}},     // e = 5: the first class of size >= 5
      {8, 21, {{4, {40, 17}}, {7, {33}}}},                 // the last class goes
      {20, 48, {{4, {40, 17}}, {7, {33}}}},                // nothing fits: new space
      {1, 40, {{4, {17}}, {7, {33}}}},
      {2, 17, {{7, {33}}}},  // the first class goes
  };
  for (const Take& t : takes) {
    SCOPED_TRACE(t.n);
    EXPECT_EQ(create(40, t.n), t.pointer);
    EXPECT_EQ(size_classes(40), t.expected);
    int address = 0, length = 0;
    BUFDAT(40, t.pointer, address, length);
    std::vector<std::int32_t> words(static_cast<std::size_t>(t.n), -1);
    GEINAR(address, 0, length, words, t.n);
    EXPECT_EQ(words, std::vector<std::int32_t>(static_cast<std::size_t>(t.n), 0));  // no chain words left
  }
  int count = -1;
  ANTDAT(40, count);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(entry_word(40, 5), 1);
  reopen();
  EXPECT_EQ(size_classes(40), (Classes{{7, {33}}}));
}

// A free block that grows to the record end (the next block starts a new record) keeps its size
// class or free entry under the size it was freed with, and is reused whole, still reaching the
// next record. Blocks: A from 6, E of 300 words, B of 12 words ending 500 words before the record
// end.
TEST_F(Instances, AFreeBlockGrownToTheRecordEndStaysInItsClassAndIsReusedWhole) {
  struct Case {
    int type;
    Layout layout;
  } cases[] = {{45, Layout{true, false, false, 0}}, {46, Layout{true, false, false, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    declare(c.type, c.layout);
    auto words_for = [&c](int block) { return block - c.layout.h() - 1; };
    int a = create(c.type, words_for(kRecordWords - 500 - 312 - 5));
    int e = create(c.type, words_for(300));
    int b = create(c.type, words_for(12));
    ASSERT_EQ(a, 6);
    ASSERT_EQ(b + 12, kRecordWords - 500 + 1);
    DELDAT(c.type, e);
    DELDAT(c.type, b);
    // Nothing free holds 600 words: the block starts the next record and the free B grows.
    EXPECT_EQ(create(c.type, words_for(600)), kRecordWords + 1);
    EXPECT_EQ(space_word(c.type, 0, b), -512);
    if (c.layout.keys == 0) {
      EXPECT_EQ(space_word(c.type, 0, b + 1), 12);  // its class
    }
    // Still nothing holds 600 words.
    EXPECT_EQ(create(c.type, words_for(600)), kRecordWords + 601);
    // A 12-word request takes B whole: the walk goes on from it to the next record.
    EXPECT_EQ(create(c.type, words_for(12)), b);
    EXPECT_EQ(space_word(c.type, 0, b), 512);
    EXPECT_EQ(walk(c.type), (std::vector<int>{a, b, kRecordWords + 1, kRecordWords + 601}));
    // Freed again it counts with its grown size.
    DELDAT(c.type, b);
    if (c.layout.keys == 0) {
      EXPECT_EQ(size_classes(c.type),
                (std::vector<std::pair<int, std::vector<int>>>{{300, {e}}, {512, {b}}}));
    }
    EXPECT_EQ(create(c.type, words_for(400)), b);
    EXPECT_EQ(walk(c.type), (std::vector<int>{a, b, kRecordWords + 1, kRecordWords + 601}));
  }
}

// ---- Key lists ----

TEST_F(Instances, KeyOrderKeepsEqualKeysInTheOrderTheyGotThem) {
  declare(50, Layout{true, true, false, 1});
  std::vector<int> p(6);
  for (int i = 1; i <= 5; ++i) p[static_cast<std::size_t>(i)] = create(50, 2);
  auto P = [&](int i) { return p[static_cast<std::size_t>(i)]; };
  CNGKEY(50, P(2), 1, 3);  // the entry moves behind the equal key of p3
  CNGKEY(50, P(5), 1, 3);  // from behind: before p4
  CNGKEY(50, P(1), 1, 3);  // from in front: behind all threes
  CNGKEY(50, P(4), 1, 0);  // to the front
  using Order = std::vector<std::pair<int, int>>;
  EXPECT_EQ(in_key_order(50, 1), (Order{{0, P(4)}, {3, P(3)}, {3, P(2)}, {3, P(5)}, {3, P(1)}}));
  int sequence = 0;
  EXPECT_EQ(GPTKEY(50, 1, 3, sequence), P(1));  // the last of the equal keys
  EXPECT_EQ(sequence, 5);
  EXPECT_EQ(GPTKEY(50, 1, 0, sequence), P(4));
  EXPECT_EQ(sequence, 1);
  EXPECT_EQ(GPTKEY(50, 1, 2, sequence), -1);
  EXPECT_EQ(GPTKEY(50, 1, 4, sequence), -1);
  int value = 99;
  EXPECT_EQ(GPTSEQ(50, 1, 0, value), -1);
  EXPECT_EQ(GPTSEQ(50, 1, 6, value), -1);
  EXPECT_EQ(value, 99);
  GVAKEY(50, P(5), 1, value);
  EXPECT_EQ(value, 3);

  // Deleting one of equal keys removes exactly its entry; a new key continues from the last one.
  DELDAT(50, P(2));
  int q = create(50, 2);
  EXPECT_EQ(q, P(2));  // the freed block, reused
  EXPECT_EQ(in_key_order(50, 1), (Order{{0, P(4)}, {3, P(3)}, {3, P(5)}, {3, P(1)}, {4, q}}));
  reopen();
  EXPECT_EQ(in_key_order(50, 1), (Order{{0, P(4)}, {3, P(3)}, {3, P(5)}, {3, P(1)}, {4, q}}));
}

TEST_F(Instances, FreeEntriesOfKeyListOneAreSortedBySize) {
  const Layout l{true, true, false, 2};
  declare(55, l);
  int a = create(55, 10), b = create(55, 2), c = create(55, 6), d = create(55, 2), k = create(55, 1);
  DELDAT(55, a);
  DELDAT(55, b);
  DELDAT(55, c);
  DELDAT(55, d);  // before b: equal sizes, newest first
  // Entries 2..5 are free, with the block size as key in list 1 and the same pointers in list 2.
  std::vector<std::pair<int, int>> free1, free2;
  for (int e = 2; e <= 5; ++e) {
    free1.emplace_back(space_word(55, 1, 2 * e - 1), space_word(55, 1, 2 * e));
    free2.emplace_back(0, space_word(55, 2, 2 * e));
  }
  EXPECT_EQ(free1, (std::vector<std::pair<int, int>>{
                       {l.block(2), d}, {l.block(2), b}, {l.block(6), c}, {l.block(10), a}}));
  EXPECT_EQ(free2, (std::vector<std::pair<int, int>>{{0, d}, {0, b}, {0, c}, {0, a}}));
  // The smallest block that fits; among equal sizes the newest.
  EXPECT_EQ(create(55, 1), d);
  EXPECT_EQ(create(55, 3), c);
  EXPECT_EQ(create(55, 7), a);
  EXPECT_EQ(create(55, 7), k + l.block(1));
  // Keys continue from k's 5 in both lists, whichever block was reused.
  int sequence = 0;
  EXPECT_EQ(GPTKEY(55, 2, 7, sequence), c);
  EXPECT_EQ(sequence, 3);
  EXPECT_EQ(GPTKEY(55, 1, 9, sequence), k + l.block(1));
  EXPECT_EQ(sequence, 5);
}

TEST_F(Instances, UpdkeyUsesTheKeyListAsATable) {
  declare(60, Layout{true, true, false, 1});
  int p1 = create(60, 1), p2 = create(60, 1), p3 = create(60, 1);
  // Entry v is (key, pointer) at positions 2v - 1 and 2v.
  auto table = [] {
    std::vector<std::pair<int, int>> t;
    for (int v = 1; v <= 3; ++v) t.emplace_back(space_word(60, 1, 2 * v - 1), space_word(60, 1, 2 * v));
    return t;
  };
  using Table = std::vector<std::pair<int, int>>;
  UPDKEY(60, p1, 1, 3, 0);  // entry 3 gets p1; entry 1 named p1 and is cleared
  EXPECT_EQ(table(), (Table{{1, -1}, {2, p2}, {3, p1}}));
  UPDKEY(60, p2, 1, 1, 0);
  EXPECT_EQ(table(), (Table{{1, p2}, {2, -1}, {3, p1}}));
  UPDKEY(60, p3, 1, 2, 0);  // entry 3 names p1 now, not p3: it stays
  EXPECT_EQ(table(), (Table{{1, p2}, {2, p3}, {3, p1}}));
  int value = 0;
  GVAKEY(60, p3, 1, value);
  EXPECT_EQ(value, 2);

  UPDKEY(60, p2, 1, 7, 1);  // mode 1: the old entry gets the new key and the negated pointer
  EXPECT_EQ(table(), (Table{{7, -p2}, {2, p3}, {3, p1}}));
  GVAKEY(60, p2, 1, value);
  EXPECT_EQ(value, 7);
  UPDKEY(60, p3, 1, 2, 1);  // the key word holds the value already: nothing happens
  EXPECT_EQ(table(), (Table{{7, -p2}, {2, p3}, {3, p1}}));
}

TEST_F(Instances, LongKeyListsShiftAcrossRecords) {
  declare(70, Layout{true, true, false, 1});
  constexpr int kCount = 20000;  // three key-list records
  std::multimap<int, int> model;
  std::vector<int> p;
  for (int i = 1; i <= kCount; ++i) {
    p.push_back(create(70, 1));
    model.emplace(i, p.back());
  }
  auto change = [&](int q, int from, int to) {
    CNGKEY(70, q, 1, to);
    auto range = model.equal_range(from);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == q) {
        model.erase(it);
        break;
      }
    model.emplace(to, q);
  };
  change(p[10], 11, 19000);    // from the first record to the third
  change(p[19990], 19991, 5);  // and back, behind key 5
  change(p[8200], 8201, 8192);
  for (int i : {3, 8191, 8192, 16383, 16384, 19999}) {
    int key = 0;
    GVAKEY(70, p[static_cast<std::size_t>(i)], 1, key);
    DELDAT(70, p[static_cast<std::size_t>(i)]);
    auto range = model.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == p[static_cast<std::size_t>(i)]) {
        model.erase(it);
        break;
      }
  }
  std::vector<std::pair<int, int>> expected(model.begin(), model.end());
  EXPECT_EQ(in_key_order(70, 1), expected);
  reopen();
  EXPECT_EQ(in_key_order(70, 1), expected);
}

// ---- Accessors ----

TEST_F(Instances, AccessorsMoveWordsBitForBitAndTextFourToAWord) {
  declare(80, Layout{true, false, false, 0});
  int p = create(80, 12);
  int address = 0, length = 0;
  BUFDAT(80, p, address, length);
  ASSERT_EQ(length, 12);
  const float nan = std::bit_cast<float>(0x7FC01234);
  PUREVA(address, 0, length, nan);
  PUI4VA(address, 1, length, -5);
  PUINAR(address, 2, length, std::vector<std::int32_t>{7, 8, 9}, 3);
  PUREAR(address, 5, length, std::vector<float>{1.5f, -2.25f}, 2);
  PUCHVA(address, 7, length, "ABCDEFGHIJKLMNOPQRS\xC1");  // 20 characters: 5 words
  reopen();
  BUFDAT(80, p, address, length);
  float r = 0;
  GEREVA(address, 0, length, r);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(r), 0x7FC01234u);
  std::int32_t i = 0;
  GEI4VA(address, 1, length, i);
  EXPECT_EQ(i, -5);
  std::vector<std::int32_t> ints(3);
  GEINAR(address, 2, length, ints, 3);
  EXPECT_EQ(ints, (std::vector<std::int32_t>{7, 8, 9}));
  std::vector<float> reals(2);
  GEREAR(address, 5, length, reals, 2);
  EXPECT_EQ(reals, (std::vector<float>{1.5f, -2.25f}));
  std::vector<std::int32_t> packed(5);
  GEI4AR(address, 7, length, packed, 5);
  EXPECT_EQ(packed[0], 0x41424344);     // first character in the high byte
  EXPECT_EQ(packed[4], 0x51525341);     // 0xC1 reduced to 7 bits
  GEINAR(address, 2, length, ints, 0);  // count 0 moves nothing
  EXPECT_EQ(ints, (std::vector<std::int32_t>{7, 8, 9}));

  struct Get {
    std::size_t width;
    int requested;
    std::string text;
  };
  const Get gets[] = {
      {20, 20, "ABCDEFGHIJKLMNOPQRSA"},
      {24, 20, "ABCDEFGHIJKLMNOPQRSA    "},
      {10, 6, "ABCDEF    "},  // exactly six characters, not two whole words
      {5, 8, "ABCDE"},        // no more than the field holds
      {3, 0, "   "},
  };
  for (const Get& g : gets) {
    std::string text(g.width, '*');
    GECHVA(address, 7, length, text, g.requested);
    EXPECT_EQ(text, g.text) << g.width << " " << g.requested;
  }
  PUCHVA(address, 11, length, "");  // an empty text still takes one blank word
  GEINVA(address, 11, length, i);
  EXPECT_EQ(i, 0x20202020);
}

// ---- Statuses ----

TEST_F(Instances, StatusesThatReturn) {
  declare(90, Layout{true, true, false, 1});
  // No current directory: -35 comes back, with the message issued.
  CLSFIL(kUnit, -1);
  int status = 0;
  EXPECT_EQ(NEWDAT(90, 1, status), -1);
  EXPECT_EQ(status, -35);
  int count = -1;
  ANTDAT(90, count);
  EXPECT_EQ(count, 0);
  current();

  // Directory overflow: -12 comes back, with the creation failure issued, and nothing changes.
  int first = create(90, 1);
  int type = 1000;
  for (;; ++type) {
    NEWTYP(type, 1, true, true, false, false, 1, false, status);
    if (status != 0) break;
  }
  ASSERT_EQ(status, -12);
  ASSERT_GT(dir_word(4), kRecordWords - 9);
  while (dir_word(4) + 2 <= kRecordWords) {  // fill the slot area to within one slot
    ASSERT_GT(create(--type, 1), 0);
  }
  echoed.clear();
  int area_end = dir_word(4);
  EXPECT_EQ(NEWDAT(type - 1, 1, status), -1);
  EXPECT_EQ(status, -12);
  EXPECT_EQ(dir_word(4), area_end);
  EXPECT_NE(
      std::find_if(echoed.begin(), echoed.end(),
                   [](const std::string& s) { return s.find("FAILURE TO CREATE DATA-INSTANCE.") != s.npos; }),
      echoed.end());
  EXPECT_EQ(create(90, 1), first + 5);
}

// A death case: what to do and what the stop must name: its routine, then the message.
struct Stop {
  const char* name;
  std::function<void()> act;
  std::string pattern;
};

TEST_F(Instances, StatusStops) {
  declare(100, Layout{true, true, false, 1});  // e = max(4, n + 4)
  declare(101, Layout{false, false, false, 0});
  int p = create(100, 3);  // 6
  int q = create(100, 3);  // 13, the high-water mark 19
  int bare = create(101, 4);
  DELDAT(100, q);
  int address = 0, length = 0;
  BUFDAT(100, p, address, length);
  ASSERT_EQ(length, 3);
  // What the calls below write into.
  int s = 0, a = 0, n = 0;
  std::int32_t v = 0;
  float r = 0;
  std::vector<std::int32_t> ints(4);
  std::vector<float> reals(4);
  std::string text(13, ' ');
  const Stop stops[] = {
      {"missing type", [&] { NEWDAT(99, 1, s); }, "ROUTINE: NEWDAT .*DATA-TYPE +99 DOES NOT EXIST"},
      {"zero words", [&] { NEWDAT(100, 0, s); },
       "ROUTINE: NEWDAT .*DATA-TYPE +100; NO. OF WORDS +0:.*TOO LARGE OR TOO SMALL DATA-INSTANCE."},
      {"too many words", [&] { NEWDAT(101, kRecordWords + 1, s); }, "ROUTINE: NEWDAT .*NO. OF WORDS +16385:"},
      {"block larger than a record", [&] { NEWDAT(100, kRecordWords - 3, s); },
       "ROUTINE: NEWDAT .*DATA-TYPE +100; NO. OF WORDS +16381:.*TOO LARGE OR TOO SMALL"},
      {"delete without header", [&] { DELDAT(101, bare); },
       "ROUTINE: DELDAT .*DATA-TYPE +101: ILLEGAL OPERATION."},
      {"walk without header", [&] { GPTNXT(101, 1); },
       "ROUTINE: GPTNXT .*DATA-TYPE +101: ILLEGAL OPERATION."},
      {"deleted instance", [&] { BUFDAT(100, q, a, n); },
       "ROUTINE: BUFDAT .*DATA-TYPE +100; POINTER +13:.*ATTEMPT TO ACCESS DELETED DATA-INSTANCE."},
      {"delete twice", [&] { DELDAT(100, q); }, "ROUTINE: DELDAT .*POINTER +13:.*ATTEMPT TO ACCESS DELETED"},
      {"walk from a deleted one", [&] { GPTNXT(100, q); }, "ROUTINE: GPTNXT .*ATTEMPT TO ACCESS DELETED"},
      {"pointer beyond", [&] { BUFDAT(100, 20, a, n); },
       "ROUTINE: BUFDAT .*POINTER +20:.*ILLEGAL POINTER VALUE."},
      {"pointer zero", [&] { BUFDAT(101, 0, a, n); },
       "ROUTINE: BUFDAT .*POINTER +0:.*ILLEGAL POINTER VALUE."},
      {"pointer inside a block", [&] { GVAKEY(100, p + 1, 1, a); },
       "ROUTINE: GVAKEY .*POINTER +7:.*ILLEGAL POINTER VALUE."},
      {"key number", [&] { GPTKEY(100, 2, 1, s); }, "ROUTINE: GPTKEY .*DATA-TYPE +100: ILLEGAL SEARCH-KEY."},
      {"key number 0", [&] { GPTSEQ(100, 0, 1, a); }, "ROUTINE: GPTSEQ .*ILLEGAL SEARCH-KEY."},
      {"key of a keyless type", [&] { CNGKEY(101, bare, 1, 1); }, "ROUTINE: CNGKEY .*ILLEGAL SEARCH-KEY."},
      {"algorithm", [&] { UPDKEY(100, p, 1, 5, 2); }, "ROUTINE: UPDKEY .*ALGORITHM NUMBER +2 IS ILLEGAL."},
      {"table entry missing", [&] { UPDKEY(100, p, 1, 5, 0); },
       "ROUTINE: UPDKEY .*POINTER TO DATA-INSTANCE OUT OF RANGE."},
      {"get past the end", [&] { GEINVA(address, 3, length, v); },
       "ROUTINE: GEINVA .*OUTSIDE RANGE OF DATA-INSTANCE."},
      {"negative position", [&] { PUINVA(address, -1, length, 0); }, "ROUTINE: PUINVA .*OUTSIDE RANGE"},
      {"real", [&] { GEREVA(address, length, length, r); }, "ROUTINE: GEREVA .*OUTSIDE RANGE"},
      {"put real", [&] { PUREVA(address, 5, length, 0); }, "ROUTINE: PUREVA .*OUTSIDE RANGE"},
      {"get i4", [&] { GEI4VA(address, 9, length, v); }, "ROUTINE: GEI4VA .*OUTSIDE RANGE"},
      {"put i4", [&] { PUI4VA(address, 3, length, 0); }, "ROUTINE: PUI4VA .*OUTSIDE RANGE"},
      {"array", [&] { GEINAR(address, 0, length, ints, 4); }, "ROUTINE: GEINAR .*OUTSIDE RANGE"},
      {"put array", [&] { PUINAR(address, 2, length, ints, 2); }, "ROUTINE: PUINAR .*OUTSIDE RANGE"},
      {"reals", [&] { GEREAR(address, 1, length, reals, 3); }, "ROUTINE: GEREAR .*OUTSIDE RANGE"},
      {"put reals", [&] { PUREAR(address, 0, length, reals, 4); }, "ROUTINE: PUREAR .*OUTSIDE RANGE"},
      {"i4s", [&] { GEI4AR(address, 3, length, ints, 1); }, "ROUTINE: GEI4AR .*OUTSIDE RANGE"},
      {"put i4s", [&] { PUI4AR(address, 0, length, ints, 4); }, "ROUTINE: PUI4AR .*OUTSIDE RANGE"},
      {"text", [&] { PUCHVA(address, 1, length, "ABCDEFGHI"); }, "ROUTINE: PUCHVA .*OUTSIDE RANGE"},
      {"get text", [&] { GECHVA(address, 0, length, text, 13); }, "ROUTINE: GECHVA .*OUTSIDE RANGE"},
  };
  for (const Stop& c : stops) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(fstest::must_stop(c.act), ::testing::ExitedWithCode(1), c.pattern);
  }
}

// ---- Corrupt files ----

TEST_F(Instances, CorruptWordsStopWithTheRoutineNamed) {
  const Layout keyless{true, true, false, 0};
  const Layout keyed{true, true, false, 1};
  declare(110, keyless);
  declare(111, keyed);
  std::vector<int> a, b;
  for (int i = 0; i < 4; ++i) a.push_back(create(110, 2 + i));
  for (int i = 0; i < 4; ++i) b.push_back(create(111, 2 + i));
  DELDAT(110, a[1]);
  DELDAT(110, a[2]);
  DELDAT(111, b[1]);
  reopen();                 // the checks must hold for what comes from the file
  int s = 0, x = 0, n = 0;  // what the calls below write into
  struct Corrupt {
    const char* name;
    std::function<void()> spoil;
    std::function<void()> act;
    const char* pattern;
  };
  const Corrupt cases[] = {
      {"zero size in the chain", [&] { space_word(110, 0, a[2]) = 0; }, [] { walk(110); },
       "ROUTINE: GPTNXT.*DATA-TYPE +110: ERROR IN LIST OF DATA-INSTANCES"},
      {"size near the largest integer", [&] { space_word(110, 0, a[0]) = INT32_MAX; },
       [&] { GPTNXT(110, a[0]); }, "ROUTINE: GPTNXT.*DATA-TYPE +110: ERROR IN LIST OF DATA-INSTANCES"},
      {"free size near the smallest integer", [&] { space_word(110, 0, a[1]) = INT32_MIN + 2; },
       [] { walk(110); }, "ROUTINE: GPTNXT.*DATA-TYPE +110: ERROR IN LIST OF DATA-INSTANCES"},
      {"block too short for its header at the record end",
       [&] {
         // A ends 4 words before the record end, so B starts the next record and A grows; A's
         // size then points at a 4-word "block" there, whose pointer word would lie behind it.
         declare(112, Layout{true, true, true, 0});
         int first = create(112, kRecordWords - 4 - 5 - 5);
         create(112, 1);
         space_word(112, 0, first) = kRecordWords - 4 - 5;
         space_word(112, 0, kRecordWords - 3) = 4;
       },
       [] { walk(112); }, "ROUTINE: GPTNXT.*DATA-TYPE +112: ERROR IN LIST OF DATA-INSTANCES"},
      {"size past the record", [&] { space_word(110, 0, a[0]) = kRecordWords; }, [&] { GPTNXT(110, a[0]); },
       "ROUTINE: GPTNXT.*ERROR IN LIST OF DATA-INSTANCES"},
      {"size class loop",
       [&] {
         space_word(110, 0, a[2] + 2) = a[1];
         space_word(110, 0, a[1] + 2) = a[2];
       },
       [&] { NEWDAT(110, 40, s); }, "ROUTINE: NEWDAT.*DATA-TYPE +110: ERROR IN DELETED DATA-INSTANCE"},
      {"class head not free", [&] { space_word(110, 0, 1 + 3) = a[0]; }, [&] { NEWDAT(110, 1, s); },
       "ROUTINE: NEWDAT.*ERROR IN DELETED DATA-INSTANCE"},
      {"class head out of range", [&] { space_word(110, 0, 1 + 3) = 1 << 30; }, [&] { DELDAT(110, a[3]); },
       "ROUTINE: DELDAT.*ERROR IN DELETED DATA-INSTANCE"},
      {"free entry names a live block", [&] { space_word(111, 1, 2 * 4) = b[0]; }, [&] { NEWDAT(111, 1, s); },
       "ROUTINE: NEWDAT.*DATA-TYPE +111: ERROR IN DELETED DATA-INSTANCE"},
      {"key word lost", [&] { space_word(111, 0, b[2] + 3) = 1000; }, [&] { DELDAT(111, b[2]); },
       "ROUTINE: DELDAT.*DATA-TYPE +111: ERROR IN SEARCH-KEY"},
      {"key entry lost", [&] { space_word(111, 1, 2 * 2) = 77; }, [&] { CNGKEY(111, b[2], 1, 9); },
       "ROUTINE: CNGKEY.*ERROR IN SEARCH-KEY"},
      {"length word past the block", [&] { space_word(111, 0, b[0] + 1) = 100; },
       [&] { BUFDAT(111, b[0], x, n); }, "ROUTINE: BUFDAT.*NO. OF WORDS +100"},
      {"last block wrong", [&] { space_word(110, 0, 1 + 4) = a[1]; }, [&] { NEWDAT(110, 50, s); },
       "ROUTINE: NEWDAT.*ERROR IN LIST OF DATA-INSTANCES"},
      // Right after a creation of the type: the next one reads the newest block's header words.
      {"newest block's backward link",
       [&] {
         declare(113, Layout{true, true, true, 0});
         create(113, 1);
         space_word(113, 0, create(113, 1) + 2) = 6;
       },
       [&] { NEWDAT(113, 1, s); }, "ROUTINE: NEWDAT.*DATA-TYPE +113: ERROR IN LIST OF DATA-INSTANCES"},
      {"newest block's size",
       [&] {
         declare(114, Layout{true, true, false, 0});
         create(114, 1);
         space_word(114, 0, create(114, 1)) = 5;
       },
       [&] { NEWDAT(114, 1, s); }, "ROUTINE: NEWDAT.*DATA-TYPE +114: ERROR IN LIST OF DATA-INSTANCES"},
      {"high-water mark past the data records", [] { entry_word(110, 7) = kRecordWords + 1; },
       [] { walk(110); }, "ROUTINE: GTRNGE.*INDEX IN DIRECTORY TO DATA-RECORD OUT OF RANGE"},
      {"negative high-water mark", [] { entry_word(110, 7) = -6; }, [] { walk(110); },
       "ROUTINE: GTRNGE.*ERROR IN LIST OF DATA-INSTANCES"},
      {"more deleted than created", [] { entry_word(111, 5) = 9; }, [&] { ANTDAT(111, n); },
       "ROUTINE: GTRNGE.*DATA-TYPE +111: ERROR IN LIST"},
      {"slot range past the area", [] { dir_word(entry_offset(111) + 9) = dir_word(4) + 5; },
       [] { walk(111); }, "ROUTINE: GTRNGE.*INDEX IN DIRECTORY TO DATA-RECORD"},
      {"slot of record 0", [] { dir_word(dir_word(4)) = 0; }, [] { walk(111); },
       "ROUTINE: GDAREC.*INDEX IN DIRECTORY TO DATA-RECORD OUT OF RANGE"},
      {"slot naming a directory record",
       [&] {
         int d = NEWDIR(kUnit, -1, 0, s);
         dir_word(dir_word(4)) = d;
       },
       [] { walk(111); }, "ROUTINE: GDAREC.*INDEX IN DIRECTORY TO DATA-RECORD OUT OF RANGE"},
      {"slot naming a foreign buffer", [] { dir_word(dir_word(4)) = -(fs_state().nbuf + 1); },
       [] { walk(111); }, "ROUTINE: GDAREC.*ERROR IN BUFFER-POOL POINTERS"},
      {"attribute", [] { entry_word(111, 2) = -1; }, [] { walk(111); },
       "ROUTINE: GPTNXT.*DATA-TYPE +111: UNEXPECTED DATA-TYPE ATTRIBUTE"},
  };
  for (const Corrupt& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(fstest::must_stop([&] {
                  c.spoil();
                  c.act();
                }),
                ::testing::ExitedWithCode(1), c.pattern)
        << c.name;
  }
}

// ---- Deletion with an heir ----

// What DELHEIR must leave exactly as DELDAT and CNGKEY leave it: the directory entry's created and
// deleted counts and high-water mark, every word of each key list and every word of the data space.
std::vector<std::int32_t> image(int type, int keys) {
  std::vector<std::int32_t> out;
  for (int j : {3, 5, 7}) out.push_back(entry_word(type, j));
  for (int key = 0; key <= keys; ++key) {
    int first = 0, last = 0, highest = 0, created = 0, deleted = 0;
    GTRNGE(entry_offset(type), key, first, last, highest, created, deleted);
    for (int position = 1; position <= highest; ++position) out.push_back(space_word(type, key, position));
  }
  return out;
}

TEST_F(Instances, DeletionWithAnHeirLeavesWhatDeletionAndKeyChangesLeave) {
  // Two types with one history: type a deletes and then changes heir's keys to the deleted ones,
  // type b deletes with the heir. Blocks of mixed sizes put free entries on both sides of the
  // freed one; key changes make equal keys, so that heir must go behind all of them.
  struct Case {
    Layout layout;
    unsigned seed;
  } cases[] = {{Layout{true, true, false, 1}, 1},
               {Layout{true, true, true, 1}, 2},
               {Layout{true, true, true, 2}, 3},
               {Layout{true, false, false, 2}, 4}};
  int a = 300, b = 301;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    a += 2;
    b += 2;
    declare(a, c.layout);
    declare(b, c.layout);
    std::mt19937 rng(c.seed);
    std::vector<int> live;
    auto make = [&] {
      int n = 1 + static_cast<int>(rng() % 12);
      int p = create(a, n);
      ASSERT_EQ(create(b, n), p);
      live.push_back(p);
    };
    for (int i = 0; i < 40; ++i) make();
    for (int round = 0; round < 60; ++round) {
      for (int i = static_cast<int>(rng() % 3); i > 0; --i) make();
      if (rng() % 2 == 0) {
        int p = live[rng() % live.size()];
        int key = 1 + static_cast<int>(rng() % static_cast<unsigned>(c.layout.keys));
        int value = static_cast<int>(rng() % 30);
        CNGKEY(a, p, key, value);
        CNGKEY(b, p, key, value);
      }
      auto pick = live.begin() + static_cast<long>(rng() % live.size());
      int p = *pick;
      live.erase(pick);
      // Every other round the heir is the last of key list 1, as the node with the highest number is.
      int heir = live[rng() % live.size()];
      if (round % 2 == 0) {
        int count = 0, value = 0;
        ANTDAT(a, count);
        heir = GPTSEQ(a, 1, count, value);
        if (heir == p) heir = GPTSEQ(a, 1, count - 1, value);
      }
      std::vector<int> values;
      for (int m = 1; m <= c.layout.keys; ++m) {
        int value = 0;
        GVAKEY(a, p, m, value);
        values.push_back(value);
      }
      DELDAT(a, p);
      for (int m = 1; m <= c.layout.keys; ++m) CNGKEY(a, heir, m, values[static_cast<std::size_t>(m - 1)]);
      DELHEIR(b, p, heir);
      ASSERT_EQ(image(a, c.layout.keys), image(b, c.layout.keys)) << "round " << round;
    }
  }
  // The heir must be another live instance.
  int p = walk(b).front(), dead = create(b, 3);
  DELDAT(b, dead);
  for (int heir : {p, dead})
    EXPECT_EXIT(fstest::must_stop([&] { DELHEIR(b, p, heir); }), ::testing::ExitedWithCode(1),
                "ROUTINE: DELHEIR .*ATTEMPT TO ACCESS DELETED DATA-INSTANCE.")
        << heir;
}

// ---- A random mix against a model ----

// What a type's instances must be: live blocks with their size, data and keys; free blocks in
// allocation order; the data space's end.
struct TypeModel {
  int type = 0;
  Layout layout;
  std::map<int, int> size;                        // block sizes, live and free (free ones negative)
  std::map<int, std::vector<std::int32_t>> data;  // live instances' data words
  std::vector<std::multimap<int, int>> keys;      // per key: key -> pointer, equal keys in order
  std::vector<std::pair<int, int>> free_sorted;   // keyed: (size, pointer), newest first among equal
  std::map<int, std::vector<int>> classes;        // keyless: size -> blocks, head first
  int hwm = 0, last = 1;

  // The pointer the next creation of n words must get, with the model updated.
  int create(int n, std::mt19937& rng) {
    int e = layout.block(n);
    int p = -1;
    if (layout.keys > 0) {
      auto it = std::find_if(free_sorted.begin(), free_sorted.end(), [&](auto& f) { return f.first >= e; });
      if (it != free_sorted.end()) {
        p = it->second;
        free_sorted.erase(it);
      }
    } else {
      auto it = classes.lower_bound(e);
      if (it != classes.end()) {
        p = it->second.front();
        it->second.erase(it->second.begin());
        if (it->second.empty()) classes.erase(it);
      }
    }
    if (p != -1) {
      size[p] = -size[p];
    } else {
      int from = hwm == 0 ? 5 : hwm;
      int start = std::max(from, (from + e - 1) / kRecordWords * kRecordWords);
      p = start + 1;
      if (hwm != 0 && start > hwm) size[last] += size[last] > 0 ? start - hwm : hwm - start;
      hwm = start + e;
      last = p;
      size[p] = e;
    }
    std::vector<std::int32_t> words(static_cast<std::size_t>(n));
    for (auto& w : words) w = static_cast<std::int32_t>(rng());
    data[p] = words;
    for (auto& k : keys) k.emplace(k.empty() ? 1 : std::prev(k.end())->first + 1, p);
    return p;
  }
  void remove(int p) {
    int e = size[p];
    size[p] = -e;
    data.erase(p);
    for (auto& k : keys) erase(k, p);
    if (layout.keys > 0) {
      auto it = std::find_if(free_sorted.begin(), free_sorted.end(), [&](auto& f) { return f.first >= e; });
      free_sorted.insert(it, {e, p});
    } else {
      auto& c = classes[e];
      c.insert(c.empty() ? c.end() : c.begin() + 1, p);
    }
  }
  static void erase(std::multimap<int, int>& k, int p) {
    for (auto it = k.begin(); it != k.end(); ++it)
      if (it->second == p) {
        k.erase(it);
        return;
      }
  }
};

// Compares the file system's view of a type with the model.
void check(const TypeModel& m) {
  SCOPED_TRACE(m.type);
  std::vector<int> live;
  for (const auto& [p, words] : m.data) live.push_back(p);
  ASSERT_EQ(walk(m.type), live);
  for (const auto& [p, words] : m.data) {
    int address = 0, length = 0;
    BUFDAT(m.type, p, address, length);
    std::vector<std::int32_t> got(words.size());
    GEINAR(address, 0, static_cast<int>(words.size()), got, static_cast<int>(words.size()));
    ASSERT_EQ(got, words) << p;
    if (m.layout.length_word) {
      ASSERT_EQ(length, static_cast<int>(words.size()));
    }
  }
  for (std::size_t k = 0; k < m.keys.size(); ++k) {
    std::vector<std::pair<int, int>> expected(m.keys[k].begin(), m.keys[k].end());
    ASSERT_EQ(in_key_order(m.type, static_cast<int>(k) + 1), expected);
  }
  ASSERT_EQ(entry_word(m.type, 7), m.hwm);
}

// A seed and a pool size (0: the suite's own).
class InstanceMix : public Instances, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    if (GetParam().second > 0) env_.set("KORVAL_TEST_POOL", std::to_string(GetParam().second));
    Instances::SetUp();
    if (GetParam().second > 0) {
      ASSERT_EQ(fs_state().nbuf, GetParam().second);
    }
  }
  testkit::ScopedEnv env_;
};

TEST_P(InstanceMix, AgreesWithAModelAcrossSavesAndReopens) {
  std::mt19937 rng(static_cast<unsigned>(GetParam().first));
  std::vector<TypeModel> models(2);
  models[0].type = 200;
  models[0].layout = Layout{true, true, true, 2};
  models[0].keys.resize(2);
  models[1].type = 201;
  models[1].layout = Layout{true, false, false, 0};
  for (auto& m : models) declare(m.type, m.layout);

  auto size_of = [&] {
    int r = static_cast<int>(rng() % 100);
    if (r < 3) return 2000 + static_cast<int>(rng() % 9000);  // now and then a large block
    return 1 + static_cast<int>(rng() % 30);
  };
  for (int step = 0; step < 3000; ++step) {
    TypeModel& m = models[rng() % 2];
    int op = static_cast<int>(rng() % 100);
    if (op < 45 || m.data.empty()) {
      int n = size_of();
      int p = create(m.type, n);
      ASSERT_EQ(p, m.create(n, rng)) << "step " << step;
      int address = 0, length = 0;
      BUFDAT(m.type, p, address, length);
      PUINAR(address, 0, n, m.data[p], n);
    } else if (op < 80) {
      auto it = std::next(m.data.begin(), static_cast<long>(rng() % m.data.size()));
      int p = it->first;
      DELDAT(m.type, p);
      m.remove(p);
    } else if (op < 95 && !m.keys.empty()) {
      auto it = std::next(m.data.begin(), static_cast<long>(rng() % m.data.size()));
      int p = it->first;
      int key = 1 + static_cast<int>(rng() % m.keys.size());
      int value = static_cast<int>(rng() % 40);
      CNGKEY(m.type, p, key, value);
      auto& k = m.keys[static_cast<std::size_t>(key - 1)];
      TypeModel::erase(k, p);
      k.emplace(value, p);
    } else if (op < 97) {
      SAVFIL();
    } else {
      reopen();
    }
    if (step % 250 == 0)
      for (const auto& t : models) check(t);
    if (HasFatalFailure()) return;
  }
  reopen();
  for (const auto& t : models) check(t);
}

INSTANTIATE_TEST_SUITE_P(Seeds, InstanceMix,
                         ::testing::Values(std::pair{1, 0}, std::pair{2, 0}, std::pair{3, 4},
                                           std::pair{4, 4}));

// A pool of 4 buffers: the directory and 3 data records.
class SmallPool : public Instances {
 protected:
  void SetUp() override {
    env_.set("KORVAL_TEST_POOL", "4");
    Instances::SetUp();
    ASSERT_EQ(fs_state().nbuf, 4);
  }
  testkit::ScopedEnv env_;
};

// Word 0 and the length of an instance, as BUFDAT makes it addressable.
std::pair<std::int32_t, int> first_word(int type, int p) {
  int address = 0, length = 0;
  BUFDAT(type, p, address, length);
  std::int32_t value = 0;
  GEINVA(address, 0, length, value);
  return {value, length};
}

// BUFDAT answers a repeated question quickly; the answer must follow the record into another
// buffer, a deletion, a reuse of the block and a change of the current directory.
TEST_F(SmallPool, RepeatedAccessFollowsEveryChange) {
  const Layout layout{true, true, false, 0};
  declare(300, layout);
  // Two instances to a record: 6 data records for 3 buffers.
  std::vector<int> p;
  for (int i = 0; i < 12; ++i) {
    p.push_back(create(300, 8000));
    int address = 0, length = 0;
    BUFDAT(300, p.back(), address, length);
    PUINVA(address, 0, length, 100 + i);
  }
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 12; ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(first_word(300, p[i]), std::pair(100 + i, 8000));
      ASSERT_EQ(first_word(300, p[i]), std::pair(100 + i, 8000));
    }

  ASSERT_EQ(first_word(300, p[11]).first, 111);
  DELDAT(300, p[11]);
  EXPECT_EXIT(fstest::must_stop([&] { first_word(300, p[11]); }), ::testing::ExitedWithCode(1),
              "ROUTINE: BUFDAT .*ATTEMPT TO ACCESS DELETED DATA-INSTANCE.");
  ASSERT_EQ(create(300, 7990), p[11]);  // the freed block, whole, with another length
  EXPECT_EQ(first_word(300, p[11]).second, 7990);

  // The same type and pointer in another directory name another instance.
  ASSERT_EQ(first_word(300, p[0]).first, 100);
  int status = -99, owner = 0, previous = 0, next = 0;
  int other = NEWDIR(kUnit, -1, 0, status);
  CURDIR(kUnit, -1, other, owner, previous, next, status);
  ASSERT_EQ(status, 0);
  declare(300, layout);
  ASSERT_EQ(create(300, 5), p[0]);
  EXPECT_EQ(first_word(300, p[0]), std::pair(0, 5));
  current();
  EXPECT_EQ(first_word(300, p[0]), std::pair(100, 8000));
}

// The walk's first instance, asked for again and again, follows a deletion of it, the reuse of its
// block, records moving between buffers and a change of the current directory.
TEST_F(SmallPool, TheFirstInstanceFollowsEveryChange) {
  const Layout layout{true, true, false, 0};
  declare(310, layout);
  declare(311, layout);
  auto first = [] { return GPTNXT(310, 1); };
  // Other records through the 4 buffers: record 1 of type 310 leaves the pool and comes back.
  auto churn = [&] {
    for (int i = 0; i < 6; ++i) create(311, 8000);
  };
  const int a = create(310, 10), b = create(310, 20), c = create(310, 30);
  ASSERT_EQ(first(), a);
  ASSERT_EQ(first(), a);
  DELDAT(310, a);
  EXPECT_EQ(first(), b);
  churn();
  EXPECT_EQ(first(), b);
  EXPECT_EQ(create(310, 10), a);  // the freed block, in front again
  EXPECT_EQ(first(), a);
  DELDAT(310, a);
  DELDAT(310, b);
  EXPECT_EQ(first(), c);
  DELDAT(310, c);
  EXPECT_EQ(first(), -1);
  const int d = create(310, 5);
  EXPECT_EQ(first(), d);

  // The same type in another directory has its own first instance.
  int status = -99, owner = 0, previous = 0, next = 0;
  int other = NEWDIR(kUnit, -1, 0, status);
  CURDIR(kUnit, -1, other, owner, previous, next, status);
  ASSERT_EQ(status, 0);
  declare(310, layout);
  const int x = create(310, 40), y = create(310, 50);
  DELDAT(310, x);
  EXPECT_EQ(first(), y);
  current();
  EXPECT_EQ(first(), d);
  CURDIR(kUnit, -1, other, owner, previous, next, status);
  EXPECT_EQ(first(), y);
}

// The first instance is answered without a lookup only while GPTNXT's note of it holds: not after
// it is deleted, and not in a directory that does not declare the type (callers skip their own
// check of the declaration on that answer).
TEST_F(SmallPool, AKnownFirstInstanceIsAnsweredOnlyWhereItHolds) {
  declare(350, Layout{true, true, false, 0});
  const int a = create(350, 10), b = create(350, 20);
  int first = 0;
  EXPECT_FALSE(known_first_instance(351, first));  // a type declared nowhere
  ASSERT_EQ(GPTNXT(350, 1), a);
  ASSERT_TRUE(known_first_instance(350, first));
  EXPECT_EQ(first, a);

  int status = -99, owner = 0, previous = 0, next = 0;
  const int other = NEWDIR(kUnit, -1, 0, status);
  CURDIR(kUnit, -1, other, owner, previous, next, status);
  ASSERT_EQ(status, 0);
  EXPECT_FALSE(known_first_instance(350, first));
  current();
  ASSERT_TRUE(known_first_instance(350, first));
  EXPECT_EQ(first, a);

  DELDAT(350, a);
  EXPECT_FALSE(known_first_instance(350, first));
  EXPECT_EQ(GPTNXT(350, 1), b);
}

// A walk that reads each instance before it steps on (as the walks over nodes do) follows
// deletions in front of the step, blocks placed behind the high-water mark after the read, records
// moving between buffers and steps into the next record.
TEST_F(SmallPool, AWalkThatReadsEachInstanceFollowsEveryChange) {
  const Layout layout{true, true, false, 0};
  declare(320, layout);
  declare(321, layout);
  auto walk_reading = [] {
    std::vector<int> out;
    for (int p = GPTNXT(320, 1); p != -1 && out.size() < 20; p = GPTNXT(320, p)) {
      int address = 0, length = 0;
      BUFDAT(320, p, address, length);
      out.push_back(p);
    }
    return out;
  };
  // a, b, c in record 1; d fills the rest of it; e starts record 2.
  const int a = create(320, 10), b = create(320, 20), c = create(320, 30);
  const int d = create(320, kRecordWords - c - 30 - 8);
  const int e = create(320, 8000);
  ASSERT_EQ(e, kRecordWords + 1);
  EXPECT_EQ(walk_reading(), (std::vector<int>{a, b, c, d, e}));
  int address = 0, length = 0;
  BUFDAT(320, a, address, length);
  DELDAT(320, b);
  EXPECT_EQ(GPTNXT(320, a), c);
  BUFDAT(320, e, address, length);
  const int f = create(320, 100);  // behind e, in e's record
  EXPECT_EQ(GPTNXT(320, e), f);
  EXPECT_EQ(GPTNXT(320, f), -1);
  for (int i = 0; i < 6; ++i) create(321, 8000);  // the records of 320 leave the pool
  EXPECT_EQ(walk_reading(), (std::vector<int>{a, c, d, e, f}));
  DELDAT(320, c);
  DELDAT(320, f);
  EXPECT_EQ(walk_reading(), (std::vector<int>{a, d, e}));
  EXPECT_EQ(create(320, 20), b);  // the freed block between a and d
  EXPECT_EQ(walk_reading(), (std::vector<int>{a, b, d, e}));
}

// BUFDAT asked for the instances in storage order, after their own answers are long forgotten,
// steps from the one it answered last to the one behind it: each answer is the instance's own,
// through records moving between buffers, steps into the next record and skipped instances, and a
// deleted or damaged block behind stops as the full lookup stops.
TEST_F(SmallPool, InstancesAskedForInStorageOrderAreFoundBehindTheLastOne) {
  declare(340, Layout{true, true, false, 0});
  declare(341, Layout{true, true, false, 0});
  // Blocks of 3000-3039 words: five to a record, 40 of them over 8 data records for the 4 buffers.
  std::vector<int> p;
  for (int i = 0; i < 40; ++i) {
    p.push_back(create(340, 3000 + i));
    int address = 0, length = 0;
    BUFDAT(340, p.back(), address, length);
    PUINVA(address, 0, length, 500 + i);
    PUINVA(address, length - 1, length, 900 + i);
  }
  for (int i = 0; i < 1500; ++i) create(341, 1);  // every answer about type 340 is forgotten
  auto read_all = [&](int step) {
    for (int i = 0; i < 40; i += step) {
      SCOPED_TRACE(i);
      int address = 0, length = 0;
      BUFDAT(340, p[static_cast<std::size_t>(i)], address, length);
      ASSERT_EQ(length, 3000 + i);
      std::int32_t head = 0, tail = 0;
      GEINVA(address, 0, length, head);
      GEINVA(address, length - 1, length, tail);
      ASSERT_EQ(head, 500 + i);
      ASSERT_EQ(tail, 900 + i);
    }
  };
  read_all(1);
  read_all(1);
  read_all(3);

  int address = 0, length = 0;
  DELDAT(340, p[6]);
  EXPECT_EXIT(fstest::must_stop([&] {
                BUFDAT(340, p[5], address, length);
                BUFDAT(340, p[6], address, length);
              }),
              ::testing::ExitedWithCode(1), "ROUTINE: BUFDAT .*ATTEMPT TO ACCESS DELETED DATA-INSTANCE.");
  EXPECT_EXIT(fstest::must_stop([&] {
                BUFDAT(340, p[7], address, length);
                space_word(340, 0, p[8] + 1) = 4000;  // the length word leaves the block
                BUFDAT(340, p[8], address, length);
              }),
              ::testing::ExitedWithCode(1), "ROUTINE: BUFDAT.*NO. OF WORDS +4000");
  BUFDAT(340, p[5], address, length);
  BUFDAT(340, p[7], address, length);  // behind the freed block
  EXPECT_EQ(length, 3007);
}

// A walk step notes the instance it steps to for BUFDAT: BUFDAT then answers that instance's own
// address and length, walks without reads follow deletions, and a length word found bad or changed
// between the step and the read, or a block deleted there, stops as the full lookup stops.
TEST_F(SmallPool, AnInstanceAWalkStepsToIsReadAsTheFullLookupReadsIt) {
  declare(350, Layout{true, true, false, 0});  // size, length and pointer words, then the data
  const int a = create(350, 10), b = create(350, 20), c = create(350, 30), d = create(350, 40);
  int address = 0, length = 0;
  auto step_and_read = [&](int from) {
    const int p = GPTNXT(350, from);
    BUFDAT(350, p, address, length);
    return p;
  };
  BUFDAT(350, a, address, length);
  for (auto [from, to, n] : {std::array{a, b, 20}, {b, c, 30}, {c, d, 40}}) {
    SCOPED_TRACE(to);
    ASSERT_EQ(step_and_read(from), to);
    EXPECT_EQ(length, n);
    PUINVA(address, n - 1, length, 700 + n);
    EXPECT_EQ(space_word(350, 0, to + 3 + n - 1), 700 + n);
  }
  auto steps = [] {
    std::vector<int> out;
    for (int p = GPTNXT(350, 1); p != -1 && out.size() < 10; p = GPTNXT(350, p)) out.push_back(p);
    return out;
  };
  EXPECT_EQ(steps(), (std::vector<int>{a, b, c, d}));
  EXPECT_EQ(steps(), (std::vector<int>{a, b, c, d}));
  DELDAT(350, c);
  EXPECT_EQ(steps(), (std::vector<int>{a, b, d}));

  EXPECT_EXIT(fstest::must_stop([&] {
                BUFDAT(350, a, address, length);
                ASSERT_EQ(GPTNXT(350, a), b);
                space_word(350, 0, b + 1) = 4000;  // the length word leaves the block
                BUFDAT(350, b, address, length);
              }),
              ::testing::ExitedWithCode(1), "ROUTINE: BUFDAT.*NO. OF WORDS +4000");
  EXPECT_EXIT(fstest::must_stop([&] {
                space_word(350, 0, b + 1) = 0;  // bad before the step
                BUFDAT(350, a, address, length);
                ASSERT_EQ(GPTNXT(350, a), b);
                BUFDAT(350, b, address, length);
              }),
              ::testing::ExitedWithCode(1), "ROUTINE: BUFDAT.*NO. OF WORDS +0");
  EXPECT_EXIT(fstest::must_stop([&] {
                BUFDAT(350, a, address, length);
                ASSERT_EQ(GPTNXT(350, a), b);
                DELDAT(350, b);
                BUFDAT(350, b, address, length);
              }),
              ::testing::ExitedWithCode(1), "ROUTINE: BUFDAT .*ATTEMPT TO ACCESS DELETED DATA-INSTANCE.");
}

// A creation of a type right after the type's last one goes behind the newest block from what that
// one left, without looking the type and its records up, and must write what the full creation
// writes. The same history of two types taking turns, with key changes, deletions, reuse, blocks
// that fill records and key lists that pass a record, is made in two directories: in one the two
// types note their creations apart, in the other they share the note, so that every creation takes
// the full path. Every word of their data spaces and key lists must be the same.
TEST_F(Instances, CreationsBehindTheNewestBlockWriteWhatTheFullCreationWrites) {
  auto history = [&](int a, int b) {
    declare(a, Layout{true, true, true, 2});
    declare(b, Layout{true, true, false, 0});
    std::vector<int> made;
    for (int i = 0; i < 60; ++i) {
      made.push_back(create(a, 1 + (i * 977) % 3000));
      create(b, 1 + (i * 531) % 5000);
      if (i % 7 == 3) CNGKEY(a, made.back(), 1 + i % 2, 1000 + i);
      if (i % 11 == 5) DELDAT(a, made[static_cast<std::size_t>(i / 2)]);
    }
    for (int i = 0; i < kRecordWords / 2 + 20; ++i) {
      create(a, 1 + i % 5);
      create(b, 1 + i % 3);
    }
    return std::pair{image(a, 2), image(b, 0)};
  };
  const auto apart = history(340, 341);
  int status = -99, owner = 0, previous = 0, next = 0;
  const int other = NEWDIR(kUnit, -1, 0, status);
  CURDIR(kUnit, -1, other, owner, previous, next, status);
  ASSERT_EQ(status, 0);
  static_assert((356 - 340) % kCreationMemos == 0);
  const auto shared = history(340, 356);
  EXPECT_EQ(apart.first, shared.first);
  EXPECT_EQ(apart.second, shared.second);
}

// A creation answers at once what BUFDAT and GVAKEY would give for what it made: for a type with
// keys and list links, for one without a header, and for a block taken from the free ones. A place
// noted from such an answer holds while the instance's buffer keeps its record, no instance is
// deleted, the directory is current and the file system was not started again; while it holds, it
// is what BUFDAT gives.
TEST_F(SmallPool, WhatACreationAnswersIsWhatBufdatGivesWhileItsPlaceHolds) {
  declare(330, Layout{true, true, true, 2});
  declare(331, Layout{false, false, false, 0});
  declare(332, Layout{true, true, false, 0});
  auto check = [](int type, int p, const MadeInstance& made, int keys) {
    int address = 0, length = 0;
    BUFDAT(type, p, address, length);
    EXPECT_EQ(made.address, address);
    EXPECT_EQ(made.length, length);
    int key = 0;
    if (keys > 0) GVAKEY(type, p, 1, key);
    EXPECT_EQ(made.key1, key);
  };
  std::vector<int> keyed;
  for (int i = 0; i < 5; ++i) {
    MadeInstance made;
    int status = -99;
    keyed.push_back(NEWDAT(330, 3000, status, made));
    ASSERT_EQ(status, 0);
    check(330, keyed.back(), made, 2);
    EXPECT_EQ(made.key1, i + 1);
  }
  MadeInstance plain;
  int status = -99;
  const int bare = NEWDAT(331, 7, status, plain);
  ASSERT_EQ(status, 0);
  check(331, bare, plain, 0);
  DELDAT(330, keyed[1]);
  MadeInstance reused;
  ASSERT_EQ(NEWDAT(330, 2000, status, reused), keyed[1]);  // the free block
  check(330, keyed[1], reused, 2);

  // Places: one per record of type 332, which take turns in the 4 buffers.
  std::vector<int> p;
  std::vector<InstancePlace> places;
  for (int i = 0; i < 6; ++i) {
    MadeInstance made;
    p.push_back(NEWDAT(332, 9000, status, made));
    ASSERT_EQ(status, 0) << i;
    places.push_back(pool_place(made.address, made.length));
  }
  bool moved = false;
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < p.size(); ++i) {
      int address = 0, length = 0;
      BUFDAT(332, p[i], address, length);
      for (std::size_t j = 0; j < p.size(); ++j) {
        if (!place_holds(places[j])) {
          moved = true;
          continue;
        }
        int again = 0, words = 0;
        BUFDAT(332, p[j], again, words);
        ASSERT_EQ(again, places[j].address) << i << " " << j;
        ASSERT_EQ(words, places[j].length);
      }
      places[i] = pool_place(address, length);
      EXPECT_TRUE(place_holds(places[i]));
    }
  EXPECT_TRUE(moved);  // six records in four buffers

  InstancePlace last = places.back();
  ASSERT_TRUE(place_holds(last));
  DELDAT(330, keyed[0]);
  EXPECT_FALSE(place_holds(last));
  int address = 0, length = 0;
  BUFDAT(332, p.back(), address, length);
  last = pool_place(address, length);
  int owner = 0, previous = 0, next = 0;
  const int other = NEWDIR(kUnit, -1, 0, status);
  CURDIR(kUnit, -1, other, owner, previous, next, status);
  ASSERT_EQ(status, 0);
  EXPECT_FALSE(place_holds(last));
  current();
  BUFDAT(332, p.back(), address, length);
  last = pool_place(address, length);
  ASSERT_TRUE(place_holds(last));
  reset_togrim();
  EXPECT_FALSE(place_holds(last));
  EXPECT_FALSE(place_holds(InstancePlace{}));
}

}  // namespace
