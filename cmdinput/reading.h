// What the command and alternative readers and the number and text readers
// share: one word read behind its prompt line, the word's text, the test for
// an empty answer, the re-arming of a retry loop after a refused answer, the
// lines that refuse or ask again, and the written form of reals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korval {

// Builds the prompt line (with the default when one is offered) and reads the next word with GETPAR.
void read_answer_word(std::string_view prompt, std::string_view default_text, bool& help);

// The word just read (word_length characters of the word buffer) without trailing blanks.
std::string answer_word();

// True when the word just read is empty: nothing typed, not even a pair of quotes in the log line.
bool empty_word_read();

// The log line so far (the words of the current command typed until now).
std::string_view log_so_far();

// After a refused answer: takes the word back (NEWTRY 1) and lets the retry loop read again.
void retry_answer();

// A reader gave up after the retry limit: the command is abandoned, and the run fails unless a
// person at the terminal goes on.
void retry_limit_reached();

// Shows the line that refuses a word: three blanks, "?", the word, "?  " and the reason.
void show_refused(std::string_view word, std::string_view reason);

// Shows "GIVE" and, under it, each kind of answer that would be taken.
void show_give(const std::vector<std::string_view>& kinds);

// The written form of a real without its trailing blanks (a default or a logged value).
std::string real_text(float value);

// A real typed without a decimal point goes to the log line in its written form.
void log_real_as_written(std::string_view word, float value);

}  // namespace korval
