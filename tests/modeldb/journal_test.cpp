// The rollback journal: a model file found after a crash is back at its last
// save point, whole; torn journals apply only their whole entries; a new file
// discards a stale journal; save points delete it. Child processes killed at
// every step of a write session check the whole road.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "modeldb/fsstate.h"
#include "modeldb/journal.h"
#include "modeldb/togrim.h"
#include "tests/modeldb/fsfixture.h"
#include "tests/testkit/testkit.h"

using namespace korval;
using namespace korval::fstest;

namespace {

// Word k of data record r at save point n.
std::int32_t value(int record, int n, int k) {
  return record * 1000003 + n * 7919 + k;
}

// The session's data records at save point n: 2 to records(n) + 1.
int records_at(int n, int grow) {
  return std::min(n, grow);
}

// Steps the test seam has seen, and the step at which it kills the process (0 never).
int steps_seen = 0;
int kill_at = 0;
void counting_hook(int) {
  if (++steps_seen == kill_at) raise(SIGKILL);
}

void note(const std::string& side, const std::string& line) {
  int fd = open(side.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  std::string text = line + "\n";
  if (fd >= 0) {
    ssize_t ignored = write(fd, text.data(), text.size());
    (void)ignored;
    close(fd);
  }
}

class Journal : public FileSystem {
 protected:
  void SetUp() override {
    env_.set("KORVAL_TEST_POOL", "4");
    FileSystem::SetUp();
  }
  void TearDown() override {
    set_journal_hook(nullptr);
    FileSystem::TearDown();
  }

  // Save point n's changes: a new record while growing, every data record rewritten, the
  // number in the main directory's owner word.
  static void step(int n, int grow) {
    if (n <= grow) {
      int b = 0, status = -99;
      int record = TAKREC(kUnit, -2, b, status);
      if (record != n + 1) std::abort();
    }
    for (int r = 2; r <= records_at(n, grow) + 1; ++r) {
      std::int32_t* w = resident(r);
      for (int k = 1; k <= kRecordWords; ++k) w[k] = value(r, n, k);
      CNGBUF(&w[1] - &pool_word(0), kRecordWords);
    }
    dir_word(8) = n;
    CNGBUF(fs_state().current_base + 8, 1);
  }

  // A write session from a new file: save points 0 to last (forever when last < 0), noted in the
  // side file before and after each save.
  void session(int last, int grow, const std::string& side, bool counted = false) {
    start();
    if (counted) set_journal_hook(counting_hook);
    open("NEW");
    int status = -99;
    NITFIL(kUnit, -1, status);
    NEWDIR(kUnit, -1, 0, status);
    make_current(1);
    SAVFIL();
    note(side, "done 0");
    for (int n = 1; last < 0 || n <= last; ++n) {
      step(n, grow);
      note(side, "begin " + std::to_string(n));
      SAVFIL();
      note(side, "done " + std::to_string(n));
    }
  }

  // Whether the file, opened afresh, is exactly at a save point, whole; n is its number.
  ::testing::AssertionResult at_save_point(int grow, int& n) {
    start();
    open("OLD");
    int b = 0, base = 0, copy = 0, status = 0;
    GFIREC(kUnit, 1, 0, b, base, copy, status);
    if (status != 0) return ::testing::AssertionFailure() << "record 1 unreadable: " << status;
    const std::int32_t* w1 = &pool_word(base);
    n = w1[8];
    int count = w1[9];
    if (n < 0 || count != records_at(n, grow) + 1)
      return ::testing::AssertionFailure() << "save point " << n << " with " << count << " records";
    if (std::filesystem::file_size(path()) != static_cast<std::uintmax_t>(count) * kRecordBytes)
      return ::testing::AssertionFailure() << "file of " << std::filesystem::file_size(path()) << " bytes";
    if (std::filesystem::exists(journal())) return ::testing::AssertionFailure() << "journal left";
    std::vector<std::int32_t> words(kRecordWords);
    for (int r = 2; r <= count; ++r) {
      REAFIL(kUnit, r, words.data(), kRecordWords, status);
      if (status != 0) return ::testing::AssertionFailure() << "record " << r << ": " << status;
      for (int k = 1; k <= kRecordWords; ++k)
        if (words[static_cast<std::size_t>(k - 1)] != value(r, n, k))
          return ::testing::AssertionFailure()
                 << "record " << r << " word " << k << " not of save point " << n;
    }
    return ::testing::AssertionSuccess();
  }

  // The save points the side file allows: the last one done, or the one begun after it.
  static void allowed(const std::string& side, int& done, bool& begun) {
    done = -1;
    begun = false;
    for (const std::string& line : testkit::lines_of(side)) {
      if (line.rfind("done ", 0) == 0) {
        done = std::stoi(line.substr(5));
        begun = false;
      } else if (line.rfind("begin ", 0) == 0) {
        begun = true;
      }
    }
  }

  // Runs the session in a child killed by the seam at step k (0: not killed); returns true when
  // the child was killed.
  bool run_child(int last, int grow, const std::string& side, int k) {
    pid_t pid = fork();
    if (pid == 0) {
      steps_seen = 0;
      kill_at = k;
      session(last, grow, side, true);
      note(side, "steps " + std::to_string(steps_seen));
      _exit(0);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    return WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL;
  }

  // Removes the model file, its journal and the side file, the unit closed.
  void clean(const std::string& side) {
    int iostat = 0;
    CLSUNI(kUnit, iostat);
    reset_togrim();
    std::filesystem::remove(path());
    std::filesystem::remove(journal());
    std::filesystem::remove(side);
  }

  // Builds save points 1 to 5 and, unsaved, the changes of save point 6; then crashes.
  // saved is the file at save point 5, crashed the file and journal after the crash.
  void crash_after_unsaved_changes(std::string& saved, std::string& crashed, std::string& journal_bytes) {
    new_model();
    for (int n = 1; n <= 5; ++n) {
      step(n, 10);
      SAVFIL();
    }
    saved = bytes();
    step(6, 10);
    crash();
    crashed = bytes();
    journal_bytes = testkit::slurp(journal());
  }

  testkit::ScopedEnv env_;
};

// The entries of a journal: offset, record number and length of each whole entry.
struct Entry {
  std::size_t at;
  long long record;
  std::size_t length;
};

std::uint64_t le(const std::string& j, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<std::uint64_t>(static_cast<unsigned char>(j[at + static_cast<std::size_t>(i)]))
         << (8 * i);
  return v;
}

std::vector<Entry> entries(const std::string& j) {
  std::vector<Entry> v;
  std::size_t at = 32;
  while (at + 24 <= j.size()) {
    auto n = static_cast<std::size_t>(le(j, at + 4, 4));
    auto record = static_cast<long long>(le(j, at + 8, 8));
    if (at + 24 + n > j.size()) break;
    v.push_back({at, record, n});
    at += 24 + n;
  }
  return v;
}

}  // namespace

TEST_F(Journal, CrashReturnsTheFileToItsLastSavePoint) {
  std::string saved, crashed, journal_bytes;
  crash_after_unsaved_changes(saved, crashed, journal_bytes);
  ASSERT_NE(crashed, saved);
  ASSERT_FALSE(journal_bytes.empty());
  open("OLD");
  int n = -1;
  resident(1, 0);  // the first touch rolls back
  EXPECT_TRUE(was_issued("MODEL FILE RESTORED TO ITS LAST SAVE POINT."));
  EXPECT_TRUE(bytes() == saved);
  EXPECT_FALSE(std::filesystem::exists(journal()));
  EXPECT_TRUE(at_save_point(10, n));
  EXPECT_EQ(n, 5);
  EXPECT_FALSE(was_issued("MODEL FILE RESTORED"));  // no journal the second time
}

TEST_F(Journal, SavePointsDeleteTheJournal) {
  new_model();
  EXPECT_FALSE(std::filesystem::exists(journal()));
  step(1, 10);  // a new record at the end of the file: the journal holds the old length
  EXPECT_TRUE(std::filesystem::exists(journal()));
  SAVFIL();
  EXPECT_FALSE(std::filesystem::exists(journal()));
  SAVFIL();  // nothing written: still none
  EXPECT_FALSE(std::filesystem::exists(journal()));
  step(2, 10);
  SAVFIL();
  step(3, 10);
  CLSFIL(kUnit, -1);
  EXPECT_FALSE(std::filesystem::exists(journal()));
  int n = -1;
  EXPECT_TRUE(at_save_point(10, n));
  EXPECT_EQ(n, 3);
}

TEST_F(Journal, TornJournalAppliesOnlyItsWholeEntries) {
  std::string saved, crashed, whole;
  crash_after_unsaved_changes(saved, crashed, whole);
  std::vector<Entry> all = entries(whole);
  ASSERT_GE(all.size(), 2u);
  const Entry last = all.back();
  ASSERT_EQ(last.at + 24 + last.length, whole.size());
  // The model file as it was when the last entry was torn: its record not yet overwritten.
  std::string before_last = crashed;
  std::size_t at = static_cast<std::size_t>(last.record - 1) * kRecordBytes;
  before_last.replace(at, kRecordBytes, saved.substr(at, kRecordBytes));

  struct Case {
    const char* what;
    std::string journal;
    std::string model;
    bool restored;  // the message is given
  } cases[] = {
      {"whole", whole, crashed, true},
      {"last entry cut in its data", whole.substr(0, last.at + 24 + last.length / 2), before_last, true},
      {"last entry cut in its head", whole.substr(0, last.at + 10), before_last, true},
      {"last entry's checksum wrong", whole, before_last, true},
      {"header torn", whole.substr(0, 20), saved, false},
  };
  cases[3].journal[last.at + 24 + 100] ^= 0x40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int iostat = 0;
    CLSUNI(kUnit, iostat);
    testkit::spill(path(), c.model);
    testkit::spill(journal(), c.journal);
    start();
    open("OLD");
    resident(1, 0);
    EXPECT_EQ(was_issued("MODEL FILE RESTORED TO ITS LAST SAVE POINT."), c.restored);
    EXPECT_TRUE(bytes() == saved);
    EXPECT_FALSE(std::filesystem::exists(journal()));
  }
}

TEST_F(Journal, NewFileDiscardsAStaleJournal) {
  std::string saved, crashed, journal_bytes;
  crash_after_unsaved_changes(saved, crashed, journal_bytes);
  open("OLD");
  int status = -99;
  NITFIL(kUnit, -1, status);
  ASSERT_EQ(status, 0);
  EXPECT_FALSE(std::filesystem::exists(journal()));
  EXPECT_FALSE(was_issued("MODEL FILE RESTORED"));
  std::string file = bytes();
  ASSERT_EQ(file.size(), crashed.size());
  EXPECT_TRUE(file.substr(kRecordBytes) == crashed.substr(kRecordBytes));  // not rolled back
  EXPECT_EQ(le_word(file, 1, 9), 1);
}

TEST_F(Journal, EveryCrashPointLeavesAWholeSavePoint) {
  const std::string side = dir_.file("side.txt");
  constexpr int kLast = 4, kGrow = 4;
  // A full run counts the seam's steps.
  ASSERT_FALSE(run_child(kLast, kGrow, side, 0));
  std::vector<std::string> lines = testkit::lines_of(side);
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.back().rfind("steps ", 0), 0u);
  int total = std::stoi(lines.back().substr(6));
  ASSERT_GT(total, 20);
  int n = -1;
  EXPECT_TRUE(at_save_point(kGrow, n));
  EXPECT_EQ(n, kLast);
  clean(side);

  int stride = std::max(1, total / 90);
  int checked = 0;
  for (int k = 1; k <= total; k += stride) {
    SCOPED_TRACE("killed at step " + std::to_string(k) + " of " + std::to_string(total));
    ASSERT_TRUE(run_child(kLast, kGrow, side, k));
    int done = -1;
    bool begun = false;
    allowed(side, done, begun);
    if (done >= 0) {
      ASSERT_TRUE(at_save_point(kGrow, n));
      if (begun)
        EXPECT_TRUE(n == done || n == done + 1) << n << " after done " << done;
      else
        EXPECT_EQ(n, done);
      ++checked;
    }
    clean(side);
  }
  EXPECT_GT(checked, 0);
}

TEST_F(Journal, KilledFromOutsideLeavesAWholeSavePoint) {
  const std::string side = dir_.file("side.txt");
  int checked = 0;
  for (int delay_ms : {3, 7, 11, 17, 23, 31, 40}) {
    SCOPED_TRACE("killed after " + std::to_string(delay_ms) + " ms");
    pid_t pid = fork();
    if (pid == 0) {
      session(-1, 4, side);
      _exit(0);
    }
    // The delay counts from the first save point, so a slow start on a busy machine still
    // leaves something to check.
    for (int waited = 0; waited < 10000; ++waited) {
      int done = -1;
      bool begun = false;
      allowed(side, done, begun);
      if (done >= 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    kill(pid, SIGKILL);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    int done = -1;
    bool begun = false;
    allowed(side, done, begun);
    if (done >= 0) {
      int n = -1;
      ASSERT_TRUE(at_save_point(4, n));
      if (begun)
        EXPECT_TRUE(n == done || n == done + 1) << n << " after done " << done;
      else
        EXPECT_EQ(n, done);
      ++checked;
    }
    clean(side);
  }
  EXPECT_GT(checked, 0);
}

// A second open of a file whose writer is at work (as a second run would make) finds the live
// journal beside it: it must neither roll the file back nor read it, and the writer then saves as
// if nothing had happened.
TEST_F(Journal, AJournalIsAppliedOnlyUnderTheFilesLock) {
  new_model();
  for (int n = 1; n <= 3; ++n) {
    step(n, 10);
    SAVFIL();
  }
  step(4, 10);
  std::vector<std::int32_t> words(kRecordWords);
  int status = -99;
  WRIFIL(kUnit, 2, resident(2) + 1, kRecordWords, status);  // an overwrite since the save point
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(std::filesystem::exists(journal()));
  const std::string file = bytes(), live = testkit::slurp(journal());

  UnitOpen how;
  how.access = UnitAccess::Direct;
  how.form = UnitForm::Unformatted;
  how.status = UnitStatus::Old;
  how.record_length = kRecordBytes;
  ASSERT_EQ(unit_open(kUnit + 1, path(), how), kIoOk);
  REAFIL(kUnit + 1, 1, words.data(), kRecordWords, status);
  EXPECT_EQ(status, kIoInUse);
  EXPECT_TRUE(bytes() == file);
  EXPECT_TRUE(testkit::slurp(journal()) == live);
  EXPECT_FALSE(was_issued("MODEL FILE RESTORED"));
  int iostat = 0;
  OPNDAF(kUnit + 2, dir_.prefix(), "MODEL", ".MOD", "NEW", kRecordWords, iostat);
  EXPECT_EQ(iostat, kIoInUse);  // not moved away to the backup either
  EXPECT_TRUE(bytes() == file);
  CLSUNI(kUnit + 1, iostat);

  SAVFIL();
  CLSFIL(kUnit, -1);
  int n = -1;
  EXPECT_TRUE(at_save_point(10, n));
  EXPECT_EQ(n, 4);
}
