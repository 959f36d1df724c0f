// The section, composite-section, material and TD name readers, fed records
// directly with superelement 7 current (record group 2); MORSSEL layers past
// the value buffer, MORSSOL in pass 2 and the names of TDSECT and TDMATER
// are read by REASEL from a file.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interface/interface.h"
#include "interface/readstate.h"
#include "interface/writestate.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "support/units.h"
#include "tests/interface/records_fixture.h"
#include "tests/testkit/testkit.h"

using namespace korval;
using namespace korval::rdtest;

namespace {

// Serves as a count in the MTEMP refusals, where no integer can be made of it and the message is
// expected to show NAN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Most records here are fed with this group; the tests of group 1 show that sections, materials
// and names are then passed over.
constexpr int kGroup = 2;

// Section kinds by record.
// Message 33 for an item that does not exist.
std::string missing(std::string item, int number) {
  // The text must match the issued line column by column: the item is filled or cut to 15
  // characters and the number is right-aligned in 7. For SECTION and 9 that gives eight blanks
  // after the item and six before the 9. A number of more than seven characters would wrap the
  // unsigned subtraction, so callers keep to short ones.
  std::string n = std::to_string(number);
  item.resize(15, ' ');
  return item + " NUMBER " + std::string(7 - n.size(), ' ') + n + " DOES NOT EXSIST";
}

// Whether the outcome holds the message it should: message 18 for field = value when field is
// given, else the text said.
bool reported(const Outcome& out, std::string_view said, std::string_view field, std::string_view value) {
  // An empty field is what selects the plain text, so a table row fills either said or the field
  // and value pair and leaves the other side empty.
  return field.empty() ? out.said(said) : out.illegal(field, value);
}

// The same number is handed to RSECT and expected back from GSCTP as the stored kind, so one
// constant serves both sides of a check. The kind 4 of GUSYI is written as a literal in its table
// row.
constexpr int kGbeamg = 1, kGpipe = 2, kGiorh = 3, kGbarm = 7, kGelth = 8, kGdobo = 11;

// A section that is not found comes back as kind 0 with no reals, so a test indexing reals must
// first know that the section exists.
struct Section {
  int kind = 0;
  std::vector<float> reals;  // as stored
};

// The record is kept beside the values because tests follow pointers from it with GMATIP; IPNONE
// there means that no material was found.
struct Material {
  int record = IPNONE;
  int kind = 0;
  std::vector<float> reals;
};

// Each helper feeds one record straight to its reader, and the stored_ functions read the result
// back through the model's own getters. Nothing is reset between calls inside a test, so numbers
// used by one record stay taken for the next.
class Sections : public Records {
 protected:
  using Call = std::function<void(std::span<float>, int, bool&, int&)>;

  // Calls reader on the record of values in the reader's value buffer, as Records::read does.
  static Outcome run(const Call& reader, const std::vector<float>& values, int count = -1) {
    // This is the reader's shared buffer, not a copy. It is zeroed first so that values of the
    // previous record cannot show up behind a shorter one; some rows rely on it, such as MORSSOL
    // with one value, whose value 30 must read as 0.
    std::vector<float>& buffer = reader_state().values;
    std::fill(buffer.begin(), buffer.end(), 0.0F);
    std::copy(values.begin(), values.end(), buffer.begin());
    // Without an explicit count the record is taken to fill whole lines of four values, at least
    // one line: 6 values give (6 + 3) / 4 * 4 = 8, and 2 values give 4. The reader gets the whole
    // buffer as its span, so only this count tells it where the record ends.
    if (count < 0) count = std::max(4, static_cast<int>((values.size() + 3) / 4 * 4));
    // Messages are collected in one shared list; clearing it here makes out.lines hold just what
    // this call issued.
    pgtest::issued().clear();
    Outcome out;
    reader(std::span<float>(buffer), count, out.ok, out.status);
    out.lines = pgtest::issued();
    return out;
  }

  // The lambda only reorders arguments: RSECT takes the kind after the count, while run expects
  // one common call shape for all readers.
  static Outcome section(int kind, const std::vector<float>& values) {
    return run([kind](std::span<float> v, int n, bool& ok, int& st) { RSECT(kGroup, v, n, kind, ok, st); },
               values);
  }

  // The count can be given here because the MORSSEL test needs a record longer than its values,
  // with zeros behind them.
  static Outcome material(std::string_view name, const std::vector<float>& values, int count = -1) {
    return run([name](std::span<float> v, int n, bool& ok, int& st) { RMAT(kGroup, name, v, n, ok, st); },
               values, count);
  }

  static Outcome composite(int kind, const std::vector<float>& values) {
    return run([kind](std::span<float> v, int n, bool& ok, int& st) { RGSW(kGroup, v, n, kind, ok, st); },
               values);
  }

  // The array of 64 leaves room above the 34 reals of the longest profile tested; count then cuts
  // the result to what the section really holds, so the size of reals can be checked too.
  static Section stored_section(int number) {
    Section s;
    int record = IPNONE;
    GIPSCT(number, record);
    if (record == IPNONE) return s;
    std::array<float, 64> reals{};
    int held_number = 0, data_word = 0, count = 0;
    GSCTP(record, held_number, s.kind, data_word, reals, count);
    s.reals.assign(reals.begin(), reals.begin() + count);
    return s;
  }

  // Takes a record rather than a number because the layers of a MORSSEL are reached by pointer.
  // The room of 128 covers the longest material here, the 81 reals of MSHGLSP.
  static Material stored_material(int record) {
    Material m;
    m.record = record;
    if (record == IPNONE) return m;
    std::array<float, 128> reals{};
    int number = 0, count = 0;
    GMATP(record, number, m.kind, reals, count);
    m.reals.assign(reals.begin(), reals.begin() + count);
    return m;
  }

  // A number that leaves record at IPNONE gives the empty Material, since stored_material returns
  // early on it.
  static Material stored_material_number(int number) {
    int record = IPNONE;
    GIPMAT(number, record);
    return stored_material(record);
  }

  static int materials() {
    int n = 0;
    CNTMAT(n);
    return n;
  }

  // 1, 2, ..., n as reals, offset by base.
  static std::vector<float> ramp(int n, float base) {
    // Steps of 1 make every position recognisable: ramp(3, 100) is 101, 102, 103, so a value
    // stored one place off shows at once.
    std::vector<float> v;
    for (int i = 1; i <= n; ++i) v.push_back(base + static_cast<float>(i));
    return v;
  }

  // Values first..last of a record of values (from 1).
  static std::vector<float> slice(const std::vector<float>& values, int first, int last) {
    // Both ends are included and counted as in the record descriptions: slice(values, 2, 6) takes
    // the elements with index 1 to 5, five reals. The vector must hold at least last values.
    return {values.begin() + first - 1, values.begin() + last};
  }

  // Transformation number n, the identity.
  static void identity(float n) {
    // A failing ASSERT returns from this helper only; the calling test goes on and would then fail
    // at whatever needs the transformation.
    ASSERT_TRUE(run([](std::span<float> v, int c, bool& ok, int& st) { RBNTRC(kGroup, v, c, ok, st); },
                    {n, 1, 0, 0, 0, 1, 0, 0, 0, 1})
                    .ok);
  }
};

// ---- Sections

TEST_F(Sections, EachKindPutsItsValuesWhereTheSectionHoldsThem) {
  // Positions count from 1, as in the comments of the rows, and count is the full number of reals
  // held. A profile starts at position 25, so the five values of GPIPE give 24 + 5 = 29 reals,
  // with the places before them 0.
  struct Case {
    int kind;
    std::vector<float> values;              // value 1 is the section number
    std::vector<std::pair<int, float>> at;  // stored position, value
    int count;
  } cases[] = {
      // GBEAMG: values 3-16 at 1-14.
      {kGbeamg, {1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {{1, 3}, {14, 16}}, 14},
      {kGelth, {2, 0.25F}, {{1, 0.25F}}, 1},
      // GPIPE: values 2-6 at 25-29.
      {kGpipe, {3, 2, 3, 4, 5, 6}, {{25, 2}, {29, 6}, {1, 0}}, 29},
      // GBARM: values 3 and 4 exchanged.
      {kGbarm, {4, 2, 3, 4, 5, 6}, {{25, 2}, {26, 4}, {27, 3}, {28, 5}, {29, 6}}, 29},
      // GDOBO: positions 25-31 hold values 2, 3, 6, 5, 4, 7, 8.
      {kGdobo, {5, 2, 3, 4, 5, 6, 7, 8}, {{25, 2}, {26, 3}, {27, 6}, {28, 5}, {29, 4}, {30, 7}, {31, 8}}, 31},
      // GUSYI: the longest profile, values 2-11.
      {4, {6, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {{25, 2}, {34, 11}}, 34},
  };
  for (const Case& c : cases) {
    // All rows go into the same model, so each carries its own section number in value 1; a
    // repeated one would be refused or merged.
    ASSERT_TRUE(section(c.kind, c.values).ok) << c.kind;
    Section s = stored_section(static_cast<int>(c.values[0]));
    EXPECT_EQ(s.kind, c.kind);
    // The size is asserted, not just expected, because the loop below indexes up to the last
    // position.
    ASSERT_EQ(static_cast<int>(s.reals.size()), c.count) << c.kind;
    for (auto [position, value] : c.at)
      EXPECT_EQ(s.reals[static_cast<std::size_t>(position - 1)], value) << c.kind << " at " << position;
  }
}

// A section can be described by two records, GBEAMG for positions 1-14 and a profile from 25 on.
// The result must not depend on which came first, and the kind is the profile's in both orders.
TEST_F(Sections, BeamPropertiesAndAProfileMergeInEitherOrder) {
  // The values are chosen so that each position can be computed: value 3 is 3 and lands at
  // position 1, hence 2 + i. In the profile below, value 2 is 102 and lands at position 25, hence
  // 77 + i.
  const std::vector<float> beam{5, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const std::vector<float> iorh{5, 102, 103, 104, 105, 106, 107, 108, 109};
  auto expect_merged = [](int number) {
    Section s = stored_section(number);
    EXPECT_EQ(s.kind, kGiorh);
    // Eight profile values from position 25 end at 32; the ten places between the two parts stay
    // 0.
    ASSERT_EQ(s.reals.size(), 32U);
    for (int i = 1; i <= 14; ++i) EXPECT_EQ(s.reals[static_cast<std::size_t>(i - 1)], 2.0F + i) << i;
    for (int i = 15; i <= 24; ++i) EXPECT_EQ(s.reals[static_cast<std::size_t>(i - 1)], 0.0F) << i;
    for (int i = 25; i <= 32; ++i) EXPECT_EQ(s.reals[static_cast<std::size_t>(i - 1)], 77.0F + i) << i;
  };
  ASSERT_TRUE(section(kGiorh, iorh).ok);
  ASSERT_TRUE(section(kGbeamg, beam).ok);
  expect_merged(5);

  // The same data under number 6, now with the beam properties first, so the first pair cannot
  // influence this one.
  std::vector<float> beam6 = beam, iorh6 = iorh;
  beam6[0] = iorh6[0] = 6;
  ASSERT_TRUE(section(kGbeamg, beam6).ok);
  ASSERT_TRUE(section(kGiorh, iorh6).ok);
  expect_merged(6);
  int n = 0;
  // Four records were accepted but only two sections exist, so the second record of each pair was
  // merged and did not make a section of its own.
  CNTSCT(n);
  EXPECT_EQ(n, 2);
}

// The three accepted records leave section 1 with beam properties alone, section 2 with a profile
// alone and section 3 with a GELTH value. The refusals cover the same record again, another
// profile on a profile, and GELTH mixed with either of the others.
TEST_F(Sections, ASecondRecordOfOneKindIsRefused) {
  ASSERT_TRUE(section(kGbeamg, {1, 0, 3}).ok);
  ASSERT_TRUE(section(kGpipe, {2, 7, 8}).ok);
  ASSERT_TRUE(section(kGelth, {3, 0.5F}).ok);
  struct Case {
    int kind;
    float number;
  } refused[] = {{kGbeamg, 1}, {kGpipe, 2}, {kGiorh, 2}, {kGbeamg, 3}, {kGpipe, 3}, {kGelth, 1}};
  for (const Case& c : refused) {
    // The nines differ from everything stored before, so a refused record that still wrote
    // something would show in the checks after the loop.
    Outcome out = section(c.kind, {c.number, 9, 9, 9, 9, 9});
    EXPECT_FALSE(out.ok) << c.kind;
    // A refusal is reported through ok alone; status stays 0.
    EXPECT_EQ(out.status, 0);
    // The expected text ends in GBEAMG whatever kind was fed. Its fixed run of blanks fits section
    // numbers of one digit.
    EXPECT_TRUE(out.said("SECTON NUMBER      " + std::to_string(static_cast<int>(c.number)) +
                         " IS REFERED TO BY TWO GBEAMG"))
        << c.kind;
  }
  // Each section still shows its first record: 3 is value 3 of GBEAMG at position 1, and 7 is
  // value 2 of GPIPE at position 25, index 24.
  EXPECT_EQ(stored_section(1).reals[0], 3.0F);
  EXPECT_EQ(stored_section(2).reals[24], 7.0F);
  EXPECT_EQ(stored_section(3).reals, std::vector<float>{0.5F});
}

// ---- Materials

TEST_F(Sections, EachMaterialRecordGivesItsKindAndValues) {
  // The pair count sits in value 9 and the pairs follow it, so two pairs end at 9 + 2 * 2 = 13.
  // The record itself is padded to 16 values, yet only 2-13 may be stored.
  std::vector<float> misopl{11, 2, 3, 4, 5, 6, 7, 8, 2, 10, 11, 12, 13};  // sub-kind 2, 2 pairs
  // The pair count is value 13 and the data end at 14 + 2 * pairs, here 16.
  std::vector<float> mtenonl = ramp(16, 100);
  mtenonl[0] = 12, mtenonl[1] = 1, mtenonl[12] = 1;  // sub-kind 1, 1 pair
  std::vector<float> combined = mtenonl;
  // Sub-kind 4 must come out as kind 21 where sub-kind 1 gives 18; both use the same layout.
  combined[0] = 13, combined[1] = 4, combined[9] = 0.5F;  // sub-kind 4 needs value 10 in 0..1
  std::vector<float> mgsprng = ramp(23, 0);
  mgsprng[0] = 14;
  // Value 2 is the sub-kind, and 2 must give kind 32. Values 2-82 make 81 reals.
  std::vector<float> mshglsp = ramp(82, 0);
  mshglsp[0] = 15, mshglsp[1] = 2;
  struct Case {
    std::string_view name;
    std::vector<float> values;
    int kind;
    std::vector<float> reals;
  } cases[] = {
      {"MISOSEL", {1, 2, 3, 4, 5, 6}, 1, {2, 3, 4, 5, 6}},
      {"MISOEML", {2, 7}, 9, {7}},
      {"MCNT", {3, 1, 2, 3, 4}, 33, {1, 2, 3, 4}},
      {"MISOPL", misopl, 3, slice(misopl, 2, 13)},
      {"MISOPL", {16, 5}, 30, std::vector<float>(16, 0.0F)},
      {"MTENONL", mtenonl, 18, slice(mtenonl, 2, 16)},
      {"MTENONL", combined, 21, slice(combined, 2, 16)},
      {"MTEMP", {17, 2, 1, 2, 3, 4}, 23, {2, 1, 2, 3, 4}},
      // The matrix materials start at value 1, whose material number becomes 0.
      {"MGSPRNG", mgsprng, 15,
       [&] {
         // The material is still found under number 14 although its first real is 0: the number is
         // held apart from the reals.
         std::vector<float> r = mgsprng;
         r[0] = 0;
         return r;
       }()},
      {"MSHGLSP", mshglsp, 32, slice(mshglsp, 2, 82)},
  };
  // This sets the first real of the row MISOPL with sub-kind 5, which the fill constructor could
  // only make all zeros. The index follows the order of the table, so a row added above it must
  // move this index as well.
  cases[4].reals[0] = 5;
  for (const Case& c : cases) {
    Outcome out = material(c.name, c.values);
    ASSERT_TRUE(out.ok) << c.name << " " << c.values[0];
    Material m = stored_material_number(static_cast<int>(c.values[0]));
    EXPECT_EQ(m.kind, c.kind) << c.name;
    EXPECT_EQ(m.reals, c.reals) << c.name << " " << c.values[0];
  }
}

// All of these are refused while material 1 exists. The first row shows that a number is taken for
// every material record, not just for the one that used it: MISOHL cannot reuse the number of a
// MISOSEL.
TEST_F(Sections, MaterialRecordsThatCannotBeTakenAreRefused) {
  ASSERT_TRUE(material("MISOSEL", {1, 2, 3, 4, 5, 6}).ok);
  // Counts carried by a record that would take it past its values (here a record of 8 values, or
  // past the value buffer), negative counts, sub-kinds outside the record's table.
  std::vector<float> mtenonl(16, 0.0F);
  // 600 pairs would end at 14 + 1200 = 1214, far past the 16 values of the record.
  mtenonl[0] = 5, mtenonl[1] = 1, mtenonl[12] = 600;
  std::vector<float> combined(16, 0.0F);
  // The combination needs value 10 in 0..1, so 2 is refused, and with a message of its own in
  // place of the field form.
  combined[0] = 6, combined[1] = 4, combined[9] = 2;
  std::vector<float> misopl(13, 0.0F);
  // 5e8 is exact as a float, so the message can be compared with 500000000 digit for digit.
  misopl[0] = 7, misopl[1] = 1, misopl[8] = 5e8F;
  // The rows without said expect the field form of the message. MORSSOL with only its number reads
  // value 30 as 0 from the zeroed buffer, hence the missing transformation 0.
  struct Case {
    std::string_view name;
    std::vector<float> values;
    std::string said;
    std::string_view field, value;
  } refused[] = {
      {"MISOHL", {1, 2, 3, 4, 5, 6}, "MATERIAL NUMBER       1 ALREADY EXSIST", {}, {}},
      {"MTEMP", {2, 600, 1, 2}, {}, "NTEMP", "600"},
      {"MTEMP", {2, 4, 1, 2}, {}, "NTEMP", "4"},
      {"MTEMP", {2, -1, 1, 2}, {}, "NTEMP", "-1"},
      {"MTEMP", {2, kNaN}, {}, "NTEMP", "NAN"},
      {"MTENONL", mtenonl, {}, "NPOINT", "600"},
      {"MTENONL", combined, "ILLEGAL PARAMETER FOR COMBINATION OF", {}, {}},
      {"MTENONL", {3, 6}, {}, "ITYPE", "6"},
      {"MISOPL", misopl, {}, "NPOINT", "500000000"},
      {"MISOPL", {4, 0}, {}, "ITYPE", "0"},
      {"MSHGLSP", {8, 3}, {}, "ITYPE", "3"},
      {"MORSSOL", {9}, missing("TRANSFORMATION", 0), {}, {}},
  };
  for (const Case& c : refused) {
    Outcome out = material(c.name, c.values);
    // Label for the failure output; whichever of the two message forms the row leaves empty adds
    // only a blank.
    std::string what = c.said + std::string(c.field) + " " + std::string(c.value);
    EXPECT_FALSE(out.ok) << what;
    EXPECT_EQ(out.status, 0) << what;
    EXPECT_TRUE(reported(out, c.said, c.field, c.value))
        << what << (out.lines.empty() ? "" : ": " + out.lines.front());
  }
  // Only the first MISOSEL is left, still of kind 1, so none of the refusals left a material
  // behind or changed the one with the same number.
  EXPECT_EQ(materials(), 1);
  EXPECT_EQ(stored_material_number(1).kind, 1);
}

TEST_F(Sections, MorssolTakesItsTransformationAndMorsselItsLayers) {
  // Fed directly, there is no second pass to wait for, so the transformation must exist before
  // MORSSOL names it.
  identity(4);
  std::vector<float> morssol = ramp(29, 0);
  morssol[0] = 1;
  morssol.push_back(4);  // value 30
  ASSERT_TRUE(material("MORSSOL", morssol).ok);
  Material solid = stored_material_number(1);
  EXPECT_EQ(solid.kind, 27);
  // The reals stop at value 29. Value 30 is not kept among them but turned into the pointer read
  // below from word 3.
  EXPECT_EQ(solid.reals, slice(morssol, 2, 29));
  int transformation = IPNONE, named = IPNONE;
  // The pointer must be the record of transformation 4, not the number 4.
  GMATIP(solid.record, 3, transformation);
  GIPTRN(4, named);
  EXPECT_EQ(transformation, named);

  // Five values of its own, then two layers of 21; the zeros padding the record make no layer.
  std::vector<float> morssel{2, 1, 2, 3, 4, 5};
  for (int layer = 1; layer <= 2; ++layer) {
    // The base carries the layer: layer 1 holds 101 to 121 and layer 2 holds 201 to 221, so
    // swapped or shifted layers cannot pass.
    std::vector<float> r = ramp(21, 100.0F * static_cast<float>(layer));
    morssel.insert(morssel.end(), r.begin(), r.end());
  }
  // One number, five own values and 2 * 21 layer values make 48, already a multiple of four, which
  // is why the padded count of 52 has to be given by hand below.
  ASSERT_EQ(morssel.size(), 48U);
  ASSERT_TRUE(material("MORSSEL", morssel, 52).ok);
  Material shell = stored_material_number(2);
  EXPECT_EQ(shell.kind, 26);
  EXPECT_EQ(shell.reals, slice(morssel, 2, 6));
  int next = IPNONE;
  // Word 116 of the shell leads to its first layer, and the same word of each layer leads to the
  // next, until IPNONE. The layers must hang in the order of the record.
  GMATIP(shell.record, 116, next);
  for (int layer = 1; layer <= 2; ++layer) {
    Material m = stored_material(next);
    ASSERT_NE(m.record, IPNONE) << layer;
    EXPECT_EQ(m.kind, 28);
    EXPECT_EQ(m.reals, ramp(21, 100.0F * static_cast<float>(layer))) << layer;
    GMATIP(m.record, 116, next);
  }
  EXPECT_EQ(next, IPNONE);
  // Layers count as materials: MORSSOL, MORSSEL and two layers.
  EXPECT_EQ(materials(), 4);
}

// ---- Composite sections

TEST_F(Sections, CompositeRecordsKeepTheirDataAndReferences) {
  // Composite records name materials, sections and eccentricities by number and are refused when
  // one is missing, so these must be made first.
  ASSERT_TRUE(material("MISOSEL", {3, 1, 1, 1, 1, 1}).ok);
  ASSERT_TRUE(section(kGelth, {8, 0.1F}).ok);
  ASSERT_TRUE(section(kGelth, {9, 0.2F}).ok);
  ASSERT_TRUE(
      run([](std::span<float> v, int n, bool& ok, int& st) { RGECCN(kGroup, v, n, ok, st); }, {6, 0, 0, 1})
          .ok);
  // The model keeps the references as records, so the numbers are turned into records here to
  // compare against.
  int mat = IPNONE, ecc = IPNONE, s8 = IPNONE, s9 = IPNONE;
  GIPMAT(3, mat);
  GIPECC(6, ecc);
  GIPSCT(8, s8);
  GIPSCT(9, s9);

  ASSERT_TRUE(composite(kCompositeLayer, {1, 3, 11, 12, 13}).ok);
  // Plate: key, material, real, m = 1, eccentricity 6, k = 2, sections 8 and 9.
  ASSERT_TRUE(composite(kCompositePlate, {2, 3, 0.5F, 1, 6, 2, 8, 9}).ok);
  // Stiffener: key, material, real, m = 0, k = 1, section 9, integer 7, second real 2.5.
  ASSERT_TRUE(composite(kCompositeStiffener, {3, 3, 1.5F, 0, 1, 9, 7, 2.5F}).ok);
  // Separation: key, integer 4, n = 2, three reals.
  ASSERT_TRUE(composite(kCompositeSeparation, {4, 4, 2, 0.25F, 0.5F, 0.75F}).ok);

  int entry = IPNONE;
  GIPGSW(kCompositeLayer, 1, entry);
  ASSERT_NE(entry, IPNONE);
  // Larger than the three entries expected; n tells how many are held, and only those are
  // compared.
  std::array<std::int32_t, 8> layers{};
  int n = 0;
  GGSGSW(entry, 8, n, layers);
  EXPECT_EQ(n, 3);
  EXPECT_EQ((std::array<std::int32_t, 3>{layers[0], layers[1], layers[2]}),
            (std::array<std::int32_t, 3>{11, 12, 13}));

  GIPGSW(kCompositePlate, 2, entry);
  ASSERT_NE(entry, IPNONE);
  // The variables from here on are used again for the stiffener and separation entries; each
  // getter call must overwrite them before they are checked.
  int material_ref = 0, m = 0, k = 0;
  float real = 0;
  std::array<int, 4> eccs{}, sects{};
  GPLGSW(entry, 4, 4, material_ref, real, m, eccs, k, sects);
  EXPECT_EQ(material_ref, mat);
  EXPECT_EQ(real, 0.5F);
  ASSERT_EQ(m, 1);
  // The counts are asserted before the entries they cover are looked at: m goes with eccs, k with
  // sects.
  EXPECT_EQ(eccs[0], ecc);
  ASSERT_EQ(k, 2);
  EXPECT_EQ(sects[0], s8);
  EXPECT_EQ(sects[1], s9);

  GIPGSW(kCompositeStiffener, 3, entry);
  ASSERT_NE(entry, IPNONE);
  int integer = 0;
  float second = 0;
  // The stiffener is read like the plate, with two more results for the integer and the real
  // behind its section list.
  GSTGSW(entry, 4, 4, material_ref, real, m, eccs, k, sects, integer, second);
  EXPECT_EQ(material_ref, mat);
  EXPECT_EQ(real, 1.5F);
  EXPECT_EQ(m, 0);
  ASSERT_EQ(k, 1);
  EXPECT_EQ(sects[0], s9);
  EXPECT_EQ(integer, 7);
  EXPECT_EQ(second, 2.5F);

  GIPGSW(kCompositeSeparation, 4, entry);
  ASSERT_NE(entry, IPNONE);
  // With n = 2 the entry holds three distances, one more than n; the fourth place of the array is
  // left out of the comparison.
  std::array<float, 4> distances{};
  GSPGSW(entry, 4, integer, n, distances);
  EXPECT_EQ(integer, 4);
  ASSERT_EQ(n, 2);
  EXPECT_EQ((std::array<float, 3>{distances[0], distances[1], distances[2]}),
            (std::array<float, 3>{0.25F, 0.5F, 0.75F}));
}

// Key 2 can serve nearly every row because no refused record may leave an entry under it. Only the
// first row uses key 1, which the accepted layer record already holds.
TEST_F(Sections, CompositeRecordsThatCannotBeTakenAreRefused) {
  ASSERT_TRUE(material("MISOSEL", {3, 1, 1, 1, 1, 1}).ok);
  ASSERT_TRUE(section(kGelth, {8, 0.1F}).ok);
  ASSERT_TRUE(composite(kCompositeLayer, {1, 1, 11}).ok);
  // In the stiffener row k = 3 stands in value 5, so the sections would take values 6-8 and the
  // integer and real 9-10, while the six values given are padded to 8 only.
  struct Case {
    int kind;
    std::vector<float> values;
    std::string said;
    std::string_view field, value;
  } refused[] = {
      {kCompositeLayer, {1, 1, 12}, "SECTON NUMBER      1 IS REFERED TO BY TWO", {}, {}},
      {kCompositeLayer, {2, 900, 1}, {}, "NLAYER", "900"},
      {kCompositeLayer, {2, -2}, {}, "NLAYER", "-2"},
      {kCompositeSeparation, {2, 0, 5000, 1}, {}, "NDIST", "5000"},
      {kCompositePlate, {2, 4, 0.5F, 0, 1, 8}, missing("MATERIAL", 4), {}, {}},
      {kCompositePlate, {2, 3, 0.5F, 1, 6, 1, 8}, missing("ECCENTRICITY", 6), {}, {}},
      {kCompositePlate, {2, 3, 0.5F, 0, 1, 9}, missing("SECTION", 9), {}, {}},
      {kCompositePlate, {2, 3, 0.5F, 2000, 1}, {}, "NECC", "2000"},
      {kCompositeStiffener, {2, 3, 0.5F, 0, 3, 8}, {}, "NSECT", "3"},  // no room for its tail
      {6, {2}, "SECTON NUMBER      2 IS REFERED TO BY TWO", {}, {}},
  };
  for (const Case& c : refused) {
    Outcome out = composite(c.kind, c.values);
    std::string what = c.said + std::string(c.field) + " " + std::string(c.value);
    EXPECT_FALSE(out.ok) << what;
    EXPECT_EQ(out.status, 0) << what;
    EXPECT_TRUE(reported(out, c.said, c.field, c.value))
        << what << (out.lines.empty() ? "" : ": " + out.lines.front());
  }
  // Walking the entries from the first must end after one, the layer record of key 1, so the
  // refusals added nothing.
  int entry = IPNONE, next = IPNONE;
  GFIGSW(entry);
  ASSERT_NE(entry, IPNONE);
  GNXGSW(entry, next);
  EXPECT_EQ(next, IPNONE);
}

// ---- Names

TEST_F(Sections, TdRecordsNameSectionsAndMaterials) {
  ASSERT_TRUE(section(kGelth, {8, 0.1F}).ok);
  ASSERT_TRUE(material("MISOSEL", {3, 1, 1, 1, 1, 1}).ok);
  // The readers take name and description from these lines, which the record's values only
  // measure. The lines stay filled from case to case unless a test step replaces them.
  std::vector<std::string> text(kReaderTextLines, std::string(72, ' '));
  // Pads to the full 72 columns of a text line; s must not be longer, or the line would grow
  // beyond them.
  auto line = [](std::string_view s) {
    std::string l(72, ' ');
    l.replace(0, s.size(), s);
    return l;
  };
  // RTDSCT and RTDMAT share one signature, so the same wrapper feeds both. The text is captured by
  // reference and is read as it stands at the time of the call.
  auto td = [&](void (*reader)(int, std::span<const float>, int, std::span<const std::string>, bool&, int&),
                std::vector<float> values, int group = kGroup) {
    return run([&, reader, group](std::span<float> v, int n, bool& ok,
                                  int& st) { reader(group, v, n, text, ok, st); },
               values);
  };

  // Record group 1 does not read them.
  text[0] = line("PLATE10");
  // The record is accepted without doing anything: 107 announces one line with a name of 7
  // characters, yet no such name may be found afterwards.
  ASSERT_TRUE(td(RTDSCT, {4, 8, 107, 0}, 1).ok);
  int name = IPNONE;
  bool found = false;
  GPENAM("PLATE10", 7, name, found);
  EXPECT_FALSE(found);

  ASSERT_TRUE(td(RTDSCT, {4, 8, 107, 0}).ok);
  int owner = IPNONE, pointer = IPNONE, data_type = 0, sect = IPNONE;
  GPENAM("PLATE10", 7, name, found);
  ASSERT_TRUE(found);
  // Name and section must point at each other: the name gives the section's record as owner, and
  // word 115 of the section gives the name.
  GNAMP(name, data_type, owner);
  GIPSCT(8, sect);
  GSCTIP(sect, 115, pointer);
  EXPECT_EQ(data_type, 30);
  EXPECT_EQ(owner, sect);
  EXPECT_EQ(pointer, name);

  // A name of five characters cut from a longer line, two description lines of 72.
  text[0] = line("STEELXXX");
  text[1] = line(std::string(72, 'a'));
  text[2] = line("second");
  // 105 is one name line of which 5 characters count, so STEELXXX must be stored as STEEL; 272 is
  // two description lines of 72 characters.
  ASSERT_TRUE(td(RTDMAT, {4, 3, 105, 272}).ok);
  GPENAM("STEEL", 5, name, found);
  ASSERT_TRUE(found);
  int mat = IPNONE;
  GIPMAT(3, mat);
  GNAMP(name, data_type, owner);
  GMATIP(mat, 115, pointer);
  EXPECT_EQ(data_type, 40);
  EXPECT_EQ(owner, mat);
  EXPECT_EQ(pointer, name);
  int description = IPNONE, length = 0, next = IPNONE;
  // The description hangs on the name, not on the material. Its lines form a chain: each read
  // gives the text and the record of the next line, and IPNONE after the second.
  GFIDES(name, description);
  std::string held(72, ' ');
  GDADES(description, held, length, next);
  EXPECT_EQ(length, 72);
  EXPECT_EQ(held, std::string(72, 'a'));
  GDADES(next, held, length, next);
  EXPECT_EQ(held.substr(0, 7), "second ");
  EXPECT_EQ(next, IPNONE);

  // A section or material that does not exist, a record without a name line.
  struct Case {
    bool section;
    std::vector<float> values;
    std::string said;
  } refused[] = {
      {true, {4, 9, 105, 0}, missing("SECTION", 9)},
      {false, {4, 9, 105, 0}, missing("MATERIAL", 9)},
      {true, {4, 8, 5, 0}, "NOT ENOUGH DATA ON CARD"},
      {false, {4, 3, 100, 0}, "NOT ENOUGH DATA ON CARD"},
  };
  for (const Case& c : refused) {
    Outcome out = td(c.section ? RTDSCT : RTDMAT, c.values);
    EXPECT_FALSE(out.ok) << c.said;
    EXPECT_TRUE(out.said(c.said)) << c.said << (out.lines.empty() ? "" : ": " + out.lines.front());
  }
}

// ---- Through REASEL

constexpr int kFileUnit = 23;

// Tests that need the whole reading path: two passes, records longer than the value buffer, and
// text lines taken from the file.
class SectionFile : public Sections {
 protected:
  // A failed ASSERT leaves a test at once, and read_file leaves the unit open for its caller, so
  // the unit is closed here before the rest is torn down.
  void TearDown() override {
    unit_close(kFileUnit);
    Sections::TearDown();
  }

  // Text is used by the TD records only; the other cards leave it empty.
  struct Card {
    std::string name;
    std::vector<float> values;
    std::vector<std::string> text;
  };

  // Writes the records as a formatted interface file through the card layer and reads it with the
  // record group.
  bool read_file(const std::vector<Card>& records, int group = kGroup) {
    const std::string path = dir_.file("T7.FEM");
    UnitOpen how;
    how.status = UnitStatus::Unknown;
    EXPECT_EQ(unit_open(kFileUnit, path, how), 0);
    int lines = 0, status = 0;
    // Copied on purpose, since the values are padded below and the caller's records must stay as
    // they are.
    for (Card card : records) {
      // Taken before the padding: WRCARD gets the true number of values together with an array
      // filled up to whole lines, for 6 values n = 6 and an array of 8.
      int n = static_cast<int>(card.values.size());
      card.values.resize((card.values.size() + 3) / 4 * 4, 0.0F);
      WRCARD(kFileUnit, true, card.name, card.values, n, card.text, lines, status);
      EXPECT_EQ(status, 0) << card.name;
    }
    unit_close(kFileUnit);
    // Closing and opening again makes the reading start from a finished file at its first record.
    EXPECT_EQ(unit_open(kFileUnit, path, UnitOpen{}), 0);
    // Both start at the opposite of what a good run returns, so REASEL must set them itself.
    // Messages from the writing are dropped so that later checks see those of the reading only.
    bool result = false, fatal = true;
    pgtest::issued().clear();
    REASEL(10 + group, 1.0e-3F, kFileUnit, kType, true, result, fatal);
    EXPECT_FALSE(fatal);
    return result;
  }
};

TEST_F(SectionFile, LongMorsselAndMorssolBeforeItsTransformationAreRead) {
  // MORSSEL with 60 layers (1,266 values): the last layers lie past value 1,024.
  std::vector<float> morssel{2, 1, 2, 3, 4, 5};
  // Layer k fills values 6 + 21 * (k - 1) + 1 to 6 + 21 * k. Layer 49 takes 1015-1035 and so lies
  // across value 1,024, and layer 60 ends at 1266.
  for (int layer = 1; layer <= 60; ++layer) {
    std::vector<float> r = ramp(21, 100.0F * static_cast<float>(layer));
    morssel.insert(morssel.end(), r.begin(), r.end());
  }
  std::vector<float> morssol = ramp(29, 0);
  morssol[0] = 1;
  morssol.push_back(4);
  ASSERT_TRUE(read_file({{"IDENT", {1, kType, 1, 0}, {}},
                         {"MORSSOL", morssol, {}},  // in pass 2, after the transformation of pass 1
                         {"BNTRCOS", {4, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {}},
                         {"MORSSEL", morssel, {}},
                         {"GPIPE", {5, 2, 3, 4, 5, 6}, {}},
                         {"GBEAMG", {5, 0, 3}, {}},
                         {"TDSECT", {4, 5, 104, 164}, {"PIPE", "a pipe"}},
                         {"TDMATER", {4, 2, 105, 0}, {"SHELL"}},
                         {"IEND", {0}, {}}}))
      << (pgtest::issued().empty() ? "" : pgtest::issued().back());
  // Shows that the waiting MORSSOL really caused a second pass.
  EXPECT_TRUE(pgtest::was_issued("READING PASS  2."));
  // MORSSOL, MORSSEL and its 60 layers.
  EXPECT_EQ(materials(), 62);
  Material solid = stored_material_number(1);
  int transformation = IPNONE;
  GMATIP(solid.record, 3, transformation);
  EXPECT_NE(transformation, IPNONE);

  Material shell = stored_material_number(2);
  int next = IPNONE, layers = 0;
  Material last;
  // The walk follows word 116 and keeps the last layer, so both the number of layers and the far
  // end of the record are checked. Layer 60 has base 6000.
  for (GMATIP(shell.record, 116, next); next != IPNONE; GMATIP(next, 116, next)) {
    last = stored_material(next);
    ++layers;
  }
  EXPECT_EQ(layers, 60);
  EXPECT_EQ(last.reals, ramp(21, 6000));

  Section pipe = stored_section(5);
  EXPECT_EQ(pipe.kind, kGpipe);
  // GPIPE came first and GBEAMG after it: the kind stays the pipe's while position 1 takes value 3
  // of GBEAMG.
  EXPECT_EQ(pipe.reals[0], 3.0F);
  int name = IPNONE;
  bool found = false;
  GPENAM("PIPE", 4, name, found);
  EXPECT_TRUE(found);
  GPENAM("SHELL", 5, name, found);
  EXPECT_TRUE(found);
}

// MORSSOL here has no transformation, which would be refused if it were read, so a good result
// shows that the records are skipped and not merely left unstored.
TEST_F(SectionFile, RecordGroupOnePassesSectionsAndMaterialsOver) {
  ASSERT_TRUE(read_file({{"IDENT", {1, kType, 1, 0}, {}},
                         {"GPIPE", {5, 2, 3, 4, 5, 6}, {}},
                         {"MISOSEL", {1, 2, 3, 4, 5, 6}, {}},
                         {"MORSSOL", {2}, {}},
                         {"GSLAYER", {1, 1, 11}, {}},
                         {"TDSECT", {4, 5, 104, 0}, {"PIPE"}},
                         {"IEND", {0}, {}}},
                        1));
  // Started at values other than the expected ones, so the calls must have set them.
  int sections = -1, entry = 0;
  CNTSCT(sections);
  GFIGSW(entry);
  EXPECT_EQ(sections, 0);
  EXPECT_EQ(materials(), 0);
  EXPECT_EQ(entry, IPNONE);
}

TEST_F(SectionFile, MaterialsReadAreWrittenBackAsTheyWereRead) {
  // The records whose lengths the reader and the writer must agree on: the matrix materials (23
  // values on file for six degrees of freedom, held as 23 reals behind a zero flag), MORSSOL (28
  // reals, then its transformation's number), MTENONL (its pairs counted by value 13), and MTEMP,
  // MISOPL and MORSSEL with their counts and layers.
  std::vector<float> mgsprng{1, 6};
  for (int i = 1; i <= 21; ++i) mgsprng.push_back(static_cast<float>(i));
  // With 3 degrees of freedom there are 3 * 4 / 2 = 6 terms, so the record is cut to 2 + 6 = 8
  // values.
  std::vector<float> mgmass = mgsprng;
  mgmass[0] = 2, mgmass[1] = 3;
  mgmass.resize(8);
  std::vector<float> morssol = ramp(29, 0);
  morssol[0] = 3;
  morssol.push_back(4);
  // Two pairs end at 14 + 2 * 2 = 18, two values into a line of four, so the padding behind them
  // is tested as well.
  std::vector<float> mtenonl = ramp(18, 10);
  mtenonl[0] = 4, mtenonl[1] = 2, mtenonl[12] = 2;
  std::vector<float> morssel{6, 1, 2, 3, 4, 5};
  for (int layer = 1; layer <= 2; ++layer) {
    std::vector<float> r = ramp(21, 100.0F * static_cast<float>(layer));
    morssel.insert(morssel.end(), r.begin(), r.end());
  }
  // Used twice, as the cards to read and as the source of the expected lines, so an input value
  // changed here changes both. The numbers must run from 1 to 7 without a gap for the loop below
  // to meet each record.
  const std::vector<std::pair<std::string, std::vector<float>>> materials_read = {
      {"MGSPRNG", mgsprng},
      {"MGMASS", mgmass},
      {"MORSSOL", morssol},
      {"MTENONL", mtenonl},
      {"MTEMP", {5, 1, 20, 0.5F}},
      {"MORSSEL", morssel},
      {"MISOPL", {7, 3, 2, 3, 4, 5, 6, 7, 1, 9, 10}},
  };
  // Transformation 4 is the one MORSSOL names in its value 30.
  std::vector<Card> cards{{"IDENT", {1, kType, 1, 0}, {}}, {"BNTRCOS", {4, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {}}};
  for (const auto& [name, values] : materials_read) cards.push_back({name, values, {}});
  cards.push_back({"IEND", {0}, {}});
  ASSERT_TRUE(read_file(cards)) << (pgtest::issued().empty() ? "" : pgtest::issued().back());
  // The unit number is used again for writing, so the file that was read must be let go first.
  unit_close(kFileUnit);

  // The writer's state is shared by the whole program and taken by reference. It is set back to
  // its defaults so that nothing from an earlier use remains, and then only the unit and the
  // superelement are filled in.
  InterfaceWriterState& w = writer_state();
  w = InterfaceWriterState{};
  w.unit = kFileUnit;
  w.type = kType;
  const std::string path = dir_.file("written.fem");
  UnitOpen how;
  how.status = UnitStatus::Unknown;
  ASSERT_EQ(unit_open(kFileUnit, path, how), 0);
  int status = -99;
  WMAT(status);
  // Closed before the file is read back, so that its text is complete.
  unit_close(kFileUnit);
  ASSERT_EQ(status, 0);

  // The written file, by material number (the materials are written in number order).
  std::istringstream in(testkit::slurp(path));
  std::vector<std::string> written;
  for (std::string line; std::getline(in, line);) written.push_back(line);
  std::vector<std::string> expected;
  for (int number = 1; number <= 7; ++number)
    for (const auto& [name, values] : materials_read) {
      // Whole numbers this small are exact as floats, so the comparison is sound.
      if (values[0] != static_cast<float>(number)) continue;
      std::vector<float> padded = values;
      // The file holds whole lines of four, so the 11 values of MISOPL are expected as 12 with a
      // zero at the end.
      padded.resize((padded.size() + 3) / 4 * 4, 0.0F);
      for (std::size_t i = 0; i < padded.size(); i += 4) {
        char line[80];
        // A line is 8 columns of name and four fields of 16, 72 characters, within the buffer of
        // 80. The name stands on the first line of a record only; the lines that continue it have
        // blanks there.
        std::snprintf(line, sizeof line, "%-8.8s%16.8E%16.8E%16.8E%16.8E", i == 0 ? name.c_str() : "",
                      static_cast<double>(padded[i]), static_cast<double>(padded[i + 1]),
                      static_cast<double>(padded[i + 2]), static_cast<double>(padded[i + 3]));
        expected.emplace_back(line);
      }
    }
  // Comparing the complete list also catches lines too many, such as layers of MORSSEL written
  // again as materials of their own.
  EXPECT_EQ(written, expected);
}

}  // namespace
