// The storage drivers: the buffer driver's compaction and areas, and the
// graphics command file, checked against hand-made goldens and read back by
// a Fortran program as unformatted sequential records.
#include "graphics/core/storedrv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/drvsupport.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "tests/graphics/fixture.h"

namespace korval {
namespace {

using Words = std::vector<std::int32_t>;
using testkit::seen_codes;

// ---- The buffer driver, driven through the block ----

class BufferDriver : public testkit::GraphicsCore {
 protected:
  // Sends a control letter with words 1-5.
  void control(int letter, std::array<std::int32_t, 5> words = {}) {
    DriverBlock& b = driver_block();
    for (int n = 1; n <= 5; ++n) b.word(n) = words[static_cast<std::size_t>(n - 1)];
    b.control = control_word(0, letter);
    int request = kControlRequest;
    DVBUFF(request);
  }
  // A fresh area of capacity words from index 1, stored into with mode 2.
  std::int32_t begin(int capacity) {
    std::int32_t base = 0;
    DynAlloc(capacity * 4, base);
    control(kStoreBeginLetter, {capacity, 0, 2, base, 1});
    return base;
  }
  // Sends an order (its words from the order word on); the return flag it left.
  int order(const Words& words) {
    DriverBlock& b = driver_block();
    b.return_flag() = 0;
    b.order_length() = static_cast<int>(words.size());
    for (std::size_t k = 0; k < words.size(); ++k) b.item(static_cast<int>(k) + 1) = words[k];
    int request = kExecuteOrder;
    DVBUFF(request);
    return b.return_flag();
  }
  Words point(int subtype, float x, float y, float z) {
    return {order_csv(kPointOrder, subtype, 0), word_of(x), word_of(y), word_of(z)};
  }
  // The first n words of the area at base.
  Words area(std::int32_t base, int n) {
    Words words(static_cast<std::size_t>(n));
    CopyDynWords(base, 1, words.data(), n, 0);
    return words;
  }
  int words_used() {
    control(kStoreEndLetter);
    return driver_block().status;
  }
};

TEST_F(BufferDriver, OpenAndCapabilities) {
  control(kOpenLetter);
  DriverBlock& b = driver_block();
  EXPECT_EQ(b.word(3), 1);
  EXPECT_EQ(b.word(4), 0);
  EXPECT_EQ(b.word(5), 1);
  b.status = 16;
  control(kCapabilityLetter, {1, 6, 81, 0, 0});
  EXPECT_EQ(b.item(8), 1);
  EXPECT_EQ(b.item(16), 5);
  EXPECT_EQ(b.cap(3), 10000.0F);
  EXPECT_EQ(b.caps[4], 0x3727C5AC);
  begin(10);
  EXPECT_EQ(words_used(), 0);
}

// Each coordinate equal to the last point's is left out and marks the order word; a picture
// boundary and a picture reference start the comparison from 0, 0, 0 again.
TEST_F(BufferDriver, StoresAndCompacts) {
  control(kOpenLetter);
  const std::int32_t base = begin(100);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Step {
    Words order;
    Words stored;
  };
  const std::vector<Step> steps = {
      {point(3, 0.5F, 0.25F, 0), {53 + 1024, word_of(0.5F), word_of(0.25F)}},
      {point(3, 0.5F, 0.75F, 0), {53 + 256 + 1024, word_of(0.75F)}},  // same x and z
      {point(1, 0.5F, 0.75F, 0), {21 + 256 + 512 + 1024}},
      {{order_csv(kAttributeOrder, kRegenerationAttribute, 1)}, {}},
      {{order_csv(kColourOrder, 1, 3), 0, 1, 2}, {}},
      {{order_csv(kAttributeOrder, kLineTypeAttribute, 2)}, {2 * 256 + 16 + 8}},
      {{order_cv(kPictureBoundary, 0)}, {}},
      {point(3, 0.5F, 0.25F, 0), {53 + 1024, word_of(0.5F), word_of(0.25F)}},
      {{order_cv(kPictureReference, 7)}, {7 * 16 + 1}},
      {point(3, 0.5F, 0.25F, 0), {53 + 1024, word_of(0.5F), word_of(0.25F)}},
      {{53 + 1024, word_of(1), word_of(2), 0}, {53 + 1024, word_of(1), word_of(2), 0}},  // value bits: as given
      {point(3, nan, 0.25F, 0), {53 + 512 + 1024, word_of(nan)}},
      {point(3, nan, 0.25F, 0), {53 + 512 + 1024, word_of(nan)}},  // a NaN never equals
      {{order_cv(kProbeOrder, 0)}, {}},
      {{order_cv(kPictureDelete, 4)}, {}},
      {{order_csv(kColourOrder, 2, 1), 5}, {order_csv(kColourOrder, 2, 1), 5}},
  };
  Words expected;
  for (const Step& s : steps) {
    EXPECT_EQ(order(s.order), 0);
    expected.insert(expected.end(), s.stored.begin(), s.stored.end());
  }
  ASSERT_EQ(words_used(), static_cast<int>(expected.size()));
  order({order_cv(kPictureBoundary, 0)});  // the end of the picture flushes the staging
  EXPECT_EQ(area(base, static_cast<int>(expected.size())), expected);
}

// An area that fills in the middle of an order keeps the rest pending; after the next 'B' the same
// order request stores it whole; a 'B' that stops storing drops it.
TEST_F(BufferDriver, AFullAreaKeepsTheOrderPending) {
  control(kOpenLetter);
  const std::int32_t first = begin(5);
  EXPECT_EQ(order(point(3, 0.1F, 0.2F, 0.3F)), 0);
  EXPECT_EQ(order(point(3, 0.4F, 0.5F, 0.6F)), 1);
  EXPECT_EQ(words_used(), 5);
  const std::int32_t second = begin(10);
  EXPECT_EQ(order(point(3, 0.4F, 0.5F, 0.6F)), 0);  // the repeated request continues it
  EXPECT_EQ(order(point(3, 0.4F, 0.5F, 0.7F)), 0);
  order({order_cv(kPictureBoundary, 0)});
  EXPECT_EQ(area(first, 5), (Words{53, word_of(0.1F), word_of(0.2F), word_of(0.3F), 53}));
  EXPECT_EQ(area(second, 5), (Words{word_of(0.4F), word_of(0.5F), word_of(0.6F), 53 + 256 + 512, word_of(0.7F)}));
  EXPECT_EQ(words_used(), 5);

  // A picture reference that waits for its area resets the comparison once it is stored.
  const std::int32_t third = begin(4);
  order(point(1, 0.5F, 0.5F, 0.5F));
  EXPECT_EQ(order({order_cv(kPictureReference, 3)}), 1);
  const std::int32_t fourth = begin(10);
  order({order_cv(kPictureReference, 3)});
  order(point(1, 0.5F, 0.5F, 0.5F));
  order({order_cv(kPictureBoundary, 0)});
  EXPECT_EQ(area(third, 4), (Words{21, word_of(0.5F), word_of(0.5F), word_of(0.5F)}));
  EXPECT_EQ(area(fourth, 5), (Words{3 * 16 + 1, 21, word_of(0.5F), word_of(0.5F), word_of(0.5F)}));

  // Storing stopped: the pending rest is dropped, and the next order starts afresh.
  begin(4);
  order(point(1, 0.1F, 0.1F, 0.1F));
  EXPECT_EQ(order(point(1, 0.2F, 0.1F, 0.1F)), 1);
  control(kStoreBeginLetter, {0, 0, 0, 0, 0});
  EXPECT_EQ(order(point(1, 0.2F, 0.1F, 0.1F)), 0);  // ignored while storing is stopped
  const std::int32_t fifth = begin(10);
  order({order_csv(kAttributeOrder, kLineTypeAttribute, 1)});
  order({order_cv(kPictureBoundary, 0)});
  EXPECT_EQ(area(fifth, 1), (Words{280}));
  EXPECT_EQ(words_used(), 1);
}

// Points compacted straight into the staging run past its 50 words in every way: an order that
// ends on word 50, one that crosses it by one to three words, one that starts after it. The area
// gets every word in order, and the words used count the staged ones too.
TEST_F(BufferDriver, PointsRunAcrossTheStaging) {
  control(kOpenLetter);
  const std::int32_t base = begin(400);
  Words expected;
  auto send = [&](float x, float y, float z, const Words& stored) {
    EXPECT_EQ(order(point(kDrawPoint, x, y, z)), 0);
    expected.insert(expected.end(), stored.begin(), stored.end());
  };
  for (int k = 1; k <= 40; ++k) {  // all three coordinates change: four words each
    const float v = static_cast<float>(k);
    send(v, v / 2, v / 4, {53, word_of(v), word_of(v / 2), word_of(v / 4)});
  }
  for (int k = 1; k <= 30; ++k) {  // only x changes, y and z stay as the last point left them: two words
    const float v = static_cast<float>(100 + k);
    send(v, 20.0F, 10.0F, {53 + 512 + 1024, word_of(v)});
  }
  for (int k = 1; k <= 30; ++k) {  // x and y change: three words each
    const float v = static_cast<float>(200 + k);
    send(v, -v, 10.0F, {53 + 1024, word_of(v), word_of(-v)});
  }
  ASSERT_EQ(words_used(), static_cast<int>(expected.size()));
  order({order_cv(kPictureBoundary, 0)});
  EXPECT_EQ(area(base, static_cast<int>(expected.size())), expected);
  EXPECT_TRUE(seen_codes().empty());
}

// A point order is compacted only with value 0 and a subtype up to 11; the others are stored as
// they came. A point order that fills the area to its last word is stored at once; one that finds
// less room than its words waits with the rest for another area.
TEST_F(BufferDriver, OnlyPlainPointsAreCompactedAndTheAreaIsKept) {
  control(kOpenLetter);
  const std::int32_t first = begin(10);
  const Words subtype12 = {order_csv(kPointOrder, 12, 0), word_of(0.0F), word_of(0.0F), word_of(0.0F)};
  EXPECT_EQ(order(subtype12), 0);
  EXPECT_EQ(order({order_csv(kPointOrder, 11, 0), word_of(0.0F), word_of(0.0F), word_of(1.0F)}), 0);
  EXPECT_EQ(order(point(kDrawPoint, 1.0F, 2.0F, 3.0F)), 0);  // the area's last four words
  EXPECT_EQ(words_used(), 10);
  EXPECT_EQ(order(point(kDrawPoint, 4.0F, 5.0F, 6.0F)), 1);
  EXPECT_EQ(words_used(), 10);
  const std::int32_t second = begin(7);
  EXPECT_EQ(order(point(kDrawPoint, 4.0F, 5.0F, 6.0F)), 0);
  EXPECT_EQ(order(point(kDrawPoint, 7.0F, 8.0F, 9.0F)), 1);  // three words of room for four
  EXPECT_EQ(words_used(), 7);
  const std::int32_t third = begin(4);
  EXPECT_EQ(order(point(kDrawPoint, 7.0F, 8.0F, 9.0F)), 0);
  order({order_cv(kPictureBoundary, 0)});
  Words stored = subtype12;
  stored.insert(stored.end(), {order_csv(kPointOrder, 11, 0) + 256 + 512, word_of(1.0F)});
  stored.insert(stored.end(), {53, word_of(1.0F), word_of(2.0F), word_of(3.0F)});
  EXPECT_EQ(area(first, 10), stored);
  EXPECT_EQ(area(second, 7),
            (Words{53, word_of(4.0F), word_of(5.0F), word_of(6.0F), 53, word_of(7.0F), word_of(8.0F)}));
  EXPECT_EQ(area(third, 1), (Words{word_of(9.0F)}));
  EXPECT_EQ(words_used(), 1);
  EXPECT_TRUE(seen_codes().empty());
}

// ---- The command file ----

// A golden command file as its words, from the hand-made text.
std::vector<Words> golden_records(const std::string& name) {
  std::vector<Words> records;
  for (const std::string& line : testkit::lines_of(std::string(KORVAL_GRAPHICS_GOLDEN) + "/" + name)) {
    if (line.empty() || line.starts_with("#")) continue;
    if (line == "record") {
      records.emplace_back();
      continue;
    }
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    int repeat = 1;
    if (kind.starts_with("*")) {
      repeat = std::stoi(kind.substr(1));
      in >> kind;
    }
    Words group;
    do {
      std::string value;
      in >> value;
      if (kind == "c") {
        std::int32_t w = 0;
        std::memcpy(&w, value.data(), 4);
        group.push_back(w);
      } else if (kind == "i") {
        group.push_back(std::stoi(value));
      } else if (kind == "r") {
        group.push_back(word_of(std::stof(value)));
      } else if (kind == "z") {
        group.insert(group.end(), static_cast<std::size_t>(std::stoi(value)), 0);
      }
    } while (in >> kind);
    for (int k = 0; k < repeat; ++k) records.back().insert(records.back().end(), group.begin(), group.end());
  }
  return records;
}

// The bytes of an unformatted sequential file of those records: each framed by its byte count.
std::string file_bytes(const std::vector<Words>& records) {
  std::string bytes;
  for (const Words& r : records) {
    const std::int32_t count = static_cast<std::int32_t>(r.size() * 4);
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    bytes.append(reinterpret_cast<const char*>(r.data()), r.size() * 4);
    bytes.append(reinterpret_cast<const char*>(&count), 4);
  }
  return bytes;
}

// What the Fortran reader prints for those records.
std::vector<std::string> reader_lines(const std::vector<Words>& records) {
  std::vector<std::string> lines;
  for (std::size_t n = 0; n < records.size(); ++n) {
    lines.push_back("record " + std::to_string(n + 1));
    for (std::int32_t w : records[n]) lines.push_back(std::to_string(w));
  }
  return lines;
}

class CommandFile : public testkit::GraphicsCore {
 protected:
  std::string file() const { return dir_.file("KOLP.CMD"); }

  void open(int options = 0) {
    if (options != 0) NITOPT(3, std::vector<int>{0, 0, options});
    ASSERT_EQ(OPNFIL(8, file(), static_cast<int>(file().size())), 99);
    NITDEV(8);
    ASSERT_EQ(current_device_code(), 8);
  }
  // A picture of a move and a draw: its begin, the move sent with the draw, its end.
  void points() {
    BGNPIC(1);
    LINE(0.25F, 0.25F, 0);
    LINE(0.75F, 0.75F, 1);
    ENDPIC();
  }
  // Compares the file with a golden, and what the Fortran reader reads of it.
  void expect_golden(const std::string& name) {
    const std::vector<Words> records = golden_records(name);
    for (const Words& r : records) ASSERT_EQ(r.size(), 280u);
    EXPECT_EQ(testkit::slurp(file()), file_bytes(records));
    expect_fortran_reads(reader_lines(records));
  }
  void expect_fortran_reads(const std::vector<std::string>& expected) {
    const bool ci = std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true";
    if (std::system("command -v gfortran > /dev/null 2>&1") != 0) {
      if (ci) FAIL() << "gfortran is missing: the command file cannot be read back";
      GTEST_SKIP() << "gfortran is not installed; the Fortran read-back is skipped (make test installs it)";
    }
    const std::string reader = dir_.file("reader");
    const std::string out = dir_.file("reader.txt");
    const std::string compile =
        "gfortran -o " + reader + " " + std::string(KORVAL_GRAPHICS_TESTS) + "/cmdfile_reader.f90 2>&1";
    ASSERT_EQ(std::system(compile.c_str()), 0);
    ASSERT_EQ(std::system((reader + " " + file() + " > " + out).c_str()), 0);
    EXPECT_EQ(testkit::lines_of(out), expected);
  }
};

// The probe of the open device writes nothing into the file.
TEST_F(CommandFile, APictureIsOneRecord) {
  open();
  points();
  int loaded = 0;
  INQDRV(8, loaded);
  EXPECT_EQ(loaded, 1);
  RLSDEV(8);
  EXPECT_TRUE(seen_codes().empty());
  expect_golden("cmdfile_picture.txt");
}

TEST_F(CommandFile, AnOrderEndingOnWord280) {
  open();
  ORDCV(kPictureBoundary, 1);
  for (int k = 0; k < 91; ++k) ORDPAR(kPointOrder, kDrawPoint, std::vector<float>{0.5F, 0.25F, 0});
  DriverBlock& b = driver_block();
  b.order_word() = order_csv(kPointOrder, kDrawPoint, 0) + 1024;
  b.parameter(1) = word_of(0.5F);
  b.parameter(2) = word_of(0.25F);
  b.parameter(3) = 0;
  b.order_length() = 4;
  ORDOUT();
  ORDCV(kPictureBoundary, 0);
  RLSDEV(8);
  expect_golden("cmdfile_boundary.txt");
}

TEST_F(CommandFile, OpenOption3KeepsEveryCoordinate) {
  open(1);
  points();
  RLSDEV(8);
  expect_golden("cmdfile_fullpoints.txt");
}

// Without a name from OPNFIL the driver asks on the terminal.
TEST_F(CommandFile, TheNameIsAskedWhenNoneWasGiven) {
  const std::string answers = dir_.file("answers.txt");
  testkit::spill(answers, file() + "\n");
  constexpr int kAnswerUnit = 44;
  UnitOpen read;
  read.status = UnitStatus::Old;
  ASSERT_EQ(unit_open(kAnswerUnit, answers, read), 0);
  int input_unit = kAnswerUnit, output_unit = kOutputUnit;
  IOUNIT(1, input_unit, output_unit);
  NITDEV(8);
  points();
  RLSDEV(8);
  unit_close(kAnswerUnit);
  EXPECT_EQ(output(), (std::vector<std::string>{"Name of file where KOLP-F commands are to be stored:"}));
  EXPECT_EQ(testkit::slurp(file()), file_bytes(golden_records("cmdfile_picture.txt")));
}

// A file that cannot be opened refuses the device at 'C'.
TEST_F(CommandFile, AFileThatCannotBeOpenedRefusesTheDevice) {
  const std::string name = "/no-such-folder-of-korval/x";
  ASSERT_EQ(OPNFIL(8, name, static_cast<int>(name.size())), 99);
  NITDEV(8);
  EXPECT_EQ(output(), (std::vector<std::string>{"Error when opening file"}));
  EXPECT_EQ(seen_codes(), (std::vector<int>{133}));
  EXPECT_EQ(slot_type(1), 0);
  EXPECT_EQ(current_device_code(), -1);
}

// A record that cannot be written is said on the terminal and reported as a driver error, and so
// is a last record or close that fails.
TEST_F(CommandFile, FailedWritesAreReported) {
  const std::string full = "/dev/full";
  ASSERT_EQ(OPNFIL(8, full, static_cast<int>(full.size())), 99);
  NITDEV(8);
  ASSERT_EQ(current_device_code(), 8);
  for (int k = 0; k < 40 * 280 && seen_codes().empty(); ++k) ORDCV(kPictureBoundary, 1);
  EXPECT_EQ(seen_codes(), (std::vector<int>{233}));
  EXPECT_EQ(testkit::recording_exit().seen[0][callstate::kValue], -1);
  RLSDEV(8);
  EXPECT_EQ(seen_codes(), (std::vector<int>{233, 233}));
  EXPECT_EQ(output(), (std::vector<std::string>{"Error when writing file", "Error when writing file"}));
}

}  // namespace
}  // namespace korval
