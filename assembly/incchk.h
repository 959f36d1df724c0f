// Include check and perform: the heart of the INCLUDE command.
//
// The check (CHECK-INCLUDE, NOPRINT-CHECK-INCLUDE) moves every super node of
// the included superelement by the transformation T and couples it to the
// nearest free assembly node within the coordinate tolerance (program
// parameter 201): free means not marked not-couple (node tag 5) and not taken
// by an earlier super node of the same check (node tag 3, set here); the
// first super node in node sequence order keeps a contested assembly node.
// Degrees of freedom must fit (DOFROT, angle tolerance parameter 204). The
// check lists every super node (CHECK-INCLUDE only) and prints its summary.
//
// The include (PERFORM-INCLUDE) writes the result into the model: a new
// instance in the assembly's tree of instances, the include element that
// carries T, for every super node either extra keys on its matched assembly
// node or a new assembly node, the node sets (INCSET) and the named
// locations of the included superelement.
//
// The check's work lists hold, per node of the included superelement, the
// super-node flag, first node-pointer entry, node pointer, six DOF statuses
// and the transformed coordinates, and per super node the matched assembly
// node and the super node. They come from the program's work-storage grant
// (the settings' WORK memory size, 250,000 bytes when unset): when the grant
// covers every node the list forms (CHKINC, PRFINC) run, otherwise the
// node-by-node forms (CHKINS, PRFINS), which give the same result; what the
// check found for the super nodes beyond the grant waits for the include in
// the model file, so that the include does not search for them again.
//
// Every routine works through the put/get library (modeldb/harpen.h) and
// leaves the assembly current; status is a put/get status (0 good).
#pragma once

#include <array>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/btree.h"
#include "support/numbra.h"

namespace korval {

// Bytes of one work-list item: 3 + 10 + 1 words of 4 bytes.
inline constexpr int kIncludeItemBytes = 56;
// The work-storage budget in bytes when the settings give no WORK size.
inline constexpr int kDefaultWorkBudget = 250000;

// Node tag digits used by the check.
inline constexpr int kTagCoupled = 3;    // set on an assembly node coupled during the running check
inline constexpr int kTagNotCouple = 5;  // set by NODE NOT-COUPLE: never a partner

// DOF statuses computed by DOFROT, one per assembly DOF (TX, TY, TZ, RX, RY, RZ).
inline constexpr int kDofCoupled = 0;   // every super DOF mapped onto it is super
inline constexpr int kDofAbsent = -1;   // none of the DOFs mapped onto it is super
inline constexpr int kDofMixed = 8;     // super and reduced DOFs would mix: illegal
inline constexpr int kDofUnfed = 9;     // no DOF maps onto it: illegal

// The check's work lists and their grant; INCLUDE keeps one between the check and the include and
// frees it (free_include_lists) at the next check, after the include and at its wind-up.
struct IncludeLists {
  int nodes = 0;       // n: nodes of the included superelement at the check
  int granted = 0;     // g: items granted from the budget (the lists hold g entries)
  int super_nodes = 0; // s of the last check
  int matching = 0;    // m of the last check
  // Per node, in node sequence order (first g nodes).
  std::vector<std::int32_t> super_flag;     // 1 for a super node
  std::vector<int> first_entry;             // first node-pointer entry
  std::vector<int> node;                    // node pointer
  std::vector<DofCodes> statuses;           // DOFROT statuses (super nodes)
  std::vector<std::array<float, 3>> point;  // coordinates moved by T (super nodes)
  // Per super node, in order (first g super nodes).
  std::vector<int> matched;     // matched assembly node, IPNONE when none
  std::vector<int> super_node;  // the super node's node pointer
  // What the check found for the super nodes beyond the first g, kept for the include in a virtual
  // array of the assembly's directory (the model file, not memory): for super node g + j, entry
  // 2j - 1 the nearest free assembly node (IPNONE none; -2 - node for one that an earlier super
  // node had taken) and entry 2j its distance (the real's bits). Slot -1: no such array.
  int beyond = -1;
  // Who took each assembly node that the check coupled: at the node's internal number - 1 the super
  // node's pointer, IPNONE for an assembly node that none took.
  std::vector<int> takers;
  int assembly = 0;
};

// The outcome of one check.
struct IncludeCheckResult {
  int super_nodes = 0;      // s
  int matching = 0;         // m
  bool compatible = true;   // every super node compatible
  bool aborted = false;     // END at the listing's paging prompt, an ended command or a put/get status
};

// The outcome of one include.
struct IncludeResult {
  int coupled = 0;            // c: super nodes coupled to an existing assembly node
  int instance = 0;           // the new instance index of the included type
  int failing_node = IPNONE;  // the super node of a failing status (-2, -3)
};

// ---- Work-storage grant ----

// Requests count items of item_bytes from the program's work-storage budget and returns the items
// granted, min(count, budget / item_bytes), taking them from the budget; a negative count gives
// -count items of item_bytes back and returns 0. The budget starts at the settings' WORK size.
int work_grant(int count, int item_bytes);

// Frees the lists and gives their grant back; an empty list record does nothing.
void free_include_lists(IncludeLists& lists);

// ---- The check and the include as INCLUDE runs them ----

// CHECK-INCLUDE (listing true) or NOPRINT-CHECK-INCLUDE of included (index 0) into assembly (index
// 0) moved by t: frees lists of an earlier check, takes new ones from the grant, runs CHKINC or
// CHKINS, and (unless aborted) prints "CHECK INCLUDE SUMMARY" (-333, -322 and, with no match into
// an assembly that has elements, -320). Returns whether the check passed: not aborted, every super
// node compatible and at least one super node. lists keep s and m for the include.
bool include_check(int assembly, int included, const TransformationMatrix& t, bool listing, IncludeLists& lists,
                   int& status);

// PERFORM-INCLUDE after a passed check with these lists: PRFINC or PRFINS, then for status 0 the
// report "SUPER ELEMENT INCLUDED" (-321 to -324) and a picture rescale request; for status 0 or -4
// the pending named locations are finished and instance_map is freed. Only the locations in
// locations are finished (the assembly's locations that this INCLUDE copied or created, in order):
// those whose names hold "." are taken over (use count 1, entry 1 the new instance, entries re-indexed
// through instance_map) and leave the list; no other location of the assembly is touched. The lists
// are freed. status 0 good, -4 some super node met an assembly node already taken (reported), any
// other negative value an internal fault the caller stops on. result.instance is the new index.
void include_perform(int assembly, int included, const TransformationMatrix& t, IncludeLists& lists,
                     BTreeHandle& instance_map, std::vector<int>& locations, IncludeResult& result,
                     int& status);

// ---- The routines of the check and the include ----

// The check with work lists (lists.granted covers every node): listing on the print window when
// listing is set, paging with page_lines, numbers in format letter number_format ('F' or 'E') with
// decimals.
void CHKINC(int assembly, int included, const TransformationMatrix& t, IncludeLists& lists, bool screen,
            bool listing, int page_lines, char number_format, int decimals, IncludeCheckResult& result,
            int& status);

// The same check when the grant is smaller than the node count: same results and messages.
void CHKINS(int assembly, int included, const TransformationMatrix& t, IncludeLists& lists, bool screen,
            bool listing, int page_lines, char number_format, int decimals, IncludeCheckResult& result,
            int& status);

// The include with the work lists of a passed check: status 0, -1 without super nodes, -2 a DOF
// mismatch at result.failing_node (not after a passed check).
void PRFINC(int assembly, int included, const TransformationMatrix& t, const IncludeLists& lists,
            float tolerance, float angle_tolerance, BTreeHandle& instance_map, IncludeResult& result,
            int& status);

// The include without lists beyond the grant (matching repeated node by node): status as PRFINC,
// -3 an illegal DOF rotation at result.failing_node, -4 a super node not coupled because its
// assembly node was taken (SPXMSG -2 and -3 issued).
void PRFINS(int assembly, int included, const TransformationMatrix& t, const IncludeLists& lists,
            float tolerance, float angle_tolerance, BTreeHandle& instance_map, IncludeResult& result,
            int& status);

// Carries the node sets of included into the assembly for the new instance index.
void INCSET(int assembly, int included, int instance, int& status);

// The nearest free node of the current superelement (the assembly) within the coordinate tolerance
// of point: found false when none.
void NXZFRE(const std::array<float, 3>& point, int& node, float& distance, bool& found);

// The k nearest nodes of the current superelement within the coordinate tolerance of point, by
// increasing distance, ties in the order of the coordinate index's scan; count the nodes kept. With
// k = 1 count is the number of nodes within the tolerance.
void NXZLST(const std::array<float, 3>& point, int k, std::vector<int>& nodes, std::vector<float>& distances,
            int& count);

// DOF statuses of a super node with six boundary codes (4 or 100 and above: super) moved by the
// rotation part of t; illegal when any status is kDofMixed or kDofUnfed.
void DOFROT(const DofCodes& codes, float angle_tolerance, const TransformationMatrix& t, DofCodes& statuses,
            bool& illegal);

// Puts include message -number (1 to 3) into the message buffer; another number is an illegal use
// reported under "SPXMSG".
void SPXMSG(int number);

// Returns the module to its load state (the budget re-read at the next grant); for tests.
void reset_incchk();

}  // namespace korval
