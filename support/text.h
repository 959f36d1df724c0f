// Text routines (KARVIN).
//
// Small routines on fixed-width, blank-padded texts: case and justification
// edits, trimmed lengths, word lookup with abbreviation, quoting, integer and
// real formatting, packing of characters into integers, a name hash, wildcard
// matching and substitution, and the shortening of a text by its words.
// Texts that a routine edits in place or writes into are fields in the sense
// of support/fixtext.h: their size() is their width and never changes.
// Positions are counted from 1. The module keeps no state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korval {

// Edits text in place by the option, read by its first two characters without
// regard to case: "UP" upper case, "LO" lower case, "LE" left-justify, "R..."
// right-justify, "C..." centre the trimmed text, "I..." initial capitals (the
// first character of each blank-separated word upper case, the other letters
// lower case), "+H" blanks to '-' and "-H" '-' to blanks between the first
// and the last non-blank character, "-T" tabs to blanks, "X:list" removes
// every character of the (trimmed) list, closing up. Returns the trimmed length.
int TXTEDT(std::string& text, std::string_view option);

// Length of text without trailing blanks and NULs (0 when empty).
int LENTXT(std::string_view text);

// Position of the first character that is neither blank nor NUL; size + 1 when none.
int FSTCHR(std::string_view text);

// Blanks line from column on, puts item there (cut at the line's end) and
// advances column by width + gap. A column outside the line writes nothing.
void TXTPUT(std::string& line, int& column, std::string_view item, int width, int gap);

// Looks word up in list without regard to case, both trimmed: the index
// (from 1) of the first exact match, else of the only entry the word
// abbreviates (match_word of support/wordmatch.h), else minus the number of
// entries it abbreviates (0 when none).
int WRDFND(std::string_view word, std::span<const std::string> list);

// Copies the trimmed text into result unchanged when it begins and ends with
// a single quote or holds no blank; otherwise puts it in single quotes with
// inner quotes doubled. The result is cut at its width.
void QUOTXT(std::string_view text, std::string& result);

// Writes value into the field result by the justification's first letter:
// 'C' centred, 'R' right-justified, 'Z' right-justified with leading zeros
// after the sign, anything else left-justified. Returns the number of
// characters of the number (sign and zeros included); when it does not fit,
// fills the field with '*' and returns its width.
int INTTXT(int value, std::string_view justification, std::string& result);

// The first four characters of text (blank-padded) as one integer, the first
// in the most significant byte.
std::int32_t CHRINT(std::string_view text);

// The four characters packed in value (most significant byte first) into the
// field text, blank-padded or cut at its width.
void INTCHR(std::int32_t value, std::string& text);

// Hash of name: groups of four characters (the last blank-padded), upper
// case, packed by CHRINT, group g rotated left by (g - 1) mod 32 bits, all
// combined by exclusive or. 0 for an empty name.
std::int32_t HSHNAM(std::string_view name);

// True when the trimmed text matches the trimmed pattern: '*' matches any run
// of characters (also none), '&' exactly one, other characters themselves
// with letter case kept.
bool WLDCMP(std::string_view text, std::string_view pattern);

// Formats value into the field result and returns the length used. The style
// is read by its first character: 'P' the general form with digits
// significant digits (6 when 0, at most 35), in at most min(24, width)
// characters with fewer digits when needed, tidied (an exponent "E+00"
// dropped, trailing zeros of the fraction dropped down to one digit, leading
// blanks removed); '(' the style is a format for fortfmt::format_real; any
// other style gives a blank result and 0. Justification by its first letter:
// 'C' centres, 'R' right-justifies, anything else left-justifies. When the
// value cannot be written the field is filled with '*' and its width returned.
int REATXT(double value, std::string_view justification, std::string_view style, int digits,
           std::string& result);

// Matches name against pattern ('*' and '&', as WLDCMP) and builds the field
// result from templ: the n-th '*' takes what the n-th '*' of the pattern
// matched (earlier ones as little as the match allows), '&' the name's
// character at the same position as the '&' in templ, upper-case letters,
// digits and '.' themselves. status 0 built; 1 no match; 2 another character
// in templ; 3 a '*' in templ without a counterpart in the pattern. The result
// is blank unless status is 0.
void WLDSUB(std::string_view name, std::string_view pattern, std::string_view templ, std::string& result,
            int& status);

// The number in text as an integer. status 0 good; -1 magnitude above
// 2147483647, which is returned with the sign; -2 not whole (the whole part
// is returned, cut toward zero); otherwise read_real's status of
// support/numtext.h (-3 no digit) with 0 returned.
int TXTINT(std::string_view text, int& status);

// Shortens the field text in place to at most length characters by cutting
// its first 10 words (separated by blanks or hyphens): the longest words are
// cut together to the next-longest length, never below 4 characters, until
// the text fits; the last cut is shared evenly (later words losing the odd
// characters). Separators stay; the freed end is blanked. The text stays
// longer than length when every word is down to 4 characters.
void ABRTXT(std::string& text, int length);

// Fills the version record of the text module: KARVIN, "Text handling routines", "2.5-02".
void VRSTXT(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

}  // namespace korval
