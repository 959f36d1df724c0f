// The declarations of the data types of a superelement directory. Each
// routine declares its types in the current directory in declare-or-check
// mode (an existing type must have the same attributes) and creates the heads
// of the type's search trees. A failing declaration goes to the status exit;
// only -12 (directory overflow) comes back.
//
// Search-tree entries: the name tree is keyed by the name's hash (one word),
// the composite tree by the two composite keys, the coordinate tree by the
// distance bucket (one word); each entry holds one integer, the pointer of the
// record it finds, and no reals.
#include <string_view>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"

namespace korval {

namespace {

constexpr int kCheckOrDeclare = 2;
constexpr int kTreeIntegers = 1;
constexpr int kTreeReals = 0;

// Passes a nonzero status to the status exit; true when status is 0.
bool settled(int& status, std::string_view routine) {
  if (status == 0) return true;
  status = pg_status_exit(status, routine);
  return false;
}

// Declares a type with length and pointer words, no fourth flag, the list links as given, and keys.
bool declare(int type, bool list_links, int keys, std::string_view routine, int& status) {
  NEWTYP(type, kCheckOrDeclare, true, true, list_links, false, keys, false, status);
  return settled(status, routine);
}

// Declares a type of AVL-tree entries.
bool declare_avl(int type, std::string_view routine, int& status) {
  NEWAVT(type, kCheckOrDeclare, status);
  return settled(status, routine);
}

// Declares a search-tree node type and, when the type has no node yet, creates an empty tree with
// key length k; root receives the tree's root (the first node of an existing tree).
bool declare_tree(int type, int k, std::string_view routine, int& root, int& status) {
  NTPBTR(type, status);
  if (!settled(status, routine)) return false;
  int count = 0;
  ANTDAT(type, count);
  if (count > 0) {
    root = GPTNXT(type, 1);
    return true;
  }
  NEWBTR(type, root, k, kTreeIntegers, kTreeReals, status);
  return settled(status, routine);
}

}  // namespace

// Declares the boundary-condition type.
void NTPBND(std::string_view, int& status) {
  declare(pg_layouts().boundary.type, true, 1, "NTPBND", status);
}

// Declares the linear-dependency type.
void NTPDEP(std::string_view, int& status) {
  declare(TYPDEP, false, 0, "NTPDEP", status);
}

// Declares the eccentricity type.
void NTPECC(std::string_view, int& status) {
  declare(pg_layouts().eccentricity.type, true, 1, "NTPECC", status);
}

// Declares the element records (two keys) and their sub-record AVL entries.
void NTPEL(std::string_view, int& status) {
  const ElementLayout& layout = pg_layouts().element;
  if (declare(layout.type, true, 2, "NTPEL", status)) declare_avl(layout.sub_type, "NTPEL", status);
}

// Declares the hinge type.
void NTPHNG(std::string_view, int& status) {
  declare(pg_layouts().hinge.type, true, 1, "NTPHNG", status);
}

// Declares the load cases, load heads, load-data index entries and load data.
void NTPLOD(std::string_view, int& status) {
  const LoadLayout& layout = pg_layouts().load;
  if (declare(layout.case_type, true, 1, "NTPLOD", status) &&
      declare(layout.head_type, true, 0, "NTPLOD", status) &&
      declare_avl(layout.index_type, "NTPLOD", status))
    declare(layout.data_type, true, 0, "NTPLOD", status);
}

// Declares the material type.
void NTPMAT(std::string_view, int& status) {
  declare(TYPMAT, true, 1, "NTPMAT", status);
}

// Declares the node records and, as the program switches ask, the node-pointer AVL tree (with its
// head), the node masses, the node-element links and the node-coordinate tree (with its root).
void NTPNOD(std::string_view, int& status) {
  const NodeLayout& layout = pg_layouts().node;
  if (!declare(layout.type, true, 1, "NTPNOD", status)) return;
  if (pg_switch_on(6)) {
    if (!declare_avl(layout.pointer_type, "NTPNOD", status)) return;
    int count = 0;
    ANTDAT(layout.pointer_type, count);
    if (count == 0) {
      int head = IPNONE;
      AVLTRE(layout.pointer_type, head, status);
      if (!settled(status, "NTPNOD")) return;
    }
  }
  if (pg_switch_on(2) && !declare(layout.mass_type, false, 0, "NTPNOD", status)) return;
  if (pg_switch_on(3) && !declare(layout.link_type, false, 0, "NTPNOD", status)) return;
  if (pg_switch_on(1)) {
    int root = IPNONE;
    if (!declare_tree(layout.coordinate_type, 1, "NTPNOD", root, status)) return;
  }
}

// Declares the section type.
void NTPSCT(std::string_view, int& status) {
  declare(pg_layouts().section.type, true, 1, "NTPSCT", status);
}

// Declares the transformation type.
void NTPTRN(std::string_view, int& status) {
  declare(pg_layouts().transformation.type, true, 1, "NTPTRN", status);
}

// Declares the virtual-array type given.
void NTPARR(std::string_view, int type, int& status) {
  declare(type, false, 0, "NTPARR", status);
}

// Declares the composite records and their key tree (two key words) with its root.
void NTPGSW(int& status) {
  int root = IPNONE;
  if (declare(TYPGSW, false, 0, "NTPGSW", status)) declare_tree(TYPGSB, 2, "NTPGSW", root, status);
}

// Declares the name records and the name tree (one key word) with its root.
void NTPNAM(std::string_view, int& status) {
  int root = IPNONE;
  if (declare(TYPNAM, false, 0, "NTPNAM", status)) declare_tree(TYPNMB, 1, "NTPNAM", root, status);
}

// Declares the description type.
void NTPDES(std::string_view, int& status) {
  declare(TYPDES, false, 0, "NTPDES", status);
}

// Declares the set headers and the set-member tree node type.
void NTPSET(std::string_view, int& status) {
  if (!declare(TYPSET, true, 0, "NTPSET", status)) return;
  NTPBTR(TYPSMB, status);
  settled(status, "NTPSET");
}

// Declares the BLB type.
void NTPBLB(std::string_view, int& status) {
  declare(TYPBLB, true, 0, "NTPBLB", status);
}

// Declares the SOC type.
void NTPSOC(std::string_view, int& status) {
  declare(TYPSOC, false, 0, "NTPSOC", status);
}

// Declares the inequality-constraint type.
void NTPIEQ(std::string_view, int& status) {
  declare(TYPIEQ, false, 0, "NTPIEQ", status);
}

}  // namespace korval
