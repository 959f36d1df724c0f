// Print destination of the listings: the print module's page set up for the
// print window or for the print file, as PRINT and the listing of INCLUDE's
// check need it before they call a listing.
//
// Screen: the terminal's output unit (program parameter 102), pages of
// parameter 137 lines (24) of parameter 138 characters (79). Print file:
// prefix (parameter 4) + name (5) + "PRINT" (6) + extension (13, ".LIS") on
// the print unit (120), pages of parameter 139 lines (60) of parameter 140
// characters (131) with the main heading "PROGRAM: " + program name (1),
// version (25) and date (26). The set-up removes the headings of an earlier
// listing; each listing then sets its own sub and table heading.
#pragma once

namespace korval {

// Sets up the page of the print window (screen true) or of the print file, which must be open;
// returns the page length that the listings take as their argument.
int set_up_print_page(bool screen);

// Sets the print file's main heading: the program line and, for a type above 0, a second line
// "SUPER ELEMENT TYPE: " with the type in columns 21-28 (PRINT ALL names each superelement so).
// The page count restarts.
void set_file_heading(int type);

// Opens the print file; false after message -5 when it does not open.
bool open_print_file();

// Closes the print file.
void close_print_file();

}  // namespace korval
