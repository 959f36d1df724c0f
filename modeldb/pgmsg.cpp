// The put/get library's message table and SPGMSG, which puts a message's lines
// into the message buffer. The caller fills the '$' fields and issues the
// message or stops.
#include <algorithm>
#include <array>
#include <span>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

// Every message, in ascending order of -number.
constexpr std::array<PutGetMessage, 43> kMessages = {{
    {-1, {"NODEXT ALLREADY EXISTS IN PERMUTATION TREE"}, 1},
    {-3, {"$$$$$$ = $$$$$$$$$$$ <  $$$$$$ = $$$$$$$$$$$"}, 1},
    {-4, {"ILLEGAL SIZE OF DATA INSTANCE, NSIZE = $$$$$$"}, 1},
    {-5, {"ILLEGAL VALUE OF IIP =$$$$$$, OR MIP =$$$$$$"}, 1},
    {-6, {"ILLEGAL VALUE OF IIA =$$$$$$, OR MIA =$$$$$$"}, 1},
    {-7, {"ILLEGAL VALUE OF IRA =$$$$$$, OR MRA =$$$$$$"}, 1},
    {-8, {"LENGHT OF $$$$$$ TO LONG ,N=$$$$, M=$$$$"}, 1},
    {-9, {"PREVIOUS LENGTH OF $$$$$$ <> NEW, N=$$$$,M=$$$$"}, 1},
    {-10, {"UNKOWN SIZE OF DATA INSTANCE"}, 1},
    {-11, {"DATA INSTANCE TYPE <> NEW IN PUT"}, 1},
    {-12, {"ILLEGAL VALUE OF $$$$$$ = $$$$$$$$$$"}, 1},
    {-13, {"NO ROOT OF EXSISTING TREE"}, 1},
    {-14, {"DATA INSTANCE NOT FOUND"}, 1},
    {-15, {"$$$$$$ = $$$$$$$$$$$ <> $$$$$$ = $$$$$$$$$$$"}, 1},
    {-16, {"ILLEGAL COMBINATION OF ITOPT,IPEL,IPTRN"}, 1},
    {-17, {"THERE EXIST A LOAD HEAD FOR GRAVITY LOAD KIND"}, 1},
    {-18, {"THERE EXIST A NODE IN THE TREE WITH SAME KEY"}, 1},
    {-19, {"Distance generating not possible.", " Switch for this program not set."}, 2},
    {-20, {"Node triplet generating not possible.", " Switch for this program not set."}, 2},
    {-21, {"ILLEGAL VALUE OF $$$$$$$$ = $$$$$$$$"}, 1},
    {-101, {"SUPER ELEMENT DONOT EXIST", "ISUTP = $$$$$$$$ , ISUIN = $$$$$$$$"}, 2},
    {-102, {"SUPER ELEMENT ALREADY EXISTS", "ISUTP = $$$$$$$$ , ISUIN = $$$$$$$$"}, 2},
    {-103, {"UNKNOWN PROGRAM = $$$$$$$$$$$$"}, 1},
    {-104,
     {"ERROR WHEN INITIALIZING NEW FILE - ", "ILLEGAL DIRECTOTY POINTER FOR ADMINISTRATION",
      "DIRECTORY, IPADR = $$$$$$$$"},
     3},
    {-105, {"ERROR WHEN INITIALIZING NEW SUPER ELEMENT -", "ILLEGAL DIRECTOTY POINTER, IPADR = $$$$$$$$"}, 2},
    {-106,
     {"PARENT OF NEW ACTUAL SUPER ELEMENT IS ", "INCLUDED MORE THAN ONCE PLACE", "PISUTP = $$$$$$$$"},
     3},
    {-107, {"ILLEGAL TO DELETE ROOT OF ASU TREE"}, 1},
    {-108, {"INCONSISTENCY IN ACTUAL SUPER ELEMENT TREE", "IPASU = $$$$$$$$"}, 2},
    {-109,
     {"ILLEGAL TO DELETE PROTOTYPE OF SUPER ELEMENT", "WHEN ACTUAL SUPER ELEMENT INSTANCE OF THAT TYPE",
      "EXISTS  -  ISUTP = $$$$$$$$ , ISUIN = $$$$$$$$"},
     3},
    {-110, {"REQUIRED ACTUAL SUPER ELEMENT INSTANCE NOT FOUND", "ISUTPF = $$$$$$$$ , ISUINF = $$$$$$$$"}, 2},
    {-111, {"ILLEGAL INPUT", "ISUTPF = $$$$$$$$ , ISUINF = $$$$$$$$"}, 2},
    {-112, {"AUXILIARY DO NOT EXIST", "IAUX = $$$$$$$$"}, 2},
    {-113, {"AUXILIARY ALREADY EXISTS", "IAUX = $$$$$$$$$"}, 2},
    {-114, {"VERSION OF MODEL FILE TOO OLD = $$$$$$$$$"}, 1},
    {-115, {"ERROR WHEN INITIALIZING NEW AUXILIARY -", "ILLEGAL DIRECTOTY POINTER, IPADR = $$$$$$$$"}, 2},
    {-116, {"This routine was missing when linking", "this program. "}, 2},
    {-202, {"NODE COORDINATE TABLE IS EMPTY"}, 1},
    {-203, {"NODE BOUNDARY TABLE IS EMPTY"}, 1},
    {-204, {"NODE NUMBER TABLE IS EMPTY"}, 1},
    {-205, {"NODE LINEAR DEPENDENCY TABLE IS EMPTY"}, 1},
    {-206, {"NO SUPER ELEMENTS IN FILE"}, 1},
    {-207, {"ACTUAL SUPER ELEMENT TREE TABLE IS EMPTY"}, 1},
    {-301, {"PARAMETER SETTING INCONSISTENCY. RECOMPILE"}, 1},
}};

// The binary search in SPGMSG relies on this order, so it is checked at compile time: a row added
// in the wrong place stops the build instead of making some numbers unfindable. Equal neighbours
// pass the check, and the search would then find the first of them, so each number should have a
// single row.
static_assert(std::is_sorted(kMessages.begin(), kMessages.end(),
                             [](const PutGetMessage& a, const PutGetMessage& b) {
                               // Numbers are negative, so ascending -number means the greater
                               // number comes first: -1 before -3. With -3 placed ahead of -1, the
                               // test -1 > -3 holds for the later row and the assertion fails.
                               return a.number > b.number;
                             }));

}  // namespace

// Every put/get message in ascending order of -number.
std::span<const PutGetMessage> putget_messages() {
  // The span views the constant table itself, without a copy, and stays valid for the whole run.
  return kMessages;
}

// Puts the lines of put/get message number (negative) into the message buffer.
void SPGMSG(int number) {
  // Zero and positive numbers are turned away before the search, with a text of their own; no
  // message line is put for them.
  if (number >= 0) {
    MSGILL("SPGMSG", "\"I\" MUST BE NEGATIVE, I=", number);
    return;
  }
  // Finds the first row whose number is not greater than the one asked for, using the same order
  // as the assertion above. For -12 it passes -1 to -11 and stops at -12.
  auto it = std::lower_bound(kMessages.begin(), kMessages.end(), number,
                             [](const PutGetMessage& m, int n) { return m.number > n; });
  // A number without a row ends in one of two ways: -302 lies beyond the last row and gives end(),
  // while -2 falls in a gap and lands on -3. The end() test must come first, since end() may not
  // be dereferenced.
  if (it == kMessages.end() || it->number != number) {
    MSGILL("SPGMSG", "NO ERRROR MESSAGE CORRESPONDING TO I=", number);
    return;
  }
  // The row's count, not its texts, decides how many lines are put, so the two must agree; -104
  // puts three, in table order. The '$' fields go in unfilled, and callers such as
  // pg_illegal_value supply the values afterwards, from left to right.
  for (int i = 0; i < it->count; ++i) MSGPUT(it->lines[static_cast<std::size_t>(i)]);
}

}  // namespace korval
