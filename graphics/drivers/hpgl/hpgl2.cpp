#include "graphics/drivers/hpgl/hpgl2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "graphics/drivers/drvbase.h"
#include "graphics/drivers/hpgl/hpglout.h"

namespace korval {

namespace {

// Shading levels (percent) of the hatch fills 128 up, by level.
constexpr std::array<int, 7> kShadings = {2, 5, 15, 30, 40, 60, 90};

// Line-type pattern characters by the line type's last digit (0-2: solid).
constexpr std::array<char, 10> kPatternCharacters = {0, 0, 0, '1', '2', '5', '3', '4', '6', '8'};

// Symbol sets by symbol-set index 0-12.
constexpr std::array<int, 13> kSymbolSets = {0, 21, 4, 19, 39, 38, 37, 9, 83, 21, 4, 19, 0};

// Fonts by font index 0-7: typeface, stroke weight, posture (index 7 spaced fixed, the others
// proportionally).
struct Font {
  int typeface, weight, posture;
};
constexpr std::array<Font, 8> kFonts = {
    {{48, 0, 0}, {52, 0, 0}, {5, 0, 0}, {5, 0, 1}, {52, 3, 0}, {101, 0, 0}, {5, 3, 0}, {3, 0, 0}}};

// The symbol-set index of the open (the low byte of P1 as the core sends it).
constexpr int kOpenSymbolSet = 2;

// The driver's record, reset at the open.
struct Hpgl2 {
  HpglWriter out;
  bool pcl = true;
  int mode = 0;
  bool portrait = false;
  double width = 0.0;  // the printable area in plotter units
  double height = 0.0;
  double s = 1.0;  // the shorter side
  std::array<float, 6> reals{};
  // Mapping.
  Extents viewport;
  Extents window;
  double sx = 1.0, sy = 1.0, ox = 0.0, oy = 0.0;
  bool valid = false;
  // Positions: the current one, the last point written (the reference of relative steps), the
  // stored end point and centre.
  DevicePoint current;
  int last_x = 0, last_y = 0;
  DevicePoint end;
  DevicePoint centre;
  int counter = 0;  // 0 the pen is at the current position, 1 after a text, 2 a move is owed
  bool absolute = false;
  bool encoded = false;  // polyline-encoded mode is open: a ";" is owed
  bool pen_down = false;
  bool pending = false;
  // Requested attributes.
  int pen = 1;
  int grey_pen = 1;
  int line_type = 1;
  double scale = 1.0;
  double line_width = 0.2;
  int font = 0;
  int symbol_set = kOpenSymbolSet;
  double width_factor = 0.67;
  double height_factor = 0.5;
  // What the device was last told (-1 unset).
  int w_pen = -1;
  int w_type = -1;
  double w_scale = -1.0;
  double w_width = -1.0;
  int w_fill = -1;
  std::array<int, 5> w_font = {-1, -1, -1, -1, -1};
  HpglLabelState w_label;
  double w_extra = 0.0;
  // Colour limits and the grey table.
  int pen_count = 1;
  int grey_limit = 255;
  int hatch_limit = 7;
  std::array<int, 256> grey{};
  // Fills and raster patterns.
  bool fill_open = false;
  int saved_pen = -1;
  bool raster_under_way = false;
  int raster_number = 0, raster_rows = 0, raster_columns = 0, raster_stored = 0;
};

// The driver's record.
Hpgl2& hp() {
  static Hpgl2 d;
  return d;
}

// The marker size in plotter units: only class 4 kind 6 sets it, the open keeps it.
double& marker_size() {
  static double size = 0.0;
  return size;
}

// The owed ";" that closes polyline-encoded mode.
void close_encoded() {
  Hpgl2& d = hp();
  if (d.encoded) {
    d.out.text(";");
    d.encoded = false;
  }
}

// Writes a point: absolute (a positioning) when the next point must be, else the step from the
// last point written, pen up ("<" dx dy "__") or down, in polyline-encoded mode.
void write_point(int x, int y, bool down) {
  Hpgl2& d = hp();
  if (d.absolute) {
    close_encoded();
    if (d.pen_down) {
      d.out.text("PU");
      d.pen_down = false;
    }
    d.out.text("PA");
    d.out.integer(x);
    d.out.text(",");
    d.out.integer(y);
    d.absolute = false;
  } else {
    const long long dx = static_cast<long long>(x) - d.last_x;
    const long long dy = static_cast<long long>(y) - d.last_y;
    if (dx == 0 && dy == 0) return;
    if (!d.encoded) {
      d.out.text("PE7");
      d.encoded = true;
    }
    if (!down) d.out.text("<");
    d.out.encoded(dx);
    d.out.encoded(dy);
    if (!down) d.out.text("__");
    d.pen_down = true;
  }
  d.last_x = x;
  d.last_y = y;
}

// Writes the pending attributes: the pen, the line type with its pattern, the width.
void write_attributes() {
  Hpgl2& d = hp();
  if (!d.pending) return;
  d.pending = false;
  if (d.pen != d.w_pen) {
    close_encoded();
    d.out.text("SP");
    d.out.integer(d.pen);
    d.w_pen = d.pen;
  }
  double width = d.line_width;
  bool raised = false;
  if (d.line_type != d.w_type || d.scale != d.w_scale) {
    close_encoded();
    const int digit = d.line_type % 10;
    const int written = d.w_type < 0 ? -1 : d.w_type % 10;
    if (digit == 2 || digit == 3) {
      d.out.text("LA1,4");
      if (width <= 0.36) {
        width = 0.36;
        raised = true;
      }
    } else if (written == 2 || written == 3) {
      d.out.text("LA");
    }
    d.out.text("LT");
    if (digit > 2) {
      int h = d.line_type / 10;
      if (h >= 10) {
        d.out.text("-");
        h -= 10;
      }
      const char c = kPatternCharacters[static_cast<std::size_t>(digit)];
      d.out.byte(c);
      d.out.text(",");
      double length = h != 0 ? h : 5.0 * d.scale;
      if (digit == 3) length /= 2.0;
      if (c == '6' || c == '8') length *= 2.0;
      d.out.real(length);
      d.out.text(h != 0 ? ",0" : ",1");
    }
    d.w_type = d.line_type;
    d.w_scale = d.scale;
  }
  if (width != d.w_width) {
    close_encoded();
    d.out.text("PW");
    d.out.real(width);
    d.w_width = width;
  }
  if (raised) d.pending = true;  // the next writing puts the requested width back
}

// A requested attribute changed: pending when the device was told otherwise.
void request_line_type(int type) {
  Hpgl2& d = hp();
  d.line_type = type;
  if (d.line_type != d.w_type) d.pending = true;
}

// The mapping from the viewport and the window.
void compute_mapping() {
  Hpgl2& d = hp();
  if (d.window.width != 0.0 && d.window.height != 0.0) {
    d.sx = d.viewport.width / d.window.width * d.s;
    d.sy = d.viewport.height / d.window.height * d.s;
    d.ox = d.viewport.centre_x * d.s - d.window.centre_x * d.sx;
    d.oy = d.viewport.centre_y * d.s - d.window.centre_y * d.sy;
  }
  d.valid = true;
}

// Colour-table entries from first, count triples of the order from word from (modes 0, 1 and 3).
void colour_table(int first, int count, const std::int32_t* triples) {
  Hpgl2& d = hp();
  if (d.mode == 2 || count <= 0) return;
  if (first < 0) {  // entries below 0 are dropped
    const int drop = std::min(-first, count);
    first += drop;
    count -= drop;
    triples += 3 * drop;
  }
  const int limit = d.mode == 0 ? d.grey_limit : d.pen_count;
  if (count <= 0 || first > limit) return;
  const int last = std::min(first + count - 1, limit);
  for (int i = first; i <= last; ++i) {
    const std::int32_t* c = triples + 3 * (i - first);
    const int r = std::clamp(c[0], 0, 255), g = std::clamp(c[1], 0, 255), b = std::clamp(c[2], 0, 255);
    if (d.mode == 0) {
      d.grey[static_cast<std::size_t>(i)] = 100 - (30 * r + 59 * g + 11 * b) / 255;
    } else {
      d.out.text("PC");
      d.out.integer(i);
      d.out.text(",");
      d.out.integer(r);
      d.out.text(",");
      d.out.integer(g);
      d.out.text(",");
      d.out.integer(b);
    }
  }
}

// The open: options, the page, the PCL prefix, the pens and the default colours.
void open(DriverBlock& block) {
  Hpgl2& d = hp();
  d = Hpgl2{};
  const auto option = [&](int k) { return block.P(4 + k); };
  d.pcl = option(3) == 0;
  d.mode = option(5) >= 0 && option(5) <= 3 ? option(5) : 0;
  if (option(6) >= 1 && option(7) >= 1) {
    d.width = 40.0 * option(6) - 600.0;
    d.height = 40.0 * option(7) - 600.0;
  } else {
    const bool two = d.mode == 2;
    switch (option(4)) {
      case 10:
        d.width = 46080.0, d.height = 33200.0;
        break;
      case 1:
        d.width = 32160.0, d.height = 22280.0;
        break;
      case 2:
        d.width = 23320.0, d.height = 15320.0;
        break;
      case 3:
        d.width = two ? 15320.0 : 16000.0, d.height = two ? 11440.0 : 11200.0;
        break;
      default:
        d.width = two ? 10440.0 : 11200.0, d.height = 7800.0;
        break;
    }
  }
  d.portrait = option(8) > 0;
  d.s = std::max(std::min(d.width, d.height), 1.0);
  const double r1 = (d.portrait ? d.height : d.width) / d.s;
  const double r2 = (d.portrait ? d.width : d.height) / d.s;
  d.reals = {static_cast<float>(r1),
             static_cast<float>(r2),
             10000.0F,
             static_cast<float>(d.s / 40000.0),
             static_cast<float>(1.0 / d.s),
             5.0F};
  d.out.start(open_descriptor(block));
  answer_features(block, 0, 0, d.mode == 2 ? 1 : 1033);
  d.symbol_set = block.P(1) & 255;
  if (d.symbol_set > 12) d.symbol_set = kOpenSymbolSet;

  if (d.pcl) {
    d.out.byte(27);
    d.out.text("E");
    d.out.byte(27);
    d.out.text(d.portrait ? "&l26a0o" : "&l26a1o");
    d.out.text(option(2) == 0 ? "1h0E" : "2h0E");
    d.out.byte(27);
    d.out.text("*p0x0Y");
    d.out.byte(27);
    d.out.text("*c");
    d.out.integer(static_cast<long long>(d.s * r1 * 0.709 + 0.5) + 180);
    d.out.text("x");
    d.out.integer(static_cast<long long>(d.s * r2 * 0.709 + 0.5) + 180);
    d.out.text("y0T");
    d.out.byte(27);
    d.out.text("%0B");
  }
  d.out.text("IN");
  if (!d.pcl && d.portrait) d.out.text("RO90;IP;");
  switch (d.mode) {
    case 1:
    case 3:
      d.out.text("NP256");
      d.pen_count = 255;
      d.hatch_limit = 49;
      d.out.text("TR0AC");
      break;
    case 0:
      d.pen_count = 1;
      d.grey_limit = 255;
      d.hatch_limit = 7;
      d.out.text("TR0AC");
      break;
    default:
      d.out.text("NP8");
      d.pen_count = 7;
      break;
  }
  d.out.text(";DT");
  d.out.byte(kLabelTerminator);
  for (int i = 0; i < 8; ++i) colour_table(i, 1, kDefaultColours[static_cast<std::size_t>(i)].data());
  d.out.flush();
}

// 'A': capability words 16-19 by colour mode, then the copy.
void capabilities(DriverBlock& block) {
  const Hpgl2& d = hp();
  static constexpr std::array<std::array<std::int32_t, 4>, 4> kByMode = {
      {{3, 1, 1, 1}, {3, 0, 255, 1}, {1, 0, 7, 0}, {3, 1, 255, 1}}};
  const std::array<std::int32_t, 4>& m = kByMode[static_cast<std::size_t>(d.mode)];
  const std::array<std::int32_t, 24> table = {0,  0, 0, 0,    0,    0,    0,    0, 0, 1, 0, 1,
                                              33, 8, 1, m[0], m[1], m[2], m[3], 1, 8, 0, 0, 0};
  answer_capabilities(block, table, d.reals, 6);
}

// 'I': pending attributes, the encoded run ended, and the raw bytes of tool 2324.
void escape(DriverBlock& block) {
  Hpgl2& d = hp();
  write_attributes();
  close_encoded();
  if (block.status == 2324) {
    const int n = std::clamp(block.P(0), 0, kLongestOrder);
    for (int k = 1; k <= n; ++k) d.out.byte(block.item(k));
    d.out.flush();
  }
  d.counter = 2;
  d.absolute = true;
}

// Request 4: the control letter.
void control() {
  DriverBlock& block = driver_block();
  switch (control_letter(block)) {
    case kOpenLetter:
      open(block);
      break;
    case kCapabilityLetter:
      capabilities(block);
      break;
    case kUpdateLetter:
      hp().out.flush();
      break;
    case kEscapeGiveLetter:
      escape(block);
      break;
    default:
      break;  // 'C' leaves the status word 0
  }
}

// Class 5: moves, draws, the stored end point and centre.
void point(const Order& o) {
  Hpgl2& d = hp();
  const DevicePoint p{o.real(kFirstOperand) * d.sx + d.ox, o.real(kFirstOperand + 1) * d.sy + d.oy};
  switch (o.kind) {
    case 0:
    case 1:
    case 2:
      d.current = p;
      if (d.fill_open) {
        d.absolute = true;
        write_point(hpgl_unit(p.x), hpgl_unit(p.y), false);
        d.out.text("PM");
        d.counter = 0;
      } else {
        d.counter = 2;
      }
      break;
    case 3: {
      write_attributes();
      const bool invisible = d.line_type == 2;
      if (d.counter > 0 && !invisible) write_point(hpgl_unit(d.current.x), hpgl_unit(d.current.y), false);
      write_point(hpgl_unit(p.x), hpgl_unit(p.y), !invisible);
      d.counter = 0;
      d.current = p;
      break;
    }
    case 5:
      d.end = p;
      break;
    case 9:
      d.centre = p;
      break;
    default:
      break;
  }
}

// Class 8 kind 11: a fill begins, or the open one ends.
void fill(int v) {
  Hpgl2& d = hp();
  if (d.fill_open) {
    d.out.text(";PM2FP");
    d.encoded = false;
    d.fill_open = false;
    d.counter = 2;
    d.absolute = true;
    if (d.saved_pen >= 0) {
      d.pen = d.saved_pen;
      if (d.pen != d.w_pen) d.pending = true;
      d.saved_pen = -1;
    }
    return;
  }
  if (v == 0 || d.mode == 2) return;
  d.saved_pen = -1;
  int type = 0, option = 0;
  if (v == 1) {
    if (d.mode == 0 && d.pen > 0) {
      type = 10;
      option = d.grey[static_cast<std::size_t>(d.grey_pen)];
    } else {
      type = 1;
    }
  } else if (v >= 3 && v <= 10) {
    type = 11;
    option = v - 2;
  } else if (v >= 128 && v - 127 <= d.hatch_limit) {
    const int k = v - 128;
    d.saved_pen = d.pen;
    d.pen = k / 7 + 1;
    if (d.pen != d.w_pen) d.pending = true;
    type = 10;
    option = kShadings[static_cast<std::size_t>(k % 7)];
  } else {
    return;  // no fill: the draws that follow make an outline
  }
  request_line_type(1);
  write_attributes();
  close_encoded();
  if (100 * type + option != d.w_fill) {
    d.out.text("FT");
    d.out.integer(type);
    if (type == 10 || type == 11) {
      d.out.text(",");
      d.out.integer(option);
    }
    d.w_fill = 100 * type + option;
  }
  d.fill_open = true;
}

// Class 8 kind 0: marker number m (above 8: 0) in strokes around the current position.
void marker(int m) {
  Hpgl2& d = hp();
  const int before = d.line_type;
  request_line_type(1);
  write_attributes();
  const MarkerStrokes& strokes = kMarkerStrokes[static_cast<std::size_t>(m < 0 || m > 8 ? 0 : m)];
  const int half = static_cast<int>(marker_size()) / 2;
  const int step = half / 2;
  const int x0 = hpgl_unit(d.current.x) - half;
  const int y0 = hpgl_unit(d.current.y) - half;
  for (int i = 0; i < strokes.count; ++i) {
    const std::uint8_t c = strokes.strokes[static_cast<std::size_t>(i)];
    write_point(x0 + ((c >> 3) & 7) * step, y0 + (c & 7) * step, (c & 64) != 0);
  }
  request_line_type(before);
  d.counter = 2;
}

// Class 8 kinds 8 and 9: an arc from the current position around the centre to the end point.
void arc(int value) {
  Hpgl2& d = hp();
  const HpglArc figure = hpgl_arc(d.current, d.centre, d.end, value);
  if (!figure.drawn) {
    d.current = d.end;
    d.counter = 2;
    return;
  }
  write_attributes();
  close_encoded();
  if (d.counter > 0) {
    d.absolute = true;
    write_point(hpgl_unit(d.current.x), hpgl_unit(d.current.y), false);
  }
  if (!d.pen_down) {
    d.out.text("PD");
    d.pen_down = true;
  }
  d.out.text("AA");
  d.out.integer(hpgl_unit(d.centre.x));
  d.out.text(",");
  d.out.integer(hpgl_unit(d.centre.y));
  d.out.text(",");
  d.out.real(figure.sweep);
  d.out.text(",");
  d.out.real(figure.chord);
  d.out.text(";");
  d.current = d.end;
  d.counter = 0;
  // The pen stands at the arc's end: the next relative step starts there.
  d.last_x = hpgl_unit(d.end.x);
  d.last_y = hpgl_unit(d.end.y);
}

// Class 7 kind 1: a label of n characters from the current position towards the end point.
void text(const Order& o) {
  Hpgl2& d = hp();
  const int n = std::clamp(o.value, 0, 2 * o.operands());
  if (n == 0) {  // no characters: nothing to write, the position moves on
    d.current = d.end;
    d.counter = 1;
    d.absolute = true;
    return;
  }
  write_attributes();
  close_encoded();
  if (d.counter == 2) {
    d.absolute = true;
    write_point(hpgl_unit(d.current.x), hpgl_unit(d.current.y), false);
  }
  const Font& f = kFonts[static_cast<std::size_t>(d.font)];
  const std::array<int, 5> font = {kSymbolSets[static_cast<std::size_t>(d.symbol_set)], d.font == 7 ? 0 : 1,
                                   f.posture, f.weight, f.typeface};
  if (font != d.w_font) {
    d.out.text("SD1,");
    d.out.integer(font[0]);
    d.out.text(",2,");
    d.out.integer(font[1]);
    d.out.text(",5,");
    d.out.integer(font[2]);
    d.out.text(",6,");
    d.out.integer(font[3]);
    d.out.text(",7,");
    d.out.integer(font[4]);
    d.out.text("SS");
    d.w_font = font;
  }
  const HpglLabel l = hpgl_label(d.current, d.end, d.centre, n, d.width_factor, d.height_factor);
  if (l.length >= 1.0) {
    d.w_label.size(d.out, l.width, l.height, 0.0005);
    d.w_label.direction(d.out, l.run, l.rise);
    const double extra = (0.7 - d.width_factor) / d.width_factor;
    if (std::fabs(extra - d.w_extra) > 0.0005) {
      d.out.text("ES");
      d.out.real(extra);
      d.w_extra = extra;
    }
    d.w_label.slope(d.out, l.slant);
    if (d.out.fill() + n + 6 >= kHpglOutputLimit) d.out.hand_over();
    d.out.text("LB");
    for (int i = 0; i < n; ++i) {
      const std::int32_t w2 = o.integer(kFirstOperand + i / 2);
      int c = (i % 2 == 0 ? w2 >> 8 : w2) & 127;
      if (c == kLabelTerminator) c = ' ';  // the terminator inside a text would end the label
      d.out.byte(c);
    }
    d.out.byte(kLabelTerminator);
  }
  d.current = d.end;
  d.counter = 1;
  d.absolute = true;
}

// Class 11 kind 2: a piece of a raster fill pattern (3-10) in the core's layout.
void raster_pattern(const Order& o) {
  Hpgl2& d = hp();
  const int code = o.integer(kFirstOperand);
  if (d.mode == 2 || code % 256 > 10 || code % 256 < 3 || code < 0) return;
  close_encoded();
  int from = kFirstOperand + 1;
  if (code >= 256) {
    if (!d.raster_under_way || code - 256 != d.raster_number) return;
  } else {
    if (d.raster_under_way) d.out.text(";");
    const int rows = o.integer(kFirstOperand + 1);
    const int columns = o.integer(kFirstOperand + 2);
    d.raster_under_way = false;
    if (rows <= 0 || columns <= 0) return;
    d.raster_number = code;
    d.raster_rows = rows;
    d.raster_columns = columns;
    d.raster_stored = 0;
    d.raster_under_way = true;
    d.out.text("RF");
    d.out.integer(code - 2);
    d.out.text(",");
    d.out.integer(std::min(columns, 64));
    d.out.text(",");
    d.out.integer(std::min(rows, 64));
    from = kFirstOperand + 3;
  }
  const int cells = d.raster_rows * d.raster_columns;
  for (int w = from; w < kOrderWord + o.length && d.raster_stored < cells; ++w, ++d.raster_stored) {
    if (d.raster_stored / d.raster_columns >= 64 || d.raster_stored % d.raster_columns >= 64) continue;
    const int c = o.integer(w);
    d.out.text(",");
    d.out.integer(c > d.pen_count || c < 0 ? 1 : c);
  }
  if (d.raster_stored == cells) {
    d.out.text(";");
    d.raster_under_way = false;
  }
}

// Class 8 kind 4: the page ends (255: the job ends).
void page_end(int v) {
  Hpgl2& d = hp();
  if (!d.pcl) {
    write_point(0, 0, false);
    d.out.text(";");
    d.encoded = false;
    if (v == kReleaseClear) d.out.text("SP");
    d.out.text("PG;");
  } else {
    d.out.byte(27);
    d.out.text("%0A");
    if (v < kReleaseClear) {
      d.out.byte(12);
      d.out.byte(27);
      d.out.text("%0B");
    } else {
      d.out.byte(27);
      d.out.text("E");
    }
  }
  d.out.byte('\r');
  d.out.byte('\n');
  d.w_pen = -1;
  d.w_fill = -1;
  d.w_type = -1;
  d.w_width = -1.0;
  d.w_scale = -1.0;
  d.out.flush();
}

// Request 2: the order in the order buffer.
void order() {
  Hpgl2& d = hp();
  const Order o = read_order(driver_block());
  switch (o.cls) {
    case kSetupOrder:
      switch (o.kind) {
        case 6:
          marker_size() = o.real(kFirstOperand) * d.s;
          if (marker_size() < 5.0) marker_size() = 80.0;
          break;
        case 7:
          d.width_factor = o.real(kFirstOperand);
          d.height_factor = o.real(kFirstOperand + 1);
          break;
        case 8:
        case 9:
        case 10:
        case 11:
          if (set_extents(o, d.viewport, d.window))
            compute_mapping();
          else
            d.valid = false;
          break;
        default:
          break;
      }
      break;
    case kPointOrder:
      point(o);
      break;
    case kTextOrder:
      if (o.kind == 1) text(o);
      break;
    case kAttributeOrder:
      switch (o.kind) {
        case 0:
          marker(o.value);
          break;
        case 1: {
          const int digit = o.value < 0 ? 1 : o.value % 10;
          if (digit <= 2) {
            request_line_type(digit);
            if (digit == 2) d.w_type = -1, d.pending = true;
          } else {
            request_line_type(o.value);
          }
          break;
        }
        case 4:
          page_end(o.value);
          break;
        case 8:
        case 9:
          arc(o.value);
          break;
        case 11:
          fill(o.value);
          break;
        case 12:
          d.symbol_set = o.value >= 0 && o.value <= 12 ? o.value : kOpenSymbolSet;
          break;
        case 13:
          d.font = o.value >= 0 && o.value <= 7 ? o.value : 0;
          break;
        default:
          break;
      }
      break;
    case kPictureBoundary:
      if (o.operand > 0) {
        if (!d.valid) compute_mapping();
        d.line_type = 1;
        d.scale = 1.0;
        d.pen = 1;
        d.grey_pen = 1;
        d.line_width = 0.2;
        d.pending = true;
        d.absolute = true;
      } else {
        close_encoded();
        if (d.pen_down) {
          d.out.text("PU;");
          d.pen_down = false;
        }
        d.out.flush();
      }
      break;
    case kColourOrder:
      switch (o.kind) {
        case 0: {
          const int c = o.integer(kFirstOperand);
          d.pen = c >= 0 && c <= d.pen_count ? c : 1;
          d.grey_pen = c >= 0 && c <= d.grey_limit ? c : 1;
          if (d.pen != d.w_pen) d.pending = true;
          break;
        }
        case 1:
          colour_table(o.integer(kFirstOperand), (o.length - 2) / 3, o.words + kFirstOperand + 1);
          break;
        case 2:
          raster_pattern(o);
          break;
        default:
          break;
      }
      break;
    case kClass12Order:
      if (o.kind == 2) {
        d.line_width = o.value == 0 ? 0.2 : std::min(0.2 * o.value / 10.0, 5.0);
        if (d.line_width != d.w_width) d.pending = true;
      } else if (o.kind == 3) {
        d.scale = o.value == 0 ? 1.0 : o.value / 10.0;
        if (d.scale != d.w_scale) d.pending = true;
      }
      break;
    default:
      break;
  }
}

}  // namespace

void DVHPG2(int& request) {
  if (request == kExecuteOrder)
    order();
  else if (request == kControlRequest)
    control();
}

}  // namespace korval
