// Node input and node selection: NODINP, PNTINP, SELNOD and NAMINP.
#include "assembly/nodesel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "assembly/dialogue.h"
#include "assembly/menu.h"
#include "assembly/params.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "picture/picture.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/numbra.h"

namespace korval {

namespace {

// Program parameters read here.
constexpr int kLargestNumber = 118;
constexpr int kAngleTolerance = 204;

// Dialogue numbers.
constexpr int kNodePrompt = -5102;  // then -5103 and -5104 for index and node
constexpr int kMoreNodesPrompt = -5104;
constexpr int kLastNodePrompt = -5105;
constexpr int kStepPrompt = -5106;
constexpr int kSetNamePrompt = -5125;
constexpr int kCoordinatePrompt = -5202;
constexpr int kSelectMenu = -108;
constexpr int kGlobalPointMenu = -120;
constexpr int kLocalPointMenu = -128;
constexpr int kLineMenu = -121;
constexpr int kPlaneMenu = -122;

// Alternatives of the SELECT NODES menu.
enum SelectAlternative {
  kSingle = 1,
  kGroup,
  kLine,
  kPlane,
  kVolume,
  kAll,
  kUseSystem,
  kGlobal,
  kSet,
  kList,
  kEnd,
};

// Alternatives of the point, line and plane menus.
constexpr int kNodePoint = 1;
constexpr int kCoordinatePoint = 2;
constexpr int kSegment = 1;
constexpr int kThreePoints = 1;

// Words a refused answer takes back: a point is its menu word and three more.
constexpr int kPointWords = 4;

// Instance-tree codes: the first-child link and the type, index and level items.
constexpr int kFirstChild = 302;
constexpr int kTypeItem = 204;
constexpr int kIndexItem = 205;
constexpr int kLevelItem = 312;

// The node of a node-pointer entry.
constexpr int kEntryNode = 5;

// Picking in the graphics window.
constexpr int kPickNodes = 10;
constexpr int kPickSets = 170;
constexpr int kPickOn = -1;
constexpr int kPickOff = 0;

// Widths of the names of coordinate systems and sets.
constexpr int kSystemNameWidth = 64;
constexpr int kSetNameWidth = 64;

constexpr float kPi = 3.1415927F;

// The largest superelement type, index and node number (program parameter 118).
int largest_number() {
  int value = 0;
  return GETI(kLargestNumber, value);
}

// Issues a message whose fields take the given integers, with the default severity.
void int_message(int number, std::initializer_list<int> values, int severity = -1) {
  KRVMSG(number);
  for (int v : values) MSGINT(v);
  MSGUSE(severity);
}

// Issues message -209 for a triplet without a node.
void missing_node(const NodeKey& triplet) {
  int_message(-209, {triplet[0], triplet[1], triplet[2]});
}

// Issues a literal message with severity 1.
void literal_message(std::string_view text) {
  MSGPUT(text);
  MSGUSE(1);
}

// Reads an integer answer to prompt number, with default_value offered when with_default; false
// when the command ended.
bool read_number(int number, bool with_default, int default_value, int& value) {
  if (!with_default) return read_integer(number, value);
  const std::string prompt = prompt_text(number);
  value = default_value;
  NXTINT(value, default_value, prompt);
  return !TRMNAT();
}

// Reads an alternative of list or an integer in its place; the alternative (0 for an integer, then
// in value), or -1 when the command ended.
int read_alternative_or_number(std::string_view prompt, std::span<const std::string> list, int default_index,
                               int& value) {
  INTON();
  int choice = default_index;
  NXTALT(choice, default_index, prompt, list);
  if (TRMNAT()) return -1;
  if (choice == 0) value = ALTINT();
  return choice;
}

// Picking of nodes on or off (with the filter cleared).
void pick_nodes(bool on) {
  PCKVAL(kPickNodes, on ? kPickOn : kPickOff);
  if (on) PCKFLT(false, "", "");
}

// The default type and index of NODINP: the instance reached from (ref_type, 1) by first children.
void default_instance(int ref_type, int& type, int& index, int& status) {
  type = ref_type;
  index = 1;
  int pointer = IPNONE;
  GIPASU(ref_type, 1, pointer, status);
  if (status != 0 || pointer == IPNONE) return;
  for (;;) {
    int child = IPNONE;
    GASUIP(pointer, kFirstChild, child, status);
    if (status != 0) return;
    if (child == IPNONE) break;
    pointer = child;
  }
  GASUDT(pointer, kTypeItem, type, status);
  if (status == 0) GASUDT(pointer, kIndexItem, index, status);
}

// Reads the type answer of NODINP in its mode: false when the command ended. choice is the
// alternative given in place of a type (0 none); words the number of words read.
bool read_type(int prompt, int mode, int default_type, int& type, int& choice, int& words) {
  static const std::array<std::string, 1> end_list = {"END"};
  static const std::array<std::string, 2> force_list = {"FORCE-TO-SUPER", "END"};
  static const std::array<std::string, 1> close_list = {")"};
  const std::string text = prompt_text(prompt);
  words = 1;
  choice = 0;
  std::span<const std::string> list;
  if (mode == 1) list = end_list;
  if (mode == 2) list = force_list;
  if (mode == 3) list = close_list;
  if (!list.empty()) {
    choice = read_alternative_or_number(text, list, static_cast<int>(list.size()), type);
    if (choice < 0) return false;
    if (choice != 1 || mode != 2) return true;
    words = 2;  // FORCE-TO-SUPER: the type follows
  }
  type = default_type;
  NXTINT(type, default_type, text);
  return !TRMNAT();
}

// Transforms global coordinates into the system of kind (see nodesel.h).
void to_system(int kind, std::span<const float> matrix, float tolerance, std::span<const float> global,
               std::span<float> out) {
  if (kind != 1 && kind != 2) {
    std::copy_n(global.begin(), 3, out.begin());
    return;
  }
  std::array<float, 3> p{};
  for (std::size_t r = 0; r < 3; ++r)
    p[r] = matrix[r] * global[0] + matrix[r + 3] * global[1] + matrix[r + 6] * global[2] + matrix[r + 9];
  if (kind == 1) {
    std::copy(p.begin(), p.end(), out.begin());
    return;
  }
  float angle = 0.0F, radius = 0.0F;
  POLANG(std::span<const float>(p.data(), 2), tolerance, angle, radius);
  out[0] = radius;
  out[1] = angle;
  out[2] = p[2];
}

// Reads one point of PNTINP through menu; the alternative chosen, or -1 when the command ended.
int read_point(const Menu& menu, int kind, float tolerance, std::span<const float> matrix, std::span<float> point) {
  for (;;) {
    const int choice = menu.read();
    if (choice < 0) return -1;
    std::array<float, 3> global{};
    if (choice == kNodePoint) {
      int node = IPNONE, key = IPNONE, alternative = 0, status = 0;
      NodeKey triplet{};
      NODINP(kNodePrompt, 0, true, 0, node, key, triplet, alternative, status);
      if (TRMNAT()) return -1;
      if (status != 0) {
        // PNTINP has no status of its own: a failing database ends the command.
        ENDCOM();
        return -1;
      }
      if (node == IPNONE) {
        NEWTRY(kPointWords);
        continue;
      }
      GNODCO(node, global);
    } else if (choice == kCoordinatePoint) {
      for (std::size_t i = 0; i < 3; ++i) {
        if (!read_real(prompt_with(kCoordinatePrompt, std::string_view("XYZ").substr(i, 1)), 0.0F, global[i]))
          return -1;
      }
    } else {
      // Local coordinates, stored as typed (a cylindrical angle in radians).
      static const std::array<const char*, 3> cartesian = {"X", "Y", "Z"};
      static const std::array<const char*, 3> cylindrical = {"R", "FI", "Z"};
      for (std::size_t i = 0; i < 3; ++i) {
        const char* name = kind == 2 ? cylindrical[i] : cartesian[i];
        if (!read_real(std::string(name) + "-COORDINATE", 0.0F, point[i])) return -1;
      }
      if (kind == 2) point[1] = point[1] / 180.0F * kPi;
      return choice;
    }
    to_system(kind, matrix, tolerance, global, point);
    return choice;
  }
}

// The working state of one SELECT NODES dialogue.
struct Selection {
  int tag_number = 0;
  int tag_value = 0;
  int count = 0;
  int type = 0;  // the current superelement
  int kind = kGlobalSystem;
  TransformationMatrix matrix{};
  float tolerance = 0.0F;

  // Gives node the tag value and counts it when its tag changes.
  void mark(int node) {
    int tag = 0;
    GNODTG(node, tag_number, tag);
    if (tag == tag_value) return;
    PNODTG(node, tag_number, tag_value);
    ++count;
  }

  // The node's coordinates in the system in use.
  std::array<float, 3> position(int node) const {
    std::array<float, 3> global{}, local{};
    GNODCO(node, global);
    to_system(kind, matrix, tolerance, global, local);
    return local;
  }

  // Reads count points in the system in use; false when the command ended.
  bool points(int n, std::span<float> out) const {
    PNTINP(n, 3, tolerance, kind, matrix, out.first(static_cast<std::size_t>(3 * n)));
    return !TRMNAT();
  }
};

// Calls visit with every node of the current superelement in storage order.
template <typename Visit>
void for_each_node(Visit visit) {
  int node = IPNONE;
  GFINOD(node);
  while (node != IPNONE) {
    visit(node);
    int next = IPNONE;
    GNXNOD(node, next);
    node = next;
  }
}

// How an alternative of the SELECT NODES menu ended.
enum class Outcome {
  kAgain,  // the menu is offered again
  kDone,   // the selection ends with its count (END, ALL)
  kEnded,  // the selection ends without a message (an ended command, a database status, no set)
};

// SINGLE: one node, then further node numbers of its instance until END.
Outcome select_single(Selection& s) {
  int node = IPNONE, key = IPNONE, choice = 0, status = 0;
  NodeKey triplet{};
  NODINP(kNodePrompt, 0, true, s.type, node, key, triplet, choice, status);
  if (TRMNAT() || status != 0) return Outcome::kEnded;
  if (node == IPNONE) {
    NEWTRY(kPointWords);
    return Outcome::kAgain;
  }
  s.mark(node);
  static const std::array<std::string, 1> end_list = {"END"};
  const std::string prompt = prompt_text(kMoreNodesPrompt);
  const int largest = largest_number();
  for (;;) {
    int number = 0;
    const int answer = read_alternative_or_number(prompt, end_list, 1, number);
    if (answer < 0) return Outcome::kEnded;
    if (answer == 1) return Outcome::kAgain;
    if (number < 1 || number > largest) {
      int_message(-201, {largest});
      NEWTRY(1);
      continue;
    }
    triplet[2] = number;
    SRCNPT(triplet, key);
    if (key == IPNONE) {
      missing_node(triplet);
      NEWTRY(1);
      continue;
    }
    GNPTIP(key, kEntryNode, node);
    s.mark(node);
  }
}

// Reads an integer of prompt number in range (the refusal: message -201 with largest, or -211 for
// a step); false when the command ended.
bool read_checked(int number, bool step, int& value) {
  const int largest = largest_number();
  for (;;) {
    if (!read_number(number, step, 1, value)) return false;
    if (step ? value != 0 && value >= -largest && value <= largest : value >= 1 && value <= largest) return true;
    if (step)
      int_message(-211, {largest, largest});
    else
      int_message(-201, {largest});
    NEWTRY(1);
  }
}

// GROUP: the nodes first, first + step, ... up to last of one superelement instance.
Outcome select_group(Selection& s) {
  int node = IPNONE, key = IPNONE, choice = 0, status = 0;
  NodeKey triplet{};
  NODINP(kNodePrompt, 0, true, s.type, node, key, triplet, choice, status);
  if (TRMNAT() || status != 0) return Outcome::kEnded;
  int last = 0, step = 0;
  if (!read_checked(kLastNodePrompt, false, last) || !read_checked(kStepPrompt, true, step)) return Outcome::kEnded;
  const std::int64_t first = triplet[2];
  const bool leads = (step > 0 && first <= last) || (step < 0 && first >= last);
  const std::int64_t n = leads ? (last - first) / step + 1 : 0;
  const int before = s.count;
  int nodes = 0, keys = 0;
  CNTNOD(nodes, keys);
  if (static_cast<std::int64_t>(3.0 * keys) < n) {
    // Fewer keys than numbers: every key is tested once.
    const std::int64_t low = std::min<std::int64_t>(first, last), high = std::max<std::int64_t>(first, last);
    int entry = IPNONE;
    GIPNDF(entry);
    while (entry != IPNONE) {
      NodeKey k{};
      GNPTKY(entry, k);
      if (k[0] == triplet[0] && k[1] == triplet[1] && k[2] >= low && k[2] <= high && (k[2] - first) % step == 0) {
        GNPTIP(entry, kEntryNode, node);
        s.mark(node);
      }
      int next = IPNONE;
      GIPNPN(entry, next);
      entry = next;
    }
  } else {
    for (std::int64_t i = 0; i < n; ++i) {
      triplet[2] = static_cast<std::int32_t>(first + i * step);
      SRCNPT(triplet, key);
      if (key == IPNONE) continue;
      GNPTIP(key, kEntryNode, node);
      s.mark(node);
    }
  }
  if (s.count == before) {
    KRVMSG(-213);
    MSGUSE(0);
  }
  return Outcome::kAgain;
}

// LINE: the nodes within the tolerance of the line (or segment) through two points.
Outcome select_line(Selection& s) {
  const int behaviour = Menu(kLineMenu).read();
  if (behaviour < 0) return Outcome::kEnded;
  std::array<float, 6> p{};
  const std::span<const float> a(p.data(), 3), b(p.data() + 3, 3);
  for (;;) {
    if (!s.points(2, p)) return Outcome::kEnded;
    if (DISTPT(a, b, 3) > s.tolerance) break;
    KRVMSG(-218);
    MSGUSE(-1);
    // Both points go back, so that the command log keeps only the points that stood.
    NEWTRY(2 * kPointWords);
  }
  for_each_node([&](int node) {
    const std::array<float, 3> x = s.position(node);
    std::array<float, 3> foot{};
    float distance = 0.0F, parameter = 0.0F;
    PRJLIN(x, a, b, 3, foot, distance, parameter);
    if (distance <= s.tolerance && (behaviour != kSegment || (parameter >= 0.0F && parameter <= 1.0F))) s.mark(node);
  });
  return Outcome::kAgain;
}

// PLANE: the nodes within the tolerance of the plane through three points, or through a point
// normal to the direction towards a second.
Outcome select_plane(Selection& s) {
  std::array<float, 4> plane{};
  for (;;) {
    const int definition = Menu(kPlaneMenu).read();
    if (definition < 0) return Outcome::kEnded;
    s.tolerance = GETTOL();
    float angle_tolerance = 0.0F;
    GETR(kAngleTolerance, angle_tolerance);
    std::array<float, 9> p{};
    const std::span<const float> p1(p.data(), 3), p2(p.data() + 3, 3), p3(p.data() + 6, 3);
    bool flag = false;
    if (definition == kThreePoints) {
      if (!s.points(3, p)) return Outcome::kEnded;
      PLN3PT(p1, p2, p3, s.tolerance, std::fabs(std::sin(angle_tolerance * 2.0F * kPi / 360.0F)), flag, plane);
    } else {
      if (!s.points(2, p)) return Outcome::kEnded;
      PLNNRM(p1, p2, s.tolerance, flag, plane);
    }
    if (flag) break;
    KRVMSG(-219);
    MSGUSE(-1);
    NEWTRY(definition == kThreePoints ? 3 * kPointWords + 1 : 2 * kPointWords + 1);
  }
  for_each_node([&](int node) {
    const std::array<float, 3> x = s.position(node);
    std::array<float, 3> foot{};
    float distance = 0.0F;
    int side = 0;
    PRJPLN(x, plane, 3, foot, distance, side);
    if (distance <= s.tolerance) s.mark(node);
  });
  return Outcome::kAgain;
}

// VOLUME: the nodes inside the box of two corners, bounds included.
Outcome select_volume(Selection& s) {
  std::array<float, 3> low{}, high{};
  for (;;) {
    std::array<float, 6> p{};
    if (!s.points(2, p)) return Outcome::kEnded;
    int degenerate = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      low[i] = std::min(p[i], p[i + 3]);
      high[i] = std::max(p[i], p[i + 3]);
      if (high[i] - low[i] <= s.tolerance) ++degenerate;
    }
    if (degenerate == 0) break;
    static const std::array<const char*, 3> shapes = {"PLANE", "LINE", "POINT"};
    KRVMSG(-217);
    MSGTXT(shapes[static_cast<std::size_t>(degenerate - 1)]);
    MSGUSE(-1);
    NEWTRY(2 * kPointWords);
  }
  for_each_node([&](int node) {
    const std::array<float, 3> x = s.position(node);
    for (std::size_t i = 0; i < 3; ++i)
      if (x[i] < low[i] || x[i] > high[i]) return;
    s.mark(node);
  });
  return Outcome::kAgain;
}

// USE-COORDINATE-SYSTEM: a named transformation of kind 1, 2 or 3 becomes the system in use.
Outcome use_system(Selection& s) {
  const int transformation_type = pg_layouts().transformation.type;
  for (;;) {
    std::string name(kSystemNameWidth, ' ');
    int length = 0;
    NXTTXT(name, length, " ", "Give name of coordinate system", kSystemNameWidth);
    if (TRMNAT()) return Outcome::kEnded;
    int record = IPNONE;
    bool found = false;
    if (length > 0) GPENAM(name, length, record, found);
    if (!found) {
      literal_message("Name not defined");
      NEWTRY(1);
      continue;
    }
    int owner_type = 0, owner = IPNONE, kind = 0;
    GNAMP(record, owner_type, owner);
    if (owner_type == transformation_type && owner != IPNONE) GTRNKD(owner, kind);
    if (kind < 1 || kind > 3) {
      literal_message("Not a coordinate system");
      NEWTRY(1);
      continue;
    }
    TransformationMatrix local_to_global{};
    int number = 0;
    GTRNP(owner, number, local_to_global);
    INVTRN(local_to_global, s.matrix);
    s.kind = kind;
    return Outcome::kAgain;
  }
}

// SET: every node member of a named set gets the tag value and is counted.
Outcome select_set(Selection& s) {
  PCKVAL(kPickSets, kPickOn);
  const int node_type = pg_layouts().node.type;
  Outcome outcome = Outcome::kAgain;
  for (;;) {
    std::string name(kSetNameWidth, ' ');
    int length = 0;
    bool wildcard = false;
    NAMINP(kSetNamePrompt, "", 1, name, length, wildcard);
    if (TRMNAT() || length == 0) {
      outcome = Outcome::kEnded;
      break;
    }
    const int set = named_set(name, length);
    if (set == IPNONE) {
      missing_set_message(name);
      NEWTRY(1);
      continue;
    }
    OPNSET(set);
    POSSET(set, node_type);
    for (;;) {
      int se_type = 0, se_index = 0, data_type = 0, member = IPNONE;
      NXMSET(set, se_type, se_index, data_type, member);
      if (member == IPNONE) break;
      PNODTG(member, s.tag_number, s.tag_value);
      ++s.count;
    }
    CLSSET(set);
    break;
  }
  PCKVAL(kPickSets, kPickOff);
  return outcome;
}

// "(": a list of nodes up to ")" or a node that does not exist.
Outcome select_list(Selection& s) {
  for (int mode = 4;; mode = 3) {
    int node = IPNONE, key = IPNONE, choice = 0, status = 0;
    NodeKey triplet{};
    NODINP(kNodePrompt, mode, true, s.type, node, key, triplet, choice, status);
    if (TRMNAT() || status != 0) return Outcome::kEnded;
    if (choice == 1 || node == IPNONE) return Outcome::kAgain;
    s.mark(node);
  }
}

}  // namespace

// Reads one node by its triplet.
void NODINP(int prompt, int mode, bool report, int ref_type, int& node, int& key, NodeKey& triplet, int& choice,
            int& status) {
  node = IPNONE;
  key = IPNONE;
  choice = 0;
  status = 0;
  int default_type = 0, default_index = 0;
  default_instance(ref_type, default_type, default_index, status);
  if (status != 0) return;
  const int largest = largest_number();
  for (;;) {
    int type = 0, words = 0;
    pick_nodes(true);
    const bool going_on = read_type(prompt, mode, default_type, type, choice, words);
    pick_nodes(false);
    if (!going_on) return;
    if (choice != 0 && !(mode == 2 && choice == 1)) return;
    if (type < 1 || type > largest) {
      int_message(-201, {largest});
      NEWTRY(words);
      continue;
    }
    int instance = IPNONE;
    GIPASU(type, 1, instance, status);
    if (status != 0) return;
    if (instance == IPNONE) {
      int_message(-214, {type});
      NEWTRY(words);
      continue;
    }
    int level = 0;
    GASUDT(instance, kLevelItem, level, status);
    if (status != 0) return;
    if (level > 1) {
      int_message(-215, {type});
      NEWTRY(words);
      continue;
    }
    int index = 0;
    for (;;) {
      if (!read_number(prompt - 1, type == default_type, default_index, index)) return;
      if (index >= 1 && index <= largest) break;
      int_message(-210, {largest});
      NEWTRY(1);
    }
    GIPASU(type, index, instance, status);
    if (status != 0) return;
    if (instance == IPNONE) {
      int_message(-216, {type, index});
      NEWTRY(words + 1);
      continue;
    }
    int number = 0;
    for (;;) {
      if (!read_integer(prompt - 2, number)) return;
      if (number >= 1 && number <= largest) break;
      int_message(-201, {largest});
      NEWTRY(1);
    }
    triplet = {type, index, number};
    SRCNPT(triplet, key);
    if (key != IPNONE)
      GNPTIP(key, kEntryNode, node);
    else if (report)
      missing_node(triplet);
    return;
  }
}

// Reads points as nodes or coordinates.
void PNTINP(int count, int coordinates, float tolerance, int kind, std::span<const float> matrix,
            std::span<float> points) {
  Menu menu(kind == kGlobalSystem ? kGlobalPointMenu : kLocalPointMenu);
  for (int i = 0; i < count; ++i) {
    const std::span<float> point = points.subspan(static_cast<std::size_t>(i * coordinates), 3);
    const int choice = read_point(menu, kind, tolerance, matrix, point);
    if (choice < 0) return;
    menu.default_index = choice;
  }
}

// The SELECT NODES dialogue.
void SELNOD(int tag_number, int tag_value, bool reset, int& count) {
  Selection s;
  s.tag_number = tag_number;
  s.tag_value = tag_value;
  s.tolerance = GETTOL();
  pick_nodes(true);
  if (reset) for_each_node([&](int node) { PNODTG(node, tag_number, 0); });
  int index = 0, status = 0;
  WHCSEL(s.type, index, status);
  Menu menu(kSelectMenu);
  Outcome outcome = status != 0 ? Outcome::kEnded : Outcome::kAgain;
  while (outcome == Outcome::kAgain) {
    PCKVAL(kPickNodes, kPickOn);
    PCKFLT(true, "(", ")");
    const int choice = menu.read();
    PCKFLT(false, "", "");
    switch (choice) {
      case kSingle:
        outcome = select_single(s);
        break;
      case kGroup:
        outcome = select_group(s);
        break;
      case kLine:
        outcome = select_line(s);
        break;
      case kPlane:
        outcome = select_plane(s);
        break;
      case kVolume:
        outcome = select_volume(s);
        break;
      case kAll:
        for_each_node([&](int node) { s.mark(node); });
        outcome = Outcome::kDone;
        break;
      case kUseSystem:
        outcome = use_system(s);
        break;
      case kGlobal:
        s.kind = kGlobalSystem;
        break;
      case kSet:
        outcome = select_set(s);
        break;
      case kList:
        outcome = select_list(s);
        break;
      case kEnd:
        outcome = Outcome::kDone;
        break;
      default:
        outcome = Outcome::kEnded;
        break;
    }
    // The alternative carried out is the next default; USE-COORDINATE-SYSTEM and
    // GLOBAL-COORDINATES lead to END, SET and "(" leave the default.
    if (choice >= kSingle && choice <= kVolume) menu.default_index = choice;
    if (choice == kUseSystem || choice == kGlobal) menu.default_index = kEnd;
  }
  if (outcome == Outcome::kDone) int_message(-212, {s.count}, 0);
  PCKVAL(kPickNodes, kPickOff);
  PCKVAL(kPickSets, kPickOff);
  PCKFLT(false, "", "");
  count = s.count;
}

// Reads a name and checks it character by character.
void NAMINP(int prompt, std::string_view prefix, int mode, std::string& name, int& length, bool& wildcard,
            std::string_view default_text) {
  const std::string text = prompt_text(prompt);
  const std::string_view front = fixtext::trim(prefix);
  const int width = static_cast<int>(name.size());
  const int typed_width = std::max(0, width - static_cast<int>(front.size()));
  for (;;) {
    fixtext::blank(name);
    length = 0;
    wildcard = false;
    std::string typed(static_cast<std::size_t>(typed_width), ' ');
    int typed_length = 0;
    NXTTXT(typed, typed_length, default_text, text, typed_width);
    if (TRMNAT() || fixtext::trimmed_length(typed) == 0) return;
    fixtext::put(name, std::string(front) + typed);
    const std::string_view full = fixtext::trim(name);
    if (name_characters_pass(full, mode, wildcard)) {
      length = static_cast<int>(full.size());
      return;
    }
    NEWTRY(1);
  }
}

// Tests the characters of a name as NAMINP does; reports the first refused one.
bool name_characters_pass(std::string_view name, int mode, bool& wildcard) {
  static constexpr std::string_view kTested = "ABCDEFGHIJKLMNOPRSTYZQUVWX0123456789*&._-$@";
  wildcard = false;
  bool point_seen = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (kTested.find(c) == std::string_view::npos) continue;
    bool allowed = true;
    if (c >= '0' && c <= '9') {
      allowed = i > 0;
    } else if (c == '.') {
      allowed = i > 0 && !point_seen;
      point_seen = true;
    } else if (c == '*' || c == '&') {
      allowed = mode == 2;
      if (allowed) wildcard = true;
    }
    if (!allowed) {
      // The caret stands under the refused character of the text after the 21 columns of the lead.
      MSGPUT("Illegal character in " + std::string(name));
      MSGPUT(std::string(21 + i, ' ') + "^");
      MSGUSE(1);
      wildcard = false;
      return false;
    }
  }
  return true;
}

// The set a name names; IPNONE when the name is missing or owned by something else.
int named_set(std::string_view name, int length) {
  int record = IPNONE, owner_type = 0, set = IPNONE;
  bool found = false;
  if (length > 0) GPENAM(name, length, record, found);
  if (found) GNAMP(record, owner_type, set);
  return found && owner_type == TYPSET ? set : IPNONE;
}

// The name in its 8-column field, or whole when it is longer.
std::string message_name(std::string_view name) {
  const std::string_view typed = fixtext::trim(name);
  return fixtext::pad(typed, std::max<std::size_t>(8, typed.size()));
}

// The refusal of a name that names no set.
void missing_set_message(std::string_view name) {
  MSGPUT("SET " + message_name(name) + " does not exist. Please give a new name");
  MSGUSE(1);
}

// The chosen nodes of a WHICH NODES answer.
NodeChoiceResult choose_nodes(int answer, NodeChoice& choice) {
  constexpr int kTagged = 1, kUntagged = 2, kSelect = 3;
  constexpr int kUserTag = 1, kSelectionTag = 2;
  if (answer == kTagged || answer == kUntagged) {
    choice = {kUserTag, answer == kTagged ? 1 : 0};
    return NodeChoiceResult::kChosen;
  }
  if (answer != kSelect) return NodeChoiceResult::kEnd;
  int count = 0;
  SELNOD(kSelectionTag, 1, true, count);
  if (TRMNAT()) return NodeChoiceResult::kEnd;
  if (count == 0) return NodeChoiceResult::kNoneSelected;
  choice = {kSelectionTag, 1};
  return NodeChoiceResult::kChosen;
}

// Lists node's triplets, -401 for the first and -402 for each further one.
void list_node_triplets(int node) {
  constexpr int kFirstKey = 1, kNextKey = 23;
  int entry = IPNONE;
  GNODIP(node, 0, kFirstKey, entry);
  NodeKey key{};
  if (entry == IPNONE) GNODKY(node, key);
  bool first = true;
  do {
    if (entry != IPNONE) GNPTKY(entry, key);
    KRVMSG(first ? -401 : -402);
    for (std::int32_t word : key) MSGINT(word);
    MSGUSE(first ? -1 : 0);
    first = false;
    if (entry != IPNONE) {
      int next = IPNONE;
      GNPTIP(entry, kNextKey, next);
      entry = next;
    }
  } while (entry != IPNONE);
}

}  // namespace korval
