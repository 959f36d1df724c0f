// The PRINT command with its STATUS page and SET listing.
#include "assembly/printcmd.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assembly/current.h"
#include "assembly/dialogue.h"
#include "assembly/menu.h"
#include "assembly/nodesel.h"
#include "assembly/params.h"
#include "assembly/printset.h"
#include "assembly/startup.h"
#include "cmdinput/cmdinput.h"
#include "interface/listing.h"
#include "interface/listings.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "picture/picture.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/ident.h"
#include "support/messages.h"
#include "support/print.h"
#include "support/text.h"
#include "support/utility.h"

namespace korval {

namespace {

// Program parameters.
constexpr int kFilePrefix = 4;
constexpr int kModelName = 8;
constexpr int kModelExtension = 15;
constexpr int kLogExtension = 17;
constexpr int kNumberLetter = 28;
constexpr int kPrintUnit = 120;
constexpr int kFileWidth = 140;
constexpr int kDestination = 142;
constexpr int kBoundaryForm = 144;
constexpr int kHierarchyWidth = 145;
constexpr int kCoordinateTolerance = 201;
constexpr int kUnitVectorTolerance = 202;
constexpr int kKeptTolerance = 203;
constexpr int kAngleTolerance = 204;

// Widths of the text parameters read here.
constexpr int kNameWidth = 260;
constexpr int kExtensionWidth = 10;

// Menus and prompts.
constexpr int kPrintMenu = -113;
constexpr int kNodeMenu = -114;
constexpr int kWhichNodesMenu = -111;
constexpr int kCpuMenu = -118;
constexpr int kLoadMenu = -151;
constexpr int kLoadTypeMenu = -152;
constexpr int kOverviewMenu = -153;
constexpr int kLoadCaseMenu = -154;
constexpr int kTransformationMenu = -155;
constexpr int kSetMenu = -157;
constexpr int kRootTypePrompt = -5401;
constexpr int kRootIndexPrompt = -5402;

// Alternatives of menu -113.
enum PrintAlternative {
  kAll = 1,
  kStatus,
  kOverview,
  kCpu,
  kHierarchy,
  kNode,
  kTransformation,
  kElement,
  kLoad,
  kSet,
  kEnd,
};

// Alternatives of the other menus.
constexpr int kCoordinates = 1, kBoundaries = 2, kNumbers = 3, kDependencies = 4, kInequalities = 5;
constexpr int kAllCases = 1, kLoadOverview = 2;
constexpr int kAllTypes = 1, kNodeForces = 2, kNodePrescribed = 3, kCombinations = 4;
constexpr int kAllEntries = 1;  // ALL of -118 and -155, ALL-LOADCASES of -154, ALL-SETS of -157

// The overview's mode for GENERAL, INERTIA, NODE and ELEMENT of menu -153.
constexpr std::array<int, 4> kOverviewModes = {1, 4, 2, 3};

// Node-load kinds of the node-load listing: every kind, forces and moments, prescribed.
constexpr int kEveryKind = 0, kForceKind = 3, kPrescribedKind = 1;

// What PRINT hands the listings.
constexpr int kNodeLoadMode = 5;
constexpr int kLoadOverviewMode = 2;
constexpr int kLoadCapacity = 500;
constexpr int kSuperelementOption = 2;
constexpr int kSolver = 1;
constexpr int kSpacerLines = 1;
constexpr int kFileLineWidth = 131;
constexpr int kScreenLineWidth = 79;

// Load-case item of the selection mark; instance item of the level.
constexpr int kSelectionItem = 217;
constexpr int kLevelItem = 312;

// Node pointer codes: the first node-pointer entry, the boundary condition; entry code: the next
// entry of the node.
constexpr int kFirstEntryCode = 1;
constexpr int kBoundaryCode = 2;
constexpr int kNextEntryCode = 23;

// Widths: a set name, the SET listing's lines, the STATUS page's lines.
constexpr int kSetNameWidth = 64;
constexpr int kListingWidth = 79;
constexpr int kStatusWidth = 78;

// The listings' message of an empty node-coordinate table.
constexpr int kEmptyNodeTable = -510;

// The identity transformation, handed to the node-coordinate listing with coordinate kind 0.
constexpr std::array<float, 12> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// A number letter and its decimals.
struct NumberFormat {
  char letter;
  int decimals;
};

// Parameter 28's letter with fixed decimals for F and other decimals for E and G.
NumberFormat number_format(int fixed, int other) {
  std::string letter(1, ' ');
  GETC(kNumberLetter, letter, 1);
  const char c = fixtext::upper(letter[0]);
  return {c, c == 'F' ? fixed : other};
}

// The format of coordinates (and of the STATUS tolerances): 6 decimals for F, else 7.
NumberFormat coordinate_format() {
  return number_format(6, 7);
}

// The page the listings of one PRINT command write to.
struct Destination {
  bool screen = true;       // the print window, else the print file
  bool file_open = false;   // the print file is open
  bool page_ready = false;  // the print module is set up for screen
  int page_length = 0;
};

// Sets up the page of the print window or of the print file, opening the file at its first use;
// false after message -5 when it does not open.
bool prepare(Destination& d, bool screen) {
  if (!screen && !d.file_open) {
    if (!open_print_file()) return false;
    d.file_open = true;
    d.page_ready = false;
  }
  if (!d.page_ready || d.screen != screen) {
    d.page_length = set_up_print_page(screen);
    d.screen = screen;
    d.page_ready = true;
  }
  return true;
}

// Writes one line to the destination.
void write_line(const Destination& d, std::string& line) {
  if (d.screen)
    WRSCR(line);
  else
    WRLINE(line);
}

// Sets the sub heading: a blank line, title and its underline, each of width characters; none on
// the screen.
void set_sub_heading(const Destination& d, std::string_view title, int width) {
  if (d.screen) {
    SUBHDG(std::span<const std::string>{}, 0);
    return;
  }
  const std::size_t w = static_cast<std::size_t>(width);
  const std::array<std::string, 3> lines = {fixtext::blanks(w), fixtext::pad(title, w),
                                            fixtext::pad(std::string(title.size(), '='), w)};
  SUBHDG(lines, 3);
}

// The paging prompt before lines lines; false when the listing is to end (END or an ended command).
bool page_for(const Destination& d, int lines) {
  bool stop = false;
  PRIPAG(d.screen, lines, stop);
  return !TRMNAT() && !stop;
}

// Reads menu number with an integer accepted in place of its alternatives: the alternative (0 for
// an integer, then in value), or -1 when the command ended.
int read_alternative_or_integer(int number, int& value) {
  Menu menu(number);
  if (menu.default_index == 0) DEFOFF();
  INTON();
  const int choice = menu.read();
  if (choice == 0) value = ALTINT();
  return choice;
}

// Reads an integer answer to prompt number with default_value.
bool read_integer_with_default(int number, int default_value, int& value) {
  value = default_value;
  NXTINT(value, default_value, prompt_text(number));
  return !TRMNAT();
}

// The level of the first instance of type; 0 when it has none.
int level_of(int type) {
  int instance = IPNONE, status = 0, level = 0;
  GIPASU(type, 1, instance, status);
  if (status == 0 && instance != IPNONE) GASUDT(instance, kLevelItem, level, status);
  return status == 0 ? level : 0;
}

// The current superelement type; -1 when none.
int current_type() {
  int type = -1, index = -1, status = 0;
  WHCSEL(type, index, status);
  return status == 0 ? type : -1;
}

// ---- STATUS page

// A STATUS line: the label and, from column 35, the text.
std::string status_line(std::string_view label, std::string_view text) {
  std::string line(kStatusWidth, ' ');
  fixtext::put(line, label);
  fixtext::put_at(line, 34, text);
  return line;
}

// A STATUS line with a tolerance in columns 35-48.
std::string tolerance_line(std::string_view label, int parameter, const NumberFormat& format) {
  std::string line = status_line(label, "");
  REAFLD(line, 35, 48, format.letter, format.decimals, real_parameter(parameter));
  return line;
}

// The STATUS page: the model file, the command log and the three tolerances; false when the
// paging prompt or an ended command stopped it.
bool print_status(const Destination& d) {
  set_sub_heading(d, "STATUS", 6);
  TABHDG(std::span<const std::string>{}, 0);
  const std::string prefix = text_parameter(kFilePrefix, kNameWidth);
  const std::string name = text_parameter(kModelName, kNameWidth);
  std::string model(kNameWidth, ' '), log(kNameWidth, ' ');
  FILNAM(prefix, name, text_parameter(kModelExtension, kExtensionWidth), model);
  FILNAM(prefix, name, text_parameter(kLogExtension, kExtensionWidth), log);
  const NumberFormat format = coordinate_format();
  std::array<std::string, 6> lines = {
      status_line("MODEL FILE", fixtext::trim(model)),
      status_line("LOG FILE", fixtext::trim(log)),
      std::string(kStatusWidth, ' '),
      tolerance_line("COORDINATE-TOLERANCE", kCoordinateTolerance, format),
      tolerance_line("ANGLE-TOLERANCE", kAngleTolerance, format),
      tolerance_line("UNIT-VECTOR-TOLERANCE", kUnitVectorTolerance, format),
  };
  // In the file the page always changes: a page for six lines would not change on a print file
  // just opened, which would then start without its main and sub heading.
  if (d.screen)
    CHGSCR(static_cast<int>(lines.size()));
  else
    CHGPAG(0);
  if (!page_for(d, static_cast<int>(lines.size()))) return false;
  for (std::string& line : lines) {
    if (!page_for(d, 1)) return false;
    write_line(d, line);
  }
  return true;
}

// ---- SET listing

// The table heading of the SET listing of the set named name in the current superelement.
std::array<std::string, 6> set_heading(std::string_view name) {
  std::array<std::string, 6> lines;
  for (std::string& line : lines) line.assign(kListingWidth, ' ');
  const int type = current_type();
  fixtext::put(lines[1], "SUPER ELEMENT TYPE: ");
  INTFLD(lines[1], 21, 28, type);
  fixtext::put_at(lines[1], 28, "  LEVEL: ");
  INTFLD(lines[1], 38, 45, level_of(type));
  fixtext::put_at(lines[1], 45, "  SET: ");
  fixtext::put_at(lines[1], 52, name);
  // Column titles over the row's fields: triplet 1-7, 9-15, 17-23, key count 25-31, X 33-46,
  // Y 48-61, Z 63-76, boundary mark 78 and the count of degrees of freedom 79.
  fixtext::put(lines[3], "SUP.EL  SUP.EL  EXT.    # of");
  fixtext::put_at(lines[3], 44, "C O O R D I N A T E S");
  fixtext::put_at(lines[3], 76, "BOU");
  fixtext::put(lines[4], "TYPE    INDEX   NO.     NODES");
  fixtext::put_at(lines[4], 39, "X");
  fixtext::put_at(lines[4], 54, "Y");
  fixtext::put_at(lines[4], 69, "Z");
  fixtext::put_at(lines[4], 76, "/ND");
  fixtext::put(lines[5], "------- ------- ------- ------- -------------- -------------- -------------- --");
  return lines;
}

// The SET listing's line of node.
std::string set_row(int node, const NumberFormat& format) {
  std::string row(kListingWidth, ' ');
  NodeKey key{};
  GNODKY(node, key);
  INTFLD(row, 1, 7, key[0]);
  INTFLD(row, 9, 15, key[1]);
  INTFLD(row, 17, 23, key[2]);
  int entries = 0;
  int entry = IPNONE;
  GNODIP(node, 0, kFirstEntryCode, entry);
  while (entry != IPNONE) {
    ++entries;
    int next = IPNONE;
    GNPTIP(entry, kNextEntryCode, next);
    entry = next;
  }
  INTFLD(row, 25, 31, entries);
  std::array<float, 3> x{};
  GNODCO(node, x);
  REAFLD(row, 33, 46, format.letter, format.decimals, x[0]);
  REAFLD(row, 48, 61, format.letter, format.decimals, x[1]);
  REAFLD(row, 63, 76, format.letter, format.decimals, x[2]);
  int boundary = IPNONE;
  GNODIP(node, 0, kBoundaryCode, boundary);
  int existing = 6;
  if (boundary != IPNONE) {
    int number = 0, owner = IPNONE, dependencies = IPNONE;
    DofCodes codes{};
    GBNDP(boundary, number, codes, owner, dependencies);
    bool constrained = false;
    for (std::int32_t code : codes) {
      if (code >= 1) constrained = true;
      if (code == -1) --existing;
    }
    if (constrained) row[77] = 'X';
  }
  INTFLD(row, 79, 79, existing);
  return row;
}

// The SET listing of set: its node members in member order; false when the paging prompt or an
// ended command stopped it.
bool list_set(const Destination& d, int set) {
  std::string name(kSetNameWidth, ' ');
  int length = 0;
  DMGNAM(set, name, length);
  set_sub_heading(d, "NODE COORDINATES", 25);
  const std::array<std::string, 6> heading = set_heading(fixtext::trim(name));
  TABHDG(heading, static_cast<int>(heading.size()));
  const NumberFormat format = coordinate_format();
  const int node_type = pg_layouts().node.type;
  bool listed = false, going_on = true;
  OPNSET(set);
  POSSET(set, node_type);
  for (;;) {
    int se_type = 0, se_index = 0, data_type = 0, member = IPNONE;
    NXMSET(set, se_type, se_index, data_type, member);
    if (member == IPNONE) break;
    if (data_type != node_type) continue;
    if (!listed) {
      if (d.screen)
        CHGSCR(0);
      else
        CHGPAG(0);
      listed = true;
    }
    if (!page_for(d, 1)) {
      going_on = false;
      break;
    }
    std::string row = set_row(member, format);
    write_line(d, row);
  }
  CLSSET(set);
  if (!listed && d.screen) {
    PRIMSG(kEmptyNodeTable);
    MSGUSE(0);
  }
  return going_on;
}

// The sets a name chooses: the set it names, or with wildcards every set whose name matches.
std::vector<int> sets_named(std::string_view name, bool wildcard) {
  std::vector<int> sets;
  if (!wildcard) {
    const int set = named_set(name, static_cast<int>(name.size()));
    if (set != IPNONE) sets.push_back(set);
    return sets;
  }
  const std::string pattern = fixtext::upper(name);
  int set = IPNONE;
  for (GNXSET(IPNONE, set); set != IPNONE; GNXSET(set, set)) {
    std::string text(kSetNameWidth, ' ');
    int length = 0;
    DMGNAM(set, text, length);
    if (length > 0 && WLDCMP(fixtext::upper(fixtext::trim(text)), pattern)) sets.push_back(set);
  }
  return sets;
}

// Every set in storage order.
std::vector<int> every_set() {
  std::vector<int> sets;
  int set = IPNONE;
  for (GNXSET(IPNONE, set); set != IPNONE; GNXSET(set, set)) sets.push_back(set);
  return sets;
}

// SET: menu -157 or a set name, then the SET listing of each chosen set.
void print_sets(const Destination& d) {
  constexpr int kPickSets = 170, kPickOn = -1, kPickOff = 0;
  PCKVAL(kPickSets, kPickOn);
  std::vector<int> sets;
  for (;;) {
    Menu menu(kSetMenu);
    TXTON();
    const int choice = menu.read();
    if (choice < 0 || choice == menu.count) break;
    int first_set = IPNONE;
    GNXSET(IPNONE, first_set);
    if (first_set == IPNONE) {
      MSGPUT("No set exists.");
      MSGUSE(1);
      break;
    }
    if (choice == kAllEntries) {
      sets = every_set();
      break;
    }
    std::string typed(kSetNameWidth, ' ');
    int length = 0;
    ALTTXT(typed, length);
    const std::string_view name = fixtext::trim(typed);
    bool wildcard = false;
    if (!name_characters_pass(name, 2, wildcard)) {
      NEWTRY(1);
      continue;
    }
    sets = sets_named(name, wildcard);
    if (!sets.empty()) break;
    missing_set_message(name);
    NEWTRY(1);
  }
  PCKVAL(kPickSets, kPickOff);
  for (int set : sets)
    if (!list_set(d, set)) return;
}

// ---- The alternatives

// The nodes chosen with menu -111; false for END, a selection of nothing or an ended command.
bool which_nodes(NodeChoice& choice) {
  const int answer = Menu(kWhichNodesMenu).read();
  if (answer < 0) return false;
  return choose_nodes(answer, choice) == NodeChoiceResult::kChosen;
}

// NODE: menu -114, the nodes, then the chosen listing.
void print_nodes(const Destination& d) {
  const int choice = Menu(kNodeMenu).read();
  if (choice <= 0 || choice > kInequalities) return;
  NodeChoice nodes;
  if (!which_nodes(nodes)) return;
  const NumberFormat format = coordinate_format();
  switch (choice) {
    case kCoordinates:
      PRINDC(1, d.screen, d.page_length, format.letter, format.decimals, nodes.tag_number, nodes.tag_value, 0,
             kIdentity);
      break;
    case kBoundaries:
      PRINDB(integer_parameter(kBoundaryForm), d.screen, d.page_length, nodes.tag_number, nodes.tag_value);
      break;
    case kNumbers:
      PRICPL(d.screen, d.page_length, nodes.tag_number, nodes.tag_value);
      break;
    case kDependencies:
      PRIDEP(1, d.screen, d.page_length, 'F', 3, nodes.tag_number, nodes.tag_value);
      break;
    default:
      PRIIEQ(1, d.screen, d.page_length, 'F', 3, nodes.tag_number, nodes.tag_value);
      break;
  }
}

// TRANSFORMATION: menu -155, ALL or a transformation's number.
void print_transformations(const Destination& d) {
  for (;;) {
    int number = 0;
    const int choice = read_alternative_or_integer(kTransformationMenu, number);
    if (choice < 0 || (choice > 0 && choice != kAllEntries)) return;
    int transformation = IPNONE;
    if (choice == 0) {
      GIPTRN(number, transformation);
      if (transformation == IPNONE) {
        type_message(-7024, number);
        NEWTRY(1);
        continue;
      }
    }
    PRITRN(2, d.screen, d.page_length, 'F', 3, 0.0F, real_parameter(kAngleTolerance), transformation, false);
    return;
  }
}

// CPU-TIME-ESTIMATES-IN-REDUCTION: menu -118, ALL or a superelement type; false on a database
// status.
bool print_estimates(const Destination& d) {
  for (;;) {
    int type = 0;
    const int choice = read_alternative_or_integer(kCpuMenu, type);
    if (choice < 0) return true;
    if (choice == kAllEntries) type = 0;
    if (type != 0) {
      int exists = 0, status = 0;
      EXSSEL(type, 0, exists, status);
      if (status != 0) return false;
      if (exists == 0) {
        type_message(-204, type);
        NEWTRY(1);
        continue;
      }
    }
    int status = 0;
    PRICPU(d.screen, kSolver, 0, type, 0, status);
    return status == 0;
  }
}

// SUPER-ELEMENT-HIERARCHY: the root instance by its type and index (default the tree's root);
// false on a database status.
bool print_hierarchy(const Destination& d) {
  for (;;) {
    int type = 0, index = 1;
    if (!read_integer_with_default(kRootTypePrompt, 0, type)) return true;
    if (!read_integer_with_default(kRootIndexPrompt, 1, index)) return true;
    int instance = IPNONE, status = 0;
    GIPASU(type, index, instance, status);
    if (status != 0) return false;
    if (instance == IPNONE) {
      NEWTRY(2);
      KRVMSG(-504);
      MSGINT(type);
      MSGINT(index);
      MSGUSE(-1);
      continue;
    }
    const std::array<int, 3> layout = {integer_parameter(kHierarchyWidth), kSpacerLines,
                                       d.screen ? kScreenLineWidth : kFileLineWidth};
    PRIASU(type, index, d.screen, layout, d.page_length, status);
    return status == 0;
  }
}

// ELEMENT: the assembly table of the current superelement.
void print_assembly(const Destination& d) {
  const NumberFormat format = number_format(3, 4);
  PRIASS(d.screen, d.page_length, format.letter, format.decimals, 'F', 1, real_parameter(kKeptTolerance),
         real_parameter(kAngleTolerance));
}

// The node loads of kind (0 every kind) of the chosen nodes and load cases.
void print_node_loads(const Destination& d, int kind, const NodeChoice& nodes, bool selection) {
  const NumberFormat format = number_format(4, 7);
  std::vector<int> heads(kLoadCapacity + 1), keys(kLoadCapacity + 1);
  PRILND(kNodeLoadMode, d.screen, false, d.page_length, format.letter, format.decimals, false, kind,
         nodes.tag_number, nodes.tag_value, selection, 1, kLoadCapacity, heads, keys);
}

// Clears the selection mark of every load case.
void clear_case_marks() {
  int load_case = IPNONE;
  for (GFILCA(load_case); load_case != IPNONE; GNXLCA(load_case, load_case))
    PLCADT(load_case, kSelectionItem, 0);
}

// The load cases to list by menu -154: all (selection false) or the marked ones (selection true).
// False for END before any load case was chosen, or an ended command.
bool choose_load_cases(bool& selection) {
  selection = false;
  int chosen = 0;
  for (;;) {
    int number = 0;
    const int choice = read_alternative_or_integer(kLoadCaseMenu, number);
    if (choice < 0) return false;
    if (choice == kAllEntries) {
      selection = false;
      return true;
    }
    if (choice > 0) {
      selection = chosen > 0;
      return selection;
    }
    int load_case = IPNONE;
    GIPLCA(number, load_case);
    if (load_case == IPNONE) {
      type_message(-7001, number);
      NEWTRY(1);
      continue;
    }
    if (chosen == 0) clear_case_marks();
    PLCADT(load_case, kSelectionItem, 1);
    ++chosen;
  }
}

// LOAD: menu -151; the load listings of the chosen load cases, types and nodes, or the overview.
void print_loads(const Destination& d) {
  const int choice = Menu(kLoadMenu).read();
  if (choice == kLoadOverview) {
    const int kind = Menu(kOverviewMenu).read();
    if (kind <= 0 || kind > static_cast<int>(kOverviewModes.size())) return;
    PRILOV(kOverviewModes[static_cast<std::size_t>(kind - 1)], d.screen, d.page_length, false, false, 1);
    return;
  }
  if (choice != kAllCases) return;
  bool selection = false;
  if (!choose_load_cases(selection)) return;
  const int type = Menu(kLoadTypeMenu).read();
  if (type <= 0 || type > kCombinations) return;
  if (type != kCombinations) {
    NodeChoice nodes;
    if (!which_nodes(nodes)) return;
    const int kind = type == kNodeForces ? kForceKind : type == kNodePrescribed ? kPrescribedKind : kEveryKind;
    print_node_loads(d, kind, nodes, selection);
    if (TRMNAT()) return;
  }
  if (type == kAllTypes || type == kCombinations) PRILCO(d.screen, d.page_length, 'F', 3);
}

// The listings of the current superelement within ALL; false when an ended command stops them.
bool print_superelement(const Destination& d) {
  const NodeChoice every{0, 0};
  const NumberFormat coordinates = coordinate_format();
  PRINDC(1, d.screen, d.page_length, coordinates.letter, coordinates.decimals, 0, 0, 0, kIdentity);
  if (TRMNAT()) return false;
  PRINDB(integer_parameter(kBoundaryForm), d.screen, d.page_length, 0, 0);
  if (TRMNAT()) return false;
  PRICPL(d.screen, d.page_length, 0, 0);
  if (TRMNAT()) return false;
  PRIDEP(1, d.screen, d.page_length, 'F', 3, 0, 0);
  if (TRMNAT()) return false;
  PRIIEQ(1, d.screen, d.page_length, 'F', 3, 0, 0);
  if (TRMNAT()) return false;
  PRITRN(2, d.screen, d.page_length, 'F', 3, 0.0F, real_parameter(kAngleTolerance), IPNONE, false);
  if (TRMNAT()) return false;
  print_assembly(d);
  if (TRMNAT()) return false;
  PRILOV(kLoadOverviewMode, d.screen, d.page_length, false, false, 1);
  if (TRMNAT()) return false;
  print_node_loads(d, kEveryKind, every, false);
  if (TRMNAT()) return false;
  PRILCO(d.screen, d.page_length, 'F', 3);
  return !TRMNAT();
}

// ALL, at the destination of the other listings: the banner page, the STATUS page, the model's
// tables, then the listings of every superelement (in the print file with the superelement named
// in the main heading); the superelement current before is current again.
void print_all(const Destination& d) {
  std::string program(10, ' '), description(100, ' '), version(10, ' '), field4(10, ' '), field5(100, ' '),
      date(11, ' ');
  KRVVER(program, description, version, field4, field5, date);
  if (d.screen) {
    CHGSCR(0);
    for (std::string line :
         banner_lines(fixtext::trim(program), description, version, field4, field5, date, "SHORT"))
      write_line(d, line);
  } else {
    BANNER(integer_parameter(kPrintUnit), fixtext::trim(program), description, version, field4, field5, date,
           integer_parameter(kFileWidth) > kScreenLineWidth ? "WIDE" : "SHORT");
  }
  if (!print_status(d)) return;
  int status = 0;
  const std::array<int, 3> layout = {integer_parameter(kHierarchyWidth), kSpacerLines,
                                     d.screen ? kScreenLineWidth : kFileLineWidth};
  PRIASU(0, 1, d.screen, layout, d.page_length, status);
  if (status != 0 || TRMNAT()) return;
  PRISEL(d.screen, kSuperelementOption, d.page_length, status);
  if (status != 0 || TRMNAT()) return;
  PRICPU(d.screen, kSolver, 0, 0, 0, status);
  if (status != 0 || TRMNAT()) return;

  int was_type = 0, was_index = 0;
  WHCSEL(was_type, was_index, status);
  if (status != 0) return;
  int superelements = 0, instances = 0;
  CNTSEL(superelements, instances, status);
  for (int i = 1; status == 0 && i <= superelements; ++i) {
    int type = 0, index = 0;
    GSELNO(i, type, index, status);
    if (status == 0) CURSEL(type, index, status);
    if (status != 0) break;
    if (!d.screen) set_file_heading(type);
    if (!print_superelement(d)) break;
  }
  if (!d.screen) set_file_heading(0);
  int restore = 0;
  CURSEL(was_type, was_index, restore);
}

// True for the alternatives that list the current superelement.
bool lists_current(int choice) {
  return choice == kNode || choice == kTransformation || choice == kElement || choice == kLoad || choice == kSet;
}

}  // namespace

// The PRINT command: menu -113 until END.
void PRINT(int input_mode) {
  (void)input_mode;
  const bool screen = integer_parameter(kDestination) == 1;
  Destination d;
  for (;;) {
    const Menu menu(kPrintMenu);
    const int choice = menu.read();
    if (choice <= 0 || choice == kEnd) break;
    if (lists_current(choice) && !CURCHK(false, false)) {
      NEWTRY(1);
      continue;
    }
    if (!prepare(d, screen)) {
      SKPCOM();  // the command has ended: its remaining words go
      break;
    }
    bool going_on = true;
    switch (choice) {
      case kAll:
        print_all(d);
        break;
      case kStatus:
        print_status(d);
        break;
      case kOverview: {
        int status = 0;
        PRISEL(d.screen, kSuperelementOption, d.page_length, status);
        going_on = status == 0;
        break;
      }
      case kCpu:
        going_on = print_estimates(d);
        break;
      case kHierarchy:
        going_on = print_hierarchy(d);
        break;
      case kNode:
        print_nodes(d);
        break;
      case kTransformation:
        print_transformations(d);
        break;
      case kElement:
        print_assembly(d);
        break;
      case kLoad:
        print_loads(d);
        break;
      default:
        print_sets(d);
        break;
    }
    if (!going_on || TRMNAT()) break;
  }
  if (d.file_open) close_print_file();
}

}  // namespace korval
