// ifgen: writes a synthetic first-level interface file (see ifgen.h).
//
//   ifgen [--unformatted] [--type N] [--shell NX,NY | --solid NX,NY,NZ] [--spacing S]
//         [--origin X,Y,Z] [--no-elements] [--dependencies] [--text] [--prefix P] [--output PATH]
//
// The file goes to PATH, or to P + "T" + N + ".FEM". The counts of the superelement are printed.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtext.h"
#include "support/utility.h"
#include "tests/ifgen/ifgen.h"

using namespace korval;

namespace {

// Turns the command line into one GridSpec, has valid_spec check it and lets write_grid_file write
// the grid. Options apply from left to right, so a later one overrides an earlier one, and nothing
// is written until all of them have parsed. The exit code is 0 once the counts are printed, 1 when
// the write fails and 2 for a bad command line or an unusable grid.
constexpr int kUnit = 10;

int usage() {
  std::fprintf(stderr,
               "usage: ifgen [--unformatted] [--type N] [--shell NX,NY | --solid NX,NY,NZ] [--spacing S]\n"
               "             [--origin X,Y,Z] [--no-elements] [--dependencies] [--text] [--prefix P]"
               " [--output PATH]\n");
  return 2;
}

// The comma-separated numbers of text; false unless there are exactly count of them.
template <typename T>
bool numbers(const std::string& text, std::size_t count, std::vector<T>& out) {
  out.clear();
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    std::istringstream field(item);
    T value{};
    // The first test fails on an empty item, the second on leftovers after the number: "4x" fails,
    // and so does "1.5" read as int, while "4 " passes.
    if (!(field >> value) || !(field >> std::ws).eof()) return false;
    out.push_back(value);
  }
  return out.size() == count;
}

}  // namespace

int main(int argc, char** argv) {
  ifgen::GridSpec spec;
  std::string prefix, output;
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    // Moves a past the option's value, so the loop does not take that value for an option. As the
    // last argument an option has no value, and its false sends the chain to usage().
    auto value = [&](std::string& into) {
      if (a + 1 >= argc) return false;
      into = argv[++a];
      return true;
    };
    std::string v;
    std::vector<int> ints;
    std::vector<float> reals;
    if (arg == "--unformatted") {
      spec.formatted = false;
    } else if (arg == "--no-elements") {
      spec.elements = false;
    } else if (arg == "--dependencies") {
      spec.dependencies = true;
    } else if (arg == "--text") {
      spec.text = true;
    } else if (arg == "--type" && value(v) && numbers(v, 1, ints)) {
      // ints[0] exists because numbers() has already insisted on exactly one item.
      spec.type = ints[0];
    } else if (arg == "--shell" && value(v) && numbers(v, 2, ints)) {
      spec.kind = ifgen::ElementKind::Shell4;
      spec.nx = ints[0];
      spec.ny = ints[1];
    } else if (arg == "--solid" && value(v) && numbers(v, 3, ints)) {
      spec.kind = ifgen::ElementKind::Solid8;
      spec.nx = ints[0];
      spec.ny = ints[1];
      spec.nz = ints[2];
    } else if (arg == "--spacing" && value(v) && numbers(v, 1, reals)) {
      spec.spacing = reals[0];
    } else if (arg == "--origin" && value(v) && numbers(v, 3, reals)) {
      spec.origin = {reals[0], reals[1], reals[2]};
    } else if (arg == "--prefix" && value(prefix)) {
    } else if (arg == "--output" && value(output)) {
    } else {
      // Reached by an unknown option, a missing value or malformed numbers alike.
      return usage();
    }
  }
  std::string why;
  if (!ifgen::valid_spec(spec, why)) {
    std::fprintf(stderr, "ifgen: %s\n", why.c_str());
    return 2;
  }
  // Done after the loop so that --prefix and --type may come in either order: prefix "A_" and type
  // 3 give "A_T3.FEM".
  if (output.empty()) output = ifgen::default_path(prefix, spec.type);
  int status = ifgen::write_grid_file(spec, output, kUnit);
  if (status != 0) {
    std::string text(80, ' ');
    IOSTXT(status, text);
    std::fprintf(stderr, "ifgen: cannot write %s: %s\n", output.c_str(),
                 std::string(fixtext::trim(text)).c_str());
    return 1;
  }
  // Computed from the description, not read back from the file, hence only after a successful
  // write.
  ifgen::GridCounts c = ifgen::count_grid(spec);
  std::printf("%s: %ld nodes (%ld super, %ld dependent), %ld elements, %ld records\n", output.c_str(),
              c.nodes, c.super_nodes, c.dependent_nodes, c.elements, c.records);
  return 0;
}
