// LINEAR-DEPENDENCY (LINDEP, with its change mode for CHANGE
// LINEAR-DEPENDENCY) and DELETE LINEAR-DEPENDENT (DLDEP).
#include "assembly/lindep.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assembly/dialogue.h"
#include "assembly/menu.h"
#include "assembly/nodesel.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/numbra.h"
#include "support/stops.h"

namespace korval {

namespace {

// Menus and prompts.
constexpr int kTypeMenu = -134;
constexpr int kDependentDofMenu = -138;
constexpr int kForcingDofMenu = -139;
constexpr int kIndependentDofMenu = -140;
constexpr int kWhichNodesMenu = -111;
constexpr int kDependentPrompt = -5107;
constexpr int kIndependentPrompt = -5110;
constexpr int kFirstIndependentPrompt = -5113;
constexpr int kSecondIndependentPrompt = -5116;
constexpr int kFactorPrompt = -6814;

// Alternatives: the type menu, END of the degree-of-freedom menus (-138, -140), the forcing menu's
// alternatives (X ... R-Z, then FORCE-X-INTO-SUPER ... FORCE-R-Z-INTO-SUPER, then END) and the WHICH
// NODES menu.
constexpr int kGeneralForm = 1;
constexpr int kTwoNodeForm = 2;
constexpr int kDofEnd = 7;
constexpr int kForcingAlternatives = 13;

// NODINP modes: END accepted; FORCE-TO-SUPER or END accepted.
constexpr int kEndMode = 1;
constexpr int kForceMode = 2;

// DofStatusCode values.
constexpr int kMissing = -1;
constexpr int kFree = 0;
constexpr int kFixed = 1;
constexpr int kPrescribed = 2;
constexpr int kLinear = 3;
constexpr int kSuper = 4;
constexpr int kReferred = 100;  // 100 + the number of factors referring to an independent one

constexpr int kDofs = 6;

// Node pointer code of the boundary-condition record.
constexpr int kBoundary = 2;

// Message severities.
constexpr int kError = -1;
constexpr int kWarning = 1;
constexpr int kInformation = 0;

// Nodes listed by name before only their number is reported.
constexpr int kListed = 5;

// A node's boundary-condition record as the commands change it; record IPNONE while the node has
// none (all codes 0).
struct NodeStatus {
  int node = IPNONE;
  int record = IPNONE;
  int number = 0;
  DofCodes codes{};
  int head = IPNONE;  // the node's chain of dependency records
};

// The 36 factors of a dependency record; (i, j) at 6 (j - 1) + i - 1.
using Factors = std::array<float, 36>;

std::size_t at(int i, int j) {
  return static_cast<std::size_t>(6 * (j - 1) + i - 1);
}

std::size_t dof(int d) {
  return static_cast<std::size_t>(d - 1);
}

// The outcome of reading a node: a node, END, or the command ended.
enum class NodeRead { kNode, kEnd, kEnded };

// Issues message number with severity.
void message(int number, int severity) {
  KRVMSG(number);
  MSGUSE(severity);
}

// Refuses an answer: message number, the words taken back.
void refuse(int number, int words) {
  message(number, kError);
  NEWTRY(words);
}

// The current superelement type; status a database status.
int current_type(int& status) {
  int type = 0, index = 0;
  WHCSEL(type, index, status);
  return type;
}

// Reads the boundary-condition record of node, or all codes 0 when it has none.
NodeStatus read_status(int node) {
  NodeStatus s;
  s.node = node;
  GNODIP(node, 0, kBoundary, s.record);
  if (s.record != IPNONE) {
    int owner = IPNONE;
    GBNDP(s.record, s.number, s.codes, owner, s.head);
  }
  return s;
}

// Writes s back, creating and linking the record when the node has none; false on a database
// status.
bool write_status(NodeStatus& s, int& status) {
  status = 0;
  if (s.record != IPNONE) {
    PBNDP(s.record, s.number, s.codes, s.node, s.head);
    return true;
  }
  NEWBND(0, s.codes, s.node, s.head, s.record, status);
  if (status != 0) return false;
  PNODIP(s.node, 0, kBoundary, s.record);
  return true;
}

// The dependency record of the pair (dependent, independent) in the dependent node's chain.
int find_dependency(const NodeStatus& dependent, int independent) {
  const std::array<int, 1> pointers = {independent};
  const std::array<std::int32_t, 1> integers = {0};
  int record = IPNONE;
  FNDDEP(dependent.head, 0, dependent.node, 0, pointers, integers, 1, record);
  return record;
}

// Stores factor (i, j) of the pair (dependent, independent), creating the record at the end of the
// chain when the pair has none; false on a database status.
bool store_factor(NodeStatus& dependent, int independent, float factor, int i, int j, int& status) {
  const std::array<int, 1> pointers = {independent};
  const std::array<std::int32_t, 1> integers = {0};
  NEWDEP(dependent.head, 0, dependent.node, 0, pointers, integers, 1, factor, i, j, status);
  return status == 0;
}

// The factors of a dependency record; all 0 for none. independent gets the record's first term.
Factors read_factors(int record, int& dependent, int& independent) {
  Factors factors{};
  dependent = IPNONE;
  independent = IPNONE;
  if (record == IPNONE) return factors;
  std::array<int, 1> pointers = {IPNONE};
  std::array<std::int32_t, 1> integers = {0};
  int second = 0, first = 0, terms = 1, count = 0;
  GDEPP(record, dependent, second, pointers, integers, first, factors, terms, count);
  if (terms > 0) independent = pointers[0];
  return factors;
}

// Reads a node with NODINP in mode (END, or FORCE-TO-SUPER and END) until one exists; force tells
// whether FORCE-TO-SUPER came first, words how many words the answer took.
NodeRead read_node(int prompt, int mode, int type, int& node, bool& force, int& words, int& status) {
  for (;;) {
    int key = IPNONE, choice = 0;
    NodeKey triplet{};
    NODINP(prompt, mode, true, type, node, key, triplet, choice, status);
    if (TRMNAT() || status != 0) return NodeRead::kEnded;
    force = mode == kForceMode && choice == 1;
    if (choice != 0 && !force) return NodeRead::kEnd;
    words = force ? 4 : 3;
    if (node != IPNONE) return NodeRead::kNode;
    NEWTRY(words);
  }
}

// The message that refuses making a degree of freedom of code dependent, 0 when it may be; the
// warnings for a fixed or super one are issued here. A dependent one may take further terms in the
// general form only.
int dependent_error(int code, bool two_node) {
  if (code == kMissing) return -435;
  if (code == kFixed) message(-421, kWarning);
  if (code == kSuper) message(-422, kWarning);
  if (code == kPrescribed) return -423;
  if (code == kLinear && two_node) return -437;
  if (code >= kReferred) return -425;
  return 0;
}

// The code that an independent degree of freedom of code gets from one more factor (forced: a free
// or fixed one is made super); error gets the message that refuses it (0 none).
int independent_code(int code, bool forced, bool two_node, int& error) {
  error = 0;
  if (code == kMissing) {
    error = two_node ? -436 : -435;
  } else if (code == kFree || code == kFixed) {
    if (!forced) error = -430;
    return kReferred + 1;
  } else if (code == kPrescribed) {
    error = -431;
  } else if (code == kLinear) {
    error = -433;
  } else if (code == kSuper) {
    return kReferred + 1;
  } else if (code >= kReferred) {
    return code + 1;
  }
  return code;
}

// Reads a factor, with default_value when has_default. 0.0 is refused (-434); so is 1.0 in the
// two-node form (-442), where it would leave the second independent node a factor 0.0 that no code
// could account for. False when the command ended.
bool read_factor(bool has_default, float default_value, bool two_node, float& beta) {
  const std::string prompt = prompt_text(kFactorPrompt);
  for (;;) {
    if (!has_default) DEFOFF();
    beta = default_value;
    NXTREA(beta, default_value, prompt);
    if (TRMNAT()) return false;
    if (beta != 0.0F && !(two_node && beta == 1.0F)) return true;
    refuse(beta == 0.0F ? -434 : -442, 1);
  }
}

// The terms of dependent degree of freedom d on the independent nodes that follow, until END at the
// independent-node prompt; menu is the independent degree-of-freedom menu of the mode. False when
// the command ends (in change mode also at that END).
bool general_terms(bool define, int type, NodeStatus& dependent, int d, const Menu& menu, int& status) {
  const int end = menu.count;
  for (;;) {
    int node = IPNONE, words = 0;
    bool force = false;
    const NodeRead read = read_node(kIndependentPrompt, kEndMode, type, node, force, words, status);
    if (read == NodeRead::kEnded) return false;
    if (read == NodeRead::kEnd) return define;
    if (node == dependent.node) {
      refuse(-426, words);
      continue;
    }
    const int record = find_dependency(dependent, node);
    if (!define && record == IPNONE) {
      refuse(-429, words);
      continue;
    }
    int owner = IPNONE, term = IPNONE;
    Factors factors = read_factors(record, owner, term);
    NodeStatus independent = read_status(node);
    for (;;) {
      int e = menu.read();
      if (e < 0) return false;
      if (e == end) break;
      const bool forced = e > kDofs;
      if (forced) e -= kDofs;
      float& factor = factors[at(d, e)];
      std::int32_t& code = independent.codes[dof(e)];
      int new_code = code;
      if (define) {
        if (factor != 0.0F) {
          refuse(-427, 1);
          continue;
        }
        int error = 0;
        new_code = independent_code(code, forced, false, error);
        if (error != 0) {
          refuse(error, 1);
          continue;
        }
      } else if (code <= kReferred || factor == 0.0F) {
        refuse(-428, 1);
        continue;
      }
      float beta = 0.0F;
      if (!read_factor(true, define ? 1.0F : factor, false, beta)) return false;
      if (!store_factor(dependent, independent.node, beta, d, e, status)) return false;
      factor = beta;
      if (!define) continue;
      code = new_code;
      dependent.codes[dof(d)] = kLinear;
      if (!write_status(independent, status) || !write_status(dependent, status)) return false;
    }
  }
}

// The general form: dependent nodes until END, for each its degrees of freedom until END. False
// when the command ends.
bool general_form(bool define, int type, int& status) {
  const Menu dependent_dofs(kDependentDofMenu);
  const Menu independent_dofs(define ? kForcingDofMenu : kIndependentDofMenu,
                              define ? kForcingAlternatives : kMenuAlternatives);
  for (;;) {
    int node = IPNONE, words = 0;
    bool force = false;
    const NodeRead read = read_node(kDependentPrompt, kEndMode, type, node, force, words, status);
    if (read == NodeRead::kEnded) return false;
    if (read == NodeRead::kEnd) return true;
    NodeStatus dependent = read_status(node);
    for (;;) {
      const int d = dependent_dofs.read();
      if (d < 0) return false;
      if (d == kDofEnd) break;
      const int code = dependent.codes[dof(d)];
      const int error = define ? dependent_error(code, false) : code == kLinear ? 0 : -424;
      if (error != 0) {
        refuse(error, 1);
        continue;
      }
      if (!general_terms(define, type, dependent, d, independent_dofs, status)) return false;
    }
  }
}

// Reads an independent node of the two-node form (not the dependent node, nor other) and gives each
// degree of freedom that the dependent node has its code for one more factor; asked again until
// every one may take it.
NodeRead read_independent(int prompt, int type, const NodeStatus& dependent, int other,
                          NodeStatus& independent, int& status) {
  for (;;) {
    int node = IPNONE, words = 0;
    bool force = false;
    const NodeRead read = read_node(prompt, kForceMode, type, node, force, words, status);
    if (read != NodeRead::kNode) return read;
    if (node == dependent.node) {
      refuse(-426, words);
      continue;
    }
    if (node == other) {
      refuse(-432, words);
      continue;
    }
    independent = read_status(node);
    int error = 0;
    for (std::size_t i = 0; i < dependent.codes.size() && error == 0; ++i)
      if (dependent.codes[i] != kMissing)
        independent.codes[i] = independent_code(independent.codes[i], force, true, error);
    if (error == 0) return NodeRead::kNode;
    refuse(error, words);
  }
}

// The two-node form: each dependent node follows two independent nodes in every degree of freedom
// it has, with beta on the first and 1 - beta on the second. False when the command ends.
bool two_node_form(int type, int& status) {
  for (;;) {
    int node = IPNONE, words = 0;
    bool force = false;
    const NodeRead read = read_node(kDependentPrompt, kEndMode, type, node, force, words, status);
    if (read == NodeRead::kEnded) return false;
    if (read == NodeRead::kEnd) return true;
    NodeStatus dependent = read_status(node);
    int error = 0;
    for (std::size_t i = 0; i < dependent.codes.size() && error == 0; ++i)
      if (dependent.codes[i] != kMissing) error = dependent_error(dependent.codes[i], true);
    if (error != 0) {
      refuse(error, words);
      continue;
    }
    NodeStatus first, second;
    NodeRead answer = read_independent(kFirstIndependentPrompt, type, dependent, IPNONE, first, status);
    if (answer == NodeRead::kEnded) return false;
    if (answer == NodeRead::kEnd) continue;
    answer = read_independent(kSecondIndependentPrompt, type, dependent, first.node, second, status);
    if (answer == NodeRead::kEnded) return false;
    if (answer == NodeRead::kEnd) continue;

    // The dependent node projected on the line from the first to the second independent node.
    std::array<float, 3> x{}, a{}, b{}, foot{};
    GNODCO(dependent.node, x);
    GNODCO(first.node, a);
    GNODCO(second.node, b);
    float distance = 0.0F, h = 0.0F;
    PRJLIN(x, a, b, 3, foot, distance, h);
    float beta = 0.0F;
    if (!read_factor(h >= 0.0F && h <= 1.0F, 1.0F - h, true, beta)) return false;
    if (beta < 0.0F || beta > 1.0F) message(-440, kWarning);

    for (int d = 1; d <= kDofs; ++d) {
      if (dependent.codes[dof(d)] == kMissing) continue;
      dependent.codes[dof(d)] = kLinear;
      if (!store_factor(dependent, first.node, beta, d, d, status) ||
          !store_factor(dependent, second.node, 1.0F - beta, d, d, status))
        return false;
    }
    if (!write_status(first, status) || !write_status(second, status) || !write_status(dependent, status))
      return false;
  }
}

// Lowers code by one factor that no longer refers to it; the last one frees it.
void release(std::int32_t& code) {
  if (code <= kReferred) return;
  --code;
  if (code == kReferred) code = kFree;
}

// True when every code is 0.
bool all_free(const DofCodes& codes) {
  for (std::int32_t code : codes)
    if (code != kFree) return false;
  return true;
}

// Deletes the dependencies of dependent (which has a chain): the independent nodes' codes are
// lowered by the factors that referred to them, the chain goes and the dependent codes become free.
// A record whose codes are then all free, and that holds no chain of its own, leaves its node and
// goes into emptied.
void delete_dependencies(NodeStatus& dependent, std::vector<int>& emptied) {
  for (int record = dependent.head; record != IPNONE;) {
    int owner = IPNONE, node = IPNONE;
    const Factors factors = read_factors(record, owner, node);
    if (owner != dependent.node) {
      message(-439, kError);
      SYSERR("DLDEP");
    }
    // A record read from an interface file may name the dependent node itself.
    NodeStatus other = node == dependent.node ? NodeStatus{} : read_status(node);
    DofCodes& codes = node == dependent.node ? dependent.codes : other.codes;
    for (int j = 1; j <= kDofs; ++j)
      for (int i = 1; i <= kDofs; ++i)
        if (factors[at(i, j)] != 0.0F) release(codes[dof(j)]);
    if (node != dependent.node && other.record != IPNONE) {
      if (all_free(other.codes) && other.head == IPNONE) {
        emptied.push_back(other.record);
        PNODIP(node, 0, kBoundary, IPNONE);
      } else {
        PBNDP(other.record, other.number, other.codes, other.node, other.head);
      }
    }
    GLKDEP(record, record);
  }
  for (int record = dependent.head; record != IPNONE;) DELDEP(record);
  dependent.head = IPNONE;
  for (std::int32_t& code : dependent.codes)
    if (code == kLinear) code = kFree;
  if (all_free(dependent.codes)) {
    emptied.push_back(dependent.record);
    PNODIP(dependent.node, 0, kBoundary, IPNONE);
  } else {
    PBNDP(dependent.record, dependent.number, dependent.codes, dependent.node, dependent.head);
  }
}

}  // namespace

// LINEAR-DEPENDENCY and CHANGE LINEAR-DEPENDENCY.
void LINDEP(bool define) {
  int status = 0;
  const int type = current_type(status);
  if (status != 0) return;
  if (!define) {
    general_form(false, type, status);
    return;
  }
  const Menu menu(kTypeMenu);
  for (;;) {
    const int choice = menu.read();
    if (choice != kGeneralForm && choice != kTwoNodeForm) return;
    const bool going_on =
        choice == kGeneralForm ? general_form(true, type, status) : two_node_form(type, status);
    if (!going_on) return;
  }
}

// DELETE LINEAR-DEPENDENT.
void DLDEP() {
  NodeChoice choice;
  if (choose_nodes(Menu(kWhichNodesMenu).read(), choice) != NodeChoiceResult::kChosen) return;
  int without = 0;
  std::vector<int> emptied;
  for_chosen_nodes(choice, [&](int node) {
    NodeStatus dependent = read_status(node);
    if (dependent.head != IPNONE) {
      delete_dependencies(dependent, emptied);
    } else if (++without <= kListed) {
      list_node_triplets(node);
      message(-438, kInformation);
    }
    return true;
  });
  DELBNS(emptied);
  if (without > kListed) {
    KRVMSG(-441);
    MSGINT(without);
    MSGUSE(kError);
  }
}

// Every dependency of one node, as DELETE LINEAR-DEPENDENT deletes them.
void delete_node_dependencies(int node, std::vector<int>& emptied) {
  NodeStatus dependent = read_status(node);
  if (dependent.head != IPNONE) delete_dependencies(dependent, emptied);
}

}  // namespace korval
