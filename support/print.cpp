#include "support/print.h"

#include <algorithm>
#include <array>

#include "shell/args.h"
#include "shell/entry.h"
#include "shell/registry.h"
#include "shell/shellstate.h"
#include "support/fixtext.h"
#include "support/fortfmt.h"
#include "support/stops.h"
#include "support/units.h"
#include "support/utility.h"

namespace korval {

namespace {

constexpr int kNoPaging = 100000;   // lines per page meaning one endless page; lines used at start
constexpr int kHeadingWidth = 132;  // characters of a main- or sub-heading line
constexpr int kMaxRecord = 131;     // characters after the leading blank outside mode 3
constexpr int kMaxMain = 5, kMaxSub = 5, kMaxTable = 15;
constexpr int kNarrowPage = 79;  // the page width with the narrow heading layout
constexpr std::string_view kBadUnit = "IMPERMISSIBLE FORTRAN UNIT NO.";
constexpr std::string_view kPageTooSmall = "PAGE SIZE LESS THAN HEADING SIZE";

// The module's one record: page layout, counters and headings.
struct PrintPage {
  int unit = 0;  // 0 until INIPRT or INIUNI sets one
  int lines_per_page = 60;
  int width = 132;
  int line_feeds = 1;
  int lines_used = kNoPaging;
  int page = 0, sub_page = 0;
  int main_count = 0, sub_count = 0, table_count = 0;
  int heading_size = 0;
  int mode = 2;
  char form_feed = '\f';
  bool clear = true;
  std::array<std::string, kMaxMain> main;
  std::array<std::string, kMaxSub> sub;
  std::array<std::string, kMaxTable> table;
};

// The record with its heading lines blank.
PrintPage fresh_page() {
  PrintPage p;
  for (auto& l : p.main) l = fixtext::blanks(kHeadingWidth);
  for (auto& l : p.sub) l = fixtext::blanks(kHeadingWidth);
  for (auto& l : p.table) l = fixtext::blanks(kHeadingWidth);
  return p;
}

// The module's record, at its load state until INIPRT.
PrintPage& pg() {
  static PrintPage page = fresh_page();
  return page;
}

// The mode as the module reads it: 1, 2 or 3, any other value 2.
int mode_of(const PrintPage& p) {
  return p.mode >= 1 && p.mode <= 3 ? p.mode : 2;
}

// The width c that the headings are laid out in: the line width, 131 in mode 3.
int heading_columns(const PrintPage& p) {
  return mode_of(p) == 3 ? kMaxRecord : p.width;
}

// Stops unless a print unit is set.
void check_unit(std::string_view routine) {
  if (pg().unit < 1) PRTILL(routine, kBadUnit, pg().unit);
}

// The caller's line i of lines (blank when the caller gave fewer lines than the count).
std::string_view line_of(std::span<const std::string> lines, int i) {
  return static_cast<std::size_t>(i) < lines.size() ? std::string_view(lines[static_cast<std::size_t>(i)])
                                                    : std::string_view();
}

// Puts text into line from 1-based column first.
void place(std::string& line, int first, std::string_view text) {
  if (first < 1) return;
  fixtext::put_at(line, static_cast<std::size_t>(first - 1), text);
}

// What tells the heading routines apart: the routine's name and the texts of two of its refusals.
struct HeadingRules {
  std::string_view routine, too_many, too_long;
};
constexpr HeadingRules kMainRules{"MAIHDG", "TOO MANY LINES IN MAIN HEADING", "MAIN HEADING LINE TOO LONG"};
constexpr HeadingRules kSubRules{"SUBHDG", "TOO MANY LINES IN SUB HEADING", "SUB HEADING LINE IS TOO LONG"};
constexpr HeadingRules kTableRules{"TABHDG", "TOO MANY LINES IN TABLE HEADING",
                                   "TABLE HEADING LINE TOO LONG"};

// Replaces a heading by the first count of lines (below 0: none) and returns the new count: blanks
// the stored lines, checks the count against their number and the new heading size against the
// lines per page, then puts each line's text from column first, refusing one longer than room. On
// a page too narrow for the heading the room is below 0: even a blank line does not fit.
int replace_heading(const HeadingRules& rules, std::span<std::string> stored, int& stored_count,
                    std::span<const std::string> lines, int count, int first, int room) {
  for (auto& l : stored) l = fixtext::blanks(std::max<std::size_t>(l.size(), kHeadingWidth));
  if (count > static_cast<int>(stored.size())) PRTILL(rules.routine, rules.too_many, count);
  const int n = std::max(count, 0);
  const int size = pg().heading_size + n - stored_count;
  if (size >= pg().lines_per_page) PRTILL(rules.routine, kPageTooSmall, size);
  for (int i = 0; i < n; ++i) {
    const std::string_view text = line_of(lines, i);
    const int length = static_cast<int>(fixtext::trimmed_length(text));
    if (length > room) PRTILL(rules.routine, rules.too_long, length);
    place(stored[static_cast<std::size_t>(i)], first, text.substr(0, static_cast<std::size_t>(length)));
  }
  pg().heading_size = size;
  stored_count = n;
  return n;
}

// The column where main- and sub-heading texts start on a page laid out in c columns.
int heading_text_column(int c) {
  return c == kNarrowPage ? 19 : 36;
}

// Writes one record to the print unit.
void put_record(std::string_view record) {
  unit_write_line(pg().unit, record);
}

// One heading line as its record: one blank and the line's first c characters (at most 131).
std::string heading_record(std::string_view line) {
  const std::size_t c = static_cast<std::size_t>(std::clamp(heading_columns(pg()), 0, kMaxRecord));
  return " " + fixtext::pad(line.substr(0, std::min(c, line.size())), c);
}

// One heading line as the print window takes it: its first c characters (at most 131).
std::string heading_screen_line(std::string_view line) {
  const std::size_t c = static_cast<std::size_t>(std::clamp(heading_columns(pg()), 0, kMaxRecord));
  return std::string(line.substr(0, std::min(c, line.size())));
}

// The number right-justified in width columns (stars when it does not fit).
std::string number_field(int value, int width) {
  return fortfmt::format_I(value, width);
}

// True when n more lines (each with its line feeds) still fit on the current page.
bool lines_fit(int n) {
  const PrintPage& p = pg();
  return n != 0 && static_cast<long long>(n) * p.line_feeds + p.lines_used < p.lines_per_page;
}

// The characters of text that a line shows: cut to the width, and to 131 outside mode 3.
std::string_view shown_part(std::string_view text) {
  std::size_t cut = static_cast<std::size_t>(std::max(pg().width, 0));
  if (mode_of(pg()) != 3) cut = std::min<std::size_t>(cut, kMaxRecord);
  return text.substr(0, std::min(cut, text.size()));
}

}  // namespace

void INIPRT() {
  PrintPage p = fresh_page();
  p.unit = kStdOutputUnit;
  int size = 0, status = 0;
  GetArgInt("PRINT-PAGESIZE", size, status);
  if (status == kShellOk) p.lines_per_page = size < 1 ? kNoPaging : size;
  std::string feed = fixtext::blanks(20);
  GetArgText("PRINT-FORMFEED", feed, status);
  if (status == kShellOk) {
    const std::string word = fixtext::upper(fixtext::strip(feed));
    if (word == "FORTRAN") p.form_feed = '1';
    if (word == "ASCII") p.form_feed = '\f';
  }
  pg() = std::move(p);
}

void INIPAG(int lines_per_page, int width, int line_feeds, int clear_flag) {
  check_unit("INIPAG");
  PrintPage& p = pg();
  if (lines_per_page <= p.heading_size) PRTILL("INIPAG", kPageTooSmall, lines_per_page);
  if (width > kHeadingWidth && mode_of(p) != 3) PRTILL("INIPAG", "TOO MANY CHARACTERS PER LINE", width);
  if (line_feeds < 1 || line_feeds >= lines_per_page - p.heading_size)
    PRTILL("INIPAG", "IMPERMISSIBLE NO. OF LINFEEDS", line_feeds);
  p.lines_per_page = lines_per_page;
  p.width = width;
  p.line_feeds = line_feeds;
  p.clear = (clear_flag & 1) != 0;
}

void INIUNI(int unit) {
  if (unit < 1 || unit > 99) PRTILL("INIUNI", kBadUnit, unit);
  pg().unit = unit;
}

void MAIHDG(std::span<const std::string> lines, int count) {
  check_unit("MAIHDG");
  PrintPage& p = pg();
  const int c = heading_columns(p);
  const int room = c == kNarrowPage ? 48 : c - 50;
  if (replace_heading(kMainRules, p.main, p.main_count, lines, count, heading_text_column(c), room) > 0) {
    if (c != kNarrowPage) {
      place(p.main[0], 1, "DATE: ");
      place(p.main[0], 19, "TIME: ");
    }
    place(p.main[0], c - 11, "PAGE:");
  }
  p.page = 0;
}

void SUBHDG(std::span<const std::string> lines, int count) {
  check_unit("SUBHDG");
  PrintPage& p = pg();
  const int c = heading_columns(p);
  const int room = c == kNarrowPage ? 44 : c - 54;
  const int n = replace_heading(kSubRules, p.sub, p.sub_count, lines, count, heading_text_column(c), room);
  if (n > 0) place(p.sub[static_cast<std::size_t>(n - 1)], c - 15, "SUB PAGE:");
  p.sub_page = 0;
}

void TABHDG(std::span<const std::string> lines, int count) {
  check_unit("TABHDG");
  PrintPage& p = pg();
  replace_heading(kTableRules, p.table, p.table_count, lines, count, 1, p.width);
}

void CHGPAG(int n) {
  check_unit("CHGPAG");
  if (lines_fit(n)) return;
  PrintPage& p = pg();
  p.lines_used = 0;
  put_record(std::string(1, p.form_feed));
  const int c = heading_columns(p);
  if (p.main_count > 0) {
    ++p.page;
    std::string& first = p.main[0];
    std::string date = fixtext::blanks(11);
    DATTXT(date);
    place(first, 7, date);
    // On a narrow page the heading text starts at column 19: the time would overwrite it there.
    if (c != kNarrowPage) {
      std::string time = fixtext::blanks(8);
      TIMTXT(time);
      place(first, 25, time);
    }
    place(first, c - 6, number_field(p.page, 6));
    for (int i = 0; i < p.main_count; ++i) put_record(heading_record(p.main[static_cast<std::size_t>(i)]));
    p.lines_used += p.main_count;
  }
  if (p.sub_count > 0) {
    ++p.sub_page;
    place(p.sub[static_cast<std::size_t>(p.sub_count - 1)], c - 6, number_field(p.sub_page, 6));
    for (int i = 0; i < p.sub_count; ++i) put_record(heading_record(p.sub[static_cast<std::size_t>(i)]));
    p.lines_used += p.sub_count;
  }
  for (int i = 0; i < p.table_count; ++i) put_record(heading_record(p.table[static_cast<std::size_t>(i)]));
  p.lines_used += p.table_count;
}

void CHGSCR(int n) {
  check_unit("CHGSCR");
  if (lines_fit(n)) return;
  PrintPage& p = pg();
  p.lines_used = 0;
  for (int i = 0; i < p.table_count; ++i) {
    std::string line = heading_screen_line(p.table[static_cast<std::size_t>(i)]);
    WritePrintWindow(line.substr(0, std::max<std::size_t>(fixtext::trimmed_length(line), 1)));
  }
  p.lines_used += p.table_count;
}

void WRLINE(std::string& text) {
  check_unit("WRLINE");
  PrintPage& p = pg();
  const int length = static_cast<int>(fixtext::trimmed_length(text));
  if (length > p.width) {
    CHGPAG(5);
    put_record("");
    put_record("");
    put_record("");
    put_record("  ***WARNING*** FROM PRINT MODULE. ");
    put_record(" NEXT LINE HAS " + number_field(length, 4) + " CHARACTERS - TRUNCATED TO" +
               number_field(p.width, 4));
    p.lines_used += 5;
  }
  if (p.lines_used >= p.lines_per_page) CHGPAG(0);
  ++p.lines_used;
  put_record(" " + std::string(shown_part(text)));
  if (p.clear) fixtext::blank(text);
  for (int i = 1; i < p.line_feeds; ++i) {
    put_record(" ");
    ++p.lines_used;
  }
}

void WRSCR(std::string& text) {
  check_unit("WRSCR");
  PrintPage& p = pg();
  const int length = static_cast<int>(fixtext::trimmed_length(text));
  if (length > p.width) {
    CHGSCR(0);
    WritePrintWindow("** Print WARNING: Next line truncated");
    p.lines_used += 5;
  }
  if (p.lines_used >= p.lines_per_page) CHGSCR(0);
  ++p.lines_used;
  const std::string_view shown = shown_part(text);
  const std::size_t keep = std::max<std::size_t>(fixtext::trimmed_length(shown), 1);
  WritePrintWindow(shown.empty() ? std::string(" ") : std::string(shown.substr(0, keep)));
  if (p.clear) fixtext::blank(text);
  for (int i = 1; i < p.line_feeds; ++i) {
    WritePrintWindow(" ");
    ++p.lines_used;
  }
}

int PRTLIN() {
  check_unit("PRTLIN");
  return pg().lines_used;
}

int PRTPSZ() {
  check_unit("PRTPSZ");
  return pg().lines_per_page;
}

void VRSPRT(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "OKTENA",
                    "TAVEX low-level print module", "5.3-04", "May 13 2014");
}

void reset_print() {
  pg() = fresh_page();
}

}  // namespace korval
