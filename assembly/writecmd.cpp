// The WRITE command WRITCM around the interface-file writer.
#include "assembly/writecmd.h"

#include <string>
#include <string_view>

#include "assembly/current.h"
#include "assembly/dialogue.h"
#include "assembly/menu.h"
#include "assembly/params.h"
#include "assembly/readcmd.h"
#include "cmdinput/cmdinput.h"
#include "interface/interface.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "shell/args.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/units.h"

namespace korval {

namespace {

// Program parameters read here.
constexpr int kProgramName = 1;
constexpr int kInterfaceForm = 12;
constexpr int kProgramVersion = 25;
constexpr int kProgramDate = 26;
constexpr int kWriteUnit = 107;
constexpr int kLargestType = 118;
constexpr int kUnitVectorTolerance = 202;

// Widths of the text parameters.
constexpr int kProgramNameWidth = 6;
constexpr int kFormWidth = 11;
constexpr int kVersionWidth = 7;
constexpr int kDateWidth = 11;

constexpr int kTypePrompt = -5403;

// Instance-tree items, and the tag of a type's first instance that marks it written.
constexpr int kFirstInstance = 1;
constexpr int kAsuType = 204;
constexpr int kAsuLevel = 312;
constexpr int kWrittenTag = 1;

// Nodes are written by their internal numbers.
constexpr int kInternalNumbers = 1;

// The level of type's first instance, 0 when it has none. status gets a database status.
int type_level(int type, int& status) {
  int pointer = IPNONE, level = 0;
  GIPASU(type, kFirstInstance, pointer, status);
  if (status == 0 && pointer != IPNONE) GASUDT(pointer, kAsuLevel, level, status);
  return level;
}

// True when type may be written: it exists (-129) and is not first level (-144).
bool writable(int type, int& status) {
  int exists = 0;
  EXSSEL(type, 0, exists, status);
  if (status != 0) return false;
  if (exists == 0) {
    type_message(-129, type);
    return false;
  }
  const int level = type_level(type, status);
  if (status != 0) return false;
  if (level == 1) {
    KRVMSG(-144);
    MSGUSE(-1);
    return false;
  }
  return true;
}

// The written mark of the first instance of the type of instance pointer.
int first_instance(int pointer, int& status) {
  int type = 0, first = IPNONE;
  GASUDT(pointer, kAsuType, type, status);
  if (status == 0) GIPASU(type, kFirstInstance, first, status);
  return first;
}

// True when the form word names a formatted file.
bool formatted_form(std::string_view form) {
  const std::string word = fixtext::upper(fixtext::strip(form));
  return word.rfind("UNFORMATTED", 0) != 0 && word.rfind("IEEE-UNFORMATTED", 0) != 0;
}

// Writes superelement type of level to its interface file. false when the writing did not complete
// (the file is deleted then) or the database failed (status set); true also when the file did not
// open (message -5), so that the next superelement is tried.
bool write_superelement(int type, int level, int& status) {
  const InterfaceFile file = interface_file(type);
  int unit = 0;
  GETI(kWriteUnit, unit);
  std::string form(kFormWidth, ' ');
  GETC(kInterfaceForm, form, kFormWidth);
  int iostat = 0;
  OPNUNI(unit, file.prefix, file.name, file.extension, "NEW", form, iostat);
  if (iostat != 0) {
    report_open_failure("INTERFACE", file.prefix, file.name, file.extension, iostat);
    return true;
  }
  // A stop in the middle of the writing (a failed model-file write among them) leaves no part.
  unit_discard_unless_closed(unit);
  KRVMSG(-145);
  MSGINT(type);
  MSGINT(level);
  MSGUSE(0);
  CURSEL(type, 0, status);
  bool complete = false;
  if (status == 0) {
    float tolerance = 0.0F;
    GETR(kUnitVectorTolerance, tolerance);
    std::string program(kProgramNameWidth, ' '), version(kVersionWidth, ' '), date(kDateWidth, ' ');
    GETC(kProgramName, program, kProgramNameWidth);
    GETC(kProgramVersion, version, kVersionWidth);
    GETC(kProgramDate, date, kDateWidth);
    int write_status = 0;
    complete = WRISEL(kInternalNumbers, tolerance, type, level, level > 0 ? 3 : 2, program, version, date, unit,
                      formatted_form(form), write_status);
  }
  // A file counts as written only once all of it has reached the disk.
  if (complete && unit_sync(unit) == 0) {
    int close_status = 0;
    CLSUNI(unit, close_status);
    return true;
  }
  unit_close(unit, true);
  if (status == 0) {
    WRIMSG(-2);
    MSGUSE(-1);
  }
  return false;
}

// Writes type and every assembly below it, each type once.
int write_tree(int type) {
  int status = 0, top = IPNONE, end = IPNONE;
  GIPASU(type, kFirstInstance, top, status);
  if (status == 0) SPRASU(top, end, status);
  for (int p = top; status == 0 && p != IPNONE && p != end; PREASU(p, p, status)) {
    const int first = first_instance(p, status);
    if (status == 0 && first != IPNONE) PASUTG(first, kWrittenTag, 0, status);
  }
  for (int p = top; status == 0 && p != IPNONE && p != end; PREASU(p, p, status)) {
    int level = 0, tag = 0, own_type = 0;
    GASUDT(p, kAsuLevel, level, status);
    if (status == 0) GASUDT(p, kAsuType, own_type, status);
    if (status != 0 || level <= 1) continue;
    const int first = first_instance(p, status);
    if (status != 0 || first == IPNONE) continue;
    GASUTG(first, kWrittenTag, tag, status);
    if (status != 0 || tag != 0) continue;
    PASUTG(first, kWrittenTag, 1, status);
    if (status == 0 && !write_superelement(own_type, level, status)) break;
  }
  return status;
}

// The /WRITE-SUPERELEMENT type of EXIT; false (after its messages) when it is out of range.
bool exit_type(int& type) {
  int status = 0;
  GetArgInt("WRITE-SUPERELEMENT", type, status);
  if (status != 0) return false;
  int largest = 0;
  GETI(kLargestType, largest);
  if (type >= 1 && type <= largest) return true;
  MSGPUT("Super element number given on the command line");
  MSGADI(1, type);
  MSGUSE(0);
  MSGPUT("must be between 1 and $$$$$$$$$$$");
  MSGINT(largest);
  MSGUSE(2);
  return false;
}

}  // namespace

// WRITE: one superelement type and the assemblies below it.
void WRITCM(int /*input_mode*/, bool exit_time, int& status) {
  status = 0;
  int current_type = -1, current_index = -1;
  WHCSEL(current_type, current_index, status);
  if (status != 0) return;
  int type = 0;
  if (exit_time) {
    if (!exit_type(type) || !writable(type, status)) return;
  } else {
    for (;;) {
      if (!read_integer(kTypePrompt, type)) return;
      if (type_in_range(type) && writable(type, status)) break;
      if (status != 0) return;
      NEWTRY(1);
    }
  }
  status = write_tree(type);
  int restore_status = 0;
  CURSEL(current_type, current_index, restore_status);
  if (status == 0) status = restore_status;
}

}  // namespace korval
