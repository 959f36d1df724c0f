// Fortran-style formatting of numbers.
//
// The files and listings of the system write numbers with the edit
// descriptors of formatted output: Iw, Fw.d, Ew.d and Dw.d (with an optional
// scale factor kP, as in 1PE12.5), Gw.d and 1PGw.d. A value that does not fit
// its field is written as w stars, as formatted output does. This is the one
// engine for all of them; format_real also takes a whole format text such as
// "(F10.3)" or "(1PE14.6)".
#pragma once

#include <string>
#include <string_view>

namespace korval::fortfmt {

// Iw: the integer right-justified in w columns; w stars when it does not fit.
std::string format_I(long long value, int w);

// Fw.d: fixed point with d decimals, right-justified in w columns.
std::string format_F(double value, int w, int d);

// kPEw.d (letter 'E') or kPDw.d (letter 'D'): exponent form with scale factor k.
// exp_digits 0 takes the usual two exponent digits (three when needed, the
// letter then dropped); a positive exp_digits is the Ee form.
std::string format_E(double value, int w, int d, int scale = 0, char letter = 'E', int exp_digits = 0);

// kPGw.d: fixed form when the value's magnitude suits d significant digits,
// else exponent form with the scale factor.
std::string format_G(double value, int w, int d, int scale = 0);

// Formats value by a format text in parentheses holding one real edit
// descriptor, such as "(F10.3)", "(1PE12.5)", "(G14.6)" or "(1PD16.8)".
// Returns false, leaving out empty, when the format is not understood.
bool format_real(std::string_view format, double value, std::string& out);

}  // namespace korval::fortfmt
