// Records of the model file: taking one (for a directory, a data or a
// key-list record), freeing one onto the free-record chain, and widening a
// data type's slot range by new records.
//
// The free-record chain starts at record 1 word 1 and runs through word 1 of
// each free-list record; words 3 to 4 of a free-list record are a stack of
// further free record numbers (empty when word 4 is below word 3). Every
// number taken from the chain is checked against the record count.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "modeldb/fsstate.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

namespace {

constexpr int kWords = kRecordWords;

}  // namespace

// Takes a record for kind: record 1 for a first main directory, else the free chain or a new
// record at the end; the record is cleared (a directory prepared) and marked modified.
int TAKREC(int unit, int kind, int& buffer, int& status) {
  TogrimState& s = fs_state();
  int b1 = 0, base = 0, copy = 0, st = 0;
  GFIREC(unit, 1, 0, b1, base, copy, st);
  if (st != 0) {
    status = st;
    return -1;
  }
  FIXREC(b1);
  std::int32_t* w1 = buffer_words(b1);
  if (kind == 0 && w1[10] == -1) {
    w1[7] = -kMainDirectoryId;
    mark_modified(b1);
    RELREC(b1, 0);
    buffer = b1;
    status = 0;
    return 1;
  }
  int count = w1[9];
  if (count < 1) fs_stop("TAKREC", -25);
  int record = -1;
  if (w1[1] == -1) {
    if (count == INT_MAX) fs_stop("TAKREC", -25);
    if (int failed = transfer_failure(unit); failed != 0) {
      // The file has failed a transfer already: no second try to grow it, no second message.
      RELREC(b1, 0);
      status = failed;
      return -1;
    }
    static const std::vector<std::int32_t> zeros(ix(kWords), 0);
    WRIFIL(unit, count + 1, zeros.data(), kWords, st);
    if (st != 0) {
      FILMSG(-2);
      MSGOPR(st);
      MSGUSE(2);
      RELREC(b1, 0);
      status = st;
      return -1;
    }
    record = count + 1;
    w1[9] = record;
    mark_modified(b1);
  } else {
    int head = w1[1];
    if (head < 2 || head > count) fs_stop("TAKREC", -26);
    int bh = 0;
    GFIREC(unit, head, -2, bh, base, copy, st);
    if (st != 0) {
      RELREC(b1, 0);
      status = st;
      return -1;
    }
    std::int32_t* wh = buffer_words(bh);
    if (wh[4] >= wh[3]) {
      int top = wh[4];
      if (top < 12 || top > kWords) fs_stop("TAKREC", -26);
      record = wh[top];
      if (record < 2 || record > count || record == head) fs_stop("TAKREC", -26);
      wh[4] = top - 1;
      mark_modified(bh);
    } else {
      int next = wh[1];
      if (next != -1 && (next < 2 || next > count || next == head)) fs_stop("TAKREC", -26);
      record = head;
      w1[1] = next;
      mark_modified(b1);
    }
  }
  int b = find_buffer(unit, record);
  if (b == 0) {
    FREBUF(0, b, base, copy);
  } else {
    // A free record is in no use: a fixed buffer holding it means a broken chain.
    if (s.position[ix(b)] < s.l3) fs_stop("TAKREC", -26);
    detach_buffer(b, "TAKREC");
  }
  assign_buffer(b, unit, record, kind);
  std::int32_t* w = buffer_words(b);
  std::fill(w + 1, w + kWords + 1, 0);
  if (kind == 0) {
    w[1] = -1;
    w[7] = -record;
    w[9] = -1;
  }
  mark_modified(b);
  RELREC(b1, 0);
  buffer = b;
  status = 0;
  return record;
}

// Makes a record the head of the free-record chain.
void free_record(int unit, int record, bool keep_stack, std::string_view routine) {
  if (record < 2) fs_stop(routine, -26);
  ++fs_state().deletions;  // the instances of the record are gone
  int b1 = 0, base = 0, copy = 0, st = 1;
  GFIREC(unit, 1, 0, b1, base, copy, st);
  FIXREC(b1);
  std::int32_t* w1 = buffer_words(b1);
  if (record > w1[9]) fs_stop(routine, -26);
  int b = 0;
  st = 1;
  GFIREC(unit, record, -2, b, base, copy, st);
  std::int32_t* w = buffer_words(b);
  w[1] = w1[1];
  w1[1] = record;
  if (!keep_stack) {
    // An empty stack: the record's old words 3 and 4 must not read as free record numbers.
    w[3] = 12;
    w[4] = 11;
  }
  mark_modified(b);
  mark_modified(b1);
  RELREC(b1, 0);
}

// Frees a record onto the free-record chain, with an empty stack.
void DELREC(int unit, int record) {
  free_record(unit, record, false, "DELREC");
}

// Adds records to the slot range of the type whose entry is at offset: each key's share and the
// data slots gain theirs at their end, later slots move up.
void INSREC(int offset, int data_needed, int key_records_needed, int& status) {
  TogrimState& s = fs_state();
  status = 0;
  if (s.current_buffer < 1) {
    FILMSG(-35);
    MSGUSE(2);
    status = -35;
    return;
  }
  int current = s.current_buffer;
  int unit = s.unit[ix(current)];
  int types = dir_word(10);
  if (offset < 11 || (offset - 11) % 9 != 0 || (offset - 11) / 9 >= types) fs_stop("INSREC", -28);
  int begin = dir_word(offset), end = dir_word(offset + 9);
  int attribute = dir_word(offset + 2), hwm = dir_word(offset + 7);
  int area_first = dir_word(3), area_last = dir_word(4);
  if (begin < area_first || end < begin || end > area_last + 1 || attribute < 0 || hwm < 0)
    fs_stop("INSREC", -28);
  int keys = attribute / 16;
  int data_present = hwm == 0 ? 0 : (hwm - 1) / kWords + 1;
  int key_slots = end - begin - data_present;
  if (key_slots < 0) fs_stop("INSREC", -28);
  int key_present = keys > 0 ? key_slots / keys : 0;
  int new_data = data_needed - data_present;
  int new_keys = keys > 0 ? key_records_needed - key_present : 0;
  if (new_data < 0 || new_keys < 0) fs_stop("INSREC", -25);
  long long total = static_cast<long long>(new_data) + static_cast<long long>(new_keys) * keys;
  if (total == 0) return;
  if (area_last + total > kWords) {
    FILMSG(-12);
    MSGUSE(2);
    status = -12;
    return;
  }

  std::vector<int> taken;
  for (long long i = 0; i < total; ++i) {
    int b = 0, st = 0;
    int record = TAKREC(unit, current, b, st);
    if (record < 0) {
      for (int r : taken) DELREC(unit, r);
      status = st;
      return;
    }
    taken.push_back(record);
  }

  // The slots from the type's range on, rebuilt: (value, old word; 0 for a new record).
  std::vector<std::pair<int, int>> area;
  std::size_t next = 0;
  for (int m = 0; m < keys; ++m) {
    for (int j = begin + m * key_present; j < begin + (m + 1) * key_present; ++j)
      area.emplace_back(dir_word(j), j);
    for (int k = 0; k < new_keys; ++k) area.emplace_back(taken[next++], 0);
  }
  for (int j = begin + keys * key_present; j < end; ++j) area.emplace_back(dir_word(j), j);
  for (int k = 0; k < new_data; ++k) area.emplace_back(taken[next++], 0);
  for (int j = end; j <= area_last; ++j) area.emplace_back(dir_word(j), j);
  for (std::size_t i = 0; i < area.size(); ++i) {
    int j = begin + static_cast<int>(i);
    auto [value, old] = area[i];
    if (value < 0) {
      int b = -value;
      if (b > s.nbuf || s.kind[ix(b)] != current || s.slot[ix(b)] != old) fs_stop("INSREC", -25);
      s.slot[ix(b)] = j;
    }
    dir_word(j) = value;
  }
  auto added = static_cast<int>(total);
  dir_word(4) = area_last + added;
  for (int e = offset; e <= 11 + 9 * (types - 1); e += 9) dir_word(e + 9) += added;
  if (dir_word(11 + 9 * types) != dir_word(4) + 1) fs_stop("INSREC", -25);
  mark_modified(current);
}

}  // namespace korval
