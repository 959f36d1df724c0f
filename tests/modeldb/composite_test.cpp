// Composite data of a superelement directory: every kind stored and read back
// across a reopen, the key index and its walk in key order, a key pair made
// twice, and the stops of the creators and getters.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "tests/modeldb/pgfixture.h"

using namespace korval;
using namespace korval::pgtest;

namespace {

// Scalar outputs in the helpers start at -99, so a call that leaves one unset shows as a mismatch
// instead of passing on a zero.
class Composite : public InSuperelement<5> {
 protected:
  // The records of the key index in walk order.
  static std::vector<int> walk() {
    std::vector<int> records;
    int entry = -99;
    GFIGSW(entry);
    while (entry != IPNONE) {
      records.push_back(entry);
      int next = -99;
      GNXGSW(entry, next);
      entry = next;
    }
    return records;
  }

  // The keys of a record.
  static std::array<int, 2> keys_of(int entry) {
    std::array<int, 2> keys{-99, -99};
    GGSWKY(entry, keys[0], keys[1]);
    return keys;
  }

  static int find(int kind, int key) {
    int entry = -99;
    GIPGSW(kind, key, entry);
    return entry;
  }

  static void make_layers(int key, const std::vector<std::int32_t>& layers) {
    int status = -99;
    NGSGSW(kCompositeLayer, key, layers, static_cast<int>(layers.size()), status);
    // ASSERT_EQ needs a function returning void, and a failure leaves only this helper: the
    // calling test runs on. A key pair that is already present also gives status 0.
    ASSERT_EQ(status, 0);
  }

  static std::vector<std::int32_t> layers_of(int entry) {
    std::array<std::int32_t, 10> layers{};
    int n = -99;
    GGSGSW(entry, 10, n, layers);
    // A count left at -99 would put the end iterator before the beginning; the clamp turns it into
    // an empty list, which then fails the caller's comparison.
    return {layers.begin(), layers.begin() + std::max(n, 0)};
  }
};

// What a stiffener or plate record holds.
struct References {
  int material = 0;
  float real = 0;
  std::vector<int> eccentricities, sections;
  // A plate has neither this nor second_real: GPLGSW returns no such values, so both stay 0 on the
  // expected and the read side and compare equal.
  int integer = 0;
  float second_real = 0;
  bool operator==(const References&) const = default;
};

TEST_F(Composite, EveryKindComesBackAfterReopen) {
  const std::vector<std::int32_t> layers{11, 12, 13};
  const References plate{401, 2.5F, {801, 802}, {301}, 0, 0.0F};
  const References plate_without{402, -1.0F, {}, {302, 303, 304}, 0, 0.0F};
  const References stiffener{403, 0.125F, {803}, {305, 306}, -7, 9.75F};
  const std::vector<float> distances{0.5F, 1.5F, 2.25F};  // n = 2: n + 1 reals
  // make runs before the reopen and check after it, on the pointer found from kind and key. Kind
  // and key also stand inside the make call, so both places have to be changed together. The rows
  // are not in key order, so the walk below cannot pass by returning records as they were made.
  struct Kind {
    std::string what;
    int kind, key;
    std::function<void(int&)> make;
    std::function<void(int)> check;
  } kinds[] = {
      {"separation", kCompositeSeparation, 9,
       [&](int& status) { NSPGSW(kCompositeSeparation, 9, 77, distances, 2, status); },
       [&](int entry) {
         // A maximum of 4 for n means up to five reals, hence the array size. The record has n = 2
         // and fills reals[0] to reals[2]; reals[3] keeps its zero, which shows that nothing is
         // written past n + 1.
         std::array<float, 5> reals{};
         int integer = -99, n = -99;
         GSPGSW(entry, 4, integer, n, reals);
         EXPECT_EQ(integer, 77);
         EXPECT_EQ(n, 2);
         EXPECT_EQ(std::vector<float>(reals.begin(), reals.begin() + 3), distances);
         EXPECT_EQ(reals[3], 0.0F);
       }},
      {"layer", kCompositeLayer, 4, [&](int& status) { NGSGSW(kCompositeLayer, 4, layers, 3, status); },
       [&](int entry) { EXPECT_EQ(layers_of(entry), layers); }},
      {"stiffener", kCompositeStiffener, 1,
       [&](int& status) {
         NSTGSW(kCompositeStiffener, 1, stiffener.material, stiffener.real, stiffener.eccentricities, 1,
                stiffener.sections, 2, stiffener.integer, stiffener.second_real, status);
       },
       [&](int entry) {
         References got;
         std::array<int, 4> e{}, s{};
         int m = -99, k = -99;
         GSTGSW(entry, 4, 4, got.material, got.real, m, e, k, s, got.integer, got.second_real);
         got.eccentricities.assign(e.begin(), e.begin() + m);
         got.sections.assign(s.begin(), s.begin() + k);
         EXPECT_EQ(got, stiffener);
       }},
      {"plate", kCompositePlate, 6,
       [&](int& status) {
         NPLGSW(kCompositePlate, 6, plate.material, plate.real, plate.eccentricities, 2, plate.sections, 1,
                status);
       },
       [&](int entry) {
         References got;
         std::array<int, 4> e{}, s{};
         int m = -99, k = -99;
         // The maxima 2 and 1 equal the stored counts, so a count exactly at its maximum has to be
         // accepted.
         GPLGSW(entry, 2, 1, got.material, got.real, m, e, k, s);
         got.eccentricities.assign(e.begin(), e.begin() + m);
         got.sections.assign(s.begin(), s.begin() + k);
         EXPECT_EQ(got, plate);
       }},
      {"plate without eccentricities", kCompositePlate, 2,
       [&](int& status) {
         NPLGSW(kCompositePlate, 2, plate_without.material, plate_without.real, {}, 0, plate_without.sections,
                3, status);
       },
       [&](int entry) {
         References got;
         std::array<int, 4> e{}, s{};
         int m = -99, k = -99;
         GPLGSW(entry, 0, 3, got.material, got.real, m, e, k, s);
         got.eccentricities.assign(e.begin(), e.begin() + m);
         got.sections.assign(s.begin(), s.begin() + k);
         EXPECT_EQ(got, plate_without);
       }},
  };
  for (const Kind& k : kinds) {
    int status = -99;
    k.make(status);
    EXPECT_EQ(status, 0) << k.what;
  }
  EXPECT_TRUE(issued().empty());
  // No record pointer is carried over this point. The checks find each record again through the
  // key index, so index and contents both have to survive the reopen.
  reopen_here();
  EXPECT_EQ(count(TYPGSW), 5);
  // Arrays compare element by element, so the sort puts the kind first and the number second: with
  // layer 2, plate 3, stiffener 4 and separation 5 the result is (2,4), (3,2), (3,6), (4,1),
  // (5,9).
  std::vector<std::array<int, 2>> order;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    int entry = find(k.kind, k.key);
    ASSERT_NE(entry, IPNONE);
    EXPECT_EQ(keys_of(entry), (std::array<int, 2>{k.kind, k.key}));
    k.check(entry);
    order.push_back({k.kind, k.key});
  }
  // The walk goes by kind, then number.
  std::sort(order.begin(), order.end());
  std::vector<std::array<int, 2>> walked;
  for (int entry : walk()) walked.push_back(keys_of(entry));
  EXPECT_EQ(walked, order);
  // 4 is the number of the layer record and 6 that of a plate, so a lookup that ignored the kind
  // would find something in both calls.
  EXPECT_EQ(find(kCompositePlate, 4), IPNONE);
  EXPECT_EQ(find(kCompositeLayer, 6), IPNONE);
}

TEST_F(Composite, WalkAndLookupHoldOverManyRecords) {
  // Enough records to split the key index several times, made in an order unlike key order.
  const int n = 150;
  for (int j = 0; j < n; ++j) {
    // 37 and 150 have no common factor, so j from 0 to 149 gives every key from 0 to 149 exactly
    // once, in the order 0, 37, 74, 111, 148, 35 and so on. No key pair is made twice.
    int key = (j * 37) % n;
    // The layers repeat the key, so a record reached through the wrong index entry is recognised
    // by its contents; key 73 holds 73 and -73.
    make_layers(key, {key, -key});
  }
  std::vector<int> keys;
  for (int entry : walk()) {
    auto k = keys_of(entry);
    EXPECT_EQ(k[0], kCompositeLayer);
    keys.push_back(k[1]);
    EXPECT_EQ(layers_of(entry), (std::vector<std::int32_t>{k[1], -k[1]}));
  }
  std::vector<int> expected(n);
  for (int j = 0; j < n; ++j) expected[static_cast<std::size_t>(j)] = j;
  EXPECT_EQ(keys, expected);
  for (int key : {0, 73, n - 1})
    EXPECT_EQ(layers_of(find(kCompositeLayer, key)), (std::vector<std::int32_t>{key, -key}));
  EXPECT_EQ(find(kCompositeLayer, n), IPNONE);
}

TEST_F(Composite, KeyPairMadeTwiceKeepsTheFirstInTheIndex) {
  EXPECT_EQ(walk(), std::vector<int>{});
  make_layers(8, {1});
  EXPECT_TRUE(issued().empty());
  // make_layers checks for status 0, so the duplicate is no failure to the caller: only the
  // message tells of it. The record is made, and just its index entry is left out.
  make_layers(8, {2, 3});
  const std::vector<std::string> message{
      "   ** Key for COMPOSITE (GSW) data type is already present",
      "      in B-tree. Pointer not inserted",
      "      KEY(1):         2,  KEY(2):        8",
  };
  EXPECT_EQ(issued(), message);
  EXPECT_EQ(count(TYPGSW), 2);
  int first = find(kCompositeLayer, 8);
  EXPECT_EQ(layers_of(first), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(walk(), std::vector<int>{first});
  // The second record is kept and readable, and its walk goes on past its key.
  int second = GPTNXT(TYPGSW, first);
  ASSERT_NE(second, IPNONE);
  EXPECT_EQ(layers_of(second), (std::vector<std::int32_t>{2, 3}));
  make_layers(9, {4});
  int next = -99;
  // second has no index entry of its own, so the next record has to be found from its key pair:
  // after (2,8) comes (2,9).
  GNXGSW(second, next);
  EXPECT_EQ(next, find(kCompositeLayer, 9));
}

TEST_F(Composite, GettersStopWhenACountPassesTheCallersMaximum) {
  const std::vector<float> distances{1, 2, 3, 4};
  const std::vector<int> refs{1, 2, 3};
  int status = 0;
  NSPGSW(kCompositeSeparation, 1, 0, distances, 3, status);
  NGSGSW(kCompositeLayer, 1, std::vector<std::int32_t>{1, 2, 3}, 3, status);
  NSTGSW(kCompositeStiffener, 1, 0, 0, refs, 3, refs, 2, 0, 0, status);
  NPLGSW(kCompositePlate, 1, 0, 0, refs, 2, refs, 3, status);
  const int separation = find(kCompositeSeparation, 1), layer = find(kCompositeLayer, 1),
            stiffener = find(kCompositeStiffener, 1), plate = find(kCompositePlate, 1);
  std::array<float, 8> reals{};
  std::array<int, 8> e{}, s{};
  std::array<std::int32_t, 8> integers{};
  int i = 0, m = 0, k = 0, material = 0;
  float r = 0, r2 = 0;
  // Builds the regular expression for the two-line message. Runs of blanks match whatever their
  // length: a layer count of 3 against a maximum of 2 gives 'Number of layers: 3, are larger than'
  // and then 'maximum: 2.'.
  auto pair = [](const std::string& routine, const std::string& first, int count, int maximum) {
    return "ROUTINE: " + routine + " .*\n +" + first + " +" + std::to_string(count) +
           ", are larger than\n +maximum: +" + std::to_string(maximum) + "\\.\n";
  };
  struct Case {
    std::function<void()> act;
    std::string pattern;
  } cases[] = {
      {[&] { GSPGSW(separation, 2, i, m, reals); }, pair("GSPGSW", "Number of dist\\.:", 3, 2)},
      {[&] { GGSGSW(layer, 2, m, integers); }, pair("GGSGSW", "Number of layers:", 3, 2)},
      {[&] { GSTGSW(stiffener, 2, 8, material, r, m, e, k, s, i, r2); },
       pair("GSTGSW", "Number of ecc\\.:", 3, 2)},
      {[&] { GSTGSW(stiffener, 8, 1, material, r, m, e, k, s, i, r2); },
       pair("GSTGSW", "Number of Sections:", 2, 1)},
      {[&] { GPLGSW(plate, 1, 8, material, r, m, e, k, s); }, pair("GPLGSW", "Number of ecc\\.:", 2, 1)},
      {[&] { GPLGSW(plate, 8, 2, material, r, m, e, k, s); },
       pair("GPLGSW", "Number of Thick\\.ref\\.:", 3, 2)},
      // Within the maximum but beyond what the caller's array holds.
      {[&] { GGSGSW(layer, 8, m, std::span<std::int32_t>(integers).first(2)); },
       "ROUTINE: GGSGSW .*\n +ILLEGAL VALUE OF NLAYER += +3\n"},
      // A record of another kind.
      {[&] { GGSGSW(plate, 8, m, integers); }, "ROUTINE: GGSGSW .*\n +Unknown TYPE: +3,is not GSLAYER\\."},
      {[&] { GSPGSW(layer, 8, i, m, reals); },
       "ROUTINE: GSPGSW .*\n +UNKNOWN TYPE: +2, IS NOT SEPARATION CARD\\."},
  };
  // A stop ends the process, so EXPECT_EXIT runs each case in a child process, which must leave
  // with code 1. Changes to the captured variables are not seen here.
  for (const Case& c : cases)
    EXPECT_EXIT(fstest::must_stop(c.act), ::testing::ExitedWithCode(1), c.pattern) << c.pattern;
  // At the maximum nothing stops.
  GSTGSW(stiffener, 3, 2, material, r, m, e, k, s, i, r2);
  // m and k were still 0 before this call, as the stopped cases ran in child processes, so 3 and 2
  // come from the record.
  EXPECT_EQ(m, 3);
  EXPECT_EQ(k, 2);
}

TEST_F(Composite, CreatorsRefuseAnotherKindAndMissingData) {
  const std::vector<float> reals{1, 2};
  const std::vector<int> refs{1, 2};
  int status = 0;
  // The maximum in the message is what the given list can serve. For a separation that is one less
  // than its length: two reals and n = 2 are reported as 2 against 1. For the other lists it is
  // the length itself. The routine named is the P one, although the test calls the N one.
  auto limit = [](const std::string& routine, const std::string& first, int count, int maximum) {
    return "ROUTINE: " + routine + " .*\n +" + first + " +" + std::to_string(count) +
           ", is greater ?\n +than maximum : +" + std::to_string(maximum) + "\\.\n";
  };
  struct Case {
    std::function<void()> act;
    std::string pattern;
  } cases[] = {
      {[&] { NSPGSW(kCompositeLayer, 1, 0, reals, 1, status); },
       "ROUTINE: PSPGSW .*\n +UNKNOWN TYPE: +2, IS NOT SEPARATION CARD\\."},
      {[&] { NGSGSW(kCompositeSeparation, 1, std::vector<std::int32_t>{1}, 1, status); },
       "ROUTINE: PGSGSW .*\n +Unknown TYPE: +5,is not GSLAYER\\."},
      {[&] { NSTGSW(kCompositePlate, 1, 0, 0, refs, 1, refs, 1, 0, 0, status); },
       "ROUTINE: PSTGSW .*\n +UNKNOWN TYPE: +3, IS NOT STIFFENER\\."},
      {[&] { NPLGSW(kCompositeStiffener, 1, 0, 0, refs, 1, refs, 1, status); },
       "ROUTINE: PPLGSW .*\n +Unknown TYPE: +4,is not GSLPLATE\\."},
      // n + 1 reals are needed.
      {[&] { NSPGSW(kCompositeSeparation, 1, 0, reals, 2, status); },
       limit("PSPGSW", "Number of Dist\\. between stiffeners :", 2, 1)},
      {[&] { NGSGSW(kCompositeLayer, 1, std::vector<std::int32_t>{1}, 2, status); },
       limit("PGSGSW", "Number of layers:", 2, 1)},
      {[&] { NSTGSW(kCompositeStiffener, 1, 0, 0, refs, 3, refs, 1, 0, 0, status); },
       limit("PSTGSW", "Number of eccentricities:", 3, 2)},
      // The stiffener's section count shares the plate's thickness lines.
      {[&] { NSTGSW(kCompositeStiffener, 1, 0, 0, refs, 1, refs, 3, 0, 0, status); },
       limit("PSTGSW", "Number of thicknesses :", 3, 2)},
      {[&] { NPLGSW(kCompositePlate, 1, 0, 0, refs, 1, refs, 3, status); },
       limit("PPLGSW", "Number of thicknesses :", 3, 2)},
      {[&] { NGSGSW(kCompositeLayer, 1, std::vector<std::int32_t>{1}, -1, status); },
       "ROUTINE: PGSGSW .*\n +ILLEGAL VALUE OF N += +-1\n"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(fstest::must_stop(c.act), ::testing::ExitedWithCode(1), c.pattern) << c.pattern;
  EXPECT_EQ(count(TYPGSW), 0);
}

}  // namespace
