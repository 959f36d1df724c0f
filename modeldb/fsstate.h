// The file system's state and its inner routines, shared by the files of
// modeldb/ that make up TOGRIM. The rest of the program includes togrim.h.
//
// Buffer i (from 1) holds one record; its word k (1 to 16,384) is at pool
// address base(i) + k, where base(i) = (i - 1) x 16,384. Per buffer: unit,
// record, kind (0 directory, > 0 the buffer of the owning directory, -2 free
// or detached), slot (the directory word that refers to the record, -1 none),
// modified flag and fix count. The order array keeps the fixed buffers at
// positions 1 to l3 - 1, the unfixed resident ones at l3 to l4 and the free
// ones behind; a hash from (unit, record) to buffer replaces the linear search
// and is invisible to behaviour.
//
// A buffer's unit and record change only through assign_buffer and
// forget_buffer, which keep the hash and the list of forgotten buffers (those
// that FREBUF's tidy step moves to the free region) up to date.
//
// Test seam: the environment variable KORVAL_TEST_POOL=n, read by TOGRIM when
// it allocates the pool (its first call after load or reset_togrim), makes
// the pool n buffers (n >= 1, also below the minimum of 50), so that tests
// can exhaust it quickly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "modeldb/togrim.h"

namespace korval {

// The rollback journal of one unit's model file (journal.h).
struct JournalUnit {
  std::string path;                     // the model file's canonical path
  bool created = false;                 // a journal exists since the last save point
  int fd = -1;                          // the journal file, while created
  long long original_bytes = 0;         // the model file's length at the last save point
  long long record_bytes = 0;           // the unit's record length
  long long append_at = 0;              // where the next entry goes
  std::uint64_t salt = 0;               // the header's checksum, which every entry's includes
  std::unordered_set<long long> saved;  // records whose old image is in the journal
};

// What BUFDAT found for one (type, pointer) together with the words its checks read: the current
// directory, the words of the type's directory entry and of the directory header that the lookup
// and the range checks read, the slot link of the data record and the block's header words. A later
// call checks them (instance.cpp says how) before it takes the answer, so it gets what the checks
// would give; nothing has to announce a change.
struct InstanceMemo {
  int type = 0, pointer = 0;
  int directory = -1;         // the current directory's buffer; -1 an unused entry
  int directory_record = -1;  // and its record
  int offset = 0;             // the directory word before the type's entry
  std::array<std::int32_t, 4> entry{};   // entry words 0, 1, 2 and 9
  int hwm = 0;                           // entry word 7, the high-water mark
  std::array<std::int32_t, 3> header{};  // directory words 3, 4 and 10
  int slot = 0, buffer = 0;              // the data record's slot and buffer
  int block = 0;                         // pool address of the block's word 0
  bool header_words = false;             // the type has a header: its words below are checked
  std::array<int, 3> at{};               // places of word 0, the pointer word and the length word
  std::array<std::int32_t, 3> held{};    // and their values
  int type_index = 0;                    // the entry's place in the type table
  int address = 0, length = -1;          // BUFDAT's answer
};

inline constexpr int kInstanceMemos = 1024;  // a power of 2

// The first instance of a type as GPTNXT found it, with the size word of the dummy block in front of
// it (instance.cpp).
struct FirstMemo {
  InstanceMemo head;
  std::int32_t dummy = 0;
};

inline constexpr int kFirstMemos = 16;

// What a creation that appended a block to a type leaves for the next creation of the type: the
// words that creation reads before it writes (the directory entry and header words, the dummy's
// and the newest block's header words, the last entry of each key list) and the records they lie
// in, each with the slot and buffer GDAREC would find. While all of them are as noted, the next
// block goes behind the newest one with the same checks passing and the same words written, so
// the creation takes it from here instead of looking the type, its ranges and records up
// (instance.cpp).
inline constexpr int kCreationKeys = 4;  // types with more keys always take the full lookup

struct CreationMemo {
  int type = 0;  // 0: an unused entry
  int directory = -1, directory_record = -1;
  int offset = 0, type_index = 0;
  std::array<std::int32_t, 10> entry{};  // entry words 0 to 9
  std::array<std::int32_t, 3> header{};  // directory words 3, 4 and 10
  int newest = 0, size = 0;              // the newest block, the last in the data space, and its size
  // The records read: [0] the first data record (the dummy's), [1] the last, [1 + m] key list m's.
  std::array<int, 2 + kCreationKeys> slot{}, buffer{};
  std::array<int, kCreationKeys + 1> key_entry{};  // pool address of key list m's last entry
};

inline constexpr int kCreationMemos = 16;  // by type

// The node an AVL tree took last, with the key that follows it in the tree, so that the next key
// between the two goes in behind it without a descent from the root (avl.cpp): a tree that grows
// at its right end, or at one place inside. Only the AVL routines change a tree's links, and each
// of them forgets or renews the entry of the tree it changes; taking on another file, rolling one
// back and making or deleting a directory forget them all.
struct AvlTail {
  int unit = -1, directory = -1;  // the directory of the tree: its unit and record
  int type = 0, tree = -1;        // the tree's type and head; tree -1 an unused entry
  int node = -1;                  // the handle of the node taken last
  std::vector<std::int32_t> key;  // and that node's key
  bool bounded = false;           // a larger key follows in the tree:
  std::vector<std::int32_t> next; // the smallest of them
};

inline constexpr int kAvlTails = 4;

// Where an AVL node of a type was found last (avl.cpp), while its place holds.
struct AvlPlace {
  int type = 0, handle = -1;
  InstancePlace place;
};

inline constexpr int kAvlPlaces = 256;  // a power of 2

struct TogrimState {
  bool entered = false;
  bool initialised = false;
  int last_status = 0;
  int nbuf = 0;                    // buffers in the pool
  int default_buffers = 150;       // FSSIZE operation 1
  std::vector<std::int32_t> pool;  // nbuf x 16,384 words, plus one guard word at address 0's left
  std::vector<int> unit, record, kind, slot, fix;  // index 1..nbuf
  std::vector<char> modified;                      // index 1..nbuf
  std::vector<int> order;                          // order array, index 1..nbuf
  std::vector<int> position;                       // position of each buffer in the order array
  int l3 = 1, l4 = 0;
  int seed = 1;
  // Counts the times a buffer was handed out, took a record, lost one or was detached: pool addresses
  // of instances stay what they were while it is unchanged (pool_turnover, togrim.h).
  std::uint64_t turnover = 0;
  // Per buffer (index 1..nbuf), the turnover count when it last took a record, lost one or was
  // detached; with the count of deletions of instances and the number of this start of the file
  // system, what keeps an instance's address good (pool_place, togrim.h).
  std::vector<std::uint64_t> held_since;
  std::uint64_t deletions = 0;
  std::uint64_t life = 0;
  std::unordered_map<std::uint64_t, int> resident;  // (unit, record) -> buffer
  int current_buffer = -1;                          // current directory: buffer, base, further word
  int current_base = -1;
  int current_word = -1;  // the current directory's record number
  int last_lookup = 0;    // entry found by the previous type lookup
  // Entries where the type lookup found types lately, by type (type, entry; type 0 none): a guess
  // that the lookup checks against the type table before it takes it.
  std::array<std::array<int, 2>, 16> found_types{};
  std::array<InstanceMemo, kInstanceMemos> instance_memos{};  // by (type, pointer) hash
  std::array<FirstMemo, kFirstMemos> first_memos{};           // by type
  // The instance BUFDAT answered last, by type (type, pointer; type 0 none): a walk in storage
  // order asks next for the one behind it.
  std::array<std::array<int, 2>, kFirstMemos> last_answered{};
  std::array<CreationMemo, kCreationMemos> creation_memos{};  // by type
  std::array<AvlTail, kAvlTails> avl_tails{};                 // the trees that grew last
  int next_avl_tail = 0;                                       // the entry a new tree takes
  std::array<AvlPlace, kAvlPlaces> avl_places{};              // by handle

  // Buffers that may hold no record (record -1) at a position up to l4: forgotten ones and
  // those handed out by FREBUF; the tidy step goes through these only. listed marks members.
  std::vector<int> forgotten;
  std::vector<char> listed;  // index 1..nbuf

  int failed_unit = -1;    // the unit of the first record transfer that failed (transfer_failure)
  int failed_status = 0;   // and its I/O status

  std::unordered_map<int, JournalUnit> journals;  // by unit: units the file system has touched
  void (*journal_hook)(int step) = nullptr;       // test seam (journal.h)
};

// The module's state record (frame.cpp), reached through fs_state().
extern TogrimState togrim_state;

// The module's state record.
inline TogrimState& fs_state() {
  return togrim_state;
}

// A table index.
inline std::size_t ix(int i) {
  return static_cast<std::size_t>(i);
}

// The base address of buffer b (its word k is at base + k).
inline int buffer_base(int b) {
  return (b - 1) * 16384;
}

// Word k of buffer b is buffer_words(b)[k].
inline std::int32_t* buffer_words(int b) {
  return fs_state().pool.data() + buffer_base(b);
}

// Marks buffer b modified.
inline void mark_modified(int b) {
  fs_state().modified[ix(b)] = 1;
}

// Forgets every AVL tree's last node and lets no noted instance place hold (another file, a
// roll-back, a directory made or deleted).
inline void forget_avl_tails() {
  for (AvlTail& tail : fs_state().avl_tails) tail.tree = -1;
  ++fs_state().deletions;
}

// Puts the text of a status code into the message buffer and stops naming routine.
[[noreturn]] void fs_stop(std::string_view routine, int code);

// Puts the text of code with its '$' fields filled in order, then takes the status exit (FSSTEX).
void fs_exit(std::string_view routine, bool saved, int code, std::initializer_list<int> fields = {});

// Stops naming routine with "BACKUP-FILE NOT IMPLEMENTED." when backup is not -1.
void check_backup(std::string_view routine, int backup);

// The current directory's word k (1 to 16,384). Inline: every access to model data reads
// directory words.
// The entry guard of the file system's routines, as ABCHEC: stops when called again before TOGRIM;
// saved is the old entered flag.
inline void fs_enter(bool& saved) {
  TogrimState& s = fs_state();
  if (s.entered && !s.initialised) fs_stop("ABCHEC", -41);
  saved = s.entered;
  s.entered = true;
}

// The stops of the two routines below, out of line: the message and status exit of an address
// outside the pool (POOLWD) and of words that are not inside one buffer (CNGBUF).
[[noreturn]] void pool_word_stop();
void changed_words_stop(int address, int length);

// The word at a pool address, as pool_word gives it; for the inner loops of the file system.
inline std::int32_t& fs_word(int address) {
  TogrimState& s = fs_state();
  if (static_cast<std::size_t>(address) >= s.pool.size()) pool_word_stop();
  return s.pool[ix(address)];
}

// Marks modified the buffer that holds words address .. address + length - 1, as CNGBUF does.
inline void fs_changed(int address, int length) {
  TogrimState& s = fs_state();
  // The buffers of the first and the last word (from 1), rounded towards minus infinity.
  const long long first = ((static_cast<long long>(address) - 1) >> 14) + 1;
  const long long last = ((static_cast<long long>(address) + length - 2) >> 14) + 1;
  if (first < 1 || first > s.nbuf || first != last) {
    changed_words_stop(address, length);
    return;
  }
  s.modified[ix(static_cast<int>(first))] = 1;
}

inline std::int32_t& dir_word(int k) {
  TogrimState& s = fs_state();
  if (s.current_buffer < 1) fs_stop("DIRWRD", -35);
  if (k < 1 || k > 16384) fs_stop("DIRWRD", -28);
  return s.pool[ix(s.current_base + k)];
}

// The buffer that holds record of unit, 0 when it is not resident.
int find_buffer(int unit, int record);

// Makes buffer b hold record of unit as kind, with no slot.
void assign_buffer(int b, int unit, int record, int kind);

// Forgets buffer b's record without writing it (unit, record -1, kind -2, slot -1); the next
// FREBUF moves it to the free region. A forgotten current directory is current no more.
void forget_buffer(int b);

// Puts the record number of buffer b back into its directory slot when it has one and detaches
// it (kind -2, slot -1); an inconsistent slot link stops naming routine.
void detach_buffer(int b, std::string_view routine);

// Takes a record for kind (0 a directory) on unit: record 1 for the main directory, the free
// chain, or a new record at the end; returns its number (-1 with status on failure) and its
// buffer.
int TAKREC(int unit, int kind, int& buffer, int& status);
// Frees a record onto the free-record chain.
void DELREC(int unit, int record);
// Frees a record onto the free-record chain, keeping its words 3 and 4 as a stack of further
// free records when keep_stack (a deleted directory) or marking the stack empty; stops naming
// routine on an illegal record number.
void free_record(int unit, int record, bool keep_stack, std::string_view routine);
// Adds records to a type's slot range so that its data and each key list can hold what is asked.
void INSREC(int offset, int data_needed, int key_records_needed, int& status);
// A type's range for key number key (0 the data slots).
void GTRNGE(int offset, int key, int& first_slot, int& last_slot, int& highest, int& created, int& deleted);
// The pool address of a position of a type's data space or key list.
void GDAREC(int position, int first_slot, int last_slot, int highest, int& address, int& buffer);

}  // namespace korval
