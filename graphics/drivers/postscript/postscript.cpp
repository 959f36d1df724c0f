/*
 * Interprets driver orders and writes them as PostScript text through a buffered output. Points
 * are mapped to device units, gathered in tenths in a path buffer and written as displacements
 * when the path breaks, the buffer fills or an attribute changes. One shared state holds requested
 * and current attributes side by side, and a setting is written only after the pending path has
 * gone out, since that path belongs to the old setting. The open control must come first: it
 * rebuilds the state, fixes the page geometry and starts page 1. The release-clear page order
 * writes the trailer with the bounding box gathered from the points.
 */
#include "graphics/drivers/postscript/postscript.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/drivers/drvio.h"
#include "graphics/drivers/postscript/psdriver.h"

namespace korval {

namespace {

// Halves away from zero.
std::int64_t round_half(double v) {
  return static_cast<std::int64_t>(v < 0.0 ? v - 0.5 : v + 0.5);
}

// A coordinate in tenths of a unit.
std::int64_t tenths(double v) {
  return round_half(10.0 * v);
}

// Writes the digits of n (0 to 999999).
void digits(std::int64_t n) {
  char text[8];
  int k = 0;
  // The do loop writes one '0' for zero. Digits come out lowest first, hence the reversed output;
  // callers reduce n modulo 1000000, so six places suffice.
  do {
    text[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (k > 0) PSPUTC(text[--k]);
}

// Recomputes the mapping from the viewport and the window.
void PSMAPC() {
  PostScriptState& s = ps();
  compute_mapping(s.mapping, s.viewport, s.window, s.scale, s.scale, 0.0);
  s.valid = true;
}

// The capability answer: 24 words (word 17: 0 RGB, 1 grey) and six reals.
void PSCAPS(DriverBlock& block) {
  const PostScriptState& s = ps();
  const std::array<std::int32_t, 24> table = {
      0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 33, 20, 1, 3, s.rgb ? 0 : 1, 255, 1, 2, 5, 0, 1, 0};
  answer_capabilities(block, table, s.reals, 6);
}

// The reset at the end of the open.
void PSRSET() {
  PostScriptState& s = ps();
  s.moved = Moved::Clear;
  s.pending = 0;
  s.fill_state = 0;
  s.f = 0.0;
  s.column = 0;
  s.cap = 0;
  s.join = 0;
  s.miter = 2.613;
  s.nominal = 1.5;
  // The minimum starts above the maximum, which PSPAGE reads as an empty box when no point has
  // been recorded.
  s.minx = s.miny = 10.0 * s.scale;
  s.maxx = s.maxy = 0.0;
  s.n = 0;
  s.stroke_pending = s.pixel_open = s.pixel_block = false;
}

// The open: options, colours, page geometry, capability reals, the prolog and page 1.
void PSOPEN(DriverBlock& block) {
  PostScriptState& s = ps();
  // Drops everything left from an earlier plot, so all later steps build on start values.
  s = PostScriptState{};
  const auto option = [&](int k) { return block.P(4 + k); };
  // The larger of option 1 and the low seven status bits wins, and at least 1.
  int descriptor = std::max(option(1), 1);
  if ((block.status & 127) > descriptor) descriptor = block.status & 127;
  s.out.start(descriptor, kOutputLimit);
  s.stroke_font = block.P(1) & 255;
  answer_features(block, 0, 0, 681);

  s.showpage = option(2) != 1;
  s.rgb = option(3) == 1;
  int page = option(4);
  if (page > 3 || page < 0) page = 0;
  // Option 5 divides 300: a value of 600 gives 0.5, and 0 selects 2.0.
  s.raster = option(5) == 0 ? 2.0 : 300.0 / option(5);

  PostScriptTables& t = ps_tables();
  std::copy(kDefaultColours.begin(), kDefaultColours.end(), t.colours.begin());
  s.fill_limit = s.rgb ? 672 : 24;

  // Millimetres to points, rounded: 10 mm is 28.35 and becomes 28. Without the option the margins
  // are 20 and 25 points.
  s.margin_x = option(8) > 0 ? static_cast<int>(option(8) / 25.4 * 72.0 + 0.5) : 20;
  s.margin_y = option(9) > 0 ? static_cast<int>(option(9) / 25.4 * 72.0 + 0.5) : 25;
  s.landscape = page == 0 || page == 2;
  constexpr int kSizes[4][2] = {{297, 210}, {210, 297}, {420, 297}, {297, 420}};
  double width = kSizes[page][0];
  double height = kSizes[page][1];
  // A custom size needs both sides; the orientation still follows the page option.
  if (option(6) >= 1 && option(7) >= 1) {
    width = option(6);
    height = option(7);
  }
  s.page_w = static_cast<int>(width / 25.4 * 72.0);
  s.page_h = static_cast<int>(height / 25.4 * 72.0);
  // In landscape the two margins change places. Page 0 is 841 by 595 points, and the default
  // margins leave 841 - 50 = 791 by 595 - 40 = 555.
  if (s.landscape) {
    s.draw_w = s.page_w - 2 * s.margin_y;
    s.draw_h = s.page_h - 2 * s.margin_x;
  } else {
    s.draw_w = s.page_w - 2 * s.margin_x;
    s.draw_h = s.page_h - 2 * s.margin_y;
  }
  // At least 1, because m divides below. The shorter side sets the scale at 300 units to the inch:
  // 555 * 300 / 72 = 2312.5 becomes 2313.
  const int m = std::max(std::min(s.draw_w, s.draw_h), 1);
  s.scale = static_cast<double>(round_half(m * 300.0 / 72.0));
  s.reals = {static_cast<float>(static_cast<double>(s.draw_w) / m),
             static_cast<float>(static_cast<double>(s.draw_h) / m),
             10000.0F,
             static_cast<float>(s.scale / 300.0 * 0.0254),
             static_cast<float>(s.raster / (s.scale + 0.1)),
             5.0F};
  s.valid = false;
  // Needs the scale for the empty box, and sets the cap, join and miter that PSPAGE writes. It
  // also clears pending, so the write check has to come after it.
  PSRSET();
  PSPROL();
  // A negative argument starts a page without ending one.
  PSPAGE(-1);
  if (DrvWriteStatus(descriptor) != 0) s.pending = 234;
}

// The escape 'I': the line cap (tool 2335), the line join and miter limit (2336).
void PSESC(DriverBlock& block) {
  PostScriptState& s = ps();
  s.pending = 0;
  // The path gathered so far is finished under the old cap, join and miter.
  PSENDP();
  if (block.status == 2335 && block.P(0) > 0) {
    s.cap = std::clamp(block.item(1), 0, 2);
    PSINT(s.cap);
    PSSTR("SlC\n");
  } else if (block.status == 2336) {
    // The join and the miter limit are independent; either may be given alone.
    if (block.P(0) > 0) {
      s.join = std::clamp(block.item(1), 0, 2);
      PSINT(s.join);
      PSSTR("SlJ\n");
    }
    if (block.P(2) > 0) {
      s.miter = block.cap(1);
      PSREAL(s.miter, 3);
      PSSTR("SmL\n");
    }
  }
}

void PSCTRL() {
  DriverBlock& block = driver_block();
  PostScriptState& s = ps();
  switch (control_letter(block)) {
    case kOpenLetter:
      PSOPEN(block);
      break;
    case kCapabilityLetter:
      PSCAPS(block);
      break;
    case kClearLetter:
      hand_over_status(block, s.pending);
      break;
    case kUpdateLetter:
      PSENDP();
      // The next draw starts a new path at the current point, as the old one has been ended.
      s.moved = Moved::Set;
      PSFLSH();
      break;
    case kEscapeGiveLetter:
      PSESC(block);
      break;
    default:
      break;
  }
}

// Stores colour-table entries first to first + n - 1 from the triples of the order.
void PSCTAB(const Order& order) {
  PostScriptState& s = ps();
  int first = order.integer(kFirstOperand);
  // An order length of 8 holds the first index and two triples.
  int n = (order.length - 2) / 3;
  int from = kFirstOperand + 1;
  // With first -2 and five entries, two are dropped: first becomes 0, n 3, and reading starts six
  // operands later. If all lie below 0, n reaches 0 and nothing is stored.
  if (first < 0) {  // entries below 0 are dropped
    const int drop = std::min(-first, std::max(n, 0));
    first += drop;
    n -= drop;
    from += 3 * drop;
  }
  if (first > 255 || n <= 0 || first < 0) return;
  const int last = std::min(first + n - 1, 255);
  for (int i = first; i <= last; ++i)
    for (int c = 0; c < 3; ++c)
      ps_tables().colours[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] =
          std::clamp(order.integer(from + 3 * (i - first) + c), 0, 255);
  // The current colour's own entry changed. The pending path ends first, then the colour is
  // written again from the new table.
  if (s.cur_colour >= first && s.cur_colour <= last) {
    s.cur_colour = -1;
    PSENDP();
    PSATTR(1);
    PSFLSH();
  }
  s.pattern_sent.fill(false);
}

// A drawn point outside a fill area.
void PSDRAW(double x, double y) {
  PostScriptState& s = ps();
  const std::int64_t tx = tenths(x);
  const std::int64_t ty = tenths(y);
  // Long paths are closed once more than 500 points have gone out, and line type 2 closes each
  // part it writes.
  const bool threshold = s.path_points > 500 || s.cur_type == 2;
  const auto restart = [&](std::int64_t x1, std::int64_t y1) {
    s.px[0] = x1;
    s.py[0] = y1;
    s.px[1] = tx;
    s.py[1] = ty;
    s.n = 2;
  };
  // The line does not join the last one, or nothing is gathered yet. A buffered path is written
  // and the new piece follows by a relative move within the same path, unless the threshold closed
  // it.
  if (s.moved != Moved::Clear || (s.n == 0 && !s.stroke_pending)) {
    if (s.n >= 2) {
      PSPATH(threshold ? 1 : 0);
      s.path_mode = threshold ? kPathStart : kPathRelative;
    } else {
      if (s.stroke_pending) {
        PSSTR("KoE\n");
        s.stroke_pending = false;
      } else if (s.pixel_open) {
        PSSTR("PxE\n");
        s.pixel_open = false;
      }
      s.path_mode = kPathStart;
    }
    // cx and cy still hold the previous point, because PSORDR updates them after this call.
    restart(tenths(s.cx), tenths(s.cy));
  } else if (s.stroke_pending) {
    s.stroke_pending = false;
    s.path_mode = kPathContinue;
    // The path already open in the output goes on from the current point.
    restart(tenths(s.cx), tenths(s.cy));
  } else if (s.n == kPathBuffer) {
    // The last buffered point becomes the first of the next part, so the line has no gap and no
    // new start point is written.
    const std::int64_t x1 = s.px[kPathBuffer - 1];
    const std::int64_t y1 = s.py[kPathBuffer - 1];
    PSPATH(threshold ? 1 : 0);
    s.path_mode = threshold ? kPathStart : kPathContinue;
    restart(x1, y1);
  } else {
    s.px[static_cast<std::size_t>(s.n)] = tx;
    s.py[static_cast<std::size_t>(s.n)] = ty;
    ++s.n;
  }
  s.moved = Moved::Clear;
}

// The order interpreter.
void PSORDR() {
  PostScriptState& s = ps();
  const Order o = read_order(driver_block());
  switch (o.cls) {
    case kSetupOrder:
      switch (o.kind) {
        case 4:
          s.f = o.real(kFirstOperand);
          break;
        case 6:
          s.marker_size = 0.5 * o.real(kFirstOperand) * s.scale;
          // Half sizes under 3 units are replaced by 14.7.
          if (s.marker_size < 3.0) s.marker_size = 14.7;
          break;
        case 7:
          s.k1 = o.real(kFirstOperand);
          s.k2 = o.real(kFirstOperand + 1);
          break;
        case 8:
        case 9:
          s.viewport = read_extents(o);
          s.valid = false;
          break;
        case 10:
        case 11:
          s.window = read_extents(o);
          PSMAPC();
          break;
        default:
          break;
      }
      break;
    case kPointOrder: {
      const double x = s.mapping.x(o.real(kFirstOperand));
      const double y = s.mapping.y(o.real(kFirstOperand + 1));
      switch (o.kind) {
        case 0:
        case 1:
        case 2:
          s.cx = x;
          s.cy = y;
          // Inside a fill area a move leaves the line path state alone.
          if (s.fill_state == 0) s.moved = Moved::Set;
          ps_box(x, y);
          break;
        case 3:
          if (s.fill_state != 0) {
            ps_fill_vertex(x, y);
          } else {
            PSDRAW(x, y);
            ps_box(x, y);
          }
          // Must follow PSDRAW, which takes the line's start from the old values.
          s.cx = x;
          s.cy = y;
          break;
        case 5:
          s.ex = x;
          s.ey = y;
          break;
        case 9:
          s.bx = x;
          s.by = y;
          break;
        default:
          break;
      }
      break;
    }
    case kTextOrder:
      if (o.kind == 1) PSTEXT(o);
      break;
    case kAttributeOrder:
      switch (o.kind) {
        case 0:
          PSMARK(o.value);
          break;
        case 1:
          s.req_type = o.value > 9 ? 1 : o.value;
          if (s.req_type != s.cur_type) {
            // Buffered points have to be stroked with the old type before PSATTR changes it; the
            // width, colour and dash cases below keep the same order.
            PSENDP();
            PSATTR(2);
          }
          break;
        case 2: {
          const int v = o.value;
          // Two linear ranges meet at the nominal width: with 1.5, a value of 64 gives 0.75, 128
          // gives 1.5 and 255 gives 12. Zero is lifted to 0.01.
          s.req_width = v < 128 ? std::max(s.nominal * v / 128.0, 0.01)
                                : s.nominal + (v - 128) * (12.0 - s.nominal) / 127.0;
          if (std::fabs(s.req_width - s.cur_width) > 0.1) {
            PSENDP();
            PSATTR(3);
          }
          break;
        }
        case 4:
          PSPAGE(o.value);
          break;
        case 8:
        case 9:
          PSARC(o.value);
          break;
        case 11:
          ps_fill_order(o.value);
          break;
        case 12:
          s.stroke_font = std::min(o.value, 11);
          break;
        case 13:
          s.font = o.value >= 0 && o.value <= 19 ? o.value : 0;
          break;
        default:
          break;
      }
      break;
    case kPictureBoundary:
      if (o.operand > 0) {
        PSENDP();
        if (!s.valid) PSMAPC();
        s.req_type = 1;
        s.req_width = s.nominal;
        s.req_dash = 1.0;
        s.req_colour = 1;
        // PSPAGE leaves impossible current values, so the first picture of a page writes all three
        // settings.
        if (s.cur_colour != 1) PSATTR(1);
        if (s.cur_type != 1) PSATTR(2);
        if (s.cur_width != s.req_width) PSATTR(3);
        s.path_mode = kPathNone;
        s.path_points = 0;
      } else {
        PSENDP();
        PSFLSH();
      }
      break;
    case kColourOrder:
      switch (o.kind) {
        case 0: {
          const int c = o.integer(kFirstOperand);
          s.req_colour = c > 255 || c < 0 ? 1 : c;
          if (s.req_colour != s.cur_colour) {
            PSENDP();
            PSATTR(1);
          }
          break;
        }
        case 1:
          PSCTAB(o);
          break;
        case 2:
          PSPATC(o);
          break;
        case 4:
          ps_block_start(o);
          break;
        case 5:
          ps_block_end();
          break;
        case 6:
          PSIMAG(o);
          break;
        default:
          break;
      }
      break;
    case kClass12Order:
      switch (o.kind) {
        case 1:
          ps_tables().high_part = o.word >> 10;
          break;
        case 2: {
          const double f = o.value / 10.0;
          // The value counts tenths of the nominal width: 20 gives 3.0 when nominal is 1.5.
          s.req_width = f == 0.0 ? 0.01 : s.nominal * f;
          if (s.req_width != s.cur_width) {
            PSENDP();
            PSATTR(3);
          }
          break;
        }
        case 3: {
          s.req_dash = o.value == 0 ? 1.0 : o.value / 10.0;
          // Solid and dot lines ignore the dash factor, so it waits in req_dash until a dashed
          // type is set.
          if (s.req_dash != s.cur_dash && s.req_type > 2) {
            PSENDP();
            PSATTR(2);
          }
          break;
        }
        default:
          break;
      }
      break;
    default:
      break;  // the probe (class 0), device windows (class 2) and what the driver does not know
  }
}

}  // namespace

PostScriptState& ps() {
  static PostScriptState state;
  return state;
}

PostScriptTables& ps_tables() {
  static PostScriptTables tables;
  return tables;
}

int ps_grey(int index) {
  const std::array<int, 3>& c = ps_tables().colours[static_cast<std::size_t>(std::clamp(index, 0, 255))];
  // The weights add up to 100, so white gives 25500, the divisor PSATTR uses.
  return 30 * c[0] + 59 * c[1] + 11 * c[2];
}

void ps_box(double x, double y) {
  PostScriptState& s = ps();
  s.minx = std::min(s.minx, x);
  s.maxx = std::max(s.maxx, x);
  s.miny = std::min(s.miny, y);
  s.maxy = std::max(s.maxy, y);
}

void PSSTR(std::string_view text) {
  for (char c : text) {
    // '^' is not written itself: it stands for a line break, left out when the column is already
    // 0.
    if (c == '^') {
      if (ps().column > 0) PSPUTC('\n');
      ps().column = 0;
    } else {
      PSPUTC(static_cast<unsigned char>(c));
    }
  }
}

void PSINT(long long n) {
  if (n < 0) PSPUTC('-');
  // Digits above the sixth are lost: 1234567 is written as 234567. The trailing space separates it
  // from the next token.
  digits((n < 0 ? -n : n) % 1000000);
  PSPUTC(' ');
}

void PSREAL(double v, int d) {
  static constexpr double kPowers[] = {1.0, 10.0, 100.0, 1000.0};
  d = std::clamp(d, 1, 3);
  if (!std::isfinite(v)) v = 0.0;
  if (v < 0.0) PSPUTC('-');
  const double p = kPowers[d];
  // Rounding is done once on the whole scaled number, so a carry reaches the integer part: 1.999
  // with two places gives 200 and prints as 2.
  const auto scaled = static_cast<std::int64_t>(std::fabs(v) * p + 0.5);
  const auto unit = static_cast<std::int64_t>(p);
  digits((scaled / unit) % 1000000);
  std::int64_t fraction = scaled % unit;
  int places = d;
  // Trailing zeros go, leading ones stay: 1.05 with two places keeps fraction 5 and places 2, and
  // the loop below fills in the 0.
  while (places > 0 && fraction % 10 == 0) {
    fraction /= 10;
    --places;
  }
  if (places > 0) {
    PSPUTC('.');
    char text[3];
    for (int k = places - 1; k >= 0; --k) {
      text[k] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    for (int k = 0; k < places; ++k) PSPUTC(text[k]);
  }
  PSPUTC(' ');
}

void PSTENTH(std::int64_t t) {
  if (t < 0) PSPUTC('-');
  // The sign is written separately: -123 prints as -12.3, and 120 as 12 without a point.
  const std::int64_t a = t < 0 ? -t : t;
  digits((a / 10) % 1000000);
  if (a % 10 != 0) {
    PSPUTC('.');
    PSPUTC(static_cast<int>('0' + a % 10));
  }
  PSPUTC(' ');
}

void PSHEX(int b) {
  static constexpr char kHex[] = "0123456789abcdef";
  PSPUTC(kHex[(b >> 4) & 15]);
  PSPUTC(kHex[b & 15]);
}

void PSFLSH() {
  ps().out.flush();
}

double PSANGL(double dx, double dy) {
  return direction_degrees(dx, dy);
}

void PSENDP() {
  PostScriptState& s = ps();
  // At most one of the three is ended per call, buffered points first. With nothing pending this
  // writes nothing, so callers need not check.
  if (s.n >= 2) {
    PSPATH(1);
  } else if (s.stroke_pending) {
    PSSTR("KoE\n");
    s.stroke_pending = false;
    s.moved = Moved::Set;
  } else if (s.pixel_open) {
    PSSTR("PxE\n");
    s.pixel_open = false;
  }
}

void PSPATH(int close) {
  PostScriptState& s = ps();
  const int n = s.n;
  if (n < 2) {
    s.n = 0;
    return;
  }
  const bool polygon = s.path_mode == kPolygonStart || s.path_mode == kPolygonContinue;
  const bool dots = s.cur_type == 2 && !polygon;
  // A single solid segment with butt caps is made at least as long as the line is wide.
  if (s.cur_type == 1 && n == 2 && s.cap == 0 &&
      (s.path_mode == kPathStart || s.path_mode == kPathRelative)) {
    const double w = s.cur_width;
    const double dx = (s.px[1] - s.px[0]) / 10.0;
    const double dy = (s.py[1] - s.py[0]) / 10.0;
    const double length = std::hypot(dx, dy);
    // Coordinates are whole tenths, so this means both ends coincide. The point becomes a
    // horizontal stroke as long as the width: for 1.5 from 8 tenths left to 7 tenths right.
    if (std::fabs(dx) < 0.09 && std::fabs(dy) < 0.09) {
      s.px[0] -= round_half(5.0 * w);
      s.px[1] = s.px[0] + round_half(10.0 * w);
      s.py[1] = s.py[0];
    } else if (w > length) {
      // g is negative here, so both ends move outwards. Width 3 over a length of 1 gives g = -2
      // and 10 tenths at each end, a total length of 3.
      const double g = 1.0 - w / length;
      const std::int64_t ex = round_half(-5.0 * dx * g);
      const std::int64_t ey = round_half(-5.0 * dy * g);
      s.px[0] -= ex;
      s.py[0] -= ey;
      s.px[1] += ex;
      s.py[1] += ey;
    }
  }
  if (s.path_mode == kPathStart || s.path_mode == kPolygonStart) {
    PSTENTH(s.px[0]);
    PSTENTH(s.py[0]);
    PSSTR("KoS\n");
  }
  if (!dots) {
    PSPUTC('0' + close);
    PSPUTC(' ');
  }
  // Displacements go out last first, which puts the first segment nearest the top of the
  // PostScript stack, under the count. Points (0, 0), (10, 0), (10, 20) in tenths give 0 2 1 0 2.
  for (int i = n - 1; i >= 1; --i) {
    PSTENTH(s.px[static_cast<std::size_t>(i)] - s.px[static_cast<std::size_t>(i - 1)]);
    PSTENTH(s.py[static_cast<std::size_t>(i)] - s.py[static_cast<std::size_t>(i - 1)]);
    PSNEWL(63);
  }
  PSINT(n - 1);
  if (s.path_mode == kPathRelative) {
    PSNEWL(60);
    PSTENTH(s.px[0] - s.last_x);
    PSTENTH(s.py[0] - s.last_y);
    PSSTR("KoR");
  } else if (polygon) {
    PSSTR("KoP");
  } else if (dots) {
    PSSTR("Ko2");
  } else {
    PSSTR("KoV");
  }
  PSPUTC('\n');
  // Taken after any lengthening, so a following relative move is measured from the end point
  // really written.
  s.last_x = s.px[static_cast<std::size_t>(n - 1)];
  s.last_y = s.py[static_cast<std::size_t>(n - 1)];
  s.n = 0;
  // A closed path forces a fresh start at the next draw; an open one only adds to the count that
  // PSDRAW compares with 500.
  if (close == 1) {
    s.path_mode = kPathNone;
    s.path_points = 0;
    s.moved = Moved::Set;
  } else {
    s.path_points += n;
  }
}

void PSATTR(int what) {
  PostScriptState& s = ps();
  switch (what) {
    case 1: {
      s.cur_colour = s.req_colour;
      const std::array<int, 3>& c = ps_tables().colours[static_cast<std::size_t>(s.cur_colour)];
      if (s.rgb) {
        for (int k = 0; k < 3; ++k) PSREAL(c[static_cast<std::size_t>(k)] / 255.0, 2);
        PSSTR("RGB\n");
      } else {
        PSREAL(ps_grey(s.cur_colour) / 25500.0, 3);
        PSSTR("Gv\n");
      }
      break;
    }
    case 2: {
      const int t = s.req_type;
      const double k = s.req_dash;
      // Type 2 lines run with cap 1. Entering the type writes that cap and leaving it restores
      // s.cap; if s.cap is 1 already, neither is needed.
      if (s.cap != 1) {
        if (s.cur_type == 2) {
          PSPUTC('0' + s.cap);
          PSSTR(" SlC\n");
        } else if (t == 2) {
          PSSTR("1 SlC\n");
        }
      }
      if (t > 2) {
        // With factor 1, type 3 writes 3 30 and type 6 writes 4 15 before Ldef.
        const double size = t == 6 ? 15.0 * k : 30.0 * k;
        PSINT(t == 6 ? 4 : t);
        PSINT(static_cast<long long>(size + 0.5));
        PSSTR("Ldef\n");
      } else if (s.cur_type > 2) {
        PSSTR("Lt1\n");
      }
      s.cur_type = t;
      s.cur_dash = k;
      break;
    }
    case 3:
      s.cur_width = s.req_width;
      PSREAL(s.cur_width, 2);
      PSSTR("SlW\n");
      break;
    default:
      break;
  }
}

void PSPAGE(int v) {
  PostScriptState& s = ps();
  // Zero and above end the running page; release-clear then writes the trailer instead of starting
  // another page.
  if (v >= 0) {
    // Whatever the page still holds goes out before the page ends.
    PSENDP();
    if (s.pixel_block) ps_block_end();
    PSSTR("PgEnd\n");
  }
  if (v == kReleaseClear) {
    PSSTR("%%Trailer\nKo$End Ko$Ps restore\n%%BoundingBox: ");
    if (s.minx > s.maxx || s.miny > s.maxy) {
      for (int k = 0; k < 4; ++k) PSINT(0);
    } else {
      // 0.24 is 72 / 300, device units to points. It cuts down, so the upper edges get 1 added.
      const auto pt = [](double units) { return static_cast<long long>(0.24 * units); };
      if (s.landscape) {
        // Rotated, x runs down the page: the lower edge is cut down from the point, not up.
        const auto down = [&](double units) {
          return static_cast<long long>(std::floor(s.margin_y + s.draw_w - 0.24 * units));
        };
        PSINT(s.margin_x + pt(s.miny));
        // The largest x gives the lowest edge: with margin 25, draw width 791 and x 1000 it lies
        // at 25 + 791 - 240 = 576.
        PSINT(down(s.maxx));
        PSINT(s.margin_x + pt(s.maxy) + 1);
        PSINT(down(s.minx) + 1);
      } else {
        PSINT(s.margin_x + pt(s.minx));
        PSINT(s.margin_y + pt(s.miny));
        PSINT(s.margin_x + pt(s.maxx) + 1);
        PSINT(s.margin_y + pt(s.maxy) + 1);
      }
    }
    PSSTR("\n%%Pages: ");
    PSINT(s.pages);
    PSPUTC('\n');
    PSFLSH();
    return;
  }
  ++s.pages;
  PSSTR("%%Page: ? ");
  PSINT(s.pages);
  PSSTR("\nPgSta\n");
  PSPUTC('0' + s.cap);
  PSSTR(" SlC ");
  PSPUTC('0' + s.join);
  PSSTR(" SlJ ");
  PSREAL(s.miter, 3);
  PSSTR("SmL\n");
  // Values no request can equal, so later comparisons find a difference and write the settings
  // again for this page.
  s.cur_colour = -1;
  s.cur_type = 999;
  s.cur_width = -1.0;
  s.cur_dash = -1.0;
  s.pattern_sent.fill(false);
  s.font_defined.fill(false);
  s.moved = Moved::Set;  // a text of the new page cannot go on from one of the last
  PSFLSH();
}

void DVPOST(int& request) {
  // Other request codes do nothing; the state is set up by the open control instead.
  if (request == kExecuteOrder)
    PSORDR();
  else if (request == kControlRequest)
    PSCTRL();
}

}  // namespace korval
