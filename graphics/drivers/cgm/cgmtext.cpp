// Text: the text box the core sends (the pen position, the base point at the
// end of the baseline, the up point, the two factors) becomes the character
// attributes of the metafile, each written when it changed, and one TEXT
// element in stroke precision.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "graphics/drivers/cgm/cgmdriver.h"

namespace korval {

void CGMTXT(const Order& order, int n) {
  CgmState& s = cgm();
  cgm_pending();
  const DevicePoint p = s.pen;
  const double bx = s.point5.x - p.x, by = s.point5.y - p.y;
  const double ux = s.point9.x - p.x, uy = s.point9.y - p.y;
  const double base = std::hypot(bx, by);
  const double up = std::hypot(ux, uy);
  const double h = up * s.height_factor;
  // A text of no characters, or of no box, has nothing to show; the pen goes on at its end.
  if (n > 0 && base > 0.0 && h > 0.0) {
    const double fw = s.width_factor;
    const double fh = s.height_factor;
    const double w = base / n;
    if (std::fabs(h - s.written_height) > 0.00001) {
      CGMELS(5, 15);
      CGMREA(h);
      CGMELE();
      s.written_height = h;
    }
    const double spacing = (1.0 - fw / 0.7) * w / h;
    if (std::fabs(spacing - s.written_spacing) > 0.0001) {
      CGMELS(5, 13);
      CGMREA(spacing);
      CGMELE();
      s.written_spacing = spacing;
    }
    const double expansion = w * fw / 0.7 / h;
    if (std::fabs(expansion - s.written_expansion) > 0.0001) {
      CGMELS(5, 12);
      CGMREA(expansion);
      CGMELE();
      s.written_expansion = expansion;
    }
    const std::array<double, 4> orientation = {ux * fh / h, uy * fh / h, bx / base, by / base};
    bool changed = false;
    for (std::size_t k = 0; k < 4; ++k)
      changed |= std::fabs(orientation[k] - s.written_orientation[k]) > 0.0001;
    if (changed) {
      CGMELS(5, 16);
      for (double v : orientation) CGMREA(v);
      CGMELE();
      s.written_orientation = orientation;
    }
    CGMATR(CgmAttr::ITXCOL, s.colour);
    CGMATR(CgmAttr::ILANGC, s.req_charset);
    CGMATR(CgmAttr::IFONTC, s.req_font);
    std::array<int, 2 * kLongestOrder> chars{};
    for (int i = 0; i < n; ++i) {
      const std::int32_t word = order.integer(kFirstOperand + i / 2);
      chars[static_cast<std::size_t>(i)] = i % 2 == 0 ? (word >> 8) & 127 : word & 127;
    }
    CGMSTR(std::span<const int>(chars.data(), static_cast<std::size_t>(n)), n);
  }
  s.pen = s.point5;
  s.pen_up = 2;
}

void CGMSTR(std::span<const int> chars, int& n) {
  CgmState& s = cgm();
  n = std::min(n, 254);
  if (s.encoding != kClearTextEncoding && s.count + n + 12 > kCgmFlushAt) cgm_hand_over();
  std::array<char, 254> text{};
  for (int i = 0; i < n; ++i)
    text[static_cast<std::size_t>(i)] = static_cast<char>(chars[static_cast<std::size_t>(i)]);
  CGMELS(4, 4);
  CGMPNT(s.pen);
  cgm_enum("FINAL", 1);
  cgm_string(std::string_view(text.data(), static_cast<std::size_t>(n)));
  CGMELE();
}

}  // namespace korval
