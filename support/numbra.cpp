#include "support/numbra.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "shell/registry.h"

namespace korval {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kRadiansPerDegree = kPi / 180.0f;
constexpr float kDegreesPerRadian = 180.0f / kPi;

using Vec3 = std::array<float, 3>;
using Mat3 = std::array<float, 9>;  // 3 x 3 by columns

std::size_t ix(int i, int j, int m) {
  return static_cast<std::size_t>(j) * static_cast<std::size_t>(m) + static_cast<std::size_t>(i);
}

Vec3 load3(std::span<const float> v) {
  return {v[0], v[1], v[2]};
}

Vec3 sub3(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec3 cross3(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot3(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float norm3(const Vec3& a) {
  return std::sqrt(dot3(a, a));
}

Vec3 scale3(float x, const Vec3& a) {
  return {x * a[0], x * a[1], x * a[2]};
}

// R x for a 3 x 3 block stored by columns.
Vec3 apply3(std::span<const float> r, const Vec3& x) {
  Vec3 y{};
  for (int i = 0; i < 3; ++i) y[i] = r[ix(i, 0, 3)] * x[0] + r[ix(i, 1, 3)] * x[1] + r[ix(i, 2, 3)] * x[2];
  return y;
}

// a b for 3 x 3 blocks stored by columns.
Mat3 mul3(std::span<const float> a, std::span<const float> b) {
  Mat3 c{};
  MATPRD(a, b, c, 3, 3, 3);
  return c;
}

bool transformation_size(int rows, int columns) {
  return rows == 3 && (columns == 3 || columns == 4);
}

// The common start of the axis matrices: status -1 for wrong sizes, else the matrix cleared and
// status -2 for an axis other than 1-3. True when the matrix may be built.
bool clear_axis_matrix(std::span<float> t, int rows, int columns, int axis, int& status) {
  if (!transformation_size(rows, columns)) {
    status = -1;
    return false;
  }
  std::fill_n(t.begin(), static_cast<std::size_t>(rows * columns), 0.0f);
  if (axis < 1 || axis > 3) {
    status = -2;
    return false;
  }
  return true;
}

// The angle (degrees) with sine and cosine in the ratio s : c; a zero sine of either sign gives
// 180 rather than -180 for a negative cosine.
float angle_of(float s, float c) {
  return std::atan2(s + 0.0f, c) * kDegreesPerRadian;
}

// The angle (degrees) whose sine is s (clamped to -1 ... 1), on the side where the cosine has the
// sign of c: asin(s) when c is not negative, else sign(s) 180 - asin(s).
float angle_of_sine(float s, float c) {
  s = std::clamp(s, -1.0f, 1.0f);
  const float cosine = std::sqrt(1.0f - s * s);
  return angle_of(s, c < 0.0f ? -cosine : cosine);
}

// The angles (a, b, c) of m = Rz(c) Ry(b) Rx(a), in degrees, b in -90 ... 90; c = 0 when cos b
// does not exceed the angle tolerance (gimbal lock). Away from the lock each angle is taken from
// its sine and cosine through atan2 and cos b from the first column: the same angles as asin with
// the quadrant from the cosine's sign, without the loss of single precision that asin and
// sqrt(1 - sin^2) suffer near 90 degrees. In the lock m is taken as Ry(b) Rx(a), so that
// sin a = m(1,2) / sin b and m(2,2) gives the side.
Vec3 decompose_xyz(const Mat3& m, float angle_tolerance) {
  auto at = [&](int i, int j) { return m[ix(i - 1, j - 1, 3)]; };
  const float sb = -at(3, 1);
  const float cb = std::sqrt(at(1, 1) * at(1, 1) + at(2, 1) * at(2, 1));
  const float b = angle_of(sb, cb);
  float a = 0.0f, g = 0.0f;
  if (cb > angle_tolerance * kRadiansPerDegree) {
    a = angle_of(at(3, 2), at(3, 3));
    g = angle_of(at(2, 1), at(1, 1));
  } else {
    // sin b is 0 here only for an angle tolerance of a radian or more; a then gets the sine 0
    // rather than 0 / 0.
    const float sine_b = std::clamp(sb, -1.0f, 1.0f);
    a = angle_of_sine(sine_b == 0.0f ? 0.0f : at(1, 2) / sine_b, at(2, 2));
  }
  return {a, b, g};
}

// The rotation by angle about axis (1-3) as a 3 x 3 block.
Mat3 axis_turn(int axis, float angle, int& status) {
  Mat3 r{};
  ROTGAX(r, 3, 3, axis, angle, status);
  return r;
}

// The frame of a triple of points: columns a, n x a, n (unit); false when the triple is degenerate.
bool triple_frame(std::span<const float> p, float tolerance, Mat3& frame) {
  Vec3 p1{p[0], p[1], p[2]}, p2{p[3], p[4], p[5]}, p3{p[6], p[7], p[8]};
  Vec3 a = sub3(p2, p1), b = sub3(p3, p1);
  Vec3 n = cross3(a, b);
  float la = norm3(a), lb = norm3(b), ln = norm3(n);
  // Zero lengths count as degenerate even for a tolerance of 0.
  if (la < tolerance || lb < tolerance || la == 0.0f || lb == 0.0f) return false;
  if (ln < la * lb * tolerance / std::max(la, lb) || ln == 0.0f) return false;
  Vec3 m = cross3(n, a);
  Vec3 columns[3] = {scale3(1.0f / la, a), scale3(1.0f / norm3(m), m), scale3(1.0f / ln, n)};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) frame[ix(i, j, 3)] = columns[j][i];
  return true;
}

}  // namespace

// ---- Vectors and matrices ----

// Sets a to the m x n unit matrix.
void UNIMAT(std::span<float> a, int m, int n) {
  std::fill_n(a.begin(), static_cast<std::size_t>(std::max(m, 0) * std::max(n, 0)), 0.0f);
  for (int i = 0; i < std::min(m, n); ++i) a[ix(i, i, m)] = 1.0f;
}

// Copies the m x n matrix a into b.
void MATCPY(std::span<const float> a, std::span<float> b, int m, int n) {
  std::copy_n(a.begin(), static_cast<std::size_t>(std::max(m, 0) * std::max(n, 0)), b.begin());
}

// c = a b for a (n x m) and b (m x l).
void MATPRD(std::span<const float> a, std::span<const float> b, std::span<float> c, int n, int m, int l) {
  for (int k = 0; k < l; ++k) {
    for (int i = 0; i < n; ++i) {
      float sum = 0.0f;
      for (int j = 0; j < m; ++j) sum += a[ix(i, j, n)] * b[ix(j, k, m)];
      c[ix(i, k, n)] = sum;
    }
  }
}

// Transposes the n x n matrix a in place.
void TRPMAT(std::span<float> a, int n) {
  for (int j = 1; j < n; ++j)
    for (int i = 0; i < j; ++i) std::swap(a[ix(i, j, n)], a[ix(j, i, n)]);
}

// b = x a for m x n matrices.
void SCLMAT(float x, std::span<const float> a, int m, int n, std::span<float> b) {
  const std::size_t count = static_cast<std::size_t>(std::max(m, 0) * std::max(n, 0));
  for (std::size_t k = 0; k < count; ++k) b[k] = x * a[k];
}

// The dot product of two vectors of n components.
float DOTPRD(std::span<const float> a, std::span<const float> b, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

// c = a x b.
void CROSPR(std::span<const float> a, std::span<const float> b, std::span<float> c) {
  Vec3 r = cross3(load3(a), load3(b));
  std::copy(r.begin(), r.end(), c.begin());
}

// w = v scaled to unit length; a zero vector is copied unchanged.
void NORMVC(std::span<const float> v, int n, std::span<float> w) {
  float length = std::sqrt(DOTPRD(v, v, n));
  float factor = length == 0.0f ? 1.0f : 1.0f / length;
  for (int i = 0; i < n; ++i) w[i] = v[i] * factor;
}

// The distance of two points of n coordinates.
float DISTPT(std::span<const float> p, std::span<const float> q, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += (p[i] - q[i]) * (p[i] - q[i]);
  return std::sqrt(sum);
}

// True when the columns of the n x n matrix a have unit length and are mutually perpendicular.
bool ORTCHK(std::span<const float> a, int n, float tolerance) {
  for (int i = 0; i < n; ++i) {
    auto ci = a.subspan(ix(0, i, n), static_cast<std::size_t>(n));
    if (std::abs(DOTPRD(ci, ci, n) - 1.0f) > tolerance) return false;
    for (int j = i + 1; j < n; ++j) {
      if (std::abs(DOTPRD(ci, a.subspan(ix(0, j, n), static_cast<std::size_t>(n)), n)) > tolerance)
        return false;
    }
  }
  return true;
}

// LU decomposition in place with partial pivoting; the rows stay put and order records the pivot
// rows (from 1) in the order they were taken.
void LUDCMP(std::span<float> work, std::span<int> order, int n, int& status) {
  if (n < 1) {
    status = -1;
    return;
  }
  for (int i = 0; i < n; ++i) order[i] = i + 1;
  for (int k = 0; k < n; ++k) {
    int best = k;
    float largest = std::abs(work[ix(order[k] - 1, k, n)]);
    for (int p = k + 1; p < n; ++p) {
      float v = std::abs(work[ix(order[p] - 1, k, n)]);
      if (v > largest) {
        largest = v;
        best = p;
      }
    }
    std::swap(order[k], order[best]);
    const int pr = order[k] - 1;
    const float pivot = work[ix(pr, k, n)];
    if (pivot == 0.0f) {
      status = -2;
      return;
    }
    for (int p = k + 1; p < n; ++p) {
      const int r = order[p] - 1;
      const float factor = work[ix(r, k, n)] / pivot;
      work[ix(r, k, n)] = factor;
      for (int j = k + 1; j < n; ++j) work[ix(r, j, n)] -= factor * work[ix(pr, j, n)];
    }
  }
  status = 0;
}

// Solves lu x = rhs with a decomposition of LUDCMP.
void LUSOLV(std::span<const float> lu, std::span<const int> order, int n, std::span<float> solution,
            std::span<const float> rhs, int& status) {
  if (n < 1) {
    status = -1;
    return;
  }
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const int r = order[k] - 1;
    float sum = rhs[r];
    for (int j = 0; j < k; ++j) sum -= lu[ix(r, j, n)] * x[j];
    x[k] = sum;
  }
  for (int k = n - 1; k >= 0; --k) {
    const int r = order[k] - 1;
    const float diagonal = lu[ix(r, k, n)];
    if (diagonal == 0.0f) {
      status = -2;
      return;
    }
    float sum = x[k];
    for (int j = k + 1; j < n; ++j) sum -= lu[ix(r, j, n)] * x[j];
    x[k] = sum / diagonal;
  }
  std::copy(x.begin(), x.end(), solution.begin());
  status = 0;
}

// The determinant of the n x n matrix a: the product of the pivots with the sign of the row order.
void DETMAT(std::span<const float> a, int n, std::span<float> work, std::span<int> order,
            float& determinant) {
  int status = 0;
  if (n >= 1) MATCPY(a, work, n, n);
  LUDCMP(work, order, n, status);
  if (status != 0) {
    determinant = 0.0f;
    return;
  }
  float product = 1.0f;
  for (int k = 0; k < n; ++k) product *= work[ix(order[k] - 1, k, n)];
  // Sort a copy of the row order back to 1 ... n, one exchange at a time.
  std::vector<int> sorted(order.begin(), order.begin() + n);
  for (int k = 0; k < n; ++k) {
    while (sorted[k] != k + 1) {
      std::swap(sorted[k], sorted[sorted[k] - 1]);
      product = -product;
    }
  }
  determinant = product;
}

// The inverse of the n x n matrix a, solved column by column in the last two columns of work.
void INVMAT(std::span<const float> a, int n, std::span<float> inverse, std::span<float> work,
            std::span<int> order, int& status) {
  if (n >= 1) MATCPY(a, work, n, n);
  LUDCMP(work, order, n, status);
  if (status != 0) return;
  auto unit = work.subspan(ix(0, n, n), static_cast<std::size_t>(n));
  auto solved = work.subspan(ix(0, n + 1, n), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::fill(unit.begin(), unit.end(), 0.0f);
    unit[i] = 1.0f;
    LUSOLV(work, order, n, solved, unit, status);
    if (status != 0) return;
    std::copy(solved.begin(), solved.end(), inverse.begin() + static_cast<std::ptrdiff_t>(ix(0, i, n)));
  }
}

// y = the smallest nice number (a power of ten times a table entry) not below x; -1 for x below 1.
void NICNUM(float x, float& y) {
  static constexpr float kNice[15] = {1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f, 4.0f,
                                      5.0f, 6.0f,  7.0f, 7.5f,  8.0f, 9.0f, 10.0f};
  if (!(x >= 1.0f)) {
    y = -1.0f;
    return;
  }
  const float c = std::pow(10.0f, std::floor(std::log10(x)));
  const float r = x / c;
  float factor = kNice[14];
  for (float entry : kNice) {
    if (entry >= r) {
      factor = entry;
      break;
    }
  }
  y = c * factor;
}

// Polar angle in 0 ... 2 pi and radius of a 2-D point.
void POLANG(std::span<const float> point, float tolerance, float& angle, float& radius) {
  radius = std::sqrt(point[0] * point[0] + point[1] * point[1]);
  if (radius <= tolerance) {
    angle = 0.0f;
    return;
  }
  angle = std::atan2(point[1], point[0]);
  if (angle < 0.0f) angle += 2.0f * kPi;
}

// Parameters of the closest points of two lines, in double precision.
void CLSLIN(std::span<const float> p1, std::span<const float> d1, std::span<const float> p2,
            std::span<const float> d2, int n, float angle_tolerance, float& s, float& t, int& status) {
  if (n < 1) {
    status = -1;
    return;
  }
  double aa = 0.0, ab = 0.0, bb = 0.0, aw = 0.0, bw = 0.0;
  for (int i = 0; i < n; ++i) {
    const double u = d1[i], v = d2[i], w = static_cast<double>(p1[i]) - static_cast<double>(p2[i]);
    aa += u * u;
    ab += u * v;
    bb += v * v;
    aw += u * w;
    bw += v * w;
  }
  // A direction of length 0 spans no line: no closest points, like parallel lines.
  if (aa == 0.0 || bb == 0.0) {
    status = -2;
    return;
  }
  const double cosine = std::min(1.0, std::abs(ab) / std::sqrt(aa * bb));
  if (std::acos(cosine) <= static_cast<double>(angle_tolerance)) {
    status = -2;
    return;
  }
  const double denominator = aa * bb - ab * ab;
  s = static_cast<float>((ab * bw - bb * aw) / denominator);
  t = static_cast<float>((aa * bw - ab * aw) / denominator);
  status = 0;
}

// ---- Transformations and geometry ----

// tinv = the inverse of the transformation t.
void INVTRN(std::span<const float> t, std::span<float> tinv) {
  TransformationMatrix r{};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) r[ix(j, i, 3)] = t[ix(i, j, 3)];
  Vec3 shift = apply3(r, load3(t.subspan(9, 3)));
  for (int i = 0; i < 3; ++i) r[ix(i, 3, 3)] = -shift[i];
  std::copy(r.begin(), r.end(), tinv.begin());
}

// c = a after b.
void TRNPRD(std::span<const float> a, std::span<const float> b, std::span<float> c) {
  TransformationMatrix r{};
  Mat3 rot = mul3(a, b);
  std::copy(rot.begin(), rot.end(), r.begin());
  Vec3 shift = apply3(a, load3(b.subspan(9, 3)));
  for (int i = 0; i < 3; ++i) r[ix(i, 3, 3)] = shift[i] + a[ix(i, 3, 3)];
  std::copy(r.begin(), r.end(), c.begin());
}

// t = the reflection of one axis.
void REFLCT(std::span<float> t, int rows, int columns, int axis, int& status) {
  if (!clear_axis_matrix(t, rows, columns, axis, status)) return;
  UNIMAT(t, rows, columns);
  t[ix(axis - 1, axis - 1, 3)] = -1.0f;
  status = 0;
}

// t = the rotation by angle (degrees) about a global axis.
void ROTGAX(std::span<float> t, int rows, int columns, int axis, float angle, int& status) {
  if (!clear_axis_matrix(t, rows, columns, axis, status)) return;
  const float s = std::sin(angle * kRadiansPerDegree), c = std::cos(angle * kRadiansPerDegree);
  // The other two axes in right-handed order.
  const int i = axis % 3, j = (axis + 1) % 3, k = axis - 1;
  t[ix(k, k, 3)] = 1.0f;
  t[ix(i, i, 3)] = c;
  t[ix(j, j, 3)] = c;
  t[ix(i, j, 3)] = -s;
  t[ix(j, i, 3)] = s;
  status = 0;
}

// t = the rotation by angle (degrees) about the axis through a towards b.
void ROTAAX(std::span<float> t, int rows, int columns, std::span<const float> a, std::span<const float> b,
            float length_tolerance, float angle, int& status) {
  if (!transformation_size(rows, columns)) {
    status = -1;
    return;
  }
  UNIMAT(t, rows, columns);
  Vec3 pa = load3(a);
  Vec3 d = sub3(load3(b), pa);
  const float length = norm3(d);
  if (length < length_tolerance || length == 0.0f) {
    status = -2;
    return;
  }
  const Vec3 u = scale3(1.0f / length, d);
  const float s = std::sin(angle * kRadiansPerDegree), c = std::cos(angle * kRadiansPerDegree);
  const Mat3 cross{0.0f, u[2], -u[1], -u[2], 0.0f, u[0], u[1], -u[0], 0.0f};  // [u]x by columns
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      t[ix(i, j, 3)] = (i == j ? c : 0.0f) + (1.0f - c) * u[i] * u[j] + s * cross[ix(i, j, 3)];
  if (columns == 4) {
    Vec3 ra = apply3(t, pa);
    for (int i = 0; i < 3; ++i) t[ix(i, 3, 3)] = pa[i] - ra[i];
  }
  status = 0;
}

// Decomposes the rotation of t into angles about X, Y and Z for the rotation sequence of order.
void ROTANG(std::span<const float> t, int rows, int columns, int order, float ortho_tolerance,
            float angle_tolerance, int& reflection, std::span<float> angles, float& determinant,
            int& status) {
  // Quarter turns that carry each sequence onto X, Y, Z (index 0 for +90, 1 for -90 degrees).
  int setup = 0;
  Mat3 qx[2], qy[2], qz[2];
  for (int k = 0; k < 2; ++k) {
    const float angle = k == 0 ? 90.0f : -90.0f;
    int s1 = 0, s2 = 0, s3 = 0;
    qx[k] = axis_turn(1, angle, s1);
    qy[k] = axis_turn(2, angle, s2);
    qz[k] = axis_turn(3, angle, s3);
    if (s1 != 0 || s2 != 0 || s3 != 0) setup = -2;
  }
  if (setup != 0) {
    status = -2;
    return;
  }
  if (!transformation_size(rows, columns)) {
    status = -1;
    return;
  }
  Mat3 m{};
  std::copy_n(t.begin(), 9, m.begin());
  if (!ORTCHK(m, 3, ortho_tolerance)) {
    status = -3;
    return;
  }
  Mat3 work{};
  std::array<int, 3> row_order{};
  DETMAT(m, 3, work, row_order, determinant);
  reflection = 0;
  if (determinant < 0.0f) {
    reflection = -1;
    for (int i = 0; i < 3; ++i) m[ix(i, 2, 3)] = -m[ix(i, 2, 3)];  // m times the reflection of axis 3
  }
  constexpr int kPlus = 0, kMinus = 1;
  Mat3 conjugated{};
  switch (order) {
    case 1:
      conjugated = m;
      break;
    case 2:
      conjugated = mul3(mul3(mul3(mul3(qy[kPlus], qz[kPlus]), m), qz[kMinus]), qy[kMinus]);
      break;
    case 3:
      conjugated = mul3(mul3(mul3(mul3(qz[kMinus], qy[kMinus]), m), qy[kPlus]), qz[kPlus]);
      break;
    case 4:
      conjugated = mul3(mul3(qx[kMinus], m), qx[kPlus]);
      break;
    case 5:
      conjugated = mul3(mul3(qz[kMinus], m), qz[kPlus]);
      break;
    case 6:
      conjugated = mul3(mul3(qy[kPlus], m), qy[kMinus]);
      break;
    default:
      status = -4;
      return;
  }
  // The angles about X, Y and Z from those of the conjugated matrix: which one, and its sign.
  static constexpr int kPick[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
  static constexpr float kSign[6][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, 1, 1}, {-1, 1, 1}};
  const Vec3 abc = decompose_xyz(conjugated, angle_tolerance);
  Vec3 result{};
  for (int i = 0; i < 3; ++i) result[i] = kSign[order - 1][i] * abc[kPick[order - 1][i]];
  std::copy(result.begin(), result.end(), angles.begin());
  status = 0;
}

// t = the transformation from global coordinates into the system with origin o, x axis towards px
// and xy plane through pp.
void CSY3PT(std::span<const float> o, std::span<const float> px, std::span<const float> pp, float tolerance,
            std::span<float> t, int& status) {
  status = -1;
  const Vec3 origin = load3(o);
  Vec3 e1 = sub3(load3(px), origin), w = sub3(load3(pp), origin);
  const float l1 = norm3(e1), lw = norm3(w);
  if (l1 <= tolerance || lw <= tolerance || l1 == 0.0f || lw == 0.0f) return;
  e1 = scale3(1.0f / l1, e1);
  w = scale3(1.0f / lw, w);
  Vec3 e3 = cross3(e1, w);
  const float l3 = norm3(e3);
  if (l3 <= tolerance || l3 == 0.0f) return;
  e3 = scale3(1.0f / l3, e3);
  const Vec3 e2 = cross3(e3, e1);
  const Vec3 rows[3] = {e1, e2, e3};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) t[ix(i, j, 3)] = rows[i][j];
    t[ix(i, 3, 3)] = -dot3(rows[i], origin);
  }
  status = 0;
}

// t = the transformation that takes the points p onto the points q.
void TRN3PT(std::span<float> t, int rows, int columns, std::span<const float> p, std::span<const float> q,
            float tolerance, int& status) {
  if (!transformation_size(rows, columns)) {
    status = -1;
    return;
  }
  Mat3 fp{}, fq{};
  const bool good_p = triple_frame(p, tolerance, fp);
  const bool good_q = triple_frame(q, tolerance, fq);
  if (!good_p || !good_q) {
    status = !good_p && !good_q ? -4 : (!good_p ? -2 : -3);
    return;
  }
  TRPMAT(fp, 3);
  const Mat3 r = mul3(fq, fp);
  std::copy(r.begin(), r.end(), t.begin());
  Vec3 shift{};
  if (columns == 4) {
    shift = sub3(load3(q), apply3(r, load3(p)));
    for (int i = 0; i < 3; ++i) t[ix(i, 3, 3)] = shift[i];
  }
  status = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const Vec3 mapped = apply3(r, load3(p.subspan(3 * k, 3)));
    const Vec3 target = load3(q.subspan(3 * k, 3));
    Vec3 miss{};
    for (int i = 0; i < 3; ++i) miss[i] = mapped[i] + shift[i] - target[i];
    if (norm3(miss) > tolerance) status = columns == 4 ? -5 : -6;
  }
}

// The plane through p with normal towards q.
void PLNNRM(std::span<const float> p, std::span<const float> q, float tolerance, bool& flag,
            std::span<float> plane) {
  const Vec3 point = load3(p);
  const Vec3 d = sub3(load3(q), point);
  const float length = norm3(d);
  if (length < tolerance || length == 0.0f) {
    flag = false;
    std::fill_n(plane.begin(), 4, 0.0f);
    return;
  }
  const Vec3 n = scale3(1.0f / length, d);
  std::copy(n.begin(), n.end(), plane.begin());
  plane[3] = dot3(n, point);
  flag = true;
}

// The plane through three points from the first pair of long, non-parallel edges.
void PLN3PT(std::span<const float> p1, std::span<const float> p2, std::span<const float> p3,
            float length_tolerance, float angle_tolerance, bool& flag, std::span<float> plane) {
  const Vec3 a = load3(p1), b = load3(p2), c = load3(p3);
  // Edges p2p3, p1p3, p1p2.
  const Vec3 edges[3] = {sub3(c, b), sub3(c, a), sub3(b, a)};
  Vec3 unit[3]{};
  bool usable[3]{};
  int count = 0;
  for (int k = 0; k < 3; ++k) {
    const float length = norm3(edges[k]);
    usable[k] = length >= length_tolerance && length > 0.0f;
    if (usable[k]) {
      unit[k] = scale3(1.0f / length, edges[k]);
      ++count;
    }
  }
  flag = false;
  std::fill_n(plane.begin(), 4, 0.0f);
  if (count < 2) return;
  static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& pair : kPairs) {
    if (!usable[pair[0]] || !usable[pair[1]]) continue;
    const Vec3 n = cross3(unit[pair[0]], unit[pair[1]]);
    const float length = norm3(n);
    if (length >= angle_tolerance && length > 0.0f) {
      const Vec3 normal = scale3(1.0f / length, n);
      std::copy(normal.begin(), normal.end(), plane.begin());
      plane[3] = dot3(normal, a);
      flag = true;
      return;
    }
  }
}

// Projects x onto the plane n . x = c.
void PRJPLN(std::span<const float> x, std::span<const float> plane, int n, std::span<float> foot,
            float& distance, int& side) {
  const float nn = DOTPRD(plane, plane, n);
  // A zero normal (the plane of a failed construction) leaves the point where it is.
  const float t = nn == 0.0f ? 0.0f : (plane[n] - DOTPRD(plane, x, n)) / nn;
  for (int i = 0; i < n; ++i) foot[i] = x[i] + t * plane[i];
  distance = std::sqrt(nn) * std::abs(t);
  side = t > 0.0f ? -1 : 1;
}

// Projects x onto the line through a and b.
void PRJLIN(std::span<const float> x, std::span<const float> a, std::span<const float> b, int n,
            std::span<float> foot, float& distance, float& parameter) {
  float dd = 0.0f, xd = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float d = b[i] - a[i];
    dd += d * d;
    xd += (x[i] - a[i]) * d;
  }
  const float t = dd == 0.0f ? 0.0f : xd / dd;
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float f = a[i] + t * (b[i] - a[i]);
    sum += (x[i] - f) * (x[i] - f);
    foot[i] = f;
  }
  distance = std::sqrt(sum);
  parameter = t;
}

// The module's version routine.
void VRSNUM(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "NUMBRA",
                    "HBXS Mathematical Library", "5.3-10", "May 13 2014");
}

}  // namespace korval
