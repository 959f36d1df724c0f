// Inside the SVG driver: its state record and the routines its two parts
// share (output, numbers, documents, paths and orders in svg.cpp; text,
// markers, fills and arcs in svgfigures.cpp). Nothing outside
// graphics/drivers/svg/ includes it.
//
// Points are kept in device units with y up (the mapping's result); what is
// written is in SVG user units with y down: x rounded, and Hv minus y rounded.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/drivers/drvbase.h"

namespace korval {

inline constexpr int kSvgOutputLimit = 280;
inline constexpr int kSvgPolyline = 100;       // points of a polyline before it is written
inline constexpr int kSvgElementPoints = 500;  // points of a path element before it is closed
inline constexpr int kSvgFaces = 20;
inline constexpr int kSvgDefinedCodes = 16384;  // pattern and gradient codes kept in the bitset

// A point in user units, y down.
struct SvgPoint {
  int x = 0;
  int y = 0;
  bool operator==(const SvgPoint&) const = default;
};

// The text state an open text element was written with.
struct SvgTextState {
  double angle = 0.0, skew = 0.0, scale = 1.0, font_size = 0.0, width_factor = 0.7;
  int face = 0;
};

// The driver's record, set up at the open.
struct SvgState {
  ByteOutput out;
  int line = 0;  // characters on the current output line
  int unit = 1;
  bool owns = false;
  std::string stem;         // the own file's name without ".svg"
  std::size_t varying = 0;  // the position of the character that advances
  char varying_start = '0';
  int pending = 0;
  std::string title;
  int documents = 0;
  bool new_document = true;  // opened or cleared since the last picture
  bool group_open = false;
  // The page.
  double page_w = 150.0, page_h = 150.0;
  double k = 1.0;  // user units per millimetre
  int view_w = 8191, view_h = 8191;
  std::array<float, 6> reals{};
  // Mapping.
  Extents viewport;
  Extents window;
  Mapping mapping;
  bool valid = false;
  DevicePoint current, a, b;
  // Attributes.
  int colour = 1;
  std::array<std::array<int, 3>, 256> table{};
  int background = 0;
  int style = 1;
  double standard = 1.0;
  double width = 1.0;
  double dash = 1.0;
  int cap = 0, join = 0;
  double miter = 4.0;
  double marker_size = 0.0;
  double cell = 1.0;
  int national = 2;
  int face = 0;
  double alignment = 0.0;
  double glyph_width = 0.7, glyph_height = 0.5;
  int fill = 0;  // the fill code under way, 0 none
  int high = 0;  // class 12 kind 1's high part
  // The polyline under way and the open element.
  std::array<SvgPoint, kSvgPolyline> poly{};
  int n = 0;
  bool continues = false;  // the polyline's first point is the pen's place in the open path
  bool moved = true;
  bool element_open = false;
  bool path_started = false;  // the open element's path data has its "M"
  SvgPoint pen;               // where the path data stands
  int element_points = 0;
  bool text_open = false;
  SvgTextState text;
  DevicePoint text_end;
  // Patterns and gradients defined in the current document.
  std::bitset<kSvgDefinedCodes> defined;
  std::vector<int> defined_beyond;
};

// The driver's record.
SvgState& svg();

// ---- Output and numbers ----
// Appends a literal; "^" is a line end (only after something on the line).
void SVGLIT(std::string_view text);
// An integer: "-" for a negative value, then its lowest six digits.
void SVGINT(long long v);
// A real with d decimals (0-3), rounded by half a unit of the last decimal (0: cut), trailing zeros
// dropped.
void SVGREA(double v, int d);
// A colour-table entry: "\"#rrggbb\"".
void SVGCOL(int index);
// A character reference "&#code;".
void SVGREF(int code);
// Text content: references for & < > " and every code from 127, C0 codes but TAB and LF dropped;
// with line_ends, "^" is a line end.
void svg_text(std::string_view text, bool line_ends);
// A line end when the current line is longer than n characters.
void svg_break(int n);
// Writes the buffer.
void svg_flush();

// ---- Paths ----
// Closes pending output: the polyline written and its element closed, an open element or text
// closed.
void SVGCLS();
// A point in user units.
SvgPoint svg_point(DevicePoint p);
// The path data begins at p: a new element's head and "M", the open element's "M", or an "m" step.
void svg_begin_path(SvgPoint p);
// An "m" step of path data from the pen to p.
void svg_move(SvgPoint p);
// One step of path data from the pen to p.
void svg_step(SvgPoint p);
// Closes an open element ("\" />").
void svg_close_element();
// Closes an open text.
void svg_close_text();
// Writes the polyline under way into the path (it stays the path's last subpath).
void SVGPTH();
// Writes the polyline under way at a new start (a draw after a move, an arc): the element stays
// open for the next subpath up to 500 points outside dots, else it is closed; a polyline of less
// than two points closes an open element or text.
void svg_end_subpath();

// ---- The other parts ----
// Starts a document (value 255: ends the last).
void SVGDOC(int value);
// A text order.
void SVGTXT(const Order& order);
// A marker of a type at the current point.
void SVGMRK(int type);
// A fill-style order: opens a fill, or ends the one under way.
void SVGFIL(int value);
// The head of the fill's path element ("<path fill=... stroke=... d=\""), its pattern or gradient
// defined first when the document has not got it.
void svg_fill_element();
// An arc or circle from the current point around B to A.
void SVGARC(int direction);
// The extent factor of the current face.
double svg_extent_factor();

}  // namespace korval
