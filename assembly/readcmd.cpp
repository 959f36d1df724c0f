// The READ command READCM around the interface-file reader.
#include "assembly/readcmd.h"

#include <string>

#include "assembly/current.h"
#include "assembly/dialogue.h"
#include "assembly/menu.h"
#include "assembly/params.h"
#include "cmdinput/cmdinput.h"
#include "interface/interface.h"
#include "modeldb/harpen.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/messages.h"

namespace korval {

namespace {

// Program parameters read here.
constexpr int kFilePrefix = 4;
constexpr int kInterfacePrefix = 7;
constexpr int kInterfaceExtension = 14;
constexpr int kReadUnit = 106;
constexpr int kUnitVectorTolerance = 202;

// Widths of the text parameters.
constexpr int kPrefixWidth = 260;
constexpr int kExtensionWidth = 10;

// The READ menu and its alternatives.
constexpr int kReadMenu = -103;
constexpr int kShowProgress = 1;

// Reader modes: record group 1 (what an assembly needs), without and with progress reports.
constexpr int kQuietMode = 11;
constexpr int kProgressMode = 1;

// Creates superelement type, makes it current and reads it from the interface file open on unit;
// failed is set when the reader reported errors. Returns 0 or a database status.
int read_superelement(int type, int unit, bool progress, bool& failed) {
  failed = false;
  int status = create_superelement(type, kOriginRead);
  if (status != 0) return status;
  CURSEL(type, 0, status);
  if (status != 0) return status;
  float tolerance = 0.0F;
  GETR(kUnitVectorTolerance, tolerance);
  reset_card_reader();
  // Every node is created at the origin and then moved to its coordinates: the coordinate index is
  // kept off during the reading and built once afterwards.
  NODDST(false);
  bool result = false, fatal = false;
  REASEL(progress ? kProgressMode : kQuietMode, tolerance, unit, type, true, result, fatal);
  failed = !result || fatal;
  if (!failed) BLDNXZ();
  return 0;
}

// Deletes the superelement that a failed or aborted reading left, from the main directory.
int discard_superelement(int type, int message) {
  KRVMSG(message);
  MSGUSE(-1);
  int status = 0;
  CURSEL(-1, 0, status);
  if (status != 0) return status;
  return delete_superelement(type);
}

}  // namespace

// The interface file of a superelement type.
InterfaceFile interface_file(int type) {
  InterfaceFile file{std::string(kPrefixWidth, ' '), std::string(kPrefixWidth, ' '),
                     std::string(kExtensionWidth, ' ')};
  GETC(kFilePrefix, file.prefix, kPrefixWidth);
  GETC(kInterfacePrefix, file.name, kPrefixWidth);
  GETC(kInterfaceExtension, file.extension, kExtensionWidth);
  file.name = std::string(fixtext::trim(file.name)) + std::to_string(type);
  return file;
}

// READ: superelement types from the READ menu until END.
void READCM(int /*input_mode*/, int& status) {
  status = 0;
  KRVMSG(-149);
  MSGUSE(0);
  int current_type = -1, current_index = -1;
  WHCSEL(current_type, current_index, status);
  if (status != 0) return;
  bool progress = false;
  Menu menu(kReadMenu);
  for (;;) {
    INTON();
    int choice = menu.read();
    if (choice < 0 || choice == menu.count) return;
    if (choice == kShowProgress) {
      progress = true;
      continue;
    }
    const int type = ALTINT();
    if (!type_in_range(type) || !type_is_free(type, status)) {
      if (status != 0) return;
      NEWTRY(1);
      continue;
    }
    const InterfaceFile file = interface_file(type);
    int unit = 0;
    GETI(kReadUnit, unit);
    int iostat = 0;
    OPNUNI(unit, file.prefix, file.name, file.extension, "READ", "FORMATTED", iostat);
    if (iostat != 0) {
      report_open_failure("INTERFACE", file.prefix, file.name, file.extension, iostat);
      NEWTRY(1);
      continue;
    }
    bool failed = false;
    status = read_superelement(type, unit, progress, failed);
    int close_status = 0;
    CLSUNI(unit, close_status);
    const bool aborted = TRMNAT();
    if (status == 0 && (failed || aborted)) status = discard_superelement(type, failed ? -148 : -147);
    if (status != 0) return;
    CURSEL(current_type, current_index, status);
    if (status != 0 || aborted) return;
    SKPCOM();
  }
}

}  // namespace korval
