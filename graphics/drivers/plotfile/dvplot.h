// The plot-file driver DVPLOT: device type 14, device code 13, the hardcopy
// device TAVEX-NEUTRAL.
//
// It draws everything itself as pen moves of a roll plotter and hands each to
// the plot-file writer (graphics/drivers/plotfile/pltwriter.h): solid lines,
// dots and three dash patterns, markers from a table of strokes, and text from
// the core's stroke font 0 (GLYIDX and GLYBYT). The plot is 80 by 80 plot
// units (centimetres); every point written has x at least 0 and y from 0 to 80,
// and move and draw targets x at most the x limit.
//
// Requests: 1 (and any code but 2, 3 and 4) sets the start values; 3 ends the
// plot. Control letters: '@' starts the plot on the unit of open option 1 (or
// the option digit of the status word, whichever is larger; a unit of 1 is 13)
// and answers the feature words 0, 0, 1; a unit that is not open for
// unformatted sequential writing is a driver error (234 at the following 'C')
// and nothing is started. 'A' answers 24 capability words and six reals; 'I'
// with tool 2317 (class 9, number 13) and at least one real sets the dash
// scale; 'C' hands over the pending status. The rest is ignored.
//
// Orders: class 4 kinds 6 (marker size), 7 (glyph factors), 8-9 (viewport),
// 10-11 (window, the mapping at once); class 5 kinds 0-3 a move (bit 1 clear)
// or draw, 4-7 point A, 8-11 point B; class 7 kind 1 text from the current
// point towards A, up to B; class 8 kinds 0 (marker), 1 (line style), 4 (new
// frame unless 255), 8-9 (no arc: the current point goes to A), 12 (national
// character set); class 10 from 1 a picture begins (pen 1, solid); class 11
// kind 0 the pen (above 7 is 1). Frame and pen triples wait for the next move
// or draw; markers and text go before them.
//
// Line styles: 1 and 6-255 solid, 2 a dot at each end point, 3 dotted (0.02
// down, 0.25 up), 4 dashed (0.25, 0.25), 5 dash-dot (0.25, 0.125, 0, 0.125),
// each length times the dash scale; a pattern goes on where the last line of
// the same style left it.
#pragma once

namespace korval {

inline constexpr int kPlotFileType = 14;
inline constexpr int kPlotFileCode = 13;

// The driver entry.
void DVPLOT(int& request);

}  // namespace korval
