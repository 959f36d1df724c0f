// Views: a picture shows the model in one, two or four views side by side on
// the current device.
//
// Ten view records: 1 the one-view layout, 2 and 3 the two-view layout (2 an
// overview of 3), 4 to 7 the four-view layout, 8 to 10 develop mode (as 1, 2,
// 3). SETCTB shows the layout of its count: views 1; 2 and 3; or 4 to 7 (any
// other count: views 1 to n), the k-th eye direction going to the k-th view of
// the layout, and view 1 always getting the first, for view 1 holds the centre
// and scale every view shares. The rectangles come from the device's picture
// area (VWLAYT), in picture units: the device's shorter side is 1, and KOLP's
// window and viewport are both set to a rectangle in these units, so a view
// point is a window point.
//
// Each view has an eye direction, a rotation R (rows: screen right, screen
// up, depth; AXONY), the shared centre c and scale s (a model length), its
// own factor f, and the viewing matrix M = T(rectangle centre) S(f) R T(-c),
// which takes a model point to view coordinates. Matrices are 4 x 4 in column
// order, as KOLP keeps them. A view marked to fit gets f = (its rectangle's
// smaller side) / s at each SCLTRN. Zoom moves the contents of a view (and of
// the views linked with it: 1, 3 and 7; in develop mode 8 and 10) into or out
// of a marked square by changing M directly.
//
// The picture set-up runs in this order when a drawing clears the picture:
// PICCLR, PICVWS, PICFRM, TXTPOS, PICAXS. Frames, the axis cross and the zoom
// box are pictures 2, 3 and 5 (the segment numbers of picture kinds 2, 1 and
// 3 of picture/picks.h).
#pragma once

#include <array>

#include "graphics/core/transform.h"

namespace korval {

// A 3 x 3 rotation in column order.
using Rotation3 = std::array<float, 9>;

// The number of views.
int GNVIEW();

// Sets view v's eye direction and up-axis code, builds its rotation (AXONY) and matrix (VWMAT).
void VWEYE(int v, const std::array<float, 3>& eye, int up_axis);

// View v's eye direction.
void VWGEYE(int v, std::array<float, 3>& eye);

// The rotation of an eye direction with up-axis code 1, 2, 3 (+x, +y, +z; negative for the negative
// axis): rows u (screen right), v (screen up), w (depth). A direction not longer than the tolerance
// gives message -2001 (severity 1) and leaves r; a code outside stops naming "AXONY".
void AXONY(const std::array<float, 3>& eye, float tolerance, int up_axis, Matrix4& r);

// Rebuilds view v's matrix M = T(rectangle centre) S(f) R T(-c).
void VWMAT(int v);

// Sets the centre and scale: view 1 takes them, another view takes view 1's (a view 1 scale of 0 or
// less stops naming "SCLTRN"); a view marked to fit gets its factor; then VWMAT.
void SCLTRN(float scale, const std::array<float, 3>& centre, int v);

// f = length / view v's scale; a scale of 0 or less stops naming "CMPSCL".
void CMPSCL(float length, int v);

// Sets the picture tolerances from the larger side of view 1's rectangle (0 or less stops naming
// "SCLPIC").
void SCLPIC();

// View v's scale and centre; v outside 1 to the number of views stops naming "GSPHRE".
void GSPHRE(int v, float& scale, std::array<float, 3>& centre);

// View v's factor.
void GVWSCL(int v, float& factor);

// Marks view v to fit (or not).
void SVWFIT(int v, bool fit);

// Whether view v is marked to fit.
bool GVWFIT(int v);

// Sets the zoomed flag.
void SETZOM(bool zoomed);

// The zoomed flag.
bool GETZOM();

// Sets the element-fill flag.
void SETFIL(bool fill);

// The element-fill flag.
bool GELFIL();

// Turns view v: R = R x rotation about the model axes, else rotation x R; then VWMAT.
void VWROT(int v, const Rotation3& rotation, bool model_axes);

// Sets view v's matrix.
void VWSMAT(int v, const Matrix4& matrix);

// The rotation about axis 1, 2 or 3 (any other: 1) by angle degrees; the angle is left in radians.
void ROTMAT(int axis, float& angle, Rotation3& rotation);

// Moves view v's contents into rectangle (xmin, xmax, ymin, ymax), scaled by its width over the
// view's and by factor; the rectangle becomes the view's. previous gets the matrix before.
void VWZOOM(const std::array<float, 4>& rectangle, float factor, int v, Matrix4& previous);

// Sets view v's pen position (x, y) and real setting 6.
void VWPOS(float x, float y, float value, int v);

// Widens the model extent (and the picture-element box being collected) by a model point.
void EXTADD(float x, float y, float z);

// From the model extent, when known: centre its centre, scale 1.1 x its diagonal, every view fitted
// with SCLTRN (view 1 first); the rescale request cleared.
void RESCAL();

// True when the box's eight corners, through any shown view's matrix, overlap KOLP's window.
bool BOXVIS(const std::array<float, 3>& maximum, const std::array<float, 3>& minimum);

// The plot scale: z = device scale x f x length / reference length; when the picture is not zoomed,
// view v is marked to fit and z < 0.1: scale = 1/z rounded up to a nice number, factor = (1/z) /
// scale, status 0; else scale = z, factor 1, status -1.
void PLTSCL(float length, float reference, int v, int& status, float& scale, float& factor);

// The picture set-up, first step: the device cleared, a type-1 colour map emptied, the segment
// numbering at 100, the text column laid out, the pickable-segment index emptied.
void PICCLR();

// Counts the shown views; in develop mode four are refused (-1004, severity 3, status -1).
void PICVWS(int& status);

// Picture 2: each shown view's frame in the colour and line type of picture element 5.
void PICFRM();

// Every view's pen position 6 % of its width and height inside its lower-left corner.
void TXTPOS();

// Picture 3: the axis cross in each shown view, in the colour of picture element 6.
void PICAXS();

// Lays out the text column left of the views.
void TXTCOL();

// The layout ratios: 1 gives 0.5, 2 gives 0.7; any other stops naming "GRATIO".
float GRATIO(int item);

// Keeps the text width (1) or height (2); any other stops naming "SCRSIZ".
void SCRSIZ(int item, float size);

// The text width (1) or height (2); any other stops naming "GCRSIZ".
float GCRSIZ(int item);

// Picture 5: the zoomed area of view 3 (10) drawn in view 2 (9) when 2 (9) is shown and zoomed out
// against it.
void ZOMBOX();

// The layouts of the ten views for a picture area of width a and height b (each taken as 1 above 3).
void VWLAYT(float a, float b);

// Zoom into the square of side size (picture units) centred at (cx, cy) (0-1 within view k).
void ZOOMIN(int k, float size, float cx, float cy);

// Zoom out of view k so that its contents fit into that square.
void ZOOMOUT(int k, float size, float cx, float cy);

// The views linked with view k for zoom and rescaling: 1, 3, 7; in develop mode 8, 10; else k.
std::array<int, 3> linked_views(int k);

}  // namespace korval
