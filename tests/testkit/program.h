// Runs of the whole program in tests: every module back at its load state,
// and the program's entry (as korval's main calls it) run in a child process
// in a folder, with a file or a pipe as its standard input and its standard
// output and error in the folder's "output.txt".
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "assembly/cmdloop.h"
#include "assembly/graphics.h"
#include "assembly/incchk.h"
#include "assembly/include.h"
#include "assembly/loadcmd.h"
#include "assembly/mainprog.h"
#include "assembly/params.h"
#include "assembly/startup.h"
#include "assembly/taskcmd.h"
#include "cmdinput/cmdinput.h"
#include "graphics/core/kolp.h"
#include "interface/listing.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/cmdline.h"
#include "picture/picture.h"
#include "shell/entry.h"
#include "support/print.h"
#include "support/units.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

namespace korval::testkit {

// Environment variables set in a child before it runs.
using Env = std::vector<std::pair<std::string, std::string>>;

// Every module back at its load state, as in a program just started.
inline void reset_program() {
  close_all_units();
  reset_base();
  reset_cmdinput();
  reset_pwd();
  reset_togrim();
  reset_harpen();
  reset_params();
  reset_picture();
  reset_kolp();
  reset_print();
  reset_graphics_hooks();
  reset_cmdloop();
  reset_mainprog();
  reset_include();
  reset_incchk();
  reset_listing();
  reset_loadcmd();
  reset_taskcmd();
}

// Starts a child in folder with stdin_fd as its standard input that resets every module and runs
// body; a body that returns ends the child with status 0.
inline pid_t start_child(const TempDir& folder, int stdin_fd, const Env& env,
                         const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(folder.path().c_str()) != 0) _exit(97);
  int out = open("output.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || dup2(stdin_fd, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(98);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  reset_program();
  body();
  _exit(0);
}

// The exit status of a child (128 + the signal when a signal ended it).
inline int wait_child(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs body in a child in folder with no input; its exit status.
inline int run_child(const TempDir& folder, const std::function<void()>& body) {
  int in = open("/dev/null", O_RDONLY);
  pid_t pid = start_child(folder, in, {}, body);
  close(in);
  return wait_child(pid);
}

// The program's entry as korval's main calls it, with args as its command line.
inline void program_entry(const std::vector<std::string>& args) {
  SetEntryRoutines({KRVREG, KRVINI, KRVMAI});
  WinMain(0, 0, CommandLineFromArgv(args), 1);
}

// One whole run of the program in folder with the terminal input lines; its exit status.
inline int run_program(const TempDir& folder, const std::vector<std::string>& args,
                       const std::string& input = "", const Env& env = {}) {
  spill(folder.file("terminal.in"), input);
  int in = open(folder.file("terminal.in").c_str(), O_RDONLY);
  pid_t pid = start_child(folder, in, env, [&args] { program_entry(args); });
  close(in);
  return wait_child(pid);
}

}  // namespace korval::testkit
