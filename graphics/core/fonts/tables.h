// The font tables that the font packer writes from the glyph sources at build time.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/core/fonts.h"

namespace korval::fonttab {

// Font 0: the byte address of each position (-k: column k of the language table), the language
// table (11 rows of 12 byte addresses) and the byte stream, two bytes to a value, high byte first.
extern const std::array<std::int16_t, kGlyphPositions> kGlyphIndex;
extern const std::array<std::array<std::int16_t, 12>, kLanguages> kLanguageTable;
extern const std::array<std::uint16_t, kGlyphStreamValues> kGlyphStream;

// The second family: index and width entries of every font (position p of the whole table at
// p - 1; -k: column k of the font's language set), the language sets' addresses and widths, and
// the stroke stream (word n at n - 1).
extern const std::array<std::int16_t, kFamilyPositions> kFamilyIndex;
extern const std::array<std::int16_t, kFamilyPositions> kFamilyWidth;
extern const std::array<std::array<std::array<std::int16_t, 12>, kLanguages>, kLanguageSets> kFamilyLanguageIndex;
extern const std::array<std::array<std::array<std::int16_t, 12>, kLanguages>, kLanguageSets> kFamilyLanguageWidth;
extern const std::array<std::uint16_t, kStrokeWords> kStrokeStream;

}  // namespace korval::fonttab
