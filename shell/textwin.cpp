#include "shell/textwin.h"

#include <algorithm>

#include "platform/windows.h"
#include "support/fixtext.h"

namespace korval {

namespace {

constexpr std::string_view kTextClass = "TextWClass";
constexpr int kMaxTextWindows = 10;
constexpr int kMaxButtons = 10;
constexpr int kFirstButtonId = 1000;
constexpr int kShellWindowLimit = 30000;

// Headless screen metrics: character cell, scroll bars and the window frame.
constexpr int kCharWidth = 8;
constexpr int kCharHeight = 16;
constexpr int kScrollBar = 16;
constexpr int kFrame = 8;
constexpr int kCaption = 24;
constexpr int kDesktopHeight = 768;  // when the desktop rectangle cannot be read

// The record whose window is window; none when no record has it.
TextWindow* record_of(int window) {
  if (window == 0) return nullptr;
  for (auto& w : shell_state().text_windows)
    if (w.window == window) return &w;
  return nullptr;
}

// Destroy handling of "TextWClass": remembers the window's place and forgets the window.
void on_text_window_destroyed(int window) {
  TextWindow* w = record_of(window);
  if (w == nullptr) return;
  platform::Rect r = platform::window_rect(window);
  w->rect[0] = r.left;
  w->rect[1] = r.top;
  w->rect[2] = r.right;
  w->rect[3] = r.bottom;
  w->window = 0;
  w->shown = false;
}

// Registers "TextWClass" the first time it is needed; after a failure it is not tried again.
bool register_text_class() {
  ShellState& shell = shell_state();
  if (platform::window_class_registered(kTextClass)) return true;
  if (shell.text_class_failed) return false;
  if (platform::register_window_class(kTextClass, true, on_text_window_destroyed)) return true;
  shell.text_class_failed = true;
  platform::message_box("witextw:Could not register window!", "", platform::BoxIcon::None, platform::BoxButtons::Ok);
  return false;
}

// Makes the record's window (hidden, at the remembered place) with its buttons.
void make_window(TextWindow& w) {
  if (!register_text_class()) return;
  platform::Rect r{w.rect[0], w.rect[1], w.rect[2], w.rect[3]};
  w.window = platform::create_window(kTextClass, w.title, w.owner, r, platform::ShowState::Hidden);
  if (w.window == 0) return;
  platform::set_text_limit(w.window, static_cast<std::size_t>(std::max(w.text_limit, 0)));
  for (const auto& b : w.buttons) platform::add_button(w.window, {b.id, b.label, b.tip});
}

// Adds a record with the pending buttons, makes its window and returns the record's index (-1 when
// the list is full).
int create_record(std::string_view name, std::string title, std::string_view icon, int owner, bool trim,
                  int rows) {
  ShellState& shell = shell_state();
  if (static_cast<int>(shell.text_windows.size()) >= kMaxTextWindows) return -1;
  shell.text_windows.reserve(kMaxTextWindows);
  TextWindow& w = shell.text_windows.emplace_back();
  w.name = std::string(name);
  w.title = std::move(title);
  w.icon = std::string(icon);
  w.owner = owner;
  w.text_limit = kShellWindowLimit;
  w.trim = trim;
  w.rows = rows;
  w.buttons = std::move(shell.pending_buttons);
  shell.pending_buttons.clear();
  for (std::size_t i = 0; i < w.buttons.size(); ++i) w.buttons[i].id = kFirstButtonId + static_cast<int>(i);
  make_window(w);
  return static_cast<int>(shell.text_windows.size()) - 1;
}

// Sets the title of an existing record and its window.
void retitle(TextWindow& w, std::string title) {
  w.title = std::move(title);
  if (w.window != 0) platform::set_window_title(w.window, w.title);
}

// " Clear ": empties the window's text.
void clear_button(TextWindow& w) {
  if (w.window != 0) platform::set_window_text(w.window, "");
}

// " Stop ": in the print window, stops every further line for it.
void stop_button(TextWindow& w) {
  ShellState& shell = shell_state();
  if (shell.print_window >= 0 && &shell.text_windows[shell.print_window] == &w) shell.print_stop = true;
}

// Prints text on the default printer as a document named after the window: the text is cut into
// lines at carriage-return and line-feed pairs, and a full page is ended before the next line. An
// empty text, or no complete printer entry, prints nothing; a failing page end stops the printing.
void hardcopy(const TextWindow& w, std::string_view text) {
  if (text.empty()) return;
  auto printer = platform::default_printer();
  if (!printer) return;
  platform::PrinterHandle dc = platform::open_printer(*printer);
  if (dc == 0) return;
  const int line_height = platform::printer_line_height(dc);
  const int per_page = line_height > 0 ? std::max(platform::printer_page_height(dc) / line_height, 1) : 1;
  if (platform::start_document(dc, w.name.empty() ? "Hardcopy" : w.name)) {
    bool failed = false;
    int on_page = 0;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find("\r\n", at);
      std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
      at = end == std::string_view::npos ? text.size() : end + 2;
      if (on_page == per_page) {
        failed = !platform::end_page(dc);
        if (failed) break;
        on_page = 0;
      }
      platform::print_line(dc, line);
      ++on_page;
    }
    if (!failed && platform::end_page(dc)) platform::end_document(dc);
  }
  platform::close_printer(dc);
}

// " Print All ": hardcopy of the window's whole text.
void print_all_button(TextWindow& w) {
  if (w.window != 0) hardcopy(w, platform::window_text(w.window));
}

// " Print Selected ": hardcopy of the selected part of the window's text.
void print_selected_button(TextWindow& w) {
  if (w.window == 0) return;
  const platform::TextSelection sel = platform::window_selection(w.window);
  const std::string text = platform::window_text(w.window);
  if (sel.first < sel.last) hardcopy(w, std::string_view(text).substr(sel.first, sel.last - sel.first));
}

// Text with a carriage return put before each line feed that has none.
std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

void AddPendingButton(std::string_view label, std::string_view tip, TextWindowButtonRoutine routine) {
  auto& pending = shell_state().pending_buttons;
  if (static_cast<int>(pending.size()) >= kMaxButtons) return;
  pending.push_back({std::string(label), std::string(tip), 0, routine});
}

void CreateMessageWindow(std::string_view title, int owner) {
  ShellState& shell = shell_state();
  std::string full = std::string(title) + "    Message";
  if (shell.message_window >= 0) {
    retitle(shell.text_windows[shell.message_window], std::move(full));
    return;
  }
  shell.message_window = create_record("Message", std::move(full), "MSGWIN", owner, true, 8);
}

void CreatePrintWindow(std::string_view title, int owner) {
  ShellState& shell = shell_state();
  std::string full = std::string(title) + "    Print";
  if (shell.print_window >= 0) {
    retitle(shell.text_windows[shell.print_window], std::move(full));
    return;
  }
  AddPendingButton(" Clear ", "Remove all text from window", clear_button);
  AddPendingButton(" Stop ", "Stop adding text to window", stop_button);
  AddPendingButton(" Print All ", "Hardcopy of all text", print_all_button);
  AddPendingButton(" Print Selected ", "Hardcopy of selected text", print_selected_button);
  shell.print_window = create_record("Print", std::move(full), "PRINTWIN", owner, false, 24);
}

void AppendWindowText(TextWindow& w, std::string_view text) {
  // A window the user closed is gone; it is made again below at its remembered place.
  if (w.window != 0 && !platform::window_exists(w.window)) {
    w.window = 0;
    w.shown = false;
  }
  if (w.window == 0) make_window(w);
  if (w.window == 0) return;
  if (!w.shown) {
    platform::show_window(w.window, platform::ShowState::Normal);
    w.shown = true;
  }

  std::string add = with_crlf(text);
  const std::size_t limit = static_cast<std::size_t>(std::max(w.text_limit, 0));
  const std::size_t length = platform::window_text_length(w.window);
  if (length > 0 && w.trim && limit <= add.size()) {
    platform::set_window_text(w.window, "");
  } else if (length > 0 && w.trim && length + add.size() > limit) {
    // Drop the oldest whole lines: up to the first line feed at or after the middle, again while the
    // new text still does not fit.
    std::string content = platform::window_text(w.window);
    while (!content.empty() && content.size() + add.size() > limit) {
      std::size_t lf = content.find('\n', content.size() / 2);
      content.erase(0, lf == std::string::npos ? content.size() : lf + 1);
    }
    platform::set_window_text(w.window, content);
  }
  // The text control keeps no more than its limit.
  platform::append_window_text(w.window, add);

  if (platform::window_state(w.window) == platform::ShowState::Hidden)
    platform::show_window(w.window, platform::ShowState::Normal);
}

void ArrangeTextWindows() {
  auto desk = platform::desktop_rect();
  platform::Rect desktop = desk ? *desk : platform::Rect{0, 0, 1024, kDesktopHeight};
  int bottom = desktop.bottom;
  for (auto& w : shell_state().text_windows) {
    if (w.window == 0) break;
    int width = w.columns * kCharWidth + kScrollBar + 2 * kFrame;
    int height = w.rows * kCharHeight + kScrollBar + 2 * kFrame + kCaption;
    platform::move_window(w.window, {desktop.left, bottom - height, desktop.left + width, bottom});
    bottom -= height;
  }
}

void ShowMessageBox(int kind, std::string_view text) {
  std::string_view caption;
  platform::BoxIcon icon = platform::BoxIcon::Stop;
  switch (kind) {
    case 100: caption = "Information"; icon = platform::BoxIcon::Information; break;
    case 101: caption = "Warning"; icon = platform::BoxIcon::Exclamation; break;
    case 102: caption = "Error"; icon = platform::BoxIcon::Stop; break;
    case 110: caption = "Help"; icon = platform::BoxIcon::Question; break;
    default: break;
  }
  std::string body = std::string(fixtext::trim_space(text)) + "\r\n";
  if (kind == 102) platform::beep(440, 100);
  platform::message_box(body, caption, icon, platform::BoxButtons::Ok);
}

bool DispatchTextWindowClick(int window, int button_id) {
  TextWindow* w = record_of(window);
  if (w == nullptr) return false;
  for (const auto& b : w->buttons) {
    if (b.id != button_id) continue;
    if (b.routine != nullptr) b.routine(*w);
    return true;
  }
  return false;
}

void ResetTextWindows() {
  ShellState& shell = shell_state();
  shell.message_window = -1;
  shell.print_window = -1;
  shell.print_stop = false;
  shell.text_windows.clear();
  shell.pending_buttons.clear();
  shell.text_class_failed = false;
}

}  // namespace korval
