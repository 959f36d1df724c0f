// Markers, arcs and circles, fill areas with their patterns, and pixel arrays
// as run-length coded hexadecimal strings for the prolog's decoder.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "graphics/drivers/postscript/psdriver.h"

namespace korval {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Writes the run-length coding of colour indexes as hexadecimal bytes; returns the bytes written.
// Grey: one 7-bit sample a value (its grey weight / 200); a repeat of the last value is counted
// and written as 128 + count when another value comes, at 127 and at the end. RGB: three samples
// a value (each component halved), interleaved; each component codes its own runs, written at
// the first repeated value as 128 + its length (at most 127).
long encode(std::span<const int> values) {
  PostScriptState& s = ps();
  const auto sample = [&](std::size_t i, int component) {
    const int index = std::clamp(values[i] > 255 ? 1 : values[i], 0, 255);
    if (!s.rgb) return ps_grey(index) / 200;
    return ps_tables().colours[static_cast<std::size_t>(index)][static_cast<std::size_t>(component)] / 2;
  };
  long bytes = 0;
  const auto emit = [&](int b) {
    PSNEWL(70);
    PSHEX(b);
    ++bytes;
  };
  if (values.empty()) return 0;
  if (!s.rgb) {
    int last = sample(0, 0);
    int run = 0;
    emit(last);
    for (std::size_t i = 1; i < values.size(); ++i) {
      const int v = sample(i, 0);
      if (v == last) {
        if (++run == 127) {
          emit(128 + 127);
          run = 0;
        }
        continue;
      }
      if (run > 0) emit(128 + run);
      run = 0;
      emit(v);
      last = v;
    }
    if (run > 0) emit(128 + run);
    return bytes;
  }
  std::array<int, 3> last{};
  std::array<std::size_t, 3> skip{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      const auto k = static_cast<std::size_t>(c);
      if (skip[k] > 0) {
        --skip[k];
        continue;
      }
      const int v = sample(i, c);
      if (i == 0 || v != last[k]) {
        emit(v);
        last[k] = v;
        continue;
      }
      std::size_t d = 1;
      while (d < 127 && i + d < values.size() && sample(i + d, c) == v) ++d;
      emit(128 + static_cast<int>(d));
      skip[k] = d - 1;
    }
  }
  return bytes;
}

// The bounding box of an arc from a1 to a2 (degrees, counter-clockwise) around (x, y): the
// circle's extreme points in the directions it passes.
void arc_box(double x, double y, double r, double a1, double a2) {
  if (a2 < a1) a2 += 360.0;
  for (int k = 0; k < 8; ++k) {
    const double d = 90.0 * k;
    if (d >= a1 && d <= a2) ps_box(x + r * std::cos(d * kPi / 180.0), y + r * std::sin(d * kPi / 180.0));
  }
}

// Writes the definition of user pattern number (its cells) and marks it sent.
void define_pattern(int number) {
  PostScriptState& s = ps();
  const FillPattern* p = s.patterns.pattern(number);
  std::array<int, 1024> cells{};
  const int count = p->rows * p->columns;
  for (int i = 0; i < count; ++i) cells[static_cast<std::size_t>(i)] = p->cells[static_cast<std::size_t>(i)];
  PSINT(number - 3);
  PSPUTC('<');
  encode(std::span<const int>(cells.data(), static_cast<std::size_t>(count)));
  PSSTR("> ");
  PSINT(count);
  PSSTR("UdP\n");
  s.pattern_sent[static_cast<std::size_t>(number - 3)] = true;
}

// The component pattern indexes of predefined pattern t (style - 128) in RGB mode: the pattern p,
// its inverse q and the pair of basic colours A and B; the pattern's set bits show B, its clear
// bits A.
std::array<int, 3> rgb_patterns(int t) {
  const int p = t % 24;
  const int q = p > 11 ? p - 12 : p + 12;
  const int c = t / 24 + 1;
  int u = 1;
  while (u * (u + 1) / 2 < c) ++u;
  const int k = c - u * (u - 1) / 2;
  constexpr std::array<int, 8> kMasks = {7, 0, 1, 2, 4, 6, 5, 3};
  const int a = kMasks[static_cast<std::size_t>(u)];
  const int b = kMasks[static_cast<std::size_t>(k - 1)];
  std::array<int, 3> indexes{};
  for (int bit = 0; bit < 3; ++bit) {
    const bool in_a = (a >> bit & 1) != 0;
    const bool in_b = (b >> bit & 1) != 0;
    indexes[static_cast<std::size_t>(bit)] = in_a && in_b ? 25 : in_a ? q : in_b ? p : 24;
  }
  return indexes;
}

// Closes the fill area: the polygon filled solid, or its path as the clip of a band of pattern
// cells.
void PSFILL() {
  PostScriptState& s = ps();
  const int style = s.fill_state;
  if (style == 1) {
    PSPATH(1);
    return;
  }
  const bool predefined = style >= 128;
  double cw = 0.0, ch = 0.0;
  int w = 0;
  if (predefined) {
    cw = ch = 8.0 * s.raster;
  } else {
    const FillPattern* p = s.patterns.pattern(style);
    w = p->columns;
    cw = p->columns * s.raster;
    ch = p->rows * s.raster;
  }
  PSPATH(0);
  // The bands start at the cell boundary at or below the polygon, so that they cover all of it.
  const double x0 = std::floor(s.pminx / cw) * cw;
  const int count = static_cast<int>((s.pmaxx + 1.0 - x0) / cw) + 1;
  double y0 = 0.0;
  int ny = 0;
  if (predefined) {
    y0 = std::floor(s.pminy / ch) * ch;
    ny = static_cast<int>((s.pmaxy + 1.0 - y0) / s.raster) + 1;
  } else {
    y0 = std::floor(s.pmaxy / ch + 1.5) * ch;
    ny = static_cast<int>((y0 - s.pminy) / s.raster) + 1;
  }
  PSSTR("ClP ");
  PSINT(count);
  PSREAL(x0, 1);
  PSREAL(y0, 1);
  if (predefined) {
    if (s.rgb) {
      for (int index : rgb_patterns(style - 128)) PSINT(index);
    } else {
      PSINT(style - 128);
    }
    PSINT(ny);
    PSSTR("Fpdf\n");
  } else {
    PSINT(style - 3);
    PSINT(w);
    PSINT(ny);
    PSSTR("Fudf\n");
  }
}

}  // namespace

void PSMARK(int type) {
  PostScriptState& s = ps();
  PSENDP();
  if (type > 8 || type < 0) type = 0;
  PSINT(type);
  PSREAL(s.marker_size, 1);
  PSREAL(s.cx, 1);
  PSREAL(s.cy, 1);
  PSSTR("Mark\n");
  // The dot is as wide as the size; the shapes span twice the size, with their strokes of 0.1 size.
  const double reach = type == 0 ? 0.5 * s.marker_size : 1.05 * s.marker_size;
  ps_box(s.cx - reach, s.cy - reach);
  ps_box(s.cx + reach, s.cy + reach);
  s.moved = Moved::Set;
}

void PSARC(int direction) {
  PostScriptState& s = ps();
  const bool moved = s.moved != Moved::Clear;
  int fresh = 1;
  if (s.n >= 2) {
    PSPATH(moved ? 1 : 0);
    fresh = moved ? 1 : 0;
  } else if (s.stroke_pending) {
    if (moved) {
      PSSTR("KoE\n");
      s.stroke_pending = false;
    } else {
      fresh = 0;
    }
  } else if (s.pixel_open) {
    PSSTR("PxE\n");
    s.pixel_open = false;
  }
  const int clockwise = direction != 0 ? 1 : 0;
  const ArcFigure figure = arc_rule({s.cx, s.cy}, {s.ex, s.ey}, {s.bx, s.by}, clockwise);
  if (figure.kind != ArcFigure::Kind::None) {
    const double r = figure.radius;
    const double a1 = figure.start;
    // A clockwise full circle goes down from its start: arcn would take start + 360 as no arc.
    const double a2 = figure.kind == ArcFigure::Kind::Circle && clockwise == 1 ? a1 - 360.0 : figure.end;
    PSREAL(s.bx, 1);
    PSREAL(s.by, 1);
    PSREAL(r, 1);
    PSREAL(a1, 1);
    PSREAL(a2, 1);
    PSPUTC('0' + clockwise);
    PSPUTC(' ');
    PSPUTC('0' + fresh);
    PSSTR(" GcA\n");
    if (figure.kind == ArcFigure::Kind::Circle) {
      ps_box(s.bx - r, s.by - r);
      ps_box(s.bx + r, s.by + r);
    } else {
      ps_box(s.cx, s.cy);
      ps_box(s.ex, s.ey);
      const double end = figure.end * kPi / 180.0;
      ps_box(s.bx + r * std::cos(end), s.by + r * std::sin(end));
      if (clockwise == 1)
        arc_box(s.bx, s.by, r, figure.end, figure.start);
      else
        arc_box(s.bx, s.by, r, figure.start, figure.end);
    }
    s.path_points += static_cast<long>(std::fabs(a2 - a1) / 5.0);
  }
  s.cx = s.ex;
  s.cy = s.ey;
  s.moved = Moved::Clear;
  s.stroke_pending = true;
}

void ps_fill_order(int value) {
  PostScriptState& s = ps();
  if (s.fill_state != 0) {
    if (s.n > 2 || s.path_mode == kPolygonContinue) PSFILL();
    s.fill_state = 0;
    s.n = 0;
    s.moved = Moved::Set;
    return;
  }
  int style = value;
  if (value == 0 || value == 2 || value < 0) return;
  if (value > 127) {
    style = value + 128 * ps_tables().high_part;
    if (style - 127 > s.fill_limit) return;
  } else if (value >= 8) {
    return;
  } else if (value >= 3 && !s.patterns.defined(value)) {
    return;  // a pattern never defined: its polygon is drawn as an outline
  }
  s.fill_state = style;
  PSENDP();
  s.n = 0;
  s.path_mode = kPolygonStart;
  if (style >= 3 && style <= 7 && !s.pattern_sent[static_cast<std::size_t>(style - 3)]) define_pattern(style);
  s.pminx = s.pminy = 10.0 * s.scale;
  s.pmaxx = s.pmaxy = 0.0;
}

void ps_fill_vertex(double x, double y) {
  PostScriptState& s = ps();
  ps_box(x, y);
  if (s.fill_state > 1) {
    s.pminx = std::min(s.pminx, x);
    s.pmaxx = std::max(s.pmaxx, x);
    s.pminy = std::min(s.pminy, y);
    s.pmaxy = std::max(s.pmaxy, y);
  }
  const auto at = [](double v) { return static_cast<std::int64_t>(std::llround(10.0 * v)); };
  if (s.n == 0) {
    s.px[0] = at(s.cx);
    s.py[0] = at(s.cy);
    s.n = 1;
  } else if (s.n == kPathBuffer) {
    const std::int64_t x1 = s.px[kPathBuffer - 1];
    const std::int64_t y1 = s.py[kPathBuffer - 1];
    PSPATH(0);
    s.path_mode = kPolygonContinue;
    s.px[0] = x1;
    s.py[0] = y1;
    s.n = 1;
  }
  s.px[static_cast<std::size_t>(s.n)] = at(x);
  s.py[static_cast<std::size_t>(s.n)] = at(y);
  ++s.n;
}

void PSPATC(const Order& order) {
  PostScriptState& s = ps();
  const int number = s.patterns.define(order);
  if (number >= 3 && number <= 7) s.pattern_sent[static_cast<std::size_t>(number - 3)] = false;
}

void PSIMAG(const Order& order) {
  PostScriptState& s = ps();
  std::array<int, kLongestOrder> values{};
  const int n = std::max(order.length - 3, 0);
  for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = order.integer(kFirstOperand + 2 + i);
  if (n == 0) return;
  if (s.pixel_block) {
    // The values go on in the current row; a row full at nx pixels is closed and the rest starts
    // the next one.
    for (int at = 0; at < n;) {
      const int take = std::min(n - at, s.nx - s.row_fill);
      if (s.row_fill == 0) PSPUTC('<');
      encode(std::span<const int>(values.data() + at, static_cast<std::size_t>(take)));
      s.row_fill += take;
      at += take;
      if (s.row_fill == s.nx) {
        PSSTR("> PhP\n");
        s.row_fill = 0;
      }
    }
    return;
  }
  if (!s.pixel_open) {
    PSENDP();
    PSSTR("PsS\n");
    s.pixel_open = true;
    s.encoded = 0;
  } else if (s.encoded > 10000) {
    PSSTR("PxE PsS\n");
    s.encoded = 0;
  }
  const double x = order.integer(kFirstOperand) * s.raster;
  const double y = order.integer(kFirstOperand + 1) * s.raster;
  PSREAL(x, 1);
  PSREAL(y, 1);
  PSPUTC('<');
  s.encoded += encode(std::span<const int>(values.data(), static_cast<std::size_t>(n)));
  PSSTR("> ");
  PSINT(n);
  PSSTR("PxW\n");
  ps_box(x, y);
  ps_box(x + n * s.raster, y + s.raster);
  s.moved = Moved::Set;
}

void ps_block_start(const Order& order) {
  PostScriptState& s = ps();
  const double r = s.raster;
  const int x = order.integer(kFirstOperand);
  const int y = order.integer(kFirstOperand + 1);
  const int per_row = order.integer(kFirstOperand + 2);
  const int rows = order.integer(kFirstOperand + 3);
  const int pw = order.integer(kFirstOperand + 4);
  const int ph = order.integer(kFirstOperand + 5);
  PSENDP();
  if (s.pixel_block) ps_block_end();
  const double sx = per_row * pw * r;
  const double sy = ph * r;
  const auto left = static_cast<long long>(x * r + 0.5);
  const auto top = static_cast<long long>(y * r + rows * ph * r - ph * r + 0.5);
  PSREAL(sx, 3);
  PSREAL(sy, 3);
  PSINT(left);
  PSINT(top);
  s.nx = std::clamp(per_row, 1, 1024);
  PSINT(s.nx);
  PSSTR("PhS\n");
  s.pixel_block = true;
  s.row_fill = 0;
  ps_box(static_cast<double>(left), y * r);
  ps_box(static_cast<double>(left) + sx, y * r + rows * ph * r);
}

void ps_block_end() {
  PostScriptState& s = ps();
  if (!s.pixel_block) return;
  if (s.row_fill > 0) {
    // A row left short is completed with the background (index 0): the decoder reads nx pixels.
    static constexpr std::array<int, 1024> kBackground{};
    encode(std::span<const int>(kBackground.data(), static_cast<std::size_t>(s.nx - s.row_fill)));
    PSSTR("> PhP\n");
  }
  PSSTR("PxE\n");
  s.pixel_block = false;
  s.row_fill = 0;
  s.moved = Moved::Set;
}

}  // namespace korval
