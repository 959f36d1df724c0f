// Listing frame of the model listings (module RANKO).
//
// The model listings that PRINT (and INCLUDE's check) print share this frame:
// the paging prompt between rows, the listings' numbered messages, their own
// menu, the module's version record, the text table of the degree-of-freedom
// status codes, and three shared computations: the degree-of-freedom and
// bandwidth estimate of a superelement, the split of seconds into days,
// hours, minutes and seconds, and the transformation of a point.
//
// A listing writes through the print module (support/print.h), which its
// caller has set up for the print window or the print file. It follows one
// pattern per row or group of rows: count the lines, PRIPAG, then TRMNAT;
// when TRMNAT is true or the stop flag is set it returns at once; otherwise
// it writes the lines (WRSCR on the screen, WRLINE in the file). The first
// line of a non-empty listing is preceded by a forced new page.
//
// PRIMSG keeps the last valid message number, which a misuse that is let
// through falls back on. Misuse is reported through MSGILL (support/stops.h)
// or ends in a system error.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "modeldb/togrim.h"

namespace korval {

// The texts of the degree-of-freedom labels and status codes, 66 characters: the labels
// "TXTYTZRXRYRZ" twice (two characters per degree of freedom), "   X  " for code -1 (the degree of
// freedom does not exist), then six characters per code 0 to 5: blanks (free), "FIXED ", "PRESC.",
// "LINEAR", "SUPER ", "SUPERL".
inline constexpr std::string_view kDofStatusTexts =
    "TXTYTZRXRYRZTXTYTZRXRYRZ   X        FIXED PRESC.LINEARSUPER SUPERL";

// The six-character text of a status code -1 to 5; blanks for any other code.
std::string_view dof_status_text(int code);

// The two-character label of degree of freedom 1 to 6 (TX ... RZ); blanks for any other number.
std::string_view dof_label(int dof);

// The module's version record: RANKO, "TAVEX PUT/GET application routines", "7.5-03", date 13-MAY-2014.
void VRSRNK(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

// The paging prompt before the next lines lines. File: a new page unless they fit (lines 0: always).
// Screen: when lines is 0 or they would leave fewer than two free lines of the screen page, asks
// "CONTINUE or END"; END sets stop, CONTINUE starts a new screen page with the table heading. stop
// stays false after an abort (the caller's TRMNAT ends the listing). Only a person at the terminal
// is asked (screen_pages_ask): otherwise the new screen page starts without a question, and no
// word of the input is taken for the answer.
void PRIPAG(bool screen, int lines, bool& stop);

// True when a full screen page asks CONTINUE or END: the answer comes from a person at the terminal.
bool screen_pages_ask();

// Puts the lines of listing message number (negative) into the message buffer; the caller fills its
// fields and issues it. A number that is not negative is reported ("\"I\" MUST BE NEGATIVE, I=",
// which stops unless let through) and the last valid number is used; a number without message
// stops the program.
void PRIMSG(int number);

// Copies menu number of the listings into the caller's fields: its title (cut or padded to
// title_length), its alternatives (each cut or padded to alternative_width) into the first slots of
// alternatives, their count and the default. The one menu is -119 "CONTINUE OR END". A menu number
// that is not negative (message -11), another menu (-12), a count above the capacity or the slots
// (-13) or a default outside 0 to the count (-14) ends in a system error naming "KRVNXA".
void PRINXA(int number, int capacity, int& default_index, std::string& title,
            std::span<std::string> alternatives, int& count, int title_length, int alternative_width);

// The degree-of-freedom counts of the current superelement and the bandwidth of its free degrees of
// freedom: the largest distance, in free equations, between the first equation of an element's
// lowest node and the last equation of its highest (the diagonal excluded). A node's six degrees of
// freedom are free unless its boundary-condition code is non-zero: codes 4 and 5 count as super,
// the others as constrained. Each node is read once; the element walk finds what it needs of a
// node in a virtual array of the model file. status is 0, or the status of the first access to
// that array that failed: the counts are then left untouched (when no array could be had) or
// incomplete, and not to be used.
void ESTDOF(int& free, int& bandwidth, int& super, int& constrained, int& status);

// What ESTDOF takes of one node: the node and how many of its six degrees of freedom are free,
// super and constrained.
struct NodeDofCounts {
  int node = IPNONE;
  int free = 6, super = 0, constrained = 0;
};

// Where ESTDOF keeps what its element walk needs of each node: the node's last free equation
// times 8 plus its free count, put for the node of each sequence number and got by node (0 for a
// node not put).
class DofEntries {
 public:
  virtual ~DofEntries() = default;
  // Keeps value for node, of sequence number sequence; false, with status set, when it cannot.
  virtual bool put(int sequence, int node, std::int32_t value, int& status) = 0;
  // The value kept for node; 0 when none.
  virtual std::int32_t get(int node) = 0;
};

// ESTDOF over the n nodes of the current superelement that counts_of gives by sequence number (1 to
// n), keeping what the element walk needs in entries, for a caller that has read the nodes already.
void estimate_dofs(int n, NodeDofCounts (*counts_of)(int sequence), DofEntries& entries, int& free,
                   int& bandwidth, int& super, int& constrained, int& status);

// Splits seconds into whole days, hours and minutes and the remaining seconds (single precision,
// whole parts truncated towards zero).
void SECDHM(float seconds, int& days, int& hours, int& minutes, float& rest);

// result = R point + t, or with inverse R^T (point - t), for the TransformationMatrix matrix (R by
// columns, then t); with rotation_only t is taken as zero. result may be point.
void TRNPNT(std::span<const float> point, std::span<const float> matrix, bool rotation_only, bool inverse,
            std::span<float> result);

// Returns the module to its load state (no message number kept); for tests.
void reset_listing();

}  // namespace korval
