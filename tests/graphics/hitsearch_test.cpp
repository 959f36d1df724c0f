// The hit search of the display file: pictures drawn with pick names on a
// device of storage class 4 (the recording driver), searched through the
// display file's requests 5 (a position), 7 (the next hit) and 9 (a polygon).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/dspfile.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/segstore.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using testkit::named;
using testkit::recording;
using testkit::segment;
using testkit::seen_codes;
using Hit = std::array<int, 10>;

constexpr Hit kNone{};

class HitSearch : public testkit::GraphicsCore {
 public:
  void SetUp() override {
    GraphicsCore::SetUp();
    start();
  }
  void start() {
    restart();
    recording().script.reals = {1.0F, 1.0F, 1.0F, 1.0F, 1.0F / 1024, 1.0F, 1.0F / 512};
    open_display_device(32, 1, 4000);
  }
  // A pickable picture: body draws inside it; visible and pick-sensitive, with a priority.
  void picture(int identifier, int priority, const std::function<void()>& body) {
    BGNPIC(identifier);
    body();
    ENDPIC();
    LPSPIC(identifier, 1);
    if (priority != 0) PRIPIC(identifier, priority);
  }
  // Request 5 at (x, y) with the aperture (a negative first value: a polygon search).
  Hit sample(float x, float y, float ax, float ay = 0.0F, int window = 1) {
    DriverBlock& b = driver_block();
    b.set_cap(1, x);
    b.set_cap(2, y);
    b.set_cap(3, ax);
    b.set_cap(4, ay == 0.0F ? ax : ay);
    b.order_word() = window;
    display_file_request(5);
    return result();
  }
  Hit next() {
    display_file_request(7);
    return result();
  }
  static Hit result() {
    Hit h{};
    for (int k = 1; k <= 10; ++k) h[static_cast<std::size_t>(k - 1)] = driver_block().item(k);
    return h;
  }
  // Request 9: the polygon of the vertices, given in one batch.
  void polygon(const std::vector<std::pair<float, float>>& vertices) {
    DriverBlock& b = driver_block();
    b.item(3) = 1;
    b.item(4) = static_cast<int>(vertices.size());
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      b.item(5 + 2 * static_cast<int>(k)) = word_of(vertices[k].first);
      b.item(6 + 2 * static_cast<int>(k)) = word_of(vertices[k].second);
    }
    display_file_request(9);
  }
  static Hit hit(std::initializer_list<int> words) {
    Hit h{};
    std::copy(words.begin(), words.end(), h.begin());
    return h;
  }
};

// The Part's edge cases, one table: each case draws its pictures and runs its searches.
TEST_F(HitSearch, EdgeCases) {
  struct Case {
    const char* what;
    std::function<void(HitSearch&)> run;
  };
  const std::vector<Case> cases = {
      {"priorities 4 then 1 then none, then no search running",
       [](HitSearch& t) {
         t.picture(1, 1, [] { named(5, 0.4F, 0.5F, 0.6F, 0.5F); });
         t.picture(2, 4, [] { named(6, 0.5F, 0.4F, 0.5F, 0.6F); });
         EXPECT_EQ(t.sample(0.5F, 0.5F, 0.02F), hit({2, 6}));
         EXPECT_EQ(t.next(), hit({1, 5}));
         EXPECT_EQ(t.next(), kNone);
         display_file_request(7);
         EXPECT_EQ(driver_block().order_word(), -1);
       }},
      {"nested names 7 and 12, zeros to word 10",
       [](HitSearch& t) {
         t.picture(3, 0, [] {
           BGNNAM(7);
           named(12, 0.4F, 0.5F, 0.6F, 0.5F);
           ENDNAM();
         });
         EXPECT_EQ(t.sample(0.5F, 0.5F, 0.02F), hit({3, 7, 12}));
       }},
      {"no name open, or pick sensitivity off: never reported",
       [](HitSearch& t) {
         t.picture(4, 0, [] {
           segment(0.4F, 0.5F, 0.6F, 0.5F);
           BGNNAM(1);
           LPSCTL(0);
           segment(0.4F, 0.5F, 0.6F, 0.5F);
           ENDNAM();
           LPSCTL(1);
           BGNNAM(2);
           segment(0.1F, 0.1F, 0.2F, 0.1F);
           ENDNAM();
         });
         EXPECT_EQ(t.sample(0.5F, 0.5F, 0.02F), kNone);
       }},
      {"two groups under the cursor: once each, before the next picture",
       [](HitSearch& t) {
         t.picture(5, 5, [] {
           named(1, 0.4F, 0.5F, 0.6F, 0.5F);
           named(2, 0.5F, 0.4F, 0.5F, 0.6F);
         });
         t.picture(6, 2, [] { named(3, 0.45F, 0.45F, 0.55F, 0.55F); });
         EXPECT_EQ(t.sample(0.5F, 0.5F, 0.02F), hit({5, 1}));
         EXPECT_EQ(t.next(), hit({5, 2}));
         EXPECT_EQ(t.next(), hit({6, 3}));
         EXPECT_EQ(t.next(), kNone);
       }},
      {"invisible, or visible and not pick-sensitive: never reported",
       [](HitSearch& t) {
         t.picture(7, 0, [] { named(1, 0.4F, 0.5F, 0.6F, 0.5F); });
         VISPIC(7, 0);
         BGNPIC(8);
         named(1, 0.4F, 0.5F, 0.6F, 0.5F);
         ENDPIC();
         EXPECT_EQ(t.sample(0.5F, 0.5F, 0.02F), kNone);
         VISPIC(7, 1);
         EXPECT_EQ(t.sample(0.5F, 0.5F, 0.02F), hit({7, 1}));
       }},
      {"a polygon search after the cursor moved by (dx, dy) moves the polygon",
       [](HitSearch& t) {
         t.picture(9, 0, [] { named(4, 0.8F, 0.5F, 0.85F, 0.55F); });
         t.polygon({{0.3F, 0.3F}, {0.7F, 0.3F}, {0.7F, 0.7F}, {0.3F, 0.7F}});
         EXPECT_EQ(t.sample(0.5F, 0.5F, -25.0F), kNone);
         EXPECT_EQ(t.sample(0.7F, 0.5F, -25.0F), hit({9, 4}));  // now 0.5-0.9 in x
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    c.run(*this);
    EXPECT_TRUE(seen_codes().empty());
  }
}

// A point search: each end gets a region code against the rectangle; a shared side misses, an end
// inside or a crossing from left to right hits, and any other segment passes the distance test.
TEST_F(HitSearch, SegmentsAgainstTheSearchRectangle) {
  struct Case {
    float x1, y1, x2, y2;
    bool hit;
  };
  const Case cases[] = {
      {0.2F, 0.2F, 0.3F, 0.3F, false},   // both left and below
      {0.5F, 0.5F, 0.9F, 0.9F, true},    // an end inside
      {0.2F, 0.5F, 0.8F, 0.5F, true},    // left to right inside the band: 1 x 8
      {0.5F, 0.2F, 0.5F, 0.8F, true},    // below to above through it
      {0.4F, 0.4F, 0.6F, 0.6F, true},    // a diagonal through the centre
      {0.45F, 0.3F, 0.8F, 0.6F, false},  // a diagonal passing beside it
      {0.2F, 0.48F, 0.8F, 0.52F, true},  // nearly level, through its centre
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + " " + std::to_string(c.y1) + " " + std::to_string(c.x2));
    start();
    picture(1, 0, [&] { named(1, c.x1, c.y1, c.x2, c.y2); });
    EXPECT_EQ(sample(0.5F, 0.5F, 0.02F), c.hit ? hit({1, 1}) : kNone);
  }
}

// Searches repeated over the same pictures find what a first search finds: a segment through the
// rectangle with both ends outside it, a picture far from the last position, and a picture where it
// lies after a move.
TEST_F(HitSearch, RepeatedSearchesFollowThePictures) {
  picture(1, 0, [] { named(1, 0.2F, 0.45F, 0.8F, 0.55F); });
  picture(2, 0, [] { named(2, 0.1F, 0.8F, 0.2F, 0.8F); });
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(sample(0.5F, 0.5F, 0.02F), hit({1, 1}));
    EXPECT_EQ(sample(0.15F, 0.8F, 0.02F), hit({2, 2}));
    EXPECT_EQ(sample(0.85F, 0.1F, 0.02F), kNone);
  }
  StoredRecord r;
  ASSERT_TRUE(find_segment(current_slot(), 2, r));
  select_display_picture(r);
  testkit::send_order({order_csv(6, 0, 3), 0, word_of(0.7F), word_of(-0.7F)});
  EXPECT_EQ(sample(0.85F, 0.1F, 0.02F), hit({2, 2}));
  EXPECT_EQ(sample(0.15F, 0.8F, 0.02F), kNone);
  EXPECT_EQ(sample(0.5F, 0.5F, 0.02F), hit({1, 1}));
  EXPECT_TRUE(seen_codes().empty());
}

// The three polygon kinds by the aperture: from -10 to -20 a segment that crosses an edge or ends
// inside hits; below -20 only a segment wholly inside hits; below -30 a pick-name level hits when it
// closes with none of its primitives outside.
TEST_F(HitSearch, ThePolygonKinds) {
  const std::vector<std::pair<float, float>> square = {
      {0.3F, 0.3F}, {0.7F, 0.3F}, {0.7F, 0.7F}, {0.3F, 0.7F}};
  struct Case {
    float aperture;
    std::vector<int> found;  // the pictures hit, in order
  };
  // Pictures 4 and 5 begin with a segment inside: a hit for the first two kinds at once.
  const Case cases[] = {{-15.0F, {1, 2, 4, 5}}, {-25.0F, {2, 4, 5}}, {-35.0F, {2, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aperture);
    start();
    picture(1, 6, [] { named(1, 0.2F, 0.5F, 0.4F, 0.5F); });  // crosses the left edge
    picture(2, 5, [] { named(1, 0.4F, 0.4F, 0.6F, 0.6F); });  // inside
    picture(3, 4, [] { named(1, 0.8F, 0.8F, 0.9F, 0.9F); });  // outside
    picture(4, 3, [] {                                        // one level, all inside
      BGNNAM(1);
      segment(0.4F, 0.4F, 0.5F, 0.4F);
      segment(0.5F, 0.5F, 0.6F, 0.6F);
      ENDNAM();
    });
    picture(5, 2, [] {  // one level, one segment out
      BGNNAM(1);
      segment(0.4F, 0.4F, 0.5F, 0.4F);
      segment(0.5F, 0.5F, 0.8F, 0.6F);
      ENDNAM();
    });
    polygon(square);
    std::vector<int> found;
    for (Hit h = sample(0.5F, 0.5F, c.aperture); h != kNone; h = next()) found.push_back(h[0]);
    EXPECT_EQ(found, c.found);
  }
}

// Text is tested as the parallelogram the driver measures ('J': the status word the character
// count, the characters one per word from the order word on, words 1-4 the baseline and up vectors).
TEST_F(HitSearch, TextIsMeasuredByTheDriver) {
  static std::vector<int> asked;
  recording().script.extent = {0.1F, 0.0F, 0.0F, 0.05F};
  picture(1, 0, [] {
    BGNNAM(3);
    ORDPAR(kPointOrder, kMovePoint, std::array<float, 3>{0.5F, 0.5F, 0.0F});
    ORDPAR(kPointOrder, kBaselinePoint, std::array<float, 3>{0.625F, 0.5F, 0.0F});
    ORDPAR(kPointOrder, kUpVectorPoint, std::array<float, 3>{0.5F, 0.5625F, 0.0F});
    testkit::send_order({order_csv(kTextOrder, 1, 2), 'A' * 256 + 'B'});
    ENDNAM();
  });
  recording().script.hook = [](const testkit::DriverRequest& q) {
    if (q.code != kControlRequest || q.letter != 'J') return;
    asked = {q.value, q.status, driver_block().item(1), driver_block().item(2)};
    for (int n = 0; n < 4; ++n)
      asked.push_back(static_cast<int>(real_of(q.params[static_cast<std::size_t>(n)]) * 8192));
  };
  EXPECT_EQ(sample(0.55F, 0.52F, 0.002F), hit({1, 3}));
  EXPECT_EQ(asked, (std::vector<int>{5, 2, 'A', 'B', 1024, 0, 0, 512}));
  EXPECT_EQ(sample(0.65F, 0.52F, 0.002F), kNone);
  EXPECT_EQ(sample(0.55F, 0.56F, 0.002F), kNone);
}

// A cell array is tested in pixels; an area by the crossing number of its edges around the position.
TEST_F(HitSearch, CellArraysAndAreas) {
  picture(1, 2, [] {
    BGNNAM(1);
    testkit::send_order({order_csv(kColourOrder, 6, 4), 100, 200, 1, 2});  // pixels 100 and 101 of row 200
    ENDNAM();
  });
  picture(2, 1, [] {
    BGNNAM(2);
    ORDCSV(kAttributeOrder, kFillStyleAttribute, 1);
    segment(0.6F, 0.6F, 0.9F, 0.6F);
    LINE(0.9F, 0.9F, 1);
    LINE(0.6F, 0.9F, 1);
    LINE(0.6F, 0.6F, 1);
    ORDCSV(kAttributeOrder, kFillStyleAttribute, 0);
    ENDNAM();
  });
  EXPECT_EQ(sample(101.5F / 1024, 200.5F / 512, 0.001F), hit({1, 1}));
  EXPECT_EQ(sample(103.5F / 1024, 200.5F / 512, 0.001F), kNone);
  EXPECT_EQ(sample(0.75F, 0.75F, 0.002F), hit({2, 2}));
  EXPECT_EQ(sample(0.95F, 0.75F, 0.002F), kNone);
}

// The pick path keeps nine names; deeper levels still count for the closing of the ninth.
TEST_F(HitSearch, APickPathKeepsNineNames) {
  picture(1, 0, [] {
    for (int name = 1; name <= 10; ++name) BGNNAM(name * 100);
    segment(0.4F, 0.5F, 0.6F, 0.5F);
    for (int name = 1; name <= 10; ++name) ENDNAM();
  });
  EXPECT_EQ(sample(0.5F, 0.5F, 0.02F), (Hit{1, 100, 200, 300, 400, 500, 600, 700, 800, 900}));
}

// A text of chars characters at (x, y): the current position, the ends of its direction vector
// (dx, dy) and up vector (ux, uy) from it, and the text order.
void text_at(float x, float y, float dx, float dy, float ux, float uy, int chars) {
  ORDPAR(kPointOrder, kMovePoint, std::array<float, 3>{x, y, 0.0F});
  ORDPAR(kPointOrder, kBaselinePoint, std::array<float, 3>{x + dx, y + dy, 0.0F});
  ORDPAR(kPointOrder, kUpVectorPoint, std::array<float, 3>{x + ux, y + uy, 0.0F});
  std::vector<std::int32_t> order = {order_csv(kTextOrder, 1, chars)};
  for (int k = 0; k < (chars + 1) / 2; ++k) order.push_back('A' * 256 + 'B');
  testkit::send_order(order);
}

// A device whose text measure changes (its window was resized): the next search finds the text
// where the device now puts it, not where it measured it before.
TEST_F(HitSearch, TextMeasuredAnewIsFoundWhereItNowLies) {
  recording().script.extent = {0.1F, 0.0F, 0.0F, 0.05F};
  picture(1, 0, [] {
    BGNNAM(3);
    text_at(0.5F, 0.5F, 0.125F, 0.0F, 0.0F, 0.0625F, 2);
    ENDNAM();
  });
  EXPECT_EQ(sample(0.65F, 0.52F, 0.002F), kNone);
  EXPECT_EQ(sample(0.55F, 0.52F, 0.002F), hit({1, 3}));
  recording().script.extent = {0.2F, 0.0F, 0.0F, 0.05F};
  EXPECT_EQ(sample(0.65F, 0.52F, 0.002F), hit({1, 3}));
  recording().script.extent = {0.05F, 0.0F, 0.0F, 0.05F};
  EXPECT_EQ(sample(0.58F, 0.52F, 0.002F), kNone);
  EXPECT_EQ(sample(0.52F, 0.52F, 0.002F), hit({1, 3}));
}

// Pictures drawn in another segment buffer leave the walk of this one as it was: a search after
// them asks the device for no text extent beyond the probe and the pictures it tests. A change in
// this buffer is seen at the next search.
TEST_F(HitSearch, DrawingInAnotherBufferKeepsTheWalk) {
  recording().script.extent = {0.02F, 0.0F, 0.0F, 0.02F};
  for (int id = 1; id <= 20; ++id)
    picture(id, 0, [id] {
      BGNNAM(id);
      text_at(0.04F * static_cast<float>(id), 0.5F, 0.02F, 0.0F, 0.0F, 0.02F, 2);
      ENDNAM();
    });
  const auto extents_asked = [] {
    int asked = 0;
    for (const testkit::DriverRequest& q : recording().requests)
      asked += q.code == kControlRequest && q.letter == 'J' ? 1 : 0;
    recording().requests.clear();
    return asked;
  };
  EXPECT_EQ(sample(0.205F, 0.51F, 0.002F), hit({5, 5}));
  EXPECT_GE(extents_asked(), 20);  // every text measured once for the extents
  std::int32_t ours = current_buffer(), other = 0;
  ALOBUF(4000, 4000, 10, other);
  picture(100, 0, [] { named(1, 0.1F, 0.1F, 0.2F, 0.2F); });
  SELBUF(2, ours);
  recording().requests.clear();
  EXPECT_EQ(sample(0.205F, 0.51F, 0.002F), hit({5, 5}));
  EXPECT_LE(extents_asked(), 3);
  VISPIC(5, 0);
  EXPECT_EQ(sample(0.205F, 0.51F, 0.002F), kNone);
  EXPECT_TRUE(seen_codes().empty());
}

// The search through the grid against the plain one that tests every picture in turn: random
// pictures of segments, long lines, polylines, markers, texts and areas, overlapping, of random
// priorities, some hidden or not pick-sensitive, some groups with pick sensitivity off. Every
// search's hits (the first and each next one) are the same both ways, also after pictures are
// deleted, moved, hidden, shown, given other priorities and added.
TEST_F(HitSearch, TheGridFindsWhatThePlainSearchFinds) {
  // The device measures a text along its baseline by half its character count.
  recording().script.hook = [](const testkit::DriverRequest& q) {
    if (q.code != kControlRequest || q.letter != 'J') return;
    DriverBlock& b = driver_block();
    const float k = 0.5F * static_cast<float>(q.status);
    b.word(1) = word_of(real_of(q.params[0]) * k);
    b.word(2) = word_of(real_of(q.params[1]) * k);
    b.word(3) = q.params[2];
    b.word(4) = q.params[3];
  };
  std::mt19937 random(20270101);
  const auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
  const auto one_in = [&](unsigned n) { return random() % n == 0; };
  const auto primitive = [&] {
    const float x = uniform(-0.1F, 1.1F), y = uniform(-0.1F, 1.1F);
    switch (random() % 6) {
      case 0:
        segment(x, y, x + uniform(-0.08F, 0.08F), y + uniform(-0.08F, 0.08F));
        break;
      case 1:
        segment(uniform(0.0F, 1.0F), -0.05F, uniform(0.0F, 1.0F), 1.05F);
        break;
      case 2:
        LINE(x, y, 0);
        for (int k = 0; k < 5; ++k) LINE(x + uniform(-0.1F, 0.1F), y + uniform(-0.1F, 0.1F), 1);
        break;
      case 3:
        ORDCSV(kAttributeOrder, kLineTypeAttribute, 2);
        for (int k = 0; k < 4; ++k) segment(x, y, x + uniform(-0.05F, 0.05F), y + uniform(-0.05F, 0.05F));
        ORDCSV(kAttributeOrder, kLineTypeAttribute, 1);
        break;
      case 4:
        text_at(x, y, 0.01F, uniform(0.0F, 0.01F), 0.0F, 0.02F, 1 + static_cast<int>(random() % 6));
        break;
      default:
        ORDCSV(kAttributeOrder, kFillStyleAttribute, 1);
        segment(x, y, x + 0.06F, y);
        LINE(x + 0.03F, y + 0.06F, 1);
        LINE(x, y, 1);
        ORDCSV(kAttributeOrder, kFillStyleAttribute, 0);
        break;
    }
  };
  const auto draw = [&](int id) {
    picture(id, static_cast<int>(random() % 6), [&] {
      for (int group = 0, groups = 1 + static_cast<int>(random() % 3); group < groups; ++group) {
        BGNNAM(1 + static_cast<int>(random() % 4095));
        const bool nested = one_in(4);
        if (nested) BGNNAM(1 + static_cast<int>(random() % 4095));
        primitive();
        if (one_in(5)) {
          LPSCTL(0);
          primitive();
          LPSCTL(1);
        }
        if (nested) ENDNAM();
        primitive();
        ENDNAM();
      }
      if (one_in(6)) primitive();  // outside every group
    });
    if (one_in(10)) VISPIC(id, 0);
    if (one_in(10)) LPSPIC(id, 0);
  };
  const auto hits = [&](float x, float y, float a) {
    std::vector<Hit> found;
    for (Hit h = sample(x, y, a); h != kNone && found.size() < 500; h = next()) found.push_back(h);
    return found;
  };
  int found = 0;
  const auto compare = [&](const char* stage) {
    SCOPED_TRACE(stage);
    for (int k = 0; k < 200; ++k) {
      const float x = uniform(-0.05F, 1.05F), y = uniform(-0.05F, 1.05F), a = uniform(0.001F, 0.08F);
      set_plain_hit_search(true);
      const std::vector<Hit> plain = hits(x, y, a);
      set_plain_hit_search(false);
      EXPECT_EQ(hits(x, y, a), plain) << "at " << x << ", " << y << " aperture " << a;
      found += plain.empty() ? 0 : 1;
      recording().requests.clear();
    }
  };
  for (int id = 1; id <= 300; ++id) draw(id);
  compare("as drawn");
  for (int id = 1; id <= 300; id += 7) DELPIC(id);
  for (int id = 2; id <= 300; id += 11) {
    StoredRecord r;
    if (!find_segment(current_slot(), id, r)) continue;
    select_display_picture(r);
    testkit::send_order({order_csv(6, 0, 3), 0, word_of(uniform(-0.3F, 0.3F)), word_of(uniform(-0.3F, 0.3F))});
  }
  for (int id = 3; id <= 300; id += 13) VISPIC(id, id % 2);
  for (int id = 4; id <= 300; id += 17) PRIPIC(id, static_cast<int>(random() % 6));
  for (int id = 301; id <= 360; ++id) draw(id);
  compare("after changes");
  EXPECT_GT(found, 100);  // the searches do find pictures
  EXPECT_TRUE(seen_codes().empty());
}

}  // namespace
}  // namespace korval
