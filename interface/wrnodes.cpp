// The node record writers: GNODE (numbers and degrees of freedom), GCOORD
// (coordinates), BNMASS (masses), BNINCO (initial conditions), BNBCD
// (boundary conditions), BNTRCOS (the transformations nodes refer to) and
// BNDOF (which transformation a node's degrees of freedom use), each over
// all nodes of the current superelement in sequence order; the node
// degree-of-freedom status they share with the dependency and nodal-load
// writers; and the writers' progress display.
//
// A node is named in the file by its internal number, which is its sequence
// number. Records that carry one value per degree of freedom carry one for
// each code of the node's status that is not -1, in the order TX to RZ.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "interface/interface.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/picture.h"
#include "support/messages.h"
#include "support/numbra.h"

namespace korval {

namespace {

constexpr int kDofs = 6;

// Node pointer codes.
constexpr int kFirstEntryCode = 1, kBoundaryCode = 2, kTransformationCode = 3, kDisplacementCode = 135,
              kVelocityCode = 136;

// The data type of initial-condition records.
constexpr int kInitialConditionType = 250;

// Node data item: the internal number.
constexpr int kInternalNumber = 201;

// The status of a super degree of freedom; codes from kRareSuper on are written as super.
constexpr int kSuper = 4;
constexpr int kRareSuper = 100;

// Writer messages used here.
constexpr int kNodesWritten = 5, kRareSuperSet = 33;

// Program switch word 6: node-pointer entries (external node numbers) are held.
constexpr int kExternalNumbersSwitch = 6;

// The progress display shows only for more items than this.
constexpr int kProgressThreshold = 100;

int node_count() {
  int nodes = 0, keys = 0;
  CNTNOD(nodes, keys);
  return nodes;
}

// The degree-of-freedom code of GNODE: the numbers of the node's degrees of freedom as the digits
// of one integer, in increasing order.
int dof_code(const std::array<int, kDofs>& codes) {
  int code = 0;
  for (int d = 0; d < kDofs; ++d)
    if (codes[static_cast<std::size_t>(d)] != -1) code = 10 * code + d + 1;
  return code;
}

// Puts the values of the existing degrees of freedom of a status into values from index first on;
// returns the index after the last.
int per_dof(const NodeDofStatus& s, std::span<const float> six, std::span<float> values, int first) {
  for (int d = 0; d < kDofs; ++d)
    if (s.codes[static_cast<std::size_t>(d)] != -1)
      values[static_cast<std::size_t>(first++)] = six[static_cast<std::size_t>(d)];
  return first;
}

// Whether the model may hold initial-condition records: false when their type is not declared
// (this program declares it nowhere) or holds no live record.
bool initial_conditions_held() {
  bool found = false;
  int offset = 0, status = 0;
  FNDTYP(kInitialConditionType, found, offset, status);
  if (status != 0) return true;
  if (!found) return false;
  int count = 0;
  ANTDAT(kInitialConditionType, count);
  return count > 0;
}

// Whether one or two of the three codes from first on are super: a super set that a rotation or
// a mirroring of the superelement cannot carry.
bool rare_super(const std::array<int, kDofs>& codes, int first) {
  int n = static_cast<int>(std::count(codes.begin() + first, codes.begin() + first + 3, kSuper));
  return n == 1 || n == 2;
}

}  // namespace

// ---- Progress display ----

WriteProgress::WriteProgress(std::string_view record, int total)
    : text_("Writing " + std::string(record)), total_(total) {
  PRGBAR(text_, counter_, total_, kProgressThreshold, mode_);
}

void WriteProgress::step() {
  PRGBAR(text_, counter_, total_, kProgressThreshold, mode_);
}

void WriteProgress::finish() {
  mode_ = 3;
  PRGBAR(text_, counter_, total_, kProgressThreshold, mode_);
}

// ---- Node degree-of-freedom status ----

namespace {

// The status of a node from its boundary-condition record (IPNONE for none) in the model dimension;
// any_super is set when a raw code, before the dimension's mapping, is super.
NodeDofStatus status_of(int boundary, int dimension, bool& any_super) {
  NodeDofStatus s;
  s.boundary = boundary;
  if (boundary == IPNONE) {
    s.codes.fill(0);
    if (dimension == 2) s.codes = {0, -1, 0, -1, 0, -1};
  } else {
    DofCodes codes{};
    int number = 0, owner = IPNONE;
    GBNDP(boundary, number, codes, owner, s.dependency_head);
    for (int d = 0; d < kDofs; ++d) {
      int c = codes[static_cast<std::size_t>(d)];
      if (c != 0) --s.raw_free;
      if (c >= kSuper) ++s.raw_super;
      if (c >= kSuper) any_super = true;
      if (c >= kRareSuper) c = kSuper;
      if (dimension == 2 && d % 2 == 1) c = -1;
      s.codes[static_cast<std::size_t>(d)] = c;
    }
  }
  s.ndof = static_cast<int>(std::count_if(s.codes.begin(), s.codes.end(), [](int c) { return c != -1; }));
  return s;
}

// The writer's state with its node table read.
InterfaceWriterState& read_table() {
  InterfaceWriterState& w = writer_state();
  if (w.nodes_read) return w;
  w.nodes_read = true;
  const int nodes = node_count();
  w.nodes.assign(static_cast<std::size_t>(nodes), IPNONE);
  w.node_status.assign(static_cast<std::size_t>(nodes), -1);
  w.bounded_status.clear();
  w.any_super = false;
  w.free_status = status_of(IPNONE, w.dimension, w.any_super);
  for (int i = 1; i <= nodes; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    GSQNOD(i, w.nodes[k]);
    int boundary = IPNONE;
    GNODIP(w.nodes[k], 0, kBoundaryCode, boundary);
    if (boundary == IPNONE) continue;
    w.node_status[k] = static_cast<int>(w.bounded_status.size());
    w.bounded_status.push_back(status_of(boundary, w.dimension, w.any_super));
  }
  return w;
}

}  // namespace

// The status of a node's six degrees of freedom in the model dimension.
NodeDofStatus node_dof_status(int node, int dimension) {
  int boundary = IPNONE;
  GNODIP(node, 0, kBoundaryCode, boundary);
  bool any_super = false;
  return status_of(boundary, dimension, any_super);
}

// ---- The node table ----

// The number of nodes of the table.
int table_node_count() {
  return static_cast<int>(read_table().nodes.size());
}

// The node of sequence number i.
int table_node(int i) {
  return read_table().nodes[static_cast<std::size_t>(i - 1)];
}

// The status of the node of sequence number i.
const NodeDofStatus& table_node_status(int i) {
  const InterfaceWriterState& w = read_table();
  const int k = w.node_status[static_cast<std::size_t>(i - 1)];
  return k < 0 ? w.free_status : w.bounded_status[static_cast<std::size_t>(k)];
}

// Whether a node of the table has a super degree of freedom.
bool table_has_super() {
  return read_table().any_super;
}

// What ESTDOF counts of the node of sequence number i.
NodeDofCounts table_dof_counts(int i) {
  const NodeDofStatus& s = table_node_status(i);
  NodeDofCounts c;
  c.node = table_node(i);
  c.free = s.raw_free;
  c.super = s.raw_super;
  c.constrained = 6 - s.raw_free - s.raw_super;
  return c;
}

// The sequence number of a node of the table by a search of its nodes sorted by pointer; 0 for a
// node outside it.
int table_sequence_of(int node) {
  InterfaceWriterState& w = read_table();
  if (w.by_pointer.empty() && !w.nodes.empty()) {
    w.by_pointer.resize(w.nodes.size());
    for (std::size_t k = 0; k < w.nodes.size(); ++k) w.by_pointer[k] = {w.nodes[k], static_cast<int>(k) + 1};
    // Nodes made one after the other come in pointer order already.
    if (!std::is_sorted(w.by_pointer.begin(), w.by_pointer.end()))
      std::sort(w.by_pointer.begin(), w.by_pointer.end());
  }
  // Element node lists tend to run through the nodes in order: the entry after the last found
  // is tried before the search.
  std::size_t k = w.next_by_pointer;
  if (k >= w.by_pointer.size() || w.by_pointer[k][0] != node) {
    const auto at = std::lower_bound(w.by_pointer.begin(), w.by_pointer.end(), std::array<int, 2>{node, 0});
    k = static_cast<std::size_t>(at - w.by_pointer.begin());
  }
  if (k < w.by_pointer.size() && w.by_pointer[k][0] == node) {
    w.next_by_pointer = k + 1;
    return w.by_pointer[k][1];
  }
  return 0;
}

// The internal number of a node: its sequence number in the table, else asked of the database.
int table_internal_number(int node) {
  if (const int sequence = table_sequence_of(node); sequence > 0) return sequence;
  int number = 0;
  GNODID(node, kInternalNumber, number);
  return number;
}

namespace {

// What ESTDOF's element walk needs of each node of the table, by sequence number.
class TableEntries : public DofEntries {
 public:
  explicit TableEntries(int n) : by_sequence_(static_cast<std::size_t>(std::max(n, 0)), 0) {}
  bool put(int sequence, int, std::int32_t value, int&) override {
    by_sequence_[static_cast<std::size_t>(sequence - 1)] = value;
    return true;
  }
  std::int32_t get(int node) override {
    const int sequence = table_sequence_of(node);
    return sequence > 0 ? by_sequence_[static_cast<std::size_t>(sequence - 1)] : 0;
  }

 private:
  std::vector<std::int32_t> by_sequence_;
};

}  // namespace

// ESTDOF of the table's superelement from the table.
void table_estimate_dofs(int& free, int& bandwidth, int& super, int& constrained, int& status) {
  const int n = table_node_count();
  TableEntries entries(n);
  estimate_dofs(n, table_dof_counts, entries, free, bandwidth, super, constrained, status);
}

// ---- Node records ----

// GNODE: per node its number in the file (the external number where asked for and held), its
// internal number, its number of degrees of freedom and their code; then message -5.
void WGNODE(int& status) {
  status = 0;
  InterfaceWriterState& w = writer_state();
  const int nodes = table_node_count();
  const bool external = w.node_numbering != 1 && program_switch(kExternalNumbersSwitch) != 0;
  std::vector<float>& v = w.values;
  WriteProgress progress("GNODE", nodes);
  for (int i = 1; i <= nodes; ++i) {
    progress.step();
    if (TRMNAT()) return;
    const int node = table_node(i);
    int number = i;
    if (external) {
      int entry = IPNONE;
      GNODIP(node, 0, kFirstEntryCode, entry);
      if (entry != IPNONE) number = GNPTNO(entry);
    }
    const NodeDofStatus& s = table_node_status(i);
    v[0] = static_cast<float>(number);
    v[1] = static_cast<float>(i);
    v[2] = static_cast<float>(s.ndof);
    const int code = s.boundary != IPNONE ? dof_code(s.codes) : w.dimension == 2 ? 135 : 123456;
    v[3] = static_cast<float>(code);
    if (!write_record("GNODE", 4, status)) return;
  }
  WRIMSG(-kNodesWritten);
  MSGINT(nodes);
  MSGUSE(0);
  progress.finish();
}

// GCOORD: per node its internal number and coordinates.
void WGCORD(int& status) {
  status = 0;
  std::vector<float>& v = writer_state().values;
  const int nodes = table_node_count();
  WriteProgress progress("GCOORD", nodes);
  for (int i = 1; i <= nodes; ++i) {
    progress.step();
    if (TRMNAT()) return;
    v[0] = static_cast<float>(i);
    GNODCO(table_node(i), std::span<float>(v).subspan(1, 3));
    if (!write_record("GCOORD", 4, status)) return;
  }
  progress.finish();
}

// BNMASS: per node with a mass on one of its degrees of freedom, the masses of all of them.
void WBNMAS(int& status) {
  status = 0;
  InterfaceWriterState& w = writer_state();
  std::vector<float>& v = w.values;
  const int nodes = table_node_count();
  for (int i = 1; i <= nodes; ++i) {
    const int node = table_node(i);
    std::array<float, kDofs> masses{};
    GNODMS(node, masses);
    const NodeDofStatus& s = table_node_status(i);
    v[0] = static_cast<float>(i);
    v[1] = static_cast<float>(s.ndof);
    const int n = per_dof(s, masses, v, 2);
    if (std::all_of(v.begin() + 2, v.begin() + n, [](float m) { return m == 0.0F; })) continue;
    if (!write_record("BNMASS", n, status)) return;
  }
}

// BNINCO: per node its initial displacement, then its initial velocity, each with one value per
// degree of freedom.
void WBNINC(int& status) {
  status = 0;
  InterfaceWriterState& w = writer_state();
  std::vector<float>& v = w.values;
  // Without initial-condition records no node refers to one: the nodes need not be asked.
  const int nodes = initial_conditions_held() ? table_node_count() : 0;
  for (int i = 1; i <= nodes; ++i) {
    const int node = table_node(i);
    for (int code : {kDisplacementCode, kVelocityCode}) {
      int record = IPNONE;
      GNODIP(node, 0, code, record);
      if (record == IPNONE) continue;
      int number = 0, kind = 0;
      std::array<float, kDofs> six{};
      GICOP(record, number, kind, six);
      const NodeDofStatus& s = table_node_status(i);
      if (s.ndof == 0) continue;
      v[0] = static_cast<float>(number);
      v[1] = static_cast<float>(kind);
      v[2] = v[3] = 0.0F;
      v[4] = static_cast<float>(i);
      v[5] = static_cast<float>(s.ndof);
      if (!write_record("BNINCO", per_dof(s, six, v, 6), status)) return;
    }
  }
}

// BNBCD: per node whose status holds a code other than 0 and -1, the codes of its degrees of
// freedom; then message -33 once when a node has a rare super set.
void WBNBCD(int& status) {
  status = 0;
  InterfaceWriterState& w = writer_state();
  std::vector<float>& v = w.values;
  const int nodes = table_node_count();
  bool rare = false;
  WriteProgress progress("BNBCD", nodes);
  for (int i = 1; i <= nodes; ++i) {
    progress.step();
    const NodeDofStatus& s = table_node_status(i);
    if (s.boundary == IPNONE || std::all_of(s.codes.begin(), s.codes.end(), [](int c) { return c == 0 || c == -1; }))
      continue;
    rare = rare || rare_super(s.codes, 0) || rare_super(s.codes, 3);
    v[0] = static_cast<float>(i);
    v[1] = static_cast<float>(s.ndof);
    int n = 2;
    for (int c : s.codes)
      if (c != -1) v[static_cast<std::size_t>(n++)] = static_cast<float>(c);
    if (!write_record("BNBCD", n, status)) return;
  }
  progress.finish();
  if (rare) {
    WRIMSG(-kRareSuperSet);
    MSGUSE(1);
  }
}

// BNTRCOS: per transformation its number and its 3 x 3 rotation row by row.
void WBNTRC(int& status) {
  status = 0;
  std::vector<float>& v = writer_state().values;
  int count = 0;
  CNTTRN(count);
  WriteProgress progress("BNTRCOS", count);
  for (int k = 1; k <= count; ++k) {
    progress.step();
    int record = IPNONE, number = 0;
    GSQTRN(k, record);
    TransformationMatrix m{};
    GTRNP(record, number, m);
    v[0] = static_cast<float>(number);
    // The matrix is stored by columns: row r is elements r, r + 3, r + 6.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) v[static_cast<std::size_t>(1 + 3 * r + c)] = m[static_cast<std::size_t>(r + 3 * c)];
    if (!write_record("BNTRCOS", 10, status)) return;
  }
  progress.finish();
}

// BNDOF: per node with a transformation, the transformation of its translations and of its
// rotations (0 for a kind the node lacks). A node without translations names its transformation in
// both values: the first is the one the transformation is read from, and the second must be 0 or
// the same.
void WBNDOF(int& status) {
  status = 0;
  InterfaceWriterState& w = writer_state();
  std::vector<float>& v = w.values;
  const int nodes = table_node_count();
  // Without transformations no node refers to one: the nodes need not be asked.
  int transformations = 0;
  CNTTRN(transformations);
  WriteProgress progress("BNDOF", nodes);
  for (int i = 1; i <= nodes; ++i) {
    progress.step();
    if (transformations == 0) continue;
    const int node = table_node(i);
    int transformation = IPNONE;
    GNODIP(node, 0, kTransformationCode, transformation);
    if (transformation == IPNONE) continue;
    const NodeDofStatus& s = table_node_status(i);
    auto any = [&s](int first) {
      return s.boundary == IPNONE ||
             std::any_of(s.codes.begin() + first, s.codes.begin() + first + 3, [](int c) { return c != -1; });
    };
    const bool translations = any(0), rotations = any(3);
    int number = 0;
    TransformationMatrix m{};
    GTRNP(transformation, number, m);
    v[0] = static_cast<float>(i);
    v[1] = translations || rotations ? static_cast<float>(number) : 0.0F;
    v[2] = rotations ? static_cast<float>(number) : 0.0F;
    if (!write_record("BNDOF", 3, status)) return;
  }
  progress.finish();
}

}  // namespace korval
