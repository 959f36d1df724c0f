// Numbers read from text.
//
// One reader for every place that turns a typed or stored text into a number
// (command-line options, settings values, command words): optional white
// space, an optional sign, digits with an optional decimal point, an optional
// exponent with E, e, D or d, and nothing after the number but white space.
// The value must be finite in double precision.
#pragma once

#include <string_view>

namespace korval {

// Status of read_real: the number was read.
inline constexpr int kNumOk = 0;
// Status of read_real: the text holds no digit at all.
inline constexpr int kNumNoDigit = -3;
// Status of read_real: the text is no number (the I/O status "INPUT CONVERSION ERROR").
inline constexpr int kNumBadNumber = 64;

// Reads text as a real number into value. Returns kNumOk, kNumNoDigit or
// kNumBadNumber; value is 0 unless the number was read.
int read_real(std::string_view text, double& value);

// True when value is a whole number.
bool is_whole(double value);

}  // namespace korval
