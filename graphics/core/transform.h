// Transformations, windows and viewports: the coordinate systems every point
// of a primitive passes through.
//
// User coordinates (what LINE, POLY, CHARC ... are given) become window
// coordinates through the current transformation T, a 4 x 4 homogeneous
// matrix kept in column order (row r, column c at 4 * (c - 1) + r - 1 from 0):
// column 4 is the translation, row 4 gives the weight. While T is inactive it
// is the identity and points pass untouched; TRNCAT composes the pending
// matrix N into T (T * N, or N * T when the composition-order flag is set) and
// makes it active. BGNTRN saves T with its two flags on a stack of ten levels,
// ENDTRN brings the saved level back, IDEN makes T the identity.
//
// Clipping and every order use window coordinates. The window box maps axis
// by axis onto the viewport, given in normalised device coordinates (NDC, the
// unit cube is the whole device surface); the driver does that mapping itself
// from the window order (class 4 subtype 11) and the viewport order (subtype
// 9), whose six reals are the (extent, centre) pairs of x, y and z. STOWIN
// sends the window order at once inside a picture; both go out again at the
// next picture's begin when they changed since the last one. WINDW sets two
// axes (the window count 2); any other count makes clipping test z too.
//
// An extent below 1e-6 is error 152 (message 015, severity 2) with the
// position of the axis' lower bound in the caller's array (1, 3, 5): the axes
// before it keep their new bounds. Until CSIZES sets the character size, each
// window sets it to 1/80 of its width and 1/40 of its height.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace korval {

// A 4 x 4 matrix in column order.
using Matrix4 = std::array<float, 16>;

// A homogeneous point (x, y, z, w).
using Point4 = std::array<float, 4>;

// The identity.
inline constexpr Matrix4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// m * v, where a zero component of v contributes nothing (its column is skipped).
inline Point4 transformed(const Matrix4& m, const Point4& v) {
  float x = 0.0F, y = 0.0F, z = 0.0F, w = 0.0F;
  for (std::size_t col = 0; col < 4; ++col) {
    const float k = v[col];
    if (k == 0.0F) continue;
    x += m[4 * col] * k;
    y += m[4 * col + 1] * k;
    z += m[4 * col + 2] * k;
    w += m[4 * col + 3] * k;
  }
  return {x, y, z, w};
}

// Routine numbers.
inline constexpr int kWindwRoutine = 20;
inline constexpr int kClictlRoutine = 22;
inline constexpr int kIdenRoutine = 26;
inline constexpr int kSavtrnRoutine = 34;
inline constexpr int kBgntrnRoutine = 35;
inline constexpr int kEndtrnRoutine = 36;
inline constexpr int kVportRoutine = 40;
inline constexpr int kNdcwinRoutine = 247;
inline constexpr int kWinndcRoutine = 248;
inline constexpr int kWinusrRoutine = 249;
inline constexpr int kUsrwinRoutine = 250;
inline constexpr int kDatwinRoutine = 306;

// The deepest nesting of BGNTRN.
inline constexpr int kTransformationLevels = 10;

// The smallest extent of a window or viewport axis, and the pivot limit of MATINV.
inline constexpr float kSmallestExtent = 1e-6F;

// One saved level of the transformation.
struct SavedTransformation {
  Matrix4 matrix{};
  bool active = false;
  bool after = false;
};

// The transformation state.
struct TransformationState {
  Matrix4 matrix = kIdentity;  // T
  bool active = false;         // false: T is the identity
  bool after = false;          // the composition-order flag: N applies after T (T := N * T)
  int depth = 0;               // saved levels, 0-10
  std::array<SavedTransformation, kTransformationLevels> saved{};
  Matrix4 pending{};  // N, composed in by TRNCAT
  Matrix4 result{};   // scratch of the composition
  Matrix4 inverse{};  // kept by WINUSR between calls
  bool inverse_made = false;
};

// One axis of the window: its bounds, extent and centre.
struct WindowAxis {
  float lower = 0.0F;
  float upper = 1.0F;
  float extent = 1.0F;
  float centre = 0.5F;
};

// The window state.
struct WindowState {
  int count = 0;                     // axes set by the last call; not 2: z is tested too
  std::array<WindowAxis, 3> axis{};  // x, y, z
  float tolerance = 1e-6F;           // 1e-6 times the x extent
  bool clipping = false;             // CLICTL
  bool changed = false;              // set since the last picture began
};

// The viewport state: extent and centre per axis in NDC.
struct ViewportState {
  int count = 0;
  std::array<float, 3> extent = {1.0F, 1.0F, 1.0F};
  std::array<float, 3> centre = {0.5F, 0.5F, 0.5F};
  bool changed = false;  // set since the last picture began
};

// The hidden-line module's refresh of its transformation, called on a new window or viewport while
// collection is on (nullptr: none).
using HiddenLineRefresh = void (*)();

namespace detail {
// The module's record, reached through the accessors below (inline: every point reads it).
struct TransformRecord {
  TransformationState transformation;
  WindowState window;
  ViewportState viewport;
  HiddenLineRefresh refresh = nullptr;
};
extern TransformRecord transform_record;
}  // namespace detail

// The states (module state of the transformations).
inline TransformationState& transformation_state() {
  return detail::transform_record.transformation;
}
inline WindowState& window_state() {
  return detail::transform_record.window;
}
inline ViewportState& viewport_state() {
  return detail::transform_record.viewport;
}

// The six reals of the window order: x extent, x centre, y extent, y centre, z extent, z centre.
std::array<float, 6> window_payload();

// The six reals of the viewport order.
std::array<float, 6> viewport_payload();

// Sets the window to (xmin, xmax, ymin, ymax) (routine 20): STOWIN with two axes.
void WINDW(std::span<const float, 4> bounds);

// Clipping against the window on (1) or off (0) (routine 22, argument 1).
void CLICTL(int flag);

// T := identity, inactive (routine 26); the depth and the composition order stay.
void IDEN();

// Copies T in column order (routine 34).
void SAVTRN(Matrix4& out);

// Saves T and its flags one level deeper (routine 35); at depth 10 error 162 with the depth.
void BGNTRN();

// Restores the level saved by the matching BGNTRN (routine 36); at depth 0 error 162 with 0.
void ENDTRN();

// Sets the viewport to (xmin, xmax, ymin, ymax) in NDC (routine 40, entry state 3): STOVPT with two
// axes; the device gets it at the next picture.
void VPORT(std::span<const float, 4> bounds);

// NDC to window coordinates, all three axes (routine 247).
void NDCWIN(float xn, float yn, float zn, float& xw, float& yw, float& zw);

// Window coordinates to NDC, all three axes (routine 248).
void WINNDC(float xw, float yw, float zw, float& xn, float& yn, float& zn);

// Window to user coordinates through the inverse of T (routine 249): mode 1 inverts the current T
// (a singular one is error 503 with MATINV's flag, and the partly reduced inverse is used); mode 0
// reuses the inverse of the last mode-1 call, or makes it as mode 1 does when there was none.
void WINUSR(int mode, float xw, float yw, float zw, float& xu, float& yu, float& zu);

// User to window coordinates through T (routine 250).
void USRWIN(float xu, float yu, float zu, float& xw, float& yw, float& zw);

// The window's xmin, xmax, ymin, ymax, zmin, zmax (routine 306).
void DATWIN(std::span<float, 6> out);

// Stores the window bounds (lower, upper per axis) of the first n axes (1-3), then the tolerance,
// the default character size, the window order inside a picture and the hidden-line refresh.
void STOWIN(int n, std::span<const float> bounds);

// Stores the viewport bounds of the first n axes; the count becomes n when every axis was good.
void STOVPT(int n, std::span<const float> bounds);

// m := identity.
void IDNMAT(Matrix4& m);

// c := a * b (c may not be a or b).
void MATMUL(const Matrix4& a, const Matrix4& b, Matrix4& c);

// out := m * v; a zero component of v contributes nothing.
void VECMAT(const Point4& v, const Matrix4& m, Point4& out);

// Inverts m in place: each column, then each row, scaled by its largest magnitude; Gauss-Jordan
// with full pivoting (the first largest element in row order among unused rows and columns); a
// pivot of magnitude at most 1e-6 sets singular to the step (1-4) and leaves m partly reduced,
// scaled and with its interchanges in place. singular is 0 after a full inversion.
void MATINV(Matrix4& m, int& singular);

// Composes the pending matrix N with T by the composition-order flag and makes T active.
void TRNCAT();

// p := T * p when T is active.
void USRTRF(Point4& p);

// Sets the hidden-line module's refresh.
void set_hidden_line_refresh(HiddenLineRefresh refresh);

// Runs the refresh when collection is on.
void refresh_hidden_lines();

// Start-up values (run by the library's initialisation); the hook stays.
void start_transformations();

// Everything back to its load state, the hook removed; for tests.
void reset_transformations();

}  // namespace korval
