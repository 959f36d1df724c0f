/*
 * Holds the stroke fonts, font 0 and the family fonts from 1 up, to the text sources they are
 * described in. A glyph takes two paths that must meet: the library's lookup and walk collect its
 * pen points into a Walk, while source_points expands the same code from the source, and the tests
 * compare the two lists point by point. Other tests pin addresses, table entries and single bytes,
 * so that a change of the packed tables shows up where it happens. The last test draws each font
 * as a PNG sheet and counts the ink in its cells. The tests share nothing but the parsed sources,
 * which are read at first use, so they can run in any order.
 */
#include "graphics/core/fonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "graphics/core/fonts/fontsrc.h"
#include "tests/testkit/png.h"

namespace korval {
namespace {

using fontsrc::FontSource;
using fontsrc::Point;

// The glyph sources, read once.
const std::vector<FontSource>& sources() {
  // The static is filled on the first call and kept for the whole run. Fonts are pushed in number
  // order from 0 to kFamilyFonts inclusive, so the index into the vector is the font number.
  static const std::vector<FontSource> fonts = [] {
    std::vector<FontSource> v;
    for (int f = 0; f <= kFamilyFonts; ++f)
      v.push_back(fontsrc::read_font_source(std::string(KORVAL_FONT_SOURCES) + "/font" + std::to_string(f) + ".txt"));
    return v;
  }();
  return fonts;
}

// The source's points of the glyph for a code, or of the glyph a language line puts there.
std::vector<Point> source_points(int font, int code, int language) {
  const FontSource& src = sources()[font];
  // A national code is first replaced by the code that the language's line names for position k,
  // and the glyph is then looked up under that new code. Fonts whose source has no language lines
  // keep the code as given.
  for (int k = 0; k < 12; ++k) {
    if (kNationalCodes[k] != code || src.languages.empty()) continue;
    // Mirrors the library's fallback, so that a language outside 1 to kLanguages is compared with
    // the default language's glyph.
    int row = language >= 1 && language <= kLanguages ? language : kDefaultLanguage;
    for (const auto& lang : src.languages)
      if (lang.number == row) code = lang.codes[k];
    // Stops after one replacement. Without it, a new code that is itself a later national code
    // would be translated a second time.
    break;
  }
  const fontsrc::Glyph* g = fontsrc::find_code(src, code);
  // A code without a glyph yields no points, which is also what walking a blank yields, so the two
  // still compare equal.
  if (g == nullptr) return {};
  std::string error;
  auto pts = fontsrc::expand(src, *g, error);
  // A non-fatal check, because a fatal one cannot be used in a function that returns a value. The
  // points gathered so far are still returned and compared.
  EXPECT_EQ(error, "");
  return pts;
}

// A font-0 glyph's points as the library walks them, and whether it ended properly.
struct Walk {
  std::vector<Point> points;
  bool ended = false;
};

Walk walk0(int address) {
  Walk w;
  // Moves are recorded as well as draws: pen 0 is a move and pen 1 a draw. A wrong move would
  // otherwise show only through the strokes after it.
  w.ended = walk_glyph(address, [&](int pen, int x, int y) { w.points.push_back({pen, x, y}); });
  return w;
}

// A family glyph's points (proportional spacing, b = -10, so x is the source's x).
Walk walk_family(int font, int code, int language) {
  Walk w;
  FamilyGlyph g = family_glyph(font, code, language);
  w.ended = walk_family_glyph(font, g.address, family_offset(g.width, true),
                              [&](int pen, int x, int y) { w.points.push_back({pen, x, y}); });
  return w;
}

// Every code a font has a position for.
std::vector<int> family_codes(int font) {
  std::vector<int> codes;
  // Position 1 belongs to the blank and is also the answer for codes the font lacks, so a code at
  // position 1 is kept only if it is 32 itself. In font 1, 65 is at position 34 and stays, while
  // 140 gives 1 and is dropped.
  for (int c = 32; c <= family_font(font).last_code; ++c)
    if (family_code_position(font, c) != 1 || c == 32) codes.push_back(c);
  return codes;
}

// Codes of font 0.
std::vector<int> font0_codes() {
  std::vector<int> codes;
  // Leaves out 128 to 159, which have no glyphs in font 0. That makes 96 codes from 32 to 127 and
  // 96 from 160 to 255, 192 in all.
  for (int c = 32; c <= 255; ++c)
    if (c < 128 || c >= 160) codes.push_back(c);
  return codes;
}

bool is_national(int code) {
  for (int c : kNationalCodes)
    if (c == code) return true;
  return false;
}

TEST(FontSources, AllRead) {
  for (int f = 0; f <= kFamilyFonts; ++f) {
    EXPECT_EQ(sources()[f].error, "") << "font " << f;
    EXPECT_EQ(sources()[f].font, f);
  }
}

TEST(Font0, EveryGlyphDecodesToItsSource) {
  for (int language = 1; language <= kLanguages; ++language) {
    for (int code : font0_codes()) {
      Walk w = walk0(GLYIDX(code, language));
      EXPECT_TRUE(w.ended) << "code " << code;
      EXPECT_EQ(w.points, source_points(0, code, language)) << "code " << code << " language " << language;
    }
  }
}

TEST(Font0, GlyphsStayOnTheCellAndPrintableOnesDraw) {
  for (int language = 1; language <= kLanguages; ++language) {
    for (int code : font0_codes()) {
      Walk w = walk0(GLYIDX(code, language));
      for (const Point& p : w.points) {
        // The grid is five units wide, with the baseline at y = 0. Two units below it are left for
        // descenders, and y may rise to 8, above the 6 that a capital such as A reaches.
        EXPECT_TRUE(p.x >= 0 && p.x <= 4 && p.y >= -2 && p.y <= 8) << "code " << code << " at " << p.x << "," << p.y;
      }
      bool draws = false;
      for (const Point& p : w.points) draws = draws || p.pen == 1;
      // Works in both directions: 32, 127 and 160 must draw nothing, and each other code must have
      // at least one stroke.
      EXPECT_EQ(draws, code != 32 && code != 127 && code != 160) << "code " << code;
    }
  }
}

TEST(Font0, TheTwelveNationalPositionsFollowTheLanguage) {
  for (int code : font0_codes()) {
    // Only the number of keys matters: it is the number of different addresses the languages give
    // for this code. One key means that the language has no influence.
    std::map<int, int> addresses;
    for (int language = 1; language <= kLanguages; ++language) addresses[GLYIDX(code, language)]++;
    if (is_national(code)) {
      EXPECT_GT(addresses.size(), 1u) << "code " << code;
    } else {
      EXPECT_EQ(addresses.size(), 1u) << "code " << code;
    }
  }
  // Languages 1 and 2 share the first three national glyphs and differ in the next three.
  for (int k = 0; k < 6; ++k) {
    int code = kNationalCodes[k];
    if (k < 3) {
      EXPECT_EQ(GLYIDX(code, 1), GLYIDX(code, 2)) << code;
    } else {
      EXPECT_NE(GLYIDX(code, 1), GLYIDX(code, 2)) << code;
    }
  }
  // Language 2 puts the letters of its own codes there: [ is AE, { is ae.
  EXPECT_EQ(GLYIDX('[', 2), GLYIDX(198, 2));
  EXPECT_EQ(GLYIDX('{', 2), GLYIDX(230, 2));
  EXPECT_EQ(GLYIDX('~', 4), GLYIDX(223, 4));
}

TEST(Font0, LanguagesOutsideTheTableAndOddCodes) {
  struct Case {
    int code, language, same_code, same_language;
  };
  const Case cases[] = {
      {91, 0, 91, 2}, {91, 12, 91, 2}, {91, -3, 91, 2},  // unknown languages use language 2
      {10, 1, 32, 1}, {-5, 1, 32, 1},                      // codes below 32 count as 32
      {140, 2, 32, 2}, {300, 2, 32, 2},                    // no glyphs: blanks
  };
  for (const Case& c : cases) EXPECT_EQ(GLYIDX(c.code, c.language), GLYIDX(c.same_code, c.same_language)) << c.code;
  // The blank sits at address 0, where the byte is 0, the value that ends a glyph. Reads at a
  // negative address or at 2 * kGlyphStreamValues give 0 as well, so a walk that strays there
  // ends.
  EXPECT_EQ(GLYIDX(32, 2), 0);
  EXPECT_EQ(GLYBYT(0), 0);
  EXPECT_EQ(GLYBYT(-1), 0);
  EXPECT_EQ(GLYBYT(2 * kGlyphStreamValues), 0);
}

// Bytes of a glyph from its address up to and including its end byte.
std::vector<int> glyph_bytes(int code) {
  std::vector<int> bytes;
  for (int n = GLYIDX(code, 2);; ++n) {
    bytes.push_back(GLYBYT(n));
    // The end byte is included in the result. The size limit gives up after 41 bytes, so a glyph
    // that lost its end byte fails the comparison instead of looping forever.
    if (bytes.back() == 0 || bytes.size() > 40) return bytes;
  }
}

TEST(Font0, APinnedGlyphs) {
  // A: draw (2, 6), draw (4, 0), move (3, 3), draw (1, 3).
  EXPECT_EQ(glyph_bytes('A'), (std::vector<int>{0x76, 0x02, 0x70, 0x04, 0x63, 0x03, 0x31, 0x00}));
  // H: draw (0, 6), move (4, 6), draw (4, 0), move (4, 3), draw (0, 3).
  EXPECT_EQ(glyph_bytes('H'), (std::vector<int>{0x56, 0x24, 0x50, 0x43, 0x30, 0x00}));
  // O: a call of the octagon, then a draw in y to (0, 1) that closes it.
  int o = GLYIDX('O', 2);
  ASSERT_GE(GLYBYT(o), 0x80);
  // A call takes two bytes: the low four bits of the first are the high part of a 12-bit address
  // and the second byte is the low part. The bytes 0x81 0x20, for example, would give 1 * 256 + 32
  // = 288. The glyph's own strokes go on at o + 2.
  int octagon = (GLYBYT(o) & 15) * 256 + GLYBYT(o + 1);
  EXPECT_EQ(GLYBYT(o + 2), 0x51);
  EXPECT_EQ(GLYBYT(o + 3), 0);
  // The octagon is one move and seven draws and stops at (0, 5), leaving the closing side to its
  // caller. O adds that side and so has 9 points; code 214 adds 4 more for its marks.
  Walk oct = walk0(octagon);
  ASSERT_EQ(oct.points.size(), 8u);
  EXPECT_EQ(oct.points.front(), (Point{0, 0, 1}));
  for (std::size_t i = 1; i < 8; ++i) EXPECT_EQ(oct.points[i].pen, 1);
  EXPECT_EQ(oct.points.back(), (Point{1, 0, 5}));
  // Shared: the letters over O reach the same outline through O.
  EXPECT_EQ(walk0(GLYIDX(214, 2)).points.size(), 9u + 4u);
}

TEST(Family, FontTable) {
  const int sets[] = {1, 2, 3, 4, 0, 0, 0};
  const int last[] = {255, 255, 255, 255, 127, 241, 127};
  const int tables[] = {1, 193, 385, 577, 769, 865, 1027};
  const int strokes[] = {1, 1358, 3885, 6479, 9156, 10064, 13055};
  // Starts count from 1 and each font's table follows the one before. Font 1 has 192 positions, so
  // font 2 starts at 193; font 6 starts at 865 with 162 positions, so font 7 starts at 1027.
  for (int f = 1; f <= kFamilyFonts; ++f) {
    EXPECT_EQ(family_font(f).language_set, sets[f - 1]);
    EXPECT_EQ(family_font(f).last_code, last[f - 1]);
    EXPECT_EQ(family_font(f).table_start, tables[f - 1]);
    EXPECT_EQ(family_font(f).stroke_start, strokes[f - 1]);
  }
  // The last font's entries end the tables.
  EXPECT_EQ(family_font(7).table_start + family_positions(7) - 1, kFamilyPositions);
  // These are 96 positions for 32 to 127, 48 for 128 to 175 and 18 for 224 to 241.
  EXPECT_EQ(family_positions(6), 162);
}

TEST(Family, CodePositions) {
  struct Case {
    int font, code, position;
  };
  // Positions close up over the gaps in the codes: 127 is at 96 and 160 follows at 97, and in font
  // 6 code 175 is at 144 and 224 at 145. Codes in a gap or outside the font's range, such as 31,
  // 140 or 256, fall back to position 1.
  const Case cases[] = {
      {1, 32, 1},   {1, 65, 34},  {1, 127, 96},  {1, 160, 97}, {1, 255, 192}, {1, 31, 1},   {1, 140, 1},
      {1, 256, 1},  {5, 127, 96}, {5, 160, 1},   {6, 128, 97}, {6, 175, 144}, {6, 176, 1},  {6, 223, 1},
      {6, 224, 145}, {6, 241, 162}, {6, 242, 1}, {7, 200, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(family_code_position(c.font, c.code), c.position) << c.font << " " << c.code;
}

TEST(Family, Offsets) {
  EXPECT_EQ(family_offset(17, true), -10);
  // The three values without proportional spacing fit -10 - (width - 21) / 2. Width 24 gives 3 / 2
  // = 1 and so -11; width 10 gives -11 / 2 = -5 and so -5. Rounding down instead of towards zero
  // would make the latter -4.
  EXPECT_EQ(family_offset(21, false), -10);
  EXPECT_EQ(family_offset(10, false), -5);
  EXPECT_EQ(family_offset(24, false), -11);  // integer division truncates
}

TEST(Family, EveryGlyphDecodesToItsSource) {
  for (int f = 1; f <= kFamilyFonts; ++f) {
    // A font with language set 0 gives the same glyphs in all languages, so one pass covers it.
    const int languages = family_font(f).language_set > 0 ? kLanguages : 1;
    for (int language = 1; language <= languages; ++language) {
      for (int code : family_codes(f)) {
        Walk w = walk_family(f, code, language);
        EXPECT_TRUE(w.ended) << "font " << f << " code " << code;
        EXPECT_EQ(w.points, source_points(f, code, language)) << "font " << f << " code " << code;
        const fontsrc::Glyph* g = fontsrc::find_code(sources()[f], code);
        // g was looked up under the plain code, without the language's replacement, so its width
        // is comparable only where the language does not change the glyph.
        if (g != nullptr && !is_national(code)) {
          EXPECT_EQ(family_glyph(f, code, language).width, g->width);
        }
      }
    }
  }
}

TEST(Family, GlyphsStartWithAMoveAndStayInTheirCell) {
  for (int f = 1; f <= kFamilyFonts; ++f) {
    for (int language = 1; language <= kLanguages; ++language) {
      for (int code : family_codes(f)) {
        FamilyGlyph g = family_glyph(f, code, language);
        Walk w = walk_family(f, code, language);
        EXPECT_GT(g.width, 0);
        // Code 160 is a blank in the fonts that have it, except font 6, where it lies among the
        // signs from 128 to 175 and must draw.
        if (code == 32 || code == 127 || (code == 160 && f != 6)) {
          EXPECT_TRUE(w.points.empty()) << "font " << f << " code " << code;
          continue;
        }
        ASSERT_FALSE(w.points.empty()) << "font " << f << " code " << code;
        // A family glyph begins with a move, so its first stroke does not depend on where the pen
        // was. Font 0 differs: its A starts with a draw from the cell's origin.
        EXPECT_EQ(w.points.front().pen, 0) << "font " << f << " code " << code;
        for (const Point& p : w.points)
          EXPECT_TRUE(p.x >= -5 && p.x <= g.width + 8 && p.y >= -8 && p.y <= 29)
              << "font " << f << " code " << code << " at " << p.x << "," << p.y;
      }
    }
  }
}

TEST(Family, CallsStayInsideTheirFont) {
  for (int f = 1; f <= kFamilyFonts; ++f) {
    const int start = family_font(f).stroke_start;
    for (int n = start; n < start + family_region_words(f); ++n) {
      int w = family_word(n);
      // The bits above the low twelve give a word's kind, and kind 1 is a call whose low twelve
      // bits are an offset within the same font's strokes. The word 0x1005 would call offset 5,
      // which must be less than the region's length. Kinds above 3 do not occur.
      if (w >> 12 == 1) {
        EXPECT_LT(w & 0xFFF, family_region_words(f)) << "font " << f << " word " << n;
      }
      EXPECT_LE(w >> 12, 3) << "font " << f << " word " << n;
    }
  }
  // Words are numbered from 1 to kStrokeWords, and the numbers just outside that range read as 0.
  EXPECT_EQ(family_word(0), 0);
  EXPECT_EQ(family_word(kStrokeWords + 1), 0);
}

TEST(Family, NationalPositionsFollowTheLanguageInFontsOneToFour) {
  for (int f = 1; f <= kFamilyFonts; ++f) {
    for (int k = 0; k < 12; ++k) {
      std::map<int, int> addresses;
      for (int language = 1; language <= kLanguages; ++language)
        addresses[family_glyph(f, kNationalCodes[k], language).address]++;
      if (family_font(f).language_set == 0) {
        EXPECT_EQ(addresses.size(), 1u) << "font " << f << " code " << kNationalCodes[k];
      } else {
        EXPECT_GT(addresses.size(), 1u) << "font " << f << " code " << kNationalCodes[k];
      }
    }
    if (family_font(f).language_set == 0) continue;
    EXPECT_EQ(family_glyph(f, '[', 2).address, family_glyph(f, 198, 2).address);
    EXPECT_EQ(family_glyph(f, '[', 2).width, family_glyph(f, 198, 2).width);
    EXPECT_EQ(family_glyph(f, '[', 0).address, family_glyph(f, '[', 2).address);
  }
}

TEST(Family, FontSixHasItsSignsAndNoGlyphsFrom176To223) {
  for (int code = 128; code <= 175; ++code) EXPECT_FALSE(walk_family(6, code, 2).points.empty()) << code;
  for (int code = 224; code <= 241; ++code) EXPECT_FALSE(walk_family(6, code, 2).points.empty()) << code;
  // These codes resolve to position 1, the blank, so the walk succeeds without yielding points.
  for (int code : {176, 200, 223, 242}) EXPECT_TRUE(walk_family(6, code, 2).points.empty()) << code;
}

// ---------------------------------------------------------------------------------------------
// Sheets: every glyph of a font drawn large with its code under it, written as PNG files for a
// person to look at.

std::filesystem::path sheet_folder() {
  const char* env = std::getenv("KORVAL_FONT_SHEETS");
  // An unset and an empty variable are treated alike, and the null test has to come before the
  // dereference. The fallback depends on the directory the tests are started from.
  std::filesystem::path dir = env != nullptr && *env != '\0' ? env : std::filesystem::current_path() / "font_sheets";
  std::filesystem::create_directories(dir);
  return dir;
}

// Draws a number in font 0 with its lower-left corner at (x, y) pixels, scale s pixels a unit.
void label(testkit::GreyImage& img, int value, int x, int y, int s) {
  std::string digits = std::to_string(value);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The pen starts at the digit's origin because a font 0 glyph may open with a draw. It must be
    // updated on moves too, or the next stroke would start from the wrong point.
    int px = 0, py = 0;
    int ox = x + static_cast<int>(i) * 6 * s;
    walk_glyph(GLYIDX(digits[i], 1), [&](int pen, int gx, int gy) {
      // Glyph y grows upwards and image rows grow downwards, hence the subtraction. The grey value
      // 90 is above the limit of 60 that ink uses, so labels are not taken for glyph strokes.
      if (pen == 1) img.line(ox + px * s, y - py * s, ox + gx * s, y - gy * s, 90);
      px = gx;
      py = gy;
    });
  }
}

// Counts dark pixels in a rectangle.
int ink(const testkit::GreyImage& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  // The rectangle excludes x1 and y1 and is cut to the image, so a cell at the edge can be passed
  // as it is. An empty rectangle counts 0.
  for (int y = std::max(y0, 0); y < std::min(y1, img.height()); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, img.width()); ++x) n += img.at(x, y) < 60;
  return n;
}

// One sheet cell: a code, the language it is drawn in.
struct Cell {
  int code;
  int language;
};

// The cells of a font's sheet: every position in code order, then the national positions once
// per language, one language to a row.
std::vector<std::vector<Cell>> sheet_rows(int font) {
  std::vector<int> codes = font == 0 ? font0_codes() : family_codes(font);
  std::vector<std::vector<Cell>> rows;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // Opens a row before each sixteenth code, the first included, so rows.back() always exists.
    // For font 0 the 192 codes fill 12 rows, and the shorter national rows follow.
    if (i % 16 == 0) rows.emplace_back();
    rows.back().push_back({codes[i], 1});
  }
  if (font == 0 || family_font(font).language_set > 0) {
    for (int language = 1; language <= kLanguages; ++language) {
      rows.emplace_back();
      for (int code : kNationalCodes) rows.back().push_back({code, language});
    }
  }
  return rows;
}

TEST(FontSheets, OneImagePerFont) {
  const std::filesystem::path dir = sheet_folder();
  for (int f = 0; f <= kFamilyFonts; ++f) {
    // Pixels per grid unit; a cell's size and where its origin lies, in grid units.
    const double s = f == 0 ? 12.0 : 3.0;
    const int cell_w = f == 0 ? 8 : 36, cell_h = f == 0 ? 14 : 46, origin_x = f == 0 ? 2 : 6, base_y = f == 0 ? 10 : 30;
    const int cap = f == 0 ? 6 : 21;
    auto rows = sheet_rows(f);
    // In pixels a cell is 96 by 168 for font 0 and 108 by 138 for the family fonts. The baseline
    // lies 120 and 90 pixels below the cell's top.
    const int cw = static_cast<int>(cell_w * s), ch = static_cast<int>(cell_h * s);
    testkit::GreyImage img(16 * cw, static_cast<int>(rows.size()) * ch);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        const Cell cell = rows[r][c];
        const double ox = static_cast<double>(c) * cw + origin_x * s;
        const double oy = static_cast<double>(r) * ch + base_y * s;
        // The guide lines are 215, 235 and 150, all lighter than the limit in ink, so an empty
        // cell cannot pass for a drawn one.
        img.line(c * cw, oy, (c + 1) * cw - 4, oy, 215);                  // baseline
        img.line(c * cw, oy - cap * s, (c + 1) * cw - 4, oy - cap * s, 235);  // capital height
        Walk w;
        int width = 4;
        if (f == 0) {
          w = walk0(GLYIDX(cell.code, cell.language));
        } else {
          width = family_glyph(f, cell.code, cell.language).width;
          w = walk_family(f, cell.code, cell.language);
          img.line(ox + width * s, oy - 6, ox + width * s, oy + 6, 150);  // advance
        }
        img.line(ox, oy - 6, ox, oy + 6, 150);
        double px = 0, py = 0;
        for (const Point& p : w.points) {
          if (p.pen == 1) img.line(ox + px * s, oy - py * s, ox + p.x * s, oy - p.y * s, 0, 3);
          px = p.x;
          py = p.y;
        }
        label(img, cell.code, static_cast<int>(c * cw + 4), static_cast<int>((r + 1) * ch - 6), 2);
        // Printable glyphs leave ink in their own cell.
        if (cell.code != 32 && cell.code != 127 && (cell.code != 160 || f == 6)) {
          // The bottom 20 pixels belong to the label and are left out. No stroke is lost by this:
          // the lowest y the cell tests allow, -2 in font 0 and -8 in the family, is 24 pixels
          // below the baseline at either scale, which is 4 pixels above the cut.
          EXPECT_GT(ink(img, c * cw, r * ch, (c + 1) * cw, (r + 1) * ch - 20), 10)
              << "font " << f << " code " << cell.code;
        }
      }
    }
    std::filesystem::path file = dir / ("font" + std::to_string(f) + ".png");
    // Fatal, because file_size throws if the file is not there.
    ASSERT_TRUE(img.write_png(file.string()));
    // Expects more bytes than pixels, so a writer that compressed the image below one byte a pixel
    // would fail here.
    EXPECT_GT(std::filesystem::file_size(file), static_cast<std::uintmax_t>(img.width()) * img.height());
  }
}

}  // namespace
}  // namespace korval
