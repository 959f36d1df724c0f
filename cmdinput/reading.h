// What the alternative reader and the number and text readers share: one
// word read behind its prompt line, the word's text, the test for an empty
// answer and the re-arming of a retry loop after a refused answer.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace korval
