// The HP-GL/2 printer driver DVHPG2: device type 62, device code 93, the
// hardcopy device HPGL-2.
//
// It writes HP-GL/2 on the descriptor of open option 1 (the plot file the
// picture module opened and closes), by default wrapped in a PCL 5 job: a
// 24-byte PCL prefix (reset, A4, orientation, paper source, picture frame of
// the page's extent in decipoints plus 180, HP-GL/2 mode), then "IN", the pens
// by colour mode, "DT" with the byte 7 as label terminator and the default
// colours; one page per frame (a device clear below 255 ends the page with
// ESC %0A, a form feed and ESC %0B; 255 ends the job with ESC %0A ESC E).
// Device units are plotter units of 1/40 mm; lines go out in polyline-encoded
// mode (PE, base-32 relative steps), arcs as AA, texts as LB labels with
// their font (SD ... SS), size (SI), direction (DI), spacing (ES) and slant
// (SL), fills as polygons (PM, FP) with their fill type (FT), raster patterns
// (RF), and the attributes (SP, LA, LT, PW) only when they change.
//
// Open options: 1 the descriptor (below 1 counts as 1; the option digit of the
// status word when at least as large); 2 the paper source (0 the main tray);
// 3 the PCL wrapper (0 on, else plain HP-GL/2); 4 the paper-size code (10, 1,
// 2, 3, any other A4); 5 the colour mode (0 grey shades with a grey table, 1
// and 3 255 pens with PC colours, 2 eight pens and no fills); 6 and 7 the
// paper width and height in millimetres (both at least 1: the printable area
// is the paper less 15 mm each way, over the paper-size code); 8 above 0
// portrait, else landscape.
//
// Feature words 0, 0, 1033 (colour mode 2: 1). 'A' answers 24 capability
// words and six reals; 'G' writes the buffer; 'I' ends a polyline-encoded run
// and, with tool 2324 (class 9, number 20), writes its integers as raw bytes
// (at most the order buffer's 120); 'C' answers 0. A symbol-set index outside
// 0-12 selects the open's set (2); colour-table entries below index 0 are
// dropped. A text of no characters moves the current position to its end.
#pragma once

namespace korval {

inline constexpr int kHpgl2Type = 62;
inline constexpr int kHpgl2Code = 93;

// The driver entry.
void DVHPG2(int& request);

}  // namespace korval
