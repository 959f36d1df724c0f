#include "graphics/core/drvsupport.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "graphics/core/kolp.h"
#include "platform/osfacts.h"

namespace korval {

namespace {

// The arena's first address, the alignment of its blocks and the gap kept after each one.
constexpr std::int64_t kFirstAddress = 0x10000;
constexpr std::int64_t kAlignment = 16;
constexpr std::int64_t kGap = 16;
// Addresses stay positive 32-bit integers.
constexpr std::int64_t kAddressLimit = 0x7fffff00;

// The error code of a transfer outside the allocated blocks: message 019, fatal.
constexpr int kBadTransfer = 194;

// A block's words, cleared. They come from calloc, which leaves fresh pages of the system cleared
// as they are instead of writing every word once more before the caller does.
struct FreeWords {
  void operator()(std::int32_t* words) const { std::free(words); }
};
struct Block {
  std::unique_ptr<std::int32_t[], FreeWords> words;
  std::int64_t count = 0;
  std::int32_t* data() const { return words.get(); }
  std::int64_t size() const { return count; }
};

// The arena: blocks by their address, the next free address at the top, and the block found last.
struct DynamicMemory {
  std::map<std::int64_t, Block> blocks;
  std::int64_t top = kFirstAddress;
  // The block found last: its address, its words and their count (0: none).
  std::int64_t last_start = 0;
  std::int32_t* last_words = nullptr;
  std::int64_t last_count = 0;
};

// The arena's record.
DynamicMemory& arena() {
  static DynamicMemory memory;
  return memory;
}

// The bytes a block of words takes in the address space, its gap included.
std::int64_t span_of(std::int64_t words) {
  const std::int64_t bytes = words * 4 + kGap;
  return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

// A free address for a block of words: above the top, else the first gap between blocks; 0 none.
std::int64_t free_address(std::int64_t words) {
  DynamicMemory& m = arena();
  const std::int64_t need = span_of(words);
  if (m.top + need <= kAddressLimit) return m.top;
  std::int64_t from = kFirstAddress;
  for (const auto& [start, block] : m.blocks) {
    if (start - from >= need) return from;
    from = start + span_of(static_cast<std::int64_t>(block.size()));
  }
  return from + need <= kAddressLimit ? from : 0;
}

// The block holding count words from address, word-aligned within it, looked up among all of them
// (and kept as the one found last); nullptr when there is none.
[[gnu::noinline]] std::int32_t* find_block_words(std::int64_t address, std::int64_t count) {
  DynamicMemory& m = arena();
  auto it = m.blocks.upper_bound(address);
  if (it == m.blocks.begin()) return nullptr;
  --it;
  const std::int64_t offset = address - it->first;
  if (offset % 4 != 0) return nullptr;
  const std::int64_t first = offset / 4;
  if (first + count > it->second.size()) return nullptr;
  m.last_start = it->first;
  m.last_words = it->second.data();
  m.last_count = it->second.size();
  return it->second.data() + first;
}

// The block holding count words from address, word-aligned within it; nullptr when there is none.
inline std::int32_t* block_words(std::int64_t address, std::int64_t count) {
  DynamicMemory& m = arena();
  // Inside the block found last (its count is 0 once it is freed): one test of the unsigned offset.
  const auto in_last = static_cast<std::uint64_t>(address - m.last_start);
  if ((in_last & 3u) == 0 && static_cast<std::int64_t>(in_last >> 2) + count <= m.last_count) [[likely]]
    return m.last_words + (in_last >> 2);
  return find_block_words(address, count);
}

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The clock's 24-character date and time.
std::string clock_text() {
  const platform::LocalTime t = platform::local_time();
  const std::chrono::year_month_day date{std::chrono::year{t.year}, std::chrono::month{static_cast<unsigned>(t.month)},
                                         std::chrono::day{static_cast<unsigned>(t.day)}};
  const unsigned weekday = date.ok() ? std::chrono::weekday{std::chrono::sys_days{date}}.c_encoding() : 0;
  const int month = t.month >= 1 && t.month <= 12 ? t.month - 1 : 0;
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %04d", kWeekdays[weekday], kMonths[month], t.day % 100,
                t.hour % 100, t.minute % 100, t.second % 100, t.year % 10000);
  return std::string(text).substr(0, 24);
}

}  // namespace

void DynAlloc(int bytes, std::int32_t& address) {
  address = 0;
  if (bytes <= 0) return;
  const std::int64_t words = (static_cast<std::int64_t>(bytes) + 3) / 4;
  const std::int64_t at = free_address(words);
  if (at == 0) return;
  auto* cleared = static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(words), sizeof(std::int32_t)));
  if (cleared == nullptr) return;
  try {
    arena().blocks.emplace(at, Block{std::unique_ptr<std::int32_t[], FreeWords>(cleared), words});
  } catch (const std::bad_alloc&) {
    return;
  }
  if (at == arena().top) arena().top = at + span_of(words);
  address = static_cast<std::int32_t>(at);
}

std::uint64_t detail::freed_blocks = 0;

void DynFree(std::int32_t address) {
  DynamicMemory& m = arena();
  ++detail::freed_blocks;
  if (address == m.last_start) {
    m.last_words = nullptr;
    m.last_count = 0;
  }
  m.blocks.erase(address);
}

namespace {

// The words of a transfer of count words (1 or more) from index of base; nullptr after error 194.
std::int32_t* transfer_words(std::int32_t base, int index, int count) {
  const std::int64_t address = static_cast<std::int64_t>(base) + 4 * (static_cast<std::int64_t>(index) - 1);
  std::int32_t* memory = block_words(address, count);
  if (memory == nullptr) {
    int value = static_cast<int>(address);
    ERRREP(kBadTransfer, value);
  }
  return memory;
}

}  // namespace

const std::int32_t* DynWordsAt(std::int32_t base, int index, int count) {
  return transfer_words(base, index, std::max(count, 1));
}

void DynPrefetch(std::int32_t base, int index, int count) {
  if (count <= 0) return;
  const std::int32_t* words =
      block_words(static_cast<std::int64_t>(base) + 4 * (static_cast<std::int64_t>(index) - 1), count);
  if (words == nullptr) return;
  constexpr int kLineWords = 16;  // a cache line of 64 bytes
  for (int k = 0; k < count; k += kLineWords) __builtin_prefetch(words + k);
  __builtin_prefetch(words + count - 1);
}

bool CopyDynWords(std::int32_t base, int index, std::int32_t* words, int count, int direction) {
  if (count <= 0) return true;
  std::int32_t* memory = transfer_words(base, index, count);
  if (memory == nullptr) return false;
  std::int32_t* to = direction == 0 ? words : memory;
  const std::int32_t* from = direction == 0 ? memory : words;
  if (count <= 4) {
    // The common transfers of a word or a few, without a call.
    for (int k = 0; k < count; ++k) to[k] = from[k];
    return true;
  }
  std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(std::int32_t));
  return true;
}

int DrvOpenFile(const std::int32_t* name, int length) {
  if (name == nullptr || length <= 0) return -1;
  std::string path;
  path.reserve(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    const char c = static_cast<char>(name[i] & 0xff);
    if (c == '\0') return -1;
    path += c;
  }
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
}

void DateTimeText(int item, std::array<std::int32_t, 24>& words, int& length) {
  const std::string all = clock_text();
  std::string text;
  if (item == 3)
    text = all.substr(0, 11) + all.substr(20, 4);
  else if (item == 4)
    text = all.substr(11, 8);
  else if (item == 5)
    text = all;
  length = static_cast<int>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) words[i] = static_cast<unsigned char>(text[i]);
}

void reset_dynamic_memory() {
  ++detail::freed_blocks;
  arena() = DynamicMemory{};
}

}  // namespace korval
