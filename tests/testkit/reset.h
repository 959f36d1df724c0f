// Returns every module of the window shell and the support libraries, and the
// platform stand-ins, to their start state, so that each test starts from a
// fresh program; and starts the message module as the program does.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/osfacts.h"
#include "platform/windows.h"
#include "shell/args.h"
#include "shell/console.h"
#include "shell/entry.h"
#include "shell/registry.h"
#include "shell/textwin.h"
#include "shell/workstore.h"
#include "support/files.h"
#include "support/ident.h"
#include "support/messages.h"
#include "support/settings.h"
#include "support/stops.h"
#include "support/utility.h"

namespace korval::testkit {

inline void reset_base() {
  ResetArguments();
  ResetRegistry();
  ResetEntry();
  ResetConsole();
  ResetTextWindows();
  ResetWorkStorage();
  reset_messages();
  reset_stops();
  reset_utility();
  reset_files();
  reset_ident();
  reset_settings();
  platform::reset_windows();
  platform::reset_facts();
  platform::set_terminal_is_screen(false);
}

// Starts the message module as the program does (NSTARS 5, MSTARU 4, default level 2, every
// level echoed), logging to log_unit; misuse reports go to report_unit (the output unit of IOUNIT).
inline void start_messages(int log_unit, int report_unit) {
  int input_unit = 5, output_unit = report_unit;
  IOUNIT(1, input_unit, output_unit);
  int nstars = 5, mstaru = 4;
  SULVAN(log_unit, nstars, mstaru);
  MSGDSU(2);
  MSGLOG(1, -1);
}

// A log-comment hook (set_log_comment_hook) that echoes every issued line to standard error, where
// a death test's pattern finds it.
inline void echo_to_stderr(int, std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace korval::testkit
