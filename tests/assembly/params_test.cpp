#include "assembly/params.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "picture/model/model.h"
#include "picture/picture.h"
#include "shell/registry.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/units.h"
#include "tests/testkit/reset.h"

namespace korval {
namespace {

struct TextCase {
  int number;
  std::size_t width;
  std::string_view value;
  bool settable;
};

// Every text parameter: width, default and whether PUTC takes it. 25 and 26 are blank without a
// registered version record.
constexpr TextCase kTexts[] = {
    {1, 6, "KORVAL", true},      {3, 260, "TAVEX:", false}, {4, 260, "", true},
    {5, 260, "KORVAL", true},    {6, 260, "PRINT", true},   {7, 260, "T", true},
    {8, 260, "KORVAL", true},    {9, 260, "KORVAL", true},  {10, 260, "KORVAL", true},
    {12, 11, "FORMATTED", true}, {13, 10, ".LIS", true},    {14, 10, ".FEM", true},
    {15, 10, ".MOD", true},      {17, 10, ".JNL", true},    {19, 10, ".MSG", false},
    {20, 10, ".INI", true},      {25, 7, "", true},         {26, 11, "", true},
    {28, 1, "F", true},          {31, 24, "", true},        {32, 24, "", true},
    {33, 24, "", true},          {34, 24, "", true},        {35, 260, "", true},
    {36, 260, "KORVAL", true},   {37, 10, ".PLO", true},    {91, 8, "TAVEX", true},
    {92, 6, "QZ5820", true},
};

struct IntegerCase {
  int number;
  int value;
  bool settable;
};

// Every integer parameter: default (110 without a display-default source) and whether PUTI takes it.
constexpr IntegerCase kIntegers[] = {
    {101, 5, false},        {102, 6, false},     {103, 4, false}, {104, 8, false},  {105, 9, false},
    {106, 10, false},       {107, 11, false},    {108, 12, true}, {109, -1, false}, {110, 0, true},
    {111, 13, true},        {113, 5, false},     {114, 4, false}, {115, 2, false},  {117, 10, false},
    {118, 10000000, false}, {120, 14, false},    {125, 4, false}, {126, 4, false},  {127, 4, false},
    {128, 4, false},        {129, 4, false},     {130, 8, false}, {131, 1, false},  {132, 1, false},
    {133, 16384, false},    {134, 70401, false}, {137, 24, true}, {138, 79, true},  {139, 60, true},
    {140, 131, true},       {142, 1, true},      {143, 1, true},  {144, 1, true},   {145, 16, true},
    {146, 0, true},         {147, 0, true},      {148, 0, true},  {150, 1, true},   {151, 1, true},
    {152, 0, true},         {153, -33, true},    {155, 0, true},  {156, 15, true},  {157, 0, true},
    {158, 1, true},         {159, 1, true},
};

struct RealCase {
  int number;
  float value;
};

// Every real parameter with its default; PUTR takes them all.
constexpr RealCase kReals[] = {
    {201, 0.1F}, {202, 0.001F}, {203, 0.001F}, {204, 0.001F}, {209, 1.0F},  {210, 1.0F},
    {211, 1.5F}, {212, 2.0F},   {213, 7.5F},   {214, 10.0F},  {215, 20.0F}, {216, 4.0F},
    {217, 4.0F}, {218, 4.0F},   {219, 10.0F},  {220, 5.0F},   {221, 2.0F},
};

constexpr int kPlotFileOpen = 155;  // has no start-up value

class Params : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    testkit::start_messages(0, kStdOutputUnit);
    set_log_comment_hook(testkit::echo_to_stderr);
    reset_params();
  }
  void TearDown() override {
    set_log_comment_hook(nullptr);
    reset_params();
    testkit::reset_base();
  }

  static std::string text(int number, int length) {
    std::string field = "stale";
    GETC(number, field, length);
    return field;
  }
  static int integer(int number) {
    int value = -12345;
    int returned = GETI(number, value);
    EXPECT_EQ(returned, value) << number;
    return value;
  }
  static float real(int number) {
    float value = -12345.0F;
    GETR(number, value);
    return value;
  }

  // Expects every parameter at its default; the plot-file flag only when plot_flag_too.
  static void expect_defaults(bool plot_flag_too) {
    for (const TextCase& c : kTexts)
      EXPECT_EQ(text(c.number, static_cast<int>(c.width)), fixtext::pad(c.value, c.width)) << c.number;
    for (const IntegerCase& c : kIntegers)
      if (plot_flag_too || c.number != kPlotFileOpen) {
        EXPECT_EQ(integer(c.number), c.value) << c.number;
      }
    for (const RealCase& c : kReals) EXPECT_FLOAT_EQ(real(c.number), c.value) << c.number;
    EXPECT_FLOAT_EQ(GETTOL(), 0.1F);
  }
};

// The load state holds every default; every settable parameter takes a new value; the defaults
// routine brings back every default except the plot-file flag, and the reset that one too.
TEST_F(Params, DefaultsAreRestoredAfterEverySettableParameterChanged) {
  expect_defaults(true);

  for (const TextCase& c : kTexts)
    if (c.settable) PUTC(c.number, "X" + std::to_string(c.number));
  for (const IntegerCase& c : kIntegers)
    if (c.settable) PUTI(c.number, -1000 - c.number);
  for (const RealCase& c : kReals) PUTR(c.number, -0.5F * static_cast<float>(c.number));
  for (const TextCase& c : kTexts) {
    if (c.settable) {
      EXPECT_EQ(text(c.number, 4), fixtext::pad(fixtext::pad("X" + std::to_string(c.number), c.width), 4))
          << c.number;
    }
  }
  for (const IntegerCase& c : kIntegers) {
    if (c.settable) {
      EXPECT_EQ(integer(c.number), -1000 - c.number) << c.number;
    }
  }
  for (const RealCase& c : kReals)
    EXPECT_FLOAT_EQ(real(c.number), -0.5F * static_cast<float>(c.number)) << c.number;
  EXPECT_FLOAT_EQ(GETTOL(), -100.5F);

  set_program_defaults();
  expect_defaults(false);
  EXPECT_EQ(integer(kPlotFileOpen), -1000 - kPlotFileOpen);

  reset_params();
  expect_defaults(true);
}

// Each text keeps exactly its width: a longer text is cut to it, a shorter one replaces the whole
// old value, and the caller's field gets the value cut or blank-padded to the field's length.
TEST_F(Params, TextsKeepTheirWidth) {
  EXPECT_EQ(text(1, 10), "KORVAL    ");
  EXPECT_EQ(text(1, 3), "KOR");
  EXPECT_EQ(text(1, 0), "");
  PUTC(1, "PROGRAMNAME");
  EXPECT_EQ(text(1, 10), "PROGRA    ");

  for (const TextCase& c : kTexts) {
    if (!c.settable) continue;
    SCOPED_TRACE(c.number);
    PUTC(c.number, std::string(300, 'Z'));
    EXPECT_EQ(text(c.number, 300), std::string(c.width, 'Z') + fixtext::blanks(300 - c.width));
    PUTC(c.number, "A");
    EXPECT_EQ(text(c.number, 300), fixtext::pad("A", 300));
  }
}

// Dispatches one getter or setter by its routine name.
void call(std::string_view routine, int number) {
  std::string field;
  int value = 0;
  float real = 0.0F;
  if (routine == "GETC") GETC(number, field, 6);
  if (routine == "PUTC") PUTC(number, "ABC");
  if (routine == "GETI") GETI(number, value);
  if (routine == "PUTI") PUTI(number, 7);
  if (routine == "GETR") GETR(number, real);
  if (routine == "PUTR") PUTR(number, 1.0F);
}

// A number a routine does not take: message -1 with the table's name and the number, then the
// system error of that routine.
TEST_F(Params, NumbersOutsideARoutinesSetStop) {
  struct Case {
    std::string_view routine;
    int number;
    std::string_view table;
  };
  const Case cases[] = {
      {"GETC", 0, "LSTR"},   {"GETC", 2, "LSTR"},   {"GETC", 11, "LSTR"},  {"GETC", 27, "LSTR"},
      {"GETC", 38, "LSTR"},  {"GETC", 90, "LSTR"},  {"GETC", 93, "LSTR"},  {"GETC", 101, "LSTR"},
      {"PUTC", 3, "LSTR"},   {"PUTC", 19, "LSTR"},  {"PUTC", 18, "LSTR"},  {"PUTC", -1, "LSTR"},
      {"GETI", 100, "LINT"}, {"GETI", 112, "LINT"}, {"GETI", 135, "LINT"}, {"GETI", 141, "LINT"},
      {"GETI", 154, "LINT"}, {"GETI", 160, "LINT"}, {"GETI", 1, "LINT"},   {"PUTI", 101, "LINT"},
      {"PUTI", 107, "LINT"}, {"PUTI", 109, "LINT"}, {"PUTI", 134, "LINT"}, {"PUTI", 136, "LINT"},
      {"PUTI", 149, "LINT"}, {"PUTI", 160, "LINT"}, {"GETR", 200, "LREA"}, {"GETR", 205, "LREA"},
      {"GETR", 208, "LREA"}, {"GETR", 222, "LREA"}, {"PUTR", 206, "LREA"}, {"PUTR", 222, "LREA"},
      {"PUTR", 101, "LREA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " " + std::to_string(c.number));
    std::string expected = "SYSTEM ERROR IN ROUTINE: " + std::string(c.routine) + " .*ILLEGAL VALUE OF " +
                           std::string(c.table) + " *= +" + std::to_string(c.number) + "\n";
    EXPECT_EXIT(call(c.routine, c.number), ::testing::ExitedWithCode(1), expected);
  }
}

std::string_view registered_version;
std::string_view registered_date;

void test_version(std::string& program, std::string& description, std::string& version, std::string& field4,
                  std::string& field5, std::string& date) {
  fixtext::put(program, "TESTPROG");
  fixtext::blank(description);
  fixtext::put(version, registered_version);
  fixtext::blank(field4);
  fixtext::blank(field5);
  fixtext::put(date, registered_date);
}

// A library's version record, registered after the program's.
void library_version(std::string& program, std::string& description, std::string& version, std::string& field4,
                     std::string& field5, std::string& date) {
  fixtext::put(program, "TESTLIB");
  fixtext::blank(description);
  fixtext::put(version, "9.9");
  fixtext::blank(field4);
  fixtext::blank(field5);
  fixtext::put(date, "31-DEC-1999");
}

// Version and date come from the record registered first ("VERSION_0"), not a later library's,
// cut or padded to 7 and 11 characters, at the time the defaults are set; the load state has them
// blank.
TEST_F(Params, VersionAndDateComeFromTheProgramsVersionRecord) {
  registered_version = "12.34-567";
  registered_date = "13-MAY-2014 12:00";
  REGVRS(test_version);
  REGVRS(library_version);
  EXPECT_EQ(text(25, 9), fixtext::blanks(9));
  set_program_defaults();
  EXPECT_EQ(text(25, 9), "12.34-5  ");
  EXPECT_EQ(text(26, 12), "13-MAY-2014 ");

  registered_version = "7.5";
  registered_date = "1-JAN-2000";
  set_program_defaults();
  EXPECT_EQ(text(25, 7), "7.5    ");
  EXPECT_EQ(text(26, 11), "1-JAN-2000 ");

  reset_params();
  EXPECT_EQ(text(25, 7), fixtext::blanks(7));
  EXPECT_EQ(text(26, 11), fixtext::blanks(11));
}

int display_default = 0;
int display_default_device() {
  return display_default;
}

// The display device is asked of the source when the defaults are set, device 0 without one; the
// reset forgets the source.
TEST_F(Params, DisplayDeviceComesFromTheSourceWhenDefaultsAreSet) {
  display_default = 7;
  set_display_default_source(display_default_device);
  EXPECT_EQ(integer(110), 0);
  set_program_defaults();
  EXPECT_EQ(integer(110), 7);
  display_default = 3;
  EXPECT_EQ(integer(110), 7);
  set_program_defaults();
  EXPECT_EQ(integer(110), 3);

  set_display_default_source(nullptr);
  set_program_defaults();
  EXPECT_EQ(integer(110), 0);

  set_display_default_source(display_default_device);
  reset_params();
  set_program_defaults();
  EXPECT_EQ(integer(110), 0);
}

// Setting the defaults clears the colour-superelements and instance-found flags of the display mode
// and leaves the rest.
TEST_F(Params, DefaultsClearTheDisplayModeFlags) {
  DisplayModeState& mode = display_mode_state();
  mode.colour_superelements = true;
  mode.instance_found = true;
  mode.active_case = 7;
  set_program_defaults();
  EXPECT_FALSE(mode.colour_superelements);
  EXPECT_FALSE(mode.instance_found);
  EXPECT_EQ(mode.active_case, 7);
  reset_model_display();
}

}  // namespace
}  // namespace korval
