/*
 * Stores the orders of display pictures as a stream of 16-bit items, two to a word, in dynamic
 * memory, and replays them to the driver when the screen must be drawn again. DSPFIL takes the
 * requests: a control request names the area to fill, then each order goes through store_point or
 * append into the staging words, which flush copies out. Drawing runs the other way: slot_walk
 * lists the pictures, replay decodes one with ItemReader, rebuilds its orders in the driver block
 * and sends them. All of this shares one record, in which current, staged, staging_index and
 * new_word must move together. The words of an open picture must be flushed before anything
 * replays it.
 */
#include "graphics/core/dspfile.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/dspitems.h"
#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"
#include "graphics/core/transform.h"

namespace korval {

namespace detail {

namespace {

// Error codes.
constexpr int kDriverError = 233;  // message 023: a replay cut short (1) or an order it cannot rebuild (0)
constexpr int kBadRecord = 262;    // message 026: a record length outside its area

// Orders the display file sends of its own.
constexpr std::int32_t kClearEveryWindow = order_cv(kClass13Order, 0);     // 13
constexpr std::int32_t kRedrawBegins = order_cv(kClass13Order, 1);         // 29
constexpr std::int32_t kSaveState = order_csv(kClass13Order, 2, 1);        // 301
constexpr std::int32_t kRestoreState = order_csv(kClass13Order, 2, 0);     // 45
constexpr std::int32_t kEraseOn = order_csv(kClass13Order, 3, 1);          // 317
constexpr std::int32_t kEraseOff = order_csv(kClass13Order, 3, 0);         // 61
constexpr std::int32_t kHighlightOn = order_csv(kClass13Order, 4, 1);      // 333
constexpr std::int32_t kHighlightOff = order_csv(kClass13Order, 4, 0);     // 77
constexpr std::int32_t kBackgroundBegins = order_cv(kPictureBoundary, 1);  // 26
constexpr std::int32_t kBackgroundEnds = order_cv(kPictureBoundary, 0);    // 10
constexpr int kSelectWindow = 3;  // device-window subtypes: select, clear, redraw
constexpr int kClearWindow = 2;
constexpr int kRedrawWindow = 5;
constexpr int kCreateWindow = 0;  // and create, move, resize
constexpr int kMoveWindow = 7;
constexpr int kResizeWindow = 8;
constexpr int kClearOneWindow = 0;  // class 13 subtype 0 with the window as value

// Subtypes of the cell and pixel arrays among the colour orders.
constexpr int kFirstArray = 4;
constexpr int kLastArray = 8;

// The control word that asks the driver for its pixel size: 'A' with value 4.
constexpr std::int32_t kAskPixels = control_word(4, kCapabilityLetter);  // 1089

// Stored units: 8192 to the normalised device unit; the range of the long form.
constexpr float kUnits = 8192.0F;
// The limits follow from the long form, whose signed 16-bit high part counts units of 16384:
// -32768 * 16384 is -2^29, and 32767 * 16384 + 16383 is 2^29 - 1.
constexpr float kLowestStored = -536870912.0F;  // -2^29
constexpr float kHighestStored = 536870848.0F;  // the largest float below 2^29

// The short form holds stored coordinates 0-32767.
constexpr int kShortLimit = 32767;
// A long coordinate is high * 16384 + low, with low 0-16383, so that both parts fit an item.
constexpr int kHighUnit = 16384;

// The storage classes the display file serves.
constexpr int kKeepsPictures = 2;
constexpr int kRedrawnFromFile = 4;

// The one state of the display file, for every slot; only one picture is stored at a time.
DisplayFileRecord record;

DisplayFileRecord& d() {
  return record;
}

// A stored coordinate: value * scale + offset, truncated toward zero, within the long form's range.
inline int stored(float value, float scale, float offset) {
  const float v = value * scale + offset;
  // Out-of-range values are clamped before the cast, because converting a float that does not fit
  // an int is undefined.
  if (v >= kLowestStored && v < kHighestStored) [[likely]]
    return static_cast<int>(v);
  return v >= kHighestStored ? static_cast<int>(kHighestStored) : static_cast<int>(kLowestStored);  // NaN too
}

// The current device draws by itself (a class-2 device with a background device).
bool draws_itself() {
  // Such devices are left out of the redrawing, erasing and clearing below, and their orders are
  // both recorded and sent.
  const int slot = current_slot();
  return slot > 0 && device_entry(slot).storage_class == kKeepsPictures;
}

// Index of a slot in the per-slot arrays. Slots outside 1 to kDeviceSlots are drawn to the nearest
// end, so slot 0 shares the entry of slot 1.
std::size_t at(int slot) {
  return static_cast<std::size_t>(std::clamp(slot, 1, kDeviceSlots) - 1);
}

// ---- Storing ----

// Copies the staged words to memory; a word whose high half is still to come stays staged.
void flush() {
  // With three words staged for index 10 and the last one half filled, words 10-12 are written,
  // the third moves to staging[0] and staging_index becomes 12. That word is written again once
  // its high half is known, so dynamic memory holds the items so far even between the two.
  DisplayFileRecord& r = d();
  if (r.staged == 0) return;
  CopyDynWords(r.base, r.staging_index, r.staging.data(), r.staged, 1);
  if (!r.new_word) {
    r.staging[0] = r.staging[static_cast<std::size_t>(r.staged - 1)];
    r.staging_index += r.staged - 1;
    r.staged = 1;
  } else {
    r.staging_index += r.staged;
    r.staged = 0;
  }
}

// Appends items from..count; false with return flag 1 and the rest pending when the area is full.
bool append(const std::uint32_t* items, int count) {
  // Items fill the low half of a word first. Starting on a new word, the items 5, 6, 7 give the
  // word 5 | 6 << 16 and then 7 with new_word false, so that the next item goes above the 7. Only
  // the low 16 bits of an item are kept.
  DisplayFileRecord& r = d();
  for (int k = 0; k < count; ++k) {
    const std::uint32_t item = items[k] & 0xFFFFu;
    if (!r.new_word) {
      r.staging[static_cast<std::size_t>(r.staged - 1)] |= static_cast<std::int32_t>(item << 16);
      r.new_word = true;
      continue;
    }
    // current is the index of the last word in use, so a new word needs current below last. An
    // order may be split here: the items before k stay in this area and the rest waits in pending
    // until begin_storing supplies a larger or further one.
    if (r.current >= r.last) {
      flush();
      driver_block().return_flag() = 1;
      r.pending_count = count - k;
      r.pending_at = 0;
      std::copy_n(items + k, count - k, r.pending.begin());
      return false;
    }
    // Only reached on a whole word, so this flush empties the staging and leaves room for the new
    // one.
    if (r.staged == kStagingWords) flush();
    ++r.current;
    r.staging[static_cast<std::size_t>(r.staged++)] = static_cast<std::int32_t>(item);
    r.new_word = false;
  }
  return true;
}

// Appends the pending items; true when none is left.
bool append_pending() {
  DisplayFileRecord& r = d();
  // The pending items are copied out first because append may fill r.pending again when the new
  // area is also too small.
  std::array<std::uint32_t, 122> rest{};
  const int n = r.pending_count;
  std::copy_n(r.pending.begin(), n, rest.begin());
  r.pending_count = 0;
  return append(rest.data(), n);
}

// Appends every word of the order in the order buffer.
void append_order_words() {
  DriverBlock& b = driver_block();
  // The length counts the order word itself, so at least one item is stored, and at most the 120
  // words of an order.
  const int n = std::clamp(b.order_length(), 1, 120);
  std::array<std::uint32_t, 120> items{};
  for (int k = 0; k < n; ++k) items[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(b.item(k + 1));
  append(items.data(), n);
}

// Stores the items of a point: short or long, through the general appending.
[[gnu::noinline]] void append_point(std::uint32_t head, int x, int y) {
  // A negative coordinate turns into a large unsigned number, so one comparison of the combined
  // bits rejects both negative values and those above 32767.
  if ((static_cast<std::uint32_t>(x) | static_cast<std::uint32_t>(y)) <= kShortLimit) {
    const std::array<std::uint32_t, 3> items = {head, static_cast<std::uint32_t>(x),
                                                static_cast<std::uint32_t>(y)};
    append(items.data(), 3);
    return;
  }
  // Floor division: the low item is never negative, the high one carries the sign.
  const auto high = [](int v) {
    // For v = -5 the low part is 16379 and the high part (-5 - 16379) / 16384 = -1; reading back
    // gives -1 * 16384 + 16379 = -5. Plain division would give 0 and -5, and the sign of a low
    // part would be lost.
    return static_cast<std::uint32_t>((v - ((v % kHighUnit + kHighUnit) % kHighUnit)) / kHighUnit);
  };
  const auto low = [](int v) { return static_cast<std::uint32_t>((v % kHighUnit + kHighUnit) % kHighUnit); };
  // kLongPoint in the head tells the reader that four coordinate items follow instead of two.
  const std::array<std::uint32_t, 5> items = {head + kLongPoint, high(x), low(x), high(y), low(y)};
  append(items.data(), 5);
}

// Stores a point order of subtype 0-9: short when both stored coordinates lie in 0-32767. The common
// case, a short point with room in the area and the staging, is written here at once.
inline void store_point(std::int32_t word) {
  // Room is tested for the whole point before anything is written, so this path never leaves an
  // order split; without room append_point takes over, and append deals with the full staging or
  // area.
  DisplayFileRecord& r = d();
  const DriverBlock& b = detail::dispatch_state.block;
  const int x = stored(real_of(b.order[3]), r.scale.sx, r.scale.ox);
  const int y = stored(real_of(b.order[4]), r.scale.sy, r.scale.oy);
  // Class and subtype take the low eight bits; the value is dropped, since its place carries the
  // long-point mark.
  const std::uint32_t head = static_cast<std::uint32_t>(word) & 0xFFu;
  const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
  if ((ux | uy) <= kShortLimit) [[likely]] {
    if (r.new_word) {
      // On a word boundary the three items need two words, and y stays alone in the low half of
      // the second.
      if (r.current + 2 <= r.last && r.staged + 2 <= kStagingWords) [[likely]] {
        r.staging[static_cast<std::size_t>(r.staged)] = static_cast<std::int32_t>(head | ux << 16);
        r.staging[static_cast<std::size_t>(r.staged + 1)] = static_cast<std::int32_t>(uy);
        r.staged += 2;
        r.current += 2;
        r.new_word = false;
        return;
      }
    } else if (r.current + 1 <= r.last && r.staged + 1 <= kStagingWords) [[likely]] {
      // With a half-filled word the head goes into its high half, so just one more word is needed
      // and the point ends on a boundary. Successive short points alternate between the two cases,
      // three words for two points.
      r.staging[static_cast<std::size_t>(r.staged - 1)] |= static_cast<std::int32_t>(head << 16);
      r.staging[static_cast<std::size_t>(r.staged)] = static_cast<std::int32_t>(ux | uy << 16);
      r.staged += 1;
      r.current += 1;
      r.new_word = true;
      return;
    }
  }
  append_point(head, x, y);
}

// The scale of the current window and viewport.
StoredScale scale_now() {
  // Maps world coordinates straight to stored units; the 0.5 turns the truncation in stored() into
  // rounding for positive values. A window with centre 5 and extent 10 on a viewport with centre
  // 0.5 and extent 1 gives sx = 819.2 and ox = 4096.5 - 4096 = 0.5, so that x = 2.5 is stored as
  // 2048. The window and viewport extents must not be 0.
  const WindowState& w = window_state();
  const ViewportState& v = viewport_state();
  StoredScale s;
  s.sx = v.extent[0] / w.axis[0].extent * kUnits;
  s.ox = v.centre[0] * kUnits + 0.5F - w.axis[0].centre * s.sx;
  s.sy = v.extent[1] / w.axis[1].extent * kUnits;
  s.oy = v.centre[1] * kUnits + 0.5F - w.axis[1].centre * s.sy;
  return s;
}

// ---- Replay ----

// Sends the order in the order buffer: to the device's driver, or, while background drawing stores
// pictures anew on the buffer device, through the order output.
bool through_output = false;

// send_word does not pass through here: it goes to the driver whatever through_output says.
void send_order() {
  if (through_output)
    ORDOUT();
  else
    DRVDSP(kExecuteOrder);
}

// Sends the set-up order of subtype with six reals.
void send_setup(int subtype, const std::array<float, 6>& reals) {
  DriverBlock& b = driver_block();
  b.order_word() = order_csv(kSetupOrder, subtype, 6);
  for (int k = 0; k < 6; ++k) b.parameter(k + 1) = word_of(reals[static_cast<std::size_t>(k)]);
  b.order_length() = 7;
  send_order();
}

// The block as it was before the display file drew (the control and status words, the device
// parameter words and the order the core was sending), so that what the core had put there goes on.
struct SavedBlock {
  // Made before the first order is sent and restored on every way out of the scope, early returns
  // included. Only the words the current order uses are kept, its length plus two, which is at
  // most the 122 of the array; words beyond them keep what the drawing left.
  DriverBlock& block = detail::dispatch_state.block;
  std::int32_t control = block.control;
  std::int32_t status = block.status;
  std::array<std::int32_t, 15> param = block.param;
  int words = std::clamp(block.order_length(), 0, 120) + 2;
  std::array<std::int32_t, 122> order;
  SavedBlock() { std::copy_n(block.order.begin(), words, order.begin()); }
  ~SavedBlock() {
    block.control = control;
    block.status = status;
    block.param = param;
    std::copy_n(order.begin(), words, block.order.begin());
  }
};

bool background() {
  return output_routing().keep_controls_out;
}

// Replays a picture (see the comment of dspfile.h); false when its stream broke off.
bool replay(const PictureEntry& e) {
  // Orders are built directly in the driver block, so whatever order was there is lost unless the
  // caller holds a SavedBlock.
  DriverBlock& b = detail::dispatch_state.block;
  const WindowState& w = window_state();
  const ViewportState& v = viewport_state();
  const PictureState& p = picture_state();
  // The device gets the viewport and window now in force, against which the points are turned back
  // into world coordinates below. The viewport is left alone while a picture is open.
  if (p.open_picture == 0 && v.count > 0) send_setup(kViewportSetup, viewport_payload());
  if (w.count > 0) send_setup(kWindowSetup, window_payload());
  const bool to_buffer = background() && p.background_code == 0;
  if (to_buffer)
    BGNPIC(static_cast<int>(e.word & static_cast<std::uint32_t>(kPictureIdentifierBits)));
  else
    send_word(background() ? kBackgroundBegins : kRedrawBegins);

  // The inverse of scale_now with today's window and viewport. With window centre 5, extent 10 and
  // viewport centre 0.5, extent 1, fx is 10 / 8192 and gx is 5 - 5 = 0, so a stored 2048 gives 2.5
  // again. A picture thus keeps its place on the device even when the window has changed since it
  // was stored.
  const float fx = w.axis[0].extent / v.extent[0] / kUnits;
  const float fy = w.axis[1].extent / v.extent[1] / kUnits;
  const float gx = w.axis[0].centre - v.centre[0] * kUnits * fx;
  const float gy = w.axis[1].centre - v.centre[1] * kUnits * fy;
  bool have_pixels = false;
  float px = 1.0F, py = 1.0F;
  ItemReader reader;
  // Reading starts behind the header and ends at e.last, which for an open picture is the last
  // word in use so far.
  reader.start(e.record.base, e.record.index + kPictureHeaderWords, e.last);
  StoredOrder o;
  bool whole = true;
  // The short points, the common orders, are read here in place, their items counted in k; the
  // words are found again when a driver called in between freed a block.
  const std::int32_t* words = reader.words();
  const int end = reader.end();
  std::uint64_t frees = dynamic_memory_frees();
  for (int k = 0;;) {
    // Sending an order can run driver code that frees memory, after which words may point into a
    // freed block. The count is checked before each read; if the words cannot be found again, the
    // replay ends here without an error.
    if (frees != dynamic_memory_frees()) [[unlikely]] {
      if (!reader.refresh()) break;
      words = reader.words();
      frees = dynamic_memory_frees();
    }
    if (k == end) break;
    std::uint32_t t = 0, ux = 0, uy = 0;
    // Three items are fetched at once only when all three lie inside the picture; ux and uy mean
    // something only if t turns out to be a short point.
    if (k + 3 <= end)
      ItemReader::three_of(words, k, t, ux, uy);
    else
      t = ItemReader::item_of(words, k);
    ++k;
    if (t == 0) continue;  // the empty half of a picture's last word
    if ((t & 15u) == kPointOrder && t < kLongPoint) {
      if (k + 2 > end) {
        ERRREP(kDriverError, 1);
        whole = false;
        break;
      }
      k += 2;
      b.order_word() = static_cast<std::int32_t>(t);
      // The picture's translation is added in stored units, before the change to world
      // coordinates, so moving a picture never touches its stored points.
      b.parameter(1) = word_of(static_cast<float>(static_cast<int>(ux) + e.tx) * fx + gx);
      b.parameter(2) = word_of(static_cast<float>(static_cast<int>(uy) + e.ty) * fy + gy);
      b.parameter(3) = 0;
      b.order_length() = 4;
      send_order();
      continue;
    }
    // The reader and k are two cursors on the same items: the reader is set to k before it
    // decodes, and k takes over its position afterwards.
    reader.seek(k);
    const ReadResult got = reader.order_after(t, o);
    k = reader.position();
    if (got == ReadResult::End) break;
    // The length of an unknown order cannot be told, so the start of the next one is lost and the
    // rest of the picture is not drawn.
    if (got != ReadResult::Order) {
      ERRREP(kDriverError, got == ReadResult::Cut ? 1 : 0);
      whole = false;
      break;
    }
    switch (o.order_class) {
      case 0:
      // Pick names draw nothing and are not sent to the driver.
      case kPickNameOrder:
        continue;
      case kPointOrder:
        b.order_word() = static_cast<std::int32_t>(o.word);
        b.parameter(1) = word_of(static_cast<float>(o.x + e.tx) * fx + gx);
        b.parameter(2) = word_of(static_cast<float>(o.y + e.ty) * fy + gy);
        b.parameter(3) = word_of(0.0F);
        b.order_length() = 4;
        break;
      case kSetupOrder:
        // These reals were stored as multiples of 1/8192: an item of 4096 becomes 0.5.
        b.order_word() = static_cast<std::int32_t>(o.word);
        for (int j = 0; j < o.count; ++j)
          b.parameter(j + 1) = word_of(static_cast<float>(o.items[static_cast<std::size_t>(j)]) / kUnits);
        b.order_length() = o.count + 1;
        break;
      case kColourOrder:
        b.order_word() = static_cast<std::int32_t>(o.word);
        // The order buffer holds 120 words, one of them the order word, so at most 119 items are
        // passed on and the length is cut to match.
        for (int j = 0; j < o.count && j < 119; ++j)
          b.parameter(j + 1) = static_cast<std::int32_t>(o.items[static_cast<std::size_t>(j)]);
        b.order_length() = std::min(o.count, 119) + 1;
        // The first two words of an array order are a position in pixels, so the translation has
        // to be turned from stored units into pixels: with tx = 4096 and pixels 1/1024 wide, 0.5 /
        // (1/1024) moves it by 512.
        if (o.subtype >= kFirstArray && o.subtype <= kLastArray && o.count >= 2) {
          if (!have_pixels) {
            // pixel_size overwrites the control, status and parameter words of the block. The
            // driver is asked once per replay, and only if an array occurs.
            SavedBlock keep;
            pixel_size(px, py);
            have_pixels = true;
          }
          b.parameter(1) += static_cast<std::int32_t>(static_cast<float>(e.tx) / kUnits / px);
          b.parameter(2) += static_cast<std::int32_t>(static_cast<float>(e.ty) / kUnits / py);
        }
        break;
      default:  // text, attributes, class-12 orders: the words as read
        b.order_word() = static_cast<std::int32_t>(o.word);
        for (int j = 0; j < o.count && j < 119; ++j)
          b.parameter(j + 1) = static_cast<std::int32_t>(o.items[static_cast<std::size_t>(j)]);
        b.order_length() = std::min(o.count, 119) + 1;
        break;
    }
    send_order();
  }
  if (to_buffer) {
    // Asked afresh, since ENDPIC is only for a picture that is open at this point.
    if (picture_state().open_picture > 0) ENDPIC();
  } else if (background()) {
    send_word(kBackgroundEnds);
  }
  return whole;
}

// The entry of the record at r: its header, and for the picture being stored its words so far.
bool entry_of(StoredRecord r, PictureEntry& e) {
  // A limit of 0 marks a record known by base and index only, as control_request and highlight
  // leave it. The record is a copy here, so r.selected keeps its limit of 0.
  if (r.limit == 0 && !complete_record(r)) return false;
  std::int32_t word = 0;
  CopyDynWords(r.base, r.index + kPictureWordAt, &word, 1, 0);
  return read_picture(r, key_of_picture_word(word), e);
}

// Selects device window w when it is not the one selected last.
void select_window(int w, int& selected) {
  if (w == selected) return;
  send_word(order_csv(kDeviceWindowOrder, kSelectWindow, w));
  selected = w;
}

// Redraws the visible pictures of the current slot, of window (-1: every window) in ascending
// priority.
void redraw(int window) {
  DisplayFileRecord& r = d();
  const int slot = current_slot();
  const bool bracket = r.storing != 0;
  // The replays send attribute orders of their own, so the state is saved around them while a
  // picture is being stored.
  if (bracket) send_word(kSaveState);
  int selected = current_window(slot);
  // A copy, not a reference: the list belongs to the walk cache, which is cleared by the next walk
  // that finds it stale.
  const std::vector<PictureEntry> pictures = slot_pictures(slot, 1, window);
  for (const PictureEntry& e : pictures) {
    // For a single window no selection is sent; the caller must have selected it.
    if (window == -1) select_window(e.window, selected);
    replay(e);
  }
  if (selected != current_window(slot)) select_window(current_window(slot), selected);
  if (bracket) send_word(kRestoreState);
}

// Draws (mode 1) or erases (mode 0) the selected picture.
void draw_selected(int mode) {
  DisplayFileRecord& r = d();
  const int slot = current_slot();
  std::size_t s = at(slot);
  // The level decides what is put off: at 0 both drawing and erasing happen at once, at 1 drawing
  // does but erasing waits, at 2 or more both wait. Level 3 records that something is owed, which
  // regeneration(0) makes good by redrawing everything.
  if (r.regeneration[s] > mode) {
    r.regeneration[s] = 3;
    return;
  }
  SavedBlock keep;
  PictureEntry e;
  if (!entry_of(r.selected, e)) return;
  // The selected picture is the one being stored, so its staged words must reach memory before
  // replay reads them.
  if (r.mode != 0 && e.record.base == r.base && e.record.index == r.start) flush();
  const int identifier = static_cast<int>(e.word & static_cast<std::uint32_t>(kPictureIdentifierBits));
  const int open = picture_state().open_picture;
  // Another picture is open: its state is saved so that the replayed attributes do not carry over
  // into the rest of it.
  const bool bracket = open > 0 && open != identifier;
  if (bracket) send_word(kSaveState);
  int selected = current_window(slot);
  select_window(e.window, selected);
  if (mode == 1) {
    // Without selective erase the window is cleared and its other pictures are drawn again. The
    // walk chooses by the visible bit, so the picture disappears only if that bit is already off.
    replay(e);
  } else if ((device_entry(slot).second_word & kSelectiveErase) != 0) {
    send_word(kEraseOn);
    replay(e);
    send_word(kEraseOff);
  } else {
    send_word(order_csv(kClass13Order, kClearOneWindow, e.window));
    redraw(e.window);
  }
  select_window(current_window(slot), selected);
  if (bracket) send_word(kRestoreState);
  driver_block().control = control_word(kControlValue[7], kUpdateLetter);
  DRVDSP(kControlRequest);
}

// Sets or clears the visible bit of the selected picture; its word before.
std::uint32_t set_visible(bool visible) {
  // The caller must have checked with selected_is_picture that there is a header to change. The
  // word returned lets delete_selected see whether the picture was on the screen.
  DisplayFileRecord& r = d();
  std::int32_t word = 0;
  CopyDynWords(r.selected.base, r.selected.index + kPictureWordAt, &word, 1, 0);
  const auto before = static_cast<std::uint32_t>(word);
  const std::uint32_t after = visible ? before | kVisibleFlag : before & ~kVisibleFlag;
  word = static_cast<std::int32_t>(after);
  CopyDynWords(r.selected.base, r.selected.index + kPictureWordAt, &word, 1, 1);
  record_changed(r.selected.base);
  return before;
}

// The selected picture is one with its header words.
bool selected_is_picture() {
  const DisplayFileRecord& r = d();
  if (r.selected.base == 0) return false;
  StoredRecord s = r.selected;
  return s.limit != 0 || complete_record(s);
}

// ---- The orders that act ----

void picture_begins(int identifier) {
  DisplayFileRecord& r = d();
  // Taken even when nothing is stored, so that the scale is right for whatever follows.
  r.scale = scale_now();
  const int slot = current_slot();
  // -1 stands for a level not set yet; the slot then starts with the update mode in force.
  if (r.regeneration[at(slot)] == -1) r.regeneration[at(slot)] = picture_state().update_mode;
  if (r.mode == 0) return;
  if (r.current + 4 > r.last) {
    r.mode = 0;  // no room for the header: the picture is not stored
    return;
  }
  // The third to sixth header words: window, priority 0 and translation 0, 0. The length and the
  // picture word before them are not written here.
  const std::array<std::int32_t, 4> header = {current_window(slot), 0, 0, 0};
  // The cast is harmless because direction 1 only reads from the array.
  CopyDynWords(r.base, r.current + 1, const_cast<std::int32_t*>(header.data()), 4, 1);
  r.current += 4;
  // The stream starts on a fresh word right behind the header, so this must come after current has
  // moved.
  r.staged = 0;
  r.staging_index = r.current + 1;
  r.new_word = true;
  r.storing = identifier;
  r.begin_mode = -r.mode;
  record_changed(r.base);
}

void picture_ends() {
  DisplayFileRecord& r = d();
  if (r.mode == 0) {
    // Nothing was stored, and a store-end control will report 0 words.
    r.words_used = 0;
    r.storing = 0;
    return;
  }
  flush();
  // Both ends count: start 101 and current 120 give 20 words. The limit in the next line is the
  // index just past the area.
  r.words_used = r.current - r.start + 1;
  r.selected = StoredRecord{r.base, r.start, r.start + (r.last - r.start + 1)};
  std::int32_t word = 0;
  CopyDynWords(r.base, r.start + kPictureWordAt, &word, 1, 0);
  // The picture went to the device as it was drawn unless sending was off for it.
  const bool visible = (static_cast<std::uint32_t>(word) & kVisibleFlag) != 0;
  // This has to come before the fields are reset: while mode is not 0 and start names this
  // picture, read_picture takes its length from current instead of the header.
  if (r.begin_mode != 0 && visible && !draws_itself() && !output_routing().send_to_device) draw_selected(1);
  r.storing = 0;
  r.begin_mode = 0;
  r.start = 0;
  r.mode = 0;
}

void regeneration(int value) {
  DisplayFileRecord& r = d();
  const std::size_t s = at(current_slot());
  // Going back to level 0 brings the screen up to date in one pass: the open picture is flushed so
  // that its words so far are seen, every window is cleared and all visible pictures are drawn
  // again. Any other change only sets the level.
  if (value == 0 && r.regeneration[s] > 0 && !draws_itself()) {
    SavedBlock keep;
    if (r.mode != 0) flush();
    send_word(kClearEveryWindow);
    r.regeneration[s] = 0;
    redraw(-1);
  }
  r.regeneration[s] = value;
}

void redraw_window(int window) {
  DisplayFileRecord& r = d();
  if (draws_itself()) return;
  SavedBlock keep;
  const int slot = current_slot();
  send_word(order_csv(kDeviceWindowOrder, kClearWindow, window));
  r.window = window;
  int selected = current_window(slot);
  // redraw with one window sends no selection, so it is made here and taken back afterwards.
  select_window(window, selected);
  redraw(window);
  select_window(current_window(slot), selected);
}

void move_selected() {
  DisplayFileRecord& r = d();
  DriverBlock& b = driver_block();
  if (!selected_is_picture()) return;
  std::int32_t length = 0;
  CopyDynWords(r.selected.base, r.selected.index, &length, 1, 0);
  // The length in the header is not relied on for the picture being stored, which may be moved
  // while it is still growing.
  const bool being_stored = r.mode != 0 && r.selected.base == r.base && r.selected.index == r.start;
  if (length <= 3 && !being_stored) return;
  // The new position is rounded to stored units, 0.25 becoming 2048.
  const std::array<std::int32_t, 2> to = {stored(real_of(b.parameter(2)), kUnits, 0.5F),
                                          stored(real_of(b.parameter(3)), kUnits, 0.5F)};
  SavedBlock keep;
  std::int32_t word = 0;
  CopyDynWords(r.selected.base, r.selected.index + kPictureWordAt, &word, 1, 0);
  const bool visible = (static_cast<std::uint32_t>(word) & kVisibleFlag) != 0;
  const bool selective = (device_entry(current_slot()).second_word & kSelectiveErase) != 0;
  const bool redraws = visible && !draws_itself();
  // The order matters: the picture is erased while its header still holds the old translation,
  // then moved, then drawn. Without selective erase it is hidden first, so that the redraw of its
  // window leaves it out. Its bit is set again only here, where it is known to have been on.
  if (redraws) {
    if (!selective) set_visible(false);
    draw_selected(0);
  }
  CopyDynWords(r.selected.base, r.selected.index + kTranslationAt, const_cast<std::int32_t*>(to.data()), 2,
               1);
  record_changed(r.selected.base);
  if (redraws) {
    if (!selective) set_visible(true);
    draw_selected(1);
  }
}

void delete_selected() {
  if (!selected_is_picture()) return;
  // Hidden before the erase, as a redraw of the window would otherwise draw it again.
  const bool was_visible = (set_visible(false) & kVisibleFlag) != 0;
  if (was_visible && !draws_itself()) draw_selected(0);
}

void visibility() {
  const std::int32_t value = driver_block().parameter(1);
  // Bit 1 must be set for anything to happen and bit 256 chooses the action: 257 draws the
  // picture, 1 erases it.
  if ((value & 1) == 0 || draws_itself() || !selected_is_picture()) return;
  draw_selected((value & 256) != 0 ? 1 : 0);
}

void priority() {
  DisplayFileRecord& r = d();
  if (!selected_is_picture()) return;
  std::int32_t value = driver_block().parameter(1);
  // Nothing is redrawn; the new priority counts from the next walk, which sorts by it.
  CopyDynWords(r.selected.base, r.selected.index + kPriorityAt, &value, 1, 1);
  record_changed(r.selected.base);
}

// Request 2 beyond a point of the picture being stored.
[[gnu::noinline]] void any_order() {
  DisplayFileRecord& r = d();
  if (!display_file_serves()) return;
  // Any order ends a running hit search, since it may change what the search is going through.
  r.search.running = false;
  // begin_storing has already placed this order's words from pending, so storing it now would
  // double it.
  if (r.skip) {
    r.skip = false;
    return;
  }
  // Words of an earlier order still wait and must go in first, or the stream would be out of
  // order.
  if (r.pending_count > 0) {
    if (r.mode != 0) append_pending();
    return;
  }
  DriverBlock& b = driver_block();
  const std::int32_t word = b.order_word();
  const int subtype = order_subtype_of(word);
  switch (order_class_of(word)) {
    case kPointOrder:
      if (r.mode != 0 && subtype <= 9) store_point(word);
      return;
    case kPickNameOrder:
      if (r.mode != 0) {
        const std::uint32_t item = static_cast<std::uint32_t>(word);
        append(&item, 1);
      }
      return;
    case kSetupOrder:
      // These are not stored: points are kept in device units, so only the scale for the following
      // ones changes.
      if (subtype == 10 || subtype == kWindowSetup) {
        r.scale = scale_now();
      } else if (r.mode != 0 && (subtype == kMarkerSizeSetup || subtype == kJustificationSetup ||
                                 subtype == kProportionsSetup)) {
        const int n = subtype == kMarkerSizeSetup ? 1 : 2;
        // The reals are stored as items of 1/8192, without the rounding offset: 0.5 becomes 4096.
        std::array<std::uint32_t, 3> items = {static_cast<std::uint32_t>(word), 0, 0};
        for (int k = 1; k <= n; ++k)
          items[static_cast<std::size_t>(k)] =
              static_cast<std::uint32_t>(stored(real_of(b.parameter(k)), kUnits, 0.0F));
        append(items.data(), n + 1);
      }
      return;
    case kTextOrder:
      if (r.mode != 0 && subtype == 1) append_order_words();
      return;
    case kAttributeOrder:
      if (subtype == kRegenerationAttribute) {
        regeneration(order_value_of(word));
      } else if (r.mode != 0) {
        const std::uint32_t item = static_cast<std::uint32_t>(word);
        append(&item, 1);
      }
      return;
    case kColourOrder:
      if (r.mode != 0 && subtype != 1) append_order_words();
      return;
    case kClass12Order:
      if (r.mode != 0 && subtype <= 3) {
        const std::uint32_t item = static_cast<std::uint32_t>(word);
        append(&item, 1);
      }
      return;
    case kDeviceWindowOrder:
      if (subtype == kRedrawWindow)
        redraw_window(order_value_of(word));
      else if (subtype == kCreateWindow || subtype == kMoveWindow || subtype == kResizeWindow)
        ++r.changes;  // the device may measure text anew
      return;
    case 6:
      if (subtype <= 1) move_selected();
      return;
    case kPictureDelete:
      delete_selected();
      return;
    case kPictureBoundary:
      if (order_cv_value_of(word) >= 1)
        picture_begins(order_cv_value_of(word));
      else
        picture_ends();
      return;
    case kPictureAttribute:
      visibility();
      return;
    case kPictureControl:
      priority();
      return;
    default:
      return;
  }
}

// Request 2. The common order, a point (value 0, subtype 0-9) of a picture being stored on the slot
// it began on, is stored at once.
inline void order_request() {
  DisplayFileRecord& r = d();
  const std::int32_t first = detail::dispatch_state.block.order_word();
  // Class takes bits 0-3 and subtype bits 4-7, so a word below 160 (the largest is 9 * 16 + 15 =
  // 159) has subtype 0-9 and value 0. The slot must match because this path skips
  // display_file_serves, which was asked when storing began on r.slot.
  if ((first & 15) == kPointOrder && static_cast<std::uint32_t>(first) < 160u && r.mode != 0 &&
      r.pending_count == 0 && !r.skip && detail::dispatch_state.current.slot == r.slot) [[likely]] {
    r.search.running = false;
    store_point(first);
    return;
  }
  any_order();
}

// Control 'B': the area to store into and the routing of the device's orders.
void begin_storing() {
  DisplayFileRecord& r = d();
  DriverBlock& b = driver_block();
  OutputRouting& routing = output_routing();
  if (draws_itself()) {
    routing.record_and_send = true;
  } else {
    routing.record = true;
  }
  // Turns sizes into indices: an area of 50 words from index 101 with 2 already used gives current
  // 102 and last 150.
  r.base = b.word(4);
  r.start = b.word(5);
  r.current = b.word(2) - 1 + r.start;
  r.last = b.word(1) - 1 + r.start;
  r.mode = b.word(3) & 7;
  r.slot = current_slot();
  // Mode 0 ends the storing: pending words are dropped and the routing found at the start comes
  // back.
  if (r.mode == 0) {
    r.pending_count = 0;
    r.skip = false;
    if (r.holding_send) routing.send_to_device = r.saved_send;
    r.holding_send = false;
    return;
  }
  end_search();
  // The device gets nothing while the picture is stored; picture_ends draws it from memory. The
  // old setting is saved once only, since a further area for the same picture would otherwise save
  // the false set here.
  if (!draws_itself() && !r.holding_send) {
    r.saved_send = routing.send_to_device;
    r.holding_send = true;
    routing.send_to_device = false;
  }
  // Staging begins behind the words already used in the area, and only then may pending words be
  // added. If they all fit, the order they belong to is complete and the next one is skipped once.
  r.staged = 0;
  r.staging_index = r.current + 1;
  if (r.pending_count > 0 && append_pending()) r.skip = true;
}

// Request 4.
void control_request() {
  if (!display_file_serves()) return;
  DisplayFileRecord& r = d();
  DriverBlock& b = driver_block();
  // The low seven bits hold the letter and the value lies above: 1089 & 127 is 65, 'A'.
  switch (b.control & 127) {
    case kStoreBeginLetter:
      begin_storing();
      return;
    case kRedrawLetter:
      r.selected = StoredRecord{b.word(2), b.word(3), 0};
      end_search();
      return;
    case kStoreEndLetter:
      b.status = r.words_used;
      return;
    default:
      return;
  }
}

// Request 6: every picture of the current device, or, during background drawing, to the background
// device.
void redraw_all() {
  if (!display_file_serves()) return;
  SavedBlock keep;
  if (!background()) {
    redraw(-1);
    return;
  }
  const int slot = current_slot();
  // The buffer device is made current for the replays and the old one put back at the end, while
  // slot goes on naming the device whose pictures are drawn.
  const CurrentDevice was = current_device();
  if (picture_state().background_code == 0) {
    int buffer_slot = 0;
    // Counting down leaves the lowest slot that has a buffer device.
    for (int s = kDeviceSlots; s >= 1; --s)
      if (slot_type(s) == kBufferType) buffer_slot = s;
    if (buffer_slot == 0) return;  // no buffer device to draw to
    current_device() = CurrentDevice{buffer_slot, kBufferType, 0};
    through_output = true;
  }
  int selected = current_window(slot);
  const std::vector<PictureEntry> pictures = slot_pictures(slot, 1, -1);
  for (const PictureEntry& e : pictures) {
    select_window(e.window, selected);
    replay(e);
  }
  select_window(current_window(slot), selected);
  through_output = false;
  current_device() = was;
}

// Request 8: the highlighted picture.
void highlight() {
  if (!display_file_serves()) return;
  DisplayFileRecord& r = d();
  DriverBlock& b = driver_block();
  SavedBlock keep;
  // The parameters are read before the order buffer is reused; the limit of 0 leaves entry_of to
  // complete the record. draw_selected still obeys the regeneration level, so the picture may be
  // put off between the two highlight orders.
  r.selected = StoredRecord{b.parameter(2), b.parameter(3), 0};
  const std::int32_t value = b.parameter(1);
  b.order_word() = kHighlightOn;
  b.parameter(1) = value;
  b.order_length() = 2;
  DRVDSP(kExecuteOrder);
  draw_selected(1);
  send_word(kHighlightOff);
}

}  // namespace

DisplayFileRecord& display_file() {
  return record;
}

bool display_file_serves() {
  const int slot = current_slot();
  if (slot <= 0) return false;
  const int storage = device_entry(slot).storage_class;
  return storage == kRedrawnFromFile || (storage == kKeepsPictures && picture_state().background_code != -1);
}

ReadResult ItemReader::order(StoredOrder& o) {
  std::uint32_t t = 0;
  for (;;) {
    if (!item(t)) return ReadResult::End;
    if (t != 0) break;  // a zero item fills the last word of a picture
  }
  return order_after(t, o);
}

ReadResult ItemReader::order_after(std::uint32_t t, StoredOrder& o) {
  // For a class with subtypes, 301 splits into class 13, subtype 2 and value 1; otherwise the
  // value starts right at bit 4.
  o.order_class = static_cast<int>(t & 15u);
  o.subtype = static_cast<int>((t >> 4) & 15u);
  o.value = order_has_subtype(o.order_class) ? static_cast<int>(t >> 8) : static_cast<int>(t >> 4);
  o.word = t;
  o.count = 0;
  o.long_point = false;
  int count = 0;
  switch (o.order_class) {
    case kPointOrder: {
      if ((t & kLongPoint) == 0) {
        std::uint32_t x = 0, y = 0;
        if (!item(x) || !item(y)) return ReadResult::Cut;
        o.x = static_cast<int>(x);
        o.y = static_cast<int>(y);
        return ReadResult::Order;
      }
      std::array<std::uint32_t, 4> v{};
      for (std::uint32_t& k : v)
        if (!item(k)) return ReadResult::Cut;
      const auto signed16 = [](std::uint32_t u) { return static_cast<int>(static_cast<std::int16_t>(u)); };
      // The mark is taken off so that the caller sees the same order word as for a short point.
      // The high parts are read as signed: 65535 and 16379 give -16384 + 16379 = -5.
      o.word = t - kLongPoint;
      o.subtype = static_cast<int>((o.word >> 4) & 15u);
      o.value = 0;
      o.long_point = true;
      o.x = signed16(v[0]) * kHighUnit + static_cast<int>(v[1]);
      o.y = signed16(v[2]) * kHighUnit + static_cast<int>(v[3]);
      return ReadResult::Order;
    }
    case kPickNameOrder:
    case kAttributeOrder:
    case kClass12Order:
      return ReadResult::Order;
    case kSetupOrder:
      if (o.subtype == kMarkerSizeSetup)
        count = 1;
      else if (o.subtype == kJustificationSetup || o.subtype == kProportionsSetup)
        count = 2;
      else
        return ReadResult::Unknown;
      break;
    case kTextOrder:
      if (o.subtype != 1) return ReadResult::Unknown;
      // Two characters to an item, rounded up: a value of 5 reads 3 items.
      count = (o.value + 1) / 2;
      break;
    case kColourOrder:
      count = o.value;
      break;
    default:
      return ReadResult::Unknown;
  }
  // Cut means the picture ended inside an order, which End, between two orders, does not.
  for (int k = 0; k < count; ++k)
    if (!item(o.items[static_cast<std::size_t>(k)])) return ReadResult::Cut;
  o.count = count;
  return ReadResult::Order;
}

bool read_picture(const StoredRecord& r, std::int32_t key, PictureEntry& e) {
  std::array<std::int32_t, kPictureHeaderWords> head{};
  // limit is the index just past the record, so a header that does not fit is refused before it is
  // read.
  if (r.index + kPictureHeaderWords > r.limit) return false;
  if (!CopyDynWords(r.base, r.index, head.data(), kPictureHeaderWords, 0)) return false;
  const DisplayFileRecord& s = record;
  int length = head[0];
  // For the picture being stored the length comes from current, as the header does not follow its
  // growth.
  if (s.mode != 0 && r.base == s.base && r.index == s.start) length = s.current - s.start + 1;
  if (length < kPictureHeaderWords) return false;
  if (length > r.limit - r.index) {
    ERRREP(kBadRecord, int{r.index});
    return false;
  }
  e.record = r;
  e.key = key;
  e.word = static_cast<std::uint32_t>(head[1]);
  e.window = head[2];
  e.priority = head[3];
  e.tx = head[4];
  e.ty = head[5];
  e.last = r.index + length - 1;
  return true;
}

const std::vector<PictureEntry>& slot_pictures(int slot, int mode, int window) {
  return slot_walk(slot, mode, window).pictures;
}

WalkCache& slot_walk(int slot, int mode, int window) {
  DisplayFileRecord& r = record;
  // Mode 3, for picking, has a cache of its own, so that drawing and picking do not displace each
  // other's lists.
  WalkCache& cache = r.walks[mode == 3 ? 1 : 0];
  const std::int32_t buffer = current_buffer();
  const std::uint64_t store_changes = buffer_changes(buffer);
  // The list is reused only when slot, window, buffer and both change counts agree. While a
  // picture is being stored it is built anew each time, because that picture grows without moving
  // the counts.
  if (cache.valid && cache.store_changes == store_changes && cache.own_changes == r.changes &&
      cache.slot == slot && cache.window == window && cache.buffer == buffer && r.mode == 0)
    return cache;
  // Whatever was derived from the old list goes with it, the grid and the probe included.
  ++cache.generation;
  cache.grid.built = false;
  cache.probe.set = false;
  const std::uint32_t needs = mode == 3 ? kVisibleFlag | kPickSensitiveFlag : kVisibleFlag;
  std::vector<PictureEntry>& found = cache.pictures;
  found.clear();
  walk_segments(
      segment_key(slot, 0), segment_key(slot, kPictureIdentifierBits),
      [&](std::int32_t key, const StoredRecord& r) {
        PictureEntry e;
        if (read_picture(r, key, e) && (e.word & needs) == needs && (window == -1 || e.window == window))
          found.push_back(e);
        return true;
      });
  // Drawing goes from low to high priority, so that higher pictures land on top; picking goes the
  // other way and meets the top one first. Priorities 1 and 5 give 1, 5 when drawing and 5, 1 when
  // picking. Equal priorities follow the key in both.
  const auto rank = [mode](const PictureEntry& e) {
    return mode == 3 ? kLastPriority - e.priority : e.priority;
  };
  std::stable_sort(found.begin(), found.end(), [&](const PictureEntry& a, const PictureEntry& b) {
    const int ra = rank(a), rb = rank(b);
    return ra != rb ? ra < rb : a.key < b.key;
  });
  cache.valid = r.mode == 0;
  // Read again after the walk, so that a count moved during it does not make the new list stale at
  // once.
  cache.store_changes = buffer_changes(buffer);
  cache.own_changes = r.changes;
  cache.slot = slot;
  cache.window = window;
  cache.buffer = buffer;
  return cache;
}

void send_word(std::int32_t word) {
  DriverBlock& b = driver_block();
  b.order_word() = word;
  b.order_length() = 1;
  DRVDSP(kExecuteOrder);
}

void pixel_size(float& px, float& py) {
  DriverBlock& b = driver_block();
  // Preset to 1.0, so that a driver that fills nothing in leaves a usable size.
  for (int k = 1; k <= 7; ++k) b.set_cap(k, 1.0F);
  b.status = 0;
  b.word(1) = 1;
  b.word(2) = 7;
  b.word(3) = 81;
  b.control = kAskPixels;
  DRVDSP(kControlRequest);
  px = b.cap(5);
  // A seventh value still near 1 is taken as not answered, and the pixel counts as square.
  py = b.cap(7) > 0.99F ? b.cap(5) : b.cap(7);
  // Written as a negation so that a NaN, like 0 or a negative size, becomes 1; replay divides by
  // both.
  if (!(px > 0.0F)) px = 1.0F;
  if (!(py > 0.0F)) py = 1.0F;
}

}  // namespace detail

void DSPFIL(int& request) {
  if (request == kExecuteOrder) [[likely]] {
    detail::order_request();
    return;
  }
  switch (request) {
    case kExecuteOrder:
      detail::order_request();
      return;
    case kControlRequest:
      detail::control_request();
      return;
    case 5:
      if (detail::display_file_serves()) detail::search_hit();
      return;
    case 6:
      detail::redraw_all();
      return;
    case 7:
      if (detail::display_file_serves()) detail::next_hit();
      return;
    case 8:
      detail::highlight();
      return;
    case 9:
      detail::hit_polygon();
      return;
    default:
      return;
  }
}

bool display_file_serves_current() {
  return detail::display_file_serves();
}

void drop_window_pictures(int window) {
  if (!detail::display_file_serves()) return;
  const int slot = current_slot();
  // Identifiers are collected first and deleted afterwards, so the segments do not change under
  // the walk.
  std::vector<int> found;
  walk_segments(segment_key(slot, 0), segment_key(slot, kPictureIdentifierBits),
                [&](std::int32_t key, const StoredRecord& r) {
                  detail::PictureEntry e;
                  if (detail::read_picture(r, key, e) && e.window == window)
                    found.push_back(static_cast<int>(key & kPictureIdentifierBits));
                  return true;
                });
  for (int identifier : found) delete_segment(slot, identifier);
}

void select_display_picture(const StoredRecord& record) {
  detail::record.selected = record;
}

StoredScale stored_scale() {
  return detail::scale_now();
}

int regeneration_level(int slot) {
  return detail::record.regeneration[detail::at(slot)];
}

void start_display_file() {
  // Starts from an empty record and then registers DSPFIL to take the requests; reset_display_file
  // clears the record alone.
  detail::record = detail::DisplayFileRecord{};
  set_display_file(DSPFIL);
}

void reset_display_file() {
  detail::record = detail::DisplayFileRecord{};
}

void set_plain_hit_search(bool plain) {
  detail::record.plain_search = plain;
}

}  // namespace korval
