// The node record readers: GNODE creates the nodes, BNTRCOS the
// transformations that nodes refer to, GCOORD puts the coordinates, BNMASS
// the node masses and BNINCO the initial conditions; and the helpers that
// every record reader shares (values, integers, nodes, long records).
//
// A node is named in the records by its internal number, the order in which
// GNODE created it. A node with fewer than six degrees of freedom has a
// boundary-condition record whose entries are 0 for the degrees of freedom
// it has and -1 for those it lacks; records that carry one value per degree
// of freedom carry one for each entry that is not -1, in the order TX to RZ.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "interface/interface.h"
#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/numbra.h"

namespace korval {

namespace {

constexpr int kError = -1;  // the message module's error level
constexpr int kDofs = 6;

// Reader messages used here.
constexpr int kNotEnoughData = 14, kNoNode = 15, kIllegalValue = 18, kTransformationExists = 25,
              kNotOrthonormal = 26, kExternalExists = 35, kDisplacementDefined = 41, kVelocityDefined = 46;

// Put/get codes.
constexpr int kInternalNumber = 201;  // node data item
constexpr int kBoundaryCode = 2;      // node pointer codes
constexpr int kDisplacementCode = 135;
constexpr int kVelocityCode = 136;
constexpr int kNodeExists = -1020;

// The codes of a node created with the degrees of freedom that the last ndof decimal digits of code
// name (1 TX to 6 RZ): 0 for those, -1 for the others; false when a digit is no degree of freedom.
bool codes_of(int code, int ndof, DofCodes& codes) {
  codes.fill(-1);
  for (int i = 0; i < ndof; ++i, code /= 10) {
    int d = code % 10;
    if (d < 1 || d > kDofs) return false;
    codes[static_cast<std::size_t>(d - 1)] = 0;
  }
  return true;
}

}  // namespace

// ---- Shared helpers ----

// Issues reader message number at severity and refuses the record.
void record_error(int number, int severity, bool& record_ok) {
  REAMSG(-number);
  MSGUSE(severity);
  record_ok = false;
}

// Message number filled with one integer, at severity; refuses the record.
void record_error(int number, int value, int severity, bool& record_ok) {
  REAMSG(-number);
  MSGINT(value);
  MSGUSE(severity);
  record_ok = false;
}

// A failed creation: the record refused, a full directory handed on.
void put_get_error(int pg_status, bool& record_ok, int& status) {
  record_ok = false;
  if (pg_status == -12) status = pg_status;
}

// A node's boundary-condition record.
int node_boundary(int node) {
  int record = IPNONE;
  GNODIP(node, 0, kBoundaryCode, record);
  return record;
}

// The six values of a record that carries one per degree of freedom of the node, from value first on.
std::array<float, kDofs> per_dof_values(int node, std::span<const float> values, int count, int first,
                                        int& taken) {
  std::array<float, kDofs> result{};
  int record = node_boundary(node);
  DofCodes codes{};
  codes.fill(0);
  if (record != IPNONE) {
    int number = 0, owner = IPNONE, head = IPNONE;
    GBNDP(record, number, codes, owner, head);
  }
  taken = 0;
  for (int d = 0; d < kDofs; ++d) {
    if (codes[static_cast<std::size_t>(d)] == -1) continue;
    result[static_cast<std::size_t>(d)] = record_value(values, count, first + taken);
    ++taken;
  }
  return result;
}

// Message number filled with a text and an integer, at severity; refuses the record.
void record_error(int number, std::string_view text, int value, int severity, bool& record_ok) {
  REAMSG(-number);
  MSGTXT(text);
  MSGINT(value);
  MSGUSE(severity);
  record_ok = false;
}

// Message 18 with the field name and an integer value.
void illegal_value(std::string_view field, int value, int severity, bool& record_ok) {
  record_error(kIllegalValue, field, value, severity, record_ok);
}

// Message 18 for a value that is no 32-bit integer, the value shown as a real.
bool refuse_integer(float value, std::string_view field, bool& record_ok) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7G", static_cast<double>(value));
  REAMSG(-kIllegalValue);
  MSGTXT(field);
  MSGTXT(text);
  MSGUSE(kError);
  record_ok = false;
  return false;
}

// The node of the internal number in value k; IPNONE after message 15 (or 18).
int record_node(std::span<const float> values, int count, int k, int severity, bool& record_ok) {
  int number = 0;
  if (!record_integer(values, count, k, "NODENO", number, record_ok)) return IPNONE;
  int node = node_of_number(number);
  if (node == IPNONE) record_error(kNoNode, number, severity, record_ok);
  return node;
}

namespace {

// The reader's memos of what it met, emptied when the instance mark has changed since they were filled.
InterfaceReaderState& memos() {
  InterfaceReaderState& s = reader_state();
  const InstanceMark now = instance_mark();
  if (!(now == s.met_mark)) {
    s.nodes_met.clear();
    s.elements_met.clear();
    s.element_count = -1;
    s.met_mark = now;
  }
  return s;
}

}  // namespace

int node_of_number(int number) {
  InterfaceReaderState& s = memos();
  if (const int node = s.nodes_met.find(number).record; node != IPNONE) return node;
  int node = IPNONE;
  GSQNOD(number, node);
  if (node != IPNONE) s.nodes_met.put(number, node, {});
  return node;
}

void remember_node(int number, int node) {
  memos().nodes_met.put(number, node, {});
}

ElementMet element_of_number(int number) {
  InterfaceReaderState& s = memos();
  const auto met = s.elements_met.find(number);
  if (met.record != IPNONE) return ElementMet{met.record, met.details.type, met.details.nodes};
  ElementMet found;
  GSQEL(number, found.element);
  if (found.element != IPNONE) s.elements_met.put(number, found.element, {});
  return found;
}

bool element_numbered(int number) {
  InterfaceReaderState& s = memos();
  if (s.element_count < 0) CNTEL(s.element_count);
  return number >= 1 && number <= s.element_count;
}

void remember_new_element(int element, int type, int nodes, int status) {
  InterfaceReaderState& s = memos();
  if (status != 0 || s.element_count < 0) {
    s.element_count = -1;
    return;
  }
  // A new element takes the position behind the last one.
  ++s.element_count;
  ElementDetails details;
  if (type >= 0 && type <= INT16_MAX && nodes >= 0 && nodes <= INT16_MAX) {
    details.type = static_cast<std::int16_t>(type);
    details.nodes = static_cast<std::int16_t>(nodes);
  }
  s.elements_met.put(s.element_count, element, details);
}

RecordValues::RecordValues(std::span<float> values, int count)
    : values_(values), count_(std::min(count, static_cast<int>(values.size()))) {}

// Value k of the record, reading on into the next pieces as far as it lies.
bool RecordValues::get(int k, float& value, bool& record_ok, int& status) {
  while (k > before_ + count_) {
    before_ += count_;
    int count = 0;
    if (!read_record_piece(values_, count, record_ok, status)) return false;
    count_ = std::min(count, static_cast<int>(values_.size()));
  }
  value = k > before_ ? values_[static_cast<std::size_t>(k - before_ - 1)] : 0.0F;
  return true;
}

// Value k as an integer.
bool RecordValues::get_integer(int k, std::string_view field, int& result, bool& record_ok, int& status) {
  float value = 0.0F;
  if (!get(k, value, record_ok, status)) return false;
  const std::array<float, 1> one{value};
  return record_integer(one, 1, 1, field, result, record_ok);
}

// ---- Node records ----

// GNODE: creates the next node with its external number and, for fewer than six degrees of
// freedom, its boundary-condition record. The node counter names the internal number the record
// must carry; it goes back for a record out of sequence and on once more after a failed creation.
void RGNODE(int group, std::span<const float> values, int count, bool& record_ok, int& status) {
  InterfaceReaderState& state = reader_state();
  int& counter = state.node_counter;
  ++counter;
  int internal = 0;
  if (!value_to_int(record_value(values, count, 2), internal) || internal != counter) {
    illegal_value("NODENO", internal, kError, record_ok);
    --counter;
    return;
  }
  int ndof = 0;
  if (!record_integer(values, count, 3, "NDOF", ndof, record_ok)) return;
  if (ndof < 1 || ndof > kDofs) {
    illegal_value("NDOF", ndof, kError, record_ok);
    return;
  }
  // The degree-of-freedom digits are checked before anything is made.
  DofCodes codes{};
  if (ndof < kDofs) {
    int code = 0;
    if (!record_integer(values, count, 4, "NDOFCD", code, record_ok)) return;
    if (!codes_of(code, ndof, codes)) {
      illegal_value("NDOFCD", code, kError, record_ok);
      return;
    }
  }
  int external = 0;
  if (!record_integer(values, count, 1, "NODEX", external, record_ok)) return;

  const NodeKey key = group == 1 ? NodeKey{state.type, 1, external} : NodeKey{0, 0, external};
  const std::array<float, 3> origin{0.0F, 0.0F, 0.0F};
  int node = IPNONE, created = 0;
  NEWNOD(key, origin, node, created);
  if (created != 0) {
    if (created == kNodeExists) record_error(kExternalExists, kError, record_ok);
    put_get_error(created, record_ok, status);
    ++counter;
    return;
  }
  int number = 0;
  GNODID(node, kInternalNumber, number);
  if (number != counter) {
    // The node would answer to another number than its record's: it is not kept.
    illegal_value("INODE", number, kError, record_ok);
    --counter;
    int deleted = 0;
    DELNOD(node, deleted);
    return;
  }
  remember_node(number, node);
  if (ndof == kDofs) return;
  int record = IPNONE;
  NEWBND(0, codes, node, IPNONE, record, created);
  if (created != 0) {
    put_get_error(created, record_ok, status);
    return;
  }
  PNODIP(node, 0, kBoundaryCode, record);
}

// BNTRCOS: creates a transformation from the 3 x 3 rotation given row by row, translation zero.
void RBNTRC(int, std::span<const float> values, int count, bool& record_ok, int& status) {
  int number = 0;
  if (!record_integer(values, count, 1, "ITRANS", number, record_ok)) return;
  if (number < 1) {
    illegal_value("ITRANS", number, kError, record_ok);
    return;
  }
  int existing = IPNONE;
  GIPTRN(number, existing);
  if (existing != IPNONE) {
    record_error(kTransformationExists, number, kError, record_ok);
    return;
  }
  // The record's rows are the columns ORTCHK tests; the matrix is stored by columns.
  std::array<float, 9> rows{};
  std::array<float, 12> matrix{};
  bool finite = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float v = record_value(values, count, 2 + 3 * i + j);
      finite = finite && std::isfinite(v);
      rows[static_cast<std::size_t>(3 * i + j)] = v;
      matrix[static_cast<std::size_t>(3 * j + i)] = v;
    }
  // A NaN passes every tolerance test, so a matrix must be finite to count as orthonormal.
  if (!finite || !ORTCHK(rows, 3, reader_state().tolerance)) {
    record_error(kNotOrthonormal, kError, record_ok);
    return;
  }
  int record = IPNONE, created = 0;
  NEWTRN(number, matrix, record, created);
  if (created != 0) put_get_error(created, record_ok, status);
}

// GCOORD: puts a node's coordinates (re-entering it in the coordinate index).
void RGCOOR(int, std::span<const float> values, int count, bool& record_ok, int&) {
  int node = record_node(values, count, 1, 2, record_ok);
  if (node == IPNONE) return;
  const std::array<float, 3> xyz{record_value(values, count, 2), record_value(values, count, 3),
                                 record_value(values, count, 4)};
  PNODXZ(node, xyz);
}

// BNMASS: puts a node's six masses, one value per degree of freedom that it has. The masses are
// stored even when the count of degrees of freedom disagrees or the record is short.
void RBNMAS(int, std::span<const float> values, int count, bool& record_ok, int&) {
  int node = record_node(values, count, 1, 2, record_ok);
  if (node == IPNONE) return;
  int ndof = 0;
  if (!record_integer(values, count, 2, "NDOF", ndof, record_ok)) return;
  int taken = 0;
  const std::array<float, kDofs> masses = per_dof_values(node, values, count, 3, taken);
  PNODMS(node, masses);
  if (taken != ndof)
    illegal_value("NDOF", ndof, 1, record_ok);
  else if (count < ndof + 2)
    record_error(kNotEnoughData, 1, record_ok);
}

// BNINCO: creates an initial displacement (kind 1) or velocity (kind 2) of a node.
void RBNINC(int, std::span<const float> values, int count, bool& record_ok, int& status) {
  int ndof = 0;
  if (!record_integer(values, count, 6, "NDOF", ndof, record_ok)) return;
  if (count < static_cast<long long>(ndof) + 6) {
    record_error(kNotEnoughData, kError, record_ok);
    return;
  }
  int node = record_node(values, count, 5, 2, record_ok);
  if (node == IPNONE) return;
  const int internal = round_value(record_value(values, count, 5));
  int kind = 0;
  if (!record_integer(values, count, 2, "KIND", kind, record_ok)) return;
  if (kind != 1 && kind != 2) {
    illegal_value("KIND", kind, kError, record_ok);
    return;
  }
  const int code = kind == 1 ? kDisplacementCode : kVelocityCode;
  int existing = IPNONE;
  GNODIP(node, 0, code, existing);
  if (existing != IPNONE) {
    record_error(kind == 1 ? kDisplacementDefined : kVelocityDefined, internal, kError, record_ok);
    return;
  }
  int number = 0;
  if (!record_integer(values, count, 1, "INICO", number, record_ok)) return;
  int taken = 0;
  const std::array<float, kDofs> six = per_dof_values(node, values, count, 7, taken);
  // Checked before the creation, so that a refused record leaves no initial condition behind.
  if (taken != ndof) {
    illegal_value("NDOF", ndof, 1, record_ok);
    return;
  }
  int record = IPNONE, created = 0;
  NEWICO(number, kind, six, record, created);
  if (created != 0) {
    put_get_error(created, record_ok, status);
    return;
  }
  PNODIP(node, 0, code, record);
}

}  // namespace korval
