// Input lines and words of the command-input library: the state records, the
// letter-case option, the prompt line, reading a line from the terminal or a
// command-input file, and GETPAR, which cuts the lines into the words of the
// command language.
//
// Reading position. input_position is the last character taken from the
// 512-character input line; GETCAI takes the next one. The end of the line
// reads as a comma, and taking it moves the position to 513, which marks the
// line used up: the next word needs a new line.
//
// Separators. A word's terminator (a blank or a comma outside quotes) is put
// back in front of the reading position, so that the next word meets it as
// its leading separator; a ";" is put back too, but it is no separator: every
// later word on the line meets it and ends at once, empty.

#include <algorithm>
#include <string>
#include <string_view>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "picture/cmdline.h"
#include "platform/windows.h"
#include "shell/workstore.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/units.h"
#include "support/utility.h"

namespace korval {

namespace {

constexpr int kLineEnd = kInputLineWidth + 1;  // input_position once the line is used up
constexpr int kIoTextWidth = 80;

CommandInputState state_record;
CommandInputSettings settings_record;

// Character p (1..512) of the input line.
char line_char(const CommandInputState& s, int p) {
  return s.input_line[static_cast<std::size_t>(p - 1)];
}

// True when the input line holds only blanks from position p on.
bool blank_from(const CommandInputState& s, int p) {
  for (int q = p; q <= kInputLineWidth; ++q) {
    if (line_char(s, q) != ' ') return false;
  }
  return true;
}

// The first character of text that is not a blank or a tab; '\0' when none.
char first_non_blank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t') return c;
  }
  return '\0';
}

// Writes a comment line typed in the input to the command log, after the pending log line.
void log_typed_comment(std::string_view line) {
  if (!cmd_state().log_attached) return;
  std::string_view text = fixtext::trim(line);
  hold_log_record((!text.empty() && text.front() == ' ') ? std::string(text) : " " + std::string(text),
                  false);
}

// Reads lines until one is taken as input (comments and system commands are dealt with on the
// way); after too many failures, or the end of the terminal's input, the line is "..".
void read_new_line(std::string_view prompt) {
  CommandInputState& s = cmd_state();
  std::string line = fixtext::blanks(kInputLineWidth);
  bool taken = false;
  int attempts = 0;
  while (attempts < s.retry_limit) {
    PRMOUT(s.output_unit, prompt);
    bool eof = false;
    int iostat = 0;
    LINRED(s.input_unit, line, eof, iostat);
    if (eof) {
      if (s.commands_left < 0) {
        SHOWLN("* TERMINATED BY END-OF-FILE OR CONTROL-Z");
        break;
      }
      SHOWLN("END OF COMMAND INPUT FILE");
      CIFEND();
      if (!INPTRM()) continue;  // the file queued next goes on
      if (FRCEXT(" ")) {
        SHOWLN("PROGRAM EXIT REQUESTED FROM COMMAND LINE");
        fixtext::put(line, "EXIT");
        taken = true;
        break;
      }
      ++attempts;
      continue;
    }
    if (iostat != kIoOk) {
      show_iostat(iostat, "");
      ++attempts;
      if (!INPTRM()) note_input_failure();
      CIFEND();
      continue;
    }
    std::size_t first = line.find_first_not_of(" \t");
    char lead = first == std::string::npos || s.data_line ? ' ' : line[first];
    if (lead == '%') {
      // A comment between the lines of a command does not carry the command out.
      flush_log(false);
      if (first + 1 < line.size() && line[first + 1] == '%') continue;
      log_typed_comment(line);
      if (s.commands_left >= 0) SHOWLN(fixtext::trim(line));
      continue;
    }
    if (lead == '!') {
      std::string_view rest = std::string_view(line).substr(first + 1);
      if (!fixtext::is_blank(rest)) RunSystemCommand(fixtext::strip(rest));
      continue;
    }
    if (s.commands_left >= 0) SHOWLN(fixtext::trim(line));
    taken = true;
    break;
  }
  if (!taken) {
    // The ".." stands for input that ended: the command in hand cannot be carried out.
    fixtext::put(line, s.command_abort_key);
    s.terminal_ended = true;
    abandon_command();
  }

  // The abort key before the first quote aborts the command of the line.
  const char abort_key = s.abort_key.empty() ? '$' : s.abort_key.front();
  for (char c : s.data_line ? std::string_view() : std::string_view(line)) {
    if (c == '\'') break;
    if (c == abort_key) {
      fixtext::put(line, s.command_abort_key);
      break;
    }
  }
  fixtext::put(s.input_line, line);
  s.input_position = 0;
  s.line_state = kLineNormal;
}

// The separator in front of the first word of a new line.
char new_line_separator(const CommandInputState& s) {
  char lead = first_non_blank(s.input_line);
  const char semi = s.many_defaults_key.empty() ? ';' : s.many_defaults_key.front();
  if (lead == ',' || lead == semi) return ',';
  if (s.log_length > 0 && s.log_line[static_cast<std::size_t>(s.log_length - 1)] == ',') return ',';
  return ' ';
}

// Skips the input up to and including the next ";" outside quotes; false when the line ran out.
bool skip_to_semicolon() {
  CommandInputState& s = cmd_state();
  const char semi = s.many_defaults_key.empty() ? ';' : s.many_defaults_key.front();
  int quotes = 0;
  bool in_quote = false;
  char c = ' ';
  while (s.input_position <= kInputLineWidth) {
    GETCAI(c, quotes, in_quote);
    if (!in_quote && c == semi) return true;
  }
  return false;
}

}  // namespace

// The library's state record.
CommandInputState& cmd_state() {
  return state_record;
}

// The library's second record.
CommandInputSettings& cmd_settings() {
  return settings_record;
}

// Returns the library to its load state (no TRMINI run yet); for tests.
void reset_cmdinput() {
  state_record = CommandInputState{};
  settings_record = CommandInputSettings{};
}

// Sets the letter-case option: "UPPER" or "INPUT"; anything else stops the program.
void TXTCAS(std::string_view option) {
  std::string key = fixtext::upper(fixtext::pad(option, 8));
  if (key == "UPPER   ") {
    cmd_settings().letter_case = 1;
  } else if (key == "INPUT   ") {
    cmd_settings().letter_case = 2;
  } else {
    MSGPUT("Illegal case option: $$$$$");
    MSGTXT(option);
    SYSERR("TXTCAS");
  }
}

// Builds the prompt line: prompt + "? /" + default + "/ " with a default offered, else prompt + "? ".
void PRMBLD(std::string& line, int& length, std::string_view prompt, std::string_view default_text,
            bool default_offered) {
  std::string built(fixtext::trim(prompt));
  if (default_offered) {
    built += "? /";
    built += fixtext::strip(default_text);
    built += "/ ";
  } else {
    built += "? ";
  }
  if (built.size() > static_cast<std::size_t>(kInputLineWidth)) {
    built.resize(static_cast<std::size_t>(kInputLineWidth));
    std::fill(built.begin() + 4, built.end(), '*');
  }
  line = built;
  length = static_cast<int>(built.size());
}

// Writes a prompt to the output unit unless the graphics window shows it as the input source.
void PRMOUT(int unit, std::string_view text) {
  // While the graphics window is the input source the prompt goes to its command line, and to a
  // terminal that stands in for the screen, not to the output unit.
  if (!cmd_settings().graphics_not_source && PWDINQ()) {
    platform::show_prompt(text);
    return;
  }
  // On a terminal that stands in for the screen the prompt shows there too, unless the unit already
  // writes to the terminal.
  UnitInfo info;
  if (!unit_inquire(unit, info) || !info.standard) platform::show_prompt(text);
  unit_write_line(unit, text);
  unit_flush(unit);
}

// Reads one input line into the field line (512 characters when it has no width): asks the graphics
// window first, else reads one record of the unit; upper-cases it under UPPER and turns tabs into
// blanks, except for a "!" line, which is kept as typed.
void LINRED(int unit, std::string& line, bool& eof, int& iostat) {
  std::size_t width = line.empty() ? static_cast<std::size_t>(kInputLineWidth)
                                   : std::min(line.size(), static_cast<std::size_t>(kInputLineWidth));
  eof = false;
  iostat = kIoOk;
  std::string got;
  int status = 0;
  PWDINP(unit, got, status);
  cmd_state().data_line = status == 2;
  if (status == -1) {
    eof = true;
    iostat = kIoEndOfFile;
  } else if (status == 0) {
    // A line longer than the field is refused rather than cut unseen; the next read skips its rest.
    iostat = unit_read_line(unit, got, width);
    if (iostat == kIoEndOfFile) eof = true;
  }
  if (eof || iostat > 0) {
    line = fixtext::blanks(width);
    return;
  }
  // A last line without its line feed keeps a carriage return that the unit did not drop.
  if (!got.empty() && got.back() == '\r') got.pop_back();
  line = fixtext::pad(got, width);
  // A data line is the model's own name: kept as it was picked.
  if (cmd_state().data_line || first_non_blank(line) == '!') return;
  const bool upper = cmd_settings().letter_case == 1;
  for (char& c : line) {
    if (c == '\t') c = ' ';
    else if (upper) c = fixtext::upper(c);
  }
}

// Shows the text of I/O status iostat as a line, after indent.
void show_iostat(int iostat, std::string_view indent) {
  std::string text = fixtext::blanks(kIoTextWidth);
  IOSTXT(iostat, text);
  SHOWLN(std::string(indent) + std::string(fixtext::trim(text)));
}

// Shows one line in the terminal window through the message module's line output, never echoed to
// the command log.
void SHOWLN(std::string_view text) {
  MSGOUT(-1, -1, text);
  MSGOUT(0, -1, " ");
}

// Delivers the next character of the input line: quotes open and close quoted texts (a doubled
// quote inside stands for one), blank runs fold into one separator, the end of the line reads ",".
void GETCAI(char& c, int& quotes, bool& in_quote) {
  CommandInputState& s = cmd_state();
  if (s.input_position < 0) SYSERR("GETCAI");
  for (;;) {
    if (s.input_position >= kInputLineWidth) {
      // The end of the line: a comma, which also closes an open quote.
      s.input_position = kLineEnd;
      if (in_quote) {
        in_quote = false;
        ++quotes;
      }
      c = ',';
      return;
    }
    const int p = ++s.input_position;
    const char ch = line_char(s, p);
    if (in_quote) {
      if (ch == '\'') {
        if (p < kInputLineWidth && line_char(s, p + 1) == '\'') {
          ++s.input_position;
          ++quotes;
          c = '\'';
          return;
        }
        // The quote closes the text; the next character counts as outside quotes.
        in_quote = false;
        ++quotes;
        continue;
      }
      if (ch == ' ' && blank_from(s, p)) {
        // An open quote ends with the typed text, not with the line's padding.
        s.input_position = kInputLineWidth;
        continue;
      }
      c = ch;
      return;
    }
    if (ch == '\'') {
      in_quote = true;
      ++quotes;
      continue;
    }
    if (ch == ' ') {
      int q = p;
      while (q < kInputLineWidth && line_char(s, q + 1) == ' ') ++q;
      if (q == kInputLineWidth) {
        s.input_position = kLineEnd;
        c = ',';
        return;
      }
      const char next = line_char(s, q + 1);
      const char semi = s.many_defaults_key.empty() ? ';' : s.many_defaults_key.front();
      if (next == ',') {
        s.input_position = q + 1;
        while (s.input_position < kInputLineWidth && line_char(s, s.input_position + 1) == ' ')
          ++s.input_position;
        c = ',';
        return;
      }
      if (next == semi) {
        s.input_position = q + 1;
        c = semi;
        return;
      }
      s.input_position = q;
      c = ' ';
      return;
    }
    if (ch == ',') {
      while (s.input_position < kInputLineWidth && line_char(s, s.input_position + 1) == ' ')
        ++s.input_position;
    }
    c = ch;
    return;
  }
}


// Reads the next word into word/word_length; help is true when it ended with "?".
void GETPAR(std::string_view prompt, bool& help) {
  CommandInputState& s = cmd_state();
  // The prompt may stand in the word buffer, which the word overwrites.
  const std::string prompt_text(prompt);
  if (!s.command_active || !s.trmnat_called) {
    MSGPUT(prompt_text);
    MSGPUT("NOT CALLED TRMNAT OR NXTCOM.");
    SYSERR("GETPAR");
  }
  help = false;

  bool need_line = s.line_state == kLineNew;
  if (s.line_state == kLineSkipToSemi) {
    FLULOG();
    if (!skip_to_semicolon()) need_line = true;
    s.line_state = kLineNormal;
  }
  if (s.input_position > kInputLineWidth) need_line = true;
  bool new_line = false;
  if (need_line) {
    read_new_line(prompt_text);
    new_line = true;
  }
  s.trmnat_called = false;
  s.word_since_retry = true;
  fixtext::blank(s.word);
  s.word_length = 0;

  const char semi = s.many_defaults_key.empty() ? ';' : s.many_defaults_key.front();
  const char dot1 = s.command_abort_key.empty() ? '.' : s.command_abort_key[0];
  const char dot2 = s.command_abort_key.size() < 2 ? '.' : s.command_abort_key[1];
  int quotes = 0;
  bool in_quote = false;
  char c = ' ';
  GETCAI(c, quotes, in_quote);
  char separator = s.separator;
  if (quotes == 0 && (c == ' ' || c == ',')) {
    separator = c;
    GETCAI(c, quotes, in_quote);
  } else if (quotes == 0 && c == semi) {
    separator = ',';
  }
  if (new_line) separator = new_line_separator(s);
  s.separator = separator;
  if (s.log_length > 0) {
    // The separator goes to the log line only; the word buffer starts afresh after it.
    int none = 0;
    PUTCAR(separator, none);
    fixtext::blank(s.word);
    s.word_length = 0;
  }
  s.word_start = s.log_length;

  bool first_outside = false;  // the first character was taken outside quotes
  for (;;) {
    if (!in_quote) {
      if (s.word_length == 1 && first_outside && s.word[0] == dot1 && c == dot2) {
        PUTCAR(c, quotes);
        s.command_active = false;
        break;
      }
      if (c == '?') {
        help = true;
        break;
      }
      if (c == ' ' || c == ',' || c == semi) {
        // Put the terminator back: the next word meets it first.
        if (s.input_position <= kInputLineWidth && s.input_position > 0) {
          s.input_line[static_cast<std::size_t>(s.input_position - 1)] = c;
          --s.input_position;
        }
        break;
      }
    }
    if (s.word_length == 0) first_outside = !in_quote;
    PUTCAR(c, quotes);
    s.command_active = true;
    GETCAI(c, quotes, in_quote);
  }
  put_log_quotes(quotes);
  if (s.word_length == 0) {
    s.word[0] = ' ';
    s.word_length = 1;
  }
  s.accepted_end = s.log_length;
}

}  // namespace korval
