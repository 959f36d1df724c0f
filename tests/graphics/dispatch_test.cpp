// The driver interface block, the order and control encodings, the dispatch
// table and the routing of orders and control requests.
#include "graphics/core/dispatch.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/pictures.h"
#include "graphics/core/storedrv.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using testkit::recorded_letters;
using testkit::recorded_orders;
using testkit::recording;
using testkit::seen_codes;
using Words = std::vector<std::int32_t>;

class Dispatch : public testkit::GraphicsCore {};

// Both numberings name the same words, and the table's places are the struct's.
TEST(DriverBlock, BothNumberingsNameTheSameFields) {
  DriverBlock b;
  auto* words = reinterpret_cast<std::int32_t*>(&b);
  for (const BlockField& f : kBlockFields) {
    SCOPED_TRACE(std::string(f.name));
    for (int k = 0; k < f.count; ++k) {
      std::int32_t* one = block_word(b, f.area, Numbering::FromOne, f.first_from_one + k);
      std::int32_t* zero = block_word(b, f.area, Numbering::FromZero, f.first_from_zero + k);
      EXPECT_EQ(one, words + f.offset + k);
      EXPECT_EQ(zero, one);
    }
  }
  EXPECT_EQ(block_word(b, BlockArea::DeviceParameters, Numbering::FromZero, 0), &b.P(0));
  EXPECT_EQ(&b.P(0), &b.word(1));
  EXPECT_EQ(&b.item(1), &b.order_word());
  EXPECT_EQ(&b.parameter(1), &b.order[3]);
  EXPECT_EQ(block_word(b, BlockArea::OrderBuffer, Numbering::FromOne, 123), nullptr);
  EXPECT_EQ(block_word(b, BlockArea::DeviceParameters, Numbering::FromZero, 15), nullptr);
  b.set_cap(7, 0.001F);
  EXPECT_EQ(b.caps[6], 0x3A83126F);  // the real's bits, unchanged
}

TEST(DriverBlock, OrderAndControlWordsEncodeAndDecode) {
  EXPECT_EQ(order_csv(kSetupOrder, kViewportSetup, 6), 1684);
  EXPECT_EQ(order_csv(kAttributeOrder, kClearAttribute, 255), 65352);
  EXPECT_EQ(order_cv(kPictureBoundary, 1), 26);
  const std::int32_t negative = order_csv(kAttributeOrder, kLineTypeAttribute, -3);
  EXPECT_EQ(order_class_of(negative), kAttributeOrder);
  EXPECT_EQ(order_subtype_of(negative), kLineTypeAttribute);
  EXPECT_EQ(order_value_of(negative), -3);
  EXPECT_EQ(order_cv_value_of(order_cv(kPictureBoundary, 268435455)), 268435455);
  EXPECT_EQ(control_word(0, kUpdateLetter), 71);
  EXPECT_EQ(control_letter_of(control_word(16, kOpenLetter)), '@');
  EXPECT_EQ(control_value_of(control_word(16, kOpenLetter)), 16);
  EXPECT_EQ(feature_count(0, kCountAField), 127);
  EXPECT_EQ(feature_count(15 << 7, kCountAField), 127);
  EXPECT_EQ(feature_count(683, kCountAField), 7);
  EXPECT_EQ(feature_count(5 << 11, kCountBField), 7);
}

// The order builders fill the buffer in place: a point order keeps value 0, every other order
// carries its parameter count.
TEST_F(Dispatch, BuildersSendTheirOrders) {
  open_recorder(kRecType, kRecCode);
  ORDCSV(kAttributeOrder, kColourAttribute, 5);
  ORDCV(kPictureBoundary, 7);
  ORDPAR(kSetupOrder, kViewportSetup, std::vector<float>{1, 0.5F, 1, 0.5F, 1, 0.5F});
  ORDPAR(kPointOrder, kDrawPoint, std::vector<float>{0.5F, 0.25F, 0});
  const std::int32_t ints[2] = {3, -4};
  ORDPAR(kColourOrder, 0, ints, 2);
  const Words viewport = {1684, word_of(1), word_of(0.5F), word_of(1), word_of(0.5F), word_of(1), word_of(0.5F)};
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{5 * 256 + 56},
                                                   {7 * 16 + 10},
                                                   viewport,
                                                   {53, word_of(0.5F), word_of(0.25F), 0},
                                                   {2 * 256 + 11, 3, -4}}));
  for (const testkit::DriverRequest& q : recording().requests) EXPECT_EQ(q.length, static_cast<int>(q.words.size()));
}

// An order whose parameters the caller put in the order buffer goes out without a copy; its count
// is brought within 0-119 like any other.
TEST_F(Dispatch, AnOrderFilledInPlaceGoesOutAsItIs) {
  open_recorder(kRecType, kRecCode);
  DriverBlock& b = driver_block();
  b.parameter(1) = word_of(0.5F);
  b.parameter(2) = word_of(0.25F);
  b.parameter(3) = 7;
  ORDPAR(kPointOrder, kMovePoint, &b.parameter(1), 3);
  ORDPAR(kColourOrder, 2, &b.parameter(1), 2);
  ORDPAR(kSetupOrder, kEndGroupSetup, &b.parameter(1), -4);
  ORDPAR(kColourOrder, 3, &b.parameter(1), 500);
  const std::vector<Words> orders = recorded_orders();
  ASSERT_EQ(orders.size(), 4u);
  EXPECT_EQ(orders[0], (Words{21, word_of(0.5F), word_of(0.25F), 7}));
  EXPECT_EQ(orders[1], (Words{2 * 256 + 2 * 16 + 11, word_of(0.5F), word_of(0.25F)}));
  EXPECT_EQ(orders[2], (Words{kEndGroupSetup * 16 + kSetupOrder}));
  EXPECT_EQ(orders[3].size(), 120u);
  EXPECT_EQ(orders[3][0], 119 * 256 + 3 * 16 + 11);
  EXPECT_EQ((Words(orders[3].begin() + 1, orders[3].begin() + 4)), (Words{word_of(0.5F), word_of(0.25F), 7}));
}

// Every type has its place: the storage drivers, nothing for the dummy device, stubs elsewhere,
// and a type outside 1-62 reaches the buffer driver.
TEST_F(Dispatch, TheTableJumpsOnTheDeviceType) {
  EXPECT_EQ(driver_entry(kBufferType), &DVBUFF);
  EXPECT_EQ(driver_entry(kCommandFileType), &DVCMDF);
  EXPECT_EQ(stub_name(3), "SNAP");
  EXPECT_EQ(stub_name(58), "POST");
  EXPECT_EQ(stub_name(56), "CGM");
  EXPECT_EQ(stub_name(62), "HPG2");
  EXPECT_EQ(device_type_of(93), 62);
  EXPECT_EQ(device_type_of(7), 0);
  set_driver(kBufferType, testkit::record_driver);
  set_driver(kDummyType, testkit::record_driver);
  for (int type : {0, 63, -5, kDummyType}) {
    set_current_device_type(type);
    DRVDSP(kExecuteOrder);
  }
  ASSERT_EQ(recording().requests.size(), 3u);
  set_driver(kBufferType, nullptr);
  EXPECT_EQ(driver_entry(kBufferType), &DVBUFF);
}

TEST_F(Dispatch, InqdrvTellsLoadedStubAndUnknown) {
  struct Case {
    int code;
    int result;
  };
  set_driver(kRecType, testkit::record_driver);
  const Case cases[] = {{1, 1}, {2, -1}, {7, -2}, {0, 1}, {8, 1}, {90, -1}, {kRecCode, 1}, {99, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    int result = 0;
    INQDRV(c.code, result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(current_device_type(), 0);
  }
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{0}}));
  EXPECT_TRUE(seen_codes().empty());
}

// A stub says it is not loaded when it is opened and refuses the open; an order to it is fatal.
TEST_F(Dispatch, AStubRefusesItsDevice) {
  NITDEV(2);
  EXPECT_EQ(output(), (std::vector<std::string>{"SNAP-Driver not impl. or at least not loaded"}));
  EXPECT_EQ(seen_codes(), (std::vector<int>{133}));
  EXPECT_EQ(testkit::recording_exit().seen[0][callstate::kRoutine], kNitdevRoutine);
  EXPECT_EQ(testkit::recording_exit().seen[0][callstate::kValue], 2);
  EXPECT_EQ(slot_type(1), 0);
  EXPECT_EQ(current_slot(), 0);
  EXPECT_EXIT(
      {
        set_current_slot(1);
        set_current_device_type(3);
        ORDCV(kPictureBoundary, 1);
      },
      ::testing::ExitedWithCode(1), "");
}

// Orders reach the display file while it records and the device while the switches send them;
// letters B-E reach the display file first unless kept out, the others never.
TEST_F(Dispatch, RoutingFollowsTheSwitches) {
  static std::string seen;
  seen.clear();
  set_display_file([](int& request) {
    seen += request == kExecuteOrder ? "o" : std::string(1, static_cast<char>(control_letter_of(driver_block().control)));
  });
  open_recorder(kRecType, kRecCode);
  recording().script.hook = [](const testkit::DriverRequest& q) {
    seen += q.code == kExecuteOrder ? "O" : std::string(1, static_cast<char>(q.letter + 32));
  };
  struct Case {
    bool send, record, record_and_send, keep_out;
    std::string expected;  // for ORDCV, then B, C, G
  };
  const Case cases[] = {
      {true, false, false, false, "OBbCcg"},    {false, false, false, false, "OBbCcg"},
      {false, true, false, false, "oBbCcg"},    {true, true, false, false, "oOBbCcg"},
      {false, false, true, false, "oOBbCcg"},   {false, true, false, true, "obcg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    seen.clear();
    output_routing() = OutputRouting{c.send, c.record, c.record_and_send, c.keep_out};
    ORDCV(kPictureBoundary, 1);
    CTLOUT(6, kStoreBeginLetter);
    CTLOUT(1, kClearLetter);
    CTLOUT(0, kUpdateLetter);
    EXPECT_EQ(seen, c.expected);
  }
  set_display_file(nullptr);
}

// A storage area that is full gets another from the segment store and the same order again; with
// none left, error 13 once in the picture, storing stops and the order goes out once more. Any other
// return flag is error 233.
TEST_F(Dispatch, ReturnFlagsOfStorageDrivers) {
  static int areas = 0;
  static std::vector<int> operations;
  open_recorder(kRecType, kRecCode);
  set_segment_store([](int operation, int& data) {
    operations.push_back(operation);
    if (operation == 6) data = areas-- > 0 ? 0 : -1;
  });
  picture_state().open_picture = 12;
  picture_state().reported = 0;
  struct Case {
    int flag;
    int storage_kind;
    int areas;
    std::vector<int> codes;
    std::string letters;
    std::size_t orders;
  };
  const std::vector<Case> cases = {
      {-1, 1, 0, {233}, "G", 1},  {2, 1, 0, {233}, "G", 1},  {1, 0, 0, {233}, "G", 1},
      // Two areas supplied, then none: 13 is not reported again, storing stops, and a driver that
      // still answers 1 is a driver error.
      {1, 1, 2, {233}, "BG", 4},
  };
  // First the overflow itself, with a driver that follows the stop.
  recording().script.order_flag = 1;
  picture_state().storage_kind = 1;
  recording().script.hook = [](const testkit::DriverRequest& q) {
    if (q.code == kControlRequest && q.letter == kStoreBeginLetter) recording().script.order_flag = 0;
  };
  ORDCV(kPictureBoundary, 5);
  EXPECT_EQ(seen_codes(), (std::vector<int>{13}));
  EXPECT_EQ(testkit::recording_exit().seen[0][callstate::kValue], 12);
  EXPECT_EQ(recorded_letters(), "GB");  // inside a picture the error first brings the device up to date
  const testkit::DriverRequest& stop = recording().requests[2];
  EXPECT_EQ(stop.value, 6);
  EXPECT_EQ(stop.status, 0);
  EXPECT_EQ(stop.params[0], 0);
  EXPECT_EQ(stop.params[1], 2);
  EXPECT_EQ(stop.params[2], 0);
  EXPECT_EQ(recorded_orders().size(), 2u);
  EXPECT_EQ(picture_state().reported, 1);
  recording().script.hook = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    recording().requests.clear();
    testkit::recording_exit().seen.clear();
    recording().script.order_flag = c.flag;
    picture_state().storage_kind = c.storage_kind;
    areas = c.areas;
    ORDCV(kPictureBoundary, 5);
    EXPECT_EQ(seen_codes(), c.codes);
    EXPECT_EQ(recorded_letters(), c.letters);
    EXPECT_EQ(recorded_orders().size(), c.orders);
  }
  recording().script.order_flag = 0;
  set_segment_store(nullptr);
}

// With no current device the first order or request reports error 43, the rest are dropped until a
// device is current.
TEST_F(Dispatch, NoDeviceIsReportedOnce) {
  ORDCV(kPictureBoundary, 1);
  CTLOUT(0, kUpdateLetter);
  ORDCSV(kAttributeOrder, 1, 1);
  EXPECT_EQ(seen_codes(), (std::vector<int>{43}));
  EXPECT_EQ(current_slot(), -1);
  open_recorder(kRecType, kRecCode);
  ORDCV(kPictureBoundary, 1);
  EXPECT_EQ(recorded_orders().size(), 1u);
}

}  // namespace
}  // namespace korval
