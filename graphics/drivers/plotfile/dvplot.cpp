/*
 * Turns driver requests into pen triples for the plot-file writer, keeping one static record from
 * call to call. An order is decoded, its points pass through the viewport and window mapping, and
 * lines, glyphs and markers leave as move and draw codes. Line moves, frame changes and pen
 * changes are only noted in the record and come out with a later line order. The open control
 * starts the writer on a unit, and the release request ends the plot there.
 */
#include "graphics/drivers/plotfile/dvplot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "graphics/core/fonts.h"
#include "graphics/drivers/drvbase.h"
#include "graphics/drivers/plotfile/pltwriter.h"
#include "support/units.h"

namespace korval {

namespace {

constexpr double kExtent = 80.0;  // plot width and height in plot units

// Dash patterns of styles 3-5: segment lengths, drawn (pen down) on even segments.
struct DashPattern {
  std::array<double, 4> lengths;
  int count;
};
constexpr std::array<DashPattern, 3> kDashes = {{
    {{0.02, 0.25}, 2},
    {{0.25, 0.25}, 2},
    {{0.25, 0.125, 0.0, 0.125}, 4},
}};

// The capability words at 'A': all 0 but 13 = 33, 14 = 1, 16 = 1 and 18 = 7 (the pens).
constexpr std::array<std::int32_t, 24> kCapabilities = {0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                        33, 1, 0, 1, 0, 7, 0, 0, 0, 0, 0, 0};

// The driver's record.
struct PlotDriver {
  Extents viewport;
  Extents window;
  Mapping mapping;
  // False from a viewport order until compute runs, at a window order or picture start; points in
  // between still use the old mapping.
  bool valid = false;
  double x_limit = 0.0;
  DevicePoint current;
  DevicePoint a;
  DevicePoint b;
  // Set when the plotter's pen may not be at current, so the next solid or dashed line first
  // writes a move there.
  bool pen_away = false;
  int style = 1;
  int dash_style = 0;  // the style whose pattern is under way, 0 none
  int dash_segment = 0;
  // Length left in the segment under way, already scaled; a new dash_scale therefore shows from
  // the following segment on.
  double dash_left = 0.0;
  double dash_scale = 1.0;
  double marker_half = 0.1;
  double glyph_width = 0.7;
  double glyph_height = 0.5;
  int national = 2;
  int pen = -1;
  bool frame_pending = false;
  bool pen_pending = true;
  int pending = 0;  // the pending status
  std::array<float, 6> reals = {45.0F, 1.0F, 10000.0F, 0.8F, 0.0000625F, 1.0F};
};

PlotDriver& plot() {
  static PlotDriver d;
  return d;
}

// A point held inside the plot: x at least 0, y from 0 to the plot height.
DevicePoint held(DevicePoint p) {
  // (-3, 95) becomes (0, 80). There is no upper bound on x here; PLTLIN caps its targets with
  // x_limit beforehand.
  return {std::max(p.x, 0.0), std::clamp(p.y, 0.0, kExtent)};
}

void write(DevicePoint p, int code) {
  PLTMOV(static_cast<float>(p.x), static_cast<float>(p.y), code);
}

// The mapping from the viewport and window, and the x limit.
void compute() {
  PlotDriver& d = plot();
  compute_mapping(d.mapping, d.viewport, d.window, kExtent, kExtent, 0.0);
  // Never below 160. A viewport of width 2 centred at 1 gives (2 + 2) * 80 = 320.
  d.x_limit = std::max(2.0 * kExtent, (d.viewport.width + 2.0 * d.viewport.centre_x) * kExtent);
  d.valid = true;
}

// A move (draw false) or a draw to the target t from the current point.
void PLTLIN(DevicePoint t, bool draw) {
  PlotDriver& d = plot();
  // Frame goes out before pen, so the pen is selected within the new frame. Even a move, which
  // writes nothing itself, releases both.
  if (d.frame_pending || d.pen_pending) {
    if (d.frame_pending) PLTFRM();
    if (d.pen_pending) PLTPEN(d.pen);
    d.frame_pending = d.pen_pending = false;
  }
  t.x = std::min(t.x, d.x_limit);
  // Moves in a row collapse into the last one. Clearing dash_style makes a following dashed line
  // start its pattern afresh.
  if (!draw) {
    d.pen_away = true;
    d.dash_style = 0;
    d.current = t;
    return;
  }
  // The dot is a pen-down draw of no length at the target, so the postponed move to current is not
  // needed.
  if (d.style == 2) {
    t = held(t);
    write(t, kPlotMove);
    write(t, kPlotDraw);
    d.pen_away = false;
    d.dash_style = 2;
    d.current = t;
    return;
  }
  if (d.pen_away) {
    d.current = held(d.current);
    write(d.current, kPlotMove);
  }
  if (d.style < 3 || d.style > 5) {
    t = held(t);
    write(t, kPlotDraw);
    d.pen_away = false;
    d.dash_style = d.style;
    d.current = t;
    return;
  }
  const DevicePoint c = d.current;
  const double length = std::hypot(t.x - c.x, t.y - c.y);
  // Keeps the division below from a zero length; pen_away and the dash state stay as they are.
  if (length == 0.0) return;
  const DevicePoint u{(t.x - c.x) / length, (t.y - c.y) / length};
  const DashPattern& pattern = kDashes[static_cast<std::size_t>(d.style - 3)];
  if (d.dash_style != d.style) {
    d.dash_style = d.style;
    d.dash_segment = 0;
    d.dash_left = pattern.lengths[0] * d.dash_scale;
  }
  DevicePoint at = c;
  double rest = length;
  // Each pass finishes one segment. Style 4 at scale 1 over a length of 0.6 draws to 0.25, moves
  // to 0.5 and leaves a rest of 0.1. The zero-length segment of style 5 passes at once and draws a
  // dot in place.
  while (d.dash_left <= rest) {
    at = held({at.x + d.dash_left * u.x, at.y + d.dash_left * u.y});
    write(at, d.dash_segment % 2 == 0 ? kPlotDraw : kPlotMove);
    rest -= d.dash_left;
    d.dash_segment = (d.dash_segment + 1) % pattern.count;
    d.dash_left = pattern.lengths[static_cast<std::size_t>(d.dash_segment)] * d.dash_scale;
  }
  t = held(t);
  write(t, d.dash_segment % 2 == 0 ? kPlotDraw : kPlotMove);
  // The next line of this style resumes here: in the 0.6 example 0.25 - 0.1 leaves 0.15 still to
  // draw.
  d.dash_left -= rest;
  d.pen_away = false;
  d.current = t;
}

// One character of the stroke font with its origin at o along (cosine, sine), width and height in
// plot units, slanted.
void PLTGLY(int code, DevicePoint o, double cosine, double sine, double width, double height, double slant) {
  const PlotDriver& d = plot();
  // Glyph coordinates count in quarters of the width and sixths of the height.
  const double xu = width / 4.0;
  const double yu = height / 6.0;
  DevicePoint pending_move = o;
  bool move_pending = true;
  walk_glyph(GLYIDX(code % 128, d.national), [&](int pen, int gx, int gy) {
    const double x = gx * xu;
    const double y = gy * yu;
    DevicePoint p{o.x + cosine * (x + slant * y) - sine * y, o.y + sine * (x + slant * y) + cosine * y};
    p = held(p);
    // A pen-up is held back until a draw follows, so trailing moves write nothing. A glyph that
    // opens with a draw starts from its origin.
    if (pen == 0) {
      pending_move = p;
      move_pending = true;
      return;
    }
    if (move_pending) write(pending_move, kPlotMove);
    move_pending = false;
    write(p, kPlotDraw);
  });
}

// A text of n characters packed two to a word from the order's first operand.
void text(const Order& order) {
  PlotDriver& d = plot();
  // The count is capped by the operands present, two characters to each.
  const int n = std::min(order.value, 2 * order.operands());
  const DevicePoint c = d.current;
  const double dx = d.a.x - c.x;
  const double dy = d.a.y - c.y;
  const double length = std::hypot(dx, dy);
  const double bx = d.b.x - c.x;
  const double by = d.b.y - c.y;
  // cross / length is the signed distance of B from the baseline. From (0, 0) with A (10, 0) and B
  // (1, 2), cross is 20, the height 2 * 0.5 = 1 and the slant 10 / 20 = 0.5; five characters get a
  // pitch of 2 and a width of 1.4.
  const double cross = dx * by - dy * bx;
  if (length >= 0.01 && std::fabs(cross) >= 0.0001 && n >= 1) {
    const double cosine = dx / length;
    const double sine = dy / length;
    const double pitch = length / n;
    const double width = pitch * d.glyph_width;
    const double height = cross / length * d.glyph_height;
    const double slant = (bx * dx + by * dy) / cross;
    for (int i = 0; i < n; ++i) {
      const std::int32_t w = order.integer(kFirstOperand + i / 2);
      // The high byte of a word holds the earlier character.
      const int code = i % 2 == 0 ? (w >> 8) & 255 : w & 255;
      PLTGLY(code, {c.x + i * dx / n, c.y + i * dy / n}, cosine, sine, width, height, slant);
    }
  }
  // Happens even when a degenerate baseline or an empty text drew nothing.
  d.current = d.a;
  d.pen_away = true;
}

// A marker of type (above 8: the small square) around the current point.
void marker(int type) {
  PlotDriver& d = plot();
  // Types outside 0 to 8 use entry 0.
  const MarkerStrokes& m = kMarkerStrokes[static_cast<std::size_t>(type < 0 || type > 8 ? 0 : type)];
  const double s = d.marker_half;
  for (int i = 0; i < m.count; ++i) {
    const std::uint8_t stroke = m.strokes[static_cast<std::size_t>(i)];
    // Bits 3-5 give x and bits 0-2 give y in half steps of s from the lower left: 0 is -s, 2 the
    // centre, 4 is +s. Bit 6 means pen down.
    const DevicePoint p{d.current.x - s + ((stroke >> 3) & 7) * s / 2.0,
                        d.current.y - s + (stroke & 7) * s / 2.0};
    write(held(p), (stroke & 64) != 0 ? kPlotDraw : kPlotMove);
  }
  d.pen_away = true;
}

void order() {
  PlotDriver& d = plot();
  const Order o = read_order(driver_block());
  switch (o.cls) {
    case kSetupOrder:
      switch (o.kind) {
        case 6:
          // A size of 0.025 gives 0.5 * 0.025 * 80 = 1; sizes near zero or negative fall back to
          // 0.1.
          d.marker_half = 0.5 * o.real(kFirstOperand) * kExtent;
          if (d.marker_half <= 0.00001) d.marker_half = 0.1;
          break;
        case 7:
          d.glyph_width = o.real(kFirstOperand);
          d.glyph_height = o.real(kFirstOperand + 1);
          break;
        case 8:
        case 9:
          d.viewport = read_extents(o);
          d.valid = false;
          break;
        case 10:
        case 11:
          d.window = read_extents(o);
          compute();
          break;
        default:
          break;
      }
      break;
    case kPointOrder: {
      if (o.kind > 11) break;
      const DevicePoint t{d.mapping.x(o.real(kFirstOperand)), d.mapping.y(o.real(kFirstOperand + 1))};
      if (o.kind <= 3)
        PLTLIN(t, (o.kind & 2) != 0);
      else if (o.kind <= 7)
        d.a = t;
      else
        d.b = t;
      break;
    }
    case kTextOrder:
      if (o.kind == 1) text(o);
      break;
    case kAttributeOrder:
      switch (o.kind) {
        case 0:
          marker(o.value);
          break;
        case 1:
          d.style = o.value;
          break;
        case 4:
          // Only a flag, so several frame orders before a line yield one frame triple.
          if (o.value != kReleaseClear) d.frame_pending = true;
          break;
        case 8:
        case 9:
          d.current = d.a;
          d.pen_away = true;
          break;
        case 12:
          d.national = o.value;
          break;
        default:
          break;
      }
      break;
    case kPictureBoundary:
      if (o.operand == 0) break;
      // Covers a viewport that no window order followed.
      if (!d.valid) compute();
      d.style = 1;
      if (d.pen != 1) {
        d.pen = 1;
        d.pen_pending = true;
      }
      break;
    case kColourOrder:
      if (o.kind == 0) {
        int pen = o.integer(kFirstOperand);
        if (pen > 7) pen = 1;
        // Choosing the current pen again requests no triple.
        if (pen != d.pen) {
          d.pen = pen;
          d.pen_pending = true;
        }
      }
      break;
    default:
      break;
  }
}

// Whether unit is open for writing unformatted sequential records.
bool writable(int unit) {
  UnitInfo info;
  return unit_inquire(unit, info) && info.access == UnitAccess::Sequential &&
         info.form == UnitForm::Unformatted && !info.read_only;
}

void control() {
  PlotDriver& d = plot();
  DriverBlock& block = driver_block();
  switch (control_letter(block)) {
    case kOpenLetter: {
      // An option of 0 with status digits 20 gives unit 20; with both at 0 the result is 1, which
      // becomes 13.
      int unit = std::max({block.P(5), 1, block.status & 127});
      if (unit == 1) unit = 13;
      d.national = block.P(1) & 255;
      answer_features(block, 0, 0, 1);
      if (!writable(unit)) {
        // Stored only; the clear control passes it on.
        d.pending = 234;
        break;
      }
      PLOTS(0, unit);
      break;
    }
    case kCapabilityLetter:
      d.reals[3] = static_cast<float>(kExtent / 100.0);
      answer_capabilities(block, kCapabilities, d.reals, 6);
      break;
    case kClearLetter:
      hand_over_status(block, d.pending);
      break;
    case kEscapeGiveLetter:
      if (block.status == 2317 && block.P(2) > 0) d.dash_scale = block.cap(1);
      break;
    default:
      break;
  }
}

}  // namespace

void DVPLOT(int& request) {
  switch (request) {
    case kExecuteOrder:
      order();
      break;
    case kRelease:
      // PLTMOV ends the plot because kPlotEnd is above 31.
      PLTMOV(0.0F, 0.0F, kPlotEnd);
      break;
    case kControlRequest:
      control();
      break;
    default:
      // Resets this record alone; the writer keeps its own state.
      plot() = PlotDriver{};
      break;
  }
}

}  // namespace korval
