// Headless window system.
//
// The program's windows, message boxes and message queue, kept in memory.
// Each window keeps its class, title, show state, owner, rectangle, text and
// buttons; a message box records its caption, text and icon and answers its
// default; a beep is recorded. Tests read all of it back and post clicks into
// the queue (button presses and hot keys), which the program only peeks at
// or takes from where it dispatches (graphic input, the abort test).
//
// Device windows of the screen driver also have a surface: an 8-bit raster
// (platform/raster.h) whose top-left part of the window's client size is
// what the window shows, in the colours of the display's palette. Input
// arrives in the same queue: button presses and releases, pointer moves,
// characters, function and special keys, close requests, size changes and
// exposures, each for a window and in client pixels (y down), beside clicks
// on buttons and hot keys. Dispatching a message hands it to its window's
// class handler (the class's window procedure).
//
// A real screen: when the build has Xlib and DISPLAY names a display server,
// each window with a surface is also a window of that server, which shows the
// surface (present_windows, and again on the server's expose events) and
// whose presses, releases, moves, keys, close requests and size changes come
// into the queue (wait_display_input). Without one the windows stay in memory.
//
// Printers stand in as well: the default printer is the "device" entry of
// section "windows" of the profile (win.ini, platform/osfacts.h), written as
// device name, driver and port separated by commas. A printer takes documents
// of pages of lines, each line under the one before it; every document is
// kept in memory and each start of a document, line, page end and end of a
// document is one event of the window log. A page holds the printable height
// (3300 pixels) divided by the line height of the printer's font (its height
// 46 plus external leading 4).
//
// When a person runs the program on a terminal (standard input and standard
// output both terminals), the terminal stands in for the screen: text added
// to a window of a class registered with echo (the message and print windows)
// and every message box are also written to standard output.
//
// Test seams, read from the environment once (and again after reset_windows):
//   KORVAL_TEST_FACTS "failclass=NAME" (a key of the facts seam of
//       platform/osfacts.h): registering the window class NAME fails;
//   KORVAL_WINDOW_LOG=path: every window event is appended to that file as
//       one line, so that whole runs of the program can be checked:
//         create <handle> <class> "<title>" <state>
//         title <handle> "<title>"
//         show <handle> <state>
//         text <handle> "<text added, line ends shown as \n>"
//         clear <handle>
//         button <handle> <id> "<label>"
//         box <caption> "<text>"
//         beep <hertz> <milliseconds>
//         destroy <handle>
//         class-failed <class>
//         document "<printer>" "<document name>"
//         line "<text>"
//         page <number>
//         page-failed <number>
//         end-document
//       Texts are quoted with '"'; inside them a line feed is written \n, a
//       carriage return \r, a backslash \\ and a quote \". A box with an
//       empty caption gives "box" and two blanks before its text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/raster.h"

namespace korval::platform {

// A window; 0 is no window. Handles are never reused within a run.
using WindowHandle = int;

// How a window is shown.
enum class ShowState { Hidden, Normal, Minimised, MinimisedNoActivate };

// Name of a show state as the window log writes it ("hidden", "normal", "minimised", "minimised-noactivate").
std::string_view show_state_name(ShowState state);

// A window's place on the desktop, in pixels.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A push button of a window.
struct Button {
  int id = 0;
  std::string label;
  std::string tip;
};

// Icons of message boxes (None: a box without icon).
enum class BoxIcon { None, Information, Exclamation, Stop, Question };

// Answers of message boxes.
enum class BoxAnswer { Ok, Yes, No, Cancel };

// Buttons of message boxes; the first button is the default answer.
enum class BoxButtons { Ok, YesNo, OkCancel };

// A message box as it was shown.
struct MessageBoxRecord {
  std::string caption;
  std::string text;
  BoxIcon icon = BoxIcon::Stop;
  BoxButtons buttons = BoxButtons::Ok;
  BoxAnswer answer = BoxAnswer::Ok;
};

// One waiting message of the queue.
struct QueuedMessage {
  enum class Kind {
    Click,        // a left button press on a button of a window: id the button's identifier
    HotKey,       // a hot key pressed in a window: id its identifier
    Press,        // a mouse button pressed: id 1 left, 2 right; x, y where
    Release,      // a mouse button released: as Press
    Move,         // the pointer moved to x, y
    Character,    // a typed character: id its code
    FunctionKey,  // function key id (1-16)
    SpecialKey,   // another key: id its key code (33-47: page up and down, end, home, the arrows,
                  // select, print, execute, print screen, insert, delete, help)
    Close,        // the user asked to close the window
    Resize,       // the window's client area became x by y pixels
    Expose,       // the window's contents were lost from the screen and must be painted again
  };
  Kind kind = Kind::Click;
  WindowHandle window = 0;
  int id = 0;
  int x = 0, y = 0;    // client pixels, y down (Resize: the new width and height)
  int modifiers = 0;   // held with it: 1 SHIFT, 2 CAPS LOCK, 4 CTRL, 8 ALT
  int buttons = 0;     // mouse buttons down after it: 1 left, 2 right
};

// A class's window procedure: handles a message dispatched to one of its windows.
using MessageHandler = void (*)(const QueuedMessage& message);

// Called when a window of the class is destroyed, while the window still
// exists (its rectangle can still be read): the class's destroy handling.
using DestroyHandler = void (*)(WindowHandle window);

// Registers a window class; false when the class cannot be registered (the
// test seam). Class names are compared without regard to case. A class
// registered with echo shows its windows' text on the terminal when the
// terminal stands in for the screen. Registering a class again succeeds and
// keeps the first echo choice and handlers.
bool register_window_class(std::string_view class_name, bool echo_text = false,
                           DestroyHandler on_destroy = nullptr, MessageHandler on_message = nullptr);

// True when the class is registered.
bool window_class_registered(std::string_view class_name);

// Creates a window of a registered class (0 when the class is not registered).
WindowHandle create_window(std::string_view class_name, std::string_view title, WindowHandle owner,
                           const Rect& rect, ShowState state);

// True while the window exists (not destroyed).
bool window_exists(WindowHandle window);

// Destroys the window, as when the user closes it: its class's destroy handler
// runs first; presses waiting for the window are dropped.
void destroy_window(WindowHandle window);

// Shows the window in the given state.
void show_window(WindowHandle window, ShowState state);

// The window's show state (Hidden for no window).
ShowState window_state(WindowHandle window);

// Sets the window's title.
void set_window_title(WindowHandle window, std::string_view title);

// The window's title (empty for no window).
std::string window_title(WindowHandle window);

// The window's class (empty for no window).
std::string window_class(WindowHandle window);

// The window's owner (0 for none).
WindowHandle window_owner(WindowHandle window);

// Moves the window (for a window with an owner, the rectangle is in the owner's client pixels).
void move_window(WindowHandle window, const Rect& rect);

// Makes owner the window's owner (0: none).
void set_window_owner(WindowHandle window, WindowHandle owner);

// The window's rectangle.
Rect window_rect(WindowHandle window);

// Appends text to the window's text (its edit control) as far as its limit
// lets it in; the whole text is echoed to the terminal.
void append_window_text(WindowHandle window, std::string_view text);

// Sets how many characters the window's text may hold (unlimited at creation).
void set_text_limit(WindowHandle window, std::size_t limit);

// Number of characters of the window's text.
std::size_t window_text_length(WindowHandle window);

// Replaces the window's text (logged as "clear", then "text" with the new
// content when it is not empty; not echoed).
void set_window_text(WindowHandle window, std::string_view text);

// The window's text.
std::string window_text(WindowHandle window);

// A selection of a window's text: characters first to last - 1 (first == last: nothing selected).
struct TextSelection {
  std::size_t first = 0, last = 0;
};

// Selects characters first to last - 1 of the window's text, as the user does (both are cut to
// the text's length, and swapped when last comes first).
void set_selection(WindowHandle window, std::size_t first, std::size_t last);

// The window's selection. Appended text leaves nothing selected at the end of the text; a
// replaced text leaves nothing selected at its start.
TextSelection window_selection(WindowHandle window);

// Adds a push button to the window.
void add_button(WindowHandle window, const Button& button);

// The window's buttons in the order they were added.
std::vector<Button> window_buttons(WindowHandle window);

// Posts a left button press on a button of a window into the queue (a user's
// click); ignored for a window that does not exist.
void post_click(WindowHandle window, int button_id);

// Posts a hot key pressed in a window into the queue; ignored for a window that does not exist.
void post_hot_key(WindowHandle window, int hot_key_id);

// Posts a message at the end of the queue; ignored for a window that does not exist.
void post_message(const QueuedMessage& message);

// The user made the window's client area width by height pixels: its rectangle keeps its top-left
// corner, and a Resize message is posted.
void user_resize(WindowHandle window, int width, int height);

// Hands the message to its window's class handler; nothing for a window without one.
void dispatch_message(const QueuedMessage& message);

// True when a press on that button of that window waits in the queue; the press stays there.
bool peek_click(WindowHandle window, int button_id);

// The oldest waiting message; it stays in the queue.
std::optional<QueuedMessage> peek_message();

// Takes the oldest waiting message from the queue.
std::optional<QueuedMessage> take_message();

// Shows a message box and returns its answer: the oldest queued answer (a
// user's choice, queued by a test or a script), else, for a YES/NO box while
// the terminal stands in for the screen, the answer typed there ("Y..." YES,
// "N..." NO, an empty line or the end of input the default), else its default
// (the first of its buttons).
BoxAnswer message_box(std::string_view text, std::string_view caption, BoxIcon icon, BoxButtons buttons);

// Queues the answer that the next message box gives.
void queue_box_answer(BoxAnswer answer);

// The message boxes shown so far, oldest first.
const std::vector<MessageBoxRecord>& message_boxes();

// The clipboard's text (empty when it holds none).
std::string clipboard_text();

// Puts text on the clipboard.
void set_clipboard_text(std::string_view text);

// ---- Surfaces and the real screen ----

// The window's surface; nullptr for a window without one.
Raster* window_surface(WindowHandle window);

// Gives the window a fresh surface of width x height pixels filled with index fill (a surface it
// had goes) and returns it; nullptr for a window that does not exist. The real screen shows it.
Raster* attach_surface(WindowHandle window, int width, int height, std::uint8_t fill);

// Notes that the window's surface changed: the real screen shows it at the next present_windows.
void surface_changed(WindowHandle window);

// The colours that the surfaces' indexes stand for; all black at the start.
const Palette& display_palette();
void set_display_palette(const Palette& palette);

// Shows every changed surface on the real screen (nothing without one).
void present_windows();

// True when windows with a surface are also shown on a display server.
bool display_connected();

// Waits for input from the display server, at most timeout_ms milliseconds (-1: as long as it
// takes), and queues what came; false at once without a display server.
bool wait_display_input(int timeout_ms);

// Reads one line typed on the terminal, without its line end; none at the end of its input.
std::optional<std::string> read_terminal_line();

// Sounds a beep (recorded only).
void beep(int hertz, int milliseconds);

// The beeps sounded so far, as (hertz, milliseconds).
const std::vector<std::pair<int, int>>& beeps();

// The desktop rectangle; none when it cannot be read (never, headless: 1024 x 768).
std::optional<Rect> desktop_rect();

// True when the terminal stands in for the screen.
bool terminal_is_screen();

// Shows a prompt on the terminal, without a line end, when the terminal stands in for the screen
// (the screen's command line, where the prompt of a read is shown).
void show_prompt(std::string_view prompt);

// Forces the terminal choice (tests); none returns to the detection.
void set_terminal_is_screen(std::optional<bool> on);

// The default printer of the profile.
struct PrinterName {
  std::string device, driver, port;
};

// The default printer: the "device" entry of section "windows" of win.ini, cut at commas into
// device, driver and port (blanks around each dropped; a fourth part and more are ignored); none
// unless all three are there and not empty.
std::optional<PrinterName> default_printer();

// A printer device, opened for one job; 0 is none.
using PrinterHandle = int;

// Opens the printer (never fails headless).
PrinterHandle open_printer(const PrinterName& printer);

// Printable page height of the printer, in pixels.
int printer_page_height(PrinterHandle printer);

// Height of the printer font plus its external leading, in pixels.
int printer_line_height(PrinterHandle printer);

// Starts a document of that name on the printer; its first page begins.
bool start_document(PrinterHandle printer, std::string_view name);

// Writes one line at the left edge of the current page, under the line before it.
void print_line(PrinterHandle printer, std::string_view text);

// Ends the current page and begins the next; false when the page end fails (the test seam), and
// the document is then left unfinished.
bool end_page(PrinterHandle printer);

// Ends the document: its last page was ended by end_page.
void end_document(PrinterHandle printer);

// Releases the printer.
void close_printer(PrinterHandle printer);

// A document as it was printed.
struct PrintedDocument {
  std::string printer;  // the device name
  std::string name;
  std::vector<std::vector<std::string>> pages;  // the ended pages and, when unfinished, the page in hand
  bool ended = false;                           // end_document reached it
};

// The documents printed so far, oldest first.
const std::vector<PrintedDocument>& printed_documents();

// Makes page end number `page` (from 1) of each following document fail (tests); none: no failure.
void set_failing_page_end(std::optional<int> page);

// Forgets every window, class, box, beep, waiting message, the clipboard,
// the palette, printer job and printed document, numbers windows from 1
// again, ends the page-end failure, returns the terminal choice to the
// detection, and reads the seams again (the display server too).
void reset_windows();

}  // namespace korval::platform
