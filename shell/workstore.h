// Work storage, system commands and family programs: the shell hands the
// other modules blocks of work storage, runs texts as system commands, and
// finds and starts the family's sibling programs and its status program.
//
// Work storage is one process-wide arena of 4-byte words. A block is handed
// out as its index: the position of its first word in the arena, counted
// from 1 (index 0 means "no block"). The words of a block are reached only
// through the bounds-checked accessors below, never by pointer arithmetic, so
// a module can keep indexes in its own records (and in other blocks) and
// store offsets between them.
//
// - An index stays valid for the life of its block, also when the arena
//   grows: growth keeps every position. References and spans returned by the
//   accessors point into the arena's memory and are valid only until the next
//   allocation (which may grow and move the arena) or the free of their block.
// - A new block is cleared to zeros.
// - Byte blocks share the arena: a block of n bytes takes (n + 3) / 4 whole
//   words, and its offset is the byte position of its first byte, 4 x the
//   word index of its first word (so every byte offset is a multiple of 4).
//   Its byte span has exactly n bytes.
// - Free blocks are kept on size-classed free lists (exact classes for small
//   sizes, eight classes per power of two above); neighbouring free blocks
//   are merged. The bookkeeping is kept apart from the arena, so a stray
//   write through a stale span cannot damage it. Allocation and free cost
//   O(log n) in the number of blocks (the arena's growth amortised).
// - Freeing an index that is outside the arena, that is not the start of a
//   block in use, or that was handed out by the other pair of routines (a
//   byte block to FreeWords, a word block to FreeBytes) is a system error
//   naming the routine; so is an accessor asked for words outside a block in
//   use.
// - The arena is at most WorkStorageLimit() words; a request that does not
//   fit (or that the system refuses memory for) gets index 0.
//
// System commands and family programs run as child processes:
// - RunSystemCommand runs the text through "/bin/sh -c <text>" (the text is
//   one argument, never pasted into another command line) and waits.
// - A family program is looked for in this order, each candidate counting
//   only when it is a regular file that may be executed: the path in the
//   environment variable "TAVEX_" + name (RunProgram only); the directory of
//   the running program's own file (/proc/self/exe) + the name in lower
//   case; the family home (platform/osfacts.h) + "/bin/" (when the home holds
//   a '/', else "\bin\") + the name in lower case. Programs on Linux carry no
//   extension, so no ".exe" is added or tried. A name that holds '/' is not
//   looked for in the directories.
// - Programs are started with an argument vector (posix_spawn), never
//   through the command interpreter. The status program is not waited for;
//   each routine here that starts a process first collects, without
//   blocking, the status programs that have ended (waitpid WNOHANG on their
//   own process ids), so none is left as a zombie for longer than until the
//   next such call.
//
// Statuses are the shell's (shell/shellstate.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korval {

// One word of work storage.
using WorkWordType = std::int32_t;

// The most words the arena can ever hold (so that every byte offset fits an int).
inline constexpr int kWorkStorageMaxWords = (1 << 29) - 1;

// Allocates count words (cleared to zeros); index receives the block's first word position, 0 when
// count < 1 or no storage is left.
void AllocWords(int count, int& index);

// Frees the word block at index and sets index to 0; a system error "FreeWords" when index is not a
// word block in use.
void FreeWords(int& index);

// Allocates count bytes (cleared to zeros); offset receives the block's byte offset, 0 when
// count < 1 or no storage is left.
void AllocBytes(int count, int& offset);

// Frees the byte block at offset and sets offset to 0; a system error "FreeBytes" when offset is not
// a byte block in use.
void FreeBytes(int& offset);

// The word at index, which must lie inside a block in use (system error "WorkWord" otherwise).
WorkWordType& WorkWord(int index);

// The count words from index, which must lie inside one block in use (system error "WorkWords").
std::span<WorkWordType> WorkWords(int index, int count);

// The whole word block that begins at index (system error "WorkBlock" unless it is a word block in
// use); its size is the count it was allocated with.
std::span<WorkWordType> WorkBlock(int index);

// The count bytes from offset, which must lie inside one byte block in use (system error
// "WorkBytes").
std::span<std::byte> WorkBytes(int offset, int count);

// The whole byte block that begins at offset (system error "ByteBlock" unless it is a byte block in
// use); its size is the count it was allocated with.
std::span<std::byte> ByteBlock(int offset);

// Sets the most words the arena may grow to (clamped into 0..kWorkStorageMaxWords); an arena
// already larger keeps its size.
void SetWorkStorageLimit(int words);

// The most words the arena may grow to (kWorkStorageMaxWords unless set).
int WorkStorageLimit();

// Runs the trimmed text as a command of /bin/sh and waits until it has ended; blank text does
// nothing. The exit code is not reported.
void RunSystemCommand(std::string_view command);

// Looks for the family program in the field name (trimmed); status 1 and a blank name when it is not
// found; else status 0, name receives the full path (cut to the field), and unless find_only is
// non-zero the program is run with no arguments and waited for.
void RunProgram(int find_only, std::string& name, int& status);

// How a program that RunProgram ran ended: its exit code 0-255 when it exited, kProgramSignalled + N
// when signal N ended it, kProgramNotStarted when no process could be started (or it could not be
// waited for), and kProgramNotRun when it was not found or only looked for.
inline constexpr int kProgramSignalled = 256;
inline constexpr int kProgramNotStarted = -1;
inline constexpr int kProgramNotRun = -2;

// RunProgram that also hands back how the program ended in ended (the values above).
void RunProgram(int find_only, std::string& name, int& status, int& ended);

// Starts the family's status program ("STATUS_MOTIF", else "status"; the environment variable is
// not asked) without waiting. Its arguments are "/program=" + the program name of "VERSION_0" and
// "/version=" + its version cut at the first blank with a leading 'V' dropped (left out when that
// is empty or begins with 'D' or 'M'); none for the program "TAVEX MANAGER" in any case. status 1
// when it is not found, else 0.
void StartStatusProgram(int& status);

// Returns the module to its start state: an empty arena with the default limit. Status programs
// still running are kept to be collected later.
void ResetWorkStorage();

}  // namespace korval
