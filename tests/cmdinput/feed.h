// A small driver that feeds input lines through the real command-input
// library: the lines become the terminal's input (unit 5 opened on a file),
// the terminal's output (unit 6) and the message log (unit 20) go to files of
// a fresh folder, and the library is started as the program starts it.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "picture/cmdline.h"
#include "support/units.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

namespace korval::testkit {

inline constexpr int kFeedLogUnit = 20;
inline constexpr int kFeedCommandLogUnit = 9;

// True when lines hold exactly this line.
inline bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// True when some line holds text.
inline bool has_text(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The number of lines equal to line.
inline int count_of(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The number of lines that hold text.
inline int count_holding(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// True when want stand in lines in this order (other lines between them allowed).
inline bool in_order(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
  auto at = lines.begin();
  for (const auto& w : want) {
    at = std::find(at, lines.end(), w);
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

// Makes lines the terminal's input (unit 5 reading "terminal.in" of dir) and sends the terminal's
// output (unit 6) to "terminal.out" there; false when a unit does not open.
inline bool open_terminal(const TempDir& dir, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  spill(dir.file("terminal.in"), text);
  UnitOpen in;
  in.status = UnitStatus::Old;
  in.read_only = true;
  UnitOpen out;
  out.status = UnitStatus::Unknown;
  return unit_open(kStdInputUnit, dir.file("terminal.in"), in) == 0 &&
         unit_open(kStdOutputUnit, dir.file("terminal.out"), out) == 0;
}

class CommandFeed {
 public:
  // Starts everything with the given terminal lines; retry limit and largest integer as the
  // program's defaults unless given.
  explicit CommandFeed(const std::vector<std::string>& lines, int retry_limit = 10,
                       int largest_integer = 10000000)
      : dir_("cmdinput") {
    reset_base();
    reset_cmdinput();
    reset_pwd();
    open_terminal(dir_, lines);
    UnitOpen out;
    out.status = UnitStatus::Unknown;
    unit_open(kFeedLogUnit, dir_.file("messages.log"), out);
    start_messages(kFeedLogUnit, kStdOutputUnit);
    set_log_comment_hook(&LOGCMT);
    TRMINI(retry_limit, largest_integer, kStdInputUnit, kStdOutputUnit);
  }
  ~CommandFeed() {
    set_log_comment_hook(nullptr);
    close_all_units();
  }
  CommandFeed(const CommandFeed&) = delete;
  CommandFeed& operator=(const CommandFeed&) = delete;

  // Attaches a command log on unit 9 (file "command.log") and resumes writing to it.
  void attach_log() {
    UnitOpen out;
    out.status = UnitStatus::Unknown;
    unit_open(kFeedCommandLogUnit, dir_.file("command.log"), out);
    LOGON(kFeedCommandLogUnit);
    LOGRES();
  }

  // Writes a command-input file in the folder and returns its path.
  std::string command_file(std::string_view name, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    spill(dir_.file(name), text);
    return dir_.file(name);
  }

  // What the terminal output got so far (prompts).
  std::vector<std::string> output() { return read_unit(kStdOutputUnit, "terminal.out"); }
  // The message lines shown so far.
  std::vector<std::string> messages() { return read_unit(kFeedLogUnit, "messages.log"); }
  // The command log so far.
  std::vector<std::string> command_log() { return read_unit(kFeedCommandLogUnit, "command.log"); }

  const TempDir& dir() const { return dir_; }

 private:
  std::vector<std::string> read_unit(int unit, std::string_view name) {
    unit_flush(unit);
    return lines_of(dir_.file(name));
  }
  TempDir dir_;
};

}  // namespace korval::testkit
