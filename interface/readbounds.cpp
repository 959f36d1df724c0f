// The boundary-condition and dependency readers: BNBCD gives nodes their
// degree-of-freedom status, BNDOF their degree-of-freedom transformation,
// BLDEP their linear dependencies, BELFIX creates element-end fixations.
//
// A node's status lives in its boundary-condition record (node pointer code
// 2): six DofStatusCode entries, -1 for a degree of freedom the node lacks,
// and the head of the node's chain of linear-dependency records.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <vector>

#include "interface/interface.h"
#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/messages.h"

namespace korval {

namespace {

constexpr int kError = -1;  // the message module's error level
constexpr int kDofs = 6;

// Reader messages used here.
constexpr int kNotEnoughData = 14, kNoDependency = 16, kNoBoundary = 19, kDependentCount = 20,
              kBadTransformationPair = 22, kHasTransformation = 23, kNoTransformation = 24,
              kFixationExists = 27;

// Node pointer codes.
constexpr int kBoundaryCode = 2;
constexpr int kTransformationCode = 3;

// The DofStatusCode of a linearly dependent degree of freedom.
constexpr int kLinear = 3;

// The most BLDEP terms whose value positions stay within the integer range.
constexpr int kMostTerms = (INT_MAX - 8) / 4;

}  // namespace

// BNBCD: the status codes of a node's degrees of freedom. A node with all six gets a new record
// of six codes; a node with fewer has its record's entries that are not -1 replaced in order.
void RBNBCD(int, std::span<const float> values, int count, bool& record_ok, int& status) {
  int ndof = 0;
  if (!record_integer(values, count, 2, "NDOF", ndof, record_ok)) return;
  if (count < static_cast<long long>(ndof) + 2) {
    record_error(kNotEnoughData, kError, record_ok);
    return;
  }
  int node = record_node(values, count, 1, kError, record_ok);
  if (node == IPNONE) return;
  int record = node_boundary(node);
  DofCodes codes{};
  int number = 0, owner = node, head = IPNONE;
  if (record != IPNONE) {
    GBNDP(record, number, codes, owner, head);
    if (head != IPNONE) {
      record_error(kNoDependency, kError, record_ok);
      return;
    }
  } else {
    codes.fill(0);
  }
  // The count is checked before any code is taken, so that no value beyond the record is read.
  if (std::ranges::count_if(codes, [](std::int32_t c) { return c != -1; }) != ndof) {
    illegal_value("NDOF", ndof, kError, record_ok);
    return;
  }
  int k = 3;
  for (std::int32_t& code : codes) {
    if (code == -1) continue;
    int value = 0;
    if (!record_integer(values, count, k++, "BCCODE", value, record_ok)) return;
    code = value;
  }
  if (record != IPNONE) {
    PBNDP(record, number, codes, owner, head);
    return;
  }
  int created = 0;
  NEWBND(0, codes, node, IPNONE, record, created);
  if (created != 0) {
    put_get_error(created, record_ok, status);
    return;
  }
  PNODIP(node, 0, kBoundaryCode, record);
}

// BNDOF: the transformation TRANSNOD of a node's degrees of freedom; TRANSNOR must be 0 or the
// same.
void RBNDOF(int, std::span<const float> values, int count, bool& record_ok, int&) {
  int internal = 0, transnod = 0, transnor = 0;
  if (!record_integer(values, count, 1, "NODENO", internal, record_ok) ||
      !record_integer(values, count, 2, "ITRANS", transnod, record_ok) ||
      !record_integer(values, count, 3, "ITRANR", transnor, record_ok))
    return;
  if (transnod != 0 && transnor != 0 && transnod != transnor) {
    record_error(kBadTransformationPair, internal, kError, record_ok);
    return;
  }
  int node = record_node(values, count, 1, kError, record_ok);
  if (node == IPNONE) return;
  int held = IPNONE;
  GNODIP(node, 0, kTransformationCode, held);
  if (held != IPNONE) {
    record_error(kHasTransformation, kError, record_ok);
    return;
  }
  int transformation = IPNONE;
  GIPTRN(transnod, transformation);
  if (transformation == IPNONE) {
    record_error(kNoTransformation, transnod, kError, record_ok);
    return;
  }
  PNODIP(node, 0, kTransformationCode, transformation);
}

// BLDEP: the linear dependencies of a dependent node's degrees of freedom on an independent node's,
// four values per term from value 5, read on into the next pieces of a record longer than the
// value buffer. Each term's dependent degree of freedom must have status 3. The chain head goes
// back into the boundary-condition record whenever it changed, also after a refused term, so that
// no dependency made is left out of the chain.
void RBLDEP(int, std::span<float> values, int count, bool& record_ok, int& status) {
  if (count < 3) {
    record_error(kNotEnoughData, 1, record_ok);
    return;
  }
  int dependent = record_node(values, count, 1, kError, record_ok);
  if (dependent == IPNONE) return;
  int independent = record_node(values, count, 2, kError, record_ok);
  if (independent == IPNONE) return;
  int record = node_boundary(dependent);
  if (record == IPNONE) {
    record_error(kNoBoundary, kError, record_ok);
    return;
  }
  int number = 0, owner = IPNONE, head = IPNONE;
  DofCodes codes{};
  GBNDP(record, number, codes, owner, head);

  int ndep = 0, terms = 0;
  if (!record_integer(values, count, 3, "NDEP", ndep, record_ok) ||
      !record_integer(values, count, 4, "NTERM", terms, record_ok))
    return;
  if (std::ranges::count(codes, kLinear) != ndep) {
    // A warning only: the dependencies are still made.
    REAMSG(-kDependentCount);
    MSGINT(round_value(record_value(values, count, 1)));
    MSGINT(round_value(record_value(values, count, 2)));
    MSGUSE(0);
  }
  if (terms < 0 || terms > kMostTerms) {
    illegal_value("NTERM", terms, kError, record_ok);
    return;
  }

  RecordValues record_values(values, count);
  const int old_head = head;
  const std::array<int, 1> term_nodes{independent};
  const std::array<std::int32_t, 1> term_integers{0};
  for (int t = 0; t < terms; ++t) {
    const int k = 5 + 4 * t;
    int i = 0, j = 0;
    float factor = 0.0F;
    if (!record_values.get_integer(k, "IDOFD", i, record_ok, status) ||
        !record_values.get_integer(k + 1, "IDOFI", j, record_ok, status) ||
        !record_values.get(k + 2, factor, record_ok, status))
      break;
    if (i < 1 || i > kDofs) {
      illegal_value("IDOFD", i, kError, record_ok);
      break;
    }
    if (j < 1 || j > kDofs) {
      illegal_value("IDOFI", j, kError, record_ok);
      break;
    }
    if (codes[static_cast<std::size_t>(i - 1)] != kLinear) {
      record_error(kNoDependency, kError, record_ok);
      break;
    }
    int made = 0;
    NEWDEP(head, 0, dependent, 0, term_nodes, term_integers, 1, factor, i, j, made);
    if (made != 0) {
      put_get_error(made, record_ok, status);
      break;
    }
  }
  if (head != old_head) PBNDP(record, number, codes, owner, head);
}

// BELFIX: creates an element-end fixation: kind 1 for a system value below 0, 2 for 0, 3 (in the
// transformation of that number) above 0, with the data from value 5 on.
void RBELFX(int, std::span<const float> values, int count, bool& record_ok, int& status) {
  int number = 0, option = 0, system = 0;
  if (!record_integer(values, count, 1, "FIXNO", number, record_ok) ||
      !record_integer(values, count, 2, "IOPT", option, record_ok) ||
      !record_integer(values, count, 3, "ITRANS", system, record_ok))
    return;
  int existing = IPNONE;
  GIPHNG(number, existing);
  if (existing != IPNONE) {
    record_error(kFixationExists, number, 2, record_ok);
    return;
  }
  int kind = system < 0 ? 1 : system == 0 ? 2 : 3;
  int transformation = IPNONE;
  if (kind == 3) {
    GIPTRN(system, transformation);
    if (transformation == IPNONE) {
      record_error(kNoTransformation, system, 2, record_ok);
      return;
    }
  }
  std::vector<float> data;
  for (int k = 5; k <= count; ++k) data.push_back(record_value(values, count, k));
  int hinge = IPNONE, created = 0;
  NEWHNG(number, option, kind, transformation, data, hinge, created);
  if (created != 0) put_get_error(created, record_ok, status);
}

}  // namespace korval
