#include "support/stops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "shell/textwin.h"
#include "support/files.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/units.h"
#include "support/utility.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;

namespace {

constexpr int kLogUnit = 40;  // the message log, also the output unit of IOUNIT as in the program

// Files the child processes write for the parent to read: what the emergency save saw, and the
// lines echoed to the command log.
std::string save_path;
std::string echo_path;

void append_line(const std::string& path, const std::string& line) {
  std::ofstream out(path, std::ios::app);
  out << line << '\n';
}

void record_echo(int kind, std::string_view text) {
  append_line(echo_path, std::to_string(kind) + "|" + std::string(text));
}

// An emergency save that notes the wind-up flag and the last message box it finds.
void noting_save() {
  std::string box = "none";
  if (!platform::message_boxes().empty()) {
    const auto& b = platform::message_boxes().back();
    box = b.caption + "|" + b.text;
    while (!box.empty() && (box.back() == '\n' || box.back() == '\r')) box.pop_back();
  }
  append_line(save_path, std::string("SAVE windup=") + (WUPGET() ? "1" : "0") + " box=" + box);
}

// An emergency save that behaves as the program's: on a second entry (wind-up flag set) it reports
// its failure and stops; otherwise it marks the save and, while saving, misuses the message module.
void failing_save() {
  append_line(save_path, "SAVE");
  if (WUPGET()) {
    int input_unit = 0, output_unit = 0;
    IOUNIT(2, input_unit, output_unit);
    unit_write_line(output_unit, " ***** ERROR WHEN SAVING FILES");
    PGSTOP(1);
  }
  WUPSET();
  MSGLVL("SIDEWAYS", 0);
}


class Stops : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    save_path = dir_.file("save.txt");
    echo_path = dir_.file("echo.txt");
  }
  void TearDown() override {
    unit_close(kLogUnit);
    testkit::reset_base();
  }

  // The message module set up as the program does, logging to the file that IOUNIT also gives out.
  void start(EmergencySaveHook save = noting_save) {
    testkit::reset_base();
    unit_open(kLogUnit, log_path_, UnitOpen{});
    testkit::start_messages(kLogUnit, kLogUnit);
    set_log_comment_hook(record_echo);
    set_emergency_save_hook(save);
  }

  std::vector<std::string> log() const { return testkit::lines_of(log_path_); }
  static std::vector<std::string> saves() { return testkit::lines_of(save_path); }
  static std::vector<std::string> echoed() { return testkit::lines_of(echo_path); }

  // The walkback lines that end every stop.
  static std::vector<std::string> walkback() {
    return {"        ", "        ", " %PROGRAM WALKBACK BY PELDOR:WALK:", " " + std::string(33, '_'),
            "        ", " %NOT IMPLEMENTED"};
  }
  static std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  testkit::TempDir dir_{"stops"};
  std::string log_path_ = dir_.file("KORVAL.MLG");
};

}  // namespace

TEST_F(Stops, SystemErrorWritesEchoesSavesAndStops) {
  const std::string framed = "***** SYSTEM ERROR IN ROUTINE: GNODIP *****";
  struct Case {
    std::string routine;
    bool window;
    int echo, lowest;  // the echo switch and the lowest echoed level
    bool windup;       // the wind-up flag before the stop: a system error leaves it to the save
    std::vector<std::string> buffer;
    std::vector<std::string> written;  // the message log before the walkback
    bool echoed;                       // the written lines also reach the command log
    std::string save;                  // what the emergency save saw
  } cases[] = {
      // Batch mode, empty buffer: the framed line, a blank line and an empty Error box.
      {"GNODIP", false, 1, 5, false, {}, {framed, " "}, true, "SAVE windup=0 box=Error|"},
      // NSTARS 5 below the lowest echoed level: nothing is echoed.
      {"GNODIP",
       true,
       1,
       6,
       true,
       {"NODE 17 NOT FOUND", "IN SUPERELEMENT 3   "},
       {framed, "      NODE 17 NOT FOUND", "      IN SUPERELEMENT 3", " "},
       false,
       "SAVE windup=1 box=Error|" + framed},
      // The routine name keeps its full length; level -1 echoes whatever NSTARS is.
      {"GET   ",
       false,
       1,
       -1,
       false,
       {"X"},
       {"***** SYSTEM ERROR IN ROUTINE: GET    *****", "      X", " "},
       true,
       "SAVE windup=0 box=Error|"},
      {"GNODIP", false, 0, -1, false, {}, {framed, " "}, false, "SAVE windup=0 box=Error|"},  // echo off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine + " " + std::to_string(c.lowest));
    for (const std::string& path : {log_path_, save_path, echo_path}) std::filesystem::remove(path);
    EXPECT_EXIT(
        {
          start();
          if (c.window) CreateMessageWindow("KORVAL  7.5-01", 0);
          MSGLOG(c.echo, c.lowest);
          if (c.windup) WUPSET();
          for (const std::string& line : c.buffer) MSGPUT(line);
          SYSERR(c.routine);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(log(), joined(c.written, walkback()));
    EXPECT_EQ(saves(), std::vector<std::string>{c.save});
    std::vector<std::string> echoes;
    if (c.echoed)
      for (const std::string& line : c.written) echoes.push_back("2|" + line);
    EXPECT_EQ(echoed(), echoes);
  }
}

TEST_F(Stops, NoAbortLetsExactlyOneReportThrough) {
  start();
  MSGPUT("FIRST LINE");
  MSGPUT("");
  MSGILL("NO ABORT", "", 0);
  MSGILL("MSGDSU", "ILLEGAL VALUE OF LSTARU. USING:", 4);
  unit_flush(kLogUnit);
  std::vector<std::string> report = {
      "***** ILLEGAL USE OF \"SULVAN\" MODULE *****",
      "      SUBROUTINE: MSGDSU",
      "      ILLEGAL VALUE OF LSTARU. USING:        4",
      "      CONTENTS OF MESSAGE BUFFER:",
      "      FIRST LINE",
      "       ",
      " ",
  };
  EXPECT_EQ(log(), report);
  EXPECT_TRUE(saves().empty());

  // The next report stops: the wind-up flag is cleared for the save, and the walkback follows.
  MSGCLR();
  EXPECT_EXIT(
      {
        WUPSET();
        MSGILL("MSGXYZ", "SECOND", -1234567);
      },
      ::testing::ExitedWithCode(1), "");
  std::vector<std::string> second = {
      "***** ILLEGAL USE OF \"SULVAN\" MODULE *****",
      "      SUBROUTINE: MSGXYZ",
      "      SECOND -1234567",
      "      MESSAGE BUFFER IS EMPTY.",
      " ",
  };
  EXPECT_EQ(log(), joined(joined(report, second), walkback()));
  EXPECT_EQ(saves(), std::vector<std::string>{"SAVE windup=0 box=none"});

  // After a report that went on, the flag is set again: two reports after one "NO ABORT" stop.
  EXPECT_EXIT(
      {
        MSGILL("NO ABORT", "", 0);
        MSGILL("ONE", "", 1);
        MSGILL("TWO", "", 2);
        unit_write_line(kLogUnit, "NOT REACHED");
        PGSTOP(0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(saves().size(), 2u);
}

TEST_F(Stops, MisuseDuringTheEmergencySaveEndsInTheSavesFailurePath) {
  EXPECT_EXIT(
      {
        start(failing_save);
        WUPSET();  // left over from an earlier save: the first report clears it
        MSGPUT("$$.$$F");
        MSGREA(1.0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(saves(), (std::vector<std::string>{"SAVE", "SAVE"}));
  auto lines = log();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), " ***** ERROR WHEN SAVING FILES");
  int reports = 0;
  for (const auto& l : lines) reports += l == "***** ILLEGAL USE OF \"SULVAN\" MODULE *****";
  EXPECT_EQ(reports, 2);
}

TEST_F(Stops, PrintModuleReportAlwaysStops) {
  EXPECT_EXIT(
      {
        start();
        CreateMessageWindow("KORVAL  7.5-01", 0);
        unit_open(kStdOutputUnit, log_path_ + ".out", UnitOpen{});
        MSGPUT("UNTOUCHED");
        PRTILL("PRTLIN", "LINE TOO LONG:", 133);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(testkit::lines_of(log_path_ + ".out"), (std::vector<std::string>{
                                                       "***** ILLEGAL USE OF \"OKTENA\" MODULE *****",
                                                       "      SUBROUTINE: PRTLIN",
                                                       "     LINE TOO LONG: 133",
                                                   }));
  // Nothing reaches the message log but the walkback, nothing the command log or a box.
  EXPECT_EQ(log(), walkback());
  EXPECT_TRUE(echoed().empty());
  EXPECT_EQ(saves(), std::vector<std::string>{"SAVE windup=0 box=none"});
}
