#include "support/fortfmt.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "support/fixtext.h"

namespace korval::fortfmt {

namespace {

// Largest w, d or e that format_real accepts.
constexpr int kMaxCount = 999;

std::string stars(int w) {
  return std::string(static_cast<std::size_t>(w), '*');
}

// s right-justified in w columns; w stars when it is wider.
std::string right(std::string_view s, int w) {
  if (s.size() > static_cast<std::size_t>(w)) return stars(w);
  std::string r(static_cast<std::size_t>(w) - s.size(), ' ');
  r += s;
  return r;
}

// NaN and infinities as formatted output writes them.
std::string special(double value, int w) {
  std::string_view text;
  if (std::isnan(value))
    text = "NaN";
  else if (std::signbit(value))
    text = w >= 9 ? "-Infinity" : "-Inf";
  else
    text = w >= 8 ? "Infinity" : "Inf";
  return right(text, w);
}

// The significant digits of a (finite, >= 0) rounded to nsig (>= 1) digits,
// and the decimal exponent x with a = d.ddd * 10**x (x is 0 for zero).
void scientific(double a, int nsig, std::string& digits, int& x) {
  std::string buf(static_cast<std::size_t>(nsig) + 16, '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::scientific, nsig - 1);
  std::string_view s(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  std::size_t e = s.find('e');
  digits.clear();
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  x = 0;
  std::string_view exp = s.substr(e + 1);
  if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), x);
}

// a (finite, >= 0) in fixed point rounded to d decimals: "12.340", or "12"
// when d is 0.
std::string fixed(double a, int d) {
  // A double has at most 309 digits before the point.
  std::string buf(static_cast<std::size_t>(d) + 320, '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, d);
  buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
  return buf;
}

// The sign and body right-justified in w columns. When the body starts with
// an optional "0" before the point, it is dropped only if that makes it fit.
std::string place(bool negative, std::string_view body, bool zero_optional, int w) {
  std::size_t need = body.size() + (negative ? 1 : 0);
  if (need > static_cast<std::size_t>(w) && zero_optional) {
    body.remove_prefix(1);
    --need;
  }
  if (need > static_cast<std::size_t>(w)) return stars(w);
  std::string r(static_cast<std::size_t>(w) - need, ' ');
  if (negative) r += '-';
  r += body;
  return r;
}

// Reads an unsigned count of at most kMaxCount at s[i], advancing i.
bool read_count(std::string_view s, std::size_t& i, int& value) {
  std::size_t start = i;
  value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    value = value * 10 + (s[i] - '0');
    if (value > kMaxCount) return false;
    ++i;
  }
  return i > start;
}

}  // namespace

std::string format_I(long long value, int w) {
  if (w <= 0) return {};
  return right(std::to_string(value), w);
}

std::string format_F(double value, int w, int d) {
  if (w <= 0) return {};
  if (!std::isfinite(value)) return special(value, w);
  // The point and the d decimals alone need d + 1 columns.
  if (d < 0 || d >= w) return stars(w);
  std::string body = fixed(std::fabs(value), d);
  bool zero_optional = false;
  if (d == 0)
    body += '.';
  else
    zero_optional = body[0] == '0';
  return place(std::signbit(value), body, zero_optional, w);
}

std::string format_E(double value, int w, int d, int scale, char letter, int exp_digits) {
  if (w <= 0) return {};
  if (!std::isfinite(value)) return special(value, w);
  if (d < 0 || exp_digits < 0) return stars(w);
  // Mantissa and exponent need at least d + exp_digits + 3 columns. Checked
  // first, so that d is known to be below w in the scale check.
  if (static_cast<long long>(d) + exp_digits + 3 > w) return stars(w);
  if (scale <= 0 ? scale <= -d : scale >= d + 2) return stars(w);

  int nsig = scale <= 0 ? d + scale : d + 1;
  double a = std::fabs(value);
  std::string digits;
  int x = 0;
  scientific(a, nsig, digits, x);
  long exponent = a == 0.0 ? 0 : static_cast<long>(x) + 1 - scale;

  std::string body;
  bool zero_optional = false;
  if (scale <= 0) {
    body = "0.";
    body.append(static_cast<std::size_t>(-scale), '0');
    body += digits;
    zero_optional = true;
  } else {
    body = digits.substr(0, static_cast<std::size_t>(scale));
    body += '.';
    body += digits.substr(static_cast<std::size_t>(scale));
  }

  char sign = exponent < 0 ? '-' : '+';
  std::string magnitude = std::to_string(std::labs(exponent));
  if (exp_digits == 0) {
    if (magnitude.size() <= 2) {
      body += letter;
      body += sign;
      body.append(2 - magnitude.size(), '0');
    } else if (magnitude.size() == 3) {
      body += sign;
    } else {
      return stars(w);
    }
  } else {
    if (magnitude.size() > static_cast<std::size_t>(exp_digits)) return stars(w);
    body += letter;
    body += sign;
    body.append(static_cast<std::size_t>(exp_digits) - magnitude.size(), '0');
  }
  body += magnitude;
  return place(std::signbit(value), body, zero_optional, w);
}

std::string format_G(double value, int w, int d, int scale) {
  if (w <= 0) return {};
  if (!std::isfinite(value)) return special(value, w);
  if (d <= 0) return format_E(value, w, d, scale);
  // Either form needs more than d columns.
  if (d >= w) return stars(w);
  constexpr int kTrailing = 4;
  double a = std::fabs(value);
  int s = 1;
  if (a != 0.0) {
    std::string digits;
    int x = 0;
    scientific(a, d, digits, x);
    s = x + 1;
  }
  if (s < 0 || s > d) return format_E(value, w, d, scale);
  if (w <= kTrailing) return stars(w);
  std::string f = format_F(value, w - kTrailing, d - s);
  if (f[0] == '*') return stars(w);
  return f + std::string(kTrailing, ' ');
}

bool format_real(std::string_view format, double value, std::string& out) {
  out.clear();
  std::string f;
  for (char c : format)
    if (c != ' ' && c != '\0') f += fixtext::upper(c);
  if (f.size() < 2 || f.front() != '(' || f.back() != ')') return false;
  std::string_view s(f);
  s = s.substr(1, s.size() - 2);

  std::size_t i = 0;
  int scale = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-' || (s[i] >= '0' && s[i] <= '9'))) {
    bool negative = s[i] == '-';
    if (s[i] == '+' || s[i] == '-') ++i;
    if (!read_count(s, i, scale)) return false;
    if (negative) scale = -scale;
    if (i >= s.size() || s[i] != 'P') return false;
    ++i;
    if (i < s.size() && s[i] == ',') ++i;
  }
  if (i >= s.size()) return false;
  char letter = s[i++];
  if (letter != 'F' && letter != 'E' && letter != 'D' && letter != 'G') return false;
  int w = 0, d = 0, e = 0;
  if (!read_count(s, i, w) || w < 1) return false;
  if (i >= s.size() || s[i] != '.') return false;
  ++i;
  if (!read_count(s, i, d)) return false;
  if (i < s.size() && s[i] == 'E' && letter == 'E') {
    ++i;
    if (!read_count(s, i, e) || e < 1) return false;
  }
  if (i != s.size()) return false;

  switch (letter) {
    case 'F':
      if (scale != 0) return false;
      out = format_F(value, w, d);
      break;
    case 'E':
    case 'D':
      out = format_E(value, w, d, scale, letter, e);
      break;
    default:
      out = format_G(value, w, d, scale);
      break;
  }
  return true;
}

}  // namespace korval::fortfmt
