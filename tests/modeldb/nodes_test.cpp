// Nodes of a superelement: creation and duplicate keys, numbering without
// gaps across deletions, further keys and the walk in key order, tags,
// pointer fields by code, element links, the stops for bad codes and values,
// and a random mix of creations and deletions checked against a model across
// reopens.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "tests/modeldb/pgfixture.h"

using namespace korval;
using namespace korval::pgtest;

namespace {

using Coordinates = std::array<float, 3>;

// The fixture opens this superelement, and its number also serves as the first word of some keys.
// Tests that need more superelements count up from it (8 and 9, or 8, 10 and 12), so they do not
// collide with the fixture's own.
constexpr int kSuperelement = 7;

// The helpers turn the output arguments of the node routines into return values. Outputs start at
// values no check expects (-5, -9, -99), so a routine that leaves its output unset shows up as a
// failed comparison.
class Nodes : public InSuperelement<kSuperelement> {
 protected:
  // Gives three different coordinates per x, such as {2, 4, -2} for x = 2. The tests pass small
  // whole numbers, which a float holds exactly, so comparing with == is sound.
  static Coordinates where(float x) { return {x, 2 * x, -x}; }

  // A new node with key at where(x).
  static int make(const NodeKey& key, float x) {
    int node = -5, status = -99;
    NEWNOD(key, where(x), node, status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(node, IPNONE);
    return node;
  }

  // Data item 201 is the node's internal number, its place in the sequence that GSQNOD reads, and
  // is separate from both the key and the record pointer.
  static int number(int node) {
    int value = -9;
    GNODID(node, 201, value);
    return value;
  }

  // Nodes first, then keys. A node with several keys counts once in the first figure and once per
  // key in the second.
  static std::pair<int, int> counts() {
    int nodes = -9, keys = -9;
    CNTNOD(nodes, keys);
    return {nodes, keys};
  }

  // Gives the first key of the node's entry chain. When that key is deleted, the next one in the
  // chain takes its place here.
  static NodeKey key_of(int node) {
    NodeKey key{-9, -9, -9};
    GNODKY(node, key);
    return key;
  }

  // Works for a further key as well as for the first one, and gives IPNONE when no node has the
  // key.
  static int find(const NodeKey& key) {
    int node = -5;
    GIPNOD(key, node);
    return node;
  }

  static Coordinates coordinates(int node) {
    Coordinates c{};
    GNODCO(node, c);
    return c;
  }

  // The nodes in sequence order, GSQNOD 1 to the count.
  static std::vector<int> in_sequence() {
    std::vector<int> out;
    // Relies on numbers without gaps: the node count is also the highest number.
    for (int k = 1; k <= counts().first; ++k) {
      int node = -5;
      GSQNOD(k, node);
      out.push_back(node);
    }
    return out;
  }

  // The keys of the node-pointer entries in key order.
  static std::vector<NodeKey> keys_in_order() {
    std::vector<NodeKey> out;
    int entry = -5;
    // The same variable is passed in and out, so the walk advances in place until the routine
    // gives IPNONE.
    for (GIPNDF(entry); entry != IPNONE; GIPNPN(entry, entry)) {
      NodeKey key{};
      GNPTKY(entry, key);
      out.push_back(key);
    }
    return out;
  }

  // The keys of a node along its entry chain (code 23), checking the back links (code 24) and the
  // node named by each entry (code 5).
  static std::vector<NodeKey> chain_of(int node) {
    std::vector<NodeKey> out;
    int entry = -5, previous = IPNONE;
    // Position 0 addresses the node record itself, and code 1 is its first entry. That entry has
    // no predecessor, which is why previous starts as IPNONE.
    for (GNODIP(node, 0, 1, entry); entry != IPNONE;) {
      int back = -5, owner = -5;
      GNPTIP(entry, 24, back);
      GNPTIP(entry, 5, owner);
      EXPECT_EQ(back, previous);
      EXPECT_EQ(owner, node);
      NodeKey key{};
      GNPTKY(entry, key);
      out.push_back(key);
      // Must come before the next line overwrites entry, otherwise the back-link check would
      // compare an entry with itself.
      previous = entry;
      GNPTIP(entry, 23, entry);
    }
    return out;
  }

  // Gives the node-pointer entry that holds the key, not the node. DELNPT, GNPTIP and GNPTKY take
  // this pointer.
  static int entry_of(const NodeKey& key) {
    int entry = -5;
    SRCNPT(key, entry);
    return entry;
  }

  // The elements of a node's links, first behind the header first.
  static std::vector<int> elements_of(int node) {
    int count = -9;
    GNODID(node, 202, count);
    std::vector<int> out;
    // Links are addressed by position from 1, and code 22 is the element pointer of a link. The
    // loop trusts the stored count (item 202): a count larger than the chain would stop the
    // program in GNODIP.
    for (int k = 1; k <= count; ++k) {
      int element = -5;
      GNODIP(node, k, 22, element);
      out.push_back(element);
    }
    return out;
  }
};

TEST_F(Nodes, NewNodesCountAndADuplicateKeyIsRefused) {
  EXPECT_EQ(counts(), std::make_pair(0, 0));  // the tree's head is not counted
  int none = -5;
  GFINOD(none);
  EXPECT_EQ(none, IPNONE);
  GIPNDF(none);
  EXPECT_EQ(none, IPNONE);

  // The first two keys differ in the last word only and are created in descending order, while the
  // third shares its last word with the first. Sequence order is therefore not key order, and a
  // lookup has to compare whole keys.
  const std::vector<NodeKey> keys{{kSuperelement, 0, 12}, {kSuperelement, 0, 3}, {2, 1, 12}};
  std::vector<int> nodes;
  for (std::size_t i = 0; i < keys.size(); ++i) nodes.push_back(make(keys[i], static_cast<float>(i + 1)));
  EXPECT_EQ(counts(), std::make_pair(3, 3));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    int node = nodes[i];
    EXPECT_EQ(number(node), static_cast<int>(i) + 1);
    EXPECT_EQ(key_of(node), keys[i]);
    EXPECT_EQ(find(keys[i]), node);
    EXPECT_EQ(coordinates(node), where(static_cast<float>(i + 1)));
    int value = -9;
    // Item 200 is the tag word and item 202 the number of element links; both start at zero.
    GNODID(node, 200, value);
    EXPECT_EQ(value, 0);
    GNODID(node, 202, value);
    EXPECT_EQ(value, 0);
    int pointer = -5;
    GNODIP(node, 0, 1, pointer);
    EXPECT_EQ(pointer, entry_of(keys[i]));
    // Code 1 is left out because creation has already set it to the entry of the first key.
    for (int code : {2, 3, 4, 52, 53, 55, 56, 120, 121, 122, 123, 124, 135, 136}) {
      GNODIP(node, 0, code, pointer);
      EXPECT_EQ(pointer, IPNONE) << code;
    }
  }

  // The same key again, as a new node or as a further key of another node.
  int node = -5, status = -99;
  NEWNOD(keys[1], where(9), node, status);
  EXPECT_EQ(status, -1020);
  EXPECT_EQ(node, IPNONE);
  // NEWNTP takes the node through the same argument that it sets to IPNONE when it refuses a key,
  // so the caller must keep its own copy of the pointer.
  node = nodes[0];
  NEWNTP(keys[2], node, status);
  EXPECT_EQ(status, -1020);
  EXPECT_EQ(node, IPNONE);
  // A refusal must leave nothing half made: the counts are unchanged and both keys still lead to
  // their first owners.
  EXPECT_EQ(counts(), std::make_pair(3, 3));
  EXPECT_EQ(find(keys[1]), nodes[1]);
  EXPECT_EQ(find(keys[2]), nodes[2]);
  EXPECT_EQ(find({kSuperelement, 0, 4}), IPNONE);
  EXPECT_EQ(in_sequence(), nodes);

  // A node record without node-pointer entry (as a program without node keys writes it) reports
  // the key (0, 0, internal number).
  const NodeLayout& l = pg_layouts().node;
  int address = 0, length = 0;
  BUFDAT(l.type, nodes[1], address, length);
  // Written straight into the record, behind the back of the node routines. The key tree still
  // holds an entry for this node, so record and tree disagree from here on.
  PUINVA(address, l.pointer_first_entry, length, IPNONE);
  EXPECT_EQ(key_of(nodes[1]), (NodeKey{0, 0, 2}));
}

TEST_F(Nodes, TheHighestNumberTakesOverADeletedOne) {
  // The cases are a node in the middle, the first one, and the highest number itself, where
  // nothing has to move.
  for (int deleted : {3, 1, 5}) {
    SCOPED_TRACE(deleted);
    int status = -99;
    // A superelement of its own for each round, so that numbers start at 1 again and the same keys
    // can be used.
    NEWSEL(kSuperelement + deleted, 0, status);
    CURSEL(kSuperelement + deleted, 0, status);
    std::vector<int> nodes;
    for (int i = 1; i <= 5; ++i) nodes.push_back(make({1, 0, 10 * i}, static_cast<float>(i)));
    int gone = nodes[static_cast<std::size_t>(deleted - 1)];
    DELNOD(gone, status);
    EXPECT_EQ(status, 0);
    // Node 5 moves to the place of the deleted one; the others keep their numbers.
    std::vector<int> expected = nodes;
    // For deleted = 3 the sequence n1 n2 n3 n4 n5 becomes n1 n2 n5 n4. For deleted = 5 the
    // assignment changes nothing and pop_back drops the node.
    expected[static_cast<std::size_t>(deleted - 1)] = nodes[4];
    expected.pop_back();
    EXPECT_EQ(in_sequence(), expected);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(number(expected[static_cast<std::size_t>(k - 1)]), k);
    // A number just past the count gives IPNONE; it does not stop the program.
    int after = -5;
    GSQNOD(5, after);
    EXPECT_EQ(after, IPNONE);
    EXPECT_EQ(counts(), std::make_pair(4, 4));
    EXPECT_EQ(find({1, 0, 10 * deleted}), IPNONE);
    for (int i = 1; i <= 5; ++i) {
      if (i == deleted) continue;
      // Only the number of node 5 changes. Its record stays where it was, so the key still leads
      // to the same pointer.
      EXPECT_EQ(find({1, 0, 10 * i}), nodes[static_cast<std::size_t>(i - 1)]);
    }
    // A new node continues the numbers and may reuse the freed record.
    int added = make({1, 0, 99}, 9);
    EXPECT_EQ(number(added), 5);
    expected.push_back(added);
    EXPECT_EQ(in_sequence(), expected);
  }
}

// The node made last is read where it was made: another superelement's record with the same
// pointer, and the other nodes of its own, still answer with their own words.
TEST_F(Nodes, TheNodeMadeLastIsReadOnlyInItsOwnSuperelement) {
  int status = -99;
  for (int s : {1, 2}) {
    NEWSEL(kSuperelement + s, 0, status);
    ASSERT_EQ(status, 0);
  }
  CURSEL(kSuperelement + 1, 0, status);
  std::vector<int> first;
  for (int i = 1; i <= 4; ++i) first.push_back(make({1, 0, i}, static_cast<float>(i)));
  CURSEL(kSuperelement + 2, 0, status);
  std::vector<int> second;
  for (int i = 1; i <= 4; ++i) second.push_back(make({1, 0, i}, static_cast<float>(i)));
  // The rest of the test depends on this: with different pointers, a record remembered from the
  // wrong superelement could not be noticed. Equal creation steps in both superelements bring it
  // about.
  ASSERT_EQ(first.back(), second.back());  // the same pointer in both directories
  PNODNO(second.back(), 42);
  EXPECT_EQ(number(second.back()), 42);
  EXPECT_EQ(number(second[2]), 3);
  CURSEL(kSuperelement + 1, 0, status);
  EXPECT_EQ(number(first.back()), 4);
  // Writing through the shared pointer value here must change the first superelement's record and
  // leave the 42 in the second.
  PNODNO(first.back(), 7);
  CURSEL(kSuperelement + 2, 0, status);
  EXPECT_EQ(number(second.back()), 42);
}

TEST_F(Nodes, RenumberingReordersTheSequence) {
  int a = make({1, 0, 1}, 1), b = make({1, 0, 2}, 2), c = make({1, 0, 3}, 3);
  // Until the next line has run, a and c both have number 3. PNODNO accepts this, so a renumbering
  // by several calls may pass through duplicates as long as it ends without them.
  PNODNO(a, 3);
  PNODNO(c, 1);
  EXPECT_EQ(in_sequence(), (std::vector<int>{c, b, a}));
  EXPECT_EQ(number(a), 3);
  EXPECT_EQ(number(c), 1);
  // Deleting the node numbered 1 hands 1 to the node numbered 3.
  int status = -99;
  DELNOD(c, status);
  // b keeps 2 and a drops from 3 to 1, so the numbers are without gaps again.
  EXPECT_EQ(in_sequence(), (std::vector<int>{a, b}));
  EXPECT_EQ(number(a), 1);
}

TEST_F(Nodes, FurtherKeysChainAtTheNodeAndWalkInKeyOrder) {
  const NodeKey first{1, 0, 10};
  int a = make(first, 1);
  int b = make({1, 0, 7}, 2);
  const std::vector<NodeKey> more{{1, 0, 5}, {2, 0, 1}, {0, 7, 99}, {1, 0, -3}, {1, -1, 50}};
  for (const NodeKey& key : more) {
    // Set anew for each key because NEWNTP can overwrite it.
    int node = a, status = -99;
    NEWNTP(key, node, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(node, a);
  }
  std::vector<NodeKey> chain{first};
  chain.insert(chain.end(), more.begin(), more.end());
  // A further key goes to the end of the chain, so the chain shows the keys in the order they were
  // added.
  EXPECT_EQ(chain_of(a), chain);
  EXPECT_EQ(chain_of(b), (std::vector<NodeKey>{{1, 0, 7}}));
  for (const NodeKey& key : more) EXPECT_EQ(find(key), a);
  // Two nodes; six keys of a and one of b.
  EXPECT_EQ(counts(), std::make_pair(2, 7));

  // Key order compares the words as signed integers, the first differing word deciding.
  std::vector<NodeKey> all = chain;
  all.push_back({1, 0, 7});
  // The expected order is {0,7,99}, {1,-1,50}, {1,0,-3}, {1,0,5}, {1,0,7}, {1,0,10}, {2,0,1}.
  // Compared as unsigned words, the keys with -1 and -3 would move behind their neighbours.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(keys_in_order(), all);

  // Removing the first key moves the node's first entry on; the chain closes over removed ones.
  int status = -99;
  DELNPT(entry_of(first), status);
  EXPECT_EQ(status, 0);
  // An entry from the middle of the chain: both neighbours have to be linked to each other, which
  // chain_of checks through the back links.
  DELNPT(entry_of(more[2]), status);
  EXPECT_EQ(status, 0);
  DELNPT(entry_of(more[4]), status);  // the last of the chain
  EXPECT_EQ(status, 0);
  chain = {more[0], more[1], more[3]};
  EXPECT_EQ(chain_of(a), chain);
  EXPECT_EQ(key_of(a), more[0]);
  EXPECT_EQ(find(first), IPNONE);
  EXPECT_EQ(counts(), std::make_pair(2, 4));
  reopen_here();
  // Record pointers stay valid across a reopen, so a is used again without a lookup.
  EXPECT_EQ(chain_of(a), chain);

  // The last key of a node stays.
  DELNPT(entry_of(more[0]), status);
  DELNPT(entry_of(more[3]), status);
  EXPECT_EQ(status, 0);
  // By now {2,0,1} is the only key left on a. The refusal must leave the key, its tree entry and
  // the counts as they were.
  DELNPT(entry_of(more[1]), status);
  EXPECT_EQ(status, -1002);
  DELNPT(entry_of({1, 0, 7}), status);
  EXPECT_EQ(status, -1002);
  EXPECT_EQ(find(more[1]), a);
  EXPECT_EQ(key_of(a), more[1]);
  EXPECT_EQ(keys_in_order(), (std::vector<NodeKey>{{1, 0, 7}, more[1]}));
  EXPECT_EQ(counts(), std::make_pair(2, 2));

  // Deleting a node removes every key it had.
  int node = a;
  // Gives a two keys again, so that the deletion has more than one tree entry to remove. Unlike
  // element links, further keys do not keep a node from being deleted.
  NEWNTP(more[0], node, status);
  DELNOD(a, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(keys_in_order(), (std::vector<NodeKey>{{1, 0, 7}}));
  EXPECT_EQ(counts(), std::make_pair(1, 1));
}

TEST_F(Nodes, TagsAreTheDigitsOfTheTagWord) {
  int node = make({1, 0, 1}, 1);
  // The tag word before the put (as a record from elsewhere may hold it), the tag put, the word
  // after: tags 4 and 5 drop the digits above them, tags 1-3 keep them.
  struct Case {
    std::int32_t before;
    int tag_number, tag;
    // Tag n is the digit of weight 10^(n-1). Putting 9 as tag 2 into 1234567 changes the tens
    // digit only and gives 1234597. Putting 9 as tag 4 keeps the lower digits 567, adds 9000 and
    // loses the 123 above, which gives 9567.
    std::int32_t after;
  } cases[] = {
      {0, 1, 3, 3},           {3, 5, 7, 70003},         {70003, 3, 9, 70903},     {70903, 5, 0, 903},
      {99999, 1, 0, 99990},   {1234567, 2, 9, 1234597}, {1234567, 3, 0, 1234067}, {1234567, 4, 0, 567},
      {1234567, 5, 8, 84567}, {1234567, 4, 9, 9567},
  };
  const NodeLayout& l = pg_layouts().node;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before * 100 + c.tag_number * 10 + c.tag);
    int address = 0, length = 0;
    BUFDAT(l.type, node, address, length);
    // The word is written directly because tag puts starting from zero could not build one of more
    // than five digits.
    PUINVA(address, l.tags, length, c.before);
    PNODTG(node, c.tag_number, c.tag);
    int word = -9;
    GNODID(node, 200, word);
    EXPECT_EQ(word, c.after);
    for (int n = 1; n <= 5; ++n) {
      int tag = -9, weight = 1;
      // Ends at 10^(n-1). For the word 70903, tag 3 is 70903 / 100 % 10 = 9; digits above the
      // fifth do not reach any tag.
      for (int k = 1; k < n; ++k) weight *= 10;
      GNODTG(node, n, tag);
      EXPECT_EQ(tag, c.after / weight % 10) << n;
    }
  }
  reopen_here();
  int word = -9;
  GNODID(node, 200, word);
  EXPECT_EQ(word, cases[std::size(cases) - 1].after);
}

TEST_F(Nodes, PointerFieldsRoundTripByCode) {
  int node = make({1, 0, 1}, 1), other = make({1, 0, 2}, 2);
  // The codes PNODIP accepts. Code 1 can be read but not put, since the key routines maintain it.
  // Each field gets a value of its own, so two codes that share a word would be noticed.
  const std::vector<int> puttable{2, 3, 4, 124, 135, 136};
  for (int code : puttable) PNODIP(node, 0, code, 1000 + code);
  // Code 3 is the node's local transformation, word 8 of this program's layout.
  int address = 0, length = 0;
  std::int32_t word8 = -9;
  BUFDAT(pg_layouts().node.type, node, address, length);
  GEINVA(address, 8, length, word8);
  EXPECT_EQ(word8, 1003);
  // Fields this layout lacks read as none (120-123), zero (data item 220) and zeros (GNODXD).
  auto check = [&] {
    for (int code : puttable) {
      int pointer = -5;
      GNODIP(node, 0, code, pointer);
      EXPECT_EQ(pointer, 1000 + code) << code;
      // The second node was never written, so a put that went to the wrong record would show here.
      GNODIP(other, 0, code, pointer);
      EXPECT_EQ(pointer, IPNONE) << code;
    }
    for (int code : {52, 53, 55, 56, 120, 121, 122, 123}) {
      int pointer = -5;
      GNODIP(node, 0, code, pointer);
      EXPECT_EQ(pointer, IPNONE) << code;
    }
    int pointer = -5;
    GNODIP(node, 0, 1, pointer);
    // From here on the check reads words that were not put, to see that no pointer put has spilled
    // into them.
    EXPECT_EQ(pointer, entry_of({1, 0, 1}));
    int value = -9;
    GNODID(node, 220, value);
    EXPECT_EQ(value, 0);
    GNODID(node, 201, value);
    EXPECT_EQ(value, 1);
    for (int which : {1, 2}) {
      // Filled with fives so that the zeros must come from the routine.
      std::array<float, 2> extra{5, 5};
      GNODXD(node, which, extra);
      EXPECT_EQ(extra, (std::array<float, 2>{0, 0}));
    }
    EXPECT_EQ(coordinates(node), where(1));
    EXPECT_EQ(key_of(node), (NodeKey{1, 0, 1}));
  };
  check();
  reopen_here();
  check();
}

TEST_F(Nodes, ElementLinksAreCountedAndKeepANodeFromDeletion) {
  int node = make({1, 0, 1}, 1), other = make({1, 0, 2}, 2);
  int status = -99;
  // Plain numbers stand in as element pointers; the test makes no element records for them.
  for (int element : {101, 102, 103}) {
    NEWNEL(node, element, status);
    EXPECT_EQ(status, 0);
  }
  NEWNEL(other, 201, status);
  // A new link goes right behind the header.
  EXPECT_EQ(elements_of(node), (std::vector<int>{103, 102, 101}));
  EXPECT_EQ(elements_of(other), (std::vector<int>{201}));

  // Deletion is refused with a status while links remain, and the node keeps its number, key and
  // links.
  DELNOD(node, status);
  EXPECT_EQ(status, -1000);
  EXPECT_EQ(counts(), std::make_pair(2, 2));
  EXPECT_EQ(find({1, 0, 1}), node);
  EXPECT_EQ(elements_of(node), (std::vector<int>{103, 102, 101}));

  // Takes the link out of the middle of the chain. Further down, 101 is removed from the end and
  // 103 as the last one left.
  DELNEL(node, 102);
  EXPECT_EQ(elements_of(node), (std::vector<int>{103, 101}));
  reopen_here();
  EXPECT_EQ(elements_of(node), (std::vector<int>{103, 101}));
  DELNEL(node, 101);
  DELNEL(node, 103);
  EXPECT_EQ(elements_of(node), (std::vector<int>{}));
  DELNOD(node, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(in_sequence(), (std::vector<int>{other}));
  EXPECT_EQ(elements_of(other), (std::vector<int>{201}));
}

TEST_F(Nodes, BadCodesValuesAndLinksStop) {
  int node = make({1, 0, 1}, 1);
  int bare = make({1, 0, 2}, 2);
  int deleted = make({1, 0, 3}, 3);
  int status = -99;
  // No node is created after this deletion: a new one may reuse the freed record, and the cases
  // that expect a stop on it would then find a live node.
  DELNOD(deleted, status);
  for (int element : {101, 102, 103}) NEWNEL(node, element, status);
  int entry = entry_of({1, 0, 1});
  struct Case {
    std::function<void()> act;
    const char* pattern;
  } cases[] = {
      {[&] {
         int p = 0;
         // The node has three links, so position 4 is one past the end.
         GNODIP(node, 4, 22, p);
       },
       "ROUTINE: GNODIP \\*+\n +DATA INSTANCE NOT FOUND\n"},
      {[&] {
         int p = 0;
         GNODIP(bare, 1, 22, p);
       },
       "ROUTINE: GNODIP \\*+\n +DATA INSTANCE NOT FOUND\n"},
      {[&] {
         int p = 0;
         // Code 22 belongs to a link, while position 0 is the node record. The next case is the
         // reverse, a code of the node record asked of a link.
         GNODIP(node, 0, 22, p);
       },
       "ROUTINE: GNODIP \\*+\n +ILLEGAL VALUE OF LIP += +22\n"},
      {[&] {
         int p = 0;
         GNODIP(node, 1, 2, p);
       },
       "ROUTINE: GNODIP \\*+\n +ILLEGAL VALUE OF LIP += +2\n"},
      {[&] {
         int p = 0;
         // Code 5 is valid for a node-pointer entry through GNPTIP but not for a node.
         GNODIP(node, 0, 5, p);
       },
       "ROUTINE: GNODIP \\*+\n +ILLEGAL VALUE OF LIP += +5\n"},
      {[&] {
         int p = 0;
         GNODIP(node, 0, 137, p);
       },
       "ROUTINE: GNODIP \\*+\n +ILLEGAL VALUE OF LIP += +137\n"},
      {[&] { PNODIP(node, 0, 1, 5); }, "ROUTINE: PNODIP \\*+\n +ILLEGAL VALUE OF LIP += +1\n"},
      {[&] { PNODIP(node, 0, 52, 5); }, "ROUTINE: PNODIP \\*+\n +ILLEGAL VALUE OF LIP += +52\n"},
      {[&] { PNODIP(node, 1, 22, 5); }, "ROUTINE: PNODIP \\*+\n +ILLEGAL VALUE OF LIP += +22\n"},
      {[&] { PNODIP(node, 0, 120, 5); }, "ROUTINE: PNODIP \\*+\n +ILLEGAL VALUE OF LIP += +120\n"},
      {[&] { PNODIP(node, 0, 123, 5); }, "ROUTINE: PNODIP \\*+\n +ILLEGAL VALUE OF LIP += +123\n"},
      {[&] {
         int p = 0;
         GNPTIP(entry, 6, p);
       },
       "ROUTINE: GNPTIP \\*+\n +ILLEGAL VALUE OF LIP += +6\n"},
      {[&] {
         int v = 0;
         GNODID(node, 203, v);
       },
       "ROUTINE: GNODID \\*+\n +ILLEGAL VALUE OF LIDATA += +203\n"},
      {[&] {
         std::array<float, 2> v{};
         GNODXD(node, 3, v);
       },
       "ROUTINE: GNODXD \\*+\n +ILLEGAL VALUE OF IWHICH += +3\n"},
      {[&] { DELNEL(node, 104); }, "ROUTINE: DELNEL \\*+\n +ILLEGAL VALUE OF IPEL += +104\n"},
      {[&] { DELNEL(bare, 101); }, "ROUTINE: DELNEL \\*+\n +ILLEGAL VALUE OF IPEL += +101\n"},
      {[&] { PNODTG(node, 1, 10); }, "ROUTINE: PNODTG \\*+\n +ILLEGAL VALUE OF ITAGN += +10\n"},
      {[&] { PNODTG(node, 2, -1); }, "ROUTINE: PNODTG \\*+\n +ILLEGAL VALUE OF ITAGN += +-1\n"},
      {[&] { PNODTG(node, 6, 1); }, "ROUTINE: PNODTG \\*+\n +ILLEGAL VALUE OF ITAGNO += +6\n"},
      {[&] {
         int t = 0;
         GNODTG(node, 0, t);
       },
       "ROUTINE: GNODTG \\*+\n +ILLEGAL VALUE OF ITAGNO += +0\n"},
      {[&] {
         Coordinates c{};
         GNODCO(deleted, c);
       },
       "ROUTINE: BUFDAT"},
      {[&] {
         int next = 0;
         GNXNOD(deleted, next);
       },
       "ROUTINE: BUFDAT .*ATTEMPT TO ACCESS DELETED DATA-INSTANCE."},
      {[&] {
         // The main directory has no node-pointer tree.
         int s = 0, n = 0;
         CURSEL(-1, 0, s);
         GIPNOD({1, 0, 1}, n);
       },
       "ROUTINE: GNPTR \\*+\n +NO ROOT OF EXSISTING TREE\n"},
  };
  // EXPECT_EXIT runs the call in a child process, so what a case changes, such as the current
  // superelement, does not carry over to the next one.
  for (const Case& c : cases) EXPECT_EXIT(fstest::must_stop(c.act), ::testing::ExitedWithCode(1), c.pattern);
}

// ---- A random mix against a model ----

// What the nodes must be: each node's keys (its first key first) and coordinates, the nodes in
// number order.
struct NodeModel {
  // Sorted by key, so iterating over it gives the order that the walk over the node-pointer
  // entries must show.
  std::map<NodeKey, int> by_key;
  // In chain order, so the front is the key GNODKY must report.
  std::map<int, std::vector<NodeKey>> keys;
  std::map<int, Coordinates> at;
  // Index k - 1 holds the node numbered k.
  std::vector<int> by_number;
  int key_count = 0;

  void add(int node, const NodeKey& key, const Coordinates& c) {
    by_key[key] = node;
    // Assigned, not appended to, since a pointer may come back for a new node after a deletion.
    keys[node] = {key};
    at[node] = c;
    by_number.push_back(node);
    ++key_count;
  }
  // The highest number takes over the deleted node's number.
  void remove(int node) {
    // Has to run while keys[node] still exists, as that list says which entries of by_key belong
    // to the node.
    for (const NodeKey& key : keys[node]) by_key.erase(key);
    key_count -= static_cast<int>(keys[node].size());
    keys.erase(node);
    at.erase(node);
    auto it = std::find(by_number.begin(), by_number.end(), node);
    *it = by_number.back();
    // Removing B from A B C D copies D over B and drops the last place, which leaves A D C. If the
    // node is the last itself, the copy does nothing.
    by_number.pop_back();
  }
};

class NodeMix : public Nodes, public ::testing::WithParamInterface<unsigned> {};

TEST_P(NodeMix, AgreesWithAModelAcrossReopens) {
  // The standard fixes the output of mt19937 for a given seed, so a failing seed can be repeated.
  std::mt19937 rng(GetParam());
  NodeModel m;
  auto random_key = [&] {
    // 3 * 2 * 900 = 5400 possible keys, few enough for repeats to come up. The second word is -1
    // or 0, which brings signed comparison into the key order.
    return NodeKey{static_cast<std::int32_t>(rng() % 3), static_cast<std::int32_t>(rng() % 2) - 1,
                   static_cast<std::int32_t>(rng() % 900)};
  };
  // Needs at least one node, because a remainder by zero is undefined. The m.at.empty() test in
  // the loop sends an empty model to the creation branch.
  auto random_node = [&] { return std::next(m.at.begin(), static_cast<long>(rng() % m.at.size()))->first; };
  auto check = [&] {
    ASSERT_EQ(counts(), std::make_pair(static_cast<int>(m.at.size()), m.key_count));
    ASSERT_EQ(in_sequence(), m.by_number);
    for (int k = 1; k <= static_cast<int>(m.by_number.size()); ++k)
      ASSERT_EQ(number(m.by_number[static_cast<std::size_t>(k - 1)]), k);
    for (const auto& [key, node] : m.by_key) ASSERT_EQ(find(key), node);
    std::vector<NodeKey> sorted;
    for (const auto& [key, node] : m.by_key) sorted.push_back(key);
    ASSERT_EQ(keys_in_order(), sorted);
    std::set<int> walked;
    int node = -5;
    for (GFINOD(node); node != IPNONE; GNXNOD(node, node)) {
      // Besides finding a node visited twice, this ends a walk that runs in a circle.
      ASSERT_TRUE(walked.insert(node).second) << node;
      ASSERT_EQ(m.at.count(node), 1u) << node;
      ASSERT_EQ(coordinates(node), m.at[node]);
      ASSERT_EQ(key_of(node), m.keys[node].front());
    }
    // The nodes walked are distinct and known to the model, so equal sizes mean that none was left
    // out.
    ASSERT_EQ(walked.size(), m.at.size());
  };

  float x = 0;
  for (int batch = 0; batch < 30; ++batch) {
    for (int step = 0; step < 60; ++step) {
      // Of 100 values 50 create a node, 35 delete one, 10 add a key and 5 remove one, so the
      // superelement tends to grow.
      int op = static_cast<int>(rng() % 100);
      if (op < 50 || m.at.empty()) {
        NodeKey key = random_key();
        // x goes up even when the key is then refused, so no two nodes share coordinates and a
        // mixed-up record shows.
        Coordinates c = where(x += 1);
        int node = -5, status = -99;
        NEWNOD(key, c, node, status);
        if (m.by_key.count(key) != 0) {
          ASSERT_EQ(status, -1020);
          ASSERT_EQ(node, IPNONE);
        } else {
          ASSERT_EQ(status, 0);
          m.add(node, key, c);
        }
      } else if (op < 85) {
        int node = random_node(), status = -99;
        DELNOD(node, status);
        ASSERT_EQ(status, 0);
        m.remove(node);
      } else if (op < 95) {
        int node = random_node(), status = -99;
        NodeKey key = random_key();
        // A copy, because NEWNTP may overwrite its argument while the model still needs the node.
        int given = node;
        NEWNTP(key, given, status);
        if (m.by_key.count(key) != 0) {
          ASSERT_EQ(status, -1020);
        } else {
          ASSERT_EQ(status, 0);
          m.by_key[key] = node;
          m.keys[node].push_back(key);
          ++m.key_count;
        }
      } else {
        int node = random_node(), status = -99;
        std::vector<NodeKey>& keys = m.keys[node];
        std::size_t i = rng() % keys.size();
        DELNPT(entry_of(keys[i]), status);
        if (keys.size() == 1) {
          ASSERT_EQ(status, -1002);
        } else {
          ASSERT_EQ(status, 0);
          // Must precede the erase on the next line, after which keys[i] is a different key or
          // past the end.
          m.by_key.erase(keys[i]);
          keys.erase(keys.begin() + static_cast<long>(i));
          --m.key_count;
        }
      }
    }
    check();
    // A failed ASSERT inside the lambda leaves only the lambda, so the test has to look for it and
    // return by itself.
    if (HasFatalFailure()) return;
    if (batch % 10 == 9) reopen_here();
  }
  // The last batch ends with a reopen after its own check, so this call is what checks the state
  // read back from it.
  check();
}

INSTANTIATE_TEST_SUITE_P(Seeds, NodeMix, ::testing::Values(1u, 2u, 3u));

}  // namespace
