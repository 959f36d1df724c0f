// Named colours and the colour map, the colour dialogues, the superelement
// colour list and its legend, lines, faces and texts in model coordinates.

#include "picture/primitives.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/colours.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/polygons.h"
#include "graphics/core/text.h"
#include "graphics/core/transform.h"
#include "picture/picture.h"
#include "picture/state.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/text.h"

namespace korval {

using namespace vimo;

namespace {

// The start table of named colours: name, shades and their lightnesses, hue, saturation.
struct ColourGroup {
  std::string_view name;
  float hue;
  // Single colours use only the first lightness; the others are zero.
  std::array<float, 3> lightness;
  float saturation;
  int shades;  // 3: dark, medium, light; 1: a single colour of shade 0; -1: not offered
};
// The order fixes the colour numbers, since COLDEF gives three numbers to a group with shades and
// one to a single colour: VIOLET 1-3, BLUE 4-6, up to RED 16-18, then WHITE 19, middlegray 20,
// BLACK 21 and GRAY 22-24. The loops over 1-18 and 1-24 in ICLTAB and the hue search in SETCOL
// rely on these positions.
constexpr ColourGroup kColourGroups[] = {
    {"VIOLET", 310, {0.3F, 0.5F, 0.7F}, 1.0F, 3},  {"BLUE", 200, {0.3F, 0.5F, 0.7F}, 1.0F, 3},
    {"GREEN", 120, {0.3F, 0.5F, 0.7F}, 1.0F, 3},   {"YELLOW", 60, {0.3F, 0.5F, 0.7F}, 1.0F, 3},
    {"ORANGE", 30, {0.3F, 0.5F, 0.7F}, 1.0F, 3},   {"RED", 0, {0.3F, 0.5F, 0.7F}, 1.0F, 3},
    {"WHITE", 0, {1.0F}, 0.0F, 1},                 {"middlegray", 0, {0.4F}, 0.5F, -1},
    {"BLACK", 0, {0.0F}, 0.0F, 1},                 {"GRAY", 0, {0.5F, 0.75F, 0.94F}, 0.0F, 3},
};

// The fixed pens of colour type 7, by colour number 1-18.
constexpr std::array<int, 18> kFixedPens = {4, 4, 4, 4, 4, 4, 8, 3, 9, 7, 7, 7, 10, 11, 12, 13, 2, 14};

// The colour sequence of the superelement colour list.
constexpr std::array<int, 15> kListSequence = {5, 8, 11, 14, 2, 4, 7, 10, 13, 1, 6, 9, 12, 15, 3};

// The shade names of the colour-type question.
const std::vector<std::string> kShadeNames = {"dark", "medium", "light"};

// True for a colour number of the map.
bool in_map(int n) {
  return n >= 0 && n < kColourMap;
}

// Defines colour index index from named colour n (HLS).
void define_colour(int index, int n) {
  const VimoState& s = state();
  // A number outside the table leaves the index as it was.
  if (n < 1 || n > static_cast<int>(s.colours.size())) return;
  const NamedColour& c = s.colours[static_cast<std::size_t>(n - 1)];
  const float h[] = {c.hue}, l[] = {c.lightness}, sat[] = {c.saturation};
  COTHLS(index, 1, h, l, sat);
}

// The two background indexes in black.
void black_backgrounds() {
  const float zero[] = {0.0F, 0.0F};
  COTRGB(16, 2, zero, zero, zero);
}

// The character width KOLP writes with.
float character_width() {
  return text_state_words().reals[kTextWidthReal];
}

// Moves KOLP's current point to a view's pen position.
void move_to_pen(const View& w) {
  LINE3(w.pen[0], w.pen[1], w.pen[2], 0);
}

// The width of a text of length characters.
float text_width(std::string_view text, int length) {
  float width = 0.0F;
  int lines = 0;
  DATCXC(text, length, width, lines);
  return width;
}

// One segment from a view's pen position to point q (view coordinates), clipped to the view; the
// move is left out when KOLP's pen is already at the clipped start.
inline void draw_in_view(View& w, const std::array<float, 3>& q, int pen) {
  std::array<float, 3> a = w.pen, b = q;
  // The pen takes the unclipped end before the clip test, so the next segment starts from the true
  // point even when this one lies wholly outside the view.
  w.pen = q;
  if (!clip_to_rect(w.rect, a, b)) return;
  const CurrentPointState& c = current_point_state();
  if (c.pen_up || c.point != a) LINE3(a[0], a[1], a[2], 0);
  LINE3(b[0], b[1], b[2], pen);
}

}  // namespace

// ---- The named colour table and the colour map

void COLDEF() {
  // Position 0 makes the first COLADD empty the table; after that each call moves the position on
  // by one.
  int position = 0;
  for (const ColourGroup& g : kColourGroups) {
    if (g.shades == 3) {
      for (int shade = 1; shade <= 3; ++shade)
        COLADD(position, 1, g.hue, g.lightness[static_cast<std::size_t>(shade - 1)], g.saturation, g.name, shade);
    } else {
      COLADD(position, 1, g.hue, g.lightness[0], g.saturation, g.name, g.shades == 1 ? 0 : -1);
    }
  }
}

// Position 0 empties the table and stores at 1, a negative one appends, and a positive one
// overwrites that entry, growing the table if needed. On return it is one past the stored entry,
// ready for the next call. Past kColourTable nothing is stored and the position stays.
void COLADD(int& position, int model, float hue, float lightness, float saturation, std::string_view name,
            int shade) {
  VimoState& s = state();
  if (position == 0) {
    s.colours.clear();
    position = 1;
  } else if (position < 0) {
    position = static_cast<int>(s.colours.size()) + 1;
  }
  if (position > kColourTable) return;
  NamedColour c{model, hue, lightness, saturation, fixtext::pad(name, 16), shade};
  if (position > static_cast<int>(s.colours.size())) s.colours.resize(static_cast<std::size_t>(position));
  s.colours[static_cast<std::size_t>(position - 1)] = c;
  ++position;
}

void clear_colour_map() {
  VimoState& s = state();
  s.map.fill(-1);
  s.map[kWhite] = 1;
  s.map[kBlack] = 0;
  // Indexes 0 and 1 are taken by black and white, so SETCOL hands out 2 first.
  s.assigned = 1;
}

// Sets the map from colour numbers to device indexes for a colour type and, when asked, defines
// those indexes. Types 6 and 7 build on the map as it stands: 6 swaps white and black, so a second
// call swaps them back, and 7 replaces only the entries it names.
void ICLTAB(bool define, int type) {
  VimoState& s = state();
  bool own_backgrounds = true;
  switch (type) {
    case 1:
      clear_colour_map();
      break;
    case 2:
    case 3:
    case 8:
      s.map.fill(-1);
      // Colour 1 gets index 18 and colour 24 gets 41, clear of the background indexes 16 and 17;
      // white, black and middle gray are then set on their own.
      for (int n = 1; n <= 24; ++n) s.map[static_cast<std::size_t>(n)] = n + 17;
      s.map[kWhite] = 1;
      s.map[kBlack] = 0;
      s.map[kMiddleGray] = 36;
      s.assigned = 26;
      break;
    case 4:
    case 5:
      // Two-index devices: every colour but black shares one index, and black takes the other.
      s.map.fill(type == 4 ? 1 : 0);
      s.map[kBlack] = type == 4 ? 0 : 1;
      s.assigned = 1;
      own_backgrounds = false;
      break;
    case 6:
      std::swap(s.map[kWhite], s.map[kBlack]);
      break;
    case 7:
      for (int n = 1; n <= 18; ++n) s.map[static_cast<std::size_t>(n)] = kFixedPens[static_cast<std::size_t>(n - 1)];
      s.map[kWhite] = 1;
      s.map[kMiddleGray] = 15;
      s.map[kBlack] = 0;
      break;
    default:
      SYSERR("ICLTAB");
  }
  s.colour_type = type;
  // Type 8 has the same map as 2 and 3 but leaves the device's colours undefined here.
  if (!define || type == 8) return;
  for (int n = 1; n <= static_cast<int>(s.colours.size()); ++n) {
    const int index = s.map[static_cast<std::size_t>(n)];
    // Indexes up to 7 keep their present colours. In type 7, colour 1 on pen 4 is left alone,
    // while colour 7 on pen 8 is defined.
    if (index > 7) define_colour(index, n);
  }
  if (own_backgrounds)
    DEFRGB(16, 17);
  else
    black_backgrounds();
}

// Makes colour n current, giving it a device index at its first use. After clear_colour_map with
// capacity 8, the first seven new colours get indexes 2 to 8; later ones borrow an index.
void SETCOL(int n) {
  VimoState& s = state();
  if (n == kBlack) {
    COTIND(0);
    return;
  }
  // An unknown number draws with index 1.
  if (n < 1 || n > static_cast<int>(s.colours.size())) {
    COTIND(1);
    return;
  }
  int index = s.map[static_cast<std::size_t>(n)];
  if (index < 0 && s.assigned < s.capacity) {
    index = ++s.assigned;
    // The index goes into the map, so the colour is defined on the device once and found directly
    // afterwards.
    s.map[static_cast<std::size_t>(n)] = index;
    define_colour(index, n);
  }
  if (index < 0) {
    // The device is full: the first assigned shade of the same hue, else its last index.
    const int first = 3 * ((n - 1) / 3) + 1;
    // The hue's numbers come in threes: for colour 8 the search covers 7, 8 and 9. The borrowed
    // index is not put in the map, so the colour stays marked as having none of its own.
    index = s.capacity;
    for (int m = first; m < first + 3; ++m)
      if (in_map(m) && s.map[static_cast<std::size_t>(m)] >= 0) {
        index = s.map[static_cast<std::size_t>(m)];
        break;
      }
  }
  COTIND(index);
}

// Only looks the index up and, unlike SETCOL, never assigns one: -1 means outside the map or not
// assigned yet, and callers must allow for it.
int colour_index(int n) {
  if (n == kBlack) return 0;
  return in_map(n) ? state().map[static_cast<std::size_t>(n)] : -1;
}

void DEFRGB(int first, int second) {
  const float r1[] = {0.048F}, g1[] = {0.254F}, b1[] = {0.603F};
  const float r2[] = {0.273F}, g2[] = {0.605F}, b2[] = {0.137F};
  // Two calls of one index each, so the two indexes need not be neighbours.
  COTRGB(first, 1, r1, g1, b1);
  COTRGB(second, 1, r2, g2, b2);
}

// ---- The colour dialogues

int CHGCOL(std::span<const std::string> names, std::span<const int> settings, int count) {
  const PictureInput& in = picture_input();
  // 0 tells the caller that nothing was chosen: no dialogue installed, an empty list, the input
  // ended or an answer out of range.
  if (in.choose == nullptr || count <= 0) return 0;
  // The shortest of the three lengths counts, so an answer can index both lists.
  const std::size_t n = std::min({static_cast<std::size_t>(count), names.size(), settings.size()});
  const std::vector<std::string> list(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(n));
  int answer = 0;
  in.choose(answer, 1, fixtext::pad("Change colour for", 30), list);
  if ((in.ended != nullptr && in.ended()) || answer < 1 || answer > static_cast<int>(n)) return 0;
  const int setting = settings[static_cast<std::size_t>(answer - 1)];
  if (setting < 0 || setting > kSettings) return 0;
  const int current = state().integers[static_cast<std::size_t>(setting)];
  int chosen = current;
  CHSCOL(chosen, current);
  state().integers[static_cast<std::size_t>(setting)] = chosen;
  // The setting number is returned even when the colour dialogue left the colour as it was.
  return setting;
}

void CHSCOL(int& chosen, int current) {
  const PictureInput& in = picture_input();
  const VimoState& s = state();
  // Set first, so that each early return below leaves the current colour chosen.
  chosen = current;
  if (in.choose_marked == nullptr) return;
  // The distinct names in table order, the shade -1 ones left out; the numbers of their first entries.
  std::vector<std::string> names;
  std::vector<int> first;
  int default_position = 1;
  for (std::size_t i = 0; i < s.colours.size(); ++i) {
    const NamedColour& c = s.colours[i];
    if (c.shade < 0) continue;
    // names and first grow together, entry for entry. With the table of COLDEF this gives nine
    // names, with first numbers 1, 4, 7, 10, 13, 16, 19, 21 and 22.
    if (std::find(names.begin(), names.end(), c.name) == names.end()) {
      names.push_back(c.name);
      first.push_back(static_cast<int>(i) + 1);
    }
    // The default is the name of the current colour: colour 5, a blue, gives position 2.
    if (static_cast<int>(i) + 1 == current) {
      const auto at = std::find(names.begin(), names.end(), c.name);
      default_position = static_cast<int>(at - names.begin()) + 1;
    }
  }
  if (names.empty()) return;
  const std::vector<int> flags(names.size(), 0);
  int answer = 0;
  in.choose_marked(answer, default_position, 0, "Give colour name", names, first, flags);
  if ((in.ended != nullptr && in.ended()) || answer < 1 || answer > static_cast<int>(names.size())) return;
  const int number = first[static_cast<std::size_t>(answer - 1)];
  const NamedColour& picked = s.colours[static_cast<std::size_t>(number - 1)];
  // A single colour needs no second question. When that question cannot be asked, the first entry
  // of the name is taken.
  if (picked.shade == 0 || in.choose == nullptr) {
    chosen = number;
    return;
  }
  // A name with shades: dark, medium or light, the current shade as default.
  int shade_default = 2;
  if (current >= 1 && current <= static_cast<int>(s.colours.size())) {
    const NamedColour& now = s.colours[static_cast<std::size_t>(current - 1)];
    if (now.shade >= 1 && now.shade <= 3) shade_default = now.shade;
  }
  int shade = 0;
  in.choose(shade, shade_default, "Give colour type", kShadeNames);
  if ((in.ended != nullptr && in.ended()) || shade < 1 || shade > 3) return;
  // Search by name and shade rather than by offset, so the shades of a name need not stand
  // together in the table. Without a match the current colour stays.
  for (std::size_t i = 0; i < s.colours.size(); ++i)
    if (s.colours[i].name == picked.name && s.colours[i].shade == shade) {
      chosen = static_cast<int>(i) + 1;
      return;
    }
}

// ---- The superelement colour list

void SELIST(int mode, int value) {
  VimoState& s = state();
  s.list = {};
  s.list_mode = mode;
  s.list_value = value;
  s.list_count = 0;
  // In mode 2 white takes the first entry and the sequence moves down by one. The last entry is
  // white in every mode; SELCOL uses it in mode 2 for identifiers not listed.
  const std::size_t offset = mode == 2 ? 1 : 0;
  if (mode == 2) s.list[0].colour = kWhite;
  for (std::size_t k = 0; k < kListSequence.size(); ++k) s.list[k + offset].colour = kListSequence[k];
  s.list[kListEntries - 1].colour = kWhite;
}

void SELNAM(std::span<const std::string> names, std::span<const int> identifiers, int count) {
  VimoState& s = state();
  const int n = std::min({count, static_cast<int>(names.size()), static_cast<int>(identifiers.size()),
                          kListEntries});
  for (int k = 0; k < n; ++k) {
    ListColour& e = s.list[static_cast<std::size_t>(k)];
    // Only name and identifier are filled in; the colour from SELIST stays, so SELIST has to come
    // first.
    e.name = fixtext::pad(names[static_cast<std::size_t>(k)], 8);
    e.identifier = identifiers[static_cast<std::size_t>(k)];
  }
  // The count never shrinks here: a shorter second call replaces the first entries and keeps the
  // rest.
  s.list_count = std::max(s.list_count, n);
}

// Finds the colour of an identifier and marks its entry as used for the legend. In mode 1 a new
// identifier takes the next free entry, so the first three to arrive get colours 5, 8 and 11. If
// no entry can be given, as in mode 1 with a full list, kept and colour are left unchanged.
void SELCOL(int identifier, int keep, int& kept, int& colour) {
  VimoState& s = state();
  ListColour* found = nullptr;
  // Only the first list_count entries are compared, since the identifiers beyond them were never
  // set.
  for (int k = 0; k < s.list_count; ++k)
    if (s.list[static_cast<std::size_t>(k)].identifier == identifier) {
      found = &s.list[static_cast<std::size_t>(k)];
      break;
    }
  if (found == nullptr && s.list_mode == 1 && s.list_count < kListEntries) {
    found = &s.list[static_cast<std::size_t>(s.list_count++)];
    found->identifier = identifier;
  } else if (found == nullptr && s.list_mode == 2) {
    found = &s.list[kListEntries - 1];  // the other superelements
  }
  if (found == nullptr) return;
  found->used = true;
  colour = found->colour;
  if (keep == 0) kept = colour;
}

void SELLEG(int, int label_kind, float value) {
  const VimoState& s = state();
  const TextColumn& col = s.column;
  const float h = col.height;
  // Without a column height there is no room for a legend.
  if (h <= 0.0F) return;
  const float x0 = s.tolerance;
  float y = s.area[1] - col.header - 1.1F * h;
  CSIZES(col.width, h);
  // Draws one legend line at y and then moves y down by h, so the order of the calls is the order
  // on the picture.
  const auto line_of = [&](const ListColour& e) {
    // A box of 0.8 line heights leaves a gap of 0.2 between the boxes of neighbouring lines.
    const float box = 0.8F * h;
    const std::array<float, 4> xs = {x0, x0 + box, x0 + box, x0};
    const std::array<float, 4> ys = {y, y, y + box, y + box};
    SETCOL(e.colour);
    POLY(xs, ys, 4, 1);
    SETCOL(s.integers[5]);
    // With h = 1 the box is 0.8 wide, the dash runs from 0.8 to 1.6 and the text starts at 2.0,
    // all measured from x0.
    LINE(x0 + box, y + 0.5F * box, 0);
    LINE(x0 + 2.0F * box, y + 0.5F * box, 1);
    LINE(x0 + 2.5F * box, y, 0);
    std::string text;
    if (label_kind == 1) {
      text = std::string(fixtext::trim(e.name));
    } else if (label_kind == 2) {
      std::string field(12, ' ');
      const int n = INTTXT(e.identifier, "Left", field);
      // A negative length from the conversion gives an empty text instead of a huge unsigned
      // length.
      text = field.substr(0, static_cast<std::size_t>(std::max(n, 0)));
    } else {
      std::string field(16, ' ');
      const int n = REATXT(value, "Left", "Pretty", 0, field);
      text = field.substr(0, static_cast<std::size_t>(std::max(n, 0)));
    }
    text += s.escape + ".";
    CHARC(text, static_cast<int>(text.size()));
    y -= h;
  };
  for (int k = 0; k < kListEntries - 1; ++k)
    if (s.list[static_cast<std::size_t>(k)].used) line_of(s.list[static_cast<std::size_t>(k)]);
  if (s.list[kListEntries - 1].used) line_of(s.list[kListEntries - 1]);
}

// ---- Lines, faces and texts

void MOVDRW(const std::array<float, 3>& point, int pen) {
  // The extent takes in the point once, before the views, so moves count as well as strokes and it
  // does not matter which views are shown.
  EXTADD(point[0], point[1], point[2]);
  for (View& w : state().views) {
    if (!w.shown) continue;
    const std::array<float, 3> q = project(w.matrix, point[0], point[1], point[2]);
    // A move only notes the pen of the view; KOLP's own pen follows in draw_in_view when a stroke
    // needs it.
    if (pen == 0)
      w.pen = q;
    else
      draw_in_view(w, q, pen);
  }
}

void TXTSIZ(float size) {
  VimoState& s = state();
  const float height = size * 0.001F / s.device_scale * s.char_ratio / s.ratios[1];
  // Characters are two thirds as wide as they are high: height 3 gives width 2.
  const float width = height / 1.5F;
  CSIZES(width, height);
  s.text_size = {width, height};
}

void TXTOFF(float x, float y, float z, std::string_view text, int length) {
  VimoState& s = state();
  const float k = 0.001F / s.device_scale;
  length = std::clamp(length, 0, static_cast<int>(text.size()));
  for (View& w : s.views) {
    if (!w.shown) continue;
    const std::array<float, 3> at = {w.pen[0] + x * k, w.pen[1] + y * k, w.pen[2] + z * k};
    // The text loses one character at a time from its end until it fits before the right edge of
    // the view, and is measured again each time. Each view starts from the full length, so a
    // narrow view does not shorten the text in the next.
    int n = length;
    float width = text_width(text, n);
    while (n > 0 && at[0] + width > w.rect[3]) width = text_width(text, --n);
    // If not even one character fits, the pen of this view stays where it was.
    if (n == 0) continue;
    LINE3(at[0], at[1], at[2], 0);
    CHARC(text, n);
    // The pen moves to the end of the text, offset included, so a following text continues there.
    w.pen = {at[0] + width, at[1], at[2]};
  }
}

void TXTCHR(std::span<const int> codes, int count) {
  count = std::clamp(count, 0, static_cast<int>(codes.size()));
  const float width = static_cast<float>(count) * character_width();
  for (View& w : state().views) {
    // All or nothing: a row of codes that would cross the right edge is left out whole, not
    // shortened as in TXTOFF, and the pen does not move.
    if (!w.shown || count == 0 || w.pen[0] + width > w.rect[3]) continue;
    move_to_pen(w);
    for (int k = 0; k < count; ++k) CHARA(codes.subspan(static_cast<std::size_t>(k), 1), 1);
    w.pen[0] += width;
  }
}

void TXTINT(int value, int width) {
  const float field = static_cast<float>(width) * character_width();
  for (View& w : state().views) {
    // The whole field must fit, since a number cut short would read as another number.
    if (!w.shown || w.pen[0] + field > w.rect[3]) continue;
    move_to_pen(w);
    CHARI(value, width);
    w.pen[0] += field;
  }
}

void AXLAB(int axis) {
  static constexpr std::string_view kLetters[] = {"X", "Y", "Z"};
  if (axis < 1 || axis > 3) {
    PICMSG(-1003);
    SYSERR("AXLAB");
  }
  // The letter goes to KOLP's current point, not to the pens of the views, so the caller must have
  // moved there.
  CHARC(kLetters[axis - 1], 1);
}

void DRAWPL(std::span<const float> points, int n, int code, int fill_colour, int outline_colour,
            int outline_pen, int fill_style) {
  using Triangle = std::array<int, 3>;
  // Point numbers count from 1 around the edge. With 6 or 8 points the odd ones are corners and
  // the even ones lie between them; the corner tables use the odd ones alone.
  static constexpr Triangle kFour[] = {{1, 2, 3}, {1, 3, 4}};
  static constexpr Triangle kSixCorners[] = {{1, 3, 5}};
  static constexpr Triangle kSix[] = {{1, 2, 6}, {2, 4, 6}, {2, 3, 4}, {4, 5, 6}};
  static constexpr Triangle kEightCorners[] = {{1, 3, 5}, {1, 5, 7}};
  static constexpr Triangle kEight[] = {{1, 2, 8}, {2, 6, 8}, {2, 3, 4}, {2, 4, 6}, {4, 5, 6}, {6, 7, 8}};
  // An odd code uses the corners only, and a code of 2 or more also fills: 0 outlines through all
  // points, 1 through the corners, and 2 and 3 do the same with a fill.
  const bool corners = code % 2 != 0;
  std::span<const Triangle> triangles;
  switch (n) {
    case 3:
      break;
    case 4:
      triangles = kFour;
      break;
    case 6:
      triangles = corners ? std::span<const Triangle>(kSixCorners) : std::span<const Triangle>(kSix);
      break;
    case 8:
      triangles = corners ? std::span<const Triangle>(kEightCorners) : std::span<const Triangle>(kEight);
      break;
    default:
      SYSERR("DRAWPL");
  }
  if (points.size() < 3 * static_cast<std::size_t>(n)) SYSERR("DRAWPL");
  for (int k = 0; k < n; ++k) EXTADD(points[3 * k], points[3 * k + 1], points[3 * k + 2]);
  // Clipping is off while the faces are drawn; the state found here is put back at the end.
  const bool clipping = window_state().clipping;
  for (View& w : state().views) {
    if (!w.shown) continue;
    CLICTL(0);
    std::array<float, 8> x{}, y{}, z{};
    float lift = 0.0F;
    for (int k = 0; k < n; ++k) {
      const std::array<float, 3> q = project(w.matrix, points[3 * k], points[3 * k + 1], points[3 * k + 2]);
      const auto i = static_cast<std::size_t>(k);
      x[i] = q[0], y[i] = q[1], z[i] = q[2];
      // lift becomes the largest distance from the first point to another, then a thousandth of
      // it: a face 500 across gives 0.5. The outline is raised by this in z to keep it off the
      // plane of its own fill.
      lift = std::max(lift, std::sqrt((x[i] - x[0]) * (x[i] - x[0]) + (y[i] - y[0]) * (y[i] - y[0]) +
                                      (z[i] - z[0]) * (z[i] - z[0])));
    }
    lift /= 1000.0F;
    if (code / 2 != 0) {
      // Fill colour 0 keeps the colour that is current.
      if (fill_colour != 0) SETCOL(fill_colour);
      // A triangle, or any face in fill style 1, goes out as one polygon of all its points;
      // otherwise it is filled triangle by triangle.
      if (n == 3 || fill_style == 1) {
        POLY3(x, y, z, n, fill_style);
      } else {
        for (const Triangle& t : triangles) {
          const std::array<float, 3> tx = {x[t[0] - 1], x[t[1] - 1], x[t[2] - 1]};
          const std::array<float, 3> ty = {y[t[0] - 1], y[t[1] - 1], y[t[2] - 1]};
          const std::array<float, 3> tz = {z[t[0] - 1], z[t[1] - 1], z[t[2] - 1]};
          POLY3(tx, ty, tz, 3, fill_style);
        }
      }
    }
    SETCOL(outline_colour);
    // With 8 points and an odd code the steps visit points 1, 3, 5 and 7. A face of 3 or 4 points
    // has no points between its corners, so it steps by one for every code.
    const int step = n > 4 && corners ? 2 : 1;
    LINE3(x[0], y[0], z[0] + lift, 0);
    for (int k = step; k < n; k += step)
      LINE3(x[static_cast<std::size_t>(k)], y[static_cast<std::size_t>(k)], z[static_cast<std::size_t>(k)] + lift,
            outline_pen);
    // The loop stops at the last point, so this stroke closes the outline.
    LINE3(x[0], y[0], z[0] + lift, outline_pen);
  }
  CLICTL(clipping ? 1 : 0);
}

}  // namespace korval
