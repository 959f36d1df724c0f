// The number and text readers NXTINT, NXTREA and NXTTXT, the number grammar
// of the command language and the written form of reals.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "cmdinput/cmdinput.h"
#include "cmdinput/reading.h"
#include "cmdinput/state.h"
#include "picture/cmdline.h"
#include "support/fixtext.h"
#include "support/numtext.h"
#include "support/stops.h"
#include "support/text.h"

namespace korval {

namespace {

constexpr std::size_t kLongestNumber = 99;
constexpr std::size_t kRealWidth = 24;
constexpr std::size_t kDefaultWidth = 256;
// The smallest magnitude that a 32-bit real rounds to infinity: the largest one plus half its unit.
constexpr double kFloatOverflow = 0x1.ffffffp127;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a run of digits from text at i.
std::string_view digits_at(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  return text.substr(start, i - start);
}

// True when written reads back through REAPAR as exactly value.
bool reads_back(const std::string& written, float value) {
  int status = 0;
  const float back = REAPAR(written, status);
  return status == 0 && back == value;
}

// Fixed form: trailing zeros of the fraction removed down to one digit.
std::string tidy_fraction(std::string text) {
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return text + ".0";
  std::size_t end = text.size();
  while (end > point + 2 && text[end - 1] == '0') --end;
  text.resize(end);
  return text;
}

// Scientific form: mantissa with at least one digit after the point, "E" and a signed exponent of
// at least two digits, "E+00" dropped.
std::string scientific(float value, int precision) {
  char buffer[64];
  const auto r =
      precision < 0
          ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
          : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision);
  const std::string text(buffer, r.ptr);
  const std::size_t e = text.find('e');
  std::string mantissa = tidy_fraction(text.substr(0, e));
  std::string exponent = text.substr(e + 1);
  char sign = '+';
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    sign = exponent[0];
    exponent.erase(0, 1);
  }
  while (exponent.size() < 2) exponent.insert(0, "0");
  if (exponent == "00") return mantissa;
  return mantissa + "E" + sign + exponent;
}

// The reading loop shared by the three readers: prompt and default, up to retry_limit reads,
// the default for an empty word, "GIVE" and the kind after "?" or a refused empty word, the
// refusal message from take, "END COMMAND" after the last read or an abort. take accepts a word
// (returning true) or gives the refusal message. Returns true when the command goes on.
bool read_value(std::string_view routine, std::string_view window_kind, std::string_view kind,
                std::string_view end_indent, std::string_view prompt, std::string_view default_text,
                std::string_view logged_default,
                const std::function<bool(const std::string& word, std::string& refusal)>& take) {
  CommandInputState& s = cmd_state();
  s.default_taken = false;
  const std::string shown = s.default_offered ? std::string(default_text) : std::string("?");
  fixtext::put(s.default_text, shown);
  PWDPRM(prompt, "?", log_so_far());
  PWDASK(s.terminal_unit, shown, s.default_offered ? 0 : -1, window_kind);

  int reads = 0;
  while (reads < s.retry_limit) {
    bool help = false;
    read_answer_word(prompt, default_text, help);
    if (s.word_length == 0) SYSERR(routine);
    if (!s.command_active) break;

    const std::string word = answer_word();
    if (help || empty_word_read()) {
      const bool accepted = !help && s.default_offered;
      s.command_active = accepted;
      if (accepted) {
        s.default_taken = true;
        FULLOG(logged_default);
        break;
      }
      if (!help && ++reads >= s.retry_limit) break;
      show_give({kind});
      retry_answer();
      continue;
    }

    ++reads;
    std::string refusal;
    s.command_active = take(word, refusal);
    if (s.command_active || reads >= s.retry_limit) break;
    retry_answer();
    if (!refusal.empty()) show_refused(word, refusal);
  }

  if (!s.command_active && reads >= s.retry_limit) retry_limit_reached();
  s.line_state = kLineNormal;
  s.default_offered = true;
  if (!s.command_active) SHOWLN(std::string(end_indent) + "END COMMAND");
  return s.command_active;
}

}  // namespace

// ---- Shared by the readers (cmdinput/reading.h) ----

void read_answer_word(std::string_view prompt, std::string_view default_text, bool& help) {
  const CommandInputState& s = cmd_state();
  std::string line;
  int length = 0;
  PRMBLD(line, length, prompt, default_text, s.default_offered);
  length = std::clamp(length, 0, static_cast<int>(line.size()));
  GETPAR(std::string_view(line).substr(0, static_cast<std::size_t>(length)), help);
}

std::string answer_word() {
  const CommandInputState& s = cmd_state();
  const auto n = static_cast<std::size_t>(std::clamp(s.word_length, 0, kInputLineWidth));
  return std::string(fixtext::trim(std::string_view(s.word).substr(0, n)));
}

bool empty_word_read() {
  const CommandInputState& s = cmd_state();
  if (s.word_length > 1 || (s.word_length == 1 && s.word[0] != ' ')) return false;
  // A pair of quotes with nothing between them is a word of one blank: its quotes stand in the
  // log line behind the word's start.
  const int from = std::clamp(s.word_start, 0, kInputLineWidth);
  const int to = std::clamp(s.log_length, from, kInputLineWidth);
  return std::string_view(s.log_line)
             .substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))
             .find('\'') == std::string_view::npos;
}

std::string_view log_so_far() {
  const CommandInputState& s = cmd_state();
  return std::string_view(s.log_line)
      .substr(0, static_cast<std::size_t>(std::clamp(s.log_length, 0, kInputLineWidth)));
}

void retry_answer() {
  CommandInputState& s = cmd_state();
  NEWTRY(1);
  s.trmnat_called = true;
  s.command_active = true;
}

void retry_limit_reached() {
  note_input_failure();
  abandon_command();
}

void show_refused(std::string_view word, std::string_view reason) {
  SHOWLN("   ?" + std::string(word) + "?  " + std::string(reason));
}

void show_give(const std::vector<std::string_view>& kinds) {
  SHOWLN("   GIVE");
  for (std::string_view kind : kinds) SHOWLN("       " + std::string(kind));
}

std::string real_text(float value) {
  return std::string(fixtext::strip(REAFMT(value)));
}

void log_real_as_written(std::string_view word, float value) {
  if (word.find('.') == std::string_view::npos) FULLOG(real_text(value));
}

// ---- Readers ----

void NXTINT(int& value, int default_value, std::string_view prompt) {
  const std::string default_text = std::to_string(default_value);
  int result = default_value;
  const bool going_on = read_value("NXTINT", "Integer", "<INTEGER>", "   ", prompt, default_text,
                                   default_text, [&](const std::string& word, std::string& refusal) {
                                     int status = 0;
                                     result = INTPAR(word, status);
                                     if (status == 0) return true;
                                     refusal = status == -1   ? "TOO LARGE <INTEGER>"
                                               : status == -2 ? "IS <REAL>, NOT <INTEGER>"
                                                              : "ILLEGAL <INTEGER>";
                                     return false;
                                   });
  if (!going_on) return;
  value = cmd_state().default_taken ? default_value : result;
}

void NXTREA(float& value, float default_value, std::string_view prompt) {
  const std::string default_text = real_text(default_value);
  float result = default_value;
  const bool going_on = read_value("NXTREA", "Real", "<REAL>", "     ", prompt, default_text, default_text,
                                   [&](const std::string& word, std::string& refusal) {
                                     int status = 0;
                                     result = REAPAR(word, status);
                                     if (status != 0) {
                                       refusal = "ILLEGAL <REAL>";
                                       return false;
                                     }
                                     log_real_as_written(word, result);
                                     return true;
                                   });
  if (!going_on) return;
  value = cmd_state().default_taken ? default_value : result;
}

void NXTTXT(std::string& text, int& length, std::string_view default_text, std::string_view prompt,
            int text_width) {
  std::string quoted(kDefaultWidth, ' ');
  QUOTXT(default_text, quoted);
  const std::string shown(fixtext::strip(quoted));
  const std::string logged = fixtext::is_blank(default_text) ? std::string("' '") : shown;
  std::string answer;
  const bool going_on = read_value(
      "NXTTXT", "Text", "TEXT", "     ", prompt, shown, logged, [&](const std::string&, std::string&) {
        const CommandInputState& s = cmd_state();
        answer.assign(s.word, 0, static_cast<std::size_t>(std::clamp(s.word_length, 0, kInputLineWidth)));
        return true;
      });
  if (!going_on) return;
  if (cmd_state().default_taken) {
    std::string_view t = default_text;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0' || t.back() == '\'')) t.remove_suffix(1);
    if (!t.empty() && t.front() == '\'') t.remove_prefix(1);
    answer = std::string(t);
  }
  const auto width = static_cast<std::size_t>(std::max(text_width, 0));
  text = fixtext::pad(answer, width);
  length = static_cast<int>(std::min(answer.size(), width));
}

void DEFON() {
  cmd_state().default_offered = true;
}

void DEFOFF() {
  cmd_state().default_offered = false;
}

// ---- Numbers ----

double NUMPAR(std::string_view word, int& status) {
  const std::string_view text = fixtext::trim(word);
  status = 0;
  if (std::none_of(text.begin(), text.end(), is_digit)) {
    status = kNumNoDigit;
    return 0.0;
  }
  status = kNumBadNumber;
  if (text.size() > kLongestNumber) return 0.0;

  // Optional sign, digits with an optional point, an optional exponent with E or D and an
  // optional sign; leading blanks are skipped as a formatted read does, nothing may follow.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::string_view whole = digits_at(text, i);
  std::string_view fraction;
  if (i < text.size() && text[i] == '.') fraction = digits_at(text, ++i);
  if (whole.empty() && fraction.empty()) return 0.0;
  bool exponent_negative = false;
  std::string_view exponent;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    exponent = digits_at(text, i);
    if (exponent.empty()) return 0.0;
  }
  if (i != text.size()) return 0.0;

  std::string number(whole.empty() ? std::string_view("0") : whole);
  if (!fraction.empty()) number.append(".").append(fraction);
  if (!exponent.empty()) number.append(exponent_negative ? "e-" : "e").append(exponent);
  double value = 0.0;
  const auto r =
      std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  if (r.ptr != number.data() + number.size()) return 0.0;
  if (r.ec == std::errc::result_out_of_range) {
    // Too small for a double reads as zero; too large is a conversion error.
    const std::size_t lead = whole.find_first_not_of('0');
    long long scale = 0;
    if (lead != std::string_view::npos) {
      scale = static_cast<long long>(whole.size() - lead);
    } else {
      const std::size_t first = fraction.find_first_not_of('0');
      scale = first == std::string_view::npos ? 0 : -static_cast<long long>(first);
    }
    long long e = 0;
    for (char c : exponent) e = std::min(e * 10 + (c - '0'), 1000000LL);
    if (scale + (exponent_negative ? -e : e) > 0) return 0.0;
    value = 0.0;
  } else if (r.ec != std::errc()) {
    return 0.0;
  }
  status = 0;
  return negative ? -value : value;
}

int INTPAR(std::string_view word, int& status) {
  const double value = NUMPAR(word, status);
  if (status != 0) return 0;
  const double largest = cmd_state().largest_integer;
  if (std::fabs(value) > largest) {
    status = -1;
    return static_cast<int>(value < 0 ? -largest : largest);
  }
  const double whole = std::trunc(value);
  if (whole != value) status = -2;
  return static_cast<int>(whole);
}

float REAPAR(std::string_view word, int& status) {
  const double value = NUMPAR(word, status);
  if (status != 0) return 0.0f;
  // A number beyond the 32-bit range would become infinite: refused like any unreadable number.
  if (std::fabs(value) >= kFloatOverflow) {
    status = kNumBadNumber;
    return 0.0f;
  }
  return static_cast<float>(value);
}

std::string REAFMT(float value) {
  std::string written;
  if (std::isnan(value)) {
    written = "NaN";
  } else if (std::isinf(value)) {
    written = value < 0 ? "-Infinity" : "Infinity";
  } else {
    // Seven decimals while they keep the value within the 24 characters, else the shortest
    // scientific form that reads back to it.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                 std::chars_format::fixed, 7);
    const std::string fixed(buffer, r.ptr);
    if (r.ec == std::errc() && fixed.size() <= kRealWidth && reads_back(fixed, value)) {
      written = tidy_fraction(fixed);
    } else {
      written = scientific(value, -1);
      if (!reads_back(written, value)) written = scientific(value, 8);
    }
  }
  return fixtext::pad(written, kRealWidth);
}

}  // namespace korval
