/*
 * Drives the picture module through its public calls and checks the call record, the settings, the
 * device slots, the device and paper inquiries, the button table and the messages issued. The
 * module's state outlives a single test, so the Picture fixture resets it before and after each
 * one. Issued lines pass through a hook into a list that was_issued searches. The fixture chooses
 * no device: a test that needs one calls start() first and then moves it on with ACTDEV, INIDEV
 * and ENDDEV.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "picture/picture.h"
#include "shell/registry.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "tests/testkit/reset.h"

namespace korval {
namespace {

constexpr int kLogUnit = 40;

std::string trim(const std::string& text) {
  return std::string(fixtext::trim(text));
}

// Shared by the hook, which is a plain function with no object to write to, and the fixture, which
// empties it before each test.
std::vector<std::string>& issued() {
  static std::vector<std::string> lines;
  return lines;
}

// The text is copied because a string_view does not own it. It is also passed on to the echo,
// since EXPECT_EXIT matches its pattern against standard error.
void note_line(int kind, std::string_view text) {
  issued().emplace_back(text);
  testkit::echo_to_stderr(kind, text);
}

// The start values the program hands to PICNIT.
constexpr std::array<int, 25> kIntegers = {8, 19, 11, 17, 19, 19, 2, 11, 8, 5, 5, 5};
// Elements not listed are zero: eight reals are given, so reals 9 to 25 start as 0 and are
// recorded as such.
constexpr std::array<float, 25> kReals = {4.0f, 7.5f, 20.0f, 10.0f, 4.0f, 10.0f, 0.0f, 4.0f};
constexpr std::array<int, 10> kLineTypes = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr std::array<float, 3> kEye = {0.5f, -1.0f, 0.5f};

class Picture : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::reset_base();
    testkit::start_messages(kLogUnit, kLogUnit);
    set_log_comment_hook(note_line);
    // Emptied after the messages are started, so that only lines from here on count.
    issued().clear();
    reset_picture();
  }
  void TearDown() override {
    reset_picture();
    // Detached so that lines issued outside these tests no longer reach the list.
    set_log_comment_hook(nullptr);
    testkit::reset_base();
  }

  static void start(int device = 1) { PICNIT(device, kEye, kIntegers, kLineTypes, 3, kReals, 1); }

  // Matches any part of a line, so a test need not know what surrounds the text.
  static bool was_issued(std::string_view text) {
    for (const std::string& line : issued())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(Picture, PicnitKeepsTheSettingsAndRecordsItsArguments) {
  SETEYE(kEye);
  start();
  EXPECT_EQ(GPIINT(4), 17);
  EXPECT_EQ(GPIINT(12), 5);
  // Twelve integers are listed, so number 12 is the last 5 and number 13 the first zero.
  EXPECT_EQ(GPIINT(13), 0);
  EXPECT_FLOAT_EQ(GPIREA(6), 10.0f);
  EXPECT_FLOAT_EQ(GPIREA(2), 7.5f);
  EXPECT_FLOAT_EQ(GPIREA(0), 1.0f);  // the internal word PICNIT sets
  EXPECT_EQ(GPIINT(0), 0);
  SPIREA(9, 2.25f);
  SPIINT(25, 7);
  EXPECT_FLOAT_EQ(GPIREA(9), 2.25f);
  EXPECT_EQ(GPIINT(25), 7);
  EXPECT_TRUE(GSCLRQ());  // PICNIT defines the views, which asks for a rescale
  SCLREQ(false);
  EXPECT_FALSE(GSCLRQ());
  const float direction[] = {0.0f, 0.0f, 1.0f};
  SETCTB(direction, 3, 1);
  EXPECT_TRUE(GSCLRQ());

  auto calls = picture_calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "SETEYE 0.5 -1 0.5");
  EXPECT_EQ(
      calls[1],
      "PICNIT 1 0.5 -1 0.5 8 19 11 17 19 19 2 11 8 5 5 5 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1 1 1 3 "
      "4 7.5 20 10 4 10 0 4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1");
  // The last line is the GSCLRQ inquiry just made, which records itself, so SETCTB is the one
  // before it.
  EXPECT_EQ(calls[calls.size() - 2], "SETCTB 0 0 1 3 1");
}

TEST_F(Picture, SettingNumbersOutsideTheArraysAreSystemErrors) {
  start();
  EXPECT_EXIT(GPIREA(26), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: GPIREA");
  EXPECT_EXIT(SPIINT(-1, 3), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: SPIINT");
}

// One DEVLST call and its answers. numbers goes in holding one value and comes back holding the
// result, as does names when a width is given.
struct DevlstCase {
  const char* function;
  int number;  // numbers[0] given
  int capacity;
  int width;  // width of the caller's name field; 0: none given
  std::vector<std::string> names;
  std::vector<int> numbers;
  int count;
  int status;
};

TEST_F(Picture, DeviceListsHoldTheDummyDisplayAndNoHardcopyDevice) {
  // All rows run against the same module state. The default rows pass 0, which asks for the
  // default; another number would set it, as the next test shows. A capacity of 0 gives status -1
  // instead of a list.
  const DevlstCase cases[] = {
      {"DISPLAY-LIST", 0, 10, 0, {"DUMMY               "}, {1}, 1, 1},
      {"DISPLAY-LIST", 0, 0, 0, {}, {0}, 0, -1},
      {"HARDCOPY-LIST", 0, 10, 0, {}, {0}, 0, 1},
      {"DISPLAY-DEFAULT", 0, 1, 15, {"DUMMY          "}, {1}, 1, 0},
      {"HARDCOPY-DEFAULT", 0, 1, 30, {"UNKNOWN                       "}, {13}, 1, -2},
      {"DEVICE-NAME", 1, 1, 15, {"DUMMY          "}, {1}, 1, 1},
      {"DEVICE-NAME", 72, 1, 15, {"UNKNOWN        "}, {72}, 1, -3},
      {"DEVICE-NAME", 90, 1, 15, {"UNKNOWN        "}, {90}, 1, -3},
      {"PRINTER-LIST", 0, 1, 0, {}, {0}, -7, -99},
  };
  for (const DevlstCase& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.number));
    std::vector<std::string> names;
    // The given width decides the padding: DUMMY comes back with 10 blanks in a field of 15, and
    // with 15 blanks, 20 characters in all, when no field is given.
    if (c.width > 0) names.assign(1, std::string(static_cast<std::size_t>(c.width), '#'));
    std::vector<int> numbers = {c.number};
    // -7 is an answer no valid function gives here, so a count still at -7 shows that the unknown
    // PRINTER-LIST left it alone and set only the status.
    int count = -7, status = -7;
    DEVLST(c.function, names, numbers, c.capacity, count, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(count, c.count);
    if (c.status != -99) {
      EXPECT_EQ(names, c.names);
      EXPECT_EQ(numbers, c.numbers);
    }
  }
}

// A display default that is not in the list answers "UNKNOWN" and no longer has a position there.
TEST_F(Picture, DisplayDefaultOutsideTheListIsUnknown) {
  std::vector<std::string> names;
  std::vector<int> numbers = {72};
  int count = 0, status = 0;
  DEVLST("DISPLAY-DEFAULT", names, numbers, 1, count, status);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(names[0], "UNKNOWN             ");
  // Passing 0 reads the default back: 72 was kept although it is not listed, and the list below
  // still has its single entry.
  numbers = {0};
  DEVLST("DISPLAY-DEFAULT", names, numbers, 1, count, status);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(numbers[0], 72);
  DEVLST("DISPLAY-LIST", names, numbers, 5, count, status);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(picture_calls()[0], "DEVLST \"DISPLAY-DEFAULT\" 72 1");
}

// What a paper-size or orientation inquiry returns: the names it counts (trimmed) and the default's
// position.
using PaperAnswer = std::pair<std::vector<std::string>, int>;
PaperAnswer inquire(void (*inquiry)(std::vector<std::string>&, int&, int&, int), int capacity) {
  std::vector<std::string> names;
  int count = -1, at = -1;
  inquiry(names, count, at, capacity);
  EXPECT_GE(count, 0);
  EXPECT_LE(static_cast<std::size_t>(count), names.size());
  // The vector may hold more names than are counted. The check on count does not end the function,
  // so max() keeps a negative count from turning into a huge size.
  names.resize(static_cast<std::size_t>(std::max(count, 0)));
  for (std::string& n : names) n = trim(n);
  return {names, at};
}

// Paper sizes and orientations follow the hardcopy default: none is listed, so the first table
// entry (the neutral file) answers; a PostScript default offers the A sizes by the current paper.
TEST_F(Picture, PaperSizesAndOrientationsFollowTheHardcopyDefault) {
  start();
  EXPECT_EQ(inquire(GPISIZ, 10), (PaperAnswer{{"A4"}, 1}));
  EXPECT_EQ(inquire(GPIORI, 10), (PaperAnswer{{"PORTRAIT"}, 1}));

  std::vector<std::string> names;
  // Naming 90 makes it the hardcopy default, and the inquiries below answer for it.
  std::vector<int> numbers = {90};
  int count = 0, at = 0, status = 0;
  DEVLST("HARDCOPY-DEFAULT", names, numbers, 1, count, status);
  const std::vector<std::string> a_sizes = {"A1", "A2", "A3", "A4", "A5"};
  // Positions count from 1, so 4 is A4. With room for 5 the sixth name, US-LETTER, is dropped;
  // room for 6 brings it in.
  EXPECT_EQ(inquire(GPISIZ, 5), (PaperAnswer{a_sizes, 4}));  // portrait A4
  std::vector<std::string> with_letter = a_sizes;
  with_letter.push_back("US-LETTER");
  EXPECT_EQ(inquire(GPISIZ, 6), (PaperAnswer{with_letter, 4}));
  EXPECT_EQ(inquire(GPIORI, 5), (PaperAnswer{{"LANDSCAPE", "PORTRAIT"}, 2}));
  // A blank argument leaves that setting as it is: this call changes only the orientation, the
  // next one only the paper.
  SETPAG("L", " ");
  EXPECT_EQ(inquire(GPIORI, 5).second, 1);
  SETPAG(" ", "A3");  // set while landscape: stored as listed, 297 x 420
  EXPECT_EQ(inquire(GPISIZ, 5).second, 3);
  // A capacity of 4 is refused although only two orientations exist; the same inquiry passes with
  // 5.
  EXPECT_EXIT(GPIORI(names, count, at, 4), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: GPIORI");
}

TEST_F(Picture, IgdevWithoutADeviceIsASystemError) {
  // start() has not been called, so no slot holds a current device.
  EXPECT_EXIT(IGDEV(), ::testing::ExitedWithCode(1),
              "SYSTEM ERROR IN ROUTINE: IGDEV(.|\n)*NO CURRENT DEVICE");
  EXPECT_EXIT(INIDEV(), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: INIDEV");
}

// Reduces each slot to number and state. In the tests below {-1, 0} is a free slot, 1 an opened
// device that is not current, 2 a chosen device not yet opened and 3 the current, opened one.
std::vector<std::pair<int, int>> slots() {
  std::vector<std::pair<int, int>> out;
  for (const DeviceSlot& s : device_slots()) out.emplace_back(s.number, s.state);
  return out;
}

using Slots = std::vector<std::pair<int, int>>;

TEST_F(Picture, DevicesMoveThroughTheirSlots) {
  start();
  EXPECT_EQ(slots(), (Slots{{1, 2}, {-1, 0}, {-1, 0}, {-1, 0}}));
  EXPECT_EQ(IGDEV(), 1);
  INIDEV();
  EXPECT_EQ(slots(), (Slots{{1, 3}, {-1, 0}, {-1, 0}, {-1, 0}}));
  ACTDEV(101);  // the current device again: only the number changes
  EXPECT_EQ(slots(), (Slots{{101, 3}, {-1, 0}, {-1, 0}, {-1, 0}}));
  ACTDEV(90);
  EXPECT_EQ(slots(), (Slots{{101, 1}, {90, 2}, {-1, 0}, {-1, 0}}));
  EXPECT_EQ(IGDEV(), 90);
  ACTDEV(1);  // back to the display; the hardcopy slot was never opened
  EXPECT_EQ(slots(), (Slots{{1, 3}, {-1, 0}, {-1, 0}, {-1, 0}}));
  // Opened this time, so 90 keeps its slot in state 1 when 6 is chosen, whereas the unopened 90
  // above lost its slot.
  ACTDEV(90);
  INIDEV();
  ACTDEV(6);
  EXPECT_EQ(slots(), (Slots{{1, 1}, {90, 1}, {6, 2}, {-1, 0}}));
  // Ending a device frees its slot without moving the others: 6 stays in the third. ENDDEV(0) then
  // ends every opened device at once.
  ENDDEV(90);
  EXPECT_EQ(slots(), (Slots{{1, 1}, {-1, 0}, {6, 2}, {-1, 0}}));
  ENDDEV(0);  // a chosen device that was never opened stays
  EXPECT_EQ(slots(), (Slots{{-1, 0}, {-1, 0}, {6, 2}, {-1, 0}}));
  EXPECT_FALSE(was_issued("MAXIMUM NUMBER"));
}

TEST_F(Picture, AFifthDeviceIsRefused) {
  start();
  // Each device is opened before the next is chosen, since an unopened one would give up its slot
  // and the table would never fill.
  for (int device : {1, 90, 6, 93}) {
    ACTDEV(device);
    INIDEV();
  }
  const Slots full = {{1, 1}, {90, 1}, {6, 1}, {93, 3}};
  ASSERT_EQ(slots(), full);
  issued().clear();
  ACTDEV(13);
  EXPECT_TRUE(was_issued("MAXIMUM NUMBER OF ACTIVE DEVICES IS 4."));
  EXPECT_TRUE(was_issued("RESTART PROGRAM RUN IF NEW DEVICE IS NECESSARY"));
  // The refused call still takes the current state from 93, which drops from 3 to 1, so no device
  // is current afterwards.
  EXPECT_EQ(slots(), (Slots{{1, 1}, {90, 1}, {6, 1}, {93, 1}}));
}

int redraws = 0;
void count_redraw() {
  ++redraws;
}

struct PanelRow {
  const char* name;
  int kind;
  int code;
  std::vector<std::string> lines;  // trimmed
};

std::vector<std::string> trimmed(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    EXPECT_EQ(l.size(), 80u);
    // For a line of blanks find_last_not_of returns npos, and adding 1 wraps it to 0, which gives
    // an empty string. The "//" button relies on this.
    out.emplace_back(l.substr(0, l.find_last_not_of(' ') + 1));
  }
  return out;
}

TEST_F(Picture, PwdbarRegistersTheRedrawAndFillsTheBar) {
  const std::string early[] = {"EARLY;"};
  // Labels and toggles given before PWDBAR leave no entry, while a button is kept. EARLY therefore
  // heads the table with kind 2, and LATE, added after the bar, gets kind 3.
  PANLAB("Early:", 3);  // nothing before the bar
  PANTGL("A", early, "B", early, true);
  PANBUT("EARLY", early);  // a built-in button
  redraws = 0;
  PWDBAR(count_redraw);
  // Calls the redraw by the name PWDBAR registered it under, which shows that the registration
  // reached the routine table.
  CallRoutine("VIMO-REDRAW");
  EXPECT_EQ(redraws, 1);
  PANBUT("LATE", early);

  const PanelRow expected[] = {
      {"EARLY   ", 2, 4093, {"EARLY;"}}, {"PAN     ", 1, 4074, {}},   {"ROTATE  ", 1, 4087, {}},
      {"X-AXIS  ", 1, 4079, {}},         {"Y-AXIS  ", 1, 4078, {}},   {"Z-AXIS  ", 1, 4077, {}},
      {"DEFAULT ", 1, 4076, {}},         {"ZOOM IN ", 1, 4089, {}},   {"ZOOM FR ", 1, 4090, {}},
      {"REFRESH ", 1, 4092, {}},         {"LEARN   ", 1, 4086, {}},   {";       ", 2, 4093, {";"}},
      {"..      ", 2, 4093, {".."}},     {"//      ", 2, 4093, {""}}, {"LATE    ", 3, 4093, {"EARLY;"}},
  };
  const auto& table = button_panels();
  // Ends the test on a mismatch, because the loop below indexes expected by the table's size.
  ASSERT_EQ(table.size(), std::size(expected));
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].name, expected[i].name);
    EXPECT_EQ(table[i].kind, expected[i].kind);
    EXPECT_EQ(table[i].code, expected[i].code);
    EXPECT_EQ(trimmed(table[i].lines), expected[i].lines);
  }
}

TEST_F(Picture, TogglesShowTheHalfTheirStateCalls) {
  PWDBAR(count_redraw);
  const std::size_t base = button_panels().size();
  const std::string on[] = {"ON;", "DISPLAY;"}, off[] = {"OFF;"};
  PANTGL("Up", on, "Down", off, false);
  PANTGL("Left", on, "Right", off, true);
  PANLAB("Sep", 1);
  PANLAB("Head:", 2);
  PANLAB("Lab:", 3);
  PANLAB("None", 4);
  const auto& t = button_panels();
  // Each toggle adds two entries and label types 1 to 3 add one each: 4 + 3 = 7. Type 4 adds none,
  // though its call is recorded.
  ASSERT_EQ(t.size(), base + 7);
  // A negative kind marks the half not shown. State false shows the first half (5, -6), state true
  // the second (-5, 6).
  const int kinds[] = {5, -6, -5, 6, 4, 8, 7};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(t[base + i].kind, kinds[i]) << i;
  // Partners are table positions counted from 1: the entry at index base names position base + 2,
  // which is index base + 1, and that one points back.
  EXPECT_EQ(t[base].partner, static_cast<int>(base) + 2);
  EXPECT_EQ(t[base + 1].partner, static_cast<int>(base) + 1);
  EXPECT_EQ(trimmed(t[base + 2].lines), (std::vector<std::string>{"ON;", "DISPLAY;"}));
  EXPECT_EQ(t[base + 5].name, "Head:   ");
  EXPECT_EQ(picture_calls().back(), "PANLAB \"None\" 4");
  EXPECT_EQ(picture_calls()[picture_calls().size() - 6],
            "PANTGL \"Up\" \"ON;\" \"DISPLAY;\" 2 \"Down\" \"OFF;\" 1 F");
}

// The table keeps to its room of 60 entries and 200 command lines: what does not fit whole is left out.
TEST_F(Picture, ThePanelTableKeepsToItsRoom) {
  PWDBAR(count_redraw);  // 13 entries with 3 command lines
  auto lines = [] {
    std::size_t n = 0;
    for (const ButtonPanelEntry& e : button_panels()) n += e.lines.size();
    return n;
  };
  const std::vector<std::string> five(5, "X;");
  for (int i = 0; i < 50; ++i) PANBUT("B", five);
  EXPECT_EQ(lines(), 198u);  // 39 buttons fit; the 40th would need 203 lines
  const std::string one[] = {"Y;"};
  // The toggle needs two lines and brings the total from 198 to exactly 200. Button C would need
  // one more and is left out, so Off stays last.
  PANTGL("On", one, "Off", one, false);
  PANBUT("C", one);
  EXPECT_EQ(lines(), 200u);
  EXPECT_EQ(button_panels().back().name, "Off     ");
  // Labels carry no command lines, so only the entry limit stops them: 13 + 39 + 2 = 54 entries
  // leave room for six of the ten.
  for (int i = 0; i < 10; ++i) PANLAB("Lab:", 3);
  EXPECT_EQ(button_panels().size(), 60u);
  EXPECT_EQ(button_panels().back().kind, 7);
}

// The graphics commands record the call, answer that they are missing and leave their results alone.
TEST_F(Picture, GraphicsCommandsAreNotAvailable) {
  struct Case {
    void (*call)(bool& flag);
    const char* line;
    const char* answer;
  };
  const Case cases[] = {
      {[](bool& f) { DISPCM(f); }, "DISPCM T", "DISPLAY IS NOT AVAILABLE IN THIS VERSION"},
      {[](bool&) { ANNSYM(2); }, "ANNSYM 2", "LABEL IS NOT AVAILABLE IN THIS VERSION"},
      {[](bool& f) { ROTACM(1, f); }, "ROTACM 1 T", "ROTATE IS NOT AVAILABLE IN THIS VERSION"},
      {[](bool& f) { ZOOMCM(1, f); }, "ZOOMCM 1 T", "ZOOM IS NOT AVAILABLE IN THIS VERSION"},
      {[](bool& f) { PLOTCM(f); }, "PLOTCM T", "PLOT IS NOT AVAILABLE IN THIS VERSION"},
      {[](bool& f) { f = !KRVSEG(); }, "KRVSEG", "SET GRAPHICS IS NOT AVAILABLE IN THIS VERSION"},
      {[](bool&) { KRVSPL(); }, "KRVSPL", "SET PLOT IS NOT AVAILABLE IN THIS VERSION"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    issued().clear();
    bool flag = true;
    c.call(flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(picture_calls().back(), c.line);
    EXPECT_TRUE(was_issued(c.answer));
  }
}

TEST_F(Picture, DrawingKeepsTheDisplayRecord) {
  // A reference to the module's own record, so the checks below see what the calls changed.
  ModelDisplayState& d = model_display_state();
  d.options = {1, 2, 3, 4, 5, 6, 7};
  // Filled with 9 so that the identity matrix and zero shift found afterwards must have been
  // written by the two calls.
  d.transformation.fill(9.0f);
  DRWINI(4, 2, 1);
  CLRDSM();
  EXPECT_EQ(d.options, (std::array<int, 7>{0, 0, 3, 4, 5, 6, 7}));
  EXPECT_EQ(d.draw_type, 4);
  EXPECT_EQ(d.draw_index, 2);
  EXPECT_EQ(d.load_word, 1);
  EXPECT_TRUE(d.drawing_set_up);
  EXPECT_EQ(d.transformation, (std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  graphics_error_note() = {23, 1, 2, 3, 4, 5};
  start();
  INIDEV();  // a driver error noted before the open is cleared by it
  EXPECT_EQ(graphics_error_note(), GraphicsErrorNote{});
}

std::vector<std::string> observed;
// Records a call of its own while it still holds the line it was handed.
void observe_and_record(std::string_view line) {
  // GSCLRQ is recorded and observed as well; without this return the observer would call itself
  // without end.
  if (line.starts_with("GSCLRQ")) return;
  GSCLRQ();
  // Copied only after the nested call has added its line, so a line that had moved in the meantime
  // would show up here.
  observed.emplace_back(line);
}

// An observer may call the module: the line it is handed stays valid while the record grows.
TEST_F(Picture, AnObserverMayCallTheModule) {
  observed.clear();
  set_picture_call_observer(observe_and_record);
  for (int i = 0; i < 40; ++i) SETDSM(i);
  set_picture_call_observer(nullptr);
  ASSERT_EQ(observed.size(), 40u);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(observed[static_cast<std::size_t>(i)], "SETDSM " + std::to_string(i));
  auto calls = picture_calls();
  // Each SETDSM is followed by the observer's GSCLRQ: 40 x 2 = 80 lines, with SETDSM i at index
  // 2i.
  ASSERT_EQ(calls.size(), 80u);
  EXPECT_EQ(calls[2], "SETDSM 1");
  EXPECT_EQ(calls[3], "GSCLRQ");
}

TEST_F(Picture, TheRecordKeepsItsLatestLines) {
  for (int i = 0; i < 50001; ++i) SETDSM(i);
  auto calls = picture_calls();
  // Of the 50001 lines the oldest 25000, numbers 0 to 24999, are gone, which leaves 25001.
  EXPECT_EQ(calls.size(), 25001u);
  EXPECT_EQ(calls.front(), "SETDSM 25000");
  EXPECT_EQ(calls.back(), "SETDSM 50000");
}

TEST_F(Picture, VersionRecord) {
  std::string p(20, '?'), s(30, '?'), v(10, '?'), f4(3, '?'), f5(3, '?'), d(11, '?');
  VRSVIM(p, s, v, f4, f5, d);
  EXPECT_EQ(p, "VIMO                ");
  EXPECT_EQ(s, "TAVEX Picture Module          ");
  EXPECT_EQ(v, "7.1-03    ");
  EXPECT_EQ(f4, "   ");
  EXPECT_EQ(d, "13-MAY-2014");
}

}  // namespace
}  // namespace korval
