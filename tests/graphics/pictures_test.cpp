// Pictures: their begin and close on the current device with the storing
// decisions, pick names, the picture operations and the redraw worker,
// against the recording driver and a segment store and display file that
// only record what they are asked.
#include "graphics/core/pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/lines.h"
#include "graphics/core/transform.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using testkit::golden_stream;
using testkit::recorded_letters;
using testkit::recorded_lines;
using testkit::recorded_orders;
using testkit::recording;
using testkit::seen_codes;
using testkit::seen_with_values;
using Words = std::vector<std::int32_t>;

// What the test's segment store, stored-picture finder and display file were asked.
struct StoreLog {
  std::vector<std::pair<int, int>> operations;  // (operation, data)
  std::vector<Words> flags;                     // (identifier, bit, value)
  bool stored = false;                          // what the finder answers
  std::vector<int> display_requests;
};

StoreLog& store_log() {
  static StoreLog log;
  return log;
}

// A segment store that begins a picture in an area of 500 words at address 1000, two words used.
void test_store(int operation, int& data) {
  store_log().operations.emplace_back(operation, data);
  if (operation != 1) return;
  DriverBlock& b = driver_block();
  b.status = 4000;
  b.word(1) = 498;
  b.word(2) = 2;
  b.word(3) = 2;
  b.word(4) = 1000;
  b.word(5) = 1;
}

bool test_finder(int identifier, int bit, int value) {
  store_log().flags.push_back({identifier, bit, value});
  return store_log().stored;
}

void test_display_file(int& request) {
  store_log().display_requests.push_back(request);
}

class Pictures : public testkit::GraphicsCore {
 protected:
  void SetUp() override {
    GraphicsCore::SetUp();
    store_log() = StoreLog{};
    set_segment_store(test_store);
    set_stored_picture_flag(test_finder);
    set_display_file(nullptr);
  }
  // Opens the recording driver answering storage class storage and the capability word.
  void open(int storage, int capability = 0) {
    recording().script.features = {storage, 0, capability};
    open_recorder(kRecType, kRecCode);
  }
};

TEST_F(Pictures, Class0StoresNothing) {
  open(0);
  colour_levels(1)[1] = 60;
  BGNPIC(7);
  EXPECT_EQ(picture_state().open_picture, 7);
  EXPECT_EQ(picture_state().reported, 0);
  ENDPIC();
  EXPECT_EQ(recorded_lines(), golden_stream("bgnpic_class0.txt"));
  EXPECT_TRUE(seen_codes().empty());
  EXPECT_TRUE(store_log().operations.empty());
  EXPECT_EQ(picture_state().open_picture, 0);
  EXPECT_EQ(picture_state().reported, -1);
}

TEST_F(Pictures, Class1StoresEveryPicture) {
  open(1, 1);
  colour_levels(1)[1] = 30;
  BGNPIC(8);
  ENDPIC();
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{53, 8}}));
  picture_state().storage_kind = 1;
  BGNPIC(9);
  ENDPIC();
  EXPECT_EQ(recorded_lines(), golden_stream("bgnpic_class1.txt"));
  EXPECT_EQ(store_log().operations, (std::vector<std::pair<int, int>>{{1, 9}, {2, 0}}));
}

TEST_F(Pictures, Class2KeepsRetainedPicturesOnTheDevice) {
  open(2);
  BGNPIC(10);
  ENDPIC();
  RETAIN(1);
  recording().script.clear_answers = {231};
  BGNPIC(11);
  ENDPIC();
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{231, 11}}));
  EXPECT_TRUE(store_log().operations.empty());
  picture_state().background_code = kRecCode;
  picture_state().storage_kind = 1;
  BGNPIC(12);
  ENDPIC();
  EXPECT_EQ(recorded_lines(), golden_stream("bgnpic_class2.txt"));
  EXPECT_EQ(store_log().operations, (std::vector<std::pair<int, int>>{{1, 12}, {2, 0}}));
}

TEST_F(Pictures, Class3StoresOnlyWhileRetained) {
  open(3, 1);
  picture_state().storage_kind = 1;
  BGNPIC(13);
  ENDPIC();
  RETAIN(1);
  BGNPIC(14);
  ENDPIC();
  EXPECT_EQ(recorded_lines(), golden_stream("bgnpic_class3.txt"));
  EXPECT_EQ(store_log().operations, (std::vector<std::pair<int, int>>{{1, 14}, {2, 0}}));
  EXPECT_TRUE(seen_codes().empty());
}

// A picture begun inside another closes it first with error 72; the new one starts from the
// picture defaults: the pen up at the user origin's image and the current pen 1.
TEST_F(Pictures, ABeginInsideAPictureClosesItAndStartsAfresh) {
  open(0);
  BGNPIC(3);
  LINE(0.5F, 0.5F, 0);
  LINE(0.75F, 0.5F, 4);
  Matrix4& n = transformation_state().pending;
  IDNMAT(n);
  n[12] = 1.0F;
  n[13] = 2.0F;
  TRNCAT();
  recording().requests.clear();
  BGNPIC(4);
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{72, 3}}));
  LINE(1.0F, 0.0F, 4);
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{10},
                                                   {4 * 16 + 10},
                                                   {21, word_of(1.0F), word_of(2.0F), 0},
                                                   {4 * 256 + 16 + 8},
                                                   {53, word_of(2.0F), word_of(2.0F), 0}}));
  EXPECT_EQ(recorded_letters(), "GBB");
}

// Groups left open at the close: error 161 with the depth and one pick-name order 0 each, then
// the boundary order; the picture words are reset.
TEST_F(Pictures, ACloseEndsOpenPickNameGroups) {
  open(0);
  BGNPIC(1);
  BGNNAM(7);
  BGNNAM(4095);
  LPSCTL(0);
  EXPECT_EQ(picture_state().pick_name, 4095);
  EXPECT_EQ(picture_state().lpsctl, 0);
  ENDPIC();
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{161, 2}}));
  EXPECT_EQ(recorded_orders(),
            (std::vector<Words>{{26}, {7 * 16 + 3}, {4095 * 16 + 3}, {7 * 16 + 8}, {3}, {3}, {10}}));
  const PictureState& p = picture_state();
  EXPECT_EQ(p.pick_depth, 0);
  EXPECT_EQ(p.pick_name, 0);
  EXPECT_EQ(p.lpsctl, 1);
  EXPECT_EQ(p.open_picture, 0);
}

// The eleventh group is refused with error 212 and sends nothing; its ENDNAM closes nothing, so
// the ten outer groups close with their own ENDNAM calls. An ENDNAM beyond them is error 161.
TEST_F(Pictures, ARefusedGroupsEndnamClosesNothing) {
  open(0);
  BGNPIC(1);
  recording().requests.clear();
  for (int name = 1; name <= 11; ++name) BGNNAM(name);
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{212, 10}}));
  EXPECT_EQ(recorded_orders().size(), 10u);
  ENDNAM();
  EXPECT_EQ(picture_state().pick_depth, 10);
  EXPECT_EQ(recorded_orders().size(), 10u);
  for (int k = 0; k < 10; ++k) ENDNAM();
  EXPECT_EQ(picture_state().pick_depth, 0);
  EXPECT_EQ(picture_state().pick_name, 0);
  const std::vector<Words> orders = recorded_orders();
  ASSERT_EQ(orders.size(), 20u);
  EXPECT_EQ(orders[9], Words{10 * 16 + 3});
  for (std::size_t k = 10; k < 20; ++k) EXPECT_EQ(orders[k], Words{3});
  ENDNAM();
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{212, 10}, {161, 0}}));
  EXPECT_EQ(recorded_orders().size(), 20u);
}

// The inner group's close makes the outer name current again.
TEST_F(Pictures, EndnamMakesTheOuterNameCurrent) {
  open(0);
  BGNPIC(1);
  BGNNAM(5);
  BGNNAM(6);
  ENDNAM();
  EXPECT_EQ(picture_state().pick_name, 5);
}

// Every ranged argument is checked: error 113 with its argument number and value.
TEST_F(Pictures, ArgumentsAreChecked) {
  open(2);
  struct Case {
    void (*call)();
    int argument;
    int value;
  };
  const std::vector<Case> cases = {
      {[] { BGNPIC(0); }, 1, 0},
      {[] { BGNPIC(268435456); }, 1, 268435456},
      {[] { DELPIC(-1); }, 1, -1},
      {[] { VISPIC(268435456, 1); }, 1, 268435456},
      {[] { VISPIC(1, 2); }, 2, 2},
      {[] { LPSPIC(1, -1); }, 2, -1},
      {[] { PRIPIC(1, 32768); }, 2, 32768},
      {[] { RETAIN(2); }, 1, 2},
      {[] { INSCOL(-1); }, 1, -1},
  };
  for (const Case& c : cases) {
    testkit::recording_exit().seen.clear();
    c.call();
    if (picture_state().open_picture > 0) CLSPIC();
    ASSERT_EQ(seen_codes(), std::vector<int>{113}) << c.value;
    const GraphicsCallState& s = testkit::recording_exit().seen[0];
    EXPECT_EQ(s[callstate::kArgument], c.argument);
    EXPECT_EQ(s[callstate::kValue], c.value);
  }
  BGNPIC(1);
  testkit::recording_exit().seen.clear();
  BGNNAM(4096);
  LPSCTL(2);
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{113, 4096}, {113, 2}}));
  EXPECT_EQ(picture_state().pick_name, 4095);
  EXPECT_EQ(picture_state().lpsctl, 1);
}

// On a device that keeps its pictures (class 2) without a background device, VISPIC, LPSPIC and
// PRIPIC go to the device as orders of length 2, each followed by 'C'; its answer is reported with
// the identifier. The segment store is not asked.
TEST_F(Pictures, PictureOperationsOnADeviceThatKeepsPictures) {
  open(2);
  recording().script.clear_answers = {0, 0, 241};
  VISPIC(5, 0);
  LPSPIC(5, 1);
  PRIPIC(268435455, 32767);
  EXPECT_EQ(recorded_orders(),
            (std::vector<Words>{
                {5 * 16 + 14, 1}, {5 * 16 + 14, 512 + 2}, {static_cast<std::int32_t>(0xFFFFFFFFu), 32767}}));
  EXPECT_EQ(recorded_letters(), "CCC");
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{241, 268435455}}));
  EXPECT_TRUE(store_log().flags.empty());
}

// Elsewhere the picture must be in the segment store: a picture it does not find gets nothing; a
// found one gets its flag bit and the order. For the open picture on a display-file device,
// VISPIC also switches sending to the device.
TEST_F(Pictures, PictureOperationsNeedAStoredPictureElsewhere) {
  open(4);
  BGNPIC(9);
  recording().requests.clear();
  VISPIC(9, 0);
  EXPECT_TRUE(recording().requests.empty());
  EXPECT_TRUE(output_routing().send_to_device);
  store_log().stored = true;
  VISPIC(9, 0);
  EXPECT_FALSE(output_routing().send_to_device);
  VISPIC(9, 1);
  EXPECT_TRUE(output_routing().send_to_device);
  LPSPIC(8, 1);
  PRIPIC(8, 12);
  VISPIC(8, 0);
  EXPECT_TRUE(output_routing().send_to_device);
  EXPECT_EQ(store_log().flags,
            (std::vector<Words>{{9, 30, 0}, {9, 30, 0}, {9, 30, 1}, {8, 31, 1}, {8, 0, 12}, {8, 30, 0}}));
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{9 * 16 + 14, 1},
                                                   {9 * 16 + 14, 256 + 1},
                                                   {8 * 16 + 14, 512 + 2},
                                                   {8 * 16 + 15, 12},
                                                   {8 * 16 + 14, 1}}));
  EXPECT_EQ(recorded_letters(), "");
}

TEST_F(Pictures, DelpicByStorageClassAndStorageKind) {
  open(2);
  DELPIC(6);
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{6 * 16 + 9}}));
  EXPECT_EQ(recorded_letters(), "C");
  EXPECT_TRUE(seen_codes().empty());
  // With a background device the stored copy goes too: none chosen is error 92.
  picture_state().background_code = kRecCode;
  DELPIC(6);
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{92, 6}}));
  picture_state().storage_kind = 1;
  DELPIC(7);
  EXPECT_EQ(store_log().operations, (std::vector<std::pair<int, int>>{{3, 7}}));
  EXPECT_EQ(recorded_orders().size(), 3u);
}

TEST_F(Pictures, DelpicOfAPictureNeverStored) {
  open(0);
  DELPIC(6);
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{92, 6}}));
  EXPECT_TRUE(recording().requests.empty());
}

// The redraw worker's one-word order goes to the device, or to the display file on a device of
// storage class 4; value 0 is followed by 'G'.
TEST_F(Pictures, TheRedrawWorker) {
  open(0);
  redraw_worker(1);
  redraw_worker(0);
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{1}, {0}}));
  EXPECT_EQ(recorded_letters(), "G");
  RLSDEV(kRecCode);
  open(4);
  set_display_file(test_display_file);
  redraw_worker(1);
  EXPECT_TRUE(recording().requests.empty());
  EXPECT_EQ(store_log().display_requests, std::vector<int>{kExecuteOrder});
  EXPECT_EQ(driver_block().order_word(), 1);
}

}  // namespace
}  // namespace korval
