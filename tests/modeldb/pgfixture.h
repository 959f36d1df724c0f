// What the put/get tests share: a fresh program started as the assembly
// program starts it (messages, the file system, INIMDB and the layouts), the
// main program's type definer, and a model file on unit 12 opened through
// NPGFIL in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/files.h"
#include "support/messages.h"
#include "tests/modeldb/fsfixture.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

namespace korval::pgtest {

using fstest::issued;
using fstest::kLogUnit;
using fstest::kUnit;
using fstest::note_line;
using fstest::was_issued;

inline constexpr int kProgramNumber = 70401;
inline constexpr int kHandle = 1;

// The main program's type definer: every declaration in its order, ending at the first nonzero
// status.
inline void declare_all_types(int& status) {
  constexpr std::string_view name = "KORVAL   ";
  status = 0;
  auto ok = [&status] { return status == 0; };
  NTPBND(name, status);
  if (ok()) NTPDEP(name, status);
  if (ok()) NTPECC(name, status);
  if (ok()) NTPEL(name, status);
  if (ok()) NTPHNG(name, status);
  if (ok()) NTPLOD(name, status);
  if (ok()) NTPMAT(name, status);
  if (ok()) NTPNOD(name, status);
  if (ok()) NTPSCT(name, status);
  if (ok()) NTPTRN(name, status);
  if (ok()) NTPARR(name, 230, status);
  if (ok()) NTPGSW(status);
  if (ok()) NTPNAM(name, status);
  if (ok()) NTPDES(name, status);
  if (ok()) NTPSET(name, status);
  if (ok()) NTPBLB(name, status);
  if (ok()) NTPSOC(name, status);
  if (ok()) NTPIEQ(name, status);
}

// A fresh program up to the point where a model file can be opened.
inline void start_program() {
  testkit::reset_base();
  testkit::start_messages(kLogUnit, kLogUnit);
  set_log_comment_hook(note_line);
  issued().clear();
  reset_togrim();
  TOGRIM(4, 4, 4, 4, 4, 8);
  reset_harpen();
  INIMDB("QZ5820", kProgramNumber, 100, 100, 1, 1, 4);
  constexpr std::string_view code = "QZ5820";
  NCMBND(code, 1, 1);
  NCMDEP(code, 1, 1);
  NCMECC(code, 1, 1);
  NCMEL(code, 1, 1, 10000000);
  NCMHNG(code, 1, 1);
  NCMLOD(code, 1, 1);
  NCMMAT(code, 1, 1);
  NCMNOD(code, 1, 1);
  NCMSCT(code, 1, 1);
  NCMTRN(code, 1, 1);
  NCMSEQ(code, 1, 1);
  NCMICO(code, 1, 1);
  NCMARR(code, 1, 1);
  NCMSET(code, 1, 1);
  set_type_definer(declare_all_types);
}

class PutGet : public ::testing::Test {
 protected:
  void SetUp() override { start_program(); }
  void TearDown() override {
    close();
    reset_harpen();
    reset_togrim();
    set_log_comment_hook(nullptr);
    testkit::reset_base();
  }

  // Opens file MODEL.MOD of the folder on unit 12 ("NEW" or "OLD") and hands it to NPGFIL; the
  // returned name has width name_width. Returns NPGFIL's status.
  int open_model(bool fresh, int name_width = 20) {
    int iostat = -1;
    OPNDAF(kUnit, dir_.prefix(), "MODEL", ".MOD", fresh ? "NEW" : "OLD", kRecordWords, iostat);
    EXPECT_EQ(iostat, 0);
    name_ = std::string(static_cast<std::size_t>(name_width), '#');
    number_ = -99;
    int status = -99;
    NPGFIL(kUnit, kHandle, fresh, name_, number_, status);
    return status;
  }

  // A new model, saved.
  void new_model() {
    ASSERT_EQ(open_model(true), 0);
    SAVFIL();
  }

  // Saves, closes and opens the model again in a fresh program.
  int reopen(int name_width = 20) {
    CLSFIL(kUnit, -1);
    close();
    start_program();
    return open_model(false, name_width);
  }

  void close() {
    int iostat = 0;
    CLSUNI(kUnit, iostat);
  }

  std::string path() const { return dir_.file("MODEL.MOD"); }

  testkit::TempDir dir_{"harpen"};
  std::string name_;
  int number_ = 0;
};

}  // namespace korval::pgtest
