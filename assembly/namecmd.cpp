// DEFINE SET, CHANGE SET, DELETE SET with the set operations, NAME, TAG and UNTAG.
#include "assembly/namecmd.h"

#include <string>
#include <string_view>

#include "assembly/menu.h"
#include "assembly/nodesel.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "picture/picture.h"
#include "support/messages.h"

namespace korval {

namespace {

// Dialogue numbers.
constexpr int kOperationMenu = -705;
constexpr int kSelectionMenu = -706;
constexpr int kNameMenu = -129;
constexpr int kDefinePrompt = -5126;
constexpr int kChangePrompt = -5127;
constexpr int kLocationPrompt = -5205;

// Alternatives of the set-operation menu.
enum Operation { kUnion = 1, kSubtract, kIntersect, kOperationEnd };

// Name widths: sets and locations.
constexpr int kSetNameWidth = 64;
constexpr int kLocationNameWidth = 8;

// NAMINP modes: 1 a set name, 0 a location name; neither admits wildcards.
constexpr int kSetNameMode = 1;
constexpr int kLocationNameMode = 0;

// The tag of the selection of the set operations, and the user's tag of TAG and UNTAG.
constexpr int kSetTag = 3;
constexpr int kUserTag = 1;

// Picking of sets in the graphics window.
constexpr int kPickSets = 170;
constexpr int kPickOn = -1;
constexpr int kPickOff = 0;

// The pick table of the sets.
constexpr std::string_view kSetTable = "SET";

// Issues a literal message line with severity 1.
void refuse(const std::string& text) {
  MSGPUT(text);
  MSGUSE(1);
}

// The current superelement's type and index; false on a database status.
bool current_superelement(int& type, int& index) {
  int status = 0;
  WHCSEL(type, index, status);
  return status == 0;
}

// A temporary set of the nodes that SELNOD (3, 1, reset) chooses, as members of the current
// superelement; IPNONE when the command ended (nothing is left behind then).
int selection_set(int type, int index) {
  int count = 0;
  SELNOD(kSetTag, 1, true, count);
  if (TRMNAT()) return IPNONE;
  int chosen = IPNONE;
  NEWSET(chosen);
  if (chosen == IPNONE || count == 0) return chosen;
  const int node_type = pg_layouts().node.type;
  OPNSET(chosen);
  for_chosen_nodes({kSetTag, 1}, [&](int node) {
    NEWMBR(chosen, type, index, node_type, node);
    return true;
  });
  CLSSET(chosen);
  return chosen;
}

// The set operations on set, until END or an ended command.
void set_operations(int set) {
  int type = 0, index = 0;
  if (!current_superelement(type, index)) return;
  const Menu operations(kOperationMenu);
  const Menu selections(kSelectionMenu);
  for (;;) {
    const int operation = operations.read();
    if (operation < kUnion || operation >= kOperationEnd) return;
    if (selections.read() <= 0) return;  // NODE is the one selection
    int chosen = selection_set(type, index);
    if (chosen == IPNONE) return;
    switch (operation) {
      case kUnion:
        UNISET(set, chosen);
        break;
      case kSubtract:
        DIFSET(set, chosen);
        break;
      default:
        ISCSET(set, chosen, 0);
        break;
    }
    DMDEL(chosen);
  }
}

// Reads the name of an existing set with set picking on; IPNONE for an empty name or an ended
// command. name gets the name as stored.
int read_existing_set(std::string& name) {
  for (;;) {
    name.assign(kSetNameWidth, ' ');
    int length = 0;
    bool wildcard = false;
    PCKVAL(kPickSets, kPickOn);
    NAMINP(kChangePrompt, "", kSetNameMode, name, length, wildcard);
    PCKVAL(kPickSets, kPickOff);
    if (TRMNAT() || length == 0) return IPNONE;
    const int set = named_set(name, length);
    if (set != IPNONE) {
      DMGNAM(set, name, length);
      return set;
    }
    missing_set_message(name);
    NEWTRY(1);
  }
}

}  // namespace

// DEFINE SET: a new named set, then the set operations on it.
void DEFSET() {
  std::string name(kSetNameWidth, ' ');
  int length = 0;
  for (;;) {
    bool wildcard = false;
    NAMINP(kDefinePrompt, "", kSetNameMode, name, length, wildcard);
    if (TRMNAT() || length == 0) return;
    int record = IPNONE;
    bool found = false;
    GPENAM(name, length, record, found);
    if (!found) break;
    refuse("The name " + message_name(name) + " is used. Please give a new name");
    NEWTRY(1);
  }
  int type = 0, index = 0;
  if (!current_superelement(type, index)) return;
  int set = IPNONE;
  NEWSET(set);
  if (set == IPNONE) return;
  DMPNAM(set, name, length);
  std::string stored(kSetNameWidth, ' ');
  int stored_length = 0;
  DMGNAM(set, stored, stored_length);
  if (stored_length == 0) {  // the name could not be made: no set without it
    DMDEL(set);
    return;
  }
  PTYSET(set, type, index, pg_layouts().node.type);
  PTYSET(set, type, index, pg_layouts().element.type);
  PCKADD(kSetTable, stored);
  set_operations(set);
}

// CHANGE SET: the set operations on an existing set.
void CHGSET() {
  std::string name;
  const int set = read_existing_set(name);
  if (set != IPNONE) set_operations(set);
}

// DELETE SET: an existing set goes, with its name in the SET pick table.
void DELSET() {
  std::string name;
  int set = read_existing_set(name);
  if (set == IPNONE) return;
  DMDEL(set);
  PCKDEL(kSetTable, name);
}

// NAME: a new location of the current superelement under a name that is not in use.
void NAMECM() {
  const Menu menu(kNameMenu);
  if (menu.read() <= 0) return;  // CREATE is the one alternative
  std::string name(kLocationNameWidth, ' ');
  int length = 0;
  for (;;) {
    bool wildcard = false;
    NAMINP(kLocationPrompt, "", kLocationNameMode, name, length, wildcard);
    if (TRMNAT() || length == 0) return;
    int existing = IPNONE;
    bool found = false;
    GPENAM(name, length, existing, found);
    if (!found) break;
    // The name index would hand the existing record over; its owner keeps it instead.
    refuse("Name is already defined");
    NEWTRY(1);
  }
  int type = 0, index = 0;
  if (!current_superelement(type, index)) return;
  int location = IPNONE;
  NEWSOC(1, type, index, index, location);
  if (location == IPNONE) return;
  int record = IPNONE, status = 0;
  bool found = false;
  NEWNAM(name, length, record, found, status);
  if (record == IPNONE) {  // no name record: no location without its name
    DELSOC(location);
    return;
  }
  PNAMP(record, TYPSOC, location);
  PNMSOC(location, record);
}

// TAG and UNTAG: the user's tag of the chosen nodes.
void TAGCMD(bool tag) {
  int count = 0;
  SELNOD(kUserTag, tag ? 1 : 0, false, count);
}

}  // namespace korval
