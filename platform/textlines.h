// Bounded reading of text lines from a stream: the text files that the
// program reads through the standard streams (argument files, the settings
// file, initialisation files) never make a read keep or wait for more than a
// line of the length its reader takes.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace korval::platform {

// How a line read ended.
enum class LineRead {
  kLine,     // line holds the next line, without its line end (a carriage return before it dropped)
  kEnd,      // no more lines
  kTooLong,  // the line has more than max_chars characters: line holds its first max_chars; the
             // next read goes on after the line, unless it did not end within a fixed number of
             // bytes more (then the next read gives kEnd)
};

// Reads the next line of in, keeping at most max_chars characters. A last line without a line end
// counts as a line.
LineRead read_text_line(std::istream& in, std::string& line, std::size_t max_chars);

}  // namespace korval::platform
