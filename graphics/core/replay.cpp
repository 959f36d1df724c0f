#include "graphics/core/replay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "graphics/core/colours.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/segstore.h"
#include "graphics/core/text.h"
#include "graphics/core/transform.h"

namespace korval {

namespace {

// Error codes.
constexpr int kNotStored = 92;      // message 009
constexpr int kStackError = 162;    // message 016: an eleventh level
constexpr int kRecursive = 222;     // message 022: a reference to a picture on the stack
constexpr int kIllegalOrder = 252;  // message 025: an order class the replay does not know
constexpr int kCutShort = 262;      // message 026: the stored words end inside an order

// The storage class redrawn from the display file, and the one that keeps its pictures.
constexpr int kDisplayFileClass = 4;
constexpr int kKeepsPictures = 2;

// The request of the display file that highlights a picture.
constexpr int kHighlightRequest = 8;

// The lengths of the device-window orders by their operation (order word and parameters).
constexpr std::array<int, 16> kWindowOrderLength = {3, 1, 1, 1, 2, 1, 2, 5, 4, 3, 1, 1, 1, 1, 1, 1};

// The bits of a compacted point order that mark the coordinates left out.
constexpr std::array<std::int32_t, 3> kLeftOut = {256, 512, 1024};

// The chord error of a replayed circle, as a part of the window's larger extent.
constexpr float kChordPart = 0.001F;

// The attribute state of one replay level.
struct LevelState {
  int line_type = 1;
  int colour = 1;                         // the colour index
  std::array<std::int32_t, 2> class12{};  // the class-12 orders of subtypes 2 and 3 (0 none)
  bool sent = false;
  std::array<float, 3> last{};      // the previous point
  std::array<float, 3> position{};  // the last move or draw
  std::array<float, 3> baseline{};  // the text-position points held for the next text
  std::array<float, 3> up{};
};

// The module's record: the pictures being replayed, outermost first.
struct ReplayRecord {
  std::array<int, kReplayLevels> stack{};
  int depth = 0;
  PictureOpener open = nullptr;
  PictureWordReader read = nullptr;
  int names = 0;  // pick names opened by the replayed orders and not closed
};

ReplayRecord replaying;

int storage_class() {
  const int slot = current_slot();
  return slot > 0 ? device_entry(slot).storage_class : 0;
}

// The slot of the buffer device; 0 none.
int buffer_slot() {
  for (int s = 1; s <= kDeviceSlots; ++s)
    if (slot_type(s) == kBufferType) return s;
  return 0;
}

// Sends the level's attributes before its first drawing order.
void send_level(LevelState& level) {
  if (level.sent) return;
  level.sent = true;
  select_colour(level.colour);
  for (std::int32_t word : level.class12)
    if (word != 0) {
      driver_block().order_word() = word;
      driver_block().order_length() = 1;
      ORDOUT();
    }
}

// Sends the order of n + 1 words (the order word and n parameters) again as it was stored.
void send_again(const std::array<std::int32_t, 120>& words, int n) {
  DriverBlock& b = driver_block();
  for (int k = 0; k <= n; ++k) b.item(k + 1) = words[static_cast<std::size_t>(k)];
  b.order_length() = n + 1;
  ORDOUT();
}

// A move (pen 0) or a draw through the pipeline.
void pipeline_point(const std::array<float, 3>& p, int pen) {
  PointRecord r;
  r.p = {p[0], p[1], p[2], 1.0F};
  r.pen = pen;
  PIPOUT(r);
}

// Draws a stored circle or arc again as segments: parameters centre x, y, radius and, for an arc,
// the start and end angles in degrees.
void draw_circle(const std::array<std::int32_t, 120>& words, int n, int line_type) {
  if (n < 3) return;
  const float cx = real_of(words[1]), cy = real_of(words[2]), radius = std::abs(real_of(words[3]));
  float from = 0.0F, to = 360.0F;
  if (n >= 5) {
    from = real_of(words[4]);
    to = real_of(words[5]);
  }
  if (!(radius > 0.0F) || !std::isfinite(cx + cy + radius + from + to)) return;
  const WindowState& w = window_state();
  const float tolerance = kChordPart * std::max(w.axis[0].extent, w.axis[1].extent);
  const double sweep = std::min(std::abs(static_cast<double>(to) - from), 360.0) * std::numbers::pi / 180.0;
  const double step = tolerance < radius ? 2.0 * std::acos(1.0 - tolerance / radius) : std::numbers::pi;
  const int segments = std::clamp(static_cast<int>(std::ceil(sweep / step)), 3, 100000);
  const double start = from * std::numbers::pi / 180.0;
  const double direction = to >= from ? 1.0 : -1.0;
  const float z = current_point_state().point[2];
  for (int k = 0; k <= segments; ++k) {
    const double a = start + direction * sweep * k / segments;
    pipeline_point(
        {static_cast<float>(cx + radius * std::cos(a)), static_cast<float>(cy + radius * std::sin(a)), z},
        k == 0 ? 0 : line_type);
  }
}

// The stream's baseline and up vectors of the next text: the held points less the position.
std::array<float, 4> text_vectors(const LevelState& level) {
  return {level.baseline[0] - level.position[0], level.baseline[1] - level.position[1],
          level.up[0] - level.position[0], level.up[1] - level.position[1]};
}

// Draws a stored hardware text again through the text routines: the characters (two 7-bit codes
// a word) written at the position with the width, height, rotation and shear that its baseline and
// up vectors give; the open picture's size, rotation and shear come back after it.
void replay_text(const std::array<std::int32_t, 120>& words, LevelState& level) {
  const int n = std::clamp(order_value_of(words[0]), 0, 238);
  std::array<int, 238> codes{};
  for (int k = 0; k < n; ++k) {
    const std::int32_t pair = words[static_cast<std::size_t>(1 + k / 2)];
    codes[static_cast<std::size_t>(k)] = k % 2 == 0 ? (pair >> 8) & 127 : pair & 127;
  }
  const auto [ax, ay, ux, uy] = text_vectors(level);
  const float length = std::hypot(ax, ay);
  if (n == 0 || !(length > 0.0F)) return;
  const float c = ax / length, s = ay / length;
  const float height = -s * ux + c * uy;
  TextStateWords& state = text_state_words();
  const std::array<float, 7> saved = state.reals;
  state.reals[kTextWidthReal] = length / static_cast<float>(n);
  state.reals[kTextHeightReal] = height;
  state.reals[textstate::kSine] = s;
  state.reals[textstate::kCosine] = c;
  state.reals[textstate::kShear] = height != 0.0F ? (c * ux + s * uy) / height : 0.0F;
  current_point_state().point = level.position;
  TextInput input;
  input.kind = TextInput::Kind::Codes;
  input.codes = std::span<const int>(codes.data(), static_cast<std::size_t>(n));
  input.count = n;
  input.escapes = false;
  TXTOUT(input);
  state.reals = saved;
  level.position = level.baseline;
}

// With clipping on: the box of the next text (from the position along its baseline and up vectors)
// lies wholly outside the window.
bool text_box_outside(const LevelState& level) {
  if (!window_state().clipping) return false;
  const auto [ax, ay, ux, uy] = text_vectors(level);
  const std::array<float, 3>& p = level.position;
  current_point_state().point = p;
  int all = 63;
  for (const auto& [dx, dy] :
       std::array<std::array<float, 2>, 4>{{{0, 0}, {ax, ay}, {ax + ux, ay + uy}, {ux, uy}}})
    all &= CLPREL(p[0] + dx, p[1] + dy, p[2]);
  return all != 0;
}

// Reads n words of an order after its order word into words[1..n]; false at the end of the picture.
bool read_rest(std::array<std::int32_t, 120>& words, int n) {
  for (int k = 1; k <= n; ++k)
    if (!replaying.read(words[static_cast<std::size_t>(k)])) return false;
  return true;
}

void replay_level(int identifier, const LevelState& above);

// Replays the orders of the picture opened last; false when it ended inside an order or on an order
// the replay does not know (the error reported).
bool replay_orders(int identifier, LevelState& level) {
  std::array<std::int32_t, 120> words{};
  while (replaying.read(words[0])) {
    const std::int32_t word = words[0];
    const int order_class = order_class_of(word);
    const int subtype = order_subtype_of(word);
    const int length = stored_order_length(word);
    if (length == 0) {
      ERRREP(kIllegalOrder, 0);
      return false;
    }
    if (!read_rest(words, length - 1)) {
      ERRREP(kCutShort, int{identifier});
      return false;
    }
    switch (order_class) {
      case kPictureReference: {
        const int referenced = order_cv_value_of(word);
        const bool on_stack = std::find(replaying.stack.begin(), replaying.stack.begin() + replaying.depth,
                                        referenced) != replaying.stack.begin() + replaying.depth;
        if (on_stack) {
          ERRREP(kRecursive, int{referenced});
        } else if (replaying.depth == kReplayLevels) {
          ERRREP(kStackError, int{referenced});
        } else {
          replay_level(referenced, level);
          level.sent = false;  // the deeper level's attributes are the device's now
        }
        level.last = {0.0F, 0.0F, 0.0F};
        break;
      }
      case kSetupOrder:
        if (subtype <= 3 || (subtype >= 8 && subtype <= 11)) break;
        if ((subtype == kMatrixBeforeSetup || subtype == kMatrixAfterSetup) && length == 17) {
          BGNTRN();
          TransformationState& t = transformation_state();
          for (int k = 0; k < 16; ++k)
            t.pending[static_cast<std::size_t>(k)] = real_of(words[static_cast<std::size_t>(k + 1)]);
          t.after = subtype == kMatrixAfterSetup;
          TRNCAT();
        } else if (subtype == kEndGroupSetup) {
          ENDTRN();
        } else if (subtype == kCircleSetup) {
          send_level(level);
          draw_circle(words, length - 1, level.line_type);
        } else {
          send_again(words, length - 1);
        }
        break;
      case kPointOrder: {
        int next = 1;
        for (std::size_t axis = 0; axis < 3; ++axis)
          if ((word & kLeftOut[axis]) == 0)
            level.last[axis] = real_of(words[static_cast<std::size_t>(next++)]);
        if (subtype == kDrawPoint) {
          send_level(level);
          pipeline_point(level.last, level.line_type);
          level.position = level.last;
        } else if (subtype <= 2) {
          pipeline_point(level.last, 0);
          level.position = level.last;
        } else if (subtype == kBaselinePoint) {
          level.baseline = level.last;
        } else if (subtype == kUpVectorPoint) {
          level.up = level.last;
        }
        break;
      }
      case kTextOrder:
        send_level(level);
        if (subtype == 1)
          replay_text(words, level);
        else if (!text_box_outside(level))
          send_again(words, length - 1);
        break;
      case kAttributeOrder:
        if (subtype == kLineTypeAttribute) {
          level.line_type = std::clamp(order_value_of(word), 1, 255);
        } else {
          send_again(words, 0);
        }
        break;
      case kColourOrder:
        if (subtype == 0 && length >= 2) {
          level.colour = words[1] >= 0 && words[1] <= kLastColourIndex ? words[1] : 1;
          if (level.sent) select_colour(level.colour);
        } else if (subtype == 2 || subtype == 3) {
          const int index = length >= 2 ? words[1] : 0;
          if (index >= 3 && index <= 10 && current_slot() > 0)
            fill_sent(current_slot()) &= ~(0x101u << (index - 3));
          send_again(words, length - 1);
        } else {
          ERRREP(kIllegalOrder, 0);
          return false;
        }
        break;
      case kClass12Order:
        if (subtype == 2 || subtype == 3) level.class12[static_cast<std::size_t>(subtype - 2)] = word;
        send_again(words, 0);
        break;
      case kPickNameOrder:
        replaying.names += order_cv_value_of(word) != 0 ? 1 : (replaying.names > 0 ? -1 : 0);
        send_again(words, 0);
        break;
      default:  // the probe, device-window orders
        send_again(words, length - 1);
        break;
    }
  }
  return true;
}

// Replays the stored picture identifier one level deeper than the level above.
void replay_level(int identifier, const LevelState& above) {
  // The caller's first routine opens the picture.
  if (!replaying.open(identifier)) {
    ERRREP(kNotStored, int{identifier});
    return;
  }
  replaying.stack[static_cast<std::size_t>(replaying.depth++)] = identifier;
  LevelState level;
  level.colour = picture_state().insert_colour == 1 ? above.colour : 1;
  if (!replay_orders(identifier, level)) {
    std::int32_t rest = 0;
    while (replaying.read(rest)) {
    }
  }
  --replaying.depth;
}

}  // namespace

int stored_order_length(std::int32_t word) {
  const int value = order_value_of(word);
  switch (order_class_of(word)) {
    case kProbeOrder:
    case kPictureReference:
    case kPickNameOrder:
    case kAttributeOrder:
    case kClass12Order:
      return 1;
    case kDeviceWindowOrder:
      return kWindowOrderLength[static_cast<std::size_t>(order_subtype_of(word))];
    case kSetupOrder:
      return value >= 0 && value <= 119 ? value + 1 : 0;
    case kPointOrder: {
      int length = 1;
      for (std::int32_t bit : kLeftOut)
        if ((word & bit) == 0) ++length;
      return length;
    }
    case kTextOrder:
      return value >= 0 && value <= 238 ? 1 + (value + 1) / 2 : 0;
    case kColourOrder:
      return value >= 0 && value <= 119 ? value + 1 : 0;
    default:
      return 0;
  }
}

void INSERT(int identifier, PictureOpener open, PictureWordReader read) {
  if (!ENTCHK(kInsertRoutine, 0)) return;
  set_argument_number(1);
  identifier = ARGCHK(identifier, 1, kLastPicture);
  if (buffer_slot() == 0 || open == nullptr || read == nullptr) {
    ERRREP(kNotStored, -1);
    return;
  }
  CurrentPointState& point = current_point_state();
  const CurrentPointState saved = point;
  const int colour = colour_state().current;
  replaying.open = open;
  replaying.read = read;
  replaying.depth = 0;
  replaying.names = 0;
  LevelState top;
  top.colour = colour;
  replay_level(identifier, top);
  if (picture_state().open_picture == 0) return;
  // The open picture's attributes and current point again.
  ORDCSV(kAttributeOrder, kLineTypeAttribute, saved.pen);
  select_colour(colour);
  point = saved;
  point.pen_up = true;
  for (; replaying.names > 0; --replaying.names) ORDCV(kPickNameOrder, 0);
}

void REDRAW() {
  if (!ENTCHK(kRedrawRoutine, 1)) return;
  redraw_stored_pictures();
}

void redraw_stored_pictures() {
  redraw_worker(order_csv(kAttributeOrder, kRegenerationAttribute, 1));
  redraw_worker(order_csv(kAttributeOrder, kRegenerationAttribute, 0));
  if (picture_state().update_mode == 1) redraw_worker(order_csv(kAttributeOrder, kRegenerationAttribute, 1));
  CTLOUT(kControlValue[7], kUpdateLetter);
}

void HGHPIC(int identifier, int highlight) {
  if (!ENTCHK(kHghpicRoutine, 1)) return;
  set_argument_number(1);
  identifier = ARGCHK(identifier, 1, kLastPicture);
  set_argument_number(2);
  highlight = ARGCHK(highlight, 0, kLastPriority);
  if (storage_class() != kDisplayFileClass || picture_state().storage_kind != 1 || current_buffer() == 0)
    return;
  StoredRecord record;
  if (!find_segment(current_slot(), identifier, record)) return;
  DriverBlock& b = driver_block();
  b.order_word() = identifier;
  b.parameter(1) = highlight;
  b.parameter(2) = record.base;
  b.parameter(3) = record.index;
  display_file_request(kHighlightRequest);
}

void walk_picture_store() {
  if (current_buffer() == 0) return;
  struct Found {
    std::int32_t key;
    StoredRecord record;
  };
  std::vector<Found> pictures;
  walk_segments(0, segment_key(kDeviceSlots, kPictureIdentifierBits),
                [&](std::int32_t key, const StoredRecord& r) {
                  pictures.push_back(Found{key, r});
                  return true;
                });
  const OutputRouting routing = output_routing();
  const CurrentDevice was = current_device();
  DriverBlock& b = driver_block();
  for (const Found& f : pictures) {
    std::array<std::int32_t, 2> head{};
    if (!CopyDynWords(f.record.base, f.record.index, head.data(), 2, 0) || head[1] == 0) continue;
    const int slot = slot_of_picture_word(head[1]);
    if (slot_type(slot) == 0) continue;
    current_device() = CurrentDevice{slot, slot_type(slot), device_code_of(slot_type(slot))};
    const int storage = device_entry(slot).storage_class;
    OutputRouting& now = output_routing();
    if (storage == kDisplayFileClass) {
      now.record = true;
      now.send_to_device = false;
    } else if (storage == kKeepsPictures && picture_state().background_code != -1) {
      now.record_and_send = true;
    }
    b.word(1) = head[0];
    b.word(2) = f.record.base;
    b.word(3) = f.record.index;
    b.status = f.record.base + 4 * (f.record.index - 1);
    CTLOUT(kControlValue[4], kRedrawLetter);
  }
  output_routing() = routing;
  current_device() = was;
}

}  // namespace korval
