// The load commands: LOADCM (LOAD and CHANGE LOAD with node loads and load-case
// combinations), LOADAS (LOAD ASSEMBLY), DLOADC (DELETE LOAD) and the
// component input LODINP.
#include "assembly/loadcmd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembly/dialogue.h"
#include "assembly/menu.h"
#include "assembly/nodesel.h"
#include "assembly/params.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/text.h"

namespace korval {

namespace {

LoadCommandState load_state;

// Program parameters: the largest load-case number and the angle tolerance in degrees.
constexpr int kLargestNumber = 118;
constexpr int kAngleTolerance = 204;

// Menus.
constexpr int kLoadMenu = -301;
constexpr int kCombinationCaseMenu = -302;
constexpr int kLowerTypeMenu = -303;
constexpr int kLowerIndexMenu = -304;
constexpr int kLowerCaseMenu = -305;
constexpr int kFactorMenu = -306;
constexpr int kDeleteCaseMenu = -307;
constexpr int kDeleteLoadMenu = -315;
constexpr int kChangeLoadMenu = -316;
constexpr int kLowCaseMenu = -317;
constexpr int kHighCaseMenu = -318;
constexpr int kCaseStepMenu = -319;
constexpr int kLowestLowerMenu = -320;
constexpr int kLowerStepChoiceMenu = -321;
constexpr int kLowerStepMenu = -322;
constexpr int kAssemblyCaseMenu = -323;
constexpr int kLoadAssemblyMenu = -324;
constexpr int kIncludedCaseMenu = -325;
constexpr int kWhichNodesMenu = -111;
constexpr int kLoadCaseMenu = -2001;
constexpr int kSubtypeMenu = -2003;
constexpr int kSystemMenu = -2005;
constexpr int kComplexMenu = -2006;
constexpr int kDeleteSubtypeMenu = -2008;
constexpr int kConfirmMenu = -2010;
constexpr int kDeleteIndexMenu = -2011;

// Prompts.
constexpr int kIndexPrompt = -7022;
constexpr int kTransformationPrompt = -7023;
constexpr int kLocationPrompt = -5210;

// Alternatives.
constexpr int kCombination = 1;
constexpr int kAssembly = 2;
constexpr int kNode = 3;
constexpr int kChangeNode = 1;
constexpr int kGroup = 1;
constexpr int kTransformation = 2;
constexpr int kImaginary = 1;
constexpr int kPhaseAngle = 2;
constexpr int kComplexEnd = 3;
constexpr int kStep = 1;
constexpr int kIncludeLoad = 1;
constexpr int kYes = 1;
constexpr int kAllSubtypes = 1;
constexpr int kAllIndices = 1;

// Node pointer codes: the boundary condition and the node's transformation.
constexpr int kBoundaryCode = 2;
constexpr int kTransformationCode = 3;

// Loads: the node-load kind with its two index values, the superelement-element kind, the load
// case's first head of it, the load-case count code.
constexpr int kNodeLoadKind = 2;
constexpr int kNodeLoadIndexValues = 2;
constexpr int kElementLoadKind = 9;
constexpr int kElementLoadCode = 59;
constexpr int kCaseCount = 213;
constexpr int kValues = 12;

// Node-load types (the first index value) and the sub-kinds of the prescribed type.
constexpr int kPrescribedType = 1;
constexpr int kForceType = 3;
constexpr int kDisplacementKind = 1;
constexpr int kAccelerationKind = 3;

// The status code of a prescribed degree of freedom.
constexpr int kPrescribedCode = 2;

// The instance item that holds a superelement's level.
constexpr int kLevelItem = 312;

// Load-case numbers above this one get the solver's warning -7027.
constexpr int kWarnedCase = 20;

// Width of a location name.
constexpr int kLocationNameWidth = 64;

constexpr double kPi = 3.1415927;

// Where a dialogue step goes next.
enum class Step {
  kDone,   // the step has its answer
  kBack,   // END: back to the step before
  kEnded,  // the command has ended (abort, or a database status)
};

// ---- Small helpers

// Takes back the last words of a refused answer. When more than one word goes, this comes before
// the message: a message's lines in the command log can write out the log line (when its
// buffer of comment lines fills), after which the words could no longer be taken back.
void retry(int words) {
  NEWTRY(words);
}

// Issues message number with its integer fields filled.
void int_message(int number, std::initializer_list<int> values, int severity = -1) {
  KRVMSG(number);
  for (int v : values) MSGINT(v);
  MSGUSE(severity);
}

// Reads menu number with an integer accepted in place of its alternatives; default_value, when
// positive, is offered as the default in place of the menu's own. The alternative (0 for an
// integer, then in value) or -1 when the command ended.
int read_menu_integer(int number, int& value, int default_value = 0) {
  Menu menu(number);
  if (default_value > 0) {
    menu.default_index = 0;
    DEFINT(default_value);
  } else if (menu.default_index == 0) {
    DEFOFF();
  }
  INTON();
  const int choice = menu.read();
  if (choice == 0) value = ALTINT();
  return choice;
}

// Reads menu number with a real accepted in place of its alternatives: the alternative (0 for a
// real, then in value) or -1 when the command ended.
int read_menu_real(int number, float& value) {
  Menu menu(number);
  REAON();
  const int choice = menu.read();
  if (choice == 0) value = static_cast<float>(ALTREA());
  return choice;
}

// True when number is a legal load-case number; message -7026 otherwise.
bool case_in_range(int number) {
  int largest = 0;
  GETI(kLargestNumber, largest);
  if (number >= 1 && number <= largest) return true;
  int_message(-7026, {number});
  return false;
}

// The current superelement type; status a database status.
int current_type(int& status) {
  int type = 0, index = 0;
  WHCSEL(type, index, status);
  return type;
}

// The load case with number; IPNONE when absent.
int load_case(int number) {
  int pointer = IPNONE;
  GIPLCA(number, pointer);
  return pointer;
}

// True when load case number exists and holds a combination entry.
bool has_combination(int number) {
  const int pointer = load_case(number);
  if (pointer == IPNONE) return false;
  int head = IPNONE;
  GLCAIP(pointer, kElementLoadCode, head);
  return head != IPNONE;
}

// ---- Rotations of load components

// The rotation of a transformation: 3 x 3 by columns, element (r, c) at r + 3 c; it maps local
// components to global ones.
using Rotation = std::array<double, 9>;

constexpr Rotation kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The rotation of transformation record; the identity for IPNONE.
Rotation rotation_of(int transformation) {
  if (transformation == IPNONE) return kIdentity;
  std::array<float, 12> matrix{};
  int number = 0;
  GTRNP(transformation, number, matrix);
  Rotation r{};
  std::copy_n(matrix.begin(), 9, r.begin());
  return r;
}

// a^T b.
Rotation transposed_product(const Rotation& a, const Rotation& b) {
  Rotation c{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (std::size_t k = 0; k < 3; ++k) sum += a[k + 3 * i] * b[k + 3 * j];
      c[i + 3 * j] = sum;
    }
  return c;
}

// r x (or r^T x when transposed) of one triple.
std::array<double, 3> rotate(const Rotation& r, bool transposed, const std::array<double, 3>& x) {
  std::array<double, 3> y{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) y[i] += r[transposed ? j + 3 * i : i + 3 * j] * x[j];
  return y;
}

// Turns the components of a load into another system: r maps the old system's components to the
// new one's (r^T when transposed). Translations and rotations turn apart, and so do the real and
// the imaginary parts; phase-angle loads turn as the complex values that amplitude and phase give.
void rotate_values(const Rotation& r, bool transposed, int complex_kind, LoadValues& v) {
  for (std::size_t triple = 0; triple < 2; ++triple) {
    std::array<double, 3> first{}, second{};
    for (std::size_t k = 0; k < 3; ++k) {
      const double a = v[3 * triple + k], b = v[6 + 3 * triple + k];
      if (complex_kind == 2) {
        first[k] = a * std::cos(b * kPi / 180.0);
        second[k] = a * std::sin(b * kPi / 180.0);
      } else {
        first[k] = a;
        second[k] = b;
      }
    }
    first = rotate(r, transposed, first);
    second = rotate(r, transposed, second);
    for (std::size_t k = 0; k < 3; ++k) {
      double a = first[k], b = second[k];
      if (complex_kind == 2) {
        const double amplitude = std::hypot(a, b);
        b = amplitude == 0.0 ? 0.0 : std::atan2(b, a) * 180.0 / kPi;
        a = amplitude;
      }
      v[3 * triple + k] = static_cast<float>(a);
      v[6 + 3 * triple + k] = static_cast<float>(b);
    }
  }
}

// ---- Node loads

// How a subtype is stored: its load type, the prescribed sub-kind (0 for a force) and the number
// of integers.
int load_type(LoadSubtype subtype) {
  return subtype == LoadSubtype::kForce ? kForceType : kPrescribedType;
}
int sub_kind(LoadSubtype subtype) {
  if (subtype == LoadSubtype::kDisplacement) return kDisplacementKind;
  if (subtype == LoadSubtype::kAcceleration) return kAccelerationKind;
  return 0;
}
int integer_count(LoadSubtype subtype) {
  return subtype == LoadSubtype::kForce ? 1 : 2;
}

// True when a node load record matches the subtype (its type, and for a prescribed subtype its
// sub-kind).
bool load_matches(int record, LoadSubtype subtype) {
  std::array<std::int32_t, 2> at{};
  GLODIX(record, kNodeLoadIndexValues, at);
  if (at[0] != load_type(subtype)) return false;
  if (subtype == LoadSubtype::kForce) return true;
  std::array<std::int32_t, 2> integers{};
  int ni = 2, nr = 0;
  GLODAR(record, ni, integers, nr, {});
  return ni >= 2 && integers[1] == sub_kind(subtype);
}

// The load of head with the subtype at load index; IPNONE when the node has none.
int find_load(int head, LoadSubtype subtype, int index) {
  if (head == IPNONE || index < 1) return IPNONE;
  const std::array<std::int32_t, 2> wanted = {load_type(subtype), index};
  int record = IPNONE;
  GIPLDI(head, kNodeLoadIndexValues, wanted, record);
  if (record == IPNONE) return IPNONE;
  std::array<std::int32_t, 2> at{};
  GLODIX(record, kNodeLoadIndexValues, at);
  if (at[1] != index) return IPNONE;  // GIPLDI gives the last one when the type has fewer
  return load_matches(record, subtype) ? record : IPNONE;
}

// The node-load head of node in load case (pointer); IPNONE when the node has no load there.
int node_head(int load_case_pointer, int node) {
  int head = IPNONE;
  GIPLHH(load_case_pointer, kNodeLoadKind, node, head);
  return head;
}

// Writes the values (global components) and the complex kind of a node load of subtype.
void put_values(int record, LoadSubtype subtype, int complex_kind, const LoadValues& values) {
  const std::array<std::int32_t, 2> integers = {complex_kind, sub_kind(subtype)};
  PLODAR(record, integer_count(subtype), integers, kValues, values);
}

// Reads the values and the complex kind of a node load.
void get_values(int record, LoadValues& values, int& complex_kind) {
  std::array<std::int32_t, 2> integers{};
  int ni = 2, nr = kValues;
  values.fill(0.0F);
  GLODAR(record, ni, integers, nr, values);
  complex_kind = integers[0];
}

// The chosen nodes of the WHICH NODES menu: kBack for END or a selection of nothing.
Step which_nodes(NodeChoice& choice) {
  const int answer = Menu(kWhichNodesMenu).read();
  if (answer < 0) return Step::kEnded;
  switch (choose_nodes(answer, choice)) {
    case NodeChoiceResult::kChosen:
      return Step::kDone;
    case NodeChoiceResult::kNoneSelected:
      return Step::kBack;
    case NodeChoiceResult::kEnd:
      break;
  }
  return TRMNAT() ? Step::kEnded : Step::kBack;
}

// The nodes of the current superelement that choice chose, in storage order.
std::vector<int> chosen_nodes(const NodeChoice& choice) {
  std::vector<int> nodes;
  for_chosen_nodes(choice, [&](int node) {
    nodes.push_back(node);
    return true;
  });
  return nodes;
}

// The system the components are given in: GLOBAL (IPNONE) or a transformation that exists.
Step read_system(int& transformation) {
  transformation = IPNONE;
  const int choice = Menu(kSystemMenu).read();
  if (choice < 0) return Step::kEnded;
  if (choice != kTransformation) return Step::kDone;
  for (;;) {
    int number = 0;
    if (!read_integer(kTransformationPrompt, number)) return Step::kEnded;
    GIPTRN(number, transformation);
    if (transformation != IPNONE) return Step::kDone;
    int_message(-7018, {number});
    NEWTRY(1);
  }
}

// The load case of a node load: LOAD takes any legal number (-7026 otherwise, -7027 warns above
// 20), CHANGE LOAD only an existing load case (-7001). The default is the load case used last.
Step read_node_case(bool change, int& number) {
  for (;;) {
    const int choice = read_menu_integer(kLoadCaseMenu, number, load_state.last_case);
    if (choice < 0) return Step::kEnded;
    if (choice != 0) return Step::kBack;
    if (change) {
      if (load_case(number) != IPNONE) return Step::kDone;
      int_message(-7001, {number});
    } else if (case_in_range(number)) {
      if (number > kWarnedCase) {
        KRVMSG(-7027);
        MSGUSE(1);
      }
      return Step::kDone;
    }
    NEWTRY(1);
  }
}

// Checks that node may take a prescribed load: every degree of freedom that a component loads in
// the node's own system must be prescribed. typed are the components as given, given_in the
// transformation they are given in (IPNONE: global); a component loads a degree of freedom of
// the node when the rotation from the given system into the node's maps it onto that degree of
// freedom (an entry above the sine of the angle tolerance, so that the rounding of a rotation
// loads nothing).
bool prescribed_ok(int node, const LoadValues& typed, int given_in, double sine_tolerance) {
  int record = IPNONE;
  GNODIP(node, 0, kBoundaryCode, record);
  DofCodes codes{};
  if (record != IPNONE) {
    int number = 0, owner = IPNONE, chain = IPNONE;
    GBNDP(record, number, codes, owner, chain);
  }
  int own = IPNONE;
  GNODIP(node, 0, kTransformationCode, own);
  const bool same = own == given_in;
  const Rotation r = same ? kIdentity : transposed_product(rotation_of(own), rotation_of(given_in));
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t triple = i / 3 * 3;
    bool loaded = false;
    for (std::size_t j = 0; j < 3 && !loaded; ++j) {
      const std::size_t c = triple + j;
      if (typed[c] == 0.0F && typed[c + 6] == 0.0F) continue;
      const double entry = r[i % 3 + 3 * j];
      loaded = same ? i == c : std::fabs(entry) > sine_tolerance;
    }
    if (loaded && codes[i] != kPrescribedCode) return false;
  }
  return true;
}

// The sine of the angle tolerance (real parameter 204, degrees).
double sine_of_angle_tolerance() {
  float degrees = 0.0F;
  GETR(kAngleTolerance, degrees);
  return std::fabs(std::sin(static_cast<double>(degrees) * kPi / 180.0));
}

// Refuses node for a prescribed load with its triplets and -7011.
void refuse_prescribed(int node) {
  list_node_triplets(node);
  KRVMSG(-7011);
  MSGUSE(0);
}

// LOAD NODE, steps 5-7 after the nodes and the system: the components, then a load on every
// chosen node.
Step create_node_loads(int number, LoadSubtype subtype, const std::vector<int>& nodes, int given_in) {
  LoadValues typed{};
  int complex_kind = 0;
  for (;;) {
    bool all_zero = false;
    if (!LODINP(subtype, false, typed, complex_kind, all_zero)) return Step::kEnded;
    if (!all_zero) break;
    // No load: an input error. The components are taken back (the six values or twelve and the
    // complex answer) and asked again, which also ends a run of defaults (";") that would
    // otherwise come round to the same empty load for ever.
    retry(complex_kind == 0 ? 7 : 13);
    KRVMSG(-7012);
    MSGUSE(-1);
  }
  LoadValues global = typed;
  if (given_in != IPNONE) rotate_values(rotation_of(given_in), false, complex_kind, global);
  const double tolerance = sine_of_angle_tolerance();
  const std::array<std::int32_t, 1> key = {load_type(subtype)};
  int created = 0;
  for (int node : nodes) {
    if (subtype != LoadSubtype::kForce && !prescribed_ok(node, typed, given_in, tolerance)) {
      refuse_prescribed(node);
      continue;
    }
    int record = IPNONE, status = 0;
    NEWLOD(number, kNodeLoadKind, node, kNodeLoadIndexValues, key, integer_count(subtype), kValues, record,
           status);
    if (status != 0) return Step::kEnded;
    put_values(record, subtype, complex_kind, global);
    ++created;
  }
  int_message(-7004, {created}, 0);
  return Step::kDone;
}

// CHANGE LOAD NODE, steps 5-7: the load index, the present values of the first chosen node that
// has that load as the defaults, then the new values on every chosen node that has it.
Step change_node_loads(int number, LoadSubtype subtype, const std::vector<int>& nodes, int given_in) {
  int index = 0;
  if (!read_integer(kIndexPrompt, index)) return Step::kEnded;
  const int pointer = load_case(number);
  std::vector<std::pair<int, int>> loads;  // (node, record)
  for (int node : nodes) {
    const int record = find_load(node_head(pointer, node), subtype, index);
    if (record != IPNONE) loads.emplace_back(node, record);
  }
  if (loads.empty()) {
    KRVMSG(-7002);
    MSGUSE(-1);
    return Step::kDone;
  }
  LoadValues typed{};
  int complex_kind = 0;
  get_values(loads.front().second, typed, complex_kind);
  if (given_in != IPNONE) rotate_values(rotation_of(given_in), true, complex_kind, typed);
  bool all_zero = false;
  if (!LODINP(subtype, true, typed, complex_kind, all_zero)) return Step::kEnded;
  LoadValues global = typed;
  if (given_in != IPNONE) rotate_values(rotation_of(given_in), false, complex_kind, global);
  const double tolerance = sine_of_angle_tolerance();
  int changed = 0;
  for (const auto& [node, record] : loads) {
    if (subtype != LoadSubtype::kForce && !prescribed_ok(node, typed, given_in, tolerance)) {
      refuse_prescribed(node);
      continue;
    }
    put_values(record, subtype, complex_kind, global);
    ++changed;
  }
  int_message(-7005, {changed}, 0);
  return Step::kDone;
}

// LOAD NODE and CHANGE LOAD NODE: loads until END at the load-case menu; false when the command
// ended.
bool node_loads(bool change) {
  for (;;) {
    int number = 0;
    Step step = read_node_case(change, number);
    if (step == Step::kEnded) return false;
    if (step == Step::kBack) return true;
    load_state.last_case = number;

    Menu subtypes(kSubtypeMenu);
    subtypes.default_index = load_state.last_subtype;
    const int choice = subtypes.read();
    if (choice < 0) return false;
    if (choice == subtypes.count) continue;
    load_state.last_subtype = choice;
    const auto subtype = static_cast<LoadSubtype>(choice);

    NodeChoice choice_of_nodes;
    int given_in = IPNONE;
    step = which_nodes(choice_of_nodes);
    if (step == Step::kDone) step = read_system(given_in);
    if (step == Step::kEnded) return false;
    if (step == Step::kBack) continue;
    const std::vector<int> nodes = chosen_nodes(choice_of_nodes);
    step = change ? change_node_loads(number, subtype, nodes, given_in)
                  : create_node_loads(number, subtype, nodes, given_in);
    if (step == Step::kEnded) return false;
  }
}

// ---- Load-case combinations

// Assembly load cases low, low + step, ..., high; one number when not a group.
struct CaseRange {
  int low = 0;
  int high = 0;
  int step = 1;
  bool group = false;
  int words = 1;  // the words that gave it

  int count() const { return (high - low) / step + 1; }
};

// Reads one number of the group from menu number: kBack at END.
Step read_group_number(int number, int& value) {
  for (;;) {
    const int choice = read_menu_integer(number, value);
    if (choice < 0) return Step::kEnded;
    if (choice != 0) return Step::kBack;
    if (case_in_range(value)) return Step::kDone;
    NEWTRY(1);
  }
}

// GROUP: low, high and step until they make a range; kBack at an END.
Step read_group(CaseRange& range) {
  range.group = true;
  range.words = 4;
  for (;;) {
    Step step = read_group_number(kLowCaseMenu, range.low);
    if (step != Step::kDone) return step;
    for (;;) {
      step = read_group_number(kHighCaseMenu, range.high);
      if (step != Step::kDone) return step;
      if (range.high >= range.low) break;
      int_message(-610, {range.low, range.high});
      NEWTRY(1);
    }
    for (;;) {
      const int choice = read_menu_integer(kCaseStepMenu, range.step);
      if (choice < 0) return Step::kEnded;
      if (choice != 0) return Step::kBack;
      if (range.step > 0) break;
      KRVMSG(-7028);
      MSGUSE(-1);
      NEWTRY(1);
    }
    if ((range.high - range.low) % range.step == 0) return Step::kDone;
    retry(3);
    int_message(-609, {range.low, range.high, range.step});
  }
}

// Step 1: the assembly load case or group of load cases, none of which has a combination yet.
Step read_assembly_cases(CaseRange& range) {
  for (;;) {
    range = CaseRange{};
    const int choice = read_menu_integer(kCombinationCaseMenu, range.low);
    if (choice < 0) return Step::kEnded;
    if (choice == 0) {
      if (!case_in_range(range.low)) {
        NEWTRY(1);
        continue;
      }
      range.high = range.low;
    } else if (choice == kGroup) {
      const Step step = read_group(range);
      if (step == Step::kEnded) return step;
      if (step == Step::kBack) continue;
    } else {
      return Step::kBack;
    }
    int defined = 0;
    for (int k = 0; k < range.count() && defined == 0; ++k)
      if (has_combination(range.low + k * range.step)) defined = range.low + k * range.step;
    if (defined == 0) return Step::kDone;
    retry(range.words);
    int_message(-601, {defined});
  }
}

// The included instance of an entry: its type and index (an element of the assembly, -602
// otherwise) and its superelement element.
Step read_lower_instance(int& type, int& index, int& element) {
  for (;;) {
    int choice = read_menu_integer(kLowerTypeMenu, type);
    if (choice < 0) return Step::kEnded;
    if (choice != 0) return Step::kBack;
    choice = read_menu_integer(kLowerIndexMenu, index);
    if (choice < 0) return Step::kEnded;
    if (choice != 0) continue;  // END: the type again
    GIPEL(type, index, element);
    if (element != IPNONE) return Step::kDone;
    retry(2);
    int_message(-602, {type, index});
  }
}

// The lower load cases of an entry: one, or for a group the lowest and the step in the lower
// numbering (the assembly's step when none is given); words the words that gave them.
Step read_lower_cases(const CaseRange& range, int& lowest, int& step, int& words) {
  step = range.step;
  words = 1;
  const int choice = read_menu_integer(range.group ? kLowestLowerMenu : kLowerCaseMenu, lowest);
  if (choice < 0) return Step::kEnded;
  if (choice != 0) return Step::kBack;
  if (!range.group) return Step::kDone;
  for (;;) {
    const int alternative = Menu(kLowerStepChoiceMenu).read();
    if (alternative < 0) return Step::kEnded;
    words = 2;
    if (alternative != kStep) return Step::kDone;
    for (;;) {
      const int answer = read_menu_integer(kLowerStepMenu, step);
      if (answer < 0) return Step::kEnded;
      if (answer != 0) break;  // END: the step question again
      words = 3;
      if (step > 0) return Step::kDone;
      KRVMSG(-7028);
      MSGUSE(-1);
      NEWTRY(1);
    }
  }
}

// Looks the lower load cases up in superelement (type, index): the number missing and the first of
// them; its level. status a database status.
void look_up_lower_cases(int assembly, int type, int index, int lowest, int step, int count, int& missing,
                         int& first_missing, int& level, int& status) {
  missing = 0;
  first_missing = 0;
  level = 1;
  int pointer = IPNONE;
  GIPASU(type, index, pointer, status);
  if (status != 0) return;
  if (pointer != IPNONE) GASUDT(pointer, kLevelItem, level, status);
  if (status != 0) return;
  CURSEL(type, 0, status);
  if (status != 0) return;
  for (int k = 0; k < count; ++k) {
    const int number = lowest + k * step;
    if (load_case(number) != IPNONE) continue;
    if (missing++ == 0) first_missing = number;
  }
  CURSEL(assembly, 0, status);
}

// Step 2-4 for one included instance: its lower load cases and the factor, then one entry per
// assembly load case of the range. kBack at END for the instance.
Step combination_entry(int assembly, const CaseRange& range) {
  int type = 0, index = 0, element = IPNONE;
  Step step = read_lower_instance(type, index, element);
  if (step != Step::kDone) return step;
  int lowest = 0, lower_step = 1;
  for (;;) {
    int words = 1;
    step = read_lower_cases(range, lowest, lower_step, words);
    if (step == Step::kEnded) return step;
    if (step == Step::kBack) return Step::kDone;
    int missing = 0, first_missing = 0, level = 1, status = 0;
    look_up_lower_cases(assembly, type, index, lowest, lower_step, range.count(), missing, first_missing,
                        level, status);
    if (status != 0) return Step::kEnded;
    if (missing == 0) break;
    if (level > 1) {
      retry(words);
      int_message(-603, {first_missing, type});
      continue;
    }
    if (range.group)
      int_message(-611, {missing}, 1);
    else
      int_message(-606, {first_missing}, 1);
    break;
  }
  float factor = 0.0F;
  const int choice = read_menu_real(kFactorMenu, factor);
  if (choice < 0) return Step::kEnded;
  if (choice != 0) return Step::kDone;
  for (int k = 0; k < range.count(); ++k) {
    int record = IPNONE, status = 0;
    NEWLOD(range.low + k * range.step, kElementLoadKind, element, 1, {}, 1, 1, record, status);
    if (status != 0) return Step::kEnded;
    const std::array<std::int32_t, 1> lower = {lowest + k * lower_step};
    const std::array<float, 1> reals = {factor};
    PLODAR(record, 1, lower, 1, reals);
  }
  return Step::kDone;
}

// LOAD COMBINATION: assembly load cases until END; false when the command ended.
bool combinations() {
  int status = 0;
  const int assembly = current_type(status);
  if (status != 0) return false;
  for (;;) {
    CaseRange range;
    Step step = read_assembly_cases(range);
    if (step == Step::kEnded) return false;
    if (step == Step::kBack) return true;
    do {
      step = combination_entry(assembly, range);
    } while (step == Step::kDone);
    if (step == Step::kEnded) return false;
  }
}

// ---- Load assembly

// One entry of a location: an occurrence of a superelement (type, index) and its third word.
struct Occurrence {
  int type = 0;
  int index = 0;
  int third = 0;
};

// A location that a name selects: its name text and its entries, outermost first.
struct Located {
  std::string name;
  std::vector<Occurrence> chain;
};

// The text of a name record, trimmed.
std::string name_text(int name) {
  std::string text(kLocationNameWidth, ' ');
  int length = 0;
  GDANAM(name, text, length);
  return std::string(fixtext::trim(text));
}

// The locations of the current superelement whose names the name (with wildcards when wildcard)
// selects, in name order.
std::vector<Located> find_locations(const std::string& pattern, bool wildcard) {
  std::vector<std::pair<int, int>> found;  // (name record, location)
  int owner_type = 0, owner = IPNONE;
  if (!wildcard) {
    int name = IPNONE;
    bool exists = false;
    if (!pattern.empty()) GPENAM(pattern, static_cast<int>(pattern.size()), name, exists);
    if (exists) GNAMP(name, owner_type, owner);
    if (exists && owner_type == TYPSOC && owner != IPNONE) found.emplace_back(name, owner);
  } else {
    int name = IPNONE;
    for (GFINAM(name); name != IPNONE; GNXNAM(name, name)) {
      GNAMP(name, owner_type, owner);
      if (owner_type == TYPSOC && owner != IPNONE && WLDCMP(name_text(name), pattern))
        found.emplace_back(name, owner);
    }
  }
  std::vector<Located> located;
  for (const auto& [name, location] : found) {
    Located l{name_text(name), {}};
    int n = 0;
    GNUSOC(location, n);
    for (int i = 1; i <= n; ++i) {
      Occurrence o;
      GSUSOC(location, i, o.type, o.index, o.third);
      l.chain.push_back(o);
    }
    located.push_back(std::move(l));
  }
  std::stable_sort(located.begin(), located.end(),
                   [](const Located& a, const Located& b) { return a.name < b.name; });
  return located;
}

// Reads location names until one selects a location; false when the command ended.
bool read_locations(std::vector<Located>& located) {
  for (;;) {
    std::string field(kLocationNameWidth, ' ');
    int length = 0;
    bool wildcard = false;
    NAMINP(kLocationPrompt, "", 2, field, length, wildcard);
    if (TRMNAT()) return false;
    const std::string name(fixtext::trim(field.substr(0, static_cast<std::size_t>(std::max(length, 0)))));
    located = find_locations(name, wildcard);
    if (!located.empty()) return true;
    MSGPUT("The name " + name + " does not exist");
    MSGPUT("Please give a new name");
    MSGUSE(1);
    NEWTRY(1);
  }
}

// The stop for an occurrence of a location that the model does not hold.
[[noreturn]] void missing_occurrence(const Occurrence& o) {
  MSGPUT("Superelement occurrence does not exist.");
  MSGPUT("Sel: $$$$$$, idx: $$$$$$, as $$$$$$");
  MSGINT(o.type);
  MSGINT(o.index);
  MSGINT(o.third);
  MSGUSE(-1);
  SYSERR("LOADAS");
}

// The instance number under which occurrence o's superelement element is kept in its upper
// superelement (upper, or the assembly for nullptr). The assembly's occurrences are its own
// instances; a deeper occurrence may name a copy of the upper superelement's instances (when the
// upper one is included more than once), which is traced back to the upper superelement's own
// instance. An occurrence that is not a child of its upper occurrence stops.
int element_instance(const Occurrence* upper, const Occurrence& o, int& status) {
  if (upper == nullptr) return o.index;
  int upper_pointer = IPNONE, pointer = IPNONE, parent = IPNONE;
  GIPASU(upper->type, upper->index, upper_pointer, status);
  if (status == 0 && upper_pointer != IPNONE) GIPASU(o.type, o.index, pointer, status);
  if (status == 0 && pointer != IPNONE) PARASU(pointer, parent, status);
  if (status != 0) return 0;
  if (upper_pointer == IPNONE || pointer == IPNONE || parent != upper_pointer) missing_occurrence(o);
  int prototype = 0, actual = o.index;
  REFASU(false, upper->type, upper->index, o.type, prototype, actual, status);
  return prototype;
}

// The first load-case number above the current superelement's count of load cases that is free.
int free_case_number() {
  int count = 0;
  CNTLOD(kCaseCount, count);
  int number = count + 1;
  while (load_case(number) != IPNONE) ++number;
  return number;
}

// Reports one load that the load assembly created.
void report_created(int upper_type, const Occurrence& o, int upper_case, int lower_case, float factor) {
  MSGPUT("Creating load in superelement $$$$$$");
  MSGPUT("From superelement $$$$$ index $$$$$$$");
  MSGPUT("load case $$$$$ from loadcase $$$$$$");
  MSGPUT("Load factor $$$$.$$");
  MSGPUT("");
  MSGINT(upper_type);
  MSGINT(o.type);
  MSGINT(o.index);
  MSGINT(upper_case);
  MSGINT(lower_case);
  MSGREA(factor);
  MSGUSE(0);
}

// The chain of one location, innermost occurrence first: in each upper superelement a load of the
// occurrence's superelement element that refers to the load case below (s with factor f at the
// innermost level, else the load case made at the level below with factor 1), in assembly load
// case r at the top and in a new load case below it. false after a database status.
bool load_chain(int assembly, int r, int s, float f, const Located& location) {
  int lower = s;
  float factor = f;
  for (std::size_t i = location.chain.size(); i-- > 0;) {
    const Occurrence& o = location.chain[i];
    const Occurrence* upper = i > 0 ? &location.chain[i - 1] : nullptr;
    const int upper_type = upper != nullptr ? upper->type : assembly;
    int status = 0;
    const int instance = element_instance(upper, o, status);
    if (status == 0) CURSEL(upper_type, 0, status);
    if (status != 0) return false;
    int element = IPNONE;
    GIPEL(o.type, instance, element);
    if (element == IPNONE) missing_occurrence(o);
    const int upper_case = upper != nullptr ? free_case_number() : r;
    int record = IPNONE;
    NEWLOD(upper_case, kElementLoadKind, element, 1, {}, 1, 1, record, status);
    if (status != 0) return false;
    const std::array<std::int32_t, 1> integers = {lower};
    const std::array<float, 1> reals = {factor};
    PLODAR(record, 1, integers, 1, reals);
    report_created(upper_type, o, upper_case, lower, factor);
    lower = upper_case;
    factor = 1.0F;
  }
  int status = 0;
  CURSEL(assembly, 0, status);
  return status == 0;
}

// The LOAD ASSEMBLY dialogue with the assembly current; false when the command ended.
bool load_assembly_dialogue(int assembly) {
  for (;;) {
    int r = 0;
    const int choice = read_menu_integer(kAssemblyCaseMenu, r);
    if (choice < 0) return false;
    if (choice != 0) return true;
    if (!case_in_range(r)) {
      NEWTRY(1);
      continue;
    }
    for (;;) {
      const int action = Menu(kLoadAssemblyMenu).read();
      if (action < 0) return false;
      if (action != kIncludeLoad) break;
      std::vector<Located> located;
      if (!read_locations(located)) return false;
      int s = 0;
      int answer = read_menu_integer(kIncludedCaseMenu, s);
      if (answer < 0) return false;
      if (answer != 0) continue;
      float f = 0.0F;
      answer = read_menu_real(kFactorMenu, f);
      if (answer < 0) return false;
      if (answer != 0) continue;
      for (const Located& location : located)
        if (!load_chain(assembly, r, s, f, location)) return false;
    }
  }
}

// LOAD ASSEMBLY; false when the command ended.
bool load_assembly() {
  int status = 0;
  const int assembly = current_type(status);
  if (status != 0) return false;
  const bool going_on = load_assembly_dialogue(assembly);
  CURSEL(assembly, 0, status);
  return going_on && status == 0;
}

// ---- DELETE LOAD

// Asks CONFIRM DELETION; true for YES. ended is set when the command ended.
bool confirmed(bool& ended) {
  const int choice = Menu(kConfirmMenu).read();
  ended = choice < 0;
  return choice == kYes;
}

// DELETE LOAD COMBINATION of load case number: every combination entry, after the confirmation.
Step delete_combinations(int number) {
  if (!has_combination(number)) {
    int_message(-605, {number});
    NEWTRY(1);
    return Step::kDone;
  }
  bool ended = false;
  if (!confirmed(ended)) return ended ? Step::kEnded : Step::kDone;
  // Deleting the last record of the load case deletes the load case too.
  for (;;) {
    const int pointer = load_case(number);
    if (pointer == IPNONE) break;
    int head = IPNONE, record = IPNONE;
    GLCAIP(pointer, kElementLoadCode, head);
    if (head == IPNONE) break;
    GIPLDF(head, record);
    if (record == IPNONE) SYSERR("DLOADC");  // a head without load data
    DELLOD(record);
  }
  return Step::kDone;
}

// DELETE LOAD NODE of load case number: the subtype, the nodes and the index, then the matching
// loads of the chosen nodes. kBack at END of the subtype menu.
Step delete_node_loads(int number) {
  int nodes = 0, keys = 0;
  CNTNOD(nodes, keys);
  if (nodes == 0) {
    KRVMSG(-213);
    MSGUSE(-1);
    NEWTRY(1);
    return Step::kDone;
  }
  const Menu subtypes(kDeleteSubtypeMenu);
  DEFOFF();
  const int choice = subtypes.read();
  if (choice < 0) return Step::kEnded;
  if (choice == subtypes.count) return Step::kBack;
  bool ended = false;
  const bool all = choice == kAllSubtypes;
  if (all && !confirmed(ended)) return ended ? Step::kEnded : Step::kDone;
  // FORCE, PRESCRIBED-DISPLACEMENT and PRESCRIBED-ACCELERATION follow ALL.
  const auto subtype = static_cast<LoadSubtype>(all ? 1 : choice - 1);
  NodeChoice choice_of_nodes;
  const Step step = which_nodes(choice_of_nodes);
  if (step != Step::kDone) return step == Step::kEnded ? step : Step::kDone;
  int index = 0;  // 0: every index
  if (!all) {
    const int answer = read_menu_integer(kDeleteIndexMenu, index);
    if (answer < 0) return Step::kEnded;
    if (answer == kAllIndices) {
      index = 0;
      if (!confirmed(ended)) return ended ? Step::kEnded : Step::kDone;
    }
  }

  int deleted = 0;
  int pointer = load_case(number);
  for (int node : chosen_nodes(choice_of_nodes)) {
    if (pointer == IPNONE) break;
    const int head = node_head(pointer, node);
    if (head == IPNONE) continue;
    std::vector<int> records;
    if (index > 0) {
      const int record = find_load(head, subtype, index);
      if (record != IPNONE) records.push_back(record);
    } else {
      int record = IPNONE;
      for (GIPLDF(head, record); record != IPNONE; GNXLOD(record, record))
        if (all || load_matches(record, subtype)) records.push_back(record);
    }
    for (int record : records) DELLOD(record);
    deleted += static_cast<int>(records.size());
    // The load case goes with its last load.
    if (!records.empty()) pointer = load_case(number);
  }
  if (deleted > 0)
    int_message(-7014, {deleted}, 0);
  else
    int_message(-7015, {}, 0);
  return Step::kDone;
}

}  // namespace

const LoadCommandState& load_command_state() {
  return load_state;
}

// LOAD and CHANGE LOAD: the top menu until END.
void LOADCM(bool change) {
  const Menu menu(change ? kChangeLoadMenu : kLoadMenu);
  for (;;) {
    const int choice = menu.read();
    if (choice < 0 || choice == menu.count) return;
    bool going_on = true;
    if (choice == (change ? kChangeNode : kNode))
      going_on = node_loads(change);
    else if (choice == kCombination)
      going_on = combinations();
    else if (choice == kAssembly)
      going_on = load_assembly();
    if (!going_on) return;
  }
}

// LOAD ASSEMBLY.
void LOADAS() {
  load_assembly();
}

// DELETE LOAD: the load cases of COMBINATION or NODE until END.
void DLOADC(int /*input_mode*/) {
  const Menu menu(kDeleteLoadMenu);
  for (;;) {
    const int choice = menu.read();
    if (choice < 0 || choice == menu.count) return;
    for (;;) {
      int number = 0;
      const int answer = read_menu_integer(kDeleteCaseMenu, number);
      if (answer < 0) return;
      if (answer != 0) break;
      if (load_case(number) == IPNONE) {
        int_message(-604, {number});
        NEWTRY(1);
        continue;
      }
      const Step step = choice == kCombination ? delete_combinations(number) : delete_node_loads(number);
      if (step == Step::kEnded) return;
      if (step == Step::kBack) break;
    }
  }
}

// The components of a node load.
bool LODINP(LoadSubtype subtype, bool change, LoadValues& values, int& complex_kind, bool& all_zero) {
  static constexpr std::array<std::string_view, 3> kAxes = {"X", "Y", "Z"};
  // The prompt of the translations; the rotations' is one further, the imaginary ones two and the
  // phase angles four.
  const int base = subtype == LoadSubtype::kForce          ? -7001
                   : subtype == LoadSubtype::kDisplacement ? -7007
                                                           : -7013;
  if (!change) {
    values.fill(0.0F);
    complex_kind = 0;
  }
  auto read_six = [&](int first_prompt, std::size_t offset) {
    for (std::size_t part = 0; part < 2; ++part)
      for (std::size_t axis = 0; axis < 3; ++axis) {
        float& value = values[offset + 3 * part + axis];
        const std::string prompt = prompt_with(first_prompt - static_cast<int>(part), kAxes[axis]);
        if (!read_real(prompt, value, value)) return false;
      }
    return true;
  };
  if (!read_six(base, 0)) return false;
  Menu complex(kComplexMenu);
  if (change)
    complex.default_index = complex_kind == 1 ? kImaginary : complex_kind == 2 ? kPhaseAngle : kComplexEnd;
  const int choice = complex.read();
  if (choice < 0) return false;
  if (choice == kImaginary || choice == kPhaseAngle) {
    if (!read_six(base - (choice == kImaginary ? 2 : 4), 6)) return false;
    complex_kind = choice;
  } else {
    std::fill(values.begin() + 6, values.end(), 0.0F);
    complex_kind = 0;
  }
  all_zero = std::all_of(values.begin(), values.end(), [](float v) { return v == 0.0F; });
  return true;
}

void reset_loadcmd() {
  load_state = LoadCommandState{};
}

}  // namespace korval
