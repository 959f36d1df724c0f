// A fixture for tests of the command loop and its commands: the program
// started as far as the command loop, on a new model M in a fresh folder, with
// the terminal's lines in a file and its output (prompts and messages) in
// another; and the model states the commands are run against.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "assembly/cmdloop.h"
#include "assembly/current.h"
#include "assembly/mainprog.h"
#include "assembly/startup.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "shell/args.h"
#include "shell/entry.h"
#include "support/units.h"
#include "tests/cmdinput/feed.h"
#include "tests/testkit/program.h"
#include "tests/testkit/testkit.h"

namespace korval::testkit {

// The state of the model that a command meets.
enum class ModelState {
  kNoCurrent,     // no current superelement
  kFirstLevel,    // a superelement read from an interface file is current
  kUsedAssembly,  // an assembly included in a higher-level assembly is current
  kFreeAssembly,  // an assembly included nowhere is current
};

class LoopSession : public ::testing::Test {
 protected:
  TempDir folder{"cmdloop"};

  void TearDown() override { reset_program(); }

  // Starts the program on a new model with the terminal's lines and the further options.
  void start(const std::vector<std::string>& terminal, const std::vector<std::string>& options = {}) {
    reset_program();
    std::vector<std::string> words = {"/INTERFACE=COMMAND", "/PREFIX=" + folder.prefix(), "/NAME=M",
                                      "/STATUS=NEW"};
    words.insert(words.end(), options.begin(), options.end());
    KRVREG();
    ParseArguments("KORVAL", EntryArguments("KORVAL", CommandLineFromArgv(words)));
    KRVINI();
    ASSERT_TRUE(open_terminal(folder, terminal));
    int a = 0, b = 0, status = -1;
    open_model(a, b, status);
    ASSERT_EQ(status, 0);
  }

  // Prepares the model so that the loop meets state at its entry (the current superelement is the
  // stored one, which the loop makes current again): superelement 1 is the one concerned.
  void prepare(ModelState state) {
    if (state == ModelState::kNoCurrent) return;
    ASSERT_EQ(create_superelement(1, state == ModelState::kFirstLevel ? kOriginRead : kOriginAssembly), 0);
    if (state == ModelState::kUsedAssembly) {
      ASSERT_EQ(create_superelement(2, kOriginAssembly), 0);
      int instance = 0, status = 0;
      NEWASU(2, 1, instance, status);
      ASSERT_EQ(status, 0);
    }
    store_current(1);
  }

  // Prepares a free assembly 1 holding instance 1 of first-level superelement 12 with one node
  // (12, 1, n) per point, n from 1; nodes gets their records in that order.
  void assembly_with_nodes(const std::vector<std::array<float, 3>>& points, std::vector<int>& nodes) {
    prepare(ModelState::kFreeAssembly);
    ASSERT_EQ(create_superelement(12, kOriginRead), 0);
    int instance = 0, status = 0;
    NEWASU(1, 12, instance, status);
    CURSEL(1, 0, status);
    ASSERT_EQ(status, 0);
    nodes.clear();
    for (std::size_t n = 0; n < points.size(); ++n) {
      int node = IPNONE;
      NEWNOD({12, 1, static_cast<int>(n) + 1}, points[n], node, status);
      ASSERT_EQ(status, 0);
      nodes.push_back(node);
    }
  }

  // Runs the loop, then saves and closes the model as the main program does.
  void run() {
    MS5820(true);
    save_model();
  }

  std::vector<std::string> output() {
    unit_flush(kStdOutputUnit);
    return lines_of(folder.file("terminal.out"));
  }

  // The commands written to the command log (its lines that begin with a blank).
  std::vector<std::string> logged() {
    std::vector<std::string> commands;
    for (const std::string& line : lines_of(folder.file("M.JNL")))
      if (!line.empty() && line[0] == ' ') commands.push_back(line);
    return commands;
  }
};

}  // namespace korval::testkit
