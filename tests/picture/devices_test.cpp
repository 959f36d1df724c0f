// Device slots, device opening with its options, the device lists, the paper and the hardcopy file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/drivers/drivers.h"
#include "shell/args.h"
#include "picture/picture.h"
#include "support/fixtext.h"
#include "support/settings.h"
#include "support/units.h"
#include "tests/picture/fixture.h"

namespace korval {
namespace {

using testkit::PictureTest;
using testkit::recording;
using Slots = std::vector<std::pair<int, int>>;

// Copies the slot table into plain pairs of number and state, in slot order, so that a test can
// compare all four slots at once. In the expected tables {-1, 0} is a free slot, state 2 the
// current device chosen but not yet opened, 3 the current device opened, and 1 a device that is
// open while another one is current.
Slots slots() {
  Slots out;
  for (const DeviceSlot& s : device_slots()) out.emplace_back(s.number, s.state);
  return out;
}

class Devices : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    // Tests that use another code, such as 72, 83 or 335, call record_at for it themselves.
    for (int code : {90, 6, 93, 13, 80}) record_at(code);
  }
};

// One step of a call sequence: 'A' ACTDEV, 'I' INIDEV, 'E' ENDDEV.
struct Step {
  char routine;
  // Not used for 'I', since INIDEV takes no argument and opens the device chosen last.
  int number;
};

// Runs short sequences of choosing, opening and ending devices and compares the whole slot table
// after each. A device number is an option digit times 100 plus a two-digit code, so 101 is code 1
// again: the slot keeps its state and just takes the new number.
TEST_F(Devices, ActdevFollowsItsRulesInTheirOrder) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    Slots slots;
    // Whether both messages about the limit of four devices must appear; when false, neither may.
    bool refused;
  };
  // Slots keep their places when others are freed. In the ENDDEV case the table stands at {1,1},
  // {90,1}, {6,2} before the first 'E'; ENDDEV(90) empties the second slot, ENDDEV(0) the first,
  // and 6 stays in the third because it was chosen but not opened. In the last case all four slots
  // hold opened devices, so 13 finds neither a free slot nor a chosen one to re-aim, and 93 stays
  // in state 3.
  const Case cases[] = {
      {"the display chosen at start", {}, {{1, 2}, {-1, 0}, {-1, 0}, {-1, 0}}, false},
      {"opened", {{'I', 0}}, {{1, 3}, {-1, 0}, {-1, 0}, {-1, 0}}, false},
      {"the current device again only takes the number", {{'I', 0}, {'A', 101}}, {{101, 3}, {-1, 0}, {-1, 0}, {-1, 0}}, false},
      {"a chosen device again only takes the number", {{'A', 101}}, {{101, 2}, {-1, 0}, {-1, 0}, {-1, 0}}, false},
      {"a hardcopy device while the display is current",
       {{'I', 0}, {'A', 90}},
       {{1, 1}, {90, 2}, {-1, 0}, {-1, 0}},
       false},
      {"back to the display frees the never-opened slot",
       {{'I', 0}, {'A', 90}, {'A', 1}},
       {{1, 3}, {-1, 0}, {-1, 0}, {-1, 0}},
       false},
      {"a chosen slot is re-aimed before a free one is taken",
       {{'A', 90}},
       {{90, 2}, {-1, 0}, {-1, 0}, {-1, 0}},
       false},
      {"an opened slot of the code becomes current again",
       {{'I', 0}, {'A', 90}, {'I', 0}, {'A', 1}, {'A', 90}},
       {{1, 1}, {90, 3}, {-1, 0}, {-1, 0}},
       false},
      {"ENDDEV of one code, then of all, leaves chosen slots",
       {{'I', 0}, {'A', 90}, {'I', 0}, {'A', 6}, {'E', 90}, {'E', 0}},
       {{-1, 0}, {-1, 0}, {6, 2}, {-1, 0}},
       false},
      {"a fifth device is refused and the current one stays current",
       {{'I', 0}, {'A', 90}, {'I', 0}, {'A', 6}, {'I', 0}, {'A', 93}, {'I', 0}, {'A', 13}},
       {{1, 1}, {90, 1}, {6, 1}, {93, 3}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each expected table counts from a fresh start with display 1 chosen in the first slot, so
    // nothing may carry over from the case before.
    restart();
    for (int code : {90, 6, 93, 13}) record_at(code);
    start();
    for (const Step& s : c.steps) {
      if (s.routine == 'A') ACTDEV(s.number);
      if (s.routine == 'I') INIDEV();
      if (s.routine == 'E') ENDDEV(s.number);
    }
    EXPECT_EQ(slots(), c.slots);
    EXPECT_EQ(was_issued("MAXIMUM NUMBER OF ACTIVE DEVICES IS 4."), c.refused);
    EXPECT_EQ(was_issued("RESTART PROGRAM RUN IF NEW DEVICE IS NECESSARY"), c.refused);
  }
}

// No start() comes first, so no device has been chosen. EXPECT_EXIT runs each call in a child
// process, which lets the routine end the program without ending the test run. The group (.|\n)*
// in the first pattern lets the two texts stand on different lines.
TEST_F(Devices, WithoutAChosenDeviceIgdevAndInidevStop) {
  EXPECT_EXIT(IGDEV(), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: IGDEV(.|\n)*NO CURRENT DEVICE");
  EXPECT_EXIT(INIDEV(), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: INIDEV");
}

// What a device got at its open: the status word and P1 at '@', the ten open options (P5-P14), and
// the texts and options 14 and 15 of the device options.
struct Opened {
  int status = 0;
  int code_word = 0;
  std::array<int, 10> options{};
  std::vector<std::string> texts;
  // Options 14 and 15 counted from 1, which are elements 13 and 14 of the integers INQOPT returns.
  std::array<int, 2> handles{};
};

// Shared between keep_open, which fills it during INIDEV, and the tests, which read it afterwards.
// It has to be set back to Opened{} before each open, or a device that sent no open request would
// show the values of the previous one.
Opened opened;

// Request hook that lets everything but the open request pass. It calls INQOPT while the open is
// still under way, so it sees the device options as a driver would at that moment.
void keep_open(const testkit::DriverRequest& q) {
  if (q.code != kControlRequest || q.letter != kOpenLetter) return;
  opened.status = q.status;
  opened.code_word = q.params[1];
  // params is indexed by parameter number, so k = 0 to 9 reads P5 to P14.
  for (std::size_t k = 0; k < 10; ++k) opened.options[k] = q.params[k + 5];
  std::array<int, 20> integers{};
  std::array<float, 1> reals{};
  std::array<int, 10> lengths{};
  std::array<std::string, 10> texts;
  // Asks for 20 integers, no reals and up to 10 texts of 21 characters. A length of 0 marks a text
  // that was not given, and the loop below leaves it out.
  INQOPT(integers, 20, reals, 0, lengths, texts, 10, 21);
  opened.texts.clear();
  for (std::size_t k = 0; k < 10; ++k)
    if (lengths[k] > 0) opened.texts.push_back(texts[k].substr(0, 21));
  opened.handles = {integers[13], integers[14]};
}

// Opens one device per case and checks what its driver receives: the parameters and texts of the
// open request, and the colour type by way of a colour index. Codes 6, 35, 90 and 93 get type 2
// with colour option 1 and type 4 with the other options tried here.
TEST_F(Devices, InidevHandsEachCodeItsOptionsAndColourType) {
  struct Case {
    int number;
    int colour_option;
    const char* orientation;
    std::array<int, 10> options;
    int colour_type;  // shown by the index of colour 4: type 2 and 3 give 21, 4 gives 1, 1 none
  };
  // Code 72 receives the window placement 30, 120, 5, 95 in P7 to P10. Codes 90 and 93 receive the
  // paper in P10 and P11, 297 by 210 for "L" and 210 by 297 for "P". The CGM numbers carry their
  // option digit in P7, 3 for 335, while plain 35 gets 2.
  const Case cases[] = {
      {72, 0, "P", {0, 0, 30, 120, 5, 95, 0, 0, 0, 15}, 3},
      {6, 1, "P", {}, 2},
      {6, 0, "P", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4},
      {80, 0, "P", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 4},
      {9, 0, "P", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 4},
      {335, 1, "P", {0, 1, 3, 0, 0, 21, 29, 1, 0, 0}, 2},
      {35, 0, "P", {0, 1, 2, 0, 0, 21, 29, 1, 0, 0}, 4},
      {90, 2, "L", {0, 0, 0, 0, 0, 297, 210, 0, 0, 0}, 4},
      {90, 1, "P", {0, 0, 1, 1, 0, 210, 297, 0, 0, 0}, 2},
      {93, 1, "L", {0, 0, 0, 0, 1, 297, 210, 0, 0, 0}, 2},
      {93, 2, "P", {0, 0, 0, 0, 0, 210, 297, 1, 0, 0}, 4},
      {13, 0, "P", {}, 4},
      {83, 0, "P", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    restart();
    start();
    // The settings come before INIDEV because they go to the driver with the open. Name and
    // version return as the first text of code 72, padded to 21 characters, and the name alone as
    // the second.
    SETPRG("KORVAL", "7.5-01");
    SETPCO(c.colour_option);
    SETPAG(c.orientation, "A4");
    record_at(c.number);
    recording().script.hook = keep_open;
    opened = Opened{};
    ACTDEV(c.number);
    INIDEV();
    EXPECT_EQ(opened.status, c.number / 100);  // the option digit, slot 1
    // For 335 the status is 335 / 100 = 3 and the code word 35 * 256 + 2 = 8962.
    EXPECT_EQ(opened.code_word, (c.number % 100) * 256 + 2);
    EXPECT_EQ(opened.options, c.options);
    if (c.number == 72) {
      EXPECT_EQ(opened.texts, (std::vector<std::string>{"KORVAL 7.5-01        ", "KORVAL               "}));
    } else {
      EXPECT_TRUE(opened.texts.empty());
    }
    // An index of -1 means that the device has no index for the colour.
    const int expected_index = c.colour_type == 4 ? 1 : c.colour_type == 1 ? -1 : 21;
    EXPECT_EQ(colour_index(4), expected_index);
    EXPECT_EQ(slots()[0], std::make_pair(c.number, 3));
    EXPECT_EQ(current_device_code(), c.number % 100);
  }
}

TEST_F(Devices, TheCommandLineHandlesGoToTheScreenAsOptions14And15) {
  start();
  ASSERT_EQ(ParseArguments("KORVAL", "/HWND=4711 /HINST=9"), 0);
  record_at(72);
  recording().script.hook = keep_open;
  opened = Opened{};
  ACTDEV(72);
  INIDEV();
  EXPECT_EQ(opened.handles, (std::array<int, 2>{4711, 9}));
}

// A screen window that cannot be opened gives the six lines and the dummy device in its place.
TEST_F(Devices, AScreenThatDoesNotOpenGivesTheDummyDevice) {
  // The open fails in two ways that must end alike: with true a driver is in place but answers
  // 234, with false no driver is put in place for code 72.
  for (bool loaded : {true, false}) {
    SCOPED_TRACE(loaded);
    restart();
    if (loaded) {
      record_at(72);
      recording().script.clear_answers = {234};
    }
    start(72);
    INIDEV();
    // The dummy device takes over the slot of the screen, under number 1 and already opened, so
    // the caller can go on drawing.
    EXPECT_EQ(slots(), (Slots{{1, 3}, {-1, 0}, {-1, 0}, {-1, 0}}));
    EXPECT_EQ(current_device_code(), 1);
    for (const char* line : {"Cannot open display", "Display may be undefined or protected",
                             "Use \"setenv DISPLAY xxx\" on unix,", "    \"SET DISP/CREATE/NODE=xxx\" on VMS",
                             "Using dummy device for display"})
      EXPECT_TRUE(was_issued(line)) << line;
    // The failure has been dealt with by the replacement, so no error is left for the caller,
    // unlike with a hardcopy device.
    EXPECT_EQ(graphics_error_note()[0], 0);
  }
}

// Any other device that cannot be opened frees its slot, leaves the previous device current and keeps
// the driver error for the caller.
TEST_F(Devices, AHardcopyDeviceThatDoesNotOpenKeepsTheNote) {
  start();
  INIDEV();
  // Set after the display has opened, so that the failing answer meets the open of device 90.
  recording().script.clear_answers = {234};
  ACTDEV(90);
  INIDEV();
  EXPECT_EQ(slots(), (Slots{{1, 3}, {-1, 0}, {-1, 0}, {-1, 0}}));
  EXPECT_EQ(current_device_code(), 1);
  // The driver's answer 234 shows up as 23 in the first word of the note.
  EXPECT_EQ(graphics_error_note()[0], 23);
  EXPECT_FALSE(was_issued("Cannot open display"));
  EXPECT_EQ(IGDEV(), 1);
  // The next open clears the note.
  ACTDEV(90);
  INIDEV();
  EXPECT_EQ(graphics_error_note()[0], 0);
  EXPECT_EQ(slots()[1], std::make_pair(90, 3));
}

TEST_F(Devices, ReleasedDevicesGetTheirEndAndAreFreed) {
  start();
  INIDEV();
  ACTDEV(90);
  INIDEV();
  // Drops the requests of the two opens, so that the recorded lines hold just what ENDDEV causes.
  recording().requests.clear();
  ENDDEV(0);
  EXPECT_EQ(slots(), (Slots{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}));
  const std::vector<std::string> lines = testkit::recorded_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "release");
  EXPECT_EQ(current_device_code(), -1);
}

// One DEVLST call and its expected answer. number goes in as the first element of numbers, and
// width is the length of the name string passed in, 0 for an empty list. Names come back 20
// characters wide in the lists and at the width passed in otherwise.
struct ListCase {
  const char* function;
  int number;
  int capacity;
  int width;
  std::vector<std::string> names;
  std::vector<int> numbers;
  int count;
  int status;
};

// The lists keep the devices whose drivers the program puts in place: the screen and the printer, no LN03.
TEST_F(Devices, DeviceListsHoldTheLoadedDrivers) {
  // The lists are built once, so what an earlier test built has to go before the drivers are put
  // in place and KOLP runs.
  reset_kolp();
  put_drivers_in_place();
  set_graphics_error_exit(testkit::picture_exit);
  KOLP();
  const std::vector<std::string> hardcopy = {"TAVEX-NEUTRAL       ", "POSTSCRIPT          ", "HPGL-7550           ",
                                             "WINDOWS-PRINTER     ", "HPGL-2              ", "CGM-BINARY          "};
  // The order of the cases matters, since they share one state. "HARDCOPY-DEFAULT" with 335
  // changes the default, so the status of the next full list, the default's position, goes from 1
  // to 6. With room for 2 of 6 devices the status is -1. "DEVICE-NAME" gives 1 for a display, 2
  // for a hardcopy device and -3 for an unknown one, and an unknown function gives -99.
  const ListCase cases[] = {
      {"DISPLAY-LIST", 0, 10, 0, {"WINDOWS             ", "DUMMY               "}, {72, 1}, 2, 1},
      {"HARDCOPY-LIST", 0, 10, 0, hardcopy, {13, 90, 80, 6, 93, 335}, 6, 1},
      {"HARDCOPY-LIST", 0, 2, 0, {hardcopy[0], hardcopy[1]}, {13, 90}, 2, -1},
      {"DISPLAY-DEFAULT", 0, 1, 15, {"WINDOWS        "}, {72}, 1, 0},
      {"HARDCOPY-DEFAULT", 0, 1, 30, {"TAVEX-NEUTRAL                 "}, {13}, 1, 0},
      {"HARDCOPY-DEFAULT", 335, 1, 15, {"CGM-BINARY     "}, {335}, 1, 0},
      {"HARDCOPY-LIST", 0, 10, 0, hardcopy, {13, 90, 80, 6, 93, 335}, 6, 6},
      {"DEVICE-NAME", 1, 1, 15, {"DUMMY          "}, {1}, 1, 1},
      {"DEVICE-NAME", 93, 1, 15, {"HPGL-2         "}, {93}, 1, 2},
      {"DEVICE-NAME", 72, 1, 15, {"WINDOWS        "}, {72}, 1, 1},
      {"DEVICE-NAME", 87, 1, 15, {"UNKNOWN        "}, {87}, 1, -3},
      {"DEVICE-NAME", 435, 1, 15, {"UNKNOWN        "}, {435}, 1, -3},
      {"DISPLAY-DEFAULT", 72, 1, 15, {"WINDOWS        "}, {72}, 1, 0},
      {"PRINTER-LIST", 0, 1, 0, {}, {0}, -7, -99},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.number));
    std::vector<std::string> names;
    // The '#' fill shows that the routine writes the full width, trailing blanks included.
    if (c.width > 0) names.assign(1, std::string(static_cast<std::size_t>(c.width), '#'));
    std::vector<int> numbers = {c.number};
    // The value -7 is no expected status, so an argument left untouched can be told apart; the
    // unknown function leaves count at -7.
    int count = -7, status = -7;
    DEVLST(c.function, names, numbers, c.capacity, count, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(count, c.count);
    if (c.status != -99) {
      EXPECT_EQ(names, c.names);
      EXPECT_EQ(numbers, c.numbers);
    }
  }
  // Built once: a driver put in place later does not join.
  record_at(87);
  std::vector<std::string> names;
  std::vector<int> numbers;
  int count = 0, status = 0;
  DEVLST("HARDCOPY-LIST", names, numbers, 10, count, status);
  EXPECT_EQ(count, 6);
}

TEST_F(Devices, WithTheScreenDriverLoadedTheDisplayListStartsWithIt) {
  record_at(72);
  std::vector<std::string> names;
  std::vector<int> numbers = {0};
  int count = 0, status = 0;
  DEVLST("DISPLAY-LIST", names, numbers, 10, count, status);
  EXPECT_EQ(names, (std::vector<std::string>{"WINDOWS             ", "DUMMY               "}));
  // The list call has overwritten numbers. A 0 asks for the default, whereas a device number would
  // set it.
  numbers = {0};
  DEVLST("DISPLAY-DEFAULT", names, numbers, 1, count, status);
  EXPECT_EQ(numbers[0], 72);
}

// The paper sizes and orientations a hardcopy default offers, trimmed, and the default's position.
using PaperAnswer = std::pair<std::vector<std::string>, int>;
// Calls GPISIZ or GPIORI, which share one signature, and cuts the names down to the count they
// report. A negative count is taken as 0, because converted to size_t it would ask resize for a
// huge vector. The position returned counts from 1.
PaperAnswer inquire(void (*inquiry)(std::vector<std::string>&, int&, int&, int), int capacity) {
  std::vector<std::string> names;
  int count = -1, at = -1;
  inquiry(names, count, at, capacity);
  names.resize(static_cast<std::size_t>(std::max(count, 0)));
  for (std::string& n : names) n = std::string(fixtext::trim(n));
  return {names, at};
}

// Makes number the hardcopy default through DEVLST and drops the answer; the paper inquiries
// follow that default.
void make_default(int number) {
  std::vector<std::string> names;
  std::vector<int> numbers = {number};
  int count = 0, status = 0;
  DEVLST("HARDCOPY-DEFAULT", names, numbers, 1, count, status);
}

// Follows the paper through changes of default device, orientation and size. The steps build on
// one another, since SETPAG changes the paper that the next inquiry reports.
TEST_F(Devices, PaperSizesAndOrientationsFollowTheHardcopyDefault) {
  start();
  make_default(13);
  EXPECT_EQ(inquire(GPISIZ, 10), (PaperAnswer{{"A4"}, 1}));
  EXPECT_EQ(inquire(GPIORI, 10), (PaperAnswer{{"PORTRAIT"}, 1}));
  make_default(93);
  EXPECT_EQ(inquire(GPISIZ, 10), (PaperAnswer{{"A4", "US-LETTER"}, 1}));
  EXPECT_EQ(inquire(GPIORI, 5), (PaperAnswer{{"LANDSCAPE", "PORTRAIT"}, 2}));
  make_default(90);
  const std::vector<std::string> a_sizes = {"A1", "A2", "A3", "A4", "A5"};
  // Device 90 needs room for the five A sizes. US-LETTER is added when there is room for a sixth
  // name and left out without an error at 5, while a capacity of 4 stops the program, as checked
  // at the end.
  EXPECT_EQ(inquire(GPISIZ, 5), (PaperAnswer{a_sizes, 4}));
  std::vector<std::string> with_letter = a_sizes;
  with_letter.push_back("US-LETTER");
  EXPECT_EQ(inquire(GPISIZ, 6), (PaperAnswer{with_letter, 4}));
  // A change of orientation swaps width and height, so A4 goes from 210 x 297 to 297 x 210.
  // Orientation 0 is landscape and 1 portrait, and a blank argument leaves that setting alone.
  SETPAG("L", " ");
  int width = 0, height = 0, orientation = -1;
  hardcopy_paper(width, height, orientation);
  EXPECT_EQ(std::make_tuple(width, height, orientation), std::make_tuple(297, 210, 0));
  SETPAG("L", " ");  // no change of orientation, no swap
  hardcopy_paper(width, height, orientation);
  EXPECT_EQ(std::make_tuple(width, height, orientation), std::make_tuple(297, 210, 0));
  EXPECT_EQ(inquire(GPIORI, 5).second, 1);
  SETPAG(" ", "A3");  // set while landscape: stored as listed
  hardcopy_paper(width, height, orientation);
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(297, 420));
  EXPECT_EQ(inquire(GPISIZ, 5).second, 3);
  SETPAG("P", "US-LETTER");
  hardcopy_paper(width, height, orientation);
  EXPECT_EQ(std::make_tuple(width, height, orientation), std::make_tuple(279, 199, 1));
  float size = 0.0F;
  GPIPSZ(1, size);
  // The size is in metres: 0.92 of the 199 mm side gives 0.18308.
  EXPECT_FLOAT_EQ(size, 0.92F * 199.0F / 1000.0F);
  make_default(13);
  GPIPSZ(3, size);
  EXPECT_FLOAT_EQ(size, 0.28F);
  std::vector<std::string> names;
  int count = 0, at = 0;
  make_default(90);
  // GPIORI also stops below a capacity of 5, although it returned just two names above.
  EXPECT_EXIT(GPISIZ(names, count, at, 4), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: GPISIZ");
  EXPECT_EXIT(GPIORI(names, count, at, 4), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: GPIORI");
}

// Reads back the parameter in which OPNPLT keeps the open plot file: 'F' and a unit number, 'C'
// and a file descriptor, or "N" when no file was opened. After CLSPLT it is blank.
std::string hardcopy_device() {
  std::string value(10, ' ');
  NAMPAR("GET", "HCPY-DEVICE", value);
  return value;
}

class PlotFiles : public Devices {
 protected:
  testkit::TempDir dir_{"plotfiles"};
  // Ends in a slash because OPNPLT puts prefix, name and extension together without adding a
  // separator.
  std::string prefix() const { return dir_.path().string() + "/"; }
};

// Takes a plot file through its whole life: OPNPLT creates it and keeps its handle, INIDEV passes
// that handle to the driver, ENDDEV ends the device and CLSPLT closes the file.
TEST_F(PlotFiles, EachCodeOpensItsFileAndHandsItToTheDriver) {
  struct Case {
    int number;
    const char* extension;
    char letter;  // of "HCPY-DEVICE"
    std::array<int, 3> options;  // -1: the descriptor or unit
  };
  const Case cases[] = {
      {13, ".PLO", 'F', {-1, 0, 0}},  {90, ".PS", 'C', {-1, 0, 0}},   {93, ".HPG2", 'C', {-1, 0, 0}},
      {80, ".HP70", 'C', {-1, 0, 0}}, {35, ".CGMC", 'C', {-1, 1, 2}}, {335, ".CGM", 'C', {-1, 1, 3}},
      {435, ".CGMT", 'F', {-1, 1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    restart();
    start();
    record_at(c.number);
    recording().script.hook = keep_open;
    opened = Opened{};
    // 15 is the unit offered for the file. The 'F' codes use it, while for the 'C' codes OPNPLT
    // puts the descriptor in its place.
    int unit = 15, status = 9;
    std::string extension(10, ' ');
    OPNPLT(c.number, unit, prefix(), "plot", extension, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(fixtext::trim(extension), c.extension);
    const std::string file = prefix() + "plot" + c.extension;
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    const std::string kept = hardcopy_device();
    EXPECT_EQ(kept[0], c.letter);
    // The handle follows the letter, and atoi stops at the blanks behind it.
    const int handle = std::atoi(kept.c_str() + 1);
    if (c.letter == 'F') {
      EXPECT_EQ(handle, 15);
      EXPECT_TRUE(unit_is_open(15));
    } else {
      EXPECT_EQ(unit, handle);
      EXPECT_GT(handle, 0);
    }
    ACTDEV(c.number);
    INIDEV();
    // The handle arrives as P5 of the open request, so the file has to be opened before INIDEV.
    EXPECT_EQ(opened.options[0], handle);
    if (c.options[1] != 0) {  // CGM: the encoding with the descriptor
      EXPECT_EQ(opened.options[1], c.options[1]);
      EXPECT_EQ(opened.options[2], c.options[2]);
    }
    ENDDEV(c.number);
    // Passes 15 for the 'C' codes too, so the descriptor closed there has to come from what OPNPLT
    // kept and not from this argument.
    CLSPLT(c.number, 15, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(hardcopy_device(), std::string(10, ' '));
    if (c.letter == 'F')
      EXPECT_FALSE(unit_is_open(15));
    else
      EXPECT_EQ(fcntl(handle, F_GETFD), -1);  // the descriptor is closed
  }
}

// Checks that a name is either opened as given or refused with -1: one with a blank, one of 120
// characters and one in a directory that does not exist. Device 6 answers 0 without opening a
// file, and the unknown code 99 gives -3.
TEST_F(PlotFiles, NamesThatCannotBeOpenedWholeAreRefused) {
  start();
  struct Case {
    int number;
    std::string prefix, name;
    int status;
  };
  const Case cases[] = {
      {90, prefix(), "two words", -1},
      {90, prefix(), std::string(120, 'n'), -1},
      {90, prefix() + "missing/", "plot", -1},
      {13, prefix() + "missing/", "plot", -1},
      {6, prefix(), "plot", 0},
      {99, prefix(), "plot", -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    int unit = 15, status = 9;
    std::string extension(10, ' ');
    OPNPLT(c.number, unit, c.prefix, c.name, extension, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(fixtext::trim(hardcopy_device()), "N");
  }
  // The name must not have been cut at its blank and opened as "two".
  EXPECT_FALSE(std::filesystem::exists(prefix() + "two"));
}

TEST_F(Devices, WrilinMovesDownOnADeviceWithATextArea) {
  start();
  record_at(83);
  answer(1, 0, 16);
  ACTDEV(83);
  INIDEV();
  float x = -1.0F, y = 0.0F;
  // From x = -1 the first call goes to the upper left corner inside the margin, x = 0.001 and y =
  // 0.999. The second moves down by one of 20 lines, 0.998 / 20 = 0.0499, to y = 0.9491.
  WRILIN(x, y, 20);
  const float t = 0.001F;  // the margin of a unit area
  EXPECT_FLOAT_EQ(x, t);
  EXPECT_FLOAT_EQ(y, 1.0F - t);
  WRILIN(x, y, 20);
  EXPECT_FLOAT_EQ(y, 1.0F - t - (1.0F - 2 * t) / 20.0F);
  // Without a text area nothing moves.
  ACTDEV(1);
  INIDEV();
  float x2 = -1.0F, y2 = 0.5F;
  WRILIN(x2, y2, 20);
  EXPECT_EQ(x2, -1.0F);
  EXPECT_EQ(y2, 0.5F);
}

// Calling INIDEV on a screen that is already open does not open it again but compares the
// placement, and sends window orders when it has changed.
TEST_F(Devices, AnOpenScreenWindowFollowsANewPlacement) {
  start();
  record_at(72);
  recording().script.window_driver = true;
  answer(0, 0, 16);
  ACTDEV(72);
  INIDEV();
  // Leaves out the orders of the open itself, so that just those of the later INIDEV calls are
  // counted.
  recording().requests.clear();
  INIDEV();  // the same placement: nothing moves
  set_window_placement({30, 120, 5, 95});
  INIDEV();
  // The placement is x0, x1, y0, y1 in per cent, so the width is 70 - 10 = 60 and the height 90 -
  // 20 = 70.
  set_window_placement({10, 70, 20, 90});
  INIDEV();
  // Window 1 resized to 60 x 70 and moved to (10, 20) from the lower-left corner, in per cent.
  std::vector<std::vector<std::int32_t>> window_orders;
  for (const auto& order : testkit::recorded_orders())
    if (order_class_of(order[0]) == kDeviceWindowOrder) window_orders.push_back(order);
  // Two orders in all show that the unchanged placements sent none. The size comes first with
  // order word 256 + 128 + 2 = 386, then the position with 256 + 112 + 2 = 370.
  ASSERT_EQ(window_orders.size(), 2U);
  EXPECT_EQ(window_orders[0][0], 1 * 256 + 8 * 16 + 2);
  EXPECT_EQ(std::vector<std::int32_t>(window_orders[0].begin() + 1, window_orders[0].end()),
            (std::vector<std::int32_t>{60, 70, 0}));
  EXPECT_EQ(window_orders[1][0], 1 * 256 + 7 * 16 + 2);
  EXPECT_EQ(std::vector<std::int32_t>(window_orders[1].begin() + 1, window_orders[1].end()),
            (std::vector<std::int32_t>{10, 20, 0, 1}));
  EXPECT_EQ(slots()[0], std::make_pair(72, 3));
}

}  // namespace
}  // namespace korval
