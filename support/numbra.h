// Mathematics library NUMBRA: vector and matrix operations on single-precision
// reals, and the transformations and geometric constructions that place
// superelements and select nodes. The routines keep no state and never issue
// messages; trouble comes back through a status or flag argument.
//
// Conventions:
// - A matrix of m rows and n columns is a contiguous array stored by columns:
//   element (i, j), counted from 1, is at index (j - 1) m + (i - 1).
// - A TransformationMatrix is 3 x 4: columns 1-3 the rotation R, column 4 the
//   translation t; a point x maps to R x + t. Routines that build a rotation
//   take rows and columns and accept 3 x 3 (rotation only) or 3 x 4.
// - Angles are in degrees (pi taken as 3.1415927) except POLANG's radians.
// - A plane is four reals: unit normal n and constant c, the plane n . x = c.
// - Statuses: 0 success; -1 wrong sizes (rows other than 3, columns other
//   than 3 and 4) unless a routine says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace korval {

// A 3 x 4 transformation stored by columns.
using TransformationMatrix = std::array<float, 12>;

// ---- Vectors and matrices ----

// a = m x n unit matrix (zeros, 1 at (i, i) up to the smaller of m and n).
void UNIMAT(std::span<float> a, int m, int n);
// b = a, both m x n.
void MATCPY(std::span<const float> a, std::span<float> b, int m, int n);
// c (n x l) = a (n x m) b (m x l); c must not overlap a or b.
void MATPRD(std::span<const float> a, std::span<const float> b, std::span<float> c, int n, int m, int l);
// Transposes the n x n matrix a in place.
void TRPMAT(std::span<float> a, int n);
// b = x a, both m x n (b may be a).
void SCLMAT(float x, std::span<const float> a, int m, int n, std::span<float> b);
// The dot product of a and b of n components.
float DOTPRD(std::span<const float> a, std::span<const float> b, int n);
// c = a x b (3 components each; c may be a or b).
void CROSPR(std::span<const float> a, std::span<const float> b, std::span<float> c);
// w = v / abs(v) for n components; w = v when abs(v) is 0 (w may be v).
void NORMVC(std::span<const float> v, int n, std::span<float> w);
// The Euclidean distance of two points of n coordinates.
float DISTPT(std::span<const float> p, std::span<const float> q, int n);
// True when the columns of the n x n matrix a are orthonormal within tolerance.
bool ORTCHK(std::span<const float> a, int n, float tolerance);
// LU decomposition with partial pivoting of the n x n work matrix in place; rows stay, their pivot
// order goes to order (n integers, from 1). Status -1 for n below 1, -2 singular.
void LUDCMP(std::span<float> work, std::span<int> order, int n, int& status);
// Solves with a decomposition of LUDCMP: solution from the right-hand side rhs (may be the same
// array). Status -1 for n below 1, -2 for a zero diagonal element.
void LUSOLV(std::span<const float> lu, std::span<const int> order, int n, std::span<float> solution,
            std::span<const float> rhs, int& status);
// The determinant of the n x n matrix a (0 when the decomposition fails); work is n x n, order n.
void DETMAT(std::span<const float> a, int n, std::span<float> work, std::span<int> order, float& determinant);
// The inverse of the n x n matrix a; work is n x (n + 2), order n. A failure returns the status of
// LUDCMP or LUSOLV and leaves inverse as it was after a failed decomposition.
void INVMAT(std::span<const float> a, int n, std::span<float> inverse, std::span<float> work, std::span<int> order,
            int& status);
// y = a nice number not below x (a power of ten times 1, 1.25, 1.5 ... 10); -1 for x below 1.
void NICNUM(float x, float& y);
// Polar angle (radians, 0 up to 2 pi; 0 when the radius is within tolerance) and radius of a 2-D
// point.
void POLANG(std::span<const float> point, float tolerance, float& angle, float& radius);
// The parameters s and t of the closest points of the lines p1 + s d1 and p2 + t d2 (n
// coordinates); a negative status (s and t untouched) when the angle between d1 and d2 is within
// angle_tolerance radians.
void CLSLIN(std::span<const float> p1, std::span<const float> d1, std::span<const float> p2,
            std::span<const float> d2, int n, float angle_tolerance, float& s, float& t, int& status);

// ---- Transformations and geometry ----

// tinv = the inverse of the transformation t (rotation transposed, translation -(R^T t)).
void INVTRN(std::span<const float> t, std::span<float> tinv);
// c = a after b: R = Ra Rb, t = Ra tb + ta (c may be a or b).
void TRNPRD(std::span<const float> a, std::span<const float> b, std::span<float> c);
// t = the reflection of axis 1, 2 or 3 (unit matrix with -1 at (axis, axis)); -2 for another axis.
void REFLCT(std::span<float> t, int rows, int columns, int axis, int& status);
// t = the rotation by angle about global axis 1, 2 or 3; -2 for another axis.
void ROTGAX(std::span<float> t, int rows, int columns, int axis, float angle, int& status);
// t = the rotation by angle about the axis from a towards b, through a; -2 when abs(b - a) is below
// length_tolerance.
void ROTAAX(std::span<float> t, int rows, int columns, std::span<const float> a, std::span<const float> b,
            float length_tolerance, float angle, int& status);
// Decomposes the rotation of t into three angles (about X, Y, Z) for the sequence of order code 1-6;
// reflection -1 (and the matrix reflected in axis 3 first) when the determinant is negative, else 0.
// Status -1 sizes, -2 internal set-up, -3 not orthonormal within ortho_tolerance, -4 order code.
void ROTANG(std::span<const float> t, int rows, int columns, int order, float ortho_tolerance,
            float angle_tolerance, int& reflection, std::span<float> angles, float& determinant, int& status);
// t = the transformation from global coordinates into the local system with origin o, x axis
// towards px and xy plane through pp; status -1 until it succeeds.
void CSY3PT(std::span<const float> o, std::span<const float> px, std::span<const float> pp, float tolerance,
            std::span<float> t, int& status);
// t = the transformation that maps the three points p (9 reals) onto q; -2, -3 or -4 for a
// degenerate first, second or both triples; -5 (3 x 4) or -6 (3 x 3) when a mapped point misses
// its target by more than tolerance.
void TRN3PT(std::span<float> t, int rows, int columns, std::span<const float> p, std::span<const float> q,
            float tolerance, int& status);
// The plane through p normal to q - p; flag false and the plane zero when abs(q - p) is below
// tolerance.
void PLNNRM(std::span<const float> p, std::span<const float> q, float tolerance, bool& flag, std::span<float> plane);
// The plane through three points; flag false and the plane zero when no pair of long enough edges
// spans one.
void PLN3PT(std::span<const float> p1, std::span<const float> p2, std::span<const float> p3, float length_tolerance,
            float angle_tolerance, bool& flag, std::span<float> plane);
// The projection of x (n coordinates) onto the plane (normal of n reals, then the constant): foot
// point, distance and side (-1 where n . x is below c, else +1).
void PRJPLN(std::span<const float> x, std::span<const float> plane, int n, std::span<float> foot, float& distance,
            int& side);
// The projection of x onto the line through a and b (n coordinates): foot point, distance and the
// line parameter (0 at a, 1 at b).
void PRJLIN(std::span<const float> x, std::span<const float> a, std::span<const float> b, int n,
            std::span<float> foot, float& distance, float& parameter);

// The module's version routine.
void VRSNUM(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

}  // namespace korval
