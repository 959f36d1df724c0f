/*
 * Exercises the dialogue tables and the three routines that read them: KRVMSG, which appends a
 * message's lines to the buffer, KRVNXA, which returns a menu, and KRVNXT, which returns a prompt.
 * The fixture starts the message module on a log file and hooks issued lines into a list, so a
 * test can look at the buffer, the issued lines or the log. Misuse ends the process, so those
 * cases run in a child process and are judged by its exit status and the log it leaves on disk.
 */
#include "assembly/dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixtext.h"
#include "support/messages.h"
#include "support/units.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

constexpr int kLogUnit = 40;  // the message log, also where the illegal-use reports go

// The list lives outside the fixture because note_line is a plain function with no fixture to
// write to. It outlives the single test, so start() has to empty it.
std::vector<std::string>& issued() {
  static std::vector<std::string> lines;
  return lines;
}

// The text is copied into an owned string, since a view is good only as long as the caller's
// characters are. The int is ignored.
void note_line(int, std::string_view text) {
  issued().emplace_back(text);
}

// The lines of message number (positive) as the table holds them.
std::vector<std::string> table_lines(int number) {
  // Scans from the front instead of halving, so the expected text does not depend on the kind of
  // search being tested. Only the first count slots are returned.
  for (const DialogueMessage& m : dialogue_messages())
    if (m.number == number) return {m.lines.begin(), m.lines.begin() + m.count};
  // An unknown number gives an empty list. A well-formed message has at least one line, so empty
  // can only mean not found.
  return {};
}

// Gives a test a freshly started message module, and expect_stop for actions that must end the
// program.
class Dialogue : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override {
    // The hook is removed first, so nothing written during the closing steps reaches the list. The
    // unit is closed before the members, dir_ among them, are destroyed.
    set_log_comment_hook(nullptr);
    unit_close(kLogUnit);
    testkit::reset_base();
  }

  // A fresh program: the message module started as the program does, logging to a file.
  void start() {
    // The reset comes before the open, and the open before the start that names the unit. In a
    // stop test this runs twice: in SetUp, and again in the child process.
    testkit::reset_base();
    unit_open(kLogUnit, log_path_, UnitOpen{});
    testkit::start_messages(kLogUnit, kLogUnit);
    // Set only after the start, so the list holds what the test causes and not what starting may
    // log.
    set_log_comment_hook(note_line);
    issued().clear();
  }

  // The lines in the message buffer, without their trailing blanks.
  static std::vector<std::string> buffer() {
    const MessageBuffer& b = message_buffer();
    std::vector<std::string> lines;
    // A blank line becomes an empty string but still takes its place in the list, which is how
    // tests see blank lines inside a message.
    for (int i = 0; i < b.count; ++i) lines.emplace_back(fixtext::trim(b.lines[static_cast<std::size_t>(i)]));
    return lines;
  }

  // Runs action in a fresh program, which must stop with status 1 having written every one of
  // lines (in order, not necessarily adjacent) to the message log.
  void expect_stop(const std::function<void()>& action, const std::vector<std::string>& lines) {
    // The path is the same for all cases of a test, so a log left by an earlier case could
    // otherwise satisfy this one.
    std::filesystem::remove(log_path_);
    // The action runs in a child process, so its buffer and issued list are lost to the parent;
    // the log file is the only record. An action that returns instead of stopping fails here. The
    // empty pattern accepts any error output.
    EXPECT_EXIT(
        {
          start();
          action();
        },
        ::testing::ExitedWithCode(1), "");
    std::vector<std::string> log = testkit::lines_of(log_path_);
    auto at = log.begin();
    for (const std::string& line : lines) {
      at = std::find(at, log.end(), line);
      // Leaves only expect_stop at the first missing line; the caller's loop goes on with its next
      // case.
      ASSERT_NE(at, log.end()) << "missing from the log: [" << line << "]";
    }
  }

  // Must stay ahead of log_path_, whose initialiser uses it: members are built in the order they
  // are declared.
  testkit::TempDir dir_{"dialogue"};
  std::string log_path_ = dir_.file("KORVAL.MLG");
};

// Every table is strictly ascending (the lookups search them by halving) and well formed.
TEST_F(Dialogue, TablesAreSortedAndWellFormed) {
  // Finds the first neighbouring pair that does not rise, so 1, 5, 5 stops at the two fives.
  // Reaching the end means strictly ascending.
  auto ascending = [](auto table) {
    return std::adjacent_find(table.begin(), table.end(), [](const auto& a, const auto& b) {
             return a.number >= b.number;
           }) == table.end();
  };
  EXPECT_TRUE(ascending(dialogue_messages()));
  EXPECT_TRUE(ascending(dialogue_menus()));
  EXPECT_TRUE(ascending(dialogue_prompts()));
  for (const DialogueMessage& m : dialogue_messages()) {
    SCOPED_TRACE(m.number);
    // Callers pass the number negated and the routines refuse zero and positive arguments, so an
    // entry with a number below 1 could not be reached.
    EXPECT_GT(m.number, 0);
    // The count checks are ASSERTs because the loop below indexes by count; a bad count must end
    // the test before that.
    ASSERT_GE(m.count, 1);
    ASSERT_LE(m.count, 4);
    for (int k = 0; k < m.count; ++k) EXPECT_LE(m.lines[static_cast<std::size_t>(k)].size(), 80u);
  }
  for (const DialogueMenu& m : dialogue_menus()) {
    SCOPED_TRACE(m.number);
    EXPECT_GT(m.number, 0);
    EXPECT_FALSE(m.title.empty());
    ASSERT_GE(m.count, 0);
    ASSERT_LE(m.count, 16);
    EXPECT_GE(m.default_index, 0);
    // The upper limit is count itself, not count - 1: menu 1 has two alternatives and default 2.
    // Zero is allowed beside alternatives too, as in menu 104 with its 15.
    EXPECT_LE(m.default_index, m.count);
    for (int k = 0; k < m.count; ++k) EXPECT_FALSE(m.alternatives[static_cast<std::size_t>(k)].empty());
  }
  for (const DialoguePrompt& p : dialogue_prompts()) {
    EXPECT_GT(p.number, 0);
    EXPECT_FALSE(p.text.empty()) << p.number;
  }
}

// The lines go into the buffer after what is there, blank lines included; nothing is issued.
TEST_F(Dialogue, KrvmsgAppendsTheLinesInOrder) {
  MSGPUT("BEFORE");
  KRVMSG(-7014);
  KRVMSG(-145);
  // The $ fields come back unfilled, since KRVMSG only copies the text; values are put in by later
  // calls such as MSGINT.
  EXPECT_EQ(buffer(), (std::vector<std::string>{
                          "BEFORE", "$$$$ LOADS DELETED", "", "LOAD INDEX MAY HAVE BEEN CHANGED", "",
                          "WRITING: SUPER ELEMENT TYPE=$$$$$$$$", "         LEVEL             =$$$$$$$$"}));
  EXPECT_TRUE(issued().empty());
}

// The MSGINT calls fill the fields in order, 3 in the first and 12 in the second, right-aligned so
// both end in the same column. The lines reach the hook only at MSGUSE.
TEST_F(Dialogue, AbnormalCloseReportCarriesBothCounters) {
  KRVMSG(-17);
  MSGINT(3);
  MSGINT(12);
  MSGUSE(0);
  EXPECT_EQ(issued(), (std::vector<std::string>{"      MODEL FILE HAS BEEN ABNORMALLY CLOSED",
                                                "      NOT SAVED AT ALL  =      3",
                                                "      SAVED WITH WINDUP =     12"}));
}

// From 8000 on every number but 8002 and 8003 gives the text of 8001.
TEST_F(Dialogue, NumbersFrom8000OnShareTheTextOf8001) {
  // INT_MIN has no positive counterpart in an int, so it tests that the number is handled without
  // relying on plain negation. 7028 lies below 8000 and must keep its own text.
  struct Case {
    int number;
    int text_of;
  } cases[] = {{-8000, 8001}, {-8001, 8001}, {-8002, 8002},   {-8003, 8003},
               {-8004, 8001}, {-9999, 8001}, {INT_MIN, 8001}, {-7028, 7028}};
  // If these texts were equal, the 8002 and 8003 cases would pass even when given 8001's text.
  ASSERT_NE(table_lines(8001), table_lines(8002));
  ASSERT_NE(table_lines(8001), table_lines(8003));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // KRVMSG appends, so without this the lines of the previous case would still be in front.
    MSGCLR();
    KRVMSG(c.number);
    EXPECT_EQ(buffer(), table_lines(c.text_of));
  }
}

// Zero and 17 are refused for their sign, while -2 and -7016 have the right sign but no entry. The
// number ends nine columns after the equals sign: eight blanks and 0, or four blanks and -7016.
TEST_F(Dialogue, KrvmsgMisuseIsAnIllegalUseReport) {
  struct Case {
    int number;
    std::string text;
  } cases[] = {
      {0, "      \"I\" MUST BE NEGATIVE, I=        0"},
      {17, "      \"I\" MUST BE NEGATIVE, I=       17"},
      {-2, "      NO ERRROR MESSAGE CORRESPONDING TO I=       -2"},
      {-7016, "      NO ERRROR MESSAGE CORRESPONDING TO I=    -7016"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    expect_stop([&] { KRVMSG(c.number); }, {"      SUBROUTINE: KRVMSG", c.text});
  }
}

// A number can be a message and a menu with texts of its own; message 320 is the include check's.
TEST_F(Dialogue, MessagesAndMenusAreSeparateTables) {
  struct Case {
    int number;
    std::vector<std::string> message;
    std::string title;
  } cases[] = {
      {-707, {"USE \"DISPLAY\" COMMAND FIRST"}, "Define"},
      {-320,
       {"ASSEMBLY WILL CONTAIN SEPARATE PARTS.", "NO MATCHING SUPER NODES AND SUPER ELEMENTS",
        "IN ASSEMBLY ALREADY"},
       "LOWEST LOWER LEVEL LOAD CASE"},
      {-321,
       {"SUPER ELEMENT INCLUDED", "    SUPER ELEMENT TYPE:              $$$$$$$$",
        "    SUPER ELEMENT INDEX:             $$$$$$$$", "    LEVEL:                           $$$$$$$$"},
       "LOWEST LOWER LEVEL LOAD CASE"},
      {-322,
       {"    NO. OF INTERNAL NODES:           $$$$$$$$", "    NO. OF SUPER NODES MATCHING:     $$$$$$$$",
        "    NO. OF SUPER NODES NOT MATCHING: $$$$$$$$", "    NO. OF NODES:                    $$$$$$$$"},
       "STEP IN LOCAL LOADCASE NUMBERS"},
      {-323,
       {"INTO SUPER ELEMENT ASSEMBLY", "    SUPER ELEMENT TYPE:              $$$$$$$$",
        "    SUPER ELEMENT INDEX:             $$$$$$$$", "    LEVEL:                           $$$$$$$$"},
       "ASSEMBLY LEVEL LOADCASE NUMBER"},
      {-324,
       {"    NO. OF OLD NODES:                $$$$$$$$", "    NO. OF NEW NODES:                $$$$$$$$",
        "    NO. OF NODES:                    $$$$$$$$"},
       "LOAD ASSEMBLY"},
      {-325, {"CANNOT INCLUDE CURRENT SUPER ELEMENT", "INTO CURRENT SUPER ELEMENT"}, "LOWER LEVEL LOAD CASE"},
      {-326,
       {"ASSEMBLY DOF: $$ $$ $$ $$ $$ $$ ILLEGAL DUE TO", "SPECIFIED ROTATION AND REDUCED SUPER DOF"},
       "Contributing Assembly Loadcase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    MSGCLR();
    KRVMSG(c.number);
    EXPECT_EQ(buffer(), c.message);
    std::string title;
    // Sixteen slots hold the largest menu the table test allows. Only the title is compared here.
    std::vector<std::string> slots(16);
    int count = -1, default_index = -1;
    KRVNXA(c.number, 16, default_index, title, slots, count, 40, 27);
    EXPECT_EQ(title, fixtext::pad(c.title, 40));
  }
}

// Title and alternatives cut or padded to the caller's widths; slots past the menu's alternatives
// are left alone.
TEST_F(Dialogue, KrvnxaCopiesTheMenuIntoTheCallersFields) {
  struct Case {
    int number;
    int slots, title_length, width;
    std::string title;
    std::vector<std::string> alternatives;  // as they must land in the slots, before padding
    int count, default_index;
  } cases[] = {
      {-104,
       16,
       40,
       27,
       "INCLUDE",
       {"CHECK-INCLUDE", "NOPRINT-CHECK-INCLUDE", "DISTANCE-CHECK", "DISPLAY", "LOCATION", "PERFORM-INCLUDE",
        "TRANSLATE", "MIRROR", "ROTATE", "POSITION", "RESET-T-MATRIX", "DECODE-T-MATRIX", "PRINT-T-MATRIX",
        "PRINT-INV-T-MATRIX", "END-DO-NOT-INCLUDE"},
       15,
       0},
      {-104,
       15,
       7,
       9,
       "INCLUDE",
       {"CHECK-INC", "NOPRINT-C", "DISTANCE-", "DISPLAY", "LOCATION", "PERFORM-I", "TRANSLATE", "MIRROR",
        "ROTATE", "POSITION", "RESET-T-M", "DECODE-T-", "PRINT-T-M", "PRINT-INV", "END-DO-NO"},
       15,
       0},
      {-1, 2, 5, 2, "OLD O", {"NE", "OL"}, 2, 2},
      {-102,
       8,
       10,
       16,
       "DELETE",
       {"ASSEMBLY", "INCLUDED", "TRANSFORMATION", "BOUNDARY", "LINEAR-DEPENDENT", "LOAD", "SET", "END"},
       8,
       8},
      {-105, 3, 31, 11, "POINT IN $$$$$$$$ SUPER ELEMENT", {"NODE", "COORDINATES", "END"}, 3, 1},
      {-511, 6, 0, 3, "", {"A1", "A2", "A3", "A4", "A5", "OTH"}, 6, 4},
      {-141, 1, 18, 3, "** DUMMY PROMPT **", {"END"}, 1, 0},
      {-127, 3, 22, 11, "COORDINATE SYSTEM TYPE", {"CYLINDRICAL"}, 1, 1},
      {-2011, 16, 10, 3, "LOAD INDEX", {"ALL"}, 1, 0},
      // The caller supplies the alternatives: only the title comes back.
      {-605, 16, 19, 27, "SET GRAPHICS DEVICE", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    std::string title = "?";
    // The question marks tell an untouched slot from one written with blanks: menu 127 has one
    // alternative, so slots two and three of its three must still hold them.
    std::vector<std::string> slots(static_cast<std::size_t>(c.slots), "?");
    // Starts at -1 because 0 is a valid result, as for menu 605; a value that was never set would
    // show.
    int count = -1, default_index = -1;
    // The maximum stays 16 even when there are fewer slots, so the vector's size is the tighter
    // limit. Menu 104 with 15 slots is an exact fit.
    KRVNXA(c.number, 16, default_index, title, slots, count, c.title_length, c.width);
    EXPECT_EQ(title, fixtext::pad(c.title, static_cast<std::size_t>(c.title_length)));
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(default_index, c.default_index);
    std::vector<std::string> expected(slots.size(), "?");
    for (std::size_t k = 0; k < c.alternatives.size(); ++k)
      expected[k] = fixtext::pad(c.alternatives[k], static_cast<std::size_t>(c.width));
    EXPECT_EQ(slots, expected);
  }
}

// The results are compared untrimmed, so the length counts as well: prompt 5001 has 24 characters
// and gets six blanks to reach 30, while 5203 is cut to five. Length 0 must turn the initial
// question mark into an empty string.
TEST_F(Dialogue, KrvnxtCopiesThePromptIntoTheCallersField) {
  struct Case {
    int number, length;
    std::string text;
  } cases[] = {
      {-5001, 30, "GENERAL FILE NAME PREFIX      "},
      {-5203, 5, "ANGLE"},
      {-7026, 14, " $ COORDINATE "},
      {-7035, 50, "DISTANCE FROM PROJECTION OF NODE $ ON ELEMENT AXIS"},
      {-6814, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    std::string text = "?";
    KRVNXT(c.number, text, c.length);
    EXPECT_EQ(text, c.text);
  }
}

// Misuse of the menus and prompts: the numbered message with its values, then the system error.
TEST_F(Dialogue, MenuAndPromptMisuseStops) {
  auto menu = [](int number, int max_alternatives, int slots) {
    // Captures by value, because the arguments are gone by the time expect_stop runs the action.
    return [=] {
      std::string title;
      std::vector<std::string> alternatives(static_cast<std::size_t>(slots));
      int count = 0, default_index = 0;
      KRVNXA(number, max_alternatives, default_index, title, alternatives, count, 40, 27);
    };
  };
  auto prompt = [](int number) {
    return [=] {
      std::string text;
      KRVNXT(number, text, 60);
    };
  };
  // This line heads the expected lists, and expect_stop searches in list order, so the log must
  // hold it ahead of the value lines.
  const std::string krvnxa = "***** SYSTEM ERROR IN ROUTINE: KRVNXA *****";
  const std::string krvnxt = "***** SYSTEM ERROR IN ROUTINE: KRVNXT *****";
  // MALT is the smaller of the stated maximum and the slot count: 1 for maximum 1 with 16 slots,
  // 11 for maximum 16 with 11 slots. The INT_MIN case lists no value line, so it requires only
  // that the lookup fails.
  struct Case {
    std::string what;
    std::function<void()> action;
    std::vector<std::string> lines;
  } cases[] = {
      {"menu 0", menu(0, 16, 16), {krvnxa, "      IASET IS NOT NEGATIVE, IASET =        0"}},
      {"menu 104", menu(104, 16, 16), {krvnxa, "      IASET IS NOT NEGATIVE, IASET =      104"}},
      {"menu -130",
       menu(-130, 16, 16),
       {krvnxa, "      NO ALTERNATIVE SET CORRESPONDING TO", "      IASET =     -130"}},
      {"menu -104 into 11",
       menu(-104, 11, 11),
       {krvnxa, "      ILLEGAL COMBINATION OF NALT AND MALT", "      NALT =       15  MALT =       11"}},
      {"menu -1 into 1",
       menu(-1, 1, 16),
       {krvnxa, "      ILLEGAL COMBINATION OF NALT AND MALT", "      NALT =        2  MALT =        1"}},
      // A field shorter than the caller says bounds the menu too: 15 alternatives do not fit 11 slots.
      {"menu -104 into a span of 11",
       menu(-104, 16, 11),
       {krvnxa, "      ILLEGAL COMBINATION OF NALT AND MALT", "      NALT =       15  MALT =       11"}},
      {"prompt 0", prompt(0), {krvnxt, "      IPMT IS NOT NEGATIVE, IPMT =        0"}},
      {"prompt -5000", prompt(-5000), {krvnxt, "      NO PROMPT CORRESPONDING TO", "      IPMT =    -5000"}},
      {"prompt -1", prompt(-1), {krvnxt, "      NO PROMPT CORRESPONDING TO", "      IPMT =       -1"}},
      {"prompt INT_MIN", prompt(INT_MIN), {krvnxt, "      NO PROMPT CORRESPONDING TO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_stop(c.action, c.lines);
  }
}

}  // namespace
}  // namespace korval
