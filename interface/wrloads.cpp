// The load record writers: superelement load combinations (BSELL), gravity
// and rigid-body loads (BGRAV, BRIGAC, BRIGVE and the node accelerations of a
// rotation, BNACCLO), nodal loads (BNDISPL, BNLOAD, BNACCLO, BNTEMP) and
// element loads (BEUSLO, BELLO2, BEUVLO, BELOAD1, BEISTE).
//
// Every group walks the load cases in number order and, in each, the chain of
// load heads of its kind; a head's load-data records give one record each
// (BSELL: one record per head). Complex loads given as amplitude and phase are
// written as real and imaginary parts, and loads given in an element's local
// axes or a transformation's system as global components.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "interface/interface.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/numbra.h"
#include "support/stops.h"
#include "support/utility.h"

namespace korval {

namespace {

// Load counts and items.
constexpr int kLoadCaseCount = 213, kLoadCaseNumber = 218;

// Load-case pointer codes: the first head of each load kind.
constexpr int kInertiaHeads = 51, kNodeHeads = 52, kElementHeads = 54, kSuperHeads = 59;

// Load-head pointer codes.
constexpr int kNextHead = 16, kLoadedObject = 20;

// Element data items: the number the file knows an element by, and its number.
constexpr int kFileNumber = 208, kElementNumber = 206;

// Node pointer code of the node's transformation.
constexpr int kNodeTransformation = 3;

// The index values that name a load-data record of a nodal, element or inertia load: the load
// type, then the record's position.
constexpr int kIndexCount = 2;

// Systems of a load (the item integer of a load-data record).
constexpr int kElementAxes = 2, kTransformationSystem = 3;

// Complexity codes of a load.
constexpr int kComplex = 1, kDegrees = 2, kRadians = 3;

// The number pi as the file's loads use it to turn degrees into radians.
constexpr float kPi = 3.1415927F;

// Writer messages used here.
constexpr int kLoadCasesWritten = 8, kLocalSystemError = 23, kBadLoadData = 24, kNoLoadCases = 25,
              kDistributedTooLong = 30, kPointTooLong = 31;

// Room for the integers and reals of a load-data record.
constexpr int kMaxIntegers = 10, kMaxReals = 1024;

// The reals of a complex nodal load: six real parts, six imaginary parts.
constexpr int kNodeReals = 12;

// The fraction of an element's length over which a point load is spread.
constexpr float kPointFraction = 0.01F;

using Vector = std::array<float, 3>;

// A load-data record as the writers need it.
struct LoadData {
  int type = 0;                 // the load type (first index value)
  int index = 0;                // the record's position in its head
  int system = 0;               // kElementAxes, kTransformationSystem or another (global)
  int element = IPNONE;         // the element of element axes
  int transformation = IPNONE;  // the transformation of its system
  int ni = 0, nr = 0;
  std::array<std::int32_t, kMaxIntegers> integers{};
  std::vector<float> reals = std::vector<float>(kMaxReals, 0.0F);

  int integer(int k) const { return k < ni ? integers[static_cast<std::size_t>(k)] : 0; }
  float real(int k) const { return k < nr ? reals[static_cast<std::size_t>(k)] : 0.0F; }
};

// Reads a load-data record; with index_values it also takes the type and position.
void read_load(int record, bool index_values, LoadData& d) {
  std::array<std::int32_t, kIndexCount> at{};
  GLODIT(record, d.system, d.element, d.transformation, index_values ? kIndexCount : 0,
         index_values ? std::span<std::int32_t>(at) : std::span<std::int32_t>());
  d.type = at[0];
  d.index = at[1];
  d.ni = kMaxIntegers;
  d.nr = kMaxReals;
  GLODAR(record, d.ni, d.integers, d.nr, d.reals);
  d.ni = std::min(d.ni, kMaxIntegers);
  d.nr = std::min(d.nr, kMaxReals);
  // Reals past the stored ones read as 0 up to the twelve of a complex nodal load.
  std::fill(d.reals.begin() + d.nr, d.reals.begin() + std::max(d.nr, kNodeReals), 0.0F);
}

int load_case_count() {
  int count = 0;
  CNTLOD(kLoadCaseCount, count);
  return count;
}

int load_case_at(int sequence) {
  int load_case = IPNONE;
  GSQLCA(sequence, load_case);
  return load_case;
}

int load_case_number(int load_case) {
  int number = 0;
  GLCADT(load_case, kLoadCaseNumber, number);
  return number;
}

int first_head(int load_case, int code) {
  int head = IPNONE;
  GLCAIP(load_case, code, head);
  return head;
}

int head_pointer(int head, int code) {
  int p = IPNONE;
  GLHDIP(head, code, p);
  return p;
}

// Calls each(number, load_case) for every load case in sequence order, after the abort test; false
// when the abort test or each ended the walk.
template <class Each>
bool each_load_case(Each each) {
  const int cases = load_case_count();
  for (int k = 1; k <= cases; ++k) {
    if (TRMNAT()) return false;
    const int load_case = load_case_at(k);
    if (!each(load_case_number(load_case), load_case)) return false;
  }
  return true;
}

// Calls each(head) for every load head of kind code of load_case; false when each ended the walk.
template <class Each>
bool each_head(int load_case, int code, Each each) {
  for (int head = first_head(load_case, code); head != IPNONE; head = head_pointer(head, kNextHead))
    if (!each(head)) return false;
  return true;
}

int element_item(int element, int code) {
  int value = 0;
  GELIDT(element, code, value);
  return value;
}

// The rotation of a transformation by rows: element (i, j) at 3 i + j.
AxisMatrix transformation_rows(int transformation) {
  TransformationMatrix m{};
  int number = 0;
  GTRNP(transformation, number, m);
  AxisMatrix rows{};
  // Stored by columns: element (i, j) of the rotation is m[i + 3 j].
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) rows[3 * i + j] = m[i + 3 * j];
  return rows;
}

// The row-vector product of the triple at v with the matrix rows (v_j = sum of v_i rows(i, j)), as
// for eccentricities: the global components of a triple given in the system whose axes are the
// rows, and the components of a global triple in a node's transformation, whose columns are its
// axes.
void row_product(const AxisMatrix& rows, float* v) {
  Vector g{};
  for (std::size_t j = 0; j < 3; ++j)
    for (std::size_t i = 0; i < 3; ++i) g[j] += v[i] * rows[3 * i + j];
  std::copy(g.begin(), g.end(), v);
}

// Turns amplitude and phase (reals [0, n) and [n, 2n)) into real and imaginary parts; returns
// the file's complexity (0 or 1).
int complex_parts(int complexity, std::span<float> reals, int n) {
  if (complexity == kDegrees || complexity == kRadians) {
    const float to_radians = complexity == kDegrees ? kPi / 180.0F : 1.0F;
    for (int k = 0; k < n; ++k) {
      const float amplitude = reals[static_cast<std::size_t>(k)];
      const float phase = reals[static_cast<std::size_t>(n + k)] * to_radians;
      reals[static_cast<std::size_t>(k)] = amplitude * std::cos(phase);
      reals[static_cast<std::size_t>(n + k)] = amplitude * std::sin(phase);
    }
  }
  return complexity == 0 ? 0 : kComplex;
}

// The axes of a load's system: element axes (allowed where element_axes is true) or a
// transformation's. False with no conversion to make; error set when the element's axes cannot be
// had (message -23 issued).
bool load_system(const LoadData& d, bool element_axes, AxisMatrix& rows, bool& error) {
  error = false;
  if (d.system == kTransformationSystem && d.transformation != IPNONE) {
    rows = transformation_rows(d.transformation);
    return true;
  }
  if (d.system != kElementAxes || !element_axes || d.element == IPNONE) return false;
  bool default_axes = false;
  int failure = 0;
  two_node_axes(d.element, writer_state().tolerance, rows, default_axes, failure);
  if (failure == 0) return true;
  WRIMSG(-kLocalSystemError);
  MSGINT(element_item(d.element, kElementNumber));
  MSGUSE(2);
  error = true;
  return false;
}

// ---- Gravity and rigid-body loads

// The nodal accelerations of a rotation about the axis A-B with angular velocity w and angular
// acceleration a: one BNACCLO record per node off the axis. False after a failed write or an abort.
bool write_rotation(int number, const LoadData& d, int& status) {
  if (d.integer(0) != 0) SYSERR("WGRAV");
  const Vector a = {d.real(0), d.real(1), d.real(2)}, b = {d.real(3), d.real(4), d.real(5)};
  const float w = d.real(6), alpha = d.nr >= 8 ? d.real(7) : 0.0F;
  const Vector axis = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  std::vector<float>& v = writer_state().values;
  const float smallest = SMLREA();
  for (int i = 1; i <= table_node_count(); ++i) {
    if (TRMNAT()) return false;
    Vector p{}, q{};
    GNODCO(table_node(i), p);
    float distance = 0.0F, parameter = 0.0F;
    PRJLIN(p, a, b, 3, q, distance, parameter);
    const Vector r = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    if (std::fabs(r[0]) <= smallest && std::fabs(r[1]) <= smallest && std::fabs(r[2]) <= smallest) continue;
    Vector c = {r[1] * axis[2] - r[2] * axis[1], r[2] * axis[0] - r[0] * axis[2],
                r[0] * axis[1] - r[1] * axis[0]};
    const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (length != 0.0F)
      for (float& x : c) x /= length;
    const NodeDofStatus& s = table_node_status(i);
    v[0] = static_cast<float>(number);
    v[1] = v[2] = v[3] = 0.0F;
    v[4] = static_cast<float>(i);
    v[5] = static_cast<float>(s.ndof);
    int n = 6;
    for (std::size_t k = 0; k < 6; ++k) {
      if (s.codes[k] == -1) continue;
      v[static_cast<std::size_t>(n++)] = k < 3 ? r[k] * w * w + c[k] * distance * alpha : 0.0F;
    }
    if (!write_record("BNACCLO", n, status)) return false;
  }
  return true;
}

// BRIGAC or BRIGVE of a load-data record.
bool write_rigid_body(std::string_view name, int number, const LoadData& d, int& status) {
  const bool twelve = d.integer(0) == 1;
  if (twelve && d.nr != 15) SYSERR("WGRAV");
  std::vector<float>& v = writer_state().values;
  std::fill_n(v.begin(), 20, 0.0F);
  v[0] = static_cast<float>(number);
  v[2] = static_cast<float>(d.integer(0));
  for (int k = 0; k < 3; ++k) v[static_cast<std::size_t>(4 + k)] = d.real(d.nr - 3 + k);
  const int reals = twelve ? 12 : 6;
  for (int k = 0; k < reals; ++k) v[static_cast<std::size_t>(8 + k)] = d.real(k);
  return write_record(name, 8 + reals, status);
}

}  // namespace

// BSELL: per superelement load head of each load case the superelement element's number and the
// (lower load case, factor) pairs of its records.
void WBSELL(int& status) {
  status = 0;
  std::vector<float> values;
  LoadData d;
  each_load_case([&](int number, int load_case) {
    return each_head(load_case, kSuperHeads, [&](int head) {
      values.assign({static_cast<float>(number),
                     static_cast<float>(element_item(head_pointer(head, kLoadedObject), kFileNumber)), 0.0F,
                     0.0F});
      int record = IPNONE;
      for (GIPLDF(head, record); record != IPNONE; GNXLOD(record, record)) {
        read_load(record, false, d);
        values.push_back(static_cast<float>(d.integer(0)));
        values.push_back(d.real(0));
      }
      while (values.size() % 4 != 0) values.push_back(0.0F);
      if (!write_record("BSELL", values, static_cast<int>(values.size()), status)) return false;
      return true;
    });
  });
}

// Gravity group: BGRAV, BRIGAC, BRIGVE and the BNACCLO records of a rotation, per load case.
void WGRAV(int& status) {
  status = 0;
  std::vector<float>& v = writer_state().values;
  LoadData d;
  each_load_case([&](int number, int load_case) {
    std::array<bool, 5> met{};
    return each_head(load_case, kInertiaHeads, [&](int head) {
      int record = IPNONE;
      for (GIPLDF(head, record); record != IPNONE; GNXLOD(record, record)) {
        read_load(record, true, d);
        if (d.type < 1 || d.type > 4 || met[static_cast<std::size_t>(d.type)]) SYSERR("WGRAV");
        met[static_cast<std::size_t>(d.type)] = true;
        bool written = true;
        switch (d.type) {
          case 1:
            v[0] = static_cast<float>(number);
            v[1] = v[2] = 0.0F;
            v[3] = static_cast<float>(d.integer(1));
            for (int c = 0; c < 3; ++c) v[static_cast<std::size_t>(4 + c)] = d.real(c);
            written = write_record("BGRAV", 7, status);
            break;
          case 2:
            written = write_rigid_body("BRIGAC", number, d, status);
            break;
          case 3:
            written = write_rigid_body("BRIGVE", number, d, status);
            break;
          default:
            written = write_rotation(number, d, status);
            break;
        }
        if (!written) return false;
      }
      return true;
    });
  });
}

// Nodal loads: BNDISPL, BNLOAD, BNACCLO and BNTEMP, one per load-data record of each node load head,
// in global components compacted to the node's degrees of freedom.
void WNLOAD(int& status) {
  status = 0;
  static constexpr std::array<std::string_view, 6> kNames = {"",       "BNDISPL", "",
                                                             "BNLOAD", "BNACCLO", "BNTEMP"};
  std::vector<float>& v = writer_state().values;
  LoadData d;
  each_load_case([&](int number, int load_case) {
    return each_head(load_case, kNodeHeads, [&](int head) {
      const int node = head_pointer(head, kLoadedObject);
      const int internal = table_internal_number(node);
      const NodeDofStatus& s = table_node_status(internal);
      int record = IPNONE;
      for (GIPLDF(head, record); record != IPNONE; GNXLOD(record, record)) {
        if (TRMNAT()) return false;
        read_load(record, true, d);
        if (d.type < 1 || d.type >= static_cast<int>(kNames.size()) ||
            kNames[static_cast<std::size_t>(d.type)].empty())
          continue;
        const bool force = d.type == 3;
        if (d.ni != (force ? 1 : 2) || (d.nr != 6 && d.nr != 12)) {
          WRIMSG(-kBadLoadData);
          MSGUSE(3);
          SYSERR("WNLOAD");
        }
        std::span<float> r(d.reals.data(), kNodeReals);
        const int complexity = complex_parts(d.integer(0), r, 6);
        AxisMatrix rows{};
        bool error = false;
        if (load_system(d, d.type == 1 || force, rows, error))
          for (int part = 0; part <= complexity; ++part)
            for (int t = 0; t < 2; ++t) row_product(rows, &r[static_cast<std::size_t>(6 * part + 3 * t)]);
        if (error) continue;
        if (d.type == 1) {
          int transformation = IPNONE;
          GNODIP(node, 0, kNodeTransformation, transformation);
          if (transformation != IPNONE) {
            const AxisMatrix own = transformation_rows(transformation);
            for (int part = 0; part <= complexity; ++part)
              for (int t = 0; t < 2; ++t) row_product(own, &r[static_cast<std::size_t>(6 * part + 3 * t)]);
          }
        }
        v[0] = static_cast<float>(number);
        v[1] = force ? 0.0F : static_cast<float>(d.integer(1));
        v[2] = static_cast<float>(complexity);
        v[3] = 0.0F;
        v[4] = static_cast<float>(internal);
        v[5] = static_cast<float>(s.ndof);
        int n = 6;
        for (int part = 0; part <= complexity; ++part)
          for (std::size_t c = 0; c < 6; ++c)
            if (s.codes[c] != -1)
              v[static_cast<std::size_t>(n++)] = r[6 * static_cast<std::size_t>(part) + c];
        if (!write_record(kNames[static_cast<std::size_t>(d.type)], n, status)) return false;
      }
      return true;
    });
  });
}

// Element loads: BEUSLO, BELLO2, BEUVLO, BELOAD1 and BEISTE, one per load-data record of each
// element load head; then the number of load cases written (message -8, or -25 for none).
void WELOAD(int& status) {
  status = 0;
  std::vector<float> v;
  LoadData d;
  const bool complete = each_load_case([&](int number, int load_case) {
    return each_head(load_case, kElementHeads, [&](int head) {
      const int element = head_pointer(head, kLoadedObject);
      const int file_number = element_item(element, kFileNumber);
      int record = IPNONE;
      for (GIPLDF(head, record); record != IPNONE; GNXLOD(record, record)) {
        if (TRMNAT()) return false;
        read_load(record, true, d);
        const int n = d.integer(2);
        const int complexity = d.integer(0) == 0 ? 0 : kComplex;
        const int parts = 1 + complexity;
        // The load values: after the distances of BELOAD1, n per part.
        const int first = d.type == 4 ? 2 : 0;
        if (n < 0 || first + n * parts > d.nr) {
          WRIMSG(-kBadLoadData);
          MSGUSE(3);
          SYSERR("WELOAD");
        }
        std::span<float> loads(d.reals.data() + first, static_cast<std::size_t>(n * parts));
        complex_parts(d.integer(0), loads, n);
        AxisMatrix rows{};
        bool error = false;
        if (load_system(d, true, rows, error) && n % 3 == 0)
          for (int t = 0; t + 3 <= n * parts; t += 3) row_product(rows, &loads[static_cast<std::size_t>(t)]);
        if (error) continue;
        v.assign({static_cast<float>(number), static_cast<float>(d.integer(1)),
                  static_cast<float>(complexity), 0.0F, static_cast<float>(file_number)});
        std::string_view name;
        switch (d.type) {
          case 1:
            name = "BEUSLO";
            v[3] = static_cast<float>(d.integer(4));
            v.insert(v.end(), {static_cast<float>(n), static_cast<float>(d.integer(3)),
                               static_cast<float>(d.integer(5))});
            break;
          case 2:
            name = "BELLO2";
            v[3] = d.ni >= 7 ? static_cast<float>(d.integer(6)) : 0.0F;
            v.insert(v.end(), {static_cast<float>(n), static_cast<float>(d.integer(3)),
                               static_cast<float>(d.integer(4)), static_cast<float>(d.integer(5))});
            break;
          case 3:
            name = "BEUVLO";
            v.insert(v.end(), {static_cast<float>(n), static_cast<float>(d.integer(3))});
            break;
          case 4: {
            name = "BELOAD1";
            v[3] = static_cast<float>(d.integer(6));
            int failure = 0;
            const float length = element_length(element, 0, failure);
            float start = d.real(0), end = d.real(1);
            const bool point = d.integer(1) == 2;
            bool bad = false;
            if (point) {
              // A point load at distance start: spread over a small part of the element, with the
              // intensity of its load vector over that part at both ends.
              const float spread = kPointFraction * length;
              bad = length <= 0.0F || start < 0.0F || start > length;
              if (!bad) {
                const float c = start;
                start = c - spread / 2.0F;
                end = length - c - spread / 2.0F;
                bad = start < 0.0F || end < 0.0F;
                for (float& x : loads) x /= spread;
              }
            } else {
              bad = failure != 0 || start + end > length;
            }
            if (bad) {
              WRIMSG(point ? -kPointTooLong : -kDistributedTooLong);
              MSGINT(number);
              MSGINT(element_item(element, kElementNumber));
              MSGINT(d.index);
              MSGUSE(2);
              continue;
            }
            v.insert(v.end(), {start, end, static_cast<float>(n), static_cast<float>(d.integer(3))});
            break;
          }
          case 5:
            name = "BEISTE";
            if (d.integer(4) != 1 && d.integer(4) != 2) SYSERR("WELOAD");
            v[3] = static_cast<float>(d.integer(4));
            v.insert(v.end(), {static_cast<float>(n), static_cast<float>(d.integer(3))});
            // Every real of the record follows, not only the n per part.
            loads = std::span<float>(d.reals.data(), static_cast<std::size_t>(d.nr));
            break;
          default:
            continue;
        }
        v.insert(v.end(), loads.begin(), loads.end());
        if (!write_record(name, v, static_cast<int>(v.size()), status)) return false;
      }
      return true;
    });
  });
  if (!complete) return;
  const int cases = load_case_count();
  WRIMSG(-kLoadCasesWritten);
  MSGINT(cases);
  MSGUSE(0);
  if (cases == 0) {
    WRIMSG(-kNoLoadCases);
    MSGUSE(1);
  }
}

}  // namespace korval
