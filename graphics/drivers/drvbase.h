// The protocol every device driver speaks with the graphics core, and the
// parts of a driver that every driver shares.
//
// A driver is one entry routine that only the core's dispatcher calls, with a
// request code: 1 initialise, 2 execute the order in the order buffer, 3
// release, 4 the control request in the control word. Everything else passes
// through the driver interface block (graphics/core/drvblock.h), which the
// drivers number from 0: the device parameter words P0-P14, and the order
// buffer's words 0 (the return flag, which a driver never changes), 1 (the
// order length, counting the order word), 2 (the order word) and 3 on (the
// operands). Operands are read by the order length, up to the longest order
// the core builds (120 words from the order word on); a word beyond the length
// reads as 0.
//
// The order word: bits 0-3 the class, bits 4-7 the kind, the word shifted
// right by 8 (arithmetically) the value; class 10 takes bits 4-31 as its one
// operand, as the core writes it (the picture that begins, 1 to 268435455, or
// 0 the end), so that identifiers from 2^27 on do not read as negative.
// Order word 0, the core's probe whether a driver is loaded, changes nothing.
//
// The control letter is the control word's low six bits: '@' open, 'A' the
// capability answer, 'C' the hand-over of the pending status (and nothing
// else: a driver clears its surface at class 8 kind 4 and class 13 kind 0),
// 'G' complete all output, 'F', 'H', 'I' input and escapes, 'J' the text
// extent; 'B', 'D' and 'E' are the core's bookkeeping and are ignored.
//
// 'J' comes in the core's form: the status word is the number of characters,
// held one per word from the order word's place on; P0-P1 are the text's
// baseline vector (one character's advance) and P2-P3 its up vector, in
// normalised units; the driver answers two extent vectors in the same words,
// P0-P1 the whole text along the baseline and P2-P3 its height.
//
// Feature words at '@' (P2-P4): bit value 2 of the capability word P4 means
// that the driver draws stroke text itself from a character matrix (class 7
// kind 2); a driver without that order leaves the bit clear, or the core
// would hand it text that it drops.
//
// Fill patterns come in the core's layout (class 11 kind 2): the pattern's
// number, its rows, its columns, then its cells row by row, each a colour
// index; a definition longer than one order goes on in further orders whose
// first operand is the number + 256, followed by cells only. The definition
// is complete at rows x columns cells.
//
// ProtocolDriver is the whole order interpreter that the drivers without an
// order table of their own build on: the mapping, the points, the attributes,
// polylines of at most 200 points cut where their attributes change, polygon
// collection, circles and arcs, the save and restore of the state, and the
// control letters; a driver adds what it draws (the virtual hooks). The
// PostScript and plot-file drivers keep order tables of their own and use the
// shared parts below.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/core/drvblock.h"

namespace korval {

// ---- The block as the drivers number it ----

// The first word of a block field counted from 0, looked up by the field's name.
constexpr int first_word_from_zero(std::string_view field) {
  for (const BlockField& f : kBlockFields)
    if (f.name == field) return f.first_from_zero;
  return -1;
}

// Order-buffer words from 0: the order length, the order word and the first operand.
inline constexpr int kLengthWord = first_word_from_zero("order length");
inline constexpr int kOrderWord = first_word_from_zero("order word");
inline constexpr int kFirstOperand = first_word_from_zero("order parameters");

// The longest order the core builds, in words from the order word on.
inline constexpr int kLongestOrder = 120;

// One order as a driver reads it.
struct Order {
  std::int32_t word = 0;
  int cls = 0;                          // bits 0-3
  int kind = 0;                         // bits 4-7
  int value = 0;                        // the word shifted right by 8
  int operand = 0;                      // bits 4-31: class 10's one operand
  int length = 0;                       // words from the order word on, 1 to 120
  const std::int32_t* words = nullptr;  // the order buffer, numbered from 0

  // Order-buffer word n (from 0; 3 is the first operand) as an integer; 0 beyond the order.
  std::int32_t integer(int n) const { return n >= kOrderWord && n < kOrderWord + length ? words[n] : 0; }
  // Order-buffer word n as a real; 0 beyond the order.
  float real(int n) const { return real_of(integer(n)); }
  // The number of operands.
  int operands() const { return length - 1; }
};

// Decodes the order in the block's order buffer (the length held within 1 to 120).
Order read_order(const DriverBlock& block);

// The control letter of the block's control word ('@' to 'J' and beyond).
inline int control_letter(const DriverBlock& block) {
  return control_letter_of(block.control);
}

// 'A': copies min(N, table) capability words into the order buffer from the order word's place on
// (N the status word) and min(M, reals, max_reals) capability reals into R1 on (M = P1).
void answer_capabilities(DriverBlock& block, std::span<const std::int32_t> table,
                         std::span<const float> reals, int max_reals);

// 'C': the pending status into the status word; the pending status becomes 0.
void hand_over_status(DriverBlock& block, int& pending);

// The descriptor of a file driver's output at '@': open option 1 (P5), at least 1, or the option
// digit of the status word when that is larger.
inline int open_descriptor(const DriverBlock& block) {
  const int option = block.param[5] < 1 ? 1 : block.param[5];
  return (block.status & 127) > option ? block.status & 127 : option;
}

// The feature words at '@' into P2-P4.
void answer_features(DriverBlock& block, std::int32_t storage, std::int32_t second, std::int32_t capability);

// ---- Mapping ----

// A viewport or window as the set-up orders give it: x extent, x centre, y extent, y centre.
struct Extents {
  double width = 1.0;
  double centre_x = 0.5;
  double height = 1.0;
  double centre_y = 0.5;
};

// Reads the extents from operands 3-6 of a set-up order.
Extents read_extents(const Order& order);

// Set-up orders of kinds 8 and 9 (the viewport) and 10 and 11 (the window) into viewport or
// window; true for a window, which makes the driver compute its mapping.
bool set_extents(const Order& order, Extents& viewport, Extents& window);

// The mapping from normalised coordinates to device units: x * ax + bx, y * ay + by.
struct Mapping {
  double ax = 1.0;
  double bx = 0.0;
  double ay = 1.0;
  double by = 0.0;
  double x(double v) const { return v * ax + bx; }
  double y(double v) const { return v * ay + by; }
};

// S * (u + v * (x - c) / w) + offset in each axis, with sx and sy the device units of one
// normalised unit across and up; a window of no extent leaves the mapping as it was.
void compute_mapping(Mapping& mapping, const Extents& viewport, const Extents& window, double sx, double sy,
                     double offset);

// ---- Figures ----

// A point in device units.
struct DevicePoint {
  double x = 0.0;
  double y = 0.0;
};

// The direction from the origin to (dx, dy) in degrees, 0 to below 360; from 359.995 on, 0.
double direction_degrees(double dx, double dy);

// A circle or arc from the current position P around the centre B towards A.
struct ArcFigure {
  enum class Kind { None, Circle, Arc };
  Kind kind = Kind::None;
  double radius = 0.0;
  double start = 0.0;  // degrees, the direction of P from B
  double end = 0.0;    // degrees, the direction of A from B (start + 360 for a circle)
  double sweep = 0.0;  // end - start, into -360..0 clockwise and 0..360 counter-clockwise
};

// The arc rule: nothing when P lies within one unit of B in both coordinates; a circle when A lies
// within two units of P in both; else an arc, clockwise when value is not 0.
ArcFigure arc_rule(DevicePoint p, DevicePoint a, DevicePoint b, int value);

// ---- Colours and numbers ----

// Colour-table entries 0-15 (red, green, blue 0-255) as the colour drivers start with them.
inline constexpr std::array<std::array<int, 3>, 16> kDefaultColours = {{
    {255, 255, 255},
    {0, 0, 0},
    {255, 0, 0},
    {0, 255, 0},
    {0, 0, 255},
    {0, 255, 255},
    {255, 0, 255},
    {255, 255, 0},
    {219, 147, 112},
    {35, 107, 142},
    {255, 127, 0},
    {219, 112, 219},
    {204, 127, 50},
    {204, 50, 50},
    {142, 35, 107},
    {165, 42, 42},
}};

// The decimal digits of n into text, most significant first; their count (1 to 20).
inline int decimal_digits(unsigned long long n, char* text) {
  return static_cast<int>(std::to_chars(text, text + 20, n).ptr - text);
}

// A "-" for a negative v, then the decimal digits of its magnitude modulo modulus, into text (room
// for 21 characters); the end of what was written.
inline char* signed_digits(char* text, long long v, unsigned long long modulus) {
  if (v < 0) *text++ = '-';
  const unsigned long long magnitude =
      v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  return text + decimal_digits(magnitude % modulus, text);
}

// ---- Stroke markers ----

// A marker stroke on the 5 x 5 grid around the marker's point: bit 6 draws to the grid point (else
// moves), bits 3-5 its column, bits 0-2 its row.
constexpr std::uint8_t marker_move(int column, int row) {
  return static_cast<std::uint8_t>(column * 8 + row);
}
constexpr std::uint8_t marker_draw(int column, int row) {
  return static_cast<std::uint8_t>(64 + column * 8 + row);
}

// The strokes of one marker.
struct MarkerStrokes {
  std::array<std::uint8_t, 10> strokes;
  int count;
};

// Markers 0-8 as the drivers that draw them in strokes draw them.
inline constexpr std::array<MarkerStrokes, 9> kMarkerStrokes = {{
    {{marker_move(1, 1), marker_draw(1, 3), marker_draw(3, 3), marker_draw(3, 1), marker_draw(1, 1)},
     5},  // small square
    {{marker_move(0, 0), marker_draw(4, 0), marker_draw(2, 4), marker_draw(0, 0)}, 4},  // triangle
    {{marker_move(2, 0), marker_draw(4, 4), marker_draw(0, 4), marker_draw(2, 0)}, 4},  // inverted triangle
    {{marker_move(2, 0), marker_draw(2, 4), marker_move(0, 2), marker_draw(4, 2)}, 4},  // plus
    {{marker_move(0, 0), marker_draw(4, 4), marker_move(0, 4), marker_draw(4, 0)}, 4},  // cross
    {{marker_move(0, 0), marker_draw(4, 0), marker_draw(4, 4), marker_draw(0, 4), marker_draw(0, 0)},
     5},  // square
    {{marker_move(2, 0), marker_draw(4, 2), marker_draw(2, 4), marker_draw(0, 2), marker_draw(2, 0)},
     5},  // diamond
    {{marker_move(1, 0), marker_draw(3, 0), marker_draw(4, 1), marker_draw(4, 3), marker_draw(3, 4),
      marker_draw(1, 4), marker_draw(0, 3), marker_draw(0, 1), marker_draw(1, 0)},
     9},  // octagon
    {{marker_move(2, 0), marker_draw(2, 4), marker_move(0, 2), marker_draw(4, 2), marker_move(0, 0),
      marker_draw(4, 4), marker_move(0, 4), marker_draw(4, 0)},
     8},  // asterisk: the plus, then the cross
}};

// ---- Fill patterns ----

// One fill pattern: rows x columns cells, row by row, each a colour index.
struct FillPattern {
  int rows = 0;
  int columns = 0;
  int stored = 0;  // cells stored so far
  std::vector<std::uint8_t> cells;
  bool defined() const { return rows > 0 && columns > 0; }
  bool complete() const { return defined() && stored == rows * columns; }
};

// The patterns lowest to highest that pattern orders define, each of at most max_cells cells (its
// columns at most max_cells, its rows at most max_cells / columns).
class PatternStore {
 public:
  PatternStore(int lowest, int highest, int max_cells);

  // Takes one pattern order (class 11 kind 2); returns the pattern whose definition it began or
  // continued, 0 when it was ignored (a number outside the store, no rows or no columns, a
  // continuation of no definition under way). A cell above 255 becomes 1.
  int define(const Order& order);

  // Pattern number (nullptr outside the store).
  const FillPattern* pattern(int number) const;

  // Whether pattern number has rows and columns.
  bool defined(int number) const;

  // Forgets every pattern.
  void clear();

 private:
  int lowest_;
  int highest_;
  int max_cells_;
  int under_way_ = 0;  // the pattern whose definition goes on in the next piece, 0 none
  std::vector<FillPattern> patterns_;
};

// ---- Text extent ----

// A text-extent request in the core's form.
struct TextExtentRequest {
  int count = 0;                        // characters; 0 when the request asks nothing
  const std::int32_t* codes = nullptr;  // one per word
  double base_x = 0.0, base_y = 0.0;    // one character's advance
  double up_x = 0.0, up_y = 0.0;        // the up vector
};

// Reads a 'J' request (characters held within the order buffer's room).
TextExtentRequest read_text_extent(const DriverBlock& block);

// Answers it: P0-P1 = the baseline vector times advances (the text's length in characters'
// advances as the driver measures it), P2-P3 = the up vector times height.
void answer_text_extent(DriverBlock& block, const TextExtentRequest& request, double advances, double height);

// ---- Byte output ----

// A driver's byte-output buffer: bytes one per word, handed to DrvWrite whenever limit of them
// have gathered, on hand_over, and on flush, which also writes them through to the file (DrvFlush):
// a driver flushes where its output so far is complete ('G', the end of a drawing or a page, the
// release). Each driver has its own: two open devices never share one.
class ByteOutput {
 public:
  static constexpr int kCapacity = 1024;

  // Starts afresh on descriptor with limit bytes (1 to kCapacity) before each write; DrvWrite learns
  // again what the descriptor is.
  void start(int descriptor, int limit);
  // Appends one byte; a full buffer is written at once.
  void put(int byte) {
    buffer_[static_cast<std::size_t>(fill_++)] = byte;
    if (fill_ >= limit_) hand_over();
  }
  // Appends n characters, each as its entry of codes (the core's character-code table): the same
  // bytes and the same writes as a put of each.
  void put_codes(const char* text, int n, const std::array<int, 128>& codes) {
    if (fill_ + n < limit_) {
      std::int32_t* to = buffer_.data() + fill_;
      for (int i = 0; i < n; ++i) to[i] = codes[static_cast<unsigned char>(text[i]) & 127U];
      fill_ += n;
      return;
    }
    for (int i = 0; i < n; ++i) put(codes[static_cast<unsigned char>(text[i]) & 127U]);
  }
  // Hands what the buffer holds to DrvWrite.
  void hand_over();
  // Hands it over and writes everything held for the descriptor through to it.
  void flush();
  int descriptor() const { return descriptor_; }
  int fill() const { return fill_; }

 private:
  std::array<std::int32_t, kCapacity> buffer_{};
  int fill_ = 0;
  int limit_ = kCapacity;
  int descriptor_ = 1;
};

// ---- The generic driver ----

// Line and fill attributes as the protocol keeps them.
// The line width: 128 the normal width; class 8 kind 2 gives 0-255 (255 the widest), class 12 kind 2
// a multiple of the normal width f (2-6) as 128 * f.
struct DrawAttributes {
  int colour = 1;
  int line_type = 1;
  int line_width = 128;
  bool operator==(const DrawAttributes&) const = default;
};

// What the generic driver keeps between orders.
struct ProtocolState {
  int pending = 0;  // the pending status, handed over at 'C'
  Extents viewport;
  Extents window;
  Mapping mapping;
  double shorter_side = 1.0;  // S: device units of the shorter side
  double units_per_mm = 1.0;
  DevicePoint current;
  DevicePoint last_mapped;
  DevicePoint a;
  DevicePoint b;
  DrawAttributes attributes;
  int national = 2;
  int font = 0;
  double marker_size = 0.0;  // device units
  int bank = 0;
  double text_width_factor = 0.7;
  double text_height_factor = 0.5;
  double alignment = 0.0;
  int drawing_mode = 0;  // 0 normal, 1 erase, 2 highlight
  int highlight_colour = 1;
  bool highlight = false;
  bool drawing = false;
  int begin_operand = 0;
  // The pending polyline: its points and the attributes it was begun with.
  std::vector<DevicePoint> polyline;
  DrawAttributes polyline_attributes;
  bool pen_moved = true;
  // Polygon collection: the fill (1 solid, else a pattern number) and the vertices.
  bool polygon_mode = false;
  int polygon_fill = 0;
  std::vector<DevicePoint> polygon;
};

// The state that class 13 kind 2 saves and restores.
struct SavedAttributes {
  DevicePoint current;
  DrawAttributes attributes;
  double marker_size = 0.0;
  double text_height_factor = 0.5;
  int font = 0;
  int national = 2;
};

// The generic driver: the order interpreter and control letters of the protocol over the hooks a
// driver fills in. One object per driver; the driver's entry calls entry().
class ProtocolDriver {
 public:
  static constexpr int kPolylinePoints = 200;
  static constexpr int kPolygonVertices = 10000;

  virtual ~ProtocolDriver() = default;

  // The driver entry: request 1 initialise, 2 the order, 3 release, 4 the control letter.
  void entry(int request);

  const ProtocolState& state() const { return state_; }

 protected:
  ProtocolDriver();

  // ---- What a driver supplies ----
  // At '@', after the reset: takes its options, prepares its output, sets shorter_side (and
  // units_per_mm), and answers its feature words.
  virtual void open(DriverBlock& block) = 0;
  // Request 1 and request 3.
  virtual void initialise() {}
  virtual void release() {}
  // Its capability words and reals for 'A', refreshed just before the copy, and how many reals.
  virtual std::span<const std::int32_t> capability_words() { return {}; }
  virtual std::span<const float> capability_reals() { return {}; }
  virtual int max_capability_reals() const { return 6; }
  // The highest colour index.
  virtual int highest_colour() const { return 255; }
  // Drawing: a polyline of at least two points, a filled polygon, a marker, a circle or arc, a
  // text (n characters from P towards A, up to B), a row of pixels, colour-table entries.
  virtual void draw_polyline(std::span<const DevicePoint> /*points*/, const DrawAttributes& /*attributes*/) {}
  virtual void fill_polygon(std::span<const DevicePoint> /*vertices*/, int /*fill*/) {}
  virtual void draw_marker(int /*type*/, DevicePoint /*at*/) {}
  virtual void draw_arc(DevicePoint /*centre*/, const ArcFigure& /*figure*/) {}
  virtual void draw_text(std::span<const int> /*codes*/, DevicePoint /*p*/, DevicePoint /*a*/,
                         DevicePoint /*b*/) {}
  virtual void draw_pixels(int /*x*/, int /*y*/, std::span<const int> /*colours*/) {}
  virtual void set_colour_table(int /*first*/, std::span<const std::int32_t> /*triples*/) {}
  // Whether fill pattern number (value - 127 + 128 * bank) exists.
  virtual bool pattern_exists(int /*number*/) const { return false; }
  virtual void define_pattern(const Order& /*order*/) {}
  // Clearing the surface (class 8 kind 4 below 255, class 13 kind 0), closing the device's windows
  // (class 8 kind 4 from 255), a device-window order (class 2).
  virtual void clear_surface(int /*value*/) {}
  virtual void close_windows() {}
  virtual void device_window(const Order& /*order*/) {}
  // Drawing begins (class 10 from 1) and ends; 'G' after the pending figures are out.
  virtual void begin_drawing() {}
  virtual void end_drawing() {}
  virtual void flush_output() {}
  // Letters 'F', 'H', 'I' and 'J'.
  virtual void input_request(DriverBlock& /*block*/, int /*letter*/) {}

  // ---- What a driver may call ----
  // Outputs the pending polyline or polygon.
  void complete_output();
  // The colour index the drawing mode draws colour with.
  int effective_colour(int colour) const;
  ProtocolState& st() { return state_; }

 private:
  void control(DriverBlock& block);
  void execute(const Order& order);
  void set_up(const Order& order);
  void point(const Order& order);
  void attribute(const Order& order);
  void colour_order(const Order& order);
  void class12(const Order& order);
  void class13(const Order& order);
  void draw_to(DevicePoint p);
  void polygon_order(int value);
  void arc_order(int value);
  void begin(int operand);
  void reset();

  ProtocolState state_;
  SavedAttributes saved_;
};

}  // namespace korval
