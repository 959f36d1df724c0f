// The printer layer: the window layer's drawing on the pages of the default
// printer, the "device" value of section [windows] of win.ini (name, driver,
// port). A page is A4 portrait at 150 dpi, 1240 x 1754 pixels, with margins
// of 1 mm, colour 0 white and 1 black. Device points (pixels, y up) reach the
// page through the orientation: 0 as the page lies, 1 turned a quarter
// (landscape on a page wider than high), -1 the axes exchanged.
//
// Each document is one page, written when it ends as KOLP-Printer-NNN.png in
// the working folder (NNN from 001, the first name that does not exist).
// With port "lpr" the file is then handed to the spooler by the argument
// vector {"lpr", "-P", name, "--", file}, never through a shell, and only
// when the name is made of letters, digits, '.', '_' and '-'. A file that
// cannot be written whole, a spooler that cannot start or fails, and a name
// that is not handed over are warnings in the message window that name the
// file; the file stays.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/raster.h"

namespace korval {

// What PrOpen answers: the drawable width and height in pixels, the width in mm less 2, the
// colour count - 1 twice, and the orientation it chose.
struct PrPage {
  int width = 0, height = 0, width_mm = 0, highest_colour = 0, highest_again = 0, orientation = 0;
};

// Clears the printer targets (the handles of options 14 and 15 have no use here).
void PrInit(long parent, long instance);

// Opens the default printer with the colour option and the orientation option (1 landscape on a
// page wider than high, 2 on a page higher than wide); status -1 when no printer is named.
void PrOpen(int colour_option, int orientation_option, PrPage& page, int& status);

// Ends the open page (when anything was drawn) and the job.
void PrEndJob();

// Ends the page and its document when anything was drawn on it, and starts the next.
void PrNewPage();

// Drawing, as the window layer's twins: a polyline (width in pixels before the pen-width factor),
// a filled polygon, a row of pixels, colour-table entries, a text (escapement in tenths of a degree
// as the picture has it: the orientation turns it).
void PrPolyline(std::span<const platform::Pixel> points, int colour, int line_type, int width);
void PrFillPolygon(std::span<const platform::Pixel> points, int colour);
void PrPixelRow(int x, int y, std::span<const int> colours);
void PrSetColours(int first, std::span<const std::int32_t> triples, int count);
int PrText(std::span<const int> codes, int x, int y, int colour, int height, int escapement, bool italic,
           int alignment);

// The page in hand, and the files written so far (tests).
const platform::Raster& pr_page();
const platform::Palette& pr_palette();
const std::vector<std::string>& pr_documents();

// The layer back to its start state (tests).
void reset_prlayer();

}  // namespace korval
