// Inside the PostScript driver: its state record and the routines its parts
// share (the order interpreter and output in postscript.cpp, the prolog in
// psprolog.cpp, text in pstext.cpp, markers, arcs, fills and pixels in
// psfigures.cpp). Nothing outside graphics/drivers/postscript/ includes it.
//
// Coordinates are device units of 1/300 inch. The polyline buffer keeps its
// points in tenths of a unit, as whole numbers, so the relative steps written
// are exact.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "graphics/drivers/drvbase.h"

namespace korval {

// What happened since the last drawn point.
enum class Moved { Clear, Set, TextContinues };

// Path modes of the polyline buffer.
inline constexpr int kPathNone = -1;
inline constexpr int kPathStart = 0;      // KoS first
inline constexpr int kPathContinue = 1;   // the current path goes on
inline constexpr int kPathRelative = 2;   // goes on after a relative move (KoR)
inline constexpr int kPolygonStart = 10;  // KoS, then KoP
inline constexpr int kPolygonContinue = 11;

inline constexpr int kPathBuffer = 100;
inline constexpr int kOutputLimit = 300;
inline constexpr int kFonts = 20;

// The driver's record, set up at the open.
struct PostScriptState {
  ByteOutput out;
  int column = 0;
  int pending = 0;
  // Page geometry (points) and the scale S (device units of the shorter side).
  bool showpage = true;
  bool rgb = false;
  bool landscape = true;
  int margin_x = 20;
  int margin_y = 25;
  int page_w = 0;
  int page_h = 0;
  int draw_w = 0;
  int draw_h = 0;
  double scale = 1.0;
  double raster = 2.0;  // device units per pixel of a pixel array
  // Mapping.
  Extents viewport;
  Extents window;
  Mapping mapping;
  bool valid = false;
  std::array<float, 6> reals{};
  // Points: current, arc end, arc centre.
  double cx = 0.0, cy = 0.0;
  double ex = 0.0, ey = 0.0;
  double bx = 0.0, by = 0.0;
  // The polyline buffer in tenths of a unit.
  std::array<std::int64_t, kPathBuffer> px{};
  std::array<std::int64_t, kPathBuffer> py{};
  int n = 0;
  int path_mode = kPathNone;
  long path_points = 0;
  std::int64_t last_x = 0, last_y = 0;
  Moved moved = Moved::Clear;
  bool stroke_pending = false;
  bool pixel_open = false;
  bool pixel_block = false;
  // Line attributes.
  int req_type = 1, cur_type = 999;
  double nominal = 1.5;
  double req_width = 1.5, cur_width = -1.0;
  double req_dash = 1.0, cur_dash = -1.0;
  int cap = 0, join = 0;
  double miter = 2.613;
  // Colour.
  int req_colour = 1, cur_colour = -1;
  int fill_limit = 24;
  // Fill areas and patterns 3-7.
  int fill_state = 0;
  double pminx = 0.0, pmaxx = 0.0, pminy = 0.0, pmaxy = 0.0;
  PatternStore patterns{3, 7, 1024};
  std::array<bool, 5> pattern_sent{};
  // Pixel blocks.
  int nx = 1;
  int row_fill = 0;
  long encoded = 0;  // encoded bytes since the last PsS
  // Text.
  int font = 0;
  int last_font = -1;
  std::array<bool, kFonts> font_defined{};
  int stroke_font = 2;
  double k1 = 0.7, k2 = 0.5, f = 0.0;
  double last_t = 0.0, last_h = 0.0, last_s = 0.0, last_angle = 0.0;
  double marker_size = 14.7;
  // The file's bounding box in device units, and the pages.
  double minx = 0.0, miny = 0.0, maxx = 0.0, maxy = 0.0;
  int pages = 0;
};

// The driver's record.
PostScriptState& ps();

// What stays from one open to the next: the colour table (0-15 reloaded at every open) and the
// fill-index high part.
struct PostScriptTables {
  std::array<std::array<int, 3>, 256> colours{};
  int high_part = 0;
};
PostScriptTables& ps_tables();

// ---- Output ----
// Appends one character.
inline void PSPUTC(int c) {
  PostScriptState& s = ps();
  s.out.put(c);
  s.column = c == '\n' ? 0 : s.column + 1;
}
// A line feed when the column exceeds n.
inline void PSNEWL(int n) {
  if (ps().column > n) PSPUTC('\n');
}
// Writes a text; "^" is a line break when the column is above 0.
void PSSTR(std::string_view text);
// Writes an integer (its lowest six digits) and a blank.
void PSINT(long long n);
// Writes a real with d decimals, trailing zeros dropped, and a blank.
void PSREAL(double v, int d);
// Writes a whole number of tenths as PSREAL with one decimal.
void PSTENTH(std::int64_t tenths);
// Writes a byte as two lower-case hexadecimal digits.
void PSHEX(int b);
// Writes the output buffer.
void PSFLSH();

// ---- Paths, attributes, pages ----
// Ends the open path: the buffer written and stroked, a pending arc stroked or a pixel save closed.
void PSENDP();
// Writes the polyline buffer as one batch of the path (close 1: stroked or filled, and ended).
void PSPATH(int close);
// Writes one attribute: 1 the colour, 2 the line type, 3 the line width.
void PSATTR(int what);
// The page control: v from 0 ends the page, 255 then writes the trailer, any other v starts a page.
void PSPAGE(int v);
// The direction of (dx, dy) in degrees, 0 to below 360.
double PSANGL(double dx, double dy);
// The bounding box takes a point.
void ps_box(double x, double y);

// ---- The other parts ----
// Writes the header comments and the prolog.
void PSPROL();
// A text order: the font defined and selected, the escaped string and its placement.
void PSTEXT(const Order& order);
// A marker of a type at the current point.
void PSMARK(int type);
// An arc or circle from the current point around the arc centre towards the arc end.
void PSARC(int direction);
// A fill-style order: opens a fill area of the style, or closes the open one.
void ps_fill_order(int value);
// A drawn point of an open fill area: a vertex.
void ps_fill_vertex(double x, double y);
// A piece of a user pattern's definition.
void PSPATC(const Order& order);
// A row of pixel values, alone or in a pixel block.
void PSIMAG(const Order& order);
// The start and the end of a pixel block; a row the end finds short is completed with the
// background (index 0), since the prolog's decoder reads nx pixels a row.
void ps_block_start(const Order& order);
void ps_block_end();
// The grey weight of a colour index.
int ps_grey(int index);

}  // namespace korval
