/*
 * Turns the text of a stroke-font source into a FontSource and answers lookups on it. Calls are
 * kept as names while reading, so a glyph may call one defined further down; expand later resolves
 * them through find_glyph. Failures are passed back as text, in the error field by
 * read_font_source and in the error argument by expand. The lookups return pointers into
 * font.glyphs, which hold only as long as that vector is not changed.
 */
#include "graphics/core/fonts/fontsrc.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korval::fontsrc {

namespace {

// Deepest chain of calls that expand follows.
constexpr int kMaxCallDepth = 8;

// Parses a whole decimal integer; false when text is not one.
bool parse_int(const std::string& text, int& value) {
  // strtol would accept an empty text as 0 with the end pointer on the terminator, so it is
  // refused beforehand.
  if (text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // A character left over, as in 12x, means the word is not a plain number. The bounds also catch
  // the extreme values strtol returns on overflow and keep the cast to int exact.
  if (*end != '\0' || v < -100000 || v > 100000) return false;
  value = static_cast<int>(v);
  return true;
}

// Parses one item: Mx,y, Dx,y or @NAME.
bool parse_item(const std::string& word, Item& item) {
  if (word.size() >= 2 && word[0] == '@') {
    item.kind = Item::kCall;
    item.name = word.substr(1);
    return true;
  }
  // Four characters is the shortest point, such as M0,0. A lone @ also ends up here and is
  // refused.
  if (word.size() < 4 || (word[0] != 'M' && word[0] != 'D')) return false;
  std::size_t comma = word.find(',');
  if (comma == std::string::npos) return false;
  item.kind = word[0] == 'M' ? Item::kMove : Item::kDraw;
  return parse_int(word.substr(1, comma - 1), item.x) && parse_int(word.substr(comma + 1), item.y);
}

// Splits text at blanks.
std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Walks the items in order and descends at each call, so points come out in drawing order. The
// callee's coordinates are taken as they are, with no shift to the caller's pen. On failure out
// keeps the points gathered so far.
bool expand_into(const FontSource& font, const Glyph& glyph, int depth, std::vector<Point>& out,
                 std::string& error) {
  // The depth limit is also what ends a cycle: a glyph that calls itself goes down until depth 9
  // and fails here.
  if (depth > kMaxCallDepth) {
    error = "calls nested too deep at " + glyph.name;
    return false;
  }
  for (const Item& item : glyph.items) {
    if (item.kind != Item::kCall) {
      out.push_back({item.kind == Item::kDraw ? 1 : 0, item.x, item.y});
      continue;
    }
    const Glyph* callee = find_glyph(font, item.name);
    if (callee == nullptr) {
      error = glyph.name + " calls unknown " + item.name;
      return false;
    }
    if (!expand_into(font, *callee, depth + 1, out, error)) return false;
  }
  return true;
}

}  // namespace

// Reads line by line and returns at the first bad one, so callers must look at error before using
// the glyphs, which may be incomplete.
FontSource read_font_source(const std::string& path) {
  FontSource font;
  std::ifstream in(path);
  if (!in) {
    font.error = path + ": cannot be read";
    return font;
  }
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::string where = path + ":" + std::to_string(number) + ": ";
    if (std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::size_t colon = line.find(':');
    std::vector<std::string> head = words_of(line.substr(0, colon));
    if (head.empty()) continue;
    std::vector<std::string> tail = colon == std::string::npos ? std::vector<std::string>{}
                                                                : words_of(line.substr(colon + 1));
    const std::string& kind = head[0];
    if (kind == "font" && head.size() == 2 && colon == std::string::npos) {
      if (!parse_int(head[1], font.font)) font.error = where + "bad font number";
    } else if ((kind == "sub" || kind == "glyph") && colon != std::string::npos) {
      Glyph g;
      g.line = number;
      std::size_t at = 1;
      // The index at moves past each word as it is used. For "glyph 65 A 18" it takes 65 as the
      // code, A as the name and 18 as the width; a sub line has no code, so its name is taken from
      // word 1.
      if (kind == "glyph" && (head.size() < 3 || !parse_int(head[at++], g.code))) {
        font.error = where + "bad glyph code";
      } else if (at >= head.size()) {
        font.error = where + "name missing";
      } else {
        g.name = head[at++];
        if (at < head.size() && !parse_int(head[at++], g.width)) font.error = where + "bad width";
        if (at < head.size()) font.error = where + "unexpected " + head[at];
      }
      for (const std::string& w : tail) {
        Item item;
        if (!parse_item(w, item)) {
          font.error = where + "bad item " + w;
          break;
        }
        g.items.push_back(item);
      }
      // Both lookups run before the glyph is added, or it would find itself. They are skipped
      // after an earlier error so that its message survives, and the code test leaves out
      // sub-glyphs, which all share -1.
      if (font.error.empty() && find_glyph(font, g.name) != nullptr) font.error = where + "name used twice";
      if (font.error.empty() && g.code >= 0 && find_code(font, g.code) != nullptr)
        font.error = where + "code used twice";
      font.glyphs.push_back(std::move(g));
    } else if (kind == "language" && head.size() == 2 && colon != std::string::npos) {
      Language lang;
      if (!parse_int(head[1], lang.number)) font.error = where + "bad language number";
      for (const std::string& w : tail) {
        int code = 0;
        if (!parse_int(w, code)) font.error = where + "bad code " + w;
        lang.codes.push_back(code);
      }
      font.languages.push_back(std::move(lang));
    } else {
      font.error = where + "not a font, sub, glyph or language line";
    }
    if (!font.error.empty()) return font;
  }
  // The number stays -1 until a font line sets it, so a file without one is caught here.
  if (font.font < 0) font.error = path + ": no font line";
  return font;
}

const Glyph* find_glyph(const FontSource& font, const std::string& name) {
  for (const Glyph& g : font.glyphs)
    if (g.name == name) return &g;
  return nullptr;
}

const Glyph* find_code(const FontSource& font, int code) {
  for (const Glyph& g : font.glyphs)
    if (g.code == code) return &g;
  return nullptr;
}

// The error string is not cleared on entry, so pass an empty one. An empty result may also come
// from a glyph without points; only error tells the two apart.
std::vector<Point> expand(const FontSource& font, const Glyph& glyph, std::string& error) {
  std::vector<Point> out;
  if (!expand_into(font, glyph, 0, out, error)) out.clear();
  return out;
}

}  // namespace korval::fontsrc
