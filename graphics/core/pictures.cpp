#include "graphics/core/pictures.h"

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/kolp.h"

namespace korval {

namespace {

// Picture-name groups left open at the close: message 016, a warning.
constexpr int kOpenNames = 161;

// The module's record: the picture state and the segment store.
struct PicturesRecord {
  PictureState state;
  SegmentStore store = nullptr;
};

PicturesRecord& pictures() {
  static PicturesRecord record;
  return record;
}

}  // namespace

PictureState& picture_state() {
  return pictures().state;
}

std::int32_t segment_chain() {
  std::int32_t chain = 0;
  const std::int32_t at = pictures().state.chain_address;
  if (at != 0) CopyDynWords(at, 1, &chain, 1, 0);
  return chain;
}

bool picture_is_stored() {
  const int slot = current_slot();
  if (slot <= 0) return false;
  const PictureState& p = pictures().state;
  const int storage = device_entry(slot).storage_class;
  if (storage == 1) return true;
  if (p.retain != 1) return false;
  return storage >= 3 || (storage == 2 && p.background_code != -1);
}

void CLSPIC() {
  PictureState& p = pictures().state;
  DriverBlock& block = driver_block();
  if (p.pick_depth > 0) {
    ERRREP(kOpenNames, int{p.pick_depth});
    for (int i = 0; i < p.pick_depth; ++i) ORDCV(kPickNameOrder, 0);
    p.pick_depth = 0;
  }
  ORDCV(kPictureBoundary, 0);
  if (picture_is_stored()) {
    block.status = 0;
    CTLOUT(1, kStoreEndLetter);
    if (p.storage_kind == 1) {
      int data = 0;
      BUFDSP(2, data);
    }
  }
  p.open_picture = 0;
  p.pick_name = 0;
  p.lpsctl = 1;
  p.reported = -1;
  block.status = 0;
  for (int n = 1; n <= 5; ++n) block.word(n) = 0;
  CTLOUT(6, kStoreBeginLetter);
}

void set_segment_store(SegmentStore store) {
  pictures().store = store;
}

void BUFDSP(int operation, int& data) {
  if (pictures().store != nullptr) {
    pictures().store(operation, data);
    return;
  }
  if (operation == 6) data = -1;
}

void start_pictures() {
  PictureState& p = pictures().state;
  std::int32_t chain = p.chain_address;
  if (chain == 0) DynAlloc(4, chain);
  p = PictureState{};
  p.chain_address = chain;
  std::int32_t none = 0;
  if (chain != 0) CopyDynWords(chain, 1, &none, 1, 1);
}

void reset_pictures() {
  pictures() = PicturesRecord{};
}

}  // namespace korval
