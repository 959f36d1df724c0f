// The card-record layer of interface files: WRCARD, RDCARD, WRDATE.
#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "interface/interface.h"
#include "support/fixtext.h"
#include "support/fortfmt.h"
#include "support/ident.h"
#include "support/stops.h"
#include "support/units.h"

namespace korval {

namespace {

constexpr std::size_t kNameWidth = kCardNameWidth;
constexpr std::size_t kTextWidth = kCardTextWidth;
constexpr std::size_t kFieldWidth = 16;
constexpr int kValuesPerLine = 4;
// Bytes of an unformatted first or continuation line.
constexpr std::size_t kValueLineBytes = kNameWidth + 4 * kValuesPerLine;
constexpr std::size_t kTdTextWidth = 64;  // characters of a TD line that reach the file
constexpr int kImpliedDecimals = 8;       // of a formatted field written without a decimal point

// The reader's module state: the first line of the next record, which the
// reader has already read when it found the end of the current one.
struct CardReaderState {
  std::string name = fixtext::blanks(kNameWidth);
  std::array<float, kValuesPerLine> values{1.0F, 1.0F, 1.0F, 1.0F};
  // Values of an unformatted BEWALO1/BNWALO value record beyond the caller's
  // capacity, handed out by the next calls under a blank name.
  std::vector<float> rest;
  std::size_t rest_next = 0;
  // Buffers of every read, kept so that a read allocates nothing once they have grown.
  std::string line;
  std::vector<unsigned char> record;
  // The records whose values are converted (set_card_filter): every one without a filter.
  bool (*wanted)(std::string_view name) = nullptr;
  bool check = true;
  bool record_wanted = true;   // the record being read
  bool pending_wanted = true;  // the record whose first line is pending
  // The name asked of the filter last (8 bytes as one word) and its answer, while asked_known.
  std::uint64_t asked = 0;
  bool asked_wanted = true;
  bool asked_known = false;
};

CardReaderState reader_state_record;

CardReaderState& reader() {
  return reader_state_record;
}

// ---- Record names

// The names that change the line layout; every other record is values only.
enum class Layout { Values, TextLines, TdLines, ValueRecord };

// The layout of a record name (compared with blank padding). The first letter
// settles most names at once: this runs for every record.
Layout layout_of(std::string_view name) {
  if (name.empty() || (name[0] != 'T' && name[0] != 'D' && name[0] != 'B')) return Layout::Values;
  if (name.size() >= 2 && name[0] == 'T' && name[1] == 'D') return Layout::TdLines;
  std::string_view word = fixtext::trim(name);
  if (word == "TEXT" || word == "DATE") return Layout::TextLines;
  if (word == "BEWALO1" || word == "BNWALO") return Layout::ValueRecord;
  return Layout::Values;
}

// ---- Counts kept as reals

// A count or width kept in a value: rounded to the nearest integer (halves
// away from zero) and clamped to lo..hi; NaN is taken as 0. Values come from
// files, so the clamp comes before the conversion.
int clamped_count(float value, int lo, int hi) {
  if (std::isnan(value)) return std::clamp(0, lo, hi);
  double r = std::round(static_cast<double>(value));
  if (r <= lo) return lo;
  if (r >= hi) return hi;
  return static_cast<int>(r);
}

// The line counts and widths of a TD record: value 3 gives the name lines,
// value 4 the further lines, each as 100 x count + width. Negative counts are
// taken as 0 and widths clamped to 0..max_width.
struct TdLayout {
  int name_lines = 0;
  int name_width = 0;
  int further_lines = 0;
  int further_width = 0;
};

TdLayout td_layout(float value3, float value4, int max_width) {
  int v3 = clamped_count(value3, -INT_MAX, INT_MAX);
  int v4 = clamped_count(value4, -INT_MAX, INT_MAX);
  TdLayout t;
  t.name_lines = std::max(v3 / 100, 0);
  t.name_width = std::clamp(v3 % 100, 0, max_width);
  t.further_lines = std::max(v4 / 100, 0);
  t.further_width = std::clamp(v4 % 100, 0, max_width);
  return t;
}

// ---- Unformatted reals: 4-byte IEEE single precision, little-endian

void put_real(unsigned char* p, float value) {
  auto u = std::bit_cast<std::uint32_t>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &u, sizeof u);  // the bytes in file order already: one store
  } else {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(u >> (8 * k));
  }
}

float get_real(const unsigned char* p) {
  std::uint32_t u = 0;
  for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(p[k]) << (8 * k);
  return std::bit_cast<float>(u);
}

// ---- Formatted value fields

// The nine significant digits of a positive finite float value, correctly rounded (ties to even,
// as std::to_chars gives them), as an integer of 10^8 to 10^9 - 1 and the decimal exponent of the
// first; false when the value lies so near a rounding tie that double arithmetic cannot tell the
// side, which the general formatter then settles. A float carries 24 bits, so its value scaled by
// a power of ten in double is within 3 x 10^-7 of the exact one: a scaled value within the margin
// of 10^8 or 10^9 rounds to 10^8 (at the exponent above for 10^9) whichever side it lies.
bool nine_digits(double a, std::uint32_t& digits, int& exponent) {
  static constexpr double kPowers[] = {
      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
      1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27,
      1e28, 1e29, 1e30, 1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38, 1e39, 1e40, 1e41,
      1e42, 1e43, 1e44, 1e45, 1e46, 1e47, 1e48, 1e49, 1e50, 1e51, 1e52, 1e53, 1e54, 1e55};
  constexpr int kPowerCount = static_cast<int>(sizeof kPowers / sizeof kPowers[0]);
  constexpr double kMargin = 1e-4;  // far above the error of the scaling, far below a digit
  // floor(binary exponent x log10(2)): the decimal exponent or one less.
  int e = (std::ilogb(a) * 78913) >> 18;
  auto scaled = [&](int k) {  // a / 10^k; -1 outside the table (no float is so far out)
    if (k >= 0) return k < kPowerCount ? a / kPowers[k] : -1.0;
    return -k < kPowerCount ? a * kPowers[-k] : -1.0;
  };
  double d = scaled(e - 8);
  if (d >= 1e9) d = scaled(++e - 8);
  if (d < 0) return false;
  std::uint32_t n = 100000000u;
  if (d >= 1e9 - kMargin) {
    ++e;
  } else if (d >= 1e8 + kMargin) {
    const double whole = std::floor(d);
    const double fraction = d - whole;
    if (std::fabs(fraction - 0.5) < kMargin) return false;
    n = static_cast<std::uint32_t>(whole) + (fraction > 0.5 ? 1u : 0u);
    if (n == 1000000000u) {
      n = 100000000u;
      ++e;
    }
  }
  digits = n;
  exponent = e;
  return true;
}

// Writes value into the 16 columns at field as 1PE16.8 does: right-justified,
// one digit before the point, eight after, a four-character exponent (sign and
// three digits without the letter beyond +-99). Finite values take a direct
// path with the same correctly rounded digits, since this is the inner loop of
// writing a file; the rest go through the general formatter.
void put_field(char* field, float value) {
  const double v = value;
  if (!std::isfinite(v)) {
    std::string text = fortfmt::format_E(v, static_cast<int>(kFieldWidth), 8, 1);
    std::memcpy(field, text.data(), kFieldWidth);
    return;
  }
  char digits[32];  // d.dddddddde+XX
  std::uint32_t nine = 0;
  int power = 0;
  const char* end = nullptr;
  if (v == 0.0) {
    static constexpr char kZero[] = "0.00000000e+00";
    std::memcpy(digits, kZero, sizeof kZero - 1);
    end = digits + sizeof kZero - 1;
  } else if (nine_digits(std::fabs(v), nine, power)) {
    // The digits as std::to_chars writes them: d.dddddddde, the exponent's sign and two or three digits.
    for (int k = 9; k >= 2; --k, nine /= 10) digits[k] = static_cast<char>('0' + nine % 10);
    digits[0] = static_cast<char>('0' + nine);
    digits[1] = '.';
    digits[10] = 'e';
    digits[11] = power < 0 ? '-' : '+';
    const int magnitude = power < 0 ? -power : power;
    char* p = digits + 12;
    if (magnitude >= 100) *p++ = static_cast<char>('0' + magnitude / 100);
    *p++ = static_cast<char>('0' + magnitude / 10 % 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    end = p;
  } else {
    end = std::to_chars(digits, digits + sizeof digits, std::fabs(v), std::chars_format::scientific, 8).ptr;
  }
  constexpr std::size_t kMantissa = 10;
  const char exponent_sign = digits[kMantissa + 1];
  const char* exponent = digits + kMantissa + 2;
  const auto exponent_digits = static_cast<std::size_t>(end - exponent);
  char* p = field;
  *p++ = ' ';
  *p++ = std::signbit(v) ? '-' : ' ';
  p = std::copy_n(digits, kMantissa, p);
  if (exponent_digits <= 2) *p++ = 'E';
  *p++ = exponent_sign;
  std::copy_n(exponent, std::min<std::size_t>(exponent_digits, 3), p);
}

// The parts of a field that holds a number in its common form: sign, the digits of the mantissa
// as one integer (at most 19 of them), and the power of ten that scales it.
struct PlainNumber {
  bool negative = false;
  std::uint64_t digits = 0;
  int power = 0;
};

// Whether the 16 columns at f have the form the writer gives every value, " sd.ddddddddE+xx" (s a
// blank or "-"); the eight digits after the point in eight, as they lie in the line.
bool written_shape(const char* f, std::uint64_t& eight) {
#if defined(__SSE2__)
  // All 16 columns at once: a mask of the bytes that are digits and one of the bytes that are the
  // form's blank, sign, point or letter where the form has them; bit i is column i.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f));
  const __m128i less_zero = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(less_zero, _mm_set1_epi8(9)), less_zero);
  const __m128i plus = _mm_setr_epi8(' ', ' ', 0, '.', 0, 0, 0, 0, 0, 0, 0, 0, 'E', '+', 0, 0);
  const __m128i minus = _mm_setr_epi8(' ', '-', 0, '.', 0, 0, 0, 0, 0, 0, 0, 0, 'E', '-', 0, 0);
  const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(v, plus), _mm_cmpeq_epi8(v, minus));
  constexpr int kDigitColumns = 0xCFF4;  // 2, 4 to 11, 14, 15
  constexpr int kMarkColumns = 0x300B;   // 0, 1, 3, 12, 13
  if ((_mm_movemask_epi8(digits) & kDigitColumns) != kDigitColumns ||
      (_mm_movemask_epi8(marks) & kMarkColumns) != kMarkColumns)
    return false;
  std::memcpy(&eight, f + 4, sizeof eight);  // little-endian: the first digit in the lowest byte
  return true;
#else
  auto digit = [](char c) { return static_cast<unsigned>(c - '0') <= 9; };
  if (f[0] != ' ' || (f[1] != ' ' && f[1] != '-') || !digit(f[2]) || f[3] != '.' || f[12] != 'E' ||
      (f[13] != '+' && f[13] != '-') || !digit(f[14]) || !digit(f[15]))
    return false;
  // The eight digits after the point, eight bytes at once: each of them 0x30 to 0x39.
  eight = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&eight, f + 4, sizeof eight);  // one load, the first digit in the lowest byte
  } else {
    for (int b = 0; b < 8; ++b) eight |= static_cast<std::uint64_t>(static_cast<unsigned char>(f[4 + b])) << (8 * b);
  }
  return ((eight & 0xF0F0F0F0F0F0F0F0u) | (((eight + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) ==
         0x3333333333333333u;
#endif
}

// The nine digits of a field of the writer's form as one integer, from the eight after the point
// as written_shape gives them.
std::uint64_t written_digits(const char* f, std::uint64_t eight) {
  eight -= 0x3030303030303030u;
  eight = eight * 10 + (eight >> 8);  // pairs of digits
  eight = (((eight & 0x000000FF000000FFu) * 0x000F424000000064u) +
           (((eight >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u)) >> 32;
  return static_cast<std::uint64_t>(f[2] - '0') * 100000000u + eight;
}

// The power of ten that scales the nine digits of a field of the writer's form.
int written_power(const char* f) {
  const int exponent = (f[14] - '0') * 10 + (f[15] - '0');
  return (f[13] == '-' ? -exponent : exponent) - 8;
}

// Takes apart a field of the form the writer gives every value; false for any other.
bool written_number(std::string_view field, PlainNumber& out) {
  if (field.size() < kFieldWidth) return false;
  const char* f = field.data();
  std::uint64_t eight = 0;
  if (!written_shape(f, eight)) return false;
  out.negative = f[1] == '-';
  out.digits = written_digits(f, eight);
  out.power = written_power(f);
  return true;
}

// Takes a field apart when it holds, after any leading blanks, a sign, at most 19 digits with one
// decimal point and an exponent of one or two digits after the letter E or D or a sign, followed by
// blanks only: the common form, which the general reading below reads to the same value. False for
// anything else (also for a field that is no number), which the general reading then judges.
bool plain_number(std::string_view field, PlainNumber& out) {
  if (written_number(field, out)) return true;
  const char* p = field.data();
  const char* end = p + std::min(field.size(), kFieldWidth);
  while (p < end && *p == ' ') ++p;
  if (p == end) return false;
  out = PlainNumber{};
  if (*p == '+' || *p == '-') out.negative = *p++ == '-';
  int digits = 0, after_point = 0;
  bool point = false;
  for (; p < end; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (++digits > 19) return false;
      out.digits = out.digits * 10 + static_cast<std::uint64_t>(*p - '0');
      after_point += point ? 1 : 0;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  int exponent = 0;
  if (p < end && *p != ' ') {
    if (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd') ++p;
    bool exponent_negative = false;
    if (p < end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
    int exponent_digits = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++exponent_digits) exponent = exponent * 10 + (*p - '0');
    if (exponent_digits == 0 || exponent_digits > 2) return false;
    if (exponent_negative) exponent = -exponent;
  }
  for (; p < end; ++p)
    if (*p != ' ') return false;
  out.power = exponent - (point ? after_point : kImpliedDecimals);
  return true;
}

// The powers of ten that double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMostExactPower = 22;

// The bits of a double's mantissa below those of a float, and their pattern at one half.
constexpr std::uint64_t kDroppedBits = (std::uint64_t{1} << 29) - 1;
constexpr std::uint64_t kHalfDropped = std::uint64_t{1} << 28;

// quick_value for a mantissa of at most 53 bits and a power of at most 22 either way.
bool scaled_value(std::uint64_t digits, int power, bool negative, float& value) {
  const auto m = static_cast<double>(digits);
  const double d = power >= 0 ? m * kExactPowers[power] : m / kExactPowers[-power];
  // d is 0 or lies within 10^-22 and 2^53 x 10^22, where every float is normal: it falls halfway
  // between two floats exactly when the 29 bits of its mantissa that a float drops are one half.
  if ((std::bit_cast<std::uint64_t>(d) & kDroppedBits) == kHalfDropped) return false;
  const auto f = static_cast<float>(d);
  value = negative ? -f : f;
  return true;
}

// The value of a number in the common form when double arithmetic gives it correctly rounded: a
// mantissa of at most 53 bits scaled by an exact power of ten is rounded once to double, and that
// rounds to the same single-precision value unless it falls exactly halfway between two of them.
// False when the general reading must decide.
bool quick_value(const PlainNumber& n, float& value) {
  if (n.digits > (std::uint64_t{1} << 53) || n.power < -kMostExactPower || n.power > kMostExactPower)
    return false;
  return scaled_value(n.digits, n.power, n.negative, value);
}

// The 16 columns at f in the writer's form, read as parse_field reads them when quick_value gives
// their value (nine digits are far below 2^53); false for any other field, which parse_field then
// reads. The way of almost every field of a file this program wrote.
bool written_value(const char* f, float& value) {
  std::uint64_t eight = 0;
  if (!written_shape(f, eight)) return false;
  const int power = written_power(f);
  if (power < -kMostExactPower || power > kMostExactPower) return false;
  return scaled_value(written_digits(f, eight), power, f[1] == '-', value);
}

// Reads one 16-column field: blanks are ignored, an all-blank field is 0, a
// field without a decimal point has eight implied decimals, and the exponent
// takes the letter E or D (either case) or only its sign. A value beyond the
// range of a single-precision real is refused; one below it reads as zero.
// False when the field is no number.
bool read_field(std::string_view field, float& value);

// Reads one field as read_field does, the common form by the quick way.
bool parse_field(std::string_view field, float& value) {
  PlainNumber n;
  if ((written_number(field, n) || plain_number(field, n)) && quick_value(n, value)) return true;
  return read_field(field, value);
}

// The 16 columns at f in the writer's form with a value that read_field reads: nine digits, so
// below 10^19 x 10^18 up to the exponent 26.
bool written_ok(const char* f) {
  std::uint64_t eight = 0;
  return written_shape(f, eight) && (f[13] == '-' || (f[14] - '0') * 10 + (f[15] - '0') <= 26);
}

// Whether read_field would read the field: the common form with a value well inside the range of a
// single-precision real at once, anything else by reading it.
bool field_ok(std::string_view field) {
  if (field.size() >= kFieldWidth && written_ok(field.data())) return true;
  PlainNumber n;
  if (plain_number(field, n) && n.power <= 18) return true;  // below 10^19 x 10^18
  float value = 0;
  return read_field(field, value);
}

bool read_field(std::string_view field, float& value) {
  value = 0.0F;
  // The field without its blanks; room for the exponent rewritten below.
  char text[kFieldWidth + 12];
  std::size_t n = 0;
  for (char c : field.substr(0, kFieldWidth))
    if (c != ' ') text[n++] = c;
  if (n == 0) return true;

  std::size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  const std::size_t mantissa = i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  const std::size_t mantissa_end = i;

  long exponent = 0;
  if (i < n) {
    char c = text[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') c = ++i < n ? text[i] : '\0';
    bool exponent_negative = false;
    if (c == '+' || c == '-') {
      exponent_negative = c == '-';
      ++i;
    } else if (i == mantissa_end) {
      return false;  // neither a letter nor a sign
    }
    std::size_t exponent_digits = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++exponent_digits)
      exponent = std::min(exponent * 10 + (text[i] - '0'), 99999L);
    if (exponent_digits == 0 || i != n) return false;
    if (exponent_negative) exponent = -exponent;
  }
  if (!point) exponent -= kImpliedDecimals;

  // Mantissa (unsigned) and exponent in the form from_chars reads.
  std::size_t len = mantissa_end - mantissa;
  std::memmove(text, text + mantissa, len);
  text[len++] = 'e';
  auto end = std::to_chars(text + len, text + sizeof text, exponent).ptr;

  float magnitude = 0.0F;
  auto r = std::from_chars(text, end, magnitude, std::chars_format::scientific);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the range the value is refused; below it the value underflows,
    // to a subnormal where the double reading still has one.
    if (exponent > 0) return false;
    double small = 0.0;
    std::from_chars(text, end, small, std::chars_format::scientific);
    magnitude = std::fabs(small) < static_cast<double>(FLT_TRUE_MIN) / 2 ? 0.0F : static_cast<float>(small);
  } else if (r.ec != std::errc() || r.ptr != end) {
    return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

// ---- Writing lines

// Writes a first or continuation line: the name (8 characters) and four values.
int write_value_line(int unit, bool formatted, std::string_view name8, const float* v) {
  if (formatted) {
    char line[kTextWidth];
    std::memcpy(line, name8.data(), kNameWidth);
    for (int k = 0; k < kValuesPerLine; ++k) put_field(line + kNameWidth + k * kFieldWidth, v[k]);
    return unit_write_line(unit, std::string_view(line, kTextWidth));
  }
  unsigned char body[kValueLineBytes];
  std::memcpy(body, name8.data(), kNameWidth);
  for (int k = 0; k < kValuesPerLine; ++k) put_real(body + kNameWidth + 4 * k, v[k]);
  return unit_write_unformatted(unit, body, sizeof body);
}

// Writes a line of text: formatted, the text in columns from first_column on,
// blank before it and after the first length characters; unformatted, the
// first length characters as one record of record_bytes (blank-padded).
int write_text_line(int unit, bool formatted, std::string_view text, std::size_t first_column,
                    std::size_t length, std::size_t record_bytes) {
  char line[kTextWidth];
  std::memset(line, ' ', kTextWidth);
  std::size_t room = formatted ? kTextWidth - first_column : record_bytes;
  std::size_t take = std::min({text.size(), length, room});
  std::memcpy(line + (formatted ? first_column : 0), text.data(), take);
  if (formatted) return unit_write_line(unit, std::string_view(line, kTextWidth));
  return unit_write_unformatted(unit, line, record_bytes);
}

// ---- Reading lines

// Whether a record name of 8 characters is blank (a continuation line's): blanks and NULs only, as
// fixtext::is_blank judges it.
bool blank_name(const std::string& name) {
  if (name.size() == kNameWidth) {
    // Eight bytes at once: a byte ORed with a blank stays a blank only when it is a blank or a NUL.
    constexpr std::uint64_t kBlanks = 0x2020202020202020u;
    std::uint64_t word = 0;
    std::memcpy(&word, name.data(), sizeof word);
    return (word | kBlanks) == kBlanks;
  }
  return fixtext::is_blank(name);
}

// Whether the values of the record whose first line names it are converted. Records of one kind
// come in runs: the answer for the name asked last is kept.
bool values_wanted(std::string_view name) {
  CardReaderState& s = reader();
  if (s.wanted == nullptr) return true;
  std::uint64_t word = 0;
  static_assert(sizeof word == kNameWidth);
  if (name.size() == kNameWidth) {
    std::memcpy(&word, name.data(), sizeof word);
    if (s.asked_known && word == s.asked) return s.asked_wanted;
  }
  const bool wanted = layout_of(name) != Layout::Values || s.wanted(name);
  s.asked_known = name.size() == kNameWidth;
  s.asked = word;
  s.asked_wanted = wanted;
  return wanted;
}

// Reads a first or continuation line into the pending name and v[0..3]. The values of a record
// that the filter leaves out read as zeros, their fields checked when the filter says so.
int read_value_line(int unit, bool formatted, float* v) {
  CardReaderState& s = reader();
  if (formatted) {
    std::string_view line;
    int st = unit_read_line_view(unit, line, kCardLineLimit);
    if (st != kIoOk) return st;
    // The name, blank-padded to 8 (the name buffer always holds 8 characters).
    s.name.resize(kNameWidth, ' ');
    if (line.size() >= kNameWidth) {
      std::memcpy(s.name.data(), line.data(), kNameWidth);
    } else {
      std::memcpy(s.name.data(), line.data(), line.size());
      std::memset(s.name.data() + line.size(), ' ', kNameWidth - line.size());
    }
    bool convert = s.record_wanted;
    if (s.wanted != nullptr && !blank_name(s.name)) convert = s.pending_wanted = values_wanted(s.name);
    if (line.size() >= kNameWidth + kValuesPerLine * kFieldWidth) {
      // A full line, the common one: its four fields where they lie.
      const char* field = line.data() + kNameWidth;
      if (convert) {
        for (int k = 0; k < kValuesPerLine; ++k, field += kFieldWidth)
          if (!written_value(field, v[k]) && !parse_field(std::string_view(field, kFieldWidth), v[k]))
            return kIoConversionError;
        return kIoOk;
      }
      const bool check = s.check;
      for (int k = 0; k < kValuesPerLine; ++k, field += kFieldWidth) {
        v[k] = 0.0F;
        if (check && !written_ok(field) && !field_ok(std::string_view(field, kFieldWidth)))
          return kIoConversionError;
      }
      return kIoOk;
    }
    for (int k = 0; k < kValuesPerLine; ++k) {
      std::size_t at = kNameWidth + k * kFieldWidth;
      std::string_view field = at < line.size() ? line.substr(at, kFieldWidth) : std::string_view();
      if (convert) {
        if (!parse_field(field, v[k])) return kIoConversionError;
        continue;
      }
      v[k] = 0.0F;
      if (s.check && !field_ok(field)) return kIoConversionError;
    }
    return kIoOk;
  }
  int st = unit_read_unformatted(unit, s.record, kCardRecordLimit);
  if (st != kIoOk) return st;
  if (s.record.size() < kValueLineBytes) return kIoTooMuchData;
  s.name.assign(reinterpret_cast<const char*>(s.record.data()), kNameWidth);
  for (int k = 0; k < kValuesPerLine; ++k) v[k] = get_real(s.record.data() + kNameWidth + 4 * k);
  return kIoOk;
}

// Reads one text line into the reader's line buffer, blank-padded or cut to 72 characters.
int read_text_line(int unit, bool formatted) {
  CardReaderState& s = reader();
  int st = kIoOk;
  if (formatted) {
    st = unit_read_line(unit, s.line, kCardLineLimit);
  } else {
    st = unit_read_unformatted(unit, s.record, kCardRecordLimit);
    if (st == kIoOk) s.line.assign(reinterpret_cast<const char*>(s.record.data()), s.record.size());
  }
  if (st != kIoOk) return st;
  s.line.resize(kTextWidth, ' ');
  return kIoOk;
}

// Stores characters first .. first+length of the line read last into text line, blank-padded to 72.
void store_text(std::string& line, std::size_t first, std::size_t length) {
  std::string_view got(reader().line);
  got = got.substr(std::min(first, got.size()));
  line.assign(got.substr(0, length));
  line.resize(kTextWidth, ' ');
}

// What one RDCARD call fills in.
struct CardRead {
  std::string& name;
  std::span<float> values;
  int capacity;
  int& count;
  bool& eof;
  bool& complete;
  int& line_counter;
  int& status;
};

// The outcome of a read inside RDCARD: true to go on; false when the call
// ends at an end of file or a failed read, the flags set for it.
bool read_ok(CardRead& r, int st, int values_read) {
  if (st == kIoOk) return true;
  r.complete = true;
  r.count = values_read;
  if (st == kIoEndOfFile) {
    r.eof = true;
    r.status = kIoOk;
  } else {
    r.status = st;
    r.name.assign(kNameWidth, ' ');
    reader().name.assign(kNameWidth, ' ');
  }
  return false;
}

// Reads the lines of a TEXT or DATE record. The last line of the text array
// keeps only the record's last-line length of characters.
bool read_text_lines(CardRead& r, int unit, bool formatted, std::span<std::string> text) {
  int lines = clamped_count(r.values[2], 0, INT_MAX);
  int last_length = clamped_count(r.values[3], 0, static_cast<int>(kTextWidth));
  for (int i = 1; i <= lines; ++i) {
    int st = read_text_line(unit, formatted);
    ++r.line_counter;
    if (!read_ok(r, st, kValuesPerLine)) return false;
    auto k = static_cast<std::size_t>(i);
    if (k < text.size())
      store_text(text[k - 1], 0, kTextWidth);
    else if (k == text.size())
      store_text(text[k - 1], 0, static_cast<std::size_t>(last_length));
  }
  return true;
}

// Reads the name line and further lines of a TD record.
bool read_td_lines(CardRead& r, int unit, bool formatted, std::span<std::string> text) {
  TdLayout t = td_layout(r.values[2], r.values[3], static_cast<int>(kTextWidth));
  long long lines = static_cast<long long>(t.name_lines) + t.further_lines;
  for (long long j = 1; j <= lines; ++j) {
    int st = read_text_line(unit, formatted);
    ++r.line_counter;
    if (!read_ok(r, st, kValuesPerLine)) return false;
    if (j > static_cast<long long>(text.size())) continue;
    std::string& line = text[static_cast<std::size_t>(j - 1)];
    if (formatted) {
      store_text(line, kNameWidth, kTextWidth - kNameWidth);
    } else {
      int width = j <= t.name_lines ? t.name_width : t.further_width;
      store_text(line, 0, std::min(static_cast<std::size_t>(width), reader().record.size()));
    }
  }
  return true;
}

// Hands out up to capacity values from the held rest of a long BEWALO1/BNWALO
// value record; returns the number handed out.
int take_rest(std::span<float> values, int capacity) {
  CardReaderState& s = reader();
  std::size_t left = s.rest.size() - s.rest_next;
  auto take = static_cast<int>(std::min<std::size_t>(left, static_cast<std::size_t>(capacity)));
  std::copy_n(s.rest.begin() + static_cast<std::ptrdiff_t>(s.rest_next), take, values.begin());
  s.rest_next += static_cast<std::size_t>(take);
  if (s.rest_next == s.rest.size()) {
    s.rest.clear();
    s.rest_next = 0;
  }
  return take;
}

bool rest_pending() {
  return !reader().rest.empty();
}

// Reads the value record of an unformatted BEWALO1/BNWALO record: its count
// comes from values 3 and 4, at least 4. Values beyond the capacity are held
// for the next calls (complete false).
bool read_value_record(CardRead& r, int unit) {
  CardReaderState& s = reader();
  double a = clamped_count(r.values[2], -INT_MAX, INT_MAX);
  double b = clamped_count(r.values[3], -INT_MAX, INT_MAX);
  double derived = fixtext::trim(r.name) == "BEWALO1" ? b * (3 * a + 4) + 5 : b * (a + 1) + 4;
  if (derived <= kValuesPerLine) return true;

  int st = unit_read_unformatted(unit, s.record, kCardRecordLimit);
  if (st == kIoOk && static_cast<double>(s.record.size()) < 4 * (derived - kValuesPerLine))
    st = kIoTooMuchData;
  if (!read_ok(r, st, kValuesPerLine)) return false;
  auto n = static_cast<std::size_t>(derived);
  auto held = static_cast<std::size_t>(r.capacity);
  for (std::size_t k = kValuesPerLine; k < std::min(n, held); ++k)
    r.values[k] = get_real(s.record.data() + 4 * (k - kValuesPerLine));
  if (n <= held) {
    r.count = static_cast<int>(n);
    return true;
  }
  s.rest.resize(n - held);
  for (std::size_t k = held; k < n; ++k)
    s.rest[k - held] = get_real(s.record.data() + 4 * (k - kValuesPerLine));
  s.rest_next = 0;
  r.count = r.capacity;
  r.complete = false;
  return false;
}

// Reads continuation lines after the count values held, up to the capacity:
// the record ends at the next named line, which stays pending.
void read_continuation(CardRead& r, int unit, bool formatted) {
  CardReaderState& s = reader();
  int i = r.count + 1;
  for (; i <= r.capacity; i += kValuesPerLine) {
    int st = read_value_line(unit, formatted, &r.values[static_cast<std::size_t>(i - 1)]);
    ++r.line_counter;
    if (!read_ok(r, st, i - 1)) return;
    if (blank_name(s.name)) continue;
    std::copy_n(r.values.begin() + (i - 1), kValuesPerLine, s.values.begin());
    r.count = i - 1;
    r.complete = true;
    return;
  }
  // Capacity reached: the line after it tells whether the record goes on.
  r.count = r.capacity;
  int st = read_value_line(unit, formatted, s.values.data());
  ++r.line_counter;
  if (!read_ok(r, st, r.capacity)) return;
  r.complete = !blank_name(s.name);
}

}  // namespace

void reset_card_reader() {
  CardReaderState& s = reader();
  s.name.assign(kNameWidth, ' ');
  s.values = {1.0F, 1.0F, 1.0F, 1.0F};
  s.rest.clear();
  s.rest_next = 0;
  s.record_wanted = s.pending_wanted = true;
  s.asked_known = false;
}

void set_card_filter(bool (*wanted)(std::string_view name), bool check) {
  CardReaderState& s = reader();
  s.wanted = wanted;
  s.check = check;
  s.asked_known = false;
}

int WRCARD(int unit, bool formatted, std::string_view name, std::span<float> values, int n,
           std::span<const std::string> text, int& line_counter, int& status) {
  // Values beyond the array are written as zeros; those the array holds up to
  // the next multiple of 4 are set to zero.
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(n, 0)), values.size());
  const std::size_t padded = (count + 3) / 4 * 4;
  for (std::size_t k = count; k < std::min(padded, values.size()); ++k) values[k] = 0.0F;
  auto value = [&](std::size_t k) { return k < values.size() ? values[k] : 0.0F; };
  auto line_values = [&](std::size_t first, std::array<float, kValuesPerLine>& v) {
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = value(first + k);
    return v.data();
  };

  // The name blank-padded or cut to 8, on the stack: this runs for every record.
  char padded_name[kNameWidth];
  std::memset(padded_name, ' ', kNameWidth);
  if (!name.empty()) std::memcpy(padded_name, name.data(), std::min(name.size(), kNameWidth));
  const std::string_view name8(padded_name, kNameWidth);
  std::array<float, kValuesPerLine> v{};
  status = write_value_line(unit, formatted, name8, line_values(0, v));
  ++line_counter;
  if (status != kIoOk) return status;

  const Layout layout = layout_of(name8);
  if (!formatted && layout == Layout::ValueRecord) {
    if (count > kValuesPerLine) {
      std::vector<unsigned char> body(4 * (count - kValuesPerLine));
      for (std::size_t k = kValuesPerLine; k < count; ++k)
        put_real(&body[4 * (k - kValuesPerLine)], values[k]);
      status = unit_write_unformatted(unit, body.data(), body.size());
    }
  } else {
    constexpr std::string_view blank = "        ";
    static_assert(blank.size() == kNameWidth);
    for (std::size_t i = kValuesPerLine; i < padded; i += kValuesPerLine) {
      status = write_value_line(unit, formatted, blank, line_values(i, v));
      ++line_counter;
      if (status != kIoOk) return status;
    }
  }

  // Text lines beyond the array are written blank.
  auto line_of = [&](long long i) {
    return i < static_cast<long long>(text.size()) ? std::string_view(text[static_cast<std::size_t>(i)])
                                                   : std::string_view();
  };
  if (layout == Layout::TextLines) {
    int lines = clamped_count(value(2), 0, INT_MAX);
    auto last_length = static_cast<std::size_t>(clamped_count(value(3), 0, static_cast<int>(kTextWidth)));
    for (int i = 0; i < lines; ++i) {
      std::size_t length = i + 1 == lines ? last_length : kTextWidth;
      status = write_text_line(unit, formatted, line_of(i), 0, length, kTextWidth);
      ++line_counter;
      if (status != kIoOk) return status;
    }
  } else if (layout == Layout::TdLines) {
    TdLayout t = td_layout(value(2), value(3), static_cast<int>(kTdTextWidth));
    auto write_td = [&](long long i, int width) {
      status = write_text_line(unit, formatted, line_of(i), kNameWidth, kTdTextWidth,
                               static_cast<std::size_t>(width));
      ++line_counter;
      return status == kIoOk;
    };
    if (t.name_lines >= 1 && !write_td(0, t.name_width)) return status;
    for (int j = 1; j <= t.further_lines; ++j)
      if (!write_td(static_cast<long long>(t.name_lines) + j - 1, t.further_width)) return status;
  }
  return status;
}

void RDCARD(int unit, bool formatted, std::string& name, std::span<float> values, int capacity, int& count,
            std::span<std::string> text, bool& eof, bool& complete, int& line_counter, int& status) {
  if (values.size() < kValuesPerLine + 3) SYSERR("RDCARD");
  CardReaderState& s = reader();
  const int room = static_cast<int>(std::min<std::size_t>(values.size() - 3, INT_MAX));
  CardRead r{name,         values, std::clamp(capacity, kValuesPerLine, room), count, eof, complete,
             line_counter, status};
  eof = false;
  complete = true;
  status = kIoOk;

  if (rest_pending()) {
    // The rest of a long value record, then the lines after it.
    name.assign(kNameWidth, ' ');
    count = take_rest(values, r.capacity);
    if (rest_pending()) {
      complete = false;
      return;
    }
    read_continuation(r, unit, formatted);
    return;
  }

  if (name.size() == kNameWidth && s.name.size() == kNameWidth)
    std::memcpy(name.data(), s.name.data(), kNameWidth);  // the common case: 8 bytes in place
  else
    name = s.name;
  s.record_wanted = s.pending_wanted;
  std::copy(s.values.begin(), s.values.end(), values.begin());
  count = kValuesPerLine;
  const Layout layout = layout_of(name);
  if (layout == Layout::TextLines) {
    if (!read_text_lines(r, unit, formatted, text)) return;
  } else if (layout == Layout::TdLines) {
    if (!read_td_lines(r, unit, formatted, text)) return;
  } else if (!formatted && layout == Layout::ValueRecord) {
    if (!read_value_record(r, unit)) return;
  }
  read_continuation(r, unit, formatted);
}

void WRDATE(int unit, bool formatted, std::string_view program, std::string_view version,
            std::string_view date, int& line_counter, int& status) {
  std::vector<std::string> lines(kIdentLineCount);
  IDLINS(program, version, date, kIdentLineCount, lines, kIdentLineWidth);
  std::array<float, kValuesPerLine> values{1.0F, 0.0F, static_cast<float>(kIdentLineCount),
                                           static_cast<float>(kCardTextWidth)};
  WRCARD(unit, formatted, "DATE", values, kValuesPerLine, lines, line_counter, status);
}

}  // namespace korval
