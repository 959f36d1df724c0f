// Fixed-width, blank-padded texts.
//
// Files, listings and many routine interfaces keep texts as fields of a fixed
// width padded with blanks. Here a field is a std::string whose size() is its
// width: the helpers that write into a field never change its size, they blank
// it, copy in and cut at the width. Trailing NUL characters count as padding,
// like trailing blanks. Letter case is ASCII only (a-z and A-Z); every other
// byte passes unchanged. Every module uses these helpers for such texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korval::fixtext {

// Length of s without its trailing blanks and NUL characters.
std::size_t trimmed_length(std::string_view s);

// s without its trailing blanks and NUL characters.
std::string_view trim(std::string_view s);

// True for a blank or other white space (tab, line feed, carriage return, vertical tab, form feed).
bool is_space(char c);

// s without its trailing white space and NUL characters (a line bound for a window).
std::string_view trim_space(std::string_view s);

// s without its leading and trailing blanks and NUL characters.
std::string_view strip(std::string_view s);

// True when s holds only blanks and NULs (or nothing).
bool is_blank(std::string_view s);

// s cut or blank-padded to exactly width characters.
std::string pad(std::string_view s, std::size_t width);

// A field of width blanks.
inline std::string blanks(std::size_t width) {
  return std::string(width, ' ');
}

// Blanks the whole field, keeping its width.
void blank(std::string& field);

// Blanks the field and copies s into it from the start, cut at the field's
// width. Returns true when s (trimmed) did not fit and was cut.
bool put(std::string& field, std::string_view s);

// Copies s into the field from position pos (0-based), overwriting what is
// there and cutting at the field's end; the rest of the field is left alone.
// Returns true when s was cut.
bool put_at(std::string& field, std::size_t pos, std::string_view s);

// Upper case of one character (a-z only).
inline char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Lower case of one character (A-Z only).
inline char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// s with a-z turned to A-Z.
std::string upper(std::string_view s);

// Turns a-z to A-Z in place.
void upper_in_place(std::string& s);

// s with A-Z turned to a-z.
std::string lower(std::string_view s);

// True when a and b are equal without regard to letter case.
bool iequal(std::string_view a, std::string_view b);


}  // namespace korval::fixtext
