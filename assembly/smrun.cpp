// The RUN step of the sub-modelling task: writes the data file TERLIX.INP from
// the sub-modelling settings, runs the family's sub-modelling program TERLIX
// on it and then removes TERLIX's scratch model TERLIXEL.MOD.
#include "assembly/taskcmd.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

#include "assembly/params.h"
#include "shell/workstore.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/fortfmt.h"
#include "support/messages.h"
#include "support/units.h"

namespace korval {

namespace {

// The unit the data file is written on (program parameter).
constexpr int kDataUnit = 107;

constexpr std::string_view kDataFile = "TERLIX.INP";
constexpr std::string_view kScratchModel = "TERLIXEL.MOD";

// Field widths of the data file's records.
constexpr int kKeywordWidth = 8;
constexpr int kIntegerWidth = 10;
constexpr int kRealWidth = 16;
constexpr int kRealDecimals = 6;
constexpr std::size_t kTextWidth = 260;

// Scope flags: every superelement, only the listed ones, all but the listed ones.
constexpr int kScopeAll = 0;
constexpr int kScopeOnlyListed = 1;
constexpr int kScopeAllButListed = 2;
constexpr int kScopeEmpty = -1;

// The scope flag of the settings; kScopeEmpty when no superelement is in the scope.
int scope_flag(const SubmodellingSettings& s) {
  if (s.all_included) return s.scope.empty() ? kScopeAll : kScopeAllButListed;
  return s.scope.empty() ? kScopeEmpty : kScopeOnlyListed;
}

// An integer field of the data file.
std::string integer_field(long long value) {
  return fortfmt::format_I(value, kIntegerWidth);
}

// The real field of the data file: fixed point with six decimals, or the exponent form when the
// fixed form does not fit the field.
std::string real_field(double value) {
  std::string fixed = fortfmt::format_F(value, kRealWidth, kRealDecimals);
  if (fixed.find('*') == std::string::npos) return fixed;
  return fortfmt::format_E(value, kRealWidth, kRealDecimals, 1);
}

// Writes the data file's records and keeps the first failing I/O status; after it writes nothing more.
class RecordWriter {
 public:
  explicit RecordWriter(int unit) : unit_(unit) {}

  // Writes one record: a blank, then the text.
  void put(std::string_view text) {
    if (status_ != kIoOk) return;
    std::string line = " ";
    line += text;
    status_ = unit_write_line(unit_, line);
  }

  // Writes the comment record and the data record of one setting: the keyword, its record count,
  // then the values.
  void setting(std::string_view comment, std::string_view keyword, int nrec, std::string_view values) {
    put(comment);
    put(fixtext::pad(keyword, kKeywordWidth) + integer_field(nrec) + std::string(values));
  }

  int status() const { return status_; }

 private:
  int unit_;
  int status_ = kIoOk;
};

// A text value: a blank, then the text in its 260 characters.
std::string text_value(std::string_view text) {
  return " " + fixtext::pad(text, kTextWidth);
}

// Writes every record of the data file; the first failing I/O status.
int write_data_file(int unit, const SubmodellingSettings& s, int flag) {
  RecordWriter w(unit);
  const int nsel = static_cast<int>(s.scope.size());
  w.setting("% SMCOOTOL <nrec> <cotol> * Coordinate tolerance", "SMCOOTOL", 1,
            real_field(s.coordinate_tolerance));
  w.setting("% SMMATELN <nrec> <match> * Match node/node or node/element", "SMMATELN", 1,
            integer_field(s.match));
  w.setting("% SMMIXDOF <nrec> <mixdof> * Mixed 3 to 6 DOF on or off", "SMMIXDOF", 1,
            integer_field(s.mixed_dofs));
  w.setting("% SMGLOPRF <nrec> <gprfix> * Global results file prefix", "SMGLOPRF", 1,
            text_value(s.global_prefix));
  w.setting("% SMGLONAM <nrec> <gname>  * Global results file name", "SMGLONAM", 1,
            text_value(s.global_name));
  w.setting("% SMSUBPRF <nrec> <sprfix> * File prefix for the sub-model", "SMSUBPRF", 1,
            text_value(s.submodel_prefix));
  w.setting("% SMSUBNAM <nrec> <sname>  * File name for the sub-model", "SMSUBNAM", 1,
            text_value(s.submodel_name));
  w.setting("% SMSSCOPE <nrec> <scopfl> <nsel> * Super element scope", "SMSSCOPE", nsel + 1,
            integer_field(flag) + integer_field(nsel));
  if (nsel > 0) {
    w.put("%          <supel>  <index> * Super element no and index");
    for (const auto& [type, index] : s.scope)
      w.put(fixtext::blanks(kKeywordWidth) + integer_field(type) + integer_field(index));
  }
  w.setting("% SMENDFIL <nrec>          * End of file detected", "SMENDFIL", 1, "");
  return w.status();
}

// Issues the lines as one message of the default level.
void say(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) MSGPUT(line);
  MSGUSE(-1);
}

// Runs TERLIX and waits for it; false, after a message, when it was not found or did not end well.
bool run_terlix() {
  std::string name = fixtext::pad("TERLIX", 255);
  int status = 0, ended = kProgramNotRun;
  RunProgram(0, name, status, ended);
  if (status != 0) {
    say({"Cannot find TERLIX executable file.",
         "The file can be located on the official TAVEX directory, or defined through an",
         "environment variable named TAVEX_TERLIX."});
    return false;
  }
  if (ended == 0) return true;
  if (ended == kProgramNotStarted)
    MSGPUT("TERLIX could not be started.");
  else if (ended >= kProgramSignalled)
    MSGPUT("TERLIX was ended by signal " + std::to_string(ended - kProgramSignalled) + ".");
  else
    MSGPUT("TERLIX ended with exit status " + std::to_string(ended) + ".");
  MSGPUT("Its results may be missing or incomplete.");
  MSGUSE(2);
  return false;
}

// Removes TERLIX's scratch model TERLIXEL.MOD from the working folder: a missing file is no
// fault, and a file this program holds open (the model file may have that name) is kept.
void remove_scratch_model() {
  const std::filesystem::path file{std::string(kScratchModel)};
  std::error_code ec;
  const auto kind = std::filesystem::symlink_status(file, ec).type();
  if (ec || (kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::symlink))
    return;
  if (unit_of_file(file.string()) >= 0) return;
  std::filesystem::remove(file, ec);
}

}  // namespace

// Writes TERLIX.INP from the settings and runs TERLIX.
void SMRUN(int& status) {
  status = -1;
  const SubmodellingSettings& s = submodelling_settings();
  const int flag = scope_flag(s);
  if (flag == kScopeEmpty) {
    say({"No super-elements are included in scope."});
    return;
  }
  int unit = 0;
  GETI(kDataUnit, unit);
  int iostat = 0;
  OPNUNI(unit, "", kDataFile, "", "NEW", "FORMATTED", iostat);
  if (iostat != kIoOk) {
    say({"Error opening data inpu file to TERLIX."});
    return;
  }
  iostat = write_data_file(unit, s, flag);
  if (iostat != kIoOk) {
    // An incomplete data file is not left for TERLIX to read.
    unit_close(unit, true);
    MSGPUT("Error writing data input file to TERLIX.");
    MSGOPR(iostat);
    MSGUSE(-1);
    return;
  }
  CLSUNI(unit, iostat);
  if (iostat != kIoOk) {
    say({"Error closing data input file to TERLIX."});
    return;
  }
  if (run_terlix()) status = 0;
  remove_scratch_model();
}

}  // namespace korval
