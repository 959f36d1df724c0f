// The recording driver: a device driver for the tests of the graphics core
// and of everything above it. Put at any device type with set_driver(type,
// record_driver), it keeps every request it gets (the device type it was
// called for, the request code, the control letter and value, the status word
// on entry, the fifteen device parameter words, and for an order its length
// and its words from the order word on) and answers from a script: the
// feature words at '@', the status at 'C', items and reals at 'A', the fired
// tool's position in the list at 'F', data and the reply word (the item
// after the data) at 'H' and the extent vectors at 'J'. As a window driver
// (DriverScript::window_driver) it keeps the device windows it has (window 1
// from the open) and answers a device-window order at the next 'C' as the
// screen window driver does: 1051 for a window outside 1-30, 1011 to create
// one that exists, 1071 for a missing parent of a child window (kind 2),
// 1021 to close window 1, 1001 for any other order to a missing window.
// recorded_lines() gives the requests in the one-line form of the golden
// streams in tests/graphics/golden/:
//   init | release | order LENGTH: WORD... | ctl LETTER VALUE status S | P1 ... P15
// and for 'F' and 'I' the items the core gave (word 1 of them from the order
// word on) after " :". A word of magnitude below 2^20 is written as an integer
// and any other as the real it holds (%g), so that hand-made goldens stay
// readable.
//
// A test exit (testkit::RecordingExit) keeps every call state the error
// routine hands over and can change the severity and the value.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/kolp.h"

namespace korval::testkit {

// One request as the driver got it.
struct DriverRequest {
  int type = 0;
  int code = 0;
  int letter = 0;
  int value = 0;
  int status = 0;
  std::array<std::int32_t, 15> params{};
  int length = 0;
  std::vector<std::int32_t> words;
  std::vector<std::int32_t> items;  // 'F' and 'I': items 1 to word 1
};

// What the driver answers.
struct DriverScript {
  std::array<std::int32_t, 3> features{};  // words 3-5 at '@': storage class, second word, capability word
  std::deque<int> clear_answers;            // status words at 'C', in turn (0 once they are used up)
  std::vector<std::int32_t> items;          // 'A' and 'H': items from the order word on
  std::vector<float> reals;                 // 'A' and 'H': capability reals from R1
  int fired = 0;                            // 'F': word 2
  std::optional<int> reply;                 // 'H': the item after the data (word 1 + 1)
  bool window_driver = false;               // answer device-window orders at 'C' (see above)
  std::set<int> windows = {1};              //   the windows it has
  int window_pending = 0;                   //   the verdict the next 'C' answers
  std::array<float, 4> extent{};            // 'J': words 1-4
  int order_flag = 0;                       // the return flag left after every order
  int release_status = 0;                   // the status word left at release
  std::function<void(const DriverRequest&)> hook;  // called after each request is recorded
};

// The driver's record.
struct Recording {
  std::vector<DriverRequest> requests;
  DriverScript script;
};

inline Recording& recording() {
  static Recording r;
  return r;
}

// Forgets every request and the script.
inline void reset_recording() {
  recording() = Recording{};
}

// A window driver's verdict on a device-window order of operation for window (kind and parent the
// first two parameters of a create), kept for the next 'C'.
inline void window_order(DriverScript& s, int operation, int window, int kind, int parent) {
  const bool exists = s.windows.count(window) != 0;
  int verdict = 0;
  if (window < 1 || window > 30)
    verdict = 1051;
  else if (operation == 0 && exists)
    verdict = 1011;
  else if (operation == 0 && kind == 2 && s.windows.count(parent) == 0)
    verdict = 1071;
  else if (operation == 1 && window == 1)
    verdict = 1021;
  else if (operation != 0 && !exists)
    verdict = 1001;
  if (verdict == 0 && operation == 0) s.windows.insert(window);
  if (verdict == 0 && operation == 1) s.windows.erase(window);
  s.window_pending = verdict;
}

// The recording driver's entry.
inline void record_driver(int& request) {
  DriverBlock& b = driver_block();
  Recording& r = recording();
  DriverRequest q;
  q.type = current_device_type();
  q.code = request;
  q.status = b.status;
  q.params = b.param;
  if (request == kControlRequest) {
    q.letter = control_letter_of(b.control);
    q.value = control_value_of(b.control);
  }
  if (request == kExecuteOrder) {
    q.length = b.order_length();
    for (int k = 1; k <= q.length && k <= 120; ++k) q.words.push_back(b.item(k));
    b.return_flag() = r.script.order_flag;
    if (r.script.window_driver && order_class_of(b.order_word()) == kDeviceWindowOrder)
      window_order(r.script, order_subtype_of(b.order_word()), order_value_of(b.order_word()), b.parameter(1),
                   b.parameter(2));
  }
  if (request == kControlRequest && (q.letter == kEchoLetter || q.letter == kEscapeGiveLetter))
    for (int k = 1; k <= b.word(1) && k <= 120; ++k) q.items.push_back(b.item(k));
  if (request == kRelease) b.status = r.script.release_status;
  if (request == kControlRequest) {
    const DriverScript& s = r.script;
    switch (q.letter) {
      case kOpenLetter:
        for (int n = 3; n <= 5; ++n) b.word(n) = s.features[static_cast<std::size_t>(n - 3)];
        break;
      case kClearLetter:
        b.status = r.script.window_pending;
        r.script.window_pending = 0;
        if (!r.script.clear_answers.empty()) {
          b.status = r.script.clear_answers.front();
          r.script.clear_answers.pop_front();
        }
        break;
      case kCapabilityLetter:
      case kEscapeReturnLetter:
        for (std::size_t k = 0; k < s.items.size(); ++k) b.item(static_cast<int>(k) + 1) = s.items[k];
        for (std::size_t k = 0; k < s.reals.size(); ++k) b.set_cap(static_cast<int>(k) + 1, s.reals[k]);
        if (q.letter == kEscapeReturnLetter && s.reply && b.word(1) >= 0 && b.word(1) < 120)
          b.item(b.word(1) + 1) = *s.reply;
        break;
      case kEchoLetter:
        b.word(2) = s.fired;
        break;
      case kTextExtentLetter:
        for (int n = 1; n <= 4; ++n) b.word(n) = word_of(s.extent[static_cast<std::size_t>(n - 1)]);
        break;
      default:
        break;
    }
  }
  r.requests.push_back(q);
  if (r.script.hook) r.script.hook(r.requests.back());
}

// A word as the golden streams write it.
inline std::string golden_word(std::int32_t w) {
  char text[32];
  if (w > -(1 << 20) && w < (1 << 20))
    std::snprintf(text, sizeof text, "%d", w);
  else
    std::snprintf(text, sizeof text, "%g", static_cast<double>(real_of(w)));
  return text;
}

// One request in the golden form.
inline std::string golden_line(const DriverRequest& q) {
  switch (q.code) {
    case kInitialise:
      return "init";
    case kRelease:
      return "release";
    case kExecuteOrder: {
      std::string line = "order " + std::to_string(q.length) + ":";
      for (std::int32_t w : q.words) line += " " + golden_word(w);
      return line;
    }
    default: {
      std::string line = "ctl " + std::string(1, static_cast<char>(q.letter)) + " " + std::to_string(q.value) +
                         " status " + std::to_string(q.status) + " |";
      for (std::int32_t w : q.params) line += " " + golden_word(w);
      if (!q.items.empty()) {
        line += " :";
        for (std::int32_t w : q.items) line += " " + golden_word(w);
      }
      return line;
    }
  }
}

// Every request recorded so far in the golden form.
inline std::vector<std::string> recorded_lines() {
  std::vector<std::string> lines;
  for (const DriverRequest& q : recording().requests) lines.push_back(golden_line(q));
  return lines;
}

// The orders recorded so far, each as its words from the order word on.
inline std::vector<std::vector<std::int32_t>> recorded_orders() {
  std::vector<std::vector<std::int32_t>> orders;
  for (const DriverRequest& q : recording().requests)
    if (q.code == kExecuteOrder) orders.push_back(q.words);
  return orders;
}

// The control letters recorded so far, in order.
inline std::string recorded_letters() {
  std::string letters;
  for (const DriverRequest& q : recording().requests)
    if (q.code == kControlRequest) letters += static_cast<char>(q.letter);
  return letters;
}

// A graphics error exit for tests: keeps each call state and leaves the severity and value it is
// told to (-1: as they came).
struct RecordingExit {
  std::vector<GraphicsCallState> seen;
  int severity = -1;
  int value = -1;
  bool use_value = false;
};

inline RecordingExit& recording_exit() {
  static RecordingExit e;
  return e;
}

inline void record_exit(GraphicsCallState& state) {
  RecordingExit& e = recording_exit();
  e.seen.push_back(state);
  if (e.severity >= 0) state[callstate::kSeverity] = e.severity;
  if (e.use_value) state[callstate::kValue] = e.value;
}

// The error codes (message * 10 + severity as reported) the exit has seen.
inline std::vector<int> seen_codes() {
  std::vector<int> codes;
  for (const GraphicsCallState& s : recording_exit().seen)
    codes.push_back(s[callstate::kMessage] * 10 + s[callstate::kSeverity]);
  return codes;
}

// The error codes the exit has seen, each with its value.
inline std::vector<std::pair<int, int>> seen_with_values() {
  std::vector<std::pair<int, int>> seen;
  for (const GraphicsCallState& s : recording_exit().seen)
    seen.emplace_back(s[callstate::kMessage] * 10 + s[callstate::kSeverity], s[callstate::kValue]);
  return seen;
}

}  // namespace korval::testkit
