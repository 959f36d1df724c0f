// The remaining record kinds and small accessors of the put/get library: ACFD
// descriptions, ICO records, node masses, the switch to auxiliary
// directories, node-pointer entry numbers, set kinds, the walk of the
// inequality constraints, and the routines of the load kinds that this
// program does not have.
//
// ACFD description (type pg_layouts().acfd.type, 19 + r words): word 0 the
// superelement type it describes, 1-3 the integers a, b, c, 4 the kind, 5 the
// count, 6 the mode, 7 r, 8-15 three pointer arrays of 2, 2 and 4 pointers,
// 16 and 17 the first nodes of two node chains, 18 the first head of load
// kind 18 (pointer code 68), from 19 the r reals.
//
// ICO record (type 250, pg_layouts().ico): number, kind, two pointers (none
// when created), six reals, one word 0.
//
// Node-mass record (type 12, pg_layouts().node): six reals; the node's mass
// pointer names it (none without program switch 2).
//
// Auxiliary table record (type 1030, main directory, search key 1 = the
// auxiliary's number): word 0 the number, word 1 the auxiliary's directory.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kValues = 6;

constexpr int kAcfNumber = 0;
constexpr int kAcfIntegers = 1;
constexpr int kAcfKind = 4;
constexpr int kAcfCount = 5;
constexpr int kAcfMode = 6;
constexpr int kAcfRealCount = 7;
constexpr int kAcfArrays = 8;
constexpr int kAcfArrayWords = 8;
constexpr int kAcfChains = 16;
constexpr int kAcfLoadHead = 18;
constexpr int kAcfReals = 19;
constexpr int kAcfLoadCode = 68;

constexpr int kAuxNumber = 0;
constexpr int kAuxDirectory = 1;

// A span of fewer than needed values stops with message -12 naming field and routine.
void require(std::string_view field, std::size_t given, int needed, std::string_view routine) {
  if (given < static_cast<std::size_t>(needed)) pg_illegal_value(field, static_cast<int>(given), routine);
}

// Whether the current directory declares type (never type 0, an identifier not set).
bool declared(int type) {
  return type != 0 && pg_declared_keys(type) >= 0;
}

// The ACFD identifier.
int acfd() {
  return pg_layouts().acfd.type;
}

// The words first to first + count - 1 of an ACFD record.
template <std::size_t N>
std::array<std::int32_t, N> acfd_words(int record, int first, std::string_view routine) {
  int n = 0;
  int a = pg_buffer(acfd(), record, n, routine);
  std::array<std::int32_t, N> words{};
  GEINAR(a, first, n, words, static_cast<int>(N));
  return words;
}

// The word of an ACFD record for pointer code lip: 68 only.
int acfd_pointer(int lip, std::string_view routine) {
  if (lip != kAcfLoadCode) pg_illegal_value("LIP", lip, routine);
  return kAcfLoadHead;
}

// The next record of type after record in storage order (none gives the first), the record made
// addressable first so that a bad one stops.
int next_stored(int type, int record, std::string_view routine) {
  if (record == IPNONE) return GPTNXT(type, 1);
  int n = 0;
  pg_buffer(type, record, n, routine);
  return GPTNXT(type, record);
}

// The message of a routine this program does not have, and the stop naming it.
[[noreturn]] void missing(std::string_view routine) {
  SPGMSG(-116);
  SYSERR(routine);
}

}  // namespace

// ---- ACFD descriptions ----

// Sets the ACFD identifier.
void set_acfd_type(int type) {
  pg_layouts().acfd.type = type;
}

// The ACFD description of a superelement type; IPNONE when none.
void GIPACF(int number, int& record) {
  record = IPNONE;
  if (!declared(acfd())) return;
  for (int r = GPTNXT(acfd(), 1); r != IPNONE; r = GPTNXT(acfd(), r)) {
    if (acfd_words<1>(r, kAcfNumber, "GIPACF")[0] == number) {
      record = r;
      return;
    }
  }
}

// The integers a, b, c.
void GACFD1(int record, int& a, int& b, int& c) {
  auto words = acfd_words<3>(record, kAcfIntegers, "GACFD1");
  a = words[0];
  b = words[1];
  c = words[2];
}

// The kind and the count.
void GACFD2(int record, int& kind, int& count) {
  auto words = acfd_words<2>(record, kAcfKind, "GACFD2");
  kind = words[0];
  count = words[1];
}

// The mode, the reals and the pointer arrays.
void GACFD3(int record, int& mode, std::span<float> reals, int& count, std::span<int> arrays) {
  int n = 0;
  int a = pg_buffer(acfd(), record, n, "GACFD3");
  std::int32_t value = 0;
  GEINVA(a, kAcfMode, n, value);
  mode = value;
  GEINVA(a, kAcfRealCount, n, value);
  count = value;
  int copied = static_cast<int>(std::clamp<long long>(value, 0, static_cast<long long>(reals.size())));
  if (copied > 0) GEREAR(a, kAcfReals, n, reals, copied);
  int pointers = static_cast<int>(std::min<std::size_t>(arrays.size(), kAcfArrayWords));
  if (pointers > 0) GEINAR(a, kAcfArrays, n, arrays, pointers);
}

// The first nodes of the two node chains.
void GACFD4(int record, int& first, int& second) {
  auto words = acfd_words<2>(record, kAcfChains, "GACFD4");
  first = words[0];
  second = words[1];
}

// The number of ACFD records.
void CNTACF(int& count) {
  count = 0;
  if (declared(acfd())) ANTDAT(acfd(), count);
}

// The ACFD record after record in storage order; IPNONE at the end.
void GNXACF(int record, int& next) {
  next = declared(acfd()) ? next_stored(acfd(), record, "GNXACF") : IPNONE;
}

// Puts a load-head pointer of an ACFD record.
void SACFIP(int record, int lip, int pointer) {
  pg_put_word(acfd(), record, acfd_pointer(lip, "SACFIP"), pointer, "SACFIP");
}

// A load-head pointer of an ACFD record.
void GACFIP(int record, int lip, int& pointer) {
  pointer = pg_word(acfd(), record, acfd_pointer(lip, "GACFIP"), "GACFIP");
}

// ---- ICO records ----

// Creates an ICO record.
void NEWICO(int number, int kind, std::span<const float> values, int& record, int& status) {
  const IcoLayout& l = pg_layouts().ico;
  record = IPNONE;
  require("NVAL", values.size(), kValues, "NEWICO");
  int created = pg_new_instance(l.type, l.length, status, "NEWICO");
  if (created == IPNONE) return;
  int n = 0;
  int a = pg_buffer(l.type, created, n, "NEWICO");
  PUINVA(a, l.number, n, number);
  PUINVA(a, l.kind, n, kind);
  PUINVA(a, l.pointers, n, IPNONE);
  PUINVA(a, l.pointers + 1, n, IPNONE);
  PUREAR(a, l.values, n, values, kValues);
  PUINVA(a, l.values + kValues, n, 0);
  record = created;
  status = 0;
}

// The number, kind and six values of an ICO record.
void GICOP(int record, int& number, int& kind, std::span<float> values) {
  const IcoLayout& l = pg_layouts().ico;
  require("NVAL", values.size(), kValues, "GICOP");
  int n = 0;
  int a = pg_buffer(l.type, record, n, "GICOP");
  std::int32_t value = 0;
  GEINVA(a, l.number, n, value);
  number = value;
  GEINVA(a, l.kind, n, value);
  kind = value;
  GEREAR(a, l.values, n, values, kValues);
}

// ---- Node masses ----

// The six masses of a node; zeros without mass record.
void GNODMS(int node, std::span<float> masses) {
  const NodeLayout& l = pg_layouts().node;
  require("NMASS", masses.size(), kValues, "GNODMS");
  int mass = pg_word(l.type, node, l.pointer_mass, "GNODMS");
  if (mass == IPNONE) {
    std::fill_n(masses.begin(), kValues, 0.0F);
    return;
  }
  int n = 0;
  int a = pg_buffer(l.mass_type, mass, n, "GNODMS");
  GEREAR(a, l.mass_values, n, masses, kValues);
}

// Puts the six masses of a node; a node without mass record stops with message -14.
void PNODMS(int node, std::span<const float> masses) {
  const NodeLayout& l = pg_layouts().node;
  require("NMASS", masses.size(), kValues, "PNODMS");
  int mass = pg_word(l.type, node, l.pointer_mass, "PNODMS");
  if (mass == IPNONE) {
    SPGMSG(-14);
    SYSERR("PNODMS");
  }
  int n = 0;
  int a = pg_buffer(l.mass_type, mass, n, "PNODMS");
  PUREAR(a, l.mass_values, n, masses, kValues);
}

// ---- Auxiliary directories ----

// Makes an auxiliary directory current; -1 the main directory.
void CURAUX(int number, int& status) {
  HarpenState& s = pg_state();
  status = 0;
  if (s.current_directory != IPNONE) pg_make_current(1, "CURAUX");
  s.current_directory = s.current_sel = s.current_aux = IPNONE;
  if (number == -1) return;
  int record = pg_find_keyed(TYPAUX, number, kAuxNumber, number);
  if (record == IPNONE) {
    SPGMSG(-112);
    MSGINT(number);
    SYSERR("CURAUX");
  }
  int directory = pg_word(TYPAUX, record, kAuxDirectory, "CURAUX");
  pg_make_current(directory, "CURAUX");
  s.current_directory = directory;
  s.current_aux = record;
}

// ---- Small accessors ----

// The external node number of a node-pointer entry.
int GNPTNO(int entry) {
  NodeKey key{};
  GNPTKY(entry, key);
  return key[2];
}

// The kind word of a set header.
void GSETKD(int set, int& kind) {
  kind = pg_word(TYPSET, set, pg_layouts().set.kind, "GSETKD");
}

// The number of inequality constraints.
void CNTIEQ(int& count) {
  ANTDAT(TYPIEQ, count);
}

// The first inequality constraint in storage order.
void GFIIEQ(int& record) {
  record = next_stored(TYPIEQ, IPNONE, "GFIIEQ");
}

// The inequality constraint after record in storage order.
void GNXIEQ(int record, int& next) {
  next = next_stored(TYPIEQ, record, "GNXIEQ");
}

// Returns 1.0: a drawing scale divides by it.
float DUMONE() {
  return 1.0F;
}

// ---- Load kinds 10-17 ----

// Defines the three routines of a load kind that this program lacks: set and get an object's first
// load head and count the kind's objects; each puts message -116 and stops naming itself.
#define KORVAL_MISSING_LOAD_KIND(set, get, count) \
  void set(int, int, int) { missing(#set); }      \
  void get(int, int, int&) { missing(#get); }     \
  void count(int&) { missing(#count); }

KORVAL_MISSING_LOAD_KIND(SPNTIP, GPNTIP, CNTPNT)  // kind 10 (and 11 when counting)
KORVAL_MISSING_LOAD_KIND(SLINIP, GLINIP, CNTLIN)  // kind 12
KORVAL_MISSING_LOAD_KIND(SSURIP, GSURIP, CNTSUR)  // kind 13
KORVAL_MISSING_LOAD_KIND(SBODIP, GBODIP, CNTBOD)  // kind 14
KORVAL_MISSING_LOAD_KIND(STUBIP, GTUBIP, NUMTUB)  // kind 15
KORVAL_MISSING_LOAD_KIND(SPCHIP, GPCHIP, NUMPCH)  // kind 16
KORVAL_MISSING_LOAD_KIND(SPBSIP, GPBSIP, NUMPBS)  // kind 17

#undef KORVAL_MISSING_LOAD_KIND

}  // namespace korval
