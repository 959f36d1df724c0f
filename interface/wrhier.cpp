// The identification records IDENT and IEND and the hierarchy group
// (HSUPSTAT, HSUPTRAN, HIERARCH) of the interface file.
//
// The hierarchy group describes the tree of superelement instances below the
// written superelement, for the top of an analysis only: an assembly that
// keeps no super degree of freedom. One pre-order walk of the instance tree
// numbers the instances (the top is 1), writes each type's statistics at its
// first instance and each instance's placement in its parent, and collects
// the HIERARCH records, which follow once the walk is done.
#include <array>
#include <cstddef>
#include <vector>

#include "interface/interface.h"
#include "interface/listing.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/numbra.h"

namespace korval {

namespace {

// Instance-tree items and pointers.
constexpr int kAsuType = 204;
constexpr int kAsuIndex = 205;
constexpr int kAsuLevel = 312;
constexpr int kFirstChild = 302;
constexpr int kNextSibling = 303;

constexpr int kElementKind = 203;
constexpr int kSuperelementElement = 1;
constexpr int kLoadCaseCount = 213;

// Values before the child list of a HIERARCH record.
constexpr int kHierarchyHead = 8;

// Where the walk stands: the instance whose children are being met, and which of them comes next.
struct Context {
  int parent_type = 0;
  int parent_number = 0;  // hierarchy number of the parent; 0 above the top
  int child = 1;          // position of the next child among the parent's children
};

// Message -2 at severity -1: the hierarchy cannot be written.
void hierarchy_aborted() {
  WRIMSG(-2);
  MSGUSE(-1);
}

// Makes superelement type current; false (status set) on a database failure.
bool make_current(int type, int& status) {
  CURSEL(type, 0, status);
  return status == 0;
}

// HSUPSTAT of type (its instances have level): degree-of-freedom statistics, elements of a
// first-level type, linear dependencies and load cases. The written superelement's nodes are
// counted from the writer's node table, which has read them.
bool write_statistics(int type, int level, bool written, int& status) {
  if (!make_current(type, status)) return false;
  int free = 0, bandwidth = 0, super = 0, constrained = 0;
  if (written)
    table_estimate_dofs(free, bandwidth, super, constrained, status);
  else
    ESTDOF(free, bandwidth, super, constrained, status);
  if (status != 0) return false;
  int elements = 0;
  if (level == 1) CNTEL(elements);
  int dependencies = 0, load_cases = 0;
  ANTDAT(TYPDEP, dependencies);
  CNTLOD(kLoadCaseCount, load_cases);
  const std::array<float, 9> v = {9.0F,
                                  static_cast<float>(type),
                                  static_cast<float>(free),
                                  static_cast<float>(super),
                                  static_cast<float>(bandwidth),
                                  static_cast<float>(elements),
                                  static_cast<float>(dependencies),
                                  static_cast<float>(load_cases),
                                  -1.0F};
  if (write_record("HSUPSTAT", v, static_cast<int>(v.size()), status)) return true;
  status = -1;
  return false;
}

// HSUPTRAN of instance number: the inverse of the transformation of the superelement element
// that places it in its parent, as a 4 x 4 matrix by columns.
bool write_placement(const Context& context, int number, int& status) {
  if (!make_current(context.parent_type, status)) return false;
  int element = IPNONE;
  GSQEL(context.child, element);
  int kind = 0;
  if (element != IPNONE) GELIDT(element, kElementKind, kind);
  if (kind != kSuperelementElement) {
    hierarchy_aborted();
    status = 2;
    return false;
  }
  std::array<float, 12> t{}, inverse{};
  GELTMT(element, t);
  INVTRN(t, inverse);
  std::array<float, 18> v{};
  v[0] = 18.0F;
  v[1] = static_cast<float>(number);
  for (std::size_t column = 0; column < 4; ++column)
    for (std::size_t row = 0; row < 3; ++row) v[2 + 4 * column + row] = inverse[3 * column + row];
  v[17] = 1.0F;
  if (write_record("HSUPTRAN", v, static_cast<int>(v.size()), status)) return true;
  status = -1;
  return false;
}

// The HIERARCH records, one after the other, and where each begins (by hierarchy number, from 1).
struct HierarchyRecords {
  std::vector<float> values;
  std::vector<std::size_t> start = {0};

  int count() const { return static_cast<int>(start.size()) - 1; }
  std::span<float> record(int number) {
    const std::size_t first = start[static_cast<std::size_t>(number)];
    const std::size_t end =
        number < count() ? start[static_cast<std::size_t>(number) + 1] : values.size();
    return std::span<float>(values).subspan(first, end - first);
  }
};

// Walks the instance tree from top, writing HSUPSTAT and HSUPTRAN and collecting the HIERARCH
// records; false (status set) when the walk stopped.
bool walk_tree(int top, int level, HierarchyRecords& records, int& status) {
  int end = IPNONE;
  SPRASU(top, end, status);
  if (status != 0) return false;
  Context context;
  std::vector<Context> pending;  // contexts of ancestors with siblings still to come
  int number = 0;
  for (int p = top; p != IPNONE && p != end;) {
    int type = 0, index = 0, own_level = 0, child = IPNONE, sibling = IPNONE;
    GASUDT(p, kAsuType, type, status);
    if (status == 0) GASUDT(p, kAsuIndex, index, status);
    if (status == 0) GASUDT(p, kAsuLevel, own_level, status);
    if (status == 0) GASUIP(p, kFirstChild, child, status);
    if (status == 0) GASUIP(p, kNextSibling, sibling, status);
    if (status != 0) return false;

    ++number;
    int n = 0;
    if (own_level > 1) {
      if (!make_current(type, status)) return false;
      CNTEL(n);
    }
    records.start.push_back(records.values.size());
    const std::array<int, kHierarchyHead> head = {
        kHierarchyHead + n, number, type, index, own_level, number == 1 ? 0 : number, context.parent_number, n};
    for (int value : head) records.values.push_back(static_cast<float>(value));
    records.values.insert(records.values.end(), static_cast<std::size_t>(n), 0.0F);
    if (number != 1) {
      if (context.parent_number < 1 || context.parent_number >= number) {
        hierarchy_aborted();
        status = 2;
        return false;
      }
      std::span<float> parent = records.record(context.parent_number);
      std::size_t slot = kHierarchyHead;
      while (slot < parent.size() && parent[slot] != 0.0F) ++slot;
      if (slot == parent.size()) {
        hierarchy_aborted();
        status = 3;
        return false;
      }
      parent[slot] = static_cast<float>(number);
    }
    if (index == 1 && !write_statistics(type, own_level, number == 1, status)) return false;
    if (own_level != level && !write_placement(context, number, status)) return false;

    if (child != IPNONE) {
      if (sibling != IPNONE) pending.push_back(context);
      context = Context{type, number, 1};
    } else {
      if (sibling == IPNONE && !pending.empty()) {
        context = pending.back();
        pending.pop_back();
      }
      ++context.child;
    }
    PREASU(p, p, status);
    if (status != 0) return false;
  }
  return true;
}

}  // namespace

// Writes IDENT: the level and type of the superelement.
void WIDENT(int level, int type, int& status) {
  std::vector<float>& v = writer_state().values;
  v[0] = static_cast<float>(level);
  v[1] = static_cast<float>(type);
  write_record("IDENT", 2, status);
}

// Writes IEND, which ends every interface file.
void WIEND(int& status) {
  writer_state().values[0] = 0.0F;
  write_record("IEND", 1, status);
}

// Writes the hierarchy group of the superelement of type and level.
void WHIERA(int type, int level, int& status) {
  status = 0;
  if (level == 1) return;
  int top = IPNONE;
  GIPASU(type, 1, top, status);
  if (status != 0 || top == IPNONE) {
    hierarchy_aborted();
    if (status == 0) status = 2;
    return;
  }
  if (table_has_super()) return;  // an intermediate level: not the top of an analysis

  HierarchyRecords records;
  const bool walked = walk_tree(top, level, records, status);
  int current_status = 0;
  CURSEL(type, 0, current_status);
  if (!walked) return;
  if (current_status != 0) {
    status = current_status;
    return;
  }
  for (int h = 1; h <= records.count(); ++h) {
    std::span<const float> record = records.record(h);
    if (!write_record("HIERARCH", record, static_cast<int>(record.size()), status)) return;
  }
}

}  // namespace korval
