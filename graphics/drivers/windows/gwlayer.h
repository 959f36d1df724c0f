// The graphics window layer: up to 30 numbered device windows of the screen
// driver on the platform's desktop (1024 x 768 pixels, 271 mm wide, 8 bits),
// their colours, their drawing and their input.
//
// A device window is a platform window of class "kolp_windows01" to
// "kolp_windows10" (window n takes class (n - 1) mod 10 + 1) whose surface,
// an 8-bit raster of palette indexes, is its backing bitmap. The layer draws
// in device pixels with y upwards from the bottom-left corner of the drawing
// area: (x, y) lands on pixel (x, drawing height - y), the drawing size being
// the client size less 1. The palette is the display's.
//
// Input comes from the platform queue, where the window procedure turns each
// message into the layer's input state. When the queue is empty a wait takes
// the next line of the event script that KORVAL_GW_EVENTS names, else the
// display server's input, else a line typed on the terminal (posted as its
// characters and a carriage return); without any of them window 1 reports
// its close (event kind 13), so that a run without a terminal never blocks.
// Script lines (windows by number, client pixels with y down):
//   press|release W X Y B [MODS]   move W X Y   key CODE   fkey N
//   text "..."   paste "..."   resize W WIDTH HEIGHT   close W   expose W
//   hotkey W   answer yes|no
//
// Snapshots: window 1 with its visible children laid over it, as a PNG file.
// With KORVAL_SNAPSHOT_DIR set, one is written there as screen-NNNN.png at
// every input wait and at the driver's release.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/raster.h"
#include "platform/windows.h"

namespace korval {

inline constexpr int kDeviceWindows = 30;

// What GwOpen answers: display width and height in pixels, width in mm, colour count - 1, and 235.
struct GwDisplay {
  int width = 0, height = 0, width_mm = 0, highest_colour = 0, fifth = 0;
};

// The geometry record of a new window: hidden flag, background colour index, place and client
// size (pixels, y down from the parent's top-left), backing flag (below 0 none) and border flag.
struct GwGeometry {
  int hidden = 0, background = 0, x = 0, y = 0, width = 0, height = 0, backing = 0, border = 0;
};

// What GwWaitInput waits with: echo kind (7 rubber-band line, 8 rectangle, other none), whether the
// anchor comes from the given fractions, moves and presses reported, and the listed windows.
struct GwWaitRequest {
  int echo = 0;
  bool anchor_given = false, report_moves = false, report_presses = false;
  double anchor_fx = 0.0, anchor_fy = 0.0;
  std::span<const int> windows;
};

// One reported event: positions in device pixels (y up) of its window; key, event kind (1 button, 2
// character, 3 function key, 4 special key, 5 move, 11 resized, 12 needs a redraw, 13 close), shift
// state (1 SHIFT, 2 CAPS LOCK, 4 CTRL, 8 ALT) and flag; and the window's number.
struct GwEvent {
  int x = 0, y = 0, anchor_x = 0, anchor_y = 0;
  int key = 0, kind = 0, shift = 0, flag = 0;
  int window = 0;
};

// Keeps the parent and instance handles (unused on this desktop), clears the targets and override.
void GwInit(long parent, long instance);

// Prepares the colours (colour option below 0: no palette; background option 1 or 2: a light
// background) and empties the slots; status 0.
void GwOpen(int colour_option, int background_option, GwDisplay& result, int& status);

// Creates window n (1-30) of kind 1 top-level, 2 child of device window parent, 3 child of the
// platform window parent, 4 adopting the platform window parent; false when the parent is not there.
bool GwCreateWindow(int n, int kind, long parent, const GwGeometry& geometry, std::string_view title);

// Makes window n the current target and brings it to the top.
void GwSelectWindow(int n);

// 1 close (a not 0: destroy the platform window), 4 show (a not 0; else b 1 minimise, other hide),
// 6 raise (a not 0), 7 move to (a, b), 8 make the client area a x b pixels.
void GwWindowOp(int code, int n, int a, int b);

// Window n's drawing width and height (client size less 1); 0 for an empty slot.
void GwWindowSize(int n, int& width, int& height);

// Fills window n with its background colour; a pending redraw state is taken away.
void GwClearWindow(int n);

// Draws a polyline on the current target in a colour index, line type and width.
void GwPolyline(std::span<const platform::Pixel> points, int colour, int line_type, int width);

// Fills the polygon on the current target even-odd (fill mode 1 solid; other modes an outline on
// a fill of colour 0).
void GwFillPolygon(std::span<const platform::Pixel> points, int colour, int fill_mode);

// Sets pixels from (x, y) to the right to colour indexes (at most 200).
void GwPixelRow(int x, int y, std::span<const int> colours);

// Sets colour-table entries from first on from red, green, blue triples (the low byte of each).
void GwSetColours(int first, std::span<const std::int32_t> triples, int count);

// The colour index drawn instead of every colour (-1: none).
void GwSetOverride(int colour);

// A text at (x, y) in device pixels: colour, height in pixels, escapement in tenths of a degree,
// italic, alignment in thousandths of its width; drawn when draw, measured always: its width.
int GwText(std::span<const int> codes, int x, int y, int colour, int height, int escapement, bool italic,
           int alignment, bool draw);

// Cursor shape of window n (0-16; -1 switches between the fixed arrow and the input's choice).
void GwSetCursor(int n, int shape);

// The cursor setting of window n (-1 the input's choice).
int gw_cursor(int n);

// Waits for one input event on the listed windows.
void GwWaitInput(const GwWaitRequest& request, GwEvent& event);

// Takes at most one move and every other waiting message, then answers the last mouse position
// (device pixels of its window), the window it came from (0 none) and whether the left (selector 1)
// or right (2) button is down.
void GwSampleInput(int& x, int& y, int& window, int selector, int& state);

// 911: window events reported when data[0] is not 0; 912: scrolls window data[0] by data[1] pixels
// upwards. Status 0, or 411 for any other code.
void GwControl(int code, std::span<const int> data, int& status);

// The standard beep.
void GwBeep();

// The platform window of device window n (0 for an empty slot), and the number of a platform
// window (0 when it is none of the slots).
platform::WindowHandle gw_handle(int n);
int gw_number(platform::WindowHandle window);

// True while a top-level device window exists.
bool gw_top_level_exists();

// The background colour index of window n.
int gw_background(int n);

// Forgets slot n without destroying its platform window.
void gw_forget(int n);

// The display's palette.
const platform::Palette& gw_palette();

// Window 1 with its visible children laid over it (empty when window 1 is not there).
platform::Raster gw_composite();

// Writes the composite as a PNG file; false when there is nothing to write or it failed.
bool GwSnapshot(const std::string& path);

// With KORVAL_SNAPSHOT_DIR set, writes the next screen-NNNN.png there.
void gw_auto_snapshot();

// The layer back to its start state (tests).
void reset_gwlayer();

}  // namespace korval
