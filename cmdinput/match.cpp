// Matching of words against lists: the abbreviation rule, the command reader
// NXTCOM with its built-in HELP command, the alternative reader NXTALT (with
// an integer, real or text allowed in place of an alternative) and its
// variant with a number and a flag word per alternative.
#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/reading.h"
#include "cmdinput/state.h"
#include "picture/cmdline.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

// NXTCOM gives SYSERR for a longer list, and adds its own HELP only while the caller's list leaves
// a place, so a list of exactly 50 gets none.
constexpr std::size_t kCommandTableSize = 50;
constexpr std::size_t kCommandWidth = 60;
constexpr std::size_t kVariantWidth = 80;
constexpr std::size_t kTextAnswerWidth = 80;

// Flag bits of the numbered variant.
constexpr int kFlagHelpHidden = 1 | 2;  // not listed on "?"
// In modes 1 and 3 such an entry can still be chosen by typing it in full; in mode 2 typing cannot
// reach it.
constexpr int kFlagHidden = 4;          // not in the visible list (modes 1-3)
// Works as kFlagHidden does, but only while INPTRM() reports terminal input.
constexpr int kFlagHiddenAtTerminal = 8;
// The answer is moved to another entry that carries the same number.
constexpr int kFlagSynonym = 16;
constexpr int kFlagOld = 32;
// In modes 1 to 3 the entry is left out altogether, even when typed in full; in other modes it
// counts as an ordinary entry.
constexpr int kFlagHeading = 512;

// How a word stands to one candidate.
struct Comparison {
  bool match = false;
  bool exact = false;
  // Both lengths are taken after trimming, so the padding of table entries has no influence on
  // them.
  int word_length = 0;
  int candidate_length = 0;
};

// Compares word and candidate by the abbreviation rule: pairwise, upper case, a position beyond a
// text reading as a blank; a "-" of the word skips to after the candidate's next "-".
Comparison compare(std::string_view word, std::string_view candidate) {
  Comparison r;
  const std::string_view w = fixtext::trim(word);
  const std::string_view c = fixtext::trim(candidate);
  r.word_length = static_cast<int>(w.size());
  r.candidate_length = static_cast<int>(c.size());
  auto at = [](std::string_view t, std::size_t i) { return i < t.size() ? fixtext::upper(t[i]) : ' '; };
  std::size_t i = 0, j = 0;
  bool skipped = false;
  while (true) {
    const char cw = at(w, i), cc = at(c, j);
    if (cw == cc) {
      // The scan goes on only while both texts have a further character, so the end of either one
      // is a match: EX matches EXIT, and EXITS matches EXIT too. ABBLST uses the two lengths to
      // weigh the second kind.
      if (i + 1 < w.size() && j + 1 < c.size()) {
        ++i;
        ++j;
        continue;
      }
      r.match = true;
      break;
    }
    if (cw != '-') break;
    // With L-F against LIST-FILES, the "-" meets "I", k runs on to the "-" at position 4, and the
    // comparison resumes with F against F, which matches. A "-" facing a "-" has already been
    // consumed as an equal pair above.
    std::size_t k = j + 1;
    while (k < c.size() && c[k] != '-' && c[k] != ' ') ++k;
    if (k >= c.size() || c[k] != '-') break;
    skipped = true;
    ++i;
    j = k + 1;
  }
  // Equal length alone is not enough after a skip: A-BC matches AX-B, both four long, without
  // being the same word.
  r.exact = r.match && !skipped && r.word_length == r.candidate_length;
  return r;
}

// The list in which NXTALT looks words up, and how its entries map to the caller's.
struct AlternativeMenu {
  // A view only: the caller's strings must stay in place while the menu is used.
  std::span<const std::string> list;  // the caller's alternatives
  std::vector<std::string> visible;   // entries that abbreviate
  // Runs parallel to visible and listed_on_help; the three must grow together, since a position
  // found in visible indexes the others.
  std::vector<int> caller_index;      // caller's index (from 1) of each visible entry
  std::vector<bool> listed_on_help;   // per visible entry
  // Filled only by the numbered variant in modes 1 and 3.
  std::vector<int> full_only;         // caller's indices that match only when typed in full
  std::span<const int> numbers;       // numbered variant only
  std::span<const int> flags;         // numbered variant only
  int mode = 0;
  bool numbered = false;
};

// Caller's index designated by the word: >0 found, 0 none, <0 not unique.
int look_up(const AlternativeMenu& menu, std::string_view word) {
  const int r = ABBLST(word, menu.visible);
  if (r > 0) return menu.caller_index[static_cast<std::size_t>(r - 1)];
  // Reached when the visible list gave no single entry, so a hidden alternative typed in full also
  // settles a word that was ambiguous among the visible ones.
  for (int i : menu.full_only)
    if (fixtext::iequal(fixtext::trim(word), fixtext::trim(menu.list[static_cast<std::size_t>(i - 1)])))
      return i;
  // A negative count is passed on unchanged, because the caller chooses between "NOT UNIQUE" and
  // "ILLEGAL" by its sign.
  return r;
}

// The chosen alternative after the variant's flags: the old-alternative notice, the synonym's
// target. Logs the alternative's text in full and returns the value handed back.
int accept_alternative(const AlternativeMenu& menu, int index) {
  int chosen = index;
  if (menu.numbered) {
    const auto k = static_cast<std::size_t>(index - 1);
    // Tested before the synonym is followed, so the notice names the entry the user chose and not
    // its target.
    if (menu.flags[k] & kFlagOld) {
      MSGPUT(std::string(fixtext::strip(menu.list[k])) + " was used");
      MSGPUT("This is an old alternative, may be removed");
      MSGPUT("in future versions");
      MSGUSE(0);
    }
    if (menu.flags[k] & kFlagSynonym) {
      // The first other entry with the same number wins. With numbers 5, 7, 5 and entry 3 flagged
      // as a synonym, chosen becomes 1; if no other entry shares the number, the synonym stands
      // for itself.
      for (std::size_t j = 0; j < menu.list.size(); ++j) {
        if (j != k && menu.numbers[j] == menu.numbers[k]) {
          chosen = static_cast<int>(j) + 1;
          break;
        }
      }
    }
  }
  FULLOG(fixtext::strip(menu.list[static_cast<std::size_t>(chosen - 1)]));
  // Modes 2 and 3 hand back the caller's own number, other modes the position in the list. The
  // default passed in is a position in every mode.
  if (menu.numbered && (menu.mode == 2 || menu.mode == 3))
    return menu.numbers[static_cast<std::size_t>(chosen - 1)];
  return chosen;
}

// The reading loop of both NXTALT entries.
void read_alternative(int& alternative, int default_alternative, std::string_view prompt,
                      const AlternativeMenu& menu) {
  CommandInputState& s = cmd_state();
  const int n = static_cast<int>(menu.list.size());
  // Zero means that no alternative is the default; a default beyond the list becomes its last
  // entry.
  const int d = std::clamp(default_alternative, 0, n);
  const bool any_kind = s.integer_accepted || s.real_accepted || s.text_accepted;

  std::string default_text;
  // The default is the alternative if there is one, else the value of the accepted kind as it
  // stands in the state, where DEFINT or DEFREA may have put it.
  if (s.default_offered) {
    if (d >= 1) {
      default_text = std::string(fixtext::strip(menu.list[static_cast<std::size_t>(d - 1)]));
    } else if (s.integer_accepted) {
      default_text = std::to_string(s.integer_value);
    } else if (s.real_accepted) {
      default_text = real_text(static_cast<float>(s.real_value));
    } else if (s.text_accepted) {
      default_text = std::string(fixtext::strip(s.text_answer));
    } else {
      MSGPUT("NUMERIC DEFAULT ILLEGAL");
      SYSERR("NXTALT");
    }
  }
  fixtext::put(s.default_text, default_text);

  PWDPRM(prompt, "?", log_so_far());
  if (menu.numbered) {
    PWDALS(s.terminal_unit, default_text, -1, true, true);
    PWDCLR();
    for (std::size_t v = 0; v < menu.visible.size(); ++v) {
      const int i = menu.caller_index[v];
      PWDADD(menu.visible[v], menu.flags[static_cast<std::size_t>(i - 1)]);
      // The window counts positions in the visible list, which differ from the caller's as soon as
      // an entry is left out. A hidden default is therefore not marked here, though an empty word
      // still takes it.
      if (i == d) PWDDFL(static_cast<int>(v) + 1);
      if (menu.flags[static_cast<std::size_t>(i - 1)] & kFlagOld) PWDOLD(menu.visible[v]);
    }
  } else {
    // The value that may be given in place of an alternative is the title; the default entry's
    // number, 0 for a value default, -1 for none.
    const bool value_default = s.default_offered && d == 0 && any_kind;
    PWDALT(s.terminal_unit, menu.list, value_default ? std::string_view(default_text) : std::string_view(" "),
           s.default_offered ? (d >= 1 ? d : (value_default ? 0 : -1)) : -1, any_kind, true);
  }

  int answer = d;
  int reads = 0;
  // Only refused or accepted words and refused empty words count as reads; a "?" can be repeated
  // without using up the limit.
  while (reads < s.retry_limit) {
    bool help = false;
    s.default_taken = false;
    read_answer_word(prompt, default_text, help);
    if (s.word_length == 0) SYSERR("NXTALT");
    // The read itself ended the command. Here reads is still below the limit, so the retry-limit
    // handling after the loop is not run.
    if (!s.command_active) break;

    const std::string word = answer_word();
    // A quoted blank is not empty: empty_word_read looks for the quotes in the log line, so '' can
    // be given as a text and does not take the default.
    const bool empty = empty_word_read();
    if (help || empty) {
      const bool accepted = !help && s.default_offered && (d >= 1 || any_kind);
      s.command_active = accepted;
      if (accepted) {
        s.default_taken = true;
        answer = d;
        if (d >= 1) {
          // A default goes through the same step as a typed word, so synonyms, the notice and the
          // caller's numbers apply to it too.
          answer = accept_alternative(menu, d);
        } else {
          FULLOG(default_text);
          // Zero tells the caller that a value was given; it is already in the state for ALTINT,
          // ALTREA or ALTTXT.
          answer = 0;
        }
        break;
      }
      if (!help) ++reads;
      // Leaves before retry_answer, which would set command_active to true again and hide the
      // failure from the test after the loop.
      if (!help && reads >= s.retry_limit) break;
      retry_answer();
      std::vector<std::string_view> kinds;
      if (s.integer_accepted) kinds.push_back("<INTEGER>");
      if (s.real_accepted) kinds.push_back("<REAL>");
      if (s.text_accepted) kinds.push_back("<TEXT>");
      show_give(kinds);
      if (help) {
        bool any = false;
        for (std::size_t v = 0; v < menu.visible.size(); ++v) {
          if (!menu.listed_on_help[v]) continue;
          // Characters typed before "?" narrow the list to the alternatives they match.
          if (!empty && !ABBMAT(word, menu.visible[v])) continue;
          SHOWLN("       " + std::string(fixtext::trim(menu.visible[v])));
          any = true;
        }
        if (!any) SHOWLN("       <ALTERNATIVE>");
      } else {
        SHOWLN("       <ALTERNATIVE>");
      }
      continue;
    }

    ++reads;
    // Alternatives come before values, and text comes last because it takes whatever word is left.
    // A text that matches one alternative is thus read as that alternative.
    const int found = look_up(menu, word);
    int integer_status = 0, real_status = 0;
    bool accepted = false;
    if (found > 0) {
      answer = accept_alternative(menu, found);
      accepted = true;
    }
    if (!accepted && s.integer_accepted) {
      const int value = INTPAR(word, integer_status);
      // The state is changed only on success, so a refused word such as 2.5 (status -2) leaves the
      // default integer intact for the next try.
      if (integer_status == 0) {
        s.integer_value = value;
        answer = 0;
        accepted = true;
      }
    }
    if (!accepted && s.real_accepted) {
      const float value = REAPAR(word, real_status);
      if (real_status == 0) {
        s.real_value = value;
        answer = 0;
        accepted = true;
        // Adds the written form to the log only when the word has no decimal point.
        log_real_as_written(word, value);
      }
    }
    if (!accepted && s.text_accepted) {
      // The word as read, like a text answer to NXTTXT: a quoted text keeps its blanks, '' is one.
      const std::string_view typed = std::string_view(s.word).substr(
          0, static_cast<std::size_t>(std::clamp(s.word_length, 0, kInputLineWidth)));
      fixtext::put(s.text_answer, typed);
      // The length counts typed blanks but stops at the 80 characters that ALTTXT provides for by
      // default.
      s.text_length = static_cast<int>(std::min(typed.size(), kTextAnswerWidth));
      answer = 0;
      accepted = true;
    }
    s.command_active = accepted;
    if (accepted || reads >= s.retry_limit) break;

    retry_answer();
    show_refused(word, found < 0 ? "NOT UNIQUE ALTERNATIVE" : "ILLEGAL ALTERNATIVE");
    // show_refused puts four characters before the word and three after it, so the 7 aligns this
    // text with the reason: for the word AB it starts after 9 blanks.
    const std::string under(7 + word.size(), ' ');
    if (s.integer_accepted) {
      if (integer_status == -1)
        SHOWLN(under + "OR TOO LARGE <INTEGER>");
      else if (integer_status == -2)
        SHOWLN(under + "OR <REAL>, NOT <INTEGER>");
      else
        SHOWLN(under + "OR ILLEGAL <INTEGER>");
    } else if (s.real_accepted) {
      SHOWLN(under + "OR ILLEGAL <REAL>");
    }
  }

  if (!s.command_active && reads >= s.retry_limit) retry_limit_reached();
  s.line_state = kLineNormal;
  // The settings hold for one question only: the default is offered again and the value kinds are
  // switched off, so callers must repeat DEFOFF, INTON, REAON or TXTON before each call.
  s.default_offered = true;
  s.integer_accepted = s.real_accepted = s.text_accepted = false;
  // After a failed command the caller's variable keeps its old value; command_active tells the two
  // outcomes apart.
  if (s.command_active)
    alternative = answer;
  else
    SHOWLN("     END COMMAND");
  PWDUPD();
  if (menu.numbered) PWDCLR();
}

// Shows the command list's entries that the characters before "?" designate (all for a bare "?").
void list_commands(const std::vector<std::string>& table, std::string_view word, bool bare) {
  for (const auto& entry : table)
    if (bare || ABBMAT(word, entry)) SHOWLN("     " + std::string(fixtext::trim(entry)));
}

// Asks, once the commands given to "#" are used up, whether to go on reading the command-input
// file; input returns to the terminal unless the answer says go on.
void ask_to_go_on(std::string_view prompt) {
  CommandInputState& s = cmd_state();
  const char prompt_first = prompt.empty() ? ' ' : prompt.front();
  if (PWDINQ()) {
    static const std::string choices[] = {"INTERACTIVE-INPUT", "DO-NEXT-FROM-FILE"};
    PWDPRM(">", " ", " ");
    PWDALT(s.terminal_unit, choices, " ", 2, false, true);
    std::string line(kInputLineWidth, ' ');
    int status = 0;
    PWDINP(s.terminal_unit, line, status);
    // A zero status falls through to the plain line prompt below; any other status settles the
    // question here.
    if (status != 0) {
      const std::string_view answer = fixtext::strip(line);
      if (status == -1 || (!answer.empty() && ABBMAT(answer, choices[0])) || answer == "$" ||
          (!answer.empty() && answer.front() == prompt_first))
        CIFEND();
      return;
    }
  }
  PRMOUT(s.output_unit, ">");
  std::string line(kInputLineWidth, ' ');
  bool eof = false;
  int iostat = 0;
  LINRED(s.terminal_unit, line, eof, iostat);
  // End of input, a read error or a blank line all leave the command-input file in use.
  if (eof || iostat != 0) return;
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return;
  if (line.find('$', first) != std::string::npos || line[first] == prompt_first) CIFEND();
}

}  // namespace

bool ABBMAT(std::string_view word, std::string_view candidate) {
  return compare(word, candidate).match;
}

int ABBLST(std::string_view word, std::span<const std::string> list) {
  int matches = 0, shorter = 0, last = 0, last_not_shorter = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Comparison c = compare(word, list[i]);
    if (!c.match) continue;
    const int index = static_cast<int>(i) + 1;
    // A full match wins at once, even if earlier entries were abbreviated by the word.
    if (c.exact) return index;
    ++matches;
    last = index;
    if (c.candidate_length < c.word_length)
      ++shorter;
    else
      last_not_shorter = index;
  }
  if (matches == 1) return last;
  // When just one match is at least as long as the word, it is preferred: LISTI matches both LIST
  // and LISTING, giving matches 2 and shorter 1, so LISTING is returned. LIS matches both with
  // shorter 0 and gives -2.
  if (matches > 1 && matches == shorter + 1) return last_not_shorter;
  return -matches;
}

void NXTCOM(int& index, std::string_view prompt, std::span<const std::string> list) {
  CommandInputState& s = cmd_state();
  if (list.size() > kCommandTableSize) SYSERR("NXTCOM");
  const int n = static_cast<int>(list.size());
  std::vector<std::string> table;
  table.reserve(kCommandTableSize);
  // The table is an upper-case copy, so the log and the lists show commands in upper case whatever
  // the caller wrote.
  for (const auto& entry : list) table.push_back(fixtext::upper(fixtext::pad(entry, kCommandWidth)));
  const bool has_help = std::any_of(table.begin(), table.end(),
                                    [](const std::string& e) { return fixtext::trim(e) == "HELP"; });
  if (!has_help && table.size() < kCommandTableSize && cmd_settings().help_count >= 1)
    table.push_back(fixtext::pad("HELP", kCommandWidth));

  // Stays 0 when the word is empty, refused or a request for help; command_active is then false.
  index = 0;
  while (true) {
    if (!INPTRM()) {
      // The count drops before the command is read and stops at 0. Starting from 3, the question
      // comes before the third command, and again before each later one while the count stays 0. A
      // HELP command uses up a count as well.
      s.commands_left = std::max(s.commands_left - 1, 0);
      if (s.commands_left == 0) ask_to_go_on(prompt);
    }

    PWDPRM("#", " ", " ");
    PWDALT(s.terminal_unit, table, " ", -1, false, true);
    s.line_state = kLineNew;
    FLULOG();
    start_command();
    s.command_active = true;

    if (INPTRM() && FRCEXT(" ")) {
      SHOWLN("     PROGRAM EXIT REQUESTED FROM COMMAND LINE");
      // One past the caller's list reports an exit when the list has no entry beginning with EXIT.
      // An added HELP holds that place in the table, but its index is never returned.
      index = n + 1;
      for (int i = 0; i < n; ++i) {
        if (table[static_cast<std::size_t>(i)].compare(0, 4, "EXIT") == 0) {
          index = i + 1;
          break;
        }
      }
      // No line was read: the next read starts on a new line.
      s.default_offered = true;
      PWDUPD();
      return;
    }

    bool help = false;
    GETPAR(prompt, help);
    if (s.word_length == 0) SYSERR("NXTCOM");

    if (s.command_active) {
      const std::string word = answer_word();
      const bool empty = empty_word_read();
      if (help) {
        list_commands(table, word, empty);
        NEWTRY(1);
        s.command_active = false;
      } else if (empty) {
        s.command_active = false;
      } else {
        int found = ABBLST(word, table);
        // Leaving the program needs the whole word: EXI finds EXIT, gets the message and is then
        // refused as an illegal command.
        if (found > 0 && table[static_cast<std::size_t>(found - 1)].compare(0, 4, "EXIT") == 0 &&
            !fixtext::iequal(word, "EXIT")) {
          MSGPUT("EXIT command may not be abbreviated");
          MSGUSE(1);
          found = 0;
        }
        // HELP is carried out here and the loop reads the next command, so the caller never
        // receives its index, even for a HELP in its own list.
        if (found > 0 && fixtext::trim(table[static_cast<std::size_t>(found - 1)]) == "HELP") {
          const bool was_active = s.log_active;
          // Logging stays off until the help dialogue and the flush are over, then returns to its
          // previous setting.
          s.log_active = false;
          s.line_state = kLineNormal;
          s.default_offered = true;
          if (!TRMNAT()) HLPMNU();
          FLULOG();
          s.log_active = was_active;
          continue;
        }
        if (found > 0) {
          index = found;
          FULLOG(fixtext::trim(table[static_cast<std::size_t>(found - 1)]));
        } else {
          NEWTRY(1);
          show_refused(word, found < 0 ? "NOT UNIQUE COMMAND" : "ILLEGAL COMMAND");
          note_input_failure();  // the command is not carried out
          s.command_active = false;
        }
      }
    } else if (s.terminal_ended) {
      SHOWLN("     * FORCED EXIT FROM PROGRAM");
      // The command counts as active so that the caller acts on index -1, which stands for the end
      // of terminal input.
      s.command_active = true;
      index = -1;
      // The ".." that stood for the ended input is no word of a command: nothing is pending.
      std::fill(s.log_line.begin(), s.log_line.end(), ' ');
      s.log_length = 0;
      s.word_start = 0;
      s.accepted_end = -1;
    }
    break;
  }
  s.line_state = kLineNormal;
  s.default_offered = true;
  PWDUPD();
}

void NXTALT(int& alternative, int default_alternative, std::string_view prompt,
            std::span<const std::string> list) {
  AlternativeMenu menu;
  menu.list = list;
  menu.visible.assign(list.begin(), list.end());
  for (std::size_t i = 0; i < list.size(); ++i) menu.caller_index.push_back(static_cast<int>(i) + 1);
  menu.listed_on_help.assign(list.size(), true);
  read_alternative(alternative, default_alternative, prompt, menu);
}

void NXTALT(int& alternative, int default_alternative, int mode, std::string_view prompt,
            std::span<const std::string> list, std::span<const int> numbers, std::span<const int> flags) {
  if (numbers.size() < list.size() || flags.size() < list.size()) SYSERR("NXTALT");
  AlternativeMenu menu;
  menu.list = list;
  menu.numbers = numbers;
  menu.flags = flags;
  menu.mode = mode;
  menu.numbered = true;
  const bool filtered = mode >= 1 && mode <= 3;
  // Asked once, so that one source of input decides for the whole list.
  const bool at_terminal = INPTRM();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int f = flags[i];
    const int index = static_cast<int>(i) + 1;
    if (filtered) {
      if (f & kFlagHeading) continue;
      if ((f & kFlagHidden) || ((f & kFlagHiddenAtTerminal) && at_terminal)) {
        if (mode == 1 || mode == 3) menu.full_only.push_back(index);
        continue;
      }
    }
    menu.visible.push_back(fixtext::pad(list[i], kVariantWidth));
    // Entries may have been skipped, so the position in visible no longer gives the caller's index
    // and has to be recorded.
    menu.caller_index.push_back(index);
    // Hides the entry from the "?" list only; typing or abbreviating it still works.
    menu.listed_on_help.push_back((f & kFlagHelpHidden) == 0);
  }
  read_alternative(alternative, default_alternative, prompt, menu);
}

void INTON() {
  CommandInputState& s = cmd_state();
  // Integer and real exclude each other, but a text setting made earlier is kept: TXTON followed
  // by INTON accepts both, while the reverse order leaves text alone.
  s.integer_accepted = true;
  s.real_accepted = false;
}

void REAON() {
  CommandInputState& s = cmd_state();
  s.real_accepted = true;
  s.integer_accepted = false;
}

void TXTON() {
  CommandInputState& s = cmd_state();
  s.text_accepted = true;
  s.integer_accepted = false;
  s.real_accepted = false;
}

void INTOFF() {
  cmd_state().integer_accepted = false;
}

void REAOFF() {
  cmd_state().real_accepted = false;
}

void TXTOFF() {
  cmd_state().text_accepted = false;
}

void DEFINT(int value) {
  // The same field holds the default before NXTALT and the answer after it, so a typed integer
  // overwrites the default.
  cmd_state().integer_value = value;
}

void DEFREA(double value) {
  cmd_state().real_value = value;
}

int ALTINT() {
  return cmd_state().integer_value;
}

double ALTREA() {
  return cmd_state().real_value;
}

void ALTTXT(std::string& text, int& length) {
  const CommandInputState& s = cmd_state();
  // An empty string is given 80 blanks first, since the text is put into the width the string
  // already has.
  if (text.empty()) text.assign(kTextAnswerWidth, ' ');
  fixtext::put(text, s.text_answer);
  // Never more than the string holds: a text of 25 characters in a string of 10 gives length 10.
  length = std::min(s.text_length, static_cast<int>(text.size()));
}

}  // namespace korval
