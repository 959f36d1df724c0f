// The library's message texts: messages 001 to 107 as the library's message
// table words them, one to four lines each. Not every number is used: 028,
// 029, 043, 048, 049, 055-060, 070, 077-089 and 097-099 have no text. An error
// code names its message by its tens (error 133 is message 013); the drivers
// answer codes of the same form at 'C'. Message 066 runs on into the lines of
// 067, as the table has them.
#pragma once

#include <span>
#include <string_view>

namespace korval {

// The highest message number.
inline constexpr int kLastKolpMessage = 107;

// The lines of message number (1-107); empty for a number without a text.
std::span<const std::string_view> kolp_message(int number);

}  // namespace korval
