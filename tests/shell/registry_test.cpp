/*
 * Exercises the table of named routines and the version records built on it. Small routines that
 * count calls or copy text are registered under a name and then called through the entry point for
 * their number of arguments; as those calls return nothing, each outcome is read afterwards
 * through CALSTA. Version routines use the same table under numbered names and are read back one
 * field at a time. Table and status are shared, so the fixture resets the registry before and
 * after each test.
 */
#include "shell/registry.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/shellstate.h"
#include "support/fixtext.h"

using namespace korval;

namespace {

// Shared by the routines below, because a registered routine is a plain function and cannot hold a
// test's state. SetUp clears them.
int redraw_calls = 0;
int other_calls = 0;
std::string last_text;

void Redraw() {
  ++redraw_calls;
}
void OtherRedraw() {
  ++other_calls;
}
void TakeText(std::string& text) {
  last_text = std::string(fixtext::trim(text));
}
void FillSecond(std::string& text, std::string& second) {
  // Copies into the caller's fixed field without changing its width: HELLO put into three
  // characters leaves HEL.
  fixtext::put(second, fixtext::trim(text));
}

void VersionA(std::string& p, std::string& s, std::string& v, std::string& i, std::string& r,
              std::string& d) {
  // The blank-padded day is deliberate test input: "May  3 2014" has to come back as 03-MAY-2014.
  FillVersionRecord(p, s, v, i, r, d, "ALPHA", "First module", "7.5-01", "May  3 2014");
}
void VersionB(std::string& p, std::string& s, std::string& v, std::string& i, std::string& r,
              std::string& d) {
  FillVersionRecord(p, s, v, i, r, d, "BETA", "Second module", "6.1-07", "Dec 31 1999");
}

int CallStatus() {
  int status = 99;
  // Code 1 reads the status of the last call, while code 2, used further down, stores one. The 99
  // shows up if nothing is read.
  CALSTA(1, status);
  return status;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRegistry();
    redraw_calls = other_calls = 0;
    last_text.clear();
  }
  void TearDown() override { ResetRegistry(); }

  static std::string Field(std::string_view name, std::string_view letter, std::size_t width = 255) {
    // Leftover 'x' characters would show that GETVRS did not fill the whole field.
    std::string text(width, 'x');
    GETVRS(name, letter, text);
    EXPECT_EQ(text.size(), width);
    return text;
  }
};

TEST_F(RegistryTest, LooksUpWithoutCaseAndReplacesInPlace) {
  int status = 99;
  // The trailing blanks are not part of the name; the entry is later found as VIMO-REDRAW.
  RegisterRoutine(PlainRoutine{Redraw}, "VIMO-REDRAW   ", status);
  EXPECT_EQ(status, kShellOk);
  RegisterRoutine(TextRoutine{TakeText}, "HELP MENU SUPPORT", status);

  CallRoutine("vimo-redraw");
  EXPECT_EQ(redraw_calls, 1);
  EXPECT_EQ(CallStatus(), kShellOk);

  // The same name in other letters takes over the existing entry, so the table stays at two and
  // Redraw is no longer reached.
  RegisterRoutine(PlainRoutine{OtherRedraw}, "Vimo-Redraw", status);
  EXPECT_EQ(status, kShellOk);
  ASSERT_EQ(shell_state().registry.size(), 2u);
  EXPECT_EQ(shell_state().registry[0].name, "VIMO-REDRAW");  // same entry, same place
  CallRoutine("VIMO-REDRAW");
  EXPECT_EQ(redraw_calls, 1);
  EXPECT_EQ(other_calls, 1);

  NamedRoutine found;
  GetRoutine("help menu support", found, status);
  EXPECT_EQ(status, kShellOk);
  // std::get throws if the entry holds another form, so this checks the form as well as the
  // address.
  EXPECT_EQ(std::get<TextRoutine>(found), &TakeText);
  GetRoutine("HELP MENU", found, status);  // no abbreviation
  EXPECT_EQ(status, kShellNotFound);

  // A blank name is refused and must leave the table as it was.
  RegisterRoutine(PlainRoutine{Redraw}, "    ", status);
  EXPECT_EQ(status, kShellNotFound);
  EXPECT_EQ(shell_state().registry.size(), 2u);
}

TEST_F(RegistryTest, NamesCompareOverTheirFirst95Characters) {
  int status = 99;
  // The two names differ only after position 95, so the second registration replaces the first.
  RegisterRoutine(PlainRoutine{Redraw}, std::string(95, 'A') + "FIRST", status);
  RegisterRoutine(PlainRoutine{OtherRedraw}, std::string(95, 'a') + "SECOND", status);
  EXPECT_EQ(shell_state().registry.size(), 1u);
  CallRoutine(std::string(95, 'A') + "ANYTHING");
  EXPECT_EQ(other_calls, 1);
  // One character short of the 95 compared, so it is a different name and not an abbreviation.
  CallRoutine(std::string(94, 'A'));
  EXPECT_EQ(CallStatus(), kShellNotFound);
}

TEST_F(RegistryTest, CallsMatchTheirForm) {
  int status = 99;
  RegisterRoutine(PlainRoutine{Redraw}, "PLAIN", status);
  RegisterRoutine(TextRoutine{TakeText}, "ONE", status);
  RegisterRoutine(TextPairRoutine{FillSecond}, "TWO", status);

  std::string text = "HELLO     ", second(3, ' '), third = "keep";
  CALNM1("one", text);
  EXPECT_EQ(CallStatus(), kShellOk);
  EXPECT_EQ(last_text, "HELLO");

  CALNM2("TWO", text, second);
  EXPECT_EQ(CallStatus(), kShellOk);
  EXPECT_EQ(second, "HEL");

  CALNM1("PLAIN", text);  // registered without arguments: not called
  EXPECT_EQ(CallStatus(), kShellNotFound);
  CallRoutine("ONE");
  EXPECT_EQ(CallStatus(), kShellNotFound);
  EXPECT_EQ(redraw_calls, 0);

  // With no such routine the texts stay as they are, unlike with CALNM6, which blanks them.
  CALNM3("VIMO-PRINT", text, second, third);
  EXPECT_EQ(CallStatus(), kShellNotFound);
  EXPECT_EQ(text, "HELLO     ");
  EXPECT_EQ(second, "HEL");
  EXPECT_EQ(third, "keep");

  RegisterRoutine(PlainRoutine{nullptr}, "NOTHING", status);  // a null routine is never called
  CallRoutine("NOTHING");
  EXPECT_EQ(CallStatus(), kShellNotFound);

  status = 7;
  // Stores 7 as the status, which the next read must return unchanged.
  CALSTA(2, status);
  EXPECT_EQ(CallStatus(), 7);
}

TEST_F(RegistryTest, Calnm6BlanksTheTextsOfAMissingRoutine) {
  std::string t[6] = {"a", "bb", "ccc", "dddd", "e", "ff"};
  CALNM6("VERSION_0", t[0], t[1], t[2], t[3], t[4], t[5]);
  EXPECT_EQ(CallStatus(), kShellNotFound);
  // Each text is blanked over its own length and keeps that length.
  const char* blanked[6] = {" ", "  ", "   ", "    ", " ", "  "};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i], blanked[i]);
}

TEST_F(RegistryTest, VersionRoutinesAreNumberedAndReadByLetter) {
  REGVRS(VRSMSK);
  // Even numbers get VersionA and odd ones VersionB, so VERSION_10 is ALPHA while VERSION_1 and
  // VERSION_11 are BETA. Going past 9 checks that two-digit numbers are kept apart from VERSION_1.
  for (int i = 1; i <= 11; ++i) REGVRS(i % 2 == 0 ? VersionA : VersionB);  // VERSION_1 .. VERSION_11

  EXPECT_EQ(fixtext::trim(Field("VERSION_0", "P")), "MOSKEL");
  EXPECT_TRUE(fixtext::is_blank(Field("VERSION_0", "S")));
  // Only the first letter of the request counts here, so the whole word works like "V".
  EXPECT_EQ(fixtext::trim(Field("VERSION_0", "Version")), "1.3-04");
  EXPECT_TRUE(fixtext::is_blank(Field("VERSION_0", "I")));
  EXPECT_TRUE(fixtext::is_blank(Field("VERSION_0", "R")));
  EXPECT_EQ(fixtext::trim(Field("VERSION_0", "D")), "13-MAY-2014");
  // An unknown letter is answered with a message in the field itself.
  EXPECT_EQ(fixtext::trim(Field("VERSION_0", "X")), "Error in GETVRS");

  EXPECT_EQ(fixtext::trim(Field("VERSION_1", "P")), "BETA");
  EXPECT_EQ(fixtext::trim(Field("VERSION_1", "D")), "31-DEC-1999");
  EXPECT_EQ(fixtext::trim(Field("VERSION_10", "P")), "ALPHA");
  EXPECT_EQ(fixtext::trim(Field("VERSION_10", "S")), "First module");
  EXPECT_EQ(fixtext::trim(Field("VERSION_10", "D")), "03-MAY-2014");
  EXPECT_EQ(fixtext::trim(Field("VERSION_11", "V")), "6.1-07");
  EXPECT_EQ(Field("VERSION_11", "P", 3), "BET");  // cut to the caller's field

  EXPECT_TRUE(fixtext::is_blank(Field("VERSION_12", "P")));
  EXPECT_EQ(CallStatus(), kShellNotFound);

  // Takes the field first and the routine name second, the reverse of GETVRS, and tells a missing
  // routine apart by returning no value.
  EXPECT_EQ(GetVersionField("Version", "VERSION_0"), "1.3-04");
  EXPECT_EQ(GetVersionField("Program", "VERSION_12"), std::nullopt);
}

TEST_F(RegistryTest, VersionFieldsOfARoutineInAnotherFormAreBlank) {
  int status = 99;
  // Occupies a version name with a routine that takes no arguments, so the lookup succeeds but the
  // form does not fit and the routine must not run.
  RegisterRoutine(PlainRoutine{Redraw}, "VERSION_0", status);
  EXPECT_TRUE(fixtext::is_blank(Field("VERSION_0", "P")));
  EXPECT_EQ(redraw_calls, 0);
  EXPECT_EQ(GetVersionField("P", "VERSION_0"), std::nullopt);
}

}  // namespace
