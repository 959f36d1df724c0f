// The dialogue tables, and the routines that read them, compared entry by entry
// with the texts written down independently in golden/dialogue.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assembly/dialogue.h"
#include "support/messages.h"
#include "tests/testkit/golden.h"
#include "tests/testkit/reset.h"

namespace korval {
namespace {

using testkit::bar;
using testkit::barred;
using testkit::golden_key_name;
using testkit::is_open;
using testkit::trim_right;
using testkit::unbar;
using Entry = testkit::GoldenEntry;
using Key = testkit::GoldenKey;
using Entries = testkit::GoldenEntries;

// The program's three tables in the golden format; a table out of ascending order, a duplicate
// number or a count beyond its entry's slots fails the test.
Entries program_entries() {
  Entries out;
  auto add = [&out](Key k, Entry e, int previous) {
    EXPECT_LT(previous, k.second) << golden_key_name(k) << " follows " << previous
                                  << " in the program's table";
    out[k] = std::move(e);
  };
  int previous = 0;
  for (const DialogueMessage& m : dialogue_messages()) {
    Entry e{"message " + std::to_string(m.number), {}};
    EXPECT_TRUE(m.count >= 1 && m.count <= static_cast<int>(m.lines.size()))
        << e.head << " count " << m.count;
    for (int i = 0; i < std::clamp(m.count, 0, static_cast<int>(m.lines.size())); ++i)
      e.body.push_back("  " + bar(m.lines[static_cast<std::size_t>(i)]));
    add({0, m.number}, std::move(e), previous);
    previous = m.number;
  }
  previous = 0;
  for (const DialogueMenu& m : dialogue_menus()) {
    Entry e{"menu " + std::to_string(m.number) + " count " + std::to_string(m.count) + " default " +
                std::to_string(m.default_index),
            {"  title " + bar(m.title)}};
    EXPECT_TRUE(m.count >= 0 && m.count <= static_cast<int>(m.alternatives.size())) << e.head;
    for (int i = 0; i < std::clamp(m.count, 0, static_cast<int>(m.alternatives.size())); ++i)
      e.body.push_back("  alt " + bar(m.alternatives[static_cast<std::size_t>(i)]));
    add({1, m.number}, std::move(e), previous);
    previous = m.number;
  }
  previous = 0;
  for (const DialoguePrompt& p : dialogue_prompts()) {
    add({2, p.number}, Entry{"prompt " + std::to_string(p.number), {"  " + bar(p.text)}}, previous);
    previous = p.number;
  }
  return out;
}

class DialogueGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    testkit::start_messages(0, 6);
    golden_ = testkit::read_golden(std::string(KORVAL_GOLDEN_DIR) + "/dialogue.txt");
    ASSERT_FALSE(golden_.empty());
  }
  void TearDown() override { testkit::reset_base(); }

  // The golden texts of one entry's bars, trailing blanks dropped (the buffer pads its lines).
  std::vector<std::string> golden_texts(const Entry& e) const {
    std::vector<std::string> v;
    for (const std::string& line : e.body) v.push_back(trim_right(unbar(line)));
    return v;
  }

  Entries golden_;
};

TEST_F(DialogueGolden, TablesHoldExactlyTheGoldenEntries) {
  std::string diff = testkit::entry_differences(golden_, program_entries());
  EXPECT_TRUE(diff.empty()) << "entries that differ from the golden file:\n" << diff;
}

// KRVMSG must find every message and put exactly its lines into the buffer, in order. From 8000
// on every number but 8002 and 8003 gives 8001's text; an open message is held to the table.
TEST_F(DialogueGolden, KrvmsgPutsEveryGoldenMessageIntoTheBuffer) {
  Entries program = program_entries();
  std::vector<int> numbers{8000, 8004, 8099, 8100, 9999, 123456};
  for (const auto& [k, e] : golden_)
    if (k.first == 0) numbers.push_back(k.second);
  std::ostringstream diff;
  for (int n : numbers) {
    int source = n >= 8000 && n != 8002 && n != 8003 ? 8001 : n;
    auto g = golden_.find({0, source});
    auto p = program.find({0, source});
    ASSERT_NE(g, golden_.end()) << source;
    if (p == program.end()) continue;  // would stop the program; the table comparison reports it
    std::vector<std::string> want = golden_texts(is_open(g->second) ? p->second : g->second);
    MSGCLR();
    KRVMSG(-n);
    std::vector<std::string> got;
    std::string line(kMessageWidth, ' ');
    int length = 0;
    for (MSGGET(line, length); length >= 0; MSGGET(line, length)) got.push_back(trim_right(line));
    if (got == want) continue;
    testkit::describe_lines(diff, "KRVMSG(-" + std::to_string(n) + ")", barred(want), barred(got), "expected",
                            "buffer  ");
  }
  EXPECT_TRUE(diff.str().empty()) << diff.str();
}

// KRVNXA and KRVNXT, with fields wide enough for every text, return the golden menus and prompts.
TEST_F(DialogueGolden, KrvnxaAndKrvnxtReturnEveryGoldenMenuAndPrompt) {
  Entries program = program_entries();
  std::ostringstream diff;
  for (const auto& [k, e] : golden_) {
    if (!program.count(k)) continue;  // would stop the program; the table comparison reports it
    std::vector<std::string> want = golden_texts(e), got;
    std::string head;
    if (k.first == 1) {
      std::string title(80, '?');
      std::vector<std::string> alternatives(16, std::string(40, '?'));
      int default_index = -7, count = -7;
      KRVNXA(-k.second, 16, default_index, title, alternatives, count, 80, 40);
      head = "menu " + std::to_string(k.second) + " count " + std::to_string(count) + " default " +
             std::to_string(default_index);
      got.push_back(trim_right(title));
      for (int i = 0; i < std::clamp(count, 0, 16); ++i)
        got.push_back(trim_right(alternatives[static_cast<std::size_t>(i)]));
    } else if (k.first == 2) {
      std::string text(80, '?');
      KRVNXT(-k.second, text, 80);
      head = e.head;
      got.push_back(trim_right(text));
    } else {
      continue;
    }
    if (head == e.head && got == want) continue;
    std::vector<std::string> want_lines{e.head}, got_lines{head};
    for (const std::string& t : barred(want)) want_lines.push_back(t);
    for (const std::string& t : barred(got)) got_lines.push_back(t);
    testkit::describe_lines(diff, golden_key_name(k), want_lines, got_lines, "golden ", "routine");
  }
  EXPECT_TRUE(diff.str().empty()) << diff.str();
}

}  // namespace
}  // namespace korval
