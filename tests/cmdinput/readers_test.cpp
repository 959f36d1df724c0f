// The number grammar, the written form of reals and the integer, real and
// text readers with their defaults, retries and messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/state.h"
#include "support/fixtext.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::CommandFeed;
using testkit::count_holding;
using testkit::count_of;
using testkit::has_line;
using Lines = std::vector<std::string>;




// ---- Numbers ----

// The command language's number grammar: sign, digits, point, E or D exponent, the whole word.
TEST(Numbers, Grammar) {
  struct Case {
    std::string word;
    int status;
    double value;
  };
  const Case cases[] = {
      {"12", 0, 12.0},
      {"-1.5E3", 0, -1500.0},
      {"+2.5d-2", 0, 0.025},
      {"1.5D+2  ", 0, 150.0},
      {".5", 0, 0.5},
      {"5.", 0, 5.0},
      {"-.25e1", 0, -2.5},
      {"1E-400", 0, 0.0},
      {std::string(99, '7'), 0, 7.777777777777778e98},
      {"", -3, 0.0},
      {"ABC", -3, 0.0},
      {"inf", -3, 0.0},
      {"nan", -3, 0.0},
      {"+.E", -3, 0.0},
      {"0x1A", 64, 0.0},
      {"1,5", 64, 0.0},
      {"1 2", 64, 0.0},
      {"1.2.3", 64, 0.0},
      {"--1", 64, 0.0},
      {"1E", 64, 0.0},
      {"E5", 64, 0.0},
      {".E5", 64, 0.0},
      {"1E+", 64, 0.0},
      {"12A", 64, 0.0},
      {"1E400", 64, 0.0},
      {"1E99999999999999999999", 64, 0.0},
      {std::string(100, '7'), 64, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    int status = 99;
    const double value = NUMPAR(c.word, status);
    EXPECT_EQ(status, c.status);
    EXPECT_DOUBLE_EQ(value, c.value);
  }
}

// Integers: the largest magnitude and its sign, whole reals accepted, fractions refused with the
// truncated value; reals: a value beyond the 32-bit range is refused rather than made infinite.
TEST(Numbers, IntegersAndReals) {
  CommandFeed feed({});
  struct Case {
    const char* word;
    int status;
    int value;
  };
  const Case cases[] = {
      {"10000000", 0, 10000000},
      {"-10000000", 0, -10000000},
      {"10000001", -1, 10000000},
      {"-10000001", -1, -10000000},
      {"1E7", 0, 10000000},
      {"2.0", 0, 2},
      {"2.5", -2, 2},
      {"-2.5", -2, -2},
      {"ABC", -3, 0},
      {"2X", 64, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    int status = 99;
    EXPECT_EQ(INTPAR(c.word, status), c.value);
    EXPECT_EQ(status, c.status);
  }
  int status = 99;
  EXPECT_EQ(REAPAR("3.4028235E38", status), FLT_MAX);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(REAPAR("-1E39", status), 0.0f);
  EXPECT_EQ(status, 64);
  EXPECT_EQ(REAPAR("1.4E-45", status), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(status, 0);
}

// The written form: 24 characters, left-aligned; seven decimals with trailing zeros dropped down to
// one; a scientific form where seven decimals would lose the value.
TEST(Numbers, WrittenForm) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {5.0f, "5.0"},
      {0.0f, "0.0"},
      {-2.5f, "-2.5"},
      {0.25f, "0.25"},
      {1234567.0f, "1234567.0"},
      {-10000000.0f, "-10000000.0"},
      {1.0e-8f, "1.0E-08"},
      {1.0e20f, "1.0E+20"},
      {-FLT_MAX, "-3.4028235E+38"},
      {0.123456789f, "1.2345679E-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(REAFMT(c.value), fixtext::pad(c.text, 24));
  }
}

// Every written real reads back to the same 32-bit value: random bit patterns over the whole range,
// random magnitudes from the smallest to the largest, and the extremes.
TEST(Numbers, WrittenFormReadsBack) {
  std::mt19937 random(20140513);
  std::vector<float> values = {
      0.0f, -0.0f,       FLT_MAX,    -FLT_MAX, FLT_MIN, -FLT_MIN, std::numeric_limits<float>::denorm_min(),
      0.1f, 1.0f / 3.0f, 16777215.0f};
  std::uniform_int_distribution<std::uint32_t> bits;
  std::uniform_real_distribution<double> exponent(-45.0, 38.5);
  while (values.size() < 1000) {
    float v = std::bit_cast<float>(bits(random));
    if (std::isfinite(v)) values.push_back(v);
    const double magnitude = std::pow(10.0, exponent(random));
    if (magnitude < FLT_MAX)
      values.push_back(static_cast<float>((values.size() % 2 ? -1.0 : 1.0) * magnitude));
  }
  for (float v : values) {
    const std::string text = REAFMT(v);
    ASSERT_EQ(text.size(), 24u);
    ASSERT_NE(text[0], ' ') << v;
    int status = 99;
    const float back = REAPAR(text, status);
    ASSERT_EQ(status, 0) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(v)) << text;
  }
}

// ---- Readers ----

// NXTINT over one line with a further word, and "3" on the next line: the value, or the refusal
// message and the next line's value (the rest of a refused line is dropped).
TEST(Readers, IntegerAnswers) {
  struct Case {
    const char* line;
    int value;
    const char* refusal;
  };
  const Case cases[] = {
      {"10000000", 10000000, nullptr},
      {"-10000000", -10000000, nullptr},
      {"2.0", 2, nullptr},
      {"1E3", 1000, nullptr},
      {"10000001", 3, "   ?10000001?  TOO LARGE <INTEGER>"},
      {"-10000001", 3, "   ?-10000001?  TOO LARGE <INTEGER>"},
      {"2.5", 3, "   ?2.5?  IS <REAL>, NOT <INTEGER>"},
      {"ABC", 3, "   ?ABC?  ILLEGAL <INTEGER>"},
      {"0x1A", 3, "   ?0X1A?  ILLEGAL <INTEGER>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CommandFeed feed({std::string(c.line) + " 9", "3"});
    int value = -1;
    NXTINT(value, 5, "COUNT");
    EXPECT_FALSE(TRMNAT());
    EXPECT_EQ(value, c.value);
    const Lines messages = feed.messages();
    EXPECT_EQ(count_holding(messages, "?  "), c.refusal ? 1 : 0);
    if (c.refusal) {
      EXPECT_TRUE(has_line(messages, c.refusal));
    }
  }
}

// What each reader logs and returns: a default taken by an empty word is logged (a text default
// with blanks in quotes, a blank one as a quoted blank); a real without a point is logged written
// out, other answers as typed; two quotes give one blank, not the default.
TEST(Readers, AnswersAndDefaultsInTheLog) {
  struct Case {
    char reader;  // 'I', 'R', 'T'
    const char* line;
    const char* text_default;
    const char* logged;
    const char* prompt;
    std::string result;  // the value (a real written out), or the text and its length
  };
  const Case cases[] = {
      {'I', "", "", " 12", "COUNT? /12/ ", "12"},
      {'R', "5", "", " 5.0", "SIZE? /-2.5/ ", "5.0"},
      {'R', "5.00", "", " 5.00", "SIZE? /-2.5/ ", "5.0"},
      {'R', ",", "", " -2.5", "SIZE? /-2.5/ ", "-2.5"},
      {'T', "", "A B", " 'A B'", "NAME? /'A B'/ ", "A B:3"},
      {'T', "", "'X Y'", " 'X Y'", "NAME? /'X Y'/ ", "X Y:3"},
      {'T', "", " ", " ' '", "NAME? // ", ":0"},
      {'T', "''", "DEF", " ''", "NAME? /DEF/ ", " :1"},
      {'T', "'IT''S'", "DEF", " 'IT''S'", "NAME? /DEF/ ", "IT'S:4"},
      {'T', "abcdefgh", "DEF", " ABCDEFGH", "NAME? /DEF/ ", "ABCDEF:6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.reader) + " [" + c.line + "]");
    CommandFeed feed({c.line});
    feed.attach_log();
    std::string result;
    if (c.reader == 'I') {
      int value = -1;
      NXTINT(value, 12, "COUNT");
      result = std::to_string(value);
    } else if (c.reader == 'R') {
      float value = -1.0f;
      NXTREA(value, -2.5f, "SIZE");
      result = fixtext::strip(REAFMT(value));
    } else {
      std::string text;
      int length = -1;
      NXTTXT(text, length, c.text_default, "NAME", 6);
      EXPECT_EQ(text.size(), 6u);
      result = text.substr(0, static_cast<std::size_t>(std::max(length, 0))) + ":" + std::to_string(length);
    }
    EXPECT_FALSE(TRMNAT());
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(cmd_state().default_taken, c.line[0] == '\0' || c.line[0] == ',');
    FLULOG();
    EXPECT_TRUE(has_line(feed.command_log(), c.logged));
    EXPECT_EQ(count_holding(feed.output(), c.prompt), 1);
  }
}

// Without a default an empty word shows "GIVE" and the kind while reads remain, and uses a read;
// after the last read, or at "..", the command ends with "END COMMAND" at the reader's indent and
// the caller's variable is unchanged.
TEST(Readers, EmptyAnswersAndTheEndOfTheCommand) {
  struct Case {
    char reader;
    const char* kind;
    const char* end;
  };
  const Case cases[] = {
      {'I', "       <INTEGER>", "   END COMMAND"},
      {'R', "       <REAL>", "     END COMMAND"},
      {'T', "       TEXT", "     END COMMAND"},
  };
  auto read = [](char reader) {
    if (reader == 'I') {
      int value = -1;
      NXTINT(value, 12, "COUNT");
      return value == -1;
    }
    if (reader == 'R') {
      float value = -1.0f;
      NXTREA(value, 1.0f, "SIZE");
      return value == -1.0f;
    }
    std::string text = "KEEP";
    int length = -1;
    NXTTXT(text, length, "DEF", "NAME", 4);
    return text == "KEEP" && length == -1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    {
      CommandFeed feed({"", ","}, 2);
      DEFOFF();
      EXPECT_TRUE(read(c.reader));
      EXPECT_TRUE(TRMNAT());
      EXPECT_EQ(feed.messages(), (Lines{"   GIVE", c.kind, c.end}));
      EXPECT_TRUE(cmd_state().default_offered);
    }
    {
      CommandFeed feed({".."});
      EXPECT_TRUE(read(c.reader));
      EXPECT_TRUE(TRMNAT());
      EXPECT_TRUE(has_line(feed.messages(), c.end));
    }
  }
}

// A ";" refused for want of a default uses one read and drops the rest of its line, so the next
// line answers; "?" shows the kind again and again without ever using up the reads.
TEST(Readers, SemicolonWithoutDefaultAndRepeatedHelp) {
  {
    CommandFeed feed({"; 9", "7"}, 3);
    DEFOFF();
    int value = -1;
    NXTINT(value, 12, "COUNT");
    EXPECT_FALSE(TRMNAT());
    EXPECT_EQ(value, 7);
    EXPECT_EQ(count_of(feed.messages(), "   GIVE"), 1);
  }
  {
    CommandFeed feed({"?", "?", "?", "?", "6"}, 2);
    int value = -1;
    NXTINT(value, 12, "COUNT");
    EXPECT_FALSE(TRMNAT());
    EXPECT_EQ(value, 6);
    const Lines messages = feed.messages();
    EXPECT_EQ(count_of(messages, "   GIVE"), 4);
    EXPECT_EQ(count_of(messages, "       <INTEGER>"), 4);
  }
}

// A refused real names the word; the retry takes the next line.
TEST(Readers, RefusedReal) {
  CommandFeed feed({"1.2.3", "INF", "0.5"});
  float value = -1.0f;
  NXTREA(value, 1.0f, "SIZE");
  EXPECT_FALSE(TRMNAT());
  EXPECT_EQ(value, 0.5f);
  const Lines messages = feed.messages();
  EXPECT_TRUE(has_line(messages, "   ?1.2.3?  ILLEGAL <REAL>"));
  EXPECT_TRUE(has_line(messages, "   ?INF?  ILLEGAL <REAL>"));
}

}  // namespace
}  // namespace korval
