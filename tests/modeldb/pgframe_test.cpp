// The put/get frame: a new model file's main directory, administration and
// root of the tree of instances; the check of an existing file; the global
// values kept in the administration record; the version record.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "tests/modeldb/pgfixture.h"
#include "tests/testkit/testkit.h"

using namespace korval;
using namespace korval::pgtest;

namespace {

// value right-justified in width columns.
std::string right(long long value, std::size_t width) {
  // A value wider than the column is returned whole, since the test on the width keeps the
  // unsigned subtraction from wrapping. For example, right(830902, 9) is three blanks and the six
  // digits.
  std::string text = std::to_string(value);
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// The words of the only instance of a main-directory type.
std::vector<std::int32_t> only_record(int type) {
  int count = 0;
  ANTDAT(type, count);
  EXPECT_EQ(count, 1) << type;
  int a = 0, n = 0;
  BUFDAT(type, GPTNXT(type, 1), a, n);
  // A negative length would become a huge size in the cast, so it is raised to 0 first; an empty
  // record then gives an empty vector and the read is skipped.
  std::vector<std::int32_t> words(static_cast<std::size_t>(std::max(n, 0)));
  if (n > 0) GEINAR(a, 0, n, words, n);
  return words;
}

class PutGetFrame : public PutGet {};

TEST_F(PutGetFrame, NewFileHoldsTheMainDirectoryAdministrationAndRoot) {
  ASSERT_EQ(open_model(true), 0);
  EXPECT_EQ(name_, "QZ5820              ");
  EXPECT_EQ(number_, kProgramNumber);

  struct Declared {
    int type, keys;
  } declared[] = {{TYPSEL, 1}, {TYPASU, 1}, {TYPADM, 0}, {TYPAUX, 1}};
  for (const Declared& d : declared) {
    // The outputs that are checked start at the opposite of the expected answer, so one that
    // INFTYP leaves untouched fails the test.
    int not_found = -1, keys = -1, zero = -1;
    bool length = false, pointer = false, links = true, flag4 = true;
    INFTYP(d.type, not_found, length, pointer, links, flag4, keys, zero);
    ASSERT_EQ(not_found, 0) << d.type;
    EXPECT_TRUE(length && pointer && !links && !flag4) << d.type;
    EXPECT_EQ(keys, d.keys) << d.type;
  }

  std::vector<std::int32_t> adm = only_record(TYPADM);
  // Counted from 0, the integer values take words 10 to 109 and the real values words 111 to 210,
  // which fits in 212 words. Words 8 and 9 hold the two value counts of 100 that start_putget
  // gives to INIMDB.
  ASSERT_EQ(adm.size(), 212u);
  EXPECT_EQ(adm[0], kModelFileStamp);
  EXPECT_EQ(adm[1], kProgramNumber);
  EXPECT_EQ(adm[8], 100);
  EXPECT_EQ(adm[9], 100);
  int a = 0, n = 0;
  BUFDAT(TYPADM, GPTNXT(TYPADM, 1), a, n);
  std::string code(20, '#');
  GECHVA(a, 2, n, code, 20);
  EXPECT_EQ(code, "QZ5820              ");

  std::vector<std::int32_t> root = only_record(TYPASU);
  // The length is 9 integer words for the head and 12 reals for the matrix, which starts at word
  // 9.
  ASSERT_EQ(root.size(), 21u);
  std::vector<std::int32_t> head(root.begin(), root.begin() + 9);
  EXPECT_EQ(head, (std::vector<std::int32_t>{IPNONE, IPNONE, IPNONE, 0, 1, 0, 1, 0, 0}));
  std::array<float, 12> matrix{};
  BUFDAT(TYPASU, GPTNXT(TYPASU, 1), a, n);
  GEREAR(a, 9, n, matrix, 12);
  // The 3 by 3 unit matrix comes first and the three zeros follow as a block; they are not
  // interleaved as a fourth column.
  EXPECT_EQ(matrix, (std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  int key = -1;
  GVAKEY(TYPASU, GPTNXT(TYPASU, 1), 1, key);
  EXPECT_EQ(key, 0);

  // Record 1, the administration's data record, the tree's data and key-list records.
  SAVFIL();
  // Four records in 262144 bytes make 65536 bytes each. A further record written at creation would
  // change this size.
  EXPECT_EQ(std::filesystem::file_size(path()), 262144u);
}

TEST_F(PutGetFrame, OldFileReturnsTheCreatingProgramCutOrPadded) {
  // The file is made by another program, so that the name and number come from the file.
  INIMDB("GANDOR", 123, 100, 100, 1, 1, 4);
  ASSERT_EQ(open_model(true, 10), 0);
  EXPECT_EQ(name_, "GANDOR    ");
  EXPECT_EQ(number_, 123);
  SAVFIL();
  struct Case {
    int width;
    const char* name;
  } cases[] = {{20, "GANDOR              "}, {10, "GANDOR    "}, {3, "GAN"}};
  for (const Case& c : cases) {
    // reopen starts the program again as QZ5820 with number 70401, so GANDOR and 123 can then only
    // come from the file. It also closes the file of the pass before, which is why the loop has no
    // close of its own.
    ASSERT_EQ(reopen(c.width), 0) << c.width;
    EXPECT_EQ(name_, c.name);
    EXPECT_EQ(number_, 123);
  }
}

TEST_F(PutGetFrame, FileWithoutValidAdministrationReturnsMinus2000AfterTheMessage) {
  struct Case {
    const char* what;
    int stamp;  // the stamp the message reports
  } cases[] = {{"other stamp", 830902}, {"record deleted", 0}, {"no administration type", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds its own file. Removing a path that does not exist is no error, so the first
    // pass needs no special case.
    std::filesystem::remove(path());
    std::string what = c.what;
    if (what == "no administration type") {
      // Built without NPGFIL, the file gets a main directory from NEWDIR but no type declared in
      // it, so there is no TYPADM to look up.
      int iostat = -1, status = -1;
      OPNDAF(kUnit, dir_.prefix(), "MODEL", ".MOD", "NEW", kRecordWords, iostat);
      ASSERT_EQ(iostat, 0);
      NITFIL(kUnit, -1, status);
      ASSERT_EQ(NEWDIR(kUnit, -1, 1, status), 1);
    } else {
      ASSERT_EQ(open_model(true), 0);
      int record = GPTNXT(TYPADM, 1);
      if (what == "record deleted") {
        // The type stays declared and only its record goes, so the check meets a known type with
        // no instance. The message then reports stamp 0, as it does when the type itself is
        // missing.
        DELDAT(TYPADM, record);
      } else {
        int a = 0, n = 0;
        BUFDAT(TYPADM, record, a, n);
        // Word 0 is the stamp. Only that word changes, so the rest of the administration is intact
        // when the file is refused.
        PUINVA(a, 0, n, c.stamp);
      }
    }
    SAVFIL();
    ASSERT_EQ(reopen(), -2000);
    EXPECT_TRUE(was_issued("**** VERSION OF MODEL FILE TOO OLD = " + right(c.stamp, 9)));
    // After a refusal only the unit is closed, without CLSFIL, and the next case carries on in the
    // same program.
    close();
  }
}

TEST_F(PutGetFrame, FileThatIsNoModelFileReturnsItsStatusWithoutStopping) {
  struct Case {
    const char* what;
    std::string content;
    int status;
    const char* message;
  } cases[] = {
      {"full record of text", std::string(kRecordBytes, 'K'), -4, "**** ERROR IN DIRECTORY-IDENTIFICATOR."},
      {"short file", std::string(100, 'K'), -29, "**** FAILURE TO READ MODEL-FILE."},
      {"empty file", std::string(), -29, "**** FAILURE TO READ MODEL-FILE."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::spill(path(), c.content);
    // Two cases expect the same text, so a message left from the case before would satisfy the
    // check.
    issued().clear();
    // A full record of text can be read and fails on the directory identification (-4), while 100
    // bytes or none already fail in the read (-29).
    EXPECT_EQ(open_model(false), c.status);
    EXPECT_TRUE(was_issued(c.message));
    close();
    // The model open asks again; another answer works.
    EXPECT_EQ(open_model(true), 0);
    CLSFIL(kUnit, -1);
    close();
  }
}

TEST_F(PutGetFrame, RefusedFileLeavesNoRecordsForTheNextFileOnTheUnit) {
  // A good model in OTHER.MOD; MODEL.MOD is refused after record 1 was read as a directory.
  new_model();
  CLSFIL(kUnit, -1);
  close();
  std::filesystem::copy_file(path(), dir_.file("OTHER.MOD"));
  struct Case {
    const char* what;
    int status;
  } cases[] = {{"other stamp", -2000}, {"deleted main directory", -38}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // copy_file without options fails when its target exists, so the MODEL.MOD of new_model or of
    // the pass before must go first.
    std::filesystem::remove(path());
    start_program();
    if (c.status == -2000) {
      std::filesystem::copy_file(dir_.file("OTHER.MOD"), path());
      ASSERT_EQ(open_model(false), 0);
      int a = 0, n = 0;
      BUFDAT(TYPADM, GPTNXT(TYPADM, 1), a, n);
      PUINVA(a, 0, n, 1);
    } else {
      // NITFIL without a NEWDIR after it leaves a file with no main directory to open, which
      // NPGFIL answers with -38.
      open("NEW");
      int status = -99;
      NITFIL(kUnit, -1, status);
      ASSERT_EQ(status, 0);
    }
    CLSFIL(kUnit, -1);
    close();
    start_program();
    EXPECT_EQ(open_model(false), c.status);
    close();
    // The model open asks again and gets the good file on the same unit.
    int iostat = -1, status = -99;
    // No start_program comes between the refusal and this open, because a fresh program would hide
    // records left behind. In the first case a leftover administration record would still carry
    // stamp 1 and be refused again.
    OPNDAF(kUnit, dir_.prefix(), "OTHER", ".MOD", "OLD", kRecordWords, iostat);
    ASSERT_EQ(iostat, 0);
    NPGFIL(kUnit, kHandle, false, name_, number_, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(name_, "QZ5820              ");
    CLSFIL(kUnit, -1);
    close();
  }
}

TEST_F(PutGetFrame, GlobalValuesSurviveSaveAndReopenAndIndexZeroSkips) {
  new_model();
  int status = -99;
  // With a superelement current, the administration record lies in another directory than the
  // current one, so PDBVDT has to reach the main directory and come back.
  NEWSEL(5, 0, status);
  ASSERT_EQ(status, 0);
  CURSEL(5, 0, status);
  struct Case {
    int ix_integer;
    std::int32_t integer;
    int ix_real;
    float real;
  } cases[] = {{1, 11, 1, 1.5F}, {100, -7, 100, -2.25e6F}, {0, 99, 37, 3.75F}, {55, 12345678, -1, 9.5F}};
  for (const Case& c : cases) {
    PDBVDT(c.integer, c.ix_integer, c.real, c.ix_real, status);
    EXPECT_EQ(status, 0);
  }
  // The superelement stays current.
  int type = 0, index = 0, not_found = -1, keys = 0, zero = 0;
  bool f1 = false, f2 = false, f3 = false, f4 = false;
  WHCSEL(type, index, status);
  EXPECT_EQ(type, 5);
  INFTYP(10, not_found, f1, f2, f3, f4, keys, zero);
  EXPECT_EQ(not_found, 0);

  SAVFIL();
  ASSERT_EQ(reopen(), 0);
  std::array<std::int32_t, 101> integers{};
  std::array<float, 101> reals{};
  for (const Case& c : cases) {
    // Skipped halves are not entered here, so the 99 given with index 0 and the 9.5 given with
    // index -1 must not turn up at any index. Every index that was never written is expected to be
    // 0.
    if (c.ix_integer > 0) integers[static_cast<std::size_t>(c.ix_integer)] = c.integer;
    if (c.ix_real > 0) reals[static_cast<std::size_t>(c.ix_real)] = c.real;
  }
  for (int ix = 1; ix <= 100; ++ix) {
    std::int32_t integer = -1;
    float real = -1;
    GDBVDT(integer, ix, real, ix, status);
    EXPECT_EQ(integer, integers[static_cast<std::size_t>(ix)]) << ix;
    EXPECT_EQ(real, reals[static_cast<std::size_t>(ix)]) << ix;
  }
  // In the record: integer value i at word 9 + i, real value i at word 110 + i.
  int a = 0, n = 0;
  BUFDAT(TYPADM, GPTNXT(TYPADM, 1), a, n);
  for (const Case& c : cases) {
    std::int32_t word = 0;
    float real_word = 0;
    // Integer 100 is at word 109 and real 100 at word 210. For a skipped half the word keeps its 0
    // and nothing is read.
    if (c.ix_integer > 0) GEINVA(a, 9 + c.ix_integer, n, word);
    if (c.ix_real > 0) GEREVA(a, 110 + c.ix_real, n, real_word);
    EXPECT_EQ(word, c.ix_integer > 0 ? c.integer : 0);
    EXPECT_EQ(real_word, c.ix_real > 0 ? c.real : 0.0F);
  }
  // A skipped half leaves its argument alone.
  std::int32_t integer = -5;
  float real = -5;
  GDBVDT(integer, 0, real, 1, status);
  EXPECT_EQ(integer, -5);
  EXPECT_EQ(real, 1.5F);
  // A negative index skips just as 0 does, so the real still holds the 1.5 fetched by the call
  // before.
  GDBVDT(integer, 1, real, -2, status);
  EXPECT_EQ(integer, 11);
  EXPECT_EQ(real, 1.5F);
}

TEST_F(PutGetFrame, IndexAboveTheStoredCountStops) {
  new_model();
  struct Case {
    bool put;
    int ix_integer, ix_real;
    const char* pattern;
  } cases[] = {
      {false, 101, 1, "ROUTINE: GDBVDT \\*+\n +ILLEGAL VALUE OF IXIARR = +101"},
      {false, 1, 101, "ROUTINE: GDBVDT \\*+\n +ILLEGAL VALUE OF IXRARR = +101"},
      {true, 101, 0, "ROUTINE: PDBVDT \\*+\n +ILLEGAL VALUE OF IXIARR = +101"},
      {true, 0, 101, "ROUTINE: PDBVDT \\*+\n +ILLEGAL VALUE OF IXRARR = +101"},
  };
  // A stop ends the process, so EXPECT_EXIT runs each call in a child process and the loop goes
  // on. The other index of each case is valid or 0, which leaves 101, one above the count, as the
  // only cause.
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          std::int32_t integer = 0;
          float real = 0;
          int status = 0;
          if (c.put)
            PDBVDT(integer, c.ix_integer, real, c.ix_real, status);
          else
            GDBVDT(integer, c.ix_integer, real, c.ix_real, status);
        },
        ::testing::ExitedWithCode(1), c.pattern);
  }
}

// Value counts of a damaged administration record (word 8 integers, word 9 reals) that its length
// cannot hold stop every access, so that none lands on another value or outside the record.
TEST_F(PutGetFrame, DamagedValueCountsStop) {
  new_model();
  struct Case {
    // With a count of 150, index 120 passes a check against the count alone, yet its word 9 + 120
    // = 129 is that of real 19. INT_MAX added to any other positive length overflows an int, so
    // the size check has to withstand that too.
    int count_word;
    std::int32_t count;
    bool put;
    int ix_integer, ix_real;
    const char* pattern;
  } cases[] = {
      {8, 150, true, 120, 0, "ROUTINE: PDBVDT .*ILLEGAL SIZE OF DATA INSTANCE, NSIZE = +212"},
      {8, -50, true, 0, 100, "ROUTINE: PDBVDT .*ILLEGAL SIZE OF DATA INSTANCE"},
      {8, INT_MAX, false, 0, 1, "ROUTINE: GDBVDT .*ILLEGAL SIZE OF DATA INSTANCE"},
      {9, INT_MAX, false, 0, INT_MAX, "ROUTINE: GDBVDT .*ILLEGAL SIZE OF DATA INSTANCE"},
  };
  // The damage is done inside the statement that EXPECT_EXIT runs, thus in the child process, and
  // each case starts from the intact record of the parent.
  auto damage_and_access = [](const Case& c) {
    int a = 0, n = 0;
    BUFDAT(TYPADM, GPTNXT(TYPADM, 1), a, n);
    PUINVA(a, c.count_word, n, c.count);
    std::int32_t integer = 0;
    float real = 0;
    int status = 0;
    if (c.put)
      PDBVDT(integer, c.ix_integer, real, c.ix_real, status);
    else
      GDBVDT(integer, c.ix_integer, real, c.ix_real, status);
  };
  for (const Case& c : cases) EXPECT_EXIT(fstest::must_stop([&] { damage_and_access(c); }), ::testing::ExitedWithCode(1), c.pattern);
}

TEST_F(PutGetFrame, VersionRecord) {
  // Each string has the full width of its field and is filled with '#', so a field that is not
  // padded with blanks to its end shows up in the comparison.
  std::string p(20, '#'), d(255, '#'), v(20, '#'), f4(20, '#'), f5(100, '#'), date(20, '#');
  VRSHRP(p, d, v, f4, f5, date);
  EXPECT_EQ(p, fixtext::pad("HARPEN", 20));
  EXPECT_EQ(d, fixtext::pad("TAVEX PUT/GET library", 255));
  EXPECT_EQ(v, fixtext::pad("7.4-02", 20));
  // These two fields are expected to be blank over their whole width, not left as they were passed
  // in.
  EXPECT_EQ(f4, std::string(20, ' '));
  EXPECT_EQ(f5, std::string(100, ' '));
  EXPECT_EQ(date, fixtext::pad("13-MAY-2014", 20));
}

}  // namespace
