/*
 * Turns numbers, arcs and label geometry into the HP-GL text that both drivers send. The writer
 * methods format into small local buffers and pass them to the byte output, letters and digits
 * through the character-code table, polyline-encoded bytes raw. The arc and label functions only
 * compute and write nothing. HpglLabelState compares new label values with those last written and
 * sends an instruction only when they differ enough.
 */
#include "graphics/drivers/hpgl/hpglout.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/kolp.h"

namespace korval {

namespace {

// Writes the decimal digits of n (0 or more).
void digits(ByteOutput& out, long long n) {
  char text[20];
  out.put_codes(text, decimal_digits(static_cast<unsigned long long>(n), text), character_codes());
}

}  // namespace

void HpglWriter::text(std::string_view letters) {
  out_.put_codes(letters.data(), static_cast<int>(letters.size()), character_codes());
}

void HpglWriter::integer(long long v) {
  char text[21];
  out_.put_codes(text, static_cast<int>(signed_digits(text, v, 100000000) - text), character_codes());
}

void HpglWriter::integers(std::string_view letters, long long a, long long b) {
  char text[64];
  // The cap on the letters keeps them, two signed eight-digit numbers and the comma well inside
  // the 64 bytes.
  const std::size_t n = std::min<std::size_t>(letters.size(), 20);
  std::copy_n(letters.data(), n, text);
  char* at = signed_digits(text + n, a, 100000000);
  *at++ = ',';
  at = signed_digits(at, b, 100000000);
  out_.put_codes(text, static_cast<int>(at - text), character_codes());
}

void HpglWriter::real(double v) {
  if (!std::isfinite(v)) v = 0.0;
  if (v < 0.0) text("-");
  // Working in whole thousandths lets a rounding carry reach the integer part: 1.9996 becomes 2000
  // and prints as "2.0".
  const auto thousandths = static_cast<long long>((std::fabs(v) + 0.0005) * 1000.0);
  const long long whole = thousandths / 1000;
  const int fraction = static_cast<int>(thousandths % 1000);
  if (whole != 0) digits(out_, whole % 100000000);
  text(".");
  digits(out_, fraction / 100);
  if (fraction % 100 != 0) {
    digits(out_, fraction / 10 % 10);
    if (fraction % 10 != 0) digits(out_, fraction % 10);
  }
}

void HpglWriter::encoded(long long v) {
  // The sign travels in the lowest bit: -20 becomes 41, sent as 72 (63 + 9) and then 96 (95 + 1).
  unsigned long long u =
      v < 0 ? 2ULL * static_cast<unsigned long long>(-v) + 1 : 2ULL * static_cast<unsigned long long>(v);
  while (u >= 32) {
    out_.put(static_cast<int>(63 + u % 32));
    u >>= 5;
  }
  out_.put(static_cast<int>(95 + u));
}

HpglArc hpgl_arc(DevicePoint s, DevicePoint c, DevicePoint e, int value) {
  HpglArc arc;
  double ax = e.x - s.x;
  double ay = e.y - s.y;
  double bx = c.x - s.x;
  double by = c.y - s.y;
  // One small component is normal for a chord along an axis; only when both are small do start and
  // end coincide, which makes dot 0 and the sweep a full 360.
  if (std::fabs(ax) < 1.0 && std::fabs(ay) < 1.0) ax = ay = 0.0;
  if (std::fabs(bx) < 1.0) bx = 0.0;
  if (std::fabs(by) < 1.0) by = 0.0;
  if (bx == 0.0 && by == 0.0) return arc;
  const double dot = ax * bx + ay * by;
  const double cross = ax * by - bx * ay;
  const double w = dot == 0.0 ? -90.0 : std::atan2(cross, dot) * (180.0 / 3.14159265358979323846);
  arc.drawn = true;
  // A counter-clockwise quarter circle has w = 45 and sweeps 90; clockwise, the same points give
  // -270.
  arc.sweep = (90.0 - w) * 2.0;
  if (value == 1 && arc.sweep != 360.0) arc.sweep -= 360.0;
  arc.chord = std::min(5.0, 8000.0 / std::hypot(bx, by));
  return arc;
}

HpglLabel hpgl_label(DevicePoint s, DevicePoint e, DevicePoint u, int n, double width_factor,
                     double height_factor) {
  HpglLabel l;
  const double dx = e.x - s.x;
  const double dy = e.y - s.y;
  const double ux = u.x - s.x;
  const double uy = u.y - s.y;
  l.length = std::hypot(dx, dy);
  const double cross = dx * uy - dy * ux;
  if (l.length > 0.0 && n > 0) {
    l.width = width_factor * (l.length / n) / 400.0;
    l.height = std::fabs(cross / l.length) * height_factor / 400.0;
  }
  l.slant = cross != 0.0 ? (dx * ux + dy * uy) / cross : 0.0;
  if (std::fabs(l.slant) < 0.01) l.slant = 0.0;
  const double m = std::max(std::fabs(dx), std::fabs(dy));
  // Both components shrink by one factor, so the direction is kept: (1270, 635) becomes (127,
  // 63.5).
  const double scale = m > 127.0 ? 127.0 / m : 1.0;
  l.run = dx * scale;
  l.rise = dy * scale;
  return l;
}

void HpglLabelState::size(HpglWriter& out, double w, double h, double tolerance) {
  // The stored values change only on a write, so small steps add up until they exceed the
  // tolerance.
  if (std::fabs(w - width) <= tolerance && std::fabs(h - height) <= tolerance) return;
  out.text("SI");
  out.real(w);
  out.text(",");
  out.real(h);
  width = w;
  height = h;
}

void HpglLabelState::direction(HpglWriter& out, double r, double s) {
  if (std::fabs(r - run) <= 1.0 && std::fabs(s - rise) <= 1.0) return;
  out.text("DI");
  out.real(r);
  out.text(",");
  out.real(s);
  run = r;
  rise = s;
}

void HpglLabelState::slope(HpglWriter& out, double s) {
  if (std::fabs(s - slant) <= 0.0005) return;
  out.text("SL");
  if (s != 0.0) out.real(s);
  slant = s;
}

}  // namespace korval
