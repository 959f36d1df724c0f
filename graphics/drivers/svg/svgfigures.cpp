// The SVG driver's figures: texts, markers, fills with their patterns and
// gradients, and arcs.
#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/drivers/svg/svgdriver.h"

namespace korval {

namespace {

// Face styles.
constexpr int kItalic = 1;
// The style values are single bits, so a face can combine them with | and SVGTXT tests each one
// separately with &.
constexpr int kBold = 2;
constexpr int kOutline = 4;

// A text face: font-family, style, size factor (font-size / text height), width factor (for the
// letter-spacing) and extent factor (for the alignment and the text extent).
struct Face {
  std::string_view family;
  int style;
  double size, width, extent;
};
// s.face indexes this table directly, so the order of the rows is the face numbering and must not
// change. The size factor turns text height into font-size: face 0 at height 100 gives 164.
constexpr std::array<Face, kSvgFaces> kFaces = {{
    {"Courier New, Courier", 0, 1.64, 1.43, 0.99},
    {"Arial, Helvetica", 0, 1.4, 1.1, 0.791},
    {"Times New Roman, Times", 0, 1.51, 1.1, 0.782},
    {"Times New Roman, Times", kItalic, 1.51, 1.05, 0.782},
    {"Arial, Helvetica", kBold, 1.4, 1.1, 0.791},
    {"Garamond", 0, 1.602, 1.1, 0.78},
    {"Times New Roman, Times", kBold, 1.51, 1.1, 0.782},
    {"Arial, Helvetica", kBold | kOutline, 1.4, 1.1, 0.791},
    {"Verdana", 0, 1.384, 1.15, 0.882},
    {"Georgia", 0, 1.439, 1.1, 0.816},
    {"Palatino Linotype", 0, 1.461, 1.1, 0.757},
    {"Garamond", kBold, 1.602, 1.18, 0.78},
    {"Verdana", kBold, 1.384, 1.3, 0.993},
    {"Georgia", kBold, 1.439, 1.21, 0.921},
    {"Palatino Linotype", kBold, 1.461, 1.1, 0.757},
    {"Georgia", kBold | kOutline, 1.439, 1.21, 0.921},
    {"Times New Roman, Times", kBold | kOutline, 1.51, 1.1, 0.782},
    {"Verdana", kBold | kOutline, 1.384, 1.3, 0.993},
    {"Monotype Corsiva", 0, 1.754, 1.1, 0.791},
    {"Wingdings", 0, 1.335, 1.5, 1.15},
}};

// The characters the national sets 2-11 replace, and their replacements (0: none).
constexpr std::string_view kNationalCharacters = "#$@[\\]^`{|}~";
// The row is the set number minus 2, the column the character's place in kNationalCharacters. In
// set 2 "[" stands at column 3 and becomes 198, written as "&#198;".
constexpr std::array<std::array<std::uint8_t, 12>, 10> kNational = {{
    {0, 0, 0, 198, 216, 197, 0, 0, 230, 248, 229, 175},
    {0, 164, 0, 196, 214, 197, 0, 0, 228, 246, 229, 175},
    {0, 0, 167, 196, 214, 220, 0, 0, 228, 246, 252, 223},
    {163, 0, 224, 176, 231, 167, 0, 0, 233, 249, 232, 168},
    {163, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 175},
    {163, 0, 167, 176, 231, 233, 0, 249, 224, 242, 232, 236},
    {163, 0, 167, 161, 209, 191, 0, 0, 176, 241, 231, 0},
    {0, 0, 167, 195, 199, 213, 0, 0, 227, 231, 245, 176},
    {167, 0, 0, 198, 216, 197, 0, 0, 230, 248, 229, 0},
    {0, 164, 201, 196, 214, 197, 220, 233, 228, 246, 229, 252},
}};

// Marker shapes 1-8 on a grid of -2 to 2.
constexpr std::array<std::string_view, 9> kMarkerShapes = {
    "",
    "m0 -2l2 4h-4z",
    "m0 2l2 -4h -4z",
    "m-2 0h4m-2 2v-4",
    "m-2 -2l4 4m-4 0l4 -4",
    "m-2 -2h4v4h-4z",
    "m-2 0l2 2 2 -2 -2 -2z",
    "m-1 -2h2l1 1v2l-1 1h-2l-1 -1v-2z",
    "m-2 0h4m-2 2v-4m2 0l-4 4m4 0l-4 -4",
};

// Hatch shapes 0-11 in a cell of 8 x 8 (3-6 filled).
constexpr std::array<std::string_view, 12> kHatchShapes = {
    "M1 1l5 5M1 6l5 -5",
    "M0 4h8m-4 -4v8",
    "M0 0l8 8m-8 0l8 -8",
    "M1 1h5v5h-5z",
    "M1 4l3 3l3 -3l-3 -3z",
    "M0 8h8l-4 -8z",
    "M0 0 v8l8 -4z",
    "M-1 1l5 5l5 -5",
    "M1 -1l5 5l-5 5",
    "M0 4h2v2h4v-4h-4v2m4 0h2m-4 2v2m0 -6v-2",
    "M0 2h2v-2M0 5h2v3M5 0v2h3M5 8v-3h3M2 2l3 3M2 5l3 -3",
    "M1 4l3 3v2v-2l3 -3h2h-2l-3 -3v-2v2l-3 3h-2",
};

// The current face.
const Face& face() {
  // The index is not checked here: s.face must already lie within 0 to 19.
  return kFaces[static_cast<std::size_t>(svg().face)];
}

// Whether the document has the pattern or gradient of a code yet; marks it defined.
bool first_use(int code) {
  // Asking also marks, so a caller that gets true has to write the definition at once; a second
  // call for the same code answers false.
  SvgState& s = svg();
  if (code >= 0 && code < kSvgDefinedCodes) {
    if (s.defined.test(static_cast<std::size_t>(code))) return false;
    s.defined.set(static_cast<std::size_t>(code));
    return true;
  }
  // Codes outside the bitset's range are kept in a list and searched one by one.
  if (std::find(s.defined_beyond.begin(), s.defined_beyond.end(), code) != s.defined_beyond.end())
    return false;
  s.defined_beyond.push_back(code);
  return true;
}

// The hatch pattern of code 128-1023: its shape m mod 12, and its colours from q = m div 12: q = 0
// hatch 1 on 0, then the pairs (2, 0), (2, 1), (3, 0), (3, 1), (3, 2), (4, 0) ...
void define_hatch(int code) {
  const SvgState& s = svg();
  const int m = code - 128;
  const int shape = m % 12;
  int hatch = 1, ground = 0;
  if (m / 12 > 0) {
    // The loop walks down rows of pairs, where hatch colour h has h grounds (0 to h - 1). Code 170
    // gives m = 42, shape 6 and q = 3, so j starts at 2; one pass takes 2 off and leaves hatch 3
    // on ground 0. The highest code, 1023, ends at hatch 12 on ground 8.
    int j = m / 12 - 1;
    hatch = 2;
    while (j >= hatch) j -= hatch++;
    ground = j;
  }
  SVGLIT("<defs><pattern id=\"p");
  // The id is the code less 127, so code 128 is p1; svg_fill_element builds its reference with the
  // same subtraction, and the two must stay alike.
  SVGINT(code - 127);
  SVGLIT("\" patternUnits=\"userSpaceOnUse\" stroke-width=\"1\"^x=\"0\" y=\"0\" width=\"");
  const long long cell = std::lround(s.cell);
  SVGINT(cell);
  SVGLIT("\" height=\"");
  SVGINT(cell);
  // The viewBox scales the 8 x 8 shape to the cell's size. The ground square is painted first,
  // because the hatch has to lie over it.
  SVGLIT("\" viewBox=\"0 0 8 8\" >^<path fill=");
  SVGCOL(ground);
  SVGLIT(" d=\"M0 0h8v8h-8z\" />^<path fill=");
  // Line shapes get no fill and the hatch colour as stroke; for shapes 3 to 6 the colour that
  // follows becomes the value of "fill=" itself.
  if (shape < 3 || shape > 6) SVGLIT("\"none\" stroke=");
  SVGCOL(hatch);
  SVGLIT(" d=\"");
  SVGLIT(kHatchShapes[static_cast<std::size_t>(shape)]);
  SVGLIT("\" />^</pattern></defs>^");
}

// The gradient of code 1024 up between entries c1 = code mod 16 and c2 = (code div 16) mod 16: of
// kind (code div 1024) mod 8 (5 radial, from 5 up), symmetric with bit 8.
void define_gradient(int code) {
  // Code 5411 is 5 * 1024 + 256 + 2 * 16 + 3: radial, symmetric, c1 = 3 and c2 = 2, so its stops
  // run 2, 3, 2. Without the 256 they would run 2, 3.
  const int c1 = code % 16;
  const int c2 = code / 16 % 16;
  const int kind = std::min(code / 1024 % 8, 5);
  const bool symmetric = (code & 256) != 0;
  if (kind == 5) {
    SVGLIT("<defs><radialGradient id=\"rg");
    SVGINT(code);
    SVGLIT("\" cx=\"50%\" cy=\"50%\" r=\"60%\">^<stop offset=\"0%\" stop-color=");
  } else {
    SVGLIT("<defs><linearGradient id=\"lg");
    SVGINT(code);
    // Each literal first closes the quote left open by the id and leaves its own last quote open
    // for the next one. Kinds 0 and 1 add nothing and keep SVG's default direction, left to right;
    // 2 runs bottom to top, 3 and 4 along the diagonals.
    if (kind == 2) SVGLIT("\" x2=\"0%\" y1=\"100%\" y2 = \"0%");
    if (kind == 3) SVGLIT("\" y2=\"100%");
    if (kind == 4) SVGLIT("\" y1=\"100%\" y2 = \"0%");
    SVGLIT("\">^<stop offset=\"5%\" stop-color=");
  }
  SVGCOL(c2);
  SVGLIT(" />^");
  if (symmetric) {
    SVGLIT("<stop offset=\"50%\" stop-color=");
    SVGCOL(c1);
    SVGLIT(" />^");
  }
  SVGLIT(kind == 5 ? "<stop offset=\"100%\" stop-color=" : "<stop offset=\"95%\" stop-color=");
  SVGCOL(symmetric ? c2 : c1);
  SVGLIT(kind == 5 ? " />^</radialGradient></defs>^" : " />^</linearGradient></defs>^");
}

// One arc command to the end point e.
void arc_to(long long radius, int large, int sweep, SvgPoint e) {
  SvgState& s = svg();
  // Breaking the line is harmless here, since path data takes a line end as white space.
  svg_break(63);
  SVGLIT(" A");
  SVGINT(radius);
  SVGLIT(" ");
  SVGINT(radius);
  SVGLIT(" 0 ");
  SVGINT(large);
  SVGLIT(" ");
  SVGINT(sweep);
  SVGLIT(" ");
  SVGINT(e.x);
  SVGLIT(" ");
  SVGINT(e.y);
  // "A" takes absolute coordinates, but the steps after it are relative, so the pen has to follow
  // to the arc's end.
  s.pen = e;
}

}  // namespace

double svg_extent_factor() {
  return face().extent;
}

void SVGTXT(const Order& order) {
  SvgState& s = svg();
  // An operand word holds two characters, so the clamp keeps the loop below from reading past the
  // order's operands.
  const int n = std::clamp(order.value, 0, 2 * order.operands());
  const DevicePoint c = s.current;
  const double dx = s.a.x - c.x, dy = s.a.y - c.y;
  const double ex = s.b.x - c.x, ey = s.b.y - c.y;
  const double length = std::hypot(dx, dy);
  // The current point moves to A before any early return, so a text too small to draw still
  // advances it.
  s.current = s.a;
  s.moved = true;
  if (n == 0 || length == 0.0) return;
  const double pitch = length / n;
  // The cross product over the baseline's length is B's perpendicular distance from the baseline.
  // With B on or below it the height falls under 1 and the text is dropped, which also keeps the
  // divisions by cross and height below from meeting zero.
  const double cross = dx * ey - dy * ex;
  const double char_width = pitch * s.glyph_width;
  const double height = cross / length * s.glyph_height;
  if (char_width < 1.0 || height < 1.0) return;
  // Angle and skew where y points down.
  double angle = std::floor(direction_degrees(dx, -dy) + 0.5);
  // Rounding can turn 359.6 into 360, which is the same direction as 0.
  if (angle >= 360.0) angle = 0.0;
  // A forward lean is negative because SVG's y axis points down. A baseline of (100, 0) with B at
  // (10, 40) gives atan(1000 / -4000), about -14 degrees.
  const double skew = std::atan((ex * dx + ey * dy) / -cross) * 180.0 / 3.1415;
  // The scale is 1 when a character is 0.7 times as wide as the text is high; it stretches x only.
  const double scale = char_width / height / 0.7;
  const Face& f = face();
  const double font_size = f.size * height;
  // The anchor.
  int anchor = 0;  // 0 start, 1 middle, 2 end
  double px = c.x, py = c.y;
  bool cut = false;
  const double a = s.alignment;
  if (a != 0.0) {
    // t leaves out the gap after the last character: 10 characters on a length of 1000 with width
    // 70 give 0.97. The slack is the share of that length the face is expected to leave empty. The
    // three branches below describe the same placement from the start, middle or end, so the
    // anchor nearest to the alignment is the one used.
    const double t = (length - pitch + char_width) / length;
    const double tx = dx * t, ty = dy * t;
    const double slack = 1.0 - f.extent;
    cut = true;
    if (a < 0.25) {
      px += a * slack * tx, py += a * slack * ty;
    } else if (a <= 0.75) {
      anchor = 1;
      px += tx / 2 + (a - 0.5) * slack * tx, py += ty / 2 + (a - 0.5) * slack * ty;
    } else {
      anchor = 2;
      px += tx - (1.0 - a) * slack * tx, py += ty - (1.0 - a) * slack * ty;
    }
  }
  // The values are given by position, so they must keep the order of SvgTextState's fields.
  const SvgTextState state{angle, skew, scale, font_size, s.glyph_width, s.face};
  // An unaligned text that begins within one unit of the last one's end, in nearly the same state,
  // is appended to the open element instead of getting a group of its own.
  const bool same =
      s.text_open && a == 0.0 && state.angle == s.text.angle && std::fabs(state.skew - s.text.skew) < 0.05 &&
      std::fabs(state.scale - s.text.scale) < 0.0005 && state.face == s.text.face &&
      std::fabs(state.font_size - s.text.font_size) <= 0.1 && state.width_factor == s.text.width_factor &&
      std::fabs(c.x - s.text_end.x) <= 1.0 && std::fabs(c.y - s.text_end.y) <= 1.0;
  if (!same) {
    SVGCLS();
    const int x = static_cast<int>(cut ? std::trunc(px) : std::lround(px));
    const int y = s.view_h - static_cast<int>(cut ? std::trunc(py) : std::lround(py));
    SVGLIT("<g transform=\"translate(");
    SVGINT(x);
    SVGLIT(",");
    SVGINT(y);
    // SVG applies the list from right to left: glyphs are scaled, skewed, turned and then moved.
    // Each literal starts by closing the function before it, so any step can be left out.
    if (angle > 0.1) {
      SVGLIT(") rotate(");
      SVGREA(angle, 1);
    }
    if (std::fabs(skew) > 0.1) {
      SVGLIT(") skewX(");
      SVGREA(skew, 1);
    }
    if (std::fabs(scale - 1.0) > 0.01) {
      SVGLIT(") scale(");
      SVGREA(scale, 3);
      SVGLIT(",1");
    }
    SVGLIT(")\" >^<text x=\"0\" y=\"0\" font-family=\"");
    SVGLIT(f.family);
    SVGLIT("\"^font-size=\"");
    SVGREA(font_size, 0);
    if ((f.style & kItalic) != 0) SVGLIT("\" font-style=\"italic");
    if ((f.style & kBold) != 0) SVGLIT("\" font-weight=\"bold");
    if (std::fabs(s.glyph_width - 0.7) > 0.01) {
      SVGLIT("\" letter-spacing=\"");
      // The spacing is divided by the scale because the group's scale stretches it again. Glyph
      // width 0.5, width factor 1.1, pitch 100 and scale 1 give 22.
      SVGREA((0.7 - s.glyph_width) * f.width * pitch / scale, 2);
    }
    if (anchor != 0) SVGLIT(anchor == 1 ? "\" text-anchor=\"middle" : "\" text-anchor=\"end");
    SVGLIT("\"^fill=");
    // An outline face turns the colour written below from the fill's value into the stroke's.
    if ((f.style & kOutline) != 0) {
      SVGLIT("\"none\" stroke-width=\"");
      SVGREA(s.width, 1);
      SVGLIT("\" stroke=");
    }
    SVGCOL(s.colour);
    SVGLIT(" >^");
  }
  for (int i = 0; i < n; ++i) {
    const std::int32_t w = order.integer(kFirstOperand + i / 2);
    // The first character of a pair is in bits 8 to 15, the second in bits 0 to 7.
    const int code = (i % 2 == 0 ? w >> 8 : w) & 255;
    const std::size_t at = kNationalCharacters.find(static_cast<char>(code));
    const int replaced = s.national >= 2 && s.national <= 11 && at != std::string_view::npos
                             ? kNational[static_cast<std::size_t>(s.national - 2)][at]
                             : 0;
    if (replaced != 0) {
      SVGREF(replaced);
    } else {
      const char ch = static_cast<char>(code);
      // Characters go through svg_text without line ends, so a "^" in the text is written as
      // itself.
      svg_text(std::string_view(&ch, 1), false);
    }
  }
  // Only unaligned text stays open for a continuation; the anchor of an aligned one depends on its
  // whole length.
  if (a == 0.0) {
    s.text_open = true;
    s.text = state;
    s.text_end = s.a;
  } else {
    SVGLIT("^</text>^</g>^");
  }
}

void SVGMRK(int type) {
  SvgState& s = svg();
  SVGCLS();
  const SvgPoint p = svg_point(s.current);
  if (type == 0) {
    SVGLIT("<circle cx=\"");
    SVGINT(p.x);
    SVGLIT("\" cy=\"");
    SVGINT(p.y);
    SVGLIT("\" r=\"");
    // The dot's radius is one millimetre, whatever the marker size.
    SVGREA(s.k, 1);
    SVGLIT("\" stroke=\"none\" fill=");
    SVGCOL(s.colour);
    SVGLIT(" />^");
  } else {
    // The shapes span four grid units, so a quarter of the marker size is the scale. The stroke
    // width is divided by it to come out at the standard width: size 200 scales by 50, and a width
    // of 10 is written as 0.2.
    const double quarter = s.marker_size / 4.0;
    SVGLIT("<g transform=\"translate(");
    SVGINT(p.x);
    SVGLIT(",");
    SVGINT(p.y);
    SVGLIT(") scale(");
    SVGREA(quarter, 1);
    SVGLIT(")\" >^<path fill=\"none\" stroke=");
    SVGCOL(s.colour);
    SVGLIT(" stroke-width=\"");
    SVGREA(s.standard / quarter, 2);
    SVGLIT("\" d=\"");
    if (type >= 1 && type <= 8) SVGLIT(kMarkerShapes[static_cast<std::size_t>(type)]);
    SVGLIT("\" />^</g>^");
  }
  s.moved = true;
}

void svg_fill_element() {
  SvgState& s = svg();
  const int code = s.fill;
  // The definition must come before the path's head, as it cannot stand inside the open tag.
  if (code >= 128 && first_use(code)) {
    if (code < 1024)
      define_hatch(code);
    else
      define_gradient(code);
  }
  SVGLIT("<path fill=");
  if (code < 128) {
    SVGCOL(s.colour);
  } else if (code < 1024) {
    SVGLIT("\"url(#p");
    SVGINT(code - 127);
    SVGLIT(")\"");
  } else {
    SVGLIT(std::min(code / 1024 % 8, 5) == 5 ? "\"url(#rg" : "\"url(#lg");
    SVGINT(code);
    SVGLIT(")\"");
  }
  SVGLIT(" stroke=");
  SVGCOL(s.colour);
  SVGLIT(" d=\"");
  s.element_open = true;
  // Only the head is written so far; the first subpath still has to add its "M".
  s.path_started = false;
  s.element_points = 0;
}

void SVGFIL(int value) {
  SvgState& s = svg();
  // While a fill is under way, any value ends it, and the same order does not open another. A
  // polyline of fewer than two points is dropped.
  if (s.fill != 0) {
    if (s.n >= 2) SVGPTH();
    s.n = 0;
    svg_close_element();
    s.fill = 0;
    s.moved = true;
    return;
  }
  int code = 0;
  if (value == 1)
    code = 1;
  else if (value >= 128)
    code = s.high * 128 + value;
  else
    return;
  // Pending output has to be closed first, or the fill's head would land inside an open element.
  SVGCLS();
  s.fill = code;
  svg_fill_element();
}

void SVGARC(int direction) {
  SvgState& s = svg();
  // Inside a fill the element must stay open, so that the arc becomes part of the filled outline.
  if (s.fill != 0) {
    if (s.n >= 2) SVGPTH();
    s.n = 0;
  } else {
    svg_end_subpath();
  }
  const DevicePoint c = s.current, a = s.a, b = s.b;
  s.current = a;
  s.moved = true;
  const long long radius = std::lround(std::hypot(c.x - b.x, c.y - b.y));
  if (radius < 1) return;
  // An end point within 2 units of the start in both x and y means a full circle.
  const bool full = std::fabs(a.x - c.x) <= 2.0 && std::fabs(a.y - c.y) <= 2.0;
  const double start = direction_degrees(c.x - b.x, c.y - b.y);
  double end = direction_degrees(a.x - b.x, a.y - b.y);
  // The end angle is shifted by whole turns until it lies on the right side of the start: with
  // direction 0, start 350 and end 10 become 350 and 370, a sweep of 20.
  if (full) {
    end = direction == 0 ? start + 360.0 : start - 360.0;
  } else if (direction == 0) {
    while (end <= start) end += 360.0;
  } else {
    while (end >= start) end -= 360.0;
  }
  const double swept = std::fabs(end - start);
  // Direction 0 runs counterclockwise with y up, which is SVG's sweep flag 0 once y is flipped.
  const int sweep = direction != 0 ? 1 : 0;
  svg_begin_path(svg_point(c));
  // SVG drops an arc whose end points coincide, and near 180 degrees rounded end points make the
  // large-arc flag unreliable. Going through the middle avoids both: a circle from 0 to 360 is
  // split at 180.
  if (full || (swept >= 179.0 && swept <= 181.0)) {
    const double middle = (start + end) / 2.0 * 3.14159265358979323846 / 180.0;
    const DevicePoint m{b.x + radius * std::cos(middle), b.y + radius * std::sin(middle)};
    arc_to(radius, 0, sweep, svg_point(m));
    // A circle ends on its own start point rather than on A, which may be up to 2 units away, so
    // that it closes.
    arc_to(radius, 0, sweep, svg_point(full ? c : a));
  } else {
    arc_to(radius, swept > 181.0 ? 1 : 0, sweep, svg_point(a));
  }
  ++s.element_points;
}

}  // namespace korval
