#include "support/numtext.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "support/fixtext.h"

namespace korval {

namespace {
// White space and NULs around a number.
bool is_space(char c) {
  return fixtext::is_space(c) || c == '\0';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

int read_real(std::string_view text, double& value) {
  value = 0.0;
  bool any_digit = false;
  for (char c : text) any_digit = any_digit || is_digit(c);
  if (!any_digit) return kNumNoDigit;

  std::size_t i = 0, n = text.size();
  while (i < n && is_space(text[i])) ++i;
  std::string number;
  if (i < n && (text[i] == '+' || text[i] == '-')) number += text[i++];
  std::size_t mantissa_digits = 0;
  while (i < n && is_digit(text[i])) {
    number += text[i++];
    ++mantissa_digits;
  }
  if (i < n && text[i] == '.') {
    number += text[i++];
    while (i < n && is_digit(text[i])) {
      number += text[i++];
      ++mantissa_digits;
    }
  }
  if (mantissa_digits == 0) return kNumBadNumber;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    number += 'E';
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) number += text[i++];
    std::size_t exponent_digits = 0;
    while (i < n && is_digit(text[i])) {
      number += text[i++];
      ++exponent_digits;
    }
    if (exponent_digits == 0) return kNumBadNumber;
  }
  while (i < n && is_space(text[i])) ++i;
  if (i != n) return kNumBadNumber;

  errno = 0;
  double v = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(v) || (errno == ERANGE && std::fabs(v) > 1.0)) return kNumBadNumber;
  value = v;
  return kNumOk;
}

bool is_whole(double value) {
  return std::isfinite(value) && std::floor(value) == value;
}

}  // namespace korval
