// Polygons: POLY and POLY3 draw a closed polygon with a fill type.
//
// Fill types 1 and 2 are interiors the device fills itself: the outline goes
// through the output pipeline (graphics/core/lines.h) between two fill-style
// orders (class 8 subtype 11, the fill type, then 0). Fill types 3 and up are
// hatches or patterns. A type of 128 or more carries a high part, (type -
// 128) / 128, and stands for 128 + type mod 128. The fill mode in use is the
// one PITYP chose, or with the automatic mode (0) a pattern when the device
// prefers patterns (capability bit value 32) and a hatch otherwise; the
// class-12 order (subtype 1, value mode + 4 * high part) tells the device.
//
// The fill sub-style says who fills: 0 the device (the fill type goes out as
// for an interior, after the definition of a library type 3-10 the device
// does not hold yet); 1 and 3 the library in the window plane; 2 the library
// in the polygon's own plane. Only the hidden-line module changes it. A
// library fill goes to a device that fills itself when it can (patterns:
// capability bit value 8 and the type not above count A, its highest pattern
// type; hatches: bit value 16 and the type not above count B, its highest
// hatch type): the definition, then the vertices as point orders between the
// fill-style orders. Otherwise the library hatches
// (HATFIL: lines at the type's angle through the reference point, spaced by
// the hatch spacing, between the crossings of each line taken in pairs; a
// vertex on a line counts once) or patterns (PATFIL: the polygon scan-
// converted in the device's pixels, each pixel taking the colour index of its
// cell of the type's tile, every row's spans sent as runs, class 11 subtype
// 6). A pattern on a device with none of the capability bit values 2, 4 and 8
// (none of 2 and 4 for the polygon's plane) is filled as type 2.
//
// With clipping on, the polygon is clipped as a polygon in homogeneous
// coordinates (POLCLP), so the fill stays closed along the window's edges. The
// polygon is collected in window coordinates, at most 10000 vertices (error
// 512, message 051: the polygon is closed there); while hidden-line collection
// is on it is handed to the hidden-line module before it is filled, and the
// library hatch hands over its angle and spacing.
//
// A polygon the library cannot fill (no plane for its own-plane fill: error
// 522, message 052; a singular transformation for it: 502, message 050; a
// vertex that is not finite: 542, message 054) is reported once and drawn as
// its outline, unfilled. A driver that answers no pixel size for a pattern
// gets fill type 2.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/core/transform.h"

namespace korval {

// Routine numbers.
inline constexpr int kPoly3Routine = 132;
inline constexpr int kPolyRoutine = 134;
inline constexpr int kHtcdefRoutine = 210;
inline constexpr int kPitypRoutine = 211;
inline constexpr int kPisizRoutine = 212;
inline constexpr int kPirefRoutine = 213;

// The most vertices of a polygon, given or clipped.
inline constexpr int kPolygonVertices = 10000;

// The library fill types.
inline constexpr int kFirstLibraryType = 3;
inline constexpr int kLastLibraryType = 10;
inline constexpr int kLibraryTypes = kLastLibraryType - kFirstLibraryType + 1;

// The most colour indexes in one pattern run, and cell words after the type, rows and columns of a
// pattern definition's first order (a further order: 118 after its type word).
inline constexpr int kRunIndexes = 117;
inline constexpr int kFirstPatternCells = 116;
inline constexpr int kFurtherPatternCells = 118;

// The polygon state.
struct PolygonState {
  int fill_mode = 0;            // 0 automatic, 1 hatch, 2 pattern (PITYP)
  int sub_style = 1;            // 0 the device fills, 1 and 3 the window plane, 2 the polygon's plane
  int edge_colour = -1;         // colour index of the outline drawn after a fill, -1 none
  float pattern_width = 0.01F;  // a pattern tile's size in the polygon's plane (PISIZ)
  float pattern_height = 0.01F;
  float hatch_spacing = 0.01F;
  std::array<float, 2> reference{};  // the point hatch lines and pattern tiles go through (PIREF)
  int fill_type = 0;                 // the fill type of the polygon being drawn
  std::array<float, kLibraryTypes> hatch_angles{};  // radians, of the library types 3-10 (HTCDEF)
};

// The polygon state (module state of the polygon routines).
PolygonState& polygon_state();

// Draws the closed polygon (x[i], y[i], z[i]), n of them (3-10000, argument 4), with a fill type
// (argument 5: 1-127, or 1-8191 with sub-style 0) (routine 132, entry state 0).
void POLY3(std::span<const float> x, std::span<const float> y, std::span<const float> z, int n,
           int fill_type);

// POLY3 at the current z (routine 134; n argument 3, the fill type argument 4).
void POLY(std::span<const float> x, std::span<const float> y, int n, int fill_type);

// Gives hatch type 3-127 (argument 1) an angle in radians (routine 210, entry state 1): types 11 and
// up are device hatches, defined on the device at once; types 3-10 are the library's, which every
// device then gets again.
void HTCDEF(int type, float angle);

// The fill mode 0-2 (routine 211, entry state 1).
void PITYP(int mode);

// The pattern width and height and the hatch spacing, in window units (routine 212); each is taken
// only when it exceeds the window's tolerance.
void PISIZ(float width, float height, float spacing);

// The reference point of hatch lines and pattern tiles (routine 213).
void PIREF(float x, float y);

// The polygon driver: draws and fills the polygon, its arguments checked; z empty: the current z.
void POLOUT(std::span<const float> x, std::span<const float> y, std::span<const float> z, int n,
            int fill_type);

// The polygon clipper: takes one homogeneous point (already through T) and appends what passes every
// face of the window (4 faces for a window of two axes, else 6) to out; last closes every face.
void POLCLP(const Point4& p, bool last, std::vector<Point4>& out);

// Sends the definition of library type 3-10 to the current device, a hatch (class 11 subtype 3) or a
// pattern (subtype 2), and marks it held by the device's slot.
void FILDEF(int type, bool hatch);

// Sends a pattern definition: the type, rows and columns and the cells row by row, at most 116
// cells in the first order and 118 in each further one, whose type word is the type + 256.
void send_pattern(int type, int rows, int columns, std::span<const int> cells);

// Hatches the collected polygon (window coordinates) with a fill type: on the device when it
// hatches that type itself, else by the library.
void HATFIL(std::span<const std::array<float, 3>> vertices, int fill_type);

// Fills the collected polygon with a fill type's pattern: on the device when it fills that type
// itself, else by the library in the device's pixels.
void PATFIL(std::span<const std::array<float, 3>> vertices, int fill_type);

// Sends one pixel row's span from pixel (x, y) as runs of at most 117 colour indexes.
void PATSPN(int x, int y, std::span<const int> indexes);

// The hidden-line module's collectors: a polygon in window coordinates with its fill type, before it
// is filled; the hatch angle (radians) and spacing (window units) of the polygon just handed over.
using HiddenLinePolygon = void (*)(std::span<const std::array<float, 3>> vertices, int fill_type);
using HiddenLineHatch = void (*)(float angle, float spacing);
void set_hidden_line_polygon(HiddenLinePolygon collect);
void set_hidden_line_hatch(HiddenLineHatch collect);

// Start-up values (run by the library's initialisation); the hooks stay.
void start_polygons();

// Everything back to its load state, the hooks removed; for tests.
void reset_polygons();

}  // namespace korval
