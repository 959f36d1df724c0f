// The recording stand-in for the parts of the picture module this build does
// not have yet: the button panel table and the progress display. It keeps
// what the program puts into them and records every call.

#include <string>

#include "picture/picture.h"
#include "picture/state.h"
#include "shell/registry.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

using vimo::Recorded;

namespace {

constexpr std::size_t kPanelEntryLimit = 60;
constexpr std::size_t kPanelLineLimit = 200;
constexpr std::size_t kPanelNameWidth = 8;
constexpr std::size_t kPanelLineWidth = 80;

// Codes of the button panel table.
constexpr int kToggleCode = 4085;
constexpr int kLearnCode = 4086;
constexpr int kCommandCode = 4093;

// The stand-in's state record.
struct StandInState {
  std::vector<ButtonPanelEntry> panels;
  std::size_t panel_lines = 0;
  std::size_t built_in = 0;  // entries when the bar was complete; 0 until then
  std::size_t before_learn = 0;
};

StandInState& standin() {
  static StandInState state;
  return state;
}

// ---- Button panels

// True once PWDBAR has filled the bar.
bool bar_complete() {
  return standin().built_in > 0;
}

// True when the table has room for that many more entries and command lines.
bool panel_room(std::size_t entries, std::size_t lines) {
  const StandInState& s = standin();
  return s.panels.size() + entries <= kPanelEntryLimit && s.panel_lines + lines <= kPanelLineLimit;
}

// Appends an entry; its lines are kept at 80 characters. Returns its number (from 1).
int add_entry(std::string_view name, int kind, int code, std::span<const std::string> lines) {
  StandInState& s = standin();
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
  StandInState& s = standin();
  s.before_learn = s.panels.size();
  add_entry("LEARN", 1, kLearnCode, {});
  const std::string semicolon[] = {";"}, dots[] = {".."}, blank[] = {" "};
  add_button(";", semicolon);
  add_button("..", dots);
  add_button("//", blank);
  s.built_in = s.panels.size();
}

}  // namespace

namespace vimo {

void reset_standin() {
  standin() = StandInState{};
}

}  // namespace vimo

void PWDBAR(void (*redraw)()) {
  Recorded call("PWDBAR");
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

void PANLAB(std::string_view text, int kind) {
  Recorded call("PANLAB", text, kind);
  if (!bar_complete() || !panel_room(1, 0)) return;
  if (kind == 1)
    add_entry(" ", 4, 0, {});
  else if (kind == 2)
    add_entry(text, 8, 0, {});
  else if (kind == 3)
    add_entry(text, 7, 0, {});
}

void PANBUT(std::string_view name, std::span<const std::string> lines) {
  Recorded call("PANBUT", name, lines, static_cast<int>(lines.size()));
  add_button(name, lines);
}

void PANTGL(std::string_view on_name, std::span<const std::string> on_lines, std::string_view off_name,
            std::span<const std::string> off_lines, bool on) {
  Recorded call("PANTGL", on_name, on_lines, static_cast<int>(on_lines.size()), off_name, off_lines,
                static_cast<int>(off_lines.size()), on);
  if (!bar_complete() || !panel_room(2, on_lines.size() + off_lines.size())) return;
  const int first = add_entry(on_name, on ? -5 : 5, kToggleCode, on_lines);
  const int second = add_entry(off_name, on ? 6 : -6, kToggleCode, off_lines);
  StandInState& s = standin();
  s.panels[static_cast<std::size_t>(first - 1)].partner = second;
  s.panels[static_cast<std::size_t>(second - 1)].partner = first;
}

// ---- Progress display

void PRGBAR(std::string_view text, int& counter, int total, int threshold, int& mode) {
  const int layout = mode > 10 ? 10 : 0;
  switch (mode - layout) {
    case 1: {
      Recorded call("PRGBAR", text, counter, total, threshold, mode);
      counter = 1;
      mode = layout + 2;
      break;
    }
    case 2:
      ++counter;
      break;
    case 3: {
      Recorded call("PRGBAR", text, counter, total, threshold, mode);
      break;
    }
    default:
      break;
  }
}

// ---- Inspection

const std::vector<ButtonPanelEntry>& button_panels() {
  return standin().panels;
}

}  // namespace korval
