// Graphic input through the recording driver: the wait for input, samples of
// locators, buttons and hit tools, the tool checks, picks resolved in the
// display file of a device of storage class 4 (a point, then the next hits;
// a hit polygon), the escapes of the echo and text tools, and background
// drawing.
#include "graphics/core/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/segstore.h"
#include "graphics/core/transform.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using testkit::golden_stream;
using testkit::recorded_letters;
using testkit::recorded_lines;
using testkit::named;
using testkit::recording;
using testkit::segment;
using testkit::seen_codes;
using Ids = std::vector<int>;

constexpr int kLocator = 201;

class Input : public testkit::GraphicsCore {
 public:
  void SetUp() override {
    GraphicsCore::SetUp();
    start(0);
  }
  // The library afresh with the recording driver as device 83 of storage class; on class 4 with
  // segment buffers and pictures retained.
  void start(int storage) {
    restart();
    if (storage == 4) {
      open_display_device(0, 1, 4000);
      return;
    }
    recording().script.features = {storage, 0, 1};
    open_recorder(kRecType, kRecCode);
  }
  // A stored, pickable picture with a priority.
  static void picture(int identifier, int priority, const std::function<void()>& body) {
    BGNPIC(identifier);
    body();
    ENDPIC();
    LPSPIC(identifier, 1);
    PRIPIC(identifier, priority);
  }
  // SMPHIT of the locator with the driver answering the position and the aperture.
  static Ids smphit(float x, float y, float aperture, int count = 10) {
    recording().script.reals = {x, y, aperture, aperture};
    std::vector<int> ids(10);
    int number = -5;
    SMPHIT(kLocator, count, ids, number);
    ids.resize(static_cast<std::size_t>(std::max(number, 0)));
    return ids;
  }
  // NXTHIT; {-1} when there is no further hit.
  static Ids nxthit() {
    std::vector<int> ids(10);
    int number = -5;
    NXTHIT(10, ids, number);
    if (number < 0) return {number};
    ids.resize(static_cast<std::size_t>(number));
    return ids;
  }
};

// The wait's stream: the redraw first in update mode 1, 'F' with the tools in the driver's form,
// the fired tool's data with 'H', then 'C'.
TEST_F(Input, TheWaitsStream) {
  picture_state().update_mode = 1;
  recording().script.fired = 2;
  recording().script.items = {65, 1, 0, 0};
  recording().script.reals = {0.25F, 0.75F, 0.0F, 0.0F};
  recording().script.reply = 3;
  std::vector<int> integers(4);
  std::vector<float> reals(4);
  const std::vector<int> tools = {kRecCode * 1024 + kLocator, 211, 3, -1, 401};
  EXPECT_EQ(INWAIT(tools, 2.5F, integers, reals), 2);
  EXPECT_EQ(recorded_lines(), golden_stream("inwait.txt"));
  EXPECT_EQ(integers, (std::vector<int>{65, 1, 0, 0}));
  EXPECT_EQ(reals, (std::vector<float>{0.25F, 0.75F, 0.0F, 0.0F}));
  EXPECT_EQ(READWI(), 3);
  EXPECT_TRUE(seen_codes().empty());
}

// The edge cases of input and the wait's answers, one table: what the driver answers, the call, the
// errors, the letters sent and the result.
TEST_F(Input, EdgeCases) {
  struct Case {
    const char* what;
    std::function<void()> script;
    std::function<int()> call;
    std::vector<int> codes;
    std::string letters;
    int result;
  };
  const auto wait = [](std::vector<int> tools) {
    std::vector<int> integers(2);
    std::vector<float> reals(2);
    return INWAIT(tools, -1.0F, integers, reals);
  };
  const std::vector<Case> cases = {
      {"REQLOC on a tool enabled for event input",
       [] { set_event_tools(std::vector<int>{kLocator}); },
       [] {
         float x = 7, y = 7;
         REQLOC(kLocator, x, y);
         return static_cast<int>(x);
       },
       {443}, "", 7},
      {"an empty list", [] {}, [&] { return wait({-1, kLocator}); }, {403}, "", -1},
      {"a time-out", [] { recording().script.fired = -1; }, [&] { return wait({kLocator, -1}); }, {}, "F", 0},
      {"no tool fired: a quiet 0", [] { recording().script.fired = 0; }, [&] { return wait({kLocator, -1}); }, {},
       "F", 0},
      {"an answer outside the list", [] { recording().script.fired = 3; },
       [&] { return wait({kLocator, 211, -1}); }, {193}, "F", -1},
      {"21 tools: the list is cut at 20", [] { recording().script.fired = 20; },
       [&] { return wait(std::vector<int>(21, kLocator)); }, {421}, "FHC", 20},
      {"SMPHIT with count 3 of five pictures",
       [] { recording().script.items = {31, 32, 33, 34, 35}; },
       [] {
         std::vector<int> ids(10);
         int number = 0;
         SMPHIT(kLocator, 3, ids, number);
         EXPECT_EQ(ids, (std::vector<int>{31, 32, 33, 0, 0, 0, 0, 0, 0, 0}));
         return number;
       },
       {}, "ICHC", 3},
      {"REQLOC takes locators 201 and 211 and the class 400-499",
       [] {
         recording().script.fired = 1;
         recording().script.reals = {0.5F, 0.25F};
       },
       [] {
         float x = 0, y = 0;
         REQLOC(211, x, y);
         REQLOC(455, x, y);
         REQLOC(150, x, y);  // neither: error 113
         return static_cast<int>(x * 100 + y * 10);
       },
       {113}, "FHCFHC", 52},
      {"SMPHIT takes the hit-polygon tool 3, SMPLOC no hit tool",
       [] {},
       [] {
         std::vector<int> ids(10);
         int number = 0;
         SMPHIT(3, 1, ids, number);
         float x = 0, y = 0;
         SMPLOC(250, x, y);
         return number;
       },
       {113}, "ICHC", 0},
      {"mode 2: a tool not enabled for event input",
       [] {},
       [] { return TOOLCHK(kSmphitRoutine, kLocator, kHitTools, kEventMode) ? 1 : 0; }, {453}, "", 0},
      {"ECHTOL: any tool 2-999, no event check",
       [] { set_event_tools(std::vector<int>{kLocator}); },
       [] {
         ECHTOL(kLocator, std::vector<int>{7}, 1, std::vector<float>{0.5F}, 1);
         ECHTOL(1, {}, 0, {}, 0);
         return 0;
       },
       {113}, "IC", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(0);
    c.script();
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(seen_codes(), c.codes);
    EXPECT_EQ(recorded_letters(), c.letters);
  }
}

// A list cut at 20 tools gives the driver the first 20 only.
TEST_F(Input, TheWaitListsTwentyToolsAtMost) {
  std::vector<int> tools(25);
  for (int k = 0; k < 25; ++k) tools[static_cast<std::size_t>(k)] = 101 + k;
  std::vector<int> integers;
  std::vector<float> reals;
  INWAIT(tools, 0.0F, integers, reals);
  const testkit::DriverRequest& f = recording().requests.front();
  EXPECT_EQ(f.letter, 'F');
  EXPECT_EQ(f.params[0], 20);
  ASSERT_EQ(f.items.size(), 20U);
  EXPECT_EQ(f.items.front(), 256 + 1);
  EXPECT_EQ(f.items.back(), 256 + 20);
  EXPECT_EQ(seen_codes(), (std::vector<int>{421}));
}

// A tool word's device code makes that device current for the call; without one the input device
// is used when set; the previous device is current again afterwards.
TEST_F(Input, ToolsWorkOnTheirDevice) {
  set_driver(kRecType2, testkit::record_driver);
  NITDEV(kRecCode2);
  recording().requests.clear();
  recording().script.fired = 1;
  recording().script.reals = {0.5F, 0.25F};
  recording().script.items = {1, 4};
  float x = 0, y = 0;
  REQLOC(kRecCode * 1024 + kLocator, x, y);
  EXPECT_EQ(x, 0.5F);
  EXPECT_EQ(y, 0.25F);
  SMPLOC(kRecCode * 1024 + 211, x, y);
  set_input_device_code(kRecCode);
  int state = 0;
  SMPBUT(401, state);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(recorded_letters(), "FHCICHCICHC");
  for (const testkit::DriverRequest& q : recording().requests) EXPECT_EQ(q.type, kRecType);
  EXPECT_EQ(current_device_code(), kRecCode2);
  // A sample marks the sample as wanted ('I' with -2), then reads it.
  const testkit::DriverRequest& i = recording().requests[3];
  EXPECT_EQ(i.status, 2 * 256 + 11);
  EXPECT_EQ(i.items, (std::vector<std::int32_t>{-2}));
  EXPECT_EQ(recording().requests[5].params[2], 2);  // 'H' asks for two reals
  EXPECT_TRUE(seen_codes().empty());
}

// A device that resolves hits itself answers the hit record; one that answers -1 leaves it to the
// display file, which finds nothing on a device it does not serve.
TEST_F(Input, HitsFromTheDriver) {
  recording().script.items = {21, 5, 6};
  EXPECT_EQ(smphit(0.5F, 0.5F, 0.01F), (Ids{21, 5, 6}));
  recording().script.items = {-1, 5};
  EXPECT_EQ(smphit(0.5F, 0.5F, 0.01F), Ids{});
  EXPECT_EQ(nxthit(), (Ids{-1}));
}

// A pick end to end on a device redrawn from the display file: the driver answers locator data, and
// the display file resolves the position whatever it answered; the hits come in priority order, the
// groups of one picture before the next picture, each with its pick path.
TEST_F(Input, APickEndToEnd) {
  start(4);
  picture(11, 3, [] { named(1, 0.4F, 0.5F, 0.6F, 0.5F); });
  picture(12, 7, [] {
    BGNNAM(2);
    named(20, 0.5F, 0.4F, 0.5F, 0.6F);
    ENDNAM();
    named(3, 0.45F, 0.45F, 0.55F, 0.55F);
  });
  picture(13, 5, [] { named(4, 0.1F, 0.1F, 0.2F, 0.2F); });
  BGNPIC(14);  // through the position, but not pick-sensitive
  named(5, 0.4F, 0.4F, 0.6F, 0.6F);
  ENDPIC();
  recording().script.items = {32 * 256 + 65, 1, 0, 0};
  recording().script.reply = 1;
  EXPECT_EQ(smphit(0.5F, 0.5F, 0.01F), (Ids{12, 2, 20}));
  EXPECT_EQ(nxthit(), (Ids{12, 3}));
  EXPECT_EQ(nxthit(), (Ids{11, 1}));
  EXPECT_EQ(nxthit(), (Ids{-1}));
  EXPECT_EQ(nxthit(), (Ids{-1}));
  EXPECT_EQ(smphit(0.5F, 0.5F, 0.01F, 2), (Ids{12, 2}));
  EXPECT_EQ(smphit(0.15F, 0.15F, 0.01F), (Ids{13, 4}));
  EXPECT_EQ(smphit(0.8F, 0.8F, 0.01F), Ids{});
  EXPECT_TRUE(seen_codes().empty());
}

// Hits on the input device: a tool word without a device code samples it, NXTHIT goes on with its
// search, and the current device stays current; without an input device NXTHIT asks the current
// device, whose display file has no search running.
TEST_F(Input, HitsOnTheInputDevice) {
  start(4);
  picture(1, 2, [] { named(1, 0.4F, 0.5F, 0.6F, 0.5F); });
  picture(2, 1, [] { named(2, 0.5F, 0.4F, 0.5F, 0.6F); });
  recording().script.features = {0, 0, 0};
  set_driver(kRecType2, testkit::record_driver);
  NITDEV(kRecCode2);
  set_input_device_code(kRecCode);
  EXPECT_EQ(smphit(0.5F, 0.5F, 0.01F), (Ids{1, 1}));
  EXPECT_EQ(current_device_code(), kRecCode2);
  EXPECT_EQ(nxthit(), (Ids{2, 2}));
  EXPECT_EQ(current_device_code(), kRecCode2);
  EXPECT_EQ(smphit(0.5F, 0.5F, 0.01F), (Ids{1, 1}));
  set_input_device_code(-1);
  EXPECT_EQ(nxthit(), (Ids{-1}));
  EXPECT_TRUE(seen_codes().empty());
}

// HITPOL of a circle of 10000 vertices around three of five pictures: the batches carry every
// vertex, and the polygon search (below -20: wholly inside) finds exactly the three, by priority.
// Picture 21 lies just inside the arc of the last vertices. A new polygon ends the running search.
TEST_F(Input, AHitPolygonAroundThreeOfFivePictures) {
  start(4);
  const auto at = [](double r, double degrees, double& x, double& y) {
    x = 0.5 + r * std::cos(degrees * std::numbers::pi / 180);
    y = 0.5 + r * std::sin(degrees * std::numbers::pi / 180);
  };
  const auto polar = [&](int name, double r1, double a1, double r2, double a2) {
    double x1, y1, x2, y2;
    at(r1, a1, x1, y1);
    at(r2, a2, x2, y2);
    named(name, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
  };
  picture(21, 1, [&] { polar(1, 0.29, 345, 0.289, 346); });
  picture(22, 2, [&] { polar(2, 0.5, 45, 0.55, 45); });
  picture(23, 3, [&] { polar(3, 0.2, 270, 0.21, 270); });
  picture(24, 4, [&] { polar(4, 0.4, 180, 0.35, 180); });
  picture(25, 5, [&] { polar(5, 0.25, 120, 0.26, 125); });
  constexpr int kVertices = 10000;
  std::vector<float> xs(kVertices), ys(kVertices);
  for (int k = 0; k < kVertices; ++k) {
    double x, y;
    at(0.3, 360.0 * k / kVertices, x, y);
    xs[static_cast<std::size_t>(k)] = static_cast<float>(x);
    ys[static_cast<std::size_t>(k)] = static_cast<float>(y);
  }
  recording().requests.clear();
  HITPOL(xs, ys, kVertices);
  // 173 batches: 172 of 58 vertices, the last of 24; each an 'I' for tool 3 and its 'C'.
  std::vector<const testkit::DriverRequest*> batches;
  for (const testkit::DriverRequest& q : recording().requests)
    if (q.letter == 'I') batches.push_back(&q);
  ASSERT_EQ(batches.size(), 173U);
  EXPECT_EQ(recorded_letters().size(), 346U);
  EXPECT_EQ(batches[1]->status, 3);
  EXPECT_EQ(batches[1]->params[0], 120);
  EXPECT_EQ(batches[1]->items[2], 59);
  EXPECT_EQ(batches[1]->items[3], -58);
  EXPECT_EQ(batches[1]->items[4], word_of(xs[58]));
  EXPECT_EQ(batches.back()->params[0], 52);
  EXPECT_EQ(batches.back()->items[2], 9977);
  EXPECT_EQ(batches.back()->items[3], 24);
  EXPECT_EQ(batches.back()->items[51], word_of(ys[9999]));

  Ids found;
  for (Ids h = smphit(0.5F, 0.5F, -25.0F); !h.empty() && h[0] > 0; h = nxthit()) found.push_back(h[0]);
  EXPECT_EQ(found, (Ids{25, 23, 21}));

  EXPECT_EQ(smphit(0.5F, 0.5F, -25.0F), (Ids{25, 5}));
  HITPOL(xs, ys, 3);
  EXPECT_EQ(nxthit(), (Ids{-1}));
  EXPECT_TRUE(seen_codes().empty());
  HITPOL(xs, ys, 2);  // fewer than three points: error 113 for argument 4
  EXPECT_EQ(testkit::recording_exit().seen.back()[callstate::kArgument], 4);
}

// A segment wholly inside a polygon is inside even where a vertex lies on the segment's line beyond
// its end, with an edge from that vertex passing over it; one that touches an edge is not.
TEST_F(Input, AVertexInLineWithASegmentDoesNotCutIt) {
  start(4);
  picture(31, 1, [&] { named(1, 0.4F, 0.5F, 0.5F, 0.5F); });
  picture(32, 2, [&] { named(2, 0.4F, 0.5F, 0.6F, 0.5F); });  // ends on the vertex
  const std::vector<float> xs = {0.1F, 0.9F, 0.6F, 0.35F, 0.1F};
  const std::vector<float> ys = {0.1F, 0.1F, 0.5F, 0.55F, 0.9F};
  HITPOL(xs, ys, 5);
  Ids found;
  for (Ids h = smphit(0.5F, 0.5F, -25.0F); !h.empty() && h[0] > 0; h = nxthit()) found.push_back(h[0]);
  EXPECT_EQ(found, (Ids{31}));
}

// The text tools and the reply word.
TEST_F(Input, TextToolsAndTheReplyWord) {
  recording().script.items = {72, 73};
  recording().script.reals = {0.125F};
  recording().script.reply = 4;
  std::vector<int> integers(2);
  std::vector<float> reals(1);
  REATOL(301, integers, 2, reals, 1);
  EXPECT_EQ(integers, (std::vector<int>{72, 73}));
  EXPECT_EQ(reals, (std::vector<float>{0.125F}));
  EXPECT_EQ(READWI(), 4);
  EXPECT_EQ(recorded_letters(), "HC");
  set_event_tools(std::vector<int>{301});
  REATOL(301, integers, 2, reals, 1);
  EXPECT_EQ(seen_codes(), (std::vector<int>{443}));
}

// Background drawing: without a background device error 142; otherwise the background device's
// driver gets the full-surface viewport, the current device's pictures from the display file and
// the viewport in force again; the current device is the same afterwards.
TEST_F(Input, BackgroundDrawing) {
  start(4);
  BACDRW();
  EXPECT_EQ(seen_codes(), (std::vector<int>{142}));
  EXPECT_TRUE(recording().requests.empty());

  start(4);
  VPORT(std::array<float, 4>{0.0F, 0.5F, 0.0F, 0.5F});
  BGNPIC(1);
  segment(0.25F, 0.25F, 0.5F, 0.5F);
  ENDPIC();
  recording().script.features = {0, 0, 0};
  set_driver(kRecType2, testkit::record_driver);
  NITDEV(kRecCode2);
  SELDEV(kRecCode);
  picture_state().background_code = kRecCode2;
  recording().requests.clear();
  BACDRW();
  EXPECT_EQ(recorded_lines(), golden_stream("bacdrw.txt"));
  for (const testkit::DriverRequest& q : recording().requests) EXPECT_EQ(q.type, kRecType2);
  EXPECT_EQ(current_device_type(), kRecType);
  EXPECT_EQ(current_slot(), 1);
  EXPECT_FALSE(output_routing().keep_controls_out);
  EXPECT_TRUE(seen_codes().empty());
}

// With the buffer device as the background device, the current device's pictures are stored anew
// for it and the stored pictures are walked: 'D' to each picture's own device.
TEST_F(Input, BackgroundDrawingToTheBufferDevice) {
  start(4);
  picture(1, 2, [] { segment(0.1F, 0.1F, 0.2F, 0.2F); });
  picture(2, 1, [] { segment(0.3F, 0.3F, 0.4F, 0.4F); });
  NITDEV(0);
  SELDEV(kRecCode);
  picture_state().background_code = 0;
  recording().requests.clear();
  BACDRW();
  StoredRecord r;
  EXPECT_TRUE(find_segment(2, 1, r));
  EXPECT_TRUE(find_segment(2, 2, r));
  EXPECT_EQ(recorded_letters(), "DD");
  for (const testkit::DriverRequest& q : recording().requests) {
    EXPECT_EQ(q.type, kRecType);
    EXPECT_EQ(q.status, q.params[1] + 4 * (q.params[2] - 1));  // the record's byte address
  }
  EXPECT_EQ(current_device_code(), kRecCode);
  EXPECT_TRUE(seen_codes().empty());
}

}  // namespace
}  // namespace korval
