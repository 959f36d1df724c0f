// The real screen of a build without Xlib: there is never a display server.
#include "platform/screen.h"

namespace korval::platform::screen {

bool connect() {
  return false;
}

void create(WindowHandle, WindowHandle, const Rect&, std::string_view, bool) {}

void destroy(WindowHandle) {}

void show(WindowHandle, bool) {}

void place(WindowHandle, const Rect&) {}

void title(WindowHandle, std::string_view) {}

void paint(WindowHandle, const Raster&, int, int, const Palette&) {}

bool wait(int) {
  return false;
}

void disconnect() {}

}  // namespace korval::platform::screen
