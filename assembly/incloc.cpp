// The named locations of the INCLUDE command: the copy of the included
// superelement's used locations (CPYLOC), the LOCATION dialogue and the
// deletion of the pending locations that the command made.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembly/include.h"
#include "assembly/menu.h"
#include "assembly/nodesel.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/text.h"

namespace korval {

namespace {

// Width of a location name.
constexpr int kNameWidth = 64;

// The LOCATION menu and its alternatives.
constexpr int kLocationMenu = -107;
enum LocationChoice { kCreate = 1, kUse, kChange, kDelete };

// Prompts.
constexpr int kNewNamePrompt = -5205;
constexpr int kIncludedNamePrompt = -5206;
constexpr int kThisNamePrompt = -5207;
constexpr int kOldNamePrompt = -5208;
constexpr int kRemovePrompt = -5209;

// NAMINP modes: wildcards refused or admitted.
constexpr int kPlainName = 0;
constexpr int kPattern = 2;

// The pattern the location prompts offer.
constexpr std::string_view kAnyPending = "*.";

// One location that a name pattern selects: the SOC record and its name record.
struct Match {
  int location;
  int name;
};

// The text of a name record, trimmed.
std::string name_text(int name) {
  std::string text(kNameWidth, ' ');
  int length = 0;
  GDANAM(name, text, length);
  return std::string(fixtext::trim(text));
}

// Makes superelement (type, 0) current; false (the status kept) when the put/get library refuses.
bool enter(IncludeState& s, int type) {
  int status = 0;
  CURSEL(type, 0, status);
  if (status != 0) s.status = status;
  return status == 0;
}

// Reads a name with default_text shown as the prompt's default: an empty answer takes it, and so
// does a blank text (''). False when the command ended.
bool read_name(int prompt, int mode, std::string_view default_text, std::string& name, bool& wildcard) {
  std::string field(kNameWidth, ' ');
  int length = 0;
  NAMINP(prompt, "", mode, field, length, wildcard, default_text);
  if (TRMNAT()) return false;
  if (length == 0) {
    name = std::string(default_text);
    wildcard = name.find_first_of("*&") != std::string::npos;
  } else {
    name = std::string(fixtext::trim(field));
  }
  return true;
}

// Issues the two lines that ask for another name after first.
void ask_new_name(const std::string& first) {
  MSGPUT(first);
  MSGPUT("Please give a new name");
  MSGUSE(1);
}

// The assembly's locations whose names the pattern selects, in the order of the name records.
std::vector<Match> find_locations(std::string_view pattern, bool wildcard) {
  std::vector<Match> matches;
  int owner_type = 0, owner = IPNONE;
  if (!wildcard) {
    int name = IPNONE;
    bool found = false;
    GPENAM(pattern, static_cast<int>(pattern.size()), name, found);
    if (found) GNAMP(name, owner_type, owner);
    if (found && owner_type == TYPSOC && owner != IPNONE) matches.push_back({owner, name});
    return matches;
  }
  int name = IPNONE;
  GFINAM(name);
  while (name != IPNONE) {
    GNAMP(name, owner_type, owner);
    if (owner_type == TYPSOC && owner != IPNONE && WLDCMP(name_text(name), pattern))
      matches.push_back({owner, name});
    int next = IPNONE;
    GNXNAM(name, next);
    name = next;
  }
  return matches;
}

// Reads a pattern until it selects a location; false when the command ended.
bool read_pattern(int prompt, std::string& pattern, std::vector<Match>& matches) {
  for (;;) {
    bool wildcard = false;
    if (!read_name(prompt, kPattern, kAnyPending, pattern, wildcard)) return false;
    matches = find_locations(pattern, wildcard);
    if (!matches.empty()) return true;
    ask_new_name(pattern + " does not exist");
    NEWTRY(1);
  }
}

// True when the location is still pending (not taken over into a higher level).
bool pending(int location) {
  int uses = 0;
  GUSSOC(location, uses);
  return uses == 0;
}

// The borrowed-name entry of name; end() when the location made its name itself.
std::vector<std::array<int, 3>>::iterator borrowed(IncludeState& s, int name) {
  return std::find_if(s.borrowed_names.begin(), s.borrowed_names.end(),
                      [name](const std::array<int, 3>& b) { return b[0] == name; });
}

// Lets go of the name of location: a borrowed name goes back to its former owner, a name of the
// location's own is deleted.
void release_name(IncludeState& s, int name, int location) {
  auto loan = borrowed(s, name);
  if (loan != s.borrowed_names.end()) {
    PNAMP(name, (*loan)[1], (*loan)[2]);
    s.borrowed_names.erase(loan);
    return;
  }
  int owner_type = 0, owner = IPNONE;
  GNAMP(name, owner_type, owner);
  if (owner_type == TYPSOC && owner == location) DELNAM(name);
}

// Names location with a new name record of text; false (the status kept) when it cannot be made.
bool give_name(IncludeState& s, int location, const std::string& text) {
  int name = IPNONE, status = 0;
  bool found = false;
  NEWNAM(text, static_cast<int>(text.size()), name, found, status);
  if (status != 0 || name == IPNONE) {
    s.status = status;
    return false;
  }
  if (found) {
    int owner_type = 0, owner = IPNONE;
    GNAMP(name, owner_type, owner);
    s.borrowed_names.push_back({name, owner_type, owner});
  }
  PNAMP(name, TYPSOC, location);
  PNMSOC(location, name);
  return true;
}

// Deletes location with its name and forgets it.
void delete_location(IncludeState& s, int location) {
  int name = IPNONE;
  GNMSOC(location, name);
  if (name != IPNONE) release_name(s, name, location);
  DELSOC(location);
  std::erase(s.locations, location);
}

// Renames the matched pending locations: the first to typed when first_as_typed, the others (all
// of them otherwise) by substituting the template into what the pattern matched.
void rename_locations(IncludeState& s, const std::vector<Match>& matches, const std::string& pattern,
                      const std::string& templ, bool first_as_typed) {
  bool reported = false;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const Match& m = matches[i];
    if (!pending(m.location)) continue;
    const std::string old_name = name_text(m.name);
    std::string new_name = templ;
    if (i > 0 || !first_as_typed) {
      std::string built(kNameWidth, ' ');
      int status = 0;
      WLDSUB(old_name, pattern, templ, built, status);
      if (status != 0) continue;
      new_name = std::string(fixtext::trim(built));
    }
    if (new_name.empty() || fixtext::iequal(new_name, old_name)) continue;
    int existing = IPNONE;
    bool found = false;
    GPENAM(new_name, static_cast<int>(new_name.size()), existing, found);
    if (found) {
      // Another object owns that name: taking it over would leave two owners of one name record.
      ask_new_name("The name " + new_name + " does already exist");
      continue;
    }
    int status = -2;
    if (borrowed(s, m.name) == s.borrowed_names.end())
      PDANAM(m.name, new_name, static_cast<int>(new_name.size()), status);
    if (status != 0) {
      // The record is too short for the new text, or another owner's: the location gets a record
      // of its own.
      release_name(s, m.name, m.location);
      if (!give_name(s, m.location, new_name)) return;
    }
    if (!reported) MSGPUT("Super element location ident changed");
    reported = true;
    MSGPUT("from " + old_name + " to " + new_name);
    MSGUSE(0);
  }
}

// LOCATION CREATE: a new pending location of the included type.
void create_location(IncludeState& s) {
  std::string proposed;
  if (!enter(s, s.included)) return;
  int own = IPNONE, name = IPNONE;
  GIPSOC(own);
  if (own != IPNONE) GNMSOC(own, name);
  if (name != IPNONE) proposed = name_text(name);
  if (!enter(s, s.assembly)) return;
  proposed += ".";
  std::string text;
  for (;;) {
    bool wildcard = false;
    if (!read_name(kNewNamePrompt, kPlainName, proposed, text, wildcard)) return;
    int existing = IPNONE;
    bool found = false;
    GPENAM(text, static_cast<int>(text.size()), existing, found);
    if (!found) break;
    ask_new_name("The name " + text + " does already exist");
    NEWTRY(1);
  }
  int location = IPNONE;
  NEWSOC(1, s.included, 0, 0, location);
  if (location == IPNONE) return;
  s.locations.push_back(location);
  give_name(s, location, text);
}

}  // namespace

// Copies the included superelement's used locations into the assembly.
void CPYLOC(IncludeState& s) {
  struct Copy {
    std::string name;
    std::vector<std::array<int, 3>> entries;
  };
  std::vector<Copy> copies;
  if (!enter(s, s.included)) return;
  int location = IPNONE;
  GFISOC(location);
  while (location != IPNONE) {
    if (!pending(location)) {
      Copy copy;
      int name = IPNONE, n = 0;
      GNMSOC(location, name);
      if (name != IPNONE) copy.name = name_text(name);
      GNUSOC(location, n);
      copy.entries.resize(static_cast<std::size_t>(n));
      for (int i = 1; i <= n; ++i) {
        std::array<int, 3>& e = copy.entries[static_cast<std::size_t>(i - 1)];
        GSUSOC(location, i, e[0], e[1], e[2]);
      }
      copies.push_back(std::move(copy));
    }
    int next = IPNONE;
    GNXSOC(location, next);
    location = next;
  }
  if (!enter(s, s.assembly)) return;
  bool headed = false;
  for (const Copy& copy : copies) {
    const int n = static_cast<int>(copy.entries.size());
    int made = IPNONE;
    NEWSOC(n + 1, s.included, 0, 0, made);
    if (made == IPNONE) return;
    s.locations.push_back(made);
    if (!headed) MSGPUT("Included locations");
    headed = true;
    MSGPUT(copy.name);
    MSGUSE(0);
    if (!copy.name.empty() && !give_name(s, made, copy.name)) return;
    for (int i = 1; i <= n; ++i) {
      const std::array<int, 3>& e = copy.entries[static_cast<std::size_t>(i - 1)];
      PSUSOC(made, i + 1, e[0], e[1], e[2]);
    }
  }
}

// The LOCATION dialogue.
void include_location(IncludeState& s) {
  if (!enter(s, s.assembly)) return;
  Menu menu(kLocationMenu);
  const int choice = menu.read();
  if (choice < 0) return;
  if (choice == kCreate) {
    create_location(s);
    return;
  }
  std::string pattern;
  std::vector<Match> matches;
  if (!read_pattern(choice == kUse      ? kIncludedNamePrompt
                    : choice == kChange ? kOldNamePrompt
                                        : kRemovePrompt,
                    pattern, matches))
    return;
  if (choice == kDelete) {
    for (const Match& m : matches)
      if (pending(m.location)) delete_location(s, m.location);
    return;
  }
  std::string templ;
  bool wildcard = false;
  if (!read_name(choice == kUse ? kThisNamePrompt : kNewNamePrompt, kPattern, kAnyPending, templ, wildcard))
    return;
  rename_locations(s, matches, pattern, templ, choice == kChange);
}

// Deletes the pending locations this command made.
void delete_pending_locations(IncludeState& s) {
  const std::vector<int> locations = std::move(s.locations);
  s.locations.clear();
  for (int location : locations)
    if (pending(location)) delete_location(s, location);
}

}  // namespace korval
