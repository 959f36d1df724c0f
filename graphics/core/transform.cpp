/*
 * Keeps the window, the viewport and the current 4 x 4 user transformation in one shared record,
 * which every routine here reaches through record(). The public entries test ENTCHK first and
 * return without touching state or outputs when it refuses; the window and viewport entries then
 * hand their bounds to STOWIN and STOVPT. TRNCAT folds the record's pending matrix into the
 * current one, USRTRF applies the result to points, and BGNTRN and ENDTRN save and restore it on a
 * stack of fixed depth. Storing a window also updates the default character size, sends a setup
 * order if a picture is open and refreshes the hidden lines.
 */
#include "graphics/core/transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"

namespace korval {

namespace {

// Error codes.
constexpr int kBadExtent = 152;   // message 015, error
constexpr int kStackError = 162;  // message 016, error
constexpr int kSingular = 503;    // message 050, correctable

// The default character size as fractions of the window's width and height.
constexpr float kWidthPerWindow = 0.0125F;
constexpr float kHeightPerWindow = 0.025F;

inline detail::TransformRecord& record() {
  return detail::transform_record;
}

// Element (row r, column c), both from 0, of a matrix in column order.
inline float& at(Matrix4& m, int r, int c) {
  return m[static_cast<std::size_t>(4 * c + r)];
}
inline float at(const Matrix4& m, int r, int c) {
  return m[static_cast<std::size_t>(4 * c + r)];
}

// Axis k (from 0) of a window or viewport from its bounds lower, upper at 2k and 2k + 1: false,
// with error 152 and the position of its lower bound (from 1), when its extent is below 1e-6 (a
// NaN bound too); the axis is left as it was.
bool checked_axis(std::span<const float> bounds, int k, WindowAxis& axis) {
  // A bound beyond the end of the span reads as 0, so a missing pair gives extent 0 and is
  // refused. With bounds 0, 10, 5, 5 axis 1 has extent 0 and error 152 carries position 3.
  const std::size_t at = static_cast<std::size_t>(2 * k);
  const float lo = at < bounds.size() ? bounds[at] : 0.0F;
  const float hi = at + 1 < bounds.size() ? bounds[at + 1] : 0.0F;
  const float extent = hi - lo;
  // The negated test also refuses a NaN extent, which compares false with everything; extent <
  // kSmallestExtent would let it pass. Reversed bounds give a negative extent and are refused too.
  if (!(extent >= kSmallestExtent)) {
    ERRREP(kBadExtent, 2 * k + 1);
    return false;
  }
  axis = WindowAxis{lo, hi, extent, lo + 0.5F * extent};
  return true;
}

// (x, y, z, 1) through m and divided by the weight.
void through(const Matrix4& m, float x, float y, float z, float& ox, float& oy, float& oz) {
  Point4 p{};
  VECMAT(Point4{x, y, z, 1.0F}, m, p);
  ox = p[0] / p[3];
  oy = p[1] / p[3];
  oz = p[2] / p[3];
}

}  // namespace

detail::TransformRecord detail::transform_record;

// Extent and centre for all three axes, whatever number of axes the last window set: an axis from
// 0 to 10 goes out as 10, 5.
std::array<float, 6> window_payload() {
  const WindowState& w = record().window;
  return {w.axis[0].extent, w.axis[0].centre, w.axis[1].extent,
          w.axis[1].centre, w.axis[2].extent, w.axis[2].centre};
}

std::array<float, 6> viewport_payload() {
  const ViewportState& v = record().viewport;
  return {v.extent[0], v.centre[0], v.extent[1], v.centre[1], v.extent[2], v.centre[2]};
}

void WINDW(std::span<const float, 4> bounds) {
  if (!ENTCHK(kWindwRoutine, -1)) return;
  STOWIN(2, bounds);
}

void CLICTL(int flag) {
  if (!ENTCHK(kClictlRoutine, -1)) return;
  set_argument_number(1);
  record().window.clipping = ARGCHK(flag, 0, 1) == 1;
}

// Clearing active makes the next TRNCAT take its pending matrix as it is. The saved levels and the
// after flag stay as they were.
void IDEN() {
  if (!ENTCHK(kIdenRoutine, -1)) return;
  TransformationState& t = record().transformation;
  IDNMAT(t.matrix);
  t.active = false;
}

void SAVTRN(Matrix4& out) {
  if (!ENTCHK(kSavtrnRoutine, -1)) return;
  out = record().transformation.matrix;
}

void BGNTRN() {
  if (!ENTCHK(kBgntrnRoutine, -1)) return;
  TransformationState& t = record().transformation;
  if (t.depth == kTransformationLevels) {
    ERRREP(kStackError, int{t.depth});
    return;
  }
  // The multiplication order (after) is saved with the matrix, so ENDTRN also undoes a change of
  // order made inside the level. The current matrix itself is not reset: the new level starts from
  // it.
  t.saved[static_cast<std::size_t>(t.depth)] = SavedTransformation{t.matrix, t.active, t.after};
  ++t.depth;
}

void ENDTRN() {
  if (!ENTCHK(kEndtrnRoutine, -1)) return;
  TransformationState& t = record().transformation;
  if (t.depth == 0) {
    ERRREP(kStackError, 0);
    return;
  }
  --t.depth;
  const SavedTransformation& level = t.saved[static_cast<std::size_t>(t.depth)];
  t.matrix = level.matrix;
  t.active = level.active;
  t.after = level.after;
}

void VPORT(std::span<const float, 4> bounds) {
  if (!ENTCHK(kVportRoutine, 3)) return;
  STOVPT(2, bounds);
}

// Maps each axis linearly from viewport to window. With a viewport of extent 1 and centre 0.5 and
// a window from 0 to 10, 0.25 becomes (0.25 - 0.5 + 0.5) * 10 / 1 + 0 = 2.5; WINNDC takes 2.5 back
// to 0.25.
void NDCWIN(float xn, float yn, float zn, float& xw, float& yw, float& zw) {
  if (!ENTCHK(kNdcwinRoutine, -1)) return;
  const WindowState& w = record().window;
  const ViewportState& v = record().viewport;
  const std::array<float, 3> n = {xn, yn, zn};
  std::array<float, 3> out{};
  for (std::size_t a = 0; a < 3; ++a)
    out[a] = (n[a] - v.centre[a] + 0.5F * v.extent[a]) * w.axis[a].extent / v.extent[a] + w.axis[a].lower;
  xw = out[0];
  yw = out[1];
  zw = out[2];
}

void WINNDC(float xw, float yw, float zw, float& xn, float& yn, float& zn) {
  if (!ENTCHK(kWinndcRoutine, -1)) return;
  const WindowState& w = record().window;
  const ViewportState& v = record().viewport;
  const std::array<float, 3> p = {xw, yw, zw};
  std::array<float, 3> out{};
  for (std::size_t a = 0; a < 3; ++a)
    out[a] = ((p[a] - w.axis[a].lower) / w.axis[a].extent - 0.5F) * v.extent[a] + v.centre[a];
  xn = out[0];
  yn = out[1];
  zn = out[2];
}

void WINUSR(int mode, float xw, float yw, float zw, float& xu, float& yu, float& zu) {
  if (!ENTCHK(kWinusrRoutine, -1)) return;
  set_argument_number(1);
  mode = ARGCHK(mode, 0, 1);
  TransformationState& t = record().transformation;
  // Mode 1 inverts the current matrix anew. Mode 0 does so only while no inverse has been made,
  // and otherwise uses the stored one, which saves the elimination for a run of points under one
  // matrix.
  if (mode == 1 || !t.inverse_made) {
    t.inverse = t.matrix;
    int singular = 0;
    MATINV(t.inverse, singular);
    t.inverse_made = true;
    if (singular != 0) ERRREP(kSingular, singular);
  }
  through(t.inverse, xw, yw, zw, xu, yu, zu);
}

void USRWIN(float xu, float yu, float zu, float& xw, float& yw, float& zw) {
  if (!ENTCHK(kUsrwinRoutine, -1)) return;
  Point4 p = {xu, yu, zu, 1.0F};
  // USRTRF leaves the point alone while no transformation is active; the weight is then still 1
  // and the divisions change nothing.
  USRTRF(p);
  xw = p[0] / p[3];
  yw = p[1] / p[3];
  zw = p[2] / p[3];
}

void DATWIN(std::span<float, 6> out) {
  if (!ENTCHK(kDatwinRoutine, -1)) return;
  const WindowState& w = record().window;
  for (std::size_t a = 0; a < 3; ++a) {
    out[2 * a] = w.axis[a].lower;
    out[2 * a + 1] = w.axis[a].upper;
  }
}

// Stores the first n axes, n being held to 1-3; axes beyond n keep their earlier values. A refused
// axis ends the call at once: the axes before it are already stored, but the tolerance, the
// changed flag, the character size, the order and the refresh are not reached.
void STOWIN(int n, std::span<const float> bounds) {
  WindowState& w = record().window;
  n = std::clamp(n, 1, 3);
  w.count = n;
  for (int k = 0; k < n; ++k)
    if (!checked_axis(bounds, k, w.axis[static_cast<std::size_t>(k)])) return;
  w.tolerance = kSmallestExtent * w.axis[0].extent;
  w.changed = true;
  TextStateWords& text = text_state_words();
  // Only while the size-set flag is 0 does the window decide the character size: a window 100 wide
  // and 50 high gives characters 1.25 wide and 1.25 high.
  if (text.integers[kTextSizeSet] == 0) {
    text.reals[kTextWidthReal] = kWidthPerWindow * std::fabs(w.axis[0].upper - w.axis[0].lower);
    text.reals[kTextHeightReal] = kHeightPerWindow * std::fabs(w.axis[1].upper - w.axis[1].lower);
  }
  if (picture_state().open_picture > 0) ORDPAR(kSetupOrder, kWindowSetup, window_payload());
  refresh_hidden_lines();
}

void STOVPT(int n, std::span<const float> bounds) {
  ViewportState& v = record().viewport;
  n = std::clamp(n, 1, 3);
  for (int k = 0; k < n; ++k) {
    // Checked into a local axis because the viewport keeps only extent and centre; count and
    // changed are set once all n axes have passed.
    WindowAxis axis;
    if (!checked_axis(bounds, k, axis)) return;
    v.extent[static_cast<std::size_t>(k)] = axis.extent;
    v.centre[static_cast<std::size_t>(k)] = axis.centre;
  }
  v.count = n;
  v.changed = true;
}

void IDNMAT(Matrix4& m) {
  m = kIdentity;
}

// c = a b. Elements of c are written while a and b are still being read, so c must be a different
// matrix from both.
void MATMUL(const Matrix4& a, const Matrix4& b, Matrix4& c) {
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0F;
      for (int k = 0; k < 4; ++k) sum += at(a, row, k) * at(b, k, col);
      at(c, row, col) = sum;
    }
}

void VECMAT(const Point4& v, const Matrix4& m, Point4& out) {
  out = transformed(m, v);
}

// Inverts m in place. singular is 0 on success, otherwise the elimination step (1-4) that found no
// usable pivot: diag(1, 1, 0, 1) gives 4. In that case m is left scaled and partly reduced, so a
// caller that still needs the original must pass a copy, as WINUSR does.
void MATINV(Matrix4& m, int& singular) {
  singular = 0;
  // Equilibration: columns first, then rows; a divisor of 0 leaves its line as it is.
  std::array<float, 4> column_divisor{}, row_divisor{};
  // Scaling brings the largest entry of a nonzero line to 1, so the fixed pivot limit judges the
  // matrix's structure rather than its units: diag(1e-9, 1, 1, 1) becomes the identity and
  // inverts.
  for (int c = 0; c < 4; ++c) {
    float big = 0.0F;
    for (int r = 0; r < 4; ++r) big = std::max(big, std::fabs(at(m, r, c)));
    column_divisor[static_cast<std::size_t>(c)] = big > 0.0F ? big : 1.0F;
    for (int r = 0; r < 4; ++r) at(m, r, c) /= column_divisor[static_cast<std::size_t>(c)];
  }
  for (int r = 0; r < 4; ++r) {
    float big = 0.0F;
    for (int c = 0; c < 4; ++c) big = std::max(big, std::fabs(at(m, r, c)));
    row_divisor[static_cast<std::size_t>(r)] = big > 0.0F ? big : 1.0F;
    for (int c = 0; c < 4; ++c) at(m, r, c) /= row_divisor[static_cast<std::size_t>(r)];
  }

  // Gauss-Jordan with full pivoting, in place.
  std::array<int, 4> used{}, pivot_row{}, pivot_column{};
  for (int step = 0; step < 4; ++step) {
    float big = -1.0F;
    int row = -1, column = -1;
    for (int r = 0; r < 4; ++r) {
      if (used[static_cast<std::size_t>(r)] != 0) continue;
      for (int c = 0; c < 4; ++c) {
        if (used[static_cast<std::size_t>(c)] != 0) continue;
        if (std::fabs(at(m, r, c)) > big) {
          big = std::fabs(at(m, r, c));
          row = r;
          column = c;
        }
      }
    }
    // Written so that a NaN pivot counts as too small.
    if (row < 0 || !(big > kSmallestExtent)) {
      singular = step + 1;
      return;
    }
    // One array marks both rows and columns, because the swap below puts the pivot on the
    // diagonal: once column c is used, row c is too.
    used[static_cast<std::size_t>(column)] = 1;
    if (row != column)
      for (int c = 0; c < 4; ++c) std::swap(at(m, row, c), at(m, column, c));
    pivot_row[static_cast<std::size_t>(step)] = row;
    pivot_column[static_cast<std::size_t>(step)] = column;
    const float inverse = 1.0F / at(m, column, column);
    // The pivot's place is set to 1 before the row is scaled, so that it ends up holding the
    // reciprocal. The zero stored in the other rows' pivot column works the same way: the inverse
    // builds up in the places the elimination frees.
    at(m, column, column) = 1.0F;
    for (int c = 0; c < 4; ++c) at(m, column, c) *= inverse;
    for (int r = 0; r < 4; ++r) {
      if (r == column) continue;
      const float factor = at(m, r, column);
      at(m, r, column) = 0.0F;
      for (int c = 0; c < 4; ++c) at(m, r, c) -= at(m, column, c) * factor;
    }
  }
  // A row swap made on the matrix is a column swap on its inverse, and the swaps must be undone
  // last first.
  for (int step = 3; step >= 0; --step) {
    const int r = pivot_row[static_cast<std::size_t>(step)];
    const int c = pivot_column[static_cast<std::size_t>(step)];
    if (r != c)
      for (int k = 0; k < 4; ++k) std::swap(at(m, k, r), at(m, k, c));
  }
  // The inverse of the scaled matrix, unscaled: the divisor of column i of the matrix divides row i
  // of the inverse, the divisor of row j divides column j.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      at(m, r, c) /= column_divisor[static_cast<std::size_t>(r)] * row_divisor[static_cast<std::size_t>(c)];
}

// With after set the pending matrix multiplies from the left, otherwise from the right. The
// product goes through t.result because MATMUL cannot write over its own operands.
void TRNCAT() {
  TransformationState& t = record().transformation;
  if (!t.active) {
    t.matrix = t.pending;
    t.active = true;
    return;
  }
  if (t.after)
    MATMUL(t.pending, t.matrix, t.result);
  else
    MATMUL(t.matrix, t.pending, t.result);
  t.matrix = t.result;
}

void USRTRF(Point4& p) {
  const TransformationState& t = record().transformation;
  if (t.active) p = transformed(t.matrix, p);
}

void set_hidden_line_refresh(HiddenLineRefresh refresh) {
  record().refresh = refresh;
}

void refresh_hidden_lines() {
  // Does nothing until a refresh function has been set, and then only while the run switch is on.
  if (record().refresh != nullptr && run_switch(kHiddenLineSwitch) != 0) record().refresh();
}

// The refresh function outlives a start-up, so it may be registered before the library is
// initialised; reset_transformations drops it with everything else.
void start_transformations() {
  detail::TransformRecord& r = record();
  const HiddenLineRefresh refresh = r.refresh;
  r = detail::TransformRecord{};
  r.refresh = refresh;
}

void reset_transformations() {
  record() = detail::TransformRecord{};
}

}  // namespace korval
