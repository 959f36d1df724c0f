// The drivers' support routines that the core uses: dynamic memory, the file
// open, the clock's texts, and the system text items built on them.
#include "graphics/core/drvsupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/core/kolp.h"
#include "graphics/core/systxt.h"
#include "tests/testkit/reset.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

class DynamicMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    reset_kolp();
  }
  void TearDown() override { reset_kolp(); }
};

TEST_F(DynamicMemory, BlocksKeepTheirWordsApart) {
  std::int32_t a = 0, b = 0, none = -1;
  DynAlloc(40, a);
  DynAlloc(6, b);  // rounded up to two words
  DynAlloc(0, none);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(a % 4, 0);
  std::vector<std::int32_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, two = {-1, -2};
  EXPECT_TRUE(CopyDynWords(a, 1, ten.data(), 10, 1));
  EXPECT_TRUE(CopyDynWords(b, 1, two.data(), 2, 7));
  std::vector<std::int32_t> back(3);
  EXPECT_TRUE(CopyDynWords(a, 8, back.data(), 3, 0));
  EXPECT_EQ(back, (std::vector<std::int32_t>{8, 9, 10}));
  // From another base by word index, as the storage drivers address it.
  EXPECT_TRUE(CopyDynWords(a - 8, 3, back.data(), 1, 0));
  EXPECT_EQ(back[0], 1);
  EXPECT_TRUE(CopyDynWords(a, 1, back.data(), 0, 0));  // nothing to copy
  EXPECT_TRUE(CopyDynWords(b, 1, back.data(), 2, 0));
  EXPECT_EQ(back[1], -2);
  std::int32_t fresh = 0;
  DynAlloc(8, fresh);
  CopyDynWords(fresh, 1, back.data(), 2, 0);
  EXPECT_EQ(back[0], 0);  // a new block is cleared
}

// A transfer that does not lie inside one allocated block is error 194, fatal, and writes nothing.
TEST_F(DynamicMemory, BadTransfersStopWithError194) {
  struct Case {
    const char* what;
    int index;
    int count;
    int offset;  // added to the base address
    bool freed;
  };
  const Case cases[] = {{"past the end", 10, 2, 0, false},
                        {"before the start", 0, 1, 0, false},
                        {"off a word boundary", 1, 1, 2, false},
                        {"a freed block", 1, 1, 0, true},
                        {"no block at all", 1, 1, 0x100000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          std::int32_t a = 0;
          DynAlloc(40, a);
          if (c.freed) DynFree(a);
          std::int32_t words[2] = {};
          CopyDynWords(a + c.offset, c.index, words, c.count, 1);
        },
        ::testing::ExitedWithCode(1), "");
  }
}

// Words read in place are the block's own; a free is counted, and a block freed after it was used
// last is not read in place again (error 194, fatal); a prefetch outside every block does nothing.
TEST_F(DynamicMemory, WordsInPlaceFollowTheBlock) {
  std::int32_t a = 0;
  DynAlloc(40, a);
  std::vector<std::int32_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_TRUE(CopyDynWords(a, 1, ten.data(), 10, 1));
  const std::int32_t* words = DynWordsAt(a, 3, 8);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words[0], 3);
  EXPECT_EQ(words[7], 10);
  std::int32_t changed = -3;
  CopyDynWords(a, 3, &changed, 1, 1);
  EXPECT_EQ(words[0], -3);
  DynPrefetch(a, 1, 10);
  DynPrefetch(a + 0x100000, 1, 4);
  const std::uint64_t frees = dynamic_memory_frees();
  EXPECT_EXIT(
      {
        DynFree(a);
        if (dynamic_memory_frees() != frees + 1) std::exit(3);
        DynWordsAt(a, 3, 1);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        DynWordsAt(a, 10, 2);  // past the end
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(DynamicMemory, FreedAddressesAreNotHandedOutAgainAtOnce) {
  std::int32_t a = 0, b = 0;
  DynAlloc(16, a);
  DynFree(a);
  DynAlloc(16, b);
  EXPECT_NE(a, b);
  DynFree(12345);  // not a block: ignored
}

TEST(DrvOpenFile, OpensTheWholeName) {
  testkit::TempDir dir{"drvopen"};
  const std::string folder = dir.file(std::string(70, 'f'));
  std::filesystem::create_directory(folder);
  const std::string name = folder + "/output.file";
  ASSERT_GT(name.size(), 79u);
  std::vector<std::int32_t> words(name.begin(), name.end());
  testkit::spill(name, "old contents");
  const int fd = DrvOpenFile(words.data(), static_cast<int>(words.size()));
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(std::filesystem::file_size(name), 0u);  // truncated
  EXPECT_EQ(std::filesystem::status(name).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  words = {'x', 0, 'y'};
  EXPECT_EQ(DrvOpenFile(words.data(), 3), -1);
  EXPECT_EQ(DrvOpenFile(words.data(), 0), -1);
}

// The texts on the fixed clock of the test seam.
TEST(SystemTexts, ItemsOnTheFixedClock) {
  struct Case {
    const char* clock;
    int item;
    std::string text;
  };
  const Case cases[] = {
      {"2014-12-13 10:20:30", 1, "TAVEX(KOLP-F)"},
      {"2014-12-13 10:20:30", 2, "?"},
      {"2014-12-13 10:20:30", 3, "Sat Dec 13 2014"},
      {"2014-12-13 10:20:30", 4, "10:20:30"},
      {"2014-12-13 10:20:30", 5, "Sat Dec 13 10:20:30 2014"},
      {"2014-12-13 10:20:30", 6, "?"},
      {"2014-12-05 09:08:07", 3, "Fri Dec  5 2014"},
      {"2014-12-05 09:08:07", 5, "Fri Dec  5 09:08:07 2014"},
      {"2000-02-29 23:59:59", 3, "Tue Feb 29 2000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clock) + " item " + std::to_string(c.item));
    testkit::ScopedEnv env;
    env.set("KORVAL_TEST_FACTS", std::string("clock=") + c.clock);
    std::string text(40, '#');
    int length = -1;
    SYSTXT(c.item, text, 40, length);
    EXPECT_EQ(length, static_cast<int>(c.text.size()));
    EXPECT_EQ(text, c.text + std::string(40 - c.text.size(), '#'));  // the rest as it was
  }
  testkit::ScopedEnv env;
  env.set("KORVAL_TEST_FACTS", "clock=2014-12-13 10:20:30");
  std::array<std::int32_t, 24> words{};
  int length = -1;
  DateTimeText(1, words, length);
  EXPECT_EQ(length, 0);
  std::string text(24, ' ');
  SYSTXT(5, text, 10, length);  // cut to the capacity
  EXPECT_EQ(length, 10);
  EXPECT_EQ(text.substr(0, 11), "Sat Dec 13 ");
  std::string short_text(4, ' ');
  SYSTXT(1, short_text, 40, length);  // and to the text
  EXPECT_EQ(short_text, "TAVE");
}

}  // namespace
}  // namespace korval
