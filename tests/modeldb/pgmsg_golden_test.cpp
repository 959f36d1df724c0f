// The put/get message table, and SPGMSG that reads it, compared entry by entry
// with the texts written down independently in golden/pgmsg.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "support/messages.h"
#include "tests/testkit/golden.h"
#include "tests/testkit/reset.h"

namespace korval {
namespace {

// Message number (positive) -> its lines.
using Messages = std::map<int, std::vector<std::string>>;

// Reads the golden file through the shared reader: every entry must be a message ("message N", N
// above 0) whose body lines are "  |text|".
Messages read_golden() {
  Messages out;
  for (const auto& [key, entry] : testkit::read_golden(std::string(KORVAL_GOLDEN_DIR) + "/pgmsg.txt")) {
    EXPECT_TRUE(key.first == 0 && key.second > 0) << "golden entry: " << entry.head;
    std::vector<std::string>& lines = out[key.second];
    for (const std::string& line : entry.body) {
      EXPECT_TRUE(line.starts_with("  |")) << "golden line malformed: " << line;
      lines.push_back(testkit::unbar(line));
    }
  }
  return out;
}

// The lines of one message, golden against the program's, where they differ.
void describe(std::ostringstream& out, const std::string& what, const std::vector<std::string>& want,
              const std::vector<std::string>& got) {
  testkit::describe_lines(out, what, testkit::barred(want), testkit::barred(got));
}

class PutGetMessageGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    testkit::start_messages(0, 6);
    golden_ = read_golden();
    ASSERT_FALSE(golden_.empty());
  }
  void TearDown() override { testkit::reset_base(); }

  Messages golden_;
};

TEST_F(PutGetMessageGolden, TableHoldsExactlyTheGoldenMessages) {
  Messages program;
  int previous = 0;
  for (const PutGetMessage& m : putget_messages()) {
    EXPECT_LT(previous, -m.number) << "message " << m.number << " out of ascending order of -number";
    previous = -m.number;
    EXPECT_TRUE(m.count >= 1 && m.count <= static_cast<int>(m.lines.size()))
        << m.number << " count " << m.count;
    std::vector<std::string>& lines = program[-m.number];
    for (int i = 0; i < std::clamp(m.count, 0, static_cast<int>(m.lines.size())); ++i)
      lines.emplace_back(m.lines[static_cast<std::size_t>(i)]);
  }
  Messages all = program;
  all.insert(golden_.begin(), golden_.end());
  std::ostringstream diff;
  for (const auto& [n, lines] : all) {
    auto g = golden_.find(n);
    auto p = program.find(n);
    if (p == program.end())
      diff << "message " << n << ": missing from the program's table\n";
    else if (g == golden_.end())
      diff << "message " << n << ": in the program's table only\n";
    else
      describe(diff, "message " + std::to_string(n), g->second, p->second);
  }
  EXPECT_TRUE(diff.str().empty()) << "messages that differ from the golden file:\n" << diff.str();
}

// SPGMSG must find every message and put exactly its lines into the buffer, in order (the buffer
// pads its lines, so trailing blanks are compared away). A number missing from the table would stop
// the program: the table comparison reports it instead.
TEST_F(PutGetMessageGolden, SpgmsgPutsEveryGoldenMessageIntoTheBuffer) {
  std::ostringstream diff;
  for (const auto& [n, lines] : golden_) {
    if (std::none_of(putget_messages().begin(), putget_messages().end(),
                     [n](const PutGetMessage& m) { return m.number == -n; }))
      continue;
    MSGCLR();
    SPGMSG(-n);
    std::vector<std::string> got, want;
    std::string line(kMessageWidth, ' ');
    int length = 0;
    for (MSGGET(line, length); length >= 0; MSGGET(line, length)) got.push_back(testkit::trim_right(line));
    for (const std::string& text : lines) want.push_back(testkit::trim_right(text));
    describe(diff, "SPGMSG(-" + std::to_string(n) + ")", want, got);
  }
  EXPECT_TRUE(diff.str().empty()) << diff.str();
}

}  // namespace
}  // namespace korval
