// The module's start, settings, version record and messages.

#include <gtest/gtest.h>

#include "picture/picture.h"
#include "support/messages.h"
#include "tests/picture/fixture.h"

namespace korval {
namespace {

using testkit::PictureTest;

class Settings : public PictureTest {};

TEST_F(Settings, PicnitRunsDefaultsThenSettingsThenTheViews) {
  SETEYE(testkit::kStartEye);
  // The lines are copied because inquiries further down, such as GSCLRQ, add lines of their own to
  // the record.
  start();
  // The program's calls are recorded, PICNIT's own ones (SETCTB) are not.
  const std::vector<std::string> calls(picture_calls().begin(), picture_calls().end());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "SETEYE 0.5 -1 0.5");
  EXPECT_EQ(calls[1],
            "PICNIT 1 0.5 -1 0.5 8 19 11 17 19 19 2 11 8 5 5 5 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1 1 1 3 "
            "1.5 7.5 20 10 4 10 0 2 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1");
  // Setting numbers count from 1: integer 4 is the fourth of the 25 recorded above (17) and real 6
  // the sixth (10). Number 0 is a separate word that the caller does not pass.
  EXPECT_EQ(GPIINT(4), 17);
  EXPECT_FLOAT_EQ(GPIREA(6), 10.0F);
  EXPECT_FLOAT_EQ(GPIREA(1), 1.5F);
  EXPECT_EQ(GPIINT(13), 0);
  EXPECT_EQ(GPIINT(0), 0);            // develop mode off
  EXPECT_FLOAT_EQ(GPIREA(0), 1.0F);  // the internal word
  EXPECT_EQ(GNVIEW(), 1);
  EXPECT_TRUE(GSCLRQ());             // the views ask for a rescale
  EXPECT_EQ(device_slots()[0].number, 1);
  EXPECT_EQ(device_slots()[0].state, 2);
  EXPECT_EQ(device_slots()[1].number, -1);
  // The views came after the defaults: view 1 looks along the eye direction, z up.
  std::array<float, 3> eye{};
  VWGEYE(1, eye);
  EXPECT_EQ(eye, testkit::kStartEye);
  // Cleared first, so that the flag found set after SETCTB can only come from SETCTB.
  SCLREQ(false);
  EXPECT_FALSE(GSCLRQ());
  const float direction[] = {0.0F, 0.0F, 1.0F};
  const int axes[] = {3};
  SETCTB(direction, axes, 1);
  // Checked before the next GSCLRQ, whose own line would then be the last of the record.
  EXPECT_EQ(picture_calls().back(), "SETCTB 0 0 1 3 1");
  EXPECT_TRUE(GSCLRQ());
}

TEST_F(Settings, TheAccessorsKeepWhatTheyAreGivenAndRefuseOtherNumbers) {
  start();
  SPIREA(9, 2.25F);
  SPIINT(25, 7);
  EXPECT_FLOAT_EQ(GPIREA(9), 2.25F);
  EXPECT_EQ(GPIINT(25), 7);
  EXPECT_EQ(GPILTY(5), 1);
  // EXPECT_EXIT runs the call in a child process, so the exit ends only the child. Numbers 0 to 25
  // are accepted; 26 and -1 are the nearest ones outside.
  EXPECT_EXIT(GPIREA(26), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: GPIREA");
  EXPECT_EXIT(SPIINT(-1, 3), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: SPIINT");
}

TEST_F(Settings, TheVersionRecordFitsItsFields) {
  // A '?' would remain wherever VRSVIM left a position unwritten. Each field keeps its width, so
  // the 11-character date is cut at 6 and gets three blanks at 14.
  std::string p(20, '?'), s(30, '?'), v(10, '?'), f4(3, '?'), f5(3, '?'), d(11, '?'), short_date(6, '?');
  VRSVIM(p, s, v, f4, f5, d);
  EXPECT_EQ(p, "VIMO                ");
  EXPECT_EQ(s, "TAVEX Picture Module          ");
  EXPECT_EQ(v, "7.1-03    ");
  EXPECT_EQ(f4, "   ");
  EXPECT_EQ(f5, "   ");
  EXPECT_EQ(d, "13-MAY-2014");
  std::string long_date(14, '?');
  VRSVIM(p, s, v, f4, f5, short_date);
  EXPECT_EQ(short_date, "13-MAY");
  VRSVIM(p, s, v, f4, f5, long_date);
  EXPECT_EQ(long_date, "13-MAY-2014   ");
}

// The message buffer's lines after PICMSG, without their trailing blanks (a blank line is empty).
std::vector<std::string> buffered(int number) {
  MSGCLR();
  PICMSG(number);
  std::vector<std::string> lines;
  // A negative length marks the end of the buffer; a length of 0 is a blank line and is kept.
  for (;;) {
    std::string line(80, ' ');
    int length = 0;
    MSGGET(line, length);
    if (length < 0) break;
    lines.push_back(line.substr(0, static_cast<std::size_t>(length)));
  }
  return lines;
}

TEST_F(Settings, MessagesPutTheirLinesBlankOnesIncluded) {
  struct Case {
    int number;
    std::vector<std::string> lines;
  };
  // An empty list is a number that PICMSG accepts without putting a line, unlike the numbers in
  // the next test.
  const Case cases[] = {
      {-1001, {"DIVISION BY ZERO"}},
      {-1005, {"BOTH HAIR-CROSS INDICATED POINTS MUST", "BE INSIDE SAME VIEWPORT.", ""}},
      {-1008, {}},
      {-1012, {"MAXIMUM NUMBER OF ACTIVE DEVICES IS 4.", "RESTART PROGRAM RUN IF NEW DEVICE IS NECESSARY"}},
      {-1013, {"NO CURRENT DEVICE"}},
      {-2007,
       {"THE VIEWING TRANSFORMATIONS OR THE NUMBER OF", "VIEWPORTS HAS BEEN CHANGED SINCE LAST DISPLAY.",
        "ZOOM ARE ONLY ALLOWED WITH THE SAME ROTATIONS", "AND SCALE AS THE DISPLAYED MODEL."}},
      {-2013, {"WRONG IAX ARRAY VALUE"}},
      {-3006, {"NOT CALLED SYMSTR OR SYMSIZ"}},
      {-3007, {}},
      {-3009, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(buffered(c.number), c.lines);
  }
}

TEST_F(Settings, AnIllegalMessageNumberStopsTheProgram) {
  // -1014, -2014 and -3010 lie one past the last numbers of the table above: -1013, -2013 and
  // -3009.
  for (int number : {-1014, -999, -1000, -2000, -2014, -3000, -3010, -4000, 0, 5}) {
    SCOPED_TRACE(number);
    char expected[64];
    std::snprintf(expected, sizeof expected, "SYSTEM ERROR IN ROUTINE: PICMSG(.|\n)*MSGNUM = %6d", number);
    EXPECT_EXIT(PICMSG(number), ::testing::ExitedWithCode(1), expected);
  }
}

}  // namespace
}  // namespace korval
