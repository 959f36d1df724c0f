// The reader against damaged files: generated interface files of both forms,
// mutated by a seeded random mutator (bytes flipped, lines and records cut or
// duplicated, record names swapped for other table names, values made NaN,
// infinite or huge, IEND dropped, the file cut short, the length marks of
// unformatted records broken), each read by REASEL into a fresh superelement.
// Two of the files also hold one record or more of every other kind READ
// knows (sections, materials, loads, sets with names, concepts, a record
// longer than the reader's buffer). This program's model reads every file in
// record group 1, as READ does; the model of the family's program that holds
// node masses reads the two in groups 1, 2 and 3, groups 2 and 3 in a
// superelement that declares the initial conditions, concepts and properties
// that such a program's model holds.
//
// Every read must come back: no crash, no sanitizer report, no stop (a stop
// names the case and keeps its input in the working folder; a read that hangs
// is ended by a watchdog the same way). A read that fails must say so with a
// numbered message, fatal implies failed, a read that succeeds reports no
// record error, and the superelement can be deleted afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interface/interface.h"
#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/units.h"
#include "tests/ifgen/ifgen.h"
#include "tests/modeldb/pgfixture.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

constexpr int kType = 3;
constexpr int kReadUnit = 10;
constexpr std::uint32_t kSeed = 5820;
constexpr int kCasesPerBase = 150;  // KORVAL_FUZZ_CASES and KORVAL_FUZZ_SEED change both for a longer hunt
constexpr int kWatchdogSeconds = 20;
constexpr float kTolerance = 0.001F;

// Texts of the messages by which REASEL reports a failed reading (record errors are followed by
// message 10, "NEAR LINE ...").
constexpr std::array<std::string_view, 9> kFailureTexts = {
    "NEAR LINE",
    "UNEXPECTED END-OF-FILE",
    "FIRST CARD IS NOT \"IDENT\" CARD",
    "NOT FIRST LEVEL SUPER ELEMENT",
    "NOT CORRESONDING SUPER ELEMENT TYPE",
    "MORE THAN ONE \"IDENT\" CARD",
    "ERROR READING FROM INPUT INTERFACE FILE",
    "READING OF SUPER ELEMENT ABORTED.",
    "Reading of superelement stopped.",
};

// An environment number, or fallback when unset.
long env_number(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtol(v, nullptr, 10) : fallback;
}

// ---- What a stop or a hang reports

// The case being read, for the stop hook and the watchdog (which may only write bytes), and the
// message lines the reading issued.
char current_case[512] = "no case";
std::string current_input, kept_name;

std::vector<std::string>& issued_lines() {
  static std::vector<std::string> lines;
  return lines;
}

void collect(int, std::string_view text) {
  issued_lines().emplace_back(text);
}

void note_case(const std::string& text, const std::string& input, const std::string& kept) {
  std::snprintf(current_case, sizeof current_case, "%s", text.c_str());
  current_input = input;
  kept_name = kept;
}

// Shows the case that stopped the program with its last messages, and keeps its input in the
// working folder.
void on_stop() {
  std::string kept = (std::filesystem::current_path() / kept_name).string();
  std::error_code ec;
  std::filesystem::copy_file(current_input, kept, std::filesystem::copy_options::overwrite_existing, ec);
  const std::vector<std::string>& lines = issued_lines();
  for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
    std::fprintf(stderr, "%s\n", lines[i].c_str());
  std::fprintf(stderr, "\nFUZZ FAILURE: the program stopped in %s; input kept as %s\n", current_case,
               kept.c_str());
}

void on_hang(int) {
  constexpr char head[] = "\nFUZZ FAILURE: the read did not end in ";
  [[maybe_unused]] auto a = write(2, head, sizeof head - 1);
  [[maybe_unused]] auto b = write(2, current_case, std::strlen(current_case));
  [[maybe_unused]] auto c = write(2, "\n", 1);
  _exit(1);
}

// ---- Files as pieces: lines (formatted) or record bodies (unformatted)

struct Pieces {
  bool formatted = true;
  std::vector<std::string> items;
};

Pieces split(const std::string& bytes, bool formatted) {
  Pieces p{formatted, {}};
  if (formatted) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::size_t lf = bytes.find('\n', at);
      if (lf == std::string::npos) lf = bytes.size();
      p.items.push_back(bytes.substr(at, lf - at));
      at = lf + 1;
    }
    return p;
  }
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data() + at, 4);
    p.items.push_back(bytes.substr(at + 4, length));
    at += 8 + length;
  }
  return p;
}

void put_mark(std::string& bytes, std::uint32_t length) {
  char mark[4];
  std::memcpy(mark, &length, 4);
  bytes.append(mark, 4);
}

std::string join(const Pieces& p) {
  std::string bytes;
  for (const std::string& item : p.items) {
    if (p.formatted) {
      bytes += item;
      bytes += '\n';
    } else {
      put_mark(bytes, static_cast<std::uint32_t>(item.size()));
      bytes += item;
      put_mark(bytes, static_cast<std::uint32_t>(item.size()));
    }
  }
  return bytes;
}

// The records of every kind READ knows beyond the grid's, valid for the grid of spec (nodes 1 to
// 4 and elements 1 and 2 exist), written in its form to path.
int write_other_records(const ifgen::GridSpec& spec, const std::string& path, int unit) {
  struct Card {
    std::string_view name;
    std::vector<float> values;
    std::vector<std::string> text;
  };
  const float dofs = spec.kind == ifgen::ElementKind::Shell4 ? 6 : 3;
  std::vector<float> nodal = {1, 7, 0, 0, 2, dofs, 1, 2, 3, 4, 5, 6};
  nodal.resize(static_cast<std::size_t>(6 + dofs));
  std::vector<float> long_set = {2000, 3, 1, 1, 0};
  for (int k = 6; k <= 2000; ++k) long_set.push_back(static_cast<float>(1 + k % 4));
  const std::vector<Card> cards = {
      {"GBEAMG", {1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {}},
      {"GIORH", {2, 0.3F, 0.01F, 0.2F, 0.02F, 0.2F, 0.02F, 1, 1}, {}},
      {"GIORH", {1, 0.3F, 0.01F, 0.2F, 0.02F, 0.2F, 0.02F, 1, 1}, {}},  // merges with the GBEAMG
      {"GELTH", {3, 0.01F}, {}},
      {"MISOSEL", {1, 2.1e11F, 0.3F, 7850, 0, 1.2e-5F}, {}},
      {"MAXSPR", {2, 1000}, {}},
      {"MTEMP", {4, 1, 20, 2.1e11F}, {}},
      {"TDSECT", {0, 1, 104, 0}, {"SEC1"}},
      {"TDMATER", {0, 1, 104, 0}, {"MAT1"}},
      {"BGRAV", {2, 0, 0, 0, 0, 0, -9.81F}, {}},
      {"BNLOAD", nodal, {}},
      {"BNDISPL", nodal, {}},
      {"GSETMEMB", {8, 1, 1, 1, 0, 1, 2, 3}, {}},
      {"GSETMEMB", {7, 2, 1, 2, 0, 1, 2}, {}},
      {"GSETMEMB", long_set, {}},
      {"TDSETNAM", {0, 1, 105, 110}, {"NODES", "first line"}},
      {"TDSETNAM", {0, 2, 104, 0}, {"ELEM"}},
      {"SCONCEPT", {8, 1, 1, 0}, {}},
      {"SCONCEPT", {8, 2, 2, 0, 5, 1, 0, 0}, {}},
      {"SCONCEPT", {12, 3, 3, 0, 0, 0, 1, 1, 1, 2}, {}},
      {"SPROSELE", {7, 5, 3, 1000, 1, 2, 3}, {}},
      {"SPROPILE", {0, 6, 1, 901, 2}, {}},
      {"SPROSECT", {8, 40, 7, 1000, 5, 3, 6, 9}, {}},
      {"TDSCONC", {0, 1, 104, 0}, {"JNT1"}},
      {"SCONMESH", {0, 1, 1}, {}},
      {"SCONMESH", {0, 2, 1}, {}},
      {"SCONPLIS", {0, 1, 40, 7}, {}},
  };
  UnitOpen how;
  how.form = spec.formatted ? UnitForm::Formatted : UnitForm::Unformatted;
  how.status = UnitStatus::Unknown;
  int status = unit_open(unit, path, how);
  int lines = 0;
  for (std::size_t i = 0; i < cards.size() && status == 0; ++i) {
    std::vector<float> values = cards[i].values;
    const int n = static_cast<int>(values.size());
    values.resize(values.size() + 4, 0.0F);
    std::vector<std::string> text = cards[i].text;
    text.resize(kReaderTextLines);
    for (std::string& line : text) line.resize(kCardTextWidth, ' ');
    WRCARD(unit, spec.formatted, cards[i].name, values, n, text, lines, status);
  }
  unit_close(unit);
  return status;
}

// The file at path with the pieces of the file at others put before its IEND record.
void splice_before_iend(const std::string& path, const std::string& others, bool formatted) {
  Pieces file = split(testkit::slurp(path), formatted);
  const Pieces more = split(testkit::slurp(others), formatted);
  auto iend = std::find_if(file.items.begin(), file.items.end(),
                           [](const std::string& item) { return item.starts_with("IEND "); });
  file.items.insert(iend, more.items.begin(), more.items.end());
  testkit::spill(path, join(file));
}

// The first line of a card record: a value line (72 columns or a 24-byte body) with a name.
bool starts_record(const Pieces& p, const std::string& item) {
  if (p.formatted ? item.size() < 9 : item.size() != 24) return false;
  return item.find_first_not_of(' ', 0) < 8;
}

// ---- The mutator

class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : rng_(seed) {}

  // Applies one to three mutations to a file's bytes; returns what they were.
  std::string mutate(std::string& bytes, bool formatted) {
    std::string done;
    int count = 1 + pick(3);
    for (int m = 0; m < count; ++m) {
      if (!done.empty()) done += ", ";
      done += once(bytes, formatted);
    }
    return done;
  }

 private:
  int pick(int n) { return n <= 0 ? 0 : static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }

  std::size_t pick_index(std::size_t n) { return n == 0 ? 0 : rng_() % n; }

  // The index of a random record's first piece; items.size() when there is none.
  std::size_t pick_record(const Pieces& p) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < p.items.size(); ++i)
      if (starts_record(p, p.items[i])) starts.push_back(i);
    return starts.empty() ? p.items.size() : starts[pick_index(starts.size())];
  }

  // One past the last piece of the record that begins at first.
  static std::size_t record_end(const Pieces& p, std::size_t first) {
    std::size_t end = first + 1;
    while (end < p.items.size() && !starts_record(p, p.items[end])) ++end;
    return end;
  }

  std::string once(std::string& bytes, bool formatted) {
    Pieces p = split(bytes, formatted);
    switch (pick(9)) {
      case 0: {  // flip bytes
        int n = 1 + pick(8);
        for (int k = 0; k < n && !bytes.empty(); ++k)
          bytes[pick_index(bytes.size())] ^= static_cast<char>(1 + pick(255));
        return "flipped " + std::to_string(n) + " bytes";
      }
      case 1: {  // cut a line or record piece
        if (p.items.empty()) return "nothing to cut";
        std::size_t at = pick_index(p.items.size());
        p.items.erase(p.items.begin() + static_cast<std::ptrdiff_t>(at));
        bytes = join(p);
        return "cut piece " + std::to_string(at);
      }
      case 2: {  // the file cut short
        std::size_t at = pick_index(bytes.size());
        bytes.resize(at);
        return "file cut at byte " + std::to_string(at);
      }
      case 3: {  // a record renamed
        std::size_t at = pick_record(p);
        if (at == p.items.size()) return "no record to rename";
        std::string name = new_name();
        p.items[at].replace(0, 8, name);
        bytes = join(p);
        return "record at piece " + std::to_string(at) + " renamed " + name;
      }
      case 4: {  // a value made NaN, infinite, huge or garbage
        if (p.items.empty()) return "no value";
        std::size_t at = pick_index(p.items.size());
        int field = pick(4);
        std::string what = bad_value(p, p.items[at], field);
        bytes = join(p);
        return "value " + std::to_string(field + 1) + " of piece " + std::to_string(at) + " set to " + what;
      }
      case 5: {  // IEND dropped
        for (std::size_t i = 0; i < p.items.size(); ++i) {
          if (p.items[i].starts_with("IEND ")) {
            p.items.erase(p.items.begin() + static_cast<std::ptrdiff_t>(i),
                          p.items.begin() + static_cast<std::ptrdiff_t>(record_end(p, i)));
            bytes = join(p);
            return "IEND dropped";
          }
        }
        return "no IEND";
      }
      case 6: {  // a record duplicated, next to itself or elsewhere
        std::size_t at = pick_record(p);
        if (at == p.items.size()) return "no record to duplicate";
        std::size_t end = record_end(p, at);
        std::vector<std::string> copy(p.items.begin() + static_cast<std::ptrdiff_t>(at),
                                      p.items.begin() + static_cast<std::ptrdiff_t>(end));
        std::size_t to = pick(2) == 0 ? end : pick_index(p.items.size() + 1);
        p.items.insert(p.items.begin() + static_cast<std::ptrdiff_t>(to), copy.begin(), copy.end());
        bytes = join(p);
        return "record at piece " + std::to_string(at) + " duplicated to " + std::to_string(to);
      }
      case 7:  // a broken frame: length marks, or the length of a text line
        return formatted ? bad_line(p, bytes) : bad_mark(p, bytes);
      default: {  // a count made huge: values 2 to 4 of a record
        std::size_t at = pick_record(p);
        if (at == p.items.size()) return "no record for a count";
        int field = 1 + pick(3);
        float huge = std::array<float, 4>{1e9F, 2147483648.0F, 65536.0F, 1025.0F}[pick_index(4)];
        set_value(p, p.items[at], field, huge, "");
        bytes = join(p);
        return "count " + std::to_string(field + 1) + " of piece " + std::to_string(at) + " set to " +
               std::to_string(huge);
      }
    }
  }

  // A record name: another name of the table, one the card layer treats specially, or garbage.
  std::string new_name() {
    static constexpr std::array<std::string_view, 6> special = {"BEWALO1 ", "BNWALO  ", "TDSETNAM",
                                                                "        ", "TDXX    ", "G%&/()= "};
    if (pick(4) == 0) return std::string(special[pick_index(special.size())]);
    return std::string(record_name(1 + pick(kRecordNames)));
  }

  static void set_value(Pieces& p, std::string& item, int field, float value, std::string_view text) {
    if (p.formatted) {
      if (item.size() < 72) item.resize(72, ' ');
      std::string f(16, ' ');
      if (text.empty()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%16.8E", static_cast<double>(value));
        f = std::string(buf).substr(0, 16);
      } else {
        f.replace(16 - text.size(), text.size(), text);
      }
      item.replace(8 + 16 * static_cast<std::size_t>(field), 16, f);
    } else if (item.size() >= 8 + 4 * static_cast<std::size_t>(field + 1)) {
      std::memcpy(item.data() + 8 + 4 * field, &value, 4);
    }
  }

  std::string bad_value(Pieces& p, std::string& item, int field) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::array<float, 13> reals = {std::numeric_limits<float>::quiet_NaN(),
                                         inf,
                                         -inf,
                                         1e30F,
                                         -1e30F,
                                         3e9F,
                                         -3e9F,
                                         16777217.0F,
                                         0.0F,
                                         -1.0F,
                                         0.5F,
                                         70.0F,
                                         1000.0F};
    if (p.formatted && pick(3) == 0) {
      static constexpr std::array<std::string_view, 7> texts = {
          "NaN", "1.0+100", "-1.0-100", "1.2.3", "ABCDEFGH", "99999999999999", "1E"};
      std::string_view text = texts[pick_index(texts.size())];
      set_value(p, item, field, 0.0F, text);
      return std::string(text);
    }
    float value = reals[pick_index(reals.size())];
    set_value(p, item, field, value, "");
    return std::to_string(value);
  }

  // Formatted: a line cut short, made too long, or given a carriage return.
  std::string bad_line(Pieces& p, std::string& bytes) {
    if (p.items.empty()) return "no line";
    std::size_t at = pick_index(p.items.size());
    std::string& line = p.items[at];
    std::string what;
    switch (pick(3)) {
      case 0:
        line.resize(pick_index(line.size() + 1));
        what = "cut to " + std::to_string(line.size()) + " columns";
        break;
      case 1:
        line.append(1 + pick(200), '9');
        what = "made " + std::to_string(line.size()) + " columns long";
        break;
      default:
        line.insert(pick_index(line.size() + 1), "\r");
        what = "given a carriage return";
        break;
    }
    bytes = join(p);
    return "line " + std::to_string(at) + " " + what;
  }

  // Unformatted: the leading or trailing length mark of a record made huge, negative, zero or off
  // by a few bytes.
  std::string bad_mark(Pieces& p, std::string& bytes) {
    if (p.items.empty()) return "no record";
    std::size_t at = pick_index(p.items.size());
    std::size_t offset = 0;
    for (std::size_t i = 0; i < at; ++i) offset += 8 + p.items[i].size();
    const auto length = static_cast<std::uint32_t>(p.items[at].size());
    const std::array<std::uint32_t, 6> marks = {0x7fffffffU, 0xffffffffU, 0U,
                                                length + 1,  length - 1,  length + 24};
    std::uint32_t mark = marks[pick_index(marks.size())];
    bool trailing = pick(2) == 0;
    std::size_t where = trailing ? offset + 4 + length : offset;
    bytes = join(p);
    std::memcpy(bytes.data() + where, &mark, 4);
    return std::string(trailing ? "trailing" : "leading") + " mark of record " + std::to_string(at) +
           " set to " + std::to_string(mark);
  }

  std::mt19937 rng_;
};

// ---- The test

struct Base;

class ReaderFuzz : public pgtest::InSuperelement<kType> {
 protected:
  void SetUp() override {
    pgtest::InSuperelement<kType>::SetUp();
    watch();
  }
  // The hooks that report a stop or a hang with its case.
  static void watch() {
    set_log_comment_hook(collect);
    set_emergency_save_hook(on_stop);
    signal(SIGALRM, on_hang);
  }
  void TearDown() override {
    alarm(0);
    signal(SIGALRM, SIG_DFL);
    pgtest::InSuperelement<kType>::TearDown();
  }

  static bool issued(std::string_view text) {
    for (const std::string& line : issued_lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // Declares in the current superelement the data types that this program's type definer leaves
  // out and the family's other programs declare: initial conditions, concepts and properties.
  static void declare_family_types() {
    for (int type : {250, TYPSCO, TYPSCA}) {
      int status = -99;
      NEWTYP(type, 1, true, true, false, false, 0, false, status);
      ASSERT_EQ(status, 0) << type;
    }
  }

  // Reads the file at path in mode into a fresh superelement kType; checks what every reading must
  // satisfy, and deletes the superelement again.
  void read(const std::string& path, bool formatted, int mode, bool& result) {
    UnitOpen how;
    how.form = formatted ? UnitForm::Formatted : UnitForm::Unformatted;
    how.status = UnitStatus::Old;
    how.read_only = true;
    ASSERT_EQ(unit_open(kReadUnit, path, how), 0);
    reset_card_reader();
    if (mode % 10 != 1) declare_family_types();  // groups 2 and 3 read what they hold
    issued_lines().clear();
    bool fatal = true;
    result = true;
    alarm(kWatchdogSeconds);
    REASEL(mode, kTolerance, kReadUnit, kType, formatted, result, fatal);
    alarm(0);
    unit_close(kReadUnit);

    bool reported = false;
    for (std::string_view text : kFailureTexts) reported = reported || issued(text);
    EXPECT_FALSE(fatal && result) << "a fatal reading reported as read";
    EXPECT_FALSE(!result && !reported) << "a failed reading without a message saying so";
    EXPECT_FALSE(result && issued("NEAR LINE")) << "a record error in a reading reported as read";

    int status = -99;
    CURSEL(-1, 0, status);
    ASSERT_EQ(status, 0);
    DELSEL(kType, 0, status);
    ASSERT_EQ(status, 0) << "the superelement read cannot be deleted";
    NEWSEL(kType, 0, status);
    ASSERT_EQ(status, 0);
    select();
  }

  void fuzz(std::span<const Base> bases, std::span<const int> modes, std::string_view tag);

  testkit::TempDir files_{"fuzz"};
};

// The model of the family's program WOLKENTA, which holds node masses (program switch 2), in a
// fresh superelement kType.
class FamilyReaderFuzz : public ReaderFuzz {
 protected:
  void SetUp() override {
    start_program("WOLKENTA");
    new_model();
    int status = -99;
    NEWSEL(kType, 0, status);
    ASSERT_EQ(status, 0);
    select();
    watch();
  }
};

// What a base file holds.
struct Base {
  ifgen::ElementKind kind;
  bool formatted;
  bool dependencies;
  bool text;
  bool others;  // the records of every other kind
};

// Mutates each base file many times and reads every case in the modes given in turn.
void ReaderFuzz::fuzz(std::span<const Base> bases, std::span<const int> modes, std::string_view tag) {
  const long seed = env_number("KORVAL_FUZZ_SEED", kSeed);
  Mutator mutator(static_cast<std::uint32_t>(seed));
  const long cases_per_base = env_number("KORVAL_FUZZ_CASES", kCasesPerBase);
  int case_number = 0, refused = 0;
  for (std::size_t b = 0; b < bases.size(); ++b) {
    ifgen::GridSpec spec;
    spec.type = kType;
    spec.kind = bases[b].kind;
    spec.formatted = bases[b].formatted;
    spec.dependencies = bases[b].dependencies;
    spec.text = bases[b].text;
    spec.nx = 3;
    spec.ny = 2;
    spec.nz = 2;
    const std::string base_path = files_.file("BASE" + std::to_string(b) + ".FEM");
    ASSERT_EQ(ifgen::write_grid_file(spec, base_path, kReadUnit), 0);
    if (bases[b].others) {
      const std::string others = files_.file("OTHERS.FEM");
      ASSERT_EQ(write_other_records(spec, others, kReadUnit), 0);
      splice_before_iend(base_path, others, spec.formatted);
    }
    const std::string original = testkit::slurp(base_path);

    // The file as generated reads without an error in every mode it is read with.
    bool result = false;
    for (int mode : modes) {
      note_case(std::string(tag) + "base " + std::to_string(b) + " unchanged, mode " + std::to_string(mode),
                base_path, "fuzz-stop-base.FEM");
      read(base_path, spec.formatted, mode, result);
      ASSERT_TRUE(result) << "base " << b << " does not read in mode " << mode;
      if (bases[b].others) {  // the records of the other kinds were read, none passed over
        EXPECT_TRUE(issued("        2 LOAD CASES READ")) << mode;
        EXPECT_FALSE(issued("CARD NOT INTERPRETED")) << mode;
      }
    }

    const std::string path = files_.file("CASE.FEM");
    for (long k = 0; k < cases_per_base; ++k, ++case_number) {
      std::string bytes = original;
      std::string what = mutator.mutate(bytes, spec.formatted);
      int mode = modes[static_cast<std::size_t>(case_number) % modes.size()];
      testkit::spill(path, bytes);
      std::string label = std::string(tag) + "case " + std::to_string(case_number) + " (base " +
                          std::to_string(b) + ", mode " + std::to_string(mode) + ": " + what + ")";
      SCOPED_TRACE(label);
      note_case(label, path,
                "fuzz-stop-" + std::string(tag) + std::to_string(seed) + "-" + std::to_string(case_number) +
                    ".FEM");
      read(path, spec.formatted, mode, result);
      if (HasFatalFailure()) return;
      if (!result) ++refused;
    }
  }
  // The mutations reach the readers' checks: most damaged files are refused.
  EXPECT_GT(refused, case_number / 2);
}

// This program's model, read as READ reads: record group 1.
TEST_F(ReaderFuzz, DamagedFilesAreRefusedWithAMessage) {
  const std::array<Base, 6> bases = {{{ifgen::ElementKind::Shell4, true, true, false, false},
                                      {ifgen::ElementKind::Shell4, false, false, true, false},
                                      {ifgen::ElementKind::Solid8, true, false, true, false},
                                      {ifgen::ElementKind::Solid8, false, true, false, false},
                                      {ifgen::ElementKind::Shell4, true, true, false, true},
                                      {ifgen::ElementKind::Solid8, false, false, true, true}}};
  constexpr std::array<int, 2> modes = {11, 1};  // the modes READ passes
  fuzz(bases, modes, "");
}

// Lines that do not end within what a card takes: the whole file as one line without its line
// ends, a line of 1 MB, and a device that never ends a line. Each reading comes back with the
// failed read of that line ("INPUT RECORD TOO LONG"), at once.
TEST_F(ReaderFuzz, EndlessLinesEndTheReadingAtOnce) {
  ifgen::GridSpec spec;
  spec.type = kType;
  spec.kind = ifgen::ElementKind::Shell4;
  spec.nx = 3;
  spec.ny = 2;
  spec.nz = 2;
  const std::string base_path = files_.file("BASE.FEM");
  ASSERT_EQ(ifgen::write_grid_file(spec, base_path, kReadUnit), 0);
  const std::string original = testkit::slurp(base_path);
  std::string no_line_end = original;
  std::erase(no_line_end, '\n');
  Pieces long_line = split(original, true);
  ASSERT_GT(long_line.items.size(), 10u);
  long_line.items[6].append(std::size_t{1} << 20, '9');

  const std::string path = files_.file("CASE.FEM");
  const std::array<std::pair<const char*, std::string>, 3> cases = {
      {{"no line end", no_line_end}, {"a line of 1 MB", join(long_line)}, {"/dev/zero", ""}}};
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    const bool device = bytes.empty();
    if (!device) testkit::spill(path, bytes);
    note_case(what, device ? "/dev/zero" : path, "fuzz-stop-endless.FEM");
    bool result = true;
    const auto start = std::chrono::steady_clock::now();
    read(device ? "/dev/zero" : path, true, 11, result);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(result);
    EXPECT_TRUE(issued("INPUT RECORD TOO LONG"));
  }
}

// The model of the family's program that holds node masses and concepts, read in record groups
// 2 and 3 as well, with every kind of record.
TEST_F(FamilyReaderFuzz, DamagedFilesOfEveryRecordKindAreRefusedWithAMessage) {
  const std::array<Base, 2> bases = {{{ifgen::ElementKind::Shell4, true, true, false, true},
                                      {ifgen::ElementKind::Solid8, false, false, true, true}}};
  constexpr std::array<int, 4> modes = {12, 13, 2, 11};
  fuzz(bases, modes, "family-");
}

}  // namespace
}  // namespace korval
