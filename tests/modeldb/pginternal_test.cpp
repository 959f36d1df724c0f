// Put/get internals: the status exit, the program feature switches and the
// coordinate key.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "support/messages.h"
#include "tests/modeldb/fsfixture.h"

using namespace korval;
using namespace korval::fstest;

namespace {

class PutGetInternals : public FileSystem {
 protected:
  void SetUp() override {
    FileSystem::SetUp();
    reset_harpen();
  }
};

TEST_F(PutGetInternals, StatusExitPassesOnlyDirectoryOverflowAndSuccess) {
  for (int status : {0, 1, 29, -12}) EXPECT_EQ(pg_status_exit(status, "NEWSEL"), status);
  for (int status : {-1, -9, -11, -13, -35, -41, -2000}) {
    SCOPED_TRACE(status);
    EXPECT_EXIT(pg_status_exit(status, "CURSEL"), ::testing::ExitedWithCode(1),
                "SYSTEM ERROR IN ROUTINE: CURSEL");
  }
  // The file system's message in the buffer goes with the stop.
  EXPECT_EXIT(
      {
        FILMSG(-9);
        MSGINT(77);
        pg_status_exit(-9, "NTPNOD");
      },
      ::testing::ExitedWithCode(1),
      "SYSTEM ERROR IN ROUTINE: NTPNOD.*\n.*DATA-TYPE      77 DOES NOT EXIST\\.");
}

// Each program sets exactly its words and word 6; the words of the program before are cleared.
TEST_F(PutGetInternals, SwitchesPerProgram) {
  struct Case {
    const char* name;
    std::set<int> words;
  } cases[] = {
      {"FOSKI", {1, 2, 3, 4, 5, 6}},
      {"QZ5820", {1, 3, 6}},
      {"GANDOR", {1, 2, 3, 6, 7}},
      {"QZ5842", {2, 3, 6, 8}},
      {"BIRNAKELT", {3, 6}},
      {"WOLKENTA            ", {2, 3, 6, 8}},
      {"QZ5820              ", {1, 3, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SPGSWT(c.name);
    for (int word = 1; word <= 8; ++word)
      EXPECT_EQ(program_switch(word), c.words.contains(word) ? -1 : 0) << word;
  }
}

TEST_F(PutGetInternals, UnknownProgramStops) {
  for (const char* name : {"QZ582", "qz5820", " QZ5820", "FOSKIX", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EXIT(SPGSWT(name), ::testing::ExitedWithCode(1),
                std::string("SYSTEM ERROR IN ROUTINE: SPGSWT.*\n.*UNKNOWN PROGRAM = ?") + name);
  }
  EXPECT_EXIT(program_switch(9), ::testing::ExitedWithCode(1), "ILLEGAL VALUE OF IWORD  = +9");
}

// With tolerance t = 0.5 the reference point is (15.7, 0, 0); points are placed at distance d
// from it along y.
TEST_F(PutGetInternals, CoordinateKeyCoversTheNeighbouringBuckets) {
  constexpr float t = 0.5f;
  auto key_of = [](float y, float tolerance) {
    std::array<float, 3> p{31.4f * tolerance, y, 0.0f};
    std::array<int, 3> k{};
    XYZKEY(p, tolerance, k[0], k[1], k[2]);
    return k;
  };
  struct Case {
    float y;
    std::array<int, 3> keys;  // low, key, high
  } cases[] = {
      {2.5f, {4, 5, 6}},  // d / t exactly 5: on the border of buckets 4 and 5
      {2.3f, {3, 4, 5}}, {2.7f, {4, 5, 6}}, {0.2f, {0, 0, 1}},  // no bucket below 0
      {0.7f, {0, 1, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(key_of(c.y, t), c.keys) << c.y;
  // Every point within t of the border point lies in a bucket that the border point's search
  // covers, and the other way round.
  std::array<int, 3> border = key_of(2.5f, t);
  for (float y : {2.0f, 2.01f, 2.49f, 2.51f, 2.99f, 3.0f}) {
    std::array<int, 3> near = key_of(y, t);
    EXPECT_TRUE(border[0] <= near[1] && near[1] <= border[2]) << y;
    EXPECT_TRUE(near[0] <= border[1] && border[1] <= near[2]) << y;
  }
  // Distance in all three axes.
  std::array<float, 3> p{31.4f * t + 0.3f, 0.4f, 1.2f};  // d = 1.3
  std::array<int, 3> k{};
  XYZKEY(p, t, k[0], k[1], k[2]);
  EXPECT_EQ(k, (std::array<int, 3>{1, 2, 3}));
  // No tolerance: exact matching, a single bucket per distance, so equal points share it and other
  // distances do not; a quotient beyond the integer range: the outermost bucket.
  std::array<int, 3> exact = key_of(7.0f, 0.0f);
  EXPECT_TRUE(exact[0] == exact[1] && exact[1] == exact[2]);
  EXPECT_EQ(key_of(7.0f, 0.0f), exact);
  EXPECT_NE(key_of(7.0001f, 0.0f)[1], exact[1]);
  EXPECT_LT(key_of(6.0f, 0.0f)[1], exact[1]);
  EXPECT_EQ(key_of(7.0f, -0.5f), (std::array<int, 3>{0, 0, 0}));
  std::array<float, 3> far{1e30f, 0.0f, 0.0f};
  XYZKEY(far, 1e-6f, k[0], k[1], k[2]);
  EXPECT_EQ(k[1], INT_MAX - 1);
  EXPECT_TRUE(k[0] <= k[1] && k[1] <= k[2]);
}

// The key alone is XYZKEY's key for every kind of tolerance and point: ordinary, exact, none,
// unbounded, out of the integer range and not a number.
TEST_F(PutGetInternals, BucketAloneIsTheCoordinateKey) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::array<float, 3>> points = {
      {0.0f, 0.0f, 0.0f}, {15.7f, 2.5f, 0.0f}, {-3.0f, 4.0f, -12.0f}, {1e30f, 0.0f, 0.0f},
      {-1e30f, 1e30f, 1e30f}, {1e-30f, 0.0f, 0.0f}, {inf, 0.0f, 0.0f}, {nan, 1.0f, 1.0f}, {0.1f, 0.2f, 0.3f},
  };
  for (float t : {0.5f, 0.1f, 1e-6f, 1e-38f, 1e30f, 0.0f, -0.5f, inf, nan}) {
    for (const auto& p : points) {
      int low = 0, key = 0, high = 0;
      XYZKEY(p, t, low, key, high);
      EXPECT_EQ(xyz_bucket(p, t), key) << t << " " << p[0] << " " << p[1] << " " << p[2];
    }
  }
  EXPECT_EXIT(xyz_bucket(std::array<float, 2>{1.0f, 2.0f}, 0.5f), ::testing::ExitedWithCode(1),
              "ILLEGAL VALUE OF NPOINT");
}

}  // namespace
