// The superelement table and the current superelement: creation with the
// declared types of a superelement directory, lookups, order, deletion, the
// current superelement across the main-directory routines, the coordinate box,
// and the stops for missing and duplicate superelements.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/nodeindex.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "tests/modeldb/pgfixture.h"

using namespace korval;
using namespace korval::pgtest;

namespace {

using Key = std::pair<int, int>;
using Corner = std::array<float, 3>;

// Starts each test with a new model that has no superelement, and wraps the library calls so that
// a test can work with keys of type and index. The helpers make and make_current are separate
// because creating a superelement does not select it. What current reports is the library's own
// record of the selection, while declared asks the directory itself; the tests compare both to
// catch a selection that has come apart from the directory in use.
class Superelements : public PutGet {
 protected:
  void SetUp() override {
    PutGet::SetUp();
    new_model();
  }

  static void make(int type, int index) {
    int status = -99;
    NEWSEL(type, index, status);
    ASSERT_EQ(status, 0) << type << "," << index;
  }

  // Type -1 with index 0 selects the main directory instead of a superelement.
  static void make_current(int type, int index) {
    int status = -99;
    CURSEL(type, index, status);
    ASSERT_EQ(status, 0);
  }

  // Gives (-1, -1) when the main directory is current.
  static Key current() {
    int type = 0, index = 0, status = -99;
    WHCSEL(type, index, status);
    EXPECT_EQ(status, 0);
    return {type, index};
  }

  // EXSSEL answers -1 for yes and 0 for no; any other value fails the test instead of counting as
  // no.
  static bool exists(int type, int index) {
    int flag = 99, status = -99;
    EXSSEL(type, index, flag, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(flag == 0 || flag == -1) << flag;
    return flag == -1;
  }

  // Reads the table by sequence number, which runs from 1 to the count. The order is by ascending
  // type and, within one type, by creation.
  static std::vector<Key> in_order() {
    int count = 0, instances = 0, status = -99;
    CNTSEL(count, instances, status);
    std::vector<Key> keys;
    for (int k = 1; k <= count; ++k) {
      Key key;
      GSELNO(k, key.first, key.second, status);
      keys.push_back(key);
    }
    return keys;
  }

  // Answers for the directory that is current, so the same type can be declared before a CURSEL
  // and missing after it.
  static bool declared(int type) {
    int not_found = -1, keys = 0, zero = 0;
    bool f1 = false, f2 = false, f3 = false, f4 = false;
    INFTYP(type, not_found, f1, f2, f3, f4, keys, zero);
    return not_found == 0;
  }

  // The directory records in the ring after record 1; the main directory must be current and is
  // current again afterwards.
  static std::vector<int> directories() {
    std::vector<int> records;
    int owner = 0, previous = 0, next = 0, status = -99;
    // CURDIR both moves to a directory and reports its neighbours, so following the ring changes
    // the current directory at each step. The last call goes back to record 1, and without it the
    // caller would be left in the last directory visited.
    CURDIR(kUnit, -1, 1, owner, previous, next, status);
    while (status == 0 && next != -1) {
      records.push_back(next);
      CURDIR(kUnit, -1, next, owner, previous, next, status);
    }
    CURDIR(kUnit, -1, 1, owner, previous, next, status);
    return records;
  }
};

TEST_F(Superelements, NewDirectoryHoldsExactlyTheDeclaredTypes) {
  make(7, 0);
  EXPECT_FALSE(declared(10));  // the main directory is current again
  make_current(7, 0);
  // Groups the types by the attributes they must have. Length and pointer are set for all of them,
  // so the table leaves those two out.
  struct Attribute {
    std::vector<int> types;
    bool links, flag4;
    int keys;
  } attributes[] = {
      {{10, 30, 40, 50, 70, 80, 90, 110}, true, false, 1},
      {{20}, true, false, 2},
      {{111, 113, 170, 280}, true, false, 0},
      {{13, 22, 60, 61, 190, 192, 230, 390}, false, false, 0},
      {{11, 21, 112}, false, true, 0},         // AVL entries
      {{14, 171, 191, 391}, false, false, 0},  // search-tree nodes
  };
  std::vector<int> expected, found;
  for (const Attribute& a : attributes) {
    for (int type : a.types) {
      expected.push_back(type);
      int not_found = -1, keys = -1, zero = 0;
      bool length = false, pointer = false, links = false, flag4 = false;
      INFTYP(type, not_found, length, pointer, links, flag4, keys, zero);
      ASSERT_EQ(not_found, 0) << type;
      EXPECT_TRUE(length && pointer && links == a.links && flag4 == a.flag4) << type;
      EXPECT_EQ(keys, a.keys) << type;
    }
  }
  // Asks for each number up to 1100, so a type declared beyond the table is noticed too. The
  // numbers found are ascending, whereas the table is grouped, hence the sort.
  for (int type = 1; type <= 1100; ++type)
    if (declared(type)) found.push_back(type);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(found.size(), 28u);
  EXPECT_FALSE(declared(12));

  // One empty tree each: the node-pointer AVL head and three search-tree roots with their key
  // lengths; the frame knows the coordinate tree's root.
  int count = 0;
  ANTDAT(11, count);
  EXPECT_EQ(count, 1);
  struct Tree {
    int type, key_words;
  } trees[] = {{14, 1}, {191, 1}, {391, 2}};
  for (const Tree& t : trees) {
    ANTDAT(t.type, count);
    ASSERT_EQ(count, 1) << t.type;
    int a = 0, n = 0;
    // The count was asserted to be 1, so the instance that GPTNXT gives is the root itself.
    BUFDAT(t.type, GPTNXT(t.type, 1), a, n);
    std::array<std::int32_t, 5> head{};
    GEINAR(a, 0, n, head, 5);
    // An empty root differs from tree to tree in the key length alone: type 391 has 1, 0, 2, -1,
    // -1 and the others 1, 0, 1, -1, -1.
    EXPECT_EQ(head, (std::array<std::int32_t, 5>{1, 0, t.key_words, -1, -1})) << t.type;
  }
  // Type 171 is declared like the other tree types but gets no root in a new directory.
  ANTDAT(171, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(coordinate_tree_root(), GPTNXT(14, 1));
}

// Derives from PutGet directly because each case starts its own program and creates its own file;
// the model that Superelements opens would be in the way.
class Declarations : public PutGet {};

TEST_F(Declarations, NodeTypesFollowTheSwitchesAndAnotherLayoutsDirectoryIsAccepted) {
  auto types = [] {
    std::vector<int> found;
    for (int type = 10; type <= 14; ++type) {
      int not_found = -1, keys = 0, zero = 0;
      bool f1 = false, f2 = false, f3 = false, f4 = false;
      INFTYP(type, not_found, f1, f2, f3, f4, keys, zero);
      if (not_found == 0) found.push_back(type);
    }
    return found;
  };
  auto count = [](int type) {
    int n = -1;
    ANTDAT(type, n);
    return n;
  };
  struct Case {
    const char* code;
    std::vector<int> node_types;
  } cases[] = {
      {"QZ5820", {10, 11, 13, 14}},
      {"QZ5842", {10, 11, 12, 13}},
      {"GANDOR", {10, 11, 12, 13, 14}},
      {"BIRNAKELT", {10, 11, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The cases share one path, so the file of the previous case goes before a new one is created.
    std::filesystem::remove(path());
    start_program(c.code);
    ASSERT_EQ(open_model(true), 0);
    int status = -99;
    NEWSEL(1, 0, status);
    ASSERT_EQ(status, 0);
    CURSEL(1, 0, status);
    EXPECT_EQ(types(), c.node_types);
    EXPECT_EQ(count(11), 1);  // the node-pointer tree's head
    // The lists are ascending and end at 14 at most, so a last entry of 14 means that the program
    // has the coordinate tree.
    bool coordinates = c.node_types.back() == 14;
    if (coordinates) {
      EXPECT_EQ(count(14), 1);
    }
    EXPECT_EQ(coordinate_tree_root(), coordinates ? GPTNXT(14, 1) : IPNONE);

    // This program declares the directory again: what exists is kept, its own types are added,
    // and no tree gets a second root.
    ASSERT_EQ(reopen(), 0);
    CURSEL(1, 0, status);
    declare_all_types(status);
    EXPECT_EQ(status, 0);
    // Of the types 10 to 14, declaring again adds 14 alone: 10, 11, 13 becomes 10, 11, 13, 14, and
    // an existing 12 stays. Appending keeps the list ascending, as types() returns it.
    std::vector<int> want = c.node_types;
    if (!coordinates) want.push_back(14);
    EXPECT_EQ(types(), want);
    // A second root would leave entries stored under the first one out of reach, so the count must
    // be 1 both for the trees that existed and for those just added.
    for (int type : {11, 14, 191, 391}) EXPECT_EQ(count(type), 1) << type;
    EXPECT_EQ(coordinate_tree_root(), GPTNXT(14, 1));
    CLSFIL(kUnit, -1);
    close();
  }
}

TEST_F(Superelements, CurrentSuperelementAcrossOpenCurselAndReopen) {
  EXPECT_EQ(current(), Key(-1, -1));
  // Creation alone must not change the selection, which is still the main directory.
  make(3, 1);
  EXPECT_EQ(current(), Key(-1, -1));
  make_current(3, 1);
  EXPECT_EQ(current(), Key(3, 1));
  // Type 10 exists in superelement directories and TYPSEL in the main one, so this pair shows
  // which directory is really in use.
  EXPECT_TRUE(declared(10));
  EXPECT_FALSE(declared(TYPSEL));

  // Creating another superelement and the main-directory routines keep it current.
  make(8, 0);
  // The superelement table is in the main directory, so these calls have to go there and come back
  // to (3, 1).
  EXPECT_TRUE(exists(8, 0));
  int superelements = 0, instances = 0, status = -99;
  CNTSEL(superelements, instances, status);
  EXPECT_EQ(superelements, 2);
  EXPECT_EQ(instances, 1);
  EXPECT_EQ(current(), Key(3, 1));
  EXPECT_TRUE(declared(10));

  make_current(-1, 0);
  EXPECT_EQ(current(), Key(-1, -1));
  EXPECT_TRUE(declared(TYPSEL));

  SAVFIL();
  ASSERT_EQ(reopen(), 0);
  // The selection is not kept in the file: a reopened model starts in the main directory, while
  // the superelements and their declared types are still there.
  EXPECT_EQ(current(), Key(-1, -1));
  EXPECT_EQ(in_order(), (std::vector<Key>{{3, 1}, {8, 0}}));
  make_current(8, 0);
  EXPECT_TRUE(declared(14));

  // Starting the library again before another model file is opened forgets the current one.
  INIMDB("QZ5820", kProgramNumber, 100, 100, 1, 1, 4);
  EXPECT_EQ(current(), Key(-1, -1));
}

TEST_F(Superelements, TableOrderLookupsAndDeletion) {
  const std::vector<Key> created = {{10, 5}, {3, 1}, {10, 2}, {7, 0}, {10, 9}};
  for (const Key& k : created) make(k.first, k.second);
  // The types come out ascending, but the three of type 10 keep their creation order 5, 2, 9 and
  // are not sorted by index.
  EXPECT_EQ(in_order(), (std::vector<Key>{{3, 1}, {7, 0}, {10, 5}, {10, 2}, {10, 9}}));
  for (const Key& k : created) EXPECT_TRUE(exists(k.first, k.second)) << k.first << "," << k.second;
  // Near misses: a known type with an unused index, a known index with an unused type, and the
  // pair (0, 0). Type and index must both match.
  for (const Key& k : std::vector<Key>{{10, 3}, {10, 0}, {3, 0}, {4, 1}, {11, 5}, {0, 0}})
    EXPECT_FALSE(exists(k.first, k.second)) << k.first << "," << k.second;
  EXPECT_EQ(directories().size(), 5u);

  // Each superelement has its own directory.
  make_current(10, 2);
  int status = -99;
  // One instance in (10, 2) serves as a marker. It must not show up in (10, 9), which has the same
  // type, and must still be there on return.
  NEWDAT(10, 19, status);
  ASSERT_EQ(status, 0);
  int count = 0;
  make_current(10, 9);
  ANTDAT(10, count);
  EXPECT_EQ(count, 0);
  make_current(10, 2);
  ANTDAT(10, count);
  EXPECT_EQ(count, 1);
  make_current(-1, 0);

  DELSEL(10, 2, status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(exists(10, 2));
  EXPECT_TRUE(exists(10, 9));
  EXPECT_EQ(in_order(), (std::vector<Key>{{3, 1}, {7, 0}, {10, 5}, {10, 9}}));
  // The directory goes together with the table entry, so the ring shrinks from five to four.
  EXPECT_EQ(directories().size(), 4u);

  // Deleting another superelement keeps the current one current.
  make_current(3, 1);
  DELSEL(10, 5, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(current(), Key(3, 1));
  EXPECT_TRUE(declared(10));
  EXPECT_EQ(in_order(), (std::vector<Key>{{3, 1}, {7, 0}, {10, 9}}));

  // The deleted current superelement leaves the main directory current.
  make_current(10, 9);
  DELSEL(10, 9, status);
  // There is no directory to return to, so both the recorded selection and the directory in use
  // must be the main one.
  EXPECT_EQ(current(), Key(-1, -1));
  EXPECT_TRUE(declared(TYPSEL));
  make_current(7, 0);
  EXPECT_EQ(current(), Key(7, 0));
}

TEST_F(Superelements, MissingDuplicateAndOutOfRangeStop) {
  make(3, 1);
  make(10, 0);
  // The calls capture nothing, so plain function pointers are enough. Each runs in its own child
  // process and finds the same two superelements, (3, 1) and (10, 0).
  struct Case {
    void (*call)();
    const char* pattern;
  } cases[] = {
      {[] {
         int s = 0;
         NEWSEL(3, 1, s);
       },
       "ROUTINE: NEWSEL \\*+\n +SUPER ELEMENT ALREADY EXISTS\n +ISUTP = +3 , ISUIN = +1\n"},
      {[] {
         int s = 0;
         CURSEL(3, 2, s);
       },
       "ROUTINE: CURSEL \\*+\n +SUPER ELEMENT DONOT EXIST\n +ISUTP = +3 , ISUIN = +2\n"},
      {[] {
         int s = 0;
         DELSEL(4, 1, s);
       },
       "ROUTINE: DELSEL \\*+\n +SUPER ELEMENT DONOT EXIST\n +ISUTP = +4 , ISUIN = +1\n"},
      {[] {
         int s = 0, t = 0, i = 0;
         // With two superelements the valid numbers are 1 and 2, so 3 and 0 are the nearest values
         // outside on either side.
         GSELNO(3, t, i, s);
       },
       "ROUTINE: GSELNO \\*+\n +ILLEGAL VALUE OF ISELSQ = +3\n"},
      {[] {
         int s = 0, t = 0, i = 0;
         GSELNO(0, t, i, s);
       },
       "ROUTINE: GSELNO \\*+\n +ILLEGAL VALUE OF ISELSQ = +0\n"},
  };
  for (const Case& c : cases) EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1), c.pattern);
}

TEST_F(Superelements, FailingTypeDefinerLeavesNoDirectoryBehind) {
  make(3, 1);
  using Definer = void (*)(int&);
  // The first definer fails before declaring anything, the second after the node types exist, so
  // NEWSEL has to undo both an empty and a partly filled directory.
  const Definer definers[] = {
      [](int& status) { status = -12; },
      [](int& status) {
        NTPBND("KORVAL", status);
        NTPNOD("KORVAL", status);
        // Keeps the status of a declaration that failed by itself, which the check for -12 would
        // then show.
        if (status == 0) status = -12;
      },
  };
  for (Definer definer : definers) {
    make_current(3, 1);
    set_type_definer(definer);
    int status = -99;
    NEWSEL(9, 0, status);
    // NEWSEL hands the definer's status back unchanged instead of stopping the program.
    EXPECT_EQ(status, -12);
    EXPECT_EQ(current(), Key(3, 1));
    EXPECT_TRUE(declared(10));
    // directories() needs the main directory to be current. Its count of 1 stands for (3, 1), so
    // nothing is left of (9, 0).
    make_current(-1, 0);
    EXPECT_FALSE(exists(9, 0));
    EXPECT_EQ(directories().size(), 1u);
  }
  // The definer stays in force until it is replaced, so the regular one has to be set before
  // another superelement can be made. The same key must then be free.
  set_type_definer(declare_all_types);
  make(9, 0);
  EXPECT_EQ(in_order(), (std::vector<Key>{{3, 1}, {9, 0}}));
  EXPECT_EQ(directories().size(), 2u);
}

TEST_F(Superelements, CoordinateBoxIsStoredThenWidened) {
  make(3, 1);
  // The steps build on each other: each one starts from the box that the previous step left.
  struct Step {
    int mode;                  // 0: only GCOSEL
    Corner smallest, largest;  // given to PCOSEL
    bool found;
    Corner want_smallest, want_largest;
  } steps[] = {
      {0, {}, {}, false, {-9, -9, -9}, {-9, -9, -9}},
      {2, {0, 1, 2}, {5, 6, 7}, true, {0, 1, 2}, {5, 6, 7}},     // no box yet: stored
      {2, {-1, 2, 2}, {4, 9, 7}, true, {-1, 1, 2}, {5, 9, 7}},   // widened componentwise
      {1, {1, 1, 1}, {2, 2, 2}, true, {1, 1, 1}, {2, 2, 2}},     // replaced
      {3, {0, 0, 5}, {1, 3, 1.5F}, true, {0, 0, 1}, {2, 3, 2}},  // any other mode widens
  };
  for (const Step& s : steps) {
    int status = -99;
    if (s.mode != 0) {
      PCOSEL(3, 1, s.mode, s.smallest, s.largest, status);
      EXPECT_EQ(status, 0);
    }
    // A corner that still holds -9 was not written; without a box the caller's values stay as they
    // were.
    Corner smallest{-9, -9, -9}, largest{-9, -9, -9};
    // Starts as the opposite of the expected answer, so GCOSEL has to set it.
    bool found = !s.found;
    GCOSEL(3, 1, smallest, largest, found, status);
    EXPECT_EQ(found, s.found) << s.mode;
    EXPECT_EQ(smallest, s.want_smallest) << s.mode;
    EXPECT_EQ(largest, s.want_largest) << s.mode;
  }

  // A missing superelement and a table record of the older, shorter layout are left alone.
  int status = -99;
  // No superelement has been made current, so this record goes into the main directory's table.
  int old = NEWDAT(TYPSEL, 3, status);
  ASSERT_EQ(status, 0);
  int a = 0, n = 0;
  BUFDAT(TYPSEL, old, a, n);
  const std::int32_t words[3] = {50, 0, 1};
  PUINAR(a, 0, n, words, 3);
  // The words alone do not make the record findable; its first search key has to be set to the
  // type 50 as well.
  CNGKEY(TYPSEL, old, 1, 50);
  ASSERT_TRUE(exists(50, 0));
  for (const Key& k : std::vector<Key>{{50, 0}, {99, 0}}) {
    // Neither a missing superelement nor a record too short for a box stops the program: the call
    // has no effect, and GCOSEL then reports no box.
    PCOSEL(k.first, k.second, 1, Corner{1, 2, 3}, Corner{4, 5, 6}, status);
    Corner smallest{-9, -9, -9}, largest{-9, -9, -9};
    bool found = true;
    GCOSEL(k.first, k.second, smallest, largest, found, status);
    EXPECT_FALSE(found) << k.first;
    EXPECT_EQ(smallest, (Corner{-9, -9, -9}));
  }
  // Fetched again because the record could have been lengthened: a length of 3 and the same three
  // words show that PCOSEL did not touch it.
  BUFDAT(TYPSEL, old, a, n);
  std::array<std::int32_t, 3> kept{};
  GEINAR(a, 0, n, kept, 3);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(kept, (std::array<std::int32_t, 3>{50, 0, 1}));
}

}  // namespace
