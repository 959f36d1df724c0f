// The assembly program's initialisation, main program, model open, save,
// emergency save and type definer.
#include "assembly/mainprog.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "assembly/cmdloop.h"
#include "assembly/dialogue.h"
#include "assembly/graphics.h"
#include "assembly/params.h"
#include "assembly/startup.h"
#include "cmdinput/cmdinput.h"
#include "graphics/core/kolp.h"
#include "graphics/drivers/drivers.h"
#include "interface/listings.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "platform/interrupt.h"
#include "platform/osfacts.h"
#include "platform/windows.h"
#include "shell/args.h"
#include "shell/console.h"
#include "shell/shellstate.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/ident.h"
#include "support/messages.h"
#include "support/print.h"
#include "support/settings.h"
#include "support/stops.h"
#include "support/text.h"
#include "support/units.h"
#include "support/utility.h"

namespace korval {

namespace {

// Program parameters used here (texts, integers, reals).
constexpr int kProgramName = 1;
constexpr int kFamilyPrefix = 3;
constexpr int kGeneralPrefix = 4;
constexpr int kPrintFileName = 5;
constexpr int kModelFileName = 8;
constexpr int kStartupFileName = 10;
constexpr int kModelExtension = 15;
constexpr int kLogExtension = 17;
constexpr int kNoticeExtension = 19;
constexpr int kStartupExtension = 20;
constexpr int kPlotFileName = 36;
constexpr int kProgramCode = 92;

constexpr int kTerminalInput = 101;
constexpr int kTerminalOutput = 102;
constexpr int kCommandInputUnit = 104;
constexpr int kLogUnit = 105;
constexpr int kModelUnit = 108;
constexpr int kBackupUnit = 109;
constexpr int kDisplayDevice = 110;
constexpr int kHardcopyDevice = 111;
constexpr int kNstars = 113;
constexpr int kMstaru = 114;
constexpr int kLstaru = 115;
constexpr int kRetryLimit = 117;
constexpr int kLargestInteger = 118;
constexpr int kPrintUnit = 120;
constexpr int kFirstWordSize = 125;
constexpr int kWordsPerInteger = 131;
constexpr int kWordsPerReal = 132;
constexpr int kRecordLength = 133;
constexpr int kProgramNumber = 134;
constexpr int kTaskInputOpen = 147;
constexpr int kFirstKeptInteger = 150;  // 150-152
constexpr int kPlotColour = 157;
constexpr int kFirstTolerance = 201;    // 201-204
constexpr int kSameAsLog = -28;         // "COMMAND-INPUT-FILE IS SAME AS COMMAND-LOG-FILE"

constexpr int kNameWidth = 260;
constexpr std::size_t kFullNameWidth = 530;
constexpr int kPictureSettings = 25;
constexpr int kAdministrationValues = 100;
constexpr int kStartupCommands = 100000;
constexpr int kStartupUnit = 90;

// The picture module's start-up values; the real settings that mirror real parameters (below) start
// at the parameters' values.
constexpr std::array<int, 25> kPictureIntegers = {8, 19, 11, 17, 19, 19, 2, 11, 8, 5, 5, 5};
constexpr std::array<float, 25> kPictureReals = {4.0F, 7.5F, 20.0F, 10.0F, 4.0F, 10.0F, 0.0F, 4.0F};
constexpr int kUpAxis = 3;
constexpr int kViews = 1;

// Real parameters and the picture module's real settings that mirror them: taken from the settings
// at an old model's open, given to them at start-up.
constexpr std::array<std::array<int, 2>, 6> kSizesFromPicture = {
    {{211, 1}, {213, 2}, {215, 3}, {219, 4}, {212, 8}, {221, 9}}};

// The test-only fault hook: an environment variable read at one place, after the model open.
constexpr const char* kTestFaultVariable = "KORVAL_TEST_FAULT";

// A fault the hook leaves for later (see tests/e2e/README.md).
enum class TestFault {
  None,
  SyserrInSave,  // a system error in every save, after the open counter is written
};

// The module's state: which files are open and how far a save got.
struct MainState {
  bool model_unit_open = false;   // the model file is open on its unit
  bool database_open = false;     // the put/get library works on it
  bool log_open = false;          // the command log is open
  bool opened_before = false;     // a model was opened earlier in the run
  bool command_file_opened = false;
  bool counter_lowered = false;   // the running save has lowered the open counter
  bool out_of_memory = false;     // memory ran out in the open or a command
  TestFault fault = TestFault::None;
};

MainState state;

// The option's text (width characters), upper-cased when asked; empty when not given.
std::string option_text(std::string_view name, int width, bool upper) {
  std::string value(static_cast<std::size_t>(width), ' ');
  int status = 0;
  GetArgText(name, value, status);
  if (status != kShellOk && status != kShellCut) return {};
  if (upper) TXTEDT(value, "Upper");
  return std::string(fixtext::strip(value));
}

// The real option, or nothing when it is not given.
bool real_option(std::string_view name, float& value) {
  double v = 0.0;
  int status = 0;
  GetArgReal(name, v, status);
  if (status != kShellOk && status != kShellNotNumber) return false;
  value = static_cast<float>(v);
  return true;
}

// The eye direction from /EYEDIR-X, -Y, -Z: the default when the deciding options are not given,
// else the three options with 0 for one not given. by_x_alone: only /EYEDIR-X decides.
std::array<float, 3> eye_direction(bool by_x_alone) {
  std::array<float, 3> eye = {0.0F, 0.0F, 0.0F};
  bool x = real_option("EYEDIR-X", eye[0]);
  bool y = real_option("EYEDIR-Y", eye[1]);
  bool z = real_option("EYEDIR-Z", eye[2]);
  bool given = by_x_alone ? x : (x || y || z);
  if (!given) return {0.5F, -1.0F, 0.5F};
  return eye;
}

// A one-field message of severity 1.
void illegal_option(std::string_view text, std::string_view value) {
  MSGPUT(text);
  MSGTXT(value);
  MSGUSE(1);
}

// The position (from 1) of word among the first count names, compared exactly; 0 none.
int position_of(std::string_view word, const std::vector<std::string>& names, int count) {
  for (int k = 0; k < count && k < static_cast<int>(names.size()); ++k)
    if (fixtext::strip(names[static_cast<std::size_t>(k)]) == word) return k + 1;
  return 0;
}

// Command input's alternative readers as the picture module reads through them.
void picture_choice(int& alternative, int default_alternative, std::string_view title,
                    std::span<const std::string> list) {
  NXTALT(alternative, default_alternative, title, list);
}
void picture_marked_choice(int& alternative, int default_alternative, int mode, std::string_view title,
                           std::span<const std::string> list, std::span<const int> numbers,
                           std::span<const int> flags) {
  NXTALT(alternative, default_alternative, mode, title, list, numbers, flags);
}

// A page option of the hardcopy default (paper size or orientation): when given, looked up
// (upper-cased) in the list that lister gives; found, set takes the name; else the refusal.
void take_page_option(std::string_view option, void (*lister)(std::vector<std::string>&, int&, int&, int),
                      std::string_view refusal, void (*set)(const std::string&)) {
  std::string value = option_text(option, 30, true);
  if (value.empty()) return;
  std::vector<std::string> names;
  int count = 0, default_position = 0;
  lister(names, count, default_position, 100);
  int found = position_of(value, names, count);
  if (found > 0)
    set(names[static_cast<std::size_t>(found - 1)]);
  else
    illegal_option(refusal, value);
}

// The plot options of the command line: hardcopy device, colour, paper size, orientation.
void take_plot_options() {
  std::string format = option_text("PLOT-FORMAT", 30, true);
  if (!format.empty()) {
    std::vector<std::string> names;
    std::vector<int> numbers;
    int count = 0, status = 0;
    DEVLST("HARDCOPY-LIST", names, numbers, 100, count, status);
    int found = position_of(format, names, count);
    if (found > 0) {
      std::vector<std::string> chosen = {names[static_cast<std::size_t>(found - 1)]};
      std::vector<int> device = {numbers[static_cast<std::size_t>(found - 1)]};
      int one = 1;
      DEVLST("HARDCOPY-DEFAULT", chosen, device, 1, one, status);
      PUTI(kHardcopyDevice, numbers[static_cast<std::size_t>(found - 1)]);
    } else {
      illegal_option("Illegal plot device specified $$$$$$$$$$$$", format);
    }
  }

  std::string colour = option_text("PLOT-COLOUR", 30, true);
  if (colour == "ON" || colour == "OFF") {
    int on = colour == "ON" ? 1 : 0;
    PUTI(kPlotColour, on);
    SETPCO(on);
  }

  take_page_option("PLOT-PAGE-SIZE", GPISIZ, "Illegal plot size specified $$$$$$$$$$$$",
                   [](const std::string& paper) { SETPAG(" ", paper); });
  take_page_option("PLOT-ORIENTATION", GPIORI, "Illegal plot orientation specified $$$$$$$$$$$$",
                   [](const std::string& orientation) { SETPAG(orientation, " "); });
}

// The picture module's display default device.
int display_default_device() {
  std::vector<std::string> names;
  std::vector<int> numbers = {0};
  int count = 0, status = 0;
  DEVLST("DISPLAY-DEFAULT", names, numbers, 1, count, status);
  return numbers.empty() ? 0 : numbers.front();
}

// Reports the device: "CURRENT DEVICE IS : " and its name.
void report_device(int device) {
  std::vector<std::string> names = {std::string(15, ' ')};
  std::vector<int> numbers = {device};
  int count = 1, status = 0;
  DEVLST("DEVICE-NAME", names, numbers, 1, count, status);
  MSGPUT("CURRENT DEVICE IS : $$$$$$$$$$$$$$$$$$$$$$$$$");
  MSGTXT(names.empty() ? std::string_view(" ") : fixtext::pad(names.front(), 15));
  MSGUSE(0);
}

// Puts integer item of the administration record; the put/get status.
int put_integer(int item, std::int32_t value) {
  int status = 0;
  PDBVDT(value, item, 0.0F, 0, status);
  return status;
}

// Gets integer item of the administration record; the put/get status.
int get_integer(int item, std::int32_t& value) {
  float unused = 0.0F;
  int status = 0;
  GDBVDT(value, item, unused, 0, status);
  return status;
}

// Puts real item of the administration record; the put/get status.
int put_real(int item, float value) {
  int status = 0;
  PDBVDT(0, 0, value, item, status);
  return status;
}

// Gets real item of the administration record; the put/get status.
int get_real(int item, float& value) {
  std::int32_t unused = 0;
  int status = 0;
  GDBVDT(unused, 0, value, item, status);
  return status;
}

// Writes the kept parameters, the device, the picture settings and the tolerances; the first
// failing status.
int write_program_state(int device) {
  int status = 0;
  for (int k = 0; k < 3 && status == 0; ++k)
    status = put_integer(globals::kFirstParameter + k, integer_parameter(kFirstKeptInteger + k));
  if (status == 0) status = put_integer(globals::kDevice, device);
  for (int k = 1; k <= kPictureSettings && status == 0; ++k)
    status = put_integer(globals::kFirstPictureInt + k - 1, GPIINT(k));
  for (int k = 0; k < 4 && status == 0; ++k)
    status = put_real(globals::kFirstTolerance + k, real_parameter(kFirstTolerance + k));
  for (int k = 1; k <= kPictureSettings && status == 0; ++k)
    status = put_real(globals::kFirstPictureReal + k - 1, GPIREA(k));
  return status;
}

// A new model: both counters 0, the program state, no current superelement.
int write_new_model_state() {
  int status = put_integer(globals::kOpenCounter, 0);
  if (status == 0) status = put_integer(globals::kWindupCounter, 0);
  if (status == 0) status = put_integer(globals::kCurrentSelement, 0);
  if (status != 0) return status;
  int device = IGDEV();
  status = write_program_state(device);
  if (status == 0) report_device(device);
  return status;
}

// An old model: the program state read back; the counters in open and windup.
int read_old_model_state(std::int32_t& open, std::int32_t& windup) {
  int status = get_integer(globals::kOpenCounter, open);
  if (status == 0) status = get_integer(globals::kWindupCounter, windup);
  for (int k = 0; k < 3 && status == 0; ++k) {
    std::int32_t value = 0;
    status = get_integer(globals::kFirstParameter + k, value);
    if (status == 0) PUTI(kFirstKeptInteger + k, value);
  }
  std::int32_t device = 0;
  if (status == 0) status = get_integer(globals::kDevice, device);
  if (status != 0) return status;
  if (!state.opened_before) {
    ACTDEV(device);
  } else {
    device = IGDEV();
    status = put_integer(globals::kDevice, device);
    if (status != 0) return status;
  }
  report_device(device);
  for (int k = 1; k <= kPictureSettings && status == 0; ++k) {
    std::int32_t value = 0;
    status = get_integer(globals::kFirstPictureInt + k - 1, value);
    if (status == 0) SPIINT(k, value);
  }
  for (int k = 0; k < 4 && status == 0; ++k) {
    float value = 0.0F;
    status = get_real(globals::kFirstTolerance + k, value);
    if (status == 0) PUTR(kFirstTolerance + k, value);
  }
  for (int k = 1; k <= kPictureSettings && status == 0; ++k) {
    float value = 0.0F;
    status = get_real(globals::kFirstPictureReal + k - 1, value);
    if (status == 0) SPIREA(k, value);
  }
  if (status != 0) return status;
  for (const auto& [parameter, setting] : kSizesFromPicture) PUTR(parameter, GPIREA(setting));
  return 0;
}

// The line that says why a file whose first save never completed is refused.
constexpr std::string_view kNeverSaved = "MODEL FILE NEVER SAVED: IT HOLDS NO MODEL";
constexpr int kNeverSavedStatus = -2001;  // the open's status for it

// The warning that a model file never saved was made anew, its old file kept as the backup.
void report_made_anew(std::string_view prefix, std::string_view name, std::string_view extension) {
  std::string full(kNameWidth * 2 + 10, ' ');
  FILNAM(prefix, name, extension, full);
  const std::string file(fixtext::trim(full));
  MSGPUT(kNeverSaved);
  MSGPUT(file);
  MSGPUT("MADE ANEW, THE OLD FILE KEPT AS " + file + ".bak");
  MSGUSE(2);
}

// The path a file name stands for: its logical name resolved, made absolute and canonical as far
// as the file exists.
std::filesystem::path file_path(std::string_view file) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::weakly_canonical(platform::resolve_logical_name(file), ec);
  return ec ? std::filesystem::path(platform::resolve_logical_name(file)) : path;
}

// True when the two names stand for one file: the same path, or two links to one existing file.
bool same_file(std::string_view a, std::string_view b) {
  const std::filesystem::path pa = file_path(a), pb = file_path(b);
  if (pa == pb) return true;
  std::error_code ec;
  return std::filesystem::equivalent(pa, pb, ec) && !ec;
}

// Closes the model file: the pool's buffers of it written back (CLSFIL), the unit closed (CLSOPT)
// and stored back in its parameter.
void close_model_file() {
  int unit = integer_parameter(kModelUnit);
  if (state.model_unit_open) CLSFIL(unit, -1);
  int iostat = 0;
  CLSOPT(unit, iostat);
  PUTI(kModelUnit, unit);
  state.model_unit_open = false;
  state.database_open = false;
}

// Detaches and closes the command log, with its closing lines when closing.
void close_command_log(bool closing) {
  if (!state.log_open) return;
  LOGOFF();
  int word = closing ? -1 : 0;
  CLSLOG(integer_parameter(kLogUnit), word);
  state.log_open = false;
}

// Closes the command-input file that TASK opened, when one is open.
void close_task_input() {
  if (integer_parameter(kTaskInputOpen) != 1) return;
  int iostat = 0;
  CLSUNT(integer_parameter(kCommandInputUnit), iostat);
  PUTI(kTaskInputOpen, 0);
}

// Opens the command log: a new log for a new model; an existing one is appended to, a missing
// one made new. An I/O status.
int open_command_log(std::string_view prefix, std::string_view name, std::string_view extension,
                     bool new_model) {
  int unit = integer_parameter(kLogUnit);
  int iostat = 0;
  if (!new_model) {
    OPNLOG(unit, prefix, name, extension, "APPEND", iostat);
    if (iostat != kIoFileNotFound) return iostat;
  }
  OPNLOG(unit, prefix, name, extension, "NEW", iostat);
  return iostat;
}

// Closes the message log and the input file: the end of the program's run.
void close_message_log() {
  int input_unit = 0, output_unit = 0;
  IOUNIT(2, input_unit, output_unit);
  int iostat = 0;
  CLSPRT(output_unit, iostat);
  std::string input(256, ' ');
  NAMPAR("GET", "INPNAME", input);
  if (!fixtext::is_blank(input)) CLSUNT(input_unit, iostat);
}

// A line of the emergency save: to the message log, and to the standard streams as an error line.
void windup_line(int unit, std::string_view text) {
  unit_write_line(unit, text);
  WriteScreenLine(text, true);
}

// Stops with a system error of the main program that the test hook forced.
[[noreturn]] void forced_system_error() {
  MSGPUT("FAULT FORCED BY " + std::string(kTestFaultVariable));
  SYSERR("KRVMAI");
}

// The test-only fault hook, read once the model is open: "syserr-after-open" stops at once with a
// system error of the main program; "syserr-in-save" makes every save stop with one after the open
// counter is written (so the emergency save stops again); "dbcheck-after-open" changes the model
// and then stops inside the model database's own checks.
void test_fault_after_open() {
  const char* fault = std::getenv(kTestFaultVariable);
  if (fault == nullptr) return;
  std::string_view what = fault;
  if (what == "syserr-after-open") forced_system_error();
  if (what == "syserr-in-save") state.fault = TestFault::SyserrInSave;
  graphics_test_fault(what);
  if (what == "dbcheck-after-open") {
    // An unsaved change, then a read past the administration record's values, which the model
    // database refuses with a system error of its own.
    put_integer(globals::kCurrentSelement, 4711);
    std::int32_t value = 0;
    get_integer(kAdministrationValues + 1, value);
  }
}

// Starts the put/get library with the program code and fixes its record layouts: at start-up and
// again before SET MODEL-FILE opens another model file.
void start_model_database() {
  std::string code(6, ' ');
  GETC(kProgramCode, code, 6);
  const int words_per_integer = integer_parameter(kWordsPerInteger);
  const int words_per_real = integer_parameter(kWordsPerReal);
  INIMDB(code, integer_parameter(kProgramNumber), kAdministrationValues, kAdministrationValues,
         words_per_real, words_per_integer, integer_parameter(kFirstWordSize));
  fix_layouts(code, words_per_real, words_per_integer, integer_parameter(kLargestInteger));
}

// The model-file questions of a later open: prefix, name and status are asked whatever the command
// line says, so that its /PREFIX, /NAME and /STATUS answer only the start-up's open. result 1
// after an abort, else 0.
void ask_model_file(std::string& prefix, std::string& name, std::string& status, int& result) {
  result = 1;
  for (std::string* field : {&prefix, &name}) {
    std::string answer(field->size(), ' ');
    int length = 0;
    const std::string default_text = *field;
    NXTTXT(answer, length, default_text, field == &prefix ? "Database File Prefix" : "Database File Name",
           static_cast<int>(field->size()));
    if (TRMNAT()) return;
    fixtext::put(*field, std::string_view(answer).substr(0, static_cast<std::size_t>(std::max(length, 0))));
  }
  static const std::array<std::string, 2> kStatus = {"OLD", "NEW"};
  int choice = fixtext::strip(status) == "NEW" ? 2 : 1;
  NXTALT(choice, choice, "Database File Status", kStatus);
  if (TRMNAT()) return;
  fixtext::put(status, kStatus[static_cast<std::size_t>(choice - 1)]);
  result = 0;
}

// How one attempt at opening a named model file ended.
enum class Opened {
  kOpen,      // the model file and the command log are open, the program state taken over
  kAskAgain,  // refused after its message: the questions are asked again
  kFailed,    // refused, and no further questions (status holds why)
};

// Opens the model file prefix + name with model_status ("OLD", "NEW" or "UNKNOWN"), then the command
// log, the database on the file and the program state. A refused file is asked for again unless
// no_retry is set (answers from the command line, or the reopen of a saved model).
Opened open_named_model(std::string_view prefix, std::string_view name, std::string_view model_status,
                        bool no_retry, int& status) {
  std::string program(10, ' '), description(100, ' '), version(10, ' '), field4(10, ' '), field5(100, ' '),
      date(11, ' ');
  KRVVER(program, description, version, field4, field5, date);
  PUTC(kGeneralPrefix, prefix);
  PUTC(kModelFileName, name);
  PUTC(kPrintFileName, name);
  PUTC(kPlotFileName, name);
  // A refusal after its message: the rest of the input line goes; asked again unless no_retry.
  auto refused = [&](int why) {
    SKPCOM();
    status = why;
    return no_retry ? Opened::kFailed : Opened::kAskAgain;
  };
  // A refusal that ends the run is the reason for its exit status: its message goes to standard error.
  auto explain_if_final = [no_retry] {
    if (no_retry) next_message_explains_failure();
  };
  const std::string log_extension = text_parameter(kLogExtension, 10);

  // The command line's command-input file must not be the command log that this open is about to
  // create or append to: checked before anything is renamed or created.
  if (!state.command_file_opened) {
    const std::string input = command_line_input_file(log_extension);
    if (!input.empty() && is_command_log(input)) {
      next_message_explains_failure();
      refuse_log_as_input(input, 4);
      FailRun();
      status = kInputIsCommandLog;
      return Opened::kFailed;
    }
  }

  // The model file. UNKNOWN opens an existing file as OLD and creates a missing one as NEW.
  int unit = integer_parameter(kModelUnit);
  const std::string extension = text_parameter(kModelExtension, 10);
  const int record_words = integer_parameter(kRecordLength);
  std::string effective(model_status);
  int iostat = 0;
  if (model_status == "UNKNOWN") {
    OPNDAF(unit, prefix, name, extension, "OLD", record_words, iostat);
    effective = "OLD";
    if (iostat == kIoFileNotFound) {
      OPNDAF(unit, prefix, name, extension, "NEW", record_words, iostat);
      effective = "NEW";
    }
  } else {
    OPNDAF(unit, prefix, name, extension, model_status, record_words, iostat);
  }
  if (iostat != kIoOk) {
    explain_if_final();
    report_open_failure("MODEL", prefix, name, extension, iostat);
    return refused(iostat);
  }
  state.model_unit_open = true;
  if (effective == "OLD") {
    // A file whose first save never completed holds no model: refused as old; UNKNOWN makes the
    // model anew, the file kept as its backup.
    int look = 0;
    if (never_saved(unit, look)) {
      if (model_status != "UNKNOWN") {
        report_open_failure("MODEL", prefix, name, extension, kNeverSaved);
        close_model_file();
        return refused(kNeverSavedStatus);
      }
      close_model_file();
      OPNDAF(unit, prefix, name, extension, "NEW", record_words, iostat);
      if (iostat != kIoOk) {
        report_open_failure("MODEL", prefix, name, extension, iostat);
        return refused(iostat);
      }
      state.model_unit_open = true;
      effective = "NEW";
      report_made_anew(prefix, name, extension);
    }
  }
  PUTI(kModelUnit, unit);
  const int backup = integer_parameter(kBackupUnit);
  const int log_unit = integer_parameter(kLogUnit);
  const bool new_model = effective == "NEW";

  // The command log.
  iostat = open_command_log(prefix, name, log_extension, new_model);
  if (iostat != kIoOk) {
    explain_if_final();
    report_open_failure("LOG", prefix, name, log_extension, iostat);
    close_model_file();
    return refused(iostat);
  }
  state.log_open = true;

  // The command-line command file is opened at the first open of the run only.
  if (!state.command_file_opened) {
    OPNCIF(integer_parameter(kCommandInputUnit), log_extension);
    state.command_file_opened = true;
  }
  IDLOUT(log_unit, program, version, date, iostat);
  LOGON(log_unit);

  // The database on the model file.
  std::string maker(10, ' ');
  int maker_number = 0, db_status = 0;
  NPGFIL(unit, backup, new_model, maker, maker_number, db_status);
  int refusal = 0;
  if (db_status != 0 || fixtext::strip(maker) != text_parameter(kProgramCode, 6) ||
      maker_number != integer_parameter(kProgramNumber))
    explain_if_final();
  if (db_status != 0) {
    KRVMSG(-6);
    MSGUSE(-1);
    refusal = db_status;
  } else if (fixtext::strip(maker) != text_parameter(kProgramCode, 6)) {
    KRVMSG(-8);
    MSGTXT(fixtext::strip(maker));
    MSGUSE(-1);
    refusal = -8;
  } else if (maker_number != integer_parameter(kProgramNumber)) {
    KRVMSG(-9);
    MSGINT(integer_parameter(kProgramNumber));
    MSGINT(maker_number);
    MSGUSE(-1);
    refusal = -9;
  }
  if (refusal != 0) {
    close_model_file();
    close_command_log(false);
    return refused(refusal);
  }
  state.database_open = true;

  // The program state.
  int st = 0;
  std::int32_t open_count = 0, windup_count = 0;
  if (new_model) {
    st = write_new_model_state();
  } else {
    st = read_old_model_state(open_count, windup_count);
    if (st == 0 && (open_count != 0 || windup_count != 0)) {
      KRVMSG(-17);
      MSGINT(open_count);
      MSGINT(windup_count);
      MSGUSE(-1);
    }
  }
  if (st == 0) st = put_integer(globals::kOpenCounter, open_count + 1);
  if (st != 0) {
    // The state could not be taken over: nothing stays open.
    close_model_file();
    close_command_log(true);
    status = st;
    return Opened::kFailed;
  }
  SAVFIL();
  state.opened_before = true;
  state.counter_lowered = false;

  std::array<float, 3> eye = eye_direction(true);
  SETCTB(eye, std::array<int, 1>{3}, 1);
  status = 0;
  return Opened::kOpen;
}

}  // namespace

// The type definer: the 18 declarations of a superelement's data types in their fixed order.
void NTPALL(int& status) {
  std::string name(9, ' ');
  GETC(kProgramName, name, 9);
  using Declare = void (*)(std::string_view, int&);
  constexpr std::array<Declare, 10> first = {NTPBND, NTPDEP, NTPECC, NTPEL,  NTPHNG,
                                             NTPLOD, NTPMAT, NTPNOD, NTPSCT, NTPTRN};
  for (Declare declare : first) {
    status = 0;
    declare(name, status);
    if (status != 0) return;
  }
  status = 0;
  NTPARR(name, TYPARR, status);
  if (status != 0) return;
  NTPGSW(status);
  if (status != 0) return;
  constexpr std::array<Declare, 6> last = {NTPNAM, NTPDES, NTPSET, NTPBLB, NTPSOC, NTPIEQ};
  for (Declare declare : last) {
    status = 0;
    declare(name, status);
    if (status != 0) return;
  }
}

// The initialisation: every module started in the program's order.
void KRVINI() {
  // The drivers first: the device lists the defaults ask for hold the devices whose drivers are in
  // place.
  put_drivers_in_place();
  set_display_default_source(display_default_device);
  set_program_defaults();
  set_type_definer(NTPALL);
  set_tolerance_source(GETTOL);
  set_emergency_save_hook(WINDUP);

  int nstars = integer_parameter(kNstars), mstaru = integer_parameter(kMstaru);
  SULVAN(integer_parameter(kTerminalOutput), nstars, mstaru);
  MSGDSU(integer_parameter(kLstaru));
  MSGLOG(1, -1);
  set_log_comment_hook(LOGCMT);

  INIPRT();
  // On a terminal the interrupt key is the abort key of a long command.
  if (platform::terminal_is_screen()) platform::catch_interrupt();
  TRMINI(integer_parameter(kRetryLimit), integer_parameter(kLargestInteger), integer_parameter(kTerminalInput),
         integer_parameter(kTerminalOutput));
  set_command_end_test(model_file_failed);

  // The start-up command file: program name + ".INI", read before the terminal. It reads on a unit
  // of its own, so that the command-input unit stays free for the command-line file and "#".
  int unit = kStartupUnit;
  std::string prefix(2, ' ');
  GETC(kGeneralPrefix, prefix, 2);
  int iostat = 0;
  OPNLOG(unit, prefix, text_parameter(kStartupFileName, kNameWidth), text_parameter(kStartupExtension, 10),
         "READ", iostat);
  if (iostat == kIoOk) CIFSET(unit, kStartupCommands);

  // The program name and the settings come before the file system, whose buffer pool takes its
  // size from the settings' BUFFER memory size.
  std::string program(fixtext::trim(text_parameter(kProgramName, 10)));
  PRGNAM("PUT", program);
  load_settings();

  std::array<int, 6> sizes{};
  for (int k = 0; k < 6; ++k) sizes[static_cast<std::size_t>(k)] = integer_parameter(kFirstWordSize + k);
  TOGRIM(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5]);

  start_model_database();

  set_graphics_error_exit(GRFERR);
  KOLP();

  std::array<float, 3> eye = eye_direction(false);
  SETEYE(eye);
  std::array<int, 10> line_types{};
  line_types.fill(1);
  std::array<float, 25> reals = kPictureReals;
  for (const auto& [parameter, setting] : kSizesFromPicture)
    reals[static_cast<std::size_t>(setting - 1)] = real_parameter(parameter);
  set_picture_input(PictureInput{NXTREA, picture_choice, picture_marked_choice, TRMNAT, NEWTRY, LOGTXT});
  install_drawing_services();
  PICNIT(integer_parameter(kDisplayDevice), eye, kPictureIntegers, line_types, kUpAxis, reals, kViews);

  take_plot_options();
}

// Opens or creates the model file and the command log and takes the program state over. At the
// first open of the run the answers may come from the command line; at a later one (SET
// MODEL-FILE) they are always asked.
void open_model(int& unused1, int& unused2, int& status) {
  unused1 = 0;
  unused2 = 0;
  for (;;) {
    std::string prefix(kNameWidth, ' '), name(kNameWidth, ' '), answer(10, ' ');
    GETC(kGeneralPrefix, prefix, kNameWidth);
    GETC(kModelFileName, name, kNameWidth);
    fixtext::put(answer, "OLD");
    bool from_command_line = false;
    int asked = 0;
    if (state.opened_before)
      ask_model_file(prefix, name, answer, asked);
    else
      ASKDBF(prefix, name, answer, "", from_command_line, asked);
    if (asked != 0 || TRMNAT()) {
      status = 1;
      return;
    }
    const Opened opened = open_named_model(prefix, name, fixtext::strip(answer), from_command_line, status);
    if (opened != Opened::kAskAgain) return;
  }
}

// SET MODEL-FILE: the model saved, the defaults set again, the put/get library started anew and
// another model file asked for and opened; the saved model again when that fails or is aborted.
bool switch_model_file() {
  std::string prefix(kNameWidth, ' '), name(kNameWidth, ' ');
  GETC(kGeneralPrefix, prefix, kNameWidth);
  GETC(kModelFileName, name, kNameWidth);
  save_model();
  if (state.database_open) return false;  // the save did not get through: the model stays open
  set_program_defaults();
  start_model_database();
  int unused1 = 0, unused2 = 0, status = 0;
  open_model(unused1, unused2, status);
  if (status != 0) {
    MSGPUT("REOPENING MODEL FILE");
    MSGADD(1, fixtext::strip(name));
    MSGUSE(1);
    open_named_model(prefix, name, "OLD", true, status);
  }
  return true;
}

// Writes the program state back and closes the model file, the command log and the task's file.
void save_model() {
  if (!state.database_open) return;
  if (write_program_state(IGDEV()) != 0) return;
  SAVFIL();
  FLULOG();
  if (!state.counter_lowered) {
    std::int32_t open_count = 0;
    if (get_integer(globals::kOpenCounter, open_count) != 0) return;
    if (put_integer(globals::kOpenCounter, open_count - 1) != 0) return;
    SAVFIL();
    state.counter_lowered = true;
  }
  if (state.fault == TestFault::SyserrInSave) forced_system_error();
  close_model_file();
  close_command_log(true);
  close_task_input();
}

// The command log's name: file prefix + model-file name + log extension.
std::string command_log_name() {
  std::string log(kFullNameWidth, ' ');
  FILNAM(text_parameter(kGeneralPrefix, kNameWidth), text_parameter(kModelFileName, kNameWidth),
         text_parameter(kLogExtension, 10), log);
  return std::string(fixtext::trim(log));
}

// True when file is the command log's file: the file the log unit is open on, or, before it is
// open, the file its name stands for.
bool is_command_log(std::string_view file) {
  UnitInfo info;
  if (state.log_open && unit_inquire(integer_parameter(kLogUnit), info) && !info.path.empty())
    return same_file(file, info.path);
  return same_file(file, command_log_name());
}

// Message -28 with the two files named.
void refuse_log_as_input(std::string_view input, int severity) {
  KRVMSG(kSameAsLog);
  MSGPUT("COMMAND INPUT FILE: " + std::string(input));
  MSGPUT("COMMAND LOG FILE:   " + command_log_name());
  MSGUSE(severity);
}

bool model_is_open() {
  return state.database_open;
}

bool model_file_failed() {
  return state.model_unit_open && transfer_failure(integer_parameter(kModelUnit)) != 0;
}

// The main program: the rest of the start-up, the model, the command loop, the save.
void KRVMAI() {
  std::string program(10, ' '), description(100, ' '), version(10, ' '), field4(10, ' '), field5(100, ' '),
      date(11, ' ');
  KRVVER(program, description, version, field4, field5, date);

  std::string header(5, ' ');
  int status = 0;
  GetArgText("HEADER", header, status);
  TXTEDT(header, "Upper");
  if (fixtext::is_blank(header)) fixtext::put(header, "SHORT");

  int input_unit = 0, output_unit = 0;
  IOUNIT(2, input_unit, output_unit);
  // The program name and the settings were stored by the initialisation, before the file system.
  std::string name(fixtext::trim(program));
  OPNMLG(name, output_unit);
  OPNINP(name, input_unit);
  BANNER(output_unit, name, description, version, field4, field5, date, header);
  INSTPR();

  construct_model_display_state();
  PWDBAR(KRVRDW);
  define_button_panels();
  SETPRG(fixtext::pad(name, 10), fixtext::pad(fixtext::trim(version), 10));

  std::string family(8, ' ');
  GETC(kFamilyPrefix, family, 8);
  PRTFIL(integer_parameter(kTerminalOutput), integer_parameter(kPrintUnit), family,
         text_parameter(kProgramName, 6), text_parameter(kNoticeExtension, 10));

  int unused1 = 0, unused2 = 0, opened = 0;
  bool loop_ran = false;
  try {
    open_model(unused1, unused2, opened);
    if (opened == 0) {
      test_fault_after_open();
      loop_ran = !TRMNAT();
      if (loop_ran) MS5820(true);
    }
  } catch (const std::bad_alloc&) {
    // What the command had done when memory ran out is not known to be whole.
    MSGOPR(kIoNoMemory);
    MSGUSE(4);
    state.out_of_memory = true;
  }
  if (state.out_of_memory || model_file_failed()) {
    // The pool cannot be saved as a model: the emergency path rolls the model file back to its
    // last save point, and the run has failed.
    WINDUP();
    if (loop_ran) {
      ENDDEV(0);
      close_plot_file_at_end();
    }
    close_message_log();
    PGSTOP(1);
  }
  if (opened == 0) {
    save_model();
    if (loop_ran) {
      ENDDEV(0);
      close_plot_file_at_end();
    }
  }
  // A run whose command-input files were not carried out fails, unless a person at the terminal
  // went on after it and ended the run there.
  const bool input_failed = RunFailed() && (!person_at_terminal() || FRCEXT(" "));
  close_message_log();
  if (opened == kInputIsCommandLog) PGSTOP(2);
  // A model that could not be opened is a failed run.
  if (opened != 0) PGSTOP(1);
  if (input_failed) PGSTOP(2);
}

// The emergency save: the model saved as at the end of a run, or rolled back to its last save
// point when the stop came from the model database's own checks.
void WINDUP() {
  int input_unit = 0, output_unit = 0;
  IOUNIT(2, input_unit, output_unit);
  if (WUPGET()) {
    windup_line(output_unit, " ***** ERROR WHEN SAVING FILES");
    windup_line(output_unit, "       PROGRAM TERMINATED BY \"KORVAL:WINDUP\"");
    WALK();
    close_message_log();
    PGSTOP(1);
  }
  WUPSET();
  if (!state.model_unit_open) {
    // Nothing of a model is open: only the command log, when open, gets its closing lines.
    close_command_log(true);
    return;
  }
  if (stop_came_from_model_database() || !state.database_open || state.out_of_memory || model_file_failed()) {
    int unit = integer_parameter(kModelUnit);
    int rolled = 0, iostat = 0;
    ROLFIL(unit, rolled);
    state.model_unit_open = false;
    state.database_open = false;
    CLSOPT(unit, iostat);
    PUTI(kModelUnit, unit);
    FLULOG();
    close_command_log(true);
    close_task_input();
    if (rolled == kIoOk) {
      windup_line(output_unit, " ----- MODEL FILE ROLLED BACK TO ITS LAST SAVE BY \"KORVAL:WINDUP\"");
    } else {
      // The journal stays beside the model file: its next open tries the roll-back again.
      std::string text(72, ' ');
      IOSTXT(rolled, text);
      windup_line(output_unit, " ***** MODEL FILE NOT ROLLED BACK BY \"KORVAL:WINDUP\"");
      windup_line(output_unit, "       " + std::string(fixtext::trim(text)));
    }
    return;
  }
  std::int32_t windups = 0;
  if (get_integer(globals::kWindupCounter, windups) != 0) return;
  if (put_integer(globals::kWindupCounter, windups + 1) != 0) return;
  save_model();
  windup_line(output_unit, kWindupSavedLine);
}

void reset_mainprog() {
  state = MainState{};
}

}  // namespace korval
