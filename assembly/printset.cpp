// The print module's page for the print window or the print file.
#include "assembly/printset.h"

#include <array>
#include <string>

#include "assembly/dialogue.h"
#include "assembly/params.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/print.h"
#include "support/utility.h"

namespace korval {

namespace {

// Program parameters read here.
constexpr int kProgramName = 1;
constexpr int kFilePrefix = 4;
constexpr int kPrintName = 5;
constexpr int kPrintSuffix = 6;
constexpr int kPrintExtension = 13;
constexpr int kProgramVersion = 25;
constexpr int kProgramDate = 26;
constexpr int kTerminalOutput = 102;
constexpr int kPrintUnit = 120;
constexpr int kScreenLines = 137;
constexpr int kScreenWidth = 138;
constexpr int kFileLines = 139;
constexpr int kFileWidth = 140;

// Widths of the text parameters.
constexpr int kNameWidth = 260;
constexpr int kExtensionWidth = 10;
constexpr int kVersionWidth = 7;
constexpr int kDateWidth = 11;

// Width of the superelement's line of the main heading.
constexpr int kTypeHeadingWidth = 28;

// The trimmed text of a text parameter.
std::string text_of(int number, int width) {
  std::string text(static_cast<std::size_t>(width), ' ');
  GETC(number, text, width);
  return std::string(fixtext::trim(text));
}

// The print file: prefix, name and extension.
struct PrintFile {
  std::string prefix, name, extension;
};

PrintFile print_file() {
  return {text_of(kFilePrefix, kNameWidth),
          text_of(kPrintName, kNameWidth) + text_of(kPrintSuffix, kNameWidth),
          text_of(kPrintExtension, kExtensionWidth)};
}

}  // namespace

// Sets up the print window's or the print file's page.
int set_up_print_page(bool screen) {
  int unit = 0, lines = 0, width = 0;
  GETI(screen ? kTerminalOutput : kPrintUnit, unit);
  GETI(screen ? kScreenLines : kFileLines, lines);
  GETI(screen ? kScreenWidth : kFileWidth, width);
  INIUNI(unit);
  const std::array<std::string, 0> none{};
  MAIHDG(none, 0);
  SUBHDG(none, 0);
  TABHDG(none, 0);
  INIPAG(lines, width, 1, 1);
  if (!screen) set_file_heading(0);
  return lines;
}

// Sets the print file's main heading, with the superelement's line when type is above 0.
void set_file_heading(int type) {
  std::array<std::string, 2> heading = {"PROGRAM: " + text_of(kProgramName, kNameWidth) + " " +
                                            text_of(kProgramVersion, kVersionWidth) + " " +
                                            text_of(kProgramDate, kDateWidth),
                                        std::string(kTypeHeadingWidth, ' ')};
  if (type > 0) {
    fixtext::put(heading[1], "SUPER ELEMENT TYPE: ");
    INTFLD(heading[1], 21, kTypeHeadingWidth, type);
  }
  MAIHDG(heading, type > 0 ? 2 : 1);
}

// Opens the print file on the print unit.
bool open_print_file() {
  const PrintFile file = print_file();
  int unit = 0, iostat = 0;
  GETI(kPrintUnit, unit);
  OPNPRT(unit, file.prefix, file.name, file.extension, "NEW", iostat);
  if (iostat == 0) return true;
  report_open_failure("PRINT", file.prefix, file.name, file.extension, iostat);
  return false;
}

// Closes the print file.
void close_print_file() {
  int unit = 0, iostat = 0;
  GETI(kPrintUnit, unit);
  CLSPRT(unit, iostat);
}

}  // namespace korval
