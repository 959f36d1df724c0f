// The frame of the file system: initialisation, the buffer pool, record
// transfers, write-back, new files, the entry guard and the status exit.
//
// Records are read and written whole, 16,384 words little-endian whatever the
// host. A directory read from the file is checked before it is used: its
// identification, and that its header, type table and slot area describe a
// directory (counts, bounds and record numbers in range); a record that fails
// is no directory (status -4). A directory is written only with record
// numbers in its slots: the slots of resident records are restored first, and
// a negative slot that names no such record stops the program.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <new>
#include <queue>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modeldb/fsstate.h"
#include "modeldb/journal.h"
#include "modeldb/togrim.h"
#include "shell/registry.h"
#include "support/messages.h"
#include "support/settings.h"
#include "support/stops.h"
#include "support/units.h"

namespace korval {

TogrimState togrim_state;

namespace {

TogrimState& state = togrim_state;

constexpr int kWords = kRecordWords;
constexpr int kMaxFixes = 30000;
constexpr int kSeedModulus = 67099547;
constexpr int kMaxTypes = (kWords - 12) / 9;
constexpr int kMaxAttribute = 15 + 16 * 63;
// Words 1-11 of record 1 of a new file: an empty main directory, not yet created.
constexpr std::int32_t kNewFileHeader[11] = {-1, 12, 12, 11, 1, 1, kMainDirectoryId, -1, 1, -1, 12};

// The hash key of a record of a unit.
std::uint64_t key_of(int unit, int record) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(unit)) << 32) |
         static_cast<std::uint32_t>(record);
}

// The stop after a failed write: message -7 with the I/O text.
[[noreturn]] void write_stop(std::string_view routine, int iostat) {
  FILMSG(-7);
  MSGOPR(iostat);
  SYSERR(routine);
}

// Stops on a buffer number outside the pool.
void check_buffer(std::string_view routine, int b) {
  if (b < 1 || b > state.nbuf) fs_stop(routine, -22);
}

// a / b rounded down.
int floor_div(long long a, int b) {
  long long q = a / b;
  if (a % b != 0 && a < 0) --q;
  return static_cast<int>(q);
}

// Swaps two positions of the order array.
void swap_positions(int p, int q) {
  int a = state.order[ix(p)], b = state.order[ix(q)];
  state.order[ix(p)] = b;
  state.order[ix(q)] = a;
  state.position[ix(a)] = q;
  state.position[ix(b)] = p;
}

// Puts b on the list the tidy step looks at.
void list_buffer(int b) {
  if (state.listed[ix(b)]) return;
  state.listed[ix(b)] = 1;
  state.forgotten.push_back(b);
}

// Whether b holds no record at a position up to l4, so that the tidy step frees it.
bool tidy_candidate(int b) {
  return state.record[ix(b)] == -1 && state.position[ix(b)] <= state.l4;
}

// Moves every buffer that holds no record out of the fixed and unfixed regions into the free
// region, lowest position first (as a scan of positions 1 to l4 would); only the listed candidates
// are looked at, through a heap of (position, buffer) whose stale entries are skipped.
void tidy() {
  using Entry = std::pair<int, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
  for (int b : state.forgotten) {
    state.listed[ix(b)] = 0;
    if (tidy_candidate(b)) heap.emplace(state.position[ix(b)], b);
  }
  state.forgotten.clear();
  // A buffer that another one's move swapped to a lower position is looked at there.
  auto moved = [&heap](int p) {
    int b = state.order[ix(p)];
    if (tidy_candidate(b)) heap.emplace(p, b);
  };
  while (!heap.empty()) {
    auto [p, b] = heap.top();
    heap.pop();
    if (state.position[ix(b)] != p || !tidy_candidate(b)) continue;
    state.fix[ix(b)] = 0;
    state.modified[ix(b)] = 0;
    if (p < state.l3) {
      swap_positions(p, state.l3 - 1);
      --state.l3;
      moved(p);
      p = state.l3;
    }
    swap_positions(p, state.l4);
    --state.l4;
    moved(p);
  }
}

// Empties the tables of the pool: every buffer free, no current directory.
void clear_tables() {
  int n = state.nbuf;
  auto fill = [n](std::vector<int>& v, int value) { v.assign(ix(n + 1), value); };
  fill(state.unit, -1);
  fill(state.record, -1);
  fill(state.kind, -2);
  fill(state.slot, -1);
  fill(state.fix, 0);
  state.modified.assign(ix(n + 1), 0);
  state.listed.assign(ix(n + 1), 0);
  state.held_since.assign(ix(n + 1), state.turnover);
  state.order.resize(ix(n + 1));
  state.position.resize(ix(n + 1));
  for (int k = 0; k <= n; ++k) {
    state.order[ix(k)] = k;
    state.position[ix(k)] = k;
  }
  state.l3 = 1;
  state.l4 = 0;
  state.seed = 1;
  state.resident.clear();
  state.forgotten.clear();
  state.current_buffer = state.current_base = state.current_word = -1;
  state.last_lookup = 0;
}

// The pool size: KORVAL_TEST_POOL when set to a positive count, else FSSIZE(2).
int wanted_buffers() {
  if (const char* env = std::getenv("KORVAL_TEST_POOL"); env != nullptr && *env != '\0') {
    char* end = nullptr;
    long n = std::strtol(env, &end, 10);
    if (*end == '\0' && n >= 1 && n <= 100000) return static_cast<int>(n);
  }
  int n = 0;
  FSSIZE(2, n);
  return n;
}

// Allocates the pool and its tables, one buffer fewer after every failed attempt.
void allocate_pool() {
  int n = wanted_buffers();
  for (; n > 0; --n) {
    try {
      state.pool.assign(ix(n) * kWords + 1, 0);
      ++state.turnover;
      state.nbuf = n;
      clear_tables();
      return;
    } catch (const std::bad_alloc&) {
      state.pool.clear();
      state.pool.shrink_to_fit();
    }
  }
  state.nbuf = 0;
  clear_tables();
}

// Whether the words of a directory just read describe a directory: header, ring links, type
// table and slot area in range. Record 1 also carries the record count and the free chain.
bool directory_shape_ok(const std::int32_t* w, int record) {
  int n = w[10];
  int count = INT_MAX;
  if (record == 1) {
    count = w[9];
    if (count < 1 || (w[1] != -1 && (w[1] < 2 || w[1] > count))) return false;
    if (w[5] < 1 || w[5] > count || w[6] < 1 || w[6] > count) return false;
    if (n == -1) return w[3] == 12 && w[4] == 11 && w[11] == 12;
  } else if (w[5] < 1 || w[6] < 1) {
    return false;
  }
  if (n < 0 || n > kMaxTypes) return false;
  int first = 12 + 9 * n;
  if (w[3] != first || w[11] != first || w[4] < first - 1 || w[4] > kWords) return false;
  int boundary = first;
  for (int m = 0; m < n; ++m) {
    const std::int32_t* e = w + 11 + 9 * m;  // e[j] is entry word j
    if (m > 0 && e[1] <= e[1 - 9]) return false;
    int attribute = e[2], created = e[3], deleted = e[5], hwm = e[7], end = e[9];
    if (attribute < 0 || attribute > kMaxAttribute || created < 0 || deleted < 0 || deleted > created ||
        hwm < 0 || end < boundary)
      return false;
    int data = hwm == 0 ? 0 : (hwm - 1) / kWords + 1;
    if (data > end - boundary) return false;
    boundary = end;
  }
  if (boundary != w[4] + 1) return false;
  for (int j = first; j <= w[4]; ++j)
    if (w[j] < 2 || w[j] > count) return false;
  return true;
}

// Writes buffer b to its record; a failure stops naming routine.
void write_buffer(int b, std::string_view routine) {
  int st = 0;
  WRIFIL(state.unit[ix(b)], state.record[ix(b)], buffer_words(b) + 1, kWords, st);
  if (st != 0) write_stop(routine, st);
  state.modified[ix(b)] = 0;
}

// Restores the record numbers of directory buffer b's resident records (detaching them) and
// writes it when modified; an inconsistency or a write failure stops naming routine.
void save_directory(int b, std::string_view routine) {
  std::int32_t* w = buffer_words(b);
  int first = w[3], last = w[4];
  if (first < 12 || last > kWords || last < first - 1) fs_stop(routine, -6);
  for (int j = first; j <= last; ++j) {
    if (w[j] >= 0) continue;
    int r = -w[j];
    if (r > state.nbuf || state.kind[ix(r)] != b || state.slot[ix(r)] != j || state.record[ix(r)] < 2)
      fs_stop(routine, -6);
    w[j] = state.record[ix(r)];
    state.kind[ix(r)] = -2;
    state.slot[ix(r)] = -1;
  }
  if (state.modified[ix(b)]) write_buffer(b, routine);
}

// Writes modified buffer b back: a directory with its slots restored, any other record whole.
void write_back(int b, std::string_view routine) {
  if (state.kind[ix(b)] == 0)
    save_directory(b, routine);
  else
    write_buffer(b, routine);
}

// Writes the victim of FREBUF back as its kind asks.
void write_back_victim(int b) {
  int k = state.kind[ix(b)];
  if (k > 0) {
    if (state.modified[ix(b)]) write_buffer(b, "FREBUF");
    detach_buffer(b, "FREBUF");
  } else if (k == 0) {
    save_directory(b, "FREBUF");
  } else if (state.record[ix(b)] > 0 && state.modified[ix(b)]) {
    write_buffer(b, "FREBUF");
  }
}

}  // namespace

// ---- State and inner routines ----

// Puts the text of a status code and stops naming routine.
void fs_stop(std::string_view routine, int code) {
  FILMSG(code);
  SYSERR(routine);
}

// Stops naming routine when a backup file is asked for.
void check_backup(std::string_view routine, int backup) {
  if (backup == -1) return;
  MSGPUT("BACKUP-FILE NOT IMPLEMENTED.");
  SYSERR(routine);
}

// The word at a pool address; an address outside the pool stops.
std::int32_t& pool_word(int address) {
  return fs_word(address);
}

// The stop of fs_word.
void pool_word_stop() {
  fs_stop("POOLWD", -22);
}

std::uint64_t pool_turnover() {
  return state.turnover;
}

InstancePlace pool_place(int address, int length) {
  InstancePlace p;
  p.address = address;
  p.length = length;
  if (address < 1 || state.current_buffer < 1 || address > state.nbuf * kWords) return p;  // holds nowhere
  p.buffer = (address - 1) / kWords + 1;
  p.held_since = state.held_since[ix(p.buffer)];
  p.deletions = state.deletions;
  p.life = state.life;
  p.directory = state.current_buffer;
  p.directory_record = state.current_word;
  return p;
}

InstanceMark instance_mark() {
  return {state.deletions, state.life, state.current_buffer, state.current_word};
}

bool place_holds(const InstancePlace& p) {
  return p.buffer >= 1 && p.buffer <= state.nbuf && p.life == state.life && p.deletions == state.deletions &&
         p.directory == state.current_buffer && p.directory_record == state.current_word &&
         p.held_since == state.held_since[ix(p.buffer)];
}

// The buffer holding a record, 0 none.
int find_buffer(int unit, int record) {
  auto it = state.resident.find(key_of(unit, record));
  return it == state.resident.end() ? 0 : it->second;
}

// Makes b hold a record of a unit as kind.
void assign_buffer(int b, int unit, int record, int kind) {
  ++state.turnover;
  state.held_since[ix(b)] = state.turnover;
  if (int other = find_buffer(unit, record); other != 0 && other != b) fs_stop("GFIREC", -6);
  if (state.record[ix(b)] != -1) state.resident.erase(key_of(state.unit[ix(b)], state.record[ix(b)]));
  state.unit[ix(b)] = unit;
  state.record[ix(b)] = record;
  state.kind[ix(b)] = kind;
  state.slot[ix(b)] = -1;
  if (record != -1)
    state.resident[key_of(unit, record)] = b;
  else
    list_buffer(b);
}

// Forgets b's record unwritten.
void forget_buffer(int b) {
  ++state.turnover;
  state.held_since[ix(b)] = state.turnover;
  if (state.record[ix(b)] != -1) state.resident.erase(key_of(state.unit[ix(b)], state.record[ix(b)]));
  state.unit[ix(b)] = -1;
  state.record[ix(b)] = -1;
  state.kind[ix(b)] = -2;
  state.slot[ix(b)] = -1;
  if (b == state.current_buffer) state.current_buffer = state.current_base = state.current_word = -1;
  list_buffer(b);
}

// Puts b's record number back into its slot and detaches it.
void detach_buffer(int b, std::string_view routine) {
  ++state.turnover;
  state.held_since[ix(b)] = state.turnover;
  int k = state.kind[ix(b)], f = state.slot[ix(b)];
  if (k > 0 && f > 0) {
    if (k > state.nbuf || state.kind[ix(k)] != 0 || f > kWords || buffer_words(k)[f] != -b)
      fs_stop(routine, -6);
    buffer_words(k)[f] = state.record[ix(b)];
  }
  if (k > 0) state.kind[ix(b)] = -2;
  state.slot[ix(b)] = -1;
}

// ---- Initialisation ----

// Initialises the file system: checks the sizes, allocates the pool once, empties its tables.
void TOGRIM(int bytes_integer, int bytes_short, int bytes_integer4, int bytes_real, int bytes_real4,
            int bytes_real8) {
  bool saved = false;
  ABCHEC(saved);
  if (bytes_integer != 4 || bytes_short != 4 || bytes_integer4 != 4 || bytes_real != 4 || bytes_real4 != 4 ||
      bytes_real8 != 8)
    fs_stop("TOGRIM", -1);
  // The pool's changes are gone: a file touched again rolls back to its last save point.
  journal_reset();
  state.failed_unit = -1;
  state.failed_status = 0;
  if (state.pool.empty())
    allocate_pool();
  else
    clear_tables();
  state.entered = true;
  state.initialised = true;
  state.last_status = 0;
}

// The module's version record.
void VRSTOG(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "TOGRIM", " ", "5.5-02",
                    "May 13 2014");
}

// Sets the default buffer count (operation 1) or returns the buffer count of the BUFFER setting.
void FSSIZE(int operation, int& count) {
  if (operation == 1) {
    state.default_buffers = std::max(kMinimumBuffers, count);
  } else if (operation == 2) {
    int bytes = GETMSZ("BUFFER");
    count = std::max(kMinimumBuffers, bytes == 0 ? state.default_buffers : bytes / kRecordBytes);
  } else {
    SYSERR("FSSIZE");
  }
}

// The entry guard: stops when called again before TOGRIM; saved is the old entered flag.
void ABCHEC(bool& saved) {
  fs_enter(saved);
}

// The status exit: a system error when saved, else the message issued and the status kept.
void FSSTEX(std::string_view routine, bool saved, int status) {
  if (saved) SYSERR(routine);
  MSGUSE(2);
  state.last_status = status;
}

// Puts the text of code with its fields and takes the status exit.
void fs_exit(std::string_view routine, bool saved, int code, std::initializer_list<int> fields) {
  FILMSG(code);
  for (int field : fields) MSGINT(field);
  FSSTEX(routine, saved, code);
}

// ---- The pool ----

// Makes a record resident; a nonzero status on entry stops on failure, 0 returns the status.
void GFIREC(int unit, int record, int kind, int& buffer, int& base, int& base_copy, int& status) {
  int mode = status;
  auto fail = [&](int st) {
    if (mode != 0) SYSERR("GFIREC");
    MSGUSE(2);
    status = st;
  };
  int ident = record == 1 ? kMainDirectoryId : record;
  int b = find_buffer(unit, record);
  if (b != 0) {
    // A resident record that is not held as a directory is checked as one read afresh.
    if (kind == 0 && (buffer_words(b)[7] != ident ||
                      (state.kind[ix(b)] != 0 && !directory_shape_ok(buffer_words(b), record)))) {
      FILMSG(-4);
      return fail(-4);
    }
    detach_buffer(b, "GFIREC");
  } else {
    int b_base = 0, copy = 0;
    FREBUF(0, b, b_base, copy);
    int st = 0;
    REAFIL(unit, record, buffer_words(b) + 1, kWords, st);
    if (st != 0) {
      FILMSG(-29);
      MSGOPR(st);
      return fail(st);
    }
    // A record that is no directory stays unassigned; the next FREBUF frees its buffer.
    if (kind == 0 && (buffer_words(b)[7] != ident || !directory_shape_ok(buffer_words(b), record))) {
      FILMSG(-4);
      return fail(-4);
    }
    state.modified[ix(b)] = 0;
  }
  assign_buffer(b, unit, record, kind);
  buffer = b;
  base = buffer_base(b);
  base_copy = base;
  status = 0;
}

// Hands out an empty buffer: a free one, else a random unfixed victim written back first.
void FREBUF(int /*ignored*/, int& buffer, int& base, int& base_copy) {
  ++state.turnover;
  tidy();
  int b = 0;
  if (state.l4 < state.nbuf) {
    ++state.l4;
    b = state.order[ix(state.l4)];
  } else {
    if (state.l3 > state.l4) fs_stop("FREBUF", -30);
    long long s = std::max(1LL, std::llabs(static_cast<long long>(state.seed)));
    state.seed = static_cast<int>(8192LL * s % kSeedModulus);
    float u = static_cast<float>(state.seed) / static_cast<float>(kSeedModulus);
    int width = state.l4 - state.l3 + 1;
    int p = std::min(state.l4, state.l3 + static_cast<int>(static_cast<float>(width) * u));
    b = state.order[ix(p)];
    write_back_victim(b);
    forget_buffer(b);
  }
  state.modified[ix(b)] = 0;
  state.fix[ix(b)] = 0;
  list_buffer(b);  // holds no record until its taker assigns one
  buffer = b;
  base = buffer_base(b);
  base_copy = base;
}

// Fixes a buffer once more.
void FIXREC(int buffer) {
  check_buffer("FIXREC", buffer);
  int p = state.position[ix(buffer)];
  if (p > state.l4) return;
  if (p >= state.l3) {
    state.fix[ix(buffer)] = 1;
    swap_positions(p, state.l3);
    ++state.l3;
  } else {
    if (state.fix[ix(buffer)] >= kMaxFixes) fs_stop("FIXREC", -31);
    ++state.fix[ix(buffer)];
  }
}

// Releases one fix (mode 0 or negative with two or more) or every fix of a buffer.
void RELREC(int buffer, int mode) {
  check_buffer("RELREC", buffer);
  int p = state.position[ix(buffer)];
  if (p >= state.l3) return;
  if (mode <= 0 && state.fix[ix(buffer)] >= 2) {
    --state.fix[ix(buffer)];
    return;
  }
  state.fix[ix(buffer)] = 0;
  --state.l3;
  swap_positions(p, state.l3);
}

namespace {

// The buffer that holds words address to address + length - 1; stops naming routine otherwise.
int buffer_of(std::string_view routine, int address, int length) {
  int first = floor_div(static_cast<long long>(address) - 1, kWords) + 1;
  int last = floor_div(static_cast<long long>(address) + length - 2, kWords) + 1;
  if (first < 1 || first > state.nbuf) {
    FILMSG(-22);
    FSSTEX(routine, true, -22);
  }
  if (first != last) {
    FILMSG(-23);
    MSGINT(length);
    FSSTEX(routine, true, -23);
  }
  return first;
}

}  // namespace

// Fixes the buffer that holds the words.
void FIXBUF(int address, int length) {
  FIXREC(buffer_of("FIXBUF", address, length));
}

// Releases one fix of the buffer that holds the words.
void RELBUF(int address, int length) {
  RELREC(buffer_of("RELBUF", address, length), 0);
}

// Marks modified the buffer that holds the words.
void CNGBUF(int address, int length) {
  fs_changed(address, length);
}

// What CNGBUF does with words that are not inside one buffer: message and status exit.
void changed_words_stop(int address, int length) {
  state.modified[ix(buffer_of("CNGBUF", address, length))] = 1;
}

// ---- Record transfers ----

namespace {

// The stop of a transfer on a negative unit.
[[noreturn]] void negative_unit(std::string_view routine) {
  MSGPUT("TOGRIM-DHS directive not activated!!!");
  MSGPUT("Negative unit no input to $$$$$$");
  MSGTXT(routine);
  SYSERR(routine);
}

// The bytes of length words.
std::size_t bytes_of(int length) {
  return length > 0 ? ix(length) * 4 : 0;
}

// Reads one record into area, little-endian words to the host's; the transfer's I/O status.
int read_words(int unit, int record, std::int32_t* area, int length) {
  std::size_t bytes = bytes_of(length);
  if constexpr (std::endian::native == std::endian::little) return unit_read_record(unit, record, area, bytes);
  std::vector<unsigned char> raw(bytes);
  int status = unit_read_record(unit, record, raw.data(), bytes);
  if (status == 0)
    for (std::size_t i = 0; i < bytes / 4; ++i) {
      const unsigned char* p = raw.data() + 4 * i;
      area[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                          static_cast<std::uint32_t>(p[2]) << 16 |
                                          static_cast<std::uint32_t>(p[3]) << 24);
    }
  return status;
}

// Writes one record from area as little-endian words; the transfer's I/O status.
int write_words(int unit, int record, const std::int32_t* area, int length) {
  std::size_t bytes = bytes_of(length);
  if constexpr (std::endian::native == std::endian::little) return unit_write_record(unit, record, area, bytes);
  std::vector<unsigned char> raw(bytes);
  for (std::size_t i = 0; i < bytes / 4; ++i) {
    auto v = static_cast<std::uint32_t>(area[i]);
    for (int k = 0; k < 4; ++k) raw[4 * i + ix(k)] = static_cast<unsigned char>(v >> (8 * k));
  }
  return unit_write_record(unit, record, raw.data(), bytes);
}

// Keeps the first failed transfer: from then on the unit's file may lack what the pool holds.
void note_transfer(int unit, int status) {
  if (status == 0 || state.failed_status != 0) return;
  state.failed_unit = unit;
  state.failed_status = status;
}

// Forgets the failed transfer of a unit that is done with.
void forget_failure(int unit) {
  if (state.failed_unit != unit) return;
  state.failed_unit = -1;
  state.failed_status = 0;
}

}  // namespace

// Reads one record into area (little-endian words).
void REAFIL(int unit, int record, std::int32_t* area, int length, int& status) {
  if (unit < 0) negative_unit("REAFIL");
  status = journal_open(unit);
  if (status == 0) status = read_words(unit, record, area, length);
  note_transfer(unit, status);
}

// Writes one record from area (little-endian words), its old image journaled first.
void WRIFIL(int unit, int record, const std::int32_t* area, int length, int& status) {
  if (unit < 0) negative_unit("WRIFIL");
  status = journal_open(unit);
  if (status == 0) status = journal_before_write(unit, record);
  if (status == 0) {
    journal_step(kStepModelWrite);
    status = write_words(unit, record, area, length);
  }
  note_transfer(unit, status);
}

// The I/O status of the first failed record transfer of unit (0 none).
int transfer_failure(int unit) {
  return state.failed_unit == unit ? state.failed_status : 0;
}

// ---- New file, write-back, close ----

// Initialises a new model file on an open unit: record 1 with the header of an empty file.
void NITFIL(int unit, int backup, int& status) {
  bool saved = false;
  ABCHEC(saved);
  check_backup("NITFIL", backup);
  auto failed = [&status](int st) {
    FILMSG(-2);
    MSGOPR(st);
    MSGUSE(2);
    status = st;
  };
  forget_avl_tails();
  int st = journal_discard(unit);
  if (st != 0) return failed(st);
  int b = 0, base = 0, copy = 0;
  FREBUF(0, b, base, copy);
  std::int32_t* w = buffer_words(b);
  std::fill(w + 1, w + kWords + 1, 0);
  std::copy(std::begin(kNewFileHeader), std::end(kNewFileHeader), w + 1);
  WRIFIL(unit, 1, w + 1, kWords, st);
  if (st != 0) return failed(st);
  for (int k = 1; k <= state.nbuf; ++k)
    if (k != b && state.unit[ix(k)] == unit && state.record[ix(k)] != -1) forget_buffer(k);
  assign_buffer(b, unit, 1, 0);
  state.modified[ix(b)] = 1;
  st = journal_save_point(unit);
  if (st != 0) return failed(st);
  status = 0;
}

// Whether the file on unit holds nothing saved: empty, or NITFIL's record 1 alone.
bool never_saved(int unit, int& status) {
  status = journal_open(unit);
  long long bytes = 0;
  if (status == 0) status = unit_file_bytes(unit, bytes);
  if (status != 0 || bytes == 0) return status == 0;
  if (bytes != kRecordBytes) return false;
  std::vector<std::int32_t> words(ix(kWords));
  REAFIL(unit, 1, words.data(), kWords, status);
  if (status != 0) return false;
  return std::equal(std::begin(kNewFileHeader), std::end(kNewFileHeader), words.begin()) &&
         std::all_of(words.begin() + 11, words.end(), [](std::int32_t w) { return w == 0; });
}

// Writes every modified buffer back and makes a save point of every file written.
void SAVFIL() {
  bool saved = false;
  ABCHEC(saved);
  for (int b = 1; b <= state.nbuf; ++b)
    if (state.modified[ix(b)] && state.record[ix(b)] > 0) write_back(b, "SAVFIL");
  int unit = 0;
  if (int st = journal_save_all(unit); st != 0) write_stop("SAVFIL", st);
}

// Writes one directory back, with the record numbers of its resident records.
void SAVDIR(int buffer, int /*base*/) {
  check_buffer("SAVDIR", buffer);
  save_directory(buffer, "SAVDIR");
}

// Writes back and forgets every buffer of a unit: a save point of its file.
void CLSFIL(int unit, int backup) {
  bool saved = false;
  ABCHEC(saved);
  check_backup("CLSFIL", backup);
  forget_avl_tails();
  for (int b = 1; b <= state.nbuf; ++b)
    if (state.unit[ix(b)] == unit && state.modified[ix(b)] && state.record[ix(b)] > 0)
      write_back(b, "CLSFIL");
  if (int st = journal_save_point(unit); st != 0) write_stop("CLSFIL", st);
  for (int b = 1; b <= state.nbuf; ++b)
    if (state.unit[ix(b)] == unit && state.record[ix(b)] != -1) forget_buffer(b);
  journal_forget(unit);
  forget_failure(unit);
}

// Forgets every buffer of a unit unwritten and rolls its file back to its last save point.
void ROLFIL(int unit, int& status) {
  forget_avl_tails();
  for (int b = 1; b <= state.nbuf; ++b) {
    if (state.unit[ix(b)] != unit || state.record[ix(b)] == -1) continue;
    state.modified[ix(b)] = 0;
    forget_buffer(b);
  }
  status = journal_roll_back(unit);
  forget_failure(unit);
}

// Returns the file system to its load state and frees the pool.
void reset_togrim() {
  journal_reset();
  const std::uint64_t life = state.life + 1;
  state = TogrimState{};
  state.life = life;  // no place noted before the reset holds after it
}

}  // namespace korval
