// Directories, data types and records: the directory ring, the current
// directory, type declarations and the slot area, the record taker, the
// free-record chain and the widening of slot ranges.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modeldb/fsstate.h"
#include "modeldb/togrim.h"
#include "support/units.h"
#include "tests/modeldb/fsfixture.h"

using namespace korval;
using namespace korval::fstest;

namespace {

// Drives the directory routines and checks them against the raw header, entry and slot words,
// partly in memory and partly in the saved file. Types are declared first; INSREC then creates
// records for an entry and puts their numbers into the slot area behind the entries, and deletion
// turns such numbers into stacks that TAKREC empties. Type and slot calls work on the current
// directory held in the shared fs_state(), so one must be made current before them. Tests set the
// word at entry offset + 7 by hand, because INSREC judges from it how many records a type already
// has.
class Directories : public FileSystem {
 protected:
  // Word k of directory record r.
  static std::int32_t& word(int record, int k) { return resident(record, 0)[k]; }

  // Takes one record through TAKREC, which serves the free-record chain first and extends the file
  // only when the chain is empty. A bad status is recorded but does not stop the test, because
  // ASSERT macros cannot be used in a function that returns a value.
  static int take(int kind = -2) {
    int b = 0, status = -99;
    int record = TAKREC(kUnit, kind, b, status);
    EXPECT_EQ(status, 0);
    return record;
  }

  // For an offset o, word o holds the start of the type's slot range, o + 1 the type number, o + 2
  // the attributes and o + 9 the range end, one past the last slot. That end word is also the
  // start word of the next entry. Offsets go stale when a type is declared in front, so callers
  // ask again.
  static int entry_offset(int type) {
    bool found = false;
    int offset = 0, status = -99;
    FNDTYP(type, found, offset, status);
    EXPECT_TRUE(found) << type;
    return offset;
  }

  // Mode 1 demands that the type does not exist yet, so declaring the same type twice with this
  // helper stops the process.
  static void declare(int type, int keys = 0) {
    int status = -99;
    NEWTYP(type, 1, true, true, false, false, keys, false, status);
    ASSERT_EQ(status, 0);
  }

  // The slot area of the current directory.
  static std::vector<int> slots() {
    // An empty area has word 4 one below word 3, as in 48 and 47, and gives an empty vector.
    std::vector<int> v;
    for (int j = dir_word(3); j <= dir_word(4); ++j) v.push_back(dir_word(j));
    return v;
  }

  // The current directory's words 1 to 16,384.
  static std::vector<std::int32_t> snapshot() {
    std::vector<std::int32_t> v;
    for (int k = 1; k <= kRecordWords; ++k) v.push_back(dir_word(k));
    return v;
  }

  // Makes record r of the current directory resident and linked to its slot, as instance access
  // does; returns its buffer.
  static int link(int slot) {
    TogrimState& s = fs_state();
    int b = 0, base = 0, copy = 0, status = 1;
    // The slot must still hold the positive record number here; it is overwritten below with minus
    // the buffer number.
    GFIREC(kUnit, dir_word(slot), s.current_buffer, b, base, copy, status);
    // The back reference from buffer to slot is what lets later moves of the slot area and the
    // save find the slot again. Both directions must agree.
    s.slot[static_cast<std::size_t>(b)] = slot;
    dir_word(slot) = -b;
    return b;
  }
};

using DirectoriesDeath = Directories;

}  // namespace

TEST_F(Directories, RingOfDirectories) {
  open("NEW");
  int status = -99;
  NITFIL(kUnit, -1, status);
  // NITFIL leaves record 1 as a deleted main directory, so the first NEWDIR revives record 1
  // instead of adding a record.
  ASSERT_EQ(NEWDIR(kUnit, -1, 0, status), 1);
  ASSERT_EQ(NEWDIR(kUnit, -1, 11, status), 2);
  // With two directories each one is both neighbours of the other. Word 5 names the previous
  // directory and word 6 the next.
  EXPECT_EQ(word(1, 5), 2);
  EXPECT_EQ(word(1, 6), 2);
  EXPECT_EQ(word(2, 5), 1);
  EXPECT_EQ(word(2, 6), 1);
  // A new directory goes directly behind record 1, so 3 lands between 1 and 2 rather than at the
  // end of the ring.
  ASSERT_EQ(NEWDIR(kUnit, -1, 12, status), 3);
  SAVFIL();
  std::string file = bytes();
  // Forward 1 -> 3 -> 2 -> 1, backward mirrored.
  const std::int32_t expected[3][11] = {{-1, 12, 12, 11, 2, 3, 8203, 0, 3, 0, 12},
                                        {-1, 12, 12, 11, 3, 1, 2, 11, -1, 0, 12},
                                        {-1, 12, 12, 11, 1, 2, 3, 12, -1, 0, 12}};
  // Read from the saved bytes, not from buffers. Word 7 is 8203 in record 1 and the record's own
  // number elsewhere, word 8 is the owner, and word 9 counts the file's records in record 1 only,
  // being -1 in the others.
  for (int r = 1; r <= 3; ++r)
    for (int k = 1; k <= 11; ++k)
      EXPECT_EQ(le_word(file, static_cast<std::size_t>(r), k), expected[r - 1][k - 1]) << r << " " << k;

  int owner = 0, previous = 0, next = 0;
  CURDIR(kUnit, -1, 2, owner, previous, next, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(owner, 11);
  EXPECT_EQ(previous, 3);
  // Word 6 of record 2 is 1, but CURDIR reports the main directory as -1.
  EXPECT_EQ(next, -1);
  CURDIR(kUnit, -1, 3, owner, previous, next, status);
  EXPECT_EQ(owner, 12);
  EXPECT_EQ(previous, -1);
  EXPECT_EQ(next, 2);
  EXPECT_EQ(fs_state().current_word, 3);
  // Exactly one fix: that of the current directory.
  EXPECT_EQ(fs_state().l3, 2);
}

TEST_F(Directories, CurrentDirectoryChoice) {
  open("NEW");
  int status = -99, owner = 0, previous = 0, next = 0;
  NITFIL(kUnit, -1, status);
  // Record 1 exists at this point but is marked deleted, which gives a different status from a
  // missing record.
  CURDIR(kUnit, -1, 1, owner, previous, next, status);
  EXPECT_EQ(status, -38);
  EXPECT_TRUE(was_issued("CAN'T MAKE DELETED MAIN-DIRECTORY CURRENT."));
  bool found = true;
  int offset = 0;
  // Without a current directory, lookup and declaration both return -35; found starts as true to
  // prove that it is reset.
  FNDTYP(10, found, offset, status);
  EXPECT_EQ(status, -35);
  EXPECT_FALSE(found);
  EXPECT_TRUE(was_issued("NO CURRENT DIRECTORY."));
  NEWTYP(10, 1, true, true, false, false, 0, false, status);
  EXPECT_EQ(status, -35);

  ASSERT_EQ(NEWDIR(kUnit, -1, 0, status), 1);
  make_current(1);
  CURDIR(kUnit, -1, 5, owner, previous, next, status);  // past the end of the file
  EXPECT_EQ(status, kIoNoSuchRecord);
  // A failed change keeps the directory that was current before, and its words stay reachable.
  EXPECT_EQ(fs_state().current_word, 1);
  EXPECT_EQ(dir_word(7), 8203);
}

TEST_F(Directories, TypesStaySortedBehindTheHeader) {
  new_model();
  int status = -99;
  // The types are declared in the order 30, 10, 20, 5, so both insertion in the middle and
  // insertion in front of all others are exercised.
  NEWTYP(30, 1, true, false, false, false, 2, false, status);
  NEWTYP(10, 1, false, true, false, false, 0, false, status);
  NEWAVT(20, 2, status);
  NEWTYP(5, 2, false, false, true, true, 63, false, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(dir_word(10), 4);
  const int ids[4] = {5, 10, 20, 30};
  // The attribute word is a sum: 1, 2, 4 and 8 for the four flags in argument order, plus 16 times
  // the number of keys. Type 30 has the first flag and 2 keys, 1 + 32 = 33.
  const int attributes[4] = {4 + 8 + 16 * 63, 2, 1 + 2 + 8, 1 + 32};
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(dir_word(12 + 9 * m), ids[m]);
    EXPECT_EQ(dir_word(13 + 9 * m), attributes[m]);
    // No type has records yet, so every range is empty and starts and ends at the first word
    // behind the entries: 12 + 4 * 9 = 48.
    EXPECT_EQ(dir_word(20 + 9 * m), 48) << "range end of entry " << m;
    EXPECT_EQ(entry_offset(ids[m]), 11 + 9 * m);
  }
  EXPECT_EQ(dir_word(2), 48);
  EXPECT_EQ(dir_word(3), 48);
  EXPECT_EQ(dir_word(4), 47);
  EXPECT_EQ(dir_word(11), 48);

  bool found = true;
  int offset = 0;
  FNDTYP(1, found, offset, status);  // below the first entry
  EXPECT_FALSE(found);
  // A miss returns the offset one entry length before the insertion place. Here that place is 11,
  // which gives 2, so the result must not be used as an entry.
  EXPECT_EQ(offset, 2);
  FNDTYP(25, found, offset, status);
  EXPECT_FALSE(found);
  EXPECT_EQ(offset, 11 + 9 * 2);  // 9 before the insertion place behind entry 20

  struct Info {
    int type, not_found;
    bool l, p, links, f4;
    int keys;
  } infos[] = {{5, 0, false, false, true, true, 63},
               {20, 0, true, true, false, true, 0},
               {30, 0, true, false, false, false, 2},
               {25, 1, false, false, false, false, 0}};
  for (const Info& i : infos) {
    int not_found = -1, keys = -1, zero = -1;
    bool l = false, p = false, links = false, f4 = false;
    INFTYP(i.type, not_found, l, p, links, f4, keys, zero);
    EXPECT_EQ(not_found, i.not_found) << i.type;
    if (i.not_found != 0) continue;
    EXPECT_EQ(l, i.l) << i.type;
    EXPECT_EQ(p, i.p) << i.type;
    EXPECT_EQ(links, i.links) << i.type;
    EXPECT_EQ(f4, i.f4) << i.type;
    EXPECT_EQ(keys, i.keys) << i.type;
    EXPECT_EQ(zero, 0);
  }

  // Checking or redeclaring with the same attribute changes nothing.
  std::vector<std::int32_t> before = snapshot();
  // Mode 2 accepts an existing type if its attributes agree, and mode 0 requires that it exists.
  // The whole record is compared because neither call may rewrite it.
  NEWTYP(30, 2, true, false, false, false, 2, false, status);
  EXPECT_EQ(status, 0);
  NEWTYP(10, 0, false, true, false, false, 0, false, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Directories, NewTypeMovesTheSlotAreaWithItsResidentRecords) {
  new_model();
  declare(10);
  declare(30);
  int status = -99;
  // With two entries the slot area starts at word 12 + 2 * 9 = 30, so the new record's number is
  // in slot 30.
  INSREC(entry_offset(30), 1, 0, status);
  ASSERT_EQ(status, 0);
  dir_word(entry_offset(30) + 7) = 1;
  ASSERT_EQ(slots(), std::vector<int>{2});
  int b = link(30);
  // Type 20 goes between 10 and 30. Its 9 words push the slot area from 30 to 39, and the resident
  // record's buffer must be told its new slot.
  declare(20);
  EXPECT_EQ(dir_word(3), 39);
  EXPECT_EQ(dir_word(4), 39);
  EXPECT_EQ(dir_word(39), -b);
  EXPECT_EQ(fs_state().slot[static_cast<std::size_t>(b)], 39);
  int o30 = entry_offset(30);
  EXPECT_EQ(dir_word(o30), 39);
  EXPECT_EQ(dir_word(o30 + 9), 40);
  EXPECT_EQ(dir_word(entry_offset(20)), 39);
  // The new type's range is empty and sits where type 30's range begins, so the ranges still join
  // without a gap.
  EXPECT_EQ(dir_word(entry_offset(20) + 9), 39);
  SAVFIL();
  // A buffer number means nothing in a file, so the save must write the record number 2 in place
  // of -b.
  EXPECT_EQ(le_word(bytes(), 1, 39), 2);
  EXPECT_EQ(dir_word(39), 2);  // detached by the save
}

TEST_F(DirectoriesDeath, TypeDeclarationErrorsStop) {
  new_model();
  declare(10);
  // Each case runs in a child process of EXPECT_EXIT, so each one starts from a directory that
  // holds only type 10. The key counts 64 and -1 lie just outside the accepted range, whose upper
  // end 63 is declared successfully in the sorting test.
  struct Case {
    int type, mode, keys;
    bool split, length;
    const char* text;
  } cases[] = {
      {99, 0, 0, false, true, "DATA-TYPE      99 DOES NOT EXIST\\."},
      {10, 1, 0, false, true, "DATA-TYPE      10 ALREADY EXISTS\\."},
      {77, 1, 0, true, true, "SPLITTING ACROSS FILE-RECORDS NOT IMPLEMENTED\\."},
      {77, 1, 64, false, true, "DATA-TYPE     77; NO\\. OF KEYS     64:\n.*ILLEGAL NUMBER OF SEARCH-KEYS\\."},
      {77, 1, -1, false, true, "NO\\. OF KEYS     -1:"},
      {10, 2, 0, false, false, "DATA-TYPE     10: UNEXPECTED DATA-TYPE ATTRIBUTE\\."},
  };
  for (const Case& c : cases) {
    int status = 0;
    EXPECT_EXIT(NEWTYP(c.type, c.mode, c.length, true, false, false, c.keys, c.split, status),
                ::testing::ExitedWithCode(1), std::string("SYSTEM ERROR IN ROUTINE: NEWTYP.*\n.*") + c.text);
  }
}

TEST_F(Directories, OverflowChangesNothing) {
  new_model();
  declare(10);
  int offset = entry_offset(10);
  // A slot area reaching word 16,383: fewer than 9 words are free behind it.
  dir_word(4) = 16383;
  // The range end is exclusive, so it stays one above word 4. Only word 16,384 is left, too little
  // for an entry of 9 words or for the two slots asked for next.
  dir_word(offset + 9) = 16384;
  std::vector<std::int32_t> before = snapshot();
  int count = word(1, 9);
  int status = -99;
  NEWTYP(20, 1, true, true, false, false, 0, false, status);
  EXPECT_EQ(status, -12);
  EXPECT_TRUE(was_issued("DIRECTORY OVERFLOW."));
  EXPECT_EQ(snapshot(), before);
  status = -99;
  INSREC(offset, 2, 0, status);
  EXPECT_EQ(status, -12);
  EXPECT_EQ(snapshot(), before);
  // Room must be checked before records are taken, or a refused request would leave records that
  // no slot names.
  EXPECT_EQ(word(1, 9), count);  // no record taken
}

TEST_F(Directories, SlotRangesWidenPerKeyAndForData) {
  new_model();
  declare(60, 2);
  declare(70);
  int status = -99;
  // Type 70 gets its record first, so that widening type 60 in front of it has to move a used
  // slot.
  INSREC(entry_offset(70), 1, 0, status);  // record 2
  ASSERT_EQ(status, 0);
  dir_word(entry_offset(70) + 7) = 10;
  INSREC(entry_offset(60), 1, 1, status);  // key 1: 3, key 2: 4, data: 5
  ASSERT_EQ(status, 0);
  EXPECT_EQ(slots(), (std::vector<int>{3, 4, 5, 2}));
  // One word in use counts as one existing record, so the next request, for two data records and
  // two per key, adds one of each.
  dir_word(entry_offset(60) + 7) = 1;
  int first = dir_word(3);
  int b = link(first + 3);  // record 2, behind the widened range, kept resident
  FIXREC(b);
  INSREC(entry_offset(60), 2, 2, status);  // key 1: 6, key 2: 7, data: 8
  ASSERT_EQ(status, 0);
  // Slots are grouped by key and then data, so new records go to the end of each group: 3 becomes
  // 3, 6. Three insertions move record 2 from first + 3 to first + 6.
  EXPECT_EQ(slots(), (std::vector<int>{3, 6, 4, 7, 5, 8, -b}));
  EXPECT_EQ(fs_state().slot[static_cast<std::size_t>(b)], first + 6);
  EXPECT_EQ(dir_word(entry_offset(60)), first);
  EXPECT_EQ(dir_word(entry_offset(60) + 9), first + 6);
  EXPECT_EQ(dir_word(entry_offset(70) + 9), first + 7);
  EXPECT_EQ(dir_word(4), first + 6);
  EXPECT_EQ(word(1, 9), 8);
  // One word more than a record holds needs a second record, so two exist and the same request has
  // nothing to add.
  dir_word(entry_offset(60) + 7) = kRecordWords + 1;
  INSREC(entry_offset(60), 2, 2, status);  // nothing missing
  EXPECT_EQ(status, 0);
  EXPECT_EQ(word(1, 9), 8);
  EXPECT_EXIT(INSREC(entry_offset(60), 1, 2, status), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: INSREC.*\n.*ERROR IN NUMBER OF CREATED RECORDS\\.");
}

TEST_F(Directories, FreedRecordIsAnEmptyStack) {
  new_model();
  int record = take();
  ASSERT_EQ(record, 2);
  DELREC(kUnit, record);
  EXPECT_EQ(word(1, 1), 2);
  const std::int32_t* w = resident(2);
  // Word 1 links to the next record of the free chain, and words 3 and 4 bound the stack of free
  // numbers. A top below the bottom means that the stack is empty.
  EXPECT_EQ(w[1], -1);
  EXPECT_LT(w[4], w[3]);
  SAVFIL();
  crash();
  open("OLD");
  // Save, crash and reopen come first, so the chain is read back from the file rather than from
  // buffers.
  EXPECT_EQ(take(), 2);  // the head itself: its stack is empty
  EXPECT_EQ(word(1, 1), -1);
  EXPECT_EQ(take(), 3);  // then a new record at the end
  EXPECT_EQ(word(1, 9), 3);
}

TEST_F(Directories, DeletedDirectoryOffersItsRecordsThenItself) {
  new_model();
  int status = -99;
  ASSERT_EQ(NEWDIR(kUnit, -1, 4, status), 2);
  ASSERT_EQ(NEWDIR(kUnit, -1, 5, status), 3);
  make_current(2);
  declare(50);
  INSREC(entry_offset(50), 3, 0, status);  // records 4, 5, 6
  ASSERT_EQ(slots(), (std::vector<int>{4, 5, 6}));
  dir_word(entry_offset(50) + 7) = 3 * kRecordWords;
  int b = link(dir_word(3) + 1);  // record 5 resident (kept so), changed
  FIXREC(b);
  pool_word(buffer_base(b) + 1) = 777;
  // Marks the word as changed. Without this the later check that 777 never reaches the file would
  // prove nothing.
  CNGBUF(buffer_base(b) + 1, 1);
  make_current(1);
  DELDIR(kUnit, -1, 2, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(find_buffer(kUnit, 5), 0);  // dropped unwritten
  // Unlinked from the ring 1 -> 3 -> 2 -> 1; heading the free chain.
  EXPECT_EQ(word(1, 6), 3);
  EXPECT_EQ(word(1, 5), 3);
  EXPECT_EQ(word(3, 6), 1);
  // The deleted directory's slot area becomes its stack, with the top at word 4. The records
  // therefore come back as 6, 5, 4, and the directory's own record 2 last.
  EXPECT_EQ(word(1, 1), 2);
  SAVFIL();
  EXPECT_NE(le_word(bytes(), 5, 1), 777);
  int owner = 0, previous = 0, next = 0;
  CURDIR(kUnit, -1, 2, owner, previous, next, status);  // a deleted directory is no directory
  EXPECT_EQ(status, -4);
  EXPECT_EQ(fs_state().current_word, 1);
  EXPECT_EQ(take(), 6);
  EXPECT_EQ(take(), 5);
  EXPECT_EQ(take(), 4);
  EXPECT_EQ(take(), 2);
  EXPECT_EQ(take(), 7);
  DELDIR(kUnit, -1, 3, status);
  // The last other directory is gone, so record 1 is its own neighbour on both sides.
  EXPECT_EQ(word(1, 5), 1);
  EXPECT_EQ(word(1, 6), 1);
}

TEST_F(Directories, DeletedMainDirectoryHandsItsRecordsToTheChain) {
  new_model();
  declare(50);
  int status = -99;
  INSREC(entry_offset(50), 3, 0, status);  // records 2, 3, 4
  dir_word(entry_offset(50) + 7) = 3 * kRecordWords;
  ASSERT_EQ(slots(), (std::vector<int>{2, 3, 4}));
  link(dir_word(3) + 1);  // record 3: its number comes from its buffer
  ASSERT_EQ(NEWDIR(kUnit, -1, 9, status), 5);
  // Record 1 cannot join the free chain, so the first record of the slot area, 2, becomes the
  // chain head and carries the numbers 3 and 4.
  DELDIR(kUnit, -1, 1, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(fs_state().current_buffer, -1);
  SAVFIL();
  std::string file = bytes();
  // The deleted main directory keeps the chain head, its place in the ring and the record count 5.
  // The -1 in words 8 and 10, where a live empty one has 0, sets it apart.
  const std::int32_t header[11] = {2, 21, 12, 11, 5, 5, 8203, -1, 5, -1, 12};
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(le_word(file, 1, k), header[k - 1]) << k;
  for (int k = 12; k <= kRecordWords; ++k) ASSERT_EQ(le_word(file, 1, k), 0) << k;
  // The stack keeps the word positions of the old slot area 21 to 23. Slot 21 named record 2
  // itself, so the stack starts at 22.
  EXPECT_EQ(le_word(file, 2, 3), 22);
  EXPECT_EQ(le_word(file, 2, 4), 23);
  EXPECT_EQ(le_word(file, 2, 22), 3);
  EXPECT_EQ(le_word(file, 2, 23), 4);
  int owner = 0, previous = 0, next = 0;
  CURDIR(kUnit, -1, 1, owner, previous, next, status);
  EXPECT_EQ(status, -38);
  ASSERT_EQ(NEWDIR(kUnit, -1, 0, status), 1);  // record 1 again
  make_current(1);
  EXPECT_EQ(dir_word(2), 12);
  EXPECT_EQ(take(), 4);
  EXPECT_EQ(take(), 3);
  EXPECT_EQ(take(), 2);
  EXPECT_EQ(take(), 6);
}

TEST_F(DirectoriesDeath, BrokenChainsAndRingsStop) {
  new_model();
  int status = -99;
  ASSERT_EQ(NEWDIR(kUnit, -1, 4, status), 2);
  ASSERT_EQ(NEWDIR(kUnit, -1, 5, status), 3);
  EXPECT_EXIT(
      DELREC(kUnit, 1), ::testing::ExitedWithCode(1),
      "SYSTEM ERROR IN ROUTINE: DELREC.*\n.*ATTEMPT TO DELETE MAIN-DIRECTORY OR ILLEGAL\n.*RECORD NUMBER\\.");
  // The file has three records, so 4 lies just past its end.
  EXPECT_EXIT(DELREC(kUnit, 4), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: DELREC");
  // The ring is 1 -> 3 -> 2 -> 1, so word 6 of record 1 must name 3. The damage stays in the child
  // process, and the real deletion below finds an intact ring.
  EXPECT_EXIT(
      {
        word(1, 6) = 2;  // record 3's previous directory no longer names it
        DELDIR(kUnit, -1, 3, status);
      },
      ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: DELDIR.*\n.*ERROR IN DIRECTORY-LIST\\.");
  DELDIR(kUnit, -1, 2, status);
  EXPECT_EXIT(
      {
        resident(2)[4] = 20000;  // a stack top outside the record
        take();
      },
      ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: TAKREC");
  // Words 3 and 4 are both 12, which makes a stack of exactly one number.
  EXPECT_EXIT(
      {
        word(1, 1) = 3;  // the chain head is a live directory with an empty stack whose word 1 is -1
        resident(3)[4] = 12;
        resident(3)[12] = 1;  // and offers record 1
        take();
      },
      ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: TAKREC");
}

TEST_F(Directories, FailuresToReadOrCreateAreReturned) {
  new_model();
  int status = -99;
  DELDIR(kUnit, -1, 9, status);
  EXPECT_EQ(status, kIoNoSuchRecord);
  EXPECT_TRUE(was_issued("ERROR ON DELETION OF OLD DIRECTORY."));
  crash();
  open_read_only();
  // Clears the earlier messages so that the two checks below can only match what NEWDIR issues.
  // Both the inner failure to create a record and the outer failure of the directory are reported.
  issued().clear();
  EXPECT_EQ(NEWDIR(kUnit, -1, 0, status), -1);
  EXPECT_EQ(status, kIoReadOnly);
  EXPECT_TRUE(was_issued("FAILURE TO CREATE FILE-RECORD."));
  EXPECT_TRUE(was_issued("ERROR ON CREATION OF NEW DIRECTORY."));
}
