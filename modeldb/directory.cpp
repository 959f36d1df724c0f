// Directories and data types: creating, selecting and deleting directories,
// declaring data types in the current directory and looking them up.
//
// Directories form a ring through words 5 (backward) and 6 (forward) anchored
// at record 1; a new one is linked in directly after record 1. A ring link is
// checked against the record count and against its neighbour's link back
// before it is followed or changed.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "modeldb/fsstate.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kWords = kRecordWords;

// Reads a directory, stopping on failure; returns its buffer.
int read_directory(int unit, int record) {
  int b = 0, base = 0, copy = 0, st = 1;
  GFIREC(unit, record, 0, b, base, copy, st);
  return b;
}

// The record count of the unit's file (record 1 word 9).
int record_count(int unit) {
  return buffer_words(read_directory(unit, 1))[9];
}

// Issues a type message with the type filled in, takes the status exit and sets status.
void type_exit(bool saved, int code, int type, int& status) {
  fs_exit("NEWTYP", saved, code, {type});
  status = code;
}

}  // namespace

// Creates a directory with its owner value and links it into the ring after record 1.
int NEWDIR(int unit, int backup, int owner, int& status) {
  bool saved = false;
  ABCHEC(saved);
  check_backup("NEWDIR", backup);
  forget_avl_tails();
  int b = 0, st = 0;
  int record = TAKREC(unit, 0, b, st);
  if (record < 0) {
    FILMSG(-3);
    MSGUSE(2);
    status = st;
    return -1;
  }
  FIXREC(b);
  std::int32_t* w = buffer_words(b);
  int ident = record == 1 ? kMainDirectoryId : record;
  w[2] = 12;
  w[3] = 12;
  w[4] = 11;
  if (w[7] != -ident) fs_stop("NEWDIR", -4);
  w[7] = ident;
  w[8] = owner;
  w[10] = 0;
  w[11] = 12;
  mark_modified(b);
  if (record != 1) {
    int b1 = read_directory(unit, 1);
    FIXREC(b1);
    std::int32_t* w1 = buffer_words(b1);
    int first = w1[6];
    if (first < 1 || first > w1[9]) fs_stop("NEWDIR", -5);
    int bf = first == 1 ? b1 : read_directory(unit, first);
    std::int32_t* wf = buffer_words(bf);
    if (wf[5] != 1) fs_stop("NEWDIR", -5);
    w[5] = 1;
    w[6] = first;
    w1[6] = record;
    wf[5] = record;
    mark_modified(b1);
    mark_modified(bf);
    RELREC(b1, 0);
  }
  RELREC(b, 0);
  status = 0;
  return record;
}

// Makes the directory in record current; returns its owner and ring neighbours (-1 for record 1).
void CURDIR(int unit, int backup, int record, int& owner, int& previous, int& next, int& status) {
  bool saved = false;
  ABCHEC(saved);
  check_backup("CURDIR", backup);
  TogrimState& s = fs_state();
  int b = 0, base = 0, copy = 0, st = 0;
  GFIREC(unit, record, 0, b, base, copy, st);
  if (st != 0) {
    status = st;
    return;
  }
  const std::int32_t* w = buffer_words(b);
  if (record == 1 && w[10] == -1) {
    FILMSG(-38);
    MSGUSE(2);
    status = -38;
    return;
  }
  owner = w[8];
  previous = w[5] == 1 ? -1 : w[5];
  next = w[6] == 1 ? -1 : w[6];
  if (s.current_buffer != b) {
    if (s.current_buffer > 0) RELREC(s.current_buffer, 1);
    FIXREC(b);
  }
  s.current_buffer = b;
  s.current_base = base;
  s.current_word = record;
  status = 0;
}

// Deletes a directory: its records go to the free-record chain; record 1 becomes empty.
void DELDIR(int unit, int backup, int record, int& status) {
  bool saved = false;
  ABCHEC(saved);
  check_backup("DELDIR", backup);
  forget_avl_tails();
  TogrimState& s = fs_state();
  int b = 0, base = 0, copy = 0, st = 0;
  GFIREC(unit, record, 0, b, base, copy, st);
  if (st != 0) {
    FILMSG(-39);
    MSGUSE(2);
    status = st;
    return;
  }
  if (b == s.current_buffer) {
    RELREC(b, 1);
    s.current_buffer = s.current_base = s.current_word = -1;
  }
  FIXREC(b);
  // The directory's resident data and key-list records are dropped unwritten.
  for (int k = 1; k <= s.nbuf; ++k) {
    if (s.kind[ix(k)] != b) continue;
    detach_buffer(k, "DELDIR");
    forget_buffer(k);
  }
  std::int32_t* w = buffer_words(b);
  if (record == 1) {
    if (w[4] >= w[3]) {
      // The first listed record carries the other numbers as its stack and heads the chain.
      int first = w[w[3]];
      if (first < 2 || first > w[9]) fs_stop("DELREC", -26);
      int bf = 0, st1 = 1;
      GFIREC(unit, first, -2, bf, base, copy, st1);
      FIXREC(bf);
      std::int32_t* wf = buffer_words(bf);
      wf[3] = w[3] + 1;
      wf[4] = w[4];
      std::copy(w + w[3] + 1, w + w[4] + 1, wf + w[3] + 1);
      mark_modified(bf);
      free_record(unit, first, true, "DELREC");
      RELREC(bf, 0);
    }
    std::fill(w + 11, w + kWords + 1, 0);
    w[3] = 12;
    w[4] = 11;
    w[7] = kMainDirectoryId;
    w[8] = -1;
    w[10] = -1;
    w[11] = 12;
    mark_modified(b);
  } else {
    int previous = w[5], next = w[6];
    int count = record_count(unit);
    if (previous < 1 || previous > count || next < 1 || next > count) fs_stop("DELDIR", -5);
    std::int32_t* wp = buffer_words(read_directory(unit, previous));
    if (wp[6] != record) fs_stop("DELDIR", -5);
    wp[6] = next;
    mark_modified(find_buffer(unit, previous));
    std::int32_t* wn = buffer_words(read_directory(unit, next));
    if (wn[5] != record) fs_stop("DELDIR", -5);
    wn[5] = previous;
    mark_modified(find_buffer(unit, next));
    w[5] = -1;
    w[6] = -1;
    mark_modified(b);
    free_record(unit, record, true, "DELREC");
  }
  RELREC(b, 0);
  status = 0;
}

// Declares (mode 1), checks (mode 0) or either (mode 2) a data type in the current directory.
void NEWTYP(int type, int mode, bool length_word, bool pointer_word, bool list_links, bool flag4, int keys,
            bool split, int& status) {
  bool saved = false;
  ABCHEC(saved);
  bool found = false;
  int offset = 0;
  FNDTYP(type, found, offset, status);
  if (status != 0) return;
  if (mode == 0 && !found) return type_exit(saved, -9, type, status);
  if (mode == 1 && found) return type_exit(saved, -10, type, status);
  if (split) {
    fs_exit("NEWTYP", saved, -8);
    status = -8;
    return;
  }
  if (keys < 0 || keys > 63) {
    fs_exit("NEWTYP", saved, -11, {type, keys});
    status = -11;
    return;
  }
  int attribute =
      (length_word ? 1 : 0) + (pointer_word ? 2 : 0) + (list_links ? 4 : 0) + (flag4 ? 8 : 0) + 16 * keys;
  if (found) {
    if (dir_word(offset + 2) != attribute) type_exit(saved, -13, type, status);
    return;
  }
  TogrimState& s = fs_state();
  int current = s.current_buffer;
  int first = dir_word(3), last = dir_word(4);
  if (last + 9 > kWords) {
    FILMSG(-12);
    MSGUSE(2);
    status = -12;
    return;
  }
  // The slot area moves up by 9 words; resident records follow with their slot index.
  for (int j = last; j >= first; --j) {
    int value = dir_word(j);
    if (value < 0) {
      int b = -value;
      if (b > s.nbuf || s.unit[ix(b)] != s.unit[ix(current)] || s.kind[ix(b)] != current ||
          s.slot[ix(b)] != j)
        fs_stop("NEWTYP", -6);
      s.slot[ix(b)] = j + 9;
    }
    dir_word(j + 9) = value;
  }
  // The entries behind the insertion place, with the boundary word before them, move up by 9.
  for (int j = first - 1; j >= offset + 9; --j) dir_word(j + 9) = dir_word(j);
  dir_word(offset + 10) = type;
  dir_word(offset + 11) = attribute;
  for (int j = 3; j <= 8; ++j) dir_word(offset + 9 + j) = 0;
  int types = dir_word(10) + 1;
  dir_word(10) = types;
  dir_word(2) += 9;
  dir_word(3) = first + 9;
  dir_word(4) = last + 9;
  dir_word(11) += 9;
  for (int m = 0; m < types; ++m) dir_word(20 + 9 * m) += 9;
  mark_modified(current);
  status = 0;
}

// Declares an AVL-node data type: length word, pointer word and flag 4, no keys.
void NEWAVT(int type, int mode, int& status) {
  NEWTYP(type, mode, true, true, false, true, 0, false, status);
}

// Type information: not_found 0 with the flags, key count and a zero, or 1.
void INFTYP(int type, int& not_found, bool& length_word, bool& pointer_word, bool& list_links, bool& flag4,
            int& keys, int& zero) {
  bool saved = false;
  ABCHEC(saved);
  bool found = false;
  int offset = 0, status = 0;
  FNDTYP(type, found, offset, status);
  zero = 0;
  if (!found) {
    not_found = 1;
    return;
  }
  int attribute = dir_word(offset + 2);
  not_found = 0;
  length_word = (attribute & 1) != 0;
  pointer_word = (attribute & 2) != 0;
  list_links = (attribute & 4) != 0;
  flag4 = (attribute & 8) != 0;
  keys = attribute / 16;
}

// Looks a type up in the current directory: the previous hit first, then a binary search.
void FNDTYP(int type, bool& found, int& offset, int& status) {
  TogrimState& s = fs_state();
  found = false;
  if (s.current_buffer < 1) {
    FILMSG(-35);
    MSGUSE(2);
    status = -35;
    return;
  }
  status = 0;
  int n = dir_word(10);
  auto id = [](int m) { return dir_word(12 + 9 * m); };
  if (n <= 0) {
    offset = 2;
    return;
  }
  int last = std::clamp(s.last_lookup, 0, n - 1);
  if (id(last) == type) {
    found = true;
    offset = 11 + 9 * last;
    return;
  }
  // The entry where this type was found before, when the table still holds it there (types are
  // unique in it, so that is where the search would find it).
  std::array<int, 2>& guess = s.found_types[static_cast<std::size_t>(type) % s.found_types.size()];
  if (guess[0] == type && guess[1] >= 0 && guess[1] < n && id(guess[1]) == type) {
    found = true;
    offset = 11 + 9 * guess[1];
    s.last_lookup = guess[1];
    return;
  }
  if (type < id(0)) {
    offset = 2;
    return;
  }
  int lo = 0, hi = n;
  while (lo < hi - 1) {
    int mid = (lo + hi) / 2;
    if (type < id(mid))
      hi = mid;
    else
      lo = mid;
  }
  offset = 11 + 9 * lo;
  if (id(lo) == type) {
    found = true;
    s.last_lookup = lo;
    guess = {type, lo};
  }
}

}  // namespace korval
