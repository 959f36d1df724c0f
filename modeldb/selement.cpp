// The superelement table of the main directory and the current superelement:
// creating and deleting superelements with their own directories, looking
// them up, making one current, counting and listing them, and the coordinate
// box kept with each.
//
// Table record (10 words, search key 1 = superelement type): type, index,
// directory, largest corner (3 reals), smallest corner (3 reals), box flag.
// Records of an older layout are shorter and have no box.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "modeldb/harpen.h"
#include "modeldb/nodeindex.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kType = 0;
constexpr int kIndex = 1;
constexpr int kDirectory = 2;
constexpr int kLargest = 3;
constexpr int kSmallest = 6;
constexpr int kBoxFlag = 9;
constexpr int kFullLength = 10;

// One word of a table record.
std::int32_t table_word(int record, int position) {
  int a = 0, n = 0;
  BUFDAT(TYPSEL, record, a, n);
  std::int32_t value = 0;
  GEINVA(a, position, n, value);
  return value;
}

// Stops with message -101 or -102 (the superelement's type and index) naming routine.
[[noreturn]] void superelement_stop(int message, std::string_view routine, int type, int index) {
  SPGMSG(message);
  MSGINT(type);
  MSGINT(index);
  SYSERR(routine);
}

// The table record of an existing superelement; a missing one stops with message -101.
int existing(std::string_view routine, int type, int index) {
  int record = find_superelement(type, index);
  if (record == IPNONE) superelement_stop(-101, routine, type, index);
  return record;
}

// A coordinate box as stored in a table record.
struct Box {
  std::array<float, 3> largest{}, smallest{};
  std::int32_t flag = 0;
};

}  // namespace

// The table record of superelement (type, index): the last record with that type through key 1,
// then back through the records of equal type.
int find_superelement(int type, int index) {
  return pg_find_keyed(TYPSEL, type, kIndex, index);
}

// Creates superelement (type, index) with its own directory, declared by the type definer.
void NEWSEL(int type, int index, int& status) {
  HarpenState& s = pg_state();
  MainDirectoryScope main("NEWSEL");
  if (find_superelement(type, index) != IPNONE) superelement_stop(-102, "NEWSEL", type, index);
  int st = 0;
  int directory = NEWDIR(s.unit, -1, kSuperelementDirectoryKind, st);
  if (st != 0) {
    status = pg_status_exit(st, "NEWSEL");
    return;
  }
  if (directory == 1) {
    SPGMSG(-105);
    MSGINT(directory);
    SYSERR("NEWSEL");
  }
  // The definer runs with the new directory current, also for the frame.
  int previous = s.current_directory;
  pg_make_current(directory, "NEWSEL");
  s.current_directory = directory;
  if (s.type_definer != nullptr) s.type_definer(st);
  s.current_directory = previous;
  pg_make_current(1, "NEWSEL");
  int record = IPNONE;
  if (st == 0) record = NEWDAT(TYPSEL, s.sel_length, st);
  if (st != 0) {
    int removed = 0;
    DELDIR(s.unit, -1, directory, removed);
    if (removed != 0) pg_status_exit(removed, "NEWSEL");
    status = pg_status_exit(st, "NEWSEL");
    return;
  }
  int a = 0, n = 0;
  BUFDAT(TYPSEL, record, a, n);
  const std::int32_t head[3] = {type, index, directory};
  PUINAR(a, kType, n, head, 3);
  const std::array<float, 6> box{};
  PUREAR(a, kLargest, n, box, 6);
  PUINVA(a, kBoxFlag, n, 0);
  CNGKEY(TYPSEL, record, 1, type);
  status = 0;
}

// Deletes a superelement's directory with all its data and its table record.
void DELSEL(int type, int index, int& status) {
  HarpenState& s = pg_state();
  MainDirectoryScope main("DELSEL");
  int record = existing("DELSEL", type, index);
  int directory = table_word(record, kDirectory);
  xyz_forget(directory);
  release_open_sets(directory);
  int st = 0;
  DELDIR(s.unit, -1, directory, st);
  if (st != 0) {
    status = pg_status_exit(st, "DELSEL");
    return;
  }
  // A deleted current superelement leaves the main directory current.
  if (s.current_directory == directory) s.current_directory = s.current_sel = s.current_aux = IPNONE;
  DELDAT(TYPSEL, record);
  status = 0;
}

// exists: -1 when the table holds (type, index), else 0.
void EXSSEL(int type, int index, int& exists, int& status) {
  MainDirectoryScope main("EXSSEL");
  exists = find_superelement(type, index) != IPNONE ? -1 : 0;
  status = 0;
}

// Makes superelement (type, index) current; type -1 makes the main directory current.
void CURSEL(int type, int index, int& status) {
  HarpenState& s = pg_state();
  if (s.current_directory != IPNONE || type == -1) pg_make_current(1, "CURSEL");
  s.current_directory = s.current_sel = s.current_aux = IPNONE;
  if (type != -1) {
    int record = existing("CURSEL", type, index);
    int directory = table_word(record, kDirectory);
    pg_make_current(directory, "CURSEL");
    s.current_directory = directory;
    s.current_sel = record;
  }
  status = 0;
}

// The current superelement; -1, -1 while the main directory is current.
void WHCSEL(int& type, int& index, int& status) {
  HarpenState& s = pg_state();
  status = 0;
  if (s.current_sel == IPNONE) {
    type = index = -1;
    return;
  }
  MainDirectoryScope main("WHCSEL");
  type = table_word(s.current_sel, kType);
  index = table_word(s.current_sel, kIndex);
}

// The numbers of superelements and of records in the tree of instances (root included).
void CNTSEL(int& superelements, int& instances, int& status) {
  MainDirectoryScope main("CNTSEL");
  ANTDAT(TYPSEL, superelements);
  ANTDAT(TYPASU, instances);
  status = 0;
}

// The superelement at position sequence of the table's key order.
void GSELNO(int sequence, int& type, int& index, int& status) {
  MainDirectoryScope main("GSELNO");
  int value = 0;
  int record = GPTSEQ(TYPSEL, 1, sequence, value);
  if (record == IPNONE) {
    pg_illegal_value("ISELSQ", sequence, "GSELNO");
  }
  type = table_word(record, kType);
  index = table_word(record, kIndex);
  status = 0;
}

namespace {

// The box of a table record of full length; false for a missing superelement or a short record.
bool read_box(int type, int index, int& record, Box& box) {
  record = find_superelement(type, index);
  if (record == IPNONE) return false;
  int a = 0, n = 0;
  BUFDAT(TYPSEL, record, a, n);
  if (n < kFullLength) return false;
  GEREAR(a, kLargest, n, box.largest, 3);
  GEREAR(a, kSmallest, n, box.smallest, 3);
  GEINVA(a, kBoxFlag, n, box.flag);
  return true;
}

}  // namespace

// The stored coordinate box of a superelement; found false (corners untouched) when there is none.
void GCOSEL(int type, int index, std::array<float, 3>& smallest, std::array<float, 3>& largest, bool& found,
            int& status) {
  MainDirectoryScope main("GCOSEL");
  int record = IPNONE;
  Box box;
  found = read_box(type, index, record, box) && box.flag == 1;
  if (found) {
    smallest = box.smallest;
    largest = box.largest;
  }
  status = 0;
}

// Stores (mode 1, or no box yet) or widens componentwise the coordinate box of a superelement.
void PCOSEL(int type, int index, int mode, const std::array<float, 3>& smallest,
            const std::array<float, 3>& largest, int& status) {
  MainDirectoryScope main("PCOSEL");
  status = 0;
  int record = IPNONE;
  Box box;
  if (!read_box(type, index, record, box)) return;
  if (mode == 1 || box.flag == 0) {
    box.largest = largest;
    box.smallest = smallest;
  } else {
    for (std::size_t k = 0; k < 3; ++k) {
      box.largest[k] = std::max(box.largest[k], largest[k]);
      box.smallest[k] = std::min(box.smallest[k], smallest[k]);
    }
  }
  int a = 0, n = 0;
  BUFDAT(TYPSEL, record, a, n);
  PUREAR(a, kLargest, n, box.largest, 3);
  PUREAR(a, kSmallest, n, box.smallest, 3);
  PUINVA(a, kBoxFlag, n, 1);
}

}  // namespace korval
