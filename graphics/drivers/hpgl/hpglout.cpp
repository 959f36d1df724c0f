#include "graphics/drivers/hpgl/hpglout.h"

#include <cmath>

#include "graphics/core/kolp.h"

namespace korval {

namespace {

// Writes the decimal digits of n (0 to 99999999).
void digits(ByteOutput& out, long long n) {
  char text[8];
  int k = 0;
  do {
    text[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  const std::array<int, 128>& codes = character_codes();
  while (k > 0) out.put(codes[static_cast<std::size_t>(text[--k])]);
}

}  // namespace

void HpglWriter::text(std::string_view letters) {
  const std::array<int, 128>& codes = character_codes();
  for (const char c : letters) out_.put(codes[static_cast<std::size_t>(c) & 127]);
}

void HpglWriter::integer(long long v) {
  if (v < 0) text("-");
  digits(out_, (v < 0 ? -v : v) % 100000000);
}

void HpglWriter::real(double v) {
  if (!std::isfinite(v)) v = 0.0;
  if (v < 0.0) text("-");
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
  unsigned long long u = v < 0 ? 2ULL * static_cast<unsigned long long>(-v) + 1 : 2ULL * static_cast<unsigned long long>(v);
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
  if (std::fabs(ax) < 1.0 && std::fabs(ay) < 1.0) ax = ay = 0.0;
  if (std::fabs(bx) < 1.0) bx = 0.0;
  if (std::fabs(by) < 1.0) by = 0.0;
  if (bx == 0.0 && by == 0.0) return arc;
  const double dot = ax * bx + ay * by;
  const double cross = ax * by - bx * ay;
  const double w = dot == 0.0 ? -90.0 : std::atan2(cross, dot) * (180.0 / 3.14159265358979323846);
  arc.drawn = true;
  arc.sweep = (90.0 - w) * 2.0;
  if (value == 1 && arc.sweep != 360.0) arc.sweep -= 360.0;
  arc.chord = std::min(5.0, 8000.0 / std::hypot(bx, by));
  return arc;
}

HpglLabel hpgl_label(DevicePoint s, DevicePoint e, DevicePoint u) {
  HpglLabel l;
  const double dx = e.x - s.x;
  const double dy = e.y - s.y;
  const double ux = u.x - s.x;
  const double uy = u.y - s.y;
  l.length = std::hypot(dx, dy);
  l.cross = dx * uy - dy * ux;
  l.slant = l.cross != 0.0 ? (dx * ux + dy * uy) / l.cross : 0.0;
  const double m = std::max(std::fabs(dx), std::fabs(dy));
  const double scale = m > 127.0 ? 127.0 / m : 1.0;
  l.run = dx * scale;
  l.rise = dy * scale;
  return l;
}

}  // namespace korval
