// The SET command SETCMD and its sub-dialogues.
#include "assembly/setcmd.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "assembly/dialogue.h"
#include "assembly/mainprog.h"
#include "assembly/menu.h"
#include "assembly/params.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/messages.h"

namespace korval {

namespace {

// Program parameters set or read here.
constexpr int kFilePrefix = 4;
constexpr int kPrintFileName = 5;
constexpr int kModelFileName = 8;
constexpr int kCommandInputName = 9;
constexpr int kLogExtension = 17;
constexpr int kNumberFormat = 28;
constexpr int kCommandInputUnit = 104;
constexpr int kScreenLines = 137;
constexpr int kFileLines = 139;
constexpr int kPrintDestination = 142;
constexpr int kPrintFileKind = 143;
constexpr int kBoundaryTable = 144;
constexpr int kHierarchyWidth = 145;
constexpr int kCommandInputOpen = 147;
constexpr int kCoordinateTolerance = 201;
constexpr int kUnitVectorTolerance = 202;
constexpr int kAngleTolerance = 204;

// Widths of the text parameters.
constexpr int kNameWidth = 260;
constexpr int kExtensionWidth = 10;
constexpr std::size_t kFullNameWidth = 530;

// Menus and prompts.
constexpr int kSetMenu = -401;
constexpr int kPrintMenu = -402;
constexpr int kDestinationMenu = -403;
constexpr int kPrintFileMenu = -404;
constexpr int kFormatMenu = -405;
constexpr int kTableMenu = -406;
constexpr int kPageSizeMenu = -407;
constexpr int kBoundaryTableMenu = -408;
constexpr int kJournallingMenu = -411;
constexpr int kOnOffMenu = -412;
constexpr int kTolerancePrompt = -5301;
constexpr int kLinesPrompt = -5302;
constexpr int kFileNamePrompt = -5303;
constexpr int kColumnWidthPrompt = -5304;

// Messages.
constexpr int kIllegalTolerance = -18;
constexpr int kSameAsLog = -28;

// Alternatives of menu -401 in their order.
enum SetAlternative {
  kPrint = 1,
  kGraphics,
  kCoordinate,
  kAngle,
  kUnitVector,
  kCommandInputFile,
  kModelFile,
  kPlot,
  kJournalling,
};

// The narrowest column of the superelement hierarchy; a smaller width is stored as 5.
constexpr int kNarrowestColumn = 6;
constexpr int kNarrowColumn = 5;

// Data item of an instance record that holds its level (1 for a first-level superelement).
constexpr int kLevelItem = 312;

// Reads an integer answer to prompt number with the present value of parameter as its default;
// false when the command ended.
bool read_with_default(int prompt_number, int parameter, int& value) {
  const int present = integer_parameter(parameter);
  value = present;
  NXTINT(value, present, prompt_text(prompt_number));
  return !TRMNAT();
}

// A tolerance: real parameter number, at least 0 and, when bounded, below upper. A refused value
// gives "ILLEGAL TOLERANCE" and is asked again. False when the command ended.
bool read_tolerance(int parameter, bool bounded, float upper) {
  const std::string prompt = prompt_text(kTolerancePrompt);
  for (;;) {
    float present = 0.0F;
    GETR(parameter, present);
    float value = present;
    if (!read_real(prompt, present, value)) return false;
    if (value >= 0.0F && (!bounded || value < upper)) {
      PUTR(parameter, value);
      return true;
    }
    KRVMSG(kIllegalTolerance);
    MSGUSE(-1);
    NEWTRY(1);
  }
}

// COMMAND-INPUT-FILE: the name is read (the present one offered as the default), and taken only at
// the terminal: the file prefix + name + the log extension is opened on the command-input unit,
// for "#" to read; the command log's own file is refused. False when the command ended.
bool set_command_input_file() {
  const std::string prompt = prompt_text(kFileNamePrompt);
  for (;;) {
    std::string name(kNameWidth, ' ');
    int length = 0;
    // The present name is shown as the default; with none there is no default.
    const std::string present = text_parameter(kCommandInputName, kNameWidth);
    if (fixtext::is_blank(present)) DEFOFF();
    NXTTXT(name, length, present, prompt, kNameWidth);
    if (TRMNAT()) return false;
    if (!INPTRM()) return true;
    const std::string file(fixtext::trim(name));
    const std::string prefix = text_parameter(kFilePrefix, kNameWidth);
    const std::string extension = text_parameter(kLogExtension, kExtensionWidth);
    std::string full(kFullNameWidth, ' ');
    FILNAM(prefix, file, extension, full);
    if (is_command_log(fixtext::trim(full))) {
      KRVMSG(kSameAsLog);
      MSGUSE(-1);
      NEWTRY(1);
      continue;
    }
    PUTC(kCommandInputName, file);
    const int unit = integer_parameter(kCommandInputUnit);
    int iostat = 0;
    if (integer_parameter(kCommandInputOpen) == 1) {
      CLSUNT(unit, iostat);
      PUTI(kCommandInputOpen, 0);
    }
    OPNUNI(unit, prefix, file, extension, "READ", "FORMATTED", iostat);
    if (iostat == 0) {
      PUTI(kCommandInputOpen, 1);
      return true;
    }
    report_open_failure("INPUT", prefix, file, extension, iostat);
    NEWTRY(1);
  }
}

// SET PRINT DESTINATION, FILE, FORMAT, TABLE or PAGESIZE (choice of menu -402); false when the
// command ended.
bool set_print_item(int choice) {
  switch (choice) {
    case 1: {  // DESTINATION: SCREEN or FILE
      const int where = Menu(kDestinationMenu).read();
      if (where < 0) return false;
      PUTI(kPrintDestination, where == 1 ? 1 : 0);
      return true;
    }
    case 2: {  // FILE: NAME (asked) or LINEPRINTER
      const int kind = Menu(kPrintFileMenu).read();
      if (kind < 0) return false;
      if (kind != 1) {
        PUTI(kPrintFileKind, 0);
        return true;
      }
      std::string name(kNameWidth, ' ');
      int length = 0;
      NXTTXT(name, length, text_parameter(kPrintFileName, kNameWidth), prompt_text(kFileNamePrompt), kNameWidth);
      if (TRMNAT()) return false;
      PUTC(kPrintFileName, std::string_view(name).substr(0, static_cast<std::size_t>(std::max(length, 0))));
      PUTI(kPrintFileKind, 1);
      return true;
    }
    case 3: {  // FORMAT: E, F or G
      const Menu menu(kFormatMenu);
      const int letter = menu.read();
      if (letter < 0) return false;
      if (letter > 0) PUTC(kNumberFormat, menu.name(letter));
      return true;
    }
    case 4: {  // TABLE: the boundary-condition table's form or the hierarchy's column width
      const int table = Menu(kTableMenu).read();
      if (table < 0) return false;
      if (table == 1) {
        const int form = Menu(kBoundaryTableMenu).read();
        if (form < 0) return false;
        PUTI(kBoundaryTable, form == 2 ? 2 : 1);
        return true;
      }
      int width = 0;
      if (!read_with_default(kColumnWidthPrompt, kHierarchyWidth, width)) return false;
      PUTI(kHierarchyWidth, width < kNarrowestColumn ? kNarrowColumn : width);
      return true;
    }
    case 5: {  // PAGESIZE: the lines of a screen or a file page
      const Menu menu(kPageSizeMenu);
      const int page = menu.read();
      if (page < 0) return false;
      if (page == menu.count) return true;
      const int parameter = page == 1 ? kScreenLines : kFileLines;
      int lines = 0;
      if (!read_with_default(kLinesPrompt, parameter, lines)) return false;
      PUTI(parameter, std::max(lines, 0));
      return true;
    }
    default:
      return true;
  }
}

// SET PRINT: menu -402 until END, the rest of the line skipped after each change; false when the
// command ended.
bool set_print() {
  const Menu menu(kPrintMenu);
  for (;;) {
    const int choice = menu.read();
    if (choice < 0) return false;
    if (choice == menu.count) return true;
    if (!set_print_item(choice)) return false;
    SKPCOM();
  }
}

// SET JOURNALLING: GRAPHICS or PRINT, then ON or OFF with the present state as default, until END;
// false when the command ended.
bool set_journalling(bool& graphics, bool& print) {
  const Menu menu(kJournallingMenu);
  for (;;) {
    const int choice = menu.read();
    if (choice < 0) return false;
    if (choice == menu.count) return true;
    if (choice == 0) continue;
    bool& journal = choice == 1 ? graphics : print;
    Menu on_off(kOnOffMenu);
    on_off.title =
        fixtext::pad(choice == 1 ? "Set journalling graphics" : "Set journalling print", kMenuTitleWidth);
    on_off.default_index = journal ? 1 : 2;
    const int state = on_off.read();
    if (state < 0) return false;
    journal = state == 1;
  }
}

}  // namespace

// Rebuilds the coordinate index of every superelement above the first level, the current one kept.
void rebuild_coordinate_indexes() {
  int status = 0, current_type = -1, current_index = -1;
  WHCSEL(current_type, current_index, status);
  if (status != 0) return;
  int superelements = 0, instances = 0;
  CNTSEL(superelements, instances, status);
  for (int sequence = 1; status == 0 && sequence <= superelements; ++sequence) {
    int type = 0, index = 0;
    GSELNO(sequence, type, index, status);
    int first = IPNONE;
    if (status == 0) GIPASU(type, 1, first, status);
    if (status != 0 || first == IPNONE) continue;
    int level = 0;
    GASUDT(first, kLevelItem, level, status);
    if (status != 0 || level <= 1) continue;
    CURSEL(type, index, status);
    if (status == 0) BLDNXZ();
  }
  CURSEL(current_type, current_index, status);
}

// SET: menu -401 until END or an ended command.
void SETCMD(int /*input_mode*/, bool& model_changed, bool& picture_changed, bool& journal_graphics,
            bool& journal_print) {
  model_changed = false;
  picture_changed = false;
  const Menu menu(kSetMenu);
  for (;;) {
    const int choice = menu.read();
    if (choice < 0 || choice == menu.count) return;
    bool going_on = true;
    switch (choice) {
      case kPrint:
        going_on = set_print();
        break;
      case kGraphics:
        if (KRVSEG()) picture_changed = true;
        going_on = !TRMNAT();
        break;
      case kCoordinate:
        going_on = read_tolerance(kCoordinateTolerance, false, 0.0F);
        if (going_on) rebuild_coordinate_indexes();
        break;
      case kAngle:
        going_on = read_tolerance(kAngleTolerance, true, 45.0F);
        break;
      case kUnitVector:
        going_on = read_tolerance(kUnitVectorTolerance, true, 0.5F);
        break;
      case kCommandInputFile:
        going_on = set_command_input_file();
        break;
      case kModelFile:
        // Another model file only from the terminal: a command-input file does not switch it. SET
        // ends here either way: the command log that the save closed holds "SET MODEL-FILE" as its
        // last words, and its replay must go on with the next command.
        if (INPTRM() && switch_model_file()) model_changed = true;
        SKPCOM();
        return;
      case kPlot:
        KRVSPL();
        going_on = !TRMNAT();
        break;
      case kJournalling:
        going_on = set_journalling(journal_graphics, journal_print);
        break;
      default:
        break;
    }
    if (!going_on) return;
  }
}

}  // namespace korval
