// The terminal's interrupt key (Ctrl-C, SIGINT).
//
// While the key is caught, an interrupt only sets a flag, which the abort test
// of command input takes (graphics/drivers/windows/gwindow.h): a long command stops at
// its next abort test instead of the program being killed. A second interrupt
// that arrives while the flag is still set (no abort test has taken the first)
// ends the program as an uncaught interrupt does.
#pragma once

namespace korval::platform {

// Catches the interrupt key from now on (once; later calls change nothing).
void catch_interrupt();

// True while the interrupt key is caught.
bool interrupt_caught();

// True when an interrupt came since the last call; the flag is cleared.
bool take_interrupt();

// Gives the interrupt its default action again and clears the flag (tests).
void release_interrupt();

}  // namespace korval::platform
