/*
 * Starts the library on its first call, decides whether a routine may run, and reports errors, all
 * on the one shared kolp_state record. ENTCHK settles the drawing call inside an open picture
 * inline and passes the rest to entry_check, which runs NITSTA when needed and then records the
 * routine in the call words. ERRREP completes those same words, hands them to the exit and acts on
 * what the exit left in them. A routine therefore has to pass ENTCHK before it sets an argument
 * number or reports, or the report would carry the words of an earlier call.
 */
#include "graphics/core/kolp.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <string>

#include "graphics/core/colours.h"
#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/dspfile.h"
#include "graphics/core/hidden.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/polygons.h"
#include "graphics/core/segstore.h"
#include "graphics/core/storedrv.h"
#include "graphics/core/text.h"
#include "graphics/core/transform.h"
#include "support/files.h"
#include "support/units.h"
#include "support/utility.h"

namespace korval {

namespace {

// Width of the number column of an error report line.
constexpr int kReportDigits = 10;
// Longest label ERRLIN writes.
constexpr std::size_t kLabelLimit = 48;

// The error codes of the frame.
constexpr int kNoDevice = 43;       // message 004, correctable
constexpr int kPictureOpen = 72;    // message 007, error
constexpr int kNoPicture = 82;      // message 008, error
constexpr int kOutOfRange = 113;    // message 011, correctable

// The fill routines' flag array.
constexpr int kFillRows = detail::kFillRows;
constexpr int kFillColumns = detail::kFillColumns;
// The places (row, column) that start with 1.
constexpr int kFillPlaces[26][2] = {{3, 2},  {3, 3},  {4, 2},   {4, 4},  {6, 1},   {6, 6},   {6, 8},
                                    {6, 11}, {7, 1},  {7, 6},   {7, 11}, {7, 14},  {8, 3},   {8, 7},
                                    {8, 9},  {8, 10}, {8, 11},  {8, 12}, {8, 15},  {9, 1},   {9, 11},
                                    {10, 6}, {10, 9}, {10, 10}, {10, 11}, {10, 14}};

// The text state's start-up words.
constexpr int kEscapeStar = 42;
constexpr std::array<float, 7> kTextReals = {0.0125F, 0.025F, 0.7F, 0.5F, 0.0F, 1.0F, 0.0F};
constexpr std::array<int, 12> kTextIntegers = {0, 1, 0, 0, 0, 0, 2, 2, 0, 0, 0, 1};

inline detail::KolpState& kolp() {
  return detail::kolp_state;
}

}  // namespace

// Has external linkage because the inline ENTCHK in the header reads and updates it directly.
detail::KolpState detail::kolp_state;

ErrorAction error_action(int given, int left) {
  // The clamp gives severities above 4 the last row of the table. Given 3 and left 1, row 3 with
  // the lowered column yields WriteBack; given 1 but raised to 3, the same row yields Stop.
  const int deciding = std::clamp(std::max(given, left), 0, 4);
  const SeverityRule& rule = kSeverityRule[static_cast<std::size_t>(deciding)];
  return left < 3 ? rule.exit_lowered : rule.exit_kept;
}

void set_graphics_error_exit(GraphicsErrorExit exit) {
  kolp().exit = exit;
}

void KOLP() {
  detail::KolpState& s = kolp();
  s.initialised = false;
  // Clearing kInputStarted among these makes the input routines empty their event table at their
  // next use.
  s.run.fill(0);
  ENTCHK(kKolpRoutine, -1);
}

bool detail::entry_check(int routine, int state) {
  detail::KolpState& s = kolp();
  if (!s.initialised) {
    // Set before NITSTA runs, so an entry check reached during start-up does not start the library
    // again.
    s.initialised = true;
    NITSTA();
  }
  // Counted after NITSTA, which zeroes the call words, so the call that starts the library gets
  // number 1.
  ++s.call[callstate::kCallNumber];
  s.call[callstate::kRoutine] = routine;
  s.call[callstate::kArgument] = 0;
  s.call[callstate::kMessage] = 0;
  if (state < 0) return true;
  PictureState& picture = picture_state();
  if (state == 0) {
    if (picture.open_picture > 0) return true;
    if (picture.reported != 1) ERRREP(kNoPicture, 0);
    picture.reported = 1;
    return false;
  }
  // Slot 0 means no device and not yet reported, a negative slot means already reported; both
  // refuse. State 3 skips this test but still closes an open picture below.
  if (current_slot() <= 0 && state != 3) {
    if (current_slot() == 0) {
      int slot = 0;
      // Code 43 has severity 3, so control comes back only when an exit lowered it; the value
      // written into slot is dropped.
      ERRREP(kNoDevice, slot);
      set_current_slot(-1);
    }
    return false;
  }
  if (state >= 2 && picture.open_picture > 0) {
    ERRREP(kPictureOpen, int{picture.open_picture});
    CLSPIC();
  }
  return true;
}

int ARGCHK(int value, int lower, int upper) {
  if (value >= lower && value <= upper) return value;
  // Severity 3 lets the exit replace value. For ARGCHK(12, 1, 10), an exit that lowers the
  // severity and sets 7 gives 7; one that leaves 12 gives 10. Without an exit the program ends
  // here.
  ERRREP(kOutOfRange, value);
  return std::clamp(value, lower, upper);
}

void ERRREP(int code, int& value) {
  detail::KolpState& s = kolp();
  if (s.quiet) return;
  // Code 113 splits into message 11 and severity 3.
  const int given = code % 10;
  s.call[callstate::kMessage] = code / 10;
  s.call[callstate::kSeverity] = given;
  s.call[callstate::kValue] = value;
  s.call[callstate::kVersion] = kKolpVersion;
  // Whatever was drawn so far becomes visible before the report.
  if (picture_state().open_picture > 0) {
    driver_block().control = control_word(0, kUpdateLetter);
    DRVDSP(kControlRequest);
  }
  // The exit gets the call words themselves, so its changes are what the next lines read. With no
  // exit the given severity stands, and a 3 stops the program.
  if (s.exit != nullptr) s.exit(s.call);
  switch (error_action(given, s.call[callstate::kSeverity])) {
    case ErrorAction::Stop:
      CLSLIB();
      PGSTOP(1);
    case ErrorAction::WriteBack:
      value = s.call[callstate::kValue];
      return;
    case ErrorAction::Return:
      return;
  }
}

void ERRREP(int code, int&& value) {
  int v = value;
  ERRREP(code, v);
}

void ERRLIN(std::string_view label, int value, int digits) {
  std::string line(label.substr(0, std::min(label.size(), kLabelLimit)));
  if (digits > 0) {
    char number[32];
    // The width is a minimum: 113 in 10 columns gets seven leading blanks, while a longer number
    // is written whole.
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

void NITSTA() {
  detail::KolpState& s = kolp();
  for (int c = 0; c < 128; ++c) s.codes[static_cast<std::size_t>(c)] = c;
  start_pictures();
  start_segment_store();
  start_display_file();
  start_devices();
  start_dispatch();
  start_transformations();
  start_lines();
  start_colours();
  start_text();
  start_hidden();
  // Leaves the exit and the quiet flag alone, so an exit set before the first call survives
  // start-up.
  s.call = GraphicsCallState{};
  s.call[callstate::kVersion] = kKolpVersion;
  s.text.escape = kEscapeStar;
  s.text.reals = kTextReals;
  s.text.integers = kTextIntegers;
  s.fill.reset();
  // Places count from 1 and bits from 0, row by row: (3, 2) becomes bit 2 * 256 + 1 = 513.
  for (const auto& place : kFillPlaces)
    s.fill.set(static_cast<std::size_t>((place[0] - 1) * kFillColumns + place[1] - 1));
  start_polygons();
}

void set_argument_number(int argument) {
  kolp().call[callstate::kArgument] = argument;
}

const GraphicsCallState& graphics_call_state() {
  return kolp().call;
}

bool kolp_started() {
  return kolp().initialised;
}

void kolp_enter(int routine, int argument) {
  ENTCHK(routine, -1);
  // Has to follow ENTCHK, which sets the argument number to 0.
  set_argument_number(argument);
}

void restore_call(int routine, int call_number) {
  kolp().call[callstate::kRoutine] = routine;
  kolp().call[callstate::kCallNumber] = call_number;
}

void clear_initialised() {
  kolp().initialised = false;
}

void set_errors_quiet(bool quiet) {
  kolp().quiet = quiet;
}

// The index goes straight into the array and must lie in 0 to 8. The reference lets callers set
// the switch as well as read it.
int& run_switch(int index) {
  return kolp().run[static_cast<std::size_t>(index)];
}

const std::array<int, 128>& character_codes() {
  return kolp().codes;
}

TextStateWords& text_state_words() {
  return kolp().text;
}

bool fill_flag(int row, int column) {
  // Places outside the array count as unset, which also keeps the bit index below within range.
  if (row < 1 || row > kFillRows || column < 1 || column > kFillColumns) return false;
  return kolp().fill.test(static_cast<std::size_t>((row - 1) * kFillColumns + column - 1));
}

void reset_kolp() {
  reset_storage_drivers();
  kolp() = detail::KolpState{};
  reset_dispatch();
  reset_devices();
  reset_pictures();
  reset_segment_store();
  reset_display_file();
  reset_transformations();
  reset_lines();
  reset_colours();
  reset_polygons();
  reset_text();
  reset_hidden();
  reset_dynamic_memory();
}

}  // namespace korval
