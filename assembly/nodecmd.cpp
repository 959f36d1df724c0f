// The NODE command CMNODE: the coupling mark of nodes and inequality constraints.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "assembly/dialogue.h"
#include "assembly/menu.h"
#include "assembly/nodesel.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"

namespace korval {

namespace {

// Dialogue numbers.
constexpr int kNodeMenu = -144;
constexpr int kWhichNodesMenu = -111;
constexpr int kDependentDofMenu = -138;
constexpr int kRelationMenu = -145;
constexpr int kTermMenu = -146;
constexpr int kIndependentDofMenu = -140;
constexpr int kDependentPrompt = -5107;
constexpr int kIndependentPrompt = -5110;
constexpr int kScalePrompt = -5211;
constexpr int kConstantPrompt = -5212;

// Alternatives of the node menu.
constexpr int kNotCouple = 2;
constexpr int kInequality = 3;
constexpr int kNodeEnd = 4;

// Alternatives of the term menu; END of the degree-of-freedom menus.
constexpr int kNodeDof = 1;
constexpr int kConstant = 2;
constexpr int kDofEnd = 7;

// The node tag of the coupling mark (1 NOT-COUPLE).
constexpr int kCouplingTag = 5;

// The inequality-constraint chain of a node.
constexpr int kInequalityChain = 124;

// Relation codes of GREATER-OR-EQUAL, LESS-OR-EQUAL and EQUAL.
constexpr std::array<int, 3> kRelations = {1, -1, 3};
constexpr int kEquation = 3;

// An inequality constraint's entries: 7 rows of the 6 dependent degrees of freedom. Row e (1-6), the
// coefficient of the independent node's degree of freedom e, holds column c (1-6) at (e - 1) 6 +
// (c - 1); the constant row follows the six at 36 + (c - 1).
constexpr std::size_t kEntries = 42;
constexpr std::size_t kConstantRow = 36;

std::size_t entry(int row, int column) {
  return static_cast<std::size_t>((row - 1) * 6 + (column - 1));
}

// The current superelement type; status a database status.
int current_type(int& status) {
  int type = 0, index = 0;
  WHCSEL(type, index, status);
  return type;
}

// Reads a real answer to prompt number with default 1.0; false when the command ended.
bool read_factor(int number, float& value) {
  return read_real(prompt_text(number), 1.0F, value);
}

// COUPLE (value 0) or NOT-COUPLE (1) of the nodes chosen by the WHICH NODES menu; false when the
// command ends.
bool set_coupling(int value) {
  NodeChoice choice;
  if (choose_nodes(Menu(kWhichNodesMenu).read(), choice) != NodeChoiceResult::kChosen) return false;
  for_chosen_nodes(choice, [&](int node) {
    PNODTG(node, kCouplingTag, value);
    return true;
  });
  return true;
}

// Reads a node of the constraint with NODINP's END mode until one exists; false when the command
// ended, or (end set) at END.
bool read_constraint_node(int prompt, int type, int& node, bool& end, int& status) {
  end = false;
  for (;;) {
    int key = IPNONE, choice = 0;
    NodeKey triplet{};
    NODINP(prompt, 1, true, type, node, key, triplet, choice, status);
    if (TRMNAT() || status != 0) return false;
    if (choice == 1) {
      end = true;
      return false;
    }
    if (node != IPNONE) return true;
    NEWTRY(3);
  }
}

// The terms of one constraint, column after column until END; false when the command ended.
bool read_terms(std::array<std::int32_t, kEntries>& codes, std::array<float, kEntries>& values) {
  const Menu columns(kDependentDofMenu), relations(kRelationMenu), terms(kTermMenu), dofs(kIndependentDofMenu);
  for (;;) {
    const int column = columns.read();
    if (column < 0) return false;
    if (column == kDofEnd) return true;
    const int relation = relations.read();
    if (relation < 0) return false;
    const int code = kRelations[static_cast<std::size_t>(relation - 1)];
    for (;;) {
      const int term = terms.read();
      if (term < 0) return false;
      if (term != kNodeDof && term != kConstant) break;
      std::size_t at = kConstantRow + static_cast<std::size_t>(column - 1);
      int term_code = code;
      int prompt = kConstantPrompt;
      if (term == kNodeDof) {
        const int dof = dofs.read();
        if (dof < 0) return false;
        if (dof == kDofEnd) continue;
        at = entry(dof, column);
        term_code = code == kEquation ? kEquation : 2 * code;
        prompt = kScalePrompt;
      }
      float value = 0.0F;
      if (!read_factor(prompt, value)) return false;
      codes[at] = term_code;
      values[at] = value;
    }
  }
}

// INEQUALITY: constraints until END at a node prompt; false when the command ends.
bool define_inequalities(int& status) {
  const int type = current_type(status);
  if (status != 0) return false;
  for (;;) {
    std::array<std::int32_t, kEntries> codes{};
    std::array<float, kEntries> values{};
    int dependent = IPNONE, independent = IPNONE;
    bool end = false;
    if (!read_constraint_node(kDependentPrompt, type, dependent, end, status)) return end;
    if (!read_constraint_node(kIndependentPrompt, type, independent, end, status)) return end;
    if (!read_terms(codes, values)) return false;
    int record = IPNONE;
    NEWIEQ(dependent, independent, values, codes, record, status);
    if (status != 0) return false;
    // The new constraint goes in front of the dependent node's chain.
    int head = IPNONE;
    GNODIP(dependent, 0, kInequalityChain, head);
    PLKIEQ(record, head);
    PNODIP(dependent, 0, kInequalityChain, record);
  }
}

}  // namespace

// The NODE command: its menu until END.
void CMNODE(int& status) {
  status = 0;
  const Menu menu(kNodeMenu);
  for (;;) {
    const int choice = menu.read();
    if (choice < 0 || choice == kNodeEnd) return;
    const bool going_on = choice == kInequality ? define_inequalities(status) : set_coupling(choice == kNotCouple ? 1 : 0);
    if (!going_on) return;
  }
}

}  // namespace korval
