// Text in PostScript fonts: the font's definition at its first use on a page,
// its selection by size and slant, national characters, the escaped string and
// the text procedure that places it.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "graphics/core/fonts.h"
#include "graphics/drivers/postscript/psdriver.h"

namespace korval {

namespace {

// How a font comes into the file.
enum class Defined { ByCfont, ByMfO, Own };

// One of the 20 fonts: what the file writes of its entry, how it is defined (and from which base),
// its size per unit of capital height D and its width factor W.
struct PsFont {
  std::string_view entry;
  Defined how;
  int base;
  double height;
  double width;
};

constexpr std::array<PsFont, kFonts> kFontTable = {{
    {"/Courier /GfA ", Defined::ByCfont, 0, 1.7153, 0.87},
    {"/Helvetica /GfB ", Defined::ByCfont, 0, 1.3717, 0.80},
    {"/Times-Roman /GfC ", Defined::ByCfont, 0, 1.5106, 0.72},
    {"/Times-Italic /GfD ", Defined::ByCfont, 0, 1.5151, 0.72},
    {"/Helvetica-Bold /GfE ", Defined::ByCfont, 0, 1.3717, 0.80},
    {"/Bookman-Light /GfF ", Defined::ByCfont, 0, 1.4684, 0.89},
    {"/Times-Bold /GfG ", Defined::ByCfont, 0, 1.4684, 0.72},
    {"/GfH ", Defined::ByMfO, 4, 1.3717, 0.80},
    {"/AvantGarde-Book /GfI ", Defined::ByCfont, 0, 1.3532, 0.80},
    {"/NewCenturySchlbk-Roman /GfJ ", Defined::ByCfont, 0, 1.385, 0.80},
    {"/Palatino-Roman /GfK ", Defined::ByCfont, 0, 1.4409, 0.72},
    {"/Bookman-Demi /GfL ", Defined::ByCfont, 0, 1.4684, 0.94},
    {"/AvantGarde-Demi /GfM ", Defined::ByCfont, 0, 1.3532, 0.80},
    {"/NewCenturySchlbk-Bold /GfN ", Defined::ByCfont, 0, 1.385, 0.81},
    {"/Palatino-Bold /GfO ", Defined::ByCfont, 0, 1.4641, 0.72},
    {"/GfP ", Defined::ByMfO, 11, 1.4684, 0.94},
    {"/GfQ ", Defined::ByMfO, 12, 1.3532, 0.80},
    {"/ZapfChancery-MediumItalic /GfR ", Defined::ByCfont, 0, 1.7036, 0.63},
    {"/Symbol", Defined::Own, 0, 1.4859, 0.71},
    {"/ZapfDingbats", Defined::Own, 0, 1.3351, 1.15},
}};

// The octal codes that replace the twelve national code points under stroke fonts 2-11 ("" keeps
// the character), in the order of kNationalCodes: # $ @ [ \ ] ^ ` { | } ~.
using Replacements = std::array<std::string_view, 12>;
constexpr std::array<Replacements, 10> kNational = {{
    {"", "", "", "306", "330", "305", "", "", "346", "370", "345", "257"},
    {"", "244", "", "304", "326", "305", "", "", "344", "366", "345", "257"},
    {"", "", "247", "304", "326", "334", "", "", "344", "366", "374", "337"},
    {"243", "", "340", "260", "347", "247", "", "", "351", "371", "350", "250"},
    {"243", "", "", "", "", "", "", "", "", "", "", "257"},
    {"243", "", "247", "260", "347", "351", "", "371", "340", "362", "350", "354"},
    {"243", "", "247", "241", "321", "277", "", "", "260", "361", "347", ""},
    {"", "", "247", "303", "307", "325", "", "", "343", "347", "365", "260"},
    {"247", "", "", "306", "330", "305", "", "", "346", "370", "345", ""},
    {"", "244", "311", "304", "326", "305", "334", "351", "344", "366", "345", "374"},
}};

// The replacement of code c under the stroke font; empty when it keeps the character.
std::string_view replacement(int stroke_font, int c) {
  if (stroke_font < 2 || stroke_font > 11) return {};
  for (std::size_t k = 0; k < kNationalCodes.size(); ++k)
    if (kNationalCodes[k] == c) return kNational[static_cast<std::size_t>(stroke_font - 2)][k];
  return {};
}

// Writes an escape and three octal digits.
void octal(int c) {
  PSPUTC('\\');
  PSPUTC('0' + ((c >> 6) & 7));
  PSPUTC('0' + ((c >> 3) & 7));
  PSPUTC('0' + (c & 7));
}

// Defines the font at its first use on the page.
void define_font(int font) {
  PostScriptState& s = ps();
  const PsFont& f = kFontTable[static_cast<std::size_t>(font)];
  if (f.how == Defined::ByMfO) {
    if (!s.font_defined[static_cast<std::size_t>(f.base)]) {
      PSSTR(kFontTable[static_cast<std::size_t>(f.base)].entry);
      PSINT(f.base);
      PSSTR("Cfont ");
      s.font_defined[static_cast<std::size_t>(f.base)] = true;
    }
    PSSTR(f.entry);
    PSINT(font);
    PSINT(f.base);
    PSSTR("MfO\n");
  } else if (f.how == Defined::ByCfont) {
    PSSTR(f.entry);
    PSINT(font);
    PSSTR("Cfont\n");
  }
  s.font_defined[static_cast<std::size_t>(font)] = true;
}

}  // namespace

void PSTEXT(const Order& order) {
  PostScriptState& s = ps();
  const int n = std::min(order.value, 2 * order.operands());
  const double px = s.cx, py = s.cy;
  const double ux = s.ex - px, uy = s.ey - py;
  const double vx = s.bx - px, vy = s.by - py;
  // A text of no characters writes nothing; the current point goes to the end of its baseline.
  if (n <= 0) {
    s.cx = s.ex;
    s.cy = s.ey;
    s.moved = Moved::Set;
    return;
  }
  PSENDP();
  const int font = s.font;
  const PsFont& face = kFontTable[static_cast<std::size_t>(font)];
  bool just_defined = false;
  if (!s.font_defined[static_cast<std::size_t>(font)]) {
    define_font(font);
    just_defined = true;
  }
  const double length = std::hypot(ux, uy);
  const double pitch = length / n;
  const double t = s.k1 * pitch;
  const double cross = ux * vy - uy * vx;
  const double h = length > 0.0 ? cross / length * s.k2 : 0.0;
  if (t < 1.0 || h < 1.0) {
    // Nothing is written, so a following text cannot go on from this one.
    s.cx = s.ex;
    s.cy = s.ey;
    s.moved = Moved::Set;
    if (just_defined) s.last_font = -1;
    return;
  }
  const double slant = (ux * vx + uy * vy) / cross;
  const double angle = PSANGL(ux, uy);
  // Selection.
  const bool own = face.how == Defined::Own;
  if (just_defined || font != s.last_font || std::fabs(t - s.last_t) >= 0.1 ||
      std::fabs(h - s.last_h) >= 0.1 || std::fabs(slant - s.last_s) >= 0.01) {
    if (own) {
      PSSTR(face.entry);
      PSSTR(" findfont ");
    }
    PSPUTC('[');
    PSREAL(t * face.height / 0.7, 2);
    PSSTR("0 ");
    PSREAL(slant * h * face.height, 2);
    PSREAL(h * face.height, 2);
    PSSTR("0 0] ");
    if (own) {
      PSSTR("makefont setfont\n");
    } else {
      PSINT(font);
      PSSTR("Sfont\n");
    }
    s.last_t = t;
    s.last_h = h;
    s.last_s = slant;
    s.last_font = font;
  }
  // Extra spacing.
  const bool spaced = std::fabs(0.7 - s.k1) > 0.01;
  const double dx = (0.7 - s.k1) * pitch * face.height * face.width;
  if (spaced) PSREAL(dx, 2);
  // The string.
  PSNEWL(60 - n);
  PSPUTC('(');
  for (int i = 0; i < n; ++i) {
    const std::int32_t w = order.integer(kFirstOperand + i / 2);
    const int c = i % 2 == 0 ? (w >> 8) & 255 : w & 255;
    if (s.column > 70) {
      PSPUTC('\\');
      PSPUTC('\n');
    }
    const std::string_view national = !own && font <= 17 ? replacement(s.stroke_font, c) : std::string_view{};
    if (c > 128) {
      octal(c);
    } else if (!national.empty()) {
      PSPUTC('\\');
      PSSTR(national);
    } else {
      if (c == '(' || c == ')' || c == '\\') PSPUTC('\\');
      PSPUTC(c);
    }
  }
  PSSTR(") ");
  if (s.column >= 45) PSPUTC('\n');
  // Placement.
  if (s.moved == Moved::TextContinues) {
    PSREAL(angle - s.last_angle, 2);
    PSREAL(s.last_angle, 2);
    PSSTR(spaced ? "Gax2\n" : "Gtx2\n");
  } else {
    PSREAL(angle, 1);
    if (s.f == 0.0) {
      PSREAL(px, 1);
      PSREAL(py, 1);
      PSSTR(spaced ? "GaX\n" : "GtX\n");
    } else {
      if (spaced) PSREAL((n - 1) * dx, 1);
      PSREAL(s.f, 2);
      const double k = s.f * (length - pitch + t) / length;
      PSREAL(px + k * ux, 1);
      PSREAL(py + k * uy, 1);
      PSSTR(spaced ? "GaxJ\n" : "GtxJ\n");
    }
  }
  ps_box(s.ex, s.ey);
  ps_box(s.bx, s.by);
  ps_box(s.ex + s.bx - px, s.ey + s.by - py);
  s.cx = s.ex;
  s.cy = s.ey;
  s.last_angle = angle;
  s.moved = s.f == 0.0 ? Moved::TextContinues : Moved::Set;
}

}  // namespace korval
