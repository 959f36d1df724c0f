#include "graphics/core/colours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/kolp.h"

namespace korval {

namespace {

// A component out of range: message 011, correctable.
constexpr int kOutOfRange = 113;

// Subtypes of the colour order.
constexpr int kColourIndexOrder = 0;
constexpr int kColourTableOrder = 1;

// The colour indexes every device knows, and the one an index above them becomes.
constexpr int kBasicIndexes = 8;
constexpr int kIndexAbove = 1;

// The nine basic colours in the order they are matched: code, red, green, blue.
struct BasicColour {
  int code, red, green, blue;
};
constexpr std::array<BasicColour, 9> kBasicColours = {{
    {100, 0, 0, 0},      // black
    {0, 255, 255, 255},  // white
    {10, 255, 0, 255},   // magenta
    {20, 0, 0, 255},     // blue
    {30, 0, 255, 0},     // green
    {40, 255, 255, 0},   // yellow
    {50, 255, 127, 0},   // orange
    {60, 255, 0, 0},     // red
    {70, 0, 255, 255},   // cyan
}};

// Below this saturation an HLS colour is grey.
constexpr float kGreySaturation = 1e-8F;

ColourState colours;

// True when the current device keeps its own colour table.
bool own_colour_table() {
  const int slot = current_slot();
  return slot > 0 && (device_entry(slot).capability & kOwnColourTable) != 0;
}

// A component 0-1 on 0-255, truncated.
int level_of(float component) {
  return static_cast<int>(component * 255.0F);
}

// Sends a colour-table batch of words (the first index, then the triples) to the device, even
// while the routing keeps orders from it.
void send_batch(const std::int32_t* words, int n) {
  OutputRouting& routing = output_routing();
  const bool sending = routing.send_to_device;
  routing.send_to_device = true;
  ORDPAR(kColourOrder, kColourTableOrder, words, n);
  routing.send_to_device = sending;
}

}  // namespace

ColourState& colour_state() {
  return colours;
}

void select_colour(int index) {
  const int slot = current_slot();
  if (own_colour_table()) {
    const std::int32_t word = index;
    ORDPAR(kColourOrder, kColourIndexOrder, &word, 1);
  } else {
    const int basic = index < kBasicIndexes ? index : kIndexAbove;
    ORDCSV(kAttributeOrder, kColourAttribute,
           slot > 0 ? colour_levels(slot)[static_cast<std::size_t>(basic)] : 0);
  }
  colours.current = index;
}

void COTIND(int index) {
  if (!ENTCHK(kCotindRoutine, 0)) return;
  set_argument_number(1);
  select_colour(ARGCHK(index, 0, kLastColourIndex));
}

void COTRGB(int first, int count, std::span<const float> red, std::span<const float> green,
            std::span<const float> blue) {
  if (!ENTCHK(kCotrgbRoutine, 1)) return;
  COTWRK(first, count, red, green, blue, 1, nullptr);
}

void COTHLS(int first, int count, std::span<const float> hue, std::span<const float> lightness,
            std::span<const float> saturation) {
  if (!ENTCHK(kCothlsRoutine, 1)) return;
  COTWRK(first, count, hue, lightness, saturation, 0, HLSRGB);
}

void COTWRK(int first, int count, std::span<const float> a, std::span<const float> b,
            std::span<const float> c, int mode, ColourConverter convert) {
  set_argument_number(1);
  first = ARGCHK(first, 0, kLastColourIndex);
  set_argument_number(2);
  count = ARGCHK(count, 1, std::max(1, kLastColourIndex - first));
  count = std::min<int>(count, static_cast<int>(std::min({a.size(), b.size(), c.size()})));
  const bool hls = mode != 1;
  const bool table = own_colour_table();
  const int slot = current_slot();
  // The batch: the first index of the batch, then three words per entry.
  std::array<std::int32_t, 1 + 3 * kColourBatch> batch{};
  int entries = 0;
  for (int i = 0; i < count; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    set_argument_number(3);
    float x = RNGCHK(a[k], 0.0F, hls ? 360.0F : 1.0F);
    set_argument_number(4);
    float y = RNGCHK(b[k], 0.0F, 1.0F);
    set_argument_number(5);
    float z = RNGCHK(c[k], 0.0F, 1.0F);
    if (hls && convert != nullptr) convert(x, y, z);
    const int index = first + i;
    if (table) {
      if (entries == 0) batch[0] = index;
      std::int32_t* triple = &batch[static_cast<std::size_t>(1 + 3 * entries)];
      triple[0] = level_of(x);
      triple[1] = level_of(y);
      triple[2] = level_of(z);
      if (++entries == kColourBatch || i == count - 1) {
        send_batch(batch.data(), 1 + 3 * entries);
        entries = 0;
      }
    } else if (index < kBasicIndexes && slot > 0) {
      colour_levels(slot)[static_cast<std::size_t>(index)] = BASCOL(level_of(x), level_of(y), level_of(z));
    }
  }
}

int BASCOL(int red, int green, int blue) {
  green = std::max(0, (green + 64) / 128 * 128 - 1);
  blue = blue < 128 ? 0 : 255;
  for (const BasicColour& basic : kBasicColours)
    if (basic.red == red && basic.green == green && basic.blue == blue) return basic.code;
  return 0;
}

float RNGCHK(float value, float lower, float upper) {
  if (value >= lower && value <= upper) return value;
  // The reported value is the component's whole part (0 for a NaN).
  int reported = 0;
  if (value == value) reported = static_cast<int>(std::clamp(value, -2.0e9F, 2.0e9F));
  ERRREP(kOutOfRange, reported);
  return value > upper ? upper : lower;
}

void HLSRGB(float& h, float& l, float& s) {
  const float m2 = l <= 0.5F ? l * (1.0F + s) : l + s - l * s;
  const float m1 = 2.0F * l - m2;
  if (s < kGreySaturation) {
    h = l;
    s = l;
    return;
  }
  float red_hue = h + 120.0F, green_hue = h, blue_hue = h - 120.0F;
  h = HLSVAL(m1, m2, red_hue);
  l = HLSVAL(m1, m2, green_hue);
  s = HLSVAL(m1, m2, blue_hue);
}

float HLSVAL(float m1, float m2, float& hue) {
  if (hue > 360.0F) hue -= 360.0F;
  if (hue < 0.0F) hue += 360.0F;
  if (hue < 60.0F) return m1 + (m2 - m1) * hue / 60.0F;
  if (hue < 180.0F) return m2;
  if (hue < 240.0F) return m1 + (m2 - m1) * (240.0F - hue) / 60.0F;
  return m1;
}

void start_colours() {
  colours = ColourState{};
}

void reset_colours() {
  colours = ColourState{};
}

}  // namespace korval
