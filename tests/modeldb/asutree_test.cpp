// The tree of superelement instances: new prototypes below the root, the
// first include moving a prototype with its subtree and the next ones copying
// it (with the instance map), the three forms of deletion, heights and
// sequence numbers after every change, the preorder walks, the use test, the
// translation of instance numbers between a prototype and a copy, the
// accessors, a copy that fails half-way on a full main directory, the current
// directory kept by every routine, and the tree after reopening the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/btree.h"
#include "tests/modeldb/pgfixture.h"

using namespace korval;
using namespace korval::pgtest;

namespace {

// Superelement types of the examples.
constexpr int A = 1, B = 2, C = 3, E = 4, D = 5, F = 6;

// A record as a walk from the root sees it.
struct Row {
  int type, instance, depth, sequence, height;
  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
  *os << "(" << r.type << "," << r.instance << " d" << r.depth << " s" << r.sequence << " h" << r.height << ")";
}

using Tree = std::vector<Row>;

// Map entry of NW2ASU: (type, source instance) -> (type, copy instance).
using Pair = std::array<int, 4>;

class AsuTree : public PutGet {
 protected:
  void SetUp() override {
    PutGet::SetUp();
    new_model();
    for (int type : {A, B, C, E, D, F}) {
      int status = -99;
      NEWSEL(type, 0, status);
      ASSERT_EQ(status, 0);
    }
  }

  static int attach(int parent_type, int type) {
    int instance = -99, status = -99;
    NEWASU(parent_type, type, instance, status);
    EXPECT_EQ(status, 0) << parent_type << " <- " << type;
    return instance;
  }

  static bool remove(int type, int instance) {
    bool moved = false;
    int status = -99;
    DELASU(type, instance, moved, status);
    EXPECT_EQ(status, 0);
    return moved;
  }

  static int at(int type, int instance) {
    int pointer = -99, status = -99;
    GIPASU(type, instance, pointer, status);
    EXPECT_EQ(status, 0);
    return pointer;
  }

  static int item(int record, int code) {
    int value = -99, status = -99;
    GASUDT(record, code, value, status);
    EXPECT_EQ(status, 0);
    return value;
  }

  static int link(int record, int code) {
    int pointer = -99, status = -99;
    GASUIP(record, code, pointer, status);
    EXPECT_EQ(status, 0);
    return pointer;
  }

  static int parent(int record) {
    int up = -99, status = -99;
    PARASU(record, up, status);
    EXPECT_EQ(status, 0);
    return up;
  }

  static int next(int record) {
    int n = -99, status = -99;
    PREASU(record, n, status);
    EXPECT_EQ(status, 0);
    return n;
  }

  static int skip(int record) {
    int n = -99, status = -99;
    SPRASU(record, n, status);
    EXPECT_EQ(status, 0);
    return n;
  }

  static int records() {
    int superelements = 0, instances = 0, status = -99;
    CNTSEL(superelements, instances, status);
    return instances;
  }

  // The rows of the preorder walk from first up to (not including) end, depths counted from
  // first's: a first child lies one deeper than the record before it, a later child as deep as its
  // previous sibling.
  static Tree walk(int first, int end, int first_depth) {
    Tree rows;
    std::map<int, int> depth{{first, first_depth}};
    int limit = records();
    for (int r = first, before = IPNONE; r != end && static_cast<int>(rows.size()) <= limit; before = r, r = next(r)) {
      if (before != IPNONE) depth[r] = link(before, 302) == r ? depth[before] + 1 : depth[link(r, 301)];
      rows.push_back({item(r, 204), item(r, 205), depth[r], item(r, 311), item(r, 312)});
    }
    return rows;
  }

  // The whole tree in preorder, checking what every record must satisfy on the way: each record is
  // visited once, each child's link back names its parent (first child) or its previous sibling,
  // the sequence numbers count 1, 2, ... along each chain, each height is 1 + the largest height
  // of the children.
  static Tree tree() {
    int root = at(0, 1);
    Tree rows = walk(root, IPNONE, 0);
    std::set<std::pair<int, int>> seen;
    for (const Row& r : rows) seen.insert({r.type, r.instance});
    EXPECT_EQ(seen.size(), rows.size());
    EXPECT_EQ(static_cast<int>(rows.size()), records());
    for (int r = root; r != IPNONE; r = next(r)) {
      int highest = 0, sequence = 0;
      for (int c = link(r, 302), before = r; c != IPNONE && sequence < records(); before = c, c = link(c, 303)) {
        EXPECT_EQ(link(c, 301), before);
        EXPECT_EQ(item(c, 311), ++sequence);
        highest = std::max(highest, item(c, 312));
      }
      EXPECT_EQ(item(r, 312), highest + 1) << item(r, 204) << "," << item(r, 205);
    }
    return rows;
  }

  // A, B, C, E, D below the root; E included in C, C twice in B, B twice in A (the second through
  // NW2ASU).
  static void build_nested() {
    for (int type : {A, B, C, E, D}) ASSERT_EQ(attach(0, type), 1);
    ASSERT_EQ(attach(C, E), 1);
    ASSERT_EQ(attach(B, C), 1);
    ASSERT_EQ(attach(B, C), 2);
    ASSERT_EQ(attach(A, B), 1);
    int instance = -99, status = -99;
    BTreeHandle map = 0;
    BTRNEW(map, 2, 2, true);
    NW2ASU(A, B, instance, map, status);
    BTRFRE(map);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(instance, 2);
  }

  // The tree that build_nested makes.
  static Tree nested() {
    return {{0, 1, 0, 0, 5}, {A, 1, 1, 1, 4}, {B, 1, 2, 1, 3}, {C, 1, 3, 1, 2}, {E, 1, 4, 1, 1},
            {C, 2, 3, 2, 2}, {E, 2, 4, 1, 1}, {B, 2, 2, 2, 3}, {C, 3, 3, 1, 2}, {E, 3, 4, 1, 1},
            {C, 4, 3, 2, 2}, {E, 4, 4, 1, 1}, {D, 1, 1, 2, 1}};
  }

  static std::vector<Pair> entries(BTreeHandle map) {
    std::vector<Pair> pairs;
    std::array<std::int32_t, 2> key{}, value{};
    int sequence = 0;
    bool found = false;
    for (BTRFST(map, key, sequence, value, found); found; BTRNXT(map, key, sequence, value, found))
      pairs.push_back({key[0], key[1], value[0], value[1]});
    return pairs;
  }

  // Overwrites data word position of a record (0 the link back, 6 the height), as a damaged file
  // would hold it; the main directory is current.
  static void damage(int record, int position, std::int32_t value) {
    int a = 0, n = 0;
    BUFDAT(TYPASU, record, a, n);
    PUINVA(a, position, n, value);
  }

  static std::array<float, 12> matrix(int record) {
    std::array<float, 12> m{};
    m.fill(-99.0F);
    int status = -99;
    GASUTM(record, m, status);
    EXPECT_EQ(status, 0);
    return m;
  }
};

TEST_F(AsuTree, RootChildrenAreNewPrototypesAndOnlyOnce) {
  EXPECT_EQ(tree(), (Tree{{0, 1, 0, 0, 1}}));
  EXPECT_EQ(attach(0, C), 1);
  EXPECT_EQ(attach(0, 9), 1);  // no superelement table record needed
  EXPECT_EQ(tree(), (Tree{{0, 1, 0, 0, 2}, {C, 1, 1, 1, 1}, {9, 1, 1, 2, 1}}));
  int record = at(9, 1);
  EXPECT_EQ(item(record, 313), 0);
  EXPECT_EQ(item(record, 314), 0);
  EXPECT_EQ(matrix(record), (std::array<float, 12>{}));
  for (int type : {C, 0})
    EXPECT_EXIT(fstest::must_stop([&] { attach(0, type); }), ::testing::ExitedWithCode(1),
                "ROUTINE: NEWASU \\*+\n +SUPER ELEMENT ALREADY EXISTS\n +ISUTP = +" + std::to_string(type) +
                    " , ISUIN = +1\n");
}

TEST_F(AsuTree, FirstIncludeMovesLaterIncludesCopyWithOwnNumbers) {
  for (int type : {A, B, C, E, D}) attach(0, type);
  EXPECT_EQ(attach(C, E), 1);
  // E left the root's chain: D behind it moved up.
  EXPECT_EQ(tree(), (Tree{{0, 1, 0, 0, 3}, {A, 1, 1, 1, 1}, {B, 1, 1, 2, 1}, {C, 1, 1, 3, 2}, {E, 1, 2, 1, 1},
                          {D, 1, 1, 4, 1}}));
  // What a copy takes from its source (kind) and what it does not (tags, matrix).
  int c1 = at(C, 1), status = -99;
  const std::array<float, 12> m{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  PASUDT(c1, 313, 2, status);
  PASUTG(c1, 2, 7, status);
  PASUTM(c1, m, status);
  EXPECT_EQ(attach(B, C), 1);
  EXPECT_EQ(attach(B, C), 2);
  BTreeHandle map = 0;
  BTRNEW(map, 2, 2, true);
  int instance = -99;
  NW2ASU(A, B, instance, map, status);  // a move enters nothing
  EXPECT_EQ(status, 0);
  EXPECT_EQ(instance, 1);
  EXPECT_TRUE(entries(map).empty());
  NW2ASU(A, B, instance, map, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(instance, 2);
  EXPECT_EQ(entries(map), (std::vector<Pair>{{B, 1, B, 2}, {C, 1, C, 3}, {C, 2, C, 4}, {E, 1, E, 3}, {E, 2, E, 4}}));
  BTRFRE(map);
  EXPECT_EQ(tree(), nested());
  for (int n : {2, 3, 4}) {
    int copy = at(C, n);
    EXPECT_EQ(item(copy, 313), 2) << n;
    EXPECT_EQ(item(copy, 314), 0) << n;
    EXPECT_EQ(matrix(copy), (std::array<float, 12>{})) << n;
  }
  EXPECT_EQ(item(c1, 314), 70);
  EXPECT_EQ(matrix(c1), m);
}

TEST_F(AsuTree, InconsistentCallsStop) {
  build_nested();
  attach(0, F);
  attach(D, F);
  int c2 = at(C, 2), e2 = at(E, 2), d = at(D, 1), f = at(F, 1);
  auto refasu = [](bool direction, int reference, int instance, int wanted, int prototype_side, int actual_side) {
    int status = 0;
    REFASU(direction, reference, instance, wanted, prototype_side, actual_side, status);
  };
  auto routine = [](const std::string& name) { return "ROUTINE: " + name + " \\*+\n +"; };
  auto pair = [](const std::string& first, int type, int instance, const std::string& second) {
    return first + " = +" + std::to_string(type) + " , " + second + " = +" + std::to_string(instance) + "\n";
  };
  const std::string missing = "SUPER ELEMENT DONOT EXIST\n +";
  const std::string twice = "PARENT OF NEW ACTUAL SUPER ELEMENT IS *\n +INCLUDED MORE THAN ONCE PLACE\n +PISUTP = +";
  const std::string broken = "INCONSISTENCY IN ACTUAL SUPER ELEMENT TREE\n +IPASU = +";
  const std::string lost = "REQUIRED ACTUAL SUPER ELEMENT INSTANCE NOT FOUND\n +";
  const std::string illegal = "ILLEGAL INPUT\n +";
  struct Case {
    std::function<void()> act;
    std::string pattern;
  } cases[] = {
      {[] { attach(9, A); }, routine("NEWASU") + missing + pair("ISUTP", 9, 1, "ISUIN")},
      {[] { attach(A, 9); }, routine("NEWASU") + missing + pair("ISUTP", 9, 1, "ISUIN")},
      {[] { attach(B, D); }, routine("NEWASU") + twice + "2\n"},
      {[] {
         BTreeHandle map = 0;
         BTRNEW(map, 2, 2, true);
         int instance = 0, status = 0;
         NW2ASU(C, D, instance, map, status);
       },
       routine("NW2ASU") + twice + "3\n"},
      // Attaching a superelement below itself or below its own subtree would close a cycle.
      {[] { attach(D, D); }, routine("NEWASU") + broken + std::to_string(d) + "\n"},
      {[] { attach(F, D); }, routine("NEWASU") + broken + std::to_string(f) + "\n"},
      {[] { remove(0, 1); }, routine("DELASU") + "ILLEGAL TO DELETE ROOT OF ASU TREE\n"},
      {[] { remove(C, 9); }, routine("DELASU") + missing + pair("ISUTP", C, 9, "ISUIN")},
      {[&] { refasu(true, B, 5, C, 1, 0); }, routine("REFASU") + lost + pair("ISUTPF", B, 5, "ISUINF")},
      {[&] { refasu(false, 9, 1, C, 0, 1); }, routine("REFASU") + lost + pair("ISUTPF", 9, 1, "ISUINF")},
      {[&] { refasu(true, B, 2, C, 3, 0); }, routine("REFASU") + lost + pair("ISUTPF", C, 3, "ISUINF")},
      {[&] { refasu(false, B, 2, E, 0, 1); }, routine("REFASU") + lost + pair("ISUTPF", E, 1, "ISUINF")},
      {[&] { refasu(true, B, 2, B, 2, 0); }, routine("REFASU") + illegal + pair("ISUTPF", B, 2, "ISUINF")},
      {[&] { refasu(false, B, 2, B, 0, 1); }, routine("REFASU") + illegal + pair("ISUTPF", B, 1, "ISUINF")},
      // The two subtrees no longer match: a partner of another type, and no partner at all.
      {[&] {
         remove(E, 1);
         refasu(true, B, 2, C, 2, 0);
       },
       routine("REFASU") + broken + std::to_string(c2) + "\n"},
      {[&] {
         remove(E, 3);
         refasu(true, B, 2, E, 2, 0);
       },
       routine("REFASU") + broken + std::to_string(e2) + "\n"},
      // A damaged tree: a link back that names neither the parent nor a previous sibling, a height
      // above what the children give when growing, one below it when shrinking.
      {[&] {
         damage(c2, 0, d);
         remove(C, 2);
       },
       routine("DELASU") + broken + std::to_string(c2) + "\n"},
      {[&] {
         damage(d, 6, 9);
         attach(0, 7);
         attach(D, 7);
       },
       routine("UPDASU") + broken + std::to_string(d) + "\n"},
      {[&] {
         damage(d, 6, 0);
         remove(F, 1);
       },
       routine("UPDASU") + broken + std::to_string(d) + "\n"},
      {[&] { link(c2, 304); }, routine("GASUIP") + "ILLEGAL VALUE OF LIP += +304\n"},
      {[&] { item(c2, 310); }, routine("GASUDT") + "ILLEGAL VALUE OF LIDATA += +310\n"},
      {[&] {
         int status = 0;
         PASUDT(c2, 312, 1, status);
       },
       routine("PASUDT") + "ILLEGAL VALUE OF LIDATA += +312\n"},
      {[&] {
         int status = 0;
         PASUTG(c2, 1, 10, status);
       },
       routine("PASUTG") + "ILLEGAL VALUE OF ITAGA += +10\n"},
      {[&] {
         int tag = 0, status = 0;
         GASUTG(c2, 5, tag, status);
       },
       routine("GASUTG") + "ILLEGAL VALUE OF ITAGNO += +5\n"},
      {[&] {
         std::array<float, 11> short_matrix{};
         int status = 0;
         GASUTM(c2, short_matrix, status);
       },
       routine("GASUTM") + "ILLEGAL VALUE OF NMATRX += +11\n"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(fstest::must_stop(c.act), ::testing::ExitedWithCode(1), c.pattern) << c.pattern;
}

TEST_F(AsuTree, DeletingAChildRenumbersTheFollowingOnes) {
  for (int type : {A, B, C, E, D}) attach(0, type);
  for (int type : {B, C, E}) attach(A, type);
  EXPECT_EQ(tree(), (Tree{{0, 1, 0, 0, 3}, {A, 1, 1, 1, 2}, {B, 1, 2, 1, 1}, {C, 1, 2, 2, 1}, {E, 1, 2, 3, 1},
                          {D, 1, 1, 2, 1}}));
  EXPECT_TRUE(remove(C, 1));  // included: back below the root, last
  EXPECT_EQ(tree(), (Tree{{0, 1, 0, 0, 3}, {A, 1, 1, 1, 2}, {B, 1, 2, 1, 1}, {E, 1, 2, 2, 1}, {D, 1, 1, 2, 1},
                          {C, 1, 1, 3, 1}}));
  EXPECT_FALSE(remove(D, 1));  // below the root: gone
  EXPECT_EQ(tree(), (Tree{{0, 1, 0, 0, 3}, {A, 1, 1, 1, 2}, {B, 1, 2, 1, 1}, {E, 1, 2, 2, 1}, {C, 1, 1, 2, 1}}));
  EXPECT_EQ(at(D, 1), IPNONE);
}

TEST_F(AsuTree, HeightsFollowAChainUpAndDown) {
  for (int type : {A, B, C}) attach(0, type);
  attach(B, C);
  attach(A, B);
  EXPECT_EQ(tree(), (Tree{{0, 1, 0, 0, 4}, {A, 1, 1, 1, 3}, {B, 1, 2, 1, 2}, {C, 1, 3, 1, 1}}));
  EXPECT_TRUE(remove(C, 1));
  EXPECT_EQ(tree(), (Tree{{0, 1, 0, 0, 3}, {A, 1, 1, 1, 2}, {B, 1, 2, 1, 1}, {C, 1, 1, 2, 1}}));
  EXPECT_FALSE(remove(A, 1));  // B, a prototype, goes back below the root
  EXPECT_EQ(tree(), (Tree{{0, 1, 0, 0, 2}, {C, 1, 1, 1, 1}, {B, 1, 1, 2, 1}}));
}

TEST_F(AsuTree, DeletingARootPrototypeKeepsItsPrototypesAndDropsItsCopies) {
  for (int type : {B, C, E, D}) attach(0, type);
  attach(C, E);
  attach(B, C);
  EXPECT_EQ(attach(B, C), 2);
  EXPECT_EQ(tree(), (Tree{{0, 1, 0, 0, 4}, {B, 1, 1, 1, 3}, {C, 1, 2, 1, 2}, {E, 1, 3, 1, 1}, {C, 2, 2, 2, 2},
                          {E, 2, 3, 1, 1}, {D, 1, 1, 2, 1}}));
  EXPECT_FALSE(remove(B, 1));
  EXPECT_EQ(tree(), (Tree{{0, 1, 0, 0, 3}, {D, 1, 1, 1, 1}, {C, 1, 1, 2, 2}, {E, 1, 2, 1, 1}}));
  EXPECT_EQ(at(C, 2), IPNONE);
  EXPECT_EQ(at(E, 2), IPNONE);
}

TEST_F(AsuTree, DeletingCopiesAndIncludedPrototypes) {
  build_nested();
  EXPECT_FALSE(remove(B, 2));
  for (auto [type, instance] : {std::pair{B, 2}, {C, 3}, {C, 4}, {E, 3}, {E, 4}})
    EXPECT_EQ(at(type, instance), IPNONE) << type << "," << instance;
  EXPECT_EQ(tree(), (Tree{{0, 1, 0, 0, 5}, {A, 1, 1, 1, 4}, {B, 1, 2, 1, 3}, {C, 1, 3, 1, 2}, {E, 1, 4, 1, 1},
                          {C, 2, 3, 2, 2}, {E, 2, 4, 1, 1}, {D, 1, 1, 2, 1}}));
  // The freed numbers are taken again: the same tree as before.
  EXPECT_EQ(attach(A, B), 2);
  EXPECT_EQ(tree(), nested());
  // The included prototype goes back below the root with its subtree; the copy stays.
  EXPECT_TRUE(remove(B, 1));
  EXPECT_EQ(tree(), (Tree{{0, 1, 0, 0, 5}, {A, 1, 1, 1, 4}, {B, 2, 2, 1, 3}, {C, 3, 3, 1, 2}, {E, 3, 4, 1, 1},
                          {C, 4, 3, 2, 2}, {E, 4, 4, 1, 1}, {D, 1, 1, 2, 1}, {B, 1, 1, 3, 3}, {C, 1, 2, 1, 2},
                          {E, 1, 3, 1, 1}, {C, 2, 2, 2, 2}, {E, 2, 3, 1, 1}}));
}

TEST_F(AsuTree, FailedCopyLeavesTheTreeAsItWas) {
  for (int type : {A, B, C, E}) attach(0, type);
  attach(C, E);
  attach(A, C);
  // The main directory is filled: first its type table, then its record slots, then the record
  // holding the tree, so that any new record of the tree overflows the directory.
  int status = 0;
  NEWTYP(5000, 1, true, true, false, false, 0, false, status);
  ASSERT_EQ(status, 0);
  for (int type = 5001; status == 0 && type < 9000; ++type)
    NEWTYP(type, 1, true, true, false, false, 0, false, status);
  ASSERT_EQ(status, -12);
  status = 0;
  for (int k = 0; status == 0 && k < 100; ++k) NEWDAT(5000, kRecordWords - 64, status);
  ASSERT_EQ(status, -12);
  int type = 100, instance = 0;
  for (status = 0; status == 0 && type < 3000; ++type) NEWASU(0, type, instance, status);
  ASSERT_EQ(status, -12);
  int last = type - 1;
  ASSERT_GT(last, 102);
  EXPECT_EQ(at(last, 1), IPNONE);
  // One record's room: the copy of C gets it, the copy of E does not.
  EXPECT_FALSE(remove(100, 1));
  const Tree before = tree();
  instance = -99;
  NEWASU(B, C, instance, status);
  EXPECT_EQ(status, -12);
  EXPECT_EQ(tree(), before);
  EXPECT_EQ(at(C, 2), IPNONE);
  EXPECT_EQ(at(E, 2), IPNONE);
  // Room for both: the copy is made with the numbers the failed one would have had.
  EXPECT_FALSE(remove(101, 1));
  EXPECT_EQ(attach(B, C), 2);
  int e2 = at(E, 2);
  ASSERT_NE(e2, IPNONE);
  EXPECT_EQ(parent(e2), at(C, 2));
  EXPECT_EQ(parent(at(C, 2)), at(B, 1));
  EXPECT_EQ(item(at(B, 1), 312), 3);
}

TEST_F(AsuTree, WalksEndAtTheEndOfTheTreeOrOfASubtree) {
  build_nested();
  int d = at(D, 1);
  EXPECT_EQ(next(d), IPNONE);  // the last leaf
  EXPECT_EQ(skip(d), IPNONE);  // the last record
  struct Skip {
    int type, instance, next_type, next_instance;
  } skips[] = {{A, 1, D, 1}, {B, 1, B, 2}, {C, 1, C, 2}, {E, 1, C, 2}, {E, 4, D, 1}, {B, 2, D, 1}};
  for (const Skip& s : skips)
    EXPECT_EQ(skip(at(s.type, s.instance)), at(s.next_type, s.next_instance)) << s.type << "," << s.instance;
  struct Parent {
    int type, instance, parent_type, parent_instance;
  } parents[] = {{E, 4, C, 4}, {C, 4, B, 2}, {B, 2, A, 1}, {D, 1, 0, 1}, {A, 1, 0, 1}};
  for (const Parent& p : parents)
    EXPECT_EQ(parent(at(p.type, p.instance)), at(p.parent_type, p.parent_instance)) << p.type << "," << p.instance;
  int b1 = at(B, 1);
  EXPECT_EQ(walk(b1, skip(b1), 2), (Tree{{B, 1, 2, 1, 3}, {C, 1, 3, 1, 2}, {E, 1, 4, 1, 1}, {C, 2, 3, 2, 2},
                                      {E, 2, 4, 1, 1}}));
  EXPECT_EQ(parent(at(0, 1)), IPNONE);
}

TEST_F(AsuTree, UseCountsInstancesAndPlacement) {
  auto use = [] {
    int count = -99, status = -99;
    bool used = true;
    USEASU(C, count, used, status);
    EXPECT_EQ(status, 0);
    return std::pair{count, used};
  };
  EXPECT_EQ(use(), std::pair(0, false));
  for (int type : {A, B, C}) attach(0, type);
  EXPECT_EQ(use(), std::pair(1, false));
  attach(A, C);
  EXPECT_EQ(use(), std::pair(1, true));
  attach(B, C);
  EXPECT_EQ(use(), std::pair(2, true));
  remove(C, 2);
  remove(C, 1);
  EXPECT_EQ(use(), std::pair(1, false));
}

TEST_F(AsuTree, ReferenceTranslatesBetweenPrototypeAndCopy) {
  build_nested();
  struct Case {
    bool direction;
    int reference, instance, wanted, given, expected;
  } cases[] = {
      {true, B, 2, C, 1, 3},  {true, B, 2, C, 2, 4},  {true, B, 2, E, 1, 3}, {true, B, 2, E, 2, 4},
      {false, B, 2, C, 3, 1}, {false, B, 2, E, 4, 2}, {true, B, 2, B, 1, 2}, {false, B, 2, B, 2, 1},
      {true, B, 1, E, 2, 2},  {true, A, 1, C, 4, 4},
  };
  for (const Case& c : cases) {
    int prototype_side = c.direction ? c.given : -99, actual_side = c.direction ? -99 : c.given, status = -99;
    REFASU(c.direction, c.reference, c.instance, c.wanted, prototype_side, actual_side, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(c.direction ? actual_side : prototype_side, c.expected)
        << c.direction << " " << c.reference << "," << c.instance << " " << c.wanted << "," << c.given;
  }
}

TEST_F(AsuTree, AccessorsReadAndWriteTheRecord) {
  build_nested();
  int b1 = at(B, 1), c1 = at(C, 1), c2 = at(C, 2), e2 = at(E, 2), c4 = at(C, 4);
  struct Link {
    int record, code, expected;
  } links[] = {{c1, 301, b1}, {c2, 301, c1}, {c1, 302, at(E, 1)}, {c1, 303, c2}, {c2, 302, e2}, {c2, 303, IPNONE}};
  for (const Link& l : links) EXPECT_EQ(link(l.record, l.code), l.expected) << l.code;
  int status = -99;
  PASUDT(c4, 313, 1, status);
  EXPECT_EQ(status, 0);
  const std::pair<int, int> items[] = {{204, C}, {205, 4}, {311, 2}, {312, 2}, {313, 1}, {314, 0}};
  for (auto [code, expected] : items) EXPECT_EQ(item(c4, code), expected) << code;
  PASUDT(c4, 314, 4321, status);
  for (int n = 1; n <= 4; ++n) {
    int tag = -99;
    GASUTG(c4, n, tag, status);
    EXPECT_EQ(tag, n) << n;
  }
  PASUTG(c4, 3, 7, status);
  PASUTG(c4, 1, 0, status);
  EXPECT_EQ(item(c4, 314), 4720);
  const std::array<float, 12> m{0.5F, -1, 0, 1, 0.5F, 0, 0, 0, 1, 10, -20.25F, 3e6F};
  PASUTM(c4, m, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(matrix(c4), m);
  EXPECT_EQ(matrix(c2), (std::array<float, 12>{}));
}

TEST_F(AsuTree, EveryRoutineKeepsTheCurrentSuperelement) {
  build_nested();
  int status = -99;
  CURSEL(D, 0, status);
  int c2 = at(C, 2), out = 0, count = 0;
  bool flag = false;
  std::array<float, 12> m{};
  const std::function<void()> calls[] = {
      [&] { NEWASU(0, F, out, status); },
      [&] { NEWASU(D, F, out, status); },
      [&] { DELASU(F, 1, flag, status); },
      [&] { GIPASU(C, 2, out, status); },
      [&] { PARASU(c2, out, status); },
      [&] { GASUIP(c2, 302, out, status); },
      [&] { GASUDT(c2, 205, out, status); },
      [&] { PASUDT(c2, 313, 1, status); },
      [&] { GASUTG(c2, 1, out, status); },
      [&] { PASUTG(c2, 1, 1, status); },
      [&] { GASUTM(c2, m, status); },
      [&] { PASUTM(c2, m, status); },
      [&] { PREASU(c2, out, status); },
      [&] { SPRASU(c2, out, status); },
      [&] { USEASU(C, count, flag, status); },
      [&] {
        int prototype_side = 1;
        REFASU(true, B, 2, C, prototype_side, out, status);
      },
  };
  int k = 0;
  for (const auto& call : calls) {
    status = -99;
    call();
    EXPECT_EQ(status, 0) << k;
    int type = 0, index = 0;
    WHCSEL(type, index, status);
    EXPECT_EQ(type, D) << k;
    int not_found = -1, keys = 0, zero = 0;
    bool f1 = false, f2 = false, f3 = false, f4 = false;
    INFTYP(10, not_found, f1, f2, f3, f4, keys, zero);  // a type of the superelement's directory
    EXPECT_EQ(not_found, 0) << k++;
  }
}

TEST_F(AsuTree, TreeSurvivesReopen) {
  build_nested();
  int status = -99;
  const std::array<float, 12> m{1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7};
  PASUTM(at(E, 3), m, status);
  PASUTG(at(E, 3), 4, 8, status);
  ASSERT_EQ(reopen(), 0);
  EXPECT_EQ(tree(), nested());
  EXPECT_EQ(matrix(at(E, 3)), m);
  EXPECT_EQ(item(at(E, 3), 314), 8000);
  EXPECT_EQ(attach(A, B), 3);  // the key order was kept too
  EXPECT_EQ(parent(at(E, 5)), at(C, 5));
}

}  // namespace
