// Picking: the kind registry, the pick tables and the filter, the pickable groups and pictures, and
// the two-point input of ZOOM.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/core/segstore.h"
#include "picture/picture.h"
#include "tests/picture/fixture.h"

namespace korval {
namespace {

using testkit::PictureTest;
using testkit::recording;

class Picks : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    start();
  }
};

TEST_F(Picks, KindsAreRegisteredOnlyWhileTheWindowIsTheInputSource) {
  PCKREG(10, "NODE", 8, 1);
  EXPECT_EQ(pick_kind_position(10), 0);
  EXPECT_EQ(PCKVAL(10, 5), 0);  // input off
  force_window_input(true);
  EXPECT_EQ(PCKVAL(10, 5), 0);  // nothing registered
  PCKREG(10, "NODE", 8, 1);
  PCKREG(20, "SET", 5, 1);
  PCKREG(10, "NODES", 9, 1);  // again: replaced in place
  EXPECT_EQ(pick_kind_position(10), 1);
  EXPECT_EQ(pick_kind_position(20), 2);
  EXPECT_EQ(PCKVAL(20, 7), 2);
  EXPECT_EQ(PCKVAL(30, 7), 3);  // not registered: count + 1
}

TEST_F(Picks, PickTablesCountEachItemOnce) {
  PCKDEF("SET", 1, 2);
  PCKDEF("NODES", 0, 0);
  PCKADD("SET", "PLATE");
  PCKADD("SET", "PLATE");
  PCKADD("SET", "STIFFENER-1");  // its first 8 characters
  EXPECT_EQ(pick_table_count("SET"), 2);
  EXPECT_TRUE(pick_table_holds("SET", "STIFFENE"));
  EXPECT_FALSE(pick_table_holds("NODES", "PLATE"));
  PCKADD("OTHER", "PLATE");  // never defined: nothing
  EXPECT_EQ(pick_table_count("OTHER"), -1);
  PCKDEL("SET", "PLATE");
  EXPECT_EQ(pick_table_count("SET"), 1);
  EXPECT_FALSE(pick_table_holds("SET", "PLATE"));
  PCKCLR("SET");
  EXPECT_EQ(pick_table_count("SET"), 0);
  // Defining a name again starts its table afresh; a third name finds no room.
  PCKADD("NODES", "N1");
  PCKDEF("NODES", 0, 0);
  EXPECT_EQ(pick_table_count("NODES"), 0);
  PCKDEF("THIRD", 0, 0);
  EXPECT_EQ(pick_table_count("THIRD"), -1);
  EXPECT_EQ(pick_table_count("SET"), 0);
}

TEST_F(Picks, TheFilterAndTheKeeperHoldWhatTheyAreGiven) {
  std::string table, item;
  EXPECT_FALSE(pick_filter(table, item));
  PCKFLT(true, "SET", "PLATE");
  EXPECT_TRUE(pick_filter(table, item));
  EXPECT_EQ(table, "SET     ");
  EXPECT_EQ(item, "PLATE   ");
  PCKFLT(false, "SET", "PLATE");
  EXPECT_FALSE(pick_filter(table, item));
  EXPECT_EQ(table, std::string(8, ' '));
  int value = 42;
  PCKKEP(1, value);
  value = 0;
  PCKKEP(2, value);
  EXPECT_EQ(value, 42);
}

TEST_F(Picks, PictureKindsHaveTheirSegmentsAndOthersCountFromAHundred) {
  answer(0, 0, 16);
  open_device(90);
  const std::array<int, 9> segments = {3, 2, 5, 6, 7, 8, 9, 10, 11};
  for (int kind = 1; kind <= 9; ++kind) EXPECT_EQ(segment_of_kind(kind), segments[static_cast<std::size_t>(kind - 1)]);
  EXPECT_EQ(segment_of_kind(0), 100);
  EXPECT_EQ(segment_of_kind(12), 101);
  PICCLR();
  EXPECT_EQ(segment_of_kind(0), 100);
}

TEST_F(Picks, NamedGroupsNeedAKindThatOpensThem) {
  force_window_input(true);
  PCKREG(10, "NODE", 8, 1);
  PCKREG(20, "LABEL", 8, 0);
  answer(0, 0, 16);
  open_device(90);
  BGNPIC(1);
  recording().requests.clear();
  const std::array<int, 3> data = {1, 2, 3};
  PBNAMN(10, "N17", data, 1);
  PENAMN();
  PBNAMN(99, "N18", data, 1);  // not registered: group 3999
  PENAMN();
  // The names opened: the kind's registry position and the running item count, 3999 for a kind
  // not registered.
  std::vector<int> names;
  for (const auto& order : testkit::recorded_orders())
    if (order_class_of(order[0]) == kPickNameOrder && (order[0] >> 4) != 0) names.push_back(order[0] >> 4);
  EXPECT_EQ(names, (std::vector<int>{1, 1, 3999, 2}));
  EXPECT_EXIT(PBNAMN(20, "L1", data, 1), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: PBNAMN");
}

TEST_F(Picks, WithoutRoomInTheSegmentBufferPicturesAreOrdinaryAndTheUserIsToldOnce) {
  force_window_input(true);  // pictures are pickable only while the window is the input
  answer(0, 0, 16);  // class 0: interactive
  open_device(90);
  for (int k = 0; k < 2; ++k) {
    PSGBEG(0, k, 1, 8, {});
    PSGEND();
  }
  int told = 0;
  for (const std::string& line : testkit::issued_lines())
    told += line.find("Not sufficient memory for graphic interaction") != std::string::npos ? 1 : 0;
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(was_issued("with this display"));
}

TEST_F(Picks, WithRoomAPickablePictureIsRecordedAndReplayed) {
  answer(0, 0, 16);
  open_device(90);
  std::int32_t buffer = 0;
  ALOBUF(4000, 0, 0, buffer);
  recording().requests.clear();
  PSGBEG(4, 1, 1, 8, {});
  const float k = 0.1F;
  LINE(k, k, 0);
  LINE(2 * k, k, 1);
  PSGEND();
  // The line reaches the device once, in the replayed copy of segment 6 after the recording.
  EXPECT_EQ(testkit::seen_codes(), std::vector<int>{});
  EXPECT_FALSE(was_issued("Not sufficient memory"));
  int draws = 0;
  for (const testkit::Segment& s : segments()) draws += std::abs(s.x1 - 2 * k) < 1e-6F ? 1 : 0;
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(device_slots()[0].number, 90);
  EXPECT_EQ(device_slots()[0].state, 3);
}

// A buffer that takes further areas has room while its areas are full: every pickable picture is
// stored as one, with nothing said.
TEST_F(Picks, ABufferThatGrowsKeepsRoomForPickablePictures) {
  force_window_input(true);
  answer(0, 0, 16);
  recording().script.features = {4, 32, 1};  // redrawn from the display file: the copies are kept
  open_device(90);
  std::int32_t buffer = 0;
  ALOBUF(600, 600, 0, buffer);
  constexpr int kPictures = 100;
  for (int k = 0; k < kPictures; ++k) {
    PSGBEG(0, k, k == 0 ? 1 : 0, 8, {});
    LINE(0.1F, 0.01F * static_cast<float>(k), 0);
    LINE(0.2F, 0.01F * static_cast<float>(k), 1);
    PSGEND();
  }
  int stored = 0;
  StoredRecord record;
  for (int id = 100; id < 100 + kPictures; ++id) stored += find_segment(current_slot(), id, record) ? 1 : 0;
  EXPECT_EQ(stored, kPictures);
  std::array<int, 4> figures{};
  DATBUF(4, figures);
  EXPECT_GT(figures[3], 1);  // areas
  EXPECT_FALSE(was_issued("Not sufficient memory"));
  EXPECT_EQ(testkit::seen_codes(), std::vector<int>{});
}

// ---- TWOPNT

// The coordinates the typed input gives, and the retries asked.
std::deque<float> typed;
int retries = 0;
std::vector<std::string> logged;

void read_real(float& value, float, std::string_view) {
  value = typed.empty() ? 0.0F : typed.front();
  if (!typed.empty()) typed.pop_front();
}
int retry(int) {
  ++retries;
  return 0;
}
void log_word(std::string_view text) {
  logged.emplace_back(text);
}

class TwoPoints : public Picks {
 protected:
  void SetUp() override {
    Picks::SetUp();
    typed.clear();
    retries = 0;
    logged.clear();
    PictureInput input;
    input.read_real = read_real;
    input.retry = retry;
    input.log_word = log_word;
    set_picture_input(input);
  }
};

TEST_F(TwoPoints, WithoutAnOpenDeviceNothingIsRead) {
  int status = 0;
  TWOPNT(1, status);
  EXPECT_EQ(status, -4);
  EXPECT_TRUE(was_issued("PLEASE DISPLAY FIRST."));
}

TEST_F(TwoPoints, StatusesAndRetriesOfTypedPositions) {
  // Two views: view 2 from (0.001, 0.001) to (0.5, 0.5), view 3 from (0.5, 0.001) to (0.999, 0.5).
  struct Case {
    std::array<float, 4> positions;
    int status;
    const char* message;
    int retries;
  };
  const Case cases[] = {
      {{0.6F, 0.1F, 0.8F, 0.3F}, 0, nullptr, 0},
      {{0.6F, 0.1F, 0.8F, 0.9F}, -1, "CROSS-HAIR INDICATED POINT OUTSIDE CURRENT VIEWPORT", 1},
      {{0.1F, 0.1F, 0.8F, 0.3F}, -2, "BOTH HAIR-CROSS INDICATED POINTS MUST", 1},
      {{0.6F, 0.1F, 0.6F, 0.1F}, -3, "DEGENERATE TO ONE POINT", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    SetUp();
    draw_views(2);
    float f1 = 0, f2 = 0;
    GVWSCL(1, f1);
    GVWSCL(2, f2);
    typed.assign(c.positions.begin(), c.positions.end());
    int status = 9;
    TWOPNT(1, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(retries, c.retries);
    EXPECT_TRUE(c.message == nullptr || was_issued(c.message));
    EXPECT_EQ(GETZOM(), c.status == 0);
    if (c.status == 0) {
      // A square of side 0.2 in view 3 (0.499 wide): views 1, 3 and 7 zoom by 0.499 / 0.2, view 2 not.
      float g1 = 0, g2 = 0, g3 = 0;
      GVWSCL(1, g1);
      GVWSCL(2, g2);
      GVWSCL(3, g3);
      EXPECT_FLOAT_EQ(g1, f1 * 0.499F / 0.2F);
      EXPECT_FLOAT_EQ(g3, f2 * 0.499F / 0.2F);  // view 3 started with view 2's factor
      EXPECT_EQ(g2, f2);
      EXPECT_FALSE(GVWFIT(3));
    }
  }
}

// The recording driver's locator: the positions it answers, one per wait.
std::deque<std::array<float, 2>> located;

void answer_locator(const testkit::DriverRequest& q) {
  if (q.code != kControlRequest || q.letter != kEchoLetter || located.empty()) return;
  recording().script.fired = 1;
  recording().script.reals = {located.front()[0], located.front()[1]};
  located.pop_front();
}

TEST_F(TwoPoints, TheCrossHairGivesThePositionsInTheWindow) {
  struct Case {
    int mode;
    std::array<float, 4> positions;
    int status;
    int retries;
    std::size_t logged;
  };
  const Case cases[] = {
      {3, {0.6F, 0.1F, 0.8F, 0.3F}, 0, 0, 0},
      {1, {0.6F, 0.1F, 0.8F, 0.3F}, 0, 0, 4},  // typed modes log the four coordinates
      {4, {0.6F, 0.1F, 0.6F, 0.1F}, -3, 0, 0},  // the window reader's modes never retry
      {3, {0.6F, 0.1F, 0.8F, 0.9F}, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SetUp();
    draw_views(2);
    force_window_input(true);
    located = {{c.positions[0], c.positions[1]}, {c.positions[2], c.positions[3]}};
    recording().script.hook = answer_locator;
    recording().script.fired = 1;
    int status = 9;
    TWOPNT(c.mode, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(retries, c.retries);
    EXPECT_TRUE(typed.empty());
    ASSERT_EQ(logged.size(), c.logged);
    if (c.logged == 4) {
      EXPECT_EQ(logged[0].size(), 24U);
      EXPECT_FLOAT_EQ(std::stof(logged[3]), 0.3F);
    }
  }
}

}  // namespace
}  // namespace korval
