/*
 * Opens, closes, deletes and alters pictures, turning each call into driver orders, control
 * letters and requests to a segment store. One shared record holds the open picture, the retain
 * and pick-name state and two hooks through which stored pictures are reached. The current
 * device's storage class decides the path: the device may keep the picture, the segment store may,
 * or both. An entry routine checks its entry state and arguments before it changes the record or
 * sends anything. Closing a picture undoes what opening it set up, so the next one starts from the
 * same defaults.
 */
#include "graphics/core/pictures.h"

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/text.h"
#include "graphics/core/transform.h"

namespace korval {

namespace {

// Error codes.
constexpr int kNoStorage = 53;      // message 005: storing asked for, no segment storage chosen
constexpr int kNotStored = 92;      // message 009: the picture is not in the store
constexpr int kOpenNames = 161;     // message 016, a warning: pick-name groups left open, or none to close
constexpr int kTooManyNames = 212;  // message 021: an 11th pick-name group

// The segment store's operations.
constexpr int kBeginStoring = 1;
constexpr int kEndStoring = 2;
constexpr int kDeletePicture = 3;

// The bits of a stored picture's picture word that VISPIC and LPSPIC set.
constexpr int kVisibleBit = 30;
constexpr int kPickSensitiveBit = 31;

// The store-begin word 3 that tells a class-2 device to keep the picture itself.
constexpr int kDeviceKeepsPicture = 2;

// The storage class of a device that keeps its pictures itself, and of one redrawn from the
// display file.
constexpr int kKeepsPictures = 2;
constexpr int kDisplayFileClass = 4;

// Returns a reference, so an assignment through it replaces the shared record itself, as
// reset_pictures does.
inline detail::PicturesRecord& pictures() {
  return detail::pictures_record;
}

// The current device's storage class (0 with none).
int storage_class() {
  // Slots count from 1. The 0 given without a device matches none of the storage classes tested
  // below, so BGNPIC then stores nothing.
  const int slot = current_slot();
  return slot > 0 ? device_entry(slot).storage_class : 0;
}

// Checks a picture identifier as argument 1.
int checked_picture(int identifier) {
  // ARGCHK is not told which argument it checks, so the number has to be set just before it.
  // Callers go on with the value ARGCHK returns, not the one passed in.
  set_argument_number(1);
  return ARGCHK(identifier, 1, kLastPicture);
}

// Checks a flag 0-1 as argument.
int checked_flag(int flag, int argument) {
  set_argument_number(argument);
  return ARGCHK(flag, 0, 1);
}

// Clears the status word and sends 'C' with value 1; a status the device answers is reported with
// the identifier.
void clear_and_report(int identifier) {
  DriverBlock& block = driver_block();
  // Cleared before the send, so that a status left by an earlier order is not reported as this
  // one's answer.
  block.status = 0;
  CTLOUT(1, kClearLetter);
  if (block.status != 0) ERRREP(block.status, int{identifier});
}

// Begins storing the open picture in the segment buffers: error 53 when none were chosen.
void begin_storing(int identifier) {
  if (pictures().state.storage_kind != 1) {
    ERRREP(kNoStorage, int{identifier});
    return;
  }
  // BUFDSP takes its data by reference and a store may write to it, so it gets a copy.
  int data = identifier;
  BUFDSP(kBeginStoring, data);
}

// The picture defaults, at the begin and the close of a picture.
void picture_defaults() {
  start_picture_point();
  picture_text_defaults();
}

}  // namespace

detail::PicturesRecord detail::pictures_record;

std::int32_t segment_chain() {
  std::int32_t chain = 0;
  // Address 0 means that no word has been allocated for the chain; the answer is then 0 and no
  // memory is read.
  const std::int32_t at = pictures().state.chain_address;
  if (at != 0) CopyDynWords(at, 1, &chain, 1, 0);
  return chain;
}

// Matches the test by which BGNPIC begins storing, and the two must change together, or CLSPIC
// would end a store that was not begun. Class 1 stores regardless of RETAIN; class 2 with retain 1
// stores only if the background code is not -1.
bool picture_is_stored() {
  const int slot = current_slot();
  if (slot <= 0) return false;
  const PictureState& p = pictures().state;
  const int storage = device_entry(slot).storage_class;
  if (storage == 1) return true;
  if (p.retain != 1) return false;
  return storage >= 3 || (storage == 2 && p.background_code != -1);
}

void BGNPIC(int identifier) {
  if (!ENTCHK(kBgnpicRoutine, 2)) return;
  identifier = checked_picture(identifier);
  PictureState& p = pictures().state;
  p.open_picture = identifier;

  ViewportState& viewport = viewport_state();
  WindowState& window = window_state();
  // Noted before the flags are cleared, since the hidden-line refresh depends on whether either
  // setup order went out.
  const bool told = viewport.changed || window.changed;
  if (viewport.changed) ORDPAR(kSetupOrder, kViewportSetup, viewport_payload());
  if (window.changed) ORDPAR(kSetupOrder, kWindowSetup, window_payload());
  viewport.changed = false;
  window.changed = false;
  if (told) refresh_hidden_lines();

  DriverBlock& block = driver_block();
  block.status = 0;
  // Words 1 to 5 go out with the store-begin letter, so old values must be gone before word 3 is
  // set.
  for (int n = 1; n <= 5; ++n) block.word(n) = 0;
  const int storage = storage_class();
  const bool retained = p.retain == 1;
  if (storage == 1 || (storage >= 3 && retained) ||
      (storage == kKeepsPictures && retained && p.background_code != -1))
    begin_storing(identifier);
  if (storage == kKeepsPictures && retained) block.word(3) = kDeviceKeepsPicture;
  CTLOUT(kControlValue[2], kStoreBeginLetter);
  ORDCV(kPictureBoundary, identifier);
  if (storage == kKeepsPictures && retained) clear_and_report(identifier);

  picture_defaults();
  p.reported = 0;
  const int slot = current_slot();
  // Only a device without its own colour table is sent a colour here, and only when its level is
  // not 0.
  if (slot > 0 && (device_entry(slot).capability & kOwnColourTable) == 0) {
    const int level = colour_levels(slot)[1];
    if (level != 0) ORDCSV(kAttributeOrder, kColourAttribute, level);
  }
}

void ENDPIC() {
  if (!ENTCHK(kEndpicRoutine, 0)) return;
  CLSPIC();
}

// Makes no entry check; ENDPIC does that before calling it. Open groups are closed first, then the
// picture boundary goes out, and only then is storing ended.
void CLSPIC() {
  PictureState& p = pictures().state;
  DriverBlock& block = driver_block();
  if (p.pick_depth > 0) {
    ERRREP(kOpenNames, int{p.pick_depth});
    // One closing order for each open group: a depth of 3 gives a single warning and three orders
    // with name 0.
    for (int i = 0; i < p.pick_depth; ++i) ORDCV(kPickNameOrder, 0);
    p.pick_depth = 0;
  }
  // A leftover count would make an ENDNAM in the next picture close nothing.
  p.refused_names = 0;
  ORDCV(kPictureBoundary, 0);
  if (picture_is_stored()) {
    block.status = 0;
    CTLOUT(1, kStoreEndLetter);
    if (p.storage_kind == 1) {
      int data = 0;
      BUFDSP(kEndStoring, data);
    }
  }
  p.open_picture = 0;
  p.pick_name = 0;
  p.lpsctl = 1;
  p.reported = -1;
  picture_defaults();
  // The store-begin letter is sent again with words 1 to 5 at zero, so it no longer carries the
  // keep request BGNPIC may have put in word 3.
  block.status = 0;
  for (int n = 1; n <= 5; ++n) block.word(n) = 0;
  CTLOUT(kControlValue[2], kStoreBeginLetter);
}

void RETAIN(int flag) {
  if (!ENTCHK(kRetainRoutine, 3)) return;
  pictures().state.retain = checked_flag(flag, 1);
}

void BGNNAM(int name) {
  if (!ENTCHK(kBgnnamRoutine, 0)) return;
  set_argument_number(1);
  name = ARGCHK(name, 1, kLastPickName);
  PictureState& p = pictures().state;
  if (p.pick_depth >= kPickLevels) {
    ERRREP(kTooManyNames, int{p.pick_depth});
    // Counted so that the matching ENDNAM is swallowed. After one refusal at full depth, the first
    // ENDNAM lowers this count and the second closes the innermost real group.
    ++p.refused_names;
    return;
  }
  p.pick_names[static_cast<std::size_t>(p.pick_depth)] = name;
  ++p.pick_depth;
  p.pick_name = name;
  ORDCV(kPickNameOrder, name);
}

void ENDNAM() {
  if (!ENTCHK(kEndnamRoutine, 0)) return;
  PictureState& p = pictures().state;
  // The ENDNAM of a refused group closes nothing.
  if (p.refused_names > 0) {
    --p.refused_names;
    return;
  }
  if (p.pick_depth == 0) {
    ERRREP(kOpenNames, 0);
    return;
  }
  --p.pick_depth;
  // The enclosing group's name becomes current again: with 5 and 8 open, closing 8 leaves depth 1
  // and name 5; closing 5 leaves 0.
  p.pick_name = p.pick_depth > 0 ? p.pick_names[static_cast<std::size_t>(p.pick_depth - 1)] : 0;
  ORDCV(kPickNameOrder, 0);
}

void LPSCTL(int value) {
  if (!ENTCHK(kLpsctlRoutine, 0)) return;
  value = checked_flag(value, 1);
  pictures().state.lpsctl = value;
  ORDCSV(kAttributeOrder, kPickControlAttribute, value);
}

void INSCOL(int flag) {
  if (!ENTCHK(kInscolRoutine, -1)) return;
  pictures().state.insert_colour = checked_flag(flag, 1);
}

void DELPIC(int identifier) {
  if (!ENTCHK(kDelpicRoutine, 1)) return;
  identifier = checked_picture(identifier);
  const PictureState& p = pictures().state;
  if (storage_class() == kKeepsPictures) {
    ORDCV(kPictureDelete, identifier);
    clear_and_report(identifier);
    // Background code -1 leaves the device's own copy as the only one to delete; otherwise the
    // segment store is asked too.
    if (p.background_code == -1) return;
  }
  if (p.storage_kind != 1) {
    ERRREP(kNotStored, int{identifier});
    return;
  }
  int data = identifier;
  BUFDSP(kDeletePicture, data);
}

void VISPIC(int identifier, int visibility) {
  if (!ENTCHK(kVispicRoutine, 1)) return;
  identifier = checked_picture(identifier);
  PICWRK(PictureOperation::Visibility, identifier, checked_flag(visibility, 2));
}

void LPSPIC(int identifier, int value) {
  if (!ENTCHK(kLpspicRoutine, 1)) return;
  identifier = checked_picture(identifier);
  PICWRK(PictureOperation::PickSensitivity, identifier, checked_flag(value, 2));
}

void PRIPIC(int identifier, int priority) {
  if (!ENTCHK(kPripicRoutine, 1)) return;
  identifier = checked_picture(identifier);
  set_argument_number(2);
  PICWRK(PictureOperation::Priority, identifier, ARGCHK(priority, 0, kLastPriority));
}

// Updates the stored copy through the flag hook first, then sends the order. Class 2 with
// background code -1 skips the hook and goes straight to the device.
void PICWRK(PictureOperation operation, int identifier, int value) {
  const detail::PicturesRecord& r = pictures();
  const int storage = storage_class();
  if (storage != kKeepsPictures || r.state.background_code != -1) {
    const int bit = operation == PictureOperation::Visibility        ? kVisibleBit
                    : operation == PictureOperation::PickSensitivity ? kPickSensitiveBit
                                                                     : 0;
    // Without a hook, or when it answers false, no order is sent.
    if (r.flag == nullptr || !r.flag(identifier, bit, value)) return;
    if (operation == PictureOperation::Visibility && storage == kDisplayFileClass &&
        identifier == r.state.open_picture)
      output_routing().send_to_device = value == 1;
  }
  DriverBlock& block = driver_block();
  if (operation == PictureOperation::Priority) {
    block.order_word() = order_cv(kPictureControl, identifier);
    block.parameter(1) = value;
  } else {
    block.order_word() = order_cv(kPictureAttribute, identifier);
    // The low part tells the attributes apart and the higher bit carries the value: visibility 1
    // gives 257 and 0 gives 1, pick sensitivity 1 gives 514 and 0 gives 2.
    block.parameter(1) = operation == PictureOperation::Visibility ? value * 256 + 1 : value * 512 + 2;
  }
  block.order_length() = 2;
  ORDOUT();
  if (storage == kKeepsPictures) clear_and_report(identifier);
}

void redraw_worker(int value) {
  DriverBlock& block = driver_block();
  // The value itself is the whole order, one word long. Class 4 has it executed through the
  // display file, and value 0 is followed by an update.
  block.order_length() = 1;
  block.order_word() = value;
  if (storage_class() == kDisplayFileClass)
    display_file_request(kExecuteOrder);
  else
    ORDOUT();
  if (value == 0) CTLOUT(kControlValue[7], kUpdateLetter);
}

void set_stored_picture_flag(StoredPictureFlag flag) {
  pictures().flag = flag;
}

void set_segment_store(SegmentStore store) {
  pictures().store = store;
}

void BUFDSP(int operation, int& data) {
  if (pictures().store != nullptr) {
    pictures().store(operation, data);
    return;
  }
  // With no store set, operation 6 answers -1 and other operations leave data as it was.
  if (operation == 6) data = -1;
}

void start_pictures() {
  PictureState& p = pictures().state;
  // The chain word's address is carried over the reset, so a repeated start reuses the word and
  // sets it to 0 again. The hooks lie outside this state and stay.
  std::int32_t chain = p.chain_address;
  if (chain == 0) DynAlloc(4, chain);
  p = PictureState{};
  p.chain_address = chain;
  std::int32_t none = 0;
  if (chain != 0) CopyDynWords(chain, 1, &none, 1, 1);
}

void reset_pictures() {
  // Replaces the whole record, hooks and chain address included, unlike start_pictures.
  pictures() = detail::PicturesRecord{};
}

}  // namespace korval
