#include "support/utility.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <vector>

#include "platform/osfacts.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/fortfmt.h"
#include "support/units.h"

namespace korval {

namespace {

constexpr int kTimingSize = 200;
constexpr std::size_t kTimingNameWidth = 6;
constexpr std::string_view kMonths = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// The module's state: the wind-up flag, the timing tables and their control words.
struct UtilityState {
  bool windup = false;
  std::array<TimingEntry, kTimingSize> timing{};
  int timing_unit = 0;
  int reports_written = 0;
  int report_limit = 0;
  int threshold = 0;
};

UtilityState state;

// ---- Timing

void timing_report(int index, std::string_view name, std::string_view message) {
  if (state.reports_written >= state.report_limit) return;
  ++state.reports_written;
  std::string line(7 + 5 + 2 + kTimingNameWidth + 2, ' ');
  fixtext::put_at(line, 0, " TIMING");
  INTFLD(line, 8, 12, index);
  fixtext::put_at(line, 14, name.substr(0, std::min(name.size(), kTimingNameWidth)));
  line += message;
  unit_write_line(state.timing_unit, line);
}

bool timing_below_threshold(int index) {
  return state.threshold != 0 && index < -static_cast<long long>(state.threshold);
}

// The three clocks in seconds, read in hundredths: processor, system (always 0), elapsed.
std::array<float, 3> read_clocks() {
  auto hundredths = [](double seconds) {
    return static_cast<float>(static_cast<long long>(seconds * 100.0));
  };
  return {hundredths(platform::process_seconds()) * 0.01f, 0.0f,
          hundredths(platform::elapsed_seconds()) * 0.01f};
}

// ---- Dates

// Text of two digits of n (0 to 99).
std::string two_digits(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// Month name of the two-digit month text mm; empty when it is not 01 to 12.
std::string_view month_name(std::string_view mm) {
  if (mm.size() != 2 || mm[0] < '0' || mm[0] > '9' || mm[1] < '0' || mm[1] > '9') return {};
  int m = (mm[0] - '0') * 10 + (mm[1] - '0');
  if (m < 1 || m > 12) return {};
  return kMonths.substr(3 * static_cast<std::size_t>(m - 1), 3);
}

// Two-digit month of the month name; empty when it is none.
std::string month_number(std::string_view name) {
  for (std::size_t m = 0; m < 12; ++m)
    if (kMonths.substr(3 * m, 3) == name) return two_digits(static_cast<int>(m) + 1);
  return {};
}

// ---- I/O status texts

struct IoText {
  int status;
  std::string_view text;
};

constexpr IoText kIoTexts[] = {
    {21, "DUPLICATE FILE SPECIFICATIONS"},
    {22, "INPUT RECORD TOO LONG"},
    {23, "BACKSPACE ERROR"},
    {24, "END-OF-FILE DURING READ"},
    {25, "RECORD NUMBER OUTSIDE RANGE"},
    {26, "OPEN OR DEFINE FILE REQUIRED"},
    {27, "TOO MANY RECORDS IN I/O STATEMEMT"},
    {28, "CLOSE ERROR"},
    {29, "FILE NOT FOUND"},
    {30, "OPEN FAILURE"},
    {31, "MIXED FILE ACCESS MODE"},
    {32, "INVALID LOGICAL UNIT NUMBER"},
    {33, "ENDFILE ERROR"},
    {34, "UNIT ALREADY OPEN"},
    {35, "SEGMENTED RECORD FORMAT ERROR"},
    {36, "ATTEMPT TO ACCESS NON-EXISTENT RECORD"},
    {37, "INCONSISTENT RECORD LENGTH"},
    {38, "ERROR DURING WRITE"},
    {39, "ERROR DURING READ"},
    {40, "RECURSIVE I/O OPERATION"},
    {41, "INSUFFICIENT VIRTUAL MEMORY"},
    {42, "NO SUCH DEVICE"},
    {43, "FILE NAME SPECIFICATION ERROR"},
    {44, "INCONSISTENT RECORD TYPE"},
    {45, "KEYWORD VALUE ERROR IN OPEN STATEMENT"},
    {46, "INCONSISTENT OPEN/CLOSE PARAMETERS"},
    {47, "WRITE TO READONLY FILE"},
    {48, "INVALID ARGUMENT TO FORTRAN RUN-TIME LIBRARY"},
    {49, "INVALID KEY SPECIFICATION"},
    {50, "INCONSISTENT KEY CHANGE OR DUPLICATE KEY"},
    {51, "INCONSISTENT FILE ORGANIZATION"},
    {52, "SPECIFIED RECORD LOCKED"},
    {53, "NO CURRENT RECORD"},
    {54, "REWRITE ERROR"},
    {55, "DELETE ERROR"},
    {56, "UNLOCK ERROR"},
    {57, "FIND ERROR"},
    {59, "LIST-DIRECTED I/O SYNTAX ERROR"},
    {60, "INFINITE FORMAT LOOP"},
    {61, "FORMAT/VARIABLE-TYPE MISMATCH"},
    {62, "SYNTAX ERROR IN FORMAT"},
    {63, "OUTPUT CONVERSION ERROR"},
    {64, "INPUT CONVERSION ERROR"},
    {66, "OUTPUT STATEMENT OVERFLOWS RECORD"},
    {67, "INPUT STATEMENT REQUIRES TOO MUCH DATA"},
    {68, "VARIABLE FORMAT EXPRESSION VALUE ERROR"},
    {600, "ACCESS NOT ALLOWED"},
    {601, "FILE ALREADY EXISTS"},
    {602, "FILE NOT FOUND"},
    {603, "TOO MANY OPEN FILES"},
    {604, "FILE IN USE BY ANOTHER RUN"},
    {605, "ILLEGAL STRUCTURE FOR UNFORMATTED FILE"},
    {607, "FILE READ-ONLY OR LOCKED AGAINST WRITING"},
    {608, "NO SPACE LEFT ON DEVICE"},
    {612, "FILE NOT OPEN FOR READING OR FILE LOCKED"},
    {613, "END OF FILE ENCOUNTERED"},
    {616, "INVALID NUMBER IN INPUT"},
};

constexpr std::size_t kIoTextWidth = 72;

// ---- Number fields

// True when columns first..last lie inside text.
bool columns_inside(const std::string& text, int first, int last) {
  return first >= 1 && last >= first && static_cast<std::size_t>(last) <= text.size();
}

// Fills the columns first..last of text with stars, as far as they lie inside text.
void fill_stars(std::string& text, int first, int last) {
  long long begin = std::max(1, first) - 1;
  long long end = std::min<long long>(last, static_cast<long long>(text.size()));
  for (long long i = begin; i < end; ++i) text[static_cast<std::size_t>(i)] = '*';
}

// True when s is a usable result of width w: the right size and not starred.
bool written(const std::string& s, int w) {
  return static_cast<int>(s.size()) == w && s.find('*') == std::string::npos;
}

}  // namespace

// ---- Program stop and wind-up flag

void PGSTOP(int status) {
  close_all_units();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::exit(status);
}

void WUPSET() {
  state.windup = true;
}

void WUPCLR() {
  state.windup = false;
}

bool WUPGET() {
  return state.windup;
}

void WALK() {
  int input_unit = 0, output_unit = 0;
  IOUNIT(2, input_unit, output_unit);
  static constexpr std::string_view lines[] = {
      "        ",
      "        ",
      " %PROGRAM WALKBACK BY PELDOR:WALK:",
      " _________________________________",  // 33 underscores
      "        ",
      " %NOT IMPLEMENTED",
  };
  for (std::string_view line : lines) unit_write_line(output_unit, line);
}

// ---- Timing

void TIMBGN(int index, std::string_view name) {
  if (state.timing_unit <= 0) return;
  if (index < 1 || index > kTimingSize) {
    timing_report(index, name, "ILLEGAL INDEX");
    return;
  }
  TimingEntry& e = state.timing[static_cast<std::size_t>(index - 1)];
  std::string key = fixtext::pad(name, kTimingNameWidth);
  if (e.name != key && e.count > 0) {
    timing_report(index, name, "MIXING SUBROUTINES");
    return;
  }
  e.name = key;
  if (e.clocks[0].start >= 0.0f) {
    timing_report(index, name, "TIMBGN NOT FOLLOWED BY TIMEND");
    return;
  }
  ++e.count;
  if (timing_below_threshold(index)) {
    e.clocks[0].start = 0.0f;
    return;
  }
  std::array<float, 3> now = read_clocks();
  for (std::size_t c = 0; c < 3; ++c) e.clocks[c].start = now[c];
}

void TIMEND(int index, std::string_view name) {
  if (state.timing_unit <= 0) return;
  if (index < 1 || index > kTimingSize) {
    timing_report(index, name, "ILLEGAL INDEX");
    return;
  }
  TimingEntry& e = state.timing[static_cast<std::size_t>(index - 1)];
  if (e.name != fixtext::pad(name, kTimingNameWidth)) {
    timing_report(index, name, "MIXING SUBROUTINES");
    return;
  }
  if (e.clocks[0].start < 0.0f) {
    timing_report(index, name, "TIMEND NOT PRECEDED BY TIMBGN");
    return;
  }
  if (!timing_below_threshold(index)) {
    std::array<float, 3> now = read_clocks();
    for (std::size_t c = 0; c < 3; ++c) {
      TimingClock& k = e.clocks[c];
      float d = now[c] - k.start;
      k.sum += d;
      k.min = std::min(k.min, d);
      k.max = std::max(k.max, d);
    }
  }
  e.clocks[0].start = -1.0f;
}

void TIMCTL(int unit, int report_limit, int threshold) {
  for (TimingEntry& e : state.timing)
    for (TimingClock& k : e.clocks) k.start = -1.0f;
  state.timing_unit = unit;
  state.report_limit = report_limit;
  state.threshold = threshold;
  state.reports_written = 0;
}

TimingEntry TIMGET(int index) {
  if (index < 1 || index > kTimingSize) return {};
  return state.timing[static_cast<std::size_t>(index - 1)];
}

void reset_utility() {
  state = UtilityState{};
}

// ---- Dates

void DATTXT(std::string& field) {
  fixtext::blank(field);
  platform::LocalTime t = platform::local_time();
  std::string yyyymmdd =
      two_digits(t.year / 100) + two_digits(t.year % 100) + two_digits(t.month) + two_digits(t.day);
  DATCNV(yyyymmdd, field);
}

void TIMTXT(std::string& field) {
  platform::LocalTime t = platform::local_time();
  fixtext::put(field, two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second));
}

void DATCNV(std::string_view date, std::string& result) {
  // The length is the end of the first word, leading blanks included, so that
  // " 3-JAN-14" counts as the 9-character form.
  std::size_t n = 0;
  while (n < date.size() && date[n] == ' ') ++n;
  while (n < date.size() && date[n] != ' ' && date[n] != '\0') ++n;
  std::string_view d = date.substr(0, n);

  std::string out;
  if (n == 6 || n == 8) {
    std::size_t y = n - 6;  // digits of the century
    std::string_view month = month_name(d.substr(2 + y, 2));
    if (month.empty()) return;
    out = std::string(d.substr(4 + y, 2)) + "-" + std::string(month) + "-" + std::string(d.substr(0, 2 + y));
  } else if (n == 9 || n == 11) {
    std::string month = month_number(d.substr(3, 3));
    if (month.empty()) return;
    std::string day(d.substr(0, 2));
    if (day[0] == ' ') day[0] = '0';
    out = std::string(d.substr(7)) + month + day;
  } else {
    return;
  }
  if (result.size() < out.size()) return;
  fixtext::put(result, out);
}

// ---- I/O status texts

void IOSTXT(int status, std::string& field) {
  for (const IoText& t : kIoTexts) {
    if (t.status != status) continue;
    std::string entry(kIoTextWidth, ' ');
    INTFLD(entry, 1, 6, status);
    fixtext::put_at(entry, 6, ":");
    fixtext::put_at(entry, 7, t.text);
    fixtext::put(field, entry);
    return;
  }
  fixtext::put(field, "OPERATING SYSTEM MESSAGE NO.:");
  if (field.size() >= 36) INTFLD(field, 31, 36, status);
}

// ---- Letter case and words

void UPCASE(std::string& text) {
  fixtext::upper_in_place(text);
}

char UPCHAR(char c) {
  return fixtext::upper(c);
}

void CAPWRD(std::string& text) {
  if (std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return;
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i - 1] != ' ') text[i] = fixtext::lower(text[i]);
}

bool CMPWRD(std::string_view a, std::string_view b) {
  auto first_word = [](std::string_view s) {
    s = s.substr(0, std::min<std::size_t>(s.size(), 150));
    std::size_t begin = s.find_first_not_of(' ');
    if (begin == std::string_view::npos) return std::string_view();
    s.remove_prefix(begin);
    return s.substr(0, s.find(' '));
  };
  return fixtext::iequal(first_word(a), first_word(b));
}

int LENTRM(std::string_view text) {
  return static_cast<int>(fixtext::trimmed_length(text));
}

int NBLPOS(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\0') return static_cast<int>(i) + 1;
  return -1;
}

// ---- Number fields

void INTFLD(std::string& text, int first, int last, int value) {
  if (!columns_inside(text, first, last) || last - first + 1 > 99) {
    fill_stars(text, first, last);
    return;
  }
  fixtext::put_at(text, static_cast<std::size_t>(first - 1), fortfmt::format_I(value, last - first + 1));
}

void REAFLD(std::string& text, int first, int last, char form, int decimals, double value) {
  if (!columns_inside(text, first, last) || decimals < 0) {
    fill_stars(text, first, last);
    return;
  }
  int w = last - first + 1;
  char letter = UPCHAR(form);
  std::string s;
  if (letter == 'F') {
    s = fortfmt::format_F(value, w, decimals);
  } else {
    if (letter == 'G')
      s = fortfmt::format_G(value, w, decimals, 1);
    else
      s = fortfmt::format_E(value, w, decimals, 1, letter == 'D' ? 'D' : 'E');
    if (!written(s, w) && w > 6) s = fortfmt::format_E(value, w, w - 7, 1, 'E');
  }
  if (!written(s, w)) {
    fill_stars(text, first, last);
    return;
  }
  fixtext::put_at(text, static_cast<std::size_t>(first - 1), s);
}

// ---- Sort

void SRTINS(std::span<int> keys, std::span<int> companion, int count, bool ascending, bool move_companion) {
  std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  n = std::min(n, keys.size());
  if (move_companion) n = std::min(n, companion.size());
  if (n < 2) return;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (ascending)
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  else
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });
  auto permute = [&](std::span<int> v) {
    std::vector<int> old(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t i = 0; i < n; ++i) v[i] = old[order[i]];
  };
  permute(keys);
  if (move_companion) permute(companion);
}

// ---- Constants and bit copies

float BIGREA() {
  return 0x1p127f;
}

float SMLREA() {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(FLT_MIN) + 1u);
}

int LOWINT() {
  return -2147483647;
}

void WRDCPY(std::int32_t source, std::int32_t& destination) {
  destination = source;
}

void REABIT(float source, std::int32_t& destination) {
  destination = std::bit_cast<std::int32_t>(source);
}

void INTBIT(std::int32_t source, float& destination) {
  destination = std::bit_cast<float>(source);
}

void INTPOL() {}

}  // namespace korval
