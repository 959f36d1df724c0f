/*
 * Feeds small literal inputs to three sets of text helpers: blank-padded fields, number reading
 * and abbreviated keywords. The tests share no state, and the tables spell out accepted and
 * refused inputs side by side.
 */
#include "support/fixtext.h"
#include "support/numtext.h"
#include "support/wordmatch.h"

#include <gtest/gtest.h>

#include <string>

using namespace korval;

TEST(FixText, TrimCountsBlanksAndNulsAsPadding) {
  EXPECT_EQ(fixtext::trimmed_length(""), 0u);
  EXPECT_EQ(fixtext::trimmed_length("   "), 0u);
  // The explicit length keeps the nuls inside the string; without it the literal would end at the
  // first one.
  EXPECT_EQ(fixtext::trimmed_length(std::string("AB \0 \0", 6)), 2u);
  EXPECT_EQ(fixtext::trimmed_length("  AB"), 4u);  // leading blanks stay
  EXPECT_EQ(fixtext::strip(std::string("  A B \0", 7)), "A B");
  EXPECT_TRUE(fixtext::is_blank(std::string("\0 ", 2)));
  // Lines bound for a window also lose trailing tabs and line ends, but keep inner ones.
  EXPECT_EQ(fixtext::trim_space(std::string("A\tB \t\r\n\0\v\f", 11)), "A\tB");
  EXPECT_EQ(fixtext::trim_space(" \r\n"), "");
  EXPECT_EQ(fixtext::trim(std::string("A\t", 2)), "A\t");  // a field keeps its tab
}

// put and put_at keep the field's size and return true when something other than trailing blanks
// is lost. At offset 8 of ten characters "123" leaves "12"; at offset 20 nothing is written, which
// also counts as a cut.
TEST(FixText, PutKeepsWidthAndReportsCut) {
  std::string field(5, 'x');
  EXPECT_FALSE(fixtext::put(field, "AB"));
  EXPECT_EQ(field, "AB   ");
  EXPECT_TRUE(fixtext::put(field, "ABCDEFG"));
  EXPECT_EQ(field, "ABCDE");
  EXPECT_FALSE(fixtext::put(field, "ABCDE   "));  // only trailing blanks lost: not a cut
  EXPECT_EQ(field.size(), 5u);

  std::string line = "..........";
  EXPECT_FALSE(fixtext::put_at(line, 3, "XY"));
  EXPECT_EQ(line, "...XY.....");
  EXPECT_TRUE(fixtext::put_at(line, 8, "123"));
  EXPECT_EQ(line, "...XY...12");
  EXPECT_TRUE(fixtext::put_at(line, 20, "Q"));
  EXPECT_EQ(line, "...XY...12");
}

TEST(FixText, PadAndCase) {
  EXPECT_EQ(fixtext::pad("ABC", 5), "ABC  ");
  EXPECT_EQ(fixtext::pad("ABCDEF", 3), "ABC");
  // A byte outside ASCII stays as it is.
  EXPECT_EQ(fixtext::upper("aZ-\xe9q"), "AZ-\xe9Q");
  EXPECT_EQ(fixtext::lower("AbC1"), "abc1");
  EXPECT_TRUE(fixtext::iequal("Plot-Format", "PLOT-FORMAT"));
  EXPECT_FALSE(fixtext::iequal("PLOT", "PLOTS"));
}

// Text holding no digit gives kNumNoDigit; "x1" and "E5" hold one, so they are bad numbers. D
// works as an exponent letter, and v starts at 99 to show that a failure sets it to 0.
TEST(NumText, ReadReal) {
  struct Case {
    const char* text;
    int status;
    double value;
  } cases[] = {
      {"1", kNumOk, 1.0},
      {"  -2.5  ", kNumOk, -2.5},
      {"+.5", kNumOk, 0.5},
      {"1D-1", kNumOk, 0.1},
      {"1.0E2", kNumOk, 100.0},
      {"3.d0", kNumOk, 3.0},
      {"abc", kNumNoDigit, 0.0},
      {"", kNumNoDigit, 0.0},
      {"1.5x", kNumBadNumber, 0.0},
      {"1 2", kNumBadNumber, 0.0},
      {"E5", kNumBadNumber, 0.0},
      {"1E", kNumBadNumber, 0.0},
      {"1E999", kNumBadNumber, 0.0},
      {"--1", kNumBadNumber, 0.0},
      {"x1", kNumBadNumber, 0.0},
  };
  for (const Case& c : cases) {
    double v = 99.0;
    EXPECT_EQ(read_real(c.text, v), c.status) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  EXPECT_TRUE(is_whole(100.0));
  EXPECT_FALSE(is_whole(1.5));
}

// A hyphen in the word jumps to the next part of the entry: P-P-S takes the first letters of PLOT,
// PAGE and SIZE. The third argument of match_word switches this jump off, and the fourth decides
// whether the word may start with a hyphen.
TEST(WordMatch, ExactAbbreviationAndHyphenSkip) {
  struct Case {
    const char* word;
    const char* entry;
    WordMatch expect;
  } cases[] = {
      {"plot-format", "PLOT-FORMAT", WordMatch::Exact},
      {"PLOT-F", "PLOT-FORMAT", WordMatch::Abbreviation},
      {"P-P-S", "PLOT-PAGE-SIZE", WordMatch::Abbreviation},
      {"P-S", "PLOT-PAGE-SIZE", WordMatch::None},  // S is no first letter of PAGE
      {"SET-COL", "SET-COLOUR", WordMatch::Abbreviation},
      {"SET-C", "SET-COMMAND", WordMatch::Abbreviation},
      {"PLOTX", "PLOT", WordMatch::None},
      {"X", "PLOT", WordMatch::None},
      {"P-", "PLOT", WordMatch::None},  // no hyphen in the entry to skip to
  };
  for (const Case& c : cases) EXPECT_EQ(match_word(c.word, c.entry), c.expect) << c.word << " " << c.entry;
  EXPECT_EQ(match_word("P-P", "PLOT-PAGE", false), WordMatch::None);
  EXPECT_EQ(match_word("-P", "X-P", true, false), WordMatch::None);
  EXPECT_EQ(match_word("-P", "X-P", true, true), WordMatch::Abbreviation);
}
