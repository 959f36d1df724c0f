// The load record readers: BGRAV, BRIGAC and BRIGVE (gravity and rigid-body
// loads), the nodal loads BNDISPL, BNLOAD, BNACCLO, BNTEMP and BNLOAX, and
// the element loads BEUSLO, BELLO2, BEUVLO, BELOAD1, BEISTE and BELLAX.
//
// Every load record begins with its load-case number. For record group 1 a
// load record only makes sure that its load case exists: an assembly combines
// the load cases of its lower levels and needs none of their load data. For
// groups 2 and 3 the loads are stored:
// - gravity and rigid-body loads under load kind 1 (no object), index key the
//   load type: 1 gravity, 2 rigid-body acceleration, 3 rigid-body velocity;
// - nodal loads under load kind 2 (the node), index key the load type 1, 3, 4,
//   5 or 6; integers the complexity and (not for type 3) the record's value 2,
//   twelve reals: six components and six imaginary parts;
// - element loads under load kind 4 (the element), index key the load type 1
//   to 6; integers i1 complexity, i2 sub-kind, i3 the number n of values per
//   set, i4 to i7 as each type's record carries them; reals the n values, n
//   more for a complex load (BELOAD1: its start and end distances first; for a point load its
//   position and 0, and the load vector).
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "interface/interface.h"
#include "interface/readstate.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/messages.h"

namespace korval {

namespace {

constexpr int kError = -1;  // the message module's error level
constexpr int kDofs = 6;

// Reader messages used here.
constexpr int kNotEnoughData = 14, kNoElement = 32, kSecondGravity = 36, kNotPlaced = 42,
              kIllegalPlacement = 43, kDofCount = 38;

// Load kinds of the put/get library, and the index values of the loads made here (load type,
// position).
constexpr int kCaseOnly = 0, kGlobalKind = 1, kNodeKind = 2, kElementKind = 4;
constexpr int kIndexValues = 2;

// Load types of the global loads.
constexpr int kGravity = 1;

// The nodal-load types: 1 prescribed displacement, 3 force, 4 acceleration, 5 temperature, 6 the
// axisymmetric load; type 3 carries no integer of its own.
constexpr int kForceType = 3;
constexpr int kAxisymmetricType = 6;

// The element-load type that BELLAX carries, and that of BELOAD1.
constexpr int kBeamType = 4;
constexpr int kAxialType = 6;

// The sub-kind of a BELOAD1 load that is a point load: on file it is spread over kPointFraction of
// the element's length, with its start and end distances and the intensity over that part.
constexpr int kPointLoad = 2;
constexpr float kPointFraction = 0.01F;
constexpr float kPlacementTolerance = 0.01F;

// The start and end distances of a BELOAD1 load placed on the element: finite, not negative, and
// within the element's length (give or take the tolerance) where the element has one. A point
// load is matched to a load over the point fraction of the length and becomes its position (in
// start; end 0) with spread the length it was spread over. False when it cannot be placed.
bool place_beam_load(int element, bool point, float& start, float& end, float& spread) {
  spread = 0.0F;
  if (!std::isfinite(start) || !std::isfinite(end) || start < 0.0F || end < 0.0F) return false;
  int error = 0;
  const float length = element_length(element, 0, error);
  if (error != 0 || !(length > 0.0F)) return !point;  // a load on an element without a length stays as given
  const float slack = kPlacementTolerance * length;
  if (!point) return start + end <= length + slack;
  spread = length - start - end;
  if (std::abs(spread - kPointFraction * length) > slack || !(spread > 0.0F)) return false;
  start += spread / 2.0F;
  end = 0.0F;
  return true;
}

// The load-case number of a load record (value 1); false (nothing to do) when it is no integer.
bool case_number(std::span<const float> values, int count, int& number) {
  return value_to_int(record_value(values, count, 1), number);
}

// Makes sure that load case number exists; a full directory stops the reading.
void ensure_case(int number, bool& record_ok, int& status) {
  int load_case = IPNONE;
  GIPLCA(number, load_case);
  if (load_case != IPNONE) return;
  int record = IPNONE, made = 0;
  NEWLOD(number, kCaseOnly, IPNONE, 1, {}, 0, 0, record, made);
  if (made != 0) put_get_error(made, record_ok, status);
}

// Group 1: the record's load case, nothing else.
void case_only(std::span<const float> values, int count, bool& record_ok, int& status) {
  int number = 0;
  if (case_number(values, count, number)) ensure_case(number, record_ok, status);
}

// Creates a load-data record of kind for object with load type as its key and puts its arrays.
void make_load(int number, int kind, int object, int type, std::span<const std::int32_t> integers,
               std::span<const float> reals, bool& record_ok, int& status) {
  const std::array<std::int32_t, 1> key{type};
  const int ni = static_cast<int>(integers.size()), nr = static_cast<int>(reals.size());
  int record = IPNONE, made = 0;
  NEWLOD(number, kind, object, kIndexValues, key, ni, nr, record, made);
  if (made != 0) {
    put_get_error(made, record_ok, status);
    return;
  }
  PLODAR(record, ni, integers, nr, reals);
}

// Whether load case number holds a global load of type already.
bool has_global_load(int number, int type) {
  int load_case = IPNONE;
  GIPLCA(number, load_case);
  if (load_case == IPNONE) return false;
  int head = IPNONE;
  GIPLHH(load_case, kGlobalKind, IPNONE, head);
  if (head == IPNONE) return false;
  const std::array<std::int32_t, 2> first{type, 1};
  int record = IPNONE;
  GIPLDI(head, kIndexValues, first, record);
  return record != IPNONE;
}

// The integer of value k, refused (message 18 with the field name) unless in low..high.
bool integer_in(std::span<const float> values, int count, int k, std::string_view field, int low, int high,
                int& result, bool& record_ok) {
  if (!record_integer(values, count, k, field, result, record_ok)) return false;
  if (result >= low && result <= high) return true;
  illegal_value(field, result, kError, record_ok);
  return false;
}

// The values from..from+n-1 of a record that must hold them; message 14 otherwise.
bool take_values(std::span<const float> values, int count, int from, long long n, std::vector<float>& out,
                 bool& record_ok) {
  if (n < 0 || from - 1 + n > count) {
    record_error(kNotEnoughData, kError, record_ok);
    return false;
  }
  for (long long k = 0; k < n; ++k) out.push_back(record_value(values, count, from + static_cast<int>(k)));
  return true;
}

}  // namespace

// BGRAV: the gravity load of a load case, values 5-7 its acceleration, value 4 kept with it; at
// most one per load case (message 36).
void RBGRAV(int group, std::span<const float> values, int count, bool& record_ok, int& status) {
  if (group == 1) {
    case_only(values, count, record_ok, status);
    return;
  }
  int number = 0, integer = 0;
  if (!record_integer(values, count, 1, "LLC", number, record_ok) ||
      !record_integer(values, count, 4, "IOPT", integer, record_ok))
    return;
  if (has_global_load(number, kGravity)) {
    record_error(kSecondGravity, number, 2, record_ok);
    return;
  }
  const std::array<std::int32_t, 2> integers{0, integer};
  const std::array<float, 3> reals{record_value(values, count, 5), record_value(values, count, 6),
                                   record_value(values, count, 7)};
  make_load(number, kGlobalKind, IPNONE, kGravity, integers, reals, record_ok, status);
}

// BRIGAC (kind 1) and BRIGVE (kind 2): the rigid-body acceleration or velocity of a load case, load
// type kind + 1, at most one of each per load case (message 36). Form 1 (value 3) stores 15 reals,
// values 9-20 and then 5-7; any other form 9, values 9-14 and then 5-7.
void RBRIGA(int group, std::span<const float> values, int count, int kind, bool& record_ok, int& status) {
  if (group == 1) {
    case_only(values, count, record_ok, status);
    return;
  }
  int number = 0, form = 0;
  if (!record_integer(values, count, 1, "LLC", number, record_ok) ||
      !record_integer(values, count, 3, "IFORM", form, record_ok))
    return;
  if (kind != 1 && kind != 2) {
    illegal_value("KIND", kind, kError, record_ok);
    return;
  }
  const int type = kind + 1;
  if (has_global_load(number, type)) {
    record_error(kSecondGravity, number, 2, record_ok);
    return;
  }
  std::vector<float> reals;
  const int leading = form == 1 ? 12 : 6;
  for (int k = 0; k < leading; ++k) reals.push_back(record_value(values, count, 9 + k));
  for (int k = 5; k <= 7; ++k) reals.push_back(record_value(values, count, k));
  const std::array<std::int32_t, 1> integers{form};
  make_load(number, kGlobalKind, IPNONE, type, integers, reals, record_ok, status);
}

// The nodal loads BNDISPL, BNLOAD, BNACCLO, BNTEMP, BNLOAX (kind 1, 3, 4, 5, 6): one component per
// degree of freedom that node value 5 has from value 7 on, and for form 1 (value 3) a second set
// after them; their number must be value 6 (message 38). Group 2 passes BNLOAX over.
void RNLOAD(int group, std::span<const float> values, int count, int kind, bool& record_ok, int& status) {
  if (group == 1) {
    case_only(values, count, record_ok, status);
    return;
  }
  if (kind != 1 && (kind < 3 || kind > kAxisymmetricType)) {
    // A load kind this reader does not know: the record is refused.
    illegal_value("KIND", kind, kError, record_ok);
    return;
  }
  if (group == 2 && kind == kAxisymmetricType) return;
  int number = 0, form = 0, ndof = 0, integer = 0;
  if (!record_integer(values, count, 1, "LLC", number, record_ok) ||
      !record_integer(values, count, 2, "ITYPE", integer, record_ok) ||
      !record_integer(values, count, 3, "COMPLX", form, record_ok) ||
      !record_integer(values, count, 6, "NDOF", ndof, record_ok))
    return;
  const int node = record_node(values, count, 5, 2, record_ok);
  if (node == IPNONE) return;
  int taken = 0;
  const std::array<float, kDofs> first = per_dof_values(node, values, count, 7, taken);
  if (taken != ndof) {
    record_error(kDofCount, ndof, 2, record_ok);
    return;
  }
  std::array<float, 2 * kDofs> reals{};
  std::copy(first.begin(), first.end(), reals.begin());
  if (form == 1) {
    int second_taken = 0;
    const std::array<float, kDofs> second = per_dof_values(node, values, count, 7 + taken, second_taken);
    std::copy(second.begin(), second.end(), reals.begin() + kDofs);
  }
  const std::array<std::int32_t, 2> integers{form, integer};
  const std::span<const std::int32_t> used(integers.data(), kind == kForceType ? 1 : 2);
  make_load(number, kNodeKind, node, kind, used, reals, record_ok, status);
}

// The element loads BEUSLO, BELLO2, BEUVLO, BELOAD1, BEISTE, BELLAX (kind 1 to 6) of element value
// 5 (message 32 when there is none); value 2 the sub-kind, value 3 the complexity, the number of
// values per set and the integers at the places each record carries them. Group 2 passes BELLAX
// over. BELOAD1's start and end distances (values 6 and 7) must place the load on the element,
// else messages 42 and 43; a point load (sub-kind 2) is kept as its position and load vector.
void RELOAD(int group, std::span<const float> values, int count, int kind, bool& record_ok, int& status) {
  if (group == 1) {
    case_only(values, count, record_ok, status);
    return;
  }
  if (kind < 1 || kind > kAxialType) {
    illegal_value("KIND", kind, kError, record_ok);
    return;
  }
  if (group == 2 && kind == kAxialType) return;
  int number = 0, sub_kind = 0, complexity = 0, internal = 0;
  if (!record_integer(values, count, 1, "LLC", number, record_ok) ||
      !record_integer(values, count, 2, "LOTYP", sub_kind, record_ok) ||
      !integer_in(values, count, 3, "COMPLX", 0, 1, complexity, record_ok) ||
      !record_integer(values, count, 5, "ELNO", internal, record_ok))
    return;
  const int element = element_of_number(internal).element;
  if (element == IPNONE) {
    record_error(kNoElement, internal, 2, record_ok);
    return;
  }

  // Where each record keeps n and the integers i4 to i7 (0: not carried), and its first value.
  struct Layout {
    int n, i4, i5, i6, i7, first;
  };
  static constexpr std::array<Layout, kAxialType> kLayouts = {{
      {6, 7, 4, 8, 0, 9},   // BEUSLO
      {6, 7, 8, 9, 4, 10},  // BELLO2
      {6, 7, 0, 0, 0, 8},   // BEUVLO
      {8, 9, 0, 0, 4, 10},  // BELOAD1 (values 6 and 7 the distances)
      {6, 7, 4, 0, 0, 8},   // BEISTE
      {6, 7, 0, 0, 0, 8},   // BELLAX
  }};
  const Layout& at = kLayouts[static_cast<std::size_t>(kind - 1)];
  int n = 0;
  if (!integer_in(values, count, at.n, "NVAL", 0, INT_MAX, n, record_ok)) return;
  std::array<std::int32_t, 7> integers{complexity, sub_kind, n, 0, 0, 0, 0};
  const std::array<int, 4> places{at.i4, at.i5, at.i6, at.i7};
  int ni = 3;
  for (std::size_t j = 0; j < places.size(); ++j) {
    if (places[j] == 0) continue;
    if (!record_integer(values, count, places[j], "IVAL", integers[3 + j], record_ok)) return;
    ni = static_cast<int>(4 + j);
  }
  if (kind == 5 && integers[4] != 1 && integers[4] != 2) {
    // BEISTE knows two forms only.
    illegal_value("IFORM", integers[4], kError, record_ok);
    return;
  }
  std::vector<float> reals;
  float spread = 0.0F;  // the part of the element that a point load is spread over on file
  if (kind == kBeamType) {
    float start = record_value(values, count, 6), end = record_value(values, count, 7);
    if (!place_beam_load(element, sub_kind == kPointLoad, start, end, spread)) {
      REAMSG(-kNotPlaced);
      MSGINT(number);
      MSGUSE(2);
      record_error(kIllegalPlacement, number, 2, record_ok);
      return;
    }
    reals = {start, end};
  }
  if (!take_values(values, count, at.first, static_cast<long long>(n) * (1 + complexity), reals, record_ok))
    return;
  if (spread > 0.0F)
    for (std::size_t k = 2; k < reals.size(); ++k) reals[k] *= spread;
  make_load(number, kElementKind, element, kind, std::span<const std::int32_t>(integers.data(), ni), reals,
            record_ok, status);
}

}  // namespace korval
