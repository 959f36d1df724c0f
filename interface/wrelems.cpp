// The element record writers: GELMNT2 (the superelement elements of an
// assembly with their transformations and super nodes), GELMNT1 (the basic
// elements and their nodes), GECCEN and GECC (eccentricities), BELFIX
// (hinges), GUNIVEC (unit vectors of beam local axes) and GELREF1 (each basic
// element's references); and the local axes of elements that these writers
// and the load writers share.
//
// Elements are visited in sequence order; an element's sequence number is
// its number in GELMNT1, GELREF1 and GUNIVEC. Nodes are named by their
// internal numbers. In the plane model (dimension 2) only element types with
// a plane counterpart are written, under that counterpart's type.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "interface/interface.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "support/faldor.h"
#include "support/messages.h"
#include "support/numbra.h"
#include "support/stops.h"

namespace korval {

namespace {

using Vector = std::array<float, 3>;

// Element data items.
constexpr int kKindItem = 203, kSuperTypeItem = 204, kSuperIndexItem = 205, kNumberItem = 206, kTypeItem = 207,
              kNodeCountItem = 209, kQualifierItem = 211;
// Element pointer codes.
constexpr int kTransformationCode = 3, kNodeCode = 5, kMaterialCode = 7, kSectionCode = 8,
              kEccentricityCode = 9, kHingeCode = 10, kCompositeCode = 138;
// Element kinds.
constexpr int kSuperelementElement = 1, kBasicElement = 2;
// Instance data items: the position among the parent's children, the level.
constexpr int kPositionItem = 311, kLevelItem = 312;
// Beam element types, whose local axes are unit vectors.
constexpr int kBeam = 15, kCurvedBeam = 23;

// Writer messages used here.
constexpr int kSuperelementsAborted = 2, kNoSuchNode = 9, kNotConnected = 14, kNotConnectedCount = 15,
              kNoMaterial = 16, kNoMaterialCount = 17, kNoSection = 18, kNoSectionCount = 19,
              kNotImplemented = 21, kLocalSystemError = 23, kOriginOf = 27, kNoElement = 28,
              kNoTransformation = 29, kDefaultAxes = 32, kNo2dType = 34, kNo2dTypeCount = 35, kNoThickness = 38,
              kNoThicknessCount = 39;

// Elements or nodes reported by number before a count is given instead.
constexpr int kReported = 5;

// The plane counterpart of an element type; 0 when it has none.
int plane_type(int type) {
  static constexpr std::array<std::array<int, 2>, 12> kPlane = {{{2, 2},
                                                                  {3, 35},
                                                                  {9, 34},
                                                                  {10, 46},
                                                                  {15, 2},
                                                                  {18, 47},
                                                                  {34, 34},
                                                                  {35, 35},
                                                                  {41, 41},
                                                                  {42, 42},
                                                                  {46, 46},
                                                                  {47, 47}}};
  for (const auto& p : kPlane)
    if (p[0] == type) return p[1];
  return 0;
}

int element_at(int sequence) {
  int element = IPNONE;
  GSQEL(sequence, element);
  return element;
}

int element_count() {
  int count = 0;
  CNTEL(count);
  return count;
}

int item(int element, int code) {
  int value = 0;
  GELIDT(element, code, value);
  return value;
}

int pointer(int element, int n, int code) {
  int p = IPNONE;
  GELIP(element, n, code, p);
  return p;
}

Vector coordinates(int node) {
  Vector p{};
  GNODCO(node, p);
  return p;
}

Vector minus(const Vector& a, const Vector& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vector cross(const Vector& a, const Vector& b) {
  Vector c{};
  CROSPR(a, b, c);
  return c;
}

float length(const Vector& v) {
  return std::sqrt(DOTPRD(v, v, 3));
}

Vector unit(const Vector& v) {
  Vector w{};
  NORMVC(v, 3, w);
  return w;
}

// Whether an element's type is written in the model dimension, and under which type.
bool written_type(int element, int dimension, int& type) {
  type = item(element, kTypeItem);
  if (dimension != 2) return true;
  type = plane_type(type);
  return type != 0;
}

// The default z axis for a local x axis: at right angles to x in the plane of x and the global Z
// axis, or of the global Y axis when x runs along Z; false when neither exists.
bool default_z(const Vector& x, float tolerance, Vector& z) {
  Vector t = cross({0.0F, 0.0F, 1.0F}, x);
  if (length(t) <= tolerance) t = cross({0.0F, 1.0F, 0.0F}, x);
  if (length(t) <= tolerance) return false;
  z = unit(cross(x, t));
  return true;
}

void set_axes(AxisMatrix& axes, const Vector& x, const Vector& y, const Vector& z) {
  std::copy(x.begin(), x.end(), axes.begin());
  std::copy(y.begin(), y.end(), axes.begin() + 3);
  std::copy(z.begin(), z.end(), axes.begin() + 6);
}

Vector z_vector(int element, int n) {
  Vector z{};
  GELZVC(element, n, z);
  return z;
}

// A system of axes with x along direction and z as given: y = unit(z x x).
void system_from_z(const Vector& direction, const Vector& z, AxisMatrix& axes) {
  const Vector x = unit(direction);
  set_axes(axes, x, unit(cross(z, x)), z);
}

// What GELREF1 checks of an element by its family: a section (or thickness) and a material, a
// material, composite data, nothing; families without a check are not implemented.
enum class ReferenceCheck { Section, Material, Composite, None, NotImplemented };

ReferenceCheck reference_check(int family) {
  auto in = [family](int low, int high) { return family >= low && family <= high; };
  if (family == 3 || family == 6 || in(8, 10) || family == 15 || in(23, 29) || in(36, 38) || family == 45 ||
      in(56, 61))
    return ReferenceCheck::Section;
  if (in(11, 13) || in(16, 21) || in(30, 33) || in(40, 44) || family == 100) return ReferenceCheck::Material;
  if (family == 34 || family == 35) return ReferenceCheck::Composite;
  if (family == 55) return ReferenceCheck::None;
  return ReferenceCheck::NotImplemented;
}

// The elements of one kind of reference check: the count and the first ones by number.
struct Missing {
  int count = 0;
  std::array<int, kReported> first{};

  void add(int number) {
    if (count < kReported) first[static_cast<std::size_t>(count)] = number;
    ++count;
  }

  // Message each for the first elements, message total with the count beyond them (severity 2).
  void report(int each, int total) const {
    for (int k = 0; k < std::min(count, kReported); ++k) {
      WRIMSG(-each);
      MSGINT(first[static_cast<std::size_t>(k)]);
      MSGUSE(2);
    }
    if (count > kReported) {
      WRIMSG(-total);
      MSGINT(count);
      MSGUSE(2);
    }
  }
};

// The per-node list of a reference (hinge or eccentricity) of an element with n nodes, and the
// value that names it in GELREF1: 0 when no node has one, its number when one node has, -1 (and
// the list follows) when more have.
float node_references(int element, int n, int code, std::vector<float>& list) {
  list.assign(static_cast<std::size_t>(n), 0.0F);
  int held = 0;
  float single = 0.0F;
  for (int j = 1; j <= n; ++j) {
    const int p = pointer(element, j, code);
    if (p == IPNONE) continue;
    int number = 0;
    if (code == kHingeCode) {
      int option = 0, kind = 0, transformation = IPNONE;
      GHNGP(p, number, option, kind, transformation, {});
    } else {
      int kind = 0, first = IPNONE, second = IPNONE;
      GECCP(p, number, kind, first, second, {});
    }
    single = static_cast<float>(number);
    list[static_cast<std::size_t>(j - 1)] = single;
    ++held;
  }
  if (held == 0) return 0.0F;
  if (held == 1) {
    list.clear();
    return single;
  }
  return -1.0F;
}

int section_number(int section) {
  int number = 0, kind = 0, data_word = 0, count = 0;
  GSCTP(section, number, kind, data_word, {}, count);
  return number;
}

int transformation_number(int transformation) {
  int number = 0;
  TransformationMatrix m{};
  GTRNP(transformation, number, m);
  return number;
}

}  // namespace

// ---- Local axes ----

// The local axes of a two-node element from its nodes and z-vector 1.
void two_node_axes(int element, float tolerance, AxisMatrix& axes, bool& default_axes, int& error) {
  axes.fill(0.0F);
  default_axes = false;
  error = 0;
  if (item(element, kNodeCountItem) != 2) {
    error = -3;
    return;
  }
  const Vector d = minus(coordinates(pointer(element, 2, kNodeCode)), coordinates(pointer(element, 1, kNodeCode)));
  if (length(d) == 0.0F) {
    error = -2;
    return;
  }
  const Vector x = unit(d);
  Vector z = z_vector(element, 1);
  if (std::abs(length(z) - 1.0F) >= tolerance) {
    default_axes = true;
    if (!default_z(x, tolerance, z)) {
      error = -1;
      return;
    }
  }
  set_axes(axes, x, cross(z, x), z);
}

// The end points of a two-node element by mode.
void element_end_points(int element, int mode, Vector& first, Vector& second, int& error) {
  error = 0;
  if (item(element, kNodeCountItem) != 2) {
    error = -1;
    return;
  }
  if (mode < 0 || mode > 2) {
    error = -3;
    return;
  }
  std::array<Vector, 2> node{}, end{};
  for (int j = 0; j < 2; ++j) {
    node[static_cast<std::size_t>(j)] = coordinates(pointer(element, j + 1, kNodeCode));
    end[static_cast<std::size_t>(j)] = node[static_cast<std::size_t>(j)];
    if (mode == 2) continue;
    const int e = pointer(element, j + 1, kEccentricityCode);
    if (e == IPNONE) continue;
    int number = 0, kind = 0, a = IPNONE, b = IPNONE;
    Vector v{};
    GECCP(e, number, kind, a, b, v);
    if (kind != 1) {
      error = -2;
      return;
    }
    for (int i = 0; i < 3; ++i) end[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] += v[static_cast<std::size_t>(i)];
  }
  if (mode == 1) {
    // The nodes projected onto the line through the eccentric ends.
    for (int j = 0; j < 2; ++j) {
      Vector foot{};
      float distance = 0.0F, parameter = 0.0F;
      PRJLIN(node[static_cast<std::size_t>(j)], end[0], end[1], 3, foot, distance, parameter);
      node[static_cast<std::size_t>(j)] = foot;
    }
    end = node;
  }
  first = end[0];
  second = end[1];
}

// The distance between an element's end points.
float element_length(int element, int mode, int& error) {
  Vector a{}, b{};
  element_end_points(element, mode, a, b, error);
  return error == 0 ? DISTPT(a, b, 3) : 0.0F;
}

// The local systems of a beam. Two nodes: one system along the eccentric ends. Three nodes: the
// tangents at the three nodes are the x axes; the middle system takes its z from z-vector 2 and
// guides the end systems; with only z-vector 1 given the beam has one system, along its chord.
void GLCELM(int element, float tolerance, const std::array<float, 3>& /*guide*/, int mode,
            std::array<AxisMatrix, 3>& axes, int& systems, bool& default_axes, int& error) {
  if (element == IPNONE) SYSERR("GLCELM");
  for (AxisMatrix& a : axes) a.fill(0.0F);
  systems = 0;
  error = 0;
  const int n = item(element, kNodeCountItem);
  if (n != 2 && n != 3) {
    error = -3;
    default_axes = false;
    return;
  }
  const Vector z1 = z_vector(element, 1);
  default_axes = std::abs(length(z1) - 1.0F) >= tolerance;
  if (n == 2) {
    Vector a{}, b{};
    int end_error = 0;
    element_end_points(element, mode, a, b, end_error);
    if (end_error != 0) SYSERR("GLCELM");
    const Vector d = minus(b, a);
    if (length(d) <= tolerance) {
      error = -2;
      return;
    }
    Vector z = z1;
    if (default_axes && !default_z(unit(d), tolerance, z)) {
      error = -1;
      return;
    }
    system_from_z(d, z, axes[0]);
    systems = 1;
    return;
  }
  std::array<Vector, 3> p{};
  for (int j = 0; j < 3; ++j) p[static_cast<std::size_t>(j)] = coordinates(pointer(element, j + 1, kNodeCode));
  std::array<Vector, 3> t{};
  for (int i = 0; i < 3; ++i) {
    const float a = p[0][static_cast<std::size_t>(i)], b = p[1][static_cast<std::size_t>(i)],
                c = p[2][static_cast<std::size_t>(i)];
    t[0][static_cast<std::size_t>(i)] = (-3.0F * a + 4.0F * b - c) / 2.0F;
    t[1][static_cast<std::size_t>(i)] = (c - a) / 2.0F;
    t[2][static_cast<std::size_t>(i)] = (a - 4.0F * b + 3.0F * c) / 2.0F;
  }
  const Vector z2 = z_vector(element, 2);
  if (!default_axes && length(z2) < tolerance) {
    system_from_z(t[1], z1, axes[0]);
    systems = 1;
    return;
  }
  // The middle system first: its z guides the systems at the ends.
  const Vector x2 = unit(t[1]);
  Vector z = z2;
  if (default_axes && !default_z(x2, tolerance, z)) {
    error = -1;
    return;
  }
  system_from_z(x2, z, axes[1]);
  for (int k : {0, 2}) {
    const Vector x = unit(t[static_cast<std::size_t>(k)]);
    Vector y = cross(z, x);
    if (length(y) < tolerance) {
      Vector zd{};
      if (!default_z(x, tolerance, zd)) {
        error = -1;
        return;
      }
      y = cross(zd, x);
    }
    y = unit(y);
    set_axes(axes[static_cast<std::size_t>(k)], x, y, unit(cross(x, y)));
  }
  systems = 3;
}

// ---- Element records ----

// GELMNT2: per superelement element its instance's position and level, the included type and the
// inverse of its transformation (the transformation itself without the inverse-matrix flag), then
// the node list: the number of nodes and their internal numbers.
void WGELM2(int& status) {
  status = 0;
  InterfaceWriterState& w = writer_state();
  w.superelement_elements = 0;
  std::vector<float>& v = w.values;
  std::vector<float> list;
  std::vector<int> super_nodes;
  const int elements = element_count();
  for (int e = 1; e <= elements; ++e) {
    if (TRMNAT()) return;
    const int element = element_at(e);
    if (item(element, kKindItem) != kSuperelementElement) continue;
    const int type = item(element, kSuperTypeItem), index = item(element, kSuperIndexItem);
    int asu = IPNONE, position = 0, level = 0;
    GIPASU(type, index, asu, status);
    if (status == 0) GASUDT(asu, kPositionItem, position, status);
    if (status == 0) GASUDT(asu, kLevelItem, level, status);
    if (status != 0) {
      WRIMSG(-kSuperelementsAborted);
      MSGUSE(-1);
      return;
    }
    TransformationMatrix t{}, inverse{};
    GELTMT(element, t);
    if (w.inverse_matrix) {
      INVTRN(t, inverse);
      for (float& x : inverse) x += 0.0F;  // no negative zeros from the negated translation
    }
    const TransformationMatrix& written = w.inverse_matrix ? inverse : t;
    v[0] = static_cast<float>(position);
    v[1] = static_cast<float>(level);
    v[2] = static_cast<float>(type);
    v[3] = 0.0F;
    std::copy(written.begin(), written.end(), v.begin() + 4);
    if (!write_record("GELMNT2", 16, status)) return;
    ++w.superelement_elements;
    const int n = item(element, kNodeCountItem);
    super_nodes.assign(static_cast<std::size_t>(n), IPNONE);
    int count = 0;
    GELSNP(element, super_nodes, count);
    list.assign(1, static_cast<float>(n));
    for (int node : super_nodes) {
      if (TRMNAT()) return;
      if (node == IPNONE) {
        WRIMSG(-kNoSuchNode);
        SYSERR("WGELM2");
      }
      list.push_back(static_cast<float>(table_internal_number(node)));
    }
    if (!write_record("", list, static_cast<int>(list.size()), status)) return;
  }
}

// GELMNT1: per basic element its number, sequence number, type and qualifier item, then the
// internal numbers of its nodes. In the plane model an element of a type without a plane
// counterpart is left out (messages -34 and -35). When every element is basic, the nodes of no
// element written are reported as unconnected (messages -27, -14 and -15); which nodes are
// connected is marked here by internal number, so the nodes' own tags stay as the user set them.
void WGELM1(int& status) {
  status = 0;
  InterfaceWriterState& w = writer_state();
  w.basic_elements = 0;
  std::vector<float>& v = w.values;
  int nodes = 0, keys = 0;
  CNTNOD(nodes, keys);
  std::vector<bool> connected(static_cast<std::size_t>(nodes) + 1, false);
  std::vector<int> element_nodes;
  std::vector<float> list;
  const int elements = element_count();
  bool all_basic = true;
  int skipped = 0;
  WriteProgress progress("GELMNT1", elements);
  for (int e = 1; e <= elements; ++e) {
    progress.step();
    if (TRMNAT()) return;
    const int element = element_at(e);
    if (item(element, kKindItem) != kBasicElement) {
      all_basic = false;
      continue;
    }
    int type = 0;
    if (!written_type(element, w.dimension, type)) {
      if (++skipped <= kReported) {
        WRIMSG(-kNo2dType);
        MSGINT(item(element, kNumberItem));
        MSGUSE(2);
      }
      continue;
    }
    v[0] = static_cast<float>(item(element, kNumberItem));
    v[1] = static_cast<float>(e);
    v[2] = static_cast<float>(type);
    v[3] = static_cast<float>(item(element, kQualifierItem));
    if (!write_record("GELMNT1", 4, status)) return;
    ++w.basic_elements;
    const int n = item(element, kNodeCountItem);
    element_nodes.assign(static_cast<std::size_t>(n), IPNONE);
    int count = 0;
    GELBIP(element, n, element_nodes, count);
    list.clear();
    for (int node : element_nodes) {
      const int number = table_internal_number(node);
      list.push_back(static_cast<float>(number));
      if (number >= 1 && number <= nodes) connected[static_cast<std::size_t>(number)] = true;
    }
    if (n > 0 && !write_record("", list, n, status)) return;
  }
  if (skipped > kReported) {
    WRIMSG(-kNo2dTypeCount);
    MSGINT(skipped);
    MSGUSE(2);
  }
  if (all_basic) {
    Missing unconnected;
    NodeKey origin{};
    for (int i = 1; i <= nodes; ++i) {
      if (TRMNAT()) return;
      if (connected[static_cast<std::size_t>(i)]) continue;
      int number = i;
      if (w.node_numbering != 1 && unconnected.count < kReported) {
        int entry = IPNONE;
        GNODIP(table_node(i), 0, 1, entry);
        if (entry != IPNONE) {
          number = GNPTNO(entry);
          if (w.node_numbering == 3) GNPTKY(entry, origin);
        }
      }
      unconnected.add(number);
    }
    if (unconnected.count > 0 && w.node_numbering == 3) {
      WRIMSG(-kOriginOf);
      MSGINT(origin[0]);
      MSGINT(origin[1]);
      MSGUSE(2);
    }
    unconnected.report(kNotConnected, kNotConnectedCount);
  }
  progress.finish();
}

// GECCEN / GECC: per eccentricity its number and vector in the global system (kinds 1 to 3), or
// its offset form (kind 4).
void WGECCE(int& status) {
  status = 0;
  InterfaceWriterState& w = writer_state();
  std::vector<float>& v = w.values;
  int count = 0;
  CNTECC(count);
  for (int k = 1; k <= count; ++k) {
    int eccentricity = IPNONE;
    GSQECC(k, eccentricity);
    int number = 0, kind = 0, element = IPNONE, transformation = IPNONE;
    std::array<float, 6> e{};
    GECCP(eccentricity, number, kind, element, transformation, e);
    v[0] = static_cast<float>(number);
    int n = 4;
    switch (kind) {
      case 1:
        std::copy(e.begin(), e.begin() + 3, v.begin() + 1);
        break;
      case 2:
      case 3: {
        // The vector is given in a local system whose axes are the rows of a matrix: globally it is
        // the sum of the axes weighted by its components.
        AxisMatrix rows{};
        if (kind == 2) {
          if (element == IPNONE) {
            WRIMSG(-kNoElement);
            MSGINT(number);
            MSGUSE(2);
            continue;
          }
          bool default_axes = false;
          int error = 0;
          two_node_axes(element, w.tolerance, rows, default_axes, error);
          if (error != 0) SYSERR("WGECCE");
        } else {
          if (transformation == IPNONE) {
            WRIMSG(-kNoTransformation);
            MSGINT(number);
            MSGUSE(2);
            continue;
          }
          TransformationMatrix m{};
          int held = 0;
          GTRNP(transformation, held, m);
          // Stored by columns: element (i, j) of the rotation is m[i + 3 j].
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) rows[static_cast<std::size_t>(3 * i + j)] = m[static_cast<std::size_t>(i + 3 * j)];
        }
        for (int j = 0; j < 3; ++j) {
          float g = 0.0F;
          for (int i = 0; i < 3; ++i) g += e[static_cast<std::size_t>(i)] * rows[static_cast<std::size_t>(3 * i + j)];
          v[static_cast<std::size_t>(1 + j)] = g;
        }
        break;
      }
      case 4:
        if (e[0] != 0.0F || e[1] != 0.0F) {
          v[1] = 2.0F;
          std::copy(e.begin(), e.begin() + 3, v.begin() + 2);
          n = 5;
        } else {
          v[1] = 1.0F;
          v[2] = e[2];
          n = 3;
        }
        if (!write_record("GECC", n, status)) return;
        continue;
      default:
        SYSERR("WGECCE");
    }
    if (!write_record("GECCEN", n, status)) return;
  }
}

// BELFIX: per hinge its number, option, system (-1 kind 1, 0 kind 2, the transformation's number
// kind 3) and its six reals; in the plane model those of TY, RX and RZ are 0.
void WBELFI(int& status) {
  status = 0;
  InterfaceWriterState& w = writer_state();
  std::vector<float>& v = w.values;
  int count = 0;
  CNTHNG(count);
  for (int k = 1; k <= count; ++k) {
    int hinge = IPNONE;
    GSQHNG(k, hinge);
    int number = 0, option = 0, kind = 0, transformation = IPNONE;
    std::array<float, 6> r{};
    GHNGP(hinge, number, option, kind, transformation, r);
    float system = 0.0F;
    if (kind == 1)
      system = -1.0F;
    else if (kind == 3)
      system = transformation == IPNONE ? 0.0F : static_cast<float>(transformation_number(transformation));
    else if (kind != 2)
      SYSERR("WBELFI");
    if (w.dimension == 2) r[1] = r[3] = r[5] = 0.0F;
    v[0] = static_cast<float>(number);
    v[1] = static_cast<float>(option);
    v[2] = system;
    v[3] = 0.0F;
    std::copy(r.begin(), r.end(), v.begin() + 4);
    if (!write_record("BELFIX", 10, status)) return;
  }
}

// GUNIVEC: per local system of a beam, the z axis, numbered by the beam's sequence number (and that
// plus N, 2N for the second and third system of a three-node beam, N the number of elements); then
// message -32 with the number of beams given default axes.
void WGUNIV(int& status) {
  status = 0;
  InterfaceWriterState& w = writer_state();
  std::vector<float>& v = w.values;
  const int elements = element_count();
  int defaults = 0;
  for (int e = 1; e <= elements; ++e) {
    const int element = element_at(e);
    if (item(element, kKindItem) != kBasicElement) continue;
    const int type = item(element, kTypeItem);
    if (int written = 0; !written_type(element, w.dimension, written)) continue;
    if (type != kBeam && type != kCurvedBeam) continue;
    std::array<AxisMatrix, 3> axes{};
    int systems = 0, error = 0;
    bool default_axes = false;
    GLCELM(element, w.tolerance, {0.0F, 0.0F, 0.0F}, 0, axes, systems, default_axes, error);
    if (default_axes) ++defaults;
    if (error != 0 || !ORTCHK(axes[0], 3, w.tolerance)) {
      WRIMSG(-kLocalSystemError);
      MSGINT(item(element, kNumberItem));
      MSGUSE(2);
      continue;
    }
    if (systems != 1 && systems != 3) SYSERR("WGUNIV");
    for (int k = 0; k < systems; ++k) {
      v[0] = static_cast<float>(e + k * elements);
      std::copy(axes[static_cast<std::size_t>(k)].begin() + 6, axes[static_cast<std::size_t>(k)].end(), v.begin() + 1);
      if (!write_record("GUNIVEC", 4, status)) return;
    }
  }
  if (defaults > 0) {
    WRIMSG(-kDefaultAxes);
    MSGINT(defaults);
    MSGUSE(1);
  }
}

// GELREF1: per basic element its material, section (or composite key), hinge, eccentricity and
// local axes, with the per-node lists where the nodes differ; then the elements without the
// section, thickness or material their family needs are reported.
void WGELR1(int& status) {
  status = 0;
  InterfaceWriterState& w = writer_state();
  const int elements = element_count();
  std::vector<float> record, sections, hinges, eccentricities, unit_vectors;
  Missing no_section, no_thickness, no_material;
  WriteProgress progress("GELREF1", elements);
  for (int e = 1; e <= elements; ++e) {
    progress.step();
    if (TRMNAT()) return;
    const int element = element_at(e);
    if (item(element, kKindItem) != kBasicElement) continue;
    const int type = item(element, kTypeItem);
    int family = 0, dimension_class = 0, class_status = 0, written = 0;
    ELMFAM(type, family);
    ELMDIM(type, dimension_class, class_status);
    if (!written_type(element, w.dimension, written)) continue;
    const int n = item(element, kNodeCountItem);

    record.assign(12, 0.0F);
    record[0] = static_cast<float>(e);
    const int material = pointer(element, 0, kMaterialCode);
    int material_number = 0;
    if (material != IPNONE) {
      int kind = 0, count = 0;
      GMATP(material, material_number, kind, {}, count);
    }
    record[1] = static_cast<float>(material_number);

    sections.clear();
    int composite_key = 0;
    const int composite = pointer(element, 0, kCompositeCode);
    if (composite != IPNONE) {
      int kind = 0;
      GGSWKY(composite, kind, composite_key);
      if (kind != kCompositeLayer) {
        MSGPUT("UNKNOWN GENERAL SANDWICH TYPE : $$$$$$$$");
        MSGINT(kind);
        SYSERR("WGELR1");
      }
      record[8] = static_cast<float>(composite_key);
    } else if (const int own = pointer(element, 0, kSectionCode); own != IPNONE) {
      record[8] = static_cast<float>(section_number(own));
    } else {
      sections.assign(static_cast<std::size_t>(n), 0.0F);
      bool any = false;
      for (int j = 1; j <= n; ++j)
        if (const int s = pointer(element, j, kSectionCode); s != IPNONE) {
          sections[static_cast<std::size_t>(j - 1)] = static_cast<float>(section_number(s));
          any = true;
        }
      if (any)
        record[8] = -1.0F;
      else
        sections.clear();
    }
    record[9] = node_references(element, n, kHingeCode, hinges);
    if (record[9] >= 0.0F) hinges.clear();
    record[10] = node_references(element, n, kEccentricityCode, eccentricities);
    if (record[10] >= 0.0F) eccentricities.clear();

    unit_vectors.clear();
    if (type == kBeam || type == kCurvedBeam) {
      std::array<AxisMatrix, 3> axes{};
      int systems = 0, error = 0;
      bool default_axes = false;
      GLCELM(element, w.tolerance, {0.0F, 0.0F, 0.0F}, 0, axes, systems, default_axes, error);
      if (error != 0) {
        record[11] = 0.0F;
      } else if (systems == 1) {
        record[11] = static_cast<float>(e);
      } else if (systems == 3) {
        record[11] = -1.0F;
        for (int k = 0; k < 3; ++k) unit_vectors.push_back(static_cast<float>(e + k * elements));
      } else {
        SYSERR("WGELR1");
      }
    } else if (const int t = pointer(element, 0, kTransformationCode); t != IPNONE) {
      record[11] = static_cast<float>(transformation_number(t));
    }
    for (const std::vector<float>* list : {&sections, &hinges, &eccentricities, &unit_vectors})
      record.insert(record.end(), list->begin(), list->end());
    if (!write_record("GELREF1", record, static_cast<int>(record.size()), status)) return;

    const int number = w.node_numbering == 1 ? e : item(element, kNumberItem);
    switch (reference_check(family)) {
      case ReferenceCheck::Section:
        if (record[8] == 0.0F) (dimension_class == 2 ? no_thickness : no_section).add(number);
        if (material_number == 0) no_material.add(number);
        break;
      case ReferenceCheck::Material:
        if (material_number == 0) no_material.add(number);
        break;
      case ReferenceCheck::Composite:
        if (composite_key == 0) no_material.add(number);
        break;
      case ReferenceCheck::None:
        break;
      case ReferenceCheck::NotImplemented:
        WRIMSG(-kNotImplemented);
        MSGINT(type);
        MSGUSE(4);
        SYSERR("WGELR1");
    }
  }
  no_section.report(kNoSection, kNoSectionCount);
  no_thickness.report(kNoThickness, kNoThicknessCount);
  no_material.report(kNoMaterial, kNoMaterialCount);
  progress.finish();
}

}  // namespace korval
