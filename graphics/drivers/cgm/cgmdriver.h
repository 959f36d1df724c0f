// Inside the CGM driver: its state record and the routines its parts share
// (the entry, the metafile and picture structure and the order interpreter in
// cgm.cpp, the element and parameter encoders and the output buffer in
// cgmencode.cpp, the primitives in cgmprims.cpp, text in cgmtext.cpp).
// Nothing outside graphics/drivers/cgm/ includes it.
//
// Coordinates are VDC reals: centimetres for a metric picture. Every encoder
// switches on the encoding: 2 character, 3 binary, 4 clear text.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/drivers/drvbase.h"

namespace korval {

inline constexpr int kCharacterEncoding = 2;
inline constexpr int kBinaryEncoding = 3;
inline constexpr int kClearTextEncoding = 4;

inline constexpr int kCgmLinePoints = 128;       // the polyline buffer
inline constexpr int kCgmPolygonPoints = 10000;  // the most vertices the core sends
inline constexpr int kCgmFlushAt = 288;          // the output buffer is written beyond this
inline constexpr int kCgmBufferBytes = 1024;     // room for the largest element started below it
inline constexpr int kCgmGenerated = 24;         // generated patterns 9-32
inline constexpr int kCgmColours = 256;

// The attributes written on change, by their six-letter names.
enum class CgmAttr {
  IPLTYP,
  CLWIDT,
  IPLCOL,
  IMKTYP,
  CMARSZ,
  IMKCOL,
  IFONTC,
  ILANGC,
  ITXCOL,
  IFAIS,
  IFACI,
  IHTCH,
  IPATT
};
inline constexpr int kCgmAttrCount = 13;

using Rgb = std::array<int, 3>;

// The driver's record, reset at every open.
struct CgmState {
  int encoding = kCharacterEncoding;
  bool metric = false;
  double width = 1.42, height = 1.0;
  double unit = 1.0;  // the shorter side
  int res_x = 512, res_y = 512;
  double step_x = 1.0 / 512, step_y = 1.0 / 512;
  bool extent = true;
  int channel = 1;
  int pending = 0;
  int io_status = 0;  // clear text: the first failed write of the unit
  // The metafile and its pictures.
  int pictures = 0;
  bool picture_open = false;
  bool ended = false;  // END METAFILE written: nothing more goes out
  Rgb background{};
  std::array<Rgb, kCgmColours> colours{};
  std::array<bool, kCgmColours> colour_set{};  // differs from the metafile's defaults
  std::array<Rgb, 8> defaults{};
  // The mapping.
  Extents viewport;
  Extents window;
  Mapping mapping;
  bool mapping_set = false;
  // Points: the current point, the pen position, the kind-5 and kind-9 points.
  DevicePoint current, pen, point5, point9;
  int pen_up = 2;  // 2 after a move or a written buffer, 0 after a draw
  // The polyline buffer, and the polygon being collected.
  std::array<DevicePoint, kCgmLinePoints> line{};
  int line_count = 0;
  bool polygon = false;
  std::vector<DevicePoint> vertices;
  bool point_mode = false;
  // Requested attributes.
  int line_type = 1;
  double line_width = 1.0;
  int colour = 1;
  double marker_size = 0.3;
  int charset = 2;      // the character set index of the open
  int req_charset = 2;  // class 8 kind 12
  int req_font = 1;     // class 8 kind 13, value + 1
  // Written attributes, reset at each BEGIN PICTURE.
  std::array<double, kCgmAttrCount> written{};
  double written_height = -1.0, written_spacing = 0.0, written_expansion = 1.0;
  std::array<double, 4> written_orientation = {0.0, 1.0, 1.0, 0.0};
  // Fills: class 12 kind 1, the patterns of the orders (3-10) and the generated ones (9-32).
  int high_part = 0;
  int hatch_selector = 0;
  PatternStore patterns{3, 10, 1024};
  std::array<bool, 8> pattern_written{};       // codes 3-10, in this picture
  std::array<int, kCgmGenerated> generated{};  // the colour pair + 1 of this picture, 0 none
  double size_x = -1.0, size_y = -1.0;         // the last PATTERN SIZE written
  // Text.
  double width_factor = 0.7, height_factor = 0.5;
  // The output buffer (binary and character) and the element under way.
  std::array<std::int32_t, kCgmBufferBytes> buffer{};
  int count = 0;
  long long written_bytes = 0;  // bytes already handed to DrvWrite
  int head = 0;                 // binary: the element's head and parameters in the buffer
  int params = 0;
  bool closed = true;
  int el_class = 0, el_id = 0;
  bool in_defaults = false;
  int defaults_head = 0, defaults_params = 0;
  std::string text;  // clear text: the line being built
  std::array<float, 7> reals{};

  CgmState() { vertices.reserve(kCgmPolygonPoints); }
};

// The driver's record.
CgmState& cgm();

// ---- Metafile, pictures, attributes (cgm.cpp) ----
// Ends an open picture; 255 ends the metafile, any other code begins the next picture.
void CGMPIC(int code);
// Writes BEGIN METAFILE and the metafile descriptor with its defaults.
void CGMDSC(int scheme);
// The order interpreter.
void CGMORD();
// Writes one attribute element when value differs from the value last written.
void CGMATR(CgmAttr name, double value);

// ---- Encodings and the output buffer (cgmencode.cpp) ----
// Starts an element; (1, 12) begins the metafile defaults replacement, and again ends it.
void CGMELS(int cls, int id);
// Ends the element started last.
void CGMELE();
// Starts an element of bytes parameter bytes in the binary encoding, its head complete at once
// (several partitions beyond 32767 bytes); any other encoding starts it as CGMELS.
void cgm_known(int cls, int id, long long bytes);
// Binary: the control word of the partition after this one, of bytes bytes (more follow when last
// is false).
void cgm_partition(long long bytes, bool last);
// n integers (indices, colour indices and enumerated values too).
void CGMINT(const int* values, int n);
inline void cgm_int(int value) {
  CGMINT(&value, 1);
}
// One real (a VDC value too).
void CGMREA(double value);
// One direct colour, components 0-255.
void CGMCLR(int r, int g, int b);
// One point.
void CGMPNT(DevicePoint p);
// A point list: the character encoding writes the points after the first as displacements.
void cgm_points(std::span<const DevicePoint> points);
// A string; the character encoding drops C0 codes, clear text doubles '"'.
void cgm_string(std::string_view s);
// An enumerated value: clear text writes the keyword, the others the number.
void cgm_enum(std::string_view keyword, int value);
// The scale factor of SCALING MODE: binary always as a 32-bit floating-point number.
void cgm_scale_factor(double value);
// Appends one byte to the output buffer (binary and character).
void cgm_put(int byte);
// Hands the output buffer to DrvWrite (binary and character).
void cgm_hand_over();
// Writes the output buffer through to the file: binary and character hand it over and flush the
// descriptor (DrvFlush), clear text hands its lines to the file.
void cgm_flush();
// Writes the output buffer when it holds more than the flush threshold (in the middle of an
// element whose head is complete).
void cgm_threshold();

// ---- Primitives (cgmprims.cpp) ----
// A draw to the point.
void cgm_draw(DevicePoint p);
// Writes the buffered polyline, or the collected polygon.
void CGMPLF();
// Writes a pending polyline of more than one point.
void cgm_pending();
// A marker of type value at the pen position.
void cgm_marker(int value);
// Fill begin (value above 0) or end.
void cgm_fill(int value);
// A circle or arc around the kind-9 point.
void CGMARC(int code);
// COLOUR TABLE from start of n colours (triples of words).
void CGMCTB(int start, const std::int32_t* rgb, int n);
// A pattern definition of the core's layout.
void CGMPTB(const Order& order);
// The generated pattern t (1-24) in colours a and b.
void CGMPGN(int t, int a, int b);
// A CELL ARRAY of one row of pixels.
void CGMCEL(const Order& order);
// The colour-table entries that differ from the metafile's defaults, at a picture's begin.
void cgm_restore_colours();

// ---- Text (cgmtext.cpp) ----
// A text order of n characters.
void CGMTXT(const Order& order, int n);
// Writes the TEXT element of n characters.
void CGMSTR(std::span<const int> chars, int& n);

}  // namespace korval
