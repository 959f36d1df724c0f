/*
 * Drives the table of numbered input/output units through its public calls and checks both the
 * status codes they return and the bytes that end up on disk. A typical test opens a unit on a
 * file in a temporary folder, writes or reads through the unit number, closes it, and compares the
 * whole file with slurp. The close, or a sync, comes before that comparison because written data
 * may still be held in the unit's buffer. The table is shared by the whole process, so the fixture
 * empties it around each test. The suites are aliases of that one fixture and differ in name only.
 */
#include "support/units.h"

#include "platform/osfacts.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace korval;

namespace {

using testkit::slurp;
using testkit::spill;

// The four bytes of n in the machine's own byte order, as they frame an unformatted record before
// and after its data. On a little-endian machine marker(3) is 03 00 00 00. The raw copy also lets
// a test build negative or absurd lengths.
std::string marker(std::int32_t n) {
  std::string m(4, '\0');
  std::memcpy(m.data(), &n, 4);
  return m;
}

// Each test gets a fresh folder and a unit table with only 5 and 6 open.
class UnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to write files
    // under an empty prefix.
    ASSERT_FALSE(tmp_.path().empty());
    close_all_units();
  }
  // Runs before the members are destroyed, so the units let go of their files while tmp_ still
  // exists.
  void TearDown() override { close_all_units(); }
  // Joins the two parts without adding a separator, so dir_ must already end in one.
  std::string path(std::string_view name) const { return dir_ + std::string(name); }

  // Sets only status and form; access, append, read_only and lock keep the defaults of UnitOpen.
  // The tests count on the default access being sequential and set the other flags on the returned
  // copy.
  static UnitOpen seq(UnitStatus status, UnitForm form = UnitForm::Formatted) {
    UnitOpen how;
    how.status = status;
    how.form = form;
    return how;
  }
  // Note the default form: unformatted here, formatted in seq. The length is the size of one
  // record in bytes and is passed on unchecked, which lets OpenFailures hand over a length of 0.
  static UnitOpen direct(UnitStatus status, long long length, UnitForm form = UnitForm::Unformatted) {
    UnitOpen how = seq(status, form);
    how.access = UnitAccess::Direct;
    how.record_length = length;
    return how;
  }

  // Must stay declared before dir_, since members are initialised in the order of declaration and
  // dir_ takes its value from tmp_.
  testkit::TempDir tmp_{"units"};
  std::string dir_ = tmp_.prefix();
};

using UnitsSequential = UnitsTest;
using UnitsUnformatted = UnitsTest;
using UnitsDirect = UnitsTest;
using UnitsErrors = UnitsTest;
using UnitsTable = UnitsTest;

TEST_F(UnitsSequential, LinesRoundTrip) {
  ASSERT_EQ(unit_open(20, path("a.txt"), seq(UnitStatus::New)), kIoOk);
  EXPECT_EQ(unit_write_line(20, "FIRST"), kIoOk);
  EXPECT_EQ(unit_write_line(20, ""), kIoOk);
  EXPECT_EQ(unit_write_line(20, "  x  "), kIoOk);
  EXPECT_EQ(unit_close(20), kIoOk);
  // An empty line is a lone line feed, and blanks at either end of a line are kept as written.
  EXPECT_EQ(slurp(path("a.txt")), "FIRST\n\n  x  \n");

  // CR LF line ends and a last line without its line feed.
  spill(path("b.txt"), "one\r\ntwo\r\n\rthree");
  ASSERT_EQ(unit_open(20, path("b.txt"), seq(UnitStatus::Old)), kIoOk);
  std::string line;
  std::vector<std::string> got;
  while (unit_read_line(20, line, 4096) == kIoOk) got.push_back(line);
  // Only a carriage return directly before the line feed belongs to the line end. The one in front
  // of "three" starts a line, so it stays as data.
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "\rthree"}));
  // The loop has met the end once already. Asking again must give the same answer and leave the
  // string empty instead of still holding the last line.
  EXPECT_EQ(unit_read_line(20, line, 4096), kIoEndOfFile);
  EXPECT_EQ(line, "");
}

TEST_F(UnitsSequential, WriteEndsTheFileAfterIt) {
  std::string p = path("c.txt");
  spill(p, "1\n2\n3\n");
  ASSERT_EQ(unit_open(20, p, seq(UnitStatus::Old)), kIoOk);
  std::string line;
  ASSERT_EQ(unit_read_line(20, line, 4096), kIoOk);
  // One line has been read, so the position is at "2". X goes there and "2" and "3" are dropped,
  // although X is no longer than what it replaces; Y then follows X.
  EXPECT_EQ(unit_write_line(20, "X"), kIoOk);
  EXPECT_EQ(unit_write_line(20, "Y"), kIoOk);
  // The position stands behind Y. Going back to the start while the unit is still open shows that
  // the cut holds for reading too, not just for the file after the close.
  ASSERT_EQ(unit_rewind(20), kIoOk);
  std::vector<std::string> got;
  while (unit_read_line(20, line, 4096) == kIoOk) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"1", "X", "Y"}));
  ASSERT_EQ(unit_close(20), kIoOk);
  EXPECT_EQ(slurp(p), "1\nX\nY\n");

  // An existing file opened as unknown and written from its start keeps nothing old.
  spill(p, "a long old line\nanother\n");
  // The old content is much longer than "new" and its line feed, so any old bytes left behind
  // would show in the comparison.
  ASSERT_EQ(unit_open(20, p, seq(UnitStatus::Unknown)), kIoOk);
  EXPECT_EQ(unit_write_line(20, "new"), kIoOk);
  ASSERT_EQ(unit_close(20), kIoOk);
  EXPECT_EQ(slurp(p), "new\n");
}

// Reading on in one unit takes its lines from that unit alone, and only while it is a formatted
// sequential unit that was read last; a read after a write starts after what was written.
TEST_F(UnitsSequential, ReadsFollowTheUnitAndWhatWasDoneToItLast) {
  spill(path("a.txt"), "a1\na2\na3\n");
  spill(path("b.txt"), "b1\nb2\n");
  ASSERT_EQ(unit_open(20, path("a.txt"), seq(UnitStatus::Old)), kIoOk);
  ASSERT_EQ(unit_open(21, path("b.txt"), seq(UnitStatus::Old)), kIoOk);
  std::string_view line;
  std::vector<std::pair<int, std::string>> got;
  // The order makes unit 21 reach its end while 20 still has "a3" to give: an end met in one unit
  // must not end the other, nor may a switch lose either unit's place.
  for (int unit : {20, 21, 20, 21, 21, 20, 20}) {
    const int st = unit_read_line_view(unit, line, 80);
    // The view is copied at once, so the collected text does not depend on storage that a later
    // read may reuse.
    got.emplace_back(st, std::string(line));
  }
  const std::vector<std::pair<int, std::string>> want = {
      {kIoOk, "a1"}, {kIoOk, "b1"}, {kIoOk, "a2"}, {kIoOk, "b2"},
      {kIoEndOfFile, ""}, {kIoOk, "a3"}, {kIoEndOfFile, ""},
  };
  EXPECT_EQ(got, want);

  spill(path("c.txt"), "1\n2\n3\n");
  // Unit 21 is still connected to b.txt, at its end. Opening it on c.txt must drop that state
  // along with the file.
  ASSERT_EQ(unit_open(21, path("c.txt"), seq(UnitStatus::Old)), kIoOk);
  ASSERT_EQ(unit_read_line_view(21, line, 80), kIoOk);
  EXPECT_EQ(line, "1");
  ASSERT_EQ(unit_write_line(21, "X"), kIoOk);
  // The write after "1" removed "2" and "3", so nothing follows X. A reader that still held the
  // old lines in a buffer would return "2" here.
  EXPECT_EQ(unit_read_line_view(21, line, 80), kIoEndOfFile);
  ASSERT_EQ(unit_rewind(21), kIoOk);
  std::string text;
  while (unit_read_line_view(21, line, 80) == kIoOk) text += std::string(line) + "|";
  EXPECT_EQ(text, "1|X|");

  // An unformatted unit read last, with line feeds in what it holds, gives no lines.
  ASSERT_EQ(unit_open(22, path("u.dat"), seq(UnitStatus::New, UnitForm::Unformatted)), kIoOk);
  const std::string data = "x\ny\nz\n";
  ASSERT_EQ(unit_write_unformatted(22, data.data(), data.size()), kIoOk);
  // The second record leaves bytes with line feeds ahead of the position after the first one is
  // read, so a line reader that looked only at buffered bytes would find lines to return.
  ASSERT_EQ(unit_write_unformatted(22, data.data(), data.size()), kIoOk);
  ASSERT_EQ(unit_rewind(22), kIoOk);
  std::vector<unsigned char> record;
  ASSERT_EQ(unit_read_unformatted(22, record, 100), kIoOk);
  EXPECT_EQ(unit_read_line_view(22, line, 80), kIoMixedAccess);
  EXPECT_TRUE(line.empty());
}

TEST_F(UnitsSequential, AppendAndEndFile) {
  std::string p = path("d.txt");
  spill(p, "1\n2\n");
  UnitOpen how = seq(UnitStatus::Old);
  // Places the position at the end of the file on opening, so "3" lands behind "2" instead of
  // replacing "1".
  how.append = true;
  ASSERT_EQ(unit_open(20, p, how), kIoOk);
  EXPECT_EQ(unit_write_line(20, "3"), kIoOk);
  ASSERT_EQ(unit_close(20), kIoOk);
  EXPECT_EQ(slurp(p), "1\n2\n3\n");

  ASSERT_EQ(unit_open(20, p, seq(UnitStatus::Old)), kIoOk);
  std::string line;
  ASSERT_EQ(unit_read_line(20, line, 4096), kIoOk);
  // Cuts the file at the current position. With "1" read, "2" and "3" go, and the unit then stands
  // at the new end, as the next read shows.
  EXPECT_EQ(unit_end_file(20), kIoOk);
  EXPECT_EQ(unit_read_line(20, line, 4096), kIoEndOfFile);
  ASSERT_EQ(unit_close(20), kIoOk);
  EXPECT_EQ(slurp(p), "1\n");
}

TEST_F(UnitsUnformatted, RecordsAreFramedByLengths) {
  std::string p = path("u.bin");
  ASSERT_EQ(unit_open(20, p, seq(UnitStatus::New, UnitForm::Unformatted)), kIoOk);
  EXPECT_EQ(unit_write_unformatted(20, "abc", 3), kIoOk);
  // A null pointer is accepted with a length of 0 and still makes a record: two zero marks with
  // nothing between them.
  EXPECT_EQ(unit_write_unformatted(20, nullptr, 0), kIoOk);
  ASSERT_EQ(unit_close(20), kIoOk);
  // Framing costs eight bytes a record, so "abc" takes 4 + 3 + 4 = 11 bytes and the empty record
  // 8.
  EXPECT_EQ(slurp(p), marker(3) + "abc" + marker(3) + marker(0) + marker(0));

  ASSERT_EQ(unit_open(20, p, seq(UnitStatus::Old, UnitForm::Unformatted)), kIoOk);
  std::vector<unsigned char> record;
  ASSERT_EQ(unit_read_unformatted(20, record, 1 << 20), kIoOk);
  EXPECT_EQ(std::string(record.begin(), record.end()), "abc");
  // An empty record is a successful read with no data. Only the status tells it apart from the end
  // of the file, which the next read meets.
  ASSERT_EQ(unit_read_unformatted(20, record, 1 << 20), kIoOk);
  EXPECT_TRUE(record.empty());
  EXPECT_EQ(unit_read_unformatted(20, record, 1 << 20), kIoEndOfFile);
}

TEST_F(UnitsUnformatted, BrokenFramesAreReported) {
  // The third case appends its literal as a C string, which stops at the zero byte, so a single
  // byte 03 follows the data. The fourth gives the length explicitly and keeps both bytes.
  const std::string cases[] = {
      marker(10) + "abc",              // data cut short
      marker(3) + "abc" + marker(4),   // lengths disagree
      marker(3) + "abc" + "\x03\x00",  // closing length cut short
      std::string("\x03\x00", 2),      // opening length cut short
      marker(-8) + "abcdefgh" + marker(-8),
      marker(INT32_MAX),  // a length far beyond the file
  };
  for (const auto& content : cases) {
    spill(path("bad.bin"), content);
    // Unit 20 still holds the file of the previous pass; opening it again closes that one first.
    ASSERT_EQ(unit_open(20, path("bad.bin"), seq(UnitStatus::Old, UnitForm::Unformatted)), kIoOk);
    std::vector<unsigned char> record;
    // The limit of SIZE_MAX keeps the caller's limit out of play, so a length such as INT32_MAX
    // has to be refused by comparing it with the file. The size in the message identifies the
    // case, as the six contents are 7, 11, 8, 2, 16 and 4 bytes long.
    EXPECT_EQ(unit_read_unformatted(20, record, SIZE_MAX), kIoBadStructure) << content.size();
    EXPECT_TRUE(record.empty());
  }
}

// A line longer than the reader takes is refused, never kept whole, and the next read goes on
// after it; the rest of a line that does not end soon is skipped a bounded stretch per read.
TEST_F(UnitsSequential, OverlongLinesAreRefusedAndSkipped) {
  const std::string p = path("long.txt");
  spill(p, "12345\n123456\n1234\r\n12345678\nok\n" + std::string(600, 'A') + "\nafter\n" +
               std::string(100000, 'B') + "\nnext\n123456");
  ASSERT_EQ(unit_open(20, p, seq(UnitStatus::Old)), kIoOk);
  // Starts filled, so that a read that added to the string instead of replacing it would show in
  // the first entry.
  std::string line = "old";
  std::vector<std::pair<int, std::string>> got;
  // Ten reads match the ten entries of want and stop just before the unterminated last line, which
  // is read separately below. The bound also ends the loop if the end of the file were never
  // reported.
  for (int k = 0; k < 10; ++k) {
    int st = unit_read_line(20, line, 5);
    got.emplace_back(st, line);
    if (st == kIoEndOfFile) break;
  }
  const std::vector<std::pair<int, std::string>> want = {
      {kIoOk, "12345"},           // exactly as long as taken
      {kIoRecordTooLong, ""},     // one character more, ended
      {kIoOk, "1234"},            // the carriage return of the line end does not count
      {kIoRecordTooLong, ""},     // three characters more: the one left over is skipped
      {kIoOk, "ok"},
      {kIoRecordTooLong, ""},     // 600 characters: the rest is skipped by the next read
      {kIoOk, "after"},
      {kIoRecordTooLong, ""},     // 100,000 characters: more than one read skips
      {kIoRecordTooLong, ""},
      {kIoOk, "next"},
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(unit_read_line(20, line, 5), kIoRecordTooLong);  // a last line without its line end
  EXPECT_EQ(unit_read_line(20, line, 5), kIoEndOfFile);
  ASSERT_EQ(unit_rewind(20), kIoOk);
  // Rewinding must also forget any skipping still pending from the overlong line, or the start of
  // the file would be swallowed as its rest.
  EXPECT_EQ(unit_read_line(20, line, 5), kIoOk);
  EXPECT_EQ(line, "12345");
}

// A device that never ends a line (or the file) keeps no read busy for long.
TEST_F(UnitsSequential, EndlessInputEndsEachReadQuickly) {
  UnitOpen how = seq(UnitStatus::Old);
  how.read_only = true;
  ASSERT_EQ(unit_open(20, "/dev/zero", how), kIoOk);
  std::string line;
  for (int k = 0; k < 100; ++k) ASSERT_EQ(unit_read_line(20, line, 512), kIoRecordTooLong);
  // Emptying a string does not usually give back its storage, so the capacity shows whether
  // skipped input was ever gathered in it. The limit is 512 characters, and twice that is allowed.
  EXPECT_LE(line.capacity(), 1024u);

  ASSERT_EQ(unit_open(21, "/dev/zero", seq(UnitStatus::Old, UnitForm::Unformatted)), kIoOk);
  std::vector<unsigned char> record;
  EXPECT_EQ(unit_read_unformatted(21, record, 24), kIoOk);  // zero bytes: an empty record
  EXPECT_TRUE(record.empty());
}

TEST_F(UnitsUnformatted, RecordBeyondTheLimitIsRefused) {
  const std::string p = path("big.bin");
  spill(p, marker(100) + std::string(100, 'x') + marker(100));
  ASSERT_EQ(unit_open(20, p, seq(UnitStatus::Old, UnitForm::Unformatted)), kIoOk);
  // Holds five bytes beforehand to show that a refused read empties the vector.
  std::vector<unsigned char> record(5, 1);
  EXPECT_EQ(unit_read_unformatted(20, record, 99), kIoRecordTooLong);
  EXPECT_TRUE(record.empty());
  // The test does not rely on where the refusal leaves the position; it goes back to the opening
  // mark.
  ASSERT_EQ(unit_rewind(20), kIoOk);
  // The limit counts data bytes alone: 100 is enough here although the record with its marks takes
  // 108.
  EXPECT_EQ(unit_read_unformatted(20, record, 100), kIoOk);
  EXPECT_EQ(record.size(), 100u);
}

// A locked direct-access file is refused to every other open that locks it, in this run as in
// another, until its unit is closed; a reading unit shares its lock with other readers.
TEST_F(UnitsDirect, LockedFileIsRefusedUntilClosed) {
  const std::string p = path("locked.mod");
  UnitOpen how = direct(UnitStatus::New, 8);
  how.lock = true;
  ASSERT_EQ(unit_open(12, p, how), kIoOk);
  ASSERT_EQ(unit_write_record(12, 1, "abcdefgh", 8), kIoOk);
  // The file exists by now, so New would fail for that reason. Old lets the open get as far as the
  // lock.
  how.status = UnitStatus::Old;
  EXPECT_EQ(unit_open(13, p, how), kIoInUse);
  EXPECT_FALSE(unit_is_open(13));
  UnitOpen reader = how;
  reader.read_only = true;
  // Asking for a shared lock does not help while the writing unit holds its own.
  EXPECT_EQ(unit_open(13, p, reader), kIoInUse);
  // Another process meets the lock too.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child begins with a copy of the parent's unit table. Closing those copies must not
    // release the lock that the parent still holds.
    close_all_units();
    // The answer travels in the exit status, because a failed expectation in the child would not
    // reach the parent's test result. _exit ends the child without running exit handlers or the
    // rest of the test.
    _exit(unit_open(14, p, how) == kIoInUse ? 0 : 1);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  EXPECT_EQ(unit_lock(12), kIoOk);  // locking again does nothing

  ASSERT_EQ(unit_close(12), kIoOk);
  ASSERT_EQ(unit_open(13, p, reader), kIoOk);
  ASSERT_EQ(unit_open(14, p, reader), kIoOk);
  // Two readers hold the file together, and a writing open has to wait until both are closed.
  EXPECT_EQ(unit_open(12, p, how), kIoInUse);
  ASSERT_EQ(unit_close(13), kIoOk);
  ASSERT_EQ(unit_close(14), kIoOk);
  EXPECT_EQ(unit_open(12, p, how), kIoOk);
  char buf[8];
  EXPECT_EQ(unit_read_record(12, 1, buf, 8), kIoOk);
}

TEST_F(UnitsDirect, RecordsInAnyOrder) {
  std::string p = path("m.dat");
  ASSERT_EQ(unit_open(12, p, direct(UnitStatus::New, 8)), kIoOk);
  // Writing record 3 first puts it at byte 16 and makes the file 24 bytes long, leaving the first
  // two records as a gap.
  EXPECT_EQ(unit_write_record(12, 3, "CCCCCCCC", 8), kIoOk);
  EXPECT_EQ(unit_write_record(12, 1, "AAAA", 4), kIoOk);  // padded with zero bytes
  char buf[8];
  ASSERT_EQ(unit_read_record(12, 1, buf, 8), kIoOk);
  EXPECT_EQ(std::string(buf, 8), std::string("AAAA\0\0\0\0", 8));
  ASSERT_EQ(unit_read_record(12, 2, buf, 8), kIoOk);  // never written: a hole
  EXPECT_EQ(std::string(buf, 8), std::string(8, '\0'));
  // Record 4 would begin at byte 24, exactly the end of the file.
  EXPECT_EQ(unit_read_record(12, 4, buf, 8), kIoNoSuchRecord);
  ASSERT_EQ(unit_close(12), kIoOk);
  EXPECT_EQ(std::filesystem::file_size(p), 24u);

  ASSERT_EQ(unit_open(12, p, direct(UnitStatus::Old, 8)), kIoOk);
  // Asking for fewer bytes than the record holds gives its leading part.
  ASSERT_EQ(unit_read_record(12, 3, buf, 5), kIoOk);
  EXPECT_EQ(std::string(buf, 5), "CCCCC");
  EXPECT_EQ(unit_read_record(12, 0, buf, 8), kIoRecordOutOfRange);
  EXPECT_EQ(unit_read_record(12, LLONG_MAX, buf, 8), kIoRecordOutOfRange);
  // LLONG_MAX / 8 + 1 is 2^60. That record would begin at byte 2^63 - 8, which still fits a long
  // long, but end at 2^63, one past the largest value. The range check must therefore cover the
  // end of the record as well as its start.
  EXPECT_EQ(unit_write_record(12, LLONG_MAX / 8 + 1, "x", 1), kIoRecordOutOfRange);
  // Too many bytes have a status of their own in each direction: kIoRecordOverflow for a write,
  // kIoTooMuchData for a read.
  EXPECT_EQ(unit_write_record(12, 1, "123456789", 9), kIoRecordOverflow);
  EXPECT_EQ(unit_read_record(12, 1, buf, 9), kIoTooMuchData);
}

TEST_F(UnitsDirect, SyncSizeAndTruncate) {
  std::string p = path("m.dat");
  ASSERT_EQ(unit_open(12, p, direct(UnitStatus::New, 8)), kIoOk);
  ASSERT_EQ(unit_write_record(12, 3, "CCCCCCCC", 8), kIoOk);
  EXPECT_EQ(unit_sync(12), kIoOk);
  // Starts at a value that no file size can have, so the result must come from the call.
  long long bytes = -1;
  ASSERT_EQ(unit_file_bytes(12, bytes), kIoOk);
  EXPECT_EQ(bytes, 24);
  // Twelve bytes keep record 1 whole and bytes 8 to 11 of record 2. Record 3 began at byte 16 and
  // is gone, which is why the two reads below fail with different statuses.
  ASSERT_EQ(unit_truncate(12, 12), kIoOk);  // one and a half records
  ASSERT_EQ(unit_file_bytes(12, bytes), kIoOk);
  EXPECT_EQ(bytes, 12);
  char buf[8];
  EXPECT_EQ(unit_read_record(12, 2, buf, 8), kIoReadError);  // cut short: no zeros made up
  EXPECT_EQ(unit_read_record(12, 3, buf, 8), kIoNoSuchRecord);
  EXPECT_EQ(unit_truncate(12, -1), kIoRecordOutOfRange);
  ASSERT_EQ(unit_close(12), kIoOk);
  EXPECT_EQ(std::filesystem::file_size(p), 12u);

  // A sequential unit is flushed by the sync and cannot be cut this way; a read-only one not at all.
  ASSERT_EQ(unit_open(13, path("s.txt"), seq(UnitStatus::New)), kIoOk);
  ASSERT_EQ(unit_write_line(13, "abc"), kIoOk);
  EXPECT_EQ(unit_sync(13), kIoOk);
  // Read while unit 13 is still open, so the text can only be there because the sync passed it on.
  EXPECT_EQ(slurp(path("s.txt")), "abc\n");
  ASSERT_EQ(unit_file_bytes(13, bytes), kIoOk);
  EXPECT_EQ(bytes, 4);
  EXPECT_EQ(unit_truncate(13, 0), kIoMixedAccess);
  UnitOpen ro = direct(UnitStatus::Old, 8);
  ro.read_only = true;
  ASSERT_EQ(unit_open(12, p, ro), kIoOk);
  EXPECT_EQ(unit_truncate(12, 0), kIoReadOnly);
  EXPECT_EQ(unit_sync(14), kIoNotOpen);
  EXPECT_EQ(unit_file_bytes(kStdOutputUnit, bytes), kIoMixedAccess);
}

TEST_F(UnitsDirect, FormattedRecordsArePaddedWithBlanks) {
  ASSERT_EQ(unit_open(12, path("f.dat"), direct(UnitStatus::New, 6, UnitForm::Formatted)), kIoOk);
  EXPECT_EQ(unit_write_record(12, 2, "AB", 2), kIoOk);
  ASSERT_EQ(unit_close(12), kIoOk);
  // Record 1 was never written and stays a gap of zero bytes. Blanks fill up only the record that
  // is written, here four after "AB".
  EXPECT_EQ(slurp(path("f.dat")), std::string(6, '\0') + "AB    ");
}

TEST_F(UnitsErrors, OpenFailures) {
  spill(path("there.txt"), "keep");
  std::filesystem::create_directory(path("folder"));
  UnitOpen read_new = seq(UnitStatus::New);
  read_new.read_only = true;
  UnitOpen read_old = seq(UnitStatus::Old);
  read_old.read_only = true;
  UnitOpen append_direct = direct(UnitStatus::Old, 8);
  append_direct.append = true;
  // Each row is an open that must fail, and what names it in the message. The name with the NUL
  // must be refused whole, not cut to "a", and 300 characters exceed the 255 that common file
  // systems allow for one component.
  struct Case {
    const char* what;
    int unit;
    std::string file;
    UnitOpen how;
    int status;
  } cases[] = {
      {"negative unit", -1, path("x.txt"), seq(UnitStatus::Unknown), kIoBadUnit},
      {"missing old", 20, path("missing.txt"), seq(UnitStatus::Old), kIoFileNotFound},
      {"missing folder", 20, path("nowhere/x.txt"), seq(UnitStatus::Unknown), kIoFileNotFound},
      {"existing new", 20, path("there.txt"), seq(UnitStatus::New), kIoFileExists},
      {"folder", 20, path("folder"), seq(UnitStatus::Old), kIoOpenFailure},
      {"folder read only", 20, path("folder"), read_old, kIoOpenFailure},
      {"empty name", 20, "", seq(UnitStatus::Unknown), kIoBadFileName},
      {"NUL in name", 20, path("a") + std::string(1, '\0') + "b", seq(UnitStatus::Unknown), kIoBadFileName},
      {"long component", 20, path(std::string(300, 'n')), seq(UnitStatus::Unknown), kIoBadFileName},
      {"direct without length", 20, path("x.dat"), direct(UnitStatus::Unknown, 0), kIoBadKeyword},
      {"read-only new", 20, path("y.txt"), read_new, kIoInconsistentOpen},
      {"append direct", 20, path("there.txt"), append_direct, kIoInconsistentOpen},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unit_open(c.unit, c.file, c.how), c.status) << c.what;
    // Checked after each row, as a failed open must not leave unit 20 half connected for the next
    // one.
    EXPECT_FALSE(unit_is_open(20)) << c.what;
  }
  // None of the refused opens may have emptied the existing file, nor created y.txt before the
  // contradiction in its options was noticed.
  EXPECT_EQ(slurp(path("there.txt")), "keep");
  EXPECT_FALSE(std::filesystem::exists(path("y.txt")));
}

TEST_F(UnitsErrors, OperationsOnTheWrongUnit) {
  spill(path("r.txt"), "line\n");
  UnitOpen read_only = seq(UnitStatus::Old);
  read_only.read_only = true;
  // Three kinds of unit serve the calls below: 20 is formatted, sequential and read-only, 21
  // unformatted and sequential, 22 direct.
  ASSERT_EQ(unit_open(20, path("r.txt"), read_only), kIoOk);
  ASSERT_EQ(unit_open(21, path("u.bin"), seq(UnitStatus::New, UnitForm::Unformatted)), kIoOk);
  ASSERT_EQ(unit_open(22, path("d.dat"), direct(UnitStatus::New, 4)), kIoOk);
  std::string line;
  std::vector<unsigned char> record;
  char buf[4];
  // A negative number is a bad unit, which is told apart from a valid number that is not open.
  EXPECT_EQ(unit_write_line(-3, "x"), kIoBadUnit);
  EXPECT_EQ(unit_read_line(40, line, 4096), kIoNotOpen);
  EXPECT_EQ(unit_write_record(40, 1, "x", 1), kIoNotOpen);
  EXPECT_EQ(unit_write_line(20, "x"), kIoReadOnly);
  EXPECT_EQ(unit_end_file(20), kIoReadOnly);
  EXPECT_EQ(unit_write_line(21, "x"), kIoMixedAccess);
  EXPECT_EQ(unit_read_unformatted(20, record, 1 << 20), kIoMixedAccess);
  EXPECT_EQ(unit_read_line(22, line, 4096), kIoMixedAccess);
  EXPECT_EQ(unit_rewind(22), kIoMixedAccess);
  EXPECT_EQ(unit_read_record(20, 1, buf, 4), kIoMixedAccess);
  // The refused calls on unit 20 must not have moved it: its first line is still the next one
  // read.
  EXPECT_EQ(unit_read_line(20, line, 4096), kIoOk);
  EXPECT_EQ(line, "line");
  EXPECT_EQ(unit_close(40), kIoOk);  // closing a unit that is not open is no error
  EXPECT_EQ(unit_close(-1), kIoBadUnit);
}

TEST_F(UnitsTable, ReopeningClosesTheFormerFile) {
  ASSERT_EQ(unit_open(20, path("a.txt"), seq(UnitStatus::New)), kIoOk);
  ASSERT_EQ(unit_write_line(20, "buffered"), kIoOk);
  // No close comes before this open, so the open itself must write out what unit 20 still holds
  // for a.txt.
  ASSERT_EQ(unit_open(20, path("b.txt"), seq(UnitStatus::New)), kIoOk);
  EXPECT_EQ(slurp(path("a.txt")), "buffered\n");
  EXPECT_EQ(unit_of_file(path("a.txt")), -1);
  EXPECT_EQ(unit_of_file(dir_ + "./sub/../b.txt"), -1);  // no folder "sub": not the same file
  std::filesystem::create_directory(path("sub"));
  // The lookup goes by the file reached and not by the spelling of the path: once "sub" exists,
  // the roundabout name leads to b.txt.
  EXPECT_EQ(unit_of_file(dir_ + "./sub/../b.txt"), 20);
  EXPECT_EQ(unit_of_file(path("missing.txt")), -1);

  // The second argument asks for the file to be deleted with the close.
  EXPECT_EQ(unit_close(20, true), kIoOk);
  EXPECT_FALSE(std::filesystem::exists(path("b.txt")));
  EXPECT_FALSE(unit_is_open(20));
}

TEST_F(UnitsTable, CloseAllFlushesEveryUnit) {
  ASSERT_EQ(unit_open(20, path("a.txt"), seq(UnitStatus::New)), kIoOk);
  // Unit 6 normally stands on standard output. Here it has a file, which closing all units must
  // flush before the unit returns to its stream.
  ASSERT_EQ(unit_open(6, path("six.txt"), seq(UnitStatus::New)), kIoOk);
  ASSERT_EQ(unit_write_line(20, "twenty"), kIoOk);
  ASSERT_EQ(unit_write_line(6, "six"), kIoOk);
  close_all_units();
  EXPECT_EQ(slurp(path("a.txt")), "twenty\n");
  EXPECT_EQ(slurp(path("six.txt")), "six\n");
  EXPECT_FALSE(unit_is_open(20));
  UnitInfo info;
  ASSERT_TRUE(unit_inquire(6, info));
  EXPECT_TRUE(info.standard);
  ASSERT_TRUE(unit_inquire(5, info));
  EXPECT_TRUE(info.standard);
  EXPECT_TRUE(info.read_only);
}

TEST_F(UnitsTable, StandardOutputUnitReturnsToItsStream) {
  ASSERT_EQ(unit_close(6), kIoOk);  // on its stream: only flushed
  ASSERT_TRUE(unit_is_open(6));
  ASSERT_EQ(unit_open(6, path("out.txt"), seq(UnitStatus::New)), kIoOk);
  UnitInfo info;
  ASSERT_TRUE(unit_inquire(6, info));
  EXPECT_FALSE(info.standard);
  EXPECT_EQ(unit_of_file(path("out.txt")), 6);
  ASSERT_EQ(unit_write_line(6, "to the file"), kIoOk);
  ASSERT_EQ(unit_close(6), kIoOk);
  EXPECT_EQ(slurp(path("out.txt")), "to the file\n");

  testing::internal::CaptureStdout();
  EXPECT_EQ(unit_write_line(6, "to standard output"), kIoOk);
  // The text may still be in the unit's buffer, so it has to be flushed before the capture is
  // ended and read.
  EXPECT_EQ(unit_flush(6), kIoOk);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to standard output\n");
}

// A provisional file goes when the program ends with its unit still open, not when it is closed.
TEST_F(UnitsTable, ProvisionalFileIsDeletedOnlyWhenLeftOpen) {
  ASSERT_EQ(unit_open(30, path("kept.txt"), seq(UnitStatus::New)), kIoOk);
  ASSERT_EQ(unit_open(31, path("half.txt"), seq(UnitStatus::New)), kIoOk);
  unit_discard_unless_closed(30);
  unit_discard_unless_closed(31);
  ASSERT_EQ(unit_write_line(31, "half"), kIoOk);
  // The explicit close settles the fate of kept.txt. Unit 31 stays open, and close_all_units
  // stands in for the end of the program.
  ASSERT_EQ(unit_close(30), kIoOk);
  close_all_units();
  EXPECT_TRUE(std::filesystem::exists(path("kept.txt")));
  EXPECT_FALSE(std::filesystem::exists(path("half.txt")));
}

TEST_F(UnitsTable, ScratchFileIsNameless) {
  ASSERT_EQ(unit_open(30, "ignored", seq(UnitStatus::Scratch)), kIoOk);
  UnitInfo info;
  ASSERT_TRUE(unit_inquire(30, info));
  EXPECT_EQ(info.path, "");
  ASSERT_EQ(unit_write_line(30, "kept for now"), kIoOk);
  ASSERT_EQ(unit_rewind(30), kIoOk);
  std::string line;
  ASSERT_EQ(unit_read_line(30, line, 4096), kIoOk);
  EXPECT_EQ(line, "kept for now");
  // The name given was relative, so a file made under it would lie in the working directory, not
  // in the test's folder.
  EXPECT_FALSE(std::filesystem::exists("ignored"));
  EXPECT_EQ(unit_close(30), kIoOk);
}

TEST_F(UnitsTable, LogicalNameIsResolved) {
  std::filesystem::create_directory(path("home"));
  spill(path("tavex.ini"), "[Tavex]\nTAVEX_HOME=" + path("home") + "\n");
  spill(path("home/KORVAL.MSG"), "notice\n");
  testkit::ScopedEnv env;
  // Must be set before the open, which finds tavex.ini through it. There TAVEX_HOME gives the
  // folder for the prefix "TAVEX:", so the name leads to home/KORVAL.MSG.
  env.set("KORVAL_INIDIR", dir_);
  UnitOpen how = seq(UnitStatus::Old);
  how.read_only = true;
  int st = unit_open(20, "TAVEX:KORVAL.MSG", how);
  std::string line;
  // The read is skipped if the open failed, so the status check below reports the real cause.
  if (st == kIoOk) unit_read_line(20, line, 4096);
  EXPECT_EQ(st, kIoOk);
  EXPECT_EQ(line, "notice");
}

}  // namespace

namespace {

// Backspacing steps over the last record; the next write replaces it and ends the file there, and
// a file closed after the backspace keeps every record.
TEST_F(UnitsUnformatted, BackspaceStepsOverOneRecord) {
  std::string p = path("b.bin");
  ASSERT_EQ(unit_open(20, p, seq(UnitStatus::New, UnitForm::Unformatted)), kIoOk);
  EXPECT_EQ(unit_backspace(20), kIoOk);  // at the start: nothing moves
  EXPECT_EQ(unit_write_unformatted(20, "abc", 3), kIoOk);
  EXPECT_EQ(unit_write_unformatted(20, "defgh", 5), kIoOk);
  EXPECT_EQ(unit_write_unformatted(20, "ij", 2), kIoOk);
  EXPECT_EQ(unit_backspace(20), kIoOk);
  EXPECT_EQ(unit_backspace(20), kIoOk);
  long long bytes = 0;
  EXPECT_EQ(unit_file_bytes(20, bytes), kIoOk);
  // A record takes its data plus eight bytes of marks, 34 bytes in all. The position is now at
  // byte 11, behind "abc".
  EXPECT_EQ(bytes, 11 + 13 + 10);  // nothing is cut before a write
  // Takes the place of "defgh"; "ij", which lay further on, is dropped with it.
  EXPECT_EQ(unit_write_unformatted(20, "X", 1), kIoOk);
  ASSERT_EQ(unit_close(20), kIoOk);
  EXPECT_EQ(slurp(p), marker(3) + "abc" + marker(3) + marker(1) + "X" + marker(1));

  ASSERT_EQ(unit_open(20, p, seq(UnitStatus::Old, UnitForm::Unformatted)), kIoOk);
  std::vector<unsigned char> record;
  ASSERT_EQ(unit_read_unformatted(20, record, 4096), kIoOk);
  ASSERT_EQ(unit_read_unformatted(20, record, 4096), kIoOk);
  EXPECT_EQ(unit_backspace(20), kIoOk);  // back over the record just read: it is read again
  ASSERT_EQ(unit_read_unformatted(20, record, 4096), kIoOk);
  EXPECT_EQ(std::string(record.begin(), record.end()), "X");
  EXPECT_EQ(unit_backspace(20), kIoOk);
  ASSERT_EQ(unit_close(20), kIoOk);
  EXPECT_EQ(slurp(p).size(), 11u + 9u);  // closing after a backspace keeps the record

  // A length mark that does not fit the file before the position is a broken record.
  for (const std::string& content : {std::string("xx") + marker(50), marker(3) + "abc" + marker(4)}) {
    spill(path("bad.bin"), content);
    UnitOpen how = seq(UnitStatus::Old, UnitForm::Unformatted);
    // Opening at the end makes the last four bytes the closing mark that the backspace reads. In
    // the first case it claims 50 bytes where only 2 precede it. In the second, 4 data bytes would
    // put the opening mark one byte before the start of the file.
    how.append = true;
    ASSERT_EQ(unit_open(20, path("bad.bin"), how), kIoOk);
    EXPECT_EQ(unit_backspace(20), kIoBadStructure) << content.size();
  }
}

TEST_F(UnitsSequential, BackspaceStepsOverOneLine) {
  std::string p = path("b.txt");
  ASSERT_EQ(unit_open(20, p, seq(UnitStatus::New)), kIoOk);
  for (std::string_view line : {"one", "", "three"}) EXPECT_EQ(unit_write_line(20, line), kIoOk);
  EXPECT_EQ(unit_backspace(20), kIoOk);
  EXPECT_EQ(unit_backspace(20), kIoOk);
  // Two backspaces passed "three" and the empty line, so "two" is written behind "one". An empty
  // line counts as a line of its own when stepping back.
  EXPECT_EQ(unit_write_line(20, "two"), kIoOk);
  ASSERT_EQ(unit_close(20), kIoOk);
  EXPECT_EQ(slurp(p), "one\ntwo\n");

  ASSERT_EQ(unit_open(20, p, seq(UnitStatus::Old)), kIoOk);
  std::string line;
  ASSERT_EQ(unit_read_line(20, line, 4096), kIoOk);
  EXPECT_EQ(unit_backspace(20), kIoOk);
  ASSERT_EQ(unit_read_line(20, line, 4096), kIoOk);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(unit_backspace(21), kIoNotOpen);
}

}  // namespace
