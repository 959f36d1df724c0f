// The numbered menus and prompts of the dialogue as the commands read them.
//
// A Menu fetches menu -number (KRVNXA) into the fields that command input
// shows and reads one alternative of it with NXTALT, followed by the abort
// test; read_integer does the same for an integer prompt (KRVNXT, NXTINT)
// offered without a default.
#pragma once

#include <string>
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

  explicit Menu(int number);

  // The chosen alternative (0 when a number was given in its place, see INTON), or -1 when the
  // abort test ended the command.
  int read() const;

  // The alternative's name without its padding.
  std::string name(int choice) const;
};

// Reads an integer answer to prompt -number with no default; false when the command ended.
bool read_integer(int number, int& value);

}  // namespace korval
