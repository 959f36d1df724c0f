// The device windows' abort hot key.
//
// Every top-level device window of the screen driver registers SHIFT+ESC as
// a hot key with identifier 27; from the first such window on, the abort test
// of command input polls for it. PollAbortKey looks at the first waiting
// message only: when it is the hot key, it takes it and asks the user
// "Enter YES to abort command, NO to continue" (title "Abort command"); YES
// gives the abort code 27, NO gives 0. Any other waiting message (a click, a
// key) stays in the queue and nothing is asked. The poll switch is kept in
// the words of the shell's state record that belong to the drivers.
//
// On a terminal the interrupt key stands in for the hot key
// (platform/interrupt.h): an interrupt that came since the last poll is the
// hot key while a top-level device window exists, and the question is asked
// (on the terminal, or a queued answer); without one it gives the abort code
// 27 at once, without asking.
#pragma once

#include "platform/windows.h"

namespace korval {

// Identifier of the abort hot key, and the abort code it gives.
inline constexpr int kAbortHotKey = 27;

// Registers the abort hot key on a top-level device window; from then on PollAbortKey polls.
void GwRegisterAbortKey(platform::WindowHandle window);

// The abort code: 27 when an interrupt came, or the hot key waited and the user confirmed the abort;
// else 0.
void PollAbortKey(int& result);

// The hot key's message dispatched to a device window: its identifier becomes the abort code.
void gw_hot_key(int id);

// Returns the module to its start state: no hot key registered, no abort code.
void reset_gwindow();

}  // namespace korval
