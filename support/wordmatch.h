// Abbreviation of words against list entries.
//
// Command words, option names, keywords and stored names are looked up by one
// rule: letters are compared without regard to case; a word abbreviates an
// entry when it runs out first with every character agreeing, where a '-' of
// the word may skip the rest of the current hyphen-separated part of the entry
// (the next character of the word must then follow a '-' of the entry), so
// that P-P-S abbreviates PLOT-PAGE-SIZE. Callers add their own rules on top
// (which entries never abbreviate, where hyphen skipping is off).
#pragma once

#include <string_view>

namespace korval {

// How a word stands to an entry.
enum class WordMatch { None, Abbreviation, Exact };

// Compares word with entry. hyphen_skip allows a '-' of the word to skip the
// rest of the entry's current part; leading_hyphen_skips lets a '-' in the
// word's first position do so too.
WordMatch match_word(std::string_view word, std::string_view entry, bool hyphen_skip = true,
                     bool leading_hyphen_skips = true);

}  // namespace korval
