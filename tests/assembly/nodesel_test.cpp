// Node input and node selection over a real model: the SELECT NODES alternatives as NODE NOT-COUPLE
// SELECT runs them (the chosen nodes get coupling tag 5), the refusals of the node, name and
// coordinate-system answers with the words they take back, the coordinate systems, the counts, and
// PNTINP and NAMINP called inside a command.
#include "assembly/nodesel.h"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "assembly/current.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/picture.h"
#include "support/fixtext.h"
#include "support/numbra.h"
#include "tests/assembly/session.h"
#include "tests/cmdinput/feed.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;
using testkit::ModelState;

// Assembly 1, current, holds instances 1 and 2 of first-level superelement 12. Its nodes: (12, 1, n)
// for n = 1 + i + 3j + 9k at (i, j, k), i, j, k = 0..2, and (12, 2, n) for n = 1..3 at
// (10 + n, 0, 0). A node is named by n for instance 1 and 100 + n for instance 2.
class NodeSelection : public testkit::LoopSession {
 protected:
  // Starts on assembly 1 holding the two instances of superelement 12, without nodes.
  void start_assembly(const std::vector<std::string>& terminal) {
    start(terminal);
    prepare(ModelState::kFreeAssembly);
    ASSERT_EQ(create_superelement(12, kOriginRead), 0);
    int instance = 0, status = 0;
    for (int i = 0; i < 2; ++i) NEWASU(1, 12, instance, status);
    ASSERT_EQ(instance, 2);
    CURSEL(1, 0, status);
    ASSERT_EQ(status, 0);
  }

  void start_model(const std::vector<std::string>& terminal) {
    start_assembly(terminal);
    for (int n = 1; n <= 27; ++n)
      add_node({12, 1, n}, {float((n - 1) % 3), float((n - 1) / 3 % 3), float((n - 1) / 9)});
    for (int n = 1; n <= 3; ++n) add_node({12, 2, n}, {10.0F + n, 0.0F, 0.0F});
    // Coordinate systems (local-to-global matrices): CART Cartesian with its origin at (1, 0, 0),
    // CYL cylindrical about the global Z axis, SPH spherical with its origin at (100, 0, 0); the set
    // S1 holds nodes 1 and 2.
    add_system("CART", 1, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0});
    add_system("CYL", 2, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    add_system("SPH", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1, 100, 0, 0});
    int set = IPNONE;
    NEWSET(set);
    DMPNAM(set, "S1", 2);
    for (int n = 1; n <= 2; ++n) {
      int node = IPNONE;
      GIPNOD({12, 1, n}, node);
      NEWMBR(set, 1, 0, 10, node);
    }
  }

  static void add_system(const std::string& name, int kind, const std::array<float, 12>& matrix) {
    static int number = 0;
    int record = IPNONE, status = 0, text = IPNONE;
    NEWTRN(++number, matrix, record, status);
    ASSERT_EQ(status, 0);
    PTRNKD(record, kind);
    bool found = false;
    NEWNAM(name, static_cast<int>(name.size()), text, found, status);
    ASSERT_EQ(status, 0);
    PNAMP(text, 70, record);
  }

  int add_node(const NodeKey& key, std::array<float, 3> xyz) {
    int node = IPNONE, status = 0;
    NEWNOD(key, xyz, node, status);
    EXPECT_EQ(status, 0);
    return node;
  }

  // Names (n or 100 + n) of the nodes whose tag is 1, in storage order.
  static std::vector<int> tagged(int tag_number) {
    std::vector<int> names;
    int node = IPNONE;
    GFINOD(node);
    while (node != IPNONE) {
      int tag = 0;
      GNODTG(node, tag_number, tag);
      NodeKey key{};
      GNODKY(node, key);
      if (tag == 1) names.push_back(key[2] + (key[1] == 2 ? 100 : 0));
      GNXNOD(node, node);
    }
    return names;
  }

  // Runs NODE NOT-COUPLE SELECT with the selection's lines (the first continues the command line);
  // when something is selected the NODE menu gets END.
  std::vector<std::string> select(std::vector<std::string> lines, bool selects) {
    lines[0] = "NODE NOT-COUPLE SELECT " + lines[0];
    if (selects) lines.push_back("END");
    start_model(lines);
    MS5820(true);
    return output();
  }
};

// True when node picking, set picking and the pick filter were last switched off.
bool picking_ended() {
  std::string nodes, sets, filter;
  for (const std::string& call : picture_calls()) {
    if (call.starts_with("PCKVAL 10 ")) nodes = call;
    if (call.starts_with("PCKVAL 170 ")) sets = call;
    if (call.starts_with("PCKFLT ")) filter = call;
  }
  return nodes == "PCKVAL 10 0" && sets == "PCKVAL 170 0" && filter.starts_with("PCKFLT F");
}

// The count field of message -212 (8 columns).
std::string count_field(std::size_t count) {
  std::string text = std::to_string(count);
  return std::string(8 - text.size(), ' ') + text;
}

std::vector<int> range(int from, int to, int step = 1) {
  std::vector<int> v;
  for (int n = from; n <= to; n += step) v.push_back(n);
  return v;
}

// Every alternative of SELECT NODES chooses its nodes, with its messages on the way; the count
// closes the selection.
TEST_F(NodeSelection, EachAlternativeChoosesItsNodes) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<int> chosen;
    std::vector<std::string> messages;
    const char* logged = nullptr;  // the command log's line, where refused points were taken back
  };
  const std::vector<int> box = {1, 2, 4, 5, 10, 11, 13, 14};
  const Case cases[] = {
      {"single nodes, one twice", {"SINGLE 12 1 5 7 5 END END"}, {5, 7}, {}},
      {"single, a missing number", {"SINGLE 12 1 5 99", "7 END END"}, {5, 7}, {"NODE      12,     1,    99 DOES NOT EXIST"}},
      {"group 10 to 1 step 2", {"GROUP 12 1 10 1 2 END"}, {}, {"NO NODES IN THIS GROUP"}},
      {"group step 0", {"GROUP 12 1 1 9 0", "2 END"}, {1, 3, 5, 7, 9}, {"MUST BE BETWEEN - 10000000 AND  10000000", "BUT NOT 0"}},
      {"group, negative step", {"GROUP 12 1 9 1 -4 END"}, {1, 5, 9}, {}},
      {"group of instance 2", {"GROUP 12 2 1 1000,,END"}, {101, 102, 103}, {}},
      {"infinite line", {"LINE INFINITE COORDINATE 0 0 0 COORDINATE 1 0 0 END"}, {1, 2, 3, 101, 102, 103}, {}},
      {"segment", {"LINE SEGMENT COORDINATE 0 0 0 NODE 12 1 2 END"}, {1, 2}, {}},
      {"line of two close points",
       {"LINE INFINITE COORDINATE 0 0 0 COORDINATE 0 0 0.05", "COORDINATE 0 0 0 COORDINATE 0 1 0 END"},
       {1, 4, 7},
       {"THE POINTS DONOT DEFINE A LINE"},
       " NODE NOT-COUPLE SELECT LINE INFINITE COORDINATE 0.0 0.0 0.0 COORDINATE 0.0 1.0 0.0 END END"},
      {"plane of three points",
       {"PLANE 3-PLANE COORDINATE 0 0 0 COORDINATE 1 0 0 COORDINATE 0 1 0 END"},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 101, 102, 103},
       {}},
      {"plane normal to two points", {"PLANE 2-PLANE COORDINATE 0 0 2 COORDINATE 0 0 5 END"}, range(19, 27), {}},
      {"plane of collinear points",
       {"PLANE 3-PLANE COORDINATE 0 0 0 COORDINATE 1 0 0 COORDINATE 2 0 0",
        "3-PLANE COORDINATE 0 0 2 COORDINATE 1 0 2 COORDINATE 0 1 2 END"},
       range(19, 27),
       {"THE POINTS DONOT SPAN A PLANE"},
       " NODE NOT-COUPLE SELECT PLANE 3-PLANE COORDINATE 0.0 0.0 2.0 COORDINATE 1.0 0.0 2.0 COORDINATE 0.0 1.0 2.0"
       " END END"},
      {"volume, nodes on its faces", {"VOLUME COORDINATE 1 1 1 COORDINATE 0 0 0 END"}, box, {}},
      {"volume 1e-6 short of nodes", {"VOLUME COORDINATE 0 0 0 COORDINATE 0.999999 2 2 END"}, range(1, 25, 3), {}},
      {"degenerate volumes",
       {"VOLUME COORDINATE 1 1 1 COORDINATE 1 1 1", "COORDINATE 0 0 0 COORDINATE 1 0 0",
        "COORDINATE 0 0 0 COORDINATE 1 1 0", "COORDINATE 0 0 0 COORDINATE 1 1 1 END"},
       box,
       {"THE VOLUME DEGENERATES TO A POINT", "THE VOLUME DEGENERATES TO A LINE", "THE VOLUME DEGENERATES TO A PLANE"},
       " NODE NOT-COUPLE SELECT VOLUME COORDINATE 0.0 0.0 0.0 COORDINATE 1.0 1.0 1.0 END END"},
      {"all", {"ALL"}, [] { auto v = range(1, 27); v.insert(v.end(), {101, 102, 103}); return v; }(), {}},
      {"a list to )", {"( 12 1 3 12 2 1 ) END"}, {3, 101}, {}},
      {"a list to a missing node", {"( 12 1 3 12 1 99", "END"}, {3}, {"NODE      12,     1,    99 DOES NOT EXIST"}},
      {"the last alternative is the default", {"GROUP 12 1 1 2 1", "", "12 1 4 4 1 END"}, {1, 2, 4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> out = select(c.lines, !c.chosen.empty());
    EXPECT_EQ(tagged(5), c.chosen);
    for (const std::string& message : c.messages) EXPECT_EQ(count_holding(out, message), 1) << message;
    EXPECT_EQ(count_holding(out, "NUMBER OF NODES SELECTED: " + count_field(c.chosen.size())), 1);
    EXPECT_FALSE(has_text(out, "ILLEGAL")) << "a word was not read as it should be";
    if (c.logged != nullptr) {
      save_model();
      EXPECT_EQ(logged(), std::vector<std::string>{c.logged});
    }
  }
}

// Every refused part of a node's triplet gives its message and takes back just the words that
// must be typed again: the command log holds the answers that stood, and the default type and
// index come from the current assembly's first instance.
TEST_F(NodeSelection, RefusedTripletsTakeBackTheirWords) {
  start_model({"NODE NOT-COUPLE SELECT SINGLE 0", "13", "1", "12 0", "3", "12 2 0", "3 END SINGLE,,,5 END END",
               "END"});
  MS5820(true);
  const std::vector<std::string> out = output();
  for (const char* message :
       {"MUST BE BETWEEN 1 AND  10000000", "SUPER ELEMENT TYPE:      13 DOES NOT EXIST",
        "SUPER ELEMENT TYPE:       1 IS NOT LEVEL 1", "MUST BE BETWEEN 0 AND  10000000",
        "SUPER ELEMENT TYPE:       12 INDEX:       3 DOES NOT EXIST"})
    EXPECT_GE(count_holding(out, message), 1) << message;
  EXPECT_EQ(count_holding(out, "MUST BE BETWEEN 1 AND"), 2);
  EXPECT_EQ(tagged(5), (std::vector<int>{5, 103}));
  save_model();
  EXPECT_EQ(logged(), std::vector<std::string>{" NODE NOT-COUPLE SELECT SINGLE 12 2 3 END SINGLE, 12, 1,5 END END END"});
}

// A coordinate system chosen by name is used for the points and the nodes alike: Cartesian
// coordinates through the inverted matrix, cylindrical ones as (R, FI, Z) with FI typed in degrees,
// spherical ones as global coordinates; GLOBAL-COORDINATES returns to the global system. A name
// that is missing or names no coordinate system is refused.
TEST_F(NodeSelection, CoordinateSystemsChangeWhatThePointsMean) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<int> chosen;
    std::vector<std::string> messages;
  };
  const std::vector<int> box = {1, 2, 4, 5, 10, 11, 13, 14};
  const Case cases[] = {
      {"Cartesian", {"USE-COORDINATE-SYSTEM CART VOLUME LOCAL-COORDINATE -1 0 0 LOCAL-COORDINATE 0 1 1 END"}, box, {}},
      {"cylindrical volume",
       {"USE-COORDINATE-SYSTEM CYL VOLUME LOCAL-COORDINATE 0.5 0 0 LOCAL-COORDINATE 1.5 100 2 END"},
       {2, 4, 5, 11, 13, 14, 20, 22, 23},
       {}},
      {"cylindrical plane R = 1",
       {"USE-COORDINATE-SYSTEM CYL PLANE 2-PLANE LOCAL-COORDINATE 1 0 0 LOCAL-COORDINATE 2 0 0 END"},
       {2, 4, 11, 13, 20, 22},
       {}},
      {"spherical", {"USE-COORDINATE-SYSTEM SPH VOLUME LOCAL-COORDINATE 0 0 0 LOCAL-COORDINATE 1 1 1 END"}, box, {}},
      {"back to global",
       {"USE-COORDINATE-SYSTEM CART GLOBAL-COORDINATES VOLUME COORDINATE -1 0 0 COORDINATE 0 1 1 END"},
       {1, 4, 10, 13},
       {}},
      {"refused names",
       {"USE-COORDINATE-SYSTEM NONE", "S1", "CART VOLUME LOCAL-COORDINATE -1 0 0 LOCAL-COORDINATE 0 1 1 END"},
       box,
       {"Name not defined", "Not a coordinate system"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> out = select(c.lines, true);
    EXPECT_EQ(tagged(5), c.chosen);
    for (const std::string& message : c.messages) EXPECT_EQ(count_holding(out, message), 1) << message;
    EXPECT_FALSE(has_text(out, "ILLEGAL ")) << "a word was not read as it should be";
  }
}

// SET gives its node members the tag and counts them all, tagged before or not; a name that is not
// a set's, or that NAMINP refuses (the caret under the refused character), is asked again; an
// empty name ends the selection without its count.
TEST_F(NodeSelection, SetsAndTheirNames) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<int> chosen;
    std::vector<std::string> messages;  // whole lines
    int count;                          // -1: no count
  };
  const std::string caret(21, ' ');
  const Case cases[] = {
      {"members already chosen", {"SINGLE 12 1 1 END SET S1 END"}, {1, 2}, {}, 3},
      {"no such set", {"SET NONE", "S1 END"}, {1, 2}, {"SET NONE     does not exist. Please give a new name"}, 2},
      {"a name of something else", {"SET CART", "S1 END"}, {1, 2}, {"SET CART     does not exist. Please give a new name"}, 2},
      {"a leading digit", {"SET 1S", "S1 END"}, {1, 2}, {"Illegal character in 1S", caret + "^"}, 2},
      {"two points", {"SET S.1.2", "S1 END"}, {1, 2}, {"Illegal character in S.1.2", caret + "   ^"}, 2},
      {"an empty name", {"SINGLE 12 1 1 END SET ''"}, {1}, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> out = select(c.lines, c.count >= 0);
    EXPECT_EQ(tagged(5), c.chosen);
    for (const std::string& message : c.messages) EXPECT_EQ(count_holding(out, message), 1) << message;
    if (c.count >= 0)
      EXPECT_EQ(count_holding(out, "NUMBER OF NODES SELECTED: " + count_field(c.count)), 1);
    else
      EXPECT_FALSE(has_text(out, "NUMBER OF NODES SELECTED:"));
    EXPECT_FALSE(has_text(out, "ILLEGAL "));
    EXPECT_TRUE(picking_ended());
  }
}

// Nodes of the 100 keys (12, 1, 1000 k) and the 5 keys (12, 2, 1000 k) of assembly 1.
class Groups : public NodeSelection {
 protected:
  void start_keys(const std::vector<std::string>& terminal) {
    start_assembly(terminal);
    for (int k = 1; k <= 100; ++k) add_node({12, 1, 1000 * k}, {float(k), 0.0F, 0.0F});
    for (int k = 1; k <= 5; ++k) add_node({12, 2, 1000 * k}, {float(k), 1.0F, 0.0F});
  }
};

// A GROUP with more numbers than three times the keys tests the keys (a range of ten million
// numbers takes no time), respecting instance, range and step in either direction; a short GROUP
// looks its numbers up.
TEST_F(Groups, LongRangesScanTheKeys) {
  start_keys({"NODE NOT-COUPLE SELECT GROUP 12 1 1 10000000 1 END END",
              "NODE NOT-COUPLE SELECT GROUP 12 1 1000 10000000 2000 END END",
              "NODE NOT-COUPLE SELECT GROUP 12 1 10000000 1 -1000 END END",
              "NODE NOT-COUPLE SELECT GROUP 12 2 3000 1000 -1000 END END"});
  const auto begin = std::chrono::steady_clock::now();
  MS5820(true);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_LT(seconds, 5.0);
  std::vector<std::string> counts;
  for (const std::string& line : output())
    if (line.find("NUMBER OF NODES SELECTED:") != std::string::npos) counts.push_back(line.substr(line.find(':') + 2));
  EXPECT_EQ(counts, (std::vector<std::string>{count_field(100), count_field(50), count_field(100), count_field(3)}));
}

// Reads the command word GO, so that a routine can then be called as a command would call it.
void enter_command() {
  const std::vector<std::string> list = {"GO"};
  int index = 0;
  NXTCOM(index, "#", list);
  ASSERT_EQ(index, 1);
  ASSERT_FALSE(TRMNAT());
}

// NODINP's modes: the alternative given in place of a type returns at once with its choice, except
// FORCE-TO-SUPER, after which the triplet is read; the default type and index come from the
// reference type's first instance down its first children; a triplet without a node is reported
// only when asked for.
TEST_F(NodeSelection, NodeInputModes) {
  struct Case {
    int mode;
    bool report;
    const char* line;
    int choice;
    NodeKey triplet;
    bool found;
  };
  const Case cases[] = {
      {1, true, "GO END", 1, {0, 0, 0}, false},
      {1, true, "GO 12 2 3", 0, {12, 2, 3}, true},
      {2, true, "GO END", 2, {0, 0, 0}, false},
      {2, true, "GO FORCE-TO-SUPER 12 1 7", 1, {12, 1, 7}, true},
      {3, true, "GO )", 1, {0, 0, 0}, false},
      {4, true, "GO ,,,27", 0, {12, 1, 27}, true},
      {4, true, "GO 12 2 9", 0, {12, 2, 9}, false},
      {4, false, "GO 12 2 9", 0, {12, 2, 9}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " in mode " + std::to_string(c.mode));
    start_model({c.line});
    enter_command();
    int node = 0, key = 0, choice = -1, status = -1;
    NodeKey triplet{};
    NODINP(-5102, c.mode, c.report, 1, node, key, triplet, choice, status);
    EXPECT_FALSE(TRMNAT());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(triplet, c.triplet);
    EXPECT_EQ(node != IPNONE, c.found);
    EXPECT_EQ(key != IPNONE, c.found);
    EXPECT_EQ(has_text(output(), "DOES NOT EXIST"), c.report && c.choice == 0 && !c.found);
  }
}

// PNTINP gives each point in the system of its kind: global coordinates as typed or of a node,
// converted by the global-to-local matrix (Cartesian) and into (R, FI, Z) (cylindrical, FI in
// radians, typed in degrees), kept global in a spherical system; the second point's menu default is
// the first point's representation.
TEST_F(NodeSelection, PointsComeOutInTheirSystem) {
  const TransformationMatrix identity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const TransformationMatrix shift = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0};
  const float pi = 3.1415927F;
  struct Case {
    int kind;
    TransformationMatrix matrix;
    const char* line;
    std::vector<float> points;
  };
  const Case cases[] = {
      {0, identity, "GO NODE 12 1 14 COORDINATE 1 2 3", {1, 1, 1, 1, 2, 3}},
      {0, identity, "GO COORDINATE 1 2 3 ;", {1, 2, 3, 0, 0, 0}},
      {1, shift, "GO COORDINATE 1 2 3 LOCAL-COORDINATE 1 2 3", {11, 2, 3, 1, 2, 3}},
      {2, identity, "GO COORDINATE 0 -2 3 LOCAL-COORDINATE 2 90 7", {2, 1.5F * pi, 3, 2, pi / 2, 7}},
      {2, shift, "GO NODE 12 1 5 NODE 12 1 1", {std::sqrt(122.0F), std::atan2(1.0F, 11.0F), 0, 10, 0, 0}},
      {3, shift, "GO COORDINATE 1 2 3 LOCAL-COORDINATE 4 5 6", {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    start_model({c.line});
    enter_command();
    std::array<float, 6> points{};
    PNTINP(2, 3, 0.1F, c.kind, c.matrix, points);
    EXPECT_FALSE(TRMNAT());
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(points[i], c.points[i], 1e-5F) << i;
  }
}

// NAMINP takes a name after its prefix, checks every character of the whole name (digits and one
// point from the second character on, wildcards in mode 2 only), shows a refused name with a caret
// under the refused character and asks again.
TEST_F(NodeSelection, NamesAreCheckedCharacterByCharacter) {
  struct Case {
    const char* prefix;
    int mode;
    std::vector<std::string> lines;
    const char* name;
    bool wildcard;
    const char* refused;  // the refusal's first line; its caret stands under column
    std::size_t column;
  };
  const Case cases[] = {
      {"", 1, {"GO 'AB-1_$@'"}, "AB-1_$@", false, nullptr, 0},
      {"", 1, {"GO 1AB", "AB1"}, "AB1", false, "Illegal character in 1AB", 22},
      {"", 1, {"GO .AB", "A.B"}, "A.B", false, "Illegal character in .AB", 22},
      {"", 1, {"GO A.B.C", "A.BC"}, "A.BC", false, "Illegal character in A.B.C", 25},
      {"", 1, {"GO A*B", "AB"}, "AB", false, "Illegal character in A*B", 23},
      {"", 2, {"GO A*B&"}, "A*B&", true, nullptr, 0},
      {"P", 1, {"GO 1X"}, "P1X", false, nullptr, 0},
      {"", 1, {"GO ''"}, "", false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    start_model(c.lines);
    enter_command();
    std::string name(8, '#');
    int length = -1;
    bool wildcard = !c.wildcard;
    NAMINP(-5125, c.prefix, c.mode, name, length, wildcard);
    EXPECT_FALSE(TRMNAT());
    EXPECT_EQ(name, fixtext::pad(c.name, 8));
    EXPECT_EQ(length, static_cast<int>(std::string_view(c.name).size()));
    EXPECT_EQ(wildcard, c.wildcard);
    const std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, "Illegal character in"), c.refused == nullptr ? 0 : 1);
    if (c.refused != nullptr) {
      const auto at = std::find_if(out.begin(), out.end(), [&](const std::string& l) { return l.ends_with(c.refused); });
      ASSERT_NE(at, out.end());
      ASSERT_NE(at + 1, out.end());
      // The second line is indented as far as the first line's lead (the severity's stars); the
      // caret's column counts from the text's start.
      const std::size_t lead = at->size() - std::string_view(c.refused).size();
      EXPECT_EQ(*(at + 1), std::string(lead + c.column - 1, ' ') + "^");
    }
  }
}

}  // namespace
}  // namespace korval
