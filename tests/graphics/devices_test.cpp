// Opening, releasing, selecting and clearing devices, the options, the
// capability inquiry, the escapes, tool words, file names and the shut-down.
#include "graphics/core/devices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/core/dispatch.h"
#include "graphics/core/pictures.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using testkit::recorded_letters;
using testkit::recorded_lines;
using testkit::recorded_orders;
using testkit::recording;
using testkit::seen_codes;
using Words = std::vector<std::int32_t>;

// One recording driver serves five device types and puts its requests in one list, so a test tells
// which device was addressed by the type kept with each request: kRecType for device 83, kRecType2
// for device 80.
class Devices : public testkit::GraphicsCore {
 protected:
  void SetUp() override {
    GraphicsCore::SetUp();
    for (int type : {kRecType, kRecType2, 10, 18, 5}) set_driver(type, testkit::record_driver);
    // The driver's answer when a device is opened: storage class 4, second word 417 and capability
    // word 35 + 5 * 128 = 675. These numbers come back in the device entry and in the words of
    // later control requests.
    recording().script.features = {4, 417, 35 + (5 << 7)};
  }
};

// Two opens in a row: 183 takes slot 1 and 280 slot 2. The hundreds are an option digit, so the
// second device's code is 80.
TEST_F(Devices, NitdevSendsTheOpenWords) {
  NITOPT(3, std::vector<int>{7, 8, 9});
  NITDEV(183);
  picture_state().update_mode = 1;
  NITDEV(280);
  EXPECT_EQ(recorded_lines(), testkit::golden_stream("nitdev.txt"));
  EXPECT_TRUE(seen_codes().empty());
  EXPECT_EQ(current_device_code(), 80);
  EXPECT_EQ(current_slot(), 2);
  const DeviceEntry& e = device_entry(1);
  EXPECT_EQ(e.storage_class, 4);
  EXPECT_EQ(e.second_word, 417);
  EXPECT_EQ(e.capability, 675);
  EXPECT_EQ(e.count_a, 7);
  EXPECT_EQ(e.count_b, 127);
  EXPECT_EQ(current_window(2), 1);
  EXPECT_EQ(colour_levels(2), (std::array<int, 8>{100, 0, 60, 30, 20, 50, 10, 40}));
  // The dummy device answers nothing; its capability word is 1.
  NITDEV(1);
  EXPECT_EQ(device_entry(3).capability, 1);
  EXPECT_EQ(device_entry(3).count_a, 127);
}

// Each refusal is one report of error 133 and opens nothing; a driver's verdict of severity 3 or
// more frees the slot, the previous device is current again; a lower one leaves the device open.
TEST_F(Devices, NitdevRefusals) {
  // One attempt to open a device; verdict is the driver's answer during that open, 0 when the
  // driver is not given one.
  struct Case {
    std::vector<int> before;  // devices opened first
    int number;
    int verdict;
    std::vector<int> codes;
    int current;  // device code current afterwards
  };
  // In order: a type with no driver, a device that is already open, a full device table, then
  // three driver verdicts. Verdict 234 has severity 4 and is reported as 233; 133 has severity 3
  // and also closes the device; 131 has severity 1, so 83 stays open and current.
  const std::vector<Case> cases = {
      {{}, 7, 0, {133}, -1},
      {{183}, 83, 0, {133}, 83},
      {{183, 80, 9, 18}, 4, 0, {133}, 18},
      {{80}, 183, 234, {233}, 80},
      {{80}, 183, 133, {133}, 80},
      {{80}, 183, 131, {131}, 83},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number * 1000 + c.verdict);
    // Devices of the case before would still occupy slots, so each case starts from a reset core,
    // with the drivers and the error exit put in place again before anything is opened.
    reset_kolp();
    for (int type : {kRecType, kRecType2, 10, 18, 5}) set_driver(type, testkit::record_driver);
    set_graphics_error_exit(testkit::record_exit);
    KOLP();
    for (int number : c.before) NITDEV(number);
    // The opens that prepare the case leave requests and perhaps reports behind; only those of the
    // open under test may count below.
    recording().requests.clear();
    testkit::recording_exit().seen.clear();
    // Set after the preparing opens, which would otherwise use up the answer.
    if (c.verdict != 0) recording().script.clear_answers = {c.verdict};
    NITDEV(c.number);
    EXPECT_EQ(seen_codes(), c.codes);
    EXPECT_EQ(current_device_code(), c.current);
    // Without a verdict the refusal comes from the core itself, before any driver is called.
    if (c.verdict == 0) {
      EXPECT_TRUE(recording().requests.empty());
    }
    // The last digit of the verdict is its severity: 131 gives 1, which leaves the device open,
    // while 133 and 234 give 3 and 4.
    const bool open = c.verdict != 0 && c.verdict % 10 < 3;
    // Slots fill in order, so the new device would be in the one after those already open. With a
    // full table there is no such slot to look at.
    if (c.before.size() < kDeviceSlots) {
      EXPECT_EQ(slot_type(static_cast<int>(c.before.size()) + 1) != 0, open);
    }
    ASSERT_FALSE(c.codes.empty());
    // The report carries the device code without the option digit: 183 is reported as 83.
    EXPECT_EQ(testkit::recording_exit().seen[0][callstate::kValue], c.number % 100);
  }
}

TEST_F(Devices, ReleaseClearsAndFreesTheSlot) {
  NITDEV(183);
  NITDEV(280);
  recording().requests.clear();
  RLSDEV(183);  // not the current one: 80 stays current
  // A release clears the device first. The clear order is value * 256 + 4 * 16 + 8, here with
  // value 255: 65280 + 72 = 65352.
  EXPECT_EQ(recorded_lines(), (std::vector<std::string>{"order 1: 65352", "release"}));
  EXPECT_EQ(recording().requests[0].type, kRecType);
  EXPECT_EQ(slot_type(1), 0);
  EXPECT_EQ(current_device_code(), 80);
  // Releasing the device that holds the background must also forget its code, or it would name a
  // device that is no longer open.
  picture_state().background_code = 80;
  // A bad status from the driver's release is reported, but the slot is freed all the same.
  recording().script.release_status = 233;
  RLSDEV(80);  // the current one: none is current afterwards
  EXPECT_EQ(current_slot(), 0);
  EXPECT_EQ(current_device_code(), -1);
  EXPECT_EQ(picture_state().background_code, -1);
  EXPECT_EQ(seen_codes(), (std::vector<int>{233}));
  RLSDEV(80);  // no longer open
  EXPECT_EQ(seen_codes(), (std::vector<int>{233, 133}));
  NITDEV(183);  // the slot can take a device again
  EXPECT_EQ(current_slot(), 1);
}

TEST_F(Devices, SelectingAndClearing) {
  NITDEV(183);
  NITDEV(80);
  // Inside a picture the device left is brought up to date first.
  picture_state().open_picture = 3;
  recording().requests.clear();
  SELCUR(283);  // the option digit does not matter
  EXPECT_EQ(current_device_code(), 83);
  ASSERT_EQ(recording().requests.size(), 1u);
  EXPECT_EQ(recording().requests[0].letter, 'G');
  EXPECT_EQ(recording().requests[0].type, kRecType2);
  SELCUR(83);  // the same slot: nothing is sent
  EXPECT_EQ(recording().requests.size(), 1u);
  picture_state().open_picture = 0;
  SELDEV(80);
  EXPECT_EQ(current_device_code(), 80);
  SELDEV(183);
  recording().requests.clear();
  // The clear selects 80 for its one order, 7 * 256 + 72 = 1864, and then goes back to 83. No
  // picture is open, so the switch sends no 'G' first.
  CLRDEV(80, 7);
  EXPECT_EQ(recorded_orders(), (std::vector<Words>{{7 * 256 + 4 * 16 + 8}}));
  EXPECT_EQ(recording().requests[0].type, kRecType2);
  EXPECT_EQ(current_device_code(), 83);  // the previous device again
  SELDEV(55);
  EXPECT_EQ(seen_codes(), (std::vector<int>{133}));
  EXPECT_EQ(current_device_code(), 83);
}

TEST_F(Devices, OptionsApplyToTheNextOpenOnly) {
  NITOPT(3, std::vector<int>{4, 5, 6});
  EXPECT_EQ(device_options().integers[2], 6);
  EXPECT_EQ(device_options().integers[3], 0);
  // A negative count sets a single integer: -5 puts 42 in the fifth place, index 4, whereas NITOPT
  // with 3 replaced the list from the start. Of the texts, the first loses its trailing blanks and
  // the second is cut from 45 to 40 characters.
  DEVOPT(-5, std::vector<int>{42}, 2, std::vector<float>{1.5F, 2.5F}, 2,
         std::vector<std::string>{"name   ", std::string(45, 'x')});
  const DeviceOptions& o = device_options();
  EXPECT_EQ(o.integers[4], 42);
  EXPECT_EQ(o.integers[0], 4);  // the others stay
  EXPECT_EQ(o.integers[5], 0);
  EXPECT_EQ(o.reals[1], 2.5F);
  EXPECT_EQ(o.texts[0], "name");
  EXPECT_EQ(o.lengths[0], 4);
  EXPECT_EQ(o.lengths[1], 40);
  NITDEV(183);
  // The open passes the first option on to the driver; after it the integers and texts are empty
  // again.
  EXPECT_EQ(recording().requests[1].params[5], 4);
  EXPECT_EQ(device_options().integers[0], 0);
  EXPECT_TRUE(device_options().texts[0].empty());
  NITOPT(11, std::vector<int>{});  // out of range: taken as 10
  EXPECT_EQ(seen_codes(), (std::vector<int>{113}));
}

// A driver that answers 6 reals to a question for 10 leaves 7-10 at 1.0, and real 7 takes real 5.
TEST_F(Devices, CapabilityInquiry) {
  NITDEV(183);
  recording().requests.clear();
  recording().script.items = {9, 8, 7};
  recording().script.reals = {2, 3, 10000, 0.5F, 0.004F, 0.1F};
  // Filled with -1, so that a place the inquiry fails to set would show. The driver gives three
  // integers for four places, and the fourth must become 0.
  std::vector<int> items(4, -1);
  std::vector<float> reals(10, -1);
  DATDEV(items, 4, reals, 10);
  EXPECT_EQ(recorded_lines(), (std::vector<std::string>{"ctl A 4 status 4 | 1 10 81 417 675 0 0 0 0 0 0 0 0 0 0"}));
  EXPECT_EQ(items, (std::vector<int>{9, 8, 7, 0}));
  EXPECT_EQ(reals, (std::vector<float>{2, 3, 10000, 0.5F, 0.004F, 0.1F, 0.004F, 1, 1, 1}));
}

TEST_F(Devices, EscapesGoToTheToolsDeviceAndBack) {
  NITDEV(183);
  NITDEV(80);
  recording().requests.clear();
  recording().script.clear_answers = {1011};
  // A tool word is the device code times 1024 plus the tool number, here 84992 + 301 = 85293. The
  // number's hundreds and its remainder go to the driver as 3 * 256 + 1 = 769.
  const int tool = 83 * 1024 + 301;
  WRITOL(tool, std::vector<int>{5, 6}, 2, std::vector<float>{0.5F}, 1);
  EXPECT_EQ(recorded_lines(), (std::vector<std::string>{"ctl I 5 status 769 | 2 1 1 81 675 0 0 0 0 0 0 0 0 0 0 : 5 6",
                                                        "ctl C 0 status 0 | 2 1 1 81 675 0 0 0 0 0 0 0 0 0 0"}));
  EXPECT_EQ(recording().requests[0].type, kRecType);
  DriverBlock& b = driver_block();
  EXPECT_EQ(b.item(1), 5);
  EXPECT_EQ(b.item(2), 6);
  EXPECT_EQ(b.item(3), 1);
  EXPECT_EQ(b.cap(1), 0.5F);
  EXPECT_EQ(seen_codes(), (std::vector<int>{1011}));
  EXPECT_EQ(current_device_code(), 80);

  // Two integers are asked for and three answered: the first two go to the caller, and the 4 after
  // them becomes the reply word.
  recording().script.items = {11, 12, 4};
  recording().script.reals = {0.25F};
  std::vector<int> items(2);
  std::vector<float> reals(1);
  ESCDRV(kEscapeReturnLetter, 0, 401, items, 2, reals, 1);  // no device code: the current one
  EXPECT_EQ(items, (std::vector<int>{11, 12}));
  EXPECT_EQ(reals, (std::vector<float>{0.25F}));
  EXPECT_EQ(reply_word(), 4);

  int status = 0;
  // Tool 205 names no device, so the input device 83 is taken and made current, although 80 was
  // current before.
  set_input_device_code(83);
  TOOLDEC(205, 0, status);
  EXPECT_EQ(current_device_code(), 83);
  EXPECT_EQ(status, 5 + 2 * 256);
  TOOLDEC(80 * 1024 + 205, 0, status);  // a device code without select: error 133
  EXPECT_EQ(seen_codes().back(), 133);
}

// The shut-down ends the picture, clears and releases every device, and reports nothing.
TEST_F(Devices, ShutDownReleasesEverythingQuietly) {
  NITDEV(183);
  NITDEV(80);
  picture_state().open_picture = 9;
  recording().requests.clear();
  // The driver raises an error in the middle of its release, which the shut-down must keep from
  // the error exit.
  recording().script.hook = [](const testkit::DriverRequest& q) {
    if (q.code == kRelease) ERRREP(134, 0);
  };
  CLSLIB();
  // The picture's end, order 10, goes to the current device 80; then the slots are cleared and
  // released in order, 83 first.
  EXPECT_EQ(recorded_lines(), (std::vector<std::string>{"order 1: 10", "order 1: 65352", "release", "order 1: 65352",
                                                        "release"}));
  EXPECT_EQ(recording().requests[0].type, kRecType2);
  EXPECT_EQ(recording().requests[1].type, kRecType);
  EXPECT_TRUE(seen_codes().empty());
  EXPECT_FALSE(kolp_started());
  EXPECT_EQ(current_slot(), 0);
  EXPECT_EQ(slot_type(2), 0);
  EXPECT_EQ(picture_state().open_picture, 0);
}

TEST_F(Devices, OpnfilKeepsOrOpensWholeNamesOnly) {
  // The folder's 60 letters make the full path longer than 79 characters, yet it has to stay
  // within 120, the longest name that can be opened. The temporary directory adds to the length,
  // hence the two assertions.
  const std::string folder = dir_.prefix() + std::string(60, 'd');
  std::filesystem::create_directory(folder);
  const std::string long_name = folder + "/plot.file";  // over 79 characters
  ASSERT_GT(long_name.size(), 79u);
  ASSERT_LE(long_name.size(), 120u);
  struct Case {
    int code;
    std::string name;
    int result;  // 0: a descriptor
  };
  // Codes 8 and 3 only keep the name and answer 99, with at most 40 characters; code 13 opens the
  // file. Trailing blanks are dropped, but a blank inside a name, an empty name or one over the
  // limit gives -1.
  const std::vector<Case> cases = {
      {8, "cmd.file   ", 99},          {3, "meta", 99},
      {8, std::string(41, 'n'), -1},   {8, "   ", -1},
      {13, dir_.file("a b"), -1},      {13, "", -1},
      {13, std::string(121, 'p'), -1}, {13, long_name + "  ", 0},
      {13, dir_.file("no/such/folder"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = OPNFIL(c.code, c.name, static_cast<int>(c.name.size()));
    if (c.result == 0) {
      EXPECT_GE(result, 0);
      ::close(result);
    } else {
      EXPECT_EQ(result, c.result);
    }
  }
  // The file exists under its whole name, neither cut short nor with the trailing blanks.
  EXPECT_TRUE(std::filesystem::exists(long_name));
  // "meta" replaced the first name kept, and the refused names after it left it alone.
  EXPECT_EQ(device_options().texts[0], "meta");
  OPNFIL(8, "cmd.file ", 9);
  std::vector<std::string> texts(2);
  std::vector<int> lengths(2, -1);
  // Texts come back padded with blanks to the width asked for, 12, while the lengths count the
  // name alone: 8, and 0 for an unset text.
  INQOPT({}, 0, {}, 0, lengths, texts, 2, 12);
  EXPECT_EQ(texts[0], "cmd.file    ");
  EXPECT_EQ(texts[1], std::string(12, ' '));
  EXPECT_EQ(lengths, (std::vector<int>{8, 0}));
  EXPECT_EQ(TRMLEN("abc  ", 5), 3);
  EXPECT_EQ(TRMLEN("   ", 3), 0);
  EXPECT_EQ(TRMLEN("abcdef", 3), 3);
}

}  // namespace
}  // namespace korval
