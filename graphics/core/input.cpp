#include "graphics/core/input.h"

#include <algorithm>
#include <cstdint>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/dspfile.h"
#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"
#include "graphics/core/replay.h"
#include "graphics/core/transform.h"

namespace korval {

namespace {

// Error codes.
constexpr int kOutOfRange = 113;        // message 011
constexpr int kNoBackground = 142;      // message 014
constexpr int kBadAnswer = 193;         // message 019: the driver named no tool of the list
constexpr int kNoTool = 403;            // message 040: "No tool active - infinite wait."
constexpr int kTooManyTools = 421;      // message 042
constexpr int kEnabledForEvents = 443;  // message 044
constexpr int kNotEnabled = 453;        // message 045

// The display file's requests of the hit search and of background drawing.
constexpr int kSearchRequest = 5;
constexpr int kBackgroundRequest = 6;
constexpr int kNextHitRequest = 7;
constexpr int kPolygonRequest = 9;

// The words of a hit record, and the reals a hit tool answers (position and aperture).
constexpr int kHitWords = 10;
constexpr int kHitReals = 4;

// The item that marks a sample as wanted.
constexpr int kWanted = -2;

// The storage class of devices redrawn from the display file.
constexpr int kDisplayFileClass = 4;

// The viewport of the full surface: extent and centre on each axis.
constexpr std::array<float, 6> kFullSurface = {1.0F, 0.5F, 1.0F, 0.5F, 1.0F, 0.5F};

// The input routines' state, cleared at their first use after start-up.
struct InputRecord {
  std::array<int, kMostTools> events{};
  int event_count = 0;
};

InputRecord record;

InputRecord& input() {
  if (run_switch(kInputStarted) == 0) {
    record = InputRecord{};
    run_switch(kInputStarted) = 1;
  }
  return record;
}

// The tool of a tool word: class * 100 + number.
int tool_of(int word) {
  return word % 1024;
}

// The driver's form of a tool: class * 256 + number.
int driver_form(int tool) {
  return tool % 100 + tool / 100 * 256;
}

// A tool within the range of its class, or one of the drivers' tools of that class.
bool tool_fits(int tool, int tool_class) {
  for (const DriverTool& t : kDriverTools)
    if (t.tool == tool && t.tool_class == tool_class) return true;
  switch (tool_class) {
    case 1:
    case 2:
    case 3:
      return tool >= tool_class * 100 + 1 && tool <= tool_class * 100 + 99;
    case kLocators:
      return tool >= 400 && tool <= 499;
    default:
      return tool >= 2 && tool <= 999;
  }
}

// Keeps the current device and makes it current again at the end of the scope.
class KeepDevice {
 public:
  KeepDevice() : code_(current_device_code()) {}
  ~KeepDevice() {
    if (current_device_code() != code_) SELCUR(code_ < 0 ? -1 : code_);
  }
  KeepDevice(const KeepDevice&) = delete;
  KeepDevice& operator=(const KeepDevice&) = delete;

 private:
  int code_;
};

// Makes tool word's device current (KeepDevice restores it) and samples the tool: 'I' marks the
// sample as wanted, 'H' returns n integers and m reals. The tool in the driver's form.
int sample_tool(int tool, std::span<int> integers, int n, std::span<float> reals, int m) {
  int status = 0;
  TOOLDEC(tool, 1, status);
  std::array<int, 1> wanted = {kWanted};
  escape_request(kEscapeGiveLetter, status, wanted, 1, {}, 0);
  escape_request(kEscapeReturnLetter, status, integers, n, reals, m);
  return status;
}

// The words of a hit record up to count, ending at the first 0; their number.
int take_hits(const std::array<int, kHitWords>& words, int count, std::span<int> identifiers) {
  int n = 0;
  while (n < count && static_cast<std::size_t>(n) < identifiers.size() &&
         words[static_cast<std::size_t>(n)] != 0) {
    identifiers[static_cast<std::size_t>(n)] = words[static_cast<std::size_t>(n)];
    ++n;
  }
  return n;
}

// The hit record the display file answered, from the order word on.
std::array<int, kHitWords> display_file_hits() {
  std::array<int, kHitWords> words{};
  for (int k = 1; k <= kHitWords; ++k) words[static_cast<std::size_t>(k - 1)] = driver_block().item(k);
  return words;
}

// The wait (see input.h).
int wait_for(std::span<const int> tools, float time, std::span<int> integers, std::span<float> reals) {
  if (picture_state().update_mode == 1) redraw_stored_pictures();
  set_argument_number(1);
  std::array<int, kMostTools> listed{};
  int count = 0;
  for (std::size_t k = 0; k < tools.size() && tools[k] != -1; ++k) {
    if (count == kMostTools) {
      ERRREP(kTooManyTools, kMostTools + 1);
      break;
    }
    listed[static_cast<std::size_t>(count++)] = tools[k];
  }
  if (count == 0) {
    ERRREP(kNoTool, 0);
    return -1;
  }
  KeepDevice keep;
  DriverBlock& b = driver_block();
  std::array<int, kMostTools> forms{};
  TOOLDEC(listed[0], 1, forms[0]);
  for (int k = 1; k < count; ++k)
    forms[static_cast<std::size_t>(k)] = driver_form(tool_of(listed[static_cast<std::size_t>(k)]));
  for (int k = 0; k < count; ++k) b.item(k + 1) = forms[static_cast<std::size_t>(k)];
  b.status = 1;
  b.word(1) = count;
  b.word(2) = 0;
  b.word(3) = 0;
  b.word(4) = word_of(time);
  CTLOUT(kControlValue[kEchoLetter - kOpenLetter], kEchoLetter);
  const int fired = b.word(2);
  if (fired >= 1 && fired <= count) {
    const int n = std::min(static_cast<int>(integers.size()), 80);
    const int m = std::min(static_cast<int>(reals.size()), 40);
    escape_request(kEscapeReturnLetter, forms[static_cast<std::size_t>(fired - 1)], integers, n, reals, m);
    return fired;
  }
  // No tool fired, or the time ran out: a quiet 0.
  if (fired == 0 || fired == -1) return 0;
  ERRREP(kBadAnswer, int{fired});
  return -1;
}

}  // namespace

bool TOOLCHK(int routine, int tool, int tool_class, int mode) {
  if (!ENTCHK(routine, 1)) return false;
  const InputRecord& r = input();
  set_argument_number(1);
  if (tool < 0 || !tool_fits(tool_of(tool), tool_class)) {
    ERRREP(kOutOfRange, int{tool});
    return false;
  }
  if (mode != kRequestMode && mode != kEventMode) return true;
  const auto end = r.events.begin() + r.event_count;
  const bool enabled = std::find(r.events.begin(), end, tool) != end;
  if (mode == kRequestMode && enabled) {
    ERRREP(kEnabledForEvents, int{tool});
    return false;
  }
  if (mode == kEventMode && !enabled) {
    ERRREP(kNotEnabled, int{tool});
    return false;
  }
  return true;
}

void REQLOC(int tool, float& x, float& y) {
  if (!TOOLCHK(kReqlocRoutine, tool, kLocators, kRequestMode)) return;
  const std::array<int, 2> list = {tool, -1};
  std::array<float, 2> position{};
  if (wait_for(list, -1.0F, {}, position) < 1) return;
  x = position[0];
  y = position[1];
}

void SMPLOC(int tool, float& x, float& y) {
  if (!TOOLCHK(kSmplocRoutine, tool, kLocators, kRequestMode)) return;
  KeepDevice keep;
  std::array<float, 2> position{};
  sample_tool(tool, {}, 0, position, 2);
  x = position[0];
  y = position[1];
}

void SMPBUT(int tool, int& state) {
  if (!TOOLCHK(kSmpbutRoutine, tool, kButtons, kRequestMode)) return;
  KeepDevice keep;
  std::array<int, 1> button{};
  sample_tool(tool, button, 1, {}, 0);
  state = button[0];
}

void SMPHIT(int tool, int count, std::span<int> identifiers, int& number) {
  number = 0;
  if (!TOOLCHK(kSmphitRoutine, tool, kHitTools, kRequestMode)) return;
  set_argument_number(2);
  count = ARGCHK(count, 1, kHitWords);
  KeepDevice keep;
  std::array<int, kHitWords> words{};
  std::array<float, kHitReals> where{};
  sample_tool(tool, words, kHitWords, where, kHitReals);
  const int slot = current_slot();
  if ((slot > 0 && device_entry(slot).storage_class == kDisplayFileClass) || words[0] == -1) {
    words.fill(0);  // no hit unless the display file finds one
    if (display_file_serves_current()) {
      DriverBlock& b = driver_block();
      for (int k = 1; k <= kHitReals; ++k) b.set_cap(k, where[static_cast<std::size_t>(k - 1)]);
      b.order_word() = reply_word();  // the device window to search
      display_file_request(kSearchRequest);
      words = display_file_hits();
    }
  }
  number = take_hits(words, count, identifiers);
}

void HITPOL(std::span<const float> x, std::span<const float> y, int n) {
  if (!ENTCHK(kHitpolRoutine, 1)) return;
  input();
  set_argument_number(4);
  n = ARGCHK(n, 3, kMostVertices);
  if (static_cast<std::size_t>(n) > std::min(x.size(), y.size())) {
    ERRREP(kOutOfRange, int{n});
    return;
  }
  KeepDevice keep;
  int status = 0;
  TOOLDEC(kHitPolygonTool, 1, status);
  DriverBlock& b = driver_block();
  std::array<int, 4 + 2 * kBatchVertices> items{};
  for (int first = 1; first <= n; first += kBatchVertices) {
    const int count = std::min(kBatchVertices, n - first + 1);
    const bool more = first + count - 1 < n;
    items[2] = first;
    items[3] = more ? -count : count;
    for (int k = 0; k < count; ++k) {
      const auto at = static_cast<std::size_t>(first - 1 + k);
      items[static_cast<std::size_t>(4 + 2 * k)] = word_of(x[at]);
      items[static_cast<std::size_t>(5 + 2 * k)] = word_of(y[at]);
    }
    const int words = 4 + 2 * count;
    escape_request(kEscapeGiveLetter, status, items, words, {}, 0);
    for (int k = 1; k <= words; ++k) b.item(k) = items[static_cast<std::size_t>(k - 1)];
    display_file_request(kPolygonRequest);
  }
}

void NXTHIT(int count, std::span<int> identifiers, int& number) {
  number = -1;
  if (!ENTCHK(kNxthitRoutine, 1)) return;
  input();
  set_argument_number(1);
  count = ARGCHK(count, 1, kHitWords);
  KeepDevice keep;
  if (input_device_code() != -1) SELCUR(input_device_code());
  driver_block().order_word() = -1;  // none, unless the display file finds a further hit
  display_file_request(kNextHitRequest);
  const std::array<int, kHitWords> words = display_file_hits();
  if (words[0] < 1) return;
  number = take_hits(words, count, identifiers);
}

void ECHTOL(int tool, std::span<const int> integers, int n, std::span<const float> reals, int m) {
  if (!TOOLCHK(kEchtolRoutine, tool, kAnyTool, 0)) return;
  escape_give(0, tool, integers, n, reals, m);
}

int INWAIT(std::span<const int> tools, float time, std::span<int> integers, std::span<float> reals) {
  if (!ENTCHK(kInwaitRoutine, 1)) return -1;
  input();
  return wait_for(tools, time, integers, reals);
}

int READWI() {
  if (!ENTCHK(kReadwiRoutine, 1)) return 0;
  input();
  return reply_word();
}

void REATOL(int tool, std::span<int> integers, int n, std::span<float> reals, int m) {
  if (!TOOLCHK(kReatolRoutine, tool, kAnyTool, kRequestMode)) return;
  ESCDRV(kEscapeReturnLetter, 0, tool, integers, n, reals, m);
}

void BACDRW() {
  if (!ENTCHK(kBacdrwRoutine, 2)) return;
  input();
  const int background = picture_state().background_code;
  if (background == -1) {
    ERRREP(kNoBackground, -1);
    return;
  }
  const CurrentDevice was = current_device();
  if (const int type = device_type_of(background); type != 0) current_device().type = type;
  const bool viewport = viewport_state().count > 0;
  if (viewport) ORDPAR(kSetupOrder, kViewportSetup, kFullSurface);
  OutputRouting& routing = output_routing();
  const bool kept = routing.keep_controls_out;
  routing.keep_controls_out = true;
  display_file_request(kBackgroundRequest);
  routing.keep_controls_out = kept;
  if (background == 0) walk_picture_store();
  if (viewport) ORDPAR(kSetupOrder, kViewportSetup, viewport_payload());
  current_device() = was;
}

void set_event_tools(std::span<const int> tools) {
  InputRecord& r = input();
  r.event_count = static_cast<int>(std::min<std::size_t>(tools.size(), kMostTools));
  std::copy_n(tools.begin(), r.event_count, r.events.begin());
}

}  // namespace korval
