// File system TOGRIM: the paged model file.
//
// The model file is a direct-access file of records of 16,384 little-endian 32-bit words. It holds
// directories (the main one in record 1), data types in each directory and the data instances of
// each type, with key lists, free space, two-way lists and AVL trees built from instances. Every
// record is read, changed and written whole through one pool of buffers; an address handed out is
// a word index into that pool, valid until the next call that may take a buffer unless its buffer
// is fixed (FIXBUF).
//
// Crash safety: between save points (NITFIL, SAVFIL, CLSFIL) the old image of every overwritten
// record goes first to a rollback journal beside the file (its name + "-journal"); a file found
// with a journal is rolled back at its first record transfer, with the message "MODEL FILE
// RESTORED TO ITS LAST SAVE POINT." (NITFIL discards such a journal instead). Only the holder of
// the file's lock (support/units.h) does so: a file that another run holds is not touched, and
// its transfers fail with 604. A failed transfer is kept (transfer_failure) for the program,
// which cannot save a model whose file has failed.
//
// Errors: a negative file-system status (-1 to -41) with its message in the message buffer; the
// statuses that come back are named with each routine, all others stop with a system error naming
// the routine. Calling order: TOGRIM once; per file NITFIL for a new one, then the routines below,
// and SAVFIL / CLSFIL at save and close.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace korval {

inline constexpr int kRecordWords = 16384;
inline constexpr int kRecordBytes = kRecordWords * 4;
inline constexpr int kMainDirectoryId = 8203;
inline constexpr int IPNONE = -1;
inline constexpr int kDefaultBuffers = 150;
inline constexpr int kMinimumBuffers = 50;
inline constexpr int kAvlDuplicate = -100;

// ---- Status codes and messages ----

// Puts the text of a file-system status (-1 to -41) into the message buffer; other codes stop.
void FILMSG(int code);
// Puts the text of an instance range error (-1) into the message buffer; any other code stops.
void FPGMSG(int code);
// Puts the text of a two-way list error (-1, -2, below -3) into the message buffer; others stop.
void FAXMSG(int code);
// Puts the text of an AVL error (-1 to -6) into the message buffer; other codes put nothing.
void AVLMSG(int code);

// ---- Frame ----

// Initialises the file system (byte sizes 4, 4, 4, 4, 4, 8); KORVAL_TEST_POOL=n sizes a new pool.
void TOGRIM(int bytes_integer, int bytes_short, int bytes_integer4, int bytes_real, int bytes_real4,
            int bytes_real8);
// The module's version routine.
void VRSTOG(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);
// Operation 1 sets the default buffer count to max(50, count); operation 2 returns the buffer count.
void FSSIZE(int operation, int& count);
// Makes a record resident; status is also the mode: nonzero on entry stops on failure, 0 returns it.
void GFIREC(int unit, int record, int kind, int& buffer, int& base, int& base_copy, int& status);
// Hands out an empty buffer (writing a victim back when the pool is full).
void FREBUF(int ignored, int& buffer, int& base, int& base_copy);
// Fixes a buffer once more.
void FIXREC(int buffer);
// Releases one fix (mode 0 or negative and fix count 2 or more) or all fixes of a buffer.
void RELREC(int buffer, int mode);
// Fixes the buffer that holds words address to address + length - 1.
void FIXBUF(int address, int length);
// Releases one fix of the buffer that holds words address to address + length - 1.
void RELBUF(int address, int length);
// Marks modified the buffer that holds words address to address + length - 1.
void CNGBUF(int address, int length);
// Reads one whole record into area (length words); status is the transfer's I/O status.
void REAFIL(int unit, int record, std::int32_t* area, int length, int& status);
// Writes one whole record from area (length words); status is the transfer's I/O status.
void WRIFIL(int unit, int record, const std::int32_t* area, int length, int& status);
// The I/O status of the first record transfer that failed (REAFIL, WRIFIL, also inside the other
// routines) while the file system held the unit, 0 when none: once it is set, the unit's file may
// lack what the pool holds. It is forgotten when the unit is done with (CLSFIL, ROLFIL, TOGRIM).
// After it, taking a new record of the unit fails at once with that status and no new message.
int transfer_failure(int unit);
// Initialises a new model file on an open unit; a failure issues message -2, returns the I/O status.
void NITFIL(int unit, int backup, int& status);
// Whether the model file on unit holds nothing saved: it is empty, or holds only the record 1 that
// NITFIL writes, as a file whose first save never completed does once its journal is applied (which
// this does first). A failed look gives false with its I/O status.
bool never_saved(int unit, int& status);
// Writes every modified buffer back: a save point.
void SAVFIL();
// Writes one directory back, with the record numbers of its resident records.
void SAVDIR(int buffer, int base);
// Writes back and forgets every buffer of a unit: a save point.
void CLSFIL(int unit, int backup);
// Forgets every buffer of a unit unwritten and rolls its file back to its last save point (the
// emergency path when the pool's contents cannot be trusted); status is the roll-back's I/O status.
void ROLFIL(int unit, int& status);
// The entry guard: saved is the old value of the entered flag.
void ABCHEC(bool& saved);
// The status exit: a system error naming routine when saved, else the message issued, status kept.
void FSSTEX(std::string_view routine, bool saved, int status);
// The word at a pool address.
std::int32_t& pool_word(int address);

// ---- Directories and data types ----

// Creates a directory with its owner value; returns its record number (-1 with status on failure).
int NEWDIR(int unit, int backup, int owner, int& status);
// Makes the directory in record current: its owner and ring neighbours (-1 for record 1); -38.
void CURDIR(int unit, int backup, int record, int& owner, int& previous, int& next, int& status);
// Deletes a directory, its records going to the free-record chain; a failed read issues -39.
void DELDIR(int unit, int backup, int record, int& status);
// Declares (mode 1), checks (mode 0) or either (mode 2) a data type in the current directory; -12.
void NEWTYP(int type, int mode, bool length_word, bool pointer_word, bool list_links, bool flag4, int keys,
            bool split, int& status);
// Declares an AVL-node data type.
void NEWAVT(int type, int mode, int& status);
// Type information: not_found 1 when the type is missing, else 0 with the flags, keys and a zero.
void INFTYP(int type, int& not_found, bool& length_word, bool& pointer_word, bool& list_links, bool& flag4,
            int& keys, int& zero);
// The type lookup: the word before the entry (or before the insertion place, minus 9); -35.
void FNDTYP(int type, bool& found, int& offset, int& status);

// ---- Data instances ----

// Creates an instance of n data words: its pointer, or -1 with status -12, -35 or a record failure.
int NEWDAT(int type, int n, int& status);
// What a creation answers at once for the instance it made: what BUFDAT would give (the address of
// data word 0 and the length, -1 without a length word) and the value of key 1 (0 without keys).
// The address stays good while pool_turnover() stays the same in the same current directory.
struct MadeInstance {
  int address = -1, length = -1;
  int key1 = 0;
};
// NEWDAT, with what it made in made (untouched on failure).
int NEWDAT(int type, int n, int& status, MadeInstance& made);
// Creates pointers.size() instances of n data words, leaving what as many NEWDAT calls in a row
// leave; returns how many were made (fewer, with status, when a creation failed). A type without
// keys or list links whose free blocks are all taken gets its blocks behind the high-water mark
// without the lookups of each call.
int NEWDTS(int type, int n, std::span<int> pointers, int& status);
// Deletes an instance.
void DELDAT(int type, int pointer);
// Deletes the instances in their order, leaving what DELDAT of each in turn leaves, in time linear
// in the type's instances: its key lists are rewritten once for the whole batch. False, with
// nothing changed, for fewer than two instances, a type without keys, or when one of DELDAT's
// checks would fail on the way: the caller then deletes them one by one, which costs no more for
// such a type and meets the failure where it lies.
bool DELDTS(int type, std::span<const int> pointers);
// Makes an instance addressable: address of data word 0, length (-1 without a length word).
void BUFDAT(int type, int pointer, int& address, int& length);
// Whether pointer addresses a live instance of type, by BUFDAT's checks, without message or stop.
bool LIVDAT(int type, int pointer);
// A count that changes whenever a buffer of the pool takes another record or loses one. While it
// stays the same, within one current directory, the address BUFDAT gave for an instance that is
// still live is the one it would give again (making or deleting instances moves no other block): a
// caller that goes back to an instance may keep it.
std::uint64_t pool_turnover();
// Where BUFDAT put an instance's words, with what keeps them there: the buffer that holds them,
// unchanged since; no instance deleted since; the same current directory, in the same start of
// the file system.
struct InstancePlace {
  int address = -1, length = -1;
  int buffer = 0;  // 0: holds nowhere
  std::uint64_t held_since = 0, deletions = 0, life = 0;
  int directory = -1, directory_record = -1;
};
// The place of an instance at address (with length) as BUFDAT gave it just now.
InstancePlace pool_place(int address, int length);
// Whether the instance noted at p is still where BUFDAT would give it: for an instance that was
// live when it was noted, the address BUFDAT would give now.
bool place_holds(const InstancePlace& p);
// NEWDTS, with the place of each instance it made in places (as far as places reaches).
int NEWDTS(int type, int n, std::span<int> pointers, int& status, std::span<InstancePlace> places);
// What keeps the instances of the current directory and their key positions where they are: it
// changes when an instance is deleted, the file system starts again or another directory becomes
// current. A caller that found a pointer by key position may keep it while the mark stays the same
// and it changes no key values itself (making instances with ever higher keys moves none).
struct InstanceMark {
  std::uint64_t deletions = 0, life = 0;
  int directory = -1, directory_record = -1;
  bool operator==(const InstanceMark&) const = default;
};
InstanceMark instance_mark();

// The accessors stop with "OUTSIDE RANGE OF DATA-INSTANCE." when a word lies outside 0 to
// length - 1; a length of -1 (a type without a length word) refuses every word.

// Gets an integer data word.
void GEINVA(int address, int position, int length, std::int32_t& value);
// Puts an integer data word.
void PUINVA(int address, int position, int length, std::int32_t value);
// Gets a real data word (bit for bit).
void GEREVA(int address, int position, int length, float& value);
// Puts a real data word (bit for bit).
void PUREVA(int address, int position, int length, float value);
// Gets a 4-byte integer data word.
void GEI4VA(int address, int position, int length, std::int32_t& value);
// Puts a 4-byte integer data word.
void PUI4VA(int address, int position, int length, std::int32_t value);
// Gets count integer words from position on.
void GEINAR(int address, int position, int length, std::span<std::int32_t> values, int count);
// Puts count integer words from position on.
void PUINAR(int address, int position, int length, std::span<const std::int32_t> values, int count);
// Gets count real words from position on.
void GEREAR(int address, int position, int length, std::span<float> values, int count);
// Puts count real words from position on.
void PUREAR(int address, int position, int length, std::span<const float> values, int count);
// Gets count 4-byte integer words from position on.
void GEI4AR(int address, int position, int length, std::span<std::int32_t> values, int count);
// Puts count 4-byte integer words from position on.
void PUI4AR(int address, int position, int length, std::span<const std::int32_t> values, int count);
// Packs text (four characters to a word, blank-padded) from position on.
void PUCHVA(int address, int position, int length, std::string_view text);
// Blanks text (its size() is the width) and unpacks min(requested, width) characters into it.
void GECHVA(int address, int position, int length, std::string& text, int requested);

// The next live instance after pointer (1 asks for the first); -1 when none.
int GPTNXT(int type, int pointer);
// The first instance of type as GPTNXT(type, 1) gives it, answered only while what GPTNXT noted of
// it holds (false: ask GPTNXT); the type is then declared in the current directory.
bool known_first_instance(int type, int& first);
// The number of live instances (0 without a current directory).
void ANTDAT(int type, int& count);
// The instance with key value (-1 none) and its position in key order.
int GPTKEY(int type, int key, int value, int& sequence);
// The instance at position sequence in key order (-1 outside 1 to the live count) and its key.
int GPTSEQ(int type, int key, int sequence, int& value);
// The value of key number key of an instance.
void GVAKEY(int type, int pointer, int key, int& value);
// Changes the value of key number key of an instance, keeping the key list sorted.
void CNGKEY(int type, int pointer, int key, int value);
// Changes key number key of instances pointers[i] to values[i] at once, as CNGKEY of each pair in turn.
void CNGKYS(int type, int key, std::span<const int> pointers, std::span<const int> values);
// Deletes an instance whose key values 1 ... taken heir takes over (every key when taken is
// negative), in its key words and in those key lists: the result of DELDAT followed by CNGKEY of
// each of those keys of heir to the deleted values. Those keys cost time independent of the number
// of instances when heir's entries are the last of their lists (as the instance with the highest
// keys is); a key that heir keeps costs what it costs DELDAT.
void DELHEIR(int type, int pointer, int heir, int taken = -1);
// Updates a key used as a table index (mode 0 or 1).
void UPDKEY(int type, int pointer, int key, int value, int mode);

// ---- AVL trees, two-way lists, walks ----

// Creates an empty AVL tree head; tree is its pointer.
void AVLTRE(int type, int& tree, int& status);
// The header words of an AVL node in front of its key words (its handle is its pointer plus these).
inline constexpr int kAvlHeaderWords = 8;
// Creates an AVL node of key length r and s own data words; handle -1 on failure.
void AVLNOD(int type, std::span<const std::int32_t> keys, int r, int s, int& handle, int& status);
// AVLNOD, with the node's instance in made (its word 0 at made.address).
void AVLNOD(int type, std::span<const std::int32_t> keys, int r, int s, int& handle, int& status,
            MadeInstance& made);
// Inserts a node into a tree; status 0, or -100 when an equal key is there.
void AVLINI(int type, int node, int tree, int& status);
// The key words of a node; count is the capacity on entry and the key length on return.
void AVLKEY(int type, int node, std::span<std::int32_t> keys, int& count);
// Removes a node from its tree.
void AVLREM(int type, int node, int tree);
// Deletes a node that is in no tree; node becomes -1.
void AVLDEL(int type, int& node);
// Deletes every node of a tree and its head; tree becomes -1.
void AVLDTR(int type, int& tree);
// Searches a tree: found is the node with an equal key or -1, last the last node visited.
void AVLSRC(int type, std::span<const std::int32_t> keys, int r, int& last, int& found, int tree);
// The first node of a tree in key order (-1 none).
void AVLFST(int type, int& first, int tree);
// The next node in key order (-1 none).
void AVLNXT(int type, int node, int& next);
// Calls visit(node, keys, data) for every node of a tree in key order, with the node's key words
// and its own data words, each node read once; visit may not change the tree.
void AVLWLK(
    int type, int tree,
    const std::function<void(int, std::span<const std::int32_t>, std::span<const std::int32_t>)>& visit);
// The address and length of a node (as BUFDAT) and the position of its own data.
void AVLDAT(int type, int node, int& address, int& length, int& position);
// The list and walk routines reach their link words through BUFDAT and the accessors, so their
// types need a length word.

// Inserts element added directly after element after in a two-way list.
void INSTWL(int type, int forward_word, int backward_word, int after, int added);
// Takes an element out of its two-way list.
void REMTWL(int type, int forward_word, int backward_word, int element);
// Deletes the instances reachable from start through two link words, children first, start last.
void DELPOS(int type, int up_word, int first_word, int second_word, int start);
// Walk skip step: next sibling, else the next sibling of the nearest ancestor; -1 at the top.
void WLKSKP(int type, int parent_word, int child_word, int sibling_word, int node, int& next);
// Walk full step: first child, else the skip step.
void WLKNXT(int type, int parent_word, int child_word, int sibling_word, int node, int& next);

// Returns the file system to its load state and frees the pool; for tests.
void reset_togrim();

}  // namespace korval
