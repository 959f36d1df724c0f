// Device slots, device opening with its options, the device lists, the
// hardcopy paper and the hardcopy output file.

#include "picture/devices.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/devwindows.h"
#include "graphics/drivers/drvio.h"
#include "picture/cmdline.h"
#include "picture/picture.h"
#include "picture/primitives.h"
#include "picture/settings.h"
#include "picture/state.h"
#include "picture/views.h"
#include "shell/args.h"
#include "support/files.h"
#include "support/messages.h"
#include "support/settings.h"
#include "support/stops.h"

namespace korval {

using namespace vimo;

namespace {

// Chooses, opens and closes the graphics devices through a small table of slots, and prepares the
// paper and output file of hardcopy devices. ACTDEV only marks a slot as chosen; INIDEV then opens
// or reselects that device, works out its capabilities and scale, and makes its slot current,
// while ENDDEV releases it. A slot in state 2 is chosen but not yet opened, in state 3 open and
// chosen, in state 1 open in the background. The device lists and their defaults live in the
// shared state, where the paper and orientation queries read the default hardcopy device. For plot
// files, OPNPLT leaves a note in a named parameter that CLSPLT reads to find what it must close.
constexpr std::size_t kDeviceNameWidth = 20;
// Carries the open plot file from OPNPLT to CLSPLT as a letter and a number, so both must agree on
// the format note_hardcopy writes.
constexpr std::string_view kHardcopyParameter = "HCPY-DEVICE";

// The fixed device tables in their order.
constexpr ListEntry kDisplayTable[] = {{"WINDOWS", 72}, {"DUMMY", 1}};
// The order matters: the first named entry whose driver is loaded becomes the default, so 13 wins
// when it is available. The numbers without a name, 235 and 435, are kept out of the lists, yet
// OPNPLT still has file rows for them.
constexpr ListEntry kHardcopyTable[] = {{"TAVEX-NEUTRAL", 13}, {"POSTSCRIPT", 90}, {"HPGL-7550", 80},
                                        {"WINDOWS-PRINTER", 6}, {"HPGL-2", 93},   {"LN03-PLUS", 87},
                                        {"", 235},              {"CGM-BINARY", 335}, {"", 435}};

// The capability items and reals INIDEV asks for.
constexpr int kItems = 18;
constexpr int kReals = 6;

// The entries of a table whose name is set and whose driver KOLP has loaded.
DeviceList build_list(std::span<const ListEntry> table) {
  DeviceList list;
  for (const ListEntry& e : table) {
    if (e.name.empty()) continue;
    int loaded = 0;
    // INQDRV is asked for the driver code, not the full device number, because several numbers can
    // share one driver.
    INQDRV(code_of(e.number), loaded);
    if (loaded == 1) list.entries.push_back(e);
  }
  // The default is the first kept entry; with none kept it stays the table's first.
  list.default_number = list.entries.empty() ? table.front().number : list.entries.front().number;
  return list;
}

// Builds the device lists at their first use.
void build_lists() {
  VimoState& s = state();
  // The lists are built once only. This also protects a default that the caller has set through
  // DEVLST, which a rebuild would put back to the first entry.
  if (s.lists_built) return;
  s.display = build_list(kDisplayTable);
  s.hardcopy = build_list(kHardcopyTable);
  s.lists_built = true;
}

// Position (from 1) of number in the list; 0 when it is not there.
int position_in(const DeviceList& list, int number) {
  for (std::size_t i = 0; i < list.entries.size(); ++i)
    if (list.entries[i].number == number) return static_cast<int>(i) + 1;
  return 0;
}

// Writes a returned name into element i of names: as a field when it has a size, else 20 characters.
void put_name(std::vector<std::string>& names, std::size_t i, std::string_view name) {
  // The caller may pass an empty vector. Elements added here are empty strings, so they take the
  // padded 20-character form below, while an element that already has a size keeps its own field
  // width.
  if (names.size() <= i) names.resize(i + 1);
  if (names[i].empty())
    names[i] = fixtext::pad(name, kDeviceNameWidth);
  else
    fixtext::put(names[i], name);
}

// Writes a returned device number into element i of numbers.
void put_number(std::vector<int>& numbers, std::size_t i, int number) {
  if (numbers.size() <= i) numbers.resize(i + 1);
  numbers[i] = number;
}

// "DISPLAY-LIST" and "HARDCOPY-LIST".
void list_function(const DeviceList& list, std::vector<std::string>& names, std::vector<int>& numbers,
                   int capacity, int& count, int& status) {
  // A negative capacity counts as zero, since the cast to an unsigned size would otherwise turn it
  // into a huge limit.
  const std::size_t n = std::min(list.entries.size(), static_cast<std::size_t>(std::max(capacity, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    put_name(names, i, list.entries[i].name);
    put_number(numbers, i, list.entries[i].number);
  }
  count = static_cast<int>(n);
  // A list cut short by the capacity reports -1 and not the default's position; count still tells
  // how many entries were written.
  if (n < list.entries.size()) {
    status = -1;
    return;
  }
  const int at = position_in(list, list.default_number);
  // A default missing from the list is reported as position 1. An empty list therefore gives count
  // 0 with status 1.
  status = at > 0 ? at : 1;
}

// "DISPLAY-DEFAULT" and "HARDCOPY-DEFAULT".
void default_function(DeviceList& list, std::vector<std::string>& names, std::vector<int>& numbers,
                      int& count, int& status) {
  // A positive number on entry sets the default; zero, a negative number or an empty vector only
  // asks for it. The new number is stored before it is looked up, so an unlisted one stays the
  // default and is answered with "UNKNOWN" and status -2.
  if (!numbers.empty() && numbers[0] > 0) list.default_number = numbers[0];
  const int at = position_in(list, list.default_number);
  put_name(names, 0, at > 0 ? list.entries[static_cast<std::size_t>(at - 1)].name : "UNKNOWN");
  put_number(numbers, 0, list.default_number);
  count = 1;
  status = at > 0 ? 0 : -2;
}

// "DEVICE-NAME".
void name_function(std::vector<std::string>& names, std::vector<int>& numbers, int& count, int& status) {
  const VimoState& s = state();
  // With no number given the search runs for 0. The display list is searched first, and status
  // tells which list matched: 1 display, 2 hardcopy, -3 neither, which is also the answer for a
  // device whose driver was not loaded.
  const int number = numbers.empty() ? 0 : numbers[0];
  count = 1;
  if (int at = position_in(s.display, number); at > 0) {
    put_name(names, 0, s.display.entries[static_cast<std::size_t>(at - 1)].name);
    status = 1;
  } else if (int hat = position_in(s.hardcopy, number); hat > 0) {
    put_name(names, 0, s.hardcopy.entries[static_cast<std::size_t>(hat - 1)].name);
    status = 2;
  } else {
    put_name(names, 0, "UNKNOWN");
    status = -3;
  }
}

// The first slot chosen as current (state 2 or 3), from 1; 0 when none.
int chosen_slot() {
  // States 2 and 3 count alike and the lowest slot wins, so a device waiting to be opened can be
  // the answer as well as an open one.
  const auto& slots = state().slots;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].state == 2 || slots[i].state == 3) return static_cast<int>(i) + 1;
  return 0;
}

// Message -1013 and the system stop naming routine.
[[noreturn]] void no_current_device(std::string_view routine) {
  PICMSG(-1013);
  SYSERR(routine);
}

// Both numbers are served by one driver, so opening, selecting and releasing must replace either
// of them with kDummyDevice.
bool is_dummy(int number) {
  return number == kDummyDevice || number == kCollectingDummy;
}

// Hands one device option k to KOLP by itself.
void device_option(int k, int value) {
  const int values[] = {value};
  DEVOPT(-k, values, 0, {}, 0, {});
}

// The open options and the colour type of a device about to be opened (INIDEV step 4).
int hand_open_options(int number) {
  const VimoState& s = state();
  const int code = code_of(number);
  const int colour = s.colour_option;
  // The result is the colour type that INIDEV keeps in the slot and hands to ICLTAB. Colour option
  // 1 gives type 2, and the other options give type 4.
  const int coloured_type = colour == 1 ? 2 : 4;
  const int on_or_grey = colour == 2 ? 0 : colour;
  switch (code) {
    case kScreenCode: {
      // Words 3 to 6 carry the window placement, so a screen opened now appears where
      // set_window_placement last put it.
      const std::array<int, 10> words = {0, 0, s.placement[0], s.placement[1], s.placement[2], s.placement[3],
                                         0, 0, 0, 15};
      NITOPT(10, words);
      const std::string program(fixtext::trim(s.program)), version(fixtext::trim(s.version));
      const std::string texts[] = {fixtext::pad(program + " " + version, 21), fixtext::pad(program, 21)};
      DEVOPT(0, {}, 0, {}, 2, texts);
      int handle = 0, status = 0;
      GetArgInt("HWND", handle, status);
      // When the program was started without the argument, 0 is handed over instead of whatever
      // the lookup left in handle.
      device_option(14, status == 0 ? handle : 0);
      handle = 0;
      GetArgInt("HINST", handle, status);
      device_option(15, status == 0 ? handle : 0);
      return 3;
    }
    case kPrinterCode:
      // With colour option 1 the printer gets no options at all; otherwise options 2 to 9 are
      // cleared and option 10 is set.
      if (colour == 1) return 2;
      for (int k = 2; k <= 9; ++k) device_option(k, 0);
      device_option(10, 1);
      return 4;
    case 9:
    case 80:
    case 87:
      device_option(2, 0);
      device_option(3, 1);
      return 4;
    case kCgmCode: {
      // These become options 2 to 8. The hundreds digit of the device number selects the variant,
      // at least 2: 335 gives 3, and 35 gives 2. The paper sides are divided by ten as integers,
      // so 297 becomes 29.
      const std::array<int, 7> options = {1, std::max(number / 100, 2), 0, 0, s.paper_width / 10,
                                          s.paper_height / 10, 1};
      for (int k = 0; k < 7; ++k) device_option(k + 2, options[static_cast<std::size_t>(k)]);
      return coloured_type;
    }
    case kPostScriptCode: {
      // These become options 2 to 7: the colour choice is option 3, the orientation option 4 and
      // the paper sides options 6 and 7. The position in the array fixes the option number, so an
      // entry can't be inserted without moving the rest.
      const std::array<int, 6> options = {0, on_or_grey, s.orientation, 0, s.paper_width, s.paper_height};
      for (int k = 0; k < 6; ++k) device_option(k + 2, options[static_cast<std::size_t>(k)]);
      return coloured_type;
    }
    case kHpgl2Code: {
      // These become options 2 to 8, in a different order from PostScript: the colour choice is
      // option 5, the paper sides 6 and 7, and the orientation 8.
      const std::array<int, 7> options = {0, 0, 0, on_or_grey, s.paper_width, s.paper_height, s.orientation};
      for (int k = 0; k < 7; ++k) device_option(k + 2, options[static_cast<std::size_t>(k)]);
      return coloured_type;
    }
    case kNeutralCode:
      return 4;
    default:
      return is_dummy(number) ? 6 : 1;
  }
}

// The lines of a display that cannot be opened.
void display_not_opened() {
  MSGPUT("Cannot open display");
  MSGPUT("Display may be undefined or protected");
  MSGPUT("Use \"setenv DISPLAY xxx\" on unix,");
  MSGPUT("    \"SET DISP/CREATE/NODE=xxx\" on VMS");
  MSGPUT(" ");
  MSGPUT("Using dummy device for display");
  MSGUSE(3);
}

// The current device's capability items and reals.
void capabilities(std::array<int, kItems>& items, std::array<float, kReals>& reals) {
  // The arrays are filled first, so an item or real that DATDEV does not write reads as 0 or 1 and
  // not as leftover memory.
  items.fill(0);
  reals.fill(1.0F);
  DATDEV(items, kItems, reals, kReals);
}

}  // namespace

void ACTDEV(int device) {
  Recorded call("ACTDEV", device);
  VimoState& s = state();
  const int code = code_of(device);
  bool taken = false;
  int lowered = 0;  // the slot put from state 3 to 1, from 1
  for (std::size_t i = 0; i < s.slots.size(); ++i) {
    Slot& slot = s.slots[i];
    // Numbers with the same driver code share one slot. A freed slot holds a negative number and
    // matches nothing.
    const bool same = slot.number >= 0 && code_of(slot.number) == code;
    if ((slot.state == 2 || slot.state == 3) && same) {
      // The device is already chosen, so just its number changes; the state stays, and an open
      // device is not opened again.
      slot.number = device;
      return;
    }
    if (slot.state == 3) {
      // The device that was current stays open in the background, and its slot is remembered so
      // that the choice can be undone when no slot takes the new device.
      slot.state = 1;
      lowered = static_cast<int>(i) + 1;
    } else if (slot.state == 2) {
      if (!taken) {
        // A device in state 2 was never opened, so its slot can pass to the new device with
        // nothing to release.
        slot.number = device;
        taken = true;
      } else {
        slot = Slot{};
      }
    } else if (slot.state == 1 && same) {
      // The device is already open in the background, so INIDEV will only have to select it, not
      // open it.
      slot.state = 3;
      slot.number = device;
      taken = true;
    } else if (!taken && (slot.number == -1 || (slot.state == 0 && same))) {
      // A free slot gets state 2, which leaves the opening and its options to INIDEV.
      slot = Slot{device, 2};
      taken = true;
    }
  }
  if (taken) return;
  // No slot can take the device: the one that was current stays current.
  if (lowered > 0) s.slots[static_cast<std::size_t>(lowered - 1)].state = 3;
  PICMSG(-1012);
  MSGUSE(4);
}

void INIDEV() {
  Recorded call("INIDEV");
  VimoState& s = state();
  // A 23 left from an earlier call would make the opening test below fail even for a device that
  // opened correctly. Other notes are left alone.
  if (s.note[0] == 23) s.note = {};
  const int previous = s.current;
  // The slot that was current is kept at hand because a dummy or buffer device copies its
  // properties, and a failed opening goes back to it.
  const Slot* const before = previous > 0 ? &s.slots[static_cast<std::size_t>(previous - 1)] : nullptr;
  int served = chosen_slot();
  float old_height = 0.0F;
  if (served > 0 && previous > 0) {
    const int number = s.slots[static_cast<std::size_t>(served - 1)].number;
    // The height must be read now, while the old device is still selected; the loop below switches
    // devices. It is needed only when a dummy or buffer device takes over, to work out char_ratio
    // at the end.
    if (is_dummy(number) || number == kBufferDevice) {
      std::array<float, kReals> reals{};
      DEVARE(reals);
      old_height = reals[3];
    }
  }
  int slot_number = 0;
  // The loop runs again after a placement change, whose flag is cleared, or after a failed screen,
  // which is replaced by the dummy. A dummy that fails to open leaves through the general failure
  // branch, so the loop can't go round for ever.
  for (;;) {
    slot_number = chosen_slot();
    if (slot_number == 0) no_current_device("INIDEV");
    Slot& slot = s.slots[static_cast<std::size_t>(slot_number - 1)];
    const int code = code_of(slot.number);
    if (slot.state == 3 && code == kScreenCode && s.placement_changed) {
      // The screen window follows the graphics window's new placement, then is served again.
      SELDEV(code);
      const std::array<int, 4>& p = s.placement;
      // Sizes come from differences and the position from the lower values: a placement of 10, 90,
      // 20, 100 gives a window of 80 by 80 at 10, 20. While another device is chosen the flag
      // stays set, so the change waits until the open screen is served again.
      RSZDWI(1, p[1] - p[0], p[3] - p[2], 0);
      MOVDWI(1, p[0], p[2], 0, 1);
      s.placement_changed = false;
      continue;
    }
    if (slot.state == 3) {
      SELDEV(is_dummy(slot.number) ? kDummyDevice : code);
      // The capacity and colour table are reloaded only when the current slot really changes, so
      // repeated calls for the same device stay cheap and leave its colours alone.
      if (slot_number != s.current) {
        s.current = slot_number;
        s.capacity = slot.capacity;
        ICLTAB(false, slot.colour_type);
      }
      break;
    }
    // State 2: open it with its options.
    const int colour_type = hand_open_options(slot.number);
    const int opened_as = is_dummy(slot.number) ? kDummyDevice : code;
    NITDEV(opened_as == kDummyDevice ? kDummyDevice : slot.number);
    // Opening counts as done only if the wanted driver is now the current one and no note 23 was
    // raised during the attempt.
    const bool opened = current_device_code() == opened_as && s.note[0] != 23;
    if (!opened && code == kScreenCode) {
      display_not_opened();
      s.note = {};
      // The choice passes to the dummy and the next pass serves it, so a program without a display
      // can carry on. The note is cleared first, or the dummy's own opening would be taken for a
      // failure.
      ACTDEV(kDummyDevice);
      continue;
    }
    if (!opened) {
      // Any other device: its slot freed, the device current before stays so, the note kept.
      slot = Slot{};
      if (before != nullptr && previous > 0) s.slots[static_cast<std::size_t>(previous - 1)].state = 3;
      s.current = previous;
      // Returning here leaves the device scale, the view layout and char_ratio as they were for
      // the previous device.
      return;
    }
    slot.state = 3;
    slot.colour_type = colour_type;
    if (is_dummy(slot.number)) {
      slot.text_area = false;
      slot.interactive = false;
      // The dummy draws nothing itself, so it takes over the number of colours of the device it
      // stands in for, or 0 when there was none.
      slot.capacity = before != nullptr ? before->capacity : 0;
    } else if (code == kBufferDevice) {
      slot.text_area = false;
      if (before != nullptr) {
        slot.capacity = before->capacity;
        slot.interactive = before->interactive;
        // The buffer device stands in for the previous device, so that device's colour type
        // replaces the one hand_open_options returned.
        slot.colour_type = before->colour_type;
      }
    } else {
      std::array<int, kItems> items{};
      std::array<float, kReals> reals{};
      capabilities(items, reals);
      slot.text_area = items[1] >= 1;
      const int device_class = items[15];
      // Classes 0 and 2 are the interactive ones; the view layout below uses the same test, so the
      // two must change together.
      slot.interactive = device_class == 0 || device_class == 2;
      // Without colour, a device of class 1 or 3 is held to a capacity of 2 whatever it reports:
      // one reporting 256 gets 2 under colour option 0 and 256 under option 1.
      slot.capacity = !slot.interactive && (device_class == 1 || device_class == 3) && s.colour_option == 0
                          ? 2
                          : items[17];
    }
    s.current = slot_number;
    s.capacity = slot.capacity;
    ICLTAB(true, slot.colour_type);
    // Only a fresh opening creates the layout windows; reselecting an open screen does not come
    // here.
    if (code == kScreenCode) screen_window_opened();
    break;
  }
  const Slot& slot = s.slots[static_cast<std::size_t>(slot_number - 1)];
  // The collecting dummy keeps the scale and layout of the device before it. It measures its own
  // only when there was no device before it.
  if (!(slot.number == kCollectingDummy && previous > 0)) {
    std::array<int, kItems> items{};
    std::array<float, kReals> reals{};
    capabilities(items, reals);
    // A scale of zero or less is replaced by 1.
    s.device_scale = reals[3] > 0.0F ? reals[3] : 1.0F;
    if (items[15] == 0 || items[15] == 2) VWLAYT(reals[0], reals[1]);
    SCLPIC();
  }
  const bool stand_in = is_dummy(slot.number) || slot.number == kBufferDevice;
  float new_height = 0.0F;
  if (stand_in && old_height > 0.0F) {
    std::array<float, kReals> reals{};
    DEVARE(reals);
    new_height = reals[3];
  }
  // The ratio of the new height to the old one: 200 before and 100 now gives 0.5. It is 1 for a
  // real device, and also for a dummy that replaced a screen that would not open, because no old
  // height was read in that case.
  s.char_ratio = stand_in && old_height > 0.0F ? new_height / old_height : 1.0F;
}

int IGDEV() {
  Recorded call("IGDEV");
  const int slot = chosen_slot();
  if (slot == 0) no_current_device("IGDEV");
  // The device may still be waiting to be opened, so a valid number here does not prove that
  // INIDEV has run.
  return state().slots[static_cast<std::size_t>(slot - 1)].number;
}

void ENDDEV(int number) {
  Recorded call("ENDDEV", number);
  VimoState& s = state();
  for (std::size_t i = 0; i < s.slots.size(); ++i) {
    Slot& slot = s.slots[i];
    // A device in state 2 was never opened, so there is nothing to release and it stays chosen.
    if (slot.state != 1 && slot.state != 3) continue;
    // Number 0 closes every open device; any other closes those with the same driver code,
    // whichever variant was opened.
    if (number != 0 && code_of(slot.number) != code_of(number)) continue;
    RLSDEV(is_dummy(slot.number) ? kDummyDevice : slot.number);
    slot = Slot{};
    // No background device is promoted in its place. Unless another slot is already chosen, ACTDEV
    // must be called before INIDEV or IGDEV, which stop the program when nothing is chosen.
    if (s.current == static_cast<int>(i) + 1) s.current = 0;
  }
}

void set_window_placement(const std::array<int, 4>& placement) {
  VimoState& s = state();
  // An unchanged placement must not raise the flag, or the next INIDEV would resize and move the
  // window for nothing. The window itself is touched only there.
  if (placement == s.placement) return;
  s.placement = placement;
  s.placement_changed = true;
}

bool GHIDDN() {
  Recorded call("GHIDDN");
  return state().hidden;
}

void SHIDDN(bool flag) {
  Recorded call("SHIDDN", flag);
  state().hidden = flag;
}

void DEVARE(std::span<float> reals) {
  std::array<float, kReals> answer{};
  // Reals the device does not answer read as 1. A shorter span gets just the first values, and
  // elements beyond the sixth are left as they were.
  answer.fill(1.0F);
  DATDEV({}, 0, answer, kReals);
  std::copy_n(answer.begin(), std::min(reals.size(), answer.size()), reals.begin());
}

void PICEND() {
  Recorded call("PICEND");
}

void WRILIN(float& x, float& y, int lines) {
  Recorded call("WRILIN", x, y, lines);
  const VimoState& s = state();
  // Without a current device that has a text area, x and y come back unchanged.
  if (current_slot_record() == nullptr || !current_slot_record()->text_area) return;
  const View& first = s.views[0];
  // An x of exactly -1 asks for the starting position in the first view. Any other x moves y down
  // by one line, and a line count of zero or less leaves y alone, which also avoids a division by
  // zero.
  if (x == -1.0F) {
    x = first.rect[0];
    y = first.rect[4];
  } else if (lines > 0) {
    y -= (first.rect[4] - first.rect[0]) / static_cast<float>(lines);
  }
}

void DEVLST(std::string_view function, std::vector<std::string>& names, std::vector<int>& numbers,
            int capacity, int& count, int& status) {
  Recorded call("DEVLST", function, numbers.empty() ? 0 : numbers[0], capacity);
  build_lists();
  VimoState& s = state();
  // An unknown function name sets status -99 and leaves names, numbers and count untouched.
  const std::string_view f = fixtext::trim(function);
  if (f == "DISPLAY-LIST")
    list_function(s.display, names, numbers, capacity, count, status);
  else if (f == "HARDCOPY-LIST")
    list_function(s.hardcopy, names, numbers, capacity, count, status);
  else if (f == "DISPLAY-DEFAULT")
    default_function(s.display, names, numbers, count, status);
  else if (f == "HARDCOPY-DEFAULT")
    default_function(s.hardcopy, names, numbers, count, status);
  else if (f == "DEVICE-NAME")
    name_function(names, numbers, count, status);
  else
    status = -99;
}

void GPISIZ(std::vector<std::string>& names, int& count, int& default_position, int capacity) {
  Recorded call("GPISIZ", capacity);
  build_lists();
  const VimoState& s = state();
  const int code = code_of(s.hardcopy.default_number);
  std::vector<std::string_view> sizes;
  default_position = 1;
  if (code == kPostScriptCode) {
    if (capacity < 5) SYSERR("GPISIZ");
    sizes = {"A1", "A2", "A3", "A4", "A5"};
    const int larger = std::max(s.paper_width, s.paper_height);
    // The longer side decides, so the answer is the same in both orientations: 297 by 420 gives 3,
    // which is A3, and the 279 of US-LETTER falls to position 4, A4.
    default_position = larger <= 210 ? 5 : larger <= 297 ? 4 : larger <= 420 ? 3 : larger <= 594 ? 2 : 1;
  } else {
    sizes = {"A4"};
  }
  // US-LETTER is added only if there is room: a PostScript caller with capacity 5 gets A1 to A5,
  // and one with 6 gets it as well.
  if (code != kNeutralCode && static_cast<int>(sizes.size()) < capacity) sizes.push_back("US-LETTER");
  const std::size_t n = std::min(sizes.size(), static_cast<std::size_t>(std::max(capacity, 0)));
  for (std::size_t i = 0; i < n; ++i) put_name(names, i, sizes[i]);
  count = static_cast<int>(n);
}

void GPIORI(std::vector<std::string>& names, int& count, int& default_position, int capacity) {
  Recorded call("GPIORI", capacity);
  build_lists();
  const VimoState& s = state();
  const int code = code_of(s.hardcopy.default_number);
  std::vector<std::string_view> orientations;
  default_position = 1;
  if (code == kPostScriptCode || code == kHpgl2Code) {
    if (capacity < 5) SYSERR("GPIORI");
    orientations = {"LANDSCAPE", "PORTRAIT"};
    // The orientation is stored as 1 for portrait and 0 for landscape, while the list starts with
    // landscape, so a stored 1 means position 2.
    default_position = s.orientation == 1 ? 2 : 1;
  } else {
    orientations = {"PORTRAIT"};
  }
  const std::size_t n = std::min(orientations.size(), static_cast<std::size_t>(std::max(capacity, 0)));
  for (std::size_t i = 0; i < n; ++i) put_name(names, i, orientations[i]);
  count = static_cast<int>(n);
}

void SETPAG(std::string_view orientation, std::string_view paper) {
  Recorded call("SETPAG", orientation, paper);
  VimoState& s = state();
  struct Paper {
    std::string_view name;
    int width, height;
  };
  static constexpr Paper kPapers[] = {{"A0", 840, 1188}, {"A1", 594, 840}, {"A2", 420, 594},
                                      {"A3", 297, 420},  {"A4", 210, 297}, {"A5", 148, 210},
                                      {"US-LETTER", 199, 279}};
  const std::string_view name = fixtext::strip(paper);
  // A paper name that is not in the table leaves the stored size as it is, without a message.
  for (const Paper& p : kPapers)
    if (p.name == name) {
      s.paper_width = p.width;
      s.paper_height = p.height;
    }
  const std::string_view letter = fixtext::strip(orientation);
  // Only the first letter counts, and it must be a capital; any other text keeps the present
  // orientation.
  const int wanted = letter.starts_with('P') ? 1 : letter.starts_with('L') ? 0 : s.orientation;
  if (wanted != s.orientation) {
    std::swap(s.paper_width, s.paper_height);
    s.orientation = wanted;
  }
}

void hardcopy_paper(int& width, int& height, int& orientation) {
  const VimoState& s = state();
  width = s.paper_width;
  height = s.paper_height;
  orientation = s.orientation;
}

void GPIPSZ(int position, float& size) {
  build_lists();
  const VimoState& s = state();
  static constexpr float kNeutralSizes[] = {0.56F, 0.40F, 0.28F, 0.20F, 0.14F};
  if (code_of(s.hardcopy.default_number) == kNeutralCode) {
    // Positions outside 1 to 5 are clamped: 0 gives 0.56 and 9 gives 0.14. Every other device
    // ignores the position and uses the stored paper.
    size = kNeutralSizes[std::clamp(position, 1, 5) - 1];
    return;
  }
  // The shorter side counts, in thousandths, less a margin of 8 per cent: for A4 that is 0.92
  // times 210 over 1000, or 0.1932.
  size = 0.92F * static_cast<float>(std::min(s.paper_width, s.paper_height)) / 1000.0F;
}

namespace {

// Stores "HCPY-DEVICE": the letter and the number, or "N".
void note_hardcopy(char letter, int number) {
  std::string value = letter == 'N' ? std::string("N") : std::string(1, letter) + std::to_string(number);
  // The value is padded to the 10 characters that CLSPLT reads back, so "C12" is stored with seven
  // blanks after it.
  value = fixtext::pad(value, 10);
  NAMPAR("PUT", kHardcopyParameter, value);
}

// One row of the plot-file table.
struct PlotFile {
  int code;
  int digit;  // the option digit (0 any)
  std::string_view extension;
  std::string_view form;
  std::string_view status;
  bool unit;     // opened as a unit, else through OPNFIL
  int options;  // open options: 1 the unit or descriptor, 3 it, 1 and the encoding
};
constexpr PlotFile kPlotFiles[] = {
    {13, 0, ".PLO", "UNFORMATTED", "NEW", true, 1},  {90, 0, ".PS", "FORMATTED", "NEW", false, 1},
    {80, 0, ".HP70", "FORMATTED", "PRINT", false, 1}, {9, 0, ".HP74", "FORMATTED", "PRINT", false, 1},
    {87, 0, ".LN03", "FORMATTED", "PRINT", false, 1}, {93, 0, ".HPG2", "FORMATTED", "PRINT", false, 1},
    {35, 2, ".CGMC", "UNFORMATTED", "NEW", false, 3}, {35, 3, ".CGM", "UNFORMATTED", "NEW", false, 3},
    {35, 4, ".CGMT", "FORMATTED", "NEW", true, 3},
};

}  // namespace

void OPNPLT(int number, int& unit, std::string_view prefix, std::string_view name, std::string& extension,
            int& status) {
  const int code = code_of(number);
  // Gives the variant the table rows are matched against: 335 gives 3, and numbers below 200 give
  // 2. Rows with digit 0 accept any variant.
  const int digit = std::max(number / 100, 2);
  // The old note is cleared before anything can fail, so that a CLSPLT after a failed opening does
  // not close a descriptor from an earlier plot.
  note_hardcopy('N', 0);
  status = 0;
  // The printer needs no plot file, so this is a success with unit and extension unchanged.
  if (code == kPrinterCode) return;
  const PlotFile* row = nullptr;
  for (const PlotFile& p : kPlotFiles)
    if (p.code == code && (p.digit == 0 || p.digit == digit)) row = &p;
  if (row == nullptr) {
    status = -3;
    return;
  }
  // The extension is returned even when the opening below fails.
  fixtext::put(extension, row->extension);
  int handle = unit;
  if (row->unit) {
    int iostat = 0;
    OPNUNI(unit, prefix, name, row->extension, row->status, row->form, iostat);
    if (iostat != 0) {
      status = -1;
      return;
    }
    note_hardcopy('F', unit);
  } else {
    // The whole name; a name OPNFIL would cut (a blank in it, more than 120 characters) is refused.
    const std::string file = std::string(fixtext::trim(prefix)) + std::string(fixtext::trim(name)) +
                             std::string(row->extension);
    if (file.find(' ') != std::string::npos || file.size() > 120) {
      status = -1;
      return;
    }
    handle = OPNFIL(code, file, static_cast<int>(file.size()));
    if (handle < 0) {
      status = -1;
      return;
    }
    // On this path the caller's unit is replaced by the descriptor OPNFIL returned, and the letter
    // C tells CLSPLT to close it as one.
    unit = handle;
    note_hardcopy('C', handle);
  }
  if (row->options == 1) {
    const int options[] = {handle};
    NITOPT(1, options);
  } else {
    // The metafile rows also pass the variant digit, so the driver learns which encoding to write.
    const int options[] = {handle, 1, digit};
    NITOPT(3, options);
  }
}

void CLSPLT(int number, int unit, int& status) {
  status = 0;
  // These are the devices whose rows in kPlotFiles are opened as units; a new row of that kind
  // must be added to this test too.
  if (code_of(number) == kNeutralCode || number == 435) {
    CLSUNT(unit, status);
  } else {
    std::string value(10, ' ');
    NAMPAR("GET", kHardcopyParameter, value);
    // The descriptor comes from the stored note and not from the unit argument: "C12" closes 12.
    // After a failed opening or for the printer the letter is N, so nothing is closed and status
    // stays 0.
    if (!value.empty() && value[0] == 'C') {
      const int descriptor = std::atoi(value.c_str() + 1);
      if (descriptor > 0) status = DrvCloseFile(descriptor);
    }
  }
  std::string blank(10, ' ');
  // Blanking the note makes a second call harmless for descriptor files, as it no longer finds the
  // letter C.
  NAMPAR("PUT", kHardcopyParameter, blank);
}

}  // namespace korval
