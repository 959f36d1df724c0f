// Reader of the stroke-font source files (fontN.txt beside this header).
//
// A source file holds one font. Lines, '#' starting a comment:
//   font N                          the font number (first line that is not a comment)
//   sub NAME [WIDTH] : ITEMS        a named sub-glyph that glyphs call
//   glyph CODE NAME [WIDTH] : ITEMS a glyph for a character code, callable by its name too
//   language L : C1 ... C12         the glyphs of language L at the twelve national positions,
//                                   each given by the code whose glyph it is
// ITEMS are Mx,y (move), Dx,y (draw) and @NAME (call). Font 0 has no widths and its points are
// grid points of the 4 x 6 cell; fonts 1 to 7 give widths and points on the 21-unit grid, x
// from the glyph's left edge and y from the baseline. The glyph of a national position code
// (35, 36, 64, 91-94, 96, 123-126) is reached through the language lines only.
#pragma once

#include <string>
#include <vector>

namespace korval::fontsrc {

// One move, draw or call of a glyph.
struct Item {
  enum Kind { kMove, kDraw, kCall };
  Kind kind = kMove;
  int x = 0;
  int y = 0;
  std::string name;  // the callee of a call
};

// A glyph or a sub-glyph (code -1).
struct Glyph {
  int code = -1;
  std::string name;
  int width = -1;  // -1: none given
  std::vector<Item> items;
  int line = 0;
};

// One language line.
struct Language {
  int number = 0;
  std::vector<int> codes;
};

// One source file.
struct FontSource {
  int font = -1;
  std::vector<Glyph> glyphs;
  std::vector<Language> languages;
  std::string error;  // empty when the file was read
};

// A point of an expanded glyph: pen 0 move, 1 draw.
struct Point {
  int pen = 0;
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// Reads a source file; error tells what is wrong and where.
FontSource read_font_source(const std::string& path);

// The glyph of that name, or nullptr.
const Glyph* find_glyph(const FontSource& font, const std::string& name);

// The glyph for a code, or nullptr.
const Glyph* find_code(const FontSource& font, int code);

// The glyph's points with every call replaced by the callee's points; error is set on an
// unknown callee or a call cycle.
std::vector<Point> expand(const FontSource& font, const Glyph& glyph, std::string& error);

}  // namespace korval::fontsrc
