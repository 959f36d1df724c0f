#include "platform/windows.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>

#include "platform/osfacts.h"

namespace korval::platform {

namespace {

// A registered window class.
struct WindowClass {
  std::string name;
  bool echo = false;
  DestroyHandler on_destroy = nullptr;
};

// A window while it exists.
struct Window {
  std::string class_name;
  bool echo = false;
  DestroyHandler on_destroy = nullptr;
  std::string title;
  ShowState state = ShowState::Hidden;
  WindowHandle owner = 0;
  Rect rect;
  std::string text;
  std::size_t text_limit = std::string::npos;  // characters the text may hold
  std::vector<Button> buttons;
};

// The module's state: classes, windows, boxes, beeps, the queue and the seams.
struct WindowSystem {
  bool seams_read = false;
  std::optional<std::string> failing_class;
  std::FILE* log = nullptr;
  std::vector<WindowClass> classes;
  std::map<WindowHandle, Window> windows;
  WindowHandle next_handle = 1;
  std::vector<MessageBoxRecord> boxes;
  std::vector<std::pair<int, int>> beeps;
  std::deque<QueuedMessage> queue;
  std::deque<BoxAnswer> answers;  // answers queued for the next message boxes
  std::optional<bool> terminal_forced;
};

WindowSystem sys;


// Reads the failing class and opens the window log, once until the next reset.
void read_seams() {
  if (sys.seams_read) return;
  sys.seams_read = true;
  sys.failing_class = failing_window_class();
  if (auto path = env("KORVAL_WINDOW_LOG"); path && !path->empty()) sys.log = std::fopen(path->c_str(), "a");
}

// Text in quotes for the window log, with line ends, backslashes and quotes escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

// Appends one event line to the window log and flushes it at once.
void log_event(const std::string& line) {
  read_seams();
  if (sys.log == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), sys.log);
  std::fputc('\n', sys.log);
  std::fflush(sys.log);
}

// Writes text to standard output as whole lines, without carriage returns.
void echo_lines(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  if (out.empty()) return;
  if (out.back() != '\n') out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

WindowClass* find_class(std::string_view name) {
  for (auto& c : sys.classes)
    if (same_name(c.name, name)) return &c;
  return nullptr;
}

Window* find_window(WindowHandle window) {
  auto it = sys.windows.find(window);
  return it == sys.windows.end() ? nullptr : &it->second;
}

}  // namespace

std::string_view show_state_name(ShowState state) {
  switch (state) {
    case ShowState::Hidden: return "hidden";
    case ShowState::Normal: return "normal";
    case ShowState::Minimised: return "minimised";
    case ShowState::MinimisedNoActivate: return "minimised-noactivate";
  }
  return "hidden";
}

bool register_window_class(std::string_view class_name, bool echo_text, DestroyHandler on_destroy) {
  read_seams();
  if (sys.failing_class && same_name(*sys.failing_class, class_name)) {
    log_event("class-failed " + std::string(class_name));
    return false;
  }
  if (find_class(class_name) == nullptr) sys.classes.push_back({std::string(class_name), echo_text, on_destroy});
  return true;
}

bool window_class_registered(std::string_view class_name) {
  return find_class(class_name) != nullptr;
}

WindowHandle create_window(std::string_view class_name, std::string_view title, WindowHandle owner,
                           const Rect& rect, ShowState state) {
  const WindowClass* cls = find_class(class_name);
  if (cls == nullptr) return 0;
  WindowHandle handle = sys.next_handle++;
  Window& w = sys.windows[handle];
  w.class_name = cls->name;
  w.echo = cls->echo;
  w.on_destroy = cls->on_destroy;
  w.title = std::string(title);
  w.state = state;
  w.owner = owner;
  w.rect = rect;
  log_event("create " + std::to_string(handle) + " " + w.class_name + " " + quoted(w.title) + " " +
            std::string(show_state_name(state)));
  return handle;
}

bool window_exists(WindowHandle window) {
  return find_window(window) != nullptr;
}

void destroy_window(WindowHandle window) {
  const Window* w = find_window(window);
  if (w == nullptr) return;
  if (w->on_destroy != nullptr) w->on_destroy(window);
  sys.windows.erase(window);
  // Messages for a window that is gone are dropped with it.
  std::erase_if(sys.queue, [window](const QueuedMessage& c) { return c.window == window; });
  log_event("destroy " + std::to_string(window));
}

void show_window(WindowHandle window, ShowState state) {
  Window* w = find_window(window);
  if (w == nullptr) return;
  w->state = state;
  log_event("show " + std::to_string(window) + " " + std::string(show_state_name(state)));
}

ShowState window_state(WindowHandle window) {
  const Window* w = find_window(window);
  return w ? w->state : ShowState::Hidden;
}

void set_window_title(WindowHandle window, std::string_view title) {
  Window* w = find_window(window);
  if (w == nullptr) return;
  w->title = std::string(title);
  log_event("title " + std::to_string(window) + " " + quoted(w->title));
}

std::string window_title(WindowHandle window) {
  const Window* w = find_window(window);
  return w ? w->title : std::string();
}

std::string window_class(WindowHandle window) {
  const Window* w = find_window(window);
  return w ? w->class_name : std::string();
}

WindowHandle window_owner(WindowHandle window) {
  const Window* w = find_window(window);
  return w ? w->owner : 0;
}

void move_window(WindowHandle window, const Rect& rect) {
  if (Window* w = find_window(window)) w->rect = rect;
}

Rect window_rect(WindowHandle window) {
  const Window* w = find_window(window);
  return w ? w->rect : Rect{};
}

void append_window_text(WindowHandle window, std::string_view text) {
  Window* w = find_window(window);
  if (w == nullptr || text.empty()) return;
  // The terminal shows every line; the window keeps what its limit lets in.
  if (w->echo && terminal_is_screen()) echo_lines(text);
  std::size_t room = w->text.size() < w->text_limit ? w->text_limit - w->text.size() : 0;
  std::string_view kept = text.substr(0, std::min(room, text.size()));
  if (kept.empty()) return;
  w->text += kept;
  log_event("text " + std::to_string(window) + " " + quoted(kept));
}

void set_text_limit(WindowHandle window, std::size_t limit) {
  if (Window* w = find_window(window)) w->text_limit = limit;
}

std::size_t window_text_length(WindowHandle window) {
  const Window* w = find_window(window);
  return w ? w->text.size() : 0;
}

void set_window_text(WindowHandle window, std::string_view text) {
  Window* w = find_window(window);
  if (w == nullptr) return;
  w->text = std::string(text);
  log_event("clear " + std::to_string(window));
  if (!text.empty()) log_event("text " + std::to_string(window) + " " + quoted(text));
}

std::string window_text(WindowHandle window) {
  const Window* w = find_window(window);
  return w ? w->text : std::string();
}

void add_button(WindowHandle window, const Button& button) {
  Window* w = find_window(window);
  if (w == nullptr) return;
  w->buttons.push_back(button);
  log_event("button " + std::to_string(window) + " " + std::to_string(button.id) + " " + quoted(button.label));
}

std::vector<Button> window_buttons(WindowHandle window) {
  const Window* w = find_window(window);
  return w ? w->buttons : std::vector<Button>{};
}

void post_click(WindowHandle window, int button_id) {
  if (find_window(window) == nullptr) return;
  sys.queue.push_back({QueuedMessage::Kind::Click, window, button_id});
}

void post_hot_key(WindowHandle window, int hot_key_id) {
  if (find_window(window) == nullptr) return;
  sys.queue.push_back({QueuedMessage::Kind::HotKey, window, hot_key_id});
}

bool peek_click(WindowHandle window, int button_id) {
  for (const auto& c : sys.queue)
    if (c.kind == QueuedMessage::Kind::Click && c.window == window && c.id == button_id) return true;
  return false;
}

std::optional<QueuedMessage> peek_message() {
  if (sys.queue.empty()) return std::nullopt;
  return sys.queue.front();
}

std::optional<QueuedMessage> take_message() {
  if (sys.queue.empty()) return std::nullopt;
  QueuedMessage c = sys.queue.front();
  sys.queue.pop_front();
  return c;
}

void queue_box_answer(BoxAnswer answer) {
  sys.answers.push_back(answer);
}

BoxAnswer message_box(std::string_view text, std::string_view caption, BoxIcon icon, BoxButtons buttons) {
  BoxAnswer answer = buttons == BoxButtons::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
  if (!sys.answers.empty()) {
    answer = sys.answers.front();
    sys.answers.pop_front();
  }
  sys.boxes.push_back({std::string(caption), std::string(text), icon, buttons, answer});
  log_event("box " + std::string(caption) + " " + quoted(text));
  if (terminal_is_screen()) echo_lines(std::string(caption) + ": " + std::string(text));
  return answer;
}

const std::vector<MessageBoxRecord>& message_boxes() {
  return sys.boxes;
}

void beep(int hertz, int milliseconds) {
  sys.beeps.emplace_back(hertz, milliseconds);
  log_event("beep " + std::to_string(hertz) + " " + std::to_string(milliseconds));
}

const std::vector<std::pair<int, int>>& beeps() {
  return sys.beeps;
}

std::optional<Rect> desktop_rect() {
  return Rect{0, 0, 1024, 768};
}

bool terminal_is_screen() {
  if (sys.terminal_forced) return *sys.terminal_forced;
  return isatty(0) != 0 && isatty(1) != 0;
}

void set_terminal_is_screen(std::optional<bool> on) {
  sys.terminal_forced = on;
}

void reset_windows() {
  if (sys.log != nullptr) std::fclose(sys.log);
  sys = WindowSystem{};
}

}  // namespace korval::platform
