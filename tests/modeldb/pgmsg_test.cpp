// SPGMSG: the lines a message puts into the buffer, and the illegal-use
// report for numbers without a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modeldb/harpen.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/units.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;

namespace {

constexpr int kReportUnit = 41;

class PutGetMessages : public ::testing::Test {
 protected:
  // The unit is opened before start_messages is given its number, so the reports of a test go to a
  // file that the test can read back.
  void SetUp() override {
    testkit::reset_base();
    unit_open(kReportUnit, report(), UnitOpen{});
    testkit::start_messages(0, kReportUnit);
  }
  void TearDown() override {
    unit_close(kReportUnit);
    testkit::reset_base();
  }

  std::string report() const { return dir_.file("report.txt"); }

  testkit::TempDir dir_{"pgmsg"};
};

TEST_F(PutGetMessages, LineCounts) {
  struct Case {
    int number, lines;
    const char* first;
  } cases[] = {
      {-19, 2, "Distance generating not possible."},
      {-20, 2, "Node triplet generating not possible."},
      {-109, 3, "ILLEGAL TO DELETE PROTOTYPE OF SUPER ELEMENT"},
      {-1, 1, "NODEXT ALLREADY EXISTS IN PERMUTATION TREE"},
      {-301, 1, "PARAMETER SETTING INCONSISTENCY. RECOMPILE"},
  };
  for (const Case& c : cases) {
    MSGCLR();
    SPGMSG(c.number);
    EXPECT_EQ(message_buffer().count, c.lines) << c.number;
    // Only as many characters as the expected text has are compared, so the rest of the first line
    // goes unchecked.
    EXPECT_EQ(message_buffer().lines[0].substr(0, std::string(c.first).size()), c.first) << c.number;
  }
}

TEST_F(PutGetMessages, NumbersWithoutMessageAreIllegalUse) {
  // The number stands right-aligned in nine columns after "I=": -2 has seven blanks before it,
  // -200 has five.
  struct Case {
    int number;
    const char* line;
  } cases[] = {
      {-2, "      NO ERRROR MESSAGE CORRESPONDING TO I=       -2"},
      {-200, "      NO ERRROR MESSAGE CORRESPONDING TO I=     -200"},
      {-22, "      NO ERRROR MESSAGE CORRESPONDING TO I=      -22"},
      {-302, "      NO ERRROR MESSAGE CORRESPONDING TO I=     -302"},
      {5, "      \"I\" MUST BE NEGATIVE, I=        5"},
      {0, "      \"I\" MUST BE NEGATIVE, I=        0"},
  };
  // With the report told to go on, each call reports and puts nothing.
  for (const Case& c : cases) {
    // Set again for each number because it covers one report: the SPGMSG calls at the end of the
    // test, with no MSGILL before them, end the program.
    MSGILL("NO ABORT", "", 0);
    SPGMSG(c.number);
    EXPECT_EQ(message_buffer().count, 0) << c.number;
  }
  // Flushed because the report is read back through its path while the unit is still open.
  unit_flush(kReportUnit);
  std::vector<std::string> lines = testkit::lines_of(report());
  std::vector<std::string> texts;
  // Written as i + 1 < size, not i < size - 1, which would wrap round to a huge bound for an empty
  // report.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == "      SUBROUTINE: SPGMSG") texts.push_back(lines[i + 1]);
  std::vector<std::string> want;
  for (const Case& c : cases) want.emplace_back(c.line);
  EXPECT_EQ(texts, want);

  // EXPECT_EXIT runs the call in a child process, so the exit leaves this test running; the empty
  // pattern accepts whatever is written to stderr.
  EXPECT_EXIT(SPGMSG(-200), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(SPGMSG(5), ::testing::ExitedWithCode(1), "");
}

}  // namespace
