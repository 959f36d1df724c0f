#include "platform/textlines.h"

#include <streambuf>

namespace korval::platform {

namespace {

// Bytes of the rest of an over-long line that are skipped at most to find its end.
constexpr std::size_t kSkipBytes = std::size_t{1} << 16;

using Traits = std::istream::traits_type;

bool is_end(Traits::int_type c) {
  return Traits::eq_int_type(c, Traits::eof());
}

}  // namespace

LineRead read_text_line(std::istream& in, std::string& line, std::size_t max_chars) {
  line.clear();
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr || !in.good()) return LineRead::kEnd;
  bool any = false;
  Traits::int_type c = 0;
  for (;;) {
    c = buffer->sbumpc();
    if (is_end(c) || Traits::to_char_type(c) == '\n') break;
    any = true;
    // One character more than is kept may be the carriage return of the line end.
    if (line.size() > max_chars) break;
    line.push_back(Traits::to_char_type(c));
  }
  if (is_end(c)) {
    in.setstate(std::ios::eofbit);
    if (!any) return LineRead::kEnd;
  }
  if (!is_end(c) && Traits::to_char_type(c) != '\n') {
    // Inside an over-long line: its rest is skipped, a bounded stretch; a line that does not end
    // there ends the reading.
    std::size_t skipped = 0;
    do {
      c = buffer->sbumpc();
    } while (!is_end(c) && Traits::to_char_type(c) != '\n' && ++skipped < kSkipBytes);
    if (is_end(c) || Traits::to_char_type(c) != '\n') in.setstate(std::ios::failbit);
  } else if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  if (line.size() > max_chars) {
    line.resize(max_chars);
    return LineRead::kTooLong;
  }
  return LineRead::kLine;
}

}  // namespace korval::platform
