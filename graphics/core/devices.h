// Devices: the device table, opening a device by its device number, the
// device options, releasing, selecting and clearing devices, the capability
// inquiry, the escapes to a driver, the device part of input tool words, and
// the shut-down of the whole library.
//
// The library drives at most four open devices, each in a slot 1-4, one of
// them current; every order goes to the current device only. A device number
// is option * 100 + device code (0-9999); the code's device type (graphics/
// core/dispatch.h) may be open in one slot at a time.
//
// Opening (NITDEV): request 1, then '@' with the status word = option + 4096
// * (slot - 1), word 1 the address of the segment-buffer chain word, word 2 =
// code * 256 + 2, words 3-5 = 0 and words 6-15 the open options of NITOPT;
// the driver answers its storage class, second word and capability word in
// words 3-5 (for the dummy device, code 1, the capability word is 1). Then 'C'
// collects the driver's verdict: 0 the device is open; a code of severity 3 or
// more frees the slot, makes the previous device current again and is
// reported at severity 3 (234 as 233); a lower code is reported and the device
// stays open. An unknown code, a type already open or no free slot is one
// report of error 133 (message 013) and nothing is opened; NITDEV never
// retries by itself. The device options (NITOPT, DEVOPT, and OPNFIL's file
// name for the command-file device) apply to the next open only.
//
// Release (RLSDEV) and clear (CLRDEV) send the device-clear order (class 8,
// subtype 4; value 255 at release) and let the segment store drop the
// device's stored pictures; a release then sends request 3, reads the driver's
// answer in the status word (reported when not 0) and frees the slot.
//
// CLSLIB, the shut-down before a fatal stop, ends an open picture, clears and
// releases every open device and clears the initialised flag; it reports
// nothing, so an error on the way cannot re-enter the error routine.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korval {

// The number of device slots.
inline constexpr int kDeviceSlots = 4;

// Routine numbers.
inline constexpr int kNitdevRoutine = 1;
inline constexpr int kRlsdevRoutine = 2;
inline constexpr int kSeldevRoutine = 3;
inline constexpr int kClrdevRoutine = 4;
inline constexpr int kNitoptRoutine = 14;
inline constexpr int kDevoptRoutine = 19;
inline constexpr int kWritolRoutine = 82;
inline constexpr int kDatdevRoutine = 300;

// One slot's device entry: the driver's answers at open and the two counts of its capability word.
struct DeviceEntry {
  int storage_class = 0;
  int second_word = 0;
  int capability = 0;
  int count_a = 0;
  int count_b = 0;
};

// The device option block: given before an open, cleared after it.
struct DeviceOptions {
  std::array<int, 20> integers{};      // the first 10 are the open options of NITOPT
  std::array<float, 20> reals{};
  std::array<std::string, 10> texts{};  // without trailing blanks, at most 40 characters
  std::array<int, 10> lengths{};
};

// The current device type (0 none); the dispatcher switches on it.
int current_device_type();

// Sets the current device type alone (the driver probe).
void set_current_device_type(int type);

// The current device slot: 1-4; 0 none; -1 none and already reported.
int current_slot();

// Sets the current device slot word (the entry check marks a missing device as reported).
void set_current_slot(int slot);

// The current device code; -1 none.
int current_device_code();

// The device type open in slot (1-4); 0 free.
int slot_type(int slot);

// The device entry of slot (1-4).
const DeviceEntry& device_entry(int slot);

// The current device window of slot (1-4); 1 after open.
int current_window(int slot);

// Sets the current device window of slot.
void set_current_window(int slot, int window);

// The colour levels of slot (1-4): one basic colour code per colour index 0-7.
std::array<int, 8>& colour_levels(int slot);

// The fill state of slot (1-4): hatch (bits 0-7) and pattern (bits 8-15) definitions of fill types
// 3-10 that the device holds; cleared at open.
std::uint32_t& fill_sent(int slot);

// The input device code; -1 none.
int input_device_code();

// Sets the input device code.
void set_input_device_code(int code);

// The reply word of the last escape that returned data: the item after the data.
int reply_word();

// The device option block.
const DeviceOptions& device_options();

// Clears the device option block (after an open, and after every device window created).
void clear_device_options();

// Opens a device by its device number (routine 1, entry state 3) and makes it current.
void NITDEV(int number);

// Releases the device of device number number (0-9999; routine 2, entry state 3).
void RLSDEV(int number);

// Makes the open device of number current (0-9999; routine 3, entry state 3).
void SELDEV(int number);

// Clears the device of number (0-9999) with value (0-255) and makes the previous device current
// again (routine 4, entry state 3).
void CLRDEV(int number, int value);

// Sets open options 1 to n (0-10) from values; options n+1 to 10 become 0 (routine 14).
void NITOPT(int n, std::span<const int> values);

// Sets device options (routine 19): a count n (integers and reals -20 to 20, texts -10 to 10) sets
// options 1 to n from its list, -k sets option k alone from the list's first element, 0 leaves
// them. Texts are kept without trailing blanks, at most 40 characters, with their lengths.
void DEVOPT(int integer_count, std::span<const int> integers, int real_count, std::span<const float> reals,
            int text_count, std::span<const std::string> texts);

// The capability inquiry of the current device (routine 300, entry state 1): n (0-80) integer items
// and m (0-40) reals.
void DATDEV(std::span<int> integers, int n, std::span<float> reals, int m);

// The capability request: items 1 to n cleared and reals 1 to m set to 1.0, status word n, words 1-3
// = 1, m, 81, 'A'; when m is at least 7 and real 7 is still above 0.99 it takes real 5's value; then
// n items and m reals are copied to the caller.
void DEVCAP(std::span<int> integers, int n, std::span<float> reals, int m);

// Writes to a text tool with the escape 'I' (routine 82, entry state 1).
void WRITOL(int tool, std::span<const int> integers, int n, std::span<const float> reals, int m);

// The escape to a driver, letter 'H' (data returned) or 'I' (data given), with n (0-80) integer
// items and m (0-40) reals; their counts are checked as arguments base + 3 and base + 5. The tool
// word selects the device; 'C' collects the driver's verdict; the previous device becomes current.
void ESCDRV(int letter, int base, int tool, std::span<int> integers, int n, std::span<float> reals, int m);

// ESCDRV with the letter 'I', the data given in read-only lists.
void escape_give(int base, int tool, std::span<const int> integers, int n, std::span<const float> reals,
                 int m);

// The escape itself, to the current device: the status word the tool in the driver's form (class *
// 256 + number); for 'I' n (up to 120) items from the order word on and m reals, for 'H' as many
// cleared for the driver's answer; 1 in the item after the last; words 1-4 = n, 1, m, 81; the
// letter with value 5; for 'H' the items and reals back and the item after them kept as the reply
// word; then 'C' with value 0, a non-zero verdict reported.
void escape_request(int letter, int status, std::span<int> integers, int n, std::span<float> reals, int m);

// Decodes a tool word (device code * 1024 + class * 100 + number): a device code makes that device
// current when select is 1 (else error 133); without one the input device becomes current when
// there is one. status = number + class * 256.
void TOOLDEC(int tool, int select, int& status);

// Makes current the open device whose code is number modulo 100 (number 0-9999; -1 leaves no device
// current); inside a picture the device left gets 'G' first. A code that is not open: error 133.
void SELCUR(int number);

// The library shut-down (see the comment at the top).
void CLSLIB();

// For drivers: copies min(n, 20) integer options, min(m, 20) real options and min(k, 10) texts,
// each blank-padded to width, with their lengths, from the device option block.
void INQOPT(std::span<int> integers, int n, std::span<float> reals, int m, std::span<int> lengths,
            std::span<std::string> texts, int k, int width);

// For drivers: the output file of a device (routine 0, no entry check). For device codes 8 and 3 the
// name (without trailing blanks, at most 40 characters) becomes device text 1 for the next open: 99.
// Any other code: the name (without trailing blanks, one word, at most 120 characters) is opened
// through DrvOpenFile: its descriptor. A name that would have to be cut, or none, gives -1.
int OPNFIL(int code, std::string_view name, int length);

// The length of the first length characters of text without trailing blanks (0 when blank).
int TRMLEN(std::string_view text, int length);

// Start-up values of the device table (run by the library's initialisation).
void start_devices();

// The device table back to its load state; for tests.
void reset_devices();

}  // namespace korval
