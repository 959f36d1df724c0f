/*
 * Draws the core's orders on printer pages through the Pr layer. The open reads the page size once
 * and fixes scale and capability reals from it, since the page does not change its size as a
 * window does. Drawing orders then turn points into pixels and pass them on with the colour that
 * effective_colour gives. A clear begins a new page, and the release ends the job. There is no
 * input beyond text measuring and sending out held-back output.
 */
#include "graphics/drivers/windows/dvwprn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "graphics/drivers/drvbase.h"
#include "graphics/drivers/windows/gwdraw.h"
#include "graphics/drivers/windows/prlayer.h"
#include "graphics/drivers/windows/wincommon.h"

namespace korval {

namespace {

using platform::Pixel;

class PrinterDriver final : public ProtocolDriver {
 protected:
  void open(DriverBlock& block) override;
  void release() override { PrEndJob(); }
  std::span<const std::int32_t> capability_words() override;
  std::span<const float> capability_reals() override { return reals_; }
  int highest_colour() const override { return page_.highest_colour; }
  void draw_polyline(std::span<const DevicePoint> points, const DrawAttributes& a) override {
    PrPolyline(device_pixels(points, pixels_), effective_colour(a.colour), a.line_type, pen_width(a.line_width, 1));
  }
  void fill_polygon(std::span<const DevicePoint> vertices, int /*fill*/) override {
    PrFillPolygon(device_pixels(vertices, pixels_), effective_colour(st().attributes.colour));
  }
  void draw_marker(int type, DevicePoint at) override {
    for_marker_strokes(type, at, st().marker_size,
                       [&](std::span<const DevicePoint> line) { draw_polyline(line, st().attributes); });
  }
  void draw_text(std::span<const int> codes, DevicePoint p, DevicePoint a, DevicePoint b) override;
  void draw_pixels(int x, int y, std::span<const int> colours) override {
    // In any mode other than plain drawing the run becomes one line from its first pixel to its
    // last, instead of its own colours.
    if (st().drawing_mode != 0) {
      const std::array<Pixel, 2> line = {Pixel{x, y}, Pixel{x + static_cast<int>(colours.size()) - 1, y}};
      PrPolyline(line, effective_colour(1), 1, 1);
      return;
    }
    PrPixelRow(x, y, colours);
  }
  void set_colour_table(int first, std::span<const std::int32_t> triples) override {
    PrSetColours(first, triples, static_cast<int>(triples.size() / 3));
  }
  void clear_surface(int /*value*/) override {
    PrNewPage();
    // The new page starts with default line attributes, not those of the page before.
    st().polyline_attributes = DrawAttributes{};
  }
  void input_request(DriverBlock& block, int letter) override {
    // No tool is set up here, but the output held back is still sent.
    if (letter == kEscapeGiveLetter && st().drawing) complete_output();
    if (letter == kTextExtentLetter) {
      const TextExtentRequest r = read_text_extent(block);
      answer_text_extent(block, r, text_advances(r, st().shorter_side, st().text_height_factor), 1.0);
    }
  }

 private:
  PrPage page_;
  std::array<std::int32_t, 25> words_{};
  std::array<float, 6> reals_{};
  std::vector<Pixel> pixels_;
};

// Keeps the page data from the open for all later requests.
PrinterDriver& driver() {
  static PrinterDriver d;
  return d;
}

void PrinterDriver::open(DriverBlock& block) {
  const WindowOptions options = read_device_options();
  PrInit(options.integers[13], options.integers[14]);
  int status = 0;
  PrOpen(block.P(14), block.P(13), page_, status);
  // Without a page the scale and the feature answer are left out, and the core finds 234 as the
  // pending status.
  if (status != 0) {
    st().pending = 234;
    return;
  }
  const double w = page_.width - 1, h = page_.height - 1;
  // The shorter side is the unit. A page of 2480 x 3508 pixels and 210 mm width gives s = 2479,
  // about 11.8 units per mm and the ratios 1.0 and 1.415.
  const double s = std::min(w, h);
  ProtocolState& p = st();
  p.shorter_side = s;
  p.units_per_mm = w / std::max(page_.width_mm, 1);
  reals_ = {static_cast<float>(w / s), static_cast<float>(h / s), 10000.0F,
            static_cast<float>(page_.width_mm * s / w / 1000.0), static_cast<float>(1.0 / s), 0.1F};
  if (page_.highest_colour > 1) {
    // At most 15 is asked for, and the colours go in from 2 on, so 0 and 1 keep their values.
    const std::span<const std::int32_t> c = default_colours(std::min(page_.highest_colour, 15));
    PrSetColours(2, c, static_cast<int>(c.size() / 3));
  }
  answer_features(block, 4, 289, 37);
}

std::span<const std::int32_t> PrinterDriver::capability_words() {
  const int h = page_.highest_colour;
  // The three words that depend on h tell a one-colour page from a coloured one: 1, h, 0 against
  // 0, h, 2.
  words_ = {0, 0, 10, 0, 0, 0, 0, 4, 1, 1, 1, 0, 33, 16, 1, 3, h == 1 ? 1 : 0, h, h == 1 ? 0 : 2, 2, 0, 0, 1, 4095, 1};
  return words_;
}

void PrinterDriver::draw_text(std::span<const int> codes, DevicePoint p, DevicePoint a, DevicePoint b) {
  const ProtocolState& s = st();
  const TextGeometry g = text_geometry(p, a, b, s.text_height_factor, s.font);
  // Less than one pixel high, nothing is printed.
  if (g.height < 1) return;
  std::array<int, 2 * kLongestOrder> replaced{};
  const std::size_t n = std::min(codes.size(), replaced.size());
  for (std::size_t i = 0; i < n; ++i) replaced[i] = national_code(codes[i], s.national);
  // Each text starts at p itself; no end position is kept for a text that continues.
  PrText(std::span<const int>(replaced.data(), n), static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)),
         effective_colour(s.attributes.colour), g.height, g.escapement, g.italic,
         static_cast<int>(std::lround(s.alignment * 1000.0)));
}

}  // namespace

void DVWPRN(int& request) {
  driver().entry(request);
}

}  // namespace korval
