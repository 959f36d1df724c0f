// The pieces the model listings share around their rows (see lstframe.h).
#include "interface/lstframe.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "cmdinput/cmdinput.h"
#include "interface/listing.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/print.h"
#include "support/utility.h"

namespace korval::lstframe {

namespace {

// The level data item of an instance record.
constexpr int kLevelItem = 312;

// The listings' own menu.
constexpr int kContinueOrEndMenu = -119;

}  // namespace

// A blank line of width characters.
std::string blank_line(std::size_t width) {
  return fixtext::blanks(width);
}

// Puts text into line from column (counted from 1), cut at the line's end.
void place(std::string& line, int column, std::string_view text) {
  fixtext::put_at(line, static_cast<std::size_t>(column - 1), text);
}

// Sets the sub heading of the print file; none on the screen.
void set_sub_heading(bool screen, std::string_view title, std::size_t width) {
  const std::array<std::string, 3> lines = {fixtext::blanks(width), fixtext::pad(title, width),
                                            fixtext::pad(std::string(title.size(), '='), width)};
  SUBHDG(lines, screen ? 0 : static_cast<int>(lines.size()));
}

// Sets the table heading to lines.
void set_table_heading(std::span<const std::string> lines) {
  TABHDG(lines, static_cast<int>(lines.size()));
}

// Forces a new page of the print window or the print file.
void new_page(bool screen) {
  screen ? CHGSCR(0) : CHGPAG(0);
}

// The paging prompt and the abort test before lines lines; false when the listing is to end.
bool go_on(bool screen, int lines) {
  bool stop = false;
  PRIPAG(screen, lines, stop);
  return !TRMNAT() && !stop;
}

// Offers CONTINUE OR END when the screen page is full; true when the listing is to end.
bool screen_page_ends(bool screen, int page_length) {
  if (!screen || PRTLIN() <= page_length - 2) return false;
  if (!screen_pages_ask()) {
    CHGSCR(0);
    return false;
  }
  SKPCOM();
  std::array<std::string, 2> alternatives;
  std::string title;
  int count = 0, default_index = 0;
  PRINXA(kContinueOrEndMenu, static_cast<int>(alternatives.size()), default_index, title, alternatives, count,
         15, 8);
  int answer = default_index;
  NXTALT(answer, default_index, fixtext::trim(title),
         std::span<const std::string>(alternatives.data(), static_cast<std::size_t>(count)));
  if (TRMNAT() || answer == count) return true;
  CHGSCR(0);
  return false;
}

// Writes line to the print window or the print file.
void write_line(bool screen, std::string line) {
  screen ? WRSCR(line) : WRLINE(line);
}

// Writes lines in order.
void write_lines(bool screen, std::span<const std::string> lines) {
  for (const std::string& line : lines) write_line(screen, line);
}

// Issues the empty-table message number on the screen; nothing in the print file.
void report_empty(bool screen, void (*put)(int), int number, std::string_view text) {
  if (!screen) return;
  put(number);
  if (!text.empty()) MSGTXT(text);
  MSGUSE(0);
}

// Reports the empty table whose message is in the buffer.
void report_buffered_empty(bool screen, int severity, std::size_t width) {
  if (screen) {
    MSGUSE(severity);
    return;
  }
  std::string line = fixtext::blanks(width);
  int length = 0;
  MSGGET(line, length);
  MSGCLR();
  for (int k = 0; k < 3; ++k) write_line(false, fixtext::blanks(width));
  write_line(false, line);
}

// The blank, superelement and blank lines that open a table heading.
std::array<std::string, 3> superelement_heading(MissingLevel missing, int& status) {
  int type = 0, index = 0, level = 0;
  WHCSEL(type, index, status);
  const bool found = status == 0 && level_of(type, 1, level, status);
  std::string line = blank_line();
  place(line, 1, "SUPER ELEMENT TYPE: ");
  INTFLD(line, 21, 28, type);
  place(line, 29, "  LEVEL: ");
  if (found || missing == MissingLevel::zero) INTFLD(line, 38, 45, level);
  return {blank_line(), line, blank_line()};
}

// The level of the instance record pointer.
int instance_level(int pointer, int& status) {
  int level = 0;
  GASUDT(pointer, kLevelItem, level, status);
  return level;
}

// The level of instance (type, instance); false with level 0 when there is none.
bool level_of(int type, int instance, int& level, int& status) {
  level = 0;
  int pointer = IPNONE;
  GIPASU(type, instance, pointer, status);
  if (status != 0 || pointer == IPNONE) return false;
  level = instance_level(pointer, status);
  if (status == 0) return true;
  level = 0;
  return false;
}

// Whether node passes the tag selection.
bool tag_matches(int node, int tag_number, int tag_value) {
  if (tag_number == 0) return true;
  int tag = 0;
  GNODTG(node, tag_number, tag);
  return tag == tag_value;
}

// Notes the current superelement.
KeepCurrent::KeepCurrent(int& status) : status_(status) {
  WHCSEL(type_, index_, status_);
  known_ = status_ == 0;
}

// Makes the noted superelement current again.
KeepCurrent::~KeepCurrent() {
  if (!known_) return;
  int status = 0;
  CURSEL(type_, index_, status);
  if (status_ == 0) status_ = status;
}

}  // namespace korval::lstframe
