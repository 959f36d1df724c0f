// The sub-area redraw: a drawing whose hidden-line collection overflows (or
// whose driver fails) is drawn again in quarters of the view, each with
// KOLP's window and viewport set to the quarter and clipping on, a quarter
// that still overflows split again.
//
// The sub-area counter is a number in base 5 whose digits (1 lower-left, 2
// upper-left, 3 lower-right, 4 upper-right), most significant first, name the
// quarter chosen at each level; 0 is the whole area. The program's drawing
// loop: NXTSUB reset; per pass HIDBEG, CLRERR, the drawing, GETERR; a noted
// error splits (NXTSUB split), else HIDEND and NXTSUB advance; SUBWIN for the
// next sub-area until NXTSUB is done.
//
// Splitting stops at 5 levels: a sub-area of the fifth level that still
// overflows is drawn once more without hidden-line removal, and "PART OF THE
// PICTURE DRAWN WITHOUT HIDDEN-LINE REMOVAL" is said once per drawing (the
// counter itself would overflow after 13 levels, and a quarter that no split
// helps would be drawn 4^13 times).
#pragma once

namespace korval {

// The deepest level of splitting.
inline constexpr int kSubareaLevels = 5;

// Steps the counter: reset (its lowest bit) to 0; else split (its lowest bit) into the first quarter
// of the current area; else advance to the next quarter, done when none is left.
void NXTSUB(int reset, int split, bool& done);

// The sub-area counter.
int subarea_counter();

// Whether the current sub-area is drawn without hidden-line removal.
bool subarea_unhidden();

// The graphics error note's message number, also copied into message.
int GETERR(int& message);

// Clears the graphics error note's message number.
void CLRERR();

// KOLP's window and viewport for the current sub-area of view v, clipping off for the whole area
// and on for a quarter; then the fill reference point, sizes, hatch 3 at angle 0 and hatch mode.
void SUBWIN(int v);

// Begins a drawing pass: with hidden, the collecting dummy device 101 current on a device that is
// not interactive or without window input, an empty picture and NITHID; without, NITHID and
// collection off.
void HIDBEG(bool hidden);

// The hidden-line record 99, 0 and mode word 2; mode 4 + caller with hidden, else 2 fill + caller;
// kind 3, or 1 (record word 1 0) with fill on a device of class above 1.
void HIDMOD(bool hidden, bool fill, bool caller, int& mode, int& kind);

// Ends a drawing pass: with hidden, device made current and opened again where HIDBEG left it, the
// collected lines resolved by INSHID in picture 1; the segment numbering back at 100.
void HIDEND(int device, bool hidden);

// The hidden-line record (words 1 and 2) and its mode word.
void hidden_line_record(int& first, int& second, int& mode);

}  // namespace korval
