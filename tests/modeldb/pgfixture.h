// What the put/get tests share: the file-system fixture with the put/get
// library started as the assembly program starts it (INIMDB and the layouts),
// the main program's type definer, and the model file opened through NPGFIL;
// InSuperelement adds a new model with one superelement current.
#pragma once

#include <gtest/gtest.h>

#include <array>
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

// The put/get library started as the assembly program starts it (INIMDB with the program code,
// then the layouts in their order) and the main program's type definer; the file system must be
// started.
inline void start_putget(std::string_view code = "QZ5820") {
  reset_harpen();
  INIMDB(code, kProgramNumber, 100, 100, 1, 1, 4);
  fix_layouts(code, 1, 1, 10000000);
  set_type_definer(declare_all_types);
}

// The file-system fixture (messages, TOGRIM, the model file MODEL.MOD on unit 12 in a fresh
// folder) with the put/get library on top.
class PutGet : public fstest::FileSystem {
 protected:
  void SetUp() override { start_program(); }
  void TearDown() override {
    reset_harpen();
    fstest::FileSystem::TearDown();
  }

  // A fresh program up to the point where a model file can be opened.
  void start_program(std::string_view code = "QZ5820") {
    start();
    start_putget(code);
  }

  // Opens the model file ("NEW" or "OLD") and hands it to NPGFIL; the returned name has width
  // name_width. Returns NPGFIL's status.
  int open_model(bool fresh, int name_width = 20) {
    open(fresh ? "NEW" : "OLD");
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

  std::string name_;
  int number_ = 0;
};

// A node of the current superelement with key at xyz; with codes a boundary-condition record of them.
inline int node_with_codes(const NodeKey& key, std::array<float, 3> xyz, const DofCodes* codes = nullptr) {
  int node = IPNONE, status = -99;
  NEWNOD(key, xyz, node, status);
  EXPECT_EQ(status, 0);
  if (codes != nullptr) {
    int record = IPNONE;
    NEWBND(0, *codes, node, IPNONE, record, status);
    EXPECT_EQ(status, 0);
    PNODIP(node, 0, 2, record);
  }
  return node;
}

// A new model with superelement Type (index 0) made and its directory current.
template <int Type>
class InSuperelement : public PutGet {
 protected:
  void SetUp() override {
    PutGet::SetUp();
    new_model();
    int status = -99;
    NEWSEL(Type, 0, status);
    ASSERT_EQ(status, 0);
    select();
  }

  // Makes superelement type (index 0) current.
  static void select(int type = Type) {
    int status = -99;
    CURSEL(type, 0, status);
    ASSERT_EQ(status, 0);
  }

  // Saves, reopens in a fresh program and makes superelement Type current again.
  void reopen_here() {
    ASSERT_EQ(reopen(), 0);
    select();
  }

  // The number of instances of a data type in the current directory.
  static int count(int type) {
    int n = -1;
    ANTDAT(type, n);
    return n;
  }
};

}  // namespace korval::pgtest
