/*
 * Turns character codes into glyph addresses and widths by lookup in constant tables, keeping no
 * state. Reads outside a stream give 0, which the header's walkers take as the end of a glyph or
 * sub-glyph.
 */
#include "graphics/core/fonts.h"

#include "graphics/core/fonts/tables.h"

namespace korval {

namespace {

// The language row to use: 1 to 11, any other the default.
int language_row(int language) {
  return (language >= 1 && language <= kLanguages ? language : kDefaultLanguage) - 1;
}

}  // namespace

int GLYIDX(int code, int language) {
  if (code < 32) code = 32;
  if (code > 255 || (code >= 128 && code < 160)) return 0;
  int entry = fonttab::kGlyphIndex[code < 128 ? code - 32 : code - 64];
  if (entry >= 0) return entry;
  // A negative entry is a language-table column counted from -1: -3 reads column 2.
  return fonttab::kLanguageTable[language_row(language)][-entry - 1];
}

int GLYBYT(int n) {
  if (n < 0 || n >= 2 * kGlyphStreamValues) return 0;
  int value = fonttab::kGlyphStream[n / 2];
  return n % 2 == 0 ? value >> 8 : value & 0xFF;
}

FamilyGlyph family_glyph(int font, int code, int language) {
  if (font < 1 || font > kFamilyFonts) font = 1;
  const FamilyFont& f = family_font(font);
  // Table start and position both count from 1: font 2, code 65 gives 193 - 1 + 34 - 1 = 225.
  int p = f.table_start - 1 + family_code_position(font, code) - 1;
  int index = fonttab::kFamilyIndex[p];
  int width = fonttab::kFamilyWidth[p];
  if (index >= 0 && width >= 0) return {index, width};
  // Without a language set, or below -12, a negative entry has no column to select, so the font's
  // blank is returned.
  if (f.language_set < 1 || index < -12 || width < -12) return {0, fonttab::kFamilyWidth[f.table_start - 1]};
  int row = language_row(language);
  if (index < 0) index = fonttab::kFamilyLanguageIndex[f.language_set - 1][row][-index - 1];
  if (width < 0) width = fonttab::kFamilyLanguageWidth[f.language_set - 1][row][-width - 1];
  return {index, width};
}

int family_word(int n) {
  if (n < 1 || n > kStrokeWords) return 0;
  return fonttab::kStrokeStream[n - 1];
}

}  // namespace korval
