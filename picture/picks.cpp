// Pickable kinds, pick tables, the pick filter, pickable pictures and the
// two-point input.

#include "picture/picks.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/devices.h"
#include "graphics/core/input.h"
#include "graphics/core/lines.h"
#include "graphics/core/transform.h"
#include "graphics/core/pictures.h"
#include "graphics/core/replay.h"
#include "graphics/core/segstore.h"
#include "picture/cmdline.h"
#include "picture/devices.h"
#include "picture/primitives.h"
#include "picture/settings.h"
#include "picture/state.h"
#include "picture/views.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/text.h"

namespace korval {

using namespace vimo;

namespace {

constexpr int kUnregisteredGroup = 3999;
constexpr int kLastName = 4095;
constexpr int kRecordWords = 11;
// The free words a pickable picture asks of the segment buffer.
constexpr int kPictureRoom = 200;
// The segment numbers of picture kinds 1-9.
constexpr std::array<int, 9> kKindSegments = {3, 2, 5, 6, 7, 8, 9, 10, 11};

// An 8-character name as two words, four characters each.
std::array<std::int32_t, 2> name_key(std::string_view name) {
  const std::string padded = fixtext::pad(name.substr(0, std::min<std::size_t>(name.size(), 8)), 8);
  return {CHRINT(std::string_view(padded).substr(0, 4)), CHRINT(std::string_view(padded).substr(4, 4))};
}

// The table of that name, nullptr when none.
PickTable* table_named(std::string_view name) {
  const std::string wanted = fixtext::pad(name.substr(0, std::min<std::size_t>(name.size(), 8)), 8);
  for (PickTable& t : state().tables)
    if (!t.name.empty() && t.name == wanted) return &t;
  return nullptr;
}

// A table's index afresh.
void renew(PickTable& t) {
  if (t.tree != 0) BTRFRE(t.tree);
  BTRNEW(t.tree, 2, 0, true);
  t.count = 0;
}

// The pickable-segment index, made at its first use.
BTreeHandle pickable_index() {
  VimoState& s = state();
  if (s.pickable == 0) BTRNEW(s.pickable, 2, kRecordWords, true);
  return s.pickable;
}

// True when KOLP's current segment buffer has room for a pickable picture: in its roomiest area, or
// in the further area it takes when its areas are full.
bool buffer_room() {
  if (current_buffer() == 0) return false;
  std::array<int, 1> free{};
  DATBUF(1, free);
  return free[0] >= kPictureRoom || further_area_words() >= kPictureRoom;
}

// Begins a pickable or selectable picture; indexed tells whether it enters the index.
void begin_pickable(int kind, int item, int first, int colour, std::span<const int> data, bool indexed) {
  VimoState& s = state();
  const int segment = segment_of_kind(kind);
  if (first == 1) s.item_count = 0;
  s.recorded_segment = 0;
  const Slot* slot = current_slot_record();
  // Pictures are pickable only while the graphics window is the input source.
  if (slot == nullptr || !slot->interactive || segment == 1 || !PWDINQ()) {
    BGNPIC(segment);
    SETCOL(colour);
    return;
  }
  if (!buffer_room()) {
    BGNPIC(segment);
    SETCOL(colour);
    if (!s.room_message_given) {
      MSGPUT("Not sufficient memory for graphic interaction");
      MSGPUT("with this display");
      MSGUSE(1);
      s.room_message_given = true;
    }
    return;
  }
  s.room_message_given = false;
  // Recorded on the buffer device; the real device is made current again without being opened.
  s.real_device = slot->number;
  ACTDEV(kBufferDevice);
  INIDEV();
  ACTDEV(s.real_device);
  RETAIN(1);
  BGNPIC(segment);
  LPSCTL(1);
  s.recorded_segment = segment;
  s.recorded_colour = colour;
  if (indexed) {
    std::array<std::int32_t, kRecordWords> record{};
    record[0] = segment;
    record[1] = kind;
    record[2] = item;
    for (std::size_t k = 0; k < data.size() && k + 3 < record.size(); ++k) record[k + 3] = data[k];
    const std::array<std::int32_t, 2> key = {0, segment};
    bool inserted = false;
    BTRDEL(pickable_index(), key, 0);
    BTRINS(pickable_index(), key, record, inserted);
  }
}

// Ends a pickable or selectable picture: a recorded one is replayed as a visible, coloured,
// pick-sensitive copy on the real device.
void end_pickable() {
  VimoState& s = state();
  ENDPIC();
  const int segment = s.recorded_segment;
  if (segment == 0) return;
  s.recorded_segment = 0;
  INIDEV();
  BGNPIC(segment);
  VISPIC(segment, 1);
  INSCOL(1);
  SETCOL(s.recorded_colour);
  INSERT(segment, open_stored_picture, read_stored_word);
  ENDPIC();
  INSCOL(0);
  PRIPIC(segment, 1);
  LPSPIC(segment, 1);
  // Retained until here: the copy must be stored for the hit search to find it and for VISPIC,
  // PRIPIC and LPSPIC to act on it.
  RETAIN(0);
  // The recording on the buffer device has served: dropped, so that the next drawing can record
  // the same segment again.
  ACTDEV(kBufferDevice);
  INIDEV();
  DELPIC(segment);
  ACTDEV(s.real_device);
  INIDEV();
}

}  // namespace

void PCKREG(int kind, std::string_view name, int colour, int named) {
  if (!PWDINQ()) return;
  VimoState& s = state();
  for (PickKind& k : s.kinds)
    if (k.identifier == kind) {
      k.name = fixtext::pad(name, 20);
      k.colour = colour;
      k.named = named;
      k.value = 0;
      return;
    }
  if (static_cast<int>(s.kinds.size()) >= kKinds) return;
  s.kinds.push_back(PickKind{kind, fixtext::pad(name, 20), colour, named, 0, true});
}

int PCKVAL(int kind, int value) {
  Recorded call("PCKVAL", kind, value);
  VimoState& s = state();
  if (!PWDINQ() || s.kinds.empty()) return 0;
  for (std::size_t k = 0; k < s.kinds.size(); ++k)
    if (s.kinds[k].identifier == kind) {
      s.kinds[k].value = value;
      return static_cast<int>(k) + 1;
    }
  return static_cast<int>(s.kinds.size()) + 1;
}

void PCKDEF(std::string_view table, int first, int second) {
  PickTable* t = table_named(table);
  if (t == nullptr) {
    for (PickTable& free : state().tables)
      if (free.name.empty()) {
        t = &free;
        break;
      }
  }
  if (t == nullptr) return;
  t->name = fixtext::pad(table.substr(0, std::min<std::size_t>(table.size(), 8)), 8);
  t->first = first;
  t->second = second;
  t->flag = 1;
  renew(*t);
}

void PCKCLR(std::string_view table) {
  if (PickTable* t = table_named(table)) renew(*t);
}

void PCKADD(std::string_view table, std::string_view item) {
  Recorded call("PCKADD", table, item);
  PickTable* t = table_named(table);
  if (t == nullptr || t->tree == 0) return;
  bool inserted = false;
  BTRINS(t->tree, name_key(item), {}, inserted);
  if (inserted) ++t->count;
}

void PCKDEL(std::string_view table, std::string_view item) {
  Recorded call("PCKDEL", table, item);
  PickTable* t = table_named(table);
  if (t == nullptr || t->tree == 0) return;
  const std::array<std::int32_t, 2> key = name_key(item);
  while (BTRDEL(t->tree, key, 0)) --t->count;
}

void PCKFLT(bool on, std::string_view table, std::string_view item) {
  Recorded call("PCKFLT", on, table, item);
  VimoState& s = state();
  s.filter_on = on;
  s.filter_table = fixtext::pad(on ? table.substr(0, std::min<std::size_t>(table.size(), 8)) : "", 8);
  s.filter_item = fixtext::pad(on ? item.substr(0, std::min<std::size_t>(item.size(), 8)) : "", 8);
}

void PCKKEP(int code, int& value) {
  if (code == 1) state().kept_value = value;
  if (code == 2) value = state().kept_value;
}

void PBNAMN(int kind, std::string_view item, std::span<const int> data, int form) {
  if (!PWDINQ()) return;
  VimoState& s = state();
  const int position = pick_kind_position(kind);
  if (position > 0 && s.kinds[static_cast<std::size_t>(position - 1)].named != 1) SYSERR("PBNAMN");
  const int group = position > 0 ? position : kUnregisteredGroup;
  std::array<std::int32_t, kRecordWords> record{};
  const std::array<std::int32_t, 2> name = name_key(item);
  record[0] = s.recorded_segment;
  record[1] = form;
  record[2] = name[0];
  record[3] = name[1];
  const std::size_t words = form == 3 ? 5 : 3;
  for (std::size_t k = 0; k < words && k < data.size(); ++k) record[k + 4] = data[k];
  int count = ++s.item_count;
  std::array<std::int32_t, 2> key = {group, count};
  bool inserted = false;
  BTRINS(pickable_index(), key, record, inserted);
  if (!inserted) {
    // A pass drawn over the picture (LABEL over DISPLAY) numbers its items again from 1: the same
    // item of the same kind is one pick item, while another item under a taken count gets a count
    // of its own after every count given so far.
    std::array<std::int32_t, kRecordWords> held{};
    int sequence = 0;
    bool found = false;
    BTRGET(pickable_index(), key, sequence, held, found);
    if (found && !std::equal(record.begin() + 1, record.end(), held.begin() + 1)) {
      count = ++s.highest_count;
      key[1] = count;
      BTRINS(pickable_index(), key, record, inserted);
    }
  }
  s.highest_count = std::max(s.highest_count, count);
  BGNNAM(group);
  s.open_names = 1;
  if (count > kLastName) {
    BGNNAM((count - 1) / kLastName);
    BGNNAM((count - 1) % kLastName + 1);
    s.open_names += 2;
  } else {
    BGNNAM(count);
    s.open_names += 1;
  }
}

void PENAMN() {
  VimoState& s = state();
  for (; s.open_names > 0; --s.open_names) ENDNAM();
}

void PSGBEG(int kind, int item, int first, int colour, std::span<const int> data) {
  begin_pickable(kind, item, first, colour, data, true);
}

void PSGEND() {
  end_pickable();
}

void PSLBEG(int kind, int item, int first, int colour) {
  begin_pickable(kind, item, first, colour, {}, false);
}

void PSLEND() {
  end_pickable();
}

int segment_of_kind(int kind) {
  if (kind >= 1 && kind <= 9) return kKindSegments[static_cast<std::size_t>(kind - 1)];
  // The numbering restarts at the end of every drawing pass, while the pictures of a pass before
  // may still be stored (LABEL draws over DISPLAY's picture): their numbers are passed over.
  VimoState& s = state();
  const int slot = current_slot();
  StoredRecord stored;
  while (slot > 0 && find_segment(slot, s.next_segment, stored)) ++s.next_segment;
  return s.next_segment++;
}

void clear_pickable_index() {
  VimoState& s = state();
  if (s.pickable != 0) BTRFRE(s.pickable);
  s.item_count = 0;
  s.highest_count = 0;
}

int pick_table_count(std::string_view table) {
  const PickTable* t = table_named(table);
  return t != nullptr ? t->count : -1;
}

bool pick_table_holds(std::string_view table, std::string_view item) {
  const PickTable* t = table_named(table);
  if (t == nullptr || t->tree == 0) return false;
  int sequence = 0;
  bool found = false;
  BTRGET(t->tree, name_key(item), sequence, {}, found);
  return found;
}

bool pick_filter(std::string& table, std::string& item) {
  const VimoState& s = state();
  table = s.filter_table;
  item = s.filter_item;
  return s.filter_on;
}

int pick_kind_position(int kind) {
  const VimoState& s = state();
  for (std::size_t k = 0; k < s.kinds.size(); ++k)
    if (s.kinds[k].identifier == kind) return static_cast<int>(k) + 1;
  return 0;
}

// ---- Two-point input

namespace {

// The first shown view whose rectangle holds (x, y), 0 when none; its relative coordinates.
int view_at(float x, float y, float& rx, float& ry) {
  for (int v = 1; v <= kViews; ++v) {
    const View& w = view(v);
    const float width = w.rect[3] - w.rect[0], height = w.rect[4] - w.rect[1];
    if (!w.shown || width <= 0.0F || height <= 0.0F) continue;
    rx = (x - w.rect[0]) / width;
    ry = (y - w.rect[1]) / height;
    if (rx >= 0.0F && rx <= 1.0F && ry >= 0.0F && ry <= 1.0F) return v;
  }
  return 0;
}

// Reads the four coordinates from command input; false after an abort.
bool read_positions(std::array<float, 2>& first, std::array<float, 2>& second) {
  const PictureInput& in = picture_input();
  if (in.read_real == nullptr) return false;
  static constexpr std::string_view kPrompts[] = {
      "X coordinate of first position", "Y coordinate of first position", "X coordinate of second position",
      "Y coordinate of second position"};
  std::array<float*, 4> values = {&first[0], &first[1], &second[0], &second[1]};
  for (std::size_t k = 0; k < 4; ++k) {
    *values[k] = 0.0F;
    in.read_real(*values[k], 0.0F, kPrompts[k]);
    if (in.ended != nullptr && in.ended()) return false;
  }
  return true;
}

// The locator of the cross-hair: tool 201 of the input device.
constexpr int kLocatorTool = 201;
// The rubber-band echo of the second position.
constexpr int kRubberBand = 31;

// Waits for one locator position; false when none came.
bool locate(std::array<float, 2>& at) {
  const std::array<int, 2> tools = {kLocatorTool, -1};
  std::array<int, 80> integers{};
  std::array<float, 40> reals{};
  if (INWAIT(tools, -1.0F, integers, reals) <= 0) return false;
  at = {reals[0], reals[1]};
  return true;
}

// Marks a position by a cross of two lines across KOLP's window, in a picture of its own.
void mark(const std::array<float, 2>& at) {
  const WindowState& w = window_state();
  BGNPIC(segment_of_kind(0));
  LINE(w.axis[0].lower, at[1], 0);
  LINE(w.axis[0].upper, at[1], 1);
  LINE(at[0], w.axis[1].lower, 0);
  LINE(at[0], w.axis[1].upper, 1);
  ENDPIC();
}

// Writes a coordinate to the command log as a text of 24 characters.
void log_coordinate(float value) {
  const PictureInput& in = picture_input();
  if (in.log_word == nullptr) return;
  std::string field(24, ' ');
  REATXT(value, "Left", "Pretty", 0, field);
  in.log_word(field);
}

// The command input's retry of the four coordinates.
void retry_positions() {
  if (picture_input().retry != nullptr) picture_input().retry(4);
}

}  // namespace

bool XHAIR(std::array<float, 2>& first, std::array<float, 2>& second) {
  if (!locate(first)) return false;
  mark(first);
  const std::array<int, 1> echo = {kRubberBand};
  ECHTOL(kLocatorTool, echo, 1, first, 2);
  const bool got = locate(second);
  const std::array<int, 1> no_echo = {0};
  ECHTOL(kLocatorTool, no_echo, 1, {}, 0);
  if (!got) return false;
  mark(second);
  return true;
}

void TWOPNT(int mode, int& status) {
  VimoState& s = state();
  const bool open = std::any_of(s.slots.begin(), s.slots.end(), [](const Slot& slot) { return slot.state == 3; });
  if (!open) {
    PICMSG(-1011);
    MSGUSE(3);
    status = -4;
    return;
  }
  const bool typed = mode == 1 || mode == 2;
  std::array<float, 2> first{}, second{};
  if (typed && !PWDINQ()) {
    if (!read_positions(first, second)) {
      status = -1;
      return;
    }
  } else {
    if (!XHAIR(first, second)) {
      status = -1;
      return;
    }
    if (typed)
      for (float value : {first[0], first[1], second[0], second[1]}) log_coordinate(value);
  }
  float rx1 = 0, ry1 = 0, rx2 = 0, ry2 = 0;
  const int k1 = view_at(first[0], first[1], rx1, ry1);
  const int k2 = view_at(second[0], second[1], rx2, ry2);
  if (k1 == 0 || k2 == 0 || k1 != k2) {
    PICMSG(k1 == 0 || k2 == 0 ? -1010 : -1005);
    MSGUSE(3);
    status = k1 == 0 || k2 == 0 ? -1 : -2;
    if (typed) retry_positions();
    return;
  }
  const float dx = std::abs(second[0] - first[0]), dy = std::abs(second[1] - first[1]);
  if (dx <= s.tolerance && dy <= s.tolerance) {
    PICMSG(-1006);
    MSGUSE(3);
    // A retry inside the window reader would cut the command's log line: modes 1 and 2 only.
    if (typed) retry_positions();
    status = -3;
    return;
  }
  const float size = std::max(dx, dy);
  const float cx = 0.5F * (rx1 + rx2), cy = 0.5F * (ry1 + ry2);
  if (mode == 1 || mode == 3)
    ZOOMIN(k1, size, cx, cy);
  else
    ZOOMOUT(k1, size, cx, cy);
  for (int v : linked_views(k1))
    if (v != 0) SVWFIT(v, false);
  s.zoomed = true;
  status = 0;
}

}  // namespace korval
