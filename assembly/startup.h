// The assembly program's start-up: the registration of every module's version
// routine and the program's own version record.
//
// KRVREG registers, in this order, so that they are named "VERSION_0" to
// "VERSION_13": KORVAL, RANKO, BELTUR, VIMO, HARPEN, TOGRIM, SULVAN, OKTENA,
// NUMBRA, QUIRNA, PELDOR, KARVIN, MOSKEL, FALDOR. A module that is not part of
// this build yet is registered under its number with a record that holds only
// its name.
#pragma once

#include <string>
#include <string_view>

namespace korval {

// Clears the wind-up flag and registers the version routine of every module in the fixed order.
void KRVREG();

// The program's version record: "KORVAL", "Preprocessor for Assembly of Super Elements", "7.5-01",
// two blank fields and the build date as 13-MAY-2014; each text is cut or padded to its field.
void KRVVER(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

}  // namespace korval
