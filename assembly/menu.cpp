// Numbered menus and integer prompts read through command input.
#include "assembly/menu.h"

#include <cstddef>

#include "assembly/dialogue.h"
#include "cmdinput/cmdinput.h"
#include "support/fixtext.h"

namespace korval {

Menu::Menu(int number)
    : title(kMenuTitleWidth, ' '), alternatives(kMenuAlternatives, std::string(kMenuAlternativeWidth, ' ')) {
  KRVNXA(number, kMenuAlternatives, default_index, title, alternatives, count, kMenuTitleWidth,
         kMenuAlternativeWidth);
  alternatives.resize(static_cast<std::size_t>(count));
}

// Reads one alternative; -1 when the abort test ended the command.
int Menu::read() const {
  int choice = default_index;
  NXTALT(choice, default_index, title, alternatives);
  if (TRMNAT()) return -1;
  return choice;
}

// The alternative's name without its padding.
std::string Menu::name(int choice) const {
  return std::string(fixtext::trim(alternatives[static_cast<std::size_t>(choice - 1)]));
}

// Reads an integer answer to a prompt offered without a default.
bool read_integer(int number, int& value) {
  std::string prompt(kPromptWidth, ' ');
  KRVNXT(number, prompt, kPromptWidth);
  DEFOFF();
  value = 0;
  NXTINT(value, 0, prompt);
  return !TRMNAT();
}

}  // namespace korval
