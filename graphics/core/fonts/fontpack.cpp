// The font packer: reads the glyph sources font0.txt to font7.txt and writes the C++ tables of
// graphics/core/fonts/tables.h. Run by the build: fontpack SOURCE-FOLDER OUTPUT-FILE.
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/core/fonts.h"
#include "graphics/core/fonts/fontsrc.h"

namespace {

using korval::fontsrc::FontSource;
using korval::fontsrc::Glyph;
using korval::fontsrc::Item;

// Raised with a message when a source cannot be packed.
struct PackError {
  std::string text;
};

// Only main catches this, and it opens the output file after all fonts are packed, so a source
// that fails to pack leaves an existing output file untouched.
[[noreturn]] void fail(const std::string& text) { throw PackError{text}; }

// The glyph a language line names by its code.
const Glyph& language_glyph(const FontSource& font, int code, int language) {
  const Glyph* g = korval::fontsrc::find_code(font, code);
  if (g == nullptr)
    fail("font " + std::to_string(font.font) + " language " + std::to_string(language) + ": no glyph for code " +
         std::to_string(code));
  return *g;
}

// The language lines of a font, checked: languages 1 to 11, twelve codes each.
std::vector<std::vector<int>> language_rows(const FontSource& font) {
  // An empty row marks a language not seen yet. This works because a row is stored only after its
  // twelve codes have been counted.
  std::vector<std::vector<int>> rows(korval::kLanguages);
  for (const auto& lang : font.languages) {
    // The range tests must come first: they stop the evaluation before rows is indexed with a
    // number outside 1 to 11. A row that is already filled means the language was given twice.
    if (lang.number < 1 || lang.number > korval::kLanguages || lang.codes.size() != 12 ||
        !rows[lang.number - 1].empty())
      fail("font " + std::to_string(font.font) + ": bad language line " + std::to_string(lang.number));
    rows[lang.number - 1] = lang.codes;
  }
  for (int l = 0; l < korval::kLanguages; ++l)
    if (rows[l].empty()) fail("font " + std::to_string(font.font) + ": language " + std::to_string(l + 1) + " missing");
  return rows;
}

// Font 0's packed form.
struct Font0Tables {
  std::vector<int> index;                 // 192 entries
  std::vector<std::vector<int>> language; // 11 x 12
  std::vector<int> bytes;
};

// The value field of a font-0 coordinate.
int coordinate_field(int v, const Glyph& g) {
  // The sixteen allowed values fill four bits: 0 to 10 stand for themselves and -1 to -5 become 11
  // to 15, so -3 gives 13.
  if (v < -5 || v > 10) fail("font 0 " + g.name + ": coordinate " + std::to_string(v) + " off the grid");
  return v >= 0 ? v : 10 - v;
}

// Builds a byte stream in which a point stores only the coordinates that change. The high bits of
// a record's first byte tell its form: 0x20 new x, 0x40 new y, 0x60 y with x in a second byte,
// 0x80 a call, with 0x10 added for a draw. From (0,0), a draw to (3,0) is 0x33 and a draw to (3,4)
// is 0x74 0x03.
Font0Tables pack_font0(const FontSource& font) {
  // Glyphs that some other glyph calls away from the origin start with both coordinates.
  std::set<std::string> absolute_start;
  // The point a glyph leaves the pen at; none for a glyph without points.
  std::map<std::string, std::optional<std::pair<int, int>>> end_point;
  std::string error;
  for (const Glyph& g : font.glyphs) {
    auto pts = korval::fontsrc::expand(font, g, error);
    // An empty point list is also the result for a glyph without items, so the message is what
    // tells a failure. Past this loop, each call is known to name an existing glyph.
    if (!error.empty()) fail("font 0: " + error);
    if (!pts.empty()) end_point[g.name] = std::pair{pts.back().x, pts.back().y};
  }
  for (const Glyph& g : font.glyphs) {
    int x = 0, y = 0;
    for (const Item& item : g.items) {
      if (item.kind != Item::kCall) {
        x = item.x;
        y = item.y;
        continue;
      }
      // A callee is encoded once, as if the pen stood at the origin. Called from (2,5), a first
      // record holding only x would keep the caller's y of 5, so such a callee must start with
      // both coordinates. If it opens with a call itself, the duty passes down to that callee too.
      // The walk stops at a glyph already in the set, because its chain was followed then.
      if (x != 0 || y != 0) {
        for (const Glyph* c = korval::fontsrc::find_glyph(font, item.name); c != nullptr && absolute_start.insert(c->name).second;) {
          c = !c->items.empty() && c->items[0].kind == Item::kCall ? korval::fontsrc::find_glyph(font, c->items[0].name)
                                                                   : nullptr;
        }
      }
      // Points are absolute, so the pen ends where the callee's last point lies, wherever the call
      // was made. For a callee without points the lookup yields an empty optional and the pen
      // stays put.
      if (auto e = end_point[item.name]) std::tie(x, y) = *e;
    }
  }

  // Encodes one glyph from the origin; calls hold a placeholder address.
  auto encode = [&](const Glyph& g, const std::map<std::string, int>& address) {
    std::vector<int> out;
    int x = 0, y = 0;
    bool first = true;
    for (const Item& item : g.items) {
      if (item.kind == Item::kCall) {
        auto it = address.find(item.name);
        // In the first pass a callee further down has no address yet and 0 stands in. A call takes
        // two bytes whatever the address, so the sizes measured then remain right.
        int a = it == address.end() ? 0 : it->second;
        if (a >= 4096) fail("font 0: " + item.name + " lies past byte 4095");
        // The twelve address bits are split: the top four go beside the call flag, the low eight
        // into the next byte. Address 700 (0x2BC) becomes 0x82 0xBC.
        out.push_back(0x80 | (a >> 8));
        out.push_back(a & 0xFF);
        if (auto e = end_point[item.name]) std::tie(x, y) = *e;
        first = false;
        continue;
      }
      int pen = item.kind == Item::kDraw ? 0x10 : 0;
      int fx = coordinate_field(item.x, g);
      int fy = coordinate_field(item.y, g);
      // Apart from the forced first point, two bytes are spent only when both coordinates change.
      // A point equal to the current one still gets a record, through the x form below, so a draw
      // on the spot is not lost.
      bool both = (first && absolute_start.count(g.name) != 0) || (item.x != x && item.y != y);
      if (both) {
        out.push_back(0x60 | pen | fy);
        out.push_back(fx);
      } else if (item.y != y) {
        out.push_back(0x40 | pen | fy);
      } else {
        out.push_back(0x20 | pen | fx);
      }
      x = item.x;
      y = item.y;
      first = false;
    }
    // Zero can end the glyph because the first byte of a point or call is at least 0x20. Only a
    // second byte may be zero.
    out.push_back(0);
    return out;
  };

  // Two passes: sizes give the addresses, then the bytes with their calls resolved.
  std::map<std::string, int> address;
  // The address map outlives the pass while the tables start afresh. The second pass therefore
  // lays the glyphs at the same addresses, now with forward calls filled in.
  for (int pass = 0; pass < 2; ++pass) {
    Font0Tables t;
    // Byte 0 is an end mark on its own, so address 0 draws nothing. Empty glyphs and index
    // positions without a glyph share it.
    t.bytes = {0};  // the blank
    for (const Glyph& g : font.glyphs) {
      if (g.items.empty()) {
        address[g.name] = 0;
        continue;
      }
      address[g.name] = static_cast<int>(t.bytes.size());
      auto b = encode(g, address);
      t.bytes.insert(t.bytes.end(), b.begin(), b.end());
    }
    if (pass == 0) continue;
    t.index.assign(korval::kGlyphPositions, 0);
    for (const Glyph& g : font.glyphs) {
      // Codes 32 to 127 take entries 0 to 95 and codes 160 to 255 take entries 96 to 191, closing
      // the gap between them: code 160 lands at 96. Sub-glyphs, with code -1, are left out here.
      if (g.code < 32 || g.code > 255 || (g.code >= 128 && g.code < 160)) continue;
      t.index[g.code < 128 ? g.code - 32 : g.code - 64] = address[g.name];
    }
    // This has to follow the loop above, since it replaces the addresses stored for the national
    // codes. Columns count from 1 so that the first one, -1, differs from the blank's 0.
    for (int k = 0; k < 12; ++k) t.index[korval::kNationalCodes[k] - 32] = -(k + 1);
    for (const auto& row : language_rows(font)) {
      std::vector<int> addr;
      for (int code : row) addr.push_back(address[language_glyph(font, code, 0).name]);
      t.language.push_back(addr);
    }
    if (t.bytes.size() > 2u * korval::kGlyphStreamValues)
      fail("font 0: " + std::to_string(t.bytes.size()) + " bytes do not fit the stream");
    std::printf("font 0: %zu of %d bytes\n", t.bytes.size(), 2 * korval::kGlyphStreamValues);
    // Padding to the full size also makes the byte count even, which main relies on when it joins
    // the bytes in pairs.
    t.bytes.resize(2 * korval::kGlyphStreamValues, 0);
    return t;
  }
  return {};
}

// The second family's packed form.
struct FamilyTables {
  std::vector<int> index = std::vector<int>(korval::kFamilyPositions, 0);
  std::vector<int> width = std::vector<int>(korval::kFamilyPositions, 0);
  std::vector<int> lang_index = std::vector<int>(korval::kLanguageSets * korval::kLanguages * 12, 0);
  std::vector<int> lang_width = std::vector<int>(korval::kLanguageSets * korval::kLanguages * 12, 0);
  std::vector<int> words = std::vector<int>(korval::kStrokeWords, 0);
};

// The stroke word of a point.
int point_word(const Item& item, const Glyph& g, int font) {
  // The offsets make room for negative coordinates in six unsigned bits, so x may run from -10 to
  // 53 and y from -11 to 52. A draw to (0,0) packs as 2, 10, 11, which is 8192 + 640 + 11 = 8843.
  int x = item.x + 10;
  int y = item.y + 11;
  if (x < 0 || x > 63 || y < 0 || y > 63)
    fail("font " + std::to_string(font) + " " + g.name + ": point off the grid");
  return (item.kind == Item::kDraw ? 2 : 3) << 12 | x << 6 | y;
}

// Packs one font into its own region of the shared tables. Addresses count from the start of that
// region, so 0 is the font's own blank. As with font 0, a first pass finds the addresses and a
// second resolves the calls; each item takes one word, so nothing moves between them.
void pack_family_font(const FontSource& font, FamilyTables& t) {
  const int f = font.font;
  const korval::FamilyFont& layout = korval::family_font(f);
  std::map<std::string, int> address;
  std::vector<int> words;
  for (int pass = 0; pass < 2; ++pass) {
    words = {0};  // the blank
    for (const Glyph& g : font.glyphs) {
      if (g.items.empty()) {
        address[g.name] = 0;
        continue;
      }
      address[g.name] = static_cast<int>(words.size());
      for (const Item& item : g.items) {
        if (item.kind == Item::kCall) {
          // Without this test an unknown name would keep address 0 in both passes and silently
          // call the blank.
          if (korval::fontsrc::find_glyph(font, item.name) == nullptr)
            fail("font " + std::to_string(f) + " " + g.name + " calls unknown " + item.name);
          words.push_back(1 << 12 | (address.count(item.name) ? address[item.name] : 0));
        } else {
          words.push_back(point_word(item, g, f));
        }
      }
      // A zero word is free to serve as the end mark because calls, draws and moves carry 1, 2 or
      // 3 above bit 11.
      words.push_back(0);
    }
  }
  const int region = korval::family_region_words(f);
  if (static_cast<int>(words.size()) > region)
    fail("font " + std::to_string(f) + ": " + std::to_string(words.size()) + " words do not fit its region of " +
         std::to_string(region));
  // A call word has only twelve bits for its address. With the words inside the region and the
  // region at most 4096 words, each address fits; both tests come before anything is stored in t.
  if (region > 4096) fail("font " + std::to_string(f) + ": region too large for sub-glyph addresses");
  std::printf("font %d: %zu of %d words\n", f, words.size(), region);
  // The layout's starts count from 1 and the vectors from 0, hence the - 1 here and in the table
  // indexes below.
  for (std::size_t i = 0; i < words.size(); ++i) t.words[layout.stroke_start - 1 + i] = words[i];

  const Glyph* space = korval::fontsrc::find_code(font, 32);
  if (space == nullptr || space->width < 0) fail("font " + std::to_string(f) + ": no blank with a width");
  const int positions = korval::family_positions(f);
  // Each position of the font first becomes a blank as wide as the space, so a code without a
  // glyph still advances the text. The glyph loop then overwrites the positions it has glyphs for.
  for (int p = 0; p < positions; ++p) {
    t.index[layout.table_start - 1 + p] = 0;
    t.width[layout.table_start - 1 + p] = space->width;
  }
  for (const Glyph& g : font.glyphs) {
    if (g.code < 0) continue;
    int p = korval::family_code_position(f, g.code);
    // Position 1 belongs to the space. Another code that maps there is treated as having no place,
    // as it would otherwise overwrite the space's entry.
    if (p == 1 && g.code != 32) fail("font " + std::to_string(f) + ": code " + std::to_string(g.code) + " has no position");
    if (g.width < 0) fail("font " + std::to_string(f) + " " + g.name + ": no width");
    t.index[layout.table_start - 1 + p - 1] = address[g.name];
    t.width[layout.table_start - 1 + p - 1] = g.width;
  }
  // A font without a language set stops here and keeps its own glyphs at the national codes.
  if (layout.language_set == 0) {
    if (!font.languages.empty()) fail("font " + std::to_string(f) + " has no language set");
    return;
  }
  // Index and width both get the negative column number, so the width too is looked up per
  // language. It must run after the glyph loop, which stored ordinary entries at these positions.
  for (int k = 0; k < 12; ++k) {
    int p = layout.table_start - 1 + korval::family_code_position(f, korval::kNationalCodes[k]) - 1;
    t.index[p] = -(k + 1);
    t.width[p] = -(k + 1);
  }
  auto rows = language_rows(font);
  for (int l = 0; l < korval::kLanguages; ++l) {
    for (int k = 0; k < 12; ++k) {
      const Glyph& g = language_glyph(font, rows[l][k], l + 1);
      // The flat vector runs by set, then language, then column. Set 2, language 3 (l = 2) and k =
      // 4 give (1 * 11 + 2) * 12 + 4 = 160, the order in which write_sets reads it back.
      int at = ((layout.language_set - 1) * korval::kLanguages + l) * 12 + k;
      t.lang_index[at] = address[g.name];
      t.lang_width[at] = g.width;
    }
  }
}

// Writes values as an initialiser list, twelve to a line.
void write_values(std::ostream& out, const std::vector<int>& v, std::size_t from, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out << (i % 12 == 0 ? "\n    " : " ") << v[from + i] << ",";
  }
}

// Writes the eleven language rows that start at value from.
void write_rows(std::ostream& out, const std::vector<int>& v, std::size_t from) {
  for (int l = 0; l < korval::kLanguages; ++l) {
    // The doubled braces are for the std::array of a row and the plain array inside it; the caller
    // writes those of the enclosing array.
    out << "\n   {{";
    write_values(out, v, from + l * 12, 12);
    out << "}},";
  }
}

// Writes the language rows of every language set.
void write_sets(std::ostream& out, const std::vector<int>& v) {
  for (int s = 0; s < korval::kLanguageSets; ++s) {
    out << "\n  {{";
    write_rows(out, v, s * korval::kLanguages * 12);
    out << "}},";
  }
}

}  // namespace

// Reads and checks all the sources, packs them, and builds the whole text in memory before opening
// the output. It returns 2 for a wrong argument count, 1 for a failure reported through PackError
// and 0 on success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fontpack SOURCE-FOLDER OUTPUT-FILE\n");
    return 2;
  }
  try {
    std::vector<FontSource> fonts;
    for (int f = 0; f <= korval::kFamilyFonts; ++f) {
      FontSource src = korval::fontsrc::read_font_source(std::string(argv[1]) + "/font" + std::to_string(f) + ".txt");
      if (!src.error.empty()) fail(src.error);
      // Fonts are picked by their place in the vector from here on, so the number inside the file
      // has to agree with the one in its name.
      if (src.font != f) fail("font" + std::to_string(f) + ".txt holds font " + std::to_string(src.font));
      fonts.push_back(std::move(src));
    }
    Font0Tables t0 = pack_font0(fonts[0]);
    FamilyTables family;
    for (int f = 1; f <= korval::kFamilyFonts; ++f) pack_family_font(fonts[f], family);

    std::vector<int> stream;
    for (std::size_t i = 0; i < t0.bytes.size(); i += 2) stream.push_back(t0.bytes[i] << 8 | t0.bytes[i + 1]);
    std::vector<int> language;
    // The rows are joined end to end because write_rows finds language l at offset l * 12.
    for (const auto& row : t0.language) language.insert(language.end(), row.begin(), row.end());

    std::ostringstream out;
    // The generated text must include tables.h: a const array at namespace scope is private to its
    // source file unless an extern declaration comes first.
    out << "// Written by the font packer from graphics/core/fonts/font*.txt; edit the sources, not this.\n"
        << "#include \"graphics/core/fonts/tables.h\"\n\nnamespace korval::fonttab {\n\n"
        << "const std::array<std::int16_t, kGlyphPositions> kGlyphIndex = {";
    write_values(out, t0.index, 0, t0.index.size());
    out << "\n};\n\nconst std::array<std::array<std::int16_t, 12>, kLanguages> kLanguageTable = {{";
    write_rows(out, language, 0);
    out << "\n}};\n\nconst std::array<std::uint16_t, kGlyphStreamValues> kGlyphStream = {";
    write_values(out, stream, 0, stream.size());
    out << "\n};\n\nconst std::array<std::int16_t, kFamilyPositions> kFamilyIndex = {";
    write_values(out, family.index, 0, family.index.size());
    out << "\n};\n\nconst std::array<std::int16_t, kFamilyPositions> kFamilyWidth = {";
    write_values(out, family.width, 0, family.width.size());
    out << "\n};\n\nconst std::array<std::array<std::array<std::int16_t, 12>, kLanguages>, kLanguageSets> "
           "kFamilyLanguageIndex = {{";
    write_sets(out, family.lang_index);
    out << "\n}};\n\nconst std::array<std::array<std::array<std::int16_t, 12>, kLanguages>, kLanguageSets> "
           "kFamilyLanguageWidth = {{";
    write_sets(out, family.lang_width);
    out << "\n}};\n\nconst std::array<std::uint16_t, kStrokeWords> kStrokeStream = {";
    write_values(out, family.words, 0, family.words.size());
    out << "\n};\n\n}  // namespace korval::fonttab\n";

    std::ofstream file(argv[2]);
    file << out.str();
    if (!file) fail(std::string(argv[2]) + ": cannot be written");
  } catch (const PackError& e) {
    std::fprintf(stderr, "fontpack: %s\n", e.text.c_str());
    return 1;
  }
  return 0;
}
