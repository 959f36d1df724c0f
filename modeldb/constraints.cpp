// Node data of a superelement directory: boundary conditions, linear
// dependencies, transformations (and coordinate systems) and inequality
// constraints. All routines work in the current directory and carry no status
// except the creators; a pointer that addresses no live record stops, except
// in GIEQP.
//
// Boundary condition (type 50, positions from pg_layouts().boundary): number
// (0 unnumbered), head of the node's linear-dependency chain, six
// DofStatusCode values, an unused word, the node. Search key 1 is the number
// of a numbered record; an unnumbered record keeps the key the file system
// gave it at creation (one above the highest key then present), which may
// equal a number given later, so a number is looked up through its key and
// confirmed by the record's number word.
//
// Linear dependency (type 60, pg_layouts().dependency; 2n + 42 words for n
// terms): running count, first identifying integer, n, identifying pointer,
// second identifying integer, next record of the chain, 36 coefficients
// ((i, j) at word 6 + 6 (j - 1) + i - 1), the n term integers, the n term
// pointers. The running count is the number of records the creator has added
// to the chain; the chain's first record holds it and every other record 0.
//
// Transformation (type 70, pg_layouts().transformation): number (search key
// 1, also when 0), pointer codes 114 and 115, kind, an integer, the 12 reals
// of the TransformationMatrix.
//
// Inequality constraint (type 61, 87 words): two integers, next record of the
// chain, 42 integers, 42 reals.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"

namespace korval {

namespace {

constexpr int kDofs = 6;
constexpr int kCoefficients = kDofs * kDofs;
constexpr int kMatrixReals = 12;

// Inequality-constraint record.
constexpr int kIeqFirst = 0;
constexpr int kIeqSecond = 1;
constexpr int kIeqNext = 2;
constexpr int kIeqIntegers = 3;
constexpr int kIeqValues = 42;
constexpr int kIeqReals = kIeqIntegers + kIeqValues;
constexpr int kIeqLength = kIeqReals + kIeqValues;

// A span of fewer than needed values stops with message -12 naming field and routine.
void require(std::string_view field, std::size_t given, int needed, std::string_view routine) {
  if (given < static_cast<std::size_t>(needed)) pg_illegal_value(field, static_cast<int>(given), routine);
}

// ---- Boundary conditions ----

// The boundary condition numbered number (not 0): among the records whose key 1 is number, the one
// whose number word holds it; IPNONE when none.
int numbered_boundary(int number) {
  const BoundaryLayout& b = pg_layouts().boundary;
  return pg_find_keyed(b.type, number, b.number, number);
}

// Writes every field of a boundary condition and, for a nonzero number, its key.
void write_boundary(int record, int number, const DofCodes& codes, int node, int dependency_head,
                    std::string_view routine) {
  const BoundaryLayout& b = pg_layouts().boundary;
  int length = 0;
  int address = pg_buffer(b.type, record, length, routine);
  PUINVA(address, b.number, length, number);
  PUINVA(address, b.pointer_dependencies, length, dependency_head);
  PUINAR(address, b.codes, length, codes, kDofs);
  PUINVA(address, b.pointer_node, length, node);
  if (number != 0) pg_rekey(b.type, record, number);
}

// ---- Linear dependencies ----

// What identifies a linear-dependency record.
struct Identification {
  int first_integer;
  int pointer;
  int second_integer;
  std::span<const int> term_pointers;
  std::span<const std::int32_t> term_integers;
  int n;
};

// Checks the term count against the lists given.
void check_terms(const Identification& id, std::string_view routine) {
  if (id.n < 0 || static_cast<std::size_t>(id.n) > id.term_pointers.size() ||
      static_cast<std::size_t>(id.n) > id.term_integers.size())
    pg_illegal_value("N", id.n, routine);
}

// Whether record carries the identification; next receives its next record.
bool identified(int record, const Identification& id, std::vector<std::int32_t>& terms, int& next,
                std::string_view routine) {
  const DependencyLayout& d = pg_layouts().dependency;
  int length = 0;
  int address = pg_buffer(d.type, record, length, routine);
  std::int32_t head[6] = {};
  GEINAR(address, 0, length, head, 6);
  next = head[d.pointer_next];
  if (head[d.pointer_identifying] != id.pointer || head[d.first_integer] != id.first_integer ||
      head[d.second_integer] != id.second_integer || head[d.term_count] != id.n)
    return false;
  terms.resize(static_cast<std::size_t>(2 * id.n));
  GEINAR(address, d.terms, length, terms, 2 * id.n);
  auto pointers = terms.begin() + id.n;
  return std::equal(id.term_integers.begin(), id.term_integers.begin() + id.n, terms.begin()) &&
         std::equal(id.term_pointers.begin(), id.term_pointers.begin() + id.n, pointers);
}

// The first record of the chain from head with the identification (IPNONE when none); last
// receives the chain's last record (IPNONE for an empty chain). A chain longer than the live
// records (a link loop) stops naming routine.
int find_dependency(int head, const Identification& id, int& last, std::string_view routine) {
  last = IPNONE;
  int live = 0;
  ANTDAT(TYPDEP, live);
  std::vector<std::int32_t> terms;
  int visited = 0;
  for (int record = head; record != IPNONE;) {
    if (visited++ >= live) pg_illegal_value("IPNEXT", record, routine);
    int next = IPNONE;
    if (identified(record, id, terms, next, routine)) return record;
    last = record;
    record = next;
  }
  return IPNONE;
}

// The word of coefficient (i, j); i or j outside 1 to 6 stops naming routine.
int coefficient_word(int i, int j, std::string_view routine) {
  if (i < 1 || i > kDofs) pg_illegal_value("I", i, routine);
  if (j < 1 || j > kDofs) pg_illegal_value("J", j, routine);
  return pg_layouts().dependency.coefficients + kDofs * (j - 1) + (i - 1);
}

// ---- Transformations ----

// The word of transformation pointer code lip; another code stops naming routine.
int transformation_pointer(int lip, std::string_view routine) {
  const TransformationLayout& t = pg_layouts().transformation;
  if (lip == 114) return t.pointer_code114;
  if (lip == 115) return t.pointer_code115;
  pg_illegal_value("LIP", lip, routine);
}

// Pointer field 114 or 115 of a transformation.
void GTRNIP(int record, int lip, int& pointer) {
  const TransformationLayout& t = pg_layouts().transformation;
  int position = transformation_pointer(lip, "GTRNIP");
  pointer = pg_word(t.type, record, position, "GTRNIP");
}

}  // namespace

// ---- Boundary conditions ----

// Creates a boundary condition; a nonzero number that another record holds gives -1050.
void NEWBND(int number, const DofCodes& codes, int node, int dependency_head, int& record, int& status) {
  const BoundaryLayout& b = pg_layouts().boundary;
  record = IPNONE;
  if (number != 0 && numbered_boundary(number) != IPNONE) {
    status = -1050;
    return;
  }
  int created = pg_new_instance(b.type, b.length, status, "NEWBND");
  if (created == IPNONE) return;
  write_boundary(created, number, codes, node, dependency_head, "NEWBND");
  record = created;
  status = 0;
}

// Reads a boundary condition.
void GBNDP(int record, int& number, DofCodes& codes, int& node, int& dependency_head) {
  const BoundaryLayout& b = pg_layouts().boundary;
  int length = 0;
  int address = pg_buffer(b.type, record, length, "GBNDP");
  GEINVA(address, b.number, length, number);
  GEINVA(address, b.pointer_dependencies, length, dependency_head);
  GEINAR(address, b.codes, length, codes, kDofs);
  GEINVA(address, b.pointer_node, length, node);
}

// Rewrites a boundary condition; a nonzero number becomes its key.
void PBNDP(int record, int number, const DofCodes& codes, int node, int dependency_head) {
  write_boundary(record, number, codes, node, dependency_head, "PBNDP");
}

// Deletes a boundary condition.
void DELBND(int record) {
  const int type = pg_layouts().boundary.type;
  int length = 0;
  pg_buffer(type, record, length, "DELBND");
  DELDAT(type, record);
}

// Deletes boundary conditions in their order, as DELBND of each in turn does.
void DELBNS(std::span<const int> records) {
  if (DELDTS(pg_layouts().boundary.type, records)) return;
  for (int record : records) DELBND(record);
}

// ---- Linear dependencies ----

// Stores coefficient (i, j) in the chain's record with the identification, creating the record at
// the chain's end (as its head when the chain is empty) and counting it in the head.
void NEWDEP(int& head, int first_integer, int pointer, int second_integer, std::span<const int> term_pointers,
            std::span<const std::int32_t> term_integers, int n, float coefficient, int i, int j,
            int& status) {
  const DependencyLayout& d = pg_layouts().dependency;
  const Identification id{first_integer, pointer, second_integer, term_pointers, term_integers, n};
  check_terms(id, "NEWDEP");
  int position = coefficient_word(i, j, "NEWDEP");
  int last = IPNONE;
  int record = find_dependency(head, id, last, "NEWDEP");
  if (record == IPNONE) {
    record = pg_new_instance(d.type, d.length_base + d.words_per_term * n, status, "NEWDEP");
    if (record == IPNONE) return;
    int length = 0;
    int address = pg_buffer(d.type, record, length, "NEWDEP");
    PUINVA(address, d.running_count, length, last == IPNONE ? 1 : 0);
    PUINVA(address, d.first_integer, length, first_integer);
    PUINVA(address, d.term_count, length, n);
    PUINVA(address, d.pointer_identifying, length, pointer);
    PUINVA(address, d.second_integer, length, second_integer);
    PUINVA(address, d.pointer_next, length, IPNONE);
    PUINAR(address, d.terms, length, term_integers, n);
    PUINAR(address, d.terms + n, length, term_pointers, n);
    if (last == IPNONE) {
      head = record;
    } else {
      pg_put_word(d.type, last, d.pointer_next, record, "NEWDEP");
      pg_put_word(d.type, head, d.running_count, pg_word(d.type, head, d.running_count, "NEWDEP") + 1, "NEWDEP");
    }
  }
  int length = 0;
  int address = pg_buffer(d.type, record, length, "NEWDEP");
  PUREVA(address, position, length, coefficient);
  status = 0;
}

// The first record of the chain with the identification; IPNONE when none.
void FNDDEP(int head, int first_integer, int pointer, int second_integer, std::span<const int> term_pointers,
            std::span<const std::int32_t> term_integers, int n, int& record) {
  const Identification id{first_integer, pointer, second_integer, term_pointers, term_integers, n};
  check_terms(id, "FNDDEP");
  int last = IPNONE;
  record = find_dependency(head, id, last, "FNDDEP");
}

// Reads a record (nothing for IPNONE): at most max_terms terms, max_terms lowered to the stored n.
void GDEPP(int record, int& pointer, int& second_integer, std::span<int> term_pointers,
           std::span<std::int32_t> term_integers, int& first_integer, std::span<float> coefficients,
           int& max_terms, int& running_count) {
  if (record == IPNONE) return;
  const DependencyLayout& d = pg_layouts().dependency;
  int length = 0;
  int address = pg_buffer(d.type, record, length, "GDEPP");
  std::int32_t head[6] = {};
  GEINAR(address, 0, length, head, 6);
  running_count = head[d.running_count];
  first_integer = head[d.first_integer];
  pointer = head[d.pointer_identifying];
  second_integer = head[d.second_integer];
  int n = head[d.term_count];
  GEREAR(address, d.coefficients, length, coefficients, kCoefficients);
  int count = std::min(max_terms, n);
  GEINAR(address, d.terms, length, term_integers, count);
  GEINAR(address, d.terms + n, length, term_pointers, count);
  max_terms = count;
}

// The next record of the chain.
void GLKDEP(int record, int& next) {
  next = pg_word(TYPDEP, record, pg_layouts().dependency.pointer_next, "GLKDEP");
}

// Deletes a record and returns its next one; a chain's first record hands its running count to
// the next, which becomes the first. The record before one inside a chain keeps its link: the
// commands delete a chain from its head on.
void DELDEP(int& record) {
  if (record == IPNONE) return;
  const DependencyLayout& d = pg_layouts().dependency;
  int length = 0;
  int address = pg_buffer(d.type, record, length, "DELDEP");
  std::int32_t count = 0, next = IPNONE;
  GEINVA(address, d.running_count, length, count);
  GEINVA(address, d.pointer_next, length, next);
  if (count != 0 && next != IPNONE) pg_put_word(d.type, next, d.running_count, count, "DELDEP");
  DELDAT(d.type, record);
  record = next;
}

// ---- Transformations ----

// Creates a transformation (kind 1, pointers none); a nonzero number that exists gives -1060.
void NEWTRN(int number, std::span<const float> matrix, int& record, int& status) {
  const TransformationLayout& t = pg_layouts().transformation;
  record = IPNONE;
  require("NMAT", matrix.size(), kMatrixReals, "NEWTRN");
  int created = pg_new_numbered(t.type, number, t.length, number != 0 ? -1060 : 0, status, "NEWTRN");
  if (created == IPNONE) return;
  int length = 0;
  int address = pg_buffer(t.type, created, length, "NEWTRN");
  PUINVA(address, t.number, length, number);
  PUINVA(address, t.pointer_code114, length, IPNONE);
  PUINVA(address, t.pointer_code115, length, IPNONE);
  PUINVA(address, t.kind, length, 1);
  PUINVA(address, t.integer, length, 0);
  PUREAR(address, t.matrix, length, matrix, kMatrixReals);
  record = created;
  status = 0;
}

// Reads a transformation's number and matrix.
void GTRNP(int record, int& number, std::span<float> matrix) {
  const TransformationLayout& t = pg_layouts().transformation;
  int length = 0;
  int address = pg_buffer(t.type, record, length, "GTRNP");
  GEINVA(address, t.number, length, number);
  GEREAR(address, t.matrix, length, matrix, kMatrixReals);
}

// Rewrites a transformation's number and matrix and re-keys it.
void PTRNP(int record, int number, std::span<const float> matrix) {
  const TransformationLayout& t = pg_layouts().transformation;
  int length = 0;
  int address = pg_buffer(t.type, record, length, "PTRNP");
  PUINVA(address, t.number, length, number);
  PUREAR(address, t.matrix, length, matrix, kMatrixReals);
  pg_rekey(t.type, record, number);
}

// A transformation's kind.
void GTRNKD(int record, int& kind) {
  const TransformationLayout& t = pg_layouts().transformation;
  kind = pg_word(t.type, record, t.kind, "GTRNKD");
}

// Puts a transformation's kind.
void PTRNKD(int record, int kind) {
  const TransformationLayout& t = pg_layouts().transformation;
  pg_put_word(t.type, record, t.kind, kind, "PTRNKD");
}

// Puts pointer field 114 or 115 of a transformation.
void PTRNIP(int record, int lip, int pointer) {
  const TransformationLayout& t = pg_layouts().transformation;
  int position = transformation_pointer(lip, "PTRNIP");
  pg_put_word(t.type, record, position, pointer, "PTRNIP");
}

// Pointer field 114 or 115 of a transformation.
void GTRNPT(int record, int lip, int& pointer) {
  GTRNIP(record, lip, pointer);
}

// The transformation with number; IPNONE when absent.
void GIPTRN(int number, int& record) {
  int sequence = 0;
  record = GPTKEY(pg_layouts().transformation.type, 1, number, sequence);
}

// The number of transformations.
void CNTTRN(int& count) {
  ANTDAT(pg_layouts().transformation.type, count);
}

// The transformation at position sequence of the number order; IPNONE outside 1 to the count.
void GSQTRN(int sequence, int& record) {
  int number = 0;
  record = GPTSEQ(pg_layouts().transformation.type, 1, sequence, number);
}

// Deletes a transformation.
void DELTRN(int record) {
  const int type = pg_layouts().transformation.type;
  int length = 0;
  pg_buffer(type, record, length, "DELTRN");
  DELDAT(type, record);
}

// ---- Inequality constraints ----

// Creates an inequality constraint with next none.
void NEWIEQ(int first, int second, std::span<const float> reals, std::span<const std::int32_t> integers,
            int& record, int& status) {
  record = IPNONE;
  require("NREAL", reals.size(), kIeqValues, "NEWIEQ");
  require("NINT", integers.size(), kIeqValues, "NEWIEQ");
  int created = pg_new_instance(TYPIEQ, kIeqLength, status, "NEWIEQ");
  if (created == IPNONE) return;
  int length = 0;
  int address = pg_buffer(TYPIEQ, created, length, "NEWIEQ");
  const std::int32_t head[3] = {first, second, IPNONE};
  PUINAR(address, kIeqFirst, length, head, 3);
  PUINAR(address, kIeqIntegers, length, integers, kIeqValues);
  PUREAR(address, kIeqReals, length, reals, kIeqValues);
  record = created;
  status = 0;
}

// Reads an inequality constraint; a pointer that addresses no live record sets invalid to 1 and
// returns nothing else.
void GIEQP(int record, int& first, int& second, std::span<float> reals, std::span<std::int32_t> integers,
           int& invalid) {
  if (!LIVDAT(TYPIEQ, record)) {
    invalid = 1;
    return;
  }
  int length = 0;
  int address = pg_buffer(TYPIEQ, record, length, "GIEQP");
  GEINVA(address, kIeqFirst, length, first);
  GEINVA(address, kIeqSecond, length, second);
  GEINAR(address, kIeqIntegers, length, integers, kIeqValues);
  GEREAR(address, kIeqReals, length, reals, kIeqValues);
}

// The next record of the chain.
void GLKIEQ(int record, int& next) {
  next = pg_word(TYPIEQ, record, kIeqNext, "GLKIEQ");
}

// Puts the next record of the chain.
void PLKIEQ(int record, int next) {
  pg_put_word(TYPIEQ, record, kIeqNext, next, "PLKIEQ");
}

// Deletes an inequality constraint.
void DELIEQ(int record) {
  int length = 0;
  pg_buffer(TYPIEQ, record, length, "DELIEQ");
  DELDAT(TYPIEQ, record);
}

}  // namespace korval
