// What the file-system tests share: a fresh program with the message module
// started, the file system initialised, and a model file on unit 12 in a
// fresh folder; raw reads of the file; a simulated crash.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "modeldb/fsstate.h"
#include "modeldb/togrim.h"
#include "support/files.h"
#include "support/messages.h"
#include "support/units.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

namespace korval::fstest {

inline constexpr int kUnit = 12;
inline constexpr int kLogUnit = 40;

// Issued and echoed message lines: kept for the test and written to standard error, where a
// death test finds them.
inline std::vector<std::string>& issued() {
  static std::vector<std::string> lines;
  return lines;
}

inline void note_line(int, std::string_view text) {
  issued().emplace_back(text);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

// Whether some issued line holds text.
inline bool was_issued(std::string_view text) {
  for (const std::string& line : issued())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Runs act inside a death test's child: a stop ends the child with its own status; an act that
// returns ends it with status 0 after "NOT STOPPED", so that the test's pattern cannot match.
template <typename Act>
[[noreturn]] void must_stop(Act&& act) {
  act();
  std::fprintf(stderr, "NOT STOPPED\n");
  std::exit(0);
}

// Little-endian word k (from 1) of a record image.
inline std::int32_t le_word(const std::string& bytes, std::size_t record, int k) {
  std::size_t at = (record - 1) * kRecordBytes + static_cast<std::size_t>(k - 1) * 4;
  auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
  };
  return static_cast<std::int32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
}

// Starts a fresh program and opens the model file MODEL.DAT of dir on unit 12 with the message
// log beside it: a new file gets its main directory, which is then made current. Death-test
// children use it too, so it reports through its result only.
inline bool open_main_directory(const testkit::TempDir& dir, bool fresh) {
  testkit::reset_base();
  unit_open(kLogUnit, dir.file("KORVAL.MLG"), UnitOpen{});
  testkit::start_messages(kLogUnit, kLogUnit);
  reset_togrim();
  TOGRIM(4, 4, 4, 4, 4, 8);
  int iostat = -1, status = -1, owner = 0, previous = 0, next = 0;
  OPNDAF(kUnit, dir.prefix(), "MODEL", ".DAT", fresh ? "NEW" : "OLD", kRecordWords, iostat);
  if (iostat != 0) return false;
  if (fresh) {
    NITFIL(kUnit, -1, status);
    if (status != 0 || NEWDIR(kUnit, -1, 0, status) != 1) return false;
  }
  CURDIR(kUnit, -1, 1, owner, previous, next, status);
  return status == 0;
}

class FileSystem : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override {
    int iostat = 0;
    CLSUNI(kUnit, iostat);
    reset_togrim();
    set_log_comment_hook(nullptr);
    testkit::reset_base();
  }

  // A fresh program: messages started, the file system initialised, no unit open.
  void start() {
    testkit::reset_base();
    testkit::start_messages(kLogUnit, kLogUnit);
    set_log_comment_hook(note_line);
    issued().clear();
    reset_togrim();
    TOGRIM(4, 4, 4, 4, 4, 8);
  }

  // Opens the model file on unit 12 with status "NEW" or "OLD".
  void open(std::string_view status) {
    int iostat = -1;
    OPNDAF(kUnit, dir_.prefix(), "MODEL", ".MOD", status, kRecordWords, iostat);
    ASSERT_EQ(iostat, 0);
  }

  // Opens the model file read-only on unit 12: a file that cannot be written, nor grow.
  void open_read_only() {
    UnitOpen how;
    how.access = UnitAccess::Direct;
    how.form = UnitForm::Unformatted;
    how.status = UnitStatus::Old;
    how.read_only = true;
    how.record_length = kRecordBytes;
    ASSERT_EQ(unit_open(kUnit, path(), how), kIoOk);
  }

  // A new model file with its main directory, current, saved.
  void new_model() {
    open("NEW");
    int status = -99;
    NITFIL(kUnit, -1, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(NEWDIR(kUnit, -1, 0, status), 1);
    make_current(1);
    SAVFIL();
  }

  void make_current(int record) {
    int owner = 0, previous = 0, next = 0, status = -99;
    CURDIR(kUnit, -1, record, owner, previous, next, status);
    ASSERT_EQ(status, 0);
  }

  // The words of record r, resident: word k at [k].
  static std::int32_t* resident(int record, int kind = -2) {
    int b = 0, base = 0, copy = 0, status = 1;
    GFIREC(kUnit, record, kind, b, base, copy, status);
    return &pool_word(base);
  }

  // The program ends without a save: the pool is dropped, the unit closed, nothing written.
  void crash() {
    int iostat = 0;
    CLSUNI(kUnit, iostat);
    reset_togrim();
    TOGRIM(4, 4, 4, 4, 4, 8);
  }

  std::string path() const { return dir_.file("MODEL.MOD"); }
  std::string journal() const { return path() + "-journal"; }
  std::string bytes() const { return testkit::slurp(path()); }

  testkit::TempDir dir_{"togrim"};
};

}  // namespace korval::fstest
