// The frame of the file system: initialisation and guard, the new file's
// record 1, record transfers, the buffer pool (victims, fixes, tidying),
// write-back, and directories read from a corrupt file.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "modeldb/fsstate.h"
#include "modeldb/togrim.h"
#include "support/ident.h"
#include "support/settings.h"
#include "support/units.h"
#include "tests/modeldb/fsfixture.h"
#include "tests/testkit/testkit.h"

using namespace korval;
using namespace korval::fstest;

namespace {

class Frame : public FileSystem {
 protected:
  // A file of n raw records, record r holding r in word 1 and r + 100 in its last word.
  void raw_file(int n) {
    open("NEW");
    std::vector<std::int32_t> w(kRecordWords, 0);
    for (int r = 1; r <= n; ++r) {
      w[0] = r;
      w[kRecordWords - 1] = r + 100;
      int status = -1;
      WRIFIL(kUnit, r, w.data(), kRecordWords, status);
      ASSERT_EQ(status, 0);
    }
  }

  static std::set<int> resident_records() {
    std::set<int> records;
    const TogrimState& s = fs_state();
    for (int b = 1; b <= s.nbuf; ++b)
      if (s.record[static_cast<std::size_t>(b)] > 0) records.insert(s.record[static_cast<std::size_t>(b)]);
    return records;
  }

  static int buffer_of(int record) { return find_buffer(kUnit, record); }
};

using FrameDeath = Frame;

}  // namespace

TEST_F(Frame, NewFileRecordOneOnDisk) {
  open("NEW");
  int status = -99;
  NITFIL(kUnit, -1, status);
  ASSERT_EQ(status, 0);
  SAVFIL();
  std::string file = bytes();
  ASSERT_EQ(file.size(), static_cast<std::size_t>(kRecordBytes));
  const std::int32_t header[11] = {-1, 12, 12, 11, 1, 1, 8203, -1, 1, -1, 12};
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(le_word(file, 1, k), header[k - 1]) << "word " << k;
  for (int k = 12; k <= kRecordWords; ++k) ASSERT_EQ(le_word(file, 1, k), 0) << "word " << k;

  // The main directory takes record 1 itself; the record count stays 1.
  EXPECT_EQ(NEWDIR(kUnit, -1, 77, status), 1);
  EXPECT_EQ(status, 0);
  SAVFIL();
  file = bytes();
  ASSERT_EQ(file.size(), static_cast<std::size_t>(kRecordBytes));
  const std::int32_t created[11] = {-1, 12, 12, 11, 1, 1, 8203, 77, 1, 0, 12};
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(le_word(file, 1, k), created[k - 1]) << "word " << k;
}

TEST_F(Frame, NewFileForgetsTheUnitsOldRecords) {
  raw_file(3);
  resident(2);
  resident(3);
  int status = -99;
  NITFIL(kUnit, -1, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(resident_records(), std::set<int>{1});
  EXPECT_EQ(resident(1, 0)[9], 1);
}

TEST_F(Frame, InitialisationChecksSizesAndAllocatesOnce) {
  EXPECT_EXIT(
      TOGRIM(4, 2, 4, 4, 4, 8), ::testing::ExitedWithCode(1),
      "ERROR IN NUMBER OF BYTES PER INTEGER,\n.*INTEGER\\*2, INTEGER\\*4, REAL, REAL\\*4 OR REAL\\*8\\.");
  // A later initialisation keeps the pool and empties its tables.
  raw_file(2);
  resident(1);
  const std::int32_t* pool = fs_state().pool.data();
  int nbuf = fs_state().nbuf;
  TOGRIM(4, 4, 4, 4, 4, 8);
  EXPECT_EQ(fs_state().pool.data(), pool);
  EXPECT_EQ(fs_state().nbuf, nbuf);
  EXPECT_TRUE(resident_records().empty());
  EXPECT_EQ(fs_state().l4, 0);
}

TEST_F(Frame, SecondCallBeforeInitialisationStops) {
  reset_togrim();
  SAVFIL();  // the first call passes the guard
  EXPECT_EXIT(SAVFIL(), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: ABCHEC.*\n.*NOT CALLED IFILST\\.");
}

TEST_F(Frame, VersionRecord) {
  std::string p(20, '#'), d(255, '#'), v(20, '#'), f4(20, '#'), f5(100, '#'), date(20, '#');
  VRSTOG(p, d, v, f4, f5, date);
  EXPECT_EQ(p.substr(0, 6), "TOGRIM");
  EXPECT_EQ(v.substr(0, 6), "5.5-02");
  EXPECT_EQ(date.substr(0, 11), "13-MAY-2014");
  EXPECT_EQ(d.find_first_not_of(' '), std::string::npos);
}

TEST_F(Frame, BufferCountFromTheSetting) {
  struct Case {
    const char* settings;
    int default_count;  // FSSIZE operation 1 first, 0 none
    int count;
  } cases[] = {
      {"MSIZE-KORVAL-BUFFER 1000000\n", 0, 50},  // 15 buffers, raised to the minimum
      {"", 0, 150},                              // no setting: the default
      {"MSIZE-KORVAL-BUFFER 0\n", 0, 150},
      {"MSIZE-KORVAL-BUFFER 20000000\n", 0, 305},
      {"", 200, 200},
      {"", 20, 50},                                 // the default is at least 50 too
      {"MSIZE-KORVAL-BUFFER 6553600\n", 200, 100},  // a setting overrides the default
  };
  std::string program = "KORVAL";
  PRGNAM("PUT", program);
  for (const Case& c : cases) {
    reset_togrim();
    std::string file = dir_.file("test.set");
    testkit::spill(file, c.settings);
    load_settings_file(file);
    int n = c.default_count;
    if (n != 0) FSSIZE(1, n);
    FSSIZE(2, n);
    EXPECT_EQ(n, c.count) << c.settings << " default " << c.default_count;
  }
  int n = 0;
  EXPECT_EXIT(FSSIZE(3, n), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: FSSIZE");
}

TEST_F(Frame, TestPoolSizeSeam) {
  testkit::ScopedEnv env;
  env.set("KORVAL_TEST_POOL", "7");
  start();
  EXPECT_EQ(fs_state().nbuf, 7);
  env.unset("KORVAL_TEST_POOL");
  start();
  EXPECT_EQ(fs_state().nbuf, 150);
}

TEST_F(Frame, RecordsAreLittleEndianWholeRecords) {
  open("NEW");
  std::vector<std::int32_t> w(kRecordWords, 0);
  w[0] = 0x01020304;
  w[1] = -2;
  w[2] = std::bit_cast<std::int32_t>(-0.0f);
  w[3] = 0x7fc01234;  // a NaN with a payload
  w[kRecordWords - 1] = 99;
  int status = -1;
  WRIFIL(kUnit, 2, w.data(), kRecordWords, status);
  ASSERT_EQ(status, 0);
  std::string file = bytes();
  ASSERT_EQ(file.size(), 2u * kRecordBytes);
  EXPECT_EQ(file.substr(kRecordBytes, 8), std::string("\x04\x03\x02\x01\xfe\xff\xff\xff", 8));
  EXPECT_EQ(le_word(file, 2, 3), w[2]);
  EXPECT_EQ(le_word(file, 2, 4), w[3]);
  EXPECT_EQ(le_word(file, 2, kRecordWords), 99);

  std::vector<std::int32_t> back(kRecordWords, 7);
  REAFIL(kUnit, 2, back.data(), kRecordWords, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(back, w);

  // Record 32,769 starts at byte 2^31.
  w[0] = 32769;
  WRIFIL(kUnit, 32769, w.data(), kRecordWords, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(std::filesystem::file_size(path()), 32769ull * kRecordBytes);
  REAFIL(kUnit, 32769, back.data(), kRecordWords, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(back, w);
  int iostat = 0;
  CLSUNI(kUnit, iostat);
  std::filesystem::remove(path());
}

TEST_F(Frame, ShortAndMissingRecordsAreErrors) {
  open("NEW");
  std::vector<std::int32_t> w(kRecordWords, 5);
  int status = -1;
  WRIFIL(kUnit, 1, w.data(), kRecordWords, status);
  ASSERT_EQ(status, 0);
  std::vector<std::int32_t> back(kRecordWords, 0);
  REAFIL(kUnit, 2, back.data(), kRecordWords, status);
  EXPECT_EQ(status, kIoNoSuchRecord);
  std::filesystem::resize_file(path(), kRecordBytes + 100);  // a record cut short
  REAFIL(kUnit, 2, back.data(), kRecordWords, status);
  EXPECT_EQ(status, kIoReadError);

  // Returning mode: the status with the message issued; stopping mode: a system error.
  int b = 0, base = 0, copy = 0;
  status = 0;
  GFIREC(kUnit, 3, -2, b, base, copy, status);
  EXPECT_EQ(status, kIoNoSuchRecord);
  EXPECT_TRUE(was_issued("FAILURE TO READ MODEL-FILE."));
  EXPECT_TRUE(resident_records().empty());
  status = 1;
  EXPECT_EXIT(GFIREC(kUnit, 3, -2, b, base, copy, status), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: GFIREC.*\n.*FAILURE TO READ MODEL-FILE\\.");
}

TEST_F(FrameDeath, NegativeUnitStops) {
  std::vector<std::int32_t> w(kRecordWords, 0);
  int status = 0;
  EXPECT_EXIT(
      REAFIL(-1, 1, w.data(), kRecordWords, status), ::testing::ExitedWithCode(1),
      "SYSTEM ERROR IN ROUTINE: REAFIL.*\n.*TOGRIM-DHS directive not activated!!!\n.*Negative unit no "
      "input to REAFIL");
  EXPECT_EXIT(WRIFIL(-3, 1, w.data(), kRecordWords, status), ::testing::ExitedWithCode(1),
              "Negative unit no input to WRIFIL");
}

TEST_F(Frame, RandomVictimsFollowTheSeed) {
  testkit::ScopedEnv env;
  env.set("KORVAL_TEST_POOL", "8");
  start();
  raw_file(20);
  for (int r = 1; r <= 20; ++r) {
    const std::int32_t* w = resident(r);
    ASSERT_EQ(w[1], r);
    ASSERT_EQ(w[kRecordWords], r + 100);
  }
  // Seeds 8192, 9317, 9225317, ... choose positions 1, 1, 2, 3, 8, 4, 7, 5, 7, 7, 1, 8.
  EXPECT_EQ(resident_records(), (std::set<int>{6, 11, 12, 14, 16, 18, 19, 20}));
  EXPECT_EQ(fs_state().seed, 62185148);
}

TEST_F(Frame, LookupFindsEveryResidentRecord) {
  raw_file(6);
  for (int r = 1; r <= 6; ++r) resident(r);
  for (int r : resident_records()) {
    int b = buffer_of(r);
    ASSERT_GT(b, 0);
    EXPECT_EQ(fs_state().record[static_cast<std::size_t>(b)], r);
    EXPECT_EQ(resident(r)[1], r);
    EXPECT_EQ(buffer_of(r), b);  // a hit takes no other buffer
  }
}

TEST_F(FrameDeath, EveryBufferFixedStops) {
  testkit::ScopedEnv env;
  env.set("KORVAL_TEST_POOL", "4");
  start();
  raw_file(5);
  for (int r = 1; r <= 4; ++r) {
    resident(r);
    FIXREC(buffer_of(r));
  }
  EXPECT_EXIT(resident(5), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: FREBUF.*\n.*NO BUFFER CAN BE SWAPPED\\.");
  // One release makes that buffer the only victim.
  RELREC(buffer_of(3), 0);
  resident(5);
  EXPECT_EQ(resident_records(), (std::set<int>{1, 2, 4, 5}));
}

TEST_F(Frame, FixesCountAndKeepTheRegions) {
  raw_file(3);
  resident(1);
  resident(2);
  int b = buffer_of(2);
  const TogrimState& s = fs_state();
  auto at = [&s](int buffer) { return s.position[static_cast<std::size_t>(buffer)]; };
  FIXREC(b);
  FIXREC(b);
  EXPECT_EQ(s.fix[static_cast<std::size_t>(b)], 2);
  EXPECT_EQ(s.l3, 2);
  EXPECT_EQ(at(b), 1);
  RELREC(b, 0);
  EXPECT_EQ(s.fix[static_cast<std::size_t>(b)], 1);
  EXPECT_EQ(s.l3, 2);
  RELREC(b, 0);
  EXPECT_EQ(s.fix[static_cast<std::size_t>(b)], 0);
  EXPECT_EQ(s.l3, 1);
  for (int i = 0; i < 3; ++i) FIXREC(b);
  RELREC(b, 1);  // every fix at once
  EXPECT_EQ(s.fix[static_cast<std::size_t>(b)], 0);
  EXPECT_EQ(s.l3, 1);
  RELREC(b, 0);  // not fixed: nothing
  EXPECT_EQ(s.l3, 1);
  int free_buffer = s.order[static_cast<std::size_t>(s.nbuf)];
  FIXREC(free_buffer);  // a free buffer is not touched
  EXPECT_EQ(s.fix[static_cast<std::size_t>(free_buffer)], 0);
  EXPECT_EQ(s.l3, 1);

  // Addresses: the buffer that holds the words.
  int base = buffer_base(b);
  FIXBUF(base + 1, kRecordWords);
  EXPECT_EQ(s.fix[static_cast<std::size_t>(b)], 1);
  RELBUF(base + kRecordWords, 1);
  EXPECT_EQ(s.fix[static_cast<std::size_t>(b)], 0);
  fs_state().modified[static_cast<std::size_t>(b)] = 0;
  CNGBUF(base + 100, 10);
  EXPECT_TRUE(s.modified[static_cast<std::size_t>(b)]);
}

TEST_F(FrameDeath, PoolMisuseStops) {
  raw_file(1);
  resident(1);
  int b = buffer_of(1);
  int base = buffer_base(b);
  EXPECT_EXIT(CNGBUF(base + kRecordWords, 2), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: CNGBUF.*\n.*NO. OF WORDS      2: ILLEGAL SIZE OF BUFFER-AREA\\.");
  int outside = fs_state().nbuf * kRecordWords + 1;
  EXPECT_EXIT(FIXBUF(outside, 1), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: FIXBUF.*\n.*INDEX TO BUFFER-POOL OUT OF RANGE\\.");
  EXPECT_EXIT(RELBUF(0, 1), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: RELBUF");
  EXPECT_EXIT(pool_word(outside), ::testing::ExitedWithCode(1), "INDEX TO BUFFER-POOL OUT OF RANGE\\.");
  FIXREC(b);  // the first fix moves it to the fixed region
  fs_state().fix[static_cast<std::size_t>(b)] = 29999;
  FIXREC(b);
  EXPECT_EQ(fs_state().fix[static_cast<std::size_t>(b)], 30000);
  EXPECT_EXIT(FIXREC(b), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: FIXREC.*\n.*TOO MANY PENDING FIXES OF BUFFER\\.");
}

TEST_F(Frame, ClosedUnitsBuffersAreFreedBeforeAVictimIsChosen) {
  testkit::ScopedEnv env;
  env.set("KORVAL_TEST_POOL", "4");
  start();
  raw_file(4);
  for (int r = 1; r <= 4; ++r) resident(r);
  FIXREC(buffer_of(2));
  resident(1)[5] = 55;
  fs_state().modified[static_cast<std::size_t>(buffer_of(1))] = 1;
  CLSFIL(kUnit, -1);
  EXPECT_TRUE(resident_records().empty());
  EXPECT_TRUE(fs_state().resident.empty());
  EXPECT_EQ(le_word(bytes(), 1, 5), 55);  // written before it was forgotten

  int b = 0, base = 0, copy = 0;
  FREBUF(0, b, base, copy);
  EXPECT_EQ(fs_state().seed, 1);  // no victim was drawn
  EXPECT_EQ(fs_state().l3, 1);
  EXPECT_EQ(fs_state().l4, 1);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(fs_state().fix[static_cast<std::size_t>(k)], 0);
}

// The buffers of a closed unit, fixed and unfixed among those of another unit, leave for the free
// region as a scan of positions 1 to l4 takes them: the order array ends as that scan leaves it.
TEST_F(Frame, TidyingLeavesTheOrderOfAPositionScan) {
  testkit::ScopedEnv env;
  env.set("KORVAL_TEST_POOL", "60");
  start();
  constexpr int kOther = 13;
  raw_file(24);
  int iostat = -1;
  OPNDAF(kOther, dir_.prefix(), "OTHER", ".MOD", "NEW", kRecordWords, iostat);
  ASSERT_EQ(iostat, 0);
  std::vector<std::int32_t> w(kRecordWords, 0);
  int status = 0;
  for (int r = 1; r <= 24; ++r) {
    WRIFIL(kOther, r, w.data(), kRecordWords, status);
    ASSERT_EQ(status, 0);
  }
  for (int r = 1; r <= 24; ++r) {
    resident(r);
    int b = 0, base = 0, copy = 0, st = 1;
    GFIREC(kOther, r, -2, b, base, copy, st);
    if (r % 3 == 0) FIXREC(buffer_of(r));
    if (r % 4 != 2) FIXREC(b);
  }
  TogrimState& s = fs_state();
  CLSFIL(kOther, -1);
  // The scan: the buffer at position i leaves when it holds no record, and i is looked at again.
  std::vector<int> order = s.order;
  int l3 = s.l3, l4 = s.l4;
  auto swap = [&order](int p, int q) {
    std::swap(order[static_cast<std::size_t>(p)], order[static_cast<std::size_t>(q)]);
  };
  for (int i = 1; i <= l4;) {
    if (s.record[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] != -1) {
      ++i;
      continue;
    }
    int p = i;
    if (p < l3) {
      swap(p, l3 - 1);
      p = --l3;
    }
    swap(p, l4--);
  }
  ASSERT_EQ(l4, 24);
  int b = 0, base = 0, copy = 0;
  FREBUF(0, b, base, copy);
  EXPECT_EQ(s.order, order);
  EXPECT_EQ(s.l3, l3);
  EXPECT_EQ(s.l4, l4 + 1);
  EXPECT_EQ(b, order[static_cast<std::size_t>(l4 + 1)]);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(s.fix[static_cast<std::size_t>(buffer_of(r))], r % 3 == 0 ? 1 : 0);
  for (int k = 1; k <= s.nbuf; ++k)
    EXPECT_EQ(s.order[static_cast<std::size_t>(s.position[static_cast<std::size_t>(k)])], k);
  CLSUNI(kOther, iostat);
}

TEST_F(Frame, WriteBackRestoresSlotsAndAVictimDirectoryIsWrittenWhole) {
  testkit::ScopedEnv env;
  env.set("KORVAL_TEST_POOL", "4");
  start();
  new_model();
  int status = -99;
  ASSERT_EQ(NEWDIR(kUnit, -1, 5, status), 2);
  make_current(2);
  NEWTYP(30, 1, true, true, false, false, 0, false, status);
  ASSERT_EQ(status, 0);
  int offset = 0;
  bool found = false;
  FNDTYP(30, found, offset, status);
  INSREC(offset, 2, 0, status);
  ASSERT_EQ(status, 0);
  int first = dir_word(offset);
  std::vector<int> records = {dir_word(first), dir_word(first + 1)};
  dir_word(offset + 7) = 2 * kRecordWords;  // both records in use
  // Link both records to their slots, as instance access does, and change them.
  TogrimState& s = fs_state();
  for (int i = 0; i < 2; ++i) {
    int b = 0, base = 0, copy = 0, st = 1;
    GFIREC(kUnit, records[static_cast<std::size_t>(i)], s.current_buffer, b, base, copy, st);
    s.slot[static_cast<std::size_t>(b)] = first + i;
    dir_word(first + i) = -b;
    pool_word(base + 1) = 1000 + i;
    CNGBUF(base + 1, 1);
  }
  make_current(1);  // directory 2 may now be a victim
  auto any_resident = [&records] {
    return find_buffer(kUnit, 2) != 0 || find_buffer(kUnit, records[0]) != 0 ||
           find_buffer(kUnit, records[1]) != 0;
  };
  std::vector<std::int32_t> w(kRecordWords, 0);
  for (int r = 20; r < 220 && any_resident(); ++r) {
    WRIFIL(kUnit, r, w.data(), kRecordWords, status);
    resident(r);
  }
  ASSERT_FALSE(any_resident());
  std::string file = bytes();
  EXPECT_EQ(le_word(file, 2, first), records[0]);
  EXPECT_EQ(le_word(file, 2, first + 1), records[1]);
  EXPECT_EQ(le_word(file, static_cast<std::size_t>(records[0]), 1), 1000);
  EXPECT_EQ(le_word(file, static_cast<std::size_t>(records[1]), 1), 1001);
}

TEST_F(FrameDeath, NegativeSlotIsNeverWritten) {
  new_model();
  int status = -99;
  NEWTYP(30, 1, true, true, false, false, 0, false, status);
  int offset = 0;
  bool found = false;
  FNDTYP(30, found, offset, status);
  INSREC(offset, 1, 0, status);
  ASSERT_EQ(status, 0);
  SAVFIL();
  std::string before = bytes();
  int slot = dir_word(offset);
  dir_word(slot) = -3;  // names a buffer that holds no record of this directory
  CNGBUF(fs_state().current_base + slot, 1);
  EXPECT_EXIT(SAVFIL(), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: SAVFIL.*\n.*ERROR IN BUFFER-POOL POINTERS\\.");
  EXPECT_TRUE(bytes() == before);
}

TEST_F(FrameDeath, BackupAndWriteFailuresStop) {
  new_model();
  int status = 0;
  EXPECT_EXIT(NITFIL(kUnit, 0, status), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: NITFIL.*\n.*BACKUP-FILE NOT IMPLEMENTED\\.");
  EXPECT_EXIT(CLSFIL(kUnit, 3), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: CLSFIL");
  // A read-only model file: the save cannot write.
  crash();
  open_read_only();
  make_current(1);
  dir_word(8) = 9;
  CNGBUF(fs_state().current_base + 8, 1);
  EXPECT_EXIT(SAVFIL(), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: SAVFIL.*\n.*MODEL-FILE WRITE ERROR\\.");
  // NITFIL cannot create record 1: the status comes back with the message issued.
  NITFIL(kUnit, -1, status);
  EXPECT_EQ(status, kIoReadOnly);
  EXPECT_TRUE(was_issued("FAILURE TO CREATE FILE-RECORD."));
}

// The first failed transfer of a unit is kept until the unit is done with. A file that could not
// grow (a read-only open stands in for a full disk) is not asked to grow again: later record takes
// and the data instances that need them fail at once, without a message each.
TEST_F(Frame, FailedTransferIsKeptUntilTheUnitIsDoneWith) {
  new_model();
  EXPECT_EQ(transfer_failure(kUnit), 0);
  crash();
  open_read_only();
  make_current(1);
  int b = 0, status = -99;
  EXPECT_EQ(TAKREC(kUnit, -2, b, status), -1);
  EXPECT_EQ(status, kIoReadOnly);
  EXPECT_TRUE(was_issued("FAILURE TO CREATE FILE-RECORD."));
  EXPECT_EQ(transfer_failure(kUnit), kIoReadOnly);
  EXPECT_EQ(transfer_failure(kUnit + 1), 0);

  issued().clear();
  status = -99;
  EXPECT_EQ(TAKREC(kUnit, -2, b, status), -1);
  EXPECT_EQ(status, kIoReadOnly);
  NEWTYP(77, 1, true, true, false, false, 0, false, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(NEWDAT(77, 10, status), -1);
  EXPECT_EQ(status, kIoReadOnly);
  EXPECT_TRUE(issued().empty()) << issued().front();

  ROLFIL(kUnit, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(transfer_failure(kUnit), 0);
}

TEST_F(Frame, CorruptDirectoriesAreRefused) {
  // A file with a main directory of two types with records and a second directory.
  new_model();
  int status = -99;
  NEWTYP(20, 1, true, true, false, false, 1, false, status);
  NEWTYP(40, 1, true, false, false, false, 0, false, status);
  int offset = 0;
  bool found = false;
  FNDTYP(40, found, offset, status);
  INSREC(offset, 1, 0, status);
  ASSERT_EQ(status, 0);
  dir_word(offset + 7) = 100;
  ASSERT_EQ(NEWDIR(kUnit, -1, 3, status), 3);
  SAVFIL();
  crash();
  const std::string good = bytes();

  struct Case {
    const char* what;
    int record;  // the directory read
    int word;    // the word changed, in record 1 unless record says otherwise
    std::int32_t value;
  } cases[] = {
      {"main identification", 1, 7, 8202},
      {"identification", 3, 7, 2},
      {"record count", 1, 9, 0},
      {"free chain head past the count", 1, 1, 9},
      {"ring link", 3, 5, 0},
      {"ring link past the count", 1, 6, 4},
      {"type count", 1, 10, 3},
      {"slot area end", 1, 4, 16385},
      {"types out of order", 1, 12 + 9, 10},
      {"deleted above created", 1, 11 + 5, 1},
      {"data past its slot range", 1, 11 + 9 + 7, 16385},
      {"slot below 2", 1, 30, 1},
      {"slot past the count", 1, 30, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = good;
    std::int32_t v = c.value;
    std::memcpy(&file[static_cast<std::size_t>(c.record - 1) * kRecordBytes +
                      static_cast<std::size_t>(c.word - 1) * 4],
                &v, 4);
    testkit::spill(path(), file);
    start();
    open("OLD");
    int b = 0, base = 0, copy = 0;
    status = 0;
    GFIREC(kUnit, c.record, 0, b, base, copy, status);
    EXPECT_EQ(status, -4);
    EXPECT_TRUE(was_issued("ERROR IN DIRECTORY-IDENTIFICATOR."));
    EXPECT_EQ(find_buffer(kUnit, c.record), 0);
    int iostat = 0;
    CLSUNI(kUnit, iostat);
  }
  // The file itself passes; a wrong identification stops in stopping mode.
  testkit::spill(path(), good);
  start();
  open("OLD");
  int b = 0, base = 0, copy = 0;
  status = 0;
  GFIREC(kUnit, 3, 0, b, base, copy, status);
  EXPECT_EQ(status, 0);
  status = 1;
  EXPECT_EXIT(GFIREC(kUnit, 2, 0, b, base, copy, status), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: GFIREC.*\n.*ERROR IN DIRECTORY-IDENTIFICATOR\\.");
}
