// The put/get message table, and SPGMSG that reads it, compared entry by entry
// with the texts written down independently in golden/pgmsg.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "support/messages.h"
#include "tests/testkit/reset.h"

namespace korval {
namespace {

// Message number (positive) -> its lines.
using Messages = std::map<int, std::vector<std::string>>;

std::string bar(std::string_view text) {
  return "|" + std::string(text) + "|";
}

std::string trim_right(std::string_view text) {
  std::size_t n = text.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string() : std::string(text.substr(0, n + 1));
}

// Reads the golden file; a malformed line or an entry out of order fails the test.
Messages read_golden() {
  Messages out;
  std::ifstream in(std::string(KORVAL_GOLDEN_DIR) + "/pgmsg.txt");
  EXPECT_TRUE(in) << "golden file missing";
  std::string line;
  std::vector<std::string>* current = nullptr;
  int last = 0, line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    int number = 0;
    if (std::sscanf(line.c_str(), "message %d", &number) == 1) {
      EXPECT_LT(last, number) << "golden line " << line_number << " out of order";
      last = number;
      current = &out[number];
    } else if (current != nullptr && line.size() >= 4 && line.compare(0, 3, "  |") == 0 &&
               line.back() == '|') {
      current->push_back(line.substr(3, line.size() - 4));
    } else {
      ADD_FAILURE() << "golden line " << line_number << " malformed: " << line;
    }
  }
  return out;
}

// The lines of one message, golden against the program's, where they differ.
void describe(std::ostringstream& out, const std::string& what, const std::vector<std::string>& want,
              const std::vector<std::string>& got) {
  if (want == got) return;
  out << what << ":\n";
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i)
    if (i >= want.size() || i >= got.size() || want[i] != got[i])
      out << "  golden : " << (i < want.size() ? bar(want[i]) : "(no line)")
          << "\n  program: " << (i < got.size() ? bar(got[i]) : "(no line)") << "\n";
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
    for (MSGGET(line, length); length >= 0; MSGGET(line, length)) got.push_back(trim_right(line));
    for (const std::string& text : lines) want.push_back(trim_right(text));
    describe(diff, "SPGMSG(-" + std::to_string(n) + ")", want, got);
  }
  EXPECT_TRUE(diff.str().empty()) << diff.str();
}

}  // namespace
}  // namespace korval
