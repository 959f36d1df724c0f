/*
 * Decodes orders and control requests from the driver interface block and turns them into calls on
 * a concrete driver's virtual hooks. The entry dispatches by request code: '@' resets the state
 * and sets the mapping, and later orders map points, change attributes or collect vertices in that
 * state. Line segments are not drawn as they arrive but wait in a pending polyline, so orders that
 * draw something else, clear or end the drawing complete it first to keep the order of output. The
 * free functions, the pattern store and the byte buffer do not depend on ProtocolDriver.
 */
#include "graphics/drivers/drvbase.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "graphics/drivers/drvio.h"

namespace korval {

// For example, word 440 splits into class 8 (440 & 15), kind 11 (27 & 15) and value 1 (440 >> 8).
// The words pointer refers to the block itself, so the order is good only until the buffer is
// overwritten.
Order read_order(const DriverBlock& block) {
  Order o;
  o.words = block.order.data();
  o.word = block.order[kOrderWord];
  // Order::integer bounds its reads by this length, so the clamp keeps a zero, negative or
  // oversized length word from widening them; operands() is then never negative.
  o.length = std::clamp(block.order[kLengthWord], 1, kLongestOrder);
  o.cls = o.word & 15;
  o.kind = (o.word >> 4) & 15;
  o.value = o.word >> 8;
  o.operand = order_cv_value_of(o.word);
  return o;
}

void answer_capabilities(DriverBlock& block, std::span<const std::int32_t> table,
                         std::span<const float> reals, int max_reals) {
  // The count asked for is cut to the table and to the longest order, so an empty table writes
  // nothing and a negative count becomes 0.
  const int n =
      std::clamp(block.status, 0, static_cast<int>(std::min<std::size_t>(table.size(), kLongestOrder)));
  for (int k = 1; k <= n; ++k) block.item(k) = table[static_cast<std::size_t>(k - 1)];
  const int m = std::clamp(std::min(block.P(1), max_reals), 0,
                           static_cast<int>(std::min<std::size_t>(reals.size(), 40)));
  for (int k = 1; k <= m; ++k) block.set_cap(k, reals[static_cast<std::size_t>(k - 1)]);
}

void hand_over_status(DriverBlock& block, int& pending) {
  block.status = pending;
  pending = 0;
}

void answer_features(DriverBlock& block, std::int32_t storage, std::int32_t second, std::int32_t capability) {
  block.P(2) = storage;
  block.P(3) = second;
  block.P(4) = capability;
}

Extents read_extents(const Order& order) {
  return Extents{order.real(kFirstOperand), order.real(kFirstOperand + 1), order.real(kFirstOperand + 2),
                 order.real(kFirstOperand + 3)};
}

// Any kind but 8 and 9 lands in the window, so the caller must have picked out kinds 8 to 11
// beforehand.
bool set_extents(const Order& order, Extents& viewport, Extents& window) {
  if (order.kind == 8 || order.kind == 9) {
    viewport = read_extents(order);
    return false;
  }
  window = read_extents(order);
  return true;
}

// The window's centre lands on the viewport's centre. With a viewport 1 wide centred on 0.5, a
// window 2 wide centred on 1, sx 1000 and offset 0.5, ax is 500 and bx is 500 - 500 + 0.5, so 1
// maps to 500.5 and 2 to 1000.5.
void compute_mapping(Mapping& mapping, const Extents& viewport, const Extents& window, double sx, double sy,
                     double offset) {
  if (window.width == 0.0 || window.height == 0.0) return;
  mapping.ax = viewport.width / window.width * sx;
  mapping.bx = viewport.centre_x * sx - window.centre_x * mapping.ax + offset;
  mapping.ay = viewport.height / window.height * sy;
  mapping.by = viewport.centre_y * sy - window.centre_y * mapping.ay + offset;
}

double direction_degrees(double dx, double dy) {
  if (dx == 0.0 && dy == 0.0) return 0.0;
  double d = std::atan2(dy, dx) * (180.0 / 3.14159265358979323846);
  if (d < 0.0) d += 360.0;
  // A direction just short of a full turn would round to 360.00 at two decimals; it becomes 0 to
  // stay within the range.
  return d >= 359.995 ? 0.0 : d;
}

// The radius comes from P alone; A gives only the end direction. With B at the origin, P at (100,
// 0) and A at (0, 100), start is 0 and end 90: value 0 sweeps 90, any other value sweeps 90 - 360
// = -270.
ArcFigure arc_rule(DevicePoint p, DevicePoint a, DevicePoint b, int value) {
  ArcFigure f;
  const double dx = p.x - b.x;
  const double dy = p.y - b.y;
  if (std::fabs(dx) < 1.0 && std::fabs(dy) < 1.0) return f;
  f.radius = std::hypot(dx, dy);
  f.start = direction_degrees(dx, dy);
  // This test comes before the arc case because an A this close to P would otherwise give a sliver
  // of an arc or nearly a whole turn, depending on which side it falls.
  if (std::fabs(a.x - p.x) <= 2.0 && std::fabs(a.y - p.y) <= 2.0) {
    f.kind = ArcFigure::Kind::Circle;
    f.end = f.start + 360.0;
    f.sweep = value != 0 ? -360.0 : 360.0;
    return f;
  }
  f.kind = ArcFigure::Kind::Arc;
  f.end = direction_degrees(a.x - b.x, a.y - b.y);
  f.sweep = f.end - f.start;
  if (value != 0) {
    if (f.sweep > 0.0) f.sweep -= 360.0;
  } else if (f.sweep < 0.0) {
    f.sweep += 360.0;
  }
  return f;
}

PatternStore::PatternStore(int lowest, int highest, int max_cells)
    : lowest_(lowest),
      highest_(highest),
      max_cells_(max_cells),
      patterns_(static_cast<std::size_t>(std::max(highest - lowest + 1, 0))) {
  // A definition holds at most max_cells cells, so with this room reserved define() need not
  // allocate when orders arrive.
  for (FillPattern& p : patterns_) p.cells.reserve(static_cast<std::size_t>(max_cells));
}

// A 10 x 20 pattern, in a store that allows 200 cells, takes two full orders: the first of 120
// words carries 116 cells after its number, rows and columns, and the next, numbered + 256,
// supplies the other 84.
int PatternStore::define(const Order& order) {
  const int first = order.integer(kFirstOperand);
  int from = kFirstOperand + 1;
  int number = first;
  if (first >= 256) {
    number = first - 256;
    if (number != under_way_) return 0;
  } else {
    if (number < lowest_ || number > highest_) return 0;
    const int rows = order.integer(kFirstOperand + 1);
    const int columns = order.integer(kFirstOperand + 2);
    if (rows <= 0 || columns <= 0) return 0;
    FillPattern& p = patterns_[static_cast<std::size_t>(number - lowest_)];
    // Columns are limited first and rows by what is left, which keeps the product within
    // max_cells: with 256 cells, 10 rows of 40 columns become 6 rows, 240 cells.
    p.columns = std::min(columns, max_cells_);
    p.rows = std::min(rows, max_cells_ / p.columns);
    p.stored = 0;
    p.cells.assign(static_cast<std::size_t>(p.rows * p.columns), 0);
    from = kFirstOperand + 3;
  }
  FillPattern& p = patterns_[static_cast<std::size_t>(number - lowest_)];
  const int count = p.rows * p.columns;
  // Stops at the end of the order or of the pattern, whichever comes first, so surplus cells are
  // ignored.
  for (int n = from; n < kOrderWord + order.length && p.stored < count; ++n) {
    const int cell = order.integer(n);
    p.cells[static_cast<std::size_t>(p.stored++)] =
        static_cast<std::uint8_t>(cell > 255 || cell < 0 ? 1 : cell);
  }
  under_way_ = p.stored < count ? number : 0;
  return number;
}

const FillPattern* PatternStore::pattern(int number) const {
  if (number < lowest_ || number > highest_) return nullptr;
  return &patterns_[static_cast<std::size_t>(number - lowest_)];
}

// True as soon as the size is known, even while cells are still to come; those read as 0 until
// then.
bool PatternStore::defined(int number) const {
  const FillPattern* p = pattern(number);
  return p != nullptr && p->defined();
}

void PatternStore::clear() {
  for (FillPattern& p : patterns_) {
    p.rows = p.columns = p.stored = 0;
    p.cells.clear();
  }
  under_way_ = 0;
}

// The vectors are copied out, since the answer goes back into the same words P0-P3; the codes stay
// in the order buffer and are only pointed to.
TextExtentRequest read_text_extent(const DriverBlock& block) {
  TextExtentRequest r;
  r.count = std::clamp(block.status, 0, kLongestOrder);
  r.codes = &block.order[kOrderWord];
  r.base_x = real_of(block.param[0]);
  r.base_y = real_of(block.param[1]);
  r.up_x = real_of(block.param[2]);
  r.up_y = real_of(block.param[3]);
  return r;
}

void answer_text_extent(DriverBlock& block, const TextExtentRequest& request, double advances,
                        double height) {
  block.P(0) = word_of(static_cast<float>(request.base_x * advances));
  block.P(1) = word_of(static_cast<float>(request.base_y * advances));
  block.P(2) = word_of(static_cast<float>(request.up_x * height));
  block.P(3) = word_of(static_cast<float>(request.up_y * height));
}

// Bytes still held are dropped, not written, so output that matters must be flushed before a
// restart.
void ByteOutput::start(int descriptor, int limit) {
  descriptor_ = descriptor;
  learn_descriptor(descriptor);
  limit_ = std::clamp(limit, 1, kCapacity);
  fill_ = 0;
}

void ByteOutput::hand_over() {
  if (fill_ > 0) DrvWrite(descriptor_, buffer_.data(), fill_);
  fill_ = 0;
}

void ByteOutput::flush() {
  hand_over();
  DrvFlush(descriptor_);
}

// ---- The generic driver ----

ProtocolDriver::ProtocolDriver() {
  // Both vectors get their full room once, and reset() preserves it, so collecting points does not
  // allocate.
  state_.polyline.reserve(kPolylinePoints + 1);
  state_.polygon.reserve(kPolygonVertices);
}

void ProtocolDriver::entry(int request) {
  DriverBlock& block = driver_block();
  switch (request) {
    case kInitialise:
      initialise();
      break;
    case kExecuteOrder:
      execute(read_order(block));
      break;
    case kRelease:
      release();
      break;
    case kControlRequest:
      control(block);
      break;
    default:
      break;
  }
}

// Assigning a fresh state would throw away the vectors' reserved room, so they are moved out,
// emptied and moved back. Pending points are discarded without being drawn.
void ProtocolDriver::reset() {
  std::vector<DevicePoint> polyline = std::move(state_.polyline);
  std::vector<DevicePoint> polygon = std::move(state_.polygon);
  polyline.clear();
  polygon.clear();
  state_ = ProtocolState{};
  state_.polyline = std::move(polyline);
  state_.polygon = std::move(polygon);
  saved_ = SavedAttributes{};
}

void ProtocolDriver::control(DriverBlock& block) {
  const int letter = control_letter(block);
  switch (letter) {
    // The order matters: the reset must precede open(), which sets shorter_side, and the mapping
    // must follow it because it scales by that side. The offset of 0.5 makes cutting a positive
    // coordinate to an integer round it.
    case kOpenLetter:
      reset();
      state_.national = block.P(1) & 255;
      open(block);
      compute_mapping(state_.mapping, state_.viewport, state_.window, state_.shorter_side,
                      state_.shorter_side, 0.5);
      break;
    case kCapabilityLetter:
      answer_capabilities(block, capability_words(), capability_reals(), max_capability_reals());
      break;
    case kClearLetter:
      hand_over_status(block, state_.pending);
      break;
    case kUpdateLetter:
      complete_output();
      flush_output();
      break;
    case kEchoLetter:
    case kEscapeReturnLetter:
    case kEscapeGiveLetter:
    case kTextExtentLetter:
      input_request(block, letter);
      break;
    default:
      break;
  }
}

void ProtocolDriver::execute(const Order& order) {
  switch (order.cls) {
    case kDeviceWindowOrder:
      device_window(order);
      break;
    case kSetupOrder:
      set_up(order);
      break;
    case kPointOrder:
      point(order);
      break;
    case kTextOrder:
      if (order.kind == 1) {
        complete_output();
        std::array<int, 2 * kLongestOrder> codes{};
        // Characters are packed two to a word, high byte first: 0x4142 gives 0x41, then 0x42. The
        // count is held to twice the operands, so it cannot run past the order; an odd count
        // leaves the last low byte unused.
        const int n = std::clamp(order.value, 0, 2 * order.operands());
        for (int i = 0; i < n; ++i) {
          const std::int32_t w = order.integer(kFirstOperand + i / 2);
          codes[static_cast<std::size_t>(i)] = i % 2 == 0 ? (w >> 8) & 255 : w & 255;
        }
        if (n > 0)
          draw_text(std::span<const int>(codes.data(), static_cast<std::size_t>(n)), state_.current, state_.a,
                    state_.b);
        // The position moves to A even when there is no text to draw, and the next line starts
        // there.
        state_.current = state_.a;
        state_.pen_moved = true;
      }
      break;
    case kAttributeOrder:
      attribute(order);
      break;
    case kPictureBoundary:
      begin(order.operand);
      break;
    case kColourOrder:
      colour_order(order);
      break;
    case kClass12Order:
      class12(order);
      break;
    case kClass13Order:
      class13(order);
      break;
    default:
      break;  // the probe (class 0) and every order a driver does not know
  }
}

void ProtocolDriver::set_up(const Order& order) {
  ProtocolState& s = state_;
  switch (order.kind) {
    case 4:
      s.alignment = order.real(kFirstOperand);
      break;
    case 6:
      // The size comes as a fraction of the shorter side. Below half a millimetre it falls back to
      // 2.5 mm: at 10 units per mm and a side of 2000, 0.001 gives 2, less than 5, so the size
      // becomes 25.
      s.marker_size = order.real(kFirstOperand) * s.shorter_side;
      if (s.marker_size < 0.5 * s.units_per_mm) s.marker_size = 2.5 * s.units_per_mm;
      break;
    case 7:
      s.text_width_factor = order.real(kFirstOperand);
      s.text_height_factor = order.real(kFirstOperand + 1);
      break;
    case 8:
    case 9:
      // A new viewport takes effect only when the mapping is next computed, at a window order or
      // the start of a drawing.
      s.viewport = read_extents(order);
      break;
    case 10:
    case 11:
      s.window = read_extents(order);
      compute_mapping(s.mapping, s.viewport, s.window, s.shorter_side, s.shorter_side, 0.5);
      break;
    default:
      break;
  }
}

// A and B are merely remembered here; a later arc or text order uses them, so they must be sent
// before it.
void ProtocolDriver::point(const Order& order) {
  ProtocolState& s = state_;
  const DevicePoint p{s.mapping.x(order.real(kFirstOperand)), s.mapping.y(order.real(kFirstOperand + 1))};
  s.last_mapped = p;
  switch (order.kind) {
    case 0:
    case 1:
    case 2:
      s.current = p;
      s.pen_moved = true;
      break;
    case 3:
      draw_to(p);
      break;
    case 5:
      s.a = p;
      break;
    case 9:
      s.b = p;
      break;
    default:
      break;
  }
}

void ProtocolDriver::draw_to(DevicePoint p) {
  ProtocolState& s = state_;
  if (s.polygon_mode) {
    // Only draw orders add vertices; moves do not. Once the polygon is full, each new point
    // replaces the last vertex, so the outline still ends at the newest position.
    if (static_cast<int>(s.polygon.size()) < kPolygonVertices)
      s.polygon.push_back(p);
    else
      s.polygon.back() = p;
    s.current = p;
    return;
  }
  std::vector<DevicePoint>& line = s.polyline;
  // Attributes are compared here rather than when they change, so a change undone before the next
  // segment does not cut the line.
  if (line.size() >= 2 && (s.pen_moved || s.attributes != s.polyline_attributes)) {
    draw_polyline(line, s.polyline_attributes);
    line.clear();
  }
  // An empty line without a move means that complete_output() cut it; it goes on from the current
  // position.
  if (s.pen_moved || line.empty()) {
    line.clear();
    line.push_back(s.current);
    s.polyline_attributes = s.attributes;
    s.pen_moved = false;
  } else if (static_cast<int>(line.size()) == kPolylinePoints) {
    draw_polyline(line, s.polyline_attributes);
    const DevicePoint last = line.back();
    line.clear();
    line.push_back(last);
  }
  line.push_back(p);
  s.current = p;
}

// Leaves the position and the pen flag alone, so a following draw order continues the line. A
// polygon being collected is not touched; polygon_order() fills it.
void ProtocolDriver::complete_output() {
  std::vector<DevicePoint>& line = state_.polyline;
  if (line.size() >= 2) draw_polyline(line, state_.polyline_attributes);
  line.clear();
}

// Erase mode is tested first and so wins over highlighting.
int ProtocolDriver::effective_colour(int colour) const {
  if (state_.drawing_mode == 1) return 0;
  if (state_.drawing_mode == 2 || state_.highlight) return state_.highlight_colour;
  return colour;
}

// One order both opens and closes collection: while a polygon is open, the next one closes it
// whatever its value, and fewer than three vertices draw nothing. When opening, value 130 with
// bank 1 asks for pattern 130 - 127 + 128 = 131.
void ProtocolDriver::polygon_order(int value) {
  ProtocolState& s = state_;
  if (s.polygon_mode) {
    complete_output();
    if (s.polygon.size() >= 3) fill_polygon(s.polygon, s.polygon_fill);
    s.polygon.clear();
    s.polygon_mode = false;
    return;
  }
  int fill = 0;
  if (value == 1) fill = 1;
  if (value >= 128 && pattern_exists(value - 127 + 128 * s.bank)) fill = value - 127 + 128 * s.bank;
  // Without a usable fill, collection does not begin, and the draw orders that follow come out as
  // plain lines.
  if (fill == 0) return;
  complete_output();
  s.polygon_mode = true;
  s.polygon_fill = fill;
  s.polygon.clear();
}

void ProtocolDriver::arc_order(int value) {
  ProtocolState& s = state_;
  complete_output();
  const ArcFigure figure = arc_rule(s.current, s.a, s.b, value);
  if (figure.kind != ArcFigure::Kind::None) draw_arc(s.b, figure);
  // The position ends at A for a circle too, and even when the rule yields no figure.
  s.current = s.a;
  s.pen_moved = true;
}

void ProtocolDriver::attribute(const Order& order) {
  ProtocolState& s = state_;
  const int value = order.value;
  switch (order.kind) {
    case 0:
      complete_output();
      draw_marker(value, s.current);
      break;
    // Type and width need no completion here, because draw_to() cuts the pending polyline when it
    // sees them differ.
    case 1:
      s.attributes.line_type = value > 10 ? 1 : value;
      break;
    case 2:
      s.attributes.line_width = value;
      break;
    case 4:
      complete_output();
      if (value < kReleaseClear)
        clear_surface(value);
      else
        close_windows();
      break;
    case 8:
    case 9:
      arc_order(value);
      break;
    case 11:
      polygon_order(value);
      break;
    case 12:
      s.national = value > 11 ? 11 : value;
      break;
    case 13:
      s.font = value < 16 ? value : 0;
      break;
    default:
      break;
  }
}

// The mapping is computed again to take in a viewport set since the last window order, and
// attributes return to their defaults before the hook runs. At the end, the pending line is
// completed first so that it still belongs to this drawing.
void ProtocolDriver::begin(int operand) {
  ProtocolState& s = state_;
  if (operand >= 1) {
    s.drawing = true;
    s.begin_operand = operand;
    compute_mapping(s.mapping, s.viewport, s.window, s.shorter_side, s.shorter_side, 0.5);
    s.attributes = DrawAttributes{};
    begin_drawing();
  } else {
    complete_output();
    s.drawing = false;
    end_drawing();
  }
}

void ProtocolDriver::colour_order(const Order& order) {
  ProtocolState& s = state_;
  const int highest = highest_colour();
  switch (order.kind) {
    case 0: {
      const int c = order.integer(kFirstOperand);
      s.attributes.colour = c > highest || c < 0 ? 1 : c;
      break;
    }
    case 1: {
      // Lines still pending must go out before the table changes under them.
      complete_output();
      int first = order.integer(kFirstOperand);
      int count = (order.length - 2) / 3;
      int from = kFirstOperand + 1;
      // With first -2 and 17 words there are (17 - 2) / 3 = 5 triples: 2 are dropped, from moves
      // on by 6 words, and 3 triples load from entry 0. If all lie below 0, count reaches 0 and
      // nothing is set.
      if (first < 0) {  // entries below 0 are dropped
        const int drop = std::min(-first, std::max(count, 0));
        count -= drop;
        from += 3 * drop;
        first += drop;
      }
      if (first > highest || highest == 1 || count <= 0) break;
      count = std::min(count, highest - first + 1);
      set_colour_table(
          first, std::span<const std::int32_t>(order.words + from, static_cast<std::size_t>(3 * count)));
      break;
    }
    case 2:
      define_pattern(order);
      break;
    case 6: {
      complete_output();
      std::array<int, kLongestOrder> colours{};
      // Three words are not pixels: the order word and the row's x and y, which are passed on
      // without mapping.
      const int n = std::max(order.length - 3, 0);
      for (int i = 0; i < n; ++i) {
        const int c = order.integer(kFirstOperand + 2 + i);
        colours[static_cast<std::size_t>(i)] = c > highest || c < 0 ? 1 : c;
      }
      draw_pixels(order.integer(kFirstOperand), order.integer(kFirstOperand + 1),
                  std::span<const int>(colours.data(), static_cast<std::size_t>(n)));
      break;
    }
    default:
      break;
  }
}

void ProtocolDriver::class12(const Order& order) {
  ProtocolState& s = state_;
  if (order.kind == 1) {
    s.bank = order.word >> 10;
  } else if (order.kind == 2) {
    // Dividing by 2560 takes a tenth of the order's value: value 30 gives f = 3 and a width of
    // 384. Below 2 the width is normal, and above 6 it stays at 768.
    const int f = order.word / 2560;
    s.attributes.line_width = f < 2 ? 128 : 128 * std::min(f, 6);
  }
}

void ProtocolDriver::class13(const Order& order) {
  ProtocolState& s = state_;
  switch (order.kind) {
    case 0:
      complete_output();
      clear_surface(order.value);
      break;
    case 1: {
      complete_output();
      // The steps of a beginning are run again within the same drawing, so the operand it began
      // with is put back afterwards.
      const int kept = s.begin_operand;
      begin(1);
      s.begin_operand = kept;
      break;
    }
    case 2:
      // There is a single saved set, not a stack: a second save replaces the first, and restoring
      // does not use it up. A restore before any save gives the defaults.
      if (order.value == 1) {
        saved_ =
            SavedAttributes{s.current, s.attributes, s.marker_size, s.text_height_factor, s.font, s.national};
      } else if (order.value == 0) {
        s.current = saved_.current;
        s.attributes = saved_.attributes;
        s.marker_size = saved_.marker_size;
        s.text_height_factor = saved_.text_height_factor;
        s.font = saved_.font;
        s.national = saved_.national;
        // The position has jumped, so the next segment must start a new polyline instead of
        // joining the old one.
        s.pen_moved = true;
      }
      break;
    case 3:
      s.drawing_mode = order.value;
      break;
    case 4:
      s.highlight = order.value == 1;
      if (s.highlight) s.highlight_colour = order.integer(kFirstOperand);
      break;
    default:
      break;
  }
}

}  // namespace korval
