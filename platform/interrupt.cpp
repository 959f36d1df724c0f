#include "platform/interrupt.h"

#include <signal.h>

namespace korval::platform {

namespace {

// The module's state: the flag the handler sets, and whether the handler is installed.
struct InterruptState {
  volatile sig_atomic_t pending = 0;
  bool caught = false;
};

InterruptState state;

// The handler: the first interrupt is kept for the abort test; a second one before it was taken
// ends the program with the default action.
void on_interrupt(int signal_number) {
  if (state.pending != 0) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal_number, &dfl, nullptr);
    raise(signal_number);
    return;
  }
  state.pending = 1;
}

}  // namespace

void catch_interrupt() {
  if (state.caught) return;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // A read from the terminal goes on after the interrupt: the abort test takes it later.
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGINT, &action, nullptr) == 0) state.caught = true;
}

bool interrupt_caught() {
  return state.caught;
}

bool take_interrupt() {
  if (state.pending == 0) return false;
  state.pending = 0;
  return true;
}

void release_interrupt() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGINT, &dfl, nullptr);
  state.caught = false;
  state.pending = 0;
}

}  // namespace korval::platform
