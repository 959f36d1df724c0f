#include "support/messages.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "shell/console.h"
#include "shell/entry.h"
#include "shell/registry.h"
#include "shell/textwin.h"
#include "support/fixtext.h"
#include "support/fortfmt.h"
#include "support/stops.h"
#include "support/text.h"
#include "support/units.h"
#include "support/utility.h"

namespace korval {

namespace {

constexpr int kMaxStarLevel = 10;
constexpr std::size_t kOutputWidth = 100;
constexpr std::size_t kPrettyWidth = 30;

// The module's state: the buffer and settings, the box copy of the message being issued, and what
// the module remembers between calls.
struct MessageState {
  MessageBuffer buf;
  std::vector<std::string> box;  // trimmed output lines of the current message, 80 characters each
  bool initialised = false;
  bool log_checked = false;      // whether the message-log unit was asked for once
  bool log_open = false;         // the answer
  LogCommentHook log_comment = nullptr;
  bool error_lines = false;      // the message being issued is an error: its lines go to standard error
  bool next_is_failure = false;  // the next message issued explains a failed run

  MessageState() { buf.lines.fill(fixtext::blanks(kMessageWidth)); }
};

MessageState state;

// A report of misuse that does not stop the program.
void report_going_on(std::string_view routine, std::string_view text, int number) {
  MSGILL("NO ABORT", "", 0);
  MSGILL(routine, text, number);
}

// Calls write with each line of text as the message log has it: the text trimmed, one line per piece
// between line feeds, each trimmed, an empty one as a single blank.
template <typename Write>
void for_each_log_piece(std::string_view text, Write write) {
  std::string_view rest = fixtext::trim(text);
  while (true) {
    std::size_t lf = rest.find('\n');
    std::string_view piece = fixtext::trim(rest.substr(0, lf));
    write(piece.empty() ? std::string_view(" ") : piece);
    if (lf == std::string_view::npos) break;
    rest = rest.substr(lf + 1);
  }
}

// Empties a full buffer before a new line, reporting it from routine without stopping.
void clear_when_full(std::string_view routine) {
  if (state.buf.count < kMessageLines) return;
  report_going_on(routine, "CLEARING BUFFER: TOO MANY LINES IN BUFFER:", state.buf.count);
  MSGCLR();
}

// The switch of a star level (levels outside the table count as on).
int level_switch(int level) {
  if (level < 0 || level > kMaxStarLevel) return 0;
  return state.buf.level_switch[static_cast<std::size_t>(level)];
}

// The text trimmed, at least its first character (a blank when it is empty).
std::string_view trimmed_at_least_one(std::string_view text) {
  std::size_t n = fixtext::trimmed_length(text);
  if (n == 0) return text.empty() ? std::string_view(" ") : text.substr(0, 1);
  return text.substr(0, n);
}

// The character at position p (1-based) of the line area.
char area_char(int p) {
  return state.buf.lines[static_cast<std::size_t>((p - 1) / kMessageWidth)]
                        [static_cast<std::size_t>((p - 1) % kMessageWidth)];
}

// Copies text into the line area from position p (1-based) on.
void area_put(int p, std::string_view text) {
  for (char c : text) {
    if (p > kMessageArea) return;
    state.buf.lines[static_cast<std::size_t>((p - 1) / kMessageWidth)]
                   [static_cast<std::size_t>((p - 1) % kMessageWidth)] = c;
    ++p;
  }
}

// Length of the run of '$' that starts at position p, not passing limit.
int dollar_run(int p, int limit) {
  int n = 0;
  while (p + n <= limit && area_char(p + n) == '$') ++n;
  return n;
}

bool is_marker(char c) {
  return c == '.' || c == 'E' || c == 'F' || c == 'G';
}

// The kind of message a level gives: 2 error, 1 warning, 0 information.
int kind_of_level(int level) {
  if (level >= state.buf.ierr) return 2;
  if (level >= state.buf.iwar) return 1;
  return 0;
}

bool ends_message(int kind) {
  return kind == 0 || kind == 1 || kind == 2 || kind == 100 || kind == 101 || kind == 102 || kind == 110;
}

// A '$' field of the line area.
struct Field {
  int line = 0, column = 0, width = 0, decimals = 0;
  char kind = ' ';
};

// The next field from the cursor (FINDLC); none when there is none.
std::optional<Field> next_field() {
  Field f;
  FINDLC(f.line, f.column, f.width, f.decimals, f.kind);
  if (f.kind == ' ') return std::nullopt;
  return f;
}

// Writes the field text at the field's place.
void fill_field(const Field& f, std::string_view text) {
  area_put((f.line - 1) * kMessageWidth + f.column, text);
}

}  // namespace

const MessageBuffer& message_buffer() {
  return state.buf;
}

void set_log_comment_hook(LogCommentHook hook) {
  state.log_comment = hook;
}

// Initialises the module: log unit, star widths, levels and thresholds.
void SULVAN(int log_unit, int& nstars, int& mstaru) {
  if (mstaru > kMaxStarLevel) {
    report_going_on("SULVAN", "MSTARU TOO LARGE. MAX VALUE USED:", kMaxStarLevel);
    mstaru = kMaxStarLevel;
  }
  if (nstars < mstaru) {
    report_going_on("SULVAN", "NSTARS AND MSTARU INCOMPATIBLE. USING NSTARS:", mstaru);
    nstars = mstaru;
  }
  MessageBuffer& b = state.buf;
  b.log_unit = log_unit;
  b.echo = 0;
  b.lowest_echoed = 0;
  b.max_lines = kMessageLines;
  b.width = kMessageWidth;
  b.count = 0;
  b.cursor = 1;
  b.area = kMessageArea;
  b.nstars = nstars;
  b.mstaru = mstaru;
  b.lstaru = 0;
  MSGLVL("RESET", 0);
  MSGSEV(4, 2);
  MSGICK(0);
}

// Marks the module initialised (mode 0) or stops when it is not (any other mode).
void MSGICK(int mode) {
  if (mode == 0) {
    state.initialised = true;
    return;
  }
  if (!state.initialised) MSGILL("MSGICK", "SULVAN HAS NOT BEEN INITIALISED", 0);
}

// Sets the default level, clamped into 0..MSTARU.
void MSGDSU(int lstaru) {
  int clamped = std::max(0, std::min(lstaru, state.buf.mstaru));
  if (clamped != lstaru) report_going_on("MSGDSU", "ILLEGAL VALUE OF LSTARU. USING:", clamped);
  state.buf.lstaru = clamped;
}

// Sets the echo switch and the lowest echoed level.
void MSGLOG(int echo, int lowest_level) {
  state.buf.echo = echo;
  state.buf.lowest_echoed = lowest_level;
}

// Sets the error and warning thresholds.
void MSGSEV(int ierr, int iwar) {
  if (iwar < ierr) {
    state.buf.ierr = ierr;
    state.buf.iwar = iwar;
    return;
  }
  report_going_on("MSGSEV", "CALL IGNORED: IWAR MUST BE < IERR. IERR:", ierr);
}

// Switches levels off, on or all back on.
void MSGLVL(std::string_view option, int level) {
  std::string_view opt = fixtext::trim(option);
  auto& sw = state.buf.level_switch;
  int top = std::min(level, kMaxStarLevel);
  if (opt == "OFF") {
    for (int l = 0; l <= top; ++l) ++sw[static_cast<std::size_t>(l)];
  } else if (opt == "ON") {
    for (int l = 0; l <= top; ++l) {
      int& s = sw[static_cast<std::size_t>(l)];
      if (s == 0) {
        report_going_on("MSGLVL", "ILLEGAL \"ON: CALL. LEVEL=", level);
        return;
      }
      --s;
    }
  } else if (opt == "RESET") {
    for (int l = 0; l <= std::min(state.buf.mstaru, kMaxStarLevel); ++l) sw[static_cast<std::size_t>(l)] = 0;
  } else {
    std::string text = fixtext::pad("ILLEGAL VALUE OF OPTION = " + std::string(option), 79);
    MSGILL("MSGLVL", text, 0);
  }
}

// Appends text as new line(s), continued with " &" and "& " when longer than a line.
void MSGPUT(std::string_view text) {
  MSGICK(1);
  MessageBuffer& b = state.buf;
  clear_when_full("MSGPUT");
  std::string_view t = fixtext::trim(text);
  auto add_line = [&b](std::string_view line) {
    if (b.count >= kMessageLines) return;  // lines past the last are dropped
    b.lines[static_cast<std::size_t>(b.count)] = fixtext::pad(line, kMessageWidth);
    ++b.count;
  };
  if (t.size() <= static_cast<std::size_t>(kMessageWidth)) {
    add_line(t);
    return;
  }
  add_line(std::string(t.substr(0, 78)) + " &");
  std::size_t pos = 78;
  while (t.size() - pos > 78) {
    add_line("& " + std::string(t.substr(pos, 76)) + " &");
    pos += 76;
  }
  add_line("& " + std::string(t.substr(pos)));
}

// Appends a new line with the text of an I/O status.
void MSGOPR(int iostat) {
  MSGICK(1);
  MessageBuffer& b = state.buf;
  clear_when_full("MSGOPR");
  std::string line = fixtext::blanks(kMessageWidth);
  IOSTXT(iostat, line);
  b.lines[static_cast<std::size_t>(b.count)] = line;
  ++b.count;
}

// Fills the next field with text, left-justified; stars when it is too long.
void MSGTXT(std::string_view text) {
  std::optional<Field> f = next_field();
  if (!f) {
    MSGADD(1, text);
    return;
  }
  std::string_view t = fixtext::trim(text);
  auto w = static_cast<std::size_t>(f->width);
  fill_field(*f, t.size() > w ? std::string(w, '*') : fixtext::pad(t, w));
}

// Fills the next field with a constant integer.
void MSGINT(int value) {
  int copy = value;
  MSGIVL(copy);
}

// Fills the next field with an integer, right-justified; stars when it does not fit.
void MSGIVL(int value) {
  std::optional<Field> f = next_field();
  if (!f) {
    MSGADI(1, value);
    return;
  }
  fill_field(*f, fortfmt::format_I(value, f->width));
}

// Fills the next field with a real in the field's form.
void MSGREA(double value) {
  std::optional<Field> f = next_field();
  if (!f) {
    MSGADR(1, value);
    return;
  }
  const int width = f->width, decimals = f->decimals;
  std::string text;
  switch (f->kind) {
    case 'E': text = fortfmt::format_E(value, width, decimals, 1, 'E', 0); break;
    case 'F': text = fortfmt::format_F(value, width, decimals); break;
    case 'G': text = fortfmt::format_G(value, width, decimals); break;
    default: text = std::string(static_cast<std::size_t>(width), '*'); break;
  }
  fill_field(*f, fixtext::pad(text, static_cast<std::size_t>(width)));
}

// Appends the trimmed text to the last line after blanks, breaking it onto new lines.
void MSGADD(int blanks, std::string_view text) {
  MSGICK(1);
  MessageBuffer& b = state.buf;
  if (b.count == 0) {
    b.lines[0] = fixtext::blanks(kMessageWidth);
    b.count = 1;
  }
  std::string_view t = fixtext::trim(text);
  int c = static_cast<int>(t.size());
  if (c == 0) return;
  std::string& last = b.lines[static_cast<std::size_t>(b.count - 1)];
  int used = static_cast<int>(fixtext::trimmed_length(last));
  int s = used + std::max(blanks, 0) + 1;
  int e = std::min(78 - b.nstars, kMessageWidth);
  if (s + c - 1 <= e) {
    fixtext::put_at(last, static_cast<std::size_t>(s - 1), t);
    return;
  }
  if (s > e) {
    MSGPUT(t);
    return;
  }
  // Break the text: keep up to and including the last blank that still lands within column e.
  int at_e = e - s;  // index in t of the character landing on column e
  int keep = 0;      // characters that stay on this line
  for (int i = at_e; i >= 0; --i) {
    if (t[static_cast<std::size_t>(i)] == ' ') {
      keep = i + 1;
      break;
    }
  }
  auto kept = static_cast<std::size_t>(keep);
  if (kept > 0) fixtext::put_at(last, static_cast<std::size_t>(s - 1), t.substr(0, kept));
  MSGPUT(t.substr(kept));
}

// Appends an integer without leading blanks.
void MSGADI(int blanks, int value) {
  MSGICK(1);
  MSGADD(blanks, std::to_string(value));
}

// Appends a real in its pretty form.
void MSGADR(int blanks, double value) {
  MSGICK(1);
  std::string text = fixtext::blanks(kPrettyWidth);
  REATXT(value, "Left", "Pretty", 0, text);
  MSGADD(blanks, text);
}

// Takes the first line out of the buffer.
void MSGGET(std::string& text, int& length) {
  MessageBuffer& b = state.buf;
  if (b.count <= 0) {
    fixtext::blank(text);
    length = -1;
    return;
  }
  fixtext::put(text, b.lines[0]);
  length = static_cast<int>(fixtext::trimmed_length(text));
  std::rotate(b.lines.begin(), b.lines.begin() + 1, b.lines.begin() + b.count);
  --b.count;
  b.cursor = std::max(1, b.cursor - kMessageWidth);
}

// Empties the buffer (the line contents stay).
void MSGCLR() {
  state.buf.count = 0;
  state.buf.cursor = 1;
}

// Finds the next '$' field from the cursor over the lines in use.
void FINDLC(int& line, int& column, int& width, int& decimals, char& kind) {
  MessageBuffer& b = state.buf;
  // Only the lines in use are searched: lines beyond the count keep the fields of earlier messages.
  int limit = b.count * kMessageWidth;
  int start = b.cursor <= 0 ? 1 : b.cursor;
  for (int p = start; p <= limit; ++p) {
    char c = area_char(p);
    int first_run = 0;
    if (c == '$') {
      first_run = dollar_run(p, limit);
    } else if (!(is_marker(c) && p < limit && area_char(p + 1) == '$')) {
      continue;  // a marker directly followed by '$' also begins a field
    }
    int q = p + first_run;  // the marker of a real field, if any
    char k = 'I';
    int w = first_run, d = 0;
    if (q < limit && is_marker(area_char(q)) && area_char(q + 1) == '$') {
      char marker = area_char(q);
      d = dollar_run(q + 1, limit);
      w = first_run + 1 + d;
      k = marker == '.' ? 'F' : marker;
      int after = q + 1 + d;
      if (after <= limit && is_marker(area_char(after))) {
        b.cursor = after;
        MSGILL("FINDLC", "$$ FIELD MAY NOT END WITH . E F G", after);
        // Reached only after "NO ABORT": the field is refused.
        line = column = width = decimals = 0;
        kind = ' ';
        return;
      }
    }
    line = (p - 1) / kMessageWidth + 1;
    column = p - kMessageWidth * (line - 1);
    width = w;
    decimals = d;
    kind = k;
    b.cursor = p + w;
    return;
  }
  report_going_on("FINDLC", "$$ FIELD NOT FOUND, J=", b.cursor);
  line = column = width = decimals = 0;
  kind = ' ';
}

// Issues the buffered message and empties the buffer.
void MSGUSE(int severity) {
  MessageBuffer& b = state.buf;
  int level = 0;
  int kind = 0;
  bool help = false;
  if (severity == -100) {
    level = 0;
    kind = 110;
    help = true;
  } else if (severity == -1) {
    level = b.lstaru;
    kind = kind_of_level(level);
  } else if (severity >= 0 && severity <= 98) {
    level = std::min(severity, b.mstaru);
    kind = kind_of_level(level);
  } else if (severity == 99) {
    level = b.lstaru;
    kind = kind_of_level(level) + 100;
  } else if (severity >= 100) {
    level = std::min(severity - 100, b.mstaru);
    kind = kind_of_level(level) + 100;
  } else {
    report_going_on("MSGUSE", "ILLEGAL VALUE OF ISEV=", severity);
    level = b.lstaru;
    kind = kind_of_level(level);
  }
  state.error_lines = state.next_is_failure || level >= b.ierr;
  state.next_is_failure = false;
  if (level_switch(level) == 0 && b.count > 0) {
    bool echoed = !help && b.echo != 0 && (b.lowest_echoed == -1 || level >= b.lowest_echoed);
    int echo_kind = echoed ? 2 : -1;
    int lead = std::max(0, b.nstars - level);
    std::string out = fixtext::blanks(static_cast<std::size_t>(lead)) +
                      std::string(static_cast<std::size_t>(std::max(level, 0)), '*') + " " +
                      std::string(trimmed_at_least_one(b.lines[0]));
    if (out.size() > kOutputWidth) out.resize(kOutputWidth);
    MSGOUT(-1, echo_kind, out);
    std::string indent = fixtext::blanks(static_cast<std::size_t>(std::max(b.nstars + 1, 0)));
    for (int i = 1; i < b.count; ++i) {
      out = indent + std::string(trimmed_at_least_one(b.lines[static_cast<std::size_t>(i)]));
      if (out.size() > kOutputWidth) out.resize(kOutputWidth);
      MSGOUT(-1, echo_kind, out);
    }
    MSGOUT(kind, echo_kind, " ");
  }
  state.error_lines = false;
  MSGCLR();
}

// One output line to the command log, the message window, the box copy and the message log; or the
// end of a message.
void MSGOUT(int kind, int echo_kind, std::string_view text) {
  if (kind == -1) {
    std::string_view line = trimmed_at_least_one(text);
    if (echo_kind >= 0 && state.log_comment != nullptr) state.log_comment(echo_kind, line);
    int window = 0;
    MessageWindowExists(window);
    if (window == 1) {
      WriteMessageWindow(line);
      if (state.box.size() < static_cast<std::size_t>(kMessageLines))
        state.box.push_back(fixtext::pad(line, kMessageWidth));
    }
    MSGWRU(text);
    for_each_log_piece(text, [](std::string_view piece) { WriteScreenLine(piece, state.error_lines); });
    return;
  }
  if (!ends_message(kind)) return;
  if (kind == 102) ShowMessageBox(102, state.box.empty() ? std::string_view() : fixtext::trim(state.box[0]));
  state.box.clear();
}

// Writes a line to the message log, one record per piece between line feeds.
void MSGWRU(std::string_view text) {
  int unit = state.buf.log_unit;
  if (unit <= 0) return;
  if (!state.log_checked) {
    state.log_open = unit_is_open(unit);
    state.log_checked = true;
  }
  if (!state.log_open) return;
  for_each_log_piece(text, [unit](std::string_view piece) { unit_write_line(unit, piece); });
}

// The next message issued explains a failed run: its lines go to standard error as well.
void next_message_explains_failure() {
  state.next_is_failure = true;
}

// Issues "<what> IS NOT AVAILABLE IN THIS VERSION" as a warning.
void not_available(std::string_view what) {
  MSGPUT(std::string(fixtext::trim(what)) + " IS NOT AVAILABLE IN THIS VERSION");
  MSGUSE(2);
}

// The module's version record.
void VRSMSG(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "SULVAN",
                    "Message and simple error handling", "6.1-07", "May 13 2014");
}

void reset_messages() {
  state = MessageState{};
}

}  // namespace korval
