#include "graphics/drivers/windows/gwindow.h"

#include "graphics/drivers/windows/gwlayer.h"
#include "platform/interrupt.h"
#include "shell/shellstate.h"

namespace korval {

namespace {

// The layer's state: the abort code stored when the hot key's message is dispatched.
struct GwindowState {
  int abort_code = 0;
};

GwindowState state;

// The poll switch: the first of the shell state's words that belong to the drivers.
int& poll_switch() {
  return shell_state().driver_words[0];
}

}  // namespace

void GwRegisterAbortKey(platform::WindowHandle window) {
  if (window == 0) return;
  // Once set by the first top-level window, polling stays on for the run.
  poll_switch() = 1;
}

void PollAbortKey(int& result) {
  result = 0;
  if (platform::take_interrupt()) {
    // While a device window exists the interrupt stands for the hot key and the question is asked;
    // without one it is the abort itself.
    if (!gw_top_level_exists()) {
      result = kAbortHotKey;
      return;
    }
    state.abort_code = kAbortHotKey;
  }
  if (poll_switch() == 0) return;
  auto first = platform::peek_message();
  if (first && first->kind == platform::QueuedMessage::Kind::HotKey) {
    platform::take_message();
    state.abort_code = first->id;
  }
  if (state.abort_code > 0) {
    platform::BoxAnswer answer =
        platform::message_box("Enter YES to abort command, NO to continue", "Abort command",
                              platform::BoxIcon::None, platform::BoxButtons::YesNo);
    if (answer == platform::BoxAnswer::Yes) result = state.abort_code;
  }
  state.abort_code = 0;
}

void gw_hot_key(int id) {
  state.abort_code = id;
}

void reset_gwindow() {
  state = GwindowState{};
  poll_switch() = 0;
}

}  // namespace korval
