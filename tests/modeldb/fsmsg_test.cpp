// The file system's message texts and the stops on codes without a text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/units.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;

namespace {

// Each test calls a message routine with a code and compares the lines it leaves in the message
// buffer with the expected text. taken() copies and empties that buffer, so every comparison sees
// the output of one step only. A code that ends the program cannot be checked this way:
// expect_illegal runs it in a death-test child that logs to a file of its own, and the parent then
// reads the report from that file.
constexpr int kLogUnit = 40;

class FsMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    // The log unit has to be open before the message module is started on it; a failed open skips
    // the test body.
    ASSERT_EQ(unit_open(kLogUnit, log_path_, UnitOpen{}), kIoOk);
    testkit::start_messages(kLogUnit, kLogUnit);
  }
  void TearDown() override {
    unit_close(kLogUnit);
    testkit::reset_base();
  }

  // The lines in the message buffer, trimmed, and the buffer emptied.
  static std::vector<std::string> taken() {
    std::vector<std::string> lines;
    const MessageBuffer& b = message_buffer();
    for (int i = 0; i < b.count; ++i) {
      std::string line = b.lines[static_cast<std::size_t>(i)];
      // For an all-blank line the search gives npos, and npos + 1 wraps to 0, so the whole line is
      // erased and an empty string is kept.
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
    }
    // b refers to the live buffer, so the lines must be copied out before this call.
    MSGCLR();
    return lines;
  }

  // The report an illegal use writes to the log before the program stops.
  void expect_illegal(void (*routine)(int), int code, const std::string& name) {
    // Routine and code make the name unique, for example FILMSG-42.MLG, so no report overwrites
    // another.
    std::string report = dir_.file(name + std::to_string(code) + ".MLG");
    // The log unit is pointed at the report inside the child only; the parent's log stays as SetUp
    // left it. The empty pattern accepts whatever reaches standard error, as the text is checked
    // from the file below. A routine that returns instead of exiting fails the expectation.
    EXPECT_EXIT(
        {
          unit_open(kLogUnit, report, UnitOpen{});
          routine(code);
        },
        ::testing::ExitedWithCode(1), "");
    std::vector<std::string> log = testkit::lines_of(report);
    // Guards the three indexed reads below; on failure it leaves this helper only, and the
    // caller's loop goes on to its next code.
    ASSERT_GE(log.size(), 3u) << name << " " << code;
    EXPECT_EQ(log[0], "***** ILLEGAL USE OF \"SULVAN\" MODULE *****");
    EXPECT_EQ(log[1], "      SUBROUTINE: " + name);
    // The number is right-aligned in eight columns: -42 has three characters, so five blanks go
    // before it.
    EXPECT_EQ(log[2], "      INVALID MESSAGE NUMBER " + std::string(8 - std::to_string(code).size(), ' ') +
                          std::to_string(code));
  }

  testkit::TempDir dir_{"fsmsg"};
  // Initialised from dir_, which must therefore stay declared above it.
  std::string log_path_ = dir_.file("KORVAL.MLG");
};

}  // namespace

TEST_F(FsMessages, EveryStatusHasItsText) {
  // The entry at index i belongs to code -(i + 1), so the order matters. An entry holds one string
  // per buffer line, and the dollar fields stay as they are because nothing fills them here.
  const std::vector<std::vector<std::string>> texts = {
      {"ERROR IN NUMBER OF BYTES PER INTEGER,", "INTEGER*2, INTEGER*4, REAL, REAL*4 OR REAL*8."},
      {"FAILURE TO CREATE FILE-RECORD."},
      {"ERROR ON CREATION OF NEW DIRECTORY."},
      {"ERROR IN DIRECTORY-IDENTIFICATOR."},
      {"ERROR IN DIRECTORY-LIST."},
      {"ERROR IN BUFFER-POOL POINTERS."},
      {"MODEL-FILE WRITE ERROR."},
      {"SPLITTING ACROSS FILE-RECORDS NOT IMPLEMENTED."},
      {"DATA-TYPE $$$$$$$ DOES NOT EXIST."},
      {"DATA-TYPE $$$$$$$ ALREADY EXISTS."},
      {"DATA-TYPE $$$$$$; NO. OF KEYS $$$$$$:", "ILLEGAL NUMBER OF SEARCH-KEYS."},
      {"DIRECTORY OVERFLOW."},
      {"DATA-TYPE $$$$$$: UNEXPECTED DATA-TYPE ATTRIBUTE."},
      {"DATA-TYPE $$$$$$; NO. OF WORDS $$$$$$:", "TOO LARGE OR TOO SMALL DATA-INSTANCE."},
      {"DATA-TYPE $$$$$$: ERROR IN LIST OF DATA-INSTANCES."},
      {"DATA-TYPE $$$$$$: ILLEGAL OPERATION."},
      {"DATA-TYPE $$$$$$: ERROR IN SEARCH-KEY."},
      {"POINTER TO DATA-INSTANCE OUT OF RANGE."},
      {"DATA-TYPE $$$$$$; POINTER $$$$$$$:", "ATTEMPT TO ACCESS DELETED DATA-INSTANCE."},
      {"DATA-TYPE $$$$$$; POINTER $$$$$$$:", "ILLEGAL POINTER VALUE."},
      {"BUFFER CAN'T REMAIN FIXED DURING THIS OPERATION."},
      {"INDEX TO BUFFER-POOL OUT OF RANGE."},
      {"NO. OF WORDS $$$$$$: ILLEGAL SIZE OF BUFFER-AREA."},
      {"FAILURE TO RELEASE SCRATCH-AREA."},
      {"ERROR IN NUMBER OF CREATED RECORDS."},
      {"ATTEMPT TO DELETE MAIN-DIRECTORY OR ILLEGAL", "RECORD NUMBER."},
      {"NO SUCH SEARCH KEY."},
      {"INDEX IN DIRECTORY TO DATA-RECORD OUT OF RANGE."},
      {"FAILURE TO READ MODEL-FILE."},
      {"NO BUFFER CAN BE SWAPPED."},
      {"TOO MANY PENDING FIXES OF BUFFER."},
      {"ALGORITHM NUMBER $$$$$ IS ILLEGAL."},
      {"WRONG POSITION OF DUMMY POINTER."},
      {"FAILURE TO CREATE DATA-INSTANCE."},
      {"NO CURRENT DIRECTORY."},
      {"DATA-TYPE $$$$$$: ILLEGAL SEARCH-KEY."},
      {"DATA-TYPE $$$$$$: ERROR IN DELETED DATA-INSTANCE."},
      {"CAN'T MAKE DELETED MAIN-DIRECTORY CURRENT."},
      {"ERROR ON DELETION OF OLD DIRECTORY."},
      {"FAILURE TO READ SOURCE-DIRECTORY."},
      {"NOT CALLED IFILST."},
  };
  ASSERT_EQ(texts.size(), 41u);
  for (int code = -1; code >= -41; --code) {
    FILMSG(code);
    // Code -1 reads index 0 and code -41 index 40, the last one the size check above guarantees.
    EXPECT_EQ(taken(), texts[static_cast<std::size_t>(-code - 1)]) << code;
  }
}

TEST_F(FsMessages, FieldsAreFilledByTheCaller) {
  FILMSG(-11);
  // Successive calls fill the fields from left to right, right-aligned: 1010 in six places gets
  // two blanks, which follow the blank already in the text.
  MSGINT(1010);
  MSGINT(64);
  EXPECT_EQ(taken(), (std::vector<std::string>{"DATA-TYPE   1010; NO. OF KEYS     64:",
                                               "ILLEGAL NUMBER OF SEARCH-KEYS."}));
}

TEST_F(FsMessages, ListRangeAndTreeTexts) {
  FPGMSG(-1);
  EXPECT_EQ(taken(), std::vector<std::string>{"OUTSIDE RANGE OF DATA-INSTANCE."});
  struct Case {
    int code;
    std::vector<std::string> text;
  };
  // -3 is left out because it stops the program; the codes tried below it share the text of -1.
  for (const Case& c : std::vector<Case>{{-1, {"INCONSISTENCY IN TWO-WAY LIST."}},
                                         {-2, {"NEW ELEMENT CONTAINED IN TWO-WAY LIST."}},
                                         {-4, {"INCONSISTENCY IN TWO-WAY LIST."}},
                                         {-1000, {"INCONSISTENCY IN TWO-WAY LIST."}}}) {
    FAXMSG(c.code);
    EXPECT_EQ(taken(), c.text) << c.code;
  }
  // Unlike the other routines, AVLMSG returns on a code without a text and leaves the buffer
  // empty, so 0, 1 and -7 can be called in this process.
  for (const Case& c : std::vector<Case>{{-1, {"ARGUMENT TO AVL ROUTINE NONE"}},
                                         {-2, {"AVL TREE DOES NOT EXIST"}},
                                         {-3, {"AVL NODE IS PART OF TREE"}},
                                         {-4, {"TOO MANY KEYS IN NODE"}},
                                         {-5, {"KEY LENGTH MUST BE EQUAL TO OLD LENGTH"}},
                                         {-6, {"TOGRIM ERROR"}},
                                         {0, {}},
                                         {1, {}},
                                         {-7, {}}}) {
    AVLMSG(c.code);
    EXPECT_EQ(taken(), c.text) << c.code;
  }
}

TEST_F(FsMessages, CodesWithoutTextStop) {
  // The codes lie just outside the range -41 to -1 that has texts.
  for (int code : {0, 1, -42}) expect_illegal(FILMSG, code, "FILMSG");
  for (int code : {0, -2}) expect_illegal(FPGMSG, code, "FPGMSG");
  // -3 is a gap inside the range, between -2 and -4, which both have texts.
  for (int code : {0, 3, -3}) expect_illegal(FAXMSG, code, "FAXMSG");
}
