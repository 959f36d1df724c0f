// The dispatch of orders and control requests to the device drivers.
//
// A device number's last two digits are its device code; the code's position
// in the device-type table (kDeviceTypes, 62 codes) is its device type, and
// the type selects the driver. DRVDSP calls the driver of the current device
// type with a request code and returns nothing: results travel in the driver
// interface block (graphics/core/drvblock.h). A type outside 1-62 goes to the
// buffer driver; type 2 (device code 1, the dummy device) calls nothing.
//
// The core links only its own drivers: the buffer driver (type 1) and the
// command-file driver (type 9). Every other type starts as a not-loaded stub
// named by its entry (the entry's name without "DV": "POST", "CGM", or the
// four-letter name of a driver this system never has: "SNAP", "META" ...);
// the program puts the drivers it is built with in their places with
// set_driver at start-up, and a test can put any driver at any type.
//
// ORDOUT sends the order the caller placed in the order buffer (order word
// and parameters from word 3 on, counted from 1, and the length in word 2);
// ORDCSV, ORDCV and ORDPAR build and send one. CTLOUT sends a control request.
// Both go to the current device only; with no current device the first one
// reports error 43 (message 004) and the rest are dropped silently until a
// device is selected. The output-routing switches, which the display file
// sets, route orders to the display file (its entry, set_display_file) and to
// the device: while the display file records, it sees every order first; it
// sees the control letters B-E before the driver unless they are kept out. A
// storage driver answers return flag 1 when its area is full: with segment
// buffers in use the segment store supplies another area and the same order
// goes out again; when none is left, error 13 (message 001) is reported once
// per picture and storing of the picture ends. Any other return flag than 0
// and 1 is error 233 (message 023).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "graphics/core/drvblock.h"

namespace korval {

// A driver entry: takes a reference to the request code, returns nothing.
using DriverEntry = void (*)(int& request);

// One device type: its device code and its driver's entry name (blank for the dummy device).
struct DeviceType {
  int code;
  std::string_view entry;
};

// The number of device types.
inline constexpr int kDeviceTypeCount = 62;

// The current device: its slot (1-4; 0 none; -1 none and already reported), its device type (0 none)
// and its device code (-1 none). The device routines set it; the dispatcher switches on its type.
struct CurrentDevice {
  int slot = 0;
  int type = 0;
  int code = -1;
};

// The current device.
CurrentDevice& current_device();

// The device-type table: device type n (from 1) at position n - 1.
inline constexpr std::array<DeviceType, kDeviceTypeCount> kDeviceTypes = {{
    {0, "DVBUFF"}, {1, ""},       {2, "SNAP"},   {3, "META"},   {4, "DV7475"}, {5, "HP20"},   {6, "DVWPRN"},
    {94, "KOVA"},  {8, "DVCMDF"}, {9, "DV7470"}, {10, "TX63"},  {11, "HP21"},  {12, "TX62"},  {13, "DVPLOT"},
    {14, "KING"},  {15, "VERS"},  {16, "PRIN"},  {18, "DV7580"}, {19, "CC81"}, {20, "TX14"},  {21, "TX14"},
    {22, "TX44"},  {95, "DVSVG"}, {33, "APOL"},  {40, "C600"},  {41, "ALTK"},  {51, "HP48"},  {52, "RAMT"},
    {53, "TX27"},  {54, "TX25"},  {55, "TD22"},  {57, "REGI"},  {58, "TX42"},  {59, "TX43"},  {61, "IRGW"},
    {62, "TX05"},  {63, "TDGO"},  {64, "REGI"},  {65, "WW32"},  {66, "WW32"},  {67, "TX29"},  {68, "TPAZ"},
    {69, "WWGM"},  {80, "DV7550"}, {81, "CPCI"}, {82, "CNA2"},  {83, "DV7440"}, {84, "TA10"}, {85, "VCOL"},
    {86, "CC81"},  {87, "LASR"},  {70, "TPAZ"},  {88, "CCOL"},  {71, "RUBY"},  {89, "TX45"},  {35, "DVCGM"},
    {72, "DVWIND"}, {90, "DVPOST"}, {74, "REGI"}, {92, "GTEC"}, {91, "NDLA"},  {93, "DVHPG2"},
}};

// Device types the core itself knows.
inline constexpr int kBufferType = 1;       // device code 0, the buffer driver
inline constexpr int kDummyType = 2;        // device code 1: nothing is called
inline constexpr int kCommandFileType = 9;  // device code 8, the command-file driver

// The name a not-loaded stub of type type writes: its entry without "DV".
std::string_view stub_name(int type);

// Puts entry at device type type (1-62); nullptr puts the type's stub back. Types outside are ignored.
void set_driver(int type, DriverEntry entry);

// The entry at device type type (1-62); nullptr outside.
DriverEntry driver_entry(int type);

// The device type of device code code in the core's copy of the table; 0 when the code is not there.
int device_type_of(int code);

// The device code of device type type (1-62); -1 outside.
int device_code_of(int type);

// The dispatcher: calls the driver of the current device type with the request code.
inline void DRVDSP(int request);

// Sends the order in the order buffer (see the comment at the top). Its common case, an order
// straight to the current device's driver, is inline (every point of a line passes it).
inline void ORDOUT();

// Sends the order value * 256 + subtype * 16 + class, order length 1.
void ORDCSV(int order_class, int subtype, int value);

// Sends the order value * 16 + class, order length 1.
void ORDCV(int order_class, int value);

// Sends an order with n parameter words (0-119): order word subtype * 16 + class, plus n * 256
// except for point orders, whose value stays 0; order length n + 1. Parameters that are the order
// buffer's own words from parameter 1 on (an order filled in place) are not copied; that common
// case is inline.
inline void ORDPAR(int order_class, int subtype, const std::int32_t* parameters, int n);

// ORDPAR with real parameters.
void ORDPAR(int order_class, int subtype, std::span<const float> parameters);

// Sends the control request value * 256 + letter to the current device.
void CTLOUT(int value, int letter);

// Whether the driver of device code code is loaded: 1 loaded (or the dummy device), -1 a not-loaded
// stub, -2 the code is not in the table. Probes the driver with order word 0.
void INQDRV(int code, int& result);

// The body of every not-loaded stub: request 1 writes code + "-Driver not impl. or at least not
// loaded" and answers 133; the probe order gets order word -1; any other order answers 133 and is
// error 134 (message 013, fatal); requests 3 and 4 answer 133.
void NOTLOD(int& request, std::string_view code);

// The output-routing switches; the display file sets them.
struct OutputRouting {
  bool send_to_device = true;      // orders go to the device's driver
  bool record = false;             // orders are recorded in the display file
  bool record_and_send = false;    // orders are recorded and go to the device
  bool keep_controls_out = false;  // control letters B-E stay out of the display file
};

// The switches.
OutputRouting& output_routing();

// The display file's entry, which ORDOUT calls while it records and CTLOUT with B-E unless they
// are kept out (nullptr: none).
void set_display_file(DriverEntry entry);

// Calls the display file's entry with a request code (nothing when none is set).
void display_file_request(int request);

namespace detail {
// The dispatch's module state, with the block it shares with the drivers; reached through the
// routines of this header.
struct DispatchState {
  DriverBlock block;
  std::array<DriverEntry, kDeviceTypeCount + 1> entries{};  // by device type, from 1
  std::array<int, kDeviceTypeCount + 1> codes{};            // the table's copy: the count, then the codes
  OutputRouting routing;
  DriverEntry display_file = nullptr;
  CurrentDevice current;
};
extern DispatchState dispatch_state;

// What ORDOUT hands on when the order has not gone out yet.
inline constexpr int kNotSent = -0x7fffffff;

// ORDOUT beyond its common case: no current device, the display file recording, or a return flag
// (flag; kNotSent when the order has not gone out yet).
[[gnu::noinline]] void order_out_again(int flag);

// ORDPAR beyond the order filled in place: the parameters copied in, their count within 0-119.
[[gnu::noinline]] void send_copied(int order_class, int subtype, const std::int32_t* parameters, int n);
}  // namespace detail

inline void DRVDSP(int request) {
  detail::DispatchState& s = detail::dispatch_state;
  int type = s.current.type;
  if (type == kDummyType) return;
  if (type < 1 || type > kDeviceTypeCount) type = kBufferType;
  int code = request;
  s.entries[static_cast<std::size_t>(type)](code);
}

inline void ORDOUT() {
  detail::DispatchState& s = detail::dispatch_state;
  if (s.current.slot > 0) [[likely]] {
    s.block.return_flag() = 0;
    if (s.display_file == nullptr || !(s.routing.record || s.routing.record_and_send)) [[likely]] {
      DRVDSP(kExecuteOrder);
      if (s.block.return_flag() != 0) detail::order_out_again(s.block.return_flag());
      return;
    }
    // The display file records the order first; the device gets it when it is sent on.
    int request = kExecuteOrder;
    s.display_file(request);
    if (s.block.return_flag() != 0) {
      detail::order_out_again(s.block.return_flag());
      return;
    }
    if (s.routing.record_and_send || s.routing.send_to_device) DRVDSP(kExecuteOrder);
    return;
  }
  detail::order_out_again(detail::kNotSent);
}

inline void ORDPAR(int order_class, int subtype, const std::int32_t* parameters, int n) {
  DriverBlock& b = detail::dispatch_state.block;
  if (parameters != &b.parameter(1) || n < 0 || n > 119) [[unlikely]] {
    detail::send_copied(order_class, subtype, parameters, n);
    return;
  }
  b.order_word() = order_csv(order_class, subtype, order_class == kPointOrder ? 0 : n);
  b.order_length() = n + 1;
  ORDOUT();
}

// Start-up values of the dispatch (run by the library's initialisation): the device-code table
// copied, the routing switches at their defaults. The drivers put in place stay.
void start_dispatch();

// Every type back to its own driver or stub and the dispatch at its start-up values; for tests.
void reset_dispatch();

}  // namespace korval
