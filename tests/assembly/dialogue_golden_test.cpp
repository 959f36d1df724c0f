// The dialogue tables, and the routines that read them, compared entry by entry
// with the texts written down independently in golden/dialogue.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembly/dialogue.h"
#include "support/messages.h"
#include "tests/testkit/reset.h"

namespace korval {
namespace {

// One entry in the golden format: its head line ("menu 1 count 2 default 2") and its body lines
// ("  |text|", "  title |text|", "  alt |text|"). A message whose head ends in " open" has no
// settled wording: it must exist, but its lines are not compared.
struct Entry {
  std::string head;
  std::vector<std::string> body;
};

// Entries keyed by (kind: 0 message, 1 menu, 2 prompt; number).
using Key = std::pair<int, int>;
using Entries = std::map<Key, Entry>;

Key key_of(const std::string& head) {
  std::istringstream in(head);
  std::string kind;
  int number = 0;
  in >> kind >> number;
  int rank = kind == "message" ? 0 : kind == "menu" ? 1 : kind == "prompt" ? 2 : -1;
  return {rank, number};
}

std::string key_name(const Key& k) {
  static const char* kinds[] = {"message", "menu", "prompt"};
  return (k.first >= 0 && k.first <= 2 ? kinds[k.first] : "?") + std::string(" ") + std::to_string(k.second);
}

bool is_open(const Entry& e) {
  return e.head.ends_with(" open");
}

std::string bar(std::string_view text) {
  return "|" + std::string(text) + "|";
}

// The text between the bars of a body line.
std::string unbar(const std::string& line) {
  std::size_t open = line.find('|');
  std::size_t close = line.rfind('|');
  return open == std::string::npos || close <= open ? std::string() : line.substr(open + 1, close - open - 1);
}

std::string trim_right(std::string_view text) {
  std::size_t n = text.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string() : std::string(text.substr(0, n + 1));
}

// Reads the golden file; a malformed line, a duplicate or an entry out of order fails the test.
Entries read_golden() {
  Entries out;
  std::ifstream in(std::string(KORVAL_GOLDEN_DIR) + "/dialogue.txt");
  EXPECT_TRUE(in) << "golden file missing";
  std::string line;
  Entry* current = nullptr;
  Key last{-1, 0};
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != ' ') {
      Key k = key_of(line);
      EXPECT_GE(k.first, 0) << "golden line " << line_number << ": " << line;
      EXPECT_LT(last, k) << "golden line " << line_number << " out of order: " << line;
      last = k;
      current = &out[k];
      current->head = line;
    } else if (current != nullptr && line.size() >= 4 && line.back() == '|') {
      current->body.push_back(line);
    } else {
      ADD_FAILURE() << "golden line " << line_number << " malformed: " << line;
    }
  }
  return out;
}

// The program's three tables in the golden format; a table out of ascending order, a duplicate
// number or a count beyond its entry's slots fails the test.
Entries program_entries() {
  Entries out;
  auto add = [&out](Key k, Entry e, int previous) {
    EXPECT_LT(previous, k.second) << key_name(k) << " follows " << previous << " in the program's table";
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

// A readable list of the entries that differ: number, golden line, program line.
std::string differences(const Entries& golden, const Entries& program) {
  std::ostringstream out;
  auto lines_of = [](const Entry& e) {
    std::vector<std::string> v{e.head};
    v.insert(v.end(), e.body.begin(), e.body.end());
    return v;
  };
  std::vector<Key> keys;
  for (const auto& [k, e] : golden) keys.push_back(k);
  for (const auto& [k, e] : program)
    if (!golden.count(k)) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  for (const Key& k : keys) {
    auto g = golden.find(k);
    auto p = program.find(k);
    if (p == program.end()) {
      out << key_name(k) << ": missing from the program's table\n";
      continue;
    }
    if (g == golden.end()) {
      out << key_name(k) << ": in the program's table only\n";
      continue;
    }
    if (is_open(g->second)) continue;
    std::vector<std::string> gl = lines_of(g->second), pl = lines_of(p->second);
    if (gl == pl) continue;
    out << key_name(k) << ":\n";
    for (std::size_t i = 0; i < std::max(gl.size(), pl.size()); ++i) {
      std::string a = i < gl.size() ? gl[i] : "(no line)", b = i < pl.size() ? pl[i] : "(no line)";
      if (a != b) out << "  golden : " << a << "\n  program: " << b << "\n";
    }
  }
  return out.str();
}

class DialogueGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    testkit::start_messages(0, 6);
    golden_ = read_golden();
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
  std::string diff = differences(golden_, program_entries());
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
    diff << "KRVMSG(-" << n << "):\n";
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i)
      diff << "  expected: " << (i < want.size() ? bar(want[i]) : "(no line)")
           << "\n  buffer  : " << (i < got.size() ? bar(got[i]) : "(no line)") << "\n";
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
    diff << key_name(k) << ":\n";
    if (head != e.head) diff << "  golden : " << e.head << "\n  routine: " << head << "\n";
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i)
      if (i >= got.size() || i >= want.size() || got[i] != want[i])
        diff << "  golden : " << (i < want.size() ? bar(want[i]) : "(no line)")
             << "\n  routine: " << (i < got.size() ? bar(got[i]) : "(no line)") << "\n";
  }
  EXPECT_TRUE(diff.str().empty()) << diff.str();
}

}  // namespace
}  // namespace korval
