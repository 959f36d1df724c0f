/*
 * Scans word once while a position in entry only moves forward, so matching never backtracks.
 */
#include "support/wordmatch.h"

#include "support/fixtext.h"

namespace korval {

WordMatch match_word(std::string_view word, std::string_view entry, bool hyphen_skip,
                     bool leading_hyphen_skips) {
  if (fixtext::iequal(word, entry)) return WordMatch::Exact;
  std::size_t j = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char w = fixtext::upper(word[i]);
    if (j < entry.size() && w == fixtext::upper(entry[j])) {
      ++j;
      continue;
    }
    if (w == '-' && hyphen_skip && (i > 0 || leading_hyphen_skips)) {
      // Against PLOT-PAGE-SIZE, P-S jumps from L to PAGE and fails there, since one hyphen passes
      // one part.
      std::size_t k = entry.find('-', j);
      if (k == std::string_view::npos) return WordMatch::None;
      j = k + 1;
      continue;
    }
    return WordMatch::None;
  }
  // An empty word also ends here, abbreviating any non-empty entry.
  return WordMatch::Abbreviation;
}

}  // namespace korval
