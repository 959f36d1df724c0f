// The command log of the command-input library: the log line that collects
// the accepted words of a command in their full form, the buffer of message
// comments, and the records they become in the log file.
//
// A record is one blank and the accepted part of the log line. The log line
// takes at most 511 characters, so that a record never passes the 512
// characters that input reads of a line: the log must replay as a
// command-input file to the same words. For the same reason a word that the
// program writes in full is quoted whenever it holds anything that input
// would read as more than one word or as a special key.
//
// The records of the command in hand are held until it is carried out: at
// FLULOG (the command loop's, after a command or a subcommand done, at the
// save), not at the flushes in the middle of a command (a sixth message line,
// a line too long, a comment line typed between its lines). A written record
// goes through to the file at once (written, then flushed), so that the log
// survives a crash of the program and can repeat the run up to it. A write
// that fails is reported and detaches the log; the run goes on.
//
// A command abandoned by an input error, the retry limit, the end of the input
// or the abort key leaves its held words out of the log (its messages stay, as
// comments): replayed, the log builds the model the run built. When records of
// such a command were written already (a subcommand carried out), the record
// ".." follows them and ends the command at the same point on a replay.

#include <algorithm>
#include <string>
#include <string_view>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "support/fixtext.h"
#include "support/stops.h"
#include "support/units.h"

namespace korval {

namespace {

constexpr int kLogLineLimit = kInputLineWidth - 1;

// True when text (at least 2 characters) is one quoted text: a quote, characters with every inner
// quote doubled, a closing quote.
bool already_quoted(std::string_view t) {
  if (t.size() < 2 || t.front() != '\'' || t.back() != '\'') return false;
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    if (t[i] != '\'') continue;
    if (i + 2 >= t.size() || t[i + 1] != '\'') return false;
    ++i;
  }
  return true;
}

// The form in which a text goes to the log: trimmed, and quoted with inner quotes doubled when it
// needs quotes; an empty text as a quoted blank.
std::string logged_form(std::string_view text) {
  std::string_view t = fixtext::strip(text);
  if (t.empty()) return "' '";
  if (already_quoted(t) || !NEEDQT(t)) return std::string(t);
  std::string out = "'";
  for (char c : t) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace

// Writes one record to the command log and through to the file; a failed write is reported and
// detaches the log (false).
bool write_log_record(std::string_view record) {
  CommandInputState& s = cmd_state();
  int st = unit_write_line(s.log_unit, record);
  if (st == kIoOk) st = unit_flush(s.log_unit);
  if (st == kIoOk) return true;
  SHOWLN("     FAILED TO WRITE ON LOG FILE");
  show_iostat(st, "     ");
  LOGOFF();
  return false;
}

// Attaches the command log to unit; writing stays suspended until LOGRES.
void LOGON(int unit) {
  CommandInputState& s = cmd_state();
  s.log_unit = unit;
  s.log_attached = true;
  s.log_active = false;
}

// Detaches the command log; records not written yet are dropped.
void LOGOFF() {
  CommandInputState& s = cmd_state();
  s.held.clear();
  s.log_unit = -1;
  s.log_attached = false;
  s.log_active = false;
}

// Resumes writing to the command log.
void LOGRES() {
  cmd_state().log_active = true;
}

// Suspends writing to the command log.
void LOGSUS() {
  cmd_state().log_active = false;
}

// Appends the pending quotes and the character to the log line, and the character to the word.
void PUTCAR(char c, int& quotes) {
  CommandInputState& s = cmd_state();
  if (s.log_length < 0) SYSERR("PUTCAR");
  if (s.log_length >= kLogLineLimit - quotes) flush_log(false);
  for (; quotes > 0; --quotes) {
    if (s.log_length < kLogLineLimit) s.log_line[static_cast<std::size_t>(s.log_length++)] = '\'';
  }
  quotes = 0;
  if (s.log_length < kLogLineLimit) s.log_line[static_cast<std::size_t>(s.log_length++)] = c;
  if (s.word_length < kInputLineWidth) s.word[static_cast<std::size_t>(s.word_length++)] = c;
}

// Appends the pending quotes to the log line only: the quotes that close a word.
void put_log_quotes(int& quotes) {
  CommandInputState& s = cmd_state();
  if (quotes <= 0) return;
  if (s.log_length < 0) SYSERR("PUTCAR");
  if (s.log_length > kLogLineLimit - quotes) flush_log(false);
  for (; quotes > 0; --quotes) {
    if (s.log_length < kLogLineLimit) s.log_line[static_cast<std::size_t>(s.log_length++)] = '\'';
  }
  quotes = 0;
}

// Replaces the current word in the log line by text in its full, quoted form.
void FULLOG(std::string_view text) {
  CommandInputState& s = cmd_state();
  if (s.log_length < 0) SYSERR("FULLOG");
  const std::string full = logged_form(text);
  const int full_length = static_cast<int>(full.size());

  int start = std::clamp(s.word_start, 0, s.log_length);
  while (start < s.log_length && s.log_line[static_cast<std::size_t>(start)] == ' ') ++start;
  int end = (s.accepted_end >= start && s.accepted_end <= s.log_length) ? s.accepted_end : s.log_length;
  auto blank_needed = [&s](int at) { return at > 0 && s.log_line[static_cast<std::size_t>(at - 1)] != ' '; };
  int change = full_length - (end - start) + (blank_needed(start) ? 1 : 0);

  if (s.log_length + change > kLogLineLimit && start > 0) {
    // The part before the word becomes a record of its own; the word's separator goes with the
    // word, so that no record ends in a comma (which would read as one more empty word).
    const char before = s.log_line[static_cast<std::size_t>(start - 1)];
    const int split = (before == ',' || before == ' ') ? start - 1 : start;
    if (split > 0) {
      s.accepted_end = split;
      flush_log(false);
      start -= split;
      end -= split;
      while (start < s.log_length && s.log_line[static_cast<std::size_t>(start)] == ' ') ++start;
      change = full_length - (end - start) + (blank_needed(start) ? 1 : 0);
    }
  }

  const bool blank = blank_needed(start);
  std::string line = s.log_line.substr(0, static_cast<std::size_t>(start));
  if (blank) line += ' ';
  line += full;
  const int word_end = static_cast<int>(line.size());
  line += s.log_line.substr(static_cast<std::size_t>(end), static_cast<std::size_t>(s.log_length - end));
  if (line.size() > static_cast<std::size_t>(kLogLineLimit)) line.resize(static_cast<std::size_t>(kLogLineLimit));
  const int old_accepted = s.accepted_end;
  s.log_length = static_cast<int>(line.size());
  fixtext::put(s.log_line, line);
  s.accepted_end = old_accepted >= end ? old_accepted + change : word_end;
  s.accepted_end = std::min(s.accepted_end, s.log_length);
}

// Moves the accepted part of the log line and the buffered comment lines to the held records; with
// commit, the held records are written.
void flush_log(bool commit) {
  CommandInputState& s = cmd_state();
  const bool logging = s.log_attached && s.log_active;
  if (s.accepted_end > 0) {
    const int n = std::clamp(s.accepted_end, 0, std::max(s.log_length, 0));
    const std::string part = s.log_line.substr(0, static_cast<std::size_t>(n));
    // At the terminal the user sees the full form of what was typed.
    if (s.commands_left < 0) SHOWLN(part);
    if (logging) hold_log_record(" " + part, true);
    const int rest = std::max(s.log_length - n, 0);
    std::string moved = s.log_line.substr(static_cast<std::size_t>(n), static_cast<std::size_t>(rest));
    fixtext::put(s.log_line, moved);
    s.log_length = rest;
    s.word_start = 0;
    s.accepted_end = -1;
  }
  if (s.comment_count >= 0) {
    const int count = std::min(s.comment_count, kCommentLimit);
    for (int i = 0; i < count && logging; ++i) {
      std::string_view line = fixtext::trim(s.comments[static_cast<std::size_t>(i)]);
      hold_log_record(line.empty() ? std::string_view(" ") : line, false);
    }
    s.comment_count = 0;
  }
  if (commit) commit_log();
}

// Holds a record for the command log until the words before it are carried out.
void hold_log_record(std::string_view record, bool words) {
  cmd_state().held.push_back({std::string(record), words});
}

// Writes the held records. The words of an abandoned command are dropped (its comments are kept);
// when records of it were written before, an abort record ends it there.
void commit_log() {
  CommandInputState& s = cmd_state();
  std::vector<HeldRecord> held;
  held.swap(s.held);
  for (const HeldRecord& r : held) {
    if (!s.log_attached) break;
    if (r.words && s.command_abandoned) continue;
    if (write_log_record(r.text) && r.words) s.command_logged = true;
  }
  if (s.command_abandoned && s.command_logged && !s.abandon_marked && s.log_attached) {
    write_log_record(" " + (s.command_abort_key.empty() ? std::string("..") : s.command_abort_key));
    s.abandon_marked = true;
  }
}

// Writes the accepted part of the log line and the buffered comment lines.
void FLULOG() {
  flush_log(true);
}

// Takes the last character off the log line. The caller keeps track of quotes itself (in_quote
// only says where its backward reading stands).
void GETCAO(char& c, bool /*in_quote*/) {
  CommandInputState& s = cmd_state();
  if (s.log_length > kInputLineWidth) SYSERR("GETCAO");
  if (s.log_length <= 0) {
    c = ' ';
    return;
  }
  --s.log_length;
  c = s.log_line[static_cast<std::size_t>(s.log_length)];
  s.log_line[static_cast<std::size_t>(s.log_length)] = ' ';
}

// Message-module hook: kind 1 buffers "%  " + text, kind 2 "%% " + text, kind 0 writes the text at
// once; only while the log is attached and active.
void LOGCMT(int kind, std::string_view text) {
  CommandInputState& s = cmd_state();
  if (!s.log_attached || !s.log_active) return;
  if (kind == 0) {
    flush_log(false);
    std::string_view line = fixtext::trim(text);
    hold_log_record(line.empty() ? std::string_view(" ") : line, false);
    return;
  }
  if (s.comment_count >= std::min(s.comment_limit, kCommentLimit)) flush_log(false);
  std::string line = (kind == 1 ? "%  " : "%% ") + std::string(text);
  const int at = std::clamp(s.comment_count, 0, kCommentLimit - 1);
  s.comments[static_cast<std::size_t>(at)] = fixtext::pad(line, kCommentWidth);
  s.comment_count = at + 1;
}

// Picture-module hook: appends a blank and the first word of text as an accepted word.
void LOGTXT(std::string_view text) {
  CommandInputState& s = cmd_state();
  s.word_start = s.log_length;
  std::string_view t = fixtext::strip(text);
  if (t.empty()) return;
  const std::string full = logged_form(t.substr(0, t.find(' ')));
  int quotes = 0;
  PUTCAR(' ', quotes);
  for (char c : full) PUTCAR(c, quotes);
  s.accepted_end = s.log_length;
}

// True when text must be quoted in the log to read back as this one word: it holds a special key
// ("$", "..", ";"), a separator, a quote, "?", a tab or a blank, or begins with "%" or "!", which at
// the start of a record would make it a comment or a system command.
bool NEEDQT(std::string_view text) {
  const CommandInputState& s = cmd_state();
  std::string_view t = fixtext::trim(text);
  if (t.empty()) return false;
  auto holds = [t](std::string_view key) { return !key.empty() && t.find(key) != std::string_view::npos; };
  if (holds(s.abort_key.empty() ? "$" : s.abort_key)) return true;
  if (holds(s.command_abort_key.empty() ? ".." : s.command_abort_key)) return true;
  if (holds(s.many_defaults_key.empty() ? ";" : s.many_defaults_key)) return true;
  if (t.find_first_of(" ,'?\t") != std::string_view::npos) return true;
  return t.front() == '%' || t.front() == '!';
}

}  // namespace korval
