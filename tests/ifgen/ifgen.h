// Synthetic first-level interface files for tests, benchmarks and examples.
//
// A generated file holds one first-level superelement meshed as a regular
// grid: nx x ny 4-node shell elements (element type 24) in the plane z =
// origin z, or nx x ny x nz 8-node solids (type 21). Node (i, j[, k]) lies at
// origin + spacing x (i, j, k). The nodes on the grid's outer boundary (its
// edges for shells, its faces for solids) are super nodes: every degree of
// freedom has status 4 in their BNBCD record; the interior nodes are free.
// Two grids of equal spacing whose origins differ by nx x spacing along x
// therefore share their boundary nodes and can be coupled side by side.
//
// Records, in file order: IDENT (level 1, the type), DATE or TEXT, GNODE,
// BNTRCOS (one identity transformation), GCOORD, BNBCD (super nodes and
// linearly dependent nodes), BNDOF (every super node refers to the
// transformation), optionally BLDEP, then GELMNT1 and GELREF1 per element
// (optional), and IEND. Shell nodes have six degrees of freedom, solid nodes
// the three translations. Internal and external numbers are the same: nodes
// numbered i fastest, then j, then k, from 1; elements likewise.
//
// With load cases, every node carries a force in each load case (BNLOAD, one
// component per degree of freedom: 1, 2, 3 ...). With sets, node n belongs to
// set 1 + (n - 1) mod sets; each set's members follow in GSETMEMB records of
// at most 1,019 members, and a TDSETNAM record names it "SET" + its number.
// These records follow the element records.
//
// With dependencies, the first interior node of every grid line along x
// (i = 1) depends in its translations on the boundary node before it (i = 0),
// factor 1: its BNBCD record gives those translations status 3.
//
// Everything is written through WRCARD and WRDATE, in the form chosen.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace korval::ifgen {

enum class ElementKind { Shell4, Solid8 };

// The element-type number of an element kind.
int element_type(ElementKind kind);

// What to generate.
struct GridSpec {
  bool formatted = true;
  int type = 1;  // superelement type carried by IDENT
  ElementKind kind = ElementKind::Shell4;
  int nx = 4, ny = 4, nz = 1;  // elements per direction; nz for solids only
  float spacing = 1.0F;
  std::array<float, 3> origin{0.0F, 0.0F, 0.0F};
  bool elements = true;       // GELMNT1 and GELREF1 records
  bool dependencies = false;  // BLDEP records (see above)
  bool text = false;          // a TEXT record in place of DATE
  int load_cases = 0;         // BNLOAD records (see above), for load cases 1 to load_cases
  int sets = 0;               // node sets 1 to sets with their names (see above)
};

// Sizes of the superelement a grid description gives.
struct GridCounts {
  long nodes = 0;
  long elements = 0;  // 0 without element records
  long super_nodes = 0;
  long dependent_nodes = 0;
  long records = 0;  // card records, IDENT and IEND included
  long node_loads = 0;
  long set_members = 0;
};

// The counts of a grid, computed without writing anything.
GridCounts count_grid(const GridSpec& spec);

// The internal number of grid node (i, j, k) (k is 0 for shells).
long node_number(const GridSpec& spec, int i, int j, int k);

// Whether a grid description is usable: a type of 1 or more, at least one element per direction, a
// positive spacing and at most 2^24 nodes (numbers travel as single-precision reals, exact up to 2^24);
// otherwise why not.
bool valid_spec(const GridSpec& spec, std::string& why);

// The default file name of a superelement type: prefix + "T" + type + ".FEM".
std::string default_path(std::string_view prefix, int type);

// Writes the file of the grid on unit, which the caller has opened sequential in the grid's form;
// line_counter counts the lines written. Returns 0 or the I/O status of the first failed write.
int write_grid(const GridSpec& spec, int unit, int& line_counter);

// Opens path (created or replaced) on unit, writes the file of the grid and closes it. Returns 0 or
// the I/O status of the open, the first failed write or the close.
int write_grid_file(const GridSpec& spec, const std::string& path, int unit);

}  // namespace korval::ifgen
