// Drawing on a raster for the screen's device windows and the printer's
// pages: where a device point lands, which palette index a colour index
// stands for, and the figures in pixels (polylines with the line types,
// solid fills, pixel rows and texts).
//
// Device points are in pixels with y upwards; a placement takes them to
// raster pixels (y down). The screen's windows use orientation 0 without
// margins; the printer's page adds its margins and may be turned.
//
// Texts are drawn in every face with the library's stroke font 0 (a cell 4
// units wide and 6 high standing on the baseline, descenders to -2): a
// character of height h advances round(0.6 h) pixels and its cell's 6 units
// rise 0.75 h; italic shears by 0.25. The escapement turns the baseline
// counter-clockwise as it is seen, in tenths of a degree.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/raster.h"

namespace korval {

// Where device points land on a raster: orientation 0 (x + m1, height - y - m2), 1 turned a quarter
// (width - y - m1, height - x - m2), -1 the axes exchanged (y + m1, x + m2).
struct Placement {
  int orientation = 0;
  int width = 0;   // the page's pixels across (orientation 1)
  int height = 0;  // the drawing height (screen) or the page's pixels along
  int m1 = 0, m2 = 0;
  platform::Pixel map(double x, double y) const;
};

// The colour table of a window layer: colour indexes 0-255 and the system colours -1 black, -2 white,
// -3 light grey, resolved to palette indexes.
struct ColourTable {
  platform::Palette palette{};
  std::array<std::uint8_t, 256> index{};  // the palette index of each colour index
  bool has_palette = true;
  int override_colour = -1;  // -1 none, else the colour index drawn instead of every colour

  // Entries 0 and 1 (background, foreground), the others a colour cube and greys.
  void start(platform::Rgb background, platform::Rgb foreground, bool palette);
  // The palette index colour index c is drawn with (the override applied when with_override).
  std::uint8_t resolve(int c, bool with_override = true) const;
  // Sets colour index c to a colour: the palette entry, or without a palette the nearest colour.
  void set(int c, platform::Rgb colour);
  // Sets count entries from first on from red, green, blue triples (the low byte of each word).
  void set_triples(int first, std::span<const std::int32_t> triples, int count);
};

// The pen of a line type (0 none, 1 solid, 2 a dot at the last point, 3 dotted, 4 dashed, 5
// dash-dotted, other solid) and a width in pixels.
platform::Pen pen_of(int line_type, int width, std::uint8_t index);

// A text as the layers draw it.
struct TextSpec {
  platform::Pixel start;  // where the baseline begins, raster pixels
  int height = 0;         // pixels
  int escapement = 0;     // tenths of a degree
  bool italic = false;
  int alignment = 0;  // thousandths of the text's width before the start
  std::uint8_t index = 1;
};

// The width in pixels of n characters of height h: n * round(0.6 h).
int text_width(int n, int height);

// Draws the characters (codes 0-255, font 0 with national set 1) and returns the text's width.
int draw_text(platform::Raster& raster, std::span<const int> codes, const TextSpec& spec);

// The national characters of set (2-11) put in place of the twelve positions; set 1 keeps them.
int national_code(int code, int set);

}  // namespace korval
