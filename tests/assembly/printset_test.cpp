#include "assembly/printset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/params.h"
#include "assembly/startup.h"
#include "shell/registry.h"
#include "support/fixtext.h"
#include "support/print.h"
#include "support/units.h"
#include "tests/cmdinput/feed.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

class PrintSetUp : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_print();
    reset_params();
    KRVREG();
    set_program_defaults();
    PUTC(4, feed_.dir().prefix());
    INIPRT();
  }
  void TearDown() override {
    reset_print();
    reset_params();
  }
  testkit::CommandFeed feed_{{}};
};

// The file page: the parameters' size and the program's main heading on every page; a later
// screen page drops the headings of the file listing.
TEST_F(PrintSetUp, FilePageCarriesTheMainHeadingAndTheScreenPageNone) {
  PUTI(139, 30);
  ASSERT_TRUE(open_print_file());
  EXPECT_EQ(set_up_print_page(false), 30);
  EXPECT_EQ(PRTPSZ(), 30);
  TABHDG(std::vector<std::string>{"  NODE"}, 1);
  for (int i = 0; i < 31; ++i) {
    std::string row = "  " + std::to_string(i);
    WRLINE(row);
  }
  close_print_file();
  const std::vector<std::string> records = testkit::lines_of(feed_.dir().file("KORVALPRINT.LIS"));
  EXPECT_EQ(testkit::count_holding(records, "PROGRAM: KORVAL 7.5-01 13-MAY-2014"), 2);
  EXPECT_EQ(testkit::count_of(records, "\f"), 2);

  EXPECT_EQ(set_up_print_page(true), 24);
  EXPECT_EQ(PRTPSZ(), 24);
  CHGSCR(0);
  EXPECT_EQ(PRTLIN(), 0) << "no table heading left from the file";
}

TEST_F(PrintSetUp, UnopenablePrintFileGivesMessageFive) {
  PUTC(4, feed_.dir().file("missing") + "/");
  EXPECT_FALSE(open_print_file());
  EXPECT_TRUE(testkit::has_text(feed_.messages(), "ERROR WHEN OPENING PRINT"));
  EXPECT_TRUE(testkit::has_text(feed_.messages(), "missing/KORVALPRINT.LIS"));
}

}  // namespace
}  // namespace korval
