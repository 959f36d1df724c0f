#include "platform/textlines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace korval::platform;

namespace {

// Every line read from text with the limit, and how each read ended, up to the end.
std::vector<std::pair<LineRead, std::string>> all_lines(const std::string& text, std::size_t limit) {
  std::istringstream in(text);
  std::vector<std::pair<LineRead, std::string>> got;
  std::string line;
  for (int k = 0; k < 20; ++k) {
    LineRead r = read_text_line(in, line, limit);
    got.emplace_back(r, line);
    if (r == LineRead::kEnd) break;
  }
  return got;
}

TEST(TextLines, LongLinesAreErrorsAndReadingGoesOn) {
  using enum LineRead;
  EXPECT_EQ(all_lines("abc\r\nabcd\nabcdef\nx\r", 4),
            (std::vector<std::pair<LineRead, std::string>>{
                {kLine, "abc"}, {kLine, "abcd"}, {kTooLong, "abcd"}, {kLine, "x"}, {kEnd, ""}}));
  EXPECT_EQ(all_lines("", 4), (std::vector<std::pair<LineRead, std::string>>{{kEnd, ""}}));
  // A line that does not end within the bounded skip ends the reading.
  EXPECT_EQ(all_lines(std::string(200000, 'z') + "\nlater\n", 4),
            (std::vector<std::pair<LineRead, std::string>>{{kTooLong, "zzzz"}, {kEnd, ""}}));
  EXPECT_EQ(all_lines(std::string(1000, 'z') + "\nlate\n", 4),
            (std::vector<std::pair<LineRead, std::string>>{{kTooLong, "zzzz"}, {kLine, "late"}, {kEnd, ""}}));
}

}  // namespace
