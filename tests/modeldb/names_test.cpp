// Names and SOC records of a superelement directory: lookup through the hash
// without regard to case but never across lengths, one record per name, names
// of equal hash, renaming, deletion and storage order; SOC records with their
// entries, use count and the current superelement's SOC; the stops; and all
// of it across a reopen.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modeldb/harpen.h"
#include "modeldb/pgstate.h"
#include "modeldb/togrim.h"
#include "support/fixtext.h"
#include "support/text.h"
#include "tests/modeldb/pgfixture.h"

using namespace korval;
using namespace korval::pgtest;

namespace {

constexpr std::string_view kDeleted = "ROUTINE: BUFDAT .*ATTEMPT TO ACCESS DELETED DATA-INSTANCE.";

class Names : public InSuperelement<5> {
 protected:
  // Creates (or finds) a name of all the text's characters.
  static int make(std::string_view text, bool expect_found = false) {
    int record = -99, status = -99;
    bool found = !expect_found;
    NEWNAM(text, static_cast<int>(text.size()), record, found, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(found, expect_found) << text;
    EXPECT_NE(record, IPNONE);
    return record;
  }

  // The record of a name; IPNONE when there is none (found must agree).
  static int find(std::string_view text, int length) {
    int record = -99;
    bool found = false;
    GPENAM(text, length, record, found);
    EXPECT_EQ(found, record != IPNONE);
    return record;
  }

  static int find(std::string_view text) { return find(text, static_cast<int>(text.size())); }

  // The stored text in a field of width and the stored length.
  static std::pair<std::string, int> stored(int record, std::size_t width) {
    std::string text(width, '#');
    int length = -99;
    GDANAM(record, text, length);
    return {text, length};
  }

  // The name tree's entries (key, record), read through the tree routines.
  static std::vector<std::pair<std::int32_t, int>> tree() {
    int root = GPTNXT(TYPNMB, 1);
    std::vector<std::pair<std::int32_t, int>> entries;
    std::array<std::int32_t, 1> key{INT_MIN};
    int duplicate = -2;
    for (;;) {
      bool found = false;
      NXTBTR(TYPNMB, root, key, duplicate, found);
      if (!found) break;
      std::array<std::int32_t, 1> value{};
      int number = duplicate;
      GETBTR(TYPNMB, root, key, number, value, std::span<float>{}, found);
      EXPECT_TRUE(found);
      entries.emplace_back(key[0], value[0]);
    }
    return entries;
  }

  // The records of a storage-order walk.
  template <typename First, typename Next>
  static std::vector<int> walk(First first, Next next) {
    std::vector<int> records;
    int record = IPNONE;
    first(record);
    while (record != IPNONE && records.size() < 100) {
      records.push_back(record);
      next(record, record);
    }
    return records;
  }

  static std::vector<int> names() { return walk(GFINAM, GNXNAM); }
  static std::vector<int> socs() { return walk(GFISOC, GNXSOC); }

  static std::array<int, 3> entry(int soc, int i) {
    std::array<int, 3> e{-99, -99, -99};
    GSUSOC(soc, i, e[0], e[1], e[2]);
    return e;
  }
};

TEST_F(Names, LookupIgnoresCaseButNeverLength) {
  const int frame = make("Frame");
  struct Case {
    std::string_view text;
    int length;
    bool found;
  } cases[] = {
      {"FRAME", 5, true},   {"frame", 5, true}, {"fRaMe", 5, true},   {"FRAME wing", 5, true},
      {"FRAME ", 6, false}, {"FRAM", 4, false}, {"FRAMES", 6, false}, {"FRAMX", 5, false},
  };
  // A trailing blank gives the same hash: only the stored length tells the names apart.
  ASSERT_EQ(HSHNAM("FRAME "), HSHNAM("Frame"));
  for (const Case& c : cases)
    EXPECT_EQ(find(c.text, c.length), c.found ? frame : IPNONE) << c.text << "/" << c.length;
  EXPECT_EQ(stored(frame, 8), std::make_pair(std::string("Frame   "), 5));
  EXPECT_EQ(stored(frame, 3), std::make_pair(std::string("Fra"), 5));
  int type = 0, owner = 0;
  GNAMP(frame, type, owner);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(owner, IPNONE);
}

TEST_F(Names, ExistingNameGivesItsRecordWithoutSecondEntry) {
  const int abc = make("abc");
  EXPECT_EQ(make("ABC", true), abc);
  EXPECT_EQ(count(TYPNAM), 1);
  std::vector<std::pair<std::int32_t, int>> expected{{HSHNAM("ABC"), abc}};
  EXPECT_EQ(tree(), expected);
}

TEST_F(Names, EqualHashesAreToldApartByTheirTexts) {
  // Flipping bit 1 of the first group's last character and bit 0 of the second group's last one
  // keeps the hash: the second group is rotated left by one bit.
  std::string first = "ABCDEFGH", second = first;
  second[3] = static_cast<char>(second[3] ^ 0x02);
  second[7] = static_cast<char>(second[7] ^ 0x01);
  ASSERT_NE(first, second);
  ASSERT_EQ(HSHNAM(first), HSHNAM(second));
  const int a = make(first), b = make(second);
  EXPECT_NE(a, b);
  EXPECT_EQ(tree().size(), 2u);
  EXPECT_EQ(find(first), a);
  EXPECT_EQ(find(second), b);
  EXPECT_EQ(find(fixtext::lower(second)), b);
  DELNAM(a);
  EXPECT_EQ(find(first), IPNONE);
  EXPECT_EQ(find(second), b);
  std::vector<std::pair<std::int32_t, int>> left{{HSHNAM(second), b}};
  EXPECT_EQ(tree(), left);
  const int again = make(first);
  EXPECT_EQ(find(first), again);
  EXPECT_EQ(find(second), b);
}

TEST_F(Names, RenameRefusesExistingNamesAndShortRecords) {
  const int alpha = make("ALPHA");  // 7 words: room for 8 characters
  const int beta = make("BETA");
  struct Case {
    std::string_view text;
    int status;
  } cases[] = {
      {"beta", -1}, {"Alpha", -1}, {"ABCDEFGHI", -2}, {"Gamma", 0}, {"abcdefgh", 0}, {"GAMMA", 0},
  };
  std::string current = "ALPHA";
  for (const Case& c : cases) {
    int status = -99;
    PDANAM(alpha, c.text, static_cast<int>(c.text.size()), status);
    EXPECT_EQ(status, c.status) << c.text;
    if (status == 0) {
      EXPECT_EQ(find(current), IPNONE) << current;
      current = c.text;
    }
    EXPECT_EQ(find(current), alpha) << current;
    EXPECT_EQ(stored(alpha, 10).first, fixtext::pad(current, 10));
    EXPECT_EQ(find("BETA"), beta);
    const std::vector<std::pair<std::int32_t, int>> in_tree = tree();
    std::multiset<std::pair<std::int32_t, int>> entries(in_tree.begin(), in_tree.end());
    std::multiset<std::pair<std::int32_t, int>> expected{{HSHNAM(current), alpha}, {HSHNAM("BETA"), beta}};
    EXPECT_EQ(entries, expected) << c.text;
  }
  reopen_here();
  EXPECT_EQ(find("gamma"), alpha);
  EXPECT_EQ(find("ALPHA"), IPNONE);
  EXPECT_EQ(find("ABCDEFGH"), IPNONE);
  EXPECT_EQ(find("beta"), beta);
}

TEST_F(Names, StorageOrderWalkAndDeletion) {
  std::set<int> made{make("ONE"), make("TWO"), make("THREE"), make("FOUR")};
  std::vector<int> all = names();
  EXPECT_EQ(std::set<int>(all.begin(), all.end()), made);
  EXPECT_EQ(all.size(), made.size());
  const int two = find("two");
  DELNAM(two);
  made.erase(two);
  all = names();
  EXPECT_EQ(std::set<int>(all.begin(), all.end()), made);
  EXPECT_EQ(tree().size(), made.size());
  reopen_here();
  all = names();
  EXPECT_EQ(std::set<int>(all.begin(), all.end()), made);
  EXPECT_EQ(find("FOUR"), find("four"));
  EXPECT_NE(find("FOUR"), IPNONE);
}

TEST_F(Names, SocRecordsAndTheCurrentSuperelementsSoc) {
  int three = -99, other = -99, own = -99;
  NEWSOC(3, 5, 0, 0, three);
  int n = -99, uses = -99, name = -99;
  GNUSOC(three, n);
  GUSSOC(three, uses);
  GNMSOC(three, name);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(uses, 0);
  EXPECT_EQ(name, IPNONE);
  EXPECT_EQ(entry(three, 1), (std::array<int, 3>{5, 0, 0}));
  EXPECT_EQ(entry(three, 3), (std::array<int, 3>{0, 0, 0}));
  int soc = -99;
  GIPSOC(soc);
  EXPECT_EQ(soc, IPNONE);  // three entries: not a superelement's SOC
  NEWSOC(1, 6, 0, 0, other);
  GIPSOC(soc);
  EXPECT_EQ(soc, IPNONE);  // another superelement type
  NEWSOC(1, 5, 0, 0, own);
  GIPSOC(soc);
  EXPECT_EQ(soc, own);

  PSUSOC(three, 2, 7, 8, 9);
  EXPECT_EQ(entry(three, 2), (std::array<int, 3>{7, 8, 9}));
  EXPECT_EQ(entry(three, 1), (std::array<int, 3>{5, 0, 0}));
  EXPECT_EQ(entry(three, 3), (std::array<int, 3>{0, 0, 0}));
  AUSSOC(own, 2);
  AUSSOC(own, -1);
  const int location = make("LOC1");
  PNAMP(location, TYPSOC, own);
  PNMSOC(own, location);
  std::vector<int> expected{three, other, own};
  EXPECT_EQ(socs(), expected);

  reopen_here();
  GUSSOC(own, uses);
  EXPECT_EQ(uses, 1);
  GNMSOC(own, name);
  EXPECT_EQ(name, location);
  int type = 0, owner = 0;
  GNAMP(find("loc1"), type, owner);
  EXPECT_EQ(type, TYPSOC);
  EXPECT_EQ(owner, own);
  EXPECT_EQ(entry(three, 2), (std::array<int, 3>{7, 8, 9}));
  GIPSOC(soc);
  EXPECT_EQ(soc, own);
  EXPECT_EQ(socs(), expected);

  DELSOC(own);
  GIPSOC(soc);
  EXPECT_EQ(soc, IPNONE);
  expected.pop_back();
  EXPECT_EQ(socs(), expected);
  int status = -99;
  CURSEL(-1, 0, status);
  GIPSOC(soc);
  EXPECT_EQ(soc, IPNONE);  // no current superelement
}

TEST_F(Names, Stops) {
  const int kept = make("KEPT");
  const int dead = make("DEAD");
  DELNAM(dead);
  int soc = IPNONE;
  NEWSOC(2, 5, 0, 0, soc);
  // A name whose record cannot be made (one word too many for a record) and a SOC of no entries
  // stop; neither is cut to fit.
  const int too_long = 4 * (kRecordWords - 4);
  const std::string size = std::to_string((too_long + 3) / 4 + 5);
  struct Case {
    std::function<void()> act;
    std::string pattern;
  } cases[] = {
      {[&] {
         int record = 0, status = 0;
         bool found = false;
         NEWNAM(std::string(static_cast<std::size_t>(too_long), 'N'), too_long, record, found, status);
       },
       "ROUTINE: NEWDAT .*\n +DATA-TYPE +190; NO. OF WORDS +" + size +
           ":\n +TOO LARGE OR TOO SMALL DATA-INSTANCE."},
      {[&] {
         int record = 0;
         NEWSOC(-1, 5, 0, 0, record);
       },
       "ROUTINE: NEWDAT .*\n +DATA-TYPE +22; NO. OF WORDS +0:\n +TOO LARGE OR TOO SMALL DATA-INSTANCE."},
      {[&] { PSUSOC(soc, 0, 1, 2, 3); }, "ROUTINE: PSUSOC .*\n +ILLEGAL VALUE OF I += +0\n"},
      {[&] {
         int a = 0, b = 0, c = 0;
         GSUSOC(soc, 3, a, b, c);
       },
       "ROUTINE: GSUSOC .*\n +ILLEGAL VALUE OF I += +3\n"},
      {[&] {
         std::string text(8, ' ');
         int length = 0;
         GDANAM(dead, text, length);
       },
       std::string(kDeleted)},
      {[&] { DELNAM(dead); }, std::string(kDeleted)},
      {[&] {
         // The record's tree entry is gone: deleting or renaming it finds no entry.
         const std::array<std::int32_t, 1> key{HSHNAM("KEPT")};
         DLFBTR(TYPNMB, GPTNXT(TYPNMB, 1), key, 0);
         DELNAM(kept);
       },
       "ROUTINE: DELNAM .*\n +DATA INSTANCE NOT FOUND\n"},
      {[&] {
         const std::array<std::int32_t, 1> key{HSHNAM("KEPT")};
         DLFBTR(TYPNMB, GPTNXT(TYPNMB, 1), key, 0);
         int status = 0;
         PDANAM(kept, "NEW", 3, status);
       },
       "ROUTINE: PDANAM .*\n +DATA INSTANCE NOT FOUND\n"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(fstest::must_stop(c.act), ::testing::ExitedWithCode(1), c.pattern) << c.pattern;
}

}  // namespace
