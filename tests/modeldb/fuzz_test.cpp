// Damaged model files: a small valid file (several directories, every kind of
// data type, free space, long key lists, an AVL tree, a deleted directory on
// the free-record chain) is cut short or has bits flipped and words replaced
// in its main directory, other directories, data records and key-list
// records; a real rollback journal beside it is damaged the same way. Each
// damaged file is opened and walked in a child process through the routines a
// program uses to read a model: CURDIR round the ring, FNDTYP and INFTYP,
// ANTDAT, GPTNXT walks, GPTSEQ over the positions, GPTKEY, GVAKEY, BUFDAT
// and the word accessors, the AVL walk. The file system may stop with its
// system error (exit status 1) or carry on; it must never die of a signal,
// raise a sanitizer report or hang.
//
// Reproducible from KORVAL_FUZZ_SEED; KORVAL_FUZZ_MUTANTS sets the count.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "modeldb/journal.h"
#include "modeldb/togrim.h"
#include "support/files.h"
#include "support/units.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;

namespace {

constexpr int kLogUnit = 40;
constexpr int kUnit = 31;
constexpr int kAvlType = 200;
// Every type of the file, and one that is in none of its directories.
constexpr int kTypeIds[] = {110, 120, 130, 140, 150, 160, 170, kAvlType, 999};
constexpr int kWalkCap = 3000;  // steps of one walk, positions of one key list
constexpr int kParallel = 4;
constexpr auto kTimeout = std::chrono::seconds(5);

// What the walker saw: directories made current, instances reached, a hash of the words read.
struct Summary {
  long directories = 0, instances = 0, nodes = 0;
  std::uint64_t hash = 1469598103934665603ull;
  void add(std::int64_t v) { hash = (hash ^ static_cast<std::uint64_t>(v)) * 1099511628211ull; }
};

// The facts of the base file that the walker takes as given: its directories and the AVL tree.
struct Layout {
  std::vector<int> directories;  // live directory records, record 1 first
  int avl_directory = -1, avl_tree = -1;
  std::map<int, long> instances;  // per directory: the instances a walk of it reaches
  long nodes = 0;                 // the nodes of the AVL tree
};

// The whole content of a file, read in one piece.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void start_file_system(const std::string& log_path) {
  testkit::reset_base();
  UnitOpen log;
  log.status = UnitStatus::Unknown;
  unit_open(kLogUnit, log_path, log);
  testkit::start_messages(kLogUnit, kStdOutputUnit);
  reset_togrim();
  TOGRIM(4, 4, 4, 4, 4, 8);
}

// ---- The base file ----

void declare(int id, bool lw, bool pw, bool links, bool flag4, int keys) {
  int status = 0;
  NEWTYP(id, 1, lw, pw, links, flag4, keys, false, status);
  ASSERT_EQ(status, 0) << "NEWTYP " << id;
}

// Creates count instances of sizes from n_lo to n_hi with a few words set; returns their pointers.
std::vector<int> fill(int type, int count, int n_lo, int n_hi, std::mt19937& rng) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) {
    int n = std::uniform_int_distribution<int>(n_lo, n_hi)(rng);
    int status = 0;
    int p = NEWDAT(type, n, status);
    EXPECT_EQ(status, 0);
    if (p < 0) return out;
    int address = 0, length = 0;
    BUFDAT(type, p, address, length);
    int len = length < 0 ? n : length;
    PUINVA(address, 0, len, static_cast<std::int32_t>(rng()));
    PUINVA(address, n - 1, len, static_cast<std::int32_t>(rng()));
    out.push_back(p);
  }
  return out;
}

void rekey_some(int type, int keys, const std::vector<int>& ptrs, int count, std::mt19937& rng) {
  for (int i = 0; i < count; ++i) {
    int p = ptrs[rng() % ptrs.size()];
    CNGKEY(type, p, static_cast<int>(rng() % keys) + 1, static_cast<int>(rng() % 4000) - 1000);
  }
}

void delete_some(int type, std::vector<int>& ptrs, int count, std::mt19937& rng) {
  for (int i = 0; i < count && !ptrs.empty(); ++i) {
    std::size_t k = rng() % ptrs.size();
    DELDAT(type, ptrs[k]);
    ptrs.erase(ptrs.begin() + static_cast<long>(k));
  }
}

// Builds the base file at path and returns what the walker needs to know of it.
Layout build_base(const testkit::TempDir& dir, const std::string& name) {
  Layout layout;
  std::mt19937 rng(4711);
  int io = 0, status = 0;
  OPNDAF(kUnit, dir.prefix(), name, "", "NEW", kRecordWords, io);
  EXPECT_EQ(io, 0);
  NITFIL(kUnit, -1, status);
  int owner = 0, prev = 0, next = 0;
  int main_dir = NEWDIR(kUnit, -1, 77, status);
  int a = NEWDIR(kUnit, -1, 101, status);
  int b = NEWDIR(kUnit, -1, 102, status);
  int c = NEWDIR(kUnit, -1, 103, status);

  CURDIR(kUnit, -1, main_dir, owner, prev, next, status);
  declare(110, false, false, false, false, 0);
  declare(120, true, false, false, false, 0);
  declare(150, true, false, true, true, 2);
  fill(110, 20, 3, 10, rng);
  auto p120 = fill(120, 40, 1, 300, rng);
  delete_some(120, p120, 12, rng);
  auto p150 = fill(150, 60, 1, 40, rng);
  rekey_some(150, 2, p150, 40, rng);
  delete_some(150, p150, 10, rng);

  CURDIR(kUnit, -1, a, owner, prev, next, status);
  declare(130, true, true, true, false, 0);
  declare(140, false, true, false, false, 1);
  NEWAVT(kAvlType, 1, status);
  auto p130 = fill(130, 50, 1, 60, rng);
  delete_some(130, p130, 5, rng);
  auto p140 = fill(140, 100, 1, 20, rng);
  rekey_some(140, 1, p140, 30, rng);
  delete_some(140, p140, 20, rng);
  AVLTRE(kAvlType, layout.avl_tree, status);
  std::vector<int> nodes;
  for (int i = 0; i < 40; ++i) {
    std::array<std::int32_t, 3> keys{static_cast<std::int32_t>(rng() % 100), static_cast<std::int32_t>(i), 7};
    int r = 1 + i % 3, handle = -1;
    AVLNOD(kAvlType, keys, r, 2, handle, status);
    AVLINI(kAvlType, handle, layout.avl_tree, status);
    if (status == kAvlDuplicate)
      AVLDEL(kAvlType, handle);
    else
      nodes.push_back(handle);
  }
  for (int i = 0; i < 5; ++i) {
    AVLREM(kAvlType, nodes[static_cast<std::size_t>(i)], layout.avl_tree);
    AVLDEL(kAvlType, nodes[static_cast<std::size_t>(i)]);
  }
  layout.avl_directory = a;

  CURDIR(kUnit, -1, b, owner, prev, next, status);
  declare(160, true, true, false, false, 3);
  declare(170, true, false, false, false, 1);
  auto p160 = fill(160, 6, 4000, 6000, rng);
  auto small = fill(160, 20, 1, 10, rng);
  p160.insert(p160.end(), small.begin(), small.end());
  rekey_some(160, 3, p160, 20, rng);
  delete_some(160, p160, 4, rng);
  auto p170 = fill(170, 8250, 1, 3, rng);  // more entries than one key-list record holds
  rekey_some(170, 1, p170, 200, rng);
  delete_some(170, p170, 100, rng);

  // A deleted directory leaves its records on the free-record chain.
  CURDIR(kUnit, -1, c, owner, prev, next, status);
  declare(120, true, false, false, false, 0);
  fill(120, 30, 100, 2000, rng);
  DELDIR(kUnit, -1, c, status);
  EXPECT_EQ(status, 0);

  CLSFIL(kUnit, -1);
  CLSUNI(kUnit, io);
  layout.directories = {main_dir, b, a};
  // A walk reads the first packed instance only and at most kWalkCap instances of a type; the AVL
  // type's instances are its tree head and nodes.
  layout.nodes = static_cast<long>(nodes.size()) - 5;
  layout.instances[main_dir] = 1 + static_cast<long>(p120.size() + p150.size());
  layout.instances[a] = static_cast<long>(p130.size() + p140.size()) + 1 + layout.nodes;
  layout.instances[b] =
      static_cast<long>(p160.size()) + std::min<long>(static_cast<long>(p170.size()), kWalkCap);
  return layout;
}

// ---- The walker (runs in the child) ----

int positions_of(int count, int i) {
  // All positions of a short list; of a long one its ends and a spread in between.
  if (count <= kWalkCap) return i + 1;
  int third = kWalkCap / 3;
  if (i < third) return i + 1;
  if (i < 2 * third) return count - (i - third);
  return 1 + static_cast<int>(static_cast<long long>(i - 2 * third) * count / third);
}

void walk_type(int type, Summary& sum) {
  bool found = false;
  int offset = 0, status = 0;
  FNDTYP(type, found, offset, status);
  int not_found = 1, keys = 0, zero = 0;
  bool lw = false, pw = false, links = false, flag4 = false;
  INFTYP(type, not_found, lw, pw, links, flag4, keys, zero);
  if (status != 0 || !found || not_found != 0) return;
  int count = 0;
  ANTDAT(type, count);
  sum.add(count);
  bool header = lw || pw || links || keys > 0;
  if (!header) {
    // Packed instances: the first one starts at pointer 1.
    if (count > 0) {
      int address = 0, length = 0;
      BUFDAT(type, 1, address, length);
      std::int32_t v = 0;
      GEINVA(address, 0, 1, v);
      sum.add(v);
      ++sum.instances;
    }
    return;
  }
  int p = 1;
  for (int step = 0; step < kWalkCap; ++step) {
    int q = GPTNXT(type, p);
    if (q == -1 || q <= p) break;
    p = q;
    ++sum.instances;
    int address = 0, length = 0;
    BUFDAT(type, p, address, length);
    int words = length > 0 ? std::min(length, 32) : 1;
    std::array<std::int32_t, 32> v{};
    GEINAR(address, 0, length > 0 ? length : 1, v, words);
    for (int k = 0; k < words; ++k) sum.add(v[static_cast<std::size_t>(k)]);
    for (int m = 1; m <= keys; ++m) {
      int value = 0;
      GVAKEY(type, p, m, value);
      sum.add(value);
    }
  }
  for (int m = 1; m <= keys; ++m) {
    int n = std::min(count, kWalkCap);
    for (int i = 0; i < n; ++i) {
      int value = 0;
      int q = GPTSEQ(type, m, positions_of(count, i), value);
      sum.add(q);
      sum.add(value);
      if (i % 97 == 0) {
        int sequence = 0;
        sum.add(GPTKEY(type, m, value, sequence));
        sum.add(sequence);
      }
    }
  }
}

void walk_avl(int tree, Summary& sum) {
  int count = 0;
  ANTDAT(kAvlType, count);
  int node = -1;
  AVLFST(kAvlType, node, tree);
  for (int step = 0; node != -1 && step <= count; ++step) {
    std::array<std::int32_t, 8> keys{};
    int r = static_cast<int>(keys.size());
    AVLKEY(kAvlType, node, keys, r);
    for (int k = 0; k < r; ++k) sum.add(keys[static_cast<std::size_t>(k)]);
    int address = 0, length = 0, position = 0;
    AVLDAT(kAvlType, node, address, length, position);
    sum.add(position);
    ++sum.nodes;
    AVLNXT(kAvlType, node, node);
  }
}

// Opens the file on a unit and walks all of it; the summary of what it saw.
Summary walk_file(const std::string& prefix, const std::string& name, const Layout& layout) {
  Summary sum;
  int io = 0;
  OPNDAF(kUnit, prefix, name, "", "OLD", kRecordWords, io);
  if (io != 0) return sum;
  // Round the ring from the main directory, then the directories the file was built with.
  std::vector<int> dirs;
  int d = 1;
  for (int step = 0; step < 16; ++step) {
    int owner = 0, prev = 0, next = 0, status = 0;
    CURDIR(kUnit, -1, d, owner, prev, next, status);
    if (status != 0 || next == -1) break;
    dirs.push_back(next);
    d = next;
  }
  dirs.insert(dirs.end(), layout.directories.begin(), layout.directories.end());
  for (int dir : dirs) {
    int owner = 0, prev = 0, next = 0, status = 0;
    CURDIR(kUnit, -1, dir, owner, prev, next, status);
    if (status != 0) continue;
    ++sum.directories;
    sum.add(owner);
    for (int type : kTypeIds) walk_type(type, sum);
    if (dir == layout.avl_directory) walk_avl(layout.avl_tree, sum);
  }
  CLSFIL(kUnit, -1);
  CLSUNI(kUnit, io);
  return sum;
}

// ---- Children ----

struct Outcome {
  bool finished = false;  // exited 0 after the whole walk
  std::string fault;      // empty when the child ended as allowed
};

struct Child {
  pid_t pid = -1;
  std::chrono::steady_clock::time_point started;
  std::string err_path, result_path;
  std::size_t index = 0;
};

// Forks a child that walks prefix + name and writes its summary to result_path.
Child spawn(const std::string& prefix, const std::string& name, const Layout& layout,
            const std::string& err_path, const std::string& result_path, std::size_t index) {
  unit_flush(kLogUnit);
  std::fflush(nullptr);
  Child c;
  c.err_path = err_path;
  c.result_path = result_path;
  c.index = index;
  c.started = std::chrono::steady_clock::now();
  c.pid = fork();
  if (c.pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 1);
    dup2(err, 2);
    UnitOpen log;
    log.status = UnitStatus::Unknown;
    unit_open(kLogUnit, "/dev/null", log);
    TOGRIM(4, 4, 4, 4, 4, 8);
    Summary s = walk_file(prefix, name, layout);
    FILE* out = std::fopen(result_path.c_str(), "w");
    if (out != nullptr) {
      std::fprintf(out, "%ld %ld %ld %llu\n", s.directories, s.instances, s.nodes,
                   static_cast<unsigned long long>(s.hash));
      std::fclose(out);
    }
    _exit(0);
  }
  return c;
}

// Judges a child that ended with wait status ws from its status and its standard error.
Outcome judge(int ws, const std::string& err_path) {
  Outcome o;
  std::string err = testkit::slurp(err_path);
  bool sanitizer =
      err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos;
  if (sanitizer)
    o.fault = "sanitizer report:\n" + err.substr(0, 3000);
  else if (WIFSIGNALED(ws))
    o.fault = "killed by signal " + std::to_string(WTERMSIG(ws));
  else if (WIFEXITED(ws) && WEXITSTATUS(ws) != 0 && WEXITSTATUS(ws) != 1)
    o.fault = "exit status " + std::to_string(WEXITSTATUS(ws)) + "\n" + err.substr(0, 2000);
  o.finished = o.fault.empty() && WIFEXITED(ws) && WEXITSTATUS(ws) == 0;
  return o;
}

// Runs one child to its end; kills it after the timeout.
Outcome run_one(const std::string& prefix, const std::string& name, const Layout& layout,
                const testkit::TempDir& dir, std::string* result = nullptr) {
  Child c = spawn(prefix, name, layout, dir.file("one.err"), dir.file("one.result"), 0);
  int ws = 0;
  while (waitpid(c.pid, &ws, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - c.started > kTimeout) {
      kill(c.pid, SIGKILL);
      waitpid(c.pid, &ws, 0);
      return Outcome{false, "no end within the time limit"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (result != nullptr) *result = testkit::slurp(c.result_path);
  return judge(ws, c.err_path);
}

// ---- Mutations ----

struct Region {
  int record;
  int first, last;  // words
  std::string what;
};

// One word that steers the file's structure: a directory header or type-entry word, a slot, a
// block's size or header word, a key-list entry.
struct HotWord {
  int record, word;
  std::string what;
};

struct Structure {
  std::vector<Region> regions;  // records by kind, with the part of each that is in use
  std::vector<HotWord> hot;
};

// The structure of the (undamaged) base file, read from its words.
Structure structure_of(const std::string& path) {
  std::string bytes = read_bytes(path);
  auto word = [&](int r, int k) {
    std::int32_t v = 0;
    std::size_t at = (static_cast<std::size_t>(r - 1) * kRecordWords + static_cast<std::size_t>(k - 1)) * 4;
    if (r >= 1 && k >= 1 && at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  Structure out;
  auto hot = [&](int r, int k, const std::string& what) { out.hot.push_back({r, k, what}); };
  std::vector<int> dirs{1};
  for (int r = word(1, 6); r != 1 && dirs.size() < 16; r = word(r, 6)) dirs.push_back(r);
  for (int d : dirs) {
    out.regions.push_back({d, 1, std::min(kRecordWords, word(d, 4) + 2), d == 1 ? "record 1" : "directory"});
    for (int k = 1; k <= 11; ++k) hot(d, k, "directory header");
    int types = word(d, 10);
    for (int m = 0; m < types; ++m) {
      int at = 11 + 9 * m;
      for (int k = 1; k <= 9; ++k) hot(d, at + k, "type entry");
      int begin = word(d, at), end = word(d, at + 9), attribute = word(d, at + 2);
      int created = word(d, at + 3), deleted = word(d, at + 5), hwm = word(d, at + 7);
      for (int slot = begin; slot < end; ++slot) hot(d, slot, "slot");
      int keys = attribute / 16;
      int header = (attribute & 1) + (attribute >> 1 & 1) + 2 * (attribute >> 2 & 1) + keys;
      int data_slots = hwm == 0 ? 0 : (hwm - 1) / kRecordWords + 1;
      int share = keys ? (end - begin - data_slots) / keys : 0;
      for (int i = 0; i < data_slots; ++i)
        out.regions.push_back(
            {word(d, end - data_slots + i), 1, std::min(kRecordWords, hwm - i * kRecordWords), "data"});
      for (int k = 0; k < keys; ++k)
        for (int i = 0; i < share; ++i)
          out.regions.push_back({word(d, begin + k * share + i), 1,
                                 std::max(2, std::min(kRecordWords, 2 * created - i * kRecordWords)),
                                 "key list"});
      // Blocks: the size word and the header words of a sample of the chain, the last one always.
      auto data_word = [&](int position, int& r, int& k) {
        r = word(d, end - data_slots + (position - 1) / kRecordWords);
        k = (position - 1) % kRecordWords + 1;
      };
      if (header > 0 && hwm > 0) {
        std::vector<int> blocks;
        for (int p = 1, guard = 0; p <= hwm && guard < 100000; ++guard) {
          blocks.push_back(p);
          int r = 0, k = 0;
          data_word(p, r, k);
          int size = word(r, k);
          if (size == 0) break;
          p += std::abs(size);
        }
        std::size_t step = std::max<std::size_t>(1, blocks.size() / 48);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
          if (i % step != 0 && i + 1 != blocks.size()) continue;
          for (int j = 0; j <= (blocks[i] == 1 ? 4 : header); ++j) {
            int r = 0, k = 0;
            data_word(blocks[i] + j, r, k);
            hot(r, k, j == 0 ? "block size word" : "block header word");
          }
        }
      }
      // Key-list entries: both ends of the live and of the free entries, and a spread between.
      for (int k = 0; k < keys; ++k) {
        std::vector<int> entries{1, 2, created - deleted, created - deleted + 1, created};
        for (int i = 1; i <= 12; ++i)
          entries.push_back(1 + static_cast<int>(static_cast<long long>(created) * i / 13));
        for (int e : entries) {
          if (e < 1 || e > created) continue;
          int r = word(d, begin + k * share + (e - 1) / (kRecordWords / 2));
          int w = 2 * ((e - 1) % (kRecordWords / 2)) + 1;
          hot(r, w, "key-list entry key");
          hot(r, w + 1, "key-list entry pointer");
        }
      }
    }
  }
  return out;
}

struct Mutant {
  std::string bytes;    // the model file
  std::string journal;  // its journal
  bool with_journal = false;
  std::string what;
};

constexpr std::int32_t kInteresting[] = {
    0,          -1,    1,     2,     5,     6,      11,         12,
    8203,       -8203, 16383, 16384, 16385, -16384, 0x7fffffff, static_cast<std::int32_t>(0x80000000),
    0x40000000, -2};

std::int32_t& word_of(std::string& bytes, int record, int k, std::int32_t& spare) {
  std::size_t at =
      (static_cast<std::size_t>(record - 1) * kRecordWords + static_cast<std::size_t>(k - 1)) * 4;
  if (record < 1 || k < 1 || at + 4 > bytes.size()) return spare;
  return *reinterpret_cast<std::int32_t*>(bytes.data() + at);
}

// Flips bits of, or puts a boundary value into, one to three words of a region.
void damage_region(std::string& bytes, const Region& g, std::mt19937& rng, std::string& what) {
  int words = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < words; ++i) {
    int k = g.first + static_cast<int>(rng() % static_cast<unsigned>(g.last - g.first + 1));
    std::int32_t spare = 0;
    std::int32_t& v = word_of(bytes, g.record, k, spare);
    if (rng() % 3 == 0) {
      v = kInteresting[rng() % std::size(kInteresting)];
      what += " word " + std::to_string(k) + "=" + std::to_string(v);
    } else {
      int bits = 1 + static_cast<int>(rng() % 3);
      for (int b = 0; b < bits; ++b) v ^= static_cast<std::int32_t>(1u << (rng() % 32));
      what += " word " + std::to_string(k) + " flipped to " + std::to_string(v);
    }
  }
}

// Changes one structural word: a boundary value, a flipped bit, one more or less, a record
// further or nearer, or the value of another structural word.
void damage_hot(std::string& bytes, const std::vector<HotWord>& hot, std::mt19937& rng, std::string& what) {
  const HotWord& h = hot[rng() % hot.size()];
  std::int32_t spare = 0;
  std::int32_t& v = word_of(bytes, h.record, h.word, spare);
  auto old = static_cast<std::uint32_t>(v);
  switch (rng() % 10) {
    case 0:
    case 1:
    case 2:
    case 3:
      v = kInteresting[rng() % std::size(kInteresting)];
      break;
    case 4:
    case 5:
      v = static_cast<std::int32_t>(old ^ (1u << (rng() % 32)));
      break;
    case 6:
      v = static_cast<std::int32_t>(old + 1u);
      break;
    case 7:
      v = static_cast<std::int32_t>(old - 1u);
      break;
    case 8:
      v = static_cast<std::int32_t>(old + (rng() % 2 ? 16384u : -16384u));
      break;
    default: {
      const HotWord& o = hot[rng() % hot.size()];
      std::int32_t other_spare = 0;
      v = word_of(bytes, o.record, o.word, other_spare);
      break;
    }
  }
  what += " " + h.what + " (record " + std::to_string(h.record) + " word " + std::to_string(h.word) + ") " +
          std::to_string(static_cast<std::int32_t>(old)) + " -> " + std::to_string(v);
}

Mutant make_mutant(const std::string& base, const Structure& st, const std::string& journal_base,
                   const std::string& journal, unsigned seed, std::size_t index) {
  std::mt19937 rng(seed * 7919u + static_cast<unsigned>(index));
  Mutant m;
  m.bytes = base;
  int kind = static_cast<int>(rng() % 20);
  if (kind < 3) {
    // Cut short: inside record 1, at or near a record boundary, or anywhere.
    std::size_t n = base.size();
    std::size_t cut = 0;
    if (kind == 0) cut = rng() % kRecordBytes;
    if (kind == 1) cut = (rng() % (n / kRecordBytes)) * kRecordBytes + (rng() % 2 ? 0 : rng() % 16);
    if (kind == 2) cut = rng() % n;
    m.bytes.resize(cut);
    m.what = "cut to " + std::to_string(cut) + " bytes";
    return m;
  }
  if (kind >= 17 && !journal.empty()) {
    // The changed file with its journal, the journal damaged or cut.
    m.bytes = journal_base;
    m.journal = journal;
    m.with_journal = true;
    if (kind == 17) {
      std::size_t cut = rng() % journal.size();
      m.journal.resize(cut);
      m.what = "journal cut to " + std::to_string(cut) + " bytes";
    } else {
      int flips = 1 + static_cast<int>(rng() % 4);
      m.what = "journal bits flipped at";
      for (int i = 0; i < flips; ++i) {
        std::size_t at =
            kind == 18 ? rng() % std::min<std::size_t>(64, journal.size()) : rng() % journal.size();
        m.journal[at] = static_cast<char>(m.journal[at] ^ (1 << (rng() % 8)));
        m.what += " " + std::to_string(at);
      }
    }
    return m;
  }
  if (kind >= 10) {
    int count = 1 + static_cast<int>(rng() % 3 == 0);
    m.what = "structure:";
    for (int i = 0; i < count; ++i) damage_hot(m.bytes, st.hot, rng, m.what);
    return m;
  }
  // Damaged words anywhere in the used part of a record; record 1 and the directories more often,
  // as they steer everything else.
  auto pick_kind = [&](const std::string& k) {
    std::vector<const Region*> of;
    for (const Region& g : st.regions)
      if (g.what == k) of.push_back(&g);
    return of.empty() ? &st.regions[rng() % st.regions.size()] : of[rng() % of.size()];
  };
  static const char* const kKinds[] = {"record 1", "record 1", "directory", "directory",
                                       "data",     "data",     "key list"};
  int regions_hit = 1 + static_cast<int>(rng() % 4 == 0);
  for (int i = 0; i < regions_hit; ++i) {
    const Region* g = pick_kind(kKinds[rng() % std::size(kKinds)]);
    m.what += (i ? "; " : "") + g->what + " (record " + std::to_string(g->record) + "):";
    damage_region(m.bytes, *g, rng, m.what);
  }
  return m;
}

unsigned env_unsigned(const char* name, unsigned fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : fallback;
}

// A journal as a crash leaves it: the program changed the file and stopped inside its save, after
// the model file was synced and before the journal was deleted.
void stop_before_journal_delete(int step) {
  if (step == kStepJournalDelete) _exit(0);
}

void make_journal(const testkit::TempDir& dir, const std::string& base_path, const Layout& layout) {
  std::error_code ec;
  std::filesystem::copy_file(base_path, dir.file("changed.mod"),
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    int io = 0, status = 0, owner = 0, prev = 0, next = 0;
    TOGRIM(4, 4, 4, 4, 4, 8);
    OPNDAF(kUnit, dir.prefix(), "changed.mod", "", "OLD", kRecordWords, io);
    set_journal_hook(&stop_before_journal_delete);
    for (int d : layout.directories) {
      CURDIR(kUnit, -1, d, owner, prev, next, status);
      for (int type : {120, 130, 140, 170}) {
        bool found = false;
        int offset = 0;
        FNDTYP(type, found, offset, status);
        if (!found) continue;
        for (int p = GPTNXT(type, 1), i = 0; p != -1 && i < 3000; p = GPTNXT(type, p), ++i) {
          if (i % 5 != 0) continue;
          int address = 0, length = 0;
          BUFDAT(type, p, address, length);
          PUINVA(address, 0, length > 0 ? length : 1, 12345);
        }
        NEWDAT(type, 3, status);
      }
    }
    SAVFIL();
    _exit(3);  // the hook did not stop the save
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << "making the journal: wait status " << ws;
  set_journal_hook(nullptr);
}

TEST(DamagedModelFile, OpenAndWalkNeverCrashOrHang) {
  testkit::TempDir dir("fuzz");
  start_file_system(dir.file("messages.log"));
  Layout layout = build_base(dir, "base.mod");
  ASSERT_FALSE(HasFailure());
  const std::string base = read_bytes(dir.file("base.mod"));
  ASSERT_GE(base.size(), static_cast<std::size_t>(8 * kRecordBytes));
  Structure structure = structure_of(dir.file("base.mod"));
  ASSERT_GE(structure.regions.size(), 10u);
  ASSERT_GE(structure.hot.size(), 500u);

  // The undamaged file is walked to its end: every directory, instance and node.
  std::string pristine;
  Outcome whole = run_one(dir.prefix(), "base.mod", layout, dir, &pristine);
  ASSERT_TRUE(whole.finished) << "the undamaged file: " << whole.fault;
  long dirs = 0, instances = 0, nodes = 0;
  ASSERT_EQ(std::sscanf(pristine.c_str(), "%ld %ld %ld", &dirs, &instances, &nodes), 3);
  // The two other directories round the ring, then all three by record.
  EXPECT_EQ(dirs, 5);
  EXPECT_EQ(nodes, 2 * layout.nodes);
  long expected = 0;
  for (int d : layout.directories) expected += layout.instances[d] * (d == 1 ? 1 : 2);
  EXPECT_EQ(instances, expected);

  // The changed file with its whole journal rolls back to the undamaged one.
  make_journal(dir, dir.file("base.mod"), layout);
  std::string journal = read_bytes(dir.file("changed.mod-journal"));
  std::string journal_base = read_bytes(dir.file("changed.mod"));
  ASSERT_FALSE(journal.empty());
  ASSERT_NE(journal_base, base);
  {
    std::string rolled;
    Outcome back = run_one(dir.prefix(), "changed.mod", layout, dir, &rolled);
    ASSERT_TRUE(back.finished) << "the journalled file: " << back.fault;
    EXPECT_EQ(rolled, pristine) << "the file rolled back by its journal differs from the saved one";
    EXPECT_EQ(read_bytes(dir.file("changed.mod")), base);
    EXPECT_FALSE(std::filesystem::exists(dir.file("changed.mod-journal")));
  }

  const unsigned seed = env_unsigned("KORVAL_FUZZ_SEED", 20241);
  const std::size_t count = env_unsigned("KORVAL_FUZZ_MUTANTS", 300);
  std::vector<std::string> whats(count);
  std::map<pid_t, Child> running;
  std::size_t next = 0, done = 0, finished = 0, stopped = 0;
  std::vector<std::string> faults;
  auto launch = [&](std::size_t i) {
    Mutant m = make_mutant(base, structure, journal_base, journal, seed, i);
    std::string name = "m" + std::to_string(i) + ".mod";
    testkit::spill(dir.file(name), m.bytes);
    if (m.with_journal) testkit::spill(dir.file(name + "-journal"), m.journal);
    Child c = spawn(dir.prefix(), name, layout, dir.file(name + ".err"), dir.file(name + ".result"), i);
    running[c.pid] = c;
    whats[i] = m.what;
  };
  auto settle = [&](const Child& c, const Outcome& o) {
    ++done;
    if (!o.fault.empty())
      faults.push_back("mutant " + std::to_string(c.index) + " (KORVAL_FUZZ_SEED=" + std::to_string(seed) +
                       "): " + whats[c.index] + "\n  " + o.fault);
    else
      ++(o.finished ? finished : stopped);
    std::string name = "m" + std::to_string(c.index) + ".mod";
    std::error_code ec;
    for (const char* tail : {"", "-journal", ".err", ".result"})
      std::filesystem::remove(dir.file(name + tail), ec);
  };
  while (done < count) {
    while (next < count && running.size() < kParallel) launch(next++);
    int ws = 0;
    pid_t pid = waitpid(-1, &ws, WNOHANG);
    if (pid > 0 && running.count(pid)) {
      Child c = running[pid];
      running.erase(pid);
      settle(c, judge(ws, c.err_path));
      continue;
    }
    for (auto it = running.begin(); it != running.end();) {
      if (std::chrono::steady_clock::now() - it->second.started > kTimeout) {
        kill(it->first, SIGKILL);
        waitpid(it->first, &ws, 0);
        settle(it->second, Outcome{false, "no end within the time limit (a loop?)"});
        it = running.erase(it);
      } else {
        ++it;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  for (const std::string& f : faults) ADD_FAILURE() << f;
  // Both ends must occur: damage that is caught, and damage the walk reads through.
  EXPECT_GT(stopped, count / 10) << finished << " mutants walked to the end, " << stopped << " stopped";
  EXPECT_GT(finished, count / 10) << finished << " mutants walked to the end, " << stopped << " stopped";
  unit_close(kLogUnit);
}

// A block whose size word holds a value near the largest integer, live or free, is reported as
// damage like any other wrong size: the walk stops with the system error or goes on.
TEST(DamagedModelFile, SizeWordNearTheLargestIntegerIsCaughtWithoutOverflow) {
  testkit::TempDir dir("fuzz");
  start_file_system(dir.file("messages.log"));
  Layout layout = build_base(dir, "base.mod");
  ASSERT_FALSE(HasFailure());
  const std::string base = read_bytes(dir.file("base.mod"));
  Structure structure = structure_of(dir.file("base.mod"));
  int live = 0, free = 0;
  for (const HotWord& h : structure.hot) {
    if (h.what != "block size word") continue;
    std::string bytes = base;
    std::int32_t spare = 0;
    std::int32_t& v = word_of(bytes, h.record, h.word, spare);
    std::int32_t old = v;
    if (v > 5 && live < 3) {
      v = INT32_MAX;
      ++live;
    } else if (v < 0 && free < 3) {
      v = INT32_MIN + 2;
      ++free;
    } else {
      continue;
    }
    testkit::spill(dir.file("size.mod"), bytes);
    Outcome o = run_one(dir.prefix(), "size.mod", layout, dir);
    EXPECT_TRUE(o.fault.empty()) << "size word " << old << " -> " << v << " (record " << h.record << " word "
                                 << h.word << "): " << o.fault;
  }
  EXPECT_EQ(live, 3);
  EXPECT_EQ(free, 3);
  unit_close(kLogUnit);
}

}  // namespace
