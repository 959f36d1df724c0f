// The transformation, linear-dependency and inequality listings of PRINT:
// PRITRN (the transformations of the current superelement, decoded or as
// matrices), PRIDEP (the 6 x 6 factors of each dependent node towards each of
// its independent nodes) and PRIIEQ (the inequality data of the nodes).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interface/listing.h"
#include "interface/listings.h"
#include "interface/lstframe.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/numbra.h"
#include "support/utility.h"

namespace korval {

using namespace lstframe;

namespace {

// The width of the sub headings.
constexpr std::size_t kSubHeadingWidth = 25;

// Node pointer codes: the boundary-condition record and the inequality chain.
constexpr int kBoundary = 2;
constexpr int kInequalityChain = 124;

// The name pointer of a transformation.
constexpr int kTransformationName = 115;

// Put/get messages: the linear-dependency table is empty. Listing messages: a table is empty, a
// matrix does not decode.
constexpr int kDependencyTableEmpty = -205;
constexpr int kTableEmpty = -508;
constexpr int kDecodingError = -513;

constexpr int kDofs = 6;

// The (relation code, value) pairs of an inequality record: 7 rows of 6.
constexpr std::size_t kInequalityPairs = 42;

// The first node-number triplet of a node.
NodeKey key_of(int node) {
  NodeKey key{};
  GNODKY(node, key);
  return key;
}

// ---- PRITRN

// The lines of one transformation: the name line (blank without names) and the number line, then
// the matrix (mode 2) or its decoding.
std::vector<std::string> transformation_lines(int mode, int record, std::string_view name, char letter,
                                              int decimals, float first_tolerance, float second_tolerance) {
  int number = 0;
  TransformationMatrix matrix{};
  GTRNP(record, number, matrix);
  std::vector<std::string> lines(mode == 1 ? 7 : 6, blank_line());
  if (!name.empty()) {
    place(lines[0], 1, " Transformation name: ");
    place(lines[0], 30, name);
  }
  place(lines[1], 1, " Transformation number: ");
  INTFLD(lines[1], 30, 40, number);
  auto value = [&](std::string& line, int first, float v) {
    REAFLD(line, first, first + 11, letter, decimals, v);
  };
  if (mode != 1) {
    place(lines[2], 1, "    T:");
    for (std::size_t row = 0; row < 3; ++row) {
      for (std::size_t column = 0; column < 4; ++column)
        value(lines[2 + row], 20 + 13 * static_cast<int>(column), matrix[row + 3 * column]);
    }
    return lines;
  }
  int reflection = 0, status = 0;
  std::array<float, 3> angles{};
  float determinant = 0.0F;
  ROTANG(matrix, 3, 4, 1, first_tolerance, second_tolerance, reflection, angles, determinant, status);
  if (status != 0) {
    MSGCLR();
    PRIMSG(kDecodingError);
    int length = 0;
    MSGGET(lines[3], length);
    MSGCLR();
    return lines;
  }
  int kind = 0;
  GTRNKD(record, kind);
  if (kind == 2) place(lines[2], 1, " cylindrical coordinate system.");
  if (kind == 3) place(lines[2], 1, " spherical coordinate system.");
  place(lines[3], 1, " Mirror about XY-plane:");
  place(lines[3], 30, reflection == -1 ? "YES" : "NO");
  place(lines[4], 1, " Rotation X - Y - Z axis:");
  place(lines[5], 1, " Translation X - Y - Z :");
  for (std::size_t k = 0; k < 3; ++k) {
    value(lines[4], 30 + 13 * static_cast<int>(k), angles[k]);
    value(lines[5], 30 + 13 * static_cast<int>(k), matrix[9 + k]);
  }
  return lines;
}

// ---- PRIDEP

// The lines of one dependency record of dependent (its number shown when first): mode 1 a line of
// triplet heads and six rows, other modes six rows, each row holding the non-zero factors of one
// independent degree of freedom under the dependent ones.
std::vector<std::string> dependency_lines(int mode, const NodeKey& dependent, bool first,
                                          const NodeKey& independent, std::span<const float> factors,
                                          char letter, int decimals) {
  const bool triplets = mode == 1;
  std::vector<std::string> lines(triplets ? 7 : 6, blank_line());
  const std::size_t top = triplets ? 1 : 0;
  if (triplets) {
    if (first) {
      INTFLD(lines[0], 1, 6, dependent[0]);
      place(lines[0], 7, "-");
      INTFLD(lines[0], 8, 10, dependent[1]);
      place(lines[0], 11, "-");
      INTFLD(lines[top], 1, 11, dependent[2]);
    }
    INTFLD(lines[0], 15, 20, independent[0]);
    place(lines[0], 21, "-");
    INTFLD(lines[0], 22, 24, independent[1]);
    place(lines[0], 25, "-");
    INTFLD(lines[top], 15, 25, independent[2]);
  } else {
    if (first) INTFLD(lines[top], 1, 8, dependent[2]);
    INTFLD(lines[top], 11, 18, independent[2]);
  }
  const int label = triplets ? 28 : 20;
  const int field = triplets ? 32 : 24;
  const int step = triplets ? 8 : 9;
  for (int i = 1; i <= kDofs; ++i) {
    std::string& line = lines[top + static_cast<std::size_t>(i - 1)];
    place(line, label, dof_label(i));
    for (int k = 1; k <= kDofs; ++k) {
      const float f = factors[static_cast<std::size_t>((i - 1) * kDofs + k - 1)];
      const int at = field + step * (k - 1);
      if (f != 0.0F) REAFLD(line, at, at + 6, letter, decimals, f);
    }
  }
  return lines;
}

// Lists the dependency chain of node under dependent's numbers; false when the listing ends.
bool list_dependencies(int mode, bool screen, int node, const NodeKey& dependent, char letter, int decimals,
                       int& listed) {
  int boundary = IPNONE;
  GNODIP(node, 0, kBoundary, boundary);
  if (boundary == IPNONE) return true;
  int number = 0, owner = IPNONE, record = IPNONE;
  DofCodes codes{};
  GBNDP(boundary, number, codes, owner, record);
  for (bool first = true; record != IPNONE; first = false) {
    int pointer = IPNONE, second = 0, first_integer = 0, terms = 1, running = 0;
    std::array<int, 1> independent = {IPNONE};
    std::array<std::int32_t, 1> integers{};
    std::array<float, kDofs * kDofs> factors{};
    GDEPP(record, pointer, second, independent, integers, first_integer, factors, terms, running);
    if (listed++ == 0) new_page(screen);
    if (!go_on(screen, 7)) return false;
    write_lines(screen,
                dependency_lines(mode, dependent, first, key_of(independent[0]), factors, letter, decimals));
    GLKDEP(record, record);
  }
  return true;
}

// ---- PRIIEQ

// The lines of one inequality record: the two triplets standing vertically and a line for each row
// (7, then 1 to 6) that holds a pair, at least 3 lines and one more than the rows.
std::vector<std::string> inequality_lines(const NodeKey& dependent, const NodeKey& independent,
                                          std::span<const float> values, std::span<const std::int32_t> codes,
                                          char letter, int decimals) {
  std::vector<std::string> rows;
  for (int e : {7, 1, 2, 3, 4, 5, 6}) {
    const std::size_t base = static_cast<std::size_t>(e - 1) * kDofs;
    bool used = false;
    for (std::size_t i = 0; i < kDofs; ++i) used = used || codes[base + i] != 0 || values[base + i] != 0.0F;
    if (!used) continue;
    std::string line = blank_line();
    if (e <= kDofs) place(line, 17, dof_label(e));
    for (int i = 1; i <= kDofs; ++i) {
      const std::int32_t code = codes[base + static_cast<std::size_t>(i - 1)];
      const char* sign = code == 3 ? "=" : code > 0 ? ">" : code < 0 ? "<" : "";
      place(line, 10 * i + 10, sign);
      REAFLD(line, 10 * i + 12, 10 * i + 18, letter, decimals,
             values[base + static_cast<std::size_t>(i - 1)]);
    }
    rows.push_back(line);
  }
  std::vector<std::string> lines(std::max<std::size_t>(3, rows.size() + 1), blank_line());
  for (std::size_t k = 0; k < rows.size(); ++k) lines[k] = rows[k];
  for (std::size_t k = 0; k < 3; ++k) {
    INTFLD(lines[k], 1, 7, dependent[k]);
    INTFLD(lines[k], 9, 15, independent[k]);
  }
  return lines;
}

}  // namespace

// Lists the transformations of the current superelement, decoded (mode 1) or as matrices.
void PRITRN(int mode, bool screen, int /*page_length*/, char letter, int decimals, float first_tolerance,
            float second_tolerance, int transformation, bool names) {
  set_sub_heading(screen, "TRANSFORMATIONS", kSubHeadingWidth);
  set_table_heading({});
  int count = 1;
  if (transformation == IPNONE) CNTTRN(count);
  int listed = 0;
  for (int sequence = 1; sequence <= count; ++sequence) {
    int record = transformation;
    if (transformation == IPNONE) GSQTRN(sequence, record);
    std::string name;
    if (names) {
      int pointer = IPNONE, length = 0;
      GTRNPT(record, kTransformationName, pointer);
      if (pointer == IPNONE) continue;
      name = fixtext::blanks(8);
      GDANAM(pointer, name, length);
    }
    const std::vector<std::string> lines =
        transformation_lines(mode, record, name, letter, decimals, first_tolerance, second_tolerance);
    if (listed++ == 0) new_page(screen);
    if (!go_on(screen, static_cast<int>(lines.size()))) return;
    write_lines(screen, lines);
  }
  if (listed == 0) report_empty(screen, PRIMSG, kTableEmpty, "TRANSFORMATION");
}

// Lists the linear dependencies of the chosen nodes: mode 1 with triplets, modes 2 and 3 by node
// sequence and 5 by the node-pointer tree with external numbers; other modes list no node.
void PRIDEP(int mode, bool screen, int /*page_length*/, char letter, int decimals, int tag_number,
            int tag_value) {
  set_sub_heading(screen, "LINEAR DEPENDENT NODES", kSubHeadingWidth);
  int status = 0;
  const std::array<std::string, 3> top = superelement_heading(MissingLevel::zero, status);
  if (status != 0) return;
  std::vector<std::string> heading(top.begin(), top.end());
  if (mode == 1) {
    heading.push_back("  LIN.DEP.      INDEP.                         DEPENDENT D.O.F.");
    heading.push_back("  NODE          NODE             TX      TY      TZ      RX      RY      RZ");
    heading.push_back("-----------   -----------      ------- ------- ------- ------- ------- -------");
  } else {
    heading.push_back("LIN.DEP.  INDEP.                         DEPENDENT D.O.F.");
    heading.push_back("NODE      NODE           TX       TY       TZ       RX       RY       RZ");
    heading.push_back("--------  --------     -------  -------  -------  -------  -------  -------");
  }
  set_table_heading(heading);
  int listed = 0;  // a listing that ends has listed a record
  if (mode >= 1 && mode <= 3) {
    each_chosen_node(tag_number, tag_value, [&](int, int node) {
      return list_dependencies(mode, screen, node, key_of(node), letter, decimals, listed);
    });
  } else if (mode == 5) {
    each_chosen_entry(tag_number, tag_value, [&](int entry, int node) {
      NodeKey key{};
      GNPTKY(entry, key);
      return list_dependencies(mode, screen, node, key, letter, decimals, listed);
    });
  }
  if (listed == 0) report_empty(screen, SPGMSG, kDependencyTableEmpty);
}

// Lists the inequality data of the chosen nodes; only mode 1 prints.
void PRIIEQ(int mode, bool screen, int /*page_length*/, char letter, int decimals, int tag_number,
            int tag_value) {
  if (mode != 1) return;
  set_sub_heading(screen, "INEQUALITY DATA", kSubHeadingWidth);
  int status = 0;
  const std::array<std::string, 3> top = superelement_heading(MissingLevel::zero, status);
  if (status != 0) return;
  std::vector<std::string> heading(top.begin(), top.end());
  heading.push_back("  DEP    INDEP.                              DEPENDENT D.O.F.");
  heading.push_back("  NODE    NODE        TX        TY        TZ        RX        RY        RZ");
  heading.push_back("------- ------- -- = ------- = ------- = ------- = ------- = ------- = -------");
  set_table_heading(heading);
  int listed = 0;  // a listing that ends has listed a record
  each_chosen_node(tag_number, tag_value, [&](int, int node) {
    int record = IPNONE;
    GNODIP(node, 0, kInequalityChain, record);
    if (record == IPNONE) return true;
    if (listed++ == 0)
      new_page(screen);
    else
      write_line(screen, blank_line());
    const NodeKey dependent = key_of(node);
    for (; record != IPNONE; GLKIEQ(record, record)) {
      if (!go_on(screen, 7)) return false;
      int first = IPNONE, second = IPNONE, invalid = 0;
      std::array<float, kInequalityPairs> values{};
      std::array<std::int32_t, kInequalityPairs> codes{};
      GIEQP(record, first, second, values, codes, invalid);
      if (invalid != 0) break;
      write_lines(screen, inequality_lines(dependent, key_of(second), values, codes, letter, decimals));
    }
    return true;
  });
  if (listed == 0) report_empty(screen, SPGMSG, kDependencyTableEmpty);
}

}  // namespace korval
