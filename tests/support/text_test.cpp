#include "support/text.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "support/fixtext.h"
#include "support/numtext.h"

using namespace korval;

TEST(TextEdit, Options) {
  struct Case {
    const char* text;
    const char* option;
    const char* expected;
    int length;
  } cases[] = {
      {"  ab cd  ", "Initial", "  Ab Cd  ", 7},
      {"mIxED wORDS", "INITIAL", "Mixed Words", 11},
      {"  ab cd  ", "Upper", "  AB CD  ", 7},
      {"AbC dE", "lower", "abc de", 6},
      {"  ab cd  ", "LEft", "ab cd    ", 5},
      {"  ab cd  ", "R", "    ab cd", 9},
      {" ab    ", "Centre", "  ab   ", 4},
      {"  ab cd ef ", "+H", "  ab-cd-ef ", 10},
      {" -ab-cd  ", "-h", "  ab cd  ", 7},
      {"a\tb\t ", "-Tab", "a b  ", 3},
      {"A-B_C.D", "x:-.", "AB_CD  ", 5},
      {"A-B C", "X: -", "ABC  ", 3},
      {"  ab ", "Q", "  ab ", 4},  // unknown option: no change
      {"", "C", "", 0},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(TXTEDT(text, c.option), c.length) << c.option << " on [" << c.text << "]";
    EXPECT_EQ(text, c.expected) << c.option << " on [" << c.text << "]";
  }
}

TEST(TextLength, TrimmedAndFirst) {
  EXPECT_EQ(LENTXT(""), 0);
  EXPECT_EQ(LENTXT("   "), 0);
  const std::string padded("\0 AB\0 ", 6);
  EXPECT_EQ(LENTXT(padded), 4);
  EXPECT_EQ(FSTCHR(padded), 3);
  EXPECT_EQ(FSTCHR("   "), 4);
  EXPECT_EQ(FSTCHR(""), 1);
}

TEST(TextPut, BuildsTableColumns) {
  std::string line(20, 'x');
  int column = 1;
  TXTPUT(line, column, "NODE", 6, 2);
  EXPECT_EQ(line, "NODE                ");
  EXPECT_EQ(column, 9);
  TXTPUT(line, column, "LONGITEM", 4, 1);  // runs past its width until the next item
  EXPECT_EQ(column, 14);
  TXTPUT(line, column, "Z", 4, 10);
  EXPECT_EQ(line, "NODE    LONGIZ      ");
  EXPECT_EQ(column, 28);
  TXTPUT(line, column, "LOST", 4, 0);  // outside the line: nothing written
  EXPECT_EQ(line, "NODE    LONGIZ      ");
  EXPECT_EQ(column, 32);
}

TEST(TextWordFind, ExactAbbreviatedAmbiguous) {
  const std::vector<std::string> list = {"SET-COLOUR  ", "SET-COMMAND ", "SET         ", "PRINT       ",
                                         "PRINT       "};
  struct Case {
    const char* word;
    int result;
  } cases[] = {
      {"SET-C", -2},      {"SET-COL", 1}, {"set-command", 2}, {"SET", 3},  // exact beats abbreviations
      {"S-C", -2},        {"S-COM", 2},   {"PRINT   ", 4},    {"PR", -2},  // duplicates count twice
      {"SET-COLOURS", 0}, {"XYZ", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(WRDFND(c.word, list), c.result) << c.word;
  const std::vector<std::string> one = {"ALPHA", "BETA"};
  EXPECT_EQ(WRDFND("b", one), 2);
  EXPECT_EQ(WRDFND("A", {}), 0);
}

TEST(TextQuote, QuotesOnlyWhenNeeded) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"it's ok   ", "'it''s ok'"}, {"NOBLANK", "NOBLANK"}, {"it's", "it's"},
      {"'a b'", "'a b'"},           {"  lead", "'  lead'"}, {"   ", ""},
  };
  for (const Case& c : cases) {
    std::string result(16, '#');
    QUOTXT(c.text, result);
    EXPECT_EQ(result, fixtext::pad(c.expected, 16)) << c.text;
  }
  std::string narrow(5, '#');
  QUOTXT("a b c d", narrow);
  EXPECT_EQ(narrow, "'a b ");
}

TEST(TextIntToText, Justifications) {
  struct Case {
    int value;
    const char* justification;
    std::size_t width;
    const char* expected;
    int length;
  } cases[] = {
      {-42, "Z", 6, "-00042", 6},
      {42, "z", 6, "000042", 6},
      {0, "Z", 3, "000", 3},
      {-5, "Z", 2, "-5", 2},
      {-42, "L", 6, "-42   ", 3},
      {-42, "", 6, "-42   ", 3},
      {42, "R", 6, "    42", 2},
      {42, "C", 6, "  42  ", 2},
      {123, "c", 6, " 123  ", 3},
      {1234567, "R", 6, "******", 6},
      {-10, "Z", 2, "**", 2},
      {7, "L", 0, "", 0},
      {INT_MIN, "R", 11, "-2147483648", 11},
      {INT_MIN, "Z", 12, "-02147483648", 12},
  };
  for (const Case& c : cases) {
    std::string result(c.width, '#');
    EXPECT_EQ(INTTXT(c.value, c.justification, result), c.length) << c.value << " " << c.justification;
    EXPECT_EQ(result, c.expected) << c.value << " " << c.justification;
  }
}

TEST(TextPack, CharactersAndIntegers) {
  EXPECT_EQ(CHRINT("ABCD"), 0x41424344);
  EXPECT_EQ(CHRINT("ABCDEF"), 0x41424344);
  EXPECT_EQ(CHRINT("AB"), 0x41422020);
  const std::string high("\xff\x01zq", 4);
  std::int32_t packed = CHRINT(high);
  EXPECT_LT(packed, 0);
  std::string text(6, '#');
  INTCHR(packed, text);
  EXPECT_EQ(text, high + "  ");
  std::string two(2, '#');
  INTCHR(0x41424344, two);
  EXPECT_EQ(two, "AB");
}

TEST(TextHash, GroupsRotatedAndCombined) {
  // Group 2 rotated left by one bit.
  EXPECT_EQ(static_cast<std::uint32_t>(HSHNAM("ABCDEFGH")), 0x41424344u ^ std::rotl(0x45464748u, 1));
  EXPECT_EQ(HSHNAM("NODE-set-1"), HSHNAM("node-SET-1"));
  EXPECT_EQ(HSHNAM("ABCDE"), HSHNAM("ABCDE   "));  // the last group is blank-padded
  EXPECT_NE(HSHNAM("ABCD"), HSHNAM("ABCD    "));
  EXPECT_EQ(HSHNAM(""), 0);
  // Group 33 is rotated like group 1, so equal first and 33rd groups cancel.
  const std::string middle(31 * 4, 'Q');
  EXPECT_EQ(HSHNAM("ABCD" + middle + "ABCD"), HSHNAM("WXYZ" + middle + "WXYZ"));
}

TEST(TextWildcard, Compare) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"ABBCDE", "A*C&E", true},
      {"ACE", "A*C&E", false},
      {"abc", "ABC", false},
      {"", "*", true},
      {"", "", true},
      {"", "&", false},
      {"A", "", false},
      {"ABC", "*", true},
      {"ABC", "A*", true},
      {"ABC", "*C", true},
      {"ABC", "*B", false},
      {"BAA", "*A", true},
      {"AXBXC", "A*B*C", true},
      {"AXBXD", "A*B*C", false},
      {"ABC   ", "A&C  ", true},
      {"MISSISSIPPI", "M*ISS*PI", true},
      {"AB", "A**B*", true},
      {"ABC", "&&&&", false},
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "*A*A*A*A*A*A*A*A*A*A*B", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WLDCMP(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

TEST(TextWildcard, Substitute) {
  struct Case {
    const char* name;
    const char* pattern;
    const char* templ;
    const char* expected;
    int status;
  } cases[] = {
      {"NODE.DAT", "*.DAT", "*.BAK", "NODE.BAK", 0},
      {"AB_CD", "*_*", "*.*", "AB.CD", 0},
      {"A.B.C", "*.*", "*X*", "AXB.C", 0},  // the first '*' takes as little as it can
      {"BAA", "*A", "*", "BA", 0},
      {"ABC", "A&C", "X&Y", "XBY", 0},
      {"ABC", "A*", "&&9", "AB9", 0},
      {"AB", "*", "&&&X", "AB X", 0},
      {"ABC", "*", "", "", 0},
      {"ABC", "X*", "*", "", 1},
      {"ABC", "*", "*x", "", 2},
      {"ABC", "*", "A-*", "", 2},
      {"ABC", "*", "**", "", 3},
      {"ABC", "ABC", "*", "", 3},
  };
  for (const Case& c : cases) {
    std::string result(10, '#');
    int status = -99;
    WLDSUB(c.name, c.pattern, c.templ, result, status);
    EXPECT_EQ(status, c.status) << c.name << " " << c.pattern << " " << c.templ;
    EXPECT_EQ(result, fixtext::pad(c.expected, 10)) << c.name << " " << c.pattern << " " << c.templ;
  }
}

TEST(TextToInteger, StatusesAndClamping) {
  struct Case {
    const char* text;
    int value;
    int status;
  } cases[] = {
      {"42", 42, 0},
      {" -17 ", -17, 0},
      {"2.0", 2, 0},
      {"2.5", 2, -2},
      {"-2.5", -2, -2},
      {"0.5", 0, -2},
      {"2147483647", 2147483647, 0},
      {"-2147483647", -2147483647, 0},
      {"2147483648", 2147483647, -1},
      {"-2147483648", -2147483647, -1},
      {"1E300", 2147483647, -1},
      {"-1D300", -2147483647, -1},
      {"ABC", 0, kNumNoDigit},
      {"", 0, kNumNoDigit},
      {"1.5X", 0, kNumBadNumber},
  };
  for (const Case& c : cases) {
    int status = 99;
    EXPECT_EQ(TXTINT(c.text, status), c.value) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
  }
}

TEST(TextReal, PrettyAndFormatted) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    const char* justification;
    const char* style;
    int digits;
    std::size_t width;
    const char* expected;
    int length;
  } cases[] = {
      {1.0, "Left", "Pretty", 0, 30, "1.0", 3},
      {3.14159, "Left", "Pretty", 0, 30, "3.14159", 7},
      {3.14159, "Left", "Pretty", 3, 30, "3.14", 4},
      {-2.5, "Left", "P", 0, 30, "-2.5", 4},
      {0.1, "Left", "P", 0, 30, "0.1", 3},
      {0.05, "Left", "P", 0, 30, "0.5E-01", 7},
      {1e10, "Left", "P", 0, 30, "0.1E+11", 7},
      {1e10, "Left", "P", 35, 30, "10000000000.0", 13},  // within 10**d: fixed form
      {1e-38, "Left", "P", 0, 30, "0.1E-37", 7},
      {3.4028235e38, "Left", "P", 0, 30, "0.340282E+39", 12},
      {1e100, "Left", "P", 0, 30, "0.1+101", 7},
      {0.0, "Left", "P", 0, 30, "0.0", 3},
      {-0.0, "Left", "P", 0, 30, "-0.0", 4},
      {123456.0, "Left", "P", 0, 30, "123456.", 7},
      {2.0 / 3.0, "Left", "P", 10, 30, "0.6666666667", 12},
      {nan, "Left", "P", 0, 30, "NaN", 3},
      {1.23456789e10, "Left", "P", 0, 10, "0.1235E+11", 10},  // fewer digits to fit the field
      {1.0, "Left", "P", 0, 2, "1.", 2},
      {1.0, "Left", "P", 0, 1, "*", 1},
      {1.0, "R", "P", 0, 8, "     1.0", 8},
      {1.0, "C", "P", 0, 8, "  1.0   ", 5},
      {3.14159, "Left", "(F10.3)", 0, 12, "3.142", 5},
      {3.14159, "R", "(1PE12.5)", 0, 12, " 3.14159E+00", 12},
      {1e10, "Left", "(F6.2)", 0, 12, "************", 12},
      {1.0, "Left", "(F10.3)", 0, 3, "***", 3},
      {1.0, "Left", "(Q5)", 0, 4, "****", 4},
      {1.0, "Left", "Xyz", 0, 4, "", 0},
      {1.0, "Left", "", 0, 4, "", 0},
  };
  for (const Case& c : cases) {
    std::string result(c.width, '#');
    EXPECT_EQ(REATXT(c.value, c.justification, c.style, c.digits, result), c.length)
        << c.value << " " << c.style;
    EXPECT_EQ(result, fixtext::pad(c.expected, c.width)) << c.value << " " << c.style;
  }
}

TEST(TextAbbreviate, CutsLongestWordsFirst) {
  struct Case {
    const char* text;
    int length;
    const char* expected;
  } cases[] = {
      {"SUPERELEMENT ASSEMBLY", 17, "SUPERELE ASSEMBLY"},
      {"SUPERELEMENT ASSEMBLY", 13, "SUPERE ASSEMB"},
      {"ABCDEFGH-IJKLMNOP", 14, "ABCDEFG-IJKLMN"},  // the later word loses the odd character
      {"ABCDEFGHIJ ABCDEFGH ABCDEF", 18, "ABCDEF ABCDE ABCDE"},
      {"NODE--NUMBERING  SCHEME", 20, "NODE--NUMBER  SCHEME"},
      {"A BC DEFGHIJ", 10, "A BC DEFGH"},
      {"  ABCDEFGH", 8, "  ABCDEF"},
      {"ABCDEF GHIJKL", 5, "ABCD GHIJ"},  // never below 4: stays longer
      {"ABCDEFGH IJ", -3, "ABCD IJ"},
      {"SHORT TEXT", 20, "SHORT TEXT"},
      // Only the first 10 words are cut.
      {"ABCDEFGH B C D E F G H I J KLMNOPQR", 31, "ABCD B C D E F G H I J KLMNOPQR"},
      {"ABCDEFGH B C D E F G H I J KLMNOPQR", 20, "ABCD B C D E F G H I J KLMNOPQR"},
  };
  for (const Case& c : cases) {
    std::string text = fixtext::pad(c.text, 40);
    ABRTXT(text, c.length);
    EXPECT_EQ(text, fixtext::pad(c.expected, 40)) << c.text << " to " << c.length;
  }
}
