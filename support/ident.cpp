#include "support/ident.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "shell/registry.h"
#include "shell/textwin.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/settings.h"
#include "support/units.h"
#include "support/utility.h"

namespace korval {

namespace {

// The module's state: the program name, blank until set, and the message log's file name.
struct IdentState {
  std::string program_name = fixtext::blanks(kProgramNameWidth);
  std::string message_log;
};

IdentState state;

constexpr std::size_t kDateWidth = 11;
constexpr std::size_t kTimeWidth = 8;
constexpr std::size_t kSystemWidth = 50;
constexpr std::size_t kUserWidth = 20;
constexpr std::size_t kAccountWidth = 80;
constexpr std::size_t kFileNameWidth = 256;
constexpr std::size_t kIoTextWidth = 72;

// ---- Identification lines

// Writes text, cut or padded to width, into line from column pos + 1.
void put_column(std::string& line, std::size_t pos, std::size_t width, std::string_view text) {
  fixtext::put_at(line, pos, fixtext::pad(text, width));
}

// One identification line: label from column 9, value in 19-38, label from 39, value in 53-72.
void put_ident_line(std::string& line, std::string_view label1, std::string_view value1,
                    std::string_view label2, std::string_view value2) {
  put_column(line, 8, 10, label1);
  put_column(line, 18, 20, value1);
  put_column(line, 38, 14, label2);
  put_column(line, 52, 20, value2);
}

std::string trimmed(std::string_view s) {
  return std::string(fixtext::trim(s));
}

// What the identification lines and the banner tell of the run, each field trimmed.
struct RunFacts {
  std::string date, time;               // dd-MMM-yyyy, hh:mm:ss
  std::string installation, processor;  // SYSIDN
  std::string os;
  int machine_id = 0;
  std::string user, account;
};

// Reads the date, the time and the system facts once for a page or a set of lines.
RunFacts run_facts() {
  std::string date = fixtext::blanks(kDateWidth);
  std::string time = fixtext::blanks(kTimeWidth);
  DATTXT(date);
  TIMTXT(time);
  std::string installation = fixtext::blanks(kSystemWidth);
  std::string processor = fixtext::blanks(kSystemWidth);
  std::string os = fixtext::blanks(kSystemWidth);
  int machine_id = 0;
  bool letter_case = false;
  SYSIDN(installation, processor, os, machine_id, letter_case);
  std::string user = fixtext::blanks(kUserWidth);
  std::string account = fixtext::blanks(kAccountWidth);
  USRNAM(user);
  ACCNAM(account);
  return {trimmed(date), trimmed(time), trimmed(installation), trimmed(processor),
          trimmed(os),   machine_id,    trimmed(user),         trimmed(account)};
}

// ---- Start-up opens

// Reports a failed start-up open of file with I/O status iostat and stops the program.
[[noreturn]] void stop_on_open_failure(std::string_view file, int iostat) {
  ShowMessageBox(102, "Error opening " + std::string(file));
  if (!BATCHM()) {
    std::string text = fixtext::blanks(kIoTextWidth);
    IOSTXT(iostat, text);
    ShowMessageBox(102, text);
  }
  PGSTOP(1);
}

// Opens file as a new print file on unit (an existing one is kept as file + ".bak"), stopping on failure.
void open_message_log(int unit, const std::string& file) {
  int iostat = kIoOk;
  OPNPRT(unit, "", file, "", "NEW", iostat);
  if (iostat != kIoOk) stop_on_open_failure(file, iostat);
  state.message_log = file;
}

// ---- Banner page

constexpr int kCanvasRows = 70;
constexpr int kCanvasWidth = 131;
constexpr int kWideWidth = kCanvasWidth;
constexpr int kNarrowWidth = 79;
constexpr int kWideCentre = 66;
constexpr int kNarrowCentre = 40;
constexpr int kFirstColumn = 2;  // column 1 is the print file's carriage control
constexpr std::size_t kTitleWidth = 255;
constexpr std::size_t kTitlePiece = 80;
constexpr std::size_t kNotesPiece = 50;
constexpr int kMaxAddresses = 5;
constexpr std::size_t kAddressWidth = 50;

constexpr std::string_view kMarketing = "Marketing and Support by HBX Software";
constexpr std::string_view kNotice =
    "Licensed program material; use only as licensed to the installation above.";
constexpr std::string_view kSmallLogo = "T  A  V  E  X";
constexpr int kSmallLogoColumn = 34;

// The page, composed before it is written: 70 lines of 131 characters, blank at first.
class Canvas {
 public:
  Canvas() : rows_(kCanvasRows, fixtext::blanks(kCanvasWidth)) {}

  // Writes text into row (from 1) from column col (from 1), cut at the canvas's edges.
  void put(int row, int col, std::string_view text) {
    if (row < 1 || row > kCanvasRows) return;
    if (col < 1) {
      std::size_t skip = static_cast<std::size_t>(1 - col);
      if (skip >= text.size()) return;
      text.remove_prefix(skip);
      col = 1;
    }
    if (col > kCanvasWidth) return;
    fixtext::put_at(rows_[static_cast<std::size_t>(row - 1)], static_cast<std::size_t>(col - 1), text);
    if (!fixtext::is_blank(text)) last_ = std::max(last_, row);
  }

  // Writes the non-blank characters of text into row from column col; the others stay as they are.
  void overlay(int row, int col, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] != ' ') put(row, col + static_cast<int>(i), text.substr(i, 1));
  }

  // Writes text into row so that it is centred on column centre (never left of the first column).
  void centre(int row, int centre, std::string_view text) {
    put(row, centred_start(centre, text.size()), text);
  }

  // The first column of a text of width w centred on column centre.
  static int centred_start(int centre, std::size_t w) {
    return std::max(kFirstColumn, centre - static_cast<int>(w / 2));
  }

  // The row (from 1).
  const std::string& row(int r) const { return rows_[static_cast<std::size_t>(r - 1)]; }

  // The last row that holds anything.
  int last_row() const { return last_; }

 private:
  std::vector<std::string> rows_;
  int last_ = 0;
};

// A block letter: rows of pixels, '#' a stroke, '.' none; each pixel prints two characters wide.
template <std::size_t Rows>
using Glyph = std::array<std::string_view, Rows>;

// The family name in the wide variant: letters 7 pixels wide.
constexpr std::array<Glyph<10>, 5> kLogoWide = {{
    {"#######", "...#...", "...#...", "...#...", "...#...", "...#...", "...#...", "...#...", "...#...",
     "...#..."},
    {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", "#######", "#.....#", "#.....#", "#.....#",
     "#.....#"},
    {"#.....#", "#.....#", "#.....#", "#.....#", "#.....#", ".#...#.", ".#...#.", "..#.#..", "..#.#..",
     "...#..."},
    {"#######", "#......", "#......", "#......", "######.", "#......", "#......", "#......", "#......",
     "#######"},
    {"#.....#", "#.....#", ".#...#.", "..#.#..", "...#...", "...#...", "..#.#..", ".#...#.", "#.....#",
     "#.....#"},
}};

// The family name in the narrow variant: letters 5 pixels wide.
constexpr std::array<Glyph<10>, 5> kLogoNarrow = {{
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},
    {".###.", "#...#", "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", "#...#"},
    {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", ".#.#.", "..#.."},
    {"#####", "#....", "#....", "#....", "####.", "#....", "#....", "#....", "#....", "#####"},
    {"#...#", "#...#", ".#.#.", ".#.#.", "..#..", "..#..", ".#.#.", ".#.#.", "#...#", "#...#"},
}};

constexpr std::size_t kLogoGap = 4;  // blank columns between the letters of the family name
constexpr std::size_t kNameGap = 2;  // blank columns between the letters of the program name

// A character of the program-name table and its glyph (5 pixels wide, 7 rows).
struct NameGlyph {
  char c;
  Glyph<7> rows;
};

constexpr NameGlyph kNameGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

// The glyph of c; none for a character the table lacks.
const Glyph<7>* name_glyph(char c) {
  for (const NameGlyph& g : kNameGlyphs)
    if (g.c == c) return &g.rows;
  return nullptr;
}

// Draws glyphs side by side with gap blank columns between them: one text per glyph row, all of the
// same width.
template <std::size_t Rows>
std::vector<std::string> draw_glyphs(const std::vector<const Glyph<Rows>*>& glyphs, std::size_t gap) {
  std::vector<std::string> lines(Rows);
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    for (std::size_t r = 0; r < Rows; ++r) {
      if (g > 0) lines[r].append(gap, ' ');
      for (char pixel : (*glyphs[g])[r]) lines[r] += pixel == '#' ? "**" : "  ";
    }
  }
  return lines;
}

// Width in characters of a drawn glyph row of that many pixels.
constexpr std::size_t drawn_width(std::size_t pixels) {
  return 2 * pixels;
}

// The family name in block letters, ten lines high.
std::vector<std::string> block_logo(bool wide) {
  std::vector<const Glyph<10>*> glyphs;
  for (const Glyph<10>& g : wide ? kLogoWide : kLogoNarrow) glyphs.push_back(&g);
  return draw_glyphs(glyphs, kLogoGap);
}

// The program name (upper-cased, trimmed) in block letters seven lines high: characters without a
// glyph are skipped, and the name stops before it would be wider than room.
std::vector<std::string> block_name(std::string_view program, std::size_t room) {
  const std::size_t glyph_width = drawn_width(5);
  std::vector<const Glyph<7>*> glyphs;
  std::size_t width = 0;
  for (char c : fixtext::upper(fixtext::trim(program))) {
    const Glyph<7>* g = name_glyph(c);
    if (g == nullptr) continue;
    std::size_t next = width + (glyphs.empty() ? 0 : kNameGap) + glyph_width;
    if (next > room) break;
    glyphs.push_back(g);
    width = next;
  }
  return draw_glyphs(glyphs, kNameGap);
}

// The program name with one blank after each letter (the last blank dropped).
std::string spaced_name(std::string_view program) {
  std::string spaced;
  for (char c : fixtext::trim(program)) {
    spaced += c;
    spaced += ' ';
  }
  return trimmed(spaced);
}

// How a banner style is laid out.
struct BannerLayout {
  bool eject = false;  // "1" in column 1 of the first line
  bool wide = false;   // 131 columns and the program name in block letters; else 79 columns
  bool small = false;  // the family name spaced out instead of in block letters
};

// The layout of style; none for "NONE".
std::optional<BannerLayout> banner_layout(std::string_view style) {
  std::string_view s = fixtext::trim(style);
  if (s == "NONE") return std::nullopt;
  if (s == "SHORT") return BannerLayout{false, false, false};
  if (s == "SHORT/SMALL") return BannerLayout{false, false, true};
  if (s == "NARROW") return BannerLayout{true, false, false};
  if (s == "NARROW/SMALL") return BannerLayout{true, false, true};
  if (s == "LONG" || s == "WIDE") return BannerLayout{true, true, false};
  return BATCHM() ? BannerLayout{true, true, false} : BannerLayout{false, false, false};
}

// Characters first .. first + count - 1 (0-based) of text, stripped of blanks at both ends.
std::string piece(std::string_view text, std::size_t first, std::size_t count) {
  if (first >= text.size()) return {};
  return std::string(fixtext::strip(text.substr(first, count)));
}

// The widest text that Canvas::centre keeps within columns kFirstColumn .. width.
std::size_t centred_room(int centre, int width) {
  return static_cast<std::size_t>(std::min(2 * (centre - kFirstColumn) + 1, 2 * (width - centre + 1)));
}

// Columns the frame takes beside its content: the sides of two characters and two blanks each.
constexpr std::size_t kFrameMargin = 8;

// Text cut into lines of at most width characters, at a blank where the line has one, each line
// stripped of blanks at both ends (none for a blank text).
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  text = fixtext::strip(text);
  while (text.size() > width) {
    std::size_t cut = text.rfind(' ', width);
    std::size_t next = cut + 1;
    if (cut == std::string_view::npos || cut == 0) cut = next = width;
    lines.emplace_back(fixtext::strip(text.substr(0, cut)));
    text = fixtext::strip(text.substr(next));
  }
  if (!text.empty()) lines.emplace_back(text);
  return lines;
}

// Writes the lines of a block from row on, all from the column that centres the widest.
int put_block(Canvas& canvas, int row, int centre, const std::vector<std::string>& block) {
  std::size_t width = 0;
  for (const std::string& line : block) width = std::max(width, line.size());
  int col = Canvas::centred_start(centre, width);
  for (const std::string& line : block) canvas.overlay(row++, col, line);
  return row;
}

// Draws the frame of "*" from row top to row bottom and from column left to column right, its sides
// two characters wide.
void put_frame(Canvas& canvas, int top, int bottom, int left, int right) {
  std::string bar(static_cast<std::size_t>(right - left + 1), '*');
  canvas.put(top, left, bar);
  canvas.put(bottom, left, bar);
  for (int r = top + 1; r < bottom; ++r) {
    canvas.put(r, left, "**");
    canvas.put(r, right - 1, "**");
  }
}

// Writes lines one below the other from row on, from column col.
void put_lines(Canvas& canvas, int row, int col, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) canvas.put(row++, col, line);
}

// Writes the frame from row 3 with the family name, the program name and the title (characters 1-80,
// then 81-160 from the next line) in it; returns the row after the frame. The frame stays on the
// page: the program name stops before it would be wider than the frame's inside, and a title piece
// longer than that is wrapped onto further lines, so that no title character is lost.
int put_framed_part(Canvas& canvas, const BannerLayout& layout, int centre, int width,
                    std::string_view program, std::string_view title) {
  const std::size_t room = centred_room(centre, width) - kFrameMargin;
  std::vector<std::string> logo =
      layout.small ? std::vector<std::string>{std::string(kSmallLogo)} : block_logo(layout.wide);
  std::vector<std::string> name =
      layout.wide ? block_name(program, room) : std::vector<std::string>{spaced_name(program)};
  std::vector<std::string> titles = wrap(piece(title, 0, kTitlePiece), room);
  if (titles.empty()) titles.emplace_back();
  for (std::string& line : wrap(piece(title, kTitlePiece, kTitlePiece), room))
    titles.push_back(std::move(line));

  std::size_t inner = 0;
  for (const auto* block : {&logo, &name, &titles})
    for (const std::string& line : *block) inner = std::max(inner, line.size());
  const int half = static_cast<int>(inner / 2);
  const int top = 3;
  const int bottom = top + static_cast<int>(logo.size() + name.size() + titles.size()) + 5;
  put_frame(canvas, top, bottom, centre - half - 4, centre - half + static_cast<int>(inner) + 3);

  int row = top + 2;
  if (layout.small) {
    canvas.overlay(row++, kSmallLogoColumn, kSmallLogo);
  } else {
    row = put_block(canvas, row, centre, logo);
  }
  row = put_block(canvas, row + 1, centre, name);
  ++row;
  for (const std::string& line : titles)
    canvas.overlay(row++, Canvas::centred_start(centre, line.size()), line);
  return bottom + 1;
}

}  // namespace

void PRGNAM(std::string_view op, std::string& name) {
  if (!op.empty() && (op[0] == 'P' || op[0] == 'p')) {
    if (!fixtext::is_blank(name)) fixtext::put(state.program_name, name);
  } else {
    fixtext::put(name, state.program_name);
  }
}

void IDLINS(std::string_view program, std::string_view version, std::string_view date, int count,
            std::span<std::string> lines, int width) {
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), lines.size());
  const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
  for (std::size_t i = 0; i < n; ++i) lines[i] = fixtext::blanks(w);
  if (n < static_cast<std::size_t>(kIdentLineCount) || width < kIdentLineWidth) return;

  const RunFacts f = run_facts();
  put_ident_line(lines[0], "DATE:", f.date, "TIME:", f.time);
  put_ident_line(lines[1], "PROGRAM:", "TAVEX " + trimmed(program),
                 "VERSION:", trimmed(version) + " " + trimmed(date));
  put_ident_line(lines[2], "COMPUTER:", f.processor.substr(0, 16) + " " + f.os,
                 "INSTALLATION:", f.installation.substr(0, 16));
  put_ident_line(lines[3], "USER:", f.user, "ACCOUNT:", f.account);
  for (int i = 0; i < kIdentLineCount; ++i) fixtext::upper_in_place(lines[static_cast<std::size_t>(i)]);
}

void OPNMLG(std::string_view program, int unit) {
  std::string outname = fixtext::blanks(kFileNameWidth);
  NAMPAR("GET", "OUTNAME", outname);
  std::string file = trimmed(outname);
  if (file.empty()) {
    open_message_log(unit, trimmed(program) + ".MLG");
  } else if (file != "NOOPEN" && unit_of_file(file) < 0) {
    open_message_log(unit, file);
  }
}

void OPNINP(std::string_view, int unit) {
  std::string inpname = fixtext::blanks(kFileNameWidth);
  NAMPAR("GET", "INPNAME", inpname);
  if (fixtext::is_blank(inpname)) return;
  int iostat = kIoOk;
  OPNUNI(unit, "", inpname, "", "READ", "FORMATTED", iostat);
  if (iostat != kIoOk) stop_on_open_failure(fixtext::trim(inpname), iostat);
}

void BANNER(int unit, std::string_view program, std::string_view title, std::string_view version,
            std::string_view update, std::string_view notes, std::string_view release_date,
            std::string_view style) {
  for (const std::string& line : banner_lines(program, title, version, update, notes, release_date, style))
    if (unit_write_line(unit, line) != kIoOk) return;
}

std::vector<std::string> banner_lines(std::string_view program, std::string_view title,
                                      std::string_view version, std::string_view update,
                                      std::string_view notes, std::string_view release_date,
                                      std::string_view style) {
  std::vector<std::string> lines;
  std::optional<BannerLayout> layout = banner_layout(style);
  if (!layout) return lines;
  const int width = layout->wide ? kWideWidth : kNarrowWidth;
  const int centre = layout->wide ? kWideCentre : kNarrowCentre;
  title = title.substr(0, std::min(title.size(), kTitleWidth));

  Canvas canvas;
  if (layout->eject) canvas.put(1, 1, "1");
  int row = put_framed_part(canvas, *layout, centre, width, program, title);
  canvas.centre(row + 1, centre, kMarketing);
  row += 3;

  // The run's facts: the left column ends left of the middle, the right one begins right of it.
  const RunFacts f = run_facts();
  std::vector<std::string> left_facts = {
      "Program id   : " + trimmed(version),
      "Release date : " + trimmed(release_date),
      "Access time  : " + f.date + " " + f.time,
  };
  if (!f.user.empty()) left_facts.push_back("User id      : " + f.user);
  if (!f.account.empty()) left_facts.push_back("Account      : " + f.account);
  const std::vector<std::string> right_facts = {
      "Computer         : " + f.processor,    "Impl. update     : " + trimmed(update),
      "Operating system : " + f.os,           "CPU id           : " + std::to_string(f.machine_id),
      "Installation     : " + f.installation,
  };
  std::size_t left_width = 0;
  for (const std::string& line : left_facts) left_width = std::max(left_width, line.size());
  const int left_col = std::max(kFirstColumn, centre - 1 - static_cast<int>(left_width));
  put_lines(canvas, row, left_col, left_facts);
  put_lines(canvas, row, centre + 2, right_facts);
  row += static_cast<int>(std::max(left_facts.size(), right_facts.size())) + 1;

  // Special notes, in lines of 50 characters.
  if (std::string_view text = fixtext::trim(notes); !text.empty()) {
    canvas.put(row++, left_col, "Special notes for this program version :");
    for (std::size_t k = 0; k < text.size() && row <= kCanvasRows; k += kNotesPiece)
      canvas.put(row++, left_col, text.substr(k, kNotesPiece));
    ++row;
  }

  // The notice line, or the title's characters 161-255 in its place (wrapped to stay on the page).
  std::vector<std::string> tail =
      wrap(piece(title, 2 * kTitlePiece, kTitleWidth - 2 * kTitlePiece), centred_room(centre, width));
  if (tail.empty()) tail.emplace_back(kNotice);
  for (const std::string& line : tail) canvas.centre(row++, centre, line);
  ++row;

  // The site's addresses; a value "," is an empty line.
  std::vector<std::string> addresses(kMaxAddresses, fixtext::blanks(kAddressWidth));
  int count = CFGGET("GET", "LOCAL-ADDRESSES", addresses);
  for (int k = 0; k < count; ++k, ++row) {
    std::string_view address = fixtext::trim(addresses[static_cast<std::size_t>(k)]);
    if (address != ",") canvas.centre(row, centre, address);
  }

  const bool upper = LETCAS();
  for (int r = 1; r <= canvas.last_row(); ++r) {
    std::size_t length =
        std::clamp<std::size_t>(fixtext::trimmed_length(canvas.row(r)), 1, static_cast<std::size_t>(width));
    std::string line = canvas.row(r).substr(0, length);
    if (upper) fixtext::upper_in_place(line);
    lines.push_back(std::move(line));
  }
  return lines;
}

void VRSUTL(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "PELDOR", "Utility module", "8.2-02",
                    "May 13 2014");
}

std::string message_log_name() {
  return state.message_log;
}

void reset_ident() {
  state = IdentState{};
}

}  // namespace korval
