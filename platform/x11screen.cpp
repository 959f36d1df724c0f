// The real screen over Xlib: every window with a surface is also a window of
// the display server that DISPLAY names, painted from the surface through a
// true-colour image of the palette's colours, and its input comes into the
// window system's queue. The server's errors (a window it destroyed with its
// parent, say) are ignored: the windows here only mirror the window system's.
// The window system's headers come first: Xlib's macros (None, Window ...) would clash with them.
#include "platform/screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace korval::platform::screen {

namespace {

// The connection, the server windows by handle and back, and the image buffer.
struct Connection {
  // Set by the first connect() whatever its outcome, so a missing display is not looked for on
  // each call; disconnect() clears it again.
  bool tried = false;
  Display* display = nullptr;
  Atom protocols = 0;
  Atom delete_window = 0;
  // This map and handles are inverses of each other: create() fills both and destroy() empties
  // both. Both hold nothing while there is no connection, so a handle found here also means that
  // display is not null.
  std::map<WindowHandle, ::Window> windows;
  std::map<::Window, WindowHandle> handles;
  // Kept between paints so that its memory is reused; each paint() resizes it and writes every
  // pixel anew.
  std::vector<std::uint32_t> pixels;
};

Connection conn;

int ignore_errors(Display*, XErrorEvent*) {
  // Xlib's own handler would print the error and end the process. Xlib does not use the value
  // returned here.
  return 0;
}

WindowHandle handle_of(::Window id) {
  // Zero stands for a window that is not, or no longer, in the map; translate() drops the events
  // of such windows.
  auto it = conn.handles.find(id);
  return it == conn.handles.end() ? 0 : it->second;
}

// The modifier bits of the queue from an event's state.
int modifiers_of(unsigned state) {
  // Shift and Control held together give 1 | 4 = 5.
  return ((state & ShiftMask) != 0 ? 1 : 0) | ((state & LockMask) != 0 ? 2 : 0) |
         ((state & ControlMask) != 0 ? 4 : 0) | ((state & Mod1Mask) != 0 ? 8 : 0);
}

// The queue's buttons (1 left, 2 right) held in an event's state.
int buttons_of(unsigned state) {
  return ((state & Button1Mask) != 0 ? 1 : 0) | ((state & Button3Mask) != 0 ? 2 : 0);
}

// The queue's button of a server button: 1 the left, 2 the right, 0 any other.
int button_of(unsigned button) {
  // The middle button and the wheel, which the server reports as buttons 4 and 5, give 0 and are
  // dropped by translate().
  return button == Button1 ? 1 : button == Button3 ? 2 : 0;
}

// A colour component of 8 bits in the place of a true-colour mask.
std::uint32_t component(std::uint8_t value, unsigned long mask) {
  // An empty mask would make countr_zero return the full width of the type, and a shift that wide
  // is undefined.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  // The value is scaled to the width of the mask, then moved to its lowest bit. With mask 0xFF0000
  // the shift is 16 and the width 8, so 0x80 becomes 0x800000; with a mask of 5 bits 255 is first
  // cut to 255 >> 3 = 31.
  const std::uint32_t v = bits >= 8 ? static_cast<std::uint32_t>(value) << (bits - 8) : value >> (8 - bits);
  return v << shift;
}

// The key code of the queue for a special key, 0 for none.
int special_key(KeySym key) {
  switch (key) {
    case XK_Page_Up: return 33;
    case XK_Page_Down: return 34;
    case XK_End: return 35;
    case XK_Home: return 36;
    case XK_Left: return 37;
    case XK_Up: return 38;
    case XK_Right: return 39;
    case XK_Down: return 40;
    case XK_Select: return 41;
    case XK_Print: return 42;
    case XK_Execute: return 43;
    case XK_Sys_Req: return 44;
    case XK_Insert: return 45;
    case XK_Delete: return 46;
    case XK_Help: return 47;
    default: return 0;
  }
}

void post(QueuedMessage::Kind kind, WindowHandle window, int id, int x, int y, int modifiers, int buttons) {
  QueuedMessage m;
  m.kind = kind;
  m.window = window;
  m.id = id;
  m.x = x;
  m.y = y;
  m.modifiers = modifiers;
  m.buttons = buttons;
  post_message(m);
}

// Queues the input an event brings; paints what an exposure asks for.
void translate(XEvent& e) {
  // Events can still be waiting for a window that destroy() has already taken out of the maps.
  const WindowHandle w = handle_of(e.xany.window);
  if (w == 0) return;
  switch (e.type) {
    case Expose:
      // The count tells how many more exposures of the same window follow. As the whole surface is
      // painted, waiting for the last one (count 0) paints once instead of once for each uncovered
      // rectangle.
      if (e.xexpose.count == 0)
        if (const Raster* surface = window_surface(w)) {
          const Rect r = window_rect(w);
          paint(w, *surface, r.right - r.left, r.bottom - r.top, display_palette());
        }
      break;
    case ButtonPress:
    case ButtonRelease: {
      const int button = button_of(e.xbutton.button);
      if (button == 0) break;
      // The server's state is that from just before the event, so the button itself is added on a
      // press and removed on a release. Pressing the left with the right held gives 2 | 1 = 3;
      // releasing it again gives 3 & ~1 = 2.
      int held = buttons_of(e.xbutton.state);
      held = e.type == ButtonPress ? held | button : held & ~button;
      post(e.type == ButtonPress ? QueuedMessage::Kind::Press : QueuedMessage::Kind::Release, w, button,
           e.xbutton.x, e.xbutton.y, modifiers_of(e.xbutton.state), held);
      break;
    }
    case MotionNotify:
      post(QueuedMessage::Kind::Move, w, 0, e.xmotion.x, e.xmotion.y, modifiers_of(e.xmotion.state),
           buttons_of(e.xmotion.state));
      break;
    case KeyPress: {
      char text[16];
      KeySym key = 0;
      // The text is not ended by a zero; n alone tells how many bytes of it count. A modifier key
      // by itself gives n = 0 and so queues nothing.
      const int n = XLookupString(&e.xkey, text, sizeof text, &key, nullptr);
      const int modifiers = modifiers_of(e.xkey.state);
      // Function and special keys are tested before the text, since Delete also yields the byte
      // 127 and would otherwise be queued as a character. The F keys have consecutive symbols, so
      // F1 gives 1 and F16 gives 16.
      if (key >= XK_F1 && key <= XK_F16) {
        post(QueuedMessage::Kind::FunctionKey, w, static_cast<int>(key - XK_F1) + 1, 0, 0, modifiers, 0);
      } else if (const int code = special_key(key); code != 0) {
        post(QueuedMessage::Kind::SpecialKey, w, code, 0, 0, modifiers, 0);
      } else {
        for (int i = 0; i < n; ++i)
          post(QueuedMessage::Kind::Character, w, static_cast<unsigned char>(text[i]), 0, 0, modifiers, 0);
      }
      break;
    }
    case ConfigureNotify: {
      // The notice also comes after a plain move and after the program's own place(). Comparing
      // with the size the window system already holds passes on just the changes of size it does
      // not know.
      const Rect r = window_rect(w);
      if (e.xconfigure.width != r.right - r.left || e.xconfigure.height != r.bottom - r.top)
        user_resize(w, e.xconfigure.width, e.xconfigure.height);
      break;
    }
    case ClientMessage:
      if (static_cast<Atom>(e.xclient.data.l[0]) == conn.delete_window)
        post(QueuedMessage::Kind::Close, w, 0, 0, 0, 0, 0);
      break;
    default:
      break;
  }
}

}  // namespace

bool connect() {
  if (!conn.tried) {
    // Set before the attempt, so that a failure counts as tried too.
    conn.tried = true;
    const char* name = std::getenv("DISPLAY");
    if (name != nullptr && *name != '\0') conn.display = XOpenDisplay(name);
    if (conn.display != nullptr) {
      XSetErrorHandler(ignore_errors);
      conn.protocols = XInternAtom(conn.display, "WM_PROTOCOLS", False);
      conn.delete_window = XInternAtom(conn.display, "WM_DELETE_WINDOW", False);
    }
  }
  return conn.display != nullptr;
}

void create(WindowHandle window, WindowHandle owner, const Rect& rect, std::string_view title, bool visible) {
  // The connection is opened by the first call that needs it. A handle that already has a server
  // window keeps it, as a second one would leave the first without an entry in the maps.
  if (!connect() || conn.windows.contains(window)) return;
  Display* d = conn.display;
  auto parent_it = conn.windows.find(owner);
  const bool child = parent_it != conn.windows.end();
  // An owner without a server window of its own, zero included, makes this a top-level window
  // under the root.
  const ::Window parent = child ? parent_it->second : DefaultRootWindow(d);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(d, DefaultScreen(d));
  attributes.backing_store = WhenMapped;
  // StructureNotifyMask brings the ConfigureNotify events that translate() turns into resizes.
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                          StructureNotifyMask;
  // The server refuses a window with a side of zero, so an empty rectangle gets one pixel: left 10
  // and right 10 give the width 1.
  const unsigned width = static_cast<unsigned>(std::max(rect.right - rect.left, 1));
  const unsigned height = static_cast<unsigned>(std::max(rect.bottom - rect.top, 1));
  const ::Window id = XCreateWindow(d, parent, rect.left, rect.top, width, height, 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWBackPixel | CWBackingStore | CWEventMask, &attributes);
  conn.windows[window] = id;
  conn.handles[id] = window;
  if (!child) {
    // With this protocol set, the window manager's close button sends the ClientMessage that
    // becomes a Close message; without it the manager may cut the whole connection.
    XSetWMProtocols(d, id, &conn.delete_window, 1);
    XSizeHints hints{};
    // These flags mark the position and size as chosen by the user, which window managers
    // generally respect instead of placing the window themselves.
    hints.flags = USPosition | USSize;
    hints.x = rect.left;
    hints.y = rect.top;
    hints.width = static_cast<int>(width);
    hints.height = static_cast<int>(height);
    XSetWMNormalHints(d, id, &hints);
  }
  // The copy supplies the ending zero that Xlib needs and a string_view does not promise.
  XStoreName(d, id, std::string(title).c_str());
  if (visible) XMapWindow(d, id);
  // Xlib collects requests in a buffer; flushing sends them now rather than at the next wait().
  XFlush(d);
}

void destroy(WindowHandle window) {
  auto it = conn.windows.find(window);
  if (it == conn.windows.end()) return;
  XDestroyWindow(conn.display, it->second);
  XFlush(conn.display);
  // The handle is erased first because the iterator, which holds the server's id, is invalid once
  // its own entry is gone.
  conn.handles.erase(it->second);
  conn.windows.erase(it);
}

void show(WindowHandle window, bool visible) {
  auto it = conn.windows.find(window);
  if (it == conn.windows.end()) return;
  if (visible)
    XMapWindow(conn.display, it->second);
  else
    XUnmapWindow(conn.display, it->second);
  XFlush(conn.display);
}

void place(WindowHandle window, const Rect& rect) {
  auto it = conn.windows.find(window);
  if (it == conn.windows.end()) return;
  XMoveResizeWindow(conn.display, it->second, rect.left, rect.top,
                    static_cast<unsigned>(std::max(rect.right - rect.left, 1)),
                    static_cast<unsigned>(std::max(rect.bottom - rect.top, 1)));
  XFlush(conn.display);
}

void title(WindowHandle window, std::string_view text) {
  auto it = conn.windows.find(window);
  if (it == conn.windows.end()) return;
  XStoreName(conn.display, it->second, std::string(text).c_str());
  XFlush(conn.display);
}

void paint(WindowHandle window, const Raster& surface, int width, int height, const Palette& palette) {
  auto it = conn.windows.find(window);
  if (it == conn.windows.end()) return;
  Display* d = conn.display;
  Visual* visual = DefaultVisual(d, DefaultScreen(d));
  const int depth = DefaultDepth(d, DefaultScreen(d));
  // Clipping to the surface keeps the loops below within its rows when the window is larger.
  width = std::min(width, surface.width());
  height = std::min(height, surface.height());
  // Only true-colour screens of 24 or 32 bits are painted: a display server's usual visual.
  if (width <= 0 || height <= 0 || visual->c_class != TrueColor || (depth != 24 && depth != 32)) return;
  // One entry for each value a surface byte can have, so that the masks are worked out 256 times
  // and not for each pixel.
  std::uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const Rgb& c = palette[static_cast<std::size_t>(i)];
    colours[i] = component(c.red, visual->red_mask) | component(c.green, visual->green_mask) |
                 component(c.blue, visual->blue_mask);
  }
  conn.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = surface.row(y);
    std::uint32_t* out = conn.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) out[x] = colours[row[x]];
  }
  // The image refers to the buffer without copying it. Rows are packed with 4 bytes a pixel, so a
  // width of 100 gives 400 bytes a line.
  XImage* image = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                               reinterpret_cast<char*>(conn.pixels.data()), static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, width * 4);
  if (image == nullptr) return;
  // The pixels were written as native 32-bit numbers; with the order stated, Xlib swaps the bytes
  // for a server that differs.
  image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  XPutImage(d, it->second, DefaultGC(d, DefaultScreen(d)), image, 0, 0, 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  // XDestroyImage would otherwise free the vector's memory.
  image->data = nullptr;  // the buffer is ours
  XDestroyImage(image);
  XFlush(d);
}

bool wait(int timeout_ms) {
  if (!connect()) return false;
  Display* d = conn.display;
  XFlush(d);
  // Events that Xlib has already read from the socket would not wake poll, so its own queue is
  // asked first.
  if (XPending(d) == 0) {
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, timeout_ms);  // an interrupt ends the wait too: the caller looks at it
  }
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    translate(e);
  }
  // True says that there is a display, not that input came: a wait that timed out returns it too.
  return true;
}

void disconnect() {
  if (conn.display != nullptr) XCloseDisplay(conn.display);
  // Resetting everything also forgets the windows, which closing the connection has destroyed, and
  // lets the next connect() read DISPLAY again.
  conn = Connection{};
}

}  // namespace korval::platform::screen
