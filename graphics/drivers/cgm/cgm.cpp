/*
 * Drives one metafile from open to end. DVCGM passes orders to CGMORD and control letters to
 * CGMCTL, and both work on the single record returned by cgm(). The open clears that record,
 * derives the sizes and writes the descriptor before it begins picture 1. After that, most
 * attribute orders only note what is requested, while CGMATR writes an element once a value
 * differs from the last one written. CGMPIC closes the open picture and begins the next, or ends
 * the metafile, after which further orders are dropped.
 */
#include "graphics/drivers/cgm/cgm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "graphics/core/systxt.h"
#include "graphics/drivers/cgm/cgmdriver.h"
#include "graphics/drivers/drvio.h"

namespace korval {

namespace {

// The capability words at 'A'.
constexpr std::array<std::int32_t, 24> kCapabilities = {0,  0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 1,
                                                        33, 1, 1, 4, 0, 255, 1, 2, 8, 0, 1, 0};

// The designations of the eleven 94-character sets of CHARACTER SET LIST.
constexpr std::string_view kCharacterSets = "B`GKfAYZL`H";

// How an attribute's value is written.
enum class AttrKind { Integer, Real, Style };

// One attribute written on change: its element (class 5) and how its value is written.
struct AttrRow {
  std::string_view name;
  int id;
  AttrKind kind;
};

// Indexed by the numeric value of CgmAttr, so the rows must keep the enum's order, not the order
// of the element ids (ILANGC, id 19, stands before ITXCOL, id 14).
constexpr std::array<AttrRow, kCgmAttrCount> kAttributes = {{
    {"IPLTYP", 2, AttrKind::Integer},
    {"CLWIDT", 3, AttrKind::Real},
    {"IPLCOL", 4, AttrKind::Integer},
    {"IMKTYP", 6, AttrKind::Integer},
    {"CMARSZ", 7, AttrKind::Real},
    {"IMKCOL", 8, AttrKind::Integer},
    {"IFONTC", 10, AttrKind::Integer},
    {"ILANGC", 19, AttrKind::Integer},
    {"ITXCOL", 14, AttrKind::Integer},
    {"IFAIS", 22, AttrKind::Style},
    {"IFACI", 23, AttrKind::Integer},
    {"IHTCH", 24, AttrKind::Integer},
    {"IPATT", 25, AttrKind::Integer},
}};

// The interior-style keywords of fill style codes 1 to 5.
constexpr std::array<std::string_view, 5> kStyles = {"HOLLOW", "SOLID", "PAT", "HATCH", "EMPTY"};

// Line types of line styles 1 to 6.
constexpr std::array<int, 6> kLineTypes = {1, 1, 3, 2, 4, 5};

// The written values at BEGIN PICTURE.
void reset_written() {
  CgmState& s = cgm();
  // One value per CgmAttr, in enum order: an attribute equal to its entry here is not written. The
  // -1 for CMARSZ matches no real size, so the first marker size of a picture goes out. ILANGC
  // takes the open's set because the defaults replacement has already declared it.
  s.written = {1.0, 1.0, 1.0, 3.0, -1.0, 1.0, 1.0, static_cast<double>(s.charset), 1.0, 1.0, 1.0, 1.0, 1.0};
  s.written_height = -1.0;
  s.written_spacing = 0.0;
  s.written_expansion = 1.0;
  s.written_orientation = {0.0, 1.0, 1.0, 0.0};
  // Tables, like every attribute, start afresh in each picture.
  s.pattern_written.fill(false);
  s.generated.fill(0);
  s.size_x = s.size_y = -1.0;
}

// REAL PRECISION and VDC REAL PRECISION: 16.16 fixed point.
void real_precision() {
  // Writes parameters only; the caller starts and ends the element. CGMDSC uses it twice, so both
  // precisions always agree.
  const CgmState& s = cgm();
  if (s.encoding == kClearTextEncoding) {
    CGMREA(-32767.0);
    CGMREA(32767.0);
    cgm_int(5);
  } else if (s.encoding == kBinaryEncoding) {
    constexpr std::array<int, 3> kFixed = {1, 16, 16};
    CGMINT(kFixed.data(), 3);
  } else {
    constexpr std::array<int, 4> kPowers = {16, -16, -16, 1};
    CGMINT(kPowers.data(), 4);
  }
}

// A precision element: the character, binary and clear-text values.
void precision(int id, int character, int binary, std::initializer_list<int> clear) {
  const CgmState& s = cgm();
  CGMELS(1, id);
  if (s.encoding == kClearTextEncoding)
    CGMINT(clear.begin(), static_cast<int>(clear.size()));
  else
    cgm_int(s.encoding == kBinaryEncoding ? binary : character);
  CGMELE();
}

// Both rectangles scale by the shorter side, so x and y keep the same proportion. mapping_set
// records that the mapping reflects the latest viewport.
void compute() {
  CgmState& s = cgm();
  compute_mapping(s.mapping, s.viewport, s.window, s.unit, s.unit, 0.0);
  s.mapping_set = true;
}

// The open: options, sizes, capability reals, the descriptor and picture 1.
void CGMOPN(DriverBlock& block) {
  CgmState& s = cgm();
  // Clears everything from an earlier open, including ended, which would otherwise make CGMPIC
  // return at once. It must come before any option is stored.
  s = CgmState{};
  const auto option = [&](int k) { return block.P(4 + k); };
  const int digit = block.status & 255;
  // The status digit can only raise the channel: option 0 with digit 3 gives channel 3, and with
  // encoding option 0 the same digit also selects binary.
  s.channel = std::max(option(1) > 0 ? option(1) : 1, digit);
  s.metric = option(2) > 0;
  const int encoding = option(3);
  if (encoding >= 2 && encoding <= 4)
    s.encoding = encoding;
  else if (encoding == 0 && digit >= 2 && digit <= 4)
    s.encoding = digit;
  // With option 4 at zero, option 5 is ignored and both resolutions stay at 512.
  if (option(4) != 0) {
    s.res_x = std::max(option(4), 1);
    s.res_y = std::max(option(5) != 0 ? option(5) : option(4), 1);
  }
  if (s.metric) {
    s.width = option(6) == 0 ? 27.0 : std::abs(option(6));
    s.height = option(7) == 0 ? 19.0 : std::abs(option(7));
    s.extent = option(6) >= 0 && option(7) >= 0;
  } else {
    s.width = option(6) > 0 ? option(6) / 100.0 : 1.42;
    s.height = option(7) > 0 ? option(7) / 100.0 : 1.0;
  }
  // With the default metric 27 by 19 the unit is 19, so the first two reals become about 1.42 and
  // 1.0, and step_x is 19 / 512, about 0.037 cm.
  s.unit = std::min(s.width, s.height);
  s.step_x = s.unit / s.res_x;
  s.step_y = s.unit / s.res_y;
  s.marker_size = s.metric ? 0.3 : 0.003;
  s.charset = block.P(1) & 255;
  s.req_charset = s.charset;
  s.reals = {static_cast<float>(s.width / s.unit),
             static_cast<float>(s.height / s.unit),
             10000.0F,
             static_cast<float>(s.metric ? s.unit / 100.0 : s.unit),
             static_cast<float>(1.0 / (s.res_x + 0.1)),
             10.0F,
             static_cast<float>(1.0 / (s.res_y + 0.1))};
  answer_features(block, 0, 0, 1065);
  compute();
  CGMDSC(option(8));
  CGMPIC(0);
  // CGMPIC has just flushed, so a failed write already shows here. The code is only kept; the
  // clear letter hands it over later.
  const bool failed = s.encoding == kClearTextEncoding ? s.io_status != 0 : DrvWriteStatus(s.channel) != 0;
  if (failed) s.pending = 234;
}

void CGMCTL() {
  DriverBlock& block = driver_block();
  CgmState& s = cgm();
  switch (control_letter(block)) {
    case kOpenLetter:
      CGMOPN(block);
      break;
    case kCapabilityLetter:
      answer_capabilities(block, kCapabilities, s.reals, 7);
      break;
    case kClearLetter:
      hand_over_status(block, s.pending);
      break;
    case kUpdateLetter:
      // A polyline written now would land behind END METAFILE, so after the end only the flush is
      // done.
      if (!s.ended) cgm_pending();
      cgm_flush();
      break;
    default:
      break;
  }
}

// Class 11 kind 1: colour-table entries from the first operand, entries below 0 dropped.
void colour_order(const Order& o) {
  // The length covers two words besides the colour triples. With first = -2 and length 14 there
  // are 4 entries: 2 are dropped, leaving first = 0, n = 2 and from moved on by 6 words. When
  // every entry lies below 0, n reaches 0 and nothing is written.
  int first = o.integer(kFirstOperand);
  int n = (o.length - 2) / 3;
  int from = kFirstOperand + 1;
  if (first < 0) {
    const int drop = std::min(-first, std::max(n, 0));
    first += drop;
    n -= drop;
    from += 3 * drop;
  }
  if (n > 0) CGMCTB(first, o.words + from, n);
}

}  // namespace

CgmState& cgm() {
  static CgmState state;
  return state;
}

void CGMATR(CgmAttr name, double value) {
  CgmState& s = cgm();
  const auto k = static_cast<std::size_t>(name);
  // The comparison is with the last value written, not the last requested, so small changes add up
  // until they pass the tolerance and are written.
  if (std::fabs(value - s.written[k]) <= 0.00001) return;
  const AttrRow& row = kAttributes[k];
  CGMELS(5, row.id);
  switch (row.kind) {
    case AttrKind::Integer:
      cgm_int(static_cast<int>(std::lround(value)));
      break;
    case AttrKind::Real:
      CGMREA(value);
      break;
    case AttrKind::Style: {
      // Codes count from 1, keywords and enumerated values from 0: code 3 gives "PAT" and 2. Codes
      // out of range take the nearest end.
      const int code = std::clamp(static_cast<int>(std::lround(value)), 1, 5);
      cgm_enum(kStyles[static_cast<std::size_t>(code - 1)], code - 1);
      break;
    }
  }
  CGMELE();
  s.written[k] = value;
}

void CGMDSC(int scheme) {
  CgmState& s = cgm();
  const Rgb white = {255, 255, 255};
  const Rgb black = {0, 0, 0};
  s.defaults = {scheme == 0 ? black : white,
                scheme == 0 ? white : black,
                Rgb{255, 0, 0},
                Rgb{0, 255, 0},
                Rgb{0, 0, 255},
                Rgb{0, 255, 255},
                Rgb{255, 0, 255},
                Rgb{255, 255, 0}};
  s.count = 0;
  std::string date(40, ' ');
  int length = 0;
  SYSTXT(5, date, 40, length);
  std::string name = "CGM " + date.substr(0, static_cast<std::size_t>(length));
  if (name.size() > 64) name.resize(64);
  CGMELS(0, 1);
  if (s.encoding == kCharacterEncoding) {
    // cgm_string drops C0 codes, so the escape byte has to go in through cgm_put.
    cgm_put(0x1B);
    cgm_put('\\');
  }
  cgm_string(name);
  CGMELE();
  CGMELS(1, 1);
  cgm_int(1);
  CGMELE();
  CGMELS(1, 2);
  cgm_string("KOLP-F: CGM driver 1994-06");
  CGMELE();
  CGMELS(1, 3);
  cgm_enum("REAL", 1);
  CGMELE();
  precision(4, 16, 16, {-32767, 32767});
  CGMELS(1, 5);
  real_precision();
  CGMELE();
  precision(6, 14, 16, {-8191, 8191});
  precision(7, 8, 8, {255});
  precision(8, 16, 16, {32767});
  CGMELS(1, 9);
  cgm_int(32767);
  CGMELE();
  CGMELS(1, 10);
  CGMCLR(0, 0, 0);
  CGMCLR(255, 255, 255);
  CGMELE();
  CGMELS(1, 11);
  if (s.encoding == kBinaryEncoding) {
    constexpr std::array<int, 3> kDrawingPlusControl = {1, -1, 1};
    CGMINT(kDrawingPlusControl.data(), 3);
  } else {
    cgm_string(s.encoding == kClearTextEncoding ? "DRAWINGPLUS" : "A");
  }
  CGMELE();
  CGMELS(1, 14);
  // A set's position in this list, counted from 1, is the index ILANGC selects, so reordering the
  // string changes the meaning of text. The clamp to 11 in CGMORD must follow its length.
  for (char c : kCharacterSets) {
    cgm_enum("STD94", 0);
    cgm_string(std::string_view(&c, 1));
  }
  CGMELE();
  // The defaults replacement: its elements are assembled from the start of the buffer.
  if (s.encoding == kBinaryEncoding) cgm_hand_over();
  CGMELS(1, 12);
  // The VDC precision has to stand before the extent, whose points are written in it.
  CGMELS(3, 2);
  real_precision();
  CGMELE();
  // MARKER SIZE SPECIFICATION MODE absolute: marker sizes are VDC lengths, which is why CGMORD
  // multiplies them by the unit.
  CGMELS(2, 4);
  cgm_enum("ABSOLUTE", 0);
  CGMELE();
  if (s.extent) {
    CGMELS(2, 6);
    CGMPNT({0.0, 0.0});
    CGMPNT({s.width, s.height});
    CGMELE();
  }
  CGMELS(5, 11);
  cgm_enum("STROKE", 2);
  CGMELE();
  // 1 is the standard's default index, so CGMATR writes the element only for another set.
  s.written[static_cast<std::size_t>(CgmAttr::ILANGC)] = 1.0;
  CGMATR(CgmAttr::ILANGC, s.charset);
  std::array<std::int32_t, 24> rgb{};
  for (std::size_t i = 0; i < 8; ++i)
    for (std::size_t c = 0; c < 3; ++c) rgb[3 * i + c] = s.defaults[i][c];
  CGMCTB(0, rgb.data(), 8);
  CGMELS(1, 12);
  CGMELE();
}

void CGMPIC(int code) {
  CgmState& s = cgm();
  if (s.ended) return;
  if (s.picture_open) {
    // Whatever the picture still holds goes out before it ends.
    cgm_pending();
    // Closes a fill still being collected, so that its polygon belongs to this picture and not the
    // next.
    if (s.polygon) cgm_fill(0);
    CGMELS(0, 5);
    CGMELE();
    s.picture_open = false;
  }
  if (code == kReleaseClear) {
    CGMELS(0, 2);
    CGMELE();
    cgm_flush();
    s.ended = true;
    return;
  }
  // A new picture falls back to the metafile's defaults, so the record of written values must do
  // so before any attribute is compared.
  reset_written();
  ++s.pictures;
  char name[16];
  // The number wraps to keep three digits: the thousandth picture is "PICTURE 000".
  std::snprintf(name, sizeof name, "PICTURE %03d", s.pictures % 1000);
  CGMELS(0, 3);
  cgm_string(name);
  CGMELE();
  CGMELS(2, 7);
  CGMCLR(s.background[0], s.background[1], s.background[2]);
  CGMELE();
  if (s.metric) {
    CGMELS(2, 1);
    cgm_enum("METRIC", 1);
    // Millimetres per VDC unit: coordinates are centimetres, hence 10.
    cgm_scale_factor(10.0);
    CGMELE();
  }
  CGMELS(0, 4);
  CGMELE();
  // Colour-table entries belong in the picture body, so this must follow BEGIN PICTURE BODY.
  cgm_restore_colours();
  cgm_flush();
  s.picture_open = true;
}

void CGMORD() {
  CgmState& s = cgm();
  if (s.ended) return;  // after END METAFILE nothing more belongs in the file
  const Order o = read_order(driver_block());
  switch (o.cls) {
    case kSetupOrder:
      switch (o.kind) {
        case 6: {
          const double t = s.metric ? 0.3 : 0.003;
          s.marker_size = o.real(kFirstOperand) * s.unit;
          // Sizes under about a third of the default become the default. On a 19 cm unit, 0.005
          // gives 0.095, below 0.3 / 3.1, and turns into 0.3; 0.006 gives 0.114 and stays.
          if (s.marker_size < t / 3.1) s.marker_size = t;
          break;
        }
        case 7:
          s.width_factor = o.real(kFirstOperand);
          s.height_factor = o.real(kFirstOperand + 1);
          break;
        case 8:
        case 9:
          s.viewport = read_extents(o);
          // The old mapping stays in use until the next picture boundary or window order
          // recomputes it.
          s.mapping_set = false;
          break;
        case 10:
        case 11:
          s.window = read_extents(o);
          compute();
          break;
        default:
          break;
      }
      break;
    case kPointOrder: {
      const DevicePoint p{s.mapping.x(o.real(kFirstOperand)), s.mapping.y(o.real(kFirstOperand + 1))};
      s.current = p;
      switch (o.kind) {
        case 0:
        case 1:
        case 2:
          s.pen = p;
          s.pen_up = 2;
          break;
        case 3:
          cgm_draw(p);
          break;
        case 5:
          s.point5 = p;
          break;
        case 9:
          s.point9 = p;
          break;
        default:
          break;
      }
      break;
    }
    case kTextOrder:
      // Each operand word holds two characters, so 8 operands limit a claimed count of 20 to 16.
      if (o.kind == 1) CGMTXT(o, std::clamp(o.value, 0, 2 * o.operands()));
      break;
    case kAttributeOrder:
      switch (o.kind) {
        case 0:
          cgm_marker(o.value);
          break;
        case 1:
          // Styles above 6 become negative types, so 9 gives -9; 4 gives 2 through the table, and
          // 0 or less gives 1. Style 2 maps to a solid line but also turns on point mode.
          s.line_type = o.value > 6    ? -o.value
                        : o.value >= 1 ? kLineTypes[static_cast<std::size_t>(o.value - 1)]
                                       : 1;
          s.point_mode = o.value == 2;
          break;
        case 2: {
          const int v = std::clamp(o.value, 0, 255);
          // Two scales: 64 gives 0.5 and 128 gives 1.0, then steps of 1/16 from 129 (1.125) up to
          // 255 (9.0).
          s.line_width = v <= 128 ? v / 128.0 : (v - 127) / 16.0 + 1.0;
          break;
        }
        case 4:
          CGMPIC(o.value);
          break;
        case 8:
        case 9:
          CGMARC(o.value);
          break;
        case 11:
          cgm_fill(o.value);
          break;
        case 12:
          s.req_charset = std::clamp(o.value, 1, 11);  // the sets of CHARACTER SET LIST
          break;
        case 13:
          // Values 0 to 15 become fonts 1 to 16; anything else becomes font 1.
          s.req_font = (o.value >= 0 && o.value < 16 ? o.value : 0) + 1;
          break;
        default:
          break;
      }
      break;
    case kPictureBoundary:
      // A begin only refreshes the mapping and the requested line attributes; the metafile's own
      // picture change comes from the clear order through CGMPIC.
      if (o.operand > 0) {
        if (!s.mapping_set) compute();
        s.line_type = 1;
        s.colour = 1;
        s.line_width = 1.0;
        s.point_mode = false;
      } else {
        cgm_pending();
        cgm_flush();
      }
      break;
    case kColourOrder:
      switch (o.kind) {
        case 0: {
          const int c = o.integer(kFirstOperand);
          // Indices outside the 256-entry table fall back to colour 1.
          s.colour = c > 255 || c < 0 ? 1 : c;
          break;
        }
        case 1:
          colour_order(o);
          break;
        case 2:
          CGMPTB(o);
          break;
        case 6:
          CGMCEL(o);
          break;
        default:
          break;
      }
      break;
    case kClass12Order:
      if (o.kind == 1) {
        s.high_part = o.word >> 10;
        s.hatch_selector = o.value & 3;
      } else if (o.kind == 2) {
        // The width comes in tenths, at least 0.1: 5 gives 0.5 and 0 gives 0.1. It replaces the
        // width set by attribute kind 2.
        s.line_width = std::max(o.value / 10.0, 0.1);
      }
      break;
    default:
      break;  // the probe (class 0) and every order the driver does not know
  }
}

// Any other request is ignored, and request itself is left unchanged.
void DVCGM(int& request) {
  if (request == kExecuteOrder)
    CGMORD();
  else if (request == kControlRequest)
    CGMCTL();
}

}  // namespace korval
