// The element record writers GELMNT2, GELMNT1, GECCEN/GECC, BELFIX, GUNIVEC
// and GELREF1 over small models of superelement 7: the records each writes,
// worked out by hand, in both model dimensions; the unconnected-node check,
// which must leave the user's node tags alone; the local axes of two-node
// elements; and a generated first-level file read, written and read again.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "interface/interface.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "support/units.h"
#include "tests/ifgen/ifgen.h"
#include "tests/interface/wrfixture.h"

namespace korval {
namespace {

using wrtest::kTurnZ;
using wrtest::record;
using wrtest::records;
using wrtest::Written;

using ElementWriters = wrtest::Writers;

// Appends the lines of b to a.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An assembly: superelement 7 holds nodes 1-5 and the superelement element of an instance of
// superelement 12 (placed by the rotation about Z and the translation (10, 0, 0)) on its super
// nodes 5, 4, 3, 2, 1; nodes 6 and 7 belong to no element.
TEST_F(ElementWriters, Gelmnt2WritesTheInverseTransformationAndTheSuperNodes) {
  int status = -99, instance = 0;
  NEWSEL(12, 0, status);
  ASSERT_EQ(status, 0);
  NEWASU(0, 12, instance, status);
  NEWASU(0, wrtest::kType, instance, status);
  NEWASU(wrtest::kType, 12, instance, status);
  ASSERT_EQ(status, 0);
  select();
  for (int i = 1; i <= 7; ++i) make_node(i, {static_cast<float>(i), 0, 0});
  int element = IPNONE;
  NEWELS(12, instance, 0, 0, 5, element, status);
  ASSERT_EQ(status, 0);
  TransformationMatrix t = kTurnZ;
  t[9] = 10.0F;
  PELTMT(element, t);
  for (int j = 1; j <= 5; ++j) PELIP(element, j, 5, node(6 - j));

  // The inverse: the transposed rotation (by columns (0, -1, 0), (1, 0, 0), (0, 0, 1)) and the
  // translation -R^T (10, 0, 0) = (0, 10, 0).
  const std::vector<std::string> nodes = record("", {5, 5, 4, 3, 2, 1});
  const Written inverse = run(WGELM2);
  EXPECT_EQ(inverse.status, 0);
  EXPECT_EQ(inverse.lines, record("GELMNT2", {1, 1, 12, 0, 0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0}) + nodes);
  EXPECT_EQ(writer_state().superelement_elements, 1);
  // The node list is two blank-named lines: 5 and super nodes 1-3, then 4 and 5 and two zeros.
  EXPECT_EQ(inverse.lines[4], std::string(8, ' ') +
                                  "  5.00000000E+00  5.00000000E+00  4.00000000E+00  3.00000000E+00");

  // Without the inverse-matrix flag the transformation itself.
  EXPECT_EQ(run(WGELM2, 3, 1, false).lines,
            record("GELMNT2", {1, 1, 12, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0}) + nodes);

  // With a superelement element among them the nodes of no element are not reported.
  const Written basic = run(WGELM1);
  EXPECT_TRUE(basic.lines.empty());
  EXPECT_FALSE(basic.said("NOT CONNECTED"));
}

// After a node is deleted the node of the highest internal number takes over its number, so the
// internal numbers no longer follow the order the nodes were made in: the node list still names
// each node by its internal number.
TEST_F(ElementWriters, Gelmnt2NamesRenumberedNodesByTheirInternalNumbers) {
  int status = -99, instance = 0;
  NEWSEL(12, 0, status);
  NEWASU(0, 12, instance, status);
  NEWASU(0, wrtest::kType, instance, status);
  NEWASU(wrtest::kType, 12, instance, status);
  ASSERT_EQ(status, 0);
  select();
  std::array<int, 6> made{};
  for (int i = 1; i <= 6; ++i)
    made[static_cast<std::size_t>(i - 1)] = make_node(i, {static_cast<float>(i), 0, 0});
  DELNOD(made[1], status);  // the node made second
  ASSERT_EQ(status, 0);
  ASSERT_EQ(node(2), made[5]);  // the node made last is number 2 now
  int element = IPNONE;
  NEWELS(12, instance, 0, 0, 4, element, status);
  ASSERT_EQ(status, 0);
  PELTMT(element, TransformationMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  const std::array<int, 4> positions = {made[5], made[0], made[4], made[2]};
  for (int j = 1; j <= 4; ++j) PELIP(element, j, 5, positions[static_cast<std::size_t>(j - 1)]);
  const Written out = run(WGELM2);
  EXPECT_EQ(out.status, 0);
  ASSERT_EQ(out.lines.size(), 6U);
  EXPECT_EQ(std::vector<std::string>(out.lines.begin() + 4, out.lines.end()), record("", {4, 2, 1, 5, 3}));
}

// Basic elements: a quadrilateral (type 24, number 11, item 211 = 3) on nodes 1-4 and a beam (type
// 15, number 12) on nodes 4 and 5; nodes 6-12 belong to no element. Node 7 carries the user's tag
// 1.
class BasicElements : public wrtest::Writers {
 protected:
  void SetUp() override {
    wrtest::Writers::SetUp();
    for (int i = 1; i <= 12; ++i) make_node(i, {static_cast<float>(i), 0, 0});
    PELIDT(make_element(24, 11, {1, 2, 3, 4}), 211, 3);
    make_element(15, 12, {4, 5});
    PNODTG(node(7), 1, 1);
  }

  static std::vector<int> tags() {
    std::vector<int> t;
    for (int i = 1; i <= 12; ++i) {
      int tag = -1;
      GNODTG(node(i), 1, tag);
      t.push_back(tag);
    }
    return t;
  }
};

TEST_F(BasicElements, Gelmnt1WritesElementsAndReportsUnconnectedNodes) {
  struct Case {
    int dimension;
    std::vector<std::string> lines;
    std::vector<std::string> said;
    int basic;
  };
  const std::vector<Case> cases = {
      {3,
       record("GELMNT1", {11, 1, 24, 3}) + record("", {1, 2, 3, 4}) + record("GELMNT1", {12, 2, 15, 0}) +
           record("", {4, 5}),
       {"NODE        6 IS NOT CONNECTED", "NODE       10 IS NOT CONNECTED", "     7 NODES ARE NOT CONNECTED"},
       2},
      // The plane model: the quadrilateral has no plane type, the beam becomes type 2, and nodes 1-3
      // lose their element.
      {2,
       record("GELMNT1", {12, 2, 2, 0}) + record("", {4, 5}),
       {"ELEMENT       11 HAS NO CORRESPONDING 2D TYPE", "NODE        1 IS NOT CONNECTED",
        "    10 NODES ARE NOT CONNECTED"},
       1},
  };
  const std::vector<int> before = tags();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dimension);
    const Written out = run(WGELM1, c.dimension);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.lines, c.lines);
    for (const std::string& text : c.said) EXPECT_TRUE(out.said(text)) << text;
    EXPECT_EQ(out.times_said("IS NOT CONNECTED"), 5);
    EXPECT_FALSE(out.said("NODE        5 IS NOT"));
    EXPECT_EQ(writer_state().basic_elements, c.basic);
    // The check keeps its marks to itself.
    EXPECT_EQ(tags(), before);
  }
  EXPECT_EQ(before[6], 1);
  // External numbers in the report where the option asks for them.
  EXPECT_TRUE(run(WGELM1, 3, 2).said("NODE      106 IS NOT CONNECTED"));
}

TEST_F(BasicElements, AnEndedCommandStopsTheElementWriters) {
  ENDCOM();
  for (void (*writer)(int&) : {WGELM1, WGELR1}) {
    const Written out = run(writer);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_FALSE(out.said("NOT CONNECTED"));
  }
}

// References and local axes:
//   element 1, quadrilateral (type 24) on nodes 1-4: material 3, sections 8 and 9 at nodes 1 and
//     3, hinge 4 at node 2 only, eccentricities 6 and 7 at nodes 1 and 2, transformation 5;
//   element 2, beam (type 15) on nodes 5, 6 along X without z-vector: default axes;
//   element 3, curved beam (type 23) on nodes 5, 7, 6 with z-vector 1 only: one system;
//   element 4, curved beam on nodes 5, 7, 6 with z-vectors 1 and 2: three systems.
class References : public wrtest::Writers {
 protected:
  void SetUp() override {
    wrtest::Writers::SetUp();
    const std::vector<std::array<float, 3>> xyz = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                   {0, 0, 5}, {2, 0, 5}, {1, 0, 5}};
    for (std::size_t i = 0; i < xyz.size(); ++i) make_node(static_cast<int>(i) + 1, xyz[i]);
    int status = -99, material = IPNONE, s8 = IPNONE, s9 = IPNONE, hinge = IPNONE, e6 = IPNONE, e7 = IPNONE;
    const std::array<float, 6> six{1, 1, 1, 1, 1, 1};
    NEWMAT(3, 1, six, 2, material, status);
    NEWSCT(8, 1, 0, six, 1, s8, status);
    NEWSCT(9, 1, 0, six, 1, s9, status);
    NEWHNG(4, 1, 2, IPNONE, six, hinge, status);
    NEWECC(6, 1, IPNONE, IPNONE, std::array<float, 6>{}, e6, status);
    NEWECC(7, 1, IPNONE, IPNONE, std::array<float, 6>{}, e7, status);
    const int t = make_transformation(5, kTurnZ);
    const int quad = make_element(24, 21, {1, 2, 3, 4});
    PELIP(quad, 0, 7, material);
    PELIP(quad, 1, 8, s8);
    PELIP(quad, 3, 8, s9);
    PELIP(quad, 2, 10, hinge);
    PELIP(quad, 1, 9, e6);
    PELIP(quad, 2, 9, e7);
    PELIP(quad, 0, 3, t);
    make_element(15, 22, {5, 6});
    const std::array<float, 3> up{0, 0, 1};
    PELZVC(make_element(23, 23, {5, 7, 6}), 1, up);
    const int three = make_element(23, 24, {5, 7, 6});
    PELZVC(three, 1, up);
    PELZVC(three, 2, up);
  }
};

TEST_F(References, Gelref1AndGunivecNameWhatEachElementRefersTo) {
  const Written refs = run(WGELR1);
  EXPECT_EQ(refs.status, 0);
  EXPECT_EQ(refs.lines,
            record("GELREF1", {1, 3, 0, 0, 0, 0, 0, 0, -1, 4, -1, 5, 8, 0, 9, 0, 6, 7, 0, 0}) +
                record("GELREF1", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}) +
                record("GELREF1", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}) +
                // Three systems: numbers 4, 4 + N and 4 + 2N with N = 4 elements.
                record("GELREF1", {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 4, 8, 12}));
  // The beams lack section and material; the quadrilateral has both.
  for (int e : {2, 3, 4}) {
    EXPECT_TRUE(refs.said("ELEMENT        " + std::to_string(e) + " HAS NO SECTION")) << e;
    EXPECT_TRUE(refs.said("ELEMENT        " + std::to_string(e) + " HAS NO MATERIAL")) << e;
  }
  EXPECT_FALSE(refs.said("ELEMENT        1 HAS"));
  EXPECT_FALSE(refs.said("THICKNESS"));
  // By element number where the node-numbering option is not 1.
  EXPECT_TRUE(run(WGELR1, 3, 2).said("ELEMENT       22 HAS NO SECTION"));

  const Written units = run(WGUNIV);
  EXPECT_EQ(units.status, 0);
  EXPECT_EQ(units.lines,
            records("GUNIVEC", {{2, 0, 0, 1}, {3, 0, 0, 1}, {4, 0, 0, 1}, {8, 0, 0, 1}, {12, 0, 0, 1}}));
  EXPECT_TRUE(units.said("     1 BEAM ELEMENTS GIVEN DEFAULT"));
}

TEST_F(References, ThePlaneModelWritesOnlyTypesWithAPlaneCounterpart) {
  // Only the straight beam (15, plane type 2) stays.
  EXPECT_EQ(run(WGELR1, 2).lines, record("GELREF1", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
  EXPECT_EQ(run(WGUNIV, 2).lines, record("GUNIVEC", {2, 0, 0, 1}));
}

// Eccentricities and hinges, with a beam along Y whose default axes are x = (0, 1, 0),
// y = (-1, 0, 0), z = (0, 0, 1).
TEST_F(ElementWriters, EccentricitiesInTheGlobalSystemAndHinges) {
  make_node(1, {0, 0, 0});
  make_node(2, {0, 3, 0});
  const int beam = make_element(15, 1, {1, 2});
  const int t = make_transformation(5, kTurnZ);
  int status = -99, record_out = IPNONE;
  const std::array<float, 6> v{1, 2, 3, 0, 0, 0};
  NEWECC(1, 1, IPNONE, IPNONE, v, record_out, status);
  NEWECC(2, 2, beam, IPNONE, v, record_out, status);   // element axes: 1 x + 2 y + 3 z
  NEWECC(3, 3, IPNONE, t, v, record_out, status);      // rows of R: (0, -1, 0), (1, 0, 0), (0, 0, 1)
  NEWECC(4, 4, IPNONE, IPNONE, std::array<float, 6>{0, 0, 7, 0, 0, 0}, record_out, status);
  NEWECC(5, 4, IPNONE, IPNONE, std::array<float, 6>{1, 0, 7, 0, 0, 0}, record_out, status);
  NEWECC(6, 2, IPNONE, IPNONE, v, record_out, status);  // no element
  ASSERT_EQ(status, 0);
  const Written ecc = run(WGECCE);
  EXPECT_EQ(ecc.status, 0);
  EXPECT_EQ(ecc.lines, records("GECCEN", {{1, 1, 2, 3}, {2, -2, 1, 3}, {3, 2, -1, 3}}) +
                           record("GECC", {4, 1, 7}) + record("GECC", {5, 2, 1, 0, 7}));
  EXPECT_TRUE(ecc.said("ECCENTRICITY NUMBER        6 REFERS"));

  const std::array<float, 6> r{1, 2, 3, 4, 5, 6};
  NEWHNG(1, 7, 1, IPNONE, r, record_out, status);
  NEWHNG(2, 0, 2, IPNONE, r, record_out, status);
  NEWHNG(3, 1, 3, t, r, record_out, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(run(WBELFI).lines,
            records("BELFIX", {{1, 7, -1, 0, 1, 2, 3, 4, 5, 6}, {2, 0, 0, 0, 1, 2, 3, 4, 5, 6}, {3, 1, 5, 0, 1, 2, 3, 4, 5, 6}}));
  EXPECT_EQ(run(WBELFI, 2).lines,
            records("BELFIX", {{1, 7, -1, 0, 1, 0, 3, 0, 5, 0}, {2, 0, 0, 0, 1, 0, 3, 0, 5, 0}, {3, 1, 5, 0, 1, 0, 3, 0, 5, 0}}));
}

TEST_F(ElementWriters, LocalAxesOfTwoNodeElements) {
  struct Case {
    const char* what;
    std::array<float, 3> to;  // node 2; node 1 at the origin
    std::array<float, 3> z;   // z-vector 1
    AxisMatrix axes;
    bool default_axes;
    int error;
  };
  const std::vector<Case> cases = {
      {"along X, default", {2, 0, 0}, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, true, 0},
      {"along Z, default from Y", {0, 0, 4}, {0, 0, 0}, {0, 0, 1, 1, 0, 0, 0, 1, 0}, true, 0},
      {"along X, z given", {3, 0, 0}, {0, 1, 0}, {1, 0, 0, 0, 0, -1, 0, 1, 0}, false, 0},
      {"coincident nodes", {0, 0, 0}, {0, 0, 1}, {}, false, -2},
  };
  make_node(1, {0, 0, 0});
  int n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_node(++n, c.to);
    const int element = make_element(15, n, {1, n});
    PELZVC(element, 1, c.z);
    AxisMatrix axes{};
    axes.fill(9.0F);
    bool default_axes = !c.default_axes;
    int error = 99;
    two_node_axes(element, 0.001F, axes, default_axes, error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(default_axes, c.default_axes);
    for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(axes[k], c.axes[k], 1e-6F) << k;
  }
  // A three-node element has no two-node axes.
  const int curved = make_element(23, 99, {1, 2, 3});
  AxisMatrix axes{};
  bool default_axes = false;
  int error = 0;
  two_node_axes(curved, 0.001F, axes, default_axes, error);
  EXPECT_EQ(error, -3);
}

TEST_F(ElementWriters, EndPointsFollowTheEccentricities) {
  make_node(1, {0, 0, 0});
  make_node(2, {4, 0, 0});
  const int beam = make_element(15, 1, {1, 2});
  int status = -99, global = IPNONE, offset = IPNONE;
  NEWECC(1, 1, IPNONE, IPNONE, std::array<float, 6>{0, 3, 0, 0, 0, 0}, global, status);
  NEWECC(2, 4, IPNONE, IPNONE, std::array<float, 6>{0, 0, 1, 0, 0, 0}, offset, status);
  PELIP(beam, 2, 9, global);
  int error = 99;
  EXPECT_FLOAT_EQ(element_length(beam, 0, error), 5.0F);  // (0, 0, 0) to (4, 3, 0)
  EXPECT_EQ(error, 0);
  // Projected onto the line through the eccentric ends: (0, 0, 0) and (2.56, 1.92, 0).
  EXPECT_FLOAT_EQ(element_length(beam, 1, error), 3.2F);
  EXPECT_FLOAT_EQ(element_length(beam, 2, error), 4.0F);
  PELIP(beam, 1, 9, offset);
  EXPECT_FLOAT_EQ(element_length(beam, 0, error), 0.0F);
  EXPECT_EQ(error, -2);
  EXPECT_FLOAT_EQ(element_length(beam, 2, error), 4.0F);
  EXPECT_EQ(error, 0);
}

// A generated first-level file read, written by WRISEL and read again: the superelement read back
// equals the one written.
class RoundTrip : public wrtest::Writers {
 protected:
  static constexpr int kReadUnit = 32;

  // Reads the file at path into the current superelement; true when read without error.
  static bool read_file(const std::string& path, int type, bool formatted) {
    UnitOpen how;
    how.form = formatted ? UnitForm::Formatted : UnitForm::Unformatted;
    how.status = UnitStatus::Old;
    if (unit_open(kReadUnit, path, how) != 0) return false;
    reset_card_reader();
    bool result = false, fatal = true;
    REASEL(11, 0.001F, kReadUnit, type, formatted, result, fatal);
    unit_close(kReadUnit);
    return result && !fatal;
  }

  // What the current superelement holds: per node its key, coordinates, codes and transformation
  // number; per element its number, type, item 211, nodes and transformation number.
  static std::vector<std::string> contents() {
    std::vector<std::string> lines;
    int nodes = 0, keys = 0, elements = 0, transformations = 0;
    CNTNOD(nodes, keys);
    CNTEL(elements);
    CNTTRN(transformations);
    lines.push_back(std::to_string(nodes) + " nodes " + std::to_string(elements) + " elements " +
                    std::to_string(transformations) + " transformations");
    auto number_of = [](int t) {
      if (t == IPNONE) return std::string("-");
      int number = 0;
      TransformationMatrix m{};
      GTRNP(t, number, m);
      return std::to_string(number);
    };
    for (int i = 1; i <= nodes; ++i) {
      const int p = node(i);
      NodeKey key{};
      GNODKY(p, key);
      std::array<float, 3> xyz{};
      GNODCO(p, xyz);
      int bc = IPNONE, t = IPNONE;
      GNODIP(p, 0, 2, bc);
      GNODIP(p, 0, 3, t);
      std::string line = "node " + std::to_string(key[2]);
      for (float x : xyz) line += " " + std::to_string(x);
      if (bc != IPNONE) {
        DofCodes codes{};
        int number = 0, owner = 0, head = 0;
        GBNDP(bc, number, codes, owner, head);
        for (int c : codes) line += " " + std::to_string(c);
      }
      lines.push_back(line + " t " + number_of(t));
    }
    for (int e = 1; e <= elements; ++e) {
      int element = IPNONE, value = 0;
      GSQEL(e, element);
      std::string line = "element";
      for (int code : {206, 207, 211, 209}) {
        GELIDT(element, code, value);
        line += " " + std::to_string(value);
      }
      std::vector<int> list(static_cast<std::size_t>(value));
      int count = 0;
      GELBIP(element, value, list, count);
      for (int p : list) {
        GNODID(p, 201, value);
        line += " " + std::to_string(value);
      }
      int t = IPNONE;
      GELIP(element, 0, 3, t);
      lines.push_back(line + " t " + number_of(t));
    }
    return lines;
  }
};

TEST_F(RoundTrip, AGeneratedFileReadsBackAsWritten) {
  for (ifgen::ElementKind kind : {ifgen::ElementKind::Shell4, ifgen::ElementKind::Solid8}) {
    for (bool formatted : {true, false}) {
      SCOPED_TRACE(formatted ? "formatted" : "unformatted");
      ifgen::GridSpec spec;
      spec.kind = kind;
      spec.formatted = formatted;
      spec.type = 20;
      spec.nx = 3;
      spec.ny = 2;
      spec.nz = 2;
      const std::string original = dir_.file("T20.FEM"), written = dir_.file("T21.FEM");
      ASSERT_EQ(ifgen::write_grid_file(spec, original, kReadUnit), 0);
      int status = -99;
      for (int type : {20, 21}) {
        int exists = 0;
        EXSSEL(type, 0, exists, status);
        if (exists != 0) DELSEL(type, 0, status);
        NEWSEL(type, 0, status);
        ASSERT_EQ(status, 0);
      }
      select(20);
      ASSERT_TRUE(read_file(original, 20, formatted));
      const std::vector<std::string> first = contents();

      UnitOpen how;
      how.form = formatted ? UnitForm::Formatted : UnitForm::Unformatted;
      ASSERT_EQ(unit_open(wrtest::kUnit, written, how), 0);
      EXPECT_TRUE(WRISEL(1, 0.001F, 21, 1, 3, "KORVAL", "7.5-01", "01-JAN-2024", wrtest::kUnit, formatted, status));
      EXPECT_EQ(status, 0);
      unit_close(wrtest::kUnit);

      select(21);
      ASSERT_TRUE(read_file(written, 21, formatted));
      EXPECT_EQ(contents(), first);
      const ifgen::GridCounts counts = ifgen::count_grid(spec);
      EXPECT_EQ(first.size(), static_cast<std::size_t>(1 + counts.nodes + counts.elements));
    }
  }
}

}  // namespace
}  // namespace korval
