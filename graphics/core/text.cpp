#include "graphics/core/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/fonts.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/transform.h"

namespace korval {

namespace {

// An illegal escape command or too many NULs: message 017, error.
constexpr int kStringError = 172;

// Degrees to radians, as CROTAD takes them.
constexpr float kRadiansPerDegree = 0.017453292F;

// The blank, and the codes that become blanks.
constexpr int kBlank = 32;
constexpr int kShift = 128;

// The longest run of NULs a text may hold.
constexpr int kMostNuls = 2;

// The font whose software characters accept codes 128-175, and the codes it blanks instead.
constexpr int kFontSix = 6;

// Pending flags: to be sent; sent; sent while the output was being stored.
constexpr int kPending = 1;
constexpr int kSent = 2;
constexpr int kSentStored = 0;

// The grid of the second family, and the body-width fraction its glyphs are drawn for.
constexpr float kFamilyGrid = 21.0F;
constexpr float kFamilyBody = 0.7F;

// The module's record.
struct TextRecord {
  TextChunk chunk;
  std::array<float, 2> justification{};  // no routine of this system changes them
  std::array<float, 2> line_return{};    // from the current point back to the line's start
  bool lower = false;                    // the case mode
  bool shift = false;                    // the next code is raised by 128
  int nuls = 0;                          // NULs in a row
};

TextRecord text;

TextStateWords& words() {
  return text_state_words();
}
float real(int place) {
  return words().reals[static_cast<std::size_t>(place)];
}
int& integer(int place) {
  return words().integers[static_cast<std::size_t>(place)];
}
float width() {
  return real(kTextWidthReal);
}
float height() {
  return real(kTextHeightReal);
}

// The flag of a pending order once sent: 0 while the output is being stored, else 2.
int sent_flag() {
  const OutputRouting& routing = output_routing();
  return routing.record || routing.record_and_send || picture_is_stored() ? kSentStored : kSent;
}

// A relative step through the pipeline with a pen; relative 1 a step, 2 and 3 the text points.
int step(float dx, float dy, int pen, int relative = 1) {
  PointRecord r;
  r.p = {dx, dy, 0.0F, 0.0F};
  r.pen = pen;
  r.relative = relative;
  return PIPOUT(r);
}

// Moves the current point and the pipeline's point by (dx, dy).
void move_by(float dx, float dy) {
  step(dx, dy, 0);
  auto& p = current_point_state().point;
  p[0] += dx;
  p[1] += dy;
}

// The strokes of a chunk: relative steps through the pipeline, each run of moves joined into one
// step (moves send nothing until a draw follows).
struct Strokes {
  PointRecord r;
  float mx = 0.0F, my = 0.0F;
  bool moving = false;

  void move(float dx, float dy) {
    mx += dx;
    my += dy;
    moving = true;
  }
  void draw(float dx, float dy) {
    flush();
    send(dx, dy, 1);
  }
  // A step with the pen from the glyph point last to p, which becomes last.
  void to(int pen, const std::array<float, 2>& p, std::array<float, 2>& last) {
    if (pen == 0) {
      move(p[0] - last[0], p[1] - last[1]);
    } else {
      draw(p[0] - last[0], p[1] - last[1]);
    }
    last = p;
  }
  void flush() {
    if (!moving) return;
    moving = false;
    send(mx, my, 0);
    mx = my = 0.0F;
  }
  void send(float dx, float dy, int pen) {
    // The step goes in with one 16-byte store, as the pipeline reads the point whole.
    using Lanes = float __attribute__((vector_size(16)));
    const Lanes step = {dx, dy, 0.0F, 0.0F};
    std::memcpy(r.p.data(), &step, sizeof step);
    r.pen = pen;
    r.relative = 1;
    PIPOUT(r);
  }
};

// How a chunk's glyphs are placed, read once for it: the units, the shear, the rotation, the
// character width, the language and whether the second family spaces proportionally.
struct GlyphFrame {
  float xu, yu, shear, c, s;
  float w;
  int language;
  bool proportional;

  // A grid point scaled, sheared, then rotated.
  std::array<float, 2> placed(int x, int y) const {
    const float gx = static_cast<float>(x) * xu, gy = static_cast<float>(y) * yu;
    const float sheared = gx + shear * gy;
    return {c * sheared - s * gy, s * sheared + c * gy};
  }
};

// The frame of font 0 (x unit 0.25 pw w, y unit ph h / 6) or of the second family (pw w / (21 0.7)
// and ph h / 21).
GlyphFrame glyph_frame(bool family) {
  const float pw = real(textstate::kBodyWidth), ph = real(textstate::kBodyHeight);
  const float xu = family ? pw * width() / (kFamilyGrid * kFamilyBody) : 0.25F * pw * width();
  const float yu = family ? ph * height() / kFamilyGrid : ph * height() / 6.0F;
  return {xu,
          yu,
          real(textstate::kShear),
          real(textstate::kCosine),
          real(textstate::kSine),
          width(),
          integer(textstate::kLanguage),
          integer(textstate::kProportional) != 0};
}

// Strokes a font-0 glyph from the pipeline's point; its last point from the character's origin.
std::array<float, 2> stroke_glyph(int code, const GlyphFrame& f, Strokes& strokes) {
  std::array<float, 2> last{};
  walk_glyph(GLYIDX(code, f.language), [&](int pen, int x, int y) { strokes.to(pen, f.placed(x, y), last); });
  return last;
}

// True when software characters of the second family are in use.
int family_font_in_use() {
  return integer(textstate::kSoftware) == 1 ? integer(textstate::kFont) : 0;
}

// The length of n codes: w each, or for software characters of a proportional font 1-7 the sum of
// w times their width over 21.
float length_of(std::span<const int> codes) {
  const int font = family_font_in_use();
  if (font < 1 || integer(textstate::kProportional) == 0) return static_cast<float>(codes.size()) * width();
  float sum = 0.0F;
  for (int code : codes)
    sum += width() * static_cast<float>(family_glyph(font, code, integer(textstate::kLanguage)).width) /
           kFamilyGrid;
  return sum;
}

// The outcode test of a box from the current point along a and b: 0 all four corners inside, 4
// when they share an outside face, else 1.
int box_test(float ax, float ay, float bx, float by, float ox = 0.0F, float oy = 0.0F) {
  const auto& p = current_point_state().point;
  const float x = p[0] + ox, y = p[1] + oy, z = p[2];
  const int c1 = CLPREL(x, y, z), c2 = CLPREL(x + ax, y + ay, z), c3 = CLPREL(x + bx, y + by, z),
            c4 = CLPREL(x + ax + bx, y + ay + by, z);
  if ((c1 | c2 | c3 | c4) == 0) return 0;
  return (c1 & c2 & c3 & c4) != 0 ? 4 : 1;
}

// The pending proportions and justification orders (the proportions alone when asked).
void send_proportions(bool justification) {
  if (integer(textstate::kProportionsPending) == kPending) {
    ORDPAR(kSetupOrder, kProportionsSetup,
           std::array<float, 2>{real(textstate::kBodyWidth), real(textstate::kBodyHeight)});
    integer(textstate::kProportionsPending) = sent_flag();
  }
  if (justification && integer(textstate::kJustificationPending) == kPending) {
    ORDPAR(kSetupOrder, kJustificationSetup, text.justification);
    integer(textstate::kJustificationPending) = sent_flag();
  }
}

// The pending language and font orders.
void send_language_and_font() {
  if (integer(textstate::kFontPending) != kPending) return;
  ORDCSV(kAttributeOrder, kLanguageAttribute, integer(textstate::kLanguageRequested));
  ORDCSV(kAttributeOrder, kFontAttribute, integer(textstate::kFontRequested));
  integer(textstate::kFontPending) = sent_flag();
}

// Strokes one character of a font of the second family from its origin and moves to the next
// origin.
void draw_family(int font, int code, const GlyphFrame& f, Strokes& strokes) {
  const FamilyGlyph g = family_glyph(font, code, f.language);
  std::array<float, 2> last{};
  walk_family_glyph(font, g.address, family_offset(g.width, f.proportional),
                    [&](int pen, int x, int y) { strokes.to(pen, f.placed(x, y), last); });
  const float advance = f.proportional ? f.w * static_cast<float>(g.width) / kFamilyGrid : f.w;
  strokes.move(f.c * advance - last[0], f.s * advance - last[1]);
}

// A device that strokes text itself: the proportions when pending, the pen at the current point,
// line type 1, the character matrix (composed with T when it is active), the codes, the end of the
// group; then the current point moves past the chunk.
void device_strokes(const TextChunk& chunk) {
  send_proportions(false);
  CurrentPointState& current = current_point_state();
  if (current.pen_up) {
    const Point4& q = current.last;
    const float w = q[3] == 1.0F ? 1.0F : q[3];
    ORDPAR(kPointOrder, kMovePoint, std::array<float, 3>{q[0] / w, q[1] / w, q[2] / w});
    current.pen_up = false;
  }
  if (current.pen != 1) {
    current.pen = 1;
    ORDCSV(kAttributeOrder, kLineTypeAttribute, 1);
  }
  TransformationState& t = transformation_state();
  Matrix4& n = t.pending;
  IDNMAT(n);
  n[0] = real(textstate::kCosine) * width();
  n[1] = real(textstate::kSine) * width();
  n[4] = chunk.up[0];
  n[5] = chunk.up[1];
  const Matrix4* matrix = &n;
  if (t.active) {
    MATMUL(t.matrix, n, t.result);
    matrix = &t.result;
  }
  ORDPAR(kSetupOrder, kMatrixBeforeSetup, std::span<const float>(*matrix));
  TXTORD(2, std::span<const int>(chunk.codes).first(static_cast<std::size_t>(chunk.count)));
  ORDCSV(kSetupOrder, kEndGroupSetup, 0);
  step(chunk.advance[0], chunk.advance[1], 0);
}

// The width of text's lines and their number, each line the sum of its chunks less the gap after
// the last glyph; for hardware characters on a device that measures text, as the device measures
// it.
void measure(TextInput input, float& widest, int& lines);

// Writes a number's field, width characters (1-30, argument 2) that format fills, without escape
// commands.
template <class Format>
void write_number(int width, Format&& format) {
  set_argument_number(2);
  std::string field(static_cast<std::size_t>(ARGCHK(width, 1, kWidestField)), ' ');
  format(std::span<char>(field));
  TextInput input;
  input.text = field;
  input.count = static_cast<int>(field.size());
  input.escapes = false;
  TXTOUT(input);
}

}  // namespace

TextChunk& text_chunk() {
  return text.chunk;
}

void SOFCHA(int flag) {
  if (!ENTCHK(kSofchaRoutine, -1)) return;
  set_argument_number(1);
  integer(textstate::kSoftware) = ARGCHK(flag, 0, 1);
}

void CESCAP(std::string_view character) {
  if (!ENTCHK(kCescapRoutine, -1)) return;
  set_argument_number(1);
  const int code = character.empty() ? kBlank : static_cast<unsigned char>(character[0]);
  words().escape = ARGCHK(code, 32, 127);
}

void CHARA(std::span<const int> codes, int n) {
  if (!ENTCHK(kCharaRoutine, 0)) return;
  TextInput input;
  input.kind = TextInput::Kind::Codes;
  input.codes = codes;
  input.count = std::clamp(n, 0, static_cast<int>(codes.size()));
  TXTOUT(input);
}

void CHARI(int value, int width) {
  if (!ENTCHK(kChariRoutine, 0)) return;
  write_number(width, [&](std::span<char> field) { FMTINT(value, 10, field); });
}

void CHARE(float value, int width, int decimals) {
  if (!ENTCHK(kChareRoutine, 0)) return;
  write_number(width, [&](std::span<char> field) { FMTNUM(value, 'E', decimals, field); });
}

void CHARF(float value, int width, int decimals) {
  if (!ENTCHK(kCharfRoutine, 0)) return;
  write_number(width, [&](std::span<char> field) { FMTNUM(value, 'F', decimals, field); });
}

void CHARC(std::string_view string, int length) {
  if (!ENTCHK(kCharcRoutine, 0)) return;
  TextInput input;
  input.text = string;
  input.count = std::clamp(length, 0, static_cast<int>(string.size()));
  TXTOUT(input);
}

void CSIZES(float w, float h) {
  if (!ENTCHK(kCsizesRoutine, -1)) return;
  words().reals[kTextWidthReal] = w;
  words().reals[kTextHeightReal] = h;
  integer(kTextSizeSet) = 1;
}

void CSIZEL(float w, float h) {
  if (!ENTCHK(kCsizelRoutine, -1)) return;
  words().reals[textstate::kBodyWidth] = w;
  words().reals[textstate::kBodyHeight] = h;
  integer(textstate::kProportionsPending) = kPending;
}

void CSHEA(float shear) {
  if (!ENTCHK(kCsheaRoutine, -1)) return;
  words().reals[textstate::kShear] = shear;
}

void CROTAD(float degrees) {
  if (!ENTCHK(kCrotadRoutine, -1)) return;
  const float angle = degrees * kRadiansPerDegree;
  words().reals[textstate::kSine] = std::sin(angle);
  words().reals[textstate::kCosine] = std::cos(angle);
}

void CFONT(int font) {
  if (!ENTCHK(kCfontRoutine, -1)) return;
  set_argument_number(1);
  font = ARGCHK(font, 0, 127);
  integer(textstate::kFontRequested) = font;
  integer(textstate::kFont) = font <= kFamilyFonts ? font : 0;
  integer(textstate::kFontPending) = kPending;
}

void CLANG(int language) {
  if (!ENTCHK(kClangRoutine, -1)) return;
  set_argument_number(1);
  language = ARGCHK(language, 0, 127);
  if (language == 0) language = kDefaultLanguage;
  integer(textstate::kLanguageRequested) = language;
  integer(textstate::kLanguage) = language <= kLanguages ? language : kDefaultLanguage;
  integer(textstate::kFontPending) = kPending;
}

void DATCXC(std::string_view string, int length, float& widest, int& lines) {
  if (!ENTCHK(kDatcxcRoutine, -1)) return;
  TextInput input;
  input.text = string;
  input.count = std::clamp(length, 0, static_cast<int>(string.size()));
  measure(input, widest, lines);
}

void DATCBX(float x0, float y0, float length, int lines, float& end_x, float& end_y,
            std::span<float, 4> corner_x, std::span<float, 4> corner_y) {
  if (!ENTCHK(kDatcbxRoutine, -1)) return;
  const float h = height(), ph = real(textstate::kBodyHeight), pw = real(textstate::kBodyWidth);
  const float c = real(textstate::kCosine), s = real(textstate::kSine);
  const float d = 0.25F * ph * h;
  const float o = (static_cast<float>(lines - 1) + ph) * h + d;
  const float below = static_cast<float>(lines - 1) * h + d;
  const float bx = x0 + below * s, by = y0 - below * c;
  corner_x[0] = bx;
  corner_y[0] = by;
  corner_x[1] = bx + length * c;
  corner_y[1] = by + length * s;
  corner_x[2] = bx + length * c - o * s;
  corner_y[2] = by + length * s + o * c;
  corner_x[3] = bx - o * s;
  corner_y[3] = by + o * c;
  const float along = length + (1.0F - pw) * width();
  end_x = bx - d * s + along * c;
  end_y = by + d * c + along * s;
}

void TXTOUT(TextInput input) {
  TextRecord& t = text;
  t.chunk.status = kTextEnd;
  t.lower = false;
  t.shift = false;
  t.nuls = 0;
  for (;;) {
    if (t.chunk.status != kChunkFull) t.line_return = {0.0F, 0.0F};
    TXTCHK(input);
    if (t.chunk.count > 0) {
      if (integer(textstate::kSoftware) == 1) {
        TXTSOF();
      } else {
        TXTHDW();
      }
    }
    switch (t.chunk.status) {
      case kNewLine:
        t.line_return[0] += real(textstate::kSine) * height();
        t.line_return[1] -= real(textstate::kCosine) * height();
        move_by(t.line_return[0], t.line_return[1]);
        break;
      case kCarriageReturn:
        move_by(t.line_return[0], t.line_return[1]);
        break;
      case kChunkFull:
        break;
      default:
        return;
    }
  }
}

int TXTCHK(TextInput& input) {
  TextRecord& t = text;
  TextChunk& chunk = t.chunk;
  chunk.count = 0;
  const int escape = words().escape;
  const bool font_six = integer(textstate::kSoftware) == 1 && integer(textstate::kFont) == kFontSix;
  auto append = [&](int code) {
    if (t.lower && code >= 65 && code <= 93) code += 32;
    if (t.shift) code += kShift;
    t.shift = false;
    const bool blank =
        code < 32 || code > 255 || (font_six ? code >= 176 && code <= 223 : code >= 128 && code <= 159);
    chunk.codes[static_cast<std::size_t>(chunk.count++)] = blank ? kBlank : code;
  };
  for (;;) {
    if (chunk.count == kChunkCodes) return chunk.status = kChunkFull;
    if (input.at >= input.count) return chunk.status = kTextEnd;
    const int code = input.code(input.at++);
    if (code == 0) {
      if (++t.nuls > kMostNuls) {
        ERRREP(kStringError, 0);
        return chunk.status = kTextError;
      }
    } else {
      t.nuls = 0;
    }
    if (!input.escapes || code != escape) {
      append(code);
      continue;
    }
    // An escape at the very end of the text commands nothing.
    if (input.at >= input.count) return chunk.status = kTextEnd;
    const int command = input.code(input.at++);
    if (command == escape) {
      append(escape);
      continue;
    }
    switch (command) {
      case '.':
        return chunk.status = kTextEnd;
      case 'C':
        return chunk.status = kCarriageReturn;
      case 'N':
        return chunk.status = kNewLine;
      case 'L':
        t.lower = true;
        break;
      case 'U':
        t.lower = false;
        break;
      case 'S':
        t.shift = true;
        break;
      case 'P':
        break;
      default:
        ERRREP(kStringError, 0);
        return chunk.status = kTextError;
    }
  }
}

int TXTBOX() {
  TextChunk& chunk = text.chunk;
  const float c = real(textstate::kCosine), s = real(textstate::kSine), shear = real(textstate::kShear);
  const float h = height();
  chunk.length = length_of(std::span<const int>(chunk.codes).first(static_cast<std::size_t>(chunk.count)));
  chunk.advance = {chunk.length * c, chunk.length * s};
  chunk.up = {(c * shear - s) * h, (c + s * shear) * h};
  int result = 0;
  if (window_state().clipping)
    result = box_test(chunk.advance[0], chunk.advance[1], chunk.up[0], chunk.up[1]);
  text.line_return[0] -= chunk.advance[0];
  text.line_return[1] -= chunk.advance[1];
  return result;
}

void TXTSOF() {
  const TextChunk& chunk = text.chunk;
  const int box = TXTBOX();
  WindowState& window = window_state();
  const bool clipping = window.clipping;
  auto& point = current_point_state().point;
  if (box == 4) {
    step(chunk.advance[0], chunk.advance[1], 0);
  } else {
    if (box == 0) window.clipping = false;
    const int font = integer(textstate::kFont);
    const int slot = current_slot();
    Strokes strokes;
    if (font >= 1) {
      const GlyphFrame f = glyph_frame(true);
      for (int i = 0; i < chunk.count; ++i)
        draw_family(font, chunk.codes[static_cast<std::size_t>(i)], f, strokes);
    } else if (chunk.count > 2 && slot > 0 && (device_entry(slot).capability & kDrawsStrokeText) != 0) {
      device_strokes(chunk);
    } else {
      const GlyphFrame f = glyph_frame(false);
      const float dx = f.c * f.w, dy = f.s * f.w;
      for (int i = 0; i < chunk.count; ++i) {
        const auto end = stroke_glyph(chunk.codes[static_cast<std::size_t>(i)], f, strokes);
        strokes.move(dx - end[0], dy - end[1]);
      }
    }
    strokes.flush();
    window.clipping = clipping;
  }
  point[0] += chunk.advance[0];
  point[1] += chunk.advance[1];
}

void TXTHDW() {
  const TextChunk& chunk = text.chunk;
  const int box = TXTBOX();
  WindowState& window = window_state();
  const bool clipping = window.clipping;
  window.clipping = false;
  const float c = real(textstate::kCosine), s = real(textstate::kSine), w = width();
  // The run of characters to send: all of them, or the first run whose bodies lie wholly inside.
  int first = 0, end = chunk.count;
  if (box != 0) {
    const float bw = real(textstate::kBodyWidth) * w, ph = real(textstate::kBodyHeight);
    auto inside = [&](int i) {
      const float at = static_cast<float>(i) * w;
      return box_test(bw * c, bw * s, ph * chunk.up[0], ph * chunk.up[1], at * c, at * s) == 0;
    };
    first = 0;
    while (first < chunk.count && !inside(first)) ++first;
    end = first;
    while (end < chunk.count && inside(end)) ++end;
  }
  if (first == chunk.count) {
    step(chunk.advance[0], chunk.advance[1], 0);
  } else {
    send_language_and_font();
    if (first > 0) step(static_cast<float>(first) * w * c, static_cast<float>(first) * w * s, 0);
    const float run = static_cast<float>(end - first) * w;
    step(chunk.up[0], chunk.up[1], 1, 3);
    if (first == 0 && end == chunk.count) {
      step(chunk.advance[0], chunk.advance[1], 1, 2);
    } else {
      step(run * c, run * s, 1, 2);
    }
    send_proportions(true);
    TXTORD(1, std::span<const int>(chunk.codes)
                  .subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first)));
    if (end < chunk.count) {
      const float rest = static_cast<float>(chunk.count - end) * w;
      step(rest * c, rest * s, 0);
    }
  }
  window.clipping = clipping;
  auto& point = current_point_state().point;
  point[0] += chunk.advance[0];
  point[1] += chunk.advance[1];
}

std::array<float, 2> GLYDRW(int code) {
  Strokes strokes;
  const auto end = stroke_glyph(code, glyph_frame(false), strokes);
  strokes.flush();
  return end;
}

void TXTORD(int subtype, std::span<const int> codes) {
  DriverBlock& b = driver_block();
  const int n = static_cast<int>(codes.size());
  for (int k = 0; k < n; k += 2) {
    const int second = k + 1 < n ? codes[static_cast<std::size_t>(k + 1)] : 0;
    b.parameter(1 + k / 2) = codes[static_cast<std::size_t>(k)] * 256 + second;
  }
  b.order_word() = order_csv(kTextOrder, subtype, n);
  b.order_length() = 1 + (n + 1) / 2;
  ORDOUT();
}

namespace {

void measure(TextInput input, float& widest, int& lines) {
  TextRecord& t = text;
  const TextRecord saved = t;
  widest = 0.0F;
  lines = 1;
  const int slot = current_slot();
  const bool by_device =
      integer(textstate::kSoftware) == 0 && slot > 0 && (device_entry(slot).second_word & kMeasuresText) != 0;
  // For the device: the baseline of one character and the up vector, in window coordinates and then
  // in normalised units; its answers go back the same way.
  const TransformationState& ts = transformation_state();
  const WindowState& window = window_state();
  const ViewportState& viewport = viewport_state();
  Matrix4 inverse = ts.matrix;
  int singular = 0;
  if (by_device) {
    send_language_and_font();
    send_proportions(true);
    if (ts.active) MATINV(inverse, singular);
  }
  auto to_ndc = [&](float x, float y) {
    Point4 v = {x, y, 0.0F, 0.0F};
    if (ts.active) v = transformed(ts.matrix, v);
    return std::array<float, 2>{v[0] * viewport.extent[0] / window.axis[0].extent,
                                v[1] * viewport.extent[1] / window.axis[1].extent};
  };
  auto device_length = [&](const TextChunk& chunk) {
    const float c = real(textstate::kCosine), s = real(textstate::kSine);
    const float h = height(), shear = real(textstate::kShear);
    const auto base = to_ndc(c * width(), s * width());
    const auto up = to_ndc((c * shear - s) * h, (c + s * shear) * h);
    DriverBlock& b = driver_block();
    b.status = chunk.count;
    for (int k = 0; k < chunk.count; ++k) b.item(k + 1) = chunk.codes[static_cast<std::size_t>(k)];
    b.word(1) = word_of(base[0]);
    b.word(2) = word_of(base[1]);
    b.word(3) = word_of(up[0]);
    b.word(4) = word_of(up[1]);
    CTLOUT(kControlValue[kTextExtentLetter - kOpenLetter], kTextExtentLetter);
    Point4 v = {real_of(b.word(1)) * window.axis[0].extent / viewport.extent[0],
                real_of(b.word(2)) * window.axis[1].extent / viewport.extent[1], 0.0F, 0.0F};
    if (ts.active && singular == 0) v = transformed(inverse, v);
    return std::hypot(v[0], v[1]);
  };
  const float gap = (1.0F - real(textstate::kBodyWidth)) * width();
  float line = 0.0F;
  bool any = false;
  auto close_line = [&] {
    if (any) widest = std::max(widest, by_device ? line : line - gap);
    line = 0.0F;
    any = false;
  };
  t.chunk.status = kTextEnd;
  t.lower = false;
  t.shift = false;
  t.nuls = 0;
  for (;;) {
    TXTCHK(input);
    const TextChunk& chunk = t.chunk;
    if (chunk.count > 0) {
      line += by_device
                  ? device_length(chunk)
                  : length_of(std::span<const int>(chunk.codes).first(static_cast<std::size_t>(chunk.count)));
      any = true;
    }
    if (chunk.status == kChunkFull || chunk.status == kCarriageReturn) continue;
    close_line();
    if (chunk.status != kNewLine) break;
    ++lines;
  }
  t = saved;
}

}  // namespace

int FMTNUM(float value, char kind, int decimals, std::span<char> field) {
  const int w = static_cast<int>(field.size());
  std::fill(field.begin(), field.end(), ' ');
  auto stars = [&] {
    std::fill(field.begin(), field.end(), '*');
    return -1;
  };
  // Infinities and NaNs have no digits to scale to.
  if (!std::isfinite(value)) return stars();
  const int n = std::max(decimals, 0);
  const bool exponent_form = kind == 'E' || kind == 'e';
  const int sign = value < 0.0F ? 1 : 0;
  const double a = std::fabs(static_cast<double>(value));
  double m = a;
  int e = 0;
  const bool number = a > 1e-30;
  if (number) {
    while (m >= 10.0) m *= 0.1, ++e;
    while (m < 1.0) m *= 10.0, --e;
    const int kept = exponent_form ? n : e + n;
    m += 0.5000001 * std::pow(10.0, -std::clamp(kept, -300, 300));
    if (m >= 10.0) m *= 0.1, ++e;
  }
  int at = 0;
  auto put = [&](char ch) {
    if (at < w) field[static_cast<std::size_t>(at++)] = ch;
  };
  auto digit = [&] {
    const int d = std::clamp(static_cast<int>(m), 0, 9);
    m = (m - d) * 10.0;
    put(static_cast<char>('0' + d));
  };
  int b = 0;
  if (exponent_form) {
    if (w - n - 6 < 0) return stars();
    b = w - sign - n - 6;
    const bool lead = b >= 0;
    int shown = e;
    if (!lead) {
      b = 0;
      shown = e + 1;
    }
    at = b;
    if (sign) put('-');
    if (lead) digit();
    put('.');
    for (int k = 0; k < n; ++k) digit();
    put(kind);
    put(shown < 0 ? '-' : '+');
    const int magnitude = std::min(std::abs(shown), 99);
    put(static_cast<char>('0' + magnitude / 10));
    put(static_cast<char>('0' + magnitude % 10));
    return b;
  }
  if (number && e >= 0) {
    b = w - sign - (e + 1) - n - 1;
    if (b < 0) return stars();
    at = b;
    if (sign) put('-');
    for (int k = 0; k <= e; ++k) digit();
    put('.');
    for (int k = 0; k < n; ++k) digit();
    return b;
  }
  const bool zero_first = w - sign - n != 1;
  b = zero_first ? w - sign - n - 2 : 0;
  if (b < 0) return stars();
  const int zeros = !number || n + e < 0 ? n : std::min(n, -e - 1);
  at = b;
  if (sign) put('-');
  if (zero_first) put('0');
  put('.');
  for (int k = 0; k < zeros; ++k) put('0');
  for (int k = zeros; k < n; ++k) digit();
  return b;
}

int FMTINT(int value, int base, std::span<char> field) {
  std::fill(field.begin(), field.end(), ' ');
  if (base < 2 || base > 16) return -2;
  constexpr char kDigits[] = "0123456789ABCDEF";
  long long magnitude = std::llabs(static_cast<long long>(value));
  int at = static_cast<int>(field.size());
  do {
    if (at == 0) {
      std::fill(field.begin(), field.end(), '*');
      return -1;
    }
    field[static_cast<std::size_t>(--at)] = kDigits[magnitude % base];
    magnitude /= base;
  } while (magnitude > 0);
  if (value < 0) {
    if (at == 0) {
      std::fill(field.begin(), field.end(), '*');
      return -1;
    }
    field[static_cast<std::size_t>(--at)] = '-';
  }
  return at + 1;
}

void picture_text_defaults() {
  integer(textstate::kProportionsPending) = kPending;
  integer(textstate::kJustificationPending) = kPending;
  integer(textstate::kFontPending) = kPending;
}

void start_text() {
  text = TextRecord{};
}

void reset_text() {
  text = TextRecord{};
}

}  // namespace korval
