// What the record-writer tests share: a model with superelement 7 current
// (the put/get fixture), small builders of its nodes and elements, and a run
// of one record writer into a formatted file that reports the status, the
// file's lines, the message lines issued and the progress display's calls.
// Expected lines are built by record(), which lays out values with printf's
// %16.8E (one digit, eight decimals, a four-character exponent), apart from
// the card layer's own formatting.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cmdinput/state.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "picture/picture.h"
#include "support/numbra.h"
#include "support/units.h"
#include "tests/modeldb/pgfixture.h"
#include "tests/testkit/testkit.h"

namespace korval::wrtest {

inline constexpr int kType = 7;
inline constexpr int kUnit = 31;

// The formatted lines of a record of values: a first line under name, continuation lines under
// eight blanks, the last one padded with zeros.
inline std::vector<std::string> record(std::string_view name, std::vector<float> values) {
  values.resize(std::max<std::size_t>(4, (values.size() + 3) / 4 * 4), 0.0F);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < values.size(); i += 4) {
    char line[80];
    std::snprintf(line, sizeof line, "%-8.8s%16.8E%16.8E%16.8E%16.8E", i == 0 ? std::string(name).c_str() : "",
                  static_cast<double>(values[i]), static_cast<double>(values[i + 1]),
                  static_cast<double>(values[i + 2]), static_cast<double>(values[i + 3]));
    lines.emplace_back(line);
  }
  return lines;
}

// The lines of several records one after the other.
inline std::vector<std::string> records(std::string_view name, const std::vector<std::vector<float>>& each) {
  std::vector<std::string> lines;
  for (const std::vector<float>& values : each) {
    std::vector<std::string> r = record(name, values);
    lines.insert(lines.end(), r.begin(), r.end());
  }
  return lines;
}

// What one writer call did.
struct Written {
  int status = -99;
  std::vector<std::string> lines;     // the file
  std::vector<std::string> messages;  // message lines issued
  std::vector<std::string> progress;  // PRGBAR calls recorded

  bool said(std::string_view text) const {
    return std::ranges::any_of(messages, [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  int times_said(std::string_view text) const {
    return static_cast<int>(
        std::ranges::count_if(messages, [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }
};

class Writers : public pgtest::InSuperelement<kType> {
 protected:
  void SetUp() override {
    pgtest::InSuperelement<kType>::SetUp();
    reset_picture();
    cmd_state().command_active = true;  // a command runs: the abort test answers "go on"
  }
  void TearDown() override {
    unit_close(kUnit);
    pgtest::InSuperelement<kType>::TearDown();
  }

  // Runs writer into a fresh formatted file with the writer's state set for dimension, the
  // node-numbering option and the inverse-matrix flag.
  Written run(void (*writer)(int&), int dimension = 3, int numbering = 1, bool inverse = true) {
    InterfaceWriterState& w = writer_state();
    w = InterfaceWriterState{};
    w.inverse_matrix = inverse;
    w.dimension = dimension;
    w.node_numbering = numbering;
    w.tolerance = 0.001F;
    w.unit = kUnit;
    w.formatted = true;
    const std::string path = dir_.file("written.fem");
    std::remove(path.c_str());  // an open of an existing file keeps its contents
    UnitOpen how;
    how.status = UnitStatus::Unknown;
    EXPECT_EQ(unit_open(kUnit, path, how), 0);
    pgtest::issued().clear();
    reset_picture();
    Written out;
    writer(out.status);
    unit_close(kUnit);
    out.messages = pgtest::issued();
    for (const std::string& call : picture_calls())
      if (call.rfind("PRGBAR", 0) == 0) out.progress.push_back(call);
    std::istringstream in(testkit::slurp(path));
    for (std::string line; std::getline(in, line);) out.lines.push_back(line);
    return out;
  }

  // A node with external number 100 + i (i its internal number when made in order) at xyz; with
  // codes other than none a boundary-condition record of them.
  static int make_node(int i, std::array<float, 3> xyz, const DofCodes* codes = nullptr) {
    return pgtest::node_with_codes({kType, 1, 100 + i}, xyz, codes);
  }

  // The node of internal number n.
  static int node(int n) {
    int p = IPNONE;
    GSQNOD(n, p);
    return p;
  }

  // A transformation with number and matrix.
  static int make_transformation(int number, const TransformationMatrix& m) {
    int record = IPNONE, status = -99;
    NEWTRN(number, m, record, status);
    EXPECT_EQ(status, 0);
    return record;
  }

  // A basic element of type and number on the nodes of internal numbers.
  static int make_element(int type, int number, std::vector<int> nodes) {
    for (int& n : nodes) n = node(n);
    int element = IPNONE, status = -99;
    NEWELB(type, number, true, nodes, static_cast<int>(nodes.size()), element, status);
    EXPECT_EQ(status, 0);
    return element;
  }

  testkit::TempDir dir_{"writers"};
};

// The rotation by 90 degrees about Z (by columns: x goes to y, y to -x).
inline constexpr TransformationMatrix kTurnZ = {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0};

}  // namespace korval::wrtest
