// Returns every module of the window shell and the support libraries, and the
// platform stand-ins, to their start state, so that each test starts from a
// fresh program.
#pragma once

#include "platform/osfacts.h"
#include "platform/windows.h"
#include "shell/args.h"
#include "shell/entry.h"
#include "shell/registry.h"
#include "shell/textwin.h"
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
  ResetTextWindows();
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

}  // namespace korval::testkit
