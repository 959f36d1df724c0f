// Abort test, input-error retry, command-input files, the model-file
// questions and the graphics-input switch of the command-input library.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "graphics/drivers/windows/gwindow.h"
#include "picture/cmdline.h"
#include "platform/windows.h"
#include "shell/args.h"
#include "shell/console.h"
#include "shell/shellstate.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/units.h"
#include "support/utility.h"

namespace korval {

namespace {

// Commands that stand for "all of them" in CIFSET counts.
constexpr int kAllCommands = 100000000;
// Longest period of the interrupt poll, in abort-test calls.
constexpr int kMaxAbortPeriod = 10000;
// Width of the texts read from the command-line options.
constexpr std::size_t kOptionTextWidth = 255;

// A message of one line issued with severity, the pieces joined by one blank.
void say(std::string_view first, std::string_view second, int severity) {
  MSGPUT(first);
  MSGADD(1, second);
  MSGUSE(severity);
}

// The option's text when it is given with a value, else empty.
std::string option_text(std::string_view name) {
  std::string value(kOptionTextWidth, ' ');
  int status = 0;
  GetArgText(name, value, status);
  if (status != kShellOk && status != kShellCut) return {};
  return std::string(fixtext::strip(value));
}

// True when the trimmed field holds exactly word.
bool holds(std::string_view field, std::string_view word) {
  return fixtext::strip(field) == word;
}

// The prompt of a model-file question: the caller's prompt and the item, or the standard prompt.
std::string question(std::string_view prompt, std::string_view item) {
  std::string_view own = fixtext::strip(prompt);
  if (own.empty()) return "Database File " + std::string(item);
  return std::string(own) + " " + std::string(item);
}

// Asks one model-file text (prefix or name) with the field as default; false when aborted.
bool ask_text(std::string& field, std::string_view prompt) {
  std::string answer(field.size(), ' ');
  int length = 0;
  std::string default_text = field;
  NXTTXT(answer, length, default_text, prompt, static_cast<int>(field.size()));
  if (TRMNAT()) return false;
  fixtext::put(field, std::string_view(answer).substr(0, static_cast<std::size_t>(std::max(length, 0))));
  return true;
}

}  // namespace

// Abort test: polls the abort key, ends the command when the user confirmed an abort; true when the
// command has ended.
bool TRMNAT() {
  CommandInputState& s = cmd_state();
  CommandInputSettings& g = cmd_settings();
  if (g.end_test != nullptr && g.end_test()) {
    s.command_active = false;
    s.trmnat_called = true;
    return true;
  }
  if (++g.abort_calls >= g.abort_period) {
    g.abort_calls = 0;
    g.abort_period = std::min(2 * g.abort_period, kMaxAbortPeriod);
    poll_interrupt();
  }
  // PollAbortKey returns at once while no device window has registered the hot key.
  int abort_code = 0;
  PollAbortKey(abort_code);
  if (abort_code > 0) {
    s.command_active = false;
    abandon_command();
    MSGPUT("TERMINATED BY CONTROL-C OR <SHIFT><ESC>");
    MSGUSE(1);
    if (!INPTRM()) {
      note_input_failure();
      MSGPUT("STOPPED READING FROM COMMAND INPUT FILE");
      MSGUSE(0);
      // The user asked to stop: the files queued behind this one are not read either.
      drop_queued_sources();
      CIFEND();
    }
  }
  s.trmnat_called = true;
  return !s.command_active;
}

// Sets the program's test that ends every command.
void set_command_end_test(bool (*test)()) {
  cmd_settings().end_test = test;
}

// The abort test's interrupt-poll hook; hands over to the utilities' empty hook.
void poll_interrupt() {
  INTPOL();
}

// Ends the current command.
void ENDCOM() {
  cmd_state().command_active = false;
}

// Marks the current subcommand done: the next word first skips to the next ";".
void SKPCOM() {
  cmd_state().line_state = kLineSkipToSemi;
}

// Takes the refused word and n - 1 words before it off the log line, discards the rest of the
// input line and stops a command-input file; returns the new log length.
int NEWTRY(int n) {
  CommandInputState& s = cmd_state();
  if (n < 1) {
    MSGPUT("ILLEGAL PARAMETER");
    SYSERR("NEWTRY");
  }
  if (!s.word_since_retry) {
    MSGPUT("CALLED TWICE");
    SYSERR("NEWTRY");
  }
  s.log_length = std::max(0, std::min(s.word_start, s.log_length));
  s.word_since_retry = false;

  // Each further word: the separators at the end of the log line, then the word's characters
  // back to the blank or comma that stands before it outside quotes.
  auto separator_at_end = [&s] {
    return s.log_line[static_cast<std::size_t>(s.log_length - 1)] == ' ' ||
           s.log_line[static_cast<std::size_t>(s.log_length - 1)] == ',';
  };
  // Takes one character off; false when the log line did not get shorter.
  auto take = [&s](char& c, bool in_quote) {
    int before = s.log_length;
    GETCAO(c, in_quote);
    return s.log_length < before;
  };
  int taken = 1;
  bool stuck = false;
  while (taken < n && s.log_length >= 2 && !stuck) {
    char c = ' ';
    while (!stuck && s.log_length > 0 && separator_at_end()) stuck = !take(c, false);
    bool in_quote = false;
    while (!stuck && s.log_length > 0 && (in_quote || !separator_at_end())) {
      stuck = !take(c, in_quote);
      if (c == '\'') in_quote = !in_quote;
    }
    if (!stuck) ++taken;
  }

  // At the terminal the item is asked again unless too few words could be taken back; otherwise,
  // and always in a command-input file (which stops), the command is abandoned: the run fails
  // unless a person at the terminal goes on.
  if (INPTRM() && taken == n) {
    s.line_state = kLineNew;
  } else {
    // The next read meets ".." and aborts the command.
    note_input_failure();
    abandon_command();
    s.line_state = kLineNormal;
    s.separator = ',';
    fixtext::put(s.input_line, "..");
    s.input_position = 0;
  }
  CIFEND();

  // The trailing separator: a blank, a comma, or a comma with the blank that FULLOG writes after
  // it. A comma left at the end would put a second comma before the next word, which the log
  // would replay as one more, empty, word.
  auto last_is = [&s](char c) {
    return s.log_length > 0 && s.log_line[static_cast<std::size_t>(s.log_length - 1)] == c;
  };
  if (last_is(' ')) --s.log_length;
  if (last_is(',')) --s.log_length;
  std::fill(s.log_line.begin() + s.log_length, s.log_line.end(), ' ');
  s.accepted_end = s.log_length;
  s.comment_count = 0;
  return s.log_length;
}

// True when input comes from the terminal.
bool INPTRM() {
  return cmd_state().commands_left < 0;
}

// True when a person answers at the terminal: it stands in for the screen, and no input file took
// the terminal's place.
bool person_at_terminal() {
  return platform::terminal_is_screen() && !cmd_settings().input_file_replaces_terminal;
}

// A new command starts: nothing of it logged or abandoned yet, its lines kept afresh.
void start_command() {
  CommandInputState& s = cmd_state();
  s.command_abandoned = false;
  s.command_logged = false;
  s.abandon_marked = false;
  StartCommandLines();
}

// The command in hand is abandoned: FLULOG drops its pending words.
void abandon_command() {
  cmd_state().command_abandoned = true;
}

// An input error that stops a command-input file, or that ends a command that no person at the
// terminal goes on with.
void note_input_failure() {
  if (!INPTRM() || !person_at_terminal()) FailCommandInput();
}

// Reads the next count commands (at least 0) from unit.
void CIFSET(int unit, int count) {
  CommandInputState& s = cmd_state();
  s.input_unit = unit;
  s.commands_left = std::max(count, 0);
}

// Reads the next count commands from unit after the command-input file being read.
void CIFQUE(int unit, int count) {
  if (INPTRM()) {
    CIFSET(unit, count);
    return;
  }
  cmd_state().queued.push_back({unit, std::max(count, 0)});
}

// The command-input file being read is done: the next queued file follows, else the terminal.
void CIFEND() {
  CommandInputState& s = cmd_state();
  if (!s.queued.empty()) {
    QueuedSource next = s.queued.front();
    s.queued.erase(s.queued.begin());
    s.input_unit = next.unit;
    s.commands_left = next.count;
    return;
  }
  s.input_unit = s.terminal_unit;
  s.commands_left = -1;
}

// Forgets the queued command-input files and closes their units.
void drop_queued_sources() {
  CommandInputState& s = cmd_state();
  for (const QueuedSource& q : s.queued) unit_close(q.unit);
  s.queued.clear();
}

// The "#" command: at the terminal asks how many commands to read from unit; in a file stops it.
void STPCIF(int unit) {
  if (!INPTRM()) {
    CIFEND();
    return;
  }
  static const std::array<std::string, 1> kAll = {"ALL"};
  int choice = 1;
  INTON();
  DEFINT(1);
  NXTALT(choice, 1, "NUMBER OF COMMANDS", kAll);
  if (TRMNAT()) return;
  long long count = choice == 1 ? kAllCommands : ALTINT();
  // One more than asked: NXTCOM counts down before each command and asks again at 0.
  CIFSET(unit, static_cast<int>(std::min<long long>(count + 1, kAllCommands + 1LL)));
}

// The command-input file that the command line names: the /INPUT file, else the /COMMAND-FILE
// file with the extension (cut to 10 characters) appended unless its name ends with it in any
// letter case; empty when neither is given.
std::string command_line_input_file(std::string_view extension) {
  std::string input = option_text("INPUT");
  if (!input.empty()) return input;
  std::string name = option_text("COMMAND-FILE");
  if (name.empty()) return name;
  std::string ext(fixtext::strip(extension.substr(0, std::min<std::size_t>(extension.size(), 10))));
  std::string upper_name = fixtext::upper(name);
  std::string upper_ext = fixtext::upper(ext);
  bool has_ext = upper_name.size() >= upper_ext.size() &&
                 upper_name.compare(upper_name.size() - upper_ext.size(), upper_ext.size(), upper_ext) == 0;
  return has_ext ? name : name + ext;
}

// Opens the command-input file named by /INPUT (in place of the terminal) or /COMMAND-FILE. A file
// that does not open fails the run: its commands are not carried out.
void OPNCIF(int unit, std::string_view extension) {
  int iostat = 0;
  const std::string file = command_line_input_file(extension);
  if (file.empty()) return;
  if (!option_text("INPUT").empty()) {
    OPNUNI(cmd_state().terminal_unit, "", file, "", "READ", "FORMATTED", iostat);
    if (iostat == kIoOk) {
      cmd_settings().input_file_replaces_terminal = true;
      say("INPUT FILE FOUND:", file, 0);
      FRCEXT("OFF");
      GRFINP(false);
    } else {
      next_message_explains_failure();
      say("INPUT FILE NOT FOUND:", file, 2);
      FailRun();
    }
    return;
  }

  OPNUNI(unit, "", file, "", "READ", "FORMATTED", iostat);
  if (iostat != kIoOk) {
    next_message_explains_failure();
    say("COMMAND INPUT FILE NOT FOUND:", file, 2);
    FailRun();
    return;
  }
  // A file being read (the start-up file, on a unit of its own) is read first, this one after it.
  CIFQUE(unit, kAllCommands);
  say("READING COMMAND INPUT FILE:", file, 0);
}

// The /FORCED-EXIT switch: read from the command line at the first call; "ON"/"OFF" set it.
bool FRCEXT(std::string_view text) {
  CommandInputSettings& g = cmd_settings();
  if (g.forced_exit < 0) g.forced_exit = fixtext::upper(option_text("FORCED-EXIT")) == "ON" ? 1 : 0;
  std::string word = fixtext::upper(fixtext::pad(text, 3));
  if (word == "ON ") g.forced_exit = 1;
  if (word == "OFF") g.forced_exit = 0;
  return g.forced_exit == 1;
}

// Model-file prefix, name and status from /PREFIX, /NAME, /STATUS, or asked; result 1 after an
// abort, else 0.
void ASKDBF(std::string& prefix, std::string& name, std::string& status, std::string_view prompt,
            bool& options_given, int& result) {
  result = 0;
  const std::string caller_status = status;
  std::string prefix_option = option_text("PREFIX");
  std::string name_option = option_text("NAME");
  std::string status_option = option_text("STATUS");
  options_given = !prefix_option.empty() || !name_option.empty() || !status_option.empty();
  if (!prefix_option.empty()) fixtext::put(prefix, prefix_option);
  if (!name_option.empty()) fixtext::put(name, name_option);
  if (!status_option.empty()) fixtext::put(status, status_option);

  static const std::array<std::string, 2> kStatus = {"OLD", "NEW"};
  const bool no_prompt = holds(status, "NO-PROMPT");
  if (no_prompt || !options_given) {
    if (!holds(prefix, "_NOT_ASK_") && !ask_text(prefix, question(prompt, "Prefix"))) {
      result = 1;
      return;
    }
    if (!holds(name, "_NOT_ASK_") && !ask_text(name, question(prompt, "Name"))) {
      result = 1;
      return;
    }
    if (!no_prompt && !holds(status, "_NOT_ASK_")) {
      int choice = holds(status, "NEW") ? 2 : 1;
      NXTALT(choice, choice, question(prompt, "Status"), kStatus);
      if (TRMNAT()) {
        result = 1;
        return;
      }
      fixtext::put(status, kStatus[static_cast<std::size_t>(choice - 1)]);
    }
    // NO-PROMPT with options: the status still comes from the STATUS option, as below.
    if (!options_given) return;
  }

  static const std::array<std::string, 3> kStatusOption = {"OLD", "NEW", "UNKNOWN"};
  int found = status_option.empty() ? 0 : ABBLST(status_option, kStatusOption);
  if (found > 0) {
    fixtext::put(status, kStatusOption[static_cast<std::size_t>(found - 1)]);
  } else {
    status = caller_status;
  }
}

// Makes the graphics window the input source (on; the command ends) or not.
void GRFINP(bool on) {
  if (on) {
    PWDMOD(1);
    ENDCOM();
  } else {
    PWDMOD(2);
  }
  cmd_settings().graphics_not_source = !on;
}

// The graphics window's input mode: 1 while its command line is the input source, else 0.
void GRFMOD(int& mode) {
  mode = PWDINQ() ? 1 : 0;
}

// Clears a pending abort: an abort key pressed but not yet polled is dropped unasked (value unused).
void ABOCLR(int /*value*/) {
  std::optional<platform::QueuedMessage> first = platform::peek_message();
  if (first && first->kind == platform::QueuedMessage::Kind::HotKey && first->id == kAbortHotKey) {
    platform::take_message();
  }
}

}  // namespace korval
