// The plot-file writer: the one place where the neutral plot file's format is
// made.
//
// A plot file is a pen plotter's program: a stream of (x, y, code) triples of
// single-precision reals, written as unformatted sequential records of 200
// reals (800 bytes, each record framed by its length 800 before and after it,
// little-endian). The 200 values of all records form one stream, so a triple
// may begin in one record and end in the next. The codes:
//   (0, unit, 6)    begin plot, on the unit the plot was started on
//   (x, y, 3)       move the pen up to (x, y)
//   (x, y, 2)       draw to (x, y)
//   (pen, 0, 12)    select a pen
//   (0, 0, 16)      start a new frame
//   (0, 0, 999)     end of plot (any code from 32 ends it)
//   (0, 0, 0)       padding after the end
// x and y are plot units (centimetres) from the frame's origin.
//
// The end of a plot: the record holding the end triple is filled with zero
// triples (the values of the last that fall past the record are dropped; none
// when the end triple closes the record), then two end records of -1, -2, ...,
// -200 follow, and the unit steps back over the second: a later plot started
// on the unit after a new file was opened there begins in its place, a file
// closed now keeps both.
//
// The writer never opens or closes the unit (the picture module does). Starting
// (PLOTS): never started, or ended on another unit: a fresh start with the
// begin triple; open on the same unit: a repeat, nothing written; ended on the
// same unit: the next triples go on in the file without a begin triple; open
// on another unit: the line " **IRREGULAR OPEN CALL ENCOUNTERED TO PLOT FILE:"
// and the new unit (I5) on unit 6, the old plot ended, and a fresh start.
//
// A record that cannot be written ends the output to that unit: the first
// failure is kept as the unit's I/O status, nothing more is written there, and
// plot_file_status tells it, so that a full disk does not pass for a plot.
#pragma once

namespace korval {

// Values in one plot-file record.
inline constexpr int kPlotRecordValues = 200;

// The codes the writer and the driver use.
inline constexpr int kPlotBegin = 6;
inline constexpr int kPlotMove = 3;
inline constexpr int kPlotDraw = 2;
inline constexpr int kPlotPen = 12;
inline constexpr int kPlotFrame = 16;
inline constexpr int kPlotEnd = 999;

// Starts a plot on unit with the begin triple (x, unit, 6), as the writer's state says.
void PLOTS(int x, int unit);

// Appends the triple (x, y, code); a code of 32 or more ends the plot.
void PLTMOV(float x, float y, int code);

// Appends the new-frame triple (0, 0, 16).
void PLTFRM();

// Appends the pen triple (pen, 0, 12).
void PLTPEN(int pen);

// The I/O status of the first record that could not be written on unit since its plot began; 0.
int plot_file_status(int unit);

// The writer back to its start: never started, no failures kept; for tests.
void reset_plot_writer();

}  // namespace korval
