/*
 * Opens, copies, renames and closes real files in a temporary folder and compares status codes,
 * unit state and the resulting bytes. Files are reached by unit number: a test opens a number,
 * works on it through the unit_ calls, and then reads the file back by path. Open units, settings
 * and stored unit numbers live outside the fixture, so it resets them before and after its tests.
 * Status arguments are outputs, often preloaded with a value the call should not return, so that
 * an untouched argument shows up.
 */
#include "support/files.h"

#include "platform/osfacts.h"
#include "support/settings.h"
#include "support/units.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace korval;

namespace {

using testkit::lines_of;
using testkit::slurp;
using testkit::spill;

// Each test gets a fresh folder (the prefix of every file name) and the start state.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    close_all_units();
    reset_files();
    reset_settings();
  }
  // Runs while tmp_ still exists, because members are destroyed after TearDown; any unit a failed
  // ASSERT left open is closed before the folder object goes.
  void TearDown() override {
    close_all_units();
    reset_files();
    reset_settings();
  }
  // Adds no separator, so dir_ has to end in one. The same dir_ goes to the routines as their
  // prefix argument.
  std::string path(std::string_view name) const { return dir_ + std::string(name); }
  bool exists(std::string_view name) const { return std::filesystem::exists(path(name)); }

  testkit::TempDir tmp_{"files"};
  // Must stay below tmp_: members are initialised in order of declaration, and this one reads
  // tmp_.
  std::string dir_ = tmp_.prefix();
};

using FilesNew = FilesTest;
using FilesOpen = FilesTest;
using FilesDirect = FilesTest;
using FilesLog = FilesTest;
using FilesRoutines = FilesTest;

// Each part loses its trailing blanks and nuls before joining, and the result is padded or cut to
// the field's width. "PREFIX/", "NAME" and ".EXT" make 15 characters; in a field of 9 only
// "PREFIX/NA" remains.
TEST(FilesName, Filnam) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view prefix, name, extension;
    std::size_t width;
    std::string_view result;
  } cases[] = {
      {"C:\\DATA\\", "MODEL", ".MOD", 20, "C:\\DATA\\MODEL.MOD   "},
      {"   ", "MODEL", "    ", 8, "MODEL   "},
      {"", " MODEL  ", ".JNL", 12, " MODEL.JNL  "},  // leading blanks stay
      {"AB  ", "CD\0"sv, "EF  ", 6, "ABCDEF"},
      {"PREFIX/", "NAME", ".EXT", 9, "PREFIX/NA"},
      {"A", "B", "C", 0, ""},
  };
  for (const auto& c : cases) {
    std::string result(c.width, '*');
    FILNAM(c.prefix, c.name, c.extension, result);
    EXPECT_EQ(result, c.result) << c.name;
  }
}

TEST_F(FilesNew, ExistingFileIsMovedToBak) {
  int st = -7;
  OPNUNI(14, dir_, "X", ".LIS", "NEW", "FORMATTED", st);
  ASSERT_EQ(st, 0);
  EXPECT_FALSE(exists("X.LIS.bak"));
  unit_write_line(14, "first run");
  CLSUNT(14, st);

  spill(path("X.LIS.bak"), "older");
  OPNUNI(14, dir_, "X", ".LIS", "NEW", "FORMATTED", st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(slurp(path("X.LIS.bak")), "first run\n");  // the older .bak is replaced
  EXPECT_EQ(slurp(path("X.LIS")), "");
  CLSUNT(14, st);

  // OPNPRT takes NEW as PRINT, which moves the file aside in the same way.
  spill(path("X.LIS"), "listing");
  OPNPRT(14, dir_, "X", ".LIS", "NEW", st);
  ASSERT_EQ(st, 0);
  CLSPRT(14, st);
  EXPECT_EQ(slurp(path("X.LIS.bak")), "listing");
  EXPECT_EQ(slurp(path("X.LIS")), "");
}

// A folder stands where the backup has to go. The old file cannot be moved there, so each open
// must fail and leave "precious" as it was.
TEST_F(FilesNew, FailedBackupOpensNothing) {
  spill(path("X.LIS"), "precious");
  std::filesystem::create_directory(path("X.LIS.bak"));
  // With a file in it the folder can be neither removed as an empty one nor replaced by a rename.
  spill(path("X.LIS.bak/inside"), "");
  for (const char* status : {"NEW", "PRINT"}) {
    int st = 0;
    OPNUNI(14, dir_, "X", ".LIS", status, "FORMATTED", st);
    EXPECT_NE(st, 0) << status;
    EXPECT_FALSE(unit_is_open(14)) << status;
  }
  int st = 0;
  OPNDIR(12, dir_, "X", ".LIS", "NEW", 4, "UNFORMATTED", st);
  EXPECT_NE(st, 0);
  EXPECT_FALSE(unit_is_open(12));
  EXPECT_EQ(slurp(path("X.LIS")), "precious");
}

// A directory that bears the new file's name is neither moved aside nor replaced.
TEST_F(FilesNew, DirectoryOfTheSameNameStays) {
  std::filesystem::create_directory(path("KORVAL.MLG"));
  spill(path("KORVAL.MLG/inside"), "kept");
  int st = 0;
  OPNPRT(14, dir_, "KORVAL", ".MLG", "NEW", st);
  EXPECT_NE(st, 0);
  EXPECT_FALSE(unit_is_open(14));
  EXPECT_FALSE(exists("KORVAL.MLG.bak"));
  EXPECT_EQ(slurp(path("KORVAL.MLG/inside")), "kept");
}

// APPEND needs an existing file, UNKNOWN makes a missing one, and READ gives a unit that refuses
// writes. Words match exactly apart from trailing blanks: "APPEND  " passes, while lower case, a
// leading blank, a longer word and an empty one are refused.
TEST_F(FilesOpen, StatusWords) {
  int st = 0;
  OPNUNI(20, dir_, "missing", ".txt", "APPEND", "FORMATTED", st);
  EXPECT_EQ(st, kIoFileNotFound);
  EXPECT_FALSE(exists("missing.txt"));

  OPNUNI(20, dir_, "made", ".txt", "UNKNOWN", "FORMATTED", st);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(exists("made.txt"));

  spill(path("log.txt"), "old line\n");
  // Unit 20 is still connected to made.txt here, so this open also shows that a unit in use can be
  // connected to another file.
  OPNUNI(20, dir_, "log", ".txt", "APPEND  ", "FORMATTED", st);  // a padded field
  ASSERT_EQ(st, 0);
  unit_write_line(20, "new line");
  CLSUNT(20, st);
  EXPECT_EQ(slurp(path("log.txt")), "old line\nnew line\n");

  OPNSTA(20, dir_, "log", ".txt", "READ", "FORMATTED", st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(unit_write_line(20, "x"), kIoReadOnly);

  for (const char* word : {"OLDER", "old", " OLD", ""}) {
    st = 0;
    OPNUNI(21, dir_, "log", ".txt", word, "FORMATTED", st);
    EXPECT_EQ(st, kIoBadKeyword) << word;
    EXPECT_FALSE(unit_is_open(21)) << word;
  }

  // A name that does not fit a file name is refused, not opened cut.
  OPNUNI(21, dir_, std::string(300, 'N'), ".txt", "UNKNOWN", "FORMATTED", st);
  EXPECT_EQ(st, kIoBadFileName);
  EXPECT_FALSE(unit_is_open(21));
}

// The form word may end in "=" and a record length; without one the length reads 0. A suffix that
// is not a whole number above zero, or that runs to five digits, refuses the open.
TEST_F(FilesOpen, FormWordsAndRecordLength) {
  struct Case {
    const char* form;
    int status;
    UnitForm unit_form;
    long long length;
  } cases[] = {
      {"UNFORMATTED=4096", 0, UnitForm::Unformatted, 4096},
      {"IEEE-UNFORMATTED=1024", 0, UnitForm::Unformatted, 1024},
      {"FORMATTED=80", 0, UnitForm::Formatted, 80},
      {"FORMATTED", 0, UnitForm::Formatted, 0},
      {"UNFORMATTED=abcd", kIoBadKeyword, {}, 0},
      {"UNFORMATTED=", kIoBadKeyword, {}, 0},
      {"UNFORMATTED=0", kIoBadKeyword, {}, 0},
      {"UNFORMATTED=12.5", kIoBadKeyword, {}, 0},
      {"UNFORMATTED=1E30", kIoBadKeyword, {}, 0},
      {"UNFORMATTED=-1", kIoBadKeyword, {}, 0},
      {"UNFORMATTED=16384", kIoBadKeyword, {}, 0},  // would be cut to 1638
      {"BINARY", kIoBadKeyword, {}, 0},
  };
  for (const auto& c : cases) {
    int st = -7;
    OPNUNI(20, dir_, "f", ".bin", "UNKNOWN", c.form, st);
    EXPECT_EQ(st, c.status) << c.form;
    UnitInfo info;
    ASSERT_EQ(unit_inquire(20, info), c.status == 0) << c.form;
    if (c.status != 0) continue;
    EXPECT_EQ(info.access, UnitAccess::Sequential) << c.form;
    EXPECT_EQ(info.form, c.unit_form) << c.form;
    EXPECT_EQ(info.record_length, c.length) << c.form;
    // Without this close a later refused row could find unit 20 still connected and fail the
    // inquiry check.
    CLSUNT(20, st);
  }
}

// Records are written and read in mixed order to show that each is reached by its number. Record n
// begins at byte (n - 1) * 8, so writing 5 fixes the size at 40 bytes although 1 and 3 are never
// written.
TEST_F(FilesDirect, ModelFileRecords) {
  int st = -7;
  OPNDAF(12, dir_, "MODEL", ".MOD", "NEW", 2, st);
  ASSERT_EQ(st, 0);
  UnitInfo info;
  ASSERT_TRUE(unit_inquire(12, info));
  EXPECT_EQ(info.access, UnitAccess::Direct);
  EXPECT_EQ(info.record_length, 8);  // two words
  EXPECT_EQ(unit_write_record(12, 5, "55555555", 8), 0);
  EXPECT_EQ(unit_write_record(12, 2, "22222222", 8), 0);
  EXPECT_EQ(unit_write_record(12, 4, "44444444", 8), 0);
  CLSUNT(12, st);

  // An empty backup planted here means the size check of 40 further down passes only if NEW has
  // replaced it with the model.
  spill(path("MODEL.MOD.bak"), "");
  OPNDAF(12, dir_, "MODEL", ".MOD", "OLD", 2, st);
  ASSERT_EQ(st, 0);
  char buf[8];
  for (long long rec : {4, 2, 5}) {
    ASSERT_EQ(unit_read_record(12, rec, buf, 8), 0);
    EXPECT_EQ(std::string(buf, 8), std::string(8, static_cast<char>('0' + rec)));
  }
  EXPECT_EQ(unit_read_record(12, 6, buf, 8), kIoNoSuchRecord);
  CLSUNT(12, st);

  // NEW moves the model aside, as sequential opens do.
  OPNDAF(12, dir_, "MODEL", ".MOD", "NEW", 2, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(std::filesystem::file_size(path("MODEL.MOD.bak")), 40u);
  CLSUNT(12, st);

  // A formatted direct file counts its record length in characters.
  OPNDIR(13, dir_, "TEXT", ".DAT", "UNKNOWN", 10, "FORMATTED", st);
  ASSERT_EQ(st, 0);
  ASSERT_TRUE(unit_inquire(13, info));
  EXPECT_EQ(info.record_length, 10);

  for (auto [status, words, form] : {std::tuple{"READ", 2, "UNFORMATTED"},
                                     std::tuple{"OLD", 0, "UNFORMATTED"}, std::tuple{"OLD", 2, "TEXT"}}) {
    st = 0;
    OPNDIR(14, dir_, "MODEL", ".MOD", status, words, form, st);
    EXPECT_EQ(st, kIoBadKeyword) << status << words << form;
  }
}

TEST_F(FilesLog, OpeningAndClosingLines) {
  testkit::ScopedEnv clock;
  clock.set("KORVAL_TEST_FACTS", "clock=2014-12-13 10:20:30");
  int st = -7;
  OPNLOG(9, dir_, "MODEL", ".JNL", "NEW", st);
  ASSERT_EQ(st, 0);
  unit_write_line(9, "ASSEMBLY");
  // This argument works both ways. A nonzero value on entry asks for the closing lines, and on
  // return it holds the status, so it is set again before each CLSLOG.
  int word = -1;
  CLSLOG(9, word);
  EXPECT_EQ(word, 0);
  EXPECT_FALSE(unit_is_open(9));
  EXPECT_EQ(lines_of(path("MODEL.JNL")),
            (std::vector<std::string>{"%%", "%% OPENED DATE: 13-DEC-2014  10:20:30", "%%", "ASSEMBLY", "%%",
                                      "%% CLOSED DATE: 13-DEC-2014  10:20:30", "%%"}));

  // APPEND adds opening lines after the old text; OLD writes none; CLSLOG false writes nothing.
  OPNLOG(9, dir_, "MODEL", ".JNL", "APPEND", st);
  ASSERT_EQ(st, 0);
  word = 0;
  CLSLOG(9, word);
  EXPECT_EQ(word, 0);
  EXPECT_EQ(lines_of(path("MODEL.JNL")).size(), 10u);
  OPNLOG(8, dir_, "MODEL", ".JNL", "OLD", st);
  ASSERT_EQ(st, 0);
  word = 0;
  CLSLOG(8, word);
  EXPECT_EQ(lines_of(path("MODEL.JNL")).size(), 10u);
}

TEST_F(FilesLog, OpeningLineShapeOnTheRealClock) {
  testkit::ScopedEnv real;
  real.set("KORVAL_TEST_FACTS", "");
  int st = -7;
  OPNLOG(9, dir_, "RUN", ".JNL", "NEW", st);
  ASSERT_EQ(st, 0);
  // CLSUNT, unlike CLSLOG with a nonzero argument, adds no closing lines; that is why exactly
  // three lines are expected.
  CLSUNT(9, st);
  std::vector<std::string> lines = lines_of(path("RUN.JNL"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(
      std::regex_match(lines[1], std::regex(R"(%% OPENED DATE: \d\d-[A-Z]{3}-\d{4}  \d\d:\d\d:\d\d)")))
      << lines[1];
}

TEST_F(FilesLog, IdentificationLines) {
  testkit::ScopedEnv env;
  env.set("KORVAL_TEST_FACTS",
          "clock=2014-12-13 10:20:30;computer=PC17;user=tester;processor=586;os=Linux 6.1.0");
  env.unset("KORVAL_SETTINGS");
  int st = -7;
  OPNUNI(9, dir_, "A", ".JNL", "NEW", "FORMATTED", st);
  ASSERT_EQ(st, 0);
  // The trailing blanks of the version are dropped before the date follows, giving "7.5-01
  // 13-MAY-2014". With no installation set, that field shows a comma and the computer name.
  IDLOUT(9, "KORVAL", "7.5-01    ", "13-MAY-2014", st);
  EXPECT_EQ(st, 0);
  CLSUNT(9, st);
  // Lines 2 to 4 from their ninth column, upper case; the date line is left out.
  EXPECT_EQ(lines_of(path("A.JNL")), (std::vector<std::string>{
                                         "%% PROGRAM:  TAVEX KORVAL        VERSION:      7.5-01 13-MAY-2014",
                                         "%% COMPUTER: 586 LINUX 6.1.0     INSTALLATION: , PC17",
                                         "%% USER:     TESTER              ACCOUNT:",
                                         "%%",
                                     }));

  IDLOUT(9, "KORVAL", "7.5-01", "13-MAY-2014", st);  // the unit is closed now
  EXPECT_EQ(st, kIoNotOpen);
}

// Unit -1 stands for no unit: CLSOPT then returns without setting the status, so 77 survives.
TEST_F(FilesRoutines, CloseOptional) {
  int st = 77;
  CLSOPT(-1, st);
  EXPECT_EQ(st, 77);
  OPNUNI(20, dir_, "a", ".txt", "UNKNOWN", "FORMATTED", st);
  ASSERT_EQ(st, 0);
  st = 77;
  CLSOPT(20, st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(unit_is_open(20));
}

// PRTFIL copies a text file to a print unit, using the second unit for reading and closing it
// afterwards. Each line gets a blank first column and exactly 80 characters: the 12 of "Hello,
// world" gain 68 blanks, and 85 x's lose five. A missing file prints nothing.
TEST_F(FilesRoutines, CopyIntoPrintFile) {
  int st = -7;
  OPNPRT(14, dir_, "P", ".LIS", "NEW", st);
  ASSERT_EQ(st, 0);
  PRTFIL(14, 30, dir_, "NOTICE", ".MSG");  // no such file
  EXPECT_FALSE(unit_is_open(30));

  spill(path("NOTICE.MSG"), "Hello, world\n" + std::string(85, 'x') + "\n");
  PRTFIL(14, 30, dir_, "NOTICE", ".MSG");
  EXPECT_FALSE(unit_is_open(30));
  spill(path("upper.set"), "LETTER-CASE UPPER\n");
  ASSERT_GT(load_settings_file(path("upper.set")), 0);
  ASSERT_TRUE(LETCAS());
  PRTFIL(14, 30, dir_, "NOTICE", ".MSG");
  CLSPRT(14, st);
  std::vector<std::string> expected = {
      " " + std::string("Hello, world").append(68, ' '), " " + std::string(80, 'x'),
      " " + std::string("HELLO, WORLD").append(68, ' '), " " + std::string(80, 'X')};
  EXPECT_EQ(lines_of(path("P.LIS")), expected);
}

TEST_F(FilesRoutines, Renfil) {
  spill(path("old"), "new content");
  spill(path("target"), "old content");
  spill(path("plain"), "");
  std::filesystem::create_directory(path("folder"));
  int st = 9;
  RENFIL(path("old") + "   ", path("target"), st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(exists("old"));
  EXPECT_EQ(slurp(path("target")), "new content");

  struct Case {
    std::string from, to;
    int status;
  } cases[] = {
      {path("missing"), path("other"), 1},
      {path("plain/inside"), path("other"), -1},  // existence cannot be checked: "plain" is no folder
      {path(std::string(256, 'a')), path("other"), -2},
      {path("target"), path(std::string(256, 'b')), -2},
      {path("target"), path("nowhere/other"), -1},
      {path("folder"), path("target"), -1},  // a failed rename leaves the target alone
  };
  // Status 1 means the source is missing, -2 a name too long, and -1 a check or rename that
  // failed. The preset 9 belongs to none of them.
  for (const auto& c : cases) {
    st = 9;
    RENFIL(c.from, c.to, st);
    EXPECT_EQ(st, c.status) << c.from.substr(dir_.size()) << " -> " << c.to.substr(dir_.size());
  }
  EXPECT_EQ(slurp(path("target")), "new content");
  EXPECT_FALSE(exists("other"));
}

// Code 1 stores the two numbers and code 2 fetches them, starting from 5 and 6. Code 3 does
// neither: a keeps its -1, and the next fetch still gives 8 and 17.
TEST_F(FilesRoutines, UnitStore) {
  int in = 0, out = 0;
  IOUNIT(2, in, out);
  EXPECT_EQ(in, 5);
  EXPECT_EQ(out, 6);
  in = 8;
  out = 17;
  IOUNIT(1, in, out);
  int a = -1, b = -1;
  IOUNIT(3, a, b);
  EXPECT_EQ(a, -1);
  IOUNIT(2, a, b);
  EXPECT_EQ(a, 8);
  EXPECT_EQ(b, 17);
}

// Unit 6 is a standard unit. OPNPRT turns it towards a file, and CLSPRT gives it back, so
// afterwards it is still connected and marked standard instead of closed.
TEST_F(FilesRoutines, PrintFileOnTheOutputUnit) {
  int st = -7;
  OPNPRT(6, dir_, "KORVAL", ".MLG", "NEW", st);
  ASSERT_EQ(st, 0);
  unit_write_line(6, " MESSAGE");
  CLSPRT(6, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(slurp(path("KORVAL.MLG")), " MESSAGE\n");
  UnitInfo info;
  ASSERT_TRUE(unit_inquire(6, info));
  EXPECT_TRUE(info.standard);
}

}  // namespace
