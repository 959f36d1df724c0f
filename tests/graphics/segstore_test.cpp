// The segment store: areas, heap and B-tree index read back word by word by
// their documented layout, the storing protocol with the real buffer driver,
// and a randomized run against a plain model of what every picture holds.
#include "graphics/core/segstore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/pictures.h"
#include "graphics/core/storedrv.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using testkit::seen_codes;
using testkit::seen_with_values;
using Words = std::vector<std::int32_t>;
using Seen = std::vector<std::pair<int, int>>;

// One area's words as the store lays them out.
struct AreaWords {
  std::int32_t base = 0;
  int size = 0;
  std::int32_t word(int index) const {
    std::int32_t w = 0;
    CopyDynWords(base, index, &w, 1, 0);
    return w;
  }
  int heap(int k) const { return word(size - k); }  // H(k)
  int descriptor(int k) const { return word(heap(1) + k - 1); }
  int node(int position, int k) const { return word(position + k - 1); }
};

AreaWords area_at(std::int32_t base) {
  AreaWords a{base, 0};
  a.size = a.word(kAreaSizeWord);
  return a;
}

// The areas of the buffer with handle, along their chain.
std::vector<AreaWords> areas_of(std::int32_t handle) {
  std::vector<AreaWords> areas;
  for (std::int32_t at = handle; at != 0 && areas.size() < 1000; at = area_at(at).word(kAreaNextWord))
    areas.push_back(area_at(at));
  return areas;
}

// Checks one area's index and records; returns its (key, record) entries in key order.
std::vector<std::pair<std::int32_t, int>> check_area(const AreaWords& a) {
  std::vector<std::pair<std::int32_t, int>> entries;
  EXPECT_EQ(a.word(a.size), kAreaMarker);
  const int low = a.heap(3);
  const int first_free = a.word(kAreaFirstFreeWord);
  EXPECT_GE(low, first_free - 1);
  // The tree from the root: levels count down to 1, every node in the heap.
  struct Walk {
    const AreaWords& a;
    int low;
    std::vector<std::pair<std::int32_t, int>>& out;
    std::vector<int> leaves;
    void node(int p, int level, std::int32_t floor) {
      ASSERT_GT(p, low);
      ASSERT_LE(p + kNodeWords - 1, a.size - 4);
      ASSERT_EQ(a.node(p, 3), level);
      const int count = a.node(p, 4);
      ASSERT_GE(count, 0);
      ASSERT_LE(count, kNodeEntries);
      std::int32_t previous = floor;
      for (int i = 0; i < count; ++i) {
        const std::int32_t key = a.node(p, 5 + 2 * i);
        const int data = a.node(p, 6 + 2 * i);
        if (level > 1 && i == 0) {
          EXPECT_EQ(key, kFirstKeyOfInner);
        } else {
          EXPECT_GE(key, previous);
        }
        if (level == 1) {
          out.emplace_back(key, data);
        } else {
          node(data, level - 1, i == 0 ? floor : key);
        }
        previous = std::max(previous, key);
      }
      if (level == 1) leaves.push_back(p);
    }
  } walk{a, low, entries, {}};
  const int root = a.descriptor(6);
  walk.node(root, a.node(root, 3), -1);
  EXPECT_EQ(a.descriptor(4), a.node(root, 3));
  EXPECT_EQ(a.descriptor(3), static_cast<int>(entries.size()));
  // The leaves form a chain in key order, closed through the descriptor.
  const int descriptor = a.heap(1);
  EXPECT_EQ(a.descriptor(1), walk.leaves.front());
  EXPECT_EQ(a.descriptor(2), walk.leaves.back());
  for (std::size_t i = 0; i < walk.leaves.size(); ++i) {
    const int p = walk.leaves[i];
    EXPECT_EQ(a.node(p, 1), i == 0 ? descriptor : walk.leaves[i - 1]);
    EXPECT_EQ(a.node(p, 2), i + 1 == walk.leaves.size() ? descriptor : walk.leaves[i + 1]);
  }
  for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].first, entries[i].first);
  // Every record from word 9 to F: its length, and a live one's key in the index at its place.
  std::map<std::int32_t, int> indexed(entries.begin(), entries.end());
  int live = 0;
  for (int r = kFirstRecord; r < first_free;) {
    const int length = a.word(r);
    EXPECT_GE(length, 2) << r;
    if (length < 2) break;
    const std::int32_t word = a.word(r + 1);
    if (word != 0) {
      ++live;
      const std::int32_t key = key_of_picture_word(word);
      EXPECT_EQ(indexed.count(key), 1u) << key;
      EXPECT_EQ(indexed[key], r);
    }
    r += length;
  }
  EXPECT_EQ(live, static_cast<int>(entries.size()));
  return entries;
}

class SegmentStore : public testkit::GraphicsCore {
 protected:
  void SetUp() override {
    GraphicsCore::SetUp();
    NITDEV(0);  // the buffer device, slot 1
    ASSERT_EQ(current_device_type(), kBufferType);
  }
  std::int32_t allocate(int size, int further, int gap) {
    std::int32_t handle = 0;
    ALOBUF(size, further, gap, handle);
    return handle;
  }
  // A picture of n point orders, each a move or draw to a point of its own.
  void picture(int identifier, int n) {
    BGNPIC(identifier);
    for (int k = 0; k < n; ++k)
      ORDPAR(kPointOrder, k % 2 == 0 ? kMovePoint : kDrawPoint,
             std::array<float, 3>{0.001F * static_cast<float>(k + 1), 0.5F, 0.0F});
    ENDPIC();
  }
  // The blocks of the 'B' requests the buffer driver gets from now on.
  static std::vector<DriverBlock>& spy_on_begins() {
    static std::vector<DriverBlock> begins;
    begins.clear();
    set_driver(kBufferType, [](int& request) {
      const DriverBlock& b = driver_block();
      if (request == kControlRequest && control_letter_of(b.control) == 'B') begins.push_back(b);
      DVBUFF(request);
    });
    return begins;
  }
  // The words of a stored picture of the buffer device, read back through INSERT's routines.
  Words read_back(int identifier) {
    Words words;
    if (!open_stored_picture(identifier)) return {-1};
    std::int32_t w = 0;
    while (read_stored_word(w)) words.push_back(w);
    return words;
  }
};

// A new buffer: the header, the marker, the heap with the descriptor and an empty root leaf at its
// top. For 500 words: the descriptor at 487-496, the leaf at 434-486, the low-water mark 433.
TEST_F(SegmentStore, ANewAreaIsLaidOutByItsContract) {
  const std::int32_t handle = allocate(500, 600, 25);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(segment_chain(), handle);
  EXPECT_EQ(current_buffer(), handle);
  EXPECT_EQ(picture_state().storage_kind, 1);
  EXPECT_EQ(picture_state().buffer_mode, 2);
  const AreaWords a = area_at(handle);
  EXPECT_EQ(a.size, 500);
  EXPECT_EQ(a.word(500), 12345);
  EXPECT_EQ(a.word(kAreaNextWord), 0);
  EXPECT_EQ(a.word(kAreaFirstFreeWord), 9);
  EXPECT_EQ(a.word(kAreaFreeWord), 425);
  EXPECT_EQ(a.word(kAreaGapWord), 25);
  EXPECT_EQ(a.word(kAreaFurtherWord), 600);
  EXPECT_EQ(a.word(kAreaCountWord), 1);
  EXPECT_EQ(a.heap(1), 487);
  EXPECT_EQ(a.heap(2), 0);
  EXPECT_EQ(a.heap(3), 433);
  EXPECT_EQ(a.descriptor(1), 434);
  EXPECT_EQ(a.descriptor(2), 434);
  EXPECT_EQ(a.descriptor(4), 1);
  EXPECT_EQ(a.descriptor(5), 1);
  EXPECT_EQ(a.descriptor(6), 434);
  EXPECT_EQ(a.node(434, 1), 487);
  EXPECT_EQ(a.node(434, 2), 487);
  EXPECT_EQ(a.node(434, 3), 1);
  EXPECT_EQ(a.node(434, 4), 0);
}

// The store tells the buffer driver where to write; the driver's words used become the length.
TEST_F(SegmentStore, ABeginTellsTheDriverWhereToWrite) {
  const std::int32_t handle = allocate(500, 0, 10);
  std::vector<DriverBlock>& begins = spy_on_begins();
  BGNPIC(77);
  ORDPAR(kPointOrder, kMovePoint, std::array<float, 3>{0.25F, 0.5F, 0.0F});
  ORDPAR(kPointOrder, kDrawPoint, std::array<float, 3>{0.75F, 0.5F, 0.0F});
  ENDPIC();
  ASSERT_EQ(begins.size(), 2u);
  DriverBlock b = begins[0];
  EXPECT_EQ(b.status, handle + 4 * 8);
  EXPECT_EQ(b.word(1), 425);  // the gap from word 9 to the low-water mark 433
  EXPECT_EQ(b.word(2), 2);
  EXPECT_EQ(b.word(3), 2);
  EXPECT_EQ(b.word(4), handle);
  EXPECT_EQ(b.word(5), 9);
  EXPECT_EQ(begins[1].word(3), 0);  // the close stops storing
  const AreaWords a = area_at(handle);
  // Length 2 + 3 (move: x and y, z equal to 0) + 2 (draw: x alone).
  EXPECT_EQ(a.word(9), 7);
  EXPECT_EQ(a.word(10), 4 * (1 << 28) + 77);
  EXPECT_EQ(a.word(11), order_csv(kPointOrder, kMovePoint, 0) + 1024);
  EXPECT_EQ(a.word(14), order_csv(kPointOrder, kDrawPoint, 0) + 512 + 1024);
  EXPECT_EQ(a.word(kAreaFirstFreeWord), 16);
  EXPECT_EQ(read_back(77), (Words{order_csv(kPointOrder, kMovePoint, 0) + 1024, word_of(0.25F), word_of(0.5F),
                                  order_csv(kPointOrder, kDrawPoint, 0) + 512 + 1024, word_of(0.75F)}));
  check_area(a);
}

// 24 segments fill the root leaf; the 25th splits it 12 + 12 into two new leaves under the root,
// which keeps its place one level up with (-1, first) and (first key of the second, second).
TEST_F(SegmentStore, AFullLeafSplitsAndTheRootGrowsALevel) {
  const std::int32_t handle = allocate(2000, 0, 10);
  for (int id = 1; id <= 24; ++id) picture(id * 10, 0);
  AreaWords a = area_at(handle);
  const int root = a.descriptor(6);
  EXPECT_EQ(a.node(root, 3), 1);
  EXPECT_EQ(a.node(root, 4), 24);
  picture(125, 0);
  a = area_at(handle);
  EXPECT_EQ(a.descriptor(6), root);
  EXPECT_EQ(a.descriptor(4), 2);
  EXPECT_EQ(a.descriptor(5), 3);
  EXPECT_EQ(a.node(root, 3), 2);
  EXPECT_EQ(a.node(root, 4), 2);
  EXPECT_EQ(a.node(root, 5), -1);
  EXPECT_EQ(a.node(root, 7), 130);  // the 13th key moved up
  const int first = a.node(root, 6), second = a.node(root, 8);
  EXPECT_EQ(a.node(first, 4), 13);  // 10-120, then 125 found its place at the end
  EXPECT_EQ(a.node(first, 5 + 2 * 12), 125);
  EXPECT_EQ(a.node(second, 4), 12);
  EXPECT_EQ(a.node(second, 5), 130);
  // Two nodes carved below the old low-water mark.
  EXPECT_EQ(a.heap(3), 2000 - 4 - 10 - 3 * 53);
  const auto entries = check_area(a);
  ASSERT_EQ(entries.size(), 25u);
  // Deleting the whole upper leaf frees it back to the heap and its entry leaves the root.
  for (int id = 13; id <= 24; ++id) DELPIC(id * 10);
  a = area_at(handle);
  EXPECT_EQ(a.heap(2), second);
  EXPECT_EQ(a.descriptor(7), 1);
  EXPECT_EQ(a.node(root, 4), 1);
  check_area(a);
  // The next full split takes the freed node first.
  for (int id = 200; id <= 212; ++id) picture(id, 0);
  a = area_at(handle);
  EXPECT_EQ(a.heap(2), 0);
  check_area(a);
}

// Deleting the only segment leaves an empty root leaf; a tree of two levels that loses every key
// comes back to one empty leaf of level 1.
TEST_F(SegmentStore, DeletingTheLastSegmentLeavesAnEmptyRootLeaf) {
  const std::int32_t handle = allocate(2000, 0, 10);
  picture(5, 3);
  DELPIC(5);
  AreaWords a = area_at(handle);
  int root = a.descriptor(6);
  EXPECT_EQ(a.node(root, 3), 1);
  EXPECT_EQ(a.node(root, 4), 0);
  for (int id = 1; id <= 30; ++id) picture(id, 1);
  a = area_at(handle);
  EXPECT_EQ(a.descriptor(4), 2);
  for (int id = 30; id >= 1; --id) DELPIC(id);
  a = area_at(handle);
  root = a.descriptor(6);
  EXPECT_EQ(a.node(root, 3), 1);
  EXPECT_EQ(a.node(root, 4), 0);
  EXPECT_EQ(a.descriptor(4), 1);
  EXPECT_EQ(a.descriptor(1), root);
  EXPECT_EQ(a.descriptor(2), root);
  EXPECT_EQ(a.node(root, 1), a.heap(1));
  EXPECT_EQ(a.descriptor(3), 0);
  EXPECT_TRUE(check_area(a).empty());
  // Deleting a picture that is not stored does nothing and reports nothing.
  DELPIC(99);
  EXPECT_TRUE(seen_codes().empty());
}

// The key carries the device slot: two buffer devices keep pictures of one identifier apart.
TEST_F(SegmentStore, TwoSlotsKeepEqualIdentifiersApart) {
  const std::int32_t handle = allocate(1000, 0, 10);
  set_driver(kRecType, DVBUFF);
  NITDEV(kRecCode);  // a second buffer device, slot 2
  SELDEV(0);
  picture(7, 1);
  SELDEV(kRecCode);
  picture(7, 3);
  StoredRecord one, two;
  ASSERT_TRUE(find_segment(1, 7, one));
  ASSERT_TRUE(find_segment(2, 7, two));
  EXPECT_NE(one.index, two.index);
  const AreaWords a = area_at(handle);
  EXPECT_EQ(a.word(one.index + 1), 4 * (1 << 28) + 7);
  EXPECT_EQ(a.word(two.index + 1), 5 * (1 << 28) + 7);
  const auto entries = check_area(a);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, 7);
  EXPECT_EQ(entries[1].first, (1 << 28) + 7);
  DELPIC(7);
  EXPECT_FALSE(find_segment(2, 7, two));
  EXPECT_TRUE(find_segment(1, 7, one));
  // Releasing a device drops its slot's pictures alone.
  SELDEV(kRecCode);
  picture(8, 1);
  RLSDEV(kRecCode);
  EXPECT_FALSE(find_segment(2, 8, two));
  EXPECT_TRUE(find_segment(1, 7, one));
  EXPECT_TRUE(seen_codes().empty());
}

// A begin with an identifier in use replaces the old picture and reports 102 once.
TEST_F(SegmentStore, AnIdentifierInUseIsReplaced) {
  allocate(1000, 0, 10);
  picture(3, 2);
  picture(3, 4);
  EXPECT_EQ(seen_with_values(), (Seen{{102, 3}}));
  EXPECT_EQ(read_back(3).size(), 9u);  // four points: 3 + 2 + 2 + 2 words (the first x and y)
  const auto entries = check_area(area_at(current_buffer()));
  EXPECT_EQ(entries.size(), 1u);
}

// A picture larger than its area's room goes on in a further area: the store sends 'B' with the
// new area and the length so far, the pending order is stored whole, the old record is freed.
TEST_F(SegmentStore, AFullAreaContinuesInAFurtherArea) {
  const std::int32_t handle = allocate(500, 500, 10);
  picture(1, 40);  // 2 + 3 + 39 * 2 = 83 words
  std::vector<DriverBlock>& begins = spy_on_begins();
  picture(2, 200);  // 403 words; the area's gap from word 92 to 433 holds 342
  ASSERT_EQ(begins.size(), 3u);
  const std::vector<AreaWords> areas = areas_of(handle);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(area_at(handle).word(kAreaCountWord), 2);
  DriverBlock again = begins[1];
  EXPECT_EQ(again.word(4), areas[1].base);
  EXPECT_EQ(again.word(5), 9);
  EXPECT_EQ(begins[0].word(1), 342);
  EXPECT_EQ(again.word(2), 342);  // the length so far: the whole room of the first
  EXPECT_EQ(again.word(1), 425);
  EXPECT_TRUE(seen_codes().empty());
  Words expected;
  for (int k = 0; k < 200; ++k) {
    expected.push_back(order_csv(kPointOrder, k % 2 == 0 ? kMovePoint : kDrawPoint, 0) + 1024 +
                       (k > 0 ? 512 : 0));
    expected.push_back(word_of(0.001F * static_cast<float>(k + 1)));
    if (k == 0) expected.push_back(word_of(0.5F));
  }
  EXPECT_EQ(read_back(2), expected);
  EXPECT_EQ(check_area(areas[0]).size(), 1u);
  EXPECT_EQ(check_area(areas[1]).size(), 1u);
}

// A begin takes the roomiest area, the newest included: pictures of 83 words fill 500-word areas
// four at a time (the fifth would leave less than 10 words beside the index reserve), so 16 of
// them take exactly four areas.
TEST_F(SegmentStore, ABeginTakesTheRoomiestAreaTheNewestToo) {
  const std::int32_t handle = allocate(500, 500, 10);
  for (int id = 1; id <= 16; ++id) picture(id, 40);
  const std::vector<AreaWords> areas = areas_of(handle);
  ASSERT_EQ(areas.size(), 4u);
  for (const AreaWords& a : areas) EXPECT_EQ(check_area(a).size(), 4u);
  EXPECT_TRUE(seen_codes().empty());
}

// With no further area the picture that overflows is reported once (error 13), dropped, and the
// rest of its orders go on; a begin in a buffer without room reports 13 and stores nothing.
TEST_F(SegmentStore, NoRoomIsReportedOncePerPicture) {
  const std::int32_t handle = allocate(500, 0, 10);
  picture(1, 250);  // 503 words
  EXPECT_EQ(seen_with_values(), (Seen{{13, 1}}));
  StoredRecord r;
  EXPECT_FALSE(find_segment(1, 1, r));
  picture(2, 100);  // 203 words
  picture(3, 8);    // 19 words
  EXPECT_TRUE(find_segment(1, 3, r));
  testkit::recording_exit().seen.clear();
  while (seen_codes().empty()) picture(static_cast<int>(10 + area_at(handle).word(kAreaFirstFreeWord)), 30);
  EXPECT_EQ(seen_codes(), std::vector<int>{13});
  check_area(area_at(handle));
  EXPECT_EQ(areas_of(handle).size(), 1u);
}

// Deleted records stay holes until a begin finds the area's gap below its minimum: the live
// records move down, the index follows them, and every picture reads back as before.
TEST_F(SegmentStore, AnAreaIsCompactedBelowItsMinimumGap) {
  const std::int32_t handle = allocate(1000, 0, 600);
  for (int id = 1; id <= 6; ++id) picture(id, 40);  // 83 words each
  const Words third = read_back(3), sixth = read_back(6);
  DELPIC(1);
  DELPIC(2);
  DELPIC(4);
  AreaWords a = area_at(handle);
  EXPECT_EQ(a.word(kAreaFirstFreeWord), 9 + 6 * 83);
  picture(7, 1);  // the gap from 507 to 933 is below 600: compaction first
  a = area_at(handle);
  EXPECT_EQ(a.word(kAreaFirstFreeWord), 9 + 3 * 83 + 5);
  StoredRecord r;
  ASSERT_TRUE(find_segment(1, 3, r));
  EXPECT_EQ(r.index, 9);
  ASSERT_TRUE(find_segment(1, 6, r));
  EXPECT_EQ(r.index, 9 + 2 * 83);
  EXPECT_EQ(read_back(3), third);
  EXPECT_EQ(read_back(6), sixth);
  EXPECT_EQ(check_area(a).size(), 4u);
}

// Thousands of begins, orders, ends, deletes and continuations on 500-word areas against a model
// of what every picture holds (the buffer driver's compaction redone by hand): every picture reads
// back word for word, every area's index walks in key order over exactly its records, every marker
// holds.
TEST_F(SegmentStore, RandomizedAgainstAModel) {
  const std::int32_t handle = allocate(500, 500, 40);
  std::mt19937 random(20141213);
  std::map<int, Words> model;
  const float coordinates[] = {0.0F, 0.25F, 0.5F, 0.75F};
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 3000; ++step) {
    const int what = pick(10);
    if (what < 7) {
      const int id = 1 + pick(60);
      testkit::recording_exit().seen.clear();
      BGNPIC(id);
      Words words;
      std::array<float, 3> last{};
      const int orders = pick(8) == 0 ? 60 + pick(100) : pick(25);
      for (int k = 0; k < orders; ++k) {
        if (pick(6) == 0) {
          const int name = 1 + pick(4095);
          BGNNAM(name);
          ENDNAM();
          words.push_back(order_cv(kPickNameOrder, name));
          words.push_back(order_cv(kPickNameOrder, 0));
          continue;
        }
        const std::array<float, 3> p = {coordinates[pick(4)], coordinates[pick(4)], coordinates[pick(2)]};
        const int subtype = pick(2) == 0 ? kMovePoint : kDrawPoint;
        ORDPAR(kPointOrder, subtype, p);
        std::int32_t head = order_csv(kPointOrder, subtype, 0);
        Words kept;
        for (std::size_t axis = 0; axis < 3; ++axis) {
          if (p[axis] == last[axis]) {
            head += 256 << axis;
          } else {
            kept.push_back(word_of(p[axis]));
            last[axis] = p[axis];
          }
        }
        words.push_back(head);
        words.insert(words.end(), kept.begin(), kept.end());
      }
      ENDPIC();
      const std::vector<int> codes = seen_codes();
      const bool dropped = std::find(codes.begin(), codes.end(), 13) != codes.end();
      if (dropped)
        model.erase(id);
      else
        model[id] = words;
    } else if (what < 9 && !model.empty()) {
      auto it = model.begin();
      std::advance(it, pick(static_cast<int>(model.size())));
      DELPIC(it->first);
      model.erase(it);
    } else {
      const int id = 1 + pick(60);  // stored or not
      DELPIC(id);
      model.erase(id);
    }
    if (step % 50 != 0) continue;
    std::set<std::int32_t> indexed;
    for (const AreaWords& a : areas_of(handle))
      for (const auto& [key, record] : check_area(a)) EXPECT_TRUE(indexed.insert(key).second) << key;
    std::set<std::int32_t> expected;
    for (const auto& [id, words] : model) {
      expected.insert(id);
      ASSERT_EQ(read_back(id), words) << "picture " << id << " at step " << step;
    }
    EXPECT_EQ(indexed, expected) << step;
    // The store's own walk: area by area, in key order within each.
    std::vector<std::pair<std::int32_t, std::int32_t>> walked;
    walk_segments(0, segment_key(4, kPictureIdentifierBits), [&](std::int32_t key, const StoredRecord& r) {
      walked.emplace_back(r.base, key);
      return true;
    });
    for (std::size_t i = 1; i < walked.size(); ++i)
      if (walked[i].first == walked[i - 1].first) {
        EXPECT_LT(walked[i - 1].second, walked[i].second);
      }
    EXPECT_EQ(walked.size(), expected.size());
  }
  EXPECT_GT(areas_of(handle).size(), 2u);
}

// What the store reads back from an area is checked before it is used: a record length outside
// the area is error 262 and nothing is read or freed by it; a node or heap word outside the heap
// is error 194, which stops the program.
TEST_F(SegmentStore, WordsReadBackAreChecked) {
  const std::int32_t handle = allocate(1000, 0, 10);
  picture(1, 3);
  picture(2, 3);
  picture(3, 3);
  StoredRecord r;
  ASSERT_TRUE(find_segment(1, 2, r));
  std::int32_t bad = 5000;
  CopyDynWords(handle, r.index, &bad, 1, 1);
  EXPECT_EQ(read_back(2), Words{-1});  // not opened
  DELPIC(2);
  EXPECT_EQ(seen_with_values(), (Seen{{262, r.index}, {262, r.index}}));
  EXPECT_FALSE(find_segment(1, 2, r));
  EXPECT_EQ(read_back(3).size(), 7u);
  const AreaWords a = area_at(handle);
  const int leaf = a.descriptor(6);
  EXPECT_EXIT(
      {
        std::int32_t count = 99;
        CopyDynWords(handle, leaf + 3, &count, 1, 1);
        find_segment(1, 3, r);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        std::int32_t outside = 2;  // picture 1's record position, now pointing into the header
        CopyDynWords(handle, leaf + 5, &outside, 1, 1);
        find_segment(1, 1, r);
      },
      ::testing::ExitedWithCode(1), "");
}

// SELBUF takes buffers of the chain only and moves the one chosen to its head.
TEST_F(SegmentStore, SelbufChoosesABufferOfTheChain) {
  std::int32_t first = allocate(500, 0, 10);
  std::int32_t second = allocate(600, 0, 10);
  EXPECT_EQ(segment_chain(), second);
  EXPECT_EQ(area_at(second).word(kAreaBufferWord), first);
  SELBUF(2, first);
  EXPECT_EQ(current_buffer(), first);
  EXPECT_EQ(segment_chain(), first);
  EXPECT_EQ(area_at(first).word(kAreaBufferWord), second);
  EXPECT_EQ(area_at(second).word(kAreaBufferWord), 0);
  std::int32_t stranger = first + 64;
  std::int32_t crooked = second + 2;
  std::int32_t any = 0;
  SELBUF(0, any);
  SELBUF(2, stranger);
  SELBUF(1, first);
  SELBUF(2, crooked);
  EXPECT_EQ(seen_with_values(), (Seen{{22, 0}, {22, 0}, {22, 0}, {22, 0}}));
  EXPECT_EQ(output().back(), " IG2RIX : Address error " +
                                 std::string(12 - std::to_string(crooked).size(), ' ') +
                                 std::to_string(crooked));
  EXPECT_EQ(current_buffer(), first);
}

TEST_F(SegmentStore, AlobufChecksItsSizes) {
  struct Case {
    int size, further, gap;
    int argument, value;
  };
  const Case cases[] = {
      {499, 0, 10, 1, 499}, {500, 499, 10, 2, 499}, {500, -1, 10, 2, -1}, {500, 0, -5, 3, -5}};
  for (const Case& c : cases) {
    testkit::recording_exit().seen.clear();
    std::int32_t handle = 0;
    ALOBUF(c.size, c.further, c.gap, handle);
    ASSERT_EQ(seen_codes(), std::vector<int>{113});
    EXPECT_EQ(testkit::recording_exit().seen[0][callstate::kArgument], c.argument);
    EXPECT_EQ(testkit::recording_exit().seen[0][callstate::kValue], c.value);
    EXPECT_NE(handle, 0);  // taken to the nearer bound
  }
  testkit::recording_exit().seen.clear();
  picture_state().buffer_mode = 1;
  std::int32_t handle = 0;
  ALOBUF(500, 0, 10, handle);
  EXPECT_EQ(seen_codes(), std::vector<int>{202});
  EXPECT_EQ(handle, 0);
}

// DATBUF: the free words of the roomiest area, the words used, the area size and the areas.
TEST_F(SegmentStore, DatbufTellsTheCurrentBuffersRoom) {
  std::array<int, 4> results{};
  DATBUF(4, results);
  EXPECT_EQ(seen_with_values(), (Seen{{32, 0}}));
  allocate(500, 500, 10);
  picture(1, 3);  // 2 + 3 + 2 + 2 = 9 words
  DATBUF(0, results);
  EXPECT_EQ(seen_with_values(), (Seen{{32, 0}, {112, 0}}));
  DATBUF(4, results);
  EXPECT_EQ(results, (std::array<int, 4>{425 - 9 - 106, 9, 500, 1}));
  std::array<int, 2> two{};
  DATBUF(2, two);
  EXPECT_EQ(two, (std::array<int, 2>{310, 9}));
}

TEST_F(SegmentStore, LibdspKnowsNoLibrary) {
  int data = 0;
  LIBDSP(1, data);
  LIBDSP(5, data);
  EXPECT_TRUE(output().empty());
  LIBDSP(6, data);
  EXPECT_EQ(output(), std::vector<std::string>{" G1LIB: Illegal code"});
}

// The shut-down frees every area and empties the chain.
TEST_F(SegmentStore, TheShutDownFreesTheBuffers) {
  const std::int32_t handle = allocate(500, 0, 10);
  picture(1, 3);
  CLSLIB();
  EXPECT_EQ(segment_chain(), 0);
  EXPECT_EQ(current_buffer(), 0);
  EXPECT_FALSE(area_marker_holds(handle));
}

}  // namespace
}  // namespace korval
