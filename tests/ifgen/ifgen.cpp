// Synthetic first-level interface files: the grid and its records.
#include "tests/ifgen/ifgen.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "interface/interface.h"
#include "support/units.h"

namespace korval::ifgen {

namespace {

// A float holds every whole number exactly only up to 2^24. Node numbers are written as floats, so
// above this limit two neighbouring nodes could get the same number: 16,777,217 would round to
// 16,777,216.
constexpr long kLargestNode = 1L << 24;
// The BNTRCOS record defines this number and the BNDOF records refer to it, so both must use the
// same value.
constexpr int kTransformation = 1;
// The most members of one GSETMEMB record: 1,024 values with the five before the members.
constexpr long kMembersPerRecord = 1019;

// The grid's extent in nodes and its kind facts.
struct Grid {
  int ni, nj, nk;  // nodes per direction (nk = 1 for shells)
  bool solid;
  int ndof;  // 6 for shells, 3 for solids
};

Grid grid_of(const GridSpec& spec) {
  bool solid = spec.kind == ElementKind::Solid8;
  return {spec.nx + 1, spec.ny + 1, solid ? spec.nz + 1 : 1, solid, solid ? 3 : 6};
}

// For a shell k is left out of the test: its only layer is k = 0, which would make every node a
// boundary node.
bool on_boundary(const GridSpec& spec, const Grid& g, int i, int j, int k) {
  return i == 0 || i == spec.nx || j == 0 || j == spec.ny || (g.solid && (k == 0 || k == spec.nz));
}

// Whether node (1, j, k) depends on node (0, j, k).
bool dependent(const GridSpec& spec, const Grid& g, int i, int j, int k) {
  // Leaving out the boundary keeps a node from being super and dependent at once. With nx = 1 the
  // nodes at i = 1 are themselves boundary, so none depends.
  return spec.dependencies && i == 1 && !on_boundary(spec, g, i, j, k);
}

// Writes card records through WRCARD, stopping at the first failure.
class CardWriter {
 public:
  CardWriter(int unit, bool formatted, int& line_counter)
      : unit_(unit), formatted_(formatted), lines_(line_counter) {}

  bool write(std::string_view name, std::initializer_list<float> values,
             std::span<const std::string> text = {}) {
    return write(name, std::span<const float>(values.begin(), values.size()), text);
  }
  bool write(std::string_view name, std::span<const float> values, std::span<const std::string> text = {}) {
    // The first failure sticks: every later write returns false without touching the unit, so
    // callers may skip checking single calls and read status() at the end.
    if (status_ != 0) return false;
    buffer_.assign(values.begin(), values.end());
    // The zeros are spare room only; the count passed to WRCARD is still values.size().
    buffer_.resize(values.size() + 4, 0.0F);  // room for the padding
    int io = 0;
    status_ = WRCARD(unit_, formatted_, name, buffer_, static_cast<int>(values.size()), text, lines_, io);
    return status_ == 0;
  }

  bool date() {
    if (status_ != 0) return false;
    WRDATE(unit_, formatted_, "IFGEN", "1.0", "01-JAN-2000", lines_, status_);
    return status_ == 0;
  }

  int status() const { return status_; }

 private:
  int unit_;
  bool formatted_;
  int& lines_;
  int status_ = 0;
  std::vector<float> buffer_;  // the record's values with room for their padding
};

float real(long number) {
  return static_cast<float>(number);
}

}  // namespace

int element_type(ElementKind kind) {
  return kind == ElementKind::Solid8 ? 21 : 24;
}

// Indices start at 0 and numbers at 1, with i running fastest, the order in which write_grid
// visits the nodes. For a shell with nx = 2 and ny = 1, node (1, 1, 0) is 1 + 1 + 3 * 1 = 5.
long node_number(const GridSpec& spec, int i, int j, int k) {
  Grid g = grid_of(spec);
  return 1 + i + static_cast<long>(g.ni) * (j + static_cast<long>(g.nj) * k);
}

bool valid_spec(const GridSpec& spec, std::string& why) {
  bool solid = spec.kind == ElementKind::Solid8;
  if (spec.type < 1) {
    why = "the superelement type must be 1 or more";
  } else if (spec.nx < 1 || spec.ny < 1 || (solid && spec.nz < 1)) {
    why = "every direction needs at least one element";
  } else if (!(spec.spacing > 0.0F)) {
    // Written as a negated comparison so that a NaN spacing is rejected too.
    why = "the spacing must be positive";
  } else {
    long ni = spec.nx + 1L, nj = spec.ny + 1L, nk = solid ? spec.nz + 1L : 1L;
    // Each direction is bounded before any product is formed, and ni * nj before it is multiplied
    // by nk. So no product exceeds 2^48, which a 64-bit long holds.
    if (ni > kLargestNode || nj > kLargestNode || nk > kLargestNode || ni * nj > kLargestNode ||
        ni * nj * nk > kLargestNode) {
      why = "more than 2^24 nodes";
    } else {
      why.clear();
      return true;
    }
  }
  return false;
}

// Predicts what write_grid writes without writing it, so the two must change together. A 3 x 3
// shell with elements and dependencies, but no loads or sets, has 16 nodes, 12 super nodes, 2
// dependent nodes and 9 elements: 4 + 32 + 24 + 4 + 18 = 82 records.
GridCounts count_grid(const GridSpec& spec) {
  Grid g = grid_of(spec);
  GridCounts c;
  c.nodes = static_cast<long>(g.ni) * g.nj * g.nk;
  long inner_i = spec.nx - 1L, inner_j = spec.ny - 1L, inner_k = g.solid ? spec.nz - 1L : 1L;
  long interior = inner_i > 0 && inner_j > 0 && inner_k > 0 ? inner_i * inner_j * inner_k : 0;
  c.super_nodes = c.nodes - interior;
  c.dependent_nodes = spec.dependencies && inner_i > 0 && inner_j > 0 && inner_k > 0 ? inner_j * inner_k : 0;
  c.elements = spec.elements ? static_cast<long>(spec.nx) * spec.ny * (g.solid ? spec.nz : 1) : 0;
  // IDENT, DATE/TEXT, BNTRCOS, IEND; GNODE and GCOORD per node; BNBCD per super or dependent node;
  // BNDOF per super node; BLDEP per dependent node; GELMNT1 and GELREF1 per element.
  c.records = 4 + 2 * c.nodes + 2 * c.super_nodes + 2 * c.dependent_nodes + 2 * c.elements;
  // BNLOAD per node and load case; per set its GSETMEMB records and TDSETNAM.
  c.node_loads = spec.load_cases > 0 ? c.nodes * spec.load_cases : 0;
  c.records += c.node_loads;
  if (spec.sets > 0) {
    // The sets share out the nodes, each node falling in exactly one set.
    c.set_members = c.nodes;
    for (long set = 1; set <= spec.sets; ++set) {
      // Counts set, set + sets, ... up to the node count. Ten nodes in three sets give 4 (1, 4, 7,
      // 10), 3 and 3 members.
      long members = set <= c.nodes ? (c.nodes - set) / spec.sets + 1 : 0;
      // The 1 is TDSETNAM. The division rounds up, so 1,020 members take two records; a set
      // numbered above the node count still takes one, without members.
      c.records += 1 + std::max(1L, (members + kMembersPerRecord - 1) / kMembersPerRecord);
    }
  }
  return c;
}

std::string default_path(std::string_view prefix, int type) {
  return std::string(prefix) + "T" + std::to_string(type) + ".FEM";
}

int write_grid(const GridSpec& spec, int unit, int& line_counter) {
  const Grid g = grid_of(spec);
  const float code = g.solid ? 123.0F : 123456.0F;
  CardWriter out(unit, spec.formatted, line_counter);

  // Visits every node (i fastest) with its internal number.
  auto each_node = [&](auto&& act) {
    // This running count equals node_number(spec, i, j, k) because the loops nest in the same
    // order. An act that returns false ends the whole walk, so one that merely skips a node must
    // return true.
    long n = 0;
    for (int k = 0; k < g.nk; ++k)
      for (int j = 0; j < g.nj; ++j)
        for (int i = 0; i < g.ni; ++i)
          if (!act(++n, i, j, k)) return;
  };

  out.write("IDENT", {1.0F, real(spec.type)});
  if (spec.text) {
    const std::vector<std::string> text = {
        "Synthetic grid superelement, type " + std::to_string(spec.type),
        std::to_string(spec.nx) + " x " + std::to_string(spec.ny) +
            (g.solid ? " x " + std::to_string(spec.nz) + " solid" : std::string(" shell")) + " elements"};
    out.write("TEXT", {0.0F, 0.0F, real(static_cast<long>(text.size())), real(kCardTextWidth)}, text);
  } else {
    out.date();
  }

  each_node([&](long n, int, int, int) {
    return out.write("GNODE", {real(n), real(n), real(g.ndof), code});
  });
  out.write("BNTRCOS", {real(kTransformation), 1, 0, 0, 0, 1, 0, 0, 0, 1});
  each_node([&](long n, int i, int j, int k) {
    return out.write("GCOORD", {real(n), spec.origin[0] + spec.spacing * static_cast<float>(i),
                                spec.origin[1] + spec.spacing * static_cast<float>(j),
                                spec.origin[2] + spec.spacing * static_cast<float>(k)});
  });
  // Super nodes get code 4 for each degree of freedom, dependent nodes 3 for the first three;
  // other interior nodes get no record.
  each_node([&](long n, int i, int j, int k) {
    if (on_boundary(spec, g, i, j, k)) {
      return g.solid ? out.write("BNBCD", {real(n), 3, 4, 4, 4})
                     : out.write("BNBCD", {real(n), 6, 4, 4, 4, 4, 4, 4});
    }
    if (dependent(spec, g, i, j, k)) {
      return g.solid ? out.write("BNBCD", {real(n), 3, 3, 3, 3})
                     : out.write("BNBCD", {real(n), 6, 3, 3, 3, 0, 0, 0});
    }
    return true;
  });
  each_node([&](long n, int i, int j, int k) {
    if (!on_boundary(spec, g, i, j, k)) return true;
    return out.write("BNDOF", {real(n), real(kTransformation), g.solid ? 0.0F : real(kTransformation)});
  });
  each_node([&](long n, int i, int j, int k) {
    if (!dependent(spec, g, i, j, k)) return true;
    // Node (0, j, k) lies on the boundary, so a dependent node always refers to a super node. The
    // three groups of four pair component 1 with 1, 2 with 2 and 3 with 3.
    return out.write("BLDEP", {real(n), real(node_number(spec, 0, j, k)), 3, 3,  // three terms
                               1, 1, 1, 0, 2, 2, 1, 0, 3, 3, 1, 0});
  });

  if (spec.elements) {
    const float type = real(element_type(spec.kind));
    const int ek = g.solid ? spec.nz : 1;
    long e = 0;
    // The break below leaves only the i loop; the status tests here and in the j loop end the
    // other two.
    for (int k = 0; k < ek && out.status() == 0; ++k) {
      for (int j = 0; j < spec.ny && out.status() == 0; ++j) {
        for (int i = 0; i < spec.nx; ++i) {
          ++e;
          auto node = [&](int di, int dj, int dk) { return real(node_number(spec, i + di, j + dj, k + dk)); };
          // The corners go round the k face, then round the k + 1 face in the same order. A single
          // solid element lists nodes 1, 2, 4, 3, 5, 6, 8, 7.
          bool ok = g.solid ? out.write("GELMNT1", {real(e), real(e), type, 0, node(0, 0, 0), node(1, 0, 0),
                                                    node(1, 1, 0), node(0, 1, 0), node(0, 0, 1),
                                                    node(1, 0, 1), node(1, 1, 1), node(0, 1, 1)})
                            : out.write("GELMNT1", {real(e), real(e), type, 0, node(0, 0, 0), node(1, 0, 0),
                                                    node(1, 1, 0), node(0, 1, 0)});
          if (!ok) break;
        }
      }
    }
    // The writing happens in the loop condition, so a failed write ends the loop, at once if an
    // earlier record failed.
    for (long r = 1; r <= e && out.write("GELREF1", {real(r), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); ++r) {
    }
  }
  std::vector<float> values;
  for (int lc = 1; lc <= spec.load_cases; ++lc)
    each_node([&](long n, int, int, int) {
      values.assign({real(lc), 0, 0, 0, real(n), real(g.ndof)});
      // Each component's load equals its own number: 1, 2, 3 for a solid, up to 6 for a shell.
      for (int d = 1; d <= g.ndof; ++d) values.push_back(real(d));
      return out.write("BNLOAD", values);
    });
  const long nodes = static_cast<long>(g.ni) * g.nj * g.nk;
  for (long set = 1; set <= spec.sets && out.status() == 0; ++set) {
    // Members set, set + sets, ... in records of at most kMembersPerRecord; the first record
    // enters the member type.
    long member = set;
    bool first = true;
    // The test comes last so that a set without members still gets its record. When the members
    // exactly fill a record, no empty one follows.
    do {
      values.assign({0, real(set), first ? 1.0F : 2.0F, 1, 0});
      for (; member <= nodes && values.size() < 5 + kMembersPerRecord; member += spec.sets)
        values.push_back(real(member));
      // Known only once the members are in; the count includes itself and the other four leading
      // values. One set of 1,020 nodes gives records of 1,024 and 6 values.
      values[0] = real(static_cast<long>(values.size()));
      first = false;
      if (!out.write("GSETMEMB", values)) break;
    } while (member <= nodes);
    const std::string name = "SET" + std::to_string(set);
    const std::array<std::string, 1> text = {name};
    // The third value is 100 plus the name's length: SET12 gives 105.
    out.write("TDSETNAM", {0, real(set), real(100 + static_cast<long>(name.size())), 0}, text);
  }
  out.write("IEND", {0.0F});
  return out.status();
}

int write_grid_file(const GridSpec& spec, const std::string& path, int unit) {
  UnitOpen how;
  how.form = spec.formatted ? UnitForm::Formatted : UnitForm::Unformatted;
  how.status = UnitStatus::Unknown;
  int status = unit_open(unit, path, how);
  if (status != 0) return status;
  int lines = 0;
  status = write_grid(spec, unit, lines);
  // The unit is closed even after a failed write, and the write's status then takes precedence
  // over that of the close.
  int closed = unit_close(unit);
  return status != 0 ? status : closed;
}

}  // namespace korval::ifgen
