#include "support/stops.h"

#include <algorithm>
#include <string>

#include "shell/console.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/fortfmt.h"
#include "support/messages.h"
#include "support/units.h"
#include "support/utility.h"

namespace korval {

namespace {

constexpr std::size_t kOutputWidth = 100;

// The module's state: the stop flag of MSGILL, the emergency save, and whether MSGILL is inside
// the emergency save it started.
struct StopsState {
  bool stop = true;  // stop at the next misuse report
  EmergencySaveHook save = nullptr;
  bool in_save = false;
  bool from_database = false;  // the running stop was called from the model database
};

StopsState state;

// The source tree's root as the compiler names its files: this file's name without
// "support/stops.cpp". The build names every source the same way, so a caller's name begins with the
// same root wherever the tree and the build folder lie.
std::string_view source_root() {
  constexpr std::string_view kSelf = "support/stops.cpp";
  constexpr std::string_view self = std::source_location::current().file_name();
  return self.ends_with(kSelf) ? self.substr(0, self.size() - kSelf.size()) : std::string_view();
}

// True when the calling code is a source file of the model database (under modeldb/ of the tree;
// a folder of that name above the tree or elsewhere in it does not count).
bool in_model_database(const std::source_location& caller) {
  std::string_view file = caller.file_name();
  std::string_view root = source_root();
  return file.starts_with(root) && file.substr(root.size()).starts_with("modeldb/");
}

// Writes a line of a misuse report to unit (the message log) and to the standard streams, as an
// error line.
void report_line(int unit, std::string_view text) {
  unit_write_line(unit, text);
  WriteScreenLine(text, true);
}

// Runs the emergency save, the walkback and ends the program with status 1.
[[noreturn]] void wind_up_and_stop() {
  if (state.save != nullptr) state.save();
  WALK();
  PGSTOP(1);
}

}  // namespace

void set_emergency_save_hook(EmergencySaveHook hook) {
  state.save = hook;
}

// The system-error stop: reports the routine and the message buffer, saves and ends the program.
void SYSERR(std::string_view routine, std::source_location caller) {
  // A stop inside the emergency save keeps the origin of the first one.
  if (!WUPGET()) state.from_database = in_model_database(caller);
  const MessageBuffer& b = message_buffer();
  bool echoed = b.echo != 0 && (b.lowest_echoed == -1 || b.nstars >= b.lowest_echoed);
  int echo_kind = echoed ? 2 : -1;
  auto stars = std::string(static_cast<std::size_t>(std::max(b.nstars, 0)), '*');
  std::string line = stars + " SYSTEM ERROR IN ROUTINE: " + std::string(routine) + " " + stars;
  if (line.size() > kOutputWidth) line.resize(kOutputWidth);
  MSGOUT(-1, echo_kind, line);
  WriteErrorLine(line);
  std::string indent = fixtext::blanks(static_cast<std::size_t>(std::max(b.nstars + 1, 0)));
  for (int i = 0; i < b.count; ++i) {
    std::string_view text = fixtext::trim(b.lines[static_cast<std::size_t>(i)]);
    line = indent + std::string(text.empty() ? std::string_view(" ") : text);
    if (line.size() > kOutputWidth) line.resize(kOutputWidth);
    MSGOUT(-1, echo_kind, line);
    WriteErrorLine(line);
  }
  MSGOUT(-1, echo_kind, " ");
  MSGOUT(102, echo_kind, " ");
  MSGCLR();
  wind_up_and_stop();
}

// The illegal-use report of the message module; stops unless "NO ABORT" came just before.
void MSGILL(std::string_view routine, std::string_view text, int number, std::source_location caller) {
  if (fixtext::trim(routine) == "NO ABORT") {
    state.stop = false;
    return;
  }
  int input_unit = 0, output_unit = 0;
  IOUNIT(2, input_unit, output_unit);
  report_line(output_unit, "***** ILLEGAL USE OF \"SULVAN\" MODULE *****");
  report_line(output_unit, "      SUBROUTINE: " + std::string(routine));
  report_line(output_unit, "      " + std::string(text) + " " + fortfmt::format_I(number, 8));
  const MessageBuffer& b = message_buffer();
  if (b.count <= 0) {
    report_line(output_unit, "      MESSAGE BUFFER IS EMPTY.");
  } else {
    report_line(output_unit, "      CONTENTS OF MESSAGE BUFFER:");
    for (int i = 0; i < b.count; ++i) {
      std::string_view line = fixtext::trim(b.lines[static_cast<std::size_t>(i)]);
      report_line(output_unit, "      " + std::string(line.empty() ? std::string_view(" ") : line));
    }
  }
  report_line(output_unit, " ");
  if (state.stop) {
    if (!state.in_save) state.from_database = in_model_database(caller);
    // The wind-up flag is cleared so that the save runs in full even when an earlier save was cut
    // short; but a misuse from inside the save started here keeps it, so that the save takes its
    // failure path instead of starting over without end.
    if (!state.in_save) WUPCLR();
    state.in_save = true;
    wind_up_and_stop();
  }
  state.stop = true;
}

// The illegal-use report of the print module; always stops.
void PRTILL(std::string_view routine, std::string_view text, int number) {
  if (!WUPGET()) state.from_database = false;
  report_line(kStdOutputUnit, "***** ILLEGAL USE OF \"OKTENA\" MODULE *****");
  report_line(kStdOutputUnit, "      SUBROUTINE: " + std::string(routine));
  report_line(kStdOutputUnit, "     " + std::string(text) + " " + std::to_string(number));
  wind_up_and_stop();
}

bool stop_came_from_model_database() {
  return state.from_database;
}

void reset_stops() {
  state = StopsState{};
}

}  // namespace korval
