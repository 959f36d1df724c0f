/*
 * Checks the utility routines for status texts, dates, text, column fields, sorting, timing and
 * program stop, mostly by tables of inputs with their exact results. Output fields start filled
 * with '#' or '.', so a column that a routine touches or leaves alone by mistake shows up. The
 * wind-up flag and the timing entries outlive a single call, so their tests begin with
 * reset_utility. Timing reports go out through a numbered unit and are read back after it is
 * closed. The routines that end the program run in gtest exit tests, and their output file is
 * examined afterwards.
 */
#include "support/utility.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/osfacts.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/units.h"
#include "tests/testkit/testkit.h"

using namespace korval;
namespace fs = std::filesystem;

namespace {

using testkit::lines_of;

}  // namespace

TEST(UtilityIoStatus, KnownEntriesAndFallback) {
  // A known status is written in six columns, a colon and its text, cut to the field. An unknown
  // one, 0 included, gets the general message of 29 characters, a blank and six columns for the
  // number: 36 in all. At width 35 the number is left out whole, and 1234567 becomes stars.
  struct Case {
    int status;
    std::size_t width;
    std::string expect;
  } cases[] = {
      {29, 72, "    29:FILE NOT FOUND"},
      {27, 72, "    27:TOO MANY RECORDS IN I/O STATEMEMT"},
      {48, 72, "    48:INVALID ARGUMENT TO FORTRAN RUN-TIME LIBRARY"},
      {616, 72, "   616:INVALID NUMBER IN INPUT"},
      {29, 10, "    29:FIL"},
      {58, 40, "OPERATING SYSTEM MESSAGE NO.:     58"},
      {-3, 36, "OPERATING SYSTEM MESSAGE NO.:     -3"},
      {1234567, 36, "OPERATING SYSTEM MESSAGE NO.: ******"},
      {58, 35, "OPERATING SYSTEM MESSAGE NO.:"},
      {0, 80, "OPERATING SYSTEM MESSAGE NO.:      0"},
  };
  for (const Case& c : cases) {
    std::string field(c.width, '#');
    IOSTXT(c.status, field);
    // The padding covers trailing blanks, so the '#' filling must be gone from the whole field.
    EXPECT_EQ(field, fixtext::pad(c.expect, c.width)) << c.status;
  }
}

TEST(UtilityDates, ConvertsBetweenForms) {
  // The shape of the input and the width of the field together choose the conversion:
  // "13-DEC-2014" into 8 columns gives "20141213". Text behind a complete date is ignored. Where
  // no conversion applies, the field must keep its '#' characters.
  struct Case {
    const char* date;
    std::size_t width;
    const char* expect;  // the result field afterwards, started as '#'
  } cases[] = {
      {"20141213", 11, "13-DEC-2014"}, {"20141213 and more", 12, "13-DEC-2014 "},
      {"13-DEC-2014", 8, "20141213"},  {"141213", 9, "13-DEC-14"},
      {"03-JAN-14", 6, "140103"},      {" 3-JAN-14", 6, "140103"},      // a blank first day digit becomes 0
      {"20141213", 10, "##########"},                                   // result field too short
      {"13-DEC-2014", 7, "#######"},   {"2014121", 11, "###########"},  // no such form
      {"20141313", 11, "###########"},                                  // no month 13
      {"03-Jan-14", 6, "######"},                                       // month names are upper case
      {"", 11, "###########"},
  };
  for (const Case& c : cases) {
    std::string field(c.width, '#');
    DATCNV(c.date, field);
    EXPECT_EQ(field, c.expect) << '"' << c.date << '"';
  }
}

TEST(UtilityDates, TodayFromTheClock) {
  testkit::ScopedEnv clock;
  // Fixes the clock, so that the expected texts can be written out. It must be set before the
  // routines ask for the time.
  clock.set("KORVAL_TEST_FACTS", "clock=2014-03-07 09:05:01");
  // The widths are chosen around the 11 characters of a date and the 8 of a time. A field that is
  // too short treats them differently: the date is left out whole, the time is cut to "09:05".
  std::string date(13, '#'), time(8, '#'), short_date(10, '#'), short_time(5, '#');
  DATTXT(date);
  TIMTXT(time);
  DATTXT(short_date);
  TIMTXT(short_time);
  EXPECT_EQ(date, "07-MAR-2014  ");
  EXPECT_EQ(time, "09:05:01");
  EXPECT_EQ(short_date, "          ");  // blanked, too short for the date
  EXPECT_EQ(short_time, "09:05");
}

TEST(UtilityText, CaseRoutines) {
  // The byte E9 lies outside ASCII and must pass through unchanged.
  std::string t = "abz AZ-\xe9q1";
  UPCASE(t);
  EXPECT_EQ(t, "ABZ AZ-\xe9Q1");
  EXPECT_EQ(UPCHAR('q'), 'Q');
  // In ASCII '{' comes directly after 'z', so this tests the upper edge of the letter range.
  EXPECT_EQ(UPCHAR('{'), '{');

  // The first character of each blank-separated word is kept and the rest lowered; a hyphen starts
  // no new word, so "A-B C" becomes "A-b C". "The NODE" stays as it is, since it already holds
  // lower-case letters.
  struct Case {
    const char* text;
    const char* expect;
  } caps[] = {
      {"THE NODE", "The Node"}, {"The NODE", "The NODE"}, {"A-B C", "A-b C"},
      {" X  YZ", " X  Yz"},     {"123ABC", "123abc"},     {"", ""},
  };
  for (const Case& c : caps) {
    std::string s = c.text;
    CAPWRD(s);
    EXPECT_EQ(s, c.expect) << c.text;
  }
}

TEST(UtilityText, FirstWordsAndLengths) {
  // Only the first word counts, without regard to case or leading blanks, and an all-blank text
  // equals an empty one.
  struct Case {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"  plot  x", "PLOT", true},
      {"PLOT", "PLOTS", false},
      {"", "   ", true},
      {"A", "", false},
      {"Abc def", "aBC   xyz", true},
      {std::string(150, ' ') + "X", "", true},  // only 150 characters are read
      {std::string(149, ' ') + "X", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CMPWRD(c.a, c.b), c.equal) << '"' << c.a << "\" \"" << c.b << '"';

  // Zero bytes count as blanks at the end of a text, and here the length is 2. The explicit size
  // is needed because a plain literal would end at the zero byte.
  EXPECT_EQ(LENTRM(std::string("AB \0 ", 5)), 2);
  EXPECT_EQ(LENTRM(""), 0);
  EXPECT_EQ(LENTRM("  A"), 3);
  // Positions count from 1, and -1 means that there is nothing but blanks and zero bytes.
  EXPECT_EQ(NBLPOS(std::string(" \0X ", 4)), 3);
  EXPECT_EQ(NBLPOS("A"), 1);
  EXPECT_EQ(NBLPOS(std::string(" \0 ", 3)), -1);
  EXPECT_EQ(NBLPOS(""), -1);
}

TEST(UtilityFields, IntegerIntoColumns) {
  // Columns count from 1 and include both ends. The number is set to the right, or the columns are
  // starred if it does not fit. INT_MIN needs exactly the 11 columns it gets.
  struct Case {
    int first, last, value;
    const char* expect;
  } cases[] = {
      {1, 3, 12345, "***........."}, {1, 3, -7, " -7........."},
      {5, 5, 0, "....0......."},     {1, 11, INT_MIN, "-2147483648."},
      {3, 12, 42, "..        42"},   {11, 14, 42, "..........**"},  // columns reach outside the text
      {4, 3, 42, "............"},                                   // no columns
  };
  for (const Case& c : cases) {
    std::string text(12, '.');
    INTFLD(text, c.first, c.last, c.value);
    EXPECT_EQ(text, c.expect) << c.first << "-" << c.last << " " << c.value;
  }
  std::string wide(120, '.');
  INTFLD(wide, 1, 100, 1);  // wider than 99
  EXPECT_EQ(wide, std::string(100, '*') + std::string(20, '.'));
  INTFLD(wide, 1, 99, 1);
  // Column 100 still holds the star from the call before; this one writes 98 blanks and the digit.
  EXPECT_EQ(wide, std::string(98, ' ') + "1*" + std::string(20, '.'));
}

TEST(UtilityFields, RealIntoColumns) {
  // For the value 12345.678 with form E in 10 columns, 6 decimals do not fit, so 10 - 7 = 3 are
  // used and the result is " 1.235E+04". In 6 columns the same rule would give -1 decimals, so the
  // stars stay.
  struct Case {
    int first, last;
    char form;
    int decimals;
    double value;
    const char* expect;
  } cases[] = {
      {3, 10, 'F', 3, 3.14159, "..   3.142.."},   {1, 8, 'f', 3, 3.14159, "   3.142...."},
      {1, 6, 'F', 2, 123456.0, "******......"},   {1, 12, 'E', 5, 12345.678, " 1.23457E+04"},
      {1, 12, 'D', 5, 12345.678, " 1.23457D+04"}, {1, 12, 'G', 5, 12345.678, "  12346.    "},
      {1, 10, 'E', 6, 12345.678, " 1.235E+04.."},  // starred, written again with w-7 decimals
      {1, 6, 'E', 2, -1.5e-30, "******......"},    // too narrow to write again
      {10, 14, 'F', 1, 1.0, ".........***"},      {1, 8, 'F', -1, 1.0, "********...."},
  };
  for (const Case& c : cases) {
    std::string text(12, '.');
    REAFLD(text, c.first, c.last, c.form, c.decimals, c.value);
    EXPECT_EQ(text, c.expect) << c.first << "-" << c.last << " " << c.form << c.decimals << " " << c.value;
  }
}

namespace {

// The insertion sort as the rule states it: an element moves left past
// neighbours that are greater (ascending) or smaller (descending) and stops at an equal one.
void reference_sort(std::vector<int>& keys, std::vector<int>& companion, bool ascending) {
  for (std::size_t i = 1; i < keys.size(); ++i) {
    // Both values are held aside, because the shifting below overwrites their places.
    int k = keys[i], c = companion[i];
    std::size_t j = i;
    while (j > 0 && (ascending ? keys[j - 1] > k : keys[j - 1] < k)) {
      keys[j] = keys[j - 1];
      companion[j] = companion[j - 1];
      --j;
    }
    keys[j] = k;
    companion[j] = c;
  }
}

}  // namespace

TEST(UtilitySort, StableWithCompanion) {
  // With keys 2, 1, 2, 1 and companions 1 to 4, descending order gives companions 1, 3, 2, 4. That
  // is not the ascending result reversed, since equal keys keep their first order in both
  // directions.
  struct Case {
    std::vector<int> keys, companion;
    bool ascending, move;
    std::vector<int> keys_after, companion_after;
  } cases[] = {
      {{3, 1, 2}, {30, 10, 20}, true, true, {1, 2, 3}, {10, 20, 30}},
      {{2, 1, 2, 1}, {1, 2, 3, 4}, true, true, {1, 1, 2, 2}, {2, 4, 1, 3}},
      {{2, 1, 2, 1}, {1, 2, 3, 4}, false, true, {2, 2, 1, 1}, {1, 3, 2, 4}},
      {{3, 1, 2}, {30, 10, 20}, true, false, {1, 2, 3}, {30, 10, 20}},
  };
  for (Case& c : cases) {
    SRTINS(c.keys, c.companion, static_cast<int>(c.keys.size()), c.ascending, c.move);
    EXPECT_EQ(c.keys, c.keys_after);
    EXPECT_EQ(c.companion, c.companion_after);
  }

  std::vector<int> keys = {3, 2, 1}, companion = {1, 2, 3};
  SRTINS(keys, companion, 1, true, true);  // fewer than 2: nothing happens
  EXPECT_EQ(keys, (std::vector<int>{3, 2, 1}));
  SRTINS(keys, companion, 2, true, true);  // only the first count are sorted
  EXPECT_EQ(keys, (std::vector<int>{2, 3, 1}));
  // The arrays carry on from the call before, where keys 2, 3, 1 went with companions 2, 1, 3.
  // Sorting them all gives 1, 2, 3 with 3, 2, 1.
  SRTINS(keys, companion, 50, true, true);  // a count beyond the arrays is cut to them
  EXPECT_EQ(keys, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(companion, (std::vector<int>{3, 2, 1}));
  SRTINS(keys, {}, 3, false, false);  // no companion needed when it is not moved
  EXPECT_EQ(keys, (std::vector<int>{3, 2, 1}));
}

TEST(UtilitySort, SameResultAsInsertionSort) {
  unsigned seed = 12345;
  std::vector<int> keys(500), companion(500);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // A fixed seed and wrapping unsigned arithmetic give the same keys on each run.
    seed = seed * 1103515245u + 12345u;
    // The keys run from -20 to 19, so 500 of them must repeat often. That makes the order among
    // equals matter.
    keys[i] = static_cast<int>((seed >> 16) % 40) - 20;  // many equal keys
    // The companion is the original index, so two equal keys in the wrong order show up here
    // although the keys alone would look right.
    companion[i] = static_cast<int>(i);
  }
  for (bool ascending : {true, false}) {
    std::vector<int> k = keys, c = companion, rk = keys, rc = companion;
    SRTINS(k, c, static_cast<int>(k.size()), ascending, true);
    reference_sort(rk, rc, ascending);
    EXPECT_EQ(k, rk);
    EXPECT_EQ(c, rc);
  }
}

TEST(UtilityConstants, ValuesAndBitCopies) {
  EXPECT_EQ(BIGREA(), 170141183460469231731687303715884105728.0f);
  // One step above FLT_MIN, whose bit pattern is 0x00800000.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(SMLREA()), 0x00800001u);
  EXPECT_GT(SMLREA(), FLT_MIN);
  // One above INT_MIN, so its negative still fits an int.
  EXPECT_EQ(LOWINT(), -2147483647);

  std::int32_t word = 0;
  REABIT(1.0f, word);
  EXPECT_EQ(word, 0x3F800000);
  REABIT(-0.0f, word);
  // -0.0f compares equal to 0.0f, so only the bit pattern can show that the sign was kept.
  EXPECT_EQ(static_cast<std::uint32_t>(word), 0x80000000u);
  float real = 0.0f;
  INTBIT(0x40490FDB, real);
  EXPECT_EQ(real, 3.14159274f);
  std::int32_t copy = 0;
  WRDCPY(-123456, copy);
  EXPECT_EQ(copy, -123456);
  INTPOL();
}

TEST(UtilityWindup, SetClearGet) {
  reset_utility();
  EXPECT_FALSE(WUPGET());
  WUPSET();
  EXPECT_TRUE(WUPGET());
  WUPCLR();
  EXPECT_FALSE(WUPGET());
}

class UtilityTiming : public ::testing::Test {
 protected:
  static constexpr int kUnit = 41;
  void SetUp() override {
    // Clears timing state that an earlier test in the same process may have left.
    reset_utility();
    ASSERT_EQ(unit_open(kUnit, path_, UnitOpen{}), 0);
  }
  void TearDown() override {
    reset_utility();
    unit_close(kUnit);
  }
  // Closing the unit brings its buffered lines into the file, so this belongs at the end of a
  // test. TearDown may close it again, as closing a unit that is not open is no error.
  std::vector<std::string> reports() {
    unit_close(kUnit);
    return lines_of(path_);
  }
  testkit::TempDir tmp_{"timing"};
  std::string path_ = tmp_.file("timing.txt");
};

TEST_F(UtilityTiming, InactiveUntilSwitchedOn) {
  TIMBGN(1, "ROUTA");
  TIMEND(1, "ROUTB");
  // Even an illegal index goes unreported while timing is off.
  TIMBGN(0, "ROUTA");
  EXPECT_EQ(TIMGET(1).count, 0);
  EXPECT_TRUE(reports().empty());
}

TEST_F(UtilityTiming, SumsAndReportsMisuse) {
  // Reports go to kUnit, at most 100 of them, and the threshold of 0 has the valid indices timed.
  TIMCTL(kUnit, 100, 0);
  TIMBGN(0, "A");
  TIMEND(201, "A");
  TIMBGN(1, "ROUTA");
  TIMBGN(1, "ROUTA");
  TIMEND(1, "ROUTB");
  TIMEND(1, "ROUTA");
  TIMEND(1, "ROUTA");
  TIMBGN(1, "ROUTB");
  TIMBGN(2, "LONGNAME");
  TIMEND(2, "LONGNAMES");  // names are compared over 6 characters
  TIMBGN(1, "ROUTA");
  TIMEND(1, "ROUTA");

  TimingEntry e = TIMGET(1);
  EXPECT_EQ(e.name, "ROUTA ");
  // Two begin and end pairs under the name ROUTA were accepted; the refused calls between them add
  // nothing.
  EXPECT_EQ(e.count, 2);
  EXPECT_LT(e.clocks[0].start, 0.0f);  // not running
  for (const TimingClock& k : e.clocks) {
    EXPECT_GE(k.min, 0.0f);
    EXPECT_LE(k.min, k.max);
    EXPECT_GE(k.sum, k.max);
  }
  EXPECT_EQ(e.clocks[1].sum, 0.0f);  // the system clock reads 0
  EXPECT_EQ(TIMGET(2).count, 1);

  // One line for each misuse, in the order of the calls. Index 2 brings no line, since both of its
  // names begin with "LONGNA".
  std::vector<std::string> expect = {
      " TIMING    0  A       ILLEGAL INDEX",
      " TIMING  201  A       ILLEGAL INDEX",
      " TIMING    1  ROUTA   TIMBGN NOT FOLLOWED BY TIMEND",
      " TIMING    1  ROUTB   MIXING SUBROUTINES",
      " TIMING    1  ROUTA   TIMEND NOT PRECEDED BY TIMBGN",
      " TIMING    1  ROUTB   MIXING SUBROUTINES",
  };
  EXPECT_EQ(reports(), expect);
}

TEST_F(UtilityTiming, ReportLimitAndThreshold) {
  // The second argument allows two reports. The threshold of -5 has indices below 5 counted
  // without being timed.
  TIMCTL(kUnit, 2, -5);  // also marks every index not running: a start value of 0 would count as running
  TIMBGN(3, "ROUTC");    // below the threshold: counted and marked running only
  TIMBGN(3, "ROUTC");
  TIMEND(3, "ROUTC");
  TimingEntry below = TIMGET(3);
  EXPECT_EQ(below.count, 1);
  EXPECT_LT(below.clocks[0].start, 0.0f);
  EXPECT_EQ(below.clocks[2].max, 0.0f);
  EXPECT_EQ(below.clocks[2].min, BIGREA());  // never timed

  TIMBGN(5, "ROUTD");  // not below: timed
  TIMEND(5, "ROUTD");
  EXPECT_GE(TIMGET(5).clocks[2].min, 0.0f);
  EXPECT_LT(TIMGET(5).clocks[2].min, BIGREA());

  TIMBGN(0, "A");
  TIMBGN(0, "A");  // past the limit of 2: silent
  EXPECT_EQ(reports(), (std::vector<std::string>{" TIMING    3  ROUTC   TIMBGN NOT FOLLOWED BY TIMEND",
                                                 " TIMING    0  A       ILLEGAL INDEX"}));
}

TEST_F(UtilityTiming, LowestThresholdCountsEveryIndexOnly) {
  // The int range has no positive counterpart for INT_MIN, so the threshold cannot simply be
  // negated as an int. Index 200 is the highest legal one, 201 being refused above, and it must
  // still count as below the threshold.
  TIMCTL(kUnit, 10, INT_MIN);  // its negative lies beyond the int range
  TIMBGN(200, "ROUTE");
  TIMEND(200, "ROUTE");
  TimingEntry e = TIMGET(200);
  EXPECT_EQ(e.count, 1);
  EXPECT_LT(e.clocks[0].start, 0.0f);
  EXPECT_EQ(e.clocks[2].min, BIGREA());  // never timed
  EXPECT_TRUE(reports().empty());
}

TEST(UtilityStop, ClosesUnitsAndExitsWithStatus) {
  testkit::TempDir tmp("stop");
  std::string path = tmp.file("stop.txt");
  // The statement runs in a child process, which leaves the file behind for the check below. The
  // line was never flushed here, so it reaches the file through the stop itself.
  EXPECT_EXIT(
      {
        unit_open(42, path, UnitOpen{});
        unit_write_line(42, "LAST LINE");
        PGSTOP(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(lines_of(path), std::vector<std::string>{"LAST LINE"});
}

TEST(UtilityStop, WalkbackLinesOnTheOutputUnit) {
  testkit::TempDir tmp("walk");
  std::string path = tmp.file("walk.txt");
  // A named lambda keeps the commas of the declarations out of the macro's arguments.
  auto walk_and_stop = [&path] {
    int input_unit = 5, output_unit = 43;
    // Must come before WALK, which takes no unit of its own and writes to the output unit set
    // here.
    IOUNIT(1, input_unit, output_unit);
    unit_open(output_unit, path, UnitOpen{});
    WALK();
    PGSTOP(1);
  };
  EXPECT_EXIT(walk_and_stop(), ::testing::ExitedWithCode(1), "");
  std::vector<std::string> expect = {
      "        ", "        ",          " %PROGRAM WALKBACK BY PELDOR:WALK:", " " + std::string(33, '_'),
      "        ", " %NOT IMPLEMENTED",
  };
  EXPECT_EQ(lines_of(path), expect);
}
