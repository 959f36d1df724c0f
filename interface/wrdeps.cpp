// The linear-dependency and inequality-constraint record writers: BLDEP (the
// dependencies of one node's degrees of freedom on another node's) and BNIEQ
// (the inequality constraints between two nodes), written after the node
// groups.
//
// BLDEP visits the nodes in sequence order and follows each node's chain of
// dependency records; BNIEQ walks the constraint records in storage order.
// Both records are a four-value header followed by four values per term.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "interface/interface.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kDofs = 6;

// The status of a linearly dependent degree of freedom.
constexpr int kLinear = 3;

// The columns of an inequality constraint: one per independent degree of freedom, then a seventh.
constexpr int kInequalityColumns = 7;
constexpr int kInequalityEntries = kDofs * kInequalityColumns;

// An inequality code written as 0 (an equality).
constexpr int kEqualityCode = 3;

// Writer message used here.
constexpr int kNoBetaTerms = 4;

// The internal number of a node; 0 for none.
int internal_number(int node) {
  return node == IPNONE ? 0 : table_internal_number(node);
}

// The status of node of internal number i, from the node table when it holds the node.
NodeDofStatus status_of(int node, int i) {
  if (i >= 1 && i <= table_node_count() && table_node(i) == node) return table_node_status(i);
  return node_dof_status(node, writer_state().dimension);
}

// Builds into v the BLDEP record of the node of internal number i (status s) on the node of
// internal number independent (status t) with their factors; returns its value count, 4 when it
// has no term.
int dependency_record(int i, const NodeDofStatus& s, int independent, const NodeDofStatus& t,
                      const std::array<float, kDofs * kDofs>& factors, std::vector<float>& v) {
  int linear = 0, n = 4;
  for (int d = 1; d <= kDofs; ++d) {
    if (s.codes[static_cast<std::size_t>(d - 1)] != kLinear) continue;
    ++linear;
    for (int e = 1; e <= kDofs; ++e) {
      if (t.codes[static_cast<std::size_t>(e - 1)] == -1) continue;
      const float f = factors[static_cast<std::size_t>((d - 1) + kDofs * (e - 1))];
      if (f == 0.0F) continue;
      v[static_cast<std::size_t>(n)] = static_cast<float>(d);
      v[static_cast<std::size_t>(n + 1)] = static_cast<float>(e);
      v[static_cast<std::size_t>(n + 2)] = f;
      v[static_cast<std::size_t>(n + 3)] = 0.0F;
      n += 4;
    }
  }
  v[0] = static_cast<float>(i);
  v[1] = static_cast<float>(independent);
  v[2] = static_cast<float>(linear);
  v[3] = static_cast<float>((n - 4) / 4);
  return n;
}

}  // namespace

// BLDEP: per node in sequence order, one record per linear-dependency record of its chain, up to
// the first that names the node itself. A record without a term means the model's dependencies
// and boundary conditions disagree: message -4 and the system-error stop.
void WBLDEP(int& status) {
  status = 0;
  InterfaceWriterState& w = writer_state();
  std::vector<float>& v = w.values;
  const int nodes = table_node_count();
  WriteProgress progress("BLDEP", nodes);
  for (int i = 1; i <= nodes; ++i) {
    progress.step();
    const NodeDofStatus s = table_node_status(i);
    if (!s.bounded) continue;
    const int node = table_node(i);
    for (int record = s.dependency_head; record != IPNONE; GLKDEP(record, record)) {
      int dependent = IPNONE, second = 0, first = 0, terms = 1, running = 0;
      std::array<int, 1> independent = {IPNONE};
      std::array<std::int32_t, 1> term_integers{};
      std::array<float, kDofs * kDofs> factors{};
      GDEPP(record, dependent, second, independent, term_integers, first, factors, terms, running);
      if (independent[0] == node) break;
      const int j = internal_number(independent[0]);
      const NodeDofStatus t = status_of(independent[0], j);
      const int n = dependency_record(i, s, j, t, factors, v);
      if (n == 4) {
        WRIMSG(-kNoBetaTerms);
        SYSERR("WBLDEP");
      }
      if (!write_record("BLDEP", n, status)) return;
    }
  }
  progress.finish();
}

// BNIEQ: per inequality-constraint record in storage order, its two nodes and one term per entry
// whose code or real is not zero. A record without a term is written with its nodes and a term
// count of 0, never with the header of the record before it.
void WBNIEQ(int& status) {
  status = 0;
  std::vector<float>& v = writer_state().values;
  int count = 0;
  CNTIEQ(count);
  if (count == 0) return;
  WriteProgress progress("BNIEQ", count);
  int record = IPNONE;
  for (GFIIEQ(record); record != IPNONE; GNXIEQ(record, record)) {
    progress.step();
    int a = IPNONE, b = IPNONE, invalid = 0;
    std::array<float, kInequalityEntries> reals{};
    std::array<std::int32_t, kInequalityEntries> codes{};
    GIEQP(record, a, b, reals, codes, invalid);
    if (invalid != 0) continue;
    int n = 4;
    for (int r = 1; r <= kDofs; ++r) {
      for (int c = 1; c <= kInequalityColumns; ++c) {
        const auto k = static_cast<std::size_t>((r - 1) + kDofs * (c - 1));
        if (codes[k] == 0 && reals[k] == 0.0F) continue;
        v[static_cast<std::size_t>(n)] = static_cast<float>(r);
        v[static_cast<std::size_t>(n + 1)] = c <= kDofs ? static_cast<float>(c) : 0.0F;
        v[static_cast<std::size_t>(n + 2)] = reals[k];
        v[static_cast<std::size_t>(n + 3)] = codes[k] == kEqualityCode ? 0.0F : static_cast<float>(codes[k]);
        n += 4;
      }
    }
    v[0] = static_cast<float>(internal_number(a));
    v[1] = static_cast<float>(internal_number(b));
    v[2] = 0.0F;
    v[3] = static_cast<float>((n - 4) / 4);
    if (!write_record("BNIEQ", n, status)) return;
  }
  progress.finish();
}

}  // namespace korval
