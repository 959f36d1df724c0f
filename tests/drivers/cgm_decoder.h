// A reader of Computer Graphics Metafiles in the three encodings of ISO 8632,
// written from the encodings' rules and knowing nothing of KORVAL:
//   binary (8632-3): 16-bit command heads (class, id, a length of up to 30
//     or 31 and a length word whose bit 15 announces a further partition),
//     every element on an even byte, integers, indices and colours at the
//     precisions the descriptor declares, reals fixed or floating point,
//     strings behind a count byte;
//   character (8632-2): opcodes of one or two bytes from columns 2 and 3,
//     parameters in the basic format (5-bit groups from 0x40 up, reals with an
//     exponent flag and the declared default exponent), point lists after
//     their first point as displacements, direct colours as bit-interleaved
//     bytes, strings between ESC X and ESC \, format effectors anywhere;
//   clear text (8632-4): element names (case and underscores free) followed
//     by their parameters up to ';', numbers, keywords, quoted strings with
//     doubled quotes, parentheses and commas as separators, %comments%.
// Each file becomes one list of elements with their parameters in the
// standard's abstract types (integers, reals, texts; a point is two reals, a
// direct colour three integers), the same list whatever the encoding, and
// every rule the file breaks is an error: a length that does not fit, a
// parameter missing or left over, an element out of its place (BEGIN and END
// METAFILE around everything, pictures of BEGIN PICTURE, BEGIN PICTURE BODY
// and END PICTURE, descriptor elements before the first picture, primitives
// only in a picture's body), a pattern index without a pattern table in its
// picture. render() draws a picture into a grey image for a person to look at
// and for probes.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/testkit/png.h"

namespace korval::testkit::cgm {

enum class Encoding { Binary, Character, ClearText };

// One parameter value.
struct Value {
  enum Kind { Integer, Real, Text };
  Kind kind = Integer;
  double number = 0.0;
  std::string text;
};

struct Element {
  int cls = 0;
  int id = 0;
  bool in_defaults = false;  // inside METAFILE DEFAULTS REPLACEMENT
  long where = 0;            // byte offset, or line in clear text
  std::vector<Value> values;
  int integer(std::size_t k) const { return k < values.size() ? static_cast<int>(values[k].number) : -99999; }
  double real(std::size_t k) const { return k < values.size() ? values[k].number : -99999.0; }
  std::string text(std::size_t k) const { return k < values.size() ? values[k].text : std::string("?"); }
  bool is(int c, int i) const { return cls == c && id == i; }
};

struct Metafile {
  std::vector<Element> elements;
  std::vector<std::string> errors;
  bool valid() const { return errors.empty() && !elements.empty(); }
  std::string report() const {
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    return all;
  }
  // The elements of (class, id).
  std::vector<const Element*> all(int cls, int id) const {
    std::vector<const Element*> out;
    for (const Element& e : elements)
      if (e.is(cls, id)) out.push_back(&e);
    return out;
  }
  int count(int cls, int id) const { return static_cast<int>(all(cls, id).size()); }
};

namespace detail {

// Element classes and ids of ISO 8632-1 used below.
constexpr int kBeginMetafile = 1, kEndMetafile = 2, kBeginPicture = 3, kBeginBody = 4, kEndPicture = 5;

// What the descriptor and the picture descriptor set for reading the rest.
struct Precisions {
  // Binary: bits of integers, indices, colour components and colour indices; reals fixed (whole and
  // fraction bits) or floating (exponent and fraction bits); the VDC type and its precisions.
  int integer_bits = 16, index_bits = 16, colour_bits = 8, colour_index_bits = 8;
  bool real_fixed = true;
  int real_a = 16, real_b = 16;
  bool vdc_real = false;
  int vdc_integer_bits = 16;
  bool vdc_fixed = true;
  int vdc_a = 16, vdc_b = 16;
  // Character: the default exponents of reals and of VDC reals, whether exponents are allowed.
  int real_exponent = -16, vdc_exponent = -16;
  bool exponents = true;
  // Picture descriptor: marker size and line width absolute (VDC) or scaled (real).
  bool marker_absolute = false, line_absolute = false;
};

// The parameter types of an element: I integer, E enumerated, X index, C colour index, D direct
// colour, R real, V VDC value, F the scale factor of SCALING MODE, S string, K cells (colour
// indices up to the end); what follows '|' repeats to the end of the parameters. "?" unknown.
inline std::string schema(int cls, int id, Encoding enc, const Precisions& p) {
  const bool clear = enc == Encoding::ClearText;
  const bool binary = enc == Encoding::Binary;
  switch (cls * 100 + id) {
    case 1:
    case 3:
      return "S";
    case 2:
    case 4:
    case 5:
      return "";
    case 101:
      return "I";
    case 102:
      return "S";
    case 103:
      return "E";
    case 104:
    case 106:
      return clear ? "II" : "I";
    case 105:
    case 302:
      return clear ? "RRI" : binary ? "EII" : "IIII";
    case 107:
    case 108:
      return "I";
    case 109:
      return "C";
    case 110:
      return "DD";
    case 111:
      return binary ? "I|XX" : "S";
    case 113:
      return "|S";
    case 114:
      return "|ES";
    case 115:
      return "E";
    case 201:
      return "EF";
    case 202:
    case 203:
    case 204:
    case 205:
      return "E";
    case 206:
      return "VVVV";
    case 207:
      return "D";
    case 301:
      return "I";
    case 303:
      return "C";
    case 304:
    case 306:
      return "E";
    case 305:
      return "VVVV";
    case 401:
    case 402:
    case 403:
    case 407:
      return "|VV";
    case 404:
      return "VVES";
    case 409:
      return clear ? "VVVVVVIII|C" : "VVVVVVIIIEK";
    case 412:
      return "VVV";
    case 415:
      return "VVVVVVV";
    case 502:
    case 506:
    case 510:
    case 519:
    case 520:
    case 524:
    case 525:
      return "X";
    case 503:
      return p.line_absolute ? "V" : "R";
    case 507:
      return p.marker_absolute ? "V" : "R";
    case 504:
    case 508:
    case 514:
    case 523:
      return "C";
    case 511:
    case 517:
    case 522:
      return "E";
    case 512:
    case 513:
      return "R";
    case 515:
      return "V";
    case 516:
    case 533:
      return "VVVV";
    case 518:
      return "EERR";
    case 532:
      return clear ? "XIII|C" : "XIIIK";
    case 534:
      return "C|D";
    default:
      return "?";
  }
}

// Character point lists whose points after the first are displacements.
inline bool incremental(int cls, int id) {
  return cls == 4 && (id == 1 || id == 2 || id == 3 || id == 7);
}

// ---- The structure, common to the encodings ----

class Builder {
 public:
  explicit Builder(Metafile& m) : m_(m) {}

  void error(long where, const std::string& what) {
    if (m_.errors.size() < 40) m_.errors.push_back("at " + std::to_string(where) + ": " + what);
  }

  // Takes a decoded element and checks its place.
  void add(Element e) {
    const int c = e.cls;
    const int i = e.id;
    if (ended_) error(e.where, "element after END METAFILE");
    if (m_.elements.empty() && !e.is(0, kBeginMetafile))
      error(e.where, "the metafile does not begin with BEGIN METAFILE");
    if (e.in_defaults) {
      if (c != 2 && c != 3 && c != 5)
        error(e.where, "class " + std::to_string(c) + " inside the defaults replacement");
    } else if (c == 0) {
      if (i == kBeginMetafile && !m_.elements.empty()) error(e.where, "a second BEGIN METAFILE");
      if (i == kBeginPicture) {
        if (place_ != Place::Descriptor && place_ != Place::BetweenPictures)
          error(e.where, "BEGIN PICTURE inside a picture");
        place_ = Place::PictureDescriptor;
        patterns_.clear();
        ++pictures_;
      }
      if (i == kBeginBody) {
        if (place_ != Place::PictureDescriptor)
          error(e.where, "BEGIN PICTURE BODY outside a picture's descriptor");
        place_ = Place::Body;
      }
      if (i == kEndPicture) {
        if (place_ != Place::Body) error(e.where, "END PICTURE outside a picture's body");
        place_ = Place::BetweenPictures;
      }
      if (i == kEndMetafile) {
        if (place_ == Place::PictureDescriptor || place_ == Place::Body)
          error(e.where, "END METAFILE inside a picture");
        ended_ = true;
      }
    } else if (c == 1) {
      if (place_ != Place::Descriptor)
        error(e.where, "a metafile descriptor element after the first picture");
    } else if (c == 2) {
      if (place_ != Place::PictureDescriptor)
        error(e.where, "a picture descriptor element outside a picture's descriptor");
    } else if (c == 3) {
      if (place_ != Place::Body && place_ != Place::PictureDescriptor)
        error(e.where, "a control element outside a picture");
    } else if (place_ != Place::Body) {
      error(e.where, "class " + std::to_string(c) + " element outside a picture's body");
    }
    if (e.is(5, 32)) patterns_.push_back(e.integer(0));
    if (e.is(5, 25) && std::find(patterns_.begin(), patterns_.end(), e.integer(0)) == patterns_.end())
      error(e.where,
            "PATTERN INDEX " + std::to_string(e.integer(0)) + " without its PATTERN TABLE in the picture");
    m_.elements.push_back(std::move(e));
  }

  void finish(long where) {
    if (!ended_) error(where, "no END METAFILE");
    if (pictures_ == 0) error(where, "no picture");
  }

 private:
  enum class Place { Descriptor, PictureDescriptor, Body, BetweenPictures };
  Metafile& m_;
  Place place_ = Place::Descriptor;
  bool ended_ = false;
  int pictures_ = 0;
  std::vector<int> patterns_;
};

// Applies what a descriptor element sets for the reading of the rest.
inline void take_precisions(const Element& e, Encoding enc, Precisions& p) {
  const bool binary = enc == Encoding::Binary;
  switch (e.cls * 100 + e.id) {
    case 103:
      p.vdc_real = e.integer(0) == 1;
      break;
    case 104:
      if (binary) p.integer_bits = e.integer(0);
      break;
    case 106:
      if (binary) p.index_bits = e.integer(0);
      break;
    case 107:
      if (enc != Encoding::ClearText) p.colour_bits = e.integer(0);
      break;
    case 108:
      if (binary) p.colour_index_bits = e.integer(0);
      break;
    case 105:
    case 302:
      if (binary) {
        const bool fixed = e.integer(0) == 1;
        (e.id == 5 ? p.real_fixed : p.vdc_fixed) = fixed;
        (e.id == 5 ? p.real_a : p.vdc_a) = e.integer(1);
        (e.id == 5 ? p.real_b : p.vdc_b) = e.integer(2);
      } else if (enc == Encoding::Character) {
        (e.id == 5 ? p.real_exponent : p.vdc_exponent) = e.integer(2);
        p.exponents = e.integer(3) == 0;
      }
      break;
    case 301:
      if (binary) p.vdc_integer_bits = e.integer(0);
      break;
    case 203:
      p.line_absolute = e.integer(0) == 0;
      break;
    case 204:
      p.marker_absolute = e.integer(0) == 0;
      break;
    default:
      break;
  }
}

// The precisions in force: the descriptor's (with the defaults replacement) at each BEGIN PICTURE,
// changed by the elements of the picture.
struct Tracker {
  Encoding enc;
  Precisions current;
  Precisions defaults;
  bool in_picture = false;
  void after(const Element& e) {
    take_precisions(e, enc, current);
    if (!in_picture) take_precisions(e, enc, defaults);
    if (e.is(0, kBeginPicture)) {
      in_picture = true;
      current = defaults;
    }
  }
};

inline void push(Element& e, Value::Kind kind, double v) {
  e.values.push_back({kind, v, {}});
}

inline std::string name_of(const Element& e) {
  return std::to_string(e.cls) + "/" + std::to_string(e.id);
}

// Reads an element's parameters by its schema: the fixed part, the cells of a 'K' (cells(), which
// ends the fixed part), then the repeated group while more() says parameters are left;
// one(type, repetition, position in the group) reads one parameter, the repetition -1 in the fixed
// part. Whatever is left over after them is an error too.
template <class One, class Cells, class More>
void parse_schema(const std::string& s, Element& e, Builder& b, One one, Cells cells, More more) {
  if (s == "?") return b.error(e.where, "unknown element " + name_of(e));
  const std::size_t bar = s.find('|');
  for (char t : s.substr(0, bar)) {
    if (t == 'K') {
      cells();
      break;
    }
    if (!one(t, -1, std::size_t{0})) return b.error(e.where, "a parameter missing in " + name_of(e));
  }
  if (bar != std::string::npos) {
    const std::string group = s.substr(bar + 1);
    for (int repetition = 0; more(); ++repetition)
      for (std::size_t g = 0; g < group.size(); ++g)
        if (!one(group[g], repetition, g))
          return b.error(e.where, "a repeated parameter cut off in " + name_of(e));
  }
  if (more()) b.error(e.where, "parameters left over in " + name_of(e));
}

// ---- Binary ----

class BinaryReader {
 public:
  BinaryReader(const std::string& bytes, Builder& b) : bytes_(bytes), b_(b), t_{Encoding::Binary, {}, {}} {}

  void run() {
    std::size_t at = 0;
    elements(bytes_, at, false);
    b_.finish(static_cast<long>(bytes_.size()));
  }

 private:
  int word(const std::string& d, std::size_t at) const {
    return (static_cast<unsigned char>(d[at]) << 8) | static_cast<unsigned char>(d[at + 1]);
  }

  // The elements of d from at on (the file, or the parameters of the defaults replacement).
  void elements(const std::string& d, std::size_t& at, bool in_defaults) {
    const long base = in_defaults ? defaults_at_ : 0;
    while (at < d.size()) {
      const long where = base + static_cast<long>(at);
      if (where % 2 != 0) b_.error(where, "an element on an odd byte");
      if (at + 2 > d.size()) return b_.error(where, "a head cut off");
      const int head = word(d, at);
      at += 2;
      const int cls = head >> 12;
      const int id = (head >> 5) & 127;
      const int length = head & 31;
      std::string data;
      if (length == 31) {
        bool more = false;
        do {
          if (at + 2 > d.size()) return b_.error(where, "a partition word cut off");
          const int control = word(d, at);
          at += 2;
          more = (control & 0x8000) != 0;
          const std::size_t n = static_cast<std::size_t>(control & 0x7FFF);
          if (more && n % 2 != 0) b_.error(where, "an odd partition before the last");
          if (at + n > d.size()) return b_.error(where, "a partition runs past the end");
          data.append(d, at, n);
          at += n;
        } while (more);
      } else {
        if (at + static_cast<std::size_t>(length) > d.size())
          return b_.error(where, "parameters run past the end");
        data.assign(d, at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
      }
      if (at % 2 != 0) {
        if (at < d.size() && d[at] != '\0') b_.error(where, "a padding byte that is not 0");
        ++at;
      }
      if (cls == 0 && id == 0) continue;  // NO-OP
      Element e{cls, id, in_defaults, where, {}};
      if (e.is(1, 12)) {
        if (in_defaults) return b_.error(where, "a defaults replacement inside another");
        b_.add(e);
        std::size_t inner = 0;
        defaults_at_ = where + (length == 31 ? 4 : 2);
        elements(data, inner, true);
        continue;
      }
      parse(e, data);
      t_.after(e);
      b_.add(std::move(e));
    }
  }

  // An integer of bits bits (8 to 32), high byte first.
  static bool number(const std::string& d, std::size_t& at, int bits, bool is_signed, long long& v) {
    if (bits < 8 || bits > 32 || bits % 8 != 0 || at + static_cast<std::size_t>(bits / 8) > d.size())
      return false;
    unsigned long long u = 0;
    for (int k = 0; k < bits / 8; ++k) u = u << 8 | static_cast<unsigned char>(d[at++]);
    v = static_cast<long long>(u);
    if (is_signed && (u >> (bits - 1)) != 0) v -= 1LL << bits;
    return true;
  }

  // A real: fixed point (a signed whole part of a bits, a fraction of b bits) or floating point of
  // 32 or 64 bits.
  static bool real(const std::string& d, std::size_t& at, bool fixed, int a, int b, double& v) {
    long long x = 0, y = 0;
    if (fixed) {
      if (!number(d, at, a, true, x) || !number(d, at, b, false, y)) return false;
      v = static_cast<double>(x) + static_cast<double>(y) / std::ldexp(1.0, b);
      return true;
    }
    if (a + b == 32) {
      if (!number(d, at, 32, false, x)) return false;
      v = std::bit_cast<float>(static_cast<std::uint32_t>(x));
      return true;
    }
    if (at + 8 > d.size()) return false;
    std::uint64_t u = 0;
    for (int k = 0; k < 8; ++k) u = u << 8 | static_cast<unsigned char>(d[at++]);
    v = std::bit_cast<double>(u);
    return true;
  }

  bool one(char t, const std::string& d, std::size_t& at, Element& e) {
    const Precisions& p = t_.current;
    long long x = 0;
    double r = 0.0;
    switch (t) {
      case 'I':
      case 'E':
      case 'X':
      case 'C': {
        const int bits = t == 'I'   ? p.integer_bits
                         : t == 'E' ? 16
                         : t == 'X' ? p.index_bits
                                    : p.colour_index_bits;
        if (!number(d, at, bits, t != 'C', x)) return false;
        push(e, Value::Integer, static_cast<double>(x));
        return true;
      }
      case 'D':
        for (int k = 0; k < 3; ++k) {
          if (!number(d, at, p.colour_bits, false, x)) return false;
          push(e, Value::Integer, static_cast<double>(x));
        }
        return true;
      case 'R':
      case 'F':
        // The scale factor of SCALING MODE is always a 32-bit floating-point number.
        if (!(t == 'F' ? real(d, at, false, 9, 23, r) : real(d, at, p.real_fixed, p.real_a, p.real_b, r)))
          return false;
        push(e, Value::Real, r);
        return true;
      case 'V':
        if (p.vdc_real ? !real(d, at, p.vdc_fixed, p.vdc_a, p.vdc_b, r)
                       : !number(d, at, p.vdc_integer_bits, true, x))
          return false;
        push(e, Value::Real, p.vdc_real ? r : static_cast<double>(x));
        return true;
      case 'S': {
        if (at >= d.size()) return false;
        std::size_t n = static_cast<unsigned char>(d[at++]);
        if (n == 255) {  // a long string: a 16-bit count
          if (!number(d, at, 16, false, x)) return false;
          n = static_cast<std::size_t>(x & 0x7FFF);
        }
        if (at + n > d.size()) return false;
        e.values.push_back({Value::Text, 0.0, d.substr(at, n)});
        at += n;
        return true;
      }
      default:
        return false;
    }
  }

  // The cells after nx, ny and the local colour precision (and, in a CELL ARRAY, the representation
  // mode): colour indices at the local precision (0: the colour index precision), each row on a
  // 16-bit boundary; run-length mode holds pairs of a count and a colour.
  void cells(Element& e, const std::string& d, std::size_t& at) {
    const bool cell_array = e.is(4, 9);
    const std::size_t base = e.values.size() - (cell_array ? 4 : 3);
    const int nx = e.integer(base), ny = e.integer(base + 1), local = e.integer(base + 2);
    const int bits = local == 0 ? t_.current.colour_index_bits : local;
    const bool run_length = cell_array && e.integer(base + 3) == 0;
    for (int r = 0; r < ny; ++r) {
      const std::size_t row = at;
      for (int c = 0; c < nx;) {
        long long run = 1, x = 0;
        if ((run_length && !number(d, at, t_.current.integer_bits, true, run)) ||
            !number(d, at, bits, false, x))
          return b_.error(e.where, "cells cut off in " + name_of(e));
        for (long long k = 0; k < run && c < nx; ++k, ++c) push(e, Value::Integer, static_cast<double>(x));
      }
      if ((at - row) % 2 != 0) ++at;
    }
  }

  void parse(Element& e, const std::string& d) {
    std::size_t at = 0;
    parse_schema(
        schema(e.cls, e.id, Encoding::Binary, t_.current), e, b_,
        [&](char t, int, std::size_t) { return one(t, d, at, e); }, [&] { cells(e, d, at); },
        [&] { return at < d.size(); });
  }

  const std::string& bytes_;
  Builder& b_;
  Tracker t_;
  long defaults_at_ = 0;
};

// ---- Character ----

class CharacterReader {
 public:
  CharacterReader(const std::string& bytes, Builder& b) : d_(bytes), b_(b), t_{Encoding::Character, {}, {}} {}

  void run() {
    std::size_t at = 0;
    bool in_defaults = false;
    while (at < d_.size()) {
      const int c = byte(at);
      if (c < 0x20 || c == 0x7F) {
        // Format effectors and other controls between elements are ignored, and so is a string
        // terminator that ends no string.
        if (c == 0x1B && at + 1 < d_.size() && d_[at + 1] == 'X')
          b_.error(static_cast<long>(at), "a string outside an element");
        at += c == 0x1B ? 2 : 1;
        continue;
      }
      if (c >= 0x40) {
        b_.error(static_cast<long>(at), "a parameter byte outside an element");
        ++at;
        continue;
      }
      const long where = static_cast<long>(at);
      int code = c;
      ++at;
      if (c >= 0x30) {
        if (c == 0x3F || at >= d_.size() || byte(at) < 0x20 || byte(at) > 0x3F) {
          b_.error(where, "not an opcode");
          continue;
        }
        code = c * 256 + byte(at++);
      }
      std::vector<Item> items = parameters(at);
      if (code == 0x312B || code == 0x312C) {
        if (!items.empty()) b_.error(where, "parameters in a defaults replacement delimiter");
        if ((code == 0x312B) == in_defaults) b_.error(where, "unbalanced defaults replacement");
        if (code == 0x312B) b_.add(Element{1, 12, false, where, {}});
        in_defaults = code == 0x312B;
        continue;
      }
      const auto known = opcodes().find(code);
      if (known == opcodes().end()) {
        b_.error(where, "unknown opcode");
        continue;
      }
      Element e{known->second.first, known->second.second, in_defaults, where, {}};
      parse(e, items);
      t_.after(e);
      b_.add(std::move(e));
    }
    b_.finish(static_cast<long>(d_.size()));
  }

 private:
  // A parameter byte (0x40-0x7F) or a string.
  struct Item {
    int byte = -1;
    std::string text;
  };

  int byte(std::size_t at) const { return static_cast<unsigned char>(d_[at]); }

  // The opcodes of ISO 8632-2 by class and id.
  static const std::map<int, std::pair<int, int>>& opcodes() {
    static const std::map<int, std::pair<int, int>> table = [] {
      std::map<int, std::pair<int, int>> t;
      const auto range = [&](int first, int second, int count, int cls, int id) {
        for (int k = 0; k < count; ++k) t[first * 256 + second + k] = {cls, id + k};
      };
      range(0x30, 0x20, 5, 0, 1);   // BEGIN METAFILE ... END PICTURE
      range(0x31, 0x20, 11, 1, 1);  // METAFILE VERSION ... METAFILE ELEMENT LIST
      range(0x31, 0x2D, 3, 1, 13);  // FONT LIST, CHARACTER SET LIST, CHARACTER CODING ANNOUNCER
      range(0x32, 0x20, 7, 2, 1);   // SCALING MODE ... BACKGROUND COLOUR
      range(0x33, 0x20, 6, 3, 1);   // VDC INTEGER PRECISION ... CLIP INDICATOR
      for (int k = 0; k < 11; ++k) t[0x20 + k] = {4, 1 + k};  // POLYLINE ... RECTANGLE
      range(0x34, 0x20, 8, 4, 12);                            // CIRCLE ... ELLIPTICAL ARC CLOSE
      range(0x35, 0x20, 8, 5, 1);                             // LINE BUNDLE INDEX ... MARKER COLOUR
      range(0x35, 0x30, 12, 5, 9);   // TEXT BUNDLE INDEX ... ALTERNATE CHARACTER SET INDEX
      range(0x36, 0x20, 13, 5, 21);  // FILL BUNDLE INDEX ... PATTERN SIZE
      range(0x36, 0x30, 2, 5, 34);   // COLOUR TABLE, ASPECT SOURCE FLAGS
      range(0x37, 0x20, 1, 6, 1);    // ESCAPE
      range(0x37, 0x21, 2, 7, 1);    // MESSAGE, APPLICATION DATA
      return t;
    }();
    return table;
  }

  // The element's parameters: up to the next opcode byte outside a string; format effectors skipped.
  std::vector<Item> parameters(std::size_t& at) {
    std::vector<Item> items;
    while (at < d_.size()) {
      const int c = byte(at);
      if (c == 0x1B && at + 1 < d_.size() && d_[at + 1] == 'X') {
        const std::size_t end = d_.find("\x1B\\", at + 2);
        if (end == std::string::npos) {
          b_.error(static_cast<long>(at), "a string without its terminator");
          at = d_.size();
          return items;
        }
        Item s;
        s.text = d_.substr(at + 2, end - at - 2);
        for (unsigned char k : s.text)
          if (k < 0x20) b_.error(static_cast<long>(at), "a control character inside a string");
        items.push_back(s);
        at = end + 2;
      } else if (c >= 0x40 && c <= 0x7F) {
        items.push_back(Item{c, {}});
        ++at;
      } else if (c >= 0x20) {
        return items;
      } else {
        at += c == 0x1B ? 2 : 1;
      }
    }
    return items;
  }

  // A number in the basic format from items[k]: an integer, or a real mantissa (3 bits in its
  // first byte beside the exponent flag) with its exponent, or the default exponent.
  bool number(const std::vector<Item>& items, std::size_t& k, bool is_real, int exponent, double& v) {
    long long m = 0;
    bool negative = false, has_exponent = false, first = true;
    for (;;) {
      if (k >= items.size() || items[k].byte < 0) return false;
      const int b = items[k++].byte;
      if (first) {
        negative = (b & 0x10) != 0;
        if (is_real) {
          has_exponent = (b & 0x08) != 0;
          m = b & 0x07;
        } else {
          m = b & 0x0F;
        }
        first = false;
      } else {
        m = m * 32 + (b & 0x1F);
      }
      if ((b & 0x20) == 0) break;
    }
    if (negative) m = -m;
    if (!is_real) {
      v = static_cast<double>(m);
      return true;
    }
    if (has_exponent) {
      if (!t_.current.exponents) b_.error(0, "an exponent where the metafile forbids them");
      double e = 0.0;
      if (!number(items, k, false, 0, e)) return false;
      exponent = static_cast<int>(e);
    }
    v = std::ldexp(static_cast<double>(m), exponent);
    return true;
  }

  bool one(char t, const std::vector<Item>& items, std::size_t& k, Element& e, double* previous) {
    const Precisions& p = t_.current;
    double v = 0.0;
    switch (t) {
      case 'I':
      case 'E':
      case 'X':
      case 'C':
        if (!number(items, k, false, 0, v)) return false;
        push(e, Value::Integer, v);
        return true;
      case 'R':
      case 'F':
        if (!number(items, k, true, p.real_exponent, v)) return false;
        push(e, Value::Real, v);
        return true;
      case 'V':
        if (!number(items, k, p.vdc_real, p.vdc_exponent, v)) return false;
        if (previous != nullptr) {
          v += *previous;
          *previous = v;
        }
        push(e, Value::Real, v);
        return true;
      case 'D': {
        // Each byte holds two bits of red, green and blue, the most significant first.
        const int n = (p.colour_bits + 1) / 2;
        std::array<int, 3> c{};
        for (int b = 0; b < n; ++b) {
          if (k >= items.size() || items[k].byte < 0) return false;
          const int bits = items[k++].byte & 0x3F;
          for (int i = 0; i < 3; ++i)
            c[static_cast<std::size_t>(i)] = c[static_cast<std::size_t>(i)] * 4 + ((bits >> (4 - 2 * i)) & 3);
        }
        for (int i : c) push(e, Value::Integer, i);
        return true;
      }
      case 'S':
        if (k >= items.size() || items[k].byte >= 0) return false;
        e.values.push_back({Value::Text, 0.0, items[k++].text});
        return true;
      default:
        return false;
    }
  }

  void parse(Element& e, const std::vector<Item>& items) {
    std::size_t k = 0;
    const bool points = incremental(e.cls, e.id);
    std::array<double, 2> last{};
    const auto one_of = [&](char t, int repetition, std::size_t g) {
      // After the first point of a point list every coordinate is a displacement from the last.
      double* previous = points && repetition > 0 ? &last[g % 2] : nullptr;
      if (!one(t, items, k, e, previous)) return false;
      if (points && repetition == 0) last[g % 2] = e.values.back().number;
      return true;
    };
    const auto cells = [&] {
      const bool cell_array = e.is(4, 9);
      const std::size_t base = e.values.size() - (cell_array ? 4 : 3);
      const long long count = static_cast<long long>(e.integer(base)) * e.integer(base + 1);
      const bool run_length = cell_array && e.integer(base + 3) == 0;
      for (long long c = 0; c < count;) {
        double run = 1.0, v = 0.0;
        if ((run_length && !number(items, k, false, 0, run)) || !number(items, k, false, 0, v))
          return b_.error(e.where, "cells cut off in " + name_of(e));
        for (int r = 0; r < static_cast<int>(run) && c < count; ++r, ++c) push(e, Value::Integer, v);
      }
    };
    parse_schema(schema(e.cls, e.id, Encoding::Character, t_.current), e, b_, one_of, cells,
                 [&] { return k < items.size(); });
  }

  const std::string& d_;
  Builder& b_;
  Tracker t_;
};

// ---- Clear text ----

class ClearTextReader {
 public:
  ClearTextReader(const std::string& text, Builder& b) : d_(text), b_(b), t_{Encoding::ClearText, {}, {}} {}

  void run() {
    tokenise();
    std::size_t k = 0;
    bool in_defaults = false;
    while (k < tokens_.size()) {
      const Token& name = tokens_[k++];
      if (name.kind != Token::Name) {
        b_.error(name.line, "an element that does not begin with its name");
        while (k < tokens_.size() && tokens_[k - 1].kind != Token::End) ++k;
        continue;
      }
      std::vector<Token> params;
      bool ended = false;
      while (k < tokens_.size()) {
        const Token& t = tokens_[k++];
        if (t.kind == Token::End) {
          ended = true;
          break;
        }
        params.push_back(t);
      }
      if (!ended) b_.error(name.line, "an element without its ';'");
      if (name.text == "BEGMFDEFAULTS" || name.text == "ENDMFDEFAULTS") {
        const bool begin = name.text[0] == 'B';
        if (begin == in_defaults) b_.error(name.line, "unbalanced defaults replacement");
        if (!params.empty()) b_.error(name.line, "parameters in a defaults replacement delimiter");
        if (begin) b_.add(Element{1, 12, false, name.line, {}});
        in_defaults = begin;
        continue;
      }
      const auto known = names().find(name.text);
      if (known == names().end()) {
        b_.error(name.line, "unknown element " + name.text);
        continue;
      }
      Element e{known->second.first, known->second.second, in_defaults, name.line, {}};
      parse(e, params);
      t_.after(e);
      b_.add(std::move(e));
    }
    b_.finish(line_);
  }

 private:
  struct Token {
    enum Kind { Name, Number, String, End };
    Kind kind = Name;
    std::string text;
    double number = 0.0;
    bool integral = true;
    long line = 0;
  };

  // Element names without case and underscores, by class and id.
  static const std::map<std::string, std::pair<int, int>>& names() {
    static const std::map<std::string, std::pair<int, int>> table = [] {
      std::map<std::string, std::pair<int, int>> t;
      const auto put = [&](int cls, std::initializer_list<std::string_view> all) {
        int id = 1;
        for (std::string_view n : all) t[std::string(n)] = {cls, id++};
      };
      put(0, {"BEGMF", "ENDMF", "BEGPIC", "BEGPICBODY", "ENDPIC"});
      put(1, {"MFVERSION", "MFDESC", "VDCTYPE", "INTEGERPREC", "REALPREC", "INDEXPREC", "COLRPREC",
              "COLRINDEXPREC", "MAXCOLRINDEX", "COLRVALUEEXT", "MFELEMLIST", "-", "FONTLIST", "CHARSETLIST",
              "CHARCODING"});
      put(2, {"SCALEMODE", "COLRMODE", "LINEWIDTHMODE", "MARKERSIZEMODE", "EDGEWIDTHMODE", "VDCEXT",
              "BACKCOLR"});
      put(3, {"VDCINTEGERPREC", "VDCREALPREC", "AUXCOLR", "TRANSPARENCY", "CLIPRECT", "CLIP"});
      put(4, {"LINE", "DISJTLINE", "MARKER", "TEXT", "RESTRTEXT", "APNDTEXT", "POLYGON", "POLYGONSET",
              "CELLARRAY", "GDP", "RECT", "CIRCLE", "ARC3PT", "ARC3PTCLOSE", "ARCCTR", "ARCCTRCLOSE",
              "ELLIPSE", "ELLIPARC", "ELLIPARCCLOSE"});
      put(5, {"LINEINDEX",    "LINETYPE",        "LINEWIDTH",  "LINECOLR",      "MARKERINDEX", "MARKERTYPE",
              "MARKERSIZE",   "MARKERCOLR",      "TEXTINDEX",  "TEXTFONTINDEX", "TEXTPREC",    "CHAREXPAN",
              "CHARSPACE",    "TEXTCOLR",        "CHARHEIGHT", "CHARORI",       "TEXTPATH",    "TEXTALIGN",
              "CHARSETINDEX", "ALTCHARSETINDEX", "FILLINDEX",  "INTSTYLE",      "FILLCOLR",    "HATCHINDEX",
              "PATINDEX",     "EDGEINDEX",       "EDGETYPE",   "EDGEWIDTH",     "EDGECOLR",    "EDGEVIS",
              "FILLREFPT",    "PATTABLE",        "PATSIZE",    "COLRTABLE",     "ASF"});
      put(6, {"ESCAPE"});
      put(7, {"MESSAGE", "APPLDATA"});
      return t;
    }();
    return table;
  }

  // The values of the enumeration keywords.
  static int keyword(const std::string& k) {
    static const std::map<std::string, int> table = {
        {"INTEGER", 0}, {"REAL", 1},      {"ABSTRACT", 0},       {"METRIC", 1},         {"INDEXED", 0},
        {"DIRECT", 1},  {"ABS", 0},       {"ABSOLUTE", 0},       {"SCALED", 1},         {"STRING", 0},
        {"CHAR", 1},    {"CHARACTER", 1}, {"STROKE", 2},         {"HOLLOW", 0},         {"SOLID", 1},
        {"PAT", 2},     {"HATCH", 3},     {"EMPTY", 4},          {"NOTFINAL", 0},       {"FINAL", 1},
        {"STD94", 0},   {"STD96", 1},     {"STD94MULTIBYTE", 2}, {"STD96MULTIBYTE", 3}, {"COMPLETECODE", 4},
        {"OFF", 0},     {"ON", 1},        {"RIGHT", 0},          {"LEFT", 1},           {"UP", 2},
        {"DOWN", 3}};
    const auto it = table.find(k);
    return it == table.end() ? -1 : it->second;
  }

  void tokenise() {
    std::size_t at = 0;
    const auto more = [&](std::size_t k) { return k < d_.size(); };
    while (more(at)) {
      const char c = d_[at];
      if (c == '\n') {
        ++line_;
        ++at;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '(' || c == ')') {
        ++at;
      } else if (c == '%') {
        const std::size_t end = d_.find('%', at + 1);
        at = end == std::string::npos ? d_.size() : end + 1;
      } else if (c == ';' || c == '/') {
        tokens_.push_back({Token::End, {}, 0.0, true, line_});
        ++at;
      } else if (c == '"' || c == '\'') {
        Token t{Token::String, {}, 0.0, true, line_};
        ++at;
        for (;;) {
          if (!more(at)) {
            b_.error(t.line, "a string without its closing quote");
            break;
          }
          if (d_[at] == c) {
            if (more(at + 1) && d_[at + 1] == c) {
              t.text += c;
              at += 2;
              continue;
            }
            ++at;
            break;
          }
          if (d_[at] == '\n') ++line_;
          t.text += d_[at++];
        }
        tokens_.push_back(t);
      } else if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
        std::size_t end = at + 1;
        bool integral = c != '.';
        while (more(end) &&
               ((d_[end] >= '0' && d_[end] <= '9') || d_[end] == '.' || d_[end] == 'E' || d_[end] == 'e' ||
                ((d_[end] == '+' || d_[end] == '-') && (d_[end - 1] == 'E' || d_[end - 1] == 'e')))) {
          if (d_[end] == '.' || d_[end] == 'E' || d_[end] == 'e') integral = false;
          ++end;
        }
        const std::string number = d_.substr(at, end - at);
        char* stop = nullptr;
        const double v = std::strtod(number.c_str(), &stop);
        if (stop == nullptr || *stop != '\0') b_.error(line_, "not a number: " + number);
        tokens_.push_back({Token::Number, number, v, integral, line_});
        at = end;
      } else if (std::isalpha(static_cast<unsigned char>(c))) {
        Token t{Token::Name, {}, 0.0, true, line_};
        while (more(at) &&
               (std::isalnum(static_cast<unsigned char>(d_[at])) || d_[at] == '_' || d_[at] == '$')) {
          if (d_[at] != '_' && d_[at] != '$')
            t.text += static_cast<char>(std::toupper(static_cast<unsigned char>(d_[at])));
          ++at;
        }
        tokens_.push_back(t);
      } else {
        b_.error(line_, std::string("a stray character '") + c + "'");
        ++at;
      }
    }
  }

  bool one(char t, const std::vector<Token>& p, std::size_t& k, Element& e) {
    if (k >= p.size()) return false;
    const Token& x = p[k];
    switch (t) {
      case 'I':
      case 'X':
      case 'C':
        if (x.kind != Token::Number || !x.integral) return false;
        push(e, Value::Integer, x.number);
        ++k;
        return true;
      case 'E':
        if (x.kind == Token::Name) {
          const int v = keyword(x.text);
          if (v < 0) b_.error(x.line, "unknown keyword " + x.text);
          push(e, Value::Integer, v);
        } else if (x.kind == Token::Number && x.integral) {
          push(e, Value::Integer, x.number);
        } else {
          return false;
        }
        ++k;
        return true;
      case 'R':
      case 'V':
      case 'F':
        if (x.kind != Token::Number) return false;
        push(e, Value::Real, x.number);
        ++k;
        return true;
      case 'D':
        for (int i = 0; i < 3; ++i)
          if (!one('I', p, k, e)) return false;
        return true;
      case 'S':
        if (x.kind != Token::String) return false;
        e.values.push_back({Value::Text, 0.0, x.text});
        ++k;
        return true;
      default:
        return false;
    }
  }

  void parse(Element& e, const std::vector<Token>& p) {
    std::size_t k = 0;
    parse_schema(
        schema(e.cls, e.id, Encoding::ClearText, t_.current), e, b_,
        [&](char t, int, std::size_t) { return one(t, p, k, e); }, [] {}, [&] { return k < p.size(); });
  }

  const std::string& d_;
  Builder& b_;
  Tracker t_;
  std::vector<Token> tokens_;
  long line_ = 1;
};

}  // namespace detail

// Reads a metafile in its encoding.
inline Metafile decode(Encoding encoding, const std::string& bytes) {
  Metafile m;
  detail::Builder b(m);
  if (encoding == Encoding::Binary)
    detail::BinaryReader(bytes, b).run();
  else if (encoding == Encoding::Character)
    detail::CharacterReader(bytes, b).run();
  else
    detail::ClearTextReader(bytes, b).run();
  return m;
}

// ---- A picture drawn ----

// Picture number (from 1) drawn into a grey image width pixels wide over the VDC extent: lines and
// arc outlines in their colours' greys and widths, polygons and circles by their interior style
// (solid, pattern cells, hatch rows, outlines), markers as crosses, texts as their character boxes,
// cell arrays cell by cell. Colours become greys by their luminance.
inline GreyImage render(const Metafile& m, int picture, int width) {
  std::array<std::array<int, 3>, 256> table{};
  for (auto& c : table) c = {128, 128, 128};
  table[0] = {255, 255, 255};
  table[1] = {0, 0, 0};
  double x0 = 0.0, y0 = 0.0, x1 = 1.0, y1 = 1.0;
  const auto take_table = [&](const Element& e) {
    const int start = e.integer(0);
    for (std::size_t k = 1; k + 2 < e.values.size() && start + static_cast<int>(k / 3) < 256; k += 3)
      table[static_cast<std::size_t>(start + static_cast<int>(k / 3))] = {e.integer(k), e.integer(k + 1),
                                                                          e.integer(k + 2)};
  };
  const auto take_extent = [&](const Element& e) {
    x0 = e.real(0);
    y0 = e.real(1);
    x1 = e.real(2);
    y1 = e.real(3);
  };
  for (const Element& e : m.elements) {
    if (e.in_defaults && e.is(5, 34)) take_table(e);
    if (e.in_defaults && e.is(2, 6)) take_extent(e);
  }
  std::size_t at = 0;
  for (int n = 0; at < m.elements.size(); ++at)
    if (m.elements[at].is(0, 3) && ++n == picture) break;
  if (at < m.elements.size())
    for (std::size_t k = at; k < m.elements.size() && !m.elements[k].is(0, 4); ++k)
      if (m.elements[k].is(2, 6)) take_extent(m.elements[k]);
  const double scale = width / std::max(x1 - x0, 1e-9);
  const int height = std::max(1, static_cast<int>(std::lround((y1 - y0) * scale)));
  GreyImage img(width, height);
  const auto px = [&](double x) { return (x - x0) * scale; };
  const auto py = [&](double y) { return height - (y - y0) * scale; };
  const auto grey = [&](int c) {
    const auto& rgb = table[static_cast<std::size_t>(std::clamp(c, 0, 255))];
    return (30 * rgb[0] + 59 * rgb[1] + 11 * rgb[2]) / 100;
  };
  int line_colour = 1, fill_colour = 1, marker_colour = 1, text_colour = 1, style = 0, pattern = 1;
  double line_width = 1.0, marker_size = 0.1, char_height = 0.1, expansion = 1.0, spacing = 0.0;
  std::array<double, 4> orientation = {0.0, 1.0, 1.0, 0.0};
  std::array<double, 2> pattern_size = {1.0, 1.0};
  std::map<int, std::vector<int>> patterns;  // index: nx, ny, cells
  const auto outline = [&](const std::vector<std::array<double, 2>>& pts, int g, int pen) {
    for (std::size_t i = 1; i < pts.size(); ++i)
      img.line(px(pts[i - 1][0]), py(pts[i - 1][1]), px(pts[i][0]), py(pts[i][1]), g, pen);
  };
  // Fills the polygon row by row (even-odd), each pixel in the grey the cell function gives it.
  const auto fill = [&](const std::vector<std::array<double, 2>>& pts, auto shade) {
    if (pts.size() < 3) return;
    double top = 1e300, bottom = -1e300;
    for (const auto& p : pts) {
      top = std::min(top, py(p[1]));
      bottom = std::max(bottom, py(p[1]));
    }
    for (int y = std::max(0, static_cast<int>(top)); y <= std::min(height - 1, static_cast<int>(bottom));
         ++y) {
      const double yc = y + 0.5;
      std::vector<double> xs;
      for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto& a = pts[i];
        const auto& b = pts[(i + 1) % pts.size()];
        const double ya = py(a[1]), yb = py(b[1]);
        if ((ya <= yc) != (yb <= yc)) xs.push_back(px(a[0]) + (yc - ya) / (yb - ya) * (px(b[0]) - px(a[0])));
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
        for (int x = static_cast<int>(std::ceil(xs[i] - 0.5));
             x <= static_cast<int>(std::floor(xs[i + 1] - 0.5)); ++x)
          img.dot(x, y, shade(x, y));
    }
  };
  const auto interior = [&](const std::vector<std::array<double, 2>>& pts) {
    if (style == 1) {
      fill(pts, [&](int, int) { return grey(fill_colour); });
    } else if (style == 2) {
      const auto it = patterns.find(pattern);
      if (it == patterns.end() || it->second.size() < 2) return;
      const int nx = it->second[0], ny = it->second[1];
      const double cw = std::max(pattern_size[0] / nx * scale, 1.0),
                   ch = std::max(pattern_size[1] / ny * scale, 1.0);
      fill(pts, [&](int x, int y) {
        const int c = static_cast<int>(std::floor(x / cw)) % nx;
        const int r = static_cast<int>(std::floor(y / ch)) % ny;
        return grey(it->second[static_cast<std::size_t>(2 + r * nx + c)]);
      });
    } else if (style == 3) {
      fill(pts, [&](int, int y) { return y % 4 == 0 ? grey(fill_colour) : 255; });
    } else if (style == 0) {
      std::vector<std::array<double, 2>> closed = pts;
      if (!closed.empty()) closed.push_back(closed.front());
      outline(closed, grey(fill_colour), 1);
    }
  };
  const auto points = [](const Element& e) {
    std::vector<std::array<double, 2>> pts;
    for (std::size_t k = 0; k + 1 < e.values.size(); k += 2) pts.push_back({e.real(k), e.real(k + 1)});
    return pts;
  };
  const auto arc = [&](double cx, double cy, double r, double a0, double a1) {
    std::vector<std::array<double, 2>> pts;
    while (a1 <= a0) a1 += 2 * 3.14159265358979;
    for (int i = 0; i <= 64; ++i) {
      const double a = a0 + (a1 - a0) * i / 64;
      pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
  };
  for (std::size_t k = at + 1; k < m.elements.size() && !m.elements[k].is(0, 5); ++k) {
    const Element& e = m.elements[k];
    switch (e.cls * 100 + e.id) {
      case 502:
        break;
      case 503:
        line_width = e.real(0);
        break;
      case 504:
        line_colour = e.integer(0);
        break;
      case 507:
        marker_size = e.real(0);
        break;
      case 508:
        marker_colour = e.integer(0);
        break;
      case 512:
        expansion = e.real(0);
        break;
      case 513:
        spacing = e.real(0);
        break;
      case 514:
        text_colour = e.integer(0);
        break;
      case 515:
        char_height = e.real(0);
        break;
      case 516:
        orientation = {e.real(0), e.real(1), e.real(2), e.real(3)};
        break;
      case 522:
        style = e.integer(0);
        break;
      case 523:
        fill_colour = e.integer(0);
        break;
      case 525:
        pattern = e.integer(0);
        break;
      case 532: {
        std::vector<int> cells = {e.integer(1), e.integer(2)};
        for (std::size_t c = 4; c < e.values.size(); ++c) cells.push_back(e.integer(c));
        patterns[e.integer(0)] = cells;
        break;
      }
      case 533:
        pattern_size = {std::hypot(e.real(2), e.real(3)), std::hypot(e.real(0), e.real(1))};
        break;
      case 534:
        take_table(e);
        break;
      case 401:
        outline(points(e), grey(line_colour), std::max(1, static_cast<int>(std::lround(line_width * 2))));
        break;
      case 407:
        interior(points(e));
        break;
      case 403:
        for (const auto& p : points(e)) {
          const double h = std::max(marker_size / 2, 1.5 / scale);
          img.line(px(p[0] - h), py(p[1] - h), px(p[0] + h), py(p[1] + h), grey(marker_colour));
          img.line(px(p[0] - h), py(p[1] + h), px(p[0] + h), py(p[1] - h), grey(marker_colour));
        }
        break;
      case 404: {
        const double n = static_cast<double>(e.text(3).size());
        const double length = n * char_height * expansion + std::max(n - 1, 0.0) * spacing * char_height;
        const double bx = orientation[2], by = orientation[3], ux = orientation[0], uy = orientation[1];
        const double ox = e.real(0), oy = e.real(1);
        outline({{ox, oy},
                 {ox + bx * length, oy + by * length},
                 {ox + bx * length + ux * char_height, oy + by * length + uy * char_height},
                 {ox + ux * char_height, oy + uy * char_height},
                 {ox, oy}},
                grey(text_colour), 1);
        break;
      }
      case 412: {
        const auto pts = arc(e.real(0), e.real(1), e.real(2), 0.0, 2 * 3.14159265358979);
        if (style == 0)
          outline(pts, grey(fill_colour), 1);
        else
          interior(pts);
        break;
      }
      case 415: {
        const double a0 = std::atan2(e.real(3), e.real(2)), a1 = std::atan2(e.real(5), e.real(4));
        outline(arc(e.real(0), e.real(1), e.real(6), a0, a1), grey(line_colour),
                std::max(1, static_cast<int>(std::lround(line_width * 2))));
        break;
      }
      case 409: {
        // P, Q, R, nx, ny, local precision (the mode in binary and character), the cells.
        const int nx = e.integer(6), ny = e.integer(7);
        const std::size_t first =
            e.values.size() - static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
        for (int r = 0; r < ny; ++r)
          for (int c = 0; c < nx; ++c) {
            const double u0 = static_cast<double>(c) / nx, u1 = static_cast<double>(c + 1) / nx;
            const double v0 = static_cast<double>(r) / ny, v1 = static_cast<double>(r + 1) / ny;
            const auto corner = [&](double u, double v) {
              return std::array<double, 2>{
                  e.real(0) + (e.real(4) - e.real(0)) * u + (e.real(2) - e.real(4)) * v,
                  e.real(1) + (e.real(5) - e.real(1)) * u + (e.real(3) - e.real(5)) * v};
            };
            const int g = grey(e.integer(first + static_cast<std::size_t>(r * nx + c)));
            fill({corner(u0, v0), corner(u1, v0), corner(u1, v1), corner(u0, v1)},
                 [&](int, int) { return g; });
          }
        break;
      }
      default:
        break;
    }
  }
  return img;
}

}  // namespace korval::testkit::cgm
