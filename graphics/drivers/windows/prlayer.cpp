/*
 * Draws on a single in-memory page and turns each used page into one numbered PNG file, which may
 * go on to lpr. All calls share the record P: PrOpen sets up its page, colours and placement, the
 * drawing calls map device points through the placement and set P.drawn, and PrNewPage and
 * PrEndJob write the page only when that flag is set. PrOpen must succeed before anything is
 * drawn, since it alone creates the page at its full size.
 */
#include "graphics/drivers/windows/prlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "graphics/drivers/windows/gwdraw.h"
#include "platform/png.h"
#include "platform/spawn.h"
#include "platform/windows.h"
#include "shell/entry.h"

namespace korval {

using platform::Pixel;

namespace {

constexpr int kPageWidth = 1240, kPageHeight = 1754;  // A4 at 150 dpi
constexpr double kPageWidthMm = 210.0, kPageHeightMm = 297.0;

// The printer layer's record.
struct Printer {
  std::optional<platform::PrinterName> printer;
  platform::Raster page;
  ColourTable colours;
  Placement placement;
  int factor = 1;        // pen-width factor
  bool drawn = false;    // something was drawn on the page
  std::vector<std::string> documents;
  platform::FillSpace fill;
  std::vector<Pixel> pixels;
};

Printer P;

// The result views P.pixels, so it holds only until the next call, which overwrites that buffer.
std::span<const Pixel> placed(std::span<const Pixel> points) {
  P.pixels.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) P.pixels[i] = P.placement.map(points[i].x, points[i].y);
  return P.pixels;
}

// A name the spooler may be given.
bool safe_name(const std::string& name) {
  // The parameter is unsigned char because std::isalnum is undefined for the negative values a
  // plain char may hold.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '.' || c == '_' || c == '-';
  });
}

// A printing warning: in the message window, or on standard error when there is none (a run
// without windows), so that a lost page is never unseen.
void warn(const std::string& text) {
  int exists = 0;
  MessageWindowExists(exists);
  if (exists != 0)
    WriteMessageWindow(text);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Writes the page as the next document and hands it to the spooler when the port says so.
void print_page() {
  std::string path;
  // The lowest free number wins: with 001 and 003 in the folder the page becomes 002. With all 999
  // taken, path stays empty and the page is given up with a warning.
  for (int n = 1; n < 1000 && path.empty(); ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "KOLP-Printer-%03d.png", n);
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) path = name;
  }
  if (path.empty() ||
      !platform::write_png(path, P.page, P.page.width(), P.page.height(), P.colours.palette)) {
    warn("Printer: the page could not be written whole to " + (path.empty() ? "KOLP-Printer-NNN.png" : path));
    return;
  }
  P.documents.push_back(path);
  if (!P.printer || P.printer->port != "lpr") return;
  if (!safe_name(P.printer->device)) {
    warn("Printer: " + path + " is not handed to lpr: the printer name \"" + P.printer->device +
                       "\" is not a plain name");
    return;
  }
  const int status = platform::run_and_wait({"lpr", "-P", P.printer->device, "--", path});
  if (status != 0)
    warn("Printer: lpr " + std::string(status < 0 ? "could not start" : "failed") + " for " + path +
                       "; the file stays");
}

void drawn() {
  P.drawn = true;
}

}  // namespace

void PrInit(long /*parent*/, long /*instance*/) {
  P.drawn = false;
}

void PrOpen(int colour_option, int orientation_option, PrPage& page, int& status) {
  page = PrPage{};
  P.printer = platform::default_printer();
  if (!P.printer) {
    status = -1;
    return;
  }
  status = 0;
  const double ppmm = kPageWidth / kPageWidthMm;
  const int m = static_cast<int>(std::lround(ppmm));
  // At 1240 / 210 = 5.9 pixels per mm this comes to about 0.89, cut to 0 and raised to 1, so pens
  // keep their width in pixels.
  P.factor = std::max(static_cast<int>(ppmm / 10.0 * 1.5), 1);
  const bool wide = kPageWidthMm > kPageHeightMm;
  int orientation = 0;
  if (orientation_option == 1 && wide) orientation = 1;
  if (orientation_option == 2 && !wide) orientation = -1;
  P.placement = {orientation, kPageWidth, kPageHeight, m, m};
  const bool turned = orientation != 0;
  page.orientation = orientation;
  // A margin of m = 6 pixels comes off each side: 1228 x 1742 with orientation 0, 1742 x 1228 with
  // -1.
  page.width = (turned ? kPageHeight : kPageWidth) - 2 * m;
  page.height = (turned ? kPageWidth : kPageHeight) - 2 * m;
  page.width_mm = static_cast<int>(turned ? kPageHeightMm : kPageWidthMm) - 2;
  int colours = 256;
  if (colour_option > 0) colours = std::min(colour_option + 1, 256);
  // Option 1 means 2 colours and joins the negative options here; option 2 gives 3 colours and
  // option 0 the full 256.
  const bool two = colour_option < 0 || colours < 3;
  if (two) colours = 2;
  P.colours.start({255, 255, 255}, {0, 0, 0}, !two);
  page.highest_colour = page.highest_again = colours - 1;
  P.page = platform::Raster(kPageWidth, kPageHeight, 0);
  P.drawn = false;
}

void PrEndJob() {
  if (P.drawn) print_page();
  P.drawn = false;
  P.page = platform::Raster();
}

// A page without drawing is simply used on, so repeated calls leave no blank documents. Placement
// and colour table carry over to the new page.
void PrNewPage() {
  if (!P.drawn) return;
  print_page();
  P.page.fill(P.colours.resolve(0, false));
  P.drawn = false;
}

void PrPolyline(std::span<const Pixel> points, int colour, int line_type, int width) {
  platform::draw_polyline(P.page, placed(points), pen_of(line_type, std::max(width, 1) * P.factor, P.colours.resolve(colour)));
  drawn();
}

void PrFillPolygon(std::span<const Pixel> points, int colour) {
  platform::fill_polygon(P.page, placed(points), P.colours.resolve(colour), P.fill);
  drawn();
}

void PrPixelRow(int x, int y, std::span<const int> colours) {
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Each pixel is mapped on its own, because with exchanged axes a device row runs along a page
    // column.
    const Pixel p = P.placement.map(x + static_cast<int>(i), y);
    P.page.put(p.x, p.y, P.colours.resolve(colours[i]));
  }
  drawn();
}

void PrSetColours(int first, std::span<const std::int32_t> triples, int count) {
  // The file gets the palette as it stands when print_page runs, not as it stood when the pixels
  // were drawn.
  P.colours.set_triples(first, triples, count);
}

int PrText(std::span<const int> codes, int x, int y, int colour, int height, int escapement, bool italic,
           int alignment) {
  TextSpec spec;
  spec.start = P.placement.map(x, y);
  spec.height = height;
  // The page's quarter turn is added in tenths of a degree: with orientation -1 a text at 300 is
  // drawn at -600.
  spec.escapement = escapement + 900 * P.placement.orientation;
  spec.italic = italic;
  spec.alignment = alignment;
  spec.index = P.colours.resolve(colour);
  drawn();
  return draw_text(P.page, codes, spec);
}

const platform::Raster& pr_page() {
  return P.page;
}

const platform::Palette& pr_palette() {
  return P.colours.palette;
}

const std::vector<std::string>& pr_documents() {
  return P.documents;
}

void reset_prlayer() {
  P = Printer{};
}

}  // namespace korval
