/*
 * Turns the character codes DateTimeText returns into a string, falls back to a fixed text when
 * there are none, and overlays the result on the caller's string without resizing it.
 */
#include "graphics/core/systxt.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "graphics/core/drvsupport.h"

namespace korval {

namespace {

constexpr std::string_view kCreator = "TAVEX(KOLP-F)";
constexpr std::string_view kUnknown = "?";

}  // namespace

void SYSTXT(int item, std::string& text, int capacity, int& length) {
  std::array<std::int32_t, 24> words{};
  int count = 0;
  DateTimeText(item, words, count);
  std::string found;
  for (int i = 0; i < count; ++i) found += static_cast<char>(words[static_cast<std::size_t>(i)]);
  if (found.empty() && item == 1) found = kCreator;
  if (found.empty()) found = kUnknown;
  // A negative capacity is raised to 0 before the cast, which would otherwise wrap it to a huge
  // size and lift the limit.
  const std::size_t room = std::min(text.size(), static_cast<std::size_t>(std::max(capacity, 0)));
  const std::size_t n = std::min(found.size(), room);
  text.replace(0, n, found, 0, n);
  length = static_cast<int>(n);
}

}  // namespace korval
