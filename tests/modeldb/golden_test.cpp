// The model file's words after a few steps, worked out by hand from the file
// format and read straight from the file's bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "modeldb/togrim.h"
#include "support/files.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

using namespace korval;

namespace {

constexpr int kUnit = 12;
constexpr int kOwner = 77;

class InstanceGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    testkit::start_messages(40, 40);
    reset_togrim();
    TOGRIM(4, 4, 4, 4, 4, 8);
    int iostat = -1;
    OPNDAF(kUnit, dir_.prefix(), "MODEL", ".MOD", "NEW", kRecordWords, iostat);
    ASSERT_EQ(iostat, 0);
    int status = -99;
    NITFIL(kUnit, -1, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(NEWDIR(kUnit, -1, kOwner, status), 1);
    int owner = 0, previous = 0, next = 0;
    CURDIR(kUnit, -1, 1, owner, previous, next, status);
    ASSERT_EQ(status, 0);
  }
  void TearDown() override {
    int iostat = 0;
    CLSUNI(kUnit, iostat);
    reset_togrim();
    testkit::reset_base();
  }

  // The file's records as little-endian words; each record's word k at index k.
  std::vector<std::vector<std::int32_t>> records() {
    std::string bytes = testkit::slurp(dir_.file("MODEL.MOD"));
    EXPECT_EQ(bytes.size() % kRecordBytes, 0u);
    std::vector<std::vector<std::int32_t>> out;
    for (std::size_t r = 0; r < bytes.size() / kRecordBytes; ++r) {
      std::vector<std::int32_t> w(kRecordWords + 1, 0);
      for (int k = 1; k <= kRecordWords; ++k) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + r * kRecordBytes + 4 * (k - 1);
        w[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
      }
      out.push_back(w);
    }
    return out;
  }

  testkit::TempDir dir_{"golden"};
};

// Compares a record with the words given (word number -> value), every other word zero.
void expect_record(const std::vector<std::int32_t>& got, const std::map<int, std::int32_t>& words) {
  for (int k = 1; k <= kRecordWords; ++k) {
    auto it = words.find(k);
    EXPECT_EQ(got[static_cast<std::size_t>(k)], it == words.end() ? 0 : it->second) << "word " << k;
  }
}

TEST_F(InstanceGolden, OneKeyedInstance) {
  // Length word, pointer word and one key: attribute 1 + 2 + 16; header 3 words behind the size.
  int status = -99;
  NEWTYP(10, 1, true, true, false, false, 1, false, status);
  ASSERT_EQ(status, 0);
  int p = NEWDAT(10, 2, status);  // a block of 2 + 3 + 1 = 6 words
  ASSERT_EQ(status, 0);
  ASSERT_EQ(p, 6);
  int address = 0, length = 0;
  BUFDAT(10, p, address, length);
  PUINVA(address, 1, length, 4242);
  SAVFIL();

  auto r = records();
  ASSERT_EQ(r.size(), 3u);
  // The directory: the header, the type's entry at words 12-20 behind which the slot area moved
  // by 9 words, and its two slots: key list 1 first (record 2), then the data (record 3).
  expect_record(r[0], {{1, -1},
                       {2, 21},
                       {3, 21},
                       {4, 22},
                       {5, 1},
                       {6, 1},
                       {7, 8203},
                       {8, kOwner},
                       {9, 3},
                       {10, 1},
                       {11, 21},
                       {12, 10},
                       {13, 19},
                       {14, 1},   // created
                       {16, 0},   // deleted
                       {18, 11},  // high-water mark: the instance's last word
                       {20, 23},  // one past the type's last slot
                       {21, 2},
                       {22, 3}});
  // The key list: entry 1 is (key 1, pointer 6).
  expect_record(r[1], {{1, 1}, {2, 6}});
  // The data: the dummy (size 5, empty instance list, no free chain, last block 6), then the
  // instance: size, length word, pointer word, key, data words 0 and 1.
  expect_record(r[2], {{1, 5}, {2, 1}, {3, 1}, {4, -1}, {5, 6}, {6, 6}, {7, 2}, {8, 6}, {9, 1}, {11, 4242}});
}

TEST_F(InstanceGolden, ABlockThatWouldCrossARecordStartsTheNextOne) {
  // A length word only: a block of n words takes n + 2.
  int status = -99;
  NEWTYP(20, 1, true, false, false, false, 0, false, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(NEWDAT(20, 16000, status), 6);     // words 6 to 16,007
  EXPECT_EQ(NEWDAT(20, 1000, status), 16385);  // 1,002 words do not fit behind 16,007
  SAVFIL();

  auto r = records();
  ASSERT_EQ(r.size(), 3u);
  expect_record(r[0], {{1, -1},
                       {2, 21},
                       {3, 21},
                       {4, 22},
                       {5, 1},
                       {6, 1},
                       {7, 8203},
                       {8, kOwner},
                       {9, 3},
                       {10, 1},
                       {11, 21},
                       {12, 20},
                       {13, 1},
                       {14, 2},
                       {18, 16385 + 1002 - 1},
                       {20, 23},
                       {21, 2},
                       {22, 3}});
  // The first block grew from 16,002 words to reach the end of its record.
  expect_record(r[1], {{1, 5}, {2, 1}, {3, 1}, {4, -1}, {5, 16385}, {6, 16384 - 5}, {7, 16000}});
  expect_record(r[2], {{1, 1002}, {2, 1000}});
}

}  // namespace
