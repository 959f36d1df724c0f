// The CGM driver DVCGM: device type 56, device code 35, the plot format
// CGM-BINARY (device number 335) and its two siblings 235 and 435.
//
// It writes one Computer Graphics Metafile (ISO 8632) per open, in the
// character (encoding 2), binary (3) or clear-text (4) encoding, on the output
// that the picture module opened and closes: a descriptor, one picture per
// frame ("PICTURE 001" on, a device clear below 255 ending one and beginning
// the next) and, at the clear with 255, the end of the metafile. The binary
// and character encodings go through DrvWrite in blocks of about 288 bytes;
// clear text is written as formatted lines on a unit (support/units.h).
//
// Open options (NITOPT, as the picture module sets them): 1 the descriptor,
// or the unit for clear text (below 1 counts as 1; the option digit of the
// status word when larger); 2 > 0 a metric picture (VDC in centimetres,
// SCALING MODE metric 10.0), else abstract; 3 the encoding 2, 3 or 4 (0: the
// option digit, when it is one of them; any other value: 2); 4 and 5 the VDC
// resolution in x and y (0: 512); 6 and 7 the picture's width and height,
// metric in centimetres (0: 27 by 19; a negative size counts as its absolute
// value and leaves VDC EXTENT out), abstract in hundredths (0: 1.42 by 1.0);
// 8 the colour scheme (0: colour 0 black and 1 white; else 0 white, 1 black).
//
// Feature words 0, 0, 1065: an own colour table and pattern fills, but no
// stroke text of its own (class 7 kind 2). 'A' answers 24 capability words and
// seven reals; 'C' the pending status, 234 when the output could not be
// written at the open; 'G' writes the pending polyline and the buffer.
//
// Every picture stands alone, as a metafile's pictures must: attributes are
// written on change and reset at each BEGIN PICTURE, and colour-table entries
// and fill patterns set in an earlier picture are written again in each later
// one that needs them.
#pragma once

namespace korval {

inline constexpr int kCgmType = 56;
inline constexpr int kCgmCode = 35;

// The driver entry.
void DVCGM(int& request);

}  // namespace korval
