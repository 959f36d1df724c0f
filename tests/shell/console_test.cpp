// The standard streams of a run: the screen's lines on standard output without a terminal, error
// lines on standard error, and a failed command's lines there too; checked on the real file
// descriptors, redirected to files.
#include "shell/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "support/messages.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using testkit::lines_of;

// Standard output and error go to files of a fresh folder while the fixture lives.
class Streams : public ::testing::Test {
 protected:
  testkit::TempDir dir{"console"};

  void SetUp() override {
    testkit::reset_base();
    std::fflush(nullptr);
    saved_out_ = dup(1);
    saved_err_ = dup(2);
    ASSERT_NE(std::freopen(dir.file("out").c_str(), "w", stdout), nullptr);
    ASSERT_NE(std::freopen(dir.file("err").c_str(), "w", stderr), nullptr);
    SetStandardStreams(true);
  }
  void TearDown() override {
    restore();
    testkit::reset_base();
  }

  // Puts the real streams back; the files keep what was written.
  void restore() {
    if (saved_out_ < 0) return;
    std::fflush(nullptr);
    dup2(saved_out_, 1);
    dup2(saved_err_, 2);
    close(saved_out_);
    close(saved_err_);
    saved_out_ = saved_err_ = -1;
  }
  std::vector<std::string> out() {
    std::fflush(nullptr);
    return lines_of(dir.file("out"));
  }
  std::vector<std::string> err() {
    std::fflush(nullptr);
    return lines_of(dir.file("err"));
  }

 private:
  int saved_out_ = -1, saved_err_ = -1;
};

using Lines = std::vector<std::string>;

// Without a terminal every screen line goes to standard output and error lines also to standard
// error; where the terminal stands in for the screen (and standard error is no terminal) only the
// error lines are written, to standard error; switched off, nothing is.
TEST_F(Streams, ScreenLinesWithoutATerminalErrorLinesAlways) {
  WriteScreenLine("SHOWN", false);
  WriteScreenLine("WRONG", true);
  WriteErrorLine("REASON");
  platform::set_terminal_is_screen(true);
  WriteScreenLine("ON THE TERMINAL", false);
  WriteScreenLine("WRONG ON THE TERMINAL", true);
  platform::set_terminal_is_screen(false);
  SetStandardStreams(false);
  WriteScreenLine("OFF", true);
  WriteErrorLine("OFF");
  EXPECT_EQ(out(), (Lines{"SHOWN", "WRONG"}));
  EXPECT_EQ(err(), (Lines{"WRONG", "REASON", "WRONG ON THE TERMINAL"}));
  EXPECT_FALSE(RunFailed());
}

// A failed command's lines from its start go to standard error once (an error line among them not
// twice), and so do its further lines until the next command starts; the run stays failed.
TEST_F(Streams, FailedCommandSendsItsLinesToStandardError) {
  WriteScreenLine("BEFORE", false);
  StartCommandLines();
  WriteScreenLine("CMD 1 ABC", false);
  WriteScreenLine("AN ERROR", true);
  FailCommandInput();
  WriteScreenLine("END COMMAND", false);
  FailCommandInput();
  StartCommandLines();
  WriteScreenLine("NEXT", false);
  EXPECT_EQ(err(), (Lines{"AN ERROR", "CMD 1 ABC", "END COMMAND"}));
  EXPECT_EQ(out(), (Lines{"BEFORE", "CMD 1 ABC", "AN ERROR", "END COMMAND", "NEXT"}));
  EXPECT_TRUE(RunFailed());
}

// The message module writes each issued line as the message log has it; the lines of an error
// (level IERR, 4, and above) and of a message that explains a failed run go to standard error too.
TEST_F(Streams, MessagesOfErrorSeverityGoToStandardError) {
  testkit::start_messages(0, 6);
  for (int severity : {0, 2, 4}) {
    MSGPUT("LEVEL " + std::to_string(severity));
    MSGUSE(severity);
  }
  next_message_explains_failure();
  MSGPUT("WHY THE RUN FAILED");
  MSGUSE(2);
  MSGPUT("AFTER IT");
  MSGUSE(2);
  EXPECT_EQ(out(), (Lines{"      LEVEL 0", "   ** LEVEL 2", " **** LEVEL 4", "   ** WHY THE RUN FAILED",
                          "   ** AFTER IT"}));
  EXPECT_EQ(err(), (Lines{" **** LEVEL 4", "   ** WHY THE RUN FAILED"}));
}

}  // namespace
}  // namespace korval
