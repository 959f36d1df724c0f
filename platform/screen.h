// Inside the window system: the real screen, a display server that shows the
// windows that have a surface. Two builds of it exist: one over Xlib, used
// when CMake finds it, and one without a display server, whose connect()
// answers false. Only platform/windows.cpp calls it.
//
// Each shown window is a server window of its client size at its place: a
// child window of its owner's server window when the owner has one, else a
// top-level window. Its contents are painted from the surface; its input goes
// into the queue through the window system's public routines.
#pragma once

#include <string_view>

#include "platform/raster.h"
#include "platform/windows.h"

namespace korval::platform::screen {

// Connects once, at the first call, when DISPLAY names a server: true while connected.
bool connect();

// Makes the server window of window: inside owner's server window when it has one.
void create(WindowHandle window, WindowHandle owner, const Rect& rect, std::string_view title, bool visible);

// Removes the window's server window.
void destroy(WindowHandle window);

// Maps or unmaps it.
void show(WindowHandle window, bool visible);

// Moves and sizes it.
void place(WindowHandle window, const Rect& rect);

// Sets its title.
void title(WindowHandle window, std::string_view title);

// Paints the top-left width x height part of the surface into it.
void paint(WindowHandle window, const Raster& surface, int width, int height, const Palette& palette);

// Waits at most timeout_ms (-1: without a limit) for the server's events and queues the input they
// bring; false when not connected.
bool wait(int timeout_ms);

// Closes the connection and forgets every server window (the window system's reset).
void disconnect();

}  // namespace korval::platform::screen
