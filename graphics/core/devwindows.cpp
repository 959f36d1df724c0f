/*
 * Turns device-window calls into orders for the current device and changes the recorded window
 * state only once the driver has accepted them. Calls listed in the operation table go through
 * window_order to DWIWRK, which fills the shared driver block, sends the order and reads the
 * verdict back from it. Redraw and input switching bypass that path and make their own entry
 * checks.
 */
#include "graphics/core/devwindows.h"

#include <algorithm>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/dspfile.h"
#include "graphics/core/input.h"
#include "graphics/core/kolp.h"
#include "graphics/core/pictures.h"

namespace korval {

namespace {

// The verdicts whose value is a parameter: parent missing (103) and referenced window missing (107).
constexpr int kParentMissing = 103;
constexpr int kReferenceMissing = 107;

// The redraw of a device window: class 2 subtype 5.
constexpr int kRedrawOperation = 5;

// Gives null for a routine outside the table, such as redraw (405) or input (412).
const WindowOperation* operation_of(int routine) {
  for (const WindowOperation& w : kWindowOperations)
    if (w.routine == routine) return &w;
  return nullptr;
}

// DWIWRK; true when the driver took the order.
bool window_order(int routine, int window, std::span<const int> parameters) {
  const WindowOperation* w = operation_of(routine);
  int status = 1;
  if (w != nullptr) DWIWRK(routine, window, w->operation, parameters, status);
  return status == 0;
}

}  // namespace

// status stays 1 on every early return, so a refused entry check counts as failure. A routine
// without a table entry is sent with no parameters and no range checks.
void DWIWRK(int routine, int window, int operation, std::span<const int> parameters, int& status) {
  status = 1;
  if (!ENTCHK(routine, 2)) return;
  const WindowOperation* w = operation_of(routine);
  const int count = w != nullptr ? w->parameters : 0;
  std::array<int, 4> p{};
  // Surplus values are dropped and absent ones stay 0, so p always holds what the checks and the
  // order read.
  std::copy_n(parameters.begin(), std::min<std::size_t>(parameters.size(), static_cast<std::size_t>(count)),
              p.begin());
  for (int k = 0; w != nullptr && k < w->checks; ++k) {
    const WindowCheck& c = w->check[static_cast<std::size_t>(k)];
    // Set before ARGCHK so that a report names the caller's argument; ARGCHK's result replaces the
    // parameter that is sent.
    set_argument_number(c.argument);
    p[static_cast<std::size_t>(c.parameter)] =
        ARGCHK(p[static_cast<std::size_t>(c.parameter)], c.lower, c.upper);
  }
  DriverBlock& b = driver_block();
  // Moving window 3 (operation 7) gives 3 * 256 + 7 * 16 + 2 = 882.
  b.order_word() = order_csv(kDeviceWindowOrder, operation, window);
  for (int k = 0; k < count; ++k) b.parameter(k + 1) = p[static_cast<std::size_t>(k)];
  b.order_length() = count + 1;
  ORDOUT();
  // Zeroed so that an old status is not taken for this order's verdict.
  b.status = 0;
  CTLOUT(kControlValue[kClearLetter - kOpenLetter], kClearLetter);
  const int verdict = b.status;
  if (verdict != 0) {
    int value = window, argument = 1;
    // Verdict 1031 / 10 = 103, so the parent in p[0] is reported.
    if (verdict / 10 == kParentMissing) {
      value = p[0];
      argument = 2;
    } else if (verdict / 10 == kReferenceMissing) {
      value = p[1];
      argument = 3;
    }
    set_argument_number(argument);
    ERRREP(verdict, value);
    return;
  }
  status = 0;
}

void NITDWI(int window, int kind, int parent) {
  const std::array<int, 2> p = {kind, parent};
  if (window_order(kNitdwiRoutine, window, p)) set_current_window(current_slot(), window);
  // Runs even when the entry check failed, so the options never reach a later window.
  clear_device_options();
}

void CLRDWI(int window) {
  // A refused clear keeps the stored pictures, which still match the screen.
  if (window_order(kClrdwiRoutine, window, {})) drop_window_pictures(window);
}

void SELDWI(int window) {
  if (window_order(kSeldwiRoutine, window, {})) set_current_window(current_slot(), window);
}

void VISDWI(int window, int visibility) {
  const std::array<int, 1> p = {visibility};
  window_order(kVisdwiRoutine, window, p);
}

void MOVDWI(int window, int x, int y, int units, int corner) {
  const std::array<int, 4> p = {x, y, units, corner};
  window_order(kMovdwiRoutine, window, p);
}

void RSZDWI(int window, int width, int height, int units) {
  const std::array<int, 3> p = {width, height, units};
  window_order(kRszdwiRoutine, window, p);
}

void RDRDWI(int window) {
  if (!ENTCHK(kRdrdwiRoutine, 2)) return;
  redraw_worker(order_csv(kDeviceWindowOrder, kRedrawOperation, window));
  CTLOUT(kControlValue[kUpdateLetter - kOpenLetter], kUpdateLetter);
}

void INPDWI(int window, int value) {
  if (!ENTCHK(kInpdwiRoutine, 1)) return;
  const std::array<int, 2> items = {window, value};
  escape_give(0, kInputWindowsTool, items, 2, {}, 0);
}

}  // namespace korval
