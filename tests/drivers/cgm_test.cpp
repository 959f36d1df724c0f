// The CGM driver by order scripts: byte goldens of the descriptor and the
// first picture in the three encodings worked out from the encoding rules,
// and every metafile read back by the decoder of tests/drivers/cgm_decoder.h,
// which knows the standard's encodings and nothing of the driver: element
// lists of pictures, attributes, primitives, fills, patterns, colour tables
// and text, one order script giving one element list in all three encodings,
// and the same orders through the graphics core; the scene of
// tests/drivers/scene.h drawn through the core into each encoding, decoded,
// compared, looked into and rendered.
#include "graphics/drivers/cgm/cgm.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "graphics/core/dispatch.h"
#include "graphics/core/kolp.h"
#include "graphics/core/lines.h"
#include "graphics/core/pictures.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/drvio.h"
#include "support/units.h"
#include "tests/drivers/cgm_decoder.h"
#include "tests/drivers/scene.h"
#include "tests/drivers/script.h"
#include "tests/graphics/recdrv.h"
#include "tests/testkit/testkit.h"

namespace korval {
namespace {

using testkit::OrderScript;
using testkit::cgm::Element;
using testkit::cgm::Encoding;
using testkit::cgm::Metafile;

constexpr int kCharacter = 2, kBinary = 3, kClearText = 4;
constexpr int kUnit = 47;  // the clear-text unit

Encoding encoding_of(int e) {
  return e == kBinary ? Encoding::Binary : e == kClearText ? Encoding::ClearText : Encoding::Character;
}

// The name of an encoding in a test's name.
std::string encoding_name(int e) {
  return e == kBinary ? "Binary" : e == kClearText ? "ClearText" : "Character";
}

// Bytes from hexadecimal pairs and quoted texts: "00 3D 'CGM' 0A".
std::string bytes(std::string_view spec) {
  std::string out;
  for (std::size_t at = 0; at < spec.size();) {
    if (spec[at] == ' ') {
      ++at;
    } else if (spec[at] == '\'') {
      const std::size_t end = spec.find('\'', at + 1);
      out += spec.substr(at + 1, end - at - 1);
      at = end + 1;
    } else {
      out += static_cast<char>(std::stoi(std::string(spec.substr(at, 2)), nullptr, 16));
      at += 2;
    }
  }
  return out;
}

// The names of the elements the tests look at.
const std::map<std::pair<int, int>, std::string>& element_names() {
  static const std::map<std::pair<int, int>, std::string> names = {
      {{0, 1}, "BEGIN METAFILE"},
      {{0, 2}, "END METAFILE"},
      {{0, 3}, "BEGIN PICTURE"},
      {{0, 4}, "BEGIN BODY"},
      {{0, 5}, "END PICTURE"},
      {{1, 12}, "DEFAULTS"},
      {{2, 1}, "SCALING MODE"},
      {{2, 4}, "MARKER SIZE MODE"},
      {{2, 6}, "VDC EXTENT"},
      {{2, 7}, "BACKGROUND"},
      {{3, 2}, "VDC REAL PRECISION"},
      {{4, 1}, "POLYLINE"},
      {{4, 3}, "POLYMARKER"},
      {{4, 4}, "TEXT"},
      {{4, 7}, "POLYGON"},
      {{4, 9}, "CELL ARRAY"},
      {{4, 12}, "CIRCLE"},
      {{4, 15}, "ARC CENTRE"},
      {{5, 2}, "LINE TYPE"},
      {{5, 3}, "LINE WIDTH"},
      {{5, 4}, "LINE COLOUR"},
      {{5, 6}, "MARKER TYPE"},
      {{5, 7}, "MARKER SIZE"},
      {{5, 8}, "MARKER COLOUR"},
      {{5, 10}, "FONT"},
      {{5, 11}, "TEXT PRECISION"},
      {{5, 12}, "EXPANSION"},
      {{5, 13}, "SPACING"},
      {{5, 14}, "TEXT COLOUR"},
      {{5, 15}, "HEIGHT"},
      {{5, 16}, "ORIENTATION"},
      {{5, 19}, "CHARACTER SET"},
      {{5, 22}, "INTERIOR STYLE"},
      {{5, 23}, "FILL COLOUR"},
      {{5, 24}, "HATCH INDEX"},
      {{5, 25}, "PATTERN INDEX"},
      {{5, 32}, "PATTERN TABLE"},
      {{5, 33}, "PATTERN SIZE"},
      {{5, 34}, "COLOUR TABLE"},
  };
  return names;
}

// An element as a line: its name and values (reals to four decimals, trailing zeros dropped).
std::string line_of(const Element& e) {
  const auto it = element_names().find({e.cls, e.id});
  std::string out =
      it != element_names().end() ? it->second : std::to_string(e.cls) + "/" + std::to_string(e.id);
  for (const testkit::cgm::Value& v : e.values) {
    out += ' ';
    if (v.kind == testkit::cgm::Value::Text) {
      out += '"' + v.text + '"';
    } else if (v.kind == testkit::cgm::Value::Integer) {
      out += std::to_string(static_cast<long long>(v.number));
    } else {
      char text[32];
      std::snprintf(text, sizeof text, "%.4f", std::fabs(v.number) < 0.00005 ? 0.0 : v.number);
      std::string t = text;
      while (t.back() == '0') t.pop_back();
      if (t.back() == '.') t.pop_back();
      out += t;
    }
  }
  return out;
}

// The lines of the elements of picture n's body (from 1).
std::vector<std::string> body(const Metafile& m, int n) {
  std::vector<std::string> out;
  int picture = 0;
  bool in = false;
  for (const Element& e : m.elements) {
    if (e.is(0, 3)) ++picture;
    if (e.is(0, 5)) in = false;
    if (in && picture == n) out.push_back(line_of(e));
    if (e.is(0, 4)) in = true;
  }
  return out;
}

// The lines of every element.
std::vector<std::string> lines(const Metafile& m) {
  std::vector<std::string> out;
  for (const Element& e : m.elements) out.push_back(line_of(e));
  return out;
}

class Cgm : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("KORVAL_TEST_FACTS", "clock=2014-12-13 10:20:30");
    reset_drvio();
    path_ = dir_.file("plot.cgm");
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    unit_close(kUnit);
    reset_drvio();
  }
  // Opens the device in an encoding with the picture module's options after the channel (metric,
  // the encoding, 512 steps, 27 x 19 cm, white background), or with the options given.
  void open(int encoding, std::vector<int> options = {}) {
    encoding_ = encoding;
    if (options.empty()) options = {1, encoding, 0, 0, 0, 0, 1};
    int channel = fd_;
    if (encoding == kClearText) {
      UnitOpen how;
      how.status = UnitStatus::Unknown;
      ASSERT_EQ(unit_open(kUnit, path_, how), kIoOk);
      channel = kUnit;
    }
    DriverBlock& b = driver_block();
    b.param.fill(0);
    b.P(1) = kCgmCode * 256 + 2;
    b.P(5) = channel;
    for (std::size_t i = 0; i < options.size(); ++i) b.P(6 + static_cast<int>(i)) = options[i];
    b.control = control_word(16, kOpenLetter);
    b.status = 0;
    cgm.run(kInitialise);
    cgm.run(kControlRequest);
  }
  // One VDC unit (1 cm) per normalised unit, on the 19 cm side.
  void centimetres() { cgm.csv(kSetupOrder, 11, 4, {19.0F, 9.5F, 19.0F, 9.5F}); }
  // Opened in the encoding, one unit a centimetre, drawing begun.
  void start(int encoding) {
    open(encoding);
    centimetres();
    cgm.picture(1);
  }
  // The file so far.
  std::string file() {
    cgm.control(kUpdateLetter);
    if (encoding_ == kClearText) unit_flush(kUnit);
    return testkit::slurp(path_);
  }
  // Ends the metafile and reads it back; every metafile a test writes must be valid.
  Metafile finish() {
    cgm.picture(0);
    cgm.csv(kAttributeOrder, kClearAttribute, 255);
    const Metafile m = testkit::cgm::decode(encoding_of(encoding_), file());
    EXPECT_TRUE(m.valid()) << m.report();
    return m;
  }
  testkit::ScopedEnv env_;
  testkit::TempDir dir_{"cgm"};
  std::string path_;
  int fd_ = -1;
  int encoding_ = kCharacter;
  OrderScript cgm{DVCGM};
};

// ---- The descriptor and the first picture, byte for byte ----

const std::string kMetafileName = "'CGM Sat Dec 13 10:20:30 2014'";
const std::string kDescription = "'KOLP-F: CGM driver 1994-06'";

TEST_F(Cgm, BinaryDescriptorAndFirstPicture) {
  open(kBinary);
  const std::string sets =
      "00 00 01 42 00 00 01 60 00 00 01 47 00 00 01 4B 00 00 01 66 00 00 01 41 "
      "00 00 01 59 00 00 01 5A 00 00 01 4C 00 00 01 60 00 00 01 48 ";
  const std::string golden = bytes(
      // BEGIN METAFILE: 29 parameter bytes, a short form behind its NO-OP, padded to an even byte.
      "00 00 00 3D 1C " + kMetafileName +
      " 00 "
      "00 00 10 22 00 01 "  // METAFILE VERSION 1
      "00 00 10 5B 1A " +
      kDescription +
      " 00 "                            // METAFILE DESCRIPTION
      "00 00 10 62 00 01 "              // VDC TYPE real
      "00 00 10 82 00 10 "              // INTEGER PRECISION 16
      "00 00 10 A6 00 01 00 10 00 10 "  // REAL PRECISION fixed 16.16
      "00 00 10 C2 00 10 "              // INDEX PRECISION 16
      "00 00 10 E2 00 08 "              // COLOUR PRECISION 8
      "00 00 11 02 00 10 "              // COLOUR INDEX PRECISION 16
      "00 00 11 22 7F FF "              // MAXIMUM COLOUR INDEX 32767
      "00 00 11 46 00 00 00 FF FF FF "  // COLOUR VALUE EXTENT
      "00 00 11 66 00 01 FF FF 00 01 "  // METAFILE ELEMENT LIST (-1, 1)
      "11 DF 00 2C " +
      sets +                                                          // CHARACTER SET LIST, 44 bytes
      "11 9F 00 4E "                                                  // DEFAULTS REPLACEMENT, 78 bytes:
      "00 00 30 46 00 01 00 10 00 10 "                                //   VDC REAL PRECISION
      "00 00 20 82 00 00 "                                            //   MARKER SIZE MODE absolute
      "00 00 20 D0 00 00 00 00 00 00 00 00 00 1B 00 00 00 13 00 00 "  // VDC EXTENT (0,0) (27,19)
      "00 00 51 62 00 02 "                                            //   TEXT PRECISION stroke
      "00 00 52 62 00 02 "                                            //   CHARACTER SET INDEX 2
      "00 00 54 5A 00 00 FF FF FF 00 00 00 FF 00 00 00 FF 00 00 00 FF 00 FF FF FF 00 FF FF FF 00 "
      "00 00 00 6C 0B 'PICTURE 001' "   // BEGIN PICTURE
      "00 00 20 E3 FF FF FF 00 "        // BACKGROUND COLOUR white
      "00 00 20 26 00 01 41 20 00 00 "  // SCALING MODE metric 10.0
      "00 00 00 80");                   // BEGIN PICTURE BODY
  EXPECT_EQ(testkit::slurp(path_), golden);
  EXPECT_EQ(cgm.status(), 0);
}

TEST_F(Cgm, CharacterDescriptorAndFirstPicture) {
  open(kCharacter);
  std::string sets;
  for (char c : std::string("B`GKfAYZL`H")) sets += std::string("40 1B 58 '") + c + "' 1B 5C ";
  const std::string golden =
      bytes("30 20 1B 5C 1B 58 " + kMetafileName +
            " 1B 5C 0A "
            "31 20 41 0A "  // METAFILE VERSION 1
            "31 21 1B 58 " +
            kDescription +
            " 1B 5C 0A "
            "31 22 41 0A "                       // VDC TYPE real
            "31 23 60 50 0A "                    // INTEGER PRECISION 16
            "31 24 60 50 70 50 70 50 41 0A "     // REAL PRECISION 16 -16 -16 1
            "31 25 4E 0A "                       // INDEX PRECISION 14
            "31 26 48 0A "                       // COLOUR PRECISION 8
            "31 27 60 50 0A "                    // COLOUR INDEX PRECISION 16
            "31 28 60 7F 7F 5F 0A "              // MAXIMUM COLOUR INDEX 32767
            "31 29 40 40 40 40 7F 7F 7F 7F 0A "  // COLOUR VALUE EXTENT
            "31 2A 1B 58 'A' 1B 5C 0A "          // METAFILE ELEMENT LIST
            "31 2E " +
            sets +
            "0A "                                            // CHARACTER SET LIST
            "31 2B 0A "                                      // BEGIN DEFAULTS REPLACEMENT
            "33 21 60 50 70 50 70 50 41 0A "                 //   VDC REAL PRECISION
            "32 23 40 0A "                                   //   MARKER SIZE MODE absolute
            "32 25 40 40 61 76 60 60 40 61 66 60 60 40 0A "  //   VDC EXTENT (0,0) (27,19)
            "35 32 42 0A "                                   //   TEXT PRECISION stroke
            "35 3A 42 0A "                                   //   CHARACTER SET INDEX 2
            "36 30 40 7F 7F 7F 7F 40 40 40 40 70 70 70 70 4C 4C 4C 4C 43 43 43 43 4F 4F 4F 4F "
            "73 73 73 73 7C 7C 7C 7C 0A "  //   COLOUR TABLE
            "31 2C 0A "                    // END DEFAULTS REPLACEMENT
            "30 22 1B 58 'PICTURE 001' 1B 5C 0A "
            "32 26 7F 7F 7F 7F 0A "        // BACKGROUND COLOUR white
            "32 20 41 60 74 60 60 40 0A "  // SCALING MODE metric 10.0
            "30 23 0A");                   // BEGIN PICTURE BODY
  EXPECT_EQ(testkit::slurp(path_), golden);
}

TEST_F(Cgm, ClearTextDescriptorAndFirstPicture) {
  open(kClearText);
  unit_flush(kUnit);
  std::vector<std::string> golden = {" Beg_MF",
                                     "    \"CGM Sat Dec 13 10:20:30 2014\"",
                                     " ;",
                                     " MF_Version",
                                     "         1",
                                     " ;",
                                     " MF_Desc",
                                     "    \"KOLP-F: CGM driver 1994-06\"",
                                     " ;",
                                     " VDC_Type",
                                     "    REAL",
                                     " ;",
                                     " INTEGER_Prec",
                                     "    -32767   32767",
                                     " ;",
                                     " REAL_Prec",
                                     "    -3.2767E+04",
                                     "     3.2767E+04",
                                     "         5",
                                     " ;",
                                     " INDEX_Prec",
                                     "     -8191    8191",
                                     " ;",
                                     " ColrPrec",
                                     "       255",
                                     " ;",
                                     " ColrIndexPrec",
                                     "     32767",
                                     " ;",
                                     " MaxColrIndex",
                                     "     32767",
                                     " ;",
                                     " ColrValueExt",
                                     "      0,  0,  0",
                                     "    255,255,255",
                                     " ;",
                                     " MF_ElemList",
                                     "    \"DRAWINGPLUS\"",
                                     " ;",
                                     " CharSetList"};
  for (char c : std::string("B`GKfAYZL`H")) {
    golden.push_back("    STD94");
    golden.push_back(std::string("    \"") + c + "\"");
  }
  for (const char* line : {" ;",
                           " BegMF_Defaults ;",
                           " VDC_RealPrec",
                           "    -3.2767E+04",
                           "     3.2767E+04",
                           "         5",
                           " ;",
                           " MarkerSizeMode",
                           "    ABSOLUTE",
                           " ;",
                           " VDC_Ext",
                           "    ( 0.0000E+00, 0.0000E+00)",
                           "    ( 2.7000E+01, 1.9000E+01)",
                           " ;",
                           " TextPrec",
                           "    STROKE",
                           " ;",
                           " CharSetIndex",
                           "         2",
                           " ;",
                           " ColrTable",
                           "         0",
                           "    255,255,255",
                           "      0,  0,  0",
                           "    255,  0,  0",
                           "      0,255,  0",
                           "      0,  0,255",
                           "      0,255,255",
                           "    255,  0,255",
                           "    255,255,  0",
                           " ;",
                           " EndMF_Defaults",
                           " ;",
                           " BegPic",
                           "    \"PICTURE 001\"",
                           " ;",
                           " BackColr",
                           "    255,255,255",
                           " ;",
                           " ScaleMode",
                           "    METRIC",
                           "     1.0000E+01",
                           " ;",
                           " BegPicBody",
                           " ;"})
    golden.push_back(line);
  EXPECT_EQ(testkit::lines_of(path_), golden);
}

}  // namespace
}  // namespace korval

namespace korval {
namespace {

// ---- Pictures, sizes and the capability answer ----

class CgmEncodings : public Cgm, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(AllThree, CgmEncodings, ::testing::Values(kCharacter, kBinary, kClearText),
                         [](const auto& info) { return encoding_name(info.param); });

// Ten pictures, the tenth "PICTURE 010", each with its scaling; the clear with 255 ends the last
// picture and the metafile, and nothing is written after it.
TEST_P(CgmEncodings, PicturesAreNumberedAndTheMetafileEndsAt255) {
  start(GetParam());
  for (int k = 0; k < 9; ++k) cgm.csv(kAttributeOrder, kClearAttribute, 0);
  cgm.csv(kAttributeOrder, kClearAttribute, 255);
  const std::string ended = file();
  cgm.move(0.1F, 0.1F);
  cgm.draw(0.2F, 0.2F);
  cgm.csv(kAttributeOrder, kClearAttribute, 0);
  cgm.csv(kAttributeOrder, kClearAttribute, 255);
  EXPECT_EQ(file(), ended);
  const Metafile m = testkit::cgm::decode(encoding_of(GetParam()), ended);
  ASSERT_TRUE(m.valid()) << m.report();
  const auto pictures = m.all(0, 3);
  ASSERT_EQ(pictures.size(), 10u);
  EXPECT_EQ(pictures[0]->text(0), "PICTURE 001");
  EXPECT_EQ(pictures[9]->text(0), "PICTURE 010");
  EXPECT_EQ(m.count(2, 1), 10);
  EXPECT_EQ(line_of(*m.all(2, 1)[9]), "SCALING MODE 1 10");
  EXPECT_EQ(line_of(m.elements.back()), "END METAFILE");
}

// A clear that comes before the end of the drawing still writes what the picture holds: the
// pending polyline, and the polygon being collected, before END PICTURE.
TEST_F(Cgm, AClearEndsWhatThePictureHolds) {
  start(kBinary);
  cgm.move(1.0F, 1.0F);
  cgm.draw(2.0F, 1.0F);
  cgm.csv(kAttributeOrder, kClearAttribute, 0);
  cgm.picture(1);
  cgm.csv(kAttributeOrder, kFillStyleAttribute, 1);
  cgm.move(1.0F, 1.0F);
  cgm.draw(2.0F, 1.0F);
  cgm.draw(2.0F, 2.0F);
  cgm.draw(1.0F, 1.0F);
  cgm.csv(kAttributeOrder, kClearAttribute, 255);
  const Metafile m = testkit::cgm::decode(Encoding::Binary, file());
  ASSERT_TRUE(m.valid()) << m.report();
  EXPECT_EQ(body(m, 1), (std::vector<std::string>{"POLYLINE 1 1 2 1"}));
  EXPECT_EQ(body(m, 2), (std::vector<std::string>{"INTERIOR STYLE 1", "POLYGON 2 1 2 2 1 1"}));
}

// The picture's size by the open options: the picture module's metric default, its paper width /
// 10 (297 mm gives 29 cm), a negative size without VDC EXTENT, an abstract picture.
TEST_P(CgmEncodings, ExtentAndScalingByTheSizeOptions) {
  struct Case {
    std::vector<int> options;
    std::string extent;  // "" none
    bool scaling;
  };
  const int e = GetParam();
  const std::vector<Case> cases = {
      {{1, e, 0, 0, 0, 0, 1}, "VDC EXTENT 0 0 27 19", true},
      {{1, e, 0, 0, 29, 21, 1}, "VDC EXTENT 0 0 29 21", true},
      {{1, e, 0, 0, -27, 19, 1}, "", true},
      {{0, e}, "VDC EXTENT 0 0 1.42 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    unit_close(kUnit);
    open(e, c.options);
    const Metafile m = finish();
    const auto extents = m.all(2, 6);
    ASSERT_EQ(extents.size(), c.extent.empty() ? 0u : 1u);
    if (!c.extent.empty()) {
      EXPECT_EQ(line_of(*extents[0]), c.extent);
      EXPECT_TRUE(extents[0]->in_defaults);
    }
    EXPECT_EQ(m.count(2, 1), c.scaling ? 1 : 0);
  }
}

// The encoding: option 3, or the option digit when option 3 is not given; any other value gives
// the character encoding.
TEST_F(Cgm, EncodingByOptionAndDigit) {
  struct Case {
    int option;
    int digit;
    std::string begins;
  };
  const std::vector<Case> cases = {
      {3, 3, bytes("00 00 00 3D")}, {2, 2, bytes("30 20")}, {4, 4, " Beg_MF\n"},
      {0, 3, bytes("00 00 00 3D")}, {7, 3, bytes("30 20")}, {1, 0, bytes("30 20")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + " " + std::to_string(c.digit));
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    unit_close(kUnit);
    const bool clear = c.option == 4;
    if (clear) {
      UnitOpen how;
      ASSERT_EQ(unit_open(kUnit, path_, how), kIoOk);
    }
    DriverBlock& b = driver_block();
    b.param.fill(0);
    b.P(1) = kCgmCode * 256 + 2;
    b.P(5) = clear ? kUnit : fd_;
    b.P(6) = 1;
    b.P(7) = c.option;
    b.control = control_word(16, kOpenLetter);
    b.status = c.digit;
    cgm.run(kControlRequest);
    cgm.control(kUpdateLetter);
    if (clear) unit_flush(kUnit);
    EXPECT_EQ(testkit::slurp(path_).substr(0, c.begins.size()), c.begins);
  }
}

TEST_F(Cgm, FeatureWordsAndCapabilities) {
  open(kBinary);
  DriverBlock& b = driver_block();
  EXPECT_EQ(b.P(2), 0);
  EXPECT_EQ(b.P(3), 0);
  EXPECT_EQ(b.P(4), 1065);  // own colour table, pattern fills; no stroke text of its own
  for (int k = 1; k <= 8; ++k) b.set_cap(k, 1.0F);
  b.order.fill(0);
  cgm.control(kCapabilityLetter, 30, {1, 8, 81});
  const std::vector<int> words(b.order.begin() + 2, b.order.begin() + 32);
  EXPECT_EQ(words, (std::vector<int>{0, 0, 0,   0, 0, 0, 0, 0, 0, 0, 0, 1, 33, 1, 1,
                                     4, 0, 255, 1, 2, 8, 0, 1, 0, 0, 0, 0, 0,  0, 0}));
  EXPECT_FLOAT_EQ(b.cap(1), 27.0F / 19.0F);
  EXPECT_FLOAT_EQ(b.cap(2), 1.0F);
  EXPECT_FLOAT_EQ(b.cap(3), 10000.0F);
  EXPECT_FLOAT_EQ(b.cap(4), 0.19F);
  EXPECT_FLOAT_EQ(b.cap(5), static_cast<float>(1.0 / 512.1));
  EXPECT_FLOAT_EQ(b.cap(6), 10.0F);
  EXPECT_FLOAT_EQ(b.cap(7), static_cast<float>(1.0 / 512.1));
  EXPECT_FLOAT_EQ(b.cap(8), 1.0F);
  EXPECT_EQ(cgm.status(), 0);
}

// An output that takes no bytes is the driver error of the open (234), not a metafile reported
// written; so is a regular file whose held bytes fail when they go out, and a clear-text unit that
// is not open.
TEST_F(Cgm, AnOutputThatCannotBeWrittenFailsTheOpen) {
  ::close(fd_);
  fd_ = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd_, 0);
  open(kBinary);
  EXPECT_EQ(cgm.status(), 234);
  EXPECT_EQ(cgm.status(), 0);
  ::close(fd_);
  fd_ = ::open(path_.c_str(), O_RDWR | O_TRUNC);
  ASSERT_GE(fd_, 0);
  set_system_writer([](int, const iovec*, int) -> long { return -ENOSPC; });
  open(kCharacter);
  EXPECT_EQ(cgm.status(), 234);
  set_system_writer(nullptr);
  DriverBlock& b = driver_block();
  b.param.fill(0);
  b.P(5) = kUnit;  // never opened
  b.P(6) = 1;
  b.P(7) = kClearText;
  b.control = control_word(16, kOpenLetter);
  b.status = 0;
  cgm.run(kControlRequest);
  EXPECT_EQ(cgm.status(), 234);
}

// ---- Attributes and lines ----

// Attributes are written when they change and again in each picture: a colour-only change writes
// exactly one LINE COLOUR and no LINE WIDTH; the next picture writes its colour again.
TEST_P(CgmEncodings, AttributesOnChangeAndAfterEachBeginPicture) {
  start(GetParam());
  cgm.move(1.0F, 1.0F);
  cgm.draw(5.0F, 1.0F);
  cgm.csv(kColourOrder, 0, 1, {2});
  cgm.draw(5.0F, 5.0F);
  cgm.picture(0);
  cgm.csv(kAttributeOrder, kClearAttribute, 0);
  cgm.picture(1);
  cgm.csv(kColourOrder, 0, 1, {2});
  cgm.csv(kAttributeOrder, kLineWidthAttribute, 64);
  cgm.move(2.0F, 2.0F);
  cgm.draw(3.0F, 2.0F);
  cgm.csv(kAttributeOrder, kLineTypeAttribute, 4);
  cgm.draw(3.0F, 3.0F);
  const Metafile m = finish();
  EXPECT_EQ(body(m, 1), (std::vector<std::string>{"POLYLINE 1 1 5 1", "LINE COLOUR 2", "POLYLINE 5 1 5 5"}));
  EXPECT_EQ(body(m, 2), (std::vector<std::string>{"LINE COLOUR 2", "LINE WIDTH 0.5", "POLYLINE 2 2 3 2",
                                                  "LINE TYPE 2", "POLYLINE 3 2 3 3"}));
}

// Line styles 1-6 by their line types, above 6 negated, style 2 as points; widths by their scale.
TEST_F(Cgm, LineStylesAndWidths) {
  start(kBinary);
  cgm.move(1.0F, 1.0F);
  cgm.csv(kAttributeOrder, kLineTypeAttribute, 3);
  cgm.draw(2.0F, 1.0F);
  cgm.csv(kAttributeOrder, kLineTypeAttribute, 7);
  cgm.draw(3.0F, 1.0F);
  cgm.csv(kAttributeOrder, kLineTypeAttribute, 2);
  cgm.draw(4.0F, 1.0F);
  cgm.draw(5.0F, 1.0F);
  cgm.csv(kAttributeOrder, kLineTypeAttribute, 6);
  cgm.csv(kAttributeOrder, kLineWidthAttribute, 200);
  cgm.draw(6.0F, 1.0F);
  cgm.order(order_csv(kClass12Order, 2, 0));
  cgm.draw(7.0F, 1.0F);
  cgm.order(order_csv(kClass12Order, 2, 25));
  cgm.draw(8.0F, 1.0F);
  const Metafile m = finish();
  EXPECT_EQ(body(m, 1), (std::vector<std::string>{
                            "LINE TYPE 3", "POLYLINE 1 1 2 1",                      // style 3: dotted
                            "LINE TYPE -7", "POLYLINE 2 1 3 1",                     // above 6: its negative
                            "LINE TYPE 1", "POLYLINE 4 1 4 1", "POLYLINE 5 1 5 1",  // points
                            "LINE WIDTH 5.5625", "LINE TYPE 5", "POLYLINE 5 1 6 1", "LINE WIDTH 0.1",
                            "POLYLINE 6 1 7 1", "LINE WIDTH 2.5", "POLYLINE 7 1 8 1"}));
}

// 300 draws after a move: POLYLINE elements of 128, 128 and 47 points, each from the last point of
// the one before; the first has the length word 1024.
TEST_P(CgmEncodings, PolylinesOf128Points) {
  start(GetParam());
  cgm.move(0.0F, 0.0F);
  for (int i = 1; i <= 300; ++i) cgm.draw(0.05F * static_cast<float>(i), (i % 2) * 0.5F);
  const Metafile m = finish();
  const auto lines = m.all(4, 1);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]->values.size(), 256u);
  EXPECT_EQ(lines[1]->values.size(), 256u);
  EXPECT_EQ(lines[2]->values.size(), 94u);
  for (int k = 1; k < 3; ++k) {
    const Element& before = *lines[static_cast<std::size_t>(k - 1)];
    EXPECT_NEAR(lines[static_cast<std::size_t>(k)]->real(0), before.real(before.values.size() - 2), 1e-4);
    EXPECT_NEAR(lines[static_cast<std::size_t>(k)]->real(1), before.real(before.values.size() - 1), 1e-4);
  }
  EXPECT_NEAR(lines[2]->real(92), 15.0, 1e-4);
  if (GetParam() == kBinary) {
    EXPECT_NE(file().find(bytes("40 3F 04 00 00 00 00 00 00 00 00 00")), std::string::npos);
  }
}

// A binary element of 30 parameter bytes is short, behind its NO-OP; one of 31 has the length code
// 31 and the length word 0x001F, and a padding byte after its odd length (a TEXT of 19 and 20
// characters from (1, 1): the point, the final flag, the count and the characters).
TEST_F(Cgm, BinaryShortAndLongFormsAndPadding) {
  start(kBinary);
  cgm.text_at(1.0F, 1.0F, 11.0F, 1.0F, 1.0F, 2.0F, "ABCDEFGHIJKLMNOPQRS");
  cgm.text_at(1.0F, 1.0F, 11.0F, 1.0F, 1.0F, 2.0F, "ABCDEFGHIJKLMNOPQRST");
  const std::string all = file();
  EXPECT_NE(all.find(bytes("00 00 40 9E 00 01 00 00 00 01 00 00 00 01 13 'ABCDEFGHIJKLMNOPQRS'")),
            std::string::npos);
  EXPECT_NE(all.find(bytes("40 9F 00 1F 00 01 00 00 00 01 00 00 00 01 14 'ABCDEFGHIJKLMNOPQRST' 00")),
            std::string::npos);
  finish();
}

// Numbers of the character encoding: marker types 5 and -5, hatch index 512, the real 1.0 (a marker
// size), the real 4.0 (a line width: its first group, 8, gets a zero group in front, as a real's
// first byte keeps a bit for the exponent), a black background.
TEST_F(Cgm, CharacterEncodingNumbers) {
  open(kCharacter, {0, kCharacter, 0, 0, 0, 0, 0});
  cgm.picture(1);
  cgm.csv(kSetupOrder, 6, 1, {1.0F});
  cgm.move(0.5F, 0.5F);
  cgm.csv(kAttributeOrder, 0, 4);
  cgm.csv(kAttributeOrder, 0, 5);
  cgm.order(order_csv(kClass12Order, 1, 13));  // hatch, high part 3
  cgm.csv(kAttributeOrder, kFillStyleAttribute, 255);
  cgm.move(0.1F, 0.1F);
  cgm.draw(0.2F, 0.1F);
  cgm.draw(0.2F, 0.2F);
  cgm.draw(0.1F, 0.1F);
  cgm.csv(kAttributeOrder, kFillStyleAttribute, 0);
  cgm.order(order_csv(kClass12Order, 2, 40));
  cgm.move(0.3F, 0.3F);
  cgm.draw(0.4F, 0.3F);
  const std::string all = file();
  for (const char* spec : {"32 26 40 40 40 40 0A", "35 25 45 0A", "35 26 62 60 60 40 0A", "35 25 55 0A",
                           "36 23 60 70 40 0A", "36 21 43 0A", "35 22 60 68 60 60 40 0A"})
    EXPECT_NE(all.find(bytes(spec)), std::string::npos) << spec;
  const Metafile m = finish();
  EXPECT_EQ(line_of(*m.all(2, 7)[0]), "BACKGROUND 0 0 0");
  EXPECT_EQ(line_of(*m.all(5, 24)[0]), "HATCH INDEX 512");
  EXPECT_EQ(line_of(*m.all(5, 3)[0]), "LINE WIDTH 4");
  EXPECT_EQ(line_of(*m.all(5, 7)[0]), "MARKER SIZE 1");
}

// Clear text: a list of integers in lines of eight, the first indented by two more blanks; a '"'
// inside a string doubled.
TEST_F(Cgm, ClearTextListsAndStrings) {
  start(kClearText);
  cgm.csv(kColourOrder, 6, 12, {10, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  cgm.text_at(1.0F, 1.0F, 5.0F, 1.0F, 1.0F, 2.0F, "say \"hi\"");
  file();
  const std::vector<std::string> written = testkit::lines_of(path_);
  // CELL ARRAY: three points, nx, ny, the local precision, then the cells.
  const auto at = std::find(written.begin(), written.end(), " CellArray");
  ASSERT_NE(at, written.end());
  EXPECT_EQ(std::vector<std::string>(at + 4, at + 6), (std::vector<std::string>{"        10", "         1"}));
  EXPECT_EQ(*(at + 6), "         0");
  EXPECT_EQ(*(at + 7), "         1       2       3       4       5       6       7       8");
  EXPECT_EQ(*(at + 8), "       9      10");
  EXPECT_NE(std::find(written.begin(), written.end(), "    \"say \"\"hi\"\"\""), written.end());
  const Metafile m = finish();
  EXPECT_EQ(m.all(4, 4)[0]->text(3), "say \"hi\"");
}

}  // namespace
}  // namespace korval

namespace korval {
namespace {

// ---- Polygons, fills and patterns ----

// A polygon keeps every vertex the core sends, up to 10000; in binary its 80000 parameter bytes go
// in three partitions of 4095, 4095 and 1810 points, bit 15 set on all but the last.
TEST_P(CgmEncodings, PolygonsKeepEveryVertex) {
  start(GetParam());
  const auto vertex = [](int i) {
    const double a = 2.0 * 3.14159265358979 * i / 10000.0;
    return std::pair<float, float>{static_cast<float>(9.0 + 8.0 * std::cos(a)),
                                   static_cast<float>(9.0 + 8.0 * std::sin(a))};
  };
  std::vector<std::pair<float, float>> big;
  for (int i = 0; i < 10000; ++i) big.push_back(vertex(i));
  cgm.polygon(1, big);
  cgm.polygon(1, std::vector<std::pair<float, float>>(big.begin(), big.begin() + 130));
  if (GetParam() == kBinary) {
    const std::string all = file();
    const std::size_t head = all.find(bytes("40 FF FF F8"));
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(all.substr(head + 4 + 32760, 2), bytes("FF F8"));
    EXPECT_EQ(all.substr(head + 4 + 32760 + 2 + 32760, 2), bytes("38 90"));
  }
  const Metafile m = finish();
  const auto polygons = m.all(4, 7);
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_EQ(polygons[0]->values.size(), 20000u);
  EXPECT_EQ(polygons[1]->values.size(), 260u);
  // The move to the first vertex leaves it to the closing draw, the last vertex collected.
  EXPECT_NEAR(polygons[0]->real(19998), 17.0, 1e-3);
  EXPECT_NEAR(polygons[0]->real(0), vertex(1).first, 1e-3);
}

// The rows of a generated 8 x 8 pattern table, each cell its colour.
std::vector<std::string> pattern_rows(const Element& e) {
  std::vector<std::string> rows;
  for (int r = 0; r < 8; ++r) {
    std::string row;
    for (int c = 0; c < 8; ++c) row += std::to_string(e.integer(static_cast<std::size_t>(4 + 8 * r + c)));
    rows.push_back(row);
  }
  return rows;
}

// Fill codes: 128 generates pattern 9 from bitmap 1 in colours 0 and 1, 175 pattern 32 from bitmap
// 12 inverted in colours 0 and 2, 800 is 128 again (no second table in the picture); 1 solid, 2 and
// 11-127 hollow; with the hatch selector 130 is hatch 3; an undefined pattern of the orders is an
// outline. The next picture generates its pattern again.
TEST_F(Cgm, FillCodesAndGeneratedPatterns) {
  start(kBinary);
  const std::vector<std::pair<float, float>> square = {{1, 1}, {3, 1}, {3, 3}};
  for (int code : {128, 175, 800, 1, 2, 50}) cgm.polygon(code, square);
  cgm.order(order_csv(kClass12Order, 1, 1));  // hatch
  cgm.polygon(130, square);
  cgm.order(order_csv(kClass12Order, 1, 2));  // pattern
  cgm.polygon(4, square);
  cgm.csv(kAttributeOrder, kClearAttribute, 0);
  cgm.picture(1);
  cgm.polygon(128, square);
  const Metafile m = finish();
  const auto tables = m.all(5, 32);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(line_of(*tables[0]).substr(0, 24), "PATTERN TABLE 9 8 8 0 1 ");
  EXPECT_EQ(pattern_rows(*tables[0]),
            (std::vector<std::string>{"10001000", "01010000", "00100010", "01010000", "10001000", "00000000",
                                      "00100010", "00000000"}));
  EXPECT_EQ(tables[1]->integer(0), 32);
  EXPECT_EQ(pattern_rows(*tables[1]),
            (std::vector<std::string>{"22202220", "22220202", "22222022", "22220222", "22202222", "22022222",
                                      "20222222", "02022222"}));
  const std::string polygon_line = "POLYGON 3 1 3 3 1 1";
  const std::string size = "PATTERN SIZE 0 0.2969 0.2969 0";  // 8 steps of 19/512 cm
  std::vector<std::string> first = body(m, 1);
  first.erase(std::remove_if(first.begin(), first.end(),
                             [](const std::string& l) { return l.starts_with("PATTERN TABLE"); }),
              first.end());
  EXPECT_EQ(first, (std::vector<std::string>{
                       size, "PATTERN INDEX 9", "INTERIOR STYLE 2", polygon_line, "PATTERN INDEX 32",
                       polygon_line, "PATTERN INDEX 9", polygon_line, "INTERIOR STYLE 1", polygon_line,
                       "INTERIOR STYLE 0", polygon_line, polygon_line, "HATCH INDEX 3", "INTERIOR STYLE 3",
                       polygon_line, "INTERIOR STYLE 0", polygon_line}));
  EXPECT_EQ(body(m, 2).size(), 5u);
  EXPECT_EQ(body(m, 2)[0].substr(0, 16), "PATTERN TABLE 9 ");
  EXPECT_EQ(body(m, 2)[1], size);
}

// A pattern of the core's layout in two orders becomes one table when its last cell has come, and
// each picture that fills with it has its table.
TEST_P(CgmEncodings, PatternsOfTheOrders) {
  start(GetParam());
  std::vector<int> cells;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) cells.push_back(r < 9 ? 2 : 4);
  cgm.define_pattern(3, 12, 12, cells);
  const std::vector<std::pair<float, float>> square = {{1, 1}, {3, 1}, {3, 3}};
  cgm.polygon(3, square);
  cgm.csv(kAttributeOrder, kClearAttribute, 0);
  cgm.picture(1);
  cgm.polygon(3, square);
  const Metafile m = finish();
  const auto tables = m.all(5, 32);
  ASSERT_EQ(tables.size(), 2u);
  ASSERT_EQ(tables[0]->values.size(), 4u + 144u);
  EXPECT_EQ(line_of(*tables[0]).substr(0, 25), "PATTERN TABLE 1 12 12 0 2");
  EXPECT_EQ(tables[0]->integer(4 + 107), 2);
  EXPECT_EQ(tables[0]->integer(4 + 108), 4);
  EXPECT_EQ(body(m, 1)[1], "PATTERN SIZE 0 0.4453 0.4453 0");
  // Pattern index 1 is the picture's default: the table, the size and the style say it all.
  EXPECT_EQ(body(m, 2).size(), 4u);
  EXPECT_EQ(body(m, 2)[0].substr(0, 16), "PATTERN TABLE 1 ");
  EXPECT_EQ(body(m, 2)[2], "INTERIOR STYLE 2");
}

// ---- Colour tables, figures, markers, cells ----

// A table from 250 ends at 255, one from 256 is nothing, entries below 0 are dropped; entry 0 is
// the background of the next picture, and every entry changed is written again in it.
TEST_P(CgmEncodings, ColourTables) {
  start(GetParam());
  std::vector<testkit::Operand> ten = {250};
  for (int i = 0; i < 10; ++i)
    for (int c = 0; c < 3; ++c) ten.emplace_back(10 * i + c);
  cgm.order(order_csv(kColourOrder, 1, 31), std::span<const testkit::Operand>(ten));
  cgm.csv(kColourOrder, 1, 4, {256, 1, 2, 3});
  cgm.csv(kColourOrder, 1, 10, {-2, 9, 9, 9, 8, 8, 8, 200, 210, 220});
  cgm.csv(kAttributeOrder, kClearAttribute, 0);
  const Metafile m = finish();
  EXPECT_EQ(body(m, 1),
            (std::vector<std::string>{"COLOUR TABLE 250 0 1 2 10 11 12 20 21 22 30 31 32 40 41 42 50 51 52",
                                      "COLOUR TABLE 0 200 210 220"}));
  EXPECT_EQ(line_of(*m.all(2, 7)[1]), "BACKGROUND 200 210 220");
  EXPECT_EQ(body(m, 2), (std::vector<std::string>{
                            "COLOUR TABLE 0 200 210 220",
                            "COLOUR TABLE 250 0 1 2 10 11 12 20 21 22 30 31 32 40 41 42 50 51 52"}));
}

// CIRCLE when the arc point is the pen position, else CIRCULAR ARC CENTRE from the pen position to
// the arc point (reversed for a clockwise order); the next line begins at the arc point.
TEST_F(Cgm, CirclesAndArcs) {
  start(kCharacter);
  cgm.csv(kColourOrder, 0, 1, {3});
  cgm.move(5.0F, 5.0F);
  cgm.point(kUpVectorPoint, 4.0F, 5.0F);
  cgm.point(kBaselinePoint, 5.0F, 5.0F);
  cgm.csv(kAttributeOrder, 8, 0);
  cgm.move(7.0F, 5.0F);
  cgm.point(kBaselinePoint, 4.0F, 8.0F);
  cgm.csv(kAttributeOrder, 9, 0);
  cgm.move(7.0F, 5.0F);
  cgm.csv(kAttributeOrder, 9, 1);
  cgm.draw(6.0F, 8.0F);
  const Metafile m = finish();
  EXPECT_EQ(body(m, 1), (std::vector<std::string>{"FILL COLOUR 3", "CIRCLE 4 5 1", "LINE COLOUR 3",
                                                  "ARC CENTRE 4 5 3 0 0 3 3", "ARC CENTRE 4 5 0 3 3 0 3",
                                                  "POLYLINE 4 8 6 8"}));
}

// Markers 0-8 by their marker types, any other as 1; the size of the set-up order, or 3 mm when it
// would come to less than a third of that.
TEST_F(Cgm, MarkersBySize) {
  start(kBinary);
  cgm.move(1.0F, 1.0F);
  for (int v : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) cgm.csv(kAttributeOrder, 0, v);
  cgm.csv(kSetupOrder, 6, 1, {0.01F});
  cgm.csv(kAttributeOrder, 0, 9);
  cgm.csv(kSetupOrder, 6, 1, {0.001F});
  cgm.csv(kAttributeOrder, 0, 9);
  const Metafile m = finish();
  std::vector<std::string> types;
  for (const Element* e : m.all(5, 6)) types.push_back(line_of(*e));
  EXPECT_EQ(types,
            (std::vector<std::string>{"MARKER TYPE 1", "MARKER TYPE -1", "MARKER TYPE -2", "MARKER TYPE 2",
                                      "MARKER TYPE 5", "MARKER TYPE -5", "MARKER TYPE -6", "MARKER TYPE 4",
                                      "MARKER TYPE 3", "MARKER TYPE 1"}));
  std::vector<std::string> sizes;
  for (const Element* e : m.all(5, 7)) sizes.push_back(line_of(*e));
  EXPECT_EQ(sizes, (std::vector<std::string>{"MARKER SIZE 0.3", "MARKER SIZE 0.19", "MARKER SIZE 0.3"}));
  EXPECT_EQ(m.count(4, 3), 12);
  EXPECT_EQ(line_of(*m.all(4, 3)[0]), "POLYMARKER 1 1");
}

// A row of pixels is one CELL ARRAY on the VDC raster: from column 10 of row 20 (steps of 19/512
// cm), three cells, a colour above 255 as 1.
TEST_F(Cgm, PixelRowsAsCellArrays) {
  start(kBinary);
  cgm.csv(kColourOrder, 6, 5, {10, 20, 2, 3, 300});
  const Metafile m = finish();
  EXPECT_EQ(body(m, 1),
            (std::vector<std::string>{"CELL ARRAY 0.3711 0.7422 0.4824 0.7051 0.4824 0.7422 3 1 0 1 2 3 1"}));
}

// ---- Text ----

// Character attributes are written when they change: the first text of a picture writes its height;
// the same box again writes none; a narrower width factor adds spacing; a turned box its
// orientation; the colour, the character set and the font their elements.
TEST_P(CgmEncodings, TextAttributesOnChange) {
  start(GetParam());
  cgm.text_at(1.0F, 1.0F, 5.0F, 1.0F, 1.0F, 2.0F, "ABCD");
  cgm.text_at(1.0F, 3.0F, 5.0F, 3.0F, 1.0F, 4.0F, "EFGH");
  cgm.csv(kSetupOrder, 7, 2, {0.35F, 0.5F});
  cgm.text_at(1.0F, 5.0F, 5.0F, 5.0F, 1.0F, 6.0F, "IJKL");
  cgm.csv(kColourOrder, 0, 1, {3});
  cgm.csv(kAttributeOrder, kFontAttribute, 4);
  cgm.csv(kAttributeOrder, kLanguageAttribute, 3);
  // A baseline of 4 along (0.6, 0.8) and an up vector of 2 along (-0.8, 0.6).
  cgm.text_at(10.0F, 1.0F, 12.4F, 4.2F, 8.4F, 2.2F, "MNOP");
  cgm.csv(kAttributeOrder, kClearAttribute, 0);
  cgm.picture(1);
  cgm.csv(kSetupOrder, 7, 2, {0.7F, 0.5F});
  cgm.text_at(1.0F, 1.0F, 5.0F, 1.0F, 1.0F, 2.0F, "ABCD");
  const Metafile m = finish();
  EXPECT_EQ(body(m, 1), (std::vector<std::string>{
                            "HEIGHT 0.5", "EXPANSION 2", "TEXT 1 1 1 \"ABCD\"", "TEXT 1 3 1 \"EFGH\"",
                            "SPACING 1", "EXPANSION 1", "TEXT 1 5 1 \"IJKL\"", "HEIGHT 1", "SPACING 0.5",
                            "EXPANSION 0.5", "ORIENTATION -0.8 0.6 0.6 0.8", "TEXT COLOUR 3",
                            "CHARACTER SET 3", "FONT 5", "TEXT 10 1 1 \"MNOP\""}));
  // The picture writes its character set and font again, the colour being 1 again.
  EXPECT_EQ(body(m, 2), (std::vector<std::string>{"HEIGHT 0.5", "EXPANSION 2", "CHARACTER SET 3", "FONT 5",
                                                  "TEXT 1 1 1 \"ABCD\""}));
}

// The characters: two to a word, 7-bit, as many as the order holds (238 in its 119 operand words of
// a count of 300); a text of none, or of no box, shows nothing and the pen goes on from its end
// point; the character encoding keeps control codes out of its strings.
TEST_F(Cgm, TextCharacters) {
  for (int e : {kBinary, kCharacter}) {
    SCOPED_TRACE(e);
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    start(e);
    cgm.text_at(1.0F, 1.0F, 5.0F, 1.0F, 1.0F, 2.0F,
                "\xC1"
                "BC");
    std::vector<testkit::Operand> words(119, testkit::Operand{'x' * 256 + 'x'});
    cgm.move(1.0F, 1.0F);
    cgm.point(kBaselinePoint, 5.0F, 1.0F);
    cgm.order(order_csv(kTextOrder, 1, 300), std::span<const testkit::Operand>(words));
    cgm.text_at(1.0F, 1.0F, 5.0F, 1.0F, 1.0F, 2.0F, "");
    cgm.draw(6.0F, 2.0F);
    cgm.text_at(1.0F, 1.0F, 5.0F, 1.0F, 1.0F, 1.0F, "no up");
    cgm.draw(6.0F, 2.0F);
    cgm.text_at(1.0F, 1.0F, 5.0F, 1.0F, 1.0F, 2.0F,
                "A\x01"
                "B\x1B"
                "C");
    const Metafile m = finish();
    const auto texts = m.all(4, 4);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->text(3), "ABC");
    EXPECT_EQ(texts[1]->text(3), std::string(238, 'x'));
    EXPECT_EQ(texts[2]->text(3), e == kBinary ? std::string("A\x01"
                                                            "B\x1B"
                                                            "C")
                                              : std::string("ABC"));
    const auto lines = m.all(4, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(line_of(*lines[0]), "POLYLINE 5 1 6 2");
    EXPECT_EQ(line_of(*lines[1]), "POLYLINE 5 1 6 2");
  }
}

}  // namespace
}  // namespace korval

namespace korval {
namespace {

// ---- One order script, three encodings ----

// A picture of every kind of element on a 32 x 16 cm page, one VDC unit a normalised unit, every
// value a multiple of 1/64 (points, sizes, cells), so that five significant digits hold it too.
class CgmFixture : public Cgm {
 protected:
  void draw_fixture() {
    cgm.csv(kSetupOrder, 11, 4, {16.0F, 8.0F, 16.0F, 8.0F});
    cgm.picture(1);
    // Lines: a colour, a width, a line type.
    cgm.move(1.0F, 1.0F);
    cgm.draw(9.0F, 1.0F);
    cgm.csv(kColourOrder, 0, 1, {2});
    cgm.csv(kAttributeOrder, kLineWidthAttribute, 255);
    cgm.draw(9.0F, 3.0F);
    cgm.csv(kAttributeOrder, kLineTypeAttribute, 4);
    cgm.draw(1.0F, 3.0F);
    // Markers 0-8, a quarter of a centimetre.
    cgm.csv(kColourOrder, 0, 1, {1});
    cgm.csv(kSetupOrder, 6, 1, {1.0F / 64.0F});
    for (int v = 0; v <= 8; ++v) {
      cgm.move(1.0F + 0.75F * static_cast<float>(v), 14.5F);
      cgm.csv(kAttributeOrder, 0, v);
    }
    // Fills: solid, hollow, two generated patterns, a hatch, a pattern of the orders.
    cgm.define_pattern(3, 2, 2, {4, 0, 0, 4});
    cgm.csv(kColourOrder, 0, 1, {3});
    cgm.polygon(1, {{1, 5}, {4, 5}, {4, 8}, {1, 8}});
    cgm.polygon(2, {{5, 5}, {8, 5}, {8, 8}});
    cgm.polygon(128, {{9, 5}, {12, 5}, {12, 8}, {9, 8}});
    cgm.polygon(175, {{13, 5}, {16, 5}, {16, 8}, {13, 8}});
    cgm.order(order_csv(kClass12Order, 1, 1));
    cgm.polygon(130, {{17, 5}, {20, 5}, {20, 8}, {17, 8}});
    cgm.order(order_csv(kClass12Order, 1, 2));
    cgm.polygon(3, {{21, 5}, {24, 5}, {24, 8}, {21, 8}});
    // The core's type 6 (4 x 4, cells 1, 6, 8 and 11 set), and type 10, never defined: an outline.
    cgm.define_pattern(6, 4, 4, {1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0});
    cgm.polygon(6, {{9, 10}, {12, 10}, {12, 13}, {9, 13}});
    cgm.polygon(10, {{13, 10}, {16, 10}, {16, 13}, {13, 13}});
    // A circle and two arcs of radius 5 around (26, 6).
    cgm.csv(kColourOrder, 0, 1, {4});
    cgm.move(29.0F, 10.0F);
    cgm.point(kUpVectorPoint, 26.0F, 6.0F);
    cgm.point(kBaselinePoint, 29.0F, 10.0F);
    cgm.csv(kAttributeOrder, 8, 0);
    cgm.move(31.0F, 6.0F);
    cgm.point(kBaselinePoint, 26.0F, 11.0F);
    cgm.csv(kAttributeOrder, 9, 0);
    cgm.move(26.0F, 1.0F);
    cgm.point(kBaselinePoint, 21.0F, 6.0F);
    cgm.csv(kAttributeOrder, 9, 1);
    // Text: straight and turned.
    cgm.csv(kColourOrder, 0, 1, {1});
    cgm.csv(kSetupOrder, 7, 2, {0.35F, 0.5F});
    cgm.text_at(1.0F, 10.0F, 3.0F, 10.0F, 1.0F, 11.0F, "Text");
    cgm.text_at(5.0F, 10.0F, 6.25F, 11.75F, 4.0F, 10.75F, "Turn");  // base (0.6, 0.8) 2.0625 long
    // Pixels and colours.
    cgm.csv(kColourOrder, 6, 6, {64, 10, 2, 3, 4, 5});
    cgm.csv(kColourOrder, 1, 4, {9, 64, 128, 192});
    cgm.picture(0);
    // Page 2: a cross in colour 9.
    cgm.csv(kAttributeOrder, kClearAttribute, 0);
    cgm.picture(2);
    cgm.csv(kColourOrder, 0, 1, {9});
    cgm.move(2.0F, 2.0F);
    cgm.draw(14.0F, 14.0F);
    cgm.move(2.0F, 14.0F);
    cgm.draw(14.0F, 2.0F);
  }
  Metafile write_fixture(int encoding) {
    EXPECT_EQ(::ftruncate(fd_, 0), 0);
    EXPECT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    unit_close(kUnit);
    open(encoding, {1, encoding, 0, 0, 32, 16, 1});
    draw_fixture();
    return finish();
  }
};

// What two encodings can share of an element: its place and its values, but for the precisions
// and the element list (stated in each encoding's own terms) and the cell representation mode,
// which clear text does not write.
std::vector<Element> comparable(const Metafile& m) {
  std::vector<Element> out;
  for (Element e : m.elements) {
    const int k = e.cls * 100 + e.id;
    if (k == 104 || k == 105 || k == 106 || k == 107 || k == 108 || k == 111 || k == 302) e.values.clear();
    if (e.is(4, 9) && e.values.size() > 9 &&
        e.values.size() == static_cast<std::size_t>(10 + e.integer(6) * e.integer(7)))
      e.values.erase(e.values.begin() + 9);
    out.push_back(e);
  }
  return out;
}

// Two comparable element lists alike: element by element the same element in the same place, the
// same kinds of values, the same texts, numbers within 1/65536.
void expect_alike(const std::vector<Element>& a_list, const std::vector<Element>& b_list) {
  ASSERT_EQ(b_list.size(), a_list.size());
  for (std::size_t i = 0; i < a_list.size(); ++i) {
    const Element& a = a_list[i];
    const Element& b = b_list[i];
    ASSERT_EQ(line_of(a).substr(0, 12), line_of(b).substr(0, 12)) << "element " << i;
    ASSERT_EQ(a.in_defaults, b.in_defaults) << line_of(a);
    ASSERT_EQ(a.values.size(), b.values.size()) << line_of(a) << " against " << line_of(b);
    for (std::size_t k = 0; k < a.values.size(); ++k) {
      ASSERT_EQ(a.values[k].kind, b.values[k].kind) << line_of(a);
      if (a.values[k].kind == testkit::cgm::Value::Text)
        EXPECT_EQ(a.values[k].text, b.values[k].text);
      else
        EXPECT_NEAR(a.values[k].number, b.values[k].number, 1.0 / 65536.0)
            << line_of(a) << " against " << line_of(b);
    }
  }
}

TEST_F(CgmFixture, ThreeEncodingsOneElementList) {
  const std::vector<Element> binary = comparable(write_fixture(kBinary));
  ASSERT_GT(binary.size(), 60u);
  for (int e : {kCharacter, kClearText}) {
    SCOPED_TRACE(e);
    expect_alike(binary, comparable(write_fixture(e)));
  }
}

// The fixture drawn from the decoded binary metafile (a PNG beside the test for a person to look
// at): each figure where its orders put it.
TEST_F(CgmFixture, TheDecodedPicturesShowEachFigure) {
  const Metafile m = write_fixture(kBinary);
  const testkit::GreyImage first = testkit::cgm::render(m, 1, 640);  // 20 pixels a centimetre
  const testkit::GreyImage second = testkit::cgm::render(m, 2, 640);
  first.write_png("cgm_fixture_1.png");
  second.write_png("cgm_fixture_2.png");
  ASSERT_EQ(first.height(), 320);
  const auto at = [&](const testkit::GreyImage& img, double x, double y) {
    return img.at(static_cast<int>(x * 20), static_cast<int>(320 - y * 20));
  };
  EXPECT_LT(at(first, 5.0, 1.0), 100) << "the black line";
  EXPECT_LT(at(first, 2.5, 6.5), 220) << "inside the solid fill (green)";
  EXPECT_EQ(at(first, 7.0, 5.5), 255) << "inside the hollow triangle";
  EXPECT_LT(at(first, 26.0 + 5.0 * std::cos(0.3), 6.0 + 5.0 * std::sin(0.3)), 255) << "on the circle";
  EXPECT_EQ(at(first, 26.0, 6.0), 255) << "inside the circle";
  // One raster step is 1/32 cm: the pixel row shows at 64 pixels a centimetre.
  const testkit::GreyImage fine = testkit::cgm::render(m, 1, 2048);
  EXPECT_LT(fine.at(64 * 2 + 3, 1024 - 64 * 10 / 32 + 1), 255) << "the pixel row";
  EXPECT_LT(at(second, 8.0, 8.0), 255) << "picture 2's cross";
  EXPECT_EQ(at(second, 8.0, 4.0), 255) << "picture 2 holds only the cross";
}

}  // namespace
}  // namespace korval

namespace korval {
namespace {

// ---- Through the graphics core ----

// The core with the drivers in place: every order of the scripts goes through ORDOUT to the current
// device, opened by NITDEV.
class CgmCore : public CgmFixture {
 protected:
  void SetUp() override {
    CgmFixture::SetUp();
    reset_kolp();
    KOLP();
    put_drivers_in_place();
    direct_ = cgm;
    cgm = OrderScript{nullptr};  // every order through ORDOUT to the current device
  }
  void TearDown() override {
    reset_kolp();
    CgmFixture::TearDown();
  }
  // Opens device number encoding * 100 + 35 with the picture module's open options: the channel,
  // metric, the encoding, 512 raster steps (or steps), the paper's width and height / 10, a white
  // background.
  void open_device(int encoding, int width, int height, int steps = 0) {
    encoding_ = encoding;
    int channel = fd_;
    if (encoding == kClearText) {
      UnitOpen how;
      ASSERT_EQ(unit_open(kUnit, path_, how), kIoOk);
      channel = kUnit;
    }
    const std::array<int, 8> options = {channel, 1, encoding, steps, 0, width, height, 1};
    NITOPT(8, options);
    NITDEV(encoding * 100 + kCgmCode);
  }
  Metafile released() {
    RLSDEV(kCgmCode);
    if (encoding_ == kClearText) unit_flush(kUnit);
    const Metafile m = testkit::cgm::decode(encoding_of(encoding_), testkit::slurp(path_));
    EXPECT_TRUE(m.valid()) << m.report();
    return m;
  }
  OrderScript direct_{DVCGM};
};

class CgmThroughCore : public CgmCore, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(AllThree, CgmThroughCore, ::testing::Values(kCharacter, kBinary, kClearText),
                         [](const auto& info) { return encoding_name(info.param); });

TEST_P(CgmThroughCore, OpenedAndAsked) {
  open_device(GetParam(), 29, 21);
  ASSERT_EQ(current_device_code(), kCgmCode);
  EXPECT_EQ(device_entry(current_slot()).capability, 1065);
  int loaded = 0;
  INQDRV(kCgmCode, loaded);
  EXPECT_EQ(loaded, 1);
  std::array<int, 24> words{};
  std::array<float, 7> reals{};
  DATDEV(words, 24, reals, 7);
  EXPECT_EQ(words[17], 255);
  EXPECT_FLOAT_EQ(reals[0], 29.0F / 21.0F);
  EXPECT_FLOAT_EQ(reals[3], 0.21F);
  const Metafile m = released();
  EXPECT_EQ(line_of(*m.all(2, 6)[0]), "VDC EXTENT 0 0 29 21");
}

// Lines through the core's pipeline on two pages (297 x 210 mm paper: 29 by 21 cm, one normalised
// unit 21 cm): the line type of pen 4 ends the polyline; the clear begins picture 2.
TEST_P(CgmThroughCore, LinesThroughThePipelineOnTwoPages) {
  open_device(GetParam(), 29, 21);
  BGNPIC(1);
  LINE(0.1F, 0.1F, 0);
  LINE(0.5F, 0.1F, 1);
  LINE(0.5F, 0.5F, 4);
  ENDPIC();
  CLRDEV(kCgmCode, 0);
  BGNPIC(2);
  LINE(0.2F, 0.2F, 0);
  LINE(0.3F, 0.2F, 1);
  ENDPIC();
  const Metafile m = released();
  EXPECT_EQ(current_device_code(), -1);
  EXPECT_EQ(m.count(0, 3), 2);
  EXPECT_EQ(body(m, 1), (std::vector<std::string>{"POLYLINE 2.1 2.1 10.5 2.1", "LINE TYPE 2",
                                                  "POLYLINE 10.5 2.1 10.5 10.5"}));
  EXPECT_EQ(body(m, 2), (std::vector<std::string>{"POLYLINE 4.2 4.2 6.3 4.2"}));
}

// The fixture's orders through the core's order output give the metafile they give the driver
// directly, and its pictures show them.
TEST_P(CgmThroughCore, TheFixtureThroughTheCore) {
  open_device(GetParam(), 32, 16);
  draw_fixture();
  const Metafile through = released();
  ASSERT_EQ(::ftruncate(fd_, 0), 0);
  ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
  unit_close(kUnit);
  std::swap(cgm, direct_);
  const Metafile direct = write_fixture(GetParam());
  EXPECT_EQ(lines(through), lines(direct));
  const testkit::GreyImage img = testkit::cgm::render(through, 1, 640);
  img.write_png("cgm_core_" + std::to_string(GetParam()) + ".png");
  EXPECT_LT(img.at(5 * 20, 320 - 20), 100) << "the black line";
}

}  // namespace
}  // namespace korval

namespace korval {
namespace {

// ---- The scene through the graphics core ----

namespace scene = testkit::scene;

using Point = std::array<double, 2>;
using Rgb = std::array<int, 3>;

// The scene on A4 paper, 29 x 21 cm: one normalised unit is 21 cm, and a raster of 525 steps on it
// makes a step 0.04 cm, so that no value of the scene needs more than five significant digits and
// clear text holds each one as closely as binary does.
constexpr double kCm = 21.0;
constexpr int kSteps = 525;
constexpr double kStep = kCm / kSteps;

// A scene length in centimetres.
double cm(double v) {
  return v * kCm;
}

// A primitive of a decoded picture with the attributes in force for it.
struct Figure {
  int id = 0;  // its element of class 4: 1 POLYLINE, 3 POLYMARKER, 4 TEXT, 7 POLYGON, 9 CELL ARRAY,
               // 12 CIRCLE, 15 CIRCULAR ARC CENTRE
  const Element* element = nullptr;
  std::vector<Point> points;  // a TEXT and a CIRCLE their first point, an arc its centre and vectors
  int colour = 1;             // the index it is drawn in: line, marker, text or fill colour
  Rgb rgb{};                  // that entry as the metafile's tables have set it so far
  int line_type = 1, marker_type = 3, style = 0, pattern = 1, font = 1;
  double marker_size = -1.0, height = -1.0;
  Point pattern_size = {-1.0, -1.0};  // width and height
  bool pattern_table = false;         // its pattern index has its table earlier in the picture
  // Point k at (x, y), within 1e-3.
  bool at(std::size_t k, double x, double y) const {
    return k < points.size() && std::fabs(points[k][0] - x) < 1e-3 && std::fabs(points[k][1] - y) < 1e-3;
  }
  // Its points all within the box (centimetres, a margin of 1e-3).
  bool within(double x0, double y0, double x1, double y1) const {
    return std::all_of(points.begin(), points.end(), [&](const Point& p) {
      return p[0] >= x0 - 1e-3 && p[0] <= x1 + 1e-3 && p[1] >= y0 - 1e-3 && p[1] <= y1 + 1e-3;
    });
  }
};

// A decoded picture: its primitives, and the pattern tables and colour-table entries of its body.
struct Picture {
  std::vector<Figure> figures;
  std::map<int, const Element*> tables;
  std::map<int, Rgb> entries;
  std::vector<const Figure*> all(int id) const {
    std::vector<const Figure*> out;
    for (const Figure& f : figures)
      if (f.id == id) out.push_back(&f);
    return out;
  }
};

// Picture n (from 1) of a metafile, its attributes from the standard's defaults at its begin and
// its colours from the defaults replacement's table.
Picture picture_of(const Metafile& m, int n) {
  Picture p;
  std::array<Rgb, 256> table{};
  const auto take = [&](const Element& e, bool body) {
    for (std::size_t k = 1; k + 2 < e.values.size(); k += 3) {
      const int i = e.integer(0) + static_cast<int>(k / 3);
      const Rgb c = {e.integer(k), e.integer(k + 1), e.integer(k + 2)};
      if (i >= 0 && i < 256) table[static_cast<std::size_t>(i)] = c;
      if (body) p.entries[i] = c;
    }
  };
  for (const Element& e : m.elements)
    if (e.in_defaults && e.is(5, 34)) take(e, false);
  Figure now;
  int line_colour = 1, marker_colour = 1, text_colour = 1, fill_colour = 1;
  int picture = 0;
  bool body = false;
  for (const Element& e : m.elements) {
    if (e.is(0, 3)) ++picture;
    if (picture != n) continue;
    if (e.is(0, 5)) break;
    if (e.is(0, 4)) body = true;
    if (!body) continue;
    switch (e.cls * 100 + e.id) {
      case 502:
        now.line_type = e.integer(0);
        break;
      case 504:
        line_colour = e.integer(0);
        break;
      case 506:
        now.marker_type = e.integer(0);
        break;
      case 507:
        now.marker_size = e.real(0);
        break;
      case 508:
        marker_colour = e.integer(0);
        break;
      case 510:
        now.font = e.integer(0);
        break;
      case 514:
        text_colour = e.integer(0);
        break;
      case 515:
        now.height = e.real(0);
        break;
      case 522:
        now.style = e.integer(0);
        break;
      case 523:
        fill_colour = e.integer(0);
        break;
      case 525:
        now.pattern = e.integer(0);
        break;
      case 532:
        p.tables[e.integer(0)] = &e;
        break;
      case 533:
        now.pattern_size = {std::hypot(e.real(2), e.real(3)), std::hypot(e.real(0), e.real(1))};
        break;
      case 534:
        take(e, true);
        break;
      default:
        if (e.cls != 4) break;
        Figure f = now;
        f.id = e.id;
        f.element = &e;
        const std::size_t n_points = e.id == 4 || e.id == 12   ? 1
                                     : e.id == 9 || e.id == 15 ? 3
                                                               : e.values.size() / 2;
        for (std::size_t k = 0; k < n_points; ++k) f.points.push_back({e.real(2 * k), e.real(2 * k + 1)});
        f.colour = e.id == 1 || e.id == 15 ? line_colour
                   : e.id == 3             ? marker_colour
                   : e.id == 4             ? text_colour
                                           : fill_colour;
        f.rgb = table[static_cast<std::size_t>(std::clamp(f.colour, 0, 255))];
        f.pattern_table = p.tables.contains(f.pattern);
        p.figures.push_back(f);
        break;
    }
  }
  return p;
}

class CgmScene : public CgmCore {
 protected:
  void SetUp() override {
    CgmCore::SetUp();
    testkit::recording_exit() = testkit::RecordingExit{};
    testkit::recording_exit().severity = 1;  // every report kept, none stops the run
    set_graphics_error_exit(testkit::record_exit);
  }
  // The scene written afresh in an encoding and decoded; the core reports nothing on the way.
  Metafile scene_in(int encoding) {
    EXPECT_EQ(::ftruncate(fd_, 0), 0);
    EXPECT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    unit_close(kUnit);
    open_device(encoding, 29, 21, kSteps);
    EXPECT_EQ(current_device_code(), kCgmCode);
    scene::draw(kCgmCode);
    const Metafile m = released();
    EXPECT_EQ(testkit::seen_codes(), std::vector<int>{});
    return m;
  }
  // Runs the checks on the scene in each encoding.
  template <class Checks>
  void in_each_encoding(Checks checks) {
    for (int e : {kBinary, kCharacter, kClearText}) {
      SCOPED_TRACE(encoding_name(e));
      const Metafile m = scene_in(e);
      ASSERT_TRUE(m.valid()) << m.report();
      checks(m, e);
    }
  }
};

// Each encoding of the scene decodes without a fault, metafile and pictures balanced, and the
// three decode to one element list with two pictures.
TEST_F(CgmScene, EveryEncodingDecodesToOneElementList) {
  const Metafile binary = scene_in(kBinary);
  ASSERT_TRUE(binary.valid()) << binary.report();
  const auto pictures = binary.all(0, 3);
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0]->text(0), "PICTURE 001");
  EXPECT_EQ(pictures[1]->text(0), "PICTURE 002");
  for (int e : {kCharacter, kClearText}) {
    SCOPED_TRACE(encoding_name(e));
    const Metafile other = scene_in(e);
    ASSERT_TRUE(other.valid()) << other.report();
    expect_alike(comparable(binary), comparable(other));
  }
}

// Page 1's lines in their colours and line types, the colours defined by RGB (1, 0.5, 0: 127 is
// 0.5 x 255 cut) and HLS (120, 0.25, 1 is RGB 0, 0.5, 0) as colour-table entries of each picture
// that come before the figures drawn in them; the markers by their types at their points and size
// (0.01 x 21 cm); the circle as a hollow CIRCLE, the arc from its right end to its left; the pixel
// rows as CELL ARRAYs of 100 cells of colour 4, row j from y (j - 1) to j raster steps.
TEST_F(CgmScene, LinesColoursMarkersArcsAndPixels) {
  const Rgb orange = {255, 127, 0}, dark_green = {0, 127, 0};
  in_each_encoding([&](const Metafile& m, int) {
    const Picture one = picture_of(m, 1);
    for (int n : {1, 2})
      EXPECT_EQ(picture_of(m, n).entries, (std::map<int, Rgb>{{20, orange}, {21, dark_green}})) << n;
    struct Line {
      std::string what;
      double x0, x1, y;
      int colour;
      Rgb rgb;
      int type;
    };
    for (const Line& l :
         {Line{"red", 0.05, 0.45, 0.05, 2, {255, 0, 0}, 1}, Line{"orange", 0.55, 0.95, 0.05, 20, orange, 1},
          Line{"dashed", 0.70, 0.95, 0.38, 1, {0, 0, 0}, 2}}) {
      const auto lines = one.all(1);
      const auto it = std::find_if(lines.begin(), lines.end(), [&](const Figure* f) {
        return f->points.size() == 2 && f->at(0, cm(l.x0), cm(l.y)) && f->at(1, cm(l.x1), cm(l.y));
      });
      ASSERT_NE(it, lines.end()) << l.what;
      EXPECT_EQ((*it)->colour, l.colour) << l.what;
      EXPECT_EQ((*it)->rgb, l.rgb) << l.what;
      EXPECT_EQ((*it)->line_type, l.type) << l.what;
    }

    const auto markers = one.all(3);
    const std::array<int, 9> types = {1, -1, -2, 2, 5, -5, -6, 4, 3};
    ASSERT_EQ(markers.size(), types.size());
    for (int k = 0; k < 9; ++k) {
      const Figure& f = *markers[static_cast<std::size_t>(k)];
      EXPECT_TRUE(f.at(0, cm(scene::marker_x(k)), cm(scene::kMarkerY))) << "marker " << k;
      EXPECT_EQ(f.points.size(), 1u);
      EXPECT_EQ(f.marker_type, types[static_cast<std::size_t>(k)]) << "marker " << k;
      EXPECT_NEAR(f.marker_size, 0.21, 1e-4) << "marker " << k;
    }

    const auto circles = one.all(12);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_TRUE(circles[0]->at(0, 12.6, 7.98));
    EXPECT_NEAR(circles[0]->element->real(2), 0.84, 1e-4);
    EXPECT_EQ(circles[0]->style, 0) << "hollow";
    const auto arcs = one.all(15);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_TRUE(arcs[0]->at(0, 12.6, 5.04)) << "the centre";
    EXPECT_TRUE(arcs[0]->at(1, 0.84, 0.0)) << "the start vector";
    EXPECT_TRUE(arcs[0]->at(2, -0.84, 0.0)) << "the end vector";
    EXPECT_NEAR(arcs[0]->element->real(6), 0.84, 1e-4);
    EXPECT_EQ(arcs[0]->line_type, 1);

    // The rows from column kRowsX; the block's values, whose start and end orders the driver does
    // not know, come as a row of their own at the raster's origin.
    std::vector<const Figure*> rows;
    for (const Figure* f : one.all(9))
      if (std::fabs(f->points[0][0] - scene::kRowsX * kStep) < 1e-3) rows.push_back(f);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(scene::kRows));
    for (int k = 0; k < scene::kRows; ++k) {
      const Figure& f = *rows[static_cast<std::size_t>(k)];
      const double x1 = (scene::kRowsX + scene::kRowWidth) * kStep, y = (scene::kRowsY + k) * kStep;
      EXPECT_TRUE(f.at(0, scene::kRowsX * kStep, y) && f.at(1, x1, y - kStep) && f.at(2, x1, y))
          << "row " << k;
      EXPECT_EQ(f.element->integer(6), scene::kRowWidth);
      EXPECT_EQ(f.element->integer(7), 1);
      const std::vector<testkit::cgm::Value> cells(f.element->values.end() - scene::kRowWidth,
                                                   f.element->values.end());
      EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](const auto& v) { return v.number == 4; }))
          << "row " << k;
    }
  });
}

// The cells of a pattern of rows x columns with the cells numbered (from 1) in set at 1, every
// other 0.
std::vector<int> cells_set(int rows, int columns, std::vector<int> set) {
  std::vector<int> cells(static_cast<std::size_t>(rows * columns), 0);
  for (int k : set) cells[static_cast<std::size_t>(k - 1)] = 1;
  return cells;
}

// The 8 x 8 cells of a bitmap's rows, most significant bit first: colour b where a bit is set,
// else a.
std::vector<int> bitmap_cells(std::array<int, 8> rows, int a, int b) {
  std::vector<int> cells;
  for (int r : rows)
    for (int bit = 7; bit >= 0; --bit) cells.push_back((r >> bit & 1) != 0 ? b : a);
  return cells;
}

// Every fill is a POLYGON of its square's four corners: type 1 SOLID in the dark green; types 3-10
// PATTERN with the pattern index type - 2 and the core's cells (3 and 4 set 2 of 2 x 2 cells, 5
// holds colours 1-4, 6-10 set cells of 4 x 4); the types from 128 (128 + e, e by 24 the colour pair
// and e mod 24 + 1 the bitmap) PATTERN with the generated tables 9 (128: bitmap 1 in colours 0, 1),
// 14 (133: bitmap 6 in 0, 1) and 13 (300, high part 1 and 172: bitmap 5 in the pair 7, colours 1,
// 4). Each table comes before the first polygon using it in its picture, with a PATTERN SIZE of
// one raster step a cell.
TEST_F(CgmScene, FillsWithTheirStylesPatternsAndTables) {
  struct Fill {
    int type;
    scene::Box box;
    int style;
    int index;  // the pattern index, or the fill colour of a solid fill
    int size;   // cells a side
    std::vector<int> cells;
  };
  std::vector<Fill> fills = {
      {1, scene::solid_square(), 1, 21, 0, {}},
      {3, scene::library_square(3), 2, 1, 2, cells_set(2, 2, {2, 3})},
      {4, scene::library_square(4), 2, 2, 2, cells_set(2, 2, {2, 4})},
      {5, scene::library_square(5), 2, 3, 2, {1, 2, 3, 4}},
      {6, scene::library_square(6), 2, 4, 4, cells_set(4, 4, {1, 6, 8, 11})},
      {7, scene::library_square(7), 2, 5, 4, cells_set(4, 4, {1, 6, 11, 14})},
      {8, scene::library_square(8), 2, 6, 4, cells_set(4, 4, {3, 7, 9, 10, 11, 12, 15})},
      {9, scene::library_square(9), 2, 7, 4, cells_set(4, 4, {1, 11})},
      {10, scene::library_square(10), 2, 8, 4, cells_set(4, 4, {6, 9, 10, 11, 14})},
      {128, scene::high_square(0), 2, 9, 8,
       bitmap_cells({0x88, 0x50, 0x22, 0x50, 0x88, 0x00, 0x22, 0x00}, 0, 1)},
      {133, scene::high_square(1), 2, 14, 8,
       bitmap_cells({0x1C, 0x22, 0x41, 0x80, 0x80, 0x80, 0x41, 0x22}, 0, 1)},
      {300, scene::high_square(2), 2, 13, 8,
       bitmap_cells({0x08, 0x08, 0x3E, 0x22, 0xE3, 0x22, 0x3E, 0x08}, 1, 4)},
  };
  in_each_encoding([&](const Metafile& m, int) {
    const Picture one = picture_of(m, 1);
    const auto polygons = one.all(7);
    ASSERT_EQ(polygons.size(), fills.size());
    for (std::size_t i = 0; i < fills.size(); ++i) {
      const Fill& want = fills[i];
      const Figure& f = *polygons[i];
      SCOPED_TRACE("type " + std::to_string(want.type));
      ASSERT_EQ(f.points.size(), 4u);
      const scene::Box& b = want.box;
      for (const Point& corner : std::vector<Point>{
               {cm(b.x0), cm(b.y0)}, {cm(b.x1), cm(b.y0)}, {cm(b.x1), cm(b.y1)}, {cm(b.x0), cm(b.y1)}})
        EXPECT_TRUE(f.at(0, corner[0], corner[1]) || f.at(1, corner[0], corner[1]) ||
                    f.at(2, corner[0], corner[1]) || f.at(3, corner[0], corner[1]))
            << corner[0] << " " << corner[1];
      EXPECT_EQ(f.style, want.style);
      if (want.style == 1) {
        EXPECT_EQ(f.colour, want.index);
        EXPECT_EQ(f.rgb, (Rgb{0, 127, 0}));
        continue;
      }
      EXPECT_EQ(f.pattern, want.index);
      ASSERT_TRUE(f.pattern_table);
      const Element& t = *one.tables.at(want.index);
      EXPECT_EQ(t.integer(1), want.size);
      EXPECT_EQ(t.integer(2), want.size);
      std::vector<int> cells;
      for (std::size_t k = 4; k < t.values.size(); ++k) cells.push_back(t.integer(k));
      EXPECT_EQ(cells, want.cells);
      EXPECT_NEAR(f.pattern_size[0], want.size * kStep, 1e-4);
      EXPECT_NEAR(f.pattern_size[1], want.size * kStep, 1e-4);
    }
    // Page 2 fills nothing, and so defines no pattern.
    EXPECT_TRUE(picture_of(m, 2).all(7).empty());
    EXPECT_TRUE(picture_of(m, 2).tables.empty());
  });
}

// Hardware text reaches the metafile as TEXT elements with its characters, at its start points, in
// font 1 (TEXT FONT INDEX 2), its height the glyph's 0.5 of the character height 0.08 x 21 cm;
// software text only as polylines, each of its characters' glyph cells (0.7 of the width 0.04 x 21
// cm, 0.5 of the height) inked, the "H" of "HI" by its three strokes on the glyph grid of x units
// 0.7 x 0.84 / 4 and y units 0.5 x 1.68 / 6; page 2 holds the cross and its software text only.
TEST_F(CgmScene, TextsAsTextElementsOrStrokes) {
  const double w = cm(scene::kCharWidth), h = cm(scene::kCharHeight);
  in_each_encoding([&](const Metafile& m, int) {
    const Picture one = picture_of(m, 1), two = picture_of(m, 2);
    std::vector<std::string> texts;
    for (const Figure* f : one.all(4)) {
      texts.push_back(f->element->text(3));
      EXPECT_NEAR(f->height, 0.84, 1e-4);
      EXPECT_EQ(f->font, 2);
      EXPECT_EQ(f->colour, 1);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{std::string(scene::kHardwareString), "HW"}));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(one.all(4)[0]->at(0, cm(scene::kHardwareString0[0]), cm(scene::kHardwareString0[1])));
    EXPECT_TRUE(one.all(4)[1]->at(0, cm(scene::kHardwareCodes0[0]), cm(scene::kHardwareCodes0[1])));

    struct Stroked {
      const Picture& picture;
      std::array<float, 2> start;
      std::string_view text;
    };
    for (const Stroked& s :
         {Stroked{one, scene::kSoftwareString0, scene::kSoftwareString},
          Stroked{one, scene::kSoftwareCodes0, "HI"}, Stroked{two, scene::kPage2Text0, "P2"}})
      for (std::size_t i = 0; i < s.text.size(); ++i) {
        const double x0 = cm(s.start[0]) + w * static_cast<double>(i), y0 = cm(s.start[1]);
        const auto lines = s.picture.all(1);
        EXPECT_TRUE(
            std::any_of(lines.begin(), lines.end(),
                        [&](const Figure* f) { return f->within(x0, y0, x0 + 0.7 * w, y0 + 0.5 * h); }))
            << "'" << s.text[i] << "' of " << s.text;
      }
    const double x = cm(scene::kSoftwareCodes0[0]), y = cm(scene::kSoftwareCodes0[1]);
    const double xu = 0.7 * w / 4, yu = 0.5 * h / 6;
    const std::vector<std::array<Point, 2>> strokes = {{{{x, y}, {x, y + 6 * yu}}},
                                                       {{{x + 4 * xu, y + 6 * yu}, {x + 4 * xu, y}}},
                                                       {{{x + 4 * xu, y + 3 * yu}, {x, y + 3 * yu}}}};
    const auto lines = one.all(1);
    for (const auto& [a, b] : strokes)
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](const Figure* f) {
                                return f->points.size() == 2 && f->at(0, a[0], a[1]) && f->at(1, b[0], b[1]);
                              }))
          << "the software H from " << a[0] << " " << a[1];

    std::size_t others = 0, crossing = 0;
    for (const Figure& f : two.figures) {
      if (f.id != 1) ++others;
      if (f.points.size() == 2 &&
          ((f.at(0, 4.2, 4.2) && f.at(1, 16.8, 16.8)) || (f.at(0, 4.2, 16.8) && f.at(1, 16.8, 4.2))))
        ++crossing;
    }
    EXPECT_EQ(others, 0u);
    EXPECT_EQ(crossing, 2u);
  });
}

// The pictures the decoder draws from each encoding (left in the render folder as PNG files, 50
// pixels a centimetre, a raster step 2 pixels) show each figure where the scene drew it, in the
// grey of its colour (30 red, 59 green, 11 blue in 100): the red line 76, the orange one 151, the
// solid fill 74 all over its inside, the pixel rows the blue 28; each pattern dark in the share of
// its cells it sets, within 0.01 as the probed box cuts tiles at its edges (colours 1-4 of type 5
// and 1 and 4 of type 300 are all dark), nothing in the gap after it; the markers; the
// circle's outline with nothing inside; the arc's upper half only; the boxes of the hardware texts;
// the strokes of the software "H" and nothing between its stems above its bar. Page 2 holds the
// cross and its text, nothing of page 1.
TEST_F(CgmScene, TheDecodedPicturesShowTheScene) {
  constexpr double kPx = 50.0;
  const std::filesystem::path folder = scene::render_folder();
  in_each_encoding([&](const Metafile& m, int e) {
    const testkit::GreyImage one = testkit::cgm::render(m, 1, static_cast<int>(29 * kPx));
    const testkit::GreyImage two = testkit::cgm::render(m, 2, static_cast<int>(29 * kPx));
    const std::string name = "cgm-" + encoding_name(e);
    EXPECT_TRUE(one.write_png((folder / (name + "-1.png")).string()));
    EXPECT_TRUE(two.write_png((folder / (name + "-2.png")).string()));
    ASSERT_EQ(one.height(), static_cast<int>(21 * kPx));
    // The pixel of a scene point.
    const auto px = [&](double x, double y) {
      return std::pair<int, int>{static_cast<int>(cm(x) * kPx), static_cast<int>(one.height() - cm(y) * kPx)};
    };
    // The darkest grey within r pixels of a scene point; the pixels darker than limit in a scene box.
    const auto darkest = [&](const testkit::GreyImage& img, double x, double y, int r) {
      const auto [cx, cy] = px(x, y);
      int g = 255;
      for (int v = cy - r; v <= cy + r; ++v)
        for (int u = cx - r; u <= cx + r; ++u)
          if (u >= 0 && v >= 0 && u < img.width() && v < img.height()) g = std::min(g, img.at(u, v));
      return g;
    };
    const auto ink = [&](const testkit::GreyImage& img, const scene::Box& b, int limit = 200) {
      const auto [x0, y1] = px(b.x0, b.y0);
      const auto [x1, y0] = px(b.x1, b.y1);
      int n = 0;
      for (int v = y0; v < y1; ++v)
        for (int u = x0; u < x1; ++u) n += img.at(u, v) < limit ? 1 : 0;
      return std::pair<int, int>{n, (x1 - x0) * (y1 - y0)};
    };

    EXPECT_EQ(darkest(one, 0.25, scene::kLineY, 2), 76) << "the red line";
    EXPECT_EQ(darkest(one, 0.75, scene::kLineY, 2), 151) << "the orange line";
    const scene::Box solid = scene::solid_square();
    const scene::Box inner = {solid.x0 + 0.005F, solid.y0 + 0.005F, solid.x1 - 0.005F, solid.y1 - 0.005F};
    EXPECT_EQ(ink(one, inner, 75).first, ink(one, inner).second) << "the solid fill";
    EXPECT_EQ(ink(one, inner, 74).first, 0) << "the solid fill";

    struct Share {
      int type;
      scene::Box box;
      double dark;
    };
    std::vector<Share> shares = {{128, scene::high_square(0), 12.0 / 64},
                                 {133, scene::high_square(1), 14.0 / 64},
                                 {300, scene::high_square(2), 1.0}};
    const std::array<double, 8> library = {0.5, 0.5, 1.0, 4.0 / 16, 4.0 / 16, 7.0 / 16, 2.0 / 16, 5.0 / 16};
    for (int t = 3; t <= 10; ++t)
      shares.push_back({t, scene::library_square(t), library[static_cast<std::size_t>(t - 3)]});
    for (const Share& s : shares) {
      const scene::Box in = {s.box.x0 + 0.01F, s.box.y0 + 0.01F, s.box.x1 - 0.01F, s.box.y1 - 0.01F};
      const auto [dark, all] = ink(one, in);
      EXPECT_NEAR(static_cast<double>(dark) / all, s.dark, 0.01) << "type " << s.type;
      const scene::Box gap = {s.box.x1 + 0.004F, s.box.y0, s.box.x1 + 0.016F, s.box.y1};
      EXPECT_EQ(ink(one, gap, 255).first, 0) << "after type " << s.type;
    }

    for (int k = 0; k <= 8; ++k)
      EXPECT_LT(darkest(one, scene::marker_x(k), scene::kMarkerY, 3), 100) << "marker " << k;
    const auto& c = scene::kCircleCentre;
    const float r = scene::kCircleRadius;
    EXPECT_LT(darkest(one, c[0] + r, c[1], 1), 100) << "the circle";
    EXPECT_EQ(darkest(one, c[0], c[1], 10), 255) << "inside the circle";
    const auto& a = scene::kArcCentre;
    EXPECT_LT(darkest(one, a[0], a[1] + scene::kArcRadius, 1), 100) << "the arc's top";
    EXPECT_EQ(darkest(one, a[0], a[1] - scene::kArcRadius, 3), 255) << "below the arc";
    EXPECT_EQ(darkest(one, (scene::kRowsX + 50) * kStep / kCm, (scene::kRowsY + 10) * kStep / kCm, 0), 28)
        << "the pixel rows";

    for (const auto& [start, n] :
         {std::pair{scene::kHardwareString0, 6}, std::pair{scene::kHardwareCodes0, 2}}) {
      const scene::Box b = scene::text_box(start, n);
      EXPECT_LT(darkest(one, (b.x0 + b.x1) / 2, b.y0, 1), 100) << "the box of the text at " << start[0];
      EXPECT_LT(darkest(one, (b.x0 + b.x1) / 2, b.y1, 1), 100) << "the box of the text at " << start[0];
    }
    const double hx = scene::kSoftwareCodes0[0], hy = scene::kSoftwareCodes0[1];
    const double xu = 0.7 * scene::kCharWidth / 4, yu = 0.5 * scene::kCharHeight / 6;
    EXPECT_LT(darkest(one, hx, hy + 1.5 * yu, 1), 100) << "the stem of the software H";
    EXPECT_LT(darkest(one, hx + 2 * xu, hy + 3 * yu, 1), 100) << "the bar of the software H";
    EXPECT_EQ(darkest(one, hx + 2 * xu, hy + 5 * yu, 1), 255) << "between the stems of the software H";
    EXPECT_GT(ink(one, scene::text_box(scene::kSoftwareString0, 4)).first, 40) << "the software SOFT";

    EXPECT_LT(darkest(two, 0.5, 0.5, 1), 100) << "page 2's cross";
    EXPECT_GT(ink(two, scene::text_box(scene::kPage2Text0, 2)).first, 20) << "page 2's text";
    EXPECT_EQ(ink(two, solid, 255).first, 0) << "page 2 holds nothing of page 1";
    EXPECT_EQ(ink(two, {0.0F, 0.0F, 0.1F, 0.1F}, 255).first, 0) << "page 2 holds nothing of page 1";
  });
}

}  // namespace
}  // namespace korval

namespace korval {
namespace {

// ---- The decoder itself ----

// The decoder refuses what breaks the encodings' rules: each small metafile, valid as written,
// changed in one place.
TEST_F(Cgm, TheDecoderRefusesBrokenMetafiles) {
  const auto written = [&](int e) {
    EXPECT_EQ(::ftruncate(fd_, 0), 0);
    EXPECT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    unit_close(kUnit);
    start(e);
    cgm.move(1.0F, 1.0F);
    cgm.draw(2.0F, 2.0F);
    cgm.picture(0);
    cgm.csv(kAttributeOrder, kClearAttribute, 255);
    return file();
  };
  const auto replaced = [](std::string s, const std::string& what, const std::string& with) {
    const std::size_t at = s.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return at == std::string::npos ? s : s.replace(at, what.size(), with);
  };
  struct Case {
    std::string what;
    Encoding encoding;
    std::string file;
  };
  const std::string binary = written(kBinary);
  const std::string character = written(kCharacter);
  const std::string clear = written(kClearText);
  ASSERT_TRUE(testkit::cgm::decode(Encoding::Binary, binary).valid());
  ASSERT_TRUE(testkit::cgm::decode(Encoding::Character, character).valid());
  ASSERT_TRUE(testkit::cgm::decode(Encoding::ClearText, clear).valid());
  const std::vector<Case> cases = {
      {"no END METAFILE", Encoding::Binary, binary.substr(0, binary.size() - 4)},
      {"a length one short", Encoding::Binary,
       replaced(binary, bytes("00 00 00 3D 1C"), bytes("00 00 00 3C 1C"))},
      {"no padding after an odd length", Encoding::Binary,
       replaced(binary, bytes("'2014' 00 00 00 10 22"), bytes("'2014' 00 00 10 22"))},
      {"a metafile cut inside an element", Encoding::Binary, binary.substr(0, 194)},
      {"a string without its end", Encoding::Character,
       replaced(character, bytes("'PICTURE 001' 1B 5C"), "PICTURE 001")},
      {"the real 4.0 with its first group 8", Encoding::Character,
       replaced(character, bytes("32 20 41 60 74 60 60 40"), bytes("32 20 41 68 60 60 40"))},
      {"a point list one number short", Encoding::Character,
       replaced(character, bytes("20 62 60 60 40 62 60 60 40 62 60 60 40 62 60 60 40 0A"),
                bytes("20 62 60 60 40 62 60 60 40 62 60 60 40 0A"))},
      {"an element without its ';'", Encoding::ClearText,
       replaced(clear, " BegPicBody\n ;\n", " BegPicBody\n")},
      {"a line before the picture body", Encoding::ClearText,
       replaced(clear, " BegPicBody\n ;\n", "") + " BegPicBody\n ;\n"},
      {"a pattern index without its table", Encoding::ClearText,
       replaced(clear, " BegPicBody\n ;\n", " BegPicBody\n ;\n PatIndex\n 5\n ;\n")},
      {"an unknown element", Encoding::ClearText, replaced(clear, " Line\n", " Lime\n")},
  };
  for (const Case& c : cases) {
    const Metafile m = testkit::cgm::decode(c.encoding, c.file);
    EXPECT_FALSE(m.valid()) << c.what;
  }
}

}  // namespace
}  // namespace korval
