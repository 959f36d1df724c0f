// Whole runs of the program (the real entry with the program's routines, in a child process in a
// fresh folder): the model open and its failures, the save and the reopen, the emergency save and
// its roll-back, a session killed midway, and the backup of a model file replaced by a new one.
#include "assembly/mainprog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "modeldb/fsstate.h"
#include "modeldb/harpen.h"
#include "modeldb/journal.h"
#include "modeldb/togrim.h"
#include "support/files.h"
#include "support/units.h"
#include "tests/cmdinput/feed.h"
#include "tests/testkit/program.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;
using testkit::lines_of;
using testkit::program_entry;
using testkit::run_child;
using testkit::run_program;
using testkit::slurp;
using testkit::spill;
using testkit::start_child;
using testkit::TempDir;
using testkit::wait_child;

constexpr long long kNewModelBytes = 4LL * kRecordBytes;

// The batch command line of model name with status.
std::vector<std::string> batch(std::string_view status, std::string_view name = "M1") {
  return {"/INTERFACE=COMMAND", "/NOHEADER", "/NAME=" + std::string(name), "/STATUS=" + std::string(status)};
}

class ProgramRun : public ::testing::Test {
 protected:
  TempDir folder{"mainprog"};
  std::vector<std::string> log() { return lines_of(folder.file("KORVAL.MLG")); }
  std::vector<std::string> journal(std::string_view name = "M1") {
    return lines_of(folder.file(std::string(name) + ".JNL"));
  }
  long long bytes(std::string_view name) {
    std::error_code ec;
    auto n = std::filesystem::file_size(folder.file(name), ec);
    return ec ? -1 : static_cast<long long>(n);
  }
  bool exists(std::string_view name) { return std::filesystem::exists(folder.file(name)); }

  // Reopens M1 as an old model in a run that ends normally; its message log reports the abnormal
  // close with the two counters and no open failure.
  void expect_reopen_reports(int not_saved, int windups) {
    ASSERT_EQ(run_program(folder, batch("OLD")), 0);
    std::vector<std::string> lines = log();
    EXPECT_FALSE(has_text(lines, "ERROR WHEN"));
    EXPECT_TRUE(has_text(lines, "MODEL FILE HAS BEEN ABNORMALLY CLOSED"));
    EXPECT_TRUE(has_text(lines, counter_line("NOT SAVED AT ALL  = ", not_saved)));
    EXPECT_TRUE(has_text(lines, counter_line("SAVED WITH WINDUP = ", windups)));
  }

  // A line of message -17: the text and the counter in six columns.
  static std::string counter_line(const std::string& text, int value) {
    char field[16];
    std::snprintf(field, sizeof field, "%6d", value);
    return text + field;
  }
};

// Makes M1.MOD in folder a new model file of the program with that code and program number, as
// another program (or another version of this one) would leave it.
void make_foreign_model(const TempDir& folder, const char* code, int number) {
  ASSERT_EQ(run_child(folder,
                      [code, number] {
                        TOGRIM(4, 4, 4, 4, 4, 8);
                        INIMDB(code, number, 100, 100, 1, 1, 4);
                        fix_layouts(code, 1, 1, 10000000);
                        set_type_definer(NTPALL);
                        int iostat = 0, status = 0, made_number = 0;
                        std::string made_by(10, ' ');
                        OPNDAF(12, "", "M1", ".MOD", "NEW", kRecordWords, iostat);
                        if (iostat != 0) _exit(90);
                        NPGFIL(12, -1, true, made_by, made_number, status);
                        if (status != 0) _exit(91);
                        CLSFIL(12, -1);
                        unit_close(12);
                      }),
            0);
}

// A new model is four records; its command log is headed and closed; the reopen appends a second
// block and finds the model closed normally.
TEST_F(ProgramRun, NewModelThenReopenAddsASecondBlockToTheCommandLog) {
  ASSERT_EQ(run_program(folder, batch("NEW")), 0);
  EXPECT_EQ(bytes("M1.MOD"), kNewModelBytes);
  std::vector<std::string> first = journal();
  ASSERT_GE(first.size(), 8u);
  EXPECT_EQ(first[0], "%%");
  EXPECT_EQ(first[1].rfind("%% OPENED DATE: ", 0), 0u);
  EXPECT_EQ(first[2], "%%");
  EXPECT_EQ(first[3].rfind("%% PROGRAM:", 0), 0u);
  EXPECT_EQ(first[first.size() - 2].rfind("%% CLOSED DATE: ", 0), 0u);
  EXPECT_TRUE(has_text(log(), "* FORCED EXIT FROM PROGRAM"));

  ASSERT_EQ(run_program(folder, batch("OLD")), 0);
  std::vector<std::string> both = journal();
  EXPECT_EQ(count_holding(both, "%% OPENED DATE: "), 2);
  EXPECT_EQ(count_holding(both, "%% CLOSED DATE: "), 2);
  EXPECT_EQ(std::vector<std::string>(both.begin(), both.begin() + static_cast<long>(first.size())), first);
  EXPECT_FALSE(has_text(log(), "ABNORMALLY CLOSED"));
  EXPECT_EQ(bytes("M1.MOD"), kNewModelBytes);
}

// The command log of a run from a command-input file, replayed as a command-input file into a new
// model, gives the same command log again (but for its dates).
TEST_F(ProgramRun, TheCommandLogReplaysIntoTheSameCommandLog) {
  spill(folder.file("RUN.JNL"),
        "% a typed comment\nASSEMBLY NEW 1\nCHANGE END\nLABEL\nPRINT END\nBOUNDARY 1 2 END\nDELETE LOAD END\nEND\nDEFINE SET A END\n"
        "CHANGE L-D END\nDELETE END\nCHANGE ,\n");
  auto with_file = [](std::string_view model, std::string_view file) {
    std::vector<std::string> args = batch("NEW", model);
    args.push_back("/COMMAND-FILE=" + std::string(file));
    args.push_back("/FORCED-EXIT");
    return args;
  };
  auto undated = [](std::vector<std::string> lines) {
    std::erase_if(lines, [](const std::string& l) { return l.find(" DATE: ") != std::string::npos; });
    return lines;
  };
  ASSERT_EQ(run_program(folder, with_file("M1", "RUN")), 0);
  EXPECT_TRUE(has_text(log(), "END OF COMMAND INPUT FILE"));
  std::vector<std::string> first = journal("M1");
  ASSERT_GT(count_holding(first, " CHANGE"), 0);
  spill(folder.file("RUN2.JNL"), slurp(folder.file("M1.JNL")));
  ASSERT_EQ(run_program(folder, with_file("M2", "RUN2")), 0);
  EXPECT_EQ(undated(journal("M2")), undated(first));
}

// With the names from the command line every open failure is reported once, nothing is left open
// and the run ends with status 1 before the command loop.
TEST_F(ProgramRun, OpenFailuresAreReportedOnceAndEndTheRunWithStatusOne) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> prepare;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no model file", [](const TempDir&) {}, "ERROR WHEN OPENING MODEL"},
      {"not a model file", [](const TempDir& d) { spill(d.file("M1.MOD"), std::string(kRecordBytes, 'x')); },
       "ERROR WHEN INITIALIZING MODEL,BACKUP FILES"},
      {"made by another program", [](const TempDir& d) { make_foreign_model(d, "QZ5842", 70401); },
       "MODEL FILE NOT MADE BY KORVAL"},
      {"another version's model file", [](const TempDir& d) { make_foreign_model(d, "QZ5820", 70400); },
       "WRONG VERSION OF THE MODEL FILE"},
      {"command log cannot be opened",
       [](const TempDir& d) {
         ASSERT_EQ(run_program(d, batch("NEW")), 0);
         std::filesystem::remove(d.file("M1.JNL"));
         std::filesystem::create_directory(d.file("M1.JNL"));
       },
       "ERROR WHEN OPENING LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d("mainprog-fail");
    c.prepare(d);
    const std::string model_before = slurp(d.file("M1.MOD"));
    EXPECT_EQ(run_program(d, batch("OLD"), "CHANGE END\n"), 1);
    std::vector<std::string> messages = lines_of(d.file("KORVAL.MLG"));
    EXPECT_EQ(count_holding(messages, c.message), 1);
    EXPECT_FALSE(has_text(messages, "> ")) << "the command loop ran";
    EXPECT_EQ(slurp(d.file("M1.MOD")), model_before) << "the refused model file was changed";
  }
}

// The commonest failure of old: an old model whose command log is missing opens with a new log.
TEST_F(ProgramRun, OldModelWithoutItsCommandLogGetsANewOne) {
  ASSERT_EQ(run_program(folder, batch("NEW")), 0);
  std::filesystem::remove(folder.file("M1.JNL"));
  EXPECT_EQ(run_program(folder, batch("OLD")), 0);
  EXPECT_FALSE(has_text(log(), "ERROR WHEN OPENING"));
  EXPECT_EQ(count_holding(journal(), "%% OPENED DATE: "), 1);
  EXPECT_EQ(count_holding(journal(), "%% CLOSED DATE: "), 1);
}

// UNKNOWN (the whole word) creates a missing model as new and opens an existing one as old,
// appending to its command log.
TEST_F(ProgramRun, StatusUnknownCreatesAMissingModelAndOpensAnExistingOne) {
  ASSERT_EQ(run_program(folder, batch("UNKNOWN")), 0);
  EXPECT_EQ(bytes("M1.MOD"), kNewModelBytes);
  EXPECT_FALSE(has_text(log(), "ERROR"));

  ASSERT_EQ(run_program(folder, batch("UNKNOWN")), 0);
  EXPECT_FALSE(exists("M1.MOD.bak")) << "the existing model was replaced";
  EXPECT_EQ(count_holding(journal(), "%% OPENED DATE: "), 2);
  EXPECT_FALSE(has_text(log(), "ABNORMALLY CLOSED"));
}

// A system error after the open saves through the emergency save; the next open reports it.
TEST_F(ProgramRun, ForcedSystemErrorSavesAndTheNextOpenReportsTheEmergencySave) {
  EXPECT_EQ(run_program(folder, batch("NEW"), "", {{"KORVAL_TEST_FAULT", "syserr-after-open"}}), 1);
  EXPECT_TRUE(has_text(log(), kWindupSavedLine));
  EXPECT_EQ(journal().at(journal().size() - 2).rfind("%% CLOSED DATE: ", 0), 0u);
  expect_reopen_reports(0, 1);
}

// A system error inside the save after the open counter was lowered: the emergency save does not
// lower it again; stopping once more inside the emergency save ends with its own report.
TEST_F(ProgramRun, SystemErrorInsideTheSaveLowersTheOpenCounterOnce) {
  EXPECT_EQ(run_program(folder, batch("NEW"), "", {{"KORVAL_TEST_FAULT", "syserr-in-save"}}), 1);
  EXPECT_TRUE(has_text(log(), " ***** ERROR WHEN SAVING FILES"));
  EXPECT_TRUE(has_text(log(), "       PROGRAM TERMINATED BY \"KORVAL:WINDUP\""));
  expect_reopen_reports(0, 1);
}

// A stop inside the model database's own checks rolls the model file back to its last save point
// (records written since are restored) instead of writing the pool back. When the roll-back fails
// the message log says so, the journal stays, and the next open rolls the file back.
TEST_F(ProgramRun, StopInTheModelDatabaseRollsTheModelFileBack) {
  for (bool journal_unreadable : {false, true}) {
    SCOPED_TRACE(journal_unreadable ? "journal unreadable" : "journal readable");
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      std::filesystem::remove_all(entry);
    int ended = run_child(folder, [journal_unreadable] {
      KRVREG();
      StartShell(0, "KORVAL", EntryArguments("KORVAL", "/INTERFACE=COMMAND /NOHEADER /NAME=M1 /STATUS=NEW"));
      KRVINI();
      int input_unit = 0, output_unit = 0;
      IOUNIT(2, input_unit, output_unit);
      OPNMLG("KORVAL", output_unit);
      int a = 0, b = 0, status = 0;
      open_model(a, b, status);
      if (status != 0) _exit(90);
      std::filesystem::copy_file("M1.MOD", "saved.MOD");
      // A record overwritten on disk since the save point, and a change still in the pool.
      std::vector<std::int32_t> junk(kRecordWords, 0x5a5a5a5a);
      WRIFIL(12, 2, junk.data(), kRecordWords, status);
      if (status != 0) _exit(91);
      if (journal_unreadable) {
        std::filesystem::rename("M1.MOD-journal", "aside");
        std::filesystem::create_directory("M1.MOD-journal");
      }
      std::int32_t value = 0;
      float real = 0.0F;
      PDBVDT(4711, globals::kCurrentSelement, 0.0F, 0, status);
      GDBVDT(value, 101, real, 0, status);  // past the stored values: the database stops
      _exit(92);
    });
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(has_text(log(), kWindupSavedLine));
    EXPECT_EQ(journal().at(journal().size() - 2).rfind("%% CLOSED DATE: ", 0), 0u);
    if (journal_unreadable) {
      EXPECT_FALSE(has_text(log(), "ROLLED BACK TO ITS LAST SAVE"));
      EXPECT_TRUE(has_text(log(), " ***** MODEL FILE NOT ROLLED BACK BY \"KORVAL:WINDUP\""));
      EXPECT_NE(slurp(folder.file("M1.MOD")), slurp(folder.file("saved.MOD")));
      std::filesystem::remove(folder.file("M1.MOD-journal"));
      std::filesystem::rename(folder.file("aside"), folder.file("M1.MOD-journal"));
    } else {
      EXPECT_EQ(slurp(folder.file("M1.MOD")), slurp(folder.file("saved.MOD")));
      EXPECT_FALSE(exists("M1.MOD-journal"));
      EXPECT_TRUE(has_text(log(), "ROLLED BACK TO ITS LAST SAVE"));
    }
    expect_reopen_reports(1, 0);
    EXPECT_EQ(has_text(log(), "MODEL FILE RESTORED TO ITS LAST SAVE POINT."), journal_unreadable);
  }
}

// Without a model open the emergency save saves nothing and does not stop a second time.
TEST_F(ProgramRun, EmergencySaveWithoutAModelSavesNothing) {
  EXPECT_EQ(run_child(folder,
                      [] {
                        UnitOpen out;
                        out.status = UnitStatus::Unknown;
                        unit_open(kStdOutputUnit, "KORVAL.MLG", out);
                        testkit::start_messages(kStdOutputUnit, kStdOutputUnit);
                        set_emergency_save_hook(WINDUP);
                        SYSERR("TESTER");
                      }),
            1);
  std::vector<std::string> lines = log();
  EXPECT_TRUE(has_text(lines, "SYSTEM ERROR IN ROUTINE: TESTER"));
  EXPECT_FALSE(has_text(lines, "FILES SAVED"));
  EXPECT_FALSE(has_text(lines, "ERROR WHEN SAVING FILES"));
  EXPECT_EQ(count_holding(lines, "%PROGRAM WALKBACK"), 1);
}

// A session killed in the middle leaves a model file whose next open finds it whole and reports
// the open that was not saved.
TEST_F(ProgramRun, KilledSessionLeavesAModelThatReportsItsUnsavedOpen) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const std::vector<std::string> args = batch("NEW");
  pid_t pid = start_child(folder, pipe_fds[0], {}, [&args] { program_entry(args); });
  close(pipe_fds[0]);
  const std::string commands = "CHANGE END\n";
  ASSERT_EQ(write(pipe_fds[1], commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
  // The model is open and the command done once the prompt for the next command stands.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (count_holding(log(), "> ") < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(count_holding(log(), "> "), 2) << "the session did not reach its second prompt";
  kill(pid, SIGKILL);
  EXPECT_EQ(wait_child(pid), 128 + SIGKILL);
  close(pipe_fds[1]);

  expect_reopen_reports(1, 0);
}

// Kills the process at the kill_at-th record written to a model file.
int model_writes = 0, kill_at_write = 0;
void kill_at_model_write(int step) {
  if (step == kStepModelWrite && ++model_writes == kill_at_write) raise(SIGKILL);
}

// A new model killed during its very first save (at any of its record writes) holds nothing
// saved: an old open refuses it and says so; UNKNOWN makes the model anew, keeping the old file
// as its backup, and the new model then opens as a normally closed one.
TEST_F(ProgramRun, ModelWhoseFirstSaveNeverCompletedIsMadeAnewByUnknown) {
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE("killed at record write " + std::to_string(k));
    TempDir d("mainprog-first-save");
    int none = open("/dev/null", O_RDONLY);
    pid_t pid = start_child(d, none, {}, [k] {
      kill_at_write = k;
      set_journal_hook(kill_at_model_write);
      program_entry(batch("NEW"));
    });
    close(none);
    ASSERT_EQ(wait_child(pid), 128 + SIGKILL);

    EXPECT_EQ(run_program(d, batch("OLD")), 1);
    std::vector<std::string> messages = lines_of(d.file("KORVAL.MLG"));
    EXPECT_TRUE(testkit::in_order(messages, {"   ** ERROR WHEN OPENING MODEL      FILE", "      M1.MOD",
                                             "      MODEL FILE NEVER SAVED: IT HOLDS NO MODEL"}));
    EXPECT_FALSE(has_text(messages, "> ")) << "the command loop ran";
    const std::string left = slurp(d.file("M1.MOD"));
    ASSERT_TRUE(left.empty() || left.size() == static_cast<std::size_t>(kRecordBytes)) << left.size();

    EXPECT_EQ(run_program(d, batch("UNKNOWN")), 0);
    messages = lines_of(d.file("KORVAL.MLG"));
    EXPECT_TRUE(testkit::in_order(messages, {"   ** MODEL FILE NEVER SAVED: IT HOLDS NO MODEL", "      M1.MOD",
                                             "      MADE ANEW, THE OLD FILE KEPT AS M1.MOD.bak"}));
    EXPECT_EQ(slurp(d.file("M1.MOD.bak")), left);
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(d.file("M1.MOD"), ec), static_cast<std::uintmax_t>(kNewModelBytes));

    EXPECT_EQ(run_program(d, batch("OLD")), 0);
    messages = lines_of(d.file("KORVAL.MLG"));
    EXPECT_FALSE(has_text(messages, "ERROR WHEN"));
    EXPECT_FALSE(has_text(messages, "ABNORMALLY CLOSED"));
  }
}

// A model file opened as new over an old one keeps the old file's rollback journal with its backup;
// the new file never meets it, and no journal of an older backup survives that backup's replacement.
// The settings are read before the file system starts: the BUFFER memory size sizes the model
// file's buffer pool (65,536 bytes a buffer, at least 50; 150 without a setting). The child's exit
// status is the pool's buffer count.
TEST_F(ProgramRun, SettingsBufferSizeSizesThePool) {
  struct Case {
    const char* settings;  // nullptr: no settings file
    int buffers;
  };
  for (const Case& c :
       {Case{nullptr, 150}, Case{"MSIZE-KORVAL-BUFFER 6553600\n", 100},
        Case{"MSIZE-KORVAL-WORK 400000\nMSIZE 13107200\n", 200}, Case{"MSIZE-KORVAL-BUFFER 65536\n", 50}}) {
    SCOPED_TRACE(c.settings == nullptr ? "none" : c.settings);
    testkit::Env env = {{"KORVAL_SETTINGS", c.settings == nullptr ? "" : folder.file("tavex.set")}};
    if (c.settings != nullptr) spill(folder.file("tavex.set"), c.settings);
    int in = open("/dev/null", O_RDONLY);
    pid_t pid = start_child(folder, in, env, [] {
      unsetenv("KORVAL_TEST_POOL");
      KRVREG();
      StartShell(0, "KORVAL", EntryArguments("KORVAL", "/INTERFACE=COMMAND /NOHEADER /NAME=M1 /STATUS=NEW"));
      KRVINI();
      _exit(fs_state().nbuf);
    });
    close(in);
    EXPECT_EQ(wait_child(pid), c.buffers);
  }
}

TEST(ModelFileBackup, TheOldJournalGoesWithTheBackup) {
  struct Case {
    const char* what;
    bool old_model;
    bool old_journal;
    bool stale_backup_journal;
    const char* backup_journal;  // what M1.MOD.bak-journal holds afterwards; nullptr: none
  };
  const Case cases[] = {
      {"old model with its journal", true, true, false, "old journal"},
      {"old model with its journal over a stale backup journal", true, true, true, "old journal"},
      {"old model without a journal over a stale backup journal", true, false, true, nullptr},
      {"no old model: the backup stays as it is", false, false, true, "stale journal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d("backup");
    if (c.old_model) spill(d.file("M1.MOD"), "old model");
    if (c.old_journal) spill(d.file("M1.MOD-journal"), "old journal");
    if (c.stale_backup_journal) spill(d.file("M1.MOD.bak-journal"), "stale journal");
    int iostat = -7;
    OPNDAF(12, d.prefix(), "M1", ".MOD", "NEW", kRecordWords, iostat);
    EXPECT_EQ(iostat, 0);
    unit_close(12);
    EXPECT_FALSE(std::filesystem::exists(d.file("M1.MOD-journal")));
    if (c.old_model) {
      EXPECT_EQ(slurp(d.file("M1.MOD.bak")), "old model");
    }
    if (c.backup_journal == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(d.file("M1.MOD.bak-journal")));
    } else {
      EXPECT_EQ(slurp(d.file("M1.MOD.bak-journal")), c.backup_journal);
    }
  }
}

}  // namespace
}  // namespace korval
