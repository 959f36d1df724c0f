// Randomized model-based test of the file system. A plain in-memory model
// (per directory its owner and declared types; per type its live instances
// with their data words and key values, its blocks and free blocks, its key
// lists in key order) is driven through the same random mix of operations as
// the real file system on a model file, and the two are compared: after each
// operation that returns something, on a copy of the file taken after a save,
// on a copy taken as if the program had died (rolled back to the last save),
// after every close and reopen (the whole file), and word by word on the raw
// file after every close.
//
// The run is reproducible from its seed (KORVAL_MODEL_SEED picks one seed;
// KORVAL_MODEL_OPS the number of operations); every failure names the seed and
// the operation, and a system error inside the file system prints them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "modeldb/togrim.h"
#include "support/files.h"
#include "support/stops.h"
#include "support/units.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;

namespace {

constexpr int kLogUnit = 40;
constexpr int kCopyUnit = 44;  // a copy of the model file, opened beside the working one
constexpr int kModelUnits[] = {31, 32, 33};

// The data types a directory may declare.
struct TypeKind {
  int id;
  bool length_word, pointer_word, links, flag4;
  int keys;
  int max_n;   // the largest usual request
  bool chain;  // data words 0 and 1 are the forward and backward links of a caller's two-way list
  bool huge;   // now and then an instance that fills a whole record
};

constexpr TypeKind kTypes[] = {
    {105, false, true, false, true, 0, 20, false, false},    // pointer word (and flag 4)
    {110, false, false, false, false, 0, 40, false, false},  // no header: packed words
    {120, true, false, false, false, 0, 300, false, true},   // length word; free size classes
    {130, true, true, true, false, 0, 100, false, false},    // list links, length and pointer word
    {140, false, true, false, false, 1, 50, false, false},   // one key
    {150, true, false, true, true, 2, 200, false, false},    // two keys and list links
    {160, true, true, false, false, 3, 6000, false, false},  // three keys, blocks of thousands of words
    {170, true, false, false, false, 1, 3, false, false},    // one key, small blocks: long key lists
    {180, true, false, false, false, 0, 12, true, false},    // a caller's two-way list in data words 0, 1
};
constexpr int kBulkType = 170;

const TypeKind& kind_of(int id) {
  for (const TypeKind& s : kTypes)
    if (s.id == id) return s;
  std::abort();
}

int header_words(const TypeKind& s) {
  return (s.length_word ? 1 : 0) + (s.pointer_word ? 1 : 0) + s.keys + (s.links ? 2 : 0);
}
bool has_header(const TypeKind& s) {
  return header_words(s) > 0;
}
// The block word of data word 0.
int data_at(const TypeKind& s) {
  return has_header(s) ? 1 + header_words(s) : 0;
}
int attribute_of(const TypeKind& s) {
  return (s.length_word ? 1 : 0) + (s.pointer_word ? 2 : 0) + (s.links ? 4 : 0) + (s.flag4 ? 8 : 0) +
         16 * s.keys;
}
int block_size_for(const TypeKind& s, int n) {
  return has_header(s) ? std::max(4, n + header_words(s) + 1) : n;
}

// ---- The model ----

struct Instance {
  int n = 0;
  std::vector<std::int32_t> data;
  std::vector<int> keys;  // key values, key 1 first
  long serial = 0;        // creation order (newest largest)
};

struct TypeModel {
  std::map<int, Instance> live;
  std::map<int, int> blocks;         // every block but the dummy: pointer -> size when made
  std::map<int, int> free_recorded;  // free blocks: pointer -> size when freed
  int hwm = 0;                       // the high-water mark
  std::vector<std::vector<std::pair<int, int>>> lists;  // per key: (value, pointer) in key order
  std::vector<int> chain;                               // the caller's list, first element first
};

struct DirModel {
  int owner = 0;
  std::map<int, TypeModel> types;  // declared types
};

struct Model {
  std::map<int, DirModel> dirs;  // live directories by record; 1 while the main directory exists
  std::vector<int> ring;         // the directories other than record 1, in ring order after record 1
};

// The size word of a block now: the distance to the next block, or its own size for the last one.
int actual_size(const TypeModel& t, int p) {
  auto it = t.blocks.find(p);
  auto next = std::next(it);
  return next == t.blocks.end() ? it->second : next->first - p;
}

// ---- Context for failures and system errors ----

std::string g_context;

void print_context() {
  std::fprintf(stderr, "\n*** model test stopped in %s\n", g_context.c_str());
}

template <typename... A>
std::string cat(const A&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

// ---- The raw file ----

// Words of a model file read whole from disk.
class RawFile {
 public:
  explicit RawFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    size_bytes_ = in ? static_cast<std::size_t>(in.tellg()) : 0;
    words_.resize(size_bytes_ / 4);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(words_.data()), static_cast<std::streamsize>(words_.size() * 4));
  }
  std::size_t size_bytes() const { return size_bytes_; }
  int records() const { return static_cast<int>(words_.size() / kRecordWords); }
  // Word k (1 to 16,384) of record r (from 1); 0 outside the file.
  std::int32_t word(int r, int k) const {
    long long i = static_cast<long long>(r - 1) * kRecordWords + (k - 1);
    if (r < 1 || k < 1 || k > kRecordWords || i >= static_cast<long long>(words_.size())) return 0;
    return words_[static_cast<std::size_t>(i)];
  }

 private:
  std::size_t size_bytes_ = 0;
  std::vector<std::int32_t> words_;
};

// ---- The runner ----

struct Mix {
  int create = 30, remove = 12, rekey = 10, write = 15, read = 10, walk = 4, keys = 4, count = 2;
  int declare = 2, redeclare = 1, switch_dir = 4, new_dir = 2, del_dir = 1;
  int save = 1, crash = 1, reopen = 1, bulk = 0;
};

class Runner {
 public:
  Runner(const testkit::TempDir& dir, unsigned seed, Mix mix)
      : dir_(dir), seed_(seed), rng_(seed), mix_(mix) {
    path_ = dir_.file("model.mod");
  }

  bool failed() const { return failed_; }

  // A new model file with its main directory current and a few types declared.
  void start() {
    testkit::reset_base();
    UnitOpen log;
    log.status = UnitStatus::Unknown;
    unit_open(kLogUnit, dir_.file("messages.log"), log);
    testkit::start_messages(kLogUnit, kStdOutputUnit);
    set_emergency_save_hook(&print_context);
    reset_togrim();
    TOGRIM(4, 4, 4, 4, 4, 8);
    note("start");
    int io = 0;
    OPNDAF(unit_, dir_.prefix(), "model", ".mod", "NEW", kRecordWords, io);
    if (!expect(io == 0, "OPNDAF NEW gave ", io)) return;
    int status = 0;
    NITFIL(unit_, -1, status);
    if (!expect(status == 0, "NITFIL gave ", status)) return;
    int owner = rnd(1, 1000);
    int record = NEWDIR(unit_, -1, owner, status);
    if (!expect(status == 0 && record == 1, "first NEWDIR gave ", record, " status ", status)) return;
    model_.dirs[1].owner = owner;
    select(1);
    for (int id : {120, 130, 150, 170, 180}) declare(id, 1);
    save();
  }

  void finish() {
    if (!failed_) reopen();
    unit_close(unit_);
    unit_close(kLogUnit);
    set_emergency_save_hook(nullptr);
  }

  void run(int operations) {
    for (int i = 0; i < operations && !failed_; ++i) {
      op_ = i;
      step();
    }
  }

  // Creates an instance of n words of a declared type in the current directory, checked against
  // the model; its pointer (-1 after a failure).
  int create_sized(int id, int n) {
    create_in(id, n, true);
    return failed_ ? -1 : last_created_;
  }

  // Deletes the instance at p, checked against the model.
  void remove_pointer(int id, int p) { remove_at(id, p); }

  // Creates count instances of the bulk type in the current directory.
  void bulk(int count) {
    if (current_ < 0) return;
    DirModel& d = model_.dirs[current_];
    if (!d.types.count(kBulkType)) declare(kBulkType, 1);
    for (int i = 0; i < count && !failed_; ++i) create_in(kBulkType, rnd(1, 3), false);
  }

  void reopen() {
    note("close and reopen");
    CLSFIL(unit_, -1);
    int io = 0;
    CLSUNI(unit_, io);
    if (!expect(io == 0, "CLSUNI gave ", io)) return;
    if (!expect(!std::filesystem::exists(path_ + "-journal"), "a journal is left after CLSFIL")) return;
    audit(path_, model_);
    if (failed_) return;
    snapshot_ = model_;
    unit_ =
        kModelUnits[(std::find(std::begin(kModelUnits), std::end(kModelUnits), unit_) - kModelUnits + 1) % 3];
    OPNDAF(unit_, dir_.prefix(), "model", ".mod", "OLD", kRecordWords, io);
    if (!expect(io == 0, "OPNDAF OLD gave ", io)) return;
    int keep = current_;
    current_ = -1;
    verify_all(unit_, model_);
    if (failed_) return;
    if (keep >= 0 && model_.dirs.count(keep)) select(keep);
  }

 private:
  // ---- Random choices ----
  int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return rnd(1, 100) <= percent; }
  template <typename C>
  auto pick(C& c) {
    auto it = c.begin();
    std::advance(it, rnd(0, static_cast<int>(c.size()) - 1));
    return it;
  }

  void note(const std::string& what) { g_context = cat("seed ", seed_, ", operation ", op_, ": ", what); }

  // Records a failure (the first one only) with the seed and operation; the message parts are
  // joined only then.
  template <typename... A>
  bool expect(bool ok, const A&... what) {
    if (!ok && !failed_) {
      ADD_FAILURE() << g_context << ": " << cat(what...) << "\n(rerun with KORVAL_MODEL_SEED=" << seed_
                    << ")";
      failed_ = true;
    }
    return ok;
  }

  // ---- Directories ----

  // The ring neighbours of a directory as CURDIR gives them (-1 for the main directory).
  std::pair<int, int> neighbours(const Model& m, int d) const {
    const std::vector<int>& r = m.ring;
    if (d == 1) return {r.empty() ? -1 : r.back(), r.empty() ? -1 : r.front()};
    auto it = std::find(r.begin(), r.end(), d);
    int i = static_cast<int>(it - r.begin());
    int prev = i == 0 ? -1 : r[static_cast<std::size_t>(i - 1)];
    int next = i + 1 == static_cast<int>(r.size()) ? -1 : r[static_cast<std::size_t>(i + 1)];
    return {prev, next};
  }

  // Makes directory d of the working unit current and checks what CURDIR tells.
  void select(int d) {
    curdir_checked(unit_, model_, d);
    if (!failed_) current_ = d;
  }

  void curdir_checked(int unit, const Model& m, int d) {
    int owner = 0, prev = 0, next = 0, status = 0;
    CURDIR(unit, -1, d, owner, prev, next, status);
    if (!expect(status == 0, "CURDIR ", d, " gave ", status)) return;
    auto [p, n] = neighbours(m, d);
    expect(owner == m.dirs.at(d).owner && prev == p && next == n, "CURDIR ", d, ": owner ", owner, " ring ",
           prev, "/", next, ", expected ", m.dirs.at(d).owner, " ", p, "/", n);
  }

  void new_directory() {
    note("NEWDIR");
    int status = 0;
    int owner = rnd(-50, 100000);
    int record = NEWDIR(unit_, -1, owner, status);
    if (!expect(status == 0 && record >= 1, "NEWDIR gave ", record, " status ", status)) return;
    if (!model_.dirs.count(1)) {
      if (!expect(record == 1, "NEWDIR without a main directory gave ", record)) return;
    } else {
      if (!expect(record >= 2 && !model_.dirs.count(record), "NEWDIR gave the live record ", record)) return;
      model_.ring.insert(model_.ring.begin(), record);
    }
    model_.dirs[record].owner = owner;
    select(record);
    for (int i = rnd(0, 3); i > 0 && !failed_; --i) declare_new();
  }

  void delete_directory() {
    if (!chance(35) || (model_.dirs.size() < 3 && !chance(20))) return;
    int d = model_.dirs.count(1) && chance(30) ? 1 : pick(model_.dirs)->first;
    note(cat("DELDIR ", d));
    int status = 0;
    DELDIR(unit_, -1, d, status);
    if (!expect(status == 0, "DELDIR gave ", status)) return;
    model_.dirs.erase(d);
    if (d != 1) model_.ring.erase(std::find(model_.ring.begin(), model_.ring.end(), d));
    if (d == current_) {
      current_ = -1;
      // Without a current directory a creation is refused with -35 and counts are 0.
      int count = 7;
      ANTDAT(120, count);
      if (!expect(count == 0, "ANTDAT without a current directory gave ", count)) return;
      int p = NEWDAT(120, 4, status);
      if (!expect(p == -1 && status == -35, "NEWDAT without a current directory gave ", p, " status ",
                  status))
        return;
    }
    if (d == 1) {
      // The deleted main directory cannot be made current.
      int owner = 0, prev = 0, next = 0;
      CURDIR(unit_, -1, 1, owner, prev, next, status);
      if (!expect(status == -38, "CURDIR of the deleted main directory gave ", status)) return;
      if (current_ >= 0) type_count_check(current_);
    }
    if (model_.dirs.empty()) new_directory();
  }

  void switch_directory() {
    if (model_.dirs.empty()) return;
    int d = pick(model_.dirs)->first;
    note(cat("CURDIR ", d));
    select(d);
  }

  void declare(int id, int mode) {
    const TypeKind& s = kind_of(id);
    note(cat("NEWTYP ", id, " mode ", mode));
    int status = 0;
    NEWTYP(id, mode, s.length_word, s.pointer_word, s.links, s.flag4, s.keys, false, status);
    if (!expect(status == 0, "NEWTYP gave ", status)) return;
    TypeModel& t = model_.dirs[current_].types[id];
    t.lists.resize(static_cast<std::size_t>(s.keys));
  }

  // ---- Operations ----

  void step() {
    if (current_ < 0) {
      if (model_.dirs.empty())
        new_directory();
      else
        switch_directory();
      return;
    }
    const Mix& m = mix_;
    int weights[] = {m.create,  m.remove, m.rekey,   m.write,     m.read,       m.walk,
                     m.keys,    m.count,  m.declare, m.redeclare, m.switch_dir, m.new_dir,
                     m.del_dir, m.save,   m.crash,   m.reopen,    m.bulk};
    int total = 0;
    for (int w : weights) total += w;
    int r = rnd(1, total), k = 0;
    while (r > weights[k]) r -= weights[k++];
    switch (k) {
      case 0:
        create();
        break;
      case 1:
        remove();
        break;
      case 2:
        rekey();
        break;
      case 3:
        write();
        break;
      case 4:
        read();
        break;
      case 5:
        walk_one();
        break;
      case 6:
        keys_one();
        break;
      case 7:
        type_count_check(current_);
        break;
      case 8:
        declare_new();
        break;
      case 9:
        redeclare();
        break;
      case 10:
        switch_directory();
        break;
      case 11:
        if (model_.dirs.size() < 5) new_directory();
        break;
      case 12:
        delete_directory();
        break;
      case 13:
        save();
        break;
      case 14:
        crash();
        break;
      case 15:
        reopen();
        break;
      case 16:
        bulk(rnd(200, 900));
        break;
    }
  }

  DirModel& cur() { return model_.dirs[current_]; }

  // A declared type of the current directory that passes the test; 0 when none.
  template <typename F>
  int some_type(F ok) {
    std::vector<int> ids;
    for (auto& [id, t] : cur().types)
      if (ok(kind_of(id), t)) ids.push_back(id);
    return ids.empty() ? 0 : ids[static_cast<std::size_t>(rnd(0, static_cast<int>(ids.size()) - 1))];
  }

  int request_size(const TypeKind& s) {
    int lo = s.chain ? 3 : 1;
    if (s.huge && chance(8)) return chance(50) ? kRecordWords - header_words(s) - 1 : rnd(2000, 16000);
    if (chance(70)) return rnd(lo, std::max(lo, std::min(8, s.max_n)));
    return rnd(lo, s.max_n);
  }

  void create() {
    int id = some_type([](const TypeKind&, const TypeModel&) { return true; });
    if (id == 0) return;
    create_in(id, request_size(kind_of(id)), true);
  }

  void create_in(int id, int n, bool check_now) {
    const TypeKind& s = kind_of(id);
    TypeModel& t = cur().types[id];
    note(cat("NEWDAT type ", id, " n ", n));
    int e = block_size_for(s, n);
    int status = 0;
    int p = NEWDAT(id, n, status);
    if (!expect(status == 0 && p >= 1, "NEWDAT gave ", p, " status ", status)) return;
    if (!expect(!t.live.count(p), "NEWDAT gave the live pointer ", p)) return;

    // Where the block must be: the smallest fitting free block, else behind the high-water mark.
    if (t.free_recorded.count(p)) {
      int size = actual_size(t, p);
      if (!expect(size >= e, "free block ", p, " of ", size, " words reused for ", e)) return;
      bool ambiguous = false;
      int best = 0;
      for (auto [q, recorded] : t.free_recorded) {
        if (recorded != actual_size(t, q)) ambiguous = true;
        if (recorded >= e && (best == 0 || recorded < best)) best = recorded;
      }
      if (s.keys > 0 || !ambiguous)
        if (!expect(t.free_recorded[p] == best, "reused free block ", p, " of ", t.free_recorded[p],
                    " words, smallest fitting ", best))
          return;
      t.free_recorded.erase(p);
    } else {
      bool fits = false, ambiguous = false;
      for (auto [q, recorded] : t.free_recorded) {
        if (recorded != actual_size(t, q)) ambiguous = true;
        if (recorded >= e) fits = true;
      }
      if (!expect(!fits || (ambiguous && s.keys == 0), "new block ", p, " although a free block fits"))
        return;
      int from = t.hwm == 0 && has_header(s) ? 5 : t.hwm;
      int start = std::max(from, (from + e - 1) / kRecordWords * kRecordWords);
      if (!expect(p == start + 1, "new block at ", p, ", expected ", start + 1, " (high-water mark ", t.hwm,
                  ", size ", e, ")"))
        return;
      t.hwm = start + e;
      if (has_header(s)) t.blocks[p] = e;
    }

    Instance inst;
    inst.n = n;
    inst.data.assign(static_cast<std::size_t>(n), 0);
    inst.serial = ++serial_;
    for (int m = 0; m < s.keys; ++m) {
      auto& list = t.lists[static_cast<std::size_t>(m)];
      int value = list.empty() ? 1 : list.back().first + 1;
      list.emplace_back(value, p);
      inst.keys.push_back(value);
    }
    t.live[p] = inst;
    last_created_ = p;

    if (s.chain) {
      int address = 0, length = 0;
      BUFDAT(id, p, address, length);
      PUINVA(address, 0, length, -1);
      PUINVA(address, 1, length, -1);
      Instance& me = t.live[p];
      me.data[0] = me.data[1] = -1;
      if (!t.chain.empty()) {
        int i = rnd(0, static_cast<int>(t.chain.size()) - 1);
        int after = t.chain[static_cast<std::size_t>(i)];
        note(cat("INSTWL type ", id, " after ", after, " new ", p));
        INSTWL(id, 0, 1, after, p);
        int next = t.live[after].data[0];
        t.live[after].data[0] = p;
        if (next != -1) t.live[next].data[1] = p;
        me.data[0] = next;
        me.data[1] = after;
        t.chain.insert(t.chain.begin() + i + 1, p);
      } else {
        t.chain.push_back(p);
      }
    }
    if (check_now) check_instance(id, p, t);
  }

  void remove() {
    int id =
        some_type([](const TypeKind& s, const TypeModel& t) { return has_header(s) && !t.live.empty(); });
    if (id == 0) return;
    remove_at(id, pick(cur().types[id].live)->first);
  }

  void remove_at(int id, int p) {
    const TypeKind& s = kind_of(id);
    TypeModel& t = cur().types[id];
    if (s.chain) {
      note(cat("REMTWL type ", id, " element ", p));
      REMTWL(id, 0, 1, p);
      Instance& me = t.live[p];
      int next = me.data[0], prev = me.data[1];
      if (prev != -1) t.live[prev].data[0] = next;
      if (next != -1) t.live[next].data[1] = prev;
      t.chain.erase(std::find(t.chain.begin(), t.chain.end(), p));
    }
    note(cat("DELDAT type ", id, " pointer ", p));
    DELDAT(id, p);
    t.live.erase(p);
    for (auto& list : t.lists)
      list.erase(std::find_if(list.begin(), list.end(), [p](auto& e) { return e.second == p; }));
    t.free_recorded[p] = actual_size(t, p);
    if (chance(30)) {
      int count = -1;
      ANTDAT(id, count);
      expect(count == static_cast<int>(t.live.size()), "ANTDAT after DELDAT gave ", count);
    }
  }

  void rekey() {
    int id = some_type([](const TypeKind& s, const TypeModel& t) { return s.keys > 0 && !t.live.empty(); });
    if (id == 0) return;
    const TypeKind& s = kind_of(id);
    TypeModel& t = cur().types[id];
    int p = pick(t.live)->first;
    int key = rnd(1, s.keys);
    int value = chance(50) ? rnd(-20, 60) : rnd(-100000, 100000);
    note(cat("CNGKEY type ", id, " pointer ", p, " key ", key, " value ", value));
    CNGKEY(id, p, key, value);
    auto& list = t.lists[static_cast<std::size_t>(key - 1)];
    list.erase(std::find_if(list.begin(), list.end(), [p](auto& e) { return e.second == p; }));
    auto at = std::upper_bound(list.begin(), list.end(), value, [](int v, auto& e) { return v < e.first; });
    int position = static_cast<int>(at - list.begin()) + 1;
    list.insert(at, {value, p});
    t.live[p].keys[static_cast<std::size_t>(key - 1)] = value;
    int got = 0;
    GVAKEY(id, p, key, got);
    if (!expect(got == value, "GVAKEY after CNGKEY gave ", got)) return;
    // The changed entry comes behind the entries of equal key: GPTKEY finds it.
    int sequence = 0;
    int q = GPTKEY(id, key, value, sequence);
    expect(q == p && sequence == position, "GPTKEY after CNGKEY gave ", q, " at ", sequence, ", expected ", p,
           " at ", position);
  }

  void write() {
    int id = some_type([](const TypeKind&, const TypeModel& t) { return !t.live.empty(); });
    if (id == 0) return;
    const TypeKind& s = kind_of(id);
    TypeModel& t = cur().types[id];
    auto it = pick(t.live);
    int p = it->first;
    Instance& inst = it->second;
    int lo = s.chain ? 2 : 0;
    if (inst.n <= lo) return;
    int address = 0, length = 0;
    note(cat("write type ", id, " pointer ", p));
    BUFDAT(id, p, address, length);
    int len = s.length_word ? length : inst.n;
    if (!expect(length == (s.length_word ? inst.n : -1), "BUFDAT length ", length, " for n ", inst.n)) return;
    int pos = rnd(lo, inst.n - 1);
    int room = inst.n - pos;
    int count = rnd(1, std::min(room, 64));
    auto word = [&](int k) -> std::int32_t& { return inst.data[static_cast<std::size_t>(pos + k)]; };
    switch (rnd(0, 6)) {
      case 0: {
        std::int32_t v = static_cast<std::int32_t>(rng_());
        PUINVA(address, pos, len, v);
        word(0) = v;
        break;
      }
      case 1: {
        float v = std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng_);
        PUREVA(address, pos, len, v);
        word(0) = std::bit_cast<std::int32_t>(v);
        break;
      }
      case 2: {
        std::int32_t v = static_cast<std::int32_t>(rng_());
        PUI4VA(address, pos, len, v);
        word(0) = v;
        break;
      }
      case 3: {
        std::vector<std::int32_t> v(static_cast<std::size_t>(count));
        for (auto& x : v) x = static_cast<std::int32_t>(rng_());
        PUINAR(address, pos, len, v, count);
        for (int k = 0; k < count; ++k) word(k) = v[static_cast<std::size_t>(k)];
        break;
      }
      case 4: {
        std::vector<float> v(static_cast<std::size_t>(count));
        for (auto& x : v) x = std::uniform_real_distribution<float>(-1e3f, 1e3f)(rng_);
        PUREAR(address, pos, len, v, count);
        for (int k = 0; k < count; ++k) word(k) = std::bit_cast<std::int32_t>(v[static_cast<std::size_t>(k)]);
        break;
      }
      case 5: {
        std::vector<std::int32_t> v(static_cast<std::size_t>(count));
        for (auto& x : v) x = static_cast<std::int32_t>(rng_());
        PUI4AR(address, pos, len, v, count);
        for (int k = 0; k < count; ++k) word(k) = v[static_cast<std::size_t>(k)];
        break;
      }
      default: {
        int chars = rnd(1, std::min(40, 4 * room));
        std::string text;
        for (int k = 0; k < chars; ++k) text += static_cast<char>(rnd(32, 126));
        PUCHVA(address, pos, len, text);
        int words = (chars - 1) / 4 + 1;
        for (int w = 0; w < words; ++w) {
          std::uint32_t packed = 0;
          for (int i = 0; i < 4; ++i) {
            std::size_t c = static_cast<std::size_t>(4 * w + i);
            packed = packed << 8 | (c < text.size() ? static_cast<unsigned char>(text[c]) : ' ');
          }
          word(w) = static_cast<std::int32_t>(packed);
        }
        break;
      }
    }
  }

  void read() {
    int id = some_type([](const TypeKind&, const TypeModel& t) { return !t.live.empty(); });
    if (id == 0) return;
    const TypeKind& s = kind_of(id);
    TypeModel& t = cur().types[id];
    auto it = pick(t.live);
    int p = it->first;
    const Instance& inst = it->second;
    note(cat("read type ", id, " pointer ", p));
    int address = 0, length = 0;
    BUFDAT(id, p, address, length);
    int len = s.length_word ? length : inst.n;
    int pos = rnd(0, inst.n - 1);
    int count = rnd(1, std::min(inst.n - pos, 64));
    auto want = [&](int k) { return inst.data[static_cast<std::size_t>(pos + k)]; };
    switch (rnd(0, 4)) {
      case 0: {
        std::int32_t v = 0, w = 0;
        GEINVA(address, pos, len, v);
        GEI4VA(address, pos, len, w);
        expect(v == want(0) && w == want(0), "GEINVA/GEI4VA word ", pos, ": ", v, "/", w, ", expected ",
               want(0));
        break;
      }
      case 1: {
        float v = 0;
        GEREVA(address, pos, len, v);
        expect(std::bit_cast<std::int32_t>(v) == want(0), "GEREVA word ", pos, " differs");
        break;
      }
      case 2: {
        std::vector<std::int32_t> v(static_cast<std::size_t>(count)), w(v.size());
        GEINAR(address, pos, len, v, count);
        GEI4AR(address, pos, len, w, count);
        for (int k = 0; k < count; ++k)
          if (!expect(v[static_cast<std::size_t>(k)] == want(k) && w[static_cast<std::size_t>(k)] == want(k),
                      "GEINAR/GEI4AR word ", pos + k))
            return;
        break;
      }
      case 3: {
        std::vector<float> v(static_cast<std::size_t>(count));
        GEREAR(address, pos, len, v, count);
        for (int k = 0; k < count; ++k)
          if (!expect(std::bit_cast<std::int32_t>(v[static_cast<std::size_t>(k)]) == want(k), "GEREAR word ",
                      pos + k))
            return;
        break;
      }
      default: {
        int chars = rnd(1, 4 * count);
        std::string text(static_cast<std::size_t>(chars + rnd(0, 5)), '?');
        GECHVA(address, pos, len, text, chars);
        std::string expected(text.size(), ' ');
        for (int k = 0; k < chars; ++k)
          expected[static_cast<std::size_t>(k)] =
              static_cast<char>(static_cast<std::uint32_t>(want(k / 4)) >> (24 - 8 * (k % 4)) & 0x7Fu);
        expect(text == expected, "GECHVA of ", chars, " characters at ", pos, " gave '", text, "'");
        break;
      }
    }
  }

  void walk_one() {
    int id = some_type([](const TypeKind& s, const TypeModel&) { return has_header(s); });
    if (id == 0) return;
    note(cat("walk type ", id));
    check_walk(id, cur().types[id]);
  }

  void keys_one() {
    int id = some_type([](const TypeKind& s, const TypeModel&) { return s.keys > 0; });
    if (id == 0) return;
    const TypeKind& s = kind_of(id);
    const TypeModel& t = cur().types[id];
    int key = rnd(1, s.keys);
    const auto& list = t.lists[static_cast<std::size_t>(key - 1)];
    note(cat("GPTSEQ/GPTKEY type ", id, " key ", key));
    int live = static_cast<int>(list.size());
    for (int seq : {0, live + 1, rnd(1, std::max(1, live)), live}) {
      int value = 0;
      int p = GPTSEQ(id, key, seq, value);
      if (seq < 1 || seq > live) {
        if (!expect(p == -1, "GPTSEQ ", seq, " of ", live, " gave ", p)) return;
      } else {
        auto [v, q] = list[static_cast<std::size_t>(seq - 1)];
        if (!expect(p == q && value == v, "GPTSEQ ", seq, " gave ", p, "/", value, ", expected ", q, "/", v))
          return;
      }
    }
    for (int tries = 0; tries < 3; ++tries) {
      int value =
          live > 0 && chance(70) ? list[static_cast<std::size_t>(rnd(0, live - 1))].first : rnd(-200, 200);
      int last = 0;
      for (int i = 0; i < live; ++i)
        if (list[static_cast<std::size_t>(i)].first == value) last = i + 1;
      int sequence = 0;
      int p = GPTKEY(id, key, value, sequence);
      if (last == 0) {
        if (!expect(p == -1, "GPTKEY ", value, " gave ", p, " for a missing value")) return;
      } else {
        int q = list[static_cast<std::size_t>(last - 1)].second;
        if (!expect(p == q && sequence == last, "GPTKEY ", value, " gave ", p, " at ", sequence,
                    ", expected ", q, " at ", last))
          return;
      }
    }
  }

  void type_count_check(int d) {
    note(cat("ANTDAT/INFTYP in directory ", d));
    const DirModel& dm = model_.dirs[d];
    for (const TypeKind& s : kTypes) {
      int not_found = -1, keys = -1, zero = -1;
      bool lw = false, pw = false, links = false, flag4 = false;
      INFTYP(s.id, not_found, lw, pw, links, flag4, keys, zero);
      auto it = dm.types.find(s.id);
      if (it == dm.types.end()) {
        if (!expect(not_found == 1, "INFTYP of undeclared type ", s.id, " gave ", not_found)) return;
        continue;
      }
      if (!expect(not_found == 0 && lw == s.length_word && pw == s.pointer_word && links == s.links &&
                      flag4 == s.flag4 && keys == s.keys && zero == 0,
                  "INFTYP of type ", s.id))
        return;
      int count = -1;
      ANTDAT(s.id, count);
      if (!expect(count == static_cast<int>(it->second.live.size()), "ANTDAT of type ", s.id, " gave ", count,
                  ", expected ", it->second.live.size()))
        return;
    }
  }

  void declare_new() {
    std::vector<int> ids;
    for (const TypeKind& s : kTypes)
      if (!cur().types.count(s.id)) ids.push_back(s.id);
    if (ids.empty()) return;
    declare(ids[static_cast<std::size_t>(rnd(0, static_cast<int>(ids.size()) - 1))], chance(50) ? 1 : 2);
  }

  // Declaring an existing type again (check or either mode) with the same attribute changes nothing.
  void redeclare() {
    int id = some_type([](const TypeKind&, const TypeModel&) { return true; });
    if (id == 0) return;
    const TypeKind& s = kind_of(id);
    int mode = chance(50) ? 0 : 2;
    note(cat("NEWTYP again type ", id, " mode ", mode));
    int status = 0;
    NEWTYP(id, mode, s.length_word, s.pointer_word, s.links, s.flag4, s.keys, false, status);
    if (!expect(status == 0, "NEWTYP gave ", status)) return;
    type_count_check(current_);
  }

  void save() {
    note("SAVFIL");
    SAVFIL();
    snapshot_ = model_;
    have_snapshot_ = true;
    if (chance(40)) check_copy(path_, false);
  }

  // As if the program died now: the file and its journal as they are must roll back to the last save.
  void crash() {
    if (!have_snapshot_) return;
    note("crash copy");
    check_copy(path_, true);
  }

  // Opens a copy of the working file on a second unit and checks it against the model of the
  // last save point; then makes the working directory current again.
  void check_copy(const std::string& source, bool with_journal) {
    std::string copy = dir_.file(with_journal ? "crash.mod" : "saved.mod");
    std::error_code ec;
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (!expect(!ec, "copying the model file failed")) return;
    std::filesystem::remove(copy + "-journal", ec);
    if (with_journal && std::filesystem::exists(source + "-journal"))
      std::filesystem::copy_file(source + "-journal", copy + "-journal", ec);
    int io = 0;
    OPNDAF(kCopyUnit, dir_.prefix(), with_journal ? "crash" : "saved", ".mod", "OLD", kRecordWords, io);
    if (!expect(io == 0, "OPNDAF of the copy gave ", io)) return;
    std::string context = g_context;
    g_context += with_journal ? " (the rolled-back copy)" : " (the saved copy)";
    verify_all(kCopyUnit, snapshot_);
    CLSFIL(kCopyUnit, -1);
    CLSUNI(kCopyUnit, io);
    if (!failed_) audit(copy, snapshot_);
    g_context = context;
    std::filesystem::remove(copy, ec);
    std::filesystem::remove(copy + "-journal", ec);
    if (!failed_ && current_ >= 0) select(current_);
  }

  // ---- Checks against the real file system ----

  // One instance: its length, data words, key values and links.
  void check_instance(int id, int p, const TypeModel& t) {
    const TypeKind& s = kind_of(id);
    const Instance& inst = t.live.at(p);
    int address = 0, length = 0;
    BUFDAT(id, p, address, length);
    if (!expect(length == (s.length_word ? inst.n : -1), "BUFDAT length of ", p, " is ", length)) return;
    std::vector<std::int32_t> words(static_cast<std::size_t>(inst.n));
    GEINAR(address, 0, inst.n, words, inst.n);
    for (int k = 0; k < inst.n; ++k)
      if (!expect(words[static_cast<std::size_t>(k)] == inst.data[static_cast<std::size_t>(k)], "type ", id,
                  " pointer ", p, " word ", k, " is ", words[static_cast<std::size_t>(k)], ", expected ",
                  inst.data[static_cast<std::size_t>(k)]))
        return;
    if (s.links) {
      // Block words 1 and 2 are the forward and backward link of the type's instance list.
      int fwd = pool_word(address - data_at(s) + 1), bwd = pool_word(address - data_at(s) + 2);
      auto [older, newer] = list_neighbours(t, p);
      if (!expect(fwd == older && bwd == newer, "type ", id, " pointer ", p, " links ", fwd, "/", bwd,
                  ", expected ", older, "/", newer))
        return;
    }
    for (int m = 1; m <= s.keys; ++m) {
      int value = 0;
      GVAKEY(id, p, m, value);
      if (!expect(value == inst.keys[static_cast<std::size_t>(m - 1)], "GVAKEY type ", id, " pointer ", p,
                  " key ", m, " gave ", value))
        return;
    }
  }

  // The neighbours in a type's instance list: newest first behind the dummy (pointer 1).
  static std::pair<int, int> list_neighbours(const TypeModel& t, int p) {
    long me = t.live.at(p).serial;
    int older = 1, newer = 1;
    long older_serial = -1, newer_serial = -1;
    for (auto& [q, inst] : t.live) {
      if (inst.serial < me && inst.serial > older_serial) older_serial = inst.serial, older = q;
      if (inst.serial > me && (newer_serial < 0 || inst.serial < newer_serial))
        newer_serial = inst.serial, newer = q;
    }
    return {older, newer};
  }

  void check_walk(int id, const TypeModel& t) {
    std::vector<int> walked;
    int p = 1;
    for (std::size_t i = 0; i <= t.live.size(); ++i) {
      p = GPTNXT(id, p);
      if (p == -1) break;
      walked.push_back(p);
    }
    std::vector<int> expected;
    for (auto& [q, inst] : t.live) expected.push_back(q);
    expect(walked == expected, "GPTNXT walk of type ", id, " found ", walked.size(), " instances, expected ",
           expected.size(), " (or another order)");
  }

  void check_type(int id, const TypeModel& t) {
    const TypeKind& s = kind_of(id);
    int count = -1;
    ANTDAT(id, count);
    if (!expect(count == static_cast<int>(t.live.size()), "ANTDAT of ", id, " gave ", count)) return;
    if (has_header(s)) check_walk(id, t);
    for (auto& [p, inst] : t.live) {
      if (failed_) return;
      check_instance(id, p, t);
    }
    for (int m = 1; m <= s.keys && !failed_; ++m) {
      const auto& list = t.lists[static_cast<std::size_t>(m - 1)];
      for (int seq = 0; seq <= static_cast<int>(list.size()) + 1; ++seq) {
        int value = 0;
        int p = GPTSEQ(id, m, seq, value);
        bool outside = seq == 0 || seq > static_cast<int>(list.size());
        auto [v, q] = outside ? std::pair<int, int>{0, -1} : list[static_cast<std::size_t>(seq - 1)];
        if (!expect(p == q && (outside || value == v), "GPTSEQ type ", id, " key ", m, " position ", seq,
                    " gave ", p, "/", value, ", expected ", q, "/", v))
          return;
      }
    }
    if (s.chain && !t.chain.empty()) {
      // Follow the caller's list from its first element through data word 0.
      std::vector<int> walked;
      int e = t.chain.front();
      for (std::size_t i = 0; i <= t.chain.size() && e != -1; ++i) {
        walked.push_back(e);
        int address = 0, length = 0;
        BUFDAT(id, e, address, length);
        std::int32_t next = 0;
        GEINVA(address, 0, length, next);
        e = next;
      }
      expect(walked == t.chain, "the two-way list of type ", id, " differs");
    }
  }

  // Every directory of a model on a unit: ring, owner, types, instances, keys.
  void verify_all(int unit, const Model& m) {
    for (auto& [d, dm] : m.dirs) {
      if (failed_) return;
      std::string context = g_context;
      g_context += cat(", directory ", d);
      curdir_checked(unit, m, d);
      if (!failed_) type_count_check_in(dm);
      for (auto& [id, t] : dm.types) {
        if (failed_) break;
        check_type(id, t);
      }
      g_context = context;
    }
  }

  void type_count_check_in(const DirModel& dm) {
    for (const TypeKind& s : kTypes) {
      int not_found = -1, keys = -1, zero = -1;
      bool lw = false, pw = false, links = false, flag4 = false;
      INFTYP(s.id, not_found, lw, pw, links, flag4, keys, zero);
      bool declared = dm.types.count(s.id) > 0;
      if (!expect(not_found == (declared ? 0 : 1), "INFTYP of type ", s.id, " gave ", not_found)) return;
    }
  }

  // ---- The raw file after a close ----

  // The file word by word: headers, type entries and slot ranges, key lists and block chains, and
  // every record used exactly once (a directory, a slot of a type, or on the free-record chain).
  void audit(const std::string& path, const Model& m) {
    std::string context = g_context;
    g_context += cat(", raw file ", std::filesystem::path(path).filename().string());
    RawFile f(path);
    int n = f.records();
    if (expect(f.size_bytes() == static_cast<std::size_t>(n) * kRecordBytes && n >= 1, "file size ",
               f.size_bytes()) &&
        expect(f.word(1, 7) == kMainDirectoryId && f.word(1, 9) == n, "record 1: word 7 ", f.word(1, 7),
               ", record count ", f.word(1, 9), " of ", n)) {
      std::vector<int> uses(static_cast<std::size_t>(n) + 1, 0);
      auto use = [&](int r, const std::string& as) {
        if (!expect(r >= 1 && r <= n, as, " names record ", r, " outside 1 to ", n)) return false;
        return expect(++uses[static_cast<std::size_t>(r)] == 1, as, " names record ", r, " used already");
      };
      use(1, "record 1");
      // The ring, forward from record 1.
      std::vector<int> ring;
      int prev = 1;
      for (int r = f.word(1, 6); r != 1 && !failed_; r = f.word(r, 6)) {
        if (!expect(r >= 2 && r <= n && ring.size() < m.ring.size() + 1, "ring broken at ", r)) break;
        expect(f.word(r, 5) == prev, "directory ", r, " word 5 is ", f.word(r, 5), ", expected ", prev);
        ring.push_back(r);
        prev = r;
      }
      expect(ring == m.ring && f.word(1, 5) == prev, "the ring of directories differs from the model");
      if (!m.dirs.count(1)) expect(f.word(1, 10) == -1, "the deleted main directory has word 10 set");
      for (auto& [d, dm] : m.dirs) {
        if (failed_) break;
        if (d != 1) use(d, cat("directory ", d));
        audit_directory(f, d, dm, use);
      }
      // The free-record chain and the stacks in its records.
      int steps = 0;
      for (int r = f.word(1, 1); r != -1 && !failed_; r = f.word(r, 1)) {
        if (!expect(++steps <= n, "the free-record chain loops")) break;
        if (!use(r, "the free-record chain")) break;
        int lo = f.word(r, 3), hi = f.word(r, 4);
        if (hi < lo) continue;
        if (!expect(lo >= 1 && hi <= kRecordWords, "free-list record ", r, " stack ", lo, "-", hi)) break;
        for (int k = lo; k <= hi && !failed_; ++k)
          use(f.word(r, k), cat("the stack of free-list record ", r));
      }
      for (int r = 1; r <= n && !failed_; ++r)
        expect(uses[static_cast<std::size_t>(r)] == 1, "record ", r, " is neither used nor free");
    }
    g_context = context;
  }

  template <typename Use>
  void audit_directory(const RawFile& f, int d, const DirModel& dm, Use& use) {
    int types = static_cast<int>(dm.types.size());
    int w3 = f.word(d, 3), w4 = f.word(d, 4);
    if (!expect(f.word(d, 7) == (d == 1 ? kMainDirectoryId : d) && f.word(d, 8) == dm.owner &&
                    f.word(d, 10) == types && w3 == 12 + 9 * types && f.word(d, 2) == w3 &&
                    f.word(d, 11) == w3 && w4 >= w3 - 1 && w4 <= kRecordWords,
                "directory ", d, " header: words 2-4 ", f.word(d, 2), " ", w3, " ", w4, ", 7 ", f.word(d, 7),
                ", 8 ", f.word(d, 8), ", 10 ", f.word(d, 10), ", 11 ", f.word(d, 11)))
      return;
    int m = 0;
    int boundary = f.word(d, 11);
    for (auto& [id, t] : dm.types) {
      const TypeKind& s = kind_of(id);
      int at = 11 + 9 * m++;  // the word before the entry
      int begin = f.word(d, at), end = f.word(d, at + 9);
      int created = f.word(d, at + 3), deleted = f.word(d, at + 5), hwm = f.word(d, at + 7);
      std::string where = cat("directory ", d, " type ", id);
      if (!expect(f.word(d, at + 1) == id && f.word(d, at + 2) == attribute_of(s), where, ": entry differs"))
        return;
      if (!expect(begin == boundary && end >= begin && end <= w4 + 1, where, ": slot range ", begin, "-",
                  end))
        return;
      boundary = end;
      if (!expect(created - deleted == static_cast<int>(t.live.size()) && hwm == t.hwm &&
                      deleted == static_cast<int>(t.free_recorded.size()),
                  where, ": created ", created, " deleted ", deleted, " high-water mark ", hwm, ", expected ",
                  t.live.size(), " live, ", t.free_recorded.size(), " free, mark ", t.hwm))
        return;
      int data_slots = hwm == 0 ? 0 : (hwm - 1) / kRecordWords + 1;
      int key_slots = end - begin - data_slots;
      if (!expect(key_slots >= 0 && (s.keys == 0 ? key_slots == 0 : key_slots % s.keys == 0), where, ": ",
                  key_slots, " key-list slots for ", s.keys, " keys"))
        return;
      for (int slot = begin; slot < end; ++slot)
        if (!use(f.word(d, slot), cat(where, " slot ", slot))) return;
      int share = s.keys ? key_slots / s.keys : 0;
      if (s.keys && !expect(created <= share * (kRecordWords / 2), where, ": ", created, " entries in ",
                            share, " records"))
        return;
      // Key lists: the live entries as in the model, the free ones of key 1 by ascending size.
      for (int key = 1; key <= s.keys; ++key) {
        const auto& list = t.lists[static_cast<std::size_t>(key - 1)];
        int first = begin + (key - 1) * share;
        auto entry = [&](int e, int w) {
          int record = f.word(d, first + (e - 1) / (kRecordWords / 2));
          return f.word(record, 2 * ((e - 1) % (kRecordWords / 2)) + 1 + w);
        };
        for (int e = 1; e <= static_cast<int>(list.size()); ++e)
          if (!expect(entry(e, 0) == list[static_cast<std::size_t>(e - 1)].first &&
                          entry(e, 1) == list[static_cast<std::size_t>(e - 1)].second,
                      where, " key ", key, " entry ", e, " is ", entry(e, 0), "/", entry(e, 1)))
            return;
        if (key != 1) continue;
        std::set<int> free_ptrs;
        for (int e = static_cast<int>(list.size()) + 1; e <= created; ++e) {
          free_ptrs.insert(entry(e, 1));
          if (!expect(e == static_cast<int>(list.size()) + 1 || entry(e - 1, 0) <= entry(e, 0), where,
                      ": free entries not sorted by size at ", e))
            return;
        }
        std::set<int> model_free;
        for (auto& [q, size] : t.free_recorded) model_free.insert(q);
        if (!expect(free_ptrs == model_free, where, ": the free entries name other blocks")) return;
      }
      // The block chain through the data space, from the dummy to the high-water mark.
      if (!has_header(s) || hwm == 0) continue;
      auto block_word = [&](int p, int j) {
        int position = p + j;
        int record = f.word(d, end - data_slots + (position - 1) / kRecordWords);
        return f.word(record, (position - 1) % kRecordWords + 1);
      };
      std::set<int> live, free;
      int p = 1, last = 1;
      int guard = 0;
      while (p <= hwm) {
        int size = block_word(p, 0);
        if (!expect(size != 0 && ++guard <= hwm, where, ": block chain broken at ", p)) return;
        if (p > 1) (size > 0 ? live : free).insert(p);
        if (size > 0 && p > 1 && s.pointer_word &&
            !expect(block_word(p, data_at(s) - s.keys - 1) == p, where, ": pointer word of ", p))
          return;
        last = p;
        p += std::abs(size);
      }
      std::set<int> model_live, model_free;
      for (auto& [q, inst] : t.live) model_live.insert(q);
      for (auto& [q, size] : t.free_recorded) model_free.insert(q);
      if (!expect(p == hwm + 1 && block_word(1, 4) == last && live == model_live && free == model_free, where,
                  ": block chain ends at ", p, " (mark ", hwm, "), last ", block_word(1, 4), "/", last, ", ",
                  live.size(), " live and ", free.size(), " free blocks"))
        return;
    }
    expect(boundary == w4 + 1, "directory ", d, ": slot area ends at ", w4, ", ranges at ", boundary - 1);
  }

  const testkit::TempDir& dir_;
  unsigned seed_;
  std::mt19937 rng_;
  Mix mix_;
  std::string path_;
  int unit_ = kModelUnits[0];
  int current_ = -1;
  int op_ = 0;
  long serial_ = 0;
  int last_created_ = -1;
  bool failed_ = false;
  bool have_snapshot_ = false;
  Model model_, snapshot_;
};

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

std::vector<unsigned> seeds(std::initializer_list<unsigned> fallback) {
  int one = env_int("KORVAL_MODEL_SEED", -1);
  if (one >= 0) return {static_cast<unsigned>(one)};
  return fallback;
}

// The whole mix over several directories: instances of every layout, deletions and reuse of free
// space, re-keying, words of every kind, walks and key orders, saves, crash copies and reopens,
// directories created, switched and deleted (the main one too).
TEST(FileSystemModel, RandomMixMatchesTheModel) {
  for (unsigned seed : seeds({1, 2, 3})) {
    testkit::TempDir dir("model");
    Runner runner(dir, seed, Mix{});
    runner.start();
    runner.run(env_int("KORVAL_MODEL_OPS", 1200));
    runner.finish();
    ASSERT_FALSE(runner.failed()) << "seed " << seed;
  }
}

// Long key lists: more entries than one key-list record holds (8,192), then re-keying, deletion
// and creation across the record boundary, saves and reopens.
TEST(FileSystemModel, KeyListsBeyondOneRecordMatchTheModel) {
  for (unsigned seed : seeds({11})) {
    testkit::TempDir dir("model");
    Mix mix;
    mix.declare = mix.redeclare = mix.new_dir = mix.del_dir = mix.switch_dir = 0;
    mix.write = mix.read = 3;
    mix.walk = mix.keys = 1;
    Runner runner(dir, seed, mix);
    runner.start();
    runner.bulk(8300);
    runner.reopen();
    runner.run(env_int("KORVAL_MODEL_OPS", 1200) / 2);
    runner.finish();
    ASSERT_FALSE(runner.failed()) << "seed " << seed;
  }
}

// A free block at the end of the data space grows to the record end when the next block has to
// start in a new record; the free size classes must stay usable: a request larger than every
// class is placed behind the high-water mark, and a deletion files its block.
TEST(FileSystemModel, FreeBlockGrownToTheRecordEndKeepsTheSizeClassesUsable) {
  testkit::TempDir dir("model");
  Runner runner(dir, 0, Mix{});
  runner.start();
  // Blocks of type 120 (a length word: n + 2 words): A at 6, E of 300 words, B of 12 words
  // ending 500 words before the end of the first record.
  int a = runner.create_sized(120, 15565);
  int e = runner.create_sized(120, 298);
  int b = runner.create_sized(120, 10);
  ASSERT_EQ(a, 6);
  ASSERT_EQ(b + 12, kRecordWords - 500 + 1);
  runner.remove_pointer(120, e);
  runner.remove_pointer(120, b);
  // No class fits 600 words: the block goes to the next record and B grows to 512 words.
  ASSERT_EQ(runner.create_sized(120, 598), kRecordWords + 1);
  // Again no class fits: a second block behind the first.
  ASSERT_EQ(runner.create_sized(120, 598), kRecordWords + 601);
  int f = runner.create_sized(120, 548);
  runner.remove_pointer(120, f);
  runner.finish();
  EXPECT_FALSE(runner.failed());
}

}  // namespace
