// Text: the chunk builder's escape commands and blanks, lines and chunks,
// software characters in font 0 and the second family, hardware characters
// with the first run inside the window, a device that strokes text itself,
// the number formatters, the attributes, and the measuring of texts; against
// the recording driver, every word worked out by hand.
#include "graphics/core/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/transform.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using testkit::golden_stream;
using testkit::recorded_lines;
using testkit::recorded_orders;
using testkit::recording;
using testkit::seen_with_values;
using Words = std::vector<std::int32_t>;
using Seen = std::vector<std::pair<int, int>>;

class Text : public testkit::GraphicsCore {
 protected:
  static void charc(const std::string& s) { CHARC(s, static_cast<int>(s.size())); }
  static std::array<float, 2> point() {
    const auto& p = current_point_state().point;
    return {p[0], p[1]};
  }
};

// The chunks TXTCHK builds from an input, each as its codes and status, from a fresh chunk state.
struct Chunk {
  std::vector<int> codes;
  int status;
  bool operator==(const Chunk&) const = default;
};
std::vector<Chunk> chunks_of(TextInput input) {
  reset_text();
  std::vector<Chunk> out;
  for (;;) {
    const int status = TXTCHK(input);
    const TextChunk& c = text_chunk();
    out.push_back({std::vector<int>(c.codes.begin(), c.codes.begin() + c.count), status});
    if (status == kTextEnd || status == kTextError) return out;
  }
}
std::vector<Chunk> chunks_of(const std::string& s) {
  TextInput input;
  input.text = s;
  input.count = static_cast<int>(s.size());
  return chunks_of(input);
}
std::vector<Chunk> chunks_of(const std::vector<int>& codes) {
  TextInput input;
  input.kind = TextInput::Kind::Codes;
  input.codes = codes;
  input.count = static_cast<int>(codes.size());
  return chunks_of(input);
}
std::vector<int> codes_of(const std::string& s) {
  return std::vector<int>(s.begin(), s.end());
}

TEST_F(Text, TheChunkBuildersCommandsAndBlanks) {
  struct Case {
    std::string name;
    std::vector<int> input;
    std::vector<Chunk> chunks;
    bool error;
  };
  const std::vector<Case> cases = {
      {"new line", codes_of("AB*NCD"), {{codes_of("AB"), kNewLine}, {codes_of("CD"), kTextEnd}}, false},
      {"carriage return",
       codes_of("A*CB"),
       {{codes_of("A"), kCarriageReturn}, {codes_of("B"), kTextEnd}},
       false},
      {"end of text", codes_of("A*.B"), {{codes_of("A"), kTextEnd}}, false},
      {"the escape twice", codes_of("A**B"), {{codes_of("A*B"), kTextEnd}}, false},
      {"an illegal command", codes_of("A*XB"), {{codes_of("A"), kTextError}}, true},
      {"lower case, 91-93 too, then upper", codes_of("*LAB[*UC"), {{{97, 98, 123, 67}, kTextEnd}}, false},
      {"shifted by 128", codes_of("*SA"), {{{193}, kTextEnd}}, false},
      {"shifted past 255: a blank", {42, 83, 200}, {{{32}, kTextEnd}}, false},
      {"P does nothing", codes_of("*PA"), {{codes_of("A"), kTextEnd}}, false},
      {"an escape at the end", codes_of("A*"), {{codes_of("A"), kTextEnd}}, false},
      {"controls and 128-159 are blanks",
       {1, 31, 127, 128, 159, 160, 255, -5, 300},
       {{{32, 32, 127, 32, 32, 160, 255, 32, 32}, kTextEnd}},
       false},
      {"two NULs are blanks", {0, 0, 65}, {{{32, 32, 65}, kTextEnd}}, false},
      {"a third NUL stops the text", {0, 0, 0, 65}, {{{32, 32}, kTextError}}, true},
  };
  for (const Case& c : cases) {
    testkit::recording_exit().seen.clear();
    EXPECT_EQ(chunks_of(c.input), c.chunks) << c.name;
    EXPECT_EQ(seen_with_values(), c.error ? (Seen{{172, 0}}) : Seen{}) << c.name;
  }
  // More than 80 characters: chunks of 80.
  const std::vector<Chunk> long_text = chunks_of(std::string(85, 'Q'));
  ASSERT_EQ(long_text.size(), 2U);
  EXPECT_EQ(long_text[0], (Chunk{std::vector<int>(80, 'Q'), kChunkFull}));
  EXPECT_EQ(long_text[1], (Chunk{std::vector<int>(5, 'Q'), kTextEnd}));
  // Another escape character; "*" is then a character like any other.
  CESCAP("#");
  EXPECT_EQ(chunks_of(std::string("*#NB")),
            (std::vector<Chunk>{{codes_of("*"), kNewLine}, {codes_of("B"), kTextEnd}}));
  // Software characters in font 6 keep 128-175 and blank 176-223.
  CFONT(6);
  EXPECT_EQ(chunks_of(std::vector<int>{130, 159, 175, 176, 223, 224}),
            (std::vector<Chunk>{{{130, 159, 175, 32, 32, 224}, kTextEnd}}));
  // Codes packed four to a word, lowest byte first.
  const std::vector<int> packed = {'A' + ('B' << 8) + ('C' << 16) + ('D' << 24), 'E'};
  TextInput input;
  input.kind = TextInput::Kind::Packed;
  input.codes = packed;
  input.count = 5;
  EXPECT_EQ(chunks_of(input), (std::vector<Chunk>{{codes_of("ABCDE"), kTextEnd}}));
}

TEST_F(Text, Font0InSoftwareCharacters) {
  open_drawing(0);
  CSIZES(0.4F, 0.6F);
  CSIZEL(0.5F, 0.5F);
  LINE(0.1F, 0.2F, 0);
  charc("H");
  LINE(0.6F, 0.2F, 1);
  EXPECT_EQ(recorded_lines(), golden_stream("text_font0.txt"));
}

TEST_F(Text, AProportionalWordInFont1) {
  open_drawing(0);
  CFONT(1);
  CSIZES(0.21F, 0.42F);
  CSIZEL(0.7F, 0.5F);
  LINE(0.1F, 0.2F, 0);
  charc("LI");
  LINE(0.4F, 0.2F, 1);
  EXPECT_EQ(recorded_lines(), golden_stream("text_font1.txt"));
}

TEST_F(Text, AHardwareChunkPartlyOutsideTheWindow) {
  WINDW(std::array<float, 4>{0, 1, 0, 1});
  CLICTL(1);
  open_drawing(0);
  SOFCHA(0);
  CSIZES(0.3F, 0.2F);
  LINE(-0.05F, 0.5F, 0);
  charc("ABCDE");
  EXPECT_NEAR(point()[0], 1.45F, 1e-6);
  LINE(0.1F, 0.2F, 0);
  charc("AB");
  EXPECT_EQ(recorded_lines(), golden_stream("text_hardware.txt"));
  EXPECT_EQ(text_state_words().integers[textstate::kFontPending], 2);
}

TEST_F(Text, ADeviceThatStrokesTextItself) {
  recording().script.features = {0, 0, 2};
  open_recorder(kRecType, kRecCode);
  testkit::compose(testkit::from_rows({{{2, 0, 0, 0.1F}, {0, 2, 0, 0.05F}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  BGNPIC(1);
  LINE(0.1F, 0, 2);
  LINE(0.1F, 0.1F, 0);
  CSIZES(0.1F, 0.2F);
  recording().requests.clear();
  charc("ABC");
  LINE(0.5F, 0.1F, 1);
  EXPECT_EQ(recorded_lines(), golden_stream("text_strokes.txt"));
  // Two characters or fewer are stroked by the library.
  recording().requests.clear();
  charc("AB");
  EXPECT_GT(recorded_orders().size(), 4U);
  for (const Words& w : recorded_orders()) EXPECT_EQ(w[0] & 15, kPointOrder);
}

// Lines step down by one character height, perpendicular to the baseline; a carriage return goes
// back to the line's start; chunks of 80 follow each other with no gap.
TEST_F(Text, LinesAndChunks) {
  open_drawing(0);
  SOFCHA(0);
  CSIZES(0.1F, 0.2F);
  struct Case {
    std::string name;
    float degrees;
    std::string text;
    std::array<float, 2> end;  // the current point after it, from (1, 1)
  };
  const std::vector<Case> cases = {
      // AB, then one line down (0, -0.2) from the start, then CD: (1 + 0.2, 1 - 0.2).
      {"new line", 0, "AB*NCD", {1.2F, 0.8F}},
      // Rotated by 90 degrees: the baseline is +y, a new line steps by (s h, -c h) = (0.2, 0).
      {"new line rotated", 90, "AB*NCD", {1.2F, 1.2F}},
      {"carriage return", 0, "ABC*CX", {1.1F, 1.0F}},
      // 100 characters in two chunks, then a new line back under the first.
      {"after a long line", 0, std::string(100, 'A') + "*NB", {1.1F, 0.8F}},
  };
  for (const Case& c : cases) {
    CROTAD(c.degrees);
    LINE(1, 1, 0);
    charc(c.text);
    EXPECT_NEAR(point()[0], c.end[0], 2e-5) << c.name;
    EXPECT_NEAR(point()[1], c.end[1], 2e-5) << c.name;
    // The pipeline's point is where the current point is.
    EXPECT_NEAR(current_point_state().last[0], c.end[0], 2e-5) << c.name;
    EXPECT_NEAR(current_point_state().last[1], c.end[1], 2e-5) << c.name;
  }
  // The long line's two chunks: 80 and 20 characters, the second starting 80 characters on.
  CROTAD(0);
  recording().requests.clear();
  LINE(1, 1, 0);
  charc(std::string(100, 'A'));
  std::vector<Words> texts, baselines;
  for (const Words& w : recorded_orders()) {
    if ((w[0] & 15) == kTextOrder) texts.push_back(w);
    if (w[0] == 85) baselines.push_back(w);
  }
  ASSERT_EQ(texts.size(), 2U);
  EXPECT_EQ(texts[0][0], 80 * 256 + 23);
  EXPECT_EQ(texts[1][0], 20 * 256 + 23);
  ASSERT_EQ(baselines.size(), 2U);
  EXPECT_NEAR(real_of(baselines[0][1]), 9.0F, 1e-5);
  EXPECT_NEAR(real_of(baselines[1][1]), 11.0F, 1e-5);
}

TEST_F(Text, AnIllegalCommandWritesWhatCameBefore) {
  open_drawing(0);
  SOFCHA(0);
  CSIZES(0.1F, 0.2F);
  LINE(0, 0, 0);
  charc("AB*XCD");
  EXPECT_EQ(seen_with_values(), (Seen{{172, 0}}));
  std::vector<Words> texts;
  for (const Words& w : recorded_orders())
    if ((w[0] & 15) == kTextOrder) texts.push_back(w);
  EXPECT_EQ(texts, (std::vector<Words>{{535, 16706}}));
  EXPECT_NEAR(point()[0], 0.2F, 1e-6);
}

// Font 0 strokes scaled, sheared and then rotated.
TEST_F(Text, GlyphsAreShearedThenRotated) {
  open_drawing(0);
  CSIZES(0.4F, 0.6F);
  CSIZEL(0.5F, 0.5F);  // a grid unit of 0.05 both ways
  CSHEA(0.5F);
  CROTAD(90);
  LINE(0, 0, 0);
  charc("H");
  // (x, y) -> x' = x + 0.5 y -> (c x' - s y, s x' + c y) = (-y, x'), c being 0 to single precision.
  auto at = [](float x, float y) { return std::array<float, 2>{-y * 0.05F, (x + 0.5F * y) * 0.05F}; };
  const std::vector<std::array<float, 2>> corners = {at(0, 0), at(0, 6), at(4, 6),
                                                     at(4, 0), at(4, 3), at(0, 3)};
  const std::vector<int> corner_of = {0, 1, 2, 3, 4, 5};
  const auto orders = recorded_orders();
  ASSERT_EQ(orders.size(), 6U);
  for (std::size_t k = 0; k < orders.size(); ++k) {
    EXPECT_EQ(orders[k][0], k % 2 == 0 ? 21 : 53) << k;
    EXPECT_NEAR(real_of(orders[k][1]), corners[k][0], 1e-6) << k;
    EXPECT_NEAR(real_of(orders[k][2]), corners[k][1], 1e-6) << k;
  }
  // Then to the next origin: (c w, s w) = (0, 0.4).
  EXPECT_NEAR(current_point_state().last[0], 0.0F, 1e-6);
  EXPECT_NEAR(current_point_state().last[1], 0.4F, 1e-6);
}

// With clipping on, a software chunk wholly outside only moves; one partly outside is clipped; one
// inside is drawn with clipping off.
TEST_F(Text, TheChunkBoxDecidesTheClipping) {
  WINDW(std::array<float, 4>{0, 1, 0, 1});
  CLICTL(1);
  open_drawing(0);
  CSIZES(0.1F, 0.2F);
  struct Case {
    std::string name;
    float x, y;
    int box;
  };
  const std::vector<Case> cases = {
      {"inside", 0.1F, 0.1F, 0},
      {"partly outside", 0.8F, 0.1F, 1},
      {"wholly beyond xmax", 1.5F, 0.1F, 4},
      {"beyond ymax", 0.1F, 1.5F, 4},
      {"around the window", -0.5F, 0.5F, 1},
  };
  for (const Case& c : cases) {
    LINE(c.x, c.y, 0);
    TextChunk& chunk = text_chunk();
    chunk.count = c.name == "around the window" ? 20 : 4;
    for (int k = 0; k < chunk.count; ++k) chunk.codes[static_cast<std::size_t>(k)] = 'E';
    EXPECT_EQ(TXTBOX(), c.box) << c.name;
  }
  recording().requests.clear();
  LINE(1.5F, 0.1F, 0);
  charc("EEEE");
  EXPECT_TRUE(recorded_orders().empty());
  EXPECT_NEAR(point()[0], 1.9F, 1e-6);
  LINE(0.85F, 0.1F, 0);
  charc("EE");
  for (const Words& w : recorded_orders()) EXPECT_LE(real_of(w[1]), 1.0F);
  EXPECT_TRUE(window_state().clipping);
}

TEST(NumberFormats, ThePartsExamplesAndTheirEdges) {
  struct Case {
    float value;
    char kind;  // 'E', 'e', 'F' or 'I' (FMTINT, base 10)
    int decimals;
    int width;
    std::string field;
    int result;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {3.14159F, 'F', 2, 8, "    3.14", 4},
      {0.05F, 'F', 1, 4, " 0.1", 1},
      {1000.0F, 'F', 1, 4, "****", -1},
      {12345.0F, 'E', 3, 10, " 1.235E+04", 1},
      {-0.5F, 'E', 3, 9, "-.500E+00", 0},
      {-42.0F, 'I', 0, 5, "  -42", 3},
      {123456.0F, 'I', 0, 3, "***", -1},
      // Rounding carries into a new digit before the point.
      {0.999F, 'F', 2, 6, "  1.00", 2},
      {-3.14159F, 'F', 2, 5, "-3.14", 0},
      {-3.14159F, 'F', 2, 4, "****", -1},
      // Below 1: "0" before the point unless exactly the point fits.
      {0.05F, 'F', 1, 3, "0.1", 0},
      {0.05F, 'F', 1, 2, ".1", 0},
      {-0.05F, 'F', 1, 3, "-.1", 0},
      {0.001F, 'F', 2, 5, " 0.00", 1},
      {0.0123F, 'F', 3, 6, " 0.012", 1},
      {0.0F, 'F', 2, 5, " 0.00", 1},
      {1e-40F, 'F', 1, 4, " 0.0", 1},
      {0.0F, 'E', 2, 9, " 0.00E+00", 1},
      {12345.0F, 'e', 3, 10, " 1.235e+04", 1},
      {0.000123F, 'E', 1, 8, " 1.2E-04", 1},
      {9.9999F, 'E', 2, 8, "1.00E+01", 0},
      {1.0F, 'E', 3, 8, "********", -1},
      // Values that never scale to one digit: a field of "*".
      {inf, 'F', 2, 6, "******", -1},
      {-inf, 'E', 2, 9, "*********", -1},
      {std::numeric_limits<float>::quiet_NaN(), 'F', 1, 5, "*****", -1},
      {0.0F, 'I', 0, 3, "  0", 3},
      {-42.0F, 'I', 0, 3, "-42", 1},
      {-42.0F, 'I', 0, 2, "**", -1},
  };
  for (const Case& c : cases) {
    std::string field(static_cast<std::size_t>(c.width), '?');
    const int result = c.kind == 'I' ? FMTINT(static_cast<int>(c.value), 10, field)
                                     : FMTNUM(c.value, c.kind, c.decimals, field);
    EXPECT_EQ(field, c.field) << c.value << " " << c.kind << " " << c.decimals << " " << c.width;
    EXPECT_EQ(result, c.result) << c.value << " " << c.kind << " " << c.decimals << " " << c.width;
  }
  std::string field(12, '?');
  EXPECT_EQ(FMTINT(std::numeric_limits<int>::min(), 10, field), 2);
  EXPECT_EQ(field, " -2147483648");
  field.assign(4, '?');
  EXPECT_EQ(FMTINT(255, 16, field), 3);
  EXPECT_EQ(field, "  FF");
  EXPECT_EQ(FMTINT(5, 2, field), 2);
  EXPECT_EQ(field, " 101");
  EXPECT_EQ(FMTINT(5, 17, field), -2);
}

// Numbers are written without escape commands: a field of "*" is four stars, not commands.
TEST_F(Text, NumbersGoOutAsTheirWholeField) {
  open_drawing(0);
  SOFCHA(0);
  CSIZES(0.1F, 0.2F);
  auto last_text = [] {
    Words text;
    for (const Words& w : recorded_orders())
      if ((w[0] & 15) == kTextOrder) text = w;
    return text;
  };
  LINE(0, 0, 0);
  CHARI(-42, 5);
  // "  -42": 5 * 256 + 23, then 32 32, 45 52, 50 0.
  EXPECT_EQ(last_text(), (Words{1303, 32 * 256 + 32, 45 * 256 + 52, 50 * 256}));
  CHARF(1000.0F, 4, 1);
  EXPECT_EQ(last_text(), (Words{4 * 256 + 23, 42 * 256 + 42, 42 * 256 + 42}));
  CHARE(12345.0F, 10, 3);
  EXPECT_EQ(last_text(), (Words{10 * 256 + 23, 32 * 256 + '1', '.' * 256 + '2', '3' * 256 + '5',
                                'E' * 256 + '+', '0' * 256 + '4'}));
  CHARI(7, 31);  // a width beyond 30: error 113 as argument 2, taken as 30
  EXPECT_EQ(seen_with_values(), (Seen{{113, 31}}));
  EXPECT_EQ(last_text()[0], 30 * 256 + 23);
  ENDPIC();
  testkit::recording_exit().seen.clear();
  charc("A");
  CHARI(1, 3);
  EXPECT_EQ(seen_with_values(), (Seen{{82, 0}}));
}

// The attributes in use and requested, and the orders hardware text sends for them.
TEST_F(Text, FontsAndLanguages) {
  open_drawing(0);
  SOFCHA(0);
  struct Case {
    int font, language;
    int font_used, language_used;
  };
  const std::vector<Case> cases = {{9, 12, 0, 2}, {7, 11, 7, 11}, {0, 0, 0, 2}, {127, 1, 0, 1}};
  for (const Case& c : cases) {
    CFONT(c.font);
    CLANG(c.language);
    const auto& w = text_state_words().integers;
    EXPECT_EQ(w[textstate::kFont], c.font_used) << c.font;
    EXPECT_EQ(w[textstate::kLanguage], c.language_used) << c.language;
    recording().requests.clear();
    charc("A");
    const auto orders = recorded_orders();
    ASSERT_GE(orders.size(), 2U);
    // The requested language (0 asks for 2) and font.
    EXPECT_EQ(orders[0], Words{(c.language == 0 ? 2 : c.language) * 256 + 200}) << c.language;
    EXPECT_EQ(orders[1], Words{c.font * 256 + 216}) << c.font;
  }
  CFONT(200);
  EXPECT_EQ(seen_with_values(), (Seen{{113, 200}}));
  EXPECT_EQ(text_state_words().integers[textstate::kFontRequested], 127);
}

// Until CSIZES each window sets the character size; after it no window does.
TEST_F(Text, TheSizeSetByCsizesStays) {
  WINDW(std::array<float, 4>{0, 8, 0, 4});
  EXPECT_FLOAT_EQ(text_state_words().reals[kTextWidthReal], 0.1F);
  EXPECT_FLOAT_EQ(text_state_words().reals[kTextHeightReal], 0.1F);
  CSIZES(0.3F, 0.5F);
  WINDW(std::array<float, 4>{0, 80, 0, 40});
  EXPECT_FLOAT_EQ(text_state_words().reals[kTextWidthReal], 0.3F);
  EXPECT_FLOAT_EQ(text_state_words().reals[kTextHeightReal], 0.5F);
}

// Pending orders sent while the output is being recorded become 0, not 2.
TEST_F(Text, PendingOrdersSentWhileStoring) {
  set_display_file([](int&) {});
  output_routing().record_and_send = true;
  open_drawing(0);
  SOFCHA(0);
  charc("A");
  const auto& w = text_state_words().integers;
  EXPECT_EQ(w[textstate::kFontPending], 0);
  EXPECT_EQ(w[textstate::kProportionsPending], 0);
  EXPECT_EQ(w[textstate::kJustificationPending], 0);
  output_routing() = OutputRouting{};
  set_display_file(nullptr);
  // A new picture makes them pending again.
  ENDPIC();
  BGNPIC(2);
  EXPECT_EQ(w[textstate::kFontPending], 1);
  EXPECT_EQ(w[textstate::kProportionsPending], 1);
}

TEST_F(Text, MeasuringTexts) {
  open_drawing(0);
  CSIZES(0.1F, 0.2F);  // pw 0.7: the gap after the last glyph is 0.03
  struct Case {
    std::string name;
    int font;
    std::string text;
    float width;
    int lines;
  };
  const std::vector<Case> cases = {
      {"one line", 0, "AB", 0.17F, 1},
      {"the longest of two lines", 0, "AB*NCDE", 0.27F, 2},
      {"an empty line between", 0, "AB*N*NC", 0.17F, 3},
      {"nothing", 0, "", 0.0F, 1},
      // Font 1: L and I are 17 and 8 units wide of 21.
      {"proportional", 1, "LI", 0.1F * 25.0F / 21.0F - 0.03F, 1},
  };
  for (const Case& c : cases) {
    CFONT(c.font);
    float width = -1;
    int lines = -1;
    DATCXC(c.text, static_cast<int>(c.text.size()), width, lines);
    EXPECT_NEAR(width, c.width, 1e-6) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
  }
  EXPECT_TRUE(recorded_orders().empty());
  EXPECT_EQ(testkit::recorded_letters(), "");
}

// A device measures hardware text itself when its second word has bit value 256; bit value 256 of
// the capability word is part of the highest pattern type (count A) and measures nothing.
TEST_F(Text, ADeviceThatMeasuresText) {
  recording().script.extent = {0.5F, 0.0F, 0.0F, 0.1F};
  open_drawing(256, 256);
  VPORT(std::array<float, 4>{0, 0.5F, 0, 0.5F});  // takes effect at the next picture; NDC is half the size
  BGNPIC(2);
  SOFCHA(0);
  CSIZES(0.1F, 0.2F);
  recording().requests.clear();
  float width = 0;
  int lines = 0;
  DATCXC("AB", 2, width, lines);
  // The pending language, font, proportions and justification go out first.
  const auto orders = recorded_orders();
  ASSERT_EQ(orders.size(), 4U);
  EXPECT_EQ(orders[0][0], 712);
  const auto& j = recording().requests.back();
  EXPECT_EQ(j.letter, 'J');
  EXPECT_EQ(j.value, 5);
  EXPECT_EQ(j.status, 2);
  // One character's baseline (0.1, 0) and the up vector (0, 0.2) in NDC: half as long.
  EXPECT_FLOAT_EQ(real_of(j.params[0]), 0.05F);
  EXPECT_FLOAT_EQ(real_of(j.params[1]), 0.0F);
  EXPECT_FLOAT_EQ(real_of(j.params[2]), 0.0F);
  EXPECT_FLOAT_EQ(real_of(j.params[3]), 0.1F);
  // The characters one to a word from the order word on.
  EXPECT_EQ(driver_block().item(1), 'A');
  EXPECT_EQ(driver_block().item(2), 'B');
  // The answer 0.5 in NDC is 1.0 in window and user coordinates.
  EXPECT_FLOAT_EQ(width, 1.0F);
  EXPECT_EQ(lines, 1);

  // Software characters are measured by the library.
  SOFCHA(1);
  recording().requests.clear();
  DATCXC("AB", 2, width, lines);
  EXPECT_EQ(testkit::recorded_letters(), "");
  EXPECT_NEAR(width, 0.17F, 1e-6);

  // The same capability word without the second word's bit: the library measures.
  RLSDEV(kRecCode);
  open_drawing(256, 0);
  SOFCHA(0);
  CSIZES(0.1F, 0.2F);
  EXPECT_EQ(device_entry(current_slot()).count_a, 4);
  recording().requests.clear();
  DATCXC("AB", 2, width, lines);
  EXPECT_EQ(testkit::recorded_letters(), "");
  EXPECT_NEAR(width, 0.17F, 1e-6);
}

TEST_F(Text, TheBoxOfAText) {
  CSIZES(0.1F, 0.2F);
  struct Case {
    float degrees;
    std::array<float, 2> end;
    std::array<float, 4> x, y;
  };
  // x0 = 1, y0 = 2, L = 3, two lines: d = 0.25 * 0.5 * 0.2 = 0.025, o = (1 + 0.5) * 0.2 + d =
  // 0.325, the lower left corner 0.225 below the origin across the baseline; the end point d above
  // it and L + 0.3 * 0.1 along.
  const std::vector<Case> cases = {
      {0, {4.03F, 1.8F}, {1, 4, 4, 1}, {1.775F, 1.775F, 2.1F, 2.1F}},
      {90, {1.2F, 5.03F}, {1.225F, 1.225F, 0.9F, 0.9F}, {2, 5, 5, 2}},
  };
  for (const Case& c : cases) {
    CROTAD(c.degrees);
    float ex = 0, ey = 0;
    std::array<float, 4> x{}, y{};
    DATCBX(1, 2, 3, 2, ex, ey, x, y);
    EXPECT_NEAR(ex, c.end[0], 1e-5) << c.degrees;
    EXPECT_NEAR(ey, c.end[1], 1e-5) << c.degrees;
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(x[k], c.x[k], 1e-5) << c.degrees << " corner " << k;
      EXPECT_NEAR(y[k], c.y[k], 1e-5) << c.degrees << " corner " << k;
    }
  }
}

}  // namespace
}  // namespace korval
