// Sections, materials, eccentricities and hinges of a superelement directory:
// each kind stored, saved, reopened and read back in number order; duplicate
// numbers; the section rewrite with its kind and room checks; the coded
// material pointer; the stops for bad pointer codes.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "tests/modeldb/pgfixture.h"

using namespace korval;
using namespace korval::pgtest;

namespace {

using Reals = std::vector<float>;

// The round-trip tests share one course: store a table whose numbers are out of order, reopen the
// model, compare the count, step through the sequence positions, then find each record by its
// number and compare its contents.
class Properties : public InSuperelement<4> {
 protected:
  // The sequence positions 1 ... count of a kind, as the numbers they hold, through its sequence
  // and number routines.
  template <typename Sequence, typename Number>
  static std::vector<int> numbers_in_order(int count, Sequence sequence, Number number) {
    std::vector<int> numbers;
    // Goes one position past count on purpose: that position must give IPNONE. If it gave a
    // record, the list would come out one number too long and the caller's comparison would fail.
    for (int q = 1; q <= count + 1; ++q) {
      // Set afresh for each position, so a record left by the position before cannot pass for an
      // answer.
      int record = -99;
      sequence(q, record);
      if (record == IPNONE) break;
      numbers.push_back(number(record));
    }
    return numbers;
  }
};

// A section as stored and read.
struct Section {
  int number, kind, data_word;
  Reals reals;
};

TEST_F(Properties, SectionsRoundTripInNumberOrder) {
  // Stored in the order 30, 4, 12, 0, so the sequence 0, 4, 12, 30 expected below cannot come from
  // the order of insertion. Section 4 covers a section without reals, section 0 the number zero.
  const std::vector<Section> table = {
      {30, 1, 7, {1.5f, 2.5f, 3.5f}}, {4, 2, -1, {}}, {12, 9, 0, {0.25f, -8.0f}}, {0, 3, 5, {9.0f}}};
  for (const Section& s : table) {
    int record = -99, status = -99;
    NEWSCT(s.number, s.kind, s.data_word, s.reals, static_cast<int>(s.reals.size()), record, status);
    ASSERT_EQ(status, 0);
    // The value depends on the number (1030 for section 30), so pointers swapped between sections
    // would be noticed.
    PSCTIP(record, 115, 1000 + s.number);
  }
  // Record pointers from before this point are not used again; the checks below get theirs from
  // the sequence or the number.
  reopen_here();

  int count = -1;
  CNTSCT(count);
  ASSERT_EQ(count, static_cast<int>(table.size()));
  // Room for one real is enough even for section 30 with its three, since GSCTP fills no more than
  // the caller's array holds.
  auto number_of = [](int record) {
    int n = 0, k = 0, d = 0, c = 0;
    std::array<float, 1> r{};
    GSCTP(record, n, k, d, r, c);
    return n;
  };
  EXPECT_EQ(numbers_in_order(count, GSQSCT, number_of), (std::vector<int>{0, 4, 12, 30}));
  for (const Section& s : table) {
    int record = -99;
    GIPSCT(s.number, record);
    ASSERT_NE(record, IPNONE) << s.number;
    // Starts with values that no section in the table has, and with more places for reals than the
    // longest one needs.
    Section got{-1, -1, -1, Reals(8, -1.0f)};
    int n = -1;
    GSCTP(record, got.number, got.kind, got.data_word, got.reals, n);
    // Cuts the array to the count GSCTP returned, so a wrong count shows up as a difference in
    // length when the reals are compared.
    got.reals.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(got.number, s.number);
    EXPECT_EQ(got.kind, s.kind);
    EXPECT_EQ(got.data_word, s.data_word);
    EXPECT_EQ(got.reals, s.reals);
    int p = -99;
    GSCTIP(record, 115, p);
    EXPECT_EQ(p, 1000 + s.number);
    // Code 114 was not set for these sections, so the value put under 115 must not show up here.
    GSCTIP(record, 114, p);
    EXPECT_EQ(p, IPNONE);
  }
}

// A material as stored and read.
struct Material {
  int number, kind;
  Reals reals;
};

TEST_F(Properties, MaterialsRoundTripInNumberOrder) {
  const std::vector<Material> table = {
      {21, 3, {2.1e5f, 0.3f, 7.85e-9f}}, {2, 1, {}}, {9, 36, {1, 2, 3, 4, 5, 6}}};
  for (const Material& m : table) {
    int record = -99, status = -99;
    NEWMAT(m.number, m.kind, m.reals, static_cast<int>(m.reals.size()), record, status);
    ASSERT_EQ(status, 0);
    PMATIP(record, 116, 500 + m.number);
    // Set beside the pointer of code 116, and both must survive: material 21 reads back 521 for
    // 116 and 621 for 131.
    PMATPT(record, 131, 600 + m.number);
  }
  reopen_here();

  int count = -1;
  CNTMAT(count);
  ASSERT_EQ(count, static_cast<int>(table.size()));
  auto number_of = [](int record) {
    int n = 0, k = 0, c = 0;
    std::array<float, 1> r{};
    GMATP(record, n, k, r, c);
    return n;
  };
  EXPECT_EQ(numbers_in_order(count, GSQMAT, number_of), (std::vector<int>{2, 9, 21}));
  for (const Material& m : table) {
    int record = -99;
    GIPMAT(m.number, record);
    ASSERT_NE(record, IPNONE) << m.number;
    Material got{-1, -1, Reals(10, -1.0f)};
    int n = -1;
    GMATP(record, got.number, got.kind, got.reals, n);
    got.reals.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(got.number, m.number);
    EXPECT_EQ(got.kind, m.kind);
    EXPECT_EQ(got.reals, m.reals);
    int p = -99;
    GMATIP(record, 116, p);
    EXPECT_EQ(p, 500 + m.number);
    GMATIP(record, 131, p);
    EXPECT_EQ(p, 600 + m.number);
    // These codes are accepted for reading a material, but nothing was put under them.
    for (int lip : {3, 114, 115}) {
      GMATIP(record, lip, p);
      EXPECT_EQ(p, IPNONE) << lip;
    }
  }
}

// An eccentricity as stored and read.
struct Eccentricity {
  int number, kind, element, transformation;
  std::array<float, 6> reals;
};

TEST_F(Properties, EccentricitiesRoundTripInNumberOrder) {
  // Between them the rows have neither pointer set, only the element and only the transformation,
  // so a mix-up of the two fields would show.
  const std::vector<Eccentricity> table = {{3, 1, IPNONE, IPNONE, {0.5f, 0, -1.25f, 0, 0, 0}},
                                           {1, 4, 77, IPNONE, {0, 0, 2, 0, 0, 0}},
                                           {8, 3, IPNONE, 15, {1, 2, 3, 4, 5, 6}}};
  for (const Eccentricity& e : table) {
    int record = -99, status = -99;
    NEWECC(e.number, e.kind, e.element, e.transformation, e.reals, record, status);
    ASSERT_EQ(status, 0);
  }
  reopen_here();

  int count = -1;
  CNTECC(count);
  ASSERT_EQ(count, static_cast<int>(table.size()));
  auto number_of = [](int record) {
    int n = 0, k = 0, a = 0, b = 0;
    std::array<float, 6> r{};
    GECCP(record, n, k, a, b, r);
    return n;
  };
  EXPECT_EQ(numbers_in_order(count, GSQECC, number_of), (std::vector<int>{1, 3, 8}));
  for (const Eccentricity& e : table) {
    int record = -99;
    GIPECC(e.number, record);
    ASSERT_NE(record, IPNONE) << e.number;
    Eccentricity got{-1, -1, -1, -1, {}};
    GECCP(record, got.number, got.kind, got.element, got.transformation, got.reals);
    EXPECT_EQ(got.number, e.number);
    EXPECT_EQ(got.kind, e.kind);
    EXPECT_EQ(got.element, e.element);
    EXPECT_EQ(got.transformation, e.transformation);
    EXPECT_EQ(got.reals, e.reals);
  }
}

// A hinge as stored and read.
struct Hinge {
  int number, option, kind, transformation;
  Reals reals;
};

TEST_F(Properties, HingesRoundTripInNumberOrder) {
  // NEWHNG takes no count, so the length of the array decides how many reals are stored: six for
  // hinges 6 and 2, one for hinge 4.
  const std::vector<Hinge> table = {
      {6, 1, 2, IPNONE, {1, 1, 1, 1, 1, 1}}, {2, 0, 3, 42, {0, 0.5f, 0, 0, 0, 1e6f}}, {4, 7, 1, IPNONE, {3}}};
  for (const Hinge& h : table) {
    int record = -99, status = -99;
    NEWHNG(h.number, h.option, h.kind, h.transformation, h.reals, record, status);
    ASSERT_EQ(status, 0);
  }
  reopen_here();

  int count = -1;
  CNTHNG(count);
  ASSERT_EQ(count, static_cast<int>(table.size()));
  auto number_of = [](int record) {
    int n = 0, o = 0, k = 0, t = 0;
    std::array<float, 6> r{};
    GHNGP(record, n, o, k, t, r);
    return n;
  };
  EXPECT_EQ(numbers_in_order(count, GSQHNG, number_of), (std::vector<int>{2, 4, 6}));
  for (const Hinge& h : table) {
    int record = -99;
    GIPHNG(h.number, record);
    ASSERT_NE(record, IPNONE) << h.number;
    // GHNGP returns no count either, so two extra places filled with -7 show where it stops
    // writing. For hinge 4 the array must end as 3, -7, -7.
    Hinge got{-1, -1, -1, -1, Reals(h.reals.size() + 2, -7.0f)};
    GHNGP(record, got.number, got.option, got.kind, got.transformation, got.reals);
    EXPECT_EQ(got.number, h.number);
    EXPECT_EQ(got.option, h.option);
    EXPECT_EQ(got.kind, h.kind);
    EXPECT_EQ(got.transformation, h.transformation);
    Reals expected = h.reals;
    expected.insert(expected.end(), 2, -7.0f);  // reals beyond the stored ones are left alone
    EXPECT_EQ(got.reals, expected);
  }
}

TEST_F(Properties, ExistingNumbersGiveTheirStatuses) {
  const std::array<float, 6> six{};
  int record = -99, status = -99;
  NEWMAT(0, 1, six, 1, record, status);
  int first = record;
  // Number 0 is exempt from the duplicate check: the second material gets status 0 and a record of
  // its own.
  NEWMAT(0, 2, six, 1, record, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(record, first);
  NEWMAT(5, 1, six, 0, record, status);
  // A number other than 0 can be used once. The refused call also sets record to IPNONE, so the
  // caller is not left holding the record of the call before.
  NEWMAT(5, 1, six, 0, record, status);
  EXPECT_EQ(status, -1090);
  EXPECT_EQ(record, IPNONE);
  int count = -1;
  CNTMAT(count);
  // Two materials numbered 0 and one numbered 5; the refused one added nothing.
  EXPECT_EQ(count, 3);

  NEWECC(2, 1, IPNONE, IPNONE, six, record, status);
  NEWECC(2, 1, IPNONE, IPNONE, six, record, status);
  EXPECT_EQ(status, -1080);
  EXPECT_EQ(record, IPNONE);
  NEWHNG(2, 1, 1, IPNONE, six, record, status);
  NEWHNG(2, 1, 1, IPNONE, six, record, status);
  EXPECT_EQ(status, -1100);
  EXPECT_EQ(record, IPNONE);
  CNTECC(count);
  EXPECT_EQ(count, 1);
  CNTHNG(count);
  EXPECT_EQ(count, 1);
}

TEST_F(Properties, TheCodedMaterialPointerAnswersOnlyToItsCode) {
  const std::array<int, 5> codes{117, 130, 131, 132, 133};
  for (int put : codes) {
    int record = -99, status = -99;
    // The code serves as the material's number as well, which keeps the five numbers different and
    // avoids the duplicate status.
    NEWMAT(put, 1, {}, 0, record, status);
    for (int get : codes) {
      int p = -99;
      GMATIP(record, get, p);
      EXPECT_EQ(p, IPNONE) << "fresh " << get;
    }
    PMATIP(record, put, 900);
    // With 900 put under 130, for example, reading 130 gives 900, while 117, 131, 132 and 133
    // still give IPNONE.
    for (int get : codes) {
      int p = -99;
      GMATIP(record, get, p);
      EXPECT_EQ(p, get == put ? 900 : IPNONE) << put << " " << get;
    }
  }
}

TEST_F(Properties, SectionRewriteKeepsKindAndRoom) {
  const Reals four{1, 2, 3, 4};
  int section = -99, status = -99;
  NEWSCT(10, 2, 0, four, 4, section, status);
  // Rewrites the record in place under a new number, 11 for 10, with two reals where four were
  // stored. The kind stays 2, because a different kind stops the program.
  PSCTP(section, 11, 2, 99, Reals{5, 6}, 2);
  int found = -99;
  // The lookup by number must follow the rewrite: 10 finds nothing and 11 finds the same record.
  GIPSCT(10, found);
  EXPECT_EQ(found, IPNONE);
  GIPSCT(11, found);
  EXPECT_EQ(found, section);
  int number = 0, kind = 0, data = 0, count = 0;
  Reals got(4, -1.0f);
  GSCTP(section, number, kind, data, got, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(data, 99);
  // Only the two stored reals are written; the places after them keep their -1.
  EXPECT_EQ(got, (Reals{5, 6, -1, -1}));
  // The room of the creation stays: four reals fit again.
  PSCTP(section, 11, 2, 99, four, 4);
  std::array<float, 3> small{};
  GSCTP(section, number, kind, data, small, count);
  EXPECT_EQ(count, 3);  // limited to the caller's room
  EXPECT_EQ(small, (std::array<float, 3>{1, 2, 3}));

  DELSCT(section);
  CNTSCT(count);
  EXPECT_EQ(count, 0);

  // The section before was deleted, so the stop cases get a new one of kind 2 with room for four
  // reals.
  NEWSCT(1, 2, 0, four, 4, section, status);
  struct Case {
    std::function<void()> act;
    const char* pattern;
  };
  // One real more than the section has room for; the report gives both figures, N=5 and M=4.
  const Reals five{1, 2, 3, 4, 5};
  int p = 0;
  const std::vector<Case> cases = {
      {[&] { PSCTP(section, 1, 2, 0, five, 5); },
       "ROUTINE: PSCTP \\*+\n +LENGHT OF ARRSCT TO LONG ,N= +5, M= +4\n"},
      {[&] { PSCTP(section, 1, 3, 0, four, 4); },
       "ROUTINE: PSCTP \\*+\n +DATA INSTANCE TYPE <> NEW IN PUT\n"},
      {[&] { GSCTIP(section, 116, p); }, "ROUTINE: GSCTIP \\*+\n +ILLEGAL VALUE OF LIP += +116\n"},
      {[&] { PSCTIP(section, 3, 1); }, "ROUTINE: PSCTIP \\*+\n +ILLEGAL VALUE OF LIP += +3\n"},
      {[&] {
         // Two cases create material 1 without a clash, because each runs in a child process of
         // its own and leaves the model of this test unchanged.
         int m = 0, s = 0;
         NEWMAT(1, 1, {}, 0, m, s);
         GMATIP(m, 118, p);
       },
       "ROUTINE: GMATIP \\*+\n +ILLEGAL VALUE OF LIP += +118\n"},
      {[&] {
         int m = 0, s = 0;
         NEWMAT(1, 1, {}, 0, m, s);
         // The report names PMATIP although PMATPT was called, so the pattern has to look for
         // PMATIP.
         PMATPT(m, 134, 1);
       },
       "ROUTINE: PMATIP \\*+\n +ILLEGAL VALUE OF LIP += +134\n"},
      {[&] {
         // Reading through the pointer of a deleted section stops in BUFDAT, before GSCTP returns
         // anything.
         DELSCT(section);
         GSCTP(section, p, p, p, small, p);
       },
       "ROUTINE: BUFDAT"},
  };
  // The pattern may match anywhere in the stderr output, so other lines around the report do no
  // harm.
  for (const Case& c : cases) EXPECT_EXIT(fstest::must_stop(c.act), ::testing::ExitedWithCode(1), c.pattern);
}

}  // namespace
