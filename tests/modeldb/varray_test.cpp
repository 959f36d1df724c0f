// Virtual arrays: the slot table and its misuse stops, empty values, sparse
// and random puts against a model over several levels and the extremes of the
// index range, the root kept as handle across growth, release and a crash,
// deletion of every instance, buffer fixes, and the directory overflow that
// comes back as a status.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "modeldb/fsstate.h"
#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "tests/modeldb/fsfixture.h"

using namespace korval;

namespace {

constexpr int kOtherType = 231;  // a second array type, named by the caller
constexpr int kBareType = 232;   // a type without length word

class VirtualArrays : public fstest::FileSystem {
 protected:
  void SetUp() override {
    FileSystem::SetUp();
    reset_harpen();
    new_model();
    declare_types();
  }
  void TearDown() override {
    reset_harpen();
    FileSystem::TearDown();
  }

  static void declare_types() {
    int status = -99;
    for (int type : {int{TYPARR}, kOtherType}) {
      NEWTYP(type, 1, true, true, false, false, 0, false, status);
      ASSERT_EQ(status, 0);
    }
    NEWTYP(kBareType, 1, false, true, false, false, 0, false, status);
    ASSERT_EQ(status, 0);
  }

  static int fix(int root = IPNONE, int type = -1) {
    int slot = 0, status = -99;
    FIXARR(type, root, slot, status);
    EXPECT_EQ(status, 0);
    return slot;
  }
  static int release(int slot) {
    int root = 0, status = -99;
    RELARR(root, slot, status);
    EXPECT_EQ(status, 0);
    return root;
  }
  static void put(int slot, int index, int value) {
    int status = -99;
    PUIARR(slot, index, value, status);
    ASSERT_EQ(status, 0) << "index " << index;
  }
  static int get(int slot, int index) {
    std::int32_t value = -99;
    GEIARR(slot, index, value);
    return value;
  }
  static int count(int type = TYPARR) {
    int n = -1;
    ANTDAT(type, n);
    return n;
  }
  // Pending fixes over the whole pool.
  static int fixes() {
    int total = 0;
    for (int b = 1; b <= fs_state().nbuf; ++b) total += fs_state().fix[ix(b)];
    return total;
  }
};

TEST_F(VirtualArrays, TwentyFiveSlotsThenTheStop) {
  int base = fixes();
  for (int i = 1; i <= kArraySlots; ++i) {
    ASSERT_EQ(fix(), i);
    put(i, i * 1000, i);  // every slot's root created and fixed
  }
  for (int i = 1; i <= kArraySlots; ++i) EXPECT_EQ(get(i, i * 1000), i);
  EXPECT_GT(fixes(), base);

  // The first free slot is taken again.
  int root = release(7);
  EXPECT_EQ(fix(root), 7);
  EXPECT_EQ(get(7, 7000), 7);

  EXPECT_EXIT(fstest::must_stop([&] { fix(); }), ::testing::ExitedWithCode(1),
              "ROUTINE: FIXARR .*MAX NUMBER OF VIRTUAL ARRAYS EXEEDED");

  for (int i = 1; i <= kArraySlots; ++i) release(i);
  EXPECT_EQ(fixes(), base);
}

TEST_F(VirtualArrays, SlotMisuseStops) {
  int in_use = fix(), released = fix(), deleted = fix();
  release(released);
  int status = 0;
  DELARR(deleted, status);
  int bare = NEWDAT(kBareType, 4, status);
  std::int32_t v = 0;
  int r = 0;
  struct Stop {
    const char* name;
    std::function<void()> act;
    const char* pattern;
  };
  const Stop stops[] = {
      {"put below", [&] { PUIARR(0, 1, 1, status); }, "ROUTINE: PUIARR .*ILLEGAL INDEX. OUTSIDE SCOPE"},
      {"get above", [&] { GEIARR(kArraySlots + 1, 1, v); }, "ROUTINE: GEIARR .*ILLEGAL INDEX. OUTSIDE SCOPE"},
      {"pointer put below", [&] { PUPARR(-1, 1, 1, status); },
       "ROUTINE: PUPARR .*ILLEGAL INDEX. OUTSIDE SCOPE"},
      {"pointer get above", [&] { GEPARR(kArraySlots + 1, 1, r); },
       "ROUTINE: GEPARR .*ILLEGAL INDEX. OUTSIDE SCOPE"},
      {"delete above", [&] { DELARR(kArraySlots + 1, status); },
       "ROUTINE: DELARR .*ILLEGAL INDEX. OUTSIDE SCOPE"},
      {"put never fixed", [&] { PUIARR(in_use + 3, 1, 1, status); },
       "ROUTINE: PUIARR .*ILLEGAL INDEX. NOT USED"},
      {"get released", [&] { GEIARR(released, 1, v); }, "ROUTINE: GEIARR .*ILLEGAL INDEX. NOT USED"},
      {"pointer put released", [&] { PUPARR(released, 1, 1, status); },
       "ROUTINE: PUPARR .*ILLEGAL INDEX. NOT USED"},
      {"pointer get deleted", [&] { GEPARR(deleted, 1, r); }, "ROUTINE: GEPARR .*ILLEGAL INDEX. NOT USED"},
      {"release twice", [&] { RELARR(r, released, status); }, "ROUTINE: RELARR .*ILLEGAL INDEX. NOT USED"},
      {"release above", [&] { RELARR(r, kArraySlots + 1, status); },
       "ROUTINE: RELARR .*ILLEGAL INDEX. NOT USED"},
      {"release below", [&] { RELARR(r, 0, status); }, "ROUTINE: RELARR .*ILLEGAL INDEX. NOT USED"},
      {"delete twice", [&] { DELARR(deleted, status); }, "ROUTINE: DELARR .*ILLEGAL INDEX. NOT USED"},
      {"root without length", [&] { FIXARR(kBareType, bare, r, status); },
       "ROUTINE: FIXARR .*UNKOWN SIZE OF DATA INSTANCE"},
  };
  for (const Stop& c : stops) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(fstest::must_stop(c.act), ::testing::ExitedWithCode(1), c.pattern);
  }
}

// Damaged instance words stop naming the routine instead of dividing by zero, looping or
// recursing without end: root of two levels over indexes 1 and 1000 (step 50, leaves at its
// entries 0 and 19).
TEST_F(VirtualArrays, DamagedInstancesStop) {
  constexpr int kRootItself = INT_MIN;  // stands for the root's own pointer
  enum class Act { get, put, remove };
  struct Case {
    const char* name;
    int word, value;
    Act act;
    const char* pattern;
  } cases[] = {
      {"entry names the root", kArrayEntryWord, kRootItself, Act::get,
       "ROUTINE: GEIARR .*ILLEGAL VALUE OF ISTEP"},
      {"step 0 and a put beyond", kArrayStepWord, 0, Act::put, "ROUTINE: PUIARR .*ILLEGAL VALUE OF ISTEP"},
      {"delete through a cycle", kArrayEntryWord, kRootItself, Act::remove,
       "ROUTINE: DELARR .*ILLEGAL VALUE OF ISTEP"},
  };
  auto damage_and_act = [](const Case& c) {
    int slot = fix();
    put(slot, 1, 11);
    put(slot, 1000, 12);
    int root = release(slot);
    slot = fix(root);
    int a = 0, n = 0;
    BUFDAT(TYPARR, root, a, n);
    PUINVA(a, c.word, n, c.value == kRootItself ? root : c.value);
    int status = 0;
    std::int32_t v = 0;
    if (c.act == Act::get) GEIARR(slot, 1, v);
    if (c.act == Act::put) PUIARR(slot, 1000000, 1, status);
    if (c.act == Act::remove) DELARR(slot, status);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(fstest::must_stop([&] { damage_and_act(c); }), ::testing::ExitedWithCode(1), c.pattern);
  }
}

TEST_F(VirtualArrays, NeverStoredIndexesGiveTheEmptyValue) {
  const int probes[] = {1, 2, 50, 51, 0, -1, 100000, INT_MAX, INT_MIN};
  int fresh = fix();
  for (int index : probes) {
    int p = 0;
    GEPARR(fresh, index, p);
    EXPECT_EQ(p, IPNONE) << index;
    EXPECT_EQ(get(fresh, index), 0) << index;
  }
  EXPECT_EQ(count(), 0);  // reading creates nothing
  EXPECT_EQ(release(fresh), IPNONE);

  // Leaves made by a put are filled with the empty value of its kind; the upper levels never
  // hold values.
  int pointers = fix(), integers = fix();
  int status = -99;
  PUPARR(pointers, 3, 77, status);
  ASSERT_EQ(status, 0);
  PUPARR(pointers, 100000, 78, status);
  ASSERT_EQ(status, 0);
  put(integers, 3, -1);
  put(integers, 100000, -2);
  for (int index : probes) {
    int p = 0;
    GEPARR(pointers, index, p);
    EXPECT_EQ(p, index == 3 ? 77 : index == 100000 ? 78 : IPNONE) << index;
    EXPECT_EQ(get(integers, index), index == 3 ? -1 : index == 100000 ? -2 : 0) << index;
  }
}

TEST_F(VirtualArrays, SparsePutsCreateOnlyTheirPaths) {
  int slot = fix();
  put(slot, 1, 11);
  EXPECT_EQ(count(), 1);
  put(slot, 100000, 12);
  // Three levels cover 1 to 125,000: the root and, below it, two instances on each path.
  EXPECT_EQ(count(), 5);
  EXPECT_EQ(get(slot, 1), 11);
  EXPECT_EQ(get(slot, 100000), 12);
  EXPECT_EQ(get(slot, 50000), 0);
  EXPECT_EQ(get(slot, 99999), 0);
  EXPECT_EQ(count(), 5);
}

TEST_F(VirtualArrays, RandomPutsAgainstAModel) {
  std::mt19937 rng(20240513);
  std::uniform_int_distribution<int> pick(0, 99);
  const int extremes[] = {INT_MIN, INT_MIN + 1, -49, -1, 0, INT_MAX - 50, INT_MAX};
  auto index = [&] {
    int p = pick(rng);
    if (p < 60) return std::uniform_int_distribution<int>(1, 3000)(rng);    // two levels
    if (p < 90) return std::uniform_int_distribution<int>(1, 400000)(rng);  // four levels
    if (p < 95) return extremes[std::uniform_int_distribution<int>(0, 6)(rng)];
    return std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(rng);
  };
  std::map<int, int> model;
  int slot = fix();
  int root = IPNONE;
  for (int step = 1; step <= 4000; ++step) {
    int i = index();
    if (pick(rng) < 60) {
      int value = std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(rng);
      put(slot, i, value);
      model[i] = value;
    } else {
      auto at = model.find(i);
      ASSERT_EQ(get(slot, i), at == model.end() ? 0 : at->second) << "step " << step << " index " << i;
    }
    if (step % 500 == 0) {  // the root is the handle whatever the growth
      int back = release(slot);
      if (root != IPNONE) {
        ASSERT_EQ(back, root);
      }
      root = back;
      slot = fix(root);
    }
  }
  for (const auto& [i, value] : model) ASSERT_EQ(get(slot, i), value) << i;
  int status = -99;
  DELARR(slot, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count(), 0);
}

TEST_F(VirtualArrays, ValuesKeptAcrossReleaseAndCrash) {
  const int indexes[] = {1, 50, 51, 2500, 2501, 125001, 7000000, -3};
  int slot = fix();
  put(slot, 1, 0);
  int first_root = release(slot);
  slot = fix(first_root);
  for (int i : indexes) put(slot, i, i * 3 + 1);
  int root = release(slot);
  EXPECT_EQ(root, first_root);
  slot = fix(root);
  for (int i : indexes) EXPECT_EQ(get(slot, i), i * 3 + 1) << i;
  int instances = count();

  // The slot still fixed at the save point; the program then ends without saving.
  SAVFIL();
  crash();
  open("OLD");
  make_current(1);
  reset_harpen();
  slot = fix(root);
  for (int i : indexes) EXPECT_EQ(get(slot, i), i * 3 + 1) << i;
  EXPECT_EQ(get(slot, 2), 0);
  EXPECT_EQ(count(), instances);
}

// A root written elsewhere with another record length: its length - 3 is the capacity, every
// instance the array grows has the root's length, and deletion finds them all.
TEST_F(VirtualArrays, CapacityFollowsTheRootsLength) {
  const int indexes[] = {1, 2, 3, 10, 11, 1000, 100000, -5, INT_MAX};
  for (int length : {5, 13, 53, 203}) {
    SCOPED_TRACE("root length " + std::to_string(length));
    int status = -99;
    int root = NEWDAT(TYPARR, length, status);
    ASSERT_NE(root, IPNONE);
    std::vector<std::int32_t> words(static_cast<std::size_t>(length), 0);
    words[1] = 1;  // first index
    words[2] = 1;  // step: a leaf
    int a = 0, n = 0;
    BUFDAT(TYPARR, root, a, n);
    PUINAR(a, 0, n, words, length);

    int slot = fix(root);
    EXPECT_EQ(pg_state().arrays[ix(slot)].capacity, length - 3);
    for (int i : indexes) put(slot, i, i ^ 0x5a5a);
    for (int i : indexes) EXPECT_EQ(get(slot, i), i ^ 0x5a5a) << i;
    EXPECT_EQ(get(slot, 4), 0);
    EXPECT_EQ(get(slot, 50000), 0);
    for (int p = GPTNXT(TYPARR, 1); p != IPNONE; p = GPTNXT(TYPARR, p)) {
      BUFDAT(TYPARR, p, a, n);
      EXPECT_EQ(n, length) << "instance " << p;
    }
    EXPECT_EQ(release(slot), root);
    slot = fix(root);
    DELARR(slot, status);
    EXPECT_EQ(count(), 0);
  }
}

TEST_F(VirtualArrays, TwoSlotsOnOneArray) {
  int a = fix();
  put(a, 2, 20);
  int root = release(a);
  a = fix(root);
  int b = fix(root);
  EXPECT_EQ(get(b, 2), 20);  // b has reached the root as its leaf
  put(a, 3, 30);
  put(a, 90000, 40);  // a puts levels above the root that b holds
  EXPECT_EQ(get(b, 2), 20);
  EXPECT_EQ(get(b, 3), 30);
  EXPECT_EQ(get(b, 90000), 40);
  put(b, 4, 50);
  EXPECT_EQ(get(a, 4), 50);
  EXPECT_EQ(release(a), root);
  EXPECT_EQ(release(b), root);
}

TEST_F(VirtualArrays, DeleteRemovesEveryInstanceOfTheArrayOnly) {
  int kept = fix();
  put(kept, 5, 55);
  put(kept, 300000, 56);
  int kept_instances = count();
  int slot = fix();
  for (int i = 1; i <= 20000; i += 37) put(slot, i, i);
  put(slot, -7, 1);
  ASSERT_GT(count(), kept_instances + 10);
  int status = -99;
  DELARR(slot, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count(), kept_instances);
  EXPECT_EQ(pg_state().arrays[ix(slot)].root, IPNONE);
  EXPECT_EQ(pg_state().arrays[ix(slot)].capacity, 0);
  EXPECT_EQ(get(kept, 5), 55);
  EXPECT_EQ(get(kept, 300000), 56);
  EXPECT_EQ(fix(), slot);  // the slot is free again
}

TEST_F(VirtualArrays, DeleteByPointer) {
  int a = fix(), b = fix(IPNONE, kOtherType), kept = fix();
  for (int i = 1; i <= 3000; i += 100) {
    put(a, i, i);
    put(b, i * 40, i);
  }
  put(kept, 9, 9);
  EXPECT_GT(count(TYPARR), 2);
  EXPECT_GT(count(kOtherType), 2);
  int pa = release(a), pb = release(b);
  int base = fixes();
  int status = -99;
  delete_virtual_array(-1, pa, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pa, IPNONE);
  delete_virtual_array(kOtherType, pb, status);
  EXPECT_EQ(pb, IPNONE);
  int none = IPNONE;
  delete_virtual_array(-1, none, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count(TYPARR), 1);
  EXPECT_EQ(count(kOtherType), 0);
  EXPECT_EQ(get(kept, 9), 9);
  EXPECT_EQ(fixes(), base);
  EXPECT_EQ(fix(), a);  // the slots that delete_virtual_array took are free again
}

TEST_F(VirtualArrays, RootFixedWhileTheSlotIsInUse) {
  int base = fixes();
  int slot = fix();
  EXPECT_EQ(fixes(), base);  // no instance, nothing fixed
  put(slot, 1, 1);
  EXPECT_EQ(fixes(), base + 1);
  put(slot, 200000, 2);  // growth keeps the one fix on the root
  EXPECT_EQ(fixes(), base + 1);
  int root = release(slot);
  EXPECT_EQ(fixes(), base);
  slot = fix(root);
  EXPECT_EQ(fixes(), base + 1);
  int status = -99;
  DELARR(slot, status);
  EXPECT_EQ(fixes(), base);
}

TEST_F(VirtualArrays, DirectoryOverflowComesBack) {
  int slot = fix();
  put(slot, 1, 10);
  // Fill the directory with types, then its record slots with their first instances.
  int status = 0, type = 1000;
  for (;; ++type) {
    NEWTYP(type, 1, true, true, false, false, 0, false, status);
    if (status != 0) break;
  }
  ASSERT_EQ(status, -12);
  while (dir_word(4) < kRecordWords) {
    ASSERT_GT(NEWDAT(--type, 1, status), 0);
  }
  // Fill the arrays' record, so that the next instance needs a record the directory cannot take.
  while (NEWDAT(TYPARR, 53, status) != IPNONE) {
  }
  ASSERT_EQ(status, -12);
  int instances = count();

  PUIARR(slot, 1000, 11, status);  // growth
  EXPECT_EQ(status, -12);
  int fresh = fix();
  PUIARR(fresh, 1, 12, status);  // the first instance
  EXPECT_EQ(status, -12);
  PUPARR(fresh, 1, 12, status);
  EXPECT_EQ(status, -12);
  EXPECT_EQ(count(), instances);

  // Nothing changed, and the array goes on where no instance is needed.
  EXPECT_EQ(get(slot, 1), 10);
  EXPECT_EQ(get(slot, 1000), 0);
  put(slot, 50, 13);
  EXPECT_EQ(get(slot, 50), 13);
  EXPECT_EQ(release(fresh), IPNONE);
}

}  // namespace
