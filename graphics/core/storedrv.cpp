#include "graphics/core/storedrv.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "graphics/core/devices.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/drvsupport.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/units.h"

namespace korval {

namespace {

// ---- The buffer driver ----

constexpr int kStagingWords = 50;

// The words of a whole point order, and the last order word that is compacted: class 5, value 0,
// subtype 11.
constexpr int kPointWords = 4;
constexpr std::uint32_t kLastCompactedPoint = order_csv(kPointOrder, 11, 0);

// The capability reals of the buffer driver; real 5 is 0.00001 to the bit.
const std::array<float, 6> kBufferReals = {1.0F, 1.0F, 10000.0F, 1.0F, std::bit_cast<float>(0x3727C5ACu), 1.0F};

// The buffer driver's state.
struct BufferDriver {
  DriverBlock* block = &driver_block();
  int mode = 0;                // 0: orders are ignored
  std::int32_t base = 0;       // the area's base address
  int start = 0;               // first word index of the area
  int limit = 0;               // capacity + start
  int flushed = 0;             // the index of the first staged word; the position is flushed + staged
  int pending = 0;             // the next word (from 1) of an interrupted order, 0 none
  int pending_count = 0;       // that order's word count
  bool pending_copy = false;   // its words are the compacted copy, not the order buffer
  bool pending_reference = false;  // it is a picture reference
  std::array<float, 3> last{};     // the last point stored
  std::array<std::int32_t, 4> copy{};  // a compacted point order
  // The staging holds 50 words; a point order stored the short way may run up to a whole order past
  // them, and those words stay staged when the 50 go to memory.
  std::array<std::int32_t, kStagingWords + kPointWords> staging{};
  int staged = 0;
  // The most words staged with which a point order is stored the short way, the area having room
  // for all its words; -1 while storing is stopped or an order is pending.
  int point_stop = -1;
};

BufferDriver buffer;

// The index of the next word to write.
int position() {
  return buffer.flushed + buffer.staged;
}

// Opens or closes the short way for point orders after the mode, the area, the staging or the
// pending order changed.
void set_point_stop() {
  const std::int64_t room = std::int64_t{buffer.limit} - kPointWords - buffer.flushed;
  const bool open = buffer.mode != 0 && buffer.pending == 0;
  buffer.point_stop = open ? static_cast<int>(std::clamp<std::int64_t>(room, -1, kStagingWords)) : -1;
}

// Copies the staged words into the area, in front of the position. The driver's state is whole
// before the copy, which may report an error and so reach the driver again.
void flush_staging() {
  if (buffer.staged == 0) return;
  const int index = buffer.flushed;
  const int count = buffer.staged;
  buffer.flushed += count;
  buffer.staged = 0;
  set_point_stop();
  CopyDynWords(buffer.base, index, buffer.staging.data(), count, 1);
}

// Copies the first 50 of more than 50 staged words into the area and keeps the rest staged. The
// driver's state is whole before the copy, which may report an error and so reach the driver again.
[[gnu::noinline]] void spill_staging() {
  std::array<std::int32_t, kStagingWords> full;
  std::copy_n(buffer.staging.begin(), kStagingWords, full.begin());
  const int index = buffer.flushed;
  // The words past the 50 (at most a point order's) move to the front.
  std::copy_n(buffer.staging.begin() + kStagingWords, kPointWords, buffer.staging.begin());
  buffer.staged -= kStagingWords;
  buffer.flushed += kStagingWords;
  set_point_stop();
  CopyDynWords(buffer.base, index, full.data(), kStagingWords, 1);
}

// Starts the point comparison afresh and empties the staging.
void reset_points() {
  buffer.last = {0.0F, 0.0F, 0.0F};
  flush_staging();
}

// Stores words from..count of an order; false, with return flag 1 and the order pending, when the
// area is full before its end.
bool store_words(const std::int32_t* words, int count, int from) {
  int k = from;
  while (k <= count) {
    if (position() >= buffer.limit || buffer.staged == kStagingWords) {
      buffer.pending = k;
      flush_staging();
      if (position() >= buffer.limit) {
        driver_block().return_flag() = 1;
        return false;
      }
    }
    // As many words as both the staging and the area take.
    const int room = std::min(kStagingWords - buffer.staged, buffer.limit - position());
    const int n = std::min(room, count - k + 1);
    std::memcpy(buffer.staging.data() + buffer.staged, words + (k - 1), static_cast<std::size_t>(n) * 4);
    buffer.staged += n;
    k += n;
  }
  buffer.pending = 0;
  return true;
}

// Stores an order from its first word: the order buffer's words, or the compacted copy.
void store_order(bool from_copy, int count, bool reference) {
  buffer.pending_copy = from_copy;
  buffer.pending_count = count;
  buffer.pending_reference = reference;
  const std::int32_t* words = from_copy ? buffer.copy.data() : &driver_block().item(1);
  if (store_words(words, count, 1) && reference) reset_points();
}

// Compacts a point order into the copy and stores it.
void store_point() {
  DriverBlock& b = driver_block();
  buffer.copy[0] = b.order_word();
  int count = 1;
  for (int axis = 0; axis < 3; ++axis) {
    const std::int32_t word = b.parameter(axis + 1);
    const float value = real_of(word);
    if (value == buffer.last[static_cast<std::size_t>(axis)]) {
      buffer.copy[0] += 256 << axis;
    } else {
      buffer.copy[static_cast<std::size_t>(count++)] = word;
      buffer.last[static_cast<std::size_t>(axis)] = value;
    }
  }
  store_order(true, count, false);
}

// Request 2 of the buffer driver.
void buffer_order() {
  if (buffer.mode == 0) return;
  DriverBlock& b = driver_block();
  if (buffer.pending != 0) {
    const std::int32_t* words = buffer.pending_copy ? buffer.copy.data() : &b.item(1);
    if (store_words(words, buffer.pending_count, buffer.pending) && buffer.pending_reference) reset_points();
    return;
  }
  const std::int32_t word = b.order_word();
  const int subtype = order_subtype_of(word);
  const int length = std::clamp(b.order_length(), 0, 120);
  switch (order_class_of(word)) {
    case kPictureReference:
      store_order(false, length, true);
      return;
    case kDeviceWindowOrder:
    case kPickNameOrder:
    case kSetupOrder:
    case kTextOrder:
    case kClass12Order:
      store_order(false, length, false);
      return;
    case kPointOrder:
      if (word / 256 == 0 && subtype <= 11 && length >= 4)
        store_point();
      else
        store_order(false, length, false);
      return;
    case kAttributeOrder:
      if (subtype != kRegenerationAttribute) store_order(false, length, false);
      return;
    case kPictureBoundary:
      reset_points();
      return;
    case kColourOrder:
      if (subtype == 0 || subtype == 2 || subtype == 3) store_order(false, length, false);
      return;
    default:  // the probe, classes 6, 9, 13, 14 and 15
      return;
  }
}

// Request 4 of the buffer driver.
void buffer_control() {
  DriverBlock& b = driver_block();
  switch (b.control & 127) {
    case kOpenLetter:
      buffer = BufferDriver{};
      b.word(3) = 1;
      b.word(4) = 0;
      b.word(5) = 1;
      return;
    case kCapabilityLetter: {
      if (b.status >= 8) b.item(8) = 1;
      if (b.status >= 16) b.item(16) = 5;
      const int n = std::min(b.word(2), 6);
      for (int k = 1; k <= n; ++k) b.set_cap(k, kBufferReals[static_cast<std::size_t>(k - 1)]);
      return;
    }
    case kStoreBeginLetter:
      flush_staging();
      buffer.mode = b.word(3) & 7;
      buffer.base = b.word(4);
      buffer.start = b.word(5);
      buffer.limit = b.word(1) + buffer.start;
      buffer.flushed = b.word(2) + buffer.start;
      if (buffer.mode == 0) buffer.pending = 0;
      return;
    case kStoreEndLetter:
      b.status = position() - buffer.start;
      return;
    default:
      return;
  }
}

// Every request but the point orders that take the short way.
[[gnu::noinline]] void buffer_request(int request) {
  if (request == kExecuteOrder)
    buffer_order();
  else if (request == kControlRequest)
    buffer_control();
  else
    return;
  set_point_stop();
}

// ---- The command-file driver ----

// The capability word answered at open, and the capability reals; real 5 is 0.0019565641 to the bit.
constexpr int kCommandCapability = 9;
const std::array<float, 6> kCommandReals = {1.0F, 1.0F, 1.0F, 1.0F, std::bit_cast<float>(0x3B0039B3u), 0.001F};

// The driver's pending status after a failed open, and its answer after a failed last write.
constexpr int kUnusable = 133;
constexpr int kWriteFailed = 233;

// The bit that marks a point order whose z coordinate has been dropped.
constexpr std::int32_t kShortPoint = 1024;

// The longest file name, and the open option that keeps every coordinate.
constexpr int kNameWidth = 50;
constexpr int kFullPointsOption = 8;  // device parameter word 8: open option 3

constexpr std::string_view kNamePrompt = "Name of file where KOLP-F commands are to be stored:";
constexpr std::string_view kOpenFailed = "Error when opening file";
constexpr std::string_view kWriteFailedText = "Error when writing file";

// The command-file driver's state.
struct CommandFile {
  std::array<std::int32_t, kCommandRecordWords> record{};
  int position = 1;      // the index (from 1) of the last filled word
  bool shorten = true;   // point orders lose their z coordinate
  bool open = false;
  int pending = 0;       // the status answered at the next 'C'
  std::string name;
};

CommandFile command;

// A line on the terminal.
void terminal_line(std::string_view text) {
  int input = 0, output = 0;
  IOUNIT(2, input, output);
  unit_write_line(output, text);
}

// The command file's name, asked on the terminal.
std::string ask_name() {
  terminal_line(kNamePrompt);
  int input = 0, output = 0;
  IOUNIT(2, input, output);
  std::string line;
  if (unit_read_line(input, line, kNameWidth) != kIoOk) return {};
  return std::string(fixtext::trim(line.substr(0, std::min<std::size_t>(line.size(), kNameWidth))));
}

// Writes the record buffer as one record; false when the write failed.
bool write_record() {
  return unit_write_unformatted(kCommandFileUnit, command.record.data(),
                                command.record.size() * sizeof(std::int32_t)) == kIoOk;
}

// Opens the command file ('@').
void command_open() {
  DriverBlock& b = driver_block();
  b.word(5) = kCommandCapability;
  if (b.word(kFullPointsOption) == 1) command.shorten = false;
  std::array<std::string, 1> texts;
  std::array<int, 1> lengths{};
  INQOPT({}, 0, {}, 0, lengths, texts, 1, kNameWidth);
  std::string name(fixtext::trim(texts[0]));
  if (name.empty()) name = ask_name();
  command.name = name;
  command.pending = 0;
  UnitOpen how;
  how.form = UnitForm::Unformatted;
  how.status = UnitStatus::Unknown;
  command.open = !name.empty() && unit_open(kCommandFileUnit, name, how) == kIoOk;
  if (!command.open) {
    terminal_line(kOpenFailed);
    command.pending = kUnusable;
  }
}

// Stores the order in the order buffer (request 2).
void command_order() {
  DriverBlock& b = driver_block();
  if (b.order_word() == 0) return;  // the probe writes nothing
  int n = std::clamp(b.order_length(), 0, 120);
  if (command.shorten && order_class_of(b.order_word()) == kPointOrder && (b.order_word() & kShortPoint) == 0) {
    --n;
    b.order_word() += kShortPoint;
  }
  const int before = command.position;
  for (int k = 1; k <= n; ++k) {
    const int index = command.position + 1;
    command.record[static_cast<std::size_t>(index - 1)] = b.item(k);
    if (index < kCommandRecordWords) {
      command.position = index;
      continue;
    }
    if (!write_record()) {
      command.position = before;
      terminal_line(kWriteFailedText);
      b.return_flag() = -1;
      return;
    }
    command.position = 1;
  }
}

// Writes the last record, its words after the last order 0, and closes the file (request 3).
void command_release() {
  if (!command.open) return;
  std::fill(command.record.begin() + command.position, command.record.end(), 0);
  bool written = write_record();
  written = unit_close(kCommandFileUnit) == kIoOk && written;
  command.open = false;
  if (!written) {
    terminal_line(kWriteFailedText);
    driver_block().status = kWriteFailed;
  }
}

}  // namespace

std::int32_t command_record_mark() {
  std::int32_t mark = 0;
  std::memcpy(&mark, "SKOL", sizeof mark);
  return mark;
}

namespace {

// The common order, a point order to compact with room in the area for all its words, compacted
// straight into the staging; false for any other order, which takes the general way.
inline bool store_point_at_once() {
  DriverBlock& b = *buffer.block;
  const auto word = static_cast<std::uint32_t>(b.order_word());
  const int staged = buffer.staged;
  // Class 5 with value 0 and a subtype up to 11: less 5, the word has its low four bits clear and
  // the rest at most 11, so that rotated by four it is at most 11.
  if (std::rotr(word - kPointOrder, 4) > kLastCompactedPoint >> 4 || b.order_length() < kPointWords ||
      staged > buffer.point_stop) [[unlikely]]
    return false;
  std::int32_t* const out = buffer.staging.data() + staged;
  std::int32_t head = static_cast<std::int32_t>(word);
  int count = 1;
  // Most lines are drawn in a plane: x and y change from point to point, z stays. The code is laid
  // out for that.
  const std::int32_t x = b.parameter(1);
  if (real_of(x) != buffer.last[0]) [[likely]] {
    out[count++] = x;
    buffer.last[0] = real_of(x);
  } else {
    head += 256;
  }
  const std::int32_t y = b.parameter(2);
  if (real_of(y) != buffer.last[1]) [[likely]] {
    out[count++] = y;
    buffer.last[1] = real_of(y);
  } else {
    head += 512;
  }
  const std::int32_t z = b.parameter(3);
  if (real_of(z) == buffer.last[2]) [[likely]] {
    head += 1024;
  } else {
    out[count++] = z;
    buffer.last[2] = real_of(z);
  }
  out[0] = head;
  buffer.staged = staged + count;
  if (staged + count > kStagingWords) [[unlikely]]
    spill_staging();
  return true;
}

}  // namespace

void DVBUFF(int& request) {
  if (request != kExecuteOrder || !store_point_at_once()) [[unlikely]]
    buffer_request(request);
}

void DVCMDF(int& request) {
  DriverBlock& b = driver_block();
  switch (request) {
    case kInitialise:
      command.record[0] = command_record_mark();
      command.position = 1;
      command.shorten = true;
      return;
    case kExecuteOrder:
      command_order();
      return;
    case kControlRequest:
      switch (control_letter_of(b.control)) {
        case kOpenLetter:
          command_open();
          return;
        case kCapabilityLetter: {
          const int n = std::min(b.word(2), 6);
          for (int k = 1; k <= n; ++k) b.set_cap(k, kCommandReals[static_cast<std::size_t>(k - 1)]);
          return;
        }
        case kClearLetter:
          b.status = command.pending;
          command.pending = 0;
          return;
        default:
          return;
      }
    default:
      command_release();
      return;
  }
}

void reset_storage_drivers() {
  if (command.open) unit_close(kCommandFileUnit);
  command = CommandFile{};
  buffer = BufferDriver{};
}

}  // namespace korval
