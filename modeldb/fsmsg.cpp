// The file system's message texts: statuses, instance ranges, two-way lists
// and AVL trees. Each routine only puts its text into the message buffer; the
// caller fills the '$' fields and issues or stops.
#include <array>
#include <string_view>

#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

struct StatusText {
  std::string_view first;
  std::string_view second;  // empty: a one-line text
};

// The texts of statuses -1 to -41, by -code - 1.
constexpr std::array<StatusText, 41> kStatusTexts = {{
    {"ERROR IN NUMBER OF BYTES PER INTEGER,", "INTEGER*2, INTEGER*4, REAL, REAL*4 OR REAL*8."},
    {"FAILURE TO CREATE FILE-RECORD.", ""},
    {"ERROR ON CREATION OF NEW DIRECTORY.", ""},
    {"ERROR IN DIRECTORY-IDENTIFICATOR.", ""},
    {"ERROR IN DIRECTORY-LIST.", ""},
    {"ERROR IN BUFFER-POOL POINTERS.", ""},
    {"MODEL-FILE WRITE ERROR.", ""},
    {"SPLITTING ACROSS FILE-RECORDS NOT IMPLEMENTED.", ""},
    {"DATA-TYPE $$$$$$$ DOES NOT EXIST.", ""},
    {"DATA-TYPE $$$$$$$ ALREADY EXISTS.", ""},
    {"DATA-TYPE $$$$$$; NO. OF KEYS $$$$$$:", "ILLEGAL NUMBER OF SEARCH-KEYS."},
    {"DIRECTORY OVERFLOW.", ""},
    {"DATA-TYPE $$$$$$: UNEXPECTED DATA-TYPE ATTRIBUTE.", ""},
    {"DATA-TYPE $$$$$$; NO. OF WORDS $$$$$$:", "TOO LARGE OR TOO SMALL DATA-INSTANCE."},
    {"DATA-TYPE $$$$$$: ERROR IN LIST OF DATA-INSTANCES.", ""},
    {"DATA-TYPE $$$$$$: ILLEGAL OPERATION.", ""},
    {"DATA-TYPE $$$$$$: ERROR IN SEARCH-KEY.", ""},
    {"POINTER TO DATA-INSTANCE OUT OF RANGE.", ""},
    {"DATA-TYPE $$$$$$; POINTER $$$$$$$:", "ATTEMPT TO ACCESS DELETED DATA-INSTANCE."},
    {"DATA-TYPE $$$$$$; POINTER $$$$$$$:", "ILLEGAL POINTER VALUE."},
    {"BUFFER CAN'T REMAIN FIXED DURING THIS OPERATION.", ""},
    {"INDEX TO BUFFER-POOL OUT OF RANGE.", ""},
    {"NO. OF WORDS $$$$$$: ILLEGAL SIZE OF BUFFER-AREA.", ""},
    {"FAILURE TO RELEASE SCRATCH-AREA.", ""},
    {"ERROR IN NUMBER OF CREATED RECORDS.", ""},
    {"ATTEMPT TO DELETE MAIN-DIRECTORY OR ILLEGAL", "RECORD NUMBER."},
    {"NO SUCH SEARCH KEY.", ""},
    {"INDEX IN DIRECTORY TO DATA-RECORD OUT OF RANGE.", ""},
    {"FAILURE TO READ MODEL-FILE.", ""},
    {"NO BUFFER CAN BE SWAPPED.", ""},
    {"TOO MANY PENDING FIXES OF BUFFER.", ""},
    {"ALGORITHM NUMBER $$$$$ IS ILLEGAL.", ""},
    {"WRONG POSITION OF DUMMY POINTER.", ""},
    {"FAILURE TO CREATE DATA-INSTANCE.", ""},
    {"NO CURRENT DIRECTORY.", ""},
    {"DATA-TYPE $$$$$$: ILLEGAL SEARCH-KEY.", ""},
    {"DATA-TYPE $$$$$$: ERROR IN DELETED DATA-INSTANCE.", ""},
    {"CAN'T MAKE DELETED MAIN-DIRECTORY CURRENT.", ""},
    {"ERROR ON DELETION OF OLD DIRECTORY.", ""},
    {"FAILURE TO READ SOURCE-DIRECTORY.", ""},
    {"NOT CALLED IFILST.", ""},
}};

constexpr std::string_view kInvalid = "INVALID MESSAGE NUMBER";

}  // namespace

// Puts the text of a file-system status into the message buffer.
void FILMSG(int code) {
  if (code > -1 || code < -41) {
    MSGILL("FILMSG", kInvalid, code);
    return;
  }
  const StatusText& t = kStatusTexts[static_cast<std::size_t>(-code - 1)];
  MSGPUT(t.first);
  if (!t.second.empty()) MSGPUT(t.second);
}

// Puts the text of an instance range error into the message buffer.
void FPGMSG(int code) {
  if (code != -1) {
    MSGILL("FPGMSG", kInvalid, code);
    return;
  }
  MSGPUT("OUTSIDE RANGE OF DATA-INSTANCE.");
}

// Puts the text of a two-way list error into the message buffer.
void FAXMSG(int code) {
  if (code >= 0 || code == -3) {
    MSGILL("FAXMSG", kInvalid, code);
    return;
  }
  MSGPUT(code == -2 ? "NEW ELEMENT CONTAINED IN TWO-WAY LIST." : "INCONSISTENCY IN TWO-WAY LIST.");
}

// Puts the text of an AVL error into the message buffer; codes without a text put nothing.
void AVLMSG(int code) {
  static constexpr std::array<std::string_view, 6> texts = {"ARGUMENT TO AVL ROUTINE NONE",
                                                            "AVL TREE DOES NOT EXIST",
                                                            "AVL NODE IS PART OF TREE",
                                                            "TOO MANY KEYS IN NODE",
                                                            "KEY LENGTH MUST BE EQUAL TO OLD LENGTH",
                                                            "TOGRIM ERROR"};
  if (code <= -1 && code >= -6) MSGPUT(texts[static_cast<std::size_t>(-code - 1)]);
}

}  // namespace korval
