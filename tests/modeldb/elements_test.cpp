// Elements of a superelement directory: superelement elements and ordinary
// elements, their keys and lookups, data items and pointer fields, node
// positions and z-vectors, the node-element links of both kinds, deletion
// with the number takeover, the stops for bad codes, and the elements after
// reopening the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "tests/modeldb/pgfixture.h"

using namespace korval;
using namespace korval::pgtest;

namespace {

using Matrix = std::array<float, 12>;
using Vector = std::array<float, 3>;

// Bound of the element numbers: the accepted ones lie below it. Search key 2 of an ordinary
// element is its number minus this value, so it is negative and sorts before the positive type of
// a superelement element.
constexpr int kLimit = 10000000;

// Creates elements of both kinds in the selected superelement and reads them back through every
// route: by number or type, in creation sequence, in key order, and from the links of their nodes.
// The helpers wrap the calls that return results by argument and preset those results to -99, so
// an untouched one shows. Creating, changing or deleting an element must keep the routes in step,
// and most tests alter one and check the others. Element and node pointers belong to the selected
// superelement, so select() has to come before their use after a reopen or a switch.
class Elements : public InSuperelement<4> {
 protected:
  // n nodes with external numbers from first on.
  static std::vector<int> make_nodes(int n, int first = 1) {
    // The x coordinate equals the external number, and numbers must not repeat within a
    // superelement, so later calls pass another first.
    std::vector<int> nodes;
    for (int i = 0; i < n; ++i) {
      int node = IPNONE, status = -99;
      std::array<float, 3> xyz{static_cast<float>(first + i), 0.0f, 0.0f};
      NEWNOD({4, 0, first + i}, xyz, node, status);
      EXPECT_EQ(status, 0);
      nodes.push_back(node);
    }
    return nodes;
  }

  static int ordinary(int number, int value, const std::vector<int>& nodes) {
    int element = IPNONE, status = -99;
    // The flag true says that the node list is given, so the new element is linked to each node
    // named in it.
    NEWELB(value, number, true, nodes, static_cast<int>(nodes.size()), element, status);
    EXPECT_EQ(status, 0);
    return element;
  }

  static int superelement(int type, int instance, int nodes) {
    int element = IPNONE, status = -99;
    // Only the number of node positions is fixed here. The nodes themselves are put later with
    // PELIP.
    NEWELS(type, instance, 0, 0, nodes, element, status);
    EXPECT_EQ(status, 0);
    return element;
  }

  static int item(int element, int lidata) {
    int value = -99;
    GELIDT(element, lidata, value);
    return value;
  }

  static int pointer(int element, int n, int lip) {
    // Position n = 0 addresses a field of the element itself; 1 and up address a node position.
    int p = -99;
    GELIP(element, n, lip, p);
    return p;
  }

  static int links(int node) {
    int count = -99;
    GNODID(node, 202, count);
    return count;
  }

  // The elements of a node's links, first behind the header first.
  static std::vector<int> chain(int node) {
    std::vector<int> elements;
    // The count is asked for on every pass, but nothing changes the links meanwhile. An unlinked
    // node gives an empty vector.
    for (int n = 1; n <= links(node); ++n) {
      int element = -99;
      GNODIP(node, n, 22, element);
      elements.push_back(element);
    }
    return elements;
  }

  static int by_number(int number) {
    int element = -99;
    GIPELB(number, element);
    return element;
  }
};

TEST_F(Elements, SuperelementElementsAreKeyedByTypeAndTellInstancesApart) {
  int first = superelement(7, 1, 3);
  int second = superelement(7, 2, 0);
  int other = superelement(2, 1, 1);
  int again = -99, status = -99;
  // Type 7 with instance 2 exists already. The duplicate is refused by status rather than by a
  // stop, and the pointer comes back as none.
  NEWELS(7, 2, 0, 0, 5, again, status);
  EXPECT_EQ(status, -1002);
  EXPECT_EQ(again, IPNONE);

  int found = -99;
  GIPEL(7, 1, found);
  EXPECT_EQ(found, first);
  GIPEL(7, 2, found);
  EXPECT_EQ(found, second);
  GIPEL(7, 3, found);
  EXPECT_EQ(found, IPNONE);

  // Code 203 is the kind, 1 for a superelement element and 2 for an ordinary one; 204 and 205 are
  // type and instance, 208 the sequence number and 209 the number of node positions.
  EXPECT_EQ(item(first, 203), 1);
  EXPECT_EQ(item(first, 204), 7);
  EXPECT_EQ(item(first, 205), 1);
  EXPECT_EQ(item(first, 208), 1);
  EXPECT_EQ(item(first, 209), 3);
  EXPECT_EQ(item(first, 210), 0);
  EXPECT_EQ(item(other, 208), 3);
  EXPECT_EQ(pointer(first, 0, 6), IPNONE);
  EXPECT_EQ(pointer(first, 0, 59), IPNONE);

  Matrix m{};
  GELTMT(first, m);
  // A new element starts with the identity: nine rotation terms followed by a zero translation.
  EXPECT_EQ(m, (Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  Matrix moved{0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7};
  PELTMT(second, moved);
  GELTMT(second, m);
  EXPECT_EQ(m, moved);

  // Search-key-2 order: type 2 before both of type 7; an ordinary element before all of them.
  int plain = ordinary(40, 3, {});
  struct Row {
    int type, instance, number, element;
  };
  std::vector<Row> rows;
  // The walk has no count to go by and ends at the first position that returns no element, where
  // type, instance and number must be zero.
  for (int q = 1;; ++q) {
    Row r{-9, -9, -9, -9};
    GSQELN(q, r.type, r.instance, r.number, r.element);
    if (r.element == IPNONE) {
      EXPECT_EQ(r.type + r.instance + r.number, 0);
      break;
    }
    rows.push_back(r);
  }
  ASSERT_EQ(rows.size(), 4u);
  // Number 40 has the key 40 - 10,000,000 = -9,999,960, which is why the element created last
  // comes first.
  EXPECT_EQ(rows[0].element, plain);
  EXPECT_EQ(rows[0].number, 40);
  EXPECT_EQ(rows[0].type, 0);
  EXPECT_EQ(rows[1].element, other);
  EXPECT_EQ(rows[1].type, 2);
  EXPECT_EQ(rows[1].number, 0);
  EXPECT_EQ(rows[2].type, 7);
  EXPECT_EQ(rows[3].type, 7);
  // Both have the same search key 2, so their mutual order is left open and only their being
  // different is checked.
  EXPECT_NE(rows[2].instance, rows[3].instance);
  int count = -1;
  CNTEL(count);
  EXPECT_EQ(count, 4);
}

TEST_F(Elements, OrdinaryElementsStoreTheirWordsAndLinkTheirNodes) {
  std::vector<int> nodes = make_nodes(3);
  int element = ordinary(17, 15, nodes);
  int again = -99, status = -99;
  NEWELB(9, 17, true, nodes, 3, again, status);
  EXPECT_EQ(status, -1001);
  EXPECT_EQ(again, IPNONE);
  int none = ordinary(18, 2, {});
  int cleared = IPNONE;
  // With the flag false the two positions are made without nodes and read as none until something
  // is put there.
  NEWELB(2, 19, false, {}, 2, cleared, status);
  ASSERT_EQ(status, 0);

  EXPECT_EQ(by_number(17), element);
  EXPECT_EQ(by_number(18), none);
  EXPECT_EQ(by_number(20), IPNONE);
  // A number outside the accepted range is simply not found by a lookup, whereas creating an
  // element with such a number stops.
  EXPECT_EQ(by_number(-1), IPNONE);
  EXPECT_EQ(by_number(kLimit), IPNONE);

  const std::vector<std::pair<int, int>> items = {{203, 2}, {206, 17}, {207, 15}, {208, 1},
                                                  {209, 3}, {210, 0},  {211, 0}};
  for (auto [lidata, value] : items) EXPECT_EQ(item(element, lidata), value) << lidata;
  for (int lip : {3, 6, 7, 31, 54, 57, 58, 76, 138, 8}) EXPECT_EQ(pointer(element, 0, lip), IPNONE) << lip;

  std::array<int, 5> list{-9, -9, -9, -9, -9};
  int count = 0;
  GELBIP(element, 5, list, count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + 3), nodes);
  // The two entries past the count must keep their preset value.
  EXPECT_EQ(list[3], -9);
  GELBIP(element, 2, list, count);  // the capacity limits the copy, not the count
  EXPECT_EQ(count, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(pointer(element, i, 5), nodes[static_cast<std::size_t>(i - 1)]);
  EXPECT_EQ(pointer(cleared, 2, 5), IPNONE);

  for (int node : nodes) {
    EXPECT_EQ(links(node), 1);
    int linked = -99;
    GNODIP(node, 1, 22, linked);
    EXPECT_EQ(linked, element);
  }
}

TEST_F(Elements, DataItemsAndPointerFieldsRoundTrip) {
  std::vector<int> nodes = make_nodes(3);
  int element = ordinary(5, 9, nodes);
  int other = ordinary(6, 9, {});

  // Changing the element number must also move the element in search key 2. Otherwise number 5
  // would still find it and 1234 would not.
  PELIDT(element, 206, 1234);
  EXPECT_EQ(by_number(1234), element);
  EXPECT_EQ(by_number(5), IPNONE);
  EXPECT_EQ(item(element, 206), 1234);
  EXPECT_EQ(by_number(6), other);
  PELIDT(element, 207, 44);
  PELIDT(element, 211, -3);
  PELIDT(element, 210, 4321);
  EXPECT_EQ(item(element, 207), 44);
  EXPECT_EQ(item(element, 211), -3);
  int tag = -1;
  // Item 210 packs four tags as decimal digits, tag 1 being the units digit. From 4321, tag 4 is 4
  // and tag 1 is 1.
  GELTG(element, 4, tag);
  EXPECT_EQ(tag, 4);
  GELTG(element, 1, tag);
  EXPECT_EQ(tag, 1);

  // Every settable code of the record and the per-position codes, each with its own value.
  struct Field {
    int n, lip, value;
  };
  const std::vector<Field> fields = {{0, 3, 101},   {0, 6, 102},  {0, 7, 103}, {0, 31, 104},
                                     {0, 138, 105}, {0, 8, 106},  {1, 8, 107}, {2, 9, 108},
                                     {3, 10, 109},  {3, 11, 110}, {2, 12, 111}};
  // All fields are written before any is read, so two codes sharing a word would show as a wrong
  // value. Code 8 appears both for the element and for position 1 and must give 106 and 107.
  for (const Field& f : fields) PELIP(element, f.n, f.lip, f.value);
  // These codes are set with SELIP; PELIP stops on 54, as the list of bad codes shows.
  for (int lip : {54, 57, 58, 76}) SELIP(element, 0, lip, 200 + lip);
  for (const Field& f : fields) EXPECT_EQ(pointer(element, f.n, f.lip), f.value) << f.n << " " << f.lip;
  for (int lip : {54, 57, 58, 76}) EXPECT_EQ(pointer(element, 0, lip), 200 + lip);
  // Position 1 has had only code 8 put and position 2 only 9 and 12, so the neighbouring fields
  // must still be empty.
  EXPECT_EQ(pointer(element, 1, 9), IPNONE);
  EXPECT_EQ(pointer(element, 2, 8), IPNONE);
  EXPECT_EQ(pointer(other, 0, 7), IPNONE);

  // A node pointer put moves the node-element link from the old node to the new one.
  std::vector<int> spare = make_nodes(1, 50);
  PELIP(element, 2, 5, spare[0]);
  EXPECT_EQ(pointer(element, 2, 5), spare[0]);
  EXPECT_EQ(links(nodes[1]), 0);
  EXPECT_EQ(links(spare[0]), 1);
  // Putting none only removes the old link and makes no new one.
  PELIP(element, 2, 5, IPNONE);
  EXPECT_EQ(links(spare[0]), 0);

  // Z-vectors are kept per position beside the pointers of that position.
  const Vector z1{0.0f, 0.0f, 1.0f}, z3{0.6f, -0.8f, 0.0f};
  PELZVC(element, 1, z1);
  PELZVC(element, 3, z3);
  Vector got{};
  GELZVC(element, 1, got);
  EXPECT_EQ(got, z1);
  GELZVC(element, 3, got);
  EXPECT_EQ(got, z3);
  // Position 2 never got a vector and reads as zeros, without a stop.
  GELZVC(element, 2, got);
  EXPECT_EQ(got, (Vector{0, 0, 0}));
  // Position 3 has both a vector and a pointer, so storing the vector must not have overwritten
  // the pointer.
  EXPECT_EQ(pointer(element, 3, 10), 109);
}

TEST_F(Elements, SuperelementNodePositionsAreSubRecords) {
  std::vector<int> nodes = make_nodes(2);
  int element = superelement(3, 1, 2);
  // Position 2 is put before position 1, so a sub-record must be found by its position and not by
  // the order of creation.
  PELIP(element, 2, 5, nodes[1]);
  PELIP(element, 1, 5, nodes[0]);
  EXPECT_EQ(pointer(element, 1, 5), nodes[0]);
  EXPECT_EQ(pointer(element, 2, 5), nodes[1]);
  EXPECT_EQ(links(nodes[0]), 1);
  PELIP(element, 1, 5, nodes[1]);
  EXPECT_EQ(links(nodes[0]), 0);
  // The same node is now at both positions and counts one link for each, not one for each element.
  EXPECT_EQ(links(nodes[1]), 2);
  SELIP(element, 0, 59, 77);
  EXPECT_EQ(pointer(element, 0, 59), 77);
}

TEST_F(Elements, DeletingEitherKindUnlinksItsNodes) {
  std::vector<int> shared = make_nodes(2);
  std::vector<int> own = make_nodes(2, 10);
  int include = superelement(5, 1, 2);
  PELIP(include, 1, 5, shared[0]);
  PELIP(include, 2, 5, shared[1]);
  int plain = ordinary(30, 1, {own[0], own[1]});
  int status = -99;
  DELNOD(shared[0], status);
  // A linked node refuses deletion with a status, so its elements have to go first.
  EXPECT_EQ(status, -1000);  // still linked

  DELEL(include, status);
  EXPECT_EQ(status, 0);
  for (int node : shared) EXPECT_EQ(links(node), 0);
  int found = -99;
  GIPEL(5, 1, found);
  EXPECT_EQ(found, IPNONE);
  DELEL(plain, status);
  EXPECT_EQ(status, 0);
  for (int node : own) EXPECT_EQ(links(node), 0);
  // Deleting the nodes proves more than the zero counts do, since DELNOD refuses a node that is
  // still linked.
  for (int node : {shared[0], shared[1], own[0], own[1]}) {
    DELNOD(node, status);
    EXPECT_EQ(status, 0);
  }
  int count = -1;
  CNTEL(count);
  EXPECT_EQ(count, 0);
  DELEL(found, status);  // none does nothing
  EXPECT_EQ(status, 0);
}

TEST_F(Elements, TheLastElementTakesOverTheDeletedSequenceNumber) {
  std::vector<int> nodes = make_nodes(1);
  int first = ordinary(300, 1, nodes);
  int middle = superelement(9, 1, 0);
  int last = ordinary(100, 1, nodes);
  int status = -99;
  // The sequence numbers were 1, 2, 3. Removing number 1 moves the element with number 3 into the
  // gap and leaves the middle one alone, so no renumbering runs through the rest.
  DELEL(first, status);
  int at = -99;
  GSQEL(1, at);
  EXPECT_EQ(at, last);
  EXPECT_EQ(item(last, 208), 1);
  GSQEL(2, at);
  EXPECT_EQ(at, middle);
  GSQEL(3, at);
  EXPECT_EQ(at, IPNONE);
  // Search key 2 stays the element's own.
  EXPECT_EQ(by_number(100), last);
  EXPECT_EQ(by_number(300), IPNONE);
  int found = -99;
  GIPEL(9, 1, found);
  EXPECT_EQ(found, middle);
  // Both ordinary elements named this node, so one link must remain.
  EXPECT_EQ(links(nodes[0]), 1);
}

// Ordinary elements numbered out of creation order and superelement elements among them, deleted
// in a scrambled order, then new ones in the freed room, and all again after a reopen: the sequence
// numbers stay 1 ... n (the last one filling each gap), the element-number order and lookups stay
// those of the live elements, and each node keeps the links of the live elements on it.
TEST_F(Elements, DeletionsKeepBothKeyOrders) {
  std::vector<int> nodes = make_nodes(3);
  std::vector<int> sequence;                // the element expected at each sequence number
  std::map<int, int> by_key;                // search key 2 -> element
  std::map<int, std::vector<int>> on_node;  // node -> its live elements
  std::vector<int> numbers;                 // every element number ever used
  auto add_ordinary = [&](int number) {
    // Takes two different nodes of the three. Number 4 has 4 % 3 = 1 and 5 % 3 = 2, so it names
    // the second and the third.
    std::vector<int> mine = {nodes[static_cast<std::size_t>(number % 3)],
                             nodes[static_cast<std::size_t>((number + 1) % 3)]};
    int element = ordinary(number, 1, mine);
    sequence.push_back(element);
    by_key[number - kLimit] = element;
    for (int node : mine) on_node[node].push_back(element);
    numbers.push_back(number);
  };
  auto add_include = [&](int type) {
    int element = superelement(type, 1, 0);
    sequence.push_back(element);
    // The map holds one element per key, so the test must use a different type for each
    // superelement element. It uses 25, 13 and 3.
    by_key[type] = element;
  };
  // Mirrors the deletion in the model. The element is passed by value because the vector it may
  // come from is changed here.
  auto remove = [&](int element) {
    int status = -99;
    DELEL(element, status);
    ASSERT_EQ(status, 0);
    // The last entry fills the gap and is then dropped, just as the file hands over sequence
    // numbers. For the last element itself this is a self-assignment and a drop.
    auto at = std::ranges::find(sequence, element);
    *at = sequence.back();
    sequence.pop_back();
    std::erase_if(by_key, [&](const auto& kv) { return kv.second == element; });
    for (auto& [node, elements] : on_node) std::erase(elements, element);
  };
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    int count = -1;
    CNTEL(count);
    ASSERT_EQ(count, static_cast<int>(sequence.size()));
    for (int q = 1; q <= count; ++q) {
      int at = -99;
      GSQEL(q, at);
      EXPECT_EQ(at, sequence[static_cast<std::size_t>(q - 1)]) << q;
      EXPECT_EQ(item(at, 208), q);
    }
    int past = -99;
    GSQEL(count + 1, past);
    EXPECT_EQ(past, IPNONE);
    // The walk from GFIEL through GNXEL has no promised order, so both lists are sorted before
    // they are compared. One extra step is allowed, enough to expose an element too many.
    std::vector<int> stored, live = sequence;  // storage order, bounded in case the walk never ends
    int e = IPNONE;
    for (GFIEL(e); e != IPNONE && stored.size() <= live.size(); GNXEL(e, e)) stored.push_back(e);
    std::ranges::sort(stored);
    std::ranges::sort(live);
    EXPECT_EQ(stored, live);
    std::vector<int> walked;
    for (int q = 1;; ++q) {
      int type = 0, instance = 0, number = 0, element = IPNONE;
      GSQELN(q, type, instance, number, element);
      if (element == IPNONE) break;
      walked.push_back(element);
      // An ordinary element returns type 0, so its key is rebuilt from the number. The map
      // iterates in rising key order, which is the order the walk has to follow.
      EXPECT_EQ(type != 0 ? type : number - kLimit, std::next(by_key.begin(), q - 1)->first) << q;
    }
    std::vector<int> expected;
    for (const auto& kv : by_key) expected.push_back(kv.second);
    EXPECT_EQ(walked, expected);
    // Covers deleted numbers too, which must no longer be found.
    for (int number : numbers) {
      auto live = by_key.find(number - kLimit);
      EXPECT_EQ(by_number(number), live == by_key.end() ? IPNONE : live->second) << number;
    }
    for (const auto& [node, elements] : on_node) EXPECT_EQ(links(node), static_cast<int>(elements.size()));
  };

  for (int i = 0; i < 24; ++i) {
    // 7 and 24 share no factor, so i * 7 % 24 + 1 runs through 1 to 24 once each: 1, 8, 15, 22, 5
    // and so on.
    add_ordinary(i * 7 % 24 + 1);
    if (i == 5 || i == 17) add_include(30 - i);
  }
  check("created");
  std::vector<int> victims(sequence.begin(), sequence.end());
  // The fixed seed repeats the same deletion order from run to run, so a failure can be
  // reproduced. Half of the 26 elements go.
  std::shuffle(victims.begin(), victims.end(), std::mt19937(7));
  victims.resize(victims.size() / 2);
  for (int victim : victims) {
    remove(victim);
    // A failed ASSERT inside a lambda leaves only the lambda, so the test has to look for it
    // before going on with a model that no longer matches.
    if (HasFatalFailure()) return;
    check("after one deletion");
    if (HasFatalFailure()) return;
  }
  check("deleted");
  for (int number = 100; number < 105; ++number) add_ordinary(number);
  add_include(3);
  check("made again");
  ASSERT_EQ(reopen(), 0);
  // The reopened file has to have the superelement selected again before its elements can be
  // reached.
  select();
  check("reopened");
  // Deletes once more so that the key structures read from the file are changed, not only looked
  // up.
  remove(sequence.front());
  check("deleted after the reopen");
}

TEST_F(Elements, ElementsSurviveAReopen) {
  std::vector<int> nodes = make_nodes(2);
  int plain = ordinary(8, 23, nodes);
  PELIP(plain, 0, 7, 55);
  PELZVC(plain, 2, Vector{1, 2, 3});
  int include = superelement(6, 2, 1);
  PELIP(include, 1, 5, nodes[1]);
  Matrix moved{1, 0, 0, 0, 1, 0, 0, 0, 1, 9, 8, 7};
  PELTMT(include, moved);
  ASSERT_EQ(reopen(), 0);
  select();

  // Looks the elements up again by number and by type and instance, so the keys must have survived
  // as well as the records.
  plain = by_number(8);
  ASSERT_NE(plain, IPNONE);
  EXPECT_EQ(item(plain, 207), 23);
  EXPECT_EQ(pointer(plain, 0, 7), 55);
  Vector z{};
  GELZVC(plain, 2, z);
  EXPECT_EQ(z, (Vector{1, 2, 3}));
  GIPEL(6, 2, include);
  ASSERT_NE(include, IPNONE);
  Matrix m{};
  GELTMT(include, m);
  EXPECT_EQ(m, moved);
  EXPECT_EQ(pointer(include, 1, 5), nodes[1]);
  // One link from the ordinary element and one from position 1 of the other kind.
  EXPECT_EQ(links(nodes[1]), 2);
}

TEST_F(Elements, BadCodesAndKindsStop) {
  std::vector<int> nodes = make_nodes(2);
  int plain = ordinary(1, 1, nodes);
  int include = superelement(2, 1, 2);
  int loaded = ordinary(2, 1, {});
  // An element with this pointer set may not be deleted, which one of the cases below relies on.
  SELIP(loaded, 0, 57, 12);
  struct Case {
    std::function<void()> act;
    const char* pattern;
  };
  int v = 0;
  std::array<int, 4> list{};
  Matrix m{};
  Vector z{};
  // Every action runs in a child process, so a field it sets, such as code 59 of the last case,
  // does not reach the other cases. The patterns include the offending value; for a wrong kind of
  // element this is the kind itself, 1 or 2.
  const std::vector<Case> cases = {
      {[&] { GELIDT(plain, 204, v); }, "ROUTINE: GELIDT \\*+\n +ILLEGAL VALUE OF LIDATA += +204\n"},
      {[&] { GELIDT(include, 206, v); }, "ROUTINE: GELIDT \\*+\n +ILLEGAL VALUE OF LIDATA += +206\n"},
      {[&] { GELIDT(plain, 212, v); }, "ROUTINE: GELIDT \\*+\n +ILLEGAL VALUE OF LIDATA += +212\n"},
      {[&] { PELIDT(include, 207, 1); }, "ROUTINE: PELIDT \\*+\n +ILLEGAL VALUE OF LIDATA += +207\n"},
      {[&] { PELIDT(plain, 208, 1); }, "ROUTINE: PELIDT \\*+\n +ILLEGAL VALUE OF LIDATA += +208\n"},
      {[&] { GELTG(plain, 5, v); }, "ROUTINE: GELTG  \\*+\n +ILLEGAL VALUE OF ITAGNO += +5\n"},
      {[&] { GELIP(plain, 0, 59, v); }, "ROUTINE: GELIP \\*+\n +ILLEGAL VALUE OF LIP += +59\n"},
      {[&] { GELIP(include, 0, 7, v); }, "ROUTINE: GELIP \\*+\n +ILLEGAL VALUE OF LIP += +7\n"},
      {[&] { GELIP(plain, 3, 5, v); }, "ROUTINE: GELIP \\*+\n +ILLEGAL VALUE OF IXNOD += +3\n"},
      {[&] { GELIP(plain, 1, 13, v); }, "ROUTINE: GELIP \\*+\n +ILLEGAL VALUE OF LIP += +13\n"},
      {[&] { GELIP(include, 1, 5, v); }, "ROUTINE: GELIP \\*+\n +DATA INSTANCE NOT FOUND\n"},
      {[&] { GELIP(include, 1, 8, v); }, "ROUTINE: GELIP \\*+\n +ILLEGAL VALUE OF LIP += +8\n"},
      {[&] { PELIP(plain, 0, 54, 1); }, "ROUTINE: PELIP \\*+\n +ILLEGAL VALUE OF LIP += +54\n"},
      {[&] { PELIP(include, 0, 59, 1); }, "ROUTINE: PELIP \\*+\n +ILLEGAL VALUE OF LIP += +59\n"},
      {[&] { PELIP(include, 3, 5, nodes[0]); }, "ROUTINE: PELIP \\*+\n +ILLEGAL VALUE OF IXNOD += +3\n"},
      {[&] { SELIP(plain, 0, 59, 1); }, "ROUTINE: SELIP \\*+\n +ILLEGAL VALUE OF LIP += +59\n"},
      {[&] { GELBIP(include, 4, list, v); }, "ROUTINE: GELBIP \\*+\n +ILLEGAL VALUE OF IELKD += +1\n"},
      {[&] { GELTMT(plain, m); }, "ROUTINE: GELTMT \\*+\n +ILLEGAL VALUE OF IELKD += +2\n"},
      {[&] { PELZVC(plain, 0, z); }, "ROUTINE: PELZVC \\*+\n +ILLEGAL VALUE OF IXNOD += +0\n"},
      {[&] { GELZVC(plain, 3, z); }, "ROUTINE: GELZVC \\*+\n +ILLEGAL VALUE OF IXNOD += +3\n"},
      {[&] { PELZVC(include, 1, z); }, "ROUTINE: PELZVC \\*+\n +ILLEGAL VALUE OF IELKD += +1\n"},
      {[&] {
         int e = 0, s = 0;
         NEWELB(1, kLimit, false, {}, 0, e, s);
       },
       "ROUTINE: NEWELB \\*+\n +ILLEGAL VALUE OF IELNX += +10000000\n"},
      {[&] { PELIDT(plain, 206, -1); }, "ROUTINE: PELIDT \\*+\n +ILLEGAL VALUE OF IELNX += +-1\n"},
      {[&] { DELEL(loaded, v); }, "ROUTINE: DELEL \\*+\n +ILLEGAL VALUE OF IELKD += +2\n"},
      {[&] {
         int s = 0;
         SELIP(include, 0, 59, 3);
         DELEL(include, s);
       },
       "ROUTINE: DELEL \\*+\n +ILLEGAL VALUE OF IELKD += +1\n"},
  };
  for (const Case& c : cases) EXPECT_EXIT(fstest::must_stop(c.act), ::testing::ExitedWithCode(1), c.pattern);
}

}  // namespace

// Elements that link a node made just now together with one made long before (its buffers taken
// by others since, with the small pool), an element of more nodes than any before and one naming a
// node twice: each name gets a link, in the chain of its own node.
TEST_F(Elements, NewAndOldNodesAreLinkedInTheirOwnChains) {
  // The many nodes made before the first element push the early ones out of the buffers.
  const std::vector<int> old = make_nodes(3000);
  std::map<int, std::vector<int>> expected;  // by node: its elements, newest first
  auto link = [&](int number, const std::vector<int>& nodes) {
    const int element = ordinary(number, 1, nodes);
    // Runs once for each name, so a node named twice gets the element twice, next to each other.
    // Inserting in front matches the chain, where the newest link comes first.
    for (int node : nodes) expected[node].insert(expected[node].begin(), element);
  };
  for (int k = 0; k < 40; ++k) {
    const int fresh = make_nodes(1, 5000 + k)[0];
    const int early = old[static_cast<std::size_t>(k * 70)];
    // Alternates which of the new and the old node is named first, and lets old.back() gather a
    // link in each of the 20 odd rounds.
    if (k % 2 == 0) {
      link(100 + k, {fresh, early});
    } else {
      link(100 + k, {early, fresh, old.back()});
    }
  }
  std::vector<int> wide(old.begin() + 1000, old.begin() + 1030);
  // Makes 31 positions with the first node named again at the end. With element 201 that node's
  // chain becomes 201, 200, 200.
  wide.push_back(wide.front());
  link(200, wide);
  link(201, {old[1000], old[1001]});
  for (const auto& [node, elements] : expected) EXPECT_EQ(chain(node), elements) << node;
  // Index 1 is neither a multiple of 70 nor in the wide range, so this node was never named and
  // must have no links.
  EXPECT_EQ(chain(old[1]), std::vector<int>{});
}

// Linking reaches a node and its chain from what it found for them the time before: a node that
// was deleted and made again (its block and its chain's header taken anew) and a node of another
// superelement under the same pointer must be linked as if found for the first time.
TEST_F(Elements, LinksGoToTheNodeThatIsThereNow) {
  std::vector<int> nodes = make_nodes(3);
  const int a = nodes[0], b = nodes[1], d = nodes[2];
  int first = ordinary(1, 1, {a, b});
  int second = ordinary(2, 1, {a, d});
  int status = -99;
  // Both elements on node a must go first, or DELNOD would refuse it and nothing would be made
  // anew.
  DELEL(first, status);
  DELEL(second, status);
  DELNOD(a, status);
  ASSERT_EQ(status, 0);
  const int c = make_nodes(1, 50)[0];
  const int third = ordinary(3, 1, {c, b});
  // A second link to the same node right after the first uses what was just found for it, and must
  // go in front of the third element.
  const int fourth = ordinary(4, 1, {c});
  EXPECT_EQ(chain(c), (std::vector<int>{fourth, third}));
  EXPECT_EQ(chain(b), (std::vector<int>{third}));
  EXPECT_EQ(chain(d), std::vector<int>{});

  // Another superelement: its first node has the pointer of this one's first node.
  NEWSEL(5, 0, status);
  ASSERT_EQ(status, 0);
  select(5);
  const std::vector<int> there = make_nodes(2, 100);
  const int fifth = ordinary(5, 1, {there[0], there[1]});
  // Returns to the first superelement without any deletion, so only the change of selection tells
  // that what was found for the other one no longer applies.
  select();
  const int sixth = ordinary(6, 1, {nodes[1], c});
  EXPECT_EQ(chain(b), (std::vector<int>{sixth, third}));
  EXPECT_EQ(chain(c), (std::vector<int>{sixth, fourth, third}));
  select(5);
  // Each node there must still have only its own element, so the sixth one was not linked into the
  // wrong superelement.
  EXPECT_EQ(chain(there[0]), (std::vector<int>{fifth}));
  EXPECT_EQ(chain(there[1]), (std::vector<int>{fifth}));
}
