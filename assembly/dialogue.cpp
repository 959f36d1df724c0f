// The dialogue routines of the assembly program: the numbered messages into
// the message buffer, the numbered menus and prompts into the caller's fields.
#include "assembly/dialogue.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "support/files.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

// Message -5 with the kind and the full file name put into the message buffer.
void put_open_failure(std::string_view kind, std::string_view prefix, std::string_view name,
                      std::string_view extension) {
  constexpr std::size_t kFullNameWidth = 530;
  std::string full(kFullNameWidth, ' ');
  FILNAM(prefix, name, extension, full);
  KRVMSG(-5);
  MSGTXT(kind);
  MSGTXT(fixtext::trim(full));
}

// The entry of a table sorted by number that has the number, or nullptr.
template <typename Entry>
const Entry* find_entry(std::span<const Entry> table, long long number) {
  auto it = std::lower_bound(table.begin(), table.end(), number,
                             [](const Entry& e, long long n) { return e.number < n; });
  if (it == table.end() || it->number != number) return nullptr;
  return &*it;
}

// A caller's field width; a negative width is an empty field.
std::size_t width_of(int width) {
  return static_cast<std::size_t>(std::max(width, 0));
}

// Puts message -number into the buffer, fills its fields with the values and stops naming routine.
[[noreturn]] void stop_with(std::string_view routine, int number, std::initializer_list<int> values) {
  KRVMSG(number);
  for (int v : values) MSGINT(v);
  SYSERR(routine);
}

}  // namespace

// Appends the lines of message -number to the message buffer.
void KRVMSG(int number) {
  if (number >= 0) {
    MSGILL("KRVMSG", "\"I\" MUST BE NEGATIVE, I=", number);
    return;
  }
  long long i = -static_cast<long long>(number);
  if (i >= 8000 && i != 8002 && i != 8003) i = 8001;
  const DialogueMessage* m = find_entry(dialogue_messages(), i);
  if (m == nullptr) {
    MSGILL("KRVMSG", "NO ERRROR MESSAGE CORRESPONDING TO I=", number);
    return;
  }
  for (int k = 0; k < m->count; ++k) MSGPUT(m->lines[static_cast<std::size_t>(k)]);
}

// Message -5 for a file that did not open.
void report_open_failure(std::string_view kind, std::string_view prefix, std::string_view name,
                         std::string_view extension, int iostat) {
  put_open_failure(kind, prefix, name, extension);
  MSGOPR(iostat);
  MSGUSE(-1);
}

void report_open_failure(std::string_view kind, std::string_view prefix, std::string_view name,
                         std::string_view extension, std::string_view reason) {
  put_open_failure(kind, prefix, name, extension);
  MSGPUT(reason);
  MSGUSE(-1);
}

// Copies menu -number into the caller's title and alternative fields, with its count and default.
void KRVNXA(int number, int max_alternatives, int& default_index, std::string& title,
            std::span<std::string> alternatives, int& count, int title_length, int alternative_width) {
  if (number >= 0) stop_with("KRVNXA", -11, {number});
  const DialogueMenu* m = find_entry(dialogue_menus(), -static_cast<long long>(number));
  if (m == nullptr) stop_with("KRVNXA", -12, {number});
  // The caller's field holds max_alternatives slots, and never more than its span: nothing is
  // written past either, and a menu that does not fit stops instead of coming back cut short.
  int slots = static_cast<int>(std::min(width_of(max_alternatives), alternatives.size()));
  title = fixtext::pad(m->title, width_of(title_length));
  int n = std::min(m->count, slots);
  for (int k = 0; k < n; ++k)
    alternatives[static_cast<std::size_t>(k)] =
        fixtext::pad(m->alternatives[static_cast<std::size_t>(k)], width_of(alternative_width));
  count = m->count;
  default_index = m->default_index;
  if (count > slots) stop_with("KRVNXA", -13, {count, slots});
  if (default_index < 0 || default_index > count) stop_with("KRVNXA", -14, {count, default_index});
}

// Copies prompt -number into the caller's text field.
void KRVNXT(int number, std::string& text, int length) {
  if (number >= 0) stop_with("KRVNXT", -15, {number});
  const DialoguePrompt* p = find_entry(dialogue_prompts(), -static_cast<long long>(number));
  if (p == nullptr) stop_with("KRVNXT", -16, {number});
  text = fixtext::pad(p->text, width_of(length));
}

// Issues message -number with one integer field at the default severity.
void type_message(int number, int value) {
  KRVMSG(number);
  MSGINT(value);
  MSGUSE(-1);
}

}  // namespace korval
