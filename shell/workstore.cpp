#include "shell/workstore.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "platform/osfacts.h"
#include "shell/registry.h"
#include "shell/shellstate.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

extern char** environ;

namespace korval {

namespace {

// Size classes: sizes 1..15 have a class each; from 16 on, each power of two is split into eight
// classes by the three bits below the leading one.
constexpr int kExactClasses = 16;
constexpr int kSubClasses = 8;
constexpr int kClasses = kExactClasses + (29 - 4) * kSubClasses;  // sizes up to 2^29 - 1
constexpr int kMaskWords = (kClasses + 63) / 64;
// Free blocks of the request's own class looked at before a larger class is taken.
constexpr int kClassScan = 8;
// Words the arena grows by at least.
constexpr int kMinGrowth = 1 << 16;

enum class Kind : unsigned char { kFree, kWords, kBytes };

// One block of the arena: free or in use.
struct Block {
  int size = 0;  // words
  Kind kind = Kind::kFree;
  int bytes = 0;  // requested bytes of a byte block
};

// The module's state.
// A remembered answer of holder(): the block entry found for an index, valid while no entry has
// been erased from the map since and the entry still reaches the index (an addition only splits the
// tail off a free block, which shortens its entry).
struct HolderHint {
  int index = -1;
  const std::pair<const int, Block>* entry = nullptr;
  std::uint64_t changes = 0;
};

inline constexpr std::size_t kHolderHints = 4096;  // a power of 2

struct WorkStorage {
  std::vector<WorkWordType> words;  // the arena; position 0 is never handed out
  std::map<int, Block> blocks;      // every block by its first word; together they cover 1..words.size()-1
  std::uint64_t changes = 0;        // entries erased from blocks so far
  std::array<HolderHint, kHolderHints> hints{};      // by index
  std::array<std::set<int>, kClasses> free_lists;    // first words of the free blocks by size class
  std::array<std::uint64_t, kMaskWords> nonempty{};  // bit c: free_lists[c] is not empty
  int limit = kWorkStorageMaxWords;
  std::vector<pid_t> status_programs;  // started and not yet collected
};

WorkStorage& store() {
  static WorkStorage state;
  return state;
}

int size_class(int size) {
  if (size < kExactClasses) return size;
  int top = std::bit_width(static_cast<unsigned>(size)) - 1;  // at least 4
  int sub = (size >> (top - 3)) & (kSubClasses - 1);
  return kExactClasses + (top - 4) * kSubClasses + sub;
}

void add_free(WorkStorage& s, int start, int size) {
  int c = size_class(size);
  s.free_lists[c].insert(start);
  s.nonempty[c / 64] |= std::uint64_t{1} << (c % 64);
}

void remove_free(WorkStorage& s, int start, int size) {
  int c = size_class(size);
  s.free_lists[c].erase(start);
  if (s.free_lists[c].empty()) s.nonempty[c / 64] &= ~(std::uint64_t{1} << (c % 64));
}

// The first non-empty class above c, -1 when there is none.
int next_class(const WorkStorage& s, int c) {
  int from = c + 1;
  for (int w = from / 64; w < kMaskWords; ++w) {
    std::uint64_t bits = s.nonempty[w];
    if (w == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
    if (bits != 0) return w * 64 + std::countr_zero(bits);
  }
  return -1;
}

// A free block of at least count words, 0 when none is free.
int find_free(const WorkStorage& s, int count) {
  int c = size_class(count);
  const auto& own = s.free_lists[c];
  int looked = 0;
  for (auto it = own.begin(); it != own.end() && looked < kClassScan; ++it, ++looked)
    if (s.blocks.at(*it).size >= count) return *it;
  int bigger = next_class(s, c);
  return bigger < 0 ? 0 : *s.free_lists[bigger].begin();
}

// A free block at the arena's end of at least count words, growing the arena for it; 0 when the
// limit or the system does not allow it.
int grow(WorkStorage& s, int count) {
  long long end = s.words.empty() ? 1 : static_cast<long long>(s.words.size());
  int tail_free = 0;
  if (!s.blocks.empty()) {
    const auto& last = *s.blocks.rbegin();
    if (last.second.kind == Kind::kFree) tail_free = last.second.size;
  }
  if (tail_free >= count) return s.blocks.rbegin()->first;
  long long need = static_cast<long long>(count) - tail_free;
  long long room = static_cast<long long>(s.limit) + 1 - end;
  if (need > room) return 0;
  // Grow by doubling (at least kMinGrowth words), so that growth costs O(1) per word; when the
  // system refuses that much, by just what is needed.
  long long new_end = end + std::min(room, std::max({need, end, static_cast<long long>(kMinGrowth)}));
  try {
    s.words.resize(static_cast<std::size_t>(new_end));
  } catch (const std::bad_alloc&) {
    new_end = end + need;
    try {
      s.words.resize(static_cast<std::size_t>(new_end));
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  int added = static_cast<int>(new_end - end);
  if (tail_free > 0) {
    auto last = std::prev(s.blocks.end());
    remove_free(s, last->first, last->second.size);
    last->second.size += added;
    add_free(s, last->first, last->second.size);
    return last->first;
  }
  int start = static_cast<int>(end);
  s.blocks.emplace_hint(s.blocks.end(), start, Block{added, Kind::kFree, 0});
  add_free(s, start, added);
  return start;
}

// Any free block of count's own class that holds count words (the full search that find_free
// cuts short); 0 when none does.
int search_own_class(const WorkStorage& s, int count) {
  for (int start : s.free_lists[size_class(count)])
    if (s.blocks.at(start).size >= count) return start;
  return 0;
}

// Hands out count words as a block of the given kind; 0 when no storage is left.
int allocate(int count, Kind kind, int bytes) {
  WorkStorage& s = store();
  if (count < 1 || count > s.limit) return 0;
  int start = find_free(s, count);
  if (start == 0) start = grow(s, count);
  if (start == 0) start = search_own_class(s, count);
  if (start == 0) return 0;
  auto it = s.blocks.find(start);
  Block& block = it->second;
  remove_free(s, start, block.size);
  if (block.size > count) {
    int rest = block.size - count;
    s.blocks.emplace_hint(std::next(it), start + count, Block{rest, Kind::kFree, 0});
    add_free(s, start + count, rest);
    block.size = count;
  }
  block.kind = kind;
  block.bytes = bytes;
  std::fill_n(s.words.begin() + start, count, 0);
  return start;
}

[[noreturn]] void stop(std::string_view routine, const std::string& text) {
  MSGPUT(text);
  SYSERR(routine);
}

// Frees the block of the given kind that begins at word start, merging it with free neighbours;
// what names the caller's number (such as "INDEX 7") for the stop.
void release(int start, Kind kind, std::string_view routine, const std::string& what) {
  WorkStorage& s = store();
  if (start < 1 || static_cast<std::size_t>(start) >= s.words.size())
    stop(routine, what + " IS OUTSIDE THE WORK STORAGE.");
  auto it = s.blocks.find(start);
  if (it == s.blocks.end() || it->second.kind != kind)
    stop(routine, std::string("NO ") + (kind == Kind::kWords ? "WORD" : "BYTE") + " BLOCK IN USE BEGINS AT " +
                      what + ".");
  it->second.kind = Kind::kFree;
  it->second.bytes = 0;
  auto next = std::next(it);
  if (next != s.blocks.end() && next->second.kind == Kind::kFree) {
    remove_free(s, next->first, next->second.size);
    it->second.size += next->second.size;
    s.blocks.erase(next);
    ++s.changes;
  }
  if (it != s.blocks.begin()) {
    auto prev = std::prev(it);
    if (prev->second.kind == Kind::kFree) {
      remove_free(s, prev->first, prev->second.size);
      prev->second.size += it->second.size;
      s.blocks.erase(it);
      ++s.changes;
      it = prev;
    }
  }
  add_free(s, it->first, it->second.size);
}

// The block in use of the given kind that holds word index, or none. The entry found for an index
// is remembered: the in-memory B-tree asks for the same few blocks again and again, and the search
// of a large map misses the processor's caches.
const std::pair<const int, Block>* holder(int index, Kind kind) {
  WorkStorage& s = store();
  HolderHint& hint = s.hints[static_cast<std::size_t>(index) & (kHolderHints - 1)];
  const std::pair<const int, Block>* entry = nullptr;
  if (hint.index == index && hint.changes == s.changes && index < hint.entry->first + hint.entry->second.size) {
    entry = hint.entry;
  } else {
    auto it = s.blocks.upper_bound(index);
    if (it == s.blocks.begin()) return nullptr;
    entry = &*std::prev(it);
    hint = HolderHint{index, entry, s.changes};
  }
  // The size and kind of the entry are read as they are now.
  if (entry->second.kind != kind || index >= entry->first + entry->second.size) return nullptr;
  return entry;
}

// Words index .. index + count - 1 of a word block in use.
std::span<WorkWordType> words_in_block(int index, int count, std::string_view routine) {
  const auto* block = count >= 0 ? holder(index, Kind::kWords) : nullptr;
  if (block == nullptr ||
      static_cast<long long>(index) + count > static_cast<long long>(block->first) + block->second.size)
    stop(routine, "WORDS " + std::to_string(index) + " TO " +
                      std::to_string(static_cast<long long>(index) + count - 1) +
                      " ARE NOT INSIDE ONE WORD BLOCK IN USE.");
  return {store().words.data() + index, static_cast<std::size_t>(count)};
}

// ---------------------------------------------------------------------------------------------
// Processes.

// Collects the status programs that have ended, without waiting for the others.
void collect_status_programs() {
  auto& pids = store().status_programs;
  std::erase_if(pids, [](pid_t pid) {
    int wstatus = 0;
    pid_t r;
    do r = waitpid(pid, &wstatus, WNOHANG);
    while (r < 0 && errno == EINTR);
    return r != 0;  // ended and collected, or no longer our child
  });
}

// Starts path with the argument vector args; the process id, or -1 when it could not be started.
pid_t spawn(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child writes to the same terminal and files: what is buffered goes out first.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return -1;
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

// Waits until the process has ended; how it ended, as RunProgram hands it back.
int wait_for(pid_t pid) {
  if (pid <= 0) return kProgramNotStarted;
  int wstatus = 0;
  pid_t r;
  do r = waitpid(pid, &wstatus, 0);
  while (r < 0 && errno == EINTR);
  if (r < 0) return kProgramNotStarted;
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) return kProgramSignalled + WTERMSIG(wstatus);
  return kProgramNotStarted;
}

// True for a regular file that this process may execute.
bool is_executable(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// The directory of the running program's own file, without a trailing '/'; none when unknown.
std::optional<std::string> own_directory() {
  std::string buf(256, '\0');
  while (true) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      break;
    }
    buf.resize(buf.size() * 2);
  }
  std::size_t slash = buf.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return buf.substr(0, slash);
}

// The path of the family program name (see the header for the order); none when not found.
std::optional<std::string> find_program(std::string_view name, bool use_environment) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  if (use_environment) {
    auto path = platform::env("TAVEX_" + std::string(name));
    if (path && is_executable(*path)) return path;
  }
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  std::string file = fixtext::lower(name);
  if (auto dir = own_directory()) {
    std::string path = *dir + "/" + file;
    if (is_executable(path)) return path;
  }
  if (auto home = platform::family_home()) {
    std::string path = *home + (home->find('/') != std::string::npos ? "/bin/" : "\\bin\\") + file;
    if (is_executable(path)) return path;
  }
  return std::nullopt;
}

}  // namespace

void AllocWords(int count, int& index) {
  index = allocate(count, Kind::kWords, 0);
}

void FreeWords(int& index) {
  release(index, Kind::kWords, "FreeWords", "INDEX " + std::to_string(index));
  index = 0;
}

void AllocBytes(int count, int& offset) {
  offset = 0;
  if (count < 1) return;
  int words = static_cast<int>((static_cast<long long>(count) + 3) / 4);
  offset = allocate(words, Kind::kBytes, count) * 4;
}

void FreeBytes(int& offset) {
  std::string what = "OFFSET " + std::to_string(offset);
  if (offset < 4) stop("FreeBytes", what + " IS OUTSIDE THE WORK STORAGE.");
  if (offset % 4 != 0) stop("FreeBytes", "NO BYTE BLOCK IN USE BEGINS AT " + what + ".");
  release(offset / 4, Kind::kBytes, "FreeBytes", what);
  offset = 0;
}

WorkWordType& WorkWord(int index) {
  return words_in_block(index, 1, "WorkWord")[0];
}

std::span<WorkWordType> WorkWords(int index, int count) {
  return words_in_block(index, count, "WorkWords");
}

std::span<WorkWordType> WorkBlock(int index) {
  const auto* block = holder(index, Kind::kWords);
  if (block == nullptr || block->first != index)
    stop("WorkBlock", "NO WORD BLOCK IN USE BEGINS AT INDEX " + std::to_string(index) + ".");
  return {store().words.data() + index, static_cast<std::size_t>(block->second.size)};
}

std::span<std::byte> WorkBytes(int offset, int count) {
  const auto* block = offset >= 0 && count >= 0 ? holder(offset / 4, Kind::kBytes) : nullptr;
  if (block == nullptr || static_cast<long long>(offset) + count > 4LL * block->first + block->second.bytes)
    stop("WorkBytes", "BYTES " + std::to_string(offset) + " TO " +
                          std::to_string(static_cast<long long>(offset) + count - 1) +
                          " ARE NOT INSIDE ONE BYTE BLOCK IN USE.");
  auto* base = reinterpret_cast<std::byte*>(store().words.data());
  return {base + offset, static_cast<std::size_t>(count)};
}

std::span<std::byte> ByteBlock(int offset) {
  const auto* block = offset >= 0 && offset % 4 == 0 ? holder(offset / 4, Kind::kBytes) : nullptr;
  if (block == nullptr || 4LL * block->first != offset)
    stop("ByteBlock", "NO BYTE BLOCK IN USE BEGINS AT OFFSET " + std::to_string(offset) + ".");
  auto* base = reinterpret_cast<std::byte*>(store().words.data());
  return {base + offset, static_cast<std::size_t>(block->second.bytes)};
}

void SetWorkStorageLimit(int words) {
  store().limit = std::clamp(words, 0, kWorkStorageMaxWords);
}

int WorkStorageLimit() {
  return store().limit;
}

void RunSystemCommand(std::string_view command) {
  collect_status_programs();
  std::string_view text = fixtext::trim(command);
  if (fixtext::is_blank(text)) return;
  wait_for(spawn("/bin/sh", {"sh", "-c", std::string(text)}));
}

void RunProgram(int find_only, std::string& name, int& status) {
  int ended = kProgramNotRun;
  RunProgram(find_only, name, status, ended);
}

void RunProgram(int find_only, std::string& name, int& status, int& ended) {
  collect_status_programs();
  ended = kProgramNotRun;
  auto path = find_program(fixtext::trim(name), true);
  if (!path) {
    fixtext::blank(name);
    status = kShellNotFound;
    return;
  }
  fixtext::put(name, *path);
  status = kShellOk;
  if (find_only == 0) ended = wait_for(spawn(*path, {*path}));
}

void StartStatusProgram(int& status) {
  collect_status_programs();
  std::string program = GetVersionField("P", "VERSION_0").value_or("");
  std::vector<std::string> args;
  if (!fixtext::iequal(program, "TAVEX MANAGER")) {
    args.push_back("/program=" + program);
    std::string version = GetVersionField("V", "VERSION_0").value_or("");
    version = version.substr(0, version.find(' '));
    if (!version.empty() && version.front() == 'V') version.erase(0, 1);
    if (!version.empty() && version.front() != 'D' && version.front() != 'M')
      args.push_back("/version=" + version);
  }
  auto path = find_program("STATUS_MOTIF", false);
  if (!path) path = find_program("status", false);
  if (!path) {
    status = kShellNotFound;
    return;
  }
  status = kShellOk;
  args.insert(args.begin(), *path);
  pid_t pid = spawn(*path, args);
  if (pid > 0) store().status_programs.push_back(pid);
}

void ResetWorkStorage() {
  WorkStorage& s = store();
  std::vector<pid_t> running = std::move(s.status_programs);
  s = WorkStorage{};
  s.status_programs = std::move(running);
  collect_status_programs();
}

}  // namespace korval
