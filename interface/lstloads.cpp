// The load listings: PRILND (the node loads value by value), PRILOV (the
// number of load records of each load case by kind) and PRILCO (the load-case
// combinations of the assembly).
//
// Node loads are kept as the load command stores them: heads of load kind 2
// on the node (load-case and node pointer code 52) whose records carry two
// index values, the node-load kind (1 prescribed, 3 force and moment, 4
// centrifugal acceleration, 5 temperature) and the load's index; their
// integers are the value form and the sub-kind, their reals six values and,
// for the complex forms, six second values. Inertia loads (code 51) and
// element loads (code 54) are taken to carry the same two index values.
// A combination is a head of load kind 9 on the superelement element of an
// included instance (code 59) whose records hold the lower load case and the
// factor.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interface/listing.h"
#include "interface/listings.h"
#include "interface/lstframe.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/utility.h"

namespace korval {

using namespace lstframe;

namespace {

// Load cases: the count code, data items and the first heads of inertia, node, element and
// combination loads.
constexpr int kCaseCount = 213;
constexpr int kCaseNumber = 218;
constexpr int kCaseMark = 217;
constexpr int kInertiaHeads = 51;
constexpr int kNodeHeads = 52;
constexpr int kElementHeads = 54;
constexpr int kCombinationHeads = 59;

// Load heads: the load case, the next head of the kind in the load case and at the object, the
// object.
constexpr int kHeadCase = 15;
constexpr int kNextInCase = 16;
constexpr int kNextAtObject = 18;
constexpr int kHeadObject = 20;

// The index values of a node, inertia or element load record: its kind and its index.
constexpr int kIndexValues = 2;

// Node, element and instance data items.
constexpr int kInternalNumber = 201;
constexpr int kElementNumber = 206;
constexpr int kElementType = 204;
constexpr int kElementInstance = 205;

// ---- Shared pieces of the three listings

// True when load case passes the case selection.
bool case_matches(int load_case, bool selection, int mark) {
  if (!selection) return true;
  int value = 0;
  GLCADT(load_case, kCaseMark, value);
  return value == mark;
}

// Calls each(load_case) for the load cases in sequence that pass the case selection; false as soon
// as each returns false (the listing ends).
template <typename Each>
bool each_load_case(bool selection, int mark, Each each) {
  int cases = 0;
  CNTLOD(kCaseCount, cases);
  for (int sequence = 1; sequence <= cases; ++sequence) {
    int load_case = IPNONE;
    GSQLCA(sequence, load_case);
    if (load_case != IPNONE && case_matches(load_case, selection, mark) && !each(load_case)) return false;
  }
  return true;
}

// The number of a load case.
int case_number(int load_case) {
  int number = 0;
  GLCADT(load_case, kCaseNumber, number);
  return number;
}

// The kind and sub-kind of a node, inertia or element load record and its index in the head.
struct LoadKind {
  int kind = 0;
  int sub_kind = 0;
  int index = 0;
};

// The kind, sub-kind and index of a load record.
LoadKind kind_of(int record) {
  std::array<std::int32_t, kIndexValues> at{};
  GLODIX(record, kIndexValues, at);
  std::array<std::int32_t, 2> integers{};
  int ni = 2, nr = 0;
  GLODAR(record, ni, integers, nr, {});
  return {at[0], ni >= 2 ? integers[1] : 0, at[1]};
}

// ---- PRILND

// The value form of a record: the words of its lines 1-2 and 3-4 and whether it has second values.
struct ValueForm {
  std::string_view first_word;
  std::string_view second_word;
  bool complex;
};

constexpr std::array<ValueForm, 4> kValueForms = {{
    {"REAL", "", false},
    {"REAL", "IMAG.", true},
    {"AMPL.", "PH-DEG", true},
    {"AMPL.", "PH-RAD", true},
}};

// The label of a node load's first value line; stops naming PRILND for a kind or sub-kind that is
// not a node load's.
std::string_view first_label(const LoadKind& k) {
  switch (k.kind) {
    case 3:
      return "FORCE           TX TY TZ :";
    case 1:
      if (k.sub_kind == 1) return "PRE. DISPL.     TX TY TZ :";
      if (k.sub_kind == 3) return "PRE. ACC.       TX TY TZ :";
      break;
    case 4:
      return "CENT. ACC.      TX TY TZ :";
    case 5:
      if (k.sub_kind == 1) return "TEMPRATURE      TX TY TZ :";
      if (k.sub_kind == 2) return "TEMP. 1 DERIV.  TX TY TZ :";
      if (k.sub_kind == 3) return "TEMP. 2 DERIV.  TX TY TZ :";
      break;
    default:
      break;
  }
  SYSERR("PRILND");
}

// What PRILND works with.
struct NodeLoadRun {
  int mode = 1;
  bool screen = true;
  char letter = 'F';
  int decimals = 4;
  bool zeros = false;
  int kind = 0;
  bool by_case = true;      // modes 1, 3, 5
  bool listed = false;      // a block has been written
  bool group_open = false;  // the current load case (or node) has had its first block
};

// The number a node is listed and sorted by: external in modes 1 and 2, else internal (mode 5,
// which shows the triplets, sorts by the node sequence).
int node_number(const NodeLoadRun& run, int node) {
  if (run.mode <= 2) {
    NodeKey key{};
    GNODKY(node, key);
    return key[2];
  }
  int number = 0;
  GNODID(node, kInternalNumber, number);
  return number;
}

// Writes the block of one load record of head; false when the listing is to end.
bool node_load_block(NodeLoadRun& run, int head, int record) {
  const LoadKind k = kind_of(record);
  if (run.kind != 0 && k.kind != run.kind) return true;
  const std::string_view label = first_label(k);
  std::array<std::int32_t, 2> integers{};
  std::array<float, 12> values{};
  int ni = 2, nr = 12;
  GLODAR(record, ni, integers, nr, values);
  const int form = integers[0];
  if (form < 0 || form > 3) SYSERR("PRILND");
  const ValueForm& f = kValueForms[static_cast<std::size_t>(form)];
  int item = 0, element = IPNONE, transformation = IPNONE;
  GLODIT(record, item, element, transformation);
  int node = IPNONE, load_case = IPNONE;
  GLHDIP(head, kHeadObject, node);
  GLHDIP(head, kHeadCase, load_case);
  const int number = case_number(load_case);

  const bool first_of_group = !run.group_open;
  int lines = first_of_group ? 4 : 2;
  if (run.mode == 5) ++lines;
  if (element != IPNONE || transformation != IPNONE) ++lines;
  lines += f.complex ? 4 : 2;
  if (!run.listed) new_page(run.screen);
  if (!go_on(run.screen, lines)) return false;
  run.listed = true;
  run.group_open = true;

  std::string line = blank_line();
  if (first_of_group) {
    write_line(run.screen, line);
    line = blank_line();
    if (run.by_case) {
      place(line, 1, "L O A D C A S E          :");
      INTFLD(line, 58, 71, number);
    } else {
      place(line, 1, "N O D E                  :");
      INTFLD(line, 28, 41, node_number(run, node));
    }
    write_line(run.screen, line);
  }
  line = blank_line();
  write_line(run.screen, line);
  line = blank_line();
  if (run.mode == 5) {
    NodeKey key{};
    GNODKY(node, key);
    place(line, 1, "NODE                     :");
    INTFLD(line, 28, 41, key[0]);
    INTFLD(line, 43, 56, key[1]);
    INTFLD(line, 58, 71, key[2]);
    write_line(run.screen, line);
    line = blank_line();
    place(line, 1, "         INDEX  LOADCASE :");
  } else {
    place(line, 1, "NODE     INDEX  LOADCASE :");
    INTFLD(line, 28, 41, node_number(run, node));
  }
  INTFLD(line, 43, 56, k.index);
  INTFLD(line, 58, 71, number);
  write_line(run.screen, line);
  if (element != IPNONE) {
    int element_number = 0;
    GELIDT(element, kElementNumber, element_number);
    line = blank_line();
    place(line, 1, "LOCAL CO. SY. OF ELEMENT :");
    INTFLD(line, 28, 41, element_number);
    write_line(run.screen, line);
  }
  if (transformation != IPNONE) {
    int transformation_number = 0;
    std::array<float, 12> matrix{};
    GTRNP(transformation, transformation_number, matrix);
    line = blank_line();
    place(line, 1, "TRANSF. CO. SY.          :");
    INTFLD(line, 28, 41, transformation_number);
    write_line(run.screen, line);
  }

  const std::array<std::string_view, 4> labels = {
      label, k.kind == 3 ? "MOMENT          RX RY RZ :" : "                RX RY RZ :",
      "                TX TY TZ :", "                RX RY RZ :"};
  const std::size_t value_lines = f.complex ? 4 : 2;
  for (std::size_t j = 0; j < value_lines; ++j) {
    line = blank_line();
    place(line, 1, labels[j]);
    for (std::size_t c = 0; c < 3; ++c) {
      const float value = values[3 * j + c];
      const int first = 28 + 15 * static_cast<int>(c);
      if (value != 0.0F || run.zeros) REAFLD(line, first, first + 13, run.letter, run.decimals, value);
    }
    place(line, 74, j < 2 ? f.first_word : f.second_word);
    write_line(run.screen, line);
  }
  return true;
}

// Sorts the batch of count heads by their keys and writes their blocks; false when the listing
// is to end.
bool node_load_batch(NodeLoadRun& run, std::span<int> heads, std::span<int> keys, int count) {
  SRTINS(keys, heads, count, true, true);
  for (int i = 0; i < count; ++i) {
    const int head = heads[static_cast<std::size_t>(i)];
    int record = IPNONE;
    for (GIPLDF(head, record); record != IPNONE; GNXLOD(record, record))
      if (!node_load_block(run, head, record)) return false;
  }
  return true;
}

// Collects heads with their keys into batches of at most room; a head that finds the batch full
// first has the batch written after message -518.
class HeadBatch {
 public:
  HeadBatch(NodeLoadRun& run, std::span<int> heads, std::span<int> keys, int room)
      : run_(run), heads_(heads), keys_(keys), room_(room) {}

  // Adds head with key; false when the listing is to end.
  bool add(int head, int key) {
    if (count_ == room_) {
      PRIMSG(-518);
      MSGUSE(-1);
      if (!flush()) return false;
    }
    heads_[static_cast<std::size_t>(count_)] = head;
    keys_[static_cast<std::size_t>(count_)] = key;
    ++count_;
    return true;
  }

  // Writes the batch and empties it; false when the listing is to end.
  bool flush() {
    const int count = count_;
    count_ = 0;
    return node_load_batch(run_, heads_, keys_, count);
  }

 private:
  NodeLoadRun& run_;
  std::span<int> heads_;
  std::span<int> keys_;
  int room_;
  int count_ = 0;
};

// ---- PRILOV

// The layout of one overview mode: the table heading lines under the superelement heading, the
// load-case column, the first count column, the width of the count columns and their step.
struct OverviewLayout {
  std::array<std::string_view, 4> heading;
  int heading_count;
  int case_last;
  int first;
  int width;
  int step;
  int counts;
};

constexpr std::array<OverviewLayout, 4> kOverviewLayouts = {{
    {{"              N U M B E R   O F   L O A D S", "LOADCASE    INERTIA     NODAL       ELEMENTAL",
      "----------  ----------  ----------  ----------", ""},
     3,
     10,
     13,
     10,
     12,
     3},
    {{"                      N U M B E R   O F   N O D A L   L O A D S",
      "          FORCES    PRESCR.   PRESCR.   ROT.                TEMP.     TEMP.",
      "LOADCASE  MOMENTS   DISPL.    ACC.      ACC.      TEMP.     1 DERIV.  2 DERIV.",
      "--------  --------  --------  --------  --------  --------  --------  --------"},
     4,
     8,
     11,
     8,
     10,
     7},
    {{"          N U M B E R       O F       E L E M E N T A L      L O A D S",
      "          DISTRIB.  POINT ON            UNIFORM   UNIFORM    TEMPE-",
      "LOADCASE  BEAM      BEAM      LINE      SURFACE   VOLUME     RATURE",
      "--------  --------  --------  --------  --------  --------  --------"},
     4,
     8,
     11,
     8,
     10,
     6},
    {{"           NUMBER OF INERTIA LOADS", "LOADCASE    GRAVITY     ROT. ACC.",
      "----------  ----------  ----------", ""},
     3,
     10,
     13,
     10,
     12,
     2},
}};

using Counts = std::array<int, 7>;

// The records of the heads chained from load case's pointer code.
template <typename Each>
void for_each_record(int load_case, int code, Each each) {
  int head = IPNONE;
  for (GLCAIP(load_case, code, head); head != IPNONE; GLHDIP(head, kNextInCase, head)) {
    int record = IPNONE;
    for (GIPLDF(head, record); record != IPNONE; GNXLOD(record, record)) each(record);
  }
}

// The column of a node-load record in mode 2; -1 for a kind that is not a node load's.
int node_column(const LoadKind& k) {
  if (k.kind == 3) return 0;
  if (k.kind == 1 && k.sub_kind == 1) return 1;
  if (k.kind == 1 && k.sub_kind == 3) return 2;
  if (k.kind == 4) return 3;
  if (k.kind == 5 && k.sub_kind >= 1 && k.sub_kind <= 3) return 3 + k.sub_kind;
  return -1;
}

// The column of an element-load record in mode 3; -1 for a kind that is not an element load's.
int element_column(const LoadKind& k) {
  if (k.kind == 4 && k.sub_kind == 1) return 0;
  if (k.kind == 4 && k.sub_kind == 2) return 1;
  if (k.kind == 2) return 2;
  if (k.kind == 1) return 3;
  if (k.kind == 3) return 4;
  if (k.kind == 5) return 5;
  return -1;
}

// The column of an inertia-load record in mode 4; -1 for another kind.
int inertia_column(const LoadKind& k) {
  if (k.kind == 1) return 0;
  if (k.kind == 4) return 1;
  return -1;
}

// The counts of one load case in mode; stops naming PRILOV for a kind the mode does not know.
Counts overview_counts(int mode, int load_case) {
  Counts counts{};
  if (mode == 1) {
    const std::array<int, 3> codes = {kInertiaHeads, kNodeHeads, kElementHeads};
    for (std::size_t c = 0; c < codes.size(); ++c)
      for_each_record(load_case, codes[c], [&](int) { ++counts[c]; });
    return counts;
  }
  const int code = mode == 2 ? kNodeHeads : mode == 3 ? kElementHeads : kInertiaHeads;
  int (*column)(const LoadKind&) = mode == 2 ? node_column : mode == 3 ? element_column : inertia_column;
  for_each_record(load_case, code, [&](int record) {
    const int c = column(kind_of(record));
    if (c < 0) SYSERR("PRILOV");
    ++counts[static_cast<std::size_t>(c)];
  });
  return counts;
}

}  // namespace

// Lists the node loads value by value, by load case or by node.
void PRILND(int mode, bool screen, bool reserved, int /*page_length*/, char letter, int decimals, bool zeros,
            int kind, int tag_number, int tag_value, bool case_selection, int mark, int capacity,
            std::span<int> heads, std::span<int> keys) {
  if (reserved || mode < 1 || mode > 5) SYSERR("PRILND");
  // A batch never reaches past the caller's lists.
  const std::size_t room =
      std::min({static_cast<std::size_t>(std::max(capacity, 0)) + 1, heads.size(), keys.size()});
  if (room == 0) SYSERR("PRILND");
  NodeLoadRun run;
  run.mode = mode;
  run.screen = screen;
  run.letter = letter;
  run.decimals = decimals;
  run.zeros = zeros;
  run.kind = kind;
  run.by_case = mode % 2 == 1;
  set_sub_heading(screen, "NODE LOADS", 10);
  set_table_heading({});
  HeadBatch batch(run, heads, keys, static_cast<int>(room));

  bool complete = true;
  if (run.by_case) {
    complete = each_load_case(case_selection, mark, [&](int load_case) {
      run.group_open = false;
      int head = IPNONE;
      for (GLCAIP(load_case, kNodeHeads, head); head != IPNONE; GLHDIP(head, kNextInCase, head)) {
        int node = IPNONE;
        GLHDIP(head, kHeadObject, node);
        if (tag_matches(node, tag_number, tag_value) && !batch.add(head, node_number(run, node)))
          return false;
      }
      return batch.flush();
    });
  } else {
    complete = each_chosen_node(tag_number, tag_value, [&](int, int node) {
      run.group_open = false;
      int head = IPNONE;
      for (GNODIP(node, 0, kNodeHeads, head); head != IPNONE; GLHDIP(head, kNextAtObject, head)) {
        int load_case = IPNONE;
        GLHDIP(head, kHeadCase, load_case);
        if (case_matches(load_case, case_selection, mark) && !batch.add(head, case_number(load_case)))
          return false;
      }
      return batch.flush();
    });
  }
  if (complete && !run.listed) report_empty(screen, PRIMSG, -519);
}

// Lists the number of load records of each load case by kind.
void PRILOV(int mode, bool screen, int /*page_length*/, bool zeros, bool selection, int mark) {
  if (mode < 1 || mode > 4) SYSERR("PRILOV");
  const OverviewLayout& layout = kOverviewLayouts[static_cast<std::size_t>(mode - 1)];
  set_sub_heading(screen, "LOADS OVERVIEW", 14);
  int unchecked = 0;  // a level the heading does not find stays blank
  const std::array<std::string, 3> top = superelement_heading(MissingLevel::blank, unchecked);
  std::vector<std::string> heading(top.begin(), top.end());
  for (int i = 0; i < layout.heading_count; ++i)
    heading.emplace_back(layout.heading[static_cast<std::size_t>(i)]);
  set_table_heading(heading);

  bool listed = false;
  each_load_case(selection, mark, [&](int load_case) {
    const Counts counts = overview_counts(mode, load_case);
    if (!listed) new_page(screen);
    listed = true;
    if (!go_on(screen)) return false;
    std::string line = blank_line();
    INTFLD(line, 1, layout.case_last, case_number(load_case));
    for (int c = 0; c < layout.counts; ++c) {
      const int value = counts[static_cast<std::size_t>(c)];
      const int first = layout.first + c * layout.step;
      if (value != 0 || zeros) INTFLD(line, first, first + layout.width - 1, value);
    }
    write_line(screen, line);
    return true;
  });
  if (!listed) report_empty(screen, PRIMSG, -516);
}

// Lists the load-case combinations of the current assembly, superelement by superelement.
void PRILCO(bool screen, int page_length, char letter, int decimals) {
  set_sub_heading(screen, "LOAD CASE COMBINATION", 25);
  int unchecked = 0;  // a level the heading does not find stays blank
  const std::array<std::string, 3> top = superelement_heading(MissingLevel::blank, unchecked);
  const std::array<std::string, 6> heading = {
      top[0],
      top[1],
      top[2],
      "        SUP.EL SUP.EL",
      "LC      TYPE   INDEX  LEVEL   LLC    FACTOR    LLC    FACTOR    LLC    FACTOR  ",
      "------  ------ ------ ------  ------ --------  ------ --------  ------ --------"};
  set_table_heading(heading);

  bool listed = false;
  each_load_case(false, 0, [&](int load_case) {
    int head = IPNONE;
    GLCAIP(load_case, kCombinationHeads, head);
    if (head == IPNONE) return true;
    if (!listed) new_page(screen);
    listed = true;
    // The case number stands on the case's first line only: every written line is cleared.
    std::string line = blank_line();
    INTFLD(line, 1, 6, case_number(load_case));
    for (; head != IPNONE; GLHDIP(head, kNextInCase, head)) {
      int element = IPNONE, type = 0, instance = 0, level = 0;
      GLHDIP(head, kHeadObject, element);
      GELIDT(element, kElementType, type);
      GELIDT(element, kElementInstance, instance);
      INTFLD(line, 9, 14, type);
      INTFLD(line, 16, 21, instance);
      int status = 0;
      const bool found = level_of(type, instance, level, status);
      if (status != 0) return false;
      if (found) INTFLD(line, 23, 28, level);
      int pairs = 0, record = IPNONE;
      for (GIPLDF(head, record); record != IPNONE; GNXLOD(record, record)) {
        std::array<std::int32_t, 1> lower{};
        std::array<float, 1> factor{};
        int ni = 1, nr = 1;
        GLODAR(record, ni, lower, nr, factor);
        INTFLD(line, 31 + 17 * pairs, 36 + 17 * pairs, lower[0]);
        REAFLD(line, 38 + 17 * pairs, 45 + 17 * pairs, letter, decimals, factor[0]);
        if (++pairs < 3) continue;
        if (screen_page_ends(screen, page_length)) return false;
        write_line(screen, line);
        line = blank_line();
        pairs = 0;
      }
      if (pairs == 0) continue;
      if (screen_page_ends(screen, page_length)) return false;
      write_line(screen, line);
      line = blank_line();
    }
    return true;
  });
  if (!listed) report_empty(screen, PRIMSG, -503);
}

}  // namespace korval
