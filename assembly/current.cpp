// The current-superelement check CURCHK, the ASSEMBLY command and the steps of creating,
// deleting and choosing a superelement that ASSEMBLY and READ share.
#include "assembly/current.h"

#include <cstdint>

#include "assembly/dialogue.h"
#include "assembly/mainprog.h"
#include "assembly/menu.h"
#include "assembly/params.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "support/messages.h"

namespace korval {

namespace {

// Program parameters read here.
constexpr int kLargestType = 118;
constexpr int kAutomaticScaling = 159;

// Dialogue numbers of the ASSEMBLY command.
constexpr int kAssemblyMenu = -101;
constexpr int kTypePrompt = -5101;

// Alternatives of the ASSEMBLY menu.
constexpr int kNew = 1;

// The instance number of a superelement's first instance.
constexpr int kFirstInstance = 1;

// The origin item of superelement type's first instance; 0 when it has none.
int origin_of(int type, int& status) {
  int pointer = IPNONE;
  GIPASU(type, kFirstInstance, pointer, status);
  if (status != 0 || pointer == IPNONE) return 0;
  int origin = 0;
  GASUDT(pointer, kOriginItem, origin, status);
  return origin;
}

// ASSEMBLY NEW of type: false when the loop must end; again true when the menu is to be asked again.
bool assembly_new(int type, bool& again) {
  int status = 0;
  if (!type_is_free(type, status)) {
    if (status != 0) return false;  // the look-up of the instance tree failed
    // Both words go back, as after OLD, so that the command log keeps only the answers that stood.
    NEWTRY(2);
    again = true;
    return true;
  }
  if (create_superelement(type, kOriginAssembly) != 0) return true;
  if (!make_current(type, true, status)) return false;
  if (status == 0) store_current(type);
  return true;
}

// ASSEMBLY OLD of type: false when the loop must end; again true when the menu is to be asked again.
bool assembly_old(int type, bool exists, bool& again) {
  if (!exists) {
    type_message(-204, type);
    NEWTRY(2);
    again = true;
    return true;
  }
  int scaling = 0;
  int status = 0;
  if (!make_current(type, GETI(kAutomaticScaling, scaling) == 1, status)) return false;
  if (status == 0) store_current(type);
  return true;
}

}  // namespace

// Checks that the current superelement exists and may be edited as asked.
bool CURCHK(bool need_assembly, bool need_free) {
  int type = 0, index = 0, status = 0;
  WHCSEL(type, index, status);
  if (status != 0) return false;
  if (type == -1) {
    KRVMSG(-205);
    MSGUSE(-1);
    return false;
  }
  if (!need_assembly) return true;
  int origin = origin_of(type, status);
  if (status != 0) return false;
  if (origin != kOriginAssembly) {
    KRVMSG(-208);
    MSGUSE(-1);
    return false;
  }
  if (!need_free) return true;
  int count = 0;
  bool used = false;
  USEASU(type, count, used, status);
  if (status != 0) return false;
  if (used) {
    KRVMSG(-207);
    MSGUSE(-1);
    return false;
  }
  return true;
}

// The ASSEMBLY command: NEW or OLD, then the superelement type.
bool assembly_command() {
  for (;;) {
    Menu menu(kAssemblyMenu);
    int choice = menu.read();
    if (choice < 0) return true;
    int type = 0;
    for (;;) {
      if (!read_integer(kTypePrompt, type)) return true;
      if (type_in_range(type)) break;
      NEWTRY(1);
    }
    int exists = 0, status = 0;
    EXSSEL(type, 0, exists, status);
    if (status != 0) return true;
    bool again = false;
    bool go_on = choice == kNew ? assembly_new(type, again) : assembly_old(type, exists != 0, again);
    if (!go_on || !again) return go_on;
  }
}

// Checks a superelement type against the largest type number.
bool type_in_range(int type) {
  int largest = 0;
  GETI(kLargestType, largest);
  if (type >= 1 && type <= largest) return true;
  KRVMSG(-201);
  MSGINT(largest);
  MSGUSE(-1);
  return false;
}

// Checks that neither the superelement nor its first instance exists.
bool type_is_free(int type, int& status) {
  int exists = 0;
  EXSSEL(type, 0, exists, status);
  if (status != 0) return false;
  if (exists != 0) {
    type_message(-203, type);
    return false;
  }
  int pointer = IPNONE;
  GIPASU(type, kFirstInstance, pointer, status);
  if (status != 0) return false;
  if (pointer != IPNONE) {
    KRVMSG(-999);
    MSGUSE(4);
    return false;
  }
  return true;
}

// Creates the superelement and its first instance with its origin.
int create_superelement(int type, int origin) {
  int status = 0;
  NEWSEL(type, 0, status);
  if (status != 0) return status;
  int instance = 0;
  NEWASU(0, type, instance, status);
  if (status != 0) {
    int ignored = 0;
    DELSEL(type, 0, ignored);
    return status;
  }
  int pointer = IPNONE;
  GIPASU(type, kFirstInstance, pointer, status);
  if (status == 0) PASUDT(pointer, kOriginItem, origin, status);
  return status;
}

// Deletes the superelement and its first instance.
int delete_superelement(int type) {
  int status = 0;
  DELSEL(type, 0, status);
  if (status != 0) return status;
  bool moved = false;
  DELASU(type, kFirstInstance, moved, status);
  return status;
}

// Makes the superelement current for the model commands and the display.
bool make_current(int type, bool rescale, int& status) {
  status = 0;
  CURSEL(type, 0, status);
  if (status != 0) return true;
  int pick = 0;
  PCKSET(pick);
  if (pick != 0) return false;
  if (rescale) SCLREQ(true);
  SETDSM(1);
  return true;
}

// Stores the type to be made current at the next run.
void store_current(int type) {
  int status = 0;
  PDBVDT(static_cast<std::int32_t>(type), globals::kCurrentSelement, 0.0F, 0, status);
}

}  // namespace korval
