// The model's stroke symbols (nodes, directions, one- and two-node elements),
// the element outlines and the plot title block.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/core/lines.h"
#include "graphics/core/text.h"
#include "picture/model/drawstate.h"
#include "picture/primitives.h"
#include "picture/symbols.h"
#include "support/fixtext.h"
#include "support/stops.h"
#include "support/utility.h"

namespace korval {

namespace {

using S = SymbolStroke;

constexpr S kNode1[] = {{0, 0.6667F, 0}, {0.5774F, -0.3333F, 1}, {-0.5774F, -0.3333F, 1}, {0, 0.6667F, 1}};
constexpr S kNode2[] = {
    {0.5F, 0.5F, 0}, {0.5F, -0.5F, 1}, {-0.5F, -0.5F, 1}, {-0.5F, 0.5F, 1}, {0.5F, 0.5F, 1}};
constexpr S kNode3[] = {{0, 0.5F, 0}, {0.5F, 0, 1}, {0, -0.5F, 1}, {-0.5F, 0, 1}, {0, 0.5F, 1}};
// Same corners as kNode3, but the first entry has pen 1, so a line is drawn to the top corner from
// where SYMSTR left the pen. kNode5 and kNode6 begin the same way.
constexpr S kNode4[] = {{0, 0.5F, 1}, {0.5F, 0, 1}, {0, -0.5F, 1}, {-0.5F, 0, 1}, {0, 0.5F, 1}};
// The outline starts and ends at (0, 0.5), the middle of the top edge and not a corner, so the
// line leading in meets that edge at its centre.
constexpr S kNode5[] = {{0, 0.5F, 1},        {0.1667F, 0.5F, 1},   {0.5F, 0.1667F, 1},   {0.5F, -0.1667F, 1},
                        {0.1667F, -0.5F, 1}, {-0.1667F, -0.5F, 1}, {-0.5F, -0.1667F, 1}, {-0.5F, 0.1667F, 1},
                        {-0.1667F, 0.5F, 1}, {0, 0.5F, 1}};
constexpr S kNode6[] = {{0, 0.6667F, 1}, {0.5774F, -0.3333F, 1}, {-0.5774F, -0.3333F, 1}, {0, 0.6667F, 1}};
// Two separate strokes. The pen 0 in the third entry keeps the vertical bar from being joined to
// the horizontal one.
constexpr S kNode7[] = {{0, -0.5F, 0}, {0, 0.5F, 1}, {-0.5F, 0, 0}, {0.5F, 0, 1}};

// In the direction symbols x runs along the direction handed to SYMDIR and y across it. A leading
// entry with pen 1 and y 0 draws the stem: here to 0.4, followed by a cross bar from 0.15 to
// -0.15.
constexpr S kDir101[] = {{0.4F, 0, 1}, {0.4F, 0.15F, 0}, {0.4F, -0.15F, 1}};
constexpr S kDir102[] = {{1.0F, 0, 1},    {1.0F, 0.1F, 0}, {1.0F, -0.1F, 1}, {0.8F, -0.1F, 0}, {1.0F, 0, 1},
                         {0.8F, 0.1F, 1}, {0.6F, 0.1F, 0}, {0.8F, 0, 1},     {0.6F, -0.1F, 1}};
// Heads 103 to 106 are written from x = 0 because DISYMB shifts them by its offset. With offset
// 1.0 the first entry draws a shaft to x = 1.0, and the tip lands at 1.2.
constexpr S kDir103[] = {{0, 0, 1}, {0, 0.1F, 0}, {0, -0.1F, 1}, {0.2F, 0, 1}, {0, 0.1F, 1}};
constexpr S kDir104[] = {{0, 0, 1}, {0, -0.1F, 0}, {0.2F, 0, 1}, {0, 0.1F, 1}};
constexpr S kDir105[] = {{0, 0, 1},       {0, 0.1F, 0},     {0, -0.1F, 1}, {0.2F, 0, 1},   {0, 0.1F, 1},
                         {0.2F, 0.1F, 0}, {0.2F, -0.1F, 1}, {0.4F, 0, 1},  {0.2F, 0.1F, 1}};
constexpr S kDir106[] = {{0, 0, 1},       {0, -0.1F, 0}, {0.2F, 0, 1},    {0, 0.1F, 1},
                         {0.2F, 0.1F, 0}, {0.4F, 0, 1},  {0.2F, -0.1F, 1}};
// A zigzag between 0.4 and 0.8, then three bars of falling half height: 0.1 at x = 0.9, 0.075 at
// 0.95 and 0.05 at 1.0. kDir108 ends in the same three bars.
constexpr S kDir107[] = {{0.4F, 0, 1},     {0.45F, -0.1F, 1},   {0.55F, 0.1F, 1},   {0.65F, -0.1F, 1},
                         {0.75F, 0.1F, 1}, {0.8F, 0, 1},        {0.9F, 0, 1},       {0.9F, 0.1F, 0},
                         {0.9F, -0.1F, 1}, {0.95F, -0.075F, 0}, {0.95F, 0.075F, 1}, {1.0F, 0.05F, 0},
                         {1.0F, -0.05F, 1}};
// The stem ends at 0.5, inside a box left open on its 0.3 side. The move to (0.7, 0) then resumes
// the line beyond the box.
constexpr S kDir108[] = {{0.5F, 0, 1},     {0.3F, -0.1F, 0},    {0.7F, -0.1F, 1},   {0.7F, 0.1F, 1},
                         {0.3F, 0.1F, 1},  {0.7F, 0, 0},        {0.9F, 0, 1},       {0.9F, 0.1F, 0},
                         {0.9F, -0.1F, 1}, {0.95F, -0.075F, 0}, {0.95F, 0.075F, 1}, {1.0F, 0.05F, 0},
                         {1.0F, -0.05F, 1}};
constexpr S kDir109[] = {{1.0F, 0, 1}};
constexpr S kDir110[] = {{0.3F, 0, 1},       {0.3F, 0.1F, 0},  {0.3F, -0.1F, 1}, {0.35F, -0.075F, 0},
                         {0.35F, 0.075F, 1}, {0.4F, 0.05F, 0}, {0.4F, -0.05F, 1}};
// The only direction symbol with negative x: it lies behind the point, and the last entry brings
// the pen back to (0, 0).
constexpr S kDir112[] = {{-0.1F, 0.1F, 1}, {-0.1F, -0.1F, 1}, {0, 0, 1}};

// Element symbols run from x = 0 at the first point to x = 1 at the second, so the last entry must
// end at 1.0. The zigzag fills the middle third.
constexpr S kElem201[] = {
    {0.3333F, 0, 1},       {0.3667F, -0.0667F, 1}, {0.4333F, 0.0667F, 1}, {0.5F, -0.0667F, 1},
    {0.5667F, 0.0667F, 1}, {0.6333F, -0.0667F, 1}, {0.6667F, 0, 1},       {1.0F, 0, 1}};
constexpr S kElem202[] = {{0.5F, 0, 1},          {0.3333F, -0.0667F, 0}, {0.6667F, -0.0667F, 1},
                          {0.6667F, 0.0667F, 1}, {0.3333F, 0.0667F, 1},  {0.6667F, 0, 0},
                          {1.0F, 0, 1}};

// The strokes of a symbol through the symbol routines (offset added to x).
void strokes(std::span<const S> list, float offset) {
  // Only x is shifted. The entries must go out in table order, since each pen 1 draws from the
  // point before it.
  for (const S& s : list) SYMDRW(s.x + offset, s.y, s.pen);
}

// One element outline: node order and move (0) or draw (1) per entry.
struct Outline {
  // Holds node numbers counted from 1. It runs parallel to flags, so entry i of one belongs to
  // entry i of the other.
  std::vector<int> order;
  std::vector<int> flags;
};

// An outline from its written form: node numbers, a 0 marking a move before the next node.
Outline outline_of(std::initializer_list<int> written) {
  // Example: {1, 2, 3, 1, 4, 2, 0, 3, 4} gives order 1 2 3 1 4 2 3 4 and flags 0 1 1 1 1 1 0 1.
  // The zero itself is not stored, so order is shorter than the written list by the number of
  // zeros.
  Outline o;
  // Starting with a pending move makes the first node a move without a leading 0 in the list.
  bool move = true;
  for (int n : written) {
    if (n == 0) {
      move = true;
      continue;
    }
    o.order.push_back(n);
    o.flags.push_back(move ? 0 : 1);
    move = false;
  }
  return o;
}

// The outline members by their number (ELOL01-ELOL19; 2, 4 and 6 have no member).
const Outline& outline_member(int member) {
  // Built once, on the first call, and kept until the program ends. The spans handed out by
  // element_outline point into these vectors, so the table must not be changed afterwards.
  static const std::vector<Outline> members = [] {
    // Twenty entries let the member number serve directly as the index. Entry 0 and the numbers
    // without a member stay empty outlines.
    std::vector<Outline> m(20);
    m[1] = outline_of({1, 2, 5, 11, 10, 4, 1, 3, 9, 12, 10, 0, 5, 6, 7, 8, 9});
    m[3] = outline_of({1, 2, 7, 12, 11, 6, 1, 5, 4, 3, 9, 8, 7, 0, 9, 13, 14, 10, 4, 0, 14, 15, 11});
    m[5] = outline_of(
        {1, 2, 9, 3, 4, 5, 6, 7, 1, 8, 12, 13, 9, 14, 15, 10, 4, 0, 15, 16, 17, 18, 12, 0, 17, 11, 6});
    m[7] = outline_of({1, 2, 3, 4, 5, 6, 1, 7, 10, 8, 3, 0, 5, 9, 10});
    m[8] = outline_of({1, 2, 3, 1, 4, 2, 0, 3, 4});
    m[9] = outline_of({1, 2, 3, 4, 5, 6, 1, 7, 10, 11, 12, 13, 14, 15, 10, 0, 12, 8, 3, 0, 5, 9, 14});
    m[10] = outline_of({1, 2, 3, 1, 4, 5, 6, 4, 0, 5, 2, 0, 3, 6});
    // Eight nodes numbered consecutively round the loop. Member 15 is also a closed loop of eight,
    // but there the corners are 1 to 4 and the nodes between them 5 to 8, so the two cannot be
    // exchanged.
    m[11] = outline_of({1, 2, 3, 4, 5, 6, 7, 8, 1});
    m[12] = outline_of({1, 2, 3});
    m[13] = outline_of({1,  2,  3,  4, 5,  6,  7, 8, 1, 9,  13, 14, 15, 16, 17, 18,
                        19, 20, 13, 0, 15, 10, 3, 0, 5, 11, 17, 0,  19, 12, 7});
    // The twelve edges of an eight-node brick, each drawn once: the ring 1 to 4, the edge 1-5, the
    // ring 5 to 8, and then three separate edges after moves.
    m[14] = outline_of({1, 2, 3, 4, 1, 5, 6, 7, 8, 5, 0, 6, 2, 0, 3, 7, 0, 8, 4});
    m[15] = outline_of({1, 5, 2, 6, 3, 7, 4, 8, 1});
    m[16] = outline_of({1, 4, 2, 5, 3, 6, 1});
    m[17] = outline_of({1, 2, 3, 4, 1});
    m[18] = outline_of({1, 2, 3, 1});
    m[19] = outline_of({1, 2});
    return m;
  }();
  return members[static_cast<std::size_t>(member)];
}

// The outline member of an element type; 0 none.
int outline_member_of(int type) {
  // Types that share a member must number their nodes alike, because the outline refers to nodes
  // only by number. A type that is not listed gets 0, and element_outline then reports that there
  // is no outline.
  switch (type) {
    case 2:
    case 10:
    case 15:
    case 46:
    case 49:
      return 19;
    case 3:
    case 25:
    case 35:
    case 41:
      return 18;
    case 5:
    case 9:
    case 24:
    case 34:
    case 42:
    case 48:
    case 56:
      return 17;
    case 6:
    case 26:
    case 27:
    case 43:
      return 16;
    case 8:
    case 44:
      return 15;
    case 23:
    case 55:
      return 12;
    case 28:
    case 29:
    case 57:
    case 58:
    case 61:
      return 11;
    case 21:
      return 14;
    case 20:
      return 13;
    case 32:
      return 10;
    case 30:
      return 9;
    case 33:
      return 8;
    case 31:
      return 7;
    case 36:
      return 5;
    case 37:
      return 3;
    case 38:
      return 1;
    default:
      return 0;
  }
}

// A text centred in a field of width characters (floor((width - length) / 2) blanks before it).
std::string centred(std::string_view text, std::size_t width) {
  std::string t(fixtext::trim(text));
  // The cut must come before the subtraction below: the sizes are unsigned, and a text longer than
  // width would wrap to a huge blank count. Seven characters in a field of 12 get (12 - 7) / 2 = 2
  // blanks in front. Nothing is padded on the right.
  if (t.size() > width) t.resize(width);
  return std::string((width - t.size()) / 2, ' ') + t;
}

// An '@' doubled, so that the text escape of the library leaves it a character.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '@') out += '@';
  }
  return out;
}

// Writes a text at the current point.
void write_text(std::string_view text) {
  const std::string t = escaped(text);
  std::vector<int> codes(t.begin(), t.end());
  if (!codes.empty()) CHARA(codes, static_cast<int>(codes.size()));
}

// Digits of a positive integer: floor(log10(v + 0.5)) + 1.
int digits_of(double v) {
  // The 0.5 keeps exact powers of ten clear of rounding in log10: 1000 gives log10(1000.5), just
  // above 3, hence 4 digits, while 999 gives log10(999.5), just below 3, hence 3.
  return static_cast<int>(std::floor(std::log10(v + 0.5))) + 1;
}

}  // namespace

// The spans refer to constant tables with static lifetime, so a caller may keep them. An unknown
// kind gives an empty span, which draws nothing.
std::span<const SymbolStroke> symbol_strokes(int kind) {
  switch (kind) {
    case 1:
      return kNode1;
    case 2:
      return kNode2;
    case 3:
      return kNode3;
    case 4:
      return kNode4;
    case 5:
      return kNode5;
    case 6:
      return kNode6;
    case 7:
      return kNode7;
    case 101:
      return kDir101;
    case 102:
      return kDir102;
    case 103:
      return kDir103;
    case 104:
      return kDir104;
    case 105:
      return kDir105;
    case 106:
      return kDir106;
    case 107:
      return kDir107;
    case 108:
      return kDir108;
    case 109:
      return kDir109;
    case 110:
      return kDir110;
    // Kind 111 has no table of its own and shares the plain line of 109, so a change to kDir109
    // alters both.
    case 111:
      return kDir109;
    case 112:
      return kDir112;
    case 201:
      return kElem201;
    case 202:
      return kElem202;
    default:
      return {};
  }
}

void NDSYMB(int kind, float size, const std::array<float, 3>& point) {
  if (kind < 1 || kind > 7) SYSERR("NDSYMB");
  SYMNIT();
  SYMSTR(point);
  SYMSIZ(size);
  strokes(symbol_strokes(kind), 0.0F);
}

void DISYMB(int kind, float size, float offset, const std::array<float, 3>& point,
            const std::array<float, 3>& direction) {
  if (kind < 101 || kind > 112) SYSERR("DISYMB");
  SYMNIT();
  SYMSTR(point);
  SYMSIZ(size);
  SYMDIR(direction);
  // Only the heads 103 to 106 move along the direction. For the other kinds the offset argument
  // has no effect.
  strokes(symbol_strokes(kind), kind >= 103 && kind <= 106 ? offset : 0.0F);
}

void ELSYMB(int kind, const std::array<float, 3>& first, const std::array<float, 3>& second, float size) {
  // These two are stretched between the points by SYMEND, so neither SYMSIZ nor SYMDIR is called
  // and size has no effect on them.
  if (kind == 201 || kind == 202) {
    SYMNIT();
    SYMSTR(first);
    SYMEND(second);
    strokes(symbol_strokes(kind), 0.0F);
    return;
  }
  if (kind != 203) SYSERR("ELSYMB");
  // Kind 203 is a straight line between the points with a circle round the second. The line goes
  // through MOVDRW in the coordinates of the points; only the circle uses the symbol routines.
  MOVDRW(first, 0);
  MOVDRW(second, 1);
  SYMNIT();
  SYMSTR(second);
  SYMSIZ(size);
  SYMDRW(0.5F, 0.0F, 0);
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  // The circle is 36 chords of 10 degrees with radius 0.5, starting from the move to (0.5, 0).
  // Step 9 reaches (0, 0.5) and step 36 closes the figure. Each angle is computed from j, so no
  // rounding builds up.
  for (int j = 1; j <= 36; ++j)
    SYMDRW(static_cast<float>(0.5 * std::cos(10.0 * j * kDegree)),
           static_cast<float>(0.5 * std::sin(10.0 * j * kDegree)), 1);
}

void ELOUTL(std::span<const std::array<float, 3>> points, std::span<const int> order,
            std::span<const int> flags, int line_code) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Node numbers count from 1. A 0 becomes -1 and then a huge unsigned value, so the test below
    // skips it together with numbers beyond the points given. flags must be at least as long as
    // order.
    const auto k = static_cast<std::size_t>(order[i] - 1);
    if (k >= points.size()) continue;
    // A stored draw flag is replaced by line_code, so the caller picks the line kind for the whole
    // outline. Moves stay 0.
    MOVDRW(points[k], flags[i] != 0 ? line_code : 0);
  }
}

// On false, order and flags keep what the caller had in them. On true they point into the static
// outline table and need no copy.
bool element_outline(int type, std::span<const int>& order, std::span<const int>& flags) {
  const int member = outline_member_of(type);
  if (member == 0) return false;
  const Outline& o = outline_member(member);
  order = o.order;
  flags = o.flags;
  return true;
}

std::string scale_text(float scale, bool value_form, int& label_width) {
  label_width = 20;
  // Written as a negation so that NaN is turned away along with zero and negative scales. The
  // empty result makes PLTBLK leave out the scale row.
  if (!(scale > 0.0F)) return {};
  // trunc rounds towards zero, so 0.5 (log10 about -0.3) gives e = 0 and counts with 1 to 10,
  // while 0.05 gives e = -1. Hence n is at least 3 or at most -4, never in between.
  const int e = static_cast<int>(std::trunc(std::log10(static_cast<double>(scale))));
  const int n = e >= 0 ? e + 3 : e - 3;
  char text[64];
  if (!value_form) {
    // Example: scale 250 has e = 2 and n = 5, which gives "1:" followed by 250 right-aligned in
    // five columns. The field stops growing at 12.
    std::snprintf(text, sizeof text, "1:%*.0f", std::min(std::abs(n), 12),
                  std::round(static_cast<double>(scale)));
    return text;
  }
  // Examples: 250 has n = 5 and prints as 250.00; 5 has n = 3 and prints as 5.000; 0.05 has n = -4
  // and prints as 0.0500. More decimals for smaller values keep significant digits visible.
  int width = 0, decimals = 0;
  if (n >= 4) {
    width = n + 2, decimals = 2;
  } else if (n == 3) {
    width = 6, decimals = 3;
    label_width = 19;
  } else {
    width = -n + 3, decimals = -n;
    label_width = 19;
  }
  // Reached from n = 13 upwards, a scale of about 1E10, or from n = -12 downwards. The exponent
  // form keeps the text short enough for the row.
  if (width >= 15)
    std::snprintf(text, sizeof text, "%14.3E", static_cast<double>(scale));
  else
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, static_cast<double>(scale));
  return std::string(fixtext::strip(text));
}

void PLTBLK(float size, float scale, bool value_form, int type, int index, int level, int load_case,
            std::span<const std::string> lines, int line_count, std::string_view family,
            std::string_view program, std::string_view version, bool landscape,
            std::array<float, 3>& text_box, std::array<float, 4>& free_area) {
  struct P {
    float x, y;
  };
  // Coordinates are fractions of size. Points 0 to 9 carry the lines, 10 and 11 the family and
  // program texts, 12 to 15 the free lines and 16 to 22 the labelled values. The code below uses
  // these indexes directly, so a point inserted in the middle would shift the rest.
  static constexpr P kPoints[] = {
      {0, 0},           {0, 0.4F},      {0, 1.4F},        {1, 1.4F},       {1, 0.4F},        {1, 0.15F},
      {1, 0},           {0.3F, 0},      {0.3F, 0.15F},    {0.3F, 0.4F},    {0.35F, 0.075F},  {0.35F, 0.025F},
      {0.35F, 0.35F},   {0.35F, 0.3F},  {0.35F, 0.25F},   {0.35F, 0.2F},   {0.025F, 0.175F}, {0.025F, 0.15F},
      {0.025F, 0.125F}, {0.025F, 0.1F}, {0.025F, 0.075F}, {0.025F, 0.05F}, {0.025F, 0.025F}};
  // Point k in picture units; portrait turns the block a quarter turn clockwise.
  const auto at = [&](int k, int pen) {
    const P p = kPoints[k];
    if (landscape)
      LINE(p.x * size, p.y * size, pen);
    else
      LINE(p.y * size, (1.0F - p.x) * size, pen);
  };
  // The text must turn with the block, because the at helper rotates only positions. The angle is
  // set back to 0 at the end so that later text is not drawn sideways.
  CROTAD(landscape ? 0.0F : -90.0F);
  at(0, 0), at(2, 1), at(3, 1), at(6, 1), at(0, 1);
  at(1, 0), at(4, 1);
  at(5, 0), at(8, 1);
  at(9, 0), at(7, 1);
  const auto text_at = [&](int k, float height, std::string_view text) {
    CSIZES(height / 1.5F, height);
    at(k, 0);
    write_text(text);
  };
  // The two centred fields match in width: 12 * 0.05 / 1.5 and 24 * 0.025 / 1.5 are both 0.4 of
  // size.
  text_at(10, 0.05F * size, centred(family, 12));
  std::string identity = std::string(fixtext::trim(program)) + " " + std::string(fixtext::trim(version));
  text_at(11, 0.025F * size, centred(identity, 24));
  // Four is the number of points set aside for these lines. An empty line is skipped but keeps its
  // row, because the point follows from k.
  for (int k = 0; k < std::min(line_count, 4) && k < static_cast<int>(lines.size()); ++k) {
    std::string line(fixtext::trim(lines[static_cast<std::size_t>(k)]));
    if (line.size() > 24) line.resize(24);
    if (line.empty()) continue;
    text_at(12 + k, 0.025F * size, line);
  }
  // Labelled values: the label left, the value right-aligned to column 20.
  const auto labelled = [&](int k, std::string_view label, const std::string& value, int width) {
    std::string line(static_cast<std::size_t>(width), ' ');
    // The value has priority and the label is cut to the room left. "SCALE" with a seven-character
    // value in width 20 has room for 13, so eight blanks separate the two.
    const std::size_t room = line.size() > value.size() ? line.size() - value.size() : 0;
    std::string l(label);
    if (l.size() > room) l.resize(room);
    line.replace(0, l.size(), l);
    line.replace(line.size() - std::min(value.size(), line.size()), std::min(value.size(), line.size()),
                 value);
    text_at(k, 0.0125F * size, line);
  };
  std::string date(11, ' '), time(8, ' ');
  DATTXT(date);
  TIMTXT(time);
  labelled(16, "DATE", date, 20);
  labelled(17, "TIME", time, 20);
  int label_width = 20;
  const std::string s = scale_text(scale, value_form, label_width);
  if (!s.empty()) labelled(18, "SCALE", s, label_width);
  const auto number = [](int v) {
    // For a positive value digits_of equals the length of the number, so nothing is cut. Zero
    // would give an empty text, and the tests for > 0 below keep it out.
    return std::to_string(v).substr(0, static_cast<std::size_t>(digits_of(v)));
  };
  if (type > 0) labelled(19, "SUP.EL.TYPE", number(type), 20);
  if (index > 0) labelled(20, "SUP.EL.INDEX", number(index), 20);
  if (level > 0) labelled(21, "SUP.EL.LEVEL", number(level), 20);
  if (load_case > 0) labelled(22, "LOADCASE", number(load_case), 20);
  if (landscape) {
    text_box = {0.15F * size, 0.3F * size, 0.1F * size};
    // Order is low and high x, then low and high y. It is the unit square beyond the 0.4 title
    // band, which lies at the bottom in landscape and at the left in portrait.
    free_area = {0.0F, 1.0F * size, 0.4F * size, 1.4F * size};
  } else {
    text_box = {0.3F * size, 0.85F * size, 0.1F * size};
    free_area = {0.4F * size, 1.4F * size, 0.0F, 1.0F * size};
  }
  CROTAD(0.0F);
}

}  // namespace korval
