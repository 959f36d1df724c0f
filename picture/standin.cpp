// The picture module's recording stand-in. It keeps what the program puts into
// the module (settings, device slots, the button panel table, the shared
// records), answers the inquiries from that, records every call, and draws
// nothing. The graphics commands answer that they are not available.

#include <algorithm>
#include <cstdio>
#include <string>

#include "picture/picture.h"
#include "shell/registry.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr std::size_t kRecordLimit = 50000;
constexpr int kSettings = 25;
constexpr int kViewLimit = 10;
constexpr std::size_t kPanelEntryLimit = 60;
constexpr std::size_t kPanelLineLimit = 200;
constexpr std::size_t kPanelNameWidth = 8;
constexpr std::size_t kPanelLineWidth = 80;
constexpr std::size_t kDeviceNameWidth = 20;

constexpr int kDummyDevice = 1;
constexpr int kNeutralCode = 13;
constexpr int kPostscriptCode = 90;
constexpr int kHpgl2Code = 93;

// Codes of the button panel table.
constexpr int kToggleCode = 4085;
constexpr int kLearnCode = 4086;
constexpr int kCommandCode = 4093;

// One entry of the fixed device tables.
struct DeviceEntry {
  std::string_view name;
  int number;
};

// The display and hardcopy tables in their order.
constexpr DeviceEntry kDisplayTable[] = {{"WINDOWS", 72}, {"DUMMY", 1}};
constexpr DeviceEntry kHardcopyTable[] = {{"TAVEX-NEUTRAL", 13},
                                          {"POSTSCRIPT", 90},
                                          {"HPGL-7550", 80},
                                          {"WINDOWS-PRINTER", 6},
                                          {"HPGL-2", 93},
                                          {"LN03-PLUS", 87},
                                          {"", 235},
                                          {"CGM-BINARY", 335},
                                          {"", 435}};

// Whether the driver of a device code is part of this build: only the dummy device's.
bool driver_loaded(int code) {
  return code == kDummyDevice;
}

// A device list built from its table: the entries with a name whose driver is loaded.
struct DeviceList {
  std::vector<DeviceEntry> entries;
  int default_number = 0;
};

// The entries of a table whose name is set and whose driver is loaded.
DeviceList build_list(std::span<const DeviceEntry> table) {
  DeviceList list;
  for (const DeviceEntry& e : table)
    if (!e.name.empty() && driver_loaded(e.number % 100)) list.entries.push_back(e);
  // The default is the first kept entry; with none kept it stays the table's first.
  list.default_number = list.entries.empty() ? table.front().number : list.entries.front().number;
  return list;
}

// The module's state record.
struct PictureState {
  std::vector<std::string> calls;
  void (*observer)(std::string_view) = nullptr;

  std::array<int, kSettings + 1> integers{};  // word 0 the develop-mode flag, 1-25 the settings
  std::array<float, kSettings + 1> reals{};   // word 0 internal, 1-25 the settings
  std::array<int, 10> line_types{};
  std::array<float, 3> default_eye{};
  int views = 0;
  // The sphere each view shows (size, then the centre), as SCLTRN set it.
  std::array<std::array<float, 4>, kViewLimit> spheres{};
  bool rescale = false;
  bool hidden = false;
  int colour_option = 0;
  int orientation = 1;  // 1 portrait, 0 landscape
  int paper_width = 210, paper_height = 297;
  std::string program = fixtext::blanks(10), version = fixtext::blanks(10);
  int subarea = 0;

  std::array<DeviceSlot, 4> slots{};
  int current_slot = 0;
  bool lists_built = false;
  DeviceList display, hardcopy;

  std::vector<ButtonPanelEntry> panels;
  std::size_t panel_lines = 0;
  std::size_t built_in = 0;  // entries when the bar was complete; 0 until then
  std::size_t before_learn = 0;

  ModelDisplayState display_state;
  GraphicsErrorNote note{};
};

// The state record.
PictureState& pic() {
  static PictureState state;
  return state;
}

// ---- The call record

// Appends one argument of each kind to a call line.
void put(std::string& line, int v) {
  line += ' ';
  line += std::to_string(v);
}
void put(std::string& line, float v) {
  char text[32];
  std::snprintf(text, sizeof text, " %g", static_cast<double>(v));
  line += text;
}
void put(std::string& line, bool v) {
  line += v ? " T" : " F";
}
void put(std::string& line, std::string_view text) {
  line += " \"";
  line += fixtext::trim(text);
  line += '"';
}
void put(std::string& line, std::span<const float> values) {
  for (float v : values) put(line, v);
}
void put(std::string& line, std::span<const std::string> texts) {
  for (const std::string& t : texts) put(line, std::string_view(t));
}
template <typename T, std::size_t N>
void put(std::string& line, const std::array<T, N>& values) {
  for (const T& v : values) put(line, v);
}

// Records one call: the routine's name and its arguments.
template <typename... Args>
void record(std::string_view name, const Args&... args) {
  PictureState& s = pic();
  std::string line(name);
  (put(line, args), ...);
  if (s.calls.size() >= kRecordLimit)
    s.calls.erase(s.calls.begin(), s.calls.begin() + static_cast<std::ptrdiff_t>(kRecordLimit / 2));
  s.calls.push_back(line);
  // The observer gets the local copy: it may record calls itself, which can move the record.
  if (s.observer != nullptr) s.observer(line);
}

// ---- Devices

// Builds the device lists at their first use.
void build_lists() {
  PictureState& s = pic();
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
  const std::size_t n = std::min(list.entries.size(), static_cast<std::size_t>(std::max(capacity, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    put_name(names, i, list.entries[i].name);
    put_number(numbers, i, list.entries[i].number);
  }
  count = static_cast<int>(n);
  if (n < list.entries.size()) {
    status = -1;
    return;
  }
  const int at = position_in(list, list.default_number);
  status = at > 0 ? at : 1;
}

// "DISPLAY-DEFAULT" and "HARDCOPY-DEFAULT".
void default_function(DeviceList& list, std::vector<std::string>& names, std::vector<int>& numbers,
                      int& count, int& status) {
  if (!numbers.empty() && numbers[0] > 0) list.default_number = numbers[0];
  const int at = position_in(list, list.default_number);
  put_name(names, 0, at > 0 ? list.entries[static_cast<std::size_t>(at - 1)].name : "UNKNOWN");
  put_number(numbers, 0, list.default_number);
  count = 1;
  status = at > 0 ? 0 : -2;
}

// "DEVICE-NAME".
void name_function(std::vector<std::string>& names, std::vector<int>& numbers, int& count, int& status) {
  PictureState& s = pic();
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

// The device code of a device number (the hundreds digit is an option).
int code_of(int number) {
  return number % 100;
}

// The first slot chosen as current (state 2 or 3), from 1; 0 when none.
int chosen_slot() {
  const auto& slots = pic().slots;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].state == 2 || slots[i].state == 3) return static_cast<int>(i) + 1;
  return 0;
}

// Message -1013 and the system stop naming routine.
[[noreturn]] void no_current_device(std::string_view routine) {
  MSGPUT("NO CURRENT DEVICE");
  SYSERR(routine);
}

// Stops naming routine when index is not a setting number.
void check_setting(int index, std::string_view routine) {
  if (index < 0 || index > kSettings) SYSERR(routine);
}

// ---- Button panels

// True once PWDBAR has filled the bar.
bool bar_complete() {
  return pic().built_in > 0;
}

// True when the table has room for that many more entries and command lines.
bool panel_room(std::size_t entries, std::size_t lines) {
  const PictureState& s = pic();
  return s.panels.size() + entries <= kPanelEntryLimit && s.panel_lines + lines <= kPanelLineLimit;
}

// Appends an entry; its lines are kept at 80 characters. Returns its number (from 1).
int add_entry(std::string_view name, int kind, int code, std::span<const std::string> lines) {
  PictureState& s = pic();
  ButtonPanelEntry e;
  e.name = fixtext::pad(name, kPanelNameWidth);
  e.kind = kind;
  e.code = code;
  for (const std::string& l : lines) e.lines.push_back(fixtext::pad(l, kPanelLineWidth));
  s.panel_lines += lines.size();
  s.panels.push_back(std::move(e));
  return static_cast<int>(s.panels.size());
}

// Appends a command button: kind 2 before the bar is complete, 3 after it.
void add_button(std::string_view name, std::span<const std::string> lines) {
  if (!panel_room(1, lines.size())) return;
  add_entry(name, bar_complete() ? 3 : 2, kCommandCode, lines);
}

// LEARN and the three built-in command buttons after the bar.
void PWDLRN() {
  PictureState& s = pic();
  s.before_learn = s.panels.size();
  add_entry("LEARN", 1, kLearnCode, {});
  const std::string semicolon[] = {";"}, dots[] = {".."}, blank[] = {" "};
  add_button(";", semicolon);
  add_button("..", dots);
  add_button("//", blank);
  s.built_in = s.panels.size();
}

}  // namespace

ModelDisplayState& model_display_state() {
  return pic().display_state;
}

GraphicsErrorNote& graphics_error_note() {
  return pic().note;
}

// ---- Start-up, devices and settings

void PICNIT(int device, const std::array<float, 3>& eye, const std::array<int, 25>& integer_settings,
            const std::array<int, 10>& line_types, int up_axis, const std::array<float, 25>& real_settings,
            int views) {
  record("PICNIT", device, eye, integer_settings, line_types, up_axis, real_settings, views);
  PictureState& s = pic();
  s.line_types = line_types;
  s.rescale = true;
  s.hidden = false;
  s.colour_option = 0;
  s.orientation = 1;
  s.paper_width = 210;
  s.paper_height = 297;
  s.subarea = 0;
  s.note = GraphicsErrorNote{};
  s.slots = {};
  s.slots[0] = DeviceSlot{device, 2};
  s.current_slot = 0;
  s.integers[0] = 0;
  s.reals[0] = 1.0f;
  std::copy(integer_settings.begin(), integer_settings.end(), s.integers.begin() + 1);
  std::copy(real_settings.begin(), real_settings.end(), s.reals.begin() + 1);
  s.views = std::clamp(views, 0, kViewLimit);
}

void SETEYE(const std::array<float, 3>& eye) {
  record("SETEYE", eye);
  pic().default_eye = eye;
}

void SETCTB(std::span<const float> directions, int up_axis, int count) {
  record("SETCTB", directions, up_axis, count);
  PictureState& s = pic();
  s.views = std::clamp(count, 0, kViewLimit);
  s.integers[0] = 0;
  s.rescale = true;
}

void DEVLST(std::string_view function, std::vector<std::string>& names, std::vector<int>& numbers,
            int capacity, int& count, int& status) {
  record("DEVLST", function, numbers.empty() ? 0 : numbers[0], capacity);
  build_lists();
  PictureState& s = pic();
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

void SETPCO(int option) {
  record("SETPCO", option);
  pic().colour_option = option;
}

void GPISIZ(std::vector<std::string>& names, int& count, int& default_position, int capacity) {
  record("GPISIZ", capacity);
  build_lists();
  const PictureState& s = pic();
  const int code = code_of(s.hardcopy.default_number);
  std::vector<std::string_view> sizes;
  default_position = 1;
  if (code == kPostscriptCode) {
    if (capacity < 5) SYSERR("GPISIZ");
    sizes = {"A1", "A2", "A3", "A4", "A5"};
    const int larger = std::max(s.paper_width, s.paper_height);
    default_position = larger <= 210 ? 5 : larger <= 297 ? 4 : larger <= 420 ? 3 : larger <= 594 ? 2 : 1;
  } else {
    sizes = {"A4"};
  }
  if (code != kNeutralCode && static_cast<int>(sizes.size()) < capacity) sizes.push_back("US-LETTER");
  const std::size_t n = std::min(sizes.size(), static_cast<std::size_t>(std::max(capacity, 0)));
  for (std::size_t i = 0; i < n; ++i) put_name(names, i, sizes[i]);
  count = static_cast<int>(n);
}

void GPIORI(std::vector<std::string>& names, int& count, int& default_position, int capacity) {
  record("GPIORI", capacity);
  build_lists();
  const PictureState& s = pic();
  const int code = code_of(s.hardcopy.default_number);
  std::vector<std::string_view> orientations;
  default_position = 1;
  if (code == kPostscriptCode || code == kHpgl2Code) {
    if (capacity < 5) SYSERR("GPIORI");
    orientations = {"LANDSCAPE", "PORTRAIT"};
    default_position = s.orientation == 1 ? 2 : 1;
  } else {
    orientations = {"PORTRAIT"};
  }
  const std::size_t n = std::min(orientations.size(), static_cast<std::size_t>(std::max(capacity, 0)));
  for (std::size_t i = 0; i < n; ++i) put_name(names, i, orientations[i]);
  count = static_cast<int>(n);
}

void SETPAG(std::string_view orientation, std::string_view paper) {
  record("SETPAG", orientation, paper);
  PictureState& s = pic();
  struct Paper {
    std::string_view name;
    int width, height;
  };
  static constexpr Paper kPapers[] = {{"A0", 840, 1188},      {"A1", 594, 840}, {"A2", 420, 594},
                                      {"A3", 297, 420},       {"A4", 210, 297}, {"A5", 148, 210},
                                      {"US-LETTER", 199, 279}};
  const std::string_view name = fixtext::strip(paper);
  for (const Paper& p : kPapers)
    if (p.name == name) {
      s.paper_width = p.width;
      s.paper_height = p.height;
    }
  const std::string_view letter = fixtext::strip(orientation);
  const int wanted = letter.starts_with('P') ? 1 : letter.starts_with('L') ? 0 : s.orientation;
  if (wanted != s.orientation) {
    std::swap(s.paper_width, s.paper_height);
    s.orientation = wanted;
  }
}

void PWDBAR(void (*redraw)()) {
  record("PWDBAR");
  int status = 0;
  RegisterRoutine(NamedRoutine(redraw), "VIMO-REDRAW", status);
  if (bar_complete()) return;
  struct Bar {
    std::string_view name;
    int code;
  };
  static constexpr Bar kBar[] = {{"PAN   ", 4074},  {"ROTATE", 4087},  {"X-AXIS", 4079},
                                 {"Y-AXIS", 4078},  {"Z-AXIS", 4077},  {"DEFAULT", 4076},
                                 {"ZOOM IN", 4089}, {"ZOOM FR", 4090}, {"REFRESH", 4092}};
  for (const Bar& b : kBar)
    if (panel_room(1, 0)) add_entry(b.name, 1, b.code, {});
  PWDLRN();
}

void SETPRG(std::string_view program, std::string_view version) {
  record("SETPRG", program, version);
  fixtext::put(pic().program, program);
  fixtext::put(pic().version, version);
}

void ENDDEV(int number) {
  record("ENDDEV", number);
  PictureState& s = pic();
  for (std::size_t i = 0; i < s.slots.size(); ++i) {
    DeviceSlot& slot = s.slots[i];
    if (slot.state != 1 && slot.state != 3) continue;
    if (number != 0 && code_of(slot.number) != code_of(number)) continue;
    slot = DeviceSlot{};
    if (s.current_slot == static_cast<int>(i) + 1) s.current_slot = 0;
  }
}

int IGDEV() {
  record("IGDEV");
  const int slot = chosen_slot();
  if (slot == 0) no_current_device("IGDEV");
  return pic().slots[static_cast<std::size_t>(slot - 1)].number;
}

void ACTDEV(int device) {
  record("ACTDEV", device);
  const int code = code_of(device);
  bool taken = false;
  for (DeviceSlot& slot : pic().slots) {
    const bool same = slot.number >= 0 && code_of(slot.number) == code;
    if ((slot.state == 2 || slot.state == 3) && same) {
      slot.number = device;
      return;
    }
    if (slot.state == 3) {
      slot.state = 1;
    } else if (slot.state == 2) {
      if (!taken) {
        slot.number = device;
        taken = true;
      } else {
        slot = DeviceSlot{};
      }
    } else if (slot.state == 1 && same) {
      slot = DeviceSlot{device, 3};
      taken = true;
    } else if (!taken && (slot.number == -1 || (slot.state == 0 && same))) {
      slot = DeviceSlot{device, 2};
      taken = true;
    }
  }
  if (!taken) {
    MSGPUT("MAXIMUM NUMBER OF ACTIVE DEVICES IS 4.");
    MSGPUT("RESTART PROGRAM RUN IF NEW DEVICE IS NECESSARY");
    MSGUSE(4);
  }
}

void INIDEV() {
  record("INIDEV");
  PictureState& s = pic();
  if (s.note[0] == 23) s.note = GraphicsErrorNote{};
  const int slot = chosen_slot();
  if (slot == 0) no_current_device("INIDEV");
  // Opening a chosen device and selecting an open one both leave it open and current.
  s.slots[static_cast<std::size_t>(slot - 1)].state = 3;
  s.current_slot = slot;
}

float GPIREA(int index) {
  record("GPIREA", index);
  check_setting(index, "GPIREA");
  return pic().reals[static_cast<std::size_t>(index)];
}

int GPIINT(int index) {
  record("GPIINT", index);
  check_setting(index, "GPIINT");
  return pic().integers[static_cast<std::size_t>(index)];
}

void SPIREA(int index, float value) {
  record("SPIREA", index, value);
  check_setting(index, "SPIREA");
  pic().reals[static_cast<std::size_t>(index)] = value;
}

void SPIINT(int index, int value) {
  record("SPIINT", index, value);
  check_setting(index, "SPIINT");
  pic().integers[static_cast<std::size_t>(index)] = value;
}

void PANLAB(std::string_view text, int kind) {
  record("PANLAB", text, kind);
  if (!bar_complete() || !panel_room(1, 0)) return;
  if (kind == 1)
    add_entry(" ", 4, 0, {});
  else if (kind == 2)
    add_entry(text, 8, 0, {});
  else if (kind == 3)
    add_entry(text, 7, 0, {});
}

void PANBUT(std::string_view name, std::span<const std::string> lines) {
  record("PANBUT", name, lines, static_cast<int>(lines.size()));
  add_button(name, lines);
}

void PANTGL(std::string_view on_name, std::span<const std::string> on_lines, std::string_view off_name,
            std::span<const std::string> off_lines, bool on) {
  record("PANTGL", on_name, on_lines, static_cast<int>(on_lines.size()), off_name, off_lines,
         static_cast<int>(off_lines.size()), on);
  if (!bar_complete() || !panel_room(2, on_lines.size() + off_lines.size())) return;
  const int first = add_entry(on_name, on ? -5 : 5, kToggleCode, on_lines);
  const int second = add_entry(off_name, on ? 6 : -6, kToggleCode, off_lines);
  PictureState& s = pic();
  s.panels[static_cast<std::size_t>(first - 1)].partner = second;
  s.panels[static_cast<std::size_t>(second - 1)].partner = first;
}

// ---- Drawing

void NXTSUB(int mode, int value, bool& done) {
  record("NXTSUB", mode, value, done);
  if (mode == -1) {
    pic().subarea = 0;
    done = false;
  } else {
    done = true;
  }
}

void SETDSM(int mode) {
  record("SETDSM", mode);
}

void CLRDSM() {
  record("CLRDSM");
  pic().display_state.options[0] = 0;
  pic().display_state.options[1] = 0;
}

void DRWINI(int type, int index, int third) {
  record("DRWINI", type, index, third);
  ModelDisplayState& d = pic().display_state;
  d.draw_type = type;
  d.draw_index = index;
  d.load_word = third;
  d.drawing_set_up = true;
  d.transformation = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
}

void DRWMOD(bool draw, int mode, bool picture) {
  record("DRWMOD", draw, mode, picture);
}

bool GHIDDN() {
  record("GHIDDN");
  return pic().hidden;
}

void SHIDDN(bool flag) {
  record("SHIDDN", flag);
  pic().hidden = flag;
}

void PICEND() {
  record("PICEND");
}

void WRILIN(float& x, float& y, int lines) {
  record("WRILIN", x, y, lines);
}

bool GSCLRQ() {
  record("GSCLRQ");
  return pic().rescale;
}

void SCLREQ(bool flag) {
  record("SCLREQ", flag);
  pic().rescale = flag;
}

void DRWEXT(int type, int index, int third, float& size, std::array<float, 3>& centre, int& status) {
  record("DRWEXT", type, index, third);
  size = 1.0F;
  centre = {0.0F, 0.0F, 0.0F};
  status = 0;
}

void GSPHRE(int view, float& size, std::array<float, 3>& centre) {
  record("GSPHRE", view);
  size = 1.0F;
  centre = {0.0F, 0.0F, 0.0F};
  if (view < 1 || view > kViewLimit) return;
  const std::array<float, 4>& sphere = pic().spheres[static_cast<std::size_t>(view - 1)];
  if (sphere[0] <= 0.0F) return;
  size = sphere[0];
  centre = {sphere[1], sphere[2], sphere[3]};
}

int GNVIEW() {
  record("GNVIEW");
  return pic().views;
}

void SCLTRN(float size, const std::array<float, 3>& centre, int view) {
  record("SCLTRN", size, centre, view);
  if (view < 1 || view > kViewLimit) return;
  pic().spheres[static_cast<std::size_t>(view - 1)] = {size, centre[0], centre[1], centre[2]};
}

// ---- Picking

void INIPCK(int mode) {
  record("INIPCK", mode);
}

void PCKSET(int& status) {
  record("PCKSET");
  status = 0;
}

void PCKVAL(int code, int value) {
  record("PCKVAL", code, value);
}

void PCKFLT(bool on, std::string_view table, std::string_view item) {
  record("PCKFLT", on, table, item);
}

void PCKADD(std::string_view table, std::string_view name) {
  record("PCKADD", table, name);
}

void PCKDEL(std::string_view table, std::string_view name) {
  record("PCKDEL", table, name);
}

// ---- Progress display

void PRGBAR(std::string_view text, int& counter, int total, int threshold, int& mode) {
  const int layout = mode > 10 ? 10 : 0;
  switch (mode - layout) {
    case 1:
      record("PRGBAR", text, counter, total, threshold, mode);
      counter = 1;
      mode = layout + 2;
      break;
    case 2:
      ++counter;
      break;
    case 3:
      record("PRGBAR", text, counter, total, threshold, mode);
      break;
    default:
      break;
  }
}

// ---- Graphics commands

void DISPCM(bool& picture_exists) {
  record("DISPCM", picture_exists);
  not_available("DISPLAY");
}

void ANNSYM(int input_mode) {
  record("ANNSYM", input_mode);
  not_available("LABEL");
}

void ROTACM(int input_mode, bool& spoilt) {
  record("ROTACM", input_mode, spoilt);
  not_available("ROTATE");
}

void ZOOMCM(int input_mode, bool& zoom_valid) {
  record("ZOOMCM", input_mode, zoom_valid);
  not_available("ZOOM");
}

void PLOTCM(bool& picture_exists) {
  record("PLOTCM", picture_exists);
  not_available("PLOT");
}

bool KRVSEG() {
  record("KRVSEG");
  not_available("SET GRAPHICS");
  return false;
}

void KRVSPL() {
  record("KRVSPL");
  not_available("SET PLOT");
}

void VRSVIM(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  record("VRSVIM");
  FillVersionRecord(program, description, version, field4, field5, date, "VIMO", "TAVEX Picture Module",
                    "7.1-03", "May 13 2014");
}

// ---- Inspection

const std::array<DeviceSlot, 4>& device_slots() {
  return pic().slots;
}

const std::vector<ButtonPanelEntry>& button_panels() {
  return pic().panels;
}

std::span<const std::string> picture_calls() {
  return pic().calls;
}

void set_picture_call_observer(void (*observer)(std::string_view line)) {
  pic().observer = observer;
}

void reset_picture() {
  pic() = PictureState{};
}

}  // namespace korval
