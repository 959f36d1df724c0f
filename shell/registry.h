// Named calls and version routines.
//
// A routine can be registered under a name and later called by that name, so
// that one module reaches a routine of another that it does not link against:
// the version routine of every module ("VERSION_0", "VERSION_1", ...), the
// help-menu callbacks ("HELP MENU " + topic) and the picture module's redraw
// callback "VIMO-REDRAW". The registry lives in the shell's state record
// (shell/shellstate.h); entries keep their registration order.
//
// A name is looked up in registration order; an entry answers when its name
// equals the requested one, or when both names, cut to 95 characters and
// turned to upper case, are equal. The first such entry wins. Trailing blanks
// of a requested or registered name do not count.
//
// A routine is registered in one of five call forms. Each call routine below
// calls only the form it is made for: a routine registered in another form is
// treated as no such routine (the call status becomes 1 and nothing is
// called), and so is an entry registered with a null routine.
//
// The version-call module MOSKEL adds the version record: six blank-padded
// fields (P name 20, S description 255, V version 20, I and R further texts of
// 20 and 100 that every module leaves blank, D build date 20 as "13-MAY-2014")
// and the call status of the last call by name (0 called, 1 no such routine).
// Statuses are the shell's (shell/shellstate.h).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korval {

// A routine called without arguments.
using PlainRoutine = void (*)();
// A routine called with one text (a field, whose size() is its width).
using TextRoutine = void (*)(std::string& text);
// A routine called with two texts.
using TextPairRoutine = void (*)(std::string& text, std::string& second);
// A routine called with three texts.
using TextTripleRoutine = void (*)(std::string& text, std::string& second, std::string& third);
// A version routine: fills the six fields of its module's version record.
using VersionRoutine = void (*)(std::string& program, std::string& description, std::string& version,
                                std::string& field4, std::string& field5, std::string& date);

// A routine in one of its call forms.
using NamedRoutine =
    std::variant<PlainRoutine, TextRoutine, TextPairRoutine, TextTripleRoutine, VersionRoutine>;

// Widths of the version record's fields, in the order P, S, V, I, R, D.
inline constexpr std::array<std::size_t, 6> kVersionFieldWidths = {20, 255, 20, 20, 100, 20};
// Letters that select the version record's fields in GETVRS.
inline constexpr std::string_view kVersionFieldLetters = "PSVIRD";

// Registers routine under name (trailing blanks dropped); a name already registered gets the new
// routine in place. status 0 registered, 1 the name is empty.
void RegisterRoutine(NamedRoutine routine, std::string_view name, int& status);

// The routine registered under name into routine (a null PlainRoutine when none); status 0 or 1.
void GetRoutine(std::string_view name, NamedRoutine& routine, int& status);

// Calls the routine registered under name without arguments; sets the call status.
void CallRoutine(std::string_view name);

// Calls the routine registered under name with one text; sets the call status.
void CALNM1(std::string_view name, std::string& text);

// Calls the routine registered under name with two texts; sets the call status.
void CALNM2(std::string_view name, std::string& text, std::string& second);

// Calls the routine registered under name with three texts; sets the call status.
void CALNM3(std::string_view name, std::string& text, std::string& second, std::string& third);

// Calls the version routine registered under name with six texts; when there is none, blanks the six
// texts. Sets the call status.
void CALNM6(std::string_view name, std::string& t1, std::string& t2, std::string& t3, std::string& t4,
            std::string& t5, std::string& t6);

// operation 1 returns the call status in status; operation 2 sets the call status from status.
void CALSTA(int operation, int& status);

// Registers a version routine under "VERSION_" + the count of version routines registered so far.
void REGVRS(VersionRoutine routine);

// The field chosen by the first letter of field (P, S, V, I, R, D; "Version" selects V) of the
// version record of the routine registered under name, into text; blanks when name is not
// registered; "Error in GETVRS" for any other letter.
void GETVRS(std::string_view name, std::string_view field, std::string& text);

// GETVRS into a 255-character text, trimmed; none when name is not registered.
std::optional<std::string> GetVersionField(std::string_view field, std::string_view name);

// Fills a version record: name, description and version as given, the two further fields blank,
// and the date from a build date written "May 13 2014" (or "May  3 2014") as "13-MAY-2014".
void FillVersionRecord(std::string& program, std::string& description, std::string& version,
                       std::string& field4, std::string& field5, std::string& date, std::string_view name,
                       std::string_view module_description, std::string_view module_version,
                       std::string_view build_date);

// MOSKEL's own version routine.
void VRSMSK(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

// Returns the registry and MOSKEL to their start state: no entries, call status 0, no version
// routines counted.
void ResetRegistry();

}  // namespace korval
