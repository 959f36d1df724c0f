// The display file: what it stores of a picture (read back from the area
// word by word), what it sends when it draws, erases and redraws (the
// recording driver as a device of storage class 4), and its edge cases.
#include "graphics/core/dspfile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/replay.h"
#include "graphics/core/segstore.h"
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
using Items = std::vector<std::uint32_t>;

constexpr std::int32_t kMove = order_csv(kPointOrder, kMovePoint, 0);  // 21
constexpr std::int32_t kDraw = order_csv(kPointOrder, kDrawPoint, 0);  // 53

class DisplayFile : public testkit::GraphicsCore {
 public:
  void SetUp() override {
    GraphicsCore::SetUp();
    start(0, 1);
  }
  // The library afresh with the recording driver as a class-4 device (second word, capability
  // word), segment buffers of one area of 1000 words and pictures retained.
  void start(int second, int capability) {
    restart();
    recording().script.features = {4, second, capability};
    recording().script.reals = {1.0F, 1.0F, 1.0F, 1.0F, 1.0F / 1024, 1.0F, 1.0F / 512};
    open_recorder(kRecType, kRecCode);
    ALOBUF(1000, 1000, 10, area_);
    RETAIN(1);
    recording().requests.clear();
  }
  // A picture of one line from (x1, y1) to (x2, y2).
  void line(int identifier, float x1, float y1, float x2, float y2) {
    BGNPIC(identifier);
    LINE(x1, y1, 0);
    LINE(x2, y2, 1);
    ENDPIC();
  }
  StoredRecord record(int identifier) {
    StoredRecord r;
    EXPECT_TRUE(find_segment(1, identifier, r)) << identifier;
    return r;
  }
  Words words(int identifier, int first, int count) {
    const StoredRecord r = record(identifier);
    Words w(static_cast<std::size_t>(count));
    CopyDynWords(r.base, r.index + first, w.data(), count, 0);
    return w;
  }
  // The items of a stored picture, low half of each word first.
  Items items(int identifier) {
    const int length = words(identifier, 0, 1)[0];
    Items out;
    for (std::int32_t w : words(identifier, 6, length - 6)) {
      out.push_back(static_cast<std::uint32_t>(w) & 0xFFFFu);
      out.push_back(static_cast<std::uint32_t>(w) >> 16);
    }
    return out;
  }
  // A golden stream with AREA and RECORD (its first record's byte address) filled in.
  std::vector<std::string> golden(const std::string& name) {
    std::vector<std::string> lines;
    for (std::string line : testkit::golden_stream(name)) {
      for (auto [token, value] : {std::pair<std::string, int>{"RECORD", area_ + 32}, {"AREA", area_}})
        for (auto at = line.find(token); at != std::string::npos; at = line.find(token))
          line.replace(at, token.size(), std::to_string(value));
      lines.push_back(line);
    }
    return lines;
  }
  // The first point of every replay (after each order 29), as the x it was drawn at.
  std::vector<float> replayed() {
    std::vector<float> xs;
    const auto orders = recorded_orders();
    for (std::size_t i = 0; i + 1 < orders.size(); ++i)
      if (orders[i] == Words{29}) xs.push_back(real_of(orders[i + 1][1]));
    return xs;
  }
  std::int32_t area_ = 0;
};

TEST_F(DisplayFile, APictureIsDrawnFromTheDisplayFileWhenItEnds) {
  line(3, 0.25F, 0.25F, 0.75F, 0.5F);
  EXPECT_EQ(recorded_lines(), golden("dspfile_draw_at_end.txt"));
  // The record: length 9, the picture word, window 1, priority 0, translation 0, 0, then the
  // items 21, 2048, 2048, 53, 6144, 4096 two to a word, low half first.
  EXPECT_EQ(words(3, 0, 9), (Words{9, 4 * (1 << 28) + 3, 1, 0, 0, 0, 21 + (2048 << 16), 2048 + (53 << 16),
                                   6144 + (4096 << 16)}));
  EXPECT_TRUE(output_routing().record);
  EXPECT_TRUE(output_routing().send_to_device);
  EXPECT_TRUE(seen_codes().empty());
}

// Stored units from the window and viewport: sx = vx / wx * 8192, ox = vcx * 8192 + 0.5 - wcx * sx.
TEST_F(DisplayFile, StoredUnitsComeFromTheWindowAndViewport) {
  const std::array<float, 4> window = {0.0F, 2.0F, 0.0F, 1.0F};
  const std::array<float, 4> viewport = {0.0F, 0.5F, 0.0F, 0.5F};
  WINDW(window);
  VPORT(viewport);
  line(1, 1.0F, 0.5F, 2.0F, 1.0F);
  // sx = 0.5 / 2 * 8192 = 2048, ox = 0.25 * 8192 + 0.5 - 1 * 2048 = 0.5; sy = 4096, oy = 0.5.
  EXPECT_EQ(items(1), (Items{kMove, 2048, 2048, kDraw, 4096, 4096}));
  const StoredScale s = stored_scale();
  EXPECT_EQ(s.sx, 2048.0F);
  EXPECT_EQ(s.ox, 0.5F);
  EXPECT_EQ(s.sy, 4096.0F);
  // A redraw outside any picture sends the viewport (1684) and the window (1716) first, and maps the
  // points back with them.
  recording().requests.clear();
  REDRAW();
  const auto orders = recorded_orders();
  ASSERT_GE(orders.size(), 6u);
  EXPECT_EQ(orders[1][0], 1684);
  EXPECT_EQ(orders[1].size(), 7u);
  EXPECT_EQ(real_of(orders[1][1]), 0.5F);   // x extent
  EXPECT_EQ(real_of(orders[1][2]), 0.25F);  // x centre
  EXPECT_EQ(orders[2][0], 1716);
  EXPECT_EQ(real_of(orders[2][1]), 2.0F);
  EXPECT_EQ(orders[3], Words{29});
  EXPECT_EQ(orders[4], (Words{kMove, word_of(1.0F), word_of(0.5F), 0}));
  EXPECT_EQ(orders[5], (Words{kDraw, word_of(2.0F), word_of(1.0F), 0}));
}

// What each stored order becomes in the item stream; orders not in the table are not stored.
TEST_F(DisplayFile, TheItemTable) {
  DriverBlock& b = driver_block();
  struct Case {
    const char* what;
    std::function<void()> send;
    Items items;
  };
  const auto setup = [&b](int subtype, std::vector<float> reals) {
    ORDPAR(kSetupOrder, subtype, std::span<const float>(reals));
  };
  const std::vector<Case> cases = {
      {"pick name", [] { ORDCV(kPickNameOrder, 4095); }, {4095 * 16 + 3}},
      {"marker size", [&] { setup(kMarkerSizeSetup, {0.5F}); }, {256 + 96 + 4, 4096}},
      {"justification",
       [&] {
         setup(kJustificationSetup, {0.5F, 0.25F});
       },
       {512 + 64 + 4, 4096, 2048}},
      {"proportions",
       [&] {
         setup(kProportionsSetup, {1.0F, 2.0F});
       },
       {512 + 112 + 4, 8192, 16384}},
      {"circle, viewport, window, matrix: not stored",
       [&] {
         setup(kCircleSetup, {0.5F, 0.5F, 0.1F});
         setup(kViewportSetup, {1, 0.5F, 1, 0.5F, 1, 0.5F});
         setup(kMatrixBeforeSetup, std::vector<float>(16, 0.0F));
       },
       {}},
      {"short point",
       [] {
         ORDPAR(kPointOrder, kDrawPoint, std::array<float, 3>{32767.0F / 8192, 0.0F, 5.0F});
       },
       {kDraw, 32767, 0}},
      {"long point",
       [] {
         ORDPAR(kPointOrder, kMovePoint, std::array<float, 3>{4.0F, -1.0F, 0.0F});
       },
       // 32768 = 2 * 16384 + 0; -8191 = -1 * 16384 + 8193, the high item read back signed
       {kMove + 1024, 2, 0, 0xFFFF, 8193}},
      {"text position points",
       [] {
         ORDPAR(kPointOrder, kBaselinePoint, std::array<float, 3>{0.5F, 0.5F, 0.0F});
       },
       {order_csv(kPointOrder, kBaselinePoint, 0), 4096, 4096}},
      {"point of subtype 10: not stored",
       [] {
         ORDPAR(kPointOrder, 10, std::array<float, 3>{0.5F, 0.5F, 0.0F});
       },
       {}},
      {"hardware text",
       [] {
         testkit::send_order({order_csv(kTextOrder, 1, 3), 'A' * 256 + 'B', 'C' * 256});
       },
       {3 * 256 + 16 + 7, 'A' * 256 + 'B', 'C' * 256}},
      {"stroke text: not stored", [] { ORDCSV(kTextOrder, 2, 0); }, {}},
      {"attribute", [] { ORDCSV(kAttributeOrder, kLineTypeAttribute, 7); }, {7 * 256 + 16 + 8}},
      {"colour index",
       [] {
         testkit::send_order({order_csv(kColourOrder, 0, 1), 300});
       },
       {256 + 11, 300}},
      {"colour table: not stored", [] { ORDCSV(kColourOrder, 1, 0); }, {}},
      {"class 12", [] { ORDCSV(kClass12Order, 2, 20); }, {20 * 256 + 32 + 12}},
      {"probe, class 1, class 13, device window: not stored",
       [] {
         ORDCV(kPictureReference, 5);
         ORDCV(kClass13Order, 1);
         ORDCSV(kDeviceWindowOrder, 3, 2);
       },
       {}},
  };
  int identifier = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BGNPIC(++identifier);
    c.send();
    ENDPIC();
    Items got = items(identifier);
    if (got.size() == c.items.size() + 1 && got.back() == 0) got.pop_back();  // the last word's empty half
    EXPECT_EQ(got, c.items);
  }
  EXPECT_TRUE(seen_codes().empty());
}

// A picture on a device with selective erase (second word 32) is erased by replaying it between the
// orders 317 and 61; on a device without, its window is cleared (window * 256 + 13) and the other
// pictures of the window are drawn again. Either way 'G' follows, and another open picture brackets
// the work with 301 and 45.
TEST_F(DisplayFile, DrawingAndErasingAPicture) {
  struct Case {
    int second;
    bool inside;  // VISPIC inside another picture
    std::vector<Words> orders;
    std::string letters;
  };
  const Words point_a = {kMove, word_of(0.25F), word_of(0.25F), 0};
  const Words point_b = {kMove, word_of(0.5F), word_of(0.5F), 0};
  const std::vector<Case> cases = {
      {32, false, {{317}, {29}, point_a, {kDraw, word_of(0.75F), word_of(0.25F), 0}, {61}}, "G"},
      {0, false, {{256 + 13}, {29}, point_b, {kDraw, word_of(0.5F), word_of(0.75F), 0}}, "G"},
      {0, true, {{301}, {256 + 13}, {29}, point_b, {kDraw, word_of(0.5F), word_of(0.75F), 0}, {45}}, "G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    start(c.second, 1);
    line(1, 0.25F, 0.25F, 0.75F, 0.25F);
    line(2, 0.5F, 0.5F, 0.5F, 0.75F);
    if (c.inside) {
      RETAIN(0);
      BGNPIC(9);
    }
    recording().requests.clear();
    VISPIC(1, 0);
    std::vector<Words> got = recorded_orders();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), (Words{1 * 16 + 14, 1}));  // the order itself reaches the device after
    got.pop_back();
    EXPECT_EQ(got, c.orders);
    EXPECT_EQ(recorded_letters(), c.letters);
  }
  // Drawing again: the picture replayed alone.
  recording().requests.clear();
  VISPIC(1, 1);
  EXPECT_EQ(replayed(), std::vector<float>{0.25F});
}

// Redraws go in ascending priority (equal priorities in key order), visible pictures only.
TEST_F(DisplayFile, RedrawInAscendingPriority) {
  line(1, 0.25F, 0.25F, 0.75F, 0.5F);
  line(2, 0.5F, 0.5F, 0.5F, 0.75F);
  PRIPIC(1, 5);
  PRIPIC(2, 2);
  EXPECT_EQ(words(1, 3, 1)[0], 5);
  recording().requests.clear();
  REDRAW();
  EXPECT_EQ(recorded_lines(), golden("dspfile_redraw.txt"));
  EXPECT_EQ(regeneration_level(1), 0);
  VISPIC(2, 0);
  recording().requests.clear();
  REDRAW();
  EXPECT_EQ(replayed(), std::vector<float>{0.25F});
}

// 'D' selects the picture that the orders of classes 6, 9, 14 and 15 act on.
TEST_F(DisplayFile, ControlDSelectsAPicture) {
  line(1, 0.25F, 0.25F, 0.75F, 0.25F);
  line(2, 0.5F, 0.5F, 0.5F, 0.75F);
  DriverBlock& b = driver_block();
  b.word(2) = record(2).base;
  b.word(3) = record(2).index;
  CTLOUT(4, kRedrawLetter);
  testkit::send_order({order_cv(kPictureControl, 2), 9});
  EXPECT_EQ(words(2, 3, 1)[0], 9);
  EXPECT_EQ(words(1, 3, 1)[0], 0);
}

// Background drawing (request 6 while control requests are kept out of the display file, the
// current device type the background device's): to another device each picture goes between the
// orders 26 and 10; to the buffer device each is stored anew as a picture of the buffer device's
// slot; with no buffer device open nothing is walked.
TEST_F(DisplayFile, BackgroundDrawing) {
  line(1, 0.25F, 0.25F, 0.75F, 0.25F);
  line(2, 0.5F, 0.5F, 0.5F, 0.75F);
  recording().script.features = {0, 0, 0};
  set_driver(kRecType2, testkit::record_driver);
  NITDEV(kRecCode2);  // slot 2
  NITDEV(0);          // the buffer device, slot 3
  SELDEV(kRecCode);
  const auto background = [](int code, int type) {
    picture_state().background_code = code;
    output_routing().keep_controls_out = true;
    const CurrentDevice was = current_device();
    current_device().type = type;
    display_file_request(6);
    current_device() = was;
    output_routing().keep_controls_out = false;
  };
  recording().requests.clear();
  background(kRecCode2, kRecType2);
  const Words move_a = {kMove, word_of(0.25F), word_of(0.25F), 0},
              draw_a = {kDraw, word_of(0.75F), word_of(0.25F), 0};
  const Words move_b = {kMove, word_of(0.5F), word_of(0.5F), 0},
              draw_b = {kDraw, word_of(0.5F), word_of(0.75F), 0};
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{26}, move_a, draw_a, {10}, {26}, move_b, draw_b, {10}}));
  for (const auto& q : recording().requests) EXPECT_EQ(q.type, kRecType2);
  recording().requests.clear();
  background(0, kBufferType);
  EXPECT_TRUE(recording().requests.empty());
  StoredRecord r;
  ASSERT_TRUE(find_segment(3, 1, r));
  ASSERT_TRUE(find_segment(3, 2, r));
  ASSERT_TRUE(open_stored_picture(1));
  Words stored;
  for (std::int32_t w = 0; read_stored_word(w);) stored.push_back(w);
  EXPECT_EQ(stored,
            (Words{kMove + 1024, word_of(0.25F), word_of(0.25F), kDraw + 512 + 1024, word_of(0.75F)}));
  EXPECT_EQ(current_device().code, kRecCode);
  RLSDEV(0);
  background(0, kBufferType);
  EXPECT_TRUE(recording().requests.empty());
  EXPECT_TRUE(seen_codes().empty());
}

// A picture whose record fills its area goes on in a further one: the items left over wait, the
// new 'B' stores them, and the repetition of the order is ignored; every point comes back once.
TEST_F(DisplayFile, PendingItemsCrossAFullArea) {
  ALOBUF(500, 1000, 10, area_);
  BGNPIC(4);
  constexpr int kPoints = 400;  // 1200 items, 600 words: more than the 425 the first area has
  for (int k = 0; k < kPoints; ++k) LINE(static_cast<float>(k) / 512.0F, 0.5F, k == 0 ? 0 : 1);
  ENDPIC();
  EXPECT_TRUE(seen_codes().empty());
  recording().requests.clear();
  REDRAW();
  std::vector<float> xs;
  for (const Words& o : recorded_orders())
    if (o.size() == 4 && (o[0] == kMove || o[0] == kDraw)) xs.push_back(real_of(o[1]));
  ASSERT_EQ(xs.size(), static_cast<std::size_t>(kPoints));
  for (int k = 0; k < kPoints; ++k)
    EXPECT_EQ(xs[static_cast<std::size_t>(k)], static_cast<float>(k) / 512.0F) << k;
}

// The store's continuation that finds no further area stops storing; the picture is still drawn.
TEST_F(DisplayFile, APictureTooLargeIsReportedOnceAndStillDrawn) {
  ALOBUF(500, 0, 10, area_);
  recording().requests.clear();
  BGNPIC(6);
  for (int k = 0; k < 500; ++k) LINE(static_cast<float>(k) / 512.0F, 0.25F, k == 0 ? 0 : 1);
  ENDPIC();
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{13, 6}}));
  StoredRecord r;
  EXPECT_FALSE(find_segment(1, 6, r));
  // From the report on the orders go to the device as they come: storing stopped, sending is back.
  int draws = 0;
  for (const Words& o : recorded_orders()) draws += o.size() == 4 && o[0] == kDraw;
  EXPECT_GT(draws, 100);
  EXPECT_TRUE(output_routing().send_to_device);
}

// A picture whose stream ends inside an order is replayed up to it and stops there with error 233
// (value 1); the pictures after it are drawn.
TEST_F(DisplayFile, AStreamCutInsideAnOrderStopsItsReplay) {
  line(1, 0.125F, 0.25F, 0.75F, 0.25F);
  line(2, 0.375F, 0.25F, 0.75F, 0.5F);
  const StoredRecord r = record(1);
  std::int32_t cut = 8;  // the draw's order word stays, its x and y are cut off
  CopyDynWords(r.base, r.index, &cut, 1, 1);
  recording().requests.clear();
  REDRAW();
  EXPECT_EQ(replayed(), (std::vector<float>{0.125F, 0.375F}));
  int draws = 0;
  for (const Words& o : recorded_orders()) draws += o.size() == 4 && o[0] == kDraw;
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{233, 1}}));
}

// A picture whose length runs past its area is error 262 and left out; the others are drawn.
TEST_F(DisplayFile, ARecordLengthOutsideItsAreaIsLeftOut) {
  line(1, 0.125F, 0.25F, 0.75F, 0.25F);
  line(2, 0.375F, 0.25F, 0.75F, 0.25F);
  const StoredRecord r = record(1);
  std::int32_t bad = 900;
  CopyDynWords(r.base, r.index, &bad, 1, 1);
  recording().requests.clear();
  REDRAW();
  EXPECT_EQ(replayed(), std::vector<float>{0.375F});
  EXPECT_EQ(seen_with_values(), (std::vector<std::pair<int, int>>{{262, r.index}}));
}

// A missing area marker is error 194 when a walk reaches the area.
TEST_F(DisplayFile, AMissingMarkerIsASystemError) {
  line(1, 0.25F, 0.25F, 0.75F, 0.5F);
  std::int32_t zero = 0;
  CopyDynWords(area_, 1000, &zero, 1, 1);
  EXPECT_EXIT(REDRAW(), ::testing::ExitedWithCode(1), "");
}

// The display file driven alone, its area handed over with 'B' by hand (start 1, two words used,
// so the header takes words 3-6 and items begin at word 7).
class DisplayFileAlone : public DisplayFile {
 protected:
  void begin(int capacity) {
    DynAlloc(capacity * 4, base_);
    control('B', {capacity, 2, 2, base_, 1});
  }
  void control(int letter, std::array<std::int32_t, 5> w) {
    DriverBlock& b = driver_block();
    for (int n = 1; n <= 5; ++n) b.word(n) = w[static_cast<std::size_t>(n - 1)];
    b.control = control_word(0, letter);
    int request = kControlRequest;
    DSPFIL(request);
  }
  int order(std::int32_t word, std::vector<float> reals = {}) {
    DriverBlock& b = driver_block();
    b.return_flag() = 0;
    b.order_word() = word;
    for (std::size_t k = 0; k < reals.size(); ++k) b.parameter(static_cast<int>(k) + 1) = word_of(reals[k]);
    b.order_length() = static_cast<int>(reals.size()) + 1;
    int request = kExecuteOrder;
    DSPFIL(request);
    return b.return_flag();
  }
  int point(float x) { return order(kDraw, {x, 0.5F, 0.0F}); }
  Words area(std::int32_t base, int first, int n) {
    Words w(static_cast<std::size_t>(n));
    CopyDynWords(base, first, w.data(), n, 0);
    return w;
  }
  std::int32_t base_ = 0;
};

// An order that ends on the last word leaves nothing pending; one with items left keeps them, the
// next 'B' stores them in the new area and the repeated order request does nothing.
TEST_F(DisplayFileAlone, PendingItemsAndTheRepeatedOrder) {
  begin(9);  // words 7-9: six items, two short points
  order(order_cv(kPictureBoundary, 1));
  EXPECT_EQ(point(0.25F), 0);
  EXPECT_EQ(point(0.5F), 0);   // ends on word 9, the last
  EXPECT_EQ(point(0.75F), 1);  // no word left for its first item
  EXPECT_EQ(area(base_, 7, 3), (Words{kDraw + (2048 << 16), 4096 + (kDraw << 16), 4096 + (4096 << 16)}));
  const std::int32_t first = base_;
  DynAlloc(44, base_);
  control('B', {11, 9, 2, base_, 1});  // as the store does: the 9 words so far copied over
  EXPECT_EQ(point(0.75F), 0);          // the repetition: ignored
  order(order_cv(kPictureBoundary, 0));
  control('E', {});
  EXPECT_EQ(driver_block().status, 11);
  EXPECT_EQ(area(base_, 10, 2), (Words{kDraw + (6144 << 16), 4096}));
  EXPECT_NE(first, base_);
  // Items left over from the middle of an order.
  begin(8);  // words 7-8: four items
  order(order_cv(kPictureBoundary, 2));
  EXPECT_EQ(point(0.25F), 0);
  EXPECT_EQ(point(0.5F), 1);  // its order word went into word 8's high half; x and y wait
  DynAlloc(48, base_);
  control('B', {12, 8, 2, base_, 1});
  EXPECT_EQ(point(0.5F), 0);
  order(order_cv(kPictureBoundary, 0));
  EXPECT_EQ(area(base_, 9, 1), (Words{4096 + (4096 << 16)}));
  // A 'B' that stops storing drops what waits.
  begin(7);
  order(order_cv(kPictureBoundary, 3));
  EXPECT_EQ(point(0.25F), 1);
  control('B', {0, 0, 0, 0, 0});
  EXPECT_EQ(point(0.5F), 0);
}

// The Part's edge cases, one table.
TEST_F(DisplayFile, EdgeCases) {
  struct Case {
    const char* what;
    int second;  // 32: the device erases selectively
    std::function<void(DisplayFile&)> run;
  };
  const std::vector<Case> cases = {
      {"a moved picture comes back displaced by its translation, mapped with the window of now", 32,
       [](DisplayFile& t) {
         t.line(1, 0.25F, 0.25F, 0.75F, 0.25F);
         select_display_picture(t.record(1));
         testkit::send_order({order_csv(6, 0, 3), 0, word_of(0.125F), word_of(0.5F)});
         EXPECT_EQ(t.words(1, 4, 2), (Words{1024, 4096}));
         const std::array<float, 4> window = {0.0F, 2.0F, 0.0F, 2.0F};
         WINDW(window);
         recording().requests.clear();
         REDRAW();
         // (2048 + 1024) / 8192 * 2 = 0.75 and (2048 + 4096) / 8192 * 2 = 1.5
         const auto orders = recorded_orders();
         ASSERT_GE(orders.size(), 5u);
         EXPECT_EQ(orders[3], (Words{kMove, word_of(0.75F), word_of(1.5F), 0}));
       }},
      {"priority 2 is drawn before priority 5", 32,
       [](DisplayFile& t) {
         t.line(1, 0.125F, 0.25F, 0.75F, 0.25F);
         t.line(2, 0.375F, 0.25F, 0.75F, 0.25F);
         PRIPIC(1, 5);
         PRIPIC(2, 2);
         recording().requests.clear();
         REDRAW();
         EXPECT_EQ(t.replayed(), (std::vector<float>{0.375F, 0.125F}));
       }},
      {"more than 50 pictures of one priority are each visited once, in key order", 32,
       [](DisplayFile& t) {
         for (int id = 1; id <= 70; ++id) t.line(id, static_cast<float>(id) / 128.0F, 0.5F, 0.5F, 0.5F);
         for (int id = 61; id <= 70; ++id) PRIPIC(id, 1);
         recording().requests.clear();
         REDRAW();
         std::vector<float> expected;
         for (int id = 1; id <= 60; ++id) expected.push_back(static_cast<float>(id) / 128.0F);
         for (int id = 61; id <= 70; ++id) expected.push_back(static_cast<float>(id) / 128.0F);
         EXPECT_EQ(t.replayed(), expected);
       }},
      {"a delete erases: the other pictures of the window are drawn again, the deleted one is gone", 0,
       [](DisplayFile& t) {
         t.line(1, 0.125F, 0.25F, 0.75F, 0.25F);
         t.line(2, 0.375F, 0.25F, 0.75F, 0.25F);
         recording().requests.clear();
         DELPIC(1);
         EXPECT_EQ(recorded_orders()[0], Words{256 + 13});
         EXPECT_EQ(t.replayed(), std::vector<float>{0.375F});
         StoredRecord r;
         EXPECT_FALSE(find_segment(1, 1, r));
       }},
      {"with level 2 a drawing only makes the level 3; the next level 0 clears and redraws all", 32,
       [](DisplayFile& t) {
         t.line(1, 0.125F, 0.25F, 0.75F, 0.25F);
         redraw_worker(order_csv(kAttributeOrder, kRegenerationAttribute, 2));
         recording().requests.clear();
         t.line(2, 0.375F, 0.25F, 0.75F, 0.25F);
         EXPECT_TRUE(t.replayed().empty());
         EXPECT_EQ(regeneration_level(1), 3);
         redraw_worker(order_csv(kAttributeOrder, kRegenerationAttribute, 0));
         EXPECT_EQ(recorded_orders()[0], Words{13});
         EXPECT_EQ(t.replayed(), (std::vector<float>{0.125F, 0.375F}));
         EXPECT_EQ(regeneration_level(1), 0);
       }},
      {"a redraw of device window 2 clears it and draws its pictures alone", 32,
       [](DisplayFile& t) {
         t.line(1, 0.125F, 0.25F, 0.75F, 0.25F);
         set_current_window(1, 2);
         t.line(2, 0.375F, 0.25F, 0.75F, 0.25F);
         set_current_window(1, 1);
         recording().requests.clear();
         redraw_worker(order_csv(kDeviceWindowOrder, 5, 2));
         const auto orders = recorded_orders();
         EXPECT_EQ(orders[0], Words{2 * 256 + 34});
         EXPECT_EQ(orders[1], Words{2 * 256 + 50});
         EXPECT_EQ(orders.back(), Words{256 + 50});
         EXPECT_EQ(t.replayed(), std::vector<float>{0.375F});
       }},
      {"a cell array is replayed with the translation in pixels, the pixel size asked once", 32,
       [](DisplayFile& t) {
         BGNPIC(1);
         for (int k = 0; k < 2; ++k) testkit::send_order({order_csv(kColourOrder, 6, 4), 10, 20, 1, 2});
         ENDPIC();
         select_display_picture(t.record(1));
         recording().requests.clear();
         testkit::send_order({order_csv(6, 0, 3), 0, word_of(0.25F), word_of(0.5F)});
         // 2048 stored units / 8192 * 1024 = 256 pixels in x, 4096 / 8192 * 512 = 256 in y.
         // The erase replays it where it was, the drawing where it went.
         std::vector<Words> arrays;
         for (const Words& o : recorded_orders())
           if (o[0] == order_csv(kColourOrder, 6, 4)) arrays.push_back(o);
         const Words before = {order_csv(kColourOrder, 6, 4), 10, 20, 1, 2};
         const Words after = {order_csv(kColourOrder, 6, 4), 266, 276, 1, 2};
         EXPECT_EQ(arrays, (std::vector<Words>{before, before, after, after}));
         int asks = 0;
         for (const auto& q : recording().requests) asks += q.code == kControlRequest && q.letter == 'A';
         EXPECT_EQ(asks, 2);  // once per replay
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.second, 1);
    c.run(*this);
    EXPECT_TRUE(seen_codes().empty());
  }
}

}  // namespace
}  // namespace korval
