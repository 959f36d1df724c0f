// The PostScript driver DVPOST: device type 58, device code 90, the plot
// format POSTSCRIPT.
//
// It writes an Encapsulated PostScript file on the descriptor of open option
// 1, which the picture module opened and closes: the header
// "%!PS-Adobe-2.0 EPSF-1.2" with its structuring comments, a prolog of short
// procedures, one page per frame (a device clear below 255 ends the page and
// starts the next), and at 255 the trailer with the bounding box and the page
// count. The device unit is 1/300 inch: every page scales by 0.24 points and,
// in landscape, turns by -90 degrees. Lines are built into paths of up to 100
// points a batch and stroked after 500 points, at a change of state, at 'G',
// at the end of a picture and at the end of a page; text goes out in 20
// PostScript fonts, re-encoded to ISO Latin-1; markers, arcs, solid and
// patterned fills and run-length coded pixel rows have procedures of their own.
//
// Open options: 1 the descriptor (below 1 counts as 1; the option digit of the
// status word when larger); 2 = 1 pages end without showpage; 3 = 1 RGB colour,
// else grey; 4 the page (0 A4 landscape, 1 A4 portrait, 2 A3 landscape, 3 A3
// portrait, above 3 as 0); 5 the pixel resolution in dots per inch (0: 150);
// 6 and 7 the page width and height in millimetres, when both are given; 8
// and 9 the margins in millimetres (0: 20 and 25 points).
//
// Feature words 0, 0, 681: an own colour table and pattern fills up to type 7
// (bits 7-10 hold 5: the five user patterns 3-7, so the core fills types 8-10
// itself in pixel rows), but no stroke text of its own (class 7 kind 2), so
// the core strokes software text itself. 'A' answers 24 capability words and six reals; 'C' the pending
// status, 234 when the output could not be written at the open; 'G' ends the
// open path and writes the buffer; 'I' with tool 2335 sets the line cap, 2336
// the line join and miter limit. Output reaches the descriptor through
// DrvWrite in pieces of 300 bytes; a failed write is kept as the descriptor's
// status (graphics/drivers/drvio.h).
#pragma once

namespace korval {

inline constexpr int kPostScriptType = 58;
inline constexpr int kPostScriptCode = 90;

// The driver entry.
void DVPOST(int& request);

}  // namespace korval
