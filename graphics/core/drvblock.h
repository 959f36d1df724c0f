// The driver interface block: the one area that the graphics core shares with
// every device driver, and the encodings of what travels in it.
//
// The core never draws. It puts every drawing operation into the order buffer
// as an order (the order word, then its parameters) and every device operation
// into the control word as a control request, and calls the current device's
// driver with one request code: 1 initialise, 2 execute the order in the order
// buffer, 3 release, 4 the control request in the control word. Everything
// else the two sides exchange travels in the block: the status word, fifteen
// device parameter words, the order buffer and the capability reals. A driver
// reads its inputs just after it is called and leaves its answers before it
// returns; the block has no life of its own between requests.
//
// Every word is 32 bits. A real travels as the bit pattern of a
// single-precision float (real_of, word_of), so nothing is converted on the
// way and a driver gets exactly the bits the core put in.
//
// Two numberings name the same words, and kBlockFields maps both onto the
// fields of DriverBlock:
//   counted from 1: device parameter words 1-15; order-buffer words 1-122
//     (1 the return flag, 2 the order length, 3 the order word, 4 on the
//     parameters); capability reals 1-40;
//   counted from 0: device parameter words P0-P14; order-buffer words 0-121
//     (0 the return flag, 1 the order length, 2 the order word, 3 on the
//     operands); capability reals R1-R40.
// Items (the integer answers at 'A' and 'H', a text one character per word,
// the name handed to the file open) are counted from the order word on: item 1
// is the order word's place (DriverBlock::item).
//
// The order buffer holds 122 words: 120 from the order word on, the longest
// order the core builds (a colour-table batch, a pattern run, a hit-polygon
// batch, a file name of 120 characters) with its length and return flag.
//
// Order word: bits 0-3 the order class. Classes with a subtype (2, 4, 5, 7, 8,
// 11, 12) carry it in bits 4-7 and their value from bit 8 on (value * 256 +
// subtype * 16 + class), read with an arithmetic shift so that a negative
// value survives; the others carry their value, never negative, in bits 4-31
// (value * 16 + class). The order length counts the order word and its
// parameters.
//
// Control word: value * 256 + letter. A driver takes the letter from the low
// six bits (+ 64 gives '@' to 'J') and may ignore the value, which is the
// number of block words the core filled for the request (kControlValue).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korval {

// A real as the block carries it, and back.
inline std::int32_t word_of(float value) {
  return std::bit_cast<std::int32_t>(value);
}
inline float real_of(std::int32_t word) {
  return std::bit_cast<float>(word);
}

// The driver interface block.
struct DriverBlock {
  std::int32_t control = 0;                // value * 256 + control letter
  std::int32_t status = 0;                 // status word: a request's answer or the value given with it
  std::array<std::int32_t, 15> param{};    // device parameter words P0-P14 (words 1-15)
  std::array<std::int32_t, 122> order{};   // order buffer: return flag, order length, order word, parameters
  std::array<std::int32_t, 40> caps{};     // capability reals R1-R40, as bit patterns

  // Order buffer word 1 (from 0: word 0): 0 done; a storage driver sets 1 when its area is full.
  std::int32_t& return_flag() { return order[0]; }
  // The number of words from the order word on.
  std::int32_t& order_length() { return order[1]; }
  // The order word.
  std::int32_t& order_word() { return order[2]; }
  // Parameter k (from 1) of the order: order-buffer word k + 3 counted from 1.
  std::int32_t& parameter(int k) { return order[static_cast<std::size_t>(k + 2)]; }
  // Item k (from 1), counted from the order word on: item 1 is the order word.
  std::int32_t& item(int k) { return order[static_cast<std::size_t>(k + 1)]; }
  // Device parameter word n counted from 1 (P(n - 1)).
  std::int32_t& word(int n) { return param[static_cast<std::size_t>(n - 1)]; }
  // Device parameter word Pn counted from 0.
  std::int32_t& P(int n) { return param[static_cast<std::size_t>(n)]; }
  // Capability real k (from 1).
  float cap(int k) const { return real_of(caps[static_cast<std::size_t>(k - 1)]); }
  void set_cap(int k, float value) { caps[static_cast<std::size_t>(k - 1)] = word_of(value); }
};

// The block that the core and the drivers share.
DriverBlock& driver_block();

// ---- The two numberings ----

// The block's areas that carry numbered words.
enum class BlockArea { DeviceParameters, OrderBuffer, CapabilityReals };

// One field of the block: its place (in words from the control word), its size, and the number its
// first word has counted from 1 and counted from 0.
struct BlockField {
  std::string_view name;
  BlockArea area;
  int offset;
  int count;
  int first_from_one;
  int first_from_zero;
};

// The block's numbered fields in both numberings (the control and status words carry no number).
inline constexpr std::array<BlockField, 6> kBlockFields = {{
    {"device parameter words", BlockArea::DeviceParameters, 2, 15, 1, 0},
    {"return flag", BlockArea::OrderBuffer, 17, 1, 1, 0},
    {"order length", BlockArea::OrderBuffer, 18, 1, 2, 1},
    {"order word", BlockArea::OrderBuffer, 19, 1, 3, 2},
    {"order parameters", BlockArea::OrderBuffer, 20, 119, 4, 3},
    {"capability reals", BlockArea::CapabilityReals, 139, 40, 1, 1},
}};

// The block is its 179 words and nothing else.
inline constexpr int kBlockWords = 179;

// Which numbering a word number is given in.
enum class Numbering { FromOne, FromZero };

// The word of area numbered n in the given numbering; nullptr when n is outside the area.
std::int32_t* block_word(DriverBlock& block, BlockArea area, Numbering numbering, int n);

// ---- Request codes ----

inline constexpr int kInitialise = 1;     // once, after the device has been made current, before '@'
inline constexpr int kExecuteOrder = 2;   // the order in the order buffer
inline constexpr int kRelease = 3;        // the device is released
inline constexpr int kControlRequest = 4; // the control request in the control word

// ---- Order words ----

// Order classes.
inline constexpr int kProbeOrder = 0;         // the whole word 0: is the driver loaded?
inline constexpr int kPictureReference = 1;   // value: another stored picture
inline constexpr int kDeviceWindowOrder = 2;  // subtype: the window operation; value: the window
inline constexpr int kPickNameOrder = 3;      // value: the current pick name, 0 none
inline constexpr int kSetupOrder = 4;         // coordinate set-up; value: the parameter count
inline constexpr int kPointOrder = 5;         // x, y, z in parameters 1-3
inline constexpr int kTextOrder = 7;          // value: the character count
inline constexpr int kAttributeOrder = 8;     // value: the attribute
inline constexpr int kPictureDelete = 9;      // value: the picture
inline constexpr int kPictureBoundary = 10;   // value: the picture that begins, 0 the end of the open one
inline constexpr int kColourOrder = 11;
inline constexpr int kClass12Order = 12;
inline constexpr int kClass13Order = 13;
inline constexpr int kPictureAttribute = 14;  // value: the picture; parameter 1 the attribute
inline constexpr int kPictureControl = 15;    // value: the picture; parameter 1 the priority

// Subtypes of the point order.
inline constexpr int kMovePoint = 1;
inline constexpr int kDrawPoint = 3;
inline constexpr int kBaselinePoint = 5;
inline constexpr int kUpVectorPoint = 9;

// Subtypes of the coordinate set-up order.
inline constexpr int kJustificationSetup = 4;
inline constexpr int kCircleSetup = 5;
inline constexpr int kMarkerSizeSetup = 6;
inline constexpr int kProportionsSetup = 7;
inline constexpr int kViewportSetup = 9;
inline constexpr int kWindowSetup = 11;
inline constexpr int kMatrixBeforeSetup = 12;
inline constexpr int kMatrixAfterSetup = 13;
inline constexpr int kEndGroupSetup = 14;

// Subtypes of the attribute order.
inline constexpr int kLineTypeAttribute = 1;
inline constexpr int kLineWidthAttribute = 2;
inline constexpr int kColourAttribute = 3;
inline constexpr int kClearAttribute = 4;       // value 255 at release and shut-down
inline constexpr int kPickControlAttribute = 7;
inline constexpr int kRegenerationAttribute = 10;
inline constexpr int kFillStyleAttribute = 11;
inline constexpr int kLanguageAttribute = 12;
inline constexpr int kFontAttribute = 13;

// The clear value of the device-clear order at release and shut-down.
inline constexpr int kReleaseClear = 255;

// True for the order classes whose word carries a subtype.
constexpr bool order_has_subtype(int order_class) {
  switch (order_class) {
    case 2: case 4: case 5: case 7: case 8: case 11: case 12: return true;
    default: return false;
  }
}

// value * 256 + subtype * 16 + class, in 32 bits.
constexpr std::int32_t order_csv(int order_class, int subtype, int value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 256u +
                                   static_cast<std::uint32_t>(subtype * 16 + order_class));
}
// value * 16 + class, in 32 bits: a picture identifier of up to 28 bits fills bits 4-31.
constexpr std::int32_t order_cv(int order_class, int value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 16u + static_cast<std::uint32_t>(order_class));
}
// Bits 0-3.
constexpr int order_class_of(std::int32_t word) {
  return word & 15;
}
// Bits 4-7.
constexpr int order_subtype_of(std::int32_t word) {
  return (word >> 4) & 15;
}
// The value of a class with a subtype: the word shifted right by 8.
constexpr int order_value_of(std::int32_t word) {
  return word >> 8;
}
// The value of a class without a subtype: bits 4-31, a picture identifier or a name (never negative).
constexpr int order_cv_value_of(std::int32_t word) {
  return static_cast<int>(static_cast<std::uint32_t>(word) >> 4);
}

// ---- Control requests ----

// The control letters.
inline constexpr int kOpenLetter = '@';          // open the device; its feature words come back in words 3-5
inline constexpr int kCapabilityLetter = 'A';    // integer items into the order buffer, reals into the caps
inline constexpr int kStoreBeginLetter = 'B';    // storage drivers: the area to store into
inline constexpr int kClearLetter = 'C';         // collect the driver's pending status
inline constexpr int kRedrawLetter = 'D';        // stored pictures are about to be replayed
inline constexpr int kStoreEndLetter = 'E';      // storage drivers: the words used come back
inline constexpr int kEchoLetter = 'F';          // wait for input on the listed tools
inline constexpr int kUpdateLetter = 'G';        // bring the surface up to date
inline constexpr int kEscapeReturnLetter = 'H';  // escape: data come back
inline constexpr int kEscapeGiveLetter = 'I';    // escape: data go to the driver
inline constexpr int kTextExtentLetter = 'J';    // measure a text

// The value the core sends with each letter, '@' to 'J'.
inline constexpr std::array<int, 11> kControlValue = {16, 4, 6, 1, 4, 1, 5, 0, 5, 5, 5};

// value * 256 + letter.
constexpr std::int32_t control_word(int value, int letter) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 256u + static_cast<std::uint32_t>(letter));
}
// The letter of a control word: its low six bits + 64.
constexpr int control_letter_of(std::int32_t word) {
  return (word & 63) + 64;
}
// The value of a control word.
constexpr int control_value_of(std::int32_t word) {
  return word >> 8;
}

// ---- The device feature words ----
// At '@' a driver answers three feature words in device parameter words 3-5: its storage class, a
// second word and its capability word, kept in the device entry. Storage class 0: pictures are
// never stored for the device; 1: every picture is (the buffer driver); 2, 3 or more: only while
// pictures are retained, and class 2 devices also keep the picture themselves; 4: redrawn from the
// display file.

// The feature word a bit belongs to.
enum class FeatureWord { Second, Capability };

// One bit (or bit field) the core tests, by its value in the word.
struct FeatureBit {
  FeatureWord word;
  std::int32_t value;
  std::string_view meaning;
};

inline constexpr std::int32_t kOwnColourTable = 1;      // capability word
inline constexpr std::int32_t kDrawsStrokeText = 2;     // capability word
inline constexpr std::int32_t kPatternPlaneFill = 4;    // capability word
inline constexpr std::int32_t kFillsPatterns = 8;       // capability word
inline constexpr std::int32_t kHatchesItself = 16;      // capability word
inline constexpr std::int32_t kPrefersPatterns = 32;    // capability word
inline constexpr std::int32_t kCountAField = 0x780;     // capability word, bits 7-10
inline constexpr std::int32_t kCountBField = 0x7800;    // capability word, bits 11-14
inline constexpr std::int32_t kSelectiveErase = 32;     // second word
inline constexpr std::int32_t kMeasuresText = 256;      // second word

// Every bit of the feature words that the core tests.
inline constexpr std::array<FeatureBit, 10> kFeatureBits = {{
    {FeatureWord::Capability, kOwnColourTable,
     "own colour table: colour indexes and table entries go out as colour orders, no colour at picture begin"},
    {FeatureWord::Capability, kDrawsStrokeText,
     "draws stroke text itself from a character matrix; with 4 and 8 a library pattern fill can be drawn"},
    {FeatureWord::Capability, kPatternPlaneFill, "with 2 a library pattern fill in the polygon's plane can be drawn"},
    {FeatureWord::Capability, kFillsPatterns, "fills patterns itself, up to its highest pattern type"},
    {FeatureWord::Capability, kHatchesItself, "hatches itself, up to its highest hatch type"},
    {FeatureWord::Capability, kPrefersPatterns, "automatic fill mode fills with patterns, not hatches"},
    {FeatureWord::Capability, kCountAField, "count A - 2 (a field of 0 or 15 makes count A 127)"},
    {FeatureWord::Capability, kCountBField, "count B - 2 (a field of 0 or 15 makes count B 127)"},
    {FeatureWord::Second, kSelectiveErase, "erases one stored picture itself (selective erase)"},
    {FeatureWord::Second, kMeasuresText, "measures its own text ('J')"},
}};

// A count of the capability word: the field + 2, where a field of 0 or 15 gives 127.
constexpr int feature_count(std::int32_t capability, std::int32_t field) {
  const int shift = field == kCountAField ? 7 : 11;
  const int count = ((capability & field) >> shift) + 2;
  return count == 2 || count == 17 ? 127 : count;
}

}  // namespace korval
