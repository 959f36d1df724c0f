// Paged print output (module OKTENA).
//
// Pages printed lines either into a print file (a formatted file open on a
// unit of support/units.h, written one record per line) or into the print
// window (shell/textwin.h). Callers set the page layout and up to three
// headings, then write lines; the module starts new pages when lines do not
// fit, writes the form feed and the headings, and counts lines.
//
// Layout at start (INIPRT): unit 6, 60 lines per page, 132 characters per
// line, one line feed per written line, clear-after-write on, mode 2. Lines
// used start at 100000, so the first write begins a page. The argument
// PRINT-PAGESIZE sets the lines per page (below 1: 100000, one endless
// page; a value that is not a whole number is ignored); PRINT-FORMFEED
// "FORTRAN" (any case) makes page starts a record holding '1' instead of the
// form-feed character (ASCII 12). Until INIPRT or INIUNI no unit is set and
// every other routine is an illegal use.
//
// Mode 3 lifts the 132-character limit of the line width (headings are then
// laid out in 131 columns and lines are not cut at 131); the module starts
// in mode 2 and has no routine that changes it.
//
// A page changes (CHGPAG(n), and before a line when the page is full) unless
// n lines times the line feeds plus the lines used stay below the lines per
// page; n = 0 always changes it. A written line counts one line and each
// further line feed a one-blank record (or line in the window) of its own.
// Lines of a text are counted by its length without trailing blanks; the
// record is one blank and the text cut to the width (and to 131 characters
// outside mode 3).
//
// Headings:
//   main heading   up to 5 lines; text from column 36 holding c - 50
//                  characters (c = line width, 131 in mode 3); the first line
//                  carries "DATE: " (column 1), "TIME: " (column 19) and
//                  "PAGE:" with the page number right-justified in 6 columns
//                  ending one column before c; today's date (dd-MMM-yyyy,
//                  column 7) and time (hh:mm:ss, column 25) are put in at
//                  each page start. On a 79-column page the text starts at
//                  column 19 with 48 characters, there are no "DATE: " and
//                  "TIME: " and only the date is put in (the time's columns
//                  belong to the text there).
//   sub heading    up to 5 lines; from column 36 with c - 54 characters (19
//                  and 44 on 79 columns); the last line ends with
//                  "SUB PAGE:" and the sub-page number.
//   table heading  up to 15 lines, each at most the line width; repeated at
//                  the top of every page, on paper and in the print window.
// A page start writes the form-feed record, then (when set) the main heading
// with today's date and time and the page number counted up, the sub heading
// with its sub-page number counted up, and the table heading; each heading
// record is one blank followed by the line's first c characters.
//
// Each heading routine blanks the heading first; a count of 0 (or below)
// removes it. Setting a main heading restarts the page count, a sub heading
// the sub-page count.
//
// A line longer than the width is preceded by a warning block of five
// records (after CHGPAG(5): three empty records, "  ***WARNING*** FROM PRINT
// MODULE. " and " NEXT LINE HAS nnnn CHARACTERS - TRUNCATED TOnnnn") and
// written cut. In the print window (CHGSCR, WRSCR; lines go through
// WritePrintWindow of shell/entry.h, trimmed, at least one character) there
// is no form feed and no main or sub heading, only the table heading at the
// top of each screen page; a line longer than the width always starts a new
// screen page, shows "** Print WARNING: Next line truncated" and counts five
// lines. Once the user has stopped the print window its lines are dropped,
// but the module goes on counting them.
//
// Every illegal use ends the program through PRTILL (support/stops.h) with
// the routine's name, the text and a number:
//   "IMPERMISSIBLE FORTRAN UNIT NO."       no unit set, or INIUNI outside 1-99 (the unit)
//   "PAGE SIZE LESS THAN HEADING SIZE"     INIPAG: lines per page not above the heading size (the
//                                          lines per page); a heading: the new heading size not
//                                          below the lines per page (the new size)
//   "TOO MANY CHARACTERS PER LINE"         INIPAG: width above 132 outside mode 3 (the width)
//   "IMPERMISSIBLE NO. OF LINFEEDS"        INIPAG: below 1, or not below lines per page less
//                                          heading size (the line feeds)
//   "TOO MANY LINES IN MAIN HEADING"       more than 5 (the count); "... SUB HEADING" 5,
//                                          "... TABLE HEADING" 15
//   "MAIN HEADING LINE TOO LONG", "SUB HEADING LINE IS TOO LONG", "TABLE HEADING LINE TOO LONG"
//                                          a line longer than its room (its length)
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korval {

// Sets the start-up layout and reads PRINT-PAGESIZE and PRINT-FORMFEED from the stored arguments.
void INIPRT();

// Sets the lines per page, the line width, the line feeds per written line and the clear flag (lowest bit).
void INIPAG(int lines_per_page, int width, int line_feeds, int clear_flag);

// Sets the print unit (1 to 99).
void INIUNI(int unit);

// Sets the main heading to the first count lines (0: none); the page number restarts at 0.
void MAIHDG(std::span<const std::string> lines, int count);

// Sets the sub heading to the first count lines (0: none); the sub-page number restarts at 0.
void SUBHDG(std::span<const std::string> lines, int count);

// Sets the table heading to the first count lines (0: none).
void TABHDG(std::span<const std::string> lines, int count);

// Starts a new page on the print unit unless n more lines still fit; n = 0 always starts one.
void CHGPAG(int n);

// As CHGPAG, for the print window (no form feed, only the table heading).
void CHGSCR(int n);

// Writes one line to the print unit; with the clear flag the caller's text is blanked.
void WRLINE(std::string& text);

// Writes one line to the print window; with the clear flag the caller's text is blanked.
void WRSCR(std::string& text);

// Lines used on the current page.
int PRTLIN();

// Lines per page.
int PRTPSZ();

// The module's version record: OKTENA, "TAVEX low-level print module", "5.3-04".
void VRSPRT(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

// Returns the module to its load state (no unit set; INIPRT not yet called).
void reset_print();

}  // namespace korval
