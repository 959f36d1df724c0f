#include "graphics/drivers/hpgl/plotter.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/drivers/drvbase.h"
#include "graphics/drivers/drvio.h"
#include "graphics/drivers/hpgl/hpglout.h"
#include "support/settings.h"

namespace korval {

namespace {

constexpr int kEscape = 27;
constexpr int kAcknowledge = 6;
constexpr int kReplyLength = 80;
constexpr int kFieldDigits = 9;
constexpr int kDefaultTimeout = 30;  // seconds
constexpr int kOpenNational = 2;

// Line-type pattern characters by the line type's last digit (3-8; the others solid).
constexpr std::array<char, 10> kPatternCharacters = {0, 0, 0, '1', '2', '5', '3', '4', '6', 0};

// The large plotters' marker letters of the alternate set, markers 0-14.
constexpr std::string_view kMarkerLetters = "OCHDEAFBLGIJKNM";

// Character sets by national index 1-11: the small models (without the sheet-size flag), the others.
constexpr std::array<int, 11> kSmallSets = {0, 3, 3, 2, 2, 0, 2, 4, 4, 3, 2};
constexpr std::array<int, 11> kLargeSets = {0, 32, 30, 33, 34, 35, 36, 37, 38, 39, 31};

// National replacements of the character sets 2-4: the characters replaced, the row of each
// national index 1-11, and the rows (one character, or two in a row).
constexpr std::array<int, 11> kReplaced = {39, 64, 91, 92, 93, 94, 96, 123, 124, 125, 126};
constexpr std::array<int, 11> kRowOfIndex = {0, 1, 2, 3, 4, 0, 5, 6, 7, 2, 8};
struct Replacement {
  std::uint8_t first, second;
};
constexpr Replacement R(int a, int b = 0) {
  return {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
}
constexpr std::array<std::array<Replacement, 11>, 9> kRows = {{
    {},
    {{R(39), R(64), R(92), R(91), R(65, 124), R(32), R(96), R(94), R(93), R(97, 126), R(32)}},
    {{R(39), R(64), R(65, 123), R(79, 123), R(65, 124), R(32), R(96), R(97, 125), R(111, 125), R(97, 126),
      R(32)}},
    {{R(126), R(64), R(65, 123), R(79, 123), R(85, 123), R(32, 94), R(32, 96), R(97, 125), R(111, 125),
      R(117, 125), R(32)}},
    {{R(126), R(97, 96), R(32, 124), R(92), R(32), R(32, 94), R(32, 96), R(101, 39), R(117, 96), R(101, 96),
      R(32, 125)}},
    {{R(126), R(64), R(32, 124), R(92), R(101, 39), R(32, 94), R(117, 96), R(97, 96), R(111, 96), R(101, 96),
      R(105, 96)}},
    {{R(32, 39), R(64), R(92), R(78, 124), R(35), R(32, 94), R(96), R(32), R(110, 126), R(99), R(32, 126)}},
    {{R(32, 39), R(64), R(65, 124), R(67), R(79, 124), R(32, 94), R(96), R(97, 126), R(99), R(111, 126),
      R(32)}},
    {{R(126), R(69), R(65, 123), R(79, 123), R(65, 124), R(85, 123), R(101, 39), R(97, 125), R(111, 125),
      R(97, 124), R(117, 125)}},
}};

// The models by device code, with their pens (an unlisted code: model 0, no pens).
struct Model {
  int code, model, pens;
};
constexpr std::array<Model, 5> kModels = {{{k7475Code, 7475, 6},
                                           {k7470Code, 7470, 2},
                                           {k7580Code, 7580, 8},
                                           {k7550Code, 7550, 8},
                                           {k7440Code, 7440, 8}}};

// The capability reals of the 7440, the 7470 and an unlisted model.
constexpr std::array<float, 6> kSmallReals = {1.424F, 1.0F, 10000.0F, 0.19125F, 0.0001307F, 0.6F};

// The plotting area of the file setting, paper codes 3 and 4: the 7475 and the 7550.
constexpr std::array<std::array<int, 2>, 2> k7475Area = {{{16158, 11040}, {11040, 7721}}};
constexpr std::array<std::array<int, 2>, 2> k7550Area = {{{15970, 10870}, {10870, 7600}}};

// The driver's record, reset at the open.
struct Plotter {
  HpglWriter out;
  bool direct = false;
  int model = 0;
  int pens = 0;
  int paper = 4;
  bool roll_feed = false;
  bool sheet_size = false;
  bool pen_changes = false;  // option 6 is 0: adaptive pattern lengths
  bool on = false;
  // Mapping.
  Extents viewport;
  Extents window;
  double sx = 1.0, sy = 1.0, ox = 0.0, oy = 0.0;
  bool valid = false;
  double x_scale = 7649.0, y_scale = 7649.0;
  // The plotting area and the origin of the mapping.
  int c1x = 0, c1y = 0, c2x = 0, c2y = 0;
  int origin_x = 0, origin_y = 0;
  std::array<float, 6> reals = kSmallReals;
  // Positions.
  DevicePoint current;
  int last_x = 0, last_y = 0;
  DevicePoint end;
  DevicePoint centre;
  int moves = 0;  // 2 a move is owed, 1 after a label
  int list = 1;   // 1 the next point absolute, 2 the next starts a relative list, 0 a list is open
  bool pen_down = false;
  int pen = 1;     // requested
  int w_pen = -1;  // written
  bool manual_pen = false;
  bool frame_owed = false;
  bool pen_owed = false;
  // Line types.
  int line_type = 1;
  int w_type = -1;
  double scale = 1.0;
  double w_scale = -1.0;
  double base = 2.0;
  // Text and markers.
  double marker_size = 80.0;
  double width_factor = 0.67;
  double height_factor = 0.5;
  HpglLabelState w_label;
  double w_e1 = -1.0e9, w_e2 = -1.0e9;
  int national = kOpenNational;
  int w_set = -1;
  bool alternate = false;  // the marker set is selected
  const std::array<int, 11>* sets = &kSmallSets;
  int w15 = 1;
  // The last digitised point.
  int digit_x = 0, digit_y = 0, digit_pen = 0;
  // Replies: the fields of the last one, and the patience left for the question under way.
  std::array<int, 4> fields{};
  int field_count = 0;
  std::string reply;
  int timeout_ms = kDefaultTimeout * 1000;
  long long patience_ms = 0;
  bool silent = false;  // the plotter was given up: it is not asked again
  int pending = 0;
};

// The driver's record.
Plotter& pl() {
  static Plotter d;
  return d;
}

bool small_model(const Plotter& d) {  // the 7440, the 7470 and an unlisted model
  return d.model < 7475;
}
bool large_model(const Plotter& d) {  // the 7550 up
  return d.model >= 7550;
}
bool family_7580(const Plotter& d) {
  return d.model == 7580 || d.model == 7585 || d.model == 7586 || d.model == 9001;
}

// The device-control instruction escape, ".", then the text.
void device_control(std::string_view text) {
  Plotter& d = pl();
  d.out.byte(kEscape);
  d.out.text(".");
  d.out.text(text);
}

// A pause of the direct setting; inside a question it uses up patience.
void pause(int milliseconds) {
  Plotter& d = pl();
  if (!d.direct) return;
  DrvSleep(milliseconds);
  d.patience_ms -= milliseconds;
}

// The settings key PLOTTER-TIMEOUT in seconds (30 when missing or below 1).
int timeout_seconds() {
  std::vector<std::string> values(1, std::string(20, ' '));
  if (CFGGET("GET", "PLOTTER-TIMEOUT", values) < 1) return kDefaultTimeout;
  const int seconds = std::atoi(values[0].c_str());
  return seconds >= 1 ? seconds : kDefaultTimeout;
}

// A question begins: the full patience.
void begin_question() {
  Plotter& d = pl();
  d.patience_ms = d.timeout_ms;
}

// The plotter is given up: the next 'C' tells it, and it is not asked again.
void give_up() {
  Plotter& d = pl();
  d.silent = true;
  d.pending = 233;
}

// Whether the patience of the question under way ran out (the plotter given up).
bool out_of_patience() {
  Plotter& d = pl();
  if (!d.silent && d.patience_ms <= 0) give_up();
  return d.silent;
}

// Reads one reply after writing out the buffer: its fields (digits, "-" negative, anything else
// ends a field), none for an empty reply or one that begins with the acknowledge byte.
void read_reply() {
  Plotter& d = pl();
  d.out.flush();
  d.fields.fill(0);
  d.field_count = 0;
  d.reply.clear();
  if (out_of_patience()) return;
  std::array<std::int32_t, kReplyLength> words{};
  const auto start = std::chrono::steady_clock::now();
  const int n = DrvReadLineWithin(d.out.descriptor(), words.data(), kReplyLength,
                                  static_cast<int>(std::max<long long>(d.patience_ms, 0)));
  d.patience_ms -=
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  if (n < 0) {
    give_up();
    return;
  }
  for (int i = 0; i < n; ++i) d.reply += static_cast<char>(words[static_cast<std::size_t>(i)]);
  if (n == 0 || words[0] == kAcknowledge) return;
  bool in_field = false, negative = false;
  int digits = 0;
  long long value = 0;
  const auto finish = [&] {
    if (in_field && d.field_count < 4)
      d.fields[static_cast<std::size_t>(d.field_count++)] = static_cast<int>(negative ? -value : value);
    in_field = negative = false;
    digits = 0;
    value = 0;
  };
  for (int i = 0; i < n; ++i) {
    const int c = words[static_cast<std::size_t>(i)];
    if (c >= '0' && c <= '9') {
      in_field = true;
      if (digits < kFieldDigits) value = value * 10 + (c - '0'), ++digits;
    } else if (c == '-') {
      in_field = negative = true;
    } else {
      finish();
    }
  }
  finish();
}

// The status number of the last reply (0 for none).
int status_number() {
  return pl().field_count >= 1 ? pl().fields[0] : 0;
}

// Writes out the buffer.
void flush() {
  pl().out.flush();
}

// The plotter on (1) or off (0): on writes, except on the 7440, a pause (direct) and escape ".(",
// off escape ".)"; either then writes out the buffer. Nothing when it is already so.
void switch_plotter(bool on) {
  Plotter& d = pl();
  if (d.on == on) return;
  d.on = on;
  if (d.model != 7440) {
    if (on) {
      if (d.direct) DrvSleep(500);
      device_control("(");
    } else {
      device_control(")");
    }
  }
  flush();
}

// The coordinate list is broken: a list that is open ends, the next point starts a new "PR".
void break_list() {
  Plotter& d = pl();
  if (d.list == 0) d.list = 2;
}

// The pen lifted ("PU") when it is down.
void lift_pen() {
  Plotter& d = pl();
  if (d.pen_down) {
    d.out.text("PU");
    d.pen_down = false;
    break_list();
  }
}

// Writes a point with the pen up or down: absolute ("PA"), the first of a relative list ("PR") or
// the next of the list.
void write_point(int x, int y, bool down) {
  Plotter& d = pl();
  if (down && !d.pen_down) {
    d.out.text("PD");
    d.pen_down = true;
    break_list();
  } else if (!down) {
    lift_pen();
  }
  switch (d.list) {
    case 1:
      d.out.integers("PA", x, y);
      d.list = 2;
      break;
    case 2:
      d.out.integers("PR", static_cast<long long>(x) - d.last_x, static_cast<long long>(y) - d.last_y);
      d.list = 0;
      break;
    default:
      d.out.integers(",", static_cast<long long>(x) - d.last_x, static_cast<long long>(y) - d.last_y);
      break;
  }
  d.last_x = x;
  d.last_y = y;
}

// The mapping from the viewport and the window, with the origin.
void compute_mapping() {
  Plotter& d = pl();
  if (d.window.width != 0.0 && d.window.height != 0.0) {
    d.sx = d.viewport.width / d.window.width * d.x_scale;
    d.sy = d.viewport.height / d.window.height * d.y_scale;
    d.ox = d.origin_x - d.window.centre_x * d.sx + d.viewport.centre_x * d.x_scale;
    d.oy = d.origin_y - d.window.centre_y * d.sy + d.viewport.centre_y * d.y_scale;
  }
  d.valid = true;
}

// Digitising: the operator's point, after the plotter reports it ready.
void digitise() {
  Plotter& d = pl();
  if (!d.direct) return;
  lift_pen();
  d.out.text("DP;");
  begin_question();
  do {
    pause(500);
    d.out.text("OS;");
    read_reply();
  } while ((status_number() & 4) == 0 && !out_of_patience());
  d.out.text("OD;");
  begin_question();
  read_reply();
  d.digit_x = d.fields[0];
  d.digit_y = d.fields[1];
  d.digit_pen = d.fields[2];
}

// The plotting area: from the tables (file) or the plotter (direct), and what follows from it.
void plotting_area() {
  Plotter& d = pl();
  if (!d.direct) {
    const std::size_t at = d.paper == 3 ? 0 : 1;
    if (d.model == 7475) {
      d.c1x = d.c1y = 0;
      d.c2x = k7475Area[at][0], d.c2y = k7475Area[at][1];
    } else if (d.model == 7550) {
      d.c1x = d.c1y = 0;
      d.c2x = k7550Area[at][0], d.c2y = k7550Area[at][1];
    } else if (family_7580(d)) {
      static constexpr std::array<std::array<int, 2>, 5> kHalves = {
          {{22790, 16340}, {15720, 11360}, {10880, 7860}, {7380, 5430}, {3300, 5430}}};
      int x = 0, y = 0;
      if (d.paper == 2 && d.model != 7580) {
        x = 7475, y = 11385;
      } else if (d.paper >= 0 && d.paper <= 4) {
        x = kHalves[static_cast<std::size_t>(d.paper)][0], y = kHalves[static_cast<std::size_t>(d.paper)][1];
      } else {
        x = 200 * (d.paper / 100), y = 200 * (d.paper % 100);
      }
      d.c1x = -x, d.c1y = -y, d.c2x = x, d.c2y = y;
    }
  } else {
    if (large_model(d)) {
      device_control("L");
      begin_question();
      read_reply();
      begin_question();
      for (;;) {
        device_control("O");
        read_reply();
        const int status = status_number();
        if ((status & 8) != 0 && (status & 48) == 0) break;
        pause(500);
        if (out_of_patience()) break;
      }
    }
    d.out.text("OH;");
    begin_question();
    read_reply();
    if (d.field_count == 4) {
      d.c1x = d.fields[0], d.c1y = d.fields[1], d.c2x = d.fields[2], d.c2y = d.fields[3];
    }
  }
  const double w = std::abs(d.c1x - d.c2x);
  const double h = std::abs(d.c1y - d.c2y);
  const double s = std::max(1.0, std::min(w, h));
  d.x_scale = d.y_scale = s;
  if (family_7580(d)) {
    d.origin_x = std::min(d.c1x, d.c2x);
    d.origin_y = std::min(d.c1y, d.c2y);
  } else {
    d.origin_x = d.origin_y = 0;
  }
  const double r4 = d.model == 7475 ? s / 40200.0 : s / 40000.0;
  d.reals = {static_cast<float>(w / s), static_cast<float>(h / s),   10000.0F,
             static_cast<float>(r4),    static_cast<float>(1.0 / s), 0.6F};
  d.list = 1;
  if (!d.pen_changes) {
    d.base = 2.0;
  } else {
    d.w_type = -1;
    if (family_7580(d)) {
      const double a = d.reals[0] * 100.0 * r4 - 3.0;
      const double b = d.reals[1] * 100.0 * r4 - 3.0;
      d.base = 50.0 / std::sqrt(a * a + b * b);
    } else {
      d.base = d.c2y <= 10000 ? 1.623 : 1.099;
    }
  }
  if (large_model(d)) compute_mapping();
}

// Writes the owed frame and pen.
void write_owed() {
  Plotter& d = pl();
  if (!d.frame_owed && !d.pen_owed) return;
  if (large_model(d)) lift_pen();
  if (d.frame_owed) {
    d.frame_owed = false;
    if (d.model <= 7475) {
      if (d.direct) {
        d.w_pen = -1;
        write_point(0, 0, false);
        digitise();
      }
    } else {
      if (d.model == 7550) {
        d.out.text("PG1;");
      } else if (!d.roll_feed) {
        d.out.text("NR;");
      } else {
        d.out.text(d.model == 9001 ? "AH;" : "PG;");
      }
      if (family_7580(d) && d.direct) {
        begin_question();
        for (;;) {
          device_control("O");
          read_reply();
          if ((status_number() & 4) != 0) break;
          pause(500);
          if (out_of_patience()) break;
        }
      }
      d.list = 1;
      plotting_area();
    }
  }
  if (d.pen_owed) {
    d.pen_owed = false;
    if (d.pen != d.w_pen) {
      if (d.model == 7475 || d.model == 7440) write_point(0, 0, false);
      if (d.model == 7470) write_point(0, 3820, false);
      const auto select = [&] {
        d.out.text("SP");
        d.out.integer(d.pen % 10);
      };
      if (d.model == 7470 && d.direct && (d.manual_pen || d.pen > 2)) {
        if (d.manual_pen) {
          digitise();  // the operator takes the hand-held pen out
          if (d.pen <= 2) {
            d.manual_pen = false;
            select();
          }
        } else {
          d.out.text("SP");
          digitise();  // the operator puts the pen in
          d.manual_pen = true;
        }
      } else {
        select();
      }
      d.w_pen = d.pen;
      break_list();
      if (d.model <= 7475) d.moves = 2;
    }
  }
}

// An owed frame advanced now; an owed pen stays owed.
void advance_frame() {
  Plotter& d = pl();
  if (!d.frame_owed) return;
  const bool pen = d.pen_owed;
  d.pen_owed = false;
  write_owed();
  d.pen_owed = pen;
}

// The plotter on and what is owed written, before output.
void prepare() {
  switch_plotter(true);
  write_owed();
}

// Writes the line type when it differs from the one written (2 counts as 1).
void write_line_type() {
  Plotter& d = pl();
  const int type = d.line_type == 2 ? 1 : d.line_type;
  if (type == d.w_type) return;
  break_list();
  d.out.text("LT");
  int digit = type % 10;
  int h = type / 10;
  if (digit > 8 || digit < 3) digit = 1;
  if (digit != 1) {
    if (h >= 10 && large_model(d)) {
      d.out.text("-");
      h -= 10;
    }
    const char c = kPatternCharacters[static_cast<std::size_t>(digit)];
    d.out.byte(c);
    d.out.text(",");
    double length = h != 0 ? h : d.base * d.scale;
    if (digit == 3) length /= 2.0;
    if (c > '3' && d.pen_changes) length *= 2.0;
    d.out.real(length);
  }
  d.w_type = type;
  d.w_scale = d.scale;
}

// Class 5: the point mapped; moves, draws, the stored end point and centre.
void point(const Order& o) {
  Plotter& d = pl();
  prepare();
  const DevicePoint p{o.real(kFirstOperand) * d.sx + d.ox, o.real(kFirstOperand + 1) * d.sy + d.oy};
  const int x = hpgl_unit(p.x), y = hpgl_unit(p.y);
  const int g = o.kind / 4;
  if (g == 0 && (o.kind / 2) % 2 == 0) {
    d.current = {static_cast<double>(x), static_cast<double>(y)};
    d.moves = 2;
  } else if (g == 0) {
    if (d.line_type != 2 && d.moves > 0) write_point(hpgl_unit(d.current.x), hpgl_unit(d.current.y), false);
    write_line_type();
    if (d.line_type == 2) {
      write_point(x, y, false);
      write_point(x, y, true);
    } else {
      write_point(x, y, true);
    }
    d.current = {static_cast<double>(x), static_cast<double>(y)};
    d.moves = 0;
  } else if (g == 1) {
    d.end = p;
  } else if (g == 2) {
    d.centre = p;
  }
}

// Class 8 kind 0: a marker at the current position.
void marker(int m) {
  Plotter& d = pl();
  prepare();
  if (d.model < 7476) {
    const int before = d.line_type;
    d.line_type = 1;
    write_line_type();
    const MarkerStrokes& strokes = kMarkerStrokes[static_cast<std::size_t>(m < 0 || m > 8 ? 0 : m)];
    const int half = static_cast<int>(d.marker_size) / 2;
    const int step = half / 2;
    const int x0 = hpgl_unit(d.current.x) - half;
    const int y0 = hpgl_unit(d.current.y) - half;
    for (int i = 0; i < strokes.count; ++i) {
      const std::uint8_t c = strokes.strokes[static_cast<std::size_t>(i)];
      write_point(x0 + ((c >> 3) & 7) * step, y0 + (c & 7) * step, (c & 64) != 0);
    }
    d.line_type = before;
    d.moves = 2;
    return;
  }
  if (d.moves > 0) write_point(hpgl_unit(d.current.x), hpgl_unit(d.current.y), false);
  if (m < 0 || m > 14) m = 0;
  if (!d.alternate) {
    d.out.text("SA");
    d.alternate = true;
  }
  d.w_label.size(d.out, d.marker_size, d.marker_size * 5.0 / 3.75, 0.01);
  if (d.w_label.rise != 0.0) {
    d.out.text("DI20.0,.0");
    d.w_label.run = 20.0;
    d.w_label.rise = 0.0;
  }
  d.w_label.slope(d.out, 0.0);
  d.out.text("LB");
  d.out.byte(kMarkerLetters[static_cast<std::size_t>(m)]);
  d.out.byte(kLabelTerminator);
  d.list = 1;
  d.moves = 2;
}

// Class 8 kinds 8 and 9: an arc from the current position around the centre to the end point.
void arc(int value) {
  Plotter& d = pl();
  const HpglArc figure = hpgl_arc(d.current, d.centre, d.end, value);
  const bool drawn = !(d.model == 7440 && !d.sheet_size) && d.model != 7470 && d.model != 0;
  if (!drawn || !figure.drawn) {
    d.current = d.end;
    d.moves = 2;
    return;
  }
  prepare();
  write_line_type();
  if (d.moves > 0) {
    d.list = 1;
    write_point(hpgl_unit(d.current.x), hpgl_unit(d.current.y), false);
  }
  if (!d.pen_down) {
    d.out.text("PD");
    d.pen_down = true;
  }
  break_list();
  const int cx = hpgl_unit(d.centre.x), cy = hpgl_unit(d.centre.y);
  const int ex = hpgl_unit(d.end.x), ey = hpgl_unit(d.end.y);
  const auto beyond = [](int v) { return v > 32767 || v < -32768; };
  if ((d.model == 7440 || d.model == 7475) && (beyond(cx) || beyond(cy))) {
    write_point(ex, ey, true);
  } else {
    d.out.text("AA");
    d.out.integer(cx);
    d.out.text(",");
    d.out.integer(cy);
    d.out.text(",");
    d.out.real(figure.sweep);
    d.out.text(",");
    d.out.real(figure.chord);
  }
  d.current = d.end;
  d.last_x = ex;
  d.last_y = ey;
  d.moves = 0;
  d.list = 1;
}

// Class 7 kind 1: a label of n characters from the current position towards the end point.
void text(const Order& o) {
  Plotter& d = pl();
  const int n = std::clamp(o.value, 0, 2 * o.operands());
  if (n == 0) {  // no characters: nothing to write, the position moves on
    d.current = d.end;
    d.list = 1;
    d.moves = 1;
    return;
  }
  prepare();
  const int set = (*d.sets)[static_cast<std::size_t>(d.national - 1)];
  if (set != d.w_set) {
    d.out.text("CS");
    d.out.integer(set);
    d.w_set = set;
  }
  if (d.moves == 2) write_point(hpgl_unit(d.current.x), hpgl_unit(d.current.y), false);
  lift_pen();
  const HpglLabel l = hpgl_label(d.current, d.end, d.centre, n, d.width_factor, d.height_factor);
  if (l.length >= 1.0) {
    if (large_model(d) && d.alternate) {
      d.out.text("SS");
      d.alternate = false;
    }
    d.w_label.size(d.out, l.width, l.height, 0.01);
    d.w_label.direction(d.out, l.run, l.rise);
    if (large_model(d)) {
      const double e1 = 2.0 / (3.0 * d.width_factor) - 1.0;
      const double e2 = 1.0 / (2.0 * d.height_factor) - 1.0;
      if (e1 != d.w_e1 || e2 != d.w_e2) {
        d.out.text("ES");
        d.out.real(e1);
        d.out.text(",");
        d.out.real(e2);
        d.w_e1 = e1;
        d.w_e2 = e2;
      }
    }
    d.w_label.slope(d.out, l.slant);
    if (d.out.fill() + n + 6 >= kHpglOutputLimit) d.out.hand_over();
    d.out.text("LB");
    const bool national = set >= 2 && set <= 4;
    const auto& row = kRows[static_cast<std::size_t>(kRowOfIndex[static_cast<std::size_t>(d.national - 1)])];
    for (int i = 0; i < n; ++i) {
      const std::int32_t word = o.integer(kFirstOperand + i / 2);
      int c = (i % 2 == 0 ? word >> 8 : word) & 127;
      if (c == kLabelTerminator) c = ' ';  // the terminator inside a text would end the label
      if (national) {
        if (c == 35 && (d.national == 8 || d.national == 9)) c = 32;
        if (c == 95) {
          d.out.byte(32);
        } else if (const auto* at = std::find(kReplaced.begin(), kReplaced.end(), c);
                   at != kReplaced.end() && &row != &kRows[0]) {
          const Replacement r = row[static_cast<std::size_t>(at - kReplaced.begin())];
          d.out.byte(r.first);
          if (r.second != 0) d.out.byte(r.second);
          continue;
        }
      }
      d.out.byte(c);
    }
    d.out.byte(kLabelTerminator);
  }
  d.current = d.end;
  d.list = 1;
  d.moves = 1;
}

// The open: options, the model, the handshake and defaults, the plotting area.
void open(DriverBlock& block) {
  Plotter& d = pl();
  d = Plotter{};
  const auto option = [&](int k) { return block.P(4 + k); };
  d.out.start(open_descriptor(block));
  answer_features(block, 0, 1, 1);
  d.national = block.P(1) & 255;
  if (d.national < 1 || d.national > 11) d.national = kOpenNational;
  d.direct = option(3) == 0;
  d.timeout_ms = 1000 * timeout_seconds();
  for (const Model& m : kModels)
    if (m.code == block.P(1) >> 8) d.model = m.model, d.pens = m.pens;
  d.pen_changes = option(6) == 0;
  if (small_model(d)) d.base = d.pen_changes ? 1.623 : 2.0;
  d.marker_size = d.model < 7476 ? 80.0 : 0.3;
  if (d.model <= 7475) d.frame_owed = d.pen_owed = true;
  if (!d.direct) {
    if (d.model == 7440) d.sheet_size = option(4) == 1;
    if (d.model == 7475 || d.model == 7550) d.paper = std::clamp(option(4), 3, 4);
    if (family_7580(d)) {
      const int m = option(5);
      d.model = m == 7585 || m == 7586 || m == -7586 || m == 9001 ? std::abs(m) : 7580;
      d.roll_feed = m == 9001 || m == 7586;
      d.paper = option(4) < 0 ? 1 : option(4);
      if (d.model == 7580 && d.paper == 0) d.paper = 1;
    }
  }
  switch_plotter(true);
  device_control("I30;;17:");
  flush();
  pause(500);
  device_control("N;19:");
  device_control("M;0;10:");
  flush();
  pause(500);
  if (d.model == 7550 && d.direct) {
    device_control("T;;;;1000:");
    device_control("L");
    begin_question();
    read_reply();
  }
  d.out.text("DFAP7CA5DT");
  d.out.byte(kLabelTerminator);
  d.out.text("VS;");
  if (d.model == 7440 && d.direct) {
    d.out.text("OO;");
    begin_question();
    read_reply();
    if (d.reply.size() >= 9 && d.reply[8] == '1') d.sheet_size = true;
  } else if (d.model == 7475) {
    plotting_area();
  } else if (d.model == 7550) {
    d.out.text("CV0;");
    plotting_area();
  } else if (family_7580(d)) {
    if (!d.direct) {
      plotting_area();
    } else {
      device_control("O");
      begin_question();
      read_reply();
      d.roll_feed = status_number() % 2 == 1;
      if (d.roll_feed)
        plotting_area();
      else
        d.frame_owed = true;
    }
  }
  if (d.out.descriptor() == 1)
    switch_plotter(false);
  else
    flush();
  d.sets = d.model < 7475 && !d.sheet_size ? &kSmallSets : &kLargeSets;
}

// 'A': a large plotter's owed frame first, then the copy.
void capabilities(DriverBlock& block, bool drawing) {
  Plotter& d = pl();
  if (large_model(d) && d.frame_owed) {
    switch_plotter(true);
    advance_frame();
    if (d.out.descriptor() == 1 && !drawing) switch_plotter(false);
  }
  if (d.model == 7470 || (d.model == 7440 && !d.sheet_size)) d.w15 = 0;
  const std::array<std::int32_t, 24> table = {0,  0, 0,     0, 1, 0,      0, 0, 0, 1, 0, 0,
                                              33, 1, d.w15, 1, 0, d.pens, 0, 0, 0, 0, 0, 0};
  answer_capabilities(block, table, d.reals, 6);
}

// 'F': the locator of the direct setting.
void wait_for_input(DriverBlock& block) {
  Plotter& d = pl();
  int position = 0;
  if (d.direct) {
    const int count = std::clamp(block.P(0), 0, 20);
    for (int k = 1; k <= count && position == 0; ++k)
      if (block.item(k) == 2 * 256 + 1) position = k;
    if (position != 0) {
      switch_plotter(true);
      advance_frame();
      digitise();
      d.moves = 2;
      d.list = 1;
    }
  }
  block.P(1) = position;
}

// 'H': the last digitised point, or a line from the plotter.
void read_input(DriverBlock& block) {
  Plotter& d = pl();
  if (block.status == 2 * 256 + 1) {
    block.set_cap(1, static_cast<float>((d.digit_x - d.origin_x) / d.x_scale));
    block.set_cap(2, static_cast<float>((d.digit_y - d.origin_y) / d.y_scale));
    block.item(1) = d.digit_pen;
  } else if (block.status == 9 * 256 + 21 && d.direct) {
    begin_question();
    read_reply();
    const int n =
        std::clamp(block.P(0), 0, static_cast<int>(std::min<std::size_t>(d.reply.size(), kLongestOrder)));
    for (int k = 1; k <= n; ++k)
      block.item(k) = static_cast<unsigned char>(d.reply[static_cast<std::size_t>(k - 1)]);
  }
}

// 'I': the velocity and acceleration (tool 2316), raw bytes (tool 2324).
void escape(DriverBlock& block) {
  Plotter& d = pl();
  if (block.status == 9 * 256 + 12) {
    switch_plotter(true);
    if (block.P(2) > 0) {
      d.out.text("VS");
      d.out.integer(static_cast<long long>(block.cap(1)));
    }
    if (large_model(d) && block.P(2) > 1) {
      d.out.text("AS");
      d.out.integer(static_cast<long long>(block.cap(2)));
    }
    d.out.text(";");
  } else if (block.status == 9 * 256 + 20 && block.P(0) > 0) {
    switch_plotter(true);
    const int n = std::min(block.P(0), kLongestOrder);
    for (int k = 1; k <= n; ++k) d.out.byte(block.item(k));
    flush();
    pause(1000);
    if (d.out.descriptor() == 1) {
      switch_plotter(false);
    } else {
      d.list = 1;
      d.moves = 2;
    }
  }
}

// Whether a drawing is open (between class 10 begin and end).
bool& drawing() {
  static bool open = false;
  return open;
}

// Request 4: the control letter.
void control() {
  DriverBlock& block = driver_block();
  Plotter& d = pl();
  switch (control_letter(block)) {
    case kOpenLetter:
      drawing() = false;
      open(block);
      break;
    case kCapabilityLetter:
      capabilities(block, drawing());
      break;
    case kClearLetter:
      hand_over_status(block, d.pending);
      break;
    case kEchoLetter:
      wait_for_input(block);
      break;
    case kUpdateLetter:
      if (d.out.descriptor() == 1)
        switch_plotter(false);
      else
        flush();
      break;
    case kEscapeReturnLetter:
      read_input(block);
      break;
    case kEscapeGiveLetter:
      escape(block);
      break;
    default:
      break;
  }
}

// Request 3: the pen put away, the paper advanced, the plotter off.
void release() {
  Plotter& d = pl();
  if (d.manual_pen) {
    flush();  // a hand-held pen is still in the 7470: only what is buffered goes out
    return;
  }
  switch_plotter(true);
  d.out.text("SP");
  if (d.model < 7500) {
    write_point(0, 0, false);
  } else if (d.model == 7550) {
    d.out.text("PG");
  } else if (family_7580(d)) {
    d.out.text(!d.roll_feed ? "NR" : d.model == 9001 ? "AH" : "PG");
  }
  d.out.text(";");
  switch_plotter(false);
}

// Request 2: the order in the order buffer.
void order() {
  Plotter& d = pl();
  const Order o = read_order(driver_block());
  switch (o.cls) {
    case kSetupOrder:
      switch (o.kind) {
        case 6:
          if (d.model < 7476) {
            d.marker_size = o.real(kFirstOperand) * d.x_scale;
            if (d.marker_size < 5.0) d.marker_size = 80.0;
          } else {
            d.marker_size = o.real(kFirstOperand) * 100.0 * d.reals[3];
            if (d.marker_size < 0.1) d.marker_size = 0.3;
          }
          break;
        case 7:
          if (large_model(d)) d.width_factor = o.real(kFirstOperand);
          d.height_factor = o.real(kFirstOperand + 1);
          break;
        case 8:
        case 9:
        case 10:
        case 11:
          if (set_extents(o, d.viewport, d.window))
            compute_mapping();
          else
            d.valid = false;
          break;
        default:
          break;
      }
      break;
    case kPointOrder:
      if (o.kind <= 11) point(o);
      break;
    case kTextOrder:
      if (o.kind == 1) text(o);
      break;
    case kAttributeOrder:
      switch (o.kind) {
        case 0:
          marker(o.value);
          break;
        case 1:
          d.line_type = o.value;
          break;
        case 4:
          if (o.value < kReleaseClear) d.frame_owed = true;
          break;
        case 8:
        case 9:
          arc(o.value);
          break;
        case 12:
          d.national = o.value >= 1 && o.value <= 11 ? o.value : kOpenNational;
          break;
        default:
          break;
      }
      break;
    case kPictureBoundary:
      if (o.operand > 0) {
        drawing() = true;
        if (!d.valid) compute_mapping();
        d.list = 1;
        d.line_type = 1;
        d.scale = 1.0;
        d.pen = 1;
        d.pen_owed = true;
      } else {
        drawing() = false;
        switch_plotter(true);
        d.out.text("PU;");
        d.pen_down = false;
        break_list();
        if (d.out.descriptor() == 1)
          switch_plotter(false);
        else
          flush();
      }
      break;
    case kColourOrder:
      if (o.kind == 0) {
        const int c = o.integer(kFirstOperand);
        const bool by_hand = d.model == 7470 && d.direct;
        d.pen = c >= 0 && (c <= d.pens || by_hand) ? c : 1;
        d.pen_owed = true;
      }
      break;
    case kClass12Order:
      if (o.kind == 3) {
        d.scale = o.value == 0 ? 1.0 : o.value / 10.0;
        if (d.scale != d.w_scale && d.w_type > 2) d.w_type = -1;
      }
      break;
    default:
      break;
  }
}

// The body behind the five entries.
void entry(int request) {
  switch (request) {
    case kExecuteOrder:
      order();
      break;
    case kRelease:
      release();
      break;
    case kControlRequest:
      control();
      break;
    default:
      break;
  }
}

}  // namespace

void DV7475(int& request) {
  entry(request);
}
void DV7470(int& request) {
  entry(request);
}
void DV7580(int& request) {
  entry(request);
}
void DV7550(int& request) {
  entry(request);
}
void DV7440(int& request) {
  entry(request);
}

}  // namespace korval
