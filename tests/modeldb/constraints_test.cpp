// Boundary conditions, linear dependencies, transformations and inequality
// constraints of a superelement directory: numbering and duplicate statuses,
// round trips, the dependency chain and its running count, the number order
// of transformations, the non-stopping read of a dead inequality pointer, the
// stops for bad codes and dead records, and all of it across a reopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "tests/modeldb/pgfixture.h"

using namespace korval;
using namespace korval::pgtest;

namespace {

using Matrix = std::array<float, 12>;
using Coefficients = std::array<float, 36>;
using Values = std::array<float, 42>;
using Codes = std::array<std::int32_t, 42>;

// What identifies a dependency record.
struct Dep {
  // Two records are the same only if first, pointer, second and both term lists agree, element by
  // element and in order: terms {200, 300} and {300, 200} are different records.
  int first, pointer, second;
  std::vector<int> pointers;
  std::vector<std::int32_t> integers;
  int n() const { return static_cast<int>(pointers.size()); }
};

// A dependency record as GDEPP returns it.
struct DepRead {
  // max_terms works both ways: it goes in as the number of terms wanted and comes back as the
  // number copied. The -99 values show which fields a call left alone.
  int first = -99, pointer = -99, second = -99, count = -99, max_terms = 0;
  std::vector<int> pointers;
  std::vector<std::int32_t> integers;
  Coefficients coefficients{};
};

// The word of coefficient (i, j) among the 36.
constexpr std::size_t at(int i, int j) {
  // Coefficients lie column by column, with i and j counted from 1: at(1, 1) is 0, at(4, 6) is 6 *
  // 5 + 3 = 33, at(6, 4) is 6 * 3 + 5 = 23 and at(6, 6) is 35, the last word.
  return static_cast<std::size_t>(6 * (j - 1) + (i - 1));
}

class Constraints : public InSuperelement<4> {
 protected:
  static int bnd_type() { return pg_layouts().boundary.type; }
  static int trn_type() { return pg_layouts().transformation.type; }

  // ---- boundary conditions ----

  static int new_bnd(int number, int& status, const DofCodes& codes = {0, 1, 2, 3, 4, 101}, int node = 11,
                     int head = IPNONE) {
    int record = -99;
    // Reset on each call, because the tests reuse one status variable and an old 0 or -1050 would
    // otherwise pass for the new result. The helper returns the record, so the check of the status
    // is left to the caller.
    status = -99;
    NEWBND(number, codes, node, head, record, status);
    return record;
  }

  struct Bnd {
    int number = -99, node = -99, head = -99;
    DofCodes codes{};
  };

  static Bnd get_bnd(int record) {
    Bnd b;
    b.codes.fill(-99);
    GBNDP(record, b.number, b.codes, b.node, b.head);
    return b;
  }

  // ---- dependencies ----

  static void new_dep(int& head, const Dep& d, float value, int i, int j) {
    int status = -99;
    // NEWDEP either stores the value in the record with this identification or, if the chain has
    // none, adds a record at its end. It sets head when the chain was empty, which is why head is
    // taken by reference.
    NEWDEP(head, d.first, d.pointer, d.second, d.pointers, d.integers, d.n(), value, i, j, status);
    ASSERT_EQ(status, 0);
  }

  static int find_dep(int head, const Dep& d) {
    int record = -99;
    FNDDEP(head, d.first, d.pointer, d.second, d.pointers, d.integers, d.n(), record);
    return record;
  }

  static DepRead get_dep(int record, int max_terms, int room = 8) {
    DepRead r;
    // -77 marks the slots GDEPP does not write, in both lists and in the coefficients, so a test
    // can see where the copying ended. The default room of 8 is more than any record in these
    // tests has terms.
    r.pointers.assign(static_cast<std::size_t>(room), -77);
    r.integers.assign(static_cast<std::size_t>(room), -77);
    r.coefficients.fill(-77.0f);
    r.max_terms = max_terms;
    GDEPP(record, r.pointer, r.second, r.pointers, r.integers, r.first, r.coefficients, r.max_terms, r.count);
    return r;
  }

  static std::vector<int> chain(int head) {
    std::vector<int> records;
    // One variable serves as the record asked about and as the answer. IPNONE ends the chain, and
    // an IPNONE head gives an empty list.
    for (int r = head; r != IPNONE; GLKDEP(r, r)) records.push_back(r);
    return records;
  }

  // ---- transformations ----

  static Matrix matrix(float seed) {
    Matrix m{};
    // The twelve words all differ, so a shifted or swapped word is noticed; with seed 1 they run
    // from 1.0 to 3.75 in steps of 0.25, values a float holds exactly.
    for (std::size_t k = 0; k < m.size(); ++k) m[k] = seed + 0.25f * static_cast<float>(k);
    return m;
  }

  static int new_trn(int number, int& status, const Matrix& m) {
    int record = -99;
    status = -99;
    NEWTRN(number, m, record, status);
    return record;
  }

  static std::vector<int> numbers_in_order() {
    int n = -1;
    CNTTRN(n);
    std::vector<int> numbers;
    for (int k = 1; k <= n; ++k) {
      int record = -99, number = -99;
      GSQTRN(k, record);
      Matrix m{};
      GTRNP(record, number, m);
      numbers.push_back(number);
    }
    return numbers;
  }

  // ---- inequality constraints ----

  static Values reals(float seed) {
    Values v{};
    // With seed 10 the 42 values go from 10.0 down to -10.5, while codes(10) goes from 10 up to
    // 133. No value occurs twice in an array, so misplaced words show.
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = seed - 0.5f * static_cast<float>(k);
    return v;
  }

  static Codes codes(int seed) {
    Codes c{};
    for (std::size_t k = 0; k < c.size(); ++k) c[k] = seed + 3 * static_cast<int>(k);
    return c;
  }

  static int new_ieq(int first, int second, float seed) {
    int record = -99, status = -99;
    NEWIEQ(first, second, reals(seed), codes(static_cast<int>(seed)), record, status);
    // One seed gives both arrays, so a test can rebuild the expected contents from it alone.
    // EXPECT_EQ is used because ASSERT_EQ cannot stand in a function that returns a value.
    EXPECT_EQ(status, 0);
    return record;
  }
};

// ---- Boundary conditions ----

TEST_F(Constraints, BoundaryNumbersAreUniqueAndUnnumberedRecordsCoexist) {
  int status = -99;
  // Number 0 stands for no number, so two records made with it do not clash.
  const int first = new_bnd(0, status);
  ASSERT_EQ(status, 0);
  const int second = new_bnd(0, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(first, second);
  const int seven = new_bnd(7, status);
  EXPECT_EQ(status, 0);
  // An unnumbered record made now gets a search key from the file system above 7; a number equal
  // to that key is still free.
  const int third = new_bnd(0, status);
  ASSERT_EQ(status, 0);
  int key = 0;
  GVAKEY(bnd_type(), third, 1, key);

  struct Case {
    int number, status;
  } cases[] = {{7, -1050}, {key, 0}, {key, -1050}, {0, 0}, {0, 0}};
  // The four records above. The cases depend on their order: key is free at first and taken once
  // it has been used, so the same number gives 0 and then -1050. Three of the five succeed, and
  // made ends at 7.
  int made = 4;
  for (const Case& c : cases) {
    int record = new_bnd(c.number, status);
    EXPECT_EQ(status, c.status) << c.number;
    if (c.status == 0) {
      ++made;
      EXPECT_NE(record, IPNONE);
      EXPECT_EQ(get_bnd(record).number, c.number);
    } else {
      EXPECT_EQ(record, IPNONE) << c.number;
    }
  }
  EXPECT_EQ(count(bnd_type()), made);
  EXPECT_EQ(get_bnd(seven).number, 7);
  EXPECT_EQ(get_bnd(third).number, 0);

  reopen_here();
  EXPECT_EQ(new_bnd(7, status), IPNONE);
  EXPECT_EQ(status, -1050);
  EXPECT_EQ(get_bnd(seven).number, 7);
  EXPECT_EQ(count(bnd_type()), made);
}

TEST_F(Constraints, BoundaryRoundTripAndRenumbering) {
  int status = -99;
  const DofCodes made = {-1, 0, 1, 2, 3, 104};
  const int record = new_bnd(3, status, made, 501, 602);
  ASSERT_EQ(status, 0);
  Bnd b = get_bnd(record);
  EXPECT_EQ(b.number, 3);
  EXPECT_EQ(b.codes, made);
  EXPECT_EQ(b.node, 501);
  EXPECT_EQ(b.head, 602);

  const DofCodes changed = {4, 5, 3, 0, -1, 101};
  // PBNDP replaces number, codes, node and head together, so a caller that wants to change one of
  // them has to pass the others again.
  PBNDP(record, 11, changed, 503, IPNONE);
  b = get_bnd(record);
  EXPECT_EQ(b.number, 11);
  EXPECT_EQ(b.codes, changed);
  EXPECT_EQ(b.node, 503);
  EXPECT_EQ(b.head, IPNONE);

  // The new number is taken, the old one free.
  EXPECT_EQ(new_bnd(11, status), IPNONE);
  EXPECT_EQ(status, -1050);
  const int three = new_bnd(3, status);
  EXPECT_EQ(status, 0);

  // Unnumbered again: the record no longer holds 11.
  PBNDP(record, 0, changed, 503, IPNONE);
  EXPECT_EQ(get_bnd(record).number, 0);
  new_bnd(11, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(new_bnd(11, status), IPNONE);
  EXPECT_EQ(status, -1050);
  // A record that held 11 for a while and gave it up keeps the key, behind the one holding 11.
  const int passing = new_bnd(0, status);
  // While this number is in place two records hold 11. When passing gives it up, the record made
  // above still holds it, so 11 must stay refused.
  PBNDP(passing, 11, changed, 503, IPNONE);
  PBNDP(passing, 0, changed, 503, IPNONE);
  EXPECT_EQ(new_bnd(11, status), IPNONE);
  EXPECT_EQ(status, -1050);

  reopen_here();
  EXPECT_EQ(get_bnd(record).codes, changed);
  EXPECT_EQ(get_bnd(three).number, 3);
  DELBND(three);
  // Four records were made: record, three, the one numbered 11 and passing. The deletion leaves
  // three of them.
  EXPECT_EQ(count(bnd_type()), 3);
  // Reading and deleting a dead record both stop, in the same routine. The pointer stays dead,
  // while the freed number 3 can be given to a new record.
  const std::function<void()> dead_uses[] = {[&] { get_bnd(three); }, [&] { DELBND(three); }};
  for (const auto& act : dead_uses)
    EXPECT_EXIT(fstest::must_stop(act), ::testing::ExitedWithCode(1),
                "ROUTINE: BUFDAT .*ATTEMPT TO ACCESS DELETED DATA-INSTANCE.");
  new_bnd(3, status);
  EXPECT_EQ(status, 0);
}

// ---- Linear dependencies ----

TEST_F(Constraints, DependencyChainFindsAndFillsRecordsByIdentification) {
  // One dependent node (pointer 100) on several independent ones; the last two differ from the
  // first only in one identifying field or in their term lists.
  const std::vector<Dep> deps = {
      {0, 100, 0, {200}, {0}}, {0, 100, 0, {300}, {0}}, {0, 100, 0, {200, 300}, {0, 0}},
      {0, 100, 0, {200}, {5}}, {1, 100, 0, {200}, {0}}, {0, 100, 2, {200}, {0}},
  };
  int head = IPNONE;
  for (std::size_t k = 0; k < deps.size(); ++k) new_dep(head, deps[k], 1.0f + static_cast<float>(k), 1, 1);
  // A second coefficient of the first record: no new record.
  new_dep(head, deps[0], -2.5f, 4, 6);
  // (4, 6) and (6, 4) are words 33 and 23 and get different values, so a mix-up of i and j would
  // be seen.
  new_dep(head, deps[0], 0.75f, 6, 4);
  // Eight calls but six records: the last two matched the first record.
  ASSERT_EQ(count(TYPDEP), static_cast<int>(deps.size()));

  const std::vector<int> records = chain(head);
  ASSERT_EQ(records.size(), deps.size());
  EXPECT_EQ(records.front(), head);
  for (std::size_t k = 0; k < deps.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(find_dep(head, deps[k]), records[k]);
    DepRead r = get_dep(records[k], 8);
    EXPECT_EQ(r.first, deps[k].first);
    EXPECT_EQ(r.pointer, deps[k].pointer);
    EXPECT_EQ(r.second, deps[k].second);
    ASSERT_EQ(r.max_terms, deps[k].n());
    EXPECT_TRUE(std::equal(deps[k].pointers.begin(), deps[k].pointers.end(), r.pointers.begin()));
    EXPECT_TRUE(std::equal(deps[k].integers.begin(), deps[k].integers.end(), r.integers.begin()));
    EXPECT_EQ(r.pointers[deps[k].pointers.size()], -77);  // nothing beyond the stored terms
    // The running count: records in the chain, in the first record only.
    EXPECT_EQ(r.count, k == 0 ? static_cast<int>(deps.size()) : 0);
    Coefficients expected{};
    expected[at(1, 1)] = 1.0f + static_cast<float>(k);
    if (k == 0) {
      expected[at(4, 6)] = -2.5f;
      expected[at(6, 4)] = 0.75f;
    }
    EXPECT_EQ(r.coefficients, expected);
  }

  // In turn: a term the chain lacks, another dependent node, known terms in reverse order, and no
  // terms at all. None may match, although each agrees with some record in part.
  const std::vector<Dep> unknown = {
      {0, 100, 0, {400}, {0}},
      {0, 101, 0, {200}, {0}},
      {0, 100, 0, {300, 200}, {0, 0}},
      {0, 100, 0, {}, {}},
  };
  for (const Dep& d : unknown) EXPECT_EQ(find_dep(head, d), IPNONE) << d.pointers.size();
  EXPECT_EQ(find_dep(IPNONE, deps[0]), IPNONE);

  reopen_here();
  EXPECT_EQ(chain(head), records);
  for (std::size_t k = 0; k < deps.size(); ++k) EXPECT_EQ(find_dep(head, deps[k]), records[k]) << k;
  EXPECT_EQ(get_dep(head, 1).coefficients[at(4, 6)], -2.5f);
}

TEST_F(Constraints, DependencyChainHangsFromTheBoundaryCondition) {
  // A dependent node's boundary condition holds the head of its chain: the first NEWDEP sets the
  // head, the caller writes it back, and the chain is found again from the record after a reopen.
  int status = -99;
  const int node = 31;
  const int record = new_bnd(0, status, {3, 0, 0, 0, 0, 0}, node);
  ASSERT_EQ(status, 0);
  Bnd b = get_bnd(record);
  ASSERT_EQ(b.head, IPNONE);
  const std::vector<Dep> deps = {{0, node, 0, {40}, {0}}, {0, node, 0, {41}, {0}}};
  int head = b.head;
  // Only the first call changes head, from IPNONE to the new record; the second adds to the end of
  // that chain. head is a local copy, and without the write-back below the boundary condition
  // would still hold IPNONE after the reopen.
  for (const Dep& d : deps) new_dep(head, d, 0.5f, 1, 1);
  PBNDP(record, b.number, b.codes, b.node, head);
  reopen_here();
  b = get_bnd(record);
  EXPECT_EQ(b.node, node);
  const std::vector<int> records = chain(b.head);
  ASSERT_EQ(records.size(), deps.size());
  for (std::size_t k = 0; k < deps.size(); ++k) EXPECT_EQ(find_dep(b.head, deps[k]), records[k]) << k;
}

TEST_F(Constraints, DependencyReadReturnsAtMostTheWantedTerms) {
  const Dep d{3, 100, 4, {201, 202, 203}, {7, 8, 9}};
  int head = IPNONE;
  new_dep(head, d, 0.5f, 2, 3);

  // Three terms are stored. Asking for more gives 3, asking for fewer cuts the list without a
  // stop, and 0 copies no terms at all.
  struct Case {
    int wanted, returned;
  } cases[] = {{8, 3}, {3, 3}, {2, 2}, {0, 0}};
  for (const Case& c : cases) {
    DepRead r = get_dep(head, c.wanted);
    EXPECT_EQ(r.max_terms, c.returned) << c.wanted;
    for (std::size_t k = 0; k < r.pointers.size(); ++k) {
      bool copied = static_cast<int>(k) < c.returned;
      EXPECT_EQ(r.pointers[k], copied ? d.pointers[k] : -77) << c.wanted << " " << k;
      EXPECT_EQ(r.integers[k], copied ? d.integers[k] : -77) << c.wanted << " " << k;
    }
  }

  // The none pointer returns nothing.
  DepRead none = get_dep(IPNONE, 5);
  // max_terms keeps the 5 it was called with and is not set to 0, so it does not tell a caller
  // that nothing was read.
  EXPECT_EQ(none.max_terms, 5);
  EXPECT_EQ(none.first, -99);
  EXPECT_EQ(none.count, -99);
  EXPECT_EQ(none.coefficients[0], -77.0f);
}

TEST_F(Constraints, DeletingDependenciesKeepsTheChainAndItsCount) {
  // Chain a: dependent node 100 on three nodes; chain b: node 101 on two.
  std::vector<Dep> deps;
  for (int k = 0; k < 3; ++k) deps.push_back({0, 100, 0, {200 + k}, {0}});
  int a = IPNONE, b = IPNONE;
  for (const Dep& d : deps) new_dep(a, d, 1.0f, 1, 1);
  for (int k = 0; k < 2; ++k) new_dep(b, {0, 101, 0, {200 + k}, {0}}, 1.0f, 1, 1);
  const std::vector<int> in_a = chain(a), in_b = chain(b);
  ASSERT_EQ(in_a.size(), 3u);
  ASSERT_EQ(in_b.size(), 2u);

  // The first record: its next is returned and becomes the first, with the chain's count, which
  // the creator goes on counting.
  int record = a;
  DELDEP(record);
  EXPECT_EQ(record, in_a[1]);
  a = record;
  // The count is not lowered by a deletion: it passes to the new first record as 3 while the chain
  // has two records, and the next creation makes it 4 with three in the chain. It tells how many
  // records were added, not how many are left.
  EXPECT_EQ(get_dep(a, 1).count, 3);
  EXPECT_EQ(find_dep(a, deps[0]), IPNONE);
  new_dep(a, deps[0], 2.0f, 1, 1);
  EXPECT_EQ(get_dep(a, 1).count, 4);
  EXPECT_EQ(chain(a).size(), 3u);

  // The last record: none; none stays none.
  record = in_b.back();
  DELDEP(record);
  EXPECT_EQ(record, IPNONE);
  DELDEP(record);
  EXPECT_EQ(record, IPNONE);
  EXPECT_EQ(count(TYPDEP), 4);

  // A whole chain, as the commands delete it.
  for (int r = a; r != IPNONE;) DELDEP(r);
  // What remains is the first record of b. Its count is still 2, though its only successor was
  // deleted above.
  EXPECT_EQ(count(TYPDEP), 1);
  EXPECT_EQ(get_dep(b, 1).count, 2);
}

TEST_F(Constraints, DependencyMisuseStops) {
  int head = IPNONE;
  const Dep d{0, 100, 0, {200}, {0}};
  new_dep(head, d, 1.0f, 1, 1);
  // i and j have to lie in 1 to 6, and n may be neither negative nor above the one term that the
  // lists of d hold.
  struct Case {
    int i, j, n;
    const char* pattern;
  } cases[] = {
      {0, 1, 1, "ROUTINE: NEWDEP .*\n +ILLEGAL VALUE OF I += +0\n"},
      {7, 1, 1, "ROUTINE: NEWDEP .*\n +ILLEGAL VALUE OF I += +7\n"},
      {1, 0, 1, "ROUTINE: NEWDEP .*\n +ILLEGAL VALUE OF J += +0\n"},
      {1, 7, 1, "ROUTINE: NEWDEP .*\n +ILLEGAL VALUE OF J += +7\n"},
      {1, 1, 2, "ROUTINE: NEWDEP .*\n +ILLEGAL VALUE OF N += +2\n"},
      {1, 1, -1, "ROUTINE: NEWDEP .*\n +ILLEGAL VALUE OF N += +-1\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(fstest::must_stop([&] {
                  int status = 0;
                  NEWDEP(head, d.first, d.pointer, d.second, d.pointers, d.integers, c.n, 9.0f, c.i, c.j,
                         status);
                }),
                ::testing::ExitedWithCode(1), c.pattern);
  }
  // A record that was deleted stops the chain's readers.
  int record = head;
  // DELDEP writes the next record to its argument, so it gets a copy: head has to keep the pointer
  // that is now dead.
  DELDEP(record);
  EXPECT_EXIT(fstest::must_stop([&] {
                int next = 0;
                GLKDEP(head, next);
              }),
              ::testing::ExitedWithCode(1), "ROUTINE: BUFDAT .*ATTEMPT TO ACCESS DELETED DATA-INSTANCE.");
}

// ---- Transformations ----

TEST_F(Constraints, TransformationsAreNumberedAndKeptInNumberOrder) {
  int status = -99;
  const int zero1 = new_trn(0, status, matrix(1.0f));
  ASSERT_EQ(status, 0);
  const int zero2 = new_trn(0, status, matrix(2.0f));
  ASSERT_EQ(status, 0);
  EXPECT_NE(zero1, zero2);

  std::vector<int> numbers = {9, 2, 5, 14};
  std::vector<int> records;
  for (int n : numbers) {
    records.push_back(new_trn(n, status, matrix(static_cast<float>(n))));
    ASSERT_EQ(status, 0) << n;
  }
  for (int n : {9, 14}) {
    EXPECT_EQ(new_trn(n, status, matrix(0.0f)), IPNONE) << n;
    EXPECT_EQ(status, -1060) << n;
  }
  EXPECT_EQ(count(trn_type()), 6);

  // Created: kind 1, both pointers none, the matrix as given.
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    int number = -99, kind = -99, p114 = -99, p115 = -99;
    Matrix m{};
    GTRNP(records[k], number, m);
    GTRNKD(records[k], kind);
    GTRNPT(records[k], 114, p114);
    GTRNPT(records[k], 115, p115);
    EXPECT_EQ(number, numbers[k]);
    EXPECT_EQ(m, matrix(static_cast<float>(numbers[k])));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(p114, IPNONE);
    EXPECT_EQ(p115, IPNONE);
  }

  // numbers is captured by reference, so after the renumbering below the same call gives the new
  // order: first 0, 0, 2, 5, 9, 14, then 0, 0, 1, 2, 5, 14.
  auto expected_order = [&numbers] {
    std::vector<int> all = numbers;
    all.push_back(0);
    all.push_back(0);
    std::sort(all.begin(), all.end());
    return all;
  };
  EXPECT_EQ(numbers_in_order(), expected_order());
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    int record = -99;
    GIPTRN(numbers[k], record);
    EXPECT_EQ(record, records[k]) << numbers[k];
  }
  // There are six records, so 0 and 7 lie just outside the valid sequence numbers 1 to 6. The
  // answer is IPNONE, not a stop.
  for (int sequence : {0, 7}) {
    int record = -99;
    GSQTRN(sequence, record);
    EXPECT_EQ(record, IPNONE) << sequence;
  }

  // Renumbering re-keys: 9 becomes 1, first in the order; 9 is free again.
  PTRNP(records[0], 1, matrix(-3.0f));
  numbers[0] = 1;
  EXPECT_EQ(numbers_in_order(), expected_order());
  int record = -99;
  GIPTRN(9, record);
  EXPECT_EQ(record, IPNONE);
  GIPTRN(1, record);
  EXPECT_EQ(record, records[0]);

  reopen_here();
  EXPECT_EQ(numbers_in_order(), expected_order());
  int number = -99;
  Matrix m{};
  GTRNP(records[0], number, m);
  EXPECT_EQ(m, matrix(-3.0f));
  new_trn(9, status, matrix(0.0f));
  EXPECT_EQ(status, 0);
  DELTRN(records[1]);
  GIPTRN(2, record);
  EXPECT_EQ(record, IPNONE);
  // The new 9 made seven records, and the deletion brings them back to six.
  EXPECT_EQ(count(trn_type()), 6);
  EXPECT_EXIT(fstest::must_stop([&] { DELTRN(records[1]); }), ::testing::ExitedWithCode(1),
              "ROUTINE: BUFDAT .*ATTEMPT TO ACCESS DELETED DATA-INSTANCE.");
}

TEST_F(Constraints, TransformationKindAndPointerFields) {
  int status = -99;
  const int record = new_trn(3, status, matrix(0.0f));
  ASSERT_EQ(status, 0);
  PTRNKD(record, 2);
  PTRNIP(record, 114, 4321);
  PTRNIP(record, 115, 8765);
  reopen_here();
  int kind = -99, p114 = -99, p115 = -99;
  GTRNKD(record, kind);
  GTRNPT(record, 114, p114);
  GTRNPT(record, 115, p115);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(p114, 4321);
  EXPECT_EQ(p115, 8765);
  PTRNIP(record, 115, IPNONE);
  GTRNPT(record, 115, p115);
  GTRNPT(record, 114, p114);
  EXPECT_EQ(p115, IPNONE);
  EXPECT_EQ(p114, 4321);
  int number = -99;
  Matrix m{};
  GTRNP(record, number, m);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(m, matrix(0.0f));

  struct Case {
    // Plain function pointers suffice, as the lambdas capture nothing and take the record as
    // argument. Fields 113 and 116 lie on either side of the two accepted, and a bad field in
    // GTRNPT is reported under the name GTRNIP.
    void (*act)(int);
    const char* pattern;
  } cases[] = {
      {[](int r) { PTRNIP(r, 113, 1); }, "ROUTINE: PTRNIP .*\n +ILLEGAL VALUE OF LIP += +113\n"},
      {[](int r) {
         int p = 0;
         GTRNPT(r, 116, p);
       },
       "ROUTINE: GTRNIP .*\n +ILLEGAL VALUE OF LIP += +116\n"},
      {[](int r) {
         DELTRN(r);
         int k = 0;
         GTRNKD(r, k);
       },
       "ROUTINE: BUFDAT .*ATTEMPT TO ACCESS DELETED DATA-INSTANCE."},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(fstest::must_stop([&] { c.act(record); }), ::testing::ExitedWithCode(1), c.pattern);
}

// ---- Inequality constraints ----

TEST_F(Constraints, InequalityRoundTripAndChain) {
  const int a = new_ieq(31, 32, 10.0f);
  const int b = new_ieq(41, 42, 20.0f);
  int next = -99;
  GLKIEQ(a, next);
  EXPECT_EQ(next, IPNONE);
  // The link goes from b to a, although a was made first; a new record starts with no next.
  PLKIEQ(b, a);

  reopen_here();
  GLKIEQ(b, next);
  EXPECT_EQ(next, a);
  struct Case {
    int record, first, second;
    float seed;
  } cases[] = {{a, 31, 32, 10.0f}, {b, 41, 42, 20.0f}};
  for (const Case& c : cases) {
    // GIEQP does not clear invalid on success, and the preset 7 shows that. A caller has to set it
    // to 0 before the call to be able to tell a good read, as the next test does.
    int first = -99, second = -99, invalid = 7;
    Values r{};
    Codes i{};
    GIEQP(c.record, first, second, r, i, invalid);
    EXPECT_EQ(invalid, 7);  // left as the caller set it
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(r, reals(c.seed));
    EXPECT_EQ(i, codes(static_cast<int>(c.seed)));
  }
}

TEST_F(Constraints, InequalityReadOfADeadPointerIsInvalidWithoutStopping) {
  const int a = new_ieq(1, 2, 1.0f);
  const int dead = new_ieq(3, 4, 2.0f);
  const int c = new_ieq(5, 6, 3.0f);
  DELDAT(TYPIEQ, dead);

  // Besides the deleted record and IPNONE: zero, a pointer one past that of a live record, one far
  // beyond the last made and a very large one. Each must be reported as invalid, not followed.
  for (int record : {dead, IPNONE, 0, a + 1, c + 1000, 1 << 30}) {
    int first = -99, second = -99, invalid = 0;
    Values r;
    r.fill(-5.0f);
    Codes i;
    i.fill(-5);
    GIEQP(record, first, second, r, i, invalid);
    EXPECT_EQ(invalid, 1) << record;
    EXPECT_EQ(first, -99) << record;
    EXPECT_EQ(second, -99) << record;
    EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](float v) { return v == -5.0f; })) << record;
    EXPECT_TRUE(std::all_of(i.begin(), i.end(), [](std::int32_t v) { return v == -5; })) << record;
  }
  // The records around the dead one still read.
  for (int record : {a, c}) {
    int first = -99, second = -99, invalid = 0;
    Values r{};
    Codes i{};
    GIEQP(record, first, second, r, i, invalid);
    EXPECT_EQ(invalid, 0) << record;
    EXPECT_EQ(second, first + 1) << record;
  }
  // Of the two readers only GIEQP takes a dead pointer; GLKIEQ stops on the same one, so a pointer
  // in doubt has to go through GIEQP first.
  EXPECT_EXIT(fstest::must_stop([&] {
                int next = 0;
                GLKIEQ(dead, next);
              }),
              ::testing::ExitedWithCode(1), "ROUTINE: BUFDAT .*ATTEMPT TO ACCESS DELETED DATA-INSTANCE.");
}

}  // namespace
