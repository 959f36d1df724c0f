// REASEL on small interface files written by the tests: the passes, the IDENT
// checks and the failures of the file as a whole, record errors and their
// limit, names outside the table, records not interpreted, progress, the
// summary; the record-name table, value_to_int and the REAMSG texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "interface/interface.h"
#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "support/faldor.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/units.h"
#include "tests/modeldb/pgfixture.h"
#include "tests/testkit/golden.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using pgtest::issued;
using pgtest::was_issued;

constexpr int kType = 7;
constexpr int kFileUnit = 21;
constexpr int kGroup1 = 11;  // record group 1, no progress messages
constexpr int kElementType = 24;

// An interface file in the formatted form: 72-column lines.
class Deck {
 public:
  // A record: its first line and as many continuation lines as its values need.
  Deck& rec(std::string_view name, std::vector<float> values = {}) {
    values.resize(std::max<std::size_t>(4, (values.size() + 3) / 4 * 4), 0.0F);
    for (std::size_t i = 0; i < values.size(); i += 4) {
      char line[80];
      std::snprintf(line, sizeof line, "%-8.8s%16.8E%16.8E%16.8E%16.8E",
                    i == 0 ? std::string(name).c_str() : "", static_cast<double>(values[i]),
                    static_cast<double>(values[i + 1]), static_cast<double>(values[i + 2]),
                    static_cast<double>(values[i + 3]));
      lines_.emplace_back(line);
    }
    return *this;
  }
  Deck& rec(std::string_view name, int times, std::vector<float> values) {
    for (int i = 0; i < times; ++i) rec(name, values);
    return *this;
  }
  // A raw line (the text lines of TEXT and DATE).
  Deck& text(std::string_view line) {
    lines_.emplace_back(line);
    return *this;
  }
  Deck& ident(int level = 1, int type = kType) { return rec("IDENT", {float(level), float(type), 3, 0}); }
  Deck& iend() { return rec("IEND", {1}); }
  // Nodes 1..n with all six degrees of freedom, and their coordinates.
  Deck& nodes(int n) {
    for (int i = 1; i <= n; ++i) rec("GNODE", {float(i), float(i), 6, 123456});
    for (int i = 1; i <= n; ++i) rec("GCOORD", {float(i), float(i), 0, 0});
    return *this;
  }
  int lines() const { return static_cast<int>(lines_.size()); }

  std::string content() const {
    std::string out;
    for (const std::string& l : lines_) out += l + "\n";
    return out;
  }

 private:
  std::vector<std::string> lines_;
};

// The issued line of a message line at a star level (the message module started as the program
// starts it: five star columns).
std::string at_level(int level, std::string_view text) {
  return std::string(static_cast<std::size_t>(5 - level), ' ') +
         std::string(static_cast<std::size_t>(level), '*') + " " + std::string(text);
}

// The number of issued lines that hold text.
int times(std::string_view text) {
  return static_cast<int>(std::count_if(issued().begin(), issued().end(), [&](const std::string& line) {
    return line.find(text) != std::string::npos;
  }));
}

// Whether the line was issued exactly as given.
bool issued_line(const std::string& line) {
  return std::find(issued().begin(), issued().end(), line) != issued().end();
}

class Reader : public pgtest::InSuperelement<kType> {
 protected:
  void TearDown() override {
    unit_close(kFileUnit);
    pgtest::InSuperelement<kType>::TearDown();
  }

  // Writes the deck as the interface file, opens it and reads it with mode.
  void read(const Deck& deck, int mode = kGroup1) {
    unit_close(kFileUnit);
    testkit::spill(dir_.file("T7.FEM"), deck.content());
    ASSERT_EQ(unit_open(kFileUnit, dir_.file("T7.FEM"), UnitOpen{}), 0);
    issued().clear();
    result_ = false;
    fatal_ = false;
    REASEL(mode, 0.001F, kFileUnit, kType, true, result_, fatal_);
  }

  bool result_ = false;
  bool fatal_ = true;
};

// ---- The file as a whole

TEST_F(Reader, FailuresOfTheWholeFileEndTheReadingAtOnce) {
  struct Case {
    const char* what;
    Deck deck;
    const char* message;
    int passes_shown;
  } cases[] = {
      {"first record not IDENT", Deck().rec("GNODE", {1, 1, 6, 0}).ident().iend(),
       "FIRST CARD IS NOT \"IDENT\" CARD", 1},
      {"not first level", Deck().ident(2).iend(), "NOT FIRST LEVEL SUPER ELEMENT", 1},
      {"another type", Deck().ident(1, kType + 1).iend(), "NOT CORRESONDING SUPER ELEMENT TYPE", 1},
      {"empty file", Deck(), "UNEXPECTED END-OF-FILE", 1},
      {"no IEND", Deck().ident().rec("AMC", 3, {1}), "UNEXPECTED END-OF-FILE", 1},
      {"IEND missing after a long record", Deck().ident().rec("AMC", std::vector<float>(1100, 1.0F)),
       "UNEXPECTED END-OF-FILE", 1},
      {"second IDENT", Deck().ident().rec("GCOORD", {0}).ident().iend(), "MORE THAN ONE \"IDENT\" CARD", 1},
      // Found in the first pass, which does not read the record for anything else.
      {"a field that is no number", Deck().ident().rec("GCOORD", {1}).text("GELREF1    1.2.3").iend(),
       "ERROR READING FROM INPUT INTERFACE FILE", 1},
      {"a value beyond the range of a real",
       Deck().ident().rec("GCOORD", {1}).text("BLDEP    1.0E+39").iend(),
       "ERROR READING FROM INPUT INTERFACE FILE", 1},
  };
  for (const Case& c : cases) {
    read(c.deck);
    EXPECT_FALSE(result_) << c.what;
    EXPECT_TRUE(fatal_) << c.what;
    EXPECT_TRUE(issued_line(at_level(2, c.message))) << c.what;
    EXPECT_EQ(times("READING PASS"), c.passes_shown) << c.what;
    EXPECT_FALSE(was_issued("NODES READ")) << c.what;
    EXPECT_FALSE(was_issued("NEAR LINE")) << c.what;
    EXPECT_EQ(reader_state().sets, 0) << c.what;
  }
}

TEST_F(Reader, PassTwoRunsOnlyAfterMorssolAndShownPassesHaveNoGap) {
  for (bool morssol : {false, true}) {
    Deck deck;
    deck.ident().rec("FOOBAR", {1, 2, 3, 4, 5});  // lines 2 and 3
    if (morssol) deck.rec("MORSSOL", {1});
    deck.rec("GCOORD", {99, 0, 0, 0});                           // pass 3
    deck.rec("GELREF1", {99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // pass 4
    deck.iend();
    read(deck);
    int passes = morssol ? 4 : 3;
    for (int shown = 1; shown <= 4; ++shown) {
      char text[40];
      std::snprintf(text, sizeof text, "READING PASS %2d.", shown);
      EXPECT_EQ(times(text), shown <= passes ? 1 : 0) << text << " morssol " << morssol;
    }
    // A name outside the table: a warning in every pass, with the number of its last line.
    EXPECT_EQ(times(at_level(1, "UNKNOWN IDENTIFIER:    FOOBAR")), passes);
    EXPECT_EQ(times("INTERFACE FILE  LINE NUMBER =          3"), passes);
    // GCOORD is read in pass 3 only, GELREF1 in pass 4 only.
    EXPECT_EQ(times("CARD : GCOORD"), 1) << morssol;
    EXPECT_EQ(times("CARD : GELREF1"), 1) << morssol;
    EXPECT_FALSE(result_);
    EXPECT_FALSE(fatal_);
    EXPECT_TRUE(was_issued("NODES READ"));
    EXPECT_EQ(reader_state().sets, 0);
  }
}

TEST_F(Reader, OverLongRecordIsDroppedUpToItsEnd) {
  // 1,100 values: 1,024 in the record, the rest dropped; the record after it is read as usual.
  read(Deck().ident().rec("AMC", std::vector<float>(1100, 2.0F)).rec("AMDLOAD").iend());
  EXPECT_TRUE(result_);
  EXPECT_FALSE(fatal_);
  EXPECT_FALSE(was_issued("UNKNOWN IDENTIFIER"));
  EXPECT_TRUE(was_issued("CARD NOT INTERPRETED: AMDLOAD"));
}

TEST_F(Reader, RecordLeftPendingByAnEarlierReadDoesNotReachTheNextFile) {
  // An earlier read stopped just before a TEXT record, whose first line the card reader keeps.
  testkit::spill(dir_.file("OLD.FEM"),
                 Deck().rec("AMC").rec("TEXT", {0, 0, 2, 72}).text("A").text("B").content());
  ASSERT_EQ(unit_open(kFileUnit, dir_.file("OLD.FEM"), UnitOpen{}), 0);
  std::string name(8, ' ');
  std::vector<float> values(kReaderValues + 3);
  std::vector<std::string> text(kReaderTextLines, std::string(72, ' '));
  bool eof = false, complete = false;
  int count = 0, lines = -1, status = 0;
  for (int i = 0; i < 2; ++i)
    RDCARD(kFileUnit, true, name, values, kReaderValues, count, text, eof, complete, lines, status);
  ASSERT_EQ(fixtext::trim(name), "AMC");
  read(Deck().ident().rec("AMC").iend());
  EXPECT_TRUE(result_);
  EXPECT_FALSE(fatal_);
  EXPECT_EQ(times("READING PASS"), 3);
}

// ---- Records

TEST_F(Reader, PassOneShowsTextsAndReportsUninterpretedNamesOnce) {
  read(Deck()
           .ident()
           .rec("AMDLOAD", 3, {1})
           .rec("TEXT", {0, 0, 2, 72})
           .text("FIRST TEXT LINE")
           .text("SECOND TEXT LINE")
           .rec("TDNODE", {1, 0, 101, 0})
           .text("NODE NAME")
           .rec("AMDLOAD")
           .iend());
  EXPECT_TRUE(result_);
  EXPECT_EQ(times(at_level(1, "CARD NOT INTERPRETED: AMDLOAD")), 1);
  EXPECT_EQ(times(at_level(1, "CARD NOT INTERPRETED: TDNODE")), 1);
  EXPECT_EQ(times(at_level(0, "FIRST TEXT LINE")), 1);
  EXPECT_EQ(times("SECOND TEXT LINE"), 1);
  // The text message is followed by a message of one blank line.
  auto first = std::find(issued().begin(), issued().end(), at_level(0, "FIRST TEXT LINE"));
  ASSERT_TRUE(first != issued().end() && issued().end() - first > 2);
  EXPECT_EQ(fixtext::trim(first[2]), "");
}

TEST_F(Reader, HundredRecordErrorsFinishTheReadingAndTheNextEndsIt) {
  for (int errors : {100, 101}) {
    // Five more bad records than counted: after the 101st record error nothing more is read.
    read(Deck().ident().rec("GCOORD", errors == 100 ? 100 : 105, {99, 0, 0, 0}).iend());
    EXPECT_FALSE(result_) << errors;
    EXPECT_EQ(fatal_, errors == 101) << errors;
    EXPECT_EQ(times("NEAR LINE"), errors);
    EXPECT_TRUE(issued_line(at_level(0, "NEAR LINE        2, CARD : GCOORD")));
    EXPECT_EQ(issued_line(at_level(3, "READING OF SUPER ELEMENT ABORTED.")), errors == 101) << errors;
    EXPECT_TRUE(was_issued("NODES READ")) << errors;
    EXPECT_EQ(reader_state().sets, 0);
  }
}

TEST_F(Reader, ReaderStopFailsTheReadingWithoutSummary) {
  read(Deck().ident().nodes(2).rec("GELMNT1", {1, 1, 999, 0, 1, 2, 0, 0}).rec("GCOORD", {99}).iend());
  EXPECT_TRUE(issued_line(at_level(2, "Reading of superelement stopped.")));
  EXPECT_FALSE(result_);
  EXPECT_TRUE(fatal_);
  EXPECT_FALSE(was_issued("NODES READ"));
  EXPECT_FALSE(was_issued("CARD : GCOORD"));  // nothing after the stop is read
  EXPECT_EQ(reader_state().sets, 0);
}

TEST_F(Reader, ShortRecordDoesNotSeeValuesOfTheRecordBefore) {
  // The last record read is IEND, of four values, right after a record of twelve.
  read(Deck().ident().rec("AMC", std::vector<float>(12, 5.0F)).iend());
  ASSERT_TRUE(result_);
  const InterfaceReaderState& s = reader_state();
  EXPECT_EQ(fixtext::trim(s.name), "IEND");
  ASSERT_EQ(s.count, 4);
  EXPECT_EQ(s.values[0], 1.0F);
  for (std::size_t i = 4; i < 16; ++i) EXPECT_EQ(s.values[i], 0.0F) << "value " << i + 1;
}

TEST_F(Reader, SummaryCountsNodesElementsAndLoadCases) {
  int status = 0;
  ELMCHK(kElementType, status);
  ASSERT_EQ(status, 0);
  for (int number : {1, 2}) {
    int record = 0;
    NEWLOD(number, 0, -1, 1, {}, 0, 0, record, status);
    ASSERT_EQ(status, 0);
  }
  read(Deck()
           .ident()
           .nodes(4)
           .rec("GNODE", {9, 7, 6, 0})  // out of sequence: counted
           .rec("GELMNT1", {1, 1, kElementType, 0, 1, 2, 3, 4})
           .iend());
  EXPECT_FALSE(result_);
  EXPECT_FALSE(fatal_);
  EXPECT_TRUE(issued_line(at_level(0, "        5 NODES READ")));
  EXPECT_TRUE(was_issued("        1 BASIC ELEMENTS READ"));
  EXPECT_TRUE(was_issued("        2 LOAD CASES READ"));
  int nodes = 0, keys = 0, elements = 0;
  CNTNOD(nodes, keys);
  CNTEL(elements);
  EXPECT_EQ(nodes, 4);
  EXPECT_EQ(elements, 1);
}

TEST_F(Reader, ProgressEveryFourHundredRecordsOfAPass) {
  // IDENT, 998 records, IEND: 1,000 records in each of the three passes.
  Deck deck;
  deck.ident().rec("AMC", 998, {}).iend();
  for (int mode : {1, kGroup1}) {
    read(deck, mode);
    int each = mode == 1 ? 3 : 0;
    EXPECT_EQ(times(at_level(0, "                 CARDS READ =     400")), each) << mode;
    EXPECT_EQ(times("CARDS READ =     800"), each) << mode;
    EXPECT_EQ(times("CARDS READ"), 2 * each) << mode;
  }
}

TEST_F(Reader, ConceptTypeSevenStopsTheConceptsOfGroupTwo) {
  struct Case {
    int mode;
    float type;
    bool stop;
  } cases[] = {{2, 7, true}, {2, 6, false}, {1, 7, false}, {3, 7, false}};
  for (const Case& c : cases) {
    read(Deck().ident().rec("SCONCEPT", {0, 1, c.type, 0}).iend(), c.mode + 10);
    EXPECT_TRUE(result_);
    EXPECT_EQ(reader_state().concept_stop, c.stop) << c.mode << " " << c.type;
  }
}

// ---- The record-name table and values

TEST(RecordNames, EveryNameFindsItsIndex) {
  for (int i = 1; i <= kRecordNames; ++i) {
    std::string_view name = record_name(i);
    EXPECT_EQ(name.size(), 8U);
    EXPECT_EQ(record_index(name), i) << name;
    EXPECT_EQ(record_index(fixtext::trim(name)), i) << name;
  }
  struct Case {
    int index;
    const char* name;
  } fixed[] = {{1, "ADDATA  "},  {41, "GNODE   "}, {46, "IDENT   "}, {61, "MORSSOL "},
               {77, "DATE    "}, {82, "TDSETNAM"}, {117, "TDLOAD  "}};
  for (const Case& c : fixed) EXPECT_EQ(record_name(c.index), c.name);
  for (std::string_view other : {"", "        ", "GNOD", "GNODEX", "gnode", " GNODE", "TDLOADS"})
    EXPECT_EQ(record_index(other), 0) << other;
  EXPECT_EQ(record_name(0), "        ");
  EXPECT_EQ(record_name(118), "        ");
}

TEST(RecordValues, RoundedHalvesAwayFromZeroAndRefusedOutside32Bits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    bool ok;
    int result;
  } cases[] = {
      {2.5F, true, 3},
      {-2.5F, true, -3},
      {0.49999997F, true, 0},
      {-0.5F, true, -1},
      {1.0e9F, true, 1000000000},
      {-2147483648.0F, true, INT_MIN},
      {2147483648.0F, false, 0},
      {-2.2e9F, false, 0},
      {3.0e38F, false, 0},
      {nan, false, 0},
      {inf, false, 0},
      {-inf, false, 0},
  };
  for (const Case& c : cases) {
    int result = 12345;
    EXPECT_EQ(value_to_int(c.value, result), c.ok) << c.value;
    EXPECT_EQ(result, c.result) << c.value;
    EXPECT_EQ(round_value(c.value), c.result) << c.value;
  }
  // As std::round gives it for every kind of float: random bit patterns, and the halves, the
  // integers and their neighbours on both sides, near zero and near the ends of the range.
  std::vector<float> values;
  std::mt19937 rng(28);
  for (int i = 0; i < 100000; ++i) values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(rng())));
  for (double base : {0.0, 1.0, 2.0, 1.0e3, 8388607.0, 8388608.0, 16777216.0, 2147483520.0, 2147483648.0}) {
    for (double offset : {-1.5, -1.0, -0.5, 0.0, 0.5, 1.0, 1.5}) {
      for (double sign : {1.0, -1.0}) {
        const auto at = static_cast<float>(sign * (base + offset));
        values.insert(values.end(), {at, std::nextafter(at, inf), std::nextafter(at, -inf)});
      }
    }
  }
  for (float v : values) {
    const double r = std::round(static_cast<double>(v));
    const bool in_range = r >= static_cast<double>(INT_MIN) && r <= static_cast<double>(INT_MAX);
    int result = 12345;
    ASSERT_EQ(value_to_int(v, result), in_range) << v;
    ASSERT_EQ(result, in_range ? static_cast<int>(r) : 0) << v;
  }
}

// ---- REAMSG

class ReaderMessages : public ::testing::Test {
 protected:
  static constexpr int kReportUnit = 41;
  void SetUp() override {
    testkit::reset_base();
    unit_open(kReportUnit, dir_.file("report.txt"), UnitOpen{});
    testkit::start_messages(0, kReportUnit);
  }
  void TearDown() override {
    unit_close(kReportUnit);
    testkit::reset_base();
  }
  testkit::TempDir dir_{"reamsg"};
};

// Every message against the texts written down in golden/reamsg.txt.
TEST_F(ReaderMessages, EveryMessageAsWrittenDown) {
  testkit::GoldenEntries golden = testkit::read_golden(std::string(KORVAL_GOLDEN_DIR) + "/reamsg.txt");
  ASSERT_EQ(golden.size(), 51U);
  std::ostringstream diff;
  int n = 0;
  for (const auto& [key, entry] : golden) {
    EXPECT_EQ(key, testkit::GoldenKey(0, ++n)) << entry.head;
    MSGCLR();
    REAMSG(-n);
    std::vector<std::string> got, want;
    std::string line(kMessageWidth, ' ');
    int length = 0;
    for (MSGGET(line, length); length >= 0; MSGGET(line, length)) got.push_back(testkit::trim_right(line));
    for (const std::string& body : entry.body) want.push_back(testkit::trim_right(testkit::unbar(body)));
    testkit::describe_lines(diff, "REAMSG(-" + std::to_string(n) + ")", want, got);
  }
  EXPECT_TRUE(diff.str().empty()) << diff.str();
}

TEST_F(ReaderMessages, NumbersWithoutMessageAreMisuse) {
  struct Case {
    int number;
    const char* line;
  } cases[] = {
      {0, "      \"I\" MUST BE NEGATIVE, I=        0"},
      {3, "      \"I\" MUST BE NEGATIVE, I=        3"},
      {-52, "      NO ERRROR MESSAGE CORRESPONDING TO I=      -52"},
      {INT_MIN, "      NO ERRROR MESSAGE CORRESPONDING TO I= ********"},
  };
  for (const Case& c : cases) {
    MSGILL("NO ABORT", "", 0);
    REAMSG(c.number);
    EXPECT_EQ(message_buffer().count, 0) << c.number;
  }
  unit_flush(kReportUnit);
  std::vector<std::string> lines = testkit::lines_of(dir_.file("report.txt"));
  std::vector<std::string> texts;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == "      SUBROUTINE: REAMSG") texts.push_back(lines[i + 1]);
  ASSERT_EQ(texts.size(), std::size(cases));
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], cases[i].line);
  EXPECT_EXIT(fstest::must_stop([] { REAMSG(-52); }), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace korval
