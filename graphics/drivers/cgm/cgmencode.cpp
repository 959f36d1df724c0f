// The element heads and parameters of the three encodings, and the output
// buffer of the binary and character encodings.
//
// Binary: a 16-bit head, class * 4096 + id * 32 + the parameter length; a
// short element (up to 30 bytes) is preceded by 0x00 0x00, a NO-OP of length
// 0, so that both forms take the four bytes reserved at its start; a longer
// one has the length code 31 and a length word (bit 15 set while further
// partitions follow). Elements start on even bytes. Integers, indices and
// enumerated values are 16-bit, reals 16.16 fixed point, colours three bytes,
// strings a count byte and the characters.
//
// Character: opcodes of one or two bytes from columns 2 and 3, each element
// ended by a line feed; numbers in the basic format (5-bit groups, 0x40 up),
// reals as integer mantissas of 2^-16 without an exponent, point lists after
// their first point as displacements, colours as four bytes of two bits of
// red, green and blue each, strings between ESC X and ESC \.
//
// Clear text: one line per element name, parameter and element end.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "graphics/drivers/cgm/cgmdriver.h"
#include "graphics/drivers/drvio.h"
#include "support/units.h"

namespace korval {

namespace {

// The longest partition of a binary element: 4095 points.
constexpr long long kPartition = 32760;

// Clear-text element names by class and id (from 1).
constexpr std::array<std::string_view, 6> kNames0 = {"",       "Beg_MF",     "End_MF",
                                                     "BegPic", "BegPicBody", "EndPic"};
constexpr std::array<std::string_view, 16> kNames1 = {"",
                                                      "MF_Version",
                                                      "MF_Desc",
                                                      "VDC_Type",
                                                      "INTEGER_Prec",
                                                      "REAL_Prec",
                                                      "INDEX_Prec",
                                                      "ColrPrec",
                                                      "ColrIndexPrec",
                                                      "MaxColrIndex",
                                                      "ColrValueExt",
                                                      "MF_ElemList",
                                                      "BegMF_Defaults ;",
                                                      "FontList",
                                                      "CharSetList",
                                                      "CharCoding"};
constexpr std::array<std::string_view, 8> kNames2 = {
    "", "ScaleMode", "ColrMode", "LineWidthMode", "MarkerSizeMode", "EdgeWidthMode", "VDC_Ext", "BackColr"};
constexpr std::array<std::string_view, 7> kNames3 = {
    "", "VDC_IntegerPrec", "VDC_RealPrec", "AUX_Colr", "Transparency", "ClipRect", "Clip"};
constexpr std::array<std::string_view, 20> kNames4 = {
    "",          "Line",        "DisjtLine", "Marker",     "Text",
    "RestrText", "ApndText",    "Polygon",   "PolygonSet", "CellArray",
    "GDP",       "Rect",        "Circle",    "Arc3pt",     "Arc3ptClose",
    "ArcCtr",    "ArcCtrClose", "Ellipse",   "EllipArc",   "EllipArcClose"};
constexpr std::array<std::string_view, 36> kNames5 = {
    "",           "LineIndex",    "LineType",        "LineWidth",  "LineColr",      "MarkerIndex",
    "MarkerType", "MarkerSize",   "MarkerColr",      "TextIndex",  "TextFontIndex", "TextPrec",
    "CharExpan",  "CharSpace",    "TextColr",        "CharHeight", "CharOri",       "TextPath",
    "TextAlign",  "CharSetIndex", "AltCharSetIndex", "FillIndex",  "IntStyle",      "FillColr",
    "HatchIndex", "PatIndex",     "EdgeIndex",       "EdgeType",   "EdgeWidth",     "EdgeColr",
    "EdgeVis",    "FillRefPt",    "PatTable",        "PatSize",    "ColrTable",     "ASF"};
constexpr std::array<std::string_view, 2> kNames6 = {"", "ESCAPE"};
constexpr std::array<std::string_view, 3> kNames7 = {"", "Message", "ApplData"};

template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& names, int id) {
  return id >= 1 && id < static_cast<int>(N) ? names[static_cast<std::size_t>(id)] : std::string_view();
}

// The clear-text name of (class, id).
std::string_view clear_name(int cls, int id) {
  switch (cls) {
    case 0:
      return pick(kNames0, id);
    case 1:
      return pick(kNames1, id);
    case 2:
      return pick(kNames2, id);
    case 3:
      return pick(kNames3, id);
    case 4:
      return pick(kNames4, id);
    case 5:
      return pick(kNames5, id);
    case 6:
      return pick(kNames6, id);
    case 7:
      return pick(kNames7, id);
    default:
      return {};
  }
}

// The character-encoding opcode of (class, id): the first byte 0x30 + the class, the second
// 0x20 + the position of the element in its class; the first eleven primitives have the single
// bytes 0x20 to 0x2A, and the attributes run over the first bytes 0x35 and 0x36 (line and marker
// attributes 0x35 0x20 on, text attributes 0x35 0x30 on, fill, edge and pattern attributes
// 0x36 0x20 on, COLOUR TABLE and ASPECT SOURCE FLAGS 0x36 0x30 on). The metafile defaults
// replacement has two opcodes of its own (0x31 0x2B and 0x31 0x2C), which move the elements of
// class 1 after it up by one.
int character_opcode(int cls, int id, int& second) {
  second = -1;
  switch (cls) {
    case 1:
      second = 0x20 + (id <= 11 ? id - 1 : id);
      return 0x31;
    case 4:
      if (id <= 11) return 0x20 + id - 1;
      second = 0x20 + id - 12;
      return 0x34;
    case 5:
      if (id <= 8) {
        second = 0x20 + id - 1;
        return 0x35;
      }
      if (id <= 20) {
        second = 0x30 + id - 9;
        return 0x35;
      }
      second = id <= 33 ? 0x20 + id - 21 : 0x30 + id - 34;
      return 0x36;
    case 6:
      second = 0x20;
      return 0x37;
    case 7:
      second = 0x20 + id;
      return 0x37;
    default:
      second = 0x20 + id - 1;
      return 0x30 + cls;
  }
}

// Writes the clear-text line being built.
void line_out() {
  CgmState& s = cgm();
  if (s.io_status == 0) s.io_status = unit_write_line(s.channel, s.text);
  s.text.clear();
}

// Appends an integer right-aligned in width columns.
void append_int(std::string& out, long long v, int width) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  const int n = static_cast<int>(r.ptr - digits);
  if (n < width) out.append(static_cast<std::size_t>(width - n), ' ');
  out.append(digits, static_cast<std::size_t>(n));
}

// Appends a real in 11 columns: sign (blank or '-'), d.dddd, E, the exponent's sign and two digits.
void append_real(std::string& out, double v) {
  if (!std::isfinite(v) || std::fabs(v) < 1e-99) v = 0.0;
  v = std::clamp(v, -9.9999e99, 9.9999e99);
  out.push_back(v < 0.0 ? '-' : ' ');
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific, 4);
  for (char* c = text; c != r.ptr; ++c) out.push_back(*c == 'e' ? 'E' : *c);
}

// Binary: one 16-bit word.
void word16(int v) {
  cgm_put((v >> 8) & 255);
  cgm_put(v & 255);
}

// Character: a number in the basic format: 5-bit groups from the most significant, the first byte
// holding fewer bits (below limit: 16 for integers, 8 for real mantissas, whose first byte keeps a
// bit for an exponent) with the sign, every byte but the last with the continuation bit.
void basic(long long v, int limit) {
  unsigned long long m =
      v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::array<int, 16> groups{};
  int k = 0;
  do {
    groups[static_cast<std::size_t>(k++)] = static_cast<int>(m & 31);
    m >>= 5;
  } while (m != 0 && k < 15);
  if (groups[static_cast<std::size_t>(k - 1)] >= limit) groups[static_cast<std::size_t>(k++)] = 0;
  for (int i = k - 1; i >= 0; --i) {
    int byte = 0x40 + groups[static_cast<std::size_t>(i)];
    if (i == k - 1 && v < 0) byte += 0x10;
    if (i > 0) byte += 0x20;
    cgm_put(byte);
  }
}

// Character: the mantissa of a real, its magnitude times 2^16 truncated.
long long mantissa(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<long long>(std::clamp(v, -32768.0, 32768.0) * 65536.0);
}

// Binary: the head of an element of L parameter bytes, its first partition of first bytes.
void binary_head(int cls, int id, long long bytes, long long first) {
  const int header = cls * 4096 + id * 32;
  if (bytes <= 30) {
    word16(0);
    word16(header + static_cast<int>(bytes));
  } else {
    word16(header + 31);
    word16(static_cast<int>(first) | (first < bytes ? 0x8000 : 0));
  }
}

}  // namespace

void cgm_put(int byte) {
  CgmState& s = cgm();
  if (s.count == kCgmBufferBytes) cgm_hand_over();
  s.buffer[static_cast<std::size_t>(s.count++)] = byte & 255;
}

void cgm_hand_over() {
  CgmState& s = cgm();
  if (s.encoding == kClearTextEncoding) return;
  if (s.count > 0) DrvWrite(s.channel, s.buffer.data(), s.count);
  s.written_bytes += s.count;
  s.count = 0;
}

void cgm_flush() {
  CgmState& s = cgm();
  if (s.encoding == kClearTextEncoding) {
    if (s.io_status == 0) unit_flush(s.channel);
    return;
  }
  cgm_hand_over();
  DrvFlush(s.channel);
}

void cgm_threshold() {
  CgmState& s = cgm();
  if (s.count > kCgmFlushAt) cgm_hand_over();
}

void CGMELS(int cls, int id) {
  CgmState& s = cgm();
  const bool defaults = cls == 1 && id == 12;
  const bool defaults_end = defaults && s.in_defaults;
  s.el_class = cls;
  s.el_id = id;
  if (s.encoding == kClearTextEncoding) {
    s.text = ' ';
    s.text += defaults_end ? std::string_view("EndMF_Defaults") : clear_name(cls, id);
    line_out();
  } else if (s.encoding == kBinaryEncoding) {
    if (defaults_end) {
      // The end of the replacement makes it the current element again, so that its end writes
      // the length of all the elements it holds.
      s.head = s.defaults_head;
      s.params = s.defaults_params;
      s.closed = false;
    } else {
      cgm_threshold();
      s.head = s.count;
      word16(0);
      word16(0);
      s.params = s.count;
      s.closed = false;
      if (defaults) {
        s.defaults_head = s.head;
        s.defaults_params = s.params;
      }
    }
  } else {
    cgm_threshold();
    int second = 0;
    if (defaults) {
      cgm_put(0x31);
      cgm_put(defaults_end ? 0x2C : 0x2B);
      if (!defaults_end) cgm_put(0x0A);
    } else {
      cgm_put(character_opcode(cls, id, second));
      if (second >= 0) cgm_put(second);
    }
  }
  if (defaults) s.in_defaults = !s.in_defaults;
}

void cgm_known(int cls, int id, long long bytes) {
  CgmState& s = cgm();
  if (s.encoding != kBinaryEncoding) {
    CGMELS(cls, id);
    return;
  }
  cgm_threshold();
  s.el_class = cls;
  s.el_id = id;
  s.head = s.count;
  binary_head(cls, id, bytes, std::min(bytes, kPartition));
  s.params = s.count;
  s.closed = true;
}

void cgm_partition(long long bytes, bool last) {
  if (cgm().encoding == kBinaryEncoding) word16(static_cast<int>(bytes) | (last ? 0 : 0x8000));
}

void CGMELE() {
  CgmState& s = cgm();
  if (s.encoding == kClearTextEncoding) {
    s.text = " ;";
    line_out();
    return;
  }
  if (s.encoding == kCharacterEncoding) {
    cgm_put(0x0A);
    cgm_threshold();
    return;
  }
  if (!s.closed) {
    const int length = s.count - s.params;
    const int header = s.el_class * 4096 + s.el_id * 32;
    auto at = [&](int k) -> std::int32_t& { return s.buffer[static_cast<std::size_t>(s.head + k)]; };
    if (length <= 30) {
      at(0) = 0;
      at(1) = 0;
      at(2) = (header + length) >> 8;
      at(3) = (header + length) & 255;
    } else {
      at(0) = (header + 31) >> 8;
      at(1) = (header + 31) & 255;
      at(2) = (length >> 8) & 127;
      at(3) = length & 255;
    }
    s.closed = true;
  }
  if ((s.written_bytes + s.count) % 2 != 0) cgm_put(0);
  if (!s.in_defaults) cgm_threshold();
}

void CGMINT(const int* values, int n) {
  CgmState& s = cgm();
  if (s.encoding == kBinaryEncoding) {
    for (int i = 0; i < n; ++i) word16(std::clamp(values[i], -32768, 32767));
  } else if (s.encoding == kCharacterEncoding) {
    for (int i = 0; i < n; ++i) basic(values[i], 16);
  } else if (n == 1) {
    s.text = "    ";
    append_int(s.text, values[0], 6);
    line_out();
  } else {
    // Lines of up to eight values, the first one indented by two further blanks.
    for (int i = 0; i < n; i += 8) {
      s.text = i == 0 ? "  " : "";
      for (int k = i; k < std::min(n, i + 8); ++k) {
        s.text += "  ";
        append_int(s.text, values[k], 6);
      }
      line_out();
    }
  }
}

void CGMREA(double value) {
  CgmState& s = cgm();
  if (s.encoding == kBinaryEncoding) {
    const double v = std::isfinite(value) ? std::clamp(value, -32768.0, 32767.99998) : 0.0;
    const double whole = std::floor(v);
    const int fraction = static_cast<int>((v - whole) * 65536.0);
    word16(static_cast<int>(whole));
    word16(std::min(fraction, 65535));
  } else if (s.encoding == kCharacterEncoding) {
    basic(mantissa(value), 8);
  } else {
    s.text = "    ";
    append_real(s.text, value);
    line_out();
  }
}

void CGMCLR(int r, int g, int b) {
  CgmState& s = cgm();
  r = std::clamp(r, 0, 255);
  g = std::clamp(g, 0, 255);
  b = std::clamp(b, 0, 255);
  if (s.encoding == kBinaryEncoding) {
    cgm_put(r);
    cgm_put(g);
    cgm_put(b);
  } else if (s.encoding == kCharacterEncoding) {
    for (int k = 3; k >= 0; --k)
      cgm_put(0x40 | ((r >> (2 * k)) & 3) << 4 | ((g >> (2 * k)) & 3) << 2 | ((b >> (2 * k)) & 3));
  } else {
    char text[16];
    std::snprintf(text, sizeof text, "%3d,%3d,%3d", r, g, b);
    s.text = "    ";
    s.text += text;
    line_out();
  }
}

void CGMPNT(DevicePoint p) {
  CgmState& s = cgm();
  if (s.encoding == kClearTextEncoding) {
    s.text = "    (";
    append_real(s.text, p.x);
    s.text += ',';
    append_real(s.text, p.y);
    s.text += ')';
    line_out();
  } else {
    CGMREA(p.x);
    CGMREA(p.y);
  }
}

void cgm_points(std::span<const DevicePoint> points) {
  CgmState& s = cgm();
  if (s.encoding == kCharacterEncoding) {
    // Displacements between the mantissas that the absolute points would have, so that nothing
    // adds up along the list.
    long long x = 0, y = 0;
    for (const DevicePoint& p : points) {
      const long long mx = mantissa(p.x);
      const long long my = mantissa(p.y);
      basic(mx - x, 8);
      basic(my - y, 8);
      x = mx;
      y = my;
      cgm_threshold();
    }
    return;
  }
  const bool may_flush = s.encoding == kBinaryEncoding && s.closed && !s.in_defaults;
  for (const DevicePoint& p : points) {
    CGMPNT(p);
    if (may_flush) cgm_threshold();
  }
}

void cgm_string(std::string_view text) {
  CgmState& s = cgm();
  if (s.encoding == kBinaryEncoding) {
    const std::size_t n = std::min<std::size_t>(text.size(), 254);
    cgm_put(static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) cgm_put(static_cast<unsigned char>(text[i]));
  } else if (s.encoding == kCharacterEncoding) {
    cgm_put(0x1B);
    cgm_put('X');
    for (char c : text)
      if (static_cast<unsigned char>(c) >= 32) cgm_put(static_cast<unsigned char>(c));
    cgm_put(0x1B);
    cgm_put('\\');
  } else {
    s.text = "    \"";
    for (char c : text) {
      s.text += c;
      if (c == '"') s.text += '"';
    }
    s.text += '"';
    line_out();
  }
}

void cgm_enum(std::string_view keyword, int value) {
  CgmState& s = cgm();
  if (s.encoding == kClearTextEncoding) {
    s.text = "    ";
    s.text += keyword;
    line_out();
  } else {
    cgm_int(value);
  }
}

void cgm_scale_factor(double value) {
  if (cgm().encoding != kBinaryEncoding) {
    CGMREA(value);
    return;
  }
  const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
  for (int shift = 24; shift >= 0; shift -= 8) cgm_put(static_cast<int>((bits >> shift) & 255));
}

}  // namespace korval
