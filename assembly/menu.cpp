// Numbered menus and the integer and real prompts read through command input.
#include "assembly/menu.h"

#include <cstddef>

#include "assembly/dialogue.h"
#include "cmdinput/cmdinput.h"
#include "support/fixtext.h"
#include "support/messages.h"

namespace korval {

Menu::Menu(int number, int capacity)
    : title(kMenuTitleWidth, ' '),
      alternatives(static_cast<std::size_t>(capacity), std::string(kMenuAlternativeWidth, ' ')) {
  KRVNXA(number, capacity, default_index, title, alternatives, count, kMenuTitleWidth,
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

// The text of prompt -number.
std::string prompt_text(int number) {
  std::string text(kPromptWidth, ' ');
  KRVNXT(number, text, kPromptWidth);
  return text;
}

// A dialogue text with its '$' field filled with word.
std::string filled(std::string_view text, std::string_view word, int width) {
  MSGPUT(fixtext::strip(text));
  MSGTXT(word);
  std::string line(static_cast<std::size_t>(width), ' ');
  int length = 0;
  MSGGET(line, length);
  return line;
}

// Prompt -number with its '$' field filled with word.
std::string prompt_with(int number, std::string_view word) {
  return filled(prompt_text(number), word, kPromptWidth);
}

// Reads a real answer to a prompt with a default.
bool read_real(std::string_view prompt, float default_value, float& value) {
  value = default_value;
  NXTREA(value, default_value, prompt);
  return !TRMNAT();
}

}  // namespace korval
