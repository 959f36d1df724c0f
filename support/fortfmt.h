// Fortran-style formatting of numbers.
//
// The files and listings of the system write numbers with the edit
// descriptors of formatted output: Iw, Fw.d, Ew.d and Dw.d (with an optional
// scale factor kP, as in 1PE12.5), Gw.d and 1PGw.d. A value that does not fit
// its field is written as w stars, as formatted output does. This is the one
// engine for all of them; format_real also takes a whole format text such as
// "(F10.3)" or "(1PE14.6)".
//
// Common rules of the real forms:
// - Digits are correctly rounded from the binary value (an exact tie goes to
//   the even digit).
// - A leading "0" before the decimal point is written unless the field is
//   too narrow for it: F5.3 of 0.5 gives "0.500", F4.3 gives ".500".
// - The sign of a negative value is kept when it rounds to zero: F5.2 of
//   -0.001 and of -0.0 give "-0.00".
// - NaN is written "NaN", an infinity "Infinity" or, when that is too wide,
//   "Inf" (with a leading "-" when negative), right-justified; w stars when
//   even the short form does not fit.
// - A width w of 0 or less gives an empty text; a negative d, or a scale
//   factor outside what the form allows, gives w stars.
#pragma once

#include <string>
#include <string_view>

namespace korval::fortfmt {

// Iw: the integer right-justified in w columns; w stars when it does not fit.
std::string format_I(long long value, int w);

// Fw.d: fixed point with d decimals, right-justified in w columns.
std::string format_F(double value, int w, int d);

// kPEw.d (letter 'E') or kPDw.d (letter 'D'): exponent form with scale factor k.
// k <= 0 (allowed when k > -d) gives "0." with -k zeros and d + k significant
// digits (0.31416E+01); k > 0 (allowed when k < d + 2) gives k digits before
// the point and d - k + 1 after it (1P: 3.1416E+00).
// exp_digits 0 takes the usual two exponent digits (three when needed, the
// letter then dropped: 0.1+100); a positive exp_digits is the Ee form.
std::string format_E(double value, int w, int d, int scale = 0, char letter = 'E', int exp_digits = 0);

// kPGw.d: with N the magnitude rounded to d significant digits and
// 10**(s-1) <= N < 10**s, the fixed form F(w-4).(d-s) followed by 4 blanks
// when 0 <= s <= d (zero too, as F(w-4).(d-1)); the scale factor does not
// apply there. Otherwise kPEw.d. Gw.0 is kPEw.0.
std::string format_G(double value, int w, int d, int scale = 0);

// Formats value by a format text in parentheses holding one real edit
// descriptor, such as "(F10.3)", "(1PE12.5)", "(G14.6)", "(1PD16.8)" or
// "(E12.5E3)". Blanks are ignored and letters may be lower case; a comma may
// follow the scale factor ("(1P,E12.5)"). F takes no scale factor other than
// 0P; w and d are at most 999. Returns false, leaving out empty, when the
// format is not understood.
bool format_real(std::string_view format, double value, std::string& out);

}  // namespace korval::fortfmt
