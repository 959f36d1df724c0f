// The section and material groups (WSECT, WMAT) and the TD name records
// (WTDNAM): a small model with one section of each layout and one material of
// each kind of record layout against a golden file worked out by hand; the
// materials whose degrees of freedom rule out their record; the warning of a
// non-positive thickness in use; the stops on stored data that do not fit a
// record; and the name records of sets.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "interface/interface.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/units.h"
#include "tests/interface/wrfixture.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using wrtest::record;
using wrtest::Written;

// The lines of a golden file.
std::vector<std::string> golden(const std::string& name) {
  return testkit::lines_of(std::string(KORVAL_GOLDEN_DIR) + "/" + name);
}

// Both groups, in the writer's order.
void sections_then_materials(int& status) {
  WSECT(status);
  if (status == 0) WMAT(status);
}

class SectionWriters : public wrtest::Writers {
 protected:
  static int section(int number, int kind, const std::vector<float>& reals) {
    int s = IPNONE, status = -99;
    NEWSCT(number, kind, 0, reals, static_cast<int>(reals.size()), s, status);
    EXPECT_EQ(status, 0);
    return s;
  }
  static int material(int number, int kind, const std::vector<float>& reals) {
    int m = IPNONE, status = -99;
    NEWMAT(number, kind, reals, static_cast<int>(reals.size()), m, status);
    EXPECT_EQ(status, 0);
    return m;
  }
  // A name record of text owned by (type, owner) with its description lines; returns the record.
  static int name(const std::string& text, int type, int owner, const std::vector<std::string>& lines = {}) {
    int record = IPNONE, status = -99;
    bool found = true;
    NEWNAM(text, static_cast<int>(text.size()), record, found, status);
    EXPECT_EQ(status, 0);
    PNAMP(record, type, owner);
    int previous = IPNONE;
    for (const std::string& line : lines) {
      int d = IPNONE;
      NEWDES(line, d, status);
      EXPECT_EQ(status, 0);
      if (previous == IPNONE)
        PFIDES(record, d);
      else
        PNXDES(previous, d);
      previous = d;
    }
    return record;
  }
  // The model of the golden file (below).
  void build_golden_model() {
    const int pipe = section(1, 2, profile({25, 26, 27, 28, 29}));
    PSCTIP(pipe, 115, name("PIPE1", 30, pipe, {"OUTER PIPE"}));
    section(2, 8, {0.5F});
    section(3, 7, profile({25, 26, 27, 28, 29}));
    section(4, 1, profile({}));
    section(5, 11, profile({25, 26, 27, 28, 29, 30, 31}));

    const int steel = material(1, 1, {210000, 0.25F, 7850, 0.5F, 1.5F});
    PMATIP(steel, 115, name("CARBON-STEEL", 40, steel, {"LINE ONE", "LINE TWO", "LINE THREE"}));
    material(2, 3, {9, 2, 3, 4, 5, 6, 7, 1, 9, 10});
    std::vector<float> spring(23, 0.0F);
    spring[0] = 1;  // flexibilities: inverted on file
    spring[1] = 2;
    spring[2] = 2;
    spring[4] = 4;
    material(3, 15, spring);
    const int layered = material(4, 26, {1, 2, 3, 4, 5});
    std::vector<float> layer;
    for (int k = 1; k <= 21; ++k) layer.push_back(static_cast<float>(100 + k));
    PMATIP(layered, 116, material(40, 28, layer));
    std::vector<float> oriented(28, 0.0F);
    oriented[0] = 1;
    oriented[27] = 28;
    PMATPT(material(5, 27, oriented), 3, make_transformation(9, wrtest::kTurnZ));
  }
  // Reals 1 to 14 the numbers 1 to 14, reals 15 to 24 zero, then the dimensions.
  static std::vector<float> profile(std::vector<float> dimensions) {
    std::vector<float> reals(24, 0.0F);
    for (int k = 0; k < 14; ++k) reals[static_cast<std::size_t>(k)] = static_cast<float>(k + 1);
    reals.insert(reals.end(), dimensions.begin(), dimensions.end());
    return reals;
  }
};

// Sections: 1 pipe named "PIPE1" with one description line, 2 a thickness, 3 a bar (dimensions 2
// and 3 exchanged on file), 4 a general beam, 5 a double box (its own order of dimensions).
// Materials: 1 isotropic named "CARBON-STEEL" (12 characters) with three description lines, 2
// plastic of sub-kind 2 with one pair of curve points, 3 a general spring over two degrees of
// freedom stored as flexibilities (inverted on file), 4 a layered material with one layer (material
// 40, written with it), 5 an oriented solid referring to transformation 9.
TEST_F(SectionWriters, TheGroupsOfASmallModelMatchTheirGoldenFile) {
  build_golden_model();
  const Written out = run(sections_then_materials);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.lines, golden("wrsects.FEM"));
  EXPECT_FALSE(out.said("NON-POSITIVE"));
}

// What a superelement holds of sections and materials: by number, the kind and the reals (a
// layered material with its layers' reals, which the layers themselves are left out for), and the
// name; MORSSOL with its transformation's number last.
struct Held {
  int kind = 0;
  std::vector<float> reals;
  std::string name;
  bool operator==(const Held&) const = default;
};
std::map<int, Held> sections_held() {
  std::map<int, Held> held;
  int count = 0;
  CNTSCT(count);
  for (int i = 1; i <= count; ++i) {
    int s = IPNONE, number = 0, data_word = 0, n = 0, name_record = IPNONE, length = 0;
    GSQSCT(i, s);
    Held h;
    h.reals.resize(64);
    GSCTP(s, number, h.kind, data_word, h.reals, n);
    h.reals.resize(static_cast<std::size_t>(h.kind == 1 ? 14 : n));  // a beam's reals past 14 are not on file
    GSCTIP(s, 115, name_record);
    if (name_record != IPNONE) {
      h.name.assign(8, ' ');
      GDANAM(name_record, h.name, length);
    }
    held[number] = h;
  }
  return held;
}
std::map<int, Held> materials_held() {
  std::map<int, Held> held;
  int count = 0;
  CNTMAT(count);
  for (int i = 1; i <= count; ++i) {
    int m = IPNONE, number = 0, n = 0, name_record = IPNONE, length = 0;
    GSQMAT(i, m);
    Held h;
    h.reals.resize(128);
    GMATP(m, number, h.kind, h.reals, n);
    h.reals.resize(static_cast<std::size_t>(n));
    if (h.kind == 28) continue;
    for (int layer = m; GMATIP(layer, 116, layer), layer != IPNONE;) {
      std::vector<float> reals(128);
      int layer_number = 0, layer_kind = 0, layer_count = 0;
      GMATP(layer, layer_number, layer_kind, reals, layer_count);
      h.reals.insert(h.reals.end(), reals.begin(), reals.begin() + layer_count);
    }
    if (h.kind == 27) {
      int t = IPNONE, t_number = 0;
      GMATIP(m, 3, t);
      std::array<float, 12> matrix{};
      if (t != IPNONE) GTRNP(t, t_number, matrix);
      h.reals.push_back(static_cast<float>(t_number));
    }
    GMATIP(m, 115, name_record);
    if (name_record != IPNONE) {
      h.name.assign(12, ' ');
      GDANAM(name_record, h.name, length);
    }
    held[number] = h;
  }
  return held;
}

// The golden model written by WRISEL and read back by REASEL (record group 3) into another
// superelement of the type: every section and material comes back as it was, but for what the
// file changes on purpose: the spring's flexibilities come back inverted with the flag cleared, the
// plastic material's first real as its sub-kind, and names of sections and materials cut to 8.
TEST_F(SectionWriters, WhatIsWrittenReadsBackAsItWas) {
  build_golden_model();
  int t = IPNONE;
  GIPTRN(9, t);
  PNODIP(make_node(1, {0, 0, 0}), 0, 3, t);  // BNTRCOS carries transformation 9 to the file
  std::map<int, Held> sections = sections_held(), materials = materials_held();
  materials[3].reals[0] = 0;
  materials[3].reals[2] = 0.5F;
  materials[3].reals[4] = 0.25F;
  materials[2].reals[0] = 2;
  materials[1].name = "CARBON-S    ";

  const std::string path = dir_.file("T7.FEM");
  ASSERT_EQ(unit_open(wrtest::kUnit, path, UnitOpen{}), 0);
  int status = -99;
  EXPECT_TRUE(
      WRISEL(1, 0.001F, wrtest::kType, 1, 3, "KORVAL", "7.5-01", "13-MAY-2014", wrtest::kUnit, true, status));
  unit_close(wrtest::kUnit);
  ASSERT_EQ(status, 0);

  NEWSEL(wrtest::kType, 1, status);
  ASSERT_EQ(status, 0);
  CURSEL(wrtest::kType, 1, status);
  UnitOpen old;
  old.status = UnitStatus::Old;
  ASSERT_EQ(unit_open(wrtest::kUnit, path, old), 0);
  bool result = false, fatal = true;
  REASEL(3, 0.001F, wrtest::kUnit, wrtest::kType, true, result, fatal);
  unit_close(wrtest::kUnit);
  EXPECT_TRUE(result);
  EXPECT_FALSE(fatal);
  EXPECT_EQ(sections_held(), sections);
  EXPECT_EQ(materials_held(), materials);
}

// Records of the other layouts: each material's record from its reals, worked out by hand.
TEST_F(SectionWriters, EachMaterialLayoutTakesItsCountFromItsReals) {
  std::vector<float> hardening(15, 0.0F);  // MTENONL sub-kind 4: real 9 in 0..1, m = real 12 = 1
  hardening[8] = 0.5F;
  hardening[11] = 1;
  hardening[12] = 13;
  hardening[14] = 15;
  std::vector<float> two_node(81, 0.0F);  // 1 + 1 degrees of freedom: a triangle of 3
  two_node[0] = 2;
  two_node[1] = 1;
  two_node[2] = 1;
  two_node[3] = 7;
  two_node[5] = 9;
  std::vector<float> damper(23, 0.0F);  // one degree of freedom, real 1 positive: not inverted
  damper[0] = 1;
  damper[1] = 1;
  damper[2] = 5;
  // Materials 6 to 10, written in number order.
  struct Case {
    int kind;
    std::vector<float> reals;
    std::string_view record;
    std::vector<float> values;
  };
  const std::vector<Case> cases = {
      {21, hardening, "MTENONL", {6, 4, 0, 0, 0, 0, 0, 0, 0, 0.5F, 0, 0, 1, 13, 0, 15}},
      {23, {2, 1, 2, 3, 4}, "MTEMP", {7, 2, 1, 2, 3, 4}},
      {32, two_node, "MSHGLSP", {8, 2, 1, 1, 7, 0, 9}},
      {16, damper, "MGDAMP", {9, 1, 5}},
      {5, {7, 1, 1, 1, 1, 1, 1, 0, 8, 8, 8}, "MISOPL", {10, 4, 1, 1, 1, 1, 1, 1, 0}},  // extra reals dropped
  };
  std::vector<std::string> expected;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    material(6 + static_cast<int>(k), cases[k].kind, cases[k].reals);
    const std::vector<std::string> lines = record(cases[k].record, cases[k].values);
    expected.insert(expected.end(), lines.begin(), lines.end());
  }
  const Written out = run(WMAT);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.lines, expected);
}

// A general spring over 7 degrees of freedom and a two-node spring over 13 write no record but
// say why; the writing goes on with the next material.
TEST_F(SectionWriters, MaterialsWithDegreesOfFreedomOutOfRangeAreReportedWithoutARecord) {
  std::vector<float> spring(23, 0.0F), two_node(81, 0.0F);
  spring[1] = 7;
  two_node[1] = 7;
  two_node[2] = 6;
  material(1, 15, spring);
  material(2, 31, two_node);
  material(3, 13, {2.5F});
  const Written out = run(WMAT);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.lines, record("MAXSPR", {3, 2.5F}));
  EXPECT_TRUE(out.said("MATERIAL TYPE MATGNS WITH"));
  EXPECT_TRUE(out.said("MATERIAL TYPE TWO NODE"));
  EXPECT_TRUE(out.said("SPRING"));
}

// Two non-positive thicknesses, one an element's own section and one at a node position, give
// the warning once; an unused one gives none.
TEST_F(SectionWriters, ANonPositiveThicknessInUseIsReportedOnce) {
  const int zero = section(1, 8, {0.0F});
  const int negative = section(2, 8, {-1.0F});
  EXPECT_FALSE(run(WSECT).said("NON-POSITIVE THICKNESS DEFINED"));
  make_node(1, {0, 0, 0});
  make_node(2, {1, 0, 0});
  const int own = make_element(24, 1, {1, 2});
  const int at_node = make_element(24, 2, {1, 2});
  PELIP(own, 0, 8, zero);
  SELIP(at_node, 1, 8, negative);
  const Written out = run(WSECT);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.times_said("NON-POSITIVE THICKNESS DEFINED"), 1);
  EXPECT_EQ(out.lines.size(), 2U);
}

// Stored data that no record can take stop the run naming the group's writer.
TEST_F(SectionWriters, DataThatDoNotFitTheirRecordStopTheRun) {
  struct Case {
    const char* what;
    void (*build)();
    void (*writer)(int&);
    const char* text;
  };
  const std::vector<Case> cases = {
      {"thickness of two reals",
       [] {
         section(1, 8, {1, 2});
       },
       WSECT, "IN ROUTINE: WSECT"},
      {"pipe of too few reals",
       [] {
         section(1, 2, {1, 2, 3});
       },
       WSECT, "IN ROUTINE: WSECT"},
      {"section kind 12", [] { section(1, 12, {1}); }, WSECT, "IN ROUTINE: WSECT"},
      {"material kind 6", [] { material(1, 6, {1}); }, WMAT, "IN ROUTINE: WMAT"},
      {"isotropic of 4 reals",
       [] {
         material(1, 1, {1, 2, 3, 4});
       },
       WMAT, "IN ROUTINE: WMAT(.|\n)*Illegal number of material data in T80PG"},
      {"hardening parameter 2",
       [] {
         std::vector<float> r(13, 0.0F);
         r[8] = 2;
         material(1, 21, r);
       },
       WMAT, "ISOTROPIC AND KINEMATIC HARDENING"},
      {"layer of kind 1",
       [] {
         PMATIP(material(1, 26, {1, 2, 3, 4, 5}), 116, material(2, 1, {1, 2, 3, 4, 5}));
       },
       WMAT, "IN ROUTINE: WMAT"},
      {"layers in a ring",
       [] {
         const int top = material(1, 26, {1, 2, 3, 4, 5});
         const int a = material(2, 28, std::vector<float>(21, 1.0F));
         const int b = material(3, 28, std::vector<float>(21, 2.0F));
         PMATIP(top, 116, a);
         PMATIP(a, 116, b);
         PMATIP(b, 116, a);
       },
       WMAT, "IN ROUTINE: WMAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          c.build();
          run(c.writer);
        },
        ::testing::ExitedWithCode(1), c.text);
  }
}

// The concepts of a model that declares them: a joint on node 1, a member on element 1 with its
// parent, name and property list, and the properties: a section pair, a pile list naming node 1
// after the code 901, and the list property that names the member's two.
TEST_F(SectionWriters, ConceptRecordsAreLaidOutAsTheirReadersTakeThem) {
  int status = -99;
  for (int type : {TYPSCO, TYPSCA}) {
    NEWTYP(type, 1, true, true, false, false, 1, false, status);
    ASSERT_EQ(status, 0);
  }
  const int node = make_node(1, {0, 0, 0});
  make_node(2, {1, 0, 0});
  const int element = make_element(15, 1, {1, 2});
  auto property = [&](int number, int kind, const std::vector<float>& reals) {
    int record = IPNONE;
    NEWSCA(number, IPNONE, kind, reals, static_cast<int>(reals.size()), record, status);
    EXPECT_EQ(status, 0);
    return record;
  };
  const int section_pair = property(11, 2, {5, 6});
  const int pile = property(12, 9, {901, std::bit_cast<float>(static_cast<std::int32_t>(node)), 7, 8});
  property(13, 1, {11, 2, 12, 9});
  auto array = [&](const std::vector<int>& pointers) {
    int slot = 0, root = IPNONE;
    FIXARR(TYPARR, IPNONE, slot, status);
    for (std::size_t i = 0; i < pointers.size(); ++i)
      PUPARR(slot, static_cast<int>(i + 1), pointers[i], status);
    RELARR(root, slot, status);
    return root;
  };
  std::array<int, 10> none{};
  none.fill(IPNONE);
  int joint = IPNONE, member = IPNONE;
  NEWSCO(1, none, joint, status);
  NEWSCO(2, none, member, status);
  PDSCO2(joint, 1, 0, IPNONE, 0, 0);
  PDSCO3(joint, array({node}));
  PDSCO2(member, 2, 5, joint, 0, 0);
  PDSCO3(member, array({element}));
  PDSCO4(member, name("LEG-A", TYPSCO, member));
  PDSCO5(member, array({section_pair, pile}));

  const Written out = run(WCONCP);
  EXPECT_EQ(out.status, 0);
  std::vector<std::string> expected;
  for (const auto& r : {record("SCONCEPT", {8, 1, 1, 0, 0, 0, 0, 0}), record("SCONMESH", {3, 1, 1}),
                        record("SCONCEPT", {8, 2, 2, 0, 5, 1, 0, 0}), record("SCONMESH", {3, 2, 1}),
                        record("TDSCONC", {4, 2, 105, 0}), std::vector<std::string>{"        LEG-A"},
                        record("SCONPLIS", {4, 2, 13, 1}), record("SPROSECT", {6, 11, 2, 1000, 5, 6}),
                        record("SPROPILE", {8, 12, 9, 1000, 901, 1, 7, 8}),
                        record("SPROSELE", {8, 13, 1, 1000, 11, 2, 12, 9})})
    expected.insert(expected.end(), r.begin(), r.end());
  for (std::string& line : expected) line.resize(72, ' ');
  EXPECT_EQ(out.lines, expected);
  EXPECT_TRUE(out.said("     1 MEMBER CONCEPTS WRITTEN"));
  EXPECT_TRUE(out.said("     1 MEMBER JOINT CONCEPTS WRITTEN"));
  EXPECT_TRUE(out.said("     3 CONCEPT ATTRIBUTES WRITTEN"));
  EXPECT_FALSE(out.said("PILE CONCEPTS"));
}

// A model without the concept types (this program's) writes no concept record.
TEST_F(SectionWriters, AModelWithoutConceptTypesWritesNoConcepts) {
  const Written out = run(WCONCP);
  EXPECT_EQ(out.status, 0);
  EXPECT_TRUE(out.lines.empty());
}

// An ACFD description of superelement 7 in auxiliary directory 1, as the sibling programs keep
// it: two chains of one node each (this layout has no chain links), each node's record naming its
// nearest neighbour; without the ACFD identifier nothing is found.
TEST_F(SectionWriters, AcfdRecordsOfBothChains) {
  make_node(1, {0, 0, 0});
  make_node(2, {1, 0, 0});
  make_node(3, {5, 0, 0});
  make_element(15, 1, {1, 2});
  make_element(15, 2, {2, 3});
  const int chain1 = node(1), chain2 = node(3);
  constexpr int kAcfd = 5100;
  int status = -99;
  CURAUX(-1, status);
  const int directory = NEWDIR(fstest::kUnit, -1, kAuxiliaryDirectoryKind, status);
  ASSERT_EQ(status, 0);
  const int table = NEWDAT(TYPAUX, 2, status);
  int a = 0, n = 0;
  BUFDAT(TYPAUX, table, a, n);
  PUINAR(a, 0, n, std::array<std::int32_t, 2>{1, directory}, 2);
  CNGKEY(TYPAUX, table, 1, 1);
  CURAUX(1, status);
  NEWTYP(kAcfd, 1, true, true, false, false, 0, false, status);
  ASSERT_EQ(status, 0);
  set_acfd_type(kAcfd);
  // Type 7: a = -1, b = 1 (the nearest node), c = 3, kind 2, count 4, mode 2, no reals.
  std::vector<std::int32_t> words{wrtest::kType, -1, 1, 3, 2, 4, 2, 0};
  for (int j = 0; j < 8; ++j) words.push_back(IPNONE);
  words.insert(words.end(), {chain1, chain2, IPNONE});
  const int record_pointer = NEWDAT(kAcfd, static_cast<int>(words.size()), status);
  BUFDAT(kAcfd, record_pointer, a, n);
  PUINAR(a, 0, n, words, n);
  select();

  auto acfd = [](int& st) {
    writer_state().type = wrtest::kType;
    WACFD1(st);
  };
  const Written out = run(acfd);
  EXPECT_EQ(out.status, 0);
  std::vector<std::string> expected = record("ACFD", {1, 101, -1, 3, 102, 0, 0, 0});
  const std::vector<std::string> second = record("ACFD", {2, 103, -1, 3, 102, 0, 0, 0});
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(out.lines, expected);
  int type = 0, index = -1;
  WHCSEL(type, index, status);
  EXPECT_EQ(type, wrtest::kType);

  set_acfd_type(0);
  EXPECT_TRUE(run(acfd).lines.empty());
}

// TDSETNAM of a set named with 70 characters keeps 64; a set without a name has no record; an
// unknown name kind is refused with status -1.
TEST_F(SectionWriters, TdNameRecordsOfSetsAndAnUnknownKind) {
  int named = IPNONE, unnamed = IPNONE;
  NEWSET(named);
  NEWSET(unnamed);
  const std::string long_name = "SET-" + std::string(60, 'A') + "BCDEFG";
  DMPNAM(named, long_name, static_cast<int>(long_name.size()));
  static int set = IPNONE, other = IPNONE;
  set = named;
  other = unnamed;
  const Written out = run([](int& status) {
    WTDNAM(kSetName, set, 3, status);
    if (status == 0) WTDNAM(kSetName, other, 4, status);
  });
  EXPECT_EQ(out.status, 0);
  std::vector<std::string> expected = record("TDSETNAM", {4, 3, 164, 0});
  expected.push_back("        " + long_name.substr(0, 64));
  EXPECT_EQ(out.lines, expected);

  const Written unknown = run([](int& status) { WTDNAM(20, set, 1, status); });
  EXPECT_EQ(unknown.status, -1);
  EXPECT_TRUE(unknown.said("UNKNOWN NAME TYPE :"));
  EXPECT_TRUE(unknown.lines.empty());
}

}  // namespace
}  // namespace korval
