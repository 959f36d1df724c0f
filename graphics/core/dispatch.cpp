#include "graphics/core/dispatch.h"

#include <algorithm>
#include <string>
#include <utility>

#include "graphics/core/devices.h"
#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"
#include "graphics/core/storedrv.h"

namespace korval {

namespace {

// Error codes of the dispatch.
constexpr int kNoDevice = 43;          // message 004, correctable
constexpr int kEndOfMedium = 13;       // message 001, correctable
constexpr int kNotLoaded = 133;        // message 013: the device is unusable
constexpr int kNotLoadedOrder = 134;   // message 013, fatal
constexpr int kDriverError = 233;      // message 023, correctable

// The line a not-loaded stub writes after its name.
constexpr std::string_view kNotLoadedText = "-Driver not impl. or at least not loaded";

// The largest parameter count of an order: 120 words from the order word on.
constexpr int kMostParameters = 119;

// The stub of device type Type.
template <int Type>
void stub_entry(int& request) {
  NOTLOD(request, stub_name(Type));
}

// Every type's own driver: the core's storage drivers, nothing for the dummy device, stubs elsewhere.
template <std::size_t... Types>
constexpr std::array<DriverEntry, kDeviceTypeCount + 1> own_entries(std::index_sequence<Types...>) {
  std::array<DriverEntry, kDeviceTypeCount + 1> entries{nullptr, &stub_entry<static_cast<int>(Types) + 1>...};
  entries[kBufferType] = &DVBUFF;
  entries[kDummyType] = nullptr;
  entries[kCommandFileType] = &DVCMDF;
  return entries;
}

constexpr std::array<DriverEntry, kDeviceTypeCount + 1> kOwnEntries =
    own_entries(std::make_index_sequence<kDeviceTypeCount>{});

}  // namespace

detail::DispatchState detail::dispatch_state{{}, kOwnEntries, {}, {}, nullptr, {}};

namespace {

// The dispatch's module state.
detail::DispatchState& state = detail::dispatch_state;

static_assert(sizeof(DriverBlock) == kBlockWords * sizeof(std::int32_t));

// The missing device: error 43 the first time, then silence until a device is current.
void no_device() {
  if (state.current.slot != 0) return;
  int slot = 0;
  ERRREP(kNoDevice, slot);
  state.current.slot = -1;
}

// True while the display file records the output.
bool display_file_records() {
  return state.display_file != nullptr && (state.routing.record || state.routing.record_and_send);
}

// Calls the display file with a request code.
void call_display_file(int request) {
  state.display_file(request);
}

}  // namespace

DriverBlock& driver_block() {
  return state.block;
}

CurrentDevice& current_device() {
  return state.current;
}

std::int32_t* block_word(DriverBlock& block, BlockArea area, Numbering numbering, int n) {
  const int index = numbering == Numbering::FromOne || area == BlockArea::CapabilityReals ? n - 1 : n;
  switch (area) {
    case BlockArea::DeviceParameters:
      return index >= 0 && index < 15 ? &block.param[static_cast<std::size_t>(index)] : nullptr;
    case BlockArea::OrderBuffer:
      return index >= 0 && index < 122 ? &block.order[static_cast<std::size_t>(index)] : nullptr;
    case BlockArea::CapabilityReals:
      return index >= 0 && index < 40 ? &block.caps[static_cast<std::size_t>(index)] : nullptr;
  }
  return nullptr;
}

std::string_view stub_name(int type) {
  if (type < 1 || type > kDeviceTypeCount) return {};
  std::string_view entry = kDeviceTypes[static_cast<std::size_t>(type - 1)].entry;
  return entry.starts_with("DV") ? entry.substr(2) : entry;
}

void set_driver(int type, DriverEntry entry) {
  if (type < 1 || type > kDeviceTypeCount) return;
  state.entries[static_cast<std::size_t>(type)] = entry != nullptr ? entry : kOwnEntries[static_cast<std::size_t>(type)];
}

DriverEntry driver_entry(int type) {
  if (type < 1 || type > kDeviceTypeCount) return nullptr;
  return state.entries[static_cast<std::size_t>(type)];
}

int device_type_of(int code) {
  const int count = state.codes[0] > 0 ? state.codes[0] : kDeviceTypeCount;
  for (int t = 1; t <= count; ++t) {
    const int known = state.codes[0] > 0 ? state.codes[static_cast<std::size_t>(t)]
                                         : kDeviceTypes[static_cast<std::size_t>(t - 1)].code;
    if (known == code) return t;
  }
  return 0;
}

int device_code_of(int type) {
  if (type < 1 || type > kDeviceTypeCount) return -1;
  return kDeviceTypes[static_cast<std::size_t>(type - 1)].code;
}

namespace {

// Sends the order once, to the display file while it records and to the device; the return flag.
inline int send_once(DriverBlock& b) {
  b.return_flag() = 0;
  if (display_file_records()) {
    call_display_file(kExecuteOrder);
    const int flag = b.return_flag();
    if (flag == 0 && (state.routing.record_and_send || state.routing.send_to_device)) DRVDSP(kExecuteOrder);
    return flag;
  }
  DRVDSP(kExecuteOrder);
  return b.return_flag();
}

// Acts on a return flag other than 0; true when the same order is to go out again. A storage area
// that is full gets another from the segment store; with none left, storing of the picture stops.
// A full area once storing has been stopped means the driver does not follow: a driver error.
bool after_full_area(DriverBlock& b, int flag, bool& storing_stopped) {
  PictureState& picture = picture_state();
  if (flag != 1 || picture.storage_kind == 0 || storing_stopped) {
    ERRREP(kDriverError, flag);
    return false;
  }
  int supplied = 0;
  BUFDSP(6, supplied);
  if (supplied == 0) return true;
  if (picture.reported != 1) ERRREP(kEndOfMedium, int{picture.open_picture});
  b.status = 0;
  b.word(1) = 0;
  b.word(2) = 2;
  b.word(3) = 0;
  CTLOUT(kControlValue[2], kStoreBeginLetter);
  picture.reported = 1;
  storing_stopped = true;
  return true;
}

}  // namespace

// ORDOUT beyond the common case: no current device, the display file recording, or a return flag
// (flag, kNotSent when the order has not gone out yet).
void detail::order_out_again(int flag) {
  DriverBlock& b = state.block;
  bool storing_stopped = false;
  if (flag != kNotSent && !after_full_area(b, flag, storing_stopped)) return;
  for (;;) {
    if (state.current.slot <= 0) {
      no_device();
      return;
    }
    flag = send_once(b);
    if (flag == 0 || !after_full_area(b, flag, storing_stopped)) return;
  }
}

void ORDCSV(int order_class, int subtype, int value) {
  state.block.order_length() = 1;
  state.block.order_word() = order_csv(order_class, subtype, value);
  ORDOUT();
}

void ORDCV(int order_class, int value) {
  state.block.order_length() = 1;
  state.block.order_word() = order_cv(order_class, value);
  ORDOUT();
}

namespace {

// Fills the order word and the order length of an order of n parameters and sends it.
inline void send_parameters(int order_class, int subtype, int n) {
  DriverBlock& b = state.block;
  b.order_word() = order_csv(order_class, subtype, order_class == kPointOrder ? 0 : n);
  b.order_length() = n + 1;
  ORDOUT();
}


// ORDPAR with real parameters beyond the three of a point.
[[gnu::noinline]] void send_reals(int order_class, int subtype, std::span<const float> parameters) {
  const int n = static_cast<int>(std::min(parameters.size(), std::size_t{kMostParameters}));
  // The reals go in bit for bit.
  std::int32_t* to = &state.block.parameter(1);
  for (int k = 0; k < n; ++k) to[k] = word_of(parameters[static_cast<std::size_t>(k)]);
  send_parameters(order_class, subtype, n);
}

}  // namespace

void detail::send_copied(int order_class, int subtype, const std::int32_t* parameters, int n) {
  DriverBlock& b = state.block;
  n = std::clamp(n, 0, kMostParameters);
  if (parameters != &b.parameter(1)) std::copy_n(parameters, n, &b.parameter(1));
  send_parameters(order_class, subtype, n);
}

void ORDPAR(int order_class, int subtype, std::span<const float> parameters) {
  if (parameters.size() != 3) [[unlikely]] {
    send_reals(order_class, subtype, parameters);
    return;
  }
  // A point's three reals, bit for bit.
  std::int32_t* to = &state.block.parameter(1);
  to[0] = word_of(parameters[0]);
  to[1] = word_of(parameters[1]);
  to[2] = word_of(parameters[2]);
  send_parameters(order_class, subtype, 3);
}

void CTLOUT(int value, int letter) {
  state.block.control = control_word(value, letter);
  if (state.current.slot <= 0) {
    no_device();
    return;
  }
  const bool bookkeeping = letter >= kStoreBeginLetter && letter <= kStoreEndLetter;
  if (bookkeeping && !state.routing.keep_controls_out && state.display_file != nullptr)
    call_display_file(kControlRequest);
  DRVDSP(kControlRequest);
}

void INQDRV(int code, int& result) {
  constexpr int kInqdrvRoutine = 5;
  if (!ENTCHK(kInqdrvRoutine, 3)) return;
  const int type = device_type_of(code);
  if (type == 0) {
    result = -2;
    return;
  }
  const int saved = state.current.type;
  state.current.type = type;
  state.block.order_length() = 1;
  state.block.order_word() = 0;
  DRVDSP(kExecuteOrder);
  state.current.type = saved;
  result = state.block.order_word() != 0 ? -1 : 1;
}

void NOTLOD(int& request, std::string_view code) {
  DriverBlock& b = state.block;
  switch (request) {
    case kInitialise:
      ERRLIN(std::string(code) + std::string(kNotLoadedText), 0, 0);
      b.status = kNotLoaded;
      return;
    case kExecuteOrder:
      if (b.order_word() == 0) {
        b.order_word() = -1;
        return;
      }
      b.status = kNotLoaded;
      ERRREP(kNotLoadedOrder, int{request});
      return;
    case kRelease:
    case kControlRequest:
      b.status = kNotLoaded;
      return;
    default:
      return;
  }
}

OutputRouting& output_routing() {
  return state.routing;
}

void set_display_file(DriverEntry entry) {
  state.display_file = entry;
}

void display_file_request(int request) {
  if (state.display_file != nullptr) call_display_file(request);
}

void start_dispatch() {
  state.current = CurrentDevice{};
  state.codes[0] = kDeviceTypeCount;
  for (int t = 1; t <= kDeviceTypeCount; ++t)
    state.codes[static_cast<std::size_t>(t)] = kDeviceTypes[static_cast<std::size_t>(t - 1)].code;
  state.routing = OutputRouting{};
}

int current_device_type() {
  return state.current.type;
}

void set_current_device_type(int type) {
  state.current.type = type;
}

int current_slot() {
  return state.current.slot;
}

void set_current_slot(int slot) {
  state.current.slot = slot;
}

int current_device_code() {
  return state.current.code;
}

void reset_dispatch() {
  state = detail::DispatchState{};
  state.entries = kOwnEntries;
}

}  // namespace korval
