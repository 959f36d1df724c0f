/*
 * Keeps windows, message boxes, queued input, the clipboard and printer jobs in one record, sys,
 * which the functions look up by handle and change in place. A class must be registered before its
 * windows can be created, and a window call with an unknown handle changes nothing or gives an
 * empty result. Input waits in one queue until take_message removes it, and reaches a class
 * handler through dispatch_message. Drawing runs from attach_surface through surface_changed to
 * present_windows, which paints what is marked. Printing needs open_printer, start_document,
 * print_line and end_page as often as needed, then end_document. Many of these calls also write an
 * event through log_event.
 */
#include "platform/windows.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>

#include "platform/osfacts.h"
#include "platform/screen.h"

namespace korval::platform {

namespace {

// A registered window class.
struct WindowClass {
  std::string name;
  bool echo = false;
  DestroyHandler on_destroy = nullptr;
  MessageHandler on_message = nullptr;
};

// A window while it exists.
struct Window {
  // The class's name, echo choice and handlers are copied in at creation, so a window needs no
  // pointer into the class list, whose elements move when it grows.
  std::string class_name;
  bool echo = false;
  DestroyHandler on_destroy = nullptr;
  MessageHandler on_message = nullptr;
  std::string title;
  ShowState state = ShowState::Hidden;
  WindowHandle owner = 0;
  Rect rect;
  std::string text;
  std::size_t text_limit = std::string::npos;  // characters the text may hold
  TextSelection selection;
  std::vector<Button> buttons;
  std::optional<Raster> surface;  // what a device window shows
  // Set by attach_surface, surface_changed and a palette change; cleared by present_windows.
  bool changed = false;           // its surface changed since the real screen last showed it
};

// A printer opened for a job, and the document it prints (an index into the documents).
struct PrinterJob {
  std::string device;
  // An index rather than a pointer, because the vector of documents may move its elements when
  // another document starts.
  int document = -1;  // none started yet
  int pages_ended = 0;
};

// Headless printer metrics: an 11-inch page at 300 dots per inch, a 46-pixel font with 4 pixels
// of external leading.
constexpr int kPrinterPageHeight = 3300;
constexpr int kPrinterFontHeight = 46;
constexpr int kPrinterLeading = 4;

// The module's state: classes, windows, boxes, beeps, the queue and the seams.
struct WindowSystem {
  // Set on the first read, so that the log file is not opened again for each event.
  bool seams_read = false;
  std::optional<std::string> failing_class;
  std::FILE* log = nullptr;
  std::vector<WindowClass> classes;
  std::map<WindowHandle, Window> windows;
  // Counts up from 1, since 0 means no window, and does not go back when a window is destroyed, so
  // an old handle cannot reach a newer window.
  WindowHandle next_handle = 1;
  std::vector<MessageBoxRecord> boxes;
  std::vector<std::pair<int, int>> beeps;
  std::deque<QueuedMessage> queue;
  std::deque<BoxAnswer> answers;  // answers queued for the next message boxes
  // Without a value terminal_is_screen asks the system; with one, that value wins.
  std::optional<bool> terminal_forced;
  std::map<PrinterHandle, PrinterJob> printers;
  PrinterHandle next_printer = 1;
  std::vector<PrintedDocument> documents;
  std::optional<int> failing_page_end;
  std::string clipboard;
  Palette palette{};
};

// The single instance behind every function here. Nothing locks it, so calls from several threads
// at once would race.
WindowSystem sys;


// Reads the failing class and opens the window log, once until the next reset.
void read_seams() {
  if (sys.seams_read) return;
  sys.seams_read = true;
  sys.failing_class = failing_window_class();
  // Opened for appending, so events of earlier runs stay. If the file cannot be opened, log stays
  // null and log_event drops its lines.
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
  // Flushed for each event, so another reader of the file sees it at once and the lines written so
  // far survive an abnormal end of the program.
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

// The pointer leads into a vector, so it is good until the next class is registered.
WindowClass* find_class(std::string_view name) {
  for (auto& c : sys.classes)
    if (same_name(c.name, name)) return &c;
  return nullptr;
}

// The pointer stays good while other windows are created or destroyed, since a map does not move
// its elements; it ends when this window is destroyed or reset_windows runs.
Window* find_window(WindowHandle window) {
  auto it = sys.windows.find(window);
  return it == sys.windows.end() ? nullptr : &it->second;
}

// The document that the printer is printing; none before start_document or after end_document.
PrintedDocument* document_of(PrinterHandle printer) {
  auto it = sys.printers.find(printer);
  if (it == sys.printers.end() || it->second.document < 0) return nullptr;
  PrintedDocument& d = sys.documents[static_cast<std::size_t>(it->second.document)];
  return d.ended ? nullptr : &d;
}

// Text without the blanks and tabs around it.
std::string_view strip_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string_view show_state_name(ShowState state) {
  switch (state) {
    case ShowState::Hidden: return "hidden";
    case ShowState::Normal: return "normal";
    case ShowState::Minimised: return "minimised";
    case ShowState::MinimisedNoActivate: return "minimised-noactivate";
  }
  // Reached for a value outside the four enumerators, which the log then shows as hidden.
  return "hidden";
}

bool register_window_class(std::string_view class_name, bool echo_text, DestroyHandler on_destroy,
                           MessageHandler on_message) {
  read_seams();
  // Tested before the class list, so the failing class is refused at each attempt and is not
  // added.
  if (sys.failing_class && same_name(*sys.failing_class, class_name)) {
    log_event("class-failed " + std::string(class_name));
    return false;
  }
  if (find_class(class_name) == nullptr)
    sys.classes.push_back({std::string(class_name), echo_text, on_destroy, on_message});
  return true;
}

bool window_class_registered(std::string_view class_name) {
  return find_class(class_name) != nullptr;
}

WindowHandle create_window(std::string_view class_name, std::string_view title, WindowHandle owner,
                           const Rect& rect, ShowState state) {
  const WindowClass* cls = find_class(class_name);
  if (cls == nullptr) return 0;
  // Taken after the class check, so a failed creation uses up no number.
  WindowHandle handle = sys.next_handle++;
  // Only the record in memory is made here; a window of the display server comes with
  // attach_surface.
  Window& w = sys.windows[handle];
  w.class_name = cls->name;
  w.echo = cls->echo;
  w.on_destroy = cls->on_destroy;
  w.on_message = cls->on_message;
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

// Windows owned by this one are not destroyed with it; they keep its handle as their owner.
void destroy_window(WindowHandle window) {
  const Window* w = find_window(window);
  if (w == nullptr) return;
  // Runs while the window is still in the map, so the handler can read its title or rectangle.
  // Messages it posts to this window are dropped with the others below, and events it logs come
  // before the destroy line.
  if (w->on_destroy != nullptr) w->on_destroy(window);
  if (w->surface) screen::destroy(window);
  sys.windows.erase(window);
  // Messages for a window that is gone are dropped with it.
  std::erase_if(sys.queue, [window](const QueuedMessage& c) { return c.window == window; });
  log_event("destroy " + std::to_string(window));
}

void show_window(WindowHandle window, ShowState state) {
  Window* w = find_window(window);
  if (w == nullptr) return;
  w->state = state;
  // On the display server a window is either visible or not: both minimised states hide it, like
  // Hidden, while w->state keeps the exact one.
  if (w->surface) screen::show(window, state == ShowState::Normal);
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
  if (w->surface) screen::title(window, w->title);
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
  Window* w = find_window(window);
  if (w == nullptr) return;
  w->rect = rect;
  if (w->surface) screen::place(window, rect);
}

void set_window_owner(WindowHandle window, WindowHandle owner) {
  if (Window* w = find_window(window)) w->owner = owner;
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
  // The comparison comes first because the subtraction is unsigned: a text already longer than its
  // limit, as after a lowered limit, would otherwise wrap round to a huge room. With a limit of 10
  // and 8 characters held, adding 5 keeps the first 2.
  std::size_t room = w->text.size() < w->text_limit ? w->text_limit - w->text.size() : 0;
  std::string_view kept = text.substr(0, std::min(room, text.size()));
  // When nothing fits, the selection stays as it was and no event is logged, though the terminal
  // may have shown the text.
  if (kept.empty()) return;
  w->text += kept;
  w->selection = {w->text.size(), w->text.size()};
  log_event("text " + std::to_string(window) + " " + quoted(kept));
}

void set_text_limit(WindowHandle window, std::size_t limit) {
  // Holds for later appends; text already in the window is not cut.
  if (Window* w = find_window(window)) w->text_limit = limit;
}

std::size_t window_text_length(WindowHandle window) {
  const Window* w = find_window(window);
  return w ? w->text.size() : 0;
}

void set_window_text(WindowHandle window, std::string_view text) {
  Window* w = find_window(window);
  if (w == nullptr) return;
  // The text limit is not applied here; it governs append_window_text alone.
  w->text = std::string(text);
  w->selection = {};
  log_event("clear " + std::to_string(window));
  if (!text.empty()) log_event("text " + std::to_string(window) + " " + quoted(text));
}

std::string window_text(WindowHandle window) {
  const Window* w = find_window(window);
  return w ? w->text : std::string();
}

void set_selection(WindowHandle window, std::size_t first, std::size_t last) {
  Window* w = find_window(window);
  if (w == nullptr) return;
  // Both ends are cut before they are compared: in a text of 5 characters, 9 and 2 become 5 and 2,
  // then 2 and 5. The stored selection thus lies within the text with first not above last.
  first = std::min(first, w->text.size());
  last = std::min(last, w->text.size());
  if (last < first) std::swap(first, last);
  w->selection = {first, last};
}

TextSelection window_selection(WindowHandle window) {
  const Window* w = find_window(window);
  return w ? w->selection : TextSelection{};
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
  // The remaining fields keep their defaults, so a click carries no position, modifiers or mouse
  // buttons.
  sys.queue.push_back({QueuedMessage::Kind::Click, window, button_id});
}

void post_hot_key(WindowHandle window, int hot_key_id) {
  if (find_window(window) == nullptr) return;
  sys.queue.push_back({QueuedMessage::Kind::HotKey, window, hot_key_id});
}

// Searches the whole queue, not just its front, so a press is found behind other waiting messages
// and the order of the queue is kept.
bool peek_click(WindowHandle window, int button_id) {
  for (const auto& c : sys.queue)
    if (c.kind == QueuedMessage::Kind::Click && c.window == window && c.id == button_id) return true;
  return false;
}

void post_message(const QueuedMessage& message) {
  if (find_window(message.window) == nullptr) return;
  sys.queue.push_back(message);
}

void user_resize(WindowHandle window, int width, int height) {
  Window* w = find_window(window);
  if (w == nullptr) return;
  // The rectangle changes before the message is queued, so window_rect already gives the new size
  // when a handler sees the Resize. With left 10 and width 300, right becomes 310.
  w->rect.right = w->rect.left + width;
  w->rect.bottom = w->rect.top + height;
  QueuedMessage m;
  m.kind = QueuedMessage::Kind::Resize;
  m.window = window;
  m.x = width;
  m.y = height;
  sys.queue.push_back(m);
}

// Does not touch the queue: a caller takes a message first, then passes it here. A message whose
// window has gone meanwhile is ignored.
void dispatch_message(const QueuedMessage& message) {
  const Window* w = find_window(message.window);
  if (w != nullptr && w->on_message != nullptr) w->on_message(message);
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
  // The default: Yes for a YES/NO box, Ok for the other two kinds.
  BoxAnswer answer = buttons == BoxButtons::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
  bool asked = false;
  if (!sys.answers.empty()) {
    // Used as queued, without a check against the buttons of this box, and before the terminal is
    // asked.
    answer = sys.answers.front();
    sys.answers.pop_front();
  } else if (buttons == BoxButtons::YesNo && terminal_is_screen()) {
    // The terminal asks the question and takes the typed answer.
    show_prompt(std::string(caption) + ": " + std::string(text) + " (YES/NO)? ");
    // The prompt has already shown caption and text, so the echo further down is skipped.
    asked = true;
    if (std::optional<std::string> typed = read_terminal_line()) {
      std::string_view t = strip_blanks(*typed);
      // Only a first letter N or n changes the answer: " no" gives No, while "maybe", an empty
      // line and the end of input leave Yes.
      if (!t.empty() && (t.front() == 'N' || t.front() == 'n')) answer = BoxAnswer::No;
    }
  }
  sys.boxes.push_back({std::string(caption), std::string(text), icon, buttons, answer});
  log_event("box " + std::string(caption) + " " + quoted(text));
  if (terminal_is_screen() && !asked) echo_lines(std::string(caption) + ": " + std::string(text));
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

std::string clipboard_text() {
  return sys.clipboard;
}

void set_clipboard_text(std::string_view text) {
  sys.clipboard = std::string(text);
}

Raster* window_surface(WindowHandle window) {
  Window* w = find_window(window);
  // The raster lives inside the window's record, so the pointer ends with the window and callers
  // should not keep it beyond that.
  return w != nullptr && w->surface ? &*w->surface : nullptr;
}

Raster* attach_surface(WindowHandle window, int width, int height, std::uint8_t fill) {
  Window* w = find_window(window);
  if (w == nullptr) return nullptr;
  // Read before emplace, which always leaves a surface behind. A window that already had one keeps
  // its window on the display server and just gets new pixels to show.
  const bool shown = w->surface.has_value();
  w->surface.emplace(width, height, fill);
  w->changed = true;
  if (!shown && screen::connect())
    screen::create(window, w->owner, w->rect, w->title, w->state == ShowState::Normal);
  return &*w->surface;
}

void surface_changed(WindowHandle window) {
  if (Window* w = find_window(window)) w->changed = true;
}

const Palette& display_palette() {
  return sys.palette;
}

void set_display_palette(const Palette& palette) {
  // An equal palette returns early, which spares repainting every surface.
  if (palette == sys.palette) return;
  sys.palette = palette;
  // Surfaces hold palette indexes, so their pixels need no change, but what the real screen shows
  // was painted with the old colours.
  for (auto& [handle, w] : sys.windows)
    if (w.surface) w.changed = true;
}

void present_windows() {
  // Returns before any mark is cleared, so without a display server the changes stay noted.
  if (!screen::connect()) return;
  for (auto& [handle, w] : sys.windows) {
    if (!w.surface || !w.changed) continue;
    w.changed = false;
    // The size passed is the window's, taken from its rectangle, and may differ from the raster's.
    screen::paint(handle, *w.surface, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top, sys.palette);
  }
}

bool display_connected() {
  return screen::connect();
}

bool wait_display_input(int timeout_ms) {
  if (!screen::connect()) return false;
  // Paints first, so the user sees the current picture while the program waits, perhaps without a
  // time limit.
  present_windows();
  return screen::wait(timeout_ms);
}

std::optional<std::string> read_terminal_line() {
  char* line = nullptr;
  std::size_t room = 0;
  // getline allocates the buffer, and it must be freed even when the read fails; both ways out do
  // so.
  const ssize_t got = getline(&line, &room, stdin);
  if (got < 0) {
    std::free(line);
    return std::nullopt;
  }
  std::string text(line, static_cast<std::size_t>(got));
  std::free(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::optional<Rect> desktop_rect() {
  return Rect{0, 0, 1024, 768};
}

bool terminal_is_screen() {
  if (sys.terminal_forced) return *sys.terminal_forced;
  // Both ends must be terminals: with output redirected to a file, no box or window text is echoed
  // and no question is asked.
  return isatty(0) != 0 && isatty(1) != 0;
}

void show_prompt(std::string_view prompt) {
  if (!terminal_is_screen() || prompt.empty()) return;
  std::fwrite(prompt.data(), 1, prompt.size(), stdout);
  std::fflush(stdout);
}

void set_terminal_is_screen(std::optional<bool> on) {
  sys.terminal_forced = on;
}

std::optional<PrinterName> default_printer() {
  std::string entry = profile_string("win.ini", "windows", "device", "");
  std::vector<std::string> parts;
  std::string_view rest = entry;
  // Stops after three parts, or at the last one when there is no further comma. "Laser, drv
  // ,LPT1:,x" gives Laser, drv and LPT1:, while "Laser,drv" ends with two parts and so gives no
  // printer.
  while (parts.size() < 3) {
    std::size_t comma = rest.find(',');
    parts.emplace_back(strip_blanks(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (parts.size() < 3 || std::ranges::any_of(parts, [](const std::string& p) { return p.empty(); }))
    return std::nullopt;
  return PrinterName{parts[0], parts[1], parts[2]};
}

PrinterHandle open_printer(const PrinterName& printer) {
  PrinterHandle handle = sys.next_printer++;
  // No document belongs to the job yet, so lines printed before start_document are dropped.
  sys.printers[handle] = PrinterJob{printer.device, -1, 0};
  return handle;
}

int printer_page_height(PrinterHandle) {
  return kPrinterPageHeight;
}

// 46 + 4 = 50 pixels, so 3300 / 50 = 66 lines fit on a page. print_line does not count them: the
// caller must call end_page when the page is full.
int printer_line_height(PrinterHandle) {
  return kPrinterFontHeight + kPrinterLeading;
}

bool start_document(PrinterHandle printer, std::string_view name) {
  auto it = sys.printers.find(printer);
  if (it == sys.printers.end()) return false;
  PrintedDocument& d = sys.documents.emplace_back();
  d.printer = it->second.device;
  d.name = std::string(name);
  // print_line writes to the last page, so an open document must have at least one.
  d.pages.emplace_back();
  it->second.document = static_cast<int>(sys.documents.size()) - 1;
  // Page numbers start again with each document, and so does the count that the failing page end
  // is compared with.
  it->second.pages_ended = 0;
  log_event("document " + quoted(d.printer) + " " + quoted(d.name));
  return true;
}

void print_line(PrinterHandle printer, std::string_view text) {
  PrintedDocument* d = document_of(printer);
  if (d == nullptr) return;
  d->pages.back().emplace_back(text);
  log_event("line " + quoted(text));
}

bool end_page(PrinterHandle printer) {
  PrintedDocument* d = document_of(printer);
  if (d == nullptr) return false;
  // The entry surely exists, since document_of found the printer; the index operator adds nothing
  // here.
  PrinterJob& job = sys.printers[printer];
  // The first page end is number 1, so a failing page end of 2 lets one page through and loses the
  // job at the second.
  const int number = job.pages_ended + 1;
  if (sys.failing_page_end && *sys.failing_page_end == number) {
    log_event("page-failed " + std::to_string(number));
    // From here on print_line, end_page and end_document do nothing for this printer until it
    // starts another document.
    job.document = -1;  // the job is lost: the document stays unfinished
    return false;
  }
  job.pages_ended = number;
  log_event("page " + std::to_string(number));
  d->pages.emplace_back();
  return true;
}

void end_document(PrinterHandle printer) {
  PrintedDocument* d = document_of(printer);
  if (d == nullptr) return;
  // The page begun by the last page end holds nothing: it was never printed.
  if (d->pages.size() > 1 && d->pages.back().empty()) d->pages.pop_back();
  // document_of no longer returns the document, so later lines cannot be added to it.
  d->ended = true;
  log_event("end-document");
}

void close_printer(PrinterHandle printer) {
  // Removes the job alone; its documents stay readable through printed_documents.
  sys.printers.erase(printer);
}

const std::vector<PrintedDocument>& printed_documents() {
  return sys.documents;
}

void set_failing_page_end(std::optional<int> page) {
  sys.failing_page_end = page;
}

void reset_windows() {
  // Closed before the record is replaced, as the assignment would lose the only pointer to the
  // file.
  if (sys.log != nullptr) std::fclose(sys.log);
  screen::disconnect();
  // Clears seams_read too, so the next event or registration reads the seams afresh. The windows
  // go without their destroy handlers or destroy events, and surface pointers handed out earlier
  // are no longer good.
  sys = WindowSystem{};
}

}  // namespace korval::platform
