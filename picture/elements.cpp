// The picture-element store.

#include "picture/elements.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "graphics/core/devices.h"
#include "picture/state.h"
#include "picture/views.h"

namespace korval {

using namespace vimo;

namespace {

// Words 0 to 2 hold the maximum x, y, z and words 3 to 5 the minimum, so the minimum of an axis
// stands three places after its maximum; widen() and the corner choice in PESVIS count on this.
constexpr int kBoxWords = 6;

using Box = std::array<float, kBoxWords>;

// A box as the tree's record words, and back.
std::array<std::int32_t, kBoxWords> words_of(const Box& box) {
  std::array<std::int32_t, kBoxWords> w{};
  // The bit pattern is kept, not the value converted: 1.5 comes back from the tree as 1.5, where a
  // conversion to integer would store 1.
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = std::bit_cast<std::int32_t>(box[i]);
  return w;
}
Box box_of(const std::array<std::int32_t, kBoxWords>& w) {
  Box box{};
  for (std::size_t i = 0; i < box.size(); ++i) box[i] = std::bit_cast<float>(w[i]);
  return box;
}

// Widens box (maximum, then minimum) by a point.
void widen(Box& box, float x, float y, float z) {
  const std::array<float, 3> p = {x, y, z};
  for (std::size_t i = 0; i < 3; ++i) {
    box[i] = std::max(box[i], p[i]);
    box[i + 3] = std::min(box[i + 3], p[i]);
  }
}

// The model extent widened by a point, the element being collected left alone.
void widen_extent(float x, float y, float z) {
  VimoState& s = state();
  // With the flag off, a PESXYZ reached from EXTADD returns at once. The former value is put back,
  // not true, because PESVIS may be called outside a collection.
  const bool collecting = s.collecting;
  s.collecting = false;
  EXTADD(x, y, z);
  s.collecting = collecting;
}

}  // namespace

void PESNEW() {
  VimoState& s = state();
  if (s.elements != 0) BTRFRE(s.elements);
  BTRNEW(s.elements, 2, kBoxWords, true);
  s.first_point = true;
}

void PESBEG(std::int32_t k1, std::int32_t k2) {
  VimoState& s = state();
  if (s.elements == 0) BTRNEW(s.elements, 2, kBoxWords, true);
  s.element_key = {k1, k2};
  // The old entry goes at the start, so an element that then receives no point ends without a box,
  // and PESVIS reports it visible.
  BTRDEL(s.elements, s.element_key, 0);
  s.first_point = true;
  s.collecting = true;
}

void PESEND() {
  VimoState& s = state();
  // Without a point, element_box still holds what an earlier element left there, so nothing may be
  // stored.
  if (s.collecting && s.elements != 0 && !s.first_point) {
    bool inserted = false;
    BTRINS(s.elements, s.element_key, words_of(s.element_box), inserted);
  }
  s.collecting = false;
}

void PESPNT(const std::array<float, 3>& point) {
  PESXYZ(point[0], point[1], point[2]);
}

void PESXYZ(float x, float y, float z) {
  VimoState& s = state();
  if (!s.collecting) return;
  if (s.first_point) {
    s.element_box = {x, y, z, x, y, z};
    s.first_point = false;
    return;
  }
  widen(s.element_box, x, y, z);
}

void PESMRG(std::int32_t k1, std::int32_t k2) {
  VimoState& s = state();
  Box stored{};
  if (!s.collecting || !element_box(k1, k2, stored)) return;
  // Two opposite corners are enough. With maximum (4,5,6) and minimum (1,2,3) as the first points,
  // the box becomes 4,5,6,4,5,6 and then 4,5,6,1,2,3.
  PESXYZ(stored[0], stored[1], stored[2]);
  PESXYZ(stored[3], stored[4], stored[5]);
}

bool PESVIS(std::int32_t k1, std::int32_t k2) {
  const VimoState& s = state();
  Box box{};
  if (s.elements == 0 || !element_box(k1, k2, box)) return true;
  // The extent grows before the views are tested, so an element outside every view counts in it
  // too.
  widen_extent(box[0], box[1], box[2]);
  widen_extent(box[3], box[4], box[5]);
  for (const View& w : s.views) {
    if (!w.shown) continue;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    // Each bit of corner picks the maximum or minimum of one axis: corner 5 (binary 101) is
    // maximum x, minimum y, maximum z. All eight are projected because under a rotation any of
    // them can be the outermost.
    for (int corner = 0; corner < 8; ++corner) {
      const std::array<float, 3> p = project(w.matrix, box[(corner & 1) != 0 ? 0 : 3],
                                             box[(corner & 2) != 0 ? 1 : 4], box[(corner & 4) != 0 ? 2 : 5]);
      xmin = corner == 0 ? p[0] : std::min(xmin, p[0]);
      xmax = corner == 0 ? p[0] : std::max(xmax, p[0]);
      ymin = corner == 0 ? p[1] : std::min(ymin, p[1]);
      ymax = corner == 0 ? p[1] : std::max(ymax, p[1]);
    }
    // The bounding rectangle of the projected corners is compared, and touching edges count, so an
    // element may be called visible although its own lines miss the view.
    if (xmax >= w.rect[0] && xmin <= w.rect[3] && ymax >= w.rect[1] && ymin <= w.rect[4]) return true;
  }
  return false;
}

void PESDEL(std::int32_t k1, std::int32_t k2) {
  VimoState& s = state();
  if (s.elements != 0) BTRDEL(s.elements, std::array<std::int32_t, 2>{k1, k2}, 0);
}

int PESSIZ(std::int32_t k1, std::int32_t k2) {
  const VimoState& s = state();
  Box box{};
  if (s.elements == 0 || !element_box(k1, k2, box)) return 0;
  // The first shown view is measured; when none is shown, the first view of the table serves.
  const View* current = &s.views[0];
  for (const View& w : s.views)
    if (w.shown) {
      current = &w;
      break;
    }
  const std::array<float, 3> a = project(current->matrix, box[0], box[1], box[2]);
  const std::array<float, 3> b = project(current->matrix, box[3], box[4], box[5]);
  std::array<float, 5> reals{};
  // Preset to 1 so that an entry DATDEV leaves alone gives a unit of 1; the test below also keeps
  // the division from zero. A length of 30 with a unit of 0.25 gives 120.
  reals.fill(1.0F);
  DATDEV({}, 0, reals, 5);
  const float unit = reals[4] > 0.0F ? reals[4] : 1.0F;
  const float length = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]));
  return static_cast<int>(std::lround(length / unit));
}

void PESFGT() {
  VimoState& s = state();
  // With the handle at 0 the next PESBEG makes a new tree; until then PESVIS answers true and
  // PESSIZ 0.
  s.elements = 0;
  s.collecting = false;
}

void PESNOP() {}

bool element_box(std::int32_t k1, std::int32_t k2, std::array<float, 6>& box) {
  const VimoState& s = state();
  if (s.elements == 0) return false;
  std::array<std::int32_t, kBoxWords> record{};
  int sequence = 0;
  bool found = false;
  BTRGET(s.elements, std::array<std::int32_t, 2>{k1, k2}, sequence, record, found);
  // When the key is not stored, the caller's box keeps its former contents.
  if (found) box = box_of(record);
  return found;
}

}  // namespace korval
