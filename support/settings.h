// Site settings, named parameters and the facts of the system the program runs on.
//
// The settings file is read once at start-up into up to 1,999 lines of 70
// characters (longer lines are cut at 70, a carriage return before the line
// end is dropped, a missing file gives no lines). The file is the one named by
// the environment variable KORVAL_SETTINGS, else "tavex.set" in the family's
// home directory. A line is a key line (key from column 1, blanks, values
// separated by blanks), a continuation line (it begins with a blank and holds
// further values of the key line above it) or a tail line (key, ':', text).
// Keys and values are compared exactly; a value "," stands for an empty value.
//
// The named parameters are up to 100 names of 90 characters with values of 90
// characters, through which start-up steps pass texts to later steps.
//
// The system facts (computer, user, processor, operating system, machine id,
// batch mode) are asked once, at their first use, and kept for the run.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korval {

// Loads the settings file named by KORVAL_SETTINGS, else the family home's
// tavex.set (start-up); returns the number of lines kept.
int load_settings();

// Loads the settings from the file at path, replacing the lines kept so far;
// returns the number of lines kept (0 for a missing file).
int load_settings_file(std::string_view path);

// Settings lookup of key by op "GET", "IDENTS" or "GET-TAIL" into the fields
// (each keeps its width); every field left blank receives ","; returns the count of values.
int CFGGET(std::string_view op, std::string_view key, std::span<std::string> fields);

// Named parameter: op "PUT" stores value under name, "GET" copies it into value (blank when unknown).
void NAMPAR(std::string_view op, std::string_view name, std::string& value);

// Memory size for purpose (may be blank) from the MSIZE settings; 0 when none applies.
int GETMSZ(std::string_view purpose);

// True when the first value of the LETTER-CASE setting is "UPPER".
bool LETCAS();

// System identification, found at the first call and kept: installation text,
// processor text and operating-system text (50 characters each, cut to the
// fields), machine id and letter-case flag.
void SYSIDN(std::string& installation, std::string& processor, std::string& os, int& machine_id,
            bool& letter_case);

// The computer name, cut to the field.
void CMPNAM(std::string& field);

// The user name (at most 20 characters), cut to the field.
void USRNAM(std::string& field);

// The account text: always blank.
void ACCNAM(std::string& field);

// True when the command-line option RUN-MODE, upper-cased, is "BATCH".
bool BATCHM();

// Start-up step: stores the joined INSTALLATION values as named parameter INSTALLATION.
void INSTPR();

// Returns the module to its start state: no settings lines, no named
// parameters, no system facts kept.
void reset_settings();

}  // namespace korval
