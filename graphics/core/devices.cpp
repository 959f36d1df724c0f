/*
 * Keeps a table of open devices by slot, together with the device that is current, and sends
 * orders to the current one. Orders and answers pass through one shared driver block: a routine
 * fills its words, sends a control order, then reads the same block before it is used again.
 * Opening a device consumes the options stored beforehand by NITOPT, DEVOPT or OPNFIL. Work on a
 * device that is not current selects it through SELCUR and afterwards puts the previous one back.
 * CLSLIB ends an open picture and releases what is still open.
 */
#include "graphics/core/devices.h"

#include <algorithm>

#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"
#include "graphics/core/segstore.h"
#include "support/fixtext.h"

namespace korval {

namespace {

// Unknown device, device already open, not open, no free slot: message 013, correctable.
constexpr int kBadDevice = 133;

// The colour levels of a device at open, by colour index 0-7.
constexpr std::array<int, 8> kStartColourLevels = {100, 0, 60, 30, 20, 50, 10, 40};

// The longest device text and the longest file name OPNFIL hands to the file open.
constexpr int kTextWidth = 40;
constexpr int kFileNameWidth = 120;

// The device codes whose output file is named through device text 1.
constexpr int kCommandFileCode = 8;
constexpr int kMetafileCode = 3;

// The most items an escape carries from the order word on (a hit-polygon batch).
constexpr int kLongestEscape = 120;

// The device codes of the dummy device and the value of its capability word.
constexpr int kDummyCode = 1;
constexpr int kDummyCapability = 1;

// The device table.
struct DeviceTable {
  // A type of 0 marks the slot as free; the other arrays mean something only while the type is not
  // 0.
  std::array<int, kDeviceSlots> types{};
  std::array<DeviceEntry, kDeviceSlots> entries{};
  std::array<int, kDeviceSlots> windows{};
  std::array<std::array<int, 8>, kDeviceSlots> colours{};
  std::array<std::uint32_t, kDeviceSlots> fill{};
  // With -1, TOOLDEC leaves the current device as it is when a tool number names no device.
  int input_code = -1;
  int reply = 0;
  DeviceOptions options;
};

DeviceTable& table() {
  static DeviceTable t;
  return t;
}

// Slot 0 (no device) is clamped to the first element and so reads slot 1's data; a caller that may
// have no current device must test the slot first, as select_colour does.
std::size_t at(int slot) {
  return static_cast<std::size_t>(std::clamp(slot, 1, kDeviceSlots) - 1);
}

// The slot (1-4) in which device code code is open; 0 none.
int slot_of_code(int code) {
  const DeviceTable& t = table();
  for (int s = 1; s <= kDeviceSlots; ++s) {
    const int type = t.types[at(s)];
    if (type != 0 && device_code_of(type) == code) return s;
  }
  return 0;
}

// Makes the device of code current again after an operation on another one (-1: none).
void restore_current(int code) {
  // Nothing is sent when the device is already current. With code -1 SELCUR leaves no device
  // current, which is the state to return to when none was selected before.
  if (current_device().code != code) SELCUR(code < 0 ? -1 : code);
}

// Frees slot and forgets its entry.
void free_slot(int slot) {
  // The window, colour levels and fill word keep their old values here; NITDEV sets them afresh
  // when the slot is next opened.
  table().types[at(slot)] = 0;
  table().entries[at(slot)] = DeviceEntry{};
}

// Leaves no device current.
void no_current() {
  current_device() = CurrentDevice{};
}

// The device-clear order with value, then the stored pictures of slot dropped when the device stores
// pictures: storage class 1, or, while segment buffers exist, class 3 or more and class 2 with a
// background device.
void clear_device(int slot, int value) {
  // The order goes to the current device, so the caller must have made slot current before this
  // call.
  ORDCSV(kAttributeOrder, kClearAttribute, value);
  const int storage = table().entries[at(slot)].storage_class;
  const bool buffers = segment_chain() != 0;
  const bool stores =
      storage == 1 || (buffers && (storage >= 3 || (storage == 2 && picture_state().background_code != -1)));
  if (stores) {
    int data = slot;
    BUFDSP(4, data);
  }
}

// Checks a device number as argument 1 of the running routine.
int checked_number(int number) {
  set_argument_number(1);
  return ARGCHK(number, 0, 9999);
}

// Copies up to n leading elements of from into to.
template <typename T, typename U>
void copy_some(std::span<T> to, std::span<U> from, int n) {
  // The smallest of n and the two sizes wins, and a negative n copies nothing; elements of the
  // target beyond the count keep their values.
  const std::size_t count = std::min({static_cast<std::size_t>(std::max(n, 0)), to.size(), from.size()});
  std::copy_n(from.begin(), count, to.begin());
}

// Sets options from a counted list: n > 0 options 1 to n, n = -k option k from the first element.
template <typename T, std::size_t N>
void set_options(std::array<T, N>& options, int n, std::span<const T> list) {
  // For example n = 3 replaces options 1 to 3 and leaves the rest, n = -5 puts list[0] into option
  // 5 (index 4), and n = 0 changes nothing. The index is not checked here: DEVOPT checks n against
  // the option count first.
  if (n > 0) {
    copy_some(std::span<T>(options), list, n);
  } else if (n < 0 && !list.empty()) {
    options[static_cast<std::size_t>(-n - 1)] = list[0];
  }
}

}  // namespace

int slot_type(int slot) {
  return table().types[at(slot)];
}

const DeviceEntry& device_entry(int slot) {
  return table().entries[at(slot)];
}

int current_window(int slot) {
  return table().windows[at(slot)];
}

void set_current_window(int slot, int window) {
  table().windows[at(slot)] = window;
}

// Handed out by reference because COTWRK stores the matched basic colour codes through it, while
// select_colour reads them.
std::array<int, 8>& colour_levels(int slot) {
  return table().colours[at(slot)];
}

std::uint32_t& fill_sent(int slot) {
  return table().fill[at(slot)];
}

int input_device_code() {
  return table().input_code;
}

void set_input_device_code(int code) {
  table().input_code = code;
}

int reply_word() {
  return table().reply;
}

const DeviceOptions& device_options() {
  return table().options;
}

void clear_device_options() {
  table().options = DeviceOptions{};
}

void NITDEV(int number) {
  if (!ENTCHK(kNitdevRoutine, 3)) return;
  number = checked_number(number);
  // The number holds an option in front of a two-digit device code: 207 is option 2 for code 7.
  const int option = number / 100;
  const int code = number % 100;
  DeviceTable& t = table();
  const int type = device_type_of(code);
  int slot = 0;
  // Counting down leaves the lowest free slot in slot: with 1 and 3 taken it ends at 2. It stays 0
  // when the table is full.
  for (int s = kDeviceSlots; s >= 1; --s)
    if (t.types[at(s)] == 0) slot = s;
  if (type == 0 || slot_of_code(code) != 0 || slot == 0) {
    ERRREP(kBadDevice, int{code});
    return;
  }
  const int previous = current_device().code;
  // The type must be in the table before SELCUR, which finds the slot by looking the code up
  // there.
  t.types[at(slot)] = type;
  SELCUR(code);
  DRVDSP(kInitialise);

  DriverBlock& block = driver_block();
  // Option and slot share one word: option 2 in slot 3 gives 2 + 4096 * 2 = 8194.
  block.status = option + 4096 * (slot - 1);
  block.word(1) = picture_state().chain_address;
  block.word(2) = code * 256 + 2;
  // Words 3 to 5 are cleared because the driver's answers are read from them after the open order.
  for (int n = 3; n <= 5; ++n) block.word(n) = 0;
  for (int n = 6; n <= 15; ++n) block.word(n) = t.options.integers[static_cast<std::size_t>(n - 6)];
  CTLOUT(kControlValue[0], kOpenLetter);
  // The answers wait in a local entry and reach the table only once the verdict below has let the
  // device stay open.
  DeviceEntry entry;
  entry.storage_class = block.word(3);
  entry.second_word = block.word(4);
  entry.capability = code == kDummyCode ? kDummyCapability : block.word(5);
  entry.count_a = feature_count(entry.capability, kCountAField);
  entry.count_b = feature_count(entry.capability, kCountBField);
  // Options serve one open only. They are dropped even if the verdict then refuses the device, but
  // they survive the early return above, so a later call can still use them.
  clear_device_options();

  block.status = 0;
  CTLOUT(1, kClearLetter);
  const int verdict = block.status;
  // The last digit of the verdict decides: 3 or more refuses the device, less only reports and
  // keeps it open. A refusal is reported with last digit 3, so 147 becomes 143.
  if (verdict != 0 && verdict % 10 >= 3) {
    free_slot(slot);
    restore_current(previous);
    ERRREP(verdict - verdict % 10 + 3, int{code});
    return;
  }
  if (verdict != 0) ERRREP(verdict, int{code});
  t.entries[at(slot)] = entry;
  t.windows[at(slot)] = 1;
  t.fill[at(slot)] = 0;
  t.colours[at(slot)] = kStartColourLevels;
  if (picture_state().update_mode > 0) ORDCSV(kAttributeOrder, kRegenerationAttribute, 1);
}

void RLSDEV(int number) {
  if (!ENTCHK(kRlsdevRoutine, 3)) return;
  number = checked_number(number);
  const int code = number % 100;
  const int previous = current_device().code;
  SELCUR(number);
  // When SELCUR finds the device not open it has reported the error and left the current device
  // unchanged; the differing code shows this.
  if (current_device().code != code) return;
  const int slot = current_device().slot;
  // This must precede free_slot, since clear_device reads the storage class from the slot's entry.
  clear_device(slot, kReleaseClear);
  DriverBlock& block = driver_block();
  block.status = 0;
  DRVDSP(kRelease);
  // The answer is saved and reported last: the slot is freed whatever the driver says.
  const int answer = block.status;
  free_slot(slot);
  no_current();
  // If the released device was itself the current one, no device is current afterwards.
  if (previous != code) restore_current(previous);
  if (picture_state().background_code == code) picture_state().background_code = -1;
  if (answer != 0) ERRREP(answer, int{code});
}

void SELDEV(int number) {
  if (!ENTCHK(kSeldevRoutine, 3)) return;
  SELCUR(checked_number(number));
}

void CLRDEV(int number, int value) {
  if (!ENTCHK(kClrdevRoutine, 3)) return;
  number = checked_number(number);
  set_argument_number(2);
  value = ARGCHK(value, 0, 255);
  const int previous = current_device().code;
  SELCUR(number);
  if (current_device().code != number % 100) return;
  clear_device(current_device().slot, value);
  restore_current(previous);
}

void NITOPT(int n, std::span<const int> values) {
  if (!ENTCHK(kNitoptRoutine, -1)) return;
  set_argument_number(1);
  n = ARGCHK(n, 0, 10);
  std::array<int, 20>& options = table().options.integers;
  // Options 1 to 10 are zeroed first, so those not given become 0, whereas DEVOPT keeps them;
  // options 11 to 20 are not touched.
  std::fill_n(options.begin(), 10, 0);
  copy_some(std::span<int>(options.data(), 10), values, n);
}

void DEVOPT(int integer_count, std::span<const int> integers, int real_count, std::span<const float> reals,
            int text_count, std::span<const std::string> texts) {
  if (!ENTCHK(kDevoptRoutine, -1)) return;
  set_argument_number(1);
  integer_count = ARGCHK(integer_count, -20, 20);
  set_argument_number(3);
  real_count = ARGCHK(real_count, -20, 20);
  set_argument_number(5);
  text_count = ARGCHK(text_count, -10, 10);
  DeviceOptions& o = table().options;
  set_options(o.integers, integer_count, integers);
  set_options(o.reals, real_count, reals);
  std::array<std::string, 10> kept;
  const std::size_t given = std::min<std::size_t>(texts.size(), 10);
  for (std::size_t i = 0; i < given; ++i) {
    const int length = std::min(TRMLEN(texts[i], static_cast<int>(texts[i].size())), kTextWidth);
    kept[i] = texts[i].substr(0, static_cast<std::size_t>(length));
  }
  set_options(o.texts, text_count, std::span<const std::string>(kept.data(), given));
  // Lengths are taken again from all texts, because INQOPT reports them separately and they must
  // agree.
  for (std::size_t i = 0; i < o.texts.size(); ++i) o.lengths[i] = static_cast<int>(o.texts[i].size());
}

void DATDEV(std::span<int> integers, int n, std::span<float> reals, int m) {
  if (!ENTCHK(kDatdevRoutine, 1)) return;
  set_argument_number(2);
  n = ARGCHK(n, 0, 80);
  set_argument_number(4);
  m = ARGCHK(m, 0, 40);
  DEVCAP(integers, n, reals, m);
}

void DEVCAP(std::span<int> integers, int n, std::span<float> reals, int m) {
  DriverBlock& block = driver_block();
  n = std::clamp(n, 0, 80);
  m = std::clamp(m, 0, 40);
  // Preset answers, 0 for integers and 1.0 for reals, are what the caller gets for entries the
  // driver leaves alone.
  for (int k = 1; k <= n; ++k) block.item(k) = 0;
  for (int k = 1; k <= m; ++k) block.set_cap(k, 1.0F);
  block.status = n;
  block.word(1) = 1;
  block.word(2) = m;
  block.word(3) = 81;
  CTLOUT(kControlValue[1], kCapabilityLetter);
  // A value 7 still at its preset 1.0, or answered above 0.99, is replaced by value 5.
  if (m >= 7 && block.cap(7) > 0.99F) block.set_cap(7, block.cap(5));
  for (int k = 1; k <= n && static_cast<std::size_t>(k) <= integers.size(); ++k)
    integers[static_cast<std::size_t>(k - 1)] = block.item(k);
  for (int k = 1; k <= m && static_cast<std::size_t>(k) <= reals.size(); ++k)
    reals[static_cast<std::size_t>(k - 1)] = block.cap(k);
}

void WRITOL(int tool, std::span<const int> integers, int n, std::span<const float> reals, int m) {
  if (!ENTCHK(kWritolRoutine, 1)) return;
  escape_give(0, tool, integers, n, reals, m);
}

void escape_give(int base, int tool, std::span<const int> integers, int n, std::span<const float> reals,
                 int m) {
  // Zero-filled copies are needed because ESCDRV takes writable spans; items counted in n but
  // absent from the caller's list go out as 0.
  std::array<int, 80> items{};
  std::array<float, 40> values{};
  copy_some(std::span<int>(items), integers, n);
  copy_some(std::span<float>(values), reals, m);
  ESCDRV(kEscapeGiveLetter, base, tool, items, n, values, m);
}

void ESCDRV(int letter, int base, int tool, std::span<int> integers, int n, std::span<float> reals, int m) {
  set_argument_number(base + 3);
  n = ARGCHK(n, 0, 80);
  set_argument_number(base + 5);
  m = ARGCHK(m, 0, 40);
  // Saved before TOOLDEC, which may make another device current.
  const int previous = current_device().code;
  int status = 0;
  TOOLDEC(tool, 1, status);
  escape_request(letter, status, integers, n, reals, m);
  restore_current(previous);
}

void escape_request(int letter, int status, std::span<int> integers, int n, std::span<float> reals, int m) {
  DriverBlock& block = driver_block();
  n = std::clamp(n, 0, kLongestEscape);
  m = std::clamp(m, 0, 40);
  block.status = status;
  if (letter == kEscapeReturnLetter) {
    for (int k = 1; k <= n; ++k) block.item(k) = 0;
    for (int k = 1; k <= m; ++k) block.set_cap(k, 0.0F);
  } else if (letter == kEscapeGiveLetter) {
    for (int k = 1; k <= n; ++k)
      block.item(k) = static_cast<std::size_t>(k) <= integers.size() ? integers[static_cast<std::size_t>(k - 1)] : 0;
    for (int k = 1; k <= m; ++k)
      block.set_cap(k, static_cast<std::size_t>(k) <= reals.size() ? reals[static_cast<std::size_t>(k - 1)] : 0.0F);
  }
  // The item after the last one is preset to 1 and read back after a return escape as the reply
  // word. With n = 120 there is no room for it, and the reply is 0.
  if (n < kLongestEscape) block.item(n + 1) = 1;
  block.word(1) = n;
  block.word(2) = 1;
  block.word(3) = m;
  block.word(4) = 81;
  CTLOUT(5, letter);
  if (letter == kEscapeReturnLetter) {
    copy_some(integers, std::span<const std::int32_t>(&block.item(1), static_cast<std::size_t>(n)), n);
    for (int k = 1; k <= m && static_cast<std::size_t>(k) <= reals.size(); ++k)
      reals[static_cast<std::size_t>(k - 1)] = block.cap(k);
    table().reply = n < kLongestEscape ? block.item(n + 1) : 0;
  }
  // The status word carried the request, so it is zeroed before the clear order; what it holds
  // afterwards is the driver's verdict.
  block.status = 0;
  CTLOUT(0, kClearLetter);
  if (block.status != 0) ERRREP(block.status, 0);
}

// A tool number is device code * 1024 plus a part below 1024. For 7373 the code is 7 and the part
// 205, giving status 5 + 2 * 256 = 517. Without a code the input device is selected, if one is
// set, whatever select says.
void TOOLDEC(int tool, int select, int& status) {
  const int code = tool / 1024;
  if (code != 0) {
    if (select == 1)
      SELCUR(code);
    else
      ERRREP(kBadDevice, int{tool});
  } else if (table().input_code != -1) {
    SELCUR(table().input_code);
  }
  const int which = tool % 1024;
  status = which % 100 + which / 100 * 256;
}

void SELCUR(int number) {
  DeviceTable& t = table();
  // Tested before ARGCHK, whose range starts at 0.
  if (number == -1) {
    no_current();
    return;
  }
  number = ARGCHK(number, 0, 9999);
  // Only the last two digits count, so 207 and 7 select the same device.
  const int slot = slot_of_code(number % 100);
  if (slot == 0) {
    ERRREP(kBadDevice, number);
    return;
  }
  // The update must go out before the slot changes, while the old device is still the one that
  // receives orders.
  if (picture_state().open_picture > 0 && current_device().slot > 0 && current_device().slot != slot)
    CTLOUT(kControlValue[7], kUpdateLetter);
  current_device().slot = slot;
  current_device().type = t.types[at(slot)];
  current_device().code = number % 100;
}

void CLSLIB() {
  if (!kolp_started()) return;
  // Errors stay quiet until the end of the shutdown, so the flag must be reset on the way out.
  set_errors_quiet(true);
  PictureState& p = picture_state();
  if (p.open_picture > 0) {
    ORDCV(kPictureBoundary, 0);
    p.open_picture = 0;
  }
  DeviceTable& t = table();
  for (int s = 1; s <= kDeviceSlots; ++s) {
    if (t.types[at(s)] == 0) continue;
    // The current device is set directly rather than through SELCUR, so no update order is sent
    // between devices.
    current_device().slot = s;
    current_device().type = t.types[at(s)];
    current_device().code = device_code_of(current_device().type);
    ORDCSV(kAttributeOrder, kClearAttribute, kReleaseClear);
    DRVDSP(kRelease);
    free_slot(s);
  }
  no_current();
  release_segment_buffers();
  clear_initialised();
  set_errors_quiet(false);
}

void INQOPT(std::span<int> integers, int n, std::span<float> reals, int m, std::span<int> lengths,
            std::span<std::string> texts, int k, int width) {
  const DeviceOptions& o = table().options;
  copy_some(integers, std::span<const int>(o.integers), std::min(n, 20));
  copy_some(reals, std::span<const float>(o.reals), std::min(m, 20));
  const int count = std::min({k, 10, static_cast<int>(texts.size())});
  for (int i = 0; i < count; ++i) {
    const auto& text = o.texts[static_cast<std::size_t>(i)];
    // A text "ABC" asked for with width 5 comes back padded with length 3; with width 2 the
    // reported length is 2.
    texts[static_cast<std::size_t>(i)] = fixtext::pad(text, static_cast<std::size_t>(std::max(width, 0)));
    if (static_cast<std::size_t>(i) < lengths.size())
      lengths[static_cast<std::size_t>(i)] = std::min(o.lengths[static_cast<std::size_t>(i)], std::max(width, 0));
  }
}

int OPNFIL(int code, std::string_view name, int length) {
  const int trimmed = TRMLEN(name, length);
  const std::string_view kept = name.substr(0, static_cast<std::size_t>(trimmed));
  if (code == kCommandFileCode || code == kMetafileCode) {
    // These two codes open nothing here: the name becomes device text 1, which waits for the next
    // NITDEV, and 99 tells the caller so. An empty or overlong name gives -1 and leaves the
    // options alone.
    if (trimmed == 0 || trimmed > kTextWidth) return -1;
    table().options.texts[0] = std::string(kept);
    table().options.lengths[0] = trimmed;
    return 99;
  }
  if (trimmed == 0 || trimmed > kFileNameWidth || kept.find(' ') != std::string_view::npos) return -1;
  DriverBlock& block = driver_block();
  // One character goes into each item, taken as unsigned so that codes above 127 do not turn
  // negative.
  for (int i = 0; i < trimmed; ++i) block.item(i + 1) = static_cast<unsigned char>(kept[static_cast<std::size_t>(i)]);
  return DrvOpenFile(&block.item(1), trimmed);
}

int TRMLEN(std::string_view text, int length) {
  // A negative length counts as 0 and one beyond the text as its size.
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(std::max(length, 0)));
  return static_cast<int>(fixtext::trimmed_length(text.substr(0, n)));
}

void start_devices() {
  // Open devices are forgotten without a release order; CLSLIB is the routine that releases them.
  table() = DeviceTable{};
  current_device() = CurrentDevice{};
}

void reset_devices() {
  table() = DeviceTable{};
  current_device() = CurrentDevice{};
}

}  // namespace korval
