// What the two HP-GL drivers share: the HP-GL/2 printer driver (hpgl2.h) and
// the pen-plotter driver (plotter.h) write the same numbers, draw the same
// stroke markers and work out arcs and label geometry the same way.
//
// Output: bytes gather in the driver's byte-output buffer and go to DrvWrite
// whenever 228 of them have gathered; a flush writes them through to the
// file. Command letters, digits and punctuation come from the core's
// character-code table.
//
// Numbers: an integer is a "-" for a negative number and then its decimal
// digits, at most the lowest eight (123456789 is "23456789"). A real is a "-"
// for a negative number, the integer digits (none for an integer part of 0),
// ".", and up to three decimals of the magnitude plus 0.0005, truncated: the
// first always, the second and third only when not both zero, the third only
// when not zero (2.0 "2.0", 0.5 ".5", 2.05 "2.05", 2.125 "2.125", 0.0004 ".0").
// A coordinate of polyline-encoded mode is base 32 in 7-bit bytes: v becomes
// 2|v| + 1 when negative, else 2v; while it is 32 or more a byte 63 + v mod 32
// goes out and v is shifted right by 5; the last byte is 95 + v.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/drivers/drvbase.h"

namespace korval {

// The byte-output limit of both drivers.
inline constexpr int kHpglOutputLimit = 228;

// The byte that ends every label.
inline constexpr int kLabelTerminator = 7;

// An HP-GL byte stream on a descriptor.
class HpglWriter {
 public:
  // Starts afresh on descriptor.
  void start(int descriptor) { out_.start(descriptor, kHpglOutputLimit); }
  // A text of command letters, digits and punctuation, each byte through the character-code table.
  void text(std::string_view letters);
  // One byte as it is.
  void byte(int b) { out_.put(b & 255); }
  // An integer: its lowest eight digits.
  void integer(long long v);
  // The letters, then a pair of integers as integer writes them, with a comma between.
  void integers(std::string_view letters, long long a, long long b);
  // A real with up to three decimals.
  void real(double v);
  // A coordinate of polyline-encoded mode.
  void encoded(long long v);
  // Hands what the buffer holds to DrvWrite.
  void hand_over() { out_.hand_over(); }
  // Hands it over and writes it through to the file: the output so far is complete.
  void flush() { out_.flush(); }
  int fill() const { return out_.fill(); }
  int descriptor() const { return out_.descriptor(); }

 private:
  ByteOutput out_;
};

// A device coordinate: the real cut to a whole plotter unit.
inline int hpgl_unit(double v) {
  return static_cast<int>(v < -2.0e9 ? -2.0e9 : v > 2.0e9 ? 2.0e9 : v);
}

// The figure of an arc drawn with "AA": the sweep in degrees and the chord angle.
struct HpglArc {
  bool drawn = false;  // false when the centre lies within a unit of the start (no radius)
  double sweep = 0.0;
  double chord = 0.0;
};

// The arc from s around the centre c to the end point e, counter-clockwise (value 1: clockwise):
// a = e - s and b = c - s with components below 1 as 0 (a's only when both are); w the angle of
// (a . b, a x b) in degrees, -90 when a . b is 0; the sweep (90 - w) * 2, less 360 clockwise unless
// it is 360; the chord angle min(5, 8000 / |b|).
HpglArc hpgl_arc(DevicePoint s, DevicePoint c, DevicePoint e, int value);

// A label's geometry from the current position s towards the end point e, up towards u, for n
// characters with the width and height factors.
struct HpglLabel {
  double length = 0.0;  // |e - s|
  double width = 0.0;   // the character width in cm: width factor * (length / n) / 400
  double height = 0.0;  // the character height in cm: |cross / length| * height factor / 400
  double slant = 0.0;   // (d . u) / cross, d = e - s; 0 below 0.01 in magnitude
  double run = 0.0;     // d, scaled so that neither component exceeds 127
  double rise = 0.0;
};
HpglLabel hpgl_label(DevicePoint s, DevicePoint e, DevicePoint u, int n, double width_factor,
                     double height_factor);

// What a device was last told of its labels' size, direction and slant; each instruction is
// written only when its values changed.
struct HpglLabelState {
  double width = 0.0, height = 0.0;
  double run = -1.0, rise = -1.0;
  double slant = 0.0;
  // "SI" width, height when either differs by more than tolerance.
  void size(HpglWriter& out, double w, double h, double tolerance);
  // "DI" run, rise when either differs by more than 1.
  void direction(HpglWriter& out, double r, double s);
  // "SL", and the slant when it is not 0, when it differs by more than 0.0005.
  void slope(HpglWriter& out, double s);
};

}  // namespace korval
