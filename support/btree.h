// In-memory B-tree QUIRNA: ordered indexes of fixed-size integer keys with
// fixed-size integer records, kept in the shell's work storage.
//
// A tree is named by its handle: 0 for no tree, otherwise the work-storage
// index of the tree's header block. Every block of a tree (header and nodes)
// is a word block of the work storage, and the blocks are linked by their
// indexes; all blocks form one ring used to free them.
//
// - Header (10 words): the root node, the ring link, k key words, r record
//   words, the unique-key flag and the node order (22 entries).
// - Node: ring link, level link, level (1 = leaf), entry count, then the
//   entries; order x (k + max(r, 1) + 1) + 5 words. A leaf entry is k key
//   words, a sequence word and r record words; an inner entry is k key words,
//   a sequence word and a child link, holding the smallest key (with its
//   sequence) of its child. The first entry of every inner node carries the
//   lowest key (all words LOWINT).
// - Keys compare word by word as signed integers; equal keys are ordered by
//   their sequence numbers. A duplicate-key tree numbers equal keys 1, 2, 3 ...
//   in insertion order; a search sequence of 0 matches any equal entry, -2
//   sorts before every equal entry and -1 after every one.
// - A full node (22 entries) is split before an insertion: the first
//   (count + 1) / 2 entries stay, the rest move to a new node. A full root is
//   split into two new nodes and becomes an inner node one level higher, so
//   the root block never moves. Deletion frees only nodes that become empty;
//   nodes are never merged; an emptied root stays as an empty leaf.
// - Running out of work storage: BTRNEW leaves the handle 0; an insertion
//   whose split finds no storage reports not inserted and leaves the tree
//   valid. The library issues no messages.
//
// Every operation is logarithmic in the number of entries.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace korval {

// A tree's handle: the work-storage index of its header block, 0 for no tree.
using BTreeHandle = int;

// Entries per node.
inline constexpr int kBTreeOrder = 22;

// The deepest path a tree can have (order 22 and at most 2^29 words of storage).
inline constexpr int kBTreeMaxLevels = 32;

// The path of a search: node and entry position per level, the root first.
struct BTreePath {
  int levels = 0;                           // levels recorded (the root's level)
  std::array<int, kBTreeMaxLevels> node{};  // node block index per level, [0] the root
  std::array<int, kBTreeMaxLevels> position{};
};

// Creates an empty tree (one empty leaf as root) for keys of key_words and records of record_words
// (0 allowed); order below 3 gives the default of 22 (so 0, -1 and a keep-order flag all do); the
// handle stays 0 when storage runs out.
void BTRNEW(BTreeHandle& handle, int key_words, int record_words, bool unique, int order = 0);

// Inserts key with record (record_words words, ignored when 0); inserted is false for a key already
// present in a unique tree or when storage runs out. Returns the new entry count of the leaf (0 when
// nothing was inserted).
int BTRINS(BTreeHandle handle, std::span<const std::int32_t> key, std::span<const std::int32_t> record,
           bool& inserted);

// Exact search for key with sequence (negative taken as 0, any); when found, sequence receives the
// entry's number and record its record words.
void BTRGET(BTreeHandle handle, std::span<const std::int32_t> key, int& sequence,
            std::span<std::int32_t> record, bool& found);

// The lowest entry: its key, sequence and record.
void BTRFST(BTreeHandle handle, std::span<std::int32_t> key, int& sequence, std::span<std::int32_t> record,
            bool& found);

// The entry after key and sequence (in comparison order); key, sequence and record receive it;
// found is false after the last entry.
void BTRNXT(BTreeHandle handle, std::span<std::int32_t> key, int& sequence, std::span<std::int32_t> record,
            bool& found);

// Removes the entry with key and sequence (0 any equal one); returns whether one was removed.
bool BTRDEL(BTreeHandle handle, std::span<const std::int32_t> key, int sequence);

// The search that the others use: path from the root to the leaf, position in the leaf (found: the
// entry; else the entry after which key would go, 0 before the first), found flag.
void BTRSRC(BTreeHandle handle, std::span<const std::int32_t> key, int sequence, BTreePath& path, int& position,
            bool& found);

// Compares a search key and sequence with an entry's over k words: -1 when the search key is
// lower, 1 when higher, 0 equal (sequence 0 matches any, -2 sorts first, -1 last).
int BTRCMP(std::span<const std::int32_t> entry_key, int entry_sequence, std::span<const std::int32_t> search_key,
           int search_sequence, int k);

// Frees every block of the tree and sets the handle to 0; nothing happens for a handle of 0.
void BTRFRE(BTreeHandle& handle);

// The module's version routine.
void VRSBTR(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date);

}  // namespace korval
