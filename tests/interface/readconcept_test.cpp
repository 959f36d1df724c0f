// The concept record readers (SCONCEPT, the SPRO* properties, TDSCONC,
// SCONMESH, SCONPLIS), fed records directly in a superelement that declares
// the concept and property types as another program of the family does; and
// REASEL on a file of concept records, with and without those types.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "interface/interface.h"
#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/units.h"
#include "tests/interface/records_fixture.h"
#include "tests/testkit/testkit.h"

using namespace korval;
using namespace korval::rdtest;

namespace {

constexpr int kGroup = 2;  // the record group that reads concepts

// What GETSCO returns of a coordinate description.
struct Concept {
  int number = 0;
  std::array<int, 10> pointers{};
  std::array<std::int32_t, 4> integers{};
};

class Concepts : public Records {
 protected:
  void SetUp() override {
    Records::SetUp();
    declare(TYPSCO);
    declare(TYPSCA);
  }

  static int concept_count() {
    int n = 0;
    CNTSCO(n);
    return n;
  }

  static int concept_of(int number) {
    int record = IPNONE;
    GIPSCO(number, record);
    return record;
  }

  static Concept get(int number) {
    Concept c;
    int record = concept_of(number);
    EXPECT_NE(record, IPNONE) << number;
    if (record != IPNONE) GETSCO(record, c.number, c.pointers, c.integers);
    return c;
  }

  // The pointers a virtual array holds at indexes 1 to n (and that index n + 1 holds none).
  static std::vector<int> array_of(int root, int n) {
    std::vector<int> held;
    if (root == IPNONE) return held;
    int slot = 0, status = 0;
    FIXARR(TYPARR, root, slot, status);
    for (int i = 1; i <= n + 1; ++i) {
      int p = IPNONE;
      GEPARR(slot, i, p);
      if (i <= n || p != IPNONE) held.push_back(p);
    }
    RELARR(root, slot, status);
    return held;
  }

  // The reals of the property with number and kind.
  static std::vector<float> property(int number, int kind) {
    int record = IPNONE;
    GIPSCA(number, kind, record);
    if (record == IPNONE) return {-999.0F};
    int owner = 0, item = 0, identifying = 0, n = 0;
    std::vector<float> reals(64);
    GETSCA(record, number, owner, item, identifying, reals, n);
    reals.resize(static_cast<std::size_t>(n));
    return reals;
  }

  static int property_record(int number, int kind) {
    int record = IPNONE;
    GIPSCA(number, kind, record);
    return record;
  }

  // SCONCEPT in pass 1 for each number.
  static void make_concepts(std::initializer_list<float> numbers) {
    for (float n : numbers) ASSERT_TRUE(read(RSCON1, {0, n, 1, 0}, kGroup).ok) << n;
  }

  static int element(int n) {
    int e = IPNONE;
    GSQEL(n, e);
    return e;
  }
};

TEST_F(Concepts, RecordGroup1PassesEveryConceptRecordOver) {
  make_nodes({0});
  using Plain = void (*)(int, std::span<const float>, int, bool&, int&);
  for (Plain reader : {RSCON1, RSCON3, RSPROP, RSCMSH, RSCPLS}) {
    Outcome out = read(reader, {9, 1, 3, 1000, 5, 1, 0, 0, 1}, 1);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.lines.empty());
  }
  std::vector<std::string> text(5, std::string(72, ' '));
  text[0].replace(0, 4, "NAME");
  bool ok = true;
  int status = 0;
  RTDSCO(1, std::vector<float>{0, 1, 104, 0}, 4, text, ok, status);
  EXPECT_TRUE(ok);
  EXPECT_EQ(concept_count(), 0);
  EXPECT_EQ(property_record(1, 3), IPNONE);
}

TEST_F(Concepts, SconceptMakesConceptsThenGivesThemTypeParentAndMembers) {
  make_concepts({1, 2, 3, 4, 5});
  EXPECT_EQ(concept_count(), 5);
  Concept fresh = get(3);
  EXPECT_EQ(fresh.number, 3);
  for (int p : fresh.pointers) EXPECT_EQ(p, IPNONE);
  // A number given twice makes no second concept.
  Outcome again = read(RSCON1, {0, 3, 1, 0}, kGroup);
  EXPECT_FALSE(again.ok);
  EXPECT_TRUE(again.illegal("ICONC", "3"));
  EXPECT_EQ(concept_count(), 5);

  // Type 1: no integer, no parent, the two flags.
  ASSERT_TRUE(read(RSCON3, {8, 1, 1, 0, 77, 2, 1, 0}, kGroup).ok);
  Concept one = get(1);
  EXPECT_EQ(one.integers, (std::array<std::int32_t, 4>{1, 0, 1, 0}));
  EXPECT_EQ(one.pointers[2], IPNONE);
  // Type 2: its integer and its parent.
  ASSERT_TRUE(read(RSCON3, {8, 2, 2, 0, 77, 1, 0, 0}, kGroup).ok);
  Concept two = get(2);
  EXPECT_EQ(two.integers, (std::array<std::int32_t, 4>{2, 77, 0, 0}));
  EXPECT_EQ(two.pointers[2], concept_of(1));
  // Type 3: no parent, a first list of two concepts and a second of one.
  ASSERT_TRUE(read(RSCON3, {11, 3, 3, 0, 5, 0, 2, 1, 1, 2, 4}, kGroup).ok);
  Concept three = get(3);
  EXPECT_EQ(three.integers, (std::array<std::int32_t, 4>{3, 5, 2, 1}));
  EXPECT_EQ(three.pointers[2], IPNONE);
  EXPECT_EQ(array_of(three.pointers[0], 2), (std::vector<int>{concept_of(1), concept_of(2)}));
  EXPECT_EQ(array_of(three.pointers[1], 1), (std::vector<int>{concept_of(4)}));
  // A type outside 1 to 6 leaves the concept as it is.
  EXPECT_TRUE(read(RSCON3, {8, 1, 8, 0, 9, 2, 0, 0}, kGroup).ok);
  EXPECT_EQ(get(1).integers, one.integers);

  struct Case {
    std::vector<float> values;
    const char* said;
  } refused[] = {
      {{8, 9, 1, 0, 0, 0, 0, 0}, "CONCEPT         NUMBER       9 DOES NOT EXSIST"},
      {{8, 5, 2, 0, 1, 9, 0, 0}, "CONCEPT         NUMBER       9 DOES NOT EXSIST"},  // its parent
      {{12, 5, 6, 0, 1, 0, 2, 2, 1, 2, 9, 4}, "NUMBER       9 DOES NOT EXSIST"},     // a member
      {{12, 5, 6, 0, 1, 0, 3, 2, 1, 2, 4, 1}, "NOT ENOUGH DATA ON CARD"},            // lists past the record
      {{8, 5, 3, 0, 1, 0, -1, 0}, "OF: NFIRST"},
  };
  for (const Case& c : refused) {
    Outcome out = read(RSCON3, c.values, kGroup);
    EXPECT_FALSE(out.ok) << c.said;
    EXPECT_TRUE(out.said(c.said)) << c.said;
  }
  // Nothing of the refused records reached concept 5.
  EXPECT_EQ(get(5).integers, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(get(5).pointers[0], IPNONE);
}

TEST_F(Concepts, SproRecordsMakePropertiesByNumberAndKind) {
  make_nodes({0, 0});
  // Code 1000: the kind in value 3, value 1 - 4 values from value 5.
  ASSERT_TRUE(read(RSPROP, {7, 5, 3, 1000, 1.5F, 2.5F, 3.5F}, kGroup).ok);
  EXPECT_EQ(property(5, 3), (std::vector<float>{1.5F, 2.5F, 3.5F}));
  // Otherwise value 3 pairs from value 4, the kind from the code's hundreds.
  ASSERT_TRUE(read(RSPROP, {0, 5, 2, 250, 1.5F, 260, 2.5F}, kGroup).ok);
  EXPECT_EQ(property(5, 2), (std::vector<float>{250, 1.5F, 260, 2.5F}));
  ASSERT_TRUE(read(RSPROP, {0, 6, 1, 150, 4}, kGroup).ok);
  EXPECT_EQ(property(6, 1), (std::vector<float>{150, 4}));
  // Kind 9: the value after code 901 is a node, kept as its pointer.
  ASSERT_TRUE(read(RSPROP, {0, 7, 2, 901, 2, 950, 2}, kGroup).ok);
  std::vector<float> pile = property(7, 9);
  ASSERT_EQ(pile.size(), 4U);
  EXPECT_EQ(std::bit_cast<std::int32_t>(pile[1]), node(2));
  EXPECT_EQ(pile[2], 950);
  EXPECT_EQ(pile[3], 2);  // not after a 901

  struct Case {
    std::vector<float> values;
    const char* said;
  } refused[] = {
      {{7, 8, 0, 1000, 1, 2, 3}, "OF: KIND"},             // kind 0 is the unit vectors'
      {{12, 8, 3, 1000, 1, 2, 3, 4}, "NOT ENOUGH DATA"},  // 8 values announced, 4 held
      {{0, 8, 3, 250, 1, 2, 3, 4}, "NOT ENOUGH DATA"},    // 3 pairs, 2 held
      {{0, 8, -2, 250}, "OF: NPAIR   =              -2"},
      {{3, 8, 1, 1000}, "OF: NVALUE  =               3"},
      {{7, 5, 3, 1000, 1, 2, 3}, "OF: IPROP"},  // number and kind given before
      {{0, 8, 1, 901, 3}, "NODE WITH NODENO=       3 DOES NOT EXIST"},
  };
  for (const Case& c : refused) {
    Outcome out = read(RSPROP, c.values, kGroup);
    EXPECT_FALSE(out.ok) << c.said;
    EXPECT_TRUE(out.said(c.said)) << c.said;
  }
  EXPECT_EQ(property(5, 3), (std::vector<float>{1.5F, 2.5F, 3.5F}));
  EXPECT_EQ(property_record(8, 9), IPNONE);
  EXPECT_EQ(property_record(8, 2), IPNONE);
}

TEST_F(Concepts, TdsconcNamesAConceptWithItsDescription) {
  make_concepts({1, 2});
  std::vector<std::string> text(5, std::string(72, ' '));
  text[0].replace(0, 10, "BRACE-A123");
  text[1].replace(0, 6, "first ");
  text[2].replace(0, 6, "second");
  auto tdsconc = [&](std::vector<float> values) {
    bool ok = true;
    int status = 0;
    pgtest::issued().clear();
    RTDSCO(kGroup, values, static_cast<int>(values.size()), text, ok, status);
    EXPECT_EQ(status, 0);
    return ok;
  };
  // A name of 7 characters and two description lines of 6.
  ASSERT_TRUE(tdsconc({0, 1, 107, 206}));
  int name = get(1).pointers[4];
  ASSERT_NE(name, IPNONE);
  std::string held(8, ' ');
  int length = 0;
  GDANAM(name, held, length);
  EXPECT_EQ(held.substr(0, static_cast<std::size_t>(length)), "BRACE-A");
  int owner_type = 0, owner = IPNONE;
  GNAMP(name, owner_type, owner);
  EXPECT_EQ(owner_type, TYPSCO);
  EXPECT_EQ(owner, concept_of(1));
  std::vector<std::string> lines;
  int description = IPNONE;
  GFIDES(name, description);
  while (description != IPNONE) {
    std::string line(64, ' ');
    int next = IPNONE;
    GDADES(description, line, length, next);
    lines.push_back(line.substr(0, static_cast<std::size_t>(length)));
    description = next;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"first ", "second"}));

  // The same name for concept 2 is not taken from concept 1; no name line, no concept.
  EXPECT_FALSE(tdsconc({0, 2, 107, 0}));
  EXPECT_TRUE(pgtest::was_issued("NAME ALREADY IN USE: BRACE-A"));
  EXPECT_EQ(get(2).pointers[4], IPNONE);
  EXPECT_FALSE(tdsconc({0, 2, 7, 0}));
  EXPECT_TRUE(pgtest::was_issued("NOT ENOUGH DATA ON CARD"));
  EXPECT_FALSE(tdsconc({0, 9, 104, 0}));
  EXPECT_TRUE(pgtest::was_issued("CONCEPT         NUMBER       9 DOES NOT EXSIST"));
}

TEST_F(Concepts, SconmeshGivesNodeConceptsANodeAndElementConceptsAnElement) {
  make_nodes({0, 0});
  ASSERT_TRUE(read(RGELM1, {1, 1, 15, 0, 1, 2}).ok);
  make_concepts({1, 2, 3});
  ASSERT_TRUE(read(RSCON3, {8, 1, 4, 0, 0, 0, 0, 0}, kGroup).ok);
  ASSERT_TRUE(read(RSCON3, {8, 2, 5, 0, 0, 0, 0, 0}, kGroup).ok);
  ASSERT_TRUE(read(RSCON3, {8, 3, 3, 0, 0, 0, 0, 0}, kGroup).ok);

  ASSERT_TRUE(read(RSCMSH, {0, 1, 2, 0}, kGroup).ok);
  EXPECT_EQ(array_of(get(1).pointers[3], 1), (std::vector<int>{node(2)}));
  ASSERT_TRUE(read(RSCMSH, {0, 2, 1, 0}, kGroup).ok);
  EXPECT_EQ(array_of(get(2).pointers[3], 1), (std::vector<int>{element(1)}));
  // A later record gives the concept its new mesh.
  ASSERT_TRUE(read(RSCMSH, {0, 1, 1, 0}, kGroup).ok);
  EXPECT_EQ(array_of(get(1).pointers[3], 1), (std::vector<int>{node(1)}));

  struct Case {
    std::vector<float> values;
    const char* said;
  } refused[] = {
      {{0, 1, 3, 0}, "NODE WITH NODENO=       3 DOES NOT EXIST"},
      {{0, 2, 2, 0}, "ELEMENT         2 INTERNAL"},
      {{0, 3, 1, 0}, "OF: ITYPE"},  // a concept of lists has no mesh
      {{0, 4, 1, 0}, "CONCEPT         NUMBER       4 DOES NOT EXSIST"},
  };
  for (const Case& c : refused) {
    Outcome out = read(RSCMSH, c.values, kGroup);
    EXPECT_FALSE(out.ok) << c.said;
    EXPECT_TRUE(out.said(c.said)) << c.said;
  }
  EXPECT_EQ(get(3).pointers[3], IPNONE);
}

TEST_F(Concepts, SconplisTurnsAPropertyListIntoTheConceptsProperties) {
  make_concepts({1});
  ASSERT_TRUE(read(RSPROP, {7, 5, 3, 1000, 1, 2, 3}, kGroup).ok);
  ASSERT_TRUE(read(RSPROP, {0, 6, 1, 450, 8}, kGroup).ok);  // kind 4
  // The list: property 40 of kind 7, the pairs (5, 3) and (6, 4).
  ASSERT_TRUE(read(RSPROP, {8, 40, 7, 1000, 5, 3, 6, 4}, kGroup).ok);
  ASSERT_TRUE(read(RSPROP, {6, 41, 7, 1000, 6, 9}, kGroup).ok);  // (6, 9): no such property

  ASSERT_TRUE(read(RSCPLS, {0, 1, 40, 7}, kGroup).ok);
  EXPECT_EQ(array_of(get(1).pointers[5], 2),
            (std::vector<int>{property_record(5, 3), property_record(6, 4)}));

  Outcome out = read(RSCPLS, {0, 1, 41, 7}, kGroup);
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.said("PROPERTY        NUMBER       6 DOES NOT EXSIST"));
  out = read(RSCPLS, {0, 1, 40, 3}, kGroup);
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.said("PROPERTY LIST   NUMBER      40 DOES NOT EXSIST"));
  // The refused records left the list as it was.
  EXPECT_EQ(array_of(get(1).pointers[5], 2),
            (std::vector<int>{property_record(5, 3), property_record(6, 4)}));
}

// ---- REASEL on a file of concept records

class ConceptFile : public Records {
 protected:
  static constexpr int kUnit = 23;

  void TearDown() override {
    unit_close(kUnit);
    Records::TearDown();
  }

  // Writes the records (name, values, text lines) as a formatted file and reads it with mode.
  struct Card {
    std::string name;
    std::vector<float> values;
    std::vector<std::string> text;
  };
  bool read_file(const std::vector<Card>& cards, int mode) {
    const std::string path = dir_.file("T7.FEM");
    UnitOpen how;
    how.status = UnitStatus::Unknown;
    EXPECT_EQ(unit_open(kUnit, path, how), 0);
    int lines = 0, status = 0;
    for (Card c : cards) {
      c.values.resize((c.values.size() + 3) / 4 * 4 + 4, 0.0F);
      c.text.resize(5, std::string(72, ' '));
      WRCARD(kUnit, true, c.name, c.values, static_cast<int>(c.values.size()) - 4, c.text, lines, status);
      EXPECT_EQ(status, 0);
    }
    unit_close(kUnit);
    EXPECT_EQ(unit_open(kUnit, path, UnitOpen{}), 0);
    reset_card_reader();
    pgtest::issued().clear();
    bool result = false, fatal = true;
    REASEL(mode, 0.001F, kUnit, kType, true, result, fatal);
    EXPECT_FALSE(fatal);
    return result;
  }

  static std::vector<Card> file(float stop_type) {
    return {
        {"IDENT", {1, kType, 3}, {}},
        {"GNODE", {101, 1, 6, 123456}, {}},
        {"SCONCEPT", {8, 1, 4, 0}, {}},
        {"SCONCEPT", {8, 2, 1, 0}, {}},
        {"SPROSELE", {7, 5, 3, 1000, 1, 2, 3}, {}},
        {"SCONCEPT", {8, 3, stop_type, 0}, {}},
        {"TDSCONC", {0, 1, 104, 0}, {"NODE"}},
        {"SCONMESH", {0, 1, 1, 0}, {}},
        {"SCONCEPT", {8, 4, 2, 0, 9, 2, 0, 0}, {}},
        {"IEND", {0}, {}},
    };
  }

  static int times(std::string_view text) {
    int n = 0;
    for (const std::string& line : pgtest::issued()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  testkit::TempDir dir_{"concepts"};
};

TEST_F(ConceptFile, Group2ReadsTheConceptsOfAModelThatHoldsThem) {
  declare(TYPSCO);
  declare(TYPSCA);
  ASSERT_TRUE(read_file(file(1), 12));
  int n = 0;
  CNTSCO(n);
  EXPECT_EQ(n, 4);
  int first = IPNONE, fourth = IPNONE, mesh_node = IPNONE;
  GIPSCO(1, first);
  GIPSCO(4, fourth);
  int number = 0;
  std::array<int, 10> pointers{};
  std::array<std::int32_t, 4> integers{};
  GETSCO(fourth, number, pointers, integers);
  EXPECT_EQ(integers[0], 2);
  EXPECT_EQ(pointers[2], [] {
    int p = IPNONE;
    GIPSCO(2, p);
    return p;
  }());
  GETSCO(first, number, pointers, integers);
  EXPECT_EQ(integers[0], 4);
  EXPECT_NE(pointers[4], IPNONE);  // named
  int slot = 0, status = 0;
  FIXARR(TYPARR, pointers[3], slot, status);
  GEPARR(slot, 1, mesh_node);
  RELARR(pointers[3], slot, status);
  EXPECT_EQ(mesh_node, node(1));
  int property = IPNONE;
  GIPSCA(5, 3, property);
  EXPECT_NE(property, IPNONE);
}

TEST_F(ConceptFile, TheConceptStopEndsTheConceptsOfGroup2) {
  declare(TYPSCO);
  declare(TYPSCA);
  ASSERT_TRUE(read_file(file(7), 12));
  // Concepts 1 and 2 came before the stop in pass 1; nothing of passes 3 and 4 is read.
  int n = 0, first = IPNONE, property = IPNONE;
  CNTSCO(n);
  EXPECT_EQ(n, 2);
  GIPSCO(1, first);
  int number = 0;
  std::array<int, 10> pointers{};
  std::array<std::int32_t, 4> integers{};
  GETSCO(first, number, pointers, integers);
  EXPECT_EQ(integers[0], 0);
  EXPECT_EQ(pointers[4], IPNONE);
  GIPSCA(5, 3, property);
  EXPECT_EQ(property, IPNONE);
}

TEST_F(ConceptFile, AModelWithoutConceptTypesReportsTheRecordsOnceWithoutStopping) {
  // This program's own model: group 2 cannot store concepts.
  ASSERT_TRUE(read_file(file(1), 12));
  for (const char* name : {"SCONCEPT", "SPROSELE", "TDSCONC", "SCONMESH"})
    EXPECT_EQ(times(std::string("CARD NOT INTERPRETED: ") + name), 1) << name;
}

}  // namespace
