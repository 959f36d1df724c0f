// The OPTIMIZE command OPTICM around the optimiser's drivers.
#include "assembly/optcmd.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <vector>

#include "assembly/current.h"
#include "assembly/dialogue.h"
#include "assembly/incchk.h"
#include "assembly/menu.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "optimiser/optimiser.h"
#include "support/messages.h"
#include "support/settings.h"

namespace korval {

namespace {

// Dialogue numbers.
constexpr int kTypePrompt = -5404;
constexpr int kIterationsPrompt = -5405;
constexpr int kFillPrompt = -5406;
constexpr int kOptimizeMenu = -124;
constexpr int kCriterionMenu = -125;
constexpr int kConnectivityMenu = -126;

// Alternatives: menu -124 (BANDWIDTH, PROFILE, OPTIONS, END), -125 (BANDWIDTH, PROFILE, END) and
// -126 (ASSEMBLY-SUPER-ELEMENT, LOWER-LEVEL-SUPER-ELEMENT, END).
constexpr int kBandwidth = 1;
constexpr int kProfile = 2;
constexpr int kOptions = 3;
constexpr int kAssemblyConnectivity = 1;
constexpr int kLowerLevelConnectivity = 2;

// The marker limit of the element-based methods.
constexpr int kMarkerLimit = 2000000000;

// The accepted ranges of the answers: iterations 1 to the largest that message -201 shows, the
// fill-ratio limit 0 to 100 percent (100 refuses nothing, the default).
constexpr int kMostIterations = 999999999;
constexpr int kFullMatrix = 100;

constexpr int kFirstInstance = 1;

// True when type may be optimised: it exists (-129), is an assembly (-152) and no higher-level
// assembly includes it (-151). status gets a database status.
bool optimisable(int type, int& status) {
  int exists = 0;
  EXSSEL(type, 0, exists, status);
  if (status != 0) return false;
  if (exists == 0) {
    type_message(-129, type);
    return false;
  }
  int pointer = IPNONE, origin = 0;
  GIPASU(type, kFirstInstance, pointer, status);
  if (status == 0 && pointer != IPNONE) GASUDT(pointer, kOriginItem, origin, status);
  if (status != 0) return false;
  if (origin != kOriginAssembly) {
    type_message(-152, type);
    return false;
  }
  int count = 0;
  bool used = false;
  USEASU(type, count, used, status);
  if (status != 0) return false;
  if (used) {
    type_message(-151, type);
    return false;
  }
  return true;
}

// Reads an integer of low to high for prompt -number (with default_value when with_default); a
// value outside takes its word back and asks again. false when the command ended.
bool read_bounded(int number, bool with_default, int default_value, int low, int high, int& value) {
  for (;;) {
    if (with_default) {
      value = default_value;
      NXTINT(value, default_value, prompt_text(number));
      if (TRMNAT()) return false;
    } else if (!read_integer(number, value)) {
      return false;
    }
    if (value >= low && value <= high) return true;
    KRVMSG(low == 0 ? -210 : -201);
    MSGINT(high);
    MSGUSE(-1);
    NEWTRY(1);
  }
}

// The OPTIONS dialogue and OPTGPS on type.
void options(int type, int& status) {
  const int criterion = Menu(kCriterionMenu).read();
  if (criterion != kBandwidth && criterion != kProfile) return;
  const int connectivity = Menu(kConnectivityMenu).read();
  if (connectivity == kAssemblyConnectivity) {
    KRVMSG(-155);
    MSGUSE(1);
  } else if (connectivity != kLowerLevelConnectivity) {
    return;
  }
  int iterations = 0, fill = 0;
  if (!read_bounded(kIterationsPrompt, false, 0, 1, kMostIterations, iterations)) return;
  if (!read_bounded(kFillPrompt, true, kFullMatrix, 0, kFullMatrix, fill)) return;

  KRVMSG(-154);
  MSGUSE(0);
  int words = GETMSZ("WORK");
  if (words <= 0) words = kDefaultWorkBudget;
  std::vector<int> work;
  try {
    work.assign(static_cast<std::size_t>(words), 0);
  } catch (const std::bad_alloc&) {
    OPTMSG(-19);
    MSGINT(static_cast<int>(std::min<std::int64_t>(4 * static_cast<std::int64_t>(words), INT32_MAX)));
    MSGUSE(2);
    return;
  }
  std::array<int, kOptRecordLength> record{};
  record[kOptCriterion - 1] = criterion == kProfile ? 1 : 0;
  record[kOptInitial - 1] = 1;
  record[kOptConnectivity - 1] =
      connectivity == kAssemblyConnectivity ? kConnectAssembly : kConnectLowerLevel;
  record[kOptIterations - 1] = iterations;
  record[kOptFillLimit - 1] = fill;
  CURSEL(type, 0, status);
  if (status != 0) return;
  int bandwidth_before = 0, bandwidth_after = 0, gps_status = 0;
  std::int64_t profile_before = 0, profile_after = 0;
  OPTGPS(2, kOptRecordLength, record, true, words, work, bandwidth_before, bandwidth_after, profile_before,
         profile_after, gps_status);
}

}  // namespace

// OPTIMIZE: one assembly superelement renumbered.
void OPTICM(int /*input_mode*/, int& status) {
  status = 0;
  int current_type = -1, current_index = -1;
  WHCSEL(current_type, current_index, status);
  if (status != 0) return;
  int type = 0;
  for (;;) {
    if (!read_integer(kTypePrompt, type)) return;
    if (type_in_range(type) && optimisable(type, status)) break;
    if (status != 0) return;
    NEWTRY(1);
  }
  const int choice = Menu(kOptimizeMenu).read();
  if (choice == kBandwidth || choice == kProfile) {
    CURSEL(type, 0, status);
    int optimiser_status = 0;
    if (status == 0) OPTSEL(choice == kBandwidth ? 0 : 1, true, kMarkerLimit, optimiser_status);
  } else if (choice == kOptions) {
    options(type, status);
  }
  int restore_status = 0;
  CURSEL(current_type, current_index, restore_status);
  if (status == 0) status = restore_status;
}

}  // namespace korval
