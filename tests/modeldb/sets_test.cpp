// Sets of a superelement directory: the open-set slots and the set errors,
// the scan by data type, entries for every superelement, member removal
// during a scan, the set operations against a model of std::set, naming,
// deletion with everything a set owns, storage order and a reopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "tests/modeldb/pgfixture.h"

using namespace korval;
using namespace korval::pgtest;

namespace {

constexpr int kNodes = 10;
constexpr int kElements = 20;
constexpr int kHere = 5;  // the current superelement's type (index 0)

// A member as a scan returns it: superelement type, index, data type, pointer.
using Member = std::tuple<int, int, int, int>;
using Members = std::set<Member>;

class Sets : public InSuperelement<kHere> {
 protected:
  static int make() {
    int set = -99;
    NEWSET(set);
    EXPECT_NE(set, IPNONE);
    return set;
  }

  // Adds members of the current superelement: per data type its pointers.
  static void fill(int set, const std::map<int, std::set<int>>& members) {
    for (const auto& [type, pointers] : members)
      for (int p : pointers) NEWMBR(set, kHere, 0, type, p);
  }

  // A set of the current superelement's members: per data type its pointers.
  static int make(const std::map<int, std::set<int>>& members) {
    int set = make();
    fill(set, members);
    return set;
  }

  // The members an open set's scan returns for a data type, in scan order.
  static std::vector<Member> scan(int set, int type) {
    POSSET(set, type);
    std::vector<Member> got;
    for (int guard = 0; guard < 1000; ++guard) {
      Member m{-99, -99, -99, -99};
      NXMSET(set, std::get<0>(m), std::get<1>(m), std::get<2>(m), std::get<3>(m));
      if (std::get<3>(m) == IPNONE) break;
      got.push_back(m);
    }
    return got;
  }

  // Every member of a set of the given data types (the set is opened and closed for it).
  static Members contents(int set, std::initializer_list<int> types = {kNodes, kElements}) {
    OPNSET(set);
    Members all;
    for (int type : types) {
      std::vector<Member> got = scan(set, type);
      all.insert(got.begin(), got.end());
      EXPECT_EQ(got.size(), std::set<Member>(got.begin(), got.end()).size()) << "a member returned twice";
    }
    CLSSET(set);
    return all;
  }

  // The members of the current superelement as the model holds them.
  static Members model(const std::map<int, std::set<int>>& members) {
    Members all;
    for (const auto& [type, pointers] : members)
      for (int p : pointers) all.emplace(kHere, 0, type, p);
    return all;
  }

  // The lines that an act issued.
  static std::vector<std::string> issued_by(const std::function<void()>& act) {
    std::size_t before = issued().size();
    act();
    return {issued().begin() + static_cast<std::ptrdiff_t>(before), issued().end()};
  }

  // An error message line of text, as issued.
  static std::vector<std::string> error(std::string_view text) {
    if (text.empty()) return {};
    return {" **** " + std::string(text)};
  }

  static std::pair<std::string, int> name_of(int set, std::size_t width) {
    std::string text(width, '#');
    int length = -99;
    DMGNAM(set, text, length);
    return {text, length};
  }
};

TEST_F(Sets, SlotsAndSetErrors) {
  const int a = make(), b = make(), c = make(), d = make();
  const int arrays = count(TYPARR);
  struct Step {
    std::string_view what;
    std::function<void()> act;
    std::string_view message;
  } steps[] = {
      {"open a", [&] { OPNSET(a); }, ""},
      {"open b", [&] { OPNSET(b); }, ""},
      {"open c", [&] { OPNSET(c); }, ""},
      {"open a fourth", [&] { OPNSET(d); }, "TOO MANY OPENED SETS"},
      {"type into a fourth", [&] { PTYSET(d, kHere, 0, kNodes); }, "TOO MANY OPEN SETS"},
      {"member into a fourth", [&] { NEWMBR(d, kHere, 0, kNodes, 77); }, "TOO MANY OPEN SETS"},
      {"union into a fourth", [&] { UNISET(d, a); }, "TOO MANY OPEN SETS"},
      {"open b again", [&] { OPNSET(b); }, "SET ALREADY OPENED"},
      {"open none", [&] { OPNSET(IPNONE); }, "CANNOT OPEN NONE-SET"},
      {"close a", [&] { CLSSET(a); }, ""},
      {"close a again", [&] { CLSSET(a); }, "SET NOT OPEN"},
      {"position a", [&] { POSSET(a, kNodes); }, "SET NOT OPEN"},
      {"next of a",
       [&] {
         int t = 0, i = 0, ty = 0, m = 0;
         NXMSET(a, t, i, ty, m);
         EXPECT_EQ(m, IPNONE);
       },
       "SET NOT OPEN"},
      {"type into d, opened for the call", [&] { PTYSET(d, kHere, 0, kNodes); }, ""},
      {"the same type again", [&] { PTYSET(d, kHere, 0, kNodes); }, "TYPES TWICE IN ITYPS"},
      {"another index", [&] { PTYSET(d, kHere, 1, kNodes); }, ""},
      {"open d in a's slot", [&] { OPNSET(d); }, ""},
      {"the same type in the open d", [&] { PTYSET(d, kHere, 1, kNodes); }, "TYPES TWICE IN ITYPS"},
  };
  for (const Step& s : steps) EXPECT_EQ(issued_by(s.act), error(s.message)) << s.what;
  CLSSET(b);
  CLSSET(c);
  CLSSET(d);
  EXPECT_EQ(contents(a), Members{});  // the refused member did not go anywhere
  EXPECT_EQ(contents(d), Members{});
  EXPECT_EQ(count(TYPARR), arrays + 1);  // d's member-type list only
}

TEST_F(Sets, ScanReturnsOnlyTheDataTypePositioned) {
  const int set = make();
  const std::vector<int> nodes{101, 102, 103}, elements{201, 202}, other_nodes{301};
  for (int p : nodes) NEWMBR(set, kHere, 0, kNodes, p);
  for (int p : elements) NEWMBR(set, kHere, 0, kElements, p);
  for (int p : other_nodes) NEWMBR(set, 6, 2, kNodes, p);  // a third entry, of nodes again
  OPNSET(set);
  std::vector<Member> expected_elements{{kHere, 0, kElements, 201}, {kHere, 0, kElements, 202}};
  EXPECT_EQ(scan(set, kElements), expected_elements);
  int t = 0, i = 0, ty = 0, m = 0;
  NXMSET(set, t, i, ty, m);
  EXPECT_EQ(m, IPNONE);  // still at the end
  std::vector<Member> expected_nodes{
      {kHere, 0, kNodes, 101}, {kHere, 0, kNodes, 102}, {kHere, 0, kNodes, 103}, {6, 2, kNodes, 301}};
  EXPECT_EQ(scan(set, kNodes), expected_nodes);
  EXPECT_EQ(scan(set, 30), std::vector<Member>{});
  // A member added twice is held once.
  NEWMBR(set, kHere, 0, kElements, 201);
  EXPECT_EQ(scan(set, kElements), expected_elements);
  CLSSET(set);
}

TEST_F(Sets, EntryForEverySuperelementTakesAnySuperelement) {
  const int set = make();
  PTYSET(set, -1, 0, kNodes);
  NEWMBR(set, 7, 0, kNodes, 11);
  NEWMBR(set, 8, 3, kNodes, 12);
  NEWMBR(set, 7, 0, kElements, 13);  // no entry of elements takes it: one is added
  Members expected{{-1, 0, kNodes, 11}, {-1, 0, kNodes, 12}, {7, 0, kElements, 13}};
  EXPECT_EQ(contents(set), expected);
  // The node members went into the entry for every superelement: no entry (7, 0, nodes) exists.
  EXPECT_EQ(issued_by([&] { PTYSET(set, 7, 0, kNodes); }), error(""));
  // Found in the entry for every superelement, even beside an exact entry, and held once.
  NEWMBR(set, 7, 0, kNodes, 11);
  EXPECT_EQ(contents(set), expected);
  DELMBR(set, 8, 3, kNodes, 12);
  DELMBR(set, 7, 0, kElements, 99);  // not a member: nothing happens
  expected.erase({-1, 0, kNodes, 12});
  EXPECT_EQ(contents(set), expected);
  NEWMBR(set, 7, 0, kNodes, 14);  // the exact entry takes a new member
  expected.emplace(7, 0, kNodes, 14);
  EXPECT_EQ(contents(set), expected);
  // Subtracting an entry for every superelement takes all members of its data type, whatever it holds.
  const int every = make();
  PTYSET(every, -1, 0, kNodes);
  NEWMBR(every, 9, 0, kNodes, 99);
  DIFSET(set, every);
  EXPECT_EQ(contents(set), (Members{{7, 0, kElements, 13}}));
}

TEST_F(Sets, RemovalDuringAScanSkipsNoMember) {
  // More members than a tree node or a member-list instance holds.
  std::set<int> pointers;
  for (int p = 1; p <= 70; ++p) pointers.insert(1000 + p);
  const int set = make({{kNodes, pointers}});
  OPNSET(set);
  POSSET(set, kNodes);
  std::set<int> returned, removed;
  for (int step = 0; step < 200; ++step) {
    int t = 0, i = 0, ty = 0, m = 0;
    NXMSET(set, t, i, ty, m);
    if (m == IPNONE) break;
    EXPECT_TRUE(returned.insert(m).second) << m << " returned twice";
    // Every third member returned is removed, and now and then one not yet returned.
    if (returned.size() % 3 == 0) {
      DELMBR(set, kHere, 0, kNodes, m);
      removed.insert(m);
    }
    if (returned.size() % 10 == 0) {
      for (int p : pointers)
        if (!returned.contains(p) && !removed.contains(p)) {
          DELMBR(set, kHere, 0, kNodes, p);
          removed.insert(p);
          break;
        }
    }
  }
  CLSSET(set);
  std::set<int> expected_returned, left;
  for (int p : pointers) {
    bool unreturned_removal = removed.contains(p) && !returned.contains(p);
    if (!unreturned_removal) expected_returned.insert(p);
    if (!removed.contains(p)) left.insert(p);
  }
  EXPECT_EQ(returned, expected_returned);
  EXPECT_EQ(contents(set), model({{kNodes, left}}));
  // Every member removed one by one: the entry's tree and list go.
  for (int p : left) DELMBR(set, kHere, 0, kNodes, p);
  EXPECT_EQ(contents(set), Members{});
  EXPECT_EQ(count(TYPSMB), 0);
  EXPECT_EQ(count(TYPARR), 1);  // the member-type list
}

TEST_F(Sets, OperationsAgreeWithTheModel) {
  using Content = std::map<int, std::set<int>>;
  std::set<int> many, thirds;
  for (int p = 1; p <= 60; ++p) many.insert(p);
  for (int p = 3; p <= 90; p += 3) thirds.insert(p);
  struct Case {
    std::string_view what;
    Content first, second;
    std::set<int> whole_types;     // member types that the second set has for every superelement
    std::set<int> declared_types;  // member types that the second set declares for this superelement
  } cases[] = {
      {"empty second", {{kNodes, {1, 2, 3}}, {kElements, {4}}}, {}, {}, {}},
      {"empty first", {}, {{kNodes, {1}}, {kElements, {2, 3}}}, {}, {}},
      {"disjoint", {{kNodes, {1, 2}}}, {{kNodes, {3, 4}}, {kElements, {5}}}, {}, {}},
      {"equal", {{kNodes, {1, 2, 3}}, {kElements, {9}}}, {{kNodes, {1, 2, 3}}, {kElements, {9}}}, {}, {}},
      {"overlapping, two types",
       {{kNodes, {1, 2, 3, 4}}, {kElements, {7, 8}}},
       {{kNodes, {3, 4, 5}}, {kElements, {8, 9}}},
       {},
       {}},
      {"same pointer, other type", {{kNodes, {1, 2}}}, {{kElements, {1, 2}}}, {}, {}},
      {"larger than a node", {{kNodes, many}}, {{kNodes, thirds}}, {}, {}},
      {"whole data type", {{kNodes, {1, 2}}, {kElements, {3, 4}}}, {{kNodes, {2}}}, {kElements}, {}},
      // A selection set that declares nodes and elements but holds only some nodes, or nothing.
      {"declared types, some members",
       {{kNodes, {1, 2}}, {kElements, {3, 4}}},
       {{kNodes, {2}}},
       {},
       {kNodes, kElements}},
      {"declared types, no members", {{kNodes, {1, 2}}, {kElements, {3}}}, {}, {}, {kNodes, kElements}},
  };
  enum Op { kUnion, kDifference, kIntersection };
  for (const Case& c : cases) {
    const Members a = model(c.first), b = model(c.second);
    for (Op op : {kUnion, kDifference, kIntersection}) {
      int first = make(c.first), second = make();
      for (int type : c.whole_types) PTYSET(second, -1, 0, type);
      for (int type : c.declared_types) PTYSET(second, kHere, 0, type);
      fill(second, c.second);
      Members expected;
      if (op == kUnion) {
        std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::inserter(expected, expected.end()));
        UNISET(first, second);
      } else if (op == kDifference) {
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(expected, expected.end()));
        std::erase_if(expected, [&](const Member& m) { return c.whole_types.contains(std::get<2>(m)); });
        DIFSET(first, second);
      } else {
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(),
                              std::inserter(expected, expected.end()));
        ISCSET(first, second, 0);
      }
      EXPECT_EQ(contents(first), expected) << c.what << " op " << op;
      EXPECT_EQ(contents(second), b) << c.what << " op " << op;
      DMDEL(first);
      DMDEL(second);
    }
  }
  EXPECT_EQ(count(TYPSET), 0);
  EXPECT_EQ(count(TYPSMB), 0);
  EXPECT_EQ(count(TYPARR), 0);
}

TEST_F(Sets, ManyMemberTypesKeepTheirMembersApart) {
  // An entry per superelement, made while the set is open, and one for the elements of every
  // superelement.
  const int set = make();
  OPNSET(set);
  Members expected;
  for (int type = 1; type <= 30; ++type)
    for (int p : {type, 100 + type}) {
      NEWMBR(set, type, 0, kNodes, p);
      expected.emplace(type, 0, kNodes, p);
    }
  PTYSET(set, -1, 0, kElements);
  for (int type = 1; type <= 30; type += 3) {
    NEWMBR(set, type, 0, kElements, 500 + type);
    expected.emplace(-1, 0, kElements, 500 + type);
  }
  NEWMBR(set, 12, 0, kNodes, 12);     // held already
  NEWMBR(set, 4, 0, kElements, 501);  // held by the entry for every superelement
  NEWMBR(set, 7, 0, kNodes, 12);      // another superelement's node 12: a member of its own
  expected.emplace(7, 0, kNodes, 12);
  DELMBR(set, 20, 0, kNodes, 120);
  DELMBR(set, 19, 0, kElements, 519);
  DELMBR(set, 21, 0, kNodes, 20);  // not held for superelement 21: nothing happens
  expected.erase({20, 0, kNodes, 120});
  expected.erase({-1, 0, kElements, 519});
  EXPECT_EQ(issued_by([&] { PTYSET(set, 30, 0, kNodes); }), error("TYPES TWICE IN ITYPS"));
  CLSSET(set);
  EXPECT_EQ(contents(set), expected);
  // A union with a set whose entries come in another order, some of them new.
  const int other = make();
  for (int type = 35; type >= 25; --type) {
    NEWMBR(other, type, 0, kNodes, 900 + type);
    expected.emplace(type, 0, kNodes, 900 + type);
  }
  UNISET(set, other);
  EXPECT_EQ(contents(set), expected);
  ASSERT_EQ(reopen(), 0);
  select();
  EXPECT_EQ(contents(set), expected);
}

TEST_F(Sets, OperationsOnASetWithItselfAndOnOpenSets) {
  const std::map<int, std::set<int>> content{{kNodes, {1, 2, 3}}, {kElements, {4}}};
  const int set = make(content), other = make({{kNodes, {3, 5}}});
  UNISET(set, set);
  EXPECT_EQ(contents(set), model(content));
  ISCSET(set, set, 0);
  EXPECT_EQ(contents(set), model(content));
  // Sets the caller opened stay open; the ones the operation opened are closed again.
  OPNSET(set);
  UNISET(set, other);
  EXPECT_EQ(issued_by([&] { OPNSET(set); }), error("SET ALREADY OPENED"));
  EXPECT_EQ(issued_by([&] { CLSSET(other); }), error("SET NOT OPEN"));
  CLSSET(set);
  Members expected = model(content);
  expected.emplace(kHere, 0, kNodes, 5);
  EXPECT_EQ(contents(set), expected);
  DIFSET(set, set);
  EXPECT_EQ(contents(set), Members{});
}

TEST_F(Sets, DeletionRemovesEverythingTheSetOwns) {
  const std::vector<int> kinds{TYPSET, TYPSMB, TYPNAM, TYPARR};
  auto counts = [&] {
    std::vector<int> n;
    for (int type : kinds) n.push_back(count(type));
    return n;
  };
  const int keeper = make({{kNodes, {1, 2}}});  // unrelated data that must stay
  DMPNAM(keeper, "KEEPER", 6);
  const std::vector<int> before = counts();

  int empty = make();
  std::vector<int> with_header = before;
  ++with_header[0];
  EXPECT_EQ(counts(), with_header);
  DMDEL(empty);
  EXPECT_EQ(empty, IPNONE);
  EXPECT_EQ(counts(), before);
  DMDEL(empty);  // none does nothing
  EXPECT_EQ(counts(), before);

  std::set<int> many;
  for (int p = 1; p <= 80; ++p) many.insert(p);
  int full = make({{kNodes, many}, {kElements, {7, 8, 9}}});
  DMPNAM(full, "FULL", 4);
  OPNSET(full);  // deleting an open set frees its slot too
  const std::vector<int> grown = counts();
  for (std::size_t k = 0; k < kinds.size(); ++k) EXPECT_GT(grown[k], before[k]) << kinds[k];
  DMDEL(full);
  EXPECT_EQ(full, IPNONE);
  EXPECT_EQ(counts(), before);
  int record = 0;
  bool found = true;
  GPENAM("FULL", 4, record, found);
  EXPECT_FALSE(found);
  const int a = make(), b = make(), c = make();
  EXPECT_EQ(issued_by([&] {
              OPNSET(a);
              OPNSET(b);
              OPNSET(c);
            }),
            error(""));
  for (int set : {a, b, c}) CLSSET(set);
  EXPECT_EQ(contents(keeper, {kNodes}), model({{kNodes, {1, 2}}}));
  EXPECT_EQ(name_of(keeper, 8), std::make_pair(std::string("KEEPER  "), 6));
}

TEST_F(Sets, NamingRenamingAndHandingNamesOver) {
  const int set = make();
  EXPECT_EQ(name_of(set, 6), std::make_pair(std::string(6, ' '), 0));
  DMPNAM(set, "Left wing of it", 9);
  EXPECT_EQ(name_of(set, 12), std::make_pair(std::string("Left wing   "), 9));
  EXPECT_EQ(name_of(set, 4), std::make_pair(std::string("Left"), 9));
  int record = 0, type = 0, owner = 0;
  bool found = false;
  GPENAM("LEFT WING", 9, record, found);
  ASSERT_TRUE(found);
  GNAMP(record, type, owner);
  EXPECT_EQ(type, TYPSET);
  EXPECT_EQ(owner, set);
  DMPNAM(set, "RIGHT", 5);
  EXPECT_EQ(count(TYPNAM), 1);
  GPENAM("LEFT WING", 9, record, found);
  EXPECT_FALSE(found);
  EXPECT_EQ(name_of(set, 5).first, "RIGHT");
  DMPNAM(set, "", 0);
  EXPECT_EQ(name_of(set, 5), std::make_pair(std::string(5, ' '), 0));
  EXPECT_EQ(count(TYPNAM), 0);

  // A name that another set holds goes over to the set named; the other set is left unnamed.
  const int other = make();
  DMPNAM(other, "X", 1);
  DMPNAM(set, "x", 1);
  EXPECT_EQ(name_of(set, 1), std::make_pair(std::string("X"), 1));
  EXPECT_EQ(name_of(other, 1), std::make_pair(std::string(" "), 0));
  EXPECT_EQ(count(TYPNAM), 1);
  int doomed = other;
  DMDEL(doomed);
  EXPECT_EQ(name_of(set, 1).first, "X");
  // A name handed to another object is not the set's to delete.
  GPENAM("X", 1, record, found);
  int soc = IPNONE;
  NEWSOC(1, kHere, 0, 0, soc);
  PNAMP(record, TYPSOC, soc);
  int named = set;
  DMDEL(named);
  GPENAM("X", 1, record, found);
  EXPECT_TRUE(found);
  GNAMP(record, type, owner);
  EXPECT_EQ(type, TYPSOC);
  EXPECT_EQ(owner, soc);

  // A name that an object of another kind owns stays that object's: the set is named by it, and
  // deleting the set leaves the record that the other object names.
  int location = IPNONE, steel = IPNONE, status = -99;
  NEWSOC(1, kHere, 0, 0, location);
  NEWNAM("STEEL", 5, steel, found, status);
  PNAMP(steel, TYPSOC, location);
  PNMSOC(location, steel);
  int shared = make();
  DMPNAM(shared, "steel", 5);
  EXPECT_EQ(name_of(shared, 5), std::make_pair(std::string("STEEL"), 5));
  GNAMP(steel, type, owner);
  EXPECT_EQ(type, TYPSOC);
  EXPECT_EQ(owner, location);
  DMDEL(shared);
  GPENAM("STEEL", 5, record, found);
  EXPECT_EQ(record, steel);
  GNAMP(steel, type, owner);
  EXPECT_EQ(type, TYPSOC);
  EXPECT_EQ(owner, location);
}

TEST_F(Sets, StorageOrderAndReopen) {
  const int a = make({{kNodes, {1, 2, 3}}, {kElements, {4, 5}}});
  const int b = make();
  const int c = make({{kElements, {6}}});
  DMPNAM(a, "ALPHA", 5);
  PTYSET(b, -1, 0, kNodes);
  auto walk = [] {
    std::vector<int> sets;
    int set = IPNONE;
    do {
      GNXSET(set, set);
      if (set != IPNONE) sets.push_back(set);
    } while (set != IPNONE && sets.size() < 100);
    return std::set<int>(sets.begin(), sets.end());
  };
  EXPECT_EQ(walk(), (std::set<int>{a, b, c}));
  int gone = c;
  DMDEL(gone);
  EXPECT_EQ(walk(), (std::set<int>{a, b}));
  const Members content = contents(a);
  OPNSET(a);  // open when the model is saved: the header is up to date
  NEWMBR(a, kHere, 0, kNodes, 9);
  ASSERT_EQ(reopen(), 0);
  select();
  Members expected = content;
  expected.emplace(kHere, 0, kNodes, 9);
  EXPECT_EQ(contents(a), expected);
  EXPECT_EQ(name_of(a, 5).first, "ALPHA");
  EXPECT_EQ(walk(), (std::set<int>{a, b}));
  NEWMBR(b, 8, 0, kNodes, 10);
  EXPECT_EQ(contents(b), (Members{{-1, 0, kNodes, 10}}));
  EXPECT_EQ(issued_by([&] { PTYSET(b, -1, 0, kNodes); }), error("TYPES TWICE IN ITYPS"));
}

TEST_F(Sets, OpenSetsBelongToTheirDirectoryAndFile) {
  auto in_use = [] {  // the virtual-array slots taken
    const auto& arrays = pg_state().arrays;
    return std::count_if(arrays.begin() + 1, arrays.end(), [](const ArraySlot& s) { return s.in_use; });
  };
  // Another superelement's first set has a's pointer but is another set, with a slot of its own.
  const int a = make({{kNodes, {1, 2}}});
  int status = -99;
  NEWSEL(6, 0, status);
  CURSEL(6, 0, status);
  const int b = make({{kElements, {7}}});
  ASSERT_EQ(b, a);
  select();
  OPNSET(a);
  CURSEL(6, 0, status);
  EXPECT_EQ(issued_by([&] { OPNSET(b); }), error(""));
  EXPECT_EQ(scan(b, kElements), (std::vector<Member>{{kHere, 0, kElements, 7}}));
  EXPECT_EQ(scan(b, kNodes), std::vector<Member>{});
  select();
  EXPECT_EQ(scan(a, kNodes), (std::vector<Member>{{kHere, 0, kNodes, 1}, {kHere, 0, kNodes, 2}}));
  EXPECT_EQ(scan(a, kElements), std::vector<Member>{});
  // Deleting superelement 6 takes its open set with it: three slots for the sets here again.
  DELSEL(6, 0, status);
  ASSERT_EQ(status, 0);
  select();
  EXPECT_EQ(in_use(), 1);
  const int c = make(), d = make();
  EXPECT_EQ(issued_by([&] {
              OPNSET(c);
              OPNSET(d);
            }),
            error(""));
  // Another file taken on in the same program starts with no set open and no array fixed.
  CLSFIL(kUnit, -1);
  close();
  ASSERT_EQ(open_model(false), 0);
  EXPECT_EQ(in_use(), 0);
  select();
  EXPECT_EQ(issued_by([&] { CLSSET(a); }), error("SET NOT OPEN"));
  EXPECT_EQ(contents(a), model({{kNodes, {1, 2}}}));
  EXPECT_EQ(issued_by([&] {
              for (int set : {a, c, d}) OPNSET(set);
            }),
            error(""));
}

TEST_F(Sets, DeadSetsStop) {
  int dead = make();
  int copy = dead;
  DMDEL(copy);
  const char* deleted = "ROUTINE: BUFDAT .*ATTEMPT TO ACCESS DELETED DATA-INSTANCE.";
  std::function<void()> acts[] = {
      [&] { OPNSET(dead); },
      [&] { DMDEL(dead); },
      [&] { NEWMBR(dead, kHere, 0, kNodes, 1); },
      [&] {
        std::string text(4, ' ');
        int length = 0;
        DMGNAM(dead, text, length);
      },
  };
  for (const auto& act : acts) EXPECT_EXIT(fstest::must_stop(act), ::testing::ExitedWithCode(1), deleted);
}

}  // namespace
