// Views, viewing transformations, scaling, zoom and the picture set-up.

#include "picture/views.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/devices.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "picture/cmdline.h"
#include "picture/elements.h"
#include "picture/picks.h"
#include "picture/picture.h"
#include "picture/primitives.h"
#include "picture/settings.h"
#include "picture/state.h"
#include "support/messages.h"
#include "support/numbra.h"
#include "support/stops.h"

namespace korval {

using namespace vimo;

namespace {

constexpr float kDegree = 3.14159265358979F / 180.0F;

// The pictures of the set-up.
constexpr int kFramePicture = 2;
constexpr int kAxisPicture = 3;
constexpr int kZoomBoxPicture = 5;

// Element (row r, column c, both from 0) of a column-order matrix.
inline float& at(Matrix4& m, int r, int c) {
  // Columns follow each other, so the translation, column 3, sits in elements 12 to 14.
  return m[static_cast<std::size_t>(4 * c + r)];
}
inline float at(const Matrix4& m, int r, int c) {
  return m[static_cast<std::size_t>(4 * c + r)];
}

// The rectangle's width and height.
float width_of(const View& w) {
  // A rectangle holds the three minima and then the three maxima, so each maximum is three places
  // after its minimum.
  return w.rect[3] - w.rect[0];
}
float height_of(const View& w) {
  return w.rect[4] - w.rect[1];
}

// The centre of a view's rectangle.
std::array<float, 3> rect_centre(const View& w) {
  return {0.5F * (w.rect[0] + w.rect[3]), 0.5F * (w.rect[1] + w.rect[4]), 0.5F * (w.rect[2] + w.rect[5])};
}

// Sets a view's rectangle (xmin, ymin, xmax, ymax; z 0).
void set_rect(View& w, float xmin, float ymin, float xmax, float ymax) {
  w.rect = {xmin, ymin, 0.0F, xmax, ymax, 0.0F};
}

bool develop_mode() {
  return state().integers[0] != 0;
}

// The product a x b of two 3 x 3 matrices in column order.
Rotation3 product(const Rotation3& a, const Rotation3& b) {
  Rotation3 c{};
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) {
      // Row of a times column of b, so the result applies b to a vector first and a second; VWROT
      // depends on this order.
      float sum = 0.0F;
      for (int k = 0; k < 3; ++k) sum += a[static_cast<std::size_t>(3 * k + row)] * b[static_cast<std::size_t>(3 * col + k)];
      c[static_cast<std::size_t>(3 * col + row)] = sum;
    }
  return c;
}

// The 3 x 3 part of a 4 x 4 matrix, and back.
Rotation3 part_of(const Matrix4& m) {
  Rotation3 r{};
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) r[static_cast<std::size_t>(3 * col + row)] = at(m, row, col);
  return r;
}
void put_part(Matrix4& m, const Rotation3& r) {
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) at(m, row, col) = r[static_cast<std::size_t>(3 * col + row)];
}

// The inverse of an affine view matrix (its 3 x 3 part regular), or false.
bool invert_affine(const Matrix4& m, Matrix4& inverse) {
  const float a = at(m, 0, 0), b = at(m, 0, 1), c = at(m, 0, 2);
  const float d = at(m, 1, 0), e = at(m, 1, 1), f = at(m, 1, 2);
  const float g = at(m, 2, 0), h = at(m, 2, 1), i = at(m, 2, 2);
  const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // On failure inverse is left as it was, so the caller must test the result before using it.
  if (det == 0.0F || !std::isfinite(det)) return false;
  inverse = kIdentity;
  const float k = 1.0F / det;
  at(inverse, 0, 0) = (e * i - f * h) * k;
  at(inverse, 0, 1) = (c * h - b * i) * k;
  at(inverse, 0, 2) = (b * f - c * e) * k;
  at(inverse, 1, 0) = (f * g - d * i) * k;
  at(inverse, 1, 1) = (a * i - c * g) * k;
  at(inverse, 1, 2) = (c * d - a * f) * k;
  at(inverse, 2, 0) = (d * h - e * g) * k;
  at(inverse, 2, 1) = (b * g - a * h) * k;
  at(inverse, 2, 2) = (a * e - b * d) * k;
  // The new translation is minus the inverted 3 x 3 part times the old translation, so that part
  // must be complete before this loop.
  for (int r = 0; r < 3; ++r)
    at(inverse, r, 3) = -(at(inverse, r, 0) * at(m, 0, 3) + at(inverse, r, 1) * at(m, 1, 3) +
                          at(inverse, r, 2) * at(m, 2, 3));
  return true;
}

// Moves a view's contents: translation less from, the first three rows scaled by z, translation
// plus to.
void move_contents(Matrix4& m, const std::array<float, 2>& from, float z, const std::array<float, 2>& to) {
  // A picture point p ends at z (p - from) + to. With from and to both 0.5 and z 2, 0.6 goes to
  // 0.7. The scaling includes column 3, which is why from must come off before it and to go on
  // after it.
  at(m, 0, 3) -= from[0];
  at(m, 1, 3) -= from[1];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) at(m, r, c) *= z;
  at(m, 0, 3) += to[0];
  at(m, 1, 3) += to[1];
}

// Draws the closed outline of four picture points with pen.
void outline(const std::array<std::array<float, 2>, 4>& corners, int pen) {
  // Moving to the last corner first lets four strokes close the figure.
  LINE(corners[3][0], corners[3][1], 0);
  for (const auto& c : corners) LINE(c[0], c[1], pen);
}

}  // namespace

namespace vimo {

// Layouts of 1, 2 and 4 views have view numbers of their own. Any other n takes the views from 1
// up, at most kViews, and n below 1 gives an empty list.
std::vector<int> layout_views(int n) {
  switch (n) {
    case 1:
      return {1};
    case 2:
      return {2, 3};
    case 4:
      return {4, 5, 6, 7};
    default: {
      std::vector<int> v;
      for (int k = 1; k <= std::min(n, kViews); ++k) v.push_back(k);
      return v;
    }
  }
}

}  // namespace vimo

int GNVIEW() {
  Recorded call("GNVIEW");
  return state().view_count;
}

// For an eye too close to the origin AXONY returns without touching the rotation; the new eye is
// stored all the same, and VWMAT rebuilds with the old rotation.
void VWEYE(int v, const std::array<float, 3>& eye, int up_axis) {
  if (!is_view(v)) return;
  View& w = view(v);
  w.eye = eye;
  w.up_axis = up_axis;
  AXONY(eye, state().fine_tolerance, up_axis, w.rotation);
  VWMAT(v);
}

void VWGEYE(int v, std::array<float, 3>& eye) {
  if (is_view(v)) eye = view(v).eye;
}

// Builds the rotation whose rows are screen right u, screen up v and the direction to the eye w,
// in model axes. For eye (0, 0, 5) and up axis 2, w is (0, 0, 1), u is (1, 0, 0) and v is (0, 1,
// 0): the identity.
void AXONY(const std::array<float, 3>& eye, float tolerance, int up_axis, Matrix4& r) {
  const float length = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
  if (length <= tolerance) {
    PICMSG(-2001);
    MSGUSE(1);
    return;
  }
  const std::array<float, 3> w = {eye[0] / length, eye[1] / length, eye[2] / length};
  const int axis = std::abs(up_axis);
  if (axis < 1 || axis > 3) {
    PICMSG(-2013);
    SYSERR("AXONY");
  }
  std::array<float, 3> up{};
  up[static_cast<std::size_t>(axis - 1)] = up_axis > 0 ? 1.0F : -1.0F;
  std::array<float, 3> u{}, v{};
  CROSPR(up, w, u);
  const float ulength = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  // Both vectors are of unit length, so ulength is the sine of the angle between eye and up axis;
  // near 0 it gives no reliable direction for u.
  if (ulength <= tolerance) {
    // The eye along the up axis: screen up is fixed by the code.
    v = {0.0F, 0.0F, 0.0F};
    const float sign = up_axis > 0 ? 1.0F : -1.0F;
    v[static_cast<std::size_t>((axis + 1) % 3)] = sign;  // 1: z, 2: x, 3: y
    CROSPR(v, w, u);
  } else {
    for (float& c : u) c /= ulength;
    CROSPR(w, u, v);
  }
  r = {};
  for (int c = 0; c < 3; ++c) {
    at(r, 0, c) = u[static_cast<std::size_t>(c)];
    at(r, 1, c) = v[static_cast<std::size_t>(c)];
    at(r, 2, c) = w[static_cast<std::size_t>(c)];
  }
  at(r, 3, 3) = 1.0F;
}

// Rebuilds the matrix from factor, rotation, model centre and rectangle, so a shift that VWSMAT,
// VWZOOM, ZOOMIN or ZOOMOUT put straight into the matrix is lost.
void VWMAT(int v) {
  if (!is_view(v)) return;
  View& w = view(v);
  const std::array<float, 3> rc = rect_centre(w);
  Matrix4 m = kIdentity;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) at(m, r, c) = w.factor * at(w.rotation, r, c);
  // The translation puts the model centre on the rectangle's centre. With factor 2, no rotation,
  // centre x 1 and rectangle centre x 0.5 it is 0.5 - 2 = -1.5, and model x 1 lands at 2 - 1.5 =
  // 0.5.
  for (int r = 0; r < 3; ++r)
    at(m, r, 3) = rc[static_cast<std::size_t>(r)] -
                  (at(m, r, 0) * w.centre[0] + at(m, r, 1) * w.centre[1] + at(m, r, 2) * w.centre[2]);
  w.matrix = m;
}

// View 1 is the master: the other views ignore the scale and centre passed in and copy those of
// view 1, which must be set first. The scale is a model length; in a fitted view it spans the
// shorter side of the rectangle, so side 0.7 and scale 35 give factor 0.02.
void SCLTRN(float scale, const std::array<float, 3>& centre, int v) {
  Recorded call("SCLTRN", scale, centre, v);
  VimoState& s = state();
  if (!is_view(v)) return;
  View& w = view(v);
  if (v == 1) {
    // A new scale for view 1 ends a zoom: the linked views fit again, and this must come before
    // the fit test below.
    if (s.zoomed) {
      for (int k : {1, 3, 7}) view(k).fit = true;
      s.zoomed = false;
    }
    w.centre = centre;
    w.scale = scale;
    if (w.fit && scale > 0.0F) w.factor = std::min(width_of(w), height_of(w)) / scale;
  } else {
    const View& first = view(1);
    if (first.scale <= 0.0F) {
      PICMSG(-1001);
      SYSERR("SCLTRN");
    }
    if (w.fit) w.factor = std::min(width_of(w), height_of(w)) / first.scale;
    w.centre = first.centre;
    w.scale = first.scale;
  }
  VWMAT(v);
}

void CMPSCL(float length, int v) {
  if (!is_view(v)) return;
  View& w = view(v);
  if (w.scale <= 0.0F) {
    PICMSG(-1001);
    SYSERR("CMPSCL");
  }
  // The view's scale length is drawn as length: scale 50 and length 0.5 give 0.01. The fit flag
  // stays, so a later SCLTRN can replace this factor in a fitted view.
  w.factor = length / w.scale;
  VWMAT(v);
}

// Both tolerances follow the longer side of view 1, so its rectangle must be set first. VWLAYT
// uses the coarse one as its margin, and VWEYE hands the fine one to AXONY.
void SCLPIC() {
  VimoState& s = state();
  const View& w = view(1);
  const float size = std::max(width_of(w), height_of(w));
  if (size <= 0.0F) {
    PICMSG(-1001);
    SYSERR("SCLPIC");
  }
  s.tolerance = 0.001F * size;
  s.fine_tolerance = 1.0E-8F * size;
}

void GSPHRE(int v, float& scale, std::array<float, 3>& centre) {
  Recorded call("GSPHRE", v);
  if (v < 1 || v > std::min(state().view_count, kViews)) SYSERR("GSPHRE");
  scale = view(v).scale;
  centre = view(v).centre;
}

void GVWSCL(int v, float& factor) {
  if (is_view(v)) factor = view(v).factor;
}

// Only stores the flag; the factor follows at the next SCLTRN, or at a VWLAYT that moves the
// rectangle.
void SVWFIT(int v, bool fit) {
  if (is_view(v)) view(v).fit = fit;
}

bool GVWFIT(int v) {
  return is_view(v) && view(v).fit;
}

void SETZOM(bool zoomed) {
  state().zoomed = zoomed;
}

bool GETZOM() {
  return state().zoomed;
}

void SETFIL(bool fill) {
  state().element_fill = fill;
}

bool GELFIL() {
  return state().element_fill;
}

void VWROT(int v, const Rotation3& rotation, bool model_axes) {
  if (!is_view(v)) return;
  View& w = view(v);
  const Rotation3 r = part_of(w.rotation);
  // On the right the turn acts on model coordinates, about the model's axes; on the left it acts
  // after the view rotation, about the screen's axes. The stored eye is not updated.
  put_part(w.rotation, model_axes ? product(r, rotation) : product(rotation, r));
  VWMAT(v);
}

void VWSMAT(int v, const Matrix4& matrix) {
  if (is_view(v)) view(v).matrix = matrix;
}

void ROTMAT(int axis, float& angle, Rotation3& rotation) {
  // The caller's own variable is turned into radians, so passing it again unchanged would convert
  // it twice.
  angle *= kDegree;
  const float c = std::cos(angle), s = std::sin(angle);
  // Rows in the comments, stored by columns.
  switch (axis) {
    case 2:  // (c, 0, s), (0, 1, 0), (-s, 0, c)
      rotation = {c, 0, -s, 0, 1, 0, s, 0, c};
      break;
    case 3:  // (c, -s, 0), (s, c, 0), (0, 0, 1)
      rotation = {c, s, 0, -s, c, 0, 0, 0, 1};
      break;
    default:  // (1, 0, 0), (0, c, -s), (0, s, c)
      rotation = {1, 0, 0, 0, c, s, 0, -s, c};
      break;
  }
}

void VWZOOM(const std::array<float, 4>& rectangle, float factor, int v, Matrix4& previous) {
  if (!is_view(v)) return;
  View& w = view(v);
  // This lets VWSMAT bring the matrix back; the old rectangle is not saved with it.
  previous = w.matrix;
  const std::array<float, 3> from = rect_centre(w);
  const float old_width = width_of(w);
  // The contents scale with the rectangle's width: going from width 1 to 0.5 with factor 1 makes z
  // 0.5. For an old width of 0, factor alone is used.
  const float z = old_width != 0.0F ? (rectangle[1] - rectangle[0]) / old_width * factor : factor;
  const std::array<float, 2> to = {0.5F * (rectangle[0] + rectangle[1]), 0.5F * (rectangle[2] + rectangle[3])};
  move_contents(w.matrix, {from[0], from[1]}, z, to);
  set_rect(w, rectangle[0], rectangle[2], rectangle[1], rectangle[3]);
}

void VWPOS(float x, float y, float value, int v) {
  if (!is_view(v)) return;
  view(v).pen = {x, y, 0.0F};
  // One value shared by all views; PICAXS takes it as the length of the axes.
  state().reals[6] = value;
}

void EXTADD(float x, float y, float z) {
  VimoState& s = state();
  if (s.extent_unknown) {
    s.extent = {x, x, y, y, z, z};
    s.extent_unknown = false;
  } else {
    s.extent[0] = std::min(s.extent[0], x);
    s.extent[1] = std::max(s.extent[1], x);
    s.extent[2] = std::min(s.extent[2], y);
    s.extent[3] = std::max(s.extent[3], y);
    s.extent[4] = std::min(s.extent[4], z);
    s.extent[5] = std::max(s.extent[5], z);
  }
  if (s.collecting) PESXYZ(x, y, z);
}

void RESCAL() {
  VimoState& s = state();
  if (!s.extent_unknown) {
    const std::array<float, 6>& e = s.extent;
    const std::array<float, 3> centre = {0.5F * (e[0] + e[1]), 0.5F * (e[2] + e[3]), 0.5F * (e[4] + e[5])};
    const float dx = e[1] - e[0], dy = e[3] - e[2], dz = e[5] - e[4];
    // The box diagonal plus 10 percent, so the box fits at any rotation: sides 3, 4 and 0 give
    // 5.5. A single point gives 0 and leaves the views as they were.
    const float scale = 1.1F * std::sqrt(dx * dx + dy * dy + dz * dz);
    if (scale > 0.0F) {
      // View 1 comes first, even when it is not shown, because SCLTRN copies its scale and centre
      // to the others.
      std::vector<int> views = {1};
      for (int v = 2; v <= kViews; ++v)
        if (view(v).shown) views.push_back(v);
      for (int v : views) {
        View& w = view(v);
        const bool fit = w.fit;
        // Forced for this one call, so that a view with a fixed factor is fitted too.
        w.fit = true;
        SCLTRN(scale, centre, v);
        w.fit = fit;
      }
    }
  }
  s.rescale = false;
}

bool BOXVIS(const std::array<float, 3>& maximum, const std::array<float, 3>& minimum) {
  const WindowState& window = window_state();
  for (const View& w : state().views) {
    if (!w.shown) continue;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (int corner = 0; corner < 8; ++corner) {
      // The bits of corner choose the bound on each axis: 5, binary 101, is maximum x, minimum y
      // and maximum z.
      const float x = (corner & 1) != 0 ? maximum[0] : minimum[0];
      const float y = (corner & 2) != 0 ? maximum[1] : minimum[1];
      const float z = (corner & 4) != 0 ? maximum[2] : minimum[2];
      const std::array<float, 3> p = project(w.matrix, x, y, z);
      if (corner == 0) {
        xmin = xmax = p[0];
        ymin = ymax = p[1];
      } else {
        xmin = std::min(xmin, p[0]);
        xmax = std::max(xmax, p[0]);
        ymin = std::min(ymin, p[1]);
        ymax = std::max(ymax, p[1]);
      }
    }
    // The rectangle around the projected corners is compared with the window, touching edges
    // included, so the answer can be true for a box whose own outline just misses the window.
    if (xmax >= window.axis[0].lower && xmin <= window.axis[0].upper && ymax >= window.axis[1].lower &&
        ymin <= window.axis[1].upper)
      return true;
  }
  return false;
}

void PLTSCL(float length, float reference, int v, int& status, float& scale, float& factor) {
  const VimoState& s = state();
  const float f = is_view(v) ? view(v).factor : 1.0F;
  const float z = reference != 0.0F ? s.device_scale * f * length / reference : 0.0F;
  // A reduction stronger than 1 : 10 in a fitted, unzoomed view is split into NICNUM's number and
  // a correction whose product is 1 / z, 25 for z 0.04. Otherwise z itself is returned, with
  // factor 1 and status -1.
  if (!s.zoomed && GVWFIT(v) && z > 0.0F && z < 0.1F) {
    float nice = 0.0F;
    NICNUM(1.0F / z, nice);
    scale = nice;
    factor = (1.0F / z) / nice;
    status = 0;
    return;
  }
  scale = z;
  factor = 1.0F;
  status = -1;
}

void PICCLR() {
  VimoState& s = state();
  const int code = current_device_code();
  // A negative code skips only this clearing; the resets below still run.
  if (code >= 0) CLRDEV(code, 0);
  if (s.colour_type == 1) clear_colour_map();
  s.next_segment = 100;
  TXTCOL();
  if (PWDINQ()) clear_pickable_index();
  forget_picked_items();
}

void PICVWS(int& status) {
  VimoState& s = state();
  int shown = 0;
  for (const View& w : s.views) shown += w.shown ? 1 : 0;
  status = 0;
  if (!develop_mode()) {
    for (View& w : s.views) w.shown_before = w.shown;
    return;
  }
  if (shown == 4) {
    PICMSG(-1004);
    MSGUSE(3);
    status = -1;
    return;
  }
  // Views 8 to 10 take over the flags of views 1 to 3 that a call outside develop mode saved.
  for (int k = 1; k <= 3; ++k) view(7 + k).shown = view(k).shown_before;
  for (View& w : s.views) w.shown_before = false;
}

void PICFRM() {
  const VimoState& s = state();
  BGNPIC(kFramePicture);
  SETCOL(s.integers[5]);
  const int pen = GPILTY(5);
  for (const View& w : s.views) {
    if (!w.shown) continue;
    outline({{{w.rect[0], w.rect[1]}, {w.rect[0], w.rect[4]}, {w.rect[3], w.rect[4]}, {w.rect[3], w.rect[1]}}},
            pen);
  }
  ENDPIC();
}

// Puts each pen 6 percent inside the lower-left corner. PICAXS starts its axes at the pen, so this
// or VWPOS has to come before it.
void TXTPOS() {
  for (View& w : state().views)
    w.pen = {w.rect[0] + 0.06F * width_of(w), w.rect[1] + 0.06F * height_of(w), 0.0F};
}

void PICAXS() {
  const VimoState& s = state();
  BGNPIC(kAxisPicture);
  SETCOL(s.integers[6]);
  for (int v = 1; v <= kViews; ++v) {
    const View& w = view(v);
    if (!w.shown) continue;
    // The view's factor does not enter, so zooming leaves the axes their size. A value of 20 at
    // device scale 1 gives 0.02, and 0.012 from view 4 on.
    const float length = s.reals[6] * 0.001F / s.device_scale * (v >= 4 ? 0.6F : 1.0F);
    for (int axis = 1; axis <= 3; ++axis) {
      const float dx = at(w.rotation, 0, axis - 1), dy = at(w.rotation, 1, axis - 1);
      LINE(w.pen[0], w.pen[1], 0);
      LINE(w.pen[0] + length * dx, w.pen[1] + length * dy, 1);
      // A move without drawing to 5 percent beyond the tip, made before the label is written.
      LINE(w.pen[0] + 1.05F * length * dx, w.pen[1] + 1.05F * length * dy, 0);
      TXTSIZ(s.reals[5]);
      AXLAB(axis);
    }
  }
  ENDPIC();
}

// Uses the area, so VWLAYT has to set it first. At device scale 1 an area wider than high gives
// height 0.003 / 0.7 = 0.0043 and width 0.003; the header is three lines of 1.5 heights.
void TXTCOL() {
  VimoState& s = state();
  float height = 0.003F / s.device_scale;
  height /= s.area[0] > s.area[1] ? 0.7F : s.ratios[0];
  s.column.height = height;
  s.column.width = 0.7F * height;
  s.column.header = 3.0F * 1.5F * height;
  // For a width of 0.003 the first value is 0.1515, so the sixth of the area takes over below an
  // area width of 0.909.
  s.column.legend_width = std::min(50.5F * s.column.width, s.area[0] / 6.0F);
}

float GRATIO(int item) {
  if (item != 1 && item != 2) SYSERR("GRATIO");
  return state().ratios[static_cast<std::size_t>(item - 1)];
}

void SCRSIZ(int item, float size) {
  if (item != 1 && item != 2) SYSERR("SCRSIZ");
  state().text_size[static_cast<std::size_t>(item - 1)] = size;
}

float GCRSIZ(int item) {
  if (item != 1 && item != 2) SYSERR("GCRSIZ");
  return state().text_size[static_cast<std::size_t>(item - 1)];
}

// Marks in an overview, view 2 or 9, the part that its partner, view 3 or 10, shows. Nothing is
// drawn unless the overview is shown and has the smaller factor.
void ZOMBOX() {
  const VimoState& s = state();
  const int overview = develop_mode() ? 9 : 2;
  const int partner = develop_mode() ? 10 : 3;
  const View& o = view(overview);
  const View& p = view(partner);
  if (!o.shown || p.factor == 0.0F || o.factor / p.factor >= 1.0F) return;
  Matrix4 inverse{};
  if (!invert_affine(p.matrix, inverse)) return;
  std::array<std::array<float, 2>, 4> corners{};
  const std::array<std::array<float, 2>, 4> rect = {
      {{p.rect[0], p.rect[1]}, {p.rect[0], p.rect[4]}, {p.rect[3], p.rect[4]}, {p.rect[3], p.rect[1]}}};
  for (std::size_t k = 0; k < 4; ++k) {
    // Each corner goes back into the model at depth 0, the plane that VWMAT lays through the model
    // centre, and then through the overview's matrix. Views rotated differently give a slanted
    // figure, hence four separate points.
    const std::array<float, 3> model = project(inverse, rect[k][0], rect[k][1], 0.0F);
    const std::array<float, 3> q = project(o.matrix, model[0], model[1], model[2]);
    corners[k] = {q[0], q[1]};
  }
  BGNPIC(kZoomBoxPicture);
  SETCOL(s.integers[7]);
  outline(corners, GPILTY(7));
  ENDPIC();
}

void VWLAYT(float a, float b) {
  VimoState& s = state();
  if (a > 3.0F) a = 1.0F;
  if (b > 3.0F) b = 1.0F;
  const float t = s.tolerance;
  s.area = {a, b};
  std::array<std::array<float, 6>, kViews> before{};
  for (int v = 1; v <= kViews; ++v) before[static_cast<std::size_t>(v - 1)] = view(v).rect;
  set_rect(view(1), a - b + t, t, a - t, b - t);
  set_rect(view(2), t, t, a / 2, a / 2);
  set_rect(view(3), a / 2, t, a - t, a / 2);
  set_rect(view(4), a - b, b / 2, a - b / 2, b - t);
  set_rect(view(5), a - b / 2, b / 2, a - t, b - t);
  set_rect(view(6), a - b, t, a - b / 2, b / 2);
  set_rect(view(7), a - b / 2, t, a - t, b / 2);
  for (int k = 8; k <= 10; ++k) view(k).rect = view(k - 7).rect;
  // A view whose rectangle moved is fitted and placed again; the others (a zoom among them) stay.
  for (int v = 1; v <= kViews; ++v) {
    View& w = view(v);
    if (w.rect == before[static_cast<std::size_t>(v - 1)]) continue;
    if (w.fit && w.scale > 0.0F) w.factor = std::min(width_of(w), height_of(w)) / w.scale;
    VWMAT(v);
  }
}

// The views that zoom together with k; unused places hold 0, which zoom_linked skips. A view
// outside the current mode's group zooms alone.
std::array<int, 3> linked_views(int k) {
  if (!develop_mode() && (k == 1 || k == 3 || k == 7)) return {1, 3, 7};
  if (develop_mode() && (k == 8 || k == 10)) return {8, 10, 0};
  return {k, 0, 0};
}

namespace {

// The zoom of the linked views of k by z, each view's contents moved by shift.
template <typename Shift>
void zoom_linked(int k, float z, Shift shift) {
  for (int v : linked_views(k)) {
    if (v == 0) continue;
    View& w = view(v);
    // The factor is kept in step with the matrix, so that GVWSCL and PLTSCL report the zoomed
    // scale.
    w.factor *= z;
    shift(w);
  }
}

}  // namespace

void ZOOMIN(int k, float size, float cx, float cy) {
  if (!is_view(k) || size <= 0.0F) return;
  const View& marked = view(k);
  // size is the side of the marked square in picture units, cx and cy its centre as fractions of
  // the rectangle. The smaller ratio keeps the whole square in view: a 0.7 by 0.5 rectangle and
  // size 0.25 give min(2.8, 2) = 2.
  const float z = std::min(width_of(marked) / size, height_of(marked) / size);
  zoom_linked(k, z, [&](View& w) {
    const std::array<float, 2> point = {w.rect[0] + width_of(w) * cx, w.rect[1] + height_of(w) * cy};
    const std::array<float, 3> centre = rect_centre(w);
    move_contents(w.matrix, point, z, {centre[0], centre[1]});
  });
}

void ZOOMOUT(int k, float size, float cx, float cy) {
  if (!is_view(k) || size <= 0.0F) return;
  const View& marked = view(k);
  // The reciprocal of ZOOMIN's ratio: 0.7 by 0.5 and size 0.25 give 0.5. The centre moves to the
  // marked point, so the same arguments undo a ZOOMIN, apart from rounding.
  const float z = std::max(size / width_of(marked), size / height_of(marked));
  zoom_linked(k, z, [&](View& w) {
    const std::array<float, 2> point = {w.rect[0] + width_of(w) * cx, w.rect[1] + height_of(w) * cy};
    const std::array<float, 3> centre = rect_centre(w);
    move_contents(w.matrix, {centre[0], centre[1]}, z, point);
  });
}

}  // namespace korval
