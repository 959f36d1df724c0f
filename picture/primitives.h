// Drawing primitives, colours and text in model coordinates.
//
// The program names colours by colour number, a position in the table of
// named colours (24 at start: VIOLET, BLUE, GREEN, YELLOW, ORANGE, RED in a
// dark, a medium and a light shade, 1-18; WHITE 19; middlegray 20, never
// offered; BLACK 21; GRAY 22-24), and never a KOLP colour index. The colour
// map gives each colour number the index it has on the current device, set by
// the device's colour type (ICLTAB, 1-8) when the device is made current; on
// a type-1 device indexes are assigned on demand (SETCOL) until the device's
// capacity is used up, after which a colour shares the index of the first
// assigned shade of its hue, or takes the last index. BLACK is always index 0.
//
// MOVDRW and DRAWPL draw in every shown view: the model point goes through
// the view's matrix, the segment is clipped against the view's rectangle and
// drawn with LINE3. The texts are written at each shown view's pen position.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace korval {

// Fills the named colour table with its 24 entries.
void COLDEF();

// Stores an entry at position (0 starts a new table at 1, -1 appends) and advances the position;
// beyond 100 entries nothing is stored.
void COLADD(int& position, int model, float hue, float lightness, float saturation, std::string_view name,
            int shade);

// Sets the colour map of the current device for a colour type 1-8 (any other stops naming
// "ICLTAB"); with define, the device's colours are defined too (type 8 excepted).
void ICLTAB(bool define, int type);

// Selects colour number n for the following primitives (see the comment at the top).
void SETCOL(int n);

// The colour index colour number n has on the current device, -1 none.
int colour_index(int n);

// Defines two colour indexes as the two background colours.
void DEFRGB(int first, int second);

// The "Change colour for" dialogue over element names and their setting numbers; the chosen
// setting number, 0 or less when nothing was chosen.
int CHGCOL(std::span<const std::string> names, std::span<const int> settings, int count);

// The colour-name dialogue: the chosen colour number (the current one after an abort).
void CHSCOL(int& chosen, int current);

// Clears the superelement colour list and sets its mode (0 off, 1 add on first use, 2 fixed) and
// value.
void SELIST(int mode, int value);

// Stores count names (8 characters) and identifiers for the list.
void SELNAM(std::span<const std::string> names, std::span<const int> identifiers, int count);

// The list colour of an identifier, marked used (mode 1 adds one not listed while room is left);
// kept is set only when keep is 0.
void SELCOL(int identifier, int keep, int& kept, int& colour);

// Draws the legend of the used list entries in the text column: label kind 1 the name, 2 the
// identifier, 3 the value.
void SELLEG(int legend_kind, int label_kind, float value);

// Moves (pen 0) or draws to a model point in every shown view, clipped to the view.
void MOVDRW(const std::array<float, 3>& point, int pen);

// The character height size x 0.001 / device scale x character-size ratio / 0.7, the width height /
// 1.5, both to KOLP and kept as the text sizes.
void TXTSIZ(float size);

// Writes text at each shown view's pen position plus the offsets (millimetres), moving the position
// on; a text cut from its end until it fits before the view's right edge, or skipped.
void TXTOFF(float x, float y, float z, std::string_view text, int length);

// Writes count single characters (codes), each skipped in a view it does not fit.
void TXTCHR(std::span<const int> codes, int count);

// Writes an integer in a field of width characters, skipped in a view it does not fit.
void TXTINT(int value, int width);

// Writes "X", "Y" or "Z" for axis 1, 2, 3; any other stops naming "AXLAB".
void AXLAB(int axis);

// Draws one element face of n points (3, 4, 6 or 8; any other stops naming "DRAWPL") in every shown
// view: code / 2 not 0 fills it, an odd code uses only the corners; then its outline.
void DRAWPL(std::span<const float> points, int n, int code, int fill_colour, int outline_colour,
            int outline_pen, int fill_style);

// The colour map of a type-1 device emptied: WHITE 1, BLACK 0, the others unassigned.
void clear_colour_map();

}  // namespace korval
