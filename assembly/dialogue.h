// The numbered dialogue texts of the assembly program: messages (KRVMSG),
// menus (KRVNXA) and prompts (KRVNXT), addressed by dialogue numbers passed
// negated. Messages and menus are separate tables: a number can be both. The
// tables themselves are data (msgtable.cpp, menutable.cpp); the spans below
// expose them in ascending order of the positive number.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace korval {

// Appends the lines of message -number to the message buffer (issues nothing). From 8000 on, every
// number but 8002 and 8003 gives the text of 8001. A number that is not negative, or that has no
// message, is an illegal-use report naming "KRVMSG".
void KRVMSG(int number);

// Issues message -number with one integer field (a superelement type, mostly) at the default
// severity.
void type_message(int number, int value);

// Issues message -5 for a file that did not open: the kind ("MODEL", "INTERFACE"), the full name
// prefix + name + extension and the text of the I/O status.
void report_open_failure(std::string_view kind, std::string_view prefix, std::string_view name,
                         std::string_view extension, int iostat);
// The same with the line reason in place of the I/O status text.
void report_open_failure(std::string_view kind, std::string_view prefix, std::string_view name,
                         std::string_view extension, std::string_view reason);

// Copies menu -number: its title into title (cut or padded to title_length), its alternatives into
// the first slots of alternatives (each cut or padded to alternative_width), their count and the
// default (0 none). Messages -11 to -14 and a system error "KRVNXA" on misuse; a count above
// max_alternatives (or above alternatives.size(), when that is smaller) gives -13.
void KRVNXA(int number, int max_alternatives, int& default_index, std::string& title,
            std::span<std::string> alternatives, int& count, int title_length, int alternative_width);

// Copies prompt -number into text (cut or padded to length); messages -15, -16 and a system error
// "KRVNXT" on misuse.
void KRVNXT(int number, std::string& text, int length);

// One numbered message: up to four lines.
struct DialogueMessage {
  int number;  // positive
  std::array<std::string_view, 4> lines;
  int count;
};

// One menu: a title, up to 16 alternatives and the default index (0 none).
struct DialogueMenu {
  int number;  // positive
  std::string_view title;
  std::array<std::string_view, 16> alternatives;
  int count;
  int default_index;
};

// One prompt.
struct DialoguePrompt {
  int number;  // positive
  std::string_view text;
};

// The message table.
std::span<const DialogueMessage> dialogue_messages();
// The menu table.
std::span<const DialogueMenu> dialogue_menus();
// The prompt table.
std::span<const DialoguePrompt> dialogue_prompts();

}  // namespace korval
