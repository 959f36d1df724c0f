// The picture module's state record and its call record.

#include <cstdio>
#include <string>

#include "picture/cmdline.h"
#include "picture/picture.h"
#include "picture/state.h"

namespace korval {

namespace vimo {

namespace {

// Holds the picture module's state record and call record behind accessor functions and writes the
// lines of the call record. A Recorded guard asks recording_open(), builds its line with the
// put_arg overloads, hands it to keep_call() and only then raises the depth, so routines running
// inside it find the depth above zero and add no line. start_state() renews the module state but
// leaves the call record alone, whereas reset_picture() clears both.
constexpr std::size_t kRecordLimit = 50000;

// The call record: the lines, the observer and the depth of recorded routines running.
struct CallRecord {
  std::vector<std::string> calls;
  void (*observer)(std::string_view) = nullptr;
  int depth = 0;
};

CallRecord& calls() {
  static CallRecord record;
  return record;
}

}  // namespace

VimoState& state() {
  static VimoState s;
  return s;
}

void start_state() {
  VimoState& s = state();
  // The trees must be freed before the assignment further down overwrites their handles; handle 0
  // means there is no tree.
  for (PickTable& t : s.tables)
    if (t.tree != 0) BTRFRE(t.tree);
  if (s.pickable != 0) BTRFRE(s.pickable);
  if (s.elements != 0) BTRFRE(s.elements);
  // What is copied into fresh outlives a restart, so a program name stored before PICNIT is still
  // there afterwards; the other fields fall back to their initialisers.
  VimoState fresh;
  fresh.program = s.program;
  fresh.version = s.version;
  fresh.default_eye = s.default_eye;
  fresh.lists_built = s.lists_built;
  fresh.display = s.display;
  fresh.hardcopy = s.hardcopy;
  fresh.input = s.input;
  s = std::move(fresh);
  s.views[0].shown = true;
  COLDEF();
  clear_colour_map();
}

void put_arg(std::string& line, int v) {
  line += ' ';
  line += std::to_string(v);
}

void put_arg(std::string& line, float v) {
  char text[32];
  // %g keeps six significant digits, so 0.7F is written as 0.7 and 1.0F as 1.
  std::snprintf(text, sizeof text, " %g", static_cast<double>(v));
  line += text;
}

void put_arg(std::string& line, bool v) {
  line += v ? " T" : " F";
}

void put_arg(std::string& line, std::string_view text) {
  line += " \"";
  line += fixtext::trim(text);
  line += '"';
}

void put_arg(std::string& line, std::span<const float> values) {
  for (float v : values) put_arg(line, v);
}

void put_arg(std::string& line, std::span<const int> values) {
  for (int v : values) put_arg(line, v);
}

void put_arg(std::string& line, std::span<const std::string> texts) {
  for (const std::string& t : texts) put_arg(line, std::string_view(t));
}

bool recording_open() {
  return calls().depth == 0;
}

void keep_call(std::string line) {
  CallRecord& r = calls();
  // At 50000 lines the oldest 25000 go in one move, so the following calls need no shifting.
  if (r.calls.size() >= kRecordLimit)
    r.calls.erase(r.calls.begin(), r.calls.begin() + static_cast<std::ptrdiff_t>(kRecordLimit / 2));
  r.calls.push_back(line);
  // The observer gets the local copy: it may call the module, which can move the record.
  if (r.observer != nullptr) r.observer(line);
}

void Recorded::enter() {
  ++calls().depth;
}

void Recorded::leave() {
  --calls().depth;
}

// Call this with no Recorded guard alive: the depth returns to 0, and a guard leaving later would
// take it to -1, which closes recording. The observer is dropped too.
void reset_calls() {
  calls() = CallRecord{};
}

}  // namespace vimo

GraphicsErrorNote& graphics_error_note() {
  return vimo::state().note;
}

std::array<DeviceSlot, 4> device_slots() {
  std::array<DeviceSlot, 4> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = {vimo::state().slots[i].number, vimo::state().slots[i].state};
  return out;
}

void set_picture_input(const PictureInput& input) {
  vimo::state().input = input;
}

const PictureInput& picture_input() {
  return vimo::state().input;
}

void reset_picture() {
  vimo::state() = vimo::VimoState{};
  vimo::reset_calls();
  vimo::reset_standin();
  reset_pwd();
}

std::span<const std::string> picture_calls() {
  // The span points into the live record, so a later recorded call can invalidate it.
  return vimo::calls().calls;
}

void set_picture_call_observer(void (*observer)(std::string_view line)) {
  vimo::calls().observer = observer;
}

}  // namespace korval
