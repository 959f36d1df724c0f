#include "graphics/core/kolp.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "support/files.h"
#include "support/units.h"
#include "support/utility.h"

namespace korval {

namespace {

// Width of the number column of an error report line.
constexpr int kReportDigits = 10;
// Longest label ERRLIN writes.
constexpr std::size_t kLabelLimit = 48;

// The library's module state.
struct KolpState {
  bool initialised = false;
  GraphicsErrorExit exit = nullptr;
  GraphicsCallState call{};
};

// The state record.
KolpState& kolp() {
  static KolpState state;
  return state;
}

// The library's initialisation on first use: a fresh call state.
void NITSTA() {
  KolpState& s = kolp();
  s.call = GraphicsCallState{};
  s.call[callstate::kVersion] = kKolpVersion;
}

// The library shut-down that a fatal error runs before the program stops.
void shut_down() {
  kolp().initialised = false;
}

}  // namespace

void set_graphics_error_exit(GraphicsErrorExit exit) {
  kolp().exit = exit;
}

void KOLP() {
  kolp().initialised = false;
  kolp_enter(kKolpRoutine, 0);
}

bool kolp_started() {
  return kolp().initialised;
}

void kolp_enter(int routine, int argument) {
  KolpState& s = kolp();
  if (!s.initialised) {
    s.initialised = true;
    NITSTA();
  }
  ++s.call[callstate::kCallNumber];
  s.call[callstate::kRoutine] = routine;
  s.call[callstate::kArgument] = argument;
  s.call[callstate::kMessage] = 0;
}

void ERRREP(int code, int& value) {
  KolpState& s = kolp();
  const int given = code % 10;
  s.call[callstate::kMessage] = code / 10;
  s.call[callstate::kSeverity] = given;
  s.call[callstate::kValue] = value;
  s.call[callstate::kVersion] = kKolpVersion;
  if (s.exit != nullptr) s.exit(s.call);
  const int left = s.call[callstate::kSeverity];
  // The exit can let a correctable error go on by lowering it, never a fatal one.
  const int severity = std::max(given, left);
  if (severity >= 4 || (severity == 3 && left >= 3)) {
    shut_down();
    PGSTOP(1);
  }
  if (severity == 3) value = s.call[callstate::kValue];
}

void ERRLIN(std::string_view label, int value, int digits) {
  std::string line(label.substr(0, std::min(label.size(), kLabelLimit)));
  if (digits > 0) {
    char number[32];
    std::snprintf(number, sizeof number, "%*d", digits, value);
    line += number;
  }
  int input_unit = 0, output_unit = 0;
  IOUNIT(2, input_unit, output_unit);
  unit_write_line(output_unit, line);
}

void ERRPRT(const GraphicsCallState& state) {
  using namespace callstate;
  ERRLIN("**KOLP ERROR   ", state[kMessage], kReportDigits);
  ERRLIN("* SEVERITY     ", state[kSeverity], kReportDigits);
  ERRLIN("* CALL NO.     ", state[kCallNumber], kReportDigits);
  ERRLIN("* ROUTINE NO.  ", state[kRoutine], kReportDigits);
  ERRLIN("* ARGUMENT NO. ", state[kArgument], kReportDigits);
  ERRLIN("* VALUE        ", state[kValue], kReportDigits);
  ERRLIN("**KOLP VERSION ", state[kVersion], kReportDigits);
}

const GraphicsCallState& graphics_call_state() {
  return kolp().call;
}

void reset_kolp() {
  kolp() = KolpState{};
}

}  // namespace korval
