#include "support/fixtext.h"

#include <algorithm>

namespace korval::fixtext {

namespace {
bool is_pad(char c) {
  return c == ' ' || c == '\0';
}
}  // namespace

std::size_t trimmed_length(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && is_pad(s[n - 1])) --n;
  return n;
}

std::string_view trim(std::string_view s) {
  return s.substr(0, trimmed_length(s));
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim_space(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (is_space(s[n - 1]) || s[n - 1] == '\0')) --n;
  return s.substr(0, n);
}

std::string_view strip(std::string_view s) {
  s = trim(s);
  std::size_t i = 0;
  while (i < s.size() && is_pad(s[i])) ++i;
  return s.substr(i);
}

bool is_blank(std::string_view s) {
  return trimmed_length(s) == 0;
}

std::string pad(std::string_view s, std::size_t width) {
  std::string r(s.substr(0, std::min(s.size(), width)));
  r.resize(width, ' ');
  return r;
}

void blank(std::string& field) {
  std::fill(field.begin(), field.end(), ' ');
}

bool put(std::string& field, std::string_view s) {
  blank(field);
  return put_at(field, 0, s);
}

bool put_at(std::string& field, std::size_t pos, std::string_view s) {
  if (pos >= field.size()) return trimmed_length(s) > 0;
  std::size_t room = field.size() - pos;
  std::size_t n = std::min(room, s.size());
  std::copy_n(s.begin(), n, field.begin() + static_cast<std::ptrdiff_t>(pos));
  return trimmed_length(s) > room;
}

std::string upper(std::string_view s) {
  std::string r(s);
  upper_in_place(r);
  return r;
}

void upper_in_place(std::string& s) {
  for (char& c : s) c = upper(c);
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = lower(c);
  return r;
}

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

}  // namespace korval::fixtext
