#include "shell/entry.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <new>
#include <string>

#include "platform/windows.h"
#include "shell/args.h"
#include "shell/console.h"
#include "shell/registry.h"
#include "shell/shellstate.h"
#include "shell/textwin.h"
#include "support/fixtext.h"
#include "support/units.h"
#include "support/utility.h"

namespace korval {

namespace {

constexpr std::string_view kMainClass = "BelMainClass";
constexpr int kDesktopBottom = 768;  // when the desktop rectangle cannot be read

// The entry's own record: the program routines it calls.
struct EntryState {
  EntryRoutines routines;
};

EntryState& entry() {
  static EntryState state;
  return state;
}

// Text without its trailing white space and NULs, followed by CR LF.
std::string window_line(std::string_view text) {
  return std::string(fixtext::trim_space(text)) + "\r\n";
}

// True when the argument name is stored with a value that is word or an abbreviation of it.
bool arg_matches(std::string_view name, std::string_view word) {
  std::string value(255, ' ');
  int status = kShellNotFound;
  GetArgText(name, value, status);
  std::string_view given = fixtext::trim(value);
  if (status != kShellOk || given.empty()) return false;
  const std::array<std::string_view, 1> entries = {word};
  std::size_t index = 0;
  return FindArgWord(given, entries, index) == ArgMatch::Found;
}

// True when the argument name is stored (with any value).
bool arg_stored(std::string_view name) {
  std::string value(255, ' ');
  int status = kShellNotFound;
  GetArgText(name, value, status);
  return status == kShellOk || status == kShellCut;
}

// The batch decision on the stored arguments.
bool decide_batch() {
  if (arg_matches("INTERFACE", "COMMAND")) return true;
  if (arg_matches("INTERFACE", "LINE") && arg_stored("FORCED-EXIT")) return true;
  return arg_matches("RUN-MODE", "BATCH");
}

// True when a character of an option value needs quotes to stay one value.
bool needs_quotes(char c) {
  return fixtext::is_space(c) || c == '"' || c == '\'' || c == '/';
}

// One argv word for the argument string: the value of "/OPTION=VALUE" quoted when needed.
std::string command_word(const std::string& word) {
  if (word.empty() || word[0] != '/') return word;
  std::size_t eq = word.find('=');
  if (eq == std::string::npos) return word;
  std::string_view value = std::string_view(word).substr(eq + 1);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return word;
  bool quote = false;
  for (char c : value) quote = quote || needs_quotes(c);
  if (!quote) return word;
  char q = value.find('"') == std::string_view::npos ? '"' : '\'';
  return word.substr(0, eq + 1) + q + std::string(value) + q;
}

}  // namespace

void SetEntryRoutines(const EntryRoutines& routines) {
  entry().routines = routines;
}

std::string CommandLineFromArgv(std::span<const std::string> words) {
  std::string line;
  for (const auto& word : words) {
    if (!line.empty()) line += ' ';
    line += command_word(word);
  }
  return line;
}

std::string EntryArguments(std::string_view program_name, std::string_view command_line) {
  std::string arguments = "/INTERFACE=PICK /STATUS=OLD /NAME=" + std::string(program_name);
  if (!command_line.empty()) arguments += " " + std::string(command_line);
  return arguments;
}

void WinMain(int instance, int /*previous_instance*/, std::string_view command_line, int /*show_mode*/) {
  // A file-size limit makes a write fail (reported as a write error) instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::string program(kShellProgramName);
  const EntryRoutines routines = entry().routines;
  SetStandardStreams(true);
  try {
    if (routines.registration != nullptr) routines.registration();
    StartShell(instance, program, EntryArguments(program, command_line));
    if (routines.initialisation != nullptr) routines.initialisation();
    if (routines.main_program != nullptr) routines.main_program();
  } catch (const std::bad_alloc&) {
    // Memory ran out before the main program could take it up: the run ends with the text of it.
    std::string text(72, ' ');
    IOSTXT(kIoNoMemory, text);
    std::fprintf(stderr, "%s\n", std::string(fixtext::trim(text)).c_str());
    PGSTOP(1);
  }
  PGSTOP(0);
}

void StartShell(int instance, std::string_view program_name, std::string_view arguments) {
  ShellState& shell = shell_state();
  ParseArguments(program_name, arguments);
  const bool batch = decide_batch();
  shell.batch_mode = batch;

  const int main_window = CreateMainWindow(program_name, instance, batch);
  if (main_window == 0) return;
  StoreArgument("HWND", 5, main_window, main_window, std::to_string(main_window));
  StoreArgument("HINST", 5, instance, instance, std::to_string(instance));
  shell.instance = instance;
  if (batch) return;

  std::string title = std::string(program_name) + "  ";
  if (auto version = GetVersionField("Version", "VERSION_0")) title += fixtext::trim(*version);
  CreateMessageWindow(title, main_window);
  CreatePrintWindow(title, main_window);
  ArrangeTextWindows();
  platform::show_window(main_window, platform::ShowState::Normal);
}

bool ShellBatchMode() {
  return shell_state().batch_mode;
}

int CreateMainWindow(std::string_view program_name, int /*instance*/, bool batch) {
  ShellState& shell = shell_state();
  if (!platform::register_window_class(kMainClass, false)) {
    platform::message_box("Belmain: Could not register main window", "", platform::BoxIcon::None,
                          platform::BoxButtons::Ok);
    return 0;
  }
  std::string title = std::string(program_name) + (batch ? ": Batch mode" : ": System window");
  platform::Rect rect;
  platform::ShowState state;
  if (batch) {
    rect = {0, 0, 500, 100};
    state = platform::ShowState::MinimisedNoActivate;
  } else {
    auto desktop = platform::desktop_rect();
    int top = desktop ? desktop->bottom : kDesktopBottom;
    rect = {0, top, 100, top + 500};
    state = platform::ShowState::Normal;
  }
  shell.main_window = platform::create_window(kMainClass, title, 0, rect, state);
  return shell.main_window;
}

void WriteMessageWindow(std::string_view text) {
  ShellState& shell = shell_state();
  std::string line = window_line(text);
  if (shell.message_window >= 0) AppendWindowText(shell.text_windows[shell.message_window], line);
}

void WritePrintWindow(std::string_view text) {
  ShellState& shell = shell_state();
  std::string line = window_line(text);
  // Standard output writes a blank line as the message log does: one blank.
  const std::string_view shown = fixtext::trim_space(text);
  WriteScreenLine(shown.empty() ? std::string_view(" ") : shown, false);
  if (shell.print_window < 0) return;
  TextWindow& print = shell.text_windows[shell.print_window];
  if (print.window != 0) {
    for (const auto& b : print.buttons) {
      if (fixtext::iequal(b.label, " Stop ") && platform::peek_click(print.window, b.id)) {
        // The press stays in the queue; its own handling sets the same flag later.
        shell.print_stop = true;
        return;
      }
    }
  }
  if (shell.print_stop) return;
  AppendWindowText(print, line);
  if (shell.restore_print_window && print.window != 0) {
    platform::ShowState state = platform::window_state(print.window);
    if (state == platform::ShowState::Minimised || state == platform::ShowState::MinimisedNoActivate)
      platform::show_window(print.window, platform::ShowState::Normal);
    shell.restore_print_window = false;
  }
}

void MessageWindowExists(int& flag) {
  flag = shell_state().message_window >= 0 ? 1 : 0;
}

void ResetEntry() {
  ShellState& shell = shell_state();
  shell.main_window = 0;
  shell.instance = 0;
  shell.restore_print_window = true;
  shell.batch_mode = false;
  entry() = EntryState{};
}

}  // namespace korval
