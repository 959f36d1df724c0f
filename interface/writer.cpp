// The interface-file writer WRISEL, its messages WRIMSG and the record
// helpers its record writers share.
//
// WRISEL writes no values itself: it runs one record writer per record group
// in the fixed order the solver reads them, tests for an abort between
// groups, stops at the first failure, and always ends the file with IEND.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "cmdinput/cmdinput.h"
#include "interface/interface.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

InterfaceWriterState writer_state_record;

// ---- Messages

struct WriterMessage {
  int number;  // positive
  std::array<std::string_view, 3> lines;
  int count;
};

// clang-format off
constexpr std::array<WriterMessage, 40> kMessages = {{
    {1, {"NDOF and numbers of data in material card", "do not correspond"}, 2},
    {2, {"WRITING OF SUPER ELEMENTS ABORTED"}, 1},
    {3, {"NO LINEAR DEPENDENT DEGREES OF FREEDOM FOR", "NODE: INODE=$$$$$$$$$"}, 2},
    {4, {"NOT CORROSPONDING NUMBER OF DEGREES OF ", "FREEDOM WITH NUMBER OF \"BETA\" CONTRIBUTIONS"}, 2},
    {5, {"$$$$$$ NODES WRITTEN"}, 1},
    {6, {"$$$$$$ SUPER ELEMENTS WRITTEN"}, 1},
    {7, {"$$$$$$ BASIC ELEMENTS WRITTEN"}, 1},
    {8, {"$$$$$$ LOAD CASES WRITTEN"}, 1},
    {9, {"NONEXISTING NODE FOR ELEMENT"}, 1},
    {10, {"Illegal number of material data in T80PG"}, 1},
    {12, {"Illegal value of $$$$$$$ = $$$$$$$$$$"}, 1},
    {13, {"MASS ON NOT DEFINED DEGREE OF FREEDOM"}, 1},
    {14, {"NODE $$$$$$$$ IS NOT CONNECTED TO ANY ELEMENT"}, 1},
    {15, {"$$$$$$ NODES ARE NOT CONNECTED TO ANY ELEMENT"}, 1},
    {16, {"ELEMENT $$$$$$$$ HAS NO MATERIAL"}, 1},
    {17, {"$$$$$$ ELEMENTS HAVE NO MATERIAL"}, 1},
    {18, {"ELEMENT $$$$$$$$ HAS NO SECTION"}, 1},
    {19, {"$$$$$$ ELEMENTS HAVE NO SECTION"}, 1},
    {20, {"INTERFACE FILE IS NOT PROPER FOR ANALYSIS"}, 1},
    {21, {"ELEMENT TYPE $$$$$$ IS NOT IMPLEMENTED"}, 1},
    {22, {"ILLEGAL PARAMETER FOR COMBINATION OF", "ISOTROPIC AND KINEMATIC HARDENING"}, 2},
    {23, {"ELEMENT $$$$$$$$ - LOCAL COORDINATE SYSTEM ERROR"}, 1},
    {24, {"ILLEGAL NUMBER OF LOAD DATA IN T80PG"}, 1},
    {25, {"         THERE ARE NO LOAD CASES"}, 1},
    {26, {"MATERIAL TYPE MATGNS WITH $$$$$$$$", "NUMBER OF DEGREES OF FREEDOM"}, 2},
    {27, {"SUPER ELEMENT TYPE: $$$$$$$$, INDEX: $$$$$$$$"}, 1},
    {28, {"ECCENTRICITY NUMBER $$$$$$$$ REFERS", "NON-EXSISTING ELEMENT"}, 2},
    {29, {"ECCENTRICITY NUMBER $$$$$$$$ REFERS", "NON-EXSISTING TRANSFORMATION"}, 2},
    {30, {"ILLEGAL DISTRIBUTED LOAD DATA", "DISTANCE TOO LARGE COMPARED TO ELEMENT LENGTH",
          "LOADCASE: $$$$$$, ELEMENT: $$$$$$, INDEX: $$$$$$"}, 3},
    {31, {"ILLEGAL POINT LOAD DATA", "DISTANCE TOO LARGE COMPARED TO ELEMENT LENGTH",
          "LOADCASE: $$$$$$, ELEMENT: $$$$$$, INDEX: $$$$$$"}, 3},
    {32, {"$$$$$$ BEAM ELEMENTS GIVEN DEFAULT", "       LOCAL COORDINATE SYSTEM"}, 2},
    {33, {"SUPER ELEMENT CAN NOT BE ROTATED OR MIRRORED DUE", "TO SUPER NODES WITH RARE SUPER DEGREE OF FREEDOM"}, 2},
    {34, {"ELEMENT $$$$$$$$ HAS NO CORRESPONDING 2D TYPE"}, 1},
    {35, {"$$$$$$ ELEMENTS HAVE NO CORRESPONDING 2D TYPE"}, 1},
    {36, {"MATERIAL TYPE TWO NODE $$$$$$$$$$$$$$$$", "WITH TOTALLY $$$$$$$$ DEGREES OF FREEDOM"}, 2},
    {37, {"SET $$$$$$$$ IS WRITTEN $$$$$$$$$$$$$$$$$$$$$$"}, 1},
    {38, {"ELEMENT $$$$$$$$ HAS NO THICKNESS"}, 1},
    {39, {"$$$$$$ ELEMENTS HAVE NO THICKNESS"}, 1},
    {40, {"NON-POSITIVE THICKNESS DEFINED", "SOME ELEMENTS MAY BE WITHOUT THICKNESS"}, 2},
    {99, {"FAILED TO EXPAND INTERFACE FILE"}, 1},
}};
// clang-format on

// The last valid message number, used again after a misuse report.
int last_message = 0;

const WriterMessage* find_message(long long number) {
  for (const WriterMessage& m : kMessages)
    if (m.number == number) return &m;
  return nullptr;
}

// ---- The record groups

// When a group is written.
enum class Condition { Always, AboveFirstLevel, NodeMasses, Acfd, Concepts };

struct Group {
  void (*writer)(int& status);
  Condition condition;
  int count_message;  // 0, or the message that reports the group's count after it
};

// Groups after IDENT and DATE, in file order.
constexpr std::array<Group, 26> kGroups = {{
    {nullptr, Condition::AboveFirstLevel, 0},  // hierarchy: WHIERA, called with type and level
    {WGNODE, Condition::Always, 0},
    {WGCORD, Condition::Always, 0},
    {WBNMAS, Condition::NodeMasses, 0},
    {WBNINC, Condition::Always, 0},
    {WBNBCD, Condition::Always, 0},
    {WBNTRC, Condition::Always, 0},
    {WBNDOF, Condition::Always, 0},
    {WBLDEP, Condition::Always, 0},
    {WBNIEQ, Condition::Always, 0},
    {WACFD1, Condition::Acfd, 0},
    {WGELM2, Condition::AboveFirstLevel, -6},
    {WGELM1, Condition::Always, -7},
    {WSECT, Condition::Always, 0},
    {WMAT, Condition::Always, 0},
    {WGECCE, Condition::Always, 0},
    {WBELFI, Condition::Always, 0},
    {WGUNIV, Condition::Always, 0},
    {WGELR1, Condition::Always, 0},
    {WBSELL, Condition::AboveFirstLevel, 0},
    {WGRAV, Condition::Always, 0},
    {WGSLAY, Condition::Always, 0},
    {WNLOAD, Condition::Always, 0},
    {WELOAD, Condition::Always, 0},
    {WSET, Condition::Always, 0},
    {WCONCP, Condition::Concepts, 0},
}};

constexpr int kNodeMassSwitch = 2;
constexpr int kAcfdSwitches[] = {5, 7};

bool group_applies(Condition condition, const InterfaceWriterState& s) {
  switch (condition) {
    case Condition::Always:
      return true;
    case Condition::AboveFirstLevel:
      return s.level > 1;
    case Condition::NodeMasses:
      return program_switch(kNodeMassSwitch) != 0;
    case Condition::Acfd:
      return program_switch(kAcfdSwitches[0]) != 0 || program_switch(kAcfdSwitches[1]) != 0;
    case Condition::Concepts:
      return fixtext::trim(s.program) == "WOLKENTA";
  }
  return false;
}

// Writes the groups in order; false at the first failure (status set) or abort.
bool write_groups(InterfaceWriterState& s, int& status) {
  for (const Group& g : kGroups) {
    if (!group_applies(g.condition, s)) continue;
    if (g.writer == nullptr)
      WHIERA(s.type, s.level, status);
    else
      g.writer(status);
    if (g.count_message != 0) {
      WRIMSG(g.count_message);
      MSGINT(g.count_message == -6 ? s.superelement_elements : s.basic_elements);
      MSGUSE(0);
    }
    if (status != 0 || TRMNAT()) return false;
  }
  return true;
}

}  // namespace

// ---- State and record helpers

InterfaceWriterState& writer_state() {
  return writer_state_record;
}

// Reports a failed write of a record.
void report_write_failure(int io_status) {
  WRIMSG(-99);
  MSGOPR(io_status);
  MSGUSE(3);
}

// Writes a record of any length through WRCARD, in pieces of whole lines when it exceeds the buffer.
int put_record(std::string_view name, std::span<const float> values, int n, int& line_counter) {
  InterfaceWriterState& s = writer_state();
  constexpr int kPiece = kWriterValues / 4 * 4;  // values of a piece: whole lines that fit the buffer
  const std::span<const std::string> no_text;
  std::span<float> piece(s.piece);
  int status = 0;
  int first = 0;
  std::string_view piece_name = name;
  do {
    const int count = std::min(std::max(n - first, 0), kPiece);
    // The copy leaves the caller's values as they were, even where WRCARD pads with zeros; adding
    // zero writes a negated zero (the translation of an inverted identity) as 0.
    for (int k = 0; k < count; ++k)
      piece[static_cast<std::size_t>(k)] =
          first + k < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(first + k)] + 0.0F : 0.0F;
    if (count == 0) piece[0] = 0.0F;
    WRCARD(s.unit, s.formatted, piece_name, piece, std::max(count, 1), no_text, line_counter, status);
    if (status != 0) return status;
    first += kPiece;
    piece_name = "";
  } while (first < n);
  return status;
}

// Writes a record and reports a failure.
bool write_record(std::string_view name, std::span<const float> values, int n, int& status) {
  status = put_record(name, values, n, writer_state().line_counter);
  if (status == 0) return true;
  report_write_failure(status);
  return false;
}

// Writes the first n values of the value buffer as a record and reports a failure.
bool write_record(std::string_view name, int n, int& status) {
  return write_record(name, writer_state().values, n, status);
}

// ---- WRISEL and WRIMSG

// Writes the current superelement to the interface file open on unit, from IDENT to IEND.
bool WRISEL(int node_numbering, float tolerance, int type, int level, int dimension, std::string_view program,
            std::string_view version, std::string_view date, int unit, bool formatted, int& status) {
  InterfaceWriterState& s = writer_state();
  s = InterfaceWriterState{};
  s.node_numbering = node_numbering;
  s.tolerance = tolerance;
  s.type = type;
  s.level = level;
  s.dimension = dimension;
  s.program = std::string(program);
  s.unit = unit;
  s.formatted = formatted;

  status = 0;
  bool complete = false;
  WIDENT(level, type, status);
  if (status == 0 && !TRMNAT()) {
    int date_status = 0;
    WRDATE(unit, formatted, program, version, date, s.line_counter, date_status);
    if (!TRMNAT()) {
      if (date_status != 0) {
        report_write_failure(date_status);
        status = date_status;
      } else {
        complete = write_groups(s, status);
      }
    }
  }
  int end_status = 0;
  WIEND(end_status);
  if (status == 0) status = end_status;
  return complete && status == 0;
}

// Puts the lines of writer message -number into the message buffer.
void WRIMSG(int number) {
  const WriterMessage* m = number < 0 ? find_message(-static_cast<long long>(number)) : nullptr;
  if (m == nullptr) {
    MSGILL("WRIMSG", number >= 0 ? "\"I\" MUST BE NEGATIVE, I=" : "NO ERRROR MESSAGE CORRESPONDING TO I=",
           number);
    if (last_message == 0) return;
    m = find_message(-static_cast<long long>(last_message));
  } else {
    last_message = number;
  }
  for (int k = 0; k < m->count; ++k) MSGPUT(m->lines[static_cast<std::size_t>(k)]);
}

}  // namespace korval
