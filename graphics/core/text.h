// Text: character attributes, and texts and numbers written at the current
// point, drawn in the library's stroke fonts or handed to the device.
//
// CHARC writes a string, CHARA an array of character codes, CHARI an integer
// and CHARE and CHARF a real in exponent or fixed-point form, right-aligned in
// a field of 1-30 characters (a number that does not fit is a field of "*").
// The text goes out in chunks of at most 80 characters; in a string or an
// array the escape character (CESCAP, "*" at start-up) starts a command:
//   .  the end of the text        C  back to the start of the line
//   N  a new line, one character height further down, perpendicular to the
//      baseline                   L  lower case: codes 65-93 then get 32 more
//   U  upper case                 S  the next code 128 higher
//   P  nothing                    the escape character itself: that character
// Any other command is error 172 (message 017): what the chunk held so far is
// written and the rest of the text is dropped; so is a run of more than two
// NUL codes. Codes below 32 and 128-159 become blanks (software characters in
// font 6: 176-223), and so does a code raised past 255.
//
// Each chunk advances the current point by A = L (c, s), L its length (the
// character width w per character, or the glyph widths of a proportional font
// 1-7), c and s the cosine and sine of the rotation (CROTAD); its up vector U =
// ((c shear - s) h, (c + s shear) h), h the character height. With clipping on
// the box from the current point along A and U is tested against the window
// (TXTBOX): a chunk wholly inside is drawn with clipping off, one wholly
// outside only moves the current point.
//
// Software characters (SOFCHA 1, the default) are stroked by the library
// through the output pipeline, so they follow the transformation and the
// clipping: font 0 (GLYDRW) on its 4 x 6 grid scaled to a glyph pw w wide and
// ph h tall, sheared and rotated; fonts 1-7 from their 21-unit grid. A device
// that strokes text itself (capability bit value 2) gets font-0 chunks of more
// than two characters as one stroke-text order with its character matrix.
// Hardware characters (SOFCHA 0) go to the device as a text order after the
// up-vector and baseline points; of a chunk partly outside the window only the
// first run of characters wholly inside is sent. The language, font,
// proportions and justification orders go out when pending: BGNPIC, CLANG,
// CFONT and CSIZEL make them pending; once sent they are 2, or 0 when the
// output is being stored.
//
// DATCXC measures a text without writing it (the device measures it with 'J'
// for hardware characters when it can: bit value 256 of its second word);
// DATCBX gives a text's box.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "graphics/core/kolp.h"

namespace korval {

// Routine numbers.
inline constexpr int kSofchaRoutine = 90;
inline constexpr int kCescapRoutine = 91;
inline constexpr int kCharaRoutine = 141;
inline constexpr int kChariRoutine = 142;
inline constexpr int kChareRoutine = 143;
inline constexpr int kCharfRoutine = 144;
inline constexpr int kCharcRoutine = 145;
inline constexpr int kCsizesRoutine = 190;
inline constexpr int kCsizelRoutine = 191;
inline constexpr int kCsheaRoutine = 192;
inline constexpr int kCrotadRoutine = 194;
inline constexpr int kCfontRoutine = 196;
inline constexpr int kClangRoutine = 197;
inline constexpr int kDatcxcRoutine = 316;
inline constexpr int kDatcbxRoutine = 317;

// The most characters of one chunk, and the widest number field.
inline constexpr int kChunkCodes = 80;
inline constexpr int kWidestField = 30;

// The places of the text attributes in the text state words (graphics/core/kolp.h): the reals
// after the width and height, and the integers after the size-set flag. Integers 9 and 10 are
// words of the state that no routine of this system reads.
namespace textstate {
inline constexpr int kBodyWidth = 2;   // pw: the glyph is pw w wide
inline constexpr int kBodyHeight = 3;  // ph: the glyph is ph h tall
inline constexpr int kSine = 4;        // of the rotation
inline constexpr int kCosine = 5;
inline constexpr int kShear = 6;
inline constexpr int kSoftware = 1;       // 1 software characters, 0 hardware
inline constexpr int kFontRequested = 2;  // 0-127
inline constexpr int kFont = 3;           // in use, 0-7
inline constexpr int kProportionsPending = 4;
inline constexpr int kJustificationPending = 5;
inline constexpr int kLanguageRequested = 6;  // 0-127
inline constexpr int kLanguage = 7;           // in use, 1-11
inline constexpr int kFontPending = 8;        // the font and the language
inline constexpr int kProportional = 11;      // fonts 1-7 space their glyphs by their widths
}  // namespace textstate

// What TXTOUT reads: a string, integer codes, or codes packed four to a word (lowest byte first);
// with or without escape commands.
struct TextInput {
  enum class Kind { String, Codes, Packed };
  Kind kind = Kind::String;
  std::string_view text;
  std::span<const int> codes;
  int count = 0;        // characters
  bool escapes = true;  // the escape character starts commands
  int at = 0;           // characters read so far

  // Character i (from 0) as a code.
  int code(int i) const {
    switch (kind) {
      case Kind::String:
        return static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
      case Kind::Codes:
        return codes[static_cast<std::size_t>(i)];
      default:
        return (codes[static_cast<std::size_t>(i / 4)] >> (8 * (i % 4))) & 0xFF;
    }
  }
};

// The chunk statuses.
inline constexpr int kChunkFull = 1;
inline constexpr int kTextEnd = 2;
inline constexpr int kCarriageReturn = 3;
inline constexpr int kNewLine = 4;
inline constexpr int kTextError = 6;

// The chunk being written, with its advance and up vectors and its length.
struct TextChunk {
  std::array<int, kChunkCodes> codes{};
  int count = 0;
  int status = kTextEnd;
  std::array<float, 2> advance{};  // A
  std::array<float, 2> up{};       // U
  float length = 0.0F;             // L
};

// The chunk state of the text being written.
TextChunk& text_chunk();

// Software (1) or hardware (0) characters (routine 90, argument 1).
void SOFCHA(int flag);

// The escape character: the first of character, code 32-127 (routine 91, argument 1).
void CESCAP(std::string_view character);

// Writes n character codes (routine 141, entry state 0).
void CHARA(std::span<const int> codes, int n);

// Writes an integer right-aligned in width (1-30, argument 2) characters (routine 142, entry state 0).
void CHARI(int value, int width);

// Writes a real in exponent form in width (1-30) characters with decimals digits after the point
// (routine 143, entry state 0).
void CHARE(float value, int width, int decimals);

// Writes a real in fixed-point form (routine 144, entry state 0).
void CHARF(float value, int width, int decimals);

// Writes the first length characters of text, with escape commands (routine 145, entry state 0).
void CHARC(std::string_view text, int length);

// The character width and height (routine 190); from then on the window no longer sets them.
void CSIZES(float width, float height);

// The body-width and body-height fractions (routine 191); the proportions become pending.
void CSIZEL(float width, float height);

// The shear (routine 192).
void CSHEA(float shear);

// The rotation in degrees (routine 194).
void CROTAD(float degrees);

// The font 0-127 (routine 196, argument 1); in use: the font when it is at most 7, else 0.
void CFONT(int font);

// The national language 0-127 (routine 197, argument 1); in use: the language when it is 1-11,
// else 2 (0 asks for 2).
void CLANG(int language);

// Measures the first length characters of text: the longest line's width and the number of lines
// (routine 316).
void DATCXC(std::string_view text, int length, float& width, int& lines);

// The box of a text of length and lines written from (x0, y0): its end point and its corners
// lower left, lower right, upper right, upper left (routine 317).
void DATCBX(float x0, float y0, float length, int lines, float& end_x, float& end_y,
            std::span<float, 4> corner_x, std::span<float, 4> corner_y);

// The text driver: writes the input chunk by chunk at the current point.
void TXTOUT(TextInput input);

// Builds the next chunk from the input (text_chunk()); its status.
int TXTCHK(TextInput& input);

// The chunk box test of the chunk built: sets its length, advance and up vector, subtracts the
// advance from the line-return vector; 0 the box lies inside the window (or clipping is off), 1
// partly outside, 4 wholly outside on one side.
int TXTBOX();

// Writes the chunk in software characters.
void TXTSOF();

// Writes the chunk in hardware characters.
void TXTHDW();

// Strokes one font-0 character from the current pipeline point as relative steps; returns its last
// point relative to the character's origin.
std::array<float, 2> GLYDRW(int code);

// Sends a text order (class 7) of subtype 1 (hardware text) or 2 (stroke text the device draws):
// the count in the value, the codes two to a word (first code * 256 + second).
void TXTORD(int subtype, std::span<const int> codes);

// Writes value in kind 'E' or 'F' (either case) with decimals digits after the point into field;
// returns the leading blanks, or -1 when the field is all "*".
int FMTNUM(float value, char kind, int decimals, std::span<char> field);

// Writes value in base 2-16 right-aligned into field; returns the place (from 1) of its first
// character, -1 when the field is all "*", -2 for a base outside 2-16.
int FMTINT(int value, int base, std::span<char> field);

// The picture defaults of the text: the language and font, proportions and justification orders
// pending.
void picture_text_defaults();

// Start-up values (run by the library's initialisation).
void start_text();

// The text module back to its load state; for tests.
void reset_text();

}  // namespace korval
