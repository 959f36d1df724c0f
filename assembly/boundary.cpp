// The BOUNDARY command BOUND and the DELETE BOUNDARY sub-command DBOUND.
#include "assembly/boundary.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assembly/dialogue.h"
#include "assembly/menu.h"
#include "assembly/nodesel.h"
#include "assembly/params.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/numbra.h"

namespace korval {

namespace {

// Dialogue numbers.
constexpr int kDofMenu = -112;
constexpr int kSystemMenu = -131;
constexpr int kWhichNodesMenu = -111;
constexpr int kTransformationPrompt = -7023;

// Alternatives of the degree-of-freedom menu and the code each stands for.
constexpr int kDofEnd = 5;
constexpr std::array<std::int32_t, 4> kAlternativeCodes = {0, 1, 2, 4};

// Alternatives of the COORDINATE SYSTEM menu.
enum SystemChoice {
  kGlobal = 1,
  kTransformation,
  kLocalSystem,
  kSystemTagged,
  kSystemUntagged,
  kSystemSelect,
  kSystemEnd,
};

// Alternatives of the WHICH NODES menu.
constexpr int kTagged = 1;
constexpr int kUntagged = 2;
constexpr int kSelect = 3;

// Node pointer codes: boundary condition, transformation.
constexpr int kBoundaryCode = 2;
constexpr int kTransformationCode = 3;

// DofStatusCode values the commands look at.
constexpr std::int32_t kFree = 0;
constexpr std::int32_t kFixed = 1;
constexpr std::int32_t kPrescribed = 2;
constexpr std::int32_t kSuper = 4;
constexpr std::int32_t kAbsent = -1;

// The kind of a cylindrical coordinate system.
constexpr int kCylindrical = 2;

// The words of the degree-of-freedom answers and the system answer, taken back after "ALL DOF'S
// SPECIFIED AS FREE".
constexpr int kBoundaryWords = 7;

// Refused nodes listed by their triplets; more are only counted.
constexpr int kListed = 5;

// Coordinate-system names are made with 8 characters.
constexpr int kSystemNameWidth = 8;

constexpr std::array<std::string_view, 6> kDofNames = {"TX", "TY", "TZ", "RX", "RY", "RZ"};

constexpr std::string_view kOnAxis = "LIES ON THE AXIS OF THE COORDINATE SYSTEM";
constexpr std::string_view kOnAxisCount = "$$$$ NODES LIE ON THE AXIS OF THE COORDINATE SYSTEM";
constexpr std::string_view kPrescribedKept =
    "Unable to delete boundary condition containing prescribed disp/acc";
constexpr std::string_view kPrescribedCount = "$$$$ NODES KEEP A PRESCRIBED BOUNDARY CONDITION";

// Issues a literal message line with severity, its '$' field (if any) taking value.
void literal(std::string_view text, int severity, int value = 0) {
  MSGPUT(text);
  if (text.find('$') != std::string_view::npos) MSGINT(value);
  MSGUSE(severity);
}

// Issues a numbered message with an integer field and the default severity.
void counted(int number, int value, int severity = -1) {
  KRVMSG(number);
  MSGINT(value);
  MSGUSE(severity);
}

// Nodes refused for one reason: the first five listed with their triplets and the closing line.
struct Refusals {
  int count = 0;

  // Counts node; lists it with the numbered closing message while five or fewer were refused.
  void add(int node, int message) {
    if (++count > kListed) return;
    list_node_triplets(node);
    KRVMSG(message);
    MSGUSE(0);
  }

  // The same with a literal closing line of severity.
  void add(int node, std::string_view text, int severity) {
    if (++count > kListed) return;
    list_node_triplets(node);
    literal(text, severity);
  }
};

// A node's boundary-condition record with its fields; record IPNONE (all codes free) when none.
struct Boundary {
  int record = IPNONE;
  int number = 0;
  DofCodes codes{};
  int node = IPNONE;
  int dependencies = IPNONE;  // the head of the node's linear-dependency chain
};

// The boundary-condition record of node.
Boundary boundary_of(int node) {
  Boundary b;
  GNODIP(node, 0, kBoundaryCode, b.record);
  if (b.record != IPNONE) GBNDP(b.record, b.number, b.codes, b.node, b.dependencies);
  return b;
}

// How BOUNDARY places the nodes' degrees of freedom.
struct Placement {
  int system = kGlobal;              // the COORDINATE SYSTEM answer
  int transformation = IPNONE;       // TRANSFORMATION: the chosen one
  TransformationMatrix to_global{};  // LOCAL-COORDINATE-SYSTEM: the system's matrix
  TransformationMatrix to_local{};   // and its inverse
  int highest = 0;                   // the highest transformation number in use
};

// The six codes, one menu answer each; false when the command ends (END or an ended command).
bool read_codes(DofCodes& codes, int& free) {
  Menu menu(kDofMenu);
  // The title carries the degree of freedom's name beyond the menu field's 40 characters.
  std::string title(kPromptWidth, ' ');
  {
    std::vector<std::string> alternatives(static_cast<std::size_t>(menu.count));
    int count = 0, unused = 0;
    KRVNXA(kDofMenu, menu.count, unused, title, alternatives, count, kPromptWidth, kMenuAlternativeWidth);
  }
  free = 0;
  for (std::size_t dof = 0; dof < codes.size();) {
    menu.title = filled(title, kDofNames[dof], kPromptWidth);
    INTON();
    const int answer = menu.read();
    if (answer < 0 || answer == kDofEnd) return false;
    std::int32_t code = 0;
    if (answer == 0) {
      code = ALTINT();
      int alternative = 0;
      for (std::size_t k = 0; k < kAlternativeCodes.size(); ++k)
        if (kAlternativeCodes[k] == code) alternative = static_cast<int>(k) + 1;
      if (alternative == 0) {
        KRVMSG(-409);
        MSGUSE(-1);
        NEWTRY(1);
        continue;
      }
      menu.default_index = alternative;
    } else {
      code = kAlternativeCodes[static_cast<std::size_t>(answer - 1)];
      menu.default_index = answer;
    }
    codes[dof++] = code;
    if (code == kFree) ++free;
  }
  return true;
}

// TRANSFORMATION: the number of an existing transformation; false when the command ended.
bool read_transformation(Placement& placement) {
  for (;;) {
    int number = 0;
    if (!read_integer(kTransformationPrompt, number)) return false;
    GIPTRN(number, placement.transformation);
    if (placement.transformation != IPNONE) return true;
    counted(-7018, number);
    NEWTRY(1);
  }
}

// LOCAL-COORDINATE-SYSTEM: a named cylindrical system; false when the command ended.
bool read_local_system(Placement& placement) {
  const int transformation_type = pg_layouts().transformation.type;
  for (;;) {
    std::string name(kSystemNameWidth, ' ');
    int length = 0;
    NXTTXT(name, length, " ", "Give name of coordinate system", kSystemNameWidth);
    if (TRMNAT()) return false;
    int record = IPNONE;
    bool found = false;
    if (length > 0) GPENAM(name, length, record, found);
    std::string_view refusal;
    int owner_type = 0, owner = IPNONE, kind = 0;
    if (!found) {
      refusal = "Name not defined";
    } else {
      GNAMP(record, owner_type, owner);
      if (owner_type != transformation_type || owner == IPNONE) {
        refusal = "Not a coordinate system";
      } else {
        GTRNKD(owner, kind);
        if (kind != kCylindrical) refusal = "Not a legal coordinate system";
      }
    }
    if (refusal.empty()) {
      int number = 0;
      GTRNP(owner, number, placement.to_global);
      INVTRN(placement.to_global, placement.to_local);
      return true;
    }
    literal(refusal, 1);
    NEWTRY(1);
  }
}

// The highest transformation number of the current superelement (0 when there is none).
int highest_transformation() {
  int count = 0;
  CNTTRN(count);
  if (count == 0) return 0;
  int record = IPNONE;
  GSQTRN(count, record);
  int number = 0;
  TransformationMatrix matrix{};
  GTRNP(record, number, matrix);
  return number;
}

// The node's own system in the cylindrical system: x radial, y tangential, z along the axis, as a
// transformation from the node's axes to global coordinates. False for a node within tolerance of
// the axis, which has no radial direction.
bool cylindrical_axes(const Placement& placement, int node, float tolerance, TransformationMatrix& axes) {
  std::array<float, 3> global{};
  GNODCO(node, global);
  std::array<float, 3> radial{};
  for (std::size_t r = 0; r < 2; ++r)
    radial[r] = placement.to_local[r] * global[0] + placement.to_local[r + 3] * global[1] +
                placement.to_local[r + 6] * global[2] + placement.to_local[r + 9];
  if (std::hypot(radial[0], radial[1]) <= tolerance) return false;
  const std::array<float, 3> axis = {0.0F, 0.0F, 1.0F}, origin{};
  std::array<float, 3> tangential{};
  CROSPR(axis, radial, tangential);
  TransformationMatrix into_node{}, from_node{};
  int status = 0;
  CSY3PT(origin, radial, tangential, 0.0F, into_node, status);
  if (status != 0) return false;
  INVTRN(into_node, from_node);
  TRNPRD(placement.to_global, from_node, axes);
  return true;
}

// The merge of the new codes into a node's record: what the node keeps and gets.
struct Merge {
  DofCodes codes{};
  bool constrained = false;  // a degree of freedom is constrained already: the node is refused
  bool absent = false;       // a code was given to a degree of freedom the node lacks
};

// Merges the new codes into the node's old record.
Merge merge(const Boundary& old, const DofCodes& codes) {
  Merge m;
  m.codes = codes;
  if (old.record == IPNONE) return m;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (old.codes[i] == kAbsent) {
      m.codes[i] = kAbsent;
      if (codes[i] != kFree) m.absent = true;
    } else if (old.codes[i] != kFree) {
      m.constrained = true;
    }
  }
  return m;
}

// The counts of one BOUNDARY pass, reported after it.
struct BoundaryPass {
  Refusals constrained, on_axis;
  int absent = 0;

  // The counts after the pass: refusals beyond the listed five, codes given to absent degrees of
  // freedom.
  void report() const {
    if (constrained.count > kListed) counted(-408, constrained.count);
    if (on_axis.count > kListed) literal(kOnAxisCount, -1, on_axis.count);
    if (absent > 0) counted(-405, absent, 1);
  }
};

// Gives the codes and placement to the chosen nodes; a database status stops the pass.
void apply_boundary(const DofCodes& codes, Placement& placement, const NodeChoice& choice) {
  BoundaryPass pass;
  const float tolerance = GETTOL();
  if (placement.system == kLocalSystem) placement.highest = highest_transformation();
  for_chosen_nodes(choice, [&](int node) {
    const Boundary old = boundary_of(node);
    const Merge m = merge(old, codes);
    if (m.constrained) {
      pass.constrained.add(node, -403);
      return true;
    }
    if (placement.system == kLocalSystem) {
      TransformationMatrix axes{};
      if (!cylindrical_axes(placement, node, tolerance, axes)) {
        pass.on_axis.add(node, kOnAxis, 0);
        return true;
      }
      int transformation = IPNONE, status = 0;
      NEWTRN(placement.highest + 1, axes, transformation, status);
      if (status != 0) return false;
      ++placement.highest;
      PNODIP(node, 0, kTransformationCode, transformation);
    } else if (placement.system == kTransformation) {
      PNODIP(node, 0, kTransformationCode, placement.transformation);
    }
    if (old.record == IPNONE) {
      int record = IPNONE, status = 0;
      NEWBND(0, m.codes, node, IPNONE, record, status);
      if (status != 0) return false;
      PNODIP(node, 0, kBoundaryCode, record);
    } else {
      PBNDP(old.record, old.number, m.codes, old.node, old.dependencies);
    }
    if (m.absent) ++pass.absent;
    return true;
  });
  pass.report();
}

// The answer to WHICH NODES after GLOBAL, TRANSFORMATION or LOCAL-COORDINATE-SYSTEM, or the
// COORDINATE SYSTEM answer that chose the nodes itself, as a WHICH NODES alternative (0: END).
int which_nodes(int system) {
  switch (system) {
    case kSystemTagged:
      return kTagged;
    case kSystemUntagged:
      return kUntagged;
    case kSystemSelect:
      return kSelect;
    case kSystemEnd:
      return 0;
    default:
      return Menu(kWhichNodesMenu).read();
  }
}

// What DELETE BOUNDARY does to one node's record.
enum class Deletion {
  kNothing,     // no code to free: the node has no boundary condition that may be deleted
  kPrescribed,  // a prescribed degree of freedom: the record stays unchanged
  kDelete,      // every code is free now and no chain hangs on the record: it goes
  kRewrite,     // codes that keep the record stay; the freed ones are written back
};

// Frees the fixed and super codes of b and tells what becomes of its record.
Deletion free_codes(Boundary& b) {
  for (std::int32_t code : b.codes)
    if (code == kPrescribed) return Deletion::kPrescribed;
  bool freed = false, kept = b.dependencies != IPNONE;
  for (std::int32_t& code : b.codes) {
    if (code == kFixed || code == kSuper) {
      code = kFree;
      freed = true;
    } else if (code != kFree) {
      kept = true;  // -1, 3, 100 and up, and any code without a meaning here
    }
  }
  if (!freed) return Deletion::kNothing;
  return kept ? Deletion::kRewrite : Deletion::kDelete;
}

}  // namespace

// BOUNDARY: the codes, the coordinate system and the nodes; then one pass over the nodes.
void BOUND() {
  for (;;) {
    DofCodes codes{};
    int free = 0;
    if (!read_codes(codes, free)) return;
    Placement placement;
    placement.system = Menu(kSystemMenu).read();
    if (placement.system < 0) return;
    if (placement.system == kTransformation) {
      if (!read_transformation(placement)) return;
    } else if (placement.system == kLocalSystem) {
      if (!read_local_system(placement)) return;
    } else if (free == static_cast<int>(codes.size())) {
      NEWTRY(kBoundaryWords);
      KRVMSG(-412);
      MSGUSE(-1);
      continue;
    }
    NodeChoice choice;
    const int answer = which_nodes(placement.system);
    if (answer < 0 || choose_nodes(answer, choice) != NodeChoiceResult::kChosen) return;
    apply_boundary(codes, placement, choice);
    return;
  }
}

// DELETE BOUNDARY: the nodes, then one pass that frees their fixed and super degrees of freedom.
void DBOUND() {
  NodeChoice choice;
  const int answer = Menu(kWhichNodesMenu).read();
  if (answer < 0 || choose_nodes(answer, choice) != NodeChoiceResult::kChosen) return;
  Refusals nothing, prescribed;
  std::vector<int> emptied;  // deleted together once the nodes are done
  for_chosen_nodes(choice, [&](int node) {
    Boundary b = boundary_of(node);
    if (b.record == IPNONE) return true;
    switch (free_codes(b)) {
      case Deletion::kNothing:
        nothing.add(node, -404);
        break;
      case Deletion::kPrescribed:
        prescribed.add(node, kPrescribedKept, 2);
        break;
      case Deletion::kDelete:
        emptied.push_back(b.record);
        PNODIP(node, 0, kBoundaryCode, IPNONE);
        PNODIP(node, 0, kTransformationCode, IPNONE);
        break;
      case Deletion::kRewrite:
        PBNDP(b.record, b.number, b.codes, b.node, b.dependencies);
        PNODIP(node, 0, kTransformationCode, IPNONE);
        break;
    }
    return true;
  });
  DELBNS(emptied);
  if (nothing.count > kListed) counted(-406, nothing.count);
  if (prescribed.count > kListed) literal(kPrescribedCount, 2, prescribed.count);
}

}  // namespace korval
