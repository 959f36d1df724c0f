// The writer's own pieces: WRIMSG's texts and its misuse fall-back, records longer than the value
// buffer written in continuation pieces exactly as one long record, and WRISEL's end of a file
// that fails at its first record. Whole files of real models: tests/assembly/writecmd_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/interface.h"
#include "interface/writestate.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/units.h"
#include "tests/cmdinput/feed.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

// The lines in the message buffer, taken out of it.
std::vector<std::string> buffered() {
  std::vector<std::string> lines;
  for (;;) {
    std::string line(80, ' ');
    int length = 0;
    MSGGET(line, length);
    if (length < 0) return lines;
    lines.push_back(line.substr(0, static_cast<std::size_t>(length)));
  }
}

class Writer : public ::testing::Test {
 protected:
  testkit::CommandFeed feed{{}};
  testkit::TempDir folder{"writer"};
  static constexpr int kUnit = 31;

  // A HIERARCH record of values 1 .. n written to file name, in pieces by write_record or whole by
  // one WRCARD call; the file's bytes.
  std::string write(const std::string& name, bool formatted, bool pieces, int n) {
    UnitOpen how;
    how.status = UnitStatus::Unknown;
    how.form = formatted ? UnitForm::Formatted : UnitForm::Unformatted;
    EXPECT_EQ(unit_open(kUnit, folder.file(name), how), kIoOk);
    std::vector<float> values(static_cast<std::size_t>((n + 3) / 4 * 4));
    for (int k = 0; k < n; ++k) values[static_cast<std::size_t>(k)] = static_cast<float>(k + 1);
    int lines = 0, status = 0;
    if (pieces) {
      writer_state() = InterfaceWriterState{};
      writer_state().unit = kUnit;
      writer_state().formatted = formatted;
      EXPECT_TRUE(write_record("HIERARCH", values, n, status));
      lines = writer_state().line_counter;
    } else {
      WRCARD(kUnit, formatted, "HIERARCH", values, n, {}, lines, status);
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines, (n + 3) / 4);
    EXPECT_EQ(unit_close(kUnit), kIoOk);
    return testkit::slurp(folder.file(name));
  }
};

TEST_F(Writer, WrimsgPutsTheLinesOfItsMessages) {
  struct Case {
    int number;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {-2, {"WRITING OF SUPER ELEMENTS ABORTED"}},
      {-4, {"NOT CORROSPONDING NUMBER OF DEGREES OF", "FREEDOM WITH NUMBER OF \"BETA\" CONTRIBUTIONS"}},
      {-25, {"         THERE ARE NO LOAD CASES"}},
      {-30,
       {"ILLEGAL DISTRIBUTED LOAD DATA", "DISTANCE TOO LARGE COMPARED TO ELEMENT LENGTH",
        "LOADCASE: $$$$$$, ELEMENT: $$$$$$, INDEX: $$$$$$"}},
      {-40, {"NON-POSITIVE THICKNESS DEFINED", "SOME ELEMENTS MAY BE WITHOUT THICKNESS"}},
      {-99, {"FAILED TO EXPAND INTERFACE FILE"}},
  };
  MSGCLR();
  for (const Case& c : cases) {
    WRIMSG(c.number);
    EXPECT_EQ(buffered(), c.lines) << c.number;
  }
}

// A misuse let through ("NO ABORT") falls back on the last valid message; message 11 has no text.
TEST_F(Writer, WrimsgMisuseFallsBackOnTheLastValidMessage) {
  MSGCLR();
  WRIMSG(-7);
  buffered();
  for (int number : {3, -11}) {
    MSGILL("NO ABORT", "", 0);
    WRIMSG(number);
    EXPECT_EQ(buffered(), std::vector<std::string>{"$$$$$$ BASIC ELEMENTS WRITTEN"}) << number;
  }
  reset_stops();
}

// A HIERARCH record of 600 children (608 values, more than the 599 of the buffer) and one that
// ends just past a piece: the file is that of one long record.
TEST_F(Writer, LongRecordsAreWrittenAsOneRecordInPieces) {
  for (bool formatted : {true, false}) {
    for (int n : {608, 597, 1200}) {
      SCOPED_TRACE(std::to_string(n) + (formatted ? " formatted" : " unformatted"));
      const std::string whole = write("whole", formatted, false, n);
      EXPECT_EQ(write("pieces", formatted, true, n), whole);
    }
  }
}

// A file whose IDENT cannot be written: WRISEL reports incomplete with the failure's status and
// message -99.
TEST_F(Writer, AFailedFirstRecordIsReportedAsIncomplete) {
  MSGCLR();
  int status = 0;
  const bool complete = WRISEL(1, 0.001F, 3, 2, 3, "KORVAL", "7.5-01", "13-MAY-2014", 77, true, status);
  EXPECT_FALSE(complete);
  EXPECT_NE(status, 0);
  EXPECT_TRUE(testkit::has_text(feed.messages(), "FAILED TO EXPAND INTERFACE FILE"));
}

}  // namespace
}  // namespace korval
