/*
 * Exercises single-precision matrix, vector and rigid-motion routines that write into arrays
 * passed by the caller and report trouble through a status, a flag or a zero result. Small helpers
 * wrap the routines into value-returning functions, and the tests combine those to compare results
 * with written-out numbers, with each other or with identities such as T * inverse = 1. Since
 * helpers like identity, product and map run the tested routines themselves, the early matrix
 * tests pin those routines to literal values. Outputs are mostly preset to values a correct call
 * would not leave, so a skipped write shows up. Each test builds its own data and seeds its own
 * engine, so the tests can run in any order.
 */
#include "support/numbra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace korval;

namespace {

using Tm = TransformationMatrix;
using Vec3 = std::array<float, 3>;
using Mat = std::vector<float>;

constexpr float kPi = 3.1415927f;

// Element (i, j), from 1, of an m-row matrix stored by columns.
float& at(std::span<float> a, int m, int i, int j) {
  // With m = 3, element (2, 4) is index 3 * 3 + 1 = 10, the y part of the translation column. The
  // number of columns is not needed, and neither index is checked.
  return a[(j - 1) * m + (i - 1)];
}
float get(std::span<const float> a, int m, int i, int j) {
  return a[(j - 1) * m + (i - 1)];
}

// A tolerance of 0 demands equal values, which callers use where two calls should do the same
// arithmetic. The label is printed with the element index, so a failure inside a loop can be
// traced.
void expect_near_all(std::span<const float> got, std::span<const float> want, float tolerance,
                     const std::string& what) {
  // The size check has to stop the helper before the loop indexes want by the size of got. ASSERT
  // leaves only this helper; the calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < got.size(); ++k)
    EXPECT_NEAR(got[k], want[k], tolerance) << what << " element " << k;
}

Tm identity() {
  Tm t{};
  UNIMAT(t, 3, 4);
  return t;
}

// Columns 1 to 3 fill indexes 0 to 8, so the translation column starts at index 9.
Tm shift(float x, float y, float z) {
  Tm t = identity();
  t[9] = x;
  t[10] = y;
  t[11] = z;
  return t;
}

// The angle is in degrees. Status starts at 1, which is no success value, so a routine that forgot
// to set it would fail the check. The other wrappers do the same.
Tm turn(int axis, float angle) {
  Tm t{};
  int status = 1;
  ROTGAX(t, 3, 4, axis, angle, status);
  EXPECT_EQ(status, 0);
  return t;
}

// The axis runs from a towards b, and that direction sets the sense of the turn: from the origin
// to a point on the positive Z axis it equals turn(3, angle). The points must lie further apart
// than the 1e-6 passed here, or the status check fails.
Tm turn_about(Vec3 a, Vec3 b, float angle) {
  Tm t{};
  int status = 1;
  ROTAAX(t, 3, 4, a, b, 1e-6f, angle, status);
  EXPECT_EQ(status, 0);
  return t;
}

Tm mirror(int axis) {
  Tm t{};
  int status = 1;
  REFLCT(t, 3, 4, axis, status);
  EXPECT_EQ(status, 0);
  return t;
}

// Applies b first and a second when the result is used on a point. The result goes to a separate
// matrix, so both operands stay as they are.
Tm product(const Tm& a, const Tm& b) {
  Tm c{};
  TRNPRD(a, b, c);
  return c;
}

// T (x, y, z, 1).
Vec3 map(const Tm& t, Vec3 p) {
  // The fourth coordinate of 1 makes the translation column count in full; the product is then 3 x
  // 4 by 4 x 1.
  std::array<float, 4> h{p[0], p[1], p[2], 1.0f};
  Vec3 q{};
  MATPRD(t, h, q, 3, 4, 1);
  return q;
}

// The rotation sequence of each order code: the axes from the first applied to the last.
constexpr int kSequence[7][3] = {{0, 0, 0}, {1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {1, 3, 2}, {2, 1, 3}, {3, 2, 1}};

// The rotation of the sequence of order with the angles about X, Y and Z.
Tm compose(int order, std::span<const float> angles) {
  // Each further rotation is multiplied on from the left, so the first axis of the row acts first.
  // Order 2 has the row 3, 1, 2 and gives Ry * Rx * Rz. The angles are looked up by axis, not by
  // place in the sequence. Order must be 1 to 6, because row 0 only fills the slot and its axis 0
  // would index before the angles.
  Tm m = identity();
  for (int axis : kSequence[order]) m = product(turn(axis, angles[axis - 1]), m);
  return m;
}

// The starting values lie outside what a successful decode returns, so a member that ROTANG leaves
// alone is easy to tell from a result.
struct Decoded {
  int reflection = 99;
  std::array<float, 3> angles{-999.0f, -999.0f, -999.0f};
  float determinant = -999.0f;
  int status = 99;
};

// Decodes a matrix of 3 rows. The angle tolerance is in degrees and decides how near to 90 the
// middle angle may come before the last angle is dropped; the tests of the lock widen it.
Decoded decode(std::span<const float> t, int order, int columns = 4, float angle_tolerance = 1e-3f) {
  Decoded d;
  ROTANG(t, 3, columns, order, 1e-4f, angle_tolerance, d.reflection, d.angles, d.determinant, d.status);
  return d;
}

// A table of transformations: translations, axis and skew-axis rotations, reflections, the results
// of the three-point constructions, and products of them.
std::vector<std::pair<std::string, Tm>> transformation_table() {
  // The positions matter to the products below: 0 is the shift, each axis then takes five places
  // with its reflection last (5, 10, 15), the skew rotations are 16 and 17, and the two
  // constructions are 18 and 19.
  std::vector<std::pair<std::string, Tm>> table;
  table.emplace_back("shift", shift(1.5f, -2.0f, 7.25f));
  for (int axis = 1; axis <= 3; ++axis) {
    for (float angle : {-135.0f, 30.0f, 90.0f, 200.0f}) {
      table.emplace_back("ROTGAX " + std::to_string(axis) + " " + std::to_string(angle), turn(axis, angle));
    }
    table.emplace_back("REFLCT " + std::to_string(axis), mirror(axis));
  }
  table.emplace_back("skew 1", turn_about({1, 2, 3}, {2, -1, 5}, 47.0f));
  table.emplace_back("skew 2", turn_about({-3, 0, 1}, {4, 4, -2}, -163.0f));

  Tm t3{};
  int status = 1;
  const float p[9] = {0, 0, 0, 4, 1, 0, 1, 3, 2};
  std::array<float, 9> q{};
  // The target points are the images of p under a known motion, so TRN3PT has an exact rigid
  // solution to find, up to rounding.
  Tm move = product(shift(3, -1, 2), turn_about({0, 0, 0}, {1, 2, 2}, 71.0f));
  for (int k = 0; k < 3; ++k) {
    Vec3 m = map(move, {p[3 * k], p[3 * k + 1], p[3 * k + 2]});
    std::copy(m.begin(), m.end(), q.begin() + 3 * k);
  }
  TRN3PT(t3, 3, 4, p, q, 1e-4f, status);
  EXPECT_EQ(status, 0);
  table.emplace_back("TRN3PT", t3);

  Tm local{};
  const float o[3] = {1, 2, 3}, px[3] = {2, 4, 3}, pp[3] = {0, 0, 9};
  CSY3PT(o, px, pp, 1e-6f, local, status);
  EXPECT_EQ(status, 0);
  table.emplace_back("CSY3PT", local);

  // Taken before the loop, since the table grows inside it. Both the loop bound and the modulus
  // must stay at the 20 single entries.
  const std::size_t singles = table.size();
  for (std::size_t i = 0; i < singles; i += 3) {
    // The partner index walks through 5, 6, 7 up to 11 as i goes 0, 3, 6 up to 18. This mixes
    // shifts, rotations and reflections; i = 15 pairs reflection 3 with reflection 2, whose
    // product is a proper rotation again.
    const auto& [name_a, a] = table[i];
    const auto& [name_b, b] = table[(i * 7 + 5) % singles];
    // The two references point into the table and may dangle once emplace_back has made it grow.
    // They are read only while the arguments are built, which is finished before the call starts.
    table.emplace_back(name_a + " * " + name_b, product(a, b));
  }
  // Entry 15 is the reflection of Z, and with mirror(2) the chain holds two reflections, so its
  // determinant comes out positive.
  table.emplace_back("chain", product(product(table[1].second, table[15].second),
                                      product(table[singles - 1].second, mirror(2))));
  return table;
}

// The first nine elements of a column-stored 3 x 4 matrix are its 3 x 3 part, so t can be passed
// without copying; the translation does not enter.
float determinant3(const Tm& t) {
  std::array<float, 9> work{};
  std::array<int, 3> order{};
  float d = 0.0f;
  DETMAT(t, 3, work, order, d);
  return d;
}

// A well-conditioned n x n matrix: diagonally dominant with its rows shuffled, so that the
// decomposition has to choose pivots.
Mat well_conditioned(int n, std::mt19937& engine) {
  // The standard leaves the algorithms of this distribution and of std::shuffle to the library, so
  // one seed may give other matrices elsewhere. Tests built on this helper must check properties,
  // not particular elements.
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<int> rows(n);
  for (int i = 0; i < n; ++i) rows[i] = i + 1;
  std::shuffle(rows.begin(), rows.end(), engine);
  // Column i gets its large element in row rows[i - 1]. That element is at least n, while the
  // other n - 1 in its row are at most 1 in size. For n = 3 this is 3 or more against a sum of at
  // most 2, so the matrix cannot be singular.
  Mat a(n * n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) at(a, n, rows[i - 1], j) = value(engine) + (i == j ? n + 1.0f : 0.0f);
  return a;
}

Mat multiply(const Mat& a, const Mat& b, int n) {
  Mat c(n * n);
  MATPRD(a, b, c, n, n, n);
  return c;
}

Mat unit(int n) {
  Mat a(n * n);
  UNIMAT(a, n, n);
  return a;
}

// Gives DETMAT its own work and order arrays, so the caller's matrix is left unchanged. DETMAT has
// no status: a singular matrix and a refused size both come back as 0.
float det(const Mat& a, int n) {
  Mat work(n * n);
  std::vector<int> order(n);
  float d = -999.0f;
  DETMAT(a, n, work, order, d);
  return d;
}

}  // namespace

// ---- Vectors and matrices ----

TEST(NumbraMatrix, UnitCopyProductTransposeScale) {
  // Filled with 7 so that the zeros have to be written too.
  Mat a(12, 7.0f);
  UNIMAT(a, 3, 4);
  EXPECT_EQ(a, (Mat{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  // The same twelve elements now read as four rows, so the ones move from indexes 0, 4, 8 to 0, 5,
  // 10: the step along the diagonal is the row count plus one.
  UNIMAT(a, 4, 3);
  EXPECT_EQ(a, (Mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));

  // (2 x 3) (3 x 2) by columns: A = [1 2 3; 4 5 6], B = [7 8; 9 10; 11 12].
  const Mat A{1, 4, 2, 5, 3, 6}, B{7, 9, 11, 8, 10, 12};
  Mat C(4);
  // The first column is 1*7 + 2*9 + 3*11 = 58 and 4*7 + 5*9 + 6*11 = 139. The shapes differ, so
  // swapped dimensions or row storage would show.
  MATPRD(A, B, C, 2, 3, 2);
  EXPECT_EQ(C, (Mat{58, 139, 64, 154}));

  Mat copy(6, 0.0f);
  MATCPY(A, copy, 2, 3);
  EXPECT_EQ(copy, A);

  Mat square{1, 2, 3, 4, 5, 6, 7, 8, 9};
  TRPMAT(square, 3);
  EXPECT_EQ(square, (Mat{1, 4, 7, 2, 5, 8, 3, 6, 9}));

  // Source and result are the same array here, and the input is the transposed matrix from the
  // step before.
  SCLMAT(-2.0f, square, 3, 3, square);
  EXPECT_EQ(square, (Mat{-2, -8, -14, -4, -10, -16, -6, -12, -18}));
}

TEST(NumbraVector, DotCrossNormDistance) {
  const float a[3] = {1, 2, 3}, b[3] = {-4, 0.5f, 2};
  EXPECT_FLOAT_EQ(DOTPRD(a, b, 3), 3.0f);
  // The length limits the sum: -4 + 1 + 6 = 3 over three elements, -4 + 1 = -3 over two.
  EXPECT_FLOAT_EQ(DOTPRD(a, b, 2), -3.0f);
  EXPECT_FLOAT_EQ(DISTPT(a, b, 3), std::sqrt(25.0f + 2.25f + 1.0f));

  struct Cross {
    Vec3 a, b, c;
  } crosses[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                 {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                 {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                 {{1, 2, 3}, {-4, 0.5f, 2}, {2.5f, -14, 8.5f}}};
  for (const Cross& x : crosses) {
    Vec3 c{};
    CROSPR(x.a, x.b, c);
    EXPECT_EQ(c, x.c);
    Vec3 in_place = x.a;  // the result may replace an operand
    // Needs all products formed before anything is stored. In the last case, storing 2.5 over the
    // 1 first would turn the second component from 3 * -4 - 1 * 2 = -14 into -12 - 2.5 * 2 = -17.
    CROSPR(in_place, x.b, in_place);
    EXPECT_EQ(in_place, x.c);
  }

  Vec3 v{3, 0, -4}, w{};
  NORMVC(v, 3, w);
  expect_near_all(w, std::array<float, 3>{0.6f, 0, -0.8f}, 1e-7f, "NORMVC");
  NORMVC(v, 3, v);
  EXPECT_EQ(v, w);
  // A vector without length has no direction; the result must be zeros rather than a division by
  // zero, and the 5s prove that it is written.
  Vec3 zero{0, 0, 0}, out{5, 5, 5};
  NORMVC(zero, 3, out);
  EXPECT_EQ(out, zero);
}

TEST(NumbraVector, OrthonormalCheck) {
  // A 3 x 4 matrix may be checked with n = 3, because its rotation part comes first in storage.
  const Tm r = product(turn(1, 25.0f), turn(3, -70.0f));
  EXPECT_TRUE(ORTCHK(r, 3, 0.01f));
  std::array<float, 9> scaled{};
  SCLMAT(1.1f, r, 3, 3, scaled);
  EXPECT_FALSE(ORTCHK(scaled, 3, 0.01f));
  const float stretched[4] = {1, 0, 0, 1.02f};  // perpendicular, the second column too long
  EXPECT_FALSE(ORTCHK(stretched, 2, 0.01f));
  const float skewed[4] = {1, 0, 0.6f, 0.8f};  // unit columns, not perpendicular
  EXPECT_FALSE(ORTCHK(skewed, 2, 0.01f));
  // The same columns pass once the tolerance exceeds their dot product, which is 1 * 0.6 + 0 * 0.8
  // = 0.6.
  EXPECT_TRUE(ORTCHK(skewed, 2, 0.7f));
}

TEST(NumbraMatrix, DecompositionKeepsRowsAndRecordsPivots) {
  std::mt19937 engine(11);
  for (int n = 1; n <= 6; ++n) {
    const Mat a = well_conditioned(n, engine);
    // LUDCMP overwrites its input with the factors, so the original is kept for rebuilding.
    Mat lu = a;
    std::vector<int> order(n);
    int status = 1;
    LUDCMP(lu, order, n, status);
    ASSERT_EQ(status, 0);
    // Row order[k] holds the multipliers left of column k and the upper factor from it: the
    // product of the two factors rebuilds each original row.
    for (int k = 1; k <= n; ++k) {
      // Rows are not moved in storage. The recorded row numbers, counted from 1, say which row
      // served as the k-th pivot, and every access to the factors has to go through them.
      const int row = order[k - 1];
      for (int j = 1; j <= n; ++j) {
        float sum = 0.0f;
        // Beyond k the lower factor is zero, and beyond j the upper one is. The lower factor's
        // unit diagonal is not stored, as its place holds the pivot, so p == k supplies the 1.
        for (int p = 1; p <= std::min(k, j); ++p) {
          const float l = p == k ? 1.0f : get(lu, n, row, p);
          sum += l * get(lu, n, order[p - 1], j);
        }
        EXPECT_NEAR(sum, get(a, n, row, j), 1e-5f) << n << " row " << row << " col " << j;
      }
    }
    // The recorded rows must be a permutation of 1 to n, since a repeated row would leave another
    // one out of the solution.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < n; ++k) EXPECT_EQ(sorted[k], k + 1);
  }

  struct Pivots {
    Mat a;  // 3 x 3 by columns
    std::vector<int> order;
  } cases[] = {
      {{1, 3, 2, 2, 4, 1, 0, 1, 5}, {2, 3, 1}},   // largest first column in row 2
      {{2, -2, 1, 1, 5, 0, 0, 1, 4}, {1, 2, 3}},  // a tie goes to the first row
      {{0, 0, 4, 1, 3, 0, 2, 0, 1}, {3, 2, 1}},
  };
  // In the first case 3 in row 2 leads. Elimination then leaves 2 - 4/3 = 0.67 in row 1 and 1 -
  // 8/3 = -1.67 in row 3, so row 3 comes next: the choice goes by absolute value after
  // elimination, not by the original column.
  for (const Pivots& c : cases) {
    Mat lu = c.a;
    std::vector<int> order(3);
    int status = 1;
    LUDCMP(lu, order, 3, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(order, c.order);
  }
}

TEST(NumbraMatrix, SolveInverseAndDeterminant) {
  std::mt19937 engine(5);
  for (int n = 1; n <= 7; ++n) {
    const Mat a = well_conditioned(n, engine);
    // INVMAT gets n * (n + 2) work elements, 15 for n = 3, as in the failure test below.
    Mat inverse(n * n, 0.0f), work(n * (n + 2));
    std::vector<int> order(n);
    int status = 1;
    INVMAT(a, n, inverse, work, order, status);
    ASSERT_EQ(status, 0);
    // Both products are checked because they gather the rounding errors differently.
    expect_near_all(multiply(inverse, a, n), unit(n), 2e-5f, "inverse * A, n " + std::to_string(n));
    expect_near_all(multiply(a, inverse, n), unit(n), 2e-5f, "A * inverse, n " + std::to_string(n));

    // The right-hand side and the solution may be one array.
    Mat lu = a;
    LUDCMP(lu, order, n, status);
    ASSERT_EQ(status, 0);
    Mat x(n), rhs(n);
    // Gives 1, -1, 3, -2, 5 and so on: distinct neighbours with changing signs, so a mixed-up row
    // order cannot pass as the solution.
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>(i + 1) * (i % 2 == 0 ? 1.0f : -0.5f);
    MATPRD(a, x, rhs, n, n, 1);
    LUSOLV(lu, order, n, rhs, rhs, status);
    EXPECT_EQ(status, 0);
    expect_near_all(rhs, x, 1e-5f, "solve, n " + std::to_string(n));

    const Mat b = well_conditioned(n, engine);
    const float da = det(a, n), db = det(b, n), dab = det(multiply(a, b, n), n);
    // The tolerance is relative because the determinants grow roughly like (n + 1) to the power n,
    // which is about two million for n = 7.
    EXPECT_NEAR(dab, da * db, 1e-5f * std::abs(da * db)) << n;
  }

  // The sign of the row order: permutation matrices against their counted inversions.
  const std::vector<std::vector<int>> permutations = {{1, 2, 3, 4}, {2, 1, 3, 4}, {2, 3, 1, 4}, {4, 3, 2, 1},
                                                      {3, 4, 1, 2}, {2, 3, 4, 1}, {1, 4, 2, 3}, {4, 1, 3, 2}};
  // Row i has its one in column perm[i], so the determinant is the parity of the permutation. For
  // {2, 3, 1, 4} the pairs 2 > 1 and 3 > 1 are two inversions, giving +1; {2, 3, 4, 1} has three,
  // giving -1. With only zeros and ones the arithmetic is exact.
  for (const auto& perm : permutations) {
    Mat p(16, 0.0f);
    int inversions = 0;
    for (int i = 0; i < 4; ++i) {
      at(p, 4, i + 1, perm[i]) = 1.0f;
      for (int j = i + 1; j < 4; ++j) inversions += perm[i] > perm[j] ? 1 : 0;
    }
    EXPECT_EQ(det(p, 4), inversions % 2 == 0 ? 1.0f : -1.0f) << perm[0] << perm[1] << perm[2] << perm[3];
  }
  EXPECT_EQ(det(Mat{0, 1, 1, 0}, 2), -1.0f);
  EXPECT_FLOAT_EQ(det(Mat{2, 0, 0, 0, 3, 0, 1, 5, -4}, 3), -24.0f);
}

TEST(NumbraMatrix, SingularAndSizeFailures) {
  // Rows 1 and 3 equal.
  const Mat singular{1, 4, 1, 2, 5, 2, 3, 6, 3};
  // The 42s must survive the failed call. Rows 1 and 3 are reduced by the same quarter of row 2
  // and stay identical at 0.75 and 1.5, so the last pivot cancels to exactly 0 without rounding.
  Mat inverse(9, 42.0f), work(15);
  std::vector<int> order(3);
  int status = 1;
  INVMAT(singular, 3, inverse, work, order, status);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(inverse, Mat(9, 42.0f));
  EXPECT_EQ(det(singular, 3), 0.0f);
  EXPECT_EQ(det(Mat{0, 0, 0, 0}, 2), 0.0f);

  Mat lu = singular;
  LUDCMP(lu, order, 3, status);
  EXPECT_EQ(status, -2);

  // A zero on the diagonal of a factor that did not come from a successful decomposition.
  const Mat broken{1, 0, 0, 0};
  const std::vector<int> identity_order{1, 2};
  Mat solution(2, 9.0f);
  const Mat rhs{1, 1};
  // The last pivot is the zero at (2, 2), so back substitution has to stop before dividing by it.
  LUSOLV(broken, identity_order, 2, solution, rhs, status);
  EXPECT_EQ(status, -2);

  // Refused sizes give -1, apart from the -2 of a singular matrix. Status is set back to 1 before
  // each call so that the code of the previous call cannot pass for this one. DETMAT can only
  // answer with 0.
  for (int n : {0, -3}) {
    status = 1;
    LUDCMP(lu, order, n, status);
    EXPECT_EQ(status, -1) << n;
    status = 1;
    LUSOLV(lu, order, n, solution, rhs, status);
    EXPECT_EQ(status, -1) << n;
    status = 1;
    INVMAT(singular, n, inverse, work, order, status);
    EXPECT_EQ(status, -1) << n;
    float d = -999.0f;
    DETMAT(singular, n, work, order, d);
    EXPECT_EQ(d, 0.0f) << n;
  }
}

// The result is the next step at or above x, and the steps repeat in every decade: 1.2 goes to
// 1.25 and 11 to 12.5. A value already on a step stays, and anything below 1, negative included,
// gives -1.
TEST(NumbraScalar, NiceNumbers) {
  struct Case {
    float x, y;
  } cases[] = {
      {1.0f, 1.0f},    {1.3f, 1.5f},    {7.2f, 7.5f},       {950.0f, 1000.0f}, {0.5f, -1.0f},
      {0.999f, -1.0f}, {-20.0f, -1.0f}, {1.2f, 1.25f},      {1.75f, 1.75f},    {2.2f, 2.5f},
      {3.5f, 4.0f},    {9.5f, 10.0f},   {10.0f, 10.0f},     {11.0f, 12.5f},    {61.0f, 70.0f},
      {76.0f, 80.0f},  {85.0f, 90.0f},  {1000.0f, 1000.0f}, {3.1e5f, 4.0e5f},  {2.0e7f, 2.0e7f},
  };
  for (const Case& c : cases) {
    float y = 0.0f;
    NICNUM(c.x, y);
    EXPECT_FLOAT_EQ(y, c.y) << c.x;
  }
  // Just above and below powers of ten the result is never below x.
  for (float p = 10.0f; p <= 1.0e9f; p *= 10.0f) {
    // These neighbours catch a wrongly chosen decade. Just above 10 the answer is 12.5, which sets
    // the upper bound of 1.25 * p; a decade too low falls below x. The powers up to 1e9 are exact
    // in float, so repeated multiplication does not drift.
    for (float x : {std::nextafter(p, 0.0f), p, std::nextafter(p, 2.0f * p)}) {
      float y = 0.0f;
      NICNUM(x, y);
      EXPECT_GE(y, x) << x;
      EXPECT_LE(y, 1.25f * p) << x;
    }
  }
}

// Angles are in radians and run from 0 up to a full turn, so (1, -1) gives 7 pi / 4 and not -pi /
// 4. Inside the tolerance the angle becomes 0, while the radius is still the true one.
TEST(NumbraScalar, PolarAngle) {
  struct Case {
    float x, y, angle, radius;
  } cases[] = {
      {0, -1, 3 * kPi / 2, 1},
      {1, 0, 0, 1},
      {0, 2, kPi / 2, 2},
      {-1, 0, kPi, 1},
      {1, -1, 7 * kPi / 4, std::sqrt(2.0f)},
      {-3, -4, kPi + std::atan2(4.0f, 3.0f), 5},
      {0.01f, -0.01f, 0, std::sqrt(2e-4f)},  // radius within the tolerance
  };
  for (const Case& c : cases) {
    const float point[2] = {c.x, c.y};
    float angle = -1.0f, radius = -1.0f;
    POLANG(point, 0.05f, angle, radius);
    EXPECT_NEAR(angle, c.angle, 2e-6f) << c.x << "," << c.y;
    EXPECT_NEAR(radius, c.radius, 1e-6f) << c.x << "," << c.y;
  }
}

// s and t count in multiples of the directions as given, not in lengths: the first line reaches x
// = 3 with s = 1.5 because its direction is (2, 0, 0).
TEST(NumbraScalar, ClosestPointsOfTwoLines) {
  struct Case {
    std::vector<float> p1, d1, p2, d2;
    float s, t;
  } cases[] = {
      {{0, 0, 0}, {2, 0, 0}, {3, 5, 1}, {0, 1, 0}, 1.5f, -5.0f},    // closest (3,0,0) and (3,0,1)
      {{1, 1, 1}, {0, 0, 1}, {4, -2, 0}, {-1, 1, 0}, -1.0f, 3.0f},  // (1,1,0) and (1,1,0): they meet
      {{0, 0}, {1, 1}, {0, 2}, {1, -1}, 1.0f, 1.0f},                // two dimensions
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.p1.size());
    float s = 0.0f, t = 0.0f;
    int status = 1;
    CLSLIN(c.p1, c.d1, c.p2, c.d2, n, 1e-3f, s, t, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(s, c.s, 1e-6f);
    EXPECT_NEAR(t, c.t, 1e-6f);
  }

  // Random skew lines: the segment between the two points is perpendicular to both lines.
  std::mt19937 engine(3);
  std::uniform_real_distribution<float> value(-5.0f, 5.0f);
  for (int k = 0; k < 20; ++k) {
    Vec3 p1{}, d1{}, p2{}, d2{};
    for (auto* v : {&p1, &d1, &p2, &d2})
      for (float& x : *v) x = value(engine);
    float s = 0.0f, t = 0.0f;
    int status = 1;
    CLSLIN(p1, d1, p2, d2, 3, 1e-3f, s, t, status);
    ASSERT_EQ(status, 0);
    Vec3 gap{};
    for (int i = 0; i < 3; ++i) gap[i] = (p1[i] + s * d1[i]) - (p2[i] + t * d2[i]);
    // Dividing by the length of the direction turns the dot product into the part of the gap along
    // the line, so one tolerance fits long and short directions.
    EXPECT_NEAR(DOTPRD(gap, d1, 3) / std::sqrt(DOTPRD(d1, d1, 3)), 0.0f, 1e-4f);
    EXPECT_NEAR(DOTPRD(gap, d2, 3) / std::sqrt(DOTPRD(d2, d2, 3)), 0.0f, 1e-4f);
  }

  // Parallel within the angle tolerance, or no direction at all: negative, s and t untouched.
  const float p1[3] = {0, 0, 0}, p2[3] = {0, 1, 0}, d[3] = {1, 0, 0}, flipped[3] = {-2, 0, 0},
              tilted[3] = {1, 0.01f, 0}, none[3] = {0, 0, 0};
  // The tilted direction is about 0.01 radians off, so it counts as parallel at 0.02 and not at
  // 0.005. The opposite direction is parallel as well, and so is a zero one, which could not be
  // normalised.
  struct Parallel {
    const float* d2;
    float tolerance;
    bool parallel;
  } parallels[] = {{d, 1e-3f, true},
                   {flipped, 1e-3f, true},
                   {tilted, 0.02f, true},
                   {tilted, 0.005f, false},
                   {none, 1e-3f, true}};
  for (const Parallel& c : parallels) {
    float s = 123.0f, t = 456.0f;
    int status = 1;
    // The pointer in the struct carries no length, so the span is built with the 3 written out.
    CLSLIN(p1, d, p2, std::span<const float>(c.d2, 3), 3, c.tolerance, s, t, status);
    if (c.parallel) {
      EXPECT_LT(status, 0) << c.tolerance;
      EXPECT_EQ(s, 123.0f);
      EXPECT_EQ(t, 456.0f);
    } else {
      EXPECT_EQ(status, 0) << c.tolerance;
    }
  }
}

// ---- Transformations ----

TEST(NumbraTransformation, InverseAndProductsOverATable) {
  const std::vector<Vec3> points = {{0, 0, 0}, {1, -2, 3}, {-4.5f, 0.25f, 6}};
  for (const auto& [name, t] : transformation_table()) {
    SCOPED_TRACE(name);
    Tm inverse{};
    INVTRN(t, inverse);
    expect_near_all(product(t, inverse), identity(), 1e-5f, "T * inverse");
    expect_near_all(product(inverse, t), identity(), 1e-5f, "inverse * T");
    // A skew rotation off the origin does not commute with the table entries in general, so
    // reversed factors would be noticed.
    const Tm other = turn_about({1, 0, 2}, {0, 3, -1}, 33.0f);
    for (const Vec3& p : points) {
      expect_near_all(map(inverse, map(t, p)), p, 2e-5f, "inverse maps back");
      // In a product the right-hand matrix is applied first.
      expect_near_all(map(product(t, other), p), map(t, map(other, p)), 2e-5f, "product order");
    }
    // The result of a product may replace either operand.
    Tm a = t, b = other;
    TRNPRD(a, b, a);
    expect_near_all(a, product(t, other), 0.0f, "in place, first operand");
    // Starts from t again because a already holds the product by now.
    TRNPRD(t, b, b);
    expect_near_all(b, product(t, other), 0.0f, "in place, second operand");
  }
}

TEST(NumbraTransformation, AxisRotationsAndReflections) {
  // A quarter turn about each axis carries the next axis onto the one after it.
  struct Quarter {
    int axis;
    Vec3 from, to;
  } quarters[] = {{1, {0, 1, 0}, {0, 0, 1}},
                  {2, {0, 0, 1}, {1, 0, 0}},
                  {3, {1, 0, 0}, {0, 1, 0}},
                  {3, {0, 1, 0}, {-1, 0, 0}}};
  for (const Quarter& q : quarters) {
    expect_near_all(map(turn(q.axis, 90.0f), q.from), q.to, 1e-7f, "quarter turn " + std::to_string(q.axis));
  }

  // 3 x 3 results are the rotation of the 3 x 4 ones.
  std::array<float, 9> small{};
  int status = 1;
  ROTGAX(small, 3, 3, 2, 37.0f, status);
  EXPECT_EQ(status, 0);
  // The span looks into a temporary matrix that lives until the end of this statement. Keeping the
  // span in a variable would leave it dangling.
  expect_near_all(small, std::span<const float>(turn(2, 37.0f)).first(9), 0.0f, "ROTGAX 3 x 3");

  for (int axis = 1; axis <= 3; ++axis) {
    Tm expected = identity();
    // The diagonal elements lie at indexes 0, 4 and 8. The comparisons below are exact, and a
    // negative zero from a product still equals zero.
    at(expected, 3, axis, axis) = -1.0f;
    EXPECT_EQ(mirror(axis), expected);
    EXPECT_EQ(product(mirror(axis), mirror(axis)), identity());
    EXPECT_EQ(determinant3(mirror(axis)), -1.0f);
  }
}

TEST(NumbraTransformation, RotationAboutTwoPoints) {
  // About a global axis it is the axis rotation.
  for (int axis = 1; axis <= 3; ++axis) {
    Vec3 tip{0, 0, 0};
    // The length 2.5 shows that the distance between the points does not affect the rotation.
    tip[axis - 1] = 2.5f;
    for (float angle : {-120.0f, 15.0f, 90.0f}) {
      expect_near_all(turn_about({0, 0, 0}, tip, angle), turn(axis, angle), 1e-6f, "global axis");
    }
  }
  // A third of a turn about the space diagonal through a shifted point: x onto y, points on the
  // axis fixed.
  const Vec3 a{1, 2, 3}, b{2, 3, 4};
  const Tm t = turn_about(a, b, 120.0f);
  // The point is a plus one unit along X and must land on a plus one unit along Y, (1, 3, 3). The
  // next one is a minus twice the axis direction, so it stays in place.
  expect_near_all(map(t, {2, 2, 3}), std::array<float, 3>{1, 3, 3}, 1e-5f, "x onto y");
  expect_near_all(map(t, {-1, 0, 1}), std::array<float, 3>{-1, 0, 1}, 1e-5f, "point on the axis");
  EXPECT_TRUE(ORTCHK(t, 3, 1e-6f));
  EXPECT_NEAR(determinant3(t), 1.0f, 1e-6f);

  Tm rotation{};
  int status = 1;
  ROTAAX(rotation, 3, 4, a, a, 1e-3f, 30.0f, status);
  EXPECT_EQ(status, -2);
  // The points are 0.0005 apart, within the tolerance of 0.001, and count as one point although
  // they differ.
  const Vec3 near_a{1.0f, 2.0f, 3.0005f};
  ROTAAX(rotation, 3, 4, a, near_a, 1e-3f, 30.0f, status);
  EXPECT_EQ(status, -2);
  ROTAAX(rotation, 3, 4, a, a, 0.0f, 30.0f, status);  // no axis even without a tolerance
  EXPECT_EQ(status, -2);
}

TEST(NumbraTransformation, SizesAndAxes) {
  const float a[3] = {0, 0, 0}, b[3] = {0, 0, 1};
  const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const Tm r = turn(1, 10.0f);
  using Call = std::function<int(int rows, int columns, int axis)>;
  // Brings the routines to one signature so that the same sizes can be run through each. Those
  // without an axis ignore the third argument. The first two entries must remain REFLCT and
  // ROTGAX, since the axis check below picks them by index.
  const std::pair<const char*, Call> routines[] = {
      {"REFLCT",
       [](int rows, int columns, int axis) {
         Tm t{};
         int status = 1;
         REFLCT(t, rows, columns, axis, status);
         return status;
       }},
      {"ROTGAX",
       [](int rows, int columns, int axis) {
         Tm t{};
         int status = 1;
         ROTGAX(t, rows, columns, axis, 10.0f, status);
         return status;
       }},
      {"ROTAAX",
       [&](int rows, int columns, int) {
         Tm t{};
         int status = 1;
         ROTAAX(t, rows, columns, a, b, 1e-4f, 10.0f, status);
         return status;
       }},
      {"TRN3PT",
       [&](int rows, int columns, int) {
         Tm t{};
         int status = 1;
         TRN3PT(t, rows, columns, p, p, 1e-4f, status);
         return status;
       }},
      {"ROTANG",
       [&](int rows, int columns, int) {
         Decoded d;
         ROTANG(r, rows, columns, 1, 1e-4f, 1e-3f, d.reflection, d.angles, d.determinant, d.status);
         return d.status;
       }},
  };
  // Only 3 x 3 and 3 x 4 are accepted. The matrices here are 3 x 4, and 4 x 4 would need 16
  // elements instead of 12, so a size has to be refused before any element is touched.
  struct Size {
    int rows, columns, status;
  } sizes[] = {{3, 3, 0}, {3, 4, 0}, {2, 3, -1}, {4, 4, -1}, {2, 4, -1}, {3, 2, -1}, {3, 5, -1}, {0, 0, -1}};
  for (const auto& [name, call] : routines) {
    for (const Size& s : sizes)
      EXPECT_EQ(call(s.rows, s.columns, 1), s.status) << name << " " << s.rows << " x " << s.columns;
  }
  for (int k = 0; k < 2; ++k) {  // REFLCT and ROTGAX
    for (int axis : {0, 4, -1})
      EXPECT_EQ(routines[k].second(3, 4, axis), -2) << routines[k].first << " axis " << axis;
  }
}

// ---- Angles of a rotation ----

TEST(NumbraAngles, KnownSequences) {
  struct Case {
    int order;
    std::array<float, 3> angles;  // about X, Y, Z
  } cases[] = {
      {1, {10, 20, 30}},  {6, {30, 20, 10}},    {2, {20, 30, 10}},    {3, {-40, 15, 75}}, {4, {120, -35, 60}},
      {5, {5, 80, -170}}, {1, {-150, 60, 100}}, {2, {-80, -45, 170}}, {3, {0, -80, 0}},   {6, {179, 1, -90}},
  };
  // The angles can be compared directly only because the middle one of every case lies within 90
  // degrees of zero. The angles a, b, c and a + 180, 180 - b, c + 180 describe the same rotation,
  // so a larger middle angle would come back as the other set.
  for (const Case& c : cases) {
    const Tm m = compose(c.order, c.angles);
    const Decoded d = decode(m, c.order);
    ASSERT_EQ(d.status, 0) << c.order;
    EXPECT_EQ(d.reflection, 0);
    EXPECT_NEAR(d.determinant, 1.0f, 1e-5f);
    expect_near_all(d.angles, c.angles, 2e-3f, "order " + std::to_string(c.order));
  }
  // Order 1 is the sequence X, Y, Z: M = Rz Ry Rx, written out.
  const Tm m = product(turn(3, 30.0f), product(turn(2, 20.0f), turn(1, 10.0f)));
  // Built without compose, so a mistake in kSequence cannot cancel itself out between building and
  // decoding.
  expect_near_all(decode(m, 1).angles, std::array<float, 3>{10, 20, 30}, 2e-3f, "Rz(30) Ry(20) Rx(10)");
  const Tm m6 = product(turn(1, 30.0f), product(turn(2, 20.0f), turn(3, 10.0f)));
  expect_near_all(decode(m6, 6).angles, std::array<float, 3>{30, 20, 10}, 2e-3f, "Rx(30) Ry(20) Rz(10)");
  const Tm m2 = product(turn(2, 30.0f), product(turn(1, 20.0f), turn(3, 10.0f)));
  expect_near_all(decode(m2, 2).angles, std::array<float, 3>{20, 30, 10}, 2e-3f, "Ry(30) Rx(20) Rz(10)");
}

TEST(NumbraAngles, RebuildEveryTransformationForEveryOrder) {
  Tm f3 = mirror(3);
  for (const auto& [name, t] : transformation_table()) {
    const float d = determinant3(t);
    for (int order = 1; order <= 6; ++order) {
      SCOPED_TRACE(name + ", order " + std::to_string(order));
      const Decoded got = decode(t, order);
      ASSERT_EQ(got.status, 0);
      EXPECT_NEAR(got.determinant, d, 1e-6f);
      EXPECT_NEAR(std::abs(got.determinant), 1.0f, 1e-5f);
      Tm rebuilt = compose(order, got.angles);
      // An improper matrix is taken as a rotation applied after the reflection of Z, so f3 goes on
      // the right. Mirroring X, for example, is the reflection of Z followed by a half turn about
      // Y.
      if (got.determinant < 0.0f) {
        EXPECT_EQ(got.reflection, -1);
        rebuilt = product(rebuilt, f3);
      } else {
        EXPECT_EQ(got.reflection, 0);
      }
      // Only the first nine elements are compared, because the angles say nothing about the
      // translation.
      expect_near_all(std::span<const float>(rebuilt).first(9), std::span<const float>(t).first(9), 1e-5f,
                      "rebuilt rotation");
      // A 3 x 3 rotation decodes the same.
      expect_near_all(decode(std::span<const float>(t).first(9), order, 3).angles, got.angles, 0.0f, "3 x 3");
    }
  }
}

TEST(NumbraAngles, GimbalLockAndFailures) {
  for (float beta : {90.0f, -90.0f}) {
    const Tm m = product(turn(2, beta), turn(1, 35.0f));
    const Decoded d = decode(m, 1);
    ASSERT_EQ(d.status, 0);
    // With the middle angle at 90 degrees the first and last rotations turn about the same line,
    // and only their combination is determined. The last angle is set to 0 and the first takes up
    // the whole turn, so the rebuilt matrix is the real check.
    EXPECT_EQ(d.angles[2], 0.0f);
    EXPECT_NEAR(d.angles[1], beta, 1e-3f);
    expect_near_all(std::span<const float>(compose(1, d.angles)).first(9), std::span<const float>(m).first(9),
                    1e-5f, "gimbal rebuild");
  }
  const Decoded pure = decode(turn(2, 90.0f), 1);
  EXPECT_EQ(pure.status, 0);
  expect_near_all(pure.angles, std::array<float, 3>{0, 90, 0}, 1e-3f, "Ry(90)");

  Tm scaled{};
  SCLMAT(2.0f, turn(3, 40.0f), 3, 4, scaled);
  EXPECT_EQ(decode(scaled, 1).status, -3);
  Tm sheared = identity();
  // Index 3 is element (1, 2). The first two columns then have a dot product of 0.2 and are no
  // longer perpendicular.
  sheared[3] = 0.2f;
  EXPECT_EQ(decode(sheared, 1).status, -3);
  // The matrix contains a reflection, and it is reported even though the order is refused, so the
  // handedness must be settled before the order is rejected.
  for (int order : {0, 7, -1}) {
    const Decoded d = decode(product(turn(1, 10.0f), mirror(2)), order);
    EXPECT_EQ(d.status, -4) << order;
    EXPECT_EQ(d.reflection, -1);
  }
}

TEST(NumbraAngles, LockAtTheAngleTolerance) {
  // With an angle tolerance of 5 degrees the lock starts where cos b falls to 0.0873, between a
  // middle angle of 84.9 and 85.1. Outside it all three angles come back; inside it the last
  // rotation of the sequence is dropped, and a rotation without one decodes exactly.
  for (int order = 1; order <= 6; ++order) {
    // The table counts axes from 1, the angle arrays from 0.
    const int first = kSequence[order][0] - 1, middle = kSequence[order][1] - 1, last = kSequence[order][2] - 1;
    for (float beta : {84.9f, -84.9f, 85.1f, -85.1f}) {
      SCOPED_TRACE("order " + std::to_string(order) + ", middle " + std::to_string(beta));
      const bool locked = std::abs(beta) > 85.0f;
      std::array<float, 3> angles{};
      angles[first] = 40.0f;
      angles[middle] = beta;
      angles[last] = locked ? 0.0f : -25.0f;
      const Decoded d = decode(compose(order, angles), order, 4, 5.0f);
      ASSERT_EQ(d.status, 0);
      expect_near_all(d.angles, angles, 2e-3f, "decoded");
      if (locked) {
        // Now a last rotation is present although the lock drops it. The middle angle still has to
        // come back; the first is left unchecked, since it takes over part of the dropped turn.
        angles[last] = -25.0f;
        const Decoded turned = decode(compose(order, angles), order, 4, 5.0f);
        EXPECT_EQ(turned.angles[last], 0.0f);
        EXPECT_NEAR(turned.angles[middle], beta, 2e-3f);
      }
    }
  }
  // cos b is taken from the matrix, not from sin b, which rounds to 1 here: at 0.001 degrees a
  // middle angle of 89.99 is still well outside the lock.
  const std::array<float, 3> steep{10, 89.99f, 30};
  // The cosine of 89.99 degrees is about 1.7e-4, ten times the 1.7e-5 that 0.001 degrees make in
  // radians, so all three angles must be kept.
  expect_near_all(decode(compose(1, steep), 1).angles, steep, 2e-3f, "steep");
  // A tolerance that locks every rotation, even one with sin b = 0, still gives angles.
  expect_near_all(decode(identity(), 1, 4, 90.0f).angles, std::array<float, 3>{0, 0, 0}, 0.0f, "sin b = 0");
}

// ---- Constructions ----

TEST(NumbraConstruction, TransformationFromThreePoints) {
  const std::array<float, 9> p{1, 0, 0, 3, 1, 0, 0, 2, 5};
  const Tm move = product(shift(-2, 4, 1), turn_about({0, 1, 0}, {1, 1, 1}, -58.0f));
  std::array<float, 9> q{};
  for (int k = 0; k < 3; ++k) {
    // Points are stored one after another as x, y, z, so point k starts at index 3 * k.
    Vec3 m = map(move, {p[3 * k], p[3 * k + 1], p[3 * k + 2]});
    std::copy(m.begin(), m.end(), q.begin() + 3 * k);
  }
  Tm t{};
  int status = 1;
  TRN3PT(t, 3, 4, p, q, 1e-4f, status);
  EXPECT_EQ(status, 0);
  expect_near_all(t, move, 1e-5f, "rotated and shifted copy");
  for (int k = 0; k < 3; ++k) {
    expect_near_all(map(t, {p[3 * k], p[3 * k + 1], p[3 * k + 2]}),
                    std::span<const float>(q).subspan(3 * k, 3), 1e-5f, "maps P onto Q");
  }

  // 3 x 3: a rotated copy maps; a shifted one cannot, but its rotation still comes back.
  std::array<float, 9> r{}, rotated{}, shifted{};
  const Tm spin = turn(1, 64.0f);
  for (int k = 0; k < 3; ++k) {
    Vec3 m = map(spin, {p[3 * k], p[3 * k + 1], p[3 * k + 2]});
    std::copy(m.begin(), m.end(), rotated.begin() + 3 * k);
    // Shifted by 3 along Z, which a 3 x 3 matrix has no column to hold.
    for (int i = 0; i < 3; ++i) shifted[3 * k + i] = p[3 * k + i] + (i == 2 ? 3.0f : 0.0f);
  }
  TRN3PT(r, 3, 3, p, rotated, 1e-4f, status);
  EXPECT_EQ(status, 0);
  expect_near_all(r, std::span<const float>(spin).first(9), 1e-5f, "3 x 3 rotation");
  // The 9s show that the rotation is written even though the call ends with -6. The edges of a
  // shifted copy are unchanged, so that rotation is the identity.
  r.fill(9.0f);
  TRN3PT(r, 3, 3, p, shifted, 1e-4f, status);
  EXPECT_EQ(status, -6);
  expect_near_all(r, std::span<const float>(identity()).first(9), 1e-6f, "rotation of a shifted copy");

  // A stretched copy cannot be met by a rigid motion.
  std::array<float, 9> stretched = p;
  for (float& x : stretched) x *= 1.5f;
  TRN3PT(t, 3, 4, p, stretched, 1e-4f, status);
  EXPECT_EQ(status, -5);

  // Degenerate triples: nothing is computed.
  const std::array<float, 9> collinear{0, 0, 0, 1, 1, 1, 3, 3, 3}, doubled{2, 2, 2, 2, 2, 2, 5, 0, 0};
  // The status tells which triple is unusable: -2 for the first, -3 for the second, -4 for both.
  // The result matrix must keep its 7s.
  struct Degenerate {
    const std::array<float, 9>* p;
    const std::array<float, 9>* q;
    int status;
  } cases[] = {{&collinear, &q, -2}, {&p, &collinear, -3}, {&collinear, &doubled, -4}, {&doubled, &q, -2}};
  Tm sevens;
  sevens.fill(7.0f);
  for (const Degenerate& c : cases) {
    for (float tolerance : {1e-4f, 0.0f}) {  // coincident or collinear points fail even without a tolerance
      Tm untouched = sevens;
      TRN3PT(untouched, 3, 4, *c.p, *c.q, tolerance, status);
      EXPECT_EQ(status, c.status) << tolerance;
      EXPECT_EQ(untouched, sevens);
    }
  }
}

TEST(NumbraConstruction, LocalCoordinateSystem) {
  Tm t{};
  int status = 1;
  const float o[3] = {0, 0, 0}, px[3] = {2, 0, 0}, pp[3] = {0, 5, 0};
  CSY3PT(o, px, pp, 1e-6f, t, status);
  EXPECT_EQ(status, 0);
  expect_near_all(t, identity(), 0.0f, "unit system");

  const Vec3 origin{1, -2, 4}, on_x{3, -1, 6}, in_plane{0, 3, 4};
  CSY3PT(origin, on_x, in_plane, 1e-6f, t, status);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(ORTCHK(t, 3, 1e-6f));
  EXPECT_NEAR(determinant3(t), 1.0f, 1e-6f);
  expect_near_all(map(t, origin), std::array<float, 3>{0, 0, 0}, 1e-5f, "origin");
  // The offset from the origin is (2, 1, 2) with length 3, so in local coordinates the point is
  // (3, 0, 0): the matrix maps global to local coordinates, with lengths kept.
  expect_near_all(map(t, on_x), std::array<float, 3>{3, 0, 0}, 1e-5f, "x axis point");
  // The offset (-1, 5, 0) has the x part (-2 + 5) / 3 = 1 and the squared length 26, which leaves
  // 5 for y. The plane point fixes the side on which y is positive.
  const Vec3 local = map(t, in_plane);
  EXPECT_NEAR(local[2], 0.0f, 1e-5f);
  EXPECT_GT(local[1], 0.0f);

  struct Failure {
    Vec3 px, pp;
    float tolerance;
  } failures[] = {{{1, -2, 4}, {0, 3, 4}, 0.0f},                // x point on the origin
                  {{1.5f, -2, 4}, {0, 3, 4}, 0.5f},             // x point just as far as the tolerance
                  {{3, -1, 6}, {1, -2, 4}, 0.0f},               // plane point on the origin
                  {{3, -1, 6}, {1.02f, -1.99f, 4.02f}, 0.05f},  // too close for the tolerance
                  {{3, -1, 6}, {5, 0, 8}, 1e-6f}};              // plane point on the x axis
  // All failures share the status -1 and leave the matrix alone. A distance equal to the tolerance
  // already fails, as the second case shows with 0.5 against 0.5.
  for (const Failure& f : failures) {
    Tm untouched = identity();
    status = 0;
    CSY3PT(origin, f.px, f.pp, f.tolerance, untouched, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(untouched, identity());
  }
}

TEST(NumbraConstruction, Planes) {
  std::array<float, 4> plane{};
  bool flag = false;
  const float p[3] = {1, 2, 3}, q[3] = {1, 2, 7};
  // The normal points from p to q and the plane passes through p. The fourth element is the normal
  // times p, here 3, so points of the plane satisfy n * x = d.
  PLNNRM(p, q, 1e-4f, flag, plane);
  EXPECT_TRUE(flag);
  expect_near_all(plane, std::array<float, 4>{0, 0, 1, 3}, 0.0f, "PLNNRM");
  plane.fill(5.0f);
  PLNNRM(p, p, 0.0f, flag, plane);
  EXPECT_FALSE(flag);
  EXPECT_EQ(plane, (std::array<float, 4>{}));

  // In the fourth and fifth cases the edges at p1 enclose an angle of about 0.1 radians, which
  // lies between the two angle tolerances of 0.05 and 0.2.
  struct Case {
    Vec3 p1, p2, p3;
    float length_tolerance, angle_tolerance;
    bool flag;
  } cases[] = {
      {{1, 1, 1}, {1, 1, 1}, {4, 0, 2}, 1e-3f, 1e-3f, false},       // p1 = p2
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 1e-3f, 1e-3f, false},       // collinear
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f, false},         // one point
      {{0, 0, 0}, {5, 0, 0}, {5, 0.5f, 0}, 1.0f, 0.05f, true},      // p2p3 too short, the others span
      {{0, 0, 0}, {5, 0, 0}, {5, 0.5f, 0}, 1.0f, 0.2f, false},      // ... but not by the angle tolerance
      {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, 1.0f, 1e-3f, false},  // two edges too short
      {{1, 0, 2}, {3, 1, -1}, {0, 4, 1}, 1e-3f, 1e-3f, true},
  };
  for (const Case& c : cases) {
    plane.fill(5.0f);
    PLN3PT(c.p1, c.p2, c.p3, c.length_tolerance, c.angle_tolerance, flag, plane);
    // The subtraction prints the index of the failing case.
    EXPECT_EQ(flag, c.flag) << &c - cases;
    if (!c.flag) {
      EXPECT_EQ(plane, (std::array<float, 4>{}));
      continue;
    }
    EXPECT_NEAR(DOTPRD(plane, plane, 3), 1.0f, 1e-6f);
    for (const Vec3& x : {c.p1, c.p2, c.p3}) EXPECT_NEAR(DOTPRD(plane, x, 3), plane[3], 1e-5f);
  }
  // The normal follows the edges in the order they are paired: (p3 - p2) x (p3 - p1).
  const Vec3 o{0, 0, 0}, ex{1, 0, 0}, ey{0, 1, 0};
  // Here (-1, 1, 0) x (0, 1, 0) = (0, 0, -1), so the normal points down for points that run
  // counterclockwise seen from above.
  PLN3PT(o, ex, ey, 1e-3f, 1e-3f, flag, plane);
  EXPECT_TRUE(flag);
  expect_near_all(plane, std::array<float, 4>{0, 0, -1, 0}, 1e-7f, "orientation");
}

TEST(NumbraConstruction, Projections) {
  // A plane holds n normal components followed by the offset. Distance is unsigned, and side
  // carries the sign. In the second case n * x - d is -4, and dividing by the normal's length 2
  // gives distance 2 on side -1.
  struct PlaneCase {
    std::vector<float> x, plane, foot;
    float distance;
    int side;
  } planes[] = {
      {{0, 0, 5}, {0, 0, 1, 0}, {0, 0, 0}, 5, 1},
      {{1, 1, 0}, {0, 0, 2, 4}, {1, 1, 2}, 2, -1},  // normal of length 2, the plane z = 2
      {{3, -0.75f, 2}, {0.6f, 0.8f, 0, 1}, {2.88f, -0.91f, 2}, 0.2f, 1},
      {{2, 7}, {1, 0, 5}, {5, 7}, 3, -1},          // two dimensions
      {{4, 5, 6}, {0, 0, 0, 0}, {4, 5, 6}, 0, 1},  // a zero plane leaves the point where it is
  };
  for (const PlaneCase& c : planes) {
    const int n = static_cast<int>(c.x.size());
    std::vector<float> foot(n, 9.0f);
    float distance = -1.0f;
    int side = 0;
    PRJPLN(c.x, c.plane, n, foot, distance, side);
    expect_near_all(foot, c.foot, 1e-6f, "PRJPLN foot");
    EXPECT_NEAR(distance, c.distance, 1e-6f);
    EXPECT_EQ(side, c.side);
  }

  // The parameter is 0 at a and 1 at b and may lie outside that range: x = -3 between 1 and 3
  // gives -4 / 2 = -2. When a and b coincide, the foot is a and the parameter 0.
  struct LineCase {
    std::vector<float> x, a, b, foot;
    float distance, parameter;
  } lines[] = {
      {{1, 1, 0}, {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, 1, 0.5f},
      {{-3, 0, 4}, {1, 0, 0}, {3, 0, 0}, {-3, 0, 0}, 4, -2},
      {{0, 2}, {0, 0}, {2, 2}, {1, 1}, std::sqrt(2.0f), 0.5f},
      {{1, 2, 2}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, std::sqrt(8.0f), 0},  // a and b together
  };
  for (const LineCase& c : lines) {
    const int n = static_cast<int>(c.x.size());
    std::vector<float> foot(n, 9.0f);
    float distance = -1.0f, parameter = -9.0f;
    PRJLIN(c.x, c.a, c.b, n, foot, distance, parameter);
    expect_near_all(foot, c.foot, 1e-6f, "PRJLIN foot");
    EXPECT_NEAR(distance, c.distance, 1e-6f);
    EXPECT_NEAR(parameter, c.parameter, 1e-6f);
    std::vector<float> x = c.x;  // the foot may replace the point
    // The distance must still be that of the original point, although the foot is written over it.
    PRJLIN(x, c.a, c.b, n, x, distance, parameter);
    expect_near_all(x, c.foot, 1e-6f, "PRJLIN in place");
    EXPECT_NEAR(distance, c.distance, 1e-6f);
  }
}

TEST(NumbraVersion, Record) {
  // Each string has the full width of its field and is filled with '#', so the comparisons prove
  // that the text is padded with blanks to the end and that fields without text are blanked as a
  // whole.
  std::string p(20, '#'), d(255, '#'), v(20, '#'), f4(20, '#'), f5(100, '#'), date(20, '#');
  VRSNUM(p, d, v, f4, f5, date);
  EXPECT_EQ(p, std::string("NUMBRA") + std::string(14, ' '));
  EXPECT_EQ(d, std::string("HBXS Mathematical Library") + std::string(230, ' '));
  EXPECT_EQ(v, std::string("5.3-10") + std::string(14, ' '));
  EXPECT_EQ(date, std::string("13-MAY-2014") + std::string(9, ' '));
  EXPECT_EQ(f4, std::string(20, ' '));
  EXPECT_EQ(f5, std::string(100, ' '));
}
