// The numbered menus and prompts of the dialogue as the commands read them.
//
// A Menu fetches menu -number (KRVNXA) into the fields that command input
// shows and reads one alternative of it with NXTALT, followed by the abort
// test; read_integer and read_real do the same for integer and real prompts
// (KRVNXT, NXTINT, NXTREA). A '$' field in a menu title or a prompt is filled
// through the message buffer (filled).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korval {

// Field sizes of the menus the commands read.
inline constexpr int kMenuTitleWidth = 40;
inline constexpr int kMenuAlternativeWidth = 27;
inline constexpr int kMenuAlternatives = 11;

// Width of a prompt's text field.
inline constexpr int kPromptWidth = 60;

// One numbered menu with its alternatives and default (0 none).
struct Menu {
  std::string title;
  std::vector<std::string> alternatives;
  int count = 0;
  int default_index = 0;

  // capacity: the alternatives the menu's field holds (a menu with more stops in KRVNXA).
  explicit Menu(int number, int capacity = kMenuAlternatives);

  // The chosen alternative (0 when a number was given in its place, see INTON), or -1 when the
  // abort test ended the command.
  int read() const;

  // The alternative's name without its padding.
  std::string name(int choice) const;
};

// Reads an integer answer to prompt -number with no default; false when the command ended.
bool read_integer(int number, int& value);

// The text of prompt -number in a field of kPromptWidth characters.
std::string prompt_text(int number);

// A dialogue text with its '$' field filled with word, in a field of width characters: the text goes
// into the message buffer, the word into its field, and the filled line comes back out.
std::string filled(std::string_view text, std::string_view word, int width);

// Prompt -number with its '$' field filled with word.
std::string prompt_with(int number, std::string_view word);

// Reads a real answer to prompt with default_value; false when the command ended.
bool read_real(std::string_view prompt, float default_value, float& value);

}  // namespace korval
