// Stored pictures drawn again: INSERT of pictures of the buffer device into
// a picture of the recording driver, its errors, REDRAW, HGHPIC and the
// picture-store walker.
#include "graphics/core/replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/segstore.h"
#include "graphics/core/storedrv.h"
#include "graphics/core/text.h"
#include "graphics/core/transform.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using testkit::recorded_letters;
using testkit::recorded_lines;
using testkit::recorded_orders;
using testkit::recording;
using testkit::seen_codes;
using testkit::seen_with_values;
using Words = std::vector<std::int32_t>;
using Seen = std::vector<std::pair<int, int>>;

class Replay : public testkit::GraphicsCore {
 protected:
  void SetUp() override {
    GraphicsCore::SetUp();
    NITDEV(0);  // the buffer device in slot 1
    std::int32_t buffer = 0;
    ALOBUF(2000, 2000, 10, buffer);
    recording().script.features = {0, 0, 0};
    set_driver(kRecType, testkit::record_driver);
    NITDEV(kRecCode);  // slot 2
    SELDEV(0);
    recording().requests.clear();
  }
  // Stores a picture on the buffer device.
  void store(int identifier, const std::function<void()>& body) {
    SELDEV(0);
    BGNPIC(identifier);
    body();
    ENDPIC();
  }
  // Inserts identifier into a new picture of the recording driver.
  void insert_into(int picture, int identifier) {
    SELDEV(kRecCode);
    BGNPIC(picture);
    INSERT(identifier, open_stored_picture, read_stored_word);
    ENDPIC();
  }
  // Replaces word k (from 0, the record's length) of a stored picture.
  void poke(int identifier, int k, std::int32_t value) {
    StoredRecord r;
    ASSERT_TRUE(find_segment(1, identifier, r));
    CopyDynWords(r.base, r.index + k, &value, 1, 1);
  }
};

TEST_F(Replay, InsertUnderATranslationGolden) {
  store(10, [] {
    LINE(0.25F, 0.25F, 0);
    LINE(0.5F, 0.25F, 1);
    LINE(0.5F, 0.5F, 3);
    BGNNAM(7);
    ENDNAM();
  });
  SELDEV(kRecCode);
  Matrix4& n = transformation_state().pending;
  IDNMAT(n);
  n[12] = 0.125F;
  n[13] = 0.25F;
  TRNCAT();
  recording().requests.clear();
  insert_into(20, 10);
  EXPECT_EQ(recorded_lines(), testkit::golden_stream("insert_translated.txt"));
  EXPECT_TRUE(seen_codes().empty());
}

// A stored hardware text is written again through the text routines, its size and direction from
// its stored baseline and up vectors.
TEST_F(Replay, InsertedTextGolden) {
  SOFCHA(0);
  CSIZES(0.0625F, 0.125F);
  store(11, [] {
    LINE(0.25F, 0.5F, 0);
    CHARC("AB", 2);
  });
  SELDEV(kRecCode);
  Matrix4& n = transformation_state().pending;
  IDNMAT(n);
  n[12] = 0.125F;
  n[13] = 0.25F;
  TRNCAT();
  recording().requests.clear();
  insert_into(21, 11);
  EXPECT_EQ(recorded_lines(), testkit::golden_stream("insert_text.txt"));
  EXPECT_EQ(text_state_words().reals[kTextWidthReal], 0.0625F);
  EXPECT_TRUE(seen_codes().empty());
  // In software characters the same text is stroked: draws and no text order.
  SOFCHA(1);
  recording().requests.clear();
  insert_into(22, 11);
  int draws = 0, texts = 0;
  for (const Words& o : recorded_orders()) {
    draws += order_class_of(o[0]) == kPointOrder && order_subtype_of(o[0]) == kDrawPoint;
    texts += order_class_of(o[0]) == kTextOrder;
  }
  EXPECT_GT(draws, 4);
  EXPECT_EQ(texts, 0);
}

// A stored matrix composes with the current transformation for its group; a circle comes back as
// segments; compacted points take their left-out coordinates from the previous one, which starts
// at 0, 0, 0 again after a picture reference.
TEST_F(Replay, MatricesCirclesAndReferences) {
  store(1, [] {
    LINE(0.5F, 0.0F, 0);
    LINE(0.5F, 0.5F, 1);
  });
  store(2, [] {
    std::array<float, 16> scale{};
    scale[0] = scale[5] = scale[10] = 0.5F;
    scale[15] = 1.0F;
    ORDPAR(kSetupOrder, kMatrixAfterSetup, scale);
    ORDCV(kPictureReference, 1);
    ORDPAR(kSetupOrder, kEndGroupSetup, std::span<const float>{});
    ORDPAR(kPointOrder, kMovePoint, std::array<float, 3>{0.0F, 0.5F, 0.0F});
    ORDPAR(kPointOrder, kDrawPoint, std::array<float, 3>{0.5F, 0.5F, 0.0F});
    ORDPAR(kSetupOrder, kCircleSetup, std::array<float, 3>{0.5F, 0.5F, 0.25F});
  });
  recording().requests.clear();
  insert_into(3, 2);
  std::vector<std::array<float, 2>> points;
  for (const Words& o : recorded_orders())
    if (o.size() == 4) points.push_back({real_of(o[1]), real_of(o[2])});
  ASSERT_GE(points.size(), 6u);
  // Picture 1 at half size, then the line of picture 2 from (0, .5), whose x and z the buffer driver
  // left out against the previous point 0, 0, 0 it starts from again after the reference.
  EXPECT_EQ(points[0], (std::array<float, 2>{0.25F, 0.0F}));
  EXPECT_EQ(points[1], (std::array<float, 2>{0.25F, 0.25F}));
  EXPECT_EQ(points[2], (std::array<float, 2>{0.0F, 0.5F}));
  EXPECT_EQ(points[3], (std::array<float, 2>{0.5F, 0.5F}));
  // The circle: a move and at least 3 segments on the circle of radius .25 about (.5, .5), with a
  // chord error below 1/1000 of the window.
  EXPECT_GE(points.size() - 5, 3u);  // the segments after the circle's move
  for (std::size_t k = 4; k < points.size(); ++k)
    EXPECT_NEAR(std::hypot(points[k][0] - 0.5F, points[k][1] - 0.5F), 0.25F, 1e-5F);
  for (std::size_t k = 5; k < points.size(); ++k) {
    const float mid_x = (points[k][0] + points[k - 1][0]) / 2 - 0.5F;
    const float mid_y = (points[k][1] + points[k - 1][1]) / 2 - 0.5F;
    EXPECT_LT(0.25F - std::hypot(mid_x, mid_y), 0.001F);
  }
  EXPECT_EQ(transformation_state().depth, 0);
  EXPECT_TRUE(seen_codes().empty());
}

// Each level keeps its own colour: 1, or the level above's while INSCOL is 1.
TEST_F(Replay, EachLevelHasItsOwnColour) {
  colour_levels(2) = {100, 0, 60, 30, 20, 50, 10, 40};
  store(1, [] { LINE(0.5F, 0.5F, 1); });
  store(2, [] {
    testkit::send_order({order_csv(kColourOrder, 0, 1), 3});
    LINE(0.25F, 0.25F, 1);
    ORDCV(kPictureReference, 1);
    LINE(0.75F, 0.25F, 1);
  });
  struct Case {
    int inscol;
    std::vector<int> colours;  // the colour levels sent, in order
  };
  // Level 1 takes colour index 3 (level 30); level 2 starts with index 1 (level 0) or with level 1's;
  // level 1 sends its own again before it draws on; the open picture's colour 1 comes back at the end.
  const Case cases[] = {{0, {30, 0, 30, 0}}, {1, {30, 30, 30, 0}}};
  for (const Case& c : cases) {
    INSCOL(c.inscol);
    recording().requests.clear();
    insert_into(5, 2);
    std::vector<int> colours;
    for (const Words& o : recorded_orders())
      if (o.size() == 1 && order_class_of(o[0]) == kAttributeOrder &&
          order_subtype_of(o[0]) == kColourAttribute)
        colours.push_back(order_value_of(o[0]));
    EXPECT_EQ(colours, c.colours) << c.inscol;
  }
}

TEST_F(Replay, InsertErrors) {
  store(30, [] { ORDCV(kPictureReference, 30); });
  for (int id = 41; id <= 51; ++id) store(id, [id] { ORDCV(kPictureReference, id + 1); });
  store(60, [] { LINE(0.5F, 0.5F, 1); });
  poke(60, 2, order_cv(kPictureDelete, 5));  // a class the buffer driver never stores
  store(61, [] { LINE(0.5F, 0.5F, 1); });
  poke(61, 0, 5);  // the record ends after the draw's x
  struct Case {
    int identifier;
    Seen seen;
  };
  const Case cases[] = {
      {30, {{222, 30}}},  // a reference to a picture on the stack
      {41, {{162, 51}}},  // 41 ... 50 fill the ten levels: the reference to 51 is refused
      {99, {{92, 99}}},   // never stored
      {60, {{252, 0}}},  {61, {{262, 61}}},
  };
  for (const Case& c : cases) {
    testkit::recording_exit().seen.clear();
    insert_into(1, c.identifier);
    EXPECT_EQ(seen_with_values(), c.seen) << c.identifier;
    EXPECT_EQ(transformation_state().depth, 0);
  }
  // Without a buffer device: error 92 with -1.
  RLSDEV(0);
  testkit::recording_exit().seen.clear();
  insert_into(1, 60);
  EXPECT_EQ(seen_with_values(), (Seen{{92, -1}}));
}

TEST_F(Replay, StoredOrderLengths) {
  struct Case {
    std::int32_t word;
    int length;
  };
  const Case cases[] = {
      {order_csv(kPointOrder, kDrawPoint, 0), 4},
      {order_csv(kPointOrder, kDrawPoint, 0) + 256 + 1024, 2},
      {order_csv(kPointOrder, kMovePoint, 0) + 256 + 512 + 1024, 1},
      {order_csv(kSetupOrder, kMatrixAfterSetup, 16), 17},
      {order_csv(kTextOrder, 1, 5), 4},
      {order_csv(kColourOrder, 0, 1), 2},
      {order_csv(kAttributeOrder, kLineTypeAttribute, 9), 1},
      {order_cv(kPickNameOrder, 12), 1},
      {order_cv(kPictureReference, 12), 1},
      {order_csv(kDeviceWindowOrder, 7, 2), 5},
      {order_cv(kPictureControl, 2), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(stored_order_length(c.word), c.length) << c.word;
}

// REDRAW: the regeneration orders with 1 and 0, in update mode 1 once more 1, then 'G'; on a device
// not redrawn from the display file they go out as orders.
TEST_F(Replay, RedrawSendsTheRegenerationOrders) {
  SELDEV(kRecCode);
  REDRAW();
  picture_state().update_mode = 1;
  REDRAW();
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{424}, {168}, {424}, {168}, {424}}));
  EXPECT_EQ(recorded_letters(), "GG");
}

// HGHPIC draws a stored picture of a display-file device between 333 (with the value) and 77; on any
// other device it does nothing.
TEST_F(Replay, HighlightingAPicture) {
  SELDEV(kRecCode);
  RETAIN(1);
  HGHPIC(1, 7);
  EXPECT_TRUE(recording().requests.empty());
  RLSDEV(kRecCode);
  recording().script.features = {4, 32, 1};
  NITDEV(kRecCode);
  BGNPIC(4);
  LINE(0.25F, 0.25F, 0);
  LINE(0.5F, 0.25F, 1);
  ENDPIC();
  recording().requests.clear();
  HGHPIC(4, 7);
  const auto orders = recorded_orders();
  ASSERT_EQ(orders.size(), 5u);
  EXPECT_EQ(orders[0], (Words{333, 7}));
  EXPECT_EQ(orders[1], Words{29});
  EXPECT_EQ(orders[4], Words{77});
  EXPECT_EQ(recorded_letters(), "G");
  HGHPIC(5, 7);  // not stored: nothing
  EXPECT_EQ(recorded_orders().size(), 5u);
  HGHPIC(4, 32768);
  EXPECT_EQ(seen_codes(), std::vector<int>{113});
}

// The picture-store walker: 'D' for each stored picture, to its own device, with its length, base,
// index and byte address.
TEST_F(Replay, TheWalkerSendsEachStoredPicture) {
  static std::vector<DriverBlock> redraws;
  redraws.clear();
  set_driver(kBufferType, [](int& request) {
    if (request == kControlRequest && control_letter_of(driver_block().control) == 'D')
      redraws.push_back(driver_block());
    DVBUFF(request);
  });
  store(5, [] { LINE(0.5F, 0.5F, 1); });
  store(3, [] { LINE(0.5F, 0.25F, 1); });
  SELDEV(kRecCode);
  walk_picture_store();
  ASSERT_EQ(redraws.size(), 2u);
  StoredRecord three, five;
  ASSERT_TRUE(find_segment(1, 3, three));
  ASSERT_TRUE(find_segment(1, 5, five));
  EXPECT_EQ(redraws[0].word(2), three.base);
  EXPECT_EQ(redraws[0].word(3), three.index);
  EXPECT_EQ(redraws[0].word(1), 2 + 1 + 3);
  EXPECT_EQ(redraws[0].status, three.base + 4 * (three.index - 1));
  EXPECT_EQ(control_value_of(redraws[0].control), 4);
  EXPECT_EQ(redraws[1].word(3), five.index);
  EXPECT_EQ(current_device().code, kRecCode);
  EXPECT_TRUE(recording().requests.empty());
}

}  // namespace
}  // namespace korval
