// What the record-reader tests share: a model with superelement 7 current
// (the put/get fixture), the reader's state as REASEL sets it for record
// group 1 of that type, and a call of one record reader on a record given by
// its values (padded with zeros to whole lines, as the card layer returns
// records) that reports the record-OK flag, the status and the lines issued.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "tests/modeldb/pgfixture.h"

namespace korval::rdtest {

inline constexpr int kType = 7;

// What one reader call did.
struct Outcome {
  bool ok = true;
  int status = 0;
  std::vector<std::string> lines;  // the message lines issued during the call

  // Whether a line issued holds text.
  bool said(std::string_view text) const {
    return std::ranges::any_of(lines,
                               [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }

  // Whether message 18 ("ILLEGAL VALUE OF: field = value") was issued for field with value.
  bool illegal(std::string_view field, std::string_view value) const {
    constexpr std::string_view kHead = "ILLEGAL VALUE OF: ";
    auto trim = [](std::string_view t) {
      std::size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
      return a == std::string_view::npos ? std::string_view() : t.substr(a, b - a + 1);
    };
    for (std::string_view l : lines) {
      std::size_t at = l.find(kHead);
      if (at == std::string_view::npos) continue;
      std::string_view rest = l.substr(at + kHead.size());
      std::size_t equals = rest.find(" = ");
      if (equals != std::string_view::npos && trim(rest.substr(0, equals)) == field &&
          trim(rest.substr(equals + 3)) == value)
        return true;
    }
    return false;
  }
};

// A record reader of either signature.
template <typename Values>
using Reader = void (*)(int, Values, int, bool&, int&);

class Records : public pgtest::InSuperelement<kType> {
 protected:
  void SetUp() override {
    pgtest::InSuperelement<kType>::SetUp();
    reset_reader();
  }

  static void reset_reader() {
    reader_state() = InterfaceReaderState{};
    reader_state().type = kType;
    reader_state().tolerance = 1.0e-3F;
  }

  // Calls reader with the record of values in the reader's value buffer; count is the number of
  // values rounded up to whole lines of 4 unless given.
  template <typename Values>
  static Outcome read(Reader<Values> reader, std::initializer_list<float> values, int group = 1,
                      int count = -1) {
    return read(reader, std::vector<float>(values), group, count);
  }
  template <typename Values>
  static Outcome read(Reader<Values> reader, const std::vector<float>& values, int group = 1,
                      int count = -1) {
    std::vector<float>& buffer = reader_state().values;
    std::fill(buffer.begin(), buffer.end(), 0.0F);
    std::copy(values.begin(), values.end(), buffer.begin());
    if (count < 0) count = std::max(4, static_cast<int>((values.size() + 3) / 4 * 4));
    pgtest::issued().clear();
    Outcome out;
    reader(group, std::span<float>(buffer), count, out.ok, out.status);
    out.lines = pgtest::issued();
    return out;
  }

  // GNODE records for the next nodes, one per code: node i gets external number 100 + i, six
  // degrees of freedom for code 0, else the degrees of freedom that the digits of code name.
  static void make_nodes(std::initializer_list<int> codes, int group = 1) {
    float i = static_cast<float>(reader_state().node_counter + 1);
    for (int code : codes) {
      int digits = 0;
      for (int c = code; c > 0; c /= 10) ++digits;
      Outcome out =
          read(RGNODE, {100.0F + i, i, static_cast<float>(code == 0 ? 6 : digits), static_cast<float>(code)},
               group);
      ASSERT_TRUE(out.ok) << code;
      i += 1.0F;
    }
  }

  // The node of internal number n.
  static int node(int n) {
    int p = IPNONE;
    GSQNOD(n, p);
    return p;
  }

  // The codes of a node's boundary-condition record; nullopt-like: all 99 without one.
  static DofCodes codes_of(int n) {
    DofCodes codes{};
    codes.fill(99);
    int record = IPNONE;
    GNODIP(node(n), 0, 2, record);
    if (record == IPNONE) return codes;
    int number = 0, owner = 0, head = 0;
    GBNDP(record, number, codes, owner, head);
    return codes;
  }

  // Declares a data type this program's type definer leaves out, as another program of the
  // family would.
  static void declare(int type) {
    int status = -99;
    NEWTYP(type, 1, true, true, false, false, 0, false, status);
    ASSERT_EQ(status, 0);
  }
};

}  // namespace korval::rdtest
