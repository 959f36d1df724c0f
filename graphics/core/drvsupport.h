// The support routines of the drivers that the graphics core uses: dynamic
// memory, opening a driver's output file, and the clock's date and time.
//
// Dynamic memory is one arena addressed by 32-bit addresses (0 is none).
// DynAlloc gives a block of whole 32-bit words, DynFree gives it back, and
// every transfer goes through CopyDynWords, which addresses words as a base
// address plus a word index (address base + 4 * (index - 1)); DynWordsAt
// gives words to read in place, checked the same way. A transfer must lie
// inside one block that is still allocated, on its word boundaries; anything
// else is graphics error 194 (message 019 "System error. Contact system
// people.", fatal) and nothing is copied. Blocks never touch, so a transfer
// that runs past the end of one block never reaches the next.
//
// Texts handed to and from the drivers are held one character per 32-bit word
// (its low byte).
#pragma once

#include <array>
#include <cstdint>

namespace korval {

// Allocates bytes bytes of dynamic memory (rounded up to whole words, cleared); address 0 when none
// could be had.
void DynAlloc(int bytes, std::int32_t& address);

// Frees a block that DynAlloc gave; any other address is ignored.
void DynFree(std::int32_t address);

// Copies count words between words and dynamic memory from base + 4 * (index - 1): direction 0 from
// memory into words, any other direction from words into memory; a count of 0 or less copies
// nothing. False, after error 194, when the words are not inside one allocated block.
bool CopyDynWords(std::int32_t base, int index, std::int32_t* words, int count, int direction);

// The count words of dynamic memory from base + 4 * (index - 1), in place, for reading; nullptr,
// after error 194, when they are not inside one allocated block (count 1 or more). They stay where
// they are until their block is freed, which dynamic_memory_frees() tells.
const std::int32_t* DynWordsAt(std::int32_t base, int index, int count);

// Tells the processor that the count words from base + 4 * (index - 1) will be wanted soon, so
// that their fetch from memory overlaps other work; nothing when they are not inside one allocated
// block.
void DynPrefetch(std::int32_t base, int index, int count);

namespace detail {
// The blocks freed so far (DynFree and the arena's reset).
extern std::uint64_t freed_blocks;
}  // namespace detail

// A count that grows whenever a block of dynamic memory is freed: words found in place by
// DynWordsAt stay good while it stays.
inline std::uint64_t dynamic_memory_frees() {
  return detail::freed_blocks;
}

// Opens the file named by length characters of name (one per word) for binary reading and writing,
// created when missing and truncated, permission 0644; the descriptor, or -1 on failure.
int DrvOpenFile(const std::int32_t* name, int length);

// Date and time texts from the clock's 24-character form "Www Mmm dd hh:mm:ss yyyy" (a day below
// 10 with a leading blank), one character per word: item 3 the date "Www Mmm dd yyyy" (15), item 4
// the time "hh:mm:ss" (8), item 5 all 24 characters; any other item length 0.
void DateTimeText(int item, std::array<std::int32_t, 24>& words, int& length);

// Frees every block of dynamic memory and starts the arena afresh; for tests.
void reset_dynamic_memory();

}  // namespace korval
