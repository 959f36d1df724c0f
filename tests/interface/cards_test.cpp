#include "interface/interface.h"

#include "support/fortfmt.h"
#include "support/ident.h"
#include "support/units.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace korval;

namespace {

using testkit::slurp;
using testkit::spill;

constexpr int kUnit = 21;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A 72-column formatted line from a name and four 16-column fields.
std::string line72(std::string name, const std::string& f1 = "", const std::string& f2 = "",
                   const std::string& f3 = "", const std::string& f4 = "") {
  name.resize(8, ' ');
  auto field = [](std::string f) { return std::string(16 - f.size(), ' ') + f; };
  return name + field(f1) + field(f2) + field(f3) + field(f4);
}

// One unformatted record: its body between two little-endian length marks.
std::string framed(const std::string& body) {
  std::string mark(4, '\0');
  auto n = static_cast<std::uint32_t>(body.size());
  for (int k = 0; k < 4; ++k) mark[static_cast<std::size_t>(k)] = static_cast<char>(n >> (8 * k));
  return mark + body + mark;
}

// The little-endian bytes of a single-precision real.
std::string le(float v) {
  auto u = std::bit_cast<std::uint32_t>(v);
  std::string b(4, '\0');
  for (int k = 0; k < 4; ++k) b[static_cast<std::size_t>(k)] = static_cast<char>(u >> (8 * k));
  return b;
}

// The 24-byte body of an unformatted first or continuation line.
std::string value_body(std::string name, float a, float b, float c, float d) {
  name.resize(8, ' ');
  return name + le(a) + le(b) + le(c) + le(d);
}

// One RDCARD result.
struct Card {
  std::string name = std::string(8, ' ');
  std::vector<float> values = std::vector<float>(kCapacity + 3, -7.0F);
  int count = 0;
  std::vector<std::string> text;
  bool eof = false;
  bool complete = false;
  int status = 0;

  static constexpr int kCapacity = 1024;
  float v(int i) const { return values[static_cast<std::size_t>(i - 1)]; }
};

class CardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    close_all_units();
    reset_card_reader();
  }
  void TearDown() override { close_all_units(); }

  std::string path() const { return tmp_.file("cards.fem"); }

  static UnitForm form_of(bool formatted) { return formatted ? UnitForm::Formatted : UnitForm::Unformatted; }

  void open_write(bool formatted) {
    UnitOpen how;
    how.status = UnitStatus::Unknown;
    how.form = form_of(formatted);
    ASSERT_EQ(unit_open(kUnit, path(), how), kIoOk);
    lines_ = 0;
  }

  // Opens the file for reading and makes the priming call.
  void open_read(bool formatted) {
    UnitOpen how;
    how.status = UnitStatus::Old;
    how.form = form_of(formatted);
    how.read_only = true;
    ASSERT_EQ(unit_open(kUnit, path(), how), kIoOk);
    reset_card_reader();
    lines_ = 0;
    read(formatted);
  }

  int write(bool formatted, std::string_view name, std::vector<float> values,
            const std::vector<std::string>& text = {}) {
    int n = static_cast<int>(values.size());
    values.resize((values.size() + 3) / 4 * 4 + 4, -9.0F);
    int status = -99;
    int result = WRCARD(kUnit, formatted, name, values, n, text, lines_, status);
    EXPECT_EQ(result, status);
    return status;
  }

  Card read(bool formatted, int capacity = Card::kCapacity, int text_lines = 5) {
    Card c;
    c.text.assign(static_cast<std::size_t>(text_lines), std::string(72, '?'));
    RDCARD(kUnit, formatted, c.name, c.values, capacity, c.count, c.text, c.eof, c.complete, lines_,
           c.status);
    return c;
  }

  // Reads a formatted file of an IDENT line, then one GNODE line for each field with it as the
  // first value, then IEND: each first value, as its bits, is the one expected of that field.
  void expect_first_values(const std::vector<std::pair<std::string, float>>& expected) {
    std::string deck = line72("IDENT", "1") + "\n";
    for (const auto& [field, value] : expected) deck += line72("GNODE", field) + "\n";
    spill(path(), deck + line72("IEND", "1") + "\n");
    open_read(true);
    read(true);  // IDENT
    for (const auto& [field, value] : expected) {
      Card c = read(true);
      ASSERT_EQ(c.status, kIoOk) << field;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(c.v(1)), std::bit_cast<std::uint32_t>(value)) << "|" << field << "|";
    }
  }

  testkit::TempDir tmp_{"cards"};
  int lines_ = 0;
};

// The IDENT record with values 1 and 12, padded to four values, worked out by
// hand: the formatted line, and the unformatted record with its length marks.
const std::string kIdentLine =
    "IDENT   "
    "  1.00000000E+00"
    "  1.20000000E+01"
    "  0.00000000E+00"
    "  0.00000000E+00";
const std::string kIdentRecord(
    "\x18\x00\x00\x00"
    "IDENT   "
    "\x00\x00\x80\x3F"
    "\x00\x00\x40\x41"
    "\x00\x00\x00\x00"
    "\x00\x00\x00\x00"
    "\x18\x00\x00\x00",
    32);

TEST_F(CardsTest, IdentRecordHasTheLayoutByteForByte) {
  for (bool formatted : {true, false}) {
    SCOPED_TRACE(formatted ? "formatted" : "unformatted");
    const std::string golden = formatted ? kIdentLine + "\n" : kIdentRecord;
    ASSERT_EQ(golden.size(), formatted ? 73U : 32U);

    open_write(formatted);
    std::vector<float> values{1.0F, 12.0F, -9.0F, -9.0F};
    int status = -99;
    EXPECT_EQ(WRCARD(kUnit, formatted, "IDENT", values, 2, {}, lines_, status), kIoOk);
    EXPECT_EQ(lines_, 1);
    EXPECT_EQ(values[2], 0.0F);  // padded in the caller's array
    EXPECT_EQ(values[3], 0.0F);
    unit_close(kUnit);
    EXPECT_EQ(slurp(path()), golden);

    spill(path(), golden);
    open_read(formatted);
    Card c = read(formatted);
    EXPECT_EQ(c.status, kIoOk);
    EXPECT_EQ(c.name, "IDENT   ");
    ASSERT_EQ(c.count, 4);
    EXPECT_EQ(c.v(1), 1.0F);
    EXPECT_EQ(c.v(2), 12.0F);
    EXPECT_EQ(c.v(3), 0.0F);
    EXPECT_EQ(c.v(4), 0.0F);
    EXPECT_TRUE(c.eof);  // the last record comes with the end of the file
    EXPECT_TRUE(c.complete);
    EXPECT_EQ(lines_, 2);  // the priming line and the end-of-file read
    unit_close(kUnit);
  }
}

// Both forms hold the same records; the layout of each form is checked where it shows.
class CardsFormTest : public CardsTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool formatted() const { return GetParam(); }
  // The lines or records of the file: line length, or record body length (the marks checked).
  std::vector<std::size_t> units_of_file() const {
    std::vector<std::size_t> sizes;
    std::string bytes = slurp(path());
    if (formatted()) {
      for (const std::string& l : testkit::lines_of(path())) sizes.push_back(l.size());
      return sizes;
    }
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
      std::uint32_t n = 0;
      for (int k = 0; k < 4; ++k)
        n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
      sizes.push_back(n);
      at += 8 + n;
    }
    EXPECT_EQ(at, bytes.size());
    return sizes;
  }
  std::size_t line_size() const { return formatted() ? 72 : 24; }

  // Reads a record of 1024 + rest values numbered from 1 (values 3 and 4 aside): 1024 values with
  // complete false, then the rest under a blank name. Returns the second piece.
  Card read_in_two_pieces(const std::string& name, int rest) {
    Card c = read(formatted());
    EXPECT_EQ(c.name, name);
    EXPECT_EQ(c.count, 1024);
    EXPECT_FALSE(c.complete);
    EXPECT_EQ(c.v(5), 5.0F);
    EXPECT_EQ(c.v(1024), 1024.0F);
    c = read(formatted());
    EXPECT_EQ(c.name, std::string(8, ' '));
    EXPECT_EQ(c.count, rest);
    EXPECT_TRUE(c.complete);
    EXPECT_EQ(c.v(1), 1025.0F);
    return c;
  }
};

INSTANTIATE_TEST_SUITE_P(Forms, CardsFormTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Formatted" : "Unformatted"; });

TEST_P(CardsFormTest, RecordsArePaddedToWholeLines) {
  open_write(formatted());
  EXPECT_EQ(write(formatted(), "GNODE", {1, 2, 3, 4, 5}), kIoOk);
  EXPECT_EQ(lines_, 2);
  EXPECT_EQ(write(formatted(), "GCOORD", {1, 2, 3, 4}), kIoOk);
  EXPECT_EQ(lines_, 3);
  EXPECT_EQ(write(formatted(), "IEND", {0}), kIoOk);
  unit_close(kUnit);

  EXPECT_EQ(units_of_file(), std::vector<std::size_t>(4, line_size()));
  if (formatted()) {
    EXPECT_EQ(testkit::lines_of(path())[1],
              line72("", "5.00000000E+00", "0.00000000E+00", "0.00000000E+00", "0.00000000E+00"));
  }

  open_read(formatted());
  Card c = read(formatted());
  EXPECT_EQ(c.name, "GNODE   ");
  ASSERT_EQ(c.count, 8);
  EXPECT_EQ(std::vector<float>(c.values.begin(), c.values.begin() + 8),
            (std::vector<float>{1, 2, 3, 4, 5, 0, 0, 0}));
  EXPECT_TRUE(c.complete);
  EXPECT_FALSE(c.eof);
  c = read(formatted());
  EXPECT_EQ(c.name, "GCOORD  ");
  EXPECT_EQ(c.count, 4);
  EXPECT_FALSE(c.eof);
  c = read(formatted());
  EXPECT_EQ(c.name, "IEND    ");
  EXPECT_EQ(c.count, 4);
  EXPECT_TRUE(c.eof);
  EXPECT_TRUE(c.complete);
  EXPECT_EQ(lines_, 5);
}

TEST_P(CardsFormTest, DateRecordCarriesTheIdentificationLines) {
  testkit::ScopedEnv env;
  env.set("KORVAL_TEST_FACTS", "clock=2014-12-13 10:20:30;computer=PC17;user=TESTER");
  open_write(formatted());
  int status = -99;
  WRDATE(kUnit, formatted(), "KORVAL", "7.5-01", "01-JAN-2024", lines_, status);
  EXPECT_EQ(status, kIoOk);
  EXPECT_EQ(lines_, 5);
  EXPECT_EQ(write(formatted(), "IEND", {0}), kIoOk);
  unit_close(kUnit);

  std::vector<std::size_t> expected{line_size(), 72, 72, 72, 72, line_size()};
  EXPECT_EQ(units_of_file(), expected);
  std::vector<std::string> ident(4);
  IDLINS("KORVAL", "7.5-01", "01-JAN-2024", 4, ident, 72);
  if (formatted()) {
    std::vector<std::string> lines = testkit::lines_of(path());
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[0],
              line72("DATE", "1.00000000E+00", "0.00000000E+00", "4.00000000E+00", "7.20000000E+01"));
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(lines[static_cast<std::size_t>(i) + 1], ident[static_cast<std::size_t>(i)]);
  }

  open_read(formatted());
  Card c = read(formatted());
  EXPECT_EQ(c.name, "DATE    ");
  EXPECT_EQ(c.count, 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(c.text[static_cast<std::size_t>(i)], ident[static_cast<std::size_t>(i)]);
  EXPECT_EQ(c.text[4], std::string(72, '?'));
  EXPECT_EQ(read(formatted()).name, "IEND    ");
}

TEST_P(CardsFormTest, TextLinesFollowTheirCounts) {
  const std::string first = "FIRST LINE " + std::string(55, '-') + "LAST 6";  // 72 characters
  open_write(formatted());
  EXPECT_EQ(write(formatted(), "TEXT", {0, 0, 0, 0}), kIoOk);
  EXPECT_EQ(lines_, 1);  // no text lines
  EXPECT_EQ(write(formatted(), "TEXT", {0, 0, 2, 5}, {first, "SECOND LINE"}), kIoOk);
  EXPECT_EQ(write(formatted(), "IEND", {0}), kIoOk);
  unit_close(kUnit);
  EXPECT_EQ(units_of_file(), (std::vector<std::size_t>{line_size(), line_size(), 72, 72, line_size()}));
  if (formatted()) {
    EXPECT_EQ(testkit::lines_of(path())[3], "SECON" + std::string(67, ' '));
  }

  open_read(formatted());
  Card c = read(formatted());
  EXPECT_EQ(c.name, "TEXT    ");
  EXPECT_EQ(c.text[0], std::string(72, '?'));
  // A two-line array: line 2 keeps the last-line length.
  c = read(formatted(), Card::kCapacity, 2);
  EXPECT_EQ(c.name, "TEXT    ");
  EXPECT_EQ(c.text[0], first);
  EXPECT_EQ(c.text[1], "SECON" + std::string(67, ' '));
  EXPECT_EQ(read(formatted()).name, "IEND    ");

  // Lines beyond the array are read and dropped; the line at the array's size is cut to the last-line length.
  unit_close(kUnit);
  open_read(formatted());
  read(formatted());
  c = read(formatted(), Card::kCapacity, 1);
  EXPECT_EQ(c.text[0], first.substr(0, 5) + std::string(67, ' '));
  EXPECT_EQ(read(formatted()).name, "IEND    ");
}

TEST_P(CardsFormTest, TdRecordWritesItsLineWidths) {
  const std::string name_line = "NAME OF THE THING AND MORE";
  const std::string further = std::string(64, 'A') + "DROPPED!";
  const std::string further2 = "SHORT";
  open_write(formatted());
  // One name line of 20 characters, two further lines of 64.
  EXPECT_EQ(write(formatted(), "TDNODE", {1, 7, 120, 264}, {name_line, further, further2}), kIoOk);
  EXPECT_EQ(lines_, 4);
  EXPECT_EQ(write(formatted(), "IEND", {0}), kIoOk);
  unit_close(kUnit);

  if (formatted()) {
    EXPECT_EQ(units_of_file(), std::vector<std::size_t>(5, 72));
    std::vector<std::string> lines = testkit::lines_of(path());
    EXPECT_EQ(lines[1], std::string(8, ' ') + name_line + std::string(38, ' '));
    EXPECT_EQ(lines[2], std::string(8, ' ') + std::string(64, 'A'));
  } else {
    EXPECT_EQ(units_of_file(), (std::vector<std::size_t>{24, 20, 64, 64, 24}));
  }

  open_read(formatted());
  Card c = read(formatted());
  EXPECT_EQ(c.name, "TDNODE  ");
  EXPECT_EQ(c.v(3), 120.0F);
  const std::string name_read = formatted() ? name_line : name_line.substr(0, 20);
  EXPECT_EQ(c.text[0], name_read + std::string(72 - name_read.size(), ' '));
  EXPECT_EQ(c.text[1], std::string(64, 'A') + std::string(8, ' '));
  EXPECT_EQ(c.text[2], further2 + std::string(67, ' '));
  EXPECT_EQ(c.text[3], std::string(72, '?'));
  EXPECT_EQ(read(formatted()).name, "IEND    ");
}

// A record longer than the capacity comes in pieces, the rest under a blank name.
TEST_P(CardsFormTest, LongRecordComesInPieces) {
  std::vector<float> big(1030);
  for (std::size_t k = 0; k < big.size(); ++k) big[k] = static_cast<float>(k + 1);
  std::vector<float> exact(big.begin(), big.begin() + 1024);
  open_write(formatted());
  write(formatted(), "BLDEP", big);
  write(formatted(), "BLDEP", exact);
  write(formatted(), "IEND", {0});
  unit_close(kUnit);

  open_read(formatted());
  Card c = read_in_two_pieces("BLDEP   ", 8);
  EXPECT_EQ(c.v(6), 1030.0F);
  EXPECT_EQ(c.v(7), 0.0F);

  // Exactly the capacity: the named line after it completes the record.
  c = read(formatted());
  EXPECT_EQ(c.name, "BLDEP   ");
  EXPECT_EQ(c.count, 1024);
  EXPECT_TRUE(c.complete);
  c = read(formatted());
  EXPECT_EQ(c.name, "IEND    ");
  EXPECT_TRUE(c.eof);
}

// A BNWALO record of more values than the capacity reads in the same pieces in both forms, though the
// unformatted form keeps values 5 to n in one record.
TEST_P(CardsFormTest, LongValueRecordComesInPiecesToo) {
  std::vector<float> values(1204);  // BNWALO: b x (a + 1) + 4 with a = 1, b = 600
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = static_cast<float>(k + 1);
  values[2] = 1;
  values[3] = 600;
  open_write(formatted());
  write(formatted(), "BNWALO", values);
  write(formatted(), "BEWALO1", {1, 2, 0, 0, 0});  // b = 0: five values, the value record holds one
  write(formatted(), "IEND", {0});
  EXPECT_EQ(lines_, formatted() ? 301 + 2 + 1 : 1 + 1 + 1);
  unit_close(kUnit);
  if (!formatted()) {
    EXPECT_EQ(units_of_file(), (std::vector<std::size_t>{24, 4800, 24, 4, 24}));
  }

  open_read(formatted());
  Card c = read_in_two_pieces("BNWALO  ", 180);
  EXPECT_EQ(c.v(180), 1204.0F);
  c = read(formatted());
  EXPECT_EQ(c.name, "BEWALO1 ");
  EXPECT_EQ(c.count, formatted() ? 8 : 5);
  EXPECT_EQ(c.v(5), 0.0F);
  c = read(formatted());
  EXPECT_EQ(c.name, "IEND    ");
  EXPECT_TRUE(c.eof);
}

TEST_P(CardsFormTest, RandomValuesReadBackExactly) {
  std::mt19937 rng(20240101);
  std::vector<std::vector<float>> records;
  for (int r = 0; r < 300; ++r) {
    std::vector<float> v(1 + rng() % 13);
    for (float& x : v) {
      do x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
      while (!std::isfinite(x));
    }
    records.push_back(v);
  }
  records.push_back({FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, -0.0F});
  open_write(formatted());
  for (const auto& v : records) ASSERT_EQ(write(formatted(), "GCOORD", v), kIoOk);
  unit_close(kUnit);

  open_read(formatted());
  for (const auto& v : records) {
    Card c = read(formatted());
    ASSERT_EQ(c.status, kIoOk);
    ASSERT_EQ(c.count, static_cast<int>((v.size() + 3) / 4 * 4));
    for (std::size_t k = 0; k < v.size(); ++k)
      ASSERT_EQ(std::bit_cast<std::uint32_t>(c.values[k]), std::bit_cast<std::uint32_t>(v[k])) << v[k];
  }
  if (formatted()) {
    // Every field as the general Ew.d formatter writes 1PE16.8.
    std::vector<std::string> lines = testkit::lines_of(path());
    std::size_t at = 0;
    for (const auto& v : records) {
      for (std::size_t k = 0; k < v.size(); ++k) {
        const std::string& line = lines[at + k / 4];
        ASSERT_EQ(line.substr(8 + 16 * (k % 4), 16), fortfmt::format_E(v[k], 16, 8, 1)) << v[k];
      }
      at += (v.size() + 3) / 4;
    }
    EXPECT_EQ(testkit::lines_of(path()).back(),
              line72("GCOORD", "3.40282347E+38", "-3.40282347E+38", "1.40129846E-45", "-0.00000000E+00"));
  }
}

// The fields where nine digits are hardest to get right: exact rounding ties (odd multiples of
// 2^-10 have ten significant digits, the last a 5), the floats next to powers of ten, where the
// digits carry into the exponent, and the extremes of the range.
TEST_F(CardsTest, FieldsNearTiesAndPowersOfTenAreWrittenAsTheGeneralFormatterWritesThem) {
  std::vector<float> values;
  for (int m = 101; m < 1024; m += 2)
    for (float scale : {1.0F, 1024.0F, 1.0F / 1024.0F, 1048576.0F}) values.push_back(static_cast<float>(m) / 1024.0F * scale);
  for (int k = -45; k <= 38; ++k) {
    const auto power = static_cast<float>(std::pow(10.0, k));
    for (float x : {power, std::nextafter(power, 0.0F), std::nextafter(power, FLT_MAX)})
      if (x > 0 && std::isfinite(x)) values.push_back(x);
  }
  for (float x : {999999999.0F, 99999999.0F, 9.99999999e5F, 1.0F, 0.1F, FLT_MIN, FLT_TRUE_MIN, FLT_MAX}) values.push_back(x);
  const std::size_t positive = values.size();
  for (std::size_t k = 0; k < positive; ++k) values.push_back(-values[k]);
  open_write(true);
  for (float x : values) ASSERT_EQ(write(true, "GCOORD", {x}), kIoOk);
  unit_close(kUnit);
  const std::vector<std::string> lines = testkit::lines_of(path());
  ASSERT_EQ(lines.size(), values.size());
  for (std::size_t k = 0; k < values.size(); ++k)
    ASSERT_EQ(lines[k].substr(8, 16), fortfmt::format_E(values[k], 16, 8, 1)) << values[k];
}

// A record left pending by an earlier reading must not break the next one.
TEST_P(CardsFormTest, ResetForgetsThePendingRecord) {
  open_write(formatted());
  write(formatted(), "IDENT", {1, 12, 1});
  write(formatted(), "TEXT", {0, 0, 3, 72}, {"A", "B", "C"});
  write(formatted(), "IEND", {0});
  unit_close(kUnit);

  open_read(formatted());
  EXPECT_EQ(read(formatted()).name, "IDENT   ");  // TEXT is now pending
  unit_rewind(kUnit);

  reset_card_reader();
  Card priming = read(formatted());
  EXPECT_EQ(priming.name, std::string(8, ' '));
  EXPECT_EQ(std::vector<float>(priming.values.begin(), priming.values.begin() + 4),
            std::vector<float>(4, 1.0F));
  EXPECT_EQ(read(formatted()).name, "IDENT   ");
}

TEST_P(CardsFormTest, CountsFromTheFileAreClamped) {
  struct Case {
    const char* what;
    const char* name;
    float v3, v4;
    int text_lines;      // text lines after the first line
    int body_bytes;      // of each text record (unformatted)
    bool reaches_iend;   // false: the count takes the rest of the file
    int kept_formatted;  // characters of the first text line stored (-1: none stored)
    int kept_unformatted;
  };
  const Case cases[] = {
      {"NaN count", "TEXT", kNaN, 72, 0, 72, true, -1, -1},
      {"negative count", "TEXT", -3, 72, 0, 72, true, -1, -1},
      {"huge count reads to the end", "TEXT", 1e30F, 72, 2, 72, false, 72, 72},
      {"last-line length beyond 72", "TEXT", 1, 1e30F, 1, 72, true, 72, 72},
      {"negative last-line length", "TEXT", 1, -5, 1, 72, true, 0, 0},
      {"TD NaN", "TDNODE", kNaN, kNaN, 0, 72, true, -1, -1},
      {"TD negative", "TDNODE", -150, -250, 0, 72, true, -1, -1},
      {"TD huge count", "TDNODE", 1e30F, 0, 2, 72, false, 64, 47},  // INT_MAX: width 47
      {"TD width beyond 72", "TDNODE", 199, 0, 1, 80, true, 64, 72},
      {"BNWALO NaN count", "BNWALO", kNaN, kNaN, 0, 0, true, -1, -1},
      {"BEWALO1 negative count", "BEWALO1", -2, 1, 0, 0, true, -1, -1},  // 1 x (-6 + 4) + 5 = 3
  };
  const std::string content = "LINE" + std::string(76, 'x');
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const bool td = k.name[0] == 'T' && k.name[1] == 'D';
    std::string file;
    if (formatted()) {
      if (std::isnan(k.v3) || std::isnan(k.v4)) continue;  // no formatted field holds NaN
      auto f = [](float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.8E", static_cast<double>(v));
        return std::string(buf);
      };
      file = line72(k.name, "1", "1", f(k.v3), f(k.v4)) + "\n";
      for (int i = 0; i < k.text_lines; ++i)
        file += (std::string(td ? 8 : 0, ' ') + content).substr(0, 72) + "\n";
      file += line72("IEND", "1") + "\n";
    } else {
      file = framed(value_body(k.name, 1, 1, k.v3, k.v4));
      for (int i = 0; i < k.text_lines; ++i)
        file += framed(content.substr(0, static_cast<std::size_t>(k.body_bytes)));
      file += framed(value_body("IEND", 1, 0, 0, 0));
    }
    spill(path(), file);
    open_read(formatted());
    Card c = read(formatted(), Card::kCapacity, 1);
    EXPECT_EQ(c.status, kIoOk);
    EXPECT_EQ(c.count, 4);
    EXPECT_EQ(c.eof, !k.reaches_iend);
    int kept = formatted() ? k.kept_formatted : k.kept_unformatted;
    if (kept < 0) {
      EXPECT_EQ(c.text[0], std::string(72, '?'));
    } else {
      std::string expected = content.substr(0, static_cast<std::size_t>(kept));
      EXPECT_EQ(c.text[0], expected + std::string(72 - expected.size(), ' '));
    }
    if (k.reaches_iend) {
      EXPECT_EQ(read(formatted()).name, "IEND    ");
    }
    unit_close(kUnit);
  }
}

// A count that promises more than the file holds is a failed read, never a read beyond the record.
TEST_F(CardsTest, ValueRecordShorterThanItsCountFails) {
  spill(path(), framed(value_body("BNWALO", 1, 1, 1, 1e30F)) + framed(std::string(8, '\0')) +
                    framed(value_body("IEND", 1, 0, 0, 0)));
  open_read(false);
  Card c = read(false);
  EXPECT_EQ(c.status, kIoTooMuchData);
  EXPECT_EQ(c.name, std::string(8, ' '));
  EXPECT_TRUE(c.complete);
}

TEST_F(CardsTest, ShortUnformattedLineFails) {
  spill(path(), framed(value_body("IDENT", 1, 1, 1, 1)) + framed("GNODE   \1\2\3"));
  open_read(false);
  Card c = read(false);
  EXPECT_EQ(c.status, kIoTooMuchData);
  EXPECT_EQ(c.name, std::string(8, ' '));
}

// A blank-named line where a record is expected continues the record before it; short lines are
// padded with blanks.
TEST_F(CardsTest, FormattedLinesAreReadTolerantly) {
  spill(path(), line72("GNODE", "1.0", "2.0", "3.0", "4.0") + "\n" + line72("", "5.0", "6.0") + "\n" +
                    "GCOORD    7.0\r\n" + "IEND\n");
  open_read(true);
  Card c = read(true);
  EXPECT_EQ(c.name, "GNODE   ");
  ASSERT_EQ(c.count, 8);
  EXPECT_EQ(c.v(5), 5.0F);
  EXPECT_EQ(c.v(8), 0.0F);
  c = read(true);
  EXPECT_EQ(c.name, "GCOORD  ");
  EXPECT_EQ(c.v(1), 7.0F);
  EXPECT_EQ(c.v(4), 0.0F);
  c = read(true);
  EXPECT_EQ(c.name, "IEND    ");
  EXPECT_EQ(c.v(1), 0.0F);
  EXPECT_TRUE(c.eof);
}

TEST_F(CardsTest, FieldReadingRules) {
  struct Case {
    const char* field;
    float value;
    bool ok;
  };
  const Case cases[] = {
      {"  1.00000000E+00", 1.0F, true},
      {"", 0.0F, true},
      {" 1 . 5 E + 0 2  ", 150.0F, true},   // blanks ignored
      {"              25", 2.5e-7F, true},  // eight implied decimals
      {"       -12345678", -0.12345678F, true},
      {"          25E+02", 2.5e-5F, true},  // implied decimals and an exponent
      {"          1.5-05", 1.5e-5F, true},  // exponent without its letter
      {"          1.5+05", 1.5e5F, true},
      {"  1.50000000+038", 1.5e38F, true},  // sign and three digits
      {"  1.00000000-100", 0.0F, true},     // below the range of a real
      {"  1.40129846E-45", FLT_TRUE_MIN, true},
      {"         1.5D+03", 1500.0F, true},
      {"          1.5e03", 1500.0F, true},
      {"           +2.5", 2.5F, true},
      {"             .5", 0.5F, true},
      {"             5.", 5.0F, true},
      {"         -0.0", -0.0F, true},
      {"       16777217.", 16777216.0F, true},  // halfway between two reals: the even one
      {"  1.67772190E+07", 16777220.0F, true},
      {"  3.40282347E+38", FLT_MAX, true},
      {"1.17549435E-38  ", FLT_MIN, true},
      {"  1.00000000+100", 0.0F, false},  // beyond the range of a real
      {"  3.40282357E+38", 0.0F, false},
      {"             1,5", 0.0F, false},
      {"           1.5E ", 0.0F, false},
      {"            1.5X", 0.0F, false},
      {"           1.2.3", 0.0F, false},
      {"               -", 0.0F, false},
      {"               .", 0.0F, false},
      {"            1.5+", 0.0F, false},
      {"         1.5E+-2", 0.0F, false},
      {"             abc", 0.0F, false},
      {"             NaN", 0.0F, false},
      // The writer's form with a byte after the point that is no digit, each side of the digits.
      {"  1.2345:789E+01", 0.0F, false},
      {"  1.23456/89E+01", 0.0F, false},
      {"  1.2345 789E+01", 12.345789F, true},  // a blank inside is ignored
      {"  9.99999999E+01", 99.9999999F, true},
      // The writer's form at the ends of the powers of ten that double holds exactly, and halfway
      // between two reals (the even one).
      {"  1.00000000E+30", 1e30F, true},
      {" -1.00000000E+31", -1e31F, true},
      {"  1.00000000E-14", 1e-14F, true},
      {"  1.00000000E-15", 1e-15F, true},
      {"  1.67772170E+07", 16777216.0F, true},
      {" -3.35544340E+07", -33554432.0F, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string("field |") + k.field + "|");
    std::string field = std::string(k.field).substr(0, 16);
    spill(path(),
          line72("IDENT", "1") + "\n" + line72("GNODE", "9", field, "9") + "\n" + line72("IEND", "1") + "\n");
    open_read(true);
    Card c = read(true);
    if (k.ok) {
      EXPECT_EQ(c.status, kIoOk);
      EXPECT_EQ(c.name, "IDENT   ");
      c = read(true);
      EXPECT_EQ(c.status, kIoOk);
      EXPECT_EQ(c.name, "GNODE   ");
      EXPECT_EQ(std::bit_cast<std::uint32_t>(c.v(2)), std::bit_cast<std::uint32_t>(k.value)) << c.v(2);
      EXPECT_EQ(c.v(3), 9e-8F);
    } else {
      EXPECT_EQ(c.status, kIoConversionError);
      EXPECT_EQ(c.name, std::string(8, ' '));
      EXPECT_TRUE(c.complete);
    }
    unit_close(kUnit);
  }
}

// Numbers of the common form, d.ddd...E+xx with 1 to 14 digits and exponents from -50 to 40, and
// reals in the form the writer gives them, read as std::from_chars reads the same text.
TEST_F(CardsTest, CommonFieldsReadAsFromCharsReadsThem) {
  std::mt19937 rng(5);
  std::vector<std::pair<std::string, float>> expected;
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 14);
    std::string mantissa = std::to_string(1 + rng() % 9) + ".";
    for (int d = 1; d < digits; ++d) mantissa += static_cast<char>('0' + rng() % 10);
    const int exponent = static_cast<int>(rng() % 91) - 50;
    std::string text = mantissa + (exponent < 0 ? "E-" : "E+") + (std::abs(exponent) < 10 ? "0" : "") +
                       std::to_string(std::abs(exponent));
    float value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || text.size() > 16) continue;  // outside the range, or too wide a field
    expected.emplace_back(text, value);
  }
  // And the form the writer gives: any finite real, %16.8E.
  for (int i = 0; i < 20000; ++i) {
    const auto real = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (!std::isfinite(real)) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%16.8E", static_cast<double>(real));
    float value = 0;
    const char* begin = text;
    while (*begin == ' ') ++begin;
    if (std::from_chars(begin, text + 16, value).ec != std::errc()) continue;  // below the range
    expected.emplace_back(text, value);
  }
  expect_first_values(expected);
}

// Numbers at or next to halfway between two reals, read as std::from_chars reads them: integers next
// to powers of two, every other one exactly halfway (the even real), in the writer's form (nine
// digits), as a plain integer with a point and with eight implied decimals, each with either sign.
TEST_F(CardsTest, FieldsHalfwayBetweenRealsReadAsFromCharsReadsThem) {
  std::vector<std::pair<std::string, float>> expected;
  auto add = [&](const std::string& field, const std::string& text) {
    float value = 0;
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), value).ec, std::errc()) << text;
    expected.emplace_back(field, value);
  };
  for (const long long power : {1LL << 24, 1LL << 25, 1LL << 27, 1LL << 29}) {
    for (long long n = power - 300; n <= power + 300; ++n) {
      for (const char* sign : {"", "-"}) {
        char field[32];
        const std::string digits = std::to_string(n);
        std::snprintf(field, sizeof field, " %s%c.%-8sE+%02d", *sign != 0 ? "-" : " ", digits[0],
                      (digits.substr(1) + "00000000").substr(0, 8).c_str(), static_cast<int>(digits.size()) - 1);
        add(field, sign + digits);
        std::snprintf(field, sizeof field, "%15s.", (sign + digits).c_str());
        add(field, sign + digits);
        std::snprintf(field, sizeof field, "%16s", (sign + digits).c_str());  // n x 10^-8
        add(field, sign + digits + "e-8");
      }
    }
  }
  // Twelve digits whose quotient by a power of ten rounds, in double, to exactly halfway between
  // two reals though the number lies to one side of it: the side settles the real.
  for (const char* field : {"8.44870697847-07", "6.74515706487-03", "7.27010888113-06", "5.33312810580-10",
                            "4.19590850953-08", "4.91999409860-04", "8.00149718998-04", "8.72088065762-07"}) {
    add(field, std::string(field).insert(13, "e"));
  }
  expect_first_values(expected);
}

// A line whose name columns hold only blanks and NULs continues the record; any other byte there,
// in whichever column, names a new one.
TEST_F(CardsTest, NameColumnsOfBlanksAndNulsContinueARecord) {
  const std::string nuls("\0 \0\0  \0 ", 8);
  spill(path(), line72("GNODE", "1.", "2.", "3.", "4.") + "\n" + line72(nuls, "5.") + "\n" +
                    line72("       X", "6.") + "\n" + line72("IEND", "1") + "\n");
  open_read(true);
  Card c = read(true);
  ASSERT_EQ(c.status, kIoOk);
  EXPECT_EQ(c.name, "GNODE   ");
  EXPECT_EQ(c.count, 8);
  EXPECT_EQ(c.v(5), 5.0F);
  c = read(true);
  EXPECT_EQ(c.name, "       X");
  EXPECT_EQ(c.v(1), 6.0F);
  EXPECT_EQ(read(true).name, "IEND    ");
}

// Only the records that the filter wants.
bool wants_gcoord(std::string_view name) {
  return name == "GCOORD  ";
}

TEST_F(CardsTest, FilteredRecordsReadAsZerosWithTheirFieldsChecked) {
  spill(path(), line72("IDENT", "1") + "\n" + line72("GNODE", "5", "6", "7", "8") + "\n" + line72("", "9") +
                    "\n" + line72("GCOORD", "1.5", "2.5") + "\n" + line72("DATE", "1.", "0.", "1.", "72.") +
                    "\n" + "a line of text\n" + line72("IEND", "1") + "\n");
  for (bool check : {true, false}) {
    SCOPED_TRACE(check);
    set_card_filter(wants_gcoord, check);
    open_read(true);
    Card c = read(true);
    EXPECT_EQ(c.name, "IDENT   ");
    EXPECT_EQ(c.v(1), 0.0F);
    c = read(true);
    EXPECT_EQ(c.name, "GNODE   ");
    ASSERT_EQ(c.count, 8);  // the layout is the file's
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(c.v(k), 0.0F) << k;
    c = read(true);
    EXPECT_EQ(c.name, "GCOORD  ");
    EXPECT_EQ(c.v(1), 1.5F);
    EXPECT_EQ(c.v(2), 2.5F);
    c = read(true);  // text lines: converted whatever the filter says
    EXPECT_EQ(c.name, "DATE    ");
    EXPECT_EQ(c.v(3), 1.0F);
    EXPECT_EQ(c.text[0].substr(0, 14), "a line of text");
    set_card_filter(nullptr, true);
    unit_close(kUnit);
  }
  // A field that is no number fails the read of a record left out only when fields are checked.
  spill(path(),
        line72("IDENT", "1") + "\n" + line72("GNODE", "5", "1.2.3") + "\n" + line72("IEND", "1") + "\n");
  for (bool check : {true, false}) {
    SCOPED_TRACE(check);
    set_card_filter(wants_gcoord, check);
    open_read(true);
    Card c = read(true);  // IDENT, ended by the GNODE line
    EXPECT_EQ(c.status, check ? kIoConversionError : kIoOk);
    set_card_filter(nullptr, true);
    unit_close(kUnit);
  }
  // Checked fields in the writer's form at the edges of the single-precision range: too large is
  // refused, too small reads as zero and passes.
  struct Edge {
    const char* field;
    bool ok;
  } edges[] = {{"9.99999999E+26", true},  {"1.00000000E+27", true},  {"-3.40282346E+38", true},
               {"3.40282367E+38", false}, {"-1.00000000E+39", false}, {"9.99999999E+99", false},
               {"1.00000000E-99", true},  {"1.0000000xE+00", false}};
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.field);
    spill(path(), line72("IDENT", "1") + "\n" + line72("GNODE", "5", e.field) + "\n" + line72("IEND", "1") +
                      "\n");
    set_card_filter(wants_gcoord, true);
    open_read(true);
    EXPECT_EQ(read(true).status, e.ok ? kIoOk : kIoConversionError);
    set_card_filter(nullptr, true);
    unit_close(kUnit);
  }
}

// A filter set again is asked again, also for the name it was asked last.
bool wants_nothing(std::string_view) {
  return false;
}

TEST_F(CardsTest, AFilterSetAgainIsAskedAgain) {
  spill(path(), line72("IDENT", "1") + "\n" + line72("GCOORD", "1.5") + "\n" + line72("GCOORD", "2.5") + "\n" +
                    line72("GCOORD", "3.5") + "\n" + line72("IEND", "1") + "\n");
  set_card_filter(wants_gcoord, true);
  open_read(true);
  EXPECT_EQ(read(true).name, "IDENT   ");
  EXPECT_EQ(read(true).v(1), 1.5F);
  set_card_filter(wants_nothing, true);  // the next line read is the third GCOORD's
  EXPECT_EQ(read(true).v(1), 2.5F);
  EXPECT_EQ(read(true).v(1), 0.0F);
  set_card_filter(nullptr, true);
  unit_close(kUnit);
}

// A field of the writer's form with any one byte out of place is no number, whether the record's
// values are converted or only checked.
TEST_F(CardsTest, WrittenFormWithAByteOutOfPlaceIsNoNumber) {
  const std::string good = "  1.23456789E+01";
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (char bad : {'x', ':', '/', '\xff'}) {
      std::string field = good;
      field[at] = bad;
      SCOPED_TRACE("field |" + field + "|");
      for (bool converted : {true, false}) {
        set_card_filter(converted ? nullptr : wants_gcoord, true);
        spill(path(), line72("IDENT", "1") + "\n" + line72("GNODE", "9", field) + "\n" + line72("IEND", "1") +
                          "\n");
        open_read(true);
        EXPECT_EQ(read(true).status, kIoConversionError) << converted;
        set_card_filter(nullptr, true);
        unit_close(kUnit);
      }
    }
  }
}

TEST_F(CardsTest, FailedWriteIsReturnedAndCounted) {
  spill(path(), "");
  UnitOpen how;
  how.status = UnitStatus::Old;
  how.read_only = true;
  ASSERT_EQ(unit_open(kUnit, path(), how), kIoOk);
  std::vector<float> values{1, 2, 3, 4, 5, 6, 7, 8};
  int lines = 0;
  int status = 0;
  EXPECT_EQ(WRCARD(kUnit, true, "GNODE", values, 8, {}, lines, status), kIoReadOnly);
  EXPECT_EQ(status, kIoReadOnly);
  EXPECT_EQ(lines, 1);  // the failed first line counts; nothing after it is tried
}

}  // namespace
