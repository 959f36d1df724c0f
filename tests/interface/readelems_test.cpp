// The element record readers GELMNT1, GELREF1, GECCEN, GECC and GUNIVEC and
// the deletion of the unit vectors, fed records directly with superelement 7
// current.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "tests/interface/records_fixture.h"

using namespace korval;
using namespace korval::rdtest;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kShell = 24;   // four nodes
constexpr float kSpring = 10;  // two nodes, no local system
constexpr float kBeam = 15;    // two nodes, z-vectors from unit vectors

class Elements : public Records {
 protected:
  void SetUp() override {
    Records::SetUp();
    make_nodes({0, 0, 0, 0});
  }

  static int element(int n) {
    int e = IPNONE;
    GSQEL(n, e);
    return e;
  }

  static int element_count() {
    int n = 0;
    CNTEL(n);
    return n;
  }

  static int item(int n, int code) {
    int value = 0;
    GELIDT(element(n), code, value);
    return value;
  }

  // Pointer field code of element n at node position (0: the element's own).
  static int pointer(int n, int position, int code) {
    int p = -99;
    GELIP(element(n), position, code, p);
    return p;
  }

  // A GELREF1 record for element n: material, geometry, fixation, eccentricity, transformation,
  // then the lists.
  static std::vector<float> gelref(float n, float material, float geometry, float fixation,
                                   float eccentricity, float transformation, std::vector<float> lists = {}) {
    std::vector<float> values{
        n, material, 0, 0, 0, 0, 0, 0, geometry, fixation, eccentricity, transformation};
    values.insert(values.end(), lists.begin(), lists.end());
    return values;
  }
};

TEST_F(Elements, Gelmnt1MakesAnElementWithItsNodes) {
  // Trailing zeros are not nodes.
  ASSERT_TRUE(read(RGELM1, {10, 1, kShell, 77, 4, 3, 2, 1, 0, 0, 0, 0}).ok);
  ASSERT_EQ(element_count(), 1);
  std::array<int, 8> nodes{};
  int n = 0;
  GELBIP(element(1), 8, nodes, n);
  ASSERT_EQ(n, 4);
  EXPECT_EQ((std::array<int, 4>{nodes[0], nodes[1], nodes[2], nodes[3]}),
            (std::array<int, 4>{node(4), node(3), node(2), node(1)}));
  EXPECT_EQ(item(1, 206), 10);
  EXPECT_EQ(item(1, 207), 24);
  EXPECT_EQ(item(1, 211), 77);
  ASSERT_TRUE(read(RGELM1, {11, 2, kShell, 0, 1, 2, 3, 4}).ok);
  EXPECT_EQ(item(2, 211), 0);
}

TEST_F(Elements, Gelmnt1RefusesRecordsItCannotTake) {
  ASSERT_TRUE(read(RGELM1, {10, 1, kShell, 0, 1, 2, 3, 4}).ok);
  std::vector<float> many{20, 2, kShell, 0};
  many.resize(1004, 1.0F);  // 1,000 nodes
  struct Case {
    std::vector<float> values;
    const char* said;
  } refused[] = {
      {{20, 1, kShell, 0, 1, 2, 3, 4}, "ELEMENT         1 INTERNAL ALREADY EXISTS"},
      {{10, 2, kShell, 0, 1, 2, 3, 4}, "ELEMENT        10 EXTERNAL ALREADY EXISTS"},
      {{10, 2, kShell, 0, 1, 9, 3, 4}, "ELEMENT        10 EXTERNAL ALREADY EXISTS"},  // before its nodes
      {{20, 2, kShell, 0, 1, 9, 3, 4}, "NODENO=       9 DOES NOT EXIST"},
      {{20, 2, kShell, 0, 1, 0, 3, 4}, "NODENO=       0 DOES NOT EXIST"},  // a zero before a node
      {{-1, 2, kShell, 0, 1, 2, 3, 4}, "OF: IELNX "},  // element numbers the model cannot hold
      {{1.0e7F, 2, kShell, 0, 1, 2, 3, 4}, "OF: IELNX "},
      {{kNaN, 2, kShell, 0, 1, 2, 3, 4}, "OF: IELNX "},
      {many, "TOO MANY NODES ON A ELEMENT"},
  };
  for (const Case& c : refused) {
    Outcome out = read(RGELM1, c.values);
    EXPECT_FALSE(out.ok) << c.said;
    EXPECT_EQ(out.status, 0) << c.said;
    EXPECT_TRUE(out.said(c.said)) << c.said;
  }
  ASSERT_EQ(element_count(), 1);
  EXPECT_EQ(item(1, 206), 10);
}

TEST_F(Elements, Gelmnt1StopsTheReadingAtTypesItCannotRead) {
  struct Case {
    float type;
    int group;
    const char* said;
  } cases[] = {
      {1, 1, "ELEMENT TYPE  1 IS NOT IMPLEMENTED."},
      {kNaN, 1, "ELEMENT TYPE  0 IS NOT IMPLEMENTED."},
      {70, 2, "Element type 70 not handled, ref."},
  };
  for (const Case& c : cases) {
    Outcome out = read(RGELM1, {30, 1, c.type, 0, 1, 2}, c.group);
    EXPECT_EQ(out.status, -1) << c.said;
    EXPECT_TRUE(out.said(c.said)) << c.said;
  }
  EXPECT_EQ(element_count(), 0);
  // Record group 1 takes type 70 like any other.
  EXPECT_TRUE(read(RGELM1, {30, 1, 70, 0, 1, 2}, 1).ok);
  EXPECT_EQ(element_count(), 1);
}

TEST_F(Elements, RecordsFindTheElementThatHoldsTheNumberNow) {
  // Elements are found by internal number from what the reader has made and met, with the type
  // and node count it made them with; a deletion renumbers the last element into the gap, and
  // another superelement numbers its elements on its own.
  ASSERT_TRUE(read(RBNTRC, {3, 1, 0, 0, 0, 1, 0, 0, 0, 1}).ok);
  int transformation = IPNONE;
  GIPTRN(3, transformation);
  ASSERT_TRUE(read(RGELM1, {1, 1, kSpring, 0, 1, 2}).ok);
  ASSERT_TRUE(read(RGELM1, {2, 2, kShell, 0, 1, 2, 3, 4}).ok);
  ASSERT_TRUE(read(RGELM1, {3, 3, kShell, 0, 4, 3, 2, 1}).ok);
  EXPECT_TRUE(read(RGELRF, gelref(1, 0, 0, 0, 0, 3)).said("DOES NOT REQUIRE LOCAL COORDINATE SYSTEM"));
  EXPECT_TRUE(read(RGELM1, {4, 3, kSpring, 0, 1, 2}).said("ELEMENT         3 INTERNAL ALREADY EXISTS"));
  const int third = element(3);
  int status = -99;
  DELEL(element(1), status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(element(1), third);
  EXPECT_TRUE(read(RGELRF, gelref(3, 0, 0, 0, 0, 3)).said("ELEMENT         3 INTERNAL ALREADY EXISTS"));
  // Number 1 is now a shell: it takes the transformation.
  ASSERT_TRUE(read(RGELRF, gelref(1, 0, 0, 0, 0, 3)).ok);
  EXPECT_EQ(pointer(1, 0, 3), transformation);
  // Number 3 is free again, and the spring made under it is found as a spring.
  ASSERT_TRUE(read(RGELM1, {4, 3, kSpring, 0, 3, 4}).ok);
  EXPECT_EQ(item(3, 206), 4);
  EXPECT_TRUE(read(RGELRF, gelref(3, 0, 0, 0, 0, 3)).said("DOES NOT REQUIRE LOCAL COORDINATE SYSTEM"));
  EXPECT_TRUE(read(RGELM1, {5, 4, kSpring, 0, 1, 2}).ok);
  EXPECT_EQ(element_count(), 4);

  NEWSEL(5, 0, status);
  ASSERT_EQ(status, 0);
  select(5);
  reader_state().node_counter = 0;
  make_nodes({0, 0});
  ASSERT_TRUE(read(RGELM1, {1, 1, kSpring, 0, 1, 2}).ok);
  EXPECT_EQ(element_count(), 1);
  EXPECT_TRUE(read(RGELRF, gelref(2, 0, 0, 0, 0, 0)).said("ELEMENT         2 INTERNAL ALREADY EXISTS"));
  select();
  ASSERT_TRUE(read(RGELRF, gelref(2, 0, 0, 0, 0, 3)).ok);
  EXPECT_EQ(pointer(2, 0, 3), transformation);
}

TEST_F(Elements, GelrefAttachesTransformationsByElementType) {
  ASSERT_TRUE(read(RBNTRC, {3, 1, 0, 0, 0, 1, 0, 0, 0, 1}).ok);
  int transformation = IPNONE;
  GIPTRN(3, transformation);
  ASSERT_TRUE(read(RGELM1, {1, 1, kShell, 0, 1, 2, 3, 4}).ok);
  ASSERT_TRUE(read(RGELM1, {2, 2, kSpring, 0, 1, 2}).ok);
  struct Case {
    float element, transformation;
    int group;
    const char* said;  // nullptr: accepted
  } cases[] = {
      {2, 3, 1, "ELEMENT DOES NOT REQUIRE LOCAL COORDINATE SYSTEM"},
      {2, -1, 1, "ELEMENT DOES NOT REQUIRE LOCAL COORDINATE SYSTEM"},
      {2, 0, 1, nullptr},
      {1, 9, 1, "TRANSFORMATION  NUMBER       9 DOES NOT EXSIST"},
      {1, -1, 1, nullptr},
      {1, -1, 2, "More than one transformations per element"},
      {5, 3, 1, "ELEMENT         5 INTERNAL ALREADY EXISTS"},  // the message the table has for it
      {1, 3, 1, nullptr},
  };
  for (const Case& c : cases) {
    Outcome out = read(RGELRF, gelref(c.element, 0, 0, 0, 0, c.transformation), c.group);
    EXPECT_EQ(out.ok, c.said == nullptr) << c.element << " " << c.transformation;
    if (c.said != nullptr) {
      EXPECT_TRUE(out.said(c.said)) << c.said;
    }
  }
  EXPECT_EQ(pointer(1, 0, 3), transformation);
  EXPECT_EQ(pointer(2, 0, 3), IPNONE);
}

TEST_F(Elements, GelrefTakesMaterialSectionFixationAndEccentricityLists) {
  int status = 0, record = IPNONE;
  const std::array<float, 6> ones{1, 1, 1, 1, 1, 1};
  NEWMAT(1, 1, ones, 6, record, status);
  NEWSCT(4, 1, 0, ones, 6, record, status);
  NEWHNG(5, 0, 1, IPNONE, ones, record, status);
  NEWECC(2, 1, IPNONE, IPNONE, ones, record, status);
  ASSERT_EQ(status, 0);
  int material = IPNONE, section = IPNONE, hinge = IPNONE, eccentricity = IPNONE;
  GIPMAT(1, material);
  GIPSCT(4, section);
  GIPHNG(5, hinge);
  GIPECC(2, eccentricity);
  ASSERT_TRUE(read(RGELM1, {1, 1, kShell, 0, 1, 2, 3, 4}).ok);
  ASSERT_TRUE(read(RGELM1, {2, 2, kShell, 0, 1, 2, 3, 4}).ok);

  // Lists: sections 4, 0, -1, 4; fixations 0 (a dummy), 5, -1, 0; eccentricities 0 (a zero one), 2,
  // -1, 0.
  ASSERT_TRUE(read(RGELRF, gelref(1, 1, -1, -1, -1, 0, {4, 0, -1, 4, 0, 5, -1, 0, 0, 2, -1, 0}), 2).ok);
  EXPECT_EQ(pointer(1, 0, 7), material);
  const std::array<int, 4> sections{pointer(1, 1, 8), pointer(1, 2, 8), pointer(1, 3, 8), pointer(1, 4, 8)};
  EXPECT_EQ(sections, (std::array<int, 4>{section, IPNONE, IPNONE, section}));
  EXPECT_EQ(pointer(1, 2, 10), hinge);
  EXPECT_EQ(pointer(1, 3, 10), IPNONE);
  EXPECT_EQ(pointer(1, 2, 9), eccentricity);
  EXPECT_EQ(pointer(1, 3, 9), IPNONE);
  // The dummy fixations take the first free numbers above the count of fixations, the zero
  // eccentricities the first free numbers from 1.
  struct Made {
    int position, fixation, eccentricity;
  } made[] = {{1, 2, 1}, {4, 3, 3}};
  for (const Made& m : made) {
    int number = 0, option = 0, kind = 0, system = 0;
    std::array<float, 6> data{};
    GHNGP(pointer(1, m.position, 10), number, option, kind, system, data);
    EXPECT_EQ(number, m.fixation) << m.position;
    EXPECT_EQ(option, 1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(system, IPNONE);
    EXPECT_EQ(data, ones);
    int element_pointer = 0;
    GECCP(pointer(1, m.position, 9), number, kind, element_pointer, system, data);
    EXPECT_EQ(number, m.eccentricity) << m.position;
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(data, (std::array<float, 6>{}));
  }

  // One fixation and one eccentricity for the whole element go to each of its nodes.
  ASSERT_TRUE(read(RGELRF, gelref(2, 0, 4, 5, 2, 0), 2).ok);
  EXPECT_EQ(pointer(2, 0, 8), section);
  for (int position = 1; position <= 4; ++position) {
    EXPECT_EQ(pointer(2, position, 10), hinge) << position;
    EXPECT_EQ(pointer(2, position, 9), eccentricity) << position;
  }

  // Every missing item is reported, and the reader goes on with the next one.
  Outcome out = read(RGELRF, gelref(2, 8, 8, 8, 8, 0), 2);
  EXPECT_FALSE(out.ok);
  for (std::string item : {"MATERIAL", "SECTION", "FIXATION", "ECCENTRICITY"}) {
    item.resize(15, ' ');
    EXPECT_TRUE(out.said(item + " NUMBER       8 DOES NOT EXSIST")) << item;
  }
  // Record group 1 does not look at them.
  EXPECT_TRUE(read(RGELRF, gelref(2, 8, 8, 8, 8, 0), 1).ok);
  // A list that runs past the record's values.
  out = read(RGELRF, gelref(2, 0, -1, -1, 0, 0, {4, 4, 4, 4}), 2);  // no fixation list
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.said("UNEXPECTED END OF RECORD"));
}

TEST_F(Elements, GelrefGivesBeamsTheirUnitVectors) {
  // Without the scalar descriptions declared there are no unit vectors to delete.
  delete_unit_vectors();
  declare(TYPSCA);
  ASSERT_TRUE(read(RGUNIV, {5, 0, 0, 1}, 2).ok);
  ASSERT_TRUE(read(RGUNIV, {6, 0, 1, 0}, 2).ok);
  for (float n : {1.0F, 2.0F, 3.0F}) ASSERT_TRUE(read(RGELM1, {n, n, kBeam, 0, 1, 2}).ok);

  ASSERT_TRUE(read(RGELRF, gelref(1, 0, 0, 0, 0, 5), 2).ok);
  ASSERT_TRUE(read(RGELRF, gelref(2, 0, 0, 0, 0, -1, {6, 5}), 2).ok);
  Outcome out = read(RGELRF, gelref(3, 0, 0, 0, 0, 9), 2);
  EXPECT_TRUE(out.ok);  // a warning only
  EXPECT_TRUE(out.said("Warning: GUNIVEC missing, IELNO =      3"));
  ASSERT_TRUE(read(RGELRF, gelref(3, 0, 0, 0, 0, 6), 1).ok);  // group 1 gives none
  struct Expect {
    int element, position;
    std::array<float, 3> vector;
  } expected[] = {
      {1, 1, {0, 0, 1}}, {1, 2, {0, 0, 1}}, {2, 1, {0, 1, 0}}, {2, 2, {0, 0, 1}}, {3, 1, {0, 0, 0}}};
  for (const Expect& e : expected) {
    std::array<float, 3> vector{};
    GELZVC(element(e.element), e.position, vector);
    EXPECT_EQ(vector, e.vector) << e.element << " " << e.position;
  }

  // At the end of the read the unit vectors go; other scalar descriptions stay.
  int other = IPNONE, status = 0;
  NEWSCA(5, IPNONE, 4, std::array<float, 1>{2}, 1, other, status);
  delete_unit_vectors();
  int record = IPNONE;
  GIPSCA(5, 0, record);
  EXPECT_EQ(record, IPNONE);
  GIPSCA(6, 0, record);
  EXPECT_EQ(record, IPNONE);
  GIPSCA(5, 4, record);
  EXPECT_EQ(record, other);
}

TEST_F(Elements, GeccenAndGeccMakeEccentricities) {
  struct Case {
    Reader<std::span<const float>> reader;
    std::vector<float> values;
    int kind;
    std::array<float, 6> data;
  } cases[] = {
      {RGECCN, {3, 1, 2, 3}, 1, {1, 2, 3, 0, 0, 0}},
      {RGECC, {4, 1, 5, 0}, 4, {0, 0, 5, 0, 0, 0}},
      {RGECC, {6, 2, 1, 2, 3}, 4, {1, 2, 3, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(read(c.reader, c.values, 2).ok) << c.values[0];
    int record = IPNONE;
    GIPECC(static_cast<int>(c.values[0]), record);
    ASSERT_NE(record, IPNONE);
    int number = 0, kind = 0, first = 0, second = 0;
    std::array<float, 6> data{};
    GECCP(record, number, kind, first, second, data);
    EXPECT_EQ(kind, c.kind) << c.values[0];
    EXPECT_EQ(data, c.data) << c.values[0];
  }
  for (auto reader : {RGECCN, RGECC}) {
    Outcome out = read(reader, {3, 1, 1, 1}, 2);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.said("ECCENTRICITY NUMBER        3 REFERED TO ON TWO"));
    out = read(reader, {7, 1, 1}, 2, 3);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.said("NOT ENOUGH DATA ON CARD"));
  }
  int eccentricities = 0;
  CNTECC(eccentricities);
  EXPECT_EQ(eccentricities, 3);
}

}  // namespace
