#include "shell/console.h"

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <string>

#include "platform/windows.h"

namespace korval {

namespace {

// Lines of the command in hand kept for a failure report.
constexpr std::size_t kKeptLines = 200;

// A kept line, and whether standard error has it already.
struct KeptLine {
  std::string text;
  bool on_error = false;
};

// The module's state.
struct ConsoleState {
  bool on = false;
  bool command_failed = false;  // the command in hand failed: its lines go to standard error
  bool run_failed = false;
  std::deque<KeptLine> kept;
};

ConsoleState state;

// Writes text and a line end to the stream, flushed at once so that the streams keep their order.
void put_line(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

// True when standard error is a terminal that shows the screen's lines already: the terminal that
// stands in for the screen, or the one standard output writes them to.
bool error_is_screen() {
  return isatty(2) != 0 && (platform::terminal_is_screen() || isatty(1) != 0);
}

void put_error(std::string_view text) {
  if (!error_is_screen()) put_line(stderr, text);
}

}  // namespace

void SetStandardStreams(bool on) {
  state.on = on;
}

void WriteScreenLine(std::string_view text, bool error) {
  if (!state.on) return;
  if (!platform::terminal_is_screen()) put_line(stdout, text);
  const bool to_error = error || state.command_failed;
  if (to_error) put_error(text);
  if (state.kept.size() == kKeptLines) state.kept.pop_front();
  state.kept.push_back({std::string(text), to_error});
}

void WriteErrorLine(std::string_view text) {
  if (state.on) put_error(text);
}

void StartCommandLines() {
  state.kept.clear();
  state.command_failed = false;
}

void FailCommandInput() {
  state.run_failed = true;
  if (state.command_failed) return;
  state.command_failed = true;
  for (KeptLine& line : state.kept) {
    if (!line.on_error && state.on) put_error(line.text);
    line.on_error = true;
  }
}

void FailRun() {
  state.run_failed = true;
}

bool RunFailed() {
  return state.run_failed;
}

void ResetConsole() {
  state = ConsoleState{};
}

}  // namespace korval
