// The superelement listings of PRINT: PRISEL (the table of superelements
// with their levels or indexes and sizes), PRIASU (the tree of actual
// superelements below a start, drawn as a hierarchy) and PRIASS (the
// lower-level superelements included in the current assembly with their
// mirror flag, rotation angles and origin).
#include <algorithm>
#include <array>
#include <cstddef>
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
#include "support/print.h"
#include "support/stops.h"
#include "support/utility.h"

namespace korval {

using namespace lstframe;

namespace {

constexpr std::size_t kSubHeadingWidth = 25;

// Instance-tree data items and pointer codes.
constexpr int kAsuType = 204;
constexpr int kAsuIndex = 205;
constexpr int kAsuSequence = 311;
constexpr int kAsuLevel = 312;
constexpr int kFirstChild = 302;
constexpr int kNextSibling = 303;

// Load-case count code of CNTLOD.
constexpr int kLoadCaseCount = 213;

// Put/get messages: no superelements, no tree below the start. Listing messages: a transformation
// does not decode, the assembly includes nothing.
constexpr int kNoSuperelements = -206;
constexpr int kTreeEmpty = -207;
constexpr int kDecodingError = -501;
constexpr int kAssemblyEmpty = -502;

constexpr int kInformation = 0;
constexpr int kDefaultLevel = -1;

// ---- PRISEL

constexpr std::size_t kTableWidth = 78;

// The table heading of option 1 to 6.
std::vector<std::string> table_heading(int option) {
  std::vector<std::string> lines(4, blank_line(kTableWidth));
  if (option <= 3) {
    place(lines[1], 1, "  SUPER EL.             ");
    place(lines[2], 1, "  TYPE         LEVEL    ");
    place(lines[3], 1, "  ---------    ---------");
  } else {
    place(lines[1], 1, "  SUPER EL.  SUPER EL.");
    place(lines[2], 1, "  TYPE       INDEX    ");
    place(lines[3], 1, "  ---------  ---------");
  }
  if (option % 3 != 1) {
    place(lines[2], 27, "NODES      ELEMENTS   LOADCASES");
    place(lines[3], 27, "---------  ---------  ---------");
  }
  if (option % 3 == 0) {
    place(lines[2], 60, "MATERIALS  SECTIONS");
    place(lines[3], 60, "---------  --------");
  }
  return lines;
}

// The row of superelement (type, index) for option; the sizes make it current. False on a
// database status.
bool superelement_row(int option, int type, int index, std::string& row, int& status) {
  INTFLD(row, 3, 11, type);
  if (option <= 3) {
    int instance = IPNONE;
    GIPASU(type, 1, instance, status);
    if (status != 0) return false;
    const int level = instance_level(instance, status);
    if (status != 0) return false;
    INTFLD(row, 16, 24, level);
  } else {
    INTFLD(row, 14, 22, index);
  }
  if (option % 3 == 1) return true;
  CURSEL(type, index, status);
  if (status != 0) return false;
  int nodes = 0, keys = 0, elements = 0, load_cases = 0;
  CNTNOD(nodes, keys);
  CNTEL(elements);
  CNTLOD(kLoadCaseCount, load_cases);
  INTFLD(row, 27, 35, nodes);
  INTFLD(row, 38, 46, elements);
  INTFLD(row, 49, 57, load_cases);
  if (option % 3 == 0) {
    int materials = 0, sections = 0;
    CNTMAT(materials);
    CNTSCT(sections);
    INTFLD(row, 60, 68, materials);
    INTFLD(row, 71, 78, sections);
  }
  return true;
}

// ---- PRIASU

// Width of the branch and continuation texts, and the widest line written.
constexpr int kTreeWidth = 200;
constexpr int kWideLine = 131;
constexpr int kNarrowLine = 79;

// Puts c into column (from 1) of text when the column lies inside it.
void put_char(std::string& text, int column, char c) {
  if (column >= 1 && column <= static_cast<int>(text.size())) text[static_cast<std::size_t>(column - 1)] = c;
}

// Puts text so that it ends in column last, cut to the columns of line.
void put_ending(std::string& line, int last, std::string_view text) {
  const int first = last - static_cast<int>(text.size()) + 1;
  for (std::size_t i = 0; i < text.size(); ++i) put_char(line, first + static_cast<int>(i), text[i]);
}

// One visited actual superelement.
struct TreeNode {
  int type = 0, index = 0, level = 0, position = 0;
  int next = IPNONE, child = IPNONE;
};

bool read_node(int pointer, TreeNode& node, int& status) {
  GASUDT(pointer, kAsuType, node.type, status);
  if (status == 0) GASUDT(pointer, kAsuIndex, node.index, status);
  if (status == 0) GASUDT(pointer, kAsuLevel, node.level, status);
  if (status == 0) GASUDT(pointer, kAsuSequence, node.position, status);
  if (status == 0) GASUIP(pointer, kNextSibling, node.next, status);
  if (status == 0) GASUIP(pointer, kFirstChild, node.child, status);
  return status == 0;
}

// Places the label "position:type.index" of node in the level field starting after column d of
// width w: the "." in the field's middle, moved right by up to two columns when the label does not
// fit between columns d + 2 and d + w - 1 (the right limit moving with it); stars over columns
// d + 2 to d + w + 1 when it never fits. The root's label reads "ROOT".
void place_label(std::string& line, int d, int w, const TreeNode& node) {
  const std::string t = std::to_string(node.type), p = std::to_string(node.position),
                    i = std::to_string(node.index);
  for (int shift = 0; shift <= 2; ++shift) {
    const int k = d + w / 2 + 1 + shift;
    const int first = k - static_cast<int>(t.size() + p.size()) - 1;
    const int last = k + static_cast<int>(i.size());
    if (first < d + 2 || last > d + w - 1 + shift) continue;
    if (node.type == 0) {
      const std::string root = fixtext::pad("ROOT", static_cast<std::size_t>(last - first));
      for (std::size_t c = 0; c < root.size(); ++c) put_char(line, first + 1 + static_cast<int>(c), root[c]);
      return;
    }
    put_ending(line, k - static_cast<int>(t.size()) - 2, p);
    put_char(line, k - static_cast<int>(t.size()) - 1, ':');
    put_ending(line, k - 1, t);
    put_char(line, k, '.');
    put_ending(line, last, i);
    return;
  }
  for (int c = d + 2; c <= d + w + 1; ++c) put_char(line, c, '*');
}

// Ends a branch: from the last non-blank column of line down to the first "!" (or to column 1),
// every blank becomes "-".
void fill_branch(std::string& line) {
  const std::size_t last = line.find_last_not_of(' ');
  if (last == std::string::npos) return;
  for (std::size_t c = last + 1; c-- > 0;) {
    if (line[c] == '!') return;
    if (line[c] == ' ') line[c] = '-';
  }
}

// The continuation marks of the branches still open: the columns of their "!", outermost first.
// The marks are kept apart from their text so that a mark beyond the text's columns still closes
// in turn.
struct Marks {
  std::vector<int> columns;

  // The continuation text of kTreeWidth characters.
  std::string text() const {
    std::string c = blank_line(kTreeWidth);
    for (int column : columns) put_char(c, column, '!');
    return c;
  }
};

// The table heading of the hierarchy: blank, "SUPER ELEMENT LEVEL", the level numbers l down to
// l - n + 1, each ending in the middle of its level field, blank; width characters each.
std::vector<std::string> hierarchy_heading(int l, int n, int w, std::size_t width) {
  std::vector<std::string> lines(4, blank_line(kWideLine));
  place(lines[1], 1, "SUPER ELEMENT LEVEL");
  for (int i = 0; i < n; ++i) {
    const int last = w * i + w / 2;
    if (last <= kWideLine) put_ending(lines[2], last, std::to_string(l - i));
  }
  for (std::string& line : lines) line.resize(width);
  return lines;
}

// ---- PRIASS

constexpr std::size_t kAssemblyWidth = 79;

// The table heading of the assembly listing: the current superelement's lines, then the columns.
// Empty on a database status.
std::vector<std::string> assembly_heading(int& status) {
  const std::array<std::string, 3> top = superelement_heading(MissingLevel::zero, status);
  if (status != 0) return {};
  std::vector<std::string> lines(top.begin(), top.end());
  for (std::string_view columns :
       {"SUP.EL SUP.EL        MIR        ROTATE                     ORIGIN              ",
        "TYPE   INDEX  LEVEL  X-Y    X      Y      Z        X          Y          Z     ",
        "------ ------ ------ --- ------ ------ ------ ---------- ---------- ---------- "})
    lines.push_back(fixtext::pad(columns, kAssemblyWidth));
  return lines;
}

}  // namespace

// Lists the superelements of the model with the columns of option 1 to 6.
void PRISEL(bool screen, int option, int page_length, int& status) {
  (void)page_length;  // PRIPAG pages by the print module's page
  status = 0;
  if (option < 1 || option > 6) SYSERR("PRISEL");
  set_sub_heading(screen, "SUPER EL. TYPES IN MODEL", kSubHeadingWidth);
  int count = 0, instances = 0;
  CNTSEL(count, instances, status);
  if (status != 0) return;
  if (count == 0) {
    SPGMSG(kNoSuperelements);
    report_buffered_empty(screen, kInformation, kTableWidth);
    return;
  }
  set_table_heading(table_heading(option));
  KeepCurrent current(status);
  if (status != 0) return;
  new_page(screen);
  for (int sequence = 1; sequence <= count; ++sequence) {
    int type = 0, index = 0;
    GSELNO(sequence, type, index, status);
    if (status != 0 || !go_on(screen)) return;
    std::string row = blank_line(kTableWidth);
    if (!superelement_row(option, type, index, row, status)) return;
    if (screen && current.is(type, index)) place(row, 1, "++");
    write_line(screen, row);
  }
}

// Draws the tree of actual superelements below (type, index), one line per branch.
void PRIASU(int type, int index, bool screen, std::array<int, 3> layout, int page_length, int& status) {
  (void)page_length;  // PRIPAG pages by the print module's page
  status = 0;
  const int w = layout[0], spacers = layout[1], width = layout[2];
  int start = IPNONE;
  GIPASU(type, index, start, status);
  if (status != 0) return;
  const int l = start == IPNONE ? 0 : instance_level(start, status);
  if (status != 0) return;
  if (l < 2) {
    SPGMSG(kTreeEmpty);
    report_buffered_empty(screen, kDefaultLevel, kTreeWidth);
    return;
  }
  set_sub_heading(screen, "SUPER ELEMENT HIERARCHY", kSubHeadingWidth);
  const int n = std::min(kTreeWidth / w, l);
  set_table_heading(hierarchy_heading(l, n, w, width > 130 ? kWideLine : kNarrowLine));
  const std::size_t written =
      static_cast<std::size_t>(std::min(width, width > 130 ? kWideLine : kNarrowLine));
  int end = IPNONE;
  SPRASU(start, end, status);
  if (status != 0) return;
  new_page(screen);
  std::string branch = blank_line(kTreeWidth);
  Marks marks;
  for (int pointer = start; pointer != end && pointer != IPNONE;) {
    TreeNode node;
    if (!read_node(pointer, node, status)) return;
    const int c = l - node.level;
    if (c < n) place_label(branch, c * w, w, node);
    if (node.next == IPNONE && !marks.columns.empty()) marks.columns.pop_back();
    if (node.child != IPNONE) marks.columns.push_back((c + 1) * w);
    int following = IPNONE;
    PREASU(pointer, following, status);
    if (status != 0) return;
    if (node.child == IPNONE) {
      fill_branch(branch);
      if (!go_on(screen)) return;
      write_line(screen, branch.substr(0, written));
      branch = marks.text();
      if (following == end || following == IPNONE) return;
      for (int k = 0; k < spacers; ++k) {
        if (!go_on(screen)) return;
        write_line(screen, branch.substr(0, written));
      }
    }
    pointer = following;
  }
}

// Lists the lower-level superelements included in the current assembly with their positions.
void PRIASS(bool screen, int page_length, char letter, int decimals, char angle_letter, int angle_decimals,
            float first_tolerance, float second_tolerance) {
  set_sub_heading(screen, "ASSEMBLY LOWER SUPER EL.", kSubHeadingWidth);
  int status = 0;
  const std::vector<std::string> heading = assembly_heading(status);
  if (status != 0) return;
  set_table_heading(heading);
  int elements = 0;
  CNTEL(elements);
  bool first = true;
  for (int sequence = 1; sequence <= elements; ++sequence) {
    int included = 0, number = 0, element_number = 0, element = IPNONE;
    GSQELN(sequence, included, number, element_number, element);
    if (included == 0) continue;
    if (first) new_page(screen);
    first = false;
    if (screen_page_ends(screen, page_length)) return;
    int included_level = 0;
    level_of(included, number, included_level, status);
    if (status != 0) return;
    TransformationMatrix matrix{};
    GELTMT(element, matrix);
    int reflection = 0, decoded = 0;
    std::array<float, 3> angles{};
    float determinant = 0.0F;
    ROTANG(matrix, 3, 4, 1, first_tolerance, second_tolerance, reflection, angles, determinant, decoded);
    if (decoded != 0) {
      PRIMSG(kDecodingError);
      MSGINT(decoded);
      SYSERR("PRIASS");
    }
    std::string row = blank_line(kAssemblyWidth);
    INTFLD(row, 1, 6, included);
    INTFLD(row, 8, 13, number);
    INTFLD(row, 15, 20, included_level);
    place(row, 22, reflection != 0 ? "YES" : " NO");
    for (int k = 0; k < 3; ++k) {
      REAFLD(row, 26 + 7 * k, 31 + 7 * k, angle_letter, angle_decimals, angles[static_cast<std::size_t>(k)]);
      REAFLD(row, 47 + 11 * k, 56 + 11 * k, letter, decimals, matrix[static_cast<std::size_t>(9 + k)]);
    }
    write_line(screen, row);
  }
  if (!first) return;
  PRIMSG(kAssemblyEmpty);
  if (!screen) {
    SUBHDG({}, 0);
    set_table_heading({});
    new_page(false);
  }
  report_buffered_empty(screen, kInformation, kAssemblyWidth);
}

}  // namespace korval
