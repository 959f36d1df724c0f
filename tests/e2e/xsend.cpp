// A small client of the display server for the whole run on a real screen:
//   korval_xsend find NAME        waits (30 s at the most) until a mapped window of that name
//                                 exists and prints its id in decimal (status 1 when none came)
//   korval_xsend click ID X Y     sends a left button press and release at (X, Y) of the window
//   korval_xsend key ID CHAR      sends the key of the character CHAR to the window
// The events are sent to the window itself (XSendEvent), as the server would deliver them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A mapped window named name below window w, or 0.
Window find(Display* d, Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(d, w, &title) != 0 && title != nullptr) {
    const bool same = std::strcmp(title, name) == 0;
    XFree(title);
    XWindowAttributes a;
    if (same && XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable) return w;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && found == 0; ++i) found = find(d, children[i], name);
  if (children != nullptr) XFree(children);
  return found;
}

void button(Display* d, Window w, int type, int x, int y, unsigned state) {
  XEvent e{};
  e.xbutton.type = type;
  e.xbutton.display = d;
  e.xbutton.window = w;
  e.xbutton.root = DefaultRootWindow(d);
  e.xbutton.x = x;
  e.xbutton.y = y;
  e.xbutton.button = Button1;
  e.xbutton.state = state;
  e.xbutton.same_screen = True;
  XSendEvent(d, w, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
}

}  // namespace

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr || argc < 3) return 2;
  const std::string what = argv[1];
  if (what == "find") {
    for (int k = 0; k < 300; ++k) {
      if (const Window w = find(d, DefaultRootWindow(d), argv[2])) {
        std::printf("%lu\n", w);
        XCloseDisplay(d);
        return 0;
      }
      usleep(100000);
    }
    XCloseDisplay(d);
    return 1;
  }
  const Window w = std::strtoul(argv[2], nullptr, 10);
  if (what == "click" && argc == 5) {
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    button(d, w, ButtonPress, x, y, 0);
    button(d, w, ButtonRelease, x, y, Button1Mask);
  } else if (what == "key" && argc == 4) {
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.display = d;
    e.xkey.window = w;
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.same_screen = True;
    e.xkey.keycode = XKeysymToKeycode(d, static_cast<KeySym>(static_cast<unsigned char>(argv[3][0])));
    XSendEvent(d, w, False, KeyPressMask, &e);
  } else {
    XCloseDisplay(d);
    return 2;
  }
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
