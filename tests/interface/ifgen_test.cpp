// The synthetic interface files of tests/ifgen, read back by REASEL: the
// superelement holds the grid it was generated from (node count and places,
// super nodes on the boundary, dependent nodes, element nodes), in both forms.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "interface/interface.h"
#include "modeldb/harpen.h"
#include "support/units.h"
#include "tests/ifgen/ifgen.h"
#include "tests/modeldb/pgfixture.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

constexpr int kType = 7;
constexpr int kReadUnit = 10;

class GeneratedFile : public pgtest::InSuperelement<kType> {
 protected:
  // Writes the grid's file and reads it into the current superelement; true when read without error.
  bool write_and_read(const ifgen::GridSpec& spec, int mode = 11) {
    const std::string path = dir_.file(ifgen::default_path("", spec.type));
    if (ifgen::write_grid_file(spec, path, kReadUnit) != 0) return false;
    UnitOpen how;
    how.form = spec.formatted ? UnitForm::Formatted : UnitForm::Unformatted;
    how.status = UnitStatus::Old;
    if (unit_open(kReadUnit, path, how) != 0) return false;
    reset_card_reader();
    bool result = false, fatal = true;
    REASEL(mode, 0.001F, kReadUnit, spec.type, spec.formatted, result, fatal);
    unit_close(kReadUnit);
    return result && !fatal;
  }

  // The number of card records of a file, IDENT and IEND included.
  static long records_in(const std::string& path, bool formatted) {
    UnitOpen how;
    how.form = formatted ? UnitForm::Formatted : UnitForm::Unformatted;
    how.status = UnitStatus::Old;
    if (unit_open(kReadUnit, path, how) != 0) return -1;
    reset_card_reader();
    std::string name(kCardNameWidth, ' ');
    std::vector<float> values(1024 + 3);
    std::vector<std::string> text(5, std::string(kCardTextWidth, ' '));
    int count = 0, lines = -1, status = 0;
    bool eof = false, complete = true;
    long records = -1;  // the priming call's record is none
    while (!eof && status == 0) {
      RDCARD(kReadUnit, formatted, name, values, 1024, count, text, eof, complete, lines, status);
      if (complete) ++records;
    }
    unit_close(kReadUnit);
    return records;
  }

  // The codes of node number n: six 0 without a boundary-condition record.
  static DofCodes codes_of(int n) {
    int node = IPNONE, bc = IPNONE;
    GSQNOD(n, node);
    GNODIP(node, 0, 2, bc);
    DofCodes codes{0, 0, 0, 0, 0, 0};
    if (bc == IPNONE) return codes;
    int number = 0, owner = 0, head = 0;
    GBNDP(bc, number, codes, owner, head);
    return codes;
  }

  testkit::TempDir dir_{"ifgen"};
};

TEST_F(GeneratedFile, ReadsBackAsTheGridItDescribes) {
  struct Case {
    ifgen::ElementKind kind;
    bool formatted;
    bool text;
    DofCodes super, dependent, interior;
    std::vector<std::array<int, 3>> first_element;  // grid offsets of element 1's nodes
  };
  const std::vector<Case> cases = {
      {ifgen::ElementKind::Shell4,
       true,
       false,
       {4, 4, 4, 4, 4, 4},
       {3, 3, 3, 0, 0, 0},
       {0, 0, 0, 0, 0, 0},
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      {ifgen::ElementKind::Solid8,
       false,
       true,
       {4, 4, 4, -1, -1, -1},
       {3, 3, 3, -1, -1, -1},
       {0, 0, 0, -1, -1, -1},
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formatted ? "formatted" : "unformatted");
    ifgen::GridSpec spec;
    spec.type = kType;
    spec.kind = c.kind;
    spec.formatted = c.formatted;
    spec.text = c.text;
    spec.dependencies = true;
    spec.nx = 4;
    spec.ny = 3;
    spec.nz = 3;
    spec.spacing = 0.5F;
    spec.origin = {10.0F, -2.0F, 1.0F};
    ASSERT_TRUE(write_and_read(spec));
    const ifgen::GridCounts counts = ifgen::count_grid(spec);

    int nodes = 0, keys = 0, elements = 0;
    CNTNOD(nodes, keys);
    CNTEL(elements);
    EXPECT_EQ(nodes, counts.nodes);
    EXPECT_EQ(elements, counts.elements);

    // A far corner (super), a dependent node (i = 1) and an interior node.
    const int k = c.kind == ifgen::ElementKind::Solid8 ? 1 : 0;
    const int far_k = c.kind == ifgen::ElementKind::Solid8 ? spec.nz : 0;
    struct Probe {
      int i, j, k;
      DofCodes codes;
    };
    for (const Probe& p :
         {Probe{spec.nx, spec.ny, far_k, c.super}, Probe{1, 1, k, c.dependent}, Probe{2, 2, k, c.interior}}) {
      const auto n = static_cast<int>(ifgen::node_number(spec, p.i, p.j, p.k));
      int node = IPNONE;
      GSQNOD(n, node);
      ASSERT_NE(node, IPNONE) << "node " << n;
      std::array<float, 3> xyz{};
      GNODCO(node, xyz);
      EXPECT_FLOAT_EQ(xyz[0], spec.origin[0] + spec.spacing * static_cast<float>(p.i)) << "node " << n;
      EXPECT_FLOAT_EQ(xyz[1], spec.origin[1] + spec.spacing * static_cast<float>(p.j)) << "node " << n;
      EXPECT_FLOAT_EQ(xyz[2], spec.origin[2] + spec.spacing * static_cast<float>(p.k)) << "node " << n;
      EXPECT_EQ(codes_of(n), p.codes) << "node " << n;
    }

    int element = IPNONE, count = 0;
    GSQEL(1, element);
    ASSERT_NE(element, IPNONE);
    std::array<int, 8> pointers{};
    GELBIP(element, 8, pointers, count);
    ASSERT_EQ(count, static_cast<int>(c.first_element.size()));
    for (int m = 0; m < count; ++m) {
      const auto& at = c.first_element[static_cast<std::size_t>(m)];
      int number = 0;
      GNODID(pointers[static_cast<std::size_t>(m)], 201, number);
      EXPECT_EQ(number, ifgen::node_number(spec, at[0], at[1], at[2])) << "element node " << m + 1;
    }

    // The next case reads into a fresh superelement.
    int status = -99;
    CURSEL(-1, 0, status);
    DELSEL(kType, 0, status);
    NEWSEL(kType, 0, status);
    ASSERT_EQ(status, 0);
    select();
  }
}

TEST(GridSpec, RefusesSizesItCannotWrite) {
  struct Case {
    int type, nx, ny, nz;
    ifgen::ElementKind kind;
    float spacing;
    bool valid;
  };
  const std::vector<Case> cases = {
      {1, 1, 1, 0, ifgen::ElementKind::Shell4, 1.0F, true},               // nz is not asked of shells
      {0, 2, 2, 1, ifgen::ElementKind::Shell4, 1.0F, false},              // type 0
      {1, 2, 2, 0, ifgen::ElementKind::Solid8, 1.0F, false},              // a solid without layers
      {1, 2, 2, 1, ifgen::ElementKind::Shell4, 0.0F, false},              // no spacing
      {1, 4095, 4095, 0, ifgen::ElementKind::Shell4, 1.0F, true},         // 2^24 nodes
      {1, 4096, 4095, 0, ifgen::ElementKind::Shell4, 1.0F, false},        // one row more
      {1, 65535, 65535, 65535, ifgen::ElementKind::Solid8, 1.0F, false},  // beyond any integer
  };
  for (const Case& c : cases) {
    ifgen::GridSpec spec;
    spec.type = c.type;
    spec.nx = c.nx;
    spec.ny = c.ny;
    spec.nz = c.nz;
    spec.kind = c.kind;
    spec.spacing = c.spacing;
    std::string why;
    EXPECT_EQ(ifgen::valid_spec(spec, why), c.valid) << c.type << " " << c.nx << " " << c.ny << " " << c.nz;
    EXPECT_EQ(why.empty(), c.valid);
  }
}

TEST_F(GeneratedFile, CarriesANodeLoadPerNodeAndLoadCaseAndNamedNodeSets) {
  for (bool formatted : {true, false}) {
    SCOPED_TRACE(formatted ? "formatted" : "unformatted");
    ifgen::GridSpec spec;
    spec.type = kType;
    spec.formatted = formatted;
    spec.kind = formatted ? ifgen::ElementKind::Shell4 : ifgen::ElementKind::Solid8;
    spec.nx = 49;
    spec.ny = formatted ? 49 : 9;
    spec.nz = 4;  // 2,500 nodes either way: two records for each set of 1,250 members
    spec.load_cases = 3;
    spec.sets = 2;
    const ifgen::GridCounts counts = ifgen::count_grid(spec);
    ASSERT_EQ(counts.nodes, 2500);
    EXPECT_EQ(counts.node_loads, 7500);
    EXPECT_EQ(counts.set_members, 2500);
    ASSERT_TRUE(write_and_read(spec, 12));  // record group 2 stores the loads

    int load_cases = 0, records = 0;
    CNTLOD(213, load_cases);
    CNTLOD(216, records);
    EXPECT_EQ(load_cases, 3);
    EXPECT_EQ(records, 7500);
    std::vector<std::string> names;
    std::vector<int> members, firsts;
    int set = IPNONE;
    for (GNXSET(IPNONE, set); set != IPNONE; GNXSET(set, set)) {
      std::string name(8, ' ');
      int length = 0;
      DMGNAM(set, name, length);
      names.push_back(name.substr(0, static_cast<std::size_t>(length)));
      OPNSET(set);
      POSSET(set, 10);
      int count = 0, member = IPNONE, number = 0, type = 0, index = 0, data_type = 0;
      for (NXMSET(set, type, index, data_type, member); member != IPNONE;
           NXMSET(set, type, index, data_type, member))
        if (count++ == 0) GNODID(member, 201, number);
      CLSSET(set);
      members.push_back(count);
      firsts.push_back(number);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SET1", "SET2"}));
    EXPECT_EQ(members, (std::vector<int>{1250, 1250}));
    EXPECT_EQ(firsts, (std::vector<int>{1, 2}));

    EXPECT_EQ(records_in(dir_.file(ifgen::default_path("", spec.type)), formatted), counts.records);

    int status = -99;  // a fresh superelement for the next form
    CURSEL(-1, 0, status);
    DELSEL(kType, 0, status);
    NEWSEL(kType, 0, status);
    select();
  }
}

}  // namespace
}  // namespace korval
