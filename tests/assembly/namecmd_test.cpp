// Named node sets, location names and the user's tag through the command loop: DEFINE SET and
// CHANGE SET with the set operations, the refusal of names in use, DELETE SET, NAME and its
// refusals, TAG and UNTAG, and all of it found again after a reopen.
#include "assembly/namecmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "assembly/nodesel.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/picture.h"
#include "support/fixtext.h"
#include "tests/assembly/session.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_line;
using testkit::has_text;
using testkit::ModelState;

constexpr int kNodeCount = 10;
constexpr int kNodeType = 10;

// Assembly 1, current, holds instance 1 of first-level superelement 12 with the nodes (12, 1, n)
// at (n, 0, 0), n = 1 .. 10, and the cylindrical coordinate system CYL.
class NameCommands : public testkit::LoopSession {
 protected:
  void start_model(const std::vector<std::string>& terminal) {
    start(terminal);
    std::vector<std::array<float, 3>> points;
    for (int n = 1; n <= kNodeCount; ++n) points.push_back({static_cast<float>(n), 0.0F, 0.0F});
    std::vector<int> nodes;
    assembly_with_nodes(points, nodes);
    int record = IPNONE, status = 0, name = IPNONE;
    const std::array<float, 12> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    NEWTRN(1, identity, record, status);
    ASSERT_EQ(status, 0);
    PTRNKD(record, 2);
    bool found = false;
    NEWNAM("CYL", 3, name, found, status);
    ASSERT_EQ(status, 0);
    PNAMP(name, 70, record);
    system_ = record;
  }

  // Starts on the model, runs the lines through the loop and returns the output.
  std::vector<std::string> run_lines(const std::vector<std::string>& lines) {
    start_model(lines);
    MS5820(true);
    return output();
  }

  // The external node numbers of the node members of the set named name, in scan order; "none"
  // when there is no such set.
  static std::vector<int> members(const std::string& name) {
    const int set = named_set(name, static_cast<int>(name.size()));
    if (set == IPNONE) return {-1};
    std::vector<int> numbers;
    OPNSET(set);
    POSSET(set, kNodeType);
    for (;;) {
      int type = 0, index = 0, data_type = 0, member = IPNONE;
      NXMSET(set, type, index, data_type, member);
      if (member == IPNONE) break;
      EXPECT_EQ(type, 1);
      EXPECT_EQ(index, 0);
      NodeKey key{};
      GNODKY(member, key);
      numbers.push_back(key[2]);
    }
    CLSSET(set);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }

  // The external numbers of the nodes whose tag tag_number is 1, in storage order.
  static std::vector<int> tagged(int tag_number) {
    std::vector<int> numbers;
    int node = IPNONE;
    GFINOD(node);
    while (node != IPNONE) {
      int tag = 0;
      GNODTG(node, tag_number, tag);
      NodeKey key{};
      GNODKY(node, key);
      if (tag == 1) numbers.push_back(key[2]);
      GNXNOD(node, node);
    }
    return numbers;
  }

  static int count_of_type(int type) {
    int count = 0;
    ANTDAT(type, count);
    return count;
  }

  // The owner of a name (data type, pointer); (0, IPNONE) when the name is missing.
  static std::pair<int, int> owner_of(const std::string& name) {
    int record = IPNONE, type = 0, owner = IPNONE;
    bool found = false;
    GPENAM(name, static_cast<int>(name.size()), record, found);
    if (found) GNAMP(record, type, owner);
    return {type, owner};
  }

  int system_ = IPNONE;
};

std::vector<int> range(int from, int to, int step = 1) {
  std::vector<int> v;
  for (int n = from; n <= to; n += step) v.push_back(n);
  return v;
}

// The set operations on a selection each give the set what they should; the temporary set of each
// selection is gone afterwards, and tag 1 is untouched.
TEST_F(NameCommands, SetOperationsUniteSubtractAndIntersect) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<int> members;
    int sets = 1;
  };
  const Case cases[] = {
      {"defined empty", {"DEFINE SET A END"}, {}},
      {"union", {"DEFINE SET A UNION-WITH NODE GROUP 12 1 1 5 1 END END"}, range(1, 5)},
      {"two overlapping unions",
       {"DEFINE SET A UNION-WITH NODE GROUP 12 1 1 5 1 END UNION-WITH NODE GROUP 12 1 4 8 1 END END"},
       range(1, 8)},
      {"subtraction",
       {"DEFINE SET A UNION-WITH NODE ALL SUBTRACT-BY NODE GROUP 12 1 2 10 2 END END"},
       range(1, 9, 2)},
      {"subtraction of nodes not held",
       {"DEFINE SET A UNION-WITH NODE GROUP 12 1 1 3 1 END SUBTRACT-BY NODE "
        "GROUP 12 1 5 9 1 END END"},
       range(1, 3)},
      {"intersection",
       {"DEFINE SET A UNION-WITH NODE GROUP 12 1 1 6 1 END INTERSECTION-WITH NODE GROUP 12 1 4 10 1 END END"},
       range(4, 6)},
      {"intersection with an empty selection",
       {"DEFINE SET A UNION-WITH NODE ALL INTERSECTION-WITH NODE END END"},
       {}},
      {"change set",
       {"DEFINE SET A UNION-WITH NODE ALL END", "CHANGE SET A SUBTRACT-BY NODE GROUP 12 1 1 9 1 END END"},
       {10}},
      {"a set united with another set",
       {"DEFINE SET B UNION-WITH NODE GROUP 12 1 7 8 1 END END",
        "DEFINE SET A UNION-WITH NODE SET B END UNION-WITH NODE SINGLE 12 1 2 END END END"},
       {2, 7, 8},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = c.lines;
    lines.push_back("EXIT");
    const std::vector<std::string> out = run_lines(lines);
    EXPECT_FALSE(has_text(out, "ILLEGAL")) << "a word was not read as it should be";
    EXPECT_FALSE(has_text(out, "NOT AVAILABLE"));
    EXPECT_EQ(members("A"), c.members);
    EXPECT_EQ(owner_of("A").first, TYPSET);
    EXPECT_EQ(count_of_type(TYPSET), c.sets) << "a temporary set was left";
    EXPECT_TRUE(tagged(1).empty());
  }
}

// DEFINE SET refuses a name that a set, a coordinate system or a location has (in any letter case),
// takes the name back and asks again; the name stays its owner's.
TEST_F(NameCommands, DefineSetRefusesANameInUse) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* message;
  };
  const Case cases[] = {
      {"another set",
       {"DEFINE SET OLD END", "DEFINE SET old", "NEW END"},
       "The name OLD      is used. Please give a new name"},
      {"a coordinate system",
       {"DEFINE SET CYL", "NEW END"},
       "The name CYL      is used. Please give a new name"},
      {"a location",
       {"NAME CREATE PLACE", "DEFINE SET PLACE", "NEW END"},
       "The name PLACE    is used. Please give a new name"},
      {"a long name",
       {"DEFINE SET A-LONG-NAME-OF-A-SET END", "DEFINE SET A-LONG-NAME-OF-A-SET", "NEW END"},
       "The name A-LONG-NAME-OF-A-SET is used. Please give a new name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = c.lines;
    lines.push_back("EXIT");
    const std::vector<std::string> out = run_lines(lines);
    EXPECT_EQ(count_holding(out, c.message), 1);
    EXPECT_EQ(owner_of("NEW").first, TYPSET);
    EXPECT_EQ(members("NEW"), std::vector<int>{});
    if (std::string(c.what) == "a coordinate system") {
      EXPECT_EQ(owner_of("CYL"), std::make_pair(70, system_));
      EXPECT_EQ(count_of_type(TYPSET), 1);
    }
    save_model();
    EXPECT_EQ(logged().back(), " DEFINE SET NEW END");
  }
}

// DELETE SET asks "NAME OF SET TO CHANGE" with set picking on, refuses a name that names no set,
// and deletes the set with its name; DEFINE SET and DELETE SET keep the SET pick table.
TEST_F(NameCommands, DeleteSetDeletesTheNamedSet) {
  const std::vector<std::string> out =
      run_lines({"DEFINE SET Keep UNION-WITH NODE ALL END", "DEFINE SET Gone UNION-WITH NODE ALL END",
                 "DELETE SET NONE", "CYL", "gone", "END", "EXIT"});
  EXPECT_TRUE(has_text(out, "NAME OF SET TO CHANGE"));
  EXPECT_EQ(count_holding(out, "SET NONE     does not exist. Please give a new name"), 1);
  EXPECT_EQ(count_holding(out, "SET CYL      does not exist. Please give a new name"), 1);
  EXPECT_EQ(members("GONE"), std::vector<int>{-1});
  EXPECT_EQ(owner_of("GONE").first, 0) << "the name record was left";
  EXPECT_EQ(members("KEEP"), range(1, kNodeCount));
  EXPECT_EQ(owner_of("CYL"), std::make_pair(70, system_));
  EXPECT_EQ(count_of_type(TYPSET), 1);
  const auto calls = picture_calls();
  const std::vector<std::string> recorded(calls.begin(), calls.end());
  EXPECT_TRUE(has_line(recorded, "PCKADD \"SET\" \"KEEP\""));
  EXPECT_TRUE(has_line(recorded, "PCKADD \"SET\" \"GONE\""));
  EXPECT_TRUE(has_line(recorded, "PCKDEL \"SET\" \"GONE\""));
  EXPECT_FALSE(has_line(recorded, "PCKDEL \"SET\" \"KEEP\""));
  std::string set_picking;  // set picking, switched on (1) and off (0) in call order
  for (const std::string& call : recorded)
    if (call.starts_with("PCKVAL 170 ")) set_picking += call == "PCKVAL 170 -1" ? '1' : '0';
  EXPECT_EQ(set_picking.find("11"), std::string::npos) << set_picking;
  EXPECT_EQ(std::count(set_picking.begin(), set_picking.end(), '1'), 3)
      << "one per name read: NONE, CYL, gone";
  EXPECT_EQ(set_picking.back(), '0');
}

// CHANGE SET refuses names that name no set and works on the named one.
TEST_F(NameCommands, ChangeSetRefusesANameOfNoSet) {
  const std::vector<std::string> out = run_lines(
      {"DEFINE SET A END", "CHANGE SET CYL", "NONE", "A UNION-WITH NODE SINGLE 12 1 3 END END END", "EXIT"});
  EXPECT_EQ(count_holding(out, "SET CYL      does not exist. Please give a new name"), 1);
  EXPECT_EQ(count_holding(out, "SET NONE     does not exist. Please give a new name"), 1);
  EXPECT_EQ(members("A"), std::vector<int>{3});
}

// NAME creates a location of the current superelement that owns its name; a name in use is
// refused and asked again without taking it from its owner; an empty name and a missing current
// superelement create nothing.
TEST_F(NameCommands, NameCreatesALocationUnderAFreeName) {
  const std::vector<std::string> out =
      run_lines({"DEFINE SET A END", "NAME CREATE a", "CYL", "LOC", "NAME CREATE", "", "EXIT"});
  EXPECT_EQ(count_holding(out, "Name is already defined"), 2);
  EXPECT_EQ(owner_of("A").first, TYPSET);
  EXPECT_EQ(owner_of("CYL"), std::make_pair(70, system_));
  EXPECT_EQ(count_of_type(TYPSOC), 1);
  int location = IPNONE;
  GFISOC(location);
  ASSERT_NE(location, IPNONE);
  EXPECT_EQ(owner_of("LOC"), std::make_pair(TYPSOC, location));
  int name = IPNONE, n = 0, uses = -1;
  GNMSOC(location, name);
  GNUSOC(location, n);
  GUSSOC(location, uses);
  std::string text(8, ' ');
  int length = 0;
  GDANAM(name, text, length);
  EXPECT_EQ(fixtext::trim(text), "LOC");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(uses, 0);
  int first = 0, second = 0, third = 0;
  GSUSOC(location, 1, first, second, third);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(third, 0);
  save_model();
  EXPECT_EQ(logged(),
            (std::vector<std::string>{" DEFINE SET A END", " NAME CREATE LOC", " NAME CREATE ' '"}));

  start({"NAME", "TAG", "DEFINE SET", "EXIT"});
  prepare(ModelState::kNoCurrent);
  run();
  const std::vector<std::string> none = output();
  EXPECT_EQ(count_holding(none, "NO CURRENT SUPER ELEMENT"), 3);
  EXPECT_FALSE(has_text(none, "ILLEGAL"));
  EXPECT_EQ(count_of_type(TYPSOC), 0);
}

// TAG and UNTAG set and clear tag 1 of the selected nodes, each adding to what was tagged before;
// the count of a selection is the nodes whose tag changed.
TEST_F(NameCommands, TagAndUntagMarkTheSelectedNodes) {
  const std::vector<std::string> out = run_lines(
      {"TAG GROUP 12 1 1 6 1 END", "UNTAG GROUP 12 1 2 4 1 END", "TAG SINGLE 12 1 9 1 END END", "EXIT"});
  EXPECT_EQ(tagged(1), (std::vector<int>{1, 5, 6, 9}));
  EXPECT_TRUE(tagged(3).empty());
  EXPECT_EQ(count_holding(out, "NUMBER OF NODES SELECTED:        6"), 1);
  EXPECT_EQ(count_holding(out, "NUMBER OF NODES SELECTED:        3"), 1);
  EXPECT_EQ(count_holding(out, "NUMBER OF NODES SELECTED:        1"), 1) << "node 1 was tagged already";
}

// Sets, locations and tags are in the model file: the next run finds them and works on them.
TEST_F(NameCommands, SetsLocationsAndTagsSurviveAReopen) {
  run_lines({"DEFINE SET A UNION-WITH NODE GROUP 12 1 1 6 1 END END", "NAME CREATE LOC",
             "TAG GROUP 12 1 4 5 1 END", "EXIT"});
  save_model();

  start({"CHANGE SET A SUBTRACT-BY NODE GROUP 12 1 1 2 1 END END", "DEFINE SET LOC", "B END", "EXIT"},
        {"/STATUS=OLD"});
  int status = 0;
  CURSEL(1, 0, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(members("A"), range(1, 6)) << "the set did not survive the save";
  EXPECT_EQ(owner_of("LOC").first, TYPSOC);
  EXPECT_EQ(tagged(1), (std::vector<int>{4, 5}));
  MS5820(true);
  const std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "The name LOC      is used. Please give a new name"), 1);
  EXPECT_EQ(members("A"), range(3, 6));
  EXPECT_EQ(members("B"), std::vector<int>{});
  EXPECT_EQ(tagged(1), (std::vector<int>{4, 5}));
}

}  // namespace
}  // namespace korval
