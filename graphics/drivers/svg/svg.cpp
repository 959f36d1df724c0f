/*
 * Turns the orders of a graphics kernel into SVG documents. DVSVG takes a request: control letters
 * open, update or query the driver, and orders change attributes or deliver points. All calls
 * share the one state behind svg(). Draws gather in a polyline, SVGPTH writes it into a path
 * element that stays open for later subpaths, and SVGCLS closes whatever is pending. An attribute
 * that stands in an element's tag may change only after SVGCLS, or lines already drawn would take
 * the new value. SVGDOC ends one document and starts the next, and picture() wraps each picture in
 * a group.
 */
#include "graphics/drivers/svg/svg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/core/devices.h"
#include "graphics/core/kolp.h"
#include "graphics/drivers/drvio.h"
#include "graphics/drivers/svg/svgdriver.h"

namespace korval {

namespace {

// Appends one byte.
void put(int byte) {
  SvgState& s = svg();
  // s.line counts the characters since the last line end. SVGLIT and svg_break decide on it
  // whether to start a new line, so output that went round put and chars would upset both.
  s.out.put(byte);
  s.line = byte == '\n' ? 0 : s.line + 1;
}

// Appends n characters that hold no line end, each through the character-code table.
void chars(const char* text, int n) {
  SvgState& s = svg();
  s.out.put_codes(text, n, character_codes());
  s.line += n;
}

// Writes the decimal digits of n (0 or more).
void digits(long long n) {
  // Twenty characters hold the longest unsigned 64-bit value.
  char text[20];
  chars(text, decimal_digits(static_cast<unsigned long long>(n), text));
}

// An integer as SVGINT writes it, into text; the end of what was written.
char* integer_text(char* text, long long v) {
  return signed_digits(text, v, 1000000);
}

// Whether a name character advances (0-9, A-Z, a-z).
bool advances(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The next name character: past "9" comes "A", past "Z" "a", past "z" "0".
char next_character(char c) {
  if (c == '9') return 'A';
  if (c == 'Z') return 'a';
  if (c == 'z') return '0';
  return static_cast<char>(c + 1);
}

// Opens the own file under the current name.
void open_own_file() {
  SvgState& s = svg();
  const std::string name = s.stem + ".svg";
  s.unit = OPNFIL(kSvgCode, name, 255);
  // A failed open leaves the unit negative and keeps the status in s.pending, which control()
  // passes on at the clear letter.
  if (s.unit < 0) s.pending = 234;
}

// The next document's name: the character before ".svg" advanced, or one more character.
void advance_name() {
  SvgState& s = svg();
  // The empty test comes first, because s.varying would index nothing in an empty stem.
  if (s.stem.empty() || !advances(s.stem[s.varying])) {
    s.stem += '0';
    s.varying = s.stem.size() - 1;
    s.varying_start = '0';
    return;
  }
  // From "plot" the names run "plou" to "ploz", then "plo0" and on through the digits and capitals
  // to "plos". There the next character would be the starting "t" again, so the stem grows to
  // "plos0" and the new last place begins its own cycle.
  const char next = next_character(s.stem[s.varying]);
  if (next == s.varying_start) {  // every character of this place has been used in this open
    s.stem += '0';
    s.varying = s.stem.size() - 1;
    s.varying_start = '0';
  } else {
    s.stem[s.varying] = next;
  }
}

// The mapping into user units (y up) from the viewport and the window.
void compute() {
  SvgState& s = svg();
  compute_mapping(s.mapping, s.viewport, s.window, 8191.0, 8191.0, 0.0);
  s.valid = true;
}

// The open: the unit or the own file, the title, the page, the attributes.
void open(DriverBlock& block) {
  SvgState& s = svg();
  // Every open starts from the defaults, so nothing of an earlier open survives, neither its
  // attributes nor its document count.
  s = SvgState{};
  const auto option = [&](int k) { return block.P(4 + k); };
  s.unit = open_descriptor(block);
  std::array<int, 1> integers{};
  std::array<float, 1> reals{};
  std::array<int, 2> lengths{};
  std::array<std::string, 2> texts;
  INQOPT(integers, 0, reals, 0, lengths, texts, 2, 40);
  const std::string name = texts[0].substr(0, static_cast<std::size_t>(TRMLEN(texts[0], lengths[0])));
  const std::string title = texts[1].substr(0, static_cast<std::size_t>(TRMLEN(texts[1], lengths[1])));
  if (s.unit == 1 && !name.empty()) {
    s.owns = true;
    s.stem = name;
    s.varying = s.stem.size() - 1;
    s.varying_start = s.stem.back();
    open_own_file();
  }
  s.title = title.empty() ? "KOLP-F SVG" : title;
  // The output starts only now because open_own_file may have replaced s.unit.
  s.out.start(s.unit, kSvgOutputLimit);
  if (option(5) > 0 && option(6) > 0) {
    s.page_w = option(5);
    s.page_h = option(6);
  }
  // The shorter page side becomes 8191 units and s.k is the number of units per millimetre. A page
  // of 297 by 210 gives m = 210, s.k of about 39.0, view_w = 11584 and view_h = 8191.
  const double m = std::min(s.page_w, s.page_h);
  s.k = 8191.0 / m;
  s.view_w = static_cast<int>(std::lround(8191.0 * s.page_w / m));
  s.view_h = static_cast<int>(std::lround(8191.0 * s.page_h / m));
  s.cell = (option(4) > 0 ? option(4) / 10.0 : 2.5) * s.k;
  s.reals = {static_cast<float>(s.page_w / m),
             static_cast<float>(s.page_h / m),
             10000.0F,
             static_cast<float>(m / 1000.0),
             static_cast<float>(s.cell * 0.125 / 8191.0),
             50.0F};
  for (std::size_t i = 0; i < kDefaultColours.size(); ++i) s.table[i] = kDefaultColours[i];
  s.background = option(2) >= 0 && option(2) <= 255 ? option(2) : 0;
  s.standard = 0.2 * s.k;
  s.width = s.standard;
  s.national = std::min(block.P(1) & 255, 11);
  compute();
  answer_features(block, 0, 0, 33);
}

// 'A': 24 words (14 = 20 and 18 = 255 set at every answer) and six reals.
void capabilities(DriverBlock& block) {
  static constexpr std::array<std::int32_t, 24> kTable = {0,  0,  0, 0, 0, 0,   0, 0, 0, 1, 1, 0,
                                                          33, 20, 1, 4, 0, 255, 1, 2, 0, 0, 0, 0};
  answer_capabilities(block, kTable, svg().reals, 6);
}

// 'I': pending output closed; the line cap (2335), the line join and miter limit (2336).
void escape(DriverBlock& block) {
  SvgState& s = svg();
  // Cap, join and miter limit are written when a path element opens, so the lines drawn so far
  // must be out before these change.
  SVGCLS();
  if (block.status == 2335 && block.P(0) > 0) {
    s.cap = std::clamp(block.item(1), 0, 2);
  } else if (block.status == 2336) {
    if (block.P(0) > 0) s.join = std::clamp(block.item(1), 0, 2);
    if (block.P(2) > 0) s.miter = block.cap(1);
  }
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
    case kClearLetter:
      hand_over_status(block, svg().pending);
      break;
    case kUpdateLetter:
      // The element is closed before the flush, so the file does not stop in the middle of a path.
      SVGCLS();
      svg_flush();
      break;
    case kEscapeGiveLetter:
      escape(block);
      break;
    case kTextExtentLetter: {
      const TextExtentRequest request = read_text_extent(block);
      answer_text_extent(block, request, request.count * svg_extent_factor(), 1.0);
      break;
    }
    default:
      break;
  }
}

// A draw to p (device units): the point appended to the polyline under way.
void draw(DevicePoint p) {
  SvgState& s = svg();
  // A move only sets s.moved, and the subpath ends here, at the next draw. Several moves in a row
  // therefore write nothing.
  if (s.fill == 0 && s.moved) {
    svg_end_subpath();
    s.moved = false;
  }
  if (s.n == 0) {
    svg_close_text();
    s.poly[0] = svg_point(s.current);
    s.n = 1;
    s.continues = false;
  } else if (s.n == kSvgPolyline) {
    // The buffer is full: SVGPTH writes it but leaves the points in place, so the last one can be
    // carried over as the first of the next batch. s.continues tells SVGPTH that this point is
    // already written and that no new subpath begins.
    SVGPTH();
    s.poly[0] = s.poly[kSvgPolyline - 1];
    s.n = 1;
    s.continues = true;
  }
  s.poly[static_cast<std::size_t>(s.n++)] = svg_point(p);
  s.current = p;
}

// Class 8 kind 2: the line width on the scale where 128 is the standard and 255 eight times it.
void line_width(int v) {
  SvgState& s = svg();
  // For example 64 gives half the standard width, 128 the standard itself and 255 eight times it.
  // The floor of 0.01 keeps v = 0 from giving no width.
  const double w =
      v < 128 ? std::max(s.standard * v / 128.0, 0.01) : s.standard * (1.0 + 7.0 * (v - 128) / 127.0);
  // Widths are written with one decimal, so so small a change is ignored and the open element can
  // go on.
  if (std::fabs(w - s.width) <= 0.1) return;
  SVGCLS();
  s.width = w;
}

// Class 10: a picture begins (a document first when one is due) or ends.
void picture(int id) {
  SvgState& s = svg();
  if (id > 0) {
    // The document comes before the group, since SVGDOC closes a group left open by the previous
    // document and the new group must lie inside the new one.
    if (s.new_document) {
      SVGDOC(id);
      s.new_document = false;
    }
    // The mapping is marked invalid when set_extents returns false for an extents order; it is
    // computed again here.
    if (!s.valid) compute();
    SVGCLS();
    if (s.group_open) SVGLIT("</g>^");
    // Each picture starts with standard attributes. The group carries the standard stroke width,
    // and svg_begin_path relies on inheriting it when it leaves the attribute out.
    s.style = 1;
    s.width = s.standard;
    s.dash = 1.0;
    s.colour = 1;
    SVGLIT("<g id=\"");
    SVGINT(id);
    SVGLIT("\" stroke-width=\"");
    SVGREA(s.standard, 1);
    SVGLIT("\">^");
    s.group_open = true;
  } else {
    SVGCLS();
    if (s.group_open) SVGLIT("</g>^");
    s.group_open = false;
    svg_flush();
  }
}

// Request 2: the order in the order buffer.
void order() {
  SvgState& s = svg();
  const Order o = read_order(driver_block());
  switch (o.cls) {
    case kSetupOrder:
      switch (o.kind) {
        case 4:
          s.alignment = o.real(kFirstOperand);
          break;
        case 6:
          s.marker_size = o.real(kFirstOperand) * 8191.0;
          // A size under half a millimetre, zero included, is replaced by 3 mm.
          if (s.marker_size < 0.5 * s.k) s.marker_size = 3.0 * s.k;
          break;
        case 7:
          s.glyph_width = o.real(kFirstOperand);
          s.glyph_height = o.real(kFirstOperand + 1);
          break;
        case 8:
        case 9:
        case 10:
        case 11:
          if (set_extents(o, s.viewport, s.window))
            compute();
          else
            s.valid = false;
          break;
        default:
          break;
      }
      break;
    case kPointOrder: {
      const DevicePoint p{s.mapping.x(o.real(kFirstOperand)), s.mapping.y(o.real(kFirstOperand + 1))};
      switch (o.kind) {
        case 0:
        case 1:
        case 2:
          s.current = p;
          if (s.fill == 0) s.moved = true;
          break;
        case 3:
          draw(p);
          break;
        case 5:
          s.a = p;
          break;
        case 9:
          s.b = p;
          break;
        default:
          break;
      }
      break;
    }
    case kTextOrder:
      if (o.kind == 1) SVGTXT(o);
      break;
    case kAttributeOrder:
      switch (o.kind) {
        case 1: {
          const int style = o.value > 5 || o.value < 1 ? 1 : o.value;
          // Only a real change closes the element; repeating the same style lets the path
          // continue.
          if (style != s.style) {
            SVGCLS();
            s.style = style;
          }
          break;
        }
        case 2:
          line_width(o.value);
          break;
        case 4:
          SVGCLS();
          if (o.value >= kReleaseClear)
            SVGDOC(o.value);
          else
            s.new_document = true;
          break;
        case 8:
        case 9:
          SVGARC(o.value);
          break;
        case 11:
          SVGFIL(o.value);
          break;
        case 12:
          s.national = std::min(o.value, 11);
          break;
        case 13:
          s.face = o.value >= 0 && o.value < kSvgFaces ? o.value : 0;
          break;
        case 3:
        // These kinds have no effect here. Any value without a case of its own goes to SVGMRK.
        case 5:
        case 6:
        case 7:
        case 10:
        case 14:
        case 15:
          break;
        default:
          SVGMRK(o.value);
          break;
      }
      break;
    case kPictureBoundary:
      picture(o.operand);
      break;
    case kColourOrder:
      if (o.kind == 0) {
        const int c = o.integer(kFirstOperand);
        const int colour = c >= 0 && c <= 255 ? c : 1;
        if (colour != s.colour) {
          SVGCLS();
          s.colour = colour;
        }
      } else if (o.kind == 1) {
        int first = o.integer(kFirstOperand);
        // Two words precede the entries of three words each, so a length of 17 holds 5 entries.
        // With first = -2, two of them are dropped: first becomes 0, count 3 and from moves on by
        // 6 words.
        int count = (o.length - 2) / 3;
        int from = kFirstOperand + 1;
        if (first < 0) {  // entries below 0 are dropped
          const int drop = std::min(-first, std::max(count, 0));
          first += drop, count -= drop, from += 3 * drop;
        }
        // A polyline still in the buffer looks up its colour only when written, so it has to go
        // out before the table changes.
        SVGCLS();
        for (int i = 0; i < count && first + i <= 255; ++i)
          for (int c = 0; c < 3; ++c)
            s.table[static_cast<std::size_t>(first + i)][static_cast<std::size_t>(c)] =
                std::clamp(o.integer(from + 3 * i + c), 0, 255);
      }
      break;
    case kClass12Order:
      switch (o.kind) {
        case 1:
          s.high = o.word >> 10;
          break;
        case 2: {
          // The value counts tenths of the standard width: 15 gives one and a half times it, and 0
          // the thinnest line.
          const double w = o.value == 0 ? 0.01 : s.standard * o.value / 10.0;
          if (w != s.width) {
            SVGCLS();
            s.width = w;
          }
          break;
        }
        case 3: {
          const double dash = o.value == 0 ? 1.0 : o.value / 10.0;
          if (dash != s.dash) {
            SVGCLS();
            s.dash = dash;
          }
          break;
        }
        default:
          break;
      }
      break;
    default:
      break;
  }
}

}  // namespace

// The state is built at the first call and lives until the program ends; open() resets it.
SvgState& svg() {
  static SvgState state;
  return state;
}

void SVGLIT(std::string_view text) {
  const std::array<int, 128>& codes = character_codes();
  for (const char c : text) {
    // "^" asks for a line end but writes one only if the line holds something, so neighbouring
    // marks, as in "^</svg>^" after a finished line, leave no blank lines. A real caret has to go
    // through put, as svg_text does.
    if (c == '^') {
      if (svg().line > 0) put('\n');
    } else {
      put(codes[static_cast<std::size_t>(c) & 127]);
    }
  }
}

void SVGINT(long long v) {
  char text[21];
  chars(text, static_cast<int>(integer_text(text, v) - text));
}

void SVGREA(double v, int d) {
  static constexpr double kHalves[] = {0.0, 0.05, 0.005, 0.0005};
  static constexpr long long kScales[] = {1, 10, 100, 1000};
  d = std::clamp(d, 0, 3);
  if (!std::isfinite(v)) v = 0.0;
  if (v < 0.0) SVGLIT("-");
  // Half a unit of the last place is added and the rest cut off. With d = 2, 2.5 becomes 250,
  // which splits into 2 and 50; the trailing zero is dropped and "2.5" is written.
  const auto scaled = static_cast<long long>((std::fabs(v) + kHalves[d]) * static_cast<double>(kScales[d]));
  digits(scaled / kScales[d] % 1000000);
  long long fraction = scaled % kScales[d];
  int places = d;
  while (places > 0 && fraction % 10 == 0) {
    fraction /= 10;
    --places;
  }
  if (places == 0) return;
  SVGLIT(".");
  char text[3];
  // Filling from the right keeps leading zeros: a fraction of 5 in two places becomes ".05".
  for (int i = places - 1; i >= 0; --i) {
    text[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  for (int i = 0; i < places; ++i) put(text[i]);
}

void SVGCOL(int index) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::array<int, 3>& c = svg().table[static_cast<std::size_t>(std::clamp(index, 0, 255))];
  // The quotes belong to the value, so callers write the attribute only up to its equals sign.
  SVGLIT("\"#");
  for (const int v : c) {
    put(kHex[(v >> 4) & 15]);
    put(kHex[v & 15]);
  }
  SVGLIT("\"");
}

void SVGREF(int code) {
  SVGLIT("&#");
  digits(code);
  SVGLIT(";");
}

void svg_text(std::string_view text, bool line_ends) {
  for (const char ch : text) {
    // Through unsigned char, bytes above 127 stay positive and become references such as "&#228;"
    // for 228.
    const int c = static_cast<unsigned char>(ch);
    if (line_ends && c == '^') {
      SVGLIT("^");
    } else if (c == '&' || c == '<' || c == '>' || c == '"' || c >= 127) {
      // Characters that mean something in markup are written as references. Control characters
      // other than tab and line feed match no branch and are left out.
      SVGREF(c);
    } else if (c >= 32 || c == '\t' || c == '\n') {
      put(c);
    }
  }
}

void svg_break(int n) {
  // Callers use this only between attributes or path commands, where a line end counts as white
  // space.
  if (svg().line > n) put('\n');
}

void svg_flush() {
  svg().out.flush();
}

SvgPoint svg_point(DevicePoint p) {
  const SvgState& s = svg();
  // Rounded half away from zero, as lround does, without its call: the fraction is exact.
  const auto whole = [](double v) {
    if (std::isnan(v)) return 0;
    // The clamp keeps the conversion to int within range, and NaN has already become 0. SVG counts
    // y downwards, so with view_h = 8191 a y of 100.5 rounds to 101 and is written as 8090.
    v = std::clamp(v, -1.0e9, 1.0e9);
    const auto cut = static_cast<int>(v);
    const double fraction = v - cut;
    return cut + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
  };
  return {whole(p.x), s.view_h - whole(p.y)};
}

void svg_close_element() {
  SvgState& s = svg();
  if (!s.element_open) return;
  // The quote ends the path data begun in svg_begin_path. With path_started cleared, the next
  // element begins with an absolute "M".
  SVGLIT("\" />^");
  s.element_open = false;
  s.path_started = false;
  s.element_points = 0;
}

void svg_close_text() {
  SvgState& s = svg();
  if (!s.text_open) return;
  SVGLIT("^</text>^</g>^");
  s.text_open = false;
}

void SVGCLS() {
  SvgState& s = svg();
  // The polyline goes first because it may still belong to the open element. Setting s.n to 0 also
  // makes the next draw start afresh from s.current.
  if (s.n >= 2) SVGPTH();
  s.n = 0;
  svg_close_element();
  svg_close_text();
}

void svg_end_subpath() {
  SvgState& s = svg();
  if (s.n >= 2) {
    SVGPTH();
    // Normally the element stays open and the next subpath joins it with a relative move. It is
    // closed once it has grown past the point limit, and after dots.
    if (s.element_points > kSvgElementPoints || s.style == 2) svg_close_element();
  } else {
    svg_close_element();
    svg_close_text();
  }
  s.n = 0;
}

void svg_begin_path(SvgPoint p) {
  SvgState& s = svg();
  if (!s.element_open) {
    if (s.fill != 0) {
      svg_fill_element();  // the fill's element again, after pending output closed it
    } else {
      SVGLIT("<path fill=\"none\" stroke=");
      SVGCOL(s.colour);
      if (s.width != s.standard) {
        svg_break(60);
        SVGLIT(" stroke-width=\"");
        SVGREA(s.width, 1);
        SVGLIT("\"");
      }
      if (s.style >= 3 && s.style <= 5) {
        // The dash length is 2 mm times the dash factor. With s.k of about 39.0 and the standard
        // width, d = 78 and w = 8: style 3 gives 8,70, style 4 gives 78,78 and style 5 gives
        // 78,35,8,35.
        const long long d = std::lround(s.dash * 2.0 * s.k);
        long long w = std::max<long long>(std::lround(s.width), 1);
        // Square and round caps lengthen each dash by half a line width at both ends, so a dot of
        // length 1 already shows about one width long.
        if (s.cap != 0) w = 1;
        std::array<long long, 4> dashes{};
        int count = 2;
        if (s.style == 3) {
          dashes = {w, d - w};
        } else if (s.style == 4) {
          dashes = {d, d};
        } else {
          dashes = {d, d / 2 - w / 2, w, d / 2 - w + w / 2};
          count = 4;
        }
        svg_break(60);
        SVGLIT(" stroke-dasharray=\"");
        for (int i = 0; i < count; ++i) {
          if (i > 0) SVGLIT(",");
          // A line wider than its gaps would make some lengths negative, which SVG does not allow.
          SVGINT(std::max<long long>(dashes[static_cast<std::size_t>(i)], 0));
        }
        SVGLIT("\"");
      }
      if (s.cap != 0) {
        svg_break(60);
        SVGLIT(s.cap == 1 ? " stroke-linecap=\"square\"" : " stroke-linecap=\"round\"");
      }
      // A mitred join with limit 4 is the SVG default and needs no attribute, just as cap 0 needs
      // none.
      if (s.join == 0 && s.miter != 4.0) {
        svg_break(60);
        SVGLIT(" stroke-miterlimit=\"");
        SVGREA(s.miter, 2);
        SVGLIT("\"");
      } else if (s.join != 0) {
        svg_break(60);
        SVGLIT(s.join == 1 ? " stroke-linejoin=\"bevel\"" : " stroke-linejoin=\"round\"");
      }
      svg_break(60);
      SVGLIT(" d=\"");
      s.element_open = true;
      s.element_points = 0;
    }
  }
  if (!s.path_started) {
    SVGLIT("M");
    SVGINT(p.x);
    SVGLIT(" ");
    SVGINT(p.y);
    s.path_started = true;
  } else {
    svg_move(p);
  }
  s.pen = p;
}

void svg_move(SvgPoint p) {
  SvgState& s = svg();
  svg_break(63);
  SVGLIT("m");
  // Moves are relative to s.pen, the last point written. Everything is in whole units, so no
  // rounding error builds up, but whatever writes path data must keep s.pen up to date.
  SVGINT(p.x - s.pen.x);
  SVGLIT(" ");
  SVGINT(p.y - s.pen.y);
  s.pen = p;
}

void svg_step(SvgPoint p) {
  SvgState& s = svg();
  const long long dx = static_cast<long long>(p.x) - s.pen.x;
  const long long dy = static_cast<long long>(p.y) - s.pen.y;
  svg_break(63);
  char text[48];
  char* at = text;
  // From pen (100, 200), a step to (130, 200) is "h30" and one to (130, 190) is "l30 -10". A step
  // to the same point gives "h0".
  if (dy == 0) {
    *at++ = 'h';
    at = integer_text(at, dx);
  } else if (dx == 0) {
    *at++ = 'v';
    at = integer_text(at, dy);
  } else {
    *at++ = 'l';
    at = integer_text(at, dx);
    *at++ = ' ';
    at = integer_text(at, dy);
  }
  chars(text, static_cast<int>(at - text));
  s.pen = p;
}

void SVGPTH() {
  SvgState& s = svg();
  const int n = s.n;
  if (n < 2) return;
  const int w = std::max(static_cast<int>(std::lround(s.width)), 1);
  const int half = w / 2;
  if (s.style == 2 && s.fill == 0) {
    // Dots: a line of one line width at each point after the first.
    for (int i = 1; i < n; ++i) {
      // Each dot starts half a width to the left, so it is centred on its point: with w = 8, x =
      // 100 runs from 96 to 104.
      const SvgPoint at{s.poly[static_cast<std::size_t>(i)].x - half, s.poly[static_cast<std::size_t>(i)].y};
      if (i == 1 && !s.continues) {
        svg_begin_path(at);
      } else {
        svg_move(at);
      }
      svg_step({at.x + w, at.y});
    }
  } else if (s.style == 1 && n == 2 && !s.continues && s.poly[0] == s.poly[1] && s.fill == 0) {
    // A point: widened to one line width.
    const SvgPoint at{s.poly[0].x - half, s.poly[0].y};
    svg_begin_path(at);
    svg_step({at.x + w, at.y});
  } else {
    if (!s.continues) svg_begin_path(s.poly[0]);
    for (int i = 1; i < n; ++i) svg_step(s.poly[static_cast<std::size_t>(i)]);
  }
  // In a continued batch the first point was already counted with the batch before it.
  s.element_points += s.continues ? n - 1 : n;
  s.n = 0;
}

void SVGDOC(int value) {
  SvgState& s = svg();
  ++s.documents;
  if (s.documents >= 2) {
    SVGCLS();
    if (s.group_open) SVGLIT("</g>^");
    s.group_open = false;
    SVGLIT("^</svg>^");
    // The end of the old document must reach its unit before that unit is closed or replaced
    // below.
    svg_flush();
  }
  if (value == kReleaseClear) {
    if (s.owns && s.unit >= 0) DrvCloseFile(s.unit);
    s.owns = false;
    s.new_document = true;
    return;
  }
  // With a file of its own, each later document gets a new name and file; on a unit it was given,
  // documents follow one another.
  if (s.documents >= 2 && s.owns) {
    if (s.unit >= 0) DrvCloseFile(s.unit);
    advance_name();
    open_own_file();
    s.out.start(s.unit, kSvgOutputLimit);
  }
  SVGLIT(
      "<?xml version=\"1.0\" standalone=\"no\"?>^"
      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"^"
      "  \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">^"
      "<svg width=\"");
  // The size is rounded to whole millimetres while the viewBox comes from the unrounded page;
  // preserveAspectRatio "none" makes the drawing fill the page all the same.
  SVGINT(std::lround(s.page_w));
  SVGLIT("mm\" height=\"");
  SVGINT(std::lround(s.page_h));
  SVGLIT("mm\" version=\"1.1\"^     viewBox=\"0 0 ");
  SVGINT(s.view_w);
  SVGLIT(" ");
  SVGINT(s.view_h);
  SVGLIT("\" preserveAspectRatio=\"none\"^     xmlns=\"http://www.w3.org/2000/svg\">^<title>");
  svg_text(s.title, true);
  SVGLIT("</title>^<rect x=\"0\" y=\"0\" width=\"");
  SVGINT(s.view_w);
  SVGLIT("\" height=\"");
  SVGINT(s.view_h);
  SVGLIT("\" fill=");
  SVGCOL(s.background);
  SVGLIT(" />^");
  svg_flush();
  s.text_open = false;
  // Both records are emptied with each document, so nothing noted under an earlier one counts in
  // this one.
  s.defined.reset();
  s.defined_beyond.clear();
}

void DVSVG(int& request) {
  // Any other request is ignored.
  if (request == kExecuteOrder)
    order();
  else if (request == kControlRequest)
    control();
}

}  // namespace korval
