#include "support/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <vector>

#include "shell/registry.h"
#include "support/fixtext.h"
#include "support/fortfmt.h"
#include "support/numtext.h"
#include "support/wordmatch.h"

namespace korval {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Blanks field and writes s into it left-justified ('L'), right-justified
// ('R') or centred ('C', the odd blank at the end). s must fit.
void justify(std::string& field, std::string_view s, char how) {
  std::size_t room = field.size() - s.size();
  std::size_t at = how == 'R' ? room : how == 'C' ? room / 2 : 0;
  fixtext::blank(field);
  fixtext::put_at(field, at, s);
}

// First letter of a justification word, upper case; 'L' for none.
char justification_letter(std::string_view justification) {
  return justification.empty() ? 'L' : fixtext::upper(justification[0]);
}

// A part of a text: start (0-based) and length.
struct Span {
  std::size_t start = 0, length = 0;
};

// Matches text against pattern. When stars is given it receives, for each '*'
// of the pattern in order, the part of text it matched. Greedy with one
// backtrack point (the latest '*'): earlier stars keep the shortest part that
// lets the rest match. Linear in practice, at worst text length times
// pattern length; never exponential.

bool wild_match(std::string_view text, std::string_view pattern, std::vector<Span>* stars) {
  std::size_t t = 0, p = 0;
  std::size_t star = npos, mark = 0;  // latest '*' and where its part ends
  std::size_t star_count = 0;         // stars passed so far
  auto record = [&](std::size_t start, std::size_t length) {
    if (stars) (*stars)[star_count - 1] = {start, length};
  };
  if (stars) stars->assign(static_cast<std::size_t>(std::count(pattern.begin(), pattern.end(), '*')), {});
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      ++star_count;
      if (p + 1 == pattern.size()) {
        record(t, text.size() - t);
        return true;
      }
      star = p++;
      mark = t;
      record(t, 0);
    } else if (p < pattern.size() && (pattern[p] == '&' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (star != npos) {
      p = star + 1;
      t = ++mark;
      if (stars) ++(*stars)[star_count - 1].length;
    } else {
      return false;
    }
  }
  for (; p < pattern.size() && pattern[p] == '*'; ++p) {
    ++star_count;
    record(t, 0);
  }
  return p == pattern.size();
}

// The general form of value, tidied: leading and trailing blanks removed,
// an exponent "E+00" dropped, trailing zeros of the fraction dropped down to
// one digit (also before an exponent).
std::string tidy(std::string_view g) {
  std::string s(fixtext::strip(g));
  if (s.size() >= 4 && s.compare(s.size() - 4, 4, "E+00") == 0) s.resize(s.size() - 4);
  std::size_t point = s.find('.');
  if (point != npos) {
    std::size_t end = point + 1;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
    std::size_t keep = end;
    while (keep > point + 2 && s[keep - 1] == '0') --keep;
    s.erase(keep, end - keep);
  }
  return s;
}

// The pretty form of value in at most limit characters, trying fewer
// significant digits until it fits. False when even one digit does not.
bool pretty(double value, int digits, std::size_t limit, std::string& text) {
  constexpr int kWidth = 24;
  int d = digits <= 0 ? 6 : std::min(digits, 35);
  for (; d >= 1; --d) {
    std::string g = fortfmt::format_G(value, kWidth, d);
    if (g.find('*') != npos) continue;
    text = tidy(g);
    if (text.size() <= limit) return true;
  }
  return false;
}

bool is_separator(char c) {
  return c == ' ' || c == '-';
}

}  // namespace

int TXTEDT(std::string& text, std::string_view option) {
  char c1 = option.size() > 0 ? fixtext::upper(option[0]) : ' ';
  char c2 = option.size() > 1 ? fixtext::upper(option[1]) : ' ';
  if (c1 == 'U' && c2 == 'P') {
    fixtext::upper_in_place(text);
  } else if (c1 == 'L' && c2 == 'O') {
    text = fixtext::lower(text);
  } else if ((c1 == 'L' && c2 == 'E') || c1 == 'R' || c1 == 'C') {
    std::string content(fixtext::strip(text));
    justify(text, content, c1);
  } else if (c1 == 'I') {
    for (std::size_t i = 0; i < text.size(); ++i)
      text[i] = (i == 0 || text[i - 1] == ' ') ? fixtext::upper(text[i]) : fixtext::lower(text[i]);
  } else if ((c1 == '+' || c1 == '-') && c2 == 'H') {
    std::size_t first = static_cast<std::size_t>(FSTCHR(text)) - 1;
    std::size_t last = fixtext::trimmed_length(text);
    char from = c1 == '+' ? ' ' : '-', to = c1 == '+' ? '-' : ' ';
    for (std::size_t i = first; i < last; ++i)
      if (text[i] == from) text[i] = to;
  } else if (c1 == '-' && c2 == 'T') {
    std::replace(text.begin(), text.end(), '\t', ' ');
  } else if (c1 == 'X' && c2 == ':') {
    std::array<bool, 256> drop{};
    for (char c : fixtext::trim(option.substr(2))) drop[static_cast<unsigned char>(c)] = true;
    std::size_t width = text.size();
    std::erase_if(text, [&](char c) { return drop[static_cast<unsigned char>(c)]; });
    text.resize(width, ' ');
  }
  return LENTXT(text);
}

int LENTXT(std::string_view text) {
  return static_cast<int>(fixtext::trimmed_length(text));
}

int FSTCHR(std::string_view text) {
  std::size_t i = text.find_first_not_of(std::string_view(" \0", 2));
  return static_cast<int>(i == npos ? text.size() : i) + 1;
}

void TXTPUT(std::string& line, int& column, std::string_view item, int width, int gap) {
  if (column >= 1 && static_cast<std::size_t>(column) <= line.size()) {
    std::size_t at = static_cast<std::size_t>(column) - 1;
    std::fill(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(), ' ');
    fixtext::put_at(line, at, item);
  }
  column += width + gap;
}

int WRDFND(std::string_view word, std::span<const std::string> list) {
  std::string_view w = fixtext::trim(word);
  int abbreviations = 0, only = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    WordMatch m = match_word(w, fixtext::trim(list[i]));
    if (m == WordMatch::Exact) return static_cast<int>(i) + 1;
    if (m == WordMatch::Abbreviation && ++abbreviations == 1) only = static_cast<int>(i) + 1;
  }
  return abbreviations == 1 ? only : -abbreviations;
}

void QUOTXT(std::string_view text, std::string& result) {
  std::string_view t = fixtext::trim(text);
  bool quoted = t.size() >= 2 && t.front() == '\'' && t.back() == '\'';
  if (quoted || t.find(' ') == npos) {
    fixtext::put(result, t);
    return;
  }
  std::string q = "'";
  for (char c : t) {
    q += c;
    if (c == '\'') q += '\'';
  }
  q += '\'';
  fixtext::put(result, q);
}

int INTTXT(int value, std::string_view justification, std::string& result) {
  std::string number = std::to_string(value);
  const std::size_t width = result.size();
  if (number.size() > width) {
    std::fill(result.begin(), result.end(), '*');
    return static_cast<int>(width);
  }
  char how = justification_letter(justification);
  if (how == 'Z') {
    bool negative = value < 0;
    std::string digits = number.substr(negative ? 1 : 0);
    number = std::string(negative ? "-" : "") + std::string(width - number.size(), '0') + digits;
    how = 'R';
  }
  justify(result, number, how);
  return static_cast<int>(number.size());
}

std::int32_t CHRINT(std::string_view text) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i)
    word = (word << 8) | static_cast<unsigned char>(i < text.size() ? text[i] : ' ');
  return static_cast<std::int32_t>(word);
}

void INTCHR(std::int32_t value, std::string& text) {
  std::uint32_t word = static_cast<std::uint32_t>(value);
  std::string four(4, ' ');
  for (std::size_t i = 4; i-- > 0; word >>= 8) four[i] = static_cast<char>(word & 0xFFu);
  fixtext::put(text, four);
}

std::int32_t HSHNAM(std::string_view name) {
  std::uint32_t hash = 0;
  for (std::size_t pos = 0, group = 0; pos < name.size(); pos += 4, ++group) {
    std::string four = fixtext::upper(fixtext::pad(name.substr(pos, 4), 4));
    hash ^= std::rotl(static_cast<std::uint32_t>(CHRINT(four)), static_cast<int>(group % 32));
  }
  return static_cast<std::int32_t>(hash);
}

bool WLDCMP(std::string_view text, std::string_view pattern) {
  return wild_match(fixtext::trim(text), fixtext::trim(pattern), nullptr);
}

int REATXT(double value, std::string_view justification, std::string_view style, int digits,
           std::string& result) {
  fixtext::blank(result);
  char kind = style.empty() ? ' ' : fixtext::upper(style[0]);
  std::string text;
  bool written = false;
  if (kind == 'P') {
    written = pretty(value, digits, std::min<std::size_t>(24, result.size()), text);
  } else if (kind == '(') {
    written = fortfmt::format_real(style, value, text) && text.find('*') == npos;
    text = std::string(fixtext::strip(text));
    written = written && !text.empty() && text.size() <= result.size();
  } else {
    return 0;
  }
  if (!written) {
    std::fill(result.begin(), result.end(), '*');
    return static_cast<int>(result.size());
  }
  justify(result, text, justification_letter(justification));
  return LENTXT(result);
}

void WLDSUB(std::string_view name, std::string_view pattern, std::string_view templ, std::string& result,
            int& status) {
  fixtext::blank(result);
  std::string_view n = fixtext::trim(name);
  std::vector<Span> stars;
  if (!wild_match(n, fixtext::trim(pattern), &stars)) {
    status = 1;
    return;
  }
  std::string built;
  std::size_t star = 0;
  std::string_view t = fixtext::trim(templ);
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '*') {
      if (star >= stars.size()) {
        status = 3;
        return;
      }
      built += n.substr(stars[star].start, stars[star].length);
      ++star;
    } else if (c == '&') {
      built += i < n.size() ? n[i] : ' ';
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.') {
      built += c;
    } else {
      status = 2;
      return;
    }
  }
  fixtext::put(result, built);
  status = 0;
}

int TXTINT(std::string_view text, int& status) {
  constexpr double kLargest = 2147483647.0;
  double value = 0.0;
  status = read_real(text, value);
  if (status != kNumOk) return 0;
  if (std::fabs(value) > kLargest) {
    status = -1;
    return value < 0 ? -2147483647 : 2147483647;
  }
  double whole = std::trunc(value);
  status = whole == value ? 0 : -2;
  return static_cast<int>(whole);
}

void ABRTXT(std::string& text, int length) {
  constexpr std::size_t kMaxWords = 10;
  constexpr std::size_t kShortest = 4;
  const std::size_t used = fixtext::trimmed_length(text);
  const std::size_t target = length < 0 ? 0 : static_cast<std::size_t>(length);
  if (used <= target) return;

  struct Word {
    std::size_t start, length, keep;
  };
  std::vector<Word> words;
  for (std::size_t i = 0; i < used && words.size() < kMaxWords;) {
    if (is_separator(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < used && !is_separator(text[i])) ++i;
    words.push_back({start, i - start, i - start});
  }

  std::size_t excess = used - target;
  while (excess > 0) {
    std::size_t longest = 0, next = kShortest;
    for (const Word& w : words) longest = std::max(longest, w.keep);
    if (longest <= kShortest) break;
    std::size_t count = 0;
    for (const Word& w : words) {
      if (w.keep == longest)
        ++count;
      else
        next = std::max(next, w.keep);
    }
    std::size_t room = count * (longest - next);
    if (room >= excess) {
      // Last step: the excess shared evenly, later words taking the odd characters.
      std::size_t cut = excess / count, odd = excess % count, seen = 0;
      for (Word& w : words) {
        if (w.keep != longest) continue;
        ++seen;
        w.keep -= cut + (seen > count - odd ? 1 : 0);
      }
      excess = 0;
    } else {
      for (Word& w : words)
        if (w.keep == longest) w.keep = next;
      excess -= room;
    }
  }

  std::string shortened;
  std::size_t pos = 0;
  for (const Word& w : words) {
    shortened.append(text, pos, w.start + w.keep - pos);
    pos = w.start + w.length;
  }
  shortened.append(text, pos, used - pos);
  fixtext::put(text, shortened);
}

void VRSTXT(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "KARVIN", "Text handling routines",
                    "2.5-02", "May 13 2014");
}

}  // namespace korval
