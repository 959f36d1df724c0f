// Identification of the program and the run.
//
// The stored program name that other modules ask for (the settings lookup,
// the message log, the banner); the four identification lines that head the
// program's text files; the start-up opens of the message log and of the
// input file; the banner page that identifies the program, the run and the
// computer; and the utility module's version record.
//
// Identification lines: at least 72 characters, each in three columns: a
// label from column 9 (10 characters), a value in columns 19-38, a label from
// column 39 (14 characters), a value in columns 53-72; columns 1-8 blank.
//   1  DATE:      dd-MMM-yyyy            TIME:          hh:mm:ss
//   2  PROGRAM:   TAVEX <program>        VERSION:       <version> <date>
//   3  COMPUTER:  <processor> <system>   INSTALLATION:  <installation, 16>
//   4  USER:      <user>                 ACCOUNT:       <account>
// The lines are upper case.
//
// Banner styles: "NONE" prints nothing; "SHORT" and "SHORT/SMALL" a narrow
// page (79 columns) without page eject, "NARROW" and "NARROW/SMALL" with one;
// "LONG" and "WIDE" a wide page (131 columns) with page eject and the program
// name in block letters; any other word is "LONG" in batch mode, else
// "SHORT". The small styles show the family name spaced out instead of in
// block letters. A page eject is a "1" in column 1 of the first line; column
// 1 of every other line stays blank (the print file's carriage control).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korval {

// Width of the stored program name.
inline constexpr std::size_t kProgramNameWidth = 20;

// Number and least width of the identification lines.
inline constexpr int kIdentLineCount = 4;
inline constexpr int kIdentLineWidth = 72;

// Program-name store: an op beginning with P or p stores name (cut to 20; a
// blank name is ignored), any other op copies the stored name into the field.
void PRGNAM(std::string_view op, std::string& name);

// Each of the first count lines becomes a field of width characters; with 4 lines or more and width 72
// or more the first four are filled with the identification lines, else they are only blanked.
void IDLINS(std::string_view program, std::string_view version, std::string_view date, int count,
            std::span<std::string> lines, int width);

// Opens the message log on unit by the named parameter OUTNAME: blank: program + ".MLG" as a new print
// file; "NOOPEN": nothing; else that file unless it is open already. A failed open shows the Error box
// "Error opening " + the name (and, unless in batch mode, a box with the I/O status text) and stops
// the program with status 1.
void OPNMLG(std::string_view program, int unit);

// Opens the file of the named parameter INPNAME (when not blank) on unit for reading; a failed open
// stops as for OPNMLG.
void OPNINP(std::string_view program, int unit);

// Writes the banner page of the style to unit: family logo, program name, title (up to 255
// characters: 1-80 and 81-160 in the frame, 161-255 in place of the notice line), the run's facts,
// the special notes, the notice line and the LOCAL-ADDRESSES setting. The frame always fits the
// page: a title piece wider than the frame's inside (69 columns narrow, 121 wide) is wrapped onto
// further lines at a blank, and the program name in block letters stops at that width.
void BANNER(int unit, std::string_view program, std::string_view title, std::string_view version,
            std::string_view update, std::string_view notes, std::string_view release_date,
            std::string_view style);

// The lines BANNER writes (none for the style NONE), for a destination that is not a unit.
std::vector<std::string> banner_lines(std::string_view program, std::string_view title,
                                      std::string_view version, std::string_view update,
                                      std::string_view notes, std::string_view release_date,
                                      std::string_view style);

// The utility module's version record: PELDOR, "Utility module", "8.2-02", date 13-MAY-2014.
void VRSUTL(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

// The file name OPNMLG last opened the message log on (blank when none).
std::string message_log_name();

// Returns the module to its start state: blank program name, no message-log name.
void reset_ident();

}  // namespace korval
