// The library's stroke fonts: the tables that text output and the drivers draw glyphs from.
//
// Font 0, the built-in font, is a byte stream of glyphs on a cell 4 units wide and 6 tall,
// the pen starting at (0, 0), the lower-left corner. Each byte holds a command in bits 7-5, the
// pen in bit 4 (1 draw, 0 move) and a value v in bits 3-0, v standing for v up to 10 and for
// 10 - v from 11 to 15 (-1 to -5):
//   0      end of the glyph, or return from a sub-glyph
//   1      x := v, output the point
//   2      y := v, output the point
//   3      y := v, x := the low four bits of the next byte, output the point
//   4-7    call the sub-glyph at byte address v * 256 + the next byte
// GLYIDX gives a character's byte address (the blank at address 0), GLYBYT one byte. The
// twelve national positions of ISO 646 (codes 35, 36, 64, 91-94, 96, 123-126) go through the
// language table: language 1 keeps the ASCII characters, 2 to 11 put national letters there.
//
// Fonts 1 to 7, the second family, are 16-bit words on a 21-unit grid, each glyph with a width.
// A code's position selects its index entry (the glyph's word address, relative to the font's
// stroke start) and width; fonts 1 to 4 send their national positions to a language table of
// their own. A stroke word holds a command in bits 15-12 (0 end or return, 1 call the sub-glyph
// at the relative address in bits 11-0, 2 draw, 3 move) and x (bits 11-6) and y (bits 5-0); a
// point is (x + b, y - 11) grid units, b from family_offset.
#pragma once

#include <array>
#include <cstdint>

namespace korval {

// Codes of the twelve national positions, in the order of the language-table columns.
inline constexpr std::array<int, 12> kNationalCodes = {35, 36, 64, 91, 92, 93, 94, 96, 123, 124, 125, 126};
// Languages of the language tables (1 to 11); any other uses this one.
inline constexpr int kLanguages = 11;
inline constexpr int kDefaultLanguage = 2;

// Font 0: glyph index positions, and 16-bit values in its byte stream.
inline constexpr int kGlyphPositions = 192;
inline constexpr int kGlyphStreamValues = 832;

// The second family: fonts, index and width entries, stroke words, language tables. The
// entries run to font 7's last one: it starts at 1027 and holds 96 codes.
inline constexpr int kFamilyFonts = 7;
inline constexpr int kFamilyPositions = 1122;
inline constexpr int kStrokeWords = 13824;
inline constexpr int kLanguageSets = 4;

// What the family keeps per font: language set (0 none), last valid code, first position of
// its entries in the index and width tables, first word of its strokes (both counted from 1).
struct FamilyFont {
  int language_set;
  int last_code;
  int table_start;
  int stroke_start;
};
inline constexpr std::array<FamilyFont, kFamilyFonts> kFamilyFontTable = {{
    {1, 255, 1, 1},
    {2, 255, 193, 1358},
    {3, 255, 385, 3885},
    {4, 255, 577, 6479},
    {0, 127, 769, 9156},
    {0, 241, 865, 10064},
    {0, 127, 1027, 13055},
}};

// The font's entry (fonts 1 to 7).
constexpr const FamilyFont& family_font(int font) { return kFamilyFontTable[font - 1]; }

// Number of stroke words the font's region holds: up to the next font's start.
constexpr int family_region_words(int font) {
  return (font < kFamilyFonts ? family_font(font + 1).stroke_start : kStrokeWords + 1) -
         family_font(font).stroke_start;
}

// Number of index entries the font owns: up to the next font's start.
constexpr int family_positions(int font) {
  return (font < kFamilyFonts ? family_font(font + 1).table_start : kFamilyPositions + 1) -
         family_font(font).table_start;
}

// Position (1 = the blank) of a code within a font of the family: code - 31 below 128, code - 63
// for 160 to 255, in font 6 code - 31 up to 175 and code - 79 from 224; a code below 32, above
// the font's last code or without a position of its own takes position 1.
constexpr int family_code_position(int font, int code) {
  if (code < 32 || code > family_font(font).last_code) return 1;
  if (font == 6) return code <= 175 ? code - 31 : code >= 224 ? code - 79 : 1;
  return code < 128 ? code - 31 : code >= 160 ? code - 63 : 1;
}

// Returns the byte address of a character's glyph in font 0 for a language (1 to 11, any other
// counting as 2); codes below 32 count as 32, codes 128 to 159 and above 255 are blanks.
int GLYIDX(int code, int language);

// Returns byte n of font 0's glyph stream (0 to 255), counting from 0; past the stream, 0.
int GLYBYT(int n);

// Walks the font-0 glyph at a byte address, following sub-glyph calls, and hands each point to
// visit(pen, x, y) in grid units. Returns true when the glyph ended with its end byte, false when
// a call nested deeper than a few levels or a walk past the stream cut it short.
template <class Visit>
bool walk_glyph(int address, Visit&& visit) {
  constexpr int kDepth = 8;
  int stack[kDepth];
  int depth = 0;
  int x = 0;
  int y = 0;
  auto value = [](int b) { return (b & 15) <= 10 ? (b & 15) : 10 - (b & 15); };
  for (int n = address;;) {
    int b = GLYBYT(n++);
    int command = b >> 5;
    if (command == 0) {
      if (depth == 0) return true;
      n = stack[--depth];
      continue;
    }
    if (command >= 4) {
      if (depth == kDepth) return false;
      stack[depth++] = n + 1;
      n = (b & 15) * 256 + GLYBYT(n);
      if (n >= 2 * kGlyphStreamValues) return false;
      continue;
    }
    if (command == 1) {
      x = value(b);
    } else {
      y = value(b);
      if (command == 3) x = value(GLYBYT(n++));
    }
    visit((b >> 4) & 1, x, y);
    if (n >= 2 * kGlyphStreamValues) return false;
  }
}

// A glyph of the second family: its stroke address relative to the font's stroke start, and its
// width in grid units.
struct FamilyGlyph {
  int address;
  int width;
};

// Returns the index and width entries of a code in a font of the family (1 to 7, any other
// counting as 1) for a language (1 to 11, any other counting as 2), a national position
// going through the font's language table.
FamilyGlyph family_glyph(int font, int code, int language);

// Returns stroke word n of the whole stream (counting from 1); outside it, 0.
int family_word(int n);

// The x shift b of a glyph's points: -10 with proportional spacing, else the shift that centres
// a glyph of that width in the 21-unit cell.
constexpr int family_offset(int width, bool proportional) {
  return proportional ? -10 : (21 - width) / 2 - 10;
}

// Walks the glyph at a relative address of a font of the family, following sub-glyph calls, and
// hands each point to visit(pen, x + b, y - 11) in grid units (pen 1 draw, 0 move). Returns true
// when the glyph ended with its end word, false when a word outside the font's region, an unknown
// command or calls nested deeper than a few levels cut it short.
template <class Visit>
bool walk_family_glyph(int font, int address, int b, Visit&& visit) {
  constexpr int kDepth = 8;
  const int start = family_font(font).stroke_start;
  const int words = family_region_words(font);
  int stack[kDepth];
  int depth = 0;
  for (int r = address; r >= 0 && r < words;) {
    int w = family_word(start + r++);
    int command = w >> 12;
    if (command == 0) {
      if (depth == 0) return true;
      r = stack[--depth];
    } else if (command == 1) {
      if (depth == kDepth) return false;
      stack[depth++] = r;
      r = w & 0xFFF;
    } else if (command <= 3) {
      visit(command == 2 ? 1 : 0, ((w >> 6) & 63) + b, (w & 63) - 11);
    } else {
      return false;
    }
  }
  return false;
}

}  // namespace korval
