// Colours: chosen by index, defined by colour-table entries in RGB or HLS.
//
// A device with its own colour table (bit value 1 of its capability word)
// gets the index as a colour order (class 11 subtype 0, value 1, the index as
// its parameter) and the entries as colour-table orders (class 11 subtype 1:
// the first index of the batch, then red, green, blue on 0-255 per entry, at
// most 39 entries to an order; sent even while the display file keeps orders
// from the device). Any other device knows only the eight colour indexes 0-7:
// each slot keeps one basic colour code per index (its colour levels), an
// index above 7 is taken as 1, and the index goes out as the colour attribute
// order (class 8 subtype 3) with the level as its value. Defining an entry
// 0-7 for such a device matches the colour with the nine basic colours
// (BASCOL) and sets the level; entries above 7 change nothing there.
//
// The basic colour codes: 100 black, 0 white, 10 magenta, 20 blue, 30 green,
// 40 yellow, 50 orange, 60 red, 70 cyan.
//
// Components out of range are error 113 (message 011) and taken as the nearer
// bound (RNGCHK): hue 0-360 for HLS entries, every other component 0-1.
#pragma once

#include <span>

namespace korval {

// Routine numbers.
inline constexpr int kCotindRoutine = 200;
inline constexpr int kCotrgbRoutine = 201;
inline constexpr int kCothlsRoutine = 202;

// The highest colour index.
inline constexpr int kLastColourIndex = 32767;

// The most entries to one colour-table order.
inline constexpr int kColourBatch = 39;

// The colour state.
struct ColourState {
  int current = 1;  // the current colour index
};

// The colour state (module state of the colour routines).
ColourState& colour_state();

// A conversion of one entry's three components in place (HLSRGB).
using ColourConverter = void (*)(float& a, float& b, float& c);

// Selects colour index 0-32767 (routine 200, entry state 0, argument 1).
void COTIND(int index);

// Defines count entries from first in RGB, components 0-1 (routine 201, entry state 1).
void COTRGB(int first, int count, std::span<const float> red, std::span<const float> green,
            std::span<const float> blue);

// Defines count entries from first in HLS: hue 0-360, lightness and saturation 0-1 (routine 202,
// entry state 1).
void COTHLS(int first, int count, std::span<const float> hue, std::span<const float> lightness,
            std::span<const float> saturation);

// The work of COTRGB (mode 1) and COTHLS (any other mode, converted by convert): first 0-32767
// (argument 1) and count 1 to 32767 - first (argument 2) checked, then each entry's components
// (arguments 3-5) checked and sent or matched.
void COTWRK(int first, int count, std::span<const float> a, std::span<const float> b,
            std::span<const float> c, int mode, ColourConverter convert);

// The basic colour code of red, green, blue (0-255): green rounded to 0, 127 or 255, blue to 0 or
// 255, red as it is; the first basic colour equal to the triple, 0 (white) when none is.
int BASCOL(int red, int green, int blue);

// value when lower <= value <= upper; otherwise error 113 with the value and the nearer bound.
float RNGCHK(float value, float lower, float upper);

// Converts hue (degrees), lightness and saturation (0-1) in place to red, green and blue (0-1).
void HLSRGB(float& h, float& l, float& s);

// One component of HLSRGB for the bounds m1, m2 and a hue in degrees, brought into range in place.
float HLSVAL(float m1, float m2, float& hue);

// Selects a colour index without an entry check (COTIND's work; hidden-line and polygon edges).
void select_colour(int index);

// Start-up values (run by the library's initialisation).
void start_colours();

// The colour state back to its load state; for tests.
void reset_colours();

}  // namespace korval
