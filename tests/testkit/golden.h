// Golden files: texts written down independently of the program's tables, one
// entry per head line ("message 12", "menu 1 count 2 default 2", "prompt 4")
// followed by its body lines, each with its text between bars ("  |text|",
// "  title |text|", "  alt |text|"); '#' lines are comments. A head that ends
// in " open" marks an entry without settled wording: it must exist, but its
// lines are not compared. The reader, the bar helpers and the difference
// printers are shared by the golden tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korval::testkit {

// One golden entry: its head line and its body lines as written.
struct GoldenEntry {
  std::string head;
  std::vector<std::string> body;
};

// Entries keyed by (kind: 0 message, 1 menu, 2 prompt, -1 unknown; number).
using GoldenKey = std::pair<int, int>;
using GoldenEntries = std::map<GoldenKey, GoldenEntry>;

inline GoldenKey golden_key(const std::string& head) {
  std::istringstream in(head);
  std::string kind;
  int number = 0;
  in >> kind >> number;
  int rank = kind == "message" ? 0 : kind == "menu" ? 1 : kind == "prompt" ? 2 : -1;
  return {rank, number};
}

inline std::string golden_key_name(const GoldenKey& k) {
  static const char* kinds[] = {"message", "menu", "prompt"};
  return (k.first >= 0 && k.first <= 2 ? kinds[k.first] : "?") + std::string(" ") + std::to_string(k.second);
}

inline bool is_open(const GoldenEntry& e) {
  return e.head.ends_with(" open");
}

inline std::string bar(std::string_view text) {
  return "|" + std::string(text) + "|";
}

// Each text between bars, as the difference lists show them.
inline std::vector<std::string> barred(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& t : texts) out.push_back(bar(t));
  return out;
}

// The text between the bars of a body line.
inline std::string unbar(const std::string& line) {
  std::size_t open = line.find('|');
  std::size_t close = line.rfind('|');
  return open == std::string::npos || close <= open ? std::string() : line.substr(open + 1, close - open - 1);
}

inline std::string trim_right(std::string_view text) {
  std::size_t n = text.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string() : std::string(text.substr(0, n + 1));
}

// Reads a golden file; a missing file, a malformed line, an unknown kind, a duplicate or an entry
// out of order fails the test.
inline GoldenEntries read_golden(const std::string& path) {
  GoldenEntries out;
  std::ifstream in(path);
  EXPECT_TRUE(in) << "golden file missing: " << path;
  std::string line;
  GoldenEntry* current = nullptr;
  GoldenKey last{-1, 0};
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != ' ') {
      GoldenKey k = golden_key(line);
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

// Puts into out the lines of one entry that differ, expected against got, each under its label;
// nothing when they agree.
inline void describe_lines(std::ostringstream& out, const std::string& what,
                           const std::vector<std::string>& want, const std::vector<std::string>& got,
                           std::string_view want_label = "golden ", std::string_view got_label = "program") {
  if (want == got) return;
  out << what << ":\n";
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i)
    if (i >= want.size() || i >= got.size() || want[i] != got[i])
      out << "  " << want_label << ": " << (i < want.size() ? want[i] : "(no line)") << "\n  " << got_label
          << ": " << (i < got.size() ? got[i] : "(no line)") << "\n";
}

// A readable list of the entries that differ between the golden file and the program's tables:
// entries missing on either side, and the differing lines of the others (open entries only need to
// exist).
inline std::string entry_differences(const GoldenEntries& golden, const GoldenEntries& program) {
  std::ostringstream out;
  auto lines_of = [](const GoldenEntry& e) {
    std::vector<std::string> v{e.head};
    v.insert(v.end(), e.body.begin(), e.body.end());
    return v;
  };
  std::vector<GoldenKey> keys;
  for (const auto& [k, e] : golden) keys.push_back(k);
  for (const auto& [k, e] : program)
    if (!golden.count(k)) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  for (const GoldenKey& k : keys) {
    auto g = golden.find(k);
    auto p = program.find(k);
    if (p == program.end()) {
      out << golden_key_name(k) << ": missing from the program's table\n";
      continue;
    }
    if (g == golden.end()) {
      out << golden_key_name(k) << ": in the program's table only\n";
      continue;
    }
    if (is_open(g->second)) continue;
    describe_lines(out, golden_key_name(k), lines_of(g->second), lines_of(p->second));
  }
  return out.str();
}

}  // namespace korval::testkit
