// The SVG driver DVSVG: device type 23, device code 95 ("_"). No device list
// offers it; a program opens device number 95.
//
// Each picture document is one SVG 1.1 file body: the XML declaration, the
// standard's DOCTYPE, an <svg> element of the page's size in millimetres with
// a viewBox whose shorter side is 8191 user units (150 x 150 mm unless open
// options 5 and 6 give the page; 297 x 210 gives "0 0 11584 8191"), a title
// and the background. A picture is a group <g id="...">; lines are paths of
// "M", "m", "h", "v" and "l" steps (y flipped: SVG's y axis points down),
// kept in one element up to 500 points, with dashes, caps and joins; texts are
// groups that translate, rotate, skew and scale a <text>; markers are circles
// and stroked shapes; fills are filled paths, hatch patterns (p1, p2 ...) and
// gradients (lg..., rg...) defined once per document; arcs go into the path as
// "A" commands, in halves from 179 to 181 degrees and for circles.
//
// Output: open option 1 is the descriptor (at least 1; the option digit of
// the status word when larger). With descriptor 1 and device text 1 (INQOPT)
// the driver opens text 1 + ".svg" itself, closes it at the next document and
// opens the next name: the character before ".svg" advances within 0-9, A-Z,
// a-z ("plot.svg", "plou.svg"; "plo9" "ploA", "ploZ" "ploa", "ploz" "plo0"),
// a "0" is put before ".svg" when that character is none of them, and a
// character is appended where the advance would come back to a name of this
// open. Device text 2 is the title ("KOLP-F SVG" when empty; "^" a line end).
// Options 2 the background colour index, 4 the hatch cell in tenths of a mm.
//
// A device clear below 255 makes the next picture start a new document; 255
// ends the last with "</svg>" and closes the driver's own file. Feature words
// 0, 0, 33; 'A' answers 24 words and six reals; 'C' answers 0, or 234 when the
// driver's own file could not be opened; 'G' closes pending output and writes
// the buffer; 'I' 2335 sets the line cap, 2336 the line join and miter limit;
// 'J' answers the text's extent in the current face.
//
// Texts in the output are XML-safe: &, <, > and " and every code from 127 are
// character references, C0 codes other than TAB and LF are dropped.
#pragma once

namespace korval {

inline constexpr int kSvgType = 23;
inline constexpr int kSvgCode = 95;

// The driver entry.
void DVSVG(int& request);

}  // namespace korval
