// The drawing primitives: POLYLINE from the buffer of 128 points, POLYMARKER,
// POLYGON with its fill attributes and pattern tables, CIRCLE and CIRCULAR ARC
// CENTRE, CELL ARRAY and COLOUR TABLE.
#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/drivers/cgm/cgmdriver.h"

namespace korval {

namespace {

// The 12 base bitmaps of the generated patterns, rows 1 to 8, most significant bit first.
constexpr std::array<std::array<std::uint8_t, 8>, 12> kBitmaps = {{
    {0x88, 0x50, 0x22, 0x50, 0x88, 0x00, 0x22, 0x00},
    {0xF8, 0x88, 0x88, 0x88, 0xF8, 0x00, 0x02, 0x00},
    {0x10, 0x28, 0x44, 0x92, 0x44, 0x28, 0x10, 0x01},
    {0x8F, 0x50, 0x20, 0x50, 0x8F, 0x88, 0x88, 0x88},
    {0x08, 0x08, 0x3E, 0x22, 0xE3, 0x22, 0x3E, 0x08},
    {0x1C, 0x22, 0x41, 0x80, 0x80, 0x80, 0x41, 0x22},
    {0x18, 0x24, 0x42, 0x81, 0x18, 0x24, 0x42, 0x81},
    {0x88, 0x44, 0x22, 0x11, 0x11, 0x22, 0x44, 0x88},
    {0x1F, 0x11, 0x11, 0x11, 0xF1, 0x11, 0x11, 0x11},
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},
    {0x88, 0x50, 0x20, 0x10, 0x08, 0x04, 0x02, 0x05},
    {0x11, 0x0A, 0x04, 0x08, 0x10, 0x20, 0x40, 0xA0},
}};

// Marker types of markers 0 to 8.
constexpr std::array<int, 9> kMarkerTypes = {1, -1, -2, 2, 5, -5, -6, 4, 3};

// A POLYLINE or POLYGON of the points: binary in partitions of at most 4095 points.
void point_element(int id, std::span<const DevicePoint> points) {
  CgmState& s = cgm();
  const long long n = static_cast<long long>(points.size());
  constexpr long long kPartitionPoints = 4095;
  // A point is two 16.16 reals, 8 bytes, so the length is known in advance and cgm_points may
  // empty the buffer while a long list is still being written.
  cgm_known(4, id, 8 * n);
  if (s.encoding != kBinaryEncoding) {
    cgm_points(points);
  } else {
    for (long long at = 0; at < n; at += kPartitionPoints) {
      const long long k = std::min(kPartitionPoints, n - at);
      // The head already holds the length of the first partition, so only later ones get a length
      // word: 5000 points make 32760 bytes under the head, then 7240 in a last partition.
      if (at > 0) cgm_partition(8 * k, at + k == n);
      cgm_points(points.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(k)));
    }
  }
  CGMELE();
  // The next cgm_draw has to begin a new line at the pen.
  s.pen_up = 2;
}

// A PATTERN TABLE of nx x ny cells with local colour precision 0 (the colour index precision).
template <typename Cell>
void pattern_table(int index, int nx, int ny, Cell cell) {
  // Four 16-bit parameters and one 16-bit index per cell: 136 bytes for 8 x 8. A row is gathered
  // in an array of 1024, which bounds nx.
  cgm_known(5, 32, 8 + 2LL * nx * ny);
  cgm_int(index);
  cgm_int(nx);
  cgm_int(ny);
  cgm_int(0);
  std::array<int, 1024> row{};
  for (int r = 0; r < ny; ++r) {
    for (int c = 0; c < nx; ++c) row[static_cast<std::size_t>(c)] = cell(r, c);
    CGMINT(row.data(), nx);
    cgm_threshold();
  }
  CGMELE();
}

// The PATTERN TABLE of pattern code (3-10) from its definition.
void write_pattern(int code) {
  CgmState& s = cgm();
  const FillPattern& p = *s.patterns.pattern(code);
  // Codes 3-10 take table indices 1-8; the generated patterns lie above them, from 9.
  pattern_table(code - 2, p.columns, p.rows, [&](int r, int c) {
    return static_cast<int>(p.cells[static_cast<std::size_t>(r * p.columns + c)]);
  });
  s.pattern_written[static_cast<std::size_t>(code - 3)] = true;
}

// The COLOUR TABLE element of count entries of the driver's table from start.
void colour_table(int start, int count) {
  CgmState& s = cgm();
  cgm_known(5, 34, 3LL * count + 2);
  cgm_int(start);
  for (int i = start; i < start + count; ++i) {
    const Rgb& c = s.colours[static_cast<std::size_t>(i)];
    CGMCLR(c[0], c[1], c[2]);
    // Inside the defaults replacement the enclosing head still waits in the buffer for its length.
    if (!s.in_defaults) cgm_threshold();
  }
  CGMELE();
}

// Fill end: the collected points complete the POLYGON.
void fill_end() {
  CgmState& s = cgm();
  // Fewer than three points enclose no area and are dropped.
  if (s.vertices.size() >= 3) point_element(7, s.vertices);
  s.vertices.clear();
  s.polygon = false;
  s.pen_up = 2;
}

}  // namespace

void cgm_pending() {
  CgmState& s = cgm();
  // Without the polygon test, CGMPLF would end a fill that is still being collected.
  if (s.line_count > 1 && !s.polygon) CGMPLF();
}

void CGMPLF() {
  CgmState& s = cgm();
  if (s.polygon) {
    fill_end();
    return;
  }
  point_element(1, std::span<const DevicePoint>(s.line.data(), static_cast<std::size_t>(s.line_count)));
  s.line_count = 0;
}

void cgm_draw(DevicePoint p) {
  CgmState& s = cgm();
  if (s.polygon) {
    // Points beyond the limit are dropped, but the pen still follows them.
    if (static_cast<int>(s.vertices.size()) < kCgmPolygonPoints) s.vertices.push_back(p);
    s.pen = p;
    return;
  }
  const std::array<double, kCgmAttrCount>& w = s.written;
  if (s.colour != w[static_cast<std::size_t>(CgmAttr::IPLCOL)] ||
      std::fabs(s.line_width - w[static_cast<std::size_t>(CgmAttr::CLWIDT)]) > 0.00001) {
    // The buffered points belong to the old colour and width, so they go out before the new
    // attributes.
    cgm_pending();
    CGMATR(CgmAttr::IPLCOL, s.colour);
    CGMATR(CgmAttr::CLWIDT, s.line_width);
  }
  if (s.point_mode) {
    cgm_pending();
    CGMATR(CgmAttr::IPLTYP, 1);
    // A dot is a line of no length, from the point to itself, in line type 1.
    const std::array<DevicePoint, 2> dot = {p, p};
    point_element(1, dot);
    s.line_count = 0;
    s.pen = p;
    return;
  }
  // Writing the full buffer sets pen_up, so the code below starts the next polyline at the pen,
  // its last point, and the line stays unbroken.
  if (s.line_count == kCgmLinePoints) CGMPLF();
  if (s.line_type != w[static_cast<std::size_t>(CgmAttr::IPLTYP)]) {
    cgm_pending();
    CGMATR(CgmAttr::IPLTYP, s.line_type);
  }
  if (s.pen_up != 0) {
    cgm_pending();
    s.line[0] = s.pen;
    s.line_count = 1;
  }
  s.line[static_cast<std::size_t>(s.line_count++)] = p;
  s.pen_up = 0;
  s.pen = p;
}

void cgm_marker(int value) {
  CgmState& s = cgm();
  cgm_pending();
  // A marker number outside 0-8 gets type 1, the same as marker 0.
  CGMATR(CgmAttr::IMKTYP, value >= 0 && value <= 8 ? kMarkerTypes[static_cast<std::size_t>(value)] : 1);
  CGMATR(CgmAttr::IMKCOL, s.colour);
  CGMATR(CgmAttr::CMARSZ, s.marker_size);
  CGMELS(4, 3);
  cgm_points(std::span<const DevicePoint>(&s.pen, 1));
  CGMELE();
  s.pen_up = 2;
}

// Works as a toggle: the first order sets the interior and opens a polygon, cgm_draw then collects
// its points, and the next order of whatever value writes it. The style stays hollow unless a
// branch finds something better, so value 2, an undefined pattern and codes 11-127 are outlined.
void cgm_fill(int value) {
  CgmState& s = cgm();
  if (s.polygon) {  // any fill order ends the polygon being collected
    fill_end();
    return;
  }
  if (value <= 0) return;
  cgm_pending();
  int style = 1;  // 1 hollow, 2 solid, 3 pattern, 4 hatch
  if (value == 1) {
    style = 2;
  } else if (value > 2) {
    // Values above 127 are extended by the high part: with high part 2, value 130 becomes 386.
    const int c = value > 127 ? s.high_part * 128 + value : value;
    int index = 0, nx = 0, ny = 0;
    if (s.hatch_selector == 1) {
      if (c > 127) {
        style = 4;
        CGMATR(CgmAttr::IHTCH, c - 127);
      }
    } else if (c <= 10) {
      // A pattern of the orders; one never defined is outlined.
      const FillPattern* p = s.patterns.pattern(c);
      if (p != nullptr && p->complete()) {
        if (!s.pattern_written[static_cast<std::size_t>(c - 3)]) write_pattern(c);
        style = 3;
        index = c - 2;
        nx = p->columns;
        ny = p->rows;
      }
    } else if (c > 127) {
      // 24 bitmaps times 28 colour pairs give 672 codes; higher ones fall back to the first. Code
      // 178 gives e = 50, so bitmap t = 3 and pair k = 2, which the loop turns into b = 2, a = 1.
      int e = c - 128;
      if (e > 671) e = 0;
      const int t = e % 24 + 1;
      const int k = e / 24;
      // Pair k of the colour indices 0-7 in the order (0,1), (0,2), (1,2), (0,3) ...
      int b = 1;
      while ((b + 1) * b / 2 <= k) ++b;
      const int a = k - b * (b - 1) / 2;
      // Table t + 8 holds one colour pair at a time and is rewritten when another is asked for.
      // Storing k + 1 means an entry of 0 matches no pair.
      if (s.generated[static_cast<std::size_t>(t - 1)] != k + 1) {
        CGMPGN(t, a, b);
        s.generated[static_cast<std::size_t>(t - 1)] = k + 1;
      }
      style = 3;
      index = t + 8;
      nx = ny = 8;
    }
    if (style == 3) {
      // The size is two vectors, the height (0, ny steps) and then the width (nx steps, 0).
      if (nx != s.size_x || ny != s.size_y) {
        CGMELS(5, 33);
        CGMREA(0.0);
        CGMREA(ny * s.step_y);
        CGMREA(nx * s.step_x);
        CGMREA(0.0);
        CGMELE();
        s.size_x = nx;
        s.size_y = ny;
      }
      CGMATR(CgmAttr::IPATT, index);
    }
  }
  CGMATR(CgmAttr::IFAIS, style);
  // Pattern cells carry their own colour indices, so only the other styles need the fill colour.
  if (style != 3) CGMATR(CgmAttr::IFACI, s.colour);
  s.polygon = true;
  s.vertices.clear();
}

// t runs from 1 to 24; 13-24 are bitmaps 1-12 with the two colours exchanged. Row 0x88 sets
// columns 0 and 4: they get b for t = 1, and a for t = 13.
void CGMPGN(int t, int a, int b) {
  const bool inverted = t > 12;
  const std::array<std::uint8_t, 8>& bitmap = kBitmaps[static_cast<std::size_t>((inverted ? t - 12 : t) - 1)];
  pattern_table(t + 8, 8, 8, [&](int r, int c) {
    const bool set = ((bitmap[static_cast<std::size_t>(r)] >> (7 - c)) & 1) != (inverted ? 1 : 0);
    return set ? b : a;
  });
}

void CGMPTB(const Order& order) {
  CgmState& s = cgm();
  cgm_pending();
  const int code = s.patterns.define(order);
  // A pattern not yet complete is held back; completing or redefining it writes the table at once,
  // even if it was written before.
  if (code != 0 && s.patterns.pattern(code)->complete()) write_pattern(code);
}

void CGMARC(int code) {
  CgmState& s = cgm();
  cgm_pending();
  const DevicePoint c = s.point9;
  const DevicePoint p = s.pen;
  const DevicePoint a = s.point5;
  const double r = std::hypot(p.x - c.x, p.y - c.y);
  // An arc that ends where it starts is a full circle. CIRCLE is a filled element, hence the fill
  // colour and the hollow style.
  if (std::fabs(a.x - p.x) <= 0.00001 && std::fabs(a.y - p.y) <= 0.00001) {
    CGMATR(CgmAttr::IFACI, s.colour);
    CGMATR(CgmAttr::IFAIS, 1);
    CGMELS(4, 12);
    CGMPNT(c);
    CGMREA(r);
    CGMELE();
  } else {
    CGMATR(CgmAttr::IPLTYP, s.line_type);
    CGMATR(CgmAttr::IPLCOL, s.colour);
    CGMATR(CgmAttr::CLWIDT, s.line_width);
    const DevicePoint from{p.x - c.x, p.y - c.y};
    const DevicePoint to{a.x - c.x, a.y - c.y};
    CGMELS(4, 15);
    CGMPNT(c);
    // The element runs counterclockwise, so code 1 swaps the ends to go clockwise from the pen.
    // With centre (0,0), pen (1,0) and arc point (0,1), code 0 draws 90 degrees and code 1 draws
    // 270.
    CGMPNT(code == 1 ? to : from);
    CGMPNT(code == 1 ? from : to);
    CGMREA(r);
    CGMELE();
  }
  s.pen = a;  // the figure ends at the arc point, where the next line begins
  s.pen_up = 2;
}

void CGMCTB(int start, const std::int32_t* rgb, int n) {
  CgmState& s = cgm();
  if (start > 255 || start < 0 || n <= 0) return;
  // Entries past 255 are cut off: start 250 with n = 10 leaves 6.
  const int count = std::min(start + n - 1, 255) - start + 1;
  if (!s.in_defaults) {
    cgm_pending();
    cgm_hand_over();
  }
  for (int i = 0; i < count; ++i) {
    Rgb& c = s.colours[static_cast<std::size_t>(start + i)];
    for (std::size_t k = 0; k < 3; ++k) c[k] = std::clamp(rgb[3 * i + static_cast<int>(k)], 0, 255);
    const auto e = static_cast<std::size_t>(start + i);
    // Marks what cgm_restore_colours has to write again. Entries from 8 up count whenever they are
    // set outside the defaults; the first eight only while they differ from their default.
    s.colour_set[e] = !s.in_defaults && (e >= 8 || c != s.defaults[e]);
  }
  if (start == 0) s.background = s.colours[0];
  colour_table(start, count);
}

void cgm_restore_colours() {
  CgmState& s = cgm();
  for (int i = 0; i < kCgmColours; ++i) {
    if (!s.colour_set[static_cast<std::size_t>(i)]) continue;
    int j = i;
    while (j + 1 < kCgmColours && s.colour_set[static_cast<std::size_t>(j + 1)]) ++j;
    // Neighbouring marked entries share one element: 2, 3, 4 and 9 give a table of three from 2
    // and one of a single entry from 9.
    colour_table(i, j - i + 1);
    i = j;
  }
}

void CGMCEL(const Order& order) {
  CgmState& s = cgm();
  const int n = order.length - 3;
  if (n <= 0) return;
  cgm_pending();
  if (s.count + 34 > kCgmFlushAt) cgm_hand_over();
  const int i = order.integer(kFirstOperand);
  const int j = order.integer(kFirstOperand + 1);
  const double dx = s.step_x;
  const double dy = s.step_y;
  std::array<int, kLongestOrder> cells{};
  for (int k = 0; k < n; ++k) {
    const int c = order.integer(kFirstOperand + 2 + k);
    cells[static_cast<std::size_t>(k)] = c > 255 || c < 0 ? 1 : c;
  }
  // Three points of 8 bytes and four integers of 2 make the 32; each cell adds 2.
  cgm_known(4, 9, 2LL * n + 32);
  // One row of n cells, one step high, below the line y = j: first corner, opposite corner, then
  // the end of the row's upper edge. With unit steps, i = 2, j = 5, n = 3 gives (2,5), (5,4),
  // (5,5).
  CGMPNT({i * dx, j * dy});
  CGMPNT({(i + n) * dx, j * dy - dy});
  CGMPNT({(i + n) * dx, j * dy});
  cgm_int(n);
  cgm_int(1);
  cgm_int(0);
  if (s.encoding != kClearTextEncoding) cgm_int(1);  // packed cells
  CGMINT(cells.data(), n);
  CGMELE();
}

}  // namespace korval
