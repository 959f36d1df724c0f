// Descriptions, coordinate and scalar descriptions, ACFD descriptions, ICO
// records, node masses, auxiliary directories, the small accessors and the
// missing load-kind routines. The types this program never declares (250,
// 700, 701 and the ACFD type) are declared by the tests in the superelement
// directory, as another program of the family would, and read back after a
// reopen; in this program's own directories their routines find nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "tests/modeldb/pgfixture.h"

using namespace korval;
using namespace korval::pgtest;

namespace {

// Writes records into superelement 5 through the put routines, closes and reopens the model, and
// reads them back through the lookups, so that a value has to survive the file and not just
// memory. The fixture selects the superelement, declare adds the record types this program lacks,
// and make_node supplies nodes for the mass and accessor tests. Types belong to the current
// directory, so the order is select, declare, create. Calls that must stop run in the child
// process of EXPECT_EXIT, which leaves the model of the running test as it was.
constexpr int kIco = 250;
constexpr int kAcfd = 240;  // the identifier the tests give the ACFD type

class Remaining : public InSuperelement<5> {
 protected:
  // Declares a type in the current directory as another program's layout would.
  static void declare(int type, int keys) {
    // The start value -99 is neither success nor a plausible answer, so a routine that leaves its
    // output unset fails the check. The other tests use it for the same reason.
    int status = -99;
    // keys is the number of search keys. A failed ASSERT here leaves this helper alone: the test
    // records the failure but carries on after the call.
    NEWTYP(type, 1, true, true, false, false, keys, false, status);
    ASSERT_EQ(status, 0);
  }

  // Makes a node of superelement (5, 0) at x = number, so make_node(42) lies at (42, 0, 0). The
  // status is checked with EXPECT because ASSERT needs a function that returns void.
  static int make_node(int number) {
    // Multiplying by 1.0F makes the value a float, since an int variable in braces would be a
    // narrowing conversion and would not compile.
    const std::array<float, 3> xyz{1.0F * number, 0, 0};
    int node = IPNONE, status = -99;
    NEWNOD(NodeKey{5, 0, number}, xyz, node, status);
    EXPECT_EQ(status, 0);
    return node;
  }
};

// ---- Descriptions ----

// The texts of a description chain, read at width.
std::vector<std::pair<std::string, int>> chain(int first, std::size_t width) {
  std::vector<std::pair<std::string, int>> lines;
  // The limit of ten lines ends the loop if a broken chain leads back into itself; the test then
  // fails on the comparison instead of hanging.
  for (int d = first; d != IPNONE && lines.size() < 10;) {
    // Filled with # so that the blanks expected behind a short text must have been written by
    // GDADES.
    std::string text(width, '#');
    int length = -99, next = -99;
    GDADES(d, text, length, next);
    lines.emplace_back(text, length);
    d = next;
  }
  return lines;
}

// Checks the order, padding and reported length of a four-line chain that hangs from a name. The
// texts cover a full 64 characters, a shorter line, an empty line in the middle, which must not
// end the chain, and a three-letter one.
TEST_F(Remaining, DescriptionChainsComeBackAfterReopen) {
  const std::vector<std::string> texts{std::string(64, 'L'), "SECOND LINE", "", "abc"};
  int name = IPNONE, status = -99;
  bool found = true;
  NEWNAM("PANEL", 5, name, found, status);
  int described = IPNONE;
  GFIDES(name, described);
  EXPECT_EQ(described, IPNONE);
  int previous = IPNONE;
  for (const std::string& t : texts) {
    int d = -99;
    NEWDES(t, d, status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(d, IPNONE);
    // The first description is linked from the name and each later one from its predecessor, so
    // reading from the name gives the texts in the order of the list.
    if (previous == IPNONE)
      PFIDES(name, d);
    else
      PNXDES(previous, d);
    previous = d;
  }
  // The name is looked up again by its text afterwards, which tests the link from the stored name
  // record as well as the chain.
  reopen_here();
  bool again = false;
  GPENAM("PANEL", 5, name, again);
  int first = IPNONE;
  GFIDES(name, first);
  std::vector<std::pair<std::string, int>> expected;
  // The sizes are unsigned, so a text added to the list must not exceed 64 characters: 64 -
  // t.size() would wrap round to a huge count of blanks.
  for (const std::string& t : texts) expected.emplace_back(t + std::string(64 - t.size(), ' '), t.size());
  EXPECT_EQ(chain(first, 64), expected);
  // A narrower caller cuts every line, a wider one pads it.
  expected.clear();
  // The length is that of the text delivered, not of the text stored: at width 5, SECOND LINE
  // comes back as SECON with length 5, while abc gets two blanks and keeps length 3.
  for (const std::string& t : texts) {
    std::string cut = t.substr(0, std::min<std::size_t>(t.size(), 5));
    expected.emplace_back(cut + std::string(5 - cut.size(), ' '), cut.size());
  }
  EXPECT_EQ(chain(first, 5), expected);
  // Padding does not count towards the length: 64 letters read at width 70 get six blanks and
  // still report 64.
  EXPECT_EQ(chain(first, 70).front(), std::make_pair(std::string(64, 'L') + "      ", 64));
  // No description: length 0, blanks, no next.
  std::string text(8, '#');
  int length = -99, next = -99;
  GDADES(IPNONE, text, length, next);
  EXPECT_EQ(text, std::string(8, ' '));
  EXPECT_EQ(length, 0);
  EXPECT_EQ(next, IPNONE);
}

// Passes the pointer of a live name record to routines of other types. The pointer is neither none
// nor deleted, so they have to notice that it is no instance of their own type.
TEST_F(Remaining, DescriptionRoutinesStopOnAPointerThatIsNoDescription) {
  int name = IPNONE, status = -99;
  bool found = false;
  NEWNAM("N", 1, name, found, status);
  // The routine is both the name expected in the stop message and the label of a failure; act
  // makes the call.
  struct Case {
    std::string routine;
    std::function<void()> act;
  } cases[] = {
      {"GDADES",
       [&] {
         std::string text(4, ' ');
         int length = 0, next = 0;
         GDADES(name, text, length, next);
       }},
      {"PNXDES", [&] { PNXDES(name, IPNONE); }},
      {"GETSCO",
       [&] {
         // The type is declared first so that the stop concerns the instance and not an unknown
         // type. The declaration happens in the child process, so the PDSCO3 case can declare the
         // same type again.
         declare(TYPSCO, 0);
         std::array<int, 10> p{};
         std::array<std::int32_t, 4> i{};
         int number = 0;
         GETSCO(name, number, p, i);
       }},
      {"PDSCO3",
       [&] {
         declare(TYPSCO, 0);
         PDSCO3(name, IPNONE);
       }},
      {"DELSCA",
       [&] {
         declare(TYPSCA, 0);
         DELSCA(name);
       }},
  };
  for (const Case& c : cases) {
    std::string pattern = "ROUTINE: " + c.routine + " .*\n +DATA INSTANCE NOT FOUND\n";
    EXPECT_EXIT(fstest::must_stop(c.act), ::testing::ExitedWithCode(1), pattern) << c.routine;
  }
}

// ---- Types this program does not declare ----

TEST_F(Remaining, UndeclaredKindsFindNothingInThisProgramsDirectories) {
  int record = -99, n = -99;
  CNTSCO(n);
  EXPECT_EQ(n, 0);
  GIPSCO(1, record);
  EXPECT_EQ(record, IPNONE);
  // Reset before each lookup, since the IPNONE left by the previous one would otherwise pass for
  // an answer.
  record = -99;
  GIPSCA(1, 0, record);
  EXPECT_EQ(record, IPNONE);
  record = -99;
  GIPACF(5, record);
  EXPECT_EQ(record, IPNONE);
  CNTACF(n);
  EXPECT_EQ(n, 0);
  GNXACF(IPNONE, record);
  EXPECT_EQ(record, IPNONE);
  // Finding nothing is an ordinary result here: the lookups put out no message either.
  EXPECT_TRUE(issued().empty());
  // Creating one needs the type.
  EXPECT_EXIT(fstest::must_stop([] {
                // The stop names NEWDAT, the routine that creates the instance, and not the NEWICO
                // that was called.
                int r = 0, status = 0;
                NEWICO(1, 1, std::array<float, 6>{}, r, status);
              }),
              ::testing::ExitedWithCode(1), "ROUTINE: NEWDAT .*\n +DATA-TYPE +250 DOES NOT EXIST\\.");
}

// Runs the same steps in superelement 5, whose types have one search key, and in 6, whose types
// have none. The lookups must give the same answers with and without a key to search by.
TEST_F(Remaining, ConceptsAndPropertiesComeBackAfterReopen) {
  // One superelement whose types have a search key, one whose types have none.
  int status = -99;
  NEWSEL(6, 0, status);
  const std::array<int, 2> superelements{5, 6};
  struct Concept {
    int number;
    std::array<int, 10> pointers;  // as given, then as the parts change them
    std::array<std::int32_t, 4> integers;
    int pointer;
  };
  // Gives two concepts numbered base and base + 1 that share the ten pointers base to base + 9.
  // For superelement 5 the base is 500, so the numbers are 500 and 501 and the pointers 500 to
  // 509.
  auto concepts = [](int base) {
    std::array<int, 10> given{};
    for (int j = 0; j < 10; ++j) given[static_cast<std::size_t>(j)] = base + j;
    return std::vector<Concept>{{base, given, {0, 0, 0, 0}, IPNONE}, {base + 1, given, {0, 0, 0, 0}, IPNONE}};
  };
  for (int type : superelements) {
    // Selecting comes before declaring because both types go into the directory that is current.
    select(type);
    declare(TYPSCO, type == 5 ? 1 : 0);
    declare(TYPSCA, type == 5 ? 1 : 0);
    std::vector<Concept> made = concepts(100 * type);
    for (Concept& c : made) {
      int record = IPNONE;
      // Only the number and the pointers are given; the four integers must read back as 0 and the
      // separate pointer as none, as the untouched first concept shows later.
      NEWSCO(c.number, c.pointers, record, status);
      ASSERT_EQ(status, 0);
    }
    // The parts of the second concept.
    Concept& c = made[1];
    int record = IPNONE;
    GIPSCO(c.number, record);
    ASSERT_NE(record, IPNONE);
    PDSCO1(record, 11, 12);
    // The third pointer stands in the middle of the integers: 3, 44, 2 and 7 go to the integers in
    // that order and 13 to pointers[2]. The routines around it set pointers 0, 1, 3, 4 and 5, and
    // pointers 6 to 9 keep the values given at creation.
    PDSCO2(record, 3, 44, 13, 2, 7);
    PDSCO3(record, 14);
    PDSCO4(record, 15);
    PDSCO5(record, 16);
    // This pointer is kept apart from the ten and is read back with GESCOP.
    PDISCO(record, 17);
    // Two properties of one number with different count items, and a third to delete.
    const std::vector<float> a{1.5F, -2.0F}, b{9.0F};
    int p = IPNONE;
    NEWSCA(type, 21, 0, a, 2, p, status);
    // The identifying pointer is set on the first property alone, so the second one must read back
    // none.
    PDISCA(p, 31);
    NEWSCA(type, 22, 4, b, 1, p, status);
    NEWSCA(type + 50, 23, 0, {}, 0, p, status);
    ASSERT_EQ(status, 0);
    DELSCA(p);
  }
  reopen_here();
  for (int type : superelements) {
    SCOPED_TRACE(type);
    select(type);
    int n = -99;
    CNTSCO(n);
    EXPECT_EQ(n, 2);
    // The expectation is built afresh from the base and then given the changes made through the
    // part routines; the first concept stays as created, which shows that changing one leaves the
    // other alone.
    std::vector<Concept> expected = concepts(100 * type);
    expected[1].pointers[0] = 11;
    expected[1].pointers[1] = 12;
    expected[1].pointers[2] = 13;
    expected[1].pointers[3] = 14;
    expected[1].pointers[4] = 15;
    expected[1].pointers[5] = 16;
    expected[1].integers = {3, 44, 2, 7};
    expected[1].pointer = 17;
    for (const Concept& c : expected) {
      int record = IPNONE;
      GIPSCO(c.number, record);
      ASSERT_NE(record, IPNONE);
      int number = -99, pointer = -99;
      std::array<int, 10> pointers{};
      std::array<std::int32_t, 4> integers{};
      GETSCO(record, number, pointers, integers);
      GESCOP(record, pointer);
      EXPECT_EQ(number, c.number);
      EXPECT_EQ(pointers, c.pointers);
      EXPECT_EQ(integers, c.integers);
      EXPECT_EQ(pointer, c.pointer);
    }
    int record = -99;
    // The number after the two that were made, 502 or 602, must not be found.
    GIPSCO(100 * type + 2, record);
    EXPECT_EQ(record, IPNONE);

    struct Property {
      int count_item, owner, identifying;
      std::vector<float> reals;
    } properties[] = {{0, 21, 31, {1.5F, -2.0F}}, {4, 22, IPNONE, {9.0F}}};
    for (const Property& p : properties) {
      int r = IPNONE;
      // Both properties have the same number, so the count item has to take part in the search to
      // tell them apart.
      GIPSCA(type, p.count_item, r);
      ASSERT_NE(r, IPNONE);
      int number = -99, owner = -99, item = -99, identifying = -99, stored = -99;
      std::array<float, 4> reals{};
      GETSCA(r, number, owner, item, identifying, reals, stored);
      EXPECT_EQ(number, type);
      EXPECT_EQ(owner, p.owner);
      EXPECT_EQ(item, p.count_item);
      EXPECT_EQ(identifying, p.identifying);
      // Must hold before the next line, which uses stored as an end within the four places of
      // reals.
      ASSERT_EQ(stored, static_cast<int>(p.reals.size()));
      EXPECT_EQ(std::vector<float>(reals.begin(), reals.begin() + stored), p.reals);
    }
    // A smaller array receives what fits and the stored count.
    int r = IPNONE, number = 0, owner = 0, item = 0, identifying = 0, stored = 0;
    GIPSCA(type, 0, r);
    // With room for one real, GETSCA writes 1.5 and still reports 2, which tells the caller that
    // values were left out.
    std::array<float, 1> one{};
    GETSCA(r, number, owner, item, identifying, one, stored);
    EXPECT_EQ(stored, 2);
    EXPECT_EQ(one[0], 1.5F);
    // Count item 1 was never given to this number, and number type + 50 belonged to the property
    // deleted before the reopen; neither may be found.
    GIPSCA(type, 1, r);
    EXPECT_EQ(r, IPNONE);
    GIPSCA(type + 50, 0, r);
    EXPECT_EQ(r, IPNONE);
  }
}

TEST_F(Remaining, IcoAndAcfdRecordsComeBackAfterReopen) {
  declare(kIco, 0);
  declare(kAcfd, 0);
  set_acfd_type(kAcfd);
  const std::array<float, 6> displacement{1, 2, 3, 4, 5, 6}, velocity{-1, 0, 0.5F, 0, 0, 7};
  int first = IPNONE, second = IPNONE, status = -99;
  NEWICO(3, 1, displacement, first, status);
  ASSERT_EQ(status, 0);
  NEWICO(4, 2, velocity, second, status);
  ASSERT_EQ(status, 0);
  // ACFD descriptions come from other programs: two made word by word for superelement types 7
  // and 5, as their layout has them.
  auto acfd = [&](int type, int shift) {
    std::vector<std::int32_t> words{type, 1 + shift, 2 + shift, 3 + shift, 2, 4, 2, 3};
    for (int j = 0; j < 8; ++j) words.push_back(500 + shift + j);
    words.insert(words.end(), {600 + shift, 601 + shift, IPNONE});
    // The reals keep their bit pattern in the integer words; a plain conversion would store 0.25
    // as 0. The values are exact in binary, also with 10 added, so they can be compared for
    // equality.
    for (float r : {0.25F, 0.5F, 0.75F}) words.push_back(std::bit_cast<std::int32_t>(r + shift));
    int record = NEWDAT(kAcfd, static_cast<int>(words.size()), status);
    int a = 0, n = 0;
    BUFDAT(kAcfd, record, a, n);
    PUINAR(a, 0, n, words, n);
    return record;
  };
  // The record for type 7 is made first, so a lookup for type 5 that simply took the first record
  // would fail.
  acfd(7, 10);
  int described = acfd(5, 0);
  // The head pointer is set in the record for type 5 alone; the other must still give none after
  // the reopen.
  SACFIP(described, 68, 4321);
  reopen_here();
  // Set again before any ACFD lookup, because the routines find these records by this identifier,
  // as the end of the test shows.
  set_acfd_type(kAcfd);

  struct Ico {
    int record, number, kind;
    std::array<float, 6> values;
  } icos[] = {{first, 3, 1, displacement}, {second, 4, 2, velocity}};
  // The pointers taken before the reopen are used unchanged, so this also checks that they stay
  // valid across it.
  for (const Ico& c : icos) {
    int number = -99, kind = -99;
    std::array<float, 6> values{};
    GICOP(c.record, number, kind, values);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(values, c.values);
  }

  int n = -99, record = IPNONE;
  CNTACF(n);
  EXPECT_EQ(n, 2);
  std::vector<int> walked;
  // IPNONE as input asks for the first record and IPNONE as output ends the walk. The same
  // variable serves as both, so the routine has to cope with its output overwriting its input.
  for (GNXACF(IPNONE, record); record != IPNONE; GNXACF(record, record)) walked.push_back(record);
  EXPECT_EQ(walked.size(), 2U);
  // The shift identifies the record: 0 belongs to type 5 and 10 to type 7, whose integers are
  // therefore 11, 12 and 13.
  for (int shift : {0, 10}) {
    SCOPED_TRACE(shift);
    GIPACF(shift == 0 ? 5 : 7, record);
    ASSERT_NE(record, IPNONE);
    int a = 0, b = 0, c = 0, kind = 0, count = 0, mode = 0, reals_stored = 0, chain1 = 0, chain2 = 0,
        head = 0;
    GACFD1(record, a, b, c);
    EXPECT_EQ((std::array<int, 3>{a, b, c}), (std::array<int, 3>{1 + shift, 2 + shift, 3 + shift}));
    GACFD2(record, kind, count);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(count, 4);
    std::array<float, 3> reals{};
    std::array<int, 8> arrays{};
    GACFD3(record, mode, reals, reals_stored, arrays);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(reals_stored, 3);
    EXPECT_EQ(reals, (std::array<float, 3>{0.25F + shift, 0.5F + shift, 0.75F + shift}));
    for (int j = 0; j < 8; ++j) EXPECT_EQ(arrays[static_cast<std::size_t>(j)], 500 + shift + j);
    GACFD4(record, chain1, chain2);
    EXPECT_EQ(chain1, 600 + shift);
    EXPECT_EQ(chain2, 601 + shift);
    GACFIP(record, 68, head);
    EXPECT_EQ(head, shift == 0 ? 4321 : IPNONE);
  }
  GIPACF(6, record);
  EXPECT_EQ(record, IPNONE);
  // The record is a valid one, so the stop can only concern the value 18.
  EXPECT_EXIT(fstest::must_stop([&] {
                int head = 0;
                GACFIP(walked[0], 18, head);
              }),
              ::testing::ExitedWithCode(1), "ROUTINE: GACFIP .*\n +ILLEGAL VALUE OF LIP += +18\n");
  // Without the identifier nothing is found, though the records are there.
  set_acfd_type(0);
  GIPACF(5, record);
  EXPECT_EQ(record, IPNONE);
}

// ---- Node masses ----

TEST_F(Remaining, NodeMassesAreNotKeptByThisProgram) {
  // Reading gives six zeros in place of the nines, whereas storing stops the program instead of
  // silently dropping the masses.
  int node = make_node(1);
  std::array<float, 6> masses{9, 9, 9, 9, 9, 9};
  GNODMS(node, masses);
  EXPECT_EQ(masses, (std::array<float, 6>{}));
  EXPECT_EXIT(fstest::must_stop([&] { PNODMS(node, masses); }), ::testing::ExitedWithCode(1),
              "ROUTINE: PNODMS .*\n +DATA INSTANCE NOT FOUND\n");
}

// A program whose switches keep node masses.
class MassProgram : public Remaining {
 protected:
  static constexpr std::string_view kCode = "QZ5842";
  // Replaces the inherited SetUp instead of calling it, because the program code has to be in
  // force before the model and its superelement directory are created.
  void SetUp() override {
    start_program(kCode);
    new_model();
    int status = -99;
    NEWSEL(5, 0, status);
    ASSERT_EQ(status, 0);
    select(5);
  }
  // Closes the model and opens the existing file under the same code, so that the masses are read
  // with the switches they were written with.
  void reopen_same_program() {
    CLSFIL(kUnit, -1);
    close();
    start_program(kCode);
    ASSERT_EQ(open_model(false), 0);
    select(5);
  }
};

TEST_F(MassProgram, NodeMassesComeBackAfterReopen) {
  const std::vector<std::array<float, 6>> values{{1, 2, 3, 4, 5, 6}, {0.5F, 0, 0, 0, 0, -1}};
  std::vector<int> nodes;
  for (std::size_t k = 0; k < values.size(); ++k) {
    nodes.push_back(make_node(static_cast<int>(k) + 1));
    std::array<float, 6> masses{9, 9, 9, 9, 9, 9};
    // A node without stored masses gives zeros, also in a program that keeps them.
    GNODMS(nodes.back(), masses);
    EXPECT_EQ(masses, (std::array<float, 6>{}));
    PNODMS(nodes.back(), values[k]);
  }
  reopen_same_program();
  for (std::size_t k = 0; k < values.size(); ++k) {
    std::array<float, 6> masses{};
    GNODMS(nodes[k], masses);
    EXPECT_EQ(masses, values[k]);
  }
}

// ---- Auxiliary directories ----

TEST_F(Remaining, AuxiliaryDirectories) {
  // An auxiliary made as another program makes one: a directory and its table record.
  int status = -99;
  // The fixture leaves superelement 5 current, but the auxiliary table belongs to the main
  // directory, so that one is made current first.
  CURAUX(-1, status);
  int directory = NEWDIR(kUnit, -1, kAuxiliaryDirectoryKind, status);
  ASSERT_EQ(status, 0);
  int table = NEWDAT(TYPAUX, 2, status);
  int a = 0, n = 0;
  BUFDAT(TYPAUX, table, a, n);
  PUINAR(a, 0, n, std::array<std::int32_t, 2>{1, directory}, 2);
  // Writing the words does not set the search key. It is set here to the auxiliary's number, the
  // first word, which is what CURAUX(1) looks for.
  CNGKEY(TYPAUX, table, 1, 1);
  CURAUX(1, status);
  EXPECT_EQ(status, 0);
  // A type declared nowhere else marks the auxiliary directory: from here on a count of one
  // instance tells that this directory is current.
  declare(5000, 0);
  NEWDAT(5000, 3, status);
  reopen_here();

  CURAUX(1, status);
  EXPECT_EQ(count(5000), 1);
  int type = 0, index = 0;
  WHCSEL(type, index, status);
  // No superelement counts as current while an auxiliary is.
  EXPECT_EQ(type, -1);
  // A routine that visits the main directory comes back to the auxiliary.
  int exists = 0;
  EXSSEL(5, 0, exists, status);
  EXPECT_EQ(exists, -1);
  EXPECT_EQ(count(5000), 1);
  // -1: the main directory, the auxiliary forgotten.
  CURAUX(-1, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count(TYPSEL), 1);
  // The same visit as before, but now it must return to the main directory; coming back to the
  // auxiliary would show that it was still remembered.
  EXSSEL(5, 0, exists, status);
  EXPECT_EQ(count(TYPSEL), 1);
  // From a superelement too.
  select(5);
  CURAUX(-1, status);
  WHCSEL(type, index, status);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(count(TYPSEL), 1);
  EXPECT_EXIT(fstest::must_stop([] {
                int st = 0;
                CURAUX(7, st);
              }),
              ::testing::ExitedWithCode(1), "ROUTINE: CURAUX .*\n +AUXILIARY DO NOT EXIST\n +IAUX = +7\n");
}

// ---- Small accessors ----

TEST_F(Remaining, SmallAccessors) {
  int node = make_node(42);
  int status = -99;
  // Gives the same node a second number, 77, under another superelement key.
  NEWNTP(NodeKey{9, 1, 77}, node, status);
  std::vector<int> numbers;
  int entry = IPNONE;
  // GNODIP yields the node's first entry and GNPTIP with 23 the next one, until none is left. The
  // order matters: the node's own number 42 comes before the added 77.
  for (GNODIP(node, 0, 1, entry); entry != IPNONE; GNPTIP(entry, 23, entry)) numbers.push_back(GNPTNO(entry));
  EXPECT_EQ(numbers, (std::vector<int>{42, 77}));

  int set = IPNONE, kind = -99;
  NEWSET(set);
  GSETKD(set, kind);
  EXPECT_EQ(kind, 0);
  pg_put_word(TYPSET, set, pg_layouts().set.kind, 2, "TEST");  // as a reader stores it
  GSETKD(set, kind);
  EXPECT_EQ(kind, 2);

  int n = -99, record = -99;
  CNTIEQ(n);
  EXPECT_EQ(n, 0);
  GFIIEQ(record);
  EXPECT_EQ(record, IPNONE);
  std::vector<int> made;
  for (int k = 0; k < 3; ++k) {
    NEWIEQ(k, k, std::vector<float>(42), std::vector<std::int32_t>(42), record, status);
    made.push_back(record);
  }
  reopen_here();
  CNTIEQ(n);
  EXPECT_EQ(n, 3);
  std::vector<int> walked;
  // The order of the walk is not part of the check, so both lists are sorted before they are
  // compared.
  for (GFIIEQ(record); record != IPNONE; GNXIEQ(record, record)) walked.push_back(record);
  std::sort(walked.begin(), walked.end());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(walked, made);

  EXPECT_EQ(DUMONE(), 1.0F);
}

// ---- Load kinds 10-17 ----

TEST_F(Remaining, MissingLoadKindRoutinesStopNamingThemselves) {
  int p = 0;
  struct Case {
    std::string routine;
    std::function<void()> act;
  } cases[] = {
      {"SPNTIP", [] { SPNTIP(1, 60, 2); }},  {"GPNTIP", [&] { GPNTIP(1, 60, p); }},
      {"CNTPNT", [&] { CNTPNT(p); }},        {"SLINIP", [] { SLINIP(1, 62, 2); }},
      {"GLINIP", [&] { GLINIP(1, 62, p); }}, {"CNTLIN", [&] { CNTLIN(p); }},
      {"SSURIP", [] { SSURIP(1, 63, 2); }},  {"GSURIP", [&] { GSURIP(1, 63, p); }},
      {"CNTSUR", [&] { CNTSUR(p); }},        {"SBODIP", [] { SBODIP(1, 64, 2); }},
      {"GBODIP", [&] { GBODIP(1, 64, p); }}, {"CNTBOD", [&] { CNTBOD(p); }},
      {"STUBIP", [] { STUBIP(1, 65, 2); }},  {"GTUBIP", [&] { GTUBIP(1, 65, p); }},
      {"NUMTUB", [&] { NUMTUB(p); }},        {"SPCHIP", [] { SPCHIP(1, 66, 2); }},
      {"GPCHIP", [&] { GPCHIP(1, 66, p); }}, {"NUMPCH", [&] { NUMPCH(p); }},
      {"SPBSIP", [] { SPBSIP(1, 67, 2); }},  {"GPBSIP", [&] { GPBSIP(1, 67, p); }},
      {"NUMPBS", [&] { NUMPBS(p); }},
  };
  for (const Case& c : cases) {
    // The message takes two lines, each indented, so the pattern allows blanks at both starts. The
    // routine's own name in the heading tells the many stubs apart.
    std::string pattern =
        "ROUTINE: " + c.routine + " .*\n +This routine was missing when linking\n +this program\\.\n";
    EXPECT_EXIT(fstest::must_stop(c.act), ::testing::ExitedWithCode(1), pattern) << c.routine;
  }
}

}  // namespace
