/*
 * Compares formatted numbers character by character with the fixed-width output of Fortran edit
 * descriptors. format_real takes a format text, while format_I, format_F, format_E and format_G
 * take width and digits as arguments; the tests use both ways in. A number that does not fit fills
 * its field with stars and still counts as formatted, whereas a format text that is not understood
 * makes format_real return false and empties the output.
 */
#include "support/fortfmt.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace korval;

namespace {

// A double near the largest float: eight decimals give 3.40282350, the decimal typed here, not the
// float's own 3.40282347.
constexpr double kFloatMax = 3.4028235e38;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct FormatCase {
  const char* format;
  double value;
  const char* expected;
};

}  // namespace

// The sign needs a column of its own, so -42 fits 3 but not 2. The lowest long long has no
// positive counterpart in its type, which makes plain negation overflow; a width of 0 gives an
// empty text.
TEST(Fortfmt, IntegerRightJustifiedOrStars) {
  EXPECT_EQ(fortfmt::format_I(42, 5), "   42");
  EXPECT_EQ(fortfmt::format_I(-42, 3), "-42");
  EXPECT_EQ(fortfmt::format_I(-42, 2), "**");
  EXPECT_EQ(fortfmt::format_I(0, 1), "0");
  EXPECT_EQ(fortfmt::format_I(std::numeric_limits<long long>::min(), 20), "-9223372036854775808");
  EXPECT_EQ(fortfmt::format_I(7, 0), "");
}

// Every real form, through the format texts that callers pass.
TEST(Fortfmt, FormatTable) {
  // In the E form the scale factor k moves the point and lowers the exponent to match, so the
  // value stays the same: 3.14159 prints as 0.31416E+01 with 0P, 3.14159E+00 with 1P and
  // 31.4159E-01 with 2P. The G form prints values from 0.1 up to 10**d as fixed point in w - 4
  // columns and adds four blanks; for G14.6, 1.0 becomes an F10.5 field and the blanks. Other
  // nonzero values use the E form.
  const FormatCase cases[] = {
      // Fixed point.
      {"(F10.3)", 1.0, "     1.000"},
      {"(F10.3)", 3.14159, "     3.142"},
      {"(F10.3)", 0.05, "     0.050"},
      {"(F10.3)", -2.5, "    -2.500"},
      {"(F15.1)", 1e10, "  10000000000.0"},
      {"(F10.3)", 1e10, "**********"},
      {"(F10.3)", 1e-38, "     0.000"},
      {"(F10.3)", kFloatMax, "**********"},
      {"(F4.3)", 0.5, ".500"},  // optional zero dropped only when narrow
      {"(F5.3)", 0.5, "0.500"},
      {"(F5.3)", -0.5, "-.500"},
      {"(F4.3)", -0.5, "****"},
      {"(F5.2)", -0.001, "-0.00"},  // sign kept when rounding to zero
      {"(F5.2)", -0.0, "-0.00"},
      {"(F5.2)", 0.0, " 0.00"},
      {"(F3.0)", 2.7, " 3."},
      {"(F2.0)", 0.4, "0."},
      {"(F1.0)", 0.4, "*"},         // the zero is the only digit: not optional
      {"(F6.2)", 9.995, "  9.99"},  // 9.995 is below the tie in binary
      {"(F6.2)", 9.9951, " 10.00"},
      {"(F4.1)", 0.25, " 0.2"},  // exact binary ties go to the even digit
      {"(F4.1)", 0.75, " 0.8"},
      // Exponent form, 0P and other scale factors.
      {"(E12.5)", 3.14159, " 0.31416E+01"},
      {"(E12.5)", 1.0, " 0.10000E+01"},
      {"(E12.5)", 0.05, " 0.50000E-01"},
      {"(E12.5)", 1e10, " 0.10000E+11"},
      {"(E12.5)", 0.0, " 0.00000E+00"},
      {"(E12.5)", -0.0, "-0.00000E+00"},
      {"(E12.5)", 1e-38, " 0.10000E-37"},
      {"(E12.5)", kFloatMax, " 0.34028E+39"},
      {"(E12.5)", -kFloatMax, "-0.34028E+39"},
      {"(E11.5)", -1.0, "-.10000E+01"},
      {"(E10.5)", -1.0, "**********"},
      {"(E12.5)", 1e100, " 0.10000+101"},  // three-digit exponent drops the letter
      {"(E12.5)", 1e-99, " 0.10000E-98"},
      {"(E12.5)", 1e-101, " 0.10000-100"},
      {"(E12.5)", 9.999996, " 0.10000E+02"},  // rounding carries into the exponent
      {"(1PE12.5)", 3.14159, " 3.14159E+00"},
      {"(1PE12.4)", 3.14159, "  3.1416E+00"},
      {"(1PE12.5)", 1e10, " 1.00000E+10"},
      {"(1PE12.5)", 0.0, " 0.00000E+00"},
      {"(2PE12.5)", 3.14159, " 31.4159E-01"},
      {"(-1PE12.5)", 3.14159, " 0.03142E+02"},
      {"(1P,E12.5)", 3.14159, " 3.14159E+00"},
      {"(1pe12.5)", 3.14159, " 3.14159E+00"},
      {"( 1P E 12 . 5 )  ", 3.14159, " 3.14159E+00"},
      {"(6PE12.5)", 3.14159, " 314159.E-05"},
      {"(7PE12.5)", 3.14159, "************"},   // k must be below d + 2
      {"(-5PE12.5)", 3.14159, "************"},  // and above -d
      {"(E12.5E3)", 3.14159, "0.31416E+001"},
      {"(E12.5E1)", 1e10, "************"},
      {"(D12.5)", 3.14159, " 0.31416D+01"},
      {"(1PD16.8)", 3.14159, "  3.14159000D+00"},
      {"(1PD16.8)", kFloatMax, "  3.40282350D+38"},
      {"(D12.5)", 1e200, " 0.10000+201"},
      // General form.
      {"(G14.6)", 1.0, "   1.00000    "},
      {"(G14.6)", 3.14159, "   3.14159    "},
      {"(G14.6)", 0.05, "  0.500000E-01"},
      {"(G14.6)", 0.1, "  0.100000    "},
      {"(G14.6)", 0.0999999999, "  0.100000    "},  // range judged after rounding
      {"(G14.6)", 0.0999997, "  0.999997E-01"},     // below 0.1 - 0.5*10**(-d-1)
      {"(G14.6)", 123456.0, "   123456.    "},
      {"(G14.6)", 999999.7, "  0.100000E+07"},
      {"(G14.6)", 999999.5, "  0.100000E+07"},  // 10**d - 0.5 itself is no longer fixed
      {"(G14.6)", 1e10, "  0.100000E+11"},
      {"(G14.6)", 0.0, "   0.00000    "},
      {"(G14.6)", -0.0, "  -0.00000    "},
      {"(G14.6)", 1e-38, "  0.100000E-37"},
      {"(G14.6)", kFloatMax, "  0.340282E+39"},
      {"(G14.6)", -kFloatMax, " -0.340282E+39"},
      {"(G11.6)", -kFloatMax, "***********"},
      {"(G9.6)", -1.0, "*********"},             // the fixed part F5.5 overflows: the whole field
      {"(1PG14.6)", 3.14159, "   3.14159    "},  // no scaling in the fixed form
      {"(1PG14.6)", 1e10, "  1.000000E+10"},
      {"(G14.6)", 1e100, "  0.100000+101"},
  };
  for (const FormatCase& c : cases) {
    std::string out;
    ASSERT_TRUE(fortfmt::format_real(c.format, c.value, out)) << c.format;
    EXPECT_EQ(out, c.expected) << c.format << " of " << c.value;
  }
}

// Infinity is written in full when it fits with its sign, else as Inf: -Infinity needs nine
// columns, so a width of 8 gives -Inf, and a width of 3 gives stars.
TEST(Fortfmt, NaNAndInfinities) {
  EXPECT_EQ(fortfmt::format_F(kNaN, 6, 2), "   NaN");
  EXPECT_EQ(fortfmt::format_F(kNaN, 2, 0), "**");
  EXPECT_EQ(fortfmt::format_E(kInf, 12, 5), "    Infinity");
  EXPECT_EQ(fortfmt::format_E(-kInf, 12, 5), "   -Infinity");
  EXPECT_EQ(fortfmt::format_G(kInf, 7, 2), "    Inf");
  EXPECT_EQ(fortfmt::format_G(-kInf, 8, 2), "    -Inf");
  EXPECT_EQ(fortfmt::format_F(-kInf, 3, 0), "***");
}

TEST(Fortfmt, DirectCallsMatchFormats) {
  EXPECT_EQ(fortfmt::format_E(3.14159, 12, 5, 1, 'D'), " 3.14159D+00");
  EXPECT_EQ(fortfmt::format_G(3.14159, 14, 6, 1), "   3.14159    ");
  EXPECT_EQ(fortfmt::format_F(2.5, 0, 1), "");
  EXPECT_EQ(fortfmt::format_F(2.5, 5, -1), "*****");
  // d beyond what the width can hold is refused without generating digits.
  EXPECT_EQ(fortfmt::format_F(1.0, 4, 1000000), "****");
  EXPECT_EQ(fortfmt::format_E(1.0, 4, 1000000), "****");
  EXPECT_EQ(fortfmt::format_G(1.0, 4, 1000000), "****");
  // With d at the largest int, a sum such as d + 2 would overflow that type, so the limits on d
  // and k must hold without it.
  EXPECT_EQ(fortfmt::format_E(1.0, 12, std::numeric_limits<int>::max(), 1), "************");
  // The 309 digits, the point and two decimals take 312 columns, leaving 8 blanks in front. The
  // 10979 comes from the exact binary value, where a shortest decimal would go on with zeros.
  std::string huge = fortfmt::format_F(1e308, 320, 2);  // 309 digits, exact
  EXPECT_EQ(huge.substr(0, 30), "        1000000000000000010979");
  EXPECT_EQ(huge.substr(huge.size() - 4), "6.00");
}

// The list takes in missing parentheses or decimals, other letters, repeat counts, a zero width,
// widths and digits of 1000, and an exponent width on D or G. out starts as "old" to show that a
// refusal clears it.
TEST(Fortfmt, FormatsNotUnderstood) {
  const char* bad[] = {"",          "F10.3",     "(F10.3",     "(F10)",    "(I5)",      "(A10)",
                       "(1PF10.3)", "(2F10.3)",  "(F0.3)",     "(F10.3,)", "(D12.5E3)", "(G14.6E2)",
                       "(1E12.5)",  "(F1000.3)", "(F10.1000)", "(PE12.5)", "(F10.3X)",  "()"};
  for (const char* f : bad) {
    std::string out = "old";
    EXPECT_FALSE(fortfmt::format_real(f, 1.0, out)) << f;
    EXPECT_TRUE(out.empty()) << f;
  }
}
